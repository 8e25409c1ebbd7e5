#pragma once
// Modifier records: what worn items, conditions, enchantments and party or
// combat spell effects add on top of a character's or monster's base values.
// Sources are summed into records that are rebuilt whole, never updated
// piecemeal; the derived-value code and the combat rules read the totals.

#include "game/CharacterRecord.h"
#include "platform/Types.h"

struct SpellEffectEntry;

// ---- bytes of the modifier record -------------------------------------------
inline constexpr UINT32 MOD_INITIATIVE = 0;
inline constexpr UINT32 MOD_TO_HIT = 1;
inline constexpr UINT32 MOD_ARMOR_A = 4;
inline constexpr UINT32 MOD_ARMOR_B = 5;
inline constexpr UINT32 MOD_DAMAGE_ABSORPTION = 6; // signed percent on top of the base absorption
inline constexpr UINT32 MOD_ALL_RESISTANCES = 7;
inline constexpr UINT32 MOD_POISON = 8;
inline constexpr UINT32 MOD_HP_REGEN = 9;
inline constexpr UINT32 MOD_STAMINA_REGEN = 10;
inline constexpr UINT32 MOD_SP_REGEN = 11;
inline constexpr UINT32 MOD_FIRST_ATTRIBUTE = 12;
inline constexpr UINT32 MOD_FIRST_SKILL = 19;
inline constexpr UINT32 MOD_FIRST_RESISTANCE = 60;
inline constexpr UINT32 MOD_RESISTANCE_COUNT = 6;
inline constexpr UINT32 MOD_PARTY_HP_REGEN = 66;
inline constexpr UINT32 MOD_PARTY_STAMINA_REGEN = 67;
inline constexpr UINT32 MOD_PARTY_SP_REGEN = 68;
inline constexpr UINT32 MOD_HELPLESS = 69;
inline constexpr UINT32 MOD_FINDS_EVERYTHING = 70;
inline constexpr UINT32 MOD_PARTY_LIGHT = 71;
inline constexpr UINT32 MOD_EFFECT_33 = 72;
inline constexpr UINT32 MOD_EFFECT_26 = 73;
inline constexpr UINT32 MOD_EFFECT_45 = 74;
inline constexpr UINT32 MOD_CONDITION_AC = 75;

// Entries of the spell-effect lists the sums read.
inline constexpr UINT32 COMBAT_PARTY_EFFECTS = 9;
inline constexpr UINT32 COMBAT_SPELL_EFFECTS = 6;
inline constexpr UINT32 ABILITY_PARTY_REGEN = 10;

// The signed value of a modifier byte, and adding to one: sums are taken wide
// and clamped to the byte's range (signed bytes to -128..127; the unsigned
// bytes - poison, resistances and the three strengths 71..73 - to 0..255).
INT32 ModValue(const ModifierRecord* pMods, UINT32 uiByte);
void AddModValue(ModifierRecord* pMods, UINT32 uiByte, INT32 iAmount);

void ClearMods(ModifierRecord* pMods);
void AddMods(ModifierRecord* pDestination, const ModifierRecord* pSource);

void SumEquipmentMods(const PCRecord* pPC, ModifierRecord* pMods);
// pPC: the character whose conditions these are, or null for a monster.
void SumConditionMods(const PCRecord* pPC, const UINT32* puiConditions, UINT32 uiPoisonStrength,
                      ModifierRecord* pMods);
void SumEnchantmentMods(const EnchantmentRecord* pEnchantments, ModifierRecord* pMods);
void SumPartyEffectMods(const SpellEffectEntry* pEffects, ModifierRecord* pMods);
void SumCombatSpellMods(const SpellEffectEntry* pEffects, ModifierRecord* pMods);

void RebuildTotalMods(PCRecord* pPC);
void UpdateCharacterMods(INT32 iSlot);
void UpdateCharacterMods(PCRecord* pPC);
void UpdateCharacterConditionMods(INT32 iSlot);
void UpdateCharacterConditionMods(PCRecord* pPC);
void UpdatePartyMods();
struct MonsterInfoEntry;
void UpdateMonsterMods(INT32 iMonsterID);
void UpdateMonsterMods(MonsterInfoEntry* pMonster);
// The party's light state is to be looked at again (a light condition or
// enchantment changed): sets gfPartyLightRecheck.
void FlagPartyLightRecheck();
extern UINT8 gfPartyLightRecheck;
// The running game state's sight-recheck flag: set when a prop ends a
// once-played run, so that the sight rules compute lines of sight again.
extern UINT8 gfSightRecheck;
// The modifiers of a monster's conditions and enchantments.
void UpdateMonsterConditionMods(INT32 iMonsterID);
void UpdateMonsterConditionMods(MonsterInfoEntry* pMonster);
