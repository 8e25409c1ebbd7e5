#pragma once
// The level's triggers as the level loader uses them.

#include "platform/Types.h"
#include "world/Vector3.h"

// Where an entry trigger puts the party.
struct EntryTrigger
{
    float position[3] = {0, 0, 0};
    // An invisible trigger turns the view by its rotation.
    bool fInvisible = false;
    float flAngle = 0.0f;
    Vector3 axis{0, 1, 0};
};

// The named trigger of the current level; false when there is none or it
// has no position.
bool FindEntryTrigger(const char* zName, EntryTrigger* pOut);
