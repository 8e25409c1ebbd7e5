#pragma once
// The pictures of the radar section: the compass rim (plain and lit), the
// large and small formation cages and the members' badges on the large cage.

#include <vector>

#include "demo/DemoData.h"

std::vector<DemoFile> BuildDemoRadarImages();
