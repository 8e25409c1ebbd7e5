/*
 * Resolves a monster's attack in combat, from its chosen target to the wound on whoever is struck.
 * BeginMonsterAttack spends one attack, rolls the swings and the mode, announces the attack and
 * starts its animation cycle; ContinueMonsterAttack then resolves one swing per call and answers
 * whether the attack goes on. Both work on the monster's combat state (attack index, attacks and
 * swings left) and on gpCombat, which holds the struck target, the behind and sneak flags, the
 * missile's outcome and the report. The announcement must come before the first swing, since it
 * sets the flags that the to-hit and damage sums read.
 */
#include "combat/MonsterAttacks.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "combat/AttackReports.h"
#include "combat/Attacks.h"
#include "combat/Combat.h"
#include "combat/CombatActions.h"
#include "combat/CombatRanges.h"
#include "combat/CombatSounds.h"
#include "combat/CombatSupport.h"
#include "combat/Formation.h"
#include "combat/MonsterActionChoice.h"
#include "combat/SpellEffectTables.h"
#include "combat/Targeting.h"
#include "game/Abilities.h"
#include "game/AttributesSkills.h"
#include "game/ConditionsEnchantments.h"
#include "game/Configuration.h"
#include "game/GameplayMods.h"
#include "game/HealthStaminaMana.h"
#include "game/MonsterManager.h"
#include "game/PCItem.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "services/ConversationServices.h"
#include "services/MainScreenServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"

namespace
{
// Close attacks roll 1..100: 1..5 hits and penetrates whatever the computed chances are, and
// 96..100 misses unless the roll turns into a fumble.
constexpr INT32 AUTO_HIT_ROLL = 5;
constexpr UINT32 ABILITY_SNEAK = 9;
constexpr UINT32 MOD_PENETRATION = 2;
constexpr INT32 AUTO_MISS_ROLL = 95;
// Added to the to-hit chance once for a strike from behind and once more for a sneak attack, so
// both together give 20.
constexpr INT32 BEHIND_BONUS = 10;
constexpr UINT32 COND_HELD = 12;
// Highest to-hit chance of a monster that is itself held, applied before the difficulty scaling.
constexpr INT32 HELD_CAP = 10;
// A monster with 0 hit points loses its remaining swings only when its worst condition is at least
// this high.
constexpr UINT32 WORST_SWINGS_END = 15;
constexpr UINT8 CLASS_SNEAK = 3;
constexpr UINT32 MONSTER_ATTACK_LOCATIONS = 5;
constexpr UINT32 CHAR_LOCATION_FALLBACK = 1;
// Volume argument for a hit that did no harm; a harmful hit passes 0 in its place.
constexpr INT32 HARMLESS_HIT_VOLUME = 42;
// Levels above this count once instead of twice in the power of an attack's special effects.
constexpr INT32 POWER_LEVEL_CAP = 15;
// Attack modes run from 0 to 8; each is also the offset of its animation cycle from
// CYCLE_ATTACK_SWING.
constexpr INT32 MODE_COUNT = 9;
constexpr INT32 ITEM_STRIKING_ARMOUR = 500;
constexpr INT32 ARMOUR_SLOT_BODY = 4;
constexpr UINT32 ATTACK_ATTRIBUTE_TO_HIT = 2;
constexpr UINT32 QUOTE_VOLUME = 127;
constexpr INT32 QUOTE_ESCAPED = 34;
constexpr INT32 QUOTE_DODGED_FIRST = 524; // 524..526
constexpr INT32 LOW_HEALTH_PERCENT = 50;
// A quarter of pi, that is 45 degrees to either side of the monster's heading.
constexpr float FACING_WINDOW = 0.78539815f;

// Game texts.
constexpr UINT32 TEXT_MISS = 521;
constexpr UINT32 TEXT_DEFLECTED = 522;
constexpr UINT32 TEXT_HIT_LOCATION = 524;
constexpr UINT32 TEXT_EXTRA_DICE = 525;
constexpr UINT32 TEXT_NO_DAMAGE = 526;
constexpr UINT32 TEXT_NO_PENETRATION = 527;
constexpr UINT32 TEXT_AGAIN = 529;
constexpr UINT32 TEXT_SNEAK = 516;
constexpr UINT32 TEXT_SNEAK_WEAPON = 530;
constexpr UINT32 TEXT_FROM_BEHIND = 519;
constexpr UINT32 TEXT_WITH_MELEE = 533;
constexpr UINT32 TEXT_WITH_END = 534;
constexpr UINT32 TEXT_WITH_WEAPON = 535;
constexpr UINT32 TEXT_WITH_MELEE_SHORT = 536;
constexpr UINT32 TEXT_BACK_TO_TARGET = 617;
// Verb texts are spaced two ids apart, so mode 2 uses 1312 + 2 * 2 = 1316. The weapon type verbs
// below follow the same spacing.
constexpr UINT32 TEXT_FIRST_MODE_VERB = 1312;
constexpr UINT32 TEXT_WEAPON_TYPE_FIRST = 1561;
constexpr UINT32 TEXT_WEAPON_NAME_FIRST = 1464;
constexpr UINT8 WEAPON_TYPE_NONE = 0;
constexpr UINT8 WEAPON_TYPE_MODE_VERB = 1;
constexpr UINT8 MON_WEAPON_NAME_UNARMED = 0;

// Weapon name indices that fatigue treats differently: half the penalty on the to-hit chance, but
// the full penalty on penetration, where other weapons have none.
constexpr UINT8 LIGHT_WEAPON_NAMES[] = {7,  13, 14, 15, 21, 25, 33, 43, 49,
                                        50, 52, 53, 54, 56, 59, 85, 86, 87};
// Indexed by the attack index, so it needs one entry for each of the MAX_MONSTER_ATTACKS attacks.
constexpr const char* ATTACK_ORDINALS[MAX_MONSTER_ATTACKS] = {"Primary", "Secondary", "Tertiary"};

bool Detailed()
{
    return gConfig.fDetailedCombatMessages != 0;
}

WideString Text(UINT32 uiText)
{
    return GameTextOrEmpty(uiText);
}

WideString NameOf(const MonsterInfoEntry* pMonster)
{
    return MonsterName(pMonster, MonsterDBFromInfo(pMonster), false);
}

// Null unless the target is a monster with a positive id. The sign is tested before the cast, as a
// negative id would turn into a large unsigned one.
MonsterInfoEntry* MonsterOf(const Target* pTarget)
{
    if (pTarget == nullptr || pTarget->iType != TARGET_TYPE_MONSTER || pTarget->iMonsterID <= 0)
        return nullptr;
    return MonsterInfoFromID(__LINE__, __FILE__, UINT32(pTarget->iMonsterID), false);
}

PCRecord* CharOf(const Target* pTarget)
{
    return pTarget != nullptr && pTarget->iType == TARGET_TYPE_CHAR ? OccupiedChar(pTarget->iChar)
                                                                    : nullptr;
}

// Index of the attack in use, capped at the last valid one so that it can index the species'
// attack array directly. Without a combat state it is 0.
UINT32 AttackIndex(const MonsterInfoEntry* pMonster)
{
    const MonsterCombatState* pCombat = MonsterCombat(const_cast<MonsterInfoEntry*>(pMonster));
    const UINT32 uiIndex = pCombat != nullptr ? UINT32(pCombat->uiAttackIndex) : 0;
    return std::min(uiIndex, MAX_MONSTER_ATTACKS - 1);
}

const MonsterAttack* AttackOf(const MonsterInfoEntry* pMonster, const MonsterDBRecord* pSpecies)
{
    return pSpecies != nullptr ? &pSpecies->Attack[AttackIndex(pMonster)] : nullptr;
}

INT32 ModeOf(const MonsterInfoEntry* pMonster)
{
    // std::clamp takes its arguments by reference, which a packed field cannot give, hence the
    // local copy. Out-of-range values are forced into 0..8.
    const INT32 iMode = pMonster->iActionParam; // copied out of the packed record
    return std::clamp(iMode, 0, MODE_COUNT - 1);
}

// Penalty for the monster's fatigue level. With fHalved set, a light weapon takes half of it,
// rounded down, so 15 becomes 7.
INT32 FatiguePenalty(const MonsterInfoEntry* pMonster, const MonsterAttack* pAttack, bool fHalved)
{
    const INT32 iPenalty = INT32(LoadCategoryPenalty(pMonster->uiFatigueLevel));
    return fHalved && IsLightWeaponName(pAttack->ubWeaponName) ? iPenalty / 2 : iPenalty;
}

INT32 AttributeSum(const MonsterInfoEntry* pMonster)
{
    INT32 iSum = 0;
    for (UINT32 i = 0; i < 4; ++i)
        iSum += pMonster->ubAttribute[i];
    return iSum;
}

// One point for every full 10 by which the monster's four attributes exceed the target's value:
// 260 against 215 gives 45 / 10 = 4. The result goes into both the to-hit and the penetration
// chance.
INT32 AttributeDifference(const MonsterInfoEntry* pMonster, const Target* pTarget)
{
    return (AttributeSum(pMonster) - GetTargetAttackAttributes(pTarget)) / 10;
}

INT32 ActionRange(MonsterInfoEntry* pMonster, const MonsterDBRecord* pSpecies)
{
    return MonsterActionRangeCategory(pMonster, pSpecies, AttackIndex(pMonster));
}

// Prints only with detailed messages on; otherwise the outcome reaches the player through the
// attack report.
void PrintMonsterLine(UINT32 uiText)
{
    if (Detailed())
        PrintCombatMessageIn(PALETTE_MONSTER_SOURCE, Text(uiText));
}

// "... <target>": the monster's attack goes back to its chosen target.
void PrintBackToTarget(const MonsterInfoEntry* pMonster, const Target& target)
{
    Source source;
    SetSourceMonster(pMonster, &source);
    GetMainScreenServices().MGSMonsterMessage(
        pMonster->uiMonsterID, FormatToWideString(Text(TEXT_BACK_TO_TARGET).c_str(),
                                                  SpellTargetString(&source, &target).c_str())
                                   .c_str());
}

// The target of a close attack may turn to face the monster; one that does
// not may be struck from behind.
void ReactToCloseAttack(MonsterInfoEntry* pAttacker, const Target& target, INT32 iRange)
{
    // At a range category above 1 nobody turns and the behind flag stays as it was.
    // AnnounceMonsterAttack clears that flag before calling here, which the early returns rely on.
    if (iRange > 1)
        return;
    if (CharOf(&target) != nullptr && target.iChar >= 0)
    {
        const UINT32 uiChar = UINT32(target.iChar);
        if (IsCharFacingMonster(uiChar, pAttacker))
            return;
        // A target that turns in time cannot be struck from behind. For one that does not, the
        // flag depends on where the attacker really stands, since not facing it may also mean it
        // is at the side.
        if (CharWillTurnToFace(target.iChar))
            FaceCharTowardMonster(uiChar, pAttacker);
        else
            gpCombat->fAttackFromBehind = IsMonsterBehindChar(pAttacker, uiChar) ? 1 : 0;
    }
    else if (MonsterInfoEntry* pVictim = MonsterOf(&target); pVictim != nullptr)
    {
        if (IsMonsterFacingMonster(pVictim, pAttacker))
            return;
        if (MonsterWillTurnToFace(pVictim))
            GetObjectServices().Monster3DFaceMonster(pVictim->p3D, pAttacker->p3D, false);
        else
            gpCombat->fAttackFromBehind = IsMonsterBehindMonster(pAttacker, pVictim) ? 1 : 0;
    }
}

// Location struck by a monster. For characters the species' own chance table decides; any other
// target uses the general StruckHitLocation. The text id for the location is returned through
// puiText.
UINT32 MonsterStrikeLocation(const MonsterDBRecord* pSpecies, const Target* pHit, UINT32* puiText)
{
    if (CharOf(pHit) == nullptr)
        return StruckHitLocation(pHit, puiText);
    const UINT32 uiRoll = Random(100);
    UINT32 uiSum = 0;
    for (UINT32 i = 0; i < MONSTER_ATTACK_LOCATIONS; ++i)
        uiSum += pSpecies->ubStrikeChance[i];
    const UINT32 uiLocation = HitLocation(pSpecies->ubStrikeChance, MONSTER_ATTACK_LOCATIONS,
                                          uiRoll, CHAR_LOCATION_FALLBACK);
    // Chances that add up to less than 100 show only when the roll lies beyond them: with a total
    // of 90, a roll of 93 logs the error and a roll of 40 does not.
    if (uiSum <= uiRoll)
        DEBUG_MSG(FormatString("ERROR: DBS Attack Locations total only %d%% for monster %s",
                               INT32(uiSum), ToUtf8(WideString(pSpecies->zName)).c_str()));
    *puiText = 1065 + 2 * uiLocation;
    return uiLocation;
}

// Wounds whoever gpCombat->TargetHit names and returns the damage taken, or 0 when it is neither a
// monster nor a character. The source goes along as a stored image because WoundMonster takes it
// in that form.
UINT32 WoundStruck(const MonsterInfoEntry* pMonster, UINT32 uiDamage, AttackReport* pReport)
{
    Source source;
    SetSourceMonster(pMonster, &source);
    UINT8 sourceImage[SOURCE_IMAGE_SIZE];
    StoreSource(source, sourceImage);
    const Target& hit = gpCombat->TargetHit;
    if (MonsterInfoEntry* pVictim = MonsterOf(&hit); pVictim != nullptr)
        return WoundMonster(pVictim, uiDamage, sourceImage, false, Detailed(), false, pReport,
                            false);
    if (CharOf(&hit) != nullptr)
        return WoundCharacter(hit.iChar, uiDamage, false, Detailed(), false, pReport, false);
    return 0;
}

void FillMonsterAttackResult(const MonsterDBRecord* pSpecies, const MonsterAttack* pAttack,
                             AttackResult* pResult)
{
    InitAttackResult(pResult);
    const INT32 iLevel = pSpecies->ubLevel;
    // The level counts twice up to 15 and once beyond: level 10 gives 10 + 10 = 20, level 20 gives
    // 20 + 15 = 35.
    pResult->iPower = iLevel + std::min(iLevel, POWER_LEVEL_CAP);
    std::copy(std::begin(pAttack->ubSpecialAttack), std::end(pAttack->ubSpecialAttack),
              pResult->ubSpecialChance);
    pResult->iPoisonStrength = pAttack->ubSpecialStrength;
}

// A missed member says something; a monster facing its attacker dodges.
void MissReaction(const MonsterInfoEntry* pAttacker, const Target& hit)
{
    if (PCRecord* pPC = CharOf(&hit); pPC != nullptr)
    {
        // Below half health there is a 15 percent chance of the escape quote. If that roll fails,
        // the character still gets the same even chance of a dodge quote as a healthy one. The
        // products avoid dividing by the maximum.
        if (pPC->uiHP * 100 < pPC->uiHPMax * LOW_HEALTH_PERCENT && Random(100) < 15)
            GetConversationServices().PlayPCQuote(pPC, QUOTE_ESCAPED, 0, 0, QUOTE_VOLUME);
        else if (Random(100) < 50)
            GetConversationServices().PlayPCQuote(pPC, QUOTE_DODGED_FIRST + INT32(Random(3)), 0, 0,
                                                  QUOTE_VOLUME);
        return;
    }
    MonsterInfoEntry* pVictim = MonsterOf(&hit);
    // The dodge is an animation that needs both positions, so a monster that is motionless, or
    // either side without a 3D object, skips it.
    if (pVictim == nullptr || pVictim->p3D == nullptr || pVictim->fMotionless != 0 ||
        pAttacker->p3D == nullptr)
        return;
    Vector3 own{}, other{};
    if (!GetObjectServices().Monster3DGetPosition(pVictim->p3D, &own) ||
        !GetObjectServices().Monster3DGetPosition(pAttacker->p3D, &other))
        return;
    const float flToAttacker = std::atan2(other.x - own.x, other.z - own.z);
    // The plain difference of two angles can exceed half a turn, so it is folded back. A bearing
    // of -170 degrees and a heading of 170 differ by 340, which folds to 20 and counts as facing.
    float flTurn = std::fabs(flToAttacker - pVictim->flHeading);
    while (flTurn > 3.14159265f)
        flTurn = std::fabs(flTurn - 6.2831853f);
    if (flTurn <= FACING_WINDOW)
        StartMonsterCycle(pVictim, CYCLE_DODGE, BEHAVIOUR_ONCE);
}
} // namespace

bool IsLightWeaponName(UINT8 ubWeaponName)
{
    return std::find(std::begin(LIGHT_WEAPON_NAMES), std::end(LIGHT_WEAPON_NAMES), ubWeaponName) !=
           std::end(LIGHT_WEAPON_NAMES);
}

// Unpacks the monster's stored target into a copy, or returns a default target for a null monster.
// As it is a copy, ContinueMonsterAttack can keep the old target and compare it with the one set
// after a new choice.
Target MonsterChosenTarget(const MonsterInfoEntry* pMonster)
{
    Target target;
    if (pMonster != nullptr)
        LoadTarget(pMonster->Target, &target, "monster attack target");
    return target;
}

// Tells whether one attack of the species can be used now. An absent attack or a zero in the
// modes, attacks per round or swings per attack is a data error; otherwise the answer depends only
// on whether some target is in reach.
INT32 CheckMonsterAttack(MonsterInfoEntry* pMonster, const MonsterDBRecord* pSpecies,
                         UINT32 uiAttack, bool fSameSide)
{
    SR_ASSERT(uiAttack < MAX_MONSTER_ATTACKS);
    if (pMonster == nullptr || pSpecies == nullptr || uiAttack >= MAX_MONSTER_ATTACKS)
        return MONSTER_ATTACK_DATA_ERROR;
    const MonsterAttack& attack = pSpecies->Attack[uiAttack];
    if (attack.fHasAttack == 0)
        return MONSTER_ATTACK_DATA_ERROR;
    const WideString name = NameOf(pMonster);
    if (attack.usAttackModes == 0)
    {
        CombatLog("DATA ERROR: %ls has 0 attack modes for attack %d", name.c_str(),
                  INT32(uiAttack));
        return MONSTER_ATTACK_DATA_ERROR;
    }
    if (pSpecies->ubAttacksPerRound == 0)
    {
        CombatLog("DATA ERROR: %ls has 0 ATTACKS/round", name.c_str());
        return MONSTER_ATTACK_DATA_ERROR;
    }
    // BeginMonsterAttack relies on this test, as it passes the same count to Random when it rolls
    // the swings.
    if (pSpecies->ubSwingsPerAttack == 0)
    {
        CombatLog("DATA ERROR: %ls has 0 SWINGS/round", name.c_str());
        return MONSTER_ATTACK_DATA_ERROR;
    }
    const INT32 iKind = pMonster->iCombatAction;
    // The monster's real action is put back right after the test; any exit added in between must
    // restore it too.
    pMonster->iCombatAction = 0; // an attack, for the reach test
    const bool fReach = MonsterHasTargetInReach(pMonster, uiAttack, fSameSide);
    pMonster->iCombatAction = iKind;
    return fReach ? MONSTER_ATTACK_USABLE : MONSTER_ATTACK_OUT_OF_REACH;
}

// Checks the species' attacks in turn and stops at the first usable one. When none is usable, the
// numerically largest failure code is returned, so the order of those constants decides which
// reason the caller sees.
INT32 MonsterAttackBlocked(MonsterInfoEntry* pMonster, const MonsterDBRecord* pSpecies,
                           bool fSameSide)
{
    if (pMonster == nullptr || pMonster->fMotionless != 0)
        return MONSTER_ATTACK_DATA_ERROR;
    INT32 iWorst = MONSTER_ATTACK_USABLE;
    for (UINT32 i = 0; i < MAX_MONSTER_ATTACKS; ++i)
    {
        const INT32 iResult = CheckMonsterAttack(pMonster, pSpecies, i, fSameSide);
        if (iResult == MONSTER_ATTACK_USABLE)
            return MONSTER_ATTACK_USABLE;
        iWorst = std::max(iWorst, iResult);
    }
    return iWorst;
}

// To-hit chance in percent, not clamped here, so it can leave 0..100. With fIgnoreTarget the
// armour and attribute terms drop out, which gives the monster's own skill for the fumble chance.
// The behind and sneak flags in gpCombat count in both cases.
INT32 CalcMonsterToHit(const MonsterInfoEntry* pMonster, const MonsterAttack* pAttack, INT32 iMode,
                       bool fIgnoreTarget)
{
    // Modifiers are stored as unsigned bytes but hold signed values, so the cast matters: 0xFE is
    // -2 and takes 10 off the chance instead of adding 1270.
    INT32 t = 5 * INT8(pMonster->bMods.ubMod[MOD_TO_HIT]) + pAttack->ubBaseToHit +
              AttackModeMod(false, iMode);
    if (gpCombat != nullptr)
        t += (gpCombat->fAttackFromBehind != 0 ? BEHIND_BONUS : 0) +
             (gpCombat->fSneakAttack != 0 ? BEHIND_BONUS : 0);
    t -= FatiguePenalty(pMonster, pAttack, true);
    const MonsterCombatState* pCombat = MonsterCombat(const_cast<MonsterInfoEntry*>(pMonster));
    const UINT32 uiRetargets = pCombat != nullptr ? pCombat->uiRetargets : 0;
    // Changing targets costs accuracy, and more with each change. With attribute 60, base 40 and
    // one change, x is 100 - 75 = 25, its 0.75 power about 11.2, and the loss 38. At x = 0 the
    // loss is the full 50; from about x = 180 on there is none.
    if (uiRetargets > 0)
    {
        const INT32 x = std::max(pMonster->ubAttribute[ATTACK_ATTRIBUTE_TO_HIT] +
                                     pAttack->ubBaseToHit - (25 * INT32(uiRetargets) + 50),
                                 0);
        const INT32 iLoss = INT32(50.0 - std::pow(double(x), 0.75));
        if (iLoss > 0)
            t -= iLoss;
    }
    if (!fIgnoreTarget)
    {
        const Target target = MonsterChosenTarget(pMonster);
        t -= 5 * CalcTargetArmourClass(&target, iMode);
        t += AttributeDifference(pMonster, &target);
    }
    // This comes after all bonuses, so none of them can lift a held attacker above the cap; only
    // the difficulty scaling below still changes the value.
    if (MonsterHasCondition(pMonster, COND_HELD) && t > HELD_CAP)
        t = HELD_CAP;
    MonsterDifficultyScale(pMonster, &t);
    return t;
}

// Chance that a hit gets through the armour at the struck location. It reads gpCombat->TargetHit,
// not the chosen target, so a fumble or an interception is judged by the armour of the one
// actually struck. TargetHit must be set and gpCombat must exist before the call.
INT32 CalcMonsterPenetration(const MonsterInfoEntry* pMonster, const MonsterAttack* pAttack,
                             INT32 iMode, UINT32 uiLocation)
{
    // The to-hit modifier counts here as well as the penetration modifier: 2 and 1 add 5 * 3 = 15.
    INT32 p = 5 * (INT8(pMonster->bMods.ubMod[MOD_TO_HIT]) +
                   INT8(pMonster->bMods.ubMod[MOD_PENETRATION])) +
              pAttack->ubBaseToHit + AttackModeMod(true, iMode);
    if (IsLightWeaponName(pAttack->ubWeaponName))
        p -= INT32(LoadCategoryPenalty(pMonster->uiFatigueLevel));
    p -= 5 * CalcLocationArmourClass(&gpCombat->TargetHit, iMode, uiLocation);
    p += AttributeDifference(pMonster, &gpCombat->TargetHit);
    MonsterDifficultyScale(pMonster, &p);
    return p;
}

// Rolls the attack's damage dice one or more times and reduces the sum by the victim's
// resistances. The number of rolls is returned through puiHits, for the extra dice message, and
// stays 0 when there is no combat or no victim.
INT32 CalcMonsterDamage(const MonsterInfoEntry* pMonster, const MonsterAttack* pAttack,
                        UINT32* puiHits)
{
    *puiHits = 0;
    if (gpCombat == nullptr)
        return 0;
    const Target& hit = gpCombat->TargetHit;
    MonsterInfoEntry* pVictim = MonsterOf(&hit);
    PCRecord* pPC = CharOf(&hit);
    SR_ASSERT(pVictim != nullptr || pPC != nullptr);
    if (pVictim == nullptr && pPC == nullptr)
        return 0;
    bool fExposed = false, fGuarding = false, fHelpless = false;
    if (pVictim != nullptr)
    {
        // The victim's current action decides its guard: 1 is defend and 8 is protect. For a party
        // member the same questions go to the party's movement and the character's orders.
        fExposed = pVictim->iCombatAction == 4;
        fGuarding = pVictim->iCombatAction == 1 || pVictim->iCombatAction == 8;
        fHelpless = pVictim->bMods.ubMod[MOD_HELPLESS] != 0;
    }
    else
    {
        fExposed = gpCombat->uiCurrentPartyAction == PARTY_ACTION_MOVE_FAST;
        fGuarding = CharHasOrder(hit.iChar, ORDER_DEFEND, true) ||
                    CharHasOrder(hit.iChar, ORDER_PROTECT, true);
        fHelpless = TotalModifierValue(pPC, MOD_HELPLESS) != 0;
    }
    const INT32 iMode = ModeOf(pMonster);
    const bool fBehind = gpCombat->fAttackFromBehind != 0;
    INT32 n = 1;
    // Modes 4, 7 and 8 roll the dice once, whatever the victim's state or the sneak flag.
    if (iMode != 4 && iMode != 7 && iMode != 8)
    {
        // These causes do not add up: a helpless victim struck from behind still gives two rolls,
        // not three.
        n = (fExposed || fHelpless || fBehind) ? 2 : 1;
        if (gpCombat->fSneakAttack != 0)
        {
            const INT32 s =
                INT32(MonsterScaleByLevel(MonsterDBFromInfo(pMonster), ABILITY_SNEAK, 100.0f));
            const INT32 r = INT32(Random(100));
            // The higher the sneak ability s, the likelier the extra rolls. For s = 100, r from 85
            // up adds none, 25..84 adds one, 5..24 adds two and 0..4 adds three. An s of 15 or
            // less adds none.
            n += r + 15 >= s ? 0 : r + 75 >= s ? 1 : r + 95 >= s ? 2 : 3;
        }
        if (iMode == ATTACK_MODE_MELEE)
            ++n;
        // Guarding takes away one roll but never the last, and does not help against a strike from
        // behind. A helpless, guarding victim of a melee mode attack from the front gets 2 + 1 - 1
        // = 2 rolls.
        if (n > 1 && fGuarding && !fBehind)
            --n;
    }
    INT32 iDamage = 0;
    for (INT32 i = 0; i < n; ++i)
        iDamage += RollDice(&pAttack->Damage);
    // The minimum of 1 is set before the reduction, so the result can still end at 0; the caller
    // then reports a hit without damage.
    iDamage = std::max(iDamage, 1);
    if (pVictim != nullptr)
        iDamage = ReduceMonsterPhysicalDamage(pVictim, MonsterDBFromInfo(pVictim), iDamage);
    else
        iDamage = ReduceCharPhysicalDamage(pPC, iDamage);
    *puiHits = UINT32(n);
    return iDamage;
}

// Collects whom a fumbled close attack may strike instead: living party members and monsters in
// combat within this attack's reach, without the chosen target. The size of the list also feeds
// the fumble chance.
void BuildMonsterFumbleTargets(MonsterInfoEntry* pMonster, const MonsterDBRecord* pSpecies,
                               UINT32 uiAttack, std::vector<Target>* pTargets)
{
    pTargets->clear();
    const Target chosen = MonsterChosenTarget(pMonster);
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
    {
        if (!CharLivesBelow(OccupiedChar(iSlot), COND_DEAD))
            continue;
        if (chosen.iType == TARGET_TYPE_CHAR && chosen.iChar == iSlot)
            continue;
        if (MonsterAttackReachesMember(pMonster, pSpecies, uiAttack, iSlot))
        {
            Target target;
            target.iType = TARGET_TYPE_CHAR;
            target.iChar = iSlot;
            pTargets->push_back(target);
        }
    }
    // The monster itself is added without a reach test, so the list is not empty and a fumble can
    // strike its own source.
    Target self;
    self.iType = TARGET_TYPE_MONSTER;
    self.iMonsterID = INT32(pMonster->uiMonsterID);
    pTargets->push_back(self);
    PList* pList = gXStatus.plsMonsterList;
    for (INT32 i = 0; pList != nullptr && i < PLLength(pList); ++i)
    {
        auto* pOther = PLGetAs<MonsterInfoEntry>(pList, i);
        // The attacker is already in the list; without this test it would be there twice and be
        // drawn more often.
        if (pOther == nullptr || pOther == pMonster || pOther->fActive == 0 || pOther->uiHP == 0 ||
            pOther->fInCombat == 0)
            continue;
        if (chosen.iType == TARGET_TYPE_MONSTER && chosen.iMonsterID == INT32(pOther->uiMonsterID))
            continue;
        if (MonsterAttackReachesMonster(pMonster, pSpecies, uiAttack, pOther))
        {
            Target target;
            target.iType = TARGET_TYPE_MONSTER;
            target.iMonsterID = INT32(pOther->uiMonsterID);
            pTargets->push_back(target);
        }
    }
}

// Prints the attack line and, on the way, settles the state the swings depend on: the sneak flag,
// the behind flag and the facing of both sides. It needs the mode and the swing count set
// beforehand, as both go into the text.
void AnnounceMonsterAttack(MonsterInfoEntry* pMonster, const MonsterDBRecord* pSpecies,
                           bool fRepeat)
{
    const MonsterAttack* pAttack = AttackOf(pMonster, pSpecies);
    MonsterCombatState* pCombat = MonsterCombat(pMonster);
    if (pAttack == nullptr || pCombat == nullptr)
        return;
    const INT32 iRange = ActionRange(pMonster, pSpecies);
    const INT32 iMode = ModeOf(pMonster);
    // Both flags belong to the previous attack until this point. A sneak attack needs a species of
    // the sneaking type and a range category of 0 or less.
    gpCombat->fAttackFromBehind = 0;
    gpCombat->fSneakAttack = pSpecies->ubType == CLASS_SNEAK && iRange <= 0 ? 1 : 0;
    const bool fSneak = gpCombat->fSneakAttack != 0;
    const bool fNamed = pAttack->ubWeaponName != MON_WEAPON_NAME_UNARMED;
    const WideString weapon = fNamed ? Text(TEXT_WEAPON_NAME_FIRST + pAttack->ubWeaponName) : u"";
    WideString text = NameOf(pMonster) + u" ";
    if (fRepeat)
        text += Text(TEXT_AGAIN) + u" ";
    if (fSneak)
        text += Text(TEXT_SNEAK) + u" ";
    else
    {
        // Type 3, for example, uses text 1561 + 6 = 1567. One type takes its verb from the attack
        // mode instead, and a missing type is logged and falls back to the first verb.
        UINT32 uiVerb = TEXT_WEAPON_TYPE_FIRST + 2 * pAttack->ubType;
        if (pAttack->ubType == WEAPON_TYPE_MODE_VERB)
            uiVerb = TEXT_FIRST_MODE_VERB + 2 * UINT32(iMode);
        else if (pAttack->ubType == WEAPON_TYPE_NONE)
        {
            CombatLog("DATA ERROR: Attack %d weapon type is NONE for monster %ls -> Vandrell",
                      INT32(AttackIndex(pMonster)), NameOf(pMonster).c_str());
            uiVerb = TEXT_WEAPON_TYPE_FIRST;
        }
        text += Text(uiVerb) + u" ";
        if (Detailed() && fNamed)
            text += (iMode == ATTACK_MODE_MELEE ? Text(TEXT_WITH_MELEE) : WideString()) + weapon;
        if (fNamed)
        {
            if (Detailed())
                text += Text(TEXT_WITH_END);
            else if (iMode == 0 || iMode == 1 || iMode == 4)
                text += Text(TEXT_WITH_WEAPON);
            else if (iMode == ATTACK_MODE_MELEE)
                text += Text(TEXT_WITH_MELEE_SHORT);
        }
    }
    const Target target = MonsterChosenTarget(pMonster);
    // The offsets around the target's name are kept so that the name alone can be recoloured once
    // the whole line is in the text box.
    const size_t uiNameStart = text.size();
    Source source;
    SetSourceMonster(pMonster, &source);
    text += SpellTargetString(&source, &target);
    const size_t uiNameEnd = text.size();
    // This must run before the test for the behind text below, as it is what sets the flag.
    ReactToCloseAttack(pMonster, target, iRange);
    if (fSneak)
    {
        SR_ASSERT(fNamed && "pAttack->ubWeaponNameIndex != MON_WEAPON_NAME_UNARMED");
        text += Text(TEXT_SNEAK_WEAPON) + weapon;
    }
    else if (gpCombat->fAttackFromBehind != 0)
        text += Text(TEXT_FROM_BEHIND);
    // The count is shown when the swings will all go to this target, or for ranged attacks even
    // with a single swing: three swings left end the line with " 3x". A close attacker that may
    // change targets gets no count.
    if ((pCombat->uiSwingsRemaining > 1 && pSpecies->fCanChangeTargets == 0) || iRange > 1)
        text += FormatToWideString(u" %dx", INT32(pCombat->uiSwingsRemaining));
    GetMainScreenServices().MGSTextBoxAddMessage(PALETTE_MONSTER_SOURCE, text.c_str(), -1, -1,
                                                 false);
    if (CharOf(&target) != nullptr)
        GetMainScreenServices().MGSTextBoxColourSpan(SourceTargetMessagePalette(&source, &target),
                                                     UINT32(uiNameStart), UINT32(uiNameEnd), -1);
    TurnMonsterToTarget(pMonster);
}

// Starts the animation of one swing and resets what that swing will report. Returns false for an
// invalid mode or missing combat data, and then no cycle is started.
bool StartMonsterAttack(MonsterInfoEntry* pMonster, INT32 iMode)
{
    MonsterCombatState* pCombat = MonsterCombat(pMonster);
    MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
    if (pCombat == nullptr || pSpecies == nullptr || gpCombat == nullptr)
        return false;
    CombatLog("StartMonsterAttackAnimation (ID %d) - SwingsRemaining %d",
              INT32(pMonster->uiMonsterID), INT32(pCombat->uiSwingsRemaining));
    if (iMode < 0 || iMode >= MODE_COUNT)
    {
        srAssertFail("FALSE", __FILE__, __LINE__,
                     FormatString("StartMonsterAttack: ERROR - Invalid attack mode %d", iMode));
        return false;
    }
    INT32 iCycle = CYCLE_ATTACK_SWING + iMode;
    // A model without the cycle for this mode plays a substitute. The range check below uses the
    // substitute, because it is the cycle that will run.
    if (pMonster->p3D != nullptr &&
        !GetObjectServices().Monster3DIsCycleSupported(pMonster->p3D, iCycle))
        iCycle = AttackCycleFallback(iCycle);
    // The range of the attack must fit its cycle; the copy in play is
    // mended, not the species record the database writes back.
    MonsterAttack& attack = pSpecies->Attack[AttackIndex(pMonster)];
    const bool fRangedCycle = iCycle == CYCLE_ATTACK_SHOOT || iCycle == CYCLE_ATTACK_THROW ||
                              iCycle == CYCLE_ATTACK_RANGED;
    // Ranged cycles need an extra range of 2 or more and close cycles 0 or 1. On a mismatch the
    // cycle wins: a throw with range 1 is set to 3, a swing with range 2 to 0.
    if ((fRangedCycle && attack.ubExtraRange <= 1) || (!fRangedCycle && attack.ubExtraRange >= 2))
    {
        CombatLog("DATA ERROR: %ls has mismatched range/attack modes for attack %d",
                  NameOf(pMonster).c_str(), INT32(AttackIndex(pMonster)));
        attack.ubExtraRange = fRangedCycle ? 3 : 0;
    }
    if (ActionRange(pMonster, pSpecies) >= 2)
    {
        // Cleared for every ranged swing, as ContinueMonsterAttack asserts that the missile has
        // been released by the time it resolves the swing.
        pMonster->fMissileReleased = 0;
        CombatLog("StartMonsterAttackAnimation (ID %d) - Missile released FALSE",
                  INT32(pMonster->uiMonsterID));
    }
    // The struck target and the missile's outcome are cleared before the cycle starts, so that the
    // result of the last swing is not taken for this one.
    InitTarget(&gpCombat->TargetHit);
    gpCombat->bMissileCollision = 0;
    StartMonsterCycle(pMonster, iCycle, BEHAVIOUR_ONCE);
    return true;
}

// Opens one attack of the monster's round. False means that no swing was started; the attack may
// be spent all the same.
bool BeginMonsterAttack(MonsterInfoEntry* pMonster)
{
    SR_ASSERT(pMonster != nullptr && "pMonsterInfo != NULL");
    SR_ASSERT(gpCombat != nullptr && "pCmbt != NULL");
    MonsterDBRecord* pSpecies = pMonster != nullptr ? MonsterDBFromInfo(pMonster) : nullptr;
    SR_ASSERT(pSpecies != nullptr && "pMonsterDB != NULL");
    MonsterCombatState* pCombat = pMonster != nullptr ? MonsterCombat(pMonster) : nullptr;
    if (pSpecies == nullptr || pCombat == nullptr || gpCombat == nullptr)
        return false;
    // The report gathers the results of all swings at the chosen target, so it is emptied once per
    // attack and not once per swing.
    gpCombat->Report.Clear();
    if (pCombat->uiAttacksLeft == 0)
    {
        CombatLog("ERROR: Monster ID %d is starting attack with 0 of %d attacks remaining!",
                  INT32(pMonster->uiMonsterID), INT32(pCombat->uiAttacks));
        return false;
    }
    // Counted down before the checks, so an attack that turns out to be unusable or out of range
    // is still used up and the monster cannot try it again without end.
    --pCombat->uiAttacksLeft;
    const UINT32 uiAttack = AttackIndex(pMonster);
    if (CheckMonsterAttack(pMonster, pSpecies, uiAttack, false) != MONSTER_ATTACK_USABLE)
        return false;
    const Target target = MonsterChosenTarget(pMonster);
    // CheckMonsterAttack only asks whether somebody is in reach; this asks it of the chosen
    // target. One that no longer fits is cleared.
    if (!TargetMatchesKind(&target, TARGET_NEED_MONSTER) ||
        !MonsterAttackInRange(pMonster, pSpecies, uiAttack, &target))
    {
        ClearMonsterTarget(pMonster);
        return false;
    }
    // The attack in hand has already been taken off, so 3 attacks with 2 left print as #1/3.
    CombatLog("%ls's %s attack #%d/%d", NameOf(pMonster).c_str(), ATTACK_ORDINALS[uiAttack],
              INT32(pCombat->uiAttacks - pCombat->uiAttacksLeft), INT32(pCombat->uiAttacks));
    // Between 1 and the species' number of swings: 3 gives 1, 2 or 3. The count and the mode must
    // be set before the announcement, which prints the one and takes its verb from the other.
    pCombat->uiSwingsRemaining = Random(pSpecies->ubSwingsPerAttack) + 1;
    pMonster->iActionParam = ChooseAttackMode(pSpecies->Attack[uiAttack].usAttackModes);
    AnnounceMonsterAttack(pMonster, pSpecies, false);
    return StartMonsterAttack(pMonster, ModeOf(pMonster));
}

// Resolves the swing whose animation has played: finds who is hit, rolls for hit, penetration and
// damage, then decides whether another swing follows. IN_PROGRESS means the attack goes on,
// COMPLETED that it is over or could not be resolved.
UINT32 ContinueMonsterAttack(MonsterInfoEntry* pMonster)
{
    MonsterDBRecord* pSpecies = pMonster != nullptr ? MonsterDBFromInfo(pMonster) : nullptr;
    MonsterCombatState* pCombat = pMonster != nullptr ? MonsterCombat(pMonster) : nullptr;
    if (pSpecies == nullptr || pCombat == nullptr || gpCombat == nullptr)
        return COMBAT_ACTION_COMPLETED;
    const MonsterAttack& attack = pSpecies->Attack[AttackIndex(pMonster)];
    const INT32 iMode = ModeOf(pMonster);
    Source source;
    SetSourceMonster(pMonster, &source);
    const Target chosen = MonsterChosenTarget(pMonster);
    NoteDefendersSkills(chosen);
    const INT32 iRange = ActionRange(pMonster, pSpecies);

    bool fAutoHit = false, fAutoPenetrate = false, fAutoMiss = false, fDeflected = false;
    bool fFumbled = false;
    INT32 iChance = 0;
    INT32 iRoll = 0;
    AttackReport localReport;
    // With detailed messages each step is printed at once and there is no report, so pReport is
    // null and must be tested before use.
    AttackReport* pReport = Detailed() ? nullptr : &gpCombat->Report;
    if (iRange >= 2)
    {
        SR_ASSERT(pMonster->fMissileReleased != 0 && "pMonsterInfo->fMissileReleased");
        // A missile's flight has already decided the hit: 1 struck, 2 was deflected, anything else
        // missed. The roll made here serves only for penetration.
        if (gpCombat->bMissileCollision == 1)
        {
            fAutoHit = true;
            iRoll = INT32(Random(100)) + 1;
        }
        else if (gpCombat->bMissileCollision == 2)
            fDeflected = true;
        else
            fAutoMiss = true;
    }
    else
    {
        iChance = CalcMonsterToHit(pMonster, &attack, iMode, false);
        iRoll = INT32(Random(100)) + 1;
        fAutoHit = fAutoPenetrate = iRoll <= AUTO_HIT_ROLL;
        fAutoMiss = iRoll > AUTO_MISS_ROLL;
        std::vector<Target> fumbleTargets;
        BuildMonsterFumbleTargets(pMonster, pSpecies, AttackIndex(pMonster), &fumbleTargets);
        // The target is left out of this sum, so a well-armoured opponent does not make the
        // monster clumsier.
        const INT32 iFumble = FumbleChance(CalcMonsterToHit(pMonster, &attack, iMode, true),
                                           UINT32(fumbleTargets.size()));
        CombatLog("TO HIT: Chance %d, Rolled %d (fumble %d%%)", iChance, iRoll, iFumble);
        // Fumbles lie at the top of the same roll: at 4 percent they are 97..100. They are tested
        // after the automatic miss and override it, while an automatic hit cannot be a fumble.
        fFumbled = !fAutoHit && iRoll > 100 - iFumble && !fumbleTargets.empty();
        if (fFumbled)
        {
            gpCombat->TargetHit = fumbleTargets[Random(UINT32(fumbleTargets.size()))];
            AnnounceFumbleStrike(&source, &gpCombat->TargetHit);
            // The strike on the wrong target hits for certain but has to penetrate with a new
            // roll, since the old one was high by definition. The behind and sneak bonuses were
            // earned against the chosen target and are dropped.
            fAutoHit = true;
            fAutoPenetrate = false;
            fAutoMiss = false;
            gpCombat->fAttackFromBehind = gpCombat->fSneakAttack = 0;
            iRoll = INT32(Random(100)) + 1;
            // A fumble gets a report of its own, so that the shared one keeps only the swings at
            // the chosen target. The local report ends with this call and has to be printed before
            // it returns.
            if (pReport != nullptr)
                pReport = &localReport;
        }
    }
    if (!fFumbled)
        gpCombat->TargetHit = chosen;
    if (pReport != nullptr)
        pReport->fActive = 1;

    // How far the swing got, for the fatigue: 0 automatic miss or deflected, 1 missed on the roll,
    // 2 hit, 3 penetrated. At 0 no fatigue is applied.
    UINT32 uiFatigueOutcome = 0;
    bool fStruckOther = false;
    if (fAutoMiss || fDeflected)
    {
        if (fDeflected && !Detailed() && pReport != nullptr)
            pReport->fMissileDeflected = 1;
        else
            PrintMonsterLine(fDeflected ? TEXT_DEFLECTED : TEXT_MISS);
        // Nobody was struck, so the target is cleared again after being set to the chosen one
        // above.
        InitTarget(&gpCombat->TargetHit);
    }
    else if (!TargetIsValid(&gpCombat->TargetHit))
    {
        CombatLog(
            "InvalidAttackTarget: Target Type %d(char %d,ID %d), Source Type %d(char %d,ID %d)",
            gpCombat->TargetHit.iType, gpCombat->TargetHit.iChar, gpCombat->TargetHit.iMonsterID,
            SOURCE_TYPE_MONSTER, -1, INT32(pMonster->uiMonsterID));
        return COMBAT_ACTION_COMPLETED;
    }
    else
    {
        fStruckOther = !(gpCombat->TargetHit == chosen);
        if (fStruckOther && pReport == &gpCombat->Report)
            pReport = &localReport;
        // Somebody else may step into the blow and replace TargetHit, hence the second comparison
        // with the chosen target. Location, armour and damage are all worked out for the new
        // victim.
        TryInterceptAttack(&source, &gpCombat->TargetHit);
        fStruckOther = fStruckOther || !(gpCombat->TargetHit == chosen);
        UINT32 uiLocationText = 0;
        const UINT32 uiLocation =
            MonsterStrikeLocation(pSpecies, &gpCombat->TargetHit, &uiLocationText);
        uiFatigueOutcome = 1;
        // The same roll is used for hitting and for penetrating. With chances of 60 and 40, a roll
        // of 50 hits but does not get through, and a roll of 30 does both.
        if (fAutoHit || iRoll <= iChance)
        {
            if (Detailed())
                PrintCombatMessageIn(PALETTE_MONSTER_SOURCE,
                                     FormatToWideString(Text(TEXT_HIT_LOCATION).c_str(),
                                                        uiLocationText != 0
                                                            ? GameTextOrEmpty(uiLocationText)
                                                            : u""));
            else if (pReport != nullptr)
                SetReportTarget(pReport, gpCombat->TargetHit);
            uiFatigueOutcome = 2;
            const INT32 iPenetration = CalcMonsterPenetration(pMonster, &attack, iMode, uiLocation);
            CombatLog("TO PENETRATE: Chance %d, Rolled was %d", iPenetration, iRoll);
            // Holds the reason for a harmless hit: no penetration at first, then no damage once
            // the blow is through but is reduced to nothing.
            UINT32 uiFailure = TEXT_NO_PENETRATION;
            bool fHarmed = false;
            if (fAutoPenetrate || iRoll <= iPenetration)
            {
                uiFatigueOutcome = 3;
                UINT32 uiHits = 0;
                INT32 iDamage = CalcMonsterDamage(pMonster, &attack, &uiHits);
                uiFailure = TEXT_NO_DAMAGE;
                if (iDamage > 0)
                {
                    fHarmed = true;
                    if (fFumbled)
                        iDamage = CapFumbleDamage(iDamage);
                    else if (uiHits > 1 && Detailed())
                        PrintCombatMessageIn(
                            PALETTE_MONSTER_SOURCE,
                            FormatToWideString(Text(TEXT_EXTRA_DICE).c_str(), INT32(uiHits)));
                    PlayMonsterHitSound(&attack, &gpCombat->TargetHit, uiLocation, 0);
                    // Special effects and the reflecting armour depend on the damage really taken,
                    // not on the damage rolled, so a wound of 0 triggers neither.
                    if (const UINT32 uiTaken = WoundStruck(pMonster, UINT32(iDamage), pReport);
                        uiTaken > 0)
                    {
                        AttackResult result;
                        FillMonsterAttackResult(pSpecies, &attack, &result);
                        ApplyAttackSpecialEffects(&source, &gpCombat->TargetHit, &result,
                                                  Detailed(), false, pReport);
                        const PCRecord* pVictim = CharOf(&gpCombat->TargetHit);
                        // Only a close blow to location 1 on a character wearing this item in the
                        // body slot is returned, with the damage taken as its measure.
                        if (pVictim != nullptr && iRange <= 1 && uiLocation == 1 &&
                            pVictim->EquippedItem[ARMOUR_SLOT_BODY].iItemNo == ITEM_STRIKING_ARMOUR)
                            RetaliateWithReflectingArmour(source, gpCombat->TargetHit, uiTaken);
                    }
                }
            }
            if (!fHarmed)
            {
                PlayMonsterHitSound(&attack, &gpCombat->TargetHit, uiLocation, HARMLESS_HIT_VOLUME);
                if (MonsterInfoEntry* pVictim = MonsterOf(&gpCombat->TargetHit); pVictim != nullptr)
                    MonsterReactToAttack(pVictim, &source);
                PrintMonsterLine(uiFailure);
                if (pReport != nullptr)
                    ++pReport->uiHits;
            }
            // Any close hit can be answered here, even one that did not penetrate.
            if (iRange <= 1 && StrikesBackOnClose(gpCombat->TargetHit))
                RetaliateWithRazorCloak(source, gpCombat->TargetHit);
        }
        else if (!BlockedForSpecialReason(attack.bHitSound, &gpCombat->TargetHit, iRoll, iChance,
                                          UINT8(PALETTE_MONSTER_SOURCE)))
        {
            PrintMonsterLine(TEXT_MISS);
            MissReaction(pMonster, gpCombat->TargetHit);
        }
    }
    if (uiFatigueOutcome > 0)
        ApplyAttackFatigue(&gpCombat->TargetHit, uiFatigueOutcome);

    SR_ASSERT(pCombat->uiSwingsRemaining > 0 && "pCmbt->uiSwingsRemaining > 0");
    if (pCombat->uiSwingsRemaining > 0)
        --pCombat->uiSwingsRemaining;
    // Swings end only when the monster is both out of hit points and down.
    if (pMonster->uiHP == 0 && pMonster->uiWorstCondition >= WORST_SWINGS_END)
        pCombat->uiSwingsRemaining = 0;
    // True when this swing struck someone other than the chosen target, so that the messages must
    // lead back to it.
    const bool fElsewhere = fFumbled || fStruckOther;
    bool fRechosen = false;
    // Only a close attacker whose species may change targets chooses again between swings, and
    // only while swings are left. Any answer other than 0, an attack, gives up the remaining
    // swings.
    if (pCombat->uiSwingsRemaining > 0 && pSpecies->fCanChangeTargets != 0 && iRange <= 1)
    {
        // Choosing afresh between swings is the monster AI's.
        const INT32 iAction = ChooseMonsterCombatAction(pMonster);
        if (iAction == 0)
        {
            pMonster->iCombatAction = iAction;
            fRechosen = true;
            const Target now = MonsterChosenTarget(pMonster);
            if (!(now == chosen))
            {
                // Results so far are printed before the new target is announced; otherwise they
                // would appear under the wrong target.
                PrintMonsterAttackReport(pMonster, pReport);
                if (fFumbled && gpCombat->Report.fActive != 0)
                    PrintMonsterAttackReport(pMonster, &gpCombat->Report);
                AnnounceMonsterAttack(pMonster, pSpecies, true);
            }
        }
        else
            pCombat->uiSwingsRemaining = 0;
    }
    // The target is read again because the choice above may have changed it. If it changed without
    // a new choice, or no longer qualifies as a target, the attack ends even with swings left.
    const Target now = MonsterChosenTarget(pMonster);
    if (pCombat->uiSwingsRemaining > 0 && (fRechosen || now == chosen) &&
        TargetMatchesKind(&now, TARGET_NEED_MONSTER))
    {
        // Swings at the chosen target stay in the shared report until the attack ends; only a
        // strike on someone else is printed at once.
        if (pReport != nullptr && fElsewhere)
        {
            PrintMonsterAttackReport(pMonster, pReport);
            PrintBackToTarget(pMonster, now);
        }
        if (!fRechosen)
            StartMonsterAttack(pMonster, iMode);
        return COMBAT_ACTION_IN_PROGRESS;
    }
    if (pReport != nullptr)
    {
        // This swing's report goes first. If it was about someone else, the line back to the
        // chosen target follows, and then the results gathered from the earlier swings.
        PrintMonsterAttackReport(pMonster, pReport);
        if (fElsewhere)
        {
            PrintBackToTarget(pMonster, chosen);
            if (gpCombat->Report.fActive != 0)
                PrintMonsterAttackReport(pMonster, &gpCombat->Report);
        }
    }
    return COMBAT_ACTION_COMPLETED;
}
