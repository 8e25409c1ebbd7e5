#include "combat/Targeting.h"

#include "combat/Combat.h"
#include "services/NotBuilt.h"

void ClearAllTargetIndicators()
{
    ReportNotBuilt("Targeting.ClearAllTargetIndicators");
}

void SetTargetingMode([[maybe_unused]] INT32 iMode)
{
    ReportNotBuilt("Targeting.SetTargetingMode");
}

bool TargetingPending()
{
    ReportNotBuilt("Targeting.TargetingPending");
    return false;
}

bool CharTargetIsOK([[maybe_unused]] INT32 iSlot, [[maybe_unused]] INT32 iOrder)
{
    ReportNotBuilt("Targeting.CharTargetIsOK");
    return false;
}

INT32 UpdateCharTarget([[maybe_unused]] INT32 iSlot)
{
    ReportNotBuilt("Targeting.UpdateCharTarget");
    return 0;
}
