#pragma once
// Orders and actions of party members and monsters in combat. Not built yet: every routine reports
// so and answers none, false or 0.

#include "combat/SourceTarget.h"
#include "platform/Types.h"

struct MonsterInfoEntry;
struct MonsterGroupEntry;

void StartCharAction(INT32 iSlot);
void ContinueCharAction(INT32 iSlot);
void FinishCharAction(INT32 iSlot);
void StartMonsterAction(MonsterInfoEntry* pMonster);
void ContinueMonsterAction(MonsterInfoEntry* pMonster);
void FinishMonsterAction(MonsterInfoEntry* pMonster);
void ClearCharActions(INT32 iSlot);
INT32 CharRunningOrder(INT32 iSlot);
INT32 CharQueuedOrder(INT32 iSlot);
bool CharQueuedOrderValid(INT32 iSlot);
void ClearCharQueuedOrder(INT32 iSlot);
bool CharQueuedOrderTarget(INT32 iSlot, Target* pTarget);
