#include "combat/SpellEffects.h"

#include "combat/Combat.h"
#include "services/NotBuilt.h"

void EndCombatSpellEffects()
{
    ReportNotBuilt("SpellEffects.EndCombatSpellEffects");
}
