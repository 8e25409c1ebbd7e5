#pragma once
// Maps the game's paths ('\' or '/' separators, any letter case, relative to
// the game directory) onto host files. Directory listings are cached so that
// a lookup costs a few hash probes; the file manager reports its own creates
// and deletes, and every cached directory carries an inotify watch whose
// events, read at the start of each lookup, drop the listings that changed
// on disk. Where no watch can be had (inotify unavailable, watch limit
// reached), a name missing from a listing makes the resolver look at the
// directory again when its time stamps changed.
//
// Absolute names ("/x", "\x", "C:\x") and names whose ".." would climb above
// the game directory are refused: they may come from outside input.
// The one exception is an absolute path the player gave on the command line
// (AllowPlayerHostPath): that exact name is the player's own choice.

#include <string>

#include "platform/Types.h"

enum class GamePathKind
{
    Refused,   // absolute, or leaves the game directory
    Missing,   // below the game directory, but nothing of that name exists
    File,      // an existing non-directory
    Directory, // an existing directory
};

// What a path names, without building the host path (the cheap test).
GamePathKind LookupGamePath(const char* zGamePath);

// The host path of an existing file or directory; Missing and Refused leave
// *pHostPath empty.
GamePathKind ResolveExistingGamePath(const char* zGamePath, std::string* pHostPath);

// For creating: every directory of the path must exist (matched without
// regard to case); the last component is matched to an existing entry when
// there is one and used as given otherwise. False when a directory is
// missing, the path is refused or it has no last component.
bool ResolveGamePathForCreate(const char* zGamePath, std::string* pHostPath);

// Resolves a relative game path below an arbitrary host directory (the disc
// root) without the cache. The same refusal rules hold.
bool ResolvePathBelowDirectory(const std::string& baseDirectory, const char* zRelativePath,
                               std::string* pHostPath);

// Lets this exact absolute host path ("/..." only) through every path
// operation; ForgetPlayerHostPaths takes them all back.
void AllowPlayerHostPath(const char* zAbsolutePath);
void ForgetPlayerHostPaths();

// The file manager reports what it changed itself, so cached listings stay
// right without a directory read.
void NoteHostPathCreated(const std::string& hostPath, bool fDirectory);
void NoteHostPathRemoved(const std::string& hostPath);

// Forgets a directory's listing (for a host path that failed to open even
// though the listing named it), or every listing.
void ForgetHostDirectory(const std::string& hostDirectory);
void ClearGamePathCache();

// The absolute host path of the game directory (the current directory when
// none was set).
const std::string& GameDirectoryHostPath();

// Case-insensitive wildcard match of one name ('*' any run, '?' one
// character), as the directory search uses it.
bool MatchFileNamePattern(const char* zPattern, const char* zName);

// Number of directory reads the cache has made (for tests and benchmarks).
UINT64 GamePathCacheDirectoryReads();

// For tests: false makes every directory use the time-stamp check, as when
// inotify is unavailable; true (the default) watches directories again.
void SetGamePathChangeNotification(bool fEnabled);

// Number of directory watches in use (for tests).
UINT32 GamePathCacheWatchCount();
