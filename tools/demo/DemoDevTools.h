#pragma once
// What the developer tools need of the demo data: the 3D cursor's model,
// which the placement editor puts where groups and items are placed, and the
// sign that marks a monster generator in the editor.

#include <vector>

#include "demo/DemoData.h"

inline constexpr const char* DEMO_3D_CURSOR_PATH = "Data\\Monsters\\3DCursor.mon";
inline constexpr const char* DEMO_GENERATOR_SIGN_PATH = "Data\\Items3D\\mongen.itm";

std::vector<DemoFile> BuildDemoDevToolFiles();
