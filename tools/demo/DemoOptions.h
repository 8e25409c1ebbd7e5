#pragma once
// The options screen's pictures: the background, the tab sheet with its
// titles, the check box and radio sheet, the page, the slider, the empty
// thumbnail, the save-list buttons and the slot frames. The navigator's
// base and arrows are the journal's (DemoScreens).

#include <vector>

#include "demo/DemoData.h"

inline constexpr UINT16 DEMO_OPTIONS_PAGE_W = 380;
inline constexpr UINT16 DEMO_OPTIONS_PAGE_H = 480;
inline constexpr UINT16 DEMO_OPTIONS_TRACK_W = 160;
inline constexpr UINT16 DEMO_OPTIONS_THUMB_W = 12;

std::vector<DemoFile> BuildDemoOptionsImages();
