/*
 * Keeps the hit points, stamina and spell points of the party's characters: it derives the
 * maximums from attributes, levels and skills, and applies damage, fatigue, drains and healing to
 * the current values. A wound passes god mode and the damage shield, then costs stamina, then hit
 * points, and at 0 hit points the dead condition is added. When a maximum is recalculated the
 * current value moves by the same difference, so drains of hit points work by lowering an
 * adjustment and recalculating. The fatigue level is derived from stamina and must be refreshed
 * whenever stamina or its maximum changes. Most functions take a party slot, while the
 * recalculations take a record, which need not belong to an occupied slot.
 */
#include "game/HealthStaminaMana.h"

#include <algorithm>
#include <cstring>

#include "game/AttributesSkills.h"
#include "game/Abilities.h"
#include "game/ConditionsEnchantments.h"
#include "game/GameplayCode.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/NPCManager.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "platform/Sound.h"
#include "services/CombatServices.h"
#include "services/ConversationServices.h"
#include "services/InterfaceServices.h"
#include "services/MainScreenServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"

namespace
{
// Indexed by profession. These are the hit points per level at a value of 50 in attribute 3, where
// the factor in RecalcCharMaxHP is exactly 1.
constexpr float HP_PER_LEVEL[PROF_COUNT] = {9.0f, 7.5f, 7.5f, 6.5f, 7.0f, 6.5f, 6.5f, 6.0f,
                                            5.5f, 6.0f, 5.0f, 4.5f, 4.0f, 3.5f, 3.0f};
// Percentage added to a scaled fatigue cost by load category: on load alone, a cost of 10 stays 10
// in category 0, becomes 15 in category 2 and 30 in category 4.
constexpr INT32 FATIGUE_LOAD_PERCENT[LOAD_CATEGORY_COUNT] = {0, 25, 50, 100, 200};
constexpr UINT32 LOAD_PENALTY[LOAD_CATEGORY_COUNT] = {0, 5, 10, 20, 40};
// Bounds the random search for a realm in DrainCharSP, which would otherwise not end once every
// pool is empty.
constexpr UINT32 DRAIN_TRIES = 50;

void SlotMessage(INT32 iSlot, const WideString& text)
{
    GetMainScreenServices().MGSCharacterMessage(iSlot, text.c_str());
}

const char16_t* RealmName(UINT32 uiRealm)
{
    return GameTextOrEmpty(TEXT_REALM_NAME + uiRealm);
}

// Asserts on an empty slot and also returns null for it, so callers still have to test the result.
PCRecord* OccupiedPC(INT32 iSlot)
{
    SR_ASSERT(CharOccupied(iSlot));
    return CharOccupied(iSlot) ? PartyPC(iSlot) : nullptr;
}

// The slot of a record in an occupied party slot, else -1.
INT32 OccupiedSlotOf(const PCRecord* pPC)
{
    INT32 iSlot = PartyBlockSlot(pPC);
    return iSlot >= 0 && CharOccupied(iSlot) ? iSlot : -1;
}

bool Alive(const PCRecord* pPC)
{
    return pPC->uiWorstCondition < WORST_CONDITION_DEAD;
}

// Recomputes the fatigue level; true when it changed (armour class follows
// fatigue).
bool UpdateFatigueLevel(PCRecord* pPC)
{
    UINT32 uiLevel = FatigueLevelFor(pPC->uiStamina, pPC->uiStaminaMax);
    if (uiLevel == pPC->uiFatigueLevel)
        return false;
    pPC->uiFatigueLevel = uiLevel;
    CalcArmorClasses(pPC);
    return true;
}

// Draws a new random cost on each call. Without a usable weapon it is 3 to 6. With one it grows
// with weight: at a weight of 100 the spread is 100 / 40 + 1 = 3, and the cost is 4 to 6.
UINT32 AttackFatigueCost(INT32 iSlot, const PCRecord* pPC)
{
    INT32 iMode = GetCombatServices().CurrentSwingAttackMode(iSlot);
    if (iMode == 5)
        return Random(3) + 2;
    if (iMode == 6)
        return Random(3) + 3;
    INT32 iEquipSlot = GetCombatServices().CurrentSwingSlot(iSlot);
    const PCItem* pWeapon = iEquipSlot >= 0 && iEquipSlot < INT32(SLOT_COUNT)
                                ? &pPC->EquippedItem[iEquipSlot]
                                : nullptr;
    if (pWeapon == nullptr || PCItemIsEmpty(*pWeapon) || gpItemDB == nullptr ||
        pWeapon->iItemNo < 0 || UINT32(pWeapon->iItemNo) >= gXStatus.uiItemsInDatabase)
        return Random(4) + 3;
    UINT32 uiWeight = gpItemDB[pWeapon->iItemNo].usWeight;
    UINT32 uiSpread = uiWeight / 40 + 1;
    return Random(uiSpread) + uiSpread + 1;
}

// Keeps the realm number next to its shortfall, so that sorting by shortfall still tells which
// pool to credit.
struct RealmNeed
{
    UINT32 uiRealm;
    UINT32 uiMissing;
};
} // namespace

void AttackReport::AddCharacterKill(INT32 iSlot)
{
    KillEntry entry{};
    entry.iKind = INT32(KILL_ENTRY_CHARACTER);
    entry.iSlot = iSlot;
    kills.push_back(entry);
}

// ---- maximums ---------------------------------------------------------------

void RecalcCharMaxHP(PCRecord* pPC)
{
    // An invalid profession leaves the hit points and their maximum untouched.
    if (pPC->iProfession < 0 || pPC->iProfession >= INT32(PROF_COUNT))
        return;
    double flSum = 0.0;
    // Attribute 3 at 50 gives 50 * 0.4 * 0.02 + 0.6 = 1.0, at 100 it gives 1.4, and at 0 still
    // 0.6.
    double flPerLevel = AttributeCurrent(pPC, 3) * 0.4 * 0.02 + 0.6;
    for (UINT32 p = 0; p < PROF_COUNT; ++p)
    {
        UINT32 uiLevels = pPC->uiProfessionLevel[p];
        // The first profession counts one level more than recorded, so a character with no
        // recorded levels still has something to sum.
        if (INT32(p) == pPC->iFirstProfession)
            ++uiLevels;
        if (uiLevels > 0)
            flSum += flPerLevel * HP_PER_LEVEL[p] * uiLevels;
    }
    // The adjustment is added after rounding and is negative for drained characters. The floor of
    // 1 keeps the maximum usable as a divisor.
    INT64 iNew = INT64(flSum + 0.5) + pPC->iHPMaxAdjust;
    if (iNew < 1)
        iNew = 1;
    if (UINT32(iNew) == pPC->uiHPMax)
        return;
    // Moves the current points by the change of the maximum. If it falls from 40 to 30, a
    // character with 12 points keeps 2, while one with 8 is held at 0 and gets the dead condition
    // below. Signed 64-bit arithmetic lets the sum go below zero before the clamp.
    INT64 iHP = INT64(pPC->uiHP) + (iNew - INT64(pPC->uiHPMax));
    pPC->uiHP = UINT32(std::clamp<INT64>(iHP, 0, iNew));
    pPC->uiHPMax = UINT32(iNew);
    INT32 iSlot = OccupiedSlotOf(pPC);
    if (pPC->uiHP == 0 && iSlot >= 0)
        AddCharCondition(iSlot, COND_DEAD, DURATION_LASTING, 0, false, true);
}

// A third of the sum of attributes 0, 2 and 3 is multiplied by 2 plus a tenth of the level. A sum
// of 150 at level 5 gives 50 * 2.5 = 125, and a drain of 25 leaves a maximum of 100. A drain as
// large as the computed value gives a maximum of 0, which FatigueLevelFor rates as level 4. The
// level is stored directly here, so this function does not itself recalculate armour classes.
void RecalcCharStamina(PCRecord* pPC)
{
    UINT32 uiSum = AttributeCurrent(pPC, 0) + AttributeCurrent(pPC, 2) + AttributeCurrent(pPC, 3);
    double flComputed = double(uiSum) * double(1.0f / 3.0f) * (pPC->uiExpLevel * 0.1 + 2.0) + 0.5;
    UINT32 uiComputed = UINT32(flComputed);
    UINT32 uiNew = pPC->uiStaminaDrain >= uiComputed ? 0 : uiComputed - pPC->uiStaminaDrain;
    if (uiNew != pPC->uiStaminaMax)
    {
        INT64 iStamina = INT64(pPC->uiStamina) + (INT64(uiNew) - INT64(pPC->uiStaminaMax));
        pPC->uiStamina = UINT32(std::clamp<INT64>(iStamina, 0, uiNew));
        pPC->uiStaminaMax = uiNew;
    }
    pPC->uiFatigueLevel = FatigueLevelFor(pPC->uiStamina, pPC->uiStaminaMax);
}

// The realm pools are computed for every profession. For these four only the stored highest figure
// is set to 0.
void RecalcCharSpellPoints(PCRecord* pPC)
{
    INT32 iHighest = ComputeSpellPoints(pPC);
    INT32 p = pPC->iProfession;
    bool fNonCaster = p == 0 || p == 7 || p == 8 || p == 9;
    pPC->iSPMaxHighest = fNonCaster ? 0 : iHighest;
}

// Counts the spells with status 1 or 2 per realm, then sets each realm's maximum from skills,
// attribute 2, level and that count. The return value is the highest realm result before the rule
// that a realm without such spells has no points, so it can be above 0 for a character who has
// none.
INT32 ComputeSpellPoints(PCRecord* pPC)
{
    INT32 iHighestCost[REALM_COUNT] = {};
    for (UINT32 r = 0; r < REALM_COUNT; ++r)
        pPC->uiRealmSpellCount[r] = 0;
    for (UINT32 uiSpell = 0; uiSpell < SPELL_COUNT; ++uiSpell)
    {
        INT32 iStatus = pPC->iSpellStatus[uiSpell];
        if (iStatus != 1 && iStatus != 2)
            continue;
        INT32 iRealm = GetCombatServices().SpellRealm(uiSpell);
        if (iRealm < 0 || iRealm >= INT32(REALM_COUNT))
            continue;
        ++pPC->uiRealmSpellCount[iRealm];
        iHighestCost[iRealm] =
            std::max(iHighestCost[iRealm], GetCombatServices().SpellBaseCost(uiSpell));
    }
    UINT32 uiCasting[4];
    for (UINT32 c = 0; c < 4; ++c)
        uiCasting[c] = SkillCurrent(pPC, FIRST_CASTING_SKILL + c);
    // The best casting skill counts in full and the next ones by a half, a quarter and an eighth,
    // so the order matters. Skills of 80, 40, 20 and 8 give 80 + 20 + 5 + 1 = 106 before the cap.
    std::sort(uiCasting, uiCasting + 4, [](UINT32 a, UINT32 b) { return a > b; });
    UINT32 uiCastingTotal =
        uiCasting[0] + (uiCasting[1] >> 1) + (uiCasting[2] >> 2) + (uiCasting[3] >> 3);
    uiCastingTotal = std::min(uiCastingTotal, SKILL_MAX);

    INT32 iResult = 0;
    for (UINT32 r = 0; r < REALM_COUNT; ++r)
    {
        UINT32 uiRealmSkill = SkillCurrent(pPC, FIRST_REALM_SKILL + r);
        // With realm skill 40, attribute 2 at 60 and a casting total of 50 the base is 230. At
        // level 5 with 4 spells in the realm the level factor is 10, so the result is 230 * 0.02 *
        // 10 = 46.
        double flBase = 3.0 * uiRealmSkill + AttributeCurrent(pPC, 2) + uiCastingTotal;
        double flLevels = double(pPC->uiExpLevel) + pPC->uiRealmSpellCount[r] + 1;
        INT32 iValue = INT32(flBase * 0.02 * flLevels + 0.5);
        iResult = std::max(iResult, iValue);
        INT32 iNewMax = pPC->uiRealmSpellCount[r] > 0 ? iValue : 0;
        // The maximum is at least the base cost of the dearest counted spell in the realm, however
        // low the skills are.
        iNewMax = std::max(iNewMax, iHighestCost[r]);
        if (iNewMax != pPC->iSPMax[r])
        {
            // The points left shift with the maximum and are not clamped: 5 left of 20 becomes -5
            // when the maximum drops to 10. Code that reads iSPLeft directly must therefore expect
            // negative values; GetCharSPLeft shows them as 0.
            pPC->iSPLeft[r] += iNewMax - pPC->iSPMax[r];
            pPC->iSPMax[r] = iNewMax;
        }
    }
    return iResult;
}

INT32 GetCharSPLeft(const PCRecord* pPC, UINT32 uiRealm)
{
    if (uiRealm >= REALM_COUNT)
        return 0;
    return std::max(+pPC->iSPLeft[uiRealm], 0);
}

// Goes through GetCharSPLeft, so a negative pool counts as 0 and does not reduce what the other
// realms hold.
INT32 TotalCharSPLeft(const PCRecord* pPC)
{
    INT32 iTotal = 0;
    for (UINT32 r = 0; r < REALM_COUNT; ++r)
        iTotal += GetCharSPLeft(pPC, r);
    return iTotal;
}

INT32 TotalCharSPMax(const PCRecord* pPC)
{
    INT32 iTotal = 0;
    for (UINT32 r = 0; r < REALM_COUNT; ++r)
        iTotal += pPC->iSPMax[r];
    return iTotal;
}

UINT32 FatigueLevelFor(UINT32 uiStamina, UINT32 uiStaminaMax)
{
    // Without any stamina to have, the character counts as worn out.
    if (uiStaminaMax == 0)
        return 4;
    // The product is taken in 64 bits and the share capped at 100, so the subtraction below cannot
    // wrap. With 45 of 150 left the share is 30, 70 is used, and the level is 2.
    UINT32 uiLeft = UINT32(std::min<UINT64>(UINT64(uiStamina) * 100 / uiStaminaMax, 100));
    UINT32 uiUsed = 100 - uiLeft;
    if (uiUsed < 50)
        return 0;
    if (uiUsed < 70)
        return 1;
    if (uiUsed < 85)
        return 2;
    if (uiUsed < 95)
        return 3;
    return 4;
}

// A category outside the table is returned unchanged, so 3 gives 20 but 5 gives 5.
UINT32 LoadCategoryPenalty(UINT32 uiCategory)
{
    return uiCategory < LOAD_CATEGORY_COUNT ? LOAD_PENALTY[uiCategory] : uiCategory;
}

// ---- damage and death -------------------------------------------------------

void WoundParty(const Dice* pDice, AttackReport* pResult, bool fMessage)
{
    // Each living member gets a roll of their own, and a negative roll counts as 0 because the
    // damage is unsigned.
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
        if (CharOccupied(iSlot) && Alive(PartyPC(iSlot)))
            WoundCharacter(iSlot, UINT32(std::max(RollDice(pDice), 0)), false, fMessage, false,
                           pResult, false);
}

// Returns the hit points actually lost, which is 0 when god mode or the shield took the whole
// blow. With a report the blow is also counted there; without one pResult is null. The steps run
// in a fixed order: shield, fatigue, messages, escape from death, loss of hit points, death or
// speech, waking.
UINT32 WoundCharacter(INT32 iSlot, UINT32 uiDamage, bool fPoison, bool fMessage, bool fAltMessage,
                      AttackReport* pResult, bool fAltMessage2)
{
    SR_ASSERT(CharOccupied(iSlot));
    PCRecord* pPC = CharOccupied(iSlot) ? PartyPC(iSlot) : nullptr;
    if (pPC == nullptr || pPC->uiHP == 0)
        return 0;
    if (gStatus.fGodMode)
    {
        SlotMessage(iSlot, FormatToWideString(GameTextOrEmpty(595), uiDamage));
        return 0;
    }
    const char16_t* wzShieldText = GameTextOrEmpty(fPoison ? 402 : 403);
    EnchantmentRecord& shield = pPC->Enchantment[ENCH_DAMAGE_SHIELD];
    if (shield.uiDuration != 0)
    {
        // A pool of 10 takes a blow of 10 completely and stays in force at 0, and the next blow
        // that does damage ends it. Against a blow of 25 the pool takes 10, the shield ends and 15
        // goes on. A fully absorbed blow still counts as a hit in the report.
        if (shield.usPool >= uiDamage)
        {
            SlotMessage(iSlot, FormatToWideString(wzShieldText, uiDamage));
            shield.usPool = UINT16(shield.usPool - uiDamage);
            if (pResult != nullptr)
                ++pResult->uiHits;
            return 0;
        }
        // Saved before the enchantment is cleared, because the amount is still needed to reduce
        // the damage afterwards.
        UINT32 uiPool = shield.usPool;
        SlotMessage(iSlot, FormatToWideString(wzShieldText, uiPool));
        ClearCharEnchantment(iSlot, ENCH_DAMAGE_SHIELD);
        SlotMessage(iSlot, GameTextOrEmpty(404));
        uiDamage -= uiPool;
    }
    // Two thirds of the damage also comes off stamina, so 15 points cost 10. This has to come
    // before the hit points fall, as FatigueCharacter does nothing for a character at 0.
    FatigueCharacter(iSlot, 2 * uiDamage / 3, false, pResult);
    if (pResult != nullptr)
    {
        // The report gets the damage before it is limited to the hit points left: 15 against a
        // character with 6 adds 15 here, while the function returns 6.
        pResult->uiDamage += uiDamage;
        ++pResult->uiHits;
    }
    if (fMessage)
    {
        if (fAltMessage2)
            SlotMessage(iSlot, FormatToWideString(GameTextOrEmpty(616), uiDamage));
        else if (fAltMessage)
            GetMainScreenServices().MGSTextBoxAddMessage(
                9, FormatToWideString(GameTextOrEmpty(596), uiDamage).c_str(), -1, -1, false);
        else
            SlotMessage(iSlot, FormatToWideString(GameTextOrEmpty(597), uiDamage,
                                                  fPoison ? GameTextOrEmpty(599) : u""));
    }
    if (uiDamage >= pPC->uiHP && CharHasAbility(pPC, ABILITY_ESCAPE_DEATH) &&
        pPC->uiCondition[COND_EXHAUSTED] < 7)
    {
        // Saved first, because the hit points are read again after EscapeDeath for the debug
        // message and may differ by then. Leaving here skips the kill entry, the dead condition
        // and the waking roll.
        UINT32 uiTaken = pPC->uiHP;
        EscapeDeath(iSlot);
        DEBUG_MSG(
            FormatString("WoundCharacter: Char %d, Dmg %d, HPs now %d", iSlot, uiTaken, pPC->uiHP));
        GetMainScreenServices().MGSShowPortraitDamage(iSlot, uiTaken);
        return uiTaken;
    }
    // Hit points are unsigned, so without this limit a larger blow would wrap to a huge value
    // instead of reaching 0.
    uiDamage = std::min(uiDamage, +pPC->uiHP);
    pPC->uiHP -= uiDamage;
    DEBUG_MSG(
        FormatString("WoundCharacter: Char %d, Dmg %d, HPs now %d", iSlot, uiDamage, pPC->uiHP));
    GetMainScreenServices().MGSShowPortraitDamage(iSlot, uiDamage);
    if (pPC->uiHP == 0)
    {
        if (pResult != nullptr)
            pResult->AddCharacterKill(iSlot);
        AddCharCondition(iSlot, COND_DEAD, DURATION_LASTING, 0, false, pResult == nullptr);
    }
    else if (!gXStatus.fResting)
    {
        GetConversationServices().SpeechReaction(iSlot, SPEECH_HURT, uiDamage);
    }
    // Poison does not wake a sleeper. Other damage does with a chance of 50 plus half of attribute
    // 6 in a hundred, so a value of 60 gives 80.
    if (pPC->uiCondition[COND_ASLEEP] > 0 && !fPoison &&
        Random(100) < AttributeCurrent(pPC, 6) / 2 + 50)
        RemoveCharCondition(iSlot, COND_ASLEEP, true);
    return uiDamage;
}

// Clears what a dead character must not keep: conditions up to COND_EXHAUSTED except
// COND_DARK_SIGHT_SOURCE, hit points, stamina and both targets. Conditions numbered above
// COND_EXHAUSTED are left alone.
void CharacterDies(INT32 iSlot)
{
    DEBUG_MSG(FormatString("CharacterDies: Char %d", iSlot));
    PCRecord* pPC = OccupiedPC(iSlot);
    if (pPC == nullptr)
        return;
    ++pPC->uiTimesDied;
    for (UINT32 c = 0; c <= COND_EXHAUSTED; ++c)
        if (c != COND_DARK_SIGHT_SOURCE && pPC->uiCondition[c] > 0)
            RemoveCharCondition(iSlot, c, false);
    // Set after the removals, so both values end at 0 whatever the removals did to them.
    pPC->uiHP = 0;
    pPC->uiStamina = 0;
    XCharRecord* pXChar = PartyXChar(iSlot);
    std::memset(pXChar->ActionTarget, 0, TARGET_RECORD_SIZE);
    std::memset(pXChar->PreviousTarget, 0, TARGET_RECORD_SIZE);
    if (gXStatus.fCombatMode)
    {
        GetCombatServices().CombatCharacterDied(iSlot);
        pXChar->iAction = -1;
    }
    GetConversationServices().SpeechReaction(iSlot, SPEECH_DEATH, 0);
    PlaySoundFile(CHARACTER_DEAD_SOUND);
    // An index of -1 marks a member without an NPC entry to flag.
    if (pXChar->iNPCIndex != -1)
        FlagNPCDead(pXChar->iNPCIndex);
}

// ---- healing and restoring ---------------------------------------------------

void HealParty(const Dice* pDice)
{
    // The dead need no test here, since HealCharacter refuses anyone at 0 hit points.
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
        if (CharOccupied(iSlot))
            HealCharacter(iSlot, UINT32(std::max(RollDice(pDice), 0)), true);
}

// Cannot revive: a character at 0 hit points gets nothing. Returns what was really added, so 20
// points for a character at 45 of 50 return 5.
UINT32 HealCharacter(INT32 iSlot, UINT32 uiAmount, bool fMessage)
{
    PCRecord* pPC = OccupiedPC(iSlot);
    if (pPC == nullptr || pPC->uiHP == 0 || pPC->uiHP >= pPC->uiHPMax)
        return 0;
    UINT32 uiHealed = std::min(uiAmount, pPC->uiHPMax - pPC->uiHP);
    pPC->uiHP += uiHealed;
    if (fMessage)
    {
        // Below the maximum nothing was cut off, so the requested amount in the other message
        // equals the amount healed.
        if (pPC->uiHP == pPC->uiHPMax)
            SlotMessage(iSlot, GameTextOrEmpty(600));
        else
            SlotMessage(iSlot, FormatToWideString(GameTextOrEmpty(602), uiAmount));
    }
    // The division is sound because the check at the top ensures the maximum is above the old hit
    // points. At 35 of 50 the share is 70 and all three quote flags are cleared; at 25 of 50 only
    // kind 3 is.
    UINT32 uiPercent = UINT32(UINT64(pPC->uiHP) * 100 / pPC->uiHPMax);
    if (uiPercent >= 50)
        GetConversationServices().ClearQuoteKindFlag(iSlot, 3);
    if (uiPercent >= 70)
    {
        GetConversationServices().ClearQuoteKindFlag(iSlot, 2);
        GetConversationServices().ClearQuoteKindFlag(iSlot, 28);
    }
    return uiHealed;
}

void RestorePartyFully()
{
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
        if (CharOccupied(iSlot))
            RestoreCharFully(iSlot);
}

void RestoreCharFully(INT32 iSlot)
{
    PCRecord* pPC = OccupiedPC(iSlot);
    if (pPC == nullptr)
        return;
    for (UINT32 c = 0; c < CONDITION_COUNT; ++c)
        if (pPC->uiCondition[c] > 0)
            RemoveCharCondition(iSlot, c, true);
    // Filled only after the conditions are gone, so any change their removal makes to a maximum is
    // already included.
    pPC->uiHP = pPC->uiHPMax;
    pPC->uiStamina = pPC->uiStaminaMax;
    pPC->uiFatigueLevel = FatigueLevelFor(pPC->uiStamina, pPC->uiStaminaMax);
    for (UINT32 r = 0; r < REALM_COUNT; ++r)
        pPC->iSPLeft[r] = pPC->iSPMax[r];
    if (gXStatus.fCombatMode)
        GetCombatServices().ClearCombatOpeningFlag(iSlot);
    GetInterfaceServices().FlagCharDisplayDirty(iSlot);
}

// ---- stamina ----------------------------------------------------------------

void FatigueCharacter(INT32 iSlot, UINT32 uiAmount, bool fScale, AttackReport* pResult)
{
    PCRecord* pPC = PartyPC(iSlot);
    // A character already at 0 stamina leaves here, so exhaustion below is handled only by the
    // call that uses up the last points.
    if (pPC == nullptr || pPC->uiStamina == 0 || pPC->uiHP == 0 || uiAmount == 0)
        return;
    INT64 iAmount = uiAmount;
    if (fScale)
    {
        INT32 iPercent = 0;
        if (pPC->uiLoadCategory < LOAD_CATEGORY_COUNT)
            iPercent = FATIGUE_LOAD_PERCENT[pPC->uiLoadCategory];
        else
            SR_ASSERT(!"FatigueCharacter: ERROR - Invalid load category");
        if (pPC->uiCondition[COND_FATIGUED] > 0)
            iPercent -= 25;
        else if (pPC->Enchantment[ENCH_CONDITION_ABSORB].uiDuration != 0)
            iPercent += 25;
        iAmount += iAmount * iPercent / 100;
    }
    iAmount = std::clamp<INT64>(iAmount, 0, pPC->uiStamina);
    pPC->uiStamina -= UINT32(iAmount);
    bool fLevelChanged = UpdateFatigueLevel(pPC);
    if (pPC->uiStamina > 0)
    {
        // The quote plays once, on a change to level 3 or worse. The flag holds until a later call
        // finds level 0 or 1; level 2 neither sets nor clears it, so wavering between 2 and 3 does
        // not repeat the quote.
        if (fLevelChanged && pPC->uiFatigueLevel >= 3 && !pPC->fHeavyLoadWarned)
        {
            GetConversationServices().PlayPCQuote(&gStatus.Char[iSlot], QUOTE_HEAVY_LOAD, 0, 0,
                                                  QUOTE_VOLUME_FULL);
            pPC->fHeavyLoadWarned = 1;
        }
        if (pPC->uiFatigueLevel <= 1)
            pPC->fHeavyLoadWarned = 0;
        return;
    }
    // Exhaustion that already lasts is not added or counted a second time.
    if (pPC->uiCondition[COND_EXHAUSTED] != DURATION_LASTING && CharOccupied(iSlot))
    {
        AddCharCondition(iSlot, COND_EXHAUSTED, DURATION_LASTING, 0, false, pResult == nullptr);
        if (pResult != nullptr)
            ++pResult->uiConditionCount[COND_EXHAUSTED];
    }
}

void RestorePartyStamina(const Dice* pDice)
{
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
        if (CharOccupied(iSlot))
            RestoreCharStamina(iSlot, UINT32(std::max(RollDice(pDice), 0)), false);
}

void RestoreCharStamina(INT32 iSlot, UINT32 uiAmount, bool fMessage)
{
    PCRecord* pPC = PartyPC(iSlot);
    if (pPC == nullptr || !Alive(pPC) || pPC->uiHP == 0 || pPC->uiStamina >= pPC->uiStaminaMax)
        return;
    pPC->uiStamina += std::min(uiAmount, pPC->uiStaminaMax - pPC->uiStamina);
    if (fMessage)
    {
        if (pPC->uiStamina == pPC->uiStaminaMax)
            SlotMessage(iSlot, GameTextOrEmpty(604));
        else
            SlotMessage(iSlot, FormatToWideString(GameTextOrEmpty(606), uiAmount));
    }
    UpdateFatigueLevel(pPC);
    // Only lasting exhaustion is lifted here, and it takes 10 points of stamina: at 9 it stays.
    if (pPC->uiCondition[COND_EXHAUSTED] == DURATION_LASTING && pPC->uiStamina > 9 &&
        CharOccupied(iSlot))
        RemoveCharCondition(iSlot, COND_EXHAUSTED, true);
}

// Only computes the cost; nothing is taken from the character. Several cases are random, so a
// caller that both shows and charges the cost must keep the one result. Actions without a case
// cost 0, and disease doubles the rest.
UINT32 CharActionFatigueCost(INT32 iSlot, INT32 iAction)
{
    const PCRecord* pPC = PartyPC(iSlot);
    if (pPC == nullptr)
        return 0;
    UINT32 uiCost = 0;
    switch (iAction)
    {
    case 0:
    case 1:
        uiCost = AttackFatigueCost(iSlot, pPC);
        if (iAction == 1)
            uiCost *= 2;
        break;
    case 3:
    case 6:
        // A fifth of the maximum but no less than 20: a maximum of 80 costs 20, one of 150 costs
        // 30.
        uiCost = std::max(pPC->uiStaminaMax / 5, 20u);
        break;
    case 8:
        uiCost = Random(2) + 1;
        break;
    case 9:
        uiCost = Random(4) + 3;
        break;
    default:
        break;
    }
    if (pPC->uiCondition[COND_DISEASED] > 0)
        uiCost *= 2;
    return uiCost;
}

// ---- spell points -----------------------------------------------------------

void SpendCharSP(INT32 iSlot, UINT32 uiRealm, UINT32 uiAmount)
{
    PCRecord* pPC = PartyPC(iSlot);
    if (pPC == nullptr || uiRealm >= REALM_COUNT || uiAmount == 0)
        return;
    UINT32 uiSPs = uiAmount;
    // The caller must have made sure that the realm holds enough points; the subtraction below
    // does not clamp.
    SR_ASSERT(pPC->iSPLeft[uiRealm] >= (INT32)uiSPs);
    pPC->iSPLeft[uiRealm] -= INT32(uiSPs);
    GetInterfaceServices().FlagCharDisplayDirty(iSlot);
}

void RestoreCharRealmSP(INT32 iSlot, UINT32 uiRealm, UINT32 uiAmount)
{
    PCRecord* pPC = PartyPC(iSlot);
    if (pPC == nullptr || uiRealm >= REALM_COUNT)
        return;
    // A negative pool is filled from where it stands, so -5 plus 8 gives 3. The 64-bit sum keeps a
    // very large amount from overflowing before it is capped.
    if (pPC->iSPLeft[uiRealm] < pPC->iSPMax[uiRealm])
        pPC->iSPLeft[uiRealm] =
            INT32(std::min<INT64>(INT64(pPC->iSPLeft[uiRealm]) + uiAmount, pPC->iSPMax[uiRealm]));
    GetInterfaceServices().FlagCharDisplayDirty(iSlot);
}

void DrainPartySP(UINT32 uiAmount, bool fMessage)
{
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
        if (CharOccupied(iSlot))
            DrainCharSP(iSlot, uiAmount, fMessage);
}

void DrainCharSP(INT32 iSlot, UINT32 uiAmount, bool fMessage)
{
    PCRecord* pPC = PartyPC(iSlot);
    if (pPC == nullptr || pPC->uiHP == 0)
        return;
    if (gStatus.fGodMode)
    {
        SlotMessage(iSlot, FormatToWideString(GameTextOrEmpty(608), uiAmount));
        return;
    }
    // Each pick takes as much as the realm holds. Draining 12 from pools of 5 and 20 may take 5
    // and then 7, or all 12 at once. Picks of empty realms use up tries too, so some of the amount
    // may remain undrained.
    for (UINT32 uiTry = 0; uiTry < DRAIN_TRIES && uiAmount > 0; ++uiTry)
    {
        UINT32 uiRealm = Random(REALM_COUNT);
        if (pPC->iSPLeft[uiRealm] <= 0)
            continue;
        UINT32 uiSPs = std::min(uiAmount, UINT32(pPC->iSPLeft[uiRealm]));
        SR_ASSERT(pPC->iSPLeft[uiRealm] >= (INT32)uiSPs);
        pPC->iSPLeft[uiRealm] -= INT32(uiSPs);
        GetInterfaceServices().FlagCharDisplayDirty(iSlot);
        if (fMessage)
            GetMainScreenServices().MGSTextBoxAddMessage(
                8, FormatToWideString(GameTextOrEmpty(611), uiSPs, RealmName(uiRealm)).c_str(), -1,
                -1, false);
        uiAmount -= uiSPs;
    }
}

void DrainCharRealmSP(INT32 iSlot, UINT32 uiRealm, UINT32 uiAmount, bool fMessage)
{
    PCRecord* pPC = PartyPC(iSlot);
    if (pPC == nullptr || uiRealm >= REALM_COUNT || pPC->uiHP == 0 || pPC->iSPLeft[uiRealm] == 0)
        return;
    if (gStatus.fGodMode)
    {
        SlotMessage(iSlot, FormatToWideString(GameTextOrEmpty(610), uiAmount, RealmName(uiRealm)));
        return;
    }
    // Must come before the cast below, which would turn a negative pool into a huge unsigned
    // number.
    if (pPC->iSPLeft[uiRealm] < 0)
        return;
    uiAmount = std::min(uiAmount, UINT32(pPC->iSPLeft[uiRealm]));
    if (uiAmount == 0)
        return;
    pPC->iSPLeft[uiRealm] -= INT32(uiAmount);
    GetInterfaceServices().FlagCharDisplayDirty(iSlot);
    if (fMessage)
        GetMainScreenServices().MGSTextBoxAddMessage(
            8, FormatToWideString(GameTextOrEmpty(611), uiAmount, RealmName(uiRealm)).c_str(), -1,
            -1, false);
}

void DrainCharHitPoints(INT32 iSlot, UINT32 uiAmount, bool fMessage)
{
    PCRecord* pPC = OccupiedPC(iSlot);
    if (pPC == nullptr || pPC->uiHPMax == 0 || pPC->uiHP == 0)
        return;
    // Comes first because the recalculation below may bring the hit points to 0, and
    // FatigueCharacter skips such a character.
    FatigueCharacter(iSlot, 2 * uiAmount / 3, false, nullptr);
    if (fMessage)
        GetMainScreenServices().MGSTextBoxAddMessage(
            8, FormatToWideString(GameTextOrEmpty(452), uiAmount).c_str(), -1, -1, false);
    // The drain is kept in the adjustment, so later recalculations preserve it. Draining 10 from
    // 25 of 40 leaves 15 of 30, and RecalcCharMaxHP adds the dead condition if the current points
    // reach 0.
    pPC->iHPMaxAdjust -= INT32(uiAmount);
    RecalcCharMaxHP(pPC);
    if (pPC->uiCondition[COND_DRAINED] == 0)
        AddCharCondition(iSlot, COND_DRAINED, DURATION_LASTING, 0, false, false);
    if (pPC->uiHP > 0)
        GetConversationServices().SpeechReaction(iSlot, SPEECH_HURT, uiAmount);
}

void RestoreCharSPSpread(INT32 iSlot, UINT32 uiAmount)
{
    PCRecord* pPC = PartyPC(iSlot);
    if (pPC == nullptr)
        return;
    RealmNeed needs[REALM_COUNT];
    // A negative pool counts its debt as missing too: -5 of 10 is a shortfall of 15.
    for (UINT32 r = 0; r < REALM_COUNT; ++r)
        needs[r] = {r, UINT32(pPC->iSPMax[r] - pPC->iSPLeft[r])};
    std::stable_sort(needs, needs + REALM_COUNT,
                     [](const RealmNeed& a, const RealmNeed& b)
                     { return a.uiMissing > b.uiMissing; });
    // Points go to the realms missing most, evenly across realms missing
    // the same.
    UINT32 uiGiven = 0;
    UINT32 i = 0;
    const UINT32 uiLast = REALM_COUNT - 1;
    // Hands out one point per round. With shortfalls of 3 and 1 and 4 points to give, the first
    // three go to the first realm; it is level with the second before the third point, so the
    // fourth goes to the second.
    while (uiAmount > 0)
    {
        RealmNeed& need = needs[i];
        // After a tie the realm just served is one lower than its neighbour and is passed over
        // until the others of the tie have had their point. This keeps the list in descending
        // order between full passes.
        bool fCanTake =
            need.uiMissing > 0 && (i == uiLast || need.uiMissing >= needs[i + 1].uiMissing);
        if (!fCanTake)
        {
            // Reaching the end without a taker means that no realm is short any more, and the
            // points left over are lost.
            if (i == uiLast)
                break;
            ++i;
            continue;
        }
        bool fLevelWithNext = i < uiLast && need.uiMissing == needs[i + 1].uiMissing;
        ++pPC->iSPLeft[need.uiRealm];
        --need.uiMissing;
        --uiAmount;
        ++uiGiven;
        i = fLevelWithNext ? i + 1 : 0;
    }
    SlotMessage(iSlot, FormatToWideString(GameTextOrEmpty(419), uiGiven));
}

void RestorePartySP(INT32 iAmount)
{
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
    {
        PCRecord* pPC = PartyPC(iSlot);
        if (!CharOccupied(iSlot) || !Alive(pPC) || pPC->uiHP == 0)
            continue;
        // A negative amount stands for the member's whole maximum over all realms.
        INT32 iPoints = iAmount < 0 ? TotalCharSPMax(pPC) : iAmount;
        RestoreCharSPSpread(iSlot, UINT32(std::max(iPoints, 0)));
    }
}

INT32 SpellAdjustedLevel(UINT32 uiSpell, INT32 iValue)
{
    // A value of 8 gives 0 whatever the spell; other values are moved by the spell's offset.
    return iValue == 8 ? 0 : iValue + GetCombatServices().SpellLevelOffset(uiSpell);
}

// ---- the weakest member -------------------------------------------------------

INT32 WeakestHPMember()
{
    // Slot 0 is also the answer when nobody qualifies or all are at full health, so the result
    // does not prove that the slot is occupied or wounded. Ties go to the lower slot.
    INT32 iWeakest = 0;
    UINT32 uiLowest = 100;
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
    {
        const PCRecord* pPC = PartyPC(iSlot);
        if (!CharOccupied(iSlot) || !Alive(pPC) || pPC->uiHPMax == 0)
            continue;
        UINT32 uiPercent = UINT32(UINT64(pPC->uiHP) * 100 / pPC->uiHPMax);
        if (uiPercent < uiLowest)
        {
            uiLowest = uiPercent;
            iWeakest = iSlot;
        }
    }
    return iWeakest;
}

INT32 WeakestSPMember()
{
    INT32 iWeakest = 0;
    INT64 iLowest = 100;
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
    {
        const PCRecord* pPC = PartyPC(iSlot);
        // Members without any spell points to have are skipped, which also keeps the division
        // below from dividing by 0.
        if (!CharOccupied(iSlot) || !Alive(pPC) || TotalCharSPMax(pPC) == 0)
            continue;
        INT64 iPercent = INT64(TotalCharSPLeft(pPC)) * 100 / TotalCharSPMax(pPC);
        if (iPercent < iLowest)
        {
            iLowest = iPercent;
            iWeakest = iSlot;
        }
    }
    return iWeakest;
}

PCRecord* LowestResistance4Member()
{
    PCRecord* pLowest = nullptr;
    // Unlike the two searches above this returns a record, and null when no living member has a
    // value below 999. Equal values keep the earlier slot.
    INT32 iLowest = 999;
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
    {
        PCRecord* pPC = PartyPC(iSlot);
        if (!CharOccupied(iSlot) || !Alive(pPC))
            continue;
        if (pPC->Resistance[4].iCurrent < iLowest)
        {
            iLowest = pPC->Resistance[4].iCurrent;
            pLowest = pPC;
        }
    }
    return pLowest;
}
