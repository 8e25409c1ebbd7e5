/*
 * Supplies the hit-sound table and synthesizes the WAVE files it names, all in memory.
 * BuildDemoCombatSoundFiles copies the table's text into one file and wraps each ThudWav result in
 * a path under the combat sound directory. The names in the table and those given to
 * CombatSoundFile have to agree, so a new table name needs a sound here too.
 */
#include "demo/DemoCombatSounds.h"

#include <cmath>
#include <cstring>
#include <string>

#include "combat/CombatSounds.h"

namespace
{
constexpr UINT32 SAMPLE_RATE = 22050;
constexpr double PI = 3.14159265358979323846;

// The attack sounds of the 38 weapon sound classes (class 9 the empty hand),
// then one '#' header per struck material with the impact sounds of the
// weapon sound classes 0, 1, 2, ... in order (blank lines do not count).
// Row 0 of a column is the fallback of the column's empty cells.
constexpr const char* HIT_SOUNDS_TEXT =
    "* Attack sounds, one per weapon sound class\r\n"
    "Swing      * 0 daggers\r\n"
    "Swing      * 1 swords\r\n"
    "Swing\r\nShoot      * 3 bows\r\nSwing\r\nSwing\r\nSwing\r\nSwing\r\nSwing\r\n"
    "Punch      * 9 an empty hand\r\n"
    "Swing\r\nSwing\r\nSwing\r\nSwing\r\nSwing\r\nSwing\r\nSwing\r\nSwing\r\nSwing\r\nSwing\r\n"
    "Swing\r\nSwing\r\nSwing\r\nSwing\r\nSwing\r\nSwing\r\nSwing\r\nSwing\r\nSwing\r\nSwing\r\n"
    "Swing\r\nSwing\r\nSwing\r\nSwing\r\nSwing\r\nSwing\r\nSwing\r\nSwing\r\n"
    "# material 0: flesh\r\n"
    "HitFlesh\r\nHitFlesh\r\nHitFlesh\r\nHitArrow   * 3 bows\r\n"
    "HitFlesh\r\nHitFlesh\r\nHitFlesh\r\nHitFlesh\r\nHitFlesh\r\n"
    "HitPunch   * 9 an empty hand\r\n"
    "# material 1: leather\r\nHitLeather\r\n"
    "# material 2: metal\r\nHitMetal\r\n"
    "# 3\r\nHitFlesh\r\n# 4\r\nHitFlesh\r\n# 5\r\nHitFlesh\r\n# 6\r\nHitFlesh\r\n"
    "# 7\r\nHitFlesh\r\n# 8\r\nHitFlesh\r\n# 9\r\nHitFlesh\r\n# 10\r\nHitFlesh\r\n"
    "# 11\r\nHitFlesh\r\n";

// Appends the lowest iBytes bytes, low byte first, and drops the rest: 22050 is 0x5622, so two
// bytes give 22 56 in hex.
void PutLE(std::vector<UINT8>& bytes, UINT32 uiValue, int iBytes)
{
    for (int i = 0; i < iBytes; ++i)
        bytes.push_back(static_cast<UINT8>(uiValue >> (8 * i)));
}

// A mono 16-bit WAVE: a decaying tone with a noisy edge, the sound of a
// blow or a swish.
std::vector<UINT8> ThudWav(double frequency, double seconds, double decay, double noise)
{
    // The fraction is cut off: 0.15 seconds give 3307 samples, hence 6614 data bytes.
    const UINT32 uiSamples = static_cast<UINT32>(seconds * SAMPLE_RATE);
    std::vector<UINT8> bytes{'R', 'I', 'F', 'F'};
    // The RIFF size leaves out its own first 8 bytes: 36 for the rest of the header plus the data,
    // so 6650 for 3307 samples.
    PutLE(bytes, 36 + uiSamples * 2, 4);
    for (char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '})
        bytes.push_back(static_cast<UINT8>(c));
    PutLE(bytes, 16, 4);
    PutLE(bytes, 1, 2); // PCM
    PutLE(bytes, 1, 2); // mono
    PutLE(bytes, SAMPLE_RATE, 4);
    // Bytes per second, then bytes per sample frame and bits per sample; all three must change
    // together with the sample format.
    PutLE(bytes, SAMPLE_RATE * 2, 4);
    PutLE(bytes, 2, 2);
    PutLE(bytes, 16, 2);
    for (char c : {'d', 'a', 't', 'a'})
        bytes.push_back(static_cast<UINT8>(c));
    PutLE(bytes, uiSamples * 2, 4);
    // A fixed seed makes the noise, and so the file, the same on every run.
    UINT32 uiSeed = 12345;
    for (UINT32 i = 0; i < uiSamples; ++i)
    {
        uiSeed = uiSeed * 1103515245u + 12345u;
        const double t = double(i) / SAMPLE_RATE;
        // Fifteen bits of the generator, 0 to 32767, are scaled to the range from -1 up to just
        // below 1.
        const double grain = (double((uiSeed >> 16) & 0x7fff) / 16384.0 - 1.0) * noise;
        // The sum is at most 1 + noise, so the loudest call, with noise 0.8, stays within 12600
        // and fits 16 bits.
        const double value =
            (std::sin(2.0 * PI * frequency * t) + grain) * std::exp(-t * decay) * 7000.0;
        // Going through INT16 keeps the sign as two's complement bytes.
        PutLE(bytes, static_cast<UINT16>(static_cast<INT16>(value)), 2);
    }
    return bytes;
}

DemoFile CombatSoundFile(const char* zName, std::vector<UINT8> bytes)
{
    return {std::string("Data\\Sound\\Combat\\") + zName + ".wav", std::move(bytes)};
}
} // namespace

const char* DemoHitSoundsText()
{
    return HIT_SOUNDS_TEXT;
}

std::vector<DemoFile> BuildDemoCombatSoundFiles()
{
    std::vector<DemoFile> files;
    // The length comes from strlen, so the terminating zero stays out of the file.
    files.push_back(
        {HIT_SOUNDS_PATH,
         std::vector<UINT8>(HIT_SOUNDS_TEXT, HIT_SOUNDS_TEXT + std::strlen(HIT_SOUNDS_TEXT))});
    // The numbers are frequency in hertz, length in seconds, decay rate and noise share; a smaller
    // decay rings longer, as HitMetal does.
    files.push_back(CombatSoundFile("Swing", ThudWav(600.0, 0.15, 25.0, 0.8)));
    files.push_back(CombatSoundFile("Shoot", ThudWav(900.0, 0.12, 35.0, 0.5)));
    files.push_back(CombatSoundFile("Punch", ThudWav(160.0, 0.10, 40.0, 0.3)));
    files.push_back(CombatSoundFile("HitFlesh", ThudWav(120.0, 0.18, 30.0, 0.4)));
    files.push_back(CombatSoundFile("HitArrow", ThudWav(300.0, 0.12, 40.0, 0.6)));
    files.push_back(CombatSoundFile("HitPunch", ThudWav(100.0, 0.12, 45.0, 0.2)));
    files.push_back(CombatSoundFile("HitLeather", ThudWav(200.0, 0.15, 35.0, 0.5)));
    files.push_back(CombatSoundFile("HitMetal", ThudWav(1400.0, 0.30, 12.0, 0.2)));
    files.push_back(CombatSoundFile(PLAIN_HIT_SOUND, ThudWav(140.0, 0.15, 30.0, 0.4)));
    return files;
}
