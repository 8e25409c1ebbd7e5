// The horizontal value slider and the vertical scroll panel with its arrows
// and thumb. A drag captures the mouse from the press to the release.

#include <algorithm>

#include "platform/VideoHost.h"
#include "platform/VideoSurface.h"
#include "ui/Controls.h"
#include "ui/VideoObjectManager.h"

namespace
{
// Scroll image frames: arrows normal, pressed, hovered, pressed-hovered,
// disabled; the thumb and its hovered look.
constexpr INT32 UP_FRAMES[5] = {0, 2, 1, 2, 3};
// The same frame stands for pressed and for pressed-hovered, so a held arrow looks alike with or
// without the mouse over it. The constructor of ScrollPanel passes the entries on by position, so
// their order matters.
constexpr INT32 DOWN_FRAMES[5] = {8, 10, 9, 10, 11};
constexpr INT32 THUMB_FRAME = 4;
constexpr INT32 THUMB_HOVER_FRAME = 5;

// A failed size lookup gives 0 rather than an error, so a missing frame ends up as a thumb of no
// width and the callers need no check of their own.
INT32 FrameWidth(INT32 iImage, INT32 iPart, INT32 iFrame)
{
    INT32 w = 0, h = 0;
    return GetVideoObjectSize(iImage, iPart, iFrame, &w, &h) ? w : 0;
}

INT32 FrameHeight(INT32 iImage, INT32 iPart, INT32 iFrame)
{
    INT32 w = 0, h = 0;
    return GetVideoObjectSize(iImage, iPart, iFrame, &w, &h) ? h : 0;
}

// The thumb's pixel offset for a value; no track leaves it at the start.
INT32 ThumbOffsetFor(float flValue, float flMinimum, float flMaximum, INT32 iTrackLength)
{
    // Equal limits would divide by zero, and reversed ones are treated the same way. Otherwise the
    // share of the range is scaled to the track and cut to whole pixels: value 25 in 0 to 100 on
    // an 80 pixel track gives 20.
    if (flMaximum <= flMinimum || iTrackLength <= 0)
        return 0;
    return static_cast<INT32>((flValue - flMinimum) / (flMaximum - flMinimum) *
                              static_cast<float>(iTrackLength));
}
} // namespace

// ---- FloatSlider ----------------------------------------------------------------------

FloatSlider::FloatSlider(Panel* pPanel, INT32 iRegionNumber, INT32 iX1, INT32 iY1, INT32 iImage,
                         INT32 iPart, INT32 iTrack, INT32 iThumb, INT32 iHoverThumb,
                         INT32 iDisabledThumb)
    : ControlBase(pPanel, iRegionNumber, iX1, iY1, iX1, iY1), iTrackImage(iImage),
      iTrackPart(iPart), iTrackFrame(iTrack), iThumbFrame(iThumb), iHoverThumbFrame(iHoverThumb),
      iDisabledThumbFrame(iDisabledThumb)
{
    // The size comes from the track frame, so the base class starts with an empty rectangle at the
    // corner. A failed lookup leaves it empty, whatever the call wrote into the two variables.
    INT32 iWidth = 0, iHeight = 0;
    if (!GetVideoObjectSize(iTrackImage, iTrackPart, iTrackFrame, &iWidth, &iHeight))
        iWidth = iHeight = 0;
    x2 = x1 + iWidth;
    y2 = y1 + iHeight;
    // The region has to be set after x2 and y2 are final, since the base was built without a size.
    ControlSetRegion(iRegion);
    iThumbWidth = FrameWidth(iTrackImage, iTrackPart, iThumbFrame);
    // This is the distance the thumb's left edge can travel, not the width of the track image: 100
    // pixels with a 12 pixel thumb leave 88. A thumb wider than the track leaves 0, which the
    // divisions elsewhere test for.
    iTrackLength = std::max(0, (x2 - x1) - iThumbWidth);
}

void FloatSlider::ClampAndPlaceThumb()
{
    // std::clamp needs its lower bound first, so the limits are sorted here in case they were set
    // in reverse.
    flValue = std::clamp(flValue, std::min(flMinimum, flMaximum), std::max(flMinimum, flMaximum));
    iThumbOffset = ThumbOffsetFor(flValue, flMinimum, flMaximum, iTrackLength);
}

float FloatSlider::TrackPixelsToValue(INT32 iPixels) const
{
    // Converts a distance, not a position: flMinimum is not added, and a negative distance gives a
    // negative change. On an 88 pixel track with a range of 0 to 200, 22 pixels are worth 50.
    if (iTrackLength <= 0)
        return 0.0f;
    return static_cast<float>(iPixels) / static_cast<float>(iTrackLength) * (flMaximum - flMinimum);
}

void FloatSlider::FloatSliderUpdateThumb()
{
    ClampAndPlaceThumb();
    ControlRedraw(false);
}

void FloatSlider::Draw(bool fForced)
{
    if (!fVisible || !(fForced || fDirty))
        return;
    ControlRect screen = ScreenRect();
    BltVideoObjectEx(FRAME_BUFFER, iTrackImage, iTrackPart, iTrackFrame, screen.x1, screen.y1,
                     BLT_TRANSPARENT, 0);
    // The disabled look wins over the hovered one. NO_FRAME means the slider has no such picture,
    // and the choice then falls through to the next look, ending at the normal thumb.
    INT32 iFrame = iThumbFrame;
    if (!fEnabled && iDisabledThumbFrame != NO_FRAME)
        iFrame = iDisabledThumbFrame;
    else if (fHover && iHoverThumbFrame != NO_FRAME)
        iFrame = iHoverThumbFrame;
    BltVideoObjectEx(FRAME_BUFFER, iTrackImage, iTrackPart, iFrame, screen.x1 + iThumbOffset,
                     screen.y1, BLT_TRANSPARENT, 0);
    fDirty = 0;
}

void FloatSlider::OnMouseEnter(bool)
{
    SilenceNextButtonSound();
}

void FloatSlider::OnMouseLeave(bool)
{
    SilenceNextButtonSound();
    if (!fEnabled)
        return;
    // During a drag the thumb keeps its hovered look even when the mouse strays outside the
    // control.
    if (fHover && !fDragging)
    {
        fHover = 0;
        ControlRedraw(false);
    }
}

void FloatSlider::OnLeftDown(bool)
{
    SilenceNextButtonSound();
    if (!fEnabled)
        return;
    INT32 mx = EventXInControl(*this);
    // Both edges count as the thumb. A press on it starts a drag without changing the value, so
    // the listener hears nothing yet.
    if (mx < iThumbOffset || mx > iThumbOffset + iThumbWidth)
    {
        // A click beside the thumb centres the thumb under the mouse.
        flValue = flMinimum + TrackPixelsToValue(mx - iThumbWidth / 2);
        ClampAndPlaceThumb();
        fHover = 1;
        ControlRedraw(false);
        if (pListener)
            pListener->OnControl(this);
    }
    // The drag works with differences from this point, so the thumb keeps its place under the
    // mouse instead of jumping to it.
    iLastDragX = mx;
    fDragging = 1;
    if (iRegion != NO_REGION)
        SetActiveRegion(static_cast<UINT32>(iRegion));
}

void FloatSlider::OnMouseMove(bool)
{
    SilenceNextButtonSound();
    if (!fEnabled)
        return;
    INT32 mx = EventXInControl(*this);
    if (fDragging)
    {
        // Moves past the ends are ignored and iLastDragX stays as it was, so the way back is
        // measured from the last accepted point: after 40, a move to -5 does nothing and a return
        // to 10 counts as -30.
        if (mx < 0 || mx > iTrackLength + iThumbWidth / 2)
            return;
        // The change is added to the float value, not to the rounded pixel offset, so small moves
        // are not lost to rounding.
        flValue += TrackPixelsToValue(mx - iLastDragX);
        iLastDragX = mx;
        ClampAndPlaceThumb();
        ControlRedraw(false);
        if (pListener)
            pListener->OnControl(this);
        return;
    }
    UINT8 fOver = (iThumbOffset <= mx && mx <= iThumbOffset + iThumbWidth) ? 1 : 0;
    if (fOver != fHover)
    {
        fHover = fOver;
        ControlRedraw(false);
    }
}

void FloatSlider::OnLeftUp(bool)
{
    SilenceNextButtonSound();
    // A slider disabled during its drag still lets the mouse go.
    if (!fDragging)
        return;
    fDragging = 0;
    if (iRegion != NO_REGION)
        ReleaseRegion(static_cast<UINT32>(iRegion));
    // The end of a drag is reported through OnControlRight, apart from the OnControl calls for
    // value changes. It comes after a plain click on the thumb too, but not from a disabled
    // slider.
    if (fEnabled && pListener)
        pListener->OnControlRight(this);
}

// ---- ScrollThumb ----------------------------------------------------------------------

ScrollThumb::ScrollThumb(ScrollPanel* pPanel, INT32 iX1, INT32 iY1, INT32 iX2, INT32 iY2,
                         INT32 iImageId, INT32 iThumb, INT32 iHover, INT32 iDisabled)
    : ControlBase(pPanel, NO_REGION, iX1, iY1, iX2, iY2), iImage(iImageId), iThumbFrame(iThumb),
      iHoverFrame(iHover), iDisabledFrame(iDisabled), m_pScrollPanel(pPanel)
{
    INT32 w = FrameWidth(iImage, iPart, iThumbFrame);
    iThumbHeight = FrameHeight(iImage, iPart, iThumbFrame);
    // A frame wider than the given rectangle widens the control to fit it. A narrower one is set
    // against the right edge: 12 pixels in a width of 16 are drawn 4 pixels in.
    if (w > x2 - x1)
    {
        SetRect(x1, y1, x1 + w, y2);
        iHorizontalOffset = 0;
    }
    else
        iHorizontalOffset = x2 - x1 - w;
    iTrackLength = std::max(0, y2 - iThumbHeight - y1);
}

// Moves the thumb alone. The panel's position follows when ApplyValueToPanel is called afterwards.
void ScrollThumb::PlaceAt(float flNewValue)
{
    flValue = std::clamp(flNewValue, flMinimum, flMaximum);
    iThumbOffset = ThumbOffsetFor(flValue, flMinimum, flMaximum, iTrackLength);
}

void ScrollThumb::ApplyValueToPanel()
{
    ScrollPanel* pPanel = m_pScrollPanel;
    if (pPanel == nullptr)
        return;
    // The track is split into one equal band per position, hence the + 1. For positions 0 to 4, a
    // value of 0.5 gives 2, while 1.0 gives 5 and is brought back to 4 by the next step.
    INT32 iNew = pPanel->iMin +
                 static_cast<INT32>(static_cast<float>(pPanel->iMax - pPanel->iMin + 1) * flValue);
    iNew = std::min(iNew, pPanel->iMax);
    // Movement within one band changes no position, so the listener is not called for it.
    if (iNew == pPanel->iPos)
        return;
    // Written directly rather than through SliderSetValue, which would pull the thumb to the
    // middle of its band in the midst of a drag.
    pPanel->iPos = iNew;
    pPanel->NotifyListener();
}

void ScrollThumb::Draw(bool fForced)
{
    if (!fVisible || !(fForced || fDirty))
        return;
    ControlRect screen = ScreenRect();
    HostInvalidateScreenRect(screen.x1, screen.y1, screen.x2, screen.y2, 0);
    // Filling the whole track first wipes the thumb from its former place.
    ColorFillVideoSurface(FRAME_BUFFER, screen.x1, screen.y1, screen.x2, screen.y2,
                          SCROLL_TRACK_COLOUR);
    fDirty = 0;
    INT32 iFrame = iThumbFrame;
    if (!fEnabled)
        iFrame = iDisabledFrame;
    else if (fHover && iHoverFrame != NO_FRAME)
        iFrame = iHoverFrame;
    // A disabled thumb without a picture of its own is left out and the empty track remains.
    // ScrollPanel builds its thumb this way.
    if (iFrame == NO_FRAME)
        return;
    BltVideoObjectEx(FRAME_BUFFER, iImage, iPart, iFrame, screen.x1 + iHorizontalOffset,
                     screen.y1 + iThumbOffset, BLT_TRANSPARENT, 0);
}

void ScrollThumb::OnMouseEnter(bool)
{
    SilenceNextButtonSound();
}

void ScrollThumb::OnMouseLeave(bool)
{
    SilenceNextButtonSound();
    if (!fEnabled)
        return;
    if (fHover && !fDragging)
    {
        fHover = 0;
        ControlRedraw(false);
    }
}

void ScrollThumb::OnLeftDown(bool)
{
    SilenceNextButtonSound();
    if (!fEnabled)
        return;
    INT32 my = EventYInControl(*this);
    if (my < iThumbOffset || my > iThumbOffset + iThumbHeight)
    {
        // Centres the thumb on the click, as a share of the track: a click at 84 with a 20 pixel
        // thumb and a 148 pixel track gives 74 / 148, or 0.5. PlaceAt clamps clicks near the ends.
        float flNew = iTrackLength > 0 ? static_cast<float>(my - iThumbHeight / 2) /
                                             static_cast<float>(iTrackLength)
                                       : 0.0f;
        PlaceAt(flNew);
        fHover = 1;
        ControlRedraw(false);
        ApplyValueToPanel();
    }
    iLastDragY = my;
    fDragging = 1;
    if (iRegion != NO_REGION)
        SetActiveRegion(static_cast<UINT32>(iRegion));
}

void ScrollThumb::OnMouseMove(bool)
{
    SilenceNextButtonSound();
    if (!fEnabled)
        return;
    INT32 my = EventYInControl(*this);
    if (fDragging)
    {
        // Within half a thumb of either end the value snaps to that end, so the first and last
        // positions can be reached however the thumb was grabbed. Between them it moves by the
        // distance since the last event.
        float flNew = flValue;
        if (my <= iThumbHeight / 2)
            flNew = 0.0f;
        else if (my >= iTrackLength + iThumbHeight / 2)
            flNew = 1.0f;
        else if (iTrackLength > 0)
            flNew += static_cast<float>(my - iLastDragY) / static_cast<float>(iTrackLength);
        iLastDragY = my;
        PlaceAt(flNew);
        ControlRedraw(false);
        ApplyValueToPanel();
        return;
    }
    UINT8 fOver = (iThumbOffset <= my && my <= iThumbOffset + iThumbHeight) ? 1 : 0;
    if (fOver != fHover)
    {
        fHover = fOver;
        ControlRedraw(false);
    }
}

void ScrollThumb::OnLeftUp(bool)
{
    SilenceNextButtonSound();
    if (!fDragging)
        return;
    fDragging = 0;
    if (iRegion != NO_REGION)
        ReleaseRegion(static_cast<UINT32>(iRegion));
}

// Positive notches move towards iMin and negative ones towards iMax. Each notch is a separate
// ScrollStep, so three notches call the listener three times; a disabled panel ignores them.
void ScrollThumb::OnMouseWheel(INT32 iNotches)
{
    if (m_pScrollPanel == nullptr)
        return;
    for (INT32 i = iNotches; i > 0; --i)
        m_pScrollPanel->ScrollStep(-1);
    for (INT32 i = iNotches; i < 0; ++i)
        m_pScrollPanel->ScrollStep(1);
}

// ---- ScrollPanel ----------------------------------------------------------------------

ScrollPanel::ScrollPanel(INT32 iX1, INT32 iY1, INT32 iX2, INT32 iY2, UINT32* puiRegionSet)
    : Panel(iX1, iY1, iX2, iY2, NO_IMAGE, 0, 0)
{
    PanelCreateRegionSet(puiRegionSet);
    const INT32 h = iY2 - iY1;
    const INT32 s = SCROLL_ARROW_SIZE;
    // Child coordinates count from the panel's own corner. The arrows take the two ends and the
    // thumb's track fills the space between: with a height of 200 and arrows of 16, it runs from
    // 16 to 184.
    pUp =
        new ScrollArrowButton(this, ScrollArrowButton::UP, 0, 0, s, s, SCROLL_IMAGE, 0,
                              UP_FRAMES[0], UP_FRAMES[1], UP_FRAMES[2], UP_FRAMES[3], UP_FRAMES[4]);
    pDown = new ScrollArrowButton(this, ScrollArrowButton::DOWN, 0, h - s, s, h, SCROLL_IMAGE, 0,
                                  DOWN_FRAMES[0], DOWN_FRAMES[1], DOWN_FRAMES[2], DOWN_FRAMES[3],
                                  DOWN_FRAMES[4]);
    pThumb = new ScrollThumb(this, 0, s, s, h - s, SCROLL_IMAGE, THUMB_FRAME, THUMB_HOVER_FRAME,
                             NO_FRAME);
}

ScrollPanel::~ScrollPanel()
{
    // Only those still listed: PanelDeleteControls may have taken them.
    for (ControlBase* pChild : {static_cast<ControlBase*>(pUp), static_cast<ControlBase*>(pDown),
                                static_cast<ControlBase*>(pThumb)})
    {
        if (PanelIndexOf(pChild) >= 0)
            delete pChild;
    }
}

void ScrollPanel::SliderSetRange(INT32 a, INT32 b)
{
    // The limits may come in either order. The present position is then clamped into the new range
    // and the thumb placed again, without a call to the listener.
    iMin = std::min(a, b);
    iMax = std::max(a, b);
    SliderSetValue(iPos);
}

// Sets the position from code and does not notify; ScrollStep adds that call for user steps.
void ScrollPanel::SliderSetValue(INT32 iNewPos)
{
    iPos = std::clamp(iNewPos, iMin, iMax);
    if (pThumb == nullptr)
        return;
    float flValue = 0.0f;
    // The ends map exactly to 0 and 1, other positions to the middle of their band, so
    // ApplyValueToPanel turns the value back into the same position. In 0 to 4, position 1 gives
    // 1.5 / 5 = 0.3, and 0.3 * 5 is cut to 1.
    if (iPos == iMin)
        flValue = 0.0f;
    else if (iPos == iMax)
        flValue = 1.0f;
    else
        flValue = (static_cast<float>(iPos - iMin) + 0.5f) / static_cast<float>(iMax - iMin + 1);
    pThumb->flValue = std::clamp(flValue, pThumb->flMinimum, pThumb->flMaximum);
    pThumb->iThumbOffset =
        pThumb->iTrackLength > 0
            ? static_cast<INT32>(pThumb->flValue * static_cast<float>(pThumb->iTrackLength))
            : 0;
    pThumb->ControlRedraw(true);
}

void ScrollPanel::NotifyListener()
{
    if (pListener)
        pListener->OnControl(this);
}

void ScrollPanel::ScrollStep(INT32 iDelta)
{
    if (!fEnabled)
        return;
    // The position is clamped at the ends, yet the listener is called even when it did not change.
    SliderSetValue(iPos + iDelta);
    NotifyListener();
}

// Down refers to the value: the position falls and the thumb moves up the track.
void ScrollPanel::SliderStepDown()
{
    ScrollStep(-1);
}

void ScrollPanel::SliderStepUp()
{
    ScrollStep(1);
}

void ScrollPanel::ScrollPanelEnable(bool fEnable)
{
    // The panel's own flag stops ScrollStep; the children need theirs for their look and their
    // mouse handling.
    fEnabled = fEnable ? 1 : 0;
    for (ControlBase* pChild : {static_cast<ControlBase*>(pUp), static_cast<ControlBase*>(pDown),
                                static_cast<ControlBase*>(pThumb)})
    {
        if (pChild)
            pChild->SetEnabled(fEnable);
    }
}
