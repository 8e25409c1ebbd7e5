/*
 * Runs the party import fuzz harness over the stored corpus as an ordinary test. Seeds builds
 * three valid saved games in memory; the test writes them to the corpus directory when asked, then
 * reads the directory back and feeds every input to PartyImportFuzzOneInput, which must return 0.
 * The seeds then run once more and must leave party members in gStatus. The game directory is
 * remembered before the first run and put back after the last.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "RulesWorld.h"
#include "fixtures/EarlierSaveWriter.h"
#include "fixtures/FuzzCorpus.h"
#include "fixtures/NotBuiltFixtures.h"
#include "platform/FileManager.h"

extern "C" int PartyImportFuzzOneInput(const uint8_t* data, size_t size);

namespace
{
const std::filesystem::path CORPUS = std::filesystem::path(KAR8_FUZZ_CORPUS_DIR) / "PartyImport";

std::vector<std::pair<std::string, std::vector<UINT8>>> Seeds()
{
    using fixtures::EarlierCharacter;
    using fixtures::EarlierSave;
    std::vector<std::pair<std::string, std::vector<UINT8>>> seeds;

    EarlierSave one;
    one.characters.push_back({});
    one.characters[0].sItems[0][0] = 3;
    one.characters[0].ubSkills[1] = 60;
    seeds.push_back({"one.sav", fixtures::WriteEarlierSave(one)});

    EarlierSave six;
    six.fFinished = true;
    six.ubStoryFlags[3] = 0x5A;
    for (UINT8 i = 0; i < 6; ++i)
    {
        EarlierCharacter c;
        c.name = "member";
        c.ubProfession = UINT8(i * 2 + 1);
        c.ubRace = UINT8(i + 4);
        c.ubGender = UINT8(i % 2);
        // A finished game needs a bit in the upper half of this byte, and all members must agree
        // on it. 0x42 stands for ending 2 and grade 1.
        c.ubHonours = 0x42;
        c.ubState = i == 5 ? 2 : 0;
        for (UINT8 k = 0; k < 34; ++k)
            c.ubSkills[k] = UINT8(k * 3);
        six.characters.push_back(c);
    }
    seeds.push_back({"six-finished.sav", fixtures::WriteEarlierSave(six)});

    EarlierSave lists;
    lists.sMazes = 9;
    lists.sDrops = 1;
    lists.characters.push_back({});
    lists.characters[0].ubProfession = 13;
    lists.characters[0].ubRace = 6;
    seeds.push_back({"lists-debt.sav", fixtures::WriteEarlierSave(lists)});
    return seeds;
}

TEST(PartyImportFuzzCorpusTest, HarnessRunsOverEverySeed)
{
    if (fixtures::WritingFuzzCorpus())
        for (const auto& [name, bytes] : Seeds())
            fixtures::WriteFuzzSeed(CORPUS, name, bytes);
    std::vector<std::vector<UINT8>> corpus = fixtures::ReadFuzzCorpus(CORPUS);
    // Stops the test when stored inputs are missing; with an empty corpus the loop below would
    // pass without running anything. Writing has to come before reading for the same reason.
    ASSERT_GE(corpus.size(), Seeds().size());

    rulestest::RulesWorld world;
    fixtures::ExpectNotBuilt anyNotBuilt([](const std::string&) { return true; });
    const char* zPrevious = GetGameDirectory();
    const std::string previous = zPrevious != nullptr ? zPrevious : "";
    for (const std::vector<UINT8>& input : corpus)
        EXPECT_EQ(PartyImportFuzzOneInput(input.data(), input.size()), 0);
    // Every seed is a saved game the import takes whole.
    for (const auto& [name, bytes] : Seeds())
    {
        EXPECT_EQ(PartyImportFuzzOneInput(bytes.data(), bytes.size()), 0);
        EXPECT_GT(+gStatus.uiPCsInParty, 0u) << name;
    }
    SetGameDirectory(previous.empty() ? nullptr : previous.c_str());
}
} // namespace
