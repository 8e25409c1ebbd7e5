#pragma once
// The pictures of the formation section and the formation pop-up: the rim
// (plain and lit), the view cone, the rim's facing and colour badges, the
// pop-up's panel, its member symbols and jewels, and its reset button.

#include <vector>

#include "demo/DemoData.h"

std::vector<DemoFile> BuildDemoFormationImages();
