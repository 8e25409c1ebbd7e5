/*
 * Builds the cursor sheet, the WAVE sounds and the two text lists in memory and pairs each with
 * its game path. Pictures run from ArrowFrame and RingFrame through CursorSheet into one sheet;
 * sounds run from note frequencies through NotesWav, which writes header and samples with PutLE.
 * The playlist and the sound list take their file names from the same constants as the paths of
 * the sounds, so the texts and the files stay in step.
 */
#include "demo/DemoInterface.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/ImageWriters.h"

namespace
{
constexpr UINT16 CURSOR_SIZE = 24;
constexpr UINT8 INK = 1;     // the cursor's fill
constexpr UINT8 OUTLINE = 2; // its dark rim
constexpr UINT8 ACCENT = 3;  // the mark that tells the cursors apart

constexpr UINT32 SAMPLE_RATE = 22050;
constexpr double PI = 3.14159265358979323846;

// Index 0 keeps its zero entry; both frame painters fill their picture with it first, so it is the
// background around the shapes.
Palette256 CursorPalette()
{
    Palette256 palette{};
    palette[INK] = PaletteEntry{240, 235, 210, 0};
    palette[OUTLINE] = PaletteEntry{20, 16, 12, 0};
    palette[ACCENT] = PaletteEntry{210, 150, 40, 0};
    return palette;
}

// The normal pointer: an arrow from the top-left corner, outlined.
DvciFrameSource ArrowFrame()
{
    DvciFrameSource frame{0, 0, CURSOR_SIZE, CURSOR_SIZE, {}};
    frame.indexes.assign(size_t(CURSOR_SIZE) * CURSOR_SIZE, 0);
    const int iLength = 18;
    // Row y ends at column y / 2 + y / 4 in whole-number division, so the slanted edge moves in
    // steps: row 5 ends at 2 + 1 = 3 and the last row, 17, at 8 + 4 = 12.
    for (int y = 0; y < iLength; ++y)
        for (int x = 0; x <= y / 2 + y / 4 && x < CURSOR_SIZE; ++x)
        {
            bool fEdge = x == 0 || x == y / 2 + y / 4 || y == iLength - 1;
            frame.indexes[size_t(y) * CURSOR_SIZE + x] = fEdge ? OUTLINE : INK;
        }
    return frame;
}

// Every other cursor picture: a ring with a mark whose angle steps with the
// frame, so that the animated cursors turn.
DvciFrameSource RingFrame(UINT16 usFrame)
{
    DvciFrameSource frame{0, 0, CURSOR_SIZE, CURSOR_SIZE, {}};
    frame.indexes.assign(size_t(CURSOR_SIZE) * CURSOR_SIZE, 0);
    const double centre = (CURSOR_SIZE - 1) / 2.0;
    // A step is 45 degrees, so the pictures repeat after eight frames: 1 and 9 look alike. Frame 1
    // puts the mark's middle at 11.5 + 2.83 = 14.33 on both axes.
    const double angle = usFrame * PI / 4.0;
    for (int y = 0; y < CURSOR_SIZE; ++y)
        for (int x = 0; x < CURSOR_SIZE; ++x)
        {
            double dx = x - centre, dy = y - centre;
            double r = std::sqrt(dx * dx + dy * dy);
            UINT8 ubIndex = 0;
            if (r >= 7.5 && r < 9.5)
                ubIndex = INK;
            else if (r >= 9.5 && r < 11)
                ubIndex = OUTLINE;
            double mx = centre + std::cos(angle) * 4.0, my = centre + std::sin(angle) * 4.0;
            // The mark overrides the ring's colours but stays under 6.4 pixels from the centre,
            // inside the ring's inner radius of 7.5, so it cuts no gap.
            if (std::abs(x - mx) < 2.0 && std::abs(y - my) < 2.0)
                ubIndex = ACCENT;
            frame.indexes[size_t(y) * CURSOR_SIZE + x] = ubIndex;
        }
    return frame;
}

std::vector<UINT8> CursorSheet()
{
    std::vector<DvciFrameSource> frames{ArrowFrame()};
    // Starts at 1 because the arrow is frame 0; the sheet then holds exactly DEMO_CURSOR_FRAMES
    // pictures.
    for (UINT16 f = 1; f < DEMO_CURSOR_FRAMES; ++f)
        frames.push_back(RingFrame(f));
    return WriteDvciFrames(CursorPalette(), frames);
}

// Appends the lowest iBytes bytes, low byte first: 0x1234 in two bytes gives 34 12. iBytes must
// not exceed 4, since a shift by 32 is undefined.
void PutLE(std::vector<UINT8>& bytes, UINT32 uiValue, int iBytes)
{
    for (int i = 0; i < iBytes; ++i)
        bytes.push_back(static_cast<UINT8>(uiValue >> (8 * i)));
}

// A mono 16-bit PCM WAVE of notes one after another, each a decaying tone
// of its own frequency.
std::vector<UINT8> NotesWav(std::initializer_list<double> frequencies, double seconds, double decay,
                            double amplitude)
{
    // Rounded down for one note before multiplying, so the sizes in the header match what the
    // loops below write: 0.03 seconds give 661 samples, not 661.5.
    const UINT32 uiNoteSamples = static_cast<UINT32>(seconds * SAMPLE_RATE);
    const UINT32 uiSamples = uiNoteSamples * static_cast<UINT32>(frequencies.size());
    std::vector<UINT8> bytes{'R', 'I', 'F', 'F'};
    // Counts what follows this field: 4 bytes of WAVE, 24 of the format chunk, 8 of the data
    // header, then two a sample.
    PutLE(bytes, 36 + uiSamples * 2, 4);
    for (char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '})
        bytes.push_back(static_cast<UINT8>(c));
    PutLE(bytes, 16, 4);
    PutLE(bytes, 1, 2); // PCM
    PutLE(bytes, 1, 2); // mono
    PutLE(bytes, SAMPLE_RATE, 4);
    PutLE(bytes, SAMPLE_RATE * 2, 4);
    PutLE(bytes, 2, 2);
    PutLE(bytes, 16, 2);
    for (char c : {'d', 'a', 't', 'a'})
        bytes.push_back(static_cast<UINT8>(c));
    PutLE(bytes, uiSamples * 2, 4);
    for (double frequency : frequencies)
        for (UINT32 i = 0; i < uiNoteSamples; ++i)
        {
            double t = double(i) / SAMPLE_RATE;
            // Time restarts with each note, so each begins at zero with its envelope full. A decay
            // of 0 holds the level, which the looping hum needs to join its own start. The
            // amplitude must stay within 32767 to fit the INT16.
            double value = std::sin(2.0 * PI * frequency * t) * std::exp(-t * decay) * amplitude;
            PutLE(bytes, static_cast<UINT16>(static_cast<INT16>(value)), 2);
        }
    return bytes;
}

std::vector<UINT8> ToneWav(double frequency, double seconds, double decay)
{
    return NotesWav({frequency}, seconds, decay, 9000.0);
}

// The terminating zero is left out, so the file ends with its last line break.
std::vector<UINT8> TextBytes(const char* zText)
{
    return std::vector<UINT8>(zText, zText + std::strlen(zText));
}
} // namespace

std::vector<DemoFile> BuildDemoInterfaceFiles()
{
    return {
        {DEMO_CURSOR_SHEET, CursorSheet()},
        {"Data\\Sound\\Misc\\Interface Whoosh 01 Soft.wav", ToneWav(320.0, 0.12, 30.0)},
        {"Data\\Sound\\Misc\\Interface Click 01.wav", ToneWav(1800.0, 0.03, 150.0)},
        {"Data\\Sound\\Misc\\Interface Click 02.wav", ToneWav(1400.0, 0.03, 150.0)},
        {"Data\\Sound\\Misc\\beep2.wav", ToneWav(440.0, 0.15, 20.0)},
    };
}

std::vector<DemoFile> BuildDemoLevelSoundFiles()
{
    const std::string playlist = std::string("#PAUSEMIN=2\r\n#PAUSEMAX=8\r\n#PAUSECHANCE=50\r\n") +
                                 DEMO_MUSIC_TRACKS[0] + "(2)\r\n" + DEMO_MUSIC_TRACKS[1] +
                                 "(1)\r\n";
    const std::string sounds = std::string(DEMO_AMBIENT_DIRECTORY) + "\r\n" +
                               // name, rates, volumes, delays, loop count (0 endless)
                               DEMO_AMBIENT_SOUNDS[0] + " 0 0 0 24 0 0 0\r\n" +
                               // name, rates, volumes, delays in ms, -1 random
                               DEMO_AMBIENT_SOUNDS[1] + " 20000 24000 20 45 4000 12000 -1\r\n";
    const std::string musicDirectory = "Data\\Music\\";
    // Made from the directory that heads the sound list, so the listed names lead to these files.
    const std::string ambientDirectory = std::string(DEMO_AMBIENT_DIRECTORY) + "\\";
    return {
        {DEMO_PLAYLIST, TextBytes(playlist.c_str())},
        {musicDirectory + DEMO_MUSIC_TRACKS[0],
         NotesWav({262.0, 330.0, 392.0, 523.0, 392.0, 330.0}, 0.5, 2.5, 5000.0)},
        {musicDirectory + DEMO_MUSIC_TRACKS[1],
         NotesWav({220.0, 262.0, 330.0, 294.0, 247.0, 220.0}, 0.6, 2.0, 5000.0)},
        {DEMO_SOUND_LIST, TextBytes(sounds.c_str())},
        // A low hum that loops without a click: whole periods of 55 Hz.
        {ambientDirectory + DEMO_AMBIENT_SOUNDS[0], NotesWav({55.0}, 2.0, 0.0, 2500.0)},
        {ambientDirectory + DEMO_AMBIENT_SOUNDS[1], NotesWav({2600.0, 3100.0}, 0.08, 40.0, 6000.0)},
    };
}
