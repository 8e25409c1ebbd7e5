/*
 * Drives monsters, missiles and spells through their animation: reads them from a .mon file, steps
 * their frames by the clock and hangs mesh, ground shadow, lights and particles in the level's
 * scene. The methods work mainly on the AnimRep that GetRep returns, which carries cycle, frame,
 * direction, level of detail and placement. Update moves the frame and fires its sounds and
 * shakes, ChooseLOD settles the detail, AddToWorld shows what the rep then says, and
 * TakeOutOfScene undoes that for mesh, shadow and lights. The light list is either owned or
 * borrowed from a cycle, and m_fDeleteLights tells which. A registry shared by the whole program
 * groups objects by name without owning them, and the destructor takes its object out of it.
 */
#include "objects/GrCycle.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <strings.h>

#include "objects/AniMesh.h"
#include "objects/AnimObj.h"
#include "objects/Missile.h"
#include "objects/Monster.h"
#include "objects/PathAI.h"
#include "objects/ShakeEvent.h"
#include "objects/SoundEvent.h"
#include "objects/Spell.h"
#include "platform/DebugOutput.h"
#include "platform/Fatal.h"
#include "platform/FileManager.h"
#include "render/3dapi.h"
#include "render/Quality.h"
#include "render/ReadLevel.h"
#include "render/ReadMesh.h"
#include "render/dvGroundShadow.h"
#include "render/dvLight.h"
#include "render/dvMeshModel.h"
#include "render/dvModelInstance.h"
#include "render/dvParticle.h"
#include "sr/srAssert.h"

namespace
{
// A first reservation, not a limit: the vectors that use it grow past five like any other.
constexpr size_t REGISTRY_CAPACITY = 5;
constexpr float MS_PER_SECOND = 1000.0f;
constexpr double SECONDS_PER_MS = 0.001;
// More frame steps than any cycle has frames, many times over: a frame rate
// from a file cannot make one update spin.
constexpr INT32 MAX_STEPS_PER_UPDATE = 1024;
// Detail-bias thresholds of the level-of-detail choice.
constexpr float BIAS_FINEST = 0.1f;
constexpr float BIAS_FINE = 0.3f;
constexpr float BIAS_COARSE = 0.7f;
constexpr float BIAS_COARSEST = 0.9f;

// Two parallel vectors: lists[i] holds the objects registered under names[i], so an entry must be
// added to or erased from both at the same index. A list is never left empty, because
// PurgeCycleLists removes the name with its last object; FindCycleList relies on that when it
// takes front(). The pointers are not owned.
struct CycleRegistry
{
    std::vector<std::string> names;
    std::vector<std::vector<GrCycle*>> lists;
};

CycleRegistry& Registry()
{
    // Built on first use, so an object registered during static initialisation still finds a
    // constructed registry.
    static CycleRegistry s_registry = []
    {
        CycleRegistry r;
        r.names.reserve(REGISTRY_CAPACITY);
        r.lists.reserve(REGISTRY_CAPACITY);
        return r;
    }();
    return s_registry;
}

// Compares without regard to case, so "Wolf" and "wolf" share one list. The index serves both
// registry vectors and holds only until a name is purged, since erasing moves the later entries
// down.
INT32 FindName(const char* zName)
{
    const CycleRegistry& r = Registry();
    for (size_t i = 0; i < r.names.size(); ++i)
        if (strcasecmp(r.names[i].c_str(), zName) == 0)
            return static_cast<INT32>(i);
    return -1;
}

// The list and place of a registered object; false when not registered.
bool FindObject(const GrCycle* pObject, size_t* pList, size_t* pIndex)
{
    const CycleRegistry& r = Registry();
    for (size_t i = 0; i < r.lists.size(); ++i)
    {
        // Only the address is compared and the object is never read, which lets the destructor
        // come through here. An object registered twice is found at its first place.
        const auto it = std::find(r.lists[i].begin(), r.lists[i].end(), pObject);
        if (it != r.lists[i].end())
        {
            *pList = i;
            *pIndex = static_cast<size_t>(it - r.lists[i].begin());
            return true;
        }
    }
    return false;
}

// Closes the cycle file on every way out, a fatal error's too.
struct FileCloser
{
    FileHandle hFile;
    ~FileCloser()
    {
        if (hFile != 0)
            FileClose(hFile);
    }
};

// A read that succeeds but delivers no byte, as at the end of the file, counts as a failure too.
bool ReadU8(FileHandle hFile, UINT8* pValue)
{
    UINT32 uiRead = 0;
    return FileRead(hFile, pValue, 1, &uiRead) && uiRead == 1;
}

// The object of each kind.
GrCycle* CreateCycleObject(INT32 iKind)
{
    switch (iKind)
    {
    case CYCLE_KIND_MONSTER:
        return new (std::nothrow) Monster();
    case CYCLE_KIND_MISSILE:
        return new Missile();
    case CYCLE_KIND_SPELL:
        return new Spell();
    default:
        // An unknown kind gives null, which Read turns into a failed read.
        srAssertFail("Unknown object type", __FILE__, __LINE__, nullptr);
        srAssertFail("pCycle", __FILE__, __LINE__, nullptr);
        return nullptr;
    }
}

// The first available of three levels of detail.
INT32 FirstAvailable(const bool* afAvailable, INT32 a, INT32 b, INT32 c)
{
    for (INT32 iLOD : {a, b, c})
        if (afAvailable[iLOD])
            return iLOD;
    // With none available the first choice comes back unchecked; ChooseLOD has already stopped
    // with a fatal error in that case.
    return a;
}

// Shifts the level chosen by distance, and only to a level that has a mesh; otherwise the choice
// stands. A bias of 0.05 gives near whenever it exists, 0.2 lifts far to middle, 0.5 changes
// nothing and 0.8 lowers near to middle.
INT32 ApplyDetailBias(INT32 iLOD, const bool* afAvailable, float flBias)
{
    if (flBias <= BIAS_FINEST)
        return iLOD != LOD_NEAR && afAvailable[LOD_NEAR] ? LOD_NEAR : iLOD;
    if (flBias <= BIAS_FINE && iLOD == LOD_FAR)
        return afAvailable[LOD_MIDDLE] ? LOD_MIDDLE : iLOD;
    if (flBias >= BIAS_COARSE && iLOD == LOD_NEAR)
        return afAvailable[LOD_MIDDLE] ? LOD_MIDDLE : iLOD;
    if (flBias >= BIAS_COARSEST && iLOD != LOD_FAR && afAvailable[LOD_FAR])
        return LOD_FAR;
    return iLOD;
}
// A particle system that ends by itself (it has an emission limit) is left
// to finish when its object goes; any other would emit for ever.
bool KeepsAlive(const dvParticle* pSystem)
{
    return pSystem->settings.uiEmissionLimit != 0;
}

// Detaches a node and gives up the reference the object held on it.
void DropNode(srNode* pNode)
{
    if (pNode == nullptr)
        return;
    // The node leaves its parent first, because the release may be the last one and destroy it.
    pNode->setParent(nullptr);
    pNode->release();
}

// Hangs the node under the scene unless it already hangs there.
void PutUnder(srNode* pNode, srNode* pScene)
{
    if (pNode != nullptr && pScene != nullptr && pNode->getParent() != pScene)
        pNode->setParent(pScene);
}

// Takes a node out of the scene without giving up a reference, unlike DropNode. The caller must
// hold one of its own if it wants to hang the node up again later.
void Detach(srNode* pNode)
{
    if (pNode != nullptr && pNode->getParent() != nullptr)
        pNode->setParent(nullptr);
}

// The rep's highlight (level, then colour) and, when the rep asks for it,
// its blend value go to a mesh node.
void ApplyLook(srNode* pNode, const AnimRep* pRep)
{
    if (pNode == nullptr || !pNode->isKindOf(dvModelInstance::CLASS_ID))
        return;
    auto* pInstance = static_cast<dvModelInstance*>(pNode);
    const float* h = pRep->aflHighlight;
    pInstance->SetGlowColour(h[1], h[2], h[3], h[0]);
    // A blend of exactly 1 switches the override off, so a node that was faded earlier goes back
    // to its own opacity. Without fUseBlend the node keeps whatever override it has.
    if (pRep->fUseBlend)
        pInstance->SetOpacityOverride(pRep->flBlend != 1.0f, pRep->flBlend);
}

Vector3 Add(const Vector3& a, const Vector3& b)
{
    return Vector3(a.x + b.x, a.y + b.y, a.z + b.z);
}

// The orientation whose forward (third) column is the direction.
Matrix3 LookAlong(const Vector3& direction)
{
    const float flLength = direction.Length();
    Matrix3 m;
    m.SetIdentity();
    // Written as a negated test so that a NaN length, like a zero one, yields the identity instead
    // of spoiling the angles.
    if (!(flLength > 0.0f))
        return m;
    // Heading turns about y and pitch about x. Direction (1, 0, 0) gives a heading of 90 degrees
    // and no pitch; (0, 1, 0) gives heading 0 and a pitch of -90 degrees. The clamp keeps a
    // quotient that rounding pushed just past 1 inside the domain of asin.
    const float flHeading = std::atan2(direction.x, direction.z);
    const float flPitch = -std::asin(std::clamp(direction.y / flLength, -1.0f, 1.0f));
    m.RotateY(flHeading);
    m.RotateX(flPitch);
    return m;
}

// The frame-bound switch of a one-way-ramp flicker light.
void SwitchFlickerLight(dvLight* pLight, const WaveLightAnimation& wave, UINT8 bFrame,
                        srNode* pScene)
{
    if ((wave.uiFlags & WAVE_MODE_MASK) != WAVE_MODE_RAMP || !(wave.uiFlags & WAVE_FRAME_BOUNDED))
    {
        // Any other flicker runs by the clock.
        UpdateLightAnimation(pLight);
        return;
    }
    if (wave.IsActiveAt(bFrame))
    {
        // The ramp starts over when the light comes into the scene. It must also do so at frame 0
        // if its range begins there, because a cycle that loops straight back to 0 may never have
        // taken the light out.
        if ((bFrame == 0 && wave.iFirstFrame == 0) || pLight->getParent() == nullptr)
        {
            PutUnder(pLight, pScene);
            RestartLightAnimation(pLight);
        }
        UpdateLightAnimation(pLight);
    }
    else
        Detach(pLight);
}

void SwitchKeyedLight(dvLight* pLight, KeyedLightAnimation& keys, UINT8 bFrame, bool fWrapped,
                      float flFraction, srNode* pScene)
{
    if (bFrame == 0 || fWrapped)
        RestartLightAnimation(pLight);
    // The key time is the frame plus the part of the next one already elapsed, so the light moves
    // smoothly between frames: frame 4 with fraction 0.5 gives 4.5.
    SetLightKeyTime(pLight, static_cast<float>(bFrame) + flFraction);
    if (keys.IsActiveAt(0))
    {
        if (pLight->getParent() == nullptr)
            PutUnder(pLight, pScene);
        UpdateLightAnimation(pLight);
    }
    else
        Detach(pLight);
}
} // namespace

// Gives a vertex as the mesh shows it between two frames. An animated model is asked for its
// interpolated frame, with the frame number clamped into range; a still model, or one that returns
// no such frame, falls back to its plain vertices. On false *pOut is untouched, so a caller can
// preset it with a default.
bool FrameVertex(dvMeshModel* pModel, INT32 i, INT32 iFrame, float flFraction, Vector3* pOut)
{
    if (i < 0 || i >= pModel->getVertexCount())
        return false;
    const srVertLoc* pVertices = nullptr;
    if (pModel->IsAnimated() && pModel->GetFrameCount() > 0)
        pVertices = pModel->GetLerpFrame(std::clamp(iFrame, 0, pModel->GetFrameCount() - 1), true,
                                         flFraction);
    if (pVertices == nullptr)
        pVertices = pModel->getVertexLoc();
    if (pVertices == nullptr)
        return false;
    const srVertLoc& v = pVertices[i];
    *pOut = Vector3(v.x, v.y, v.z);
    return true;
}

GrCycle::GrCycle()
{
    ubKind = GROBJECT_KIND_CYCLE;
}

// Makes an independent object from a loaded one: lights, particle systems, ground shadow and shake
// events are copied, not shared. The new object is always marked shown, whatever the source was.
// It is not entered in the name registry here; that takes a call to RegisterCycleByName.
GrCycle::GrCycle(const GrCycle& source) : GrObject(), Navigator(source)
{
    GrObjectCopy(this, &source);
    m_bLastFrame = source.m_bLastFrame;
    fShown = 1;
    fLeftHanded = source.fLeftHanded;
    flOpacity = source.flOpacity;
    fAimParticles = source.fAimParticles;
    vAimDirection = source.vAimDirection;
    CopyLights(source);
    CopyParticles(source);
    if (source.m_pGroundShadow != nullptr)
    {
        m_pGroundShadow = CopyGroundShadow(source.m_pGroundShadow);
        // The object keeps its own reference on the shadow, which the destructor gives up through
        // DropNode.
        if (m_pGroundShadow != nullptr)
            m_pGroundShadow->addReference();
    }
    // Shake events come last because this return ends the constructor for a source that has none.
    // Anything else to be copied belongs above it.
    if (source.m_plsShakeEvents == nullptr)
        return;
    m_plsShakeEvents = new std::vector<ShakeEvent*>();
    m_plsShakeEvents->reserve(source.m_plsShakeEvents->size());
    for (const ShakeEvent* pSource : *source.m_plsShakeEvents)
    {
        auto* pEvent = new (std::nothrow) ShakeEvent();
        if (pEvent == nullptr)
        {
            srAssertFail("pEvent", __FILE__, __LINE__, nullptr);
            continue;
        }
        ShakeEventCopy(pEvent, pSource);
        m_plsShakeEvents->push_back(pEvent);
    }
}

GrCycle::~GrCycle()
{
    // The registry holds bare pointers, so the entry must go before the object does, or
    // FindCycleList could hand out a dead one.
    PurgeCycleLists(this);
    // The shown mesh belongs to the derived class, which has freed it by now.
    if (m_fDeleteLights)
        ListRemoveDeadNodes(GetWorld(), m_plsLights);
    // A borrowed list is merely forgotten here; its owner frees it.
    m_plsLights = nullptr;
    if (m_plsShakeEvents != nullptr)
    {
        // The events are handed to RemoveShakeEvents while they still exist, and only then
        // destroyed and deleted.
        RemoveShakeEvents(*m_plsShakeEvents);
        for (ShakeEvent* pEvent : *m_plsShakeEvents)
        {
            ShakeEventDestroy(pEvent);
            delete pEvent;
        }
        delete m_plsShakeEvents;
    }
    DestroyParticles();
    DropNode(m_pGroundShadow);
}

void GrCycle::CopyLights(const GrCycle& source)
{
    // A list that is not the source's own belongs to its cycles: the derived
    // class sets this object's from its own copies.
    if (source.m_plsLights == nullptr || !source.m_fDeleteLights)
        return;
    m_plsLights = new std::vector<dvLight*>();
    m_fDeleteLights = 1;
    for (const dvLight* pSource : *source.m_plsLights)
    {
        dvLight* pLight = ConstructGameLight(nullptr);
        if (pLight == nullptr)
        {
            srAssertFail("pstLight", __FILE__, __LINE__, "Out of memory creating monster light");
            continue;
        }
        CopyGameLight(pLight, pSource);
        // The copy starts at its offset from the owner, as if the owner stood at the origin.
        // PlaceLights works out the world position from the same offset once the object is placed.
        pLight->setLocation(pLight->aflOwnerOffset[0], pLight->aflOwnerOffset[1],
                            pLight->aflOwnerOffset[2]);
        pLight->setGroupMask(CYCLE_LIGHT_GROUP_MASK);
        pLight->addReference();
        m_plsLights->push_back(pLight);
    }
}

void GrCycle::CopyParticles(const GrCycle& source)
{
    if (source.m_plsParticles == nullptr)
        return;
    m_plsParticles = new std::vector<ParticleAttachment*>();
    m_plsParticles->reserve(source.m_plsParticles->size());
    for (const ParticleAttachment* pSource : *source.m_plsParticles)
    {
        // Copies the attachment's cycle, position and rotation, and for the moment the source's
        // system pointer as well. That pointer is replaced just below, because DestroyParticles
        // would otherwise release a system belonging to the source.
        auto* pAttach = new (std::nothrow) ParticleAttachment(*pSource);
        if (pAttach == nullptr)
        {
            srAssertFail("m_pstParticles", __FILE__, __LINE__, nullptr);
            continue;
        }
        pAttach->pSystem = CopyParticleSystem(pSource->pSystem);
        if (pAttach->pSystem == nullptr)
        {
            srAssertFail("pPartSys", __FILE__, __LINE__, nullptr);
            delete pAttach;
            continue;
        }
        pAttach->pSystem->addReference();
        m_plsParticles->push_back(pAttach);
    }
}

// Gives up this object's reference on each system in one of two ways. A system with an emission
// limit that still hangs in a scene is set to release itself at its end, so a burst can finish
// after its owner has gone; the others are detached and dropped at once. The list pointer is
// cleared, so a second call does nothing.
void GrCycle::DestroyParticles()
{
    if (m_plsParticles == nullptr)
        return;
    for (ParticleAttachment* pAttach : *m_plsParticles)
    {
        dvParticle* pSystem = pAttach->pSystem;
        if (pSystem != nullptr && KeepsAlive(pSystem) && pSystem->getParent() != nullptr)
        {
            // The scene's hold is the one the system gives up when it ends.
            pSystem->ubReleaseWhenFinished = 1;
            pSystem->SetParticlesActive(true);
            pSystem->release();
        }
        else
            DropNode(pSystem);
        delete pAttach;
    }
    delete m_plsParticles;
    m_plsParticles = nullptr;
}

bool GrCycle::CanStartCycle(INT32)
{
    return true;
}

// Plays the sounds and starts the shakes tied to the current cycle, frame and subcycle, at the
// object's position. It reads the rep without a check, so the caller must have made sure there is
// one. The mask separates sounds of a cycle's start from those of an ordinary frame step.
void GrCycle::RunFrameEvents(UINT32 uiSoundMask)
{
    AnimRep* pRep = GetRep();
    Vector3 position;
    GetPosition(position);
    PlaySoundEvents(SoundEvents(), &position, uiSoundMask, pRep->bCycle, pRep->bFrame,
                    pRep->bSubCycle);
    if (m_plsShakeEvents != nullptr)
        StartShakeEvents(*m_plsShakeEvents, pRep->bCycle, pRep->bFrame, pRep->bSubCycle, position);
}

// Turns elapsed time into whole frame steps and a fraction. The steps are taken one by one so that
// no frame's sounds or shakes are skipped, and the fraction stays in m_flFrameFraction for
// interpolating vertices and light keys. A cycle that is not animating returns early, so its
// lights are not updated either.
void GrCycle::Update(float flSpeed)
{
    StartPendingCycle();
    AnimRep* pRep = GetRep();
    if (pRep == nullptr || !pRep->fAnimating)
        return;
    const INT32 iFrameCount = GetFrameCount();
    if (iFrameCount != 0)
    {
        const UINT32 uiNow = KitTimerMilliseconds();
        // Unsigned subtraction gives the right interval even when the millisecond timer wraps
        // round to zero in between.
        UINT32 uiElapsed = uiNow - pRep->uiLastFrameTime;
        if (uiElapsed > CYCLE_MAX_ELAPSED_MS)
        {
            // After a long pause the animation catches up by the cap at most. The stored time is
            // pulled forward to match, otherwise the rest of the pause would be played off over
            // the following updates.
            uiElapsed = CYCLE_MAX_ELAPSED_MS;
            pRep->uiLastFrameTime = uiNow - CYCLE_MAX_ELAPSED_MS;
        }
        const float flRate = GetCycleValue() * flSpeed;
        double dFrames = static_cast<double>(flRate) * uiElapsed * SECONDS_PER_MS;
        // A negative or NaN rate counts as standing still. With that, at least one step implies a
        // positive rate, which the division below depends on.
        if (!(dFrames >= 0.0))
            dFrames = 0.0;
        dFrames = std::min<double>(dFrames, MAX_STEPS_PER_UPDATE);
        // At 15 frames a second, 100 ms make 1.5 frames: one step and a fraction of 0.5.
        const INT32 iSteps = static_cast<INT32>(dFrames);
        m_flFrameFraction = static_cast<float>(dFrames - iSteps);
        if (iSteps >= 1)
        {
            // Advances the clock by the time the whole steps took, not to the present, so the
            // remainder counts towards the next frame. One step at 15 frames a second adds 66 ms;
            // of 100 ms elapsed, 34 stay over.
            pRep->uiLastFrameTime +=
                static_cast<UINT32>(static_cast<float>(iSteps) * MS_PER_SECOND / flRate);
            m_fWrapped = 0;
            for (INT32 i = 0; i < iSteps; ++i)
            {
                AdvanceFrame(iFrameCount);
                // A waiting cycle may become startable on any frame. Once it starts, the remaining
                // steps are dropped: they were counted with the old cycle's rate and frame count,
                // and the clock has been reset.
                if (StartPendingCycle())
                    break;
                RunFrameEvents(CYCLE_FRAME_SOUND_MASK);
            }
        }
    }
    if (m_plsLights != nullptr && !m_plsLights->empty())
        UpdateCycleLights();
    m_bLastFrame = pRep->bFrame;
}

// Switches to the cycle waiting in the rep, if there is one and CanStartCycle allows it. Until
// then the request stays in the rep and is tried again on the next update or frame step. The
// return value tells Update that the frame count it holds no longer applies.
bool GrCycle::StartPendingCycle()
{
    AnimRep* pRep = GetRep();
    if (pRep == nullptr || pRep->bPendingCycle == NO_CYCLE || !CanStartCycle(pRep->bPendingCycle))
        return false;
    SetCycle(pRep->bPendingCycle);
    pRep->bPendingCycle = NO_CYCLE;
    // Counted after SetCycle, since the requested frame has to fit the new cycle and not the old
    // one.
    const INT32 iFrames = GetFrameCount();
    if (pRep->sPendingFrame != -1)
    {
        if (pRep->sPendingFrame >= 0 && pRep->sPendingFrame < iFrames)
            pRep->bFrame = static_cast<UINT8>(pRep->sPendingFrame);
        // The request is cleared even when its frame was out of range; the frame SetCycle left is
        // then kept.
        pRep->sPendingFrame = -1;
    }
    if (pRep->bPendingBehaviour != NO_BEHAVIOUR)
    {
        SetBehaviour(pRep->bPendingBehaviour);
        pRep->bPendingBehaviour = NO_BEHAVIOUR;
    }
    RunFrameEvents(CYCLE_START_SOUND_MASK);
    if (iFrames > 0 && pRep->bFrame >= iFrames)
        pRep->bFrame = static_cast<UINT8>(iFrames - 1);
    pRep->fAnimating = 1;
    pRep->uiLastFrameTime = KitTimerMilliseconds();
    return true;
}

// Moves the rep by one frame within its range. At the end of the range a once-only cycle stops on
// its last frame, a reversing one turns round and a wrapping one starts again from the other end.
// For an object of rigid parts, the part paths of the current level of detail are then set to the
// new frame.
void GrCycle::AdvanceFrame(INT32 iFrameCount)
{
    AnimRep* pRep = GetRep();
    if (pRep == nullptr)
        return;
    // A range not set yet is the whole cycle.
    const UINT8 bFirst = pRep->bFirstFrame == NO_GR_FRAME ? 0 : pRep->bFirstFrame;
    // A cycle of 20 frames ends at 19. The clamp keeps the result within 0 to 254, so an empty
    // cycle gives 0 and one of 300 frames gives 254.
    const UINT8 bLast = pRep->bLastFrame == NO_GR_FRAME
                            ? static_cast<UINT8>(std::clamp(iFrameCount - 1, 0, 254))
                            : pRep->bLastFrame;
    UINT8& bFrame = pRep->bFrame;
    const bool fOnce = pRep->bBehaviour == BEHAVIOUR_ONCE;
    if (pRep->bDirection == FRAME_FORWARD)
    {
        // A frame already past the end counts as at the end.
        if (bFrame < bLast)
            ++bFrame;
        else if (fOnce)
            pRep->fAnimating = 0;
        else if (pRep->bFrameMethod == DIR_REVERSE)
        {
            // The end frame is not shown twice: a range of 0 to 3 runs 0, 1, 2, 3, 2, 1, 0, 1. A
            // range of a single frame stays where it is and only the direction flips.
            bFrame = bLast > bFirst ? static_cast<UINT8>(bLast - 1) : bFirst;
            pRep->bDirection = FRAME_BACKWARD;
        }
        else if (pRep->bFrameMethod == DIR_WRAP)
        {
            bFrame = bFirst;
            m_fWrapped = 1;
        }
    }
    else if (pRep->bDirection == FRAME_BACKWARD)
    {
        if (bFrame > bFirst)
            --bFrame;
        else if (fOnce)
            pRep->fAnimating = 0;
        else if (pRep->bFrameMethod == DIR_REVERSE)
        {
            bFrame = bFirst < bLast ? static_cast<UINT8>(bFirst + 1) : bLast;
            pRep->bDirection = FRAME_FORWARD;
        }
        else if (pRep->bFrameMethod == DIR_WRAP)
            bFrame = bLast;
    }
    AnimObj* pao = GetAnimObj();
    if (pao == nullptr || AnimObjKind(pao) != ANIMOBJ_RIGID_PARTS)
        return;
    const UINT8 bLOD = static_cast<UINT8>(pRep->bLOD);
    for (UINT8 k = 0; k < AnimObjMeshCount(pao, bLOD); ++k)
        if (PathAI* pPath = AnimObjGetLODEntry(pao, bLOD, k))
            PathAISetPosition(pPath, bFrame);
}

// Gives the box of the current frame at the current level of detail, as the anim object reports
// it. Without a rep or an anim object the answer is false.
bool GrCycle::GetBounds(Vector3* pMin, Vector3* pMax)
{
    AnimRep* pRep = GetRep();
    AnimObj* pao = GetAnimObj();
    return pRep != nullptr && pao != nullptr &&
           AnimObjGetFrameBounds(pao, static_cast<UINT8>(pRep->bLOD), pRep->bFrame, pMin, pMax);
}

bool GrCycle::GetRadius(float* pflRadius)
{
    AniMesh* pMesh = GetLODMesh();
    if (pMesh == nullptr)
    {
        srAssertFail("0", __FILE__, __LINE__, nullptr);
        return false;
    }
    return AniMeshGetRadius(pMesh, pflRadius);
}

// Loads a .mon file into *ppCycle, or into a new object of the given kind when *ppCycle is null.
// The pointer is written only on success, and a new object is deleted on failure. An object the
// caller passed in survives a failure, but may by then have taken over part of the file, such as
// its path. A file that cannot be opened is fatal and does not return false.
bool GrCycle::Read(void* pWorld, const char* pacName, GrCycle** ppCycle, INT32 iCycle,
                   bool fLoadNow, const char* zDirectory, INT32 iKind, const char* zBitmapDir)
{
    if (pacName == nullptr || ppCycle == nullptr)
    {
        srAssertFail("pacName && ppCycle", __FILE__, __LINE__, nullptr);
        return false;
    }
    const std::string strPath = FormatString("%s\\%s.mon", zDirectory, pacName);
    const std::string strBitmaps =
        zBitmapDir != nullptr ? std::string(zBitmapDir) : FormatString("%s\\Bitmaps", zDirectory);
    const FileHandle hFile =
        FileOpen(strPath.c_str(), FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    if (hFile == 0)
        FatalError(FormatString("Couldn't open %s", strPath.c_str()));
    FileCloser closer{hFile};
    MeshReadInfo info;
    info.pWorld = pWorld;
    info.hFile = hFile;
    info.strBitmapDir = strBitmaps;
    info.strFileName = strPath;
    UINT8 ubVersion = 0;
    bool fSuccess = ReadU8(hFile, &ubVersion) && ubVersion == CYCLE_FILE_VERSION;
    GrCycle* pCreated = nullptr;
    if (fSuccess && *ppCycle == nullptr)
    {
        pCreated = CreateCycleObject(iKind);
        fSuccess = pCreated != nullptr;
        // A new object has no current cycle yet, and this must be so before ReadBody begins.
        if (fSuccess)
            pCreated->GetRep()->bCycle = NO_CYCLE;
    }
    GrCycle* pCycle = pCreated != nullptr ? pCreated : *ppCycle;
    if (fSuccess)
        fSuccess = pCycle->ReadBody(&info, iCycle, fLoadNow);
    if (fSuccess)
        guiCycleBytesRead += FileGetSize(hFile);
    FileClose(hFile);
    // Tells the closer that the handle is gone, so it is not closed a second time on return.
    closer.hFile = 0;
    if (!fSuccess)
    {
        delete pCreated;
        srAssertFail("fSuccess", __FILE__, __LINE__,
                     FormatString("GrCycle::Read: ERROR - Read %s in %s failed", strPath.c_str(),
                                  strBitmaps.c_str()));
        return false;
    }
    *ppCycle = pCycle;
    return true;
}

// The position is kept twice, in the rep for drawing and in the Navigator; a change that reached
// only one of them would let the two drift apart.
void GrCycle::SetPosition(const Vector3& position)
{
    if (AnimRep* pRep = GetRep())
        PlacementSetPosition(pRep, position);
    Navigator::SetPosition(position);
}

// Picks the level of detail from the distance to the viewer and what the current cycle has meshes
// for. With a factor of 1, a near limit of 10 and a far limit of 30, a distance of 20 asks for
// middle, then near, then far. The detail bias can shift the result. An object with no mesh at any
// level is a fatal error.
void GrCycle::ChooseLOD(const Vector3& viewer)
{
    AnimRep* pRep = GetRep();
    if (pRep == nullptr)
        return;
    const Vector3 rel(pRep->vPosition.x - viewer.x, pRep->vPosition.y - viewer.y,
                      pRep->vPosition.z - viewer.z);
    const float d = rel.Length();
    bool afAvailable[NUM_LODS];
    bool fAny = false;
    for (INT32 iLOD = 0; iLOD < NUM_LODS; ++iLOD)
    {
        // Frame 0 stands for the whole cycle when a level is tested.
        afAvailable[iLOD] = pRep->GetMeshNode(pRep->bCycle, 0, iLOD) != nullptr;
        fAny = fAny || afAvailable[iLOD];
    }
    if (!fAny)
        FatalError("Monster has no valid LODs!");
    const float f = GetLODDistanceFactor();
    INT32 iLOD;
    if (d < f * pRep->flNearLOD)
        iLOD = FirstAvailable(afAvailable, LOD_NEAR, LOD_MIDDLE, LOD_FAR);
    else if (d < f * pRep->flFarLOD)
        iLOD = FirstAvailable(afAvailable, LOD_MIDDLE, LOD_NEAR, LOD_FAR);
    else
        iLOD = FirstAvailable(afAvailable, LOD_FAR, LOD_MIDDLE, LOD_NEAR);
    pRep->bLOD = static_cast<INT8>(ApplyDetailBias(iLOD, afAvailable, GetLODBias()));
}

// Asking for a node is not free of effects: when the object follows a path, the path is first
// applied to the rep's placement, whichever cycle or frame is asked for.
srNode* GrCycle::GetMeshNodeAt(INT32 iCycle, INT32 iFrame, INT32 iLOD)
{
    if (iLOD < 0 || iLOD >= NUM_LODS)
    {
        srAssertFail("bLOD >= 0 && bLOD < NUM_LODS", __FILE__, __LINE__, nullptr);
        return nullptr;
    }
    if (iFrame < 0)
    {
        srAssertFail("bFrame >= 0", __FILE__, __LINE__, nullptr);
        return nullptr;
    }
    if (iCycle < 0)
    {
        srAssertFail("bCycle >= 0", __FILE__, __LINE__, nullptr);
        return nullptr;
    }
    AnimRep* pRep = GetRep();
    if (pRep == nullptr)
        return nullptr;
    if (GetAI() != nullptr)
        PathAIApplyToPlacement(GetAI(), pRep);
    return pRep->GetMeshNode(iCycle, iFrame, iLOD);
}

// A frame outside the current cycle is ignored and the old one stays. The frame clock is not
// touched.
void GrCycle::SetFrame(INT32 iFrame)
{
    AnimRep* pRep = GetRep();
    if (pRep != nullptr && iFrame >= 0 && iFrame < GetFrameCount())
        pRep->bFrame = static_cast<UINT8>(iFrame);
}

void GrCycle::SetBehaviour(UINT8 bBehaviour)
{
    if (bBehaviour < BEHAVIOUR_FIRST || bBehaviour > BEHAVIOUR_LAST)
    {
        srAssertFail("(bBehaviour >= BEHAVIOUR_FIRST) && (bBehaviour <= BEHAVIOUR_LAST)", __FILE__,
                     __LINE__, nullptr);
        return;
    }
    if (AnimRep* pRep = GetRep())
        pRep->bBehaviour = bBehaviour;
}

// When the radius cannot be had, the rep keeps the one it had before.
void GrCycle::RefreshRadius()
{
    float flRadius = 0.0f;
    AnimRep* pRep = GetRep();
    if (pRep != nullptr && GetRadius(&flRadius))
        pRep->flRadius = flRadius;
}

// The object takes ownership: the destructor destroys and deletes each event in the list.
void GrCycle::AddShake(ShakeEvent* pEvent)
{
    if (m_plsShakeEvents == nullptr)
    {
        m_plsShakeEvents = new std::vector<ShakeEvent*>();
        m_plsShakeEvents->reserve(REGISTRY_CAPACITY);
    }
    m_plsShakeEvents->push_back(pEvent);
}

// Rewinds path and frame and resets the clock, so time already elapsed does not push the cycle on
// at once. It leaves fAnimating alone, so a cycle that had stopped stays stopped at frame 0.
void GrCycle::Restart()
{
    AnimRep* pRep = GetRep();
    if (pRep == nullptr)
    {
        srAssertFail("pRep", __FILE__, __LINE__, nullptr);
        return;
    }
    if (GetAI() != nullptr)
        PathAIResetPosition(GetAI());
    pRep->bDirection = FRAME_FORWARD;
    pRep->bFrame = 0;
    pRep->uiLastFrameTime = KitTimerMilliseconds();
}

// Reads the rest of the file after the version byte, in its fixed order: a flag and the path if
// set, a flag and the particle systems if set, then the cycle's own data through ReadCycleData.
// The stream has no way to skip a section, so a fault in one ends the read.
bool GrCycle::ReadBody(MeshReadInfo* pInfo, INT32 iCycle, bool fLoadNow)
{
    UINT8 fHasPath = 0;
    if (!ReadU8(pInfo->hFile, &fHasPath))
        return false;
    if (fHasPath != 0)
    {
        PathAI* pPath = nullptr;
        if (!PathAIRead(&pPath, pInfo->hFile) || pPath == nullptr)
        {
            FreePathAI(pPath);
            srAssertFail("fSuccess", __FILE__, __LINE__, nullptr);
            return false;
        }
        SetAI(pPath);
    }
    UINT8 fHasParticles = 0;
    if (!ReadU8(pInfo->hFile, &fHasParticles))
        return false;
    if (fHasParticles != 0 && !ReadParticles(pInfo, iCycle))
        return false;
    return ReadCycleData(pInfo, iCycle, fLoadNow);
}

bool GrCycle::ReadParticles(MeshReadInfo* pInfo, INT32 iCycle)
{
    std::vector<dvParticle*> systems;
    const bool fRead =
        ReadLevelParticles(pInfo, LevelSceneOf(static_cast<World*>(pInfo->pWorld)), &systems);
    if (m_plsParticles == nullptr)
    {
        m_plsParticles = new std::vector<ParticleAttachment*>();
        m_plsParticles->reserve(REGISTRY_CAPACITY);
    }
    // Systems read before a fault are attached all the same, so that they
    // go with the object.
    for (dvParticle* pSystem : systems)
    {
        // The reference is taken before the attachment is allocated, so that DropNode has one to
        // give back if the allocation fails.
        pSystem->addReference();
        auto* pAttach = new (std::nothrow) ParticleAttachment();
        if (pAttach == nullptr)
        {
            srAssertFail("pPartSys", __FILE__, __LINE__, nullptr);
            DropNode(pSystem);
            continue;
        }
        pAttach->iCycle = iCycle;
        pAttach->pSystem = pSystem;
        // The system's place as read becomes its offset from the owner. PlaceParticles moves the
        // system itself later, so the original values must be kept apart here.
        pAttach->position = Vector3(pSystem->getLocation());
        pSystem->getRotation(pAttach->rotation);
        m_plsParticles->push_back(pAttach);
    }
    return fRead;
}

Vector3 GrCycle::RaisedPosition() const
{
    Vector3 position;
    GetPosition(position);
    position.y += m_flVerticalOffset;
    return position;
}

// Puts the object into the scene at its present placement, or brings it up to date when it is
// already there. The mesh has to go first, because PlaceParticles takes its transform from
// m_psrCurrentMesh. The shadow stays at the plain position, without the vertical offset that
// raises the mesh. A rep that is not ready leaves the scene unchanged.
void GrCycle::AddToWorld(World* pWorld)
{
    if (pWorld == nullptr)
    {
        srAssertFail("pWorld", __FILE__, __LINE__, nullptr);
        return;
    }
    AnimRep* pRep = GetRep();
    if (pRep == nullptr || !pRep->fReady)
        return;
    AnimObj* pao = GetAnimObj();
    const bool fParts = pao != nullptr && AnimObjKind(pao) == ANIMOBJ_RIGID_PARTS;
    if (fParts)
        AddPartsToWorld(pWorld, pao);
    else
        AddMeshToWorld(pWorld, RaisedPosition());
    PlaceParticles();
    if (m_pGroundShadow != nullptr)
    {
        Vector3 position;
        GetPosition(position);
        m_pGroundShadow->setLocation(position);
        m_pGroundShadow->flHeading = GetHeading();
        m_pGroundShadow->clearFlag(SR_NODE_NO_CHILDREN);
        PutUnder(m_pGroundShadow, LevelSceneOf(pWorld));
    }
    PlaceLights(pWorld, fParts ? PlacementGetPosition(pRep) : RaisedPosition());
}

// Places each rigid part by combining its path with the object's placement: the path's offset is
// turned by the object's orientation and added to its position, and the two rotations are
// multiplied, the part's own first. With no turn, an object at (10, 0, 0) and an offset of (1, 2,
// 0) put the part at (11, 2, 0). A part without a path sits at the object's position. The last
// part placed becomes the current mesh, which the particles then follow.
void GrCycle::AddPartsToWorld(World* pWorld, AnimObj* pao)
{
    AnimRep* pRep = GetRep();
    const UINT8 bLOD = static_cast<UINT8>(pRep->bLOD);
    const Vector3 position = RaisedPosition();
    for (UINT8 k = 0; k < AnimObjMeshCount(pao, bLOD); ++k)
    {
        srNode* pNode = AnimObjGetMorphNode(pao, bLOD, k);
        if (pNode == nullptr)
        {
            srAssertFail("psrMesh", __FILE__, __LINE__, nullptr);
            continue;
        }
        ApplyLook(pNode, pRep);
        pNode->clearFlag(SR_NODE_HIDDEN);
        PutUnder(pNode, LevelSceneOf(pWorld));
        // The part's path places it in the object's frame; the object's
        // placement takes it into the world.
        srNode local;
        if (PathAI* pPath = AnimObjGetLODEntry(pao, bLOD, k))
        {
            PathAIApplyToNode(pPath, &local);
            pNode->setScale(local.getScale());
        }
        const Matrix3& orientation = pRep->mOrientation;
        Matrix3 own;
        local.getRotation(own);
        const Vector3 offset(local.getLocation());
        pNode->setLocation(Add(position, Vector3(orientation * offset)));
        pNode->setRotation(srMatrix3T<float>(orientation * own));
        m_psrCurrentMesh = pNode;
    }
}

void GrCycle::AddMeshToWorld(World* pWorld, const Vector3& position)
{
    AnimRep* pRep = GetRep();
    srNode* pNode = GetMeshNodeAt(pRep->bCycle, pRep->bFrame, pRep->bLOD);
    if (pNode == nullptr)
    {
        srAssertFail("psrMesh", __FILE__, __LINE__, nullptr);
        return;
    }
    // A frame of its own node replaces the one shown before.
    if (m_psrCurrentMesh != nullptr && m_psrCurrentMesh != pNode)
    {
        m_psrCurrentMesh->setFlag(SR_NODE_HIDDEN);
        Detach(m_psrCurrentMesh);
    }
    AniMesh* pMesh = GetLODMesh();
    // The mesh on show is kept locked, and when it changes the old one is unlocked. m_pLockedMesh
    // remembers which one holds the lock, so that TakeOutOfScene can release it even if the rep
    // has moved on to another cycle by then.
    if (pMesh != m_pLockedMesh)
    {
        if (m_pLockedMesh != nullptr)
            AniMeshSetLocked(m_pLockedMesh, false);
        if (pMesh != nullptr)
            AniMeshSetLocked(pMesh, true);
        m_pLockedMesh = pMesh;
    }
    ApplyLook(pNode, pRep);
    if (pNode->getFirstChild() == nullptr)
    {
        pNode->setLocation(position);
        pNode->setRotation(pRep->mOrientation);
        pNode->clearFlag(SR_NODE_HIDDEN);
    }
    // For a node with children the placement goes to each child, and the node's own location and
    // rotation are left as they are.
    for (srNode* pChild = pNode->getFirstChild(); pChild != nullptr;
         pChild = pChild->getNextSibling())
    {
        pChild->setLocation(position);
        pChild->setRotation(pRep->mOrientation);
    }
    m_psrCurrentMesh = pNode;
    pNode->clearFlag(SR_NODE_NO_CHILDREN);
    PutUnder(pNode, LevelSceneOf(pWorld));
}

// Moves every light to its offset, turned with the object, but hangs only those without an
// animation in the scene. Animated lights are still positioned here, so they stand in the right
// place when UpdateCycleLights switches them on.
void GrCycle::PlaceLights(World* pWorld, const Vector3& position)
{
    if (m_plsLights == nullptr)
        return;
    const Matrix3& orientation = GetRep()->mOrientation;
    for (dvLight* pLight : *m_plsLights)
    {
        const Vector3 offset(pLight->aflOwnerOffset[0], pLight->aflOwnerOffset[1],
                             pLight->aflOwnerOffset[2]);
        pLight->setLocation(Add(position, Vector3(orientation * offset)));
        // A light without an animation shines while its object is in the
        // world; an animated one is switched by its frames.
        if (pLight->pAnimation == nullptr)
            PutUnder(pLight, LevelSceneOf(pWorld));
    }
}

void GrCycle::RemoveFromWorld(World* pWorld)
{
    if (pWorld == nullptr)
    {
        srAssertFail("pWorld", __FILE__, __LINE__, nullptr);
        return;
    }
    TakeOutOfScene();
}

// Takes the mesh or the rigid parts, the shadow and the lights out of the scene without freeing
// them, so AddToWorld can show them again. The mesh lock is given up too. With m_psrCurrentMesh
// cleared, PlaceParticles does nothing until a mesh has been placed again.
void GrCycle::TakeOutOfScene()
{
    AnimRep* pRep = GetRep();
    AnimObj* pao = GetAnimObj();
    if (pRep != nullptr && pao != nullptr && AnimObjKind(pao) == ANIMOBJ_RIGID_PARTS)
    {
        const UINT8 bLOD = static_cast<UINT8>(pRep->bLOD);
        for (UINT8 k = 0; k < AnimObjMeshCount(pao, bLOD); ++k)
            if (srNode* pNode = AnimObjGetMorphNode(pao, bLOD, k))
            {
                pNode->setFlag(SR_NODE_HIDDEN);
                Detach(pNode);
            }
    }
    else if (m_psrCurrentMesh != nullptr)
    {
        m_psrCurrentMesh->setFlag(SR_NODE_HIDDEN);
        m_psrCurrentMesh->setFlag(SR_NODE_NO_CHILDREN);
        Detach(m_psrCurrentMesh);
    }
    m_psrCurrentMesh = nullptr;
    if (m_pLockedMesh != nullptr)
        AniMeshSetLocked(m_pLockedMesh, false);
    m_pLockedMesh = nullptr;
    if (m_pGroundShadow != nullptr)
    {
        m_pGroundShadow->setFlag(SR_NODE_NO_CHILDREN);
        Detach(m_pGroundShadow);
    }
    // Animated lights are detached here as well, since they may have been switched on by a frame.
    if (m_plsLights != nullptr)
        for (dvLight* pLight : *m_plsLights)
            Detach(pLight);
}

// Moves each particle system to its place on the shown mesh. The base point is the vertex carrying
// the system's marker, interpolated for the current frame, or else the offset read from the file.
// It is scaled, turned and shifted by the mesh: a base of (1, 0, 0), a scale of 2 and a mesh at
// (5, 0, 0) without turn give (7, 0, 0).
void GrCycle::PlaceParticles()
{
    srNode* pMesh = m_psrCurrentMesh;
    if (m_plsParticles == nullptr || pMesh == nullptr)
        return;
    AnimRep* pRep = GetRep();
    const srMatrix3T<float> meshRotation = srMatrix3T<float>::from(pMesh->getRotation());
    const Vector3 scale(pMesh->getScale());
    const Vector3 location(pMesh->getLocation());
    for (ParticleAttachment* pAttach : *m_plsParticles)
    {
        dvParticle* pSystem = pAttach->pSystem;
        // A system that follows the camera does not follow its owner.
        if (pSystem == nullptr || pSystem->settings.iFollowCamera != 0)
            continue;
        Vector3 base = pAttach->position;
        dvMeshModel* pModel = pMesh->isKindOf(dvModelInstance::CLASS_ID)
                                  ? static_cast<dvModelInstance*>(pMesh)->GetMeshModel()
                                  : nullptr;
        // The search may move pModel on to a later model in the chain, the one that has the
        // marker. The vertex number belongs to that model, so FrameVertex must be given the same
        // pointer.
        const INT32 iVertex =
            pModel != nullptr ? FindTaggedVertex(&pModel, pSystem->settings.sAttachMarker) : -1;
        if (iVertex >= 0 && pRep != nullptr)
            FrameVertex(pModel, iVertex, pRep->bFrame, m_flFrameFraction, &base);
        const Vector3 scaled(base.x * scale.x, base.y * scale.y, base.z * scale.z);
        const Vector3 point = Add(location, Vector3(meshRotation * scaled));
        const INT32 iType = pSystem->settings.iDirectionMode;
        if (fAimParticles && iType == PARTICLE_AIMED_TYPE)
            pSystem->setRotation(LookAlong(vAimDirection));
        else if (iType != PARTICLE_UNTURNED_TYPE)
            pSystem->setRotation(meshRotation * pAttach->rotation);
        pSystem->setLocation(point);
    }
}

// Switches the animated lights on and off by the current frame. Lights without an animation are
// skipped, because PlaceLights hangs them up and TakeOutOfScene takes them down.
void GrCycle::UpdateCycleLights()
{
    AnimRep* pRep = GetRep();
    if (m_plsLights == nullptr || pRep == nullptr)
        return;
    srNode* pScene = LevelSceneOf(GetWorld());
    for (dvLight* pLight : *m_plsLights)
    {
        LightAnimation* pAnimation = pLight->pAnimation;
        if (pAnimation == nullptr)
            continue;
        if (pAnimation->Kind() == LIGHT_ANIM_WAVE)
            SwitchFlickerLight(pLight, static_cast<WaveLightAnimation&>(*pAnimation), pRep->bFrame,
                               pScene);
        else if (pAnimation->Kind() == LIGHT_ANIM_KEYED)
            SwitchKeyedLight(pLight, static_cast<KeyedLightAnimation&>(*pAnimation), pRep->bFrame,
                             m_fWrapped != 0, m_flFrameFraction, pScene);
    }
}

// Returns the node on show or, when there is none, the one the rep would show: the first part of a
// rigid object, or the mesh of the current frame. Nothing is put into the scene, though the second
// way can apply the object's path to its placement through GetMeshNodeAt.
srNode* GrCycle::GetCurrentMesh()
{
    if (m_psrCurrentMesh != nullptr)
        return m_psrCurrentMesh;
    AnimRep* pRep = GetRep();
    if (pRep == nullptr || pRep->bCycle < 0)
        return nullptr;
    AnimObj* pao = GetAnimObj();
    if (pao != nullptr && AnimObjKind(pao) == ANIMOBJ_RIGID_PARTS)
        return AnimObjGetMorphNode(pao, static_cast<UINT8>(pRep->bLOD), 0);
    return GetMeshNodeAt(pRep->bCycle, pRep->bFrame, pRep->bLOD);
}

// Borrows a list that somebody else frees. While the object still owns a list the call is refused,
// because overwriting the pointer would leak it. A list borrowed before is simply let go, with its
// lights left as they are.
void GrCycle::SetLights(std::vector<dvLight*>* plsLights)
{
    if (m_fDeleteLights && m_plsLights != nullptr)
    {
        srAssertFail("!m_fDeleteLights || (m_fDeleteLights && !m_plsLights)", __FILE__, __LINE__,
                     nullptr);
        return;
    }
    m_plsLights = plsLights;
    m_fDeleteLights = 0;
}

// Sets the rep to the first frame of a cycle, running forward, and borrows that cycle's lights.
// The end mode and play mode come from the anim object; a play mode outside the known behaviours
// leaves the rep's own in force, and a null anim object changes neither.
void GrCycle::StartOwnedCycle(AnimRep& rep, INT32 iCycle, const AnimObj* pao,
                              std::vector<dvLight*>* plsLights)
{
    // The lights of the cycle that ends leave the scene; the new cycle's
    // lights come and go with its frames.
    if (Lights() != nullptr)
        for (dvLight* pLight : *Lights())
            pLight->setParent(nullptr);
    // The swap has to follow the detaching above, which still needs the old list.
    SetLights(plsLights);
    rep.bCycle = static_cast<INT8>(iCycle);
    rep.bFrame = 0;
    rep.fAnimating = 1;
    rep.bDirection = FRAME_FORWARD;
    rep.uiLastFrameTime = KitTimerMilliseconds();
    if (pao != nullptr)
    {
        rep.SetFrameMethod(pao->ubEndMode);
        if (pao->ubPlayMode >= BEHAVIOUR_FIRST && pao->ubPlayMode <= BEHAVIOUR_LAST)
            rep.bBehaviour = pao->ubPlayMode;
    }
}

// Reads a cycle's anim object and lights into new storage and replaces the old ones only when the
// read has succeeded, so after a failure the caller still has what it had. An empty light list is
// stored as null.
bool GrCycle::ReadOwnedCycle(MeshReadInfo* pInfo, bool fLoadNow, AnimObj*& rpao,
                             std::vector<dvLight*>*& rplsLights, float& rflFrameRate,
                             float flDefaultRate)
{
    auto* plsLights = new std::vector<dvLight*>();
    AnimObj* pao = AnimObjCreate();
    if (!AnimObjReadFromFile(pInfo, pao, fLoadNow, plsLights))
    {
        AnimObjFree(pao);
        FreeLightList(plsLights);
        return false;
    }
    if (rpao != nullptr)
        AnimObjFree(rpao);
    rpao = pao;
    // If this object is borrowing the very list about to be freed, it lets go first, so that
    // m_plsLights does not point at deleted memory.
    if (Lights() == rplsLights)
        SetLights(nullptr);
    FreeLightList(rplsLights);
    rplsLights = nullptr;
    if (plsLights->empty())
        delete plsLights;
    else
        rplsLights = plsLights;
    // A zero, negative, infinite or NaN rate from the file is replaced by the caller's default.
    // The field in the anim object keeps the value that was read.
    rflFrameRate = pao->flFrameRate > 0.0f && std::isfinite(pao->flFrameRate) ? pao->flFrameRate
                                                                              : flDefaultRate;
    return true;
}

void GrCycle::OwnLights(std::vector<dvLight*>* plsLights)
{
    SetLights(plsLights);
    // SetLights may have refused, and then the new list stays the caller's. Comparing the pointers
    // shows whether it was taken. Passing the list already owned is refused too, but the pointers
    // match and the ownership remains.
    if (m_plsLights == plsLights)
        m_fDeleteLights = plsLights != nullptr ? 1 : 0;
}

// Replaces any earlier shadow; if the allocation fails the object has none. The new shadow is not
// in a scene yet: AddToWorld places it and hangs it there.
bool GrCycle::CreateGroundShadow(float flSize, float flSecondSize)
{
    if (m_pGroundShadow != nullptr)
        DropNode(m_pGroundShadow);
    m_pGroundShadow = new (std::nothrow) dvGroundShadow();
    if (m_pGroundShadow == nullptr)
        return false;
    m_pGroundShadow->addReference();
    m_pGroundShadow->setName(GROUND_SHADOW_NAME);
    m_pGroundShadow->flHalfWidth = flSize;
    m_pGroundShadow->flHalfLength = flSecondSize;
    return true;
}

void GrCycle::ShowGroundShadow(bool fOn)
{
    if (m_pGroundShadow == nullptr)
        return;
    if (fOn)
        m_pGroundShadow->clearFlag(SR_NODE_HIDDEN);
    else
        m_pGroundShadow->setFlag(SR_NODE_HIDDEN);
}

// Walks the chain of models from *ppModel and stops at the first that has the marker. On success
// *ppModel is moved to that model, to which the returned vertex number belongs; on failure it is
// unchanged. Tags beyond 16 bits are refused because the cast would turn them into others, 40000
// into -25536 for one.
INT32 FindTaggedVertex(dvMeshModel** ppModel, INT32 iTag)
{
    if (ppModel == nullptr || iTag < 0 || iTag > INT16_MAX)
        return -1;
    for (dvMeshModel* pModel = *ppModel; pModel != nullptr; pModel = pModel->GetNext())
    {
        const INT32 iVertex = pModel->GetMarkerVertex(static_cast<INT16>(iTag));
        if (iVertex >= 0)
        {
            *ppModel = pModel;
            return iVertex;
        }
    }
    return -1;
}

// Empties the list and deletes it as well, so the caller's pointer is dead afterwards and must be
// cleared if it is kept.
void ListRemoveDeadNodes(World* pWorld, std::vector<dvLight*>* plsLights)
{
    if (plsLights == nullptr)
        return;
    for (dvLight* pLight : *plsLights)
    {
        if (pWorld != nullptr)
        {
            // The world's lists hold bare pointers, so the light has to leave them before DropNode
            // gives up a reference that may be the last.
            std::erase(pWorld->plsLightsToUpdate, pLight);
            std::erase(pWorld->lights, pLight);
        }
        DropNode(pLight);
    }
    delete plsLights;
}

void FreeLightList(std::vector<dvLight*>* pList)
{
    // The list holds a reference on each light: out of the world's lists and
    // the scene, then that reference goes.
    ListRemoveDeadNodes(GetWorld(), pList);
}

// Copies the lights themselves, so the new list can be moved and switched independently of the
// source. A light that cannot be created is left out, so the copy may be shorter. A null source
// gives null, while an empty one gives an empty list.
std::vector<dvLight*>* CopyLightList(const std::vector<dvLight*>* pSource)
{
    if (pSource == nullptr)
        return nullptr;
    auto* pList = new (std::nothrow) std::vector<dvLight*>();
    if (pList == nullptr)
    {
        srAssertFail("plsNewLights", __FILE__, __LINE__,
                     "Out of memory creating monster light list");
        return nullptr;
    }
    pList->reserve(pSource->size());
    for (const dvLight* pLight : *pSource)
    {
        dvLight* pNew = ConstructGameLight(nullptr);
        if (pNew == nullptr)
        {
            srAssertFail("pstNewLight", __FILE__, __LINE__, "Out of memory creating monster light");
            continue;
        }
        CopyGameLight(pNew, pLight);
        pNew->setLocation(pLight->getLocation());
        pList->push_back(pNew);
    }
    return pList;
}

// Accepts a null world and then gives a null scene, which PutUnder in turn ignores; lights can
// thus be updated without a world, though none is hung up.
srNode* LevelSceneOf(World* pWorld)
{
    return pWorld != nullptr ? pWorld->pDynamicScene : nullptr;
}

INT32 RegisterCycleByName(const char* zName, GrCycle* pObject)
{
    CycleRegistry& r = Registry();
    const INT32 iName = FindName(zName);
    if (iName >= 0)
    {
        r.lists[static_cast<size_t>(iName)].push_back(pObject);
        return static_cast<INT32>(r.lists[static_cast<size_t>(iName)].size() - 1);
    }
    r.names.emplace_back(zName);
    r.lists.emplace_back();
    r.lists.back().reserve(REGISTRY_CAPACITY);
    r.lists.back().push_back(pObject);
    return static_cast<INT32>(r.names.size());
}

// Gives the object registered first among those still under the name, not the whole list. Null
// means that the name is unknown or null.
GrCycle* FindCycleList(const char* zName)
{
    if (zName == nullptr)
        return nullptr;
    const INT32 iName = FindName(zName);
    return iName < 0 ? nullptr : Registry().lists[static_cast<size_t>(iName)].front();
}

// The text belongs to the registry. Registering a new name or purging one can move or free it, so
// it should not be kept across such a call.
const char* GetCycleListName(const GrCycle* pObject)
{
    size_t iList = 0, iIndex = 0;
    return FindObject(pObject, &iList, &iIndex) ? Registry().names[iList].c_str() : nullptr;
}

// Sum of the sizes of the cycle files read successfully; failed reads do not count.
UINT32 guiCycleBytesRead = 0;

// An object that is not registered counts as the last of its name as well, since nothing else is
// known to share it.
bool IsLastOfName(const GrCycle* pObject)
{
    size_t iList = 0, iIndex = 0;
    return !FindObject(pObject, &iList, &iIndex) || Registry().lists[iList].size() == 1;
}

// Takes the object out of its list and returns true only when this removed the name too. False
// therefore means either that others still share the name or that the object was not registered.
bool PurgeCycleLists(const GrCycle* pObject)
{
    size_t iList = 0, iIndex = 0;
    if (!FindObject(pObject, &iList, &iIndex))
        return false;
    CycleRegistry& r = Registry();
    std::vector<GrCycle*>& list = r.lists[iList];
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(iIndex));
    if (!list.empty())
        return false;
    // Both vectors lose the same index, which keeps the lists and names behind it paired. The
    // reference to the list is dead from here on.
    r.lists.erase(r.lists.begin() + static_cast<std::ptrdiff_t>(iList));
    r.names.erase(r.names.begin() + static_cast<std::ptrdiff_t>(iList));
    return true;
}

INT32 CycleListCount()
{
    return static_cast<INT32>(Registry().names.size());
}
