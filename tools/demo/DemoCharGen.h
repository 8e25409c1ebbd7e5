#pragma once
// The pictures of the party creation and character generation screens in
// the demo data set, drawn in code: backgrounds, buttons, selector icons,
// the pieces of the left column, the large portraits and the option
// buttons of the party options.

#include <vector>

#include "demo/DemoData.h"

std::vector<DemoFile> BuildDemoCharGenImages();
