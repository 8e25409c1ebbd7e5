#pragma once
// The per-level script binding as the level loader uses it.

#include "platform/Types.h"

// Chooses between the two camp rows.
INT32 ResolveCampLevel(INT32 iLevel);
// Binds the level's script callbacks to its triggers.
void BindLevelFunctions(INT32 iLevel);
void ResetRegionTracking();
