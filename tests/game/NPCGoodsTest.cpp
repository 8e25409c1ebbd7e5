// The goods and gold NPCs carry: goods from the item tables, goods the story
// takes, stealing with scripted draws, the stolen and given item memories,
// and the story timers that run without monsters.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CharacterRulesSupport.h"
#include "NPCTestSupport.h"
#include "fixtures/Fixtures.h"
#include "fixtures/NotBuiltFixtures.h"
#include "game/ItemManager.h"
#include "game/NPCManager.h"
#include "game/NPCScriptingFacts.h"
#include "game/PCItem.h"

namespace
{
using charrules::RandFor;

// Sets up 150 NPC entries, enough for the highest ID used here, 137, and two small item tables.
// The tests edit an entry in npcs, call npcs.Reset() to get nodes that reflect it, and then work
// on the node.
class NPCGoods : public charrules::CharacterRulesTest
{
  protected:
    void SetUp() override
    {
        CharacterRulesTest::SetUp();
        npcs.Install();
        // The facts are a global array, so what one test sets would otherwise reach the next.
        std::memset(gubFacts, 0, sizeof(gubFacts));
        // Two named tables: the first with items 11 and 12, the second with 13.
        m_tables.resize(2);
        std::memset(m_tables.data(), 0, sizeof(NamedDropItemTable) * 2);
        // An entry is present flag, item and drop chance. Entry 5 has a chance of 0 and is still
        // carried, since the chance is not used when goods are handed out.
        m_tables[0].Entry[0] = {1, 11, 30};
        m_tables[0].Entry[5] = {1, 12, 0};
        m_tables[0].Entry[6] = {0, 99, 50}; // not present
        m_tables[1].Entry[39] = {1, 13, 70};
        m_tables[1].Count = Dice{2, 1, 4};
        // These are addresses into m_tables, so the vector must not grow after this point.
        m_pointers = {&m_tables[0], &m_tables[1]};
        m_db.ppNamedTables = m_pointers.data();
        gpDropItemDB = &m_db;
        gXStatus.uiNamedDropTablesInDatabase = 2;
        // Passes values through unscaled, so the expected numbers do not depend on a difficulty
        // setting.
        services.fakes.combat.onDifficultyScale = [](INT32, INT32 iValue) { return iValue; };
    }
    void TearDown() override
    {
        DestroyNPCTable();
        // m_db is a member of the fixture and ends with it, so the global must not keep its
        // address.
        gpDropItemDB = nullptr;
        CharacterRulesTest::TearDown();
    }

    gametest::NPCDatabase npcs{150};
    std::vector<NamedDropItemTable> m_tables;
    std::vector<NamedDropItemTable*> m_pointers;
    DropItemDatabase m_db{};
};

// The table number counts from 1, and 0 means no table: 1 is m_tables[0] and 2 is m_tables[1].
// With two tables loaded, 3 and -1 are out of range and give no goods instead of reading past the
// array.
TEST_F(NPCGoods, GoodsComeFromTheNPCsNamedItemTable)
{
    const std::pair<INT32, std::vector<INT16>> cases[] = {
        {0, {}}, {1, {11, 12}}, {2, {13}}, {3, {}}, {-1, {}},
    };
    for (const auto& [iTable, goods] : cases)
    {
        SCOPED_TRACE(iTable);
        npcs[1].iItemTable = iTable;
        npcs.Reset();
        const NPCNode* pNode = NPCNodeFromID(1);
        std::vector<INT16> carried;
        for (INT16 sItem : pNode->sItems)
            if (sItem != -1)
                carried.push_back(sItem);
        EXPECT_EQ(carried, goods);
    }
    const NPCNode* pNode = NPCNodeFromID(1);
    npcs[1].iItemTable = 2;
    npcs.Reset();
    pNode = NPCNodeFromID(1);
    // A good keeps the index of its table entry, so entry 39 lands in slot 39 and its chance in
    // the same slot of the parallel array.
    EXPECT_EQ(pNode->sItems[39], 13);
    EXPECT_EQ(pNode->ubDropChance[39], 70);
    EXPECT_EQ(pNode->DropDice.ubSides, 4);
}

TEST_F(NPCGoods, TheStoryTakesGoods)
{
    npcs[1].iItemTable = 1;
    npcs.Reset();
    NPCNode* pNode = NPCNodeFromID(1);
    ItemEntry(11);
    PCItem out{};
    EXPECT_TRUE(TakeNPCGood(pNode, 11, &out));
    EXPECT_EQ(out.iItemNo, 11);
    EXPECT_FALSE(TakeNPCGood(pNode, 11, nullptr)) << "only one was carried";
    // Item 12 already came from table entry 5. With this second one the loop below shows that
    // RemoveNPCGoods clears every match, whereas TakeNPCGood takes one at a time.
    pNode->sItems[3] = 12;
    RemoveNPCGoods(pNode, 12);
    for (INT16 sItem : pNode->sItems)
        EXPECT_NE(sItem, 12);
    // Turns a failed assertion into an exception, which the next line can catch. It has to stay in
    // scope for that call.
    fixtures::AssertionsThrow assertions;
    EXPECT_ANY_THROW(TakeNPCGood(nullptr, 11, nullptr)) << "a missing NPC is a broken invariant";
}

// The last draw is 99, the top of its range, which gives the largest amount. A purse of 300 is
// emptied, while 5000 loses 693 and keeps 4307.
TEST_F(NPCGoods, AGoldStealTakesAtMost693)
{
    npcs.Reset();
    PCRecord& thief = AddMember(2);
    thief.Skill[13].uiCurrent = 200; // always within the chance
    thief.uiExpLevel = 1;
    for (INT32 iGold : {300, 5000})
    {
        SCOPED_TRACE(iGold);
        NPCNode* pNode = NPCNodeFromID(1);
        pNode->iGold = iGold;
        // The pass before left this at 1, and earlier attempts lower the chance.
        pNode->ubStealAttempts = 0;
        // No goods: a gold attempt; Random(5) for the attempts, the roll, then the amount.
        fixtures::ScriptedRandom random({RandFor(5, 0), RandFor(100, 0), RandFor(100, 99)});
        INT32 iTaken = 0;
        EXPECT_EQ(StealFromNPC(&thief, pNode, nullptr, &iTaken), STEAL_GOLD);
        EXPECT_EQ(iTaken, std::min(iGold, 693));
        EXPECT_EQ(pNode->iGold, iGold - iTaken);
        EXPECT_EQ(pNode->ubStealAttempts, 1);
    }
}

// One row of the steal test: the skill sets the chance, iRoll is the last draw, and iExpected is
// the STEAL_ result.
struct StealCase
{
    const char* zName;
    UINT32 uiSkill;
    INT32 iRoll;
    INT32 iExpected;
};

// With a chance of 42 a roll of 41 succeeds, 42 fails, and 85 is above 84, twice the chance, so
// the thief is caught. Skill 100 lifts the sum to 102, where no roll can exceed twice the chance,
// yet a roll above 95 is still caught.
TEST_F(NPCGoods, StealingFollowsTheChance)
{
    npcs[1].iItemTable = 1;
    npcs[1].ubAttitude = 50;
    npcs.Reset();
    ItemEntry(11);
    ItemEntry(12);
    PCRecord& thief = AddMember(2);
    thief.uiExpLevel = 0;
    // Skill 40, attribute 4 at 50: 40 + 50 / 20 = 42; attitude 50 adds 0;
    // no attempts yet; levels 0 - 0; g = 10 - weight 0 - value 0: c = 42.
    const StealCase cases[] = {
        {"roll below the chance", 40, 41, STEAL_GOODS},
        {"roll at the chance", 40, 42, STEAL_FAILED},
        {"roll above twice the chance", 40, 85, STEAL_CAUGHT},
        {"roll above 95", 100, 96, STEAL_CAUGHT},
    };
    for (const StealCase& c : cases)
    {
        SCOPED_TRACE(c.zName);
        NPCNode* pNode = NPCNodeFromID(1);
        // A successful theft empties slot 0, so the goods are filled in again to give every case
        // the same two candidates.
        FillNPCGoods(pNode);
        pNode->ubStealAttempts = 0;
        thief.Skill[13].uiCurrent = c.uiSkill;
        // Goods attempt (Random(100) >= 33), candidate 0, then the roll.
        fixtures::ScriptedRandom random(
            {RandFor(100, 50), RandFor(2, 0), RandFor(5, 0), RandFor(100, UINT32(c.iRoll))});
        PCItem out{};
        EXPECT_EQ(StealFromNPC(&thief, pNode, &out, nullptr), c.iExpected);
        if (c.iExpected == STEAL_GOODS)
        {
            EXPECT_EQ(out.iItemNo, 11);
            EXPECT_EQ(pNode->sItems[0], -1);
        }
    }
    NPCNode* pNode = NPCNodeFromID(1);
    pNode->ubStealAttempts = 2;
    thief.Skill[13].uiCurrent = 40;
    {
        // Each attempt so far costs Random(5) + 10.
        fixtures::ScriptedRandom random({RandFor(5, 4)});
        // One draw serves both earlier attempts: 4 + 10 = 14 for each, so 42 - 28 leaves 14.
        EXPECT_EQ(StealChance(&thief, pNode, -1, 0), 42 - 2 * 14);
    }
    thief.iProfession = 7; // the thief's profession: attribute / 10
    {
        fixtures::ScriptedRandom random({RandFor(5, 4)});
        // The better divisor turns the attribute of 50 into 5 instead of 2, so the chance is 17.
        EXPECT_EQ(StealChance(&thief, pNode, -1, 0), 40 + 5 - 28);
    }
    // Heavy goods lower the chance.
    ItemEntry(11).usWeight = 200;
    pNode->ubStealAttempts = 0;
    // The goods term lowers the chance only when it is negative; the 10 for weightless goods added
    // nothing above. Here two pieces of weight 200 make it 10 - 40 = -30, so 45 becomes 15.
    EXPECT_EQ(StealChance(&thief, pNode, 11, 2), 45 + (10 - 200 * 2 / 10));
    thief.Skill[13].uiCurrent = 0;
    EXPECT_EQ(StealChance(&thief, pNode, 11, 2), 0) << "not below 0";
}

// Stolen items are stored as number + 1, which leaves 0 for an empty entry. The first five fill
// entries 0 to 4 in order. The sixth goes to entry 0 and shifts the others up by one, so 10 moves
// to entry 1 and 50 drops out of entry 4.
TEST_F(NPCGoods, TheStolenMemoryForgetsTheOldestOfSix)
{
    npcs.Reset();
    NPCNode* pNode = NPCNodeFromID(1);
    for (INT32 iItem = 1; iItem <= 5; ++iItem)
        NoteStolenItem(pNode, iItem * 10);
    EXPECT_TRUE(WasItemStolen(pNode, 50));
    NoteStolenItem(pNode, 60);
    EXPECT_EQ(+pNode->iStolenItems[0], 61);
    EXPECT_EQ(+pNode->iStolenItems[1], 11);
    EXPECT_FALSE(WasItemStolen(pNode, 50)) << "entry 4 is forgotten";
    EXPECT_TRUE(WasItemStolen(pNode, 40));
    // Item -1 would be stored as 0, the same as an empty entry, so a plain comparison would find
    // it.
    EXPECT_FALSE(WasItemStolen(pNode, -1)) << "an empty entry is not item -1";

    for (INT32 iItem = 1; iItem <= 15; ++iItem)
        NoteNPCGivenItem(pNode, iItem);
    EXPECT_TRUE(NPCWasGivenItem(pNode, 14));
    // This memory works the other way round from the one for stolen items: when its fourteen
    // entries are taken, a further item is not noted.
    EXPECT_FALSE(NPCWasGivenItem(pNode, 15)) << "fourteen are kept";
    EXPECT_FALSE(NPCWasGivenItem(pNode, 0));
}

// A timer fires only when more than its span has passed, and it clears its pending flag so that it
// fires once. The clock is set by hand to the last second before and the first second after each
// limit.
TEST_F(NPCGoods, StoryTimersFireInOrderOnTheirClocks)
{
    fixtures::ExpectNotBuilt journal({"Journal.*"});
    npcs.Reset();
    std::vector<std::string> order;
    services.fakes.conversation.onPlayRandomPCQuote = [&](INT32 iQuote)
    { order.push_back("quote " + std::to_string(iQuote)); };
    // The item timer: two days; the starting scene: a minute after the level entry.
    gStatus.fStoryTimerPending = 1;
    gStatus.uiStoryTimerStart = 100;
    gStatus.fStartingScenePending = 1;
    gStatus.uiLastLevelEntryTime = 100;
    gubFacts[78] = 1; // a fresh start: the scene is a party line
    // 160 - 100 is exactly the 60 seconds of the scene, which is not yet past.
    gStatus.uiGameSeconds = 160;
    UpdateNPCStoryTimers();
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(gubFacts[184], 0);
    gStatus.uiGameSeconds = 161;
    UpdateNPCStoryTimers();
    EXPECT_EQ(order, (std::vector<std::string>{"quote 129"}));
    EXPECT_EQ(gStatus.fStartingScenePending, 0);
    EXPECT_EQ(gubFacts[184], 0);
    // Two days are 172800 seconds, so this is one second beyond the item timer.
    gStatus.uiGameSeconds = 100 + 172801;
    UpdateNPCStoryTimers();
    EXPECT_EQ(gubFacts[184], 1);
    EXPECT_EQ(gStatus.fStoryTimerPending, 0);

    // The talk timer sets fact 753 with a chance of 6 in 100 while fact 60 holds.
    gubFacts[60] = 1;
    gStatus.fNPCInteractionPending = 1;
    gStatus.uiNPCInteractionTime = gStatus.uiGameSeconds - 10800;
    UpdateNPCStoryTimers();
    EXPECT_EQ(gStatus.fNPCInteractionPending, 1) << "three hours are not past";
    gStatus.uiGameSeconds += 1;
    {
        // A roll of 6 is not below 6, so the fact stays clear, but the timer is used up all the
        // same and has to be set again for the next roll.
        fixtures::ScriptedRandom random({RandFor(100, 6)});
        UpdateNPCStoryTimers();
    }
    EXPECT_EQ(gubFacts[753], 0);
    EXPECT_EQ(gStatus.fNPCInteractionPending, 0);
    gStatus.fNPCInteractionPending = 1;
    {
        fixtures::ScriptedRandom random({RandFor(100, 5)});
        UpdateNPCStoryTimers();
    }
    EXPECT_EQ(gubFacts[753], 1);
}

// The finale needs the story word at 2, both NPCs 137 and 99 dead, and no combat. The conditions
// are met one at a time, so each update before the last must queue nothing.
TEST_F(NPCGoods, TheFinaleOpensWhenBothAreDeadOutsideCombat)
{
    npcs.Reset();
    std::vector<INT32> events;
    services.fakes.conversation.onQueueScriptCommand = [&](UINT32 uiEvent, UINT32)
    { events.push_back(INT32(uiEvent)); };
    gStatus.uiStoryWords[6] = 2; // end-game word C raised by the combat code
    NPCNodeFromID(137)->usDead = 1;
    UpdateNPCStoryTimers();
    EXPECT_TRUE(events.empty()) << "NPC 99 still lives and fact 534 is clear";
    NPCNodeFromID(99)->usDead = 1;
    gXStatus.fCombatMode = 1;
    UpdateNPCStoryTimers();
    EXPECT_TRUE(events.empty());
    gXStatus.fCombatMode = 0;
    UpdateNPCStoryTimers();
    EXPECT_EQ(events, (std::vector<INT32>{66}));
    EXPECT_EQ(services.fakes.log.Count("Conversation.BeginNPCInteractionNow"), 1u);
    // Clearing the word keeps the next update from opening the finale a second time.
    EXPECT_EQ(+gStatus.uiStoryWords[6], 0u);
}
} // namespace
