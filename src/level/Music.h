#pragma once
// The music playlists as the level loader uses them.

#include "platform/Types.h"

void PlayMusic(const char* zPlaylist, INT32 iValue1, INT32 iValue2);
void UpdateMusic();
