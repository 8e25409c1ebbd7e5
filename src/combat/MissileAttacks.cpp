/*
 * Launches missiles from characters, monsters or fixed points, bends their aim by accuracy, and
 * settles what they do on striking. The launch stamps source, target and attack result into the
 * missile, and the hit code reads them back from there, so a blow depends on the missile and not
 * on orders that may have changed meanwhile. At most one live missile is tracked through gpCombat;
 * its collision is only recorded there for the waiting attack. Other missiles are resolved here,
 * as a magic hit or as a physical strike that must first penetrate armour, except that a missile
 * held by a spell cast only plays its sound.
 */
#include "combat/MissileAttacks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "combat/AttackReports.h"
#include "combat/Attacks.h"
#include "combat/Combat.h"
#include "combat/CombatActions.h"
#include "combat/CombatRanges.h"
#include "combat/CombatSounds.h"
#include "combat/CombatSupport.h"
#include "combat/Resistances.h"
#include "combat/SpellCasts.h"
#include "game/AttributesSkills.h"
#include "game/Configuration.h"
#include "game/HealthStaminaMana.h"
#include "game/MonsterManager.h"
#include "game/PCItem.h"
#include "objects/Missile.h"
#include "objects/MissileTable.h"
#include "objects/SpellTable.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "platform/Lists.h"
#include "platform/Sound.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "world/Octree.h"
#include "world/PartyCamera.h"

namespace
{
// Stretches the distance handed to the launch. In ordinary sight the aim moves at most 20 percent
// across the line, which lengthens the path by about 2 percent, so this 5 percent still covers it.
constexpr float RANGE_MARGIN = 1.05f;
// Shorter shots keep their aim, which also keeps the divisions by length away from zero.
constexpr float MIN_DEVIATION_LENGTH = 1.0f;
// Effective accuracy at which the miss spread has shrunk to the hit spread. It is well above 100,
// so even a shooter who hits on nearly every roll still has a wider miss band.
constexpr INT32 FULL_ACCURACY = 300;
// Caps the roll that can hit, so 96 to 100 miss at any accuracy.
constexpr INT32 MAX_HIT_ROLL = 95;
constexpr double ACCURACY_LOSS_PER_UNIT = 0.002;
// Divided by the length to give a share of it. Past about 286 units the hit band is therefore a
// fixed 500 units wide, and below that the cap of 1.75 times the length applies.
constexpr double POOR_SIGHT_SPREAD = 500.0;
constexpr double POOR_SIGHT_SPREAD_CAP = 1.75;
constexpr double POOR_SIGHT_WIDEST = 1.75;
constexpr double HIT_SPREAD = 0.08;
constexpr double MISS_WIDEST = 0.2;
constexpr double DEGREES_PER_RADIAN = 57.29577951308232;
constexpr UINT32 COND_HELD = 12;
constexpr INT32 POWER_LEVEL_CAP = 15;
// The launch word that lets the missile's navigator strike creatures.
constexpr INT32 LAUNCH_HITS_CREATURES = 1;
// The octree's trace of level geometry alone.
constexpr INT32 TRACE_GEOMETRY_ONLY = -3;

constexpr UINT32 TEXT_MISSILE_STRIKES = 447;
constexpr UINT32 TEXT_MISSILE_SECOND_WORD = 448;
constexpr UINT32 TEXT_HIT_LOCATION = 524;
constexpr UINT32 TEXT_NO_DAMAGE = 526;
constexpr UINT32 TEXT_NO_PENETRATION = 527;
constexpr UINT32 TEXT_DEFLECTED = 532;

bool Detailed()
{
    return gConfig.fDetailedCombatMessages != 0;
}

// Gives null for any target that is not a monster with a non-negative ID, so callers also use it
// as the test for a monster target. It looks the monster up afresh by ID, and the result must be
// checked each time.
MonsterInfoEntry* TargetMonster(const Target& target)
{
    if (target.iType != TARGET_TYPE_MONSTER || target.iMonsterID < 0)
        return nullptr;
    return MonsterInfoFromID(__LINE__, __FILE__, UINT32(target.iMonsterID), false);
}

const MonsterInfoEntry* SourceMonster(const Source& source)
{
    if (source.iType != SOURCE_TYPE_MONSTER || source.iMonsterID < 0)
        return nullptr;
    return MonsterInfoFromID(__LINE__, __FILE__, UINT32(source.iMonsterID), false);
}

Vector3 CameraPosition()
{
    Vector3 position(0, 0, 0);
    GetGDCameraPosition(&position);
    return position;
}

// A monster's eye: its position raised by its eye height.
bool MonsterEye(const MonsterInfoEntry* pMonster, Vector3* pEye)
{
    // Both the record and its 3D object are needed; the caller must heed the false return, because
    // the eye position is then not usable.
    if (pMonster == nullptr || pMonster->p3D == nullptr)
        return false;
    ObjectServices& objects = GetObjectServices();
    if (!objects.Monster3DGetPosition(pMonster->p3D, pEye))
        return false;
    pEye->y += objects.MonsterEyeHeight(pMonster->p3D);
    return true;
}

// A single member and the whole party share one aim point, the camera, since members have no
// separate positions here. An unknown target type asserts and returns false, which stops the
// launch.
bool AimPoint(const Target& target, Vector3* pAim)
{
    switch (target.iType)
    {
    case TARGET_TYPE_CHAR:
    case TARGET_TYPE_PARTY:
        *pAim = CameraPosition();
        return true;
    case TARGET_TYPE_MONSTER:
        return MonsterEye(TargetMonster(target), pAim);
    case TARGET_TYPE_3D_POINT:
        *pAim = Vector3(target.vPosition[0], target.vPosition[1], target.vPosition[2]);
        return true;
    default:
        srAssertFail("FALSE", __FILE__, __LINE__, "FireMissileSourceToTarget: Unknown target type");
        return false;
    }
}

bool SegmentBlocked(const Vector3& from, const Vector3& to)
{
    // Without an octree nothing counts as blocked, so the shot keeps its normal launch point.
    if (gpOctree == nullptr)
        return false;
    // The trace works on a copy, so the caller's aim point cannot be altered by it.
    Vector3 end = to;
    return gpOctree->TraceSegment(from, end, false, TRACE_GEOMETRY_ONLY, TRACE_GEOMETRY_ONLY, true,
                                  false) != 0;
}

// The launch point of a monster's missile: its ranged or spell cycle's
// point, else before its eye toward the target by twice its radius.
Vector3 MonsterLaunchPoint(const MonsterInfoEntry* pMonster, bool fMagic, const Vector3& aim)
{
    // The caller must have checked the monster and its p3D for null; both are used here without a
    // test.
    ObjectServices& objects = GetObjectServices();
    Vector3 launch(0, 0, 0);
    // These calls start the monster's attack cycle as well as asking for the point, so this should
    // run once per shot and only when a launch is really meant to follow.
    const bool fFound = fMagic ? objects.MonsterStartSpellCycle(pMonster->p3D, &launch)
                               : objects.MonsterStartRangedAttack(pMonster->p3D, &launch);
    if (fFound)
        return launch;
    MonsterEye(pMonster, &launch);
    // For a radius of 30 the missile starts 60 units from the eye along the line to the aim, which
    // puts it outside the monster's own radius.
    const float flRadius = objects.MonsterRadius(pMonster->p3D, false);
    MovePointAlongHeading(2.0f * flRadius, launch, AngleToTarget(launch, aim),
                          ElevationToTarget(launch, aim));
    return launch;
}

// Compares addresses without reading the missile, since the tracked pointer can outlive the
// missile it named.
bool IsCombatMissile(const Missile* pMissile)
{
    return gpCombat != nullptr && pMissile != nullptr && gpCombat->pTrackedMissile == pMissile;
}

Source MissileSource(const Missile* pMissile)
{
    Source source;
    LoadSource(pMissile->abSource, &source, "MissileSource");
    return source;
}

Target MissileTarget(const Missile* pMissile)
{
    Target target;
    LoadTarget(pMissile->abTarget, &target, "MissileTarget");
    return target;
}

AttackResult MissileResult(const Missile* pMissile)
{
    AttackResult result;
    // The result travels as raw bytes, so AttackResult must stay trivially copyable and abAmount
    // must hold at least its full size.
    std::memcpy(&result, pMissile->abAmount, sizeof(result));
    return result;
}

// Sends the damage to the monster or the occupied party slot that was struck. Any other target,
// including an empty slot, takes nothing and gives 0.
UINT32 WoundStruck(const Target& target, const Missile* pMissile, UINT32 uiAmount, bool fPrint,
                   AttackReport* pReport)
{
    if (MonsterInfoEntry* pMonster = TargetMonster(target); pMonster != nullptr)
        return WoundMonster(pMonster, uiAmount, pMissile->abSource, false, fPrint, false, pReport,
                            false);
    if (target.iType == TARGET_TYPE_CHAR && OccupiedChar(target.iChar) != nullptr)
        return WoundCharacter(target.iChar, uiAmount, false, fPrint, false, pReport, false);
    return 0;
}

// The spell whose missile this is: the first that launches its type.
const SpellTableRecord* SpellOfMissileType(INT32 iType)
{
    // The search starts at 1, so entry 0 is never matched. When several spells share a missile
    // type, the lowest index supplies both the sound and the resistance kind.
    for (INT32 iSpell = 1; iSpell < INT32(SPELL_TABLE_COUNT); ++iSpell)
        if (const SpellTableRecord* pSpell = SpellTableEntry(iSpell);
            pSpell != nullptr && pSpell->fMissile != 0 && pSpell->iMissileType == iType)
            return pSpell;
    return nullptr;
}

// The active monsters within the radius of a point (as the area wound
// finds them).
std::vector<UINT32> MonsterIDsWithin(const Vector3& centre, float flRadius)
{
    // IDs are gathered instead of pointers, so the list stays usable after wounding has changed or
    // removed monsters.
    std::vector<UINT32> ids;
    PList* pList = gXStatus.plsMonsterList;
    for (INT32 i = 0; pList != nullptr && i < PLLength(pList); ++i)
    {
        const auto* pMonster = PLGetAs<MonsterInfoEntry>(pList, i);
        Vector3 position(0, 0, 0);
        if (pMonster == nullptr || !pMonster->fActive || pMonster->p3D == nullptr ||
            !GetObjectServices().Monster3DGetPosition(pMonster->p3D, &position))
            continue;
        Vector3 span;
        Vector3Subtract(span, position, centre);
        // The edge counts as inside, and a monster standing at the centre has distance 0, so it is
        // always included.
        if (span.Length() <= flRadius)
            ids.push_back(pMonster->uiMonsterID);
    }
    return ids;
}

void PrintIn(UINT32 uiPalette, UINT32 uiText)
{
    PrintCombatMessageIn(uiPalette, WideString(GameTextOrEmpty(uiText)));
}
} // namespace

// ---- launching ----------------------------------------------------------------------------

Missile* FireMissileSourceToTarget(INT32 iMissileType, const Source* pSource, const Target* pTarget,
                                   const AttackResult* pResult, bool fAutoDestroy, INT32 iRange,
                                   INT32 iAccuracy)
{
    if (pSource == nullptr || pTarget == nullptr)
        return nullptr;
    // A stale tracked pointer does not block a new launch; only a missile still alive in the
    // world's list does. Launches with fAutoDestroy set skip this test, so any number of them may
    // fly beside the combat missile.
    if (!fAutoDestroy && gpCombat != nullptr && gpCombat->pTrackedMissile != nullptr &&
        TrackedMissileActive())
    {
        srAssertFail("FALSE", __FILE__, __LINE__, "a second combat missile");
        return nullptr;
    }
    // A type without a table row is treated as physical, which matters for the member-at-member
    // case and for the monster's choice of launch cycle.
    const MissileTableRecord* pRow = MissileTableEntry(iMissileType);
    const bool fMagic = pRow != nullptr && pRow->fSpellMissile != 0;
    const bool fAtMember =
        pTarget->iType == TARGET_TYPE_CHAR || pTarget->iType == TARGET_TYPE_PARTY;
    // A member's physical shot at a member does not fly: it strikes at once.
    if (pSource->iType == SOURCE_TYPE_CHAR && fAtMember && !fMagic)
    {
        // The hit is recorded as if a missile had landed, yet the function returns null. A null
        // return is therefore not proof of failure; the caller must look at bMissileCollision.
        // With fAutoDestroy set nothing is recorded.
        if (!fAutoDestroy && gpCombat != nullptr)
        {
            gpCombat->bMissileCollision = MISSILE_RESULT_HIT;
            gpCombat->TargetHit = *pTarget;
            DEBUG_MSG("bMissileCollision COLLIDED (automatic)");
        }
        return nullptr;
    }
    Vector3 aim(0, 0, 0);
    if (!AimPoint(*pTarget, &aim))
        return nullptr;

    Vector3 launch(0, 0, 0);
    bool fPoorSight = false;
    switch (pSource->iType)
    {
    case SOURCE_TYPE_CHAR:
    {
        const PCRecord* pPC = OccupiedChar(pSource->iChar);
        if (pPC == nullptr)
            return nullptr;
        launch = PartyMissileLaunchPoint(pSource->iChar);
        // For a shot at a point, level geometry between the member's launch point and the aim
        // moves the start to the camera. Shots at other targets keep the member's own launch
        // point.
        if (pTarget->iType == TARGET_TYPE_3D_POINT && SegmentBlocked(launch, aim))
            launch = CameraPosition();
        fPoorSight = CharHasCondition(pPC, COND_HELD);
        break;
    }
    case SOURCE_TYPE_MONSTER:
    {
        SR_ASSERT(pSource->iMonsterID != -1 && "pSource->iMonsterID != -1");
        const MonsterInfoEntry* pMonster = SourceMonster(*pSource);
        // A monster that is gone or has no 3D object cannot fire, and the checks here are what
        // MonsterLaunchPoint relies on.
        if (pMonster == nullptr || pMonster->p3D == nullptr)
            return nullptr;
        launch = MonsterLaunchPoint(pMonster, fMagic, aim);
        fPoorSight = MonsterHasCondition(pMonster, COND_HELD);
        break;
    }
    case SOURCE_TYPE_3D_POINT:
        launch = Vector3(pSource->vPosition[0], pSource->vPosition[1], pSource->vPosition[2]);
        break;
    default:
        srAssertFail("FALSE", __FILE__, __LINE__, "FireMissileSourceToTarget: Unknown source");
        return nullptr;
    }

    Vector3 span;
    Vector3Subtract(span, aim, launch);
    float flDistance = span.Length();
    // A range of -1 means the missile is given just the distance to its aim. Otherwise the longer
    // of the two counts: an aim at 1000 units with a range distance of 1200 gives 1200, then 1260
    // with the margin.
    if (iRange != -1)
        flDistance = std::max(flDistance, CalcRangeDistanceForSource(iRange, pSource));
    flDistance *= RANGE_MARGIN;
    // The distance is fixed before this step because the deviation moves the aim point in place.
    // MISSILE_NO_DEVIATION leaves the aim exact.
    if (iAccuracy != MISSILE_NO_DEVIATION)
        MissileAimDeviation(launch, &aim, iAccuracy, fPoorSight);

    // Every missile leaves the world's list when done; the combat step
    // notices the combat missile's end by its absence from that list.
    Missile* pMissile =
        LaunchMissileAt(iMissileType, launch, aim, 0.0f, LAUNCH_HITS_CREATURES, true, flDistance);
    if (pMissile == nullptr)
    {
        srAssertFail("pMissileFired", __FILE__, __LINE__, nullptr);
        return nullptr;
    }
    DEBUG_MSG(FormatString("FireMissileSourceToTarget: Missile Type %d, Target Type %d(char "
                           "%d,ID %d), Source Type %d(char %d,ID %d), fAutoDestroy %d, "
                           "iAccuracy %d",
                           iMissileType, pTarget->iType, pTarget->iChar, pTarget->iMonsterID,
                           pSource->iType, pSource->iChar, pSource->iMonsterID,
                           fAutoDestroy ? 1 : 0, iAccuracy));
    // The missile has to carry its own source, target and result, because the hit functions take
    // nothing else. When pResult is null a freshly initialised result is stored, so no stale bytes
    // are read back later.
    StoreSource(*pSource, pMissile->abSource);
    StoreTarget(*pTarget, pMissile->abTarget);
    AttackResult result;
    InitAttackResult(&result);
    if (pResult != nullptr)
        result = *pResult;
    MissileSetTable(pMissile, reinterpret_cast<const UINT8*>(&result));
    if (!fAutoDestroy && gpCombat != nullptr)
    {
        // From here on the missile's collision goes to the waiting attack. Clearing
        // bMissileCollision keeps the outcome of an earlier shot from being taken for this one.
        gpCombat->pTrackedMissile = pMissile;
        gpCombat->fMissileInFlight = 1;
        gpCombat->bMissileCollision = 0;
        DEBUG_MSG("bMissileCollision RESET");
    }
    ShowAttackTargetInfo(pSource, pTarget);
    return pMissile;
}

// Builds the attack result from the weapon, the ammunition and the member's level, then fires at
// the target of the member's current orders as the tracked combat missile. The damage is not
// applied here: the collision is reported through gpCombat.
void FireCharMissile(INT32 iSlot, PCRecord* pPC, CharCombatRecord* pRecord, INT32 iRange)
{
    if (pPC == nullptr || pRecord == nullptr)
        return;
    const ItemDBRecord* pAmmo = ItemRecord(pRecord->iAmmoItem);
    INT32 iType = pAmmo != nullptr ? pAmmo->bMissileType : 0;
    // The type must be a valid index into the missile table, so a bad value is logged and replaced
    // by 0. Missing ammunition also gives type 0, without a log entry.
    if (iType < 0 || UINT32(iType) >= s_uiMissileCount)
    {
        CombatLog("DATA ERROR: Item %ls has an invalid missile type (%d)",
                  pAmmo != nullptr ? WideString(pAmmo->zName).c_str() : u"", iType);
        iType = 0;
    }
    // Keeps the hand within 0 and 1, as it indexes aiAttackMode below.
    const UINT32 uiHand = std::min<UINT32>(pRecord->uiHand, 1);
    AttackResult result;
    InitAttackResult(&result);
    const INT32 iLevel = INT32(pPC->uiExpLevel);
    // Level counts twice up to 15 and once beyond it: level 10 gives 20, level 20 gives 35.
    result.iPower = iLevel + std::min(iLevel, POWER_LEVEL_CAP);
    if (pAmmo != nullptr)
        result.Amount = pAmmo->Damage;
    const ItemDBRecord* pWeapon = ItemRecord(pRecord->iWeaponItem);
    // The ammunition adds its special chances only when an ammunition slot is set, though
    // iAmmoItem still supplies the missile type and damage without one.
    const ItemDBRecord* pPartner =
        pRecord->iAmmoSlot >= 0 ? ItemRecord(pRecord->iAmmoItem) : nullptr;
    for (UINT32 i = 0; i < SPECIAL_EFFECT_COUNT; ++i)
    {
        UINT32 uiChance = pWeapon != nullptr ? pWeapon->ubSpecialAttack[i] : 0;
        if (pPartner != nullptr)
            uiChance += pPartner->ubSpecialAttack[i];
        // For example, 200 from the weapon and 100 from the ammunition make 300, stored as 44.
        result.ubSpecialChance[i] = UINT8(uiChance); // the byte sum wraps
    }
    if (pWeapon != nullptr)
        result.iPoisonStrength = pWeapon->ubSpecialStrength;
    // A negative attack mode is read as mode 0. The chance found here is not rolled against now;
    // it becomes the accuracy that decides how far the aim strays.
    const INT32 iAccuracy =
        CalcCharToHit(iSlot, uiHand, std::max(pRecord->aiAttackMode[uiHand], 0), false);
    CombatLog("TO HIT (MISSILE ACCURACY): Chance %d", iAccuracy);
    Source source;
    SetSourceCharacter(iSlot, &source);
    const Target* pTarget = nullptr;
    // Without an order record there is no target, and no missile is fired.
    if (const CharOrders* pOrders = CharOrderRecords(iSlot); pOrders != nullptr)
        pTarget = &pOrders->current.target;
    if (pTarget != nullptr)
        FireMissileSourceToTarget(iType, &source, pTarget, &result, false, iRange, iAccuracy);
}

// ---- the aim ------------------------------------------------------------------------------

float MissileDeviationDistance(float flLength, INT32 iAccuracy, bool fPoorSight, INT32 iRoll,
                               bool* pfHit)
{
    // A hit strays between 0 and n, a miss from about n out toward m. In ordinary sight at 1000
    // units with accuracy 80, n is 80, the effective accuracy is 98 * 80 / 100 = 78 and m is
    // 168.8. Here n is the length times c, and b sets the widest miss. The length must not be
    // zero, since poor sight divides by it.
    const double dLength = flLength;
    const double c =
        fPoorSight ? std::min(POOR_SIGHT_SPREAD / dLength, POOR_SIGHT_SPREAD_CAP) : HIT_SPREAD;
    const double b = fPoorSight ? POOR_SIGHT_WIDEST : MISS_WIDEST;
    const double n = dLength * c;
    // The longer the shot, the less accurate: 0.2 percent per unit.
    const INT32 iEffective =
        INT32((100 - INT64(dLength * ACCURACY_LOSS_PER_UNIT)) * iAccuracy / 100);
    // At an effective accuracy of 300 or more m stays equal to n, so a miss strays no further than
    // the widest hit. At 0 or less m is the full b share of the length.
    double m = n;
    if (iEffective <= 0)
        m = dLength * b;
    else if (iEffective < FULL_ACCURACY)
        m = n + dLength * double(FULL_ACCURACY - iEffective) / FULL_ACCURACY * (b - c);
    const bool fHit = iRoll <= std::min(iEffective, MAX_HIT_ROLL);
    if (pfHit != nullptr)
        *pfHit = fHit;
    DEBUG_MSG(FormatString("Missile Accuracy: %d, Shot Roll: %d -- %s.", iEffective, iRoll,
                           fHit ? "HIT" : "MISS"));
    // The better the roll, the nearer the aim: with n 80 and accuracy 78, a roll of 39 strays 40
    // units. A hit needs a roll of at least 1 within the accuracy, so the divisor is above zero.
    if (fHit)
        return float(n * iRoll / iEffective);
    // The miss grows with the margin it failed by. In the same example a roll of 100 gives 80 + 22
    // / 100 * 88.8, about 99.5 units.
    if (iEffective > 0)
        return float(n + double(iRoll - iEffective) / iRoll * (m - n));
    if (iRoll + iEffective <= 0)
        return float(m);
    // With no accuracy left, a higher roll strays less. At 1000 units, n 80, m 200, effective
    // accuracy -20 and a roll of 50, this gives 80 + 0.7 * 120 = 164; a roll of 20 or lower has
    // already returned the full m.
    return float(n + (100 - iRoll - iEffective) * 0.01 * (m - n));
}

// Moves the aim sideways by the distance that MissileDeviationDistance finds, in a random
// direction at right angles to the line of fire. The point is changed in place, so a caller that
// needs the true aim must copy it or measure first.
void MissileAimDeviation(const Vector3& origin, Vector3* pAim, INT32 iAccuracy, bool fPoorSight)
{
    if (pAim == nullptr)
        return;
    const double dx = pAim->x - origin.x;
    const double dy = pAim->y - origin.y;
    const double dz = pAim->z - origin.z;
    const double dLength = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (dLength < MIN_DEVIATION_LENGTH)
        return;
    // Two directions across the line and across each other.
    const double ax = -dx * dy, ay = dx * dx + dz * dz, az = -dy * dz;
    // This is the cross product of the first direction and the line of fire, so both directions
    // are square to the line and to each other.
    const double bx = ay * dz - az * dy, by = az * dx - ax * dz, bz = ax * dy - ay * dx;
    const double dA = std::sqrt(ax * ax + ay * ay + az * az);
    const double dB = std::sqrt(bx * bx + by * by + bz * bz);
    // Mixing the two unit directions by the cosine and sine of one angle gives a vector of length
    // 1, so the aim moves by exactly the deviation distance.
    const double t = double(Random(360)) / DEGREES_PER_RADIAN;
    double ux = 0, uy = 0, uz = 0;
    // For a line straight up or down both directions have zero length; the tests avoid dividing by
    // it, and the aim then stays where it was.
    if (dA > 0)
    {
        ux += ax / dA * std::cos(t);
        uy += ay / dA * std::cos(t);
        uz += az / dA * std::cos(t);
    }
    if (dB > 0)
    {
        ux += bx / dB * std::sin(t);
        uy += by / dB * std::sin(t);
        uz += bz / dB * std::sin(t);
    }
    // The roll counts from 1, which the divisions by the roll depend on.
    const INT32 iRoll = INT32(Random(100)) + 1;
    const double dDeviation =
        MissileDeviationDistance(float(dLength), iAccuracy, fPoorSight, iRoll, nullptr);
    pAim->x = float(pAim->x + ux * dDeviation);
    pAim->y = float(pAim->y + uy * dDeviation);
    pAim->z = float(pAim->z + uz * dDeviation);
}

// ---- hits ---------------------------------------------------------------------------------

bool ReportCombatMissileCollision(Missile* pMissile, bool fDeflected)
{
    if (!IsCombatMissile(pMissile))
        return false;
    // The attack that waits for it resolves the blow.
    gpCombat->bMissileCollision = fDeflected ? MISSILE_RESULT_DEFLECTED : MISSILE_RESULT_HIT;
    gpCombat->TargetHit = MissileTarget(pMissile);
    DEBUG_MSG(fDeflected ? "bMissileCollision DEFLECTED" : "bMissileCollision COLLIDED");
    return true;
}

// Offers the collision to the waiting attack first, and only then picks the magic or physical path
// from the missile table. The deflected flag matters to the report and the physical strike; a
// magic hit ignores it.
void ResolveMissileHit(Missile* pMissile, bool fDeflected)
{
    if (pMissile == nullptr || ReportCombatMissileCollision(pMissile, fDeflected))
        return;
    const MissileTableRecord* pRow = MissileTableEntry(pMissile->iType);
    if (pRow != nullptr && pRow->fSpellMissile != 0)
        MissileMagicHit(pMissile);
    else
        MissileStrike(pMissile, fDeflected);
}

namespace
{
void PlayMagicHitSound(const SpellTableRecord* pSpell)
{
    if (pSpell == nullptr || pSpell->acSoundName[0] == '\0')
        return;
    // The extra zero byte ends the name even when it fills the whole field in the table.
    char acName[SPELL_SOUND_NAME_SIZE + 1] = {};
    std::memcpy(acName, pSpell->acSoundName, SPELL_SOUND_NAME_SIZE);
    PlaySoundFile(FormatString("Data\\Missiles\\Sounds\\%s.wav", acName));
}
} // namespace

void SpellMissileHit(Missile* pMissile)
{
    if (pMissile == nullptr || ReportCombatMissileCollision(pMissile, false))
        return;
    // A cast's own missile only lands: the cast applies its spell to the
    // targets it collected once its missiles are done.
    if (SpellCastHoldsMissile(pMissile))
    {
        PlayMagicHitSound(SpellOfMissileType(pMissile->iType));
        return;
    }
    MissileMagicHit(pMissile);
}

// Wounds the struck target alone when the result has no radius, otherwise the monsters around the
// struck monster or the whole party, and then applies special effects to each target. In detailed
// mode messages are printed as they arise; otherwise they gather in one report that is printed at
// the end.
void MissileMagicHit(Missile* pMissile)
{
    const Source source = MissileSource(pMissile);
    const Target struck = MissileTarget(pMissile);
    const AttackResult result = MissileResult(pMissile);
    const SpellTableRecord* pSpell = SpellOfMissileType(pMissile->iType);
    PlayMagicHitSound(pSpell);
    // The spell's realm picks the resistance kind and is clamped into the valid range; a missile
    // that belongs to no spell uses kind 0.
    const UINT32 uiKind =
        pSpell != nullptr
            ? UINT32(std::clamp(INT32(pSpell->iRealm), 0, INT32(RESISTANCE_KIND_COUNT) - 1))
            : 0;
    const bool fDetailed = Detailed();
    AttackReport report;
    if (result.fRadius <= 0.0f)
    {
        if (!TargetIsValid(&struck))
            return;
        UINT32 uiAmount = RollSpellAmount(&result);
        if (uiAmount > 0)
            ReduceByResistance(&uiAmount, &struck, uiKind, result.iPower);
        if (uiAmount > 0)
            WoundStruck(struck, pMissile, uiAmount, fDetailed, fDetailed ? nullptr : &report);
        // Special effects are tried even when the roll or the resistance has left no damage.
        ApplyAttackSpecialEffects(&source, &struck, &result, fDetailed, false,
                                  fDetailed ? nullptr : &report);
    }
    else if (MonsterInfoEntry* pMonster = TargetMonster(struck); pMonster != nullptr)
    {
        Vector3 centre(0, 0, 0);
        if (pMonster->p3D != nullptr)
            GetObjectServices().Monster3DGetPosition(pMonster->p3D, &centre);
        // The area is listed before anyone is wounded, so the effects below go to the monsters
        // that stood in it when the missile struck.
        const std::vector<UINT32> inArea = MonsterIDsWithin(centre, result.fRadius);
        WoundMonstersInRadius(centre, result.fRadius, &result.Amount, pMissile->abSource,
                              fDetailed ? nullptr : &report);
        for (const UINT32 uiID : inArea)
        {
            Target other;
            other.iType = TARGET_TYPE_MONSTER;
            other.iMonsterID = INT32(uiID);
            const MonsterInfoEntry* pOther = TargetMonster(other);
            // Each monster is looked up again after the wounding, and those that are gone or dead
            // get no special effects.
            if (pOther != nullptr && pOther->uiWorstCondition < ::COND_DEAD)
                ApplyAttackSpecialEffects(&source, &other, &result, fDetailed, false,
                                          fDetailed ? nullptr : &report);
        }
    }
    else if (struck.iType == TARGET_TYPE_CHAR || struck.iType == TARGET_TYPE_PARTY)
    {
        // A radius makes a hit on one member a hit on the whole party; empty slots are skipped
        // when the effects are applied.
        WoundParty(&result.Amount, fDetailed ? nullptr : &report, fDetailed);
        for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
        {
            if (OccupiedChar(iSlot) == nullptr)
                continue;
            Target member;
            member.iType = TARGET_TYPE_CHAR;
            member.iChar = iSlot;
            ApplyAttackSpecialEffects(&source, &member, &result, fDetailed, false,
                                      fDetailed ? nullptr : &report);
        }
    }
    // In brief mode nothing is printed unless there was a hit or a kill, and the summary goes out
    // under the shooter, monster or member. A shot from a fixed point has no shooter and prints
    // none.
    if (!fDetailed && (report.uiHits > 0 || !report.kills.empty()))
    {
        if (const MonsterInfoEntry* pShooter = SourceMonster(source); pShooter != nullptr)
            PrintMonsterAttackReport(const_cast<MonsterInfoEntry*>(pShooter), &report);
        else if (source.iType == SOURCE_TYPE_CHAR && OccupiedChar(source.iChar) != nullptr)
            PrintCharAttackReport(source.iChar, &report);
    }
}

// Takes a physical hit through its steps in order: the strike message, deflection, hit location,
// the penetration roll, damage, then wounds and special effects. Each failed step ends the blow,
// so the later ones can rely on the earlier ones having passed.
void MissileStrike(Missile* pMissile, bool fDeflected)
{
    const Target struck = MissileTarget(pMissile);
    if (!TargetIsValid(&struck))
        return;
    const Source source = MissileSource(pMissile);
    const UINT32 uiPalette = SourceMessagePalette(&source);
    WideString text = FormatToWideString(u"%s ", GameTextOrEmpty(TEXT_MISSILE_STRIKES));
    text += SpellTargetString(&source, &struck);
    if (pMissile->fRetargeted != 0)
    {
        text += u' ';
        text += GameTextOrEmpty(TEXT_MISSILE_SECOND_WORD);
    }
    PrintCombatMessageIn(uiPalette, text);
    if (fDeflected)
    {
        PrintIn(uiPalette, TEXT_DEFLECTED);
        return;
    }
    const MissileTableRecord* pRow = MissileTableEntry(pMissile->iType);
    // The row's hit value is clamped because it serves as an attack mode for the modifier and the
    // armour lookup.
    const INT32 iMode =
        pRow != nullptr ? std::clamp(INT32(pRow->iHitValue), 0, ATTACK_MODE_COUNT - 1) : 0;
    const INT32 iSoundRow = pRow != nullptr ? pRow->iSoundValue : -1;
    UINT32 uiLocationText = 0;
    // The location is chosen once and used for both the armour and the sound, so the two agree.
    const UINT32 uiLocation = StruckHitLocation(&struck, &uiLocationText);
    if (Detailed())
        PrintCombatMessageIn(
            uiPalette,
            FormatToWideString(GameTextOrEmpty(TEXT_HIT_LOCATION),
                               uiLocationText != 0 ? GameTextOrEmpty(uiLocationText) : u""));
    // Each point of armour class takes 5 percent. A modifier of 10 against armour class 8 gives
    // 100 + 10 - 40 = 70, so a roll of 70 penetrates and 71 does not.
    const INT32 iChance =
        100 + AttackModeMod(true, iMode) - 5 * CalcLocationArmourClass(&struck, iMode, uiLocation);
    const INT32 iRoll = INT32(Random(100)) + 1;
    CombatLog("TO PENETRATE: Chance %d, Rolled %d", iChance, iRoll);
    if (iChance < iRoll)
    {
        PrintIn(uiPalette, TEXT_NO_PENETRATION);
        PlayMissileHitSound(iSoundRow, &struck, uiLocation, -1);
        return;
    }
    const AttackResult result = MissileResult(pMissile);
    const UINT32 uiDamage = RollSpellAmount(&result);
    // A blow that penetrates but rolls no damage ends here, with neither sound nor special
    // effects.
    if (uiDamage == 0)
    {
        if (Detailed())
            PrintIn(uiPalette, TEXT_NO_DAMAGE);
        return;
    }
    PlayMissileHitSound(iSoundRow, &struck, uiLocation, -1);
    WoundStruck(struck, pMissile, uiDamage, true, nullptr);
    ApplyAttackSpecialEffects(&source, &struck, &result, true, false, nullptr);
}

INT32 MissileDeflectionChance(const Target*)
{
    // No record has a place for a deflection percentage: no missile is ever turned aside.
    return 0;
}

// ---- the combat missile -------------------------------------------------------------------

bool TrackedMissileActive()
{
    if (gpCombat == nullptr || gpCombat->pTrackedMissile == nullptr)
        return false;
    // Compared by address only: a finished missile is already destroyed.
    for (Missile* pMissile = NextWorldMissile(true); pMissile != nullptr;
         pMissile = NextWorldMissile(false))
        if (pMissile == gpCombat->pTrackedMissile)
            return pMissile->fDone == 0;
    return false;
}

bool AnyWaitedMissileInFlight()
{
    // This test must come first, as it proves that the pointer followed below still names a living
    // missile.
    if (!TrackedMissileActive())
        return false;
    return gpCombat->pTrackedMissile->InFlight();
}
