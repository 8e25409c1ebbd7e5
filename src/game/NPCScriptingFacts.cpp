/*
 * Keeps the story's true-or-false facts and lets the game react to them. SetFact stores a byte in
 * gubFacts and, unless told to be quiet, notes a change in the journal and runs the reaction
 * tables, which queue story events, shift faction standings, fire triggers, move NPCs and set
 * further facts. CheckFact goes through EvaluateFact, which works out some facts from the party,
 * the factions or other facts and reads the rest from the store. New games, loaded saves and kills
 * feed the same store. It must be seeded or loaded before the starting level and scene are chosen
 * from it.
 */
#include "game/NPCScriptingFacts.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "game/AttributesSkills.h"
#include "game/Chunk.h"
#include "game/ConditionsEnchantments.h"
#include "game/GameplayCode.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/ItemManager.h"
#include "game/Journal.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/NPCManager.h"
#include "game/PCItem.h"
#include "game/PartyImport.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/FileManager.h"
#include "platform/Format.h"
#include "platform/Sound.h"
#include "services/CombatServices.h"
#include "services/ConversationServices.h"
#include "services/FrontEndServices.h"
#include "services/LevelServices.h"
#include "services/MainScreenServices.h"
#include "services/ObjectServices.h"
#include "services/RenderServices.h"
#include "services/ServiceRegistry.h"
#include "services/WorldServices.h"
#include "sr/srAssert.h"

// One byte per fact number, written as 0 or 1 by SetFact. For a fact that EvaluateFact works out,
// the byte can differ from what CheckFact answers.
UINT8 gubFacts[FACT_COUNT];
bool gfFactTracing = false;

namespace
{
constexpr const char* FACT_DUMP_PATH = "data\\Facts.txt";
constexpr INT32 GOOD_STANDING = 2;

// Starting facts.
constexpr UINT32 FACT_IMPORTED_PARTY = 117;
constexpr UINT32 FACT_START_ENDING_1 = 76;
constexpr UINT32 FACT_START_ENDING_2 = 75;
constexpr UINT32 FACT_START_OTHER_ENDING = 77;
constexpr UINT32 FACT_FRESH_START = 78;
constexpr UINT32 FRESH_START_FACTS[] = {FACT_FRESH_START, 633, 634, 635};

constexpr INT32 LEVEL_FRESH_START = 8;
constexpr INT32 LEVEL_ENDING_1 = 14;
constexpr INT32 LEVEL_ENDING_2 = 6;

// Reads the raw byte without a range check, so the number must be below FACT_COUNT. It also
// bypasses EvaluateFact: for fact 160 it gives the last value stored, not whether the party holds
// item 616.
bool FactStored(UINT32 uiFact)
{
    return gubFacts[uiFact] != 0;
}

bool GoodStanding(INT32 iFaction)
{
    return GetCombatServices().GetFactionAttitude(iFaction) == GOOD_STANDING;
}

// The cursor and every party member, carried items included.
bool PartyHas(INT32 iItemNo)
{
    return PartyFindItem(iItemNo, nullptr, nullptr, PARTY_SEARCH_CARRIED, nullptr);
}

// How many of the three relic pieces the party holds.
UINT32 RelicPiecesHeld()
{
    // Counts kinds, not items: two copies of 578 add 1. The result runs from 0 to 3, and facts
    // 259, 46 and 44 test it for 1, 2 and 3.
    constexpr INT32 RELIC_PIECES[] = {578, 579, 580};
    UINT32 uiHeld = 0;
    for (INT32 iItemNo : RELIC_PIECES)
        uiHeld += PartyHas(iItemNo) ? 1 : 0;
    return uiHeld;
}

struct ItemFact
{
    UINT32 uiFact;
    INT32 iItemNo;
};
// Facts that are true while the party holds an item.
constexpr ItemFact ITEM_FACTS[] = {{160, 616}, {171, 635}, {206, 660}, {370, 569}};
// The opposite of fact 370: both look for item 569, so they change together when the party gains
// or loses it.
constexpr UINT32 FACT_LACKS_569 = 617;

struct FactionFact
{
    UINT32 uiFact;
    INT32 iFaction;
};
// Facts that read the party's standing with a faction.
constexpr FactionFact FACTION_FACTS[] = {
    {201, 11}, {202, 12}, {203, 10}, {204, 9}, {286, 5}, {387, 4}, {404, 13}, {424, 15}, {788, 16},
};

// Story events queued when a fact changes.
enum class When
{
    // Reacts to a true and to a false value alike, whether or not it differs from the one before.
    Any,
    Set,
    Cleared,
};
// Facts and events are not paired one to one: 800 and 801 both queue event 53. Event 59 belongs to
// the clearing of fact 678, which DrainerKilled brings about.
struct StoryEventReaction
{
    UINT32 uiFact;
    When when;
    UINT32 uiEvent;
};
constexpr StoryEventReaction STORY_EVENT_REACTIONS[] = {
    {335, When::Any, 18},     {343, When::Any, 15}, {407, When::Any, 37}, {412, When::Any, 36},
    {416, When::Any, 16},     {487, When::Any, 19}, {498, When::Any, 32}, {518, When::Any, 22},
    {520, When::Any, 21},     {527, When::Any, 48}, {531, When::Any, 61}, {533, When::Any, 50},
    {539, When::Any, 52},     {554, When::Any, 33}, {677, When::Any, 41}, {752, When::Any, 49},
    {755, When::Any, 51},     {800, When::Any, 53}, {801, When::Any, 53}, {40, When::Set, 43},
    {183, When::Set, 46},     {367, When::Set, 34}, {371, When::Set, 35}, {421, When::Set, 38},
    {435, When::Set, 28},     {436, When::Set, 26}, {437, When::Set, 27}, {532, When::Set, 47},
    {636, When::Set, 45},     {749, When::Set, 42}, {751, When::Set, 44}, {678, When::Cleared, 59},
    {450, When::Cleared, 65},
};

// Facts that set other facts when they become true.
struct ChainedFact
{
    UINT32 uiFact;
    UINT32 uiSets;
};
// These go through SetFact with reactions on, so a row that led back to its own fact would recurse
// without end. Neither 776 nor 627 has a reaction of its own in these tables.
constexpr ChainedFact CHAINED_FACTS[] = {{182, 776}, {411, 627}};

// Facts that set the party's standing with factions: good while true,
// bad when cleared.
struct FactionReaction
{
    UINT32 uiFact;
    INT32 iFaction;
};
// Fact 788 moves two factions. One of them, 15, is what fact 424 reads, so setting 788 also
// changes the answer of CheckFact for 424.
constexpr FactionReaction FACTION_REACTIONS[] = {
    {201, 11}, {202, 12}, {203, 10}, {204, 9}, {424, 15}, {286, 5}, {387, 4}, {788, 16}, {788, 15},
};
constexpr INT32 BAD_STANDING = 0;

constexpr UINT32 FACT_NEEDS_209_A = 205;
constexpr UINT32 FACT_NEEDS_209_B = 224;
constexpr UINT32 FACT_209 = 209;
constexpr UINT32 FACT_SET_WITH_209 = 226;
constexpr UINT32 FACT_CLEARED_AFTER_209 = 589;

constexpr UINT32 TRACE_PALETTE = 5;
constexpr INT32 CURRENT_BUFFER = -1;
constexpr INT32 BOX_WIDTH = -1;

// A trace line of the developer's fact tracing: the fact's name (its number
// without one) and the text after it.
void TraceFact(const char* zBefore, UINT32 uiFact, const char* zAfter)
{
    if (!gfFactTracing)
        return;
    std::string line = zBefore;
    const char* zName = FactName(uiFact);
    line += zName[0] != '\0' ? std::string(zName) : std::to_string(uiFact);
    line += zAfter;
    std::u16string wide;
    for (char c : line)
        wide.push_back(char16_t(UINT8(c)));
    // The bytes were widened through UINT8 because a signed char above 127 would be sign-extended:
    // 0xE9 has to become 0x00E9, not 0xFFE9.
    GetMainScreenServices().MGSTextBoxAddMessage(TRACE_PALETTE, wide.c_str(), CURRENT_BUFFER,
                                                 BOX_WIDTH, false);
}

// ---- the reactions that act on the level, NPCs and the party

enum class Act
{
    Fire,           // fire the named trigger when it exists
    FireRequired,   // the same; a missing trigger is a broken invariant
    FireUnlessOpen, // skip a trigger already open
    Enable,         // clear the trigger's disabled flag
    Event,          // queue story event iValue
    MoveOn,         // NPC iValue moves on
    MoveOnRequired, // the same; a missing NPC is a broken invariant
    Remove,         // NPC iValue is removed
    Routine,        // the story routine of the fact
    Call,           // a reaction of its own
};

// One reaction row. The act decides which fields count: zName for triggers, iValue for events and
// NPCs, pCall for Call, and uiFact alone for Routine. A fact may have several rows, which run in
// table order.
struct FactAction
{
    UINT32 uiFact;
    When when;
    Act act;
    INT32 iValue;
    const char* zName;
    void (*pCall)(bool fValue);
};

constexpr UINT32 TRIGGER_OPEN = 0x80000;
constexpr UINT32 TRIGGER_DISABLED = 0x100;
constexpr UINT32 QUOTE_VOLUME = 127;
constexpr UINT32 ABLE_BELOW = 15;
constexpr UINT32 CONDITION_DEAD = 18;

// The words of gStatus.uiStoryWords by their offsets 18803 upward.
constexpr UINT32 WORD_END_GAME_C = 6; // 18827
constexpr UINT32 WORD_END_GAME_A = 7; // 18831
constexpr UINT32 WORD_END_GAME_B = 8; // 18835
// Ties the index to the record's layout at compile time: from 18803, seven words of 4 bytes lead
// to 18831. A field added ahead of uiStoryWords stops the build here instead of shifting the words
// unnoticed.
static_assert(offsetof(GameStatusRecord, uiStoryWords) + 4 * WORD_END_GAME_A == 18831);
static_assert(offsetof(GameStatusRecord, uiStoryWords) + 4 * WORD_END_GAME_B == 18835);

Trigger* LevelTrigger(const char* zName)
{
    return GetLevelServices().FindTrigger(zName);
}

// A reaction's trigger that this level lacks: the reaction goes on without it.
Trigger* ReactionTrigger(const char* zName)
{
    Trigger* pTrigger = LevelTrigger(zName);
    if (pTrigger == nullptr)
        DEBUG_MSG(FormatToString("SetFact: WARNING - no trigger %s in this level", zName).c_str());
    return pTrigger;
}

void Fire(const char* zName)
{
    if (Trigger* pTrigger = ReactionTrigger(zName))
        GetLevelServices().TriggerFire(pTrigger, -1);
}

void Enable(const char* zName)
{
    LevelServices& level = GetLevelServices();
    // Clears one bit and keeps the rest: flags of 0x80100 become 0x80000.
    if (Trigger* pTrigger = ReactionTrigger(zName))
        level.TriggerSetFlags(pTrigger, level.TriggerFlags(pTrigger) & ~TRIGGER_DISABLED);
}

// Sets bits of a trigger variable, defining it with them when missing.
void OrTriggerVariable(const char* zName, INT32 iBits)
{
    LevelServices& level = GetLevelServices();
    const INT32 iIndex = level.FindTriggerVariable(zName);
    if (iIndex < 0)
        level.DefineTriggerVariable(zName, iBits);
    else
        level.SetTriggerVariable(iIndex, level.GetTriggerVariable(iIndex) | iBits);
}

// Reports a missing NPC but still returns null, so callers test the result before using it.
NPCNode* RequiredNPC(INT32 iNPC)
{
    NPCNode* pNode = NPCNodeFromID(iNPC);
    if (pNode == nullptr)
        srAssertFail("pNPC", __FILE__, __LINE__, nullptr);
    return pNode;
}

// A species without a group is passed over without a message, so a reaction may name groups that
// are not there.
void SetGroupOfSpecies(UINT32 uiSpecies, UINT8 ubDisposition)
{
    if (MonsterGroupEntry* pGroup = GroupFromSpecies(uiSpecies))
        GetCombatServices().SetGroupDisposition(pGroup, ubDisposition, false);
}

bool SlotOccupied(INT32 iSlot)
{
    const XCharRecord* pX = PartyXChar(iSlot);
    return pX != nullptr && pX->fOccupied != 0 && gStatus.Char != nullptr;
}

void Say(INT32 iSlot, INT32 iQuote)
{
    GetConversationServices().PlayPCQuote(&gStatus.Char[iSlot], iQuote, 0, 0, QUOTE_VOLUME);
}

// ---- reactions of their own
void MylesToHisCell(bool)
{
    // Nothing is moved while he is with the party and able. Otherwise his present place is given
    // up before PlaceNPC assigns the cell.
    if (NPCPresentInParty(NPC_MYLES))
        return;
    if (NPCNode* pNode = NPCNodeFromID(NPC_MYLES))
        NPCLeavesLevel(pNode, 0);
    PlaceNPC(NPC_MYLES, 17, "NP_MylesCell");
}

// Counterpart of the row for fact 364 in MERCHANT_STOCK_REACTIONS: that one stocks item 578 with
// NPC 72, and this one takes it away again.
void RelicPieceTaken(bool)
{
    if (NPCNode* pNode = RequiredNPC(72))
        TakeNPCGood(pNode, 578, nullptr);
}

// Creates up to two stacks of three, six pieces in all, at the named location. A level without
// that location gets a debug message and no items; a stack that cannot be created is skipped.
void BlueFlowers(bool)
{
    Vector3 point{0, 0, 0};
    if (!GetRenderServices().FindNamedLocation("NP_BlueFlowers", &point))
    {
        DEBUG_MSG("SetFact: WARNING - no position NP_BlueFlowers in this level");
        return;
    }
    const float position[3] = {point.x, point.y, point.z};
    for (int i = 0; i < 2; ++i)
    {
        ITEM_STRUCT* pItem = CreateNewWorldItem(747, position, 0, true);
        if (pItem == nullptr)
            continue;
        pItem->Item.ubCount = 3;
        ActivateItem(pItem);
    }
}

void BrekekAppears(bool)
{
    GetLevelServices().CreateMonsterGroupAt(305, 1, "Brekek");
}

// The slot number comes from the game state and may lie outside the party, in which case there is
// nobody to cure.
void SpecialSlotRecovers(bool)
{
    const INT32 iSlot = gStatus.iCond19Slot;
    if (iSlot >= 0 && iSlot < INT32(MAX_CHARS))
        RemoveCharCondition(iSlot, 19, true);
}

// Loads the script afresh and then restarts the talk in one of two ways. In the party the NPC says
// quote 0; outside it the restart flag is set and script node 0 is queued. LoadFactsFromSave
// repeats just the reload.
void KX42Restarts(bool)
{
    NPCNode* pNode = NPCNodeFromID(NPC_KX42);
    if (pNode == nullptr)
        return;
    ConversationServices& conversation = GetConversationServices();
    if (pNode->pScript != nullptr)
        conversation.FreeNPCScript(pNode->pScript);
    pNode->pScript = nullptr;
    conversation.LoadNPCScript(pNode);
    const INT32 iSlot = PartySlotOfNPC(NPC_KX42);
    if (iSlot >= 0)
    {
        Say(iSlot, 0);
        return;
    }
    conversation.SetStoryRestartFlag();
    conversation.QueueScriptNode(0);
}

// Raises the skill's base to 10 and leaves higher values alone: 4 becomes 10, 12 stays 12. Members
// at condition 18 or above are passed over, as are professions without access to the skill. The
// profession is checked for range first because it indexes gSkillAvailability.
void SkillSevenRaised(bool)
{
    constexpr UINT32 SKILL = 7;
    constexpr UINT32 RAISED_TO = 10;
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
    {
        if (!SlotOccupied(iSlot))
            continue;
        PCRecord& pc = gStatus.Char[iSlot];
        const bool fProfession = pc.iProfession >= 0 && pc.iProfession < INT32(PROF_COUNT) &&
                                 gSkillAvailability[SKILL][pc.iProfession] != 0;
        if (pc.uiWorstCondition < CONDITION_DEAD && fProfession &&
            pc.Skill[SKILL].uiBase < RAISED_TO)
            pc.Skill[SKILL].uiBase = RAISED_TO;
    }
}

// Adds 5 to the base of attribute 1 for members with hit points and a condition below 18, stopping
// at 100: 60 becomes 65 and 97 becomes 100. Reactions also run when a fact is set to the value it
// already has, so setting fact 405 again gives the bonus again.
void FountainBlessing(bool)
{
    constexpr UINT32 ATTRIBUTE = 1;
    constexpr UINT32 GAIN = 5;
    constexpr UINT32 LIMIT = 100;
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
    {
        if (!SlotOccupied(iSlot))
            continue;
        PCRecord& pc = gStatus.Char[iSlot];
        if (pc.uiHP == 0 || pc.uiWorstCondition >= CONDITION_DEAD)
            continue;
        const UINT32 uiBase = pc.Attribute[ATTRIBUTE].uiBase;
        pc.Attribute[ATTRIBUTE].uiBase =
            uiBase + GAIN > LIMIT && uiBase <= LIMIT ? LIMIT : uiBase + GAIN;
        // The base feeds derived stats, so they are worked out again for this member before the
        // next one is handled.
        UpdateCharacterStats(&pc);
    }
    GetConversationServices().QueueScriptText(GameTextOrEmpty(476));
    Enable("FOUNT_RIDDLE");
}

void LasersOff(bool)
{
    Fire("SecurityLasers");
    GetLevelServices().DefineTriggerVariable("LasersOff", 1);
}

// Fact 232 is listed for both directions, so the value picks the branch. True fires the mural and
// enables Muraltrigger; false fires Muraltrigger itself.
void Mural(bool fValue)
{
    if (!fValue)
    {
        Fire("Muraltrigger");
        return;
    }
    Fire("HarrowMural");
    Enable("Muraltrigger");
}

// Facts 547 and 548 each own one bit of the variable, so their order does not matter: 2 and 1
// together give 3, and repeating either changes nothing.
void ObstacleDoorA(bool)
{
    OrTriggerVariable("ObstacleDoors", 2);
}

void ObstacleDoorB(bool)
{
    OrTriggerVariable("ObstacleDoors", 1);
}

// Fact 375 is looked up when the reaction runs, so the trigger fired depends on what was true at
// that moment, not on later changes.
void ShipView(bool)
{
    const float point[3] = {53550.0f, 3500.0f, 37000.0f};
    GetRenderServices().TurnCameraToPoint(point, false, false);
    Fire(CheckFact(375) ? "glassTrigger" : "TR2ShipTrigger");
}

void ChaosFactionFlag(bool)
{
    GetCombatServices().SetFactionFlag(16, 1);
}

void ViLeaves(bool)
{
    GetConversationServices().EndNPCInteraction();
}

// NPC 87 is spared while fNew is set, and a missing node is simply skipped.
void RemoveUnlessNew(bool)
{
    const NPCNode* pNode = NPCNodeFromID(87);
    if (pNode != nullptr && pNode->fNew == 0)
        RemoveNPCByID(87);
}

void HostileNineteen(bool)
{
    SetGroupOfSpecies(19, DISP_HOSTILE);
}

void MylesGuards(bool)
{
    if (Monster* p3D = NPCNodeMonster3D(NPCNodeFromID(NPC_MYLES)))
        GetObjectServices().MonsterSetScript(p3D, "Guard.msf");
}

void FinalBattle(bool)
{
    gStatus.uiStoryWords[WORD_END_GAME_C] = 1;
    SetGroupOfSpecies(564, DISP_FRIENDLY);
    SetGroupOfSpecies(436, DISP_HOSTILE);
    SetGroupOfSpecies(441, DISP_HOSTILE);
}

// Sound and particles run in any case. The hit animation needs a monster for NPC 73, its 3D object
// and a current cycle that may be interrupted. Facts 564 and 565 both lead here.
void PotionBlast(bool)
{
    PlaySoundFile("Data\\Sound\\misc\\potion_exploding.wav");
    GetRenderServices().RestartParticleSystem("FuzzBlast");
    MonsterInfoEntry* pMonster = NPCMonsterInfo(NPCNodeFromID(73));
    if (pMonster != nullptr && pMonster->p3D != nullptr &&
        GetObjectServices().MonsterCycleInterruptable(pMonster->p3D, CYCLE_GET_HIT))
        StartMonsterCycle(pMonster, CYCLE_GET_HIT, BEHAVIOUR_ONCE);
}

void LastShakeEnds()
{
    GetFrontEndServices().StartEndGameSequence();
}

void FirstShakeEnds()
{
    GetObjectServices().StartCameraShake(3.0f, 1.0f, LastShakeEnds);
}

// Starts the ending as a chain of callbacks: this shake is given FirstShakeEnds, which starts a
// second shake with LastShakeEnds, which starts the end-game sequence. Talk and movement are
// stopped before any of it begins.
void Earthquake(bool)
{
    GetConversationServices().EndNPCInteraction();
    GetWorldServices().HaltPartyMovement();
    if (const MonsterGroupEntry* pGroup = GroupFromSpecies(194))
    {
        MonsterInfoEntry* pLeader =
            MonsterInfoFromID(__LINE__, __FILE__, pGroup->uiLeaderID, false);
        if (pLeader != nullptr && pLeader->p3D != nullptr)
            GetObjectServices().MonsterSetScript(pLeader->p3D, "MoveOrvaneBoffo.msf");
    }
    PlayStreamedSoundFile("Data\\Sound\\Misc\\Earthquake End.wav");
    GetObjectServices().StartCameraShake(6.0f, 1.0f, FirstShakeEnds);
}

// Read by FinalFoeDies, where this word takes precedence over the one that fact 540 sets.
void EndGameWordA(bool)
{
    gStatus.uiStoryWords[WORD_END_GAME_A] = 1;
}

void EndGameWordB(bool)
{
    gStatus.uiStoryWords[WORD_END_GAME_B] = 1;
}

// Every reaction that names triggers, NPCs, events of its own or code.
const FactAction FACT_ACTIONS[] = {
    {58, When::Any, Act::FireRequired, 0, "ZaHealthDoor", nullptr},
    {145, When::Set, Act::FireUnlessOpen, 0, "Door08", nullptr},
    {168, When::Set, Act::FireUnlessOpen, 0, "Door07", nullptr},
    {169, When::Set, Act::FireUnlessOpen, 0, "Door06", nullptr},
    {165, When::Set, Act::Call, 0, nullptr, LasersOff},
    {166, When::Set, Act::Fire, 0, "ewaxxdoortrigger01", nullptr},
    {172, When::Any, Act::Fire, 0, "scannerdoor", nullptr},
    {172, When::Any, Act::Enable, 0, "Scanner_Trigger_Plane", nullptr},
    {186, When::Any, Act::Fire, 0, "GlavenFrontDoor", nullptr},
    {186, When::Any, Act::Fire, 0, "Glavenoff-01", nullptr},
    {196, When::Any, Act::Fire, 0, "blackboxrecorder", nullptr},
    {199, When::Any, Act::Fire, 0, "redbutton", nullptr},
    {232, When::Any, Act::Call, 0, nullptr, Mural},
    {337, When::Any, Act::Enable, 0, "ChaosBTrigger", nullptr},
    {337, When::Any, Act::Fire, 0, "ChaosDoor01", nullptr},
    {337, When::Any, Act::Event, 62, nullptr, nullptr},
    {339, When::Any, Act::Enable, 0, "KnowBTrigger", nullptr},
    {339, When::Any, Act::Fire, 0, "DoorKnow03", nullptr},
    {339, When::Any, Act::Event, 64, nullptr, nullptr},
    {341, When::Any, Act::Enable, 0, "LifeBTrigger", nullptr},
    {341, When::Any, Act::Fire, 0, "DoorLife03", nullptr},
    {341, When::Any, Act::Event, 63, nullptr, nullptr},
    {392, When::Set, Act::Fire, 0, "greenLight23MeansOpen", nullptr},
    {392, When::Set, Act::Fire, 0, "greenLight23MeansOpen01", nullptr},
    {440, When::Set, Act::MoveOn, 60, nullptr, nullptr},
    {440, When::Set, Act::Fire, 0, "templargate07", nullptr},
    {442, When::Set, Act::MoveOn, 58, nullptr, nullptr},
    {442, When::Set, Act::Fire, 0, "templargate10", nullptr},
    {515, When::Set, Act::Call, 0, nullptr, ShipView},
    {544, When::Set, Act::Fire, 0, "greenLightMeansGo", nullptr},
    {545, When::Set, Act::Fire, 0, "greenLightMeansGo", nullptr},
    {546, When::Set, Act::Fire, 0, "greenLightMeansGo01", nullptr},
    {547, When::Set, Act::Fire, 0, "Door18", nullptr},
    {547, When::Set, Act::Fire, 0, "greenLightEwaxx02", nullptr},
    {547, When::Set, Act::Fire, 0, "greenLightEwaxx03", nullptr},
    {547, When::Set, Act::Call, 0, nullptr, ObstacleDoorA},
    {548, When::Set, Act::Fire, 0, "Door19", nullptr},
    {548, When::Set, Act::Fire, 0, "greenLightEwaxx", nullptr},
    {548, When::Set, Act::Fire, 0, "greenLightEwaxx01", nullptr},
    {548, When::Set, Act::Call, 0, nullptr, ObstacleDoorB},
    {549, When::Set, Act::Fire, 0, "greenLightMeansOpen02", nullptr},
    {549, When::Set, Act::Fire, 0, "greenLightMeansOpen03", nullptr},
    {550, When::Set, Act::Fire, 0, "greenLightMeansOpen02", nullptr},
    {550, When::Set, Act::Fire, 0, "greenLightMeansOpen03", nullptr},
    // NPCs and monsters
    {31, When::Set, Act::Call, 0, nullptr, MylesToHisCell},
    {34, When::Set, Act::Call, 0, nullptr, RelicPieceTaken},
    {68, When::Set, Act::Call, 0, nullptr, KX42Restarts},
    {100, When::Set, Act::MoveOn, 41, nullptr, nullptr},
    {137, When::Set, Act::MoveOnRequired, 41, nullptr, nullptr},
    {542, When::Set, Act::MoveOnRequired, 41, nullptr, nullptr},
    {351, When::Set, Act::MoveOn, 59, nullptr, nullptr},
    {351, When::Set, Act::Call, 0, nullptr, ChaosFactionFlag},
    {377, When::Set, Act::MoveOn, 43, nullptr, nullptr},
    {457, When::Set, Act::MoveOn, 68, nullptr, nullptr},
    {492, When::Set, Act::MoveOn, 86, nullptr, nullptr},
    {516, When::Set, Act::MoveOn, 82, nullptr, nullptr},
    {555, When::Set, Act::MoveOn, INT32(NPC_VI), nullptr, nullptr},
    {555, When::Set, Act::Call, 0, nullptr, ViLeaves},
    {114, When::Any, Act::Remove, 44, nullptr, nullptr},
    {601, When::Any, Act::Call, 0, nullptr, RemoveUnlessNew},
    {198, When::Any, Act::Call, 0, nullptr, HostileNineteen},
    {219, When::Any, Act::Call, 0, nullptr, MylesGuards},
    {756, When::Set, Act::Call, 0, nullptr, FinalBattle},
    {564, When::Any, Act::Call, 0, nullptr, PotionBlast},
    {565, When::Any, Act::Call, 0, nullptr, PotionBlast},
    {802, When::Any, Act::Call, 0, nullptr, Earthquake},
    {447, When::Set, Act::Routine, 0, nullptr, nullptr},
    {450, When::Set, Act::Routine, 0, nullptr, nullptr},
    {497, When::Set, Act::Remove, 85, nullptr, nullptr},
    {497, When::Set, Act::Event, 57, nullptr, nullptr},
    // party and other facts
    {51, When::Set, Act::Call, 0, nullptr, BlueFlowers},
    {55, When::Any, Act::Call, 0, nullptr, BrekekAppears},
    {57, When::Set, Act::Call, 0, nullptr, SpecialSlotRecovers},
    {134, When::Set, Act::Call, 0, nullptr, SkillSevenRaised},
    {405, When::Set, Act::Call, 0, nullptr, FountainBlessing},
    {537, When::Set, Act::Call, 0, nullptr, EndGameWordA},
    {540, When::Set, Act::Call, 0, nullptr, EndGameWordB},
};

struct MerchantStockReaction
{
    UINT32 uiFact;
    UINT32 uiNPC;
    INT32 iItem;
    // Handed on to AddMerchantStockItem. 86400 seconds make one day; the row for item 578 passes 0
    // instead.
    UINT32 uiSeconds;
};
constexpr UINT32 RESTOCK_DAY = 86400;
// Items a merchant stocks once the fact is set.
constexpr MerchantStockReaction MERCHANT_STOCK_REACTIONS[] = {
    {23, 3, 650, RESTOCK_DAY},   {24, 3, 651, RESTOCK_DAY},   {25, 3, 652, RESTOCK_DAY},
    {26, 3, 653, RESTOCK_DAY},   {27, 3, 654, RESTOCK_DAY},   {364, 72, 578, 0},
    {414, 73, 432, RESTOCK_DAY}, {476, 57, 500, RESTOCK_DAY}, {477, 57, 501, RESTOCK_DAY},
    {478, 57, 504, RESTOCK_DAY},
};

// Carries out one row that has already been matched to its fact and direction. fValue is passed on
// to Call rows alone, since the other kinds act the same for both values.
void RunAction(const FactAction& action, bool fValue)
{
    switch (action.act)
    {
    case Act::Fire:
        Fire(action.zName);
        break;
    case Act::FireRequired:
        // The trigger is looked up here for the assertion and again inside Fire. When it is
        // missing the assertion reports it, and Fire with its own warning is not reached.
        if (LevelTrigger(action.zName) == nullptr)
            srAssertFail("pTrigger", __FILE__, __LINE__, action.zName);
        else
            Fire(action.zName);
        break;
    case Act::FireUnlessOpen:
        if (Trigger* pTrigger = ReactionTrigger(action.zName))
        {
            LevelServices& level = GetLevelServices();
            // Without this test, setting the fact a second time would fire a trigger that already
            // stands open.
            if ((level.TriggerFlags(pTrigger) & TRIGGER_OPEN) == 0)
                level.TriggerFire(pTrigger, -1);
        }
        break;
    case Act::Enable:
        Enable(action.zName);
        break;
    case Act::Event:
        GetConversationServices().QueueScriptCommand(UINT32(action.iValue), 0);
        break;
    case Act::MoveOnRequired:
        if (RequiredNPC(action.iValue) != nullptr)
            MoveNPCOnQuietly(action.iValue);
        break;
    case Act::MoveOn:
        MoveNPCOnQuietly(action.iValue);
        break;
    case Act::Remove:
        RemoveNPCByID(action.iValue);
        break;
    case Act::Routine:
        GetConversationServices().RunFactStoryRoutine(action.uiFact);
        break;
    case Act::Call:
        // Called without a null test, so a Call row must name a function.
        action.pCall(fValue);
        break;
    }
}

struct NPCFact
{
    UINT32 uiFact;
    UINT32 uiNPC;
};
// Facts that are true while an NPC is with the party and able.
constexpr NPCFact NPC_FACTS[] = {{189, 16}, {190, 17}, {195, 24}, {209, 7}, {410, 56}};

bool RaceTenMemberAble()
{
    constexpr INT32 RACE = 10;
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
    {
        if (SlotOccupied(iSlot) && gStatus.Char[iSlot].iRace == RACE &&
            gStatus.Char[iSlot].uiWorstCondition < ABLE_BELOW)
            return true;
    }
    return false;
}

// Any accepts both values. Otherwise the direction has to agree with the value: for Cleared the
// comparison with Set is false, which matches fValue when it is false as well.
bool Applies(When when, bool fValue)
{
    return when == When::Any || (when == When::Set) == fValue;
}

// Runs the tables in a fixed order: story events, faction standings, actions, and for a true value
// also merchant stock and further facts. It does not ask whether the value changed, so setting a
// fact to the value it has repeats its effects.
void ApplyFactReactions(UINT32 uiFact, bool fValue)
{
    for (const StoryEventReaction& reaction : STORY_EVENT_REACTIONS)
    {
        if (reaction.uiFact == uiFact && Applies(reaction.when, fValue))
            GetConversationServices().QueueScriptCommand(reaction.uiEvent, 0);
    }
    for (const FactionReaction& reaction : FACTION_REACTIONS)
    {
        if (reaction.uiFact == uiFact)
            GetCombatServices().SetFactionAttitude(reaction.iFaction,
                                                   fValue ? GOOD_STANDING : BAD_STANDING);
    }
    for (const FactAction& action : FACT_ACTIONS)
    {
        if (action.uiFact == uiFact && Applies(action.when, fValue))
            RunAction(action, fValue);
    }
    if (!fValue)
        return;
    for (const MerchantStockReaction& stock : MERCHANT_STOCK_REACTIONS)
    {
        if (stock.uiFact == uiFact)
            GetConversationServices().AddMerchantStockItem(stock.uiNPC, stock.iItem,
                                                           stock.uiSeconds);
    }
    for (const ChainedFact& chained : CHAINED_FACTS)
    {
        if (chained.uiFact == uiFact)
            SetFact(chained.uiSets, 1, false);
    }
    // Fact 209 is worked out from the party, so this asks whether NPC 7 is present and able right
    // now. Fact 226 depends on that answer, while 589 is cleared in both cases.
    if (uiFact == FACT_NEEDS_209_A || uiFact == FACT_NEEDS_209_B)
    {
        if (CheckFact(FACT_209))
            SetFact(FACT_SET_WITH_209, 1, false);
        SetFact(FACT_CLEARED_AFTER_209, 0, false);
    }
}
} // namespace

// Tries the three tables, then the switch, and falls back to the stored byte. For facts in the
// tables the stored byte is not consulted at all. The fallback indexes gubFacts directly, so the
// number must be below FACT_COUNT; CheckFact sees to that.
bool EvaluateFact(UINT32 uiFact)
{
    for (const FactionFact& faction : FACTION_FACTS)
    {
        if (faction.uiFact == uiFact)
            return GoodStanding(faction.iFaction);
    }
    for (const ItemFact& item : ITEM_FACTS)
    {
        if (item.uiFact == uiFact)
            return PartyHas(item.iItemNo);
    }
    for (const NPCFact& npc : NPC_FACTS)
    {
        if (npc.uiFact == uiFact)
            return NPCPresentInParty(npc.uiNPC);
    }
    switch (uiFact)
    {
    case 44:
        return RelicPiecesHeld() == 3;
    case 46:
        return RelicPiecesHeld() == 2;
    case 259:
        return RelicPiecesHeld() == 1;
    case 91:
        // Overlaps the exact counts: with two pieces facts 46 and 91 hold, with three pieces 44
        // and 91.
        return RelicPiecesHeld() > 1;
    case 129:
        // Facts 134 and 131 are read as stored, while the items are looked up now, so the answer
        // can change without a call to SetFact.
        return !FactStored(134) && FactStored(131) && !PartyHas(625) && !PartyHas(626);
    case FACT_LACKS_569:
        return !PartyHas(569);
    case 61:
        return !FactStored(58) && FactStored(60);
    case 268:
        return FactStored(34) || FactStored(48) || FactStored(49);
    case 613:
        return !(FactStored(616) && FactStored(803));
    case 661:
        return FactStored(125) || FactStored(62);
    case 794:
        return FactStored(342);
    case 79:
        return NPCPresentInParty(NPC_PAIR_A) && NPCPresentInParty(NPC_PAIR_B);
    case 105:
    {
        const NPCNode* pNode = NPCNodeFromID(43);
        return pNode != nullptr && pNode->usDead != 0;
    }
    case 136:
        // Once true it stays true: the latch lives in the game state.
        if (gStatus.fFactReactions == 0 &&
            PartyCountItem(452, nullptr, nullptr, PARTY_SEARCH_CARRIED) >= 5)
            gStatus.fFactReactions = 1;
        // Checking this fact can write to the game state. The count of item 452 is taken at the
        // moment of the check, so four pieces leave the latch open and five close it.
        return gStatus.fFactReactions != 0;
    case 143:
        return AllPartyHaveItem(485, true);
    case 147:
        return RecruitedNPCCount() == 2;
    case 181:
        return RaceTenMemberAble();
    case 332:
        // Needs a pending state and an occupied slot together, so the fact turns false when the
        // member concerned is no longer in the party.
        return gStatus.fCond19Pending != 0 && SlotOccupied(gStatus.iCond19Slot);
    case 534:
    {
        const INT32 iSlot = PartySlotOfNPC(NPC_VI);
        // An NPC who is in the party but unable makes the fact true without storing it. In other
        // cases the stored byte decides, so the fact can also be set by hand.
        if (iSlot >= 0 && gStatus.Char[iSlot].uiWorstCondition >= ABLE_BELOW)
            return true;
        return FactStored(uiFact);
    }
    default:
        return FactStored(uiFact);
    }
}

// The way to ask for a fact that may be worked out. A number out of range is answered with false
// and leaves no trace line.
bool CheckFact(UINT32 uiFact)
{
    if (uiFact >= FACT_COUNT)
        return false;
    const bool fValue = EvaluateFact(uiFact);
    TraceFact("Checking fact ", uiFact, fValue ? " which is TRUE" : " which is FALSE");
    return fValue;
}

// Any non-zero value is stored as 1. The byte is written before the reactions run, so those that
// check facts see the new value. Setting a clear fact to true twice gives one journal entry but
// runs the reactions twice. With fQuiet set there is no journal entry, reaction or trace line.
void SetFact(UINT32 uiFact, INT32 iValue, bool fQuiet)
{
    if (uiFact >= FACT_COUNT)
        return;
    const bool fValue = iValue != 0;
    const bool fChanged = (gubFacts[uiFact] != 0) != fValue;
    gubFacts[uiFact] = fValue ? 1 : 0;
    if (gpFactDB != nullptr && uiFact < gXStatus.uiFactsInDatabase)
    {
        DEBUG_MSG(FormatString("Setting NPC Fact: %s to %s", FactName(uiFact),
                               fValue ? "TRUE" : "FALSE"));
    }
    if (fQuiet)
        return;
    if (fChanged)
        AddJournalEntry(INT32(uiFact));
    ApplyFactReactions(uiFact, fValue);
    TraceFact("", uiFact, fValue ? " set to TRUE" : " set to FALSE");
}

const char* FactName(UINT32 uiFact)
{
    // Shared by all calls: the next one overwrites the name, so callers use or copy it first. With
    // no database, or a number past its end, the result is an empty string instead of null, which
    // TraceFact and DumpFacts test for.
    static char zName[sizeof(FactDBRecord::zName) + 1];
    if (gpFactDB == nullptr || uiFact >= gXStatus.uiFactsInDatabase)
        return "";
    // The record's name need not be terminated within its field.
    std::memcpy(zName, gpFactDB[uiFact].zName, sizeof(FactDBRecord::zName));
    zName[sizeof(FactDBRecord::zName)] = '\0';
    return zName;
}

namespace
{
// An imported party gets fact 117 and one of 76, 75 or 77, chosen by its ending. A fresh start
// gets 78 and its three companions. The functions that pick the starting level, NPCs and scene
// branch on these facts.
void SeedStartingFacts()
{
    if (gStatus.fImportedParty != 0)
    {
        SetFact(FACT_IMPORTED_PARTY, 1, false);
        if (ImportData.iEnding == 1)
            SetFact(FACT_START_ENDING_1, 1, false);
        else if (ImportData.iEnding == 2)
            SetFact(FACT_START_ENDING_2, 1, false);
        else
            SetFact(FACT_START_OTHER_ENDING, 1, false);
        // Facts 409 and 123 follow two flags of the imported game that no
        // record names yet; they stay clear.
        return;
    }
    for (UINT32 uiFact : FRESH_START_FACTS)
        SetFact(uiFact, 1, false);
}
} // namespace

// Clears the store before seeding it, as the reverse would wipe the starting facts. SetFact is
// called with fQuiet false, so the journal is silenced separately; the reactions still run.
void NewGameFacts()
{
    std::memset(gubFacts, 0, sizeof(gubFacts));
    SetJournalQuiet(true);
    SeedStartingFacts();
    SetJournalQuiet(false);
}

// Adds to the present facts without clearing them. The journal is silenced but the reactions run:
// setting fact 204 also puts faction 9 in good standing.
void ExtraStartFacts()
{
    constexpr UINT32 KEYWORD_KIND = 3;
    constexpr UINT32 KEYWORD_TEXTS[] = {2023, 2024};
    constexpr UINT32 EXTRA_FACTS[] = {204, 66, 489, 125, 62, 66, 395};
    SetJournalQuiet(true);
    for (UINT32 uiText : KEYWORD_TEXTS)
        GetConversationServices().AddNPCKeywords(GameTextOrEmpty(uiText), KEYWORD_KIND);
    for (UINT32 uiFact : EXTRA_FACTS)
        SetFact(uiFact, 1, false);
    SetJournalQuiet(false);
}

// Reads the start facts, so they must be seeded first. Either pointer may be null.
void PlaceStartingNPCs(INT32* piLevel, INT32* piStartChoice)
{
    if (piLevel != nullptr)
        *piLevel = StartingLevel();
    if (piStartChoice != nullptr)
        *piStartChoice = 0;
    // Set before the early return below, so a fresh start is marked as begun too, although no NPC
    // is placed for it.
    gXStatus.fGameBegun = 1;
    gStatus.fStartingScenePending = 1;
    if (FactStored(FACT_FRESH_START))
        return;
    if (FactStored(FACT_START_ENDING_1))
    {
        PlaceNPC(NPC_VI, LEVEL_ENDING_1, "NP_ViKorvath");
        PlaceNPC(12, LEVEL_ENDING_1, "NP_BalbrakIntro");
    }
    else if (FactStored(FACT_START_ENDING_2))
    {
        PlaceNPC(NPC_VI, LEVEL_ENDING_2, "NP_ViBluff");
        PlaceNPC(140, LEVEL_ENDING_2, "NP_GuardBluff");
    }
    else
    {
        PlaceNPC(NPC_VI, LEVEL_FRESH_START, "NP_ViMon");
    }
}

// Goes with PlaceStartingNPCs: the NPC who speaks is one of those placed there, 12 for the first
// ending, 140 for the second and NPC_VI otherwise. If the node is missing, the scene is skipped.
void StartingScene()
{
    constexpr INT32 QUOTE_FRESH_START = 129;
    ConversationServices& conversation = GetConversationServices();
    if (FactStored(FACT_FRESH_START))
    {
        conversation.PlayRandomPCQuote(QUOTE_FRESH_START);
        return;
    }
    const UINT32 uiNPC = FactStored(FACT_START_ENDING_1)   ? 12
                         : FactStored(FACT_START_ENDING_2) ? 140
                                                           : NPC_VI;
    NPCNode* pNode = NPCNodeFromID(INT32(uiNPC));
    if (pNode == nullptr)
        return;
    conversation.RequestNPCInteraction(pNode, nullptr, -1, 0, 0);
    if (uiNPC == 140)
    {
        if (MonsterInfoEntry* pMonster = NPCMonsterInfo(pNode))
            GetRenderServices().TurnCameraToMonster(pMonster);
    }
}

// Writes the raw bytes. Facts that EvaluateFact works out are saved with whatever was stored and
// are determined anew when checked after a load. The length must agree with what LoadFactsFromSave
// reads.
bool SaveFacts(CChunkFile* pFile)
{
    return pFile->Write(gubFacts, FACT_COUNT);
}

bool LoadFactsFromSave(CChunkFile* pFile)
{
    DEBUG_MSG("Loading NPC Fact Database");
    // A short chunk leaves the facts after its end as they were.
    UINT8 ubRead[FACT_COUNT];
    UINT32 uiRead = 0;
    const bool fOk = pFile->Read(ubRead, FACT_COUNT, &uiRead);
    // Keeps the copy below within both arrays, whatever count Read reports.
    if (uiRead > FACT_COUNT)
        uiRead = FACT_COUNT;
    std::memcpy(gubFacts, ubRead, uiRead);
    if (uiRead < FACT_COUNT)
        DEBUG_MSG(FormatString("LoadFactsFromSave: the chunk holds %u of the %u facts; the rest "
                               "are kept",
                               uiRead, FACT_COUNT));
    if (pFile->GetChunkBytesLeft() != 0)
        DEBUG_MSG(FormatString("LoadFactsFromSave: %u bytes after the facts are ignored",
                               pFile->GetChunkBytesLeft()));
    NPCNode* pKX42 = NPCNodeFromID(NPC_KX42);
    // Copying the bytes runs no reactions, so the script reload belonging to fact 68 is repeated
    // here. Quote and restart are left out, and an unbound node is skipped.
    if (FactStored(68) && pKX42 != nullptr && pKX42->fBound != 0)
    {
        ConversationServices& conversation = GetConversationServices();
        if (pKX42->pScript != nullptr)
            conversation.FreeNPCScript(pKX42->pScript);
        pKX42->pScript = nullptr;
        conversation.LoadNPCScript(pKX42);
    }
    // A save without any of the facts 75, 76 and 78 is given 77. SetFact is not quiet here, so a
    // change is passed on to the journal.
    if (!FactStored(FACT_START_ENDING_2) && !FactStored(FACT_START_ENDING_1) &&
        !FactStored(FACT_FRESH_START))
        SetFact(FACT_START_OTHER_ENDING, 1, false);
    // A short chunk gives false even though the facts it did hold have been taken over.
    return fOk && uiRead == FACT_COUNT;
}

// Lists stored bytes, not worked-out values, so a line can differ from what CheckFact answers.
// Facts without a name are left out, and numbers are padded: fact 7 is listed as 007. Without a
// database the file is still created, but empty.
bool DumpFacts()
{
    std::string text;
    const UINT32 uiCount = gpFactDB != nullptr ? gXStatus.uiFactsInDatabase : 0;
    for (UINT32 uiFact = 0; uiFact < uiCount && uiFact < FACT_COUNT; ++uiFact)
    {
        const char* zName = FactName(uiFact);
        if (zName[0] == '\0')
            continue;
        text += FormatString("%03d - %s: %s\n", static_cast<INT32>(uiFact), zName,
                             FactStored(uiFact) ? "TRUE" : "FALSE");
    }
    FileHandle hFile = FileOpen(FACT_DUMP_PATH, FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
    if (hFile == 0)
        return false;
    const bool fOk = FileWrite(hFile, text.data(), static_cast<UINT32>(text.size()), nullptr);
    FileClose(hFile);
    return fOk;
}

// Uses the same order of tests as PlaceStartingNPCs, so level and NPCs agree. With none of the
// three facts set it falls back to level 8, the level of a fresh start.
INT32 StartingLevel()
{
    if (FactStored(FACT_FRESH_START))
        return LEVEL_FRESH_START;
    if (FactStored(FACT_START_ENDING_1))
        return LEVEL_ENDING_1;
    if (FactStored(FACT_START_ENDING_2))
        return LEVEL_ENDING_2;
    return LEVEL_FRESH_START;
}

// ---- monster deaths and kills -----------------------------------------------

namespace
{
constexpr UINT16 SPECIES_FINAL_FOE = 564;
constexpr UINT32 FINAL_FOE_QUOTE_FIRST = 36;
constexpr UINT32 FINAL_FOE_QUOTE_ALL = 42;
constexpr UINT32 FINAL_FOE_EVENT_WON = 61;
constexpr UINT32 FINAL_FOE_EVENT_LOST = 60;
constexpr UINT32 NPC_FINAL_WITNESS = 135;
constexpr UINT32 FACT_VI_MAY_DIE_A = 193;
constexpr UINT32 FACT_VI_MAY_DIE_B = 219;
constexpr UINT32 QUOTE_BUFFER = 8;

// Works in three steps: the able members speak, the story event is chosen, and the remaining
// hostile monsters are made to die.
void FinalFoeDies()
{
    const INT32 S = PartySlotOfNPC(NPC_VI);
    std::vector<INT32> able;
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
    {
        if (SlotOccupied(iSlot) && gStatus.Char[iSlot].uiHP > 0 &&
            gStatus.Char[iSlot].uiWorstCondition < ABLE_BELOW)
            able.push_back(iSlot);
    }
    ConversationServices& conversation = GetConversationServices();
    const bool fViAble = S >= 0 && std::find(able.begin(), able.end(), S) != able.end();
    if (fViAble)
    {
        conversation.PlayPCQuote(&gStatus.Char[S], FINAL_FOE_QUOTE_FIRST, QUOTE_BUFFER, 0,
                                 QUOTE_VOLUME);
        if (able.size() > 2)
        {
            std::vector<INT32> others;
            for (INT32 iSlot : able)
            {
                if (iSlot != S)
                    others.push_back(iSlot);
            }
            // Here able holds at least three slots and S is one of them, so others has at least
            // two entries and Random gets a bound above 0.
            const INT32 iOther = others[Random(UINT32(others.size()))];
            conversation.PlayPCQuote(&gStatus.Char[iOther], FINAL_FOE_QUOTE_FIRST, QUOTE_BUFFER, 0,
                                     QUOTE_VOLUME);
        }
    }
    for (INT32 iSlot : able)
        Say(iSlot, FINAL_FOE_QUOTE_ALL);
    // Word A settles it as event 61. With word B alone the outcome depends on NPC 135: 61 if dead,
    // 60 if not. With neither word set no event is queued.
    if (gStatus.uiStoryWords[WORD_END_GAME_A] != 0)
        conversation.QueueScriptCommand(FINAL_FOE_EVENT_WON, 0);
    else if (gStatus.uiStoryWords[WORD_END_GAME_B] != 0)
        conversation.QueueScriptCommand(
            NPCDeadFromID(NPC_FINAL_WITNESS) != 0 ? FINAL_FOE_EVENT_WON : FINAL_FOE_EVENT_LOST, 0);
    // Collected first and killed in a second loop, so the walk through NextMonsterInfo is finished
    // before monsters change state. Those already dying are left out and do not start a second
    // time.
    std::vector<MonsterInfoEntry*> dying;
    for (MonsterInfoEntry* pMonster = NextMonsterInfo(true); pMonster != nullptr;
         pMonster = NextMonsterInfo(false))
    {
        if (pMonster->fActive != 0 && pMonster->ubDisposition == DISP_HOSTILE &&
            (pMonster->p3D == nullptr || !GetObjectServices().Monster3DIsDying(pMonster->p3D)))
            dying.push_back(pMonster);
    }
    for (MonsterInfoEntry* pMonster : dying)
    {
        GetCombatServices().DropTargetsOnMonster(pMonster->uiMonsterID);
        MonsterStartsDying(pMonster, false);
    }
}

struct SpeciesKill
{
    UINT16 usDBIndex;
    UINT32 uiFact;
};
// Kills of these species set a fact.
constexpr SpeciesKill SPECIES_KILL_FACTS[] = {
    {305, 54}, {373, 806}, {546, 806}, {385, 488}, {425, 792}, {555, 438},
};

// Keeps its count in a trigger variable of the level. The first kill defines it as 1 and stops.
// Once it exists it is set to 2, fact 411 is set, which in turn sets 627, and faction 7 turns bad.
void BreederKilled()
{
    constexpr const char* VARIABLE = "NumberVermkinBreedersKilled";
    LevelServices& level = GetLevelServices();
    const INT32 iIndex = level.FindTriggerVariable(VARIABLE);
    if (iIndex < 0)
    {
        level.DefineTriggerVariable(VARIABLE, 1);
        return;
    }
    level.SetTriggerVariable(iIndex, 2);
    SetFact(411, 1, false);
    GetCombatServices().SetFactionAttitude(7, BAD_STANDING);
}

void DrainerKilled()
{
    // Clearing fact 678 is what queues event 59, so the call must not be quiet. It depends on fact
    // 446 being true.
    if (CheckFact(446))
        SetFact(678, 0, false);
    const INT32 iSlot = gStatus.iCond19Slot;
    if (iSlot >= 0 && iSlot < INT32(MAX_CHARS) && SlotOccupied(iSlot))
    {
        RemoveCharCondition(iSlot, 10, true);
        Say(iSlot, 131);
    }
}
} // namespace

// Does nothing if the list index gives no monster or the monster has no species record. The NPC
// mark and the final foe are tested separately, so one death can lead to both.
void MonsterDeathFacts(UINT32 uiMonsterListIndex)
{
    MonsterInfoEntry* pMonster = MonsterInfo(uiMonsterListIndex);
    const MonsterDBRecord* pSpecies = pMonster != nullptr ? MonsterDBFromInfo(pMonster) : nullptr;
    if (pSpecies == nullptr)
        return;
    if (pSpecies->ubFlags & MONSTER_FLAG_IS_NPC)
    {
        NPCNode* pNode = NPCNodeFromMonsterInfo(pMonster, true);
        // NPC_VI is marked dead when fact 193 or 219 is true; otherwise the node stays alive
        // although its monster died. Other NPCs are marked without a condition.
        if (pNode != nullptr && (pNode->ubNPCDBaseID != NPC_VI || CheckFact(FACT_VI_MAY_DIE_A) ||
                                 CheckFact(FACT_VI_MAY_DIE_B)))
            pNode->usDead = 1;
    }
    if (pSpecies->usDBIndex == SPECIES_FINAL_FOE)
        FinalFoeDies();
}

// Species 221 and 335 are dealt with by BreederKilled and return at once. Species 555 runs
// DrainerKilled and still goes on to the table, which sets fact 438. The second parameter is
// unused.
void SpeciesKillFacts(UINT32 uiDBIndex, INT32)
{
    if (uiDBIndex == 221 || uiDBIndex == 335)
    {
        BreederKilled();
        return;
    }
    if (uiDBIndex == 555)
        DrainerKilled();
    for (const SpeciesKill& kill : SPECIES_KILL_FACTS)
    {
        if (kill.usDBIndex == uiDBIndex)
            SetFact(kill.uiFact, 1, false);
    }
    // An extra effect beside the table, which has already set fact 792 for this species.
    if (uiDBIndex == 425)
        GetCombatServices().AdjustFaction(2, 1, 16, 20);
}
