#pragma once
// The interface's image table names more pictures than the demo's screens
// draw yet: each one no other builder writes is a plain framed plate, so
// that no screen ends the game on a missing file.

#include <vector>

#include "demo/DemoData.h"

// The table's files that `written` lacks (compared as the file manager
// does: case and slashes aside), as pictures of the table's kind with
// enough frames for every row that starts in them.
std::vector<DemoFile> BuildDemoImageTableFill(const std::vector<DemoFile>& written);
