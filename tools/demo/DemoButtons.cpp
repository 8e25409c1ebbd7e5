#include "demo/DemoButtons.h"

#include "platform/ImageWriters.h"

namespace
{
// Every border piece is a square of this size; frame 8's first pixel is the
// face colour.
constexpr UINT16 PIECE_SIZE = 4;
constexpr UINT16 BORDER_PIECES = 8;
constexpr UINT8 FACE_INDEX = 1;
constexpr UINT8 LIGHT_INDEX = 2;
constexpr UINT8 DARK_INDEX = 3;

struct ButtonLook
{
    const char* zPath;
    PaletteEntry face;
    bool fPressed; // the light edge at the bottom right
};

// Pieces 0 to 2 are the top row, 3 and 4 the sides, 5 to 7 the bottom row.
bool PieceIsLight(UINT16 usPiece, bool fPressed)
{
    const bool fTopOrLeft = usPiece <= 3 || usPiece == 5;
    return fTopOrLeft != fPressed;
}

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
    frames.push_back({0, 0, PIECE_SIZE, PIECE_SIZE,
                      std::vector<UINT8>(size_t(PIECE_SIZE) * PIECE_SIZE, FACE_INDEX)});
    return WriteDvciFrames(palette, frames);
}
} // namespace

std::vector<DemoFile> BuildDemoButtonSet()
{
    static const ButtonLook LOOKS[] = {
        {"Data\\Message Box\\GENBUTN.DVG", {150, 120, 80, 0}, false},
        {"Data\\Message Box\\GENBUTN2.DVG", {120, 95, 60, 0}, true},
        {"Data\\Message Box\\GENBUTN3.DVG", {175, 145, 100, 0}, false},
        {"Data\\Message Box\\GENBUTN4.DVG", {140, 115, 75, 0}, true},
    };
    std::vector<DemoFile> files;
    for (const ButtonLook& look : LOOKS)
        files.push_back({look.zPath, ButtonImage(look)});
    return files;
}
