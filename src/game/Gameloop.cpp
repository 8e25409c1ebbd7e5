/*
 * Starts the game, runs it frame by frame as a set of screens, and takes it down again.
 * InitializeGame loads the data and leaves a request in gNextScreen; Gameloop then acts on that
 * request, on the exit flag and on the stack of suspended screens before it calls the current
 * screen's handle entry. Screens steer the flow by writing gNextScreen and gfExitCurrentScreen,
 * and a screen id of NO_SCREEN means that nothing is current or requested. GameloopExit gives back
 * the font palettes and can unwind the suspended screens, which needs the stack and screen table
 * that ShutdownGame later takes down.
 */
#include "game/Gameloop.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "game/Configuration.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/InputMapper.h"
#include "game/LoadSaveGame.h"
#include "game/NPCManager.h"
#include "game/PCItem.h"
#include "game/Strings.h"
#include "platform/Blitters.h"
#include "platform/Button.h"
#include "platform/DebugOutput.h"
#include "platform/Fatal.h"
#include "platform/Font.h"
#include "platform/Format.h"
#include "platform/Library.h"
#include "platform/MouseRegion.h"
#include "platform/Shell.h"
#include "platform/Sound.h"
#include "platform/VideoObject.h"
#include "services/CombatServices.h"
#include "services/ConversationServices.h"
#include "services/InterfaceServices.h"
#include "services/LevelServices.h"
#include "services/MainScreenServices.h"
#include "services/NotBuilt.h"
#include "services/ObjectServices.h"
#include "services/RenderServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"

// Indexed by screen id. An entry left null is judged by SCREEN_SHAPES: either the screen has no
// such entry and the call succeeds, or it is reported as not built.
ScreenEntry ScreenTable[SCREEN_COUNT] = {};
// Records are copied with memcpy and stored on the stack as raw bytes, so ScreenRecord must stay
// trivially copyable.
ScreenRecord gCurrentScreen = {NO_SCREEN, 0, 0, 0, 0, 0, {}};
ScreenRecord gNextScreen = {NO_SCREEN, 0, 0, 0, 0, 0, {}};
ElementStack gScreenStack = nullptr;
bool gfExitCurrentScreen = false;
// Set at each unload of a current screen, whether it ends or is suspended; giSuspendedScreen
// changes only when SwitchToNextScreen suspends one.
INT32 giPreviousScreen = NO_SCREEN;
INT32 giSuspendedScreen = NO_SCREEN;
bool gfLargeMemory = false;
// Owned here: SetUpFonts allocates each buffer with calloc, so ShutdownGame has to release them
// with free, not delete[].
UINT16* TextPalettes[TEXT_PALETTE_COUNT] = {};
INT32 giGameFonts[GAME_FONT_COUNT] = {};

namespace
{
constexpr const char* PRODUCT_NAME = "Karrowen 8 ";
constexpr INT32 VERSION_MAJOR = 1;
constexpr INT32 VERSION_MINOR = 0;
constexpr INT32 VERSION_BUILD = 269;
constexpr const char* VERSION_STAMP = "8/14/01 14:24";

constexpr UINT32 SCREEN_STACK_CAPACITY = 5;
constexpr float SHADE_TABLE_FACTOR = 0.66f;
constexpr UINT32 PATH_CAPACITY = 260;
constexpr UINT32 INTERFACE_PALETTE_PARTS = TEXT_PALETTE_COUNT;
// The interface image whose parts hold the text palettes.
constexpr UINT32 TEXT_PALETTE_IMAGE = 484;

struct FontTableEntry
{
    const char* zName;
    // Tint kind of the shade palettes; -1 when the font gets none.
    INT32 iTintKind;
};

// The font table in load order (files "Data\Fonts\<name>.dvg"), one entry
// per GameFont slot.
constexpr FontTableEntry FONT_TABLE[GAME_FONT_COUNT] = {
    {"LargeFont", 0},
    {"SmallFont", 0},
    {"SmallFont", 3},
    {"Kar_Text_Font", 0},
    {"CalligraphyFont", 0},
    {"CalligraphyFontFullShadow", 0},
    {"SmFnt", 0},
    {"TinyMonoFont", 0},
    {"ButtonFont", 0},
    {"Engraved", 0},
    {"Embossed", 0},
    {"Kar_Text_Font", 0},
    {"Kar_Text_Font_Bold", 0},
    {"kar_text_font_monopalette", -1},
    {"Opt_title_font", 0},
    {"Opt_detail_font", 0},
    {"Profession", 2},
    {"Font10Arial", -1},
    {"dialog_font", 0},
    {"monsterdamage_font", -1},
    {"FONT12POINT1", 0},
};

// The fonts whose palettes are saved at start and given back at exit.
constexpr GameFont SAVED_PALETTE_FONTS[] = {
    FONT_SMFNT,  FONT_CALLIGRAPHY, FONT_CALLIGRAPHY_FULL_SHADOW, FONT_KAR_TEXT,
    FONT_BUTTON, FONT_KAR_TEXT_2,  FONT_KAR_TEXT_BOLD,           FONT_OPT_DETAIL,
};
constexpr UINT32 SAVED_PALETTE_COUNT = sizeof(SAVED_PALETTE_FONTS) / sizeof(SAVED_PALETTE_FONTS[0]);
// Runs parallel to SAVED_PALETTE_FONTS: entry i holds the palette of the font slot named at index
// i there. A null entry is skipped when the palettes are given back.
UINT16* gSavedFontPalettes[SAVED_PALETTE_COUNT] = {};

// Guards table access for ids that come from screen records. NO_SCREEN is not a row, so callers
// that treat it as a normal state test for it first.
bool IsScreenId(INT32 iScreenId)
{
    return iScreenId >= 0 && iScreenId < SCREEN_COUNT;
}

// ---- the entries of a row
// Which entries each screen has: the others are empty by design and succeed
// without doing anything. An entry a screen has but that is missing belongs
// to a screen not built yet: it reports so and fails.
enum ScreenEntryBit : UINT8
{
    HAS_INIT = 0x1,
    HAS_LOAD = 0x2,
    HAS_HANDLE = 0x4,
    HAS_UNLOAD = 0x8,
    HAS_SHUTDOWN = 0x10,
};
// The masks build on each other: this one is 0x2 | 0x4 | 0x8 = 0x0E, INIT_TO_UNLOAD adds 0x1 for
// 0x0F, and ALL_ENTRIES adds 0x10 for 0x1F.
constexpr UINT8 LOAD_HANDLE_UNLOAD = HAS_LOAD | HAS_HANDLE | HAS_UNLOAD;
constexpr UINT8 INIT_TO_UNLOAD = HAS_INIT | LOAD_HANDLE_UNLOAD;
constexpr UINT8 ALL_ENTRIES = INIT_TO_UNLOAD | HAS_SHUTDOWN;

struct ScreenShape
{
    const char* zNotBuiltPrefix; // "Subsystem.Screen"
    UINT8 ubEntries;
};
// Rows must stand in the order of the screen ids, because EmptyByDesign uses the same index here
// as for ScreenTable. A row in the wrong place would report the wrong screen or let a missing
// entry pass as empty.
constexpr ScreenShape SCREEN_SHAPES[SCREEN_COUNT] = {
    {"FrontEnd.MovieScreen", LOAD_HANDLE_UNLOAD},
    {"FrontEnd.MainMenu", INIT_TO_UNLOAD},
    {"FrontEnd.CutscenePicker", HAS_HANDLE},
    {"FrontEnd.CharacterGeneration", LOAD_HANDLE_UNLOAD},
    {"FrontEnd.LevelLoading", INIT_TO_UNLOAD},
    {"FrontEnd.PartyCreation", LOAD_HANDLE_UNLOAD},
    {"FrontEnd.ReviewCharacter", INIT_TO_UNLOAD},
    {"MainScreen.MainGameScreen", INIT_TO_UNLOAD},
    {"FrontEnd.Automap", ALL_ENTRIES},
    {"FrontEnd.Credits", LOAD_HANDLE_UNLOAD},
    {"FrontEnd.Options", ALL_ENTRIES},
    {"FrontEnd.Journal", ALL_ENTRIES},
};

// True when the row's entry is empty by design; a missing entry the screen
// has is reported as not built.
bool EmptyByDesign(INT32 iRow, UINT8 ubEntry, const char* zEntry)
{
    const ScreenShape& shape = SCREEN_SHAPES[iRow];
    // For the row with only HAS_HANDLE, a null load entry gives 0x4 & 0x2 = 0 and succeeds, while
    // a null handle entry gives 0x4 & 0x4 and goes on to the report.
    if ((shape.ubEntries & ubEntry) == 0)
        return true;
    ReportNotBuilt((std::string(shape.zNotBuiltPrefix) + zEntry).c_str());
    return false;
}

// Takes a row without a range check, as CallShutdown does: both are called from loops over 0 to
// SCREEN_COUNT - 1, not with ids taken from a record.
bool CallInit(INT32 iRow)
{
    if (ScreenTable[iRow].pInit != nullptr)
        return ScreenTable[iRow].pInit();
    return EmptyByDesign(iRow, HAS_INIT, "Init");
}

bool CallLoad(INT32 iScreenId)
{
    // An id outside the table (a screen wrote nonsense into gNextScreen)
    // cannot be loaded.
    if (!IsScreenId(iScreenId))
        return false;
    if (ScreenTable[iScreenId].pLoad != nullptr)
        return ScreenTable[iScreenId].pLoad();
    return EmptyByDesign(iScreenId, HAS_LOAD, "Load");
}

// Returns nothing, so a missing handle entry is reported on each call but does not end the game by
// itself.
void CallHandle(INT32 iScreenId)
{
    if (!IsScreenId(iScreenId))
        return;
    if (ScreenTable[iScreenId].pHandle != nullptr)
        ScreenTable[iScreenId].pHandle();
    else
        EmptyByDesign(iScreenId, HAS_HANDLE, "Handle");
}

// fFinish is true when the screen ends for good and false when it is suspended and will be loaded
// again from the stack.
bool CallUnload(INT32 iScreenId, bool fFinish)
{
    if (!IsScreenId(iScreenId))
        return false;
    if (ScreenTable[iScreenId].pUnload != nullptr)
        return ScreenTable[iScreenId].pUnload(fFinish);
    return EmptyByDesign(iScreenId, HAS_UNLOAD, "Unload");
}

void CallShutdown(INT32 iRow)
{
    if (ScreenTable[iRow].pShutdown != nullptr)
        ScreenTable[iRow].pShutdown();
    else
        EmptyByDesign(iRow, HAS_SHUTDOWN, "Shutdown");
}

// Ends or suspends the current screen; afterwards no screen is current.
bool UnloadCurrentScreen(bool fFinish)
{
    INT32 iScreenId = gCurrentScreen.iScreenId;
    // An exit flagged while no screen is current has nothing to end.
    if (iScreenId == NO_SCREEN)
        return true;
    // Recorded before the unload entry runs, so that entry already sees its own screen as the
    // previous one.
    giPreviousScreen = iScreenId;
    GetRenderServices().FlushOverlayNodeList();
    bool fUnloaded = CallUnload(iScreenId, fFinish);
    if (!fUnloaded)
        DEBUG_MSG(FormatString("UnloadCurrentScreen: ERROR - UnloadScreen %d failed", iScreenId));
    // Cleared even when the unload failed, so a failed screen is not unloaded a second time.
    // Callers that need the id afterwards must copy it first.
    gCurrentScreen.iScreenId = NO_SCREEN;
    return fUnloaded;
}

// Makes the record current and loads its screen; on failure nothing is
// current.
bool LoadScreenRecord(const ScreenRecord& record)
{
    // The record is made current before the load entry runs, so that entry can read its file name,
    // level and operation from gCurrentScreen.
    std::memcpy(&gCurrentScreen, &record, sizeof(ScreenRecord));
    if (CallLoad(gCurrentScreen.iScreenId))
        return true;
    DEBUG_MSG(
        FormatString("GameLoop: ERROR - LoadScreen() failed, screen %d", gCurrentScreen.iScreenId));
    gCurrentScreen.iScreenId = NO_SCREEN;
    return false;
}

// Only lowers the running flag. Screens still current or on the stack are left for GameloopExit to
// unload.
void EndGame()
{
    fGameRunning = false;
}

// Step 2 of Gameloop: the current screen ends; false when the game ends.
bool FinishCurrentScreen()
{
    INT32 iScreenId = gCurrentScreen.iScreenId;
    if (!UnloadCurrentScreen(true))
    {
        DEBUG_MSG(FormatString(
            "Gameloop: ERROR - UnloadCurrentScreen/FINISH %d failed, Aborting game", iScreenId));
        return false;
    }
    // A screen that exits without naming a successor returns to the one suspended last. The popped
    // record goes into gNextScreen, so the switch step of the same frame loads it. With nothing on
    // the stack the game ends, which is the normal way out.
    if (gNextScreen.iScreenId == NO_SCREEN)
    {
        if (StackSize(gScreenStack) == 0)
            return false;
        if (!Pop(gScreenStack, &gNextScreen))
        {
            DEBUG_MSG(FormatString("GameLoop: ERROR - Pop() failed, StackSize at %p is %d",
                                   static_cast<void*>(gScreenStack), StackSize(gScreenStack)));
            return false;
        }
    }
    // Lowered only once a successor is known; otherwise the next frame would end the newly loaded
    // screen as well.
    gfExitCurrentScreen = false;
    return true;
}

// Step 3 of Gameloop: the requested screen replaces the current one, which
// is suspended onto the stack; false when the game ends.
bool SwitchToNextScreen()
{
    if (GetConversationServices().IsQuotePlaying())
        GetConversationServices().EndCurrentQuote();

    if (gCurrentScreen.iScreenId != NO_SCREEN)
    {
        ScreenRecord suspended;
        // The copy is taken before the unload because UnloadCurrentScreen sets the id to
        // NO_SCREEN. Whatever the unload entry changes in gCurrentScreen therefore does not reach
        // the stacked record.
        std::memcpy(&suspended, &gCurrentScreen, sizeof(ScreenRecord));
        if (!UnloadCurrentScreen(false))
        {
            DEBUG_MSG(FormatString(
                "Gameloop: ERROR - UnloadCurrentScreen/SUSPEND %d failed, Aborting game",
                suspended.iScreenId));
            return false;
        }
        giSuspendedScreen = suspended.iScreenId;
        ElementStack pGrown = Push(gScreenStack, &suspended);
        if (pGrown == nullptr)
        {
            // Going on would lose the suspended screen for good.
            DEBUG_MSG(FormatString("Gameloop: ERROR - Push() failed for screen %d, Aborting game",
                                   suspended.iScreenId));
            return false;
        }
        // Push returns the stack to use from here on, so the global has to follow it; the old
        // pointer is kept until the result is known not to be null.
        gScreenStack = pGrown;
    }

    // Kept for the message, since the load entry may write gNextScreen while it runs.
    INT32 iRequested = gNextScreen.iScreenId;
    if (!LoadScreenRecord(gNextScreen))
    {
        DEBUG_MSG(
            FormatString("Gameloop: ERROR - LoadNextScreen %d failed, Aborting game", iRequested));
        return false;
    }
    // Marks the request as served, or it would still be pending when this screen exits. It also
    // drops a screen id that the load entry itself put into gNextScreen.
    gNextScreen.iScreenId = NO_SCREEN;
    return true;
}

bool LoadDatabases()
{
    struct DatabaseLoad
    {
        bool (*pLoad)();
        const char* zFailure;
    };
    // The loaders run in this order and share one signature. LoadMonsterDatabase takes an
    // argument, so a lambda without captures wraps it and converts to the plain function pointer.
    static const DatabaseLoad LOADS[] = {
        {LoadItemDatabase, "InitializeGame: ERROR - LoadItemDatabase() failed"},
        {LoadDropItemDatabase, "InitializeGame: ERROR - LoadDropItemDatabase() failed"},
        {[] { return LoadMonsterDatabase(nullptr); },
         "InitializeGame: ERROR - LoadMonsterDatabase() failed"},
        {LoadNPCDatabase, "InitializeGame: ERROR - LoadNPCDatabase() failed"},
        {LoadFactDatabase, "InitializeGame: ERROR - LoadFactDatabase() failed"},
        {LoadLevelDatabase, "InitializeGame: ERROR - LoadLevelDatabase() failed"},
    };
    for (const DatabaseLoad& load : LOADS)
    {
        // A database the game cannot read ends the start with the file and
        // the fault, as any other refused game file does.
        if (!load.pLoad())
        {
            DEBUG_MSG(load.zFailure);
            FatalError(FormatString("A game database cannot be read: %s", LastDatabaseFault()));
        }
    }
    return true;
}

// Loads nothing itself: it only fills gNextScreen, and the first Gameloop call makes the switch.
// The movie screen is the default and stays requested unless loading at start is on and a quick
// save is found.
void RequestFirstScreen()
{
    gNextScreen.iScreenId = MOVIE_SCREEN;
    gStatus.iCurrentLevel = -1;

    if (!IsLoadAtStart())
        return;
    char zQuickSave[SCREEN_FILE_NAME_SIZE] = {};
    if (!FindNewestQuickSave(zQuickSave, sizeof(zQuickSave)))
        return;
    // The source buffer is zero-filled and has SCREEN_FILE_NAME_SIZE bytes, which the record's
    // name field must match for this copy. The name has to be in place before GetSaveGameLevel
    // reads it below.
    std::memcpy(gNextScreen.zFileName, zQuickSave, sizeof(gNextScreen.zFileName));
    gNextScreen.zFileName[SCREEN_FILE_NAME_SIZE - 1] = '\0';
    gNextScreen.iOperation = LEVEL_LOADING_LOAD_SAVED_GAME;
    gNextScreen.iLevelId = GetSaveGameLevel(gNextScreen.zFileName);
    gNextScreen.iScreenId = LEVEL_LOADING_SCREEN;
}

void LoadFatalTables()
{
    GetLevelServices().LoadEncounterTables();
    if (!GetObjectServices().LoadMissileTables())
        FatalError("Could not load missile database!");
    if (!GetObjectServices().LoadSpellTables())
        FatalError("Could not load spell database!");
    if (!GetCombatServices().LoadHitSounds())
        FatalError("Could not load hit sound database!");
}
} // namespace

// Builds the parts separately and joins those asked for. Each optional part carries its own space,
// so leaving one out leaves no gap: with only fBuild set the result is "v1.0 (build 269)". A null
// buffer or zero capacity writes nothing.
void FormatVersionString(char* zBuffer, UINT32 uiCapacity, bool fName, bool fBuild, bool fStamp)
{
    if (zBuffer == nullptr || uiCapacity == 0)
        return;
    char zVersion[32];
    char zBuild[32];
    char zStamp[32];
    FormatText(zVersion, sizeof(zVersion), "v%d.%d", VERSION_MAJOR, VERSION_MINOR);
    FormatText(zBuild, sizeof(zBuild), " (build %d)", VERSION_BUILD);
    FormatText(zStamp, sizeof(zStamp), " %s", VERSION_STAMP);
    FormatText(zBuffer, uiCapacity, "%s%s%s%s", fName ? PRODUCT_NAME : "", zVersion,
               fBuild ? zBuild : "", fStamp ? zStamp : "");
}

namespace
{
// Copies the palette of a part of the text palette image; false when the
// interface has none for it.
bool CopyTextPalette(UINT32 uiPart, UINT16* pPalette)
{
    UINT16* pCopy = GetInterfaceServices().GetVideoObjectPalette(TEXT_PALETTE_IMAGE, uiPart);
    if (pCopy == nullptr)
        return false;
    std::memcpy(pPalette, pCopy, TEXT_PALETTE_ENTRIES * sizeof(UINT16));
    delete[] pCopy;
    return true;
}

// iTintKind must not be negative: the cast would turn -1 into 4294967295. SetUpFonts filters those
// fonts out before calling.
void BuildFontShadePalettes(INT32 iFontSlot, INT32 iTintKind)
{
    VideoObject* pFont = GetFontObject(iFontSlot);
    if (pFont != nullptr)
        BuildVideoObjectShades(pFont, static_cast<UINT32>(iTintKind));
}
} // namespace

namespace
{
// Every dialog draws its buttons from the generic button set: the start ends
// naming the image that is missing, or both when one of them is damaged.
std::string GenericButtonFault()
{
    static const char* const GENERIC_BUTTON_FILES[] = {"Data\\Message Box\\GENBUTN.DVG",
                                                      "Data\\Message Box\\GENBUTN2.DVG"};
    // Runs only after the buttons failed to initialize. The first missing file is named; if both
    // exist, damage is the remaining explanation, and the two are named together because nothing
    // here tells which one it is.
    for (const char* zPath : GENERIC_BUTTON_FILES)
        if (!FileExists(zPath))
            return std::string(zPath) + ": the generic button image is missing";
    return std::string(GENERIC_BUTTON_FILES[0]) + " or " + GENERIC_BUTTON_FILES[1] +
           ": a generic button image is damaged: it is not a readable image file";
}
} // namespace

bool SetUpFonts()
{
    // Each slot loads its own font, even where a file name repeats: "SmallFont" fills two slots,
    // one with tint kind 0 and one with 3.
    for (UINT32 i = 0; i < GAME_FONT_COUNT; ++i)
    {
        char zPath[PATH_CAPACITY];
        FormatText(zPath, sizeof(zPath), "Data\\Fonts\\%s.dvg", FONT_TABLE[i].zName);
        giGameFonts[i] = LoadFont(zPath);
        // Every screen prints with these slots: a font that did not load
        // would leave its text unprinted without a word of why.
        if (giGameFonts[i] < 0)
        {
            DEBUG_MSG(FormatString("SetUpFonts: ERROR - cannot load the font %s", zPath));
            FatalError(FormatString("%s: %s", zPath,
                                    FileExists(zPath)
                                        ? "the font is damaged: it is not a readable font image"
                                        : "the font file is missing"));
        }
    }
    for (UINT32 i = 0; i < GAME_FONT_COUNT; ++i)
    {
        if (FONT_TABLE[i].iTintKind >= 0)
            BuildFontShadePalettes(giGameFonts[i], FONT_TABLE[i].iTintKind);
    }
    for (UINT32 uiPart = 0; uiPart < INTERFACE_PALETTE_PARTS; ++uiPart)
    {
        // A buffer that is already there is reused, so calling this again does not leak. A failed
        // allocation or a part without a palette makes the whole start fail.
        if (TextPalettes[uiPart] == nullptr)
            TextPalettes[uiPart] =
                static_cast<UINT16*>(std::calloc(TEXT_PALETTE_ENTRIES, sizeof(UINT16)));
        if (TextPalettes[uiPart] == nullptr || !CopyTextPalette(uiPart, TextPalettes[uiPart]))
            return false;
    }
    // Needs the font slots filled by the first loop. GameloopExit hands these same pointers back
    // to SetFontPalette.
    for (UINT32 i = 0; i < SAVED_PALETTE_COUNT; ++i)
        gSavedFontPalettes[i] = GetFontPalette(giGameFonts[SAVED_PALETTE_FONTS[i]]);
    GetInterfaceServices().SetDialogDefaults(giGameFonts[FONT_DIALOG], 1, 255, 0);
    return true;
}

bool InitializeGame()
{

    char zVersion[128];
    FormatVersionString(zVersion, sizeof(zVersion), true, true, true);
    DEBUG_MSG(zVersion);

    InitializeFileDatabase();
    AddPatchLibraries("Patches");

    char zStringData[PATH_CAPACITY];
    const char* zNamed = GetStringDataPath();
    // An unset or empty path falls back to the default string table.
    FormatText(zStringData, sizeof(zStringData), "%s",
               zNamed != nullptr && zNamed[0] != '\0' ? zNamed : STRING_TABLE_DEFAULT_PATH);
    if (!LoadStringTable(zStringData))
    {
        DEBUG_MSG(
            FormatString("InitializeGame: ERROR - LoadStringTable failed on %s", zStringData));
        return false;
    }

    GetRenderServices().ClearFrameBuffer();

    if (!LoadConfig())
    {
        DEBUG_MSG("InitializeGame: ERROR - LoadConfig failed");
        return false;
    }

    // Reset before the screen init entries run. RequestFirstScreen sets the id again later, so a
    // request made by an init entry does not last.
    gCurrentScreen.iScreenId = NO_SCREEN;
    gNextScreen.iScreenId = NO_SCREEN;

    // Releases a stack left from an earlier start, so initializing twice does not leak it.
    FreeMemoryIfSet(gScreenStack);
    gScreenStack = CreateStack(SCREEN_STACK_CAPACITY, sizeof(ScreenRecord));
    if (gScreenStack == nullptr)
    {
        DEBUG_MSG("InitializeGame: CreateStack Failed for the screen stack");
        return false;
    }

    for (INT32 iRow = 0; iRow < SCREEN_COUNT; ++iRow)
    {
        // Every row must succeed. Screens without an init entry pass through EmptyByDesign, but
        // one whose shape has HAS_INIT and whose table entry is null stops the start.
        if (!CallInit(iRow))
        {
            DEBUG_MSG(FormatString("InitializeGame: Failed to initialize screen %d", iRow));
            return false;
        }
    }

    SetShadeTableFactor(SHADE_TABLE_FACTOR);
    BuildShadeTable();

    if (!SetUpFonts())
    {
        DEBUG_MSG("InitializeGame: SetUpFonts Failed");
        return false;
    }

    if (!InitializeButtons())
    {
        DEBUG_MSG("InitializeGame: InitializeButtons Failed");
        FatalError(GenericButtonFault().c_str());
    }
    GetInterfaceServices().InitRegionTables();
    // Depends on LoadConfig having filled gConfig above.
    if (gConfig.fShowHelp != 0)
        EnableMouseRegionHelp();
    else
        DisableMouseRegionHelp();
    SetMouseRegionHelpDelay(static_cast<UINT16>(gConfig.uiHelpDelay));

    ResetGameStatus(false);
    if (!InitRuntimeState())
    {
        DEBUG_MSG("InitializeGame: ERROR - InitRuntimeState() failed");
        return false;
    }
    GetInterfaceServices().RestoreCursor();

    if (!VerifyDataSubdirs())
    {
        DEBUG_MSG("InitializeGame: ERROR - VerifyDataSubdirs() failed");
        return false;
    }

    if (!LoadDatabases())
        return false;

    PCItemInit();
    GetLevelServices().StartAmbientSound();

    RequestFirstScreen();
    LoadFatalTables();
    GetMainScreenServices().MGSTextBoxFreeAll();

    if (!GetLevelServices().RegisterMusicPlaylistClass())
        return false;

    gfLargeMemory = GetTotalPhysicalMemory() > LARGE_MEMORY_BYTES;
    return true;
}

// One frame. A screen that only sets gNextScreen is suspended onto the stack; one that only sets
// gfExitCurrentScreen ends and the top of the stack returns; one that sets both ends and is
// replaced, with the stack untouched. The exit step must come first, or an ending screen would be
// suspended instead.
void Gameloop()
{
    ServiceSounds();
    GetLevelServices().UpdateMusic();

    if (gfExitCurrentScreen && !FinishCurrentScreen())
    {
        EndGame();
        return;
    }

    // A request for the screen already current does nothing here. If that screen also exits, the
    // step above has cleared the current id, so the test passes and the screen is loaded afresh.
    if (gNextScreen.iScreenId != NO_SCREEN && gNextScreen.iScreenId != gCurrentScreen.iScreenId &&
        !SwitchToNextScreen())
    {
        EndGame();
        return;
    }

    // Read again because the steps above may have changed the current screen. With none current
    // after them there is nothing left to run.
    if (gCurrentScreen.iScreenId != NO_SCREEN)
        CallHandle(gCurrentScreen.iScreenId);
    else
        EndGame();
}

void GameloopExit(bool fUnloadScreens)
{
    DEBUG_MSG("GameloopExit...");
    // Done before the early return, so the palettes are given back whether or not the screens are
    // unloaded.
    for (UINT32 i = 0; i < SAVED_PALETTE_COUNT; ++i)
        if (gSavedFontPalettes[i] != nullptr)
            SetFontPalette(giGameFonts[SAVED_PALETTE_FONTS[i]], gSavedFontPalettes[i]);

    if (!fUnloadScreens)
        return;
    // Suspended screens were unloaded with fFinish false, so each is loaded again just to be
    // finished properly. With C current and A, then B on the stack, C is finished, B is loaded and
    // finished, then A, and the empty stack ends the loop.
    for (;;)
    {
        if (gCurrentScreen.iScreenId != NO_SCREEN)
        {
            INT32 iScreenId = gCurrentScreen.iScreenId;
            DEBUG_MSG(FormatString("GameloopExit: Unloading screen %d", iScreenId));
            if (!UnloadCurrentScreen(true))
                DEBUG_MSG(FormatString("GameloopExit: ERROR - UnloadCurrentScreen/FINISH %d failed",
                                       iScreenId));
        }
        if (StackSize(gScreenStack) == 0)
            return;
        if (!Pop(gScreenStack, &gNextScreen))
        {
            DEBUG_MSG(FormatString("GameloopExit: ERROR - Pop failed, StackSize at %p is %d",
                                   static_cast<void*>(gScreenStack), StackSize(gScreenStack)));
            return;
        }
        if (gNextScreen.iScreenId == NO_SCREEN)
            continue;
        SR_ASSERT(gCurrentScreen.iScreenId == NO_SCREEN);
        INT32 iRequested = gNextScreen.iScreenId;
        // A failed load leaves no screen current, so the next pass skips the unload and goes on
        // with the record below it. One broken screen does not stop the unwinding.
        if (LoadScreenRecord(gNextScreen))
            gNextScreen.iScreenId = NO_SCREEN;
        else
            DEBUG_MSG(FormatString("GameloopExit: ERROR - LoadNextScreen %d failed", iRequested));
    }
}

void ShutdownGame()
{
    GetCombatServices().FreeHitSounds();
    PCItemShutdown();
    DestroyNPCTable();
    GetLevelServices().FreeEncounterTables();
    GetObjectServices().FreeMissileTables();
    GetObjectServices().FreeSpellTables();
    FreeItemDatabase();
    FreeDropItemDatabase();
    FreeNPCDatabase();
    FreeFactDatabase();
    FreeLevelDatabase();
    for (UINT16*& pPalette : TextPalettes)
    {
        std::free(pPalette);
        pPalette = nullptr;
    }
    GetInterfaceServices().FreeRegionTables();
    RemoveAllButtons();
    for (INT32 iRow = 0; iRow < SCREEN_COUNT; ++iRow)
        CallShutdown(iRow);
    FreeMemoryIfSet(gScreenStack);
    // Nulled so that a later InitializeGame, which frees a stack it finds set, does not free this
    // one twice.
    gScreenStack = nullptr;
    // Failure is only logged; the rest of the shutdown still has to run.
    if (!SaveConfig())
        DEBUG_MSG("ShutdownGame: WARNING - SaveConfig failed ");
    GetLevelServices().ClearTriggerVariables();
    FreeStringTable();
    ShutdownFileDatabase();
    ReleaseRuntimeState();
}

// ---- pointers a screen record carries ----------------------------------------------

namespace
{
constexpr UINT32 SCREEN_POINTER_SLOTS = 64;
// A ring of borrowed pointers: nothing here frees them, and the owner must keep the object alive
// for as long as its handle may be resolved.
void* s_apScreenPointers[SCREEN_POINTER_SLOTS] = {};
UINT32 s_uiNextScreenPointer = 0;
} // namespace

// Turns a pointer into a small number; 0 stands for null, so slot i gives handle i + 1. A pointer
// already in the table gets its existing handle and uses no new slot.
UINT32 ScreenPointerHandle(void* pPointer)
{
    if (pPointer == nullptr)
        return 0;
    for (UINT32 i = 0; i < SCREEN_POINTER_SLOTS; ++i)
        if (s_apScreenPointers[i] == pPointer)
            return i + 1;
    const UINT32 uiSlot = s_uiNextScreenPointer;
    // Slots are reused in turn: the 64th new pointer takes slot 63 and handle 64, then (63 + 1) %
    // 64 = 0, so the 65th replaces slot 0 and handle 1 now means that pointer. A handle holds only
    // until 64 further new pointers have been stored.
    s_uiNextScreenPointer = (s_uiNextScreenPointer + 1) % SCREEN_POINTER_SLOTS;
    s_apScreenPointers[uiSlot] = pPointer;
    return uiSlot + 1;
}

void* ScreenPointerFromHandle(UINT32 uiHandle)
{
    // Valid handles are 1 to 64; 0 and anything larger give null. A handle in range whose slot was
    // never filled also gives null, as the table starts zeroed.
    if (uiHandle == 0 || uiHandle > SCREEN_POINTER_SLOTS)
        return nullptr;
    return s_apScreenPointers[uiHandle - 1];
}
