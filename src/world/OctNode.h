#pragma once
// Plane, containment and overlap tests shared with the level compiler.

#include "platform/Types.h"
#include "world/Vector3.h"

class GameData;

// The current level's collision world, null when it has none.
extern GameData* gpGameData;

bool PointInTriangleProjected(const Vector3* pTriangle, INT32 iAxis, const Vector3& point);
bool TriangleBoxOverlap(const float* pflBox, const Vector3* pTriangle, const Vector3* pNormal);
