// NPCs in levels as monsters: placing, pending placements and leaves,
// withdrawing, moving on to the next place, the sergeant's hiding places,
// and recruited NPCs joining from and leaving as monsters.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "CharacterRulesSupport.h"
#include "MonsterTestSupport.h"
#include "NPCTestSupport.h"
#include "game/GameplayCode.h"
#include "game/GameplayDatabase.h"
#include "game/ItemManager.h"
#include "game/NPCManager.h"
#include "game/NPCScriptingFacts.h"
#include "game/PCItem.h"

namespace monsters
{
namespace
{
// Has to stay above the highest NPC ID used in these tests, 41.
constexpr UINT32 NPC_COUNT = 50;
constexpr INT32 HERE = 3; // MonsterWorld's current level
constexpr INT32 ELSEWHERE = 9;
const Vector3 SHRINE{500.0f, 0.0f, 700.0f};
const Vector3 GATE{-200.0f, 0.0f, 90.0f};
const Vector3 PLACE_FOE{3000.0f, 0.0f, 3000.0f};

// Joins the monster world with an NPC table and replaces the level's named positions and trigger
// variables with plain containers. A test links a species to an NPC with SpeciesOf, resets the
// table, moves the NPC about and then checks both its node and the monsters in the global list.
// Changing gStatus.iCurrentLevel stands for the party entering another level.
class NPCMoves : public MonsterWorld
{
  protected:
    void SetUp() override
    {
        MonsterWorld::SetUp();
        npcs.Install();
        std::memset(gubFacts, 0, sizeof(gubFacts));
        positions = {{"NP_Shrine", SHRINE}, {"NP_Gate", GATE}};
        // An unknown name returns false and leaves the point untouched, which is how a test asks
        // for a place the level does not have.
        fakes.render.onFindNamedLocation = [this](const char* zName, Vector3* pPoint)
        {
            auto it = positions.find(zName != nullptr ? zName : "");
            if (it == positions.end())
                return false;
            *pPoint = it->second;
            return true;
        };
        // Returns the index that the get and set fakes take, or -1 for a variable that has not
        // been defined yet.
        fakes.level.onFindTriggerVariable = [this](const char* zName)
        {
            auto it = std::find(variableNames.begin(), variableNames.end(), zName);
            return it == variableNames.end() ? -1 : INT32(it - variableNames.begin());
        };
        fakes.level.onDefineTriggerVariable = [this](const char* zName, INT32 iValue)
        {
            // Name and value are appended together, since one index is used for both vectors.
            variableNames.push_back(zName);
            variableValues.push_back(iValue);
        };
        fakes.level.onGetTriggerVariable = [this](INT32 i) { return variableValues[size_t(i)]; };
        fakes.level.onSetTriggerVariable = [this](INT32 i, INT32 iValue)
        { variableValues[size_t(i)] = iValue; };
        // Reports one free spot at a fixed place whatever the search asks for, so an NPC put near
        // the party can be recognised by z = 20.
        fakes.world.onOctreeFindFreeSpotsWithin =
            [](const Vector3&, float, float, float, Vector3* pSpot)
        {
            *pSpot = Vector3{10.0f, 0.0f, 20.0f};
            return 1u;
        };
    }
    void TearDown() override
    {
        DestroyNPCTable();
        MonsterWorld::TearDown();
    }

    // Species uiSpecies shows NPC uiNPC.
    MonsterDBRecord& SpeciesOf(UINT32 uiSpecies, UINT8 ubNPC)
    {
        MonsterDBRecord& species = DefineSpecies(uiSpecies);
        // The flag and the index together tie a species to its NPC; the flag is added so that the
        // others set by DefineSpecies stay.
        species.ubFlags |= MONSTER_FLAG_IS_NPC;
        species.ubNPCIndex = ubNPC;
        return species;
    }
    INT32 MonstersOf(UINT32 uiSpecies) const
    {
        INT32 iCount = 0;
        // The comparison yields 0 or 1, so adding it counts the matches.
        for (INT32 i = 0; i < PLLength(gXStatus.plsMonsterList); ++i)
            iCount += PLGetAs<MonsterInfoEntry>(gXStatus.plsMonsterList, i)->uiSpecies == uiSpecies;
        return iCount;
    }
    // MonsterDeathFacts takes a position in the monster list and not a monster ID, so this
    // translates one to the other. A null monster gives the highest unsigned value, which turns
    // into -1 when cast to INT32 and then fails the ASSERT_GE checks.
    static UINT32 ListIndexOf(const MonsterInfoEntry* pMonster)
    {
        return pMonster != nullptr ? MonsterIndex(__LINE__, __FILE__, pMonster->uiMonsterID, false)
                                   : UINT32(-1);
    }
    // Reads the place from the 3D object. A missing monster fails the test but still returns a
    // default point, so the calling test can go on without touching a null pointer.
    Vector3 MonsterPlace(const NPCNode* pNode)
    {
        const MonsterInfoEntry* pMonster = NPCMonsterInfo(pNode);
        EXPECT_NE(pMonster, nullptr);
        return pMonster != nullptr ? ObjectOf(pMonster).position : Vector3{};
    }

    gametest::NPCDatabase npcs{NPC_COUNT};
    std::map<std::string, Vector3> positions;
    std::vector<std::string> variableNames;
    std::vector<INT32> variableValues;
};

// An NPC has at most one monster in the level: a second placement moves the one it has, and one at
// an unknown position does not remove it. The count therefore stays at 1 throughout.
TEST_F(NPCMoves, PlacingInTheCurrentLevelCreatesItsMonsterThere)
{
    SpeciesOf(4, 7);
    npcs.Reset();
    fixtures::CapturedDebugOutput log;
    PlaceNPC(7, HERE, "NP_Shrine");
    const NPCNode* pNode = NPCNodeFromID(7);
    ASSERT_EQ(MonstersOf(4), 1);
    EXPECT_EQ(pNode->fBound, 1);
    EXPECT_EQ(pNode->fHasMonster, 1);
    EXPECT_EQ(MonsterPlace(pNode).x, SHRINE.x);
    EXPECT_TRUE(log.Contains("Spawning NPC"));
    // Placed again while present: its monster is moved.
    PlaceNPC(7, HERE, "NP_Gate");
    EXPECT_EQ(MonstersOf(4), 1);
    // A missing position leaves it where it is.
    PlaceNPC(7, HERE, "NP_Nowhere");
    EXPECT_EQ(MonstersOf(4), 1);
}

// Placing an NPC in another level only notes the level and the position in its node.
// UpdateNPCMoves then takes away the monster here, and SpawnPendingNPCs creates the new one once
// the awaited level is the current one.
TEST_F(NPCMoves, APlacementElsewhereWaitsForThatLevel)
{
    SpeciesOf(4, 7);
    npcs.Reset();
    PlaceNPC(7, HERE, "NP_Shrine");
    ASSERT_EQ(MonstersOf(4), 1);
    PlaceNPC(7, ELSEWHERE, "NP_Gate");
    EXPECT_EQ(MonstersOf(4), 1) << "nothing changes in this level yet";
    const NPCNode* pNode = NPCNodeFromID(7);
    EXPECT_EQ(pNode->fPendingPlacement, 1);
    EXPECT_STREQ(pNode->zPendingPosition, "NP_Gate");
    UpdateNPCMoves(); // awaited elsewhere: its presence here is withdrawn
    EXPECT_EQ(MonstersOf(4), 0);
    EXPECT_EQ(pNode->fBound, 0);
    // Spawning before the level changes must do nothing, or the NPC would appear in the wrong
    // level and lose its pending placement.
    SpawnPendingNPCs();
    EXPECT_EQ(MonstersOf(4), 0) << "still the wrong level";
    gStatus.iCurrentLevel = ELSEWHERE;
    SpawnPendingNPCs();
    EXPECT_EQ(MonstersOf(4), 1);
    EXPECT_EQ(pNode->fPendingPlacement, 0);
    EXPECT_EQ(MonsterPlace(pNode).z, GATE.z);
}

// Unlike a pending placement, which is used up when it is carried out, a pending leave stays set,
// so the NPC is removed again on later visits.
TEST_F(NPCMoves, ALeaveElsewhereHappensEachTimeThatLevelIsEntered)
{
    SpeciesOf(4, 7);
    npcs.Reset();
    NPCNode* pNode = NPCNodeFromID(7);
    NPCLeavesLevel(pNode, ELSEWHERE);
    EXPECT_EQ(pNode->fLeavePending, 1);
    gStatus.iCurrentLevel = ELSEWHERE;
    PlaceNPC(7, ELSEWHERE, "NP_Shrine");
    ASSERT_EQ(MonstersOf(4), 1);
    LeavePendingNPCs();
    EXPECT_EQ(MonstersOf(4), 0);
    EXPECT_EQ(pNode->fLeavePending, 1) << "kept for the next visit";
    // The monster is already gone, so this also shows that leaving the current level works without
    // one.
    NPCLeavesLevel(pNode, ELSEWHERE); // the current level: at once
    EXPECT_EQ(MonstersOf(4), 0);
}

TEST_F(NPCMoves, MovingOnGoesToTheNextPlaceUnlessTheNPCIsUnable)
{
    SpeciesOf(4, 7);
    npcs[7].ubNextLevel = HERE;
    std::strcpy(npcs[7].zNextPosition, "NP_Gate");
    npcs.Reset();
    PlaceNPC(7, HERE, "NP_Shrine");
    NPCNode* pNode = NPCNodeFromID(7);
    MonsterInfoEntry* pMonster = NPCMonsterInfo(pNode);
    ASSERT_NE(pMonster, nullptr);
    // In this condition the NPC cannot move on. The request is kept, not dropped, and succeeds as
    // soon as the condition is gone.
    pMonster->uiWorstCondition = 15;
    pNode->fMoveOn = 1;
    UpdateNPCMoves();
    EXPECT_EQ(pNode->fMoveOn, 1) << "asked again at the next update";
    EXPECT_EQ(MonstersOf(4), 1);
    pMonster->uiWorstCondition = 0;
    // The move withdraws the monster pMonster refers to and places another, so the checks from
    // here on go through pNode.
    UpdateNPCMoves();
    EXPECT_EQ(pNode->fMoveOn, 0);
    ASSERT_EQ(MonstersOf(4), 1) << "withdrawn, then placed at its next place";
    EXPECT_EQ(MonsterPlace(pNode).x, GATE.x);
    EXPECT_EQ(pNode->fMovedOn, 0);

    // A quiet move only withdraws.
    MoveNPCOnQuietly(7);
    UpdateNPCMoves();
    EXPECT_EQ(MonstersOf(4), 0);
    EXPECT_EQ(pNode->fMoveOnQuiet, 0);

    // The sight code's form withdraws at the next frame.
    PlaceNPC(7, HERE, "NP_Shrine");
    // The next place is now in another level, so moving on leaves a pending placement behind.
    npcs[7].ubNextLevel = ELSEWHERE;
    // With false the monster stays for the moment and only fMovedOn is set; the next
    // UpdateNPCStoryTimers withdraws it and clears the global request. With true, as in the
    // sergeant's test, the change is made within the call.
    NPCMovesOn(pNode, false);
    EXPECT_EQ(MonstersOf(4), 1);
    EXPECT_EQ(pNode->fMovedOn, 1);
    EXPECT_EQ(pNode->fPendingPlacement, 1);
    UpdateNPCStoryTimers();
    EXPECT_EQ(MonstersOf(4), 0);
    EXPECT_EQ(gStatus.fWithdrawMovedOnPending, 0);
}

// A level variable remembers how far he has got. It does not exist at first, so the first move
// creates it; the value then reads 1 at the first hiding place and 2 at the second. The third move
// finds no further place and takes him out of the level.
TEST_F(NPCMoves, TheSergeantStepsThroughHisHidingPlaces)
{
    SpeciesOf(4, 41);
    npcs.Reset();
    gStatus.iCurrentLevel = 13;
    positions["RubbleCovert"] = Vector3{1, 0, 1};
    positions["rubbleUnderWater"] = Vector3{2, 0, 2};
    PlaceNPC(41, 13, "NP_Shrine");
    NPCNode* pNode = NPCNodeFromID(41);
    // Set beforehand so that the check below can show the first step clearing it.
    gubFacts[542] = 1;
    NPCMovesOn(pNode, true);
    EXPECT_EQ(variableValues, (std::vector<INT32>{1}));
    EXPECT_EQ(MonsterPlace(pNode).x, 1.0f);
    EXPECT_EQ(gubFacts[542], 0);
    EXPECT_EQ(fakes.log.Count("Level.FindTrigger"), 1u) << "door08";
    NPCMovesOn(pNode, true);
    EXPECT_EQ(variableValues, (std::vector<INT32>{2}));
    EXPECT_EQ(MonsterPlace(pNode).x, 2.0f);
    NPCMovesOn(pNode, true); // past the hiding places: he moves on
    EXPECT_EQ(MonstersOf(4), 0);
}

// Follows one NPC from monster to party member and back. Its condition travels from the monster
// into the character, and its experience from the character into the record kept by the node, so
// neither is lost when the form changes.
TEST_F(NPCMoves, ARecruitedNPCJoinsFromItsMonsterAndLeavesAsOne)
{
    PartyOfOne party;
    SpeciesOf(4, 7);
    NPCDBEntry& d = npcs[7];
    d.fRecruitable = 1;
    d.iLevel = 1;
    npcs.Reset();
    PlaceNPC(7, HERE, "NP_Shrine");
    NPCNode* pNode = NPCNodeFromID(7);
    MonsterInfoEntry* pMonster = NPCMonsterInfo(pNode);
    ASSERT_NE(pMonster, nullptr);
    pMonster->uiCondition[3] = 40; // carried over into the character
    ASSERT_TRUE(RecruitNPC(pNode));
    EXPECT_EQ(MonstersOf(4), 0) << "its monster is gone";
    const INT32 iSlot = pNode->ubPartySlot;
    EXPECT_EQ(iSlot, 0);
    EXPECT_EQ(+gStatus.Char[iSlot].uiCondition[3], 40u);
    EXPECT_EQ(pNode->fBound, 1);
    EXPECT_EQ(pNode->fHasMonster, 0);
    gStatus.Char[iSlot].uiHP = 7;
    // A value the NPC did not have before, so finding it in the node's record proves that the
    // character was copied back.
    gStatus.Char[iSlot].uiExperience = 99;

    ASSERT_TRUE(NPCLeavesParty(iSlot, false, false, true));
    EXPECT_EQ(gStatus.XChar[iSlot].fOccupied, 0);
    // The slot is detached from the NPC here; that is why the second NPCLeavesParty at the end
    // returns false.
    EXPECT_EQ(+gStatus.XChar[iSlot].iNPCIndex, -1);
    EXPECT_EQ(+pNode->pPCData->uiExperience, 99u) << "the record went back to the node";
    ASSERT_EQ(MonstersOf(4), 1) << "a monster of its species near the party";
    EXPECT_EQ(MonsterPlace(pNode).z, 20.0f);
    const MonsterGroupEntry* pGroup = GroupFromID(NPCMonsterInfo(pNode)->uiGroupID);
    ASSERT_NE(pGroup, nullptr);
    // The new monster's group is pacified, so a former companion does not turn on the party it has
    // just left.
    EXPECT_EQ(pGroup->fPacified, 1);
    EXPECT_EQ(pNode->fInParty, 0);
    EXPECT_EQ(pNode->fJustLeft, 1);
    EXPECT_EQ(pNode->fMoveOn, 1) << "it moves on to its next place";
    EXPECT_FALSE(NPCLeavesParty(iSlot, false, false, false)) << "the slot has no NPC now";
}

TEST_F(NPCMoves, ADeadRecruitLeavesNoMonsterBehind)
{
    PartyOfOne party;
    SpeciesOf(4, 7);
    npcs[7].fRecruitable = 1;
    npcs.Reset();
    NPCNode* pNode = NPCNodeFromID(7);
    ASSERT_TRUE(RecruitNPC(pNode));
    // The NPC is dead in this condition: it still leaves the slot and is marked to move on, but no
    // monster is created for it.
    gStatus.Char[pNode->ubPartySlot].uiWorstCondition = 18;
    ASSERT_TRUE(NPCLeavesParty(pNode->ubPartySlot, false, false, false));
    EXPECT_EQ(MonstersOf(4), 0);
    EXPECT_EQ(pNode->fMoveOn, 1);
}

// A transient NPC gets a new node for its monster, and the monster's iNPCNode holds the position
// of that node in the table. The link has to survive a second attach, which would otherwise add
// another node for the same monster.
TEST_F(NPCMoves, ATransientNPCFindsItsNodeAgainAfterALoad)
{
    SpeciesOf(4, 9);
    npcs[9].fTransient = 1;
    npcs.Reset();
    const INT32 iBefore = NPCTableCount();
    PlaceNPC(9, HERE, "NP_Shrine");
    MonsterInfoEntry* pMonster = nullptr;
    // Ends on the last entry of the list, the monster just placed. It is looked up this way
    // because the new node can be reached only through its monster.
    for (INT32 i = 0; i < PLLength(gXStatus.plsMonsterList); ++i)
        pMonster = PLGetAs<MonsterInfoEntry>(gXStatus.plsMonsterList, i);
    ASSERT_NE(pMonster, nullptr);
    NPCNode* pNode = NPCNodeFromMonsterInfo(pMonster, false);
    ASSERT_NE(pNode, nullptr);
    EXPECT_EQ(pNode->ubNPCDBaseID, 9);
    EXPECT_GT(NPCTableCount(), iBefore) << "a fresh node for the transient NPC";
    // Copied now, because the monster must not be read after WithdrawNPC has removed it.
    const INT32 iPosition = +pMonster->iNPCNode;
    // The same monster placed again (as after a load) keeps that node.
    AttachNPCToMonster(9, true, pMonster->uiMonsterID);
    EXPECT_EQ(+pMonster->iNPCNode, iPosition);
    EXPECT_EQ(NPCNodeFromMonsterInfo(pMonster, false), pNode);
    // Its monster gone, the node is removed.
    WithdrawNPC(9);
    EXPECT_EQ(NPCNodeByIndex(iPosition), nullptr);
}
TEST_F(NPCMoves, AnNPCsMonsterDyingMarksItsNodeDead)
{
    SpeciesOf(4, 7);
    SpeciesOf(5, 24);
    npcs.Reset();
    PlaceNPC(7, HERE, "NP_Shrine");
    PlaceNPC(24, HERE, "NP_Gate");
    // Both positions are taken before any death is reported. They stay valid because
    // MonsterDeathFacts leaves the monsters in the list, which also allows the second report for
    // NPC 24.
    const INT32 iMyles = INT32(ListIndexOf(NPCMonsterInfo(NPCNodeFromID(7))));
    const INT32 iVi = INT32(ListIndexOf(NPCMonsterInfo(NPCNodeFromID(24))));
    ASSERT_GE(iMyles, 0);
    ASSERT_GE(iVi, 0);
    MonsterDeathFacts(UINT32(iMyles));
    EXPECT_EQ(NPCDeadFromID(7), 1);
    MonsterDeathFacts(UINT32(iVi));
    EXPECT_EQ(NPCDeadFromID(24), 0) << "NPC 24 dies only while fact 193 or 219 holds";
    gubFacts[219] = 1;
    MonsterDeathFacts(UINT32(iVi));
    EXPECT_EQ(NPCDeadFromID(24), 1);
}

// The foe is known by its database index 564 and not by its position in the species table. Its
// death makes a party member speak, queues script event 61 and puts the guards of the other group
// into their dying cycle.
TEST_F(NPCMoves, TheFinalFoesDeathEndsTheBattle)
{
    PartyOfOne party;
    DefineSpecies(6).usDBIndex = 564;
    DefineSpecies(8);
    MonsterGroupEntry* pFoe = CreateGroup(6, 1, PLACE_FOE, false, false, false);
    MonsterGroupEntry* pGuards = CreateGroup(8, 2, PLACE_FOE, false, false, false);
    ASSERT_NE(pFoe, nullptr);
    ASSERT_NE(pGuards, nullptr);
    std::vector<Object3D*> guards;
    for (INT32 i = 0; i < 2; ++i)
    {
        // The guards are made active and hostile, so that they count as enemies when the foe
        // falls.
        Member(pGuards, i)->fActive = 1;
        Member(pGuards, i)->ubDisposition = DISP_HOSTILE;
        guards.push_back(&ObjectOf(Member(pGuards, i)));
    }
    std::vector<std::pair<INT32, INT32>> quotes;
    fakes.conversation.onPlayPCQuote = [&](PCRecord* pPC, INT32 iQuote, INT32, INT32, UINT32) {
        // The distance from the start of the array gives the speaker's slot; the expected quote 42
        // comes from slot 2.
        quotes.push_back({INT32(pPC - gStatus.Char), iQuote});
    };
    gStatus.uiStoryWords[7] = 1; // end-game word A
    MonsterDeathFacts(ListIndexOf(Member(pFoe, 0)));
    EXPECT_EQ(quotes, (std::vector<std::pair<INT32, INT32>>{{2, 42}}));
    EXPECT_EQ(fakes.log.Arguments("Conversation.QueueScriptCommand"),
              (std::vector<std::string>{"61 0"}));
    EXPECT_EQ(guards[0]->iCycle, CYCLE_DIE);
    EXPECT_EQ(guards[1]->iCycle, CYCLE_DIE);
}

// Goods with chance 0 go first and take no draw. The dice then set the number of tries, and each
// try picks one of the goods still held and draws against its chance.
TEST_F(NPCMoves, ADeadNPCDropsItsSureGoodsThenByItsDiceAndItsGold)
{
    SpeciesOf(4, 7);
    npcs.Reset();
    PlaceNPC(7, HERE, "NP_Shrine");
    NPCNode* pNode = NPCNodeFromID(7);
    pNode->sItems[3] = 30; // always dropped
    pNode->ubDropChance[3] = 0;
    pNode->sItems[8] = 31;
    pNode->ubDropChance[8] = 10;
    pNode->sItems[9] = 32;
    // The chances 10 and 90 add up to the total of 100 that is drawn from. The draw of 89 is the
    // highest that still falls below 90.
    pNode->ubDropChance[9] = 90;
    pNode->DropDice = Dice{1, 0, 0}; // one try
    pNode->iGold = 25;
    // Blank records up to index 999, so the items 30 to 32 are valid numbers in the database.
    std::vector<ItemDBRecord> items(1000);
    ItemDBRecord* pSavedItems = gpItemDB;
    const UINT32 uiSavedItems = gXStatus.uiItemsInDatabase;
    gpItemDB = items.data();
    gXStatus.uiItemsInDatabase = UINT32(items.size());
    // Comes after the switch of the database, so that the lists are set up for the records of this
    // test.
    ASSERT_TRUE(InitItemLists());
    const UINT32 uiGold = gStatus.uiPartyGold;
    // The try picks the second held good (32) and draws 89 of the total 100.
    fixtures::ScriptedRandom random({charrules::RandFor(2, 1), charrules::RandFor(100, 89)});
    DropMonsterItems(NPCMonsterInfo(pNode), BAD_INDEX);
    EXPECT_EQ(pNode->sItems[3], -1);
    EXPECT_EQ(pNode->sItems[8], 31) << "not tried";
    EXPECT_EQ(pNode->sItems[9], -1);
    EXPECT_EQ(+gStatus.uiPartyGold, uiGold + 25);
    // The lists are released while the database they were set up for is still in place. The old
    // pointer and count then go back together, because the local vector ends with this test.
    ReleaseItemLists();
    gpItemDB = pSavedItems;
    gXStatus.uiItemsInDatabase = uiSavedItems;
}

} // namespace
} // namespace monsters
