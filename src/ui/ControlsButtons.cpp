// Image buttons with captions, scroll arrows, buttons with their own help
// text, and radio groups of toggle buttons.

#include <new>

#include "platform/VideoSurface.h"
#include "platform/WideString.h"
#include "sr/srAssert.h"
#include "ui/ButtonSound.h"
#include "ui/Controls.h"
#include "ui/VideoObjectManager.h"

namespace
{
// Space in pixels between the image and a caption laid out beside it.
constexpr INT32 CAPTION_GAP = 2;
// Shade for the caption of a disabled button that has its own disabled frame. Without such a
// frame, Draw darkens the button's rectangle instead.
constexpr INT32 CAPTION_SHADE_DISABLED = 7;
// Room reserved up front in a group's list. It is not a limit, as push_back grows the list past
// it.
constexpr size_t GROUP_LIST_START = 5;
constexpr size_t MIN_HELP_TEXT_LENGTH = 2;
} // namespace

// ---- TextButton -----------------------------------------------------------------------

TextButton::TextButton(Panel* pPanel, INT32 iRegionNumber, INT32 iX1, INT32 iY1, INT32 iX2,
                       INT32 iY2, INT32 iImageId, INT32 iImagePart, INT32 iNormal, INT32 iPressed,
                       INT32 iHover, INT32 iPressedHover, INT32 iDisabled)
    : ControlBase(pPanel, iRegionNumber, iX1, iY1, iX2, iY2), iImage(iImageId), iPart(iImagePart),
      iNormalFrame(iNormal), iPressedFrame(iPressed), iPressedHoverFrame(iPressedHover),
      iHoverFrame(iHover), iDisabledFrame(iDisabled)
{
    // Measuring comes first because the next step may take the button's size from the image.
    if (iImage != NO_IMAGE && iPart != NO_FRAME &&
        (iNormalFrame != NO_FRAME || iPressedFrame != NO_FRAME))
        ButtonMeasureImage();
    // A zero right or bottom edge means "as large as the image". With iX1 = 10, iX2 = 0 and an
    // image 32 wide, the right edge becomes 42. The two axes are handled separately, so one edge
    // can be given and the other derived.
    if ((iX2 == 0 || iY2 == 0) && sImageWidth >= 0)
        SetRect(x1, y1, iX2 == 0 ? x1 + sImageWidth : x2, iY2 == 0 ? y1 + sImageHeight : y2);
    // The caption starts without text and centred over the whole button. It has to follow SetRect,
    // since ScreenRect must already reflect the final edges.
    caption.LabelInit(ScreenRect(), nullptr, 0, LABEL_CENTRE | LABEL_VCENTRE, LABEL_DEFAULT_SHADE);
}

// Takes the size from the normal frame, or from the pressed frame if there is no normal one. On
// failure both sizes become -1, which the layout code reads as "size unknown", so a failed lookup
// never leaves an old size behind.
bool TextButton::ButtonMeasureImage()
{
    INT32 iFrame = iNormalFrame != NO_FRAME ? iNormalFrame : iPressedFrame;
    INT32 iWidth = -1, iHeight = -1;
    if (iImage == NO_IMAGE || iPart == NO_FRAME || iFrame == NO_FRAME ||
        !GetVideoObjectSize(iImage, iPart, iFrame, &iWidth, &iHeight))
    {
        sImageWidth = -1;
        sImageHeight = -1;
        return false;
    }
    sImageWidth = static_cast<INT16>(iWidth);
    sImageHeight = static_cast<INT16>(iHeight);
    return true;
}

// Finds the screen position of the image's upper left corner. Unless a style says otherwise, the
// image sits against the right edge and is centred vertically: in a button from y = 100 to 140, an
// image 20 high starts at 100 + (40 - 20) / 2 = 110. An image of unknown size goes to the button's
// own corner. Either pointer may be null. Without a panel the outputs are left untouched, which is
// why callers set them beforehand.
void TextButton::ButtonGetImagePos(INT32* piX, INT32* piY) const
{
    if (m_pPanel == nullptr)
    {
        srAssertFail("m_pPanel != NULL", __FILE__, __LINE__, nullptr);
        return;
    }
    ControlRect screen = ScreenRect();
    INT32 x = screen.x1, y = screen.y1;
    if (sImageWidth >= 0 && !(uiStyle & BUTTON_IMAGE_TOP_LEFT))
    {
        x = (uiStyle & BUTTON_IMAGE_LEFT) ? screen.x1 : screen.x2 - sImageWidth;
        y = screen.y1 + (screen.y2 - screen.y1 - sImageHeight) / 2;
    }
    if (piX)
        *piX = x;
    if (piY)
        *piY = y;
}

void TextButton::ButtonRedraw(bool fRedrawPanel)
{
    ControlRedraw(fRedrawPanel);
    // Draw may paint the image again over the caption's area, so the caption has to be drawn again
    // as well.
    caption.fDirty = 1;
}

// Gives the caption the part of the button that the image leaves free. With the image on the left
// at x = 100 and 20 wide, the text starts at 100 + 20 + 2 = 122. Alignment is set before the
// rectangle because LabelSetRect measures the text and marks the label dirty, while LabelSetAlign
// does neither.
void TextButton::LayOutCaptionBeside()
{
    ControlRect layout = ScreenRect();
    INT32 iImageX = layout.x1, iImageY = layout.y1;
    ButtonGetImagePos(&iImageX, &iImageY);
    INT32 iWidth = sImageWidth > 0 ? sImageWidth : 0;
    if (uiStyle & BUTTON_IMAGE_LEFT)
        layout.x1 = iImageX + iWidth + CAPTION_GAP;
    else
        layout.x2 = iImageX - CAPTION_GAP;
    caption.LabelSetAlign(LABEL_LEFT | LABEL_VCENTRE);
    caption.LabelSetRect(layout, true, true);
}

void TextButton::AddStyle(UINT32 uiBits)
{
    uiStyle |= uiBits;
    // Tests the accumulated style, not just the new bits. Adding BUTTON_IMAGE_LEFT later to a
    // button whose caption is already beside the image therefore moves the caption too.
    if (m_pPanel && (uiStyle & BUTTON_CAPTION_BESIDE))
        LayOutCaptionBeside();
}

void TextButton::ButtonClearStyle(UINT32 uiBits)
{
    // Taking the caption away from the image's side puts it back in the centre of the whole
    // button, as the constructor had it.
    if ((uiBits & BUTTON_CAPTION_BESIDE) && m_pPanel)
    {
        caption.LabelSetAlign(LABEL_CENTRE | LABEL_VCENTRE);
        caption.LabelSetRect(ScreenRect(), true, true);
    }
    uiStyle &= ~uiBits;
}

// Takes coordinates relative to the panel, while the label stores screen coordinates. With the
// panel at x = 50, an iX1 of 10 becomes 60. Without a panel the values are used as they are.
void TextButton::ButtonSetCaptionRect(INT32 iX1, INT32 iY1, INT32 iX2, INT32 iY2)
{
    INT32 ox = m_pPanel ? m_pPanel->x1 : 0;
    INT32 oy = m_pPanel ? m_pPanel->y1 : 0;
    caption.LabelSetRect(ControlRect{ox + iX1, oy + iY1, ox + iX2, oy + iY2}, true, true);
}

void TextButton::SetEnabled(bool fEnable)
{
    fEnabled = fEnable ? 1 : 0;
    // The shade changes only when there is a disabled frame to go with it. Otherwise Draw shades
    // the rectangle over the caption, and a dimmed caption would be darkened twice.
    if (iDisabledFrame != NO_FRAME)
        caption.iShade = fEnable ? LABEL_DEFAULT_SHADE : CAPTION_SHADE_DISABLED;
}

void TextButton::SetRect(INT32 iX1, INT32 iY1, INT32 iX2, INT32 iY2)
{
    x1 = iX1;
    y1 = iY1;
    x2 = iX2;
    y2 = iY2;
    // Without a panel the edges are merely stored. The region and the caption need a panel to be
    // placed on screen.
    if (m_pPanel == nullptr)
        return;
    PlaceRegion();
    if (uiStyle & BUTTON_CAPTION_BESIDE)
        LayOutCaptionBeside();
}

void TextButton::SetRect(const ControlRect& rect)
{
    SetRect(rect.x1, rect.y1, rect.x2, rect.y2);
    PlaceRegion();
}

void TextButton::SetHover(bool fHoverOn)
{
    fHover = fHoverOn ? 1 : 0;
}

void TextButton::Draw(bool fForced)
{
    if (!fVisible || m_pPanel == nullptr)
        return;
    // Nothing of the button itself changed, but its caption may have. LabelDraw without force
    // paints the text only if the label is dirty.
    if (!fForced && !fDirty)
    {
        caption.LabelDraw(0, false, FRAME_BUFFER);
        return;
    }
    if (iImage == NO_IMAGE || iPart == NO_FRAME)
    {
        caption.LabelDraw(0, true, FRAME_BUFFER);
        fDirty = 0;
        return;
    }
    INT32 iFrame = NO_FRAME;
    if (!fEnabled)
    {
        // No disabled frame was given, so the look is made by shading. The caption is drawn first
        // so that the shading covers it too.
        if (iDisabledFrame == NO_FRAME)
        {
            caption.LabelDraw(0, true, FRAME_BUFFER);
            ControlRect screen = ScreenRect();
            ShadowVideoSurfaceRect(FRAME_BUFFER, screen.x1, screen.y1, screen.x2, screen.y2);
            fDirty = 0;
            return;
        }
        iFrame = iDisabledFrame;
    }
    else if (IsPressed())
        iFrame = (fHover && iPressedHoverFrame != NO_FRAME) ? iPressedHoverFrame : iPressedFrame;
    else
        iFrame = (fHover && iHoverFrame != NO_FRAME) ? iHoverFrame : iNormalFrame;
    // A look that was never given falls back on the normal frame.
    if (iFrame == NO_FRAME)
        iFrame = iNormalFrame;
    INT32 x = 0, y = 0;
    ButtonGetImagePos(&x, &y);
    bool fHoverLook = fEnabled && fHover && (iFrame == iHoverFrame || iFrame == iPressedHoverFrame);
    INT32 iFrameWidth = 0, iFrameHeight = 0;
    if (fHoverLook && GetVideoObjectSize(iImage, iPart, iFrame, &iFrameWidth, &iFrameHeight))
    {
        if (iFrameWidth > x2 - x1)
            x += (iFrameWidth - (x2 - x1)) / 2;
        if (iFrameHeight > y2 - y1)
            y += (iFrameHeight - (y2 - y1)) / 2;
    }
    if (iFrame != NO_FRAME)
        BltVideoObjectEx(FRAME_BUFFER, iImage, iPart, iFrame, x, y, BLT_TRANSPARENT, 0);
    // A caption over the image moves with it when pressed, by iPressOffset on both axes. A caption
    // beside the image stays where it is.
    bool fOffset = IsPressed() && !(uiStyle & BUTTON_CAPTION_BESIDE);
    caption.LabelDraw(fOffset ? iPressOffset : 0, true, FRAME_BUFFER);
    fDirty = 0;
}

void TextButton::NotifyClick()
{
    // The listener may take this button away (a group rebuilding a page):
    // the callback is read first.
    ControlCallback pfn = pfnClick;
    // The listener runs before the callback. Nothing after this call may read a member, only the
    // local copy of the callback.
    if (pListener)
        pListener->OnControl(this);
    if (pfn)
        pfn();
}

void TextButton::NotifyRightClick()
{
    // Same order and same reason for the local copy as in NotifyClick.
    ControlCallback pfn = pfnRightClick;
    if (pListener)
        pListener->OnControlRight(this);
    if (pfn)
        pfn();
}

void TextButton::OnMouseEnter(bool fRedrawPanel)
{
    if (!fVisible)
        return;
    // A disabled button still remembers that the mouse is over it, but makes no sound and asks for
    // no redraw.
    if (!fEnabled)
    {
        SilenceNextButtonSound();
        SetHover(true);
        return;
    }
    if (uiStyle & (BUTTON_SILENT | BUTTON_NO_HOVER_SOUND))
        SilenceNextButtonSound();
    bool fPressed = IsPressed();
    // Hover is recorded only if there is a frame to show it in the current state. A pressed button
    // needs iPressedHoverFrame, a released one iHoverFrame; otherwise the redraw is spared.
    if ((fPressed && iPressedHoverFrame != NO_FRAME) || (!fPressed && iHoverFrame != NO_FRAME))
    {
        SetHover(true);
        ButtonRedraw(fRedrawPanel);
    }
}

// Leaving cancels a press that has not been completed. Since OnLeftUp ignores a button that is not
// pressed, dragging the mouse off and releasing there produces no click.
void TextButton::OnMouseLeave(bool fRedrawPanel)
{
    if (!fVisible)
        return;
    if (!fEnabled)
    {
        SilenceNextButtonSound();
        if (!IsToggle())
            uiState &= ~BUTTON_PRESSED;
        SetHover(false);
        return;
    }
    if (uiStyle & (BUTTON_SILENT | BUTTON_NO_HOVER_SOUND))
        SilenceNextButtonSound();
    // Leaving ends a repeat. If the flag stayed set, the next ordinary release would be taken for
    // the end of that repeat and its click would be lost.
    if (RepeatFired())
    {
        SilenceNextButtonSound();
        uiState &= ~BUTTON_REPEATING;
    }
    if (IsPressed())
    {
        if (iPressedHoverFrame != NO_FRAME ||
            (iHoverFrame != NO_FRAME && (uiStyle & BUTTON_RADIO_LOOK)))
        {
            SetHover(false);
            ButtonRedraw(fRedrawPanel);
        }
        // A selected toggle stays down. A plain button, or a toggle pressed but not yet selected,
        // comes back up.
        if (!(IsToggle() && IsSelected()))
        {
            uiState &= ~BUTTON_PRESSED;
            ButtonRedraw(fRedrawPanel);
        }
    }
    else if (iHoverFrame != NO_FRAME)
    {
        SetHover(false);
        ButtonRedraw(fRedrawPanel);
    }
}

void TextButton::OnLeftDown(bool fRedrawPanel)
{
    if (!fVisible || !fEnabled)
    {
        if (!fEnabled)
            SilenceNextButtonSound();
        return;
    }
    if (IsSilent())
        SilenceNextButtonSound();
    // A toggle already down is left alone, and OnLeftUp decides what the click means. With
    // BUTTON_RADIO_LOOK the redraw also waits for the release, when the button becomes selected.
    if (IsToggle())
    {
        if (!IsPressed())
        {
            uiState |= BUTTON_PRESSED;
            if (!(uiStyle & BUTTON_RADIO_LOOK))
                ButtonRedraw(fRedrawPanel);
        }
    }
    else
    {
        uiState |= BUTTON_PRESSED;
        // A button without an image has nothing of its own to redraw the
        // pressed look with: its panel's background shows it.
        ButtonRedraw(iImage == NO_IMAGE ? true : fRedrawPanel);
    }
    if (pfnLeftDown)
        pfnLeftDown();
}

void TextButton::OnRightDown(bool)
{
    if (!fVisible || !fEnabled)
    {
        if (!fEnabled)
            SilenceNextButtonSound();
        return;
    }
    if (IsSilent())
        SilenceNextButtonSound();
    if (pfnRightDown)
        pfnRightDown();
}

void TextButton::OnLeftUp(bool fRedrawPanel)
{
    if (!fVisible)
        return;
    if (!fEnabled)
    {
        SilenceNextButtonSound();
        if (!IsToggle())
            uiState &= ~BUTTON_PRESSED;
        return;
    }
    // The press began elsewhere or was cancelled by OnMouseLeave, so this release is no click.
    if (!IsPressed())
        return;
    if (IsSilent())
        SilenceNextButtonSound();
    if (IsToggle())
    {
        if (IsSelected())
        {
            // A latched button cannot be switched off by clicking it again, and such a click is
            // not reported. This keeps one button of a group selected.
            if (uiStyle & BUTTON_LATCHED)
                return;
            uiState &= ~(BUTTON_PRESSED | BUTTON_SELECTED);
            ButtonRedraw(fRedrawPanel);
        }
        else
        {
            // Selected before NotifyClick runs, so a ButtonGroup that then calls Select on this
            // button finds nothing left to do. Only the radio look needs a redraw here, as other
            // toggles were redrawn on the press.
            uiState |= BUTTON_SELECTED;
            if (uiStyle & BUTTON_RADIO_LOOK)
                ButtonRedraw(fRedrawPanel);
        }
    }
    else
    {
        uiState &= ~BUTTON_PRESSED;
        ButtonRedraw(fRedrawPanel);
    }
    // OnLeftRepeat has already reported clicks during this press. Reporting the release as well
    // would count one too many.
    if (RepeatFired())
    {
        uiState &= ~BUTTON_REPEATING;
        SilenceNextButtonSound();
        return;
    }
    NotifyClick();
}

void TextButton::OnRightUp(bool)
{
    if (!fVisible || !fEnabled)
    {
        if (!fEnabled)
            SilenceNextButtonSound();
        return;
    }
    if (IsSilent())
        SilenceNextButtonSound();
    if (RepeatFired())
    {
        uiState &= ~BUTTON_REPEATING;
        SilenceNextButtonSound();
        return;
    }
    NotifyRightClick();
}

void TextButton::OnDoubleClick(bool)
{
    if (!fVisible || !fEnabled)
    {
        if (!fEnabled)
            SilenceNextButtonSound();
        return;
    }
    if (IsSilent())
        SilenceNextButtonSound();
    // A toggle has to be selected before a double click on it counts.
    if (IsToggle() && !IsSelected())
        return;
    if (pfnDoubleClick)
        pfnDoubleClick();
}

// Each repeat counts as a full click with its own sound while the button is held down.
// BUTTON_REPEATING tells OnLeftUp to swallow the final release.
void TextButton::OnLeftRepeat(bool)
{
    if (!(uiStyle & BUTTON_AUTO_REPEAT) || !fVisible || !fEnabled || !IsPressed())
        return;
    uiState |= BUTTON_REPEATING;
    if (!IsSilent())
        PlayButtonSound(BUTTON_SOUND_RELEASE);
    NotifyClick();
}

void TextButton::OnRightRepeat(bool)
{
    // Unlike the left repeat this does not test IsPressed, because OnRightDown records no pressed
    // state.
    if (!(uiStyle & BUTTON_AUTO_REPEAT) || !fVisible || !fEnabled)
        return;
    uiState |= BUTTON_REPEATING;
    if (!IsSilent())
        PlayButtonSound(BUTTON_SOUND_RELEASE);
    NotifyRightClick();
}

// Changes the state from code, without a sound or a notification. ButtonGroupSelect relies on
// this: a notification here would lead back into the group.
void TextButton::Select(bool fRedrawPanel)
{
    if (IsToggle() && !IsSelected())
    {
        uiState |= BUTTON_PRESSED | BUTTON_SELECTED;
        ButtonRedraw(fRedrawPanel);
    }
}

void TextButton::Deselect(bool fRedrawPanel)
{
    if (IsSelected())
    {
        uiState &= ~(BUTTON_PRESSED | BUTTON_SELECTED);
        ButtonRedraw(fRedrawPanel);
    }
}

// ---- ScrollArrowButton ----------------------------------------------------------------

ScrollArrowButton::ScrollArrowButton(ScrollPanel* pPanel, INT16 sArrowDirection, INT32 iX1,
                                     INT32 iY1, INT32 iX2, INT32 iY2, INT32 iImageId,
                                     INT32 iImagePart, INT32 iNormal, INT32 iPressed, INT32 iHover,
                                     INT32 iPressedHover, INT32 iDisabled)
    : TextButton(pPanel, NO_REGION, iX1, iY1, iX2, iY2, iImageId, iImagePart, iNormal, iPressed,
                 iHover, iPressedHover, iDisabled),
      sDirection(sArrowDirection), m_pScrollPanel(pPanel)
{
}

void ScrollArrowButton::Step()
{
    // Up is one step back, any other direction one step forward.
    if (fVisible && fEnabled && m_pScrollPanel)
        m_pScrollPanel->ScrollStep(sDirection == UP ? -1 : 1);
}

void ScrollArrowButton::OnLeftDown(bool fRedrawPanel)
{
    // The list moves on the press itself, not on the release. The base class goes first, so the
    // pressed state is set and pfnLeftDown has run before the list scrolls.
    TextButton::OnLeftDown(fRedrawPanel);
    Step();
}

void ScrollArrowButton::OnLeftRepeat(bool fRedrawPanel)
{
    TextButton::OnLeftRepeat(fRedrawPanel);
    Step();
}

// The wheel scrolls by its own sign, whichever way this arrow points. Three notches give three
// steps of -1, and -2 notches give two steps of +1. At most one of the loops runs, and zero
// notches do nothing.
void ScrollArrowButton::OnMouseWheel(INT32 iNotches)
{
    if (m_pScrollPanel == nullptr)
        return;
    for (INT32 i = iNotches; i > 0; --i)
        m_pScrollPanel->ScrollStep(-1);
    for (INT32 i = iNotches; i < 0; ++i)
        m_pScrollPanel->ScrollStep(1);
}

// ---- HelpTextButton -------------------------------------------------------------------

HelpTextButton::HelpTextButton(Panel* pPanel, INT32 iRegionNumber, INT32 iX1, INT32 iY1, INT32 iX2,
                               INT32 iY2)
    : TextButton(pPanel, iRegionNumber, iX1, iY1, iX2, iY2, NO_IMAGE, NO_FRAME, NO_FRAME, NO_FRAME,
                 NO_FRAME, NO_FRAME, NO_FRAME)
{
}

// Null clears the text. A text that would not fit in HELP_TEXT_BUTTON_TEXT_SIZE with its
// terminator is ignored, and the previous one stays.
void HelpTextButton::HelpTextButtonSetText(const WCHAR16* wzText)
{
    const WCHAR16* wzNew = wzText ? wzText : u"";
    if (WideLength(wzNew) < HELP_TEXT_BUTTON_TEXT_SIZE)
        m_helpText = wzNew;
}

void HelpTextButton::OnMouseEnter(bool fRedrawPanel)
{
    SilenceNextButtonSound();
    TextButton::OnMouseEnter(fRedrawPanel);
    if (iRegion == NO_REGION)
        return;
    // SetHelpText takes no region, so the text is handed over again on every entry, before the
    // region's flag is set. Fewer than two characters count as no help, and the flag is cleared.
    if (m_helpText.size() >= MIN_HELP_TEXT_LENGTH)
    {
        SetHelpText(m_helpText.c_str());
        SetRegionHelpFlag(static_cast<UINT32>(iRegion));
    }
    else
        ClearRegionHelpFlag(static_cast<UINT32>(iRegion));
}

void HelpTextButton::OnLeftDown(bool fRedrawPanel)
{
    SilenceNextButtonSound();
    TextButton::OnLeftDown(fRedrawPanel);
}

void HelpTextButton::OnLeftUp(bool fRedrawPanel)
{
    SilenceNextButtonSound();
    TextButton::OnLeftUp(fRedrawPanel);
}

void HelpTextButton::OnRightDown(bool fRedrawPanel)
{
    // The right button keeps its sound only if a right click does something here.
    if (pfnRightClick == nullptr)
        SilenceNextButtonSound();
    TextButton::OnRightDown(fRedrawPanel);
}

void HelpTextButton::OnRightUp(bool fRedrawPanel)
{
    if (pfnRightClick == nullptr)
        SilenceNextButtonSound();
    TextButton::OnRightUp(fRedrawPanel);
}

void HelpTextButton::OnDoubleClick(bool fRedrawPanel)
{
    SilenceNextButtonSound();
    TextButton::OnDoubleClick(fRedrawPanel);
}

// ---- ButtonGroup ----------------------------------------------------------------------

ButtonGroup::ButtonGroup()
{
    ButtonGroupInit();
}

// The group does not own its buttons. Clearing the list drops the pointers and changes nothing in
// the buttons themselves.
void ButtonGroup::ButtonGroupInit()
{
    iSelected = -1;
    m_lsButtons.clear();
    m_lsButtons.reserve(GROUP_LIST_START);
    pListener = nullptr;
}

// Returns the button's index in the group, or -1 for null or when memory runs out. Adding does not
// select the button.
INT32 ButtonGroup::ButtonGroupAdd(TextButton* pButton)
{
    if (pButton == nullptr)
        return -1;
    try
    {
        m_lsButtons.push_back(pButton);
    }
    catch (const std::bad_alloc&)
    {
        return -1;
    }
    // Done only after the list has accepted the button, so a failed add leaves it unchanged. The
    // styles make it stay down once clicked, and the group replaces whatever listener it had, so
    // clicks arrive in OnControl.
    pButton->uiStyle |= BUTTON_TOGGLE | BUTTON_LATCHED | BUTTON_RADIO_LOOK;
    pButton->pListener = this;
    return static_cast<INT32>(m_lsButtons.size() - 1);
}

// Moves the selection, with -1 meaning none. Going from 0 to 2 deselects button 0, selects button
// 2 and reports 2 to the group's listener. Selecting the current index again reports nothing.
void ButtonGroup::ButtonGroupSelect(INT32 iIndex)
{
    if (iIndex < -1 || iIndex >= static_cast<INT32>(m_lsButtons.size()))
    {
        srAssertFail("iSelected < m_lsButtons.Length()", __FILE__, __LINE__, nullptr);
        return;
    }
    if (iIndex == iSelected)
        return;
    if (iSelected != -1)
        m_lsButtons[iSelected]->Deselect(false);
    iSelected = iIndex;
    if (iSelected != -1)
        m_lsButtons[iSelected]->Select(false);
    // Comes last, so the listener finds iSelected and both buttons already in their new state.
    if (pListener)
        pListener->OnButtonGroup(this, iSelected);
}

void ButtonGroup::OnControl(ControlBase* pControl)
{
    INT32 iIndex = -1;
    // Turns the clicked control back into its index. The loop does not stop at a match, so a
    // button added twice is found at its last place.
    for (size_t i = 0; i < m_lsButtons.size(); ++i)
    {
        if (m_lsButtons[i] == pControl)
            iIndex = static_cast<INT32>(i);
    }
    if (iIndex == -1)
    {
        srAssertFail("iIndex != -1", __FILE__, __LINE__, nullptr);
        return;
    }
    ButtonGroupSelect(iIndex);
}
