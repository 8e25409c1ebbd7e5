#pragma once
// The demo's monster species with a 3D body: its definition file and the
// cycle files it names.

#include <vector>

#include "demo/DemoData.h"

// The graphics name of the species whose body the demo carries.
inline constexpr const char* DEMO_MONSTER_GRAPHICS = "goblin";
// The figures of the NPC species.
inline constexpr const char* DEMO_NPC_GRAPHICS[] = {"villager", "warden"};

std::vector<DemoFile> BuildDemoMonsterFiles();
