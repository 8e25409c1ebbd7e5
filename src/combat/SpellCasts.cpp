#include "combat/SpellCasts.h"

#include "combat/Combat.h"
#include "services/NotBuilt.h"

bool NoSpellCastPending()
{
    ReportNotBuilt("SpellCasts.NoSpellCastPending");
    return true;
}
