#pragma once
// Casting a spell: the power level and its cost, the failure and backfire
// roll, the targets, the visuals and missiles, and the hand-off of the cast
// to the casts in flight. Casters are party members, monsters and points.

#include <vector>

#include "combat/SourceTarget.h"
#include "platform/Types.h"

struct PCRecord;
struct MonsterInfoEntry;

inline constexpr INT32 SPELL_POWER_AUTO = 8;
inline constexpr INT32 SPELL_POWER_MAX = 7;
inline constexpr INT32 CLASS_COUNT = 15;

// ---- caster levels
// Class level plus the class's offset; -1 for a class that casts nothing
// (class -1: the primary class).
INT32 CasterLevelForClass(const PCRecord* pPC, INT32 iClass);
INT32 SpellCasterLevel(const PCRecord* pPC, UINT32 uiListMask, bool fForce);
UINT32 SpellListMask(INT32 iSpell);
UINT32 ClassListMask(INT32 iClass);

// ---- failure chances of a character
// The chance with the list skill given (the tier excess included, the
// combat adjustment when fCombat).
INT32 CharFailureWithSkill(const PCRecord* pPC, INT32 iSlot, UINT32 uiListSkill, INT32 iSpell,
                           INT32 iPower, bool fCombat);
INT32 CharSpellFailure(INT32 iSlot, INT32 iSpell, INT32 iPower);
// The failure raised by the caster's phase stamp in combat.
void CombatFailureAdjust(INT32 iSlot, INT32* piFailure);
INT32 CharSpellFailureRating(INT32 iSlot, INT32 iSpell, INT32 iPower);

// ---- power levels
INT32 AutoPowerLevel(INT32 iSlot, INT32 iSpell, INT32 iBonus);
INT32 HealLevel(INT32 iSlot, INT32 iSpell, INT32 iBonus, UINT32 uiDeficit);
// The level whose casts cure strength turns of a condition at the least
// cost; 0 when even level 1 is unaffordable.
INT32 CureLevel(INT32 iSlot, INT32 iSpell, UINT32 uiStrength);
INT32 MonsterChoosePowerLevel(const MonsterInfoEntry* pMonster, INT32 iSpell);
INT32 MonsterSpellBudget(const MonsterInfoEntry* pMonster);

// ---- casting
// 0 nothing happened, 1 cast, 2 fizzled, 3 backfired.
INT32 CastSpell(INT32 iSpell, const Source& source, const Target& target, INT32 iPower,
                INT32 iBonus, INT32 iFailure, bool fRepeat, INT32* piPowerUsed, INT32 iCasterKind,
                const std::vector<INT32>* pMonsters, const std::vector<INT32>* pParty);
bool PointCastSpell(float x, float y, float z, INT32 iSpell, INT32 iPower);
// The monster's cast at its release frame: the spell's adjusted level.
INT32 MonsterStartSpell(MonsterInfoEntry* pMonster, INT32 iSpell, INT32 iPower);
bool MonsterOKToCastSpell(MonsterInfoEntry* pMonster, INT32 iSpell);
bool CharSilencedForSpell(const PCRecord* pPC, INT32 iSpell);
bool CharSpellTargetsOK(INT32 iSlot, INT32 iSpell, INT32 iPower, bool fQuiet, bool fIgnoreRegion);
INT32 BreathSpellForSpecial(INT32 iSpecial);

// ---- whether a cast would change anything
bool SpellWorthCasting(INT32 iSlot, INT32 iSpell, const Target& target, INT32 iPower);
// The 180-second cool-down of a few spells: whether it has run out; every
// asking starts it again, so a spell asked about twice within the time is
// not worth casting the second time.
bool SpellCooldownOver(INT32 iSpell);
void ResetSpellCooldowns();
// The developer's always-fail switch.
void SetSpellsAlwaysFail(bool fOn);
bool SpellsAlwaysFail();
