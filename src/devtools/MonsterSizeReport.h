#pragma once
// The monster size report: for every species with a definition file, the
// memory one group of it takes with the full animation sets off (LoRAM) and
// on (HiRAM), written to MonsterList.TXT and stored as the species' two load
// costs in the saved monster database.

#include "platform/Types.h"

inline constexpr const char* MONSTER_SIZE_REPORT = "MonsterList.TXT";
// The quality switch whose two states are measured.
inline constexpr UINT32 MONSTER_SIZE_QUALITY_SWITCH = 14;

// Removes every monster of the level first. Esc stops the measuring; the
// species measured until then are written and saved.
void UpdateMonsterSizes();

// The memory figure taken before and after each group is made, in bytes; the
// process's resident set unless a test puts in its own (null: that again).
using MonsterSizeProbe = UINT64 (*)();
void SetMonsterSizeProbe(MonsterSizeProbe pProbe);
