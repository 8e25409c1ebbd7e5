/*
 * Settles who a spell reaches, and rewrites its source or aim when it turns back or its caster is
 * confused. SpellBackfires changes both Source and Target and SpellMisdirect changes only the
 * Target, so either has to run before ApplySpellEffect to count. ApplySpellEffect takes the
 * spell's kind from the spell table, finds the caster's geometry, gathers monster IDs by side and
 * party slots by distance and sight, then passes the monsters through FilterSpellTargets. The
 * party navigator, camera, octree and combat state are read afresh on each call. SpellTargetString
 * stands apart and only words a target for messages.
 */
#include "combat/SpellTargets.h"

#include <algorithm>
#include <cmath>

#include "combat/Combat.h"
#include "combat/CombatRanges.h"
#include "combat/CombatSupport.h"
#include "combat/Hostility.h"
#include "combat/PointerTargets.h"
#include "combat/SpellCasts.h"
#include "combat/Targeting.h"
#include "game/Abilities.h"
#include "game/AttributesSkills.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/PCItem.h"
#include "objects/Missile.h"
#include "objects/SpellTable.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "platform/WideString.h"
#include "services/MainScreenServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "world/Navigator.h"
#include "world/Octree.h"
#include "world/PartyCamera.h"

namespace
{
constexpr UINT32 WORST_CONDITION_BOUND = 18;
// The two kind 3 spells that SpellBackfires leaves with their caster and target as they were.
constexpr INT32 SPELL_STAYS_A = 3;
constexpr INT32 SPELL_STAYS_B = 41;

// Makes the party member the source while keeping the reflection mark of the old one, which is
// saved first because SetSourceCharacter writes into the same object.
void BecomeCharacter(INT32 iSlot, Source* pSource)
{
    const Source previous = *pSource;
    SetSourceCharacter(iSlot, pSource);
    pSource->fFromBody = 1;
    pSource->fReflection = previous.fReflection;
}

// Same exchange as BecomeCharacter, for a monster. The lookup comes before any write, so an
// unknown ID returns false with the source untouched.
bool BecomeMonster(INT32 iMonsterID, Source* pSource)
{
    const MonsterInfoEntry* pMonster =
        MonsterInfoFromID(__LINE__, __FILE__, UINT32(iMonsterID), false);
    if (pMonster == nullptr)
        return false;
    const Source previous = *pSource;
    SetSourceMonster(pMonster, pSource);
    // With fFromBody set, GeometryOf skips the monster's casting animation and puts the emission
    // point at eye height.
    pSource->fFromBody = 1;
    pSource->fReflection = previous.fReflection;
    return true;
}

// The lowest slot whose member passes the life test, or BAD_INDEX when nobody does. SwapRoles
// needs one member to stand as caster when a spell aimed at the whole party turns back.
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
    // The copy is needed because *pSource is overwritten with the new caster before TargetCaster
    // reads the old one.
    const Source caster = *pSource;
    // A caster with no body (a point: a trap, a scripted cast) has nothing
    // for the spell to turn on: the backfired spell reaches nobody.
    if (caster.iType != SOURCE_TYPE_CHAR && caster.iType != SOURCE_TYPE_MONSTER)
    {
        *pTarget = Target{};
        return false;
    }
    switch (pTarget->iType)
    {
    case TARGET_TYPE_CHAR:
    case TARGET_TYPE_DEAD_CHAR:
        BecomeCharacter(pTarget->iChar, pSource);
        return TargetCaster(caster, pTarget, false);
    case TARGET_TYPE_PARTY:
    {
        // A party cannot be a source itself, so its first able member casts, and the old caster's
        // whole side becomes the target.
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
        // The order matters: TargetCaster runs only if the monster was found, so a failed lookup
        // leaves both source and target as they were.
        return BecomeMonster(pTarget->iMonsterID, pSource) && TargetCaster(caster, pTarget, false);
    case TARGET_TYPE_GROUP:
    {
        const MonsterGroupEntry* pGroup = GroupFromID(UINT32(pTarget->iGroupID));
        // The group is represented by its member 0; a missing or empty group returns false before
        // anything is changed.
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
        // The caster is itself a point, so its own stored position serves as the new aim.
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
    // The new source starts from defaults, so the reflection mark has to be carried over by hand;
    // IsRedirected and the side choices in ApplySpellEffect depend on it.
    point.fReflection = caster.fReflection;
    *pSource = point;
    Target target;
    target.iType = TARGET_TYPE_3D_POINT;
    for (int i = 0; i < 3; ++i)
        target.vPosition[i] = casterPoint.vPosition[i];
    *pTarget = target;
    return true;
}
// A cone turned back: it leaves from where its line ends toward the caster.
Vector3 EmissionPointOf(INT32 iSpell, const Source& source, Vector3* pCasterPoint);

// Runs the cone backwards: its source is the end of the original line, its aim the caster point
// given by EmissionPointOf.
bool ConeTurnsBack(INT32 iSpell, Source* pSource, Target* pTarget)
{
    const Source caster = *pSource;
    Vector3 casterPoint(0, 0, 0);
    const Vector3 from = EmissionPointOf(iSpell, caster, &casterPoint);
    // The trace receives this vector by reference and it is read again afterwards, so the
    // returning cone starts wherever the trace leaves it. With no octree it stays at the original
    // aim.
    Vector3 end(pTarget->vPosition[0], pTarget->vPosition[1], pTarget->vPosition[2]);
    if (gpOctree != nullptr)
        gpOctree->TraceSegment(from, end, true, -1, -1, true, false);
    Source point;
    point.iType = SOURCE_TYPE_3D_POINT;
    point.fHasPosition = 1;
    point.vPosition[0] = end.x;
    point.vPosition[1] = end.y;
    point.vPosition[2] = end.z;
    point.fReflection = caster.fReflection;
    *pSource = point;
    Target target;
    target.iType = TARGET_TYPE_3D_POINT;
    target.vPosition[0] = casterPoint.x;
    target.vPosition[1] = casterPoint.y;
    target.vPosition[2] = casterPoint.z;
    *pTarget = target;
    return true;
}
} // namespace

// Turns a spell on its caster by rewriting *pSource and *pTarget according to the spell's kind.
// Both must hold a valid type and the source must not already be marked fBackfire, or the call
// asserts and returns false. False does not promise an unchanged target: SwapRoles empties it when
// the caster has no body.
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
    // These kinds are not turned round; source and target stay as they are.
    case 2:
    case 7:
    case 10:
        return false;
    case 3:
        if (iSpell == SPELL_STAYS_A || iSpell == SPELL_STAYS_B)
            return false;
        return SwapRoles(pSource, pTarget);
    // Kinds 1, 3 and 4 name a creature, group or party, so the two sides can simply change places;
    // kinds 5 and 6 aim at a point and need geometry instead.
    case 1:
    case 4:
        return SwapRoles(pSource, pTarget);
    case 5:
        return ConeTurnsBack(iSpell, pSource, pTarget);
    case 6:
        return PointTurnsBack(pSource, pTarget);
    default:
        DEBUG_MSG(
            FormatString("SpellBackfires: ERROR - Invalid spell target type for spell %d", iSpell));
        return false;
    }
}

// ---- the creatures a cast reaches ------------------------------------------------------
namespace
{
// Turns the spell table's area numbers into world units; a table value of 2 is 1000 units.
constexpr float AREA_UNIT = 500.0f;
constexpr float POINT_LOWERING = 1000.0f;
// Serves in two ways: as the bound AnyHostileMonsterAble gives to MonsterLivesBelow, and as the
// condition that keeps a member out of hostile spells in AddParty.
constexpr UINT32 COND_TURNCOAT = 13;
constexpr UINT32 COND_BLIND = 12;
constexpr INT32 SPELL_UNDEAD_ONLY = 22;
constexpr INT32 SPELL_UNDEAD_AND_SPIRITS = 77;
constexpr INT32 SPELL_NOT_UNDEAD = 129;
constexpr UINT8 TYPE_UNDEAD = 20;
constexpr UINT8 TYPE_UNDEAD_B = 21;
constexpr UINT8 TYPE_SPIRIT = 28;
constexpr UINT8 DISPOSITION_HOSTILE = 1;
constexpr UINT8 DISPOSITION_ALLIED = 2;
constexpr INT32 CONE_VISIBILITY = 0;
// Chance in a hundred that a confused caster's spell still goes where it was aimed.
constexpr INT32 MISDIRECT_SAFE_PERCENT = 20;
constexpr UINT32 ABILITY_SURE_CAST = 7;
// The percentage handed to ScaleByClassLevel; the scaled result is the chance to escape confusion.
constexpr INT32 SURE_CAST_SCALE = 50;
constexpr INT32 POINT_TRIES = 5;
// The height that marks a place without ground; RandomSpellPoint compares for exact equality.
constexpr float NO_GROUND = -1000000.0f;
constexpr UINT32 TEXT_MISDIRECTED = 401;
constexpr INT32 REALM_UNMISDIRECTED = 4;

Vector3 ToVector(const float* p)
{
    return Vector3(p[0], p[1], p[2]);
}

Vector3 Camera()
{
    Vector3 position(0, 0, 0);
    GetGDCameraPosition(&position);
    return position;
}

Vector3 PartyCentre()
{
    Vector3 position(0, 0, 0);
    if (gpPartyNavigator != nullptr)
        gpPartyNavigator->GetPosition(position);
    return position;
}

float PartyRadiusNow()
{
    return gpPartyNavigator != nullptr ? gpPartyNavigator->m_flCurrentRadius : 0.0f;
}

float Distance(const Vector3& a, const Vector3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// True when the trace between the points reports nothing. Without an octree every line counts as
// clear. The end point is copied because the trace takes it by reference and must not alter the
// caller's vector.
bool LineClear(const Vector3& from, const Vector3& to)
{
    if (gpOctree == nullptr)
        return true;
    Vector3 end = to;
    return gpOctree->TraceSegment(from, end, true, -1, -1, true, false) == 0;
}

// Both 0 and BAD_INDEX mean no monster here and are turned away before the lookup.
MonsterInfoEntry* MonsterOf(INT32 iMonsterID)
{
    if (iMonsterID == BAD_INDEX || iMonsterID == 0)
        return nullptr;
    return MonsterInfoFromID(__LINE__, __FILE__, UINT32(iMonsterID), false);
}

// Where a source stands, where its spell leaves it, and how wide it is.
struct SourceGeometry
{
    Vector3 centre{0, 0, 0};
    Vector3 emission{0, 0, 0};
    float flRadius = 0.0f;
    MonsterInfoEntry* pMonster = nullptr;
};

// Characters share the party's centre and radius and cast from the camera; a bodiless source has
// one point for both places and no width. A monster without a 3D object keeps zero positions and
// radius, but pMonster is still filled in, so callers can read its disposition.
SourceGeometry GeometryOf(INT32 iSpell, const Source& source)
{
    SourceGeometry g;
    if (source.iType == SOURCE_TYPE_CHAR)
    {
        g.centre = PartyCentre();
        g.emission = Camera();
        g.flRadius = PartyRadiusNow();
        return g;
    }
    if (source.iType == SOURCE_TYPE_MONSTER)
    {
        g.pMonster = MonsterOf(source.iMonsterID);
        if (g.pMonster == nullptr || g.pMonster->p3D == nullptr)
            return g;
        ObjectServices& objects = GetObjectServices();
        objects.Monster3DGetPosition(g.pMonster->p3D, &g.centre);
        g.flRadius = objects.MonsterRadius(g.pMonster->p3D, false);
        // The conditions are tested in order, so the spell cycle is started only for a monster
        // casting from its animation, and not for the cone spell or a source with fFromBody set.
        // If the cycle gives no point, eye height above the centre is used.
        const bool fVertex = iSpell != CONE_SPELL && source.fFromBody == 0 &&
                             objects.MonsterStartSpellCycle(g.pMonster->p3D, &g.emission);
        if (!fVertex)
        {
            g.emission = g.centre;
            g.emission.y += objects.MonsterEyeHeight(g.pMonster->p3D);
        }
        return g;
    }
    g.centre = g.emission = ToVector(source.vPosition);
    return g;
}

// The caster's emission point; *pCasterPoint: the camera for a member, the
// monster's eye, or the point itself.
Vector3 EmissionPointOf(INT32 iSpell, const Source& source, Vector3* pCasterPoint)
{
    const SourceGeometry g = GeometryOf(iSpell, source);
    if (source.iType == SOURCE_TYPE_CHAR)
        *pCasterPoint = Camera();
    else if (source.iType == SOURCE_TYPE_MONSTER && g.pMonster != nullptr &&
             g.pMonster->p3D != nullptr)
    {
        *pCasterPoint = g.centre;
        pCasterPoint->y += GetObjectServices().MonsterEyeHeight(g.pMonster->p3D);
    }
    else
        *pCasterPoint = ToVector(source.vPosition);
    return g.emission;
}

// Either mark means the spell no longer follows its first aim. ApplySpellEffect then skips the
// reach test, and PointSide mostly flips the side.
bool IsRedirected(const Source& source)
{
    return source.fBackfire != 0 || source.fReflection != 0;
}

void LogInvalid(const char* zWhat, INT32 iSpell, const Source& source, const Target& target)
{
    DEBUG_MSG(FormatString("%s: Spell %d(%s), Target Type %d(char %d, monster ID %d, group ID "
                           "%d), Source Type %d(char %d,ID %d)",
                           zWhat, iSpell, ToUtf8(SpellNameText(iSpell)).c_str(), target.iType,
                           target.iChar, target.iMonsterID, target.iGroupID, source.iType,
                           source.iChar, source.iMonsterID));
}

// A hostile monster able to act is about (the party's foes are counted by
// the combat code; outside combat every live hostile monster counts).
bool AnyHostileMonsterAble()
{
    for (MonsterInfoEntry* m = NextMonsterInfo(true); m != nullptr; m = NextMonsterInfo(false))
    {
        if (m->fActive != 0 && m->ubDisposition == DISPOSITION_HOSTILE &&
            MonsterLivesBelow(m, COND_TURNCOAT))
            return true;
    }
    return false;
}

bool MonsterMayIncludeParty(const MonsterInfoEntry* pMonster)
{
    // The monster's own flag: its spells may take in the party.
    return pMonster != nullptr && (pMonster->ubSpellFlag & 0x1) != 0;
}

// Adds the members who pass the life test, each slot once even if it was in the list before. A
// hostile spell passes over members with condition 13, unless it strikes all sides.
void AddParty(INT32 iSpell, INT32 iSide, std::vector<INT32>& party)
{
    const bool fHostile = SpellIsHostile(iSpell);
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
    {
        const PCRecord* pPC = OccupiedChar(iSlot);
        if (!CharLivesBelow(pPC, COND_DEAD))
            continue;
        if (fHostile && iSide != SPELL_SIDE_ANY && CharHasCondition(pPC, COND_TURNCOAT))
            continue;
        if (std::find(party.begin(), party.end(), iSlot) == party.end())
            party.push_back(iSlot);
    }
}

// The named creature is added without a life or duplicate check. Monsters are still sorted out by
// FilterSpellTargets, but a member goes through as named, which is how a spell aimed at a dead
// character gets its target. Kind 0 without a creature is accepted silently.
void AddNamed(INT32 iKind, INT32 iSpell, const Source& source, const Target& target,
              std::vector<INT32>& monsters, std::vector<INT32>& party)
{
    if (target.iType == TARGET_TYPE_CHAR || target.iType == TARGET_TYPE_DEAD_CHAR)
        party.push_back(target.iChar);
    else if (target.iType == TARGET_TYPE_MONSTER)
        monsters.push_back(target.iMonsterID);
    else if (iKind != 0)
        LogInvalid("InvalidMagicTarget", iSpell, source, target);
}

// The sides of kinds 6 and 7 by who casts (fParty: the party test applies).
bool PointSide(const Source& source, const MonsterInfoEntry* pMonster, bool fAroundCaster,
               INT32* piSide)
{
    // Sides are seen from the party: a member's spell takes hostile monsters and spares the party,
    // while a redirected one takes allied monsters and tests the party.
    if (source.iType == SOURCE_TYPE_CHAR)
    {
        *piSide = IsRedirected(source) ? SPELL_SIDE_ALLIED : SPELL_SIDE_HOSTILE;
        return IsRedirected(source);
    }
    if (source.iType == SOURCE_TYPE_MONSTER && pMonster != nullptr)
    {
        if (pMonster->ubDisposition == DISPOSITION_HOSTILE)
        {
            // A hostile monster's redirected spell falls on the hostile side and spares the party.
            // The exception is a spell around its caster that only backfired: having no aim to
            // turn, it keeps its usual victims, the party and its allies. A reflected one does
            // change sides.
            if (IsRedirected(source) && !(fAroundCaster && source.fReflection == 0))
            {
                *piSide = SPELL_SIDE_HOSTILE;
                return false;
            }
            *piSide = SPELL_SIDE_ALLIED;
            return true;
        }
        *piSide = IsRedirected(source) ? SPELL_SIDE_ALLIED : SPELL_SIDE_HOSTILE;
        return IsRedirected(source);
    }
    *piSide = SPELL_SIDE_ANY;
    return true;
}
} // namespace

// Grows linearly with power. With 0.5 per level, a base of 2 and power 4 the radius is (0.5 * 4 +
// 2) * 500 = 2000 units. An unknown spell has radius 0.
float SpellAreaRadius(INT32 iSpell, INT32 iPower)
{
    const SpellTableRecord* pRecord = SpellTableEntry(iSpell);
    if (pRecord == nullptr)
        return 0.0f;
    const float flPerLevel = pRecord->flAreaPerLevel;
    const float flBase = pRecord->flAreaBase;
    return (flPerLevel * float(iPower) + flBase) * AREA_UNIT;
}

// Appends the reached monster IDs and party slots to the caller's lists; it does not clear them
// first. The target is a reference because kinds 6 and 7 move its point, and the caller sees the
// moved point afterwards. fPreview matters only to the searches around a point, not to the cone.
void ApplySpellEffect(INT32 iSpell, INT32 iPower, const Source& source, Target& target,
                      std::vector<INT32>& monsters, std::vector<INT32>& party, bool fPreview)
{
    // A redirected spell skips this test, since its source and target no longer stand in the
    // relation the cast was made for.
    if (!IsRedirected(source) && !SourceReachesTarget(&source, &target))
        return;
    if (source.iType == SOURCE_TYPE_MONSTER && source.iMonsterID == BAD_INDEX)
    {
        LogInvalid("InvalidMagicSource", iSpell, source, target);
        return;
    }
    const INT32 iKind = GetSpellTableKind(iSpell, false);
    const SourceGeometry g = GeometryOf(iSpell, source);
    bool fParty = false;
    INT32 iSide = SPELL_SIDE_HOSTILE;
    // Repeats a collection with side 3 when nothing hostile was around.
    auto collect = [&](auto&& run)
    {
        // The second search is only for a party member whose hostile-side search left the list
        // empty, with no hostiles seen in combat and no able hostile monster about. Then all sides
        // are taken, so a spell can hit neutral creatures in peace but not while foes exist. The
        // list is judged before FilterSpellTargets runs.
        run(iSide);
        if (!monsters.empty() || source.iType != SOURCE_TYPE_CHAR || iSide != SPELL_SIDE_HOSTILE)
            return;
        if ((gpCombat != nullptr && gpCombat->fHostilesSeen != 0) || AnyHostileMonsterAble())
            return;
        iSide = SPELL_SIDE_ANY;
        run(iSide);
    };
    switch (iKind)
    {
    case 0:
    case 1:
    case 3:
        AddNamed(iKind, iSpell, source, target, monsters, party);
        break;
    case 2:
    {
        // The caster's own width is added, so the area is measured from the edge of its body; a
        // bodiless source adds nothing.
        const float flRadius = SpellAreaRadius(iSpell, iPower) + g.flRadius;
        if (source.iType == SOURCE_TYPE_CHAR)
        {
            // A member's spell of this kind takes in the party without any distance test.
            fParty = true;
            iSide = SPELL_SIDE_ALLIED;
        }
        else if (source.iType == SOURCE_TYPE_MONSTER)
        {
            // A monster that cannot be found gets disposition 0, which matches neither side and
            // ends in the error return below, before anything is collected.
            const UINT8 ubDisposition = g.pMonster != nullptr ? g.pMonster->ubDisposition : 0;
            if (ubDisposition == DISPOSITION_ALLIED)
            {
                fParty = MonsterMayIncludeParty(g.pMonster) &&
                         Distance(g.centre, PartyCentre()) <= flRadius;
                iSide = SPELL_SIDE_ALLIED;
            }
            else if (ubDisposition == DISPOSITION_HOSTILE)
                iSide = SPELL_SIDE_HOSTILE;
            else
            {
                LogInvalid("InvalidMagicSource", iSpell, source, target);
                return;
            }
        }
        else
        {
            // Only a bodiless source needs a clear line to the camera here; an allied monster
            // needs its flag and the distance alone.
            fParty = Distance(g.centre, PartyCentre()) <= flRadius && LineClear(g.centre, Camera());
            iSide = SPELL_SIDE_ALLIED;
        }
        CollectMonstersNearPoint(g.centre, g.emission, &monsters, flRadius, iSide, fPreview);
        break;
    }
    case 4:
        if (target.iType == TARGET_TYPE_GROUP)
        {
            const MonsterGroupEntry* pGroup = GroupFromID(UINT32(target.iGroupID));
            if (pGroup == nullptr)
            {
                LogInvalid("InvalidMagicTarget", iSpell, source, target);
                break;
            }
            const INT32 iCount = GroupMemberCount(pGroup);
            const MonsterInfoEntry* pFirst = GroupMember(pGroup, 0);
            // The first member sets the side, and members whose disposition differs from it are
            // left out, so a monster that has changed sides is not struck along with its old
            // group.
            const UINT8 ubSide = pFirst != nullptr ? pFirst->ubDisposition : 0;
            for (INT32 i = 0; i < iCount; ++i)
            {
                const MonsterInfoEntry* pMember = GroupMember(pGroup, i);
                if (pMember != nullptr && pMember->ubDisposition == ubSide)
                    monsters.push_back(INT32(pMember->uiMonsterID));
            }
        }
        else if (target.iType == TARGET_TYPE_PARTY)
        {
            fParty = true;
            iSide = SPELL_SIDE_HOSTILE;
        }
        else
            LogInvalid("InvalidMagicTarget", iSpell, source, target);
        break;
    case 5:
    {
        const Vector3 aim = ToVector(target.vPosition);
        // The aim point gives only a direction; the cone's angles are measured from the emission
        // point, not from the caster's centre.
        const float flHeading = AngleToTarget(g.emission, aim);
        const float flElevation = ElevationToTarget(g.emission, aim);
        auto partyInCone = [&]
        {
            return InTargetingCone(PartyCentre(), PartyRadiusNow(), g.emission, g.flRadius,
                                   flHeading, flElevation);
        };
        if (source.iType == SOURCE_TYPE_CHAR)
            iSide = SPELL_SIDE_HOSTILE;
        else if (source.iType == SOURCE_TYPE_MONSTER)
        {
            const UINT8 ubDisposition = g.pMonster != nullptr ? g.pMonster->ubDisposition : 0;
            if (ubDisposition == DISPOSITION_ALLIED)
            {
                iSide = SPELL_SIDE_ALLIED;
                fParty = MonsterMayIncludeParty(g.pMonster) && partyInCone();
            }
            else if (ubDisposition == DISPOSITION_HOSTILE)
                iSide = SPELL_SIDE_HOSTILE;
            else
            {
                LogInvalid("InvalidMagicSource", iSpell, source, target);
                return;
            }
        }
        else
        {
            // A bodiless source normally strikes all sides and may reach the party. A redirected
            // spell that still counts as a character's takes the allied side instead; one
            // reflected from a monster takes the hostile side and spares the party.
            iSide = SPELL_SIDE_ANY;
            bool fTest = true;
            if (IsRedirected(source) && SourceIsCharacter(&source, true))
                iSide = SPELL_SIDE_ALLIED;
            else if (source.fReflection != 0 && SourceIsMonster(&source, true))
            {
                iSide = SPELL_SIDE_HOSTILE;
                fTest = false;
            }
            fParty = fTest && partyInCone() && LineClear(g.emission, Camera());
        }
        collect(
            [&](INT32 iNowSide)
            {
                CollectMonstersInCone(&source, g.emission, flHeading, flElevation, &monsters,
                                      iNowSide, CONE_VISIBILITY);
            });
        break;
    }
    case 6:
    {
        // The drop is written into the caller's target and applies to monsters and party alike. A
        // party centre level with the original point is then 1000 units away vertically, so a
        // radius of 1500 reaches it only within about 1118 units sideways.
        target.vPosition[1] -= POINT_LOWERING;
        const Vector3 point = ToVector(target.vPosition);
        const float flRadius = SpellAreaRadius(iSpell, iPower);
        const bool fTest = PointSide(source, g.pMonster, false, &iSide);
        fParty = fTest && Distance(PartyCentre(), point) <= flRadius && LineClear(point, Camera());
        collect(
            [&](INT32 iNowSide)
            { CollectMonstersNearPoint(point, point, &monsters, flRadius, iNowSide, fPreview); });
        break;
    }
    case 7:
    {
        // This kind takes its radius from the spell's range category rather than from the area
        // columns; an unknown spell passes category -1.
        const SpellTableRecord* pRecord = SpellTableEntry(iSpell);
        const float flRadius =
            CalcRangeDistanceForSource(pRecord != nullptr ? pRecord->iRangeCategory : -1, &source);
        // The spell goes off around its caster, so whatever point the target held is replaced by
        // the emission point.
        target.vPosition[0] = g.emission.x;
        target.vPosition[1] = g.emission.y;
        target.vPosition[2] = g.emission.z;
        const bool fTest = PointSide(source, g.pMonster, true, &iSide);
        fParty = fTest && Distance(g.centre, PartyCentre()) <= flRadius &&
                 LineClear(g.emission, Camera());
        collect(
            [&](INT32 iNowSide) {
                CollectMonstersNearPoint(g.centre, g.emission, &monsters, flRadius, iNowSide,
                                         fPreview);
            });
        break;
    }
    default:
        break;
    }
    // These two spells choose by monster type, so an area never brings in the party. Members named
    // directly were added by AddNamed and are not affected.
    if (fParty && iSpell != SPELL_UNDEAD_ONLY && iSpell != SPELL_UNDEAD_AND_SPIRITS)
        AddParty(iSpell, iSide, party);
    FilterSpellTargets(iSpell, monsters);
}

// Keeps only active, living monsters of a known, attackable species, then applies the type limits
// of three particular spells. IDs that no longer resolve are dropped as well.
void FilterSpellTargets(INT32 iSpell, std::vector<INT32>& monsters)
{
    // Walking from the back lets an entry be erased without shifting those still to be checked;
    // the post-decrement in the test also makes an empty list end at once.
    for (size_t i = monsters.size(); i-- > 0;)
    {
        const MonsterInfoEntry* pMonster = MonsterOf(monsters[i]);
        const MonsterDBRecord* pSpecies =
            pMonster != nullptr ? MonsterDBFromInfo(pMonster) : nullptr;
        bool fKeep = pMonster != nullptr && pSpecies != nullptr && pMonster->fActive != 0 &&
                     pMonster->uiHP > 0 && !MonsterHasCondition(pMonster, COND_DEAD) &&
                     pSpecies->fNotAttackable == 0;
        if (fKeep && iSpell == SPELL_UNDEAD_ONLY)
            fKeep = pSpecies->ubType == TYPE_UNDEAD || pSpecies->ubType == TYPE_UNDEAD_B;
        else if (fKeep && iSpell == SPELL_UNDEAD_AND_SPIRITS)
            fKeep = pSpecies->ubType == TYPE_UNDEAD || pSpecies->ubType == TYPE_UNDEAD_B ||
                    pSpecies->ubType == TYPE_SPIRIT || pMonster->iSummoned != 0;
        else if (fKeep && iSpell == SPELL_NOT_UNDEAD)
            fKeep = pSpecies->ubType != TYPE_UNDEAD;
        if (!fKeep)
            monsters.erase(monsters.begin() + std::ptrdiff_t(i));
    }
}

// ---- misdirection -------------------------------------------------------------------------
namespace
{
// A source that is not a character is compared as a monster, so call it only for those two source
// types, as CasterConfused does.
bool TargetsItself(const Source& source, const Target& target)
{
    if (source.iType == SOURCE_TYPE_CHAR)
        return target.iType == TARGET_TYPE_CHAR && target.iChar == source.iChar;
    return target.iType == TARGET_TYPE_MONSTER && target.iMonsterID == source.iMonsterID;
}

// Draws evenly among the other members and the living monsters in combat, never the caster.
// *pTarget is replaced whenever a candidate exists; the result tells whether the new target
// differs from the old. With no candidates it returns false and changes nothing.
bool RandomSpellTarget(INT32 iKind, const Source& source, Target* pTarget)
{
    std::vector<INT32> members;
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
    {
        const bool fCaster = source.iType == SOURCE_TYPE_CHAR && source.iChar == iSlot;
        if (OccupiedChar(iSlot) != nullptr && !fCaster)
            members.push_back(iSlot);
    }
    std::vector<MonsterInfoEntry*> others;
    // NextMonsterInfo keeps its place between calls, so the loop only gathers pointers and starts
    // no other walk.
    for (MonsterInfoEntry* m = NextMonsterInfo(true); m != nullptr; m = NextMonsterInfo(false))
    {
        const bool fCaster =
            source.iType == SOURCE_TYPE_MONSTER && INT32(m->uiMonsterID) == source.iMonsterID;
        if (m->fActive != 0 && m->fInCombat != 0 && m->uiHP > 0 && !fCaster)
            others.push_back(m);
    }
    const size_t uiCount = members.size() + others.size();
    if (uiCount == 0)
        return false;
    const size_t uiPick = Random(UINT32(uiCount));
    Target target;
    // Low picks are members, the rest monsters. With 5 members and 3 monsters, pick 6 is
    // others[1]. For kind 4 each member stands for the whole party, so the party is drawn 5 times
    // in 8.
    if (uiPick < members.size())
    {
        target.iType = iKind == 4 ? TARGET_TYPE_PARTY : TARGET_TYPE_CHAR;
        target.iChar = iKind == 4 ? BAD_INDEX : members[uiPick];
    }
    else
    {
        const MonsterInfoEntry* m = others[uiPick - members.size()];
        target.iType = iKind == 4 ? TARGET_TYPE_GROUP : TARGET_TYPE_MONSTER;
        target.iMonsterID = INT32(m->uiMonsterID);
        target.iGroupID = INT32(m->uiGroupID);
    }
    const bool fChanged = !(target == *pTarget);
    *pTarget = target;
    return fChanged;
}

// Tries up to five random places within range and takes the first that has ground. Only the
// position is written, the target type stays, and if every try fails the old point remains.
bool RandomSpellPoint(INT32 iSpell, const Source& source, Target* pTarget)
{
    const SpellTableRecord* pRecord = SpellTableEntry(iSpell);
    const float r = CalcRangeDistance(pRecord != nullptr ? pRecord->iRangeCategory : -1);
    const Vector3 centre = GeometryOf(iSpell, source).centre;
    for (INT32 iTry = 0; iTry < POINT_TRIES; ++iTry)
    {
        // Sideways offsets run from -r to r, upward ones from 0 to r. With r = 5000 a roll of 1500
        // gives (1500 - 1000) * 5000 * 0.001 = 2500 units.
        Vector3 point(centre.x + (float(Random(2001)) - 1000.0f) * r * 0.001f,
                      centre.y + float(Random(1001)) * r * 0.001f,
                      centre.z + (float(Random(2001)) - 1000.0f) * r * 0.001f);
        if (gpOctree != nullptr)
            gpOctree->TraceSegment(centre, point, true, -1, -1, true, false);
        bool fFound = false;
        const float flGround = GroundHeightAt(point, &fFound);
        if (flGround == NO_GROUND)
            continue;
        point.y = flGround;
        const float flDistance = Distance(centre, point);
        // The corners of the random box and the drop to the ground can lie beyond range. The
        // offset is then shortened in its own direction: at distance 8000 with r = 5000, k is
        // 0.625.
        if (flDistance > r && flDistance > 0.0f)
        {
            const float k = r / flDistance;
            point =
                Vector3(centre.x + (point.x - centre.x) * k, centre.y + (point.y - centre.y) * k,
                        centre.z + (point.z - centre.z) * k);
        }
        pTarget->vPosition[0] = point.x;
        pTarget->vPosition[1] = point.y;
        pTarget->vPosition[2] = point.z;
        return true;
    }
    return false;
}

// Needs condition 12 on the caster and a target other than itself, so a spell on oneself does not
// go astray. Bodiless sources are never confused.
bool CasterConfused(const Source& source, const Target& target)
{
    if (source.iType == SOURCE_TYPE_CHAR)
    {
        PCRecord* pPC = OccupiedChar(source.iChar);
        if (pPC == nullptr || !CharHasCondition(pPC, COND_BLIND) || TargetsItself(source, target))
            return false;
        // If the scaled ability gives 30, rolls 0 to 29 out of 0 to 99 spare the caster. The roll
        // is made only for a member with the ability.
        if (CharHasAbility(pPC, ABILITY_SURE_CAST) &&
            INT32(Random(100)) <
                INT32(ScaleByClassLevel(pPC, ABILITY_SURE_CAST, float(SURE_CAST_SCALE))))
            return false;
        return true;
    }
    if (source.iType == SOURCE_TYPE_MONSTER)
    {
        const MonsterInfoEntry* pMonster = MonsterOf(source.iMonsterID);
        return pMonster != nullptr && MonsterHasCondition(pMonster, COND_BLIND) &&
               !TargetsItself(source, target);
    }
    return false;
}
} // namespace

// Returns true only if the aim really changed. Example: a confused member whose ability saves 30
// in 100 goes on to a new draw in 0.7 * 0.8 = 56 of 100 casts. This does not consult
// SpellMisdirectAllowed, so the caller has to ask that separately.
bool SpellMisdirect(INT32 iSpell, const Source& source, Target* pTarget)
{
    if (pTarget == nullptr || !CasterConfused(source, *pTarget))
        return false;
    if (INT32(Random(100)) < MISDIRECT_SAFE_PERCENT)
        return false;
    bool fChanged = false;
    switch (GetSpellTableKind(iSpell, false))
    {
    case 1:
    case 3:
    case 4:
        fChanged = RandomSpellTarget(GetSpellTableKind(iSpell, false), source, pTarget);
        break;
    case 5:
    // These kinds get a new point instead of a new creature; kinds not listed here keep their aim.
    case 6:
    case 8:
        fChanged = RandomSpellPoint(iSpell, source, pTarget);
        break;
    default:
        break;
    }
    // The message is for party members only, and only after a real change, so a draw that gives
    // the old target again passes without a word.
    if (fChanged && source.iType == SOURCE_TYPE_CHAR && IsMainScreenServicesRegistered())
        GetMainScreenServices().MGSCharacterMessage(source.iChar,
                                                    GameTextOrEmpty(TEXT_MISDIRECTED));
    return fChanged;
}

// Redirected spells are excluded because their aim has already been changed once. A spell without
// a table record is allowed, unless it is number 131.
bool SpellMisdirectAllowed(INT32 iSpell, const Source& source)
{
    const SpellTableRecord* pRecord = SpellTableEntry(iSpell);
    return !IsRedirected(source) &&
           (pRecord == nullptr || pRecord->iRealm != REALM_UNMISDIRECTED) && iSpell != 131;
}

// ---- the target in messages ---------------------------------------------------------------
namespace
{
constexpr UINT32 TEXT_TARGET_NAMED = 388;
constexpr UINT32 TEXT_TARGET_PARTY = 389;
constexpr UINT32 TEXT_TARGET_FOES = 390;
constexpr UINT32 TEXT_TARGET_SPELL = 391;
constexpr UINT32 TEXT_TARGET_ITEM = 392;
constexpr UINT32 TEXT_TARGET_UNKNOWN = 393;
// Indexed by gender 0 to 3. The text numbers are not consecutive, so they cannot be computed from
// the first.
constexpr UINT32 TEXT_REFLEXIVE[] = {730, 731, 732, 736};

WideString Reflexive(INT32 iGender)
{
    // A gender outside 0 to 3 uses the first entry instead of reading past the table.
    const UINT32 uiIndex = iGender >= 0 && iGender < 4 ? UINT32(iGender) : 0;
    return FormatToWideString(GameTextOrEmpty(TEXT_TARGET_NAMED),
                              GameTextOrEmpty(TEXT_REFLEXIVE[uiIndex]));
}
} // namespace

// The wording for a target in a cast message. A point or no target gives an empty string, and a
// creature or group that can no longer be found gives the unknown text, so stale IDs are harmless
// here.
WideString SpellTargetString(const Source& source, const Target& target)
{
    switch (target.iType)
    {
    case TARGET_TYPE_NONE:
    case TARGET_TYPE_3D_POINT:
        return WideString(u"");
    case TARGET_TYPE_CHAR:
    case TARGET_TYPE_DEAD_CHAR:
    {
        const PCRecord* pPC = OccupiedChar(target.iChar);
        if (pPC == nullptr)
            return WideString(GameTextOrEmpty(TEXT_TARGET_UNKNOWN));
        // A caster that targets itself gets the reflexive word instead of its name, unless
        // fNameSelf asks for the name.
        if (source.iType == SOURCE_TYPE_CHAR && source.iChar == target.iChar &&
            source.fNameSelf == 0)
            return Reflexive(pPC->iGender);
        return FormatToWideString(GameTextOrEmpty(TEXT_TARGET_NAMED), CharName(pPC).c_str());
    }
    case TARGET_TYPE_PARTY:
        return WideString(GameTextOrEmpty(TEXT_TARGET_PARTY));
    case TARGET_TYPE_FOES_IN_RANGE:
        return WideString(GameTextOrEmpty(TEXT_TARGET_FOES));
    case TARGET_TYPE_SPELL_ONLY:
        return WideString(GameTextOrEmpty(TEXT_TARGET_SPELL));
    case TARGET_TYPE_MONSTER:
    {
        const MonsterInfoEntry* pMonster = MonsterOf(target.iMonsterID);
        if (pMonster == nullptr)
            return WideString(GameTextOrEmpty(TEXT_TARGET_UNKNOWN));
        const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
        // The species is needed for the gender, so without it even a self-cast falls through to
        // the monster's name.
        if (source.iType == SOURCE_TYPE_MONSTER && source.iMonsterID == target.iMonsterID &&
            source.fNameSelf == 0 && pSpecies != nullptr)
            return Reflexive(pSpecies->ubSex);
        return FormatToWideString(GameTextOrEmpty(TEXT_TARGET_NAMED),
                                  MonsterName(pMonster, pSpecies, false).c_str());
    }
    case TARGET_TYPE_GROUP:
    {
        const MonsterGroupEntry* pGroup = GroupFromID(UINT32(target.iGroupID));
        // A group is named after its member 0, so an empty group counts as unknown.
        const MonsterInfoEntry* pFirst = pGroup != nullptr ? GroupMember(pGroup, 0) : nullptr;
        if (pFirst == nullptr)
            return WideString(GameTextOrEmpty(TEXT_TARGET_UNKNOWN));
        return FormatToWideString(GameTextOrEmpty(TEXT_TARGET_NAMED),
                                  MonsterName(pFirst, MonsterDBFromInfo(pFirst), true).c_str());
    }
    case TARGET_TYPE_ITEM:
        // A missing item still yields the item text, with an empty name in it.
        return FormatToWideString(GameTextOrEmpty(TEXT_TARGET_ITEM),
                                  target.pPCItem != nullptr ? ItemDisplayName(target.pPCItem, false)
                                                            : u"");
    default:
        DEBUG_MSG(FormatString("SpellTargetString: ERROR - Invalid target type %d", target.iType));
        return WideString(GameTextOrEmpty(TEXT_TARGET_UNKNOWN));
    }
}
