#pragma once
// Missiles: the missile AI that shares the path AI's slot (type 3).

#include "platform/Types.h"

class PathAI;

PathAI* MissileAIDuplicate(const PathAI* pMissileAI);
bool MissileAIStep(PathAI* pMissileAI, INT8 bDirection);
