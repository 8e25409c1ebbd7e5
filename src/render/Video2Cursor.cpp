// The mouse cursor: a textured quad in its own scene, drawn over everything,
// that follows the system cursor. The system cursor sits at the top-left
// corner of the cursor image; the game's mouse point is that corner plus the
// hot spot.

#include <SDL2/SDL.h>

#include <algorithm>
#include <new>

#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Input.h"
#include "platform/VideoObject.h"
#include "render/Video2.h"
#include "render/dvMeshModel.h"
#include "render/dvModelInstance.h"
#include "sr/srColorSurface.h"
#include "sr/srScene.h"
#include "sr/srTexture.h"

namespace
{
// Keeps one cursor state in step with the system cursor and draws it as a quad.
// CreateMouseCursorScene has to run first; after that an image goes into a 16-bit surface,
// RefreshMouseCursor makes the texture follow, and PollMouseCursor reads the position through the
// current SystemCursor and hands it to SetCursorScenePosition, which places the quad. Queries such
// as GetMousePosition poll first, while GetCursorState gives the stored values. Coordinates are in
// a 640 x 480 space whatever the window size.
constexpr INT32 SCREEN_W = 640;
constexpr INT32 SCREEN_H = 480;
constexpr INT32 CURSOR_SIDE = 128;
// Drawn after everything else and over it.
constexpr float CURSOR_DEPTH_VALUE = -100000.0f;

struct CursorState
{
    srColorSurface* pSurface = nullptr; // a reference is held
    srScene* pScene = nullptr;          // a reference is held
    dvModelInstance2D* pNode = nullptr; // held by the scene
    srTexture* pTexture = nullptr;      // the cursor texture; a reference is held
    // The corner starts at (640, 480), just past the lower right, so the quad is out of sight
    // until a poll moves it.
    INT32 cx = SCREEN_W, cy = SCREEN_H;
    INT32 hx = 0, hy = 0;
    UINT16 usWidth = 0, usHeight = 0;
    // The size last passed to ResizeCursorSurface, not the texture side; -1 matches no real size,
    // so the first request is carried out.
    INT32 iAskedWidth = -1, iAskedHeight = -1;
    UINT32 uiMoveTick = 0;
    bool fSystemCursorShown = false;
};

CursorState s_cursor;

// The window system's cursor. A warp is not seen by the hook until the
// window system reports the motion, so the warped point counts until then.
class WindowSystemCursor : public SystemCursor
{
  public:
    void GetPosition(INT32& x, INT32& y) override
    {
        INT32 hookX = 0, hookY = 0;
        GetHookMousePosition(hookX, hookY);
        // While the hook still reports the point it had when the warp was made, the warp target is
        // the answer. With the hook at (100, 100) and a warp to (300, 200), (300, 200) is returned
        // until the hook reports some other point.
        if (m_fWarped && hookX == m_iHookX && hookY == m_iHookY)
        {
            x = m_iWarpX;
            y = m_iWarpY;
            return;
        }
        m_fWarped = false;
        x = hookX;
        y = hookY;
    }
    void SetPosition(INT32 x, INT32 y) override
    {
        // Has to be read before the warp, since GetPosition compares against the hook position
        // from before it.
        GetHookMousePosition(m_iHookX, m_iHookY);
        m_iWarpX = x;
        m_iWarpY = y;
        m_fWarped = true;
        auto* pWindow = static_cast<SDL_Window*>(GetMainWindow());
        if (!pWindow)
            return;
        int w = 0, h = 0;
        SDL_GetWindowSize(pWindow, &w, &h);
        // From 640 x 480 to window size: in a 1280 x 960 window x = 320 becomes 640. The
        // multiplication comes first because x / SCREEN_W alone would truncate to 0.
        SDL_WarpMouseInWindow(pWindow, x * w / SCREEN_W, y * h / SCREEN_H);
    }
    void Show(bool fShow) override
    {
        if (SDL_WasInit(SDL_INIT_VIDEO))
            SDL_ShowCursor(fShow ? SDL_ENABLE : SDL_DISABLE);
    }

  private:
    bool m_fWarped = false;
    INT32 m_iWarpX = 0, m_iWarpY = 0;
    INT32 m_iHookX = 0, m_iHookY = 0;
};

WindowSystemCursor s_windowCursor;
SystemCursor* s_pSystemCursor = &s_windowCursor;

INT32 CursorPixelType(INT32 iFormatCode)
{
    switch (iFormatCode)
    {
    case PIXEL_FORMAT_565:
    case PIXEL_FORMAT_555:
    case PIXEL_FORMAT_1555:
        return iFormatCode;
    default:
        return -1;
    }
}

// A new cursor quad over the whole cursor surface, replacing the old one.
bool MakeCursorQuad(const char* zNodeName, const char* zMeshName)
{
    if (!s_cursor.pSurface || !s_cursor.pScene)
        return false;
    INT32 iSide = s_cursor.pSurface->getWidth();
    float b = GetTexelBias() / float(iSide);
    dvModelInstance2D* pNode =
        Video2DMakePolygonBrush(s_cursor.pScene, s_cursor.pSurface, float(iSide) / SCREEN_W,
                                float(iSide) / SCREEN_H, b, b, 1, 1, true);
    if (!pNode)
        return false;
    if (s_cursor.pNode)
        s_cursor.pNode->release();
    s_cursor.pNode = pNode;
    pNode->setName(zNodeName);
    auto* pMesh = static_cast<dvMeshModel*>(pNode->getModel());
    if (zMeshName)
        pMesh->setName(zMeshName);
    // Kept apart from the mesh so that RefreshMouseCursor can reach it and SetCursorMeshTexture
    // can put it back after another texture was shown.
    srAssignRef(s_cursor.pTexture, pMesh->getTexture(0));
    pMesh->setDepthValue(CURSOR_DEPTH_VALUE);
    pMesh->setChanged(SR_MODEL_GEOMETRY_CHANGED);
    return true;
}

// Moves the corner by the change in hot spot so that the mouse point stays put: corner (100, 100)
// with hot spot (0, 0) becomes (90, 95) for hot spot (10, 5). The new hot spot is stored last
// because the target is worked out from the old one.
void MoveSystemCursorForHotSpot(INT32 iHotX, INT32 iHotY)
{
    // From where the cursor is now, not from where the last frame saw it.
    PollMouseCursor();
    s_pSystemCursor->SetPosition(s_cursor.cx + s_cursor.hx - iHotX,
                                 s_cursor.cy + s_cursor.hy - iHotY);
    PollMouseCursor();
    s_cursor.hx = iHotX;
    s_cursor.hy = iHotY;
}
} // namespace

// Null selects the built-in cursor and is also what is returned when that one was in use, so a
// caller can restore the former state by passing the result back. The pointer is only kept, not
// owned.
SystemCursor* SetSystemCursor(SystemCursor* pCursor)
{
    SystemCursor* pPrevious = s_pSystemCursor == &s_windowCursor ? nullptr : s_pSystemCursor;
    s_pSystemCursor = pCursor ? pCursor : &s_windowCursor;
    return pPrevious;
}

bool CreateCursorSurface()
{
    INT32 iType = CursorPixelType(GetPixelFormatCode());
    if (iType < 0)
    {
        DEBUG_MSG("Pixel format is undefined or unsupported!");
        return false;
    }
    srColorSurface* pSurface = new (std::nothrow) srColorSurface(CURSOR_SIDE, CURSOR_SIDE, iType);
    if (!pSurface || !pSurface->isValid())
    {
        delete pSurface;
        return false;
    }
    pSurface->clear(0);
    srAssignRef(s_cursor.pSurface, pSurface);
    return true;
}

bool CreateMouseCursorScene()
{
    if (!s_cursor.pSurface && !CreateCursorSurface())
        return false;
    if (!s_cursor.pScene)
    {
        srScene* pScene = new (std::nothrow) srScene();
        if (!pScene)
            return false;
        pScene->setName("Mouse Cursor Scene");
        pScene->setColor(0, 0, 0);
        pScene->setFogColor(0, 0, 0);
        srAssignRef(s_cursor.pScene, pScene);
    }
    s_cursor.pSurface->clear(0);
    if (!MakeCursorQuad("MouseInit", nullptr))
        return false;
    SetCursorScenePosition(SCREEN_W, SCREEN_H, true);
    return true;
}

void ReleaseMouseCursorNode()
{
    s_cursor.pNode = nullptr; // released with its scene
    srReleaseRef(s_cursor.pScene);
    srReleaseRef(s_cursor.pTexture);
    srReleaseRef(s_cursor.pSurface);
    // After the releases, as it wipes the pointers; it also resets the asked size to -1 so that
    // the next resize is not skipped.
    s_cursor = CursorState();
}

srScene* GetMouseCursorScene()
{
    return s_cursor.pScene;
}

srColorSurface* GetCursorSurface()
{
    return s_cursor.pSurface;
}

dvModelInstance2D* GetCursorNode()
{
    return s_cursor.pNode;
}

void GetCursorState(INT32* pcx, INT32* pcy, INT32* phx, INT32* phy)
{
    if (pcx)
        *pcx = s_cursor.cx;
    if (pcy)
        *pcy = s_cursor.cy;
    if (phx)
        *phx = s_cursor.hx;
    if (phy)
        *phy = s_cursor.hy;
}

bool ResizeCursorSurface(INT32 w, INT32 h)
{
    if (w == s_cursor.iAskedWidth && h == s_cursor.iAskedHeight)
        return true;
    INT32 iSide = OverlayTextureSide(std::max(w, h));
    if (!s_cursor.pSurface || iSide == 0 || !s_cursor.pSurface->resize(iSide, iSide))
    {
        DEBUG_MSG("Failed to resize mouse cursor surface!");
        return false;
    }
    s_cursor.iAskedWidth = w;
    s_cursor.iAskedHeight = h;
    if (!MakeCursorQuad("MouseResize", "Mouse Cursor Mesh"))
        return false;
    // The quad is placed by its centre, which depends on the surface size, so the same corner
    // needs a new location. The cursor has not moved, so the time is not noted.
    SetCursorScenePosition(s_cursor.cx, s_cursor.cy, false);
    return true;
}

bool SetMouseCursorFromVideoObject(VideoObject* pObject, UINT16 usFrame, INT32 iHotX, INT32 iHotY)
{
    if (!VideoObjectsInitialized() || !pObject)
        return false;
    ImageFrame frame{};
    if (!GetVideoObjectFrameInfo(pObject, &frame, usFrame))
    {
        DEBUG_MSG("Failed to get mouse DVG size information.");
        return false;
    }
    if (!ResizeCursorSurface(frame.usWidth + 1, frame.usHeight + 1))
        return false;
    if (iHotX != s_cursor.hx || iHotY != s_cursor.hy)
        MoveSystemCursorForHotSpot(iHotX, iHotY);
    s_cursor.usWidth = frame.usWidth;
    s_cursor.usHeight = frame.usHeight;
    // The frame is drawn with transparency, so the former image would show through without this.
    ClearCursorSurface();
    bool fDrawn = BlitVideoObjectFrame(pObject, usFrame, s_cursor.pSurface, 0, 0);
    RefreshMouseCursor();
    return fDrawn;
}

UINT8* GetCursorSurfacePixels(UINT32* puiPitch)
{
    if (!s_cursor.pSurface)
        return nullptr;
    if (puiPitch)
        *puiPitch = static_cast<UINT32>(s_cursor.pSurface->getPitch());
    return s_cursor.pSurface->getRow(0);
}

// Draws over what the surface holds, without clearing it, so several images can be stacked; call
// ClearCursorSurface first for a fresh one.
bool BlitImageToCursor(VideoObject* pObject, UINT16 usFrame, INT32 x, INT32 y)
{
    bool fDrawn = BlitVideoObjectFrame(pObject, usFrame, s_cursor.pSurface, x, y);
    RefreshMouseCursor();
    return fDrawn;
}

void ClearCursorSurface()
{
    if (s_cursor.pSurface)
        s_cursor.pSurface->clear(0);
}

void RefreshMouseCursor()
{
    if (s_cursor.pSurface)
        s_cursor.pSurface->touch();
    if (s_cursor.pTexture)
        s_cursor.pTexture->unloadImage();
}

// Null puts the cursor's own texture back. s_cursor.pTexture stays unchanged meanwhile, and a new
// quad from ResizeCursorSurface starts with the own texture again.
void SetCursorMeshTexture(srTexture* pTexture)
{
    if (!s_cursor.pNode)
        return;
    auto* pMesh = static_cast<dvMeshModel*>(s_cursor.pNode->getModel());
    pMesh->setTexture(0, pTexture ? pTexture : s_cursor.pTexture);
    pMesh->setChanged(SR_MODEL_GEOMETRY_CHANGED);
}

void MoveMouseCursor(INT32 iHotX, INT32 iHotY)
{
    if (iHotX != s_cursor.hx || iHotY != s_cursor.hy)
        MoveSystemCursorForHotSpot(iHotX, iHotY);
}

void SetCursorScenePosition(INT32 x, INT32 y, bool fNoteTime)
{
    if (!s_cursor.pSurface)
        return;
    s_cursor.cx = std::min(x, SCREEN_W);
    s_cursor.cy = std::min(y, SCREEN_H);
    if (s_cursor.pNode)
    {
        double sw = double(s_cursor.pSurface->getWidth()) / SCREEN_W;
        double sh = double(s_cursor.pSurface->getHeight()) / SCREEN_H;
        // The location is the quad's centre in units of the screen, with y upwards. A 128-pixel
        // surface at (320, 240) goes to x = 0.1 + 0.5 = 0.6 and y = 1 - (0.133 + 0.5) = 0.367.
        s_cursor.pNode->setLocation(sw / 2.0 + double(s_cursor.cx) / SCREEN_W,
                                    1.0 - (sh / 2.0 + double(s_cursor.cy) / SCREEN_H), 0.0);
    }
    if (fNoteTime)
        s_cursor.uiMoveTick = GetTickCount32();
}

// Unsigned subtraction stays right when the tick count wraps: 5 - 0xFFFFFFFB is 10.
UINT32 GetMsSinceCursorMoved()
{
    return GetTickCount32() - s_cursor.uiMoveTick;
}

void PollMouseCursor()
{
    INT32 x = 0, y = 0;
    s_pSystemCursor->GetPosition(x, y);
    if (IsFullScreen())
    {
        x = std::clamp(x, 0, SCREEN_W);
        y = std::clamp(y, 0, SCREEN_H);
        if (x != s_cursor.cx || y != s_cursor.cy)
        {
            SetCursorScenePosition(x, y, true);
            // Writes the bounded position back, so that the system cursor does not run on beyond
            // the edge.
            s_pSystemCursor->SetPosition(x, y);
        }
        return;
    }
    // Outside the window the quad stays where it was last seen and the system cursor is shown
    // instead.
    bool fInside = x >= 0 && x < SCREEN_W && y >= 0 && y < SCREEN_H;
    if (fInside)
    {
        if (x != s_cursor.cx || y != s_cursor.cy)
            SetCursorScenePosition(x, y, true);
        if (s_cursor.fSystemCursorShown)
        {
            s_pSystemCursor->Show(false);
            s_cursor.fSystemCursorShown = false;
        }
    }
    else if (!s_cursor.fSystemCursorShown)
    {
        s_pSystemCursor->Show(true);
        s_cursor.fSystemCursorShown = true;
    }
}

void GetMousePosition(INT32* px, INT32* py)
{
    PollMouseCursor();
    if (px)
        *px = s_cursor.cx + s_cursor.hx;
    if (py)
        *py = s_cursor.cy + s_cursor.hy;
}

bool IsMouseInRect(INT32 x0, INT32 y0, INT32 x1, INT32 y1)
{
    INT32 mx = 0, my = 0;
    GetMousePosition(&mx, &my);
    return mx >= x0 && mx <= x1 && my >= y0 && my <= y1;
}

bool IsMouseInViewport()
{
    const VideoRect& v = GetViewportRect();
    return IsMouseInRect(v.x0, v.y0, v.x1, v.y1);
}

bool IsCursorInViewport()
{
    PollMouseCursor();
    const VideoRect& v = GetViewportRect();
    // The whole image has to fit, from the corner to the corner plus the frame size; the hot spot
    // plays no part.
    return s_cursor.cx >= v.x0 && s_cursor.cx + s_cursor.usWidth <= v.x1 && s_cursor.cy >= v.y0 &&
           s_cursor.cy + s_cursor.usHeight <= v.y1;
}

bool GetMouseViewportPosition(srVector3T<float>* pOut)
{
    if (!IsMouseInViewport() || !pOut)
        return false;
    const VideoRect& v = GetViewportRect();
    INT32 mx = 0, my = 0;
    GetMousePosition(&mx, &my);
    float w = float(std::max(v.x1 - v.x0, 1)), h = float(std::max(v.y1 - v.y0, 1));
    pOut->set(float(mx - v.x0) / w, float(my - v.y0) / h, 0.0f);
    return true;
}

// Fractions of 640 x 480 with y downwards. They can pass 1, as the hot spot is added to a corner
// that may already be at the edge.
void GetMouseFractions(srVector3T<float>* pOut)
{
    INT32 mx = 0, my = 0;
    GetMousePosition(&mx, &my);
    if (pOut)
        pOut->set(float(mx) / SCREEN_W, float(my) / SCREEN_H, 0.0f);
}

// The low 16 bits hold x and the high 16 bits y: 0x00F00140 is (320, 240). The current hot spot is
// added to turn the corner into the mouse point.
INT32 MouseXFromEvent(const InputEvent& event)
{
    return INT32(event.uiPosition & 0xFFFF) + s_cursor.hx;
}

INT32 MouseYFromEvent(const InputEvent& event)
{
    return INT32(event.uiPosition >> 16) + s_cursor.hy;
}

// Takes the corner, not the mouse point, and leaves the quad alone until the next poll.
void SetCursorPosition(INT32 x, INT32 y)
{
    s_pSystemCursor->SetPosition(x, y);
}

void HideMouseCursorFlag()
{
    SetCursorShown(false);
}

void ShowMouseCursorFlag()
{
    SetCursorShown(true);
}
