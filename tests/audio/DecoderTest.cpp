/*
 * Checks the sound decoder on files generated in memory by the fixtures, so the expected rate,
 * length and level are known in advance. One parameterised test runs over the formats through a
 * table of maker functions. The other tests feed damaged input, or read through a file descriptor.
 * Where libsndfile cannot produce the needed MP3 data, a test skips instead of failing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <unistd.h>

#include "audio/SoundDecoder.h"
#include "fixtures/Fixtures.h"
#include "fixtures/WavWriter.h"

namespace
{
using fixtures::ToneSpec;

struct DecodeCase
{
    const char* zName;
    std::vector<UINT8> (*pMake)(const ToneSpec&);
    int iChannels;
    bool fExactLength; // compressed formats may pad the end
};

// Fixes the bit depth so that the maker fits the one-argument pMake pointer; Pcm16 does the same.
std::vector<UINT8> Pcm8(const ToneSpec& tone)
{
    return fixtures::MakePcmWav(tone, 8);
}

std::vector<UINT8> Pcm16(const ToneSpec& tone)
{
    return fixtures::MakePcmWav(tone, 16);
}

// Largest magnitude as a fraction of full scale: a peak sample of -16384 gives 16384 / 32767,
// about 0.5. An empty vector gives 0.
double Peak(const std::vector<int16_t>& samples)
{
    int iPeak = 0;
    for (int16_t sample : samples)
        iPeak = std::max(iPeak, std::abs(static_cast<int>(sample)));
    return iPeak / 32767.0;
}

class DecodeFormats : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(DecodeFormats, DecodesRateChannelsLengthAndLevel)
{
    const DecodeCase& c = GetParam();
    ToneSpec tone;
    tone.iChannels = c.iChannels;
    tone.iFrames = 4410;
    std::vector<UINT8> file = c.pMake(tone);
    // An empty result is how the maker reports a format that cannot be written.
    if (file.empty())
        GTEST_SKIP() << "libsndfile cannot write " << c.zName << " here";
    DecodedSound sound;
    ASSERT_TRUE(DecodeSoundImage(file.data(), file.size(), &sound));
    EXPECT_EQ(sound.iRate, 22050);
    EXPECT_EQ(sound.iChannels, c.iChannels);
    if (c.fExactLength)
        EXPECT_EQ(sound.Frames(), 4410u);
    else
        EXPECT_NEAR(static_cast<double>(sound.Frames()), 4410.0, 2500.0);
    // A level check catches output of the right length but wrong scale, such as 8-bit samples not
    // widened to 16 bits.
    EXPECT_NEAR(Peak(sound.samples), 0.5, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Wav, DecodeFormats,
                         ::testing::Values(DecodeCase{"pcm8", Pcm8, 1, true},
                                           DecodeCase{"pcm16", Pcm16, 2, true},
                                           DecodeCase{"ima", fixtures::MakeImaAdpcmWav, 1, false},
                                           DecodeCase{"mp3", fixtures::MakeMp3, 1, false}),
                         [](const auto& info) { return std::string(info.param.zName); });

TEST(Decoder, RefusesDataThatIsNoSoundWithoutReadingPastIt)
{
    std::vector<UINT8> wav = fixtures::MakePcmWav(ToneSpec{}, 16);
    std::vector<UINT8> garbage(300, 0x5A);
    DecodedSound sound;
    EXPECT_FALSE(DecodeSoundImage(garbage.data(), garbage.size(), &sound));
    // 20 bytes end inside the 44-byte WAV header, before any samples.
    EXPECT_FALSE(DecodeSoundImage(wav.data(), 20, &sound));
    EXPECT_FALSE(DecodeSoundImage(nullptr, 0, &sound));
}

TEST(Decoder, TruncatedDataDecodesWhatIsThere)
{
    ToneSpec tone;
    tone.iFrames = 1000;
    std::vector<UINT8> wav = fixtures::MakePcmWav(tone, 16);
    DecodedSound sound;
    // The 44-byte header still claims 1000 frames, but only 200 data bytes follow; at 2 bytes per
    // mono frame that is 100 frames.
    ASSERT_TRUE(DecodeSoundImage(wav.data(), 44 + 200, &sound));
    EXPECT_EQ(sound.Frames(), 100u);
}

TEST(Decoder, DescriptorSourceReadsFromItsPositionAndLeavesItAlone)
{
    fixtures::TempDir dir;
    ToneSpec tone;
    tone.iFrames = 500;
    // Filler ahead of the WAV data, so a source that read from the start of the file would find no
    // sound there.
    std::vector<UINT8> bytes(123, 0xEE);
    std::vector<UINT8> wav = fixtures::MakePcmWav(tone, 16);
    bytes.insert(bytes.end(), wav.begin(), wav.end());
    dir.WriteFile("lib.bin", bytes);
    int iDescriptor = open((dir / "lib.bin").c_str(), O_RDONLY);
    ASSERT_GE(iDescriptor, 0);
    lseek(iDescriptor, 123, SEEK_SET);
    auto decoder = SoundDecoder::Open(MakeDescriptorByteSource(iDescriptor));
    ASSERT_TRUE(decoder);
    EXPECT_EQ(decoder->Frames(), 500);
    EXPECT_EQ(decoder->ReadAll().size(), 500u);
    // Reading all 500 frames must not have moved the descriptor's own offset.
    EXPECT_EQ(lseek(iDescriptor, 0, SEEK_CUR), 123);
    // The decoder goes first; close then returns 0 only if the descriptor is still open.
    decoder.reset();
    EXPECT_EQ(close(iDescriptor), 0) << "the source must not close the descriptor";
}

// The MP3 header's frame count (big-endian, after "Xing" and its flags)
// claims far more frames than the data holds.
TEST(Decoder, AFrameCountBeyondTheDataDecodesWhatIsThere)
{
    ToneSpec tone;
    tone.iFrames = 2400;
    std::vector<UINT8> mp3 = fixtures::MakeMp3(tone);
    const std::string tag = "Xing";
    auto at = std::search(mp3.begin(), mp3.end(), tag.begin(), tag.end());
    constexpr UINT8 FRAMES_FLAG = 0x01;
    // The tag, its flags and the count take 4 bytes each, hence 12. The flags are big-endian, so
    // their lowest byte is at[7].
    if (at == mp3.end() || mp3.end() - at < 12 || (at[7] & FRAMES_FLAG) == 0)
        GTEST_SKIP() << "libsndfile wrote no MP3 frame count here";
    const size_t frameCount = static_cast<size_t>(at - mp3.begin()) + 8;
    // Writes 7F FF FF FF, which is 2147483647, the largest count that is still positive as a
    // signed 32-bit number.
    for (size_t i = 0; i < 4; ++i)
        mp3[frameCount + i] = i == 0 ? 0x7F : 0xFF;
    DecodedSound sound;
    ASSERT_TRUE(DecodeSoundImage(mp3.data(), mp3.size(), &sound));
    EXPECT_NEAR(static_cast<double>(sound.Frames()), 2400.0, 2500.0);
}
} // namespace
