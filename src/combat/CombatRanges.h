#pragma once
// Combat ranges and reach: the range categories of attacks, spells and
// items with their distances, the reach tests of members and monsters
// (sight, the line their attack needs, the distance and, at short range,
// the party members standing between), the nearest-target searches and the
// formation rows.

#include "combat/SourceTarget.h"
#include "platform/Types.h"
#include "world/Vector3.h"

struct MonsterInfoEntry;
struct MonsterGroupEntry;
struct MonsterDBRecord;
struct PCRecord;
class Monster;

inline constexpr INT32 RANGE_NONE = -1;
inline constexpr INT32 RANGE_MELEE = 0;
inline constexpr INT32 RANGE_SHORT = 1;
inline constexpr INT32 RANGE_LONG = 2;
inline constexpr INT32 RANGE_EXTREME = 3;

inline constexpr INT32 HAND_ANY = 2;

// Line kinds of a monster's sight records.
inline constexpr INT32 LINE_TRACE_CLEAR = 0;
inline constexpr INT32 LINE_MISSILE = 1;
inline constexpr INT32 LINE_NO_WALL = 2;
inline constexpr INT32 LINE_SPELL = 3;

inline constexpr float NO_TARGET_DISTANCE = 999999.0f;

float CalcRangeDistance(INT32 iCategory);
float CalcRangeDistanceForSource(INT32 iCategory, const Source* pSource);
float CalcRangeDistanceWithPartyRadius(INT32 iCategory);
float MaxCombatRangeDistance();
float LongRangeDistance();
// 0 for categories 0 and 1, 1 for 2 and 3; other values unchanged.
INT32 RangeClass(INT32 iCategory);

INT32 GetCharAttackRange(const PCRecord* pPC, INT32 iHand);
INT32 CharMaxAttackRange(const PCRecord* pPC);
// The category of the member's order of a kind (ORDER_KIND_*) with a hand.
INT32 CharOrderRangeCategory(INT32 iSlot, INT32 iKind, INT32 iHand);

bool CharCanReachTarget(INT32 iSlot, INT32 iHand, MonsterInfoEntry* pMonster, INT32 iKind,
                        bool fQuote);
bool CharCanReachActionTarget(INT32 iSlot, INT32 iHand, INT32 iKind);
bool CharCanReachMember(INT32 iSlot, INT32 iHand, INT32 iOther, INT32 iKind);
bool CharCanReachGroup(INT32 iSlot, INT32 iGroupID, INT32 iKind, bool fQuote);
bool CharHasTargetInReach(INT32 iSlot, INT32 iKind, bool fMembersOnly, bool fSameSide);
INT32 RandomMemberInReach(INT32 iSlot, INT32 iRelation);

INT32 MonsterActionRangeCategory(MonsterInfoEntry* pMonster, const MonsterDBRecord* pSpecies,
                                 UINT32 uiAttack);
INT32 MonsterLineKindForRange(const MonsterInfoEntry* pMonster, INT32 iCategory);
INT32 MonsterActionLineKind(MonsterInfoEntry* pMonster, const MonsterDBRecord* pSpecies,
                            UINT32 uiAttack);
bool MonsterAttackReachesMember(MonsterInfoEntry* pMonster, const MonsterDBRecord* pSpecies,
                                UINT32 uiAttack, INT32 iSlot);
bool MonsterAttackReachesMonster(MonsterInfoEntry* pMonster, const MonsterDBRecord* pSpecies,
                                 UINT32 uiAttack, MonsterInfoEntry* pOther);
bool MonsterAttackInRange(MonsterInfoEntry* pMonster, const MonsterDBRecord* pSpecies,
                          UINT32 uiAttack, const Target* pTarget);
bool MonsterHasTargetInReach(MonsterInfoEntry* pMonster, UINT32 uiAttack, bool fSameSide);
INT32 SpeciesMaxAttackRange(const MonsterDBRecord* pSpecies, bool fShortOnly);
INT32 MonsterMaxAttackRange(MonsterInfoEntry* pMonster, bool fAnyUse, INT32* piLineKind);
bool SourceReachesTarget(const Source* pSource, const Target* pTarget);

// Fills the target with the nearest thing the monster opposes whose record
// passes the VisibilityFlag kind; the distance, NO_TARGET_DISTANCE for none.
float NearestTarget(MonsterInfoEntry* pMonster, INT32 iVisibilityKind, Target* pTarget);
INT32 NearestGroupMember(MonsterInfoEntry* pMonster, INT32 iGroupID, INT32 iVisibilityKind);

// ---- formation
INT32 FormationRows(INT32 iSlot, const MonsterInfoEntry* pMonster);
INT32 ApplyFormationRows(const MonsterInfoEntry* pMonster, INT32 iSlot, INT32 iCategory);
bool MembersApart(INT32 iSlotA, INT32 iSlotB);
bool QuadrantHasBlocker(INT32 iQuadrant);

void AttackStartOffset(Monster* pMonster, INT32 iLineKind, Vector3* pOffset);
void SetUpMonsterFireLines(MonsterInfoEntry* pMonster, const MonsterDBRecord* pSpecies);
float PathBudgetLeft(float flBudget, float flPathLength, INT32 iCount);
