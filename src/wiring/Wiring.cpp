#include "wiring/Wiring.h"

#include "compiler/CompilerServicesImpl.h"
#include "game/LoadSaveGame.h"
#include "platform/ShellHooks.h"
#include "render/RenderServicesImpl.h"
#include "screens/FrontEndServicesImpl.h"
#include "services/ServiceRegistry.h"
#include "world/Octree.h"
#include "world/PartyMovement.h"
#include "world/WorldServicesImpl.h"

namespace
{
RenderServicesImpl s_renderServices;
WorldServicesImpl s_worldServices;
CompilerServicesImpl s_compilerServices;
FrontEndServicesImpl s_frontEndServices;
} // namespace

void WireSubsystems()
{
    SetRenderServices(&s_renderServices);
    SetWorldServices(&s_worldServices);
    SetCompilerServices(&s_compilerServices);
    SetFrontEndServices(&s_frontEndServices);
    // The saved game's chunk owners of the subsystems that exist.
    RegisterGameSaveChunks();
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
}
