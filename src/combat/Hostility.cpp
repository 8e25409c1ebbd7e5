#include "combat/Hostility.h"

#include "combat/Combat.h"
#include "combat/CombatSupport.h"
#include "game/MonsterManager.h"
#include "objects/SpellTable.h"
#include "services/NotBuilt.h"

bool CharOrderIsHostile([[maybe_unused]] INT32 iSlot, [[maybe_unused]] INT32 iOrder)
{
    ReportNotBuilt("Hostility.CharOrderIsHostile");
    return false;
}

void UpdateHostileMonsterCount()
{
    ReportNotBuilt("Hostility.UpdateHostileMonsterCount");
}

void ProvokeTarget([[maybe_unused]] const Source* pSource, [[maybe_unused]] const Target* pTarget)
{
    ReportNotBuilt("Hostility.ProvokeTarget");
}

bool MonsterActionIsHostile([[maybe_unused]] MonsterInfoEntry* pMonster)
{
    ReportNotBuilt("Hostility.MonsterActionIsHostile");
    return false;
}

// ---- sides of members and monsters ----------------------------------------------------------

namespace
{
constexpr UINT32 SPECIES_NEUTRAL_TO_ALL = 548;
constexpr INT32 RELATION_OPPOSED = 1;
constexpr INT32 RELATION_SAME = 2;

bool CharTurned(INT32 iSlot)
{
    const PCRecord* pPC = OccupiedChar(iSlot);
    return pPC != nullptr && CharHasCondition(pPC, COND_TURNED);
}
} // namespace

INT32 MemberRelation(INT32 iSlotA, INT32 iSlotB)
{
    return CharTurned(iSlotA) == CharTurned(iSlotB) ? RELATION_SAME : RELATION_OPPOSED;
}

INT32 MonsterVsCharDisposition(const MonsterInfoEntry* pMonster, INT32 iSlot)
{
    if (pMonster == nullptr)
        return DISP_NEUTRAL;
    const UINT8 ubDisposition = pMonster->ubDisposition;
    if (!CharTurned(iSlot) || ubDisposition == DISP_NEUTRAL)
        return ubDisposition;
    return ubDisposition == DISP_HOSTILE ? DISP_FRIENDLY : DISP_HOSTILE;
}

INT32 MonsterVsMonsterDisposition(const MonsterInfoEntry* pMonster, const MonsterInfoEntry* pOther)
{
    if (pMonster == nullptr || pOther == nullptr)
        return DISP_NEUTRAL;
    if (pMonster->uiSpecies == SPECIES_NEUTRAL_TO_ALL ||
        pOther->uiSpecies == SPECIES_NEUTRAL_TO_ALL || pMonster->ubDisposition == DISP_NEUTRAL ||
        pOther->ubDisposition == DISP_NEUTRAL)
        return DISP_NEUTRAL;
    if (pMonster->ubDisposition == pOther->ubDisposition)
        return RELATION_SAME;
    const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
    const MonsterDBRecord* pOtherSpecies = MonsterDBFromInfo(pOther);
    if (pSpecies != nullptr && pOtherSpecies != nullptr && pSpecies->iAlliedFaction != 0 &&
        pSpecies->iAlliedFaction == pOtherSpecies->iAlliedFaction)
        return MonsterHasCondition(pMonster, COND_TURNED) !=
                       MonsterHasCondition(pOther, COND_TURNED)
                   ? RELATION_OPPOSED
                   : DISP_NEUTRAL;
    return RELATION_OPPOSED;
}

bool SpellIsHostile(INT32 iSpell)
{
    constexpr INT32 FIRST_HOSTILE_KIND = 3;
    constexpr INT32 LAST_HOSTILE_KIND = 7;
    if (iSpell == 3 || iSpell == 41)
        return false;
    const INT32 iKind = GetSpellTableKind(iSpell, false);
    return iKind >= FIRST_HOSTILE_KIND && iKind <= LAST_HOSTILE_KIND;
}
