#pragma once
// The pictures of the NPC interaction subscreen: its panels with the
// keyword list's box, cap and lines, the menu and category buttons, the
// small buttons (back, scroll, add and remove word, quantity), the six
// trade filter toggles, and the background and frame of the speech boxes
// (the NPC's and the party members').

#include <vector>

#include "demo/DemoData.h"

std::vector<DemoFile> BuildDemoTalkPanelImages();
