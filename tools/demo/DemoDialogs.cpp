#include "demo/DemoDialogs.h"

#include <utility>

#include "demo/DemoFonts.h"
#include "platform/ImageWriters.h"

namespace
{
constexpr UINT8 FACE = 1;
constexpr UINT8 LIGHT = 2;
constexpr UINT8 DARK = 3;
constexpr UINT8 INK = 4;
constexpr UINT8 CAPTION = 5;
constexpr UINT16 PIECE = 4;
constexpr UINT16 BORDER_PIECES = 8;
constexpr UINT16 TILE = 16;

Palette256 PickerPalette()
{
    Palette256 palette{};
    palette[FACE] = PaletteEntry{60, 70, 90, 0};
    palette[LIGHT] = PaletteEntry{200, 205, 220, 0};
    palette[DARK] = PaletteEntry{25, 25, 35, 0};
    palette[INK] = PaletteEntry{220, 180, 60, 0};
    palette[CAPTION] = PaletteEntry{30, 20, 10, 0};
    return palette;
}

DvciFrameSource Solid(UINT16 usWidth, UINT16 usHeight, UINT8 ubIndex)
{
    return {0, 0, usWidth, usHeight, std::vector<UINT8>(size_t(usWidth) * usHeight, ubIndex)};
}

std::vector<UINT8> Frames(const std::vector<DvciFrameSource>& frames)
{
    return WriteDvciFrames(PickerPalette(), frames);
}

// A generic set: eight border pieces (light top and left) and a face swatch.
std::vector<UINT8> EdgeSet(UINT8 ubFace)
{
    std::vector<DvciFrameSource> frames;
    for (UINT16 usPiece = 0; usPiece < BORDER_PIECES; ++usPiece)
    {
        const bool fLight = usPiece <= 3 || usPiece == 5;
        frames.push_back(Solid(PIECE, PIECE, fLight ? LIGHT : DARK));
    }
    frames.push_back(Solid(PIECE, PIECE, ubFace));
    return Frames(frames);
}

// Every frame of one size and ink; the state frames tell apart by nothing
// the tests need.
std::vector<UINT8> Uniform(int iFrames, UINT16 usWidth, UINT16 usHeight)
{
    return Frames(std::vector<DvciFrameSource>(size_t(iFrames), Solid(usWidth, usHeight, INK)));
}

// A button sheet of uniform frames, each run of frames with its caption:
// {first frame, caption} in frame order, each caption up to the next run.
std::vector<UINT8> Captioned(int iFrames, UINT16 usWidth, UINT16 usHeight,
                             const std::vector<std::pair<int, const char*>>& runs)
{
    std::vector<DvciFrameSource> frames;
    for (int f = 0; f < iFrames; ++f)
    {
        DvciFrameSource frame = Solid(usWidth, usHeight, INK);
        const char* zCaption = nullptr;
        for (const auto& [iFirst, zText] : runs)
            if (f >= iFirst)
                zCaption = zText;
        if (zCaption != nullptr)
            DrawDemoCaption(&frame, zCaption, {CAPTION, 0, 11});
        frames.push_back(std::move(frame));
    }
    return Frames(frames);
}

// Frames 0-2 the window tile (drawing mode 2 picks frame 2), 3 the number
// boxes, 4-13 the two arrow buttons' states.
std::vector<UINT8> SplitPieces()
{
    std::vector<DvciFrameSource> frames(3, Solid(TILE, TILE, FACE));
    frames.push_back(Solid(54, 12, DARK));
    for (int f = 4; f <= 13; ++f)
        frames.push_back(Solid(24, 16, INK));
    return Frames(frames);
}

// Frame 0 the bottom panel, 1 and 2 a row off and on, 3 the scroll track.
std::vector<UINT8> PilePieces()
{
    return Frames(
        {Solid(186, 22, FACE), Solid(160, 40, DARK), Solid(160, 40, LIGHT), Solid(16, 160, DARK)});
}
} // namespace

std::vector<DemoFile> BuildDemoPickerDialogImages()
{
    return {
        {"Data\\Dialogs\\DialogEdge.DVG", EdgeSet(FACE)},
        {"Data\\Dialogs\\DialogInlay.DVG", EdgeSet(DARK)},
        {"Data\\Dialogs\\DialogBackground_dark.DVG", Frames({Solid(TILE, TILE, DARK)})},
        {"Data\\Dialogs\\DialogUpArrow.DVG", Uniform(4, 16, 16)},
        {"Data\\Dialogs\\DialogDownArrow.DVG", Uniform(4, 16, 16)},
        {"Data\\Dialogs\\DialogSlideBar.DVG", Uniform(1, 16, 12)},
        {"Data\\Dialogs\\DialogConfirmation.DVG", Captioned(8, 30, 16, {{0, "OK"}, {4, "Cancel"}})},
        {"Data\\Dialogs\\popup_splititem.dvg", SplitPieces()},
        {"Data\\Dialogs\\popup_chest_selectionbuttons.dvg", Captioned(4, 40, 16, {{0, "All"}})},
        // Frames 0-4 take for the member, 5-9 done, 10-13 take for the party.
        {"Data\\Dialogs\\chest_confirmationbuttons.dvg",
         Captioned(14, 40, 16, {{0, "Take"}, {5, "Done"}, {10, "Party"}})},
        {"Data\\Dialogs\\popup_chest2.dvg", PilePieces()},
        {"Data\\Dialogs\\maininterface_scroll.DVG",
         Frames(
             []
             {
                 std::vector<DvciFrameSource> frames;
                 for (int f = 0; f < 12; ++f)
                     frames.push_back(Solid(16, f >= 4 && f < 8 ? 12 : 16, INK));
                 return frames;
             }())},
        {"Data\\NPC Interaction\\Npc_gold.dvg", Uniform(1, 40, 30)},
    };
}
