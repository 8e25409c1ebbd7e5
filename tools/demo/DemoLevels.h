#pragma once
// The demo's levels are compiled when the data set is written, with the
// game's own level compiler, so that a shipped demo never compiles inside a
// play session.

#include <filesystem>

#include "platform/Types.h"

struct DemoLevelSource;
#include <string>
#include <vector>

enum class DemoCompile
{
    Every,         // compile every level
    OnlyOutOfDate, // only those whose run-time files the game would rebuild
};

// Compiles every editor level (.lvl with its .kgd beside it) below the game
// directory's Levels folder into its .oct and .pvl. False with the build
// log's message in *pError when a level does not compile. The names of the
// levels compiled go into *pCompiled when given.
bool CompileDemoLevels(const std::filesystem::path& gameDirectory, std::string* pError,
                       std::vector<std::string>* pCompiled = nullptr,
                       DemoCompile which = DemoCompile::Every);

// The demo level's master status file (the level table's folder and file,
// extension STS): the level's one status container as a new game finds it.
std::string DemoMasterStatusPath();
// A level's static status file, beside its editor level: its LOCK chunk
// carries the level's locks and traps, its MONG chunk the monster
// generators. Only the demo level and levels with locks or generators have
// one, and nothing is written when the level is not in the game directory; false with the reason when the level has no row of the level
// table or a generator names no encounter table of the demo.
std::string DemoLevelStatusPath(const DemoLevelSource& level);
bool WriteDemoMasterStatus(const std::filesystem::path& gameDirectory, const DemoLevelSource& level,
                           std::string* pError);
// The level table row whose folder and file the level path names, or -1.
INT32 DemoLevelTableRow(const std::string& levelPath);

// Writes the waypoint set of the level's patrol (its .WPT beside the octree
// file) through the world's own waypoint writer, on the compiled octree's
// path nodes: a waypoint at each named position of the patrol, each linked
// both ways to the next. Nothing to do without a patrol.
bool WriteDemoWayPoints(const std::filesystem::path& gameDirectory, const DemoLevelSource& level,
                        std::string* pError);
