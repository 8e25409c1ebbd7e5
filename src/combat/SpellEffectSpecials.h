#pragma once
// The effect families that do more than change numbers: summoning a
// creature that fights for (or against) its summoner, charming and
// persuading a creature in conversation, luring monsters toward a point,
// remembering a place and returning to it, even from another level; and the
// spells that reach into the world: noise, the earthquake, destroyed
// consumables and the lock and trap panels.

#include "platform/Types.h"
#include "world/Vector3.h"

struct SpellCast;
struct MonsterInfoEntry;

inline constexpr UINT32 SUMMON_POWERS = 8; // power levels 0..7; 8 has no creature
inline constexpr UINT32 SUMMON_KINDS = 4;
// The species a summon of the power and kind brings, -1 for none.
INT32 SummonSpecies(UINT32 uiPowerLevel, UINT32 uiKind);

void SummonCreature(SpellCast* pQueue);
void CharmMonster(SpellCast* pQueue);
void SpellPersuadeNPC(SpellCast* pQueue);
void LureMonsters(SpellCast* pQueue);
void RememberPlace(SpellCast* pQueue);
void RecallToRememberedPlace(SpellCast* pQueue);
float SummonFacingAngle(const Vector3& position, UINT8 ubDisposition, INT32 iExcludeID);
// The conversation ended: the charm ends with it.
void EndMonsterCharm(MonsterInfoEntry* pMonsterInfo);

// A noise at the target's position (the scaring spells).
void SpellNoise(SpellCast* pQueue);
void EarthquakeShake(SpellCast* pQueue);
void DestroyConsumableItems(SpellCast* pQueue);
// Spells 39 and 18 on the open lock or trap panel.
void LockAndTrapSpell(SpellCast* pQueue, bool fKnock);
