// The party's move deflected around the monsters it walks into, so that a
// creature in the way is slid past rather than walked through.

#include <algorithm>
#include <cmath>

#include "game/MonsterManager.h"
#include "world/GameData.h"
#include "world/Navigator.h"
#include "world/Octree.h"
#include "world/PartyMovement.h"

namespace
{
constexpr float SEARCH_MARGIN = 500.0f;
constexpr float COMBAT_RADIUS_BONUS = 500.0f;
constexpr float PUSH_REACH = 500.0f;
constexpr float MAX_HEIGHT_DIFFERENCE = 1000.0f;
constexpr float PUSH_STRENGTH = 1.05f;
constexpr float PUSH_FALLOFF = 0.002f;
// Navigator motion is per second; a frame fraction of 1 is a tenth of one.
constexpr float SECONDS_PER_FRAME_FRACTION = 0.1f;

float FrameSeconds()
{
    return gpMovement != nullptr ? SECONDS_PER_FRAME_FRACTION * gpMovement->flFrameFraction : 0.0f;
}

float MonsterPushRadius(INT32 iMonsterId, const Navigator& navigator)
{
    float flRadius = navigator.m_flCurrentRadius;
    const MonsterInfoEntry* pInfo =
        MonsterInfoFromID(__LINE__, __FILE__, static_cast<UINT32>(iMonsterId), false);
    if (pInfo != nullptr && pInfo->fInCombat)
        flRadius += COMBAT_RADIUS_BONUS;
    return flRadius;
}

// Pushes the remaining move away from one monster; true when it did.
bool PushFromMonster(INT32 iMonsterId, Vector3* pRemaining, const Vector3& start)
{
    if (Monster3DFromID(iMonsterId) == nullptr)
        return false;
    Navigator* pNavigator = MonsterNavigatorFromID(iMonsterId);
    if (pNavigator == nullptr || !pNavigator->m_fCollidable)
        return false;
    Vector3 motion;
    pNavigator->GetMotion(motion);
    const float flSeconds = FrameSeconds();
    const float flRelX = pRemaining->x - motion.x * flSeconds;
    const float flRelZ = pRemaining->z - motion.z * flSeconds;
    const float flRelLength = std::hypot(flRelX, flRelZ);
    Vector3 monster;
    pNavigator->GetPosition(monster);
    const float flDx = monster.x - (start.x + flRelX);
    const float flDz = monster.z - (start.z + flRelZ);
    const float flDistance = std::hypot(flDx, flDz);
    const float flRadius = MonsterPushRadius(iMonsterId, *pNavigator);
    if (std::fabs(monster.y - start.y) >= MAX_HEIGHT_DIFFERENCE ||
        flDistance >= flRadius + PUSH_REACH || flDistance == 0.0f)
        return false;
    const float flShare =
        std::min(PUSH_STRENGTH, PUSH_STRENGTH - (flDistance - flRadius) * PUSH_FALLOFF);
    const float flPush = flRelLength * flShare / flDistance;
    pRemaining->x -= flDx * flPush;
    pRemaining->z -= flDz * flPush;
    return true;
}
} // namespace

bool GameData::PushFromMonsters(Vector3* pRemaining, const Vector3& start)
{
    if (pOctree == nullptr)
        return false;
    const float flReach = pRemaining->Length() + gflLargestNavRadius + SEARCH_MARGIN;
    const Vector3 boxMin(start.x - flReach, start.y - flReach, start.z - flReach);
    const Vector3 boxMax(start.x + flReach, start.y + flReach, start.z + flReach);
    UINT32* pIds = nullptr;
    const UINT32 uiCount = pOctree->GetObjectsInBox(&pIds, boxMin, boxMax, OCT_OBJECT_MONSTER, -1);
    // The octree's buffer is reused by later queries: copy the ids first.
    std::vector<UINT32> ids(pIds, pIds + uiCount);
    bool fPushed = false;
    for (UINT32 uiId : ids)
        fPushed |= PushFromMonster(static_cast<INT32>(uiId), pRemaining, start);
    return fPushed;
}
