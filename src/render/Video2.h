#pragma once
// The video layer: the main window, the 640x480 16-bit frame buffer that
// holds the 2D interface, and the rendering device named in the video
// configuration file; and the frame: the sky and level worlds in the 3D view,
// the frame buffer laid over them through its dirty 8x8 cells, the 2D overlay
// scenes and the mouse cursor on top.
//
// All 2D coordinates are pixels of a 640x480 screen with the origin top left;
// whatever reaches the device is scaled to its output size.

#include <string>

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
// The same on a given device and camera: the link runs of the octree draw
// on the device they are given. The count is of the node's samples that
// passed the depth test of the frame being built.
void FlipFrame(srGERD* pDevice);
void ClearScreenBlue(srGERD* pDevice);
INT32 MeasureNodeVisibility(srGERD* pDevice, srCamera* pCamera, srNode* pNode);
void SetDeviceFlag(srGERD* pDevice, bool fOn);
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
// Makes the statistics font and its palette current for printing.
void SelectStatisticsFont();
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
bool IsLevelWorldShown();
bool IsSkyShown();
bool IsForceClear();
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

// ---- 2D overlay drawing --------------------------------------------------------------
// Quads of the overlay scenes. Overlay cameras look at 0..1 across and 0..1
// upward (0..0.75 for the square scene); nodes are placed at their centre.
class dvModelInstance;
class dvModelInstance2D;
class dvTextureAnim;
class srTexture;
struct VideoObject;

inline constexpr INT32 OVERLAY_KIND_KEEP = 3;
// Image quads take textures of these sides, the image plus a one-pixel border.
inline constexpr INT32 OVERLAY_MIN_TEXTURE = 16;
inline constexpr INT32 OVERLAY_MAX_TEXTURE = 256;

// The smallest side of 16..256 not below n, or 0 when there is none.
INT32 OverlayTextureSide(INT32 n);

dvModelInstance2D* Video2DMakePolygonBrush(srNode* pParent, srColorSurface* pSurface,
                                           float flScaleX, float flScaleY, float u0, float v0,
                                           float du, float dv, bool fBlend);
// The image in rect (x1, y1 exclusive) of 16-bit pixels in the frame
// buffer's format, as a bordered texture on a quad.
dvModelInstance2D* Video2DRectToPolygon(const VideoRect& rect, const UINT16* pPixels,
                                        UINT32 uiPitch, srNode* pParent, bool fBlend);
dvModelInstance2D* Video2DRectToSquarePolygon(const VideoRect& rect, const UINT16* pPixels,
                                              UINT32 uiPitch, srNode* pParent, bool fBlend);
dvModelInstance2D* MakePolyBrushFromVSurface(INT32 iSurfaceId, const VideoRect* pRect, bool fSquare,
                                             INT32 iUnused, bool fBlend);
dvModelInstance2D* MakePolyBrushFromTexture(srTexture* pTexture, float flScaleX, float flScaleY,
                                            bool fBlend, bool fSquare);
dvModelInstance2D* Video2DPolyColored(INT32 iWidth, INT32 iHeight, const float* pColour,
                                      bool fFullScreen);
dvModelInstance* VideoMakePoster(srColorSurface* pSurface, float flScaleX, float flScaleY,
                                 bool fAlpha);
void SetNodeScreenPosition(dvModelInstance2D* pNode, INT32 x, INT32 y, bool fSnap);
void PositionOverlayNode(dvModelInstance2D* pNode, INT32 x, INT32 y);
void ReleaseOverlayNode(srNode* pNode);
void HideNode(srNode* pNode);
// Hides a node with everything below it, or shows them again.
void SetNodeTreeHidden(srNode* pNode, bool fHidden);
void SetNodeRotationDegrees(srNode* pNode, INT32 iDegrees);
void SetOverlayNodeKind(dvModelInstance2D* pNode, UINT8 ubKind);
// With fOver the node's quad is drawn after the rest of its scene without a
// depth test, over the 2D frame buffer (a section of the interface that shows
// overlay nodes over its own picture); without it, under the frame buffer.
void SetOverlayNodeOverInterface(dvModelInstance2D* pNode, bool fOver);

// The help text box beside the mouse.
void CreateOverlayImage(const char16_t* wzText);
void SetNodeListOffset(INT32 x, INT32 y);
bool HasOverlayImage();
// The help box's size (0, 0 without one).
void GetOverlayImageSize(INT32* piWidth, INT32* piHeight);
INT32 GetOverlayNodeCount();
dvModelInstance2D* GetOverlayListNode(INT32 iIndex);

dvTextureAnim* VideoVObjecttoTextureAnim(VideoObject* pObject, INT32 iFirstFrame, INT32 iFrameCount,
                                         bool fAlpha);
// Draws a frame of a video object into a 16-bit colour surface at (x, y).
bool BlitVideoObjectFrame(VideoObject* pObject, UINT16 usFrame, srColorSurface* pSurface, INT32 x,
                          INT32 y);

// ---- the mouse cursor --------------------------------------------------------------
// The system cursor the game's cursor follows, in virtual-screen pixels.
class SystemCursor
{
  public:
    virtual ~SystemCursor() = default;
    virtual void GetPosition(INT32& x, INT32& y) = 0;
    virtual void SetPosition(INT32 x, INT32 y) = 0;
    virtual void Show(bool fShow) = 0;
};
// Null restores the window system's cursor. Returns the previous one.
SystemCursor* SetSystemCursor(SystemCursor* pCursor);

bool CreateCursorSurface();
bool CreateMouseCursorScene();
void ReleaseMouseCursorNode();
srScene* GetMouseCursorScene();
srColorSurface* GetCursorSurface();
dvModelInstance2D* GetCursorNode();
bool ResizeCursorSurface(INT32 w, INT32 h);
bool SetMouseCursorFromVideoObject(VideoObject* pObject, UINT16 usFrame, INT32 iHotX, INT32 iHotY);
UINT8* GetCursorSurfacePixels(UINT32* puiPitch);
bool BlitImageToCursor(VideoObject* pObject, UINT16 usFrame, INT32 x, INT32 y);
void ClearCursorSurface();
void RefreshMouseCursor();
void SetCursorMeshTexture(srTexture* pTexture);
void MoveMouseCursor(INT32 iHotX, INT32 iHotY);
void SetCursorScenePosition(INT32 x, INT32 y, bool fNoteTime);
UINT32 GetMsSinceCursorMoved();
void PollMouseCursor();
void GetMousePosition(INT32* px, INT32* py);
bool IsMouseInRect(INT32 x0, INT32 y0, INT32 x1, INT32 y1);
bool IsMouseInViewport();
bool IsCursorInViewport();
bool GetMouseViewportPosition(srVector3T<float>* pOut);
void GetMouseFractions(srVector3T<float>* pOut);
INT32 MouseXFromEvent(const InputEvent& event);
INT32 MouseYFromEvent(const InputEvent& event);
void SetCursorPosition(INT32 x, INT32 y);
void HideMouseCursorFlag();
void ShowMouseCursorFlag();
bool IsMouseCursorShown();
// The cursor image's top-left corner and hot spot.
void GetCursorState(INT32* pcx, INT32* pcy, INT32* phx, INT32* phy);

// ---- screenshots, the assertion routine and system queries ---------------------
// Writes "Kar8%05d.JPG" of the last frame; false when it was not written.
bool TakeScreenshot();
// The number the next screenshot gets.
UINT32 GetScreenshotCounter();
void ResetScreenshotCounter();
inline constexpr const char* ASSERT_PREAMBLE =
    "ERROR: You are viewing a message intended for the developers of Karrowen 8. Please "
    "report the following information to technical support. We apologize for this "
    "inconvenience.\n\n";
inline constexpr size_t ASSERT_DETAIL_LIMIT = 1747;
void InstallAssertionRoutine();
void RemoveAssertionRoutine();
// The text the routine ends the program with.
std::string FormatAssertionText(const char* zExpression, const char* zFile, INT32 iLine,
                                const char* zMessage);
void AssertFailNoText(const char* zExpression, const char* zFile, INT32 iLine);
UINT64 GetUsedPageFile();
// The total physical memory is the platform's (GetTotalPhysicalMemory).
bool HasEnoughDiskSpace();
