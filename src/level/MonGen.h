#pragma once
// The monster generators as the level loader uses them.

// Removes every spawned encounter group.
void RemoveSpawnedGroups();
// Advances the generators for the time the party was away.
void AdvanceGeneratorsOnEntry(bool fFirstVisit);
