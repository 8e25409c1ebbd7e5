#pragma once
// Monster steering, path parameters and the monster queries.

#include "platform/Sound.h"
#include "platform/Types.h"

class Monster;

// The member of its group whose sounds are heard.
bool Monster3DIsGroupVoice(Monster* pMonster);
// In every monster group the member nearest to the camera, when within
// reach, becomes the group's voice; the others lose it.
void Monster3DUpdateGroupVoices();
// Keeps the channel among the monster's own playing sounds (at most 7).
void Monster3DAddPlayingSound(Monster* pMonster, SoundId id);
