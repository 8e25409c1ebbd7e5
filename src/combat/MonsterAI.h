#pragma once
// The real-time and group AI of monsters. Not built yet: every routine reports so and
// answers none, false or 0.

#include "combat/SourceTarget.h"
#include "platform/Types.h"

struct MonsterInfoEntry;
struct MonsterGroupEntry;

void UpdateMonsterGroupsAI();
bool GroupShouldEnterCombat(MonsterGroupEntry* pGroup);
void UpdateGroupsLeavingCombat();
void UpdateGiveUpChase();
