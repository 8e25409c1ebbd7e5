#include "demo/DemoUseItem.h"

#include "platform/ImageWriters.h"
#include "ui/VideoObjectManager.h"

namespace
{
// Rows of the image table, not file numbers; DemoItemPath turns them into paths.
constexpr INT32 kDemoItemBand = 151;
constexpr INT32 kDemoItemSources = 152;
constexpr UINT16 kDemoItemBandHeight = 93;
constexpr UINT16 kDemoItemSideWidth = 142;
constexpr UINT16 kDemoItemMiddleWidth = 313;
constexpr UINT16 kDemoItemToggleSide = 33;
constexpr UINT16 kDemoItemToggleFrames = 10;

constexpr UINT8 kDemoItemFill = 1;
constexpr UINT8 kDemoItemEdge = 2;
// The hues take entries 8 to 23, clear of the fill and edge entries.
constexpr UINT8 kDemoItemFirstHue = 8;
constexpr UINT32 kDemoItemHues = 16;

Palette256 DemoItemPalette()
{
    Palette256 palette{};
    palette[kDemoItemFill] = PaletteEntry{44, 40, 30, 0};
    palette[kDemoItemEdge] = PaletteEntry{190, 170, 110, 0};
    // The remainder keeps each channel within 60 to 239; i = 4 gives 60 + 212 % 180 = 92 for the
    // first.
    for (UINT32 i = 0; i < kDemoItemHues; ++i)
        palette[kDemoItemFirstHue + i] = PaletteEntry{
            UINT8(60 + (i * 53) % 180), UINT8(60 + (i * 29) % 180), UINT8(60 + (i * 97) % 180), 0};
    return palette;
}

DvciFrameSource DemoItemFrame(UINT16 usWidth, UINT16 usHeight, UINT8 ubFill)
{
    DvciFrameSource frame{0, 0, usWidth, usHeight, {}};
    frame.indexes.assign(size_t(usWidth) * usHeight, ubFill);
    // Overwrites the outermost pixels of the filled frame, leaving a border one pixel wide.
    for (UINT16 y = 0; y < usHeight; ++y)
        for (UINT16 x = 0; x < usWidth; ++x)
            if (x == 0 || y == 0 || x + 1 == usWidth || y + 1 == usHeight)
                frame.indexes[size_t(y) * usWidth + x] = kDemoItemEdge;
    return frame;
}

std::vector<UINT8> DemoItemBand()
{
    return WriteDvciFrames(DemoItemPalette(),
                           {DemoItemFrame(kDemoItemSideWidth, kDemoItemBandHeight, kDemoItemFill),
                            DemoItemFrame(kDemoItemMiddleWidth, kDemoItemBandHeight, kDemoItemFill),
                            DemoItemFrame(kDemoItemSideWidth, kDemoItemBandHeight, kDemoItemFill)});
}

std::vector<UINT8> DemoItemToggles()
{
    std::vector<DvciFrameSource> frames;
    // Frames 0 to 9 get indexes 8 to 17, so each has its own palette entry.
    for (UINT16 f = 0; f < kDemoItemToggleFrames; ++f)
        frames.push_back(DemoItemFrame(kDemoItemToggleSide, kDemoItemToggleSide,
                                       UINT8(kDemoItemFirstHue + f % kDemoItemHues)));
    return WriteDvciFrames(DemoItemPalette(), frames);
}

std::string DemoItemPath(INT32 iImage)
{
    // Takes only the first file of the row.
    return ImageTableFile(ImageTableRow(static_cast<UINT32>(iImage)).uiFirstFile).zPath;
}
} // namespace

std::vector<DemoFile> BuildDemoUseItemImages()
{
    // The filter and middle buttons are the conversation's pictures, the
    // confirm button the lock panel's (the same files).
    return {
        {DemoItemPath(kDemoItemBand), DemoItemBand()},
        {DemoItemPath(kDemoItemSources), DemoItemToggles()},
    };
}
