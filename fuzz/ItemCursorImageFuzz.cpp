// The item cursor images: an item database as read at start-up, then the
// cursor image of each item, whose file name comes from the item's record.

#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "platform/ImageWriters.h"
#include "platform/VideoObject.h"
#include "ui/VideoObjectManager.h"

namespace
{
constexpr UINT32 ITEMS_ASKED = 24;

// One image the names may reach; every other name is a missing file.
void WriteDefaultItemImage()
{
    static const bool s_fWritten = []
    {
        Palette256 palette{};
        DvciFrameSource frame{0, 0, 2, 2, {1, 1, 1, 1}};
        std::vector<UINT8> bytes = WriteDvciFrames(palette, {frame});
        fuzz::WriteGameFile("Data\\Items\\Dagger.dvg", bytes.data(), bytes.size());
        return true;
    }();
    (void)s_fWritten;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    fuzz::QuietFailures();
    fuzz::GameDirectory();
    WriteDefaultItemImage();
    if (!VideoObjectsInitialized() && !InitializeVideoObjects())
        return 0;
    const std::string path = std::string(DATABASE_DIRECTORY) + "\\Items." + DATABASE_EXTENSION;
    fuzz::WriteGameFile(path, pData, uiSize);
    if (LoadItemDatabase())
    {
        ItemCursorCacheCreate(gXStatus.uiItemsInDatabase);
        try
        {
            for (UINT32 i = 0; i < ITEMS_ASKED; ++i)
                GetItemCursorImage(static_cast<INT32>(i));
            // Asked again, a loaded image answers from the cache.
            GetItemCursorImage(0);
        }
        catch (const fuzz::FatalError&)
        {
            // An item whose image is missing ends the game naming the file:
            // a refusal, not a finding.
        }
        ItemCursorCacheDestroy();
        UnloadAllVideoObjects();
        ResetImageTable();
        FreeItemDatabase();
    }
    fuzz::RemoveGameFile(path);
    return 0;
}
