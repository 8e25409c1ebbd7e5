#pragma once
// Spell casting, the casts in flight and lures, spell books and the spell
// targets. Parts not built yet report so and answer none, false or 0.

#include <vector>

#include "combat/SourceTarget.h"
#include "platform/Types.h"
#include "platform/WideString.h"

struct MonsterInfoEntry;
struct MonsterGroupEntry;
struct PCRecord;
struct SpellCast;

bool NoSpellCastPending();
bool SpellCastableNow(INT32 iSlot, INT32 iSpell);
// Starts a member's cast: 0 not cast, 2 cast; *puiCost takes the stamina
// the cast reports.
INT32 StartCharSpell(INT32 iSlot, INT32 iSpell, INT32 iPower, UINT32* puiCost);
bool StartMonsterSpell(MonsterInfoEntry* pMonster);

// The spell's name from the spell table ("" for a number outside it).
WideString SpellNameText(INT32 iSpell);
// Condition 8 blocks every spell but list-3 spells of monster types 4, 5, 13.
bool MonsterSilencedForSpell(const MonsterInfoEntry* pMonster, INT32 iSpell);

// ---- the targets a cast reaches
// Appends the monster ids and party slots the spell reaches from the source
// at the target (written back where the kind moves its point). Applies
// nothing; fPreview marks a collection for a question or a preview.
void ApplySpellEffect(INT32 iSpell, INT32 iPower, const Source& source, Target& target,
                      std::vector<INT32>& monsters, std::vector<INT32>& party, bool fPreview);

// ---- lures
// The first lure in the in-flight list, null when none.
SpellCast* FindActiveLureEffect();
// The creature a lure draws monsters to (a navigator), null when none.
void* LureCreature(SpellCast* pLure);
