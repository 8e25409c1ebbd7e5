// The seeds of the "AUTO" chunk harness are chunks the saved-game writer
// makes; every seed, and every seed cut short, runs through the harness.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/Fixtures.h"
#include "fixtures/FuzzCorpus.h"
#include "screens/AutomapData.h"

// The harness entry point has C linkage, so this declaration must keep the same linkage and
// signature as its definition for the link to succeed.
extern "C" int AutomapChunkFuzzOneInput(const uint8_t* data, size_t size);

namespace
{
const std::filesystem::path CORPUS = KAR8_FUZZ_CORPUS_DIR;

// Builds a chunk in stored order: the bit array, a marker, the note count, the notes and a closing
// marker.
std::vector<UINT8> Chunk(UINT32 uiBits, const std::vector<UINT32>& set, UINT32 uiNotes)
{
    BitArray bits(uiBits);
    for (UINT32 b : set)
        bits.TestAndSet(b);
    std::vector<UINT8> stored;
    EXPECT_TRUE(bits.SaveToBytes(stored));
    fixtures::ByteWriter w;
    w.Bytes(stored.data(), stored.size()).U32(AUTOMAP_CHUNK_MARKER).U32(uiNotes);
    for (UINT32 i = 0; i < uiNotes; ++i)
    {
        // The 4 is the length of the text in 16-bit units and counts the closing zero: a, b, c and
        // 0.
        w.F32(100.0f * i).F32(-50.0f).I32(static_cast<INT32>(i)).U32(4);
        w.U16(u'a').U16(u'b').U16(u'c').U16(0);
    }
    w.U32(AUTOMAP_CHUNK_MARKER);
    return w.Data();
}

TEST(ScreensFuzzCorpusTest, TheAutoChunkHarnessRunsOverEverySeed)
{
    const std::vector<std::pair<std::string, std::vector<UINT8>>> seeds = {
        {"no-notes.auto", Chunk(40, {0, 39}, 0)},
        {"three-notes.auto", Chunk(40, {5}, 3)},
        {"other-level.auto", Chunk(12, {1}, 1)}};
    // The seed files are rewritten only on request; a normal run just reads them.
    if (fixtures::WritingFuzzCorpus())
        for (const auto& [file, bytes] : seeds)
            fixtures::WriteFuzzSeed(CORPUS / "AutomapChunk", file, bytes);
    std::vector<std::vector<UINT8>> corpus = fixtures::ReadFuzzCorpus(CORPUS / "AutomapChunk");
    ASSERT_GE(corpus.size(), seeds.size());
    // The freshly made chunks run too, so the writer's present output is covered even when the
    // files on disk are older.
    for (const auto& [file, bytes] : seeds)
        corpus.push_back(bytes);
    for (const std::vector<UINT8>& input : corpus)
    {
        EXPECT_EQ(AutomapChunkFuzzOneInput(input.data(), input.size()), 0);
        // Half the length stops inside the chunk, and the harness must still return 0.
        EXPECT_EQ(AutomapChunkFuzzOneInput(input.data(), input.size() / 2), 0);
    }
}
} // namespace
