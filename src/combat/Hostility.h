#pragma once
// Hostility and dispositions: every monster and group stands neutral (0),
// hostile (1) or friendly (2) toward the party. These rules keep a group and
// its members alike, spread a change to linked and allied groups, count the
// hostile monsters that keep combat going, say which actions are hostile
// acts, turn a group against whoever attacks it, and answer how creatures
// stand toward each other. Condition 13 puts a creature on the other side.

#include <vector>

#include "combat/SourceTarget.h"
#include "platform/Types.h"

struct MonsterInfoEntry;
struct MonsterGroupEntry;
struct PCRecord;
struct CharOrder;

// The disposition a group takes toward a source acting against it, 0 none.
UINT8 GetOppositeDisposition(const Source* pSource);
// Turns the group of a struck monster, or a targeted group, against the
// source; the group enters combat.
void MakeTargetHostile(const Source* pSource, const Target* pTarget);
void MakeTargetsHostile(const Source* pSource, const std::vector<UINT32>& monsterIDs);
void MakeGroupHostile(MonsterGroupEntry* pGroup, UINT8 ubDisposition, bool fAllies);
void MakeGroupIDHostile(INT32 iGroupID, UINT8 ubDisposition, bool fAllies);
void SetMonsterDisposition(MonsterInfoEntry* pMonster, UINT8 ubDisposition);
// The allied-group step of MakeGroupHostile alone.
void SpreadHostilityToAllies(MonsterGroupEntry* pGroup);
void UpdateHostileMonsterCount();
// The monsters in combat under condition 13 at the last count.
UINT32 TurnedMonstersInCombat();

bool CharActionIsHostile(const PCRecord* pPC, INT32 iActionKind, INT32 iSpell,
                         const CharOrder* pAction);
bool MonsterActionIsHostile(INT32 iActionKind, INT32 iSpell);
// Spells of spell-table kinds 3 to 7, except spells 3 and 41.
bool SpellIsHostile(INT32 iSpell);
bool CombatBeforeFirstRound();

// ---- what the orders and actions ask
// The member's current order of that code is a hostile act.
bool CharOrderIsHostile(INT32 iSlot, INT32 iOrder);
// The monster's chosen combat action is a hostile act.
bool MonsterActionIsHostile(MonsterInfoEntry* pMonster);
void ProvokeTarget(const Source* pSource, const Target* pTarget);

// ---- sides of members and monsters
// 2 when both or neither member turned against the party, else 1.
INT32 MemberRelation(INT32 iSlotA, INT32 iSlotB);
inline INT32 CharVsCharDisposition(INT32 iSlotA, INT32 iSlotB)
{
    return MemberRelation(iSlotA, iSlotB);
}
// The monster's disposition toward a member (1 hostile, 2 friendly, 0
// neutral), with 1 and 2 exchanged for a member turned against the party.
INT32 MonsterVsCharDisposition(const MonsterInfoEntry* pMonster, INT32 iSlot);
// 0 neutral, 1 opposed, 2 same side.
INT32 MonsterVsMonsterDisposition(const MonsterInfoEntry* pMonster, const MonsterInfoEntry* pOther);
