/*
 * Passes its own routine name to ReportNotBuilt; the slot argument goes unused.
 */
#include "game/ClassAbilities.h"

#include "services/NotBuilt.h"

void CreateAbilityItem(INT32)
{
    ReportNotBuilt("ClassAbilities.CreateAbilityItem");
}
