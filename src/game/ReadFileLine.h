#pragma once
// Line readers shared by every reader of a text definition file (monster,
// missile and spell definitions, scripts, sound lists, image lists, the key
// map, the credits). They read through the file manager, so they work alike
// on disk files and on files inside library files. Neither allocates, keeps
// state between calls or reports anything.
//
// Results (more-data flag in the last column):
//   line ended by a line feed                     true   true   1
//   last line without a line feed, 1+ characters  true   false  0
//   nothing left to read                          false  false  0
//   capacity less one characters, no line feed    false  false  1
// (ReadFileLine, ReadFileLineWide.) A truncated line's rest stays in the file
// and comes back as the next line. One trailing carriage return is removed.

#include "platform/FileManager.h"
#include "platform/Types.h"

// Reads one 8-bit line into zBuffer (iCapacity bytes, at least 2).
bool ReadFileLine(FileHandle hFile, char* zBuffer, INT32 iCapacity, UINT8* pfMoreData);

// The same on 16-bit code units in the machine's byte order; the capacity
// counts code units.
bool ReadFileLineWide(FileHandle hFile, WCHAR16* zBuffer, INT32 iCapacity, UINT8* pfMoreData);
