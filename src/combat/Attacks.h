#pragma once
// Weapon attacks, hands and swings. Not built yet: every routine reports so and
// answers none, false or 0.

#include "combat/SourceTarget.h"
#include "platform/Types.h"

struct MonsterInfoEntry;
struct MonsterGroupEntry;

INT32 FirstAttackHand(INT32 iSlot);
INT32 ReduceAttackCycle(INT32 iCycle);
