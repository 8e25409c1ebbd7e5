#pragma once
// What combat needs of its neighbours that neither their modules nor their
// interfaces offer: each of these (but the talk before a fight) reports
// itself as not built under its owner's name and answers none, false or 0.

#include "platform/Types.h"

struct PCRecord;

// ---- the main game screen
void SetInterfaceBusy();
// ---- the game rules
void RememberCompanionFlags();
UINT32 CharAbilityCounter(const PCRecord* pPC, UINT32 uiAbility);
bool CompanionCanLeave(INT32 iSlot);
// ---- the conversation code
bool TalkBeforeFightRequested();
// ---- the level's sound
void ResetSoundOcclusionTimer(UINT32 uiMs);
