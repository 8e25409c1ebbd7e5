#include "wiring/Wiring.h"

#include <string>
#include <utility>

#include "combat/CombatActions.h"
#include "combat/CombatServicesImpl.h"
#include "combat/Factions.h"
#include "combat/MonsterAI.h"
#include "combat/SpellCasts.h"
#include "compiler/CompilerServicesImpl.h"
#include "devtools/DevToolsServicesImpl.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/LoadSaveGame.h"
#include "level/AmbientSound.h"
#include "level/LevelServicesImpl.h"
#include "level/MonGen.h"
#include "level/Prop.h"
#include "level/Trigger.h"
#include "mainscreen/MGSKeys.h"
#include "mainscreen/MGSTextBox.h"
#include "mainscreen/MainGameScreen.h"
#include "mainscreen/MainScreenServicesImpl.h"
#include "npc/ConversationServicesImpl.h"
#include "npc/NPCKeywords.h"
#include "objects/ObjectServicesImpl.h"
#include "platform/Clock.h"
#include "platform/DiskSpace.h"
#include "platform/ShellHooks.h"
#include "render/3dapi.h"
#include "render/RenderServicesImpl.h"
#include "render/Video2.h"
#include "render/dvCube.h"
#include "render/dvLight.h"
#include "render/dvParticle.h"
#include "render/dvTextureAnim.h"
#include "screens/AutomapData.h"
#include "screens/AutomapScreen.h"
#include "screens/CharGenScreen.h"
#include "screens/Credits.h"
#include "screens/FrontEndServicesImpl.h"
#include "screens/IntroScreen.h"
#include "screens/JournalScreen.h"
#include "screens/MainMenuScreen.h"
#include "screens/OptionsScreen.h"
#include "screens/PartyScreen.h"
#include "screens/PleaseWaitScreen.h"
#include "screens/ReviewCharScreen.h"
#include "screens/ScreenFade.h"
#include "services/ServiceRegistry.h"
#include "sr/srCore.h"
#include "ui/InterfaceServicesImpl.h"
#include "ui/Screens.h"
#include "world/LevelSources.h"
#include "world/Octree.h"
#include "world/PartyMovement.h"
#include "world/WorldServicesImpl.h"

namespace
{
void RegisterLevelChunk(const char (&zId)[5], bool (*pfnWrite)(CChunkFile*),
                        bool (*pfnRead)(CChunkFile*))
{
    RegisterSaveChunkOwner(SaveChunkPlace::LevelStatus,
                           {MakeChunkID(zId), pfnWrite, pfnRead, nullptr, nullptr});
}

RenderServicesImpl s_renderServices;
WorldServicesImpl s_worldServices;
CompilerServicesImpl s_compilerServices;
// ---- the developer tools
DevToolsServicesImpl s_devToolsServices;
FrontEndServicesImpl s_frontEndServices;

// ---- the animated world objects and the level runtime ------------------------
ObjectServicesImpl s_objectServices;
LevelServicesImpl s_levelServices;

void WireObjectsAndLevel()
{
    SetObjectServices(&s_objectServices);
    SetLevelServices(&s_levelServices);
    // The rendering library's timers, and with them the game clock, read the
    // one time source of the platform.
    srSetTimeSource(GetTickCount32);
    // The run-time state's automatic-save timer is a real-time game timer.
    GameplayInitHooks& init = GetGameplayInitHooks();
    init.CreateGameTimer = [](UINT32 uiSeconds)
    { return GetLevelServices().CreateGameTimer(static_cast<float>(uiSeconds), true); };
    init.DestroyGameTimer = [](GameTimer* pTimer) { GetLevelServices().DestroyGameTimer(pTimer); };
}

void UnwireObjectsAndLevel()
{
    srSetTimeSource(nullptr);
    GameplayInitHooks& init = GetGameplayInitHooks();
    init.CreateGameTimer = nullptr;
    init.DestroyGameTimer = nullptr;
}

// ---- the interface controls (subsystem 8) ----
InterfaceServicesImpl s_interfaceServices;

// The cursor picture and mesh and the frame buffer are the 3D layer's.
ScreenDevice RenderScreenDevice()
{
    ScreenDevice device;
    device.SetMouseCursorFromVideoObject = SetMouseCursorFromVideoObject;
    device.BlitImageToCursor = BlitImageToCursor;
    device.RefreshMouseCursor = RefreshMouseCursor;
    device.SetMouseCursorSize = ResizeCursorSurface;
    device.SetCursorTexture = [](dvTextureAnim* pTexture) { SetCursorMeshTexture(pTexture); };
    device.RestartTextureAnim = [](dvTextureAnim* pTexture, INT32 iFrame)
    { pTexture->Restart(iFrame); };
    device.MoveMouseCursor = MoveMouseCursor;
    device.ClearFrameBufferRect = ClearFrameBufferRect;
    return device;
}

void WireInterfaceControls()
{
    SetInterfaceServices(&s_interfaceServices);
    SetScreenDevice(RenderScreenDevice());
}

void UnwireInterfaceControls()
{
    SetScreenDevice(ScreenDevice{});
}
// ---- combat and magic (subsystem 7) ----
CombatServicesImpl s_combatServices;

// A new game's tables: the factions are combat's; the NPC scripts' state and
// the NPC interaction are the conversation code's.
void InitNewGameTables()
{
    InitFactionTables();
    InitNewGameConversation();
}

void WireCombat()
{
    SetCombatServices(&s_combatServices);
    GetGameplayInitHooks().InitNewGameTables = InitNewGameTables;
    // A party slot made anew loses its queued combat action.
    GetGameplayInitHooks().ClearQueuedCombatAction = ClearCharAction;
    RegisterFactionChunk();
    // ---- the monster AI moves the 3D monsters through their navigators
    SetMonsterAIBody(ShippedMonsterAIBody());
    // ---- the active lure is saved with the game
    RegisterLureChunk();
}

void UnwireCombat()
{
    GetGameplayInitHooks().InitNewGameTables = nullptr;
    GetGameplayInitHooks().ClearQueuedCombatAction = nullptr;
    SetMonsterAIBody(MonsterAIBody{});
}

// ---- the front end: movies, the main menu and the credits (subsystem 11) ----
constexpr INT32 ROW_MOVIE = 0;
constexpr INT32 ROW_MAIN_MENU = 1;
constexpr INT32 ROW_CUTSCENE_PICKER = 2;
constexpr INT32 ROW_CREDITS = 9;
constexpr INT32 ROW_REVIEW_CHARACTER = 6;

void WireFrontEnd()
{
    ScreenTable[ROW_MOVIE] = {nullptr, IntroScreenLoad, IntroScreenHandle, IntroScreenUnload,
                              nullptr};
    ScreenTable[ROW_MAIN_MENU] = {MainMenuScreenInit, MainMenuScreenLoad, MainMenuScreenHandle,
                                  MainMenuScreenUnload, nullptr};
    ScreenTable[ROW_CUTSCENE_PICKER] = {nullptr, nullptr, CutsceneScreenHandle, nullptr, nullptr};
    ScreenTable[ROW_CREDITS] = {nullptr, CreditsScreenLoad, CreditsScreenHandle,
                                CreditsScreenUnload, nullptr};
    SetDiskSpaceCheck(DiskSpaceOver255MB);
    // ---- the review-character screen
    ScreenTable[ROW_REVIEW_CHARACTER] = {ReviewCharScreenInit, ReviewCharScreenLoad,
                                         ReviewCharScreenHandle, ReviewCharScreenUnload, nullptr};
    // The fades and end sequences of the main game screen.
    ResetScreenFade();
    // A start of the game plays the maker's logo first, whatever movie the
    // last game of this process played.
    SetMovieToPlay(MOVIE_LOGO);
    // A new game with a name of its own saves under that name.
    GetGameplayInitHooks().SetSaveName = SetCurrentSaveName;
}

void UnwireFrontEnd()
{
    for (INT32 iRow :
         {ROW_MOVIE, ROW_MAIN_MENU, ROW_CUTSCENE_PICKER, ROW_CREDITS, ROW_REVIEW_CHARACTER})
        ScreenTable[iRow] = ScreenEntry{};
    SetDiskSpaceCheck(nullptr);
    ResetScreenFade();
    GetGameplayInitHooks().SetSaveName = nullptr;
}

// ---- the front end: level loading, automap, options and journal ----
constexpr INT32 ROW_LEVEL_LOADING = 4;
constexpr INT32 ROW_AUTOMAP = 8;
constexpr INT32 ROW_OPTIONS = 10;
constexpr INT32 ROW_JOURNAL = 11;

void WireFrontEndScreens()
{
    ScreenTable[ROW_LEVEL_LOADING] = {PleaseWaitScreenInit, PleaseWaitScreenLoad,
                                      PleaseWaitScreenHandle, PleaseWaitScreenUnload, nullptr};
    ScreenTable[ROW_AUTOMAP] = {AutomapScreenInit, AutomapScreenLoad, AutomapScreenHandle,
                                AutomapScreenUnload, AutomapScreenShutdown};
    ScreenTable[ROW_OPTIONS] = {OptionsScreenInit, OptionsScreenLoad, OptionsScreenHandle,
                                OptionsScreenUnload, OptionsScreenShutdown};
    ScreenTable[ROW_JOURNAL] = {JournalScreenInit, JournalScreenLoad, JournalScreenHandle,
                                JournalScreenUnload, JournalScreenShutdown};
}

// ---- the front end: party creation and character generation ----
constexpr INT32 ROW_CHARACTER_GENERATION = 3;
constexpr INT32 ROW_PARTY_CREATION = 5;

void WireCreationScreens()
{
    ScreenTable[ROW_CHARACTER_GENERATION] = {CharGenScreenInit, CharGenScreenLoad,
                                             CharGenScreenHandle, CharGenScreenUnload, nullptr};
    ScreenTable[ROW_PARTY_CREATION] = {PartyScreenInit, PartyScreenLoad, PartyScreenHandle,
                                       PartyScreenUnload, nullptr};
}

void UnwireCreationScreens()
{
    for (INT32 iRow : {ROW_CHARACTER_GENERATION, ROW_PARTY_CREATION})
        ScreenTable[iRow] = ScreenEntry{};
}

void UnwireFrontEndScreens()
{
    for (INT32 iRow : {ROW_LEVEL_LOADING, ROW_AUTOMAP, ROW_OPTIONS, ROW_JOURNAL})
        ScreenTable[iRow] = ScreenEntry{};
}

// ---- the main game screen (subsystem 9) ----
MainScreenServicesImpl s_mainScreenServices;
ScreenEntry s_previousMainScreenRow{};

void WireMainScreen()
{
    SetMainScreenServices(&s_mainScreenServices);
    s_previousMainScreenRow = ScreenTable[MAIN_GAME_SCREEN];
    ScreenTable[MAIN_GAME_SCREEN] = {MainGameScreenInit, MainGameScreenLoad, MainGameScreenHandle,
                                     MainGameScreenUnload, MainGameScreenShutdown};
    GetGameplayInitHooks().FreeMessageBoxLines = MGSTextBoxFreeAll;
    RegisterSaveChunkOwner(SaveChunkPlace::Game,
                           {MakeChunkID("TEXT"), MGSTextBoxSave, MGSTextBoxLoad, nullptr, nullptr});
}

// ---- NPC conversation and trade (subsystem 10) ----
ConversationServicesImpl s_conversationServices;

void WireConversation()
{
    SetConversationServices(&s_conversationServices);
    // ---- the party's quote manager
    WirePartyQuotes();
    // ---- the learned keywords are saved with the game
    RegisterSaveChunkOwner(SaveChunkPlace::Game, {MakeChunkID("NPCI"), WriteNPCIChunk,
                                                  ReadNPCIChunk, nullptr, CheckNPCIChunk});
}

void UnwireConversation()
{
    InitNewGameConversation();
    // ---- the party's quote manager
    UnwirePartyQuotes();
    FreeTalkKeywordLists();
}

void UnwireMainScreen()
{
    ScreenTable[MAIN_GAME_SCREEN] = s_previousMainScreenRow;
    GetGameplayInitHooks().FreeMessageBoxLines = nullptr;
    MGSResetScreenState();
    MGSTextBoxResetModule();
    MGSFreeKeyboardMap();
}

// What the world's octrees and game data see of the level around them.
WorldMeshSource s_levelMeshes;
WorldNeighbours s_neighbours;
WorldPropSource s_props;
} // namespace

void WireSubsystems()
{
    SetRenderServices(&s_renderServices);
    s_worldServices.SetOctreeSources(&s_levelMeshes, &s_neighbours, &s_props);
    SetWorldServices(&s_worldServices);
    SetCompilerServices(&s_compilerServices);
    SetDevToolsServices(&s_devToolsServices);
    SetFrontEndServices(&s_frontEndServices);
    WireObjectsAndLevel();
    WireInterfaceControls();
    WireCombat();
    WireFrontEnd();
    WireFrontEndScreens();
    WireCreationScreens();
    WireMainScreen();
    WireConversation();
    // The saved game's chunk owners of the subsystems that exist: one line
    // per owner.
    RegisterGameSaveChunks();
    RegisterAutomapSaveChunk();
    RegisterCubeSaveChunks();
    RegisterLevelChunk(
        "PART", [](CChunkFile* p) { return SaveParticleStatus(p->GetFile()); },
        [](CChunkFile* p) { return LoadParticleStatus(p->GetFile()); });
    // ---- the triggers' chunks (TRIG, LCKS, LOCK, TRES) and TVAR
    RegisterTriggerSaveChunks();
    RegisterLevelChunk(
        "LGHT", [](CChunkFile* p) { return SaveLightStatus(p->GetFile()); },
        [](CChunkFile* p) { return LoadLightStatus(p->GetFile()); });
    // ---- the level's props
    RegisterLevelChunk(
        "APST", [](CChunkFile* p) { return SavePropStates(GetWorld(), p->GetFile()); },
        [](CChunkFile* p) { return LoadPropStates(GetWorld(), p->GetFile()); });
    // ---- the level's ambient emitters and monster generators
    // A damaged body ends its reading; the rest of the level status stays.
    RegisterLevelChunk(
        "AMBS", [](CChunkFile* p) { return SaveAmbientStates(p->GetFile()); },
        [](CChunkFile* p)
        {
            LoadAmbientStates(p->GetFile());
            return true;
        });
    RegisterLevelChunk(
        "MGNS", [](CChunkFile* p) { return SaveMonGenStates(p->GetFile()); },
        [](CChunkFile* p)
        {
            LoadMonGenStates(p->GetFile());
            return true;
        });
    RegisterSaveChunkOwner(SaveChunkPlace::MasterStatus,
                           {MakeChunkID("MONG"),
                            [](CChunkFile* p) { return SaveMonGens(p->GetFile()); },
                            [](CChunkFile* p)
                            {
                                MonGen::LoadAll(p->GetFile());
                                return true;
                            },
                            nullptr, nullptr});
}

std::string WiringGap()
{
    if (const char* zService = FirstUnregisteredService())
        return zService;
    const std::pair<const char*, const char*> SEAMS[] = {
        {"GameplayInitHooks.", MissingGameplayInitHook(GetGameplayInitHooks())},
        {"ScreenDevice.", MissingScreenDeviceRoutine(GetScreenDevice())},
        {"MonsterAIBody.", MissingMonsterAIBodyPart(GetMonsterAIBody())},
    };
    for (const auto& [zSeam, zPart] : SEAMS)
        if (zPart[0] != '\0')
            return std::string(zSeam) + zPart;
    const std::string screenEntry = MissingScreenEntry();
    if (!screenEntry.empty())
        return "ScreenTable." + screenEntry;
    return "";
}

void WireShellHooks(GameHooks& game)
{
    game.SetNoOctree = SetNoOctree;
    game.FrameTimerEvent = [](UINT32 uiEvent) { FrameTimerEvent(uiEvent); };
}

void UnwireSubsystems()
{
    ClearAllServices();
    s_worldServices.SetOctreeSources(nullptr, nullptr, nullptr);
    ClearSaveChunkOwners();
    UnwireObjectsAndLevel();
    UnwireInterfaceControls();
    UnwireCombat();
    UnwireFrontEnd();
    UnwireFrontEndScreens();
    UnwireCreationScreens();
    UnwireMainScreen();
    UnwireConversation();
}
