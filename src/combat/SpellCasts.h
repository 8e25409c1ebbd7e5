#pragma once
// Spell casts in flight and lures. Not built yet: every routine reports so and
// answers none, false or 0.

#include "combat/SourceTarget.h"
#include "platform/Types.h"

struct MonsterInfoEntry;
struct MonsterGroupEntry;

bool NoSpellCastPending();
bool SpellCastableNow(INT32 iSlot, INT32 iSpell);
// Starts a member's cast: 0 not cast, 2 cast; *puiCost takes the stamina
// the cast reports.
INT32 StartCharSpell(INT32 iSlot, INT32 iSpell, INT32 iPower, UINT32* puiCost);
bool StartMonsterSpell(MonsterInfoEntry* pMonster);
