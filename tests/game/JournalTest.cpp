// The journal: entries in order, telling the player by difficulty, quiet
// changes, and its chunk.

#include <cstring>
#include <vector>

#include "SavedGameSupport.h"
#include "game/GameplayDatabase.h"

namespace
{
using namespace savetest;

// Points the global fact table at four local records for the length of a test, with the old
// pointer and count kept to be put back. Records 0, 2 and 3 stay zeroed, so fact 1 is the one that
// has a text.
class JournalRules : public SavedGames
{
  protected:
    void SetUp() override
    {
        SavedGames::SetUp();
        m_pSavedDB = gpFactDB;
        m_uiSavedFacts = gXStatus.uiFactsInDatabase;
        std::memset(m_facts, 0, sizeof(m_facts));
        gpFactDB = m_facts;
        gXStatus.uiFactsInDatabase = 4;
        // The array's size counts its terminator, so 20 units or 40 bytes are copied and the text
        // ends properly.
        const char16_t wzSet[] = u"The bridge is down.";
        std::memcpy(m_facts[1].zTextTrue, wzSet, sizeof(wzSet));
        gfJournalQuiet = false;
    }
    void TearDown() override
    {
        // Put back before the fixture goes away, because m_facts dies with it and the global
        // pointer would dangle.
        gpFactDB = m_pSavedDB;
        gXStatus.uiFactsInDatabase = m_uiSavedFacts;
        gfJournalQuiet = false;
        SavedGames::TearDown();
    }

    FactDBRecord m_facts[4];
    FactDBRecord* m_pSavedDB = nullptr;
    UINT32 m_uiSavedFacts = 0;
};

TEST_F(JournalRules, ThePlayerIsToldByTheFactsDetailAndTheDifficulty)
{
    struct Case
    {
        UINT32 uiDifficulty;
        INT8 bDetail;
        bool fTold;
    };
    // The rows fit the rule that a fact is told when its detail is at most 2 minus the difficulty:
    // at difficulty 1 the limit is 1, so detail 1 is told and 2 is not.
    const Case cases[] = {
        {0, 2, true}, {0, 3, false}, {1, 1, true},  {1, 2, false},
        {2, 0, true}, {2, 1, false}, {2, -1, true},
    };
    const UINT32 uiSavedDifficulty = gConfig.uiDifficulty;
    for (const Case& c : cases)
    {
        gConfig.uiDifficulty = c.uiDifficulty;
        m_facts[1].bJournalDetail = c.bDetail;
        gubFacts[1] = 1;
        fakes.log.Clear();
        AddJournalEntry(1);
        EXPECT_EQ(fakes.log.Count("MainScreen.MGSTextBoxAddMessage"), c.fTold ? 1u : 0u)
            << c.uiDifficulty << "/" << int(c.bDetail);
    }
    gConfig.uiDifficulty = uiSavedDifficulty;
    // Told or not, each of the seven rows left an entry.
    EXPECT_EQ(JournalEntries().size(), std::size(cases));
}

TEST_F(JournalRules, EntriesRecordLevelFactAndStateAndQuietOnesTellNothing)
{
    gStatus.iCurrentLevel = 11;
    gubFacts[1] = 1;
    SetJournalQuiet(true);
    AddJournalEntry(1);
    SetJournalQuiet(false);
    gubFacts[1] = 0; // the clear state has no text: nothing told either
    AddJournalEntry(1);
    gStatus.iCurrentLevel = 12;
    gubFacts[2] = 1;
    AddJournalEntry(2); // no text for fact 2
    EXPECT_EQ(fakes.log.Count("MainScreen.MGSTextBoxAddMessage"), 0u);
    const std::vector<JournalEntry>& entries = JournalEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].iLevel, 11);
    EXPECT_EQ(entries[0].iState, 1);
    EXPECT_EQ(entries[1].iState, 0);
    EXPECT_EQ(entries[2].iLevel, 12);
    EXPECT_EQ(entries[2].iFact, 2);
}

TEST_F(JournalRules, DuringAConversationTheLineWaitsAsAStoryEvent)
{
    // With the interaction mode on, the line goes into the conversation's script queue and the
    // message box stays untouched.
    gXStatus.fNPCInteractionMode = 1;
    gubFacts[1] = 1;
    AddJournalEntry(1);
    gXStatus.fNPCInteractionMode = 0;
    EXPECT_EQ(fakes.log.Arguments("Conversation.QueueScriptCommand"),
              (std::vector<std::string>{"8 0"}));
    EXPECT_EQ(fakes.log.Count("MainScreen.MGSTextBoxAddMessage"), 0u);
}

TEST_F(JournalRules, AJournalChunkWithMoreEntriesThanBytesIsRefused)
{
    AddJournalEntry(1);
    AddJournalEntry(2);
    CChunkFile file;
    ASSERT_TRUE(file.Create("Saves\\J.SAV"));
    file.BeginChunk(CHUNK_ID_JRNL, 0);
    fixtures::ByteWriter writer;
    // The count says 1000 entries, but the three words after it, 12 bytes, hold just one.
    writer.U32(1).U32(1000).I32(1).I32(2).I32(1);
    file.Write(writer.Data().data(), UINT32(writer.Size()));
    file.EndChunk();
    file.BeginChunk(CHUNK_ID_JRNL, 0);
    fixtures::ByteWriter good;
    good.U32(99).U32(1).I32(4).I32(5).I32(1); // any version is accepted
    file.Write(good.Data().data(), UINT32(good.Size()));
    file.EndChunk();
    ASSERT_TRUE(file.Close());

    ASSERT_TRUE(file.OpenRead("Saves\\J.SAV"));
    ASSERT_TRUE(file.BeginChunk());
    EXPECT_FALSE(CheckJournal(&file));
    // Back to the start of the chunk's data, so that the load judges the same bytes as the check
    // did.
    file.SeekChunkData();
    EXPECT_FALSE(LoadJournal(&file));
    file.SkipChunk();
    file.EndChunk();
    ASSERT_TRUE(file.BeginChunk());
    EXPECT_TRUE(LoadJournal(&file));
    file.EndChunk();
    file.Close();
    // The single entry shows that the load replaced the two added at the start, and that the
    // refused chunk contributed nothing.
    ASSERT_EQ(JournalEntries().size(), 1u);
    EXPECT_EQ(JournalEntries()[0].iLevel, 4);
}
} // namespace
