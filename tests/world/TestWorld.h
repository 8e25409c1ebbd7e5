#pragma once
// The small collision world the world tests share, in metres: a 10 x 10
// floor at height 0, a wall across x = 5 facing -x, a door at z = 8 whose
// closed panel is solid in state 0 and whose open leaf is solid in state 1,
// plus (added by the tests) a trigger plane and an environment box.

#include <array>
#include <vector>

#include "fixtures/KgdWriter.h"

namespace worldtest
{
inline constexpr float WALL_X = 5.0f;
inline constexpr float DOOR_Z = 8.0f;
inline constexpr char DOOR_NAME[] = "Door01";
inline constexpr char LEVER_NAME[] = "door01"; // differs in case only

// The plain list: two floor triangles (the second repeats the shared
// corners as vertices of its own, so that welding joins them), a wall of two
// triangles, and one triangle whose corners 1 and 2 lie on one point.
fixtures::KgdList PlainList();
// The conditional list: the door (two state-0 triangles, one state-1
// triangle between them: values 0, 1, 0) and a lever (value 1).
fixtures::KgdList ConditionalList();
std::vector<UINT8> KgdBytes();

// The 36 corners (12 outward-facing triangles) of a box in metres.
std::vector<std::array<float, 3>> BoxCorners(const std::array<float, 3>& lo,
                                             const std::array<float, 3>& hi);
} // namespace worldtest
