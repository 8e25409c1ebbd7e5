#pragma once
// The per-level script binding as the level loader uses it.

#include "level/scripts/MasterFunctionList.h"
