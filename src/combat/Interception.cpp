// Interception: party members and monsters that protect another step into a
// blow aimed at it, each with a chance from its skill against the
// attacker's.

#include <algorithm>
#include <vector>

#include "combat/AttackReports.h"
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
#include "game/GameplayMods.h"
#include "game/HealthStaminaMana.h"
#include "game/MonsterManager.h"
#include "game/PCItem.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "services/MainScreenServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"

namespace
{
// Exclusive limit: a worst condition of 11 still allows protecting, 12 does not.
constexpr UINT32 WORST_CAN_PROTECT = 12;
constexpr UINT8 SPECIES_CAN_PROTECT = 0x04;
// The chance is 50 plus the protector's score minus the attacker's, held between 5 and 95, so no
// interception is certain or impossible however far the scores lie apart.
constexpr INT32 INTERCEPT_MIN = 5;
constexpr INT32 INTERCEPT_MAX = 95;
constexpr INT32 INTERCEPT_BASE = 50;
constexpr INT32 BEHIND_BONUS = 10;
constexpr INT32 SKILL_LIGHT_WEAPON = 7;
constexpr UINT32 TEXT_FAILED_TO_INTERCEPT = 537;
constexpr UINT32 TEXT_INTERCEPTS = 538;
// Tested with greater-than, so 39 percent still counts as hurt and 40 percent as healthy.
constexpr INT32 HEALTHY_PERCENT = 39;
constexpr INT32 MONSTER_ACTION_PROTECTS = 8;
constexpr UINT32 WEIGHT_TENTHS_PER_POINT = 40;
constexpr INT32 WEAPON_SLOT_PRIMARY = 6;
constexpr UINT32 MONSTER_ATTACK_ATTRIBUTE_2 = 2;
// The weapon names whose attacks take the fatigue penalty at half.
constexpr UINT8 LIGHT_WEAPON_NAMES[] = {7,  13, 14, 15, 21, 25, 33, 43, 49,
                                        50, 52, 53, 54, 56, 59, 85, 86, 87};

MonsterInfoEntry* MonsterOf(INT32 iMonsterID)
{
    // Here 0 as well as negative ids mean no monster, so the id of an unset target gives null
    // without a lookup.
    return iMonsterID > 0 ? MonsterInfoFromID(__LINE__, __FILE__, UINT32(iMonsterID), false)
                          : nullptr;
}

bool FirstHandCanAttack(const PCRecord* pPC)
{
    return pPC->Hand[0].fCanAttack != 0;
}

// Needs the species flag and a usable first attack. True also proves the record is not null, which
// TryInterceptAttack relies on.
bool SpeciesCanProtect(const MonsterDBRecord* pSpecies)
{
    return pSpecies != nullptr && (pSpecies->ubFlags & SPECIES_CAN_PROTECT) != 0 &&
           pSpecies->Attack[0].fHasAttack != 0;
}

bool MonsterInPlay(const MonsterInfoEntry* pMonster)
{
    return pMonster != nullptr && pMonster->fActive != 0 && pMonster->fInCombat != 0 &&
           pMonster->uiHP > 0;
}

// Expects a monster that exists, so callers test MonsterInPlay first. A monster without a species
// record is not banned.
bool ProtectBanned(const MonsterInfoEntry* pMonster)
{
    const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
    return pSpecies != nullptr && pSpecies->fNotAttackable != 0;
}

// The member's side of the contest, used for attackers and protectors alike. An attribute of 50,
// to-hit base 20, hand bonus 2, to-hit modifier 1 and load penalty 10 give 50 + 20 + 10 + 5 - 10 =
// 75. With weapon skill 7 the penalty is halved and the score is 80.
INT32 CharScore(const PCRecord* pPC)
{
    const HandRecord& hand = pPC->Hand[0];
    INT32 iScore = INT32(AttributeCurrent(pPC, 5));
    // An attacker reaches this too, and its first hand may be unable to attack; the hand's figures
    // are then left out.
    if (FirstHandCanAttack(pPC))
        iScore += hand.iToHitBase + 5 * hand.iToHitBonus;
    const INT32 iPenalty = INT32(LoadCategoryPenalty(pPC->uiFatigueLevel));
    return iScore + 5 * TotalModifierValue(pPC, MOD_TO_HIT) -
           (hand.iWeaponSkill == SKILL_LIGHT_WEAPON ? iPenalty / 2 : iPenalty);
}

// Built on the same scale as CharScore, with 5 points per to-hit modifier and half the load
// penalty for light weapons, so members and monsters can be set against each other.
INT32 MonsterScore(const MonsterInfoEntry* pMonster)
{
    const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
    INT32 iScore = pMonster->ubAttribute[MONSTER_ATTACK_ATTRIBUTE_2];
    bool fLight = false;
    if (pSpecies != nullptr && pSpecies->Attack[0].fHasAttack != 0)
    {
        iScore += pSpecies->Attack[0].ubBaseToHit;
        fLight = std::find(std::begin(LIGHT_WEAPON_NAMES), std::end(LIGHT_WEAPON_NAMES),
                           pSpecies->Attack[0].ubWeaponName) != std::end(LIGHT_WEAPON_NAMES);
    }
    const INT32 iPenalty = INT32(LoadCategoryPenalty(pMonster->uiFatigueLevel));
    // The modifier is stored in a byte but is signed: 0xFE has to be read as -2, costing 10
    // points, and not as 254.
    return iScore + 5 * INT8(pMonster->bMods.ubMod[MOD_TO_HIT]) -
           (fLight ? iPenalty / 2 : iPenalty);
}

// Scores the attacker, adding 10 for an attack from behind and 10 for a sneak attack, 20 with
// both. The higher result lowers each protector's chance by as much. A source that is neither an
// occupied slot nor a known monster raises an assertion and starts from 0.
INT32 AttackerScore(const Source* pSource)
{
    INT32 iScore = 0;
    if (pSource->iType == SOURCE_TYPE_CHAR && OccupiedChar(pSource->iChar) != nullptr)
        iScore = CharScore(OccupiedChar(pSource->iChar));
    else if (const MonsterInfoEntry* pMonster = MonsterOf(pSource->iMonsterID);
             pSource->iType == SOURCE_TYPE_MONSTER && pMonster != nullptr)
        iScore = MonsterScore(pMonster);
    else
        srAssertFail("FALSE", __FILE__, __LINE__, nullptr);
    if (gpCombat != nullptr)
        iScore += (gpCombat->fAttackFromBehind != 0 ? BEHIND_BONUS : 0) +
                  (gpCombat->fSneakAttack != 0 ? BEHIND_BONUS : 0);
    return iScore;
}

// The target a protecting member guards: its running order's, else its
// queued protect order's.
bool ProtectedTarget(INT32 iSlot, Target* pTarget)
{
    const CharOrders* pOrders = CharOrderRecords(iSlot);
    if (pOrders == nullptr)
        return false;
    // The running order takes precedence; the queued one is looked at only when the running order
    // is not protect.
    if (pOrders->current.iCode == ORDER_PROTECT)
    {
        *pTarget = pOrders->current.target;
        return true;
    }
    return CharQueuedOrder(iSlot) == ORDER_PROTECT && CharQueuedOrderTarget(iSlot, pTarget);
}

// Turns the chosen protector into a target, so that the blow can be aimed at it.
Target InterceptorTarget(const Source& candidate)
{
    Target target;
    if (candidate.iType == SOURCE_TYPE_CHAR)
    {
        target.iType = TARGET_TYPE_CHAR;
        target.iChar = candidate.iChar;
    }
    else
    {
        target.iType = TARGET_TYPE_MONSTER;
        target.iMonsterID = candidate.iMonsterID;
    }
    return target;
}

void Announce(const Source& candidate, UINT32 uiText, const WideString& protectedName)
{
    // The game text is itself the format, and the protected one's name is its single argument.
    const WideString text = FormatToWideString(GameTextOrEmpty(uiText), protectedName.c_str());
    if (candidate.iType == SOURCE_TYPE_CHAR)
        GetMainScreenServices().MGSCharacterMessage(candidate.iChar, text.c_str());
    else
        GetMainScreenServices().MGSMonsterMessage(UINT32(candidate.iMonsterID), text.c_str());
}

Target StoredTarget(const MonsterInfoEntry* pMonster)
{
    Target target;
    LoadTarget(pMonster->Target, &target, "monster target");
    return target;
}

INT32 HealthPercent(UINT32 uiHP, UINT32 uiMax)
{
    // Widened to 64 bits so the multiplication can't overflow. Division rounds down: 79 of 200 is
    // 39 percent and still hurt, 80 of 200 is 40. A maximum of 0 gives 0 and so counts as hurt.
    return uiMax > 0 ? INT32(UINT64(uiHP) * 100 / uiMax) : 0;
}
} // namespace

// A living member is covered unless the two are apart; a monster has to be in play, attackable and
// within reach of the first hand. Other target types fail because the monster pointer stays null.
bool CanInterceptFor(INT32 iSlot, const Target* pTarget)
{
    if (pTarget == nullptr)
        return false;
    if (pTarget->iType == TARGET_TYPE_CHAR)
        return CharIsAlive(pTarget->iChar) && !MembersApart(iSlot, pTarget->iChar);
    MonsterInfoEntry* pMonster =
        pTarget->iType == TARGET_TYPE_MONSTER ? MonsterOf(pTarget->iMonsterID) : nullptr;
    return MonsterInPlay(pMonster) && !ProtectBanned(pMonster) &&
           CharCanReachTarget(iSlot, 0, pMonster, ORDER_KIND_QUEUED, false);
}

// A monster protects only one on its own side, within reach of its first attack, of higher level
// than itself and in a bad way. Each branch checks side and reach, then fills in level and health
// for the shared test at the end.
bool MonsterCanInterceptFor(MonsterInfoEntry* pMonster, const Target* pTarget)
{
    if (pMonster == nullptr || pTarget == nullptr)
        return false;
    const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
    if (pSpecies == nullptr)
        return false;
    INT32 iProtectedLevel = 0;
    bool fHealthy = false;
    if (pTarget->iType == TARGET_TYPE_CHAR)
    {
        const PCRecord* pPC = OccupiedChar(pTarget->iChar);
        // 2 is friendly, as seen from this monster. A hostile monster therefore guards a turned
        // member and not the others.
        if (!CharIsAlive(pTarget->iChar) ||
            MonsterVsCharDisposition(pMonster, pTarget->iChar) != 2 ||
            !MonsterAttackReachesMember(pMonster, pSpecies, 0, pTarget->iChar))
            return false;
        iProtectedLevel = INT32(pPC->uiExpLevel);
        // Being helpless counts like being hurt, so a member at full hit points can still be
        // protected.
        fHealthy = HealthPercent(pPC->uiHP, pPC->uiHPMax) > HEALTHY_PERCENT &&
                   TotalModifierValue(pPC, MOD_HELPLESS) == 0;
    }
    else
    {
        MonsterInfoEntry* pOther =
            pTarget->iType == TARGET_TYPE_MONSTER ? MonsterOf(pTarget->iMonsterID) : nullptr;
        if (!MonsterInPlay(pOther) || ProtectBanned(pOther) ||
            MonsterVsMonsterDisposition(pMonster, pOther) != 2 ||
            !MonsterAttackReachesMonster(pMonster, pSpecies, 0, pOther))
            return false;
        const MonsterDBRecord* pOtherSpecies = MonsterDBFromInfo(pOther);
        // Without a species record the level is 0, which no protector is below, so the final test
        // refuses.
        iProtectedLevel = pOtherSpecies != nullptr ? pOtherSpecies->ubLevel : 0;
        // The helpless byte read here is the protector's own.
        fHealthy = HealthPercent(pOther->uiHP, pOther->uiHPMax) > HEALTHY_PERCENT &&
                   pMonster->bMods.ubMod[MOD_HELPLESS] == 0;
    }
    // Both halves must be false. A protector of level 5 steps in for one of level 8 at 30 percent
    // health, but not at 40 percent unless the helpless test applies, and a protector of level 8
    // does not step in at all.
    return !(INT32(pSpecies->ubLevel) >= iProtectedLevel || fHealthy);
}

// Says whether the member is able to protect at all, whoever the target is; CanInterceptFor judges
// the target.
bool CharCanTakeProtectAction(INT32 iSlot)
{
    const PCRecord* pPC = OccupiedChar(iSlot);
    return pPC != nullptr && CharCanAct(iSlot) && pPC->uiWorstCondition < WORST_CAN_PROTECT &&
           FirstHandCanAttack(pPC);
}

// The monster's counterpart. It accepts null, since MonsterInPlay is tested first, and true
// guarantees a species record.
bool MonsterCanTakeProtectAction(const MonsterInfoEntry* pMonster)
{
    return MonsterInPlay(pMonster) && pMonster->uiWorstCondition < WORST_CAN_PROTECT &&
           SpeciesCanProtect(MonsterDBFromInfo(pMonster));
}

// Checks the running order alone; a queued protect order is left to TryInterceptAttack.
bool CharCanProtect(INT32 iSlot)
{
    const CharOrders* pOrders = CharOrderRecords(iSlot);
    return pOrders != nullptr && CharTargetIsOK(iSlot, 0, ACTION_SLOT_CURRENT) &&
           CharCanTakeProtectAction(iSlot) && CanInterceptFor(iSlot, &pOrders->current.target);
}

// For choosing whom to protect: the same conditions as CanInterceptFor, and in addition a member
// can't pick itself.
bool CharProtectTargetOK(INT32 iSlot, const Target& target)
{
    if (target.iType == TARGET_TYPE_CHAR)
        return target.iChar != iSlot && CharIsAlive(target.iChar) &&
               !MembersApart(iSlot, target.iChar);
    if (target.iType != TARGET_TYPE_MONSTER)
        return false;
    MonsterInfoEntry* pMonster = MonsterOf(target.iMonsterID);
    return MonsterInPlay(pMonster) && !ProtectBanned(pMonster) &&
           CharCanReachTarget(iSlot, 0, pMonster, ORDER_KIND_QUEUED, false);
}

bool MonsterCanProtect(MonsterInfoEntry* pMonster)
{
    // The stored target is read before the monster is checked, so a null monster gets an empty
    // target here and is refused by the next line.
    const Target target = pMonster != nullptr ? StoredTarget(pMonster) : Target{};
    return MonsterCanTakeProtectAction(pMonster) && MonsterCanInterceptFor(pMonster, &target);
}

// Gathers everyone guarding the struck target, rolls for each, and lets one of the successful take
// the blow. On true, pTargetHit has been overwritten with the interceptor and the caller must go
// on with that target; on false it is unchanged.
bool TryInterceptAttack(const Source* pAttacker, Target* pTargetHit)
{
    if (pAttacker == nullptr || pTargetHit == nullptr || gpCombat == nullptr)
        return false;
    std::vector<Source> candidates;
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
    {
        const PCRecord* pPC = OccupiedChar(iSlot);
        Target guarded;
        // A member may intercept as many times as its first hand has attacks, and the target it
        // guards must be exactly the one struck. The guarded target is filled in by
        // ProtectedTarget, so that call has to come before the comparison.
        if (pPC == nullptr || !CharCanTakeProtectAction(iSlot) ||
            !CharHasOrder(iSlot, ORDER_PROTECT, false) ||
            gpCombat->Char[iSlot].uiInterceptions >= pPC->Hand[0].uiAttacks ||
            !ProtectedTarget(iSlot, &guarded) || !(guarded == *pTargetHit) ||
            !CanInterceptFor(iSlot, &guarded))
            continue;
        // This happens as soon as the member qualifies, before the roll, so a failed attempt also
        // turns the queued protect into the running order.
        if (CharRunningOrder(iSlot) != ORDER_PROTECT)
            CharHasOrder(iSlot, ORDER_PROTECT, true); // commits the queued protect
        Source candidate;
        SetSourceCharacter(iSlot, &candidate);
        candidates.push_back(candidate);
    }
    PList* pList = gXStatus.plsMonsterList;
    for (INT32 i = 0; pList != nullptr && i < PLLength(pList); ++i)
    {
        auto* pMonster = PLGetAs<MonsterInfoEntry>(pList, i);
        const MonsterCombatState* pCombat = pMonster != nullptr ? MonsterCombat(pMonster) : nullptr;
        const MonsterDBRecord* pSpecies =
            pMonster != nullptr ? MonsterDBFromInfo(pMonster) : nullptr;
        // MonsterCanTakeProtectAction has to stand before the attack limit: it is what rules out a
        // null species record, which the limit reads unchecked.
        if (pCombat == nullptr || !MonsterCanTakeProtectAction(pMonster) ||
            pMonster->iCombatAction != MONSTER_ACTION_PROTECTS ||
            pCombat->uiInterceptions >= pSpecies->ubAttacksPerRound ||
            !(StoredTarget(pMonster) == *pTargetHit) ||
            !MonsterCanInterceptFor(pMonster, pTargetHit))
            continue;
        Source candidate;
        SetSourceMonster(pMonster, &candidate);
        candidates.push_back(candidate);
    }
    if (candidates.empty())
        return false;
    Source none;
    // Taken while pTargetHit still holds the original target, so the messages name the one
    // protected and not the protector.
    const WideString protectedName = SpellTargetString(&none, pTargetHit);
    const INT32 iAttackerScore = AttackerScore(pAttacker);
    std::vector<Source> succeeded;
    for (const Source& candidate : candidates)
    {
        const INT32 iScore = candidate.iType == SOURCE_TYPE_CHAR
                                 ? CharScore(OccupiedChar(candidate.iChar))
                                 : MonsterScore(MonsterOf(candidate.iMonsterID));
        // A protector with 70 against an attacker with 90 has 70 - 90 + 50 = 30. With 10 against
        // 90 the sum is -30, raised to 5.
        const INT32 iChance =
            std::clamp(iScore - iAttackerScore + INTERCEPT_BASE, INTERCEPT_MIN, INTERCEPT_MAX);
        // Every candidate rolls on its own. The roll runs from 0 to 99, so a chance of 30 succeeds
        // on 0 to 29.
        if (INT32(Random(100)) < iChance)
            succeeded.push_back(candidate);
    }
    if (succeeded.empty())
    {
        // Failures are told only if all failed and detailed messages are on; once somebody
        // intercepts, the others' misses go unmentioned.
        if (gConfig.fDetailedCombatMessages != 0)
            for (const Source& candidate : candidates)
                Announce(candidate, TEXT_FAILED_TO_INTERCEPT, protectedName);
        return false;
    }
    // Successful protectors have equal odds, whatever their scores. Only the one drawn uses up an
    // interception and tires.
    const Source& interceptor = succeeded[Random(UINT32(succeeded.size()))];
    Announce(interceptor, TEXT_INTERCEPTS, protectedName);
    *pTargetHit = InterceptorTarget(interceptor);
    if (interceptor.iType == SOURCE_TYPE_CHAR)
    {
        ++gpCombat->Char[interceptor.iChar].uiInterceptions;
        const PCItem& weapon = OccupiedChar(interceptor.iChar)->EquippedItem[WEAPON_SLOT_PRIMARY];
        const ItemDBRecord* pWeapon =
            weapon.iItemNo != BAD_INDEX ? ItemRecord(INT32(weapon.iItemNo)) : nullptr;
        // Heavier weapons tire more: weight 120 gives f = 120 / 40 + 1 = 4 and a cost of 5 to 8.
        // Without a weapon f is 1 and the cost is always 2.
        const UINT32 f = (pWeapon != nullptr ? pWeapon->usWeight : 0) / WEIGHT_TENTHS_PER_POINT + 1;
        FatigueCharacter(interceptor.iChar, Random(f) + f + 1, true, nullptr);
    }
    else if (MonsterInfoEntry* pMonster = MonsterOf(interceptor.iMonsterID); pMonster != nullptr)
    {
        if (MonsterCombatState* pCombat = MonsterCombat(pMonster); pCombat != nullptr)
            ++pCombat->uiInterceptions;
        // A monster pays 2 to 4, whatever it fights with.
        FatigueMonster(pMonster, Random(3) + 2, nullptr);
    }
    // Both flags belonged to the blow against the original target, so they don't carry over to the
    // interceptor. They may be cleared only after AttackerScore has read them, and they stay set
    // when nobody intercepts.
    gpCombat->fAttackFromBehind = 0;
    gpCombat->fSneakAttack = 0;
    return true;
}
