// Recruited NPCs: their character records, joining and leaving the party,
// the items they keep, node timers and their likes and dislikes of regions.

#include <algorithm>
#include <cstring>

#include "game/AttributesSkills.h"
#include "game/CharacterRecord.h"
#include "game/ConditionsEnchantments.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/GameplayMods.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/NPCManager.h"
#include "game/NPCScriptingFacts.h"
#include "game/PCItem.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "services/CombatServices.h"
#include "services/ConversationServices.h"
#include "services/LevelServices.h"
#include "services/MainScreenServices.h"
#include "services/ServiceRegistry.h"
#include "services/WorldServices.h"

namespace
{
constexpr INT32 NPC_REGION_PENALTY = -20;
// Worst conditions count upward: 14 still passes the able tests and 15 does not. The states for
// dead (18) and gone (19) lie above this limit, so a test against it rules them out too.
constexpr UINT32 ABLE_BELOW = 15;
constexpr UINT32 CONDITION_DEAD = 18;
constexpr UINT32 CONDITION_GONE = 19;
constexpr UINT32 CONDITION_DRAINED = 10;
constexpr UINT32 CONDITION_LASTING_SLOT = 17;
constexpr UINT32 LASTING = 9999;
constexpr UINT32 QUOTE_VOLUME = 127;
// Recruited NPCs are looked for in slots 0 and 1, and loops over them stop here. Party-wide loops,
// such as the level mean in NPCWillJoin, run to MAX_CHARS.
constexpr INT32 RECRUITED_SLOTS = 2;
constexpr UINT32 NPC_EQUIPMENT_SLOTS = 12;
constexpr UINT32 NPC_CARRIED_SLOTS = 8;
constexpr UINT32 NPC_ATTRIBUTES = 7;
constexpr UINT32 NPC_SKILLS = 41;
constexpr UINT32 NPC_SPELLS = 113;
constexpr UINT32 SPELL_REALMS = 6;
constexpr UINT8 JOINED_RACE_FIRST = 11;
constexpr UINT8 JOINED_RACE_LAST = 15;
constexpr UINT32 STORY_EVENT_NPC_LEAVES = 7;
constexpr UINT32 STORY_EVENT_TRAVEL_WARNING = 56;
constexpr UINT32 JUST_LEFT_FOR = 60;
constexpr UINT32 CHARM_LASTS = 43200;
constexpr UINT32 REGION_CHECK_AFTER = 60;
constexpr UINT32 GRUMBLE_AFTER = 360;
constexpr UINT32 GRUMBLE_PUT_OFF_STEP = 60;
constexpr float SPOT_DROP = 1000.0f;
constexpr float SPOT_DISTANCE = 1000.0f;
constexpr float SPOT_TURN = 0.7853981f;
constexpr float SPOT_WIDTHS[] = {10.0f, 20.0f, 30.0f};
constexpr UINT16 WANTED_SUBTYPE_ANY = 131;
constexpr UINT32 REGION_PAIR_STAYS = 13;
constexpr INT32 REGION_DRAIN_SPARED_A = 9;
constexpr INT32 REGION_DRAIN_SPARED_B = 10;
constexpr UINT32 STORY_FLAG_NPC = 66;
constexpr UINT32 FACT_STORY_FLAG_DONE = 678;

// Quotes of recruited NPCs.
constexpr INT32 QUOTE_STAYS = 83;
constexpr INT32 QUOTE_DISMISSED = 69;
constexpr INT32 QUOTE_DISLIKES_REGION = 86;
constexpr INT32 QUOTE_GRUMBLE_A = 87;
constexpr INT32 QUOTE_GRUMBLE_B = 88;
constexpr INT32 QUOTE_PAIR_A_LEAVES = 103; // NPC 16 without its partner
constexpr INT32 QUOTE_PAIR_B_LEAVES = 108; // NPC 17 without its partner
constexpr INT32 QUOTE_STORY_FLAG = 44;

// Game texts.
constexpr UINT32 TEXT_DISMISSED_DEAD = 2004;
constexpr UINT32 TEXT_NO_ROOM_TO_LEAVE = 2005;
constexpr UINT32 TEXT_ITEMS_RETURNED = 509;
constexpr UINT32 TEXT_ITEMS_DROPPED = 510;

// A row's position matters as much as its contents: RegionRowOf returns it, ubRegionDone is
// indexed by it, and two constants below name rows 12 and 13. Reordering the rows would tie
// visited marks to other regions.
struct RegionRow
{
    // Spoken on a first visit by a member who does not mind the region, and as the objection in
    // WarnBeforeLevelChange by one who does.
    INT32 iQuote;
    INT32 iRegion;
    UINT32 uiMask;
};
// Per region: the first-visit line and the dislike bit of uiRegionMask.
constexpr RegionRow REGION_TABLE[] = {
    {70, 2, 0x1},    {71, 3, 0x2},    {80, 4, 0x400},   {72, 5, 0x4},    {73, 7, 0x8},
    {77, 8, 0x80},   {76, 9, 0x40},   {75, 10, 0x20},   {74, 11, 0x10},  {78, 12, 0x100},
    {81, 13, 0x800}, {79, 14, 0x200}, {77, 15, 0x1000}, {82, 6, 0x2000},
};
// Rows 12 and 13 hold regions 15 and 6. RegionCheckSlot marks them visited without a line, while
// their quotes still serve as objections to travelling there.
constexpr INT32 ROW_NO_FIRST_LINE_A = 12;
constexpr INT32 ROW_NO_FIRST_LINE_B = 13;

// Gives a row index, not a region number: region 13 is in row 10 and region 6 in row 13. A region
// outside the table gives -1, which callers must rule out before indexing.
INT32 RegionRowOf(INT32 iRegion)
{
    for (INT32 i = 0; i < INT32(std::size(REGION_TABLE)); ++i)
    {
        if (REGION_TABLE[i].iRegion == iRegion)
            return i;
    }
    return -1;
}

INT32 RegionOfLevel(INT32 iLevel)
{
    return GetLevelServices().GetLevelRegion(iLevel);
}

INT32 CurrentRegion()
{
    return RegionOfLevel(gStatus.iCurrentLevel);
}

// Base test of the slot helpers. SlotHasHP and SlotAble build on it, so they also answer false
// while gStatus.Char is null.
bool SlotOccupied(INT32 iSlot)
{
    const XCharRecord* pX = PartyXChar(iSlot);
    return pX != nullptr && pX->fOccupied != 0 && gStatus.Char != nullptr;
}

bool SlotHasHP(INT32 iSlot)
{
    return SlotOccupied(iSlot) && gStatus.Char[iSlot].uiHP > 0;
}

// Needs hit points as well as a worst condition below 15. NPCPresentInParty looks at the condition
// without the hit points, so the two tests are not interchangeable.
bool SlotAble(INT32 iSlot)
{
    return SlotHasHP(iSlot) && gStatus.Char[iSlot].uiWorstCondition < ABLE_BELOW;
}

// Null stands for a slot without a record or an index that names no node. Occupancy is not tested
// here, so callers combine this with one of the slot tests.
NPCNode* SlotNode(INT32 iSlot)
{
    const XCharRecord* pX = PartyXChar(iSlot);
    return pX != nullptr ? NPCNodeByIndex(pX->iNPCIndex) : nullptr;
}

// Takes the character's address without a check: the caller must have a valid slot and a non-null
// gStatus.Char.
void Say(INT32 iSlot, INT32 iQuote)
{
    GetConversationServices().PlayPCQuote(&gStatus.Char[iSlot], iQuote, 0, 0, QUOTE_VOLUME);
}

// Leaving is a request: input is locked first, then the command is queued with the slot as its
// argument. The member is still in the party when this returns, so callers can go on using the
// slot and its node.
void AskToLeave(INT32 iSlot)
{
    ConversationServices& conversation = GetConversationServices();
    conversation.LockPlayerInput();
    conversation.QueueScriptCommand(STORY_EVENT_NPC_LEAVES, UINT32(iSlot));
}

// NPC uiNPC is in slot 0 or 1 with worst condition below 15.
bool PartnerWithParty(UINT32 uiNPC)
{
    for (INT32 iSlot = 0; iSlot < RECRUITED_SLOTS; ++iSlot)
    {
        const NPCNode* pNode = SlotNode(iSlot);
        if (SlotOccupied(iSlot) && pNode != nullptr && pNode->ubNPCDBaseID == uiNPC &&
            gStatus.Char[iSlot].uiWorstCondition < ABLE_BELOW)
            return true;
    }
    return false;
}

// The quote NPC 16 or 17 says when its partner is missing; 0 for any other.
INT32 PairLeavingQuote(const NPCNode* pNode)
{
    // A partner who is in the party but has a worst condition of 15 or more counts as missing, so
    // the other one gets its leaving quote.
    if (pNode->ubNPCDBaseID == NPC_PAIR_B && !PartnerWithParty(NPC_PAIR_A))
        return QUOTE_PAIR_B_LEAVES;
    if (pNode->ubNPCDBaseID == NPC_PAIR_A && !NPCPresentInParty(NPC_PAIR_B))
        return QUOTE_PAIR_A_LEAVES;
    return 0;
}

// A game text with a character's name (copied out of its packed record).
void PrintText(UINT32 uiText, const PCRecord* pPC)
{
    // The extra element stays zero and ends the text even when the name fills its whole field.
    char16_t wzName[sizeof(PCRecord::wszName) / sizeof(char16_t) + 1] = {};
    std::memcpy(wzName, pPC->wszName, sizeof(pPC->wszName));
    const WideString text = FormatToWideString(GameTextOrEmpty(uiText), wzName);
    GetMainScreenServices().MGSTextBoxAddMessage(0, text.c_str(), -1, -1, false);
}

void PrintText(UINT32 uiText, const char* zName)
{
    const WideString text = FormatToWideString(GameTextOrEmpty(uiText), zName);
    GetMainScreenServices().MGSTextBoxAddMessage(0, text.c_str(), -1, -1, false);
}

// Species 0 is a valid result, so success is reported through pfFound; a return of 0 says nothing
// by itself.
UINT32 SpeciesOfNPC(UINT32 uiNPC, bool* pfFound)
{
    for (UINT32 uiSpecies = 0; uiSpecies < gXStatus.uiMonstersInDatabase; ++uiSpecies)
    {
        const MonsterDBRecord* pSpecies = MonsterDBFromSpecies(uiSpecies);
        if (pSpecies != nullptr && (pSpecies->ubFlags & MONSTER_FLAG_IS_NPC) &&
            pSpecies->ubNPCIndex == uiNPC)
        {
            *pfFound = true;
            return uiSpecies;
        }
    }
    *pfFound = false;
    return 0;
}

// The result says that there was an item, not where it went: a dropped item also gives true.
// Callers clear the source on true, otherwise the item would exist twice. The flags are raised but
// not lowered here, so one pair can gather the outcome of many items.
bool GiveBack(PCItem* pItem, bool* pfInInventory, bool* pfDropped)
{
    if (PCItemIsEmpty(*pItem))
        return false;
    if (GiveItemToParty(pItem, false))
        *pfInInventory = true;
    else
        *pfDropped = true;
    return true;
}
} // namespace

// The species record of an NPC's monsters (first species flagged NPC with its
// index); false when the database has none.
bool NPCSpecies(UINT32 uiNPC, UINT32* puiSpecies)
{
    bool fFound = false;
    *puiSpecies = SpeciesOfNPC(uiNPC, &fFound);
    return fFound;
}

// Builds a character from the NPC's database entry in order of dependence: base values and items,
// then modifiers and derived stats, then spells, and finally current values from their maxima. For
// a null node, one without data or one that is not recruitable, pRec is left untouched.
bool BuildRPCRecord(const NPCNode* pNode, PCRecord* pRec)
{
    if (pNode == nullptr || pNode->pNPCData == nullptr || pNode->pNPCData->fRecruitable == 0)
        return false;
    const NPCDBEntry& D = *pNode->pNPCData;
    // Must come first: the -1 values and the cleared items set below would be lost under it.
    std::memset(pRec, 0, sizeof(PCRecord));
    pRec->iAppearanceState = -1;
    pRec->iPersonality = -1;
    for (PCItem& item : pRec->EquippedItem)
        ClearPCItemRecord(&item);
    for (PCItem& item : pRec->CarriedItem)
        ClearPCItemRecord(&item);
    // Both name fields are as long as the record's; packed, so copied bytewise.
    static_assert(sizeof(D.zFirstName) == sizeof(pRec->wszName));
    static_assert(sizeof(D.zFullName) == sizeof(pRec->wszFullName));
    std::memcpy(pRec->wszName, D.zFirstName, sizeof(pRec->wszName));
    std::memcpy(pRec->wszFullName, D.zFullName, sizeof(pRec->wszFullName));
    pRec->iProfession = D.iProfession;
    pRec->iFirstProfession = D.iProfession;
    // The profession indexes an array, so a value outside it skips the level entry, though
    // iProfession still keeps it. A negative level counts as 0.
    if (D.iProfession >= 0 &&
        D.iProfession < INT32(sizeof(pRec->uiProfessionLevel) / sizeof(UINT32)))
        pRec->uiProfessionLevel[D.iProfession] = UINT32(std::max(D.iLevel, 0));
    pRec->iRace = D.iRace;
    pRec->iGender = D.bGender;
    pRec->iPortrait = D.iPortrait;
    for (UINT32 s = 0; s < NPC_EQUIPMENT_SLOTS; ++s)
    {
        // Both the used flag and a number other than -1 are required; item number 0 passes as an
        // item.
        if (D.sEquippedUsed[s] != 0 && D.sEquipped[s] != -1)
            InitNewItem(&pRec->EquippedItem[s], UINT32(D.sEquipped[s]), true, true, false);
    }
    for (UINT32 s = 0; s < NPC_CARRIED_SLOTS; ++s)
    {
        if (D.sCarriedUsed[s] != 0 && D.sCarried[s] != -1)
            InitNewItem(&pRec->CarriedItem[s], UINT32(D.sCarried[s]), true, true, false);
    }
    for (UINT32 a = 0; a < NPC_ATTRIBUTES; ++a)
        pRec->Attribute[a].uiBase = UINT32(D.iAttributes[a]);
    for (UINT32 k = 0; k < NPC_SKILLS; ++k)
        pRec->Skill[k].uiBase = UINT32(D.iSkills[k]);
    // These calls build on each other and on the values above: level and equipment modifiers have
    // to be in place before the totals are rebuilt, and the stats follow from those totals.
    SetCharacterLevel(pRec, UINT32(std::max(D.iLevel, 0)));
    SumEquipmentMods(pRec, &pRec->EquipmentMods);
    RebuildTotalMods(pRec);
    CharStatCategory(pRec);
    RecalcCharSkillAccess(pRec);
    UpdateCharacterStats(pRec);
    CombatServices& combat = GetCombatServices();
    // Spell numbers start at 1 and the entry's flags at 0: spell 1 reads ubSpells[0] and spell 113
    // reads ubSpells[112]. The profession test is given the record, so the profession must already
    // be filled in.
    for (UINT32 n = 1; n <= NPC_SPELLS; ++n)
    {
        if (D.ubSpells[n - 1] != 0 && combat.SpellAllowedForProfession(pRec, n))
            combat.LearnSpell(pRec, n, false);
        else
            pRec->iSpellStatus[n] = 0;
    }
    // The maxima were zeroed by the memset, so these copies have to wait until the stats are
    // worked out; made earlier, the character would start with nothing.
    pRec->uiHP = pRec->uiHPMax;
    pRec->uiStamina = pRec->uiStaminaMax;
    for (UINT32 r = 0; r < SPELL_REALMS; ++r)
        pRec->iSPLeft[r] = pRec->iSPMax[r];
    return true;
}

// Moves an NPC from the world into the party. The node needs a character record in pPCData
// beforehand; without one, or when AddCharacterToParty gives a negative slot, the result is false
// and the node's flags are unchanged.
bool RecruitNPC(NPCNode* pNode)
{
    if (pNode == nullptr || pNode->pNPCData == nullptr || pNode->pNPCData->fRecruitable == 0 ||
        pNode->pPCData == nullptr)
        return false;
    const INT32 iSlot = AddCharacterToParty(pNode->pPCData, pNode->ubTableIndex);
    if (iSlot < 0)
        return false;
    PCRecord* pPC = &gStatus.Char[iSlot];
    for (SkillRecord& skill : pPC->Skill)
    {
        if (skill.uiBase > 0)
            skill.fUsed = 1;
    }
    RecalcCharSkillAccess(pPC);
    if (MonsterInfoEntry* pMonster = NPCMonsterInfo(pNode))
    {
        // The conditions are copied before the monster goes, as there is nothing to read them from
        // afterwards. An NPC without a monster skips both steps.
        CopyMonsterConditionsToChar(pPC, pMonster);
        RemoveMonster(MonsterIndex(__LINE__, __FILE__, pMonster->uiMonsterID, false), true);
    }
    // The node's half of the link between slot and NPC: RecruitedNPCFaction accepts a node when
    // fInParty is set and ubPartySlot names the slot asked about.
    pNode->ubPartySlot = UINT8(iSlot);
    pNode->fInParty = 1;
    pNode->fHasMonster = 0;
    pNode->fMoveOn = 0;
    pNode->fPendingPlacement = 0;
    // Removing its monster unbound the node; a party member stays bound.
    pNode->fBound = 1;
    ConversationServices& conversation = GetConversationServices();
    // The pointer is cleared after the free and before the load, so the node does not keep a freed
    // script if the load sets none.
    if (pNode->pScript != nullptr)
        conversation.FreeNPCScript(pNode->pScript);
    pNode->pScript = nullptr;
    conversation.LoadNPCScript(pNode);
    const UINT8 ubRace = UINT8(pNode->pNPCData->iRace & 0xFF);
    // Races 11 to 15 are noted once each, with 0 marking a free entry. A second recruit of race 12
    // adds nothing, and a new race is not noted when the array has no free entry.
    if (ubRace >= JOINED_RACE_FIRST && ubRace <= JOINED_RACE_LAST)
    {
        UINT8* pRaces = gStatus.ubRecruitedNPCRace;
        const size_t uiCount = std::size(gStatus.ubRecruitedNPCRace);
        if (std::find(pRaces, pRaces + uiCount, ubRace) == pRaces + uiCount)
        {
            UINT8* pEmpty = std::find(pRaces, pRaces + uiCount, UINT8(0));
            if (pEmpty != pRaces + uiCount)
                *pEmpty = ubRace;
        }
    }
    return true;
}

// Looks for a reason to refuse and answers true when it finds none. Dislike is judged by the
// party's present region, so an NPC who refuses here may accept elsewhere.
bool NPCWillJoin(const NPCNode* pNode)
{
    if (pNode == nullptr || pNode->pNPCData == nullptr || pNode->pNPCData->fRecruitable == 0)
        return false;
    if (NPCDislikesRegion(pNode, CurrentRegion()))
        return false;
    struct Refusal
    {
        UINT32 uiNPC;
        UINT32 uiFact;
        // Gives the direction of the fact: NPC 43 refuses once fact 139 is true, while NPC 79
        // refuses until fact 525 is true.
        bool fRefusesWhenSet;
    };
    static constexpr Refusal REFUSALS[] = {
        {43, 139, true}, {79, 525, false}, {74, 423, false}, {16, 191, true}, {17, 191, true},
    };
    for (const Refusal& refusal : REFUSALS)
    {
        if (pNode->ubNPCDBaseID == refusal.uiNPC &&
            CheckFact(refusal.uiFact) == refusal.fRefusesWhenSet)
            return false;
    }
    const UINT32 uiMinLevel = pNode->pNPCData->ubMinPartyLevel;
    if (uiMinLevel > 0)
    {
        UINT32 uiSum = 0;
        UINT32 uiCount = 0;
        for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
        {
            if (!SlotAble(iSlot))
                continue;
            uiSum += gStatus.Char[iSlot].uiExpLevel;
            ++uiCount;
        }
        // Integer mean over the able members: levels 5, 6 and 6 sum to 17 and give 5, which fails
        // a minimum of 6. With nobody able the mean is taken as 0, which avoids dividing by zero
        // and refuses.
        const UINT32 uiMean = uiCount == 0 ? 0 : uiSum / uiCount;
        if (uiMean < uiMinLevel)
            return false;
    }
    return true;
}

// Present here also means able: an NPC whose worst condition is 15 or more is reported absent.
// EvaluateFact takes facts such as 189 and 209 from this answer.
bool NPCPresentInParty(UINT32 uiNPC)
{
    for (INT32 iSlot = 0; iSlot < RECRUITED_SLOTS; ++iSlot)
    {
        if (!SlotOccupied(iSlot))
            continue;
        const NPCNode* pNode = SlotNode(iSlot);
        if (pNode != nullptr && pNode->ubNPCDBaseID == uiNPC &&
            gStatus.Char[iSlot].uiWorstCondition < ABLE_BELOW)
            return true;
    }
    return false;
}

// Counts occupied slots whatever the condition of their members, so a dead recruit counts here but
// not in NPCPresentInParty.
INT32 RecruitedNPCCount()
{
    return (SlotOccupied(0) ? 1 : 0) + (SlotOccupied(1) ? 1 : 0);
}

INT32 RecruitedNPCFaction(INT32 iSlot)
{
    if (iSlot < 0 || iSlot >= RECRUITED_SLOTS || !SlotOccupied(iSlot))
        return 0;
    // A player's character in the slot names no node of its own: only a
    // node that holds this slot is the slot's NPC.
    const NPCNode* pNode = SlotNode(iSlot);
    if (pNode == nullptr || pNode->fInParty == 0 || pNode->ubPartySlot != iSlot ||
        pNode->pNPCData == nullptr)
        return 0;
    return pNode->pNPCData->ubFaction;
}

// Starts 1000 off the camera's second coordinate, turns 45 degrees from its heading and tries the
// widths 10, 20 and 30, taking the first that yields a spot. The slot and the flag have no
// influence. pOut may be null, and it is left alone on failure.
bool FindSpotNearParty(INT32, bool, Vector3* pOut)
{
    WorldServices& world = GetWorldServices();
    float camera[3] = {0.0f, 0.0f, 0.0f};
    world.GetGDCameraPosition(camera);
    const Vector3 start{camera[0], camera[1] - SPOT_DROP, camera[2]};
    const float flHeading = world.GetGDCameraHeading() + SPOT_TURN;
    for (float flWidth : SPOT_WIDTHS)
    {
        Vector3 spot{0, 0, 0};
        if (world.OctreeFindFreeSpotsWithin(start, flHeading, SPOT_DISTANCE, flWidth, &spot) != 0)
        {
            if (pOut != nullptr)
                *pOut = spot;
            return true;
        }
    }
    return false;
}

bool FindSpotNearParty(INT32 iSlot)
{
    return FindSpotNearParty(iSlot, false, nullptr);
}

// The worst condition decides first. A dead member's items go to the party before it is removed,
// and one at 19 is removed without that step. Neither needs room to stand, so both cases come
// before the search for a spot.
void DismissNPC(INT32 iSlot)
{
    if (iSlot < 0 || iSlot >= RECRUITED_SLOTS || !SlotOccupied(iSlot))
        return;
    PCRecord* pPC = &gStatus.Char[iSlot];
    const UINT32 w = pPC->uiWorstCondition;
    if (w == CONDITION_DEAD)
    {
        PrintText(TEXT_DISMISSED_DEAD, pPC);
        ReleaseAllItemsToParty(pPC);
        RemoveCharacterFromParty(iSlot, false);
        return;
    }
    if (w == CONDITION_GONE)
    {
        RemoveCharacterFromParty(iSlot, false);
        return;
    }
    // Used as a yes-or-no test. The spot itself is discarded, and NPCLeavesParty searches again
    // when the member goes.
    if (!FindSpotNearParty(iSlot))
    {
        PrintText(TEXT_NO_ROOM_TO_LEAVE, pPC);
        return;
    }
    NPCNode* pNode = SlotNode(iSlot);
    if (pNode != nullptr && NPCDislikesRegion(pNode, CurrentRegion()))
    {
        // In a disliked region an able member refuses to be left behind and stays, while one at 15
        // to 17 is marked to move on and asked to leave.
        if (w < ABLE_BELOW)
        {
            Say(iSlot, QUOTE_STAYS);
            return;
        }
        pNode->fMoveOn = 1;
        AskToLeave(iSlot);
        return;
    }
    if (w < ABLE_BELOW)
        Say(iSlot, QUOTE_DISMISSED);
}

// Turns a party member back into an NPC of the world: find a spot, copy the character into the
// node, free the script, empty the slot, create the monster, return items, start the timer. A dead
// member or fNoSpawn means no monster. The first flag is unused.
bool NPCLeavesParty(INT32 iSlot, bool, bool fNoSpawn, bool fPacified)
{
    const XCharRecord* pX = PartyXChar(iSlot);
    if (pX == nullptr || iSlot >= RECRUITED_SLOTS || pX->iNPCIndex == -1)
        return false;
    Vector3 spot{0, 0, 0};
    if (!fNoSpawn && !FindSpotNearParty(iSlot, false, &spot))
    {
        // No free spot: the monster stands where the search started.
        float camera[3] = {0.0f, 0.0f, 0.0f};
        GetWorldServices().GetGDCameraPosition(camera);
        spot = Vector3{camera[0], camera[1] - SPOT_DROP, camera[2]};
    }
    NPCNode* pNode = NPCNodeByIndex(pX->iNPCIndex);
    if (pNode == nullptr)
        return false;
    // The record is allocated when the node has none and overwritten otherwise. The copy must
    // precede the clearing of the slot, because the steps after that read the character from here.
    if (pNode->pPCData == nullptr)
        pNode->pPCData = new PCRecord();
    *pNode->pPCData = gStatus.Char[iSlot];
    pNode->fInParty = 0;
    if (pNode->pScript != nullptr)
        GetConversationServices().FreeNPCScript(pNode->pScript);
    pNode->pScript = nullptr;
    RemoveCharacterFromParty(iSlot, false);
    std::memset(&gStatus.Char[iSlot], 0, sizeof(PCRecord));
    std::memset(&gStatus.XChar[iSlot], 0, sizeof(XCharRecord));
    std::memset(&gXStatus.RPC[iSlot], 0, sizeof(RPCRecord));
    // Index 0 names a real node, so the zeroed slot needs -1 to stand for no NPC; the test at the
    // top of this function depends on it.
    gStatus.XChar[iSlot].iNPCIndex = -1;

    const PCRecord& pc = *pNode->pPCData;
    if (pc.uiWorstCondition != CONDITION_DEAD && !fNoSpawn)
    {
        UINT32 uiSpecies = 0;
        if (!NPCSpecies(pNode->ubNPCDBaseID, &uiSpecies))
            return false;
        MonsterGroupEntry* pGroup = CreateGroup(uiSpecies, 1, spot, true, false, true);
        MonsterInfoEntry* pLeader =
            pGroup != nullptr ? MonsterInfoFromID(__LINE__, __FILE__, pGroup->uiLeaderID, false)
                              : nullptr;
        if (pLeader != nullptr)
        {
            CopyCharConditionsToMonster(&pc, pLeader->uiMonsterID);
            if (pLeader->uiCondition[CONDITION_LASTING_SLOT] == LASTING)
            {
                // Taken into locals because std::min works on references, which cannot bind to
                // fields of a packed record. Stamina 80 with a maximum of 60 gives 60.
                const UINT32 uiStamina = pc.uiStamina;
                const UINT32 uiStaminaMax = pc.uiStaminaMax;
                pLeader->uiStamina = std::min(uiStamina, uiStaminaMax);
            }
        }
        if (pGroup != nullptr && fPacified)
        {
            GetCombatServices().SetGroupDisposition(pGroup, DISP_NEUTRAL, false);
            pGroup->fPacified = 1;
        }
    }
    GetMainScreenServices().MGSSetDirty(0xFFFFFFFFu);
    // Runs after the slot is emptied, so the items go to a party without the leaver, and it works
    // on the node's copy of the character.
    ReturnUnwantedItems(pNode, pNode->pPCData);
    pNode->fJustLeft = 1;
    pNode->iLeftTimer = 0;
    pNode->fMoveOn = 1;
    return true;
}

// Goes through worn items, then carried ones, and hands over what NPCWantsItem does not claim. An
// unwanted item that cannot be taken off stays with the NPC. The messages wait until after the
// loops, so each outcome is reported at most once.
void ReturnUnwantedItems(NPCNode* pNode, PCRecord* pRec)
{
    if (pNode == nullptr || pRec == nullptr)
        return;
    bool fInInventory = false;
    bool fDropped = false;
    for (INT32 s = 0; s < INT32(std::size(pRec->EquippedItem)); ++s)
    {
        PCItem* pItem = &pRec->EquippedItem[s];
        if (PCItemIsEmpty(*pItem) || !EquippedItemRemovable(pRec, s) || NPCWantsItem(pNode, pItem))
            continue;
        if (GiveBack(pItem, &fInInventory, &fDropped))
            ClearPCItemRecord(pItem);
    }
    for (PCItem& item : pRec->CarriedItem)
    {
        if (PCItemIsEmpty(item) || NPCWantsItem(pNode, &item))
            continue;
        if (GiveBack(&item, &fInInventory, &fDropped))
            ClearPCItemRecord(&item);
    }
    const std::string name = NPCLogName(pNode);
    if (fInInventory)
        PrintText(TEXT_ITEMS_RETURNED, name.c_str());
    if (fDropped)
        PrintText(TEXT_ITEMS_DROPPED, name.c_str());
}

bool NPCWantsItem(const NPCNode* pNode, const PCItem* pItem)
{
    if (pNode == nullptr || pNode->pNPCData == nullptr || pItem == nullptr)
        return false;
    for (size_t w = 0; w < sizeof(NPCDBRecord::sWantedItems) / sizeof(INT16); ++w)
    {
        const INT16 sWanted = pNode->pNPCData->sWantedItems[w];
        if (sWanted <= 0)
            continue;
        // Entries hold the item number plus 1, which leaves 0 free for an unused entry: 579 stands
        // for item 578.
        const INT32 iWanted = sWanted - 1;
        // Matches the same item number, or two items that are both of subtype 131. One wanted
        // entry of that subtype therefore covers the whole subtype.
        const bool fMatch =
            iWanted == pItem->iItemNo ||
            (ItemSubtype(pItem) == WANTED_SUBTYPE_ANY && ItemRecord(iWanted) != nullptr &&
             ItemRecord(iWanted)->usSubtype == WANTED_SUBTYPE_ANY);
        if (!fMatch)
            continue;
        PCRecord* pPC = NPCNodePC(pNode);
        // With a count of two the item is not wanted, with one it is. The first matching entry
        // settles the answer and later entries are not looked at.
        if (pPC != nullptr && PCCountItem(pPC, pItem->iItemNo, nullptr, true) > 1)
            return false;
        return true;
    }
    return false;
}

// The time since leaving is summed up from t, while charm and intimidation compare a stored start
// with uiGameSeconds. The limits must be exceeded: a charm begun at 1000 still holds at 44200 and
// ends at 44201.
void UpdateNPCTimers(UINT32 t)
{
    for (INT32 i = 0; i < NPCTableCount(); ++i)
    {
        NPCNode* pNode = NPCNodeByIndex(i);
        if (pNode == nullptr)
            continue;
        if (pNode->fJustLeft != 0)
        {
            pNode->iLeftTimer = INT32(UINT32(pNode->iLeftTimer) + t);
            if (UINT32(pNode->iLeftTimer) > JUST_LEFT_FOR)
                pNode->fJustLeft = 0;
        }
        if (pNode->fCharmed != 0 && gStatus.uiGameSeconds - pNode->uiCharmTime > CHARM_LASTS)
            pNode->fCharmed = 0;
        if (pNode->fIntimidated != 0 &&
            gStatus.uiGameSeconds - pNode->uiIntimidateTime > CHARM_LASTS)
            pNode->fIntimidated = 0;
    }
}

// Opens a new region check: stamps the time, raises the pending flag and lifts the penalty left
// from before. UpdateNPCRegionReactions judges the region later.
void StartRegionCheck()
{
    gStatus.uiLastLevelEntryTime = gStatus.uiGameSeconds;
    gStatus.fRegionCheckPending = 1;
    for (INT32 iSlot = 0; iSlot < RECRUITED_SLOTS; ++iSlot)
    {
        if (!SlotHasHP(iSlot))
            continue;
        if (NPCNode* pNode = SlotNode(iSlot))
            pNode->fUnhappy = 0;
        // ApplyNPCRegionPenalty reads this flag, so it is lowered before the modifiers are worked
        // out again.
        gStatus.XChar[iSlot].ubNPCFlag = 0;
        UpdateCharacterConditionMods(iSlot);
    }
}

// The flag lives in the slot's XCharRecord, not in the character, so the slot is found from the
// record first. Without an XCharRecord, or with the flag at 0, the modifiers stay as they are.
void ApplyNPCRegionPenalty(const PCRecord* pPC, ModifierRecord* pMods)
{
    INT32 iSlot = PartyBlockSlot(pPC);
    const XCharRecord* pXChar = PartyXChar(iSlot);
    if (pXChar == nullptr || pXChar->ubNPCFlag == 0)
        return;
    for (UINT32 a = 0; a < ATTR_COUNT; ++a)
        AddModValue(pMods, MOD_FIRST_ATTRIBUTE + a, NPC_REGION_PENALTY);
    for (UINT32 s = 0; s < SKILL_COUNT; ++s)
        AddModValue(pMods, MOD_FIRST_SKILL + s, NPC_REGION_PENALTY);
}

// A region without a row is disliked by nobody. Otherwise one bit decides: regions 3 and 7 have
// the masks 0x2 and 0x8, so a uiRegionMask of 0xA dislikes both.
bool NPCDislikesRegion(const NPCNode* pNode, INT32 iRegion)
{
    const INT32 iRow = RegionRowOf(iRegion);
    if (pNode == nullptr || pNode->pNPCData == nullptr || iRow < 0)
        return false;
    return (pNode->pNPCData->uiRegionMask & REGION_TABLE[iRow].uiMask) != 0;
}

namespace
{
// The story flag the conversation code raises: its slot is drained once
// outside the regions that spare it.
void StoryFlagStep()
{
    if (gStatus.fNPCStoryFlag == 0)
        return;
    const NPCNode* pNode = NPCNodeFromID(STORY_FLAG_NPC);
    // With NPC 66 dead the flag is dropped: nobody is drained and fact 678 is not set.
    if (pNode != nullptr && pNode->usDead != 0)
    {
        gStatus.fNPCStoryFlag = 0;
        return;
    }
    const INT32 iRegion = CurrentRegion();
    if (iRegion == REGION_DRAIN_SPARED_A || iRegion == REGION_DRAIN_SPARED_B)
        return;
    const INT32 iSlot = gStatus.iStorySlot;
    if (iSlot >= 0 && iSlot < INT32(MAX_CHARS) && gStatus.Char != nullptr)
    {
        if (gStatus.Char[iSlot].iGender == 0)
            Say(iSlot, QUOTE_STORY_FLAG);
        AddCharCondition(iSlot, CONDITION_DRAINED, LASTING, 0, false, true);
    }
    gStatus.fNPCStoryFlag = 0;
    SetFact(FACT_STORY_FLAG_DONE, 1, false);
}

// One recruited NPC at the region check; false while it lies unable.
bool RegionCheckSlot(INT32 iSlot, INT32 iRow)
{
    NPCNode* pNode = SlotNode(iSlot);
    const UINT32 w = gStatus.Char[iSlot].uiWorstCondition;
    // The result tells whether this slot is finished with the check. A slot without a node or at
    // 18 and above counts as finished, so it cannot hold the check open, whereas 15 to 17 gives
    // false.
    if (pNode == nullptr || w >= CONDITION_DEAD)
        return true;
    if (w >= ABLE_BELOW)
    {
        pNode->fUnhappy = 1;
        return false;
    }
    const INT32 iRegion = CurrentRegion();
    // Comes before the visited mark, so an NPC asked to leave here does not use up its first-visit
    // line. In region 13 a lone partner is left in peace.
    if (iRegion != INT32(REGION_PAIR_STAYS))
    {
        const INT32 iQuote = PairLeavingQuote(pNode);
        if (iQuote != 0)
        {
            Say(iSlot, iQuote);
            AskToLeave(iSlot);
            return true;
        }
    }
    const bool fDislikes = NPCDislikesRegion(pNode, iRegion);
    if (pNode->ubRegionDone[iRow] == 0)
    {
        // Marked even when no line is spoken, as in a disliked region or for rows 12 and 13.
        pNode->ubRegionDone[iRow] = 1;
        if (!fDislikes && iRow != ROW_NO_FIRST_LINE_A && iRow != ROW_NO_FIRST_LINE_B)
            Say(iSlot, REGION_TABLE[iRow].iQuote);
    }
    if (fDislikes)
    {
        // Flag, time and modifiers belong together: the flag switches on the penalty and lets
        // NPCRegionGrumbles pick this member, and the time is where its wait begins.
        gStatus.XChar[iSlot].ubNPCFlag = 1;
        pNode->uiRegionTime = gStatus.uiGameSeconds;
        UpdateCharacterConditionMods(iSlot);
        Say(iSlot, QUOTE_DISLIKES_REGION);
    }
    pNode->fUnhappy = 0;
    return true;
}
} // namespace

// Combat and rest put off everything here. StoryFlagStep comes before the pending test because it
// depends on a flag of its own and has to run when no region check is open.
void UpdateNPCRegionReactions()
{
    if (gXStatus.fCombatMode != 0 || gXStatus.fResting != 0)
        return;
    StoryFlagStep();
    // The wait must be exceeded: after an entry at 1000 the check first runs at 1061.
    if (gStatus.fRegionCheckPending == 0 ||
        gStatus.uiGameSeconds - gStatus.uiLastLevelEntryTime <= REGION_CHECK_AFTER)
        return;
    const INT32 iRow = RegionRowOf(CurrentRegion());
    if (iRow < 0)
    {
        gStatus.fRegionCheckPending = 0;
        return;
    }
    bool fAllDone = true;
    for (INT32 iSlot = 0; iSlot < RECRUITED_SLOTS; ++iSlot)
    {
        if (SlotHasHP(iSlot) && !RegionCheckSlot(iSlot, iRow))
            fAllDone = false;
    }
    if (fAllDone)
        gStatus.fRegionCheckPending = 0;
}

// Speaks for members whom RegionCheckSlot flagged as disliking the region. It also stamped
// uiRegionTime, so the first chance to grumble comes more than 360 game seconds later.
void NPCRegionGrumbles()
{
    for (INT32 iSlot = 0; iSlot < RECRUITED_SLOTS; ++iSlot)
    {
        if (!SlotHasHP(iSlot) || gStatus.XChar[iSlot].ubNPCFlag == 0)
            continue;
        NPCNode* pNode = SlotNode(iSlot);
        if (pNode == nullptr || gStatus.uiGameSeconds - pNode->uiRegionTime <= GRUMBLE_AFTER)
            continue;
        if (Random(2) == 0)
        {
            pNode->uiRegionTime = gStatus.uiGameSeconds + GRUMBLE_PUT_OFF_STEP * Random(6);
            continue;
        }
        Say(iSlot, Random(2) == 0 ? QUOTE_GRUMBLE_A : QUOTE_GRUMBLE_B);
        pNode->uiRegionTime = gStatus.uiGameSeconds;
    }
}

// Gives able members a chance to object before travel. True means that one did: the warning
// command is queued with the new level as its argument and the party is halted.
bool WarnBeforeLevelChange(INT32 iNewLevel)
{
    bool fObjected = false;
    const INT32 iNewRegion = RegionOfLevel(iNewLevel);
    const INT32 iRegion = CurrentRegion();
    for (INT32 iSlot = 0; iSlot < RECRUITED_SLOTS; ++iSlot)
    {
        const NPCNode* pNode = SlotNode(iSlot);
        if (!SlotAble(iSlot) || pNode == nullptr)
            continue;
        // Objects to a change for the worse, so a move between two disliked regions passes in
        // silence. A dislike also proves that the new region has a row, so the index below cannot
        // be -1.
        if (NPCDislikesRegion(pNode, iNewRegion) && !NPCDislikesRegion(pNode, iRegion))
        {
            Say(iSlot, REGION_TABLE[RegionRowOf(iNewRegion)].iQuote);
            fObjected = true;
        }
        // RegionCheckSlot spares the pair in region 13, so a lone partner raises its objection
        // when the party is about to leave it.
        if (iRegion == INT32(REGION_PAIR_STAYS))
        {
            const INT32 iQuote = PairLeavingQuote(pNode);
            if (iQuote != 0)
            {
                Say(iSlot, iQuote);
                fObjected = true;
            }
        }
    }
    if (fObjected)
    {
        GetConversationServices().QueueScriptCommand(STORY_EVENT_TRAVEL_WARNING, UINT32(iNewLevel));
        GetWorldServices().HaltPartyMovement();
    }
    return fObjected;
}

// Follows up WarnBeforeLevelChange: movement resumes, and able members who dislike the new region
// are asked to leave. PairLeavingQuote serves as a test here, and its quote is not spoken.
void NPCsLeaveOnLevelChange(INT32 iNewLevel)
{
    GetWorldServices().ResumePartyMovement();
    const INT32 iNewRegion = RegionOfLevel(iNewLevel);
    for (INT32 iSlot = 0; iSlot < RECRUITED_SLOTS; ++iSlot)
    {
        const NPCNode* pNode = SlotNode(iSlot);
        if (!SlotAble(iSlot) || pNode == nullptr)
            continue;
        if (NPCDislikesRegion(pNode, iNewRegion))
            AskToLeave(iSlot);
        if (PairLeavingQuote(pNode) != 0)
        {
            AskToLeave(iSlot);
            return;
        }
    }
}
