#pragma once
// The pictures of the information dialogs for the demo: the windows' tiles
// and panels of the item, quantity, monster and spell information dialogs,
// their tab and icon sheets, the fill texture the monster and spell pages
// are cleared with, and a short animation for each realm of magic.

#include <vector>

#include "demo/DemoData.h"

std::vector<DemoFile> BuildDemoInfoDialogImages();
