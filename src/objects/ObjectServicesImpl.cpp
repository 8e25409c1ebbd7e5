/*
 * Puts the engine's shakes, path followers, item models, missiles, spells and 3D monsters behind
 * one class of thin methods. A call comes in with plain pointers, numbers and float arrays, is
 * checked or converted here, and goes on to a free function or to the Monster itself. The methods
 * keep no data of their own: state lives in the objects passed in, in the world GetWorld() returns
 * and in globals such as the shake offset. Many methods share their name with the free function
 * they call, so the leading :: is what stops them calling themselves. In a frame,
 * PrepareMonsterFrame comes before the UpdateWorldMonster calls, and monster methods that test for
 * null either do nothing or return a neutral value such as false, 0 or -1.
 */
#include "objects/ObjectServicesImpl.h"

#include <algorithm>
#include <string>
#include <strings.h>
#include <vector>

#include "objects/AniMesh.h"
#include "objects/AnimObj.h"
#include "objects/GrCycle.h"
#include "objects/GrObject.h"
#include "objects/Item3D.h"
#include "objects/Missile.h"
#include "objects/MissileTable.h"
#include "objects/Monster.h"
#include "objects/MonsterQueries.h"
#include "objects/MonsterScript.h"
#include "objects/MonsterServices.h"
#include "objects/MonsterSight.h"
#include "objects/MonsterSteering.h"
#include "objects/PathAI.h"
#include "objects/ShakeEvent.h"
#include "objects/Spell.h"
#include "objects/SpellTable.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "render/3dapi.h"
#include "sr/srAssert.h"
#include "world/Navigator.h"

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

// The result of LoadPathParams is dropped here; a caller that needs to know whether the constants
// could be read uses ReadPathParams, which makes the same call.
void ObjectServicesImpl::ResetFrameObjects()
{
    ResetObjectIds();
    // A level is loading: its path finder takes the steering constants anew.
    LoadPathParams();
}

bool ObjectServicesImpl::FindCycleList(const char* zGraphicsFile)
{
    // The :: reaches the free function; without it the name would find this member again. Only the
    // existence of the list is reported, not the list itself.
    return ::FindCycleList(zGraphicsFile) != nullptr;
}

// With no shake running the offset is written as zeros, so a caller may add it to the camera
// without looking at the result. A null pOffset just asks whether a shake is active.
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
    // The callback can only be attached once the event exists. If no event is created, pOnEnd is
    // dropped and will not be called for this request, and the caller is not told.
    if (ShakeEvent* pEvent = CreateShakeEvent(flSeconds, 0, flStrength, 0.0f, nullptr))
        pEvent->pfnDone = pOnEnd;
}

// The integer argument is ignored; every path is created the same way.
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
    // A missing path counts as finished, so a scene waiting for the camera to arrive does not wait
    // forever.
    if (pPath == nullptr)
        return true;
    // The path moves on first and the node is then placed from the new position; the other way
    // round the node would trail by one step. The end is tested last, so the final position is
    // already on the node when true is returned.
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
    // A null path has no points, so a loop over the count does nothing.
    return pPath != nullptr ? ::PathAIPointCount(pPath) : 0;
}

// The free function takes a float position along the path, so a whole point number is converted:
// point 3 becomes 3.0f. A null path is ignored.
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

// Writes the index field directly instead of going through a path function. The value is stored as
// given and is not compared with the point count, so keeping it in range is up to the caller.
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
    // A number above INT32_MAX would turn negative in the cast: 0x80000000 would become
    // -2147483648. Such numbers skip the table and get the tier of level 0.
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
    // Works on a copy, so the caller's string is left alone. zPath must not be null; LoadItemRep
    // checks that before it calls.
    std::string name = zPath;
    // Accepts either kind of slash and takes the last one, so the folder part may itself have
    // several levels.
    const size_t uiSlash = name.find_last_of("\\/");
    const std::string folder = uiSlash == std::string::npos ? "" : name.substr(0, uiSlash);
    // Only the standard item folder is cut off, compared without regard to case. A path into
    // another folder keeps its folder, and a bare name passes through unchanged.
    if (uiSlash != std::string::npos && strcasecmp(folder.c_str(), ITEM_MODEL_FOLDER) == 0)
        name = name.substr(uiSlash + 1);
    // The length test keeps the pointer arithmetic inside the string and stops a name that is just
    // ".itm" from becoming empty. For example "Sword.itm" has 9 characters, its last 4 match, and
    // it is cut to the 5 of "Sword".
    if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".itm") == 0)
        name.resize(name.size() - 4);
    return name;
}
} // namespace

bool ObjectServicesImpl::LoadItemRep(const char* zName, ItemRep** ppRep)
{
    // When either argument is null nothing is written, not even through a valid ppRep. Past this
    // test *ppRep is cleared first, so a failed load leaves null there.
    if (zName == nullptr || ppRep == nullptr)
        return false;
    *ppRep = nullptr;
    Item* pItem = nullptr;
    // The string returned by ModelName is a temporary that lives until the end of this full
    // expression, so its c_str() stays valid for the whole load call.
    if (!::LoadItemRep(GetWorld(), ModelName(zName).c_str(), &pItem, false))
        return false;
    *ppRep = pItem->m_pRep;
    return true;
}

void ObjectServicesImpl::DestroyItemRep(ItemRep* pRep)
{
    // The load creates an Item and hands out only its rep, so destruction goes back through pItem
    // to delete the Item rather than the rep alone. Deleting a null pItem does nothing.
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

// Callers give whole degrees while the facing is kept in radians: 90 degrees becomes about 1.571.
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

// The rep is read directly, so unlike DestroyItemRep this needs a non-null pRep. The same holds
// for ItemRepGetNode.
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
    // The bounds go into locals first, so pMin and pMax keep their old contents when the item has
    // none to give.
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

// The mesh is returned as an untyped pointer, so the caller has to cast it back to the right node
// type.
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
    // Only mode 0 asks for the object to be ready at once; any other mode passes false for that
    // argument. The caller gets the monster on success and gives it back through Monster3DDelete.
    if (!MonsterReadAllCycles(GetWorld(), zGraphicsFile, &pMonster, iMode == ACTIVATE_MODE_READY,
                              0))
        return nullptr;
    return pMonster;
}

void ObjectServicesImpl::Monster3DDelete(Monster* pMonster)
{
    // Deleting a null pointer is a no-op, so no test is needed here.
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
    // A Monster is a Navigator, so this is an implicit conversion to the base class. Let the
    // compiler do it, as a raw reinterpretation of the pointer could miss an adjustment; null
    // stays null.
    return pMonster;
}

void ObjectServicesImpl::MonsterStartFade(Monster* pMonster, float flSeconds)
{
    if (pMonster == nullptr)
        return;
    // The duration is set after this call, so the caller's flSeconds stands whatever the call
    // itself put in the timer. The restart then makes the fade count from now.
    pMonster->FadeOutAfterDeath();
    pMonster->fadeTimer.SetDuration(flSeconds);
    pMonster->fadeTimer.Restart();
}

bool ObjectServicesImpl::MonsterFadeDone(Monster* pMonster)
{
    // Both tests are needed. A monster that has never faded also has no fade in progress, and the
    // flag by itself, which is what MonsterHidden looks at, does not say that the fade has ended.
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
    // The level of detail is picked before the update, so the update already runs with the one
    // chosen for this camera. A null pCamera leaves the current level as it is.
    GrCycleChooseLOD(pMonster, pCamera);
    pMonster->MonsterUpdate();
    // Uses the world passed in, whereas Monster3DAddToWorld uses the one from GetWorld().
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
    // A null point counts as out of view.
    return pPoint != nullptr && ::IsPointInCameraView(Vector3(pPoint[0], pPoint[1], pPoint[2]));
}

// ---- the information dialogs

const UINT8* ObjectServicesImpl::SpellTableRecordImage(UINT32 uiSpell)
{
    // The same limit as in GetSpellTableTier: a number that would turn negative in the cast has no
    // record, so null is returned.
    if (uiSpell > static_cast<UINT32>(INT32_MAX))
        return nullptr;
    // The caller gets a byte view of the record itself, not a copy, and must know its layout to
    // read it.
    return reinterpret_cast<const UINT8*>(SpellTableEntry(static_cast<INT32>(uiSpell)));
}

// ---- monster object services, scripts and steering ---------------------------------

namespace
{
constexpr INT8 NO_PENDING = -1;

void Monster3DApplySkinNumber(Monster* pMonster, UINT8 ubSkin)
{
    // The number is recorded as well as applied, so that a later MONSTER_QUERY_SKIN returns the
    // skin that was last asked for. The model name for the swap comes from the rep.
    pMonster->ubSkin = ubSkin;
    Monster3DSwapSkin(pMonster, pMonster->Rep()->strName.c_str(), ubSkin);
}
} // namespace

void ObjectServicesImpl::Monster3DRemoveFromWorld(Monster* pMonster)
{
    // Without a current world there is nothing to take the monster out of, so the call is skipped.
    if (pMonster != nullptr && GetWorld() != nullptr)
        pMonster->RemoveFromWorld(GetWorld());
}

void ObjectServicesImpl::Monster3DSetPosition(Monster* pMonster, const Vector3& position)
{
    if (pMonster != nullptr)
        pMonster->SetLocation(position);
}

bool ObjectServicesImpl::Monster3DGetPosition(Monster* pMonster, Vector3* pPosition)
{
    if (pMonster == nullptr || pPosition == nullptr)
        return false;
    pMonster->GetPosition(*pPosition);
    return true;
}

void ObjectServicesImpl::Monster3DSetCycle(Monster* pMonster, INT32 iCycle, INT32 iFrame)
{
    // A cycle number outside CYCLE_FIRST to CYCLE_LAST is ignored silently, and the monster
    // carries on with what it was playing.
    if (pMonster == nullptr || iCycle < CYCLE_FIRST || iCycle > CYCLE_LAST)
        return;
    // The cycle goes first because the frame number is meant for the new cycle, not for the one
    // being replaced.
    pMonster->SetCycle(iCycle);
    pMonster->SetFrame(iFrame);
    // The start of the queued cycle takes it out of the queue with its
    // behaviour; left there, it would play again once this one ends.
    MonsterRep* pRep = pMonster->Rep();
    // If cycle 5 is queued and cycle 5 is started here, the queue is emptied below. If cycle 3 is
    // started instead, cycle 5 stays queued and still gets its turn.
    if (pRep->bPendingCycle != iCycle)
        return;
    pRep->bPendingCycle = NO_CYCLE;
    // The queued behaviour applies only together with its cycle. When none was queued, the
    // monster's present behaviour is left alone.
    if (pRep->bPendingBehaviour != NO_BEHAVIOUR)
    {
        pMonster->SetBehaviour(pRep->bPendingBehaviour);
        pRep->bPendingBehaviour = NO_BEHAVIOUR;
    }
}

void ObjectServicesImpl::Monster3DQueueCycle(Monster* pMonster, INT32 iCycle)
{
    ::Monster3DQueueCycle(pMonster, iCycle);
}

void ObjectServicesImpl::Monster3DQueueBehaviour(Monster* pMonster, INT32 iBehaviour)
{
    if (pMonster == nullptr)
        return;
    if (iBehaviour < BEHAVIOUR_FIRST || iBehaviour > BEHAVIOUR_LAST)
    {
        // The assertion reports the bad value, and the return after it makes sure that the value
        // is not stored if the assertion handler lets the program go on.
        srAssertFail("bBehaviour >= BEHAVIOUR_FIRST && bBehaviour <= BEHAVIOUR_LAST", __FILE__,
                     __LINE__, nullptr);
        return;
    }
    // This only records the behaviour. It takes effect when the queued cycle starts, as in
    // Monster3DSetCycle, and a later MonsterStartAttackCycle overwrites it.
    pMonster->Rep()->bPendingBehaviour = UINT8(iBehaviour);
}

bool ObjectServicesImpl::Monster3DIsCyclePlaying(Monster* pMonster, INT32 iCycle)
{
    // The rep keeps its cycle number while its animation is halted, so the number alone would not
    // prove that the cycle is playing.
    return pMonster != nullptr && pMonster->Rep()->fAnimating && pMonster->Rep()->bCycle == iCycle;
}

bool ObjectServicesImpl::Monster3DIsDying(Monster* pMonster)
{
    return ::Monster3DIsDying(pMonster);
}

bool ObjectServicesImpl::Monster3DHasQueuedCycle(Monster* pMonster)
{
    return ::Monster3DHasQueuedCycle(pMonster);
}

bool ObjectServicesImpl::Monster3DIsShrinking(Monster* pMonster)
{
    return ::Monster3DIsShrinking(pMonster);
}

INT32 ObjectServicesImpl::Monster3DCurrentCycle(Monster* pMonster)
{
    return ::Monster3DCurrentCycle(pMonster);
}

bool ObjectServicesImpl::Monster3DCycleHalfPlayed(Monster* pMonster)
{
    return ::Monster3DCycleHalfPlayed(pMonster);
}

bool ObjectServicesImpl::Monster3DStillTurning(Monster* pMonster)
{
    return ::Monster3DStillTurning(pMonster);
}

void ObjectServicesImpl::Monster3DGetInfo(Monster* pMonster, bool fAtOnce)
{
    ::Monster3DGetInfo(pMonster, fAtOnce);
}

void ObjectServicesImpl::Monster3DFaceMonster(Monster* pMonster, Monster* pOther, bool fAtOnce)
{
    ::Monster3DFaceMonster(pMonster, pOther, fAtOnce);
}

void ObjectServicesImpl::Monster3DFacePoint(Monster* pMonster, const Vector3& point, bool fAtOnce)
{
    ::Monster3DFacePoint(pMonster, point, fAtOnce);
}

void ObjectServicesImpl::Monster3DSetCombatMode(bool fFreeMovement)
{
    ::Monster3DSetCombatMode(fFreeMovement);
}

// Answers a numbered question about the monster, from the monster, its rep or its script. The
// result -1 stands for a null monster or an unknown query, but some queries can also give it as a
// real answer, so it is not a sure sign of failure.
INT32 ObjectServicesImpl::Monster3DGetState(Monster* pMonster, INT32 iQuery)
{
    if (pMonster == nullptr)
        return -1;
    // The monster's own state queries keep their numbers.
    if (iQuery >= MONSTER_QUERY_NUM_FRAMES && iQuery <= MONSTER_QUERY_SUB_CYCLE)
        return pMonster->GetState(iQuery);
    const MonsterRep& rep = *pMonster->Rep();
    switch (iQuery)
    {
    case MONSTER_QUERY_READY:
        return rep.fReady;
    case MONSTER_QUERY_PENDING_CYCLE:
        // An empty queue gives -1, the same as a null monster does, so a caller that must tell
        // them apart has to test the pointer itself.
        return rep.bPendingCycle == NO_PENDING ? -1 : rep.bPendingCycle;
    case MONSTER_QUERY_SKIN:
        return pMonster->ubSkin;
    case MONSTER_QUERY_MONSTER_ID:
        return pMonster->iGameplayId;
    case MONSTER_QUERY_NEVER_COMBAT:
        return pMonster->fNeverCombat;
    case MONSTER_QUERY_RUNS_SCRIPT:
        // A script that has handed over its orders stays attached but no
        // longer runs.
        return pMonster->script.pNode != nullptr && pMonster->script.fOrdersDone == 0 ? 1 : 0;
    case MONSTER_QUERY_FLAGS:
        // The flag word is returned as a signed number and looks negative when its top bit is set.
        // Casting it back to UINT32, as Monster3DSetState does, restores the same bits.
        return INT32(pMonster->uiFlags);
    case MONSTER_QUERY_SORT_KEY:
        return pMonster->iSortKey;
    case MONSTER_QUERY_PICKABLE:
        return pMonster->fPickable;
    case MONSTER_QUERY_UNBORN:
        return pMonster->fUnborn;
    case MONSTER_QUERY_PLACEMENT_FLAG:
        return pMonster->fFresh;
    case MONSTER_QUERY_MODEL_MEMORY:
        return INT32(pMonster->uiModelMemory);
    case MONSTER_QUERY_MUST_REBUILD:
        // Nothing here ever spoils a loaded object.
        return 0;
    case MONSTER_QUERY_DAMAGE_FRAMES:
        // The cycle models carry no wound frames of their own.
        return 0;
    default:
        break;
    }
    return -1;
}

// The writing side of Monster3DGetState, for fewer queries: values such as readiness, the pending
// cycle and the model memory can be read but not set. Yes-or-no values are stored as exactly 0 or
// 1, whatever non-zero number comes in.
void ObjectServicesImpl::Monster3DSetState(Monster* pMonster, INT32 iQuery, INT32 iValue)
{
    if (pMonster == nullptr)
        return;
    switch (iQuery)
    {
    case MONSTER_QUERY_MONSTER_ID:
        pMonster->iGameplayId = iValue;
        // The path request carries its own copy of the id, so both are written together to keep
        // steering in step with the monster. The copy holds 16 bits: an id of 500 is the same in
        // both, while 65537 would be 1 in the request.
        pMonster->Request().iMoverId = UINT16(iValue);
        return;
    case MONSTER_QUERY_SKIN:
        Monster3DApplySkinNumber(pMonster, UINT8(iValue));
        return;
    case MONSTER_QUERY_NEVER_COMBAT:
        pMonster->fNeverCombat = iValue != 0 ? 1 : 0;
        return;
    case MONSTER_QUERY_FLAGS:
        // Replaces the whole word. To change a single bit, read the flags with Monster3DGetState,
        // alter them and write them back, or bits such as MONSTER_FADED_OUT, on which
        // MonsterFadeDone and MonsterHidden depend, are lost.
        pMonster->uiFlags = UINT32(iValue);
        return;
    case MONSTER_QUERY_SORT_KEY:
        pMonster->iSortKey = iValue;
        return;
    case MONSTER_QUERY_PICKABLE:
        pMonster->fPickable = iValue != 0 ? 1 : 0;
        return;
    case MONSTER_QUERY_UNBORN:
        pMonster->fUnborn = iValue != 0 ? 1 : 0;
        return;
    case MONSTER_QUERY_PLACEMENT_FLAG:
        pMonster->fFresh = iValue != 0 ? 1 : 0;
        return;
    case MONSTER_QUERY_DAMAGE_FRAME:
        // Without wound frames there is nothing to show.
        return;
    default:
        break;
    }
    // Reached by unknown queries and by those that can only be read. The monster is left
    // unchanged.
    DEBUG_MSG(FormatString("Monster3DSetState: ERROR - query %d cannot be set", iQuery));
}

void ObjectServicesImpl::MonsterSetAnimating(Monster* pMonster, bool fAnimating)
{
    ::MonsterSetAnimating(pMonster, fAnimating);
}

void ObjectServicesImpl::Monster3DSetTargetingBits(Monster* pMonster, UINT32 uiBits, bool fOn)
{
    if (pMonster == nullptr)
        return;
    // Only the bits named in uiBits change. With flags 0x5 and uiBits 0x4, switching off leaves
    // 0x1 and switching on leaves 0x5. These flags are kept apart from uiFlags, which
    // Monster3DSetState writes.
    if (fOn)
        pMonster->uiServiceFlags |= uiBits;
    else
        pMonster->uiServiceFlags &= ~uiBits;
}

UINT32 ObjectServicesImpl::Monster3DGetTargetingBits(Monster* pMonster)
{
    return pMonster != nullptr ? pMonster->uiServiceFlags : 0;
}

bool ObjectServicesImpl::MonsterSetScript(Monster* pMonster, const char* zScript)
{
    // A null or empty name means "no script" and counts as success. The monster is tested first,
    // so a null monster goes on to the free function whatever the name is.
    if (pMonster != nullptr && (zScript == nullptr || zScript[0] == '\0'))
    {
        MonsterClearScript(pMonster);
        return true;
    }
    return ::MonsterSetScript(pMonster, zScript, false);
}

const char* ObjectServicesImpl::MonsterScriptName(Monster* pMonster)
{
    // The text belongs to the monster's script, so copy it if it must outlast a change of script.
    // A script that has handed over its orders is still attached and still gives its name here.
    return pMonster != nullptr && pMonster->script.pNode != nullptr
               ? pMonster->script.strName.c_str()
               : nullptr;
}

bool ObjectServicesImpl::MonsterIsActive(Monster* pMonster)
{
    return ::MonsterIsActive(pMonster, false);
}

bool ObjectServicesImpl::MonsterIsVisible(Monster* pMonster)
{
    return ::MonsterIsVisible(pMonster);
}

void ObjectServicesImpl::MonsterScaleRange(Monster* pMonster, float* pflMin, float* pflMax)
{
    // For a null monster neither output is written, so the caller should set its own defaults
    // first. Either output pointer may be null if that end of the range is not wanted.
    if (pMonster == nullptr)
        return;
    if (pflMin != nullptr)
        *pflMin = pMonster->Rep()->flScaleStart;
    if (pflMax != nullptr)
        *pflMax = pMonster->Rep()->flScaleEnd;
}

float ObjectServicesImpl::MonsterScale(Monster* pMonster)
{
    return pMonster != nullptr ? pMonster->Rep()->flScale : 0.0f;
}

void ObjectServicesImpl::MonsterSetScale(Monster* pMonster, float flScale)
{
    if (pMonster == nullptr)
        return;
    // Storing the number does not resize anything by itself; ApplyScale makes it take effect. The
    // radius and top height are not refreshed here, which is what MonsterRefreshBounds is for.
    pMonster->Rep()->flScale = flScale;
    pMonster->ApplyScale();
}

const char* ObjectServicesImpl::Monster3DName(Monster* pMonster)
{
    // Points into the rep's own string, so it must not be kept beyond the life of the monster.
    return pMonster != nullptr ? pMonster->Rep()->strName.c_str() : nullptr;
}

bool ObjectServicesImpl::Monster3DHomeBound(Monster* pMonster)
{
    return pMonster != nullptr && pMonster->script.fStayHome != 0;
}

// True means only that both pointers were valid. The home is copied whether or not a script is
// attached or has ever set it.
bool ObjectServicesImpl::Monster3DGetHome(Monster* pMonster, Vector3* pHome)
{
    if (pMonster == nullptr || pHome == nullptr)
        return false;
    *pHome = pMonster->script.vHome;
    return true;
}

void ObjectServicesImpl::Monster3DSetHome(Monster* pMonster, const Vector3& home)
{
    if (pMonster != nullptr)
        pMonster->script.vHome = home;
}

UINT32 ObjectServicesImpl::Monster3DCycleLength(Monster* pMonster, UINT32 uiCycle)
{
    if (pMonster == nullptr)
        return 0;
    // The look-about orders: how often, and for how long.
    const INT32 iLength =
        uiCycle == 0 ? pMonster->script.iLookAboutFrequency : pMonster->script.iLookAboutDuration;
    // Negative orders become 0. Without this test -1 would turn into 4294967295 in the unsigned
    // result.
    return iLength > 0 ? UINT32(iLength) : 0;
}

void ObjectServicesImpl::Monster3DGetAttachPoint(Monster* pMonster, Vector3* pPoint,
                                                 Vector3* pSecond)
{
    Vector3 lo, hi;
    // With no monster or no bounds both outputs keep their old values, and there is no result to
    // show it.
    if (pMonster == nullptr || !pMonster->GetBounds(&lo, &hi))
        return;
    // The bounds are relative to the monster, so its position is added to bring both corners into
    // the world. With lo.x at -1, hi.x at 1 and the monster at x = 10, the corners lie at 9 and
    // 11.
    Vector3 at;
    pMonster->GetPosition(at);
    if (pPoint != nullptr)
        *pPoint = Vector3(lo.x + at.x, lo.y + at.y, lo.z + at.z);
    if (pSecond != nullptr)
        *pSecond = Vector3(hi.x + at.x, hi.y + at.y, hi.z + at.z);
}

void ObjectServicesImpl::Monster3DSetLevelMeshNode(Monster* pMonster, srNode* pNode)
{
    if (pMonster != nullptr)
        pMonster->pLevelMeshNode = pNode;
}

void ObjectServicesImpl::Monster3DFreezeAll()
{
    FreezeAllNavigators();
}

void ObjectServicesImpl::Monster3DUnfreezeAll()
{
    UnfreezeAllNavigators();
}

void ObjectServicesImpl::MonsterSetCycleEndCallback(Monster* pMonster, INT32 iCycle,
                                                    MonsterCycleCallback pCallback)
{
    if (pMonster == nullptr)
        return;
    // There is one slot per monster, so a new registration replaces the earlier cycle and callback
    // together.
    pMonster->iCallbackCycle = iCycle;
    pMonster->pfnCycleEnd = pCallback;
}

Monster* ObjectServicesImpl::Monster3DCreateFromFile(World* pWorld, const char* zFolder,
                                                     const char* zModel)
{
    // The model's one cycle file gives the cycle (-1: the file's own); the
    // particle links read for it take the rep's current sub-cycle.
    constexpr INT32 FILE_CYCLE = -1;
    GrCycle* pCycle = nullptr;
    // A null folder falls back to the monster folder. The short-circuit keeps Read from being
    // called with a null model name.
    if (zModel == nullptr || !GrCycle::Read(pWorld, zModel, &pCycle, FILE_CYCLE, true,
                                            zFolder != nullptr ? zFolder : "data\\monsters",
                                            CYCLE_KIND_MONSTER, nullptr))
        return nullptr;
    // Read hands back the base type. The downcast relies on CYCLE_KIND_MONSTER making Read build a
    // Monster, so the two must be changed together.
    auto* pMonster = static_cast<Monster*>(pCycle);
    // Only links that name the file's own cycle and no sub-cycle are filled in; a link that
    // already has a sub-cycle keeps it. The list pointer may be null, in which case there is
    // nothing to fill in.
    if (const std::vector<ParticleAttachment*>* pLinks = pMonster->Particles())
        for (ParticleAttachment* pLink : *pLinks)
            if (pLink->iCycle == FILE_CYCLE && pLink->bSubCycle == NO_SUB_CYCLE)
                pLink->bSubCycle = UINT8(pMonster->GetRep()->bSubCycle);
    return pMonster;
}

// A one-way switch: it takes no on/off argument, so it cannot be used to clear the mark again.
void ObjectServicesImpl::Monster3DSetAlwaysActive(Monster* pMonster)
{
    if (pMonster != nullptr)
        pMonster->fAlwaysActive = 1;
}

bool ObjectServicesImpl::Monster3DGetBounds(Monster* pMonster, Vector3* pMin, Vector3* pMax)
{
    // The pointers are tested before the call, so GetBounds is not given a null. The position is
    // not added here; Monster3DGetAttachPoint gives the same corners moved to where the monster
    // stands.
    return pMonster != nullptr && pMin != nullptr && pMax != nullptr &&
           pMonster->GetBounds(pMin, pMax);
}

// Steers through the one object that GamePathSteering() returns, and the outcome is left in the
// request. PathParamsWayPointStep uses the same object but follows a path and also returns a code.
void ObjectServicesImpl::PathParamsStep(PathRequest& request, bool fLeaderRoute)
{
    GamePathSteering().Steer(request, fLeaderRoute);
}

UINT8 ObjectServicesImpl::PathParamsWayPointStep(PathRequest& request, bool fLeaderRoute)
{
    return GamePathSteering().SteerAlongPath(request, fLeaderRoute);
}

bool ObjectServicesImpl::ReadPathParams()
{
    return LoadPathParams();
}

UINT32 ObjectServicesImpl::Monster3DFleeParty(Monster* pMonster)
{
    return ::Monster3DFleeParty(pMonster);
}

UINT32 ObjectServicesImpl::Monster3DApproachParty(Monster* pMonster, float flDistance,
                                                  float flRange, const Vector3& aim,
                                                  INT32 iRangeCategory, float flHeadingOffset,
                                                  bool* pfBlocked)
{
    // The null in place of another monster makes the party the target.
    return Monster3DApproach(pMonster, nullptr, flDistance, flRange, aim, iRangeCategory,
                             flHeadingOffset, pfBlocked);
}

UINT32 ObjectServicesImpl::Monster3DApproachMonster(Monster* pMonster, Monster* pOther,
                                                    float flDistance, float flRange,
                                                    const Vector3& aim, INT32 iRangeCategory,
                                                    float flHeadingOffset, bool* pfBlocked)
{
    // This test is more than a null guard. Monster3DApproach takes a null target to mean the
    // party, so without it a monster whose opponent is gone would walk towards the party.
    if (pOther == nullptr)
        return 0;
    return Monster3DApproach(pMonster, pOther, flDistance, flRange, aim, iRangeCategory,
                             flHeadingOffset, pfBlocked);
}

void ObjectServicesImpl::Monster3DSetFrozen(Monster* pMonster, bool fFrozen)
{
    if (pMonster != nullptr)
        pMonster->SetFrozen(fFrozen ? 1 : 0);
}

bool ObjectServicesImpl::Monster3DArrived(Monster* pMonster)
{
    // A combat move ends at its goal or where its allowance runs out.
    return pMonster != nullptr && (pMonster->m_fStopped != 0 || pMonster->m_fMoveFinished != 0);
}

void ObjectServicesImpl::Monster3DStartCombatMove(Monster* pMonster, bool fRestartDistance)
{
    if (pMonster == nullptr)
        return;
    // Only the finished mark is cleared. Monster3DArrived also looks at m_fStopped, so it can go
    // on returning true until the navigator is really under way.
    pMonster->m_fMoveFinished = 0;
    // Keeping flMoved lets a second move in the same turn go on using up the same allowance;
    // resetting it gives the monster its full distance again.
    if (fRestartDistance)
        pMonster->Request().flMoved = 0.0f;
}

INT32 ObjectServicesImpl::Monster3DMoveAllowanceUsed(Monster* pMonster)
{
    constexpr INT32 FULL_SHARE = 100;
    if (pMonster == nullptr)
        return 0;
    const PathRequest& request = pMonster->Request();
    // With no allowance there is nothing left to spend, so it counts as fully used. This also
    // keeps the division below away from zero.
    if (request.flMoveAllowance <= 0.0f)
        return FULL_SHARE;
    // The share is cut to a whole percent and capped: 3 of 4 gives 75, 2 of 3 gives 66, and 5 of 4
    // would be 125 but gives 100.
    return std::min(FULL_SHARE, INT32(request.flMoved * 100.0f / request.flMoveAllowance));
}

void ObjectServicesImpl::Monster3DSetMovementRate(Monster* pMonster, float flRate)
{
    if (pMonster != nullptr)
        pMonster->SetSpeed(flRate);
}

// Lifts each kind of hold in turn: halted animation, a stopped navigator, the frozen state and the
// suspended mode. Leaving one out could keep the monster still. Only the suspended bit is taken
// from the mode, so the other bits survive.
void ObjectServicesImpl::Monster3DWake(Monster* pMonster)
{
    if (pMonster == nullptr)
        return;
    ::MonsterSetAnimating(pMonster, true);
    pMonster->Restart();
    pMonster->SetFrozen(0);
    pMonster->m_ulMode &= ~NAV_MODE_SUSPENDED;
}

bool ObjectServicesImpl::MonsterStartAttackCycle(Monster* pMonster, INT32 iCycle)
{
    // The support test comes last, after the range test, so IsCycleSupported is asked only about
    // valid cycle numbers. On false the queue is untouched.
    if (pMonster == nullptr || iCycle < CYCLE_FIRST || iCycle > CYCLE_LAST ||
        !pMonster->IsCycleSupported(iCycle))
        return false;
    MonsterRep& rep = *pMonster->Rep();
    // The attack is queued, not started on the spot, and it replaces any cycle already waiting.
    // Cycle, behaviour and first frame are set together so that nothing from the earlier entry is
    // left over, and animation is switched on so that a halted monster can get to it.
    rep.bPendingCycle = INT8(iCycle);
    rep.bPendingBehaviour = BEHAVIOUR_ONCE;
    rep.sPendingFrame = 0;
    ::MonsterSetAnimating(pMonster, true);
    return true;
}

bool ObjectServicesImpl::MonScriptJumpToLabel(Monster* pMonster, const char* zLabel)
{
    return ::MonScriptJumpToLabel(pMonster, zLabel);
}

// ---- what combat asks of the 3D monster's sight ---------------------------------------------

bool ObjectServicesImpl::MonsterCanSeeParty(Monster* pMonster)
{
    return pMonster != nullptr && ::MonsterCanSeeParty(pMonster);
}

void ObjectServicesImpl::MonsterTraceToParty(Monster* pMonster, bool* pfClear, bool* pfNoWall)
{
    // For a null monster neither flag is written, so the caller should give both a value
    // beforehand. MonsterTraceFromPoint and MonsterTraceToMonster behave the same way.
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
    // Sight needs both monsters; if either is missing the answer is simply that it is not seen.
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
    // 0 is also a real heading, so the result does not reveal a null monster.
    return pMonster != nullptr ? pMonster->GetHeading() : 0.0f;
}

float ObjectServicesImpl::MonsterEyeHeight(Monster* pMonster)
{
    // The same field that Monster3DAimingHeights returns as its second height.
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
    // Tests the flag alone. MonsterFadeDone also wants the fade to be over.
    return pMonster != nullptr && (pMonster->uiFlags & MONSTER_FADED_OUT) != 0;
}

float ObjectServicesImpl::Monster3DDistanceFromCamera(Monster* pMonster)
{
    // A distance cannot be negative, so -1 marks a missing monster without being mistaken for one
    // that is very close.
    return pMonster != nullptr ? MonsterDistanceFromCamera(GetWorld(), pMonster) : -1.0f;
}

float ObjectServicesImpl::MonsterPathLength(Monster* pMonster, const Vector3& target, float flLimit)
{
    return pMonster != nullptr ? pMonster->RequestPath(target, flLimit, 0) : -1.0f;
}

// ---- what combat asks of the 3D monster: distances and launch points ----------------------

float ObjectServicesImpl::Monster3DDistanceToParty(Monster* pMonster)
{
    return ::Monster3DDistanceToParty(pMonster);
}

float ObjectServicesImpl::Monster3DDistanceTo(Monster* pMonster, Monster* pOther)
{
    return ::Monster3DDistanceTo(pMonster, pOther);
}

bool ObjectServicesImpl::MonsterStartRangedAttack(Monster* pMonster, Vector3* pPoint)
{
    return ::MonsterStartRangedAttack(pMonster, pPoint);
}

bool ObjectServicesImpl::MonsterStartSpellCycle(Monster* pMonster, Vector3* pPoint)
{
    return ::MonsterStartSpellCycle(pMonster, pPoint);
}

// ---- radii, bounds, movement holds, aiming and targets of the 3D monster ----------

namespace
{
// The movement holds the per-turn step asks about: the navigator frozen, a
// scripted scene in hand (its script runs and has not handed over its
// orders), the navigator under way to a goal.
constexpr UINT32 HOLD_FROZEN = 0;
constexpr UINT32 HOLD_SCRIPTED = 1;
constexpr UINT32 HOLD_WALKING = 2;
// A bit of uiServiceFlags, not of uiFlags, so it is also visible through Monster3DGetTargetingBits
// and can be changed through Monster3DSetTargetingBits.
constexpr UINT32 MONSTER_HAS_TARGET = 0x20000000;

UINT32 CopyOut(const std::vector<UINT8>& bytes, UINT8* pBuffer, UINT32 uiCapacity)
{
    // It is all or nothing: data that does not fit is not copied in part. The full size is
    // returned either way, so a caller can ask first with a null buffer. For 40 bytes and a
    // capacity of 16 nothing is written and 40 is returned, so a result above the capacity means
    // no copy was made.
    if (pBuffer != nullptr && bytes.size() <= uiCapacity)
        std::copy(bytes.begin(), bytes.end(), pBuffer);
    return UINT32(bytes.size());
}
} // namespace

float ObjectServicesImpl::MonsterRadius(Monster* pMonster, bool fWide)
{
    if (pMonster == nullptr)
        return 0.0f;
    return fWide ? pMonster->m_flWalkRadius : pMonster->m_flFightRadius;
}

void ObjectServicesImpl::MonsterRefreshBounds(Monster* pMonster)
{
    if (pMonster == nullptr)
        return;
    // The scale goes first, since the radius and the top height should be taken from the model at
    // its new size.
    pMonster->ApplyScale();
    pMonster->RefreshRadius();
    pMonster->RecomputeTopHeight();
}

bool ObjectServicesImpl::Monster3DMovementHold(Monster* pMonster, UINT32 uiHold)
{
    if (pMonster == nullptr)
        return false;
    switch (uiHold)
    {
    case HOLD_FROZEN:
        return pMonster->m_fFrozen != 0;
    case HOLD_SCRIPTED:
        // The same condition as MONSTER_QUERY_RUNS_SCRIPT in Monster3DGetState; keep the two in
        // step.
        return pMonster->script.pNode != nullptr && pMonster->script.fOrdersDone == 0;
    case HOLD_WALKING:
        // Under way means simply not stopped. A monster whose allowance has run out but whose
        // navigator is not stopped still counts as walking here, while Monster3DArrived already
        // returns true.
        return pMonster->m_fStopped == 0;
    default:
        return false;
    }
}

bool ObjectServicesImpl::Monster3DAimingHeights(Monster* pMonster, float* pflFirst,
                                                float* pflSecond)
{
    if (pMonster == nullptr)
        return false;
    // Either pointer may be null when only one height is wanted; the result tells only whether
    // there was a monster.
    if (pflFirst != nullptr)
        *pflFirst = pMonster->m_flCameraHeight;
    if (pflSecond != nullptr)
        *pflSecond = pMonster->m_flTargetHeight;
    return true;
}

void ObjectServicesImpl::MonsterClearTarget(Monster* pMonster)
{
    if (pMonster == nullptr)
        return;
    // Clearing the mark alone would leave the monster walking to its old goal, so its movement is
    // stopped as well.
    pMonster->uiServiceFlags &= ~MONSTER_HAS_TARGET;
    pMonster->Stop();
}

UINT32 ObjectServicesImpl::Monster3DSaveScript(Monster* pMonster, UINT8* pBuffer, UINT32 uiCapacity)
{
    std::vector<UINT8> bytes = MonScriptSaveState(pMonster);
    // A monster without a script is saved as a single zero byte instead of nothing, so the save is
    // never empty and Monster3DRestoreScript can recognise the case.
    if (bytes.empty())
        bytes.assign(1, 0); // no script
    return CopyOut(bytes, pBuffer, uiCapacity);
}

UINT32 ObjectServicesImpl::Monster3DSaveOrders(Monster* pMonster, UINT8* pBuffer, UINT32 uiCapacity)
{
    // Unlike Monster3DSaveScript this adds no marker, so an empty set of orders gives size 0.
    return CopyOut(MonScriptSaveOrders(pMonster), pBuffer, uiCapacity);
}

bool ObjectServicesImpl::Monster3DRestoreScript(Monster* pMonster, const UINT8* pBytes,
                                                UINT32 uiSize)
{
    // A leading zero is the marker written by Monster3DSaveScript. This relies on the saved state
    // of a real script never beginning with zero. The monster is not touched, so a script it
    // already has stays attached.
    if (pMonster != nullptr && pBytes != nullptr && uiSize >= 1 && pBytes[0] == 0)
        return true; // it had none
    return MonScriptRestoreState(pMonster, pBytes, uiSize);
}

bool ObjectServicesImpl::Monster3DRestoreOrders(Monster* pMonster, const UINT8* pBytes,
                                                UINT32 uiSize)
{
    return MonScriptRestoreOrders(pMonster, pBytes, uiSize);
}

UINT32 ObjectServicesImpl::MonsterModelMemoryTotal()
{
    return guiMonsterModelMemory;
}

// ---- appearance, signs above the monster and damage numbers -------------------------------

void ObjectServicesImpl::PrepareMonsterFrame()
{
    // Before the monsters' updates: which member of each group is heard.
    Monster3DUpdateGroupVoices();
}

void ObjectServicesImpl::Monster3DSetHighlight(Monster* pMonster, const float* pColour)
{
    ::Monster3DSetHighlight(pMonster, pColour);
}

void ObjectServicesImpl::Monster3DGetHighlight(Monster* pMonster, float* pColour)
{
    ::Monster3DGetHighlight(pMonster, pColour);
}

bool ObjectServicesImpl::Monster3DIsUnderMouse(Monster* pMonster)
{
    return ::Monster3DIsUnderMouse(pMonster);
}

void ObjectServicesImpl::ShowTargetTriangleOnMonster(INT32 iSlot, Monster* pMonster, bool fShow)
{
    SetTargetTriangle(iSlot, pMonster, fShow);
}

void ObjectServicesImpl::MonsterShowDamageNumber(Monster* pMonster, UINT32 uiDamage)
{
    ::MonsterShowDamageNumber(pMonster, uiDamage);
}

// The effects of conditions and enchantments are their icons over the monster.
void ObjectServicesImpl::MonsterStartEffect(Monster* pMonster, INT32 iEffect)
{
    // Starting and stopping use the same call with true or false, so the same iEffect must be
    // passed to MonsterStopEffect to take the icon away again.
    if (pMonster != nullptr)
        ShowSpellIconOverMonster(pMonster, iEffect, true);
}

void ObjectServicesImpl::MonsterStopEffect(Monster* pMonster, INT32 iEffect)
{
    if (pMonster != nullptr)
        ShowSpellIconOverMonster(pMonster, iEffect, false);
}

void ObjectServicesImpl::MonsterRemoveSpellEffects(Monster* pMonster)
{
    // Clears the icons of all effects at once, where MonsterStopEffect removes a single one.
    ClearMonsterSpellIcons(pMonster);
}

// ---- the parts of an animated object ------------------------------------------------------

UINT32 ObjectServicesImpl::AnimObjMeshCount(void* pAnimObject, INT32 iKind)
{
    // The range is tested on the full number, before it is narrowed to 8 bits; otherwise a kind of
    // 256 would become 0 and look valid. The cast from void* cannot be checked, so the pointer
    // must really be an AnimObj.
    if (pAnimObject == nullptr || iKind < 0 || iKind >= ANIMOBJ_LODS)
        return 0;
    return ::AnimObjMeshCount(static_cast<AnimObj*>(pAnimObject), UINT8(iKind));
}

srNode* ObjectServicesImpl::AnimObjMeshNode(void* pAnimObject, INT32 iKind, UINT32 uiIndex)
{
    // UINT8(~0u) is 255, the largest index the calls below can take. Without this limit, index 256
    // would wrap to 0 and return the wrong part.
    if (pAnimObject == nullptr || iKind < 0 || iKind >= ANIMOBJ_LODS || uiIndex > UINT8(~0u))
        return nullptr;
    auto* pao = static_cast<AnimObj*>(pAnimObject);
    // The object's own kind decides where its nodes are kept: rigid parts come from the morph
    // nodes and every other kind from the frame meshes. iKind only selects the level of detail.
    return ::AnimObjKind(pao) == ANIMOBJ_RIGID_PARTS
               ? AnimObjGetMorphNode(pao, UINT8(iKind), UINT8(uiIndex))
               : AnimObjGetFrameMesh(pao, UINT8(iKind), UINT8(uiIndex));
}

INT32 ObjectServicesImpl::AnimObjKind(void* pAnimObject)
{
    // -1 stands for a missing object.
    return pAnimObject != nullptr ? ::AnimObjKind(static_cast<AnimObj*>(pAnimObject)) : -1;
}
