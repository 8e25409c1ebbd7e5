#pragma once
// Formation and facing. Not built yet: every routine reports so and
// answers none, false or 0.

#include "combat/SourceTarget.h"
#include "platform/Types.h"

struct MonsterInfoEntry;
struct MonsterGroupEntry;

void SaveCombatFormation();
void RestoreCombatFormation();
void CheckFormationChange();
