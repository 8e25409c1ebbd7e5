#pragma once
// The control framework the screens are built from. A Panel owns a list of
// controls, draws its background and its controls into the 2D frame buffer,
// and gives each control a mouse region from the panel's region set. Every
// such region dispatches through ControlRegionCallback to the control's
// event slots. Redraws are only requested (ControlRedraw, PanelAddDirtyRect,
// PanelInvalidate); the frame's interface update calls PanelDraw once,
// which draws what was requested and flags the drawn rectangles for the
// screen update.

#include <vector>

#include "platform/Types.h"
#include "platform/WideString.h"
#include "ui/RegionManager.h"

class ControlBase;

// A rectangle of controls and labels: panel controls relative to their
// panel, labels and panels on the screen.
struct ControlRect
{
    INT32 x1;
    INT32 y1;
    INT32 x2;
    INT32 y2;
};

inline constexpr INT32 NO_REGION = -1;
inline constexpr INT32 NO_FRAME = -1;
inline constexpr INT32 NO_PALETTE = -1;
// The main game screen's redraw bit for panels.
inline constexpr UINT32 MGS_DIRTY_PANELS = 0x80000000;

using ControlCallback = void (*)();

// How controls report to the object that owns them.
class ControlListener
{
  public:
    virtual ~ControlListener() = default;
    // A button's click, a slider's new value.
    virtual void OnControl(ControlBase* pControl) = 0;
    // A button's right click, the end of a slider drag.
    virtual void OnControlRight(ControlBase* pControl) { (void)pControl; }
};

class Panel
{
  public:
    Panel();
    Panel(INT32 iX1, INT32 iY1, INT32 iX2, INT32 iY2, INT32 iImage, INT32 iPart, INT32 iFrame);
    // Deletes the controls still listed.
    virtual ~Panel();
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    void PanelInitDefault();
    void PanelInit(INT32 iX1, INT32 iY1, INT32 iX2, INT32 iY2, INT32 iImage, INT32 iPart,
                   INT32 iFrame);

    virtual void PanelEnable(bool fEnable);
    // Null asks for the whole panel.
    virtual void PanelAddDirtyRect(const ControlRect* pRect);
    virtual void PanelDraw();

    void PanelDeleteControls();
    // The index the control had, -1 when it was not listed.
    INT32 PanelRemoveControl(ControlBase* pControl);
    // The control's index, -1 when the list cannot grow.
    INT32 PanelAppendControl(ControlBase* pControl);
    void PanelCreateRegionSet(UINT32* puiRegionSet);
    void PanelEnableRegions(bool fEnable);
    void PanelInvalidate();
    void PanelSetRect(INT32 iX1, INT32 iY1, INT32 iX2, INT32 iY2);

    ControlBase* PanelControl(UINT32 uiIndex) const;
    UINT32 PanelControlCount() const { return static_cast<UINT32>(m_lsControls.size()); }
    INT32 PanelIndexOf(const ControlBase* pControl) const;

    UINT8 fVisible = 0;
    UINT8 fDirty = 0;
    UINT8 fChildrenDirty = 0;
    INT32 x1 = 0;
    INT32 y1 = 0;
    INT32 x2 = 0;
    INT32 y2 = 0;
    INT32 iImage = -1;
    INT32 iPart = 0;
    INT32 iFrame = 0;
    ControlRect dirtyRect = {-1, 0, 0, 0}; // x1 -1: none
    UINT8 fWholeDirty = 1;
    std::vector<ControlBase*> m_lsControls;
    UINT32 m_uiRegionSetId = REGSET_NULL;

  private:
    void BindControlRegions(UINT32 uiFrom);
};

class ControlBase
{
  public:
    // The control is appended to the panel. With iRegion -1 it takes the
    // next region of the panel's set, which then dispatches to it; a region
    // given by number keeps its own callback.
    ControlBase(Panel* pPanel, INT32 iRegion, INT32 iX1, INT32 iY1, INT32 iX2, INT32 iY2);
    // Hides the control, disables its region (which stays with the set) and
    // takes it off its panel's list.
    virtual ~ControlBase();
    ControlBase(const ControlBase&) = delete;
    ControlBase& operator=(const ControlBase&) = delete;

    virtual void SetEnabled(bool fEnabled);
    virtual void Draw(bool fForced);
    virtual void SetRect(INT32 iX1, INT32 iY1, INT32 iX2, INT32 iY2);
    virtual void SetRect(const ControlRect& rect);
    virtual void AddStyle(UINT32 uiBits);
    virtual void SetHover(bool fHover);
    // fRedrawPanel: true redraws the whole panel, false the control alone.
    virtual void OnMouseEnter(bool fRedrawPanel);
    virtual void OnMouseLeave(bool fRedrawPanel);
    virtual void OnMouseMove(bool fLeftHeld);
    virtual void OnMouseWheel(INT32 iNotches);
    virtual void OnLeftDown(bool fRedrawPanel);
    virtual void OnRightDown(bool fRedrawPanel);
    virtual void OnLeftUp(bool fRedrawPanel);
    virtual void OnRightUp(bool fRedrawPanel);
    virtual void OnDoubleClick(bool fRedrawPanel);
    virtual void OnLeftRepeat(bool fRedrawPanel);
    virtual void OnRightRepeat(bool fRedrawPanel);

    void ControlSetPanel(Panel* pPanel);
    void ControlSetRegion(INT32 iRegion);
    void ControlSetCircle(INT32 cx, INT32 cy, INT32 iRadius);
    void ControlRedraw(bool fRedrawPanel);
    void ButtonEnable(bool fShow);
    void ButtonSetHelpText(INT32 iText);
    void ButtonClearHelpText();

    // The control's rectangle on the screen.
    ControlRect ScreenRect() const;

    UINT8 fEnabled = 1;
    UINT8 fVisible = 0;
    UINT8 fDirty = 0;
    INT32 x1;
    INT32 y1;
    INT32 x2;
    INT32 y2;
    INT32 iRegion = NO_REGION;
    Panel* m_pPanel;
    ControlCallback pfnClick = nullptr;
    ControlCallback pfnLeftDown = nullptr;
    ControlCallback pfnRightClick = nullptr;
    ControlCallback pfnRightDown = nullptr;
    ControlCallback pfnDoubleClick = nullptr;

  protected:
    // Places the region at the screen rectangle.
    void PlaceRegion();
    // Enables or disables the region by fVisible.
    void ShowRegion();
    // Takes the next region of the panel's set and binds it to this control.
    void TakeSetRegion();
    // Where the event being dispatched happened, relative to the control.
    static INT32 EventXInControl(const ControlBase& control);
    static INT32 EventYInControl(const ControlBase& control);

    friend bool ControlRegionCallback(const RegionEvent* pEvent, ScreenRegion* pRegion);
    friend class Panel;
};

// The callback of every control region.
bool ControlRegionCallback(const RegionEvent* pEvent, ScreenRegion* pRegion);
// Silences the next interface sound.
void SilenceNextButtonSound();

// Word-wrapped wide text in a rectangle.
class TextLabel
{
  public:
    TextLabel();
    virtual ~TextLabel() = default;

    void LabelInitDefault();
    void LabelInit(const ControlRect& rect, const WCHAR16* wzText, INT32 iFont, UINT32 uiFlags,
                   INT32 iShade);
    void LabelSetText(const WCHAR16* wzText, INT32 iFont);
    void LabelSetAlign(UINT32 uiFlags);
    void LabelSetRect(const ControlRect& rect, bool fSetClip, bool fMeasure);
    void LabelSetLineHeight(INT32 iHeight);
    INT32 LabelGetLineHeight() const;
    // The y of the first line for the vertical alignment, and the x of a
    // line of the given width for the horizontal one.
    INT32 LabelTopY() const;
    INT32 LabelAlignX(INT32 iLineWidth) const;
    // Copies the text into a buffer of uiCapacity characters, cut to fit.
    void LabelGetText(WCHAR16* pBuffer, UINT32 uiCapacity) const;
    // The text, null for none.
    const WCHAR16* LabelText() const { return fHasText ? m_text.c_str() : nullptr; }
    void LabelClear(UINT16 usColour);
    void LabelMeasure();
    void LabelDraw(INT32 iOffset, bool fForced, INT32 iSurface);
    void LabelRenderText(UINT8* pPixels, UINT32 uiPitch, INT32 x, INT32 y, bool fForced);

    ControlRect rect = {0, 0, 0, 0};
    ControlRect clip = {0, 0, 0, 0};
    INT32 iFont = 0;
    UINT32 uiLines = 0;
    INT32 iLineHeight = 0;
    UINT32 uiFlags = 0;
    UINT32 uiWidth = 0;
    UINT8 fDirty = 0;
    UINT8 fOutline = 0;
    INT32 iShade = 4;
    INT32 iPalette = NO_PALETTE;
    UINT8 fAltPalette = 0;

  private:
    template <typename Print> void DrawLines(INT32 dx, INT32 dy, Print print);

    WideString m_text;
    bool fHasText = false;
};

// Label flags.
inline constexpr UINT32 LABEL_LEFT = 0x01;
inline constexpr UINT32 LABEL_CENTRE = 0x02;
inline constexpr UINT32 LABEL_RIGHT = 0x04;
inline constexpr UINT32 LABEL_VCENTRE = 0x08;
inline constexpr UINT32 LABEL_TOP = 0x10;
inline constexpr UINT32 LABEL_BOTTOM = 0x20;
inline constexpr UINT32 LABEL_SINGLE_LINE = 0x40;
inline constexpr INT32 LABEL_DEFAULT_SHADE = 4;

// ---- buttons, groups and sliders (ControlsButtons.cpp, ControlsSliders.cpp)

// TextButton uiState
inline constexpr UINT32 BUTTON_PRESSED = 0x1;
inline constexpr UINT32 BUTTON_SELECTED = 0x2;
inline constexpr UINT32 BUTTON_REPEATING = 0x4;
// TextButton uiStyle
inline constexpr UINT32 BUTTON_TOGGLE = 0x001;
inline constexpr UINT32 BUTTON_CAPTION_BESIDE = 0x002;
inline constexpr UINT32 BUTTON_IMAGE_LEFT = 0x004;
inline constexpr UINT32 BUTTON_LATCHED = 0x008;
inline constexpr UINT32 BUTTON_RADIO_LOOK = 0x010;
inline constexpr UINT32 BUTTON_SILENT = 0x020;
inline constexpr UINT32 BUTTON_NO_HOVER_SOUND = 0x040;
inline constexpr UINT32 BUTTON_IMAGE_TOP_LEFT = 0x080;
inline constexpr UINT32 BUTTON_AUTO_REPEAT = 0x100;

class TextButton : public ControlBase
{
  public:
    // A frame of -1 is none; x2 or y2 of 0 take the image's width or height.
    TextButton(Panel* pPanel, INT32 iRegion, INT32 iX1, INT32 iY1, INT32 iX2, INT32 iY2,
               INT32 iImage, INT32 iPart, INT32 iNormalFrame, INT32 iPressedFrame,
               INT32 iHoverFrame, INT32 iPressedHoverFrame, INT32 iDisabledFrame);
    ~TextButton() override = default;

    void SetEnabled(bool fEnabled) override;
    void Draw(bool fForced) override;
    void SetRect(INT32 iX1, INT32 iY1, INT32 iX2, INT32 iY2) override;
    void SetRect(const ControlRect& rect) override;
    void AddStyle(UINT32 uiBits) override;
    void SetHover(bool fHover) override;
    void OnMouseEnter(bool fRedrawPanel) override;
    void OnMouseLeave(bool fRedrawPanel) override;
    void OnLeftDown(bool fRedrawPanel) override;
    void OnRightDown(bool fRedrawPanel) override;
    void OnLeftUp(bool fRedrawPanel) override;
    void OnRightUp(bool fRedrawPanel) override;
    void OnDoubleClick(bool fRedrawPanel) override;
    void OnLeftRepeat(bool fRedrawPanel) override;
    void OnRightRepeat(bool fRedrawPanel) override;
    virtual void Select(bool fRedrawPanel);
    virtual void Deselect(bool fRedrawPanel);

    void ButtonRedraw(bool fRedrawPanel);
    void ButtonAddStyle(UINT32 uiBits) { AddStyle(uiBits); }
    void ButtonClearStyle(UINT32 uiBits);
    void ButtonSetCaptionRect(INT32 iX1, INT32 iY1, INT32 iX2, INT32 iY2);
    bool ButtonMeasureImage();
    void ButtonGetImagePos(INT32* piX, INT32* piY) const;

    bool IsPressed() const { return (uiState & BUTTON_PRESSED) != 0; }
    bool IsSelected() const { return (uiState & BUTTON_SELECTED) != 0; }

    UINT32 uiState = 0;
    UINT32 uiStyle = 0;
    UINT8 fHover = 0;
    INT32 iImage;
    INT32 iPart;
    INT32 iNormalFrame;
    INT32 iPressedFrame;
    INT32 iPressedHoverFrame;
    INT32 iHoverFrame;
    INT32 iDisabledFrame;
    INT16 sImageWidth = -1;
    INT16 sImageHeight = -1;
    TextLabel caption;
    INT32 iPressOffset = 1;
    ControlListener* pListener = nullptr;

  protected:
    bool IsToggle() const { return (uiStyle & BUTTON_TOGGLE) != 0; }
    bool IsSilent() const { return (uiStyle & BUTTON_SILENT) != 0; }
    bool RepeatFired() const
    {
        return (uiStyle & BUTTON_AUTO_REPEAT) && (uiState & BUTTON_REPEATING);
    }
    void LayOutCaptionBeside();
    void NotifyClick();
    void NotifyRightClick();
};

class ScrollPanel;

class ScrollArrowButton : public TextButton
{
  public:
    ScrollArrowButton(ScrollPanel* pPanel, INT16 sDirection, INT32 iX1, INT32 iY1, INT32 iX2,
                      INT32 iY2, INT32 iImage, INT32 iPart, INT32 iNormalFrame, INT32 iPressedFrame,
                      INT32 iHoverFrame, INT32 iPressedHoverFrame, INT32 iDisabledFrame);

    void OnMouseWheel(INT32 iNotches) override;
    void OnLeftDown(bool fRedrawPanel) override;
    void OnLeftRepeat(bool fRedrawPanel) override;

    static constexpr INT16 UP = 0;
    static constexpr INT16 DOWN = 1;
    INT16 sDirection;
    ScrollPanel* m_pScrollPanel;

  private:
    void Step();
};

inline constexpr UINT32 HELP_TEXT_BUTTON_TEXT_SIZE = 200;

class HelpTextButton : public TextButton
{
  public:
    HelpTextButton(Panel* pPanel, INT32 iRegion, INT32 iX1, INT32 iY1, INT32 iX2, INT32 iY2);

    void HelpTextButtonSetText(const WCHAR16* wzText);
    const WCHAR16* HelpText() const { return m_helpText.c_str(); }

    void OnMouseEnter(bool fRedrawPanel) override;
    void OnLeftDown(bool fRedrawPanel) override;
    void OnLeftUp(bool fRedrawPanel) override;
    void OnRightDown(bool fRedrawPanel) override;
    void OnRightUp(bool fRedrawPanel) override;
    void OnDoubleClick(bool fRedrawPanel) override;

  private:
    WideString m_helpText;
};

class ButtonGroup;

// Told of every change of a group's selection.
class ButtonGroupListener
{
  public:
    virtual ~ButtonGroupListener() = default;
    virtual void OnButtonGroup(ButtonGroup* pGroup, INT32 iSelected) = 0;
};

// Latched radio toggles of which at most one is selected.
class ButtonGroup : public ControlListener
{
  public:
    ButtonGroup();
    void ButtonGroupInit();
    // The button's index, -1 when the list cannot grow.
    INT32 ButtonGroupAdd(TextButton* pButton);
    // -1 selects none.
    void ButtonGroupSelect(INT32 iIndex);
    INT32 Selected() const { return iSelected; }
    UINT32 Count() const { return static_cast<UINT32>(m_lsButtons.size()); }

    void OnControl(ControlBase* pControl) override;

    INT32 iSelected = -1;
    std::vector<TextButton*> m_lsButtons;
    ButtonGroupListener* pListener = nullptr;
};

// The horizontal value slider.
class FloatSlider : public ControlBase
{
  public:
    FloatSlider(Panel* pPanel, INT32 iRegion, INT32 iX1, INT32 iY1, INT32 iImage, INT32 iPart,
                INT32 iTrackFrame, INT32 iThumbFrame, INT32 iHoverThumbFrame,
                INT32 iDisabledThumbFrame);

    void FloatSliderUpdateThumb();

    void Draw(bool fForced) override;
    void OnMouseEnter(bool fRedrawPanel) override;
    void OnMouseLeave(bool fRedrawPanel) override;
    void OnMouseMove(bool fLeftHeld) override;
    void OnLeftDown(bool fRedrawPanel) override;
    void OnLeftUp(bool fRedrawPanel) override;

    INT32 iTrackImage;
    INT32 iTrackPart;
    INT32 iTrackFrame;
    INT32 iThumbFrame;
    INT32 iHoverThumbFrame;
    INT32 iDisabledThumbFrame;
    INT32 iTrackLength = 0;
    INT32 iThumbWidth = 0;
    INT32 iThumbOffset = 0;
    INT32 iLastDragX = 0;
    UINT8 fHover = 0;
    UINT8 fDragging = 0;
    float flMinimum = 0.0f;
    float flMaximum = 1.0f;
    float flValue = 0.0f;
    ControlListener* pListener = nullptr;

  private:
    void ClampAndPlaceThumb();
    // The value change of a thumb move of iPixels along the track.
    float TrackPixelsToValue(INT32 iPixels) const;
};

// The vertical thumb of a scroll panel.
class ScrollThumb : public ControlBase
{
  public:
    ScrollThumb(ScrollPanel* pPanel, INT32 iX1, INT32 iY1, INT32 iX2, INT32 iY2, INT32 iImage,
                INT32 iThumbFrame, INT32 iHoverFrame, INT32 iDisabledFrame);

    void Draw(bool fForced) override;
    void OnMouseEnter(bool fRedrawPanel) override;
    void OnMouseLeave(bool fRedrawPanel) override;
    void OnMouseMove(bool fLeftHeld) override;
    void OnMouseWheel(INT32 iNotches) override;
    void OnLeftDown(bool fRedrawPanel) override;
    void OnLeftUp(bool fRedrawPanel) override;

    // Places the thumb at a value of 0.0 to 1.0.
    void PlaceAt(float flNewValue);

    INT32 iImage;
    INT32 iPart = 0;
    INT32 iThumbFrame;
    INT32 iHoverFrame;
    INT32 iDisabledFrame;
    INT32 iHorizontalOffset = 0;
    INT32 iThumbOffset = 0;
    INT32 iThumbHeight = 0;
    INT32 iTrackLength = 0;
    INT32 iLastDragY = 0;
    UINT8 fHover = 0;
    UINT8 fDragging = 0;
    float flMinimum = 0.0f;
    float flMaximum = 1.0f;
    float flValue = 0.0f;
    ScrollPanel* m_pScrollPanel;

  private:
    void ApplyValueToPanel();
};

class ScrollListener
{
  public:
    virtual ~ScrollListener() = default;
    virtual void OnControl(ScrollPanel* pPanel) = 0;
};

// The scroll image and its frames.
inline constexpr INT32 SCROLL_IMAGE = 134;
inline constexpr INT32 SCROLL_ARROW_SIZE = 16;
// What the scroll thumb's track is filled with before the thumb is drawn.
inline constexpr UINT16 SCROLL_TRACK_COLOUR = 0x8000;

class ScrollPanel : public Panel
{
  public:
    // ScrollPanelInit: the panel's region set comes from *puiRegionSet
    // (created there when 0).
    ScrollPanel(INT32 iX1, INT32 iY1, INT32 iX2, INT32 iY2, UINT32* puiRegionSet);
    // ScrollPanelDestroy.
    ~ScrollPanel() override;

    void SliderSetRange(INT32 a, INT32 b);
    void SliderSetValue(INT32 iNewPos);
    void SliderStepDown();
    void SliderStepUp();
    void ScrollPanelEnable(bool fEnable);
    // One step towards smaller (up) or larger positions, told to the
    // listener; nothing while the panel is disabled.
    void ScrollStep(INT32 iDelta);
    void NotifyListener();

    INT32 iMin = 0;
    INT32 iMax = 1;
    INT32 iPos = 0;
    ScrollArrowButton* pUp = nullptr;
    ScrollArrowButton* pDown = nullptr;
    ScrollThumb* pThumb = nullptr;
    ScrollListener* pListener = nullptr;
    UINT8 fEnabled = 0;
};
