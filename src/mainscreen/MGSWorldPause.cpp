/*
 * Two services for the main screen: pausing the world by key, with its banner and the region
 * callback that ends a pause or rest, and a timed fade through black that swaps the world for a
 * camping picture and back. The fade lives in one shared record, s_fade. A caller starts it,
 * toggles it to begin darkening, then steps it repeatedly; each step derives the opacity from the
 * clock, and the turn in the dark does the swap. The rest phase, read afresh at the toggle, the
 * turn and the end, decides whether the picture comes or goes.
 */
#include "mainscreen/MGSWorldPause.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "game/AttributesSkills.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/GameplayTime.h"
#include "game/InputMapper.h"
#include "mainscreen/MGSKeys.h"
#include "mainscreen/MainGameScreen.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Input.h"
#include "platform/VideoSurface.h"
#include "render/Video2.h"
#include "render/dvModelInstance.h"
#include "render/dvSurface2D.h"
#include "services/ConversationServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srColorSurface.h"
#include "sr/srMaterial.h"
#include "sr/srModel.h"
#include "sr/srScene.h"
#include "ui/Controls.h"
#include "ui/RegionManager.h"
#include "ui/VideoObjectManager.h"

namespace
{
constexpr UINT32 TEXT_PAUSED = 1919;
constexpr UINT32 TEXT_PAUSED_IN_COMBAT = 1920;
constexpr INT32 SCREEN_WIDTH = 640;
constexpr INT32 SCREEN_HEIGHT = 480;
constexpr float FADE_PER_MS = 1.0f / static_cast<float>(TIME_FADE_MS);
// Shader bits of the fade quad: blended transparency in place of the
// quad's own blending.
constexpr UINT32 FADE_SHADER_CLEAR = 0x6040;
constexpr UINT32 FADE_SHADER_SET = 0xA0;
constexpr UINT16 BUTTON_EVENTS = LEFT_BUTTON_DOWN | LEFT_BUTTON_UP | 128 | 256;

// A null pNode means no fade exists; fHidden means the node is kept for a later toggle but steps
// do nothing.
struct TimeFade
{
    dvModelInstance2D* pNode = nullptr;
    // Start of the current ramp in clock milliseconds; it is set back in time when a ramp has to
    // begin part way through.
    UINT32 uiStart = 0;
    bool fDarkening = false;
    // 0 is fully clear, 1 fully black. It outlives the node, so a node made again takes up the
    // same darkness.
    float flOpacity = 0.0f;
    bool fHidden = false;
    // The camping picture while the party rests.
    std::vector<UINT16> picturePixels;
    srColorSurface* pPictureSurface = nullptr;
    dvSurface2D* pPictureNode = nullptr;
};
TimeFade s_fade;

UINT32 Now()
{
    return GetTickCount32();
}

// True on the way into a rest. The phase must hold until that fade has ended, or the turn and the
// end would take the waking branch.
bool RestBeginning()
{
    return gXStatus.sRestPhase == REST_PHASE_FADE_OUT;
}

void ApplyOpacity()
{
    if (s_fade.pNode == nullptr)
        return;
    auto* pMesh = static_cast<srMeshModel*>(s_fade.pNode->getModel());
    srMaterial* pMaterial = pMesh != nullptr ? pMesh->getMaterial() : nullptr;
    if (pMaterial == nullptr)
        return;
    pMaterial->setDiffuse(0.0f, 0.0f, 0.0f, s_fade.flOpacity);
    pMaterial->setChanged(true);
}

bool CreateFadeNode()
{
    const float afBlack[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    s_fade.pNode = Video2DPolyColored(SCREEN_WIDTH, SCREEN_HEIGHT, afBlack, true);
    if (s_fade.pNode == nullptr)
    {
        DEBUG_MSG("MGSStartTimeFade: ERROR - no fade node");
        return false;
    }
    SetNodeScreenPosition(s_fade.pNode, 0, 0, false);
    // Clears the first mask before setting the second: shader bits 0x6041 become 0x0001, then
    // 0x00A1.
    if (auto* pMesh = static_cast<srMeshModel*>(s_fade.pNode->getModel()))
        pMesh->setShader((pMesh->getShader() & ~FADE_SHADER_CLEAR) | FADE_SHADER_SET);
    s_fade.fHidden = false;
    // The quad is created with alpha 0, so the stored opacity is applied at once; at the dark
    // point that makes the new node black from the start.
    ApplyOpacity();
    return true;
}

void ReleaseFadeNode()
{
    if (s_fade.pNode != nullptr)
        ReleaseOverlayNode(s_fade.pNode);
    s_fade.pNode = nullptr;
}

void ShowFadeNode(bool fShown)
{
    if (s_fade.pNode == nullptr)
        return;
    SetNodeTreeHidden(s_fade.pNode, !fShown);
    s_fade.fHidden = !fShown;
}

// The camping picture's pixels: the picture is a 16-bit surface; a smaller
// one is copied into the top left of a black screen.
bool CopyCampingPixels()
{
    UINT32 uiPitch = 0;
    const UINT8* pSource = LockImageSurface(IMAGE_CAMPING, 0, &uiPitch);
    if (pSource == nullptr)
        return false;
    const ImageFileEntry& file = ImageTableFile(ImageTableRow(IMAGE_CAMPING).uiFirstFile);
    VideoSurface* pSurface = nullptr;
    INT32 iWidth = 0;
    INT32 iHeight = 0;
    if (GetVideoSurface(&pSurface, static_cast<INT32>(file.uiHandle)) && pSurface != nullptr)
    {
        iWidth = std::min<INT32>(pSurface->usWidth, SCREEN_WIDTH);
        iHeight = std::min<INT32>(pSurface->usHeight, SCREEN_HEIGHT);
        // The pitch is in bytes and a pixel takes two, so a pitch of 1000 allows at most 500
        // pixels per row, whatever width the surface reports.
        iWidth = std::min<INT32>(iWidth, static_cast<INT32>(uiPitch / sizeof(UINT16)));
    }
    // Filling with zeros first leaves black wherever a smaller picture does not reach.
    s_fade.picturePixels.assign(static_cast<size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT, 0);
    for (INT32 y = 0; y < iHeight; ++y)
        std::memcpy(&s_fade.picturePixels[static_cast<size_t>(y) * SCREEN_WIDTH],
                    pSource + static_cast<size_t>(y) * uiPitch,
                    static_cast<size_t>(iWidth) * sizeof(UINT16));
    UnlockImageSurface(IMAGE_CAMPING, 0);
    return iWidth > 0 && iHeight > 0;
}

void ShowRestPicture()
{
    if (!CopyCampingPixels())
    {
        DEBUG_MSG("MGSStepTimeFade: the camping picture could not be read");
        return;
    }
    auto* pSurface = new (std::nothrow) srColorSurface(
        SCREEN_WIDTH, SCREEN_HEIGHT, GetPixelFormatCode(), s_fade.picturePixels.data(),
        SCREEN_WIDTH * static_cast<INT32>(sizeof(UINT16)));
    // Without a surface there is no picture, but the caller still hides the world, so the rest
    // shows black.
    if (pSurface == nullptr)
        return;
    srAssignRef(s_fade.pPictureSurface, pSurface);
    s_fade.pPictureNode = new (std::nothrow) dvSurface2D(
        pSurface, SCREEN_WIDTH, SCREEN_HEIGHT, GetFullScreenOverlayScene(), OVERLAY_TILE_SIZE);
}

// The node goes first, then the surface, and the pixel buffer is emptied last, since the surface
// was built on its data. Does nothing harmful when no picture was made.
void ReleaseRestPicture()
{
    if (s_fade.pPictureNode != nullptr)
        ReleaseOverlayNode(s_fade.pPictureNode);
    s_fade.pPictureNode = nullptr;
    if (s_fade.pPictureSurface != nullptr)
        srReleaseRef(s_fade.pPictureSurface);
    s_fade.picturePixels.clear();
}

// The turning point in the dark: the picture goes in or out behind the
// black node, which is made again so that it stays in front.
void DarkPoint()
{
    if (RestBeginning())
    {
        ReleaseFadeNode();
        ShowRestPicture();
        CreateFadeNode();
        SetLevelWorldShown(false);
    }
    else
    {
        ReleaseRestPicture();
        SetLevelWorldShown(true);
    }
}

// Going into a rest, the node is only hidden, so that the toggle on waking can darken again.
// Otherwise the fade is over: the node is released and the overlay order changed by the start is
// put back.
bool EndOfFade()
{
    if (RestBeginning())
    {
        ShowFadeNode(false);
        return true;
    }
    ReleaseFadeNode();
    SetFullScreenOverlayOnTop(true);
    return true;
}
} // namespace

// ---- the pause key ----------------------------------------------------------------

void MGSTogglePauseWorld()
{
    // Tested before fWorldPaused, so the key can end its own pause; a pause begun elsewhere leaves
    // the flag clear and the key then does nothing.
    if (gMGSModes.fViewCaptured)
    {
        MGSResumeWorld();
        gMGSModes.fViewCaptured = 0;
        return;
    }
    if (gMGSModes.fWorldPaused)
        return;
    gMGSModes.fViewCaptured = 1;
    MGSPauseWorld();
}

void MGSDrawPausedBanner()
{
    if (gpMGSModalDialog != nullptr || gXStatus.fNPCInteractionMode)
        return;
    BltVideoObjectEx(FRAME_BUFFER, IMAGE_PAUSED_BANNER, 0, 0, PAUSED_BANNER_LEFT, PAUSED_BANNER_TOP,
                     BLT_TRANSPARENT, 0);
    TextLabel label;
    label.LabelInit(
        {PAUSED_BANNER_LEFT, PAUSED_BANNER_TOP, PAUSED_BANNER_RIGHT, PAUSED_BANNER_BOTTOM},
        GameTextOrEmpty(gXStatus.fCombatMode ? TEXT_PAUSED_IN_COMBAT : TEXT_PAUSED),
        giGameFonts[FONT_KAR_TEXT], LABEL_CENTRE | LABEL_VCENTRE, LABEL_DEFAULT_SHADE);
    label.LabelDraw(0, true, FRAME_BUFFER);
}

// Mouse movement is accepted without effect. A button event, or a key bound to a command in the
// key map, interrupts a rest and resumes a world paused by the key; other events return false.
bool MGSViewBlockCallback(const InputEvent* pEvent, ScreenRegion*)
{
    if (pEvent == nullptr)
        return false;
    if (pEvent->usType == MOUSE_POS)
        return true;
    if ((pEvent->usType & BUTTON_EVENTS) == 0)
    {
        KeyMap* pKeys = MGSGetKeyMap();
        if (pKeys == nullptr || pKeys->FindKeyCommand(*pEvent) == -1)
            return false;
    }
    if (gXStatus.fResting)
        InterruptRest();
    if (gMGSModes.fViewCaptured)
        MGSResumeWorld();
    return true;
}

void MGSInstallViewBlock()
{
    SetRegionCallback(REGION_REST_BLOCKER, MGSViewBlockCallback, 0);
}

// ---- the time fade ------------------------------------------------------------------

void MGSStartTimeFade()
{
    SetFullScreenOverlayOnTop(false);
    if (s_fade.pNode == nullptr && !CreateFadeNode())
        return;
    // Transparent and at rest: the toggle that follows starts the darkening.
    s_fade.flOpacity = 0.0f;
    s_fade.fDarkening = false;
    // Back-dated by one millisecond more than a whole fade, so the ramp counts as finished. The
    // unsigned subtraction stays right even if the clock is near zero.
    s_fade.uiStart = Now() - TIME_FADE_MS - 1;
    ApplyOpacity();
}

void MGSToggleTimeFade()
{
    if (s_fade.pNode == nullptr)
        return;
    const UINT32 uiNow = Now();
    // Outside the start of a rest the node may be hidden, so it is shown and a full darkening
    // begins from clear.
    if (!RestBeginning())
    {
        ShowFadeNode(true);
        s_fade.uiStart = uiNow;
        s_fade.fDarkening = true;
        return;
    }
    s_fade.fDarkening = !s_fade.fDarkening;
    // Sets the start back so that the reversed ramp continues at the present opacity. Reversing a
    // darkening at 0.25 gives a ramp of 0.75; the next step computes 1 - 0.75 and is again at
    // 0.25.
    const float flRamp = s_fade.fDarkening ? s_fade.flOpacity : 1.0f - s_fade.flOpacity;
    s_fade.uiStart = uiNow - static_cast<UINT32>(flRamp * static_cast<float>(TIME_FADE_MS) + 0.5f);
}

// Returns true only in the step that finishes the clearing; with no node or a hidden one it
// returns false.
bool MGSStepTimeFade()
{
    if (s_fade.pNode == nullptr || s_fade.fHidden)
        return false;
    const UINT32 uiNow = Now();
    const UINT32 t = uiNow - s_fade.uiStart;
    if (t <= TIME_FADE_MS)
    {
        const float flDone = static_cast<float>(t) * FADE_PER_MS;
        s_fade.flOpacity = s_fade.fDarkening ? flDone : 1.0f - flDone;
        ApplyOpacity();
        return false;
    }
    // Even a step that comes very late passes through here before clearing, so the swap is not
    // skipped. The clock restarts now, giving the clearing its full length.
    if (s_fade.fDarkening)
    {
        s_fade.flOpacity = 1.0f;
        s_fade.uiStart = uiNow;
        s_fade.fDarkening = false;
        DarkPoint();
        // Applied after the swap because the dark point may have replaced the node.
        ApplyOpacity();
        return false;
    }
    s_fade.flOpacity = 0.0f;
    ApplyOpacity();
    return EndOfFade();
}

// Drops the picture and node at any stage and resets the state, but does not itself show the level
// world again.
void MGSReleaseTimeFade()
{
    ReleaseRestPicture();
    ReleaseFadeNode();
    s_fade.flOpacity = 0.0f;
    s_fade.fDarkening = false;
    s_fade.fHidden = false;
}

// Also true while the node is hidden behind a rest in progress, so it does not tell whether a fade
// is moving.
bool MGSTimeFadeExists()
{
    return s_fade.pNode != nullptr;
}

float MGSTimeFadeOpacity()
{
    return s_fade.flOpacity;
}

bool MGSTimeFadeDarkening()
{
    return s_fade.fDarkening;
}

bool MGSRestPictureShown()
{
    return s_fade.pPictureNode != nullptr;
}
