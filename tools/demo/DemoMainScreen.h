#pragma once
// The main game screen's bottom-panel images of the demo data set, drawn in
// code: the panel's right end, the radar, message box and formation backs,
// the message box's tabs and the combat round bar.

#include <vector>

#include "demo/DemoData.h"

std::vector<DemoFile> BuildDemoMainScreenImages();
