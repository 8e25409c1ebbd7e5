/*
 * Builds a handful of valid editor levels in memory and runs them, with the inputs stored on disk,
 * through the fuzz harness's entry point as an ordinary test. In corpus-writing mode the seeds are
 * first saved to the corpus directory. The corpus is then read back, the regression inputs are
 * appended, and each input goes to the harness twice, whole and cut in half.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/LevelFileTestSupport.h"
#include "fixtures/CollisionWorld.h"
#include "fixtures/FuzzCorpus.h"

extern "C" int LevelFileFuzzOneInput(const uint8_t* data, size_t size);

namespace
{
using fixtures::ByteWriter;
using fixtures::EditorLevel;

const std::filesystem::path CORPUS = std::filesystem::path(KAR8_FUZZ_CORPUS_DIR) / "LevelFile";
// Inputs of past findings.
const std::filesystem::path REGRESSIONS =
    std::filesystem::path(KAR8_FUZZ_CORPUS_DIR) / ".." / "regressions" / "LevelFile";

// Pairs each seed's file name with its level bytes. A section is replaced by assigning a fresh
// ByteWriter before writing, because the record writers append and would otherwise add to what
// Smallest() put there.
std::vector<std::pair<std::string, std::vector<UINT8>>> Seeds()
{
    EditorLevel smallest = EditorLevel::Smallest();
    EditorLevel animated = EditorLevel::Smallest();
    animated.mesh = ByteWriter();
    fixtures::WriteMesh(animated.mesh, {4, 3, 1, 0x03, 1, 2, 2});
    EditorLevel triggers = EditorLevel::Smallest();
    triggers.triggers = ByteWriter();
    // This count has to match the four entries written below it, or the reader would take the
    // wrong bytes for triggers.
    triggers.triggers.U32(4);
    fixtures::WriteSwitchEntry(triggers.triggers, 4, "S", 1);
    fixtures::WriteInvisibleEntry(triggers.triggers, 5, 1, 2);
    fixtures::WriteSoundEntry(triggers.triggers, 5);
    fixtures::WriteSuperEntry(triggers.triggers, 3, 2, 1);
    triggers.tail = {1, 2, 3};
    // A level the harness compiles whole: a lit room with a switch of the
    // harness's door and a trigger box.
    EditorLevel room = compilertest::TriggerRoomLevel();
    room.lights = ByteWriter();
    room.lights.U16(1);
    fixtures::WriteLight(room.lights, 2, "Sun");
    room.triggers = ByteWriter();
    room.triggers.U32(2);
    compilertest::WriteNamedSwitch(room.triggers, "DOORSWITCH", "#DOOR", true);
    compilertest::WriteBoxTrigger(room.triggers, 2.0f, fixtures::BoxCorners({1, 0, 1}, {2, 1, 2}),
                                  6);
    return {{"smallest.lvl", smallest.Bytes()},
            {"animated-mesh.lvl", animated.Bytes()},
            {"triggers.lvl", triggers.Bytes()},
            {"rich.lvl", compilertest::RichLevel().Bytes()},
            {"lit-trigger-room.lvl", room.Bytes()}};
}

TEST(LevelFileFuzzCorpusTest, HarnessRunsOverEverySeed)
{
    // Writing comes before reading, so a run that creates the corpus also tests the seeds it has
    // just written.
    if (fixtures::WritingFuzzCorpus())
    {
        for (const auto& [name, bytes] : Seeds())
            fixtures::WriteFuzzSeed(CORPUS, name, bytes);
    }
    std::vector<std::vector<UINT8>> corpus = fixtures::ReadFuzzCorpus(CORPUS);
    ASSERT_GE(corpus.size(), Seeds().size());
    std::vector<std::vector<UINT8>> regressions = fixtures::ReadFuzzCorpus(REGRESSIONS);
    // An empty regression list would add nothing to the loop below and go unnoticed, so it fails
    // here.
    EXPECT_FALSE(regressions.empty());
    corpus.insert(corpus.end(), regressions.begin(), regressions.end());
    for (const std::vector<UINT8>& input : corpus)
    {
        EXPECT_EQ(LevelFileFuzzOneInput(input.data(), input.size()), 0);
        // Every seed cut in half must be refused just as quietly.
        EXPECT_EQ(LevelFileFuzzOneInput(input.data(), input.size() / 2), 0);
    }
}
} // namespace
