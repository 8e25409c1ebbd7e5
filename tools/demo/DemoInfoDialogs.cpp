/*
 * Draws the images of the information dialogs and the realm animations as flat colours and simple
 * shapes. BuildDemoInfoDialogImages lists the dialog files with their fixed sizes, then adds one
 * animation for each row of REALMS. That table feeds both the palette and the animations, so a
 * realm's position in it links its colour to its frames. The frames are built from Solid and Tile
 * and encoded as DVCI with the palette of InfoPalette, except for the fill texture, which is a
 * PCX.
 */
#include "demo/DemoInfoDialogs.h"

#include <iterator>
#include <string>

#include "platform/ImageWriters.h"

namespace
{
constexpr UINT8 TILE_DARK = 1;
constexpr UINT8 TILE_LIGHT = 2;
constexpr UINT8 PANEL_INDEX = 3;
constexpr UINT8 PIECE_INDEX = 4;
// Realm r has index 10 + r, so the six realms use 10 to 15. New fixed colours must stay out of
// that range.
constexpr UINT8 FIRST_REALM_INDEX = 10;
constexpr UINT16 TILE_SIZE = 16;
constexpr UINT16 TRACK_WIDTH = 16;
constexpr UINT16 REALM_PICTURE_SIZE = 40;
constexpr UINT16 FILL_WIDTH = 640;
constexpr UINT16 FILL_HEIGHT = 480;

struct RealmLook
{
    // Also the file's name under the realms' folder, so changing it changes the path.
    const char* zName;
    UINT16 usFrames;
    PaletteEntry colour;
};
// In realm order, with the frame counts the spell page plays.
constexpr RealmLook REALMS[] = {
    {"Fire", 22, {220, 80, 30, 0}},    {"Water", 18, {40, 90, 210, 0}},
    {"Air", 14, {200, 220, 235, 0}},   {"Earth", 21, {120, 90, 40, 0}},
    {"Mental", 16, {170, 70, 190, 0}}, {"Divine", 24, {240, 215, 90, 0}},
};

Palette256 InfoPalette()
{
    Palette256 palette{};
    palette[TILE_DARK] = PaletteEntry{60, 50, 38, 0};
    palette[TILE_LIGHT] = PaletteEntry{84, 70, 52, 0};
    palette[PANEL_INDEX] = PaletteEntry{40, 32, 24, 0};
    palette[PIECE_INDEX] = PaletteEntry{200, 180, 130, 0};
    for (size_t r = 0; r < std::size(REALMS); ++r)
        palette[FIRST_REALM_INDEX + r] = REALMS[r].colour;
    return palette;
}

DvciFrameSource Solid(UINT16 usWidth, UINT16 usHeight, UINT8 ubIndex)
{
    return {0, 0, usWidth, usHeight, std::vector<UINT8>(size_t(usWidth) * usHeight, ubIndex)};
}

DvciFrameSource Tile()
{
    DvciFrameSource tile{0, 0, TILE_SIZE, TILE_SIZE, {}};
    // Squares of 8 pixels, two by two in a tile, so the pattern runs on without a seam when tiles
    // are laid side by side. Pixel (9, 3) gives 1 + 0, which is odd and therefore light.
    for (UINT16 y = 0; y < TILE_SIZE; ++y)
        for (UINT16 x = 0; x < TILE_SIZE; ++x)
            tile.indexes.push_back(((x / 8 + y / 8) & 1) ? TILE_LIGHT : TILE_DARK);
    return tile;
}

// Frame 0 the window's tile, frame 1 the scroll bar's track.
std::vector<UINT8> InfoPage(UINT16 usTrackHeight)
{
    return WriteDvciFrames(InfoPalette(), {Tile(), Solid(TRACK_WIDTH, usTrackHeight, PANEL_INDEX)});
}

// Tile 0, the professions' and races' panels 1 and 2, the list's panel 3
// and the scroll bar's track 4.
std::vector<UINT8> ItemPage()
{
    return WriteDvciFrames(InfoPalette(),
                           {Tile(), Solid(56, 262, PANEL_INDEX), Solid(56, 262, PANEL_INDEX),
                            Solid(272, 167, PANEL_INDEX), Solid(TRACK_WIDTH, 165, PANEL_INDEX)});
}

// Tile 0, the number boxes 1 to 3, the arrow buttons 4 to 13.
std::vector<UINT8> Sheet(int iFrames, UINT16 usWidth, UINT16 usHeight)
{
    // Frames are flat and take turns, even ones in the piece colour and odd ones in the panel
    // colour, so that neighbours tell apart.
    std::vector<DvciFrameSource> frames;
    for (int f = 0; f < iFrames; ++f)
        frames.push_back(Solid(usWidth, usHeight, (f & 1) ? PANEL_INDEX : PIECE_INDEX));
    return WriteDvciFrames(InfoPalette(), frames);
}

// A square of the realm's colour that grows over the frames.
std::vector<UINT8> RealmAnimation(size_t uiRealm)
{
    std::vector<DvciFrameSource> frames;
    const UINT16 usFrames = REALMS[uiRealm].usFrames;
    for (UINT16 f = 0; f < usFrames; ++f)
    {
        // The frames keep one size and the square grows about its middle, so the animation does
        // not shift while it plays. Index 0 is the ground around it.
        DvciFrameSource frame = Solid(REALM_PICTURE_SIZE, REALM_PICTURE_SIZE, 0);
        // Half the square's side. Fire, with 22 frames, goes from 2 to 2 + 21 * 18 / 22 = 19, a
        // square of 38 pixels, so it stays within the 40 pixel frame. The product must come before
        // the division: 18 / 22 in whole numbers is 0 and nothing would grow.
        const int iHalf = 2 + f * (REALM_PICTURE_SIZE / 2 - 2) / usFrames;
        for (int y = REALM_PICTURE_SIZE / 2 - iHalf; y < REALM_PICTURE_SIZE / 2 + iHalf; ++y)
            for (int x = REALM_PICTURE_SIZE / 2 - iHalf; x < REALM_PICTURE_SIZE / 2 + iHalf; ++x)
                frame.indexes[size_t(y) * REALM_PICTURE_SIZE + x] =
                    static_cast<UINT8>(FIRST_REALM_INDEX + uiRealm);
        frames.push_back(frame);
    }
    return WriteDvciFrames(InfoPalette(), frames, true);
}

std::vector<UINT8> FillTexture()
{
    // One index a pixel, row by row, for the whole 640 by 480 picture.
    std::vector<UINT8> indexes(size_t(FILL_WIDTH) * FILL_HEIGHT, PANEL_INDEX);
    return WritePcx(InfoPalette(), FILL_WIDTH, FILL_HEIGHT, indexes);
}
} // namespace

std::vector<DemoFile> BuildDemoInfoDialogImages()
{
    std::vector<DemoFile> files = {
        {"Data\\Dialogs\\popup_spellinfo.dvg", InfoPage(185)},
        {"Data\\Dialogs\\popup_monsterinfo.dvg", InfoPage(185)},
        {"Data\\Dialogs\\popup_iteminfo.dvg", ItemPage()},
        {"Data\\Dialogs\\iteminfo_tabbutton.dvg", Sheet(10, 24, 26)},
        {"Data\\Dialogs\\icons_profession.dvg", Sheet(30, 24, 27)},
        {"Data\\Dialogs\\icons_race.dvg", Sheet(32, 24, 27)},
        // The quantity page is the split dialog's sheet, popup_splititem.dvg.
        {"Data\\Main Interface\\basic_fill_texture.pcx", FillTexture()},
    };
    // A row added to REALMS gets its file here and its colour in InfoPalette with no other change.
    for (size_t r = 0; r < std::size(REALMS); ++r)
        files.push_back(
            {std::string("Data\\Flics\\Realms\\") + REALMS[r].zName + ".dvg", RealmAnimation(r)});
    return files;
}
