/*
 * Draws the lock and trap panels' pictures in memory as plain coloured rectangles and pairs the
 * encoded bytes with their paths. BuildDemoLockAndTrapImages lists the files; Uniform, Tumblers
 * and Backgrounds only choose frame sizes, and Sized draws the frames and encodes them with
 * PanelPalette. No state is kept between calls, but the order of the sizes within a file decides
 * each frame's number and colour.
 */
#include "demo/DemoLocksAndTraps.h"

#include "platform/ImageWriters.h"

namespace
{
constexpr UINT32 FIRST_COLOUR = 1;
constexpr UINT32 COLOURS = 254;
// Fills use indexes 1 to 254, so the rim never meets a fill. With COLOURS at 255, frame 254 would
// be filled with the rim's own colour.
constexpr UINT8 RIM = 255;
constexpr UINT16 BAND_HEIGHT = 92;
constexpr UINT16 INFO_WIDTH = 188;
constexpr UINT16 MIDDLE_WIDTH = 276;
constexpr UINT16 BUTTONS_WIDTH = 130;
constexpr UINT16 BUTTON_SIZE = 28;
constexpr UINT16 PIN_WIDTH = 20;
constexpr UINT16 PIN_HEIGHT = 40;
constexpr UINT16 CASE_WIDTH = 14;
constexpr UINT16 CASE_HEIGHT = 74;
constexpr UINT16 GLOW_WIDTH = 26;
constexpr UINT16 GLOW_HEIGHT = 48;
constexpr UINT16 PIN_FRAMES = 16;
constexpr UINT16 GLOW_FRAMES = 7;
constexpr UINT16 DEVICE_WIDTH = 26;
constexpr UINT16 DEVICE_HEIGHT = 40;
constexpr UINT16 DEVICE_FRAMES = 32;
constexpr UINT16 RESULT_FRAMES = 3;
constexpr UINT16 KNOCK_GLOW_WIDTH = 132;
constexpr UINT16 KNOCK_GLOW_HEIGHT = 30;
constexpr UINT16 BAR_WIDTH = 120;
constexpr UINT16 BAR_HEIGHT = 10;

// Multiples of the index modulo 180 keep each channel within a byte: the highest red is 60 + 179 =
// 239. Colour 1 comes out as 113, 79, 137. Entry 0 keeps its zeros, as no frame here uses it.
Palette256 PanelPalette()
{
    Palette256 palette{};
    for (UINT32 i = 0; i < COLOURS; ++i)
    {
        const UINT32 c = FIRST_COLOUR + i;
        palette[c] = PaletteEntry{static_cast<UINT8>(60 + (c * 53) % 180),
                                  static_cast<UINT8>(50 + (c * 29) % 180),
                                  static_cast<UINT8>(40 + (c * 97) % 180), 0};
    }
    palette[RIM] = PaletteEntry{210, 190, 120, 0};
    return palette;
}

// Frames of the given sizes, frame f filled with colour f inside a rim.
std::vector<UINT8> Sized(const std::vector<std::pair<UINT16, UINT16>>& sizes)
{
    std::vector<DvciFrameSource> frames;
    UINT16 f = 0;
    for (const auto& [usWidth, usHeight] : sizes)
    {
        DvciFrameSource frame{0, 0, usWidth, usHeight, {}};
        // f counts on across the sizes: frame 0 gets colour 1, frame 253 colour 254, and frame 254
        // starts again at 1.
        frame.indexes.assign(size_t(usWidth) * usHeight,
                             static_cast<UINT8>(FIRST_COLOUR + f++ % COLOURS));
        for (UINT16 y = 0; y < usHeight; ++y)
            for (UINT16 x = 0; x < usWidth; ++x)
                if (x == 0 || y == 0 || x + 1 == usWidth || y + 1 == usHeight)
                    frame.indexes[size_t(y) * usWidth + x] = RIM;
        frames.push_back(std::move(frame));
    }
    return WriteDvciFrames(PanelPalette(), frames);
}

std::vector<UINT8> Uniform(UINT16 usCount, UINT16 usWidth, UINT16 usHeight)
{
    return Sized(std::vector<std::pair<UINT16, UINT16>>(usCount, {usWidth, usHeight}));
}

// The case column, four looks per pin height, then the glow's seven phases.
std::vector<UINT8> Tumblers()
{
    // The order fixes the frame numbers: 0 is the case, 1 to 16 the pins, 17 to 23 the glow.
    // Another pin count would shift the glow.
    std::vector<std::pair<UINT16, UINT16>> sizes{{CASE_WIDTH, CASE_HEIGHT}};
    sizes.insert(sizes.end(), PIN_FRAMES, {PIN_WIDTH, PIN_HEIGHT});
    sizes.insert(sizes.end(), GLOW_FRAMES, {GLOW_WIDTH, GLOW_HEIGHT});
    return Sized(sizes);
}

std::vector<UINT8> Backgrounds()
{
    return Sized(
        {{INFO_WIDTH, BAND_HEIGHT}, {MIDDLE_WIDTH, BAND_HEIGHT}, {BUTTONS_WIDTH, BAND_HEIGHT}});
}

// Both separators are added here, so zFolder is passed without any.
DemoFile File(const char* zFolder, const char* zName, std::vector<UINT8> bytes)
{
    return {std::string("Data\\") + zFolder + "\\" + zName, std::move(bytes)};
}
} // namespace

std::vector<DemoFile> BuildDemoLockAndTrapImages()
{
    constexpr const char* LOCKS = "Locks And Traps";
    return {
        File(LOCKS, "LockPickMockup.dvg", Uniform(1, INFO_WIDTH, BAND_HEIGHT)),
        File(LOCKS, "lockpick_tumblers.dvg", Tumblers()),
        File(LOCKS, "lockpick_bottompanel.dvg", Backgrounds()),
        File(LOCKS, "lockpick_bashbutton.dvg", Uniform(16, BUTTON_SIZE, BUTTON_SIZE)),
        File(LOCKS, "traps_bottompanel.dvg", Backgrounds()),
        File(LOCKS, "traps_deviceicons.dvg", Uniform(DEVICE_FRAMES, DEVICE_WIDTH, DEVICE_HEIGHT)),
        File(LOCKS, "traps_devicehighlight.dvg",
             Uniform(RESULT_FRAMES, DEVICE_WIDTH, DEVICE_HEIGHT)),
        File(LOCKS, "traps_buttonglow.dvg",
             Uniform(GLOW_FRAMES, KNOCK_GLOW_WIDTH, KNOCK_GLOW_HEIGHT)),
        File(LOCKS, "inspecting_bar.dvg", Uniform(1, BAR_WIDTH, BAR_HEIGHT)),
        File("Main Interface", "confirmation_buttons.dvg", Uniform(8, BUTTON_SIZE, BUTTON_SIZE)),
    };
}
