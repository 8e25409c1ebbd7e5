#include "demo/DemoMainScreen.h"

#include "platform/ImageWriters.h"
#include "ui/VideoObjectManager.h"

namespace
{
constexpr UINT16 PANEL_HEIGHT = 92; // rows 358 to 449
constexpr UINT16 PANEL_END_WIDTH = 23;
constexpr UINT16 RADAR_WIDTH = 105;
constexpr UINT16 MESSAGE_WIDTH = 384;
constexpr UINT16 FORMATION_WIDTH = 104;
constexpr UINT16 TAB_WIDTH = 120;
constexpr UINT16 TAB_HEIGHT = 14;
constexpr UINT16 TAB_FRAMES = 3; // one per tab that can be in front
constexpr UINT16 ROUND_BAR_WIDTH = 286;
constexpr UINT16 ROUND_BAR_HEIGHT = 10;

constexpr UINT8 FILL = 1;
constexpr UINT8 RIM = 2;
constexpr UINT8 LIT = 3;

Palette256 PanelPalette()
{
    Palette256 palette{};
    palette[FILL] = PaletteEntry{52, 46, 40, 0};
    palette[RIM] = PaletteEntry{120, 100, 70, 0};
    palette[LIT] = PaletteEntry{200, 170, 90, 0};
    return palette;
}

// A filled rectangle with a one-pixel rim; every pixel opaque, so that the
// panel covers the view behind it.
DvciFrameSource Framed(UINT16 usWidth, UINT16 usHeight, UINT8 ubFill)
{
    DvciFrameSource frame{0, 0, usWidth, usHeight, {}};
    frame.indexes.assign(size_t(usWidth) * usHeight, ubFill);
    for (UINT16 y = 0; y < usHeight; ++y)
        for (UINT16 x = 0; x < usWidth; ++x)
            if (x == 0 || y == 0 || x + 1 == usWidth || y + 1 == usHeight)
                frame.indexes[size_t(y) * usWidth + x] = RIM;
    return frame;
}

std::vector<UINT8> PanelImage(UINT16 usWidth, UINT16 usHeight, UINT8 ubFill)
{
    return WriteDvciFrames(PanelPalette(), {Framed(usWidth, usHeight, ubFill)});
}

// The bar's background pieces: the panel's two ends, then the pieces behind
// the options disk, the combat control, the left buttons, the scroll arrows,
// the status plate, the party buttons and the combat toggle (out of combat,
// in combat).
std::vector<UINT8> BottomBar()
{
    constexpr UINT16 BAR_HEIGHT = 30;
    const std::pair<UINT16, UINT16> sizes[] = {{PANEL_END_WIDTH, PANEL_HEIGHT},
                                               {PANEL_END_WIDTH, PANEL_HEIGHT},
                                               {30, BAR_HEIGHT},
                                               {30, BAR_HEIGHT},
                                               {166, BAR_HEIGHT},
                                               {51, BAR_HEIGHT},
                                               {185, BAR_HEIGHT},
                                               {82, BAR_HEIGHT},
                                               {96, BAR_HEIGHT},
                                               {96, BAR_HEIGHT}};
    std::vector<DvciFrameSource> frames;
    for (const auto& [usWidth, usHeight] : sizes)
        frames.push_back(Framed(usWidth, usHeight, FILL));
    return WriteDvciFrames(PanelPalette(), frames);
}

// Three tabs side by side; frame n lights tab n.
std::vector<UINT8> Tabs()
{
    const UINT16 usTab = TAB_WIDTH / TAB_FRAMES;
    std::vector<DvciFrameSource> frames;
    for (UINT16 f = 0; f < TAB_FRAMES; ++f)
    {
        DvciFrameSource frame = Framed(TAB_WIDTH, TAB_HEIGHT, FILL);
        for (UINT16 y = 1; y + 1 < TAB_HEIGHT; ++y)
            for (UINT16 x = f * usTab + 1; x + 1 < (f + 1) * usTab; ++x)
                frame.indexes[size_t(y) * TAB_WIDTH + x] = LIT;
        frames.push_back(frame);
    }
    return WriteDvciFrames(PanelPalette(), frames);
}
// ---- the pause banner and the rest's picture
constexpr INT32 IMAGE_PAUSED_BACKGROUND = 169;
constexpr INT32 IMAGE_CAMPING_SCREEN = 480;
constexpr UINT16 BANNER_WIDTH = 286;
constexpr UINT16 BANNER_HEIGHT = 20;
constexpr UINT16 SCREEN_WIDTH = 640;
constexpr UINT16 SCREEN_HEIGHT = 480;

const char* GamePathOfImage(INT32 iImage)
{
    return ImageTableFile(ImageTableRow(static_cast<UINT32>(iImage)).uiFirstFile).zPath;
}

// A night sky over a camp fire: dark blue above, the fire's glow below.
std::vector<UINT8> CampingPicture()
{
    constexpr UINT16 SKY = (2 << 11) | (4 << 5) | 10;
    constexpr UINT16 GROUND = (6 << 11) | (8 << 5) | 3;
    constexpr UINT16 FIRE = (31 << 11) | (36 << 5) | 4;
    constexpr INT32 HORIZON = 300;
    constexpr INT32 FIRE_X = 320;
    constexpr INT32 FIRE_Y = 360;
    constexpr INT32 FIRE_RADIUS = 24;
    std::vector<UINT16> pixels(size_t(SCREEN_WIDTH) * SCREEN_HEIGHT, SKY);
    for (INT32 y = HORIZON; y < SCREEN_HEIGHT; ++y)
        for (INT32 x = 0; x < SCREEN_WIDTH; ++x)
        {
            const INT32 dx = x - FIRE_X;
            const INT32 dy = y - FIRE_Y;
            const bool fFire = dx * dx + dy * dy <= FIRE_RADIUS * FIRE_RADIUS;
            pixels[size_t(y) * SCREEN_WIDTH + x] = fFire ? FIRE : GROUND;
        }
    return WriteDvciRgbPicture(SCREEN_WIDTH, SCREEN_HEIGHT, pixels);
}
} // namespace

std::vector<DemoFile> BuildDemoMainScreenImages()
{
    return {
        {"Data\\Main Interface\\main_bottom_bar.dvg", BottomBar()},
        {"Data\\Main Interface\\main_radar_back.dvg", PanelImage(RADAR_WIDTH, PANEL_HEIGHT, FILL)},
        {"Data\\Main Interface\\main_textbox_back.dvg",
         PanelImage(MESSAGE_WIDTH, PANEL_HEIGHT, FILL)},
        {"Data\\Main Interface\\small_formation_back.dvg",
         PanelImage(FORMATION_WIDTH, PANEL_HEIGHT, FILL)},
        {"Data\\Main Interface\\main_textbox_tabs.dvg", Tabs()},
        {"Data\\Main Interface\\progressbar.dvg",
         PanelImage(ROUND_BAR_WIDTH, ROUND_BAR_HEIGHT, LIT)},
        {GamePathOfImage(IMAGE_PAUSED_BACKGROUND), PanelImage(BANNER_WIDTH, BANNER_HEIGHT, FILL)},
        {GamePathOfImage(IMAGE_CAMPING_SCREEN), CampingPicture()},
    };
}
