/*
 * Fills the function tables through which props drive triggers, and triggers drive props and
 * launch missiles. Small adapters in the unnamed namespace turn a table call into a call on the
 * real object; most pass their pointers on unchecked, so callers hand in live objects.
 * InstallPropTriggerLinks has to run before the tables are used for real work, and
 * RemovePropTriggerLinks undoes it.
 */
#include "level/PropTriggerLinks.h"

#include "level/Prop.h"
#include "level/Trigger.h"
#include "level/TriggerOps.h"
#include "level/TriggerVariables.h"
#include "objects/Missile.h"
#include "objects/MissileTable.h"
#include "objects/Spell.h"

namespace
{
// How a trigger launches its missiles: at the table's own speed, as a
// launch that removes the missile when it ends, over the longest range.
constexpr float TRIGGER_MISSILE_SPEED = 0.0f;
constexpr INT32 TRIGGER_MISSILE_LAUNCH_WORD = 1;
constexpr float TRIGGER_MISSILE_RANGE = 50000.0f;

// ---- what props ask of their triggers
bool LoadLevelTrigger(FileHandle hFile, World* pWorld, Trigger** ppTrigger)
{
    return Trigger::CreateAndLoadLevelTrigger(hFile, pWorld, ppTrigger);
}

// The representation kind and the prop pointer are set together, because the kind tells which
// representation pointer is the one in use.
void AttachToProp(Trigger* pTrigger, Prop* pProp)
{
    pTrigger->m_bRepType = TRIGGER_REP_PROP;
    pTrigger->m_pProp = pProp;
}

bool Describe(Trigger* pTrigger, PropTriggerView* pOut)
{
    if (pTrigger == nullptr || pOut == nullptr)
        return false;
    // The answer is built in a local and copied out last, so *pOut stays untouched on false.
    // Without a door record the two door fields keep the view's defaults.
    PropTriggerView view;
    view.uiFlags = pTrigger->ulFlags;
    view.iAction = pTrigger->sActionA;
    view.iType = pTrigger->iKind;
    if (const DoorActionData* pDoor = pTrigger->Door())
    {
        view.fDoor = true;
        view.uiDoorFlags = pDoor->ubFlags;
    }
    // LOCK_NONE gives false whatever fOpened says. Trigger::Unlock turns this false by setting
    // fOpened, and Trigger::ResetLock clears fOpened again.
    view.fLockOrTrapSet = pTrigger->lock.iKind != LOCK_NONE && pTrigger->lock.fOpened == 0;
    view.flMinRange = pTrigger->flInnerRadius;
    view.flMaxRange = pTrigger->flRadius;
    *pOut = view;
    return true;
}

void Fire(Trigger* pTrigger, INT32 iArgument)
{
    pTrigger->Fire(iArgument);
}

void FireRecipientsOnRelease(Trigger* pTrigger)
{
    pTrigger->FireRecipientsOnRelease();
}

void ClearUseHandled()
{
    // Trigger::ShowNoEffectMessage stays silent while this flag is set, so it has to be cleared
    // before a new use can report having no effect.
    gfTriggerUseHandled = false;
}

void ShowNoEffectMessage(Trigger* pTrigger)
{
    pTrigger->ShowNoEffectMessage();
}

void UseDoor(Trigger* pTrigger)
{
    pTrigger->UseDoor();
}

// The trigger already knows its prop (AttachToProp runs first).
void DefineSegmentVariablesOfProp(Trigger* pTrigger, Prop*)
{
    DefineSegmentVariables(pTrigger);
}

// ---- what triggers ask of their props
bool IsRunning(Prop* pProp)
{
    return pProp->Rep()->fRunning != 0;
}

void StartAnimation(Prop* pProp, bool fRun, bool fSetStart)
{
    pProp->StartAnimation(fRun, fSetStart);
}

// False when the prop has no frame to take a box from.
bool GetCenter(Prop* pProp, Vector3* pCenter)
{
    // The corners serve only as a test that bounds exist and are then dropped; on false *pCenter
    // is left as it was.
    Vector3 lo(0, 0, 0), hi(0, 0, 0);
    if (!pProp->GetBounds(&lo, &hi))
        return false;
    *pCenter = pProp->GetCenter();
    return true;
}

void SetPendingFrame(Prop* pProp, INT32 iFrame)
{
    pProp->SetPendingFrame(iFrame);
}

bool PlayToSegment(Prop* pProp, INT32 iSegment)
{
    return pProp->PlayToSegment(iSegment);
}

INT32 PlayNextSegment(Prop* pProp)
{
    return pProp->PlayNextSegment();
}

void SetAnimState(Prop* pProp, UINT8 ubState)
{
    pProp->SetAnimState(ubState);
}

void SetFrameRate(Prop* pProp, float flFramesPerSecond)
{
    pProp->SetFrameRate(flFramesPerSecond);
}

INT32 GetFrameCount(Prop* pProp)
{
    return pProp->GetFrameCount();
}

INT32 GetSegmentCount(Prop* pProp)
{
    return static_cast<INT32>(pProp->Rep()->segments.size());
}

Prop* FindPropOfWorld(World* pWorld, const char* zName)
{
    return FindPropByName(pWorld, zName);
}

Trigger* GetTrigger(Prop* pProp)
{
    return pProp->GetTrigger();
}

// ---- the missiles and spell effects that triggers set off
bool IsValidMissileType(INT32 iType)
{
    // FinishRecord in Trigger.cpp makes the same table lookup for continuous missiles.
    return MissileTableEntry(iType) != nullptr;
}

void LaunchAt(INT32 iType, const Vector3& from, const Vector3& to)
{
    LaunchMissileAt(iType, from, to, TRIGGER_MISSILE_SPEED, TRIGGER_MISSILE_LAUNCH_WORD, true,
                    TRIGGER_MISSILE_RANGE);
}

void FlashEffect(const char* zName, INT32 iValue1, INT32 iValue2, INT32 iValue3)
{
    CreateSpellFlashEffect(zName, iValue1, iValue2, iValue3);
}
} // namespace

void InstallPropTriggerLinks()
{
    PropTriggerHooks& hooks = GetPropTriggerHooks();
    hooks.LoadLevelTrigger = LoadLevelTrigger;
    hooks.AttachToProp = AttachToProp;
    hooks.Describe = Describe;
    hooks.Fire = Fire;
    hooks.FireRecipientsOnRelease = FireRecipientsOnRelease;
    hooks.ClearUseHandled = ClearUseHandled;
    hooks.ShowNoEffectMessage = ShowNoEffectMessage;
    hooks.UseDoor = UseDoor;
    hooks.FindDoorTriggerOfProp = FindDoorTriggerOfProp;
    hooks.DefineSegmentVariables = DefineSegmentVariablesOfProp;

    // The entries are matched by position, so their order must follow the members of
    // TriggerPropOps. GetFrameCount and GetSegmentCount share one signature: swapped, they would
    // still compile and give wrong answers.
    GetTriggerPropOps() = TriggerPropOps{
        IsRunning,     StartAnimation,  GetCenter,       SetPendingFrame,
        PlayToSegment, PlayNextSegment, SetAnimState,    SetFrameRate,
        GetFrameCount, GetSegmentCount, FindPropOfWorld, GetTrigger,
    };
    GetTriggerMissileOps() = TriggerMissileOps{IsValidMissileType, LaunchAt, FlashEffect};
}

void RemovePropTriggerLinks()
{
    // A fresh table replaces all the prop-side hooks at once; the trigger-side tables are left to
    // ResetTriggerOps.
    GetPropTriggerHooks() = PropTriggerHooks{};
    ResetTriggerOps();
}
