#pragma once
// Hostility and dispositions. Not built yet: every routine reports so and
// answers none, false or 0.

#include "combat/SourceTarget.h"
#include "platform/Types.h"

struct MonsterInfoEntry;
struct MonsterGroupEntry;

bool CharOrderIsHostile(INT32 iSlot, INT32 iOrder);
void UpdateHostileMonsterCount();
void ProvokeTarget(const Source* pSource, const Target* pTarget);
bool MonsterActionIsHostile(MonsterInfoEntry* pMonster);
