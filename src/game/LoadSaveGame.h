#pragma once
// Saved games, the working copy of the running game, level status and
// character files. Only the data directories are set up today; the other
// routines report themselves not built and answer none or false.

#include "platform/Types.h"

struct PCRecord;

// The three directories saved games and character files live in.
inline constexpr const char* DATA_SUBDIRS[3] = {"Saves", "Saves\\Characters", "Saves\\NPCs"};

// Makes sure every data directory exists and is writable; false (with its
// line in the debug output) at the first one that is not.
bool VerifyDataSubdirs();

// The name of the newest quick save; false when there is none.
bool FindNewestQuickSave(char* zName, UINT32 uiCapacity);
// The level id stored in a saved game, 0 when it cannot be read.
INT32 GetSaveGameLevel(const char* zName);
// Stores a character's file (iNPCIndex -1 for a player's character).
bool SaveCharacter(PCRecord* pPC, INT32 iNPCIndex, bool fShowError);
