// Recruited NPCs: the character built from the database record, joining,
// willingness, dismissal, the region lines and penalties over game turns, the
// pair that leaves together, travel warnings, and the node timers.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CharacterRulesSupport.h"
#include "NPCTestSupport.h"
#include "fixtures/Fixtures.h"
#include "fixtures/NotBuiltFixtures.h"
#include "game/GameplayCode.h"
#include "game/GameplayMods.h"
#include "game/NPCManager.h"
#include "game/NPCScriptingFacts.h"
#include "game/PCItem.h"

namespace
{
// The highest NPC number the tests use is 79, in WillingnessToJoin, so the database needs at least
// 80 entries.
constexpr UINT32 NPC_COUNT = 90;

// Fixture in which the fakes write what the game asks for into three vectors: spells learned,
// quotes spoken and script events queued. A test edits the database records first, then calls
// npcs.Reset(), which builds the nodes and their characters from those records, and then recruits.
// Quotes and events pile up over a test, so a test with several steps clears them in between.
class NPCParty : public charrules::CharacterRulesTest
{
  protected:
    void SetUp() override
    {
        CharacterRulesTest::SetUp();
        npcs.Install();
        // gubFacts is global, so a fact set by one test would otherwise still hold in the next.
        std::memset(gubFacts, 0, sizeof(gubFacts));
        auto& f = services.fakes;
        // Spell 3 is the one spell refused, which gives the character test a spell that the record
        // grants but the profession does not allow.
        f.combat.onSpellAllowedForProfession = [](const PCRecord*, UINT32 uiSpell)
        { return uiSpell != 3; };
        f.combat.onLearnSpell = [this](PCRecord*, UINT32 uiSpell, bool)
        { learned.push_back(uiSpell); };
        // The slot is worked out by pointer distance from gStatus.Char, so the speaker has to be
        // an element of that array.
        f.conversation.onPlayPCQuote = [this](PCRecord* pPC, INT32 iQuote, INT32, INT32, UINT32) {
            quotes.push_back({INT32(pPC - gStatus.Char), iQuote});
        };
        f.conversation.onQueueScriptCommand = [this](UINT32 uiEvent, UINT32 uiValue) {
            events.push_back({INT32(uiEvent), INT32(uiValue)});
        };
        // Levels other than the current one report iOtherRegion, so a travel test can give the
        // destination a region of its own. Both values are read at the time of the call, so a test
        // may change them at any point.
        f.level.onGetLevelRegion = [this](INT32 iLevel)
        { return iLevel == gStatus.iCurrentLevel ? iRegion : iOtherRegion; };
        gStatus.iCurrentLevel = 4;
    }
    void TearDown() override
    {
        // The nodes point into the database held by npcs, so the table is destroyed here, while
        // that member still exists.
        DestroyNPCTable();
        CharacterRulesTest::TearDown();
    }

    // A recruitable NPC with a plain character record.
    NPCDBEntry& Recruitable(UINT32 uiNPC)
    {
        NPCDBEntry& d = npcs[uiNPC];
        d.fRecruitable = 1;
        d.iProfession = 0;
        d.iLevel = 1;
        for (INT32& a : d.iAttributes)
            a = 50;
        // The reference lets a caller set further fields in the same statement, as in
        // Recruitable(5).iRace = 12. Such changes belong before npcs.Reset().
        return d;
    }

    // Puts NPC uiNPC into its party slot as a recruited member.
    INT32 Recruit(UINT32 uiNPC)
    {
        NPCNode* pNode = NPCNodeFromID(INT32(uiNPC));
        EXPECT_NE(pNode, nullptr);
        EXPECT_TRUE(RecruitNPC(pNode));
        // The slot is known only after RecruitNPC has run: 0 for the first NPC to join and 1 for
        // the second.
        const INT32 iSlot = pNode->ubPartySlot;
        gStatus.Char[iSlot].uiHP = 10;
        return iSlot;
    }

    gametest::NPCDatabase npcs{NPC_COUNT};
    std::vector<UINT32> learned;
    std::vector<std::pair<INT32, INT32>> quotes; // slot, quote
    std::vector<std::pair<INT32, INT32>> events; // event, value
    INT32 iRegion = 1;
    INT32 iOtherRegion = 1;
};

TEST_F(NPCParty, TheCharacterIsBuiltFromTheDatabaseRecord)
{
    NPCDBEntry& d = Recruitable(5);
    const char16_t wzFirst[] = u"Mira";
    std::memcpy(d.zFirstName, wzFirst, sizeof(wzFirst));
    d.iRace = 0x30C; // low byte 12: a race the joined list keeps
    d.iLevel = 3;
    d.iAttributes[6] = 77;
    d.iSkills[13] = 40;
    // A negative value shows that the sign survives the copy into iGender.
    d.bGender = -1;
    d.ubSpells[0] = 1; // spell 1
    d.ubSpells[2] = 1; // spell 3: not for its profession
    d.sEquippedUsed[0] = 1;
    d.sEquipped[0] = 12;
    d.sCarriedUsed[1] = 1;
    d.sCarried[1] = -1; // used but empty
    // Item 12 needs its table entry before Reset, because Reset also builds the character that
    // wears it.
    ItemEntry(12);
    npcs.Reset();
    const NPCNode* pNode = NPCNodeFromID(5);
    ASSERT_NE(pNode->pPCData, nullptr);
    const PCRecord& pc = *pNode->pPCData;
    char16_t wzName[11] = {};
    // wzName has to be at least as large as pc.wszName. It starts zeroed, so the units after the
    // copied name end the string.
    std::memcpy(wzName, pc.wszName, sizeof(pc.wszName));
    EXPECT_EQ(std::u16string(wzName), u"Mira");
    // The record's level 3 lands in the entry of its profession, 0. The unary plus makes a
    // temporary value, so the macro, which takes its arguments by reference, does not bind to the
    // record's field itself.
    EXPECT_EQ(+pc.uiProfessionLevel[0], 3u);
    EXPECT_EQ(+pc.Attribute[6].uiBase, 77u);
    EXPECT_EQ(+pc.Skill[13].uiBase, 40u);
    EXPECT_EQ(+pc.iGender, -1);
    EXPECT_EQ(+pc.EquippedItem[0].iItemNo, 12);
    EXPECT_TRUE(PCItemIsEmpty(pc.CarriedItem[1]));
    // The record grants spells 1 and 3. Spell 3 is turned down by the profession check before it
    // is learned, so the list holds spell 1 alone.
    EXPECT_EQ(learned, (std::vector<UINT32>{1}));
    EXPECT_EQ(+pc.uiHP, +pc.uiHPMax);

    npcs[6].fRecruitable = 0;
    PCRecord other{};
    // A record that is not marked recruitable yields no character, and the caller learns this from
    // the return value.
    EXPECT_FALSE(BuildRPCRecord(NPCNodeFromID(6), &other));
}

TEST_F(NPCParty, JoiningTakesASlotOfTheRecruitedAndListsTheRace)
{
    Recruitable(5).iRace = 12;
    Recruitable(6).iRace = 12;
    Recruitable(7);
    npcs.Reset();
    const INT32 iSlot = Recruit(5);
    EXPECT_EQ(iSlot, 0);
    const NPCNode* pNode = NPCNodeFromID(5);
    EXPECT_EQ(pNode->fInParty, 1);
    // iNPCIndex holds the node's position in the table, not its NPC number. The two differ as soon
    // as an NPC has no node.
    EXPECT_EQ(+gStatus.XChar[0].iNPCIndex, pNode->ubTableIndex);
    EXPECT_EQ(services.fakes.log.Count("Conversation.LoadNPCScript"), 1u);
    EXPECT_EQ(gStatus.ubRecruitedNPCRace[0], 12);
    EXPECT_EQ(Recruit(6), 1);
    // NPCs 5 and 6 both have race 12. The second to join finds it listed already, so the next
    // entry keeps its zero.
    EXPECT_EQ(gStatus.ubRecruitedNPCRace[1], 0) << "a race is listed once";
    EXPECT_EQ(RecruitedNPCCount(), 2);
    EXPECT_TRUE(CheckFact(147));
    EXPECT_FALSE(RecruitNPC(NPCNodeFromID(7))) << "both recruited slots are taken";
    EXPECT_EQ(PartySlotOfNPC(6), 1);
    EXPECT_TRUE(NPCPresentInParty(6));
    // NPC 6 still sits in slot 1, but NPCPresentInParty looks at the condition as well as the
    // slot, and 15 is enough to make it false.
    gStatus.Char[1].uiWorstCondition = 15;
    EXPECT_FALSE(NPCPresentInParty(6)) << "unconscious does not count";
}

TEST_F(NPCParty, TheFactionOfASlotIsThatOfTheNPCRecruitedIntoIt)
{
    Recruitable(5).ubFaction = 4;
    npcs.Reset();
    EXPECT_EQ(RecruitedNPCFaction(0), 0) << "an empty slot";
    const INT32 iSlot = Recruit(5);
    ASSERT_EQ(iSlot, 0);
    EXPECT_EQ(RecruitedNPCFaction(iSlot), 4);
    EXPECT_EQ(RecruitedNPCFaction(1), 0);
    // A slot number outside 0 and 1 gives faction 0, just as an empty slot does, so callers may
    // pass one without checking it first.
    EXPECT_EQ(RecruitedNPCFaction(-1), 0);
    EXPECT_EQ(RecruitedNPCFaction(2), 0) << "only the two recruited slots";

    // A player's character in slot 1 whose record names the same node is no
    // recruited NPC.
    gStatus.XChar[1].fOccupied = 1;
    gStatus.XChar[1].iNPCIndex = gStatus.XChar[0].iNPCIndex;
    // Slot 1 now names the node of NPC 5, whose faction is 4, yet the answer is 0. A matching
    // table index is therefore not enough: the node has to have been recruited into that very
    // slot.
    EXPECT_EQ(RecruitedNPCFaction(1), 0);
}

// One row of the willingness table: the party levels, the facts set and the region make up the
// situation, and fJoins is the expected answer.
struct JoinCase
{
    const char* zName;
    UINT32 uiNPC;
    std::vector<UINT32> levels; // of the able members in slots 2..
    UINT8 ubMinLevel;
    std::vector<UINT32> facts;
    INT32 iRegion;
    bool fJoins;
};

TEST_F(NPCParty, WillingnessToJoin)
{
    // The mean level is rounded down: 5 and 6 give 11 / 2 = 5, which meets a minimum of 5, while 4
    // and 5 give 9 / 2 = 4, which does not. The rows with numbers 43, 79, 74, 16 and 17 cover
    // conditions tied to one NPC, where a fact either bars joining or is required for it.
    const JoinCase cases[] = {
        {"mean 5 of 5 and 6", 5, {5, 6}, 5, {}, 1, true},
        {"mean 4 of 4 and 5", 5, {4, 5}, 5, {}, 1, false},
        {"no minimum", 5, {1}, 0, {}, 1, true},
        {"disliked region 13", 5, {1}, 0, {}, 13, false},
        {"region without a row", 5, {1}, 0, {}, 16, true},
        {"43 after fact 139", 43, {1}, 0, {139}, 1, false},
        {"79 needs fact 525", 79, {1}, 0, {}, 1, false},
        {"79 with fact 525", 79, {1}, 0, {525}, 1, true},
        {"74 needs fact 423", 74, {1}, 0, {}, 1, false},
        {"16 after fact 191", 16, {1}, 0, {191}, 1, false},
        {"17 without fact 191", 17, {1}, 0, {}, 1, true},
    };
    for (const JoinCase& c : cases)
    {
        SCOPED_TRACE(c.zName);
        std::memset(gubFacts, 0, sizeof(gubFacts));
        NPCDBEntry& d = Recruitable(c.uiNPC);
        d.ubMinPartyLevel = c.ubMinLevel;
        // Region r has bit r - 2 in this mask: 0x800 is bit 11, so region 13, just as the tests
        // below use 0x1 for region 2 and 0x2 for region 3. Each row carries the mask, but only the
        // row set in region 13 is refused for it.
        d.uiRegionMask = 0x800; // region 13
        npcs.Reset();
        // Rows differ in party size. Without this, the level 5 member that the second row puts in
        // slot 3 would still count towards the mean of the third row, which fills slot 2 only.
        for (UINT32 s = 2; s < MAX_CHARS; ++s)
            gStatus.XChar[s].fOccupied = 0;
        for (size_t i = 0; i < c.levels.size(); ++i)
            AddMember(INT32(2 + i)).uiExpLevel = c.levels[i];
        for (UINT32 uiFact : c.facts)
            gubFacts[uiFact] = 1;
        iRegion = c.iRegion;
        EXPECT_EQ(NPCWillJoin(NPCNodeFromID(INT32(c.uiNPC))), c.fJoins);
    }
}

TEST_F(NPCParty, TheRegionCheckSpeaksOnceAndPenalisesDislikedRegions)
{
    Recruitable(5).uiRegionMask = 0x800; // dislikes region 13
    Recruitable(6);
    npcs.Reset();
    const INT32 iA = Recruit(5);
    const INT32 iB = Recruit(6);
    iRegion = 13;
    // StartRegionCheck takes its start from the game clock, so the clock is set first. At 1000 no
    // time has passed; at 1061 it is 61 seconds, just over the minute.
    gStatus.uiGameSeconds = 1000;
    StartRegionCheck();
    UpdateNPCRegionReactions();
    EXPECT_TRUE(quotes.empty()) << "not before a minute in the level";
    gStatus.uiGameSeconds = 1061;
    UpdateNPCRegionReactions();
    // Row 10 (region 13): the one who likes it speaks its line; the other
    // says nothing for the visit but complains and is penalised.
    EXPECT_EQ(quotes, (std::vector<std::pair<INT32, INT32>>{{iA, 86}, {iB, 81}}));
    // The flag marks the member who suffers the penalty: NPC 5, whose mask names region 13. NPC 6
    // has no such mask and stays at 0.
    EXPECT_EQ(gStatus.XChar[iA].ubNPCFlag, 1);
    EXPECT_EQ(gStatus.XChar[iB].ubNPCFlag, 0);
    EXPECT_EQ(gStatus.fRegionCheckPending, 0);
    ModifierRecord mods{};
    ApplyNPCRegionPenalty(&gStatus.Char[iA], &mods);
    // The cast reads the modifier byte as signed, so a stored 236 counts as -20. Modifier 60 is
    // checked as one that the penalty leaves alone.
    EXPECT_EQ(INT8(mods.ubMod[12]), -20);
    EXPECT_EQ(INT8(mods.ubMod[59]), -20);
    EXPECT_EQ(INT8(mods.ubMod[60]), 0);

    // The next level: the penalty ends, and a visited region says nothing again.
    quotes.clear();
    StartRegionCheck();
    // The flag is cleared by StartRegionCheck itself, before any update has run.
    EXPECT_EQ(gStatus.XChar[iA].ubNPCFlag, 0);
    iRegion = 2;
    gStatus.uiGameSeconds += 61;
    UpdateNPCRegionReactions();
    EXPECT_EQ(quotes, (std::vector<std::pair<INT32, INT32>>{{iA, 70}, {iB, 70}}));
    quotes.clear();
    StartRegionCheck();
    gStatus.uiGameSeconds += 61;
    UpdateNPCRegionReactions();
    // The region is still 2. That it was visited is remembered across StartRegionCheck, so a
    // second check of the same region stays silent.
    EXPECT_TRUE(quotes.empty());
}

TEST_F(NPCParty, RowsOfRegions15And6HaveNoFirstLineAndUnableMembersWait)
{
    Recruitable(5);
    npcs.Reset();
    const INT32 iSlot = Recruit(5);
    for (INT32 iRegionHere : {15, 6})
    {
        iRegion = iRegionHere;
        StartRegionCheck();
        gStatus.uiGameSeconds += 61;
        UpdateNPCRegionReactions();
    }
    EXPECT_TRUE(quotes.empty());
    iRegion = 3;
    // Condition 16 makes the member unable to speak. The update then marks the NPC unhappy and
    // keeps the check pending instead of dropping the line.
    gStatus.Char[iSlot].uiWorstCondition = 16;
    StartRegionCheck();
    gStatus.uiGameSeconds += 61;
    UpdateNPCRegionReactions();
    EXPECT_EQ(NPCNodeFromID(5)->fUnhappy, 1);
    EXPECT_EQ(gStatus.fRegionCheckPending, 1) << "checked again next turn";
    gStatus.Char[iSlot].uiWorstCondition = 0;
    // Neither the clock nor the check is restarted here: once the member has recovered, the
    // pending check is enough to bring out the line for region 3.
    UpdateNPCRegionReactions();
    EXPECT_EQ(quotes, (std::vector<std::pair<INT32, INT32>>{{iSlot, 71}}));
    EXPECT_EQ(gStatus.fRegionCheckPending, 0);
}

TEST_F(NPCParty, ThePairLeavesWithoutItsPartnerOutsideRegion13)
{
    Recruitable(16);
    Recruitable(17);
    npcs.Reset();
    const INT32 i16 = Recruit(16);
    const INT32 i17 = Recruit(17);
    iRegion = 2;
    StartRegionCheck();
    gStatus.uiGameSeconds += 61;
    gStatus.Char[i16].uiWorstCondition = 16; // 16 unable: 17 asks to leave
    UpdateNPCRegionReactions();
    EXPECT_EQ(quotes, (std::vector<std::pair<INT32, INT32>>{{i17, 108}}));
    EXPECT_EQ(events, (std::vector<std::pair<INT32, INT32>>{{7, i17}}));
    EXPECT_EQ(services.fakes.log.Count("Conversation.LockPlayerInput"), 1u);

    // Inside region 13 both stay, but they object to travelling.
    quotes.clear();
    events.clear();
    iRegion = 13;
    StartRegionCheck();
    gStatus.uiGameSeconds += 61;
    UpdateNPCRegionReactions();
    EXPECT_TRUE(events.empty());
    // NPC 16 still has condition 16 from above, so one quote comes and not two.
    EXPECT_EQ(quotes, (std::vector<std::pair<INT32, INT32>>{{i17, 81}})) << "only its region line";
    quotes.clear();
    // Level 9 is not the current level, so its region is iOtherRegion, which is 1. Leaving region
    // 13 for it brings the objection, halts the party and queues event 56 with the destination
    // level as its value.
    EXPECT_TRUE(WarnBeforeLevelChange(9));
    EXPECT_EQ(quotes, (std::vector<std::pair<INT32, INT32>>{{i17, 108}}));
    EXPECT_EQ(events, (std::vector<std::pair<INT32, INT32>>{{56, 9}}));
    EXPECT_EQ(services.fakes.log.Count("World.HaltPartyMovement"), 1u);
    events.clear();
    // Going ahead with the change turns the warning into a departure: event 7 for the slot of NPC
    // 17, and the halted party moves again.
    NPCsLeaveOnLevelChange(9);
    EXPECT_EQ(events, (std::vector<std::pair<INT32, INT32>>{{7, i17}}));
    EXPECT_EQ(services.fakes.log.Count("World.ResumePartyMovement"), 1u);
}

TEST_F(NPCParty, TravelToADislikedRegionIsWarnedAndLeadsToLeaving)
{
    Recruitable(5).uiRegionMask = 0x1; // region 2
    npcs.Reset();
    const INT32 iSlot = Recruit(5);
    iRegion = 3;
    iOtherRegion = 2;
    EXPECT_TRUE(WarnBeforeLevelChange(7));
    EXPECT_EQ(quotes, (std::vector<std::pair<INT32, INT32>>{{iSlot, 70}}));
    events.clear();
    NPCsLeaveOnLevelChange(7);
    EXPECT_EQ(events, (std::vector<std::pair<INT32, INT32>>{{7, iSlot}}));
    iOtherRegion = 4;
    quotes.clear();
    // Region 4 is not in the mask, so there is no warning and the result is false.
    EXPECT_FALSE(WarnBeforeLevelChange(7));
    EXPECT_TRUE(quotes.empty());
}

TEST_F(NPCParty, GrumblesFollowTheScriptedDraws)
{
    Recruitable(5).uiRegionMask = 0x800;
    npcs.Reset();
    const INT32 iSlot = Recruit(5);
    // The penalty flag is set by hand, so the test needs no region check before the grumbles.
    gStatus.XChar[iSlot].ubNPCFlag = 1;
    NPCNode* pNode = NPCNodeFromID(5);
    // A grumble needs more than 360 seconds since uiRegionTime: 1360 - 1000 = 360 is too few,
    // while 1361 gives 361.
    pNode->uiRegionTime = 1000;
    gStatus.uiGameSeconds = 1360;
    NPCRegionGrumbles();
    EXPECT_TRUE(quotes.empty()) << "six minutes are not past";
    gStatus.uiGameSeconds = 1361;
    {
        // Random(2) = 0: put off by 60 x Random(6) = 180 seconds.
        fixtures::ScriptedRandom random({charrules::RandFor(2, 0), charrules::RandFor(6, 3)});
        NPCRegionGrumbles();
    }
    EXPECT_TRUE(quotes.empty());
    EXPECT_EQ(+pNode->uiRegionTime, 1361u + 180u);
    // The delay moved the time to 1361 + 180 = 1541, so the next moment that counts is 361 seconds
    // later, at 1902.
    gStatus.uiGameSeconds = 1361 + 180 + 361;
    {
        fixtures::ScriptedRandom random({charrules::RandFor(2, 1), charrules::RandFor(2, 1)});
        NPCRegionGrumbles();
    }
    EXPECT_EQ(quotes, (std::vector<std::pair<INT32, INT32>>{{iSlot, 88}}));
    EXPECT_EQ(+pNode->uiRegionTime, +gStatus.uiGameSeconds);
}

// One row of the dismissal table. fSpot decides whether the search for a free place succeeds, and
// the last three fields are the expected outcome.
struct DismissCase
{
    const char* zName;
    UINT32 uiWorst;
    bool fDislikes;
    bool fSpot;
    std::vector<INT32> quotes;
    bool fLeaves; // asked to leave (event 7)
    bool fSlotEmptied;
};

TEST_F(NPCParty, DismissingByConditionAndRegion)
{
    // An able member answers with a line and stays for now, 69 in a liked region and 83 in a
    // disliked one. An unconscious one says nothing, and is asked to leave only where the region
    // is disliked. Conditions 18 and 19 empty the slot at once, with neither line nor event.
    const DismissCase cases[] = {
        {"able in a liked region", 0, false, true, {69}, false, false},
        {"unconscious in a liked region", 16, false, true, {}, false, false},
        {"able in a disliked region", 0, true, true, {83}, false, false},
        {"unconscious in a disliked region", 16, true, true, {}, true, false},
        {"no room to leave", 0, false, false, {}, false, false},
        {"dead", 18, false, true, {}, false, true},
        {"condition 19", 19, false, true, {}, false, true},
    };
    for (const DismissCase& c : cases)
    {
        SCOPED_TRACE(c.zName);
        Recruitable(5).uiRegionMask = c.fDislikes ? 0x2 : 0;
        npcs.Reset();
        const INT32 iSlot = Recruit(5);
        gStatus.Char[iSlot].uiWorstCondition = c.uiWorst;
        iRegion = 3;
        const bool fSpot = c.fSpot;
        services.fakes.world.onOctreeFindFreeSpotsWithin =
            [fSpot](const Vector3&, float, float, float, Vector3*) { return fSpot ? 1u : 0u; };
        quotes.clear();
        events.clear();
        DismissNPC(iSlot);
        std::vector<INT32> said;
        for (auto [iWho, iQuote] : quotes)
            said.push_back(iQuote);
        EXPECT_EQ(said, c.quotes);
        EXPECT_EQ(!events.empty(), c.fLeaves);
        EXPECT_EQ(gStatus.XChar[iSlot].fOccupied == 0, c.fSlotEmptied);
        // Rows that leave the NPC in the party have to free the slot, as the next row recruits NPC
        // 5 again.
        if (gStatus.XChar[iSlot].fOccupied)
            RemoveCharacterFromParty(iSlot, false);
    }
}

TEST_F(NPCParty, TheSpotNearThePartyWidensItsSearch)
{
    services.fakes.world.onGetGDCameraPosition = [](float* p)
    {
        p[0] = 100;
        p[1] = 2000;
        p[2] = 300;
    };
    std::vector<float> widths;
    Vector3 seenStart{};
    services.fakes.world.onOctreeFindFreeSpotsWithin =
        [&](const Vector3& start, float, float flDistance, float flWidth, Vector3* pSpot)
    {
        seenStart = start;
        widths.push_back(flWidth);
        EXPECT_EQ(flDistance, 1000.0f);
        *pSpot = Vector3{1, 2, 3};
        // The spot is written on every try, but the first two report none found. The caller has to
        // go by the count and search again with a greater width: 10, then 20, then 30.
        return flWidth >= 30.0f ? 1u : 0u;
    };
    Vector3 spot{};
    EXPECT_TRUE(FindSpotNearParty(0, false, &spot));
    EXPECT_EQ(widths, (std::vector<float>{10, 20, 30}));
    EXPECT_EQ(seenStart.y, 1000.0f) << "a thousand below the camera";
    EXPECT_EQ(spot.z, 3.0f);
}

TEST_F(NPCParty, WantedItemsStayWithTheNPC)
{
    NPCDBEntry& d = Recruitable(5);
    // Wanted items are stored as the item number plus one, which leaves 0 free to mean no item.
    d.sWantedItems[0] = 0;      // none
    d.sWantedItems[1] = 20 + 1; // item 20
    d.sWantedItems[2] = 30 + 1; // item 30: subtype 131, any of that subtype
    ItemEntry(20);
    ItemEntry(30).usSubtype = 131;
    ItemEntry(31).usSubtype = 131;
    ItemEntry(40);
    npcs.Reset();
    const NPCNode* pNode = NPCNodeFromID(5);
    PCItem item{};
    InitNewItem(&item, 20, true, true, false);
    EXPECT_TRUE(NPCWantsItem(pNode, &item));
    InitNewItem(&item, 31, true, true, false);
    // Item 31 is not listed itself, but it shares subtype 131 with the listed item 30, and that is
    // enough.
    EXPECT_TRUE(NPCWantsItem(pNode, &item));
    InitNewItem(&item, 40, true, true, false);
    EXPECT_FALSE(NPCWantsItem(pNode, &item));
    // In the party with two of them, one may go.
    const INT32 iSlot = Recruit(5);
    InitNewItem(&gStatus.Char[iSlot].CarriedItem[0], 20, true, true, false);
    InitNewItem(&gStatus.Char[iSlot].CarriedItem[1], 20, true, true, false);
    InitNewItem(&item, 20, true, true, false);
    // The same item 20 was wanted before the NPC joined. Now two carried copies are found in its
    // slot, so the answer turns to false.
    EXPECT_FALSE(NPCWantsItem(NPCNodeFromID(5), &item));
}

TEST_F(NPCParty, TheJustLeftTimerLastsSevenTurns)
{
    npcs.Reset();
    NPCNode* pNode = NPCNodeFromID(3);
    pNode->fJustLeft = 1;
    // Each call adds 10: six make 60, which is not above the limit, and the seventh makes 70 and
    // clears the flag.
    for (int turn = 0; turn < 6; ++turn)
        UpdateNPCTimers(10);
    EXPECT_EQ(pNode->fJustLeft, 1) << "60 is not above 60";
    UpdateNPCTimers(10);
    EXPECT_EQ(pNode->fJustLeft, 0);
}
} // namespace
