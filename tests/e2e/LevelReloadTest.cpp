// A level loaded again in the same run, as a player loads a saved game or
// comes back through a level exit: the party that stood on the floor of the
// first load walks on the floor of the second one too, and a fight can start
// there. The level loader once read "the party may save" as "walking is
// switched off" and flipped walking off for a party that stood on the floor.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>

#include "DemoLevelSteps.h"
#include "GameSession.h"
#include "WindowKeys.h"
#include "combat/Combat.h"
#include "demo/DemoLevel.h"
#include "game/CharacterRecord.h"
#include "game/GameplayInit.h"
#include "level/Levels.h"
#include "mainscreen/MGSDialogs.h"
#include "mainscreen/MainGameScreen.h"
#include "render/3dapi.h"
#include "services/LevelServices.h"
#include "services/ServiceRegistry.h"
#include "ui/Screens.h"
#include "ui/dialogs/MessageDialog.h"
#include "world/PartyMovement.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

constexpr INT32 kReloadSettleSteps = 8;
constexpr INT32 kReloadWalkSteps = 12;

constexpr auto& ReloadTestKey = e2e::PushWindowKey;

class DemoLevelReload : public GameTest
{
  protected:
    void TearDown() override
    {
        if (m_fLevel)
            e2e::LeaveDemoLevel(m_session);
        m_session.Steps(2);
        m_session.Shutdown();
        m_builtButNotBuilt.clear();
        GameTest::TearDown();
    }

    // The demo level on the main game screen, a few frames for the party to
    // land. A level already loaded goes first, as a saved game's load lets
    // it go (its lists and objects with it).
    bool LoadAndSettle()
    {
        if (m_fLevel)
            GetLevelServices().UnloadLevelWithoutStoring();
        if (!LoadLevel(DEMO_LEVEL_INDEX, 1, false))
            return false;
        m_fLevel = true;
        SetPendingScreen(MAIN_GAME_SCREEN);
        m_session.Steps(kReloadSettleSteps);
        return MGSIsCurrent();
    }

    GameSession m_session;
    bool m_fLevel = false;
};

TEST_F(DemoLevelReload, ThePartyStillWalksOnTheFloorAfterTheLevelIsLoadedAgain)
{
    ASSERT_EQ(m_session.Start(), "");
    m_session.Steps(3);
    ASSERT_TRUE(AllocateStatusChars(&gStatus));
    PartyXChar(0)->fOccupied = 1;
    ASSERT_TRUE(LoadAndSettle());
    ASSERT_EQ(gfWalkMode, 1);
    ASSERT_TRUE(MovementFlag10()) << "the first load: the party stands on the floor";

    // Loaded again while the party stands on the floor, without leaving the
    // main game screen first, as a saved game's load does it.
    for (INT32 iLoad = 2; iLoad <= 3; ++iLoad)
    {
        ASSERT_TRUE(LoadAndSettle()) << "load " << iLoad;
        EXPECT_EQ(gfWalkMode, 1) << "load " << iLoad << ": walking stays on";
        EXPECT_TRUE(MovementFlag10()) << "load " << iLoad << ": the party stands on the floor";
    }
}

TEST_F(DemoLevelReload, ALevelLoadedWhileThePartyFliesSwitchesWalkingBackOn)
{
    ASSERT_EQ(m_session.Start(), "");
    m_session.Steps(3);
    ASSERT_TRUE(AllocateStatusChars(&gStatus));
    PartyXChar(0)->fOccupied = 1;
    ASSERT_TRUE(LoadAndSettle());
    ToggleMovementOption(); // the developer's collision switch
    ASSERT_EQ(gfWalkMode, 0);
    ASSERT_TRUE(LoadAndSettle());
    EXPECT_EQ(gfWalkMode, 1);
    EXPECT_TRUE(MovementFlag10());
}

TEST_F(DemoLevelReload, AnsweringNoToTheLevelQuestionPutsThePartyBackBeforeItsLastStep)
{
    ASSERT_EQ(m_session.Start(), "");
    m_session.Steps(3);
    ASSERT_TRUE(AllocateStatusChars(&gStatus));
    PartyXChar(0)->fOccupied = 1;
    ASSERT_TRUE(LoadAndSettle());
    // The party walks, as into a level's link, and the question comes up.
    ReloadTestKey(SDL_KEYDOWN, SDL_SCANCODE_UP);
    m_session.Steps(kReloadWalkSteps);
    ReloadTestKey(SDL_KEYUP, SDL_SCANCODE_UP);
    ASSERT_TRUE(DidPartyMoveLastUpdate());
    Vector3 beforeStep{0, 0, 0};
    ASSERT_TRUE(SavedCameraPosition(&beforeStep));
    float stepped[3] = {};
    GetWorldCameraPosition(GetWorld(), stepped);
    const float flStep = std::hypot(stepped[0] - beforeStep.x, stepped[2] - beforeStep.z);
    ASSERT_GT(flStep, 10.0f) << "a walking step";

    MGSRequestLevelChange(DEMO_SECOND_LEVEL_INDEX, 1, true);
    auto* pQuestion = dynamic_cast<dvMessageDialog*>(gpMGSModalDialog);
    ASSERT_NE(pQuestion, nullptr) << "the level question";
    // No, as the question's close hands it over.
    pQuestion->ubResult = 0;
    MGSLevelChangeCallback(pQuestion);
    float back[3] = {};
    GetWorldCameraPosition(GetWorld(), back);
    EXPECT_LT(std::hypot(back[0] - beforeStep.x, back[2] - beforeStep.z), flStep / 4);
    EXPECT_FALSE(ScreenChangePending()) << "No keeps the party on its level";
    pQuestion->fMessageOpen = 0;
    m_session.Steps(2);
    EXPECT_EQ(gpMGSModalDialog, nullptr);
    EXPECT_FALSE(ScreenChangePending());
}
} // namespace
