#pragma once
// Lasting spell effects: the party effects kept across game time, the area
// effects that burn a side every combat turn, the wards around the party in
// combat, enchantments on one creature, and the retaliation of the striking
// enchantment and of the reflecting armour in close combat.
//
// An entry's position in its table is the position of its spell in the
// table's list. The entry's three values are the power of the cast, the
// percent added to per-turn amounts and the game turns left (9999 lasting).

#include "game/GameplayInit.h"
#include "platform/Types.h"

struct SpellCast;
struct MonsterInfoEntry;
struct Target;
struct Source;

inline constexpr UINT32 EFFECT_POWER = 0;
inline constexpr UINT32 EFFECT_BONUS = 1;
inline constexpr UINT32 EFFECT_DURATION = 2;
inline constexpr UINT32 EFFECT_LASTING = 9999;
inline constexpr UINT32 PARTY_EFFECT_POSITIONS = 12;
inline constexpr UINT32 AREA_EFFECT_POSITIONS = 9;
// Room for nine wards; four spells use the first positions and only the
// first six are ever walked.
inline constexpr UINT32 WARD_EFFECT_POSITIONS = 6;
// The redraw bits of the party's spell icons and portraits.
inline constexpr UINT32 SPELL_EFFECT_DIRTY_BITS = 0x800100;

// The icons of a spell: the party strip's icon number and the index of its
// icon over monsters, -1 for none.
struct SpellIconRecord
{
    INT32 iPartyIcon;
    INT32 iMonsterIcon;
};
SpellIconRecord SpellIcon(INT32 iSpell);
// The name of an icon over monsters, index 0..39; empty outside.
const char* MonsterSpellIconName(INT32 iIcon);

// Positions of a spell in the three tables, -1 when it has none.
INT32 PartyEffectPosition(INT32 iSpell);
INT32 AreaEffectPosition(INT32 iSpell);
INT32 WardEffectPosition(INT32 iSpell);

// ---- the effect-step families
void SetPartySpellEffect(SpellCast* pQueue);
void SetCombatAreaEffect(SpellCast* pQueue);
void SetCombatWardEffect(SpellCast* pQueue);
void DispelCombatAreaEffects(SpellCast* pQueue);
void EnchantSpellTargets(SpellCast* pQueue, UINT32 uiEnchantment);
// Every active party effect ends (the spell-point drain).
void ClearPartySpellEffects();

// ---- clearing and the turns of combat
void ClearSpellEffectEntry(SpellEffectEntry* pEntry);
void ClearMonsterSpellEffect(MonsterInfoEntry* pMonsterInfo, SpellEffectEntry* pEntry);
// The area and ward entries of a monster's combat record.
void ClearMonsterCombatSpellEffects(MonsterInfoEntry* pMonsterInfo);
void ClearCombatSpellEffects();
// pTarget: the whole party (type 2) or a monster.
void TickCombatAreaEffects(SpellEffectEntry* pEntries, const Target* pTarget);
void TickCombatWardEffects(SpellEffectEntry* pEntries);
// Ages entries by game turns; expired ones are cleared. True when one ended.
bool AgeCombatSpellEffects(UINT32 uiTurns);
void AgeMonsterCombatEffects(MonsterInfoEntry* pMonsterInfo, UINT32 uiTurns);

// ---- retaliation in close combat
void RazorCloakStrikeCharacter(INT32 iAttacker, const UINT8* pDefenderSource,
                               const UINT32* pStrength);
void RazorCloakStrikeMonster(MonsterInfoEntry* pMonsterInfo, const UINT8* pDefenderSource,
                             const UINT32* pStrength);
void ReflectDamageToCharacter(INT32 iAttacker, const UINT8* pDefenderSource, UINT32 uiDamage);
void ReflectDamageToMonster(MonsterInfoEntry* pMonsterInfo, const UINT8* pDefenderSource,
                            UINT32 uiDamage);
// A close blow landed on a defender wearing the striking enchantment: the
// attacker is struck back and the enchantment loses a point of strength.
void RetaliateWithRazorCloak(const Source& attacker, const Target& defender);
// A close blow wounded a member in the reflecting armour for uiDamage.
void RetaliateWithReflectingArmour(const Source& attacker, const Target& defender, UINT32 uiDamage);
