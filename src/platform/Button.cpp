/*
 * Keeps a table of on-screen buttons, each tied to a mouse region, and draws them with either
 * frames of a loaded picture or a bordered, filled face with text. Creation takes the lowest free
 * id, defines the region and lists the record; region events then come back through the two
 * QuickButtonCallback functions, which find the record by the id stored in the region, mark it
 * dirty, toggle it or call its owner. DrawButtons repaints what is dirty or has changed state.
 * Images and generic sets live in their own slot tables, which buttons refer to by index, so
 * InitializeButtons must run before drawing or creating text buttons with set 0.
 */
#include "platform/Button.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/Blitters.h"
#include "platform/Font.h"
#include "platform/Format.h"
#include "platform/VideoHost.h"
#include "platform/VideoObject.h"
#include "platform/VideoSurface.h"
#include "platform/WideString.h"

namespace
{
constexpr INT16 MIN_TEXT_BUTTON_WIDTH = 4;
constexpr INT16 MIN_TEXT_BUTTON_HEIGHT = 3;
// Marks a state that has no frame of its own; frame 0 is a real frame, so zero cannot serve for
// this.
constexpr INT32 NO_FRAME = -1;
constexpr UINT16 FACE_COLOUR_8BPP = 136;
constexpr UINT16 FACE_COLOUR_FRAME = 8;

const char* const GENERIC_SET0_OFF = "Data\\Message Box\\GENBUTN.DVG";
const char* const GENERIC_SET0_ON = "Data\\Message Box\\GENBUTN2.DVG";
const char* const GENERIC_SET0_OFF_HOVER = "Data\\Message Box\\GENBUTN3.DVG";
const char* const GENERIC_SET0_ON_HOVER = "Data\\Message Box\\GENBUTN4.DVG";

// Border pieces of a generic image, all of the size of frame 0.
enum BorderFrame : UINT16
{
    BORDER_TOP_LEFT = 0,
    BORDER_TOP = 1,
    BORDER_TOP_RIGHT = 2,
    BORDER_LEFT = 3,
    BORDER_RIGHT = 4,
    BORDER_BOTTOM_LEFT = 5,
    BORDER_BOTTOM = 6,
    BORDER_BOTTOM_RIGHT = 7,
};

enum class Look
{
    None,
    Checker,
    Shade,
};

// Index equals button id, and null means the id is free. A button awaiting deferred removal stays
// listed, so its id is not handed out again before the record is freed.
Button* s_buttons[MAX_BUTTONS] = {};
// A slot is free when its pObject is null. Buttons hold the slot index rather than a pointer, so
// unloading a slot affects each button that still names it.
ButtonImage s_images[MAX_BUTTON_IMAGES];
// Must equal the number of slots with a non-null pObject; the loaders test it to refuse a full
// table before reading a file.
INT32 s_iImageCount = 0;
// A set counts as taken while its pOff is non-null. Set 0 is filled by InitializeButtons and is
// the default for text buttons.
GenericButtonSet s_sets[MAX_GENERIC_BUTTON_SETS] = {};
INT32 s_iDestination = NO_SURFACE;
// How many owner button callbacks are on the stack. Removals wait until the
// outermost has returned: a callback may run a nested dispatch, and the inner
// one's end must not free the record of a callback still running.
int s_iCallbackDepth = 0;
// Set when a removal was put off, so the table is scanned for marked buttons only when there is
// something to free.
bool s_fRemovalPending = false;
// Chosen while the face is drawn and applied after the text, so that a disabled button's text is
// dimmed along with its face. DrawOneButton resets it before and after, so it cannot carry over to
// the next button.
Look s_look = Look::None;
char s_zWarning[BUTTON_WARNING_SIZE] = {};

// Counts a running owner callback, also when it leaves by an exception.
class CallbackScope
{
  public:
    CallbackScope() { ++s_iCallbackDepth; }
    ~CallbackScope() { --s_iCallbackDepth; }
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;
};

// Forgets the slots without freeing anything, so UnloadAllButtonImages has to run first or the
// owned objects would leak.
void EmptyImageSlots()
{
    for (ButtonImage& image : s_images)
        image = ButtonImage{nullptr, NO_FRAME, NO_FRAME, NO_FRAME, NO_FRAME, NO_FRAME, 0, 0, 0};
    s_iImageCount = 0;
}

void Warn(const char* zFormat, INT32 iValue)
{
    FormatText(s_zWarning, sizeof(s_zWarning), zFormat, iValue);
}

bool IsButtonId(INT32 iId)
{
    return iId >= 0 && iId < MAX_BUTTONS;
}

// Accepts any id: both an out-of-range one and a free one give null, without a warning.
Button* FindButton(INT32 iId)
{
    return IsButtonId(iId) ? s_buttons[iId] : nullptr;
}

// With several bits in uiFlag this is true when at least one of them is set.
bool HasFlag(const Button* pButton, UINT32 uiFlag)
{
    return (pButton->uiFlags & uiFlag) != 0;
}

bool IsRegionEnabled(const Button* pButton)
{
    return (pButton->region.uiFlags & MOUSE_REGION_ENABLED) != 0;
}

bool IsMouseInside(const Button* pButton)
{
    return (pButton->region.uiFlags & MOUSE_REGION_INSIDE) != 0;
}

// Takes the first gap, so the id of a freed button is the next to be reused if no lower one is
// free. An id kept after removal may therefore name a different button later.
INT32 LowestFreeId()
{
    for (INT32 iId = 0; iId < MAX_BUTTONS; ++iId)
    {
        if (!s_buttons[iId])
            return iId;
    }
    return BAD_INDEX;
}

// Returns null both for missing or empty text and for a failed allocation; CreateTextButton tests
// for empty text first so that it can tell the two apart. The caller owns the copy and releases it
// with delete[].
WCHAR16* CopyText(const WCHAR16* pText)
{
    if (!pText || pText[0] == 0)
        return nullptr;
    size_t length = WideLength(pText);
    WCHAR16* pCopy = new (std::nothrow) WCHAR16[length + 1];
    // The extra element carries the terminating zero.
    if (pCopy)
        std::copy(pText, pText + length + 1, pCopy);
    return pCopy;
}

VideoObject* LoadImageObject(const char* zFileName)
{
    // A name as long as the buffer is refused too, because the terminator needs a place; this is
    // what keeps the strcpy below within bounds.
    if (!zFileName || std::strlen(zFileName) >= sizeof(VideoObjectDesc::zFileName))
        return nullptr;
    VideoObjectDesc desc{};
    desc.fCreateFlags = VOBJ_CREATE_FROMFILE;
    std::strcpy(desc.zFileName, zFileName);
    return CreateVideoObject(&desc);
}

// Takes the pointer by reference and nulls it, so a second call on the same field does nothing.
void FreeImageObject(VideoObject*& pObject)
{
    if (pObject)
        FreeVideoObject(pObject);
    pObject = nullptr;
}

// The 16-bit face colour: the off image's palette entry for pixel (0, 0) of
// frame 8.
bool ReadFaceColour(const VideoObject* pOff, UINT16* pusColour)
{
    UINT8 ubIndex = 0;
    if (!GetVideoObjectPixel(&ubIndex, pOff, FACE_COLOUR_FRAME, 0, 0))
        return false;
    *pusColour = pOff->pPalette16 ? pOff->pPalette16[ubIndex] : 0;
    return true;
}

// Also zeroes the face colour and tile settings. With pOff null the set is free for
// LoadGenericButtonIcon to take again.
void ClearSet(GenericButtonSet& set)
{
    FreeImageObject(set.pDisabled);
    FreeImageObject(set.pOff);
    FreeImageObject(set.pOffHover);
    FreeImageObject(set.pOn);
    FreeImageObject(set.pOnHover);
    FreeImageObject(set.pTile);
    set = GenericButtonSet{};
}

// Width and height over the frames given: the largest extent plus offset.
bool MeasureButtonImage(ButtonImage& image)
{
    const INT32 frames[] = {image.iGrayed, image.iOff, image.iOffHover, image.iOn, image.iOnHover};
    image.uiWidth = 0;
    image.uiHeight = 0;
    for (INT32 iFrame : frames)
    {
        // Has to come before the range check, which would reject the -1 of a state without a
        // frame.
        if (iFrame == NO_FRAME)
            continue;
        if (iFrame < 0 || iFrame >= image.pObject->usNumberOfFrames)
            return false;
        ImageFrame frame{};
        if (!GetVideoObjectFrameInfo(image.pObject, &frame, static_cast<UINT16>(iFrame)))
            return false;
        image.uiWidth = std::max<INT32>(image.uiWidth, frame.usWidth + frame.sOffsetX);
        image.uiHeight = std::max<INT32>(image.uiHeight, frame.usHeight + frame.sOffsetY);
    }
    return true;
}

// Enters the object in the lowest free slot. On failure nothing is stored and the object is not
// freed, so it stays with the caller: LoadButtonImage frees it, while a shared object is left to
// its owner.
INT32 EnterButtonImage(VideoObject* pObject, UINT32 uiFlags, INT32 iGrayed, INT32 iOff,
                       INT32 iOffHover, INT32 iOn, INT32 iOnHover)
{
    for (INT32 iSlot = 0; iSlot < MAX_BUTTON_IMAGES; ++iSlot)
    {
        if (s_images[iSlot].pObject)
            continue;
        ButtonImage image{pObject, iGrayed, iOff, iOffHover, iOn, iOnHover, 0, 0, uiFlags};
        // Measured on a local copy, so a bad frame number leaves the slot untouched and still
        // free.
        if (!MeasureButtonImage(image))
            return BAD_INDEX;
        s_images[iSlot] = image;
        ++s_iImageCount;
        return iSlot;
    }
    return BAD_INDEX;
}

bool AllFramesMissing(INT32 iGrayed, INT32 iOff, INT32 iOffHover, INT32 iOn, INT32 iOnHover)
{
    return iGrayed == NO_FRAME && iOff == NO_FRAME && iOffHover == NO_FRAME && iOn == NO_FRAME &&
           iOnHover == NO_FRAME;
}

// Builds a record that is not yet in the table and has no region. Fields not set here are zero
// from the value initialisation, including the text pointer and the four user values.
Button* NewButtonRecord(INT32 iId, INT32 iImage, INT16 sX, INT16 sY, ButtonCallback pMoveCallback,
                        ButtonCallback pButtonCallback)
{
    Button* pButton = new (std::nothrow) Button{};
    if (!pButton)
        return nullptr;
    pButton->iId = iId;
    pButton->iImage = iImage;
    pButton->sX = sX;
    pButton->sY = sY;
    // -1 means no shadow colour is set when the text is drawn.
    pButton->sShadow = -1;
    // -1 asks for centred text on that axis, so it cannot be used as a real offset.
    pButton->bTextOffsetX = -1;
    pButton->bTextOffsetY = -1;
    // On by default: the text moves one pixel right and down while the button is on.
    pButton->ubPressShift = 1;
    pButton->pMoveCallback = pMoveCallback;
    pButton->pButtonCallback = pButtonCallback;
    return pButton;
}

// Right and bottom are exclusive. The region is a member of the record, so the record must not be
// deleted before RemoveMouseRegion has been called on it.
void DefineButtonRegion(Button* pButton, INT16 sRight, INT16 sBottom, INT8 bPriority)
{
    DefineMouseRegion(&pButton->region, pButton->sX, pButton->sY, sRight, sBottom, bPriority,
                      MOUSE_REGION_NO_CURSOR, QuickButtonCallbackMMove, QuickButtonCallbackMButn);
    // The id stored here is how the region callbacks find their way back to the button, through
    // FindRegionButton.
    SetMouseRegionUserData(&pButton->region, 0, static_cast<UINT32>(pButton->iId));
}

// Of the creator's flags only BUTTON_NO_TOGGLE gets through, so a caller cannot start a button on
// or disabled this way. The button starts dirty, which gets it drawn by the next DrawButtons if
// its region is enabled.
UINT32 CreationFlags(UINT32 uiCreatorFlags, ButtonCallback pMoveCallback,
                     ButtonCallback pButtonCallback)
{
    UINT32 uiFlags = BUTTON_DIRTY | BUTTON_ENABLED | (uiCreatorFlags & BUTTON_NO_TOGGLE);
    if (pButtonCallback)
        uiFlags |= BUTTON_HAS_BUTTON_CALLBACK;
    if (pMoveCallback)
        uiFlags |= BUTTON_HAS_MOVE_CALLBACK;
    return uiFlags;
}

// The id must be in use. The region goes first, while the memory holding it still exists.
void FreeButtonNow(INT32 iId)
{
    Button* pButton = s_buttons[iId];
    RemoveMouseRegion(&pButton->region);
    delete[] pButton->pText;
    delete pButton;
    s_buttons[iId] = nullptr;
}

// Does nothing while an owner's button callback is still running, so with nested dispatches the
// outermost one does the freeing.
void RemoveDeferredButtons()
{
    if (s_iCallbackDepth > 0 || !s_fRemovalPending)
        return;
    s_fRemovalPending = false;
    for (INT32 iId = 0; iId < MAX_BUTTONS; ++iId)
    {
        if (s_buttons[iId] && HasFlag(s_buttons[iId], BUTTON_REMOVE_DEFERRED))
            FreeButtonNow(iId);
    }
}

// The id must be in use. Inside a button callback the record is just marked, so it can still be
// found and drawn until RemoveDeferredButtons frees it.
void RemoveOrDefer(INT32 iId)
{
    if (s_iCallbackDepth > 0)
    {
        s_buttons[iId]->uiFlags |= BUTTON_REMOVE_DEFERRED;
        s_fRemovalPending = true;
        return;
    }
    FreeButtonNow(iId);
}

// ---- drawing --------------------------------------------------------------
INT32 RegionWidth(const Button* pButton)
{
    return pButton->region.sRight - pButton->region.sLeft;
}

INT32 RegionHeight(const Button* pButton)
{
    return pButton->region.sBottom - pButton->region.sTop;
}

// A state without a frame falls back to frame 0; for example, a button that is on, with neither an
// on nor an on-hover frame, shows frame 0.
UINT16 FrameOrFirst(INT32 iFrame)
{
    return iFrame == NO_FRAME ? 0 : static_cast<UINT16>(iFrame);
}

// Shading leaves text readable, so a button with text is darkened, while one without is covered
// with the checker pattern.
Look DisabledLook(const Button* pButton)
{
    return pButton->pText ? Look::Shade : Look::Checker;
}

// Picks the frame from three conditions: enabled, on, and mouse inside. A missing hover frame
// falls back to the plain frame of the same on or off state.
void DrawImageFace(const Button* pButton)
{
    if (pButton->iImage < 0 || pButton->iImage >= MAX_BUTTON_IMAGES)
        return;
    const ButtonImage& image = s_images[pButton->iImage];
    // A slot unloaded while its button waits for removal draws nothing.
    if (!image.pObject)
        return;
    INT32 iFrame = NO_FRAME;
    if (!HasFlag(pButton, BUTTON_ENABLED))
    {
        // A frame made for the disabled state is drawn as it is; without one, the off frame is
        // drawn and s_look has ApplyLook dim it afterwards.
        iFrame = image.iGrayed;
        if (iFrame == NO_FRAME)
        {
            iFrame = image.iOff;
            s_look = DisabledLook(pButton);
        }
    }
    else if (HasFlag(pButton, BUTTON_ON))
        iFrame = IsMouseInside(pButton) && image.iOnHover != NO_FRAME ? image.iOnHover : image.iOn;
    else
        iFrame =
            IsMouseInside(pButton) && image.iOffHover != NO_FRAME ? image.iOffHover : image.iOff;
    BltVideoObjectToSurface(s_iDestination, image.pObject, FrameOrFirst(iFrame), pButton->sX,
                            pButton->sY, VOBJ_BLT_TRANSPARENT);
}

// Follows the same choice as DrawImageFace, but among whole images rather than frames. It also
// sets s_look when a disabled button has no disabled image. May return null for a set that has
// been unloaded.
VideoObject* ChooseTextFaceImage(const Button* pButton, const GenericButtonSet& set)
{
    if (!HasFlag(pButton, BUTTON_ENABLED))
    {
        if (set.pDisabled)
            return set.pDisabled;
        s_look = DisabledLook(pButton);
        return set.pOff;
    }
    if (HasFlag(pButton, BUTTON_ON))
        return IsMouseInside(pButton) && set.pOnHover ? set.pOnHover : set.pOn;
    return IsMouseInside(pButton) && set.pOffHover ? set.pOffHover : set.pOff;
}

struct BorderBlit
{
    UINT8* pBuffer;
    UINT32 uiPitch;
    const VideoObject* pImage;
    ClipRect clip;

    void operator()(UINT16 usFrame, INT32 iX, INT32 iY) const
    {
        // An image with fewer than eight frames simply lacks the later border pieces.
        if (usFrame < pImage->usNumberOfFrames)
            Blt8BPPTo16BPPTransparentClip(pBuffer, uiPitch, pImage, iX, iY, usFrame, &clip);
    }
};

// The eight-piece border: the edges start at the top-left corner; the right
// column and the bottom row lie flush with the right and bottom edges and
// overlap the last whole tile where the size is not a multiple of it.
void DrawBorder(const Button* pButton, const VideoObject* pImage)
{
    ImageFrame tile{};
    if (!GetVideoObjectFrameInfo(pImage, &tile, 0) || tile.usWidth == 0 || tile.usHeight == 0)
        return;
    // The pieces are written as 16-bit pixels, so at other depths the face has its fill and no
    // border. This and the tile check come before the lock, so no early return leaves the surface
    // locked.
    if (GetPlatformPixelDepth() != 16)
        return;
    const INT32 tw = tile.usWidth;
    const INT32 th = tile.usHeight;
    const INT32 x = pButton->sX;
    const INT32 y = pButton->sY;
    const INT32 w = RegionWidth(pButton);
    const INT32 h = RegionHeight(pButton);
    const INT32 nx = w / tw;
    const INT32 rx = w % tw;
    const INT32 ny = h / th;
    const INT32 ry = h % th;
    // Places the last column flush with the right edge. For w = 50 and 8-pixel tiles, nx = 6 and
    // rx = 2, so xr = x + 5 * 8 + 2 = x + 42, and the piece ends at x + 50.
    const INT32 xr = x + (nx - 1) * tw + rx;
    const INT32 yb = y + (ny - 1) * th + ry;

    UINT32 uiPitch = 0;
    UINT8* pBuffer = LockVideoSurface(s_iDestination, &uiPitch);
    if (!pBuffer)
        return;
    BorderBlit blit{pBuffer, uiPitch, pImage, {}};
    GetClipRect(&blit.clip);
    for (INT32 i = 0; i < nx; ++i)
    {
        blit(i == 0 ? BORDER_TOP_LEFT : BORDER_TOP, x + i * tw, y);
        blit(i == 0 ? BORDER_BOTTOM_LEFT : BORDER_BOTTOM, x + i * tw, yb);
    }
    // Drawn after the edge loop, since these corners may overlap the last edge tiles.
    blit(BORDER_TOP_RIGHT, xr, y);
    blit(BORDER_BOTTOM_RIGHT, xr, yb);
    // Closes the gap left by a height that is not a whole number of tiles. For h = 30 and th = 8,
    // ny = 3 and ry = 6: the loop below covers y + 8 to y + 16, the bottom row starts at y + 22,
    // and this piece at y + 14 fills the space between.
    if (ry != 0)
    {
        blit(BORDER_LEFT, x, y + (ny - 2) * th + ry);
        blit(BORDER_RIGHT, xr, y + (ny - 2) * th + ry);
    }
    for (INT32 k = 1; k <= ny - 2; ++k)
    {
        blit(BORDER_LEFT, x, y + k * th);
        blit(BORDER_RIGHT, xr, y + k * th);
    }
    // pBuffer and the copy in blit must not be used past this point.
    UnlockVideoSurface(s_iDestination);
}

// Builds the face from back to front: colour fill, optional tile, then border. The order matters
// because the fill covers the whole region.
void DrawTextFace(const Button* pButton)
{
    if (pButton->iImage < 0 || pButton->iImage >= MAX_GENERIC_BUTTON_SETS)
        return;
    const GenericButtonSet& set = s_sets[pButton->iImage];
    VideoObject* pImage = ChooseTextFaceImage(pButton, set);
    // A set unloaded while its button waits for removal draws nothing.
    if (!pImage)
        return;
    const MouseRegion& region = pButton->region;
    ColorFillVideoSurface(s_iDestination, region.sLeft, region.sTop, region.sRight, region.sBottom,
                          set.usFaceColour);
    if (set.pTile)
    {
        // While the button is on, the tile fill starts one pixel further right and down, leaving
        // the first row and column in the face colour.
        const INT32 s = HasFlag(pButton, BUTTON_ON) ? 1 : 0;
        TileFillVideoSurfaceRect(s_iDestination, region.sLeft + s, region.sTop + s, region.sRight,
                                 region.sBottom, set.pTile, set.usTileFrame, set.usTilePhaseX,
                                 set.usTilePhaseY);
    }
    DrawBorder(pButton, pImage);
}

// Needs non-null text. It changes the global font settings, so callers save them before and
// restore them after.
void DrawButtonText(const Button* pButton)
{
    const INT32 x = pButton->sX;
    const INT32 y = pButton->sY;
    const INT32 w = RegionWidth(pButton);
    const INT32 h = RegionHeight(pButton);
    ClipRect clip{};
    GetClipRect(&clip);
    ClipRect area{};
    // Text is confined to the inside of the border and to the global clip rectangle. At the
    // minimum width of 4 the area would run from x + 3 to x + 1, which is empty, so no text is
    // drawn.
    if (!IntersectClipRects(ClipRect{x + 3, y + 2, x + w - 3, y + h - 2}, clip, &area))
        return;
    SetFontDestination(s_iDestination, area.iLeft, area.iTop, area.iRight, area.iBottom, false);

    const INT32 iFont = pButton->usFont;
    INT32 iTextY = pButton->bTextOffsetY == -1 ? y + 1 + (h - GetFontHeight(iFont)) / 2
                                               : pButton->region.sTop + pButton->bTextOffsetY;
    // Centres the text unless an offset is given. For w = 100 and text 40 wide this gives x + 3 +
    // (100 - 40 - 6) / 2 = x + 30, leaving 30 pixels on either side.
    INT32 iTextX = pButton->bTextOffsetX == -1
                       ? x + 3 + (w - StringPixelWidth(pButton->pText, iFont) - 6) / 2
                       : pButton->region.sLeft + pButton->bTextOffsetX;

    SetFont(iFont);
    SetFontBackground(0);
    SetFontForeground(static_cast<UINT8>(pButton->sForeground));
    if (pButton->sShadow != -1)
        SetFontShadow(static_cast<UINT8>(pButton->sShadow));
    if (HasFlag(pButton, BUTTON_ON) && pButton->ubPressShift)
    {
        ++iTextX;
        ++iTextY;
    }
    // The text is the owner's, never a format.
    if (pButton->ubFontColours)
        PrintText(iTextX, iTextY, u"%s", pButton->pText);
    else
        PrintTextColored(iTextX, iTextY, u"%s", pButton->pText);
}

void ApplyLook(const Button* pButton)
{
    if (s_look == Look::None)
        return;
    UINT32 uiPitch = 0;
    UINT8* pBuffer = LockVideoSurface(s_iDestination, &uiPitch);
    if (!pBuffer)
        return;
    const MouseRegion& region = pButton->region;
    // Right and bottom inclusive: exactly the button.
    ClipRect rect{region.sLeft, region.sTop, region.sRight - 1, region.sBottom - 1};
    if (s_look == Look::Checker)
        CheckerRect16BPP(pBuffer, uiPitch, &rect);
    else
        ShadeRect16BPP(pBuffer, uiPitch, &rect);
    UnlockVideoSurface(s_iDestination);
}

// Draws unconditionally: dirty and region state are the callers' business. The face must come
// first, because it covers the old contents and sets s_look, and the look last, so that it falls
// on the text too.
void DrawOneButton(const Button* pButton)
{
    s_look = Look::None;
    if (HasFlag(pButton, BUTTON_TEXT))
        DrawTextFace(pButton);
    else
        DrawImageFace(pButton);
    if (pButton->pText)
        DrawButtonText(pButton);
    ApplyLook(pButton);
    s_look = Look::None;
}

// Returns null, and leaves a warning, when the region's stored id names no button. zFormat must
// take six values in this order: the region's id, left, top, right, bottom and the button id.
Button* FindRegionButton(MouseRegion* pRegion, const char* zFormat)
{
    INT32 iId = static_cast<INT32>(GetMouseRegionUserData(pRegion, 0));
    Button* pButton = FindButton(iId);
    if (!pButton)
        FormatText(s_zWarning, sizeof(s_zWarning), zFormat, pRegion->usId, pRegion->sLeft,
                   pRegion->sTop, pRegion->sRight, pRegion->sBottom, iId);
    return pButton;
}
} // namespace

// ---- images and sets ------------------------------------------------------
bool InitializeButtons()
{
    // Records still listed go the way RemoveButton takes them, so neither
    // they nor the regions linked inside them are left behind.
    for (INT32 iId = 0; iId < MAX_BUTTONS; ++iId)
    {
        if (s_buttons[iId])
            RemoveOrDefer(iId);
    }
    s_iDestination = FRAME_BUFFER;
    // Must come before EmptyImageSlots, which overwrites the object pointers that unloading needs.
    // It also clears set 0 before its new images are stored.
    UnloadAllButtonImages();
    EmptyImageSlots();

    GenericButtonSet& set = s_sets[0];
    set.pOff = LoadImageObject(GENERIC_SET0_OFF);
    set.pOn = LoadImageObject(GENERIC_SET0_ON);
    if (!set.pOff || !set.pOn)
        return false;
    set.pOffHover = LoadImageObject(GENERIC_SET0_OFF_HOVER);
    set.pOnHover = LoadImageObject(GENERIC_SET0_ON_HOVER);

    UINT16 usColour = 0;
    if (!ReadFaceColour(set.pOff, &usColour))
        return false;
    switch (GetPlatformPixelDepth())
    {
    case 16:
        set.usFaceColour = usColour;
        break;
    case 8:
        set.usFaceColour = FACE_COLOUR_8BPP;
        break;
    default:
        set.usFaceColour = 0;
        break;
    }
    return true;
}

// Loads a file that the slot then owns. Returns the slot, or BAD_INDEX when no frame is given, the
// table is full, the file does not load or a frame number is out of range.
INT32 LoadButtonImage(const char* zFileName, INT32 iGrayed, INT32 iOff, INT32 iOffHover, INT32 iOn,
                      INT32 iOnHover)
{
    if (AllFramesMissing(iGrayed, iOff, iOffHover, iOn, iOnHover) ||
        s_iImageCount >= MAX_BUTTON_IMAGES)
        return BAD_INDEX;
    VideoObject* pObject = LoadImageObject(zFileName);
    if (!pObject)
        return BAD_INDEX;
    INT32 iSlot = EnterButtonImage(pObject, 0, iGrayed, iOff, iOffHover, iOn, iOnHover);
    if (iSlot == BAD_INDEX)
        FreeVideoObject(pObject);
    return iSlot;
}

// The object remains the caller's and must outlive the slot; the shared flag keeps
// UnloadButtonImage from freeing it.
INT32 UseVideoObjectForButtonImage(VideoObject* pObject, INT32 iGrayed, INT32 iOff, INT32 iOffHover,
                                   INT32 iOn, INT32 iOnHover)
{
    if (AllFramesMissing(iGrayed, iOff, iOffHover, iOn, iOnHover) ||
        s_iImageCount >= MAX_BUTTON_IMAGES || !pObject)
        return BAD_INDEX;
    return EnterButtonImage(pObject, BUTTON_IMAGE_SHARED, iGrayed, iOff, iOffHover, iOn, iOnHover);
}

// Buttons using the slot are not removed. If the slot is filled again, they draw from the new
// image but keep the region size they were created with.
void UnloadButtonImage(INT32 iSlot)
{
    if (iSlot < 0 || iSlot >= MAX_BUTTON_IMAGES)
    {
        Warn("Attempting to UnloadButtonImage with out of range index %d.", iSlot);
        return;
    }
    ButtonImage& image = s_images[iSlot];
    if (!image.pObject)
        return;
    if (!(image.uiFlags & BUTTON_IMAGE_SHARED))
        FreeVideoObject(image.pObject);
    image.pObject = nullptr;
    --s_iImageCount;
}

// The off and on files are required, while the disabled, hover and tile files may be null. Returns
// the set's index for use with CreateTextButton.
INT16 LoadGenericButtonIcon(const char* zDisabled, const char* zOff, const char* zOffHover,
                            const char* zOn, const char* zOnHover, const char* zTile,
                            UINT16 usTileFrame, UINT16 usTilePhaseX, UINT16 usTilePhaseY)
{
    if (!zOff || !zOn)
        return BAD_INDEX;
    INT32 iSet = 0;
    while (iSet < MAX_GENERIC_BUTTON_SETS && s_sets[iSet].pOff)
        ++iSet;
    if (iSet == MAX_GENERIC_BUTTON_SETS)
        return BAD_INDEX;

    // A failed load frees the images before it: the caller, given no set,
    // could never unload them, and the set would stay taken for good.
    GenericButtonSet& set = s_sets[iSet];
    struct Load
    {
        const char* zFile;
        VideoObject** ppImage;
    };
    // A given file that fails to load fails the whole set, even if that image is optional.
    const Load loads[] = {{zOff, &set.pOff},           {zOn, &set.pOn},
                          {zDisabled, &set.pDisabled}, {zOffHover, &set.pOffHover},
                          {zOnHover, &set.pOnHover},   {zTile, &set.pTile}};
    for (const Load& load : loads)
    {
        if (!load.zFile)
            continue;
        *load.ppImage = LoadImageObject(load.zFile);
        if (!*load.ppImage)
        {
            ClearSet(set);
            return BAD_INDEX;
        }
    }
    set.usTileFrame = usTileFrame;
    if (!ReadFaceColour(set.pOff, &set.usFaceColour))
    {
        ClearSet(set);
        return BAD_INDEX;
    }
    set.usTilePhaseX = usTilePhaseX;
    set.usTilePhaseY = usTilePhaseY;
    return static_cast<INT16>(iSet);
}

bool UnloadGenericButtonImage(INT16 sSet)
{
    if (sSet < 0 || sSet >= MAX_GENERIC_BUTTON_SETS)
    {
        Warn("Attempting to UnloadGenericButtonImage with out of range index %d.", sSet);
        return false;
    }
    ClearSet(s_sets[sSet]);
    return true;
}

void UnloadAllButtonImages()
{
    for (INT32 iSlot = 0; iSlot < MAX_BUTTON_IMAGES; ++iSlot)
        UnloadButtonImage(iSlot);
    for (INT16 sSet = 0; sSet < MAX_GENERIC_BUTTON_SETS; ++sSet)
        UnloadGenericButtonImage(sSet);
}

// ---- buttons ------------------------------------------------------------
INT32 QuickCreateButton(INT32 iSlot, INT16 sX, INT16 sY, UINT32 uiFlags, INT8 bPriority,
                        ButtonCallback pMoveCallback, ButtonCallback pButtonCallback)
{
    if (sX < 0 || sY < 0)
        FormatText(s_zWarning, sizeof(s_zWarning),
                   "Attempting to QuickCreateButton with invalid position of %d,%d", sX, sY);
    if (iSlot < 0 || iSlot >= MAX_BUTTON_IMAGES)
    {
        Warn("Attempting to QuickCreateButton with out of range ImageID %d.", iSlot);
        return BAD_INDEX;
    }
    const ButtonImage& image = s_images[iSlot];
    if (!image.pObject)
        return BAD_INDEX;
    INT32 iId = LowestFreeId();
    if (iId == BAD_INDEX)
        return BAD_INDEX;
    Button* pButton = NewButtonRecord(iId, iSlot, sX, sY, pMoveCallback, pButtonCallback);
    if (!pButton)
        return BAD_INDEX;
    DefineButtonRegion(pButton, static_cast<INT16>(sX + image.uiWidth),
                       static_cast<INT16>(sY + image.uiHeight), bPriority);
    pButton->uiFlags = CreationFlags(uiFlags, pMoveCallback, pButtonCallback);
    // Listed last, when the record is complete; until then FindButton does not return it.
    s_buttons[iId] = pButton;
    return iId;
}

// Copies the text, so the caller's string need not outlive the call. Null or empty text gives a
// button with just a face.
INT32 CreateTextButton(const WCHAR16* pText, UINT16 usFont, INT16 sForeground, INT16 sShadow,
                       INT16 sSet, INT16 sX, INT16 sY, INT16 sWidth, INT16 sHeight, UINT32 uiFlags,
                       INT8 bPriority, ButtonCallback pMoveCallback, ButtonCallback pButtonCallback)
{
    if (sX < 0 || sY < 0)
        FormatText(s_zWarning, sizeof(s_zWarning),
                   "Attempting to CreateTextButton with invalid position of %d,%d", sX, sY);
    if (sSet < -1 || sSet >= MAX_GENERIC_BUTTON_SETS)
    {
        Warn("Attempting to CreateTextButton with out of range iconID %d.", sSet);
        // Only a set number that is too high is refused. Any negative one becomes set 0: -1
        // silently, lower values with a warning.
        if (sSet >= MAX_GENERIC_BUTTON_SETS)
            return BAD_INDEX;
    }
    if (sSet < 0)
        sSet = 0;
    INT32 iId = LowestFreeId();
    if (iId == BAD_INDEX)
        return BAD_INDEX;
    Button* pButton = NewButtonRecord(iId, sSet, sX, sY, pMoveCallback, pButtonCallback);
    if (!pButton)
        return BAD_INDEX;
    if (pText && pText[0] != 0)
    {
        pButton->pText = CopyText(pText);
        if (!pButton->pText)
        {
            // A plain delete is enough here because the region has not been defined yet; after
            // DefineButtonRegion it would have to be removed first.
            delete pButton;
            return BAD_INDEX;
        }
    }
    pButton->usFont = usFont;
    pButton->sForeground = sForeground;
    pButton->sShadow = sShadow;

    INT16 sRegionWidth = std::max(sWidth, MIN_TEXT_BUTTON_WIDTH);
    INT16 sRegionHeight = std::max(sHeight, MIN_TEXT_BUTTON_HEIGHT);
    DefineButtonRegion(pButton, static_cast<INT16>(sX + sRegionWidth),
                       static_cast<INT16>(sY + sRegionHeight), bPriority);
    pButton->uiFlags = CreationFlags(uiFlags, pMoveCallback, pButtonCallback) | BUTTON_TEXT;
    s_buttons[iId] = pButton;
    return iId;
}

void RemoveButton(INT32 iId)
{
    if (!IsButtonId(iId))
    {
        Warn("Attempting to RemoveButton with out of range buttonID %d.", iId);
        return;
    }
    if (s_buttons[iId])
        RemoveOrDefer(iId);
}

// Inside a button callback the buttons are merely marked, but the images are unloaded at once, so
// the drawing code has to cope with a listed button whose image is gone.
void RemoveAllButtons()
{
    for (INT32 iId = 0; iId < MAX_BUTTONS; ++iId)
    {
        if (s_buttons[iId])
            RemoveOrDefer(iId);
    }
    UnloadAllButtonImages();
}

// Returns whether the button was enabled before, so a caller can restore that state. The region
// itself stays enabled, so the button is still drawn, in its disabled look.
bool DisableButton(INT32 iId)
{
    if (!IsButtonId(iId))
    {
        Warn("Attempting to DisableButton with out of range buttonID %d.", iId);
        return false;
    }
    Button* pButton = s_buttons[iId];
    if (!pButton)
        return false;
    bool fWasEnabled = HasFlag(pButton, BUTTON_ENABLED);
    pButton->uiFlags = (pButton->uiFlags & ~BUTTON_ENABLED) | BUTTON_DIRTY;
    return fWasEnabled;
}

void ResizeButton(INT32 iId, INT16 sWidth, INT16 sHeight)
{
    if (!IsButtonId(iId))
    {
        Warn("Attempting to resize button with out of range buttonID %d.", iId);
        return;
    }
    Button* pButton = s_buttons[iId];
    if (!pButton)
    {
        Warn("Attempting to resize deleted button with buttonID %d", iId);
        return;
    }
    // Picture buttons keep the size of their image, so the call does nothing for them.
    if (!HasFlag(pButton, BUTTON_TEXT))
        return;
    pButton->region.sRight =
        static_cast<INT16>(pButton->sX + std::max(sWidth, MIN_TEXT_BUTTON_WIDTH));
    pButton->region.sBottom =
        static_cast<INT16>(pButton->sY + std::max(sHeight, MIN_TEXT_BUTTON_HEIGHT));
    pButton->uiFlags |= BUTTON_DIRTY;
}

// Moves the button and keeps its size. The position is held both in sX, sY and in the region, and
// drawing reads both, so the two must change together.
void SetButtonPosition(INT32 iId, INT16 sX, INT16 sY)
{
    if (!IsButtonId(iId))
    {
        Warn("Attempting to set button position with out of range buttonID %d.", iId);
        return;
    }
    Button* pButton = s_buttons[iId];
    if (!pButton)
    {
        Warn("Attempting to set button position with buttonID %d", iId);
        return;
    }
    MouseRegion& region = pButton->region;
    const INT32 iWidth = region.sRight - region.sLeft;
    const INT32 iHeight = region.sBottom - region.sTop;
    pButton->sX = sX;
    pButton->sY = sY;
    region.sLeft = sX;
    region.sTop = sY;
    region.sRight = static_cast<INT16>(sX + iWidth);
    region.sBottom = static_cast<INT16>(sY + iHeight);
    pButton->uiFlags |= BUTTON_DIRTY;
}

// pText must not point to the button's own text, which is freed before the copy is made.
void SetButtonText(INT32 iId, const WCHAR16* pText)
{
    Button* pButton = FindButton(iId);
    if (!pButton)
        return;
    delete[] pButton->pText;
    pButton->pText = CopyText(pText);
    if (pButton->pText)
        pButton->uiFlags |= BUTTON_DIRTY;
}

// A non-zero value makes DrawButtonText print through PrintText, zero through PrintTextColored.
void SetButtonValue(INT32 iId, UINT8 ubFontColours)
{
    if (Button* pButton = FindButton(iId))
    {
        pButton->ubFontColours = ubFontColours;
        pButton->uiFlags |= BUTTON_DIRTY;
    }
}

void SetButtonTextOffsets(INT32 iId, INT8 bOffsetX, INT8 bOffsetY, UINT8 ubPressShift)
{
    if (Button* pButton = FindButton(iId))
    {
        pButton->bTextOffsetX = bOffsetX;
        pButton->bTextOffsetY = bOffsetY;
        pButton->ubPressShift = ubPressShift;
    }
}

void SetButtonHelpText(INT32 iId, const WCHAR16* pText)
{
    if (Button* pButton = FindButton(iId))
        SetMouseRegionHelpText(&pButton->region, pText);
}

// Each button has four values, at index 0 to 3; any other index or an unknown id is ignored.
void SetButtonUserData(INT32 iId, INT32 iIndex, uintptr_t uiValue)
{
    Button* pButton = FindButton(iId);
    if (pButton && iIndex >= 0 && iIndex < 4)
        pButton->uiUserData[iIndex] = uiValue;
}

uintptr_t GetButtonUserData(const Button* pButton, INT32 iIndex)
{
    if (!pButton || iIndex < 0 || iIndex >= 4)
        return 0;
    return pButton->uiUserData[iIndex];
}

// Unlike DisableButton, this also stops drawing: DrawButtons and DrawButton skip a button whose
// region is disabled. The dirty flag stays set until the region is enabled again.
void DisableButtonMouseRegion(INT32 iId)
{
    if (Button* pButton = FindButton(iId))
    {
        DisableMouseRegion(&pButton->region);
        pButton->uiFlags |= BUTTON_DIRTY;
    }
}

void EnableButtonMouseRegion(INT32 iId)
{
    if (Button* pButton = FindButton(iId))
    {
        EnableMouseRegion(&pButton->region);
        pButton->uiFlags |= BUTTON_DIRTY;
    }
}

// Right and bottom are exclusive. On failure none of the outputs is written; all four pointers are
// required.
bool GetButtonArea(INT32 iId, INT32* piLeft, INT32* piTop, INT32* piRight, INT32* piBottom)
{
    const Button* pButton = FindButton(iId);
    if (!pButton || !piLeft || !piTop || !piRight || !piBottom)
        return false;
    *piLeft = pButton->region.sLeft;
    *piTop = pButton->region.sTop;
    *piRight = pButton->region.sRight;
    *piBottom = pButton->region.sBottom;
    return true;
}

INT32 GetButtonWidth(INT32 iId)
{
    const Button* pButton = FindButton(iId);
    return pButton ? RegionWidth(pButton) : -1;
}

INT32 GetButtonHeight(INT32 iId)
{
    const Button* pButton = FindButton(iId);
    return pButton ? RegionHeight(pButton) : -1;
}

// Returns 0 for an unknown id, which is also a valid position, whereas the width and height
// functions return -1.
INT32 GetButtonX(INT32 iId)
{
    const Button* pButton = FindButton(iId);
    return pButton ? pButton->region.sLeft : 0;
}

INT32 GetButtonY(INT32 iId)
{
    const Button* pButton = FindButton(iId);
    return pButton ? pButton->region.sTop : 0;
}

void DrawButtons()
{
    // Changes in these two flags trigger a redraw by themselves, so an owner may flip BUTTON_ON on
    // the record without marking it dirty. Hover is not compared; QuickButtonCallbackMMove marks
    // that.
    constexpr UINT32 COMPARED = BUTTON_ON | BUTTON_ENABLED;
    SaveFontSettings();
    for (INT32 iId = 0; iId < MAX_BUTTONS; ++iId)
    {
        Button* pButton = s_buttons[iId];
        if (!pButton || !IsRegionEnabled(pButton))
            continue;
        if ((pButton->uiFlags & COMPARED) != (pButton->uiDrawnFlags & COMPARED))
            pButton->uiFlags |= BUTTON_DIRTY;
        pButton->uiDrawnFlags = pButton->uiFlags;
        if (HasFlag(pButton, BUTTON_DIRTY))
        {
            // Cleared before drawing, so the button is not drawn again on the next call unless
            // something marks it.
            pButton->uiFlags &= ~BUTTON_DIRTY;
            DrawOneButton(pButton);
        }
    }
    RestoreFontSettings();
}

void SetAllButtonsDirty()
{
    for (Button* pButton : s_buttons)
    {
        if (pButton)
            pButton->uiFlags |= BUTTON_DIRTY;
    }
}

// Draws one button at once, dirty or not, and leaves its dirty flag alone, so a dirty button is
// drawn again by DrawButtons. Returns true for a known id even when its disabled region keeps it
// from being drawn.
bool DrawButton(INT32 iId)
{
    const Button* pButton = FindButton(iId);
    if (!pButton)
        return false;
    const bool fHasText = pButton->pText != nullptr;
    if (fHasText)
        SaveFontSettings();
    if (IsRegionEnabled(pButton))
        DrawOneButton(pButton);
    if (fHasText)
        RestoreFontSettings();
    return true;
}

void QuickButtonCallbackMMove(MouseRegion* pRegion, UINT32 uiReason)
{
    Button* pButton = FindRegionButton(
        pRegion,
        "QuickButtonCallbackMMove: Mouse Region #%d (%d,%d to %d,%d) has invalid buttonID %d");
    if (!pButton || !HasFlag(pButton, BUTTON_ENABLED))
        return;
    // Entering or leaving may switch between the plain and hover pictures, so both ask for a
    // redraw.
    if (uiReason & (MOUSE_REASON_GAIN_MOUSE | MOUSE_REASON_LOST_MOUSE))
        pButton->uiFlags |= BUTTON_DIRTY;
    // The owner may remove the button here at once: nothing touches it after.
    if (HasFlag(pButton, BUTTON_HAS_MOVE_CALLBACK) && pButton->pMoveCallback)
        pButton->pMoveCallback(pButton, uiReason);
}

// An owner's button callback replaces the built-in toggle: such an owner changes BUTTON_ON itself.
// Without one, each left press flips the state unless BUTTON_NO_TOGGLE is set.
void QuickButtonCallbackMButn(MouseRegion* pRegion, UINT32 uiReason)
{
    Button* pButton = FindRegionButton(
        pRegion,
        "QuickButtonCallbackMButn: Mouse Region #%d (%d,%d to %d,%d) has invalid buttonID %d");
    if (!pButton || !HasFlag(pButton, BUTTON_ENABLED))
        return;
    if (HasFlag(pButton, BUTTON_HAS_BUTTON_CALLBACK) && pButton->pButtonCallback)
    {
        // Lives just for this block, so the depth is back down before RemoveDeferredButtons runs
        // below. While it lives, RemoveButton marks the record instead of freeing it, and the
        // callback can go on using pButton.
        CallbackScope scope;
        pButton->pButtonCallback(pButton, uiReason);
    }
    else if ((uiReason & MOUSE_REASON_LBUTTON_DOWN) && !HasFlag(pButton, BUTTON_NO_TOGGLE))
        pButton->uiFlags ^= BUTTON_ON;
    // May free the button this event was for, so neither pButton nor pRegion may be used
    // afterwards.
    RemoveDeferredButtons();
}

// Returns the live record, not a copy; the pointer dies with the button, so callers should keep
// the id instead.
Button* GetButton(INT32 iId)
{
    return FindButton(iId);
}

// Null means an index out of range. A free slot still gives a pointer, to an entry whose pObject
// is null.
const ButtonImage* GetButtonImage(INT32 iSlot)
{
    return iSlot >= 0 && iSlot < MAX_BUTTON_IMAGES ? &s_images[iSlot] : nullptr;
}

const GenericButtonSet* GetGenericButtonSet(INT32 iSet)
{
    return iSet >= 0 && iSet < MAX_GENERIC_BUTTON_SETS ? &s_sets[iSet] : nullptr;
}

INT32 GetButtonImageCount()
{
    return s_iImageCount;
}

// Holds the latest warning. Successful calls do not clear it, so the text may stem from a much
// earlier call.
const char* GetButtonWarningText()
{
    return s_zWarning;
}
