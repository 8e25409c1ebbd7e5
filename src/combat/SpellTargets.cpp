#include "combat/SpellTargets.h"

#include "combat/CombatSupport.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "objects/SpellTable.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "services/NotBuilt.h"
#include "sr/srAssert.h"

namespace
{
constexpr UINT32 WORST_CONDITION_BOUND = 18;
constexpr INT32 SPELL_STAYS_A = 3;
constexpr INT32 SPELL_STAYS_B = 41;

void BecomeCharacter(INT32 iSlot, Source* pSource)
{
    const Source previous = *pSource;
    SetSourceCharacter(iSlot, pSource);
    pSource->fFromBody = 1;
    pSource->fReflection = previous.fReflection;
}

bool BecomeMonster(INT32 iMonsterID, Source* pSource)
{
    const MonsterInfoEntry* pMonster =
        MonsterInfoFromID(__LINE__, __FILE__, UINT32(iMonsterID), false);
    if (pMonster == nullptr)
        return false;
    const Source previous = *pSource;
    SetSourceMonster(pMonster, pSource);
    pSource->fFromBody = 1;
    pSource->fReflection = previous.fReflection;
    return true;
}

INT32 FirstAbleMember()
{
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
    {
        if (CharLivesBelow(OccupiedChar(iSlot), WORST_CONDITION_BOUND))
            return iSlot;
    }
    return BAD_INDEX;
}

UINT32 CasterGroup(const Source& caster)
{
    const MonsterInfoEntry* pMonster =
        MonsterInfoFromID(__LINE__, __FILE__, UINT32(caster.iMonsterID), false);
    return pMonster != nullptr ? pMonster->uiGroupID : 0;
}

// The caster as the one target of its own spell.
bool TargetCaster(const Source& caster, Target* pTarget, bool fWholeSide)
{
    Target target;
    if (caster.iType == SOURCE_TYPE_CHAR)
    {
        target.iType = fWholeSide ? TARGET_TYPE_PARTY : TARGET_TYPE_CHAR;
        target.iChar = fWholeSide ? BAD_INDEX : caster.iChar;
    }
    else if (caster.iType == SOURCE_TYPE_MONSTER)
    {
        target.iType = fWholeSide ? TARGET_TYPE_GROUP : TARGET_TYPE_MONSTER;
        target.iMonsterID = caster.iMonsterID;
        target.iGroupID = fWholeSide ? INT32(CasterGroup(caster)) : BAD_INDEX;
    }
    else
        return false;
    *pTarget = target;
    return true;
}

// Single-target and group spells: caster and target change roles.
bool SwapRoles(Source* pSource, Target* pTarget)
{
    const Source caster = *pSource;
    switch (pTarget->iType)
    {
    case TARGET_TYPE_CHAR:
    case TARGET_TYPE_DEAD_CHAR:
        BecomeCharacter(pTarget->iChar, pSource);
        return TargetCaster(caster, pTarget, false);
    case TARGET_TYPE_PARTY:
    {
        const INT32 iSlot = FirstAbleMember();
        if (iSlot == BAD_INDEX)
        {
            srAssertFail("iSlot != BAD_INDEX", __FILE__, __LINE__, nullptr);
            return false;
        }
        BecomeCharacter(iSlot, pSource);
        return TargetCaster(caster, pTarget, true);
    }
    case TARGET_TYPE_MONSTER:
        return BecomeMonster(pTarget->iMonsterID, pSource) && TargetCaster(caster, pTarget, false);
    case TARGET_TYPE_GROUP:
    {
        const MonsterGroupEntry* pGroup = GroupFromID(UINT32(pTarget->iGroupID));
        const MonsterInfoEntry* pFirst = pGroup != nullptr ? GroupMember(pGroup, 0) : nullptr;
        return pFirst != nullptr && BecomeMonster(INT32(pFirst->uiMonsterID), pSource) &&
               TargetCaster(caster, pTarget, true);
    }
    default:
        srAssertFail("SpellBackfires: invalid target type", __FILE__, __LINE__, nullptr);
        return false;
    }
}

// A spell at a point lands on its caster: it goes off at the point toward
// where the caster stands.
bool PointTurnsBack(Source* pSource, Target* pTarget)
{
    const Source caster = *pSource;
    Target casterPoint;
    if (!TargetCaster(caster, &casterPoint, false))
    {
        casterPoint.iType = TARGET_TYPE_3D_POINT;
        for (int i = 0; i < 3; ++i)
            casterPoint.vPosition[i] = caster.vPosition[i];
    }
    else if (!SetTargetPointFromTarget(&casterPoint, true))
        return false;
    Source point;
    point.iType = SOURCE_TYPE_3D_POINT;
    point.fHasPosition = 1;
    for (int i = 0; i < 3; ++i)
        point.vPosition[i] = pTarget->vPosition[i];
    point.fReflection = caster.fReflection;
    *pSource = point;
    Target target;
    target.iType = TARGET_TYPE_3D_POINT;
    for (int i = 0; i < 3; ++i)
        target.vPosition[i] = casterPoint.vPosition[i];
    *pTarget = target;
    return true;
}
} // namespace

bool SpellBackfires(INT32 iSpell, Source* pSource, Target* pTarget)
{
    if (pSource == nullptr || pTarget == nullptr || pSource->iType <= SOURCE_TYPE_NONE ||
        pSource->iType >= SOURCE_TYPE_COUNT || pTarget->iType <= TARGET_TYPE_NONE ||
        pTarget->iType >= TARGET_TYPE_COUNT || pSource->fBackfire != 0)
    {
        srAssertFail("SpellBackfires: source or target", __FILE__, __LINE__, nullptr);
        return false;
    }
    switch (GetSpellTableKind(iSpell, false))
    {
    case 2:
    case 7:
    case 10:
        return false;
    case 3:
        if (iSpell == SPELL_STAYS_A || iSpell == SPELL_STAYS_B)
            return false;
        return SwapRoles(pSource, pTarget);
    case 1:
    case 4:
        return SwapRoles(pSource, pTarget);
    case 5:
        // The cone is traced from the caster's emission point.
        ReportNotBuilt("SpellTargets.ConeBackfire");
        return false;
    case 6:
        return PointTurnsBack(pSource, pTarget);
    default:
        DEBUG_MSG(
            FormatString("SpellBackfires: ERROR - Invalid spell target type for spell %d", iSpell));
        return false;
    }
}
