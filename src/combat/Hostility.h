#pragma once
// Hostility and dispositions. Not built yet: every routine reports so and
// answers none, false or 0.

#include "combat/SourceTarget.h"
#include "platform/Types.h"

struct MonsterInfoEntry;
struct MonsterGroupEntry;

bool CharOrderIsHostile(INT32 iSlot, INT32 iOrder);
void UpdateHostileMonsterCount();
void ProvokeTarget(const Source* pSource, const Target* pTarget);
bool MonsterActionIsHostile(MonsterInfoEntry* pMonster);

// ---- sides of members and monsters
// 2 when both or neither member turned against the party, else 1.
INT32 MemberRelation(INT32 iSlotA, INT32 iSlotB);
// The monster's disposition toward a member (1 hostile, 2 friendly, 0
// neutral), with 1 and 2 exchanged for a member turned against the party.
INT32 MonsterVsCharDisposition(const MonsterInfoEntry* pMonster, INT32 iSlot);
// 0 neutral, 1 opposed, 2 same side.
INT32 MonsterVsMonsterDisposition(const MonsterInfoEntry* pMonster, const MonsterInfoEntry* pOther);
// Spells of spell-table kinds 3 to 7, except spells 3 and 41.
bool SpellIsHostile(INT32 iSpell);
