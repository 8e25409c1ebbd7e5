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
