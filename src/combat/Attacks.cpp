#include "combat/Attacks.h"

#include "combat/Combat.h"
#include "services/NotBuilt.h"

INT32 FirstAttackHand([[maybe_unused]] INT32 iSlot)
{
    ReportNotBuilt("Attacks.FirstAttackHand");
    return BAD_INDEX;
}

INT32 ReduceAttackCycle(INT32 iCycle)
{
    ReportNotBuilt("Attacks.ReduceAttackCycle");
    return iCycle;
}

// The attack rules are not built: no hand can attack and no attack starts,
// so orders that need one fall back as an impossible order does.
bool CharHasAttackHand([[maybe_unused]] INT32 iSlot)
{
    ReportNotBuilt("Attacks.CharHasAttackHand");
    return false;
}

bool CanSpecialAttack([[maybe_unused]] INT32 iSlot)
{
    ReportNotBuilt("Attacks.CanSpecialAttack");
    return false;
}

bool CanProtect([[maybe_unused]] INT32 iSlot)
{
    ReportNotBuilt("Attacks.CanProtect");
    return false;
}

bool BeginCharWeaponAttack([[maybe_unused]] INT32 iSlot, [[maybe_unused]] INT32 iMode)
{
    ReportNotBuilt("Attacks.BeginCharWeaponAttack");
    return false;
}

UINT32 ResolveCharWeaponAttack([[maybe_unused]] INT32 iSlot)
{
    ReportNotBuilt("Attacks.ResolveCharWeaponAttack");
    return COMBAT_ACTION_COMPLETED;
}

void PrepareCharAttacks([[maybe_unused]] INT32 iSlot)
{
    ReportNotBuilt("Attacks.PrepareCharAttacks");
}

bool StartCharProtect([[maybe_unused]] INT32 iSlot)
{
    ReportNotBuilt("Attacks.StartCharProtect");
    return false;
}

void SetPartyFacing([[maybe_unused]] INT32 iSlot)
{
    ReportNotBuilt("Attacks.SetPartyFacing");
}

void FacePartyTowardTarget([[maybe_unused]] const Target* pTarget)
{
    ReportNotBuilt("Attacks.FacePartyTowardTarget");
}

bool BeginMonsterAttack([[maybe_unused]] MonsterInfoEntry* pMonster)
{
    ReportNotBuilt("Attacks.BeginMonsterAttack");
    return false;
}

UINT32 ContinueMonsterAttack([[maybe_unused]] MonsterInfoEntry* pMonster)
{
    ReportNotBuilt("Attacks.ContinueMonsterAttack");
    return COMBAT_ACTION_COMPLETED;
}

bool StartMonsterProtect([[maybe_unused]] MonsterInfoEntry* pMonster)
{
    ReportNotBuilt("Attacks.StartMonsterProtect");
    return false;
}
