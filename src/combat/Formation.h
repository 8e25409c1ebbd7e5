#pragma once
// The party's formation and facing: five quadrants of three places around
// the party's centre, the facing of every member relative to the party
// heading, the party and view headings, and the front, side and back tests
// of members and monsters.
//
// Three formations exist: the party's own (gStatus.Formation, saved), the
// one the player asked for (gXStatus.RequestedFormation) and the one from
// before the combat (gpCombat->SavedFormation).

#include "combat/SourceTarget.h"
#include "game/GameplayInit.h"
#include "platform/Types.h"
#include "world/Vector3.h"

struct MonsterInfoEntry;

inline constexpr INT8 QUADRANT_FRONT = 0;
inline constexpr INT8 QUADRANT_RIGHT = 1;
inline constexpr INT8 QUADRANT_REAR = 2;
inline constexpr INT8 QUADRANT_LEFT = 3;
inline constexpr INT8 QUADRANT_MIDDLE = 4;
inline constexpr INT8 QUADRANT_NONE = -1;
inline constexpr UINT8 FACING_NONE = 4;

// ---- moves within a formation
// Moves one member (quadrant -1 takes it out of the formation).
void SetCharFormationPosition(PartyFormation* pFormation, UINT32 uiChar, INT8 bQuadrant, INT8 bSlot,
                              bool fMessage, bool fCompact, bool fSetFacing);
void CompactQuadrant(PartyFormation* pFormation, INT8 bQuadrant);
// A member joining: the front, the centre or the rear, whichever has room.
void PlaceNewMember(PartyFormation* pFormation, UINT32 uiChar);
// Takes a member out of its place; an entry that names a place the grid does
// not give it is only forgotten.
void TakeOutOfFormation(PartyFormation* pFormation, UINT32 uiChar, bool fMessage);
void MoveCharToQuadrant(PartyFormation* pFormation, UINT32 uiChar, INT8 bQuadrant);
void SwapCharPositions(PartyFormation* pFormation, UINT32 uiChar1, UINT32 uiChar2);
// A member's worst condition changed: the fallen leave, the raised return.
void UpdateFormationForCondition(PartyFormation* pFormation, UINT32 uiChar);
// After a load: the slots nobody occupies leave the formation.
void RemoveAbsentFromFormation(PartyFormation* pFormation);
// The requested formation takes effect; members who cannot act stay put.
void ApplyRequestedFormation(PartyFormation* pRequested, PartyFormation* pParty);

// ---- the party formation and combat
void SaveFormationForCombat();
void RestoreFormationAfterCombat();
// The party formation and, in combat, the one from before it follow the
// member's condition.
void RefreshFormationForCondition(INT32 iSlot);
// Out of combat the requested formation is the party's own.
void SyncRequestedFormation();
bool CharIsAbleToAct(UINT32 uiChar);

// ---- headings (whole degrees 0..359)
void SetPartyFacing(INT32 iSlot);
void SetPartyHeading(UINT32 uiDegrees);
void SetViewHeading(UINT32 uiDegrees, bool fSmooth);
void SyncPartyHeadingWithCamera();

// ---- facing toward targets and the facing tests
UINT32 QuadrantFacing(UINT32 uiChar, UINT32 uiOther);
void FaceCharTowardTarget(UINT32 uiChar, const Target* pTarget);
void FaceCharTowardChar(UINT32 uiChar, UINT32 uiOther);
void FaceCharTowardMonster(UINT32 uiChar, const MonsterInfoEntry* pMonsterInfo);
bool IsCharFacingChar(UINT32 uiChar, UINT32 uiOther);
bool IsCharFacingMonster(UINT32 uiChar, const MonsterInfoEntry* pMonsterInfo);
bool IsCharBehindChar(UINT32 uiAttacker, UINT32 uiDefender);
bool IsMonsterBehindChar(const MonsterInfoEntry* pMonsterInfo, UINT32 uiChar);
bool IsMonsterFacingParty(const MonsterInfoEntry* pMonsterInfo);
bool IsMonsterFacingMonster(const MonsterInfoEntry* pMonsterInfo, const MonsterInfoEntry* pOther);
bool IsMonsterFacingPoint(const MonsterInfoEntry* pMonsterInfo, const Vector3& position);
bool IsPartyBehindMonster(const MonsterInfoEntry* pMonsterInfo);
bool IsMonsterBehindMonster(const MonsterInfoEntry* pMonsterInfo, const MonsterInfoEntry* pOther);
// 0 front, 1 right, 2 rear, 3 left of the party heading.
UINT32 MonsterSectorFromParty(const Vector3& position);
// The sector of a heading in whole degrees against a party heading.
UINT32 SectorOfHeading(INT32 iDegrees, UINT32 uiPartyHeading);
