#pragma once
// What the developer tools need of the demo data: the 3D cursor's model,
// which the placement editor puts where groups and items are placed.

#include <vector>

#include "demo/DemoData.h"

inline constexpr const char* DEMO_3D_CURSOR_PATH = "Data\\Monsters\\3DCursor.mon";

std::vector<DemoFile> BuildDemoDevToolFiles();
