#include "demo/DemoTalkPanels.h"

#include <algorithm>
#include <utility>

#include "platform/ImageWriters.h"

namespace
{
constexpr UINT32 kTalkFirstColour = 1;
constexpr UINT32 kTalkColours = 254;
constexpr UINT8 kTalkRim = 255;
using TalkSizes = std::vector<std::pair<UINT16, UINT16>>;

Palette256 TalkPalette()
{
    Palette256 palette{};
    for (UINT32 i = 0; i < kTalkColours; ++i)
    {
        const UINT32 c = kTalkFirstColour + i;
        palette[c] = PaletteEntry{static_cast<UINT8>(40 + (c * 37) % 160),
                                  static_cast<UINT8>(30 + (c * 71) % 160),
                                  static_cast<UINT8>(50 + (c * 13) % 160), 0};
    }
    palette[kTalkRim] = PaletteEntry{200, 180, 110, 0};
    return palette;
}

// Frame f filled with colour f inside a rim.
std::vector<UINT8> TalkFrames(const TalkSizes& sizes)
{
    std::vector<DvciFrameSource> frames;
    UINT16 f = 0;
    for (const auto& [usWidth, usHeight] : sizes)
    {
        DvciFrameSource frame{0, 0, usWidth, usHeight, {}};
        frame.indexes.assign(size_t(usWidth) * usHeight,
                             static_cast<UINT8>(kTalkFirstColour + f++ % kTalkColours));
        for (UINT16 y = 0; y < usHeight; ++y)
            for (UINT16 x = 0; x < usWidth; ++x)
                if (x == 0 || y == 0 || x + 1 == usWidth || y + 1 == usHeight)
                    frame.indexes[size_t(y) * usWidth + x] = kTalkRim;
        frames.push_back(std::move(frame));
    }
    return WriteDvciFrames(TalkPalette(), frames);
}

// The panels and the list box's pieces, frame by frame: 0 menu, 1 text,
// 2 list box, 3 a list line, 4 the list's cap, 5 categories, 6 trade,
// 7 cover, 8 and 9 a toggle's box, 10 to 12 a menu button's looks,
// 13 typing, 14 and 15 the tell and ask looks, 16 their mark, 17 the menu
// in trade.
TalkSizes TalkPanelSizes()
{
    return {{141, 92}, {312, 92}, {141, 37}, {118, 11}, {141, 6}, {141, 147},
            {141, 92}, {141, 92}, {10, 10},  {10, 10},  {67, 16}, {67, 16},
            {67, 16},  {141, 90}, {123, 16}, {123, 16}, {6, 6},   {141, 92}};
}

// Back (0 to 4), add word (5 to 9), remove word (10 to 14), scroll up
// (20 to 24), scroll down (25 to 29), quantity (30 to 34).
TalkSizes TalkButtonSizes()
{
    TalkSizes sizes;
    for (INT32 f = 0; f < 35; ++f)
    {
        if (f < 5)
            sizes.push_back({23, 16});
        else if (f < 15)
            sizes.push_back({17, 13});
        else if (f < 20)
            sizes.push_back({4, 4});
        else if (f < 30)
            sizes.push_back({10, 8});
        else
            sizes.push_back({28, 16});
    }
    return sizes;
}

// ---- the speech boxes' pictures: a parchment background larger than the
// widest and highest box, and the eight frame pieces (corners and edges
// 16 x 16, the right edge 8 wide) with a dark rim on their outer sides.
constexpr UINT16 kSpeechBackWidth = 352;
constexpr UINT16 kSpeechBackHeight = 208;
constexpr UINT8 kSpeechParchment = 1;
constexpr UINT8 kSpeechParchmentDark = 2;
constexpr UINT8 kSpeechRim = 3;
constexpr UINT8 kSpeechRimLight = 4;
constexpr UINT16 kSpeechPiece = 16;
constexpr UINT16 kSpeechRightEdge = 8;
constexpr UINT16 kSpeechRimWidth = 3;

Palette256 SpeechPalette()
{
    Palette256 palette{};
    palette[kSpeechParchment] = PaletteEntry{214, 196, 150, 0};
    palette[kSpeechParchmentDark] = PaletteEntry{200, 180, 134, 0};
    palette[kSpeechRim] = PaletteEntry{92, 60, 30, 0};
    palette[kSpeechRimLight] = PaletteEntry{150, 110, 60, 0};
    return palette;
}

std::vector<UINT8> SpeechBackground()
{
    std::vector<UINT8> indexes(size_t(kSpeechBackWidth) * kSpeechBackHeight, kSpeechParchment);
    for (UINT16 y = 0; y < kSpeechBackHeight; ++y)
        for (UINT16 x = 0; x < kSpeechBackWidth; ++x)
            if ((x * 7 + y * 13) % 29 == 0)
                indexes[size_t(y) * kSpeechBackWidth + x] = kSpeechParchmentDark;
    return WritePcx(SpeechPalette(), kSpeechBackWidth, kSpeechBackHeight, indexes);
}

// A piece whose rim runs along the named outer sides; the rest is clear.
DvciFrameSource SpeechPiece(UINT16 usWidth, bool fLeft, bool fTop, bool fRight, bool fBottom)
{
    DvciFrameSource piece{0, 0, usWidth, kSpeechPiece, {}};
    piece.indexes.assign(size_t(usWidth) * kSpeechPiece, 0);
    for (UINT16 y = 0; y < kSpeechPiece; ++y)
        for (UINT16 x = 0; x < usWidth; ++x)
        {
            const UINT16 usDepth = std::min<UINT16>(
                std::min<UINT16>(fLeft ? x : kSpeechPiece, fTop ? y : kSpeechPiece),
                std::min<UINT16>(fRight ? UINT16(usWidth - 1 - x) : kSpeechPiece,
                                 fBottom ? UINT16(kSpeechPiece - 1 - y) : kSpeechPiece));
            if (usDepth < kSpeechRimWidth)
                piece.indexes[size_t(y) * usWidth + x] =
                    usDepth == kSpeechRimWidth - 1 ? kSpeechRimLight : kSpeechRim;
        }
    return piece;
}

// Top left, top, top right, left, right, bottom left, bottom, bottom right.
std::vector<UINT8> SpeechFrame()
{
    return WriteDvciFrames(SpeechPalette(),
                           {SpeechPiece(kSpeechPiece, true, true, false, false),
                            SpeechPiece(kSpeechPiece, false, true, false, false),
                            SpeechPiece(kSpeechPiece, false, true, true, false),
                            SpeechPiece(kSpeechPiece, true, false, false, false),
                            SpeechPiece(kSpeechRightEdge, false, false, true, false),
                            SpeechPiece(kSpeechPiece, true, false, false, true),
                            SpeechPiece(kSpeechPiece, false, false, false, true),
                            SpeechPiece(kSpeechPiece, false, false, true, true)});
}
} // namespace

std::vector<DemoFile> BuildDemoTalkPanelImages()
{
    return {
        {"Data\\NPC Interaction\\Npc_bottompanel.dvg", TalkFrames(TalkPanelSizes())},
        {"Data\\NPC Interaction\\Npc_buttons.dvg", TalkFrames(TalkButtonSizes())},
        {"Data\\NPC Interaction\\Npc_itemfilters.dvg", TalkFrames(TalkSizes(30, {16, 16}))},
        {"Data\\NPC Interaction\\npc_popup_back.pcx", SpeechBackground()},
        {"Data\\NPC Interaction\\npc_PopUp_edge.dvg", SpeechFrame()},
    };
}
