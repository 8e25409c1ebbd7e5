/*
 * Turns groups and single monsters to a new side and answers who stands against whom. An act
 * against a target runs from MakeTargetsHostile or MakeTargetHostile through
 * GetOppositeDisposition, which names the side the struck group takes, into MakeGroupHostile,
 * which writes the group, then its members, linked groups and allies. That recursion ends because
 * a group already holding the disposition returns at once. SetMonsterDisposition does the same for
 * one monster and refreshes the hostile count, which is kept in gXStatus, with the turned count in
 * s_uiTurnedInCombat. The remaining functions classify spells, orders and actions as hostile acts,
 * or compare two creatures, without changing a disposition.
 */
#include "combat/Hostility.h"

#include "combat/Combat.h"
#include "combat/CombatActions.h"
#include "combat/CombatSight.h"
#include "combat/CombatSupport.h"
#include "combat/MonsterActionChoice.h"
#include "combat/Targeting.h"
#include "game/AttributesSkills.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/PCItem.h"
#include "objects/SpellTable.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "platform/Lists.h"
#include "services/MainScreenServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"

namespace
{
constexpr UINT32 SPECIES_NEUTRAL_TO_ALL = 548;
// Relations share one scale with the dispositions: 1 opposes like hostile, 2 sides like friendly.
// MonsterVsMonsterDisposition returns both sorts mixed, so these values have to stay in step with
// DISP_HOSTILE and DISP_FRIENDLY.
constexpr INT32 RELATION_OPPOSED = 1;
constexpr INT32 RELATION_SAME = 2;
constexpr INT32 NEVER_HOSTILE_SPELL_A = 3;
constexpr INT32 NEVER_HOSTILE_SPELL_B = 41;
constexpr INT32 FIRST_HOSTILE_KIND = 3;
constexpr INT32 LAST_HOSTILE_KIND = 7;
// A species with this flag keeps out of its allies' quarrels once its group
// gave up the chase.
constexpr UINT8 SPECIES_KEEPS_OUT = 0x01;
constexpr UINT32 TEXT_GROUP_OF_ONE = 471;
constexpr UINT32 TEXT_GROUP_OF_MANY = 472;
// The disposition is added to this id: neutral gives 511, hostile 512, friendly 513.
constexpr UINT32 TEXT_FIRST_DISPOSITION = 511; // 511..513
// Compared with a strict less-than, so round numbers 0 and 1 still count as before the first
// round.
constexpr UINT32 FIRST_COMBAT_ROUNDS = 2;

// Actions of members and monsters that the hostility rules read.
constexpr INT32 CHAR_LAST_ATTACK_KIND = 3;
constexpr INT32 MONSTER_ACTION_ATTACK = 0;
constexpr INT32 MONSTER_ACTION_SPELL = 2;

// Written by UpdateHostileMonsterCount alone, so between two counts it can lag behind the
// monsters' conditions.
UINT32 s_uiTurnedInCombat = 0;

// An empty slot counts as not turned.
bool CharTurned(INT32 iSlot)
{
    const PCRecord* pPC = OccupiedChar(iSlot);
    return pPC != nullptr && CharHasCondition(pPC, COND_TURNED);
}

MonsterInfoEntry* MonsterByID(INT32 iMonsterID)
{
    // Negative ids mean no monster and must be stopped before the cast, where -1 would become a
    // huge unsigned id.
    if (iMonsterID < 0)
        return nullptr;
    return MonsterInfoFromID(__LINE__, __FILE__, UINT32(iMonsterID), false);
}

// Members that can't be resolved are passed over, so a group without one resolvable member also
// counts as wholly turned, and MakeTargetHostile then leaves it alone.
bool AllMembersTurned(const MonsterGroupEntry* pGroup)
{
    for (UINT32 i = 0; i < pGroup->uiNumMonsters; ++i)
        if (const MonsterInfoEntry* p = GroupMember(pGroup, INT32(i));
            p != nullptr && !MonsterHasCondition(p, COND_TURNED))
            return false;
    return true;
}

// The group count is read once, before the first call, so f should not rely on groups appended
// during the walk being visited.
template <typename F> void ForEachGroup(F f)
{
    const INT32 iGroups =
        gXStatus.plsMonsterGroupList != nullptr ? PLLength(gXStatus.plsMonsterGroupList) : 0;
    for (INT32 i = 0; i < iGroups; ++i)
        if (MonsterGroupEntry* pGroup = GroupInfo(static_cast<UINT32>(i)); pGroup != nullptr)
            f(pGroup);
}

// Key 0 means no alliance, and a group without a species record gets it too; callers have to test
// for 0 before comparing keys, or all such groups would be each other's allies.
INT32 AllyKey(const MonsterGroupEntry* pGroup)
{
    const MonsterDBRecord* pSpecies = GroupMonsterDB(pGroup);
    return pSpecies != nullptr ? pSpecies->iAlliedFaction : 0;
}

void AnnounceDisposition(const MonsterGroupEntry* pGroup, UINT8 ubDisposition)
{
    const UINT32 uiCount = pGroup->uiNumMonsters == 1 ? TEXT_GROUP_OF_ONE : TEXT_GROUP_OF_MANY;
    const WideString text =
        FormatToWideString(u"%s %s %s!", GroupName(pGroup).c_str(), GameTextOrEmpty(uiCount),
                           GameTextOrEmpty(TEXT_FIRST_DISPOSITION + ubDisposition));
    PrintCombatMessageIn(PALETTE_MONSTER_SOURCE, text);
}

// The groups a group is linked with: the one it follows and its followers.
std::vector<UINT32> LinkedGroupIDs(const MonsterGroupEntry* pGroup)
{
    std::vector<UINT32> ids;
    // Id 0 marks an empty link. A link to the group itself is dropped as well.
    const UINT32 uiFollowed = pGroup->uiFollowedGroupID;
    if (uiFollowed != 0 && uiFollowed != pGroup->uiGroupID)
        ids.push_back(uiFollowed);
    // All slots are scanned without stopping at a zero, so gaps between followers do no harm.
    for (UINT32 i = 0; i < MAX_FOLLOWER_GROUPS; ++i)
    {
        const UINT32 uiFollower = pGroup->uiFollowerGroupIDs[i];
        if (uiFollower != 0 && uiFollower != pGroup->uiGroupID)
            ids.push_back(uiFollower);
    }
    return ids;
}
} // namespace

// ---- turning against a source ---------------------------------------------------------------

UINT8 GetOppositeDisposition(const Source* pSource)
{
    if (pSource == nullptr)
        return DISP_NEUTRAL;
    // A member acting for the party makes its target hostile; a turned member provokes no change
    // of side.
    if (pSource->iType == SOURCE_TYPE_CHAR)
        return CharTurned(pSource->iChar) ? DISP_NEUTRAL : DISP_HOSTILE;
    if (pSource->iType != SOURCE_TYPE_MONSTER)
        return DISP_NEUTRAL;
    const MonsterInfoEntry* pMonster = MonsterByID(pSource->iMonsterID);
    if (pMonster == nullptr)
    {
        DEBUG_MSG(FormatString("GetOppositeDisposition - ERROR: checking obsolete Monster ID %d",
                               pSource->iMonsterID));
        return DISP_NEUTRAL;
    }
    if (MonsterHasCondition(pMonster, COND_TURNED))
        return DISP_NEUTRAL;
    // The target goes to the side opposite the attacker's: a blow from a friendly monster makes it
    // hostile to the party, while one from a hostile or neutral monster makes it friendly.
    return pMonster->ubDisposition == DISP_FRIENDLY ? DISP_HOSTILE : DISP_FRIENDLY;
}

// Finds the group behind the target and turns the whole group, allies included. Neutral from
// GetOppositeDisposition means the source provokes nobody.
void MakeTargetHostile(const Source* pSource, const Target* pTarget)
{
    const UINT8 ubDisposition = GetOppositeDisposition(pSource);
    if (ubDisposition == DISP_NEUTRAL || pTarget == nullptr || !TargetIsValid(pTarget))
        return;
    MonsterGroupEntry* pGroup = nullptr;
    if (pTarget->iType == TARGET_TYPE_MONSTER && pTarget->iMonsterID != -1)
    {
        const MonsterInfoEntry* pMonster = MonsterByID(pTarget->iMonsterID);
        // Striking a turned monster does not set its group against the striker.
        if (pMonster == nullptr || MonsterHasCondition(pMonster, COND_TURNED))
            return;
        pGroup = GroupFromID(pMonster->uiGroupID);
    }
    else if (pTarget->iType == TARGET_TYPE_GROUP && pTarget->iGroupID != -1)
    {
        pGroup = GroupFromID(UINT32(pTarget->iGroupID));
        // A targeted group stays as it is only when every member found is turned; one unturned
        // member is enough to turn them all.
        if (pGroup != nullptr && AllMembersTurned(pGroup))
            return;
    }
    if (pGroup == nullptr)
        return;
    MakeGroupHostile(pGroup, ubDisposition, true);
    // Tested apart from the disposition change: a group that was already on that side, for which
    // MakeGroupHostile did nothing, still has to join the fight.
    if (pGroup->fInCombat == 0)
        GroupEntersCombat(pGroup);
}

void MakeTargetsHostile(const Source* pSource, const std::vector<UINT32>& monsterIDs)
{
    // Besides saving work this covers a null source, for which the disposition is neutral, so the
    // loop below may read pSource freely.
    if (GetOppositeDisposition(pSource) == DISP_NEUTRAL)
        return;
    for (const UINT32 uiID : monsterIDs)
    {
        // A monster caught in its own area attack must not turn its own group.
        if (pSource->iType == SOURCE_TYPE_MONSTER && INT32(uiID) == pSource->iMonsterID)
            continue;
        const MonsterInfoEntry* pMonster = MonsterByID(INT32(uiID));
        if (pMonster == nullptr || pMonster->uiGroupID == 0)
            continue;
        Target target;
        target.iType = TARGET_TYPE_MONSTER;
        target.iMonsterID = INT32(uiID);
        MakeTargetHostile(pSource, &target);
    }
}

void MakeGroupHostile(MonsterGroupEntry* pGroup, UINT8 ubDisposition, bool fAllies)
{
    // The equality test is also what ends the recursion through linked groups.
    if (pGroup == nullptr || GroupAllDying(pGroup) || pGroup->ubDisposition == ubDisposition)
        return;
    const UINT8 ubOld = pGroup->ubDisposition;
    // Must be set before the linked groups are visited. If A follows B and B lists A as follower,
    // the call for A reaches B, which calls A again; A already has the new disposition and
    // returns. Set later, the two would call each other without end.
    pGroup->ubDisposition = ubDisposition;
    pGroup->fGaveUpChase = 0;
    if (GroupSeenByParty(pGroup))
        AnnounceDisposition(pGroup, ubDisposition);
    pGroup->uiDispositionTime = gStatus.uiGameSeconds;
    // A group that was neutral until now gets no recheck; one leaving the hostile or friendly side
    // does, as in SetMonsterDisposition.
    if (ubOld != DISP_NEUTRAL)
        RecheckActionsOnGroup(INT32(pGroup->uiGroupID), true);
    for (UINT32 i = 0; i < pGroup->uiNumMonsters; ++i)
        if (MonsterInfoEntry* pMember = GroupMember(pGroup, INT32(i)); pMember != nullptr)
            SetMonsterDisposition(pMember, ubDisposition);
    // Links are followed to the end of the chain: if A follows B and B follows C, turning A turns
    // all three. Passing false keeps these groups from calling in allies of their own; only the
    // group first named does that.
    for (const UINT32 uiLinked : LinkedGroupIDs(pGroup))
        MakeGroupHostile(GroupFromID(uiLinked), ubDisposition, false);
    if (fAllies)
        SpreadHostilityToAllies(pGroup);
    GetMainScreenServices().MGSRedrawMonsterGroups();
}

void MakeGroupIDHostile(INT32 iGroupID, UINT8 ubDisposition, bool fAllies)
{
    // Group ids start at 1, so 0 and negative values are ignored.
    if (iGroupID > 0)
        MakeGroupHostile(GroupFromID(UINT32(iGroupID)), ubDisposition, fAllies);
}

// Gives the group's present disposition to groups of the same nonzero faction that pass the sight
// check against it.
void SpreadHostilityToAllies(MonsterGroupEntry* pGroup)
{
    if (pGroup == nullptr)
        return;
    const INT32 iKey = AllyKey(pGroup);
    if (iKey == 0)
        return;
    const UINT8 ubDisposition = pGroup->ubDisposition;
    ForEachGroup(
        [&](MonsterGroupEntry* pOther)
        {
            if (pOther == pGroup || AllyKey(pOther) != iKey || !GroupSeesGroup(pOther, pGroup))
                return;
            const MonsterDBRecord* pSpecies = GroupMonsterDB(pOther);
            // Both parts are needed: the species flag alone, or a given-up chase alone, does not
            // keep a group out.
            if (pSpecies != nullptr && (pSpecies->ubFlags & SPECIES_KEEPS_OUT) != 0 &&
                pOther->fGaveUpChase != 0)
                return;
            // With false the spread stops after one step. An ally that sees just this second
            // group, and not the first, stays as it was unless it is linked to a group that turns.
            MakeGroupHostile(pOther, ubDisposition, false);
        });
}

void SetMonsterDisposition(MonsterInfoEntry* pMonster, UINT8 ubDisposition)
{
    if (pMonster == nullptr || pMonster->ubDisposition == ubDisposition)
        return;
    const UINT8 ubOld = pMonster->ubDisposition;
    // Written before the count below, which reads the disposition back from the monster.
    pMonster->ubDisposition = ubDisposition;
    const bool fInCombat = pMonster->fInCombat != 0;
    // A change between neutral and friendly can't alter the number of hostiles, so it needs no
    // recount.
    if (fInCombat && (ubDisposition == DISP_HOSTILE || ubOld == DISP_HOSTILE))
        UpdateHostileMonsterCount();
    if (ubOld != DISP_NEUTRAL)
        RecheckActionsOnMonster(INT32(pMonster->uiMonsterID), true);
    if (!fInCombat || pMonster->uiHP == 0 || ubDisposition == DISP_NEUTRAL)
        return;
    // Its chosen action may now be aimed at a friend: it chooses again.
    const bool fActing = gXStatus.fCombatMode != 0 && gpCombat != nullptr &&
                         gpCombat->eCombatActionStatus != COMBAT_ACTION_SELECTED &&
                         gpCombat->pActionMonsterInfo == pMonster;
    // Three cases: the monster whose action is running has it finished and cleared; between
    // rounds, or without a combat record, it chooses anew at once; during a round any other
    // monster just loses its choice.
    if (fActing)
    {
        FinishMonsterAction(pMonster);
        pMonster->iCombatAction = MONSTER_ACTION_NONE;
    }
    else if (gpCombat == nullptr || gpCombat->fRoundInProgress == 0)
        ChooseMonsterCombatAction(pMonster);
    else
        pMonster->iCombatAction = MONSTER_ACTION_NONE;
}

// Recounts from scratch over all monsters, so it may be called at any time and as often as wanted.
// A turned monster can be in both tallies.
void UpdateHostileMonsterCount()
{
    UINT32 uiHostile = 0;
    UINT32 uiTurned = 0;
    for (MonsterInfoEntry* p = NextMonsterInfo(true); p != nullptr; p = NextMonsterInfo(false))
    {
        // The dead no longer keep a fight going.
        if (p->fActive == 0 || p->fInCombat == 0 || !MonsterLivesBelow(p, COND_DEAD))
            continue;
        if (p->ubDisposition == DISP_HOSTILE)
            ++uiHostile;
        if (MonsterHasCondition(p, COND_TURNED))
            ++uiTurned;
    }
    s_uiTurnedInCombat = uiTurned;
    // Set here and not taken back when the count falls to 0, so one sighting is enough to end the
    // state CombatBeforeFirstRound reports.
    if (gXStatus.fCombatMode != 0 && gpCombat != nullptr && uiHostile > 0)
        gpCombat->fHostilesSeen = 1;
    if (uiHostile != gXStatus.uiHostileMonsters)
        DEBUG_MSG(FormatString("Hostile monster count = %d", INT32(uiHostile)));
    gXStatus.uiHostileMonsters = uiHostile;
    GetMainScreenServices().MGSRequestTargetUpdate();
}

UINT32 TurnedMonstersInCombat()
{
    return s_uiTurnedInCombat;
}

// ---- hostile acts -----------------------------------------------------------------------------

bool SpellIsHostile(INT32 iSpell)
{
    // These two are excluded before the table is asked, whatever kind it gives them.
    if (iSpell == NEVER_HOSTILE_SPELL_A || iSpell == NEVER_HOSTILE_SPELL_B)
        return false;
    const INT32 iKind = GetSpellTableKind(iSpell, false);
    return iKind >= FIRST_HOSTILE_KIND && iKind <= LAST_HOSTILE_KIND;
}

// For a spell order iSpell is the spell itself; for an item order it is ignored and the spell
// comes from the item's record. Null pPC or pAction simply makes an item order not hostile.
bool CharActionIsHostile(const PCRecord* pPC, INT32 iActionKind, INT32 iSpell,
                         const CharOrder* pAction)
{
    if (iActionKind >= 0 && iActionKind <= CHAR_LAST_ATTACK_KIND)
        return true;
    if (iActionKind == ORDER_SPELL)
    {
        // The assertion covers just the upper bound. A negative spell passes it and is answered
        // with false by the next line.
        SR_ASSERT(iSpell < INT32(SPELL_TABLE_COUNT) && "iType < SPELL_COUNT");
        return iSpell >= 0 && iSpell < INT32(SPELL_TABLE_COUNT) && SpellIsHostile(iSpell);
    }
    if (iActionKind == ORDER_ITEM && pPC != nullptr && pAction != nullptr &&
        pAction->item.pItem != nullptr && PCItemIsUsableEquipped(pPC, pAction->item.pItem))
    {
        const ItemDBRecord* pItem = ItemRecord(INT32(pAction->item.pItem->iItemNo));
        // Spell number 0 means the item casts nothing, so using it is no hostile act.
        return pItem != nullptr && pItem->ubSpellNumber != 0 &&
               SpellIsHostile(INT32(pItem->ubSpellNumber));
    }
    return false;
}

// The spell matters for the spell action alone; attacks and specials are hostile whatever iSpell
// holds.
bool MonsterActionIsHostile(INT32 iActionKind, INT32 iSpell)
{
    if (iActionKind == MONSTER_ACTION_ATTACK || iActionKind == MONSTER_ACTION_SPECIAL)
        return true;
    return iActionKind == MONSTER_ACTION_SPELL && SpellIsHostile(iSpell);
}

bool CombatBeforeFirstRound()
{
    return gXStatus.fCombatMode != 0 && gpCombat != nullptr && gpCombat->fHostilesSeen == 0 &&
           gpCombat->uiRound < FIRST_COMBAT_ROUNDS;
}

bool CharOrderIsHostile(INT32 iSlot, INT32 iOrder)
{
    const PCRecord* pPC = OccupiedChar(iSlot);
    const CharOrders* pOrders = CharOrderRecords(iSlot);
    if (pPC == nullptr || pOrders == nullptr)
        return false;
    // The spell and item come from the current order if its code is iOrder, otherwise from the
    // queued one; the action kind judged is iOrder in both cases.
    const CharOrder& order = pOrders->current.iCode == iOrder ? pOrders->current : pOrders->queued;
    return CharActionIsHostile(pPC, iOrder, order.iValue, &order);
}

bool MonsterActionIsHostile(MonsterInfoEntry* pMonster)
{
    return pMonster != nullptr &&
           MonsterActionIsHostile(pMonster->iCombatAction, pMonster->iActionParam);
}

void ProvokeTarget(const Source* pSource, const Target* pTarget)
{
    MakeTargetHostile(pSource, pTarget);
}

// ---- sides of members and monsters ----------------------------------------------------------

INT32 MemberRelation(INT32 iSlotA, INT32 iSlotB)
{
    // Two empty slots, or an empty slot and an unturned member, come out as the same side.
    return CharTurned(iSlotA) == CharTurned(iSlotB) ? RELATION_SAME : RELATION_OPPOSED;
}

INT32 MonsterVsCharDisposition(const MonsterInfoEntry* pMonster, INT32 iSlot)
{
    if (pMonster == nullptr)
        return DISP_NEUTRAL;
    const UINT8 ubDisposition = pMonster->ubDisposition;
    // Dispositions run from 0 to 2. A value above that is reported and treated as neutral, so it
    // can't be returned as a side.
    if (ubDisposition > DISP_FRIENDLY)
    {
        srAssertFail("FALSE", __FILE__, __LINE__,
                     "MonsterVsCharDisposition: ERROR - Invalid attack mode");
        return DISP_NEUTRAL;
    }
    // Neutral has no opposite, so a turned member changes nothing for a neutral monster. The
    // monster's own turned condition is not looked at here.
    if (!CharTurned(iSlot) || ubDisposition == DISP_NEUTRAL)
        return ubDisposition;
    return ubDisposition == DISP_HOSTILE ? DISP_FRIENDLY : DISP_HOSTILE;
}

INT32 MonsterVsMonsterDisposition(const MonsterInfoEntry* pMonster, const MonsterInfoEntry* pOther)
{
    if (pMonster == nullptr || pOther == nullptr)
        return DISP_NEUTRAL;
    // Must come before the equality test, or two monsters of this species would count as the same
    // side.
    if (pMonster->uiSpecies == SPECIES_NEUTRAL_TO_ALL ||
        pOther->uiSpecies == SPECIES_NEUTRAL_TO_ALL)
        return DISP_NEUTRAL;
    // This includes two neutral monsters, which get 2 and not neutral.
    if (pMonster->ubDisposition == pOther->ubDisposition)
        return RELATION_SAME;
    if (pMonster->ubDisposition == DISP_NEUTRAL || pOther->ubDisposition == DISP_NEUTRAL)
        return DISP_NEUTRAL;
    const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
    const MonsterDBRecord* pOtherSpecies = MonsterDBFromInfo(pOther);
    // Creatures of one faction on different sides do not fight unless exactly one is turned. A
    // hostile and a friendly monster of faction 4 give 0 when neither is turned, and 1 when one of
    // them is.
    if (pSpecies != nullptr && pOtherSpecies != nullptr && pSpecies->iAlliedFaction != 0 &&
        pSpecies->iAlliedFaction == pOtherSpecies->iAlliedFaction)
        return MonsterHasCondition(pMonster, COND_TURNED) !=
                       MonsterHasCondition(pOther, COND_TURNED)
                   ? RELATION_OPPOSED
                   : DISP_NEUTRAL;
    return RELATION_OPPOSED;
}
