#pragma once
// What a missile asks of the monsters in play (kept apart from the cycle
// objects, whose frame constants the monster records' header also names).

#include "platform/Types.h"

// The monster of the id is in play with hit points left.
bool MissileMonsterHasHitPoints(INT32 iMonsterId);
