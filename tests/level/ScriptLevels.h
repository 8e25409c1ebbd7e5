#pragma once
// Small levels for the level-script tests: per level of the table a source in
// the demo's level format naming the triggers, props and positions the
// level's script uses, compiled with the game's level compiler once per test
// program and loaded with the shipped wiring's LoadLevel.

#include <array>
#include <string>
#include <vector>

#include "platform/Types.h"

namespace scriptlevels
{
struct Position
{
    const char* zName;
    float x, y, z; // metres
};

struct LevelPlan
{
    INT32 iLevel;
    // Invisible triggers (rings far from the entry, whose own action is none).
    std::vector<const char*> triggers;
    // Door props whose switch trigger carries the same name.
    std::vector<const char*> props;
    std::vector<Position> positions;
};

// The level's description in the demo's level format.
std::string LevelSource(const LevelPlan& plan);

// The game directory with every level of the table below written and
// compiled; empty with *pError set when one does not compile. Compiled on
// the first call only.
const std::string& CompiledDirectory(std::string* pError);

// The plans of the levels the tests load.
const std::vector<LevelPlan>& LevelPlans();
} // namespace scriptlevels
