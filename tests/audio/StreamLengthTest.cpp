// A sound packed among other files streams only its own bytes: an MP3
// followed by more MP3 data must not decode on into its neighbour.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "AudioTestSupport.h"
#include "audio/Ail.h"
#include "audio/RecordingBackend.h"
#include "audio/SoundDecoder.h"
#include "fixtures/Fixtures.h"
#include "fixtures/Mp3Frames.h"
#include "fixtures/WavWriter.h"

namespace
{
// Checks that a sound lying inside a larger file ends at its own length, for raw byte reads, for a
// decoder and for a library stream. WritePack lays out filler, an MP3 and a second MP3, and counts
// the first one's frames by decoding it alone from memory; the tests compare with that count. A
// descriptor source begins where the descriptor stands, so the seek comes before the source is
// made. An empty mp3 makes the pack tests skip.
struct PackedMp3
{
    std::vector<UINT8> mp3;
    size_t uiOffset = 0; // where the MP3 starts in the pack
    size_t uiOwnFrames = 0;
};

// pack.bin: some leading bytes, a short MP3, then a longer MP3 of another
// tone, which a decoder reading past the first would take as more sound.
PackedMp3 WritePack(fixtures::TempDir& dir)
{
    fixtures::ToneSpec tone;
    tone.iFrames = 22050 / 4;
    PackedMp3 packed;
    // An info frame can tell a decoder how long the stream is; without one the bytes alone decide
    // where decoding ends.
    packed.mp3 = fixtures::WithoutInfoFrame(fixtures::MakeMp3(tone));
    fixtures::ToneSpec neighbour;
    neighbour.iFrames = 22050;
    neighbour.fFrequency = 1234.0;
    std::vector<UINT8> next = fixtures::WithoutInfoFrame(fixtures::MakeMp3(neighbour));
    if (packed.mp3.empty() || next.empty())
        return packed;
    DecodedSound own;
    // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and cannot
    // stand in a function that returns one.
    EXPECT_TRUE(DecodeSoundImage(packed.mp3.data(), packed.mp3.size(), &own));
    // Counted by decoding, because MP3 codes whole frames and may give back more than the 5512
    // samples put in (22050 / 4).
    packed.uiOwnFrames = own.Frames();
    std::vector<UINT8> pack(101, 0x5a);
    packed.uiOffset = pack.size();
    pack.insert(pack.end(), packed.mp3.begin(), packed.mp3.end());
    pack.insert(pack.end(), next.begin(), next.end());
    dir.WriteFile("pack.bin", pack);
    return packed;
}

size_t DecodedFrames(SoundDecoder& decoder)
{
    // Divides samples by channels, 200 stereo samples being 100 frames, and gives 0 for no
    // channels instead of dividing by zero.
    return decoder.Channels() ? decoder.ReadAll().size() / decoder.Channels() : 0;
}

TEST(StreamLength, BoundedDescriptorSourceEndsWithItsSound)
{
    fixtures::TempDir dir;
    PackedMp3 packed = WritePack(dir);
    if (packed.mp3.empty())
        GTEST_SKIP() << "libsndfile cannot write MP3 here";
    int iDescriptor = open((dir / "pack.bin").c_str(), O_RDONLY);
    ASSERT_GE(iDescriptor, 0);

    lseek(iDescriptor, static_cast<off_t>(packed.uiOffset), SEEK_SET);
    auto unbounded = SoundDecoder::Open(MakeDescriptorByteSource(iDescriptor));
    ASSERT_TRUE(unbounded);
    EXPECT_GT(DecodedFrames(*unbounded), packed.uiOwnFrames)
        << "the pack must show the fault: unbounded decoding runs into the neighbour";

    // There is no new seek: this source starts at the pack offset only if the unbounded reads left
    // the descriptor's position alone.
    auto source = MakeDescriptorByteSource(iDescriptor, static_cast<int64_t>(packed.mp3.size()));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->Size(), static_cast<int64_t>(packed.mp3.size()));
    auto bounded = SoundDecoder::Open(std::move(source));
    ASSERT_TRUE(bounded);
    EXPECT_EQ(DecodedFrames(*bounded), packed.uiOwnFrames);
    // Rewinding must come back to the sound's first byte at 101, not to the start of the file.
    ASSERT_TRUE(bounded->Rewind());
    EXPECT_EQ(DecodedFrames(*bounded), packed.uiOwnFrames) << "again after a rewind";
    EXPECT_EQ(lseek(iDescriptor, 0, SEEK_CUR), static_cast<off_t>(packed.uiOffset));
    EXPECT_EQ(close(iDescriptor), 0);
}

TEST(StreamLength, ReadsStopAtTheLengthWhateverIsAsked)
{
    fixtures::TempDir dir;
    dir.WriteFile("bytes.bin", std::vector<UINT8>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    int iDescriptor = open((dir / "bytes.bin").c_str(), O_RDONLY);
    ASSERT_GE(iDescriptor, 0);
    // Starts at byte 2 of ten: a length of 5 covers bytes 2 to 6, and a length of 100 is cut to
    // the 8 that remain.
    lseek(iDescriptor, 2, SEEK_SET);
    auto source = MakeDescriptorByteSource(iDescriptor, 5);
    UINT8 buffer[16] = {};
    EXPECT_EQ(source->Read(buffer, 16), 5);
    EXPECT_EQ(buffer[0], 2);
    EXPECT_EQ(buffer[4], 6);
    EXPECT_EQ(source->Read(buffer, 16), 0);
    // Seeks count from the source's start, so 3 is file byte 5 and two of the five bytes are left.
    ASSERT_TRUE(source->Seek(3));
    EXPECT_EQ(source->Read(buffer, 16), 2);
    ASSERT_TRUE(source->Seek(20));
    EXPECT_EQ(source->Read(buffer, 16), 0) << "a seek past the end reads nothing";
    // A length beyond the file ends with the file.
    EXPECT_EQ(MakeDescriptorByteSource(iDescriptor, 100)->Size(), 8);
    close(iDescriptor);
}
TEST(StreamLength, DescriptorStreamPlaysOnlyItsLength)
{
    audio_test::LibraryClock clock;
    // Declared before the library that is given its address, so that it is destroyed after it.
    RecordingAudioBackend backend;
    audio_test::StartedLibrary library(&backend);
    ASSERT_TRUE(library.Driver());
    fixtures::TempDir dir;
    PackedMp3 packed = WritePack(dir);
    if (packed.mp3.empty())
        GTEST_SKIP() << "libsndfile cannot write MP3 here";
    int iDescriptor = open((dir / "pack.bin").c_str(), O_RDONLY);
    ASSERT_GE(iDescriptor, 0);
    lseek(iDescriptor, static_cast<off_t>(packed.uiOffset), SEEK_SET);

    AILStream* pStream = AIL_open_stream_descriptor(library.Driver(), iDescriptor,
                                                    static_cast<int64_t>(packed.mp3.size()), 65536);
    ASSERT_TRUE(pStream);
    ASSERT_EQ(backend.Voices().size(), 1u);
    SoundDecoder& decoder = *backend.Voices()[0]->decoder;
    EXPECT_EQ(DecodedFrames(decoder), packed.uiOwnFrames);
    AIL_close_stream(pStream);
    EXPECT_EQ(close(iDescriptor), 0) << "the descriptor stays the caller's";

    EXPECT_FALSE(AIL_open_stream_descriptor(library.Driver(), -1, 10, 65536));
    EXPECT_FALSE(AIL_open_stream_descriptor(nullptr, 0, 10, 65536));
}
} // namespace
