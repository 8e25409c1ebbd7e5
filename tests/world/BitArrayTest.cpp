// Bit arrays: the bit-count edge cases, the count kept by the single-bit
// operations, iteration, growth and the stored form.

#include <gtest/gtest.h>

#include <vector>

#include "WorldTestSupport.h"
#include "platform/LittleEndian.h"
#include "world/BitArray.h"

namespace
{
using worldtest::GameDirectory;
using worldtest::OpenFile;

// Pins down how BitArray behaves at its edges: a word more than the bits strictly need, a set-bit
// count that some operations leave stale, iteration that reports index plus one, and a framed file
// form. SetBits turns the iteration into a list of indices for the other tests, while
// AllWordsClear reads the raw words, where it can see bits the iteration hides. The file tests
// share a fixture that saves to bytes and loads from bytes, so a test can damage a chosen field in
// between.
std::vector<UINT32> SetBits(BitArray& bits)
{
    std::vector<UINT32> result;
    // NextSetBit gives index plus one, so bit 0 arrives as 1 and 0 ends the loop. Don't pass an
    // array resized to 0 bits: it answers ~0u, which would be taken for a bit.
    for (UINT32 ulNext = bits.NextSetBit(true); ulNext != 0; ulNext = bits.NextSetBit(false))
        result.push_back(ulNext - 1);
    return result;
}

struct SizeCase
{
    UINT32 ulBits;
    UINT32 ulWords;
    UINT32 ulMask;
};

// The word count is bits / 32 + 1 and the mask covers bits % 32. For 100 bits that is 3 + 1 = 4
// words and 4 mask bits, 0xF; for 32 bits it is 2 words with an empty mask.
TEST(BitArrayTest, WordsAlwaysHaveASparePart)
{
    const SizeCase cases[] = {{1, 1, 0x1},  {31, 1, 0x7FFFFFFF}, {32, 2, 0},
                              {33, 2, 0x1}, {64, 3, 0},          {100, 4, 0xF}};
    for (const SizeCase& c : cases)
    {
        BitArray bits(c.ulBits);
        EXPECT_EQ(bits.NumWords(), c.ulWords) << c.ulBits;
        EXPECT_EQ(bits.LastWordMask(), c.ulMask) << c.ulBits;
    }
}

TEST(BitArrayTest, TheBitCountItselfIsAcceptedButOnlyReportedOffAWordBoundary)
{
    BitArray bits32(32);
    // Index 32 falls into the spare word, so it is stored and counted. The iteration still skips
    // it, because that word's mask is 0. Index 33 is past the bit count and is ignored.
    EXPECT_FALSE(bits32.TestAndSet(32));
    EXPECT_TRUE(bits32.Test(32));
    EXPECT_EQ(bits32.NumSet(), 1u);
    EXPECT_EQ(bits32.NextSetBit(true), 0u);
    EXPECT_FALSE(bits32.TestAndSet(33));
    EXPECT_FALSE(bits32.Test(33));

    BitArray bits33(33);
    bits33.TestAndSet(33);
    // Index 33 is bit 1 of the second word. That word has a bit in use, and the iteration then
    // reports the spare bit too, as 33 + 1 = 34.
    EXPECT_EQ(bits33.NextSetBit(true), 34u);
    EXPECT_EQ(bits33.NextSetBit(false), 0u);
}

TEST(BitArrayTest, SingleBitOperationsKeepTheCount)
{
    BitArray bits(70);
    EXPECT_FALSE(bits.TestAndSet(5));
    // The return value is the bit's earlier state; a bit already set must not be counted twice.
    EXPECT_TRUE(bits.TestAndSet(5));
    EXPECT_FALSE(bits.TestAndSet(69));
    EXPECT_EQ(bits.NumSet(), 2u);
    EXPECT_FALSE(bits.Clear(6));
    EXPECT_TRUE(bits.Clear(5));
    EXPECT_FALSE(bits.Clear(5));
    // 71 is beyond the bit count of 70, so it reads as not set and leaves the count alone.
    EXPECT_FALSE(bits.Clear(71));
    EXPECT_EQ(bits.NumSet(), 1u);
    EXPECT_EQ(SetBits(bits), (std::vector<UINT32>{69}));
}

TEST(BitArrayTest, AndOrKeepTheCountUntilRecount)
{
    BitArray a(40), b(40);
    for (UINT32 i : {1u, 2u, 35u})
        a.TestAndSet(i);
    for (UINT32 i : {2u, 3u, 35u, 39u})
        b.TestAndSet(i);
    // {1, 2, 35} or {2, 3, 35, 39} has five bits, but NumSet stays at 3 until Recount walks the
    // words. The And then leaves four bits while the count still says 5.
    ASSERT_TRUE(a.Or(b));
    EXPECT_EQ(a.NumSet(), 3u);
    EXPECT_EQ(a.Recount(), 5u);
    ASSERT_TRUE(a.And(b));
    EXPECT_EQ(a.NumSet(), 5u);
    EXPECT_EQ(a.Recount(), 4u);
    EXPECT_EQ(SetBits(a), (std::vector<UINT32>{2, 3, 35, 39}));
}

TEST(BitArrayTest, SetNotComplementsWithinTheBitCount)
{
    BitArray other(40), bits(40);
    other.TestAndSet(0);
    other.TestAndSet(39);
    bits.SetNot(other);
    // The count is worked out as bits less the other's count, 40 - 2 = 38, which is right only if
    // the other array's own count is up to date.
    EXPECT_EQ(bits.NumSet(), 40u - 2u);
    EXPECT_FALSE(bits.Test(0));
    EXPECT_TRUE(bits.Test(1));
    EXPECT_FALSE(bits.Test(39));
    EXPECT_EQ(bits.Recount(), 38u); // bit 40 (the spare) is masked off
}

TEST(BitArrayTest, SetAllNeverReportsBitsBeyondTheCount)
{
    BitArray bits(33);
    bits.SetAll();
    EXPECT_EQ(bits.NumSet(), 33u);
    const std::vector<UINT32> set = SetBits(bits);
    ASSERT_FALSE(set.empty());
    EXPECT_EQ(set.back(), 33u);
    // One more than NumSet: the iteration yields 0 to 33, the spare bit at the count included, as
    // in the 33-bit case above.
    EXPECT_EQ(set.size(), 34u);
}

TEST(BitArrayTest, IterationRestartsAndEnds)
{
    BitArray none(5);
    none.Resize(0);
    EXPECT_EQ(none.NextSetBit(true), ~0u); // no words at all
    BitArray empty(10);
    EXPECT_EQ(empty.NextSetBit(true), 0u);

    BitArray bits(200);
    // Picked for the word edges: 31 and 32 lie on either side of one, and 0 and 199 are the first
    // and last bits.
    for (UINT32 i : {0u, 31u, 32u, 100u, 199u})
        bits.TestAndSet(i);
    EXPECT_EQ(SetBits(bits), (std::vector<UINT32>{0, 31, 32, 100, 199}));
    EXPECT_EQ(bits.NextSetBit(true), 1u); // restart after the end
}

TEST(BitArrayTest, GrowingKeepsTheWordsAndTheCount)
{
    BitArray bits(10);
    bits.TestAndSet(3);
    // Index 500 is far past the 10 bits, so the array grows first. It ends with 600 bits, leaving
    // room for further sets without growing again.
    EXPECT_FALSE(bits.TestAndSetGrowing(500));
    EXPECT_EQ(bits.NumBits(), 600u);
    EXPECT_EQ(bits.NumSet(), 2u);
    EXPECT_EQ(SetBits(bits), (std::vector<UINT32>{3, 500}));
    bits.Expand(20); // never shrinks
    EXPECT_EQ(bits.NumBits(), 600u);
}

TEST(BitArrayTest, ResizeClearsTheWordsButNotTheCount)
{
    BitArray bits(10);
    bits.TestAndSet(2);
    bits.Resize(100);
    EXPECT_EQ(bits.NumBits(), 100u);
    EXPECT_FALSE(bits.Test(2));
    // Bit 2 is gone but is still counted. Setting bit 77 then makes the count 2 with one bit
    // really set, and CopyFrom takes that count over as it is.
    EXPECT_EQ(bits.NumSet(), 1u);
    BitArray copy(5);
    bits.TestAndSet(77);
    copy.CopyFrom(bits);
    EXPECT_EQ(copy.NumBits(), 100u);
    EXPECT_TRUE(copy.Test(77));
    EXPECT_EQ(copy.NumSet(), 2u);
}

// Looks at the words directly, since a stray bit in the spare part could escape both the count and
// the iteration.
bool AllWordsClear(const BitArray& bits)
{
    for (UINT32 i = 0; i < bits.NumWords(); ++i)
        if (bits.Words()[i] != 0)
            return false;
    return true;
}

// A clear after single-bit sets clears only the words they made non-zero;
// whatever ran before it, every word must end clear.
TEST(BitArrayTest, ClearAllClearsEveryWordWhateverSetThem)
{
    // 4000 bits take 4000 / 32 + 1 = 126 words, so a handful of sets leaves most of them
    // untouched.
    constexpr UINT32 BITS = 4000;
    struct Case
    {
        const char* zName;
        // The lambdas capture nothing, which lets them convert to this plain function pointer.
        void (*run)(BitArray& bits, BitArray& other);
    };
    // The cases mix single-bit sets, which a sparse clear can keep track of, with operations that
    // fill words wholesale, where clearing just the tracked words would leave bits behind.
    const Case cases[] = {
        {"a few sets", [](BitArray& b, BitArray&) { b.TestAndSet(5), b.TestAndSet(3999); }},
        {"a set, a clear and a set again in one word",
         [](BitArray& b, BitArray&) { b.TestAndSet(64), b.Clear(64), b.TestAndSet(65); }},
        {"more words than a sparse clear keeps",
         [](BitArray& b, BitArray&)
         {
             for (UINT32 i = 0; i < BITS; i += 32)
                 b.TestAndSet(i);
         }},
        {"set all", [](BitArray& b, BitArray&) { b.TestAndSet(1), b.SetAll(); }},
        {"or", [](BitArray& b, BitArray& o) { b.TestAndSet(1), b.Or(o); }},
        {"set not", [](BitArray& b, BitArray& o) { b.SetNot(o); }},
        {"copy", [](BitArray& b, BitArray& o) { b.CopyFrom(o); }},
        {"growth past the size",
         [](BitArray& b, BitArray&) { b.TestAndSet(7), b.TestAndSetGrowing(BITS + 500); }},
        {"a clear, then sets", [](BitArray& b, BitArray&) { b.SetAll(), b.ClearAll(), b.TestAndSet(9); }},
    };
    for (const Case& c : cases)
    {
        BitArray bits(BITS), other(BITS);
        // With a step of 7, every full word below bit 4000 holds several bits, so the or,
        // complement and copy cases fill words that no single-bit set on the tested array has
        // touched.
        for (UINT32 i = 0; i < BITS; i += 7)
            other.TestAndSet(i);
        c.run(bits, other);
        bits.ClearAll();
        EXPECT_TRUE(AllWordsClear(bits)) << c.zName;
        EXPECT_EQ(bits.NumSet(), 0u) << c.zName;
        EXPECT_TRUE(SetBits(bits).empty()) << c.zName;
        // And the array goes on being cleared right.
        bits.TestAndSet(100);
        // A second round shows that the first clear also reset whatever tracking it relies on.
        bits.ClearAll();
        EXPECT_TRUE(AllWordsClear(bits)) << c.zName << ", second clear";
    }
}

class BitArrayFileTest : public ::testing::Test
{
  protected:
    // Saves the array and returns the file's bytes. The inner block closes the file before it is
    // read back.
    std::vector<UINT8> Saved(const BitArray& bits)
    {
        {
            OpenFile out("Bits.bin", true);
            EXPECT_TRUE(bits.Save(out.Handle()));
        }
        return m_dir.Read("Bits.bin");
    }
    // Writes the given bytes over the same file name and loads them, so damaged input takes the
    // same route as a good file.
    bool Load(BitArray& bits, const std::vector<UINT8>& bytes)
    {
        m_dir.Write("Bits.bin", bytes);
        OpenFile in("Bits.bin", false);
        return bits.Load(in.Handle());
    }

    GameDirectory m_dir;
};

TEST_F(BitArrayFileTest, RoundTripsThroughTheStoredForm)
{
    BitArray bits(1000);
    for (UINT32 i = 0; i < 1000; i += 7)
        bits.TestAndSet(i);
    bits.TestAndSet(999);
    const std::vector<UINT8> bytes = Saved(bits);
    ASSERT_GE(bytes.size(), 16u);
    EXPECT_EQ(GetLE32(bytes.data()), BIT_ARRAY_MAGIC);
    EXPECT_EQ(GetLE32(bytes.data() + 4), 1000u);
    // The frame takes 16 bytes: magic, bit count and payload length in front, and the magic again
    // at the end. The length field counts only what lies between.
    EXPECT_EQ(GetLE32(bytes.data() + 8), bytes.size() - 16);
    EXPECT_EQ(GetLE32(bytes.data() + bytes.size() - 4), BIT_ARRAY_MAGIC);

    // Starts with another size, so the load has to take the bit count from the file.
    BitArray back(3);
    ASSERT_TRUE(Load(back, bytes));
    EXPECT_EQ(back.NumBits(), 1000u);
    EXPECT_EQ(back.NumSet(), bits.NumSet());
    EXPECT_EQ(SetBits(back), SetBits(bits));
}

TEST_F(BitArrayFileTest, ALoadedArrayClearsEveryWord)
{
    BitArray bits(3000);
    for (UINT32 i = 0; i < 3000; i += 5)
        bits.TestAndSet(i);
    const std::vector<UINT8> bytes = Saved(bits);
    BitArray loaded(3000);
    // Leaves the target with one tracked bit before the load. A clear that trusted this would miss
    // the words the load filled.
    loaded.TestAndSet(1);
    ASSERT_TRUE(Load(loaded, bytes));
    loaded.ClearAll();
    EXPECT_TRUE(AllWordsClear(loaded));
}

TEST_F(BitArrayFileTest, AnArrayWithoutWordsSavesNothing)
{
    BitArray bits(8);
    bits.Resize(0);
    OpenFile out("Bits.bin", true);
    // With no words there is nothing to store, and Save says so by returning false.
    EXPECT_FALSE(bits.Save(out.Handle()));
}

TEST_F(BitArrayFileTest, DamagedFramesAreReported)
{
    BitArray bits(64);
    bits.TestAndSet(9);
    bits.TestAndSet(40);
    const std::vector<UINT8> good = Saved(bits);

    std::vector<UINT8> badTrailer = good;
    badTrailer.back() ^= 0x01;
    BitArray words(5);
    // The trailer is checked last, so a failed load can still have changed the array; callers must
    // not rely on the old contents.
    EXPECT_FALSE(Load(words, badTrailer));
    EXPECT_TRUE(words.Test(9)); // the words are already in
    EXPECT_TRUE(words.Test(40));

    std::vector<UINT8> badMagic = good;
    badMagic[0] ^= 0x01;
    BitArray untouched(5);
    // The leading magic is checked before anything is resized, so here the array keeps its 5 bits.
    EXPECT_FALSE(Load(untouched, badMagic));
    EXPECT_EQ(untouched.NumBits(), 5u);

    std::vector<UINT8> zeroBits = good;
    PutLE32(zeroBits.data() + 4, 0);
    EXPECT_FALSE(Load(untouched, zeroBits));

    // Cuts off the 4-byte trailer and 2 bytes more, so the payload is shorter than its length
    // field says.
    std::vector<UINT8> truncated(good.begin(), good.end() - 6);
    EXPECT_FALSE(Load(untouched, truncated));
}

TEST_F(BitArrayFileTest, SizeFieldsBeyondTheFileAreRefusedBeforeAllocating)
{
    BitArray bits(64);
    std::vector<UINT8> bytes = Saved(bits);
    std::vector<UINT8> longPayload = bytes;
    PutLE32(longPayload.data() + 8, 0x7FFFFFFF);
    BitArray back(5);
    EXPECT_FALSE(Load(back, longPayload));
    std::vector<UINT8> hugeCount = bytes;
    PutLE32(hugeCount.data() + 4, 0xFFFFFFF0); // half a gigabyte of words
    EXPECT_FALSE(Load(back, hugeCount));
    // Still the original 5 bits, so neither oversized field led to a resize.
    EXPECT_EQ(back.NumBits(), 5u);
}

TEST_F(BitArrayFileTest, ADamagedPayloadFailsTheLoad)
{
    BitArray bits(64);
    bits.TestAndSet(1);
    std::vector<UINT8> bytes = Saved(bits);
    // Fills just the payload, from offset 12 up to the trailer. The frame stays valid, so the
    // failure has to come from decoding.
    for (size_t i = 12; i < bytes.size() - 4; ++i)
        bytes[i] = 0xFF;
    BitArray back(5);
    EXPECT_FALSE(Load(back, bytes));
}
} // namespace
