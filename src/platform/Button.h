#pragma once
// Buttons: clickable rectangles with a mouse region of their own, drawn from
// video-object frames. An image button shows one of five frames of a button
// image by its state; a text button builds its face at any size from a
// generic image set (a fill, an optional tiled background and an eight-piece
// border) and prints a text on it. Up to 400 buttons, 256 button images and
// 40 generic sets live in fixed tables. Owners flip the enabled and on bits
// of a record directly; DrawButtons notices and redraws.

#include <cstdint>

#include "platform/MouseRegion.h"
#include "platform/Types.h"

struct VideoObject;
struct Button;

// The owner's callbacks get the record and the reason the region received.
using ButtonCallback = void (*)(Button* pButton, UINT32 uiReason);

inline constexpr INT32 MAX_BUTTONS = 400;
inline constexpr INT32 MAX_BUTTON_IMAGES = 256;
inline constexpr INT32 MAX_GENERIC_BUTTON_SETS = 40;
inline constexpr INT32 BUTTON_WARNING_SIZE = 128;

// Button::uiFlags
inline constexpr UINT32 BUTTON_ENABLED = 0x01;
inline constexpr UINT32 BUTTON_ON = 0x02;
inline constexpr UINT32 BUTTON_HAS_BUTTON_CALLBACK = 0x08;
inline constexpr UINT32 BUTTON_HAS_MOVE_CALLBACK = 0x10;
inline constexpr UINT32 BUTTON_TEXT = 0x20;
inline constexpr UINT32 BUTTON_REMOVE_DEFERRED = 0x100;
inline constexpr UINT32 BUTTON_DIRTY = 0x400;
inline constexpr UINT32 BUTTON_NO_TOGGLE = 0x8000;

// ButtonImage::uiFlags: the video object is the caller's.
inline constexpr UINT32 BUTTON_IMAGE_SHARED = 0x02;

struct Button
{
    INT32 iId;
    INT32 iImage; // image slot of an image button, generic set of a text button
    MouseRegion region;
    ButtonCallback pButtonCallback;
    ButtonCallback pMoveCallback;
    UINT32 uiFlags;
    UINT32 uiDrawnFlags; // the flags at the last visit of DrawButtons
    INT16 sX;            // always the region's left and top
    INT16 sY;
    // Wide enough for the owner's pointers, which the controls keep here.
    uintptr_t uiUserData[4];
    WCHAR16* pText; // heap copy, or none
    UINT16 usFont;
    UINT8 ubFontColours; // 1: the font's own palette; 0: foreground and shadow
    INT16 sForeground;
    INT16 sShadow;     // -1 for none
    INT8 bTextOffsetX; // -1 centres
    INT8 bTextOffsetY;
    UINT8 ubPressShift;
};

struct ButtonImage
{
    VideoObject* pObject; // none when the slot is free
    INT32 iGrayed;
    INT32 iOff;
    INT32 iOffHover;
    INT32 iOn;
    INT32 iOnHover;
    UINT32 uiWidth;
    UINT32 uiHeight;
    UINT32 uiFlags;
};

struct GenericButtonSet
{
    VideoObject* pOff; // a set is free when this is none
    VideoObject* pOn;
    VideoObject* pOffHover;
    VideoObject* pOnHover;
    VideoObject* pDisabled;
    VideoObject* pTile;
    UINT16 usTileFrame;
    UINT16 usFaceColour;
    UINT16 usTilePhaseX;
    UINT16 usTilePhaseY;
};

// ---- images and sets ------------------------------------------------------
bool InitializeButtons();
INT32 LoadButtonImage(const char* zFileName, INT32 iGrayed, INT32 iOff, INT32 iOffHover, INT32 iOn,
                      INT32 iOnHover);
INT32 UseVideoObjectForButtonImage(VideoObject* pObject, INT32 iGrayed, INT32 iOff, INT32 iOffHover,
                                   INT32 iOn, INT32 iOnHover);
void UnloadButtonImage(INT32 iSlot);
INT16 LoadGenericButtonIcon(const char* zDisabled, const char* zOff, const char* zOffHover,
                            const char* zOn, const char* zOnHover, const char* zTile,
                            UINT16 usTileFrame, UINT16 usTilePhaseX, UINT16 usTilePhaseY);
bool UnloadGenericButtonImage(INT16 sSet);
void UnloadAllButtonImages();

// ---- buttons ------------------------------------------------------------
INT32 QuickCreateButton(INT32 iSlot, INT16 sX, INT16 sY, UINT32 uiFlags, INT8 bPriority,
                        ButtonCallback pMoveCallback, ButtonCallback pButtonCallback);
INT32 CreateTextButton(const WCHAR16* pText, UINT16 usFont, INT16 sForeground, INT16 sShadow,
                       INT16 sSet, INT16 sX, INT16 sY, INT16 sWidth, INT16 sHeight, UINT32 uiFlags,
                       INT8 bPriority, ButtonCallback pMoveCallback,
                       ButtonCallback pButtonCallback);
// Inside a button callback the removal waits until the outermost running
// callback has returned.
void RemoveButton(INT32 iId);
void RemoveAllButtons();

bool DisableButton(INT32 iId);
void ResizeButton(INT32 iId, INT16 sWidth, INT16 sHeight);
void SetButtonPosition(INT32 iId, INT16 sX, INT16 sY);
void SetButtonText(INT32 iId, const WCHAR16* pText);
void SetButtonValue(INT32 iId, UINT8 ubFontColours);
void SetButtonTextOffsets(INT32 iId, INT8 bOffsetX, INT8 bOffsetY, UINT8 ubPressShift);
void SetButtonHelpText(INT32 iId, const WCHAR16* pText);
void SetButtonUserData(INT32 iId, INT32 iIndex, uintptr_t uiValue);
uintptr_t GetButtonUserData(const Button* pButton, INT32 iIndex);
void DisableButtonMouseRegion(INT32 iId);
void EnableButtonMouseRegion(INT32 iId);

bool GetButtonArea(INT32 iId, INT32* piLeft, INT32* piTop, INT32* piRight, INT32* piBottom);
INT32 GetButtonWidth(INT32 iId);
INT32 GetButtonHeight(INT32 iId);
INT32 GetButtonX(INT32 iId);
INT32 GetButtonY(INT32 iId);

void DrawButtons();
void SetAllButtonsDirty();
bool DrawButton(INT32 iId);

// The callbacks of every button's region.
void QuickButtonCallbackMMove(MouseRegion* pRegion, UINT32 uiReason);
void QuickButtonCallbackMButn(MouseRegion* pRegion, UINT32 uiReason);

// ---- for callers and tests that look inside --------------------------------
// The record of a live button (one whose removal is pending included).
Button* GetButton(INT32 iId);
const ButtonImage* GetButtonImage(INT32 iSlot);
const GenericButtonSet* GetGenericButtonSet(INT32 iSet);
INT32 GetButtonImageCount();
// The last range warning (neither shown nor logged).
const char* GetButtonWarningText();

// Other names by which callers know the same operations.
inline void RenderButtons()
{
    DrawButtons();
}
inline void FlagAllButtons()
{
    SetAllButtonsDirty();
}
inline INT32 UseLoadedButtonImage(VideoObject* pObject, INT32 iGrayed, INT32 iOff, INT32 iOffHover,
                                  INT32 iOn, INT32 iOnHover)
{
    return UseVideoObjectForButtonImage(pObject, iGrayed, iOff, iOffHover, iOn, iOnHover);
}
inline void SetButtonTextMargins(INT32 iId, INT8 bOffsetX, INT8 bOffsetY, UINT8 ubPressShift)
{
    SetButtonTextOffsets(iId, bOffsetX, bOffsetY, ubPressShift);
}
