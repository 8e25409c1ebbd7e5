#pragma once
// The frame handler of the main game screen and its input: the pump that
// hands queued events to mouse-look, the regions and the key dispatch, the
// mouse-look turn with its smoothing, the idle check and the pending
// portrait-area highlight.

#include "platform/Types.h"

struct InputEvent;

bool MGSPumpInput();
bool MGSMouseLookEvent(const InputEvent& event);
void MGSApplyMouseLook();
// The share of a medium mouse-look turn applied after that many ms.
float MGSMouseLookShare(UINT32 uiElapsed);
void MGSGetMouseLookAccumulators(float* pflTurn, float* pflPitch);
void MGSResetMouseLook();
void MGSUpdateIdle(bool fHadInput);
void MGSApplyHighlightRequest();
bool MGSForwardMouseEvent(const InputEvent& event);
bool MGSPassPortraitClick(const InputEvent& event);

bool MGSSlotOccupied(INT32 iSlot);
// A level camera path is playing.
bool MGSScriptedCameraRuns();
INT32 WorstCondition(INT32 iSlot);
