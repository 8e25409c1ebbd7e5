/*
 * Runs the line reader's fuzz harness over a stored corpus as an ordinary test. An input is two
 * control bytes followed by text, and four named seeds are built here in code. When corpus writing
 * is on, the seeds are stored first; then the directory is read back, and the harness must return
 * 0 for each input in it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fixtures/FuzzCorpus.h"

extern "C" int LineReaderFuzzOneInput(const uint8_t* data, size_t size);

namespace
{
const std::filesystem::path CORPUS = std::filesystem::path(KAR8_FUZZ_CORPUS_DIR) / "LineReader";

// Reader byte (bit 0: 16-bit), capacity byte (capacity - 2), then the text.
std::vector<UINT8> Seed(UINT8 ubReader, UINT8 ubCapacity, const std::u16string& text, bool fWide)
{
    std::vector<UINT8> bytes = {ubReader, ubCapacity};
    for (char16_t unit : text)
    {
        // Low byte first; a narrow text keeps just this byte.
        bytes.push_back(static_cast<UINT8>(unit));
        if (fWide)
            bytes.push_back(static_cast<UINT8>(unit >> 8));
    }
    return bytes;
}

std::vector<std::pair<std::string, std::vector<UINT8>>> Seeds()
{
    return {{"narrow-lines", Seed(0, 62, u"ab\r\ncd", false)},
            {"narrow-truncated", Seed(0, 2, u"abcde\nx\r\r\n", false)},
            {"wide-lines", Seed(1, 62, u"ab\r\ncd", true)},
            {"wide-odd-end", []
             {
                 // Seven 16-bit units and one more byte make 15 bytes, so the text ends in half a
                 // unit.
                 auto b = Seed(1, 2, u"abcde\n\u4e2d", true);
                 b.push_back('x');
                 return b;
             }()}};
}

TEST(LineReaderFuzzCorpusTest, HarnessRunsOverEverySeed)
{
    if (fixtures::WritingFuzzCorpus())
    {
        for (const auto& [name, bytes] : Seeds())
            fixtures::WriteFuzzSeed(CORPUS, name, bytes);
    }
    std::vector<std::vector<UINT8>> corpus = fixtures::ReadFuzzCorpus(CORPUS);
    ASSERT_GE(corpus.size(), Seeds().size());
    for (const std::vector<UINT8>& input : corpus)
        EXPECT_EQ(LineReaderFuzzOneInput(input.data(), input.size()), 0);
}
} // namespace
