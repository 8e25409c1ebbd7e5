#pragma once
// The demo's levels are compiled when the data set is written, with the
// game's own level compiler, so that a shipped demo never compiles inside a
// play session.

#include <filesystem>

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
// The demo level's static status file; with the level's locks and traps
// (pLocks) its LOCK chunk carries them.
struct DemoLock;
bool WriteDemoMasterStatus(const std::filesystem::path& gameDirectory, std::string* pError,
                           const std::vector<DemoLock>* pLocks = nullptr);

// Writes the waypoint set of the level's patrol (its .WPT beside the octree
// file) through the world's own waypoint writer, on the compiled octree's
// path nodes: a waypoint at each named position of the patrol, each linked
// both ways to the next. Nothing to do without a patrol.
bool WriteDemoWayPoints(const std::filesystem::path& gameDirectory, const DemoLevelSource& level,
                        std::string* pError);
