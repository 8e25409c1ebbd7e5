#pragma once
// Voice gap tables: the silent stretches of a voice recording, so that a
// speaking face shuts its mouth while the voice pauses. A voice
// "Dir\Name.wav" has its table in "Dir\GAP\Name.gap": pairs of int32, start
// and end in ms from the voice's start, rising, without a header.

#include <string>
#include <vector>

#include "platform/Sound.h"
#include "platform/Types.h"

struct GapStretch
{
    INT32 iStart;
    INT32 iEnd;
};

struct GapList
{
    std::vector<GapStretch> Stretches;
    INT32 iCursor = 0;
    UINT8 fInGap = 0;

    INT32 Count() const { return static_cast<INT32>(Stretches.size()); }
};

// The gap table's path of a voice file.
std::string GapFilePath(const char* zVoicePath);
// Empties the list and reads the voice's table into it; a missing table
// leaves it empty (the mouth then never shuts).
void ReadGapFile(const char* zVoicePath, GapList* pList);
void FreeGapList(GapList* pList);
// Sets the list's in-gap flag for the sound's play time; true while in a gap.
bool InGap(SoundId soundId, GapList* pList);
// The same for a play time in ms.
bool InGapAt(UINT32 uiElapsedMs, GapList* pList);
