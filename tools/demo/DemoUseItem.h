#pragma once
// The pictures of the use-item panel: its three band panels and the two
// source toggles (the character's own items, the party inventory).

#include <vector>

#include "demo/DemoData.h"

std::vector<DemoFile> BuildDemoUseItemImages();
