// Video start-up and shutdown, the main window, focus changes and the
// exclusive display of the movie screens.

#include "render/Video2.h"

#include <SDL2/SDL.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "platform/DebugOutput.h"
#include "platform/Fatal.h"
#include "platform/Format.h"
#include "platform/MouseRegion.h"
#include "platform/Sound.h"
#include "render/3dapi.h"
#include "render/GDCamera.h"
#include "render/Quality.h"
#include "render/ReadMesh.h"
#include "render/VideoInternal.h"
#include "render/dvBinIStream.h"
#include "render/dvSurface2D.h"
#include "render/dvTriMeshPipeline.h"
#include "services/MainScreenServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srColorSurface.h"
#include "sr/srCore.h"
#include "sr/srGERD.h"
#include "sr/srScene.h"

namespace
{
constexpr INT32 FRAME_WIDTH = VIRTUAL_SCREEN_WIDTH;
constexpr INT32 FRAME_HEIGHT = VIRTUAL_SCREEN_HEIGHT;
// In bytes, while the frame buffer is an array of UINT16: 640 pixels make 1280 bytes. Code that
// steps a UINT16 pointer has to halve it.
constexpr UINT32 FRAME_PITCH = FRAME_WIDTH * 2;

// One instance, s_video, holds what the routines below share. pMainWindow and pDevice also serve
// as the signs that each was created, and ShutdownVideo sets both back to null so that a later
// start builds them again.
struct VideoState
{
    void* pInstance = nullptr;
    INT32 iShowCommand = 0;
    VideoWindowProc pWindowProc = nullptr;
    SDL_Window* pMainWindow = nullptr;
    bool fSdlVideoStarted = false;

    bool fFullScreen = true;
    // True even before a device exists, and set back to true at shutdown, so it says something
    // only together with a non-null pDevice.
    bool fDeviceWindowOpen = true;
    bool fVideoActive = false;
    VideoConfig config;
    // Where the window goes when it is not full screen. CreateMainWindow centres it, and
    // DeactivateVideo records where the player has moved it.
    ScreenRect windowedRect = {0, 0, FRAME_WIDTH, FRAME_HEIGHT};

    INT32 iPixelFormatCode = PIXEL_FORMAT_1555;
    PixelFormat pixelFormat = PixelFormat1555();
    char zConfigPath[VIDEO_CONFIG_PATH_SIZE] = "3DVideo.CFG";
    bool fGammaAvailable = false;
    bool fInspectorMode = false;

    std::vector<UINT16> frameBuffer; // the 2D frame buffer: empty until started
    INT32 iFrameLocks = 0;
    bool fExclusive = false;
    std::vector<UINT16> primaryPixels;
    // Describes primaryPixels to the movie code and points into it, so the two have to be filled
    // and cleared together.
    PrimarySurface primary = {};
    srColorSurface* pPrimarySurface = nullptr;
    dvSurface2D* pPrimaryNode = nullptr;
    srScene* pPrimaryScene = nullptr;

    srGERD* pDevice = nullptr;
};

VideoState s_video;

// A null text gives an empty string, so the name tests below need no null check of their own. The
// cast to unsigned char matters because toupper is undefined for negative values, which a plain
// char above 0x7F can be.
std::string UpperCase(const char* zText)
{
    std::string upper = zText ? zText : "";
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

bool Contains(const std::string& text, const char* zPart)
{
    return text.find(zPart) != std::string::npos;
}

// Asks about display 0 and falls back to the frame size when SDL fails or reports an empty mode,
// so callers always get a usable width and height.
void GetScreenSizeOfDesktop(INT32& iWidth, INT32& iHeight)
{
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0)
    {
        iWidth = mode.w;
        iHeight = mode.h;
        return;
    }
    iWidth = FRAME_WIDTH;
    iHeight = FRAME_HEIGHT;
}

// SDL video on the display, or, with no display and no driver chosen by
// the user, on SDL's offscreen driver (the window is then never seen).
bool StartSdlVideo()
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
        return true;
    if (std::getenv("SDL_VIDEODRIVER") != nullptr)
        return false;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
        return true;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "");
    return false;
}

// Undoes the borderless state that ShowCoveringScreen leaves. The right and bottom of the
// rectangle are exclusive, so the size is a plain difference: left 640 and right 1280 give 640.
void ShowWindowed(SDL_Window* pWindow, const ScreenRect& rect)
{
    SDL_SetWindowBordered(pWindow, SDL_TRUE);
    SDL_SetWindowResizable(pWindow, SDL_TRUE);
    SDL_SetWindowPosition(pWindow, rect.iLeft, rect.iTop);
    SDL_SetWindowSize(pWindow, rect.iRight - rect.iLeft, rect.iBottom - rect.iTop);
    SDL_ShowWindow(pWindow);
}

// Covers the desktop with a borderless window instead of asking SDL for a full-screen mode; the
// display mode itself is chosen by the device in OpenVideoWindow.
void ShowCoveringScreen(SDL_Window* pWindow)
{
    INT32 iWidth, iHeight;
    GetScreenSizeOfDesktop(iWidth, iHeight);
    SDL_SetWindowBordered(pWindow, SDL_FALSE);
    SDL_SetWindowPosition(pWindow, 0, 0);
    SDL_SetWindowSize(pWindow, iWidth, iHeight);
    SDL_ShowWindow(pWindow);
}

// Clears the dirty cells, empties the per-buffer scenes of their transient
// nodes and marks the whole screen for the next frame.
void RedrawWholeScreen()
{
    ClearDirtyCells(GetDirtyCells());
    ReleaseAllTransientOverlayNodes();
    InvalidateScreenRect(0, 0, FRAME_WIDTH, FRAME_HEIGHT, 0);
}

// Adapts the video routines to the host interface. Several methods share their name with a free
// function, and the leading :: is what reaches that function; without it the method would call
// itself without end.
class VideoLayerHost : public VideoHost
{
  public:
    bool GetFrameBufferDesc(UINT16* pusWidth, UINT16* pusHeight, UINT8* pubDepth) override
    {
        // An empty buffer means StartDirectDraw has not run or ShutdownVideo has; the outputs are
        // then left untouched.
        if (s_video.frameBuffer.empty())
            return false;
        if (pusWidth)
            *pusWidth = FRAME_WIDTH;
        if (pusHeight)
            *pusHeight = FRAME_HEIGHT;
        if (pubDepth)
            *pubDepth = 16;
        return true;
    }
    UINT8* LockFrameBuffer(UINT32* puiPitch) override
    {
        return reinterpret_cast<UINT8*>(::LockFrameBuffer(puiPitch));
    }
    void UnlockFrameBuffer() override { ::UnlockFrameBuffer(); }
    // The mouse-cursor buffer is the cursor scene's surface.
    bool GetMouseBufferDesc(UINT16* pusWidth, UINT16* pusHeight) override
    {
        srColorSurface* pSurface = GetCursorSurface();
        if (!pSurface)
            return false;
        if (pusWidth)
            *pusWidth = static_cast<UINT16>(pSurface->getWidth());
        if (pusHeight)
            *pusHeight = static_cast<UINT16>(pSurface->getHeight());
        return true;
    }
    // Locking keeps no count here. The work is done on unlocking, which calls RefreshMouseCursor,
    // so a caller that has drawn into the pixels must finish with the unlock.
    UINT8* LockMouseBuffer(UINT32* puiPitch) override { return GetCursorSurfacePixels(puiPitch); }
    void UnlockMouseBuffer() override { RefreshMouseCursor(); }
    PixelFormat GetPixelFormat() override { return s_video.pixelFormat; }
    void InvalidateScreenRect(INT32 iLeft, INT32 iTop, INT32 iRight, INT32 iBottom,
                              UINT32 uiFlags) override
    {
        ::InvalidateScreenRect(iLeft, iTop, iRight, iBottom, uiFlags);
    }
};

class VideoInputHost : public InputHost
{
  public:
    bool IsFullScreen() override { return s_video.fFullScreen; }
    ScreenRect GetClientScreenRect() override { return ::GetClientScreenRect(); }
    void MinimizeMainWindow() override
    {
        if (s_video.pMainWindow)
            SDL_MinimizeWindow(s_video.pMainWindow);
    }
    void RequestScreenshot() override { ::RequestScreenshot(); }
    void GetMousePosition(INT32& x, INT32& y) override { ::GetMousePosition(&x, &y); }
    // Ends SDL's grab on the window directly. Shutdown and focus loss call the free function
    // ReleaseCursorClip instead.
    void ReleaseCursorClip() override
    {
        if (s_video.pMainWindow)
            SDL_SetWindowGrab(s_video.pMainWindow, SDL_FALSE);
    }
};

// The help box and the cursor as the mouse regions see them.
class VideoMouseRegionHost : public MouseRegionHost
{
  public:
    void CreateOverlayImage(const WCHAR16* pText) override { ::CreateOverlayImage(pText); }
    void GetOverlayImageSize(INT32& iWidth, INT32& iHeight) override
    {
        ::GetOverlayImageSize(&iWidth, &iHeight);
    }
    void SetNodeListOffset(INT32 x, INT32 y) override { ::SetNodeListOffset(x, y); }
    void FlushOverlayNodeList() override { ::FlushOverlayNodeList(); }
};

VideoLayerHost s_videoHost;
VideoInputHost s_inputHost;
VideoMouseRegionHost s_regionHost;

// Goes from user to used: the scene that holds the node, then the surface the node was built on,
// then the pixels whose address the surface was given. Clearing a vector keeps its capacity, so
// shrink_to_fit is what asks for the 614400 bytes back. Also serves as clean-up when
// BeginExclusiveDisplay fails halfway.
void ReleasePrimarySurface()
{
    srReleaseRef(s_video.pPrimaryScene);
    s_video.pPrimaryNode = nullptr; // held by its scene
    srReleaseRef(s_video.pPrimarySurface);
    s_video.primaryPixels.clear();
    s_video.primaryPixels.shrink_to_fit();
    s_video.primary = {};
}
} // namespace

// ---- configuration and queries ----------------------------------------------

void SetVideoConfigPath(const char* zPath)
{
    if (!zPath)
        return;
    // The length excludes the closing zero, so a length equal to the array size is already one too
    // many. StartRenderDevice reads the file, so a path set after that has no effect until the
    // next start.
    size_t length = std::strlen(zPath);
    if (length >= sizeof(s_video.zConfigPath))
        return; // a path that does not fit is refused rather than cut
    std::memcpy(s_video.zConfigPath, zPath, length + 1);
}

// Points into the shared state, so text obtained earlier changes with the next successful
// SetVideoConfigPath.
const char* GetVideoConfigPath()
{
    return s_video.zConfigPath;
}

const VideoConfig& GetVideoConfig()
{
    return s_video.config;
}

// There is no way back to false, and InitializeVideo reads the flag once, so it has to be set
// before video starts.
void SetInspectorMode()
{
    s_video.fInspectorMode = true;
}

bool IsInspectorMode()
{
    return s_video.fInspectorMode;
}

bool IsFullScreen()
{
    return s_video.fFullScreen;
}

bool IsVideoActive()
{
    return s_video.fVideoActive;
}

bool IsDeviceWindowOpen()
{
    return s_video.fDeviceWindowOpen;
}

srGERD* GetRenderDevice()
{
    return s_video.pDevice;
}

void* GetMainWindow()
{
    return s_video.pMainWindow;
}

// Right and bottom are exclusive: a 640 by 480 window at 100, 50 gives 100, 50, 740, 530. Without
// a window the answer is the virtual screen at the origin.
ScreenRect GetClientScreenRect()
{
    if (!s_video.pMainWindow)
        return {0, 0, FRAME_WIDTH, FRAME_HEIGHT};
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(s_video.pMainWindow, &x, &y);
    SDL_GetWindowSize(s_video.pMainWindow, &w, &h);
    return {x, y, x + w, y + h};
}

// The first matching word wins, and the tests do not follow the numbers: a name holding both GLIDE
// and DIRECT3D gives 2, not 1. An unknown, empty or null name gives 4, which differs from the -1
// that GetDeviceKind returns without a device.
INT32 DeviceKindFromName(const char* zDeviceName)
{
    std::string upper = UpperCase(zDeviceName);
    if (Contains(upper, "OPENGL"))
        return 0;
    if (Contains(upper, "GLIDE"))
        return 2;
    if (Contains(upper, "DIRECT3D"))
        return 1;
    if (Contains(upper, "SOFTWARE"))
        return 3;
    return 4;
}

// The digit in SOFTWARE2 counts: a name with plain SOFTWARE is kind 3 above but has no gamma here.
bool GammaAvailableFromName(const char* zDeviceName)
{
    std::string upper = UpperCase(zDeviceName);
    return Contains(upper, "DIRECT3D") || Contains(upper, "GLIDE") || Contains(upper, "SOFTWARE2");
}

// Compares four letters without regard to case, so a longer name that begins with "none" matches
// too. A null or empty name leaves sound on.
bool ProviderSwitchesSoundOff(const char* zProviderName)
{
    return zProviderName && strncasecmp(zProviderName, "none", 4) == 0;
}

INT32 GetDeviceKind()
{
    if (!s_video.pDevice)
        return -1;
    return DeviceKindFromName(s_video.pDevice->getDeviceName());
}

bool IsGammaAvailable()
{
    return s_video.fGammaAvailable;
}

// Without a device the value is dropped, not remembered, so it has to be set again once the device
// has started.
void SetVideoGamma(float flGamma)
{
    if (s_video.pDevice)
        s_video.pDevice->setGamma(flGamma, flGamma, flGamma);
}

// ---- pixel format -------------------------------------------------------------

INT16 ChannelShiftForMask(UINT32 uiMask, bool fBlue)
{
    // Finds how far an 8-bit channel value moves left for its top bit to meet the top bit of the
    // mask; a negative result means right. Red 0xF800 matches at once and gives 8, green 0x07E0
    // matches after five steps and gives 3, and blue matches 0x10 after ten steps from 7 and gives
    // -3. Blue uses a fixed 0x1F instead of its mask. A zero mask for the others runs out after
    // sixteen steps at -8.
    INT32 shift = fBlue ? 7 : 8;
    UINT32 uiTest = fBlue ? 0x4000 : 0x8000;
    UINT32 uiStop = fBlue ? 0x1F : uiMask;
    while (uiTest != 0 && !(uiTest & uiStop))
    {
        uiTest >>= 1;
        --shift;
    }
    return static_cast<INT16>(shift);
}

// Only stores the code. The masks and shifts stay as they were until VideoGetPixelFormat runs,
// while BeginExclusiveDisplay uses the code directly, so the two calls belong together.
void SetPixelFormatCode(INT32 iCode)
{
    s_video.iPixelFormatCode = iCode;
}

INT32 GetPixelFormatCode()
{
    return s_video.iPixelFormatCode;
}

const PixelFormat& GetVideoPixelFormat()
{
    return s_video.pixelFormat;
}

bool VideoGetPixelFormat()
{
    // Built in a local and copied at the end, so an unknown code returns false with the previous
    // format intact. The shifts start as zeros and are worked out from the masks below.
    PixelFormat format{};
    switch (s_video.iPixelFormatCode)
    {
    case PIXEL_FORMAT_565:
        format = {0, 0xF800, 0x07E0, 0x001F, 0, 0, 0, 0x7BEF};
        break;
    case PIXEL_FORMAT_555:
        format = {0, 0x7C00, 0x03E0, 0x001F, 0, 0, 0, 0x3DEF};
        break;
    case PIXEL_FORMAT_1555:
        format = {0x8000, 0x7C00, 0x03E0, 0x001F, 0, 0, 0, 0x3DEF};
        break;
    default:
        DEBUG_MSG("No bitmap pixel format defined in VideoGetPixelFormat!");
        return false;
    }
    format.sRedShift = ChannelShiftForMask(format.usRedMask, false);
    format.sGreenShift = ChannelShiftForMask(format.usGreenMask, false);
    format.sBlueShift = ChannelShiftForMask(format.usBlueMask, true);
    s_video.pixelFormat = format;
    // Refreshes only while this layer's host is the installed one. With another host, the format
    // is just stored here.
    if (GetVideoHost() == &s_videoHost)
        RefreshPixelFormat();
    return true;
}

// ---- the main window ------------------------------------------------------------

ScreenRect CenteredWindowRect(INT32 iScreenWidth, INT32 iScreenHeight)
{
    // The window shrinks to a screen smaller than the frame. On 1920 by 1080 the result is 640,
    // 300, 1280, 780; on a screen 600 wide the left edge is 0 and the width 600.
    INT32 w = iScreenWidth >= FRAME_WIDTH ? FRAME_WIDTH : iScreenWidth;
    INT32 h = iScreenHeight >= FRAME_HEIGHT ? FRAME_HEIGHT : iScreenHeight;
    INT32 left = iScreenWidth / 2 - w / 2;
    INT32 top = iScreenHeight / 2 - h / 2;
    return {left, top, left + w, top + h};
}

bool CreateMainWindow()
{
    if (s_video.pMainWindow)
        return true;
    // Remembered apart from the window: if creating the window fails, a second try does not start
    // SDL video again, and ShutdownVideo still knows to stop it.
    if (!s_video.fSdlVideoStarted)
    {
        if (!StartSdlVideo())
        {
            DEBUG_MSG("Failed to create window on desktop.");
            return false;
        }
        s_video.fSdlVideoStarted = true;
    }
    INT32 iScreenWidth, iScreenHeight;
    GetScreenSizeOfDesktop(iScreenWidth, iScreenHeight);
    // Worked out in full screen too, so that a later SetFullScreen(false) has a place to put the
    // window.
    s_video.windowedRect = CenteredWindowRect(iScreenWidth, iScreenHeight);

    Uint32 uiFlags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
    const ScreenRect& r = s_video.windowedRect;
    if (s_video.fFullScreen)
        s_video.pMainWindow = SDL_CreateWindow(VIDEO_WINDOW_TITLE, 0, 0, iScreenWidth,
                                               iScreenHeight, uiFlags | SDL_WINDOW_BORDERLESS);
    else
        s_video.pMainWindow =
            SDL_CreateWindow(VIDEO_WINDOW_TITLE, r.iLeft, r.iTop, r.iRight - r.iLeft,
                             r.iBottom - r.iTop, uiFlags | SDL_WINDOW_RESIZABLE);
    if (!s_video.pMainWindow)
    {
        DEBUG_MSG("Failed to create window on desktop.");
        return false;
    }
    SDL_RaiseWindow(s_video.pMainWindow);
    return true;
}

// Allocates the 2D frame buffer, 307200 black pixels, in ordinary memory. Making the vector
// non-empty is what lets LockFrameBuffer and the host's description succeed.
bool StartDirectDraw()
{
    s_video.frameBuffer.assign(static_cast<size_t>(FRAME_WIDTH) * FRAME_HEIGHT, 0);
    s_video.iFrameLocks = 0;
    return true;
}

// Counts locks but excludes nobody: nested calls get the same address, with the pitch in bytes.
// When the buffer is empty it returns null and counts nothing, so a failed lock needs no unlock.
UINT16* LockFrameBuffer(UINT32* puiPitch)
{
    if (s_video.frameBuffer.empty())
        return nullptr;
    ++s_video.iFrameLocks;
    if (puiPitch)
        *puiPitch = FRAME_PITCH;
    return s_video.frameBuffer.data();
}

void UnlockFrameBuffer()
{
    // An unlock too many is ignored, so the count cannot go negative and upset later pairs.
    if (s_video.iFrameLocks > 0)
        --s_video.iFrameLocks;
}

UINT16* GetFrameBufferPixels()
{
    return s_video.frameBuffer.empty() ? nullptr : s_video.frameBuffer.data();
}

// ---- the rendering device ---------------------------------------------------------


namespace
{
// The start ends naming the configuration file and the device it names (its
// stray bytes as \xNN), before the line that sends the player to vidconf.
std::string NoDeviceMessage(const char* zConfigPath, bool fRead, const char* zDeviceName)
{
    if (!fRead)
        return std::string(zConfigPath) + ": the video configuration file is missing.\n" +
               VIDEO_MSG_NO_DEVICE;
    std::string device;
    for (const char* p = zDeviceName; *p != '\0'; ++p)
    {
        // Unsigned, so that a byte such as 0x9C prints as \x9C and not as a sign-extended number.
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c < 0x7F)
            device.push_back(*p);
        else
            device += FormatToString("\\x%02X", c);
    }
    const std::string fault = device.empty()
                                  ? std::string("it names no video device")
                                  : "it names the video device \"" + device +
                                        "\", which cannot be started";
    return std::string(zConfigPath) + ": " + fault + ".\n" + VIDEO_MSG_NO_DEVICE;
}
} // namespace

// Reads the configuration, loads the driver it names, then makes the context on the main window
// and opens the output, so CreateMainWindow has to come first. The code after the driver check
// uses the device at once and relies on FatalError not returning.
bool StartRenderDevice()
{
    if (s_video.pDevice)
        return true;
    VideoConfig config; // empty names and the default mode, kept when the file is missing
    const bool fConfigRead = ReadVideoConfigFile(s_video.zConfigPath, &config);
    // Stored before OpenVideoWindow runs, which takes the full-screen width, height and depth from
    // here.
    s_video.config = config;

    srInit();
    srConfig::set("DD_DIRECTX7", VIDEO_DX_OPTIONS);
    srConfig::set("DD_DIRECTX6", VIDEO_DX_OPTIONS);

    // The 16 extra bytes hold the five-letter prefix with room to spare; the name OpenGL would
    // become srDD_OpenGL.
    char zDriver[16 + VIDEO_CONFIG_NAME_SIZE];
    std::snprintf(zDriver, sizeof(zDriver), "srDD_%s", config.zDeviceName);
    const char* const apDrivers[] = {zDriver, nullptr};
    srGERD* pDevice = config.zDeviceName[0] ? srGERD::loadDevice(apDrivers, 0) : nullptr;
    if (!pDevice)
        FatalError(NoDeviceMessage(s_video.zConfigPath, fConfigRead, config.zDeviceName).c_str());
    s_video.pDevice = pDevice;
    s_video.fGammaAvailable = GammaAvailableFromName(pDevice->getDeviceName());

    pDevice->createContext(s_video.pMainWindow);
    OpenVideoWindow();
    InstallAssertionRoutine();
    InstallTriMeshPipeline(pDevice);

    if (ProviderSwitchesSoundOff(config.zProviderName))
        SetSoundEnabled(false);
    else
        SetSound3DProviderName(config.zProviderName);

    RegisterTextureStreams();
    return true;
}

bool OpenVideoWindow()
{
    srGERD* pDevice = s_video.pDevice;
    if (!pDevice)
        return false;
    INT32 iResult;
    if (s_video.fFullScreen)
    {
        if (s_video.pMainWindow)
            ShowCoveringScreen(s_video.pMainWindow);
        const VideoConfig& c = s_video.config;
        INT32 iMode = pDevice->getDisplayMode(c.iWidth, c.iHeight, c.iDepth);
        // Has to be caught here, because -1 passed on to openWindow is the request for a windowed
        // display used in the other branch.
        if (iMode == -1)
            FatalError(VIDEO_MSG_NO_MODE);
        // Glide reads this variable when it starts its display, so it is set before the window
        // opens.
        setenv("FX_GLIDE_NO_SPLASH", "1", 1);
        iResult = pDevice->openWindow(iMode);
    }
    else
    {
        if (s_video.pMainWindow)
            ShowWindowed(s_video.pMainWindow, s_video.windowedRect);
        iResult = pDevice->openWindow(-1);
    }
    if (iResult != 0)
        FatalError(VIDEO_MSG_NO_OUTPUT);
    s_video.fDeviceWindowOpen = true;
    return true;
}

// Before start-up, or while the device window is closed, this just records the choice, and the
// next OpenVideoWindow applies it. Otherwise the output is closed and reopened at once.
// closeWindow gets 1 where a reopening follows directly, and 0 in DeactivateVideo and
// ShutdownVideo.
void SetFullScreen(bool fFullScreen)
{
    s_video.fFullScreen = fFullScreen;
    if (s_video.pMainWindow && s_video.pDevice && s_video.fDeviceWindowOpen)
    {
        s_video.fDeviceWindowOpen = false;
        s_video.pDevice->closeWindow(1);
        OpenVideoWindow();
    }
}

// ---- start-up and shutdown --------------------------------------------------------

bool InitializeVideo(void* pInstance, INT32 iShowCommand, VideoWindowProc pWindowProc)
{
    // A failing step returns false and leaves what was already made in place; ShutdownVideo checks
    // each piece for itself and can clear up a partial start.
    ResetFrameState();
    s_video.pInstance = pInstance;
    s_video.iShowCommand = iShowCommand;
    s_video.pWindowProc = pWindowProc;

    VideoGetPixelFormat();
    if (!CreateMainWindow())
        return false;
    if (!StartDirectDraw())
        return false;
    if (!StartRenderDevice())
        return false;
    CreateOverlayScenes();
    // Comes after the overlay scenes are made, because activation redraws the whole screen and
    // that releases their transient nodes. It also needs both window and device.
    if (!s_video.fVideoActive)
        ActivateVideo();
    // Right and bottom are inclusive here: the whole screen is 639, 479.
    SetViewport3D(0, 0, FRAME_WIDTH - 1, FRAME_HEIGHT - 1);

    DebugMessage(FormatString("Initialized video device: %s", s_video.pDevice->getDeviceName()),
                 __LINE__, __FILE__);
    DebugMessage(FormatString("Device Version: %s", s_video.pDevice->getDriverVersion()), __LINE__,
                 __FILE__);
    if (s_video.fInspectorMode)
        srExtension::load("INSPECTOR");

    if (!Start3DWorld())
        return false;
    QualityAllOn();
    if (!CreateMouseCursorScene())
        return false;
    // Comes last, so the mouse regions cannot call into the overlay and cursor code before the
    // cursor scene exists. ShutdownVideo removes the host first for the same reason.
    SetMouseRegionHost(&s_regionHost);
    return true;
}

// Takes things down roughly in reverse: hosts and scenes, the 3D world, the device, the window,
// then SDL. Work that needs the device, such as End3DWorld and DeactivateVideo, has to stay above
// the block that sets pDevice to null.
void ShutdownVideo()
{
    if (s_video.pDevice || s_video.pMainWindow)
    {
        SetMouseRegionHost(nullptr);
        FlushOverlayNodeList();
        ReleaseMouseCursorNode();
        ReleaseCursorClip();
    }
    ReleaseOverlayScenes();
    ReleasePrimarySurface();
    s_video.fExclusive = false;
    if (s_video.pDevice)
        End3DWorld();
    // The party camera keeps its turn speeds and flags between frames: a
    // later start in the same process must not inherit a turn under way.
    FreeGDCamera();
    DeactivateVideo();
    s_video.frameBuffer.clear();
    s_video.frameBuffer.shrink_to_fit();
    s_video.iFrameLocks = 0;

    // The context goes before the window it was made on.
    if (s_video.pDevice)
    {
        s_video.pDevice->closeWindow(0);
        s_video.pDevice->deleteContext();
        s_video.pDevice = nullptr;
        srGERD::unloadAll();
    }
    if (s_video.pMainWindow)
    {
        SDL_DestroyWindow(s_video.pMainWindow);
        s_video.pMainWindow = nullptr;
    }
    if (s_video.fSdlVideoStarted)
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        s_video.fSdlVideoStarted = false;
    }
    srConfig::removeAll();
    // The mesh reader's lists and the generators hold library objects.
    FreeMeshReadBuffers();
    ReleaseKeptTextures();
    ReleaseTexCoordGenerators();
    // The library ends only after the textures, mesh buffers and generators that hold its objects
    // have been released.
    if (srIsInitialized())
        srExit();
    // Puts back the initial values, so a second start in the same process begins like the first.
    s_video.fDeviceWindowOpen = true;
    s_video.fGammaAvailable = false;
    RemoveAssertionRoutine();
}

// ---- focus ---------------------------------------------------------------------------

bool ActivateVideo()
{
    if (s_video.fVideoActive)
        return true;
    MainScreenServices& mainScreen = GetMainScreenServices();
    // The world resumes before the window and device are checked, so this happens even when the
    // call then returns false.
    if (mainScreen.MGSWorldRunning())
        mainScreen.MGSResumeWorld();
    if (!s_video.pMainWindow || !s_video.pDevice)
        return false;
    s_video.fVideoActive = true;
    SDL_RestoreWindow(s_video.pMainWindow);
    // Reopens what DeactivateVideo closed. During start-up the device window is already open and
    // this is skipped.
    if (!s_video.fDeviceWindowOpen)
        OpenVideoWindow();
    SDL_RaiseWindow(s_video.pMainWindow);
    RedrawWholeScreen();
    return true;
}

void DeactivateVideo()
{
    if (!s_video.fVideoActive)
        return;
    GetMainScreenServices().MGSPauseWorld();
    s_video.fVideoActive = false;
    if (s_video.pDevice)
    {
        s_video.fDeviceWindowOpen = false;
        s_video.pDevice->closeWindow(0);
    }
    if (s_video.pMainWindow)
    {
        // Read before the window is minimised, and only when windowed: in full screen it would
        // record the whole desktop as the place to return to.
        if (!s_video.fFullScreen)
            s_video.windowedRect = GetClientScreenRect();
        SDL_MinimizeWindow(s_video.pMainWindow);
    }
    ReleaseCursorClip();
}

// Reopens the output of a windowed display, after a resize for example. Unlike OpenVideoWindow it
// reports a failed opening instead of ending the program, and fDeviceWindowOpen then stays false,
// so a later ActivateVideo from the inactive state tries again.
bool ReopenVideoWindow()
{
    if (s_video.fFullScreen || !s_video.pMainWindow || !s_video.pDevice ||
        !s_video.fDeviceWindowOpen)
        return false;
    s_video.fDeviceWindowOpen = false;
    s_video.pDevice->closeWindow(1);
    if (s_video.pDevice->openWindow(-1) == SR_ERROR_WINDOW)
        return false;
    RedrawWholeScreen();
    s_video.fDeviceWindowOpen = true;
    return true;
}

// ---- the exclusive display of the movie screens -------------------------------------

PrimarySurface* BeginExclusiveDisplay()
{
    if (!s_video.pDevice || !s_video.pMainWindow)
        return nullptr;
    // A second call returns the surface already in use and keeps its picture. There is no nesting
    // count, so a single EndExclusiveDisplay ends it.
    if (s_video.fExclusive)
        return &s_video.primary;
    s_video.primaryPixels.assign(static_cast<size_t>(FRAME_WIDTH) * FRAME_HEIGHT, 0);
    srColorSurface* pSurface = new (std::nothrow)
        srColorSurface(FRAME_WIDTH, FRAME_HEIGHT, s_video.iPixelFormatCode,
                       s_video.primaryPixels.data(), static_cast<INT32>(FRAME_PITCH));
    srScene* pScene = new (std::nothrow) srScene();
    if (!pSurface || !pScene)
    {
        // Neither object has been handed to s_video yet, so they are deleted directly; deleting
        // the null one does nothing. After srAssignRef below, ReleasePrimarySurface does this
        // work.
        delete pSurface;
        delete pScene;
        ReleasePrimarySurface();
        return nullptr;
    }
    srAssignRef(s_video.pPrimarySurface, pSurface);
    srAssignRef(s_video.pPrimaryScene, pScene);
    s_video.pPrimaryNode = new (std::nothrow)
        dvSurface2D(pSurface, FRAME_WIDTH, FRAME_HEIGHT, pScene, OVERLAY_TILE_SIZE);
    if (!s_video.pPrimaryNode || !s_video.pPrimaryNode->IsValid())
    {
        ReleasePrimarySurface();
        return nullptr;
    }
    s_video.primary = {reinterpret_cast<UINT8*>(s_video.primaryPixels.data()), FRAME_PITCH,
                       FRAME_WIDTH, FRAME_HEIGHT};
    s_video.fExclusive = true;
    return &s_video.primary;
}

// Draws the movie surface as a frame of its own, using the 2D overlay camera and no other scene.
// It returns false without drawing when the display is not exclusive or the device window is
// closed, as after losing focus.
bool PresentExclusiveDisplay()
{
    srGERD* pDevice = s_video.pDevice;
    if (!s_video.fExclusive || !pDevice || !s_video.fDeviceWindowOpen || !Get2DOverlayCamera())
        return false;
    // The whole picture changes with every movie frame (the upload also
    // tells the node which tiles now show something).
    s_video.pPrimaryNode->UpdateRect(pDevice, 0, 0, FRAME_WIDTH, FRAME_HEIGHT);
    pDevice->beginFrame();
    pDevice->setClearColor(0, 0, 0, 1);
    // Uses the device's own size, which in full screen comes from the configured mode and need not
    // be 640 by 480.
    pDevice->setScissor(0, 0, pDevice->getWidth(), pDevice->getHeight());
    pDevice->clear(true, true);
    s_video.pPrimaryScene->render(pDevice, Get2DOverlayCamera());
    pDevice->flushRenderers();
    pDevice->endFrame();
    return true;
}

void EndExclusiveDisplay()
{
    if (!s_video.fExclusive)
        return;
    ReleasePrimarySurface();
    s_video.fExclusive = false;
    // The window may have been closed during the movie, by a loss of focus for example, and the
    // redraw below needs an open one to show its result.
    if (s_video.pDevice && !s_video.fDeviceWindowOpen)
        OpenVideoWindow();
    RedrawWholeScreen();
}

bool IsExclusiveDisplay()
{
    return s_video.fExclusive;
}

// VideoGetPixelFormat compares the installed host with the address of this object, so passing on a
// wrapper instead would stop its refresh.
VideoHost& GetVideoLayerHost()
{
    return s_videoHost;
}

InputHost& GetVideoInputHost()
{
    return s_inputHost;
}
