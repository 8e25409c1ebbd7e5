/*
 * Answers who can reach whom in a fight, turning range categories into distances and testing
 * attacks, spells and items against sight, fire lines, formation and distance.
 * CharCanReachActionTarget and MonsterAttackInRange branch on the target's type and hand over to
 * the checks for single members, monsters, groups or points. Those checks take a category from the
 * order or the species' attack, and ApplyFormationRows may shorten it before the distance is
 * compared. The searches for a target in reach run the same checks over members and monsters,
 * while the nearest-target searches use only visibility and distance. No state is kept here; the
 * fight is read from gpCombat, gXStatus and gStatus.
 */
#include "combat/CombatRanges.h"

#include <algorithm>
#include <cmath>

#include "combat/Combat.h"
#include "combat/CombatActions.h"
#include "combat/CombatSight.h"
#include "combat/CombatSupport.h"
#include "combat/Hostility.h"
#include "combat/Targeting.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/PCItem.h"
#include "objects/MonsterSight.h"
#include "objects/SpellTable.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "services/ConversationServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "world/Environ.h"
#include "world/Navigator.h"
#include "world/Octree.h"
#include "world/PartyCamera.h"

namespace
{
constexpr float RANGE_UNIT = 500.0f;
// Indexed by range category, so the order must follow the category constants. Times RANGE_UNIT the
// entries give 1000, 2000, 12500 and 25000.
constexpr float RANGE_FACTORS[] = {2.0f, 4.0f, 25.0f, 50.0f};
constexpr float POINT_AREA_RANGE = 12500.0f;
constexpr float POINT_DROP = 1000.0f;
constexpr float PATH_STEP_COST = 25000.0f;

constexpr UINT32 WORST_ALIVE = 18;
constexpr INT32 RELATION_OPPOSED = 1;
constexpr INT32 RELATION_SAME = 2;

// Monster actions.
constexpr INT32 MONSTER_ACTION_ATTACK = 0;
constexpr INT32 MONSTER_ACTION_SPELL = 2;

constexpr INT32 MONSTER_CYCLE_SPELL = 25;
constexpr INT32 SPELL_KIND_AREA = 5;
constexpr INT32 SPELL_KIND_POINT = 6;
constexpr INT32 SPELL_KIND_POINT_2 = 8;

enum ReachQuote
{
    QUOTE_OUT_OF_RANGE,
    QUOTE_NO_LINE,
};

bool InCombat()
{
    return gXStatus.fCombatMode != 0;
}

// Outside these states no order is being chosen or carried out, and CharCanReachTarget falls back
// to plain melee reach.
bool Selecting()
{
    return InCombat() || GetTargetingMode() != TARGETING_NONE || gXStatus.fSpellCastMode != 0 ||
           gXStatus.fItemSelectMode != 0;
}

// Passing fQuote as false lets searches such as CharHasTargetInReach probe many targets without a
// member speaking up for each failure.
void SayQuote(INT32 iSlot, ReachQuote eQuote, bool fQuote)
{
    if (!fQuote)
        return;
    if (eQuote == QUOTE_OUT_OF_RANGE)
        GetConversationServices().PlayOutOfRangeQuote(iSlot);
    else
        GetConversationServices().PlayNoLineQuote(iSlot);
}

float PartyRadius()
{
    return gpPartyNavigator != nullptr ? gpPartyNavigator->m_flCurrentRadius : 0.0f;
}

// The fight radius, added to a member's range in CalcRangeDistanceForSource; PartyRadius gives the
// navigator's current radius instead, so the two are not interchangeable.
float PartyReach()
{
    return gpPartyNavigator != nullptr ? gpPartyNavigator->m_flFightRadius : 0.0f;
}

float MonsterRadius(const MonsterInfoEntry* pMonster)
{
    return pMonster != nullptr && pMonster->p3D != nullptr
               ? GetObjectServices().MonsterRadius(pMonster->p3D, false)
               : 0.0f;
}

// Reads p3D without a test, so the callers check the monster and its p3D first.
float DistanceToParty(MonsterInfoEntry* pMonster)
{
    return GetObjectServices().Monster3DDistanceToParty(pMonster->p3D);
}

float DistanceBetween(MonsterInfoEntry* pMonster, MonsterInfoEntry* pOther)
{
    return GetObjectServices().Monster3DDistanceTo(pMonster->p3D, pOther->p3D);
}

Vector3 CameraPosition()
{
    Vector3 position(0, 0, 0);
    GetGDCameraPosition(&position);
    return position;
}

bool HandReady(const PCRecord* pPC, INT32 iHand)
{
    return pPC->Hand[iHand].fCanAttack != 0;
}

// The p3D test is part of the rule because callers go on to measure distances with it.
bool MonsterLivesInCombat(const MonsterInfoEntry* p)
{
    return p != nullptr && p->fActive != 0 && p->fInCombat != 0 && p->uiHP > 0 && p->p3D != nullptr;
}

// Skips only null entries, despite the name: callbacks must test for life and combat themselves. A
// callback returning true ends the walk.
template <typename F> void ForEachLiveMonster(F f)
{
    for (INT32 i = 0; i < PLLength(gXStatus.plsMonsterList); ++i)
        if (auto* p = PLGetAs<MonsterInfoEntry>(gXStatus.plsMonsterList, i); p != nullptr)
            if (f(p))
                return;
}

INT32 SpellRange(INT32 iSpell)
{
    const SpellTableRecord* pRecord = SpellTableEntry(iSpell);
    return pRecord != nullptr ? pRecord->iRangeCategory : RANGE_NONE;
}

// Picks which of the party's two line bytes a check reads; outside selection it is always 1.
INT32 PartyLineIndex(INT32 iOrderCode)
{
    if (!Selecting())
        return 1;
    return iOrderCode == 3 || iOrderCode == ORDER_ABILITY_2 || iOrderCode == ORDER_SPELL ||
                   iOrderCode == ORDER_ITEM
               ? 1
               : 0;
}

// A bad slot or quadrant counts as the centre, which the row and separation rules never treat as
// opposite to another quadrant.
INT32 FormationQuadrantOf(INT32 iSlot)
{
    if (!SlotInRange(iSlot))
        return INT32(QUADRANT_CENTER);
    const INT32 iQuadrant = gStatus.Formation.SlotEntry[iSlot].bQuadrant;
    return iQuadrant >= 0 && iQuadrant < INT32(QUADRANT_COUNT) ? iQuadrant : INT32(QUADRANT_CENTER);
}

// Quadrants two apart, such as 0 and 2 or 1 and 3, face each other. The callers rule out a member
// in the centre first, as its number has no such meaning.
bool Opposite(INT32 iA, INT32 iB)
{
    return std::abs(iA - iB) == 2;
}

bool PointReachable(INT32 iSlot, const CharOrder& order)
{
    // A breath carries no spell number of its own: it is the cone spell.
    INT32 iSpell = order.iValue;
    // An item order takes its spell from the item, so the order's own value is used only when
    // neither an item nor a breath supplies the spell.
    if (order.iCode == ORDER_ITEM && order.item.pItem != nullptr)
        iSpell = GetItemSpell(order.item.pItem);
    else if (order.iCode == ORDER_BREATH)
        iSpell = CONE_SPELL;
    if (iSpell <= 0)
    {
        srAssertFail("uiSpell != SPELL_NONE", __FILE__, __LINE__, nullptr);
        return false;
    }
    (void)iSlot;
    const Vector3 camera = CameraPosition();
    Vector3 point(order.target.vPosition[0], order.target.vPosition[1], order.target.vPosition[2]);
    float flRange = 0.0f;
    const INT32 iKind = GetSpellTableKind(iSpell, false);
    // Area spells get a fixed range and no trace; only the point kinds below use the spell's own
    // category and need a free line.
    if (iKind == SPELL_KIND_AREA)
        flRange = POINT_AREA_RANGE;
    else if (iKind == SPELL_KIND_POINT || iKind == SPELL_KIND_POINT_2)
    {
        flRange = CalcRangeDistance(SpellRange(iSpell));
        // The lowered point is used for the trace and also for the distance at the end.
        point.y -= POINT_DROP;
        Vector3 from = camera;
        from.y -= gflEyeHeight;
        Vector3 end = point;
        // Without an octree the trace is left out and distance alone decides.
        if (gpOctree != nullptr &&
            gpOctree->TraceSegment(from, end, true, -1, -1, true, false) != 0)
            return false;
    }
    else
    {
        srAssertFail("FALSE", __FILE__, __LINE__, nullptr);
        return false;
    }
    // Measured from the camera less the party's radius, with one unit of slack: a range of 2000
    // and a radius of 100 reach a point up to 2101 away.
    return flRange + 1.0f >= PointDistance(camera, point) - PartyRadius();
}

INT32 MonsterAction(const MonsterInfoEntry* pMonster)
{
    return pMonster->iCombatAction;
}

// The relation a berserk actor looks for.
bool WantedRelation(INT32 iRelation, bool fSameSide)
{
    return fSameSide ? iRelation == RELATION_SAME : iRelation == RELATION_OPPOSED;
}
} // namespace

// ---- categories and distances ---------------------------------------------------------

float CalcRangeDistance(INT32 iCategory)
{
    // No range is a legal answer, so it returns 0 quietly before the bounds check that reports bad
    // categories.
    if (iCategory == RANGE_NONE)
        return 0.0f;
    if (iCategory < RANGE_MELEE || iCategory > RANGE_EXTREME)
    {
        srAssertFail("CalcRangeDistance: ERROR - Invalid range category", __FILE__, __LINE__,
                     nullptr);
        return 0.0f;
    }
    return RANGE_UNIT * RANGE_FACTORS[iCategory];
}

// Adds the source's own size to the category's distance: the party's fight radius for a member,
// the model's radius for a monster. Without a source, or for another type, the plain distance is
// returned.
float CalcRangeDistanceForSource(INT32 iCategory, const Source* pSource)
{
    const float flDistance = CalcRangeDistance(iCategory);
    if (pSource == nullptr)
        return flDistance;
    if (pSource->iType == SOURCE_TYPE_CHAR)
        return flDistance + PartyReach();
    if (pSource->iType == SOURCE_TYPE_MONSTER)
    {
        if (pSource->iMonsterID == -1)
        {
            srAssertFail("pSource->iMonsterID != -1", __FILE__, __LINE__, nullptr);
            return flDistance;
        }
        return flDistance + MonsterRadius(MonsterInfoFromID(__LINE__, __FILE__,
                                                            UINT32(pSource->iMonsterID), false));
    }
    return flDistance;
}

float CalcRangeDistanceWithPartyRadius(INT32 iCategory)
{
    return CalcRangeDistance(iCategory) + PartyRadius();
}

float MaxCombatRangeDistance()
{
    return CalcRangeDistance(RANGE_EXTREME);
}

float LongRangeDistance()
{
    return CalcRangeDistance(RANGE_LONG);
}

// Folds the four categories into near (0) and far (1); another value, such as RANGE_NONE, passes
// through unchanged.
INT32 RangeClass(INT32 iCategory)
{
    if (iCategory == RANGE_MELEE || iCategory == RANGE_SHORT)
        return 0;
    if (iCategory == RANGE_LONG || iCategory == RANGE_EXTREME)
        return 1;
    return iCategory;
}

// ---- members ------------------------------------------------------------------------

INT32 GetCharAttackRange(const PCRecord* pPC, INT32 iHand)
{
    if (pPC == nullptr)
        return RANGE_NONE;
    if (iHand == 0 || iHand == 1)
    {
        if (!HandReady(pPC, iHand))
        {
            DEBUG_MSG(FormatString("ERROR: GetCharAttackRange for hand %d which can't attack, "
                                   "uiChar = %d",
                                   iHand, PartySlotOf(pPC)));
            return RANGE_NONE;
        }
        const UINT32 uiHolds = pPC->Hand[iHand].uiHolds;
        // Only a held weapon or ammunition has a range of its own; with anything else the hand
        // strikes at melee range.
        if (uiHolds != HOLDS_WEAPON && uiHolds != HOLDS_AMMO)
            return RANGE_MELEE;
        // Relies on the slots of the two hands being adjacent, so that hand 1 is the slot after
        // SLOT_PRIMARY_1.
        const ItemDBRecord* pRecord = ItemRecord(&pPC->EquippedItem[SLOT_PRIMARY_1 + iHand]);
        return pRecord != nullptr ? pRecord->ubExtraRange : RANGE_MELEE;
    }
    if (iHand != HAND_ANY)
        srAssertFail("uiHand == HAND_ANY", __FILE__, __LINE__, nullptr);
    // Taking the maximum works because categories rise with distance and RANGE_NONE lies below
    // them all. Asking only ready hands avoids the error message above; with none ready the answer
    // is RANGE_NONE.
    INT32 iBest = RANGE_NONE;
    for (INT32 iReady = 0; iReady < 2; ++iReady)
        if (HandReady(pPC, iReady))
            iBest = std::max(iBest, GetCharAttackRange(pPC, iReady));
    return iBest;
}

INT32 CharMaxAttackRange(const PCRecord* pPC)
{
    return GetCharAttackRange(pPC, HAND_ANY);
}

// The hand matters only for attacks. A spell order without a spell number and an item order
// without an item have no range, which CharCanReachTarget treats as out of range.
INT32 CharOrderRangeCategory(INT32 iSlot, INT32 iKind, INT32 iHand)
{
    CharOrder order;
    if (!GetSlotAction(iSlot, iKind, &order))
        return RANGE_NONE;
    switch (order.iCode)
    {
    case ORDER_ATTACK:
    case ORDER_ATTACK_SPECIAL:
        return GetCharAttackRange(OccupiedChar(iSlot), iHand);
    case ORDER_BREATH:
        return RANGE_LONG;
    case CHAR_ACTION_PROTECT:
        return RANGE_MELEE;
    case ORDER_SPELL:
        return order.iValue > 0 ? SpellRange(order.iValue) : RANGE_NONE;
    case ORDER_ITEM:
        return order.item.pItem != nullptr ? ItemSpellRange(order.item.pItem) : RANGE_NONE;
    default:
        return RANGE_NONE;
    }
}

bool CharCanReachTarget(INT32 iSlot, INT32 iHand, MonsterInfoEntry* pMonster, INT32 iKind,
                        bool fQuote)
{
    // A target not seen at this moment is refused before any quote can be played.
    if (pMonster == nullptr || pMonster->p3D == nullptr || pMonster->fSeenByParty != SEEN_NOW)
        return false;
    INT32 iCategory = RANGE_MELEE;
    INT32 iLine = 1;
    if (Selecting())
    {
        CharOrder order;
        GetSlotAction(iSlot, iKind, &order);
        iCategory = CharOrderRangeCategory(iSlot, iKind, iHand);
        if (iCategory == RANGE_NONE)
        {
            SayQuote(iSlot, QUOTE_OUT_OF_RANGE, fQuote);
            return false;
        }
        // Blocking rows can bring a near category down to RANGE_NONE, hence the second test for it
        // below.
        if (InCombat())
            iCategory = ApplyFormationRows(pMonster, iSlot, iCategory);
        if (iCategory == RANGE_NONE)
        {
            SayQuote(iSlot, QUOTE_OUT_OF_RANGE, fQuote);
            return false;
        }
        iLine = PartyLineIndex(order.iCode);
    }
    // The line is tested before the distance, so a target both blocked and too far gets the
    // no-line quote.
    if (PartyLineByte(pMonster, iLine) == 0)
    {
        SayQuote(iSlot, QUOTE_NO_LINE, fQuote);
        return false;
    }
    if (DistanceToParty(pMonster) > CalcRangeDistance(iCategory))
    {
        SayQuote(iSlot, QUOTE_OUT_OF_RANGE, fQuote);
        return false;
    }
    return true;
}

// Distance plays no part between members. Themselves and breath targets are always reached, as is
// any category above melee; melee fails only when MembersApart finds the centre in the way.
bool CharCanReachMember(INT32 iSlot, INT32 iHand, INT32 iOther, INT32 iKind)
{
    if (iSlot == iOther)
        return true;
    CharOrder order;
    GetSlotAction(iSlot, iKind, &order);
    if (order.iCode == ORDER_BREATH)
        return true;
    const INT32 iCategory = CharOrderRangeCategory(iSlot, iKind, iHand);
    if (iCategory > RANGE_MELEE)
        return true;
    if (iCategory == RANGE_MELEE || order.iCode == CHAR_ACTION_PROTECT)
        return !MembersApart(iSlot, iOther);
    return false;
}

bool CharCanReachActionTarget(INT32 iSlot, INT32 iHand, INT32 iKind)
{
    CharOrder order;
    if (!GetSlotAction(iSlot, iKind, &order))
        return false;
    const Target& target = order.target;
    switch (target.iType)
    {
    case TARGET_TYPE_CHAR:
    {
        // A member always reaches himself, even when the order has no range.
        if (target.iChar == iSlot)
            return true;
        const INT32 iCategory = CharOrderRangeCategory(iSlot, iKind, iHand);
        if (iCategory == RANGE_NONE)
            return false;
        return iCategory != RANGE_MELEE || !MembersApart(iSlot, target.iChar);
    }
    case TARGET_TYPE_MONSTER:
        // A null record from the lookup is refused inside CharCanReachTarget.
        return CharCanReachTarget(
            iSlot, iHand, MonsterInfoFromID(__LINE__, __FILE__, UINT32(target.iMonsterID), false),
            iKind, false);
    case TARGET_TYPE_GROUP:
    {
        const MonsterGroupEntry* pGroup = GroupFromID(UINT32(target.iGroupID));
        if (pGroup == nullptr)
        {
            srAssertFail("pMonsterGroup != NULL", __FILE__, __LINE__, nullptr);
            return false;
        }
        Source source;
        SetSourceCharacter(iSlot, &source);
        // Groups are judged by the targeting code from a source built for this member, so the hand
        // has no influence here.
        return GroupInRangeOfSource(&source, pGroup, iKind);
    }
    case TARGET_TYPE_3D_POINT:
        return PointReachable(iSlot, order);
    default:
        // Target types without a place to measure count as reached.
        return true;
    }
}

bool CharCanReachGroup(INT32 iSlot, INT32 iGroupID, INT32 iKind, bool fQuote)
{
    const MonsterGroupEntry* pGroup = GroupFromID(UINT32(iGroupID));
    if (pGroup == nullptr)
        return false;
    Source source;
    SetSourceCharacter(iSlot, &source);
    if (GroupInRangeOfSource(&source, pGroup, iKind))
        return true;
    SayQuote(iSlot, QUOTE_OUT_OF_RANGE, fQuote);
    return false;
}

bool CharHasTargetInReach(INT32 iSlot, INT32 iKind, bool fMembersOnly, bool fSameSide)
{
    // A berserk member looks for his own side, whatever the caller asked for.
    if (InCombat() && gpCombat != nullptr && SlotInRange(iSlot) &&
        gpCombat->Char[iSlot].fBerserk != 0)
        fSameSide = true;
    const PCRecord* pPC = OccupiedChar(iSlot);
    if (pPC == nullptr)
        return false;
    bool fFound = false;
    if (!fMembersOnly)
        ForEachLiveMonster(
            [&](MonsterInfoEntry* p)
            {
                // Needed because the walk hands over every non-null entry, including inactive and
                // dead monsters.
                if (p->fActive == 0 || !MonsterLivesBelow(p, WORST_ALIVE))
                    return false;
                const INT32 iDisposition = MonsterVsCharDisposition(p, iSlot);
                // In round 0 the relation is ignored, so a monster of either side counts as a
                // target.
                const bool fBeforeFirstRound = gpCombat != nullptr && gpCombat->uiRound == 0;
                if (!fBeforeFirstRound && !WantedRelation(iDisposition, fSameSide))
                    return false;
                for (INT32 iHand = 0; iHand < 2 && !fFound; ++iHand)
                    fFound =
                        HandReady(pPC, iHand) && CharCanReachTarget(iSlot, iHand, p, iKind, false);
                return fFound;
            });
    if (fFound)
        return true;
    // Other members are considered only for the current order and the plain attack; for the other
    // kinds the search ends with the monsters.
    if (iKind != ORDER_KIND_CURRENT && iKind != ORDER_KIND_PLAIN_ATTACK)
        return false;
    for (INT32 iOther = 0; iOther < PARTY_SLOTS; ++iOther)
        if (iOther != iSlot && CharIsAlive(iOther) &&
            WantedRelation(MemberRelation(iSlot, iOther), fSameSide) &&
            CharCanReachMember(iSlot, HAND_ANY, iOther, iKind))
            return true;
    return false;
}

// Picks evenly among the other living members who have the wanted relation and can be reached with
// a ready hand, or returns BAD_INDEX when there are none.
INT32 RandomMemberInReach(INT32 iSlot, INT32 iRelation)
{
    const PCRecord* pPC = OccupiedChar(iSlot);
    if (pPC == nullptr)
        return BAD_INDEX;
    INT32 aiFound[MAX_CHARS];
    INT32 iCount = 0;
    for (INT32 iOther = 0; iOther < PARTY_SLOTS; ++iOther)
    {
        if (iOther == iSlot || !CharIsAlive(iOther) || MemberRelation(iSlot, iOther) != iRelation)
            continue;
        for (INT32 iHand = 0; iHand < 2; ++iHand)
            if (HandReady(pPC, iHand) &&
                CharCanReachMember(iSlot, iHand, iOther, ORDER_KIND_CURRENT))
            {
                aiFound[iCount++] = iOther;
                // Stopping at the first hand that reaches lists each member once; a second entry
                // would double his odds.
                break;
            }
    }
    return iCount == 0 ? BAD_INDEX : aiFound[Random(UINT32(iCount))];
}

// ---- monsters ---------------------------------------------------------------------------

INT32 MonsterActionRangeCategory(MonsterInfoEntry* pMonster, const MonsterDBRecord* pSpecies,
                                 UINT32 uiAttack)
{
    if (pMonster == nullptr || pSpecies == nullptr)
        return RANGE_NONE;
    switch (MonsterAction(pMonster))
    {
    case MONSTER_ACTION_ATTACK:
        // The bound is tested before the attack is indexed. uiAttack is ignored for the other
        // actions, whose range comes from the spell or is fixed.
        if (uiAttack >= MAX_MONSTER_ATTACKS)
        {
            srAssertFail("uiAttack < MAX_MONSTER_ATTACKS", __FILE__, __LINE__, nullptr);
            return RANGE_NONE;
        }
        if (pSpecies->Attack[uiAttack].fHasAttack == 0)
        {
            srAssertFail("pMonsterDB->Attack[uiAttack].fHasAttack", __FILE__, __LINE__, nullptr);
            return RANGE_NONE;
        }
        return SpeciesAttackRange(pSpecies, uiAttack);
    case MONSTER_ACTION_SPELL:
        return SpellRange(pMonster->iActionParam);
    case MONSTER_ACTION_SPECIAL:
        return RANGE_LONG;
    case MONSTER_ACTION_PROTECT:
        return RANGE_MELEE;
    default:
        return RANGE_NONE;
    }
}

// Only a far attack by a monster with a missile start uses the missile line; everything else needs
// a clear trace.
INT32 MonsterLineKindForRange(const MonsterInfoEntry* pMonster, INT32 iCategory)
{
    return iCategory >= RANGE_LONG && MonsterHasMissileStart(pMonster) ? LINE_MISSILE
                                                                       : LINE_TRACE_CLEAR;
}

INT32 MonsterActionLineKind(MonsterInfoEntry* pMonster, const MonsterDBRecord* pSpecies,
                            UINT32 uiAttack)
{
    switch (MonsterAction(pMonster))
    {
    case MONSTER_ACTION_ATTACK:
        return MonsterLineKindForRange(pMonster,
                                       MonsterActionRangeCategory(pMonster, pSpecies, uiAttack));
    case MONSTER_ACTION_SPELL:
        // A monster that MonsterCastsSpells refuses still gets a line for its spell, the one that
        // only asks for no wall between.
        return MonsterCastsSpells(pMonster) ? LINE_SPELL : LINE_NO_WALL;
    case MONSTER_ACTION_SPECIAL:
        return LINE_NO_WALL;
    default:
        return LINE_TRACE_CLEAR;
    }
}

namespace
{
// A line kind as the VisibilityFlag kind that reads it.
INT32 LineVisibilityKind(INT32 iLineKind)
{
    switch (iLineKind)
    {
    case LINE_MISSILE:
        return VIS_MISSILE_LINE;
    case LINE_NO_WALL:
        return VIS_TRACE_NO_WALL;
    case LINE_SPELL:
        return VIS_SPELL_LINE;
    default:
        return VIS_TRACE_CLEAR;
    }
}
} // namespace

// The distance measured is to the party, not to the member, so only the formation rows make one
// member harder to reach than another.
bool MonsterAttackReachesMember(MonsterInfoEntry* pMonster, const MonsterDBRecord* pSpecies,
                                UINT32 uiAttack, INT32 iSlot)
{
    if (pMonster == nullptr || pMonster->p3D == nullptr ||
        pMonster->PartySight.fSeesParty != SEEN_NOW)
        return false;
    // The line follows from the full category, before rows are taken off, so the formation never
    // changes which line is needed.
    const INT32 iLine = MonsterActionLineKind(pMonster, pSpecies, uiAttack);
    if (PartyVisibilityFlag(pMonster, LineVisibilityKind(iLine)) == 0)
        return false;
    const INT32 iCategory = ApplyFormationRows(
        pMonster, iSlot, MonsterActionRangeCategory(pMonster, pSpecies, uiAttack));
    if (iCategory == RANGE_NONE)
        return false;
    return DistanceToParty(pMonster) <= CalcRangeDistance(iCategory);
}

bool MonsterAttackReachesMonster(MonsterInfoEntry* pMonster, const MonsterDBRecord* pSpecies,
                                 UINT32 uiAttack, MonsterInfoEntry* pOther)
{
    if (pMonster == nullptr || pOther == nullptr || pSpecies == nullptr)
        return false;
    // Tested before the monster itself is accepted below, so a species that does not attack
    // monsters cannot target itself either.
    if (!SpeciesAttacksMonsters(pSpecies))
        return false;
    // Answered before the visibility lookup, which deals with pairs of monsters.
    if (pMonster == pOther)
        return true;
    const MonsterVisibility* pRecord = FindMonToMonVisibility(pMonster, pOther);
    if (pRecord == nullptr || pRecord->ubSeen != SEEN_NOW)
        return false;
    const INT32 iLine = MonsterActionLineKind(pMonster, pSpecies, uiAttack);
    if (VisibilityFlag(pMonster, pRecord, LineVisibilityKind(iLine)) == 0)
        return false;
    // No formation rows apply between monsters, so the category is used whole.
    const INT32 iCategory = MonsterActionRangeCategory(pMonster, pSpecies, uiAttack);
    if (iCategory == RANGE_NONE)
        return false;
    return DistanceBetween(pMonster, pOther) <= CalcRangeDistance(iCategory);
}

bool MonsterAttackInRange(MonsterInfoEntry* pMonster, const MonsterDBRecord* pSpecies,
                          UINT32 uiAttack, const Target* pTarget)
{
    if (pTarget == nullptr)
        return false;
    switch (pTarget->iType)
    {
    case TARGET_TYPE_CHAR:
        return MonsterAttackReachesMember(pMonster, pSpecies, uiAttack, pTarget->iChar);
    case TARGET_TYPE_PARTY:
    {
        INT32 aiAlive[MAX_CHARS];
        INT32 iCount = 0;
        for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
            if (CharIsAlive(iSlot))
                aiAlive[iCount++] = iSlot;
        if (iCount == 0)
            return false;
        // One living member is drawn at random and only he is tested, so two calls in the same
        // situation can answer differently.
        return MonsterAttackReachesMember(pMonster, pSpecies, uiAttack,
                                          aiAlive[Random(UINT32(iCount))]);
    }
    case TARGET_TYPE_MONSTER:
        return MonsterAttackReachesMonster(
            pMonster, pSpecies, uiAttack,
            MonsterInfoFromID(__LINE__, __FILE__, UINT32(pTarget->iMonsterID), false));
    case TARGET_TYPE_GROUP:
    {
        Source source;
        SetSourceMonster(pMonster, &source);
        // The attack number is not passed on: the group check works from the monster's current
        // action.
        return GroupInRangeOfSource(&source, GroupFromID(UINT32(pTarget->iGroupID)),
                                    ACTION_SLOT_CURRENT);
    }
    default:
        return true;
    }
}

bool MonsterHasTargetInReach(MonsterInfoEntry* pMonster, UINT32 uiAttack, bool fSameSide)
{
    const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
    if (pSpecies == nullptr)
        return false;
    // A berserk monster turns on its own side, as berserk members do in CharHasTargetInReach.
    if (const MonsterCombatState* pCombat = MonsterCombat(pMonster);
        pCombat != nullptr && pCombat->fBerserk != 0)
        fSameSide = true;
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
        if (CharIsAlive(iSlot) &&
            WantedRelation(MonsterVsCharDisposition(pMonster, iSlot), fSameSide) &&
            MonsterAttackReachesMember(pMonster, pSpecies, uiAttack, iSlot))
            return true;
    bool fFound = false;
    ForEachLiveMonster(
        [&](MonsterInfoEntry* p)
        {
            // Excluding the monster itself is essential, since MonsterAttackReachesMonster accepts
            // a monster as its own target. The result is overwritten on each visit, but the walk
            // stops at the first true, so the last value is the answer.
            fFound = p != pMonster && MonsterLivesInCombat(p) &&
                     MonsterLivesBelow(p, WORST_ALIVE) &&
                     WantedRelation(MonsterVsMonsterDisposition(pMonster, p), fSameSide) &&
                     MonsterAttackReachesMonster(pMonster, pSpecies, uiAttack, p);
            return fFound;
        });
    return fFound;
}

// With fShortOnly set, far attacks are skipped: a species with one melee and one long attack then
// answers melee. Without a suitable attack the result is RANGE_NONE.
INT32 SpeciesMaxAttackRange(const MonsterDBRecord* pSpecies, bool fShortOnly)
{
    if (pSpecies == nullptr)
        return RANGE_NONE;
    INT32 iBest = RANGE_NONE;
    for (UINT32 uiAttack = 0; uiAttack < MAX_MONSTER_ATTACKS; ++uiAttack)
    {
        if (pSpecies->Attack[uiAttack].fHasAttack == 0)
            continue;
        const INT32 iCategory = SpeciesAttackRange(pSpecies, uiAttack);
        if (!fShortOnly || iCategory < RANGE_LONG)
            iBest = std::max(iBest, iCategory);
    }
    return iBest;
}

// Starts from the best physical attack and, with fAnyUse, lets a hostile spell replace it. The
// line kind changes along with the range, so the two outputs belong to the same attack or spell.
INT32 MonsterMaxAttackRange(MonsterInfoEntry* pMonster, bool fAnyUse, INT32* piLineKind)
{
    const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
    INT32 iBest = SpeciesMaxAttackRange(pSpecies, false);
    INT32 iLine = MonsterLineKindForRange(pMonster, iBest);
    if (fAnyUse && pSpecies != nullptr)
        for (const UINT8 ubSpell : pSpecies->ubSpells)
            if (ubSpell != 0 && SpellIsHostile(ubSpell) && SpellRange(ubSpell) > iBest)
            {
                iBest = SpellRange(ubSpell);
                iLine = MonsterCastsSpells(pMonster) ? LINE_SPELL : LINE_NO_WALL;
            }
    if (piLineKind != nullptr)
        *piLineKind = iLine;
    return iBest;
}

bool SourceReachesTarget(const Source* pSource, const Target* pTarget)
{
    if (pSource == nullptr)
        return true;
    // For a member the target comes from his current order and pTarget is not looked at, so the
    // order must already hold the target in question.
    if (pSource->iType == SOURCE_TYPE_CHAR)
        return CharCanReachActionTarget(pSource->iChar, 0, ACTION_SLOT_CURRENT);
    if (pSource->iType == SOURCE_TYPE_MONSTER)
    {
        MonsterInfoEntry* pMonster =
            MonsterInfoFromID(__LINE__, __FILE__, UINT32(pSource->iMonsterID), false);
        // The first attack stands for the monster here; its number matters only when the current
        // action is an attack.
        return MonsterAttackInRange(pMonster, MonsterDBFromInfo(pMonster), 0, pTarget);
    }
    return true;
}

// ---- nearest targets ---------------------------------------------------------------------

float NearestTarget(MonsterInfoEntry* pMonster, INT32 iVisibilityKind, Target* pTarget)
{
    Target best;
    // This distance with an untouched target is the answer for nothing found; a candidate has to
    // be nearer than that to be taken.
    float flBest = NO_TARGET_DISTANCE;
    if (pMonster == nullptr || pMonster->p3D == nullptr)
    {
        if (pTarget != nullptr)
            *pTarget = best;
        return flBest;
    }
    // Only a hostile monster considers the party, and only along the kind of line asked for.
    if (pMonster->ubDisposition == DISP_HOSTILE &&
        PartyVisibilityFlag(pMonster, iVisibilityKind) != 0)
    {
        const float flParty = DistanceToParty(pMonster);
        if (flParty < NO_TARGET_DISTANCE)
        {
            flBest = flParty;
            best.iType = TARGET_TYPE_PARTY;
        }
    }
    const MonsterCombatState* pCombat = MonsterCombat(pMonster);
    // A monster that may move and already has the party as its target settles for it, even if an
    // opposed monster stands nearer.
    const bool fStop =
        best.iType == TARGET_TYPE_PARTY && pCombat != nullptr && pCombat->fMayMove != 0;
    if (!fStop)
        ForEachLiveMonster(
            [&](MonsterInfoEntry* p)
            {
                if (p == pMonster || !MonsterLivesInCombat(p) ||
                    MonsterVsMonsterDisposition(pMonster, p) != RELATION_OPPOSED)
                    return false;
                if (VisibilityFlag(pMonster, FindMonToMonVisibility(pMonster, p),
                                   iVisibilityKind) == 0)
                    return false;
                const float flDistance = DistanceBetween(pMonster, p);
                // Strictly nearer, so at equal distance the party, or the earlier monster in the
                // list, is kept.
                if (flDistance < flBest)
                {
                    flBest = flDistance;
                    // Starting from a fresh target leaves nothing behind from the one chosen
                    // before.
                    best = Target{};
                    best.iType = TARGET_TYPE_MONSTER;
                    best.iMonsterID = INT32(p->uiMonsterID);
                }
                // Never stops the walk, since a nearer monster may come later in the list.
                return false;
            });
    if (pTarget != nullptr)
        *pTarget = best;
    return flBest;
}

// Returns a monster ID rather than a position in the group, or BAD_INDEX when no living member in
// combat is visible along the asked line.
INT32 NearestGroupMember(MonsterInfoEntry* pMonster, INT32 iGroupID, INT32 iVisibilityKind)
{
    const MonsterGroupEntry* pGroup = GroupFromID(UINT32(iGroupID));
    if (pMonster == nullptr || pGroup == nullptr)
        return BAD_INDEX;
    INT32 iBest = BAD_INDEX;
    float flBest = NO_TARGET_DISTANCE;
    for (INT32 i = 0; i < GroupMemberCount(pGroup); ++i)
    {
        MonsterInfoEntry* p = GroupMember(pGroup, i);
        if (p == nullptr || !MonsterLivesInCombat(p) ||
            VisibilityFlag(pMonster, FindMonToMonVisibility(pMonster, p), iVisibilityKind) == 0)
            continue;
        const float flDistance = DistanceBetween(pMonster, p);
        if (flDistance < flBest)
        {
            flBest = flDistance;
            iBest = INT32(p->uiMonsterID);
        }
    }
    return iBest;
}

// ---- formation ------------------------------------------------------------------------

bool QuadrantHasBlocker(INT32 iQuadrant)
{
    if (iQuadrant < 0 || iQuadrant >= INT32(QUADRANT_COUNT))
        return false;
    for (UINT32 uiPlace = 0; uiPlace < MAX_CHARS_PER_QUADRANT; ++uiPlace)
    {
        const INT32 iSlot = gStatus.Formation.bOccupantChar[iQuadrant][uiPlace];
        // A negative slot marks an empty place, and a dead occupant does not block.
        if (iSlot >= 0 && CharIsAlive(iSlot))
            return true;
    }
    return false;
}

// Counts the rows, 0 to 2, between a member and a monster. In the monster's own quadrant there are
// none; from the centre or a neighbouring quadrant, a living member in the monster's quadrant
// makes one. From the opposite quadrant the centre counts as well.
INT32 FormationRows(INT32 iSlot, const MonsterInfoEntry* pMonster)
{
    const INT32 iMonsterQuadrant = MonsterPositionIndex(pMonster);
    if (iMonsterQuadrant == INT32(QUADRANT_CENTER))
        srAssertFail("ubMonsterQuadrant != QUADRANT_CENTER", __FILE__, __LINE__, nullptr);
    const INT32 iOwn = FormationQuadrantOf(iSlot);
    if (iMonsterQuadrant == iOwn)
        return 0;
    const bool fMonsterBlocked = QuadrantHasBlocker(iMonsterQuadrant);
    const INT32 iRows = fMonsterBlocked ? 1 : 0;
    if (iOwn == INT32(QUADRANT_CENTER) || !Opposite(iOwn, iMonsterQuadrant))
        return iRows;
    const bool fCentreBlocked = QuadrantHasBlocker(INT32(QUADRANT_CENTER));
    if (!fMonsterBlocked && !fCentreBlocked)
        return 0;
    // From the opposite side, a living member in the monster's quadrant makes two rows even with
    // an empty centre; if only the centre is held, it is one.
    return fMonsterBlocked ? 2 : 1;
}

// One row turns short into melee and melee into no reach; two rows leave neither. Long and extreme
// ranges, and everything outside combat, pass unchanged.
INT32 ApplyFormationRows(const MonsterInfoEntry* pMonster, INT32 iSlot, INT32 iCategory)
{
    if (!InCombat() || (iCategory != RANGE_MELEE && iCategory != RANGE_SHORT))
        return iCategory;
    const INT32 iRows = FormationRows(iSlot, pMonster);
    return std::max(iCategory - iRows, RANGE_NONE);
}

// Two members are apart only when they stand in opposite outer quadrants with a living member in
// the centre between them; an empty centre lets melee through.
bool MembersApart(INT32 iSlotA, INT32 iSlotB)
{
    const INT32 iA = FormationQuadrantOf(iSlotA);
    const INT32 iB = FormationQuadrantOf(iSlotB);
    return iA != INT32(QUADRANT_CENTER) && iB != INT32(QUADRANT_CENTER) && Opposite(iA, iB) &&
           QuadrantHasBlocker(INT32(QUADRANT_CENTER));
}

// ---- fire lines ---------------------------------------------------------------------------

void AttackStartOffset(Monster* pMonster, INT32 iLineKind, Vector3* pOffset)
{
    if (pOffset == nullptr)
        return;
    // The eye height is the default offset, kept for the other line kinds and when the model gives
    // no start point.
    ObjectServices& objects = GetObjectServices();
    *pOffset = Vector3(0, pMonster != nullptr ? objects.MonsterEyeHeight(pMonster) : 0.0f, 0);
    if (pMonster == nullptr || (iLineKind != LINE_MISSILE && iLineKind != LINE_SPELL))
        return;
    Vector3 start;
    const bool fFound = iLineKind == LINE_MISSILE
                            ? objects.MonsterStartRangedAttack(pMonster, &start)
                            : objects.MonsterStartSpellCycle(pMonster, &start);
    if (!fFound)
    {
        srAssertFail("FALSE", __FILE__, __LINE__, nullptr);
        return;
    }
    // The start point is made relative to the monster: a start at (10, 150, 5) for a monster at
    // (10, 100, 0) gives (0, 50, 5).
    Vector3 position(0, 0, 0);
    objects.Monster3DGetPosition(pMonster, &position);
    *pOffset = Vector3(start.x - position.x, start.y - position.y, start.z - position.z);
}

void SetUpMonsterFireLines(MonsterInfoEntry* pMonster, const MonsterDBRecord* pSpecies)
{
    if (pMonster == nullptr || pSpecies == nullptr || pMonster->p3D == nullptr)
        return;
    ObjectServices& objects = GetObjectServices();
    Vector3 start;
    // Both are needed: an attack that goes beyond short range and a model that offers a start
    // point for it. Only the success of the lookup counts here; the point itself is not kept.
    const bool fMissiles = SpeciesMaxAttackRange(pSpecies, false) > RANGE_SHORT &&
                           objects.MonsterStartRangedAttack(pMonster->p3D, &start);
    bool fSpellChance = false;
    for (const UINT8 ubSpell : pSpecies->ubSpells)
        fSpellChance = fSpellChance || ubSpell != 0;
    // Spells need a listed spell, a non-zero chance at index 2 (the number MONSTER_ACTION_SPELL
    // has), a supported spell cycle and a start point. The cycle is checked before its start is
    // asked for.
    const bool fSpells = fSpellChance && pSpecies->ubActionChance[2] != 0 &&
                         objects.Monster3DIsCycleSupported(pMonster->p3D, MONSTER_CYCLE_SPELL) &&
                         objects.MonsterStartSpellCycle(pMonster->p3D, &start);
    SetMonsterFireLines(pMonster, fMissiles, fSpells);
}

// Each counted step costs 25000 on top of the length: a budget of 100000 with a path of 30000 and
// a count of 2 leaves 20000. A negative result means the path costs more than the budget.
float PathBudgetLeft(float flBudget, float flPathLength, INT32 iCount)
{
    return flBudget - flPathLength - PATH_STEP_COST * float(iCount);
}
