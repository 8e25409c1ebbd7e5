#pragma once
// What a backfiring cast turns into: its source and target rewritten by the
// spell's target kind.

#include <vector>

#include "combat/SourceTarget.h"
#include "platform/Types.h"
#include "platform/WideString.h"

// Rewrites the source and target of a backfiring cast; false (nothing
// changed) for records it must not rewrite or a kind it does not know.
bool SpellBackfires(INT32 iSpell, Source* pSource, Target* pTarget);

// ---- the creatures a cast reaches
// Monster collectors' sides: hostile, allied, any disposition.
inline constexpr INT32 SPELL_SIDE_HOSTILE = 1;
inline constexpr INT32 SPELL_SIDE_ALLIED = 2;
inline constexpr INT32 SPELL_SIDE_ANY = 3;

// Removes from the list (from its end) the monsters the spell cannot affect.
void FilterSpellTargets(INT32 iSpell, std::vector<INT32>& monsters);
// The radius of a sphere spell at a power (kinds 2 and 6), without the
// caster's own radius.
float SpellAreaRadius(INT32 iSpell, INT32 iPower);

// ---- misdirection
// A caster under condition 12 may send its cast astray: a random creature
// for single and group spells, a random point around it for point spells.
// True when the target changed.
bool SpellMisdirect(INT32 iSpell, const Source& source, Target* pTarget);
// Neither a backfired nor a reflected cast, realm 4 nor spell 131 goes astray.
bool SpellMisdirectAllowed(INT32 iSpell, const Source& source);
// The target text of a cast's message.
WideString SpellTargetString(const Source& source, const Target& target);
