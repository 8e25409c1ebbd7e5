/*
 * Checks the store of facts behind SetFact and CheckFact: how a new or imported game fills it, how
 * it is saved as one chunk and loaded, which services a set calls and which answers are computed.
 * The tests write gubFacts directly where they want no reaction, act through the public calls,
 * then compare the store through SetFacts and the calls in the fakes' log. The store and the
 * database pointer are globals, so the fixture resets them after a test. FactDatabase adds four
 * records for the debug line, the dump and the tracing texts.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ItemTestSupport.h"
#include "fixtures/Fixtures.h"
#include "fixtures/NotBuiltFixtures.h"
#include "fixtures/ServiceFakes.h"
#include "game/Chunk.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/NPCScriptingFacts.h"
#include "game/PartyImport.h"
#include "platform/FileManager.h"

namespace
{
constexpr UINT32 ID_NPCF = MakeChunkID("NPCF");

class Facts : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        std::memset(gubFacts, 0, sizeof(gubFacts));
        gStatus.fImportedParty = 0;
        SetGameDirectory(m_dir.Path().string().c_str());
    }
    void TearDown() override
    {
        SetGameDirectory(nullptr);
        // gpFactDB may point into the vector of the FactDatabase fixture, which is destroyed right
        // after this, so the pointer is dropped first.
        gpFactDB = nullptr;
        gXStatus.uiFactsInDatabase = 0;
        std::memset(gubFacts, 0, sizeof(gubFacts));
    }

    // The numbers come out in ascending order, so an expected list must be written that way to
    // compare equal.
    std::vector<UINT32> SetFacts() const
    {
        std::vector<UINT32> facts;
        for (UINT32 uiFact = 0; uiFact < FACT_COUNT; ++uiFact)
        {
            if (gubFacts[uiFact] != 0)
                facts.push_back(uiFact);
        }
        return facts;
    }

    // The body may be shorter than the store, which is how a short chunk is made.
    void WriteFactChunk(const std::vector<UINT8>& body)
    {
        CChunkFile file;
        ASSERT_TRUE(file.Create("facts.sav"));
        ASSERT_TRUE(file.BeginChunk(ID_NPCF));
        ASSERT_TRUE(file.Write(body.data(), UINT32(body.size())));
        ASSERT_TRUE(file.EndChunk());
        ASSERT_TRUE(file.Close());
    }

    fixtures::TempDir m_dir;
    fixtures::ServiceFakes m_fakes;
    // The journal is another module's; its calls are only counted here.
    fixtures::ExpectNotBuilt m_journal{{"Journal.*"}};
};

TEST_F(Facts, FreshStartSeedsItsFactsAndOpensOnLevel8)
{
    gubFacts[500] = 1;
    NewGameFacts();
    EXPECT_EQ(SetFacts(), (std::vector<UINT32>{78, 633, 634, 635}));
    EXPECT_EQ(StartingLevel(), 8);
}

struct ImportCase
{
    INT32 iEnding;
    std::vector<UINT32> facts;
    INT32 iLevel;
};

TEST_F(Facts, ImportedPartySeedsFactsByTheEarlierEnding)
{
    // Endings 1 and 2 have facts and levels of their own; 0, 3 and -1 share fact 77 and level 8.
    // Fact 117 appears for each import.
    const ImportCase cases[] = {
        {1, {76, 117}, 14}, {2, {75, 117}, 6},  {0, {77, 117}, 8},
        {3, {77, 117}, 8},  {-1, {77, 117}, 8},
    };
    for (const ImportCase& c : cases)
    {
        SCOPED_TRACE(c.iEnding);
        gStatus.fImportedParty = 1;
        ImportData.iEnding = c.iEnding;
        NewGameFacts();
        EXPECT_EQ(SetFacts(), c.facts);
        EXPECT_EQ(StartingLevel(), c.iLevel);
    }
}

TEST_F(Facts, FactChunkIsExactlyTheStore)
{
    NewGameFacts();
    {
        CChunkFile file;
        ASSERT_TRUE(file.Create("facts.sav"));
        ASSERT_TRUE(file.BeginChunk(ID_NPCF));
        ASSERT_TRUE(SaveFacts(&file));
        ASSERT_TRUE(file.EndChunk());
        ASSERT_TRUE(file.Close());
    }
    std::memset(gubFacts, 0, sizeof(gubFacts));
    CChunkFile file;
    ASSERT_TRUE(file.OpenRead("facts.sav"));
    ASSERT_TRUE(file.BeginChunk());
    EXPECT_EQ(file.GetChunkSize(), FACT_CHUNK_SIZE);
    EXPECT_TRUE(LoadFactsFromSave(&file));
    EXPECT_EQ(SetFacts(), (std::vector<UINT32>{78, 633, 634, 635}));
}

// Ten bytes are loaded, so byte 3 arrives, fact 900 lies beyond them and keeps its 1, and the call
// reports failure. None of the start facts is set after the load, so fact 77 is added.
TEST_F(Facts, ShortChunkKeepsTheRestAndOldGamesGainFact77)
{
    gubFacts[900] = 1;
    std::vector<UINT8> body(10, 0);
    body[3] = 1;
    WriteFactChunk(body);
    CChunkFile file;
    ASSERT_TRUE(file.OpenRead("facts.sav"));
    ASSERT_TRUE(file.BeginChunk());
    EXPECT_FALSE(LoadFactsFromSave(&file));
    EXPECT_EQ(SetFacts(), (std::vector<UINT32>{3, 77, 900}));
}

TEST_F(Facts, LoadedStartFactKeepsFact77Clear)
{
    std::vector<UINT8> body(FACT_COUNT, 0);
    body[76] = 1;
    WriteFactChunk(body);
    CChunkFile file;
    ASSERT_TRUE(file.OpenRead("facts.sav"));
    ASSERT_TRUE(file.BeginChunk());
    EXPECT_TRUE(LoadFactsFromSave(&file));
    EXPECT_EQ(SetFacts(), (std::vector<UINT32>{76}));
}

TEST_F(Facts, NumbersAbove999AreIgnored)
{
    SetFact(1000, 1);
    EXPECT_FALSE(CheckFact(1000));
    EXPECT_TRUE(SetFacts().empty());
    EXPECT_TRUE(m_fakes.log.Entries().empty());
}

struct ReactionCase
{
    const char* zName;
    UINT32 uiFact;
    INT32 iValue;
    std::vector<std::string> calls; // the services called, in order
    std::vector<UINT32> facts;      // the facts set afterwards
};

class FactReactions : public Facts, public ::testing::WithParamInterface<ReactionCase>
{
};

// Rows are paired to show which value triggers: 335 reacts to 1 and 0, 40 only to 1, 678 only to
// 0. Fact 182 sets fact 776 as well. The last argument names the tests after zName, so the names
// must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, FactReactions,
    ::testing::Values(
        ReactionCase{"AnyEventOnSet", 335, 1, {"Conversation.QueueScriptCommand 18 0"}, {335}},
        ReactionCase{"AnyEventOnClear", 335, 0, {"Conversation.QueueScriptCommand 18 0"}, {}},
        ReactionCase{"SharedEvent", 801, 1, {"Conversation.QueueScriptCommand 53 0"}, {801}},
        ReactionCase{"SetEvent", 40, 1, {"Conversation.QueueScriptCommand 43 0"}, {40}},
        ReactionCase{"SetEventNotOnClear", 40, 0, {}, {}},
        ReactionCase{"ClearedEvent", 678, 0, {"Conversation.QueueScriptCommand 59 0"}, {}},
        ReactionCase{"ClearedEventNotOnSet", 678, 1, {}, {678}},
        ReactionCase{"Fact450Cleared", 450, 0, {"Conversation.QueueScriptCommand 65 0"}, {}},
        ReactionCase{"GoodStanding", 201, 1, {"Combat.SetFactionAttitude 11 2"}, {201}},
        ReactionCase{"BadStanding", 387, 0, {"Combat.SetFactionAttitude 4 0"}, {}},
        ReactionCase{"TwoFactions",
                     788,
                     1,
                     {"Combat.SetFactionAttitude 16 2", "Combat.SetFactionAttitude 15 2"},
                     {788}},
        ReactionCase{"ChainedFact", 182, 1, {}, {182, 776}},
        ReactionCase{"ChainedFactNotOnClear", 411, 0, {}, {}},
        ReactionCase{"NoReaction", 3, 1, {}, {3}}),
    [](const ::testing::TestParamInfo<ReactionCase>& info) { return info.param.zName; });

TEST_P(FactReactions, RowActs)
{
    const ReactionCase& c = GetParam();
    SetFact(c.uiFact, c.iValue);
    EXPECT_EQ(m_fakes.log.Entries(), c.calls);
    EXPECT_EQ(SetFacts(), c.facts);
}

TEST_F(Facts, QuietSetStoresWithoutReacting)
{
    SetFact(335, 1, true);
    EXPECT_TRUE(CheckFact(335));
    EXPECT_TRUE(m_fakes.log.Entries().empty());
}

TEST_F(Facts, SettingTheSameValueReactsAgain)
{
    SetFact(335, 1);
    SetFact(335, 1);
    EXPECT_EQ(m_fakes.log.Count("Conversation.QueueScriptCommand"), 2u);
}

TEST_F(Facts, Fact205ClearsFact589AndNeedsNPC7ForFact226)
{
    gubFacts[589] = 1;
    SetFact(205, 1);
    EXPECT_EQ(SetFacts(), (std::vector<UINT32>{205}));
    // Fact 209 is NPC 7 in the party: its stored byte alone does not count.
    gubFacts[589] = 1;
    gubFacts[209] = 1;
    // Fact 224 clears 589 again, but fact 226 stays clear, because the rule for 209 looks for NPC
    // 7 and not at the byte just written.
    SetFact(224, 1);
    EXPECT_EQ(SetFacts(), (std::vector<UINT32>{205, 209, 224}));
}

struct ComputedCase
{
    UINT32 uiFact;
    std::vector<UINT32> stored;
    bool fExpected;
};

TEST_F(Facts, ComputedFactsFollowTheirRules)
{
    // Fact 61 shows the pattern: stored 60 makes it true, stored 58 beside it makes it false, and
    // its own byte counts for nothing. Fact 613 is true even on an empty store, and false with 616
    // and 803 both set. Fact 5 simply gives back its byte.
    const ComputedCase cases[] = {
        {61, {60}, true},    {61, {58, 60}, false}, {61, {61}, false},  {268, {48}, true},
        {268, {268}, false}, {613, {}, true},       {613, {616}, true}, {613, {616, 803}, false},
        {661, {62}, true},   {661, {}, false},      {794, {342}, true}, {794, {794}, false},
        {5, {5}, true},      {5, {}, false},
    };
    for (const ComputedCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.uiFact);
        std::memset(gubFacts, 0, sizeof(gubFacts));
        for (UINT32 uiFact : c.stored)
            gubFacts[uiFact] = 1;
        EXPECT_EQ(CheckFact(c.uiFact), c.fExpected);
    }
}

TEST_F(Facts, StandingFactsReadTheFactionBand)
{
    // Faction 13 stands at 2 and the others at 1. Fact 404 is then true with nothing stored, while
    // fact 201 is false in spite of its byte.
    m_fakes.combat.onGetFactionAttitude = [](INT32 iFaction) { return iFaction == 13 ? 2 : 1; };
    gubFacts[201] = 1;
    EXPECT_TRUE(CheckFact(404));
    EXPECT_FALSE(CheckFact(201));
}

class FactDatabase : public Facts
{
  protected:
    void SetUp() override
    {
        Facts::SetUp();
        // Record 1 keeps an empty name and record 3 gets one without a terminator. gpFactDB points
        // into this vector, so it must not be resized after SetUp.
        m_records.resize(4);
        std::memset(m_records.data(), 0, m_records.size() * sizeof(FactDBRecord));
        std::strcpy(m_records[0].zName, "Zero");
        std::strcpy(m_records[2].zName, "Two");
        // A name that fills its whole field with no terminator.
        std::memset(m_records[3].zName, 'x', sizeof(m_records[3].zName));
        gpFactDB = m_records.data();
        gXStatus.uiFactsInDatabase = UINT32(m_records.size());
    }

    std::vector<FactDBRecord> m_records;
};

TEST_F(FactDatabase, SettingLogsOnlyFactsOfTheDatabase)
{
    fixtures::CapturedDebugOutput output;
    SetFact(2, 1);
    SetFact(10, 1);
    EXPECT_TRUE(output.Contains("Setting NPC Fact: Two to TRUE"));
    EXPECT_FALSE(output.Contains("to TRUE\n"));
    size_t uiSetting = 0;
    for (const std::string& line : output.Lines())
        uiSetting += line.find("Setting NPC Fact") != std::string::npos;
    EXPECT_EQ(uiSetting, 1u);
}

TEST_F(FactDatabase, DumpListsNamedFacts)
{
    gubFacts[2] = 1;
    // Creates the data directory that DumpFacts writes into.
    m_dir.WriteFile("data/other.txt", std::string());
    ASSERT_TRUE(DumpFacts());
    const std::vector<UINT8> bytes = m_dir.ReadFile("data/Facts.txt");
    const std::string text(bytes.begin(), bytes.end());
    // Record 1 has no name and is skipped, so the numbers jump from 000 to 002. The 50 x show that
    // reading the name ends at the field's width.
    EXPECT_EQ(text,
              "000 - Zero: FALSE\n002 - Two: TRUE\n003 - " + std::string(50, 'x') + ": FALSE\n");
}
} // namespace

namespace
{
struct ItemFactCase
{
    UINT32 uiFact;
    std::vector<INT32> held;
    std::vector<UINT32> stored;
    bool fExpected;
};

TEST(ItemFacts, FollowWhatThePartyHolds)
{
    // Fact 44 needs items 578, 579 and 580 together and ignores its own byte; fact 46 wants 578
    // and 580 but is false once 579 is there too. Fact 129 needs fact 131 stored, item 625 not
    // held and fact 134 clear.
    const ItemFactCase cases[] = {
        {44, {578, 579, 580}, {}, true},
        {44, {578, 579}, {44}, false},
        {46, {578, 580}, {}, true},
        {46, {578, 579, 580}, {}, false},
        {259, {579}, {}, true},
        {259, {}, {259}, false},
        {91, {579, 580}, {}, true},
        {91, {580}, {}, false},
        {160, {616}, {}, true},
        {171, {}, {171}, false},
        {370, {569}, {}, true},
        {617, {569}, {}, false},
        {617, {}, {}, true},
        {129, {}, {131}, true},
        {129, {625}, {131}, false},
        {129, {}, {131, 134}, false},
    };
    for (const ItemFactCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.uiFact);
        itemtest::ItemWorld world;
        PCRecord* pPC = world.Member(0);
        for (size_t i = 0; i < c.held.size(); ++i)
        {
            world.Item(UINT32(c.held[i]), 15, 35, u"Piece");
            pPC->EquippedItem[i] = itemtest::ItemWorld::NewItem(UINT32(c.held[i]));
        }
        std::memset(gubFacts, 0, sizeof(gubFacts));
        for (UINT32 uiFact : c.stored)
            gubFacts[uiFact] = 1;
        EXPECT_EQ(CheckFact(c.uiFact), c.fExpected);
    }
    // A plain TEST has no TearDown, so the global store is emptied by hand.
    std::memset(gubFacts, 0, sizeof(gubFacts));
}
} // namespace

namespace
{
TEST_F(FactDatabase, TracingShowsSetsAndChecks)
{
    gfFactTracing = true;
    SetFact(2, 1);
    CheckFact(7);
    // Switched off before the last check, so that one adds no message; the flag is global and
    // would otherwise stay on for later tests. Fact 2 is shown by its record's name, fact 7 by
    // number, as it has no record.
    gfFactTracing = false;
    CheckFact(2);
    EXPECT_EQ(m_fakes.log.Arguments("MainScreen.MGSTextBoxAddMessage"),
              (std::vector<std::string>{R"(5 "Two set to TRUE" -1 -1 false)",
                                        R"(5 "Checking fact 7 which is FALSE" -1 -1 false)"}));
}
} // namespace
