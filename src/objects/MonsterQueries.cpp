#include "objects/MonsterQueries.h"

#include <algorithm>

#include "objects/Monster.h"
#include "services/NotBuilt.h"

namespace
{
// A monster keeps at most this many of its own sounds playing.
constexpr size_t MAX_PLAYING_SOUNDS = 7;
} // namespace

bool Monster3DIsGroupVoice(Monster*)
{
    ReportNotBuilt("MonsterQueries.Monster3DIsGroupVoice");
    return false;
}

void Monster3DAddPlayingSound(Monster* pMonster, SoundId id)
{
    if (pMonster == nullptr)
        return;
    std::vector<UINT32>& sounds = pMonster->plsPlayingSounds;
    if (sounds.size() >= MAX_PLAYING_SOUNDS)
    {
        for (UINT32 uiChannel : sounds)
            StopSound(SoundId(uiChannel));
        sounds.clear();
    }
    sounds.push_back(UINT32(id));
    sounds.erase(std::remove_if(sounds.begin(), sounds.end(),
                                [](UINT32 uiChannel)
                                { return !IsSoundPlaying(SoundId(uiChannel)); }),
                 sounds.end());
}
