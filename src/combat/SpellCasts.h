#pragma once
// Spell casts in flight and lures. Not built yet: every routine reports so and
// answers none, false or 0.

#include "combat/SourceTarget.h"
#include "platform/Types.h"

struct MonsterInfoEntry;
struct MonsterGroupEntry;

bool NoSpellCastPending();
