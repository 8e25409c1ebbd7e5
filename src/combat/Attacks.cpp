/*
 * Carries a party member's weapon attack from the choice of hand to the last swing, and holds the
 * armour, chance, damage and difficulty rules it uses. PrepareCharAttackHands fills the attack
 * counts, StartCharHandAttack spends one attack and rolls its swings, and ResolveCharWeaponAttack
 * is then called until it reports completion. Each swing runs through the chance to hit, hit
 * location, penetration, damage and wounds. The steps share gpCombat: the member's
 * CharCombatRecord keeps hand, mode, items and swings left, while TargetHit, the behind and sneak
 * flags, the missile result and the Report describe the blow under way.
 */
#include "combat/Attacks.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "combat/AttackReports.h"
#include "combat/Combat.h"
#include "combat/CombatActions.h"
#include "combat/CombatRanges.h"
#include "combat/CombatSounds.h"
#include "combat/CombatSupport.h"
#include "combat/Formation.h"
#include "combat/MissileAttacks.h"
#include "combat/SpellEffectTables.h"
#include "combat/Targeting.h"
#include "game/Abilities.h"
#include "game/AttributesSkills.h"
#include "game/Configuration.h"
#include "game/GameplayCode.h"
#include "game/GameplayMods.h"
#include "game/HealthStaminaMana.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/PCItem.h"
#include "objects/Missile.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "services/ConversationServices.h"
#include "services/MainScreenServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "world/PartyMovement.h"

namespace
{
constexpr INT32 WEAPON_SLOT_PRIMARY = 6;
constexpr INT32 WEAPON_SLOT_SECONDARY = 7;
constexpr INT32 SPEED_FLOOR = -999;
// The attack modifier bytes of a character's modifier total.
constexpr UINT32 MOD_PENETRATION = 2;
constexpr UINT32 MOD_DAMAGE_PERCENT = 3;

// To-hit and penetration of each attack mode.
constexpr INT32 MODE_TO_HIT[ATTACK_MODE_COUNT] = {0, -10, 0, -30, -5, 5, -10, 10, 0};
// Percentage points indexed by attack mode. A mode can trade one chance for the other: mode 1
// loses 10 to hit and gains 10 to penetrate, while mode 3 loses 30 on both.
constexpr INT32 MODE_PENETRATION[ATTACK_MODE_COUNT] = {0, 10, -5, -30, 5, -5, 0, -10, 10};
constexpr INT32 MODE_THROW = 4;
constexpr INT32 MODE_PUNCH = 5;
constexpr INT32 MODE_KICK = 6;
constexpr INT32 MODE_LASH = 7;
constexpr INT32 MODE_SHOOT = 8;

// Monster animation cycles of the attack modes (cycle = 9 + mode).
constexpr INT32 CYCLE_FIRST_MODE = 9;

// Difficulty.
constexpr UINT32 DIFFICULTY_EASY = 0;
constexpr UINT32 DIFFICULTY_HARD = 2;
// Percentages for the two difficulty scalings: a value of 50 becomes 70 with the first and 30 with
// the second.
constexpr INT32 SCALE_UP = 140;
constexpr INT32 SCALE_DOWN = 60;

// Conditions, abilities and skills the attack rules read.
constexpr UINT32 COND_SLOWED = 5;
constexpr UINT32 COND_HELD = 12;
constexpr UINT32 WORST_CAN_TURN = 14;
// One step above WORST_CAN_TURN: a member whose worst condition is 14 no longer turns to face an
// attacker but still finishes the swings of an attack.
constexpr UINT32 WORST_SWINGS_END = 15;
constexpr UINT32 ABILITY_AUTO_PENETRATE = 5;
constexpr UINT32 ABILITY_HELD_FIGHTER = 7;
constexpr UINT32 ABILITY_SNEAK = 9;
constexpr UINT32 ABILITY_GROUP_ATTACK = 20;
constexpr INT32 SKILL_UNARMED = 14;
constexpr INT32 SKILL_LIGHT_WEAPON = 7;
constexpr INT32 SKILL_CLOSE_COMBAT = 16;
constexpr INT32 SKILL_RANGED = 17;
constexpr UINT32 SKILL_WEAPON_TRAINING = 19;
constexpr UINT32 SKILL_CLOSE_TRAINING = 34;
constexpr UINT32 SKILL_RANGED_TRAINING = 40;
constexpr UINT32 SKILL_PHYSICAL_RESISTANCE = 37;

// Armour.
constexpr INT32 MONSTER_BASE_AC = 10;
// A ceiling for a helpless monster, applied before the modifiers. A higher armour class is harder
// to hit, and each point takes 5 off the attacker's chance.
constexpr INT32 HELPLESS_AC = -5;
constexpr INT32 FLANK_AC = 2;
constexpr INT32 DEFEND_AC = 2;
constexpr INT32 EXPOSED_AC = 4;
constexpr INT32 WAITING_AC = 4;
constexpr UINT8 SPECIES_CAN_BLOCK = 0x02;
// A monster able to block turns a miss by 1 to 10 points into a block.
constexpr INT32 MONSTER_BLOCK_MARGIN = 10;
constexpr INT32 BLOCK_SOUND_COLUMN = 2;
constexpr INT32 SHIELD_BLOCK_FACTOR = 5;
constexpr UINT32 AC_ATTRIBUTE_5 = 1;
constexpr UINT32 AC_SHIELD = 3;
constexpr INT32 MONSTER_DEFENDS = 1;
constexpr INT32 MONSTER_EXPOSED = 4;
constexpr INT32 MONSTER_GUARDS = 8;
constexpr INT32 CHAR_ACTION_WAIT = 6;
constexpr INT32 PARTY_EXPOSED_ACTION = 2;

// The swing.
constexpr INT32 AUTO_HIT_ROLL = 5;
// Swing rolls run from 1 to 100, so 1 to 5 hit and 96 to 100 miss whatever the chance says.
constexpr INT32 AUTO_MISS_ROLL = 95;
// Half of the divisor, added before the division so that the integer result is rounded half up.
constexpr INT32 FUMBLE_ROUNDING = 50000;
constexpr INT32 FUMBLE_DIVISOR = 100000;
// Percent shares that add up to 100, so a roll of 0 to 99 finds a location without needing the
// fallback.
constexpr UINT8 CHAR_HIT_LOCATION_CHANCE[CHAR_HIT_LOCATIONS] = {15, 40, 30, 10, 5};
constexpr UINT32 CHAR_LOCATION_FALLBACK = 1;
constexpr UINT32 MONSTER_LOCATION_FALLBACK = 3;
constexpr INT32 FUMBLE_CAP_SHARE = 5;
constexpr double CRITICAL_SHARE_PER_DIE = 0.05;

// Game texts.
constexpr UINT32 TEXT_MISS = 521;
constexpr UINT32 TEXT_MISSILE_DEFLECTED = 522;
constexpr UINT32 TEXT_HIT_LOCATION = 524;
constexpr UINT32 TEXT_EXTRA_DICE = 525;
constexpr UINT32 TEXT_NO_DAMAGE = 526;
constexpr UINT32 TEXT_NO_PENETRATION = 527;
constexpr UINT32 TEXT_BLOCKED = 531;
constexpr UINT32 TEXT_FIRST_MODE_VERB = 1312;
constexpr UINT32 TEXT_LOCATION_FIRST = 1065;
constexpr UINT32 TEXT_SNEAK = 516;
constexpr UINT32 TEXT_BARE_MELEE = 517;
constexpr UINT32 TEXT_FROM_BEHIND = 519;
constexpr UINT32 TEXT_WITH_MELEE = 533;
constexpr UINT32 TEXT_WITH_END = 534;
constexpr UINT32 TEXT_WITH_WEAPON = 535;
constexpr UINT32 TEXT_WITH_MELEE_SHORT = 536;
constexpr UINT32 TEXT_OFF_HAND_VERB = 1328;
constexpr UINT32 TEXT_BACK_TO_TARGET = 617;
constexpr INT32 POWER_LEVEL_CAP = 15;
constexpr INT32 QUOTE_CLOSE_ATTACK_FIRST = 521; // 521..523
constexpr INT32 QUOTE_EXTRA_DICE = 516;

// Items with an effect of their own on a blow, and the skills a blow at a
// member exercises.
constexpr INT32 ITEM_LIFE_DRINKER = 504;
constexpr INT32 ITEM_STRIKING_ARMOUR = 500;
constexpr INT32 ARMOUR_SLOT_BODY = 4;
constexpr UINT32 SKILL_DODGE = 11;
constexpr UINT32 SKILL_SHIELD = 6;
constexpr UINT32 SKILL_ARMOUR = 38;
constexpr UINT32 ENCHANT_STRIKES_BACK = 3;
// A blow that did no harm sounds softer.
constexpr INT32 HARMLESS_HIT_VOLUME = 42;

// ---- small reads -------------------------------------------------------------------------

bool Detailed()
{
    return gConfig.fDetailedCombatMessages != 0;
}

// Code that has seen this return true may read gpCombat without a null test of its own.
bool InCombat()
{
    return gXStatus.fCombatMode != 0 && gpCombat != nullptr;
}

// The value is made signed because the callers subtract from it and need results below zero.
INT32 Attribute(const PCRecord* pPC, UINT32 uiAttribute)
{
    return static_cast<INT32>(AttributeCurrent(pPC, uiAttribute));
}

INT32 WeaponSlotOf(UINT32 uiHand)
{
    return uiHand == 0 ? WEAPON_SLOT_PRIMARY : WEAPON_SLOT_SECONDARY;
}

// An empty slot gives null, so callers must test the result before reading the record.
const ItemDBRecord* SlotItem(const PCRecord* pPC, INT32 iSlot)
{
    const PCItem& item = pPC->EquippedItem[iSlot];
    return item.iItemNo == BAD_INDEX ? nullptr : ItemRecord(INT32(item.iItemNo));
}

bool HandHolds(const PCRecord* pPC, UINT32 uiHand)
{
    return pPC->Hand[uiHand].uiHolds != HOLDS_NOTHING;
}

// The primary weapon takes its ammunition from the other hand's slot.
bool TakesAmmunition(const PCRecord* pPC, INT32 iSlot)
{
    const PCItem& item = pPC->EquippedItem[iSlot];
    return item.iItemNo != BAD_INDEX && ItemIsTypeGroupA(INT32(item.iItemNo));
}

// Null stands for no target, a member as target, or a negative ID. Callers ask here first and
// TargetChar second (or the other way round), and treat two nulls as an invalid target.
MonsterInfoEntry* TargetMonster(const Target* pTarget)
{
    if (pTarget == nullptr || pTarget->iType != TARGET_TYPE_MONSTER || pTarget->iMonsterID < 0)
        return nullptr;
    return MonsterInfoFromID(__LINE__, __FILE__, UINT32(pTarget->iMonsterID), false);
}

PCRecord* TargetChar(const Target* pTarget)
{
    if (pTarget == nullptr || pTarget->iType != TARGET_TYPE_CHAR)
        return nullptr;
    return OccupiedChar(pTarget->iChar);
}

// The modifier bytes are stored unsigned but hold signed values: a byte of 251 counts as -5.
INT32 MonsterModifier(const MonsterInfoEntry* pMonster, UINT32 uiIndex)
{
    return static_cast<INT8>(pMonster->bMods.ubMod[uiIndex]);
}

bool MonsterHelpless(const MonsterInfoEntry* pMonster)
{
    return pMonster->bMods.ubMod[MOD_HELPLESS] != 0;
}

bool CharHelpless(const PCRecord* pPC)
{
    return TotalModifierValue(pPC, MOD_HELPLESS) != 0;
}

// For armour and blocking, a sneak attack is as good as a blow from behind. The dice count in
// CalcCharDamage tells the two apart and reads the flags directly.
bool FromBehind()
{
    return InCombat() && (gpCombat->fAttackFromBehind != 0 || gpCombat->fSneakAttack != 0);
}

// Fields of packed records are copied, never bound by reference.
INT32 Positive(INT32 iValue)
{
    return iValue > 0 ? iValue : 0;
}

INT32 Percent(INT32 iValue, INT32 iPercent)
{
    // The product is formed in 64 bits so that a large value cannot overflow. The division drops
    // the fraction: 33 at 140 percent is 46.
    return static_cast<INT32>(static_cast<INT64>(iValue) * iPercent / 100);
}

// D reduced by a resistance of R percent, rounded; never negative.
INT32 ReduceByPercent(INT32 iDamage, INT32 iResistance)
{
    // Adding 50 rounds to the nearest whole point: 7 damage against 25 percent gives 575 / 100 =
    // 5. A negative resistance raises the damage, and one above 100 would give a negative result,
    // which the line below lifts to 0.
    if (iResistance != 0)
        iDamage = ((100 - iResistance) * iDamage + 50) / 100;
    return std::max(iDamage, 0);
}

// The penalty comes from the member's fatigue level, and a light weapon feels half of it.
// CalcCharPenetration goes further and leaves it out for light weapons.
INT32 FatiguePenalty(const PCRecord* pPC, INT32 iWeaponSkill)
{
    const INT32 iPenalty = static_cast<INT32>(LoadCategoryPenalty(pPC->uiFatigueLevel));
    return iWeaponSkill == SKILL_LIGHT_WEAPON ? iPenalty / 2 : iPenalty;
}

UINT32 ClassLevel(const PCRecord* pPC)
{
    const INT32 iClass = pPC->iProfession;
    // A profession outside the table counts as level 0 instead of reading past the array.
    return iClass >= 0 && iClass < INT32(PROF_COUNT) ? pPC->uiProfessionLevel[iClass] : 0;
}

CharOrder* CurrentOrder(INT32 iSlot)
{
    CharOrders* pOrders = CharOrderRecords(iSlot);
    return pOrders != nullptr ? &pOrders->current : nullptr;
}

const Target* ChosenTarget(INT32 iSlot)
{
    const CharOrder* pOrder = CurrentOrder(iSlot);
    return pOrder != nullptr ? &pOrder->target : nullptr;
}
} // namespace

// ---- hands and attack modes -----------------------------------------------------------

INT32 CharHandRange(const PCRecord* pPC, UINT32 uiHand)
{
    // The result -1 means the hand cannot attack at all, which differs from 0, the reach of an
    // empty hand or of a held item that is neither weapon nor ammunition. Code comparing ranges
    // with <= must remember that -1 passes such a test.
    if (pPC == nullptr || uiHand >= HAND_COUNT || pPC->Hand[uiHand].fCanAttack == 0)
        return -1;
    const HandRecord& hand = pPC->Hand[uiHand];
    if (hand.uiHolds != HOLDS_WEAPON && hand.uiHolds != HOLDS_AMMO)
        return 0;
    const ItemDBRecord* pItem = SlotItem(pPC, WeaponSlotOf(uiHand));
    return pItem != nullptr ? pItem->ubExtraRange : 0;
}

bool CharHandCanAttack(INT32 iSlot, UINT32 uiHand)
{
    SR_ASSERT(uiHand < HAND_COUNT);
    const PCRecord* pPC = OccupiedChar(iSlot);
    return pPC != nullptr && uiHand < HAND_COUNT && pPC->Hand[uiHand].fCanAttack != 0 &&
           CharHandRange(pPC, uiHand) != -1;
}

bool CharHasAttackHand(INT32 iSlot)
{
    return CharHandCanAttack(iSlot, 0) || CharHandCanAttack(iSlot, 1);
}

// Picks the usable hand with more attacks, then the one with the higher initiative bonus; on a
// full tie hand 0 stays. With 2 attacks each and bonuses of 1 and 3, hand 1 wins. Returns -1 when
// neither hand can attack.
INT32 BestAttackHand(INT32 iSlot)
{
    const PCRecord* pPC = OccupiedChar(iSlot);
    INT32 iBest = -1;
    UINT32 uiMostAttacks = 0;
    INT32 iFastest = SPEED_FLOOR;
    for (UINT32 uiHand = 0; uiHand < HAND_COUNT; ++uiHand)
    {
        if (!CharHandCanAttack(iSlot, uiHand))
            continue;
        const HandRecord& hand = pPC->Hand[uiHand];
        // The test for iBest below 0 takes the first usable hand even if it has no attacks or a
        // very low bonus, so the starting values never shut a hand out.
        if (iBest < 0 || hand.uiAttacks > uiMostAttacks ||
            (hand.uiAttacks == uiMostAttacks && hand.iInitiativeBonus > iFastest))
        {
            iBest = INT32(uiHand);
            uiMostAttacks = hand.uiAttacks;
            iFastest = hand.iInitiativeBonus;
        }
    }
    return iBest;
}

INT32 FirstAttackHand(INT32 iSlot)
{
    return BestAttackHand(iSlot);
}

UINT32 HandAttackCount(INT32 iSlot, UINT32 uiHand)
{
    SR_ASSERT(uiHand < HAND_COUNT);
    return CharHandCanAttack(iSlot, uiHand) ? OccupiedChar(iSlot)->Hand[uiHand].uiAttacks : 0;
}

// Sets up the record that StartCharHandAttack spends from: the leading hand, and for both hands
// the attacks allowed and left. When no hand can attack, the record keeps its earlier contents, so
// callers should ask CharHasAttackHand first.
void PrepareCharAttackHands(INT32 iSlot)
{
    const PCRecord* pPC = OccupiedChar(iSlot);
    if (pPC == nullptr || gpCombat == nullptr)
        return;
    const INT32 iHand = BestAttackHand(iSlot);
    if (iHand < 0)
    {
        CombatLog("ERROR: %ls is preparing attacks with when it's not possible!",
                  CharName(pPC).c_str());
        return;
    }
    CharCombatRecord& record = gpCombat->Char[iSlot];
    record.uiHand = UINT32(iHand);
    for (UINT32 uiHand = 0; uiHand < HAND_COUNT; ++uiHand)
        record.auiAttacks[uiHand] = record.auiAttacksLeft[uiHand] = HandAttackCount(iSlot, uiHand);
}

void PrepareCharAttacks(INT32 iSlot)
{
    PrepareCharAttackHands(iSlot);
}

// Bit n of the mask allows mode n. The allowed modes are gathered in ascending order and one is
// drawn by taking a number from 0 to 8 modulo their count, so the shares need not be equal: of two
// modes the first gets five draws in nine. An empty mask gives mode 0 after the assertion.
INT32 ChooseAttackMode(UINT16 fsAttackModes)
{
    INT32 aiModes[ATTACK_MODE_COUNT];
    INT32 iCount = 0;
    for (INT32 iMode = 0; iMode < ATTACK_MODE_COUNT; ++iMode)
        if ((fsAttackModes & (1u << iMode)) != 0)
            aiModes[iCount++] = iMode;
    SR_ASSERT(iCount != 0 && "fsAttackModes != 0");
    if (iCount == 0)
        return 0;
    return aiModes[INT32(Random(ATTACK_MODE_COUNT)) % iCount];
}

INT32 CharChooseHandAttackMode(const PCRecord* pPC, UINT32 uiHand)
{
    UINT16 fsModes = pPC->Hand[uiHand].usAttackModes;
    // A held item's modes replace those of the bare hand entirely; the two masks are not combined.
    if (HandHolds(pPC, uiHand))
    {
        const ItemDBRecord* pItem = SlotItem(pPC, WeaponSlotOf(uiHand));
        SR_ASSERT(pItem != nullptr && "pPC->EquippedItem[uiWeaponSlot].iItemNo != -1");
        fsModes = pItem != nullptr ? pItem->usAttackModes : 0;
    }
    SR_ASSERT(fsModes > 0 && "fsAttackModes > 0");
    return ChooseAttackMode(fsModes);
}

// The result is in percentage points for the chance to penetrate or to hit. A mode outside the
// tables is reported and adds nothing, so the tables are never read out of bounds.
INT32 AttackModeMod(bool fPenetration, INT32 iMode)
{
    if (iMode < 0 || iMode >= ATTACK_MODE_COUNT)
    {
        srAssertFail("FALSE", __FILE__, __LINE__, "AttackModeMod: ERROR - Invalid attack mode");
        return 0;
    }
    return fPenetration ? MODE_PENETRATION[iMode] : MODE_TO_HIT[iMode];
}

INT32 AttackCycleFallback(INT32 iCycle)
{
    // Throwing and shooting are picked out before the range test below, which turns cycles 9 to 17
    // into the close attack. In the other order they could end up with the close animation.
    if (iCycle == CYCLE_ATTACK_THROW || iCycle == CYCLE_ATTACK_SHOOT)
        return CYCLE_ATTACK_RANGED;
    if (iCycle >= CYCLE_FIRST_MODE && iCycle < CYCLE_FIRST_MODE + ATTACK_MODE_COUNT)
        return CYCLE_ATTACK_CLOSE;
    return iCycle;
}

INT32 ReduceAttackCycle(INT32 iCycle)
{
    return AttackCycleFallback(iCycle);
}

// Decides whether a defending or protecting member turns towards an attacker. The first try
// succeeds without a roll, and each later one costs 25 points: with attribute 6 at 80 the
// following chances are 55, 30 and 5 percent, then none. Asking counts as a try, so call it once
// per attack.
bool CharWillTurnToFace(INT32 iSlot)
{
    const PCRecord* pPC = OccupiedChar(iSlot);
    if (pPC == nullptr || gpCombat == nullptr || pPC->uiHP == 0 || pPC->uiStamina == 0 ||
        pPC->uiWorstCondition >= WORST_CAN_TURN || CharHasCondition(pPC, COND_HELD))
        return false;
    // Either the order being carried out or one still held by the member is enough, so a member
    // who was told to defend but is not running that order yet also qualifies.
    const INT32 iOrder = CharRunningOrder(iSlot);
    if (iOrder != CHAR_ACTION_DEFEND && iOrder != CHAR_ACTION_PROTECT &&
        !CharHasOrder(iSlot, CHAR_ACTION_DEFEND, true) &&
        !CharHasOrder(iSlot, CHAR_ACTION_PROTECT, true))
        return false;
    UINT32& uiTries = gpCombat->Char[iSlot].uiTurnsToFace;
    if (uiTries == 0)
    {
        uiTries = 1;
        return true;
    }
    const INT32 iChance = Attribute(pPC, 6) - 25 * INT32(uiTries);
    ++uiTries;
    return iChance > 0 && INT32(Random(100)) < iChance;
}

// The monster's counterpart of CharWillTurnToFace, with the same free first try and the same loss
// of 25 per try. It must be defending at this moment, and every call that passes the checks uses
// up a try.
bool MonsterWillTurnToFace(MonsterInfoEntry* pMonster)
{
    constexpr UINT32 ATTRIBUTE_TURN = 3;
    constexpr INT32 TURN_LOSS_PER_TRY = 25;
    MonsterCombatState* pCombat = MonsterCombat(pMonster);
    if (pCombat == nullptr || pMonster->uiHP == 0 || pMonster->uiStamina == 0 ||
        pMonster->uiWorstCondition >= WORST_CAN_TURN || MonsterHasCondition(pMonster, COND_HELD) ||
        pMonster->iCombatAction != MONSTER_DEFENDS)
        return false;
    UINT32& uiTries = pCombat->uiTurnsToFace;
    if (uiTries == 0)
    {
        uiTries = 1;
        return true;
    }
    const INT32 iChance =
        INT32(pMonster->ubAttribute[ATTRIBUTE_TURN]) - TURN_LOSS_PER_TRY * INT32(uiTries);
    ++uiTries;
    return iChance > 0 && INT32(Random(100)) < iChance;
}

// Needs the ability, a hand able to attack and a primary hand whose range is at most 1, so a
// long-range weapon in that hand rules the group attack out.
bool CharCanGroupAttack(INT32 iSlot)
{
    const PCRecord* pPC = OccupiedChar(iSlot);
    return pPC != nullptr && CharHasAbility(pPC, ABILITY_GROUP_ATTACK) &&
           CharHasAttackHand(iSlot) && CharHandRange(pPC, 0) <= 1;
}

bool CanSpecialAttack(INT32 iSlot)
{
    return CharCanGroupAttack(iSlot);
}

void GetHandDamageDice(const PCRecord* pPC, UINT32 uiHand, Dice* pDice)
{
    *pDice = pPC->Hand[uiHand].UnarmedDamage;
    if (!HandHolds(pPC, uiHand))
        return;
    const ItemDBRecord* pItem = SlotItem(pPC, WeaponSlotOf(uiHand));
    // A launcher does the damage of its ammunition, so the dice come from the other hand's slot.
    // If no item record is found, the unarmed dice set above remain.
    if (uiHand == 0 && TakesAmmunition(pPC, WEAPON_SLOT_PRIMARY))
        pItem = SlotItem(pPC, WEAPON_SLOT_SECONDARY);
    if (pItem != nullptr)
        *pDice = pItem->Damage;
}

// A percentage on top of 100: a total of 25 makes rolled damage count at 125 percent.
// CalcCharDamage applies the same sum.
INT32 GetHandDamageBonus(const PCRecord* pPC, UINT32 uiHand)
{
    return TotalModifierValue(pPC, MOD_DAMAGE_PERCENT) + pPC->Hand[uiHand].iDamageBonus;
}

// ---- difficulty -----------------------------------------------------------------------------

void DifficultyScale(INT32 iChar, INT32* piValue)
{
    (void)iChar;
    // Favours the party: the value is raised on easy and lowered on hard, so 50 becomes 70 or 30.
    // Any other setting leaves it unchanged.
    if (gConfig.uiDifficulty == DIFFICULTY_EASY)
        *piValue = Percent(*piValue, SCALE_UP);
    else if (gConfig.uiDifficulty == DIFFICULTY_HARD)
        *piValue = Percent(*piValue, SCALE_DOWN);
}

// The mirror image of DifficultyScale for hostile monsters, whose values fall on easy and rise on
// hard. Friendly ones are scaled like the party, and any other disposition is left alone.
void MonsterDifficultyScale(const MonsterInfoEntry* pMonster, INT32* piValue)
{
    UINT32 uiDisposition = pMonster->ubDisposition;
    // A turned monster is judged by the disposition of its group, not by its own. If the group
    // cannot be found, its own disposition still decides.
    if (MonsterHasCondition(pMonster, COND_TURNED))
        if (const MonsterGroupEntry* pGroup = GroupFromID(pMonster->uiGroupID); pGroup != nullptr)
            uiDisposition = pGroup->ubDisposition;
    const bool fEasy = gConfig.uiDifficulty == DIFFICULTY_EASY;
    const bool fHard = gConfig.uiDifficulty == DIFFICULTY_HARD;
    if (uiDisposition == DISP_HOSTILE && (fEasy || fHard))
        *piValue = Percent(*piValue, fEasy ? SCALE_DOWN : SCALE_UP);
    else if (uiDisposition == DISP_FRIENDLY && (fEasy || fHard))
        *piValue = Percent(*piValue, fEasy ? SCALE_UP : SCALE_DOWN);
}

// ---- the defender ---------------------------------------------------------------------------

INT32 ArmourModifiers(const Target* pTarget, INT32 iMode)
{
    // Collects the situational changes to armour class: modifiers, blows from behind, the current
    // action and exposure. It reads the attack flags in gpCombat, so these must already describe
    // the blow. Negative results make the target easier to hit.
    bool fExposed = false;
    bool fHelpless = false;
    INT32 iModifier = 0;
    if (const MonsterInfoEntry* pMonster = TargetMonster(pTarget); pMonster != nullptr)
    {
        const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
        iModifier = MonsterModifier(pMonster, MOD_ARMOR_A) +
                    MonsterModifier(pMonster, MOD_ARMOR_B) +
                    INT32(LoadCategoryPenalty(pMonster->uiFatigueLevel)) / 10;
        if (InCombat())
        {
            // A blow from behind costs a monster armour when its species is able to block; for the
            // others the direction makes no difference here.
            if (FromBehind() && pSpecies != nullptr && (pSpecies->ubFlags & SPECIES_CAN_BLOCK) != 0)
                iModifier -= FLANK_AC;
            if (pMonster->iCombatAction == MONSTER_DEFENDS)
                iModifier += DEFEND_AC;
            fExposed = pMonster->iCombatAction == MONSTER_EXPOSED;
        }
        fHelpless = MonsterHelpless(pMonster);
    }
    else if (const PCRecord* pPC = TargetChar(pTarget); pPC != nullptr)
    {
        if (InCombat())
        {
            // From behind, a member loses what the shield and one attribute add to armour.
            // Positive keeps a negative component from turning into a bonus: components of -1 and
            // 2 cost 2 points, not 1.
            if (FromBehind())
                iModifier -= Positive(pPC->iACComponent[AC_ATTRIBUTE_5]) +
                             Positive(pPC->iACComponent[AC_SHIELD]);
            // Waiting lowers the armour only while the party as a whole has no action of its own.
            if (gpCombat->uiCurrentPartyAction == PARTY_ACTION_NONE &&
                CharRunningOrder(pTarget->iChar) == CHAR_ACTION_WAIT)
                iModifier -= WAITING_AC;
            fExposed = gpCombat->uiCurrentPartyAction == UINT32(PARTY_EXPOSED_ACTION);
        }
        else
            fExposed = gpMovement != nullptr && (gpMovement->ulFlags & MOVE_RUNNING) != 0;
        fHelpless = CharHelpless(pPC);
    }
    else
    {
        srAssertFail("FALSE", __FILE__, __LINE__, nullptr);
        return 0;
    }
    // Exposure counts against close blows; thrown, lashing and shooting attacks gain nothing from
    // it. A helpless target is not charged for exposure as well.
    if (fExposed && !fHelpless && iMode != MODE_THROW && iMode != MODE_LASH && iMode != MODE_SHOOT)
        iModifier -= EXPOSED_AC;
    return iModifier;
}

// A monster's armour is 10 less its natural value, so a natural 4 gives 6 and a smaller natural
// value protects better. Helplessness pulls the result down to -5 at most, and the situational
// modifiers come on top, so the final value can still differ from -5.
INT32 CalcTargetArmourClass(const Target* pTarget, INT32 iMode)
{
    if (const MonsterInfoEntry* pMonster = TargetMonster(pTarget); pMonster != nullptr)
    {
        const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
        INT32 iAC = MONSTER_BASE_AC - (pSpecies != nullptr ? pSpecies->bNaturalAC : 0);
        if (MonsterHelpless(pMonster) && iAC > HELPLESS_AC)
            iAC = HELPLESS_AC;
        return iAC + ArmourModifiers(pTarget, iMode);
    }
    if (const PCRecord* pPC = TargetChar(pTarget); pPC != nullptr)
        return pPC->iArmorClass + ArmourModifiers(pTarget, iMode);
    srAssertFail("FALSE", __FILE__, __LINE__, nullptr);
    return 0;
}

// Replaces the general armour by that of the struck location. For a monster the natural value
// cancels out: natural 4, mode 1 and location 2 give 6 + (4 - 1 - 2) = 7, which is 10 - 1 - 2. For
// a member the general class cancels in the same way and the location's own class remains.
INT32 CalcLocationArmourClass(const Target* pTarget, INT32 iMode, UINT32 uiLocation)
{
    INT32 iLocationTerm = 0;
    if (const MonsterInfoEntry* pMonster = TargetMonster(pTarget); pMonster != nullptr)
    {
        const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
        if (pSpecies != nullptr && uiLocation < MONSTER_HIT_LOCATIONS && iMode >= 0 &&
            iMode < ATTACK_MODE_COUNT)
            iLocationTerm = pSpecies->bNaturalAC - pSpecies->bDamageModifier[iMode] -
                            pSpecies->bLocationAC[uiLocation];
    }
    else if (const PCRecord* pPC = TargetChar(pTarget); pPC != nullptr)
    {
        if (uiLocation < CHAR_HIT_LOCATIONS)
            iLocationTerm = pPC->iLocationAC[uiLocation] - pPC->iArmorClass;
    }
    else
    {
        srAssertFail("FALSE", __FILE__, __LINE__, nullptr);
        return 0;
    }
    // The modifiers count a second time on top of the whole armour class.
    return CalcTargetArmourClass(pTarget, iMode) + iLocationTerm + ArmourModifiers(pTarget, iMode);
}

// Asked after a roll has missed, so the margin is at least 1. A small miss counts as a block: a
// shield component of 3 covers margins up to 15, so a roll of 60 against a chance of 50 is
// blocked. Returns true when it has played the block sound and, in detailed mode, printed the
// message; otherwise the caller reports the miss.
bool BlockedForSpecialReason(INT32 iSoundRow, const Target* pTarget, INT32 iRoll, INT32 iChance,
                             UINT8 ubPalette)
{
    const INT32 iMargin = iRoll - iChance;
    bool fBlocked = false;
    INT32 iColumn = BLOCK_SOUND_COLUMN;
    if (const PCRecord* pPC = TargetChar(pTarget); pPC != nullptr)
    {
        // The allowance is 0 from behind, and a real miss has a margin above that, so a shield
        // does not help there.
        const INT32 iBlock = FromBehind() ? 0 : SHIELD_BLOCK_FACTOR * pPC->iACComponent[AC_SHIELD];
        fBlocked = iMargin <= iBlock;
        // The item in the secondary slot chooses the sound of the block; without one the default
        // column stays.
        if (const ItemDBRecord* pShield = SlotItem(pPC, WEAPON_SLOT_SECONDARY); pShield != nullptr)
            iColumn = pShield->iHitSound;
    }
    else if (const MonsterInfoEntry* pMonster = TargetMonster(pTarget); pMonster != nullptr)
    {
        const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
        fBlocked = pSpecies != nullptr && (pSpecies->ubFlags & SPECIES_CAN_BLOCK) != 0 &&
                   iMargin <= MONSTER_BLOCK_MARGIN;
    }
    else
    {
        srAssertFail("FALSE", __FILE__, __LINE__, "BlockedForSpecialReason: Unknown target type");
        return false;
    }
    if (!fBlocked)
        return false;
    if (Detailed())
        PrintCombatMessageIn(ubPalette, GameTextOrEmpty(TEXT_BLOCKED));
    PlayImpactSound(iSoundRow, iColumn, 0);
    return true;
}

// Besides reducing the damage this trains the resistance skill, so it belongs to blows that really
// land and not to previews.
INT32 ReduceCharPhysicalDamage(PCRecord* pPC, INT32 iDamage)
{
    const INT32 iResistance = static_cast<INT32>(pPC->uiDamageAbsorption);
    if (iResistance != 0 && SkillUsable(pPC, SKILL_PHYSICAL_RESISTANCE))
        TrainCharSkill(pPC, SKILL_PHYSICAL_RESISTANCE, 1, false);
    return ReduceByPercent(iDamage, iResistance);
}

INT32 ReduceMonsterPhysicalDamage(const MonsterInfoEntry* pMonster, const MonsterDBRecord* pSpecies,
                                  INT32 iDamage)
{
    // The absorption of the species and the monster's own modifier are added before one reduction.
    // Either pointer may be null and then contributes nothing.
    INT32 iResistance = pSpecies != nullptr ? INT32(pSpecies->ubDamageAbsorption) : 0;
    if (pMonster != nullptr)
        iResistance += MonsterModifier(pMonster, MOD_DAMAGE_ABSORPTION);
    return ReduceByPercent(iDamage, iResistance);
}

// The sum of four attributes, which AttributeDifference sets against four of the attacker's. An
// invalid target is logged and counts as 0, which would give the attacker a large advantage, so
// the target should be checked beforehand.
INT32 GetTargetAttackAttributes(const Target* pTarget)
{
    if (const MonsterInfoEntry* pMonster = TargetMonster(pTarget); pMonster != nullptr)
    {
        INT32 iSum = 0;
        for (UINT32 i = 0; i < 4; ++i)
            iSum += pMonster->ubAttribute[i];
        return iSum;
    }
    if (const PCRecord* pPC = TargetChar(pTarget); pPC != nullptr)
        return Attribute(pPC, 1) + Attribute(pPC, 4) + Attribute(pPC, 5) + Attribute(pPC, 6);
    CombatLog("GetTargetAttackAttributes: Invalid Target Type %d(char %d, ID %d)",
              pTarget != nullptr ? pTarget->iType : -1, pTarget != nullptr ? pTarget->iChar : -1,
              pTarget != nullptr ? pTarget->iMonsterID : -1);
    return 0;
}

// ---- a member's swing -----------------------------------------------------------------------

namespace
{
// The terms every chance of the hand shares: base, bonuses, the mode and the
// fatigue penalty.
INT32 HandChanceBase(const PCRecord* pPC, const HandRecord& hand)
{
    // Bonus points are worth 5 percent each, while the base is already a percentage. The attack
    // mode and the fatigue penalty are not part of this sum; both callers apply them themselves.
    return hand.iToHitBase + 5 * hand.iToHitBonus + 5 * TotalModifierValue(pPC, MOD_TO_HIT);
}

INT32 AttributeDifference(const PCRecord* pPC, const Target* pTarget)
{
    const INT32 iOwn =
        Attribute(pPC, 1) + Attribute(pPC, 4) + Attribute(pPC, 5) + Attribute(pPC, 6);
    // Ten points of difference are worth one percent: 260 against 200 gives +6. The division drops
    // fractions, so 255 against 270 costs 1.
    return (iOwn - GetTargetAttackAttributes(pTarget)) / 10;
}
} // namespace

// Adds up the chance to hit in percent, against the target of the member's order unless
// fIgnoreTarget is set. Without the target, armour and attributes drop out, and the result
// measures the member's own handling, from which the fumble chance is made. The result is not
// limited to 0..100; the automatic hit and miss rolls deal with extremes.
INT32 CalcCharToHit(INT32 iSlot, UINT32 uiHand, INT32 iMode, bool fIgnoreTarget)
{
    const PCRecord* pPC = OccupiedChar(iSlot);
    if (pPC == nullptr || uiHand >= HAND_COUNT)
        return 0;
    const HandRecord& hand = pPC->Hand[uiHand];
    INT32 iChance = HandChanceBase(pPC, hand) + AttackModeMod(false, iMode);
    // The two flags add up, so a sneak attack from behind gains 20.
    if (InCombat())
        iChance +=
            (gpCombat->fAttackFromBehind != 0 ? 10 : 0) + (gpCombat->fSneakAttack != 0 ? 10 : 0);
    iChance -= FatiguePenalty(pPC, hand.iWeaponSkill);
    const UINT32 uiRetargets = gpCombat != nullptr ? gpCombat->Char[iSlot].uiRetargets : 0;
    if (uiRetargets > 0)
    {
        // Each change of target costs accuracy, less so for a skilled member. With attribute 5 at
        // 60, a base of 40 and one change, x is 100 - 75 = 25 and the loss is 50 - 11.18, cut to
        // 38. With x at 0 the loss is the full 50; from about 185 upwards nothing is lost.
        const INT32 x =
            Positive(Attribute(pPC, 5) + hand.iToHitBase - (25 * INT32(uiRetargets) + 50));
        const INT32 iLoss = static_cast<INT32>(50.0 - std::pow(double(x), 0.75));
        if (iLoss > 0)
            iChance -= iLoss;
    }
    if (!fIgnoreTarget)
    {
        const Target* pTarget = ChosenTarget(iSlot);
        iChance -= 5 * CalcTargetArmourClass(pTarget, iMode);
        iChance += AttributeDifference(pPC, pTarget);
    }
    // A held member keeps a chance of at most 10, unless the ability saves part of the excess: of
    // a chance of 50, the 40 points above 10 are scaled by class level and added back. This comes
    // before the difficulty, which still changes the limited value.
    if (CharHasCondition(pPC, COND_HELD) && iChance > 10)
        iChance = CharHasAbility(pPC, ABILITY_HELD_FIGHTER)
                      ? 10 + static_cast<INT32>(
                                 ScaleByClassLevel(pPC, ABILITY_HELD_FIGHTER, float(iChance - 10)))
                      : 10;
    DifficultyScale(iSlot, &iChance);
    return iChance;
}

// The chance to get through armour, reckoned against TargetHit rather than the order's target,
// because a fumble, a stray missile or an interceptor may have put somebody else in the way.
// TargetHit and the struck location must therefore be settled first.
INT32 CalcCharPenetration(INT32 iSlot, UINT32 uiHand, INT32 iMode, UINT32 uiLocation)
{
    const PCRecord* pPC = OccupiedChar(iSlot);
    if (pPC == nullptr || uiHand >= HAND_COUNT || gpCombat == nullptr)
        return 0;
    const HandRecord& hand = pPC->Hand[uiHand];
    INT32 iChance = HandChanceBase(pPC, hand) + 5 * hand.iToHitBonus2 +
                    5 * TotalModifierValue(pPC, MOD_PENETRATION) + AttackModeMod(true, iMode);
    // A light weapon pays no fatigue penalty here, although it pays half of it on the chance to
    // hit.
    if (hand.iWeaponSkill != SKILL_LIGHT_WEAPON)
        iChance -= FatiguePenalty(pPC, hand.iWeaponSkill);
    iChance -= 5 * CalcLocationArmourClass(&gpCombat->TargetHit, iMode, uiLocation);
    iChance += AttributeDifference(pPC, &gpCombat->TargetHit);
    DifficultyScale(iSlot, &iChance);
    return iChance;
}

// Damage of one blow to TargetHit after resistance. *puiHits receives how many times the weapon's
// dice were rolled, not a number of swings. With no member, combat or target the function returns
// 0 and leaves the outputs cleared. Resistance may also bring a real blow down to 0.
INT32 CalcCharDamage(INT32 iSlot, UINT32 uiHand, INT32 iMode, UINT32* puiHits, bool* pfCritical)
{
    PCRecord* pPC = OccupiedChar(iSlot);
    *puiHits = 0;
    *pfCritical = false;
    if (pPC == nullptr || gpCombat == nullptr || uiHand >= HAND_COUNT)
        return 0;
    const Target& hit = gpCombat->TargetHit;
    MonsterInfoEntry* pMonster = TargetMonster(&hit);
    PCRecord* pVictim = TargetChar(&hit);
    SR_ASSERT(pMonster != nullptr || pVictim != nullptr);
    bool fExposed = false;
    bool fGuarding = false;
    bool fHelpless = false;
    if (pMonster != nullptr)
    {
        fExposed = pMonster->iCombatAction == MONSTER_EXPOSED;
        fGuarding =
            pMonster->iCombatAction == MONSTER_DEFENDS || pMonster->iCombatAction == MONSTER_GUARDS;
        fHelpless = MonsterHelpless(pMonster);
    }
    else if (pVictim != nullptr)
    {
        fExposed = gpCombat->uiCurrentPartyAction == UINT32(PARTY_EXPOSED_ACTION);
        fGuarding = CharHasOrder(hit.iChar, CHAR_ACTION_DEFEND, true) ||
                    CharHasOrder(hit.iChar, CHAR_ACTION_PROTECT, true);
        fHelpless = CharHelpless(pVictim);
    }
    else
        return 0;

    // Dice count.
    const bool fBehind = gpCombat->fAttackFromBehind != 0;
    // The weapon's dice are rolled once, and circumstances add whole further rolls. Thrown,
    // lashing and shooting attacks skip this block and can gain extra rolls solely from a weapon
    // or ammunition made against the monster's type.
    INT32 iDice = 1;
    if (iMode != MODE_THROW && iMode != MODE_LASH && iMode != MODE_SHOOT)
    {
        iDice = (fExposed || fHelpless || fBehind) ? 2 : 1;
        if (gpCombat->fSneakAttack != 0)
        {
            // The higher the class scale, the more rolls a sneak attack can add. At a scale of
            // 100, r from 85 gives none, 25 to 84 gives one, 5 to 24 gives two and 0 to 4 gives
            // three. At 50, r from 35 gives none and anything lower gives one.
            const INT32 iScale = static_cast<INT32>(ScaleByClassLevel(pPC, ABILITY_SNEAK, 100.0f));
            const INT32 r = INT32(Random(100));
            iDice += r + 15 >= iScale ? 0 : r + 75 >= iScale ? 1 : r + 95 >= iScale ? 2 : 3;
        }
        if (iMode == ATTACK_MODE_MELEE)
            ++iDice;
        // A guarding target takes one roll away, but the first roll is kept, and a blow from
        // behind ignores the guard.
        if (iDice > 1 && fGuarding && !fBehind)
            --iDice;
    }
    const ItemDBRecord* pWeapon =
        HandHolds(pPC, uiHand) ? SlotItem(pPC, WeaponSlotOf(uiHand)) : nullptr;
    const bool fAmmo = uiHand == 0 && TakesAmmunition(pPC, WEAPON_SLOT_PRIMARY);
    // Without ammunition this is the weapon itself, so the choice of dice below works for
    // launchers and other weapons alike. The fAmmo test further down keeps the same weapon from
    // being counted twice.
    const ItemDBRecord* pAmmo = fAmmo ? SlotItem(pPC, WEAPON_SLOT_SECONDARY) : pWeapon;
    if (pMonster != nullptr && pWeapon != nullptr)
    {
        const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
        const INT32 iClass = pSpecies != nullptr ? pSpecies->ubType : -1;
        // The test for 0 or more matters: -1 stands for a missing species here, and a weapon
        // without a special enemy must not match it.
        if (pWeapon->bDoubleDamageAgainst >= 0 && pWeapon->bDoubleDamageAgainst == iClass)
            ++iDice;
        if (fAmmo && pAmmo != nullptr && pAmmo->bDoubleDamageAgainst >= 0 &&
            pAmmo->bDoubleDamageAgainst == iClass)
            ++iDice;
    }

    // The dice of the blow.
    Dice dice = pPC->Hand[uiHand].UnarmedDamage;
    // A punch takes its dice from the second hand and a kick from the first, whichever hand is
    // attacking; an item held there replaces the unarmed dice.
    if (iMode == MODE_PUNCH)
    {
        const ItemDBRecord* pSecond =
            HandHolds(pPC, 1) ? SlotItem(pPC, WEAPON_SLOT_SECONDARY) : nullptr;
        dice = pSecond != nullptr ? pSecond->Damage : pPC->Hand[1].UnarmedDamage;
    }
    else if (iMode == MODE_KICK)
        dice = HandHolds(pPC, 0) && pAmmo != nullptr ? pAmmo->Damage : pPC->Hand[0].UnarmedDamage;
    else if (pWeapon != nullptr)
        dice = uiHand == 0 && pAmmo != nullptr ? pAmmo->Damage : pWeapon->Damage;

    INT32 iRolled = 0;
    for (INT32 i = 0; i < iDice; ++i)
        iRolled += RollDice(&dice);
    // The total is critical when it comes within 5 percent per die of the highest possible. One
    // roll of 2d6+1 can reach 13 and the limit is 0.9 x 13 = 11.7, so 12 or 13 qualifies.
    if (dice.ubNumber > 0)
        *pfCritical = iRolled >= (1.0 - CRITICAL_SHARE_PER_DIE * dice.ubNumber) *
                                     (dice.ubSides * dice.ubNumber + dice.sBonus) * iDice;
    // The chance of a remark grows by 20 percent for each roll beyond the first: 40 percent with
    // three.
    if (iDice > 1 && INT32(Random(100)) < 20 * iDice - 20)
        GetConversationServices().PlayPCQuote(pPC, QUOTE_EXTRA_DICE, 0, 0, QUOTE_VOLUME_FULL);

    // The percentage bonus is applied to the total and rounded to the nearest point: 7 rolled with
    // a bonus of 25 gives (875 + 50) / 100 = 9.
    INT32 iDamage = (iRolled * (TotalModifierValue(pPC, MOD_DAMAGE_PERCENT) +
                                pPC->Hand[uiHand].iDamageBonus + 100) +
                     50) /
                    100;
    // The minimum of 1 is set before resistance, so a strong resistance can still reduce the blow
    // to 0, which ResolveCharSwing reports as no damage.
    iDamage = std::max(iDamage, 1);
    if (pMonster != nullptr)
        iDamage = ReduceMonsterPhysicalDamage(pMonster, MonsterDBFromInfo(pMonster), iDamage);
    else
        iDamage = ReduceCharPhysicalDamage(pVictim, iDamage);
    *puiHits = UINT32(iDice);
    return iDamage;
}

// Grows with the cube of the distance to 100, so a competent member hardly ever fumbles. A chance
// of 0 gives a base of 10; with 3 possible victims that becomes 10 x 3 x 10 / 100 = 3 percent.
// Without victims the result is 0.
INT32 FumbleChance(INT32 iToHitWithoutTarget, UINT32 uiFumbleTargets)
{
    if (iToHitWithoutTarget >= 100)
        return 0;
    // Held in 64 bits because the chance may be far below zero and its distance to 100 is cubed.
    const INT64 iMiss = 100 - iToHitWithoutTarget;
    // (100 - F)^3 x 0.00001, rounded half up, in integers.
    const INT64 iBase = (iMiss * iMiss * iMiss + FUMBLE_ROUNDING) / FUMBLE_DIVISOR;
    // Each possible victim brings a tenth of the base, and fractions are dropped, so a small base
    // with few victims comes to nothing.
    const INT64 iChance = iBase * INT64(uiFumbleTargets) * 10 / 100;
    return static_cast<INT32>(std::clamp<INT64>(iChance, 0, 100));
}

// An accidental blow takes at most a fifth of the victim's full health: 8 points from a maximum of
// 42. The limit is at least 1, which also applies when no victim can be found.
INT32 CapFumbleDamage(INT32 iDamage)
{
    UINT32 uiMax = 0;
    if (gpCombat != nullptr)
    {
        if (const MonsterInfoEntry* pMonster = TargetMonster(&gpCombat->TargetHit);
            pMonster != nullptr)
            uiMax = pMonster->uiHPMax;
        else if (const PCRecord* pPC = TargetChar(&gpCombat->TargetHit); pPC != nullptr)
            uiMax = pPC->uiHPMax;
        else
            srAssertFail("FALSE", __FILE__, __LINE__, nullptr);
    }
    const INT32 iCap = std::max(INT32(uiMax) / FUMBLE_CAP_SHARE, 1);
    return std::min(iDamage, iCap);
}

UINT32 MonsterLocationText(UINT32 uiBodyType, UINT32 uiLocation)
{
    // Row: location; column: body type.
    static constexpr UINT32 TEXTS[MONSTER_HIT_LOCATIONS][MONSTER_BODY_TYPES] = {
        {1372, 1379, 1386, 1372, 1393, 1394}, {1373, 1380, 1387, 1373, 1394, 1397},
        {1374, 1381, 1388, 1374, 1374, 1374}, {1375, 1382, 1389, 1375, 1395, 1398},
        {1376, 1383, 1390, 1376, 1396, 1399}, {1377, 1384, 1391, 1384, 1376, 1376},
        {1378, 1385, 1392, 1378, 1372, 1373}};
    // A body type or location outside the table yields 0, which callers take as having no text to
    // show.
    if (uiBodyType >= MONSTER_BODY_TYPES || uiLocation >= MONSTER_HIT_LOCATIONS)
        return 0;
    return TEXTS[uiLocation][uiBodyType];
}

// Walks through the running sum of the chances. With 15, 40, 30, 10 and 5, a roll of 14 gives
// location 0, rolls 15 to 54 give 1, and 55 gives 2. The roll must start at 0. The fallback is
// returned when the chances add up to no more than the roll.
UINT32 HitLocation(const UINT8* pubChances, UINT32 uiCount, UINT32 uiRoll, UINT32 uiFallback)
{
    UINT32 uiSum = 0;
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        uiSum += pubChances[i];
        if (uiSum > uiRoll)
            return i;
    }
    return uiFallback;
}

// Tires the defender, not the attacker; the amount is the swing's outcome value, so a better blow
// tires more. An invalid target is passed over.
void ApplyAttackFatigue(const Target* pTarget, UINT32 uiAmount)
{
    if (MonsterInfoEntry* pMonster = TargetMonster(pTarget); pMonster != nullptr)
        FatigueMonster(pMonster, uiAmount, nullptr);
    else if (TargetChar(pTarget) != nullptr)
        FatigueCharacter(pTarget->iChar, uiAmount, false, nullptr);
}

void MonsterReactToAttack(MonsterInfoEntry* pMonster, [[maybe_unused]] const Source* pSource)
{
    // A monster without health left or without a 3D object is not given the get-hit animation.
    if (pMonster != nullptr && pMonster->uiHP > 0 && pMonster->p3D != nullptr)
        StartMonsterCycle(pMonster, CYCLE_GET_HIT, BEHAVIOUR_ONCE);
}

// ---- starting and resolving a hand attack -------------------------------------------------

namespace
{
void ClearAttackFlags()
{
    gpCombat->fAttackFromBehind = 0;
    gpCombat->fSneakAttack = 0;
}

Target CharTarget(INT32 iSlot)
{
    Target target;
    target.iType = TARGET_TYPE_CHAR;
    target.iChar = iSlot;
    return target;
}

Target MonsterTarget(const MonsterInfoEntry* pMonster)
{
    Target target;
    target.iType = TARGET_TYPE_MONSTER;
    target.iMonsterID = INT32(pMonster->uiMonsterID);
    return target;
}
} // namespace

// Lists everyone an accidental blow could strike: living members and active monsters in combat
// within reach of the hand, but not the chosen target. Its size feeds FumbleChance and one entry
// is drawn as the victim.
void BuildCharFumbleTargets(INT32 iSlot, UINT32 uiHand, std::vector<Target>* pTargets)
{
    pTargets->clear();
    const Target* pChosen = ChosenTarget(iSlot);
    for (INT32 iOther = 0; iOther < PARTY_SLOTS; ++iOther)
    {
        if (!CharLivesBelow(OccupiedChar(iOther), COND_DEAD))
            continue;
        const bool fChosen =
            pChosen != nullptr && pChosen->iType == TARGET_TYPE_CHAR && pChosen->iChar == iOther;
        // The attacker needs no reach test and is listed even when it is its own chosen target, so
        // a living attacker can always strike itself.
        if (iOther == iSlot ||
            (!fChosen && CharCanReachMember(iSlot, INT32(uiHand), iOther, ORDER_KIND_CURRENT)))
            pTargets->push_back(CharTarget(iOther));
    }
    PList* pList = gXStatus.plsMonsterList;
    for (INT32 i = 0; pList != nullptr && i < PLLength(pList); ++i)
    {
        auto* pMonster = PLGetAs<MonsterInfoEntry>(pList, i);
        if (pMonster == nullptr || pMonster->fActive == 0 || pMonster->uiHP == 0 ||
            pMonster->fInCombat == 0)
            continue;
        if (pChosen != nullptr && pChosen->iType == TARGET_TYPE_MONSTER &&
            pChosen->iMonsterID == INT32(pMonster->uiMonsterID))
            continue;
        if (CharCanReachTarget(iSlot, INT32(uiHand), pMonster, ORDER_KIND_CURRENT, false))
            pTargets->push_back(MonsterTarget(pMonster));
    }
}

void AnnounceFumbleStrike(const Source* pSource, const Target* pTarget)
{
    SR_ASSERT(pSource != nullptr && pTarget != nullptr);
    if (pSource == nullptr || pTarget == nullptr)
        return;
    WideString attacker;
    if (pSource->iType == SOURCE_TYPE_CHAR)
    {
        if (const PCRecord* pPC = OccupiedChar(pSource->iChar); pPC != nullptr)
            attacker = CharName(pPC);
    }
    else
    {
        SR_ASSERT(SourceIsMonster(pSource, false) && "SourceIsMonster(pSource)");
        if (const MonsterInfoEntry* pMonster =
                pSource->iMonsterID > 0
                    ? MonsterInfoFromID(__LINE__, __FILE__, UINT32(pSource->iMonsterID), false)
                    : nullptr;
            pMonster != nullptr)
            attacker = MonsterName(pMonster, MonsterDBFromInfo(pMonster), false);
    }
    const WideString head =
        FormatToWideString(u"%s %s ", attacker.c_str(), u"accidentally strikes");
    // The head is kept apart because its length marks where the target's name begins, which is the
    // span recoloured below when the target has a palette of its own.
    const WideString text = head + SpellTargetString(pSource, pTarget);
    const UINT32 uiPalette = SourceMessagePalette(pSource);
    GetMainScreenServices().MGSTextBoxAddMessage(uiPalette, text.c_str(), -1, -1, false);
    const UINT32 uiTargetPalette = SourceTargetMessagePalette(pSource, pTarget);
    if (uiTargetPalette != uiPalette)
        GetMainScreenServices().MGSTextBoxColourSpan(uiTargetPalette, UINT32(head.size()),
                                                     UINT32(text.size()), -1);
}

namespace
{
// Draws the struck location and sets the text that names it. A monster location with a chance of
// 100 is the whole body, so it gets text 0 and is not named.
UINT32 SwingHitLocation(const Target* pHit, UINT32* puiText)
{
    const UINT32 uiRoll = Random(100);
    if (const MonsterInfoEntry* pMonster = TargetMonster(pHit); pMonster != nullptr)
    {
        const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
        UINT32 uiSum = 0;
        for (UINT32 i = 0; pSpecies != nullptr && i < MONSTER_HIT_LOCATIONS; ++i)
            uiSum += pSpecies->ubLocationChance[i];
        const UINT32 uiLocation =
            pSpecies != nullptr ? HitLocation(pSpecies->ubLocationChance, MONSTER_HIT_LOCATIONS,
                                              uiRoll, MONSTER_LOCATION_FALLBACK)
                                : MONSTER_LOCATION_FALLBACK;
        // The chances of the species fell short of the roll, so the location above is the
        // fallback. Higher rolls can go unfilled without being noticed until one is drawn.
        if (pSpecies != nullptr && uiSum <= uiRoll)
            CombatLog("ERROR: DBS Hit Locations total only %d%% for monster %ls", INT32(uiSum),
                      MonsterName(pMonster, pSpecies, false).c_str());
        *puiText = pSpecies != nullptr && pSpecies->ubLocationChance[uiLocation] < 100
                       ? MonsterLocationText(pSpecies->ubBodyType, uiLocation)
                       : 0;
        return uiLocation;
    }
    const UINT32 uiLocation =
        HitLocation(CHAR_HIT_LOCATION_CHANCE, CHAR_HIT_LOCATIONS, uiRoll, CHAR_LOCATION_FALLBACK);
    *puiText = TEXT_LOCATION_FIRST + 2 * uiLocation;
    return uiLocation;
}

// Wounds whoever TargetHit names at this moment and hands back the wound function's result, which
// ResolveCharSwing uses as the damage taken. In detailed mode pReport is null and the wound is
// printed at once; otherwise it goes into the report.
UINT32 WoundTargetHit(INT32 iSlot, UINT32 uiDamage, AttackReport* pReport)
{
    Source source;
    SetSourceCharacter(iSlot, &source);
    UINT8 sourceImage[SOURCE_IMAGE_SIZE];
    StoreSource(source, sourceImage);
    const Target& hit = gpCombat->TargetHit;
    if (MonsterInfoEntry* pMonster = TargetMonster(&hit); pMonster != nullptr)
        return WoundMonster(pMonster, uiDamage, sourceImage, false, Detailed(), false, pReport,
                            false);
    if (TargetChar(&hit) != nullptr)
        return WoundCharacter(hit.iChar, uiDamage, false, Detailed(), false, pReport, false);
    return 0;
}

// "... <target>": the attack goes back to its chosen target.
void PrintBackToTarget(INT32 iSlot, const Target& target)
{
    Source source;
    SetSourceCharacter(iSlot, &source);
    const WideString name = SpellTargetString(&source, &target);
    GetMainScreenServices().MGSCharacterMessage(
        iSlot, FormatToWideString(GameTextOrEmpty(TEXT_BACK_TO_TARGET), name.c_str()).c_str());
}

} // namespace

void FillCharAttackResult(const PCRecord* pPC, UINT32 uiHand, const CharCombatRecord& record,
                          AttackResult* pResult)
{
    InitAttackResult(pResult);
    const INT32 iLevel = INT32(pPC->uiExpLevel);
    // The level counts double up to 15 and singly beyond: level 10 gives 20, level 20 gives 35.
    pResult->iPower = iLevel + std::min(iLevel, POWER_LEVEL_CAP);
    const ItemDBRecord* pWeapon = HandHolds(pPC, uiHand) ? ItemRecord(record.iWeaponItem) : nullptr;
    // Without ammunition the attack records the weapon's number as the ammunition's, so this
    // comparison keeps one item from adding its effects twice.
    const ItemDBRecord* pAmmo = record.iAmmoSlot >= 0 && record.iAmmoItem != record.iWeaponItem
                                    ? ItemRecord(record.iAmmoItem)
                                    : nullptr;
    for (UINT32 i = 0; i < SPECIAL_EFFECT_COUNT; ++i)
    {
        // Weapon chances replace those of the bare hand, and ammunition adds its own on top.
        UINT32 uiChance =
            pWeapon != nullptr ? pWeapon->ubSpecialAttack[i] : pPC->Hand[uiHand].ubSpecialChance[i];
        if (pAmmo != nullptr)
            uiChance += pAmmo->ubSpecialAttack[i];
        pResult->ubSpecialChance[i] = UINT8(uiChance);
    }
    if (pWeapon != nullptr)
        pResult->iPoisonStrength =
            pWeapon->ubSpecialStrength + (pAmmo != nullptr ? pAmmo->ubSpecialStrength : 0);
}

namespace
{

// The weapon sound class of the primary weapon, the empty hand's without one.
INT32 AttackerSoundRow(const PCRecord* pPC)
{
    const ItemDBRecord* pWeapon = SlotItem(pPC, WEAPON_SLOT_PRIMARY);
    return pWeapon != nullptr ? INT32(pWeapon->iImpactSound) : WPNSND_EMPTY_HAND;
}

void PrintDetailed(UINT32 uiText)
{
    if (Detailed())
        PrintCombatMessageIn(PALETTE_CHAR_SOURCE, GameTextOrEmpty(uiText));
}

// Called for blows that did damage. Close combat exercises two skills; any other combat skill
// exercises the ranged one, and also the weapon skill when the member has the piercing ability.
void TrainOnDamage(PCRecord* pPC, const HandRecord& hand)
{
    auto train = [pPC](UINT32 uiSkill)
    {
        if (SkillUsable(pPC, uiSkill))
            TrainCharSkill(pPC, uiSkill, 1, false);
    };
    if (hand.iCombatSkill == SKILL_CLOSE_COMBAT)
    {
        train(SKILL_WEAPON_TRAINING);
        train(SKILL_CLOSE_TRAINING);
    }
    else
    {
        train(SKILL_RANGED_TRAINING);
        if (CharHasAbility(pPC, ABILITY_AUTO_PENETRATE))
            train(SKILL_WEAPON_TRAINING);
    }
}

WideString Text(UINT32 uiText)
{
    return GameTextOrEmpty(uiText);
}

WideString TargetName(const Target& target)
{
    if (const MonsterInfoEntry* pMonster = TargetMonster(&target); pMonster != nullptr)
        return MonsterName(pMonster, MonsterDBFromInfo(pMonster), false);
    if (const PCRecord* pVictim = TargetChar(&target); pVictim != nullptr)
        return CharName(pVictim);
    return {};
}

// "<verb> [with <weapon>] <target> [from behind] [<n>x]" as the message box
// shows the start of a hand attack.
WideString AttackAnnouncement(const PCRecord* pPC, UINT32 uiHand, INT32 iMode, const Target& target,
                              UINT32 uiSwings)
{
    const bool fSneak = gpCombat->fSneakAttack != 0;
    const PCItem* pItem =
        HandHolds(pPC, uiHand) ? &pPC->EquippedItem[WeaponSlotOf(uiHand)] : nullptr;
    WideString text;
    if (fSneak)
        text = Text(TEXT_SNEAK) + u" ";
    else
    {
        const ItemDBRecord* pPrimary = SlotItem(pPC, WEAPON_SLOT_PRIMARY);
        const bool fOffHandShot = uiHand == 1 && pPrimary != nullptr && pPrimary->ubType == 3;
        // The verbs of the modes lie two IDs apart, so mode 8 arrives at 1328, the same text the
        // off-hand shot uses.
        text = Text(fOffHandShot ? TEXT_OFF_HAND_VERB : TEXT_FIRST_MODE_VERB + 2 * UINT32(iMode)) +
               u" ";
        // The item is named in full only with detailed messages. Otherwise a short phrase stands
        // in for it, and modes without a phrase go straight from the verb to the target.
        if (pItem != nullptr && Detailed())
            text += (iMode == ATTACK_MODE_MELEE ? Text(TEXT_WITH_MELEE) : WideString()) +
                    ItemNameRecord(pItem) + Text(TEXT_WITH_END);
        else if (pItem != nullptr && (iMode == 0 || iMode == 1 || iMode == MODE_THROW))
            text += Text(TEXT_WITH_WEAPON);
        else if (pItem != nullptr && iMode == ATTACK_MODE_MELEE)
            text += Text(TEXT_WITH_MELEE_SHORT);
        else if (pItem == nullptr && iMode == ATTACK_MODE_MELEE)
            text += Text(TEXT_BARE_MELEE) + u" ";
    }
    text += TargetName(target);
    // A sneak attack names its weapon after the target, since its opening words left no room for
    // it. It also takes precedence over the remark about a blow from behind.
    if (fSneak && Detailed() && pItem != nullptr)
    {
        text += u' ';
        text += Text(TEXT_WITH_MELEE);
        text += ItemNameRecord(pItem);
    }
    else if (!fSneak && gpCombat->fAttackFromBehind != 0)
        text += Text(TEXT_FROM_BEHIND);
    if (uiSwings > 1)
        text += FormatToWideString(u" %dx", INT32(uiSwings));
    return text;
}

// The target of a close attack may turn to face the member; one that does
// not may be struck from behind.
void ReactToCloseAttack(INT32 iSlot, const Target& target, INT32 iRange)
{
    // Missiles are left out, so a ranged attack never sets the behind flag here. For close attacks
    // this must run after the flags are cleared and before the announcement, which mentions a blow
    // from behind.
    if (iRange > 1)
        return;
    if (MonsterInfoEntry* pMonster = TargetMonster(&target); pMonster != nullptr)
    {
        if (IsMonsterFacingParty(pMonster))
            return;
        // Asking uses up one of the target's tries, so repeated attacks in a round wear down its
        // ability to turn. If it does not turn, its position decides whether the blow comes from
        // behind; a blow from the side does not set the flag.
        if (MonsterWillTurnToFace(pMonster))
            GetObjectServices().Monster3DGetInfo(pMonster->p3D, false);
        else
            gpCombat->fAttackFromBehind = IsPartyBehindMonster(pMonster) ? 1 : 0;
    }
    else if (TargetChar(&target) != nullptr && target.iChar >= 0)
    {
        const UINT32 uiDefender = UINT32(target.iChar);
        if (IsCharFacingChar(uiDefender, UINT32(iSlot)))
            return;
        if (CharWillTurnToFace(target.iChar))
            FaceCharTowardChar(uiDefender, UINT32(iSlot));
        else
            gpCombat->fAttackFromBehind = IsCharBehindChar(UINT32(iSlot), uiDefender) ? 1 : 0;
    }
}

// The defensive skills a blow at a member exercises, read when the round ends.
void NoteDefensiveSkills(const Target& target)
{
    const PCRecord* pVictim = TargetChar(&target);
    if (pVictim == nullptr)
        return;
    // This only sets marks, so several blows in a round count once. The shield is marked when it
    // could help: not from behind, and not without a shield component in the armour.
    CharCombatRecord& victim = gpCombat->Char[target.iChar];
    if (SkillUsable(pVictim, SKILL_DODGE))
        victim.afSkillUsed[SKILL_DODGE] = 1;
    if (SkillUsable(pVictim, SKILL_SHIELD) && !FromBehind() && pVictim->iACComponent[AC_SHIELD] > 0)
        victim.afSkillUsed[SKILL_SHIELD] = 1;
    if (SkillUsable(pVictim, SKILL_ARMOUR))
        victim.afSkillUsed[SKILL_ARMOUR] = 1;
}

// The target wears the enchantment that strikes a close attacker back.
bool StrikesBack(const Target& target)
{
    // Any duration left on the enchantment is enough; its strength is not looked at here.
    if (const MonsterInfoEntry* pMonster = TargetMonster(&target); pMonster != nullptr)
        return UINT32(pMonster->Enchantment[ENCHANT_STRIKES_BACK].uiDuration) > 0;
    if (const PCRecord* pVictim = TargetChar(&target); pVictim != nullptr)
        return UINT32(pVictim->Enchantment[ENCHANT_STRIKES_BACK].uiDuration) > 0;
    return false;
}

// What the weapon does after a wounding blow.
void WeaponExtras(INT32 iSlot, UINT32 uiLocation, UINT32 uiTaken, INT32 iRange,
                  AttackReport* pReport)
{
    PCRecord* pPC = OccupiedChar(iSlot);
    if (pPC->EquippedItem[WEAPON_SLOT_PRIMARY].iItemNo == ITEM_LIFE_DRINKER)
    {
        // The comparison guards the unsigned subtraction, which would wrap to a huge number if
        // current health exceeded the maximum.
        const UINT32 uiMissing = pPC->uiHPMax > pPC->uiHP ? pPC->uiHPMax - pPC->uiHP : 0;
        // A third of the damage taken comes back, but no more than is missing: 10 damage heals 3,
        // or 2 if just 2 are missing, and a wound of 1 or 2 heals nothing.
        const UINT32 uiHeal = std::min(uiTaken / 3, uiMissing);
        if (uiHeal > 0)
        {
            HealCharacter(iSlot, uiHeal, Detailed());
            if (pReport != nullptr)
                pReport->uiHealed += uiHeal;
        }
    }
    const PCRecord* pVictim = TargetChar(&gpCombat->TargetHit);
    // The armour answers a close blow that landed on location 1 and wounded its wearer; blows
    // elsewhere on the body leave it still.
    if (pVictim != nullptr && iRange <= 1 && uiLocation == 1 &&
        pVictim->EquippedItem[ARMOUR_SLOT_BODY].iItemNo == ITEM_STRIKING_ARMOUR)
    {
        Source attacker;
        SetSourceCharacter(iSlot, &attacker);
        RetaliateWithReflectingArmour(attacker, gpCombat->TargetHit, uiTaken);
    }
}
// A ranged swing: the missile leaves with the hand's release sound; the
// swing resolves once it has landed.
void LaunchRangedSwing(INT32 iSlot, PCRecord* pPC, CharCombatRecord* pRecord, INT32 iRange)
{
    const UINT32 uiHand = std::min<UINT32>(pRecord->uiHand, HAND_COUNT - 1);
    // Cleared before firing so that the result of an earlier missile cannot decide this swing.
    gpCombat->bMissileCollision = 0;
    FireCharMissile(iSlot, pPC, pRecord, iRange);
    PlayHandAttackSound(pRecord, &pPC->Hand[uiHand], pRecord->aiAttackMode[uiHand], false, 0);
    // Marks the swing as begun, so the next ResolveCharWeaponAttack goes straight to resolving it
    // and does not play the close attack's sound.
    pRecord->fSwingStarted = 1;
}

// The ranged hand automatically pierces for an archer of the right weapon.
bool ArcherPierces(const PCRecord* pPC, const HandRecord& hand)
{
    constexpr INT32 SKILL_BOW = 9;
    constexpr UINT16 SUBTYPE_NO_PIERCE = 13;
    const ItemDBRecord* pWeapon = SlotItem(pPC, WEAPON_SLOT_PRIMARY);
    return CharHasAbility(pPC, ABILITY_AUTO_PENETRATE) && hand.iCombatSkill == SKILL_RANGED &&
           hand.iWeaponSkill == SKILL_BOW && pWeapon != nullptr &&
           pWeapon->usSubtype != SUBTYPE_NO_PIERCE;
}

// A piece of ammunition or a thrown weapon is used by a ranged swing.
void UseRangedAmmunition(INT32 iSlot, PCRecord* pPC, const CharCombatRecord& record,
                         const HandRecord& hand)
{
    // Ammunition from the other slot is counted down and the launcher itself stays. The code
    // further down deals with weapons that are thrown from the hand.
    if (record.iAmmoSlot >= 0)
    {
        PCItem& ammo = pPC->EquippedItem[record.iAmmoSlot];
        if (ammo.iItemNo == BAD_INDEX || ammo.ubCount == 0)
            return;
        if (--ammo.ubCount == 0)
        {
            // The emptied slot is cleared before the reload looks for more of the same item. The
            // hands are then recalculated, because the member may be left without ammunition and
            // unable to attack.
            ClearPCItemRecord(&ammo);
            ReloadLauncherAmmo(pPC, &pPC->EquippedItem[WEAPON_SLOT_PRIMARY], record.iAmmoItem,
                               record.iAmmoSlot);
            CalcAttacks(pPC);
        }
        return;
    }
    if (hand.iCombatSkill != SKILL_RANGED)
        return;
    PCItem& weapon = pPC->EquippedItem[record.uiWeaponSlot];
    const ItemDBRecord* pWeapon = ItemRecord(INT32(weapon.iItemNo));
    // An item that carries a spell is not used up by the throw here.
    if (pWeapon == nullptr || pWeapon->ubSpellNumber != 0)
        return;
    constexpr UINT8 ITEM_TYPE_THROWN_WEAPON = 2;
    constexpr UINT8 ITEM_FLAG_RETURNS = 0x80;
    const bool fStack = pWeapon->ubMultiKind == MULTI_STACK;
    if (pWeapon->ubType == ITEM_TYPE_THROWN_WEAPON && fStack && weapon.ubCount > 1)
    {
        --weapon.ubCount;
        return;
    }
    // A single thrown weapon with the returning flag stays in the hand.
    if (pWeapon->ubType == ITEM_TYPE_THROWN_WEAPON && !fStack &&
        (pWeapon->ubFlags & ITEM_FLAG_RETURNS) != 0)
        return;
    // The last piece, or a weapon thrown whole, leaves the hand; a thrown
    // weapon lands in the world, which the item drop of the level runtime
    // does not take from combat.
    (void)iSlot;
    ClearPCItemRecord(&weapon);
    SplitThrownStack(pPC, INT32(record.uiWeaponSlot));
    // The slot's contents have changed, so this is announced before CalcAttacks works out the
    // hands anew. The caller must read the hand again afterwards.
    PCItemSlotChanged(&weapon, pPC, true);
    CalcAttacks(pPC);
}
} // namespace

// Begins one attack of the current hand: spends it, rolls its swings, fixes the items used and
// announces it. A negative iMode lets the hand choose. Returns false when nothing was begun. The
// swings themselves are resolved by later calls to ResolveCharWeaponAttack.
bool StartCharHandAttack(INT32 iSlot, INT32 iMode)
{
    SR_ASSERT(SlotInRange(iSlot) && "uiChar < MAX_CHARS");
    PCRecord* pPC = OccupiedChar(iSlot);
    CharOrder* pOrder = CurrentOrder(iSlot);
    if (pPC == nullptr || pOrder == nullptr || !InCombat())
        return false;
    CharCombatRecord& record = gpCombat->Char[iSlot];
    const UINT32 uiHand = record.uiHand;
    SR_ASSERT(uiHand < HAND_COUNT);
    if (uiHand >= HAND_COUNT || !CharHandCanAttack(iSlot, uiHand))
    {
        // A hand that can no longer attack forfeits what it had left, so it is not offered again.
        if (uiHand < HAND_COUNT)
            record.auiAttacksLeft[uiHand] = 0;
        return false;
    }
    if (iMode < 0)
        iMode = CharChooseHandAttackMode(pPC, uiHand);
    record.aiAttackMode[uiHand] = iMode;
    if (record.auiAttacksLeft[uiHand] == 0)
    {
        CombatLog("ERROR: %ls is starting attack with 0 of %d attacks remaining (hand %d)!",
                  CharName(pPC).c_str(), INT32(record.auiAttacks[uiHand]), INT32(uiHand));
        return false;
    }
    // The attack is spent before the target is checked, so an attack on an invalid target costs
    // one too. That keeps a caller that loops while attacks remain from going round forever.
    --record.auiAttacksLeft[uiHand];
    // The flags are set afresh further down; without this, the advantage of an earlier attack
    // would carry over.
    ClearAttackFlags();
    if (!CharTargetIsOK(iSlot, INT32(uiHand), ACTION_SLOT_CURRENT))
    {
        CombatLog("ERROR: %ls is starting attack with invalid target!", CharName(pPC).c_str());
        return false;
    }
    CombatLog("%s hand attack #%d/%d", uiHand == 0 ? "Primary" : "Secondary",
              INT32(record.auiAttacks[uiHand] - record.auiAttacksLeft[uiHand]),
              INT32(record.auiAttacks[uiHand]));
    record.uiWeaponSlot = UINT32(WeaponSlotOf(uiHand));
    record.iAmmoSlot =
        uiHand == 0 && TakesAmmunition(pPC, WEAPON_SLOT_PRIMARY) ? WEAPON_SLOT_SECONDARY : -1;
    const HandRecord& hand = pPC->Hand[uiHand];
    // An attack has from 1 to uiSwings swings, and a hand with 0 still gets one. The weapon adds
    // its extra swings, and a negative number of these is ignored.
    record.uiSwingsRemaining = Random(std::max(UINT32(hand.uiSwings), 1u)) + 1;
    if (const ItemDBRecord* pWeapon = SlotItem(pPC, INT32(record.uiWeaponSlot)); pWeapon != nullptr)
        record.uiSwingsRemaining += UINT32(Positive(pWeapon->iExtraSwings));
    const INT32 iRange = CharHandRange(pPC, uiHand);
    if (CharHasAbility(pPC, ABILITY_SNEAK) && iRange == 0 &&
        (hand.iWeaponSkill == 0 || hand.iWeaponSkill == 4))
        gpCombat->fSneakAttack = 1;
    // Adds three or four swings to an attack of the primary hand. The draw of 0 to 10 plus the
    // class level must reach 20 for the fourth: at level 10 that is one draw in eleven, from level
    // 20 on it is certain.
    if (record.fBonusSwings != 0 && uiHand == 0 && hand.iWeaponSkill == 0 &&
        !CharHasCondition(pPC, COND_SLOWED))
        record.uiSwingsRemaining += Random(11) + ClassLevel(pPC) >= 20 ? 4 : 3;
    // The bonus lapses with this attack even when the hand, the skill or being slowed kept it from
    // counting.
    record.fBonusSwings = 0;
    // The item numbers are remembered because a slot may be emptied during the attack, while the
    // reload and the special effects still need to know what was used.
    record.iWeaponItem = INT32(pPC->EquippedItem[record.uiWeaponSlot].iItemNo);
    record.iAmmoItem = record.iAmmoSlot >= 0 ? INT32(pPC->EquippedItem[record.iAmmoSlot].iItemNo)
                                             : record.iWeaponItem;
    // Must come before the announcement, since it settles whether the blow is from behind.
    ReactToCloseAttack(iSlot, pOrder->target, iRange);
    const WideString text =
        AttackAnnouncement(pPC, uiHand, iMode, pOrder->target, record.uiSwingsRemaining);
    PrintCombatMessage(CharName(pPC) + u" " + text);
    CombatLog("StartCharAttackAnimation (char %d) - SwingsRemaining %d", iSlot,
              INT32(record.uiSwingsRemaining));
    InitTarget(&gpCombat->TargetHit);
    record.fSwingStarted = 0;
    // A missile leaves at once. A close swing waits for ResolveCharWeaponAttack, which first plays
    // its sound.
    if (iRange >= 2)
    {
        LaunchRangedSwing(iSlot, pPC, &record, iRange);
        return true;
    }
    GetConversationServices().PlayPCQuote(pPC, QUOTE_CLOSE_ATTACK_FIRST + INT32(Random(3)), 0, 0,
                                          QUOTE_VOLUME_FULL);
    return true;
}

void NoteDefendersSkills(const Target& target)
{
    // Opens the helper of the unnamed namespace, which is invisible outside this source, to other
    // callers.
    NoteDefensiveSkills(target);
}

UINT32 StruckHitLocation(const Target* pHit, UINT32* puiText)
{
    return SwingHitLocation(pHit, puiText);
}

bool StrikesBackOnClose(const Target& target)
{
    return StrikesBack(target);
}

bool BeginCharWeaponAttack(INT32 iSlot, INT32 iMode)
{
    return StartCharHandAttack(iSlot, iMode);
}

// Resolves one swing and, if more remain, readies the next and returns COMBAT_ACTION_IN_PROGRESS.
// One roll serves for hitting, fumbling and penetrating, low being good. Damage, special effects
// and retaliation follow, then the fatigue of both sides, training and ammunition, and last the
// report. For a ranged swing the missile's result and TargetHit must already be set.
UINT32 ResolveCharSwing(INT32 iSlot)
{
    PCRecord* pPC = OccupiedChar(iSlot);
    CharOrder* pOrder = CurrentOrder(iSlot);
    if (pPC == nullptr || pOrder == nullptr || !InCombat())
        return COMBAT_ACTION_COMPLETED;
    CharCombatRecord& record = gpCombat->Char[iSlot];
    const UINT32 uiHand = std::min<UINT32>(record.uiHand, HAND_COUNT - 1);
    const HandRecord& hand = pPC->Hand[uiHand];
    // The stored mode is -1 when no swing is under way; raising it to 0 keeps the mode tables from
    // being indexed below their start.
    const INT32 iMode = std::max(record.aiAttackMode[uiHand], 0);

    const INT32 iRange = CharHandRange(pPC, uiHand);
    const bool fRanged = iRange >= RANGE_LONG;
    INT32 iChance = 0;
    INT32 iRoll = 0;
    bool fAutoHit = false;
    bool fAutoPenetrate = false;
    bool fAutoMiss = false;
    bool fDeflected = false;
    std::vector<Target> fumbleTargets;
    INT32 iFumble = 0;
    if (fRanged)
    {
        // The missile's accuracy roll already decided whether it struck.
        fAutoHit = gpCombat->bMissileCollision == MISSILE_RESULT_HIT;
        fDeflected = gpCombat->bMissileCollision == MISSILE_RESULT_DEFLECTED;
        fAutoMiss = !fAutoHit && !fDeflected;
        // An archer's piercing shot skips the penetration roll. An ordinary missile that struck
        // must still pass it, which is what the roll below is for.
        fAutoPenetrate = fAutoHit && ArcherPierces(pPC, hand);
        iRoll = INT32(Random(100)) + 1;
    }
    else
    {
        // To hit, with the fumble chance of the same roll.
        iChance = CalcCharToHit(iSlot, uiHand, iMode, false);
        iRoll = INT32(Random(100)) + 1;
        fAutoHit = iRoll <= AUTO_HIT_ROLL;
        fAutoPenetrate = fAutoHit;
        fAutoMiss = iRoll > AUTO_MISS_ROLL;
        BuildCharFumbleTargets(iSlot, uiHand, &fumbleTargets);
        // The fumble depends on the member's chance without the target, so a well-armoured enemy
        // does not make accidents likelier.
        iFumble =
            FumbleChance(CalcCharToHit(iSlot, uiHand, iMode, true), UINT32(fumbleTargets.size()));
        CombatLog("TO HIT: Chance %d, Rolled %d (fumble %d%%)", iChance, iRoll, iFumble);
    }
    // The shared report, or one of the swing's own when it strikes elsewhere.
    AttackReport localReport;
    // A null report means detailed mode, where each event is printed as it happens. Every use of
    // pReport below relies on this.
    AttackReport* pReport = Detailed() ? nullptr : &gpCombat->Report;
    // Fumbles take the top of the roll: at 3 percent, 98 to 100. An automatic hit cannot fumble,
    // and a ranged swing never does because its list of victims stays empty.
    const bool fFumbled = !fAutoHit && iRoll > 100 - iFumble && !fumbleTargets.empty();
    if (fFumbled)
    {
        gpCombat->TargetHit = fumbleTargets[Random(UINT32(fumbleTargets.size()))];
        Source source;
        SetSourceCharacter(iSlot, &source);
        AnnounceFumbleStrike(&source, &gpCombat->TargetHit);
        // The accident is certain to hit, but it must win penetration with a new roll, since the
        // old one was high by definition. The behind and sneak advantages belonged to the intended
        // target and are dropped.
        fAutoHit = true;
        fAutoPenetrate = false;
        ClearAttackFlags();
        iRoll = INT32(Random(100)) + 1;
        // The shared report holds the blows at the chosen target, so the accident is counted
        // separately.
        if (pReport != nullptr)
            pReport = &localReport;
    }
    else if (!fRanged)
        gpCombat->TargetHit = pOrder->target;
    NoteDefensiveSkills(pOrder->target);
    if (pReport != nullptr)
        pReport->fActive = 1;
    bool fStruckOther = false;

    UINT32 uiOutcome = SWING_TRIED;
    // Kept apart from uiOutcome because it tires the defender: it stays 0 when the swing met
    // nobody and does not rise further with damage done.
    UINT32 uiFatigueOutcome = 0;
    // A fumble also falls among the high rolls, so it has to be excluded here or it would be
    // treated as an automatic miss.
    if (fAutoMiss && !fFumbled)
    {
        PrintDetailed(TEXT_MISS);
        InitTarget(&gpCombat->TargetHit);
    }
    else if (fDeflected)
    {
        if (Detailed())
            PrintDetailed(TEXT_MISSILE_DEFLECTED);
        else if (pReport != nullptr)
            pReport->fMissileDeflected = 1;
        InitTarget(&gpCombat->TargetHit);
    }
    else if (!TargetIsValid(&gpCombat->TargetHit))
    {
        CombatLog(
            "InvalidAttackTarget: Target Type %d(char %d,ID %d), Source Type %d(char %d,ID %d)",
            gpCombat->TargetHit.iType, gpCombat->TargetHit.iChar, gpCombat->TargetHit.iMonsterID,
            SOURCE_TYPE_CHAR, iSlot, -1);
        return COMBAT_ACTION_COMPLETED;
    }
    else
    {
        fStruckOther = !(gpCombat->TargetHit == pOrder->target);
        // A missile may have struck somebody else than intended; this blow then gets its own
        // report, as a fumble does.
        if (fStruckOther && pReport == &gpCombat->Report)
            pReport = &localReport;
        Source source;
        SetSourceCharacter(iSlot, &source);
        // A protector may step in and replace TargetHit. The comparison with the order's target is
        // therefore repeated, and the hit location is drawn after this call so that it fits the
        // body really struck.
        TryInterceptAttack(&source, &gpCombat->TargetHit);
        fStruckOther = fStruckOther || !(gpCombat->TargetHit == pOrder->target);
        UINT32 uiLocationText = 0;
        const UINT32 uiLocation = SwingHitLocation(&gpCombat->TargetHit, &uiLocationText);
        uiFatigueOutcome = SWING_TRIED;
        if (fAutoHit || iRoll <= iChance)
        {
            if (Detailed())
                PrintCombatMessageIn(PALETTE_CHAR_SOURCE,
                                     FormatToWideString(GameTextOrEmpty(TEXT_HIT_LOCATION),
                                                        uiLocationText != 0
                                                            ? GameTextOrEmpty(uiLocationText)
                                                            : u""));
            else if (pReport != nullptr)
                SetReportTarget(pReport, gpCombat->TargetHit);
            uiOutcome = uiFatigueOutcome = SWING_HIT;
            // With ammunition in use, the mode for penetration is drawn from the ammunition's own
            // modes, because it is the missile and not the launcher that meets the armour.
            const INT32 iPenetrationMode =
                record.iAmmoSlot >= 0 ? CharChooseHandAttackMode(pPC, 1) : iMode;
            const INT32 iPenetration =
                CalcCharPenetration(iSlot, uiHand, iPenetrationMode, uiLocation);
            CombatLog("TO PENETRATE: Chance %d, Rolled %d", iPenetration, iRoll);
            // Names the reason a hit did no harm; once armour is pierced it changes to the text
            // for no damage.
            UINT32 uiFailure = TEXT_NO_PENETRATION;
            UINT32 uiTaken = 0;
            if (fAutoPenetrate || iRoll <= iPenetration)
            {
                uiOutcome = uiFatigueOutcome = SWING_PENETRATED;
                UINT32 uiHits = 0;
                bool fCritical = false;
                INT32 iDamage = CalcCharDamage(iSlot, uiHand, iMode, &uiHits, &fCritical);
                uiFailure = TEXT_NO_DAMAGE;
                if (iDamage > 0)
                {
                    uiOutcome = SWING_DAMAGED;
                    // An accidental blow is limited instead of being announced as a multiple one.
                    if (fFumbled)
                        iDamage = CapFumbleDamage(iDamage);
                    else if (uiHits > 1)
                    {
                        if (Detailed())
                            PrintCombatMessageIn(
                                PALETTE_CHAR_SOURCE,
                                FormatToWideString(GameTextOrEmpty(TEXT_EXTRA_DICE),
                                                   INT32(uiHits)));
                        uiOutcome = SWING_EXTRA_DICE;
                    }
                    MakePCHitSound(iSlot, &hand, &gpCombat->TargetHit, uiLocation, 0);
                    uiTaken = WoundTargetHit(iSlot, UINT32(iDamage), pReport);
                    // Conditions, drains and the weapon's own effects need a wound that really
                    // took health.
                    if (uiTaken > 0)
                    {
                        AttackResult result;
                        FillCharAttackResult(pPC, uiHand, record, &result);
                        ApplyAttackSpecialEffects(&source, &gpCombat->TargetHit, &result,
                                                  Detailed(), false, pReport);
                        WeaponExtras(iSlot, uiLocation, uiTaken, CharHandRange(pPC, uiHand),
                                     pReport);
                    }
                }
            }
            if (uiOutcome < SWING_DAMAGED)
            {
                MakePCHitSound(iSlot, &hand, &gpCombat->TargetHit, uiLocation, HARMLESS_HIT_VOLUME);
                if (MonsterInfoEntry* pMonster = TargetMonster(&gpCombat->TargetHit);
                    pMonster != nullptr)
                    MonsterReactToAttack(pMonster, &source);
                PrintDetailed(uiFailure);
                // A harmless blow never reaches the wound functions, so its hit is counted here;
                // otherwise the summary could say that the attack missed.
                if (pReport != nullptr)
                    ++pReport->uiHits;
            }
            // The enchantment answers any close blow that hits, whether or not it did damage.
            if (CharHandRange(pPC, uiHand) <= 1 && StrikesBack(gpCombat->TargetHit))
            {
                Source attacker;
                SetSourceCharacter(iSlot, &attacker);
                RetaliateWithRazorCloak(attacker, gpCombat->TargetHit);
            }
        }
        else if (!BlockedForSpecialReason(AttackerSoundRow(pPC), &gpCombat->TargetHit, iRoll,
                                          iChance, UINT8(PALETTE_CHAR_SOURCE)))
            PrintDetailed(TEXT_MISS);
    }
    if (uiFatigueOutcome > 0)
        ApplyAttackFatigue(&gpCombat->TargetHit, uiFatigueOutcome);
    if (!fFumbled && uiOutcome >= SWING_DAMAGED)
        TrainOnDamage(pPC, hand);
    // An accident neither trains the member nor counts as a success in the hand's best result.
    if (fFumbled)
        uiOutcome = SWING_TRIED;
    HandBestResult& best = record.Best[uiHand];
    // A strictly better outcome replaces the stored one, together with the skills and dual
    // wielding that belong to it; on a tie the earlier blow stays.
    if (uiOutcome > best.uiBestResult)
        best = HandBestResult{uiOutcome, hand.iWeaponSkill, hand.iCombatSkill, pPC->fDualWield};
    FatigueCharacter(iSlot, CharActionFatigueCost(iSlot, ORDER_ATTACK), true, nullptr);
    // Ammunition goes last, after damage and effects have read the items. This may empty the hand
    // and recalculate it, so the code below asks for the hand's range and readiness again and does
    // not reuse iRange.
    if (fRanged)
        UseRangedAmmunition(iSlot, pPC, record, hand);

    SR_ASSERT(record.uiSwingsRemaining > 0 && "pCmbt->uiSwingsRemaining > 0");
    if (record.uiSwingsRemaining > 0)
        --record.uiSwingsRemaining;
    // Retaliation or an accident may have felled the attacker in this very swing, so the remaining
    // swings are dropped.
    if (pPC->uiHP == 0 || pPC->uiWorstCondition >= WORST_SWINGS_END)
        record.uiSwingsRemaining = 0;
    const bool fElsewhere = fFumbled || fStruckOther;
    if (record.uiSwingsRemaining > 0 && CharHandCanAttack(iSlot, uiHand) &&
        CharTargetIsOK(iSlot, INT32(uiHand), ACTION_SLOT_CURRENT))
    {
        // A blow that landed elsewhere is summed up at once, followed by the return to the chosen
        // target. Blows at the chosen target wait in the shared report until the attack ends.
        if (pReport != nullptr && fElsewhere)
        {
            PrintCharAttackReport(iSlot, pReport);
            PrintBackToTarget(iSlot, pOrder->target);
        }
        CombatLog("StartCharAttackAnimation (char %d) - SwingsRemaining %d", iSlot,
                  INT32(record.uiSwingsRemaining));
        // The struck target is cleared for the next swing, which for a missile has to be set anew
        // before it is resolved.
        InitTarget(&gpCombat->TargetHit);
        record.fSwingStarted = 0;
        if (CharHandRange(pPC, uiHand) >= RANGE_LONG)
            LaunchRangedSwing(iSlot, pPC, &record, CharHandRange(pPC, uiHand));
        return COMBAT_ACTION_IN_PROGRESS;
    }
    if (pReport != nullptr)
    {
        PrintCharAttackReport(iSlot, pReport);
        if (fElsewhere)
        {
            PrintBackToTarget(iSlot, pOrder->target);
            // The last swing went elsewhere and its report is already printed, but earlier swings
            // at the chosen target may still be waiting in the shared one.
            if (gpCombat->Report.fActive != 0)
                PrintCharAttackReport(iSlot, &gpCombat->Report);
        }
    }
    record.aiAttackMode[uiHand] = -1; // no swing under way
    return COMBAT_ACTION_COMPLETED;
}

// Takes at least two calls for a close swing: one plays the sound, the next resolves it. The
// target is checked on each call because it may have fallen or moved out of reach in between,
// which ends the attack.
UINT32 ResolveCharWeaponAttack(INT32 iSlot)
{
    if (!InCombat() || OccupiedChar(iSlot) == nullptr)
        return COMBAT_ACTION_COMPLETED;
    if (!CharTargetIsOK(iSlot, INT32(gpCombat->Char[iSlot].uiHand), ACTION_SLOT_CURRENT))
    {
        const Target* pTarget = ChosenTarget(iSlot);
        CombatLog(
            "InvalidAttackTarget: Target Type %d(char %d,ID %d), Source Type %d(char %d,ID %d)",
            pTarget != nullptr ? pTarget->iType : -1, pTarget != nullptr ? pTarget->iChar : -1,
            pTarget != nullptr ? pTarget->iMonsterID : -1, SOURCE_TYPE_CHAR, iSlot, -1);
        return COMBAT_ACTION_COMPLETED;
    }
    CharCombatRecord& record = gpCombat->Char[iSlot];
    // A ranged swing set this flag when its missile left, so it passes straight on to
    // ResolveCharSwing.
    if (record.fSwingStarted == 0)
    {
        // The swing's sound plays first; it resolves on the next call.
        PlayHandAttackSound(
            &record, &OccupiedChar(iSlot)->Hand[std::min<UINT32>(record.uiHand, HAND_COUNT - 1)],
            record.aiAttackMode[std::min<UINT32>(record.uiHand, HAND_COUNT - 1)], true, 0);
        record.fSwingStarted = 1;
        return COMBAT_ACTION_IN_PROGRESS;
    }
    return ResolveCharSwing(iSlot);
}

// ---- protecting ------------------------------------------------------------------------------

bool CanProtect(INT32 iSlot)
{
    return CharCanProtect(iSlot);
}

// Protecting holds no swing of its own: the protector stands by its charge
// and steps into the blows aimed at it (TryInterceptAttack). Taking up the
// stance succeeds while the charge may be protected.
bool StartCharProtect(INT32 iSlot)
{
    return CanProtect(iSlot);
}

bool StartMonsterProtect(MonsterInfoEntry* pMonster)
{
    // As with members, the answer is the permission alone; no state is changed here.
    return MonsterCanProtect(pMonster);
}
