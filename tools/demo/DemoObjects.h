#pragma once
// The demo's stand-in 3D objects: the question-mark model that world items
// without a model of their own show, and the generic spell effect that
// spells without an effect of their own play.

#include <vector>

#include "demo/DemoData.h"

std::vector<DemoFile> BuildDemoObjectFiles();
