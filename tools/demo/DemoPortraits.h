#pragma once
// The party portraits of the main game screen in the demo data set, drawn
// in code: the medium faces and skulls, the portrait columns and frames,
// the hover and selection marks, the hands, the pop-up frame, the damage
// splats and the spell bursts, and the sound of a spell without its own.

#include <vector>

#include "demo/DemoData.h"

std::vector<DemoFile> BuildDemoPortraitImages();
