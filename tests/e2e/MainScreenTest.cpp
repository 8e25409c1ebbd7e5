// The main game screen in the running game: the demo level loaded, the
// screen asked for through the screen table, its frames run by the game
// loop, the up arrow held through the window system walking the party
// forward, and the screen left again.

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "GameSession.h"
#include "WindowKeys.h"
#include "demo/DemoLevel.h"
#include "fixtures/ServiceFakes.h"
#include "game/CharacterRecord.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/InputMapper.h"
#include "level/Levels.h"
#include "mainscreen/MGSKeys.h"
#include "mainscreen/MGSTextBox.h"
#include "mainscreen/MainGameScreen.h"
#include "platform/Input.h"
#include "render/3dapi.h"
#include "ui/Screens.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

constexpr INT32 WALK_FORWARD = 200;

constexpr auto& PushKey = e2e::PushWindowKey;

float Distance(const float* a, const float* b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The level's later steps, and the combat module's neighbour for the
// monsters' models, which the objects' interface does not offer yet: these
// reach a not-built object of a registered subsystem.
bool IsLaterStep(const std::string& call)
{
    static const char* const steps[] = {
        "FrontEnd.AutomapResetForLevel",
        "Conversation.LevelEntryEvents",

    };
    return std::find_if(std::begin(steps), std::end(steps),
                        [&](const char* z) { return call == z; }) != std::end(steps);
}

TEST_F(GameTest, TheMainGameScreenRunsOverTheDemoLevelAndTheUpArrowWalksTheParty)
{
    GameSession session;
    ASSERT_EQ(session.Start(), "");
    session.Steps(3);
    {
        fixtures::ServiceFakes props(true);
        ASSERT_TRUE(AllocateStatusChars(&gStatus));
        PartyXChar(0)->fOccupied = 1;
        ASSERT_TRUE(LoadLevel(DEMO_LEVEL_INDEX, 1, false));
        ASSERT_NE(GetWorld(), nullptr);

        // The start read the key file: the up arrow walks forward.
        KeyMap* pKeys = MGSGetKeyMap();
        ASSERT_NE(pKeys, nullptr);
        const KeyBinding* pWalk = pKeys->GetKeyBinding(pKeys->FindKeyBinding(WALK_FORWARD));
        ASSERT_NE(pWalk, nullptr);
        EXPECT_EQ(pWalk->usModifiers, 0);

        SetPendingScreen(MAIN_GAME_SCREEN);
        session.Steps(3);
        ASSERT_EQ(gCurrentScreen.iScreenId, MAIN_GAME_SCREEN);
        ASSERT_NE(gpMGSV, nullptr) << "the Load entry made the screen's record";
        EXPECT_TRUE(MGSIsCurrent());

        float start[3] = {};
        GetWorldCameraPosition(GetWorld(), start);
        session.Steps(5);
        // One whole frame (the portraits' animations, the party's movement,
        // the monsters' step, the automatic save, picking, the interface)
        // reaches nothing that is not built.
        const size_t uiBefore = m_notBuilt.Seen().size();
        session.Step();
        const std::vector<std::string> frame(m_notBuilt.Seen().begin() +
                                                 static_cast<std::ptrdiff_t>(uiBefore),
                                             m_notBuilt.Seen().end());
        EXPECT_EQ(frame, std::vector<std::string>{});
        float still[3] = {};
        GetWorldCameraPosition(GetWorld(), still);
        EXPECT_FLOAT_EQ(Distance(start, still), 0.0f) << "no key, no walk";

        PushKey(SDL_KEYDOWN, SDL_SCANCODE_UP);
        session.Steps(10);
        EXPECT_TRUE(gfKeyState[pWalk->usKeyCode]);
        float walked[3] = {};
        GetWorldCameraPosition(GetWorld(), walked);
        EXPECT_GT(Distance(start, walked), 0.0f) << "the held key moved the camera";
        EXPECT_FLOAT_EQ(walked[1], still[1]) << "walking does not climb";

        // The party slows down over some frames once the key is up (how many
        // follows the frame times), then stands.
        PushKey(SDL_KEYUP, SDL_SCANCODE_UP);
        session.Step();
        EXPECT_FALSE(gfKeyState[pWalk->usKeyCode]);
        constexpr INT32 SETTLE_STEPS = 100;
        float previous[3] = {};
        GetWorldCameraPosition(GetWorld(), previous);
        INT32 iStill = 0;
        for (INT32 i = 0; i < SETTLE_STEPS && iStill < 5; ++i)
        {
            session.Step();
            float now[3] = {};
            GetWorldCameraPosition(GetWorld(), now);
            iStill = Distance(previous, now) == 0.0f ? iStill + 1 : 0;
            std::copy(now, now + 3, previous);
        }
        EXPECT_EQ(iStill, 5) << "released, the party comes to a stand";

        // A message printed while the screen runs lands in the current buffer.
        const UINT32 uiLines = MGSTextBoxLinesUsed(MGSTextBoxCurrentBuffer());
        MGSTextBoxAddMessage(0, u"Hello", MGSTextBoxCurrentBuffer(), -1, false);
        EXPECT_EQ(MGSTextBoxLinesUsed(MGSTextBoxCurrentBuffer()), uiLines + 1);

        // Leaving the screen runs its Unload entry, which frees the record.
        SetPendingScreen(AUTOMAP_SCREEN);
        session.Steps(3);
        EXPECT_NE(gCurrentScreen.iScreenId, MAIN_GAME_SCREEN);
        EXPECT_FALSE(MGSIsCurrent());

        ASSERT_TRUE(UnloadLevel(""));
        UnloadSky();
    }
    session.Steps(2);
    session.Shutdown();
    m_builtButNotBuilt.erase(
        std::remove_if(m_builtButNotBuilt.begin(), m_builtButNotBuilt.end(), IsLaterStep),
        m_builtButNotBuilt.end());
    EXPECT_TRUE(m_builtButNotBuilt.empty()) << m_builtButNotBuilt.front();
}
} // namespace
