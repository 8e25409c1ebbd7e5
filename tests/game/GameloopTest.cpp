/*
 * Drives the main loop one step at a time, and start-up and shutdown over a small game directory
 * made for each test. ScreenTable is filled with fakes that append their call to gScreenCalls and
 * return the answer set in gFakeScreens. A loop test writes its request into gNextScreen or
 * gfExitCurrentScreen, calls Gameloop, then compares the calls, the current screen and the stack.
 * A start-up test may first spoil a file, a service or a fake, and then expects InitializeGame to
 * fail. This state is global, so the fixtures prepare it and clear the table afterwards.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "GameloopTestSupport.h"
#include "fixtures/ImageWriters.h"
#include "fixtures/NotBuiltFixtures.h"
#include "fixtures/StartStandIns.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/Strings.h"
#include "platform/ImageWriters.h"
#include "platform/Font.h"
#include "platform/Library.h"
#include "platform/MouseRegion.h"
#include "platform/Shell.h"

namespace
{
using gametest::AssertionThrown;
using gametest::FatalThrown;

// ---- a table of fake screens that record what the loop asks of them

struct FakeScreen
{
    bool fInit = true;
    bool fLoad = true;
    bool fUnload = true;
};

FakeScreen gFakeScreens[SCREEN_COUNT];
std::vector<std::string> gScreenCalls;

void RecordScreenCall(int iRow, const char* zEntry)
{
    gScreenCalls.push_back(std::string(zEntry) + std::to_string(iRow));
}

// A table entry is a plain function pointer and cannot carry a row number, so each row gets its
// own instance with the number compiled in.
template <int ROW> bool FakeInit()
{
    RecordScreenCall(ROW, "Init");
    return gFakeScreens[ROW].fInit;
}
template <int ROW> bool FakeLoad()
{
    RecordScreenCall(ROW, "Load");
    return gFakeScreens[ROW].fLoad;
}
template <int ROW> void FakeHandle()
{
    RecordScreenCall(ROW, "Handle");
}
template <int ROW> bool FakeUnload(bool fFinish)
{
    // The two kinds of unloading are told apart by name in the record: Finish for a screen that is
    // left for good, Suspend for one put on the stack.
    RecordScreenCall(ROW, fFinish ? "Finish" : "Suspend");
    return gFakeScreens[ROW].fUnload;
}
template <int ROW> bool FakeShutdown()
{
    RecordScreenCall(ROW, "Shutdown");
    return false; // ignored
}

template <int ROW> ScreenEntry FakeRow()
{
    return {FakeInit<ROW>, FakeLoad<ROW>, FakeHandle<ROW>, FakeUnload<ROW>, FakeShutdown<ROW>};
}

// Puts a fake in each of the twelve rows and resets what earlier tests changed. The number after
// the call's name in gScreenCalls is the row, so Load7 is the Load entry of row 7.
void InstallFakeScreens()
{
    const ScreenEntry rows[SCREEN_COUNT] = {
        FakeRow<0>(), FakeRow<1>(), FakeRow<2>(), FakeRow<3>(), FakeRow<4>(),  FakeRow<5>(),
        FakeRow<6>(), FakeRow<7>(), FakeRow<8>(), FakeRow<9>(), FakeRow<10>(), FakeRow<11>()};
    // Copies the whole array as bytes, which works because an entry holds only function pointers.
    // The sizes match only while ScreenTable has SCREEN_COUNT rows.
    std::memcpy(ScreenTable, rows, sizeof(rows));
    for (FakeScreen& screen : gFakeScreens)
        screen = FakeScreen{};
    gScreenCalls.clear();
}

using Calls = std::vector<std::string>;

// Fixture for the loop: no current screen, no request and an empty stack, as before the first
// step. Its members turn failures into exceptions and collect service calls and debug output.
class ScreenLoop : public ::testing::Test
{
  protected:
    ScreenLoop()
    {
        InstallFakeScreens();
        fGameRunning = true;
        gCurrentScreen = {};
        gCurrentScreen.iScreenId = NO_SCREEN;
        gNextScreen = {};
        gNextScreen.iScreenId = NO_SCREEN;
        gfExitCurrentScreen = false;
        giPreviousScreen = NO_SCREEN;
        giSuspendedScreen = NO_SCREEN;
        gScreenStack = CreateStack(5, sizeof(ScreenRecord));
    }
    ~ScreenLoop() override
    {
        FreeMemoryIfSet(gScreenStack);
        gScreenStack = nullptr;
        std::memset(ScreenTable, 0, sizeof(ScreenTable));
    }

    // Makes a screen current as the loop would, then forgets the calls.
    void Start(INT32 iScreen)
    {
        // One step is enough to load and handle the screen. Called at the start of a test, when no
        // screen is current yet, it suspends nothing and leaves the stack empty.
        gNextScreen.iScreenId = iScreen;
        Gameloop();
        gScreenCalls.clear();
        services.ClearCalls();
    }

    // The journal over the suspended main game over the suspended main menu.
    void StackJournalOverGameOverMenu()
    {
        // Leaves row 11 as the current screen and the stack with row 7 on top of row 1.
        Start(MAIN_MENU_SCREEN);
        gNextScreen.iScreenId = MAIN_GAME_SCREEN;
        Gameloop();
        gNextScreen.iScreenId = JOURNAL_SCREEN;
        Gameloop();
    }

    bool GameEnded() const { return !fGameRunning; }

    gametest::ThrowingFailures failures;
    gametest::RecordingServices services;
    fixtures::CapturedDebugOutput output;
};

TEST(ScreenRecordLayout, FieldsSitAtTheirOffsets)
{
    // The first three numbers have four different bytes each, so place and byte order both show:
    // 0x01020304 is stored low byte first, as 04 03 02 01. Six 4-byte fields put the name at 24,
    // and 152 - 24 leaves 128 bytes for it.
    ScreenRecord record{};
    record.iScreenId = 0x01020304;
    record.iOperation = 0x05060708;
    record.iLevelId = 0x090A0B0C;
    record.uiParam1 = 0x11;
    record.uiParam2 = 0x22;
    record.uiParam3 = 0x33;
    std::strcpy(record.zFileName, "Quick 2");
    UINT8 bytes[sizeof(ScreenRecord)];
    std::memcpy(bytes, &record, sizeof(bytes));
    ASSERT_EQ(sizeof(bytes), 152u);
    EXPECT_EQ(bytes[0], 0x04);
    EXPECT_EQ(bytes[3], 0x01);
    EXPECT_EQ(bytes[4], 0x08);
    EXPECT_EQ(bytes[8], 0x0C);
    EXPECT_EQ(bytes[12], 0x11);
    EXPECT_EQ(bytes[16], 0x22);
    EXPECT_EQ(bytes[20], 0x33);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + 24)), "Quick 2");
}

TEST(VersionString, PartsFollowTheSwitches)
{
    struct Case
    {
        bool fName, fBuild, fStamp;
        const char* zText;
    };
    const Case cases[] = {
        {true, true, true, "Karrowen 8 v1.0 (build 269) 8/14/01 14:24"},
        {false, false, false, "v1.0"},
        {true, false, false, "Karrowen 8 v1.0"},
        {false, true, false, "v1.0 (build 269)"},
        {false, false, true, "v1.0 8/14/01 14:24"},
    };
    for (const Case& c : cases)
    {
        char zBuffer[64];
        FormatVersionString(zBuffer, sizeof(zBuffer), c.fName, c.fBuild, c.fStamp);
        EXPECT_STREQ(zBuffer, c.zText);
    }
    // Eight bytes hold seven characters and the terminator, so the long form is cut and still ends
    // properly.
    char zShort[8];
    FormatVersionString(zShort, sizeof(zShort), true, true, true);
    EXPECT_EQ(std::strlen(zShort), 7u);
}

TEST_F(ScreenLoop, FirstStepLoadsThePendingScreenAndHandlesIt)
{
    gNextScreen.iScreenId = MOVIE_SCREEN;
    Gameloop();
    EXPECT_EQ(gScreenCalls, (Calls{"Load0", "Handle0"}));
    EXPECT_EQ(+(gCurrentScreen.iScreenId), MOVIE_SCREEN);
    EXPECT_EQ(+(gNextScreen.iScreenId), NO_SCREEN);
    EXPECT_EQ(StackSize(gScreenStack), 0u);
    ASSERT_GE(services.Calls().size(), 1u);
    EXPECT_EQ(services.Calls()[0], "Level.UpdateMusic");
}

TEST_F(ScreenLoop, RequestForTheCurrentScreenStaysRecorded)
{
    Start(MAIN_MENU_SCREEN);
    // Asking for the screen that is already current neither reloads it nor clears the request; it
    // is handled once and the request stays in gNextScreen.
    gNextScreen.iScreenId = MAIN_MENU_SCREEN;
    Gameloop();
    EXPECT_EQ(gScreenCalls, (Calls{"Handle1"}));
    EXPECT_EQ(+(gNextScreen.iScreenId), MAIN_MENU_SCREEN);
}

TEST_F(ScreenLoop, RequestSuspendsTheCurrentScreenOntoTheStack)
{
    Start(MAIN_GAME_SCREEN);
    // Marks the record of the suspended screen, so that the copy on the stack can be recognised by
    // 77 below; operation 3 does the same for the request that becomes the current record.
    gCurrentScreen.uiParam2 = 77;
    services.fPartyQuotePlaying = true;
    gNextScreen.iScreenId = OPTIONS_SCREEN;
    gNextScreen.iOperation = 3;
    Gameloop();
    // The order matters: the old screen is suspended before the new one loads, and the new one is
    // handled in the same step.
    EXPECT_EQ(gScreenCalls, (Calls{"Suspend7", "Load10", "Handle10"}));
    EXPECT_TRUE(services.Called("Conversation.EndCurrentQuote"));
    EXPECT_TRUE(services.Called("Render.FlushOverlayNodeList"));
    EXPECT_EQ(+(gCurrentScreen.iScreenId), OPTIONS_SCREEN);
    EXPECT_EQ(+(gCurrentScreen.iOperation), 3);
    EXPECT_EQ(giSuspendedScreen, MAIN_GAME_SCREEN);
    EXPECT_EQ(giPreviousScreen, MAIN_GAME_SCREEN);
    ASSERT_EQ(StackSize(gScreenStack), 1u);
    ScreenRecord top;
    ASSERT_TRUE(PeekStack(gScreenStack, &top));
    EXPECT_EQ(+(top.iScreenId), MAIN_GAME_SCREEN);
    EXPECT_EQ(+(top.uiParam2), 77u);
}

TEST_F(ScreenLoop, ExitWithARequestFinishesAndLeavesTheStackAlone)
{
    Start(MAIN_GAME_SCREEN);
    gNextScreen.iScreenId = JOURNAL_SCREEN;
    Gameloop(); // main game screen suspended
    gScreenCalls.clear();
    // With both a request and the exit flag, the journal is finished, not suspended, so it is not
    // pushed. The main game stays beneath as the one stacked record and is not resumed, because
    // the request takes precedence.
    gNextScreen.iScreenId = CREDITS_SCREEN;
    gfExitCurrentScreen = true;
    Gameloop();
    EXPECT_EQ(gScreenCalls, (Calls{"Finish11", "Load9", "Handle9"}));
    EXPECT_FALSE(gfExitCurrentScreen);
    EXPECT_EQ(StackSize(gScreenStack), 1u);
    EXPECT_EQ(giPreviousScreen, JOURNAL_SCREEN);
}

TEST_F(ScreenLoop, ExitWithNothingRequestedResumesTheSuspendedScreen)
{
    Start(MAIN_GAME_SCREEN);
    // Written only into the current record; getting 12 back shows that suspending stores more than
    // the screen number and that the return restores it.
    gCurrentScreen.iLevelId = 12;
    gNextScreen.iScreenId = AUTOMAP_SCREEN;
    Gameloop();
    gScreenCalls.clear();
    gfExitCurrentScreen = true;
    Gameloop();
    EXPECT_EQ(gScreenCalls, (Calls{"Finish8", "Load7", "Handle7"}));
    EXPECT_EQ(+(gCurrentScreen.iScreenId), MAIN_GAME_SCREEN);
    EXPECT_EQ(+(gCurrentScreen.iLevelId), 12);
    EXPECT_EQ(StackSize(gScreenStack), 0u);
    EXPECT_FALSE(GameEnded());
}

TEST_F(ScreenLoop, ExitWithNothingLeftEndsTheGameWithoutHandling)
{
    Start(CREDITS_SCREEN);
    // No request and an empty stack: after Finish9 there is nothing to load, so no Handle call
    // follows and the loop's run flag goes down.
    gfExitCurrentScreen = true;
    Gameloop();
    EXPECT_EQ(gScreenCalls, (Calls{"Finish9"}));
    EXPECT_TRUE(GameEnded());
    EXPECT_EQ(+(gCurrentScreen.iScreenId), NO_SCREEN);
}

TEST_F(ScreenLoop, FailedFinishEndsTheGame)
{
    Start(MAIN_MENU_SCREEN);
    gFakeScreens[MAIN_MENU_SCREEN].fUnload = false;
    gNextScreen.iScreenId = CREDITS_SCREEN;
    gfExitCurrentScreen = true;
    Gameloop();
    EXPECT_EQ(gScreenCalls, (Calls{"Finish1"}));
    EXPECT_TRUE(GameEnded());
    EXPECT_TRUE(output.Contains("UnloadCurrentScreen: ERROR - UnloadScreen 1 failed"));
    EXPECT_TRUE(
        output.Contains("Gameloop: ERROR - UnloadCurrentScreen/FINISH 1 failed, Aborting game"));
    EXPECT_EQ(+(gCurrentScreen.iScreenId), NO_SCREEN);
}

TEST_F(ScreenLoop, FailedSuspendEndsTheGameWithoutPushing)
{
    Start(MAIN_GAME_SCREEN);
    // The push comes only after a successful suspend, so the stack is still empty here and row 10
    // is not loaded.
    gFakeScreens[MAIN_GAME_SCREEN].fUnload = false;
    gNextScreen.iScreenId = OPTIONS_SCREEN;
    Gameloop();
    EXPECT_EQ(gScreenCalls, (Calls{"Suspend7"}));
    EXPECT_TRUE(GameEnded());
    EXPECT_TRUE(
        output.Contains("Gameloop: ERROR - UnloadCurrentScreen/SUSPEND 7 failed, Aborting game"));
    EXPECT_EQ(StackSize(gScreenStack), 0u);
}

TEST_F(ScreenLoop, FailedLoadLeavesNoScreenAndEndsTheGame)
{
    Start(MAIN_MENU_SCREEN);
    // The menu has been suspended by the time the load fails, so there is no current screen to
    // fall back on and the step ends the game.
    gFakeScreens[PARTY_CREATION_SCREEN].fLoad = false;
    gNextScreen.iScreenId = PARTY_CREATION_SCREEN;
    Gameloop();
    EXPECT_EQ(gScreenCalls, (Calls{"Suspend1", "Load5"}));
    EXPECT_TRUE(GameEnded());
    EXPECT_EQ(+(gCurrentScreen.iScreenId), NO_SCREEN);
    EXPECT_TRUE(output.Contains("GameLoop: ERROR - LoadScreen() failed, screen 5"));
    EXPECT_TRUE(output.Contains("Gameloop: ERROR - LoadNextScreen 5 failed, Aborting game"));
}

TEST_F(ScreenLoop, ExitFlaggedBeforeAnyScreenGoesStraightToTheRequest)
{
    // With no current screen the exit flag has nothing to finish: no Unload is recorded, the
    // request loads as usual and the flag is cleared.
    gNextScreen.iScreenId = MAIN_MENU_SCREEN;
    gfExitCurrentScreen = true;
    Gameloop();
    EXPECT_EQ(gScreenCalls, (Calls{"Load1", "Handle1"}));
    EXPECT_FALSE(GameEnded());
    EXPECT_FALSE(gfExitCurrentScreen);
}

TEST_F(ScreenLoop, NoScreenAtTheEndOfAStepEndsTheGame)
{
    Gameloop();
    EXPECT_TRUE(gScreenCalls.empty());
    EXPECT_TRUE(GameEnded());
}

TEST_F(ScreenLoop, EntriesAScreenDoesNotHaveLoadAndUnloadAsSuccess)
{
    // The cutscene picker has a Handle entry only.
    ScreenTable[CUTSCENE_PICKER_SCREEN] = {nullptr, nullptr, FakeHandle<CUTSCENE_PICKER_SCREEN>,
                                           nullptr, nullptr};
    // A null Load counts as loaded, as the screen becomes current; a null Unload counts as
    // finished, as the request then loads without ending the game.
    Start(CUTSCENE_PICKER_SCREEN);
    EXPECT_EQ(+(gCurrentScreen.iScreenId), CUTSCENE_PICKER_SCREEN);
    gNextScreen.iScreenId = MAIN_MENU_SCREEN;
    gfExitCurrentScreen = true;
    Gameloop();
    EXPECT_EQ(gScreenCalls, (Calls{"Load1", "Handle1"}));
    EXPECT_FALSE(GameEnded());
}

TEST_F(ScreenLoop, AMissingEntryOfAScreenThatHasItIsNotBuiltAndFails)
{
    fixtures::ExpectNotBuilt notBuilt({"FrontEnd.MainMenuLoad"});
    // A null entry is an error here, unlike for the picker above: it is reported by the name
    // FrontEnd.MainMenuLoad and the load counts as failed.
    ScreenTable[MAIN_MENU_SCREEN].pLoad = nullptr;
    gNextScreen.iScreenId = MAIN_MENU_SCREEN;
    Gameloop();
    EXPECT_TRUE(GameEnded()) << "a screen that cannot load ends the game";
    EXPECT_EQ(notBuilt.Calls("FrontEnd.MainMenuLoad"), 1u);
}

TEST_F(ScreenLoop, RequestOutsideTheTableFailsAsALoad)
{
    Start(MAIN_MENU_SCREEN);
    // 40 lies past the twelve rows, so there is no entry to call; the request ends like a failed
    // load, and the menu is no longer current.
    gNextScreen.iScreenId = 40;
    Gameloop();
    EXPECT_TRUE(GameEnded());
    EXPECT_EQ(+(gCurrentScreen.iScreenId), NO_SCREEN);
    EXPECT_TRUE(output.Contains("Gameloop: ERROR - LoadNextScreen 40 failed, Aborting game"));
}

TEST_F(ScreenLoop, StackGrowsPastItsFirstRoom)
{
    Start(0);
    for (INT32 iScreen = 1; iScreen < SCREEN_COUNT; ++iScreen)
    {
        gNextScreen.iScreenId = iScreen;
        Gameloop();
    }
    EXPECT_EQ(StackSize(gScreenStack), 11u);
    // Row 11 is current, so the first exit brings back row 10 and the last one row 0; eleven
    // records come off in reverse order of going on.
    for (INT32 iScreen = SCREEN_COUNT - 2; iScreen >= 0; --iScreen)
    {
        gfExitCurrentScreen = true;
        Gameloop();
        EXPECT_EQ(+(gCurrentScreen.iScreenId), iScreen);
    }
    EXPECT_FALSE(GameEnded());
}

TEST_F(ScreenLoop, ExitLoadsAndFinishesEverySuspendedScreenTopFirst)
{
    StackJournalOverGameOverMenu();
    gScreenCalls.clear();
    // A suspended screen has been unloaded, so it is loaded again before it is finished. Row 11 is
    // still loaded and needs only Finish, then 7 and 1 come off the stack in that order.
    GameloopExit(true);
    EXPECT_EQ(gScreenCalls, (Calls{"Finish11", "Load7", "Finish7", "Load1", "Finish1"}));
    EXPECT_EQ(+(gCurrentScreen.iScreenId), NO_SCREEN);
    EXPECT_EQ(StackSize(gScreenStack), 0u);
    EXPECT_TRUE(output.Contains("GameloopExit: Unloading screen 11"));
}

TEST_F(ScreenLoop, ExitWithoutUnloadingOnlyRestoresFontPalettes)
{
    Start(MAIN_MENU_SCREEN);
    GameloopExit(false);
    EXPECT_TRUE(gScreenCalls.empty());
    EXPECT_EQ(+(gCurrentScreen.iScreenId), MAIN_MENU_SCREEN);
    EXPECT_TRUE(services.Calls().empty());
}

TEST_F(ScreenLoop, ExitGoesOnPastAScreenThatFailsToResume)
{
    StackJournalOverGameOverMenu();
    // Row 7 cannot be loaded, so it gets no Finish call; the unwinding of the stack goes on to row
    // 1 all the same.
    gFakeScreens[MAIN_GAME_SCREEN].fLoad = false;
    gScreenCalls.clear();
    GameloopExit(true);
    EXPECT_EQ(gScreenCalls, (Calls{"Finish11", "Load7", "Load1", "Finish1"}));
    EXPECT_TRUE(output.Contains("GameloopExit: ERROR - LoadNextScreen 7 failed"));
}

// ---- start-up and shutdown over a small game directory

// A generic button image: eight border pieces and the face (frame 8).
std::vector<UINT8> GenericButtonImage()
{
    constexpr UINT16 PIECE = 2;
    Palette256 palette{};
    palette[1] = PaletteEntry{150, 120, 80, 0};
    std::vector<DvciFrameSource> frames(
        9, DvciFrameSource{0, 0, PIECE, PIECE, std::vector<UINT8>(PIECE * PIECE, 1)});
    return WriteDvciFrames(palette, frames);
}

constexpr const char* GENERIC_BUTTON_OFF = "Data\\Message Box\\GENBUTN.DVG";
constexpr const char* GENERIC_BUTTON_ON = "Data\\Message Box\\GENBUTN2.DVG";

// Fixture for start-up: a game directory with small files that InitializeGame accepts, so that a
// test can remove or damage one of them and see that fault alone.
class GameStart : public ::testing::Test
{
  protected:
    GameStart()
    {
        InstallFakeScreens();
        dir.WriteFile(GENERIC_BUTTON_OFF, GenericButtonImage());
        dir.WriteFile(GENERIC_BUTTON_ON, GenericButtonImage());
        dir.WriteFile("Data\\Strings\\StringData.DAT", BuildStringTableImage({u"zero", u"one"}));
        dir.WriteFile("Data\\Strings\\MGSKeyboard.ini", gametest::WideFileBytes(u"602 SPACE\n"));
        // Four zero bytes serve as a database without records; ItemTables needs two such numbers,
        // one after the other.
        fixtures::ByteWriter empty;
        empty.U32(0);
        for (const char* zName : {"Items", "Monsters", "NPC", "FACT", "LEVELS"})
            dir.WriteFile(std::string("Data\\Databases\\") + zName + ".DBS", empty.Data());
        fixtures::ByteWriter tables;
        tables.U32(0).U32(0);
        dir.WriteFile("Data\\Databases\\ItemTables.DBS", tables.Data());
        // The game's fonts, each a one-glyph video object.
        const std::vector<UINT8> font =
            WriteDvciFrames(fixtures::TestPalette(), {fixtures::SolidFrame(4, 6, 5)});
        for (const char* zName :
             {"LargeFont", "SmallFont", "Kar_Text_Font", "CalligraphyFont",
              "CalligraphyFontFullShadow", "SmFnt", "TinyMonoFont", "ButtonFont", "Engraved",
              "Embossed", "Kar_Text_Font_Bold", "kar_text_font_monopalette", "Opt_title_font",
              "Opt_detail_font", "Profession", "Font10Arial", "dialog_font", "monsterdamage_font",
              "FONT12POINT1"})
            dir.WriteFile(std::string("Data\\Fonts\\") + zName + ".dvg", font);
    }
    ~GameStart() override
    {
        // Also runs after a start-up that stopped half way, and after a test that has shut down
        // already, so ShutdownGame has to cope with both. It writes the configuration, and dir is
        // a member, destroyed only after this body.
        ShutdownGame();
        FreeFonts(); // the platform's shutdown frees the font slots
        std::memset(ScreenTable, 0, sizeof(ScreenTable));
    }

    // Gives the place of the first matching call, or the size of the list when there is none, so a
    // caller that needs the call must check for that.
    size_t IndexOf(const std::string& call) const
    {
        const std::vector<std::string> calls = services.Calls();
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i] == call)
                return i;
        return calls.size();
    }

    gametest::ThrowingFailures failures;
    gametest::GameDirectory dir;
    gametest::RecordingServices services;
    fixtures::CapturedDebugOutput output;
    fixtures::GameplayHookStandIns hooks;
};

TEST_F(GameStart, WithoutTheGenericButtonSetStartUpEndsNamingTheImage)
{
    const std::vector<UINT8> saved = dir.ReadFile(GENERIC_BUTTON_ON);
    struct Case
    {
        bool fMissing;
        const char* zExpected;
    };
    // A missing file is named alone; a damaged one is reported with both names. The five bytes
    // written for the damaged case begin like an image and then break off.
    const Case cases[] = {
        {true, "Data\\Message Box\\GENBUTN2.DVG: the generic button image is missing"},
        {false, "Data\\Message Box\\GENBUTN.DVG or Data\\Message Box\\GENBUTN2.DVG: a generic "
                "button image is damaged: it is not a readable image file"},
    };
    for (const Case& c : cases)
    {
        if (c.fMissing)
            std::filesystem::remove(dir / GENERIC_BUTTON_ON);
        else
            dir.WriteFile(GENERIC_BUTTON_ON, std::vector<UINT8>{'D', 'V', 'C', 'I', 3});
        // Each round starts the game again in one process, so the fonts that the round before
        // loaded are freed first.
        FreeFonts();
        try
        {
            InitializeGame();
            // Reached only if InitializeGame returns; the handler installed by ThrowingFailures
            // turns the fatal error into the exception caught below.
            ADD_FAILURE() << "no fatal error: " << c.zExpected;
        }
        catch (const FatalThrown& fatal)
        {
            EXPECT_EQ(std::string(fatal.what()), c.zExpected);
        }
        EXPECT_TRUE(output.Contains("InitializeGame: InitializeButtons Failed"));
    }
    dir.WriteFile(GENERIC_BUTTON_ON, saved);
}

TEST_F(GameStart, StartUpPreparesTheFirstScreen)
{
    ASSERT_TRUE(InitializeGame());
    EXPECT_TRUE(output.Contains("Karrowen 8 v1.0 (build 269) 8/14/01 14:24"));
    EXPECT_EQ(giStringListLen, 2u);
    EXPECT_EQ(+(gNextScreen.iScreenId), MOVIE_SCREEN);
    EXPECT_EQ(+(gCurrentScreen.iScreenId), NO_SCREEN);
    EXPECT_EQ(+(gStatus.iCurrentLevel), -1);
    EXPECT_NE(gScreenStack, nullptr);
    EXPECT_TRUE(dir.Exists("Kar8.CFG"));
    EXPECT_TRUE(gfLargeMemory);
    for (const char* zDirectory : {"Saves", "Saves/Characters", "Saves/NPCs"})
        EXPECT_TRUE(std::filesystem::is_directory(dir / zDirectory)) << zDirectory;
    // The player's help switch and delay reach the mouse regions.
    EXPECT_TRUE(IsMouseRegionHelpEnabled());
    EXPECT_EQ(GetMouseRegionHelpDelay(), 600);

    Calls inits;
    for (const std::string& call : gScreenCalls)
        inits.push_back(call);
    EXPECT_EQ(inits, (Calls{"Init0", "Init1", "Init2", "Init3", "Init4", "Init5", "Init6", "Init7",
                            "Init8", "Init9", "Init10", "Init11"}));

    // The order of the services start-up relies on.
    const Calls order = {"Render.ClearFrameBuffer",
                         "MainScreen.MGSLoadKeyboardMap",
                         "Interface.GetVideoObjectPalette",
                         "Interface.SetDialogDefaults",
                         "Interface.InitRegionTables",
                         "Interface.RestoreCursor",
                         "Level.StartAmbientSound",
                         "Level.LoadEncounterTables",
                         "Objects.LoadMissileTables",
                         "Objects.LoadSpellTables",
                         "Combat.LoadHitSounds",
                         "MainScreen.MGSTextBoxFreeAll",
                         "Level.RegisterMusicPlaylistClass"};
    // Each call is looked up at its first place in the log and may not come before the one ahead
    // of it in the list. Other calls may lie between, so this checks an order and not a full
    // record.
    size_t uiPrevious = 0;
    for (const std::string& call : order)
    {
        size_t uiIndex = IndexOf(call);
        // IndexOf gives the list's size for a call that was not made, which would pass the order
        // check, so it is refused here.
        ASSERT_LT(uiIndex, services.Calls().size()) << call << " not called";
        EXPECT_GE(uiIndex, uiPrevious) << call << " out of order";
        uiPrevious = uiIndex;
    }

    // The first step loads the movie screen.
    gScreenCalls.clear();
    Gameloop();
    EXPECT_EQ(gScreenCalls, (Calls{"Load0", "Handle0"}));
}

TEST_F(GameStart, TextPalettesAreCopiedFromTheirImageParts)
{
    ASSERT_TRUE(InitializeGame());
    const std::vector<std::string> parts =
        services.fakes.log.Arguments("Interface.GetVideoObjectPalette");
    ASSERT_EQ(parts.size(), size_t(TEXT_PALETTE_COUNT));
    // The requests run from part 0 to part 14, one for each text palette. Entry 14 of TextPalettes
    // begins with 14, which shows that it holds its own part and not a shared one.
    EXPECT_EQ(parts.front(), "484 0");
    EXPECT_EQ(parts.back(), "484 14");
    EXPECT_EQ(TextPalettes[14][0], 14);
    EXPECT_EQ(services.fakes.log.Arguments("Interface.SetDialogDefaults"),
              std::vector<std::string>{std::to_string(giGameFonts[FONT_DIALOG]) + " 1 255 0"});
}

TEST_F(GameStart, MissingGameTextsStopStartUp)
{
    std::filesystem::remove(dir / "Data/Strings/StringData.DAT");
    EXPECT_THROW(InitializeGame(), AssertionThrown);
    EXPECT_FALSE(services.Called("Render.ClearFrameBuffer"));
}

TEST_F(GameStart, GameTextsComeFromTheCommandLineFile)
{
    // Three texts instead of the fixture's two, so the count tells which file was read. The option
    // has to be parsed before InitializeGame.
    dir.WriteFile("Other.DAT", BuildStringTableImage({u"a", u"b", u"c"}));
    ParseCommandLine("/STRINGDATA Other.DAT");
    ASSERT_TRUE(InitializeGame());
    EXPECT_EQ(giStringListLen, 3u);
}

TEST_F(GameStart, FailingScreenInitStopsTheRowsAfterIt)
{
    // Rows are initialised in ascending order up to the failing one; rows 5 to 11 get no call, and
    // the text palettes are not asked for.
    gFakeScreens[4].fInit = false;
    EXPECT_FALSE(InitializeGame());
    EXPECT_EQ(gScreenCalls, (Calls{"Init0", "Init1", "Init2", "Init3", "Init4"}));
    EXPECT_TRUE(output.Contains("InitializeGame: Failed to initialize screen 4"));
    EXPECT_FALSE(services.Called("Interface.GetVideoObjectPalette"));
}

TEST_F(GameStart, MissingTextPaletteFailsFontSetUp)
{
    services.fInterfacePalettes = false;
    EXPECT_FALSE(InitializeGame());
    EXPECT_TRUE(output.Contains("InitializeGame: SetUpFonts Failed"));
}

// A font missing or too damaged to load ends start-up with a fatal error that
// names the file and the fault.
TEST_F(GameStart, AFontThatDoesNotLoadStopsStartUpNamingTheFile)
{
    for (bool fDamaged : {false, true})
    {
        if (fDamaged)
            dir.WriteFile("Data\\Fonts\\Profession.dvg", std::vector<UINT8>{'D', 'V', 'C', 'I', 1});
        else
            std::filesystem::remove(dir / "Data/Fonts/Profession.dvg");
        FreeFonts();
        try
        {
            InitializeGame();
            ADD_FAILURE() << "no fatal error, damaged " << fDamaged;
        }
        catch (const FatalThrown& fatal)
        {
            EXPECT_EQ(std::string(fatal.what()),
                      fDamaged ? "Data\\Fonts\\Profession.dvg: the font is damaged: it is not a "
                                 "readable font image"
                               : "Data\\Fonts\\Profession.dvg: the font file is missing");
        }
        EXPECT_TRUE(output.Contains("SetUpFonts: ERROR - cannot load the font "
                                    "Data\\Fonts\\Profession.dvg"))
            << fDamaged;
        EXPECT_FALSE(services.Called("Interface.SetDialogDefaults")) << fDamaged;
    }
}

TEST_F(GameStart, DataFolderCheckFailureStopsStartUp)
{
    // A file where the saved games' directory should be.
    dir.WriteFile("Saves", std::vector<UINT8>{1});
    EXPECT_FALSE(InitializeGame());
    EXPECT_TRUE(output.Contains("InitializeGame: ERROR - VerifyDataSubdirs() failed"));
}

TEST_F(GameStart, DatabaseFailureEndsStartUpWithAFatalErrorNamingTheFile)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Items", "InitializeGame: ERROR - LoadItemDatabase() failed"},
        {"ItemTables", "InitializeGame: ERROR - LoadDropItemDatabase() failed"},
        {"Monsters", "InitializeGame: ERROR - LoadMonsterDatabase() failed"},
        {"NPC", "InitializeGame: ERROR - LoadNPCDatabase() failed"},
        {"FACT", "InitializeGame: ERROR - LoadFactDatabase() failed"},
        {"LEVELS", "InitializeGame: ERROR - LoadLevelDatabase() failed"},
    };
    for (const auto& [zName, zMessage] : cases)
    {
        std::string path = std::string("Data/Databases/") + zName + ".DBS";
        // The file is kept and written back after its round, so exactly one database is missing at
        // a time.
        std::vector<UINT8> saved = dir.ReadFile(path);
        std::filesystem::remove(dir / path);
        output.Clear();
        FreeFonts(); // as the platform's start does before each game start
        try
        {
            InitializeGame();
            ADD_FAILURE() << "no fatal error for " << zName;
        }
        catch (const FatalThrown& fatal)
        {
            EXPECT_EQ(std::string(fatal.what()),
                      std::string("A game database cannot be read: Data\\Databases\\") + zName +
                          ".DBS: the file is missing or cannot be opened");
        }
        EXPECT_TRUE(output.Contains(zMessage)) << zName;
        dir.WriteFile(path, saved);
    }
}

TEST_F(GameStart, LoadOptionWithoutAQuickSaveOpensTheMovie)
{
    // No quick save exists in the directory, so the option has nothing to load and start-up falls
    // back to the movie.
    ParseCommandLine("/LOAD");
    ASSERT_TRUE(InitializeGame());
    EXPECT_EQ(+(gNextScreen.iScreenId), MOVIE_SCREEN);
}

TEST_F(GameStart, WithoutTheLoadOptionNoQuickSaveIsLookedFor)
{
    ASSERT_TRUE(InitializeGame());
    EXPECT_EQ(+(gNextScreen.iScreenId), MOVIE_SCREEN);
}

TEST_F(GameStart, MissingGameTablesAreFatal)
{
    struct Case
    {
        // A pointer to member picks the flag to lower, so one loop serves the three tables. All
        // three are raised again before each round.
        bool gametest::RecordingServices::*pFlag;
        const char* zText;
    };
    const Case cases[] = {
        {&gametest::RecordingServices::fMissileTable, "Could not load missile database!"},
        {&gametest::RecordingServices::fSpellTable, "Could not load spell database!"},
        {&gametest::RecordingServices::fHitSoundTable, "Could not load hit sound database!"},
    };
    for (const Case& c : cases)
    {
        services.fMissileTable = services.fSpellTable = services.fHitSoundTable = true;
        services.*c.pFlag = false;
        FreeFonts();
        try
        {
            InitializeGame();
            ADD_FAILURE() << "no fatal error for " << c.zText;
        }
        catch (const FatalThrown& fatal)
        {
            EXPECT_STREQ(fatal.what(), c.zText);
        }
    }
}

TEST_F(GameStart, PlaylistClassFailureFailsSilently)
{
    services.fMusicPlaylistClass = false;
    EXPECT_FALSE(InitializeGame());
}

TEST_F(GameStart, SmallMemoryIsNotLarge)
{
    services.ullMemory = 64ull * 1024 * 1024;
    ASSERT_TRUE(InitializeGame());
    EXPECT_FALSE(gfLargeMemory);
}

TEST_F(GameStart, ShutdownFreesEverythingAndSavesTheConfiguration)
{
    ASSERT_TRUE(InitializeGame());
    // Changed after start-up has written its file, so a 2 read back must have been saved by
    // ShutdownGame.
    gConfig.uiDifficulty = 2;
    gScreenCalls.clear();
    ShutdownGame();
    Calls shutdowns;
    for (INT32 iRow = 0; iRow < SCREEN_COUNT; ++iRow)
        shutdowns.push_back("Shutdown" + std::to_string(iRow));
    EXPECT_EQ(gScreenCalls, shutdowns);
    EXPECT_EQ(gScreenStack, nullptr);
    EXPECT_EQ(gppStringList, nullptr);
    EXPECT_EQ(TextPalettes[0], nullptr);
    EXPECT_FALSE(IsLibraryDatabaseUp());
    EXPECT_LT(IndexOf("Combat.FreeHitSounds"), IndexOf("Level.FreeEncounterTables"));
    EXPECT_LT(IndexOf("Interface.FreeRegionTables"), IndexOf("Level.ClearTriggerVariables"));
    std::vector<UINT8> file = dir.ReadFile("Kar8.CFG");
    // The file must be longer than 41 bytes before byte 24 + 13 = 37 is read; the difficulty is
    // found there.
    ASSERT_GT(file.size(), 24u + 17u);
    EXPECT_EQ(file[24 + 13], 2);
}

TEST(FatalErrorHandlerDeathTest, DefaultHandlerPrintsAndExitsWithOne)
{
    // The threadsafe style runs the test anew in a separate process, so the exit does not end the
    // test program itself.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FatalError("Could not load missile database!"), ::testing::ExitedWithCode(1),
                "Error: Could not load missile database!");
}

TEST(FatalErrorHandler, InstalledHandlerReceivesTheText)
{
    gametest::ThrowingFailures failures;
    EXPECT_THROW(FatalError("Could not load spell database!"), FatalThrown);
}
} // namespace
