#pragma once
// The pictures of the lock and trap panels: the pin tumblers, the panels'
// backgrounds, their buttons, the trap devices with their highlights, the
// "Knock Knock" glow, the progress bar, and the main interface's close
// button the two panels share.

#include <vector>

#include "demo/DemoData.h"

std::vector<DemoFile> BuildDemoLockAndTrapImages();
