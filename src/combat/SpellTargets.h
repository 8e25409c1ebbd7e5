#pragma once
// What a backfiring cast turns into: its source and target rewritten by the
// spell's target kind.

#include "combat/SourceTarget.h"
#include "platform/Types.h"

// Rewrites the source and target of a backfiring cast; false (nothing
// changed) for records it must not rewrite or a kind it does not know.
bool SpellBackfires(INT32 iSpell, Source* pSource, Target* pTarget);
