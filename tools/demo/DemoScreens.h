#pragma once
// The pictures and fonts of the level-loading, journal and automap screens:
// the loading pictures of the demo's levels, the progress gears (24 frames,
// each with the mark one step further round), the caption bar, the journal's
// parchment, panel and buttons, the automap's border, cursors, button
// sheets and icon textures.

#include <filesystem>
#include <string>
#include <vector>

#include "demo/DemoData.h"

inline constexpr const char* DEMO_LEVEL_LOAD_FONT_PATH = "Data\\Level Load\\levelload_font.dvg";
inline constexpr const char* DEMO_JOURNAL_FONT_PATH = "Data\\Journal\\journal_font.dvg";
inline constexpr UINT16 DEMO_GEARS_SIZE = 56;

// Adds the files that *pFiles does not hold yet (same game path, any case).
bool BuildDemoScreenFiles(const std::filesystem::path& fontDirectory, std::vector<DemoFile>* pFiles,
                          std::string* pError);
// The pixel index of the gears' frame f at (x, y): the mark's index where
// the mark is, else the wheel's.
UINT8 DemoGearsIndex(INT32 iFrame, INT32 x, INT32 y);
