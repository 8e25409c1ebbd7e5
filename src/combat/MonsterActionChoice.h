#pragma once
// Monster combat action choice. Not built yet: every routine reports so and
// answers none, false or 0.

#include "combat/SourceTarget.h"
#include "platform/Types.h"

struct MonsterInfoEntry;
struct MonsterGroupEntry;

void ChooseAllMonsterCombatActions();
// The AI's new action for the monster (-1 none).
INT32 ChooseMonsterCombatAction(MonsterInfoEntry* pMonster);
