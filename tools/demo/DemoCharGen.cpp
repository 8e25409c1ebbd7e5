#include "demo/DemoCharGen.h"

#include <cstdio>
#include <string>

#include "demo/DemoFonts.h"
#include "platform/ImageWriters.h"

namespace
{
constexpr UINT8 CLEAR = 0; // transparent
constexpr UINT8 FILL = 1;
constexpr UINT8 RIM = 2;
constexpr UINT8 LIT = 3;
constexpr UINT8 DARK = 4;
constexpr UINT8 RED = 5;
constexpr UINT8 GREEN = 6;
constexpr UINT8 BLUE = 7;
constexpr UINT8 SKIN = 8;
constexpr UINT8 CAPTION_INK = 9;
constexpr UINT8 FRAMES_PER_BUTTON = 5;

const DemoCaptionStyle CAPTION_STYLE{CAPTION_INK, DARK, 12};

// The caption of each button of a sheet, five frames a button, in order.
using ButtonCaptions = std::vector<const char*>;

// The bottom bar's buttons: Next and Back of the party screen, the
// character generation's Next, Previous, Done and Reset (Done also the
// journal's exit) and the Import toggle.
const ButtonCaptions BOTTOM_BUTTON_CAPTIONS = {"Next", "Back", "Next", "Prev", "Done", "Reset"};
constexpr const char* IMPORT_CAPTION = "Import";
constexpr size_t IMPORT_FIRST_FRAME = 24;

// Arrows left and right, the portrait's group and face arrows, the voice
// sample, the value rows' minus and plus.
const ButtonCaptions VALUE_BUTTON_CAPTIONS = {"<", ">", "<", ">", "Play", "-", "+"};

Palette256 CreationPalette()
{
    Palette256 palette{};
    palette[FILL] = PaletteEntry{48, 44, 60, 0};
    palette[RIM] = PaletteEntry{120, 110, 150, 0};
    palette[LIT] = PaletteEntry{200, 190, 120, 0};
    palette[DARK] = PaletteEntry{24, 22, 30, 0};
    palette[RED] = PaletteEntry{170, 50, 40, 0};
    palette[GREEN] = PaletteEntry{60, 150, 70, 0};
    palette[BLUE] = PaletteEntry{60, 90, 180, 0};
    palette[SKIN] = PaletteEntry{210, 160, 120, 0};
    palette[CAPTION_INK] = PaletteEntry{250, 242, 215, 0};
    return palette;
}

// A rectangle with a one-pixel rim; a CLEAR fill leaves only the rim.
DvciFrameSource Box(UINT16 usWidth, UINT16 usHeight, UINT8 ubFill, UINT8 ubRim = RIM)
{
    DvciFrameSource frame{0, 0, usWidth, usHeight, {}};
    frame.indexes.assign(size_t(usWidth) * usHeight, ubFill);
    for (UINT16 y = 0; y < usHeight; ++y)
        for (UINT16 x = 0; x < usWidth; ++x)
            if (x == 0 || y == 0 || x + 1 == usWidth || y + 1 == usHeight)
                frame.indexes[size_t(y) * usWidth + x] = ubRim;
    return frame;
}

std::vector<UINT8> Sheet(const std::vector<DvciFrameSource>& frames)
{
    return WriteDvciFrames(CreationPalette(), frames, true);
}

// A button frame with the caption of its group (none past the list).
DvciFrameSource CaptionedBox(UINT16 usWidth, UINT16 usHeight, UINT8 ubFill, const char* zCaption)
{
    DvciFrameSource frame = Box(usWidth, usHeight, ubFill);
    if (zCaption != nullptr)
        DrawDemoCaption(&frame, zCaption, CAPTION_STYLE);
    return frame;
}

const char* CaptionOf(const ButtonCaptions& captions, size_t uiFrame)
{
    const size_t uiButton = uiFrame / FRAMES_PER_BUTTON;
    return uiButton < captions.size() ? captions[uiButton] : nullptr;
}

// The bottom bar's sheet: its buttons take four frames each (normal,
// hover, pressed, disabled), the Import toggle five from frame 24.
std::vector<UINT8> BottomButtons()
{
    constexpr UINT8 FILLS[4] = {FILL, GREEN, LIT, DARK};
    constexpr UINT8 IMPORT_FILLS[5] = {FILL, GREEN, LIT, DARK, LIT};
    std::vector<DvciFrameSource> frames;
    for (size_t f = 0; f < IMPORT_FIRST_FRAME; ++f)
    {
        const size_t uiButton = f / 4;
        frames.push_back(CaptionedBox(
            44, 30, FILLS[f % 4],
            uiButton < BOTTOM_BUTTON_CAPTIONS.size() ? BOTTOM_BUTTON_CAPTIONS[uiButton] : nullptr));
    }
    for (UINT8 ubFill : IMPORT_FILLS)
        frames.push_back(CaptionedBox(44, 30, ubFill, IMPORT_CAPTION));
    return Sheet(frames);
}

std::vector<UINT8> Icons(size_t uiFrames)
{
    std::vector<DvciFrameSource> frames;
    for (size_t f = 0; f < uiFrames; ++f)
        frames.push_back(Box(20, 20, f % 2 == 0 ? BLUE : DARK, LIT));
    return Sheet(frames);
}

std::string Party(const char* zName)
{
    return std::string("Data\\Party Generation\\") + zName + ".dvg";
}

std::string CharGen(const char* zName)
{
    return std::string("Data\\Char Generation\\") + zName + ".dvg";
}

// A face on a coloured ground, each portrait its own ground colour: a
// 16-bit surface picture (the portraits are surfaces), at half the size
// the screens leave for it to keep the data set small.
std::vector<UINT8> LargePortrait(UINT32 uiNumber)
{
    constexpr UINT16 W = 90, H = 72;
    const auto rgb565 = [](const PaletteEntry& c) {
        return static_cast<UINT16>(((c.ubRed >> 3) << 11) | ((c.ubGreen >> 2) << 5) |
                                   (c.ubBlue >> 3));
    };
    const Palette256 palette = CreationPalette();
    constexpr UINT8 GROUNDS[3] = {BLUE, GREEN, RED};
    std::vector<UINT16> pixels(size_t(W) * H, rgb565(palette[GROUNDS[uiNumber % 3]]));
    const int cx = W / 2, cy = H / 2;
    const int rx = 20 + int(uiNumber % 5) * 2, ry = 26;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
        {
            const int dx = x - cx, dy = y - cy;
            if (dx * dx * ry * ry + dy * dy * rx * rx <= rx * rx * ry * ry)
                pixels[size_t(y) * W + size_t(x)] = rgb565(palette[SKIN]);
            if (x == 0 || y == 0 || x + 1 == W || y + 1 == H)
                pixels[size_t(y) * W + size_t(x)] = rgb565(palette[LIT]);
        }
    return WriteDvciRgbPicture(W, H, pixels);
}

void AddLargePortraits(std::vector<DemoFile>* pFiles)
{
    const char* const RACES[] = {"hum", "elf", "dwa", "gno", "hob", "fai",
                                 "liz", "wyr", "mir", "lup", "gla"};
    UINT32 n = 0;
    char zName[64];
    for (const char* zRace : RACES)
        for (char cSex : {'m', 'f'})
            for (char cVariant : {'d', 'e', 'f'})
            {
                std::snprintf(zName, sizeof(zName), "Data\\Portraits\\Large\\L%s%c%c.dvg", zRace,
                              cSex, cVariant);
                pFiles->push_back({zName, LargePortrait(n++)});
            }
    for (int i = 1; i <= 14; ++i)
    {
        std::snprintf(zName, sizeof(zName), "Data\\Portraits\\Large\\LRecruit%02d.dvg", i);
        pFiles->push_back({zName, LargePortrait(n++)});
    }
}

// Arrows and the sample button (frames 0 to 24), then the value rows'
// minus and plus (25 to 34).
std::vector<UINT8> ValueButtons()
{
    constexpr UINT8 FILLS[5] = {FILL, LIT, GREEN, LIT, DARK};
    std::vector<DvciFrameSource> frames;
    for (size_t f = 0; f < 35; ++f)
        frames.push_back(
            f < 25 ? CaptionedBox(22, 20, FILLS[f % 5], CaptionOf(VALUE_BUTTON_CAPTIONS, f))
                   : CaptionedBox(12, 12, FILLS[f % 5], CaptionOf(VALUE_BUTTON_CAPTIONS, f)));
    return Sheet(frames);
}

// The page's background (frame 0 unless said), 445 x 406 beside the left
// column.
DvciFrameSource PageBackground()
{
    return Box(445, 406, FILL, RIM);
}
} // namespace

std::vector<DemoFile> BuildDemoCharGenImages()
{
    std::vector<DemoFile> files = {
        // ---- the party creation screen
        {Party("back"), Sheet({Box(640, 480, DARK, RIM)})},
        {Party("listboxes"),
         Sheet({Box(157, 40, FILL), Box(157, 40, LIT), Box(157, 40, GREEN), Box(157, 40, LIT)})},
        {Party("detailbox"), Sheet({Box(193, 100, CLEAR, LIT)})},
        // Normal, hover, pressed and disabled, as the action buttons name them.
        {Party("listbuttons"), Sheet({Box(160, 24, FILL), Box(160, 24, GREEN), Box(160, 24, LIT),
                                      Box(160, 24, DARK), Box(160, 24, DARK)})},
        {Party("portraitborder"), Sheet({Box(115, 96, CLEAR, LIT)})},
        {Party("portraithighlight"), Sheet({Box(89, 72, CLEAR, GREEN), Box(89, 72, CLEAR, LIT)})},
        {Party("options_back"), Sheet({Box(400, 380, FILL, RIM), Box(220, 24, DARK, LIT)})},
        {Party("import_addon"), Sheet({Box(160, 120, FILL, LIT)})},
        // ---- the character generation screen
        {CharGen("CG_Profession"),
         Sheet({PageBackground(), Box(128, 22, FILL), Box(128, 22, LIT), Box(128, 22, GREEN)})},
        {CharGen("CG_Personality"),
         Sheet({PageBackground(), Box(20, 20, FILL), Box(20, 20, RED), Box(20, 20, GREEN),
                Box(20, 20, BLUE), Box(127, 13, CLEAR, RIM), Box(127, 13, CLEAR, LIT),
                Box(127, 13, CLEAR, GREEN), Box(127, 13, CLEAR, LIT)})},
        {CharGen("CG_BottomButtons"), BottomButtons()},
        {CharGen("CG_Pieces"), Sheet({Box(450, 44, FILL), Box(195, 450, FILL), Box(180, 143, DARK),
                                      Box(188, 58, DARK), Box(640, 30, DARK), Box(48, 23, DARK)})},
        {CharGen("CG_Skills"),
         Sheet({Box(109, 13, FILL, FILL), Box(220, 126, FILL, FILL), PageBackground()})},
        {CharGen("CG_Magic"), Sheet({PageBackground()})},
        {CharGen("CG_Buttons"), ValueButtons()},
        {CharGen("CG_Icons_Profession"), Icons(30)},
        {CharGen("CG_Icons_Race"), Icons(22)},
        {CharGen("CG_Icons_Gender"), Icons(4)},
        {CharGen("CG_Icons_Base"), Icons(6)},
    };
    AddLargePortraits(&files);
    return files;
}
