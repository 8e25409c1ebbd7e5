#pragma once
// The operations of modules built apart from the triggers that trigger
// actions call: props and missiles. Until those modules offer them, each
// entry reports not built and answers none. Tests put recording stand-ins
// here.

#include "platform/Types.h"
#include "world/Vector3.h"

class Prop;
class Trigger;
struct World;

struct TriggerPropOps
{
    // The prop's running byte: its animation advances.
    bool (*IsRunning)(Prop* pProp);
    void (*StartAnimation)(Prop* pProp, bool fRun, bool fSetStart);
    bool (*GetCenter)(Prop* pProp, Vector3* pCenter);
    void (*SetPendingFrame)(Prop* pProp, INT32 iFrame);
    bool (*PlayToSegment)(Prop* pProp, INT32 iSegment);
    INT32 (*PlayNextSegment)(Prop* pProp);
    void (*SetAnimState)(Prop* pProp, UINT8 ubState);
    void (*SetFrameRate)(Prop* pProp, float flFramesPerSecond);
    // -1 without an animated object.
    INT32 (*GetFrameCount)(Prop* pProp);
    INT32 (*GetSegmentCount)(Prop* pProp);
    Prop* (*FindPropByName)(World* pWorld, const char* zName);
    Trigger* (*GetTrigger)(Prop* pProp);
};

// The missile table and launches.
struct TriggerMissileOps
{
    // Whether the missile table has that type; true while no table is built
    // to judge it.
    bool (*IsValidType)(INT32 iType);
    // LaunchMissileAt with speed 0, launch word 1, remove when done, range
    // 50000.
    void (*LaunchAt)(INT32 iType, const Vector3& from, const Vector3& to);
    // The spell flash effect of that name (the teleport's "set_portal").
    void (*CreateSpellFlashEffect)(const char* zName, INT32 iValue1, INT32 iValue2,
                                   INT32 iValue3);
};

// The operations in use; Reset puts the shipped ones back.
TriggerPropOps& GetTriggerPropOps();
TriggerMissileOps& GetTriggerMissileOps();
void ResetTriggerOps();

inline bool MissileTypeIsValid(INT32 iType)
{
    return iType >= 0 && GetTriggerMissileOps().IsValidType(iType);
}

// Draws the game's random numbers from a seed of its own while it lives,
// and puts the shared sequence back where it was afterwards.
class TriggerRandomScope
{
  public:
    explicit TriggerRandomScope(UINT32 uiSeed);
    ~TriggerRandomScope();
    TriggerRandomScope(const TriggerRandomScope&) = delete;
    TriggerRandomScope& operator=(const TriggerRandomScope&) = delete;

  private:
    UINT32 m_uiSaved;
};
