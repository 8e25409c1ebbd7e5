/*
 * Decides which monster in each group is heard and limits how many sounds one monster keeps going.
 * The group pass compares members with the camera position and leaves its result in fGroupVoice on
 * the 3D monsters. The voice query only reads that flag, so its answer is as fresh as the last
 * pass.
 */
#include "objects/MonsterQueries.h"

#include <algorithm>

#include "game/GameplayInit.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "objects/Monster.h"
#include "objects/MonsterSight.h"
#include "platform/Lists.h"
#include "world/PartyCamera.h"

namespace
{
// A monster keeps at most this many of its own sounds playing.
constexpr size_t MAX_PLAYING_SOUNDS = 7;
// Only a member nearer to the camera than this speaks for its group.
constexpr float GROUP_VOICE_REACH = 12500.0f;
} // namespace

bool Monster3DIsGroupVoice(Monster* pMonster)
{
    return pMonster != nullptr && pMonster->fGroupVoice != 0;
}

void Monster3DUpdateGroupVoices()
{
    const PList* pGroups = gXStatus.plsMonsterGroupList;
    const INT32 iGroups = pGroups != nullptr ? PLLength(pGroups) : 0;
    Vector3 camera(0, 0, 0);
    GetGDCameraPosition(&camera);
    for (INT32 g = 0; g < iGroups; ++g)
    {
        const MonsterGroupEntry* pGroup = PLGetAs<MonsterGroupEntry>(pGroups, g);
        if (pGroup == nullptr)
            continue;
        Monster* pNearest = nullptr;
        float flNearest = GROUP_VOICE_REACH;
        const INT32 iMembers = GroupMemberCount(pGroup);
        for (INT32 i = 0; i < iMembers; ++i)
        {
            const MonsterInfoEntry* pMember = GroupMember(pGroup, i);
            Monster* p3D = pMember != nullptr ? pMember->p3D : nullptr;
            if (p3D == nullptr)
                continue;
            // Cleared before the distance test, so a group whose members are all 12500 or farther
            // away ends up with no voice.
            p3D->fGroupVoice = 0;
            Vector3 at;
            p3D->GetPosition(at);
            const float flDistance = PointDistance(camera, at);
            // The strict comparison keeps the earlier member on a tie: distances 9000, 7000, 7000
            // pick the second.
            if (flDistance < flNearest)
            {
                flNearest = flDistance;
                pNearest = p3D;
            }
        }
        if (pNearest != nullptr)
            pNearest->fGroupVoice = 1;
    }
}

void Monster3DAddPlayingSound(Monster* pMonster, SoundId id)
{
    if (pMonster == nullptr)
        return;
    std::vector<UINT32>& sounds = pMonster->plsPlayingSounds;
    // With seven listed, an eighth sound stops them all and the list restarts with the new one
    // alone.
    if (sounds.size() >= MAX_PLAYING_SOUNDS)
    {
        for (UINT32 uiChannel : sounds)
            StopSound(SoundId(uiChannel));
        sounds.clear();
    }
    sounds.push_back(UINT32(id));
    // The new id passes through this filter too, so it is dropped at once if it isn't playing.
    sounds.erase(std::remove_if(sounds.begin(), sounds.end(),
                                [](UINT32 uiChannel)
                                { return !IsSoundPlaying(SoundId(uiChannel)); }),
                 sounds.end());
}
