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
// The party's view of the monster as the sight passes left it: the sight test
// succeeded; the party's line to it is clear; it is within viewing distance.
bool MonsterRecordSightedByParty(INT32 iGameplayId);
bool MonsterRecordVisibleToParty(INT32 iGameplayId);
bool MonsterRecordWithinViewingDistance(INT32 iGameplayId);
bool GameInCombatMode();
bool GamePartyMovementMode();
// The editor that places monsters by hand is running.
bool GamePlacementEditorActive();

// ---- what the monster scripts and services read and ask of the records
class Monster;
struct NPCNode;
// The movement mode (1: the monster never turns to face); -1 without a record.
INT32 MonsterRecordMoveMode(INT32 iGameplayId);
// The sight code's flags: it sees the party; the party has spotted it.
bool MonsterRecordSeesParty(INT32 iGameplayId);
bool MonsterRecordSeenByParty(INT32 iGameplayId);
// Its species hides until spotted.
bool MonsterRecordCamouflaged(INT32 iGameplayId);
// The monster's NPC (null for a monster that is none) and an NPC by id.
NPCNode* MonsterRecordNPC(INT32 iGameplayId);
NPCNode* NPCFromID(INT32 iNPCId);
// The disposition of the monster's group; false without one.
bool MonsterRecordSetGroupDisposition(INT32 iGameplayId, UINT8 ubDisposition);
// The group of the species turns hostile (and enters combat).
void SpeciesGroupTurnsHostile(UINT32 uiSpecies, bool fEnterCombat);
void MonsterRecordSetLookAbout(INT32 iGameplayId, UINT8 ubFrequency);
void MonsterRecordTurnCameraTo(INT32 iGameplayId);
// A condition from no one (an empty source).
void MonsterRecordAddCondition(INT32 iGameplayId, UINT32 uiCondition, UINT32 uiDuration);
// The 3D object of a monster id; null for none.
Monster* Monster3DOfID(INT32 iGameplayId);
