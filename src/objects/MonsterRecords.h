#pragma once
// What the 3D monster reads and asks of its gameplay record and of the game
// state, found through the gameplay id.

#include <string>

#include "platform/Types.h"

// Whether a gameplay record of that id exists.
bool MonsterRecordExists(INT32 iGameplayId);
bool MonsterRecordMotionless(INT32 iGameplayId);
// The species number, 0 without a record.
UINT32 MonsterRecordSpecies(INT32 iGameplayId);
bool MonsterRecordConditionActive(INT32 iGameplayId, UINT32 uiCondition);
UINT32 MonsterRecordWorstCondition(INT32 iGameplayId);
// The display name in UTF-8 (the name of the definition when no record).
std::string MonsterRecordName(INT32 iGameplayId, const char* zFallback);
// Takes the creature out of play, its 3D object left to the caller.
void MonsterRecordRemoveFromPlay(INT32 iGameplayId);
// A species that hides (camouflage) shows only once the party spotted it;
// false without a record.
bool MonsterRecordHidesUntilSpotted(INT32 iGameplayId);
bool MonsterRecordSpottedByParty(INT32 iGameplayId);
bool GameInCombatMode();
bool GamePartyMovementMode();
// The editor that places monsters by hand is running.
bool GamePlacementEditorActive();
