#include "wiring/Wiring.h"

#include "compiler/CompilerServicesImpl.h"
#include "game/LoadSaveGame.h"
#include "level/LevelServicesImpl.h"
#include "objects/ObjectServicesImpl.h"
#include "platform/Clock.h"
#include "platform/ShellHooks.h"
#include "render/RenderServicesImpl.h"
#include "render/dvCube.h"
#include "render/dvLight.h"
#include "render/dvParticle.h"
#include "screens/AutomapData.h"
#include "screens/FrontEndServicesImpl.h"
#include "services/ServiceRegistry.h"
#include "sr/srCore.h"
#include "ui/InterfaceServicesImpl.h"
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
}

// ---- the interface controls (subsystem 8) ----
InterfaceServicesImpl s_interfaceServices;

void WireInterfaceControls()
{
    SetInterfaceServices(&s_interfaceServices);
}
} // namespace

void WireSubsystems()
{
    SetRenderServices(&s_renderServices);
    SetWorldServices(&s_worldServices);
    SetCompilerServices(&s_compilerServices);
    SetFrontEndServices(&s_frontEndServices);
    WireObjectsAndLevel();
    WireInterfaceControls();
    // The saved game's chunk owners of the subsystems that exist: one line
    // per owner.
    RegisterGameSaveChunks();
    RegisterAutomapSaveChunk();
    RegisterCubeSaveChunks();
    RegisterLevelChunk(
        "PART", [](CChunkFile* p) { return SaveParticleStatus(p->GetFile()); },
        [](CChunkFile* p) { return LoadParticleStatus(p->GetFile()); });
    RegisterLevelChunk(
        "LGHT", [](CChunkFile* p) { return SaveLightStatus(p->GetFile()); },
        [](CChunkFile* p) { return LoadLightStatus(p->GetFile()); });
}

void WireShellHooks(GameHooks& game)
{
    game.SetNoOctree = SetNoOctree;
    game.FrameTimerEvent = [](UINT32 uiEvent) { FrameTimerEvent(uiEvent); };
}

void UnwireSubsystems()
{
    ClearAllServices();
    ClearSaveChunkOwners();
    srSetTimeSource(nullptr);
}
