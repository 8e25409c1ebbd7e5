#include "combat/SpellCasts.h"

#include "combat/Combat.h"
#include "services/NotBuilt.h"

bool NoSpellCastPending()
{
    ReportNotBuilt("SpellCasts.NoSpellCastPending");
    return true;
}

bool SpellCastableNow([[maybe_unused]] INT32 iSlot, [[maybe_unused]] INT32 iSpell)
{
    ReportNotBuilt("SpellCasts.SpellCastableNow");
    return false;
}

INT32 StartCharSpell([[maybe_unused]] INT32 iSlot, [[maybe_unused]] INT32 iSpell,
                     [[maybe_unused]] INT32 iPower, UINT32* puiCost)
{
    ReportNotBuilt("SpellCasts.StartCharSpell");
    if (puiCost != nullptr)
        *puiCost = 0;
    return 0;
}

bool StartMonsterSpell([[maybe_unused]] MonsterInfoEntry* pMonster)
{
    ReportNotBuilt("SpellCasts.StartMonsterSpell");
    return false;
}
