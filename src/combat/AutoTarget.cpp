/*
 * Chooses a monster for a party member whose order needs one, and changes weapons when the ones in
 * hand reach nothing. UpdateCharTarget and the two refresh functions re-read a slot's order and
 * ask GetMonsterIDToAutoTarget, which filters the monster list and ranks what is left. For weapon
 * attacks, TrySwapWeaponsForTarget repeats that search with the other weapon set. The exchange is
 * remembered in gpCombat's fWeaponsSwapped so that RestoreSwappedWeapons can undo it, and a
 * file-wide flag stops one exchange from starting another. The last two functions only answer
 * whether an action or a spell has anything to aim at.
 */
#include "combat/AutoTarget.h"

#include <algorithm>

#include "combat/Attacks.h"
#include "combat/Combat.h"
#include "combat/CombatActions.h"
#include "combat/CombatRanges.h"
#include "combat/CombatSupport.h"
#include "combat/Hostility.h"
#include "combat/Targeting.h"
#include "game/AttributesSkills.h"
#include "game/ConditionsEnchantments.h"
#include "game/Configuration.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/PCItem.h"
#include "platform/DebugOutput.h"
#include "services/ConversationServices.h"
#include "services/InterfaceServices.h"
#include "services/MainScreenServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"

namespace
{
// Bound for choosing a target at all. RefreshCombatTargets uses the lower bound of 13, so some
// members still get a target from UpdateCharTarget that the combat refresh leaves alone.
constexpr UINT32 WORST_ALIVE = 18;
constexpr UINT32 WORST_REFRESH = 13;
// A dead member who also has this condition is no target for a spell that needs a dead character.
constexpr UINT32 COND_GONE = 19;
constexpr INT32 THREAT_QUADRANT = 2;
constexpr UINT32 TEXT_AUTO_TARGETED = 619;

bool InCombat()
{
    return gXStatus.fCombatMode != 0;
}

// Skips only null entries. Hit points, activity and combat state are not looked at, so a callback
// that cares must test them itself. The callback cannot stop the walk either, which is why callers
// collect their answer in a flag.
template <typename F> void ForEachLiveMonster(F f)
{
    for (INT32 i = 0; i < PLLength(gXStatus.plsMonsterList); ++i)
        if (auto* p = PLGetAs<MonsterInfoEntry>(gXStatus.plsMonsterList, i); p != nullptr)
            f(p);
}

// Tries the categories from the shortest up, so the result is the smallest one that covers the
// distance, with the limit itself included. RANGE_NONE means that even the extreme range falls
// short.
INT32 FirstReachingCategory(float flDistance)
{
    for (INT32 iCategory = RANGE_MELEE; iCategory <= RANGE_EXTREME; ++iCategory)
        if (flDistance <= CalcRangeDistance(iCategory))
            return iCategory;
    return RANGE_NONE;
}

// A monster without any attack range is no threat. One in quadrant 2 is a threat at once; in
// another quadrant it counts only while that quadrant has no blocker and the centre has one.
bool Threatens(const MonsterInfoEntry* pMonster)
{
    if (SpeciesMaxAttackRange(MonsterDBFromInfo(pMonster), true) == RANGE_NONE)
        return false;
    const INT32 iQuadrant = MonsterPositionIndex(pMonster);
    if (iQuadrant == THREAT_QUADRANT)
        return true;
    return !QuadrantHasBlocker(iQuadrant) && QuadrantHasBlocker(INT32(QUADRANT_CENTER));
}

bool MemberLives(INT32 iSlot, UINT32 uiBound)
{
    return CharLivesBelow(OccupiedChar(iSlot), uiBound);
}

// Whether the target of the slot still matches its action and is reached.
bool SlotTargetHolds(INT32 iSlot, INT32 iActionSlot)
{
    CharOrder order;
    if (!GetSlotAction(iSlot, iActionSlot, &order))
        return false;
    const INT32 iKind = TargetKindForAction(order.iCode, order.iValue, order.item.pItem);
    // The kind is compared first, so reach is only worked out for a target that suits the order.
    return TargetMatchesKind(&order.target, iKind) &&
           CharCanReachActionTarget(iSlot, HAND_ANY, iActionSlot);
}

// Gives BAD_INDEX for a null target, a target that is not a monster, an ID of 0 or below, and a
// monster that is no longer found, so callers can pass a slot's target unchecked.
INT32 GroupOfTargetMonster(const Target* pTarget)
{
    if (pTarget == nullptr || pTarget->iType != TARGET_TYPE_MONSTER || pTarget->iMonsterID <= 0)
        return BAD_INDEX;
    const MonsterInfoEntry* pMonster =
        MonsterInfoFromID(__LINE__, __FILE__, UINT32(pTarget->iMonsterID), false);
    return pMonster != nullptr ? INT32(pMonster->uiGroupID) : BAD_INDEX;
}

void ClearSlotTarget(INT32 iSlot, INT32 iActionSlot)
{
    SetCharTarget(iSlot, Target{}, iActionSlot);
}
} // namespace

void RankAutoTargets(std::vector<AutoTargetCandidate>* pCandidates)
{
    // Condition outweighs threat, and threat outweighs distance. Of A (condition 0, no threat,
    // distance 5), B (condition 0, threat, distance 20) and C (condition 3, threat, distance 1),
    // the order is B, A, C.
    std::stable_sort(pCandidates->begin(), pCandidates->end(),
                     [](const AutoTargetCandidate& a, const AutoTargetCandidate& b)
                     {
                         if (a.uiCondition != b.uiCondition)
                             return a.uiCondition < b.uiCondition;
                         if (a.fThreat != b.fThreat)
                             return a.fThreat > b.fThreat;
                         return a.flDistance < b.flDistance;
                     });
}

// Returns the best ranked monster the member can reach with either hand, or BAD_INDEX when the
// list is empty or nobody passes the filter. It changes no slot; storing the result is up to the
// caller.
INT32 GetMonsterIDToAutoTarget(INT32 iSlot, INT32 iPreferredGroup, INT32 iActionSlot)
{
    if (PLLength(gXStatus.plsMonsterList) == 0)
        return BAD_INDEX;
    std::vector<AutoTargetCandidate> candidates;
    candidates.reserve(size_t(PLLength(gXStatus.plsMonsterList)));
    ObjectServices& objects = GetObjectServices();
    ForEachLiveMonster(
        [&](MonsterInfoEntry* p)
        {
            // Leaves out this monster only, as the return belongs to the lambda. The p3D test is
            // needed because the distance below is measured from that object, and the reach test
            // comes last, after the simple field tests.
            if (p->fActive == 0 || p->fInCombat == 0 || p->uiHP == 0 || p->p3D == nullptr ||
                MonsterVsCharDisposition(p, iSlot) != DISP_HOSTILE ||
                !CharCanReachTarget(iSlot, HAND_ANY, p, iActionSlot, false))
                return;
            SR_ASSERT(p->uiHPMax > 0);
            AutoTargetCandidate candidate;
            candidate.iMonsterID = INT32(p->uiMonsterID);
            candidate.uiCondition = p->uiWorstCondition;
            candidate.fThreat = Threatens(p) ? 1 : 0;
            candidate.flDistance = objects.Monster3DDistanceToParty(p->p3D);
            candidate.iRangeCategory = FirstReachingCategory(candidate.flDistance);
            candidate.iHP = INT32(p->uiHP);
            candidate.fSameGroup = INT32(p->uiGroupID) == iPreferredGroup ? 1 : 0;
            candidates.push_back(candidate);
        });
    // front() below needs at least one candidate.
    if (candidates.empty())
        return BAD_INDEX;
    RankAutoTargets(&candidates);
    return candidates.front().iMonsterID;
}

// True means that a monster was stored in the slot. A false result from the first two checks
// leaves the slot as it was, while the later false results have cleared its target.
bool UpdateCharTarget(INT32 iSlot, INT32 iActionSlot, bool fSpeak)
{
    if (!MemberLives(iSlot, WORST_ALIVE))
        return false;
    // All later work uses the resolved slot, because the comparisons with the exploration and
    // combat slots further down need the actual slot and not an alias such as the current one.
    const INT32 iResolved = ResolveActionSlot(iSlot, iActionSlot);
    CharOrder order;
    if (!GetSlotAction(iSlot, iResolved, &order) ||
        GetCharActionTarget(iSlot, iResolved) == nullptr)
    {
        srAssertFail("pTarget", __FILE__, __LINE__, nullptr);
        return false;
    }
    const INT32 iKind = TargetKindForAction(order.iCode, order.iValue, order.item.pItem);
    const INT32 iOldType = order.target.iType;
    if (!InCombat())
    {
        ClearSlotTarget(iSlot, iResolved);
        return false;
    }
    const bool fAttack = order.iCode == ORDER_ATTACK || order.iCode == ORDER_ATTACK_SPECIAL;
    // Spells and items take part only when they need a single monster. One that needs a group, for
    // example, ends in the branch below and loses its target.
    const bool fWantsMonster =
        (fAttack || order.iCode == ORDER_SPELL || order.iCode == ORDER_ITEM) &&
        iKind == TARGET_NEED_MONSTER;
    if (!fWantsMonster)
    {
        ClearSlotTarget(iSlot, iResolved);
        return false;
    }
    const INT32 iGroup = GroupOfTargetMonster(&order.target);
    INT32 iMonster = GetMonsterIDToAutoTarget(iSlot, iGroup, iResolved);
    // Only the two attack orders may exchange weapons to find a target; a spell or an item goes
    // without.
    if (iMonster == BAD_INDEX && fAttack)
        iMonster = TrySwapWeaponsForTarget(iSlot, iGroup, iResolved);
    if (iMonster == BAD_INDEX)
    {
        ClearSlotTarget(iSlot, iResolved);
        return false;
    }
    Target target;
    target.iType = TARGET_TYPE_MONSTER;
    target.iMonsterID = iMonster;
    SetCharTarget(iSlot, target, iResolved);
    if (fSpeak)
        GetConversationServices().PlayPCReactionQuote(iSlot, false);
    if (iResolved == ACTION_SLOT_EXPLORATION)
    {
        if (gConfig.fCombatSwitch79 != 0 && IsMainScreenServicesRegistered())
            GetMainScreenServices().MGSCharacterMessage(iSlot, GameTextOrEmpty(TEXT_AUTO_TARGETED));
        // A choice made for the exploration slot is copied to the combat slot too, but only if the
        // target there no longer suits its own order or is out of reach. A combat target that
        // still holds is kept.
        if (!SlotTargetHolds(iSlot, ACTION_SLOT_COMBAT))
            SetCharTarget(iSlot, target, ACTION_SLOT_COMBAT);
    }
    // Moving from one monster to another does not mark the display; only a slot that held no
    // monster before does.
    if (iResolved == ACTION_SLOT_COMBAT && iOldType != TARGET_TYPE_MONSTER)
        GetInterfaceServices().FlagCharDisplayDirty(iSlot);
    return true;
}

namespace
{
constexpr UINT32 TEXT_SWAP_BACK_FAILED = 620;
constexpr UINT32 TEXT_SWAPPED_FOR_TARGET = 621;
// Counts only together with 0 hit points: a member at 13 or worse who still has hit points gets
// the weapons back.
constexpr UINT32 WORST_RESTORE = 13;

// Set while the weapons are being exchanged here: the slot-change follow-up
// re-validates targets, which must not start another exchange.
bool gfAutoTargetSwapRunning = false;

// A missing record forbids the exchange just as the member's own switch does.
bool OwnSwitchForbidsSwap(INT32 iSlot)
{
    const XCharRecord* pXChar = PartyXChar(iSlot);
    return pXChar == nullptr || pXChar->ubItemFlag != 0;
}

// Uses the member's record without a null test, so it relies on TrySwapWeaponsForTarget having
// checked PartyPC first.
void ReportHandSlotsChanged(INT32 iSlot)
{
    PCRecord* pPC = PartyPC(iSlot);
    PCItemSlotChanged(&pPC->EquippedItem[SLOT_PRIMARY_1], pPC, true);
    PCItemSlotChanged(&pPC->EquippedItem[SLOT_SECOND_1], pPC, true);
}

// Exchanges the weapons, searches again, and changes back if that finds nothing. Call it only with
// gfAutoTargetSwapRunning set, as the slot reports at the end can lead back to target validation.
INT32 SwapForTarget(INT32 iSlot, INT32 iPreferredGroup, INT32 iActionSlot)
{
    if (!SwapWeaponSets(iSlot, false, false))
        return BAD_INDEX;
    INT32 iFound = GetMonsterIDToAutoTarget(iSlot, iPreferredGroup, iActionSlot);
    if (iFound == BAD_INDEX)
    {
        // When changing back works, the member stands as before, so the swapped flag must not be
        // touched. When it fails, the new weapons stay in hand and the code goes on to record
        // that, still returning BAD_INDEX.
        if (SwapWeaponSets(iSlot, false, false))
            return BAD_INDEX;
        GetMainScreenServices().MGSCharacterMessage(iSlot, GameTextOrEmpty(TEXT_SWAP_BACK_FAILED));
    }
    else
    {
        GetMainScreenServices().MGSCharacterMessage(iSlot,
                                                    GameTextOrEmpty(TEXT_SWAPPED_FOR_TARGET));
        const Target* pOld = GetCharActionTarget(iSlot, ResolveActionSlot(iSlot, iActionSlot));
        MonsterInfoEntry* pOldMonster =
            pOld != nullptr && pOld->iType == TARGET_TYPE_MONSTER && pOld->iMonsterID >= 0
                ? MonsterInfoFromID(__LINE__, __FILE__, UINT32(pOld->iMonsterID), false)
                : nullptr;
        // The monster already aimed at wins over the better ranked one if the new weapons reach
        // it, so an exchange does not needlessly change the target.
        if (pOldMonster != nullptr &&
            CharCanReachTarget(iSlot, HAND_ANY, pOldMonster, iActionSlot, false))
            iFound = pOld->iMonsterID;
    }
    // Toggled and not set, because a second exchange brings the first set back: 0 becomes 1, then
    // 0 again, and RestoreSwappedWeapons has nothing to undo.
    gpCombat->Char[iSlot].fWeaponsSwapped ^= 1;
    ReportHandSlotsChanged(iSlot);
    return iFound;
}
} // namespace

INT32 TrySwapWeaponsForTarget(INT32 iSlot, INT32 iPreferredGroup, INT32 iActionSlot)
{
    if (gfAutoTargetSwapRunning || gConfig.fDefaultTarget == 0 || !SlotInRange(iSlot) ||
        gpCombat == nullptr || PartyPC(iSlot) == nullptr || gXStatus.RPC[iSlot].fSwapping != 0 ||
        OwnSwitchForbidsSwap(iSlot))
        return BAD_INDEX;
    // Both fields must be set to refuse. A member marked as acted whose phase is back at 0 may
    // still exchange weapons.
    if (InCombat() && gpCombat->Char[iSlot].fActed != 0 && gpCombat->Char[iSlot].uiPhase != 0)
        return BAD_INDEX;
    gfAutoTargetSwapRunning = true;
    const INT32 iFound = SwapForTarget(iSlot, iPreferredGroup, iActionSlot);
    gfAutoTargetSwapRunning = false;
    return iFound;
}

// Puts back the weapons of each member whose swapped flag is set, unless the member is down or its
// own switch forbids it. Those skipped keep the flag, so a later call can try again.
void RestoreSwappedWeapons()
{
    if (gpCombat == nullptr || gConfig.fDefaultTarget == 0)
        return;
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
    {
        const PCRecord* pPC = OccupiedChar(iSlot);
        if (pPC == nullptr || gpCombat->Char[iSlot].fWeaponsSwapped == 0 ||
            (pPC->uiHP == 0 && pPC->uiWorstCondition >= WORST_RESTORE) ||
            OwnSwitchForbidsSwap(iSlot))
            continue;
        gfAutoTargetSwapRunning = true;
        SwapWeaponSets(iSlot, false, true);
        gfAutoTargetSwapRunning = false;
        gpCombat->Char[iSlot].fWeaponsSwapped = 0;
    }
}

// Replaces only targets that no longer hold, so a monster picked earlier stays the target as long
// as it suits the order and can be reached.
void RefreshCombatTargets()
{
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
    {
        if (!MemberLives(iSlot, WORST_REFRESH) ||
            !CheckCharActionValid(iSlot, ACTION_SLOT_COMBAT, true, false))
            continue;
        if (!SlotTargetHolds(iSlot, ACTION_SLOT_COMBAT))
            UpdateCharTarget(iSlot, ACTION_SLOT_COMBAT, false);
    }
}

void RefreshAllCharTargets()
{
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
    {
        if (!MemberLives(iSlot, WORST_ALIVE))
            continue;
        if (const Target* pCurrent = GetCharActionTarget(iSlot, ACTION_SLOT_CURRENT))
        {
            // Copied by value, because the calls below may write to the slot that pCurrent points
            // into.
            const Target current = *pCurrent;
            if (CheckCharActionValid(iSlot, ACTION_SLOT_CURRENT, false, false))
                ShowCharTargetIndicators(iSlot, current);
            else if (CheckCharActionValid(iSlot, ACTION_SLOT_CURRENT, true, false))
                UpdateCharTarget(iSlot, ACTION_SLOT_CURRENT, false);
            else if (current.iType != TARGET_TYPE_NONE)
                SetCharTarget(iSlot, Target{}, ACTION_SLOT_CURRENT);
        }
        CharOrder order;
        if (!CharCanAct(iSlot) || !GetSlotAction(iSlot, ACTION_SLOT_COMBAT, &order))
            continue;
        const bool fAttack = order.iCode == ORDER_ATTACK || order.iCode == ORDER_ATTACK_SPECIAL;
        // An exchange made earlier is reconsidered even if the attack is still valid. gpCombat is
        // tested since there may be no fight.
        const bool fSwapped = gpCombat != nullptr && gpCombat->Char[iSlot].fWeaponsSwapped != 0;
        if (fAttack && (fSwapped || !CheckCharActionValid(iSlot, ACTION_SLOT_COMBAT, false, false)))
        {
            const INT32 iFound = TrySwapWeaponsForTarget(iSlot, GroupOfTargetMonster(&order.target),
                                                         ACTION_SLOT_COMBAT);
            // Finding nothing leaves the combat target alone here, unlike UpdateCharTarget, which
            // clears it.
            if (iFound != BAD_INDEX)
            {
                Target target;
                target.iType = TARGET_TYPE_MONSTER;
                target.iMonsterID = iFound;
                SetCharTarget(iSlot, target, ACTION_SLOT_COMBAT);
            }
        }
    }
}

namespace
{
// Members are tried first and end the search at once; monsters are looked at only when no other
// member qualifies. The member's own slot is left out.
bool AnyoneToProtect(INT32 iSlot)
{
    for (INT32 iOther = 0; iOther < PARTY_SLOTS; ++iOther)
    {
        Target member;
        member.iType = TARGET_TYPE_CHAR;
        member.iChar = iOther;
        if (iOther != iSlot && OccupiedChar(iOther) != nullptr &&
            CharProtectTargetOK(iSlot, member))
            return true;
    }
    bool fAny = false;
    ForEachLiveMonster(
        [&](MonsterInfoEntry* p)
        {
            Target monster;
            monster.iType = TARGET_TYPE_MONSTER;
            monster.iMonsterID = INT32(p->uiMonsterID);
            fAny = fAny || CharProtectTargetOK(iSlot, monster);
        });
    return fAny;
}
} // namespace

// Only attacks and protection are really searched. Other orders count as having a target, and a
// slot without an action does not.
bool ActionHasPossibleTarget(INT32 iSlot)
{
    CharOrder order;
    if (!GetSlotAction(iSlot, ACTION_SLOT_CURRENT, &order))
        return false;
    bool fAny = false;
    switch (order.iCode)
    {
    case ORDER_ATTACK:
    case ORDER_ATTACK_SPECIAL:
        ForEachLiveMonster(
            [&](MonsterInfoEntry* p)
            { fAny = fAny || MonsterValidForChar(iSlot, INT32(p->uiMonsterID), false, false); });
        return fAny;
    case CHAR_ACTION_PROTECT:
        return AnyoneToProtect(iSlot);
    case ORDER_SPELL:
        return true; // the spell panel's targeting flag is not offered: no panel is open
    case ORDER_ITEM:
        return true;
    default:
        return true;
    }
}

bool SpellHasValidTarget(INT32 iSlot, INT32 iSpell, bool fFriendly)
{
    const INT32 iKind = GetTargetNeededForSpellFriendly(iSpell, fFriendly);
    // Relies on the numeric order of the target kinds: those above TARGET_NEED_SELF are refused
    // before the switch.
    if (iKind > TARGET_NEED_SELF)
        return false;
    bool fAny = false;
    switch (iKind)
    {
    case TARGET_NEED_MONSTER:
        // With this setting on, a spell for a single monster is accepted without looking for one.
        if (gConfig.fTargeting != 0)
            return true;
        ForEachLiveMonster(
            [&](MonsterInfoEntry* p)
            { fAny = fAny || MonsterValidForChar(iSlot, INT32(p->uiMonsterID), false, false); });
        return fAny;
    case TARGET_NEED_GROUP:
        for (INT32 i = 0; i < PLLength(gXStatus.plsMonsterGroupList) && !fAny; ++i)
        {
            const auto* pGroup = PLGetAs<MonsterGroupEntry>(gXStatus.plsMonsterGroupList, i);
            fAny = pGroup != nullptr && pGroup->fActive != 0 && GroupValidForChar(iSlot, pGroup);
        }
        return fAny;
    case TARGET_NEED_DEAD_CHAR:
        for (INT32 i = 0; i < PARTY_SLOTS; ++i)
            if (const PCRecord* pPC = OccupiedChar(i); pPC != nullptr && pPC->uiHP == 0 &&
                                                       CharHasCondition(pPC, COND_DEAD) &&
                                                       !CharHasCondition(pPC, COND_GONE))
                return true;
        return false;
    default:
        return true;
    }
}
