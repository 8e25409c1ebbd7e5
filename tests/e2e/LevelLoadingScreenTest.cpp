// The level-loading screen in the shipped game on the demo data: a new game
// started as the party screen starts it reaches the monastery through the
// cutscene and the loading screen; a save, a level change and a load go
// through the screen to the main game screen; a damaged saved game from the
// main menu gives the message and the menu.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "FrontEndSteps.h"
#include "GameSession.h"
#include "combat/SourceTarget.h"
#include "combat/SpellCasts.h"
#include "combat/SpellEffects.h"
#include "game/AttackResult.h"
#include "game/CharacterRecord.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/LoadSaveGame.h"
#include "level/Levels.h"
#include "platform/FileManager.h"
#include "platform/Input.h"
#include "render/3dapi.h"
#include "screens/IntroScreen.h"
#include "screens/MainMenuScreen.h"
#include "screens/PleaseWaitScreen.h"
#include "ui/Screens.h"
#include "ui/dialogs/DialogInterface.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

constexpr INT32 MONASTERY = 8;
constexpr INT32 CRYPT_ROAD = 27;
constexpr INT32 ENOUGH_STEPS = 300;

constexpr auto& IsLaterStep = e2e::IsLaterNewGameConversationStep;

// Steps until the screen is current (at most the limit); the steps taken.
INT32 StepUntil(GameSession& session, INT32 iScreen, INT32 iLimit = ENOUGH_STEPS)
{
    return e2e::StepsUntilScreen(session, iScreen, iLimit);
}

constexpr auto& ToMainMenu = e2e::SkipIntroToMainMenu;

void Request(INT32 iOperation, INT32 iLevel, const char* zName, INT32 iEntry = 0)
{
    gNextScreen.iOperation = iOperation;
    gNextScreen.iLevelId = iLevel;
    gNextScreen.uiParam1 = static_cast<UINT32>(iEntry);
    std::snprintf(gNextScreen.zFileName, sizeof(gNextScreen.zFileName), "%s", zName);
    SetPendingScreen(LEVEL_LOADING_SCREEN);
}

// A party of one, as the party screen leaves it before StartNewGame.
void OneCharacterParty()
{
    ASSERT_TRUE(InitNewGameStatus());
    PartyXChar(0)->fOccupied = 1;
    gStatus.iSelectedCharacter = 0;
}

// Steps until the screen has been entered (at most the limit).
void StepUntilEntered(GameSession& session, INT32 iScreen)
{
    e2e::StepsUntilEntered(session, iScreen, ENOUGH_STEPS);
}

class LevelLoadingScreenTest : public GameTest
{
  protected:
    void TearDown() override
    {
        PrintDebugOnFailure();
        ExpectOnlyLaterCalls(IsLaterStep);
        GameTest::TearDown();
    }
};

TEST_F(LevelLoadingScreenTest, ANewGameSavedChangedAndLoadedGoesThroughTheLoadingScreen)
{
    GameSession session;
    ASSERT_EQ(session.Start(), "");
    ToMainMenu(session);
    // A stale working copy of an earlier game goes before the new one loads.
    Directory().WriteFile("Saves\\CurrentGame.SAV", std::string("stale"));

    OneCharacterParty();
    StartNewGame(true, nullptr);
    // The cutscene picker, the new party's cutscene, then the loading screen.
    StepUntilEntered(session, LEVEL_LOADING_SCREEN);
    ASSERT_EQ(e2e::Copy(gCurrentScreen.iScreenId), LEVEL_LOADING_SCREEN);
    EXPECT_FALSE(FileExistsOnDisk("Saves\\CurrentGame.SAV")) << "deleted at Load";
    StepUntil(session, MAIN_GAME_SCREEN);
    ASSERT_EQ(e2e::Copy(gCurrentScreen.iScreenId), MAIN_GAME_SCREEN);
    EXPECT_EQ(GetCurrentLevel(), MONASTERY);
    ASSERT_NE(GetWorld(), nullptr);
    float position[3] = {};
    GetWorldCameraPosition(GetWorld(), position);
    const float entry[3] = {position[0], position[1], position[2]};
    EXPECT_NE(entry[0], 0.0f) << "the party stands at the entry trigger, not the origin";

    // A save keeps the picture up for 500 ms, over frames.
    Request(PLEASE_WAIT_SAVE, 0, "Demo1");
    StepUntilEntered(session, LEVEL_LOADING_SCREEN);
    ASSERT_EQ(e2e::Copy(gCurrentScreen.iScreenId), LEVEL_LOADING_SCREEN);
    const INT32 iSteps = StepUntil(session, MAIN_GAME_SCREEN);
    EXPECT_GE(iSteps, 45) << "500 ms of 10 ms steps";
    EXPECT_LT(iSteps, ENOUGH_STEPS);
    EXPECT_TRUE(FileExistsOnDisk("Saves\\Demo1.KGM"));
    EXPECT_EQ(GetCurrentLevel(), MONASTERY);

    // A level change: the crypt road, then the automatic save.
    Request(PLEASE_WAIT_CHANGE_LEVEL, CRYPT_ROAD, "", 0);
    StepUntilEntered(session, LEVEL_LOADING_SCREEN);
    StepUntil(session, MAIN_GAME_SCREEN);
    ASSERT_EQ(e2e::Copy(gCurrentScreen.iScreenId), MAIN_GAME_SCREEN);
    EXPECT_EQ(GetCurrentLevel(), CRYPT_ROAD);
    EXPECT_NE(GetWorld(), nullptr);

    // Loading the save brings the monastery back.
    Request(PLEASE_WAIT_LOAD, GetSaveGameLevel("Demo1"), "Demo1");
    StepUntilEntered(session, LEVEL_LOADING_SCREEN);
    StepUntil(session, MAIN_GAME_SCREEN);
    ASSERT_EQ(e2e::Copy(gCurrentScreen.iScreenId), MAIN_GAME_SCREEN);
    EXPECT_EQ(GetCurrentLevel(), MONASTERY);
    ASSERT_NE(GetWorld(), nullptr);
    GetWorldCameraPosition(GetWorld(), position);
    EXPECT_FLOAT_EQ(position[0], entry[0]) << "where the party stood at the save";
    EXPECT_FLOAT_EQ(position[2], entry[2]);
    ASSERT_TRUE(UnloadLevel(""));
    UnloadSky();
    session.Shutdown();
}

TEST_F(LevelLoadingScreenTest, ADamagedSavedGameFromTheMenuGivesTheMessageAndTheMenu)
{
    GameSession session;
    ASSERT_EQ(session.Start(), "");
    ToMainMenu(session);
    Directory().WriteFile("Saves\\Broken.KGM", std::string("not a saved game at all"));
    Request(PLEASE_WAIT_LOAD, MONASTERY, "Broken");
    session.Step();
    StepUntil(session, MAIN_MENU_SCREEN);
    ASSERT_EQ(e2e::Copy(gCurrentScreen.iScreenId), MAIN_MENU_SCREEN);
    EXPECT_EQ(GetWorld(), nullptr);
    EXPECT_FALSE(PleaseWaitScreenActive()) << "the screen finished";
    // The menu shows the reason in its message dialog; a key closes it.
    EXPECT_GT(GetOpenDialogCount(), 0);
    session.Shutdown();
}

// The travel spells on the demo levels: a member remembers a place in the
// monastery, the party goes to the crypt road, and the recall takes it back
// through the loading screen to where it stood.
TEST_F(LevelLoadingScreenTest, ARecallSpellTakesThePartyBackToTheRememberedPlaceOnAnotherLevel)
{
    constexpr INT32 SPELL_REMEMBER = 75;
    constexpr INT32 SPELL_RECALL = 73;
    GameSession session;
    ASSERT_EQ(session.Start(), "");
    ToMainMenu(session);
    OneCharacterParty();
    StartNewGame(true, nullptr);
    StepUntilEntered(session, LEVEL_LOADING_SCREEN);
    StepUntil(session, MAIN_GAME_SCREEN);
    ASSERT_EQ(GetCurrentLevel(), MONASTERY);
    float remembered[3] = {};
    GetWorldCameraPosition(GetWorld(), remembered);

    auto cast = [](INT32 iSpell)
    {
        SpellCast spell;
        spell.iSpell = iSpell;
        SetSourceCharacter(0, &spell.source);
        spell.target.iType = TARGET_TYPE_CHAR;
        spell.target.iChar = 0;
        spell.party.push_back(0);
        AttackResult amount;
        InitAttackResult(&amount);
        amount.iPowerLevel = 1;
        std::memcpy(spell.amount, &amount, AMOUNT_BLOCK_SIZE);
        ApplySpellQueueEffect(&spell);
    };
    cast(SPELL_REMEMBER);
    EXPECT_EQ(+gStatus.Char[0].fPlaceRemembered, 1);
    EXPECT_EQ(e2e::Copy(gStatus.Char[0].iRememberedPlaceLevel), MONASTERY);

    Request(PLEASE_WAIT_CHANGE_LEVEL, CRYPT_ROAD, "", 0);
    StepUntilEntered(session, LEVEL_LOADING_SCREEN);
    StepUntil(session, MAIN_GAME_SCREEN);
    ASSERT_EQ(GetCurrentLevel(), CRYPT_ROAD);

    cast(SPELL_RECALL);
    StepUntilEntered(session, LEVEL_LOADING_SCREEN);
    ASSERT_EQ(e2e::Copy(gCurrentScreen.iScreenId), LEVEL_LOADING_SCREEN)
        << "the recall leaves the main game screen for the level";
    StepUntil(session, MAIN_GAME_SCREEN);
    ASSERT_EQ(e2e::Copy(gCurrentScreen.iScreenId), MAIN_GAME_SCREEN);
    EXPECT_EQ(GetCurrentLevel(), MONASTERY);
    ASSERT_NE(GetWorld(), nullptr);
    float arrived[3] = {};
    GetWorldCameraPosition(GetWorld(), arrived);
    EXPECT_FLOAT_EQ(arrived[0], remembered[0]) << "where the member remembered it";
    EXPECT_FLOAT_EQ(arrived[2], remembered[2]);
    ASSERT_TRUE(UnloadLevel(""));
    UnloadSky();
    session.Shutdown();
}
} // namespace
