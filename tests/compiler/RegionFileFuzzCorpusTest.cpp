/*
 * Feeds the region file fuzz harness every stored corpus input, whole and cut to half its length,
 * and expects it to return 0 each time. When the fixtures ask for corpus writing, the built seeds
 * are written first, so the read that follows picks them up.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/PreTreeTestSupport.h"
#include "fixtures/FuzzCorpus.h"

extern "C" int RegionFileFuzzOneInput(const uint8_t* data, size_t size);

namespace
{
using compilertest::CubBytes;
using compilertest::CubRegion;

const std::filesystem::path CORPUS = std::filesystem::path(KAR8_FUZZ_CORPUS_DIR) / "RegionFile";

std::vector<std::pair<std::string, std::vector<UINT8>>> Seeds()
{
    const CubRegion a{{0, -1, 0}, {2, 1, 2}, 1, 2};
    const CubRegion b{{-3, 0, -3}, {3, 4, 3}, 5, 6};
    const CubRegion flat{{0, 0, 0}, {2, 0, 2}, 0, 0};
    return {{"current.cub", CubBytes({a, b})},
            {"first-form.cub", CubBytes({a}, true)},
            {"flat.cub", CubBytes({flat})}};
}

TEST(RegionFileFuzzCorpusTest, HarnessRunsOverEverySeed)
{
    if (fixtures::WritingFuzzCorpus())
        for (const auto& [name, bytes] : Seeds())
            fixtures::WriteFuzzSeed(CORPUS, name, bytes);
    const std::vector<std::vector<UINT8>> corpus = fixtures::ReadFuzzCorpus(CORPUS);
    // Extra inputs are allowed, but a missing or empty corpus stops here instead of passing with
    // nothing run.
    ASSERT_GE(corpus.size(), Seeds().size());
    for (const std::vector<UINT8>& input : corpus)
    {
        EXPECT_EQ(RegionFileFuzzOneInput(input.data(), input.size()), 0);
        EXPECT_EQ(RegionFileFuzzOneInput(input.data(), input.size() / 2), 0);
    }
}
} // namespace
