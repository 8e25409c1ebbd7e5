#pragma once
// Targeting modes and the target indicators. Not built yet: every routine reports so and
// answers none, false or 0.

#include "combat/SourceTarget.h"
#include "platform/Types.h"

struct MonsterInfoEntry;
struct MonsterGroupEntry;

void ClearAllTargetIndicators();
void SetTargetingMode(INT32 iMode);
bool TargetingPending();
