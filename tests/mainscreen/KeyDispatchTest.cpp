// The main game screen's keys: key events through the key map to their
// commands (modifiers exact, the NPC interaction taking keys first), the
// commands' effects, the main-game actions' rules, the screens the keys
// leave for (refused while a screen is not built), the modal dialogs with
// their answers, and the pause key with the view's blocking region.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../game/NPCTestSupport.h"
#include "MainScreenTestSupport.h"
#include "combat/Combat.h"
#include "game/CharacterRecord.h"
#include "game/Chunk.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/InputMapper.h"
#include "game/NPCManager.h"
#include "level/Levels.h"
#include "mainscreen/MGSActions.h"
#include "mainscreen/MGSDialogs.h"
#include "mainscreen/MGSKeys.h"
#include "mainscreen/MGSTextBox.h"
#include "mainscreen/MGSWorldPause.h"
#include "platform/Shell.h"
#include "ui/RegionManager.h"
#include "ui/Screens.h"
#include "ui/dialogs/MessageDialog.h"

namespace
{
using mstest::MainScreenTest;

constexpr UINT16 VK_ESC = 27;
constexpr UINT16 VK_NUM_MINUS = 109;
constexpr UINT16 VK_PAUSE = 19;
constexpr UINT16 VK_F = 'F';
// The modifier bit as key events and bindings carry it; ctrl is passed below as 2.
constexpr UINT16 SHIFT = 1;

// Keeps the low byte of each character, which is enough for the plain text the tests compare. A
// null pointer gives an empty string.
std::string Narrow(const char16_t* wz)
{
    std::string text;
    for (; wz != nullptr && *wz != 0; ++wz)
        text.push_back(static_cast<char>(*wz));
    return text;
}

// The newest line of the text box's current buffer, or an empty string when no line is used, so a
// missing message shows up as a failed comparison and not as a bad index.
std::string LastLine()
{
    const INT32 iBuffer = MGSTextBoxCurrentBuffer();
    const UINT32 uiUsed = MGSTextBoxLinesUsed(iBuffer);
    return uiUsed == 0 ? std::string() : Narrow(MGSTextLine(iBuffer, uiUsed - 1).wString);
}

// The event is zeroed first, so fields the test doesn't name are 0.
InputEvent Key(UINT16 usKey, UINT16 usModifiers = 0, UINT16 usType = KEY_DOWN)
{
    InputEvent event{};
    event.usType = usType;
    event.usModifiers = usModifiers;
    event.uiParameter = usKey;
    return event;
}

// A packed field by value (the test macros bind references).
template <typename T> T Copy(T value)
{
    return value;
}

// A Load entry that always succeeds. Buildable puts it in the screen table, where having an entry
// at all is what lets the screen be requested.
bool LoadForTest()
{
    return true;
}

// Gives each test a key map, closed panels and no pending screen. Tests either send a key through
// MGSDispatchKey, which depends on the bindings, or call MGSHandleAction with a command, which
// does not. The results are read from the text box, the modal dialog, the pending screen or the
// log of the fakes.
class Keys : public MainScreenTest
{
  protected:
    void SetUp() override
    {
        MainScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        // A key file of the test's own: the map is made from it, then bound.
        const std::string ini = "0 ESC\r\n";
        // The key file is read as 16-bit text, so each character is followed by a zero byte: "0"
        // becomes 0x30 0x00. This one line is where the ESC binding comes from that the cancel
        // test uses without calling Bind.
        std::vector<UINT8> bytes;
        for (char c : ini)
        {
            bytes.push_back(static_cast<UINT8>(c));
            bytes.push_back(0);
        }
        m_dir.WriteFile("Data/Strings/MGSKeyboard.ini", bytes);
        WriteCursorImage();
        // Must come after the file is written, since the map is made from it.
        ASSERT_TRUE(MGSLoadKeyboardMap());
        gpMGSV->iOpenSubmenu = -1;
        gpMGSV->iActionPanelSlot = NO_SLOT;
        gXStatus = {};
        gMGSModes = {};
        gStatus.iSelectedCharacter = -1;
        gStatus.fSingleSaveGame = 0;
        gStatus.fGameEnded = 0;
        gConfig.uiCombatDelay = 1000;
        gConfig.uiMessageDelay = 2500;
        // Tests change Load entries in the global screen table, so the whole table is copied here
        // and put back in TearDown.
        for (INT32 s = 0; s < SCREEN_COUNT; ++s)
            m_savedTable[s] = ScreenTable[s];
        gNextScreen = {};
        // NO_SCREEN has to be set after the zeroing, because a zeroed id is not taken to mean that
        // nothing is pending.
        gNextScreen.iScreenId = NO_SCREEN;
        gfExitCurrentScreen = false;
    }
    void TearDown() override
    {
        // A test may end with a dialog open or queued. Both are deleted while the main screen
        // still exists, before the base TearDown; deleting a null pointer does nothing.
        delete gpMGSModalDialog;
        gpMGSModalDialog = nullptr;
        delete gpMGSQueuedDialog;
        gpMGSQueuedDialog = nullptr;
        MGSFreeKeyboardMap();
        for (INT32 s = 0; s < SCREEN_COUNT; ++s)
            ScreenTable[s] = m_savedTable[s];
        gNextScreen = {};
        gNextScreen.iScreenId = NO_SCREEN;
        gfExitCurrentScreen = false;
        gXStatus = {};
        MainScreenTest::TearDown();
    }

    // The binding answers key-down events and adds to those already in the map, so a key bound by
    // the key file stays bound.
    void Bind(INT32 iCommand, UINT16 usKey, UINT16 usModifiers = 0)
    {
        MGSGetKeyMap()->AddKeyBinding({usKey, usModifiers, KEY_BINDING_EVENT_KEY_DOWN, iCommand});
    }
    // The cursors' image, which clearing the item cursor shows.
    void WriteCursorImage()
    {
        // The path comes from the image table itself, so the file lands where the game will look
        // for it. Backslashes are turned round for the host's file system.
        const ImageRow& row = ImageTableRow(0);
        std::string path = ImageTableFile(row.uiFirstFile).zPath;
        std::replace(path.begin(), path.end(), '\\', '/');
        std::vector<DvciFrameSource> frames;
        // Frames are numbered from the start of the file, so it needs those before the row's first
        // frame too: a first frame of 5 means 25 frames are written.
        for (UINT32 i = 0; i < row.usFirstFrame + 20u; ++i)
            frames.push_back(fixtures::SolidFrame(16, 16, 1));
        fixtures::WriteImageFile(m_dir, path, WriteDvciFrames(fixtures::TestPalette(), frames));
    }
    // The screen can be entered: its Load entry exists.
    void Buildable(INT32 iScreen) { ScreenTable[iScreen].pLoad = LoadForTest; }
    // Null both when no dialog is open and when the open one is not a message dialog, so a test
    // can check either with one call.
    dvMessageDialog* Message() const { return dynamic_cast<dvMessageDialog*>(gpMGSModalDialog); }
    // Joins the wrapped lines without a separator. A message dialog must be open, so tests assert
    // Message() first.
    std::string MessageText() const
    {
        std::string text;
        for (const std::u16string& line : Message()->Lines())
            text += Narrow(line.c_str());
        return text;
    }
    // The modal dialog answered and closed as the frame handler closes it.
    void Answer(bool fYes)
    {
        // The result has to be set before the delete, because it is the deletion that carries the
        // answer out: tests see the effect as soon as Answer returns. A message dialog must be
        // open.
        Message()->ubResult = fYes ? 1 : 0;
        delete gpMGSModalDialog;
        gpMGSModalDialog = nullptr;
    }
    // Counts exact matches only. Zero shows that the call never reached a part that is reported as
    // not built.
    size_t NotBuiltCount(const std::string& name) const
    {
        size_t n = 0;
        for (const std::string& seen : NotBuiltSeen())
            n += seen == name ? 1 : 0;
        return n;
    }

    ScreenEntry m_savedTable[SCREEN_COUNT] = {};
};

// ---- key events to commands ---------------------------------------------------------

TEST_F(Keys, AKeyReachesTheCommandBoundToItsKeyAndItsExactModifiers)
{
    // The same key is bound twice and differs only in its modifier, so a match that ignored
    // modifiers would run the wrong command.
    Bind(CMD_COMBAT_SLOWER, VK_NUM_MINUS);
    Bind(CMD_MESSAGES_SLOWER, VK_NUM_MINUS, SHIFT);
    MGSDispatchKey(Key(VK_NUM_MINUS));
    EXPECT_EQ(MGSLastDispatchedCommand(), CMD_COMBAT_SLOWER);
    // One step from the 1000 set in SetUp: 1000 + 250.
    EXPECT_EQ(Copy(gConfig.uiCombatDelay), 1250u);
    EXPECT_EQ(Copy(gConfig.uiMessageDelay), 2500u) << "the shifted binding did not act";

    MGSDispatchKey(Key(VK_NUM_MINUS, SHIFT));
    EXPECT_EQ(MGSLastDispatchedCommand(), CMD_MESSAGES_SLOWER);
    EXPECT_EQ(Copy(gConfig.uiMessageDelay), 2750u);

    // Neither binding has this modifier, and -1 also shows that the last command is cleared when a
    // key finds none.
    MGSDispatchKey(Key(VK_NUM_MINUS, 2));
    EXPECT_EQ(MGSLastDispatchedCommand(), -1) << "ctrl is bound to nothing";
}

TEST_F(Keys, WithTheNPCInteractionOpenKeysGoToTheConversationAndNoCommandRuns)
{
    gXStatus.fNPCInteractionMode = 1;
    // ESC is bound by the key file, so without the conversation this key would open the leave
    // question.
    MGSDispatchKey(Key(VK_ESC));
    EXPECT_EQ(m_fakes.log.Count("Conversation.NPCTalkHandleKey"), 1u);
    EXPECT_EQ(gpMGSModalDialog, nullptr) << "cancel did not run";
    EXPECT_EQ(MGSLastDispatchedCommand(), -1);
}

TEST_F(Keys, AReboundKeyActsAfterTheBindingsAreSavedAndLoaded)
{
    // The configuration file carries the screen's key map (and the render
    // layer's switches, a few bytes of the fake's own here).
    m_fakes.mainScreen.onMGSGetKeyMap = [] { return ::MGSGetKeyMap(); };
    // Writer and reader must handle the same number of bytes, here 4, or whatever follows in the
    // file would be read from the wrong place.
    m_fakes.render.onWriteQualitySwitches = [](CChunkFile& file)
    {
        const UINT8 image[4] = {1, 0, 0, 0};
        return file.Write(image, sizeof(image));
    };
    m_fakes.render.onReadQualitySwitches = [](CChunkFile& file)
    {
        UINT8 image[4];
        return file.Read(image, sizeof(image));
    };
    KeyMap* pKeys = MGSGetKeyMap();
    pKeys->ClearKeyBindings();
    Bind(CMD_COMBAT_FASTER, VK_F);
    ASSERT_TRUE(SaveConfig());
    pKeys->ClearKeyBindings();
    // A different binding is put in place before loading, so the test shows that the load replaces
    // the map: ESC must be free afterwards and F must work.
    Bind(CMD_COMBAT_FASTER, VK_ESC);
    ASSERT_TRUE(LoadConfig());

    MGSDispatchKey(Key(VK_F));
    EXPECT_EQ(MGSLastDispatchedCommand(), CMD_COMBAT_FASTER);
    // One step down from 1000.
    EXPECT_EQ(Copy(gConfig.uiCombatDelay), 750u);
    MGSDispatchKey(Key(VK_ESC));
    EXPECT_EQ(MGSLastDispatchedCommand(), -1) << "the old key is free again";
}

// ---- commands ------------------------------------------------------------------------

TEST_F(Keys, ThePaceCommandsStepByAQuarterSecondAndStopAtTheirLimits)
{
    // A command, the delay it starts from, the delay it should leave and the line it should write.
    struct Case
    {
        INT32 iCommand;
        UINT32 uiStart;
        UINT32 uiAfter;
        const char* zLine;
    };
    // The number in the line is 20 less the new delay in quarter seconds: 1250 is 5 quarters, so
    // 15. A start between two steps lands on a full one, so 1100 goes to 1000, 130 to 0 and 4900
    // to 5000. A delay already at 0 or 5000 stays there and gets a different line.
    const Case cases[] = {
        {CMD_COMBAT_SLOWER, 1000, 1250, "Text 1978 15"},
        {CMD_COMBAT_SLOWER, 4900, 5000, "Text 1978 0"},
        {CMD_COMBAT_SLOWER, 5000, 5000, "Text 1979 (0)"},
        {CMD_COMBAT_FASTER, 1000, 750, "Text 1978 17"},
        {CMD_COMBAT_FASTER, 1100, 1000, "Text 1978 16"},
        {CMD_COMBAT_FASTER, 0, 0, "Text 1980 (20)"},
        {CMD_MESSAGES_SLOWER, 2500, 2750, "Text 1975 9"},
        {CMD_MESSAGES_SLOWER, 5000, 5000, "Text 1976 (0)"},
        {CMD_MESSAGES_FASTER, 130, 0, "Text 1975 20"},
        {CMD_MESSAGES_FASTER, 0, 0, "Text 1977 (20)"},
    };
    for (const Case& c : cases)
    {
        // Decides which of the two delays the case sets and reads; the other is left alone.
        const bool fCombat = c.iCommand == CMD_COMBAT_SLOWER || c.iCommand == CMD_COMBAT_FASTER;
        if (fCombat)
            gConfig.uiCombatDelay = c.uiStart;
        else
            gConfig.uiMessageDelay = c.uiStart;
        MGSHandleAction(c.iCommand);
        const UINT32 uiDelay = fCombat ? gConfig.uiCombatDelay : gConfig.uiMessageDelay;
        EXPECT_EQ(uiDelay, c.uiAfter) << c.iCommand << " from " << c.uiStart;
        EXPECT_EQ(LastLine(), c.zLine) << c.iCommand << " from " << c.uiStart;
    }
}

TEST_F(Keys, SwitchCommandsFlipTheirSettingAndSaySo)
{
    gConfig.fCombatSelectNext = 0;
    MGSHandleAction(CMD_SELECT_NEXT);
    EXPECT_EQ(gConfig.fCombatSelectNext, 1);
    EXPECT_EQ(LastLine(), "Text 2010");
    MGSHandleAction(CMD_SELECT_NEXT);
    EXPECT_EQ(LastLine(), "Text 2011");

    // The fixture does not set this value, so the test sets it to know which way it flips.
    gpMGSV->fCentreLines = 1;
    MGSHandleAction(CMD_BOX_CENTRE);
    EXPECT_EQ(gpMGSV->fCentreLines, 0);

    // The starting setting is not fixed by the fixture, so the test only asks that it changes.
    const UINT8 fNumbers = gConfig.fShowPortraitNumbers;
    gpMGSV->uiDirtyBits = 0;
    MGSHandleAction(CMD_PORTRAIT_OPTION);
    EXPECT_NE(gConfig.fShowPortraitNumbers, fNumbers);
    // The low eight bits are the portrait slots, one bit each.
    EXPECT_EQ(gpMGSV->uiDirtyBits & 0xFF, 0xFFu) << "all eight portraits redrawn";
}

TEST_F(Keys, CancelWithNothingToCancelAsksTheLeaveQuestionAndYesLeavesTheGame)
{
    // The fixture has closed the submenu, the action panel and all modes, so cancel has nothing
    // else to close and falls through to the question.
    MGSDispatchKey(Key(VK_ESC));
    ASSERT_NE(Message(), nullptr);
    EXPECT_EQ(MessageText(), "Text 1913");
    EXPECT_EQ(eMGSOverlay, MGS_OVERLAY_MESSAGE);
    EXPECT_EQ(GetActiveRegion(), REGION_MODAL_BLOCKER);
    EXPECT_EQ(Message()->fShowFirstButton, 1);
    EXPECT_EQ(Message()->fShowSecondButton, 1);

    Answer(false);
    EXPECT_FALSE(gfExitCurrentScreen) << "No stays";

    // Set so that the check after Yes can see it cleared.
    gStatus.fGameStarted = 1;
    MGSHandleAction(CMD_CANCEL);
    Answer(true);
    EXPECT_TRUE(gfExitCurrentScreen);
    EXPECT_EQ(Copy(gStatus.fGameStarted), 0);
}

TEST_F(Keys, TheQuitQuestionAnsweredYesEndsTheProgramWithoutSavingADeadParty)
{
    fGameRunning = true;
    MGSHandleAction(CMD_QUIT);
    ASSERT_NE(Message(), nullptr);
    EXPECT_EQ(MessageText(), "Text 2096");
    Answer(true);
    EXPECT_FALSE(fGameRunning);
    // Makes sure that the next check looks inside the test's own directory.
    EXPECT_FALSE(m_dir.Path().empty());
    EXPECT_FALSE(std::filesystem::exists(m_dir / "Saves/AutoSave.KGM"));
}

TEST_F(Keys, QuickLoadIsRefusedWhereSavingIsRestricted)
{
    // The line about the restriction differs from the one for a missing save in the next test, so
    // the two refusals can be told apart.
    gStatus.fSingleSaveGame = 1;
    MGSHandleAction(CMD_QUICK_LOAD);
    EXPECT_EQ(LastLine(), "Text 2092");
    EXPECT_FALSE(ScreenChangePending());
}

TEST_F(Keys, QuickLoadWithoutAQuickSaveSaysSoAndStays)
{
    // Saving is not restricted here, as SetUp clears that flag, so the command gets as far as
    // finding no quick save in the fresh directory.
    MGSHandleAction(CMD_QUICK_LOAD);
    EXPECT_EQ(LastLine(), "Text 1926");
    EXPECT_FALSE(ScreenChangePending());
}

// ---- leaving the screen -----------------------------------------------------------------

TEST_F(Keys, AScreenThatIsNotBuiltIsReportedAndThePlayerStaysOnTheMainScreen)
{
    // The entry is cleared by hand, so the test does not depend on what the table holds for this
    // screen.
    ScreenTable[AUTOMAP_SCREEN].pLoad = nullptr;
    MGSHandleAction(CMD_AUTOMAP);
    EXPECT_EQ(NotBuiltCount("FrontEnd.AutomapLoad"), 1u);
    EXPECT_FALSE(ScreenChangePending());

    // The same command now goes through, so the missing Load entry was the only thing in its way.
    Buildable(AUTOMAP_SCREEN);
    MGSHandleAction(CMD_AUTOMAP);
    EXPECT_EQ(GetPendingScreen(), AUTOMAP_SCREEN);
}

TEST_F(Keys, LevelNineOnlySaysItIsClosedAndNoScreenIsRequested)
{
    // The loading screen is made enterable, so a missing request can only come from the level
    // being refused.
    Buildable(LEVEL_LOADING_SCREEN);
    MGSRequestLevelChange(LEVEL_NOT_ENTERABLE, 0, true);
    ASSERT_NE(Message(), nullptr);
    EXPECT_EQ(MessageText(), "Text 349");
    // With one button there is nothing to answer: the dialog informs and does not ask, even though
    // confirmation was requested.
    EXPECT_EQ(Message()->fShowSecondButton, 0);
    EXPECT_FALSE(ScreenChangePending());
}

TEST_F(Keys, AnUnconfirmedLevelChangeLeavesAtOnceWithItsLevelAndEntry)
{
    Buildable(LEVEL_LOADING_SCREEN);
    // Level 60 and entry 2 with no confirmation. They should arrive in the pending screen as
    // iLevelId and uiParam1.
    MGSRequestLevelChange(60, 2, false);
    EXPECT_EQ(gpMGSModalDialog, nullptr);
    EXPECT_EQ(GetPendingScreen(), LEVEL_LOADING_SCREEN);
    EXPECT_EQ(Copy(gNextScreen.iOperation), LEVEL_LOADING_ENTER_LEVEL);
    EXPECT_EQ(Copy(gNextScreen.iLevelId), 60);
    EXPECT_EQ(Copy(gNextScreen.uiParam1), 2u);
}

TEST_F(Keys, TheLevelQuestionNamesTheLevelAndItsAnswerDecides)
{
    Buildable(LEVEL_LOADING_SCREEN);
    struct Case
    {
        INT32 iLevel;
        std::string question;
    };
    // Three kinds of wording: a level with a name in the text table, the default level, and a
    // level number given the test wording.
    const Case cases[] = {
        {5, "Text 1945 Text " + std::to_string(gLevelNameText[5]) + "?"},
        {LEVEL_DEFAULT, "Enter default level ?"},
        {60, "Enter test level > ?"},
    };
    for (const Case& c : cases)
    {
        MGSRequestLevelChange(c.iLevel, 1, true);
        ASSERT_NE(Message(), nullptr) << c.iLevel;
        EXPECT_EQ(MessageText(), c.question);
        EXPECT_FALSE(ScreenChangePending());
        // Closes the dialog as well, so the next case starts with none open.
        Answer(false);
        EXPECT_FALSE(ScreenChangePending()) << "No keeps the party on its level";
    }
    MGSRequestLevelChange(5, 1, true);
    Answer(true);
    EXPECT_EQ(GetPendingScreen(), LEVEL_LOADING_SCREEN);
    EXPECT_EQ(Copy(gNextScreen.iLevelId), 5);
}

TEST_F(Keys, AMemberWhoWillNotGoThereKeepsThePartyOnItsLevelWithoutAQuestion)
{
    Buildable(LEVEL_LOADING_SCREEN);
    // NPC 2 dislikes region 2 (the first row of the region table), where
    // level 5 lies; it stands in party slot 0, able.
    gametest::NPCDatabase npcs(4);
    npcs[2].uiRegionMask = 0x1;
    npcs.Reset();
    // Remembers whether this test made the characters, so that it frees them at the end only if it
    // did.
    const bool fAllocated = gStatus.Char == nullptr;
    ASSERT_TRUE(!fAllocated || AllocateStatusChars(&gStatus));
    PartyXChar(0)->fOccupied = 1;
    // The party slot holds the NPC's table index, not its id, so the id is looked up first.
    PartyXChar(0)->iNPCIndex = NPCNodeFromID(2)->ubTableIndex;
    // Hit points and no condition make the member able; the refusal is being tested for a member
    // in that state.
    gStatus.Char[0].uiHP = 10;
    gStatus.Char[0].uiWorstCondition = 0;
    // Only level 5 lies in the disliked region; level 6, used further down, reports region 0.
    m_fakes.level.onGetLevelRegion = [](INT32 iLevel) { return iLevel == 5 ? 2 : 0; };
    std::vector<INT32> quotes;
    // Checks that the voice belongs to the member in slot 0 and gathers the quote numbers, so the
    // comparison below also fails if the refusal is spoken twice.
    m_fakes.conversation.onPlayPCQuote = [&](PCRecord* pPC, INT32 iQuote, INT32, INT32, UINT32)
    {
        EXPECT_EQ(pPC, &gStatus.Char[0]);
        quotes.push_back(iQuote);
    };
    MGSRequestLevelChange(5, 1, true);
    EXPECT_EQ(quotes, (std::vector<INT32>{70})) << "the member voices its refusal";
    EXPECT_EQ(Message(), nullptr) << "no question is asked";
    EXPECT_FALSE(ScreenChangePending());

    // Where the member does not mind, the question comes.
    MGSRequestLevelChange(6, 1, true);
    EXPECT_NE(Message(), nullptr);
    Answer(false);
    PartyXChar(0)->fOccupied = 0;
    if (fAllocated)
        FreeStatusChars(&gStatus);
}

TEST_F(Keys, AnItemDialogOverAModalDialogTakesOverAndGivesItBack)
{
    MGSMessageDialog(u"Under", nullptr, true, false);
    CDialog* pUnder = gpMGSModalDialog;
    PCItem item{};
    MGSShowItemInfo(&item, -1);
    // The first dialog is not deleted but moved to the queue pointer, and the item dialog becomes
    // the modal one. TearDown deletes both.
    EXPECT_EQ(gpMGSQueuedDialog, pUnder);
    ASSERT_NE(gpMGSModalDialog, nullptr);
    EXPECT_NE(gpMGSModalDialog, pUnder);
}

TEST_F(Keys, TheMonsterDialogDoesNotOpenForAMonsterNotInPlay)
{
    // No monster is created in this test, so the id finds nothing and no dialog may open.
    MGSShowMonsterInfo(12345);
    EXPECT_EQ(gpMGSModalDialog, nullptr);
}

// ---- main-game actions ------------------------------------------------------------------

TEST_F(Keys, OutsideCombatOnlyTheJournalAndTheItemAndMagicActionsArePossible)
{
    EXPECT_TRUE(MGSMainGameActionPossible(ACTION_JOURNAL));
    // Starts at ACTION_BREATH because the item and magic actions below it depend on the selected
    // member and have their own test.
    for (INT16 iAction = ACTION_BREATH; iAction < MAIN_GAME_ACTION_COUNT; ++iAction)
        EXPECT_FALSE(MGSMainGameActionPossible(iAction)) << iAction;
}

TEST_F(Keys, TheItemAndMagicActionsAskTheirButtonsEntryAndRespectItsAnswer)
{
    ASSERT_TRUE(AllocateStatusChars(&gStatus));
    PartyXChar(0)->fOccupied = 1;
    PartyPC(0)->uiHP = PartyPC(0)->uiHPMax = 10;
    gStatus.iSelectedCharacter = 0;
    // A member with empty hands and packs and no spells: the buttons' entries
    // answer that neither action is offered.
    for (PCItem& item : PartyPC(0)->EquippedItem)
        ClearPCItemRecord(&item);
    for (PCItem& item : PartyPC(0)->CarriedItem)
        ClearPCItemRecord(&item);
    EXPECT_FALSE(MGSMainGameActionPossible(ACTION_USE_ITEM));
    // A count of zero means the real entry code gave the answer above, and not a report that the
    // buttons are missing.
    EXPECT_EQ(NotBuiltCount("MGSButtons.MGSUpdateEntryState"), 0u) << "the buttons are built";
    // The command must respect the same answer as the query, so the spell panel is not started.
    MGSHandleAction(CMD_MAGIC);
    EXPECT_EQ(NotBuiltCount("MGSPanels.MGSSSpellCastingInit"), 0u) << "not opened";
    FreeStatusChars(&gStatus);
    gStatus.iSelectedCharacter = -1;
}

TEST_F(Keys, OpenPanelsAndRestForbidTheActions)
{
    struct Case
    {
        // Points at the flag itself, so that one loop can raise flags from both gXStatus and
        // gMGSModes.
        UINT8* pFlag;
        INT16 iAction;
        bool fPossible;
    };
    const Case cases[] = {
        {&gXStatus.fLockPickMode, ACTION_JOURNAL, false},
        {&gXStatus.fTrapDisarmMode, ACTION_JOURNAL, false},
        {&gXStatus.fFormationPopupMode, ACTION_JOURNAL, false},
        {&gXStatus.fItemSelectMode, ACTION_JOURNAL, false},
        {&gXStatus.fSpellCastMode, ACTION_USE_ITEM, false},
        {&gXStatus.fResting, ACTION_JOURNAL, false},
        {&gMGSModes.fNPCTextMode, ACTION_JOURNAL, false},
    };
    // Each flag is lowered again before the next case, so every refusal is caused by a single
    // flag.
    for (const Case& c : cases)
    {
        *c.pFlag = 1;
        EXPECT_EQ(MGSMainGameActionPossible(c.iAction), c.fPossible);
        *c.pFlag = 0;
    }
}

TEST_F(Keys, DuringAConversationOnlyTheJournalWorksAndOnlyWithTheConversationInFront)
{
    gXStatus.fNPCInteractionMode = 1;
    EXPECT_TRUE(MGSMainGameActionPossible(ACTION_JOURNAL));
    EXPECT_FALSE(MGSMainGameActionPossible(ACTION_MAGIC));
    // The two reasons are tried one at a time: first the conversation is in the background, then
    // it is in front but its keyword list is shown.
    m_fakes.conversation.onNPCTalkIsInBackground = [] { return true; };
    EXPECT_FALSE(MGSMainGameActionPossible(ACTION_JOURNAL));
    m_fakes.conversation.onNPCTalkIsInBackground = [] { return false; };
    m_fakes.conversation.onNPCTalkKeywordListShown = [] { return true; };
    EXPECT_FALSE(MGSMainGameActionPossible(ACTION_JOURNAL));
}

TEST_F(Keys, InCombatNoActionIsPossibleWhileTheRoundTakesNoOrders)
{
    CombatState combat;
    combat.fOrdersOpen = 0;
    CombatState* pSaved = gpCombat;
    // The state lives on this test's stack, so the saved pointer has to be put back before the
    // function ends.
    gpCombat = &combat;
    gXStatus.fCombatMode = 1;
    for (INT16 iAction = 0; iAction < MAIN_GAME_ACTION_COUNT; ++iAction)
        EXPECT_FALSE(MGSMainGameActionPossible(iAction)) << iAction;
    // With orders open the journal is still refused, so that refusal comes from combat itself.
    combat.fOrdersOpen = 1;
    EXPECT_FALSE(MGSMainGameActionPossible(ACTION_JOURNAL)) << "no journal in combat";
    gpCombat = pSaved;
}

TEST_F(Keys, RepeatingTheLastActionFollowsItsKind)
{
    struct Case
    {
        UINT8 ubKind;
        INT16 iAction;
    };
    // Six kinds map to an action; those with nothing to repeat give -1, among them 0 and the
    // largest byte value, 255.
    const Case cases[] = {{2, 6},  {3, 9},  {6, 10}, {7, 4},  {8, 2},
                          {9, 13}, {4, -1}, {5, -1}, {0, -1}, {255, -1}};
    // The kind is converted to int for the message, since a byte would be printed as a character.
    for (const Case& c : cases)
        EXPECT_EQ(MGSRepeatedAction(c.ubKind), c.iAction) << int(c.ubKind);
}

TEST_F(Keys, TheJournalActionRequestsTheJournalWhenItCanBeEntered)
{
    // The first request meets a screen without a Load entry and is only reported. The second,
    // after Buildable, becomes the pending screen.
    MGSHandleAction(CMD_JOURNAL);
    EXPECT_EQ(NotBuiltCount("FrontEnd.JournalLoad"), 1u);
    Buildable(JOURNAL_SCREEN);
    MGSHandleAction(CMD_JOURNAL);
    EXPECT_EQ(GetPendingScreen(), JOURNAL_SCREEN);
}

// ---- the pause key --------------------------------------------------------------------------

TEST_F(Keys, ThePauseKeyCapturesTheViewAndOnlyAClickOrABoundKeyResumes)
{
    Bind(CMD_PAUSE_WORLD, VK_PAUSE);
    MGSDispatchKey(Key(VK_PAUSE));
    EXPECT_TRUE(gMGSModes.fWorldPaused);
    EXPECT_TRUE(gMGSModes.fViewCaptured);
    EXPECT_EQ(GetActiveRegion(), REGION_REST_BLOCKER);
    // Outside combat the pause also freezes the monsters, and it does so once.
    EXPECT_EQ(m_fakes.log.Count("Objects.Monster3DFreezeAll"), 1u);

    InputEvent move{};
    move.usType = MOUSE_POS;
    // The callback returns true for events it takes. A mouse move is taken but leaves the world
    // paused.
    EXPECT_TRUE(MGSViewBlockCallback(&move, nullptr));
    EXPECT_TRUE(gMGSModes.fWorldPaused) << "a move does not resume";
    const InputEvent unbound = Key('W');
    // An unbound key is not taken, so the callback returns false and the pause stays.
    EXPECT_FALSE(MGSViewBlockCallback(&unbound, nullptr));
    EXPECT_TRUE(gMGSModes.fWorldPaused) << "an unbound key does nothing";
    InputEvent click{};
    click.usType = LEFT_BUTTON_DOWN;
    // The click ends the pause and releases the view together.
    EXPECT_TRUE(MGSViewBlockCallback(&click, nullptr));
    EXPECT_FALSE(gMGSModes.fWorldPaused);
    EXPECT_FALSE(gMGSModes.fViewCaptured);
}

TEST_F(Keys, PausingInCombatLeavesTheMonstersAndTheClockToCombat)
{
    gXStatus.fCombatMode = 1;
    MGSHandleAction(CMD_PAUSE_WORLD);
    EXPECT_TRUE(gMGSModes.fWorldPaused);
    // The count stays at zero although the world is paused, which is the difference from a pause
    // outside combat.
    EXPECT_EQ(m_fakes.log.Count("Objects.Monster3DFreezeAll"), 0u);
    MGSHandleAction(CMD_PAUSE_WORLD);
    EXPECT_FALSE(gMGSModes.fWorldPaused) << "the key resumes what it paused";
}

TEST_F(Keys, ThePausedBannerIsNotDrawnUnderAModalDialog)
{
    // A pixel 60 right and 10 down from the banner's corner is read before the dialog opens, and
    // it must be the same after the draw call.
    const UINT16 usBefore = Pixel(PAUSED_BANNER_LEFT + 60, PAUSED_BANNER_TOP + 10);
    MGSMessageDialog(u"Over", nullptr, true, false);
    MGSDrawPausedBanner();
    EXPECT_EQ(Pixel(PAUSED_BANNER_LEFT + 60, PAUSED_BANNER_TOP + 10), usBefore);
}
} // namespace
