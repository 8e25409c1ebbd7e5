#pragma once
// Sight, line of fire and noise. Not built yet: every routine reports so and
// answers none, false or 0.

#include "combat/SourceTarget.h"
#include "platform/Types.h"

struct MonsterInfoEntry;
struct MonsterGroupEntry;

void RefreshMonsterSightBoth();
void RefreshMonsterSight();
void RefreshMonsterSightMonsters();
void UpdateMonsterSight(MonsterInfoEntry* pMonster);
void MakeCombatNoise();
