#pragma once
// The actions a trigger runs once Trigger::Fire has chosen its current
// action: the special handlers of switch and invisible triggers, then the
// general handler of every action number 0 to 75.

#include "platform/Types.h"

class Trigger;

inline constexpr INT16 TRIGGER_ACTION_COUNT = 76;

// What a handler did: finished (Trigger::Finish follows), found nothing to
// do, or passed the action on to the general handler.
enum class ActionResult
{
    Finished,
    FinishedKeepState, // finished without changing the state variable
    Nothing,
    PassOn,
};

// The special handler of the trigger's kind for its current action.
ActionResult RunSpecialAction(Trigger* pTrigger, INT32 iValue);
// The general handler of the current action.
ActionResult RunGeneralAction(Trigger* pTrigger, INT32 iValue);
// Whether the kind has a special handler for the action.
bool HasSpecialAction(INT32 iKind, INT16 sAction);

// One missile from the trigger, as action 12 and its timed event launch it.
void LaunchTriggerMissile(const Trigger* pTrigger);
// Switches the lights named by the trigger's recipients: 0 toggle, 1 on,
// 2 off; whether one was found.
bool SwitchNamedLights(const Trigger* pTrigger, INT32 iMode);

// The text the party gets when a locked door is used without its key.
inline constexpr const char* MISSING_KEY_TEXT = "Your party doesn't have required key.";
