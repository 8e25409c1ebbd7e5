#include "ui/VideoObjectManager.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "game/PCItem.h"
#include "platform/Blitters.h"
#include "platform/DebugOutput.h"
#include "platform/Fatal.h"
#include "platform/FileManager.h"
#include "platform/VideoHost.h"
#include "platform/VideoObject.h"
#include "platform/VideoSurface.h"
#include "sr/srAssert.h"
#include "ui/VideoObjectTableData.h"

namespace
{
constexpr UINT32 PALETTE_ENTRIES = 256;
constexpr UINT32 FIRST_ITEM_CURSOR_FILE = BUILT_IN_FILE_ENTRIES;
constexpr INT32 FIRST_ITEM_CURSOR_ROW = static_cast<INT32>(BUILT_IN_IMAGE_ROWS);
// Flags exactly "transparent" flag the rectangle for the screen update in
// mode 1; any other draw in mode 0.
constexpr UINT32 TRANSPARENT_UPDATE_MODE = 1;
constexpr UINT32 ITEM_CURSOR_NAME_SIZE = sizeof(ItemDBRecord::zCursorImage);
constexpr char ITEM_IMAGE_DIR[] = "Data\\Items";
constexpr char IMAGE_EXTENSION[] = ".dvg";

// "Data\Items\" + the longest cursor name (unterminated in its record) +
// ".dvg" must fit a path entry.
static_assert(sizeof(ITEM_IMAGE_DIR) + ITEM_CURSOR_NAME_SIZE + sizeof(IMAGE_EXTENSION) <=
              IMAGE_PATH_SIZE);

struct ItemCursorRecord
{
    UINT8 fLoaded;
    INT32 iImage;
};

struct ImageTableState
{
    ImageFileEntry files[IMAGE_FILE_ENTRIES];
    ImageRow rows[IMAGE_ROWS];
    ItemCursorRecord* pItemCursors = nullptr;
    UINT32 uiItemCursorCapacity = 0;
    UINT32 uiItemCursorsCreated = 0;
};

ImageTableState& Table()
{
    static ImageTableState* s_pTable = []
    {
        auto* pTable = new ImageTableState{};
        BuildImageTable(pTable->files, pTable->rows);
        return pTable;
    }();
    return *s_pTable;
}

void Fail(const char* zExpression, const char* zMessage, int iLine)
{
    srAssertFail(zExpression, __FILE__, iLine, zMessage);
}

// The file entry of a part, null (after the assertion) for an image or part
// outside the table.
ImageFileEntry* EntryOf(INT32 iImage, INT32 iPart)
{
    ImageTableState& table = Table();
    // Item cursor rows exist once they are added.
    const UINT32 uiRows = BUILT_IN_IMAGE_ROWS + table.uiItemCursorsCreated;
    if (iImage < 0 || static_cast<UINT32>(iImage) >= uiRows || iPart < 0)
    {
        Fail("iImage < IMAGE_ROWS", FormatString("VideoObjectManager: no image %d", iImage),
             __LINE__);
        return nullptr;
    }
    UINT32 uiEntry = table.rows[iImage].uiFirstFile + static_cast<UINT32>(iPart);
    if (uiEntry >= IMAGE_FILE_ENTRIES || table.files[uiEntry].zPath[0] == '\0')
    {
        Fail("uiEntry < IMAGE_FILE_ENTRIES",
             FormatString("VideoObjectManager: image %d has no part %d", iImage, iPart), __LINE__);
        return nullptr;
    }
    return &table.files[uiEntry];
}

bool AddEntry(ImageFileEntry& entry)
{
    if (entry.uiKind == IMAGE_KIND_SURFACE)
    {
        VideoSurfaceDesc desc{};
        desc.fCreateFlags = VSURFACE_CREATE_FROMFILE;
        std::snprintf(desc.zFileName, sizeof(desc.zFileName), "%s", entry.zPath);
        INT32 iId = 0;
        if (!AddVideoSurface(&desc, &iId))
            return false;
        entry.uiHandle = static_cast<UINT32>(iId);
        return true;
    }
    VideoObjectDesc desc{};
    desc.fCreateFlags = VOBJ_CREATE_FROMFILE;
    std::snprintf(desc.zFileName, sizeof(desc.zFileName), "%s", entry.zPath);
    return AddVideoObject(&desc, &entry.uiHandle);
}

// The loaded entry of a part; null after the assertion when it cannot load.
ImageFileEntry* LoadedEntry(INT32 iImage, INT32 iPart)
{
    if (!LoadVideoObject(iImage, iPart))
        return nullptr;
    return EntryOf(iImage, iPart);
}

UINT16 FrameOf(INT32 iImage, INT32 iFrame)
{
    return static_cast<UINT16>(Table().rows[iImage].usFirstFrame + iFrame);
}

// The frame's size: a video object's frame, or a surface's whole size.
bool FrameSize(const ImageFileEntry& entry, UINT16 usFrame, INT32* piWidth, INT32* piHeight)
{
    if (entry.uiKind == IMAGE_KIND_SURFACE)
    {
        VideoSurface* pSurface = nullptr;
        if (!GetVideoSurface(&pSurface, static_cast<INT32>(entry.uiHandle)))
            return false;
        *piWidth = pSurface->usWidth;
        *piHeight = pSurface->usHeight;
        return true;
    }
    UINT16 usWidth = 0;
    UINT16 usHeight = 0;
    if (!GetVideoObjectFrameSize(entry.uiHandle, usFrame, &usWidth, &usHeight))
        return false;
    *piWidth = usWidth;
    *piHeight = usHeight;
    return true;
}

// The item's own cursor image name (bounded: the record need not end it) or
// its subtype's default; false for a subtype outside the default table.
bool ItemImageName(const ItemDBRecord& record, char* zName, UINT32 uiCapacity)
{
    UINT32 uiLength = 0;
    while (uiLength < ITEM_CURSOR_NAME_SIZE && record.zCursorImage[uiLength] != '\0')
        ++uiLength;
    if (uiLength > 0)
    {
        std::snprintf(zName, uiCapacity, "%.*s", static_cast<int>(uiLength), record.zCursorImage);
        return true;
    }
    const char* zDefault = DefaultItemImageName(record.usSubtype);
    if (zDefault == nullptr)
        return false;
    std::snprintf(zName, uiCapacity, "%s", zDefault);
    return true;
}
} // namespace

const ImageFileEntry& ImageTableFile(UINT32 uiEntry)
{
    return Table().files[uiEntry < IMAGE_FILE_ENTRIES ? uiEntry : 0];
}

const ImageRow& ImageTableRow(UINT32 uiImage)
{
    return Table().rows[uiImage < IMAGE_ROWS ? uiImage : 0];
}

void ResetImageTable()
{
    ImageTableState& table = Table();
    std::memset(table.files, 0, sizeof(table.files));
    std::memset(table.rows, 0, sizeof(table.rows));
    BuildImageTable(table.files, table.rows);
    table.uiItemCursorsCreated = 0;
    for (UINT32 i = 0; i < table.uiItemCursorCapacity; ++i)
        table.pItemCursors[i] = ItemCursorRecord{0, 0};
}

bool LoadVideoObject(INT32 iImage, INT32 iPart)
{
    if (!VideoObjectsInitialized())
    {
        Fail("VideoObjectsInitialized()", "LoadVideoObject: video objects are not initialised",
             __LINE__);
        return false;
    }
    ImageFileEntry* pEntry = EntryOf(iImage, iPart);
    if (pEntry == nullptr)
        return false;
    if (pEntry->fLoaded)
        return true;
    if (!AddEntry(*pEntry))
    {
        // An interface image the game cannot go on without: the player is
        // told which file it is and whether it is missing or damaged.
        DEBUG_MSG(FormatString("LoadVideoObject: ERROR - Add %s failed, type %d", pEntry->zPath,
                               static_cast<int>(pEntry->uiKind)));
        FatalError(FormatString("%s: %s", pEntry->zPath,
                                FileExists(pEntry->zPath)
                                    ? "the image is damaged: it is not a readable image file"
                                    : "the image file is missing"));
    }
    pEntry->fLoaded = 1;
    return true;
}

bool BltVideoObject(INT32 iSurface, INT32 iImage, INT32 iPart, INT32 iFrame, INT32 x, INT32 y,
                    UINT32 uiFlags, INT32)
{
    ImageFileEntry* pEntry = LoadedEntry(iImage, iPart);
    if (pEntry == nullptr)
        return false;
    bool fReturnCode = false;
    if (pEntry->uiKind == IMAGE_KIND_SURFACE)
        fReturnCode = BltVideoSurface(iSurface, static_cast<INT32>(pEntry->uiHandle), 0, x, y,
                                      uiFlags, nullptr);
    else
        fReturnCode = BltVideoObjectFromId(iSurface, pEntry->uiHandle, FrameOf(iImage, iFrame), x,
                                           y, uiFlags);
    if (!fReturnCode)
        Fail("fReturnCode",
             FormatString("BltVideoObject: ERROR - drawing %s frame %d failed", pEntry->zPath,
                          static_cast<int>(FrameOf(iImage, iFrame))),
             __LINE__);
    return fReturnCode;
}

bool BltVideoObjectEx(INT32 iSurface, INT32 iImage, INT32 iPart, INT32 iFrame, INT32 x, INT32 y,
                      UINT32 uiFlags, INT32 iExtra)
{
    if (!BltVideoObject(iSurface, iImage, iPart, iFrame, x, y, uiFlags, iExtra))
        return false;
    InvalidateVideoObjectRect(iImage, iPart, iFrame, x, y,
                              uiFlags == BLT_TRANSPARENT ? TRANSPARENT_UPDATE_MODE : 0);
    return true;
}

void InvalidateVideoObjectRect(INT32 iImage, INT32 iPart, INT32 iFrame, INT32 x, INT32 y,
                               UINT32 uiMode)
{
    ImageFileEntry* pEntry = LoadedEntry(iImage, iPart);
    if (pEntry == nullptr)
        return;
    INT32 iWidth = 0;
    INT32 iHeight = 0;
    if (!FrameSize(*pEntry, FrameOf(iImage, iFrame), &iWidth, &iHeight))
        return;
    if (iWidth != 0 && iHeight != 0)
        HostInvalidateScreenRect(x, y, x + iWidth, y + iHeight, uiMode);
}

UINT32 GetVideoObjectImage(INT32 iImage, INT32 iPart)
{
    ImageFileEntry* pEntry = LoadedEntry(iImage, iPart);
    return pEntry ? pEntry->uiHandle : 0;
}

UINT16 GetVideoObjectFrame(INT32 iImage)
{
    if (iImage < 0 || static_cast<UINT32>(iImage) >= IMAGE_ROWS)
        return 0;
    return Table().rows[iImage].usFirstFrame;
}

VideoObject* GetVideoObjectPtr(INT32 iImage, INT32 iPart, UINT16* pusFirstFrame)
{
    ImageFileEntry* pEntry = LoadedEntry(iImage, iPart);
    if (pEntry == nullptr || pEntry->uiKind != IMAGE_KIND_OBJECT)
        return nullptr;
    VideoObject* pObject = nullptr;
    if (!GetVideoObjectById(&pObject, pEntry->uiHandle))
        return nullptr;
    if (pusFirstFrame)
        *pusFirstFrame = Table().rows[iImage].usFirstFrame;
    return pObject;
}

bool GetVideoObjectSize(INT32 iImage, INT32 iPart, INT32 iFrame, INT32* piWidth, INT32* piHeight)
{
    ImageFileEntry* pEntry = LoadedEntry(iImage, iPart);
    if (pEntry == nullptr || pEntry->uiKind != IMAGE_KIND_OBJECT || !piWidth || !piHeight)
        return false;
    return FrameSize(*pEntry, FrameOf(iImage, iFrame), piWidth, piHeight);
}

bool GetSubImageSize(INT32 iImage, INT32 iPart, INT32 iFrame, INT32* piWidth, INT32* piHeight)
{
    VideoObject* pObject = GetVideoObjectPtr(iImage, iPart);
    UINT16 usFrame = FrameOf(iImage, iFrame);
    if (pObject == nullptr || !piWidth || !piHeight || usFrame >= pObject->usNumberOfFrames)
        return false;
    *piWidth = pObject->pFrames[usFrame].usWidth;
    *piHeight = pObject->pFrames[usFrame].usHeight;
    return true;
}

bool BltVideoObjectRect(INT32 iDestSurface, INT32 x1, INT32 y1, INT32 x2, INT32 y2, INT32 iImage,
                        INT32 x, INT32 y)
{
    ImageFileEntry* pEntry = LoadedEntry(iImage, 0);
    if (pEntry == nullptr || pEntry->uiKind != IMAGE_KIND_SURFACE)
        return false;
    INT32 iSource = static_cast<INT32>(pEntry->uiHandle);
    VideoSurface* pSource = nullptr;
    if (!GetVideoSurface(&pSource, iSource))
        return false;
    UINT32 uiDestPitch = 0;
    UINT32 uiSourcePitch = 0;
    UINT8* pDest = LockVideoSurface(iDestSurface, &uiDestPitch);
    if (pDest == nullptr)
        return false;
    UINT8* pSourcePixels = LockVideoSurface(iSource, &uiSourcePitch);
    if (pSourcePixels != nullptr)
    {
        ClipRect rect{x1, y1, x2, y2};
        CopyRect8BPPTo16BPP(pDest, uiDestPitch, pSource, pSourcePixels, uiSourcePitch, x, y, &rect);
        UnlockVideoSurface(iSource);
    }
    UnlockVideoSurface(iDestSurface);
    return true;
}

UINT8* LockImageSurface(INT32 iImage, INT32 iPart, UINT32* puiPitch)
{
    ImageFileEntry* pEntry = LoadedEntry(iImage, iPart);
    if (pEntry == nullptr || pEntry->uiKind != IMAGE_KIND_SURFACE)
        return nullptr;
    return LockVideoSurface(static_cast<INT32>(pEntry->uiHandle), puiPitch);
}

void UnlockImageSurface(INT32 iImage, INT32 iPart)
{
    ImageFileEntry* pEntry = EntryOf(iImage, iPart);
    if (pEntry != nullptr && pEntry->fLoaded && pEntry->uiKind == IMAGE_KIND_SURFACE)
        UnlockVideoSurface(static_cast<INT32>(pEntry->uiHandle));
}

UINT16* GetVideoObjectPalette(INT32 iImage, INT32 iPart)
{
    UINT32 uiHandle = GetVideoObjectImage(iImage, iPart);
    auto* pPalette = new (std::nothrow) UINT16[PALETTE_ENTRIES];
    if (pPalette == nullptr)
    {
        DEBUG_MSG(
            FormatString("GetVideoObjectPalette: ERROR - MemAlloc() failed, index %d", iImage));
        return nullptr;
    }
    if (!CopyVideoObjectPalette16BPP(uiHandle, pPalette))
    {
        DEBUG_MSG(FormatString(
            "GetVideoObjectPalette: ERROR - CopyVideoObjectPalette16BPP() failed, index %d, "
            "offset %d",
            iImage, iPart));
        delete[] pPalette;
        return nullptr;
    }
    return pPalette;
}

void UnloadAllVideoObjects()
{
    for (ImageFileEntry& entry : Table().files)
    {
        if (!entry.fLoaded)
            continue;
        bool fReturnCode = entry.uiKind == IMAGE_KIND_SURFACE
                               ? DeleteVideoSurface(static_cast<INT32>(entry.uiHandle))
                               : DeleteVideoObject(entry.uiHandle);
        entry.uiHandle = 0;
        entry.fLoaded = 0;
        if (!fReturnCode)
            Fail("fReturnCode",
                 FormatString("UnloadAllVideoObjects: ERROR - Delete %s failed", entry.zPath),
                 __LINE__);
    }
}

void ShutdownImageTable()
{
    // Without the platform's tables the handles are gone already.
    if (VideoObjectsInitialized())
        UnloadAllVideoObjects();
    ResetImageTable();
}

void ItemCursorCacheCreate(UINT32 uiItems)
{
    ItemCursorCacheDestroy();
    ImageTableState& table = Table();
    if (uiItems > 0)
    {
        table.pItemCursors = new (std::nothrow) ItemCursorRecord[uiItems]();
        table.uiItemCursorCapacity = table.pItemCursors ? uiItems : 0;
    }
}

void ItemCursorCacheDestroy()
{
    ImageTableState& table = Table();
    delete[] table.pItemCursors;
    table.pItemCursors = nullptr;
    table.uiItemCursorCapacity = 0;
}

INT32 GetItemCursorImage(INT32 iItemNo)
{
    ImageTableState& table = Table();
    if (iItemNo < 0 || static_cast<UINT32>(iItemNo) >= table.uiItemCursorCapacity)
        return IMAGE_CURSOR_SHEET;
    ItemCursorRecord& record = table.pItemCursors[iItemNo];
    if (record.fLoaded)
        return record.iImage;
    UINT32 n = table.uiItemCursorsCreated;
    if (n >= table.uiItemCursorCapacity || n >= ITEM_CURSOR_IMAGE_LIMIT)
        return IMAGE_CURSOR_SHEET;
    const ItemDBRecord* pItem = ItemRecord(iItemNo);
    char zName[ITEM_CURSOR_NAME_SIZE + 1];
    if (pItem == nullptr || !ItemImageName(*pItem, zName, sizeof(zName)))
        return IMAGE_CURSOR_SHEET;

    ImageFileEntry& entry = table.files[FIRST_ITEM_CURSOR_FILE + n];
    std::snprintf(entry.zPath, sizeof(entry.zPath), "%s\\%s", ITEM_IMAGE_DIR, zName);
    if (std::strstr(entry.zPath, IMAGE_EXTENSION) == nullptr)
        std::strncat(entry.zPath, IMAGE_EXTENSION,
                     sizeof(entry.zPath) - std::strlen(entry.zPath) - 1);
    entry.uiKind = IMAGE_KIND_OBJECT;
    entry.fLoaded = 0;
    entry.uiHandle = 0;
    INT32 iImage = FIRST_ITEM_CURSOR_ROW + static_cast<INT32>(n);
    table.rows[iImage] = ImageRow{FIRST_ITEM_CURSOR_FILE + n, 0, 0};
    table.uiItemCursorsCreated = n + 1;
    if (!LoadVideoObject(iImage, 0))
    {
        table.uiItemCursorsCreated = n;
        return IMAGE_CURSOR_SHEET;
    }
    record = ItemCursorRecord{1, iImage};
    return iImage;
}
