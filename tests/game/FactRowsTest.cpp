// The fact reactions that act on the level, the NPCs and the party, one row
// of each kind against the recording fakes; the computed facts that read the
// NPC table; the new-game NPC placement; monster deaths and species kills.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CharacterRulesSupport.h"
#include "NPCTestSupport.h"
#include "fixtures/Fixtures.h"
#include "fixtures/NotBuiltFixtures.h"
#include "game/AttributesSkills.h"
#include "game/Chunk.h"
#include "game/GameplayCode.h"
#include "game/Journal.h"
#include "game/NPCManager.h"
#include "game/NPCScriptingFacts.h"
#include "game/PCItem.h"
#include "platform/FileManager.h"

namespace
{
// The routines whose calls the rows compare.
const char* const ROW_ROUTINES[] = {
    "Level.FindTrigger",
    "Level.TriggerFire",
    "Level.TriggerSetFlags",
    "Level.DefineTriggerVariable",
    "Level.SetTriggerVariable",
    "Level.CreateMonsterGroupAt",
    "Conversation.QueueScriptCommand",
    "Conversation.AddMerchantStockItem",
    "Conversation.RunFactStoryRoutine",
    "Conversation.EndNPCInteraction",
    "Conversation.SetStoryRestartFlag",
    "Conversation.QueueScriptNode",
    "Conversation.LoadNPCScript",
    "Combat.SetFactionFlag",
    "Combat.SetFactionAttitude",
    "Combat.AdjustFaction",
    "Render.TurnCameraToPoint",
    "Render.RestartParticleSystem",
    "Objects.StartCameraShake",
    "World.HaltPartyMovement",
};

// Stand-ins for the level's triggers: one per name, Door07 already open.
struct FakeTrigger
{
    UINT32 uiFlags = 0x100;
};

// Fixture for the rows: the base class brings the party and the service fakes, npcs the NPC table,
// and the level callbacks answer from the maps below. A test sets or checks facts, then reads the
// call log or the changed state.
class FactRows : public charrules::CharacterRulesTest
{
  protected:
    void SetUp() override
    {
        CharacterRulesTest::SetUp();
        npcs.Install();
        npcs.Reset();
        std::memset(gubFacts, 0, sizeof(gubFacts));
        auto& level = services.fakes.level;
        // operator[] creates a trigger at its first lookup and later lookups find the same one,
        // flags included. Map nodes do not move, so a pointer handed out stays good until triggers
        // is cleared. A name entered in missing gives null instead.
        level.onFindTrigger = [this](const char* zName) -> Trigger*
        {
            if (missing.count(zName) != 0)
                return nullptr;
            FakeTrigger& trigger = triggers[zName];
            if (std::string(zName) == "Door07")
                trigger.uiFlags = 0x80000;
            // The handle is a cast FakeTrigger, not a real Trigger: it may only travel back into
            // the callbacks below, which undo the cast.
            return reinterpret_cast<Trigger*>(&trigger);
        };
        level.onTriggerFlags = [](Trigger* pTrigger)
        { return reinterpret_cast<FakeTrigger*>(pTrigger)->uiFlags; };
        level.onTriggerSetFlags = [](Trigger* pTrigger, UINT32 uiFlags)
        { reinterpret_cast<FakeTrigger*>(pTrigger)->uiFlags = uiFlags; };
        // -1 means the variable does not exist yet, which sends the door and laser rows to
        // DefineTriggerVariable. SpeciesKillsSetTheirFacts replaces this answer.
        level.onFindTriggerVariable = [](const char*) { return -1; };
    }
    void TearDown() override
    {
        DestroyNPCTable();
        CharacterRulesTest::TearDown();
    }

    // Reduces the service log to the entries of ROW_ROUTINES, in the order they were made. A
    // routine must be in that list before a row can expect it.
    std::vector<std::string> RowCalls() const
    {
        std::vector<std::string> calls;
        for (const std::string& entry : services.fakes.log.Entries())
        {
            for (const char* zRoutine : ROW_ROUTINES)
            {
                const std::string routine = zRoutine;
                // An entry is the routine's name, then a space and the arguments if it has any.
                // Testing the character after the name keeps a longer name with the same beginning
                // from matching, so an entry is pushed at most once.
                if (entry.compare(0, routine.size(), routine) == 0 &&
                    (entry.size() == routine.size() || entry[routine.size()] == ' '))
                    calls.push_back(entry);
            }
        }
        return calls;
    }

    gametest::NPCDatabase npcs{150};
    std::map<std::string, FakeTrigger> triggers;
    std::map<std::string, int> missing;
};

struct Row
{
    const char* zName;
    UINT32 uiFact;
    INT32 iValue;
    std::vector<std::string> calls;
};

TEST_F(FactRows, EachKindOfRowActsThroughItsService)
{
    // The two doors show the open check: fact 145 finds Door08 with flags 0x100 and fires it,
    // while fact 168 finds Door07 with 0x80000 and stops after the lookup. Pairs such as fact 166
    // with 1 and with 0 show that a reaction is tied to one value of the fact.
    const Row rows[] = {
        {"fire", 166, 1, {"Level.FindTrigger \"ewaxxdoortrigger01\"", "Level.TriggerFire ptr -1"}},
        {"fire only when set", 166, 0, {}},
        {"fire unless open: closed",
         145,
         1,
         {"Level.FindTrigger \"Door08\"", "Level.TriggerFire ptr -1"}},
        {"fire unless open: open", 168, 1, {"Level.FindTrigger \"Door07\""}},
        {"fire and enable",
         172,
         0,
         {"Level.FindTrigger \"scannerdoor\"", "Level.TriggerFire ptr -1",
          "Level.FindTrigger \"Scanner_Trigger_Plane\"", "Level.TriggerSetFlags ptr 0"}},
        {"enable, fire, event",
         339,
         1,
         {"Level.FindTrigger \"KnowBTrigger\"", "Level.TriggerSetFlags ptr 0",
          "Level.FindTrigger \"DoorKnow03\"", "Level.TriggerFire ptr -1",
          "Conversation.QueueScriptCommand 64 0"}},
        {"cleared mural",
         232,
         0,
         {"Level.FindTrigger \"Muraltrigger\"", "Level.TriggerFire ptr -1"}},
        {"door bits",
         548,
         1,
         {"Level.FindTrigger \"Door19\"", "Level.TriggerFire ptr -1",
          "Level.FindTrigger \"greenLightEwaxx\"", "Level.TriggerFire ptr -1",
          "Level.FindTrigger \"greenLightEwaxx01\"", "Level.TriggerFire ptr -1",
          "Level.DefineTriggerVariable \"ObstacleDoors\" 1"}},
        {"lasers",
         165,
         1,
         {"Level.FindTrigger \"SecurityLasers\"", "Level.TriggerFire ptr -1",
          "Level.DefineTriggerVariable \"LasersOff\" 1"}},
        {"merchant stock", 25, 1, {"Conversation.AddMerchantStockItem 3 652 86400"}},
        {"merchant stock at once", 364, 1, {"Conversation.AddMerchantStockItem 72 578 0"}},
        {"merchant stock only when set", 25, 0, {}},
        {"story routine", 447, 1, {"Conversation.RunFactStoryRoutine 447"}},
        {"removal and event", 497, 1, {"Conversation.QueueScriptCommand 57 0"}},
        {"move on and close", 555, 1, {"Conversation.EndNPCInteraction"}},
        {"move on and faction flag", 351, 1, {"Combat.SetFactionFlag 16 1"}},
        {"group at a position", 55, 0, {"Level.CreateMonsterGroupAt 305 1 \"Brekek\""}},
        {"restarted script",
         68,
         1,
         {"Conversation.LoadNPCScript ptr", "Conversation.SetStoryRestartFlag",
          "Conversation.QueueScriptNode 0"}},
        {"potion blast", 564, 0, {"Render.RestartParticleSystem \"FuzzBlast\""}},
        {"earthquake",
         802,
         1,
         {"Conversation.EndNPCInteraction", "World.HaltPartyMovement",
          "Objects.StartCameraShake 6 1 ptr"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.zName);
        services.fakes.log.Clear();
        triggers.clear();
        // The byte first gets the opposite value by a direct write, which reacts to nothing: a row
        // that sets 1 starts from 0, a row that sets 0 starts from 1. Each SetFact is then a real
        // change.
        gubFacts[row.uiFact] = row.iValue != 0 ? 0 : 1;
        SetFact(row.uiFact, row.iValue);
        EXPECT_EQ(RowCalls(), row.calls);
    }
}

TEST_F(FactRows, MovesAndRemovalsMarkTheNodes)
{
    const std::pair<UINT32, UINT32> moves[] = {{440, 60}, {442, 58}, {100, 41}, {377, 43},
                                               {457, 68}, {492, 86}, {516, 82}, {555, 24}};
    for (auto [uiFact, uiNPC] : moves)
    {
        SCOPED_TRACE(uiFact);
        NPCNode* pNode = NPCNodeFromID(INT32(uiNPC));
        pNode->fMoveOn = 0;
        SetFact(uiFact, 1);
        EXPECT_EQ(pNode->fMoveOn, 1);
        EXPECT_EQ(pNode->fMoveOnQuiet, 1);
    }
    // A move that needs its NPC.
    DestroyNPCTable();
    // While this object is in scope a failed assertion arrives as an exception, which
    // EXPECT_ANY_THROW can catch.
    fixtures::AssertionsThrow assertions;
    EXPECT_ANY_THROW(SetFact(137, 1));
    EXPECT_ANY_THROW(SetFact(34, 1)) << "NPC 72 must exist to lose its item";
    missing["ZaHealthDoor"] = 1;
    EXPECT_ANY_THROW(SetFact(58, 0)) << "the health door must exist";
}

TEST_F(FactRows, PartyFactsChangeTheCharacters)
{
    PCRecord& a = AddMember(2, 1);
    PCRecord& b = AddMember(3, 1);
    // Attribute 1 is placed on both sides of the cap: 97 + 5 would be 102 and ends at 100, 40 + 5
    // gives 45. Skill 7 is placed on both sides of 10, because fact 134 raises a lower value to 10
    // and does not add to it.
    a.Attribute[1].uiBase = 97;
    b.Attribute[1].uiBase = 40;
    a.Skill[7].uiBase = 3;
    b.Skill[7].uiBase = 12;
    SetFact(405, 1);
    // The unary plus gives EXPECT_EQ a temporary copy; the macro binds its arguments by reference,
    // which a packed field may not allow.
    EXPECT_EQ(+a.Attribute[1].uiBase, 100u) << "97 + 5 stops at 100";
    EXPECT_EQ(+b.Attribute[1].uiBase, 45u);
    EXPECT_EQ(services.fakes.log.Count("Conversation.QueueScriptText"), 1u);
    SetFact(134, 1);
    // Whether the skill can be raised comes from the game's own table, so the expected value is 10
    // or the untouched 3.
    const bool fLearns = gSkillAvailability[7][1] != 0;
    EXPECT_EQ(+a.Skill[7].uiBase, fLearns ? 10u : 3u);
    EXPECT_EQ(+b.Skill[7].uiBase, 12u) << "already above 10";
    SetFact(537, 1);
    SetFact(540, 1);
    EXPECT_EQ(+gStatus.uiStoryWords[7], 1u);
    EXPECT_EQ(+gStatus.uiStoryWords[8], 1u);
    SetFact(756, 1);
    EXPECT_EQ(+gStatus.uiStoryWords[6], 1u);
}

// Walks one party through several states, so each check depends on the lines before it. The
// answers are worked out from the party, the conditions and the NPC nodes, though fact 534 also
// reads its stored byte.
TEST_F(FactRows, ComputedFactsReadTheNPCTable)
{
    npcs[16].fRecruitable = npcs[17].fRecruitable = npcs[24].fRecruitable = 1;
    npcs.Reset();
    EXPECT_FALSE(CheckFact(79));
    ASSERT_TRUE(RecruitNPC(NPCNodeFromID(16)));
    ASSERT_TRUE(RecruitNPC(NPCNodeFromID(17)));
    gStatus.Char[0].uiHP = gStatus.Char[1].uiHP = 5;
    EXPECT_TRUE(CheckFact(79));
    EXPECT_TRUE(CheckFact(189));
    EXPECT_TRUE(CheckFact(190));
    EXPECT_FALSE(CheckFact(195));
    EXPECT_TRUE(CheckFact(147));
    gStatus.Char[1].uiWorstCondition = 15;
    EXPECT_FALSE(CheckFact(190)) << "unable members do not count";
    EXPECT_FALSE(CheckFact(105));
    NPCNodeFromID(43)->usDead = 1;
    EXPECT_TRUE(CheckFact(105));

    // 534: NPC 24 lying unable is true; otherwise the stored byte.
    RemoveCharacterFromParty(1, false);
    ASSERT_TRUE(RecruitNPC(NPCNodeFromID(24)));
    const INT32 iVi = PartySlotOfNPC(24);
    // A negative slot would index before the start of gStatus.Char below, so the test stops here.
    ASSERT_GE(iVi, 0);
    EXPECT_FALSE(CheckFact(534));
    // The two ways to true are tried one at a time: first the byte with an able NPC, then
    // condition 16 with the byte back at 0.
    gubFacts[534] = 1;
    EXPECT_TRUE(CheckFact(534));
    gubFacts[534] = 0;
    gStatus.Char[iVi].uiWorstCondition = 16;
    EXPECT_TRUE(CheckFact(534));

    // 332: the special slot's flag and an occupied slot.
    gStatus.fCond19Pending = 1;
    gStatus.iCond19Slot = 5;
    EXPECT_FALSE(CheckFact(332));
    AddMember(5);
    EXPECT_TRUE(CheckFact(332));
    // 181: a member of race 10 who is able.
    EXPECT_FALSE(CheckFact(181));
    gStatus.Char[5].iRace = 10;
    EXPECT_TRUE(CheckFact(181));
}

TEST_F(FactRows, Fact136StaysTrueOnceFiveAreHeld)
{
    ItemEntry(452);
    PCRecord& pc = AddMember(2);
    InitNewItem(&pc.CarriedItem[0], 452, true, true, false);
    pc.CarriedItem[0].ubCount = 4;
    EXPECT_FALSE(CheckFact(136));
    pc.CarriedItem[0].ubCount = 5;
    // The expectation follows what PartyCountItem finds among the carried items. The counts 4 and
    // 5 sit on either side of the limit.
    const bool fFive = PartyCountItem(452, nullptr, nullptr, PARTY_SEARCH_CARRIED) >= 5;
    EXPECT_EQ(CheckFact(136), fFive);
    // With the item gone a fresh count would be below 5, so a true answer now can come only from
    // the fact having been kept at the check before.
    ClearPCItemRecord(&pc.CarriedItem[0]);
    EXPECT_EQ(CheckFact(136), fFive) << "latched";
}

TEST_F(FactRows, ANewGamePlacesItsStartingNPCs)
{
    struct StartCase
    {
        UINT32 uiFact;
        INT32 iLevel;
        std::vector<std::pair<UINT32, std::string>> placed;
    };
    const StartCase cases[] = {
        {78, 8, {}},
        {76, 14, {{24, "NP_ViKorvath"}, {12, "NP_BalbrakIntro"}}},
        {75, 6, {{24, "NP_ViBluff"}, {140, "NP_GuardBluff"}}},
        {77, 8, {{24, "NP_ViMon"}}},
    };
    gStatus.iCurrentLevel = -1; // no level loaded yet: the placements wait
    for (const StartCase& c : cases)
    {
        SCOPED_TRACE(c.uiFact);
        // NPC 24 is placed by three of the cases, so a placement pending from the case before has
        // to be wiped.
        npcs.Reset();
        std::memset(gubFacts, 0, sizeof(gubFacts));
        gubFacts[c.uiFact] = 1;
        // Neither -1 nor 3 is an expected result, so both outputs must be written by the call.
        INT32 iLevel = -1;
        INT32 iChoice = 3;
        gStatus.fStartingScenePending = 0;
        PlaceStartingNPCs(&iLevel, &iChoice);
        EXPECT_EQ(iLevel, c.iLevel);
        EXPECT_EQ(iChoice, 0);
        EXPECT_EQ(gStatus.fStartingScenePending, 1);
        std::vector<std::pair<UINT32, std::string>> placed;
        for (INT32 i = 0; i < NPCTableCount(); ++i)
        {
            const NPCNode* pNode = NPCTableEntry(i);
            if (pNode->fPendingPlacement)
            {
                EXPECT_EQ(pNode->ubPendingLevel, c.iLevel);
                placed.push_back({pNode->ubNPCDBaseID, pNode->zPendingPosition});
            }
        }
        // Both lists are sorted because the table's order need not be the order of the case: fact
        // 76 names 24 before 12.
        std::sort(placed.begin(), placed.end());
        auto expected = c.placed;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(placed, expected);
    }
}

TEST_F(FactRows, ExtraStartFactsAddKeywordsAndFacts)
{
    ExtraStartFacts();
    // Texts 2023 and 2024 (past this fixture's texts, so empty) as keywords of kind 3.
    EXPECT_EQ(services.fakes.log.Arguments("Conversation.AddNPCKeywords"),
              (std::vector<std::string>{"\"\" 3", "\"\" 3"}));
    for (UINT32 uiFact : {204u, 66u, 489u, 125u, 62u, 395u})
        EXPECT_EQ(gubFacts[uiFact], 1) << uiFact;
    EXPECT_FALSE(gfJournalQuiet) << "the journal speaks again afterwards";
}

TEST_F(FactRows, SpeciesKillsSetTheirFacts)
{
    const std::pair<UINT32, UINT32> kills[] = {
        {305, 54}, {373, 806}, {546, 806}, {385, 488}, {425, 792}};
    for (auto [uiSpecies, uiFact] : kills)
    {
        SCOPED_TRACE(uiSpecies);
        SpeciesKillFacts(uiSpecies, 2);
        EXPECT_EQ(gubFacts[uiFact], 1);
    }
    EXPECT_EQ(services.fakes.log.Arguments("Combat.AdjustFaction"),
              (std::vector<std::string>{"2 1 16 20"}));

    // The breeders: the first kill defines the counter, a later one ends them.
    INT32 iVariable = -1;
    // iVariable plays the level's variable: -1 until it is defined, then index 0. Killing 221
    // finds -1 and defines it, leaving fact 411 clear; killing 335 finds index 0, writes 2 to it
    // and sets fact 411.
    services.fakes.level.onFindTriggerVariable = [&](const char*) { return iVariable; };
    services.fakes.level.onDefineTriggerVariable = [&](const char*, INT32) { iVariable = 0; };
    SpeciesKillFacts(221, 2);
    EXPECT_EQ(gubFacts[411], 0);
    SpeciesKillFacts(335, 2);
    EXPECT_EQ(gubFacts[411], 1);
    EXPECT_EQ(gubFacts[627], 1) << "fact 411 sets fact 627";
    EXPECT_EQ(services.fakes.log.Arguments("Level.SetTriggerVariable"),
              (std::vector<std::string>{"0 2"}));
    EXPECT_EQ(services.fakes.log.Arguments("Combat.SetFactionAttitude").back(), "7 0");

    // The drainer: the special slot is freed of condition 10 and says 131.
    PCRecord& pc = AddMember(4);
    pc.uiCondition[10] = 9999;
    gStatus.iCond19Slot = 4;
    gubFacts[446] = 1;
    gubFacts[678] = 1;
    SpeciesKillFacts(555, 2);
    EXPECT_EQ(+pc.uiCondition[10], 0u);
    EXPECT_EQ(gubFacts[678], 0);
    EXPECT_EQ(gubFacts[438], 1);
}

TEST_F(FactRows, LoadingWithFact68ReloadsTheBoundScript)
{
    fixtures::TempDir dir;
    SetGameDirectory(dir.Path().string().c_str());
    // A full FACT_COUNT body makes the load return true, and fact 78 counts as a start fact, so
    // the load has no reason to add fact 77.
    std::vector<UINT8> body(FACT_COUNT, 0);
    body[68] = 1;
    body[78] = 1;
    {
        CChunkFile file;
        ASSERT_TRUE(file.Create("f.sav"));
        ASSERT_TRUE(file.BeginChunk(MakeChunkID("NPCF")));
        ASSERT_TRUE(file.Write(body.data(), FACT_COUNT));
        ASSERT_TRUE(file.EndChunk());
        ASSERT_TRUE(file.Close());
    }
    // The saved bytes are the same in both rounds; only the node of NPC 32 differs. Fact 68
    // reloads a script once when that NPC is bound and not at all when it is not.
    for (bool fBound : {false, true})
    {
        SCOPED_TRACE(fBound);
        NPCNodeFromID(32)->fBound = fBound ? 1 : 0;
        services.fakes.log.Clear();
        CChunkFile file;
        ASSERT_TRUE(file.OpenRead("f.sav"));
        ASSERT_TRUE(file.BeginChunk());
        EXPECT_TRUE(LoadFactsFromSave(&file));
        EXPECT_EQ(services.fakes.log.Count("Conversation.LoadNPCScript"), fBound ? 1u : 0u);
    }
    // Resets the global directory while dir still exists; its destructor runs at the end of this
    // scope.
    SetGameDirectory(nullptr);
}
} // namespace
