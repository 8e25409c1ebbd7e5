#include "demo/DemoReview.h"

#include <cstdio>
#include <string>
#include <vector>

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
constexpr UINT8 CAPTION_INK = 8;
constexpr size_t FRAMES_PER_BUTTON = 5;

// The captions of a button sheet's groups of five frames, in frame order.
using ReviewCaptions = std::vector<const char*>;
// The page buttons: items, statistics, spells, skills.
const ReviewCaptions PAGE_BUTTON_CAPTIONS = {"Items", "Stats", "Spells", "Skills"};
// The item action buttons: examine, split, merge, use, drop, the class
// ability, the identifying spell, the member spell.
const ReviewCaptions ACTION_BUTTON_CAPTIONS = {"Look", "Split", "Merge", "Use",
                                               "Drop", "Skill", "Ident", "Cure"};

Palette256 ReviewPalette()
{
    Palette256 palette{};
    palette[FILL] = PaletteEntry{60, 52, 44, 0};
    palette[RIM] = PaletteEntry{130, 110, 76, 0};
    palette[LIT] = PaletteEntry{210, 180, 96, 0};
    palette[DARK] = PaletteEntry{30, 26, 22, 0};
    palette[RED] = PaletteEntry{170, 40, 30, 0};
    palette[GREEN] = PaletteEntry{50, 150, 60, 0};
    palette[BLUE] = PaletteEntry{50, 80, 170, 0};
    palette[CAPTION_INK] = PaletteEntry{250, 240, 210, 0};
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
    return WriteDvciFrames(ReviewPalette(), frames);
}

// Button frames in the order the buttons use them: every fifth frame of a
// group is the disabled one, the second the selected one.
std::vector<UINT8> Buttons(UINT16 usWidth, UINT16 usHeight, size_t uiFrames,
                           const ReviewCaptions& captions = {})
{
    constexpr UINT8 FILLS[5] = {FILL, LIT, GREEN, LIT, DARK};
    std::vector<DvciFrameSource> frames;
    for (size_t f = 0; f < uiFrames; ++f)
    {
        DvciFrameSource frame = Box(usWidth, usHeight, FILLS[f % FRAMES_PER_BUTTON]);
        if (f / FRAMES_PER_BUTTON < captions.size())
            DrawDemoCaption(&frame, captions[f / FRAMES_PER_BUTTON], {CAPTION_INK, DARK, 11});
        frames.push_back(std::move(frame));
    }
    return Sheet(frames);
}

std::vector<UINT8> Same(UINT16 usWidth, UINT16 usHeight, size_t uiFrames, UINT8 ubFill,
                        UINT8 ubRim = RIM)
{
    return Sheet(std::vector<DvciFrameSource>(uiFrames, Box(usWidth, usHeight, ubFill, ubRim)));
}

// A 16-bit surface picture (the small portraits are surfaces): a colour
// with a lighter rim.
std::vector<UINT8> Picture(UINT16 usWidth, UINT16 usHeight, UINT8 ubFill)
{
    const auto rgb565 = [](const PaletteEntry& c) {
        return static_cast<UINT16>(((c.ubRed >> 3) << 11) | ((c.ubGreen >> 2) << 5) |
                                   (c.ubBlue >> 3));
    };
    const Palette256 palette = ReviewPalette();
    const DvciFrameSource box = Box(usWidth, usHeight, ubFill, LIT);
    std::vector<UINT16> pixels;
    pixels.reserve(box.indexes.size());
    for (UINT8 ubIndex : box.indexes)
        pixels.push_back(rgb565(palette[ubIndex]));
    return WriteDvciRgbPicture(usWidth, usHeight, pixels);
}

std::string Review(const char* zName)
{
    return std::string("Data\\Review\\") + zName + ".dvg";
}

// Frame 0 the block behind the portraits, 1-8 the empty small portraits,
// 9 the large portrait's frame.
std::vector<UINT8> CommonCorner()
{
    std::vector<DvciFrameSource> frames{Box(310, 165, FILL)};
    for (int n = 0; n < 8; ++n)
        frames.push_back(Box(46, 37, DARK));
    frames.push_back(Box(90, 72, CLEAR, LIT));
    return Sheet(frames);
}

// The highlight rims of the slots: per equipment slot four frames from its
// base, then the hover (48) and cursed (50) rims of the item boxes.
std::vector<UINT8> ItemHighlights()
{
    struct Base
    {
        int iFrame;
        UINT16 w, h;
    };
    const Base BASES[] = {{0, 45, 57},  {4, 57, 58},  {8, 34, 101}, {12, 34, 101},
                          {16, 34, 77}, {20, 26, 58}, {24, 34, 72}, {28, 34, 72},
                          {32, 35, 43}, {36, 40, 40}, {40, 40, 40}, {44, 38, 73}};
    std::vector<DvciFrameSource> frames(51, Box(46, 54, CLEAR, LIT));
    for (const Base& b : BASES)
        for (int f = 0; f < 4; ++f)
            frames[size_t(b.iFrame + f)] =
                Box(UINT16(b.w + 4), UINT16(b.h + 4), CLEAR, f == 3 ? RIM : (f == 2 ? RED : LIT));
    frames[50] = Box(46, 54, CLEAR, RED);
    return Sheet(frames);
}

std::vector<UINT8> PageSheet(std::vector<DvciFrameSource> frames)
{
    return Sheet(frames);
}

void AddSmallPortraits(std::vector<DemoFile>* pFiles)
{
    const char* const RACES[] = {"hum", "elf", "dwa", "gno", "hob", "fai",
                                 "liz", "wyr", "mir", "lup", "gla"};
    const UINT8 FILLS[] = {BLUE, GREEN, RED};
    int n = 0;
    char zName[64];
    for (const char* zRace : RACES)
        for (char cSex : {'m', 'f'})
            for (char cVariant : {'d', 'e', 'f'})
            {
                std::snprintf(zName, sizeof(zName), "Data\\Portraits\\Small\\S%s%c%c.dvg", zRace,
                              cSex, cVariant);
                pFiles->push_back({zName, Picture(44, 35, FILLS[n++ % 3])});
            }
    for (int i = 1; i <= 14; ++i)
    {
        std::snprintf(zName, sizeof(zName), "Data\\Portraits\\Small\\SRecruit%02d.dvg", i);
        pFiles->push_back({zName, Picture(44, 35, GREEN)});
    }
}

void AddBodyPictures(std::vector<DemoFile>* pFiles)
{
    const char* const RACES[] = {"human",  "elf",     "dwarf",  "gnome", "hobbit", "fairy",
                                 "lizard", "wyrmlin", "mirrow", "lupar", "glaven"};
    for (const char* zRace : RACES)
        for (const char* zSex : {"_m", "_f"})
            pFiles->push_back({Review((std::string("statue_") + zRace + zSex).c_str()),
                               Same(116, 285, 1, DARK, CLEAR)});
    for (const char* zName :
         {"statue_Quillet", "statue_Kzeth", "statue_Rudivi", "statue_Vorrak", "statue_Android"})
        pFiles->push_back({Review(zName), Same(116, 285, 1, DARK, CLEAR)});
}

// The travelling-spell icon beside the large portrait (the condition and
// enchantment icons are the main screen's, which this screen shares).
void AddIcons(std::vector<DemoFile>* pFiles)
{
    pFiles->push_back(
        {"Data\\Icons\\TravelingSpells\\armor_plate.dvg", Same(14, 14, 1, GREEN, LIT)});
}

void AddMainInterfacePieces(std::vector<DemoFile>* pFiles)
{
    const auto main = [](const char* zName)
    { return std::string("Data\\Main Interface\\") + zName + ".dvg"; };
    pFiles->push_back({main("leftplug"), Same(14, 14, 1, DARK)});
    pFiles->push_back({main("rightplug"), Same(14, 14, 1, DARK)});
    pFiles->push_back({main("HealthBar"), Same(4, 45, 1, RED, RED)});
    pFiles->push_back({main("StaminaBar"), Same(4, 45, 1, GREEN, GREEN)});
    pFiles->push_back({main("MagicBar"), Same(4, 45, 1, BLUE, BLUE)});
    pFiles->push_back({main("HealthBarWide"), Same(5, 45, 1, RED, RED)});
    pFiles->push_back({main("StaminaBarWide"), Same(5, 45, 1, GREEN, GREEN)});
    pFiles->push_back({main("MagicBarWide"), Same(5, 45, 1, BLUE, BLUE)});
    pFiles->push_back({main("condition_highlight"), Same(16, 16, 1, CLEAR, LIT)});
    pFiles->push_back(
        {main("main_column_info_normal"),
         Sheet({Box(20, 72, FILL), Box(24, 72, FILL), Box(20, 72, FILL), Box(24, 72, FILL)})});
    // The level-up button is the main screen's (DemoMainButtons).
}
} // namespace

std::vector<DemoFile> BuildDemoReviewImages()
{
    std::vector<DemoFile> files = {
        {Review("CommonCorner"), CommonCorner()},
        {Review("BottomButtonBar"), Same(640, 30, 1, DARK)},
        {Review("ReviewPageButtons"), Buttons(44, 30, 20, PAGE_BUTTON_CAPTIONS)},
        {Review("ReviewItemButtons"), Buttons(44, 30, 40, ACTION_BUTTON_CAPTIONS)},
        {Review("dismiss_button"), Buttons(23, 16, 5)},
        {Review("ReviewItemPage"), PageSheet({Box(330, 165, FILL), Box(113, 285, FILL),
                                              Box(365, 285, FILL), Box(162, 285, FILL)})},
        {Review("ReviewItemHighlights"), ItemHighlights()},
        {Review("PortraitExit"), Same(90, 72, 1, CLEAR, RED)},
        {Review("SmallPortraitHighlight"),
         Sheet({Box(44, 35, CLEAR, LIT), Box(44, 35, CLEAR, GREEN)})},
        {Review("ReviewGoldIcon"), Same(20, 20, 1, LIT)},
        {Review("ItemUsableBackground"), Same(46, 54, 1, RED)},
        {Review("ItemUnidentifiedOverlay"), Same(12, 12, 10, BLUE, LIT)},
        {Review("AC_Ovals"), Same(21, 14, 1, DARK, LIT)},
        {Review("Leveling_bar"), Same(103, 12, 1, GREEN)},
        {Review("InventorySwapButtons"), Buttons(28, 24, 12)},
        {Review("InventoryFilterButtons"), Buttons(24, 24, 45)},
        {Review("reviewscreen_popups"), Same(310, 165, 1, FILL)},
        // The information toggle, its buttons and the combat information
        // panel's three backgrounds (weapons; resistances without and with
        // a twelfth row).
        {Review("commod_button_bar"), Same(24, 45, 1, DARK)},
        {Review("commod_buttons"), Buttons(20, 20, 20)},
        {Review("commod_back"),
         Sheet({Box(330, 165, FILL), Box(330, 165, FILL, LIT), Box(330, 165, FILL, GREEN)})},
        {Review("ReviewMagicPage"), PageSheet({Box(330, 165, FILL), Box(330, 165, FILL),
                                               Box(640, 285, FILL), Box(210, 135, DARK)})},
        {Review("ReviewSkillsPage"), PageSheet({Box(330, 165, FILL), Box(330, 165, FILL),
                                                Box(640, 285, FILL), Box(109, 13, DARK)})},
        {Review("ReviewStatsPage"), PageSheet({Box(330, 165, FILL), Box(640, 285, FILL)})},
        {Review("ReviewSkillsIcons"), Same(20, 20, 5, LIT)},
        {Review("ReviewFXFilters"), Buttons(24, 24, 18)},
        {Review("SecondaryOccupied"), Same(34, 72, 1, DARK, RED)},
    };
    AddSmallPortraits(&files);
    AddBodyPictures(&files);
    AddIcons(&files);
    AddMainInterfacePieces(&files);
    // The small realm icons of the information block: the frame after the
    // longest animation is the one of a realm without spell points.
    for (const char* zRealm : {"fire", "water", "air", "earth", "mental", "divine"})
        files.push_back({std::string("Data\\Spell Casting\\") + zRealm + "_realm.dvg",
                         Same(20, 20, 25, BLUE, LIT)});
    // The pictures of the demo's items: slot, equipment and weapon-box frames.
    for (const char* zItem : {"Dagger", "LongSword", "LongBow", "Wand", "Arrow", "Key",
                              "RoundShield", "LeatherHelm", "RedPotion"})
        files.push_back({std::string("Data\\Items\\") + zItem + ".dvg",
                         Sheet({Box(40, 38, LIT), Box(30, 60, LIT), Box(16, 20, LIT)})});
    return files;
}
