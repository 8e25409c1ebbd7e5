/*
 * Draws the spell-casting panel's pictures as plain bordered rectangles. Each frame is filled with
 * one palette index, the frames of a picture are packed into one image in memory, and the public
 * function pairs those bytes with the path the image table gives. The three images share one
 * palette, so an index means the same colour in each.
 */
#include "demo/DemoSpellCasting.h"

#include "platform/ImageWriters.h"
#include "ui/VideoObjectManager.h"

namespace
{
constexpr INT32 kDemoCastBack = 400;
constexpr INT32 kDemoCastRealmButtons = 401;
constexpr INT32 kDemoCastPowerButtons = 402;
constexpr UINT16 kDemoCastBandHeight = 93;
constexpr UINT16 kDemoCastRealmWidth = 76;
constexpr UINT16 kDemoCastRealmHeight = 23;
constexpr UINT16 kDemoCastRealmFrames = 8;
constexpr UINT16 kDemoCastPowerSide = 30;
// Six frames a button, nine buttons, in six risk classes (0 the "?" power).
constexpr UINT16 kDemoCastPowerFrames = 6 * 9 * 6;

constexpr UINT8 kDemoCastFill = 1;
constexpr UINT8 kDemoCastEdge = 2;
constexpr UINT8 kDemoCastFirstHue = 8;
// Fills run from index 8 to 207, so they stay clear of the band's two colours and fit a UINT8.
constexpr UINT32 kDemoCastHues = 200;

Palette256 DemoCastPalette()
{
    Palette256 palette{};
    palette[kDemoCastFill] = PaletteEntry{40, 36, 52, 0};
    palette[kDemoCastEdge] = PaletteEntry{160, 140, 200, 0};
    // Each channel stays within 50 to 249 and so fits a byte; i = 1 gives 121, 87, 163. The
    // multipliers share no factor with 200, so no two hues are alike.
    for (UINT32 i = 0; i < kDemoCastHues; ++i)
        palette[kDemoCastFirstHue + i] = PaletteEntry{
            UINT8(50 + (i * 71) % 200), UINT8(50 + (i * 37) % 200), UINT8(50 + (i * 113) % 200), 0};
    return palette;
}

DvciFrameSource DemoCastFrame(UINT16 usWidth, UINT16 usHeight, UINT8 ubFill)
{
    DvciFrameSource frame{0, 0, usWidth, usHeight, {}};
    frame.indexes.assign(size_t(usWidth) * usHeight, ubFill);
    for (UINT16 y = 0; y < usHeight; ++y)
        for (UINT16 x = 0; x < usWidth; ++x)
            if (x == 0 || y == 0 || x + 1 == usWidth || y + 1 == usHeight)
                frame.indexes[size_t(y) * usWidth + x] = kDemoCastEdge;
    return frame;
}

// n frames of one size, each in a hue of its own.
std::vector<UINT8> DemoCastFrames(UINT16 usCount, UINT16 usWidth, UINT16 usHeight)
{
    std::vector<DvciFrameSource> frames;
    // The hue wraps after 200 frames: among the 324 power button frames, frame 200 is filled with
    // index 8 again, like frame 0.
    for (UINT16 f = 0; f < usCount; ++f)
        frames.push_back(
            DemoCastFrame(usWidth, usHeight, UINT8(kDemoCastFirstHue + f % kDemoCastHues)));
    return WriteDvciFrames(DemoCastPalette(), frames);
}

std::vector<UINT8> DemoCastBand()
{
    return WriteDvciFrames(DemoCastPalette(),
                           {DemoCastFrame(207, kDemoCastBandHeight, kDemoCastFill),
                            DemoCastFrame(190, kDemoCastBandHeight, kDemoCastFill),
                            DemoCastFrame(197, kDemoCastBandHeight, kDemoCastFill)});
}

// Taking the path from the table row puts the file where a lookup by the same number finds it.
std::string DemoCastPath(INT32 iImage)
{
    return ImageTableFile(ImageTableRow(static_cast<UINT32>(iImage)).uiFirstFile).zPath;
}
} // namespace

std::vector<DemoFile> BuildDemoSpellCastingImages()
{
    // The realms' icons are the review screen's builder's (the same files).
    return {
        {DemoCastPath(kDemoCastBack), DemoCastBand()},
        {DemoCastPath(kDemoCastRealmButtons),
         DemoCastFrames(kDemoCastRealmFrames, kDemoCastRealmWidth, kDemoCastRealmHeight)},
        {DemoCastPath(kDemoCastPowerButtons),
         DemoCastFrames(kDemoCastPowerFrames, kDemoCastPowerSide, kDemoCastPowerSide)},
    };
}
