/*
 * Wraps the platform's numbered buttons in two kinds of object: a button with click, repeat and
 * hover handling, and a scroll bar made of four platform buttons. Each object stores its own
 * address in user data slot 0, where the callbacks find it again, so it must stay at that address
 * while its buttons exist. Mouse reasons change flags in the platform record and mark the object
 * dirty, and nothing is painted until Draw is called. Clicks and scrolling reach the owner through
 * the function pointers given to Create.
 */
#include "ui/dialogs/dvButton.h"

#include <algorithm>

#include "game/Configuration.h"
#include "game/Strings.h"
#include "platform/Button.h"
#include "platform/Input.h"
#include "platform/MouseRegion.h"
#include "platform/VideoHost.h"
#include "ui/ButtonSound.h"
#include "ui/dialogs/DialogInterface.h"

namespace
{
constexpr UINT32 BUTTON_TYPE_FLAGS = 0x04;
constexpr INT8 DEFAULT_PRIORITY = 127;
// The order of aiFrames and of the five frame arguments of LoadButtonImage; CreateFromImage
// indexes by these names.
enum Frame
{
    GRAYED,
    OFF,
    NORMAL,
    ON,
    HIGHLIGHTED
};

// Gives null for -1, the mark of a button not made, and for other numbers out of range. The
// helpers and methods below rely on that to do nothing without a button.
Button* RecordOf(INT32 iId)
{
    return iId >= 0 && iId < MAX_BUTTONS ? GetButton(iId) : nullptr;
}

bool HasPlatformFlag(INT32 iId, UINT32 uiFlag)
{
    const Button* pButton = RecordOf(iId);
    return pButton != nullptr && (pButton->uiFlags & uiFlag) != 0;
}

// True when the flag changed.
bool SetPlatformFlag(INT32 iId, UINT32 uiFlag, bool fSet)
{
    Button* pButton = RecordOf(iId);
    if (pButton == nullptr || ((pButton->uiFlags & uiFlag) != 0) == fSet)
        return false;
    // The test above proved that the bit differs from what is asked, so flipping it sets it right.
    // This holds only for a uiFlag of a single bit.
    pButton->uiFlags ^= uiFlag;
    pButton->uiFlags |= BUTTON_DIRTY;
    return true;
}

// The hover mark lives in the flags of the mouse region, not in those of the button, so
// SetPlatformFlag cannot set it.
void SetHovered(Button* pButton, bool fHovered)
{
    if (fHovered)
        pButton->region.uiFlags |= MOUSE_REGION_INSIDE;
    else
        pButton->region.uiFlags &= ~MOUSE_REGION_INSIDE;
}

const WCHAR16* GameText(INT32 iText)
{
    // No help text: a negative number, or one the data set leaves empty.
    if (iText < 0)
        return nullptr;
    const WCHAR16* pText = LookUpGameText(iText);
    return pText[0] != 0 ? pText : nullptr;
}

void InvalidateButton(INT32 iId)
{
    INT32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (GetButtonArea(iId, &x1, &y1, &x2, &y2))
        HostInvalidateScreenRect(x1, y1, x2, y2, 0);
}
} // namespace

// Handed to the platform twice for each button, so both of its callback slots end in HandleReason.
void dvButtonCallback(Button* pButton, UINT32 uiReason)
{
    auto* pOwner = reinterpret_cast<dvButton*>(GetButtonUserData(pButton, 0));
    if (pOwner != nullptr)
        pOwner->HandleReason(uiReason);
}

// The level is taken at construction, not in Create. HandleReason compares it with the current
// count, so construct the button when as many dialogs are open as will be while it is used.
dvButton::dvButton() : iDialogLevel(GetOpenDialogCount()) {}

dvButton::~dvButton()
{
    Forget();
}

// The two numbers are tested separately because a text button has no image and a failed creation
// leaves an image without a button. Setting both to -1 makes a second call do nothing.
void dvButton::Forget()
{
    if (iImage != -1)
        UnloadButtonImage(iImage);
    if (iButton != -1)
        RemoveButton(iButton);
    iImage = -1;
    iButton = -1;
}

Button* dvButton::Record() const
{
    return RecordOf(iButton);
}

bool dvButton::MakeButton(INT8 bPriority)
{
    iButton = QuickCreateButton(iImage, 0, 0, BUTTON_TYPE_FLAGS, bPriority, dvButtonCallback,
                                dvButtonCallback);
    if (iButton == -1)
    {
        // Gives back the image the caller has just loaded, so a failed creation leaves the object
        // empty.
        Forget();
        return false;
    }
    SetButtonUserData(iButton, 0, reinterpret_cast<uintptr_t>(this));
    fDirty = 1;
    return true;
}

bool dvButton::Create(const char* zFile, INT32 iGrayed, INT32 iOff, INT32 iNormal, INT32 iOn,
                      INT32 iHighlighted, dvButtonCallbackFn pfnLeft, dvButtonCallbackFn pfnMoved,
                      bool fToggle, INT8 bPriority, INT32 iHelp, dvButtonCallbackFn pfnRight,
                      dvButtonCallbackFn pfnDouble)
{
    // The earlier button goes first, so after a failed call the object has none, not the old one.
    Forget();
    const INT32 aiAsked[] = {iGrayed, iOff, iNormal, iOn, iHighlighted};
    std::copy(std::begin(aiAsked), std::end(aiAsked), aiFrames);
    iImage = LoadButtonImage(zFile, iGrayed, iOff, iNormal, iOn, iHighlighted);
    if (iImage == -1 || !MakeButton(bPriority))
        return false;
    pfnLeftClick = pfnLeft;
    pfnMove = pfnMoved;
    pfnRightClick = pfnRight;
    pfnDoubleClick = pfnDouble;
    fLeftToggle = fToggle ? 1 : 0;
    iHelpText = iHelp;
    // iHelpText is kept even when help is switched off, so ShowHelpText can still attach it later.
    if (iHelpText != -1 && gConfig.fShowHelp)
        SetButtonHelpText(iButton, GameText(iHelpText));
    return true;
}

bool dvButton::CreateFromImage(VideoObject* pImage, INT32 f, dvButtonCallbackFn pfnLeft,
                               bool fToggle)
{
    Forget();
    // The image holds four frames in a row: off, normal, on, grayed. With f = 4 the frames are
    // grayed 7, off 4, normal 5, on 6 and highlighted 6, the last two sharing one.
    const INT32 aiAsked[] = {f + 3, f, f + 1, f + 2, f + 2};
    std::copy(std::begin(aiAsked), std::end(aiAsked), aiFrames);
    iImage = UseLoadedButtonImage(pImage, aiFrames[GRAYED], aiFrames[OFF], aiFrames[NORMAL],
                                  aiFrames[ON], aiFrames[HIGHLIGHTED]);
    if (iImage == -1 || !MakeButton(DEFAULT_PRIORITY))
        return false;
    pfnLeftClick = pfnLeft;
    fLeftToggle = fToggle ? 1 : 0;
    iHelpText = -1;
    return true;
}

bool dvButton::CreateText(const WCHAR16* wzText, UINT16 usFont, INT16 sForeground, INT16 sShadow,
                          INT16 sGenericSet, INT16 sX, INT16 sY, INT16 sWidth, INT16 sHeight,
                          dvButtonCallbackFn pfnLeft, uintptr_t uiValue)
{
    Forget();
    iButton =
        CreateTextButton(wzText, usFont, sForeground, sShadow, sGenericSet, sX, sY, sWidth, sHeight,
                         BUTTON_TYPE_FLAGS, DEFAULT_PRIORITY, dvButtonCallback, dvButtonCallback);
    if (iButton == -1)
        return false;
    SetButtonUserData(iButton, 0, reinterpret_cast<uintptr_t>(this));
    // Slot 1 carries the caller's own value, which GetValue reads back, for instance in a callback
    // shared by several buttons.
    SetButtonUserData(iButton, 1, uiValue);
    pfnLeftClick = pfnLeft;
    fLeftToggle = 0;
    fDirty = 1;
    return true;
}

void dvButton::SetPosition(INT32 iX, INT32 iY)
{
    if (Record() == nullptr)
        return;
    if (iX != GetX() || iY != GetY())
        SetButtonPosition(iButton, static_cast<INT16>(iX), static_cast<INT16>(iY));
    fDirty = 1;
}

void dvButton::Draw()
{
    if (fDirty && Record() != nullptr)
    {
        DrawButton(iButton);
        HostInvalidateScreenRect(GetX(), GetY(), GetX() + GetWidth(), GetY() + GetHeight(), 0);
    }
    // Cleared even when there is no button, so a request made before creation is dropped; the
    // creating methods set it again.
    fDirty = 0;
}

INT32 dvButton::GetX() const
{
    return Record() ? GetButtonX(iButton) : 0;
}

INT32 dvButton::GetY() const
{
    return Record() ? GetButtonY(iButton) : 0;
}

INT32 dvButton::GetWidth() const
{
    return Record() ? GetButtonWidth(iButton) : 0;
}

INT32 dvButton::GetHeight() const
{
    return Record() ? GetButtonHeight(iButton) : 0;
}

void dvButton::SetEnabled(bool fEnable)
{
    // Keeps the wish even without a button, whereas IsEnabled reports the flag in the platform
    // record.
    fEnabled = fEnable ? 1 : 0;
    if (SetPlatformFlag(iButton, BUTTON_ENABLED, fEnable))
        fDirty = 1;
}

bool dvButton::IsEnabled() const
{
    return HasPlatformFlag(iButton, BUTTON_ENABLED);
}

void dvButton::SetOn(bool fSetOn)
{
    if (SetPlatformFlag(iButton, BUTTON_ON, fSetOn))
        fDirty = 1;
}

bool dvButton::IsOn() const
{
    return HasPlatformFlag(iButton, BUTTON_ON);
}

void dvButton::SetRegionEnabled(bool fEnable)
{
    const Button* pButton = Record();
    if (pButton == nullptr || ((pButton->region.uiFlags & MOUSE_REGION_ENABLED) != 0) == fEnable)
        return;
    if (fEnable)
        EnableButtonMouseRegion(iButton);
    else
        DisableButtonMouseRegion(iButton);
    // A region hovered until now hears that the mouse left it.
    MouseRegionHandleEvent(MOUSE_POS, 0, 0, fLeftButtonDown, fRightButtonDown);
}

void dvButton::ShowHelpText(bool fShow)
{
    if (Record() == nullptr)
        return;
    // Hiding passes null to the platform but leaves iHelpText alone, so showing can restore the
    // same text.
    if (!fShow)
        SetButtonHelpText(iButton, nullptr);
    else if (iHelpText != -1 && gConfig.fShowHelp)
        SetButtonHelpText(iButton, GameText(iHelpText));
}

void dvButton::SetHelpTextNumber(INT32 iText)
{
    if (Record() == nullptr)
        return;
    // A negative number takes the help away, since GameText turns it into null.
    iHelpText = iText;
    if (gConfig.fShowHelp)
        SetButtonHelpText(iButton, GameText(iHelpText));
}

uintptr_t dvButton::GetValue() const
{
    const Button* pButton = Record();
    return pButton ? GetButtonUserData(pButton, 1) : 0;
}

void dvButton::Sound(UINT32 uiSound, bool fHover) const
{
    if (fSilent || (fHover && fNoHoverSound))
        return;
    PlayButtonSound(uiSound);
}

// The callback may delete the button: nothing of it is touched afterwards.
void dvButton::Press(bool fToggle, dvButtonCallbackFn pfnClick)
{
    // A toggle does all its work on the press: it flips, calls back at once, and HandleReason
    // ignores its release. A plain button only goes down here, and its callback waits for Lift.
    if (fToggle)
    {
        SetPlatformFlag(iButton, BUTTON_ON, !IsOn());
        fDirty = 1;
        fOn = IsOn() ? 1 : 0;
        // Read before the callback, because fSilent may be gone with the object afterwards.
        const bool fQuiet = fSilent != 0;
        if (pfnClick)
            pfnClick(this);
        if (!fQuiet)
            PlayButtonSound(BUTTON_SOUND_RELEASE);
        return;
    }
    // A button already down stays as it is, without a second press sound.
    if (IsOn())
        return;
    SetPlatformFlag(iButton, BUTTON_ON, true);
    fDirty = 1;
    Sound(BUTTON_SOUND_PRESS, false);
}

void dvButton::Lift(dvButtonCallbackFn pfnClick)
{
    // A button that is no longer down had its press cancelled when the mouse left, so the release
    // is not a click.
    if (!IsOn())
        return;
    SetPlatformFlag(iButton, BUTTON_ON, false);
    fDirty = 1;
    // The callback already ran while the button was held. Three repeats give three calls, and the
    // release only lifts the button instead of making a fourth.
    if (fAutoRepeat && fRepeatFired)
    {
        fRepeatFired = 0;
        return;
    }
    const bool fQuiet = fSilent != 0;
    if (pfnClick)
        pfnClick(this);
    if (!fQuiet)
        PlayButtonSound(BUTTON_SOUND_RELEASE);
}

void dvButton::Repeat(dvButtonCallbackFn pfnClick)
{
    if (!fAutoRepeat || !IsOn())
        return;
    // Set before the callback, which may delete the button, and read by Lift to swallow the
    // release.
    fRepeatFired = 1;
    const bool fQuiet = fSilent != 0;
    if (pfnClick)
        pfnClick(this);
    if (!fQuiet)
        PlayButtonSound(BUTTON_SOUND_RELEASE);
}

// Handles one reason per call, and the order of the tests decides which wins when several bits are
// set. Since Press, Lift and Repeat may end with the object deleted, add nothing that uses it
// after the chain.
void dvButton::HandleReason(UINT32 uiReason)
{
    // Without a left, right or move callback the button is inert, even to hovering. A double-click
    // callback alone does not wake it.
    if (!pfnLeftClick && !pfnRightClick && !pfnMove)
        return;
    // Another dialog opened on top changes the count and silences the buttons beneath it until it
    // closes.
    if (iDialogLevel != GetOpenDialogCount())
        return;
    Button* pButton = Record();
    if (pButton == nullptr)
        return;
    // Goes before the plain press. A toggle must be on to take it; otherwise the same reason is
    // tried against the branches below.
    if ((uiReason & DVBUTTON_DOUBLE_CLICK) && pfnDoubleClick && (!fLeftToggle || IsOn()))
        pfnDoubleClick(this);
    else if (uiReason & MOUSE_REASON_LBUTTON_DOWN)
        Press(fLeftToggle != 0, pfnLeftClick);
    else if (uiReason & MOUSE_REASON_LBUTTON_UP)
    {
        if (!fLeftToggle)
            Lift(pfnLeftClick);
    }
    else if (uiReason & MOUSE_REASON_LBUTTON_REPEAT)
    {
        if (!fLeftToggle)
            Repeat(pfnLeftClick);
    }
    else if (uiReason & MOUSE_REASON_RBUTTON_DOWN)
        Press(fRightToggle != 0, pfnRightClick);
    else if (uiReason & MOUSE_REASON_RBUTTON_UP)
    {
        if (!fRightToggle)
            Lift(pfnRightClick);
    }
    else if (uiReason & MOUSE_REASON_RBUTTON_REPEAT)
    {
        if (!fRightToggle)
            Repeat(pfnRightClick);
    }
    else if (uiReason & MOUSE_REASON_GAIN_MOUSE)
    {
        SetHovered(pButton, true);
        fDirty = 1;
        Sound(BUTTON_SOUND_ENTER, true);
    }
    else if (uiReason & MOUSE_REASON_LOST_MOUSE)
    {
        SetHovered(pButton, false);
        // Cleared with the cancelled press, so that the release of the next press counts as a
        // click again.
        fRepeatFired = 0;
        fDirty = 1;
        // A press that leaves the region is cancelled.
        if (!fLeftToggle && IsOn())
            SetPlatformFlag(iButton, BUTTON_ON, false);
        Sound(BUTTON_SOUND_LEAVE, true);
    }
    else if ((uiReason & MOUSE_REASON_MOVE) && pfnMove)
        pfnMove(this);
}

// ---- dvScrollBar -----------------------------------------------------------

namespace
{
struct PieceLook
{
    INT32 aiFrames[5]; // grayed, off, normal, on, highlighted; -1 none
    INT8 bPriority;
};
constexpr INT32 TRACK_FRAME = -2; // stands for the description's track frame
// Indexed by piece in the order of PIECE_CALLBACKS: the two arrows, the thumb, the track. The
// arrows lie over the ends of the track and have the higher priority number.
constexpr PieceLook PIECE_LOOKS[dvScrollBar::PIECE_COUNT] = {
    {{3, 0, 1, 2, 2}, 126},
    {{11, 8, 9, 10, 10}, 126},
    {{7, 4, 5, 6, 6}, 125},
    {{-1, TRACK_FRAME, -1, TRACK_FRAME, -1}, 125},
};

dvScrollBar* BarOf(Button* pButton)
{
    return reinterpret_cast<dvScrollBar*>(GetButtonUserData(pButton, 0));
}

// An arrow scrolls on the press, not on the release as a plain dvButton would. The release only
// restores its look.
void Arrow(Button* pButton, UINT32 uiReason, bool fUp)
{
    dvScrollBar* pBar = BarOf(pButton);
    if (pBar == nullptr)
        return;
    if (uiReason & MOUSE_REASON_LBUTTON_DOWN)
    {
        if (fUp)
            pBar->LineUp();
        else
            pBar->LineDown();
        // The button and the bar are still used after the scroll, so the change callback must not
        // delete the bar.
        if (!(pButton->uiFlags & BUTTON_ON))
        {
            pButton->uiFlags |= BUTTON_ON | BUTTON_DIRTY;
            pBar->fDirty = 1;
        }
    }
    else if (uiReason & MOUSE_REASON_LBUTTON_UP)
    {
        if (pButton->uiFlags & BUTTON_ON)
        {
            pButton->uiFlags = (pButton->uiFlags & ~BUTTON_ON) | BUTTON_DIRTY;
            pBar->fDirty = 1;
        }
    }
    else if (uiReason & (MOUSE_REASON_GAIN_MOUSE | MOUSE_REASON_LOST_MOUSE))
    {
        SetHovered(pButton, (uiReason & MOUSE_REASON_GAIN_MOUSE) != 0);
        pBar->fDirty = 1;
    }
}

void dvScrollBarUpCallback(Button* pButton, UINT32 uiReason)
{
    Arrow(pButton, uiReason, true);
}

void dvScrollBarDownCallback(Button* pButton, UINT32 uiReason)
{
    Arrow(pButton, uiReason, false);
}

void dvScrollBarTrackCallback(Button* pButton, UINT32 uiReason)
{
    dvScrollBar* pBar = BarOf(pButton);
    if (pBar != nullptr && (uiReason & MOUSE_REASON_LBUTTON_DOWN))
        pBar->TrackClick();
}

// The thumb has no callback: it cannot be dragged, and the bar moves by its arrows or by a click
// on the track.
constexpr ButtonCallback PIECE_CALLBACKS[dvScrollBar::PIECE_COUNT] = {
    dvScrollBarUpCallback, dvScrollBarDownCallback, nullptr, dvScrollBarTrackCallback};
} // namespace

dvScrollBar::~dvScrollBar()
{
    Release();
}

bool dvScrollBar::Create(const ScrollBarDesc& desc)
{
    Release();
    for (INT32 i = 0; i < PIECE_COUNT; ++i)
    {
        const PieceLook& look = PIECE_LOOKS[i];
        INT32 f[5];
        // Puts the description's frame in place of the marker: a track frame of 7 gives -1, 7, -1,
        // 7, -1.
        for (INT32 j = 0; j < 5; ++j)
            f[j] = look.aiFrames[j] == TRACK_FRAME ? desc.iTrackFrame : look.aiFrames[j];
        const char* zFile = i == TRACK ? desc.zTrackFile : desc.zArrowFile;
        aiImage[i] = LoadButtonImage(zFile, f[0], f[1], f[2], f[3], f[4]);
        // The thumb is only drawn: a click on it must not flip its look.
        const UINT32 uiFlags =
            i == THUMB ? BUTTON_NO_TOGGLE | BUTTON_TYPE_FLAGS : BUTTON_TYPE_FLAGS;
        if (aiImage[i] != -1)
            aiButton[i] = QuickCreateButton(aiImage[i], 0, 0, uiFlags, look.bPriority,
                                            PIECE_CALLBACKS[i], PIECE_CALLBACKS[i]);
        // Release has set the number to -1, so this catches a failed image as well as a failed
        // button. The pieces made so far are then removed.
        if (aiButton[i] == -1)
        {
            Release();
            return false;
        }
        SetButtonUserData(aiButton[i], 0, reinterpret_cast<uintptr_t>(this));
    }
    pfnChange = desc.pfnChange;
    fCreated = 1;
    // The pieces have no place yet, so Draw paints nothing until SetPosition makes the bar active.
    fActive = 0;
    fDirty = 1;
    return true;
}

void dvScrollBar::Release()
{
    for (INT32 i = 0; i < PIECE_COUNT; ++i)
    {
        if (aiButton[i] != -1)
            RemoveButton(aiButton[i]);
        if (aiImage[i] != -1)
            UnloadButtonImage(aiImage[i]);
        aiButton[i] = -1;
        aiImage[i] = -1;
    }
    pfnChange = nullptr;
    fCreated = 0;
}

INT32 dvScrollBar::Visible() const
{
    // Counts whole lines only: a page of 185 with lines of 10 shows 18. Without a line height it
    // is 0.
    return iLineHeight > 0 ? iPageHeight / iLineHeight : 0;
}

void dvScrollBar::SetPosition(INT32 iX, INT32 iY, INT32 iLines, INT32 iFirst, INT32 iLine,
                              INT32 iPage)
{
    // A bar without a positive line height has no visible line count.
    if (!fCreated || iLine <= 0)
        return;
    const INT32 iTrackW = GetButtonWidth(aiButton[TRACK]);
    const INT32 iTrackH = GetButtonHeight(aiButton[TRACK]);
    const INT32 iUpW = GetButtonWidth(aiButton[UP_ARROW]);
    const INT32 iUpH = GetButtonHeight(aiButton[UP_ARROW]);
    const INT32 iDownH = GetButtonHeight(aiButton[DOWN_ARROW]);
    const INT32 iArrowX = iX + (iTrackW - iUpW) / 2;
    SetButtonPosition(aiButton[TRACK], static_cast<INT16>(iX), static_cast<INT16>(iY));
    SetButtonPosition(aiButton[UP_ARROW], static_cast<INT16>(iArrowX), static_cast<INT16>(iY));
    SetButtonPosition(aiButton[DOWN_ARROW], static_cast<INT16>(iArrowX),
                      static_cast<INT16>(iY + iTrackH - iDownH));
    // The thumb's room is the part of the track between the arrows. PlaceThumb and TrackClick both
    // work from these edges, so they are set before PlaceThumb is called.
    iTrackX1 = iX;
    iTrackY1 = iY + iUpH;
    iTrackX2 = iX + iTrackW;
    iTrackY2 = iY + iTrackH - iDownH;
    iTotal = iLines;
    iTop = iFirst;
    iLineHeight = iLine;
    iPageHeight = iPage;
    PlaceThumb();
    // When all lines fit there is nothing to scroll: the arrows are disabled and the thumb stops
    // taking the mouse.
    if (Visible() >= iTotal)
    {
        for (INT32 i : {UP_ARROW, DOWN_ARROW})
            SetPlatformFlag(aiButton[i], BUTTON_ENABLED, false);
        DisableButtonMouseRegion(aiButton[THUMB]);
    }
    fActive = 1;
    fDirty = 1;
}

void dvScrollBar::PlaceThumb()
{
    // A total or top line of -1 means that no position has been given.
    if (!fCreated || iTotal == -1 || iTop == -1)
        return;
    const INT32 iThumbW = GetButtonWidth(aiButton[THUMB]);
    const INT32 iThumbH = GetButtonHeight(aiButton[THUMB]);
    const INT32 iVisible = Visible();
    // A track no taller than its thumb leaves the thumb at its top.
    const INT64 iRoom = std::max(0, iTrackY2 - iTrackY1 - iThumbH);
    INT64 iOffset = 0;
    if (iTotal > iVisible)
        iOffset = std::clamp<INT64>(iRoom * iTop / (iTotal - iVisible), 0, iRoom);
    const INT32 iThumbX = iTrackX1 + (iTrackX2 - iTrackX1 - iThumbW) / 2;
    SetButtonPosition(aiButton[THUMB], static_cast<INT16>(iThumbX),
                      static_cast<INT16>(iTrackY1 + iOffset));
    fDirty = 1;
}

void dvScrollBar::Draw(bool fForced)
{
    if (!fCreated || !fActive || !(fForced || fDirty))
        return;
    // The track is painted first because the arrows and the thumb lie on it.
    for (INT32 i : {TRACK, UP_ARROW, DOWN_ARROW, THUMB})
        DrawButton(aiButton[i]);
    // The track's area covers the other pieces too, so one rectangle is enough.
    InvalidateButton(aiButton[TRACK]);
    fDirty = 0;
}

void dvScrollBar::Changed()
{
    // The owner hears the new top line before the thumb moves. The bar is used after this call, so
    // the callback must leave it alive.
    if (pfnChange)
        pfnChange(this, iTop);
    PlaceThumb();
}

void dvScrollBar::LineUp()
{
    if (iTop <= 0)
        return;
    --iTop;
    Changed();
}

void dvScrollBar::LineDown()
{
    const INT32 iVisible = Visible();
    // The last top line is the total less the visible lines: 50 lines with 18 visible stop at 32,
    // which leaves no blank space below the text.
    if (iTotal <= iVisible || iTop >= iTotal - iVisible)
        return;
    ++iTop;
    Changed();
}

void dvScrollBar::TrackClick()
{
    const INT32 iVisible = Visible();
    if (iVisible >= iTotal || iTotal == -1 || iTop == -1)
        return;
    INT32 iMouseX = 0, iMouseY = 0;
    GetHookMousePosition(iMouseX, iMouseY);
    // Keeps the distance from the track's top from going negative, which would give a top line
    // below 0.
    const INT32 y = std::clamp(iMouseY, iTrackY1, std::max(iTrackY1, iTrackY2));
    // A track no taller than its thumb must not divide by zero.
    const INT64 iRoom = std::max(1, iTrackY2 - iTrackY1 - GetButtonHeight(aiButton[THUMB]));
    const INT64 iLast = iTotal - iVisible;
    // The inverse of PlaceThumb: with a last top line of 32 and a room of 100, a click 50 below
    // the track's top gives 32 * 50 / 100 = 16. The room leaves out the thumb's height, so a click
    // near the bottom can exceed it, and the minimum holds the result at 32.
    iTop = static_cast<INT32>(std::min(iLast, iLast * (y - iTrackY1) / iRoom));
    Changed();
}
