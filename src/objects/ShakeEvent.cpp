/*
 * Runs camera shakes from one shared list of active events. CreateShakeEvent and StartShakeEvents
 * put events on the list and restart their timers; UpdateShakes, once per tick, asks ShakeFactor
 * for each event's share, drops the ended ones and turns the sum into random offsets in
 * gvShakeOffset. SHAKE_LISTED records that an event is on the list, and SHAKE_OWNED that it is
 * deleted when it leaves it. Events without SHAKE_OWNED belong to their holder, who has to take
 * them off through RemoveShakeEvents before freeing them.
 */
#include "objects/ShakeEvent.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "platform/Clock.h"
#include "services/LevelServices.h"
#include "services/ServiceRegistry.h"
#include "world/PartyCamera.h"

Vector3 gvShakeOffset{0, 0, 0};
UINT8 gfShakeActive = 0;

namespace
{
struct ShakeState
{
    // Set while the tick timer exists; until then UpdateShakes returns at once.
    bool fExists = false;
    std::vector<ShakeEvent*> active;
    GameTimer* pTick = nullptr;
};

ShakeState& State()
{
    static ShakeState s_state;
    return s_state;
}

void EnsureActiveList()
{
    ShakeState& state = State();
    if (state.fExists)
        return;
    state.fExists = true;
    state.active.reserve(5);
    // The tick starts with the list and re-arms by whole periods.
    state.pTick = GetLevelServices().CreateGameTimer(SHAKE_TICK_SECONDS, false);
}

float Distance(const Vector3& a, const Vector3& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The caller has already erased the event from the list. The completion callback runs before an
// owned event is deleted, and an event that is not owned can be started again because its listed
// flag is clear.
void EndEvent(ShakeEvent* pEvent)
{
    pEvent->uiFlags &= ~SHAKE_LISTED;
    if (pEvent->pfnDone != nullptr)
        pEvent->pfnDone();
    if (pEvent->uiFlags & SHAKE_OWNED)
    {
        ShakeEventDestroy(pEvent);
        delete pEvent;
    }
}

void SetOffsets(float flSum)
{
    // Overlapping shakes add up but are capped at full strength. A sum of 0.5 gives an amplitude
    // of 125 and n = 250; subtracting the amplitude centres the draws on zero, so a draw of 0
    // becomes -125 and one of 125 becomes 0.
    const float flStrength = std::min(flSum, 1.0f);
    const float flAmplitude = SHAKE_AMPLITUDE * flStrength;
    const UINT32 n = 2 * static_cast<UINT32>(flAmplitude);
    gvShakeOffset.x = static_cast<float>(Random(n)) - flAmplitude;
    gvShakeOffset.y = static_cast<float>(Random(n)) - flAmplitude;
    gvShakeOffset.z = static_cast<float>(Random(n)) - flAmplitude;
    gfShakeActive = 1;
}
} // namespace

// Prepares an event without listing it or restarting its timer. pTimer is overwritten, not
// released, so the event must not hold a timer yet. A null pPosition leaves vPosition as it was.
void ShakeEventInit(ShakeEvent* pEvent, float flSeconds, UINT8 fAttenuate, float flStrength,
                    float flRange, const Vector3* pPosition)
{
    pEvent->uiFlags = 0;
    pEvent->flStrength = flStrength;
    pEvent->flRange = flRange;
    pEvent->pTimer = GetLevelServices().CreateGameTimer(flSeconds, false);
    pEvent->iCycle = pEvent->iFrame = pEvent->iSubCycle = 0;
    pEvent->pfnDone = nullptr;
    EnsureActiveList();
    if (fAttenuate)
        pEvent->uiFlags |= SHAKE_ATTENUATED | SHAKE_FALLOFF | SHAKE_FADE_OUT;
    if (pPosition != nullptr)
        pEvent->vPosition = *pPosition;
}

ShakeEvent* CreateShakeEvent(float flSeconds, UINT8 fAttenuate, float flStrength, float flRange,
                             const Vector3* pPosition)
{
    auto* pEvent = new (std::nothrow) ShakeEvent();
    if (pEvent == nullptr)
        return nullptr;
    ShakeEventInit(pEvent, flSeconds, fAttenuate, flStrength, flRange, pPosition);
    // From here the list owns the event: the returned pointer goes stale once the event ends, is
    // removed or the shakes shut down.
    pEvent->uiFlags |= SHAKE_LISTED | SHAKE_OWNED;
    GetLevelServices().GameTimerRestart(pEvent->pTimer);
    try
    {
        State().active.push_back(pEvent);
    }
    catch (const std::bad_alloc&)
    {
        // Outside the list it never shakes; the caller still holds it.
    }
    return pEvent;
}

void ShakeEventCopy(ShakeEvent* pEvent, const ShakeEvent* pSource)
{
    LevelServices& level = GetLevelServices();
    // The copy is not on the list even if the source is, so the flag must not carry over.
    pEvent->uiFlags = pSource->uiFlags & ~SHAKE_LISTED;
    pEvent->flStrength = pSource->flStrength;
    pEvent->flRange = pSource->flRange;
    pEvent->vPosition = pSource->vPosition;
    // The copy gets its own timer of the same length, since each event destroys its timer. pSource
    // must be a different event, because its timer is read after this one is destroyed.
    level.DestroyGameTimer(pEvent->pTimer);
    pEvent->pTimer = level.CreateGameTimer(level.GameTimerSeconds(pSource->pTimer), false);
    pEvent->iCycle = pSource->iCycle;
    pEvent->iFrame = pSource->iFrame;
    pEvent->iSubCycle = pSource->iSubCycle;
    pEvent->pfnDone = pSource->pfnDone;
}

// Releases the timer only; the event's memory is left to the caller.
void ShakeEventDestroy(ShakeEvent* pEvent)
{
    GetLevelServices().DestroyGameTimer(pEvent->pTimer);
    pEvent->pTimer = nullptr;
}

// Starts the events whose cycle, frame and sub-cycle all equal the given ones; there is no
// wildcard here.
void StartShakeEvents(const std::vector<ShakeEvent*>& events, INT32 iCycle, INT32 iFrame,
                      INT32 iSubCycle, const Vector3& position)
{
    for (ShakeEvent* pEvent : events)
    {
        if (pEvent == nullptr || pEvent->iCycle != iCycle || pEvent->iFrame != iFrame ||
            pEvent->iSubCycle != iSubCycle)
            continue;
        EnsureActiveList();
        // An event still shaking is moved and restarted rather than listed twice. A second entry
        // would count its factor twice and would stay behind when UpdateShakes erases the first.
        if ((pEvent->uiFlags & SHAKE_LISTED) == 0)
        {
            try
            {
                State().active.push_back(pEvent);
            }
            catch (const std::bad_alloc&)
            {
                continue;
            }
        }
        pEvent->vPosition = position;
        pEvent->uiFlags |= SHAKE_LISTED;
        GetLevelServices().GameTimerRestart(pEvent->pTimer);
    }
}

// Takes events off the list without calling pfnDone. Owned ones are deleted, so their pointers in
// the passed vector must not be used afterwards.
void RemoveShakeEvents(const std::vector<ShakeEvent*>& events)
{
    std::vector<ShakeEvent*>& active = State().active;
    for (ShakeEvent* pEvent : events)
    {
        if (pEvent == nullptr || (pEvent->uiFlags & SHAKE_LISTED) == 0)
            continue;
        active.erase(std::remove(active.begin(), active.end(), pEvent), active.end());
        pEvent->uiFlags &= ~SHAKE_LISTED;
        if (pEvent->uiFlags & SHAKE_OWNED)
        {
            ShakeEventDestroy(pEvent);
            delete pEvent;
        }
    }
}

bool ShakeFactor(ShakeEvent* pEvent, const Vector3& listener, float* pflFactor)
{
    const float t = GetLevelServices().GameTimerElapsedFraction(pEvent->pTimer);
    // An ended event leaves *pflFactor untouched.
    if (t >= 1.0f)
        return false;
    float flFactor = 1.0f;
    if (pEvent->uiFlags & SHAKE_ATTENUATED)
    {
        const float d = Distance(pEvent->vPosition, listener);
        if (d > pEvent->flRange)
            flFactor = 0.0f;
        else if (pEvent->uiFlags & SHAKE_FALLOFF)
        {
            // Falls from 1 at the source to 0 at the edge: with a range of 100, a distance of 50
            // gives r = -0.5 and a factor of 0.25. A zero range skips the division and gives 0.
            const float r = pEvent->flRange > 0.0f ? d / pEvent->flRange - 1.0f : 0.0f;
            flFactor = r * r;
        }
    }
    // Fade-out wins if both fade flags are set. A quarter of the way through, it leaves 0.75 of
    // the factor.
    if (pEvent->uiFlags & SHAKE_FADE_OUT)
        flFactor *= 1.0f - t;
    else if (pEvent->uiFlags & SHAKE_FADE_IN)
        flFactor *= t;
    *pflFactor = flFactor;
    return true;
}

void UpdateShakes()
{
    ShakeState& state = State();
    // Between ticks the last offsets and the active flag stay in force.
    if (!state.fExists || GetLevelServices().GameTimerElapsedFraction(state.pTick) < 1.0f)
        return;
    if (state.active.empty())
    {
        // Only the flag is cleared; gvShakeOffset keeps its last values.
        gfShakeActive = 0;
        return;
    }
    Vector3 listener{0, 0, 0};
    GetGDCameraPosition(&listener);
    float flSum = 0.0f;
    // Walk by index: an ended event leaves the list and the rest move up.
    for (size_t i = 0; i < state.active.size();)
    {
        ShakeEvent* pEvent = state.active[i];
        float flFactor = 0.0f;
        if (ShakeFactor(pEvent, listener, &flFactor))
        {
            flSum += flFactor;
            ++i;
            continue;
        }
        state.active.erase(state.active.begin() + static_cast<std::ptrdiff_t>(i));
        EndEvent(pEvent);
    }
    if (flSum > 0.0f)
        SetOffsets(flSum);
    else
        gfShakeActive = 0;
}

INT32 ActiveShakeCount()
{
    return static_cast<INT32>(State().active.size());
}

void ShutdownShakes()
{
    ShakeState& state = State();
    std::vector<ShakeEvent*> active;
    // The shared list is emptied before its events are deleted, so it never holds a freed pointer.
    // No pfnDone is called here.
    active.swap(state.active);
    for (ShakeEvent* pEvent : active)
    {
        pEvent->uiFlags &= ~SHAKE_LISTED;
        if (pEvent->uiFlags & SHAKE_OWNED)
        {
            ShakeEventDestroy(pEvent);
            delete pEvent;
        }
    }
    GetLevelServices().DestroyGameTimer(state.pTick);
    state.pTick = nullptr;
    // Lets the next event create a new tick timer.
    state.fExists = false;
    gfShakeActive = 0;
}
