/*
 * Draws the radar's rim, cages and member badges as palette-indexed frames and returns each sheet
 * under its path from the image table. Rim and cages start from the same blank square and are
 * plotted through DemoRadarPut around one shared centre, so they line up when laid over each
 * other. The badges are small separate frames that carry their own offset.
 */
#include "demo/DemoRadar.h"

#include "platform/ImageWriters.h"
#include "ui/VideoObjectManager.h"

namespace
{
// Numbers in the image table, not palette indexes; DemoRadarPath turns them into file paths.
constexpr INT32 kDemoRadarRim = 161;
constexpr INT32 kDemoRadarRimLit = 162;
constexpr INT32 kDemoRadarLargeCage = 163;
constexpr INT32 kDemoRadarSmallCage = 164;
constexpr INT32 kDemoRadarBadges = 165;
// The section's pictures are drawn 90 pixels square around the radar's centre.
constexpr UINT16 kDemoRadarSide = 90;
// With the centre at 45 and an outer radius of 44, the ring spans pixels 1 to 89 and just fits the
// 90-pixel square. A larger radius would be clipped on the right and at the bottom.
constexpr INT32 kDemoRadarCentre = kDemoRadarSide / 2;
constexpr INT32 kDemoRadarRingOuter = 44;
constexpr INT32 kDemoRadarRingInner = 41;
// The north mark: a block on the ring's top, so that a turn shows.
constexpr INT32 kDemoRadarNorthHalfWidth = 3;
// Four pixels deep: it stays outside the dots' 38-pixel circle.
constexpr INT32 kDemoRadarNorthDepth = 4;
constexpr INT32 kDemoRadarLargeCageHalf = 12;
constexpr INT32 kDemoRadarSmallCageHalf = 3;
constexpr UINT16 kDemoRadarBadgeSide = 3;
constexpr UINT16 kDemoRadarBadgeFrames = 8;

constexpr UINT8 kDemoRadarClear = 0;
constexpr UINT8 kDemoRadarRing = 1;
constexpr UINT8 kDemoRadarRingLit = 2;
constexpr UINT8 kDemoRadarNorth = 3;
constexpr UINT8 kDemoRadarCage = 4;
// The badge colours take indexes 8 to 15, one for each frame, clear of the fixed colours 1 to 4.
constexpr UINT8 kDemoRadarFirstHue = 8;

Palette256 DemoRadarPalette()
{
    Palette256 palette{};
    palette[kDemoRadarRing] = PaletteEntry{150, 125, 80, 0};
    palette[kDemoRadarRingLit] = PaletteEntry{230, 200, 110, 0};
    palette[kDemoRadarNorth] = PaletteEntry{40, 220, 220, 0};
    palette[kDemoRadarCage] = PaletteEntry{120, 120, 140, 0};
    // The remainders spread the hues without a table: i = 3 gives (71, 183, 137). A remainder is
    // at most 189, so no part passes 249 and the byte cannot overflow.
    for (UINT32 i = 0; i < kDemoRadarBadgeFrames; ++i)
        palette[kDemoRadarFirstHue + i] = PaletteEntry{
            UINT8(60 + (i * 67) % 190), UINT8(60 + (i * 41) % 190), UINT8(60 + (i * 89) % 190), 0};
    return palette;
}

DvciFrameSource DemoRadarBlank()
{
    DvciFrameSource frame{0, 0, kDemoRadarSide, kDemoRadarSide, {}};
    frame.indexes.assign(size_t(kDemoRadarSide) * kDemoRadarSide, kDemoRadarClear);
    return frame;
}

// Ignores points outside the square, so the shapes need no bounds checks of their own.
void DemoRadarPut(DvciFrameSource* pFrame, INT32 x, INT32 y, UINT8 ubColour)
{
    if (x >= 0 && y >= 0 && x < kDemoRadarSide && y < kDemoRadarSide)
        pFrame->indexes[size_t(y) * kDemoRadarSide + size_t(x)] = ubColour;
}

// The compass rim: a ring with the north mark at its top.
std::vector<UINT8> DemoRadarRim(UINT8 ubColour)
{
    DvciFrameSource frame = DemoRadarBlank();
    const INT32 c = kDemoRadarCentre;
    for (INT32 y = 0; y < kDemoRadarSide; ++y)
        for (INT32 x = 0; x < kDemoRadarSide; ++x)
        {
            // Compares squared distances, so no root is needed: the ring is where d2 lies between
            // 1681 and 1936. The pixel (45, 1) has exactly 1936 and is still part of it.
            const INT32 d2 = (x - c) * (x - c) + (y - c) * (y - c);
            if (d2 <= kDemoRadarRingOuter * kDemoRadarRingOuter &&
                d2 >= kDemoRadarRingInner * kDemoRadarRingInner)
                DemoRadarPut(&frame, x, y, ubColour);
        }
    // Drawn after the ring so that it replaces the ring's colour there. It covers rows 1 to 4 and
    // columns 42 to 48, the full thickness of the ring at its top.
    for (INT32 y = c - kDemoRadarRingOuter; y < c - kDemoRadarRingOuter + kDemoRadarNorthDepth; ++y)
        for (INT32 x = c - kDemoRadarNorthHalfWidth; x <= c + kDemoRadarNorthHalfWidth; ++x)
            DemoRadarPut(&frame, x, y, kDemoRadarNorth);
    return WriteDvciFrames(DemoRadarPalette(), {frame});
}

// A cage: the outline of a square around the centre.
std::vector<UINT8> DemoRadarCage(INT32 iHalf)
{
    DvciFrameSource frame = DemoRadarBlank();
    const INT32 c = kDemoRadarCentre;
    // Both ends are included, so a side is 2 * iHalf + 1 pixels: 25 for the large cage and 7 for
    // the small one. The corners are simply set twice.
    for (INT32 i = -iHalf; i <= iHalf; ++i)
    {
        DemoRadarPut(&frame, c + i, c - iHalf, kDemoRadarCage);
        DemoRadarPut(&frame, c + i, c + iHalf, kDemoRadarCage);
        DemoRadarPut(&frame, c - iHalf, c + i, kDemoRadarCage);
        DemoRadarPut(&frame, c + iHalf, c + i, kDemoRadarCage);
    }
    return WriteDvciFrames(DemoRadarPalette(), {frame});
}

// One small square per member colour, drawn centred on its spot.
std::vector<UINT8> DemoRadarBadges()
{
    std::vector<DvciFrameSource> frames;
    for (UINT16 f = 0; f < kDemoRadarBadgeFrames; ++f)
    {
        // The offset of -1 in both directions puts the middle pixel of the three-pixel square on
        // the spot where it is drawn.
        DvciFrameSource frame{-1, -1, kDemoRadarBadgeSide, kDemoRadarBadgeSide, {}};
        frame.indexes.assign(size_t(kDemoRadarBadgeSide) * kDemoRadarBadgeSide,
                             UINT8(kDemoRadarFirstHue + f));
        frames.push_back(std::move(frame));
    }
    return WriteDvciFrames(DemoRadarPalette(), frames);
}

std::string DemoRadarPath(INT32 iImage)
{
    return ImageTableFile(ImageTableRow(static_cast<UINT32>(iImage)).uiFirstFile).zPath;
}
} // namespace

std::vector<DemoFile> BuildDemoRadarImages()
{
    // The two rims differ just in ring colour; the north mark looks the same in both.
    return {
        {DemoRadarPath(kDemoRadarRim), DemoRadarRim(kDemoRadarRing)},
        {DemoRadarPath(kDemoRadarRimLit), DemoRadarRim(kDemoRadarRingLit)},
        {DemoRadarPath(kDemoRadarLargeCage), DemoRadarCage(kDemoRadarLargeCageHalf)},
        {DemoRadarPath(kDemoRadarSmallCage), DemoRadarCage(kDemoRadarSmallCageHalf)},
        {DemoRadarPath(kDemoRadarBadges), DemoRadarBadges()},
    };
}
