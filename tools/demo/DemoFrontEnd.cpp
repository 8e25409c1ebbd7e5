/*
 * Makes the front end's files: the intro movie, two backgrounds, four sheets of menu entries and
 * the credits text. BuildDemoFrontEndFiles drives it all, and does the movie first because that is
 * the part that can report failure: it draws the frames, synthesizes the sound, has both encoded
 * into a scratch file and reads that back. The images follow, drawn with the one palette of
 * FrontEndPalette and placed at paths from the image table. DemoMovieFrame and DemoMovieSound are
 * tied by time, as the sound's balance follows the square across the picture.
 */
#include "demo/DemoFrontEnd.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "demo/DemoFonts.h"
#include "movie/Movie.h"
#include "platform/ImageWriters.h"
#include "ui/VideoObjectManager.h"

namespace
{
constexpr INT32 IMAGE_MENU_BACKGROUND = 232;
constexpr INT32 IMAGE_CREDITS_BACKGROUND = 233;
// The looks sit in four consecutive rows from here, so look l goes to row 234 + l.
constexpr INT32 IMAGE_ENTRY_FIRST = 234; // normal, pressed, highlighted, disabled
constexpr INT32 ENTRY_LOOKS = 4;
constexpr UINT16 SCREEN_W = 640;
constexpr UINT16 SCREEN_H = 480;
constexpr UINT16 ENTRY_W = 346;
// In the same order as ENTRY_CAPTIONS; EntrySheet pairs the two by position.
constexpr UINT16 ENTRY_HEIGHTS[6] = {40, 39, 40, 42, 69, 45};
constexpr UINT8 MENU_BACK = 1;
constexpr UINT8 CREDITS_BACK = 2;
// The four looks take indexes 10 to 13, so another look needs a free index after them.
constexpr UINT8 FIRST_LOOK = 10;
constexpr UINT8 CAPTION_INK = 20;
constexpr UINT8 CAPTION_DIM_INK = 21;
constexpr UINT8 CAPTION_SHADOW = 22;
constexpr INT32 DISABLED_LOOK = 3;
constexpr UINT32 ENTRY_CAPTION_SIZE = 20;
// In the order of the menu's entries.
constexpr const char* ENTRY_CAPTIONS[6] = {"Intro",   "New Party", "Load Game",
                                           "Credits", "Options",   "Quit"};
constexpr UINT32 MOVIE_SQUARE = 80;

// The look of each entry sheet (normal, pressed, highlighted, disabled).
constexpr PaletteEntry LOOK_COLOURS[ENTRY_LOOKS] = {
    {90, 70, 40, 0}, {60, 40, 20, 0}, {200, 170, 90, 0}, {70, 70, 70, 0}};

const char* GamePathOf(INT32 iImage)
{
    return ImageTableFile(ImageTableRow(static_cast<UINT32>(iImage)).uiFirstFile).zPath;
}

Palette256 FrontEndPalette()
{
    Palette256 palette{};
    palette[MENU_BACK] = PaletteEntry{24, 20, 40, 0};
    palette[CREDITS_BACK] = PaletteEntry{16, 24, 32, 0};
    for (int l = 0; l < ENTRY_LOOKS; ++l)
        palette[FIRST_LOOK + l] = LOOK_COLOURS[l];
    palette[CAPTION_INK] = PaletteEntry{250, 235, 190, 0};
    palette[CAPTION_DIM_INK] = PaletteEntry{150, 150, 150, 0};
    palette[CAPTION_SHADOW] = PaletteEntry{20, 12, 6, 0};
    return palette;
}

// The backgrounds are loaded as 16-bit surfaces: a 5-6-5 picture.
std::vector<UINT8> Background(UINT8 ubIndex)
{
    const PaletteEntry c = FrontEndPalette()[ubIndex];
    // Drops the low bits of each channel: the menu's 24, 20, 40 becomes 3, 5, 5, packed as 0x18A5.
    const UINT16 usPixel =
        static_cast<UINT16>(((c.ubRed >> 3) << 11) | ((c.ubGreen >> 2) << 5) | (c.ubBlue >> 3));
    return WriteDvciRgbPicture(SCREEN_W, SCREEN_H,
                               std::vector<UINT16>(size_t(SCREEN_W) * SCREEN_H, usPixel));
}

// Frame e of a look's sheet is entry e: a filled bar with a border and the
// entry's caption.
std::vector<UINT8> EntrySheet(int iLook)
{
    std::vector<DvciFrameSource> frames;
    const DemoCaptionStyle caption{iLook == DISABLED_LOOK ? CAPTION_DIM_INK : CAPTION_INK,
                                   CAPTION_SHADOW, ENTRY_CAPTION_SIZE};
    for (UINT16 usHeight : ENTRY_HEIGHTS)
    {
        DvciFrameSource frame{0, 0, ENTRY_W, usHeight, {}};
        for (UINT16 y = 0; y < usHeight; ++y)
            for (UINT16 x = 0; x < ENTRY_W; ++x)
            {
                // The border has the menu background's own colour, so the visible bar is two
                // pixels smaller on each side: 342 by 36 for the first entry.
                const bool fBorder = x < 2 || y < 2 || x >= ENTRY_W - 2 || y >= usHeight - 2;
                frame.indexes.push_back(fBorder ? MENU_BACK
                                                : static_cast<UINT8>(FIRST_LOOK + iLook));
            }
        // The number of finished frames is the index of this entry, so the caption must be drawn
        // before the frame is pushed. The other way round, it would take the next entry's caption
        // and run past the table on the last.
        DrawDemoCaption(&frame, ENTRY_CAPTIONS[frames.size()], caption);
        frames.push_back(std::move(frame));
    }
    return WriteDvciFrames(FrontEndPalette(), frames, true);
}

constexpr const char16_t* CREDITS_TEXT =
    u"* The demo's credits: headings start with '!', two columns meet at '&'\n"
    u"!Karrowen 8\n"
    u"\n"
    u"Demo data & Written in code\n"
    u"Movie & Encoded with FFmpeg\n"
    u"Font & DejaVu Sans\n"
    u"\n"
    u"!Thank you for playing\n";
} // namespace

std::vector<uint32_t> DemoMovieFrame(int iFrame)
{
    std::vector<uint32_t> pixels(size_t(DEMO_MOVIE_WIDTH) * DEMO_MOVIE_HEIGHT);
    // The square travels 560 pixels, from 0 in frame 0 to 560 in frame 29. Multiplying before
    // dividing matters: frame 10 lands at 193, while whole steps of 560 / 29 = 19 would stop short
    // at 551. iFrame must lie within 0 to 29.
    const uint32_t uiLeft = static_cast<uint32_t>(iFrame) * (DEMO_MOVIE_WIDTH - MOVIE_SQUARE) /
                            static_cast<uint32_t>(DEMO_MOVIE_FRAMES - 1);
    const uint32_t uiTop = (DEMO_MOVIE_HEIGHT - MOVIE_SQUARE) / 2;
    for (uint32_t y = 0; y < DEMO_MOVIE_HEIGHT; ++y)
        for (uint32_t x = 0; x < DEMO_MOVIE_WIDTH; ++x)
        {
            const bool fSquare =
                x >= uiLeft && x < uiLeft + MOVIE_SQUARE && y >= uiTop && y < uiTop + MOVIE_SQUARE;
            // A dusk sky that brightens towards the horizon, the square a rising sun.
            const uint32_t uiSky = 0x100820u + ((y * 0x60u / DEMO_MOVIE_HEIGHT) << 16);
            // The sky's red climbs from 0x10 in the top row to 0x6F in the bottom one. Its rise is
            // rounded to a whole number before the shift, so green and blue stay as they are.
            pixels[y * DEMO_MOVIE_WIDTH + x] = fSquare ? 0xF0C040u : uiSky;
        }
    return pixels;
}

std::vector<int16_t> DemoMovieSound()
{
    constexpr double LOW_HZ = 220.0;
    constexpr double AMPLITUDE = 9000.0;
    constexpr double TWO_PI = 6.283185307179586;
    // 30 pictures at 15 a second last 2 seconds, so this is 44100 sample pairs, or 88200 values.
    const size_t uiFrames =
        static_cast<size_t>(DEMO_MOVIE_FRAMES) * DEMO_MOVIE_SOUND_RATE / DEMO_MOVIE_FPS;
    std::vector<int16_t> samples(uiFrames * 2);
    double flPhase = 0;
    for (size_t i = 0; i < uiFrames; ++i)
    {
        const double flAlong = static_cast<double>(i) / static_cast<double>(uiFrames);
        // The phase is summed step by step because the pitch keeps changing; multiplying the
        // current pitch by the time passed would make it rise too fast.
        flPhase += TWO_PI * LOW_HZ * (1.0 + flAlong) / DEMO_MOVIE_SOUND_RATE;
        const double flValue = AMPLITUDE * std::sin(flPhase);
        // The two gains add up to 1: full left at the start, half each in the middle. The peak of
        // 9000 fits 16 bits.
        samples[2 * i] = static_cast<int16_t>(flValue * (1.0 - flAlong));
        samples[2 * i + 1] = static_cast<int16_t>(flValue * flAlong);
    }
    return samples;
}

std::vector<UINT8> DemoCreditsBytes()
{
    // The byte-order sign comes first, then the low byte of each unit before the high one: '!'
    // becomes 21 00.
    std::vector<UINT8> bytes = {0xFF, 0xFE};
    for (const char16_t* p = CREDITS_TEXT; *p; ++p)
    {
        bytes.push_back(static_cast<UINT8>(*p & 0xFF));
        bytes.push_back(static_cast<UINT8>(*p >> 8));
    }
    return bytes;
}

// On failure it returns false and leaves pFiles as it was, since nothing is appended until the
// movie is in hand.
bool BuildDemoFrontEndFiles(std::vector<DemoFile>* pFiles, std::string* pError)
{
    std::vector<std::vector<uint32_t>> frames;
    for (int f = 0; f < DEMO_MOVIE_FRAMES; ++f)
        frames.push_back(DemoMovieFrame(f));
    // The encoder writes to a file; a folder of this run's own keeps data
    // sets written side by side (parallel tests) from sharing it.
    std::error_code error;
    std::string folder =
        (std::filesystem::temp_directory_path(error) / "kar8-demo-movie-XXXXXX").string();
    // mkdtemp writes the folder's real name over the X's, which is why the path is held in a
    // string that can be changed.
    if (mkdtemp(folder.data()) == nullptr)
    {
        *pError = "no scratch folder for the intro movie";
        return false;
    }
    const std::filesystem::path scratch = std::filesystem::path(folder) / "intro.avi";
    movie::MovieSound sound;
    sound.iRate = DEMO_MOVIE_SOUND_RATE;
    sound.samples = DemoMovieSound();
    const bool fWritten = movie::WriteMovie(scratch.string(), DEMO_MOVIE_WIDTH, DEMO_MOVIE_HEIGHT,
                                            DEMO_MOVIE_FPS, frames, sound, pError);
    // Read back before fWritten is looked at, so that the scratch folder is removed on success and
    // failure alike. A file that can't be opened simply gives no bytes.
    std::ifstream in(scratch, std::ios::binary);
    DemoFile movieFile{DEMO_INTRO_MOVIE_PATH, std::vector<UINT8>(std::istreambuf_iterator<char>(in),
                                                                 std::istreambuf_iterator<char>())};
    // Closed before the removal, as some systems refuse to delete an open file. The removal
    // reports through the error code instead of throwing, and a folder left behind does not fail
    // the build.
    in.close();
    std::filesystem::remove_all(folder, error);
    if (!fWritten)
        return false;
    if (movieFile.bytes.empty())
    {
        *pError = "the intro movie came out empty";
        return false;
    }
    pFiles->push_back(std::move(movieFile));
    pFiles->push_back({GamePathOf(IMAGE_MENU_BACKGROUND), Background(MENU_BACK)});
    pFiles->push_back({GamePathOf(IMAGE_CREDITS_BACKGROUND), Background(CREDITS_BACK)});
    for (int l = 0; l < ENTRY_LOOKS; ++l)
        pFiles->push_back({GamePathOf(IMAGE_ENTRY_FIRST + l), EntrySheet(l)});
    pFiles->push_back({DEMO_CREDITS_PATH, DemoCreditsBytes()});
    return true;
}
