#pragma once
// The interface's own files of the demo data set: the mouse cursor sheet,
// drawn in code, and the click and hover sounds of the buttons, synthesized.

#include <vector>

#include "demo/DemoData.h"

inline constexpr const char* DEMO_CURSOR_SHEET = "Data\\Cursors\\2D-Cursors.dvg";
// The sheet's frames: the normal pointer first, then the cursors' pictures
// and animation frames.
inline constexpr UINT16 DEMO_CURSOR_FRAMES = 38;

std::vector<DemoFile> BuildDemoInterfaceFiles();
