/*
 * Sums the effects of worn items, conditions, enchantments and spell effects into byte records,
 * then has the derived values worked out from them. A character keeps separate equipment and
 * condition records; RebuildTotalMods joins them into TotalMods, with the shared party record from
 * gStatus for party members. Changes follow one order: clear the record, sum its source afresh,
 * rebuild the totals, call UpdateCharacterStats. A monster has a single record that takes its
 * sources directly. The Sum functions add to what the record already holds, so the caller must
 * clear it first.
 */
#include "game/GameplayMods.h"

#include <algorithm>
#include <cstring>

#include "game/Abilities.h"
#include "game/AttributesSkills.h"
#include "game/ConditionsEnchantments.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/GameplayTime.h"
#include "game/MonsterManager.h"
#include "game/NPCManager.h"
#include "game/PCItem.h"
#include "services/CombatServices.h"
#include "services/RenderServices.h"
#include "services/ServiceRegistry.h"

UINT8 gfSightRecheck = 0;
UINT8 gfPartyLightRecheck = 0;

namespace
{
constexpr INT32 SIGNED_BYTE_MIN = -128;
constexpr INT32 SIGNED_BYTE_MAX = 127;
constexpr INT32 UNSIGNED_BYTE_MAX = 255;
constexpr UINT32 EQUIPMENT_SKIPPED_A = 8;
constexpr UINT32 EQUIPMENT_SKIPPED_B = 9;
constexpr INT32 EFFECT_COMBAT_ARMOR_DRAIN = 49;
constexpr INT32 NOT_IN_PLAY_REGEN_PENALTY = -5;
constexpr UINT32 ABILITY_NIGHT_SIGHT = 7;
constexpr UINT32 LIGHT_FLAG_OFFSET = 2;

// Bytes that hold amounts that are never negative.
bool UnsignedByte(UINT32 uiByte)
{
    // The answer decides both how a byte is read and where it is clamped: a stored 200 means 200
    // in these bytes but -56 in the others.
    return uiByte == MOD_POISON ||
           (uiByte >= MOD_FIRST_RESISTANCE &&
            uiByte < MOD_FIRST_RESISTANCE + MOD_RESISTANCE_COUNT) ||
           (uiByte >= MOD_PARTY_LIGHT && uiByte <= MOD_EFFECT_26);
}

// Bytes AddMods adds; the flags and strengths combine otherwise.
bool AdditiveByte(UINT32 uiByte)
{
    // Bytes 0 to 65 and byte 75 are added. Of the rest, AddMods treats 66 to 70 and 74 as flags
    // and keeps the larger value for 71 to 73.
    return uiByte < MOD_FIRST_RESISTANCE + MOD_RESISTANCE_COUNT || uiByte == MOD_CONDITION_AC;
}

bool FlagByte(UINT32 uiByte)
{
    return (uiByte >= MOD_PARTY_HP_REGEN && uiByte <= MOD_FINDS_EVERYTHING) ||
           uiByte == MOD_EFFECT_45;
}

void SetModValue(ModifierRecord* pMods, UINT32 uiByte, INT32 iValue)
{
    // Stores the low eight bits without clamping, so -2 becomes 254 and 260 would become 4.
    // Callers bring the value into the byte's range first.
    pMods->ubMod[uiByte] = UINT8(iValue & 0xFF);
}

void RaiseTo(ModifierRecord* pMods, UINT32 uiByte, INT32 iValue)
{
    // Keeps the larger of the stored and the offered strength: sources of 40 and 60 leave 60, not
    // 100.
    iValue = std::clamp(iValue, 0, UNSIGNED_BYTE_MAX);
    if (iValue > INT32(pMods->ubMod[uiByte]))
        pMods->ubMod[uiByte] = UINT8(iValue);
}

// value x (100 + percentage) / 100, rounded to nearest, kept in a byte: the
// value is taken wide and the result clamped to 0..255 instead of wrapping.
INT32 Scaled(INT64 iValue, INT32 iPercentage)
{
    // A percentage below -100 counts as -100, so the factor cannot turn negative. The base is
    // clamped before scaling: Scaled(300, -50) works on 255 and gives (12750 + 50) / 100 = 128,
    // while Scaled(3, 50) gives 500 / 100 = 5.
    INT64 iFactor = std::max<INT64>(0, INT64(iPercentage) + 100);
    INT64 iBase = std::clamp<INT64>(iValue, 0, UNSIGNED_BYTE_MAX);
    INT64 iResult = (iBase * iFactor + 50) / 100;
    return INT32(std::min<INT64>(iResult, UNSIGNED_BYTE_MAX));
}

// Fields of a 17-byte active-effect record.
struct EffectFields
{
    bool fActive;
    INT32 iKind;
    INT32 iLevel;
    INT32 iPercentage;
};

EffectFields ReadEffect(const UINT8* pRecord)
{
    EffectFields fields{};
    // The kind at offset 1 and the percentage at offset 9 do not lie on four-byte offsets, so they
    // are copied rather than read through a cast pointer. The level is the single byte at offset 5
    // and stays within 0 to 255.
    fields.fActive = pRecord[0] != 0;
    std::memcpy(&fields.iKind, pRecord + 1, sizeof(INT32));
    fields.iLevel = pRecord[5];
    std::memcpy(&fields.iPercentage, pRecord + 9, sizeof(INT32));
    return fields;
}

void AddToAll(ModifierRecord* pMods, UINT32 uiFirst, UINT32 uiCount, INT32 iAmount)
{
    for (UINT32 i = 0; i < uiCount; ++i)
        AddModValue(pMods, uiFirst + i, iAmount);
}

// The hit point regeneration a bound character loses to its monster.
INT32 BoundRegenPenalty(const PCRecord* pPC)
{
    const DependencyRecord link = pPC->Dependency[1];
    // The flat -5 applies when the link names another level, has no monster ID, or its monster or
    // species cannot be found. Otherwise the loss is half the species level, rounded down, plus
    // one: level 9 gives -5 and level 1 gives -1.
    if (link.iLevel != gStatus.iCurrentLevel || link.iMonsterID <= 0)
        return NOT_IN_PLAY_REGEN_PENALTY;
    const MonsterInfoEntry* pMonster =
        MonsterInfoFromID(__LINE__, __FILE__, UINT32(link.iMonsterID), false);
    const MonsterDBRecord* pSpecies = pMonster != nullptr ? MonsterDBFromInfo(pMonster) : nullptr;
    if (pSpecies == nullptr)
        return NOT_IN_PLAY_REGEN_PENALTY;
    return -(INT32(pSpecies->ubLevel) / 2 + 1);
}

void SumOneCondition(const PCRecord* pPC, UINT32 uiCondition, UINT32 uiPoisonStrength,
                     ModifierRecord* pMods)
{
    // Penalties are added, so conditions that run together stack: 3 and 4 at once give -7 to hit
    // and -6 on MOD_CONDITION_AC. MOD_HELPLESS is a flag and is set, not counted.
    switch (uiCondition)
    {
    case 3:
        AddModValue(pMods, MOD_TO_HIT, -2);
        AddModValue(pMods, MOD_CONDITION_AC, -2);
        break;
    case 4:
        AddModValue(pMods, MOD_TO_HIT, -5);
        AddModValue(pMods, MOD_CONDITION_AC, -4);
        break;
    case 5:
        AddModValue(pMods, MOD_FIRST_ATTRIBUTE + 5, -50);
        break;
    case 6:
        AddModValue(pMods, MOD_TO_HIT, -3);
        AddModValue(pMods, MOD_CONDITION_AC, -2);
        break;
    case 7:
        AddModValue(pMods, MOD_TO_HIT, -2);
        AddModValue(pMods, MOD_CONDITION_AC, -2);
        // The strength is capped before the cast, because a very large unsigned value could become
        // a negative INT32 and lower the poison instead of raising it.
        AddModValue(pMods, MOD_POISON, INT32(std::min<UINT32>(uiPoisonStrength, 255)));
        break;
    case 9:
        AddModValue(pMods, MOD_TO_HIT, -5);
        AddToAll(pMods, MOD_FIRST_ATTRIBUTE, ATTR_COUNT, -20);
        AddToAll(pMods, MOD_FIRST_SKILL, SKILL_COUNT, -20);
        break;
    case 11:
        AddModValue(pMods, MOD_FIRST_ATTRIBUTE + 1, -50);
        break;
    case 12:
        if (pPC != nullptr && CharHasAbility(pPC, ABILITY_NIGHT_SIGHT))
        {
            // The scaled value is given back out of the 50 lost, so a result of 20 leaves -30, and
            // the character is not marked helpless. A monster, for which pPC is null, takes the
            // full -50 and the flag.
            INT32 iScaled = INT32(ScaleByClassLevel(pPC, ABILITY_NIGHT_SIGHT, 50.0f));
            AddModValue(pMods, MOD_FIRST_ATTRIBUTE + 6, iScaled - 50);
        }
        else
        {
            AddModValue(pMods, MOD_FIRST_ATTRIBUTE + 6, -50);
            pMods->ubMod[MOD_HELPLESS] = 1;
        }
        break;
    case 14:
        AddModValue(pMods, MOD_FIRST_ATTRIBUTE + 4, -50);
        pMods->ubMod[MOD_HELPLESS] = 1;
        break;
    case 15:
    case 16:
    case 17:
        pMods->ubMod[MOD_HELPLESS] = 1;
        break;
    case COND_BOUND_TO_MONSTER:
        // Needs the character's dependency record, so with a null pPC the condition adds nothing
        // here.
        if (pPC != nullptr && pPC->Dependency[1].fActive)
            AddModValue(pMods, MOD_HP_REGEN, BoundRegenPenalty(pPC));
        break;
    default:
        break;
    }
}

void SumCombatArmorDrain(const UINT8* pTable, ModifierRecord* pMods)
{
    for (UINT32 i = 0; i < COMBAT_EFFECT_TABLE_ENTRIES; ++i)
    {
        EffectFields effect = ReadEffect(pTable + i * COMBAT_EFFECT_RECORD_SIZE);
        // Several active drains add up, and the sum stops at -128 because MOD_ARMOR_B is a signed
        // byte. The level is subtracted as it stands; the record's percentage is not used.
        if (effect.fActive && effect.iKind == EFFECT_COMBAT_ARMOR_DRAIN)
            AddModValue(pMods, MOD_ARMOR_B, -effect.iLevel);
    }
}

bool HealthyMemberWithPartyRegen()
{
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
    {
        const PCRecord* pPC = PartyPC(iSlot);
        // Occupancy is tested before pPC is first dereferenced, so an empty slot's record is not
        // read. One fit member is enough, since the result just switches flags on.
        if (CharOccupied(iSlot) && pPC->uiHP > 0 && pPC->uiWorstCondition == 0 &&
            CharHasAbility(pPC, ABILITY_PARTY_REGEN))
            return true;
    }
    return false;
}
} // namespace

INT32 ModValue(const ModifierRecord* pMods, UINT32 uiByte)
{
    // An index of MOD_BYTE_COUNT or more reads as 0, and AddModValue ignores it in the same way. A
    // stored 0xFE reads as -2 in a signed byte and as 254 in an unsigned one.
    if (uiByte >= MOD_BYTE_COUNT)
        return 0;
    UINT8 ubValue = pMods->ubMod[uiByte];
    return UnsignedByte(uiByte) ? INT32(ubValue) : INT32(INT8(ubValue));
}

void AddModValue(ModifierRecord* pMods, UINT32 uiByte, INT32 iAmount)
{
    if (uiByte >= MOD_BYTE_COUNT)
        return;
    // The clamp applies at each addition, so the order of sources matters at the limits: 100 + 50
    // - 30 in a signed byte goes to 127 and then 97, not 120. An unsigned byte stops at 0 when the
    // reduction is larger than its content.
    INT64 iSum = INT64(ModValue(pMods, uiByte)) + iAmount;
    if (UnsignedByte(uiByte))
        iSum = std::clamp<INT64>(iSum, 0, UNSIGNED_BYTE_MAX);
    else
        iSum = std::clamp<INT64>(iSum, SIGNED_BYTE_MIN, SIGNED_BYTE_MAX);
    SetModValue(pMods, uiByte, INT32(iSum));
}

void ClearMods(ModifierRecord* pMods)
{
    std::memset(pMods, 0, sizeof(ModifierRecord));
}

void AddMods(ModifierRecord* pDestination, const ModifierRecord* pSource)
{
    for (UINT32 b = 0; b <= MOD_CONDITION_AC; ++b)
    {
        // Flags are set to 1 rather than summed, so a flag held by several sources cannot grow or
        // overflow.
        if (AdditiveByte(b))
            AddModValue(pDestination, b, ModValue(pSource, b));
        else if (FlagByte(b))
        {
            if (pSource->ubMod[b] != 0)
                pDestination->ubMod[b] = 1;
        }
        else
            RaiseTo(pDestination, b, pSource->ubMod[b]);
    }
}

void SumEquipmentMods(const PCRecord* pPC, ModifierRecord* pMods)
{
    for (UINT32 s = 0; s < SLOT_COUNT; ++s)
    {
        if (s == EQUIPMENT_SKIPPED_A || s == EQUIPMENT_SKIPPED_B)
            continue;
        const PCItem item = pPC->EquippedItem[s];
        const ItemDBRecord* pItem = PCItemIsEmpty(item) ? nullptr : ItemRecord(item.iItemNo);
        if (pItem == nullptr)
            continue;
        // Weapons in hand apply their initiative and to-hit per attack.
        if (INT32(s) != SLOT_PRIMARY_1 && INT32(s) != SLOT_SECOND_1)
        {
            AddModValue(pMods, MOD_INITIATIVE, pItem->bInitiativeModifier);
            AddModValue(pMods, MOD_TO_HIT, pItem->bToHitModifier);
        }
        // These bonuses and the ones below count for the two weapon slots as well; just initiative
        // and to-hit are left out for them.
        AddModValue(pMods, MOD_HP_REGEN, pItem->bHPRegen);
        AddModValue(pMods, MOD_STAMINA_REGEN, pItem->bStaminaRegen);
        AddModValue(pMods, MOD_SP_REGEN, pItem->bSPRegen);
        ItemBonus skill = pItem->SkillBonus;
        // An index outside the skill table adds nothing. Without the test the bonus would land in
        // a byte that belongs to something else; the attribute bonus is guarded alike.
        if (skill.bIndex >= 0 && skill.bIndex < INT8(SKILL_COUNT))
            AddModValue(pMods, MOD_FIRST_SKILL + UINT32(skill.bIndex), skill.bAmount);
        ItemBonus attribute = pItem->AttributeBonus;
        if (attribute.bIndex >= 0 && attribute.bIndex < INT8(ATTR_COUNT))
            AddModValue(pMods, MOD_FIRST_ATTRIBUTE + UINT32(attribute.bIndex), attribute.bAmount);
        for (UINT32 r = 0; r < MOD_RESISTANCE_COUNT; ++r)
            AddModValue(pMods, MOD_FIRST_RESISTANCE + r, pItem->ubResistance[r]);
    }
}

void SumConditionMods(const PCRecord* pPC, const UINT32* puiConditions, UINT32 uiPoisonStrength,
                      ModifierRecord* pMods)
{
    // The array may sit unaligned inside a packed record.
    UINT32 uiConditions[CONDITION_COUNT];
    std::memcpy(uiConditions, puiConditions, sizeof(uiConditions));
    // A nonzero duration counts as active whatever its size; it does not scale the penalty.
    for (UINT32 c = 0; c < CONDITION_COUNT; ++c)
        if (uiConditions[c] != 0)
            SumOneCondition(pPC, c, uiPoisonStrength, pMods);
}

void SumEnchantmentMods(const EnchantmentRecord* pEnchantments, ModifierRecord* pMods)
{
    for (UINT32 e = 0; e < ENCHANTMENT_COUNT; ++e)
    {
        const EnchantmentRecord enchantment = pEnchantments[e];
        if (enchantment.uiDuration == 0)
            continue;
        // The strength is widened before the multiplication, so it cannot overflow there; Scaled
        // then limits the result to 255 and AddModValue to the signed 127. With strength 5 and a
        // bonus of 20, entry 5 adds 60 to one attribute, entry 6 adds 30 to each attribute, and
        // entry 7 adds 48 absorption and 6 armor.
        INT64 iLevel = enchantment.uiStrength;
        INT32 iPercent = enchantment.usBonusPercent;
        if (e == 5)
            AddModValue(pMods, MOD_FIRST_ATTRIBUTE + 5, Scaled(iLevel * 10, iPercent));
        else if (e == 6)
            AddToAll(pMods, MOD_FIRST_ATTRIBUTE, ATTR_COUNT, Scaled(iLevel * 5, iPercent));
        else if (e == 7)
        {
            AddModValue(pMods, MOD_DAMAGE_ABSORPTION, Scaled(iLevel * 8, iPercent));
            AddModValue(pMods, MOD_ARMOR_B, Scaled(iLevel, iPercent));
        }
    }
}

void SumPartyEffectMods(const SpellEffectEntry* pEffects, ModifierRecord* pMods)
{
    // UpdateMonsterMods passes a monster's own list here, so a table must hold at least
    // PARTY_SPELL_EFFECTS entries. Kinds 8, 26 and 33 overwrite their byte, so of two active
    // entries the later one counts; kinds 20, 32 and 40 add up.
    const UINT8* pBytes = reinterpret_cast<const UINT8*>(pEffects);
    for (UINT32 i = 0; i < PARTY_SPELL_EFFECTS; ++i)
    {
        EffectFields effect = ReadEffect(pBytes + i * sizeof(SpellEffectEntry));
        if (!effect.fActive)
            continue;
        const INT32 L = effect.iLevel;
        const INT32 p = effect.iPercentage;
        switch (effect.iKind)
        {
        case 8:
            // Doubling can pass 255 although Scaled cannot, and SetModValue keeps just the low
            // byte: without the cap a scaled 130 would store 260 as 4.
            SetModValue(pMods, MOD_PARTY_LIGHT, std::min(2 * Scaled(L, p), UNSIGNED_BYTE_MAX));
            break;
        case 17:
            pMods->ubMod[MOD_FINDS_EVERYTHING] = 1;
            break;
        case 20:
            // Half the level, rounded up before scaling: level 5 gives 3, level 4 gives 2.
            AddModValue(pMods, MOD_TO_HIT, Scaled((L + 1) / 2, p));
            break;
        case 26:
            SetModValue(pMods, MOD_EFFECT_26, Scaled(5 * L + 25, p));
            break;
        case 32:
            AddModValue(pMods, MOD_ARMOR_B, Scaled((L + 1) / 2, p));
            break;
        case 33:
            SetModValue(pMods, MOD_EFFECT_33, Scaled(L, p));
            break;
        case 40:
            AddModValue(pMods, MOD_ALL_RESISTANCES, Scaled(4 * L + 7, p));
            break;
        case 45:
            pMods->ubMod[MOD_EFFECT_45] = 1;
            break;
        default:
            break;
        }
    }
}

void SumCombatSpellMods(const SpellEffectEntry* pEffects, ModifierRecord* pMods)
{
    const UINT8* pBytes = reinterpret_cast<const UINT8*>(pEffects);
    for (UINT32 i = 0; i < COMBAT_SPELL_EFFECTS; ++i)
    {
        EffectFields effect = ReadEffect(pBytes + i * sizeof(SpellEffectEntry));
        if (!effect.fActive)
            continue;
        const INT32 L = effect.iLevel;
        const INT32 p = effect.iPercentage;
        switch (effect.iKind)
        {
        case 2:
            AddModValue(pMods, MOD_TO_HIT, Scaled(2, p));
            AddModValue(pMods, MOD_ARMOR_A, Scaled(2, p));
            break;
        case 53:
            // Kind 53 covers the first four resistances and kind 59 the last two. At level 3 with
            // a percentage of 0 they add 21 and 30.
            AddToAll(pMods, MOD_FIRST_RESISTANCE, 4, Scaled(7 * INT64(L), p));
            break;
        case 59:
            AddToAll(pMods, MOD_FIRST_RESISTANCE + 4, 2, Scaled(10 * INT64(L), p));
            break;
        default:
            break;
        }
    }
}

void RebuildTotalMods(PCRecord* pPC)
{
    if (pPC == nullptr)
        return;
    // Starting from zero makes the call repeatable: the same sources give the same totals. Nothing
    // is summed from items or conditions here, so the stored parts must be up to date beforehand.
    ClearMods(&pPC->TotalMods);
    AddMods(&pPC->TotalMods, &pPC->EquipmentMods);
    AddMods(&pPC->TotalMods, &pPC->ConditionMods);
    if (pPC->fInParty)
        AddMods(&pPC->TotalMods, &gStatus.PartyMods);
}

void UpdateCharacterMods(INT32 iSlot)
{
    UpdateCharacterMods(PartyPC(iSlot));
}

void UpdateCharacterMods(PCRecord* pPC)
{
    if (pPC == nullptr)
        return;
    // The condition record is left alone, and RebuildTotalMods takes it as last summed.
    ClearMods(&pPC->EquipmentMods);
    SumEquipmentMods(pPC, &pPC->EquipmentMods);
    RebuildTotalMods(pPC);
    UpdateCharacterStats(pPC);
}

void UpdateCharacterConditionMods(INT32 iSlot)
{
    UpdateCharacterConditionMods(PartyPC(iSlot));
}

void UpdateCharacterConditionMods(PCRecord* pPC)
{
    if (pPC == nullptr)
        return;
    ClearMods(&pPC->ConditionMods);
    SumConditionMods(pPC, pPC->uiCondition, pPC->uiPoisonStrength, &pPC->ConditionMods);
    SumEnchantmentMods(pPC->Enchantment, &pPC->ConditionMods);
    // The regional penalty goes into the condition record, so it must come after the clear and
    // before the totals. A character outside the party block has a negative slot and skips it.
    INT32 iSlot = PartyBlockSlot(pPC);
    if (iSlot >= 0 && CharIsNPC(iSlot))
        ApplyNPCRegionPenalty(pPC, &pPC->ConditionMods);
    RebuildTotalMods(pPC);
    UpdateCharacterStats(pPC);
}

void UpdatePartyMods()
{
    ModifierRecord& party = gStatus.PartyMods;
    ClearMods(&party);
    SumPartyEffectMods(gStatus.PartySpellEffect, &party);
    // The combat tables count just while combat mode is on, so the party record has to be rebuilt
    // when combat starts or ends.
    if (gXStatus.fCombatMode)
    {
        CombatServices& combat = GetCombatServices();
        if (const UINT8* pPartyWide = combat.CombatSpellEffectTable(0))
            SumCombatArmorDrain(pPartyWide, &party);
        if (const UINT8* pSpells = combat.CombatSpellEffectTable(1))
            SumCombatSpellMods(reinterpret_cast<const SpellEffectEntry*>(pSpells), &party);
    }
    if (HealthyMemberWithPartyRegen())
    {
        party.ubMod[MOD_PARTY_HP_REGEN] = 1;
        party.ubMod[MOD_PARTY_STAMINA_REGEN] = 1;
        party.ubMod[MOD_PARTY_SP_REGEN] = 1;
    }
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
    {
        if (!CharOccupied(iSlot))
            continue;
        // TotalMods holds a copy of the party values, so a changed party record reaches the
        // characters through this rebuild.
        RebuildTotalMods(PartyPC(iSlot));
        UpdateCharacterStats(PartyPC(iSlot));
    }
    RenderServices& render = GetRenderServices();
    // The flags passed on are the strength plus 2, so 10 is handed over as 12. A strength of 0
    // turns the light off and leaves the flags as they were.
    UINT32 uiLight = party.ubMod[MOD_PARTY_LIGHT];
    render.EnableCameraLight(uiLight != 0);
    if (uiLight != 0)
        render.SetCameraLightFlags(uiLight + LIGHT_FLAG_OFFSET);
}

void UpdateMonsterMods(INT32 iMonsterID)
{
    UpdateMonsterMods(MonsterInfoFromID(__LINE__, __FILE__, UINT32(iMonsterID), false));
}

void UpdateMonsterMods(MonsterInfoEntry* pMonster)
{
    if (pMonster == nullptr)
        return;
    ModifierRecord& mods = pMonster->bMods;
    ClearMods(&mods);
    // The null character means that no ability softens a condition and no monster link is
    // followed.
    SumConditionMods(nullptr, pMonster->uiCondition, pMonster->uiConditionStrength, &mods);
    SumEnchantmentMods(pMonster->Enchantment, &mods);
    SumPartyEffectMods(pMonster->SpellEffect, &mods);
    if (pMonster->fInCombat && pMonster->pCombat != nullptr)
    {
        CombatServices& combat = GetCombatServices();
        if (const UINT8* pPartyWide =
                combat.MonsterCombatSpellEffectTable(pMonster->uiMonsterID, 0))
            SumCombatArmorDrain(pPartyWide, &mods);
        if (const UINT8* pSpells = combat.MonsterCombatSpellEffectTable(pMonster->uiMonsterID, 1))
            SumCombatSpellMods(reinterpret_cast<const SpellEffectEntry*>(pSpells), &mods);
    }
    // These calls follow the sums because ComputeMonsterRegenRates reads the finished bMods.
    ConvertMonsterAttribute(pMonster);
    ComputeMonsterRegenRates(pMonster);
}

// A monster has one record for conditions, enchantments and effects alike.
void UpdateMonsterConditionMods(MonsterInfoEntry* pMonster)
{
    UpdateMonsterMods(pMonster);
}

void UpdateMonsterConditionMods(INT32 iMonsterID)
{
    UpdateMonsterMods(iMonsterID);
}

void FlagPartyLightRecheck()
{
    // No sight or lighting rule reads the flag: it only stays set.
    gfPartyLightRecheck = 1;
}
