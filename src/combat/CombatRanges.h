#pragma once
// Combat ranges and reach. Not built yet: every routine reports so and
// answers none, false or 0.

#include "combat/SourceTarget.h"
#include "platform/Types.h"

struct MonsterInfoEntry;
struct MonsterGroupEntry;

bool NearestTarget(MonsterInfoEntry* pMonster, Target* pTarget);
