#pragma once
// The pictures of the NPC interaction subscreen: its panels with the
// keyword list's box, cap and lines, the menu and category buttons, the
// small buttons (back, scroll, add and remove word, quantity) and the six
// trade filter toggles.

#include <vector>

#include "demo/DemoData.h"

std::vector<DemoFile> BuildDemoTalkPanelImages();
