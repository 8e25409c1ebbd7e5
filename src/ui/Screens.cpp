/*
 * Holds the interface's shared screen and cursor state. A screen request is only recorded in
 * gNextScreen or gfExitCurrentScreen; nothing here carries it out. Cursors reach the installed
 * ScreenDevice by two routes: the plain pointer and a carried item are pictures taken from video
 * objects, while numbered cursors are textures from a table and show only once their texture has
 * been put there. gXStatus keeps the current cursor, its frame and its due time, and
 * UpdateCursorAnimation moves the frame on and sends the cursor again through ApplyCursor.
 * Character redraws and messages go to the service of the current screen and are dropped on other
 * screens.
 */
#include "ui/Screens.h"

#include <iterator>
#include <utility>

#include "game/CharacterRecord.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "platform/Clock.h"
#include "platform/StackQueue.h"
#include "services/FrontEndServices.h"
#include "services/MainScreenServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "ui/VideoObjectManager.h"

namespace
{
// gXStatus.iCursorWord: the cursor's animation frame and the clock value at
// which its next frame is due.
constexpr int CURSOR_FRAME_WORD = 0;
constexpr int CURSOR_DUE_WORD = 1;
constexpr UINT32 REVIEW_CHARACTER_REDRAW = 0x100;
constexpr UINT32 SCREEN_MESSAGE_FLAGS = 0;

ScreenDevice s_device;

// Indexed by cursor number, so NORMAL_CURSOR (-1) has no entry. A null pTexture means the cursor
// can be chosen but has nothing to show.
CursorTableEntry s_cursors[CURSOR_COUNT];

void InitCursorTable()
{
    struct Row
    {
        INT32 iImage;
        INT32 iFrames;
    };
    // The row number is the cursor number: row 7 is ITEM_CURSOR, which has no image of its own,
    // and row 14 takes image 15 while row 15 takes image 14.
    static const Row ROWS[CURSOR_COUNT] = {
        {1, 1}, {2, 5},  {3, 1},  {4, 1},  {5, 1},  {6, 4},  {7, 4},  {NO_IMAGE, 0}, {8, 1},
        {9, 1}, {10, 5}, {11, 1}, {12, 1}, {13, 4}, {15, 1}, {14, 1}, {16, 1}};
    for (INT32 i = 0; i < CURSOR_COUNT; ++i)
        s_cursors[i] = CursorTableEntry{ROWS[i].iImage, nullptr, ROWS[i].iFrames, 0, 0, 0, 0};
}

// The comma expression fills the table during static initialisation, so no caller has to do it.
const bool s_fCursorTableReady = (InitCursorTable(), true);

bool DeviceSetCursorPicture(VideoObject* pObject, UINT16 usFrame)
{
    if (s_device.SetMouseCursorFromVideoObject == nullptr)
    {
        ReportMissingSeam("Render.SetMouseCursorFromVideoObject");
        return false;
    }
    return s_device.SetMouseCursorFromVideoObject(pObject, usFrame, 0, 0);
}

void DeviceBlitToCursor(VideoObject* pObject, UINT16 usFrame)
{
    if (s_device.BlitImageToCursor == nullptr)
    {
        ReportMissingSeam("Render.BlitImageToCursor");
        return;
    }
    s_device.BlitImageToCursor(pObject, usFrame, 0, 0);
}

void DeviceRefreshCursor()
{
    if (s_device.RefreshMouseCursor == nullptr)
    {
        ReportMissingSeam("Render.RefreshMouseCursor");
        return;
    }
    s_device.RefreshMouseCursor();
}

// The cursor picture becomes the first frame of an image's first part.
void ShowImageAsCursor(INT32 iImage)
{
    UINT16 usFrame = 0;
    VideoObject* pObject = GetVideoObjectPtr(iImage, 0, &usFrame);
    // Without a video object the cursor keeps the picture it had.
    if (pObject != nullptr)
        DeviceSetCursorPicture(pObject, usFrame);
}

void DrawOverCursor(INT32 iImage)
{
    UINT16 usFrame = 0;
    VideoObject* pObject = GetVideoObjectPtr(iImage, 0, &usFrame);
    if (pObject != nullptr)
        DeviceBlitToCursor(pObject, usFrame);
}

bool ItemCarried()
{
    return gStatus.CursorItem.iItemNo != BAD_INDEX;
}

// The carried item's picture with an image drawn over it.
void ShowItemCursor(INT32 iOverlayImage)
{
    gStatus.fItemInCursor = 1;
    // The overlay is blitted onto the cursor's picture, so the item has to be set first, or it
    // would replace the overlay. The refresh follows both.
    ShowImageAsCursor(GetItemCursorImage(gStatus.CursorItem.iItemNo));
    DrawOverCursor(iOverlayImage);
    DeviceRefreshCursor();
    gXStatus.iCurrentCursor = ITEM_CURSOR;
}

void ShowNormalPointer()
{
    ShowImageAsCursor(IMAGE_CURSOR_SHEET);
    gXStatus.iCurrentCursor = NORMAL_CURSOR;
    gXStatus.iCursorWord[CURSOR_FRAME_WORD] = 0;
    gXStatus.iCursorWord[CURSOR_DUE_WORD] = 0;
}

// The normal state: on the screens that show carried items, the item.
void ShowNormalState()
{
    INT32 iScreen = gCurrentScreen.iScreenId;
    bool fItemScreen = iScreen == MAIN_GAME_SCREEN || iScreen == REVIEW_CHARACTER_SCREEN;
    // An item already on the cursor is drawn again. On other screens the plain pointer appears
    // while the item stays in gStatus, ready for the next item screen.
    if (fItemScreen && gStatus.fItemInCursor && ItemCarried())
    {
        ShowItemCursor(IMAGE_CURSOR_SHEET);
        return;
    }
    if (gXStatus.iCurrentCursor != NORMAL_CURSOR)
        ShowNormalPointer();
}
} // namespace

void SetScreenDevice(const ScreenDevice& device)
{
    s_device = device;
}

// Gives the first unset routine in the order of the list, or an empty string when all are set. A
// pointer added to ScreenDevice needs a row here, or its absence goes unreported.
const char* MissingScreenDeviceRoutine(const ScreenDevice& device)
{
    const std::pair<bool, const char*> SET[] = {
        {device.SetMouseCursorFromVideoObject != nullptr, "SetMouseCursorFromVideoObject"},
        {device.BlitImageToCursor != nullptr, "BlitImageToCursor"},
        {device.RefreshMouseCursor != nullptr, "RefreshMouseCursor"},
        {device.SetMouseCursorSize != nullptr, "SetMouseCursorSize"},
        {device.SetCursorTexture != nullptr, "SetCursorTexture"},
        {device.RestartTextureAnim != nullptr, "RestartTextureAnim"},
        {device.MoveMouseCursor != nullptr, "MoveMouseCursor"},
        {device.ClearFrameBufferRect != nullptr, "ClearFrameBufferRect"},
    };
    for (const auto& [fSet, zName] : SET)
        if (!fSet)
            return zName;
    return "";
}

const ScreenDevice& GetScreenDevice()
{
    return s_device;
}

// An index out of range, NORMAL_CURSOR included, gets entry 0 instead of an error, so a caller
// that must tell the difference checks the range first, as SetCurrentCursor does.
CursorTableEntry& CursorTable(INT32 iCursor)
{
    (void)s_fCursorTableReady;
    return s_cursors[iCursor >= 0 && iCursor < CURSOR_COUNT ? iCursor : 0];
}

// Sizes and hot spots return to 0 with the textures. The current cursor number stays, so
// ApplyCursor does nothing for it until its entry has a texture again.
void ResetCursorTable()
{
    InitCursorTable();
}

// ---- screen requests ------------------------------------------------------------------

void SetPendingScreen(INT32 iScreenId)
{
    gNextScreen.iScreenId = iScreenId;
}

void FlagScreenExit()
{
    gfExitCurrentScreen = true;
}

bool ScreenChangePending()
{
    return gNextScreen.iScreenId != NO_SCREEN || gfExitCurrentScreen;
}

INT32 GetPendingScreen()
{
    if (gNextScreen.iScreenId != NO_SCREEN)
        return gNextScreen.iScreenId;
    // Peeking leaves the suspended screen on the stack. The exit flag is not consulted, so this
    // can name a screen while ScreenChangePending is false.
    ScreenRecord suspended{};
    if (gScreenStack != nullptr && PeekStack(gScreenStack, &suspended))
        return suspended.iScreenId;
    return NO_SCREEN;
}

// ---- the cursor -----------------------------------------------------------------------

void SetCurrentCursor(INT32 iCursor)
{
    // Choosing the current cursor again must not put its animation back to frame 0.
    if (iCursor == gXStatus.iCurrentCursor)
        return;
    // With an item carried on an item screen this ends in ITEM_CURSOR, not NORMAL_CURSOR.
    if (iCursor == NORMAL_CURSOR)
    {
        ShowNormalState();
        return;
    }
    if (iCursor < 0 || iCursor >= CURSOR_COUNT)
        return;
    // ApplyCursor reads the number from gXStatus, so it is stored first. It stays stored even when
    // the texture is missing and the picture does not change.
    gXStatus.iCurrentCursor = iCursor;
    gXStatus.iCursorWord[CURSOR_FRAME_WORD] = 0;
    ApplyCursor();
}

void RestoreCursor()
{
    ShowNormalState();
}

void ApplyCursor()
{
    INT32 iCursor = gXStatus.iCurrentCursor;
    if (!(iCursor != NORMAL_CURSOR))
    {
        srAssertFail("gXStatus.iCurrentCursor != -1", __FILE__, __LINE__, nullptr);
        return;
    }
    const CursorTableEntry& entry = CursorTable(iCursor);
    if (entry.pTexture == nullptr)
        return;
    // All four routines are checked before the first call, so a missing one cannot leave a new
    // size with an old texture.
    if (s_device.SetMouseCursorSize == nullptr || s_device.SetCursorTexture == nullptr ||
        s_device.RestartTextureAnim == nullptr || s_device.MoveMouseCursor == nullptr)
    {
        ReportMissingSeam("Render.SetCursorTexture");
        return;
    }
    s_device.SetMouseCursorSize(entry.usWidth, entry.usHeight);
    s_device.SetCursorTexture(entry.pTexture);
    s_device.RestartTextureAnim(entry.pTexture, gXStatus.iCursorWord[CURSOR_FRAME_WORD]);
    s_device.MoveMouseCursor(entry.usHotX, entry.usHotY);
    // The due time counts from this call, so a late frame pushes back the ones after it; none are
    // skipped to catch up.
    if (entry.iFrames > 1)
        gXStatus.iCursorWord[CURSOR_DUE_WORD] = static_cast<INT32>(ClockAfter(CURSOR_FRAME_MS));
}

void UpdateCursorAnimation()
{
    INT32 iCursor = gXStatus.iCurrentCursor;
    if (iCursor == NORMAL_CURSOR || iCursor < 0 || iCursor >= CURSOR_COUNT)
        return;
    const CursorTableEntry& entry = CursorTable(iCursor);
    if (entry.iFrames <= 1 || entry.pTexture == nullptr ||
        ClockRemaining(static_cast<UINT32>(gXStatus.iCursorWord[CURSOR_DUE_WORD])) > 0)
        return;
    INT32& iFrame = gXStatus.iCursorWord[CURSOR_FRAME_WORD];
    // With 5 frames the count runs 0, 1, 2, 3, 4 and back to 0, which at 250 ms a frame takes at
    // least 1250 ms.
    iFrame = iFrame + 1 < entry.iFrames ? iFrame + 1 : 0;
    ApplyCursor();
}

INT32 GetTextCursor()
{
    return TEXT_CURSOR;
}

void SetItemCursor(INT32 iOverlayImage)
{
    if (ItemCarried())
        ShowItemCursor(iOverlayImage);
}

// The record and the flag are both emptied, since ShowNormalState needs both to show an item. A
// textured cursor that is showing gives way to the pointer too.
void ClearItemCursor()
{
    ClearPCItemRecord(&gStatus.CursorItem);
    gStatus.fItemInCursor = 0;
    if (gXStatus.iCurrentCursor != NORMAL_CURSOR)
        ShowNormalPointer();
}

// ---- requests passed to the current screen --------------------------------------------

void FlagCharDisplayDirty(INT32 iSlot)
{
    // The slot becomes one bit of a 32-bit mask, slot 3 giving 1u << 3 = 8; a shift by 32 or more
    // would be undefined, hence the range check. The review screen gets the same flag whatever the
    // slot.
    if (gCurrentScreen.iScreenId == REVIEW_CHARACTER_SCREEN)
        GetFrontEndServices().RCSSetDirty(REVIEW_CHARACTER_REDRAW);
    else if (gCurrentScreen.iScreenId == MAIN_GAME_SCREEN && iSlot >= 0 && iSlot < 32)
        GetMainScreenServices().MGSSetDirty(1u << iSlot);
}

void ShowScreenMessage(const char16_t* wzText)
{
    if (gCurrentScreen.iScreenId == MAIN_GAME_SCREEN)
        GetMainScreenServices().MGSMessageDialog(wzText, SCREEN_MESSAGE_FLAGS);
    else if (gCurrentScreen.iScreenId == REVIEW_CHARACTER_SCREEN)
        GetFrontEndServices().RCSShowMessage(wzText);
}

// Portrait 3 gives colour 2. A byte of 8 or more falls back to portrait 0's colour, 7.
UINT32 PortraitTextColour(UINT8 ubPortrait)
{
    static const UINT32 COLOURS[] = {7, 4, 6, 2, 5, 8, 9, 3};
    return ubPortrait < std::size(COLOURS) ? COLOURS[ubPortrait] : COLOURS[0];
}
