// The frame: the 3D view, the 2D frame buffer over it through its dirty
// cells, the overlay scenes and the mouse cursor.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/Clock.h"
#include "platform/MouseRegion.h"
#include "render/3dapi.h"
#include "render/Environment.h"
#include "render/Quality.h"
#include "render/Video2.h"
#include "render/VideoInternal.h"
#include "render/dvMeshModel.h"
#include "render/dvModelInstance.h"
#include "render/dvSurface2D.h"
#include "render/materials.h"
#include "services/InterfaceServices.h"
#include "services/LevelServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "services/WorldServices.h"
#include "sr/srColorSurface.h"
#include "sr/srGERD.h"
#include "sr/srMaterial.h"
#include "sr/srModel.h"
#include "sr/srScene.h"
#include "sr/srTexture.h"

namespace
{
constexpr INT32 SCREEN_W = VIRTUAL_SCREEN_WIDTH;
constexpr INT32 SCREEN_H = VIRTUAL_SCREEN_HEIGHT;
// SetTextureCacheSize ignores a request below this floor of 8 MiB.
constexpr UINT32 MIN_TEXTURE_CACHE = 8u * 1048576u;
// UpdateFrameRate restarts its count once it has passed this many frames, so a window closes at
// the 51st.
constexpr UINT32 FRAME_RATE_WINDOW = 50;
constexpr double PI = 3.14159265358979323846;

// One reference is held on each object here except pSurfaceNode, which is borrowed from its scene.
// A pointer stays null when its object could not be made; RenderScene skips null scenes, so
// drawing goes on without them.
struct OverlaySet
{
    srModeler* pQuadBuilder = nullptr;
    srScene* pUserOverlay = nullptr;
    srScene* pFullScreenOverlay = nullptr;
    srScene* apOverlay[2] = {nullptr, nullptr};
    srScene* pSquareOverlay = nullptr;
    srScene* apPreRender[2] = {nullptr, nullptr};
    srCamera* p2DCamera = nullptr;
    srCamera* pSquareCamera = nullptr;
    srMaterial* pBlitMaterial = nullptr;
    srColorSurface* pFrameSurface = nullptr;
    dvSurface2D* pSurfaceNode = nullptr; // held by "2D Overlay Scene (0)"
};

// Settings and measurements that last from frame to frame. They start with the level and sky
// hidden and no forced clear, so nothing of the 3D view is drawn until the setters switch it on.
struct FrameState
{
    // In virtual screen pixels, with x1 and y1 one past the last pixel. ScaleToDevice turns it
    // into device pixels at each use, so a device of another size needs no change here.
    VideoRect viewport = {0, 0, SCREEN_W, SCREEN_H};
    // Frames since uiTimingStart, not since start-up.
    UINT32 uiFrames = 0;
    UINT32 uiTimingStart = 0;
    float flFrameRate = 0.0f;
    float flFrameTime = 0.0f;
    bool fPicking = true;
    // No reference is taken on this node here, so it has to be forgotten before the node can go
    // away.
    srNode* pPicked = nullptr;
    bool fScreenshot = false;
    bool fOverlaysShown = true;
    bool fFullScreenOnTop = true;
    bool fCursorShown = true;
    bool fLevelShown = false;
    bool fSkyShown = false;
    bool fForceClear = false;
    INT32 iTextureReduction = 0;
    UINT32 uiTextureCacheSize = 0;
    bool fSwapInterval = false;
    // Set only when SetWireframe itself switched the sky pass off, so that leaving wireframe does
    // not switch on a sky that was off before.
    bool fSkySuspendedByWireframe = false;
    bool fHasOverlayClip = false;
    VideoRect overlayClip = {0, 0, SCREEN_W, SCREEN_H};
    // Kept apart from the surface node so that a node made later by CreateOverlayScenes gets the
    // same offset.
    float flTexelBias = 0.0f;
};

OverlaySet s_overlay;
FrameState s_frame;

// A model instance that lives only for its frames: any 3D instance, and a
// 2D one whose kind byte does not keep it. Its texture drops its image.
bool IsTransientOverlayNode(srNode* pNode)
{
    srModelInstance* pInstance = nullptr;
    if (pNode->isKindOf(DV_CLASS_MODEL_INSTANCE_2D))
    {
        auto* p2D = static_cast<dvModelInstance2D*>(pNode);
        if (p2D->m_ubKind == OVERLAY_KIND_KEEP)
            return false;
        pInstance = p2D;
    }
    else if (pNode->isKindOf(DV_CLASS_MODEL_INSTANCE))
        pInstance = static_cast<dvModelInstance*>(pNode);
    else
        return false;
    // The test has a side effect: the image of texture 0 is unloaded before the answer is given.
    // Call it only for a node that is about to be released, since one that stays in its scene
    // would lose its image.
    srModel* pModel = pInstance->getModel();
    if (pModel && pModel->isKindOf(srMeshModel::CLASS_ID))
        if (srTexture* pTexture = static_cast<srMeshModel*>(pModel)->getTexture(0))
            pTexture->unloadImage();
    return true;
}

// The scene comes back with one reference, which the caller must release; null means out of
// memory. The black fog set here is replaced by the level's fog colour when RenderScene draws the
// scene with fKeepFog false.
srScene* MakeScene(const char* zName)
{
    srScene* pScene = new (std::nothrow) srScene();
    if (!pScene)
        return nullptr;
    pScene->addReference();
    pScene->setName(zName);
    pScene->setColor(0, 0, 0);
    pScene->setFogColor(0, 0, 0);
    return pScene;
}

srCamera* MakeOverlayCamera(const char* zName, srNode* pParent, double top)
{
    srCamera* pCamera = new (std::nothrow) srCamera();
    if (!pCamera)
        return nullptr;
    pCamera->addReference();
    pCamera->setName(zName);
    if (pParent)
        pCamera->setParent(pParent, 1);
    pCamera->setClipRange(0.01, 2.0);
    pCamera->setLocation(0.0, 0.0, -1.0);
    pCamera->setViewPlane(0.0, 0.0, 1.0, top, 1.0);
    pCamera->setEnvironmentRange(0.0, 0.0);
    return pCamera;
}

float Clamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

srVector3T<float> Clamped(const srVector3T<float>& colour)
{
    return {Clamp01(colour.x), Clamp01(colour.y), Clamp01(colour.z)};
}

// Viewport and scissor go together: the first maps the scene into the rectangle, the second cuts
// off what would reach outside it. SetDeviceWhole undoes both.
void SetDeviceRect(srGERD* pDevice, const VideoRect& rect)
{
    VideoRect scaled = ScaleToDevice(rect);
    pDevice->setViewPort(scaled.x0, scaled.y0, scaled.x1, scaled.y1);
    pDevice->setScissor(scaled.x0, scaled.y0, scaled.x1, scaled.y1);
}

void SetDeviceWhole(srGERD* pDevice)
{
    pDevice->setViewPort(0, 0, pDevice->getWidth(), pDevice->getHeight());
    pDevice->setScissor(0, 0, pDevice->getWidth(), pDevice->getHeight());
}

// Null means no clipping, and RenderScene then leaves the device's viewport and scissor as they
// are.
const VideoRect* OverlayClip()
{
    return s_frame.fHasOverlayClip ? &s_frame.overlayClip : nullptr;
}

// Zeroes a half-open rectangle of 16-bit pixels. The corners are first clamped to the screen, so x
// from -10 to 20 clears 20 pixels, or 40 bytes, in each row. An empty or reversed rectangle does
// nothing. No dirty cells are flagged, so a caller that wants the change on screen must do that
// itself.
void ZeroFrameBufferRect(INT32 x0, INT32 y0, INT32 x1, INT32 y1)
{
    UINT16* pPixels = GetFrameBufferPixels();
    if (!pPixels)
        return;
    x0 = std::clamp(x0, 0, SCREEN_W);
    x1 = std::clamp(x1, 0, SCREEN_W);
    y0 = std::clamp(y0, 0, SCREEN_H);
    y1 = std::clamp(y1, 0, SCREEN_H);
    if (x1 <= x0 || y1 <= y0)
        return;
    // Rows are cleared one by one because a row of the buffer is SCREEN_W pixels long, usually
    // more than the rectangle is wide.
    for (INT32 y = y0; y < y1; ++y)
        std::memset(pPixels + static_cast<size_t>(y) * SCREEN_W + x0, 0,
                    static_cast<size_t>(x1 - x0) * sizeof(UINT16));
}

// The rate is the average since the window began: 25 frames in 500 ms give 50 frames per second
// and a frame time of 0.02 seconds. It is worked out anew on each call, and a window that has only
// just restarted rests on few frames.
void UpdateFrameRate()
{
    UINT32 uiNow = GetTickCount32();
    // The unsigned difference stays right when the tick count wraps past its 32-bit end. If no
    // tick has passed, rate and time become 0 instead of dividing by zero.
    UINT32 uiElapsed = uiNow - s_frame.uiTimingStart;
    s_frame.flFrameRate = uiElapsed ? float(s_frame.uiFrames) * 1000.0f / float(uiElapsed) : 0.0f;
    s_frame.flFrameTime = s_frame.flFrameRate > 0.0f ? 1.0f / s_frame.flFrameRate : 0.0f;
    if (s_frame.uiFrames > FRAME_RATE_WINDOW)
    {
        s_frame.uiTimingStart = uiNow;
        s_frame.uiFrames = 0;
    }
}

// With the sky shown, the sky pass is expected to cover the old picture, so the view is cleared
// only when that pass will not run. The test must stay in step with the condition on the sky pass
// in RenderFrame, or the view would be left with last frame's picture.
bool ShouldClear3DView(bool fSkyWorld)
{
    if (s_frame.fSkyShown)
        return s_frame.fForceClear || !GetQualitySwitch(QUALITY_SKY_PASS) || !fSkyWorld;
    return s_frame.fForceClear;
}

// A world pass starts on a fresh depth buffer in the 3D view. Where the view
// is not cleared, the depths of the last frame (or of the sky and the
// pre-render overlays drawn before the pass) would hide what the pass draws:
// a view that does not move would keep its first picture, and an animated
// texture on it would never change.
void ClearViewportDepth(srGERD* pDevice)
{
    VideoRect scaled = ScaleToDevice(s_frame.viewport);
    // The scissor confines the clear to the 3D view, so depths outside it stay. Colour is kept,
    // because the sky or pre-render overlays may already be there.
    pDevice->setScissor(scaled.x0, scaled.y0, scaled.x1, scaled.y1);
    pDevice->clear(false, true);
    pDevice->setScissor(0, 0, pDevice->getWidth(), pDevice->getHeight());
}

// Draws the level and, in the same pass, finds the node under the mouse. With picking off, or the
// mouse outside the view, the scene is drawn plainly and s_frame.pPicked keeps its value. The
// scene's own fog colour is kept, since it is the source GetFogColor reads from.
void RenderLevelWorld(srGERD* pDevice)
{
    srScene* pScene = WorldScene(GetWorld());
    srCamera* pCamera = WorldCamera(GetWorld());
    pDevice->setTextureReduction(s_frame.iTextureReduction);
    INT32 mx = 0, my = 0;
    GetMousePosition(&mx, &my);
    float px = 0, py = 0;
    if (s_frame.fPicking && ComputePickPoint(mx, my, s_frame.viewport, &px, &py))
    {
        // Drops a key left by SetPickKey, so that the pick starts without one.
        pDevice->setPickKey(nullptr);
        pDevice->pushPick(px, py);
        RenderScene(pScene, pCamera, &s_frame.viewport, true);
        s_frame.pPicked = pDevice->popPick();
        // Called after pPicked is stored, so that anything asking GetPickedNode from here on gets
        // this frame's node.
        GetLevelServices().UpdatePropPick();
    }
    else
        RenderScene(pScene, pCamera, &s_frame.viewport, true);
}

// Scenes are drawn from back to front, so the order of the calls decides what covers what. The
// cursor comes last and lies on top. It is inside the fOverlaysShown test, so hiding the overlays
// hides the cursor as well.
void RenderOverlays()
{
    srCamera* pCamera = s_overlay.p2DCamera;
    if (s_frame.fOverlaysShown)
    {
        // Drawn first, the full-screen overlay lies beneath the frame buffer tiles of
        // apOverlay[0]. Drawn in the later place, it covers everything but the cursor.
        if (!s_frame.fFullScreenOnTop)
            RenderScene(s_overlay.pFullScreenOverlay, pCamera, OverlayClip(), false);
        RenderScene(s_overlay.apOverlay[0], pCamera, nullptr, false);
        RenderScene(s_overlay.pUserOverlay, pCamera, nullptr, false);
        RenderScene(s_overlay.pSquareOverlay, s_overlay.pSquareCamera, OverlayClip(), false);
        if (s_frame.fFullScreenOnTop)
            RenderScene(s_overlay.pFullScreenOverlay, pCamera, OverlayClip(), false);
        if (s_frame.fCursorShown)
            RenderScene(GetMouseCursorScene(), pCamera, nullptr, false);
    }
}
} // namespace

// ---- state shared with start-up --------------------------------------------------

void ResetFrameState()
{
    s_frame.fPicking = true;
    s_frame.pPicked = nullptr;
    s_frame.uiFrames = 0;
    s_frame.uiTimingStart = GetTickCount32();
    DirtyCellGrid& grid = GetDirtyCells();
    // While a mark stands, InvalidateScreenRects and ClearViewportArea skip their flagging for
    // that buffer, so a leftover one would hold back new rectangles.
    grid.afWholeScreen[0] = grid.afWholeScreen[1] = false;
}

void ReleaseAllTransientOverlayNodes()
{
    for (INT32 i = 0; i < 2; ++i)
    {
        ReleaseTransientOverlayNodes(s_overlay.apPreRender[i]);
        ReleaseTransientOverlayNodes(s_overlay.apOverlay[i]);
    }
}

// ---- the overlay set ---------------------------------------------------------------

bool CreateOverlayScenes()
{
    s_overlay.pQuadBuilder = new (std::nothrow) srModeler();
    if (s_overlay.pQuadBuilder)
        s_overlay.pQuadBuilder->addReference();
    s_overlay.pUserOverlay = MakeScene("2D User Overlay Scene");
    s_overlay.pFullScreenOverlay = MakeScene("Full Screen Overlay Scene");
    s_overlay.apOverlay[0] = MakeScene("2D Overlay Scene (0)");
    s_overlay.apOverlay[1] = MakeScene("2D Overlay Scene (1)");
    s_overlay.pSquareOverlay = MakeScene("2D Square Overlay Scene");
    s_overlay.apPreRender[0] = MakeScene("2D Pre-render Overlay Scene (0)");
    s_overlay.apPreRender[1] = MakeScene("2D Pre-render Overlay Scene (1)");
    s_overlay.p2DCamera = MakeOverlayCamera("2D Overlay Camera", nullptr, 1.0);
    // Its parent is the square overlay scene, so that scene has to be made first.
    s_overlay.pSquareCamera =
        MakeOverlayCamera("2D Square Overlay Camera", s_overlay.pSquareOverlay, 0.75);

    s_overlay.pBlitMaterial = new (std::nothrow) srMaterial();
    if (s_overlay.pBlitMaterial)
    {
        srMaterial* m = s_overlay.pBlitMaterial;
        m->addReference();
        m->setName("Blit Rect Material");
        m->setDiffuse(1, 1, 1, 1);
        m->setAmbient(0, 0, 0, 0);
        m->setSpecular(0, 0, 0, 0);
        m->setEmissive(0, 0, 0, 0);
        m->setShininess(1.0f);
        m->setMode(1);
    }

    UINT16* pPixels = GetFrameBufferPixels();
    // The last argument is the row length in bytes, two for each 16-bit pixel.
    if (pPixels)
        s_overlay.pFrameSurface = new (std::nothrow)
            srColorSurface(SCREEN_W, SCREEN_H, GetPixelFormatCode(), pPixels, SCREEN_W * 2);
    if (!s_overlay.pFrameSurface)
        return false;
    s_overlay.pFrameSurface->addReference();

    // The surface node is built into this scene and held by it, so it cannot be made without it.
    if (!s_overlay.apOverlay[0])
        return false;
    s_overlay.pSurfaceNode = new (std::nothrow) dvSurface2D(
        s_overlay.pFrameSurface, SCREEN_W, SCREEN_H, s_overlay.apOverlay[0], OVERLAY_TILE_SIZE);
    if (!s_overlay.pSurfaceNode)
        return false;
    if (srGERD* pDevice = GetRenderDevice())
    {
        if (GetDeviceKind() == 2)
            s_overlay.pSurfaceNode->SetUpdateFlags(DV_SURFACE_UPDATE_WHOLE_TILES);
        (void)pDevice;
    }
    // Applies an offset that SetTexelBias may have stored while there was no node.
    s_overlay.pSurfaceNode->SetTexelOffset(s_frame.flTexelBias);
    return s_overlay.pSurfaceNode->IsValid();
}

// Gives back the references taken in CreateOverlayScenes, also after a partial failure. The picked
// node is only borrowed, so it is forgotten at the same time.
void ReleaseOverlayScenes()
{
    s_overlay.pSurfaceNode = nullptr; // released with its scene
    srReleaseRef(s_overlay.pQuadBuilder);
    srReleaseRef(s_overlay.pUserOverlay);
    srReleaseRef(s_overlay.pFullScreenOverlay);
    srReleaseRef(s_overlay.apOverlay[0]);
    srReleaseRef(s_overlay.apOverlay[1]);
    srReleaseRef(s_overlay.pSquareCamera);
    srReleaseRef(s_overlay.pSquareOverlay);
    srReleaseRef(s_overlay.apPreRender[0]);
    srReleaseRef(s_overlay.apPreRender[1]);
    srReleaseRef(s_overlay.p2DCamera);
    srReleaseRef(s_overlay.pBlitMaterial);
    srReleaseRef(s_overlay.pFrameSurface);
    s_frame.pPicked = nullptr;
}

srScene* GetUserOverlayScene()
{
    return s_overlay.pUserOverlay;
}
srScene* GetFullScreenOverlayScene()
{
    return s_overlay.pFullScreenOverlay;
}
// An index other than 0 or 1 gives null instead of reading past the array.
srScene* GetOverlayScene(INT32 iBuffer)
{
    return (iBuffer == 0 || iBuffer == 1) ? s_overlay.apOverlay[iBuffer] : nullptr;
}
srScene* GetSquareOverlayScene()
{
    return s_overlay.pSquareOverlay;
}
srScene* GetPreRenderScene(INT32 iBuffer)
{
    return (iBuffer == 0 || iBuffer == 1) ? s_overlay.apPreRender[iBuffer] : nullptr;
}
srCamera* Get2DOverlayCamera()
{
    return s_overlay.p2DCamera;
}
srCamera* GetSquareOverlayCamera()
{
    return s_overlay.pSquareCamera;
}
srMaterial* GetBlitRectMaterial()
{
    return s_overlay.pBlitMaterial;
}
srModeler* GetQuadBuilder()
{
    return s_overlay.pQuadBuilder;
}
srColorSurface* GetFrameBufferColorSurface()
{
    return s_overlay.pFrameSurface;
}
dvSurface2D* Get2DSurfaceNode()
{
    return s_overlay.pSurfaceNode;
}

void InitRenderFlags(UINT32* puiShaderWord)
{
    if (puiShaderWord)
        *puiShaderWord = DEFAULT_RENDER_FLAGS;
}

// ---- drawing -------------------------------------------------------------------------

VideoRect ScaleToDevice(const VideoRect& rect)
{
    srGERD* pDevice = GetRenderDevice();
    INT32 w = pDevice ? pDevice->getWidth() : SCREEN_W;
    INT32 h = pDevice ? pDevice->getHeight() : SCREEN_H;
    return {w * rect.x0 / SCREEN_W, h * rect.y0 / SCREEN_H, w * rect.x1 / SCREEN_W,
            h * rect.y1 / SCREEN_H};
}

// Draws one scene, inside pRect if one is given. A missing or empty scene returns before any
// device state is touched. With a null pRect the device's current viewport and scissor apply, so
// the caller must have left them right.
void RenderScene(srScene* pScene, srCamera* pCamera, const VideoRect* pRect, bool fKeepFog)
{
    srGERD* pDevice = GetRenderDevice();
    if (!pScene || !pScene->getFirstChild() || !pDevice)
        return;
    if (pRect)
        SetDeviceRect(pDevice, *pRect);
    // Scenes drawn this way take over the level's fog colour at each call, so a change of fog
    // reaches the overlays and the sky in the next frame.
    if (!fKeepFog)
    {
        srVector3T<float> fog = GetFogColor();
        pScene->setFogColor(fog.x, fog.y, fog.z);
    }
    pScene->render(pDevice, pCamera);
    // Flushed before the viewport is widened again, so that anything the renderers still hold is
    // drawn inside pRect.
    pDevice->flushRenderers();
    if (pRect)
        SetDeviceWhole(pDevice);
}

// Draws and finishes one frame: camera shake, interface and dirty cells, clear, pre-render
// overlays, sky, level, 2D overlays, then the buffer flip and clean-up. The order is what layers
// the picture. With video inactive, no device, an exclusive display or a closed window, the call
// does nothing and no frame is counted.
void RenderFrame()
{
    srGERD* pDevice = GetRenderDevice();
    if (!IsVideoActive() || !pDevice || IsExclusiveDisplay() || !IsDeviceWindowOpen())
        return;
    UpdateScrollClock();
    World* pLevelWorld = GetWorld();
    World* pSkyWorld = GetSkyWorld();
    bool fLevelWorld = WorldScene(pLevelWorld) != nullptr;
    bool fSkyWorld = WorldScene(pSkyWorld) != nullptr;

    // The shake moves the level camera for this frame only. The unshaken position is kept in
    // cameraAt and put back at the end: at x 100 with a shake of 2 the frame is drawn from 102 and
    // the camera returns to 100. A return added between the two places would leave the camera
    // displaced.
    float shake[3] = {0, 0, 0};
    bool fShaking = fLevelWorld && GetObjectServices().CameraShakeOffset(shake);
    srVector3T<float> cameraAt{0, 0, 0};
    if (fShaking)
    {
        float at[3] = {0, 0, 0};
        GetWorldServices().GetGDCameraPosition(at);
        cameraAt = {at[0], at[1], at[2]};
        float shaken[3] = {at[0] + shake[0], at[1] + shake[1], at[2] + shake[2]};
        SetWorldCameraPosition(pLevelWorld, shaken);
    }

    // Fog colour if fog is on, otherwise the level's light colour, and black without a level.
    srVector3T<float> clear{0, 0, 0};
    if (fLevelWorld)
        clear = IsFogEnabled() ? GetFogColor() : GetWorldLightColor(pLevelWorld);
    pDevice->setClearColor(clear.x, clear.y, clear.z, 1.0f);

    PollMouseCursor();
    UpdateMouseRegionHelp();
    // Runs before FlushDirtyCells, so that cells the interface flags now reach the surface node in
    // this frame and not the next.
    GetInterfaceServices().UpdateInterfaceFrame();
    FlushDirtyCells();

    pDevice->resetStatistics();
    pDevice->beginFrame();
    TickEnvironmentClock();

    if (ShouldClear3DView(fSkyWorld))
    {
        // Only the 3D view is cleared, in colour and depth. The scissor is opened to the whole
        // device again for the passes that set none.
        VideoRect scaled = ScaleToDevice(s_frame.viewport);
        pDevice->setScissor(scaled.x0, scaled.y0, scaled.x1, scaled.y1);
        pDevice->clear(true, true);
        pDevice->setScissor(0, 0, pDevice->getWidth(), pDevice->getHeight());
    }

    DirtyCellGrid& grid = GetDirtyCells();
    // The other buffer's scene goes first and the current one over it; the exclusive or turns 0
    // into 1 and 1 into 0.
    RenderScene(s_overlay.apPreRender[grid.iBuffer ^ 1], s_overlay.p2DCamera, nullptr, false);
    RenderScene(s_overlay.apPreRender[grid.iBuffer], s_overlay.p2DCamera, nullptr, false);

    // The reduction applies to the world passes only. It is set back to 0 below, so that the
    // overlays are drawn at full texture detail.
    pDevice->setTextureReduction(s_frame.iTextureReduction);
    if (GetQualitySwitch(QUALITY_SKY_PASS) && fSkyWorld && s_frame.fSkyShown)
    {
        ClearViewportDepth(pDevice);
        RenderScene(WorldScene(pSkyWorld), WorldCamera(pSkyWorld), &s_frame.viewport, false);
    }
    if (fLevelWorld && s_frame.fLevelShown)
    {
        // The second depth clear keeps the sky just drawn from hiding parts of the level.
        ClearViewportDepth(pDevice);
        RenderLevelWorld(pDevice);
    }
    pDevice->setTextureReduction(0);

    RenderOverlays();
    pDevice->endFrame();

    if (s_frame.fScreenshot)
    {
        // Taken after endFrame, when the overlays are in the picture too. Clearing the request
        // afterwards gives one picture for each request.
        TakeScreenshot();
        s_frame.fScreenshot = false;
    }

    FlipDirtyBuffer(grid);
    ++s_frame.uiFrames;
    // The buffer index is read again after the flip. If it went from 0 to 1, the older nodes of
    // buffer 1 are released, while those just drawn from buffer 0 stay for one more frame.
    // Releasing before the flip would drop the newest nodes instead.
    ReleaseTransientOverlayNodes(s_overlay.apPreRender[grid.iBuffer]);
    ReleaseTransientOverlayNodes(s_overlay.apOverlay[grid.iBuffer]);
    UpdateFrameRate();

    if (fShaking)
        SetWorldCameraPosition(pLevelWorld, &cameraAt.x);
}

void RenderFrameEntry()
{
    RenderFrame();
}

// Draws the level, and the sky on request, outside the normal frame and scales the result into
// pSurface. There are no overlays and no picking. A null pRect means the current 3D view. False
// means no device, no surface or a buffer that could not be locked.
bool RenderWorldToSurface(srColorSurface* pSurface, const VideoRect* pRect, bool fWithSky)
{
    srGERD* pDevice = GetRenderDevice();
    if (!pDevice || !pSurface)
        return false;
    pDevice->beginFrame();
    pDevice->setTextureReduction(s_frame.iTextureReduction);
    pDevice->setScissor(0, 0, pDevice->getWidth(), pDevice->getHeight());
    VideoRect scaled = ScaleToDevice(pRect ? *pRect : s_frame.viewport);
    pDevice->setViewPort(scaled.x0, scaled.y0, scaled.x1, scaled.y1);
    World* pLevelWorld = GetWorld();
    World* pSkyWorld = GetSkyWorld();
    srVector3T<float> clear{0, 0, 0};
    // The fixed colour wins over the level's light colour, and without either the background is
    // black.
    if (IsFixedColorMode())
        clear = GetFixedColor();
    else if (pLevelWorld != nullptr)
        clear = GetWorldLightColor(pLevelWorld);
    pDevice->setClearColor(clear.x, clear.y, clear.z, 1.0f);
    // While the mesh depth flag is set, depth is cleared to 0 instead of 1. The value is put back
    // to 1 after the frame, because the clears in RenderFrame set no depth value of their own and
    // use the last one given.
    bool fDepthChanged = IsMeshDepthFlagSet();
    if (fDepthChanged)
        pDevice->setClearDepth(0.0f);
    pDevice->clear(true, true);
    if (fWithSky && GetQualitySwitch(QUALITY_SKY_PASS) && WorldScene(pSkyWorld))
        WorldScene(pSkyWorld)->render(pDevice, WorldCamera(pSkyWorld));
    if (srScene* pLevel = WorldScene(pLevelWorld))
        pLevel->render(pDevice, WorldCamera(pLevelWorld));
    pDevice->endFrame();
    if (fDepthChanged)
        pDevice->setClearDepth(1.0f);
    pDevice->flushRenderers();
    pDevice->setTextureReduction(0);
    if (pRect)
        pDevice->setViewPort(0, 0, pDevice->getWidth(), pDevice->getHeight());
    srColorSurface* pFrame = pDevice->lockBuffer();
    if (!pFrame)
        return false;
    // The box filter averages source pixels when the picture shrinks. The locked buffer is handed
    // over whole, without pRect. It must be unlocked before returning.
    pSurface->setFilter(srBoxFilter::sGet());
    pSurface->copyScaled(*pFrame);
    pDevice->unlockBuffer();
    return true;
}

// ---- dirty cells -----------------------------------------------------------------------

void InvalidateScreenRect(INT32 x0, INT32 y0, INT32 x1, INT32 y1, UINT32 uiFlags)
{
    (void)uiFlags;
    FlagDirtyRect(GetDirtyCells(), x0, y0, x1, y1);
}

// The whole-screen mark is tested again before each rectangle, and once it stands the rest are
// skipped, as they could add nothing. A null array or a count of 0 or less does nothing.
void InvalidateScreenRects(const VideoRect* pRects, INT32 iCount, UINT32 uiFlags)
{
    DirtyCellGrid& grid = GetDirtyCells();
    for (INT32 i = 0; pRects && i < iCount; ++i)
    {
        if (grid.afWholeScreen[grid.iBuffer])
            break;
        InvalidateScreenRect(pRects[i].x0, pRects[i].y0, pRects[i].x1, pRects[i].y1, uiFlags);
    }
}

// Old cells are cleared before the whole screen is flagged; the other way round, the new flags
// would be lost. The pixels themselves are kept, unlike in ResetScreen.
void InvalidateScreen()
{
    ClearDirtyCells(GetDirtyCells());
    ReleaseAllTransientOverlayNodes();
    InvalidateScreenRect(0, 0, SCREEN_W, SCREEN_H, 0);
}

void InvalidateScreenAll()
{
    InvalidateScreen();
}

// Hands the changed parts of the frame buffer to the surface node, as merged rectangles and not
// cell by cell. The buffer stays locked while the node reads from it. With nothing dirty it
// returns without locking.
void FlushDirtyCells()
{
    DirtyCellGrid& grid = GetDirtyCells();
    if (grid.uiDirtyCount == 0)
        return;
    UINT32 uiPitch = 0;
    LockFrameBuffer(&uiPitch);
    srGERD* pDevice = GetRenderDevice();
    dvSurface2D* pNode = s_overlay.pSurfaceNode;
    MergeDirtyCells(grid,
                    [pDevice, pNode](INT32 x0, INT32 y0, INT32 x1, INT32 y1)
                    {
                        if (pNode)
                            pNode->UpdateRect(pDevice, x0, y0, x1, y1);
                    });
    UnlockFrameBuffer();
}

// ---- viewport ---------------------------------------------------------------------------

void SetViewport3D(INT32 x0, INT32 y0, INT32 x1, INT32 y1)
{
    srGERD* pDevice = GetRenderDevice();
    if (pDevice && pDevice->isWindowOpen())
        pDevice->flush();
    s_frame.viewport = {x0, y0, x1 + 1, y1 + 1};
    double fx0 = double(x0) / SCREEN_W, fy0 = double(y0) / SCREEN_H;
    double fx1 = double(x1 + 1) / SCREEN_W, fy1 = double(y1 + 1) / SCREEN_H;

    srCamera* pCamera = WorldScene(GetWorld()) ? WorldCamera(GetWorld()) : nullptr;
    if (pCamera)
    {
        // Setting the full view of 85 by 71 degrees first gives the edges that the fractions are
        // measured from. Starting from the plane of an earlier call would cut the view down again
        // each time.
        pCamera->setViewPlane(85.0 * PI / 180.0, 71.0 * PI / 180.0);
        double l, b, r, t;
        pCamera->getViewPlane(l, b, r, t);
        // With l -0.9 and r 0.9, a rectangle over the left half of the screen has fractions 0 and
        // 0.5 and gets the plane from -0.9 to 0. Vertically the fractions are reversed, because
        // screen y grows downwards and the view plane upwards.
        double left = l + fx0 * (r - l), right = l + fx1 * (r - l);
        double bottom = b + (1 - fy1) * (t - b), top = b + (1 - fy0) * (t - b);
        pCamera->setViewPlane(left, bottom, right, top, 1.0);
        // The sky uses the same plane, so that it lines up with the level in front of it.
        if (srCamera* pSky = WorldScene(GetSkyWorld()) ? WorldCamera(GetSkyWorld()) : nullptr)
            pSky->setViewPlane(left, bottom, right, top, 1.0);
        // The wobble works on the world camera's field of view.
        if (GetWorldServices().IsWobbleActive())
            UpdateCameraWobble(pCamera, 1);
    }
}

// Stores the corners as given, with no step from inclusive to exclusive as in SetViewport3D, and
// leaves the cameras' view planes alone.
void SetDeviceViewport(INT32 x0, INT32 y0, INT32 x1, INT32 y1)
{
    const VideoRect& v = s_frame.viewport;
    if (v.x0 == x0 && v.y0 == y0 && v.x1 == x1 && v.y1 == y1)
        return;
    s_frame.viewport = {x0, y0, x1, y1};
    if (srGERD* pDevice = GetRenderDevice())
    {
        VideoRect scaled = ScaleToDevice(s_frame.viewport);
        pDevice->setViewPort(scaled.x0, scaled.y0, scaled.x1, scaled.y1);
    }
}

// Fractions of the virtual screen; a view over the whole screen gives 0, 0, 1, 1. A null pointer
// skips that value.
void GetViewportFractions(float* pflX0, float* pflY0, float* pflX1, float* pflY1)
{
    const VideoRect& v = s_frame.viewport;
    if (pflX0)
        *pflX0 = float(v.x0) / SCREEN_W;
    if (pflY0)
        *pflY0 = float(v.y0) / SCREEN_H;
    if (pflX1)
        *pflX1 = float(v.x1) / SCREEN_W;
    if (pflY1)
        *pflY1 = float(v.y1) / SCREEN_H;
}

const VideoRect& GetViewportRect()
{
    return s_frame.viewport;
}

// Maps the mouse to -1 to 1 across the view, with y pointing up. In a view from 0 to 200 by 0 to
// 100 the halves are 100 and 50, so the mouse at 150, 25 gives 0.5, 0.5. On false the outputs are
// not written.
bool ComputePickPoint(INT32 mx, INT32 my, const VideoRect& v, float* pflX, float* pflY)
{
    if (mx < v.x0 || mx > v.x1 || my < v.y0 || my > v.y1)
        return false;
    INT32 hw = (v.x1 - v.x0) / 2;
    INT32 hh = (v.y1 - v.y0) / 2;
    // A view less than two pixels wide or high has a half of 0 and would divide by zero.
    if (hw == 0 || hh == 0)
        return false;
    if (pflX)
        *pflX = float(mx - hw - v.x0) / float(hw);
    if (pflY)
        *pflY = -(float(my - hh - v.y0) / float(hh));
    return true;
}

// ---- overlay nodes and the frame buffer ---------------------------------------------

void ReleaseTransientOverlayNodes(srScene* pScene)
{
    if (!pScene)
        return;
    srNode* pChild = pScene->getFirstChild();
    while (pChild)
    {
        // Read before the release, which may destroy the child and its link to the next one.
        srNode* pNext = pChild->getNextSibling();
        if (IsTransientOverlayNode(pChild))
            pChild->release();
        pChild = pNext;
    }
}

void ClearFrameBuffer()
{
    ZeroFrameBufferRect(0, 0, SCREEN_W, SCREEN_H);
}

void ClearFrameBufferRect(INT32 x0, INT32 y0, INT32 x1, INT32 y1)
{
    ZeroFrameBufferRect(x0, y0, x1, y1);
}

// Zeroes the 3D view's part of the frame buffer and flags it, unless the current buffer is already
// marked as wholly dirty.
void ClearViewportArea()
{
    const VideoRect& v = s_frame.viewport;
    ZeroFrameBufferRect(v.x0, v.y0, v.x1, v.y1);
    DirtyCellGrid& grid = GetDirtyCells();
    if (!grid.afWholeScreen[grid.iBuffer])
        InvalidateScreenRect(v.x0, v.y0, v.x1, v.y1, 0);
}

// Does what InvalidateScreen does and also zeroes the pixels.
void ResetScreen()
{
    ClearFrameBuffer();
    ClearDirtyCells(GetDirtyCells());
    ReleaseAllTransientOverlayNodes();
    InvalidateScreenRect(0, 0, SCREEN_W, SCREEN_H, 0);
}

// Mind the order: height comes before width. These are the fixed virtual size and the 16 bits of a
// frame buffer pixel, not the size of the device.
void GetScreenSize(INT32* piHeight, INT32* piWidth, INT32* piDepth)
{
    if (piHeight)
        *piHeight = SCREEN_H;
    if (piWidth)
        *piWidth = SCREEN_W;
    if (piDepth)
        *piDepth = 16;
}

// ---- drawing outside the frame --------------------------------------------------------

void SetDeviceFlag(srGERD* pDevice, bool fOn)
{
    if (!pDevice)
        return;
    // The device offers only a toggle, so the state is compared before each step. The limit of two
    // tries keeps a device that refuses the change from looping forever.
    for (int i = 0; i < 2 && pDevice->isEnabled(SR_ENABLE_PRESENT) != fOn; ++i)
        pDevice->toggle(SR_ENABLE_PRESENT);
}

void SetDeviceFlag(bool fOn)
{
    SetDeviceFlag(GetRenderDevice(), fOn);
}

void FlipFrame(srGERD* pDevice)
{
    if (!pDevice)
        return;
    // ClearScreenBlue leaves presenting switched off, so it has to be on again before the flip.
    SetDeviceFlag(pDevice, true);
    pDevice->flipFrame();
}

void FlipFrame()
{
    FlipFrame(GetRenderDevice());
}

void ClearScreenBlue(srGERD* pDevice)
{
    if (!pDevice)
        return;
    SetDeviceFlag(pDevice, false);
    pDevice->setClearColor(0, 0, 1, 1);
    pDevice->setAmbientLight(1, 1, 1, 1);
    pDevice->beginFrame();
    pDevice->setScissor(0, 0, pDevice->getWidth(), pDevice->getHeight());
    pDevice->clear(true, true);
    pDevice->endFrame();
}

void ClearScreenBlue()
{
    ClearScreenBlue(GetRenderDevice());
}

// Draws a single node and returns the device's count of visible samples for it. A missing device,
// camera or node gives 0, the same answer as for a node that is wholly hidden.
INT32 MeasureNodeVisibility(srGERD* pDevice, srCamera* pCamera, srNode* pNode)
{
    if (!pDevice || !pNode || !pCamera)
        return 0;
    // Work still held from earlier drawing is flushed before the counters are reset, or it would
    // be counted as this node's.
    pDevice->flushRenderers();
    pDevice->resetStatistics();
    pDevice->beginFrame();
    pDevice->setCamera(pCamera);
    srTraverseInfo traversal;
    traversal.pCamera = pCamera;
    pNode->traverse(traversal);
    srProcessInfo process;
    process.pDevice = pDevice;
    process.pCamera = pCamera;
    for (INT32 i = 0; i < traversal.iCount; ++i)
        traversal.pEntries[i].pNode->process(process, 0);
    pDevice->endFrame();
    // The node's own drawing must be flushed before the count is read.
    pDevice->flushRenderers();
    return pDevice->getStatistics().iVisibleSamples;
}

INT32 MeasureNodeVisibility(srNode* pNode)
{
    return MeasureNodeVisibility(GetRenderDevice(), WorldCamera(GetWorld()), pNode);
}

// Presenting is off during the measurement, so the probe is not shown. It is switched on
// afterwards whatever its state was before.
INT32 MeasureNodeVisibilityMGS(srNode* pNode)
{
    SetDeviceFlag(false);
    INT32 iCount = MeasureNodeVisibility(pNode);
    SetDeviceFlag(true);
    return iCount;
}

bool CanLockBuffer()
{
    srGERD* pDevice = GetRenderDevice();
    return pDevice && pDevice->canLockBuffer();
}

// ---- textures and device settings ------------------------------------------------------

void SetTextureReduction(INT32 iLevel)
{
    if (iLevel == s_frame.iTextureReduction)
        return;
    if (srGERD* pDevice = GetRenderDevice())
    {
        pDevice->invalidateTextures();
        pDevice->invalidateTextureCache();
    }
    s_frame.iTextureReduction = iLevel;
}

INT32 GetTextureReduction()
{
    return s_frame.iTextureReduction;
}

// A size below MIN_TEXTURE_CACHE is ignored without notice: a request for 4 MiB leaves the old
// size in force.
void SetTextureCacheSize(UINT32 uiBytes)
{
    if (uiBytes < MIN_TEXTURE_CACHE || uiBytes == s_frame.uiTextureCacheSize)
        return;
    if (srGERD* pDevice = GetRenderDevice())
    {
        pDevice->invalidateTextures();
        pDevice->invalidateTextureCache();
        pDevice->setTextureCacheSize(uiBytes);
    }
    s_frame.uiTextureCacheSize = uiBytes;
}

UINT32 GetTextureCacheSize()
{
    return s_frame.uiTextureCacheSize;
}

void SetSwapInterval(bool fOn)
{
    s_frame.fSwapInterval = fOn;
    if (srGERD* pDevice = GetRenderDevice())
        pDevice->setSwapInterval(fOn ? 1 : 0);
}

void InvalidateTextureCache()
{
    if (srGERD* pDevice = GetRenderDevice())
        pDevice->invalidateTextureCache();
}

bool IsWireframe()
{
    srGERD* pDevice = GetRenderDevice();
    return pDevice && pDevice->getPolygonMode() == SR_POLYGON_WIREFRAME;
}

// Wireframe lines do not cover the old picture. With the sky pass off, ShouldClear3DView asks for
// a clear while the sky is shown, which wipes the last frame behind them. A second call with true
// finds the pass already off and keeps the memory that it must be restored.
void SetWireframe(bool fOn)
{
    srGERD* pDevice = GetRenderDevice();
    if (!pDevice)
        return;
    if (fOn)
    {
        pDevice->setPolygonMode(SR_POLYGON_WIREFRAME);
        if (GetQualitySwitch(QUALITY_SKY_PASS))
        {
            QualityOff(QUALITY_SKY_PASS);
            s_frame.fSkySuspendedByWireframe = true;
        }
    }
    else
    {
        pDevice->setPolygonMode(SR_POLYGON_FILLED);
        if (s_frame.fSkySuspendedByWireframe)
        {
            QualityOn(QUALITY_SKY_PASS);
            s_frame.fSkySuspendedByWireframe = false;
        }
    }
}

// Read from the level scene and clamped to 0 to 1 for each channel; black without a level.
srVector3T<float> GetFogColor()
{
    srScene* pScene = WorldScene(GetWorld());
    if (!pScene)
        return {0, 0, 0};
    return Clamped(pScene->getFogColor());
}

// The colour is kept in the scenes and not in the frame state, so without a level GetFogColor
// still returns black. Values are stored unclamped and limited only when read.
void SetFogColor(const srVector3T<float>& colour)
{
    if (srGERD* pDevice = GetRenderDevice())
    {
        // Flushed first, so that pending drawing is finished with the old fog colour.
        pDevice->flush();
        pDevice->setFogColor(colour.x, colour.y, colour.z);
    }
    if (srScene* pLevel = WorldScene(GetWorld()))
        pLevel->setFogColor(colour.x, colour.y, colour.z);
    if (srScene* pSky = WorldScene(GetSkyWorld()))
        pSky->setFogColor(colour.x, colour.y, colour.z);
}

// ---- picking ---------------------------------------------------------------------------

void EnablePicking(bool fOn)
{
    s_frame.fPicking = fOn;
    if (!fOn)
        s_frame.pPicked = nullptr;
}

bool IsPickingEnabled()
{
    return s_frame.fPicking;
}

srNode* GetPickedNode()
{
    return s_frame.pPicked;
}

void SetPickedNode(srNode* pNode)
{
    s_frame.pPicked = pNode;
}

void SetPickKey(srNode* pKey)
{
    if (srGERD* pDevice = GetRenderDevice())
        pDevice->setPickKey(pKey);
}

// ---- overlay settings -------------------------------------------------------------------

void SetFullScreenOverlayOnTop(bool fOnTop)
{
    s_frame.fFullScreenOnTop = fOnTop;
}

// Null takes the clip away. The rectangle is copied, so the caller's need not outlive the call.
// RenderOverlays applies it to the full-screen and square overlays only.
void SetOverlayClipRect(const VideoRect* pRect)
{
    s_frame.fHasOverlayClip = pRect != nullptr;
    if (pRect)
        s_frame.overlayClip = *pRect;
}

// Nothing is remembered if there is no surface node yet, so this has to be called after
// CreateOverlayScenes.
void SetOverlayMode(bool fOn)
{
    if (s_overlay.pSurfaceNode)
        s_overlay.pSurfaceNode->SetFiltering(fOn);
}

// Copies the whole source to x, y in the frame surface. No cells are flagged here, and
// FlushDirtyCells passes on flagged ones only.
void BlitToOverlaySurface(const srColorSurface* pSurface, INT32 x, INT32 y)
{
    if (!pSurface || !s_overlay.pFrameSurface)
        return;
    srRect whole = {0, 0, pSurface->getWidth(), pSurface->getHeight()};
    s_overlay.pFrameSurface->copyRect(*pSurface, whole, x, y);
}

void SetTexelBias(float flBias)
{
    if (s_overlay.pSurfaceNode)
        s_overlay.pSurfaceNode->SetTexelOffset(flBias);
    s_frame.flTexelBias = flBias;
}

float GetTexelBias()
{
    return s_frame.flTexelBias;
}

void ForceFullRedraw() {}

void RequestOverlayRedraw() {}

void SetLevelWorldShown(bool fShown)
{
    s_frame.fLevelShown = fShown;
}
void SetSkyShown(bool fShown)
{
    s_frame.fSkyShown = fShown;
}
void SetForceClear(bool fForce)
{
    s_frame.fForceClear = fForce;
}
bool IsLevelWorldShown()
{
    return s_frame.fLevelShown;
}
bool IsSkyShown()
{
    return s_frame.fSkyShown;
}
bool IsForceClear()
{
    return s_frame.fForceClear;
}
void SetOverlaysShown(bool fShown)
{
    s_frame.fOverlaysShown = fShown;
}
void SetCursorShown(bool fShown)
{
    s_frame.fCursorShown = fShown;
}
bool IsMouseCursorShown()
{
    return s_frame.fCursorShown;
}
// Served at the end of the next frame that RenderFrame really draws; several requests before that
// give one picture.
void RequestScreenshot()
{
    s_frame.fScreenshot = true;
}

float GetFrameRate()
{
    return s_frame.flFrameRate;
}
// In seconds, and 0 while no rate could be measured.
float GetFrameTime()
{
    return s_frame.flFrameTime;
}
// The count of the current timing window, which falls back to 0, so it cannot serve as a running
// frame number.
UINT32 GetFrameCount()
{
    return s_frame.uiFrames;
}
INT32 GetFrameBufferIndex()
{
    return GetDirtyCells().iBuffer;
}
