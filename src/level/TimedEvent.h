#pragma once
// Timed events: what a trigger action leaves behind to do later or again
// (close a door, launch missiles, hurt the party, refill a source, fire
// another trigger, end a particle burst, shake the camera). One list holds
// the pending ones and is stepped once per frame; the per-frame trigger
// check fires and releases the invisible triggers by the party's distance.

#include <vector>

#include "level/GameTimer.h"
#include "platform/Types.h"

class Trigger;
struct World;
struct ShakeEvent;

inline constexpr INT16 EVENT_DOOR_CLOSE = 2;
inline constexpr INT16 EVENT_CONTINUOUS_MISSILE = 12;
inline constexpr INT16 EVENT_HARMFUL_AREA = 35;
inline constexpr INT16 EVENT_FIRST_SOURCE = 37;
inline constexpr INT16 EVENT_LAST_SOURCE = 43;
inline constexpr INT16 EVENT_SHAKE_CAMERA = 57;
inline constexpr INT16 EVENT_DELAYED_FIRING = 63;
inline constexpr INT16 EVENT_PARTICLE_BURST = 71;
// An event acts only while nobody is within this distance of its trigger.
inline constexpr float EVENT_QUIET_DISTANCE = 5000.0f;

class TimedEvent
{
  public:
    TimedEvent();
    virtual ~TimedEvent();
    virtual void Update();

    INT16 sKind = -1;
    GameTimer timer;
    GameTimer* m_pCountdown = nullptr; // owned
    Trigger* pOwner = nullptr;
    UINT8 fOneShot = 0;
    UINT8 fDone = 0;

  protected:
    // The door-close event holds its timer while combat runs; true while
    // it is held.
    bool HoldDuringCombat();
    void Act();
};

class ShakeCameraEvent : public TimedEvent
{
  public:
    ~ShakeCameraEvent() override;
    void Update() override;

    ShakeEvent* pShake = nullptr;
    INT32 iStrength = 1;
    UINT8 fFade = 0;
};

extern std::vector<TimedEvent*> glsTimedEvents;

// Appends an event not yet in the list; false when it is there already.
bool AppendTimedEvent(TimedEvent* pEvent);
void RemoveTimedEvent(TimedEvent* pEvent);
bool IsTimedEventListed(const TimedEvent* pEvent);
// Restarts the event's timer and its countdown.
void RestartTimedEvent(TimedEvent* pEvent);
// The trigger's event of that kind (made when missing) with the period,
// restarted and put into the list; null when none can be made.
TimedEvent* StartTriggerEvent(Trigger* pTrigger, INT16 sKind, float flSeconds, bool fOneShot);
// The elapsed part of an event's period, without re-arming its timer.
float TimedEventFraction(const TimedEvent* pEvent);
// Deletes every pending event (the end of a game, tests).
void ClearTimedEvents();

bool CreateShakeCameraEvent(INT32 iStrength, float flPeriodMs, float flCountdownMs, UINT8 ubFade);
void UpdateTimedEvents();
void UpdateWorldTriggers(World* pWorld);
bool IsAnyPropClickableInView(World* pWorld);

// The party camera position of the last check that entered no trigger.
extern float gvLastPositionOutsideTriggers[3];
