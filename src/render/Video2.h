#pragma once
// The video layer: the main window, the 640x480 16-bit frame buffer that
// holds the 2D interface, and the rendering device named in the video
// configuration file; and the frame: the sky and level worlds in the 3D view,
// the frame buffer laid over them through its dirty 8x8 cells, the 2D overlay
// scenes and the mouse cursor on top.
//
// All 2D coordinates are pixels of a 640x480 screen with the origin top left;
// whatever reaches the device is scaled to its output size.

#include "platform/Input.h"
#include "platform/Shell.h" // VIDEO_CONFIG_PATH_SIZE
#include "platform/Types.h"
#include "platform/VideoHost.h"
#include "sr/srMath.h"

class srGERD;
class srScene;
class srCamera;
class srNode;
class srMaterial;
class srModeler;
class srColorSurface;
class dvSurface2D;

// ---- the video configuration file -------------------------------------------
inline constexpr UINT32 VIDEO_CONFIG_NAME_SIZE = 100;
inline constexpr UINT32 VIDEO_CONFIG_NUMBER_SIZE = 10;
inline constexpr const char* VIDEO_CONFIG_DEFAULT_PATH = "3DVideo.CFG";

struct VideoConfig
{
    char zDeviceName[VIDEO_CONFIG_NAME_SIZE] = {};
    INT32 iWidth = 640;
    INT32 iHeight = 480;
    INT32 iDepth = 16;
    char zProviderName[VIDEO_CONFIG_NAME_SIZE] = {};
};

// Reads the five lines (device name, width, height, depth, 3D sound provider;
// a carriage return before a line feed is ignored; a line longer than its
// field keeps what fits and loses the rest of that line). False when the file
// does not open; the record is then left as it was. Lines the file does not
// have leave their fields as they were.
bool ReadVideoConfigFile(const char* zPath, VideoConfig* pConfig);

// ---- messages ending start-up ---------------------------------------------------
inline constexpr const char* VIDEO_MSG_NO_DEVICE =
    "Video device cannot be started. Please re-run vidconf.";
inline constexpr const char* VIDEO_MSG_NO_MODE = "Video device does not support video resolution.";
inline constexpr const char* VIDEO_MSG_NO_OUTPUT = "Could not open video output device.";
inline constexpr const char* VIDEO_WINDOW_TITLE = "Karrowen 8";
inline constexpr const char* VIDEO_DX_OPTIONS =
    "DisablePrimaryHEL=1 DisableAttachedSecondaryDevices=1 DisableDetachedSecondaryDevices=1 "
    "DisableNonDisplayDevices=1";

// ---- start-up, focus and the main window ----------------------------------
// The caller's message routine; kept and handed to nobody (SDL delivers
// events to the shell's loop).
using VideoWindowProc = void*;

bool InitializeVideo(void* pInstance, INT32 iShowCommand, VideoWindowProc pWindowProc);
void ShutdownVideo();
bool ActivateVideo();
void DeactivateVideo();
bool ReopenVideoWindow();
bool OpenVideoWindow();
void SetFullScreen(bool fFullScreen);
bool IsFullScreen();
bool IsVideoActive();
bool IsDeviceWindowOpen();
bool CreateMainWindow();
bool StartDirectDraw();
bool StartRenderDevice();

// The outer rectangle of a 640x480 window centred on a screen of that size.
ScreenRect CenteredWindowRect(INT32 iScreenWidth, INT32 iScreenHeight);

// The pixel format record for the current code (7, 8 or 9; default 9).
inline constexpr INT32 PIXEL_FORMAT_565 = 7;
inline constexpr INT32 PIXEL_FORMAT_555 = 8;
inline constexpr INT32 PIXEL_FORMAT_1555 = 9;
bool VideoGetPixelFormat();
void SetPixelFormatCode(INT32 iCode);
INT32 GetPixelFormatCode();
const PixelFormat& GetVideoPixelFormat();
// The left shift that places the top bits of an 8-bit channel under the mask.
INT16 ChannelShiftForMask(UINT32 uiMask, bool fBlue);

void SetVideoConfigPath(const char* zPath);
const char* GetVideoConfigPath();
const VideoConfig& GetVideoConfig();
void SetInspectorMode();
bool IsInspectorMode();
ScreenRect GetClientScreenRect();

// 0 OpenGL, 2 Glide, 1 Direct3D, 3 software, 4 another; the first match of
// the upper-cased name in that order wins. -1 without a device.
INT32 GetDeviceKind();
INT32 DeviceKindFromName(const char* zDeviceName);
bool GammaAvailableFromName(const char* zDeviceName);
// True when the 3D sound provider line switches all sound off: it starts
// with "none" in any case.
bool ProviderSwitchesSoundOff(const char* zProviderName);
bool IsGammaAvailable();
void SetVideoGamma(float flGamma);

srGERD* GetRenderDevice();
void* GetMainWindow(); // the SDL window

// The exclusive display of the movie screens: the 640x480 16-bit primary
// surface that the movie draws into, shown through the device by
// PresentExclusiveDisplay. Null when it cannot be made.
struct PrimarySurface
{
    UINT8* pPixels;
    UINT32 uiPitch;
    INT32 iWidth;
    INT32 iHeight;
};
PrimarySurface* BeginExclusiveDisplay();
bool PresentExclusiveDisplay();
void EndExclusiveDisplay();
bool IsExclusiveDisplay();

// The video layer as the 2D drawing code and the input code see it.
VideoHost& GetVideoLayerHost();
InputHost& GetVideoInputHost();

// ---- the frame -----------------------------------------------------------------
struct VideoRect
{
    INT32 x0, y0, x1, y1; // x1 and y1 exclusive
};

inline constexpr UINT32 DEFAULT_RENDER_FLAGS = 0x0100241B;
// The two shader words of the 2D quads: opaque and alpha-blended textured.
inline constexpr UINT32 QUAD_SHADER_OPAQUE = 0x0100A017;
inline constexpr UINT32 QUAD_SHADER_BLENDED = 0x0100E0B7;
inline constexpr INT32 OVERLAY_TILE_SIZE = 128;

bool CreateOverlayScenes();
void ReleaseOverlayScenes();
void RenderFrame();
void RenderFrameEntry();
void InitRenderFlags(UINT32* puiShaderWord);
void RenderScene(srScene* pScene, srCamera* pCamera, const VideoRect* pRect, bool fKeepFog);
bool RenderWorldToSurface(srColorSurface* pSurface, const VideoRect* pRect, bool fWithSky);

void InvalidateScreenRect(INT32 x0, INT32 y0, INT32 x1, INT32 y1, UINT32 uiFlags);
void InvalidateScreenRects(const VideoRect* pRects, INT32 iCount, UINT32 uiFlags);
void InvalidateScreen();
void InvalidateScreenAll();
void FlushDirtyCells();

void SetViewport3D(INT32 x0, INT32 y0, INT32 x1, INT32 y1);
void SetDeviceViewport(INT32 x0, INT32 y0, INT32 x1, INT32 y1);
void GetViewportFractions(float* pflX0, float* pflY0, float* pflX1, float* pflY1);
const VideoRect& GetViewportRect();
// Device pixels for a 640x480 rectangle.
VideoRect ScaleToDevice(const VideoRect& rect);

void ReleaseTransientOverlayNodes(srScene* pScene);
void ClearFrameBuffer();
void ClearFrameBufferRect(INT32 x0, INT32 y0, INT32 x1, INT32 y1);
void ClearViewportArea();
void ResetScreen();
// Releases every help box node of the frame and empties their list.
void FlushOverlayNodeList();
UINT16* LockFrameBuffer(UINT32* puiPitch);
void UnlockFrameBuffer();
void GetScreenSize(INT32* piHeight, INT32* piWidth, INT32* piDepth);

void FlipFrame();
void ClearScreenBlue();
INT32 MeasureNodeVisibility(srNode* pNode);
INT32 MeasureNodeVisibilityMGS(srNode* pNode);
void SetDeviceFlag(bool fOn);
bool CanLockBuffer();
void SetTextureReduction(INT32 iLevel);
INT32 GetTextureReduction();
void SetTextureCacheSize(UINT32 uiBytes);
UINT32 GetTextureCacheSize();
void SetSwapInterval(bool fOn);
void InvalidateTextureCache();
bool IsWireframe();
void SetWireframe(bool fOn);
srVector3T<float> GetFogColor();
void SetFogColor(const srVector3T<float>& colour);

// The statistics display: mode 0 to 3 (kept modulo 4). DrawVideoStatistics
// clears and prints the lines of the mode at (x, y) of the frame buffer.
void SetStatisticsMode(INT32 iMode);
INT32 GetStatisticsMode();
void DrawVideoStatistics(INT32 x, INT32 y);
// The frame-buffer rows the display of a mode takes.
INT32 StatisticsRows(INT32 iMode);

void EnablePicking(bool fOn);
bool IsPickingEnabled();
srNode* GetPickedNode();
void SetPickedNode(srNode* pNode);
void SetPickKey(srNode* pKey);
// The pick point of a mouse point for the viewport, or false when the point
// lies outside it (edges count as inside).
bool ComputePickPoint(INT32 mx, INT32 my, const VideoRect& viewport, float* pflX, float* pflY);

void SetFullScreenOverlayOnTop(bool fOnTop);
void SetOverlayClipRect(const VideoRect* pRect);
void SetOverlayMode(bool fOn);
void BlitToOverlaySurface(const srColorSurface* pSurface, INT32 x, INT32 y);
void SetTexelBias(float flBias);
float GetTexelBias();
void ForceFullRedraw();
void RequestOverlayRedraw();

// Flags the screens set.
void SetLevelWorldShown(bool fShown);
void SetSkyShown(bool fShown);
void SetForceClear(bool fForce);
void SetOverlaysShown(bool fShown);
void SetCursorShown(bool fShown);
void RequestScreenshot();

float GetFrameRate();
float GetFrameTime();
UINT32 GetFrameCount();
INT32 GetFrameBufferIndex();

// The overlay set.
srScene* GetUserOverlayScene();
srScene* GetFullScreenOverlayScene();
srScene* GetOverlayScene(INT32 iBuffer);
srScene* GetSquareOverlayScene();
srScene* GetPreRenderScene(INT32 iBuffer);
srCamera* Get2DOverlayCamera();
srCamera* GetSquareOverlayCamera();
srMaterial* GetBlitRectMaterial();
srModeler* GetQuadBuilder();
srColorSurface* GetFrameBufferColorSurface();
dvSurface2D* Get2DSurfaceNode();
