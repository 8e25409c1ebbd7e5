/*
 * Synthesizes footstep sounds as complete WAVE files in memory, paired with the paths they go
 * under. DemoFootstepPairs reduces the levels' floor triangles to distinct (environment, surface)
 * pairs, the form BuildDemoFootstepSounds takes. For a pair, that builder picks a tone by surface,
 * stretches it by environment, then alters copies of it for steps, scuffs and landing and renders
 * them with FootstepWav. The noise comes from a seeded generator and nothing is kept between
 * calls, so equal pairs give equal bytes.
 */
#include "demo/DemoFootsteps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace
{
constexpr UINT32 FOOTSTEP_SAMPLE_RATE = 22050;
constexpr INT32 FOOTSTEP_NUMBERS = 4;
constexpr INT32 FOOTSTEP_STEP = 0;
constexpr INT32 FOOTSTEP_LANDING = 1;
constexpr INT32 FOOTSTEP_SCUFF = 2;
constexpr double FOOTSTEP_PI = 3.14159265358979323846;

// Least significant byte first, as WAVE wants it whatever the host's byte order. iBytes may be at
// most 4, since the shift must stay below 32 bits.
void FootstepPutLE(std::vector<UINT8>& bytes, UINT32 uiValue, int iBytes)
{
    for (int i = 0; i < iBytes; ++i)
        bytes.push_back(static_cast<UINT8>(uiValue >> (8 * i)));
}

// How a footstep sounds: the thud's pitch, the share of grit, how fast it
// dies away and how long it lasts.
struct FootstepTone
{
    // In hertz. The noise is a weight against the thud's sine of 1, and the decay is a rate per
    // second: at 40 the sound falls to 1/e in 25 ms.
    double frequency;
    double noise;
    double decay;
    double seconds;
};

// Softer surfaces rustle more and thud less; hard ones click.
FootstepTone SurfaceTone(UINT8 ubSurface)
{
    // Pitches repeat after eight surfaces: surface 10 gives 90 + 25 * 2 = 140 Hz, which the hard
    // branch raises to 224 Hz.
    const double f = 90.0 + 25.0 * double(ubSurface % 8);
    const bool fSoft = ubSurface == 2 || ubSurface == 12 || ubSurface == 13 || ubSurface == 14 ||
                       ubSurface == 15 || ubSurface == 16;
    return fSoft ? FootstepTone{f, 1.2, 28.0, 0.16} : FootstepTone{f * 1.6, 0.5, 40.0, 0.12};
}

// A mono 16-bit WAVE of a decaying thud with grit; the seed makes each
// numbered variant a little different.
std::vector<UINT8> FootstepWav(const FootstepTone& tone, UINT32 uiSeed)
{
    const UINT32 uiSamples = static_cast<UINT32>(tone.seconds * FOOTSTEP_SAMPLE_RATE);
    std::vector<UINT8> bytes{'R', 'I', 'F', 'F'};
    // Counts the bytes after this field: 4 for WAVE, 24 for the format chunk, 8 for the data
    // chunk's head, then 2 a sample.
    FootstepPutLE(bytes, 36 + uiSamples * 2, 4);
    for (char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '})
        bytes.push_back(static_cast<UINT8>(c));
    FootstepPutLE(bytes, 16, 4);
    FootstepPutLE(bytes, 1, 2); // PCM
    FootstepPutLE(bytes, 1, 2); // mono
    FootstepPutLE(bytes, FOOTSTEP_SAMPLE_RATE, 4);
    FootstepPutLE(bytes, FOOTSTEP_SAMPLE_RATE * 2, 4);
    FootstepPutLE(bytes, 2, 2);
    FootstepPutLE(bytes, 16, 2);
    for (char c : {'d', 'a', 't', 'a'})
        bytes.push_back(static_cast<UINT8>(c));
    FootstepPutLE(bytes, uiSamples * 2, 4);
    double smooth = 0.0;
    for (UINT32 i = 0; i < uiSamples; ++i)
    {
        uiSeed = uiSeed * 1103515245u + 12345u;
        const double t = double(i) / FOOTSTEP_SAMPLE_RATE;
        // Takes bits 16 to 30, as the low bits of such a generator repeat quickly; 0 to 32767
        // becomes -1 to just under 1.
        const double grain = double((uiSeed >> 16) & 0x7fff) / 16384.0 - 1.0;
        // A low-pass filter that takes the hiss off the grit: a grain of 1 after silence moves it
        // to 0.35.
        smooth += 0.35 * (grain - smooth);
        // The loudest case is a soft scuff, at most (1 + 2.4) * 6000 = 20400, so the cast to INT16
        // fits.
        const double value = (std::sin(2.0 * FOOTSTEP_PI * tone.frequency * t) +
                              smooth * tone.noise) *
                             std::exp(-t * tone.decay) * 6000.0;
        FootstepPutLE(bytes, static_cast<UINT16>(static_cast<INT16>(value)), 2);
    }
    return bytes;
}
} // namespace

std::vector<std::pair<UINT8, UINT8>> DemoFootstepPairs(const std::vector<DemoLevelSource>& levels)
{
    std::vector<std::pair<UINT8, UINT8>> pairs;
    for (const DemoLevelSource& level : levels)
        for (const DemoTriangle& t : level.triangles)
        {
            const std::pair<UINT8, UINT8> pair{t.ubAcoustics, t.ubFloorSound};
            if (t.fFloor &&
                std::find(pairs.begin(), pairs.end(), pair) == pairs.end())
                pairs.push_back(pair);
        }
    return pairs;
}

std::string DemoFootstepPath(UINT8 ubEnvironment, UINT8 ubSurface, INT32 iVariant, INT32 iNumber)
{
    // The remainders wrap large indexes, so environments 2 and 12 share a path.
    const char* zEnvironment = DEMO_FOOTSTEP_ENVIRONMENTS[ubEnvironment % 10];
    const char* zSurface = DEMO_FOOTSTEP_SURFACES[ubSurface % std::size(DEMO_FOOTSTEP_SURFACES)];
    char zPath[160];
    if (iVariant == FOOTSTEP_LANDING)
        std::snprintf(zPath, sizeof(zPath), "Data\\Sound\\Footsteps\\%s\\Step_%s_%s_%s.WAV",
                      zSurface, zEnvironment, zSurface, "Jump");
    else if (iVariant == FOOTSTEP_SCUFF)
        std::snprintf(zPath, sizeof(zPath), "Data\\Sound\\Footsteps\\%s\\Step_%s_%s_%s_%.2d.WAV",
                      zSurface, zEnvironment, zSurface, "Scuff", iNumber);
    else
        std::snprintf(zPath, sizeof(zPath), "Data\\Sound\\Footsteps\\%s\\Step_%s_%s_%.2d.WAV",
                      zSurface, zEnvironment, zSurface, iNumber);
    return zPath;
}

std::vector<DemoFile> BuildDemoFootstepSounds(const std::vector<std::pair<UINT8, UINT8>>& pairs)
{
    std::vector<DemoFile> files;
    for (const auto& [ubEnvironment, ubSurface] : pairs)
    {
        const FootstepTone tone = SurfaceTone(ubSurface);
        // Larger rooms ring on a little longer.
        const FootstepTone ringing{tone.frequency, tone.noise,
                                   tone.decay * (1.0 - 0.04 * double(ubEnvironment)),
                                   tone.seconds};
        for (INT32 n = 1; n <= FOOTSTEP_NUMBERS; ++n)
        {
            FootstepTone step = ringing;
            // Number 2 keeps the surface's pitch; 1, 3 and 4 get 0.94, 1.06 and 1.12 of it.
            step.frequency *= 1.0 + 0.06 * double(n - 2);
            files.push_back({DemoFootstepPath(ubEnvironment, ubSurface, FOOTSTEP_STEP, n),
                             FootstepWav(step, 7919u * UINT32(n) + ubSurface)});
            FootstepTone scuff = ringing;
            scuff.noise *= 2.0;
            scuff.decay *= 0.6;
            scuff.seconds *= 1.5;
            files.push_back({DemoFootstepPath(ubEnvironment, ubSurface, FOOTSTEP_SCUFF, n),
                             FootstepWav(scuff, 104729u * UINT32(n) + ubSurface)});
        }
        FootstepTone landing = ringing;
        landing.frequency *= 0.7;
        landing.decay *= 0.7;
        landing.seconds *= 1.6;
        files.push_back({DemoFootstepPath(ubEnvironment, ubSurface, FOOTSTEP_LANDING, 0),
                         FootstepWav(landing, 31337u + ubSurface)});
    }
    return files;
}
