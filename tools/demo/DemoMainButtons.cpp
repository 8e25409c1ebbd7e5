/*
 * Draws the main screen's button sheets and icons in memory and returns them with their paths.
 * Frames makes sheets of equal, rimmed frames, while Sized makes rimless pieces of differing
 * sizes; both encode with ButtonPalette. BuildDemoMainButtonImages first lists the files of the
 * main interface folder through File, then lets AddIcons append the icons, which lie in folders of
 * their own.
 */
#include "demo/DemoMainButtons.h"

#include "platform/ImageWriters.h"

namespace
{
constexpr UINT32 FIRST_COLOUR = 1;
constexpr UINT32 COLOURS = 254;
constexpr UINT8 RIM = 255;

// The remainder stays below 200, so no channel passes 40 + 199 = 239 and the cast to a byte loses
// nothing. Colour 1 comes out as 77, 111, 153. The rim has the last entry to itself, outside the
// range the loop fills.
Palette256 ButtonPalette()
{
    Palette256 palette{};
    for (UINT32 i = 0; i < COLOURS; ++i)
    {
        const UINT32 c = FIRST_COLOUR + i;
        palette[c] = PaletteEntry{static_cast<UINT8>(40 + (c * 37) % 200),
                                  static_cast<UINT8>(40 + (c * 71) % 200),
                                  static_cast<UINT8>(40 + (c * 113) % 200), 0};
    }
    palette[RIM] = PaletteEntry{220, 200, 140, 0};
    return palette;
}

// Frame f is filled with colour f (wrapping), inside a rim of its own.
std::vector<UINT8> Frames(UINT16 usCount, UINT16 usWidth, UINT16 usHeight)
{
    std::vector<DvciFrameSource> frames;
    for (UINT16 f = 0; f < usCount; ++f)
    {
        DvciFrameSource frame{0, 0, usWidth, usHeight, {}};
        // The 392 portrait icons are the one sheet here that wraps: frame 253 has colour 254, and
        // frames 254 to 391 take colours 1 to 138 again.
        frame.indexes.assign(size_t(usWidth) * usHeight,
                             static_cast<UINT8>(FIRST_COLOUR + f % COLOURS));
        for (UINT16 y = 0; y < usHeight; ++y)
            for (UINT16 x = 0; x < usWidth; ++x)
                if (x == 0 || y == 0 || x + 1 == usWidth || y + 1 == usHeight)
                    frame.indexes[size_t(y) * usWidth + x] = RIM;
        frames.push_back(std::move(frame));
    }
    return WriteDvciFrames(ButtonPalette(), frames);
}

// Frames of different sizes, each filled with its own colour.
std::vector<UINT8> Sized(const std::vector<std::pair<UINT16, UINT16>>& sizes)
{
    std::vector<DvciFrameSource> frames;
    UINT16 f = 0;
    for (const auto& [usWidth, usHeight] : sizes)
    {
        DvciFrameSource frame{0, 0, usWidth, usHeight, {}};
        // f rises once per size, so the four submenu bar pieces get colours 1 to 4 in list order.
        frame.indexes.assign(size_t(usWidth) * usHeight,
                             static_cast<UINT8>(FIRST_COLOUR + f++ % COLOURS));
        frames.push_back(std::move(frame));
    }
    return WriteDvciFrames(ButtonPalette(), frames);
}

// Ends in a separator, so File can append the bare name.
constexpr const char* MAIN = "Data\\Main Interface\\";

DemoFile File(const char* zName, std::vector<UINT8> bytes)
{
    return {std::string(MAIN) + zName, std::move(bytes)};
}

// The condition and enchantment icons the condition buttons show.
void AddIcons(std::vector<DemoFile>* pFiles)
{
    // These strings become file names, so their spelling and underscores matter.
    static const char* const CONDITIONS[] = {
        "Drained",  "Diseased",  "Irritated",   "Nauseated", "Slowed", "Afraid",   "Poisoned",
        "Silenced", "Hexed",     "Infatuated",  "Insane",    "Blind",  "Turncoat", "Webbed",
        "Asleep",   "Paralyzed", "Unconscious", "Dead",      "Missing"};
    static const char* const ENCHANTMENTS[] = {"Wyrmlin_Breath", "Guardian_Angel", "Razor_Cloak",
                                               "Eye4Eye",        "Haste",          "Super_Man",
                                               "Body_Stone"};
    // Each icon is a file with a single frame, so all are filled with colour 1 and differ by path
    // alone. The rim leaves 13 by 13 pixels of fill. The list is appended to, never cleared, and
    // pFiles must not be null.
    for (const char* zName : CONDITIONS)
        pFiles->push_back(
            {std::string("Data\\Icons\\Conditions\\") + zName + ".dvg", Frames(1, 15, 15)});
    for (const char* zName : ENCHANTMENTS)
        pFiles->push_back(
            {std::string("Data\\Icons\\Enchantments\\") + zName + ".dvg", Frames(1, 15, 15)});
}
} // namespace

std::vector<DemoFile> BuildDemoMainButtonImages()
{
    // Kept in a variable rather than returned directly, because AddIcons adds its 26 files after
    // these 20. In each Frames call the numbers are frame count, width and height, so the first
    // sheet has 45 frames of 28 by 26.
    std::vector<DemoFile> files = {
        File("icons_standard.dvg", Frames(45, 28, 26)),
        File("icon_combat_toggle.dvg", Frames(8, 30, 26)),
        File("main_scroll_arrows.dvg", Frames(8, 22, 20)),
        File("options_disk.dvg", Frames(4, 30, 30)),
        File("attack_confirm.dvg", Frames(4, 28, 28)),
        File("combat_stop.dvg", Frames(4, 28, 28)),
        File("cont_start.dvg", Frames(4, 28, 28)),
        File("cont_toggle.dvg", Frames(4, 28, 28)),
        File("cont_pending.dvg", Frames(4, 28, 28)),
        File("main_roof_buttons.dvg", Frames(12, 28, 15)),
        File("main_layout_arrows.dvg", Frames(24, 22, 22)),
        File("main_roof.dvg", Sized({{640, 17}})),
        File("main_submenu_bar.dvg", Sized({{47, 28}, {66, 28}, {85, 28}, {103, 28}})),
        File("icons_submenu.dvg", Frames(192, 18, 18)),
        File("icons_portrait.dvg", Frames(392, 20, 20)),
        File("icons_portrait_shield.dvg", Frames(1, 12, 12)),
        File("icons_portrait_jewels.dvg", Frames(15, 10, 10)),
        File("CombatPortraitPanel.dvg", Sized({{82, 74}})),
        File("leveling_button.dvg", Frames(5, 18, 18)),
        File("cond_icon_rim_wide.dvg", Frames(2, 19, 19)),
    };
    AddIcons(&files);
    return files;
}
