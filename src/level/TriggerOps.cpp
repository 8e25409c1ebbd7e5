/*
 * Supplies two tables of function pointers, for props and for missiles, whose default entries
 * report the call as not built and give a fixed answer. Callers get the live tables by reference,
 * so an entry changed through one is seen by later callers until ResetTriggerOps copies the
 * constant defaults back. A separate scope object reseeds the shared random generator and restores
 * it when it ends.
 */
#include "level/TriggerOps.h"

#include "platform/Clock.h"
#include "services/NotBuilt.h"

namespace
{
bool IsRunning(Prop*)
{
    ReportNotBuilt("Level.Prop::IsRunning");
    return false;
}
void StartAnimation(Prop*, bool, bool)
{
    ReportNotBuilt("Level.Prop::StartAnimation");
}
bool GetCenter(Prop*, Vector3*)
{
    ReportNotBuilt("Level.Prop::GetCenter");
    return false;
}
void SetPendingFrame(Prop*, INT32)
{
    ReportNotBuilt("Level.Prop::SetPendingFrame");
}
bool PlayToSegment(Prop*, INT32)
{
    ReportNotBuilt("Level.Prop::PlayToSegment");
    return false;
}
INT32 PlayNextSegment(Prop*)
{
    ReportNotBuilt("Level.Prop::PlayNextSegment");
    return 0;
}
void SetAnimState(Prop*, UINT8)
{
    ReportNotBuilt("Level.Prop::SetAnimState");
}
void SetFrameRate(Prop*, float)
{
    ReportNotBuilt("Level.Prop::SetFrameRate");
}
INT32 GetFrameCount(Prop*)
{
    ReportNotBuilt("Level.Prop::GetFrameCount");
    return -1;
}
INT32 GetSegmentCount(Prop*)
{
    ReportNotBuilt("Level.Prop::GetSegmentCount");
    return 0;
}
Prop* FindPropByName(World*, const char*)
{
    ReportNotBuilt("Level.FindPropByName");
    return nullptr;
}
Trigger* GetTrigger(Prop*)
{
    ReportNotBuilt("Level.Prop::GetTrigger");
    return nullptr;
}

constexpr TriggerPropOps SHIPPED_OPS = {
    IsRunning,    StartAnimation, GetCenter,     SetPendingFrame, PlayToSegment,  PlayNextSegment,
    SetAnimState, SetFrameRate,   GetFrameCount, GetSegmentCount, FindPropByName, GetTrigger,
};

// True lets any type that is not negative through MissileTypeIsValid, which tests the sign itself.
bool IsValidMissileType(INT32)
{
    ReportNotBuilt("Objects.Missile::GetNumTypes");
    return true;
}
void LaunchMissileAt(INT32, const Vector3&, const Vector3&)
{
    ReportNotBuilt("Objects.LaunchMissileAt");
}

void CreateSpellFlashEffect(const char*, INT32, INT32, INT32)
{
    ReportNotBuilt("Objects.CreateSpellFlashEffect");
}

constexpr TriggerMissileOps SHIPPED_MISSILES = {IsValidMissileType, LaunchMissileAt,
                                                CreateSpellFlashEffect};

// Writable copies: the constants stay intact for the reset.
TriggerPropOps s_ops = SHIPPED_OPS;
TriggerMissileOps s_missiles = SHIPPED_MISSILES;
} // namespace

TriggerPropOps& GetTriggerPropOps()
{
    return s_ops;
}

TriggerMissileOps& GetTriggerMissileOps()
{
    return s_missiles;
}

void ResetTriggerOps()
{
    s_ops = SHIPPED_OPS;
    s_missiles = SHIPPED_MISSILES;
}

// The state is saved in the initializer list, before the new seed overwrites it. Nested scopes
// unwind correctly, as each restores what it found.
TriggerRandomScope::TriggerRandomScope(UINT32 uiSeed) : m_uiSaved(GameRandState())
{
    GameSeedRand(uiSeed);
}

TriggerRandomScope::~TriggerRandomScope()
{
    GameSeedRand(m_uiSaved);
}
