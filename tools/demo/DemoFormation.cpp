/*
 * Draws the formation pictures as palette indexes in memory and encodes them as DVCI files.
 * BuildDemoFormationImages pairs a path, looked up in the interface's image table by DemoFormPath,
 * with the bytes from one of the drawing functions. Those functions share the palette of
 * DemoFormPalette, so an index means the same colour in every picture here. Badges, symbols,
 * jewels and the reset button are stacks of DemoFormSquare frames, while the rim, cone and panel
 * are single frames.
 */
#include "demo/DemoFormation.h"

#include "platform/ImageWriters.h"
#include "ui/VideoObjectManager.h"

namespace
{
// These are rows of the image table, not file numbers; DemoFormPath goes from the row to its first
// file.
constexpr INT32 kDemoFormRim = 153;
constexpr INT32 kDemoFormRimLit = 154;
constexpr INT32 kDemoFormCone = 155;
constexpr INT32 kDemoFormFacingBadges = 156;
constexpr INT32 kDemoFormColourBadges = 157;
constexpr INT32 kDemoFormPanel = 158;
constexpr INT32 kDemoFormSymbols = 159;
constexpr INT32 kDemoFormJewels = 160;
constexpr INT32 kDemoFormReset = 143;
// 90 pixels square: the rim and the cone centre on their circle's centre
// (the radar draws the same cone).
constexpr UINT16 kDemoFormRimSide = 90;
constexpr UINT16 kDemoFormBadgeSide = 10;
constexpr UINT16 kDemoFormPanelWidth = 213;
constexpr UINT16 kDemoFormPanelHeight = 243;
constexpr UINT16 kDemoFormSpotSide = 32;
constexpr UINT16 kDemoFormJewelSide = 12;
constexpr UINT16 kDemoFormResetSide = 26;
// Four facings, eight member colours; three looks each (normal, lit, disabled).
constexpr UINT16 kDemoFormFacingFrames = 4 * 3;
// DemoFormLooks relies on the count being a multiple of three, with the three looks of a kind next
// to each other.
constexpr UINT16 kDemoFormColourFrames = 8 * 3;

constexpr UINT8 kDemoFormClear = 0;
constexpr UINT8 kDemoFormFill = 1;
constexpr UINT8 kDemoFormEdge = 2;
constexpr UINT8 kDemoFormLit = 3;
constexpr UINT8 kDemoFormGrey = 4;
// The hues take 24 entries from here, 8 to 31, clear of the fixed colours above.
constexpr UINT8 kDemoFormFirstHue = 8;

Palette256 DemoFormPalette()
{
    Palette256 palette{};
    palette[kDemoFormFill] = PaletteEntry{48, 44, 38, 0};
    palette[kDemoFormEdge] = PaletteEntry{150, 125, 80, 0};
    palette[kDemoFormLit] = PaletteEntry{230, 200, 110, 0};
    palette[kDemoFormGrey] = PaletteEntry{90, 90, 90, 0};
    // The remainder keeps a channel within 60 to 249, so it fits a byte and no hue is near black.
    // Hue 1 comes out as 127, 101, 149.
    for (UINT32 i = 0; i < 24; ++i)
        palette[kDemoFormFirstHue + i] = PaletteEntry{
            UINT8(60 + (i * 67) % 190), UINT8(60 + (i * 41) % 190), UINT8(60 + (i * 89) % 190), 0};
    return palette;
}

// A square of one colour with an edge of another; the rest of the frame clear.
DvciFrameSource DemoFormSquare(UINT16 usSide, UINT16 usInner, UINT8 ubFill, UINT8 ubEdge)
{
    DvciFrameSource frame{0, 0, usSide, usSide, {}};
    frame.indexes.assign(size_t(usSide) * usSide, kDemoFormClear);
    // The margin on either side: a 12 pixel jewel in a 32 pixel frame starts at 10 and ends at 21.
    // usInner must not exceed usSide, and an even difference keeps the square centred.
    const UINT16 usFrom = UINT16((usSide - usInner) / 2);
    for (UINT16 y = usFrom; y < usFrom + usInner; ++y)
        for (UINT16 x = usFrom; x < usFrom + usInner; ++x)
        {
            const bool fEdge = x == usFrom || y == usFrom || x + 1 == usFrom + usInner ||
                               y + 1 == usFrom + usInner;
            frame.indexes[size_t(y) * usSide + x] = fEdge ? ubEdge : ubFill;
        }
    return frame;
}

// A ring: the rim of the formation section.
std::vector<UINT8> DemoFormRing(UINT8 ubColour)
{
    DvciFrameSource frame{0, 0, kDemoFormRimSide, kDemoFormRimSide, {}};
    frame.indexes.assign(size_t(kDemoFormRimSide) * kDemoFormRimSide, kDemoFormClear);
    const INT32 c = kDemoFormRimSide / 2;
    for (INT32 y = 0; y < kDemoFormRimSide; ++y)
        for (INT32 x = 0; x < kDemoFormRimSide; ++x)
        {
            // Squared distances spare a square root. With c = 45 the ring covers radii 41 to 44,
            // so it runs from pixel 1 to pixel 89 and stays inside the frame.
            const INT32 d2 = (x - c) * (x - c) + (y - c) * (y - c);
            if (d2 <= (c - 1) * (c - 1) && d2 >= (c - 4) * (c - 4))
                frame.indexes[size_t(y) * kDemoFormRimSide + size_t(x)] = ubColour;
        }
    return WriteDvciFrames(DemoFormPalette(), {frame});
}

// A wedge opening upward from the centre: where the party looks.
std::vector<UINT8> DemoFormCone()
{
    DvciFrameSource frame{0, 0, kDemoFormRimSide, kDemoFormRimSide, {}};
    frame.indexes.assign(size_t(kDemoFormRimSide) * kDemoFormRimSide, kDemoFormClear);
    const INT32 c = kDemoFormRimSide / 2;
    // Starting at row 4 keeps the wedge within the ring's outer radius on the centre line. Its
    // half width is half the height above the centre: 20 pixels at row 4, and 0, a single pixel,
    // at row 44.
    for (INT32 y = 4; y < c; ++y)
        for (INT32 x = 0; x < kDemoFormRimSide; ++x)
            if (x - c <= (c - y) / 2 && c - x <= (c - y) / 2)
                frame.indexes[size_t(y) * kDemoFormRimSide + size_t(x)] = kDemoFormGrey;
    return WriteDvciFrames(DemoFormPalette(), {frame});
}

// Looks of n kinds: normal in the kind's hue, lit, and greyed.
std::vector<UINT8> DemoFormLooks(UINT16 usFrames, UINT16 usSide, UINT16 usInner)
{
    std::vector<DvciFrameSource> frames;
    for (UINT16 f = 0; f < usFrames; ++f)
    {
        // Frame 7 is kind 2 in look 1: hue index 10 with the lit edge. A disabled frame gives up
        // its hue for grey but keeps the plain edge.
        const UINT8 ubHue = UINT8(kDemoFormFirstHue + f / 3);
        const UINT8 ubFill = f % 3 == 2 ? kDemoFormGrey : ubHue;
        const UINT8 ubEdge = f % 3 == 1 ? kDemoFormLit : kDemoFormEdge;
        frames.push_back(DemoFormSquare(usSide, usInner, ubFill, ubEdge));
    }
    return WriteDvciFrames(DemoFormPalette(), frames);
}

std::vector<UINT8> DemoFormPanel()
{
    DvciFrameSource frame{0, 0, kDemoFormPanelWidth, kDemoFormPanelHeight, {}};
    frame.indexes.assign(size_t(kDemoFormPanelWidth) * kDemoFormPanelHeight, kDemoFormFill);
    for (UINT16 y = 0; y < kDemoFormPanelHeight; ++y)
        for (UINT16 x = 0; x < kDemoFormPanelWidth; ++x)
            if (x == 0 || y == 0 || x + 1 == kDemoFormPanelWidth || y + 1 == kDemoFormPanelHeight)
                frame.indexes[size_t(y) * kDemoFormPanelWidth + x] = kDemoFormEdge;
    return WriteDvciFrames(DemoFormPalette(), {frame});
}

std::vector<UINT8> DemoFormButtons(UINT16 usFrames, UINT16 usSide)
{
    std::vector<DvciFrameSource> frames;
    // Even frames are plain and odd ones lit, so the four frames of the reset button form two such
    // pairs.
    for (UINT16 f = 0; f < usFrames; ++f)
        frames.push_back(DemoFormSquare(usSide, usSide, f % 2 == 0 ? kDemoFormFill : kDemoFormLit,
                                        kDemoFormEdge));
    return WriteDvciFrames(DemoFormPalette(), frames);
}

std::string DemoFormPath(INT32 iImage)
{
    return ImageTableFile(ImageTableRow(static_cast<UINT32>(iImage)).uiFirstFile).zPath;
}
} // namespace

std::vector<DemoFile> BuildDemoFormationImages()
{
    // Symbols and jewels share the 32 pixel frame, so a jewel drawn at a symbol's position lands
    // in its middle. The colour badges fill 6 of their 10 pixels, which leaves a clear margin of
    // 2.
    return {
        {DemoFormPath(kDemoFormRim), DemoFormRing(kDemoFormEdge)},
        {DemoFormPath(kDemoFormRimLit), DemoFormRing(kDemoFormLit)},
        {DemoFormPath(kDemoFormCone), DemoFormCone()},
        {DemoFormPath(kDemoFormFacingBadges),
         DemoFormLooks(kDemoFormFacingFrames, kDemoFormBadgeSide, kDemoFormBadgeSide)},
        {DemoFormPath(kDemoFormColourBadges),
         DemoFormLooks(kDemoFormColourFrames, kDemoFormBadgeSide, 6)},
        {DemoFormPath(kDemoFormPanel), DemoFormPanel()},
        {DemoFormPath(kDemoFormSymbols),
         DemoFormLooks(kDemoFormFacingFrames, kDemoFormSpotSide, kDemoFormSpotSide - 4)},
        {DemoFormPath(kDemoFormJewels),
         DemoFormLooks(kDemoFormColourFrames, kDemoFormSpotSide, kDemoFormJewelSide)},
        {DemoFormPath(kDemoFormReset), DemoFormButtons(4, kDemoFormResetSide)},
    };
}
