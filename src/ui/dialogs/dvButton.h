#pragma once
// Push buttons, toggle buttons and scroll bars of the dialogs and the main
// game screen, sitting directly on the platform's buttons. A dvButton turns
// its platform button's mouse events into its owner's callbacks with the
// interface sounds; a dvScrollBar keeps the first visible line of a text
// behind two arrows, a track and a thumb. A dvButton reacts to the mouse
// only while the open-dialog count is what it was at its construction.

#include "platform/Types.h"

struct Button;
struct VideoObject;
class dvButton;
class dvScrollBar;

using dvButtonCallbackFn = void (*)(dvButton* pButton);
using dvScrollBarChangeFn = void (*)(dvScrollBar* pBar, INT32 iTop);

// The platform's reasons as a dvButton hears them.
inline constexpr UINT32 DVBUTTON_DOUBLE_CLICK = 0x400;

void dvButtonCallback(Button* pButton, UINT32 uiReason);

class dvButton
{
  public:
    dvButton();
    virtual ~dvButton();
    dvButton(const dvButton&) = delete;
    dvButton& operator=(const dvButton&) = delete;

    bool Create(const char* zFile, INT32 iGrayed, INT32 iOff, INT32 iNormal, INT32 iOn,
                INT32 iHighlighted, dvButtonCallbackFn pfnLeft, dvButtonCallbackFn pfnMove,
                bool fLeftToggle, INT8 bPriority, INT32 iHelpText,
                dvButtonCallbackFn pfnRight = nullptr, dvButtonCallbackFn pfnDouble = nullptr);
    bool CreateFromImage(VideoObject* pImage, INT32 iBaseFrame, dvButtonCallbackFn pfnLeft,
                         bool fLeftToggle);
    bool CreateText(const WCHAR16* wzText, UINT16 usFont, INT16 sForeground, INT16 sShadow,
                    INT16 sGenericSet, INT16 sX, INT16 sY, INT16 sWidth, INT16 sHeight,
                    dvButtonCallbackFn pfnLeft, uintptr_t uiValue);

    void SetPosition(INT32 iX, INT32 iY);
    void Draw();
    INT32 GetX() const;
    INT32 GetY() const;
    INT32 GetWidth() const;
    INT32 GetHeight() const;
    void SetEnabled(bool fEnabled);
    bool IsEnabled() const;
    void SetOn(bool fOn);
    bool IsOn() const;
    void SetRegionEnabled(bool fEnabled);
    void ShowHelpText(bool fShow);
    void SetHelpTextNumber(INT32 iText);
    uintptr_t GetValue() const;
    INT32 ButtonId() const { return iButton; }

    // Called by dvButtonCallback.
    void HandleReason(UINT32 uiReason);

    INT32 aiFrames[5] = {-1, -1, -1, -1, -1}; // grayed, off, normal, on, highlighted
    INT32 iImage = -1;
    INT32 iButton = -1;
    INT32 iHelpText = -1;
    dvButtonCallbackFn pfnLeftClick = nullptr;
    dvButtonCallbackFn pfnRightClick = nullptr;
    dvButtonCallbackFn pfnMove = nullptr;
    dvButtonCallbackFn pfnDoubleClick = nullptr;
    UINT8 fOn = 0;
    UINT8 fEnabled = 1;
    UINT8 fLeftToggle = 0;
    UINT8 fRightToggle = 0;
    UINT8 fDirty = 1;
    UINT8 fSilent = 0;
    UINT8 fNoHoverSound = 0;
    UINT8 fAutoRepeat = 0;
    UINT8 fRepeatFired = 0;
    INT32 iDialogLevel = 0;

  private:
    Button* Record() const;
    bool MakeButton(INT8 bPriority);
    void Forget();
    void Press(bool fToggle, dvButtonCallbackFn pfnClick);
    void Lift(dvButtonCallbackFn pfnClick);
    void Repeat(dvButtonCallbackFn pfnClick);
    void Sound(UINT32 uiSound, bool fHover) const;
};

struct ScrollBarDesc
{
    const char* zArrowFile;
    const char* zTrackFile;
    INT32 iTrackFrame;
    dvScrollBarChangeFn pfnChange;
};

inline constexpr const char* SCROLL_ARROW_FILE = "Data\\Main Interface\\main_scroll.dvg";

class dvScrollBar
{
  public:
    enum Piece
    {
        UP_ARROW,
        DOWN_ARROW,
        THUMB,
        TRACK,
        PIECE_COUNT
    };

    dvScrollBar() = default;
    ~dvScrollBar();
    dvScrollBar(const dvScrollBar&) = delete;
    dvScrollBar& operator=(const dvScrollBar&) = delete;

    bool Create(const ScrollBarDesc& desc);
    void Release();
    void SetPosition(INT32 iX, INT32 iY, INT32 iTotal, INT32 iTop, INT32 iLineHeight,
                     INT32 iPageHeight);
    void PlaceThumb();
    void Draw(bool fForced);
    void LineUp();
    void LineDown();
    void TrackClick();
    INT32 Visible() const;

    UINT8 fCreated = 0;
    UINT8 fActive = 0;
    UINT8 fDirty = 0;
    INT32 iTotal = 1;
    INT32 iTop = 0;
    INT32 iLineHeight = -1;
    INT32 iPageHeight = -1;
    INT32 iTrackX1 = 0;
    INT32 iTrackY1 = 0;
    INT32 iTrackX2 = 0;
    INT32 iTrackY2 = 0;
    INT32 aiImage[PIECE_COUNT] = {-1, -1, -1, -1};
    INT32 aiButton[PIECE_COUNT] = {-1, -1, -1, -1};
    dvScrollBarChangeFn pfnChange = nullptr;

  private:
    void Changed();
};
