#include "wiring/Wiring.h"

#include "compiler/CompilerServicesImpl.h"
#include "game/LoadSaveGame.h"
#include "platform/ShellHooks.h"
#include "render/RenderServicesImpl.h"
#include "render/Video2.h"
#include "render/dvCube.h"
#include "render/dvLight.h"
#include "render/dvParticle.h"
#include "render/dvTextureAnim.h"
#include "screens/AutomapData.h"
#include "screens/FrontEndServicesImpl.h"
#include "services/ServiceRegistry.h"
#include "ui/InterfaceServicesImpl.h"
#include "ui/Screens.h"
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
} // namespace

void WireSubsystems()
{
    SetRenderServices(&s_renderServices);
    SetWorldServices(&s_worldServices);
    SetCompilerServices(&s_compilerServices);
    SetFrontEndServices(&s_frontEndServices);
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
    UnwireInterfaceControls();
}
