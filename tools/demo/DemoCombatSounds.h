#pragma once
// The demo data set's combat sounds: the hit-sound table
// "Data\Databases\HitSounds.txt" and the short synthesized sounds it names
// under "Data\Sound\Combat".

#include <vector>

#include "demo/DemoData.h"

// The table's text as the game reads it.
const char* DemoHitSoundsText();
std::vector<DemoFile> BuildDemoCombatSoundFiles();
