#pragma once
// The effect families of landed casts: damage, healing and drains, and the
// giving and curing of conditions. Each works on every party target, then
// every monster target of the cast.

#include "game/AttackResult.h"
#include "platform/Types.h"
#include "platform/WideString.h"

struct SpellCast;
struct Target;
struct AttackReport;
struct MonsterInfoEntry;

// The cast's amount block as a record.
AttackResult SpellAmount(const SpellCast* pQueue);
MonsterInfoEntry* SpellMonster(INT32 iMonsterID);
// The text of condition c for one creature (1), several (2) or its name (3).
UINT32 ConditionTextNumber(UINT32 uiCondition, UINT32 uiText);
// Adds a summary to the cast's line: " -- " before the first, ", " after
// (fDashOnly: always " -- "); the cast has then given a message.
void AppendSpellText(SpellCast* pQueue, const WideString& text, bool fDashOnly = false);
// With detailed messages: the target resisted.
void ShowSpellResisted(const Target& target);
// The report's killed list printed and emptied.
void PrintSpellKills(AttackReport* pReport);

// ---- damage, healing, drains
void DamageSpellTargets(SpellCast* pQueue);
void DamageAndDrainSpellTargets(SpellCast* pQueue);
void DrainSpellTargetsHitPoints(SpellCast* pQueue);
// True when every target ended at its maximum.
bool HealSpellTargets(SpellCast* pQueue);
bool RestoreSpellTargetsStamina(SpellCast* pQueue);
void DrainSpellTargetsStamina(SpellCast* pQueue);
void ReportSpellDamage(SpellCast* pQueue);

// ---- conditions
void InflictSpellCondition(SpellCast* pQueue, UINT32 uiCondition, UINT32 uiChance,
                           UINT32 uiStrength);
void InflictConditionOrAlternate(SpellCast* pQueue, UINT32 uiCondition, UINT32 uiAlternate,
                                 UINT32 uiChance, UINT32 uiStrength, UINT32 uiAltStrength);
// True when every target is rid of the condition.
bool CureSpellCondition(SpellCast* pQueue, UINT32 uiCondition, bool fForce);
void ChaosSpellTargets(SpellCast* pQueue);
void RandomCharSpellEffect(SpellCast* pQueue);
void StrengthenPoison(SpellCast* pQueue);
