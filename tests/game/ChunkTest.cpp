/*
 * Checks the chunk file class by writing small files through it and comparing them with bytes put
 * together by hand. Most tests start from one shared sample, which is read back as a single line
 * of text, changed in place, extended, copied or damaged one byte at a time. Reading follows a
 * fixed order of calls: begin a chunk, use its data, skip the rest, end it. For a container, the
 * children are begun and ended between those steps. The fixture gives each test its own temporary
 * game directory, turns failed assertions into exceptions and captures debug output.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/Fixtures.h"
#include "game/Chunk.h"

namespace
{
constexpr UINT32 ID_GSTA = MakeChunkID("GSTA");
constexpr UINT32 ID_LVLS = MakeChunkID("LVLS");
constexpr UINT32 ID_STAT = MakeChunkID("STAT");
constexpr UINT32 ID_MONS = MakeChunkID("MONS");
constexpr UINT32 ID_CNFG = MakeChunkID("CNFG");
constexpr UINT32 ID_TEXT = MakeChunkID("TEXT");

// Undoes MakeChunkID. The first character sits in the lowest byte, so shifts of 0, 8, 16 and 24
// give the text in reading order: 0x41545347 yields 47, 53, 54, 41, which is GSTA. Bytes outside
// printable ASCII become a question mark, so a damaged id still prints.
std::string IdText(UINT32 uiID)
{
    std::string text;
    for (int i = 0; i < 4; ++i)
    {
        const char c = char((uiID >> (8 * i)) & 0xFF);
        text += (c >= 32 && c < 127) ? c : '?';
    }
    return text;
}

// Writes one header the way the file stores it.
void Header(fixtures::ByteWriter& w, const char* zId, UINT8 ubContainer, UINT8 ubDeleted,
            UINT32 uiSize)
{
    // Ten bytes, with the size at offset 6. The size counts what follows the header and not the
    // header itself.
    w.Bytes(zId, 4).U8(ubContainer).U8(ubDeleted).U32(uiSize);
}

// Reads a container's children with the usual loop, describing what it saw:
// "ID(size:bytes)" for a leaf, "ID<raw>[...]" for the level container.
// Every failure is noted with '!' so that tests see where reading stopped.
std::string ReadChildren(CChunkFile& file)
{
    std::string text;
    // The count belongs to the container that is open now: the outer chunk on the first call, the
    // level container in the recursive one.
    const UINT32 uiCount = file.GetChildCount();
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        if (!file.BeginChunk())
        {
            text += "!";
            // A begin that failed is still matched by an end before the loop is left.
            file.EndChunk();
            break;
        }
        // A deleted child still uses up a turn of the loop because the count includes it. It is
        // skipped and ended like the others but leaves no text.
        if (!file.IsDeleted())
        {
            const UINT32 uiID = file.GetChunkID();
            text += IdText(uiID);
            if (uiID == ID_LVLS)
            {
                // The raw level number lies between the child count and the first child header, so
                // it is read after BeginChildren and before the recursion. If the read fails,
                // uiLevel keeps its 0, which is the level the corruption cases expect.
                const bool fChildren = file.BeginChildren();
                UINT32 uiLevel = 0;
                const bool fRaw = file.Read(&uiLevel, 4);
                // Up to two marks can stand right behind the bracket, first for the raw read and
                // then for BeginChildren. Marks from the children come after them.
                text += "<" + std::to_string(uiLevel) + ">[" + (fRaw ? "" : "!") +
                        (fChildren ? "" : "!") + ReadChildren(file) + "]";
                file.EndChildren();
            }
            else
            {
                // An empty chunk gives an empty vector, and reading zero bytes has to succeed for
                // MONS to appear without a mark.
                std::vector<char> data(file.GetChunkSize());
                const bool fRead = file.Read(data.data(), UINT32(data.size()));
                text += "(" + std::string(data.begin(), data.end()) + (fRead ? "" : "!") + ")";
            }
        }
        // Moves over data left unread above, such as the whole payload of a deleted chunk, before
        // the chunk is ended.
        file.SkipChunk();
        file.EndChunk();
    }
    return text;
}

// m_dir is declared first and therefore destroyed last, after the two members that watch
// assertions and debug output.
class ChunkFileTest : public ::testing::Test
{
  protected:
    // Plain names such as sample.sav now resolve inside the temporary directory, where m_dir reads
    // and writes the same files.
    void SetUp() override { SetGameDirectory(m_dir.Path().string().c_str()); }
    void TearDown() override { SetGameDirectory(nullptr); }

    std::vector<UINT8> Bytes(const std::string& name) const { return m_dir.ReadFile(name); }

    // GSTA "hello", LVLS { raw 7, STAT "abc", MONS empty }, CNFG "xy".
    void WriteSample(const char* zPath)
    {
        CChunkFile file;
        ASSERT_TRUE(file.Create(zPath));
        ASSERT_TRUE(file.BeginChunk(ID_GSTA));
        ASSERT_TRUE(file.Write("hello", 5));
        ASSERT_TRUE(file.EndChunk());
        ASSERT_TRUE(file.BeginChunk(ID_LVLS));
        ASSERT_TRUE(file.BeginChildren());
        const UINT32 uiLevel = 7;
        // Raw bytes of a container go in before its first child, because readers look for them
        // directly behind the child count.
        ASSERT_TRUE(file.Write(&uiLevel, 4));
        ASSERT_TRUE(file.BeginChunk(ID_STAT));
        ASSERT_TRUE(file.Write("abc", 3));
        ASSERT_TRUE(file.EndChunk());
        ASSERT_TRUE(file.BeginChunk(ID_MONS));
        ASSERT_TRUE(file.EndChunk());
        // Children are closed before the chunk that holds them, in the reverse of the opening
        // order.
        ASSERT_TRUE(file.EndChildren());
        ASSERT_TRUE(file.EndChunk());
        ASSERT_TRUE(file.BeginChunk(ID_CNFG));
        ASSERT_TRUE(file.Write("xy", 2));
        ASSERT_TRUE(file.EndChunk());
        ASSERT_TRUE(file.Close());
    }

    // Each size is the sum of its parts. LVLS holds 8 bytes for count and raw level, 13 for STAT
    // and 10 for the empty MONS, 31 in all. The outer chunk holds 4 + 15 + 10 + 31 + 12 = 72, and
    // its own header brings the file to 82 bytes.
    static std::vector<UINT8> SampleBytes()
    {
        fixtures::ByteWriter w;
        Header(w, "RIFF", 1, 0, 4 + 15 + 10 + 8 + 13 + 10 + 12);
        w.U32(3);
        Header(w, "GSTA", 0, 0, 5);
        w.Bytes("hello", 5);
        Header(w, "LVLS", 1, 0, 8 + 13 + 10);
        w.U32(2).U32(7);
        Header(w, "STAT", 0, 0, 3);
        w.Bytes("abc", 3);
        Header(w, "MONS", 0, 0, 0);
        Header(w, "CNFG", 0, 0, 2);
        w.Bytes("xy", 2);
        return w.Data();
    }

    // Folds opening and reading into one string. A refused open has its own text, so it cannot be
    // mistaken for a file without children, which gives an empty string.
    std::string ReadAll(const char* zPath)
    {
        CChunkFile file;
        if (!file.OpenRead(zPath))
        {
            return "open failed";
        }
        std::string text = ReadChildren(file);
        file.Close();
        return text;
    }

    fixtures::TempDir m_dir;
    fixtures::AssertionsThrow m_assertions;
    fixtures::CapturedDebugOutput m_output;
};
} // namespace

TEST_F(ChunkFileTest, IdsKeepTheirCharactersInReadingOrder)
{
    // G is 0x47 and lands in the lowest byte, so a little-endian store puts the letters into the
    // file in reading order.
    EXPECT_EQ(MakeChunkID("GSTA"), 0x41545347u);
    EXPECT_EQ(CHUNK_ID_RIFF, MakeChunkID('R', 'I', 'F', 'F'));
}

TEST_F(ChunkFileTest, EmptyFileIsTheFourteenByteOuterChunk)
{
    CChunkFile file;
    ASSERT_TRUE(file.Create("empty.sav"));
    EXPECT_TRUE(file.IsWriting());
    ASSERT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    fixtures::ByteWriter w;
    // The size of 4 covers just the child count, which together with the 10-byte header makes the
    // 14 bytes.
    Header(w, "RIFF", 1, 0, 4);
    w.U32(0);
    EXPECT_EQ(Bytes("empty.sav"), w.Data());

    ASSERT_TRUE(file.OpenRead("empty.sav"));
    EXPECT_EQ(file.GetChildCount(), 0u);
    // With no child begun, these queries answer for the outer chunk.
    EXPECT_EQ(file.GetChunkID(), CHUNK_ID_RIFF);
    EXPECT_EQ(file.GetChunkSize(), 4u);
    EXPECT_TRUE(file.Close());
}

TEST_F(ChunkFileTest, NestedContainersAndRawValuesAreWrittenByteForByte)
{
    WriteSample("sample.sav");
    // The byte comparison catches a mistake that reader and writer share, which reading back alone
    // would miss.
    EXPECT_EQ(Bytes("sample.sav"), SampleBytes());
    EXPECT_EQ(ReadAll("sample.sav"), "GSTA(hello)LVLS<7>[STAT(abc)MONS()]CNFG(xy)");
}

TEST_F(ChunkFileTest, ReaderMayLeaveAChunkHalfReadAndStillFindTheNext)
{
    WriteSample("sample.sav");
    CChunkFile file;
    ASSERT_TRUE(file.OpenRead("sample.sav"));
    ASSERT_EQ(file.GetChildCount(), 3u);
    ASSERT_TRUE(file.BeginChunk());
    char c = 0;
    ASSERT_TRUE(file.Read(&c, 1)); // one byte of "hello"
    EXPECT_EQ(file.GetChunkBytesLeft(), 4u);
    // Returns to the start of the payload, so the byte already read counts as unread again.
    file.SeekChunkData();
    EXPECT_EQ(file.GetChunkBytesLeft(), 5u);
    file.SkipChunk();
    file.EndChunk();
    ASSERT_TRUE(file.BeginChunk());
    EXPECT_EQ(file.GetChunkID(), ID_LVLS);
    // Skip the whole container, children unread.
    file.SkipChunk();
    file.EndChunk();
    ASSERT_TRUE(file.BeginChunk());
    EXPECT_EQ(file.GetChunkID(), ID_CNFG);
    file.SkipChunk();
    file.EndChunk();
    EXPECT_TRUE(file.Close());
}

TEST_F(ChunkFileTest, EmptyChunkHasSizeZeroAndSkippingDoesNotMove)
{
    WriteSample("sample.sav");
    CChunkFile file;
    ASSERT_TRUE(file.OpenRead("sample.sav"));
    file.BeginChunk();
    file.SkipChunk();
    file.EndChunk();
    file.BeginChunk();
    file.BeginChildren();
    UINT32 uiLevel;
    // The raw level has to be consumed before the first child is begun, as in ReadChildren.
    file.Read(&uiLevel, 4);
    file.BeginChunk();
    file.SkipChunk();
    file.EndChunk();
    ASSERT_TRUE(file.BeginChunk());
    EXPECT_EQ(file.GetChunkID(), ID_MONS);
    EXPECT_EQ(file.GetChunkSize(), 0u);
    // A chunk of size zero starts and ends at the same place, so skipping it must leave the file
    // position alone.
    const INT32 iBefore = FileGetPos(file.GetFile());
    file.SkipChunk();
    EXPECT_EQ(FileGetPos(file.GetFile()), iBefore);
    char c;
    // Starts at 99, so the 0 checked below must have been stored by Read.
    UINT32 uiRead = 99;
    EXPECT_FALSE(file.Read(&c, 1, &uiRead));
    EXPECT_EQ(uiRead, 0u);
    file.Close();
}

TEST_F(ChunkFileTest, ReadStopsAtTheEndOfTheOpenChunk)
{
    WriteSample("sample.sav");
    CChunkFile file;
    ASSERT_TRUE(file.OpenRead("sample.sav"));
    ASSERT_TRUE(file.BeginChunk());
    // Sixteen bytes would reach into the LVLS header behind the payload. The zero filling ends the
    // string after the 5 bytes read, so a stray byte would break the comparison.
    char abData[16] = {};
    UINT32 uiRead = 0;
    EXPECT_FALSE(file.Read(abData, sizeof(abData), &uiRead));
    EXPECT_EQ(uiRead, 5u);
    EXPECT_EQ(std::string(abData), "hello"); // nothing of the next header
    file.SkipChunk();
    file.EndChunk();
    ASSERT_TRUE(file.BeginChunk());
    EXPECT_EQ(file.GetChunkID(), ID_LVLS);
    file.Close();
}

TEST_F(ChunkFileTest, DeletedChunksKeepTheirBytesAndAreSkipped)
{
    WriteSample("sample.sav");
    {
        CChunkFile file;
        ASSERT_TRUE(file.OpenUpdate("sample.sav"));
        file.BeginChunk();
        file.SkipChunk();
        file.EndChunk();
        ASSERT_TRUE(file.BeginChunk());
        ASSERT_EQ(file.GetChunkID(), ID_LVLS);
        ASSERT_TRUE(file.FlagDeleted());
        EXPECT_TRUE(file.IsDeleted());
        file.SkipChunk();
        file.EndChunk();
        ASSERT_TRUE(file.Close());
    }
    std::vector<UINT8> expected = SampleBytes();
    // Offset 34 is 14 bytes of outer header and count, 15 of GSTA, then 5 to pass the id and the
    // container flag. Nothing else differs, so the outer count still includes the deleted chunk.
    expected[14 + 15 + 5] = 1; // the LVLS header's deleted flag
    EXPECT_EQ(Bytes("sample.sav"), expected);
    EXPECT_EQ(ReadAll("sample.sav"), "GSTA(hello)CNFG(xy)");
}

TEST_F(ChunkFileTest, FlagDeletedNeedsAFileOpenForUpdate)
{
    WriteSample("sample.sav");
    {
        CChunkFile file;
        ASSERT_TRUE(file.OpenRead("sample.sav"));
        ASSERT_TRUE(file.BeginChunk());
        // A refusal must leave both the flag in memory and the bytes on disk as they were.
        EXPECT_FALSE(file.FlagDeleted());
        EXPECT_FALSE(file.IsDeleted());
        file.Close();
    }
    EXPECT_EQ(Bytes("sample.sav"), SampleBytes());
}

TEST_F(ChunkFileTest, AppendAddsBehindTheLastChildAndCountsIt)
{
    WriteSample("sample.sav");
    // Bytes behind the last child are overwritten by the appended chunks.
    std::vector<UINT8> withTail = SampleBytes();
    // These four bytes lie beyond the outer size, so the file still opens. The 28 bytes of new
    // chunks then cover them.
    withTail.insert(withTail.end(), {'j', 'u', 'n', 'k'});
    m_dir.WriteFile("sample.sav", withTail);
    {
        CChunkFile file;
        ASSERT_TRUE(file.OpenAppend("sample.sav"));
        EXPECT_TRUE(file.IsWriting());
        ASSERT_TRUE(file.BeginChunk(ID_TEXT));
        ASSERT_TRUE(file.Write("new", 3));
        ASSERT_TRUE(file.EndChunk());
        ASSERT_TRUE(file.BeginChunk(ID_GSTA));
        ASSERT_TRUE(file.Write("later", 5));
        ASSERT_TRUE(file.EndChunk());
        ASSERT_TRUE(file.Close());
    }
    EXPECT_EQ(ReadAll("sample.sav"),
              "GSTA(hello)LVLS<7>[STAT(abc)MONS()]CNFG(xy)TEXT(new)GSTA(later)");
    const std::vector<UINT8> bytes = Bytes("sample.sav");
    // 82 + 13 + 15 = 110 bytes leaves no room for a remainder of the tail.
    ASSERT_EQ(bytes.size(), SampleBytes().size() + 13 + 15);
    EXPECT_EQ(bytes[10], 5); // outer count 3 + 2
    const UINT32 uiOuterSize = UINT32(bytes.size() - 10);
    // The outer size is 110 - 10 = 100, so comparing the two lowest of its four bytes is enough.
    EXPECT_EQ(bytes[6] | (bytes[7] << 8), int(uiOuterSize));
}

TEST_F(ChunkFileTest, AppendingToADeletedChunkFileReadsTheNewestOnly)
{
    WriteSample("sample.sav");
    {
        CChunkFile file;
        ASSERT_TRUE(file.OpenUpdate("sample.sav"));
        ASSERT_TRUE(file.BeginChunk());
        ASSERT_TRUE(file.FlagDeleted());
        file.SkipChunk();
        file.EndChunk();
        file.Close();
    }
    {
        CChunkFile file;
        ASSERT_TRUE(file.OpenAppend("sample.sav"));
        // The deleted GSTA stays where it is and the new one goes behind CNFG, so GSTA moves from
        // first to last in the listing.
        file.BeginChunk(ID_GSTA);
        file.Write("fresh", 5);
        file.EndChunk();
        ASSERT_TRUE(file.Close());
    }
    EXPECT_EQ(ReadAll("sample.sav"), "LVLS<7>[STAT(abc)MONS()]CNFG(xy)GSTA(fresh)");
}

TEST_F(ChunkFileTest, CopyChunkCopiesWholeChunksIntoAnotherFile)
{
    WriteSample("sample.sav");
    {
        CChunkFile source;
        CChunkFile copy;
        ASSERT_TRUE(source.OpenUpdate("sample.sav"));
        ASSERT_TRUE(copy.Create("copy.sav"));
        const UINT32 uiCount = source.GetChildCount();
        for (UINT32 i = 0; i < uiCount; ++i)
        {
            ASSERT_TRUE(source.BeginChunk());
            if (source.GetChunkID() != ID_GSTA)
            {
                // Copies the chunk the source has begun, header included. The target needs no
                // BeginChunk of its own and counts the copy as a child.
                ASSERT_TRUE(copy.CopyChunk(source));
            }
            // Done for copied and left-out chunks alike, so the loop does not depend on where
            // CopyChunk leaves the source.
            source.SkipChunk();
            source.EndChunk();
        }
        ASSERT_TRUE(copy.Close());
        source.Close();
    }
    EXPECT_EQ(ReadAll("copy.sav"), "LVLS<7>[STAT(abc)MONS()]CNFG(xy)");
    // The copied container keeps its flag and its bytes.
    const std::vector<UINT8> sample = SampleBytes();
    const std::vector<UINT8> copied = Bytes("copy.sav");
    ASSERT_EQ(copied.size(), sample.size() - 15);
    // Both ranges are 53 bytes long: 67 - 14 in the copy and 82 - 29 in the sample, where the 15
    // bytes of GSTA are passed over as well.
    EXPECT_TRUE(std::equal(copied.begin() + 14, copied.end(), sample.begin() + 14 + 15));
    EXPECT_EQ(copied[10], 2);
}

TEST_F(ChunkFileTest, CopyChunkRefusesWithoutAWritingTarget)
{
    WriteSample("sample.sav");
    CChunkFile source;
    CChunkFile target;
    ASSERT_TRUE(source.OpenRead("sample.sav"));
    ASSERT_TRUE(source.BeginChunk());
    EXPECT_FALSE(target.CopyChunk(source)); // target not open
    ASSERT_TRUE(target.OpenRead("sample.sav"));
    EXPECT_FALSE(target.CopyChunk(source)); // target reading
    target.Close();
    source.Close();
}

TEST_F(ChunkFileTest, ObjectCanBeOpenedAgainAfterClose)
{
    WriteSample("a.sav");
    CChunkFile file;
    ASSERT_TRUE(file.OpenRead("a.sav"));
    EXPECT_FALSE(file.OpenRead("a.sav")); // already open
    EXPECT_FALSE(file.Create("b.sav"));
    // The two refused calls left the first file open, so it has to be closed before the object can
    // take another.
    file.Close();
    ASSERT_TRUE(file.Create("b.sav"));
    file.Close();
    ASSERT_TRUE(file.OpenRead("b.sav"));
    EXPECT_EQ(file.GetChildCount(), 0u);
    file.Close();
    EXPECT_TRUE(file.Close()); // nothing open: nothing happens
}

TEST_F(ChunkFileTest, DestroyingAnOpenWriterPatchesNothing)
{
    {
        CChunkFile file;
        ASSERT_TRUE(file.Create("open.sav"));
        file.BeginChunk(ID_GSTA);
        file.Write("abc", 3);
    }
    // Sizes and child count are still zero because they are filled in when a chunk or the file is
    // closed. The payload is already on disk.
    fixtures::ByteWriter w;
    Header(w, "RIFF", 0, 0, 0);
    w.U32(0);
    Header(w, "GSTA", 0, 0, 0);
    w.Bytes("abc", 3);
    std::vector<UINT8> expected = w.Data();
    expected[4] = 1; // the container flag is written at once
    EXPECT_EQ(Bytes("open.sav"), expected);
}

TEST_F(ChunkFileTest, MissingAndForeignFilesDoNotOpen)
{
    CChunkFile file;
    EXPECT_FALSE(file.OpenRead("missing.sav"));
    EXPECT_FALSE(file.OpenUpdate("missing.sav"));
    EXPECT_FALSE(file.OpenAppend("missing.sav"));
    EXPECT_FALSE(file.IsOpen());

    fixtures::ByteWriter w;
    Header(w, "LIST", 1, 0, 4);
    w.U32(0);
    m_dir.WriteFile("foreign.sav", w.Data());
    EXPECT_FALSE(file.OpenRead("foreign.sav"));
    EXPECT_TRUE(m_output.Contains("does not begin with a RIFF chunk"));
    EXPECT_TRUE(file.IsOpen()); // held until Close
    // Needed before the next attempt, since an object that holds a file refuses to open another.
    file.Close();
    EXPECT_FALSE(file.OpenAppend("foreign.sav"));
    file.Close();
}

TEST_F(ChunkFileTest, EveryTruncationFailsCleanly)
{
    const std::vector<UINT8> sample = SampleBytes();
    // Lengths 0 to 81 are tried. Even the longest leaves 71 bytes behind the outer header, one
    // fewer than the 72 it announces.
    for (size_t uiLength = 0; uiLength < sample.size(); ++uiLength)
    {
        SCOPED_TRACE(uiLength);
        m_dir.WriteFile("cut.sav", std::vector<UINT8>(sample.begin(), sample.begin() + uiLength));
        const std::string text = ReadAll("cut.sav");
        // The outer size no longer fits, so not even the first header opens.
        EXPECT_EQ(text, "open failed");
        // A new object for each length, because a refused open can hold its file until Close.
        CChunkFile file;
        EXPECT_FALSE(file.OpenAppend("cut.sav"));
    }
}

TEST_F(ChunkFileTest, InnerCorruptionStopsTheReaderInsideItsBounds)
{
    struct Case
    {
        const char* zName;
        size_t offset;
        UINT8 ubValue;
        const char* zExpected;
    };
    // LVLS starts at 29. STAT starts at 47, which is 18 further on: past the LVLS header, its
    // child count and the raw level.
    const size_t LVLS = 14 + 15;
    const size_t STAT = LVLS + 18;
    // The altered bytes give, in order: a GSTA size of 0x4005; a STAT size of 30 where 13 bytes
    // remain; 200 children in a container of 31 bytes; 9 outer children, whose headers alone need
    // 90 bytes where 68 remain; and a container size of 2, less than its own 4-byte count.
    for (const Case& c : {
             Case{"child larger than the file", 14 + 7, 0x40, "!"},
             // Once a header is bad, nothing more is read from the file.
             Case{"grandchild larger than its container", STAT + 6, 30, "GSTA(hello)LVLS<7>[!]!"},
             Case{"child count beyond what the container holds", LVLS + 10, 200,
                  "GSTA(hello)LVLS<0>[!!]!"},
             Case{"outer child count beyond the file", 10, 9, "open failed"},
             Case{"container too short for its count", LVLS + 6, 2, "GSTA(hello)LVLS<0>[!!]!"},
         })
    {
        SCOPED_TRACE(c.zName);
        std::vector<UINT8> bytes = SampleBytes();
        bytes[c.offset] = c.ubValue;
        m_dir.WriteFile("bad.sav", bytes);
        m_output.Clear();
        EXPECT_EQ(ReadAll("bad.sav"), c.zExpected);
        // Calls after the first bad header fail as well, as the trailing marks show, but they must
        // not add lines.
        ASSERT_EQ(m_output.Lines().size(), 1u); // one line for the first bad header
        EXPECT_TRUE(m_output.Contains("CChunkFile::Begin"));
    }
}

TEST_F(ChunkFileTest, BrokenUsageIsAnAssertion)
{
    // Pairs the text of an assertion with a call that triggers it. The lambdas capture nothing,
    // which lets them convert to a plain function pointer.
    struct Case
    {
        const char* zExpression;
        void (*act)(CChunkFile&);
    };
    WriteSample("sample.sav");
    for (const Case& c :
         {
             Case{"chunkID!=0",
                  [](CChunkFile& f)
                  {
                      f.Create("w.sav");
                      f.BeginChunk(0);
                  }},
             Case{"!m_fWriting",
                  [](CChunkFile& f)
                  {
                      f.Create("w.sav");
                      char c;
                      f.Read(&c, 1);
                  }},
             Case{"m_fWriting",
                  [](CChunkFile& f)
                  {
                      f.OpenRead("sample.sav");
                      f.Write("x", 1);
                  }},
             Case{"pHead", [](CChunkFile& f) { f.GetChunkID(); }},
             Case{"pHead", [](CChunkFile& f) { f.GetChunkSize(); }},
         })
    {
        CChunkFile file;
        try
        {
            c.act(file);
            // Reached when act returns without throwing.
            ADD_FAILURE() << "no assertion for " << c.zExpression;
        }
        catch (const fixtures::AssertionFailure& failure)
        {
            // The texts must match exactly, so rewording one of these assertions in the class
            // needs the same change in the table.
            EXPECT_EQ(failure.expression, c.zExpression);
        }
        // Cases can leave a file open, and two of them create the same w.sav one after the other.
        file.Close();
    }
}

TEST_F(ChunkFileTest, CloseReportsChunksLeftOpen)
{
    CChunkFile file;
    ASSERT_TRUE(file.Create("open.sav"));
    file.BeginChunk(ID_GSTA);
    // The false result reports the missing EndChunk, yet the file is closed all the same.
    EXPECT_FALSE(file.Close());
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(ChunkFileTest, PayloadWrittenThroughTheFileHandleIsSized)
{
    {
        CChunkFile file;
        ASSERT_TRUE(file.Create("payload.sav"));
        file.BeginChunk(ID_STAT);
        UINT32 uiWritten = 0;
        // Write is not called here, so the size of 6 cannot come from adding up its calls.
        // EndChunk has to find it from the file itself.
        ASSERT_TRUE(FileWrite(file.GetFile(), "direct", 6, &uiWritten));
        file.EndChunk();
        ASSERT_TRUE(file.Close());
    }
    EXPECT_EQ(ReadAll("payload.sav"), "STAT(direct)");
}
