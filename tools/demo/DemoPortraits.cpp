/*
 * Draws the party portraits and the marks, frames, splats and bursts around them from boxes and
 * ellipses, and synthesises one chime. Each picture starts as a DPBox, may get DPDisc shapes
 * painted over it in order, and is encoded by DPSheet with the one palette of DPPalette. Most
 * paths come from the image table through DPPathOfImage; the faces and the sound have theirs
 * written out. Later shapes overwrite earlier ones, so the drawing order matters throughout.
 */
#include "demo/DemoPortraits.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/ImageWriters.h"
#include "ui/VideoObjectManager.h"

namespace
{
// Indexes into DPPalette. kDPClear has no colour set there and is used where the picture behind
// should show.
constexpr UINT8 kDPClear = 0;
constexpr UINT8 kDPFill = 1;
constexpr UINT8 kDPRim = 2;
constexpr UINT8 kDPLit = 3;
constexpr UINT8 kDPDark = 4;
constexpr UINT8 kDPRed = 5;
constexpr UINT8 kDPGreen = 6;
constexpr UINT8 kDPSkin = 7;
constexpr UINT8 kDPBone = 8;
constexpr UINT8 kDPInk = 9;
// The 11 race backgrounds take indexes 10 to 20 and the 13 burst colours 30 to 42. The two ranges
// must not meet, nor run into the fixed colours below 10.
constexpr UINT8 kDPFirstBack = 10;  // one background per race
constexpr UINT8 kDPFirstBurst = 30; // one colour per burst image

constexpr UINT16 kDPFaceWidth = 89;
constexpr UINT16 kDPFaceHeight = 71;
constexpr UINT16 kDPColumnWidth = 128;
constexpr UINT16 kDPColumnHeight = 85;
constexpr UINT16 kDPEdgeWidth = 23;
constexpr UINT16 kDPTile = 6;
constexpr UINT16 kDPSplatSide = 60;

Palette256 DPPalette()
{
    Palette256 palette{};
    palette[kDPFill] = PaletteEntry{58, 50, 42, 0};
    palette[kDPRim] = PaletteEntry{128, 106, 72, 0};
    palette[kDPLit] = PaletteEntry{214, 184, 96, 0};
    palette[kDPDark] = PaletteEntry{28, 24, 20, 0};
    palette[kDPRed] = PaletteEntry{176, 24, 20, 0};
    palette[kDPGreen] = PaletteEntry{60, 170, 70, 0};
    palette[kDPSkin] = PaletteEntry{222, 176, 136, 0};
    palette[kDPBone] = PaletteEntry{226, 222, 206, 0};
    palette[kDPInk] = PaletteEntry{16, 12, 10, 0};
    // Race 0 gets (40, 70, 150) and race 10 gets (210, 88, 60). The red part would pass 255 from r
    // = 13 on and wrap in the cast.
    for (UINT8 r = 0; r < 11; ++r)
        palette[kDPFirstBack + r] =
            PaletteEntry{static_cast<UINT8>(40 + 17 * r), static_cast<UINT8>(70 + 9 * (r % 4)),
                         static_cast<UINT8>(150 - 9 * r), 0};
    // The realms' bursts: fire, water, air, earth, mental, divine and the default.
    const PaletteEntry realms[7] = {{230, 90, 30, 0},  {40, 100, 220, 0}, {200, 225, 240, 0},
                                    {130, 96, 40, 0},  {176, 70, 196, 0}, {246, 220, 96, 0},
                                    {200, 200, 200, 0}};
    // Each of the six realms fills two neighbouring entries: 0 and 1 are fire, 10 and 11 divine.
    // Entry 12 is the default.
    for (UINT8 i = 0; i < 13; ++i)
        palette[kDPFirstBurst + i] = realms[i < 12 ? i / 2 : 6];
    return palette;
}

// Fills the frame, then overwrites its outermost pixels with the rim. Giving the same index twice
// makes a plain box.
DvciFrameSource DPBox(UINT16 usWidth, UINT16 usHeight, UINT8 ubFill, UINT8 ubRim)
{
    DvciFrameSource frame{0, 0, usWidth, usHeight, {}};
    frame.indexes.assign(size_t(usWidth) * usHeight, ubFill);
    for (UINT16 y = 0; y < usHeight; ++y)
        for (UINT16 x = 0; x < usWidth; ++x)
            if (x == 0 || y == 0 || x + 1 == usWidth || y + 1 == usHeight)
                frame.indexes[size_t(y) * usWidth + x] = ubRim;
    return frame;
}

void DPDisc(DvciFrameSource* pFrame, INT32 cx, INT32 cy, INT32 rx, INT32 ry, UINT8 ubIndex)
{
    // With rx = 0 the test below would hold for the whole column at cx, and a negative radius
    // would count as a positive one once squared.
    if (rx <= 0 || ry <= 0)
        return;
    for (INT32 y = 0; y < pFrame->usHeight; ++y)
        for (INT32 x = 0; x < pFrame->usWidth; ++x)
        {
            const INT32 dx = x - cx;
            const INT32 dy = y - cy;
            // The ellipse equation multiplied out by both squared radii, so integers suffice and
            // nothing is divided. The loops visit just the frame's own pixels, so a disc reaching
            // over the edge is clipped.
            if (dx * dx * ry * ry + dy * dy * rx * rx <= rx * rx * ry * ry)
                pFrame->indexes[size_t(y) * pFrame->usWidth + size_t(x)] = ubIndex;
        }
}

std::vector<UINT8> DPSheet(const std::vector<DvciFrameSource>& frames)
{
    return WriteDvciFrames(DPPalette(), frames);
}

std::vector<UINT8> DPOne(UINT16 usWidth, UINT16 usHeight, UINT8 ubFill, UINT8 ubRim)
{
    return DPSheet({DPBox(usWidth, usHeight, ubFill, ubRim)});
}

// Resolves an image number to the first file of its row in the image table.
std::string DPPathOfImage(INT32 iImage)
{
    return ImageTableFile(ImageTableRow(static_cast<UINT32>(iImage)).uiFirstFile).zPath;
}

// A face on the race's background: a skin oval, two eyes and a mouth.
std::vector<UINT8> DPFace(UINT8 ubBack, bool fFemale)
{
    DvciFrameSource face = DPBox(kDPFaceWidth, kDPFaceHeight, ubBack, kDPRim);
    // The skin goes on first, since the eyes and mouth are painted over it. A female face differs
    // just in its narrower oval, 20 against 23 pixels of half-width.
    DPDisc(&face, 44, 36, fFemale ? 20 : 23, 27, kDPSkin);
    DPDisc(&face, 36, 30, 3, 3, kDPInk);
    DPDisc(&face, 52, 30, 3, 3, kDPInk);
    DPDisc(&face, 44, 48, 8, 2, kDPRed);
    return DPSheet({face});
}

std::vector<UINT8> DPSkull()
{
    DvciFrameSource skull = DPBox(kDPFaceWidth, kDPFaceHeight, kDPDark, kDPRim);
    DPDisc(&skull, 44, 32, 20, 22, kDPBone);
    DPDisc(&skull, 36, 30, 5, 5, kDPInk);
    DPDisc(&skull, 52, 30, 5, 5, kDPInk);
    // The jaw: this disc spans rows 46 to 58 and so reaches four rows below the cranium, which
    // ends at row 54.
    DPDisc(&skull, 44, 52, 10, 6, kDPBone);
    return DPSheet({skull});
}

void DPAddFaces(std::vector<DemoFile>* pFiles)
{
    // A race's place in this list selects its background colour, so the list must not outgrow the
    // 11 entries DPPalette fills.
    const char* const races[] = {"hum", "elf", "dwa", "gno", "hob", "fai",
                                 "liz", "wyr", "mir", "lup", "gla"};
    char zName[64];
    UINT8 ubRace = 0;
    for (const char* zRace : races)
    {
        for (char cSex : {'m', 'f'})
            for (char cVariant : {'d', 'e', 'f'})
            {
                // The first name is Mhummd.dvg. Eleven races, two sexes and three variants make 66
                // files, and the three variants of a race and sex share one picture.
                std::snprintf(zName, sizeof(zName), "Data\\Portraits\\Medium\\M%s%c%c.dvg", zRace,
                              cSex, cVariant);
                pFiles->push_back({zName, DPFace(kDPFirstBack + ubRace, cSex == 'f')});
            }
        ++ubRace;
    }
    for (int i = 1; i <= 14; ++i)
    {
        std::snprintf(zName, sizeof(zName), "Data\\Portraits\\Medium\\MRecruit%02d.dvg", i);
        // Recruits reuse the race backgrounds: recruit 11 wraps to background 0 and recruit 12
        // shares background 1 with recruit 1. Even numbers get the female oval.
        pFiles->push_back({zName, DPFace(kDPFirstBack + UINT8(i % 11), i % 2 == 0)});
    }
    constexpr INT32 kFirstSkull = 31;
    constexpr INT32 kLastSkull = 36;
    for (INT32 iImage = kFirstSkull; iImage <= kLastSkull; ++iImage)
        pFiles->push_back({DPPathOfImage(iImage), DPSkull()});
}

// The column strips behind a portrait: per row a tucked-in left, a left, a
// right and a tucked-in right strip; the face shows through the middle.
// Frame 16 is the frame around the face.
std::vector<UINT8> DPColumns()
{
    std::vector<DvciFrameSource> frames;
    for (int r = 0; r < 4; ++r)
        for (int f = 0; f < 4; ++f)
        {
            // The outer two strips of a row are narrow and stay solid. The inner two are full
            // width and get the window.
            const bool fTucked = f == 0 || f == 3;
            DvciFrameSource strip =
                DPBox(fTucked ? kDPEdgeWidth : kDPColumnWidth, kDPColumnHeight, kDPFill, kDPRim);
            // The window covers columns 23 to 104, 82 pixels, the width of frame 16 below. It
            // starts at row 1 to spare the top rim, and the rows from 71 down stay solid.
            if (!fTucked)
                for (UINT16 y = 1; y < kDPFaceHeight; ++y)
                    for (UINT16 x = 23; x < 105; ++x)
                        strip.indexes[size_t(y) * kDPColumnWidth + x] = kDPClear;
            frames.push_back(strip);
        }
    // Has to be pushed after the 16 strips to land at index 16.
    frames.push_back(DPBox(82, kDPFaceHeight, kDPClear, kDPLit));
    return DPSheet(frames);
}

// The pop-up frame's tiles: corners and edges in the rim colour, the fill.
std::vector<UINT8> DPPopupEdge()
{
    std::vector<DvciFrameSource> frames;
    // Tiles 0 to 7 are the same fully rimmed square, whichever corner or edge they stand for. Tile
    // 8 is plain fill.
    for (int f = 0; f < 9; ++f)
        frames.push_back(DPBox(kDPTile, kDPTile, kDPFill, f == 8 ? kDPFill : kDPRim));
    return DPSheet(frames);
}

std::vector<UINT8> DPPopupDivider()
{
    std::vector<DvciFrameSource> frames;
    for (int f = 0; f < 3; ++f)
    {
        DvciFrameSource tile = DPBox(kDPTile, kDPTile, kDPFill, kDPFill);
        // The line runs along row 3 and stops two pixels short at both outer ends: columns 2 to 5
        // in the left tile, 0 to 5 in the middle one and 0 to 3 in the right one.
        for (UINT16 x = (f == 0 ? 2 : 0); x < (f == 2 ? 4 : kDPTile); ++x)
            tile.indexes[size_t(3) * kDPTile + x] = kDPLit;
        frames.push_back(tile);
    }
    return DPSheet(frames);
}

// A splat that grows and fades over its frames.
std::vector<UINT8> DPSplat(int iFrames, UINT8 ubColour)
{
    std::vector<DvciFrameSource> frames;
    for (int f = 0; f < iFrames; ++f)
    {
        DvciFrameSource frame = DPBox(kDPSplatSide, kDPSplatSide, kDPClear, kDPClear);
        // The product comes before the division, as 18 / 30 alone would be 0. Over 8 frames the
        // radius goes from 10 to 25, over 30 frames from 10 to 27, which stays inside the 60-pixel
        // square around (30, 30).
        const INT32 r = 10 + (f * 18) / iFrames;
        DPDisc(&frame, 30, 30, r, r - 3, ubColour);
        frames.push_back(frame);
    }
    return DPSheet(frames);
}

std::vector<UINT8> DPBurst(UINT8 ubColour)
{
    constexpr int kFrames = 6;
    std::vector<DvciFrameSource> frames;
    for (int f = 0; f < kFrames; ++f)
    {
        DvciFrameSource frame = DPBox(82, kDPFaceHeight, kDPClear, kDPClear);
        // A ring made of two discs: the second cuts a clear hole in the first, so their order
        // cannot be swapped. The band widens from 5 pixels at the sides in frame 0 (8 less 3) to
        // 10 in frame 5 (33 less 23).
        DPDisc(&frame, 41, 35, 8 + 5 * f, 6 + 5 * f, ubColour);
        DPDisc(&frame, 41, 35, 3 + 4 * f, 2 + 4 * f, kDPClear);
        frames.push_back(frame);
    }
    return DPSheet(frames);
}

// Appends the low iBytes bytes of the value, lowest first, as WAVE files need. 22050 in four bytes
// becomes 34, 86, 0, 0. Higher bytes are dropped, and iBytes may be at most 4.
void DPPut(std::vector<UINT8>& bytes, UINT32 uiValue, int iBytes)
{
    for (int i = 0; i < iBytes; ++i)
        bytes.push_back(static_cast<UINT8>(uiValue >> (8 * i)));
}

// The sound of a spell without its own: a rising two-tone chime, a mono
// 16-bit WAVE.
std::vector<UINT8> DPChimeWav()
{
    constexpr UINT32 kRate = 22050;
    constexpr double kSeconds = 0.45;
    constexpr double kPi = 3.14159265358979323846;
    // 0.45 * 22050 is cut to 9922 samples, or 19844 bytes of sound.
    const UINT32 uiSamples = static_cast<UINT32>(kSeconds * kRate);
    std::vector<UINT8> bytes{'R', 'I', 'F', 'F'};
    // The RIFF size leaves out its own first 8 bytes. The 36 is the WAVE tag (4), the format chunk
    // (24) and the data chunk's header (8).
    DPPut(bytes, 36 + uiSamples * 2, 4);
    for (char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '})
        bytes.push_back(static_cast<UINT8>(c));
    DPPut(bytes, 16, 4);
    DPPut(bytes, 1, 2); // PCM
    DPPut(bytes, 1, 2); // mono
    DPPut(bytes, kRate, 4);
    // Bytes per second, then below it bytes per sample frame and bits per sample. All three follow
    // from mono 16-bit and must change together with it.
    DPPut(bytes, kRate * 2, 4);
    DPPut(bytes, 2, 2);
    DPPut(bytes, 16, 2);
    for (char c : {'d', 'a', 't', 'a'})
        bytes.push_back(static_cast<UINT8>(c));
    DPPut(bytes, uiSamples * 2, 4);
    for (UINT32 i = 0; i < uiSamples; ++i)
    {
        const double t = double(i) / kRate;
        // The pitch rises after 0.15 seconds. Both sines cross zero there (99 and 148.5 cycles),
        // so the switch makes no jump in the wave.
        const double frequency = t < kSeconds / 3 ? 660.0 : 990.0;
        const double value = std::sin(2.0 * kPi * frequency * t) * std::exp(-t * 5.0) * 6000.0;
        // The amplitude stays within 6000, so it fits INT16. Going through INT16 first keeps the
        // two's complement bits of negative samples; converting a negative double straight to an
        // unsigned type is undefined.
        DPPut(bytes, static_cast<UINT16>(static_cast<INT16>(value)), 2);
    }
    return bytes;
}

void DPAddMarks(std::vector<DemoFile>* pFiles)
{
    struct Mark
    {
        INT32 iImage;
        UINT16 w, h;
        UINT8 ubFill, ubRim;
    };
    // The marks that lie over other pictures have a clear inside, so just their one-pixel outline
    // covers anything.
    const Mark marks[] = {
        {49, kDPFaceWidth, kDPFaceHeight, kDPDark, kDPRim}, // an empty slot
        {52, kDPFaceWidth, kDPFaceHeight, kDPFill, kDPRim}, // the plate of an empty slot
        {50, 82, kDPFaceHeight, kDPClear, kDPLit},          // hovered
        {51, 82, kDPFaceHeight, kDPClear, kDPGreen},        // selected
        {94, 21, 81, kDPClear, kDPLit},                     // a tucked-in edge hovered
        {95, 21, 81, kDPClear, kDPGreen},                   // and selected
        {96, 16, 16, kDPClear, kDPGreen},                   // a hovered jewel
        {98, 88, 13, kDPClear, kDPLit},                     // the name hovered
        {99, 16, 24, kDPClear, kDPLit},                     // one hand
        {115, 16, 48, kDPClear, kDPLit},                    // a two-handed weapon
        {100, 18, 47, kDPClear, kDPLit},                    // the bars
        {101, 22, 60, kDPClear, kDPLit},                    // the wide bars
        {114, 60, 16, kDPClear, kDPLit},                    // the pop-up's highlight bar
    };
    for (const Mark& m : marks)
        pFiles->push_back({DPPathOfImage(m.iImage), DPOne(m.w, m.h, m.ubFill, m.ubRim)});
    // The ten hand images share one drawing.
    constexpr INT32 kFirstHand = 102;
    constexpr INT32 kLastHand = 111;
    for (INT32 iImage = kFirstHand; iImage <= kLastHand; ++iImage)
        pFiles->push_back({DPPathOfImage(iImage), DPOne(12, 20, kDPSkin, kDPRim)});
}
} // namespace

std::vector<DemoFile> BuildDemoPortraitImages()
{
    std::vector<DemoFile> files;
    DPAddFaces(&files);
    DPAddMarks(&files);
    files.push_back({DPPathOfImage(130), DPColumns()});
    files.push_back({DPPathOfImage(112), DPPopupEdge()});
    files.push_back({DPPathOfImage(113), DPPopupDivider()});
    files.push_back({DPPathOfImage(144), DPSplat(8, kDPRed)});
    files.push_back({DPPathOfImage(145), DPSplat(8, kDPRed)});
    files.push_back({DPPathOfImage(146), DPSplat(30, kDPInk)});
    // The 13 images match the 13 burst colours. Image 171 takes index 30 and image 182 index 41,
    // while 170 comes first in number but uses the last colour, 42.
    constexpr INT32 kFirstBurst = 170;
    constexpr INT32 kLastBurst = 182;
    for (INT32 iImage = kFirstBurst; iImage <= kLastBurst; ++iImage)
    {
        // 170 is the default burst; 171 on are the realms' pairs.
        const UINT8 ubColour =
            iImage == kFirstBurst ? UINT8(kDPFirstBurst + 12) : UINT8(kDPFirstBurst + iImage - 171);
        files.push_back({DPPathOfImage(iImage), DPBurst(ubColour)});
    }
    files.push_back({"Data\\Spells\\Sounds\\GeneralMagic.wav", DPChimeWav()});
    return files;
}
