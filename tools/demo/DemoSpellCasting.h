#pragma once
// The pictures of the spell-casting panel: its three band panels, the realm
// buttons and the power dial's buttons in their risk looks.

#include <vector>

#include "demo/DemoData.h"

std::vector<DemoFile> BuildDemoSpellCastingImages();
