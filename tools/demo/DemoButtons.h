#pragma once
// The generic button set that start-up loads (set 0): the off, on, off-hover
// and on-hover images, each with eight border pieces and a face swatch.

#include <vector>

#include "demo/DemoData.h"

std::vector<DemoFile> BuildDemoButtonSet();

// The dialogs' border and background (whose frame 1 is the scroll track),
// the scroll arrows and thumb, and the confirmation button.
std::vector<DemoFile> BuildDemoDialogImages();
