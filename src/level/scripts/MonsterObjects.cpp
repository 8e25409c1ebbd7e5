// The 3D monster objects as level code uses them. Kept apart: the monster
// object's header and the monster records' header name some constants alike.

#include "level/scripts/MasterFunctionList.h"
#include "objects/Monster.h"

// Gives level code null-tolerant access to a monster's 3D object. Queries on a null monster return
// false or zero, and commands on one do nothing. The output position is left unwritten when the
// position query returns false, so callers must check the result.
bool MonsterObjectPosition(Monster* pMonster, Vector3* pPosition)
{
    if (pMonster == nullptr)
        return false;
    pMonster->GetPosition(*pPosition);
    return true;
}

float MonsterObjectTopHeight(const Monster* pMonster)
{
    // A monster without a representation counts like a null one and has height 0.
    return pMonster != nullptr && pMonster->Rep() != nullptr ? pMonster->Rep()->flTopHeight : 0.0f;
}

void MonsterObjectFaceTowards(Monster* pMonster, const Vector3& point)
{
    if (pMonster != nullptr)
        pMonster->FaceTowards(point);
}

void MonsterObjectFadeOut(Monster* pMonster, INT8 iAfterFade)
{
    if (pMonster != nullptr)
        pMonster->StartFadeOut(iAfterFade);
}

void MonsterObjectFadeIn(Monster* pMonster, float flSeconds)
{
    if (pMonster != nullptr)
        pMonster->StartFadeIn(flSeconds);
}

float MonsterObjectRadius(Monster* pMonster)
{
    float flRadius = 0.0f;
    // When GetRadius reports failure, the monster's current radius stands in. Zero is the starting
    // value and remains the answer for a null monster.
    if (pMonster != nullptr && !pMonster->GetRadius(&flRadius))
        flRadius = pMonster->m_flCurrentRadius;
    return flRadius;
}

UINT32 MonsterObjectNavMode(const Monster* pMonster)
{
    return pMonster != nullptr ? pMonster->m_ulMode : 0;
}

void MonsterObjectSetPosition(Monster* pMonster, const Vector3& position)
{
    if (pMonster != nullptr)
        pMonster->SetPosition(position);
}
