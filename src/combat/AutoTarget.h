#pragma once
// Automatic target choice: the ranking of monsters for a member whose
// action needs one, the re-choice of a slot's target, the refresh of every
// member's targets around combat rounds and sight updates, the switch to
// the alternate weapons when nothing is in reach, and whether an action or
// a spell has any target at all.

#include <vector>

#include "combat/SourceTarget.h"
#include "platform/Types.h"

struct MonsterInfoEntry;
struct MonsterGroupEntry;
struct PCItem;

// One candidate of the ranking; only the first three fields decide.
struct AutoTargetCandidate
{
    INT32 iMonsterID = BAD_INDEX;
    UINT32 uiCondition = 0;
    UINT8 fThreat = 0;
    float flDistance = 0.0f;
    INT32 iRangeCategory = -1;
    INT32 iHP = 0;
    UINT8 fSameGroup = 0;
};

// Sorts the candidates best first: lower worst condition, then threats,
// then nearer. Stable, so that ties keep the order of the monster list.
void RankAutoTargets(std::vector<AutoTargetCandidate>* pCandidates);

INT32 GetMonsterIDToAutoTarget(INT32 iSlot, INT32 iPreferredGroup, INT32 iActionSlot);
bool UpdateCharTarget(INT32 iSlot, INT32 iActionSlot, bool fSpeak);
INT32 TrySwapWeaponsForTarget(INT32 iSlot, INT32 iPreferredGroup, INT32 iActionSlot);
void RestoreSwappedWeapons();
void RefreshCombatTargets();
void RefreshAllCharTargets();
bool ActionHasPossibleTarget(INT32 iSlot);
bool SpellHasValidTarget(INT32 iSlot, INT32 iSpell, bool fFriendly);
