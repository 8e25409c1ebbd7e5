// The shipped game binds a level's script when it loads the level: the demo
// data set's crypt on the road to Thornmere (level table row 27) carries the
// trigger "Liche", whose callback the binding stores and which then answers
// the party with and without the liche's bane, keeping its state in the
// level's trigger variables.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GameSession.h"
#include "game/GameplayInit.h"
#include "level/LevelFunctions.h"
#include "level/Levels.h"
#include "level/TriggerVariables.h"
#include "render/3dapi.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

constexpr INT32 CRYPT_LEVEL = 27;
constexpr INT32 LICHE_BANE = 349;

// The neighbours' routines the level loader reaches that their interfaces do
// not offer yet.
bool IsLaterStep(const std::string& call)
{
    static const char* const steps[] = {
        "FrontEnd.AutomapResetForLevel",
        "Conversation.LevelEntryEvents",
    };
    return std::find_if(std::begin(steps), std::end(steps),
                        [&](const char* z) { return call == z; }) != std::end(steps);
}

TEST_F(GameTest, TheCryptBindsTheLicheScriptWhenTheGameLoadsIt)
{
    GameSession session;
    ASSERT_EQ(session.Start(), "");
    session.Steps(3);
    {
        LevelName name;
        ASSERT_TRUE(LevelFilesExist(CRYPT_LEVEL, &name));
        ASSERT_TRUE(LoadLevel(CRYPT_LEVEL, 1, false));
        ASSERT_EQ(GetCurrentLevel(), CRYPT_LEVEL);
        Trigger* pLiche = FindTrigger("Liche");
        ASSERT_NE(pLiche, nullptr);
        ASSERT_NE(pLiche->pfnLevelCallback, nullptr);

        // Without its bane the liche stands; the level message goes to the
        // conversation code, which is not built and finds none.
        gStatus.fItemInCursor = 0;
        gfTriggerUseHandled = false;
        EXPECT_FALSE(pLiche->pfnLevelCallback(pLiche));
        EXPECT_TRUE(gfTriggerUseHandled);
        EXPECT_LT(FindTriggerVariable("LicheDead"), 0);

        gStatus.fItemInCursor = 1;
        gStatus.CursorItem.iItemNo = LICHE_BANE;
        EXPECT_TRUE(pLiche->pfnLevelCallback(pLiche));
        EXPECT_EQ(GetTriggerVariable("LicheDead"), 1);
        gStatus.fItemInCursor = 0;

        ASSERT_TRUE(UnloadLevel(""));
        EXPECT_EQ(gpLastRegion, nullptr);
        UnloadSky();
    }
    session.Steps(3);
    session.Shutdown();
    m_builtButNotBuilt.erase(
        std::remove_if(m_builtButNotBuilt.begin(), m_builtButNotBuilt.end(), IsLaterStep),
        m_builtButNotBuilt.end());
}
} // namespace
