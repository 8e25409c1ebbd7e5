/*
 * Exercises the numbered quality switches: their start state, the values the game reads from them,
 * and their stored form. The fixture starts the switches over a fresh game directory; tests change
 * them through free functions and compare all of them at once with States(). Since the switches
 * belong to no object, TearDown turns them on and frees them before the next test. The stored form
 * is a 4-byte version and then one byte per switch, tried both as a plain file and inside a chunk
 * file.
 */
#include <gtest/gtest.h>

#include <vector>

#include "RenderTestSupport.h"
#include "game/Chunk.h"
#include "render/Quality.h"
#include "render/RenderServicesImpl.h"
#include "render/Video2.h"

namespace
{
class QualityTest : public rendertest::GameDirectory
{
  protected:
    void SetUp() override
    {
        GameDirectory::SetUp();
        QualityInit();
    }
    void TearDown() override
    {
        QualityAllOn(); // leaves the frame settings as video start-up makes them
        QualityFree();
        GameDirectory::TearDown();
    }

    // Reads the switches in index order as 0 or 1, so a whole state compares in one check and a
    // failure shows the index that differs.
    static std::vector<UINT8> States()
    {
        std::vector<UINT8> states;
        for (UINT32 i = 0; i < QUALITY_COUNT; ++i)
            states.push_back(GetQualitySwitch(i) ? 1 : 0);
        return states;
    }

    // Builds the block by hand instead of calling WriteQualitySettings, so that a test can choose
    // another version, odd flag bytes or a wrong length.
    void WriteBlock(const char* zName, UINT32 uiVersion, const std::vector<UINT8>& states)
    {
        fixtures::ByteWriter writer;
        writer.U32(uiVersion);
        writer.Bytes(states.data(), states.size());
        m_dir.WriteFile(zName, writer.Data());
    }

    bool ReadBlock(const char* zName)
    {
        // EXPECT rather than ASSERT below, because a fatal assertion can only return from a
        // function that returns void.
        FileHandle handle = FileOpen(zName, FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
        EXPECT_NE(handle, 0u);
        bool fRead = ReadQualitySettings(handle);
        FileClose(handle);
        return fRead;
    }
};

TEST_F(QualityTest, SwitchesStartOffAndNumbersPastSixteenChangeNothing)
{
    EXPECT_EQ(States(), std::vector<UINT8>(QUALITY_COUNT, 0));
    // There are 17 switches, numbered 0 to 16, so 17 is the first number past the end.
    QualityOn(17);
    ApplyQualitySwitch(400, 1);
    EXPECT_FALSE(GetQualitySwitch(17));
    EXPECT_EQ(States(), std::vector<UINT8>(QUALITY_COUNT, 0));
    ApplyQualitySwitch(3, 7);
    EXPECT_TRUE(GetQualitySwitch(3)) << "any nonzero flag is on";
}

struct BiasCase
{
    const char* zName;
    // Applied from left to right as switch and flag; the order decides the result.
    std::vector<std::pair<UINT32, INT32>> steps;
    float flBias;
};

class QualityBiasTest : public QualityTest, public ::testing::WithParamInterface<BiasCase>
{
};

TEST_P(QualityBiasTest, SwitchesSevenAndEightShareTheLevelOfDetailBias)
{
    for (auto [uiSwitch, iFlag] : GetParam().steps)
        ApplyQualitySwitch(uiSwitch, iFlag);
    EXPECT_FLOAT_EQ(GetLODBias(), GetParam().flBias);
}

// The last change wins, not the combination of states. In the first four cases switch 8 comes
// last: on gives 0.1 and off gives 0.9, whatever 7 was. The fifth ends by turning 7 off, which
// replaces 0.1 with 0.7, although the final states equal those of SevenOffEightOn.
INSTANTIATE_TEST_SUITE_P(
    Cases, QualityBiasTest,
    ::testing::Values(BiasCase{"BothOn", {{7, 1}, {8, 1}}, 0.1f},
                      BiasCase{"BothOff", {{7, 0}, {8, 0}}, 0.9f},
                      BiasCase{"SevenOnEightOff", {{7, 1}, {8, 0}}, 0.9f},
                      BiasCase{"SevenOffEightOn", {{7, 0}, {8, 1}}, 0.1f},
                      BiasCase{"BothOnThenSevenOff", {{7, 1}, {8, 1}, {7, 0}}, 0.7f}),
    [](const ::testing::TestParamInfo<BiasCase>& info) { return info.param.zName; });

TEST_F(QualityTest, SwitchesDriveTheValuesTheGameReads)
{
    QualityAllOff();
    EXPECT_FLOAT_EQ(GetLODDistanceFactor(), 0.8f);
    EXPECT_EQ(GetTextureReduction(), 1);
    EXPECT_EQ(GetTextureCacheSize(), 16u * 1048576u);
    EXPECT_FLOAT_EQ(GetTexelBias(), 0.0f);
    QualityAllOn();
    EXPECT_FLOAT_EQ(GetLODDistanceFactor(), 1.0f);
    EXPECT_EQ(GetTextureReduction(), 0);
    EXPECT_EQ(GetTextureCacheSize(), 32u * 1048576u);
    EXPECT_FLOAT_EQ(GetTexelBias(), 0.5f);
    EXPECT_EQ(States(), std::vector<UINT8>(QUALITY_COUNT, 1));
}

TEST_F(QualityTest, TextureCacheSizesBelowEightMegabytesAreIgnored)
{
    // Gives the cache a known 32 MB, which must still stand after a size is refused.
    QualityOn(12);
    SetTextureCacheSize(8u * 1048576u - 1);
    EXPECT_EQ(GetTextureCacheSize(), 32u * 1048576u);
    SetTextureCacheSize(8u * 1048576u);
    EXPECT_EQ(GetTextureCacheSize(), 8u * 1048576u);
}

TEST_F(QualityTest, TheBlockRoundTripsThroughAFile)
{
    // The mix reads differently backwards or shifted, so a wrong byte order in the file would
    // show.
    std::vector<UINT8> pattern = {1, 0, 1, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 1, 0};
    for (UINT32 i = 0; i < QUALITY_COUNT; ++i)
        ApplyQualitySwitch(i, pattern[i]);

    FileHandle out = FileOpen("Quality.bin", FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
    ASSERT_NE(out, 0u);
    EXPECT_TRUE(WriteQualitySettings(out));
    FileClose(out);
    std::vector<UINT8> bytes = m_dir.ReadFile("Quality.bin");
    // 4 bytes of version plus 17 switch bytes.
    ASSERT_EQ(bytes.size(), 21u);
    EXPECT_EQ(std::vector<UINT8>(bytes.begin(), bytes.begin() + 4),
              (std::vector<UINT8>{1, 0, 0, 0}));
    EXPECT_EQ(std::vector<UINT8>(bytes.begin() + 4, bytes.end()), pattern);

    // Clears the switches, so the pattern can only come back from the file.
    QualityAllOff();
    EXPECT_TRUE(ReadBlock("Quality.bin"));
    EXPECT_EQ(States(), pattern);
}

TEST_F(QualityTest, ReadingAppliesEveryByteAsOnOrOff)
{
    std::vector<UINT8> states(QUALITY_COUNT, 0);
    states[12] = 0xFF;
    states[11] = 2;
    WriteBlock("Q.bin", 1, states);
    EXPECT_TRUE(ReadBlock("Q.bin"));
    EXPECT_TRUE(GetQualitySwitch(11));
    EXPECT_TRUE(GetQualitySwitch(12));
    EXPECT_EQ(GetTextureCacheSize(), 32u * 1048576u);
}

TEST_F(QualityTest, AnotherVersionOrAShortBlockAppliesNothing)
{
    // With two switches on, a block of zeros would leave a trace if it were applied.
    QualityOn(4);
    QualityOn(11);
    std::vector<UINT8> before = States();
    WriteBlock("V2.bin", 2, std::vector<UINT8>(QUALITY_COUNT, 0));
    EXPECT_FALSE(ReadBlock("V2.bin"));
    EXPECT_EQ(States(), before);

    // The version is right but only 16 of the 17 bytes follow; none of them may be applied.
    WriteBlock("Short.bin", 1, std::vector<UINT8>(QUALITY_COUNT - 1, 0));
    EXPECT_FALSE(ReadBlock("Short.bin"));
    EXPECT_EQ(States(), before);
    EXPECT_EQ(GetTextureReduction(), 0);
}

TEST_F(QualityTest, TheRenderServicesKeepTheBlockInsideItsChunk)
{
    RenderServicesImpl services;
    QualityAllOn();
    // One switch off tells the written state apart from plain all on and all off.
    QualityOff(5);
    std::vector<UINT8> written = States();
    const UINT32 QLTY = MakeChunkID("QLTY");
    const UINT32 NEXT = MakeChunkID("NEXT");
    {
        // Writes a good block, one cut off after its version, and a chunk full of ones. A read
        // running past the end of the second would meet those ones and turn switches on.
        CChunkFile file;
        ASSERT_TRUE(file.Create("Kar8.CFG"));
        ASSERT_TRUE(file.BeginChunk(QLTY));
        ASSERT_TRUE(services.WriteQualitySwitches(file));
        ASSERT_TRUE(file.EndChunk());
        ASSERT_TRUE(file.BeginChunk(QLTY)); // a damaged block: only 4 bytes
        UINT32 uiVersion = 1;
        ASSERT_TRUE(file.Write(&uiVersion, 4));
        ASSERT_TRUE(file.EndChunk());
        ASSERT_TRUE(file.BeginChunk(NEXT));
        std::vector<UINT8> ones(QUALITY_COUNT, 1);
        ASSERT_TRUE(file.Write(ones.data(), QUALITY_COUNT));
        ASSERT_TRUE(file.EndChunk());
        ASSERT_TRUE(file.Close());
    }
    QualityAllOff();
    CChunkFile file;
    ASSERT_TRUE(file.OpenRead("Kar8.CFG"));
    ASSERT_TRUE(file.BeginChunk());
    EXPECT_TRUE(services.ReadQualitySwitches(file));
    EXPECT_EQ(States(), written);
    ASSERT_TRUE(file.EndChunk());
    // Cleared again, so that anything the failed read applied would show.
    QualityAllOff();
    ASSERT_TRUE(file.BeginChunk());
    EXPECT_FALSE(services.ReadQualitySwitches(file)) << "the short block must not read on";
    EXPECT_EQ(States(), std::vector<UINT8>(QUALITY_COUNT, 0));
    EXPECT_TRUE(services.QualitySwitch(99) == false);
}
} // namespace
