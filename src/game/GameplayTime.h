#pragma once
// Game time, resting and the turn effects on characters and monsters.

#include "platform/Types.h"

struct PCRecord;
struct MonsterInfoRecord;

// The character's hit-point and stamina regeneration rates.
void ComputeRegenRates(PCRecord* pPC);

// A monster's hit-point and stamina regeneration rates.
void ComputeMonsterRegenRates(MonsterInfoRecord* pMonster);
