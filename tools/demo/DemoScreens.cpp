#include "demo/DemoScreens.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include "demo/DemoFonts.h"
#include "platform/ImageWriters.h"
#include "ui/VideoObjectManager.h"

namespace
{
constexpr UINT16 SCREEN_W = 640;
constexpr UINT16 SCREEN_H = 480;
constexpr INT32 GEAR_FRAMES = 24;
constexpr double TURN = 6.283185307179586;

// Palette indexes of the sheets.
constexpr UINT8 DARK = 1;
constexpr UINT8 RIM = 2;
constexpr UINT8 FACE = 3;
constexpr UINT8 LIT = 4;
constexpr UINT8 MARK = 5;
constexpr UINT8 PARCHMENT = 6;
constexpr UINT8 INK = 7;
constexpr UINT8 GREY = 8;

Palette256 ScreenPalette()
{
    Palette256 palette{};
    palette[DARK] = PaletteEntry{20, 18, 16, 0};
    palette[RIM] = PaletteEntry{120, 100, 70, 0};
    palette[FACE] = PaletteEntry{70, 60, 48, 0};
    palette[LIT] = PaletteEntry{200, 170, 90, 0};
    palette[MARK] = PaletteEntry{240, 220, 120, 0};
    palette[PARCHMENT] = PaletteEntry{214, 196, 150, 0};
    palette[INK] = PaletteEntry{60, 30, 20, 0};
    palette[GREY] = PaletteEntry{90, 90, 90, 0};
    // Font ramps of the palette copies: a deep red for completed entries.
    for (UINT8 i = 2; i <= 15; ++i)
        palette[16 + i] = PaletteEntry{static_cast<UINT8>(140 + i * 6), 20, 20, 0};
    return palette;
}

UINT16 Rgb565(UINT8 r, UINT8 g, UINT8 b)
{
    return static_cast<UINT16>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// A framed button face: rim, then the face in the look's index.
DvciFrameSource Face(UINT16 usW, UINT16 usH, UINT8 ubFace)
{
    DvciFrameSource frame{0, 0, usW, usH, {}};
    for (UINT16 y = 0; y < usH; ++y)
        for (UINT16 x = 0; x < usW; ++x)
        {
            const bool fRim = x < 2 || y < 2 || x + 2 >= usW || y + 2 >= usH;
            frame.indexes.push_back(fRim ? RIM : ubFace);
        }
    return frame;
}

// Sheets of button frames: each group of four is normal, pressed,
// highlighted and disabled.
std::vector<UINT8> ButtonSheet(UINT16 usFrames, UINT16 usW, UINT16 usH)
{
    static constexpr UINT8 LOOKS[4] = {FACE, DARK, LIT, GREY};
    std::vector<DvciFrameSource> frames;
    for (UINT16 f = 0; f < usFrames; ++f)
        frames.push_back(Face(usW, usH, LOOKS[f % 4]));
    return WriteDvciFrames(ScreenPalette(), frames, true);
}

std::vector<UINT8> Solid(UINT16 usW, UINT16 usH, UINT8 ubIndex, UINT16 usFrames = 1)
{
    std::vector<DvciFrameSource> frames;
    for (UINT16 f = 0; f < usFrames; ++f)
        frames.push_back(
            DvciFrameSource{0, 0, usW, usH, std::vector<UINT8>(size_t(usW) * usH, ubIndex)});
    return WriteDvciFrames(ScreenPalette(), frames, true);
}

std::vector<UINT8> Picture(UINT8 r, UINT8 g, UINT8 b)
{
    return WriteDvciRgbPicture(SCREEN_W, SCREEN_H,
                               std::vector<UINT16>(size_t(SCREEN_W) * SCREEN_H, Rgb565(r, g, b)));
}

std::vector<UINT8> Gears()
{
    std::vector<DvciFrameSource> frames;
    for (INT32 f = 0; f < GEAR_FRAMES; ++f)
    {
        DvciFrameSource frame{0, 0, DEMO_GEARS_SIZE, DEMO_GEARS_SIZE, {}};
        for (INT32 y = 0; y < DEMO_GEARS_SIZE; ++y)
            for (INT32 x = 0; x < DEMO_GEARS_SIZE; ++x)
                frame.indexes.push_back(DemoGearsIndex(f, x, y));
        frames.push_back(std::move(frame));
    }
    return WriteDvciFrames(ScreenPalette(), frames, true);
}

// A square icon texture with an alpha rim, for the automap's markers.
std::vector<UINT8> IconTexture(UINT8 r, UINT8 g, UINT8 b)
{
    constexpr UINT16 SIZE = 16;
    std::vector<UINT8> pixels;
    for (UINT16 y = 0; y < SIZE; ++y)
        for (UINT16 x = 0; x < SIZE; ++x)
        {
            const bool fEdge = x == 0 || y == 0 || x == SIZE - 1 || y == SIZE - 1;
            pixels.insert(pixels.end(), {r, g, b, static_cast<UINT8>(fEdge ? 0 : 255)});
        }
    return WriteTarga32(SIZE, SIZE, pixels);
}

const ImageFileEntry& FileOf(INT32 iImage)
{
    return ImageTableFile(ImageTableRow(static_cast<UINT32>(iImage)).uiFirstFile);
}

UINT16 FirstFrameOf(INT32 iImage)
{
    return ImageTableRow(static_cast<UINT32>(iImage)).usFirstFrame;
}

class ScreenFiles
{
  public:
    explicit ScreenFiles(std::vector<DemoFile>* pFiles) : m_pFiles(pFiles)
    {
        for (const DemoFile& file : *pFiles)
            m_held.insert({Lower(file.gamePath), true});
    }

    void Add(const std::string& path, std::vector<UINT8> bytes)
    {
        if (!m_held.insert({Lower(path), true}).second)
            return;
        m_pFiles->push_back({path, std::move(bytes)});
    }

    // A button sheet of an image row: the file's frames up to the row's
    // first frame plus the frames the screen takes from it.
    void Buttons(INT32 iImage, UINT16 usFrames, UINT16 usW, UINT16 usH)
    {
        m_sheets[FileOf(iImage).zPath] =
            std::max<UINT16>(m_sheets[FileOf(iImage).zPath], FirstFrameOf(iImage) + usFrames);
        m_sizes[FileOf(iImage).zPath] = {usW, usH};
    }

    void Finish()
    {
        for (const auto& [path, usFrames] : m_sheets)
            Add(path, ButtonSheet(usFrames, m_sizes[path].first, m_sizes[path].second));
    }

  private:
    std::vector<DemoFile>* m_pFiles;
    std::map<std::string, bool> m_held;
    std::map<std::string, UINT16> m_sheets;
    std::map<std::string, std::pair<UINT16, UINT16>> m_sizes;
};

void AddLevelLoad(ScreenFiles& files)
{
    // The loading pictures of the demo's levels (rows 8 and 27; row 40 has
    // none) and of the levels outside the table.
    files.Add(FileOf(452).zPath, Picture(70, 60, 90));
    files.Add(FileOf(469).zPath, Picture(40, 70, 50));
    files.Add(FileOf(228).zPath, Picture(50, 50, 60));
    files.Add(FileOf(477).zPath, Gears());
    files.Add(FileOf(478).zPath, Solid(SCREEN_W, 34, DARK));
}

void AddJournal(ScreenFiles& files)
{
    files.Add(FileOf(439).zPath, Solid(SCREEN_W, 44, DARK, 2));
    files.Add(FileOf(440).zPath, Solid(SCREEN_W, 436, PARCHMENT));
    // The palette copies come from these two; the red one colours completed
    // entries (the font's ramp indexes 2 to 15 in red).
    Palette256 red = ScreenPalette();
    for (UINT8 i = 2; i <= 15; ++i)
        red[i] = red[16 + i];
    files.Add(FileOf(441).zPath, WriteDvciFrames(red, {DvciFrameSource{0, 0, 1, 1, {INK}}}, false));
    files.Add(FileOf(442).zPath,
              WriteDvciFrames(ScreenPalette(), {DvciFrameSource{0, 0, 1, 1, {INK}}}, false));
    files.Buttons(443, 4, 50, 36);
    files.Buttons(243, 1, 436, 34);
    files.Buttons(244, 8, 28, 28);
    files.Buttons(262, 20, 40, 36);
}

void AddAutomap(ScreenFiles& files)
{
    files.Add(FileOf(330).zPath, Solid(SCREEN_W, SCREEN_H, FACE));
    files.Buttons(331, 5, 24, 24);
    for (INT32 iImage = 336; iImage <= 396; iImage += 4)
        files.Buttons(iImage, 4, 44, 40);
    files.Add("Data\\Automap\\map_partymarker_a.tga", IconTexture(60, 240, 60));
    files.Add("Data\\Automap\\map_monsterfriendly_a.tga", IconTexture(60, 200, 60));
    files.Add("Data\\Automap\\map_monsterneutral_a.tga", IconTexture(200, 200, 60));
    files.Add("Data\\Automap\\map_monsterhostile_a.tga", IconTexture(220, 50, 40));
    files.Add("Data\\Automap\\map_textmarker_a.tga", IconTexture(250, 150, 60));
    files.Add("Data\\Automap\\MapFilters.txt",
              {'*', ' ', 'N', 'o', ' ', 'f', 'i', 'l', 't', 'e', 'r', 's', '\r', '\n'});
}
} // namespace

UINT8 DemoGearsIndex(INT32 iFrame, INT32 x, INT32 y)
{
    const double centre = (DEMO_GEARS_SIZE - 1) / 2.0;
    const double dx = x - centre, dy = y - centre;
    const double radius = std::sqrt(dx * dx + dy * dy);
    if (radius > centre)
        return 0;
    // The mark: a spoke at the frame's angle.
    const double angle = TURN * iFrame / GEAR_FRAMES;
    const double along = dx * std::cos(angle) + dy * std::sin(angle);
    const double across = -dx * std::sin(angle) + dy * std::cos(angle);
    if (along > 4.0 && std::fabs(across) < 3.0)
        return MARK;
    return radius > centre - 3.0 ? RIM : FACE;
}

bool BuildDemoScreenFiles(const std::filesystem::path& fontDirectory, std::vector<DemoFile>* pFiles,
                          std::string* pError)
{
    ScreenFiles files(pFiles);
    const DemoFontDescription fonts[] = {
        {DEMO_LEVEL_LOAD_FONT_PATH, "DejaVuSerif-Bold.ttf", 16, DemoFontStyle::Shadow, 240, 220,
         160},
        {DEMO_JOURNAL_FONT_PATH, "DejaVuSerif.ttf", 13, DemoFontStyle::Plain, 60, 40, 30},
    };
    for (const DemoFontDescription& font : fonts)
    {
        std::vector<UINT8> bytes;
        if (!RenderDemoFont(font, fontDirectory, &bytes, pError))
            return false;
        files.Add(font.zName, std::move(bytes));
    }
    AddLevelLoad(files);
    AddJournal(files);
    AddAutomap(files);
    files.Finish();
    return true;
}
