#include "wiring/Wiring.h"

#include "compiler/CompilerServicesImpl.h"
#include "game/LoadSaveGame.h"
#include "platform/ShellHooks.h"
#include "render/RenderServicesImpl.h"
#include "render/dvCube.h"
#include "render/dvLight.h"
#include "render/dvParticle.h"
#include "screens/AutomapData.h"
#include "screens/FrontEndServicesImpl.h"
#include "services/ServiceRegistry.h"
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
FrontEndServicesImpl s_frontEndServices;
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
    SetFrontEndServices(&s_frontEndServices);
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
    s_worldServices.SetOctreeSources(nullptr, nullptr, nullptr);
    ClearSaveChunkOwners();
}
