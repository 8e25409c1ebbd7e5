/*
 * Draws button, border, scroll and dialog pictures in code and returns them as pairs of game path
 * and encoded bytes; nothing is written to disk here. Each picture starts as frames of palette
 * indexes, which WriteDvciFrames packs together with the palette that gives those indexes their
 * colours. The two public builders share ButtonImage for bordered looks, while captioned buttons
 * are filled first and then drawn over by DrawDemoCaption. BuildDemoFiles sets the caption font
 * directory before it calls either builder.
 */
#include "demo/DemoButtons.h"

#include "demo/DemoFonts.h"
#include "platform/ImageWriters.h"

namespace
{
// Every border piece is a square of this size; frame 8's first pixel is the
// face colour.
constexpr UINT16 PIECE_SIZE = 4;
constexpr UINT16 BORDER_PIECES = 8;
// These indexes only have meaning with the palettes filled in ButtonImage and BuildDemoButtonSet;
// the dialog images below use the same numbers for other colours.
constexpr UINT8 FACE_INDEX = 1;
constexpr UINT8 LIGHT_INDEX = 2;
constexpr UINT8 DARK_INDEX = 3;
constexpr UINT16 MESSAGE_BUTTON_WIDTH = 40;
constexpr UINT16 MESSAGE_BUTTON_HEIGHT = 20;

struct ButtonLook
{
    const char* zPath;
    PaletteEntry face;
    bool fPressed; // the light edge at the bottom right
};

// Pieces 0 to 2 are the top row, 3 and 4 the sides, 5 to 7 the bottom row.
bool PieceIsLight(UINT16 usPiece, bool fPressed)
{
    // Piece 3 is the left side and piece 5 the bottom left corner, so both belong to the lit edge
    // along with the top row.
    const bool fTopOrLeft = usPiece <= 3 || usPiece == 5;
    // The inequality flips the result when pressed: piece 3 is light on a raised button and dark
    // on a pressed one, piece 7 the reverse.
    return fTopOrLeft != fPressed;
}

// The result holds nine frames, and their order is the contract: border pieces 0 to 7 first, then
// the face.
std::vector<UINT8> ButtonImage(const ButtonLook& look)
{
    Palette256 palette{};
    palette[FACE_INDEX] = look.face;
    palette[LIGHT_INDEX] = PaletteEntry{235, 225, 200, 0};
    palette[DARK_INDEX] = PaletteEntry{50, 40, 30, 0};
    std::vector<DvciFrameSource> frames;
    for (UINT16 usPiece = 0; usPiece < BORDER_PIECES; ++usPiece)
    {
        const UINT8 ubIndex = PieceIsLight(usPiece, look.fPressed) ? LIGHT_INDEX : DARK_INDEX;
        frames.push_back({0, 0, PIECE_SIZE, PIECE_SIZE,
                          std::vector<UINT8>(size_t(PIECE_SIZE) * PIECE_SIZE, ubIndex)});
    }
    // Pushed after the loop so that it lands at index 8, right behind the border pieces.
    frames.push_back({0, 0, PIECE_SIZE, PIECE_SIZE,
                      std::vector<UINT8>(size_t(PIECE_SIZE) * PIECE_SIZE, FACE_INDEX)});
    return WriteDvciFrames(palette, frames);
}
} // namespace

std::vector<DemoFile> BuildDemoButtonSet()
{
    // The order is off, on, off-hover, on-hover, so the pressed flag alternates and the hover pair
    // has brighter faces.
    static const ButtonLook LOOKS[] = {
        {"Data\\Message Box\\GENBUTN.DVG", {150, 120, 80, 0}, false},
        {"Data\\Message Box\\GENBUTN2.DVG", {120, 95, 60, 0}, true},
        {"Data\\Message Box\\GENBUTN3.DVG", {175, 145, 100, 0}, false},
        {"Data\\Message Box\\GENBUTN4.DVG", {140, 115, 75, 0}, true},
    };
    std::vector<DemoFile> files;
    for (const ButtonLook& look : LOOKS)
        files.push_back({look.zPath, ButtonImage(look)});
    // The pop-up message box's Ok and Cancel buttons: five states each.
    struct MessageButton
    {
        const char* zPath;
        const char* zCaption;
    };
    for (const MessageButton& button : {MessageButton{"Data\\Message Box\\Ok.dvg", "OK"},
                                        MessageButton{"Data\\Message Box\\Cancel.dvg", "Cancel"}})
    {
        Palette256 palette{};
        palette[FACE_INDEX] = PaletteEntry{150, 120, 80, 0};
        palette[LIGHT_INDEX] = PaletteEntry{250, 240, 215, 0};
        palette[DARK_INDEX] = PaletteEntry{40, 28, 16, 0};
        DvciFrameSource state{
            0, 0, MESSAGE_BUTTON_WIDTH, MESSAGE_BUTTON_HEIGHT,
            std::vector<UINT8>(size_t(MESSAGE_BUTTON_WIDTH) * MESSAGE_BUTTON_HEIGHT, FACE_INDEX)};
        // The caption must be in the frame before the vector below copies it; all five states are
        // therefore the same picture.
        DrawDemoCaption(&state, button.zCaption, {LIGHT_INDEX, DARK_INDEX, 12});
        files.push_back(
            {button.zPath, WriteDvciFrames(palette, std::vector<DvciFrameSource>(5, state))});
    }
    return files;
}

// ---- the dialogs' window, scroll bar and confirmation button images

namespace
{
constexpr UINT16 SCROLL_SIZE = 16;
constexpr UINT16 THUMB_HEIGHT = 12;
constexpr UINT16 TRACK_HEIGHT = 132;
constexpr UINT16 TILE_SIZE = 16;
constexpr UINT16 CONFIRM_WIDTH = 30;
constexpr UINT16 CONFIRM_HEIGHT = 16;
// Indexes into DialogPalette, which the background, the scroll pieces and the confirmation buttons
// share.
constexpr UINT8 TILE_DARK = 1;
constexpr UINT8 TILE_LIGHT = 2;
constexpr UINT8 PIECE_INDEX = 3;
constexpr UINT8 CONFIRM_INK = 4;
constexpr UINT8 CONFIRM_SHADOW = 5;
constexpr UINT16 CONFIRM_STATES = 5;

DvciFrameSource Solid(UINT16 usWidth, UINT16 usHeight, UINT8 ubIndex)
{
    return {0, 0, usWidth, usHeight, std::vector<UINT8>(size_t(usWidth) * usHeight, ubIndex)};
}

Palette256 DialogPalette()
{
    Palette256 palette{};
    palette[TILE_DARK] = PaletteEntry{70, 55, 40, 0};
    palette[TILE_LIGHT] = PaletteEntry{95, 75, 55, 0};
    palette[PIECE_INDEX] = PaletteEntry{200, 180, 130, 0};
    palette[CONFIRM_INK] = PaletteEntry{40, 25, 10, 0};
    palette[CONFIRM_SHADOW] = PaletteEntry{235, 220, 180, 0};
    return palette;
}

// Frame 0 the window's tile, a checker; frame 1 the scroll bars' track.
std::vector<UINT8> DialogBackground()
{
    DvciFrameSource tile{0, 0, TILE_SIZE, TILE_SIZE, {}};
    // Rows are the outer loop because the indexes are stored row by row. Dividing by 4 makes
    // squares of 4 by 4 pixels: x 5, y 2 gives 1 + 0, odd and light, while x 5, y 6 gives 1 + 1,
    // even and dark.
    for (UINT16 y = 0; y < TILE_SIZE; ++y)
        for (UINT16 x = 0; x < TILE_SIZE; ++x)
            tile.indexes.push_back(((x / 4 + y / 4) & 1) ? TILE_LIGHT : TILE_DARK);
    return WriteDvciFrames(DialogPalette(), {tile, Solid(SCROLL_SIZE, TRACK_HEIGHT, TILE_DARK)});
}

// Up arrow 0-3, thumb 4-7, down arrow 8-11: grayed, off, normal, on.
std::vector<UINT8> ScrollPieces()
{
    std::vector<DvciFrameSource> frames;
    // Only the thumb's frames 4 to 7 are 12 pixels high, the arrows' are 16; the four states of a
    // piece look alike.
    for (int f = 0; f < 12; ++f)
        frames.push_back(
            Solid(SCROLL_SIZE, f >= 4 && f < 8 ? THUMB_HEIGHT : SCROLL_SIZE, PIECE_INDEX));
    return WriteDvciFrames(DialogPalette(), frames);
}
} // namespace

std::vector<DemoFile> BuildDemoDialogImages()
{
    const ButtonLook border{"Data\\Dialogs\\DialogBorder.DVG", {90, 70, 50, 0}, false};
    // Frames 0-4 OK, 5-9 Cancel.
    std::vector<DvciFrameSource> confirm(10, Solid(CONFIRM_WIDTH, CONFIRM_HEIGHT, PIECE_INDEX));
    // Captions are drawn in place over the filled frames; frame 4 still reads OK and frame 5 is
    // the first Cancel.
    for (UINT16 f = 0; f < confirm.size(); ++f)
        DrawDemoCaption(&confirm[f], f < CONFIRM_STATES ? "OK" : "Cancel",
                        {CONFIRM_INK, CONFIRM_SHADOW, 11});
    return {
        {border.zPath, ButtonImage(border)},
        {"Data\\Dialogs\\DialogBackground.dvg", DialogBackground()},
        {"Data\\Main Interface\\main_scroll.dvg", ScrollPieces()},
        {"Data\\Dialogs\\popup_confirmationbuttons.dvg", WriteDvciFrames(DialogPalette(), confirm)},
    };
}
