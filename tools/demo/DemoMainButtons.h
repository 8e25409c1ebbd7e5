#pragma once
// The main game screen's buttons of the demo data set, drawn in code: the
// button bar and its background pieces, the options disk, the combat
// control, the roof and its layout buttons, the panel arrows, the action
// submenu and the combat action panel with the portraits' action icons.
// Every frame has a colour of its own, so that a test can tell them apart.

#include <vector>

#include "demo/DemoData.h"

std::vector<DemoFile> BuildDemoMainButtonImages();
