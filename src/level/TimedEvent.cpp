/*
 * Runs delayed and repeated trigger work, and checks the invisible triggers against the party
 * camera. UpdateTimedEvents steps the shared list: an event waits for its timer, acts through its
 * owner and marks itself done, after which the list deletes it. An owner also points back at its
 * event through m_pEvent, so the two links must be cut together. UpdateWorldTriggers uses camera
 * distance to fire and release triggers, and a firing may itself change both the trigger list and
 * the event list.
 */
#include "level/TimedEvent.h"

#include <algorithm>
#include <cmath>

#include "game/GameplayInit.h"
#include "game/HealthStaminaMana.h"
#include "game/UtilityFunctions.h"
#include "level/Prop.h"
#include "level/Trigger.h"
#include "level/TriggerActions.h"
#include "objects/ShakeEvent.h"
#include "render/3dapi.h"
#include "render/dvParticle.h"
#include "services/InterfaceServices.h"
#include "services/MainScreenServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "world/PartyCamera.h"
#include "world/PartyMovement.h"

// Raw pointers to heap events. Finished ones are deleted by UpdateTimedEvents and the rest by
// ClearTimedEvents, while a dying Trigger unlinks and deletes its own.
std::vector<TimedEvent*> glsTimedEvents;
float gvLastPositionOutsideTriggers[3] = {0, 0, 0};

namespace
{
constexpr float SHAKE_STRENGTH_SCALE = 250.0f;
constexpr float MILLISECONDS = 0.001f;
constexpr UINT8 HARM_DICE_NUMBER = 1;
constexpr UINT8 HARM_DICE_SIDES = 6;
constexpr INT16 HARM_DICE_BONUS = 2;
constexpr INT32 FRAME_COUNT_FOR_CHEST = 2;

// Index into the world's plsProps, or -1 for none. The list may have changed since, so the index
// is range-checked before use.
INT32 s_iLastClickableProp = -1;

bool CombatRuns()
{
    return gXStatus.fCombatMode != 0;
}

float Distance(const Vector3& a, const Vector3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void StopBurstParticles(Trigger* pOwner)
{
    if (pOwner->m_pacRecipients == nullptr)
        return;
    // NextListName moves this cursor but does not write into the text, so the owner's recipient
    // list stays whole for the next use.
    char* pCursor = pOwner->m_pacRecipients;
    char zName[TRIGGER_LIST_SIZE];
    while (NextListName(&pCursor, zName, sizeof(zName)) != nullptr)
    {
        // A name that finds nothing, or finds something other than a dvParticle, gives null here
        // and is skipped.
        if (auto* pSystem = dynamic_cast<dvParticle*>(FindParticleInWorld(GetWorld(), zName)))
        {
            pSystem->ubStateSaved = 1;
            pSystem->SetParticlesActive(false);
        }
    }
}

void ChestOfTriggerClosed(void* pOwner)
{
    // The pointer is the trigger that OpenPendingChest handed to the dialog, so the cast restores
    // its own type.
    ContainerDialogClosed(static_cast<Trigger*>(pOwner));
}

// The chest of a trigger whose lid has finished moving opens its dialog.
void OpenPendingChest(Trigger* pTrigger)
{
    Prop* pProp = pTrigger->GetProp();
    if (pProp == nullptr)
        return;
    // With fewer than two frames there is no lid movement to wait for, so such a prop passes even
    // while marked as running.
    if (pProp->GetFrameCount() >= FRAME_COUNT_FOR_CHEST && pProp->Rep()->fRunning != 0)
        return;
    // This can run again on later frames while a modal dialog blocks the chest. A filled container
    // is not filled twice, because FillContainer checks fContainerFilled.
    pTrigger->FillContainer();
    MainScreenServices& screen = GetMainScreenServices();
    if (screen.MGSHasModalDialog() || pTrigger->GetContainer(false) == nullptr)
        return;
    // Closing the dialog ends the opening, else it would open again.
    GetInterfaceServices().ChestDialogOpenForOwner(pTrigger->GetContainer(false),
                                                   ChestOfTriggerClosed, pTrigger);
    screen.SetPendingChest(false);
}
} // namespace

// ---- the events ------------------------------------------------------------------

TimedEvent::TimedEvent() = default;

TimedEvent::~TimedEvent()
{
    delete m_pCountdown;
}

// While held, timer.uiStart stores the time already elapsed instead of a start time. Started at
// 1000 and held at 4000, it becomes 3000; released at 9000, it becomes 6000, so the same 3000
// still counts as elapsed.
bool TimedEvent::HoldDuringCombat()
{
    if (sKind != EVENT_DOOR_CLOSE)
        return false;
    const bool fHeld = (timer.usFlags & TIMER_STOPPED) != 0;
    if (CombatRuns())
    {
        // A timer that follows paused game time is not converted to the held form, yet the method
        // still returns true and the event does not act.
        const bool fPausedGameTime = gfGameTimePaused && (timer.usFlags & TIMER_REAL_TIME) == 0;
        if (!fHeld && !fPausedGameTime)
        {
            timer.usFlags |= TIMER_STOPPED;
            timer.uiStart = timer.Now() - timer.uiStart;
        }
        return true;
    }
    if (fHeld)
    {
        timer.usFlags &= static_cast<UINT16>(~TIMER_STOPPED);
        timer.uiStart = timer.Now() - timer.uiStart;
        timer.SetDuration(-1.0f);
    }
    return false;
}

void TimedEvent::Update()
{
    if (HoldDuringCombat())
        return;
    // The timer must be past its period: exactly 1.0 still waits. Written as a negation, the test
    // also waits on a value that is not a number.
    if (!(timer.GetElapsedFraction() > 1.0f))
        return;
    // Returning here leaves fDone at 0, so the event stays listed and is tried again later.
    // Monsters count as well as the party.
    if (pOwner != nullptr && pOwner->IsAnyoneNear(EVENT_QUIET_DISTANCE, true))
        return;
    Act();
    // A repeating event keeps fDone at 0 and so stays in the list.
    if (fOneShot != 0)
        fDone = 1;
}

void TimedEvent::Act()
{
    if (pOwner == nullptr)
        return;
    switch (sKind)
    {
    case EVENT_DOOR_CLOSE:
        // Firing a closed door is how UseDoor opens it, so a door that was shut in the meantime
        // must not be fired here.
        if (pOwner->IsDoorOpen())
            pOwner->Fire(-1);
        break;
    case EVENT_CONTINUOUS_MISSILE:
        LaunchTriggerMissile(pOwner);
        break;
    case EVENT_HARMFUL_AREA:
    {
        Dice dice;
        // One six-sided die plus 2 gives 3 to 8.
        InitDice(&dice, HARM_DICE_NUMBER, HARM_DICE_SIDES, HARM_DICE_BONUS);
        WoundParty(&dice, nullptr, false);
        pOwner->PlaySounds();
        break;
    }
    case EVENT_DELAYED_FIRING:
        // The whole recipient text is looked up as one trigger name; unlike the particle burst,
        // this case does not split it at commas.
        if (pOwner->m_pacRecipients != nullptr)
            if (Trigger* pTarget = FindTrigger(pOwner->m_pacRecipients); pTarget != nullptr)
                pTarget->Fire(-1);
        break;
    case EVENT_PARTICLE_BURST:
        StopBurstParticles(pOwner);
        break;
    default:
        if (sKind >= EVENT_FIRST_SOURCE && sKind <= EVENT_LAST_SOURCE)
        {
            // Refills the source to the amount FinishRecord gave it at load. One refill completes
            // the job, so the event ends whatever fOneShot says.
            pOwner->iMissileValue = pOwner->m_lData1;
            fDone = 1;
        }
        break;
    }
}

ShakeCameraEvent::~ShakeCameraEvent()
{
    if (pShake != nullptr)
    {
        // The shake leaves the running list before it is freed, so that list does not keep a
        // dangling pointer.
        RemoveShakeEvents({pShake});
        ShakeEventDestroy(pShake);
        delete pShake;
    }
}

// Replaces the base update entirely: neither the combat hold nor the quiet distance applies. The
// first call creates the shake, later calls wait while it is listed, and the call after that frees
// it.
void ShakeCameraEvent::Update()
{
    if (pShake == nullptr)
    {
        // An untimed shake (no countdown) shakes in runs of one period.
        const float flSeconds = m_pCountdown != nullptr ? m_pCountdown->flSeconds : timer.flSeconds;
        // Strength is divided by 250 with a floor of 1: 500 gives 2.0, while 100 would give 0.4
        // and is raised to 1.0.
        pShake = CreateShakeEvent(
            flSeconds, 0, std::max(static_cast<float>(iStrength) / SHAKE_STRENGTH_SCALE, 1.0f),
            0.0f, nullptr);
        if (pShake == nullptr)
            return;
        // This class deletes the shake itself, here and in its destructor, so the owned flag is
        // taken off.
        pShake->uiFlags &= ~SHAKE_OWNED;
        if (fFade != 0)
            pShake->uiFlags |= SHAKE_FADE_OUT;
    }
    if ((pShake->uiFlags & SHAKE_LISTED) != 0)
        return;
    ShakeEventDestroy(pShake);
    delete pShake;
    pShake = nullptr;
    if (pOwner != nullptr)
        pOwner->Release();
    if (fOneShot != 0)
        fDone = 1;
}

// ---- the list ------------------------------------------------------------------------

bool AppendTimedEvent(TimedEvent* pEvent)
{
    // An event listed twice would be stepped twice a frame and could be deleted twice.
    if (pEvent == nullptr || IsTimedEventListed(pEvent))
        return false;
    glsTimedEvents.push_back(pEvent);
    return true;
}

// Only unlinks the event; the caller still has to delete it. An event that is not listed changes
// nothing.
void RemoveTimedEvent(TimedEvent* pEvent)
{
    auto& list = glsTimedEvents;
    list.erase(std::remove(list.begin(), list.end(), pEvent), list.end());
}

bool IsTimedEventListed(const TimedEvent* pEvent)
{
    return std::find(glsTimedEvents.begin(), glsTimedEvents.end(), pEvent) != glsTimedEvents.end();
}

void RestartTimedEvent(TimedEvent* pEvent)
{
    if (pEvent == nullptr)
        return;
    pEvent->timer.Restart();
    if (pEvent->m_pCountdown != nullptr)
        pEvent->m_pCountdown->Restart();
}

// A trigger has one event slot. An event already there is reused and its kind overwritten, so
// starting a second kind replaces whatever was pending.
TimedEvent* StartTriggerEvent(Trigger* pTrigger, INT16 sKind, float flSeconds, bool fOneShot)
{
    if (pTrigger->m_pEvent == nullptr)
    {
        pTrigger->m_pEvent = new (std::nothrow) TimedEvent();
        if (pTrigger->m_pEvent == nullptr)
            return nullptr;
    }
    TimedEvent* pEvent = pTrigger->m_pEvent;
    pEvent->sKind = sKind;
    pEvent->pOwner = pTrigger;
    pEvent->fOneShot = fOneShot ? 1 : 0;
    pEvent->fDone = 0;
    // A hold left from combat would make HoldDuringCombat read the new start time as an elapsed
    // time.
    pEvent->timer.usFlags &= static_cast<UINT16>(~TIMER_STOPPED);
    pEvent->timer.SetDuration(flSeconds);
    RestartTimedEvent(pEvent);
    // Does nothing for a reused event that is still listed.
    AppendTimedEvent(pEvent);
    return pEvent;
}

// A held timer keeps its elapsed time in uiStart: 3000 of a period of 12000 gives 0.25. A running
// one from 1000 to 5000 also gives 0.25 at 2000. A zero period or span counts as finished, which
// avoids dividing by zero.
float TimedEventFraction(const TimedEvent* pEvent)
{
    const GameTimer& t = pEvent->timer;
    const UINT32 uiSpan = t.uiEnd - t.uiStart;
    if ((t.usFlags & TIMER_STOPPED) != 0)
        return t.uiPeriod == 0 ? 1.0f : static_cast<float>(double(t.uiStart) / t.uiPeriod);
    if (uiSpan == 0)
        return 1.0f;
    return static_cast<float>(double(t.Now() - t.uiStart) / uiSpan);
}

void ClearTimedEvents()
{
    std::vector<TimedEvent*> events;
    // The shared list is emptied first, so nothing that runs during the deletions can find a freed
    // event in it.
    events.swap(glsTimedEvents);
    for (TimedEvent* pEvent : events)
    {
        // Without this the owner's destructor would delete the same event again.
        if (pEvent->pOwner != nullptr)
            pEvent->pOwner->m_pEvent = nullptr;
        delete pEvent;
    }
}

// Both times come in milliseconds and are stored in seconds, so 1500 becomes 1.5. The event has no
// owner, so its end releases no trigger.
bool CreateShakeCameraEvent(INT32 iStrength, float flPeriodMs, float flCountdownMs, UINT8 ubFade)
{
    auto* pEvent = new (std::nothrow) ShakeCameraEvent();
    if (pEvent == nullptr)
    {
        srAssertFail("pEvent", __FILE__, __LINE__, "Out of memory creating shake camera event.");
        return false;
    }
    pEvent->sKind = EVENT_SHAKE_CAMERA;
    pEvent->fOneShot = 1;
    pEvent->iStrength = iStrength;
    pEvent->fFade = ubFade;
    // The event owns this countdown, and its length is what the shake will last.
    pEvent->m_pCountdown = new GameTimer(flCountdownMs * MILLISECONDS, false);
    pEvent->m_pCountdown->Restart();
    pEvent->timer.SetDuration(flPeriodMs * MILLISECONDS);
    pEvent->timer.Restart();
    AppendTimedEvent(pEvent);
    return true;
}

void UpdateTimedEvents()
{
    // The length is read at every step: events appended meanwhile run too.
    for (size_t i = 0; i < glsTimedEvents.size();)
    {
        TimedEvent* pEvent = glsTimedEvents[i];
        pEvent->Update();
        // An update may have removed events (a release), this one included.
        if (i >= glsTimedEvents.size() || glsTimedEvents[i] != pEvent)
            continue;
        if (pEvent->fDone == 0)
        {
            ++i;
            continue;
        }
        // Erasing moves the next event into slot i, so the index is not advanced on this path.
        glsTimedEvents.erase(glsTimedEvents.begin() + static_cast<std::ptrdiff_t>(i));
        if (pEvent->pOwner != nullptr)
            pEvent->pOwner->m_pEvent = nullptr;
        delete pEvent;
    }
}

// ---- the per-frame check ------------------------------------------------------------

bool Trigger::IsAnyoneNear(float flDistance, bool fIncludeParty) const
{
    // The centre of the prop's box is preferred; the stored position is used only when there is no
    // such box and TF_HAS_POSITION is set.
    Vector3 centre{0, 0, 0};
    bool fCentre = false;
    if (Prop* pProp = GetProp(); pProp != nullptr)
        fCentre = pProp->GetCenter(&centre);
    if (!fCentre && (ulFlags & TF_HAS_POSITION) != 0)
    {
        centre = position;
        fCentre = true;
    }
    // Without a centre there is nothing to measure from: nobody is near.
    if (!fCentre)
        return false;
    // Monsters come from the trigger's own world. One whose position cannot be read is skipped,
    // and a distance equal to the limit counts as near.
    if (pWorld != nullptr)
    {
        ObjectServices& objects = GetObjectServices();
        for (Monster* pMonster : pWorld->plsMonsters)
        {
            Vector3 at;
            if (pMonster != nullptr && objects.Monster3DGetPosition(pMonster, &at) &&
                Distance(at, centre) <= flDistance)
                return true;
        }
    }
    if (!fIncludeParty)
        return false;
    Vector3 party;
    GetGDCameraPosition(&party);
    return Distance(party, centre) <= flDistance;
}

void UpdateWorldTriggers(World* pWorld)
{
    if (pWorld == nullptr || pWorld == GetSkyWorld())
        return;
    Vector3 camera;
    GetGDCameraPosition(&camera);
    bool fEntered = false;
    bool fOneFired = false;
    // A firing may add or remove triggers: walk a copy.
    const std::vector<void*> triggers = pWorld->plsTriggers;
    for (void* p : triggers)
    {
        auto* t = static_cast<Trigger*>(p);
        // The copy may hold triggers deleted by an earlier firing, so the pointer is looked up in
        // the live list before it is dereferenced.
        if (std::find(pWorld->plsTriggers.begin(), pWorld->plsTriggers.end(), p) ==
            pWorld->plsTriggers.end())
            continue;
        // Done before the filters below, since a chest's trigger need not be an invisible one.
        if ((t->ulFlags & TF_CONTAINER_OPENING) != 0)
            OpenPendingChest(t);
        // The distance test is for active invisible triggers with a position; those with a plane
        // are left out of it.
        if (gfWalkMode == 0 || t->iKind != TRIGGER_KIND_INVISIBLE ||
            (t->ulFlags & (TF_ACTIVE | TF_HAS_POSITION)) != (TF_ACTIVE | TF_HAS_POSITION) ||
            (t->ulFlags & TF_PLANE) != 0)
            continue;
        // Firing needs a distance from the inner radius up to, but not including, the outer one.
        // With 100 and 500, a camera at 300 fires, at 50 does not, and at 500 releases a fired
        // trigger.
        const float d = Distance(camera, t->position);
        if (d >= t->flRadius)
        {
            if ((t->ulFlags & TF_FIRED) != 0)
                t->Release();
            continue;
        }
        if ((t->ulFlags & TF_FIRED) != 0 || d < t->flInnerRadius)
            continue;
        // Set before the one-per-frame test, so a trigger held back this frame still counts as
        // entered.
        fEntered = true;
        if ((t->ulFlags & TF_ONE_PER_FRAME) != 0 && fOneFired)
            continue;
        t->Fire(-1);
        fOneFired = true;
    }
    if (pWorld == GetWorld() && !fEntered)
    {
        gvLastPositionOutsideTriggers[0] = camera.x;
        gvLastPositionOutsideTriggers[1] = camera.y;
        gvLastPositionOutsideTriggers[2] = camera.z;
    }
}

bool IsAnyPropClickableInView(World* pWorld)
{
    if (pWorld == nullptr)
    {
        srAssertFail("pWorld", __FILE__, __LINE__, nullptr);
        return false;
    }
    Vector3 camera;
    GetGDCameraPosition(&camera);
    const std::vector<void*>& props = pWorld->plsProps;
    auto clickable = [&](INT32 i)
    {
        // The index -1 fails the first test, so the first search goes straight to the full scan.
        return i >= 0 && static_cast<size_t>(i) < props.size() &&
               static_cast<Prop*>(props[static_cast<size_t>(i)])->IsClickableInView(camera);
    };
    // The prop found last time is the likeliest to answer again.
    if (clickable(s_iLastClickableProp))
        return true;
    for (size_t i = 0; i < props.size(); ++i)
    {
        if (clickable(static_cast<INT32>(i)))
        {
            s_iLastClickableProp = static_cast<INT32>(i);
            return true;
        }
    }
    s_iLastClickableProp = -1;
    return false;
}
