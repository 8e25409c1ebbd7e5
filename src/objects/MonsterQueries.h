#pragma once
// Monster steering, path parameters and the monster queries.

#include "platform/Sound.h"
#include "platform/Types.h"

class Monster;

// The member of its group whose sounds are heard.
bool Monster3DIsGroupVoice(Monster* pMonster);
// Keeps the channel among the monster's own playing sounds (at most 7).
void Monster3DAddPlayingSound(Monster* pMonster, SoundId id);
