// The options screen in the shipped game on the demo data, driven by mouse
// and keys: saving under a typed name, renaming (the old save goes only once
// the new one is written, and a failed save keeps it), deleting, loading
// from the main menu's Load entry, the settings pages' controls surviving a
// restart, and a key rebound on the key pages reaching its command on the
// main game screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "DemoLevelSteps.h"
#include "FrontEndSteps.h"
#include "GameSession.h"
#include "Screenshots.h"
#include "game/CharacterRecord.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/InputMapper.h"
#include "game/LoadSaveGame.h"
#include "level/Levels.h"
#include "mainscreen/MGSKeys.h"
#include "platform/FileManager.h"
#include "platform/Input.h"
#include "render/3dapi.h"
#include "screens/IntroScreen.h"
#include "screens/OptionsScreen.h"
#include "screens/PleaseWaitScreen.h"
#include "ui/Screens.h"
#include "ui/dialogs/EntryFields.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

constexpr INT32 MONASTERY = 8;
constexpr UINT32 KEY_ENTER = 13;
constexpr UINT32 KEY_ESCAPE = 27;
constexpr UINT32 KEY_BACKSPACE = 8;
constexpr INT32 ENOUGH_STEPS = 300;
constexpr INT32 PAGE_X = 260;

constexpr auto& IsLaterStep = e2e::IsLaterNewGameConversationStep;

constexpr auto& Mouse = e2e::GameScreenMouse;

constexpr auto& Key = e2e::QueueKeyDown;

// Types as the keyboard does: a character's own key, with Shift held for
// the characters only a shifted key gives.
void Type(GameSession& session, const std::string& text)
{
    for (char c : text)
    {
        const WCHAR16 wc = static_cast<WCHAR16>(c);
        const UINT32 uiKey = CharacterToKey(wc);
        const bool fShift = KeyToCharacter(uiKey, 0) != wc;
        if (fShift)
            KeyboardHookProc(0, VK_CODE_SHIFT, 0);
        Key(uiKey);
        if (fShift)
            KeyboardHookProc(0, VK_CODE_SHIFT, KEY_FLAG_RELEASED | KEY_FLAG_WAS_DOWN);
        session.Step();
    }
}

void Click(GameSession& session, INT32 x, INT32 y)
{
    Mouse(MSG_MOUSEMOVE, x, y);
    session.Step();
    Mouse(MSG_LBUTTONDOWN, x, y);
    session.Step();
    Mouse(MSG_LBUTTONUP, x, y);
    session.Steps(2);
}

// Steps until the screen is current (at most the limit); the steps taken.
INT32 StepUntil(GameSession& session, INT32 iScreen, INT32 iLimit = ENOUGH_STEPS)
{
    return e2e::StepsUntilScreen(session, iScreen, iLimit);
}

constexpr auto& ToMainMenu = e2e::SkipIntroToMainMenu;

// A new game of one character on the monastery, as the party screen starts it.
void ToRunningGame(GameSession& session)
{
    ToMainMenu(session);
    e2e::StartOneMemberNewGame(session, ENOUGH_STEPS);
    ASSERT_EQ(GetCurrentLevel(), MONASTERY);
}

void OpenOptions(GameSession& session, INT32 iOperation)
{
    gNextScreen.iOperation = iOperation;
    SetPendingScreen(OPTIONS_SCREEN);
    StepUntil(session, OPTIONS_SCREEN);
    ASSERT_EQ(e2e::Copy(gCurrentScreen.iScreenId), OPTIONS_SCREEN);
    ASSERT_NE(GetOptionsMenuSet(), nullptr);
    session.Steps(2);
}

SaveListPage* ListPage()
{
    OptionsMenuSet* pSet = GetOptionsMenuSet();
    return pSet != nullptr ? dynamic_cast<SaveListPage*>(pSet->CurrentPage()) : nullptr;
}

// A slot's corner on the screen.
INT32 SlotY(INT32 iSlot)
{
    return 18 + 73 * iSlot;
}

bool SaveOnDisk(const char* zName)
{
    return FileExistsOnDisk((std::string("Saves\\") + zName + ".KGM").c_str());
}

// Selects a slot of the save list, opens its name and types a new one
// over the old name's characters, then Enter.
void RenameSlot(GameSession& session, INT32 iSlot, INT32 iOldLength, const std::string& name)
{
    Click(session, PAGE_X + 10 + 40, SlotY(iSlot) + 20);
    Click(session, PAGE_X + 10 + 200, SlotY(iSlot) + 60);
    ASSERT_TRUE(GetOptionsMenuSet()->NameFieldOpen()) << "a click on the name edits it";
    for (INT32 i = 0; i < iOldLength; ++i)
    {
        Key(KEY_BACKSPACE);
        session.Step();
    }
    Type(session, name);
    Key(KEY_ENTER);
    session.Steps(2);
}

// Waits through the level-loading screen back to the main game screen.
void ThroughLoadingScreen(GameSession& session)
{
    for (INT32 i = 0; i < ENOUGH_STEPS && gCurrentScreen.iScreenId != LEVEL_LOADING_SCREEN; ++i)
        session.Step();
    StepUntil(session, MAIN_GAME_SCREEN);
    ASSERT_EQ(e2e::Copy(gCurrentScreen.iScreenId), MAIN_GAME_SCREEN);
}

class OptionsScreenTest : public GameTest
{
  protected:
    void TearDown() override
    {
        PrintDebugOnFailure();
        ExpectOnlyLaterCalls(IsLaterStep);
        // A new game leaves the party's cutscene as the movie of the run.
        SetMovieToPlay(MOVIE_INTRO);
        GameTest::TearDown();
    }

    void EndSession(GameSession& session)
    {
        if (GetWorld() != nullptr)
        {
            UnloadLevel("");
            UnloadSky();
        }
        session.Shutdown();
    }
};

TEST_F(OptionsScreenTest, SavingRenamingAndDeletingGoThroughTheLists)
{
    GameSession session;
    ASSERT_EQ(session.Start(), "");
    ToRunningGame(session);

    // The save page opens with the name field on the new-save slot.
    OpenOptions(session, OPTIONS_OPERATION_SAVE);
    ASSERT_NE(ListPage(), nullptr);
    EXPECT_EQ(ListPage()->iType, OPTIONS_PAGE_SAVE);
    ASSERT_TRUE(GetOptionsMenuSet()->NameFieldOpen());
    // The characters no file name can hold are dropped.
    Type(session, "fi/r*s\\t:");
    WCHAR16 wzTyped[SAVE_NAME_BUFFER];
    GetEntryFieldText(0, wzTyped, SAVE_NAME_BUFFER);
    EXPECT_EQ(std::u16string(wzTyped), u"first");
    Key(KEY_ENTER);
    ThroughLoadingScreen(session);
    EXPECT_TRUE(SaveOnDisk("first"));
    EXPECT_EQ(std::u16string(GetCurrentSaveName()), u"first");

    // Renaming an existing save: the question, then the new file and the
    // old one gone.
    OpenOptions(session, OPTIONS_OPERATION_SAVE);
    ASSERT_NE(ListPage(), nullptr);
    ASSERT_EQ(GetOptionsMenuSet()->m_lsSaves.size(), 2u);
    Click(session, PAGE_X + 10 + 40, SlotY(1) + 20);
    EXPECT_EQ(ListPage()->group.Selected(), 1);
    EXPECT_FALSE(GetOptionsMenuSet()->NameFieldOpen());
    Click(session, PAGE_X + 10 + 200, SlotY(1) + 60);
    ASSERT_TRUE(GetOptionsMenuSet()->NameFieldOpen()) << "a click on the name edits it";
    for (INT32 i = 0; i < 5; ++i)
    {
        Key(KEY_BACKSPACE);
        session.Step();
    }
    Type(session, "second");
    Key(KEY_ENTER);
    session.Steps(2);
    ASSERT_NE(GetOptionsMenuSet()->pDialog, nullptr) << "asked before anything is written";
    EXPECT_TRUE(SaveOnDisk("first"));
    Key(KEY_ENTER);
    ThroughLoadingScreen(session);
    EXPECT_TRUE(SaveOnDisk("second"));
    EXPECT_FALSE(SaveOnDisk("first")) << "the old name goes after the new save";

    // Renaming onto another save's name asks about that one too; No keeps
    // both files and the entry's old name.
    const std::filesystem::path saves = Directory().Path() / "Saves";
    std::filesystem::copy_file(saves / "second.KGM", saves / "third.KGM");
    std::filesystem::last_write_time(saves / "third.KGM",
                                     std::filesystem::last_write_time(saves / "second.KGM") -
                                         std::chrono::hours(1));
    OpenOptions(session, OPTIONS_OPERATION_SAVE);
    ASSERT_EQ(GetOptionsMenuSet()->m_lsSaves.size(), 3u);
    RenameSlot(session, 1, 6, "third");
    Key(KEY_ENTER); // yes, rename
    session.Steps(2);
    ASSERT_NE(GetOptionsMenuSet()->pDialog, nullptr) << "the other save of that name is asked for";
    Key(KEY_ESCAPE); // no
    session.Steps(2);
    EXPECT_EQ(std::u16string(GetOptionsMenuSet()->m_lsSaves[1]->wzName), u"second");
    EXPECT_TRUE(SaveOnDisk("second"));
    EXPECT_TRUE(SaveOnDisk("third"));
    Key(KEY_ESCAPE);
    StepUntil(session, MAIN_GAME_SCREEN);

    // A rename whose save fails keeps the old file: the new name is a
    // folder that no save can replace.
    std::filesystem::create_directories(saves / "broken.KGM");
    OpenOptions(session, OPTIONS_OPERATION_SAVE);
    RenameSlot(session, 1, 6, "broken");
    Key(KEY_ENTER); // yes, rename
    ThroughLoadingScreen(session);
    EXPECT_TRUE(SaveOnDisk("second")) << "the failed save kept the old game";
    std::filesystem::remove(saves / "third.KGM");
    std::filesystem::remove(saves / "broken.KGM");

    // Deleting from the load list: the question, then the file and its row.
    OpenOptions(session, OPTIONS_OPERATION_LOAD);
    ASSERT_NE(ListPage(), nullptr);
    EXPECT_EQ(ListPage()->iType, OPTIONS_PAGE_LOAD);
    ASSERT_EQ(GetOptionsMenuSet()->m_lsSaves.size(), 2u);
    EXPECT_TRUE(ListPage()->pDelete->fEnabled);
    e2e::KeepScreenshot("Options-LoadList");
    Click(session, PAGE_X + 13 + 20, 432 + 10);
    ASSERT_NE(GetOptionsMenuSet()->pDialog, nullptr);
    session.Steps(2);
    e2e::KeepScreenshot("Options-DeleteQuestion");
    Key(KEY_ENTER);
    session.Steps(2);
    EXPECT_FALSE(SaveOnDisk("second"));
    EXPECT_EQ(GetOptionsMenuSet()->m_lsSaves.size(), 1u);
    EXPECT_FALSE(ListPage()->pDelete->fEnabled) << "nothing left to delete";
    EXPECT_FALSE(ListPage()->pAction->fEnabled);
    EXPECT_FALSE(GetOptionsMenuSet()->apTabs[OPTIONS_MENU_LOAD]->fEnabled);
    Key(KEY_ESCAPE);
    StepUntil(session, MAIN_GAME_SCREEN);

    // In combat the save menu is a notice, and the menu shown last (save)
    // reopens as the load menu.
    gXStatus.fCombatMode = 1;
    OpenOptions(session, OPTIONS_OPERATION_SAVE);
    EXPECT_EQ(GetOptionsMenuSet()->iCurrentMenu, OPTIONS_MENU_SAVE);
    EXPECT_TRUE(GetOptionsMenuSet()->Menu(OPTIONS_MENU_SAVE)->fMessagePage);
    EXPECT_EQ(ListPage(), nullptr);
    EXPECT_FALSE(GetOptionsMenuSet()->pNavigator->fVisible);
    Key(KEY_ESCAPE);
    StepUntil(session, MAIN_GAME_SCREEN);
    OpenOptions(session, OPTIONS_OPERATION_LAST_MENU);
    EXPECT_EQ(GetOptionsMenuSet()->iCurrentMenu, OPTIONS_MENU_LOAD);
    gXStatus.fCombatMode = 0;
    Key(KEY_ESCAPE);
    StepUntil(session, MAIN_GAME_SCREEN);
    EXPECT_EQ(e2e::Copy(gCurrentScreen.iScreenId), MAIN_GAME_SCREEN);
    EndSession(session);
}

TEST_F(OptionsScreenTest, TheMainMenusLoadEntryLoadsASavedGameOfTheDemoLevel)
{
    {
        GameSession session;
        ASSERT_EQ(session.Start(), "");
        ToRunningGame(session);
        ASSERT_TRUE(SaveGame("Demo"));
        EndSession(session);
    }
    GameSession session;
    ASSERT_EQ(session.Start(), "");
    ToMainMenu(session);
    EXPECT_EQ(GetWorld(), nullptr);
    Key('L');
    StepUntil(session, OPTIONS_SCREEN);
    ASSERT_EQ(e2e::Copy(gCurrentScreen.iScreenId), OPTIONS_SCREEN);
    session.Steps(2);
    ASSERT_NE(ListPage(), nullptr);
    EXPECT_EQ(ListPage()->iType, OPTIONS_PAGE_LOAD);
    EXPECT_FALSE(GetOptionsMenuSet()->apTabs[OPTIONS_MENU_SAVE]->fEnabled) << "no game is running";
    EXPECT_EQ(ListPage()->group.Selected(), 0);
    ASSERT_EQ(GetOptionsMenuSet()->m_lsSaves.size(), 2u);
    EXPECT_EQ(GetOptionsMenuSet()->m_lsSaves[1]->iLevel, MONASTERY);
    Click(session, PAGE_X + 245 + 20, 432 + 10);
    ThroughLoadingScreen(session);
    EXPECT_EQ(GetCurrentLevel(), MONASTERY);
    EXPECT_NE(GetWorld(), nullptr);
    EXPECT_EQ(std::u16string(GetCurrentSaveName()), u"Demo");
    EndSession(session);
}

TEST_F(OptionsScreenTest, SettingsChangedOnThePagesSurviveARestart)
{
    {
        GameSession session;
        ASSERT_EQ(session.Start(), "");
        ToMainMenu(session);
        gConfig.fMainScreenSwitch65 = 0;
        gConfig.fInvertMouse = 1;
        gConfig.ubReserved2[0] = 0x5A;
        gConfig.uiCombatDelay = 1000;
        gConfig.uiMessageDelay = 2500;
        OpenOptions(session, OPTIONS_OPERATION_OPTIONS);
        EXPECT_EQ(GetOptionsMenuSet()->iCurrentMenu, 0);
        // Page 0: the combat speed slider to its far right.
        Click(session, PAGE_X + 201 + 159, 44 + 8);
        // Page 1 through the navigator: the first check box on, the third
        // (mouse-look inversion, on as 1) off.
        Click(session, 283 + 287 + 10, 424 + 10);
        EXPECT_EQ(GetOptionsMenuSet()->Menu(0)->iCurrentPage, 1);
        Click(session, PAGE_X + 333 + 8, 44 + 8);
        Click(session, PAGE_X + 333 + 8, 44 + 88 + 8);
        Key(KEY_ESCAPE);
        StepUntil(session, MAIN_MENU_SCREEN);
        EXPECT_EQ(e2e::Copy(gConfig.fMainScreenSwitch65), 2) << "a check box stores 2";
        EXPECT_EQ(e2e::Copy(gConfig.fInvertMouse), 0);
        EXPECT_EQ(e2e::Copy(gConfig.uiCombatDelay), 0u) << "full speed is no delay";
        EXPECT_EQ(e2e::Copy(gConfig.uiMessageDelay), 2500u);
        EXPECT_EQ(e2e::Copy(gConfig.ubReserved2[0]), 0x5A) << "only the bound bytes change";
        session.Shutdown();
    }
    GameSession session;
    ASSERT_EQ(session.Start(), "");
    EXPECT_EQ(e2e::Copy(gConfig.fMainScreenSwitch65), 2);
    EXPECT_EQ(e2e::Copy(gConfig.fInvertMouse), 0);
    EXPECT_EQ(e2e::Copy(gConfig.uiCombatDelay), 0u);
    // Visits without a touch change nothing: no millisecond creeps in.
    ToMainMenu(session);
    gConfig.uiCombatDelay = 1000;
    for (INT32 iVisit = 0; iVisit < 3; ++iVisit)
    {
        OpenOptions(session, OPTIONS_OPERATION_OPTIONS);
        Key(KEY_ESCAPE);
        StepUntil(session, MAIN_MENU_SCREEN);
    }
    EXPECT_EQ(e2e::Copy(gConfig.uiCombatDelay), 1000u);
    EXPECT_NEAR(GetOptionsSettings().flCombatSpeed, 0.8f, 1e-5f);
    session.Shutdown();
}

TEST_F(OptionsScreenTest, AKeyReboundOnTheKeyPagesReachesItsCommandInTheGame)
{
    GameSession session;
    ASSERT_EQ(session.Start(), "");
    ToRunningGame(session);
    KeyMap* pMap = MGSGetKeyMap();
    ASSERT_NE(pMap, nullptr);
    OpenOptions(session, OPTIONS_OPERATION_OPTIONS);
    // The key tab, then the first row (forward, and running forward).
    Click(session, 16 + 20, 272 + 10);
    ASSERT_EQ(GetOptionsMenuSet()->iCurrentMenu, OPTIONS_MENU_KEYS);
    auto* pPage = dynamic_cast<KeyBindingPage*>(GetOptionsMenuSet()->CurrentPage());
    ASSERT_NE(pPage, nullptr);
    ASSERT_FALSE(pPage->m_lsButtons.empty());
    Click(session, PAGE_X + 200, 68 + 10);
    EXPECT_EQ(GetOptionsMenuSet()->pKeyReceiver, pPage);
    // A key with Shift changes nothing; then M, which the map had.
    KeyboardHookProc(0, VK_CODE_SHIFT, 0);
    Key('W');
    KeyboardHookProc(0, VK_CODE_SHIFT, KEY_FLAG_RELEASED | KEY_FLAG_WAS_DOWN);
    session.Step();
    EXPECT_EQ(GetOptionsMenuSet()->pKeyReceiver, pPage) << "still waiting";
    EXPECT_NE(pMap->GetKeyBinding(pMap->FindKeyBinding(200))->usKeyCode, 'W');
    const INT32 iMap = pMap->FindKeyBinding(303);
    ASSERT_GE(iMap, 0);
    Key('M');
    session.Step();
    EXPECT_EQ(GetOptionsMenuSet()->pKeyReceiver, nullptr) << "the wait ended";
    EXPECT_EQ(pMap->GetKeyBinding(pMap->FindKeyBinding(200))->usKeyCode, 'M');
    EXPECT_EQ(pMap->GetKeyBinding(pMap->FindKeyBinding(201))->usKeyCode, 'M');
    EXPECT_EQ(pMap->GetKeyBinding(pMap->FindKeyBinding(201))->usModifiers, SHIFT_DOWN)
        << "only the key is written";
    EXPECT_EQ(pMap->GetKeyBinding(pMap->FindKeyBinding(303))->usKeyCode, 0)
        << "the map's key moved to the forward row";
    EXPECT_EQ(pPage->m_lsButtons[0]->name, u"(Shift) M");
    // Esc while a row waits ends the wait and stays on the screen.
    Click(session, PAGE_X + 200, 68 + 10);
    ASSERT_EQ(GetOptionsMenuSet()->pKeyReceiver, pPage);
    Key(KEY_ESCAPE);
    session.Steps(2);
    EXPECT_EQ(e2e::Copy(gCurrentScreen.iScreenId), OPTIONS_SCREEN);
    EXPECT_EQ(GetOptionsMenuSet()->pKeyReceiver, nullptr);
    // Defaults answered No changes no binding.
    Click(session, PAGE_X + 190, 409);
    ASSERT_NE(GetOptionsMenuSet()->pDialog, nullptr);
    Key(KEY_ESCAPE);
    session.Steps(2);
    EXPECT_EQ(pMap->GetKeyBinding(pMap->FindKeyBinding(200))->usKeyCode, 'M');
    Key(KEY_ESCAPE);
    StepUntil(session, MAIN_GAME_SCREEN);
    ASSERT_EQ(e2e::Copy(gCurrentScreen.iScreenId), MAIN_GAME_SCREEN);
    Key('M');
    session.Steps(2);
    EXPECT_EQ(MGSLastDispatchedCommand(), 200);

    // Defaults answered Yes brings the keyboard file's keys back.
    OpenOptions(session, OPTIONS_OPERATION_LAST_MENU);
    ASSERT_EQ(GetOptionsMenuSet()->iCurrentMenu, OPTIONS_MENU_KEYS);
    Click(session, PAGE_X + 190, 409);
    ASSERT_NE(GetOptionsMenuSet()->pDialog, nullptr);
    Key(KEY_ENTER);
    session.Steps(2);
    pMap = MGSGetKeyMap();
    EXPECT_EQ(pMap->GetKeyBinding(pMap->FindKeyBinding(200))->usKeyCode, 38) << "the up arrow";
    EXPECT_EQ(pMap->GetKeyBinding(pMap->FindKeyBinding(303))->usKeyCode, 'M');
    Key(KEY_ESCAPE);
    StepUntil(session, MAIN_GAME_SCREEN);
    EndSession(session);
}
} // namespace

namespace
{
// The tabs of the menu bar (their top left corners), and the navigator's
// right arrow.
struct OptionsTabSpot
{
    const char* zName;
    INT32 x, y;
};
constexpr OptionsTabSpot OPTIONS_TABS[] = {
    {"Game", 16, 194},     {"Sound", 16, 220}, {"Display", 16, 246},
    {"Controls", 16, 272}, {"Load", 7, 322},   {"Save", 7, 360},
};
constexpr INT32 NAVIGATOR_NEXT_X = 283 + 287 + 10;
constexpr INT32 NAVIGATOR_NEXT_Y = 424 + 10;
constexpr INT32 MOST_PAGES_OF_A_MENU = 6;
} // namespace

TEST_F(OptionsScreenTest, EveryTabAndPageIsShownWithItsTextsInsideTheirBoxes)
{
    GameSession session;
    ASSERT_EQ(session.Start(), "");
    ToRunningGame(session);
    OpenOptions(session, OPTIONS_OPERATION_OPTIONS);
    for (const OptionsTabSpot& tab : OPTIONS_TABS)
    {
        Click(session, tab.x + 40, tab.y + 10);
        session.Steps(2);
        OptionsMenuSet* pSet = GetOptionsMenuSet();
        ASSERT_NE(pSet, nullptr);
        // Each page of the menu in turn, through the navigator.
        for (INT32 iPage = 0; iPage < MOST_PAGES_OF_A_MENU; ++iPage)
        {
            const std::string name =
                std::string("Options-") + tab.zName + "-" + std::to_string(iPage);
            e2e::KeepScreenshot(name.c_str());
            OptionsMenu* pMenu = pSet->Menu(pSet->iCurrentMenu);
            ASSERT_NE(pMenu, nullptr) << tab.zName;
            const INT32 iBefore = pMenu->iCurrentPage;
            Click(session, NAVIGATOR_NEXT_X, NAVIGATOR_NEXT_Y);
            session.Steps(2);
            if (pMenu->iCurrentPage == iBefore)
                break;
        }
    }
    // The texts of every page fit their boxes (the fixture's end checks it).
    Key(KEY_ESCAPE);
    EndSession(session);
}
