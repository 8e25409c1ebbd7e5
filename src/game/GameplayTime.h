#pragma once
// Game time, resting and the turn effects on characters and monsters.

#include "platform/Types.h"

struct PCRecord;

// The character's hit-point and stamina regeneration rates.
void ComputeRegenRates(PCRecord* pPC);
