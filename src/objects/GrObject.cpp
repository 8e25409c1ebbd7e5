/*
 * Owns and duplicates the parts of a world object, hands out object ids, keeps the animation clock
 * and sets the copy rules of the animation states. An object owns its AI and its sound events, so
 * a copy first releases what the target holds and then builds duplicates, sharing no pointers.
 * Each FrameRep stamps itself from the clock when it is built or copied, which creates the timer
 * on first use. The timer and the id counter are shared by all objects and used without locking.
 */
#include "objects/GrObject.h"

#include <cstring>
#include <new>

#include "objects/PathAI.h"
#include "objects/SoundEvent.h"
#include "sr/srAssert.h"
#include "sr/srTimer.h"

srTimer* gpsrTimer = nullptr;

namespace
{
// A starting capacity, not a limit: the sixth event makes the vector grow, and that is the first
// append that can run out of memory.
constexpr size_t SOUND_EVENT_LIST_CAPACITY = 5;
INT32 s_iObjectIdCounter = 1;

// Takes the pointer by reference to null the owner's field, so a second call returns at once.
void FreeSoundEvents(std::vector<SoundEvent*>*& plsEvents)
{
    if (plsEvents == nullptr)
        return;
    for (SoundEvent* pEvent : *plsEvents)
    {
        SoundEventFree(pEvent);
        delete pEvent;
    }
    delete plsEvents;
    plsEvents = nullptr;
}

// Null when no event could be created; GrObjectCopy then leaves that event out and goes on with
// the rest.
SoundEvent* CopySoundEvent(const SoundEvent* pSource)
{
    SoundEvent* pCopy =
        CreateSoundEvent(pSource->iKind, pSource->iCycle, pSource->iFrame, pSource->iSubCycle,
                         pSource->m_pacWaveName, pSource->fLoop);
    if (pCopy == nullptr)
        return nullptr;
    // The settings travel with the copy: a copied monster keeps its loops,
    // volumes and chances. Its sound and its owner are its own.
    pCopy->iPitch = pSource->iPitch;
    pCopy->iMinVolume = pSource->iMinVolume;
    pCopy->iMaxVolume = pSource->iMaxVolume;
    pCopy->ubChance = pSource->ubChance;
    pCopy->flFalloff = pSource->flFalloff;
    pCopy->iFootstepVolume = pSource->iFootstepVolume;
    pCopy->iNearFootstepVolume = pSource->iNearFootstepVolume;
    return pCopy;
}
} // namespace

// ---- GrObject --------------------------------------------------------------

GrObject::~GrObject()
{
    ReleaseContents();
}

// Runs on destruction and before a copy is filled in, so both pointers must end up null.
void GrObject::ReleaseContents()
{
    FreePathAI(m_pAI);
    m_pAI = nullptr;
    FreeSoundEvents(m_plsSoundEvents);
}

void GrObject::SetAI(PathAI* pAI)
{
    // Setting the held AI again must do nothing, or it would be freed and then kept.
    if (pAI == m_pAI)
        return;
    FreePathAI(m_pAI);
    m_pAI = pAI;
}

void GrObjectCopy(GrObject* pObject, const GrObject* pSource)
{
    // Copying an object onto itself would release the AI and events it is about to read.
    if (pObject == nullptr || pSource == nullptr || pObject == pSource)
        return;
    pObject->ReleaseContents();
    pObject->ubKind = pSource->ubKind;
    // The copy shares its source's id until a caller assigns another.
    pObject->iId = pSource->iId;
    pObject->m_pAI = PathAIDuplicateByType(pSource->m_pAI);
    if (pSource->m_plsSoundEvents == nullptr)
        return;
    for (const SoundEvent* pEvent : *pSource->m_plsSoundEvents)
        if (SoundEvent* pCopy = CopySoundEvent(pEvent))
            if (!GrObjectAddSoundEvent(pObject, pCopy) || pObject->m_plsSoundEvents == nullptr ||
                pObject->m_plsSoundEvents->empty() || pObject->m_plsSoundEvents->back() != pCopy)
            {
                SoundEventFree(pCopy);
                delete pCopy;
            }
}

bool GrObjectAddSoundEvent(GrObject* pObject, SoundEvent* pEvent)
{
    if (pObject == nullptr || pEvent == nullptr)
        return false;
    if (pObject->m_plsSoundEvents == nullptr)
    {
        pObject->m_plsSoundEvents = new (std::nothrow) std::vector<SoundEvent*>();
        if (pObject->m_plsSoundEvents == nullptr)
        {
            srAssertFail("m_plsSoundEvents", __FILE__, __LINE__, nullptr);
            return false;
        }
        pObject->m_plsSoundEvents->reserve(SOUND_EVENT_LIST_CAPACITY);
    }
    try
    {
        pObject->m_plsSoundEvents->push_back(pEvent);
    }
    catch (const std::bad_alloc&)
    {
        // The event is not kept; the caller still owns it.
    }
    return true;
}

INT32 NextObjectId()
{
    // Increments before returning: with the counter at 1, the first id handed out is 2.
    return ++s_iObjectIdCounter;
}

void ResetObjectIds()
{
    s_iObjectIdCounter = 1;
}

// ---- the animation clock ---------------------------------------------------

UINT32 KitTimerMilliseconds()
{
    if (gpsrTimer == nullptr)
        gpsrTimer = new (std::nothrow) srTimer(0, 0, 1);
    if (gpsrTimer == nullptr)
    {
        srAssertFail("gpsrTimer", __FILE__, __LINE__, nullptr);
        return 0;
    }
    return gpsrTimer->getMilliseconds();
}

void FreeKitTimer()
{
    // The next clock reading creates a new timer.
    delete gpsrTimer;
    gpsrTimer = nullptr;
}

// ---- FrameRep --------------------------------------------------------------

FrameRep::FrameRep() : uiLastFrameTime(KitTimerMilliseconds()) {}

FrameRep::FrameRep(const FrameRep& other) : Placement(other)
{
    CopyState(other);
}

FrameRep& FrameRep::operator=(const FrameRep& other)
{
    Placement::operator=(other);
    CopyState(other);
    return *this;
}

Placement* FrameRep::Clone() const
{
    return new (std::nothrow) FrameRep(*this);
}

void FrameRep::CopyState(const FrameRep& other)
{
    bFrame = other.bFrame;
    sPendingFrame = other.sPendingFrame;
    fReady = other.fReady;
    fAnimating = other.fAnimating;
    bDirection = other.bDirection;
    bFrameMethod = other.bFrameMethod;
    bBehaviour = other.bBehaviour;
    bPendingBehaviour = other.bPendingBehaviour;
    std::memcpy(auiReserved, other.auiReserved, sizeof(auiReserved));
    bFirstFrame = other.bFirstFrame;
    bLastFrame = other.bLastFrame;
    uiLastFrameTime = KitTimerMilliseconds();
}

void FrameRep::SetFrameMethod(UINT8 bMethod)
{
    // Accepts 1 to 4; a 0 or 5 asserts and leaves the old method in place.
    if (bMethod < DIR_FIRST || bMethod > DIR_LAST)
    {
        srAssertFail("bFrameMethod >= DIR_FIRST && bFrameMethod <= DIR_LAST", __FILE__, __LINE__,
                     nullptr);
        return;
    }
    bFrameMethod = bMethod;
}

// ---- AnimRep ---------------------------------------------------------------

AnimRep::AnimRep(const AnimRep& other) : FrameRep(other)
{
    CopyAnimState(other);
}

AnimRep& AnimRep::operator=(const AnimRep& other)
{
    FrameRep::operator=(other);
    CopyAnimState(other);
    return *this;
}

void AnimRep::CopyAnimState(const AnimRep& other)
{
    bLOD = other.bLOD;
    flNearLOD = other.flNearLOD;
    flFarLOD = other.flFarLOD;
    flRadius = other.flRadius;
    // Assignment also drops the target's own cycle, so a caller that wants the source's cycle must
    // set it afterwards.
    bCycle = 0;
    bSubCycle = 0;
    bForcedSubCycle = NO_CYCLE;
    bPendingCycle = NO_CYCLE;
}
