#pragma once
// The effect step of a landed cast: what each spell does to the creatures it
// reached, with its closing text, its repeats and its reflection.

#include "combat/SourceTarget.h"
#include "platform/Types.h"

struct SpellCast;
struct MonsterInfoEntry;
struct MonsterGroupEntry;

void ApplySpellQueueEffect(SpellCast* pQueue);
// A hostile spell that struck a reflecting creature comes back at its caster.
void SpellReflectionPass(SpellCast* pQueue);
// The enchantment (1..7) a spell gives; 0 for any other spell.
UINT32 SpellToEnchantment(UINT32 uiSpell);
// The duration of a condition on the cast's target (with condition 7 its
// poison strength in *piStrength).
UINT32 GetTargetCondition(const SpellCast* pQueue, UINT32 uiCondition, INT32* piStrength);
void EndCombatSpellEffects();
