#include "objects/ObjectServicesImpl.h"

#include <string>
#include <strings.h>

#include "objects/AniMesh.h"
#include "objects/GrCycle.h"
#include "objects/GrObject.h"
#include "objects/Item3D.h"
#include "objects/Missile.h"
#include "objects/MissileTable.h"
#include "objects/PathAI.h"
#include "objects/ShakeEvent.h"
#include "objects/Spell.h"
#include "objects/SpellTable.h"
#include "objects/Monster.h"
#include "objects/MonsterSight.h"
#include "render/3dapi.h"

namespace
{
// A scripted camera walks its path forward.
constexpr INT8 CAMERA_PATH_FORWARD = 1;
} // namespace

void ObjectServicesImpl::StartObjectBookkeeping(INT32 iLimit1, INT32 iLimit2)
{
    AniMeshInit(iLimit1, iLimit2);
}

void ObjectServicesImpl::ShutdownObjectBookkeeping()
{
    ShutdownShakes();
    AniMeshShutdown();
}

void ObjectServicesImpl::ResetFrameObjects()
{
    ResetObjectIds();
}

bool ObjectServicesImpl::FindCycleList(const char* zGraphicsFile)
{
    return ::FindCycleList(zGraphicsFile) != nullptr;
}

bool ObjectServicesImpl::CameraShakeOffset(float* pOffset)
{
    if (pOffset != nullptr)
    {
        pOffset[0] = gfShakeActive ? gvShakeOffset.x : 0.0f;
        pOffset[1] = gfShakeActive ? gvShakeOffset.y : 0.0f;
        pOffset[2] = gfShakeActive ? gvShakeOffset.z : 0.0f;
    }
    return gfShakeActive != 0;
}

void ObjectServicesImpl::UpdateCameraShakes()
{
    UpdateShakes();
}

void ObjectServicesImpl::StartCameraShake(float flSeconds, float flStrength,
                                          ShakeEndCallback pOnEnd)
{
    if (ShakeEvent* pEvent = CreateShakeEvent(flSeconds, 0, flStrength, 0.0f, nullptr))
        pEvent->pfnDone = pOnEnd;
}

PathAI* ObjectServicesImpl::PathAICreate(INT32)
{
    return ::PathAICreate();
}

void ObjectServicesImpl::PathAIAddPoint(PathAI* pPathAI, const Vector3& point)
{
    ::PathAIAddPoint(pPathAI, point);
}

void ObjectServicesImpl::PathAIClearPoints(PathAI* pPathAI)
{
    ::PathAIClearPoints(pPathAI);
}

bool ObjectServicesImpl::PathAINextPoint(PathAI* pPathAI, Vector3* pPoint)
{
    return ::PathAINextPoint(pPathAI, pPoint);
}

bool ObjectServicesImpl::PathAIAtEnd(PathAI* pPathAI)
{
    return ::PathAIAtEnd(pPathAI);
}

void ObjectServicesImpl::PathAISetDistanceMode(PathAI* pPathAI, bool fOn)
{
    ::PathAISetDistanceMode(pPathAI, fOn);
}

void ObjectServicesImpl::PathAISetLooping(PathAI* pPathAI, bool fOn)
{
    if (pPathAI != nullptr)
        ::PathAISetLooping(pPathAI, fOn);
}

void ObjectServicesImpl::PathAIRestartClock(PathAI* pPathAI)
{
    ::PathAIRestartClock(pPathAI);
}

bool ObjectServicesImpl::CameraPathStep(PathAI* pPath, srNode* pNode)
{
    if (pPath == nullptr)
        return true;
    PathAIStep(pPath, CAMERA_PATH_FORWARD);
    ::PathAIApplyToNode(pPath, pNode);
    return PathAIReachedEnd(pPath);
}

PathAI* ObjectServicesImpl::PathAIDuplicate(PathAI* pPath)
{
    return PathAIDuplicateByType(pPath);
}

void ObjectServicesImpl::FreePathAI(PathAI* pPath)
{
    ::FreePathAI(pPath);
}

INT32 ObjectServicesImpl::PathAIPointCount(PathAI* pPath)
{
    return pPath != nullptr ? ::PathAIPointCount(pPath) : 0;
}

void ObjectServicesImpl::PathAISetPosition(PathAI* pPath, INT32 iPoint)
{
    if (pPath != nullptr)
        ::PathAISetPosition(pPath, static_cast<float>(iPoint));
}

void ObjectServicesImpl::PathAIApplyToNode(PathAI* pPath, srNode* pNode)
{
    ::PathAIApplyToNode(pPath, pNode);
}

bool ObjectServicesImpl::PathAIRead(PathAI** ppPath, FileHandle hFile)
{
    return ::PathAIRead(ppPath, hFile);
}

void ObjectServicesImpl::PathAISetPointSnapping(PathAI* pPath, bool fOn)
{
    if (pPath != nullptr)
        PathAISetIndexMode(pPath, fOn);
}

void ObjectServicesImpl::PathAISetSpeed(PathAI* pPath, float flSpeed)
{
    ::PathAISetSpeed(pPath, flSpeed);
}

void ObjectServicesImpl::PathAISetCameraMode(PathAI* pPath)
{
    ::PathAISetCameraMode(pPath);
}

void ObjectServicesImpl::PathAISetIndex(PathAI* pPath, INT32 iIndex)
{
    if (pPath != nullptr)
        pPath->iIndex = iIndex;
}

// ---- the missile and spell tables
bool ObjectServicesImpl::LoadMissileTables()
{
    return ::LoadMissileTables();
}

void ObjectServicesImpl::FreeMissileTables()
{
    ::FreeMissileTables();
}

bool ObjectServicesImpl::LoadSpellTables()
{
    return ::LoadSpellTables();
}

void ObjectServicesImpl::FreeSpellTables()
{
    ::FreeSpellTables();
}

UINT32 ObjectServicesImpl::GetSpellTableTier(UINT32 uiSpell)
{
    return uiSpell > static_cast<UINT32>(INT32_MAX)
               ? static_cast<UINT32>(SpellLevelToTier(0))
               : static_cast<UINT32>(::GetSpellTableTier(static_cast<INT32>(uiSpell)));
}

// ---- 3D item models
namespace
{
Vector3 FromFloats(const float* p)
{
    return Vector3(p[0], p[1], p[2]);
}

void ToFloats(const Vector3& v, float* p)
{
    p[0] = v.x;
    p[1] = v.y;
    p[2] = v.z;
}

// The world items hand the model's path ("Data\Items3D\<name>.itm"); the
// model is read by its name.
std::string ModelName(const char* zPath)
{
    std::string name = zPath;
    const size_t uiSlash = name.find_last_of("\\/");
    const std::string folder = uiSlash == std::string::npos ? "" : name.substr(0, uiSlash);
    if (uiSlash != std::string::npos && strcasecmp(folder.c_str(), ITEM_MODEL_FOLDER) == 0)
        name = name.substr(uiSlash + 1);
    if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".itm") == 0)
        name.resize(name.size() - 4);
    return name;
}
} // namespace

bool ObjectServicesImpl::LoadItemRep(const char* zName, ItemRep** ppRep)
{
    if (zName == nullptr || ppRep == nullptr)
        return false;
    *ppRep = nullptr;
    Item* pItem = nullptr;
    if (!::LoadItemRep(GetWorld(), ModelName(zName).c_str(), &pItem, false))
        return false;
    *ppRep = pItem->m_pRep;
    return true;
}

void ObjectServicesImpl::DestroyItemRep(ItemRep* pRep)
{
    if (pRep != nullptr)
        delete pRep->pItem;
}

void ObjectServicesImpl::ItemSetPosition(ItemRep* pRep, const float* pPosition)
{
    ::ItemSetPosition(pRep, FromFloats(pPosition));
}

void ObjectServicesImpl::ItemGetPosition(ItemRep* pRep, float* pPosition)
{
    ToFloats(PlacementGetPosition(pRep), pPosition);
}

void ObjectServicesImpl::ItemRepSetRotation(ItemRep* pRep, INT32 iDegrees)
{
    ItemSetFacing(pRep, static_cast<float>(iDegrees) * DEGREES_TO_RADIANS);
}

void ObjectServicesImpl::ItemAddToWorld(ItemRep* pRep)
{
    ::ItemAddToWorld(pRep, GetWorld());
}

void ObjectServicesImpl::ItemRemoveFromWorld(ItemRep* pRep)
{
    ::ItemRemoveFromWorld(pRep, GetWorld());
}

void ObjectServicesImpl::ItemSetRepFlags(ItemRep* pRep, UINT32 uiMask, bool fOn)
{
    ::ItemSetRepFlags(pRep, uiMask, fOn);
}

UINT32 ObjectServicesImpl::ItemGetRepFlags(ItemRep* pRep)
{
    return pRep->uiFlags;
}

void ObjectServicesImpl::ItemSetHighlight(ItemRep* pRep, bool fOn)
{
    ::ItemSetHighlight(pRep, fOn);
}

bool ObjectServicesImpl::ItemIsUnderMouse(ItemRep* pRep)
{
    return ::ItemIsUnderMouse(pRep);
}

float ObjectServicesImpl::ItemDistanceFromCamera(ItemRep* pRep)
{
    return ItemDistanceToCamera(pRep, GetWorld());
}

bool ObjectServicesImpl::ItemGetBounds(ItemRep* pRep, float* pMin, float* pMax)
{
    Vector3 lo, hi;
    if (!::ItemGetBounds(pRep, &lo, &hi))
        return false;
    ToFloats(lo, pMin);
    ToFloats(hi, pMax);
    return true;
}

void ObjectServicesImpl::ItemGetTopPosition(ItemRep* pRep, float* pPosition)
{
    ToFloats(::ItemGetTopPosition(pRep), pPosition);
}

void* ObjectServicesImpl::ItemRepGetNode(ItemRep* pRep)
{
    return pRep->m_psrMesh;
}

void ObjectServicesImpl::ItemStartGlow(ItemRep* pRep)
{
    ItemStartTimer(pRep);
}

bool ObjectServicesImpl::ItemFireTrigger(ItemRep* pRep)
{
    return ::ItemFireTrigger(pRep);
}

void ObjectServicesImpl::UpdateWorldItem(ItemRep* pRep)
{
    ItemUpdate(pRep);
}

// ---- missiles and spell effects in the world
void ObjectServicesImpl::UpdateMissilesAndSpellEffects(World* pWorld)
{
    UpdateWorldMissiles(pWorld);
    UpdateWorldSpells(pWorld);
}

void ObjectServicesImpl::DestroyMissilesAndSpellEffects(World* pWorld)
{
    DestroyWorldMissiles(pWorld);
    DestroyWorldSpells(pWorld);
}

// ---- the 3D monster object ------------------------------------------------------

namespace
{
// The activation mode whose object starts ready: its meshes load at once.
constexpr INT32 ACTIVATE_MODE_READY = 0;
} // namespace

Monster* ObjectServicesImpl::Monster_ReadAllCycles_wrap(const char* zGraphicsFile, INT32 iMode)
{
    Monster* pMonster = nullptr;
    if (!MonsterReadAllCycles(GetWorld(), zGraphicsFile, &pMonster, iMode == ACTIVATE_MODE_READY,
                              0))
        return nullptr;
    return pMonster;
}

void ObjectServicesImpl::Monster3DDelete(Monster* pMonster)
{
    delete pMonster;
}

void ObjectServicesImpl::Monster3DAddToWorld(Monster* pMonster)
{
    if (pMonster != nullptr)
        pMonster->AddToWorld(GetWorld());
}

bool ObjectServicesImpl::Monster3DIsCycleSupported(Monster* pMonster, INT32 iCycle)
{
    return pMonster != nullptr && pMonster->IsCycleSupported(iCycle);
}

bool ObjectServicesImpl::MonsterCycleInterruptable(Monster* pMonster, INT32 iCycle)
{
    return pMonster != nullptr && pMonster->CycleInterruptable(iCycle);
}

Navigator* ObjectServicesImpl::Monster3DNavigator(Monster* pMonster)
{
    return pMonster;
}

void ObjectServicesImpl::MonsterStartFade(Monster* pMonster, float flSeconds)
{
    if (pMonster == nullptr)
        return;
    pMonster->FadeOutAfterDeath();
    pMonster->fadeTimer.SetDuration(flSeconds);
    pMonster->fadeTimer.Restart();
}

bool ObjectServicesImpl::MonsterFadeDone(Monster* pMonster)
{
    return pMonster != nullptr && pMonster->iFadeState == FADE_NONE &&
           (pMonster->uiFlags & MONSTER_FADED_OUT) != 0;
}

void ObjectServicesImpl::MonsterRunAfterFade(Monster* pMonster)
{
    if (pMonster != nullptr)
        pMonster->ApplyPostFadeAction();
}

void ObjectServicesImpl::UpdateWorldMonster(Monster* pMonster, World* pWorld, const float* pCamera)
{
    if (pMonster == nullptr)
        return;
    GrCycleChooseLOD(pMonster, pCamera);
    pMonster->MonsterUpdate();
    pMonster->AddToWorld(pWorld);
}

void ObjectServicesImpl::GrCycleChooseLOD(Monster* pMonster, const float* pViewer)
{
    if (pMonster != nullptr && pViewer != nullptr)
        pMonster->ChooseLOD(Vector3(pViewer[0], pViewer[1], pViewer[2]));
}

float ObjectServicesImpl::AngleToTargetFromParty(const Vector3& point)
{
    return ::AngleToTargetFromParty(point);
}

bool ObjectServicesImpl::IsPointInCameraView(const float* pPoint)
{
    return pPoint != nullptr && ::IsPointInCameraView(Vector3(pPoint[0], pPoint[1], pPoint[2]));
}

// ---- what combat asks of the 3D monster's sight ---------------------------------------------

bool ObjectServicesImpl::MonsterCanSeeParty(Monster* pMonster)
{
    return pMonster != nullptr && ::MonsterCanSeeParty(pMonster);
}

void ObjectServicesImpl::MonsterTraceToParty(Monster* pMonster, bool* pfClear, bool* pfNoWall)
{
    if (pMonster != nullptr)
        ::MonsterTraceToParty(pMonster, pfClear, pfNoWall);
}

bool ObjectServicesImpl::PartyCanSeeMonster(Monster* pMonster, bool fBoxMode)
{
    return pMonster != nullptr && ::PartyCanSeeMonster(pMonster, fBoxMode);
}

void ObjectServicesImpl::MonsterTraceFromPoint(Monster* pMonster, bool* pfClear, bool* pfNoWall,
                                               const Vector3* pPoint)
{
    if (pMonster != nullptr)
        ::MonsterTraceFromPoint(pMonster, pfClear, pfNoWall, pPoint);
}

bool ObjectServicesImpl::MonsterCanSeeMonster(Monster* pMonster, Monster* pOther)
{
    return pMonster != nullptr && pOther != nullptr && ::MonsterCanSeeMonster(pMonster, pOther);
}

void ObjectServicesImpl::MonsterTraceToMonster(Monster* pMonster, Monster* pOther, bool* pfClear,
                                               bool* pfNoWall)
{
    if (pMonster != nullptr && pOther != nullptr)
        ::MonsterTraceToMonster(pMonster, pOther, pfClear, pfNoWall);
}

bool ObjectServicesImpl::MonsterCanSeePoint(Monster* pMonster, const Vector3& point)
{
    return pMonster != nullptr && ::MonsterCanSeePoint(pMonster, point);
}

void ObjectServicesImpl::MonsterEyePosition(Monster* pMonster, Vector3* pEye)
{
    if (pMonster != nullptr && pEye != nullptr)
        *pEye = MonsterEye(pMonster);
}

float ObjectServicesImpl::MonsterHeading(Monster* pMonster)
{
    return pMonster != nullptr ? pMonster->GetHeading() : 0.0f;
}

float ObjectServicesImpl::MonsterEyeHeight(Monster* pMonster)
{
    return pMonster != nullptr ? pMonster->m_flTargetHeight : 0.0f;
}

void ObjectServicesImpl::MonsterFadeIn(Monster* pMonster, float flSeconds)
{
    if (pMonster != nullptr)
        pMonster->StartFadeIn(flSeconds);
}

void ObjectServicesImpl::MonsterFadeOut(Monster* pMonster, float flSeconds)
{
    if (pMonster != nullptr)
        pMonster->FadeOut(flSeconds);
}

bool ObjectServicesImpl::MonsterHidden(Monster* pMonster)
{
    return pMonster != nullptr && (pMonster->uiFlags & MONSTER_FADED_OUT) != 0;
}

float ObjectServicesImpl::Monster3DDistanceFromCamera(Monster* pMonster)
{
    return pMonster != nullptr ? MonsterDistanceFromCamera(GetWorld(), pMonster) : -1.0f;
}

float ObjectServicesImpl::MonsterPathLength(Monster* pMonster, const Vector3& target, float flLimit)
{
    return pMonster != nullptr ? pMonster->RequestPath(target, flLimit, 0) : -1.0f;
}
