#pragma once
// The level's ambient sound list as the level loader uses it.

// Reads the level's sound list (its .SCF file).
bool LoadAmbientSoundList(const char* zPath);
