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
// Whether the order's target is still acceptable for the member.
bool CharTargetIsOK(INT32 iSlot, INT32 iOrder);
// Chooses a new target for the member's order: 1 when one was found.
INT32 UpdateCharTarget(INT32 iSlot);
