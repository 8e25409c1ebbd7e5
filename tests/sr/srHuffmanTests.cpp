/*
 * Checks that the Huffman coder gives back what it was given, keeps its codes within 32 bits and
 * refuses damaged data. Words are counted by a Sampler, a Compressor turns the counts into codes,
 * and a Decompressor reads them back. Both sides share one bit layout: 32 bits of table entries, 6
 * bits of longest code length, 32 bits of data count, 38 bits for each table entry, then the
 * codes. Pack and Unpack follow that layout for whole word lists, while other tests write or alter
 * it by hand.
 */
#include "sr/srHuffman.h"
#include "sr/srStream.h"

#include <gtest/gtest.h>

namespace
{
// Packs words the way the bit-array store does: the two header values, the
// count, the symbol table, then one code a word.
std::vector<UINT8> Pack(const std::vector<UINT32>& words)
{
    // The codes depend on the final counts, so every word is sampled before the compressor is
    // built and the words are walked a second time to be coded.
    srHuffman::Sampler sampler;
    for (UINT32 w : words)
        sampler.sample(w);
    srHuffman::Compressor compressor(sampler);
    srBinOMStream memory;
    {
        srHuffman::BitOStream bits(memory);
        bits.putBits(compressor.getHeaderValue32(), 32);
        bits.putBits(compressor.getHeaderValue6(), 6);
        // The reader stops by this count. Without it, the padding bits of the last byte would read
        // as further codes.
        bits.putBits(static_cast<UINT32>(words.size()), 32);
        compressor.storeSymbolTable(bits);
        for (UINT32 w : words)
        {
            UINT32 code = 0;
            INT32 length = 0;
            // EXPECT rather than ASSERT, because a fatal assertion returns without a value and
            // cannot be used in a function that returns one.
            EXPECT_TRUE(compressor.getCode(w, code, length));
            bits.putBits(code, length);
        }
        EXPECT_TRUE(bits.flush());
    }
    return memory.getData();
}

// Unpacks; false when the decompressor reports damage.
bool Unpack(const std::vector<UINT8>& payload, std::vector<UINT32>& words)
{
    words.clear();
    srBinIMStream memory(payload.data(), payload.size());
    srHuffman::BitIStream bits(memory);
    srHuffman::Decompressor decompressor(bits);
    if (!decompressor.isValid())
        return false;
    // A count of 0 skips the loop, so an empty input unpacks successfully to no words. After a
    // failure further on, words keeps what was decoded up to then.
    for (UINT32 i = 0; i < decompressor.getDataCount(); ++i)
    {
        UINT32 symbol = 0;
        if (!decompressor.decompressSymbol(symbol))
            return false;
        words.push_back(symbol);
    }
    return true;
}

struct RoundTripCase
{
    const char* name;
    std::vector<UINT32> words;
};

// Yields the same 5000 words in every run. r lies in 0..32767: about 61% of the draws fall below
// 20000 and become 0, about 24% become 0xFFFFFFFF, and the rest keep their own value from 28000
// up.
std::vector<UINT32> Skewed()
{
    std::vector<UINT32> words;
    UINT32 state = 12345;
    for (int i = 0; i < 5000; ++i)
    {
        state = state * 1103515245u + 12345u;
        UINT32 r = (state >> 16) & 0x7FFF;
        words.push_back(r < 20000 ? 0 : r < 28000 ? 0xFFFFFFFFu : r); // mostly two words
    }
    return words;
}

// The multiplier is odd, so multiplying modulo 2^32 maps different i to different words. Every
// count is 1 and the symbol table is as long as the data.
std::vector<UINT32> AllDistinct()
{
    std::vector<UINT32> words;
    for (UINT32 i = 0; i < 1000; ++i)
        words.push_back(i * 2654435761u);
    return words;
}

// Fibonacci counts drive a plain Huffman tree one level deeper per symbol.
void SampleFibonacci(srHuffman::Sampler& sampler, UINT32 symbols)
{
    // Symbol n is counted F(n+1) times: 1, 1, 2, 3, 5 and so on, so the highest symbol is the most
    // frequent.
    UINT64 a = 1, b = 1;
    for (UINT32 symbol = 0; symbol < symbols; ++symbol)
    {
        sampler.sample(symbol, a);
        UINT64 next = a + b;
        a = b;
        b = next;
    }
}

class HuffmanRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{
};
} // namespace

TEST_P(HuffmanRoundTrip, GivesBackEveryWordInOrder)
{
    const RoundTripCase& c = GetParam();
    std::vector<UINT8> payload = Pack(c.words);
    std::vector<UINT32> back;
    ASSERT_TRUE(Unpack(payload, back)) << c.name;
    EXPECT_EQ(back, c.words) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, HuffmanRoundTrip,
    ::testing::Values(RoundTripCase{"empty", {}}, RoundTripCase{"one symbol", {7}},
                      RoundTripCase{"one symbol repeated", std::vector<UINT32>(100, 0xDEADD00Du)},
                      RoundTripCase{"two symbols", {0, 1, 1, 0, 1}},
                      RoundTripCase{"skewed", Skewed()},
                      RoundTripCase{"all distinct", AllDistinct()}));

TEST(HuffmanCodes, FrequentWordsGetShorterCodesAndLengthsStayBounded)
{
    std::vector<UINT32> words = Skewed();
    srHuffman::Sampler sampler;
    for (UINT32 w : words)
        sampler.sample(w);
    srHuffman::Compressor compressor(sampler);
    UINT32 code = 0;
    INT32 common = 0, rare = 0;
    // Word 0 makes up more than half of the data, so it takes one whole side of the tree's root
    // and gets a single bit.
    ASSERT_TRUE(compressor.getCode(0, code, common));
    UINT32 rareWord = 0;
    for (UINT32 w : words)
        if (w != 0 && w != 0xFFFFFFFFu)
            rareWord = w;
    ASSERT_TRUE(compressor.getCode(rareWord, code, rare));
    EXPECT_EQ(common, 1);
    EXPECT_GT(rare, common);
    EXPECT_LE(compressor.getHeaderValue6(), 32u);
    // Skewed yields only 0, 0xFFFFFFFF and values below 32768, so this word cannot have been
    // sampled.
    EXPECT_FALSE(compressor.getCode(123456789, code, rare)) << "a word never sampled has no code";
    // The raw words take 20000 bytes and the limit is 6666, symbol table included.
    EXPECT_LT(Pack(words).size(), words.size() * 4 / 3) << "skewed data shrinks";
}

TEST(HuffmanCodes, ADeepTreeIsLimitedTo32BitCodesThatStillDecode)
{
    srHuffman::Sampler sampler;
    SampleFibonacci(sampler, 45);
    srHuffman::Compressor compressor(sampler);
    EXPECT_LE(compressor.getHeaderValue6(), 32u) << "a plain tree would be 44 deep";
    EXPECT_EQ(compressor.getHeaderValue32(), 45u);

    srBinOMStream memory;
    {
        srHuffman::BitOStream bits(memory);
        bits.putBits(compressor.getHeaderValue32(), 32);
        bits.putBits(compressor.getHeaderValue6(), 6);
        // This is the number of codes that follow, one for each symbol, not the total of the
        // sampled counts.
        bits.putBits(45, 32);
        compressor.storeSymbolTable(bits);
        for (UINT32 symbol = 0; symbol < 45; ++symbol)
            EXPECT_TRUE(compressor.compressSymbol(bits, 44 - symbol));
    }
    srBinIMStream input(memory.getBuffer(), memory.getData().size());
    srHuffman::BitIStream bits(input);
    srHuffman::Decompressor decompressor(bits);
    ASSERT_TRUE(decompressor.isValid());
    for (UINT32 symbol = 0; symbol < 45; ++symbol)
        EXPECT_EQ(decompressor.decompressSymbol(), 44 - symbol);
}

TEST(HuffmanCodes, SamplesInAnyOrderCountTheSame)
{
    srHuffman::Sampler a, b;
    for (UINT32 i = 0; i < 3000; ++i)
        a.sample(i % 7);
    // The test comes before the decrement, so i runs from 2999 down to 0 without the unsigned
    // value wrapping inside the loop.
    for (UINT32 i = 3000; i-- > 0;)
        b.sample(i % 7);
    EXPECT_EQ(a.getCounts(), b.getCounts());
    ASSERT_EQ(a.getCounts().size(), 7u);
    // 3000 is 428 * 7 + 4, so the words 0 to 3 occur 429 times and 4 to 6 occur 428 times.
    EXPECT_EQ(a.getCounts()[0].second, 429u);
    EXPECT_EQ(a.getSampleCount(), 3000u);
}

TEST(HuffmanDamage, CorruptPayloadsFailCleanly)
{
    // The code lengths are 1 for 5 and 2 for 9 and 1, so the payload is 70 header bits, 3 * 38
    // table bits and 12 code bits: 196 bits in 25 bytes. Keeping 24 loses the last 4 code bits,
    // and keeping 12 ends inside the first table entry.
    std::vector<UINT32> words = {5, 5, 5, 9, 9, 1, 5, 9};
    std::vector<UINT8> good = Pack(words);
    std::vector<UINT32> back;
    ASSERT_TRUE(Unpack(good, back));

    // Cut short inside the codes, the table and the header.
    for (size_t keep : {good.size() - 1, size_t(12), size_t(3), size_t(0)})
    {
        std::vector<UINT8> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(keep));
        EXPECT_FALSE(Unpack(cut, back)) << "kept " << keep << " bytes";
    }

    // A table size far beyond the data.
    std::vector<UINT8> hugeTable = good;
    hugeTable[0] = 0x7F;
    EXPECT_FALSE(Unpack(hugeTable, back));

    // A data count larger than the bits left.
    std::vector<UINT8> hugeCount = good;
    hugeCount[5] |= 0x3F; // the count begins at bit 38
    // Byte 4 holds the 6-bit length above the two highest bits of the count, so the mask 0x03
    // leaves the length alone. The count grows from 8 to 0xCFC00008.
    hugeCount[4] |= 0x03;
    EXPECT_FALSE(Unpack(hugeCount, back));
}

TEST(HuffmanDamage, InconsistentTablesAreRefused)
{
    auto block = [](UINT32 entries, UINT32 maxLength, UINT32 count,
                    const std::vector<std::pair<UINT32, UINT32>>& table)
    {
        srBinOMStream memory;
        srHuffman::BitOStream bits(memory);
        bits.putBits(entries, 32);
        bits.putBits(maxLength, 6);
        bits.putBits(count, 32);
        for (auto& [symbol, length] : table)
        {
            bits.putBits(symbol, 32);
            bits.putBits(length, 6);
        }
        // Spare zero bits give the data something to decode, so a refusal comes from the table and
        // not from a short payload.
        bits.putBits(0, 32);
        bits.flush();
        return memory.getData();
    };
    std::vector<UINT32> back;
    EXPECT_TRUE(Unpack(block(2, 1, 1, {{3, 1}, {4, 1}}), back));
    EXPECT_FALSE(Unpack(block(3, 1, 1, {{3, 1}, {4, 1}, {5, 1}}), back)) << "over-full code";
    EXPECT_FALSE(Unpack(block(2, 1, 1, {{3, 1}, {3, 1}}), back)) << "duplicate symbol";
    // The lengths alone would fit, as 1/4 + 1/2 is below 1; just their order is wrong.
    EXPECT_FALSE(Unpack(block(2, 2, 1, {{3, 2}, {4, 1}}), back)) << "out of canonical order";
    EXPECT_FALSE(Unpack(block(1, 40, 1, {{3, 40}}), back)) << "length past 32";
    EXPECT_FALSE(Unpack(block(1, 1, 1, {{3, 0}}), back)) << "length 0";
    EXPECT_FALSE(Unpack(block(0, 0, 3, {}), back)) << "data without a table";
}

TEST(HuffmanDamage, ACodeOutsideTheTableStopsDecoding)
{
    // One symbol with a one-bit code 0: a 1 bit names nothing.
    srBinOMStream memory;
    {
        srHuffman::BitOStream bits(memory);
        bits.putBits(1, 32);
        bits.putBits(1, 6);
        bits.putBits(2, 32);
        bits.putBits(77, 32);
        bits.putBits(1, 6);
        bits.putBits(0b01, 2);
    }
    std::vector<UINT32> back;
    EXPECT_FALSE(Unpack(memory.getData(), back));
    srBinIMStream again(memory.getBuffer(), memory.getData().size());
    srHuffman::BitIStream bits(again);
    srHuffman::Decompressor decompressor(bits);
    // One 1-bit code leaves half of the code space unused, which is accepted. The fault shows when
    // the stray bit is decoded.
    ASSERT_TRUE(decompressor.isValid());
    EXPECT_EQ(decompressor.decompressSymbol(), 77u);
    // 0 is also a possible symbol, so this overload's result has to be checked with isValid.
    EXPECT_EQ(decompressor.decompressSymbol(), 0u);
    EXPECT_FALSE(decompressor.isValid());
}

TEST(BitStreams, BitsComeBackAcrossByteBoundaries)
{
    srBinOMStream memory;
    {
        srHuffman::BitOStream bits(memory);
        bits.putBits(0b101, 3);
        bits.putBits(0xABCDEF12u, 32);
        bits.putBits(0, 0);
        bits.putBits(1, 1);
    }
    EXPECT_EQ(memory.getData().size(), 5u) << "36 bits take 5 bytes";
    EXPECT_EQ(memory.getData()[0], 0xB5) << "top bit first: 101 then 1010 1...";
    srBinIMStream input(memory.getBuffer(), memory.getData().size());
    srHuffman::BitIStream bits(input);
    UINT32 v = 0;
    ASSERT_TRUE(bits.getBits(3, v));
    EXPECT_EQ(v, 0b101u);
    ASSERT_TRUE(bits.getBits(32, v));
    EXPECT_EQ(v, 0xABCDEF12u);
    ASSERT_TRUE(bits.getBits(1, v));
    EXPECT_EQ(v, 1u);
    // The 4 padding bits can be read like others; the 41st bit is the first to fail.
    EXPECT_EQ(bits.getBitsLeft(), 4);
    ASSERT_TRUE(bits.getBits(4, v));
    EXPECT_FALSE(bits.getBits(1, v));
}
