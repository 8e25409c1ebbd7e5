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
constexpr UINT16 PAGE_BAR_W = 318;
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
// highlighted and disabled; a frame with a caption has it drawn in.
std::vector<UINT8> ButtonSheet(UINT16 usFrames, UINT16 usW, UINT16 usH,
                               const std::map<UINT16, std::string>& captions)
{
    static constexpr UINT8 LOOKS[4] = {FACE, DARK, LIT, GREY};
    std::vector<DvciFrameSource> frames;
    for (UINT16 f = 0; f < usFrames; ++f)
    {
        DvciFrameSource frame = Face(usW, usH, LOOKS[f % 4]);
        if (const auto it = captions.find(f); it != captions.end())
            DrawDemoCaption(&frame, it->second.c_str(), {MARK, DARK, 12});
        frames.push_back(std::move(frame));
    }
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

    // The caption of usFrames frames of an image row from its frame usFirst.
    void Caption(INT32 iImage, UINT16 usFirst, UINT16 usFrames, const char* zCaption)
    {
        for (UINT16 f = usFirst; f < usFirst + usFrames; ++f)
            m_captions[FileOf(iImage).zPath][static_cast<UINT16>(FirstFrameOf(iImage) + f)] =
                zCaption;
    }

    void Finish()
    {
        for (const auto& [path, usFrames] : m_sheets)
            Add(path,
                ButtonSheet(usFrames, m_sizes[path].first, m_sizes[path].second, m_captions[path]));
    }

  private:
    std::vector<DemoFile>* m_pFiles;
    std::map<std::string, bool> m_held;
    std::map<std::string, UINT16> m_sheets;
    std::map<std::string, std::pair<UINT16, UINT16>> m_sizes;
    std::map<std::string, std::map<UINT16, std::string>> m_captions;
};

// A 16-bit picture drawn pixel by pixel from a colour function of (x, y).
template <typename ColourOf>
std::vector<UINT8> DrawnPicture(UINT16 usW, UINT16 usH, ColourOf colourOf)
{
    std::vector<UINT16> pixels;
    pixels.reserve(size_t(usW) * usH);
    for (INT32 y = 0; y < usH; ++y)
        for (INT32 x = 0; x < usW; ++x)
            pixels.push_back(colourOf(x, y));
    return WriteDvciRgbPicture(usW, usH, pixels);
}

UINT8 BlendChannel(INT32 iFrom, INT32 iTo, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return static_cast<UINT8>(std::lround(iFrom + (iTo - iFrom) * t));
}

struct ScreenRgb
{
    INT32 r, g, b;
};

UINT16 BlendRgb(ScreenRgb from, ScreenRgb to, double t)
{
    return Rgb565(BlendChannel(from.r, to.r, t), BlendChannel(from.g, to.g, t),
                  BlendChannel(from.b, to.b, t));
}

// A loading picture of a level the demo does not have: a sky over a
// horizon, in a hue of its own. Small, in the corner of the screen (a
// full-screen 16-bit picture weighs 600 KB, and the demo never shows these).
constexpr UINT16 PLACE_W = 160;
constexpr UINT16 PLACE_H = 120;
std::vector<UINT8> PlacePicture(INT32 iImage)
{
    const INT32 iHue = (iImage * 37) % 120;
    const ScreenRgb sky{60 + iHue, 90 + (iHue * 3) % 80, 200 - iHue};
    const ScreenRgb ground{40 + (iHue * 5) % 70, 60 + iHue / 2, 30};
    const INT32 iHorizon = PLACE_H * 3 / 5 + (iImage % 7) * 2 - 6;
    return DrawnPicture(
        PLACE_W, PLACE_H,
        [&](INT32 x, INT32 y)
        {
            const bool fRim = x < 2 || y < 2 || x + 2 >= PLACE_W || y + 2 >= PLACE_H;
            if (fRim)
                return Rgb565(170, 150, 110);
            if (y < iHorizon)
                return BlendRgb(sky, {230, 230, 240}, double(y) / iHorizon);
            return BlendRgb(ground, {10, 10, 10}, double(y - iHorizon) / (PLACE_H - iHorizon));
        });
}

// The game-over picture: a red sun going down behind a dark hill.
std::vector<UINT8> DeathPicture()
{
    return DrawnPicture(SCREEN_W, SCREEN_H,
                        [](INT32 x, INT32 y)
                        {
                            const double dx = x - 320.0, dy = y - 300.0;
                            const double hill = 330.0 + 40.0 * std::cos(x / 120.0);
                            if (y > hill)
                                return Rgb565(18, 10, 10);
                            if (dx * dx + dy * dy < 90.0 * 90.0)
                                return Rgb565(200, 40, 30);
                            return BlendRgb({30, 10, 20}, {120, 30, 20}, y / hill);
                        });
}

// The camp by night: a fire's glow on dark ground under a blue sky.
std::vector<UINT8> CampPicture()
{
    return DrawnPicture(SCREEN_W, SCREEN_H,
                        [](INT32 x, INT32 y)
                        {
                            const double dx = x - 320.0, dy = y - 380.0;
                            const double glow = std::sqrt(dx * dx + dy * dy) / 260.0;
                            if (y < 300)
                                return BlendRgb({10, 14, 40}, {30, 40, 90}, y / 300.0);
                            return BlendRgb({240, 140, 40}, {20, 14, 10}, glow);
                        });
}

// An ending in darkness: a black disc eclipsing a violet light.
std::vector<UINT8> DarkPicture()
{
    return DrawnPicture(SCREEN_W, SCREEN_H,
                        [](INT32 x, INT32 y)
                        {
                            const double dx = x - 320.0, dy = y - 200.0;
                            const double d = std::sqrt(dx * dx + dy * dy);
                            if (d < 110.0)
                                return Rgb565(4, 2, 8);
                            return BlendRgb({170, 90, 220}, {12, 6, 20}, (d - 110.0) / 260.0);
                        });
}

// An ending among the stars: a field of points over a deep blue.
std::vector<UINT8> StarPicture()
{
    return DrawnPicture(SCREEN_W, SCREEN_H,
                        [](INT32 x, INT32 y)
                        {
                            const UINT32 uiHash = UINT32(x) * 73856093u ^ UINT32(y) * 19349663u;
                            if (uiHash % 397u == 0)
                                return Rgb565(240, 240, 255);
                            return BlendRgb({6, 8, 30}, {30, 40, 100}, y / double(SCREEN_H));
                        });
}

// An ending in fire: a white burst fading to orange and red.
std::vector<UINT8> BurstPicture()
{
    return DrawnPicture(SCREEN_W, SCREEN_H,
                        [](INT32 x, INT32 y)
                        {
                            const double dx = x - 320.0, dy = y - 240.0;
                            const double d = std::sqrt(dx * dx + dy * dy) / 400.0;
                            if (d < 0.5)
                                return BlendRgb({255, 255, 230}, {250, 160, 40}, d * 2.0);
                            return BlendRgb({250, 160, 40}, {90, 10, 0}, d * 2.0 - 1.0);
                        });
}

// The rows of the party's death, the camp and the endings.
constexpr INT32 IMAGE_DEATH_SCREEN = 479;
constexpr INT32 IMAGE_CAMP_SCREEN = 480;
constexpr INT32 IMAGE_DARK_ENDING = 481;
constexpr INT32 IMAGE_STAR_ENDING = 482;
constexpr INT32 IMAGE_BURST_ENDING = 483;

bool IsLevelLoadPicture(const ImageFileEntry& file)
{
    return file.uiKind == IMAGE_KIND_SURFACE &&
           Lower(file.zPath).find("\\level load\\") != std::string::npos;
}

void AddLevelLoad(ScreenFiles& files)
{
    // The loading pictures of the demo's levels (rows 8 and 27; row 40 has
    // none) and of the levels outside the table.
    files.Add(FileOf(452).zPath, Picture(70, 60, 90));
    files.Add(FileOf(469).zPath, Picture(40, 70, 50));
    files.Add(FileOf(228).zPath, Picture(50, 50, 60));
    files.Add(FileOf(477).zPath, Gears());
    files.Add(FileOf(478).zPath, Solid(SCREEN_W, 34, DARK));
    files.Add(FileOf(IMAGE_DEATH_SCREEN).zPath, DeathPicture());
    files.Add(FileOf(IMAGE_CAMP_SCREEN).zPath, CampPicture());
    files.Add(FileOf(IMAGE_DARK_ENDING).zPath, DarkPicture());
    files.Add(FileOf(IMAGE_STAR_ENDING).zPath, StarPicture());
    files.Add(FileOf(IMAGE_BURST_ENDING).zPath, BurstPicture());
    // Every other loading picture of the table (Add keeps the first).
    for (UINT32 uiImage = 0; uiImage < BUILT_IN_IMAGE_ROWS; ++uiImage)
        if (IsLevelLoadPicture(FileOf(INT32(uiImage))))
            files.Add(FileOf(INT32(uiImage)).zPath, PlacePicture(INT32(uiImage)));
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
    files.Caption(443, 0, 4, "View");
    // The page bar, as wide as its two arrows' places: the options screen
    // sets it at x 283, so a wider one would leave the screen.
    files.Buttons(243, 1, PAGE_BAR_W, 34);
    files.Buttons(244, 8, 28, 28);
    files.Caption(244, 0, 4, "<");
    files.Caption(244, 4, 4, ">");
    files.Buttons(262, 20, 40, 36);
}

// The automap's buttons: exit, floors, note filters, scrolling, notes, zoom.
const std::pair<INT32, const char*> AUTOMAP_CAPTIONS[] = {
    {336, "Exit"},  {340, "Down"},  {344, "Up"},    {348, "All"}, {352, "Mine"},  {356, "None"},
    {360, "N"},     {364, "S"},     {368, "W"},     {372, "E"},   {376, "Party"}, {380, "Note"},
    {384, "Erase"}, {388, "Zoom+"}, {392, "Zoom-"}, {396, "Map"}};

void AddAutomap(ScreenFiles& files)
{
    files.Add(FileOf(330).zPath, Solid(SCREEN_W, SCREEN_H, FACE));
    files.Buttons(331, 5, 24, 24);
    for (INT32 iImage = 336; iImage <= 396; iImage += 4)
        files.Buttons(iImage, 4, 44, 40);
    for (const auto& [iImage, zCaption] : AUTOMAP_CAPTIONS)
        files.Caption(iImage, 0, 4, zCaption);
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
