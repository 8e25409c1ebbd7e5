#pragma once
// Weapon attacks, hands and swings. Not built yet: every routine reports so and
// answers none, false or 0.

#include "combat/SourceTarget.h"
#include "platform/Types.h"

struct MonsterInfoEntry;
struct MonsterGroupEntry;

INT32 FirstAttackHand(INT32 iSlot);
INT32 ReduceAttackCycle(INT32 iCycle);

// ---- what the orders of party members and monsters call ----------------------------
bool CharHasAttackHand(INT32 iSlot);
bool CanSpecialAttack(INT32 iSlot);
bool CanProtect(INT32 iSlot);
// Starts the member's weapon attack in a mode (-1 normal, 3 special).
bool BeginCharWeaponAttack(INT32 iSlot, INT32 iMode);
// The attack's status: 2 in progress, 3 completed.
UINT32 ResolveCharWeaponAttack(INT32 iSlot);
void PrepareCharAttacks(INT32 iSlot);
bool StartCharProtect(INT32 iSlot);
void SetPartyFacing(INT32 iSlot);
void FacePartyTowardTarget(const Target* pTarget);
bool BeginMonsterAttack(MonsterInfoEntry* pMonster);
UINT32 ContinueMonsterAttack(MonsterInfoEntry* pMonster);
bool StartMonsterProtect(MonsterInfoEntry* pMonster);
