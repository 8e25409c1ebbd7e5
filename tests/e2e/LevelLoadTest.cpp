// The running game loads the demo level itself: the program started on the
// demo data set, then the level loader takes the demo level's row, reads its
// files through the game's own readers and places the party. The props are
// not built: a stand-in passes over the door's record with the compiler's
// own record code.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GameSession.h"
#include "compiler/LevelFile.h"
#include "compiler/LevelRecords.h"
#include "compiler/LevelStream.h"
#include "demo/DemoLevel.h"
#include "fixtures/ServiceFakes.h"
#include "game/GameplayInit.h"
#include "level/Levels.h"
#include "level/MonGen.h"
#include "level/Music.h"
#include "render/3dapi.h"
#include "render/ReadMesh.h"
#include "world/Octree.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

// The steps of loading a level that later level-runtime work provides, and
// the neighbours' routines their interfaces do not offer yet.
bool IsLaterLevelStep(const std::string& call)
{
    static const char* const steps[] = {
        "FrontEnd.AutomapResetForLevel",
        "Conversation.LevelEntryEvents",
    };
    return std::find_if(std::begin(steps), std::end(steps),
                        [&](const char* z) { return call == z; }) != std::end(steps);
}

TEST_F(GameTest, TheGameLoadsAndUnloadsTheDemoLevelThroughItsLevelTable)
{
    GameSession session;
    ASSERT_EQ(session.Start(), "");
    session.Steps(3);
    {
        fixtures::ServiceFakes props(true);
        LevelName name;
        ASSERT_TRUE(LevelFilesExist(DEMO_LEVEL_INDEX, &name));
        EXPECT_STREQ(name.zPath, "Levels\\Spare14\\Spare14.LVL");
        ASSERT_TRUE(LoadLevel(DEMO_LEVEL_INDEX, 1, false));
        EXPECT_EQ(GetCurrentLevel(), DEMO_LEVEL_INDEX);
        ASSERT_NE(GetWorld(), nullptr);
        EXPECT_NE(GetSkyWorld(), nullptr);
        EXPECT_NE(gpOctree, nullptr);
        EXPECT_EQ(e2e::Copy(gStatus.LevelStats[DEMO_LEVEL_INDEX].fVisited), 1);
        // The level's own playlist plays; the start read the encounter tables.
        EXPECT_TRUE(IsCurrentPlaylist("Spare14.MPL"));
        EXPECT_EQ(GetEncounterTableCount(), 3);
        EXPECT_GE(FindEncounterTable("Demo Wilds"), 0);
        // No entry trigger yet: an eye above the origin.
        float position[3] = {};
        GetWorldCameraPosition(GetWorld(), position);
        EXPECT_FLOAT_EQ(position[1], ENTRY_EYE_HEIGHT);
        ASSERT_TRUE(UnloadLevel(""));
        EXPECT_EQ(GetWorld(), nullptr);
        EXPECT_EQ(GetCurrentLevel(), -1);
        UnloadSky();
    }
    session.Steps(3);
    session.Shutdown();
    m_builtButNotBuilt.erase(
        std::remove_if(m_builtButNotBuilt.begin(), m_builtButNotBuilt.end(), IsLaterLevelStep),
        m_builtButNotBuilt.end());
}
} // namespace
