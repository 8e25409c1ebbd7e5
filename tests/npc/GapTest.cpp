// Voice gap tables: where the table of a voice lies, what it holds, and when
// the mouth is shut.

#include <gtest/gtest.h>

#include "fixtures/Fixtures.h"
#include "npc/gap.h"
#include "platform/FileManager.h"

namespace
{
// Small tables of 32-bit values are written into a temporary game directory, read through
// ReadGapFile and then asked about single moments with InGapAt. The GapTable tests share one list
// between reading and asking; its fInGap flag follows the last answer, which is how one gap can be
// told from the next frame of the same gap. The path test needs no file.
TEST(GapFile, TheTableLiesInTheGapFolderBesideTheVoiceWithTheExtensionReplaced)
{
    EXPECT_EQ(GapFilePath("Data\\Sound\\X\\Y_001.wav"), "Data\\Sound\\X\\GAP\\Y_001.gap");
    // A dot in a folder name stays where it is.
    EXPECT_EQ(GapFilePath("Data\\Sound\\NPCs\\NPC_Mr.Smith\\NPC_Mr.Smith_004a.wav"),
              "Data\\Sound\\NPCs\\NPC_Mr.Smith\\GAP\\NPC_Mr.Smith_004a.gap");
    // A voice without a folder gets a relative GAP folder and, having no extension to replace, has
    // .gap added.
    EXPECT_EQ(GapFilePath("voice"), "GAP\\voice.gap");
}

class GapTable : public ::testing::Test
{
  protected:
    // The tests pass relative paths, so the temporary directory must be the game directory before
    // a table is read.
    void SetUp() override { SetGameDirectory(m_dir.Path().c_str()); }
    void TearDown() override { SetGameDirectory(nullptr); }

    // The file has no header or count: the values stand one after the other and are read in pairs
    // of start and end.
    void WriteTable(std::vector<UINT32> values)
    {
        fixtures::ByteWriter writer;
        for (UINT32 value : values)
            writer.U32(value);
        // The name must match Y_001.wav, the voice that the tests load.
        m_dir.WriteFile("Data\\Sound\\X\\GAP\\Y_001.gap", writer.Data());
    }

    fixtures::TempDir m_dir;
    fixtures::CapturedDebugOutput m_debug;
    GapList m_list;
};

TEST_F(GapTable, AnOddNumberOfValuesIgnoresTheLast)
{
    WriteTable({100, 200, 300});
    ReadGapFile("Data\\Sound\\X\\Y_001.wav", &m_list);
    // 100 and 200 form the one stretch; 300 is a start without an end.
    ASSERT_EQ(m_list.Count(), 1);
    EXPECT_EQ(m_list.Stretches[0].iStart, 100);
    EXPECT_EQ(m_list.Stretches[0].iEnd, 200);
    FreeGapList(&m_list);
    EXPECT_EQ(m_list.Count(), 0);
}

TEST_F(GapTable, TheMouthShutsStrictlyInsideAStretch)
{
    WriteTable({100, 200, 500, 650});
    ReadGapFile("Data\\Sound\\X\\Y_001.wav", &m_list);
    const struct
    {
        UINT32 uiMs;
        bool fInGap;
    } cases[] = {{0, false},   {100, false}, {101, true},  {199, true},  {200, false},
                 {300, false}, {501, true},  {650, false}, {9000, false}};
    // Both ends are exclusive: at 100 and 200 the mouth is open, from 101 to 199 it is shut.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.uiMs);
        EXPECT_EQ(InGapAt(c.uiMs, &m_list), c.fInGap);
        EXPECT_EQ(m_list.fInGap, c.fInGap ? 1 : 0);
    }
}

TEST_F(GapTable, AGapIsLoggedOnceWhenItBeginsNotEveryFrame)
{
    WriteTable({100, 200});
    ReadGapFile("Data\\Sound\\X\\Y_001.wav", &m_list);
    // Eight frames, 110 to 180, all fall inside the same stretch from 100 to 200.
    for (UINT32 ms = 110; ms < 190; ms += 10)
        InGapAt(ms, &m_list);
    size_t lines = 0;
    for (const std::string& line : m_debug.Lines())
        lines += line.find("Gap Started at") != std::string::npos ? 1 : 0;
    EXPECT_EQ(lines, 1u);
}

TEST_F(GapTable, WithoutATableTheMouthNeverShuts)
{
    // The flag is set by hand to show that reading clears an old answer even when no file is
    // found.
    m_list.fInGap = 1;
    ReadGapFile("Data\\Sound\\X\\Missing.wav", &m_list);
    EXPECT_EQ(m_list.Count(), 0);
    EXPECT_EQ(m_list.fInGap, 0);
    EXPECT_FALSE(InGap(NO_SOUND, &m_list));
    EXPECT_FALSE(InGap(NO_SOUND, nullptr));
}
} // namespace
