/*
 * Decides what monsters do outside combat and which monster groups enter, join or leave a fight. A
 * real-time pass walks the groups, wakes or puts them to sleep by distance, tests whether they
 * should fight, and lets the leader of a group that follows no other pick a mode, which is then
 * turned into movement. Movement, position and sight go through a table of function pointers,
 * gBody, which has to be set first; an unset entry is reported and replaced by a harmless result.
 * The chosen mode lives in the low bits of ubMoveFlags beside a reapply bit, so a mode is applied
 * again when it changes, when it is forced, or when that bit asks for it. The combat functions
 * rest on the same sensing tests and refresh the sight records before reading them.
 */
#include "combat/MonsterAI.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "combat/Combat.h"
#include "combat/CombatRanges.h"
#include "combat/CombatSight.h"
#include "combat/CombatSupport.h"
#include "combat/Hostility.h"
#include "combat/MonsterActionChoice.h"
#include "combat/SpellCasts.h"
#include "game/GameplayMods.h"
#include "game/GameplayTime.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "objects/MonsterRecords.h"
#include "objects/MonsterScript.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "services/MainScreenServices.h"
#include "services/ServiceRegistry.h"
#include "services/ObjectServices.h"
#include "sr/srAssert.h"

namespace
{
constexpr float FOLLOW_PARTY_DISTANCE = 3000.0f;
constexpr float LURE_FOLLOW_DISTANCE = 2500.0f;
constexpr float CHARGE_DISTANCE_SHARE = 0.9f;
constexpr float ORDER_POINT_NEAR = 1500.0f;
constexpr float FACE_PARTY_NEAR = 5000.0f;
constexpr float LOOK_ABOUT_DISTANCE = 500.0f;
constexpr UINT32 LOOK_ABOUT_CHANCE = 20;
constexpr UINT32 DEGREES = 360;
// Turns whole degrees into the radians std::sin and std::cos expect; 90 * DEGREE is about 1.5708.
constexpr float DEGREE = 3.14159265f / 180.0f;
// Both countdowns are loaded into ubAITimer and drop by one per idle decision that reaches the
// timer test, so they measure decisions, not seconds.
constexpr UINT8 LISTEN_COUNTDOWN = 30;
constexpr UINT8 NO_PATH_COUNTDOWN = 20;
constexpr UINT8 WANDER_STUCK = 2;
// A noise route is searched up to 1.5 times the loudness, capped by NOISE_ROUTE_MAX; the cap takes
// over once the loudness passes about 83333.
constexpr float NOISE_ROUTE_SHARE = 1.5f;
constexpr float NOISE_ROUTE_MAX = 125000.0f;
constexpr float DOOR_ROUTE_COST = 25000.0f;
constexpr float TURNING = 0.001f;
constexpr INT32 FLEE_HP_PERCENT = 20;
constexpr UINT32 WORST_UNDECIDED = 14;
constexpr UINT32 WORST_FALLING_FIRST = 14;
constexpr UINT32 WORST_FALLING_LAST = 17;
constexpr UINT32 WORST_AWARE = 12;
constexpr UINT32 WORST_ALIVE = 18;
constexpr UINT32 COND_HELD = 12;

// Waking below 1.5 clip distances and sleeping above 2 leaves a gap in which a group keeps its
// state. With a clip of 10000 a group wakes under 15000 and sleeps beyond 20000, so one hovering
// at 17000 doesn't flip back and forth.
constexpr float ACTIVATE_CLIP_SHARE = 1.5f;
constexpr float DEACTIVATE_CLIP_SHARE = 2.0f;
// STAGGER_FAR is a multiple of STAGGER_NEAR, so a group whose far turn has come has its near turn
// in the same frame too. VisitGroup relies on this.
constexpr UINT32 STAGGER_NEAR = 5;
constexpr UINT32 STAGGER_FAR = 20;
// Also the answer for a monster without a 3D object, so such a monster fails the nearness tests
// instead of appearing to stand beside the party.
constexpr float NO_GROUP_DISTANCE = 999999.0f;

constexpr float SENSE_REACH_FLOOR = 32500.0f;
constexpr float SPEED_REACH = 1000.0f;
constexpr float CHARGE_SPEED_REACH = 333.33334f;
constexpr float NEUTRAL_FIGHT_REACH = 25000.0f;
constexpr float NEUTRAL_FIGHT_SLACK = 1.15f;
constexpr float PATH_TO_PARTY_RADIUS = 750.0f;
constexpr UINT32 CHASE_IDLE_ROUNDS = 3;
constexpr UINT32 ENGAGED_ROUNDS = 2;
constexpr UINT32 LINKED_ENGAGED_ROUNDS = 2; // below 3
constexpr UINT32 GAVE_UP_ROUNDS = 3;
constexpr INT32 SPECIES_NO_FACTION = 0;
constexpr INT32 NO_AGGRESSION_RADIUS = -1;

MonsterAIBody gBody;
// Switching this off silences the mode decisions started by the group pass; waking, sleeping,
// disposition and entering combat go on in VisitGroup.
UINT8 gfRealTimeAI = 1;
UINT32 guiGroupFrame = 0;
// The facing offset of a monster in mode 10 (its 3D object has no place for it).
std::unordered_map<UINT32, Vector3> gFacingOffsets;

// ---- the body, which the composition root sets whole (a part left unset is reported)
UINT32 FollowParty(Monster* p, float flDistance)
{
    // The comma expression reports the missing part and then yields the fallback value. The
    // wrappers below follow the same pattern, so a caller sees an ordinary failure rather than a
    // call through a null pointer.
    if (gBody.pFollowParty == nullptr)
        return ReportMissingSeam("MonsterAI.Body.FollowParty"), 0;
    return gBody.pFollowParty(p, flDistance);
}
UINT32 FleeParty(Monster* p)
{
    if (gBody.pFleeParty == nullptr)
        return ReportMissingSeam("MonsterAI.Body.FleeParty"), 0;
    return gBody.pFleeParty(p);
}
bool WalkTo(Monster* p, const Vector3& point)
{
    if (gBody.pWalkTo == nullptr)
        return ReportMissingSeam("MonsterAI.Body.WalkTo"), false;
    return gBody.pWalkTo(p, point);
}
void Stop(Monster* p)
{
    if (gBody.pStop == nullptr)
        return ReportMissingSeam("MonsterAI.Body.Stop");
    gBody.pStop(p);
}
void StartIdle(Monster* p)
{
    if (gBody.pStartIdle == nullptr)
        return ReportMissingSeam("MonsterAI.Body.StartIdle");
    gBody.pStartIdle(p);
}
bool Patrol(Monster* p, const Vector3& home, float flMin, float flMax, bool fResume)
{
    if (gBody.pPatrol == nullptr)
        return ReportMissingSeam("MonsterAI.Body.Patrol"), false;
    return gBody.pPatrol(p, home, flMin, flMax, fResume);
}
void StopPatrol(Monster* p)
{
    if (gBody.pStopPatrol == nullptr)
        return ReportMissingSeam("MonsterAI.Body.StopPatrol");
    gBody.pStopPatrol(p);
}
bool AtRest(Monster* p)
{
    // The fallback is true, unlike the other yes-or-no wrappers: a monster whose movement can't be
    // asked about counts as having stopped, so code waiting for it to arrive doesn't wait forever.
    if (gBody.pAtRest == nullptr)
        return ReportMissingSeam("MonsterAI.Body.AtRest"), true;
    return gBody.pAtRest(p);
}
float TurnLeft(Monster* p)
{
    if (gBody.pTurnLeft == nullptr)
        return ReportMissingSeam("MonsterAI.Body.TurnLeft"), 0.0f;
    return gBody.pTurnLeft(p);
}
void FaceTowards(Monster* p, const Vector3& point)
{
    if (gBody.pFaceTowards == nullptr)
        return ReportMissingSeam("MonsterAI.Body.FaceTowards");
    gBody.pFaceTowards(p, point);
}
MonsterScriptState* Orders(Monster* p)
{
    if (gBody.pOrders == nullptr)
        return ReportMissingSeam("MonsterAI.Body.Orders"), nullptr;
    return gBody.pOrders(p);
}
Vector3 PositionOf(Monster* p)
{
    if (gBody.pPosition == nullptr)
        return ReportMissingSeam("MonsterAI.Body.Position"), Vector3(0, 0, 0);
    return gBody.pPosition(p);
}
bool RouteTo(Monster* p, const Vector3& point, float flLimit, float* pflLength, INT32* piDoors)
{
    if (gBody.pRouteTo == nullptr)
        return ReportMissingSeam("MonsterAI.Body.RouteTo"), false;
    return gBody.pRouteTo(p, point, flLimit, pflLength, piDoors);
}
bool PathToParty(Monster* p, float flRadius, float* pflLength)
{
    if (gBody.pPathToParty == nullptr)
        return ReportMissingSeam("MonsterAI.Body.PathToParty"), false;
    return gBody.pPathToParty(p, flRadius, pflLength);
}
bool CanWalkToParty(const Vector3& from)
{
    if (gBody.pCanWalkToParty == nullptr)
        return ReportMissingSeam("MonsterAI.Body.CanWalkToParty"), false;
    return gBody.pCanWalkToParty(from);
}
void MarkMetParty(Monster* p)
{
    if (gBody.pMarkMetParty == nullptr)
        return ReportMissingSeam("MonsterAI.Body.MarkMetParty");
    gBody.pMarkMetParty(p);
}
Vector3 CameraAt()
{
    if (gBody.pCameraPosition == nullptr)
        return ReportMissingSeam("MonsterAI.Body.CameraPosition"), Vector3(0, 0, 0);
    return gBody.pCameraPosition();
}

void RefreshSight(bool fBoth)
{
    if (gBody.pRefreshSight == nullptr)
        return ReportMissingSeam("MonsterAI.Body.RefreshSight");
    gBody.pRefreshSight(fBoth);
}

float FarClip()
{
    if (gBody.pFarClipDistance == nullptr)
        return ReportMissingSeam("MonsterAI.Body.FarClipDistance"), 0.0f;
    return gBody.pFarClipDistance();
}

// ---- small reads
UINT8 ModeOf(const MonsterInfoEntry* m)
{
    return m->ubMoveFlags & RT_AI_MODE_MASK;
}

bool DeveloperMode()
{
    return GetMainScreenServices().MGSDeveloperMode();
}

MonsterInfoEntry* MonsterByID(UINT32 uiMonsterID)
{
    return uiMonsterID != 0 ? MonsterInfoFromID(__LINE__, __FILE__, uiMonsterID, false) : nullptr;
}

MonsterInfoEntry* LeaderOf(const MonsterGroupEntry* g)
{
    return MonsterByID(g->uiLeaderID);
}

MonsterGroupEntry* GroupOf(const MonsterInfoEntry* m)
{
    return m->uiGroupID != 0 ? GroupFromID(m->uiGroupID) : nullptr;
}

template <typename F> void ForEachGroup(F f)
{
    // The count is taken once before the walk, so a group whose index lies past it is left for the
    // next walk. Null entries are skipped, and f receives the list index because the staggering
    // depends on it.
    const INT32 iGroups =
        gXStatus.plsMonsterGroupList != nullptr ? PLLength(gXStatus.plsMonsterGroupList) : 0;
    for (INT32 i = 0; i < iGroups; ++i)
        if (MonsterGroupEntry* g = GroupInfo(UINT32(i)); g != nullptr)
            f(g, i);
}

template <typename F> void ForEachMonster(F f)
{
    const INT32 iCount = gXStatus.plsMonsterList != nullptr ? PLLength(gXStatus.plsMonsterList) : 0;
    for (INT32 i = 0; i < iCount; ++i)
        if (MonsterInfoEntry* m = MonsterInfo(UINT32(i)); m != nullptr)
            f(m);
}

// Stops at the first member for which f is true. Several callers use it as a plain loop over the
// members by having f return false.
template <typename F> bool AnyMember(const MonsterGroupEntry* g, F f)
{
    for (INT32 i = 0; i < GroupMemberCount(g); ++i)
        if (MonsterInfoEntry* m = GroupMember(g, i); m != nullptr && f(m))
            return true;
    return false;
}

bool Dying(const MonsterInfoEntry* m)
{
    return m->p3D != nullptr && GetObjectServices().Monster3DIsDying(m->p3D);
}

bool Alive(const MonsterInfoEntry* m)
{
    return m->fActive != 0 && MonsterLivesBelow(m, WORST_ALIVE);
}

float DistanceToParty(const MonsterInfoEntry* m)
{
    return m->p3D != nullptr ? GetObjectServices().Monster3DDistanceToParty(m->p3D)
                             : NO_GROUP_DISTANCE;
}

float Distance(const Vector3& a, const Vector3& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool SeesPartyNow(const MonsterInfoEntry* m)
{
    return m->PartySight.fSeesParty == SEEN_NOW;
}

// The third of the record's sight flags after its seen state (trace clear,
// missile line, trace without wall): the party is not behind a wall.
bool ThirdSightFlag(const MonsterInfoEntry* m)
{
    return m->PartySight.fTraceNoWall != 0;
}

INT32 HitPointPercent(const MonsterInfoEntry* m)
{
    // The 64-bit product keeps uiHP * 100 from overflowing. The division cuts off the fraction, so
    // 41 of 200 points gives 20, and a maximum of 0 gives 0 instead of a division by zero.
    return m->uiHPMax != 0 ? INT32(UINT64(m->uiHP) * 100 / m->uiHPMax) : 0;
}

bool AnyLivingMemberRelated(const MonsterInfoEntry* m, INT32 iSide)
{
    // Empty slots and members at or past WORST_ALIVE don't count, so a party without a living
    // member is related to nobody, even for SENSE_ANY.
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
    {
        const PCRecord* pPC = OccupiedChar(iSlot);
        if (pPC == nullptr || !CharLivesBelow(pPC, WORST_ALIVE))
            continue;
        const INT32 iRelation = MonsterVsCharDisposition(m, iSlot);
        if (iSide == SENSE_ANY || (iSide == SENSE_NOT_NEUTRAL && iRelation != DISP_NEUTRAL) ||
            iRelation == iSide)
            return true;
    }
    return false;
}

bool RelationMatches(INT32 iRelation, INT32 iSide)
{
    if (iSide == SENSE_ANY)
        return true;
    if (iSide == SENSE_NOT_NEUTRAL)
        return iRelation != DISP_NEUTRAL;
    return iRelation == iSide;
}

// One of the up to four groups that follow the group, null for a free slot.
MonsterGroupEntry* LinkedGroup(const MonsterGroupEntry* g, UINT32 uiSlot)
{
    const UINT32 uiID = g->uiFollowerGroupIDs[uiSlot]; // a copy: the record is packed
    return uiID != 0 ? GroupFromID(uiID) : nullptr;
}

// The group and the groups linked to it (its leading group's followers).
template <typename F> bool AnyLinkedGroup(MonsterGroupEntry* g, F f)
{
    // The group itself is tested first, then its follower slots in order, stopping at the first
    // match. Free slots and IDs that no longer resolve to a group are passed over.
    if (f(g))
        return true;
    for (UINT32 i = 0; i < MAX_FOLLOWER_GROUPS; ++i)
        if (MonsterGroupEntry* pLinked = LinkedGroup(g, i); pLinked != nullptr && f(pLinked))
            return true;
    return false;
}

bool GroupHasFallingMember(MonsterGroupEntry* g)
{
    // Conditions 14 to 17 count, both ends included, in the group or a group following it.
    // ChooseIdle then keeps the monster standing instead of sending it on its rounds.
    return AnyLinkedGroup(g,
                          [](MonsterGroupEntry* p)
                          {
                              return AnyMember(p,
                                               [](MonsterInfoEntry* m)
                                               {
                                                   return m->uiWorstCondition >=
                                                              WORST_FALLING_FIRST &&
                                                          m->uiWorstCondition <= WORST_FALLING_LAST;
                                               });
                          });
}

bool GroupHasVisibleMember(MonsterGroupEntry* g, bool fLineOfSight)
{
    return AnyMember(g,
                     [fLineOfSight](MonsterInfoEntry* m)
                     {
                         return m->fActive != 0 && m->p3D != nullptr &&
                                GetObjectServices().MonsterIsVisible(m->p3D) &&
                                (!fLineOfSight || m->PartySight.fLineOfSight != 0);
                     });
}

// ---- applying a mode
float ChargeDistance(MonsterInfoEntry* m)
{
    // Starts from melee and widens to the longest range category among the attacks that are usable
    // but have nothing in reach. The 0.9 share stops the charge a little inside that range: a
    // range of 10000 gives 9000. A missing species record leaves the melee distance.
    const MonsterDBRecord* pSpecies = MonsterDBFromInfo(m);
    INT32 iCategory = RANGE_MELEE;
    for (UINT32 a = 0; pSpecies != nullptr && a < MAX_MONSTER_ATTACKS; ++a)
        if (MonsterAttackUsable(m, pSpecies, a, false) == ATTACK_NONE_IN_REACH)
            iCategory = std::max(iCategory, MonsterActionRangeCategory(m, pSpecies, a));
    return CHARGE_DISTANCE_SHARE * CalcRangeDistance(iCategory);
}

void StopMonster(MonsterInfoEntry* m)
{
    Stop(m->p3D);
    if (m->fMotionless == 0)
        StartIdle(m->p3D);
}

// Called when a patrol or a walk to an order point can't be started. A generated group is removed
// whole, with its linked groups; any other monster falls back to mode NONE and waits out a
// countdown before its orders are tried again.
void GiveUpOrders(MonsterInfoEntry* m, MonsterGroupEntry* g)
{
    if (g != nullptr && g->fGenerated != 0)
    {
        if (DeveloperMode())
            DEBUG_MSG(FormatString("Monster %d and associated monsters killed because it "
                                   "couldn't patrol",
                                   INT32(m->uiMonsterID)));
        // The removal takes the group that m belongs to, so neither m nor g may be used after it.
        // The callers in ApplyMonsterAIMode return at once for this reason and don't store a mode.
        RemoveGroupAndLinked(g);
        return;
    }
    m->ubAITimer = NO_PATH_COUNTDOWN;
    // The state is raised to at least WANDER_STUCK and is not lowered if it is already higher.
    m->ubAIState = std::max(m->ubAIState, WANDER_STUCK);
    if (DeveloperMode())
        DEBUG_MSG(FormatString("%s %d can't path!",
                               ToUtf8(MonsterName(m, MonsterDBFromInfo(m), false)).c_str(),
                               INT32(m->uiMonsterID)));
    m->ubMoveFlags = (m->ubMoveFlags & ~RT_AI_MODE_MASK) | RT_AI_MODE_NONE;
}

void StoreMode(MonsterInfoEntry* m, UINT8 ubMode)
{
    // Replaces the mode bits alone; the bits outside the mask, the reapply bit among them, stay as
    // they were.
    m->ubMoveFlags = UINT8((m->ubMoveFlags & ~RT_AI_MODE_MASK) | (ubMode & RT_AI_MODE_MASK));
}

bool PatrolHome(MonsterInfoEntry* m, MonsterScriptState* pOrders)
{
    // A home of exactly (0, 0, 0) means none has been set. The monster's present position is then
    // written through the reference into its orders, so later patrols keep to the same centre.
    Vector3& home = pOrders->vHome;
    if (home.x == 0 && home.y == 0 && home.z == 0)
        home = PositionOf(m->p3D);
    // The reapply bit is read before it is cleared: it tells the body to resume the patrol rather
    // than start a new one, and it holds for one call.
    const bool fResume = (m->ubMoveFlags & RT_AI_REAPPLY_BIT) != 0;
    m->ubMoveFlags &= UINT8(~RT_AI_REAPPLY_BIT);
    return Patrol(m->p3D, home, pOrders->flPatrolMin, pOrders->flPatrolMax, fResume);
}

bool WalkToOrderPoint(MonsterInfoEntry* m, MonsterScriptState* pOrders)
{
    Vector3 point(0, 0, 0);
    // Guards, and orders without any points, lead to the home position. Otherwise the index is
    // clamped into the list, so a stale index of 7 with 4 points picks point 3.
    if (pOrders->ubOrderKind == ORDER_GUARD || pOrders->orderPoints.empty())
        point = pOrders->vHome;
    else
        point = pOrders->orderPoints[size_t(
            std::clamp<INT32>(pOrders->iOrderPoint, 0, INT32(pOrders->orderPoints.size()) - 1))];
    if (WalkTo(m->p3D, point))
        return true;
    MonsterGroupEntry* g = GroupOf(m);
    if (g == nullptr || m->p3D == nullptr || GetObjectServices().MonsterIsVisible(m->p3D) ||
        m->PartySight.fSeesParty != SEEN_NOW)
        return false;
    MonsterInfoEntry* pLeader = LeaderOf(g);
    if (pLeader == nullptr || pLeader->p3D == nullptr)
        return false;
    // The result stands for the walk itself: if the group can be given formation places around its
    // leader, the order doesn't count as failed and GiveUpOrders isn't reached.
    return GroupFormationPositions(g, PositionOf(pLeader->p3D), 0.0f, true, false, false, false);
}

Vector3 FacingOffset(const MonsterInfoEntry* m)
{
    // Without a stored offset the result is zero, which makes the point to face the monster's own
    // position.
    const auto it = gFacingOffsets.find(m->uiMonsterID);
    return it != gFacingOffsets.end() ? it->second : Vector3(0, 0, 0);
}

void TurnGroupToward(MonsterInfoEntry* m, const Vector3& point)
{
    // A noise heard by one monster turns the whole group; a monster without a group turns alone.
    MonsterGroupEntry* g = GroupOf(m);
    if (g == nullptr)
    {
        FaceTowards(m->p3D, point);
        return;
    }
    AnyMember(g,
              [&point](MonsterInfoEntry* p)
              {
                  if (p->p3D != nullptr)
                      FaceTowards(p->p3D, point);
                  return false;
              });
}

// ---- the idle choice
Vector3 OrderPoint(const MonsterScriptState* pOrders)
{
    if (pOrders->orderPoints.empty())
        return pOrders->vHome;
    const INT32 i =
        std::clamp<INT32>(pOrders->iOrderPoint, 0, INT32(pOrders->orderPoints.size()) - 1);
    return pOrders->orderPoints[size_t(i)];
}

bool FacesParty(MonsterInfoEntry* m, const MonsterScriptState* pOrders)
{
    // The timer must have run out, so a monster that is listening to a noise or waiting after a
    // failed path doesn't turn to the party yet.
    return pOrders != nullptr && pOrders->fFaceParty != 0 && m->ubAITimer == 0 && SeesPartyNow(m) &&
           DistanceToParty(m) < FACE_PARTY_NEAR;
}

INT8 NextPatrolPoint(const MonsterScriptState* pOrders, UINT8 ubCurrentMode)
{
    const INT32 iCount = INT32(pOrders->orderPoints.size());
    // Walks the points in order and wraps round: with 4 points, index 3 is followed by 0. The
    // check on iCount keeps the remainder from dividing by zero.
    if (pOrders->ubOrderKind == ORDER_POINT_PATROL)
        return INT8(iCount > 0 ? (pOrders->iOrderPoint + 1) % iCount : 0);
    // With fewer than two points there is no other point to choose, and the draw below needs
    // iCount - 1 to be at least 1.
    if (iCount < 2)
        return 0;
    if (ubCurrentMode != RT_AI_MODE_GO_TO_POINT)
        return INT8(Random(UINT32(iCount)));
    // A different point from the current one.
    const INT32 iPick = INT32(Random(UINT32(iCount - 1)));
    return INT8(iPick >= pOrders->iOrderPoint ? iPick + 1 : iPick);
}

// Sets the mode the script orders ask for. The return value is the force flag: true means the mode
// must be applied even if the monster is already in it, for instance because its goal has changed.
bool IdleByOrders(MonsterInfoEntry* m, MonsterScriptState* pOrders, UINT8* pubMode)
{
    // A monster that looks about ignores its orders. One decision in twenty picks a random level
    // direction as the offset to face, 500 units away; at 90 degrees that is x 500 and z 0. The
    // other decisions leave it standing.
    if (MonsterLookAbout(m) != 0)
    {
        if (Random(LOOK_ABOUT_CHANCE) == 0)
        {
            const float flAngle = float(Random(DEGREES)) * DEGREE;
            gFacingOffsets[m->uiMonsterID] = Vector3(std::sin(flAngle) * LOOK_ABOUT_DISTANCE, 0,
                                                     std::cos(flAngle) * LOOK_ABOUT_DISTANCE);
            *pubMode = RT_AI_MODE_FACE;
        }
        else
            *pubMode = RT_AI_MODE_NONE;
        return false;
    }
    if (pOrders == nullptr)
    {
        *pubMode = RT_AI_MODE_NONE;
        return false;
    }
    const Vector3 here = PositionOf(m->p3D);
    switch (pOrders->ubOrderKind)
    {
    // A guard within 1500 units of its home stays put, so small shoves don't send it walking back
    // and forth.
    case ORDER_GUARD:
        *pubMode = Distance(here, pOrders->vHome) >= ORDER_POINT_NEAR ? RT_AI_MODE_GO_TO_POINT
                                                                      : RT_AI_MODE_NONE;
        return false;
    case ORDER_PATROL:
        *pubMode = RT_AI_MODE_PATROL;
        // Forces the patrol when the monster has come to rest; the mode itself hasn't changed, so
        // without the force no new walk would begin.
        return AtRest(m->p3D);
    case ORDER_FACE:
        gFacingOffsets[m->uiMonsterID] = pOrders->vFacing;
        *pubMode = RT_AI_MODE_FACE;
        // Forced so that a change of vFacing in the orders takes effect although the mode stays
        // FACE.
        return true;
    case ORDER_POINT_PATROL:
    case ORDER_RANDOM_POINT_PATROL:
        *pubMode = RT_AI_MODE_GO_TO_POINT;
        // Within 1500 units the point counts as reached. The index moves on and the mode is
        // forced, because walking to the next point uses the same mode and would otherwise look
        // like no change.
        if (Distance(here, OrderPoint(pOrders)) < ORDER_POINT_NEAR)
        {
            pOrders->iOrderPoint = NextPatrolPoint(pOrders, ModeOf(m));
            return true;
        }
        return false;
    default:
        *pubMode = RT_AI_MODE_NONE;
        return false;
    }
}

// Steps 6 and 7: the stored noise.
bool IdleByNoise(MonsterInfoEntry* m, UINT8* pubMode)
{
    // Decides between walking to the noise and merely listening. Arrival clears the loudness,
    // which tells ChooseIdle to go on to the orders; in that case the mode is left unset here.
    const Vector3 noise(m->vNoisePosition[0], m->vNoisePosition[1], m->vNoisePosition[2]);
    const bool fAtRest = AtRest(m->p3D);
    const UINT8 ubCurrent = ModeOf(m);
    if (fAtRest && ubCurrent == RT_AI_MODE_GO_TO_NOISE &&
        Distance(PositionOf(m->p3D), noise) <= ORDER_POINT_NEAR)
    {
        m->iNoiseLoudness = 0;
        return false;
    }
    // A walk already under way is kept without searching for a route again. A monster that came to
    // rest too far from the noise falls through and has its route judged anew.
    if (!fAtRest && ubCurrent == RT_AI_MODE_GO_TO_NOISE)
    {
        *pubMode = RT_AI_MODE_GO_TO_NOISE;
        return false;
    }
    const float flLoudness = float(m->iNoiseLoudness);
    const float flLimit = std::min(NOISE_ROUTE_SHARE * flLoudness, NOISE_ROUTE_MAX);
    float flLength = 0.0f;
    INT32 iDoors = 0;
    // The loudness must outlast the route, and each door costs 25000. A loudness of 60000 allows a
    // search up to 90000; a route of 30000 with one door leaves 5000 and the monster goes, while
    // two doors leave -20000 and it listens instead.
    if (RouteTo(m->p3D, noise, flLimit, &flLength, &iDoors) &&
        flLoudness - flLength - DOOR_ROUTE_COST * float(iDoors) > 0.0f)
    {
        *pubMode = RT_AI_MODE_GO_TO_NOISE;
        return true;
    }
    *pubMode = RT_AI_MODE_LISTEN;
    return false;
}

// The whole idle choice; the mode byte is left to the caller.
bool ChooseIdle(MonsterInfoEntry* m, UINT8* pubMode)
{
    // The order of the tests is the priority: turning to the party, a falling comrade, a pending
    // reapply, the countdown, a turn still in progress, a noise, and last the orders. An earlier
    // test that returns keeps the later ones from changing timers, noise or order points.
    MonsterScriptState* pOrders = Orders(m->p3D);
    if (FacesParty(m, pOrders))
    {
        gFacingOffsets[m->uiMonsterID] = CameraAt() - PositionOf(m->p3D);
        *pubMode = RT_AI_MODE_FACE;
        return true;
    }
    MonsterGroupEntry* g = GroupOf(m);
    if (g != nullptr && GroupHasFallingMember(g))
    {
        *pubMode = RT_AI_MODE_NONE;
        return false;
    }
    // Copies the whole byte, reapply bit included. DoMonsterRTAI then clears the bit in the record
    // for modes other than patrol, so the copy differs from the record and the mode is applied
    // again.
    if ((m->ubMoveFlags & RT_AI_REAPPLY_BIT) != 0)
    {
        *pubMode = m->ubMoveFlags;
        if (pOrders != nullptr && (pOrders->ubOrderKind == ORDER_POINT_PATROL ||
                                   pOrders->ubOrderKind == ORDER_RANDOM_POINT_PATROL))
        {
            // Still far from its order point, the monster must set off again, so the mode is
            // forced. Close to the point it falls through, so that IdleByOrders can move on to the
            // next one.
            if (Distance(PositionOf(m->p3D), OrderPoint(pOrders)) >= ORDER_POINT_NEAR)
                return true;
        }
        else
            return false;
    }
    if (m->ubAITimer > 0)
    {
        // The present mode is kept while the countdown runs. The decision that brings it to 0
        // still keeps the mode and drops the noise margin; the next one chooses freely.
        if (--m->ubAITimer == 0)
            m->iNoiseMargin = 0;
        *pubMode = m->ubMoveFlags;
        return false;
    }
    // A listening monster finishes its turn towards the noise before anything new is chosen.
    if (ModeOf(m) == RT_AI_MODE_LISTEN && std::fabs(TurnLeft(m->p3D)) >= TURNING)
    {
        *pubMode = m->ubMoveFlags;
        return false;
    }
    if (m->iNoiseLoudness > 0)
    {
        const bool fForce = IdleByNoise(m, pubMode);
        // IdleByNoise sets the loudness to 0 when the monster has reached the noise and found
        // nothing more to do there. The orders then decide in the same call.
        if (m->iNoiseLoudness > 0)
            return fForce;
    }
    return IdleByOrders(m, pOrders, pubMode);
}

// ---- group passes
bool GroupLeadsItself(const MonsterGroupEntry* g)
{
    return g->uiFollowedGroupID == 0;
}

bool AllMembersDying(const MonsterGroupEntry* g)
{
    return GroupAllDying(g);
}

void VisitGroup(MonsterGroupEntry* g, INT32 i, bool fStaggered, float flClip)
{
    const UINT32 uiIndex = UINT32(i);
    // The cheap test comes first, so a group whose turn hasn't come costs no distance measurement.
    if (fStaggered && uiIndex % STAGGER_NEAR != guiGroupFrame % STAGGER_NEAR &&
        uiIndex % STAGGER_FAR != guiGroupFrame % STAGGER_FAR)
        return;
    MonsterInfoEntry* pLeader = LeaderOf(g);
    if (AllMembersDying(g) || pLeader == nullptr || pLeader->p3D == nullptr)
        return;
    const float d = GroupDistanceToParty(g);
    // A group inside the clip distance is visited every fifth frame, one beyond it every
    // twentieth. In frame 7, groups 7 and 27 are visited at any distance, but group 2 just when it
    // is near.
    if (fStaggered && uiIndex % STAGGER_FAR != guiGroupFrame % STAGGER_FAR &&
        (d > flClip || uiIndex % STAGGER_NEAR != guiGroupFrame % STAGGER_NEAR))
        return;
    if (g->fActive == 0 && d < ACTIVATE_CLIP_SHARE * flClip)
        ActivateGroup(g);
    if (g->fActive != 0 && g->fInCombat == 0)
    {
        if (GroupLeadsItself(g))
            UpdateGroupDisposition(g); // hostile when approached, then by time
        // Sleeping is tested before combat, so a group that has got too far away isn't drawn into
        // a fight in the same visit.
        if (d > DEACTIVATE_CLIP_SHARE * flClip)
            DeactivateGroup(g);
        else if (gXStatus.fCombatMode == 0 && GroupShouldEnterCombat(g))
            GroupEntersCombat(g);
    }
    // The leader is looked up again because the calls above have changed the group since the first
    // lookup. The groups following another one are left out here.
    pLeader = LeaderOf(g);
    if (gfRealTimeAI != 0 && gXStatus.fCombatMode == 0 && GroupLeadsItself(g) &&
        pLeader != nullptr && pLeader->p3D != nullptr && !Dying(pLeader))
        DoMonsterRTAI(pLeader, true);
}

bool AnyPartyMemberActive()
{
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
        if (OccupiedChar(iSlot) != nullptr)
            return true;
    return false;
}

bool MemberCanEngage(MonsterInfoEntry* m)
{
    // Excludes sleeping, dying and held members and those at condition 12 or worse, so a group
    // whose members are all disabled doesn't start a fight.
    return m->fActive != 0 && !Dying(m) && !MonsterHasCondition(m, COND_HELD) &&
           MonsterLivesBelow(m, WORST_AWARE);
}

// Tells whether the member could act against the party at once: with an attack, a hostile spell or
// a special attack, or by closing in on foot. The two flags carry the walk test from one member to
// the next.
bool MemberThreatensNow(MonsterInfoEntry* m, bool* pfWalkTested, bool* pfCanWalk,
                        const Vector3& leaderAt)
{
    const MonsterDBRecord* pSpecies = MonsterDBFromInfo(m);
    if (pSpecies == nullptr)
        return false;
    if (MonsterAttackState(m, pSpecies, false) == ATTACK_REACHES)
        return true;
    if (MonsterHasHostileSpellNow(m, pSpecies))
        return true;
    if (MonsterCanUseSpecialAttack(m, pSpecies, false))
        return true;
    // Charging is considered for species whose longest attack lies between melee and short range.
    // Those with a longer reach, or with no attack of at least melee range, had their chance in
    // the tests above.
    if (SpeciesMaxAttackRange(pSpecies, false) > RANGE_SHORT ||
        SpeciesMaxAttackRange(pSpecies, false) < RANGE_MELEE)
        return false;
    // About a third of the speed times 1000: a member with speed 30 must be closer than 10000.
    if (DistanceToParty(m) >= MonsterMoveSpeed(m) * CHARGE_SPEED_REACH)
        return false;
    // The walk is tested from the leader's position, once for the whole group, and the answer is
    // reused for the members that follow.
    if (!*pfWalkTested)
    {
        *pfWalkTested = true;
        *pfCanWalk = CanWalkToParty(leaderAt);
    }
    return *pfCanWalk;
}

bool LivingInCombatFoe(const MonsterInfoEntry* pOther, const MonsterInfoEntry* m)
{
    return pOther != m && Alive(pOther) && pOther->fInCombat != 0 &&
           MonsterVsMonsterDisposition(m, pOther) == DISP_HOSTILE;
}

// The group's leader is within its sense limit of the party.
float LeaderLimit(MonsterGroupEntry* g)
{
    // Without a leader the floor of 32500 is used, so callers get a usable limit in either case.
    MonsterInfoEntry* pLeader = LeaderOf(g);
    return pLeader != nullptr ? MonsterSenseLimit(pLeader) : SENSE_REACH_FLOOR;
}

UINT32 CombatsThisRun()
{
    UINT32 uiTotal = 0;
    for (UINT32 uiCount : gCombatHistory.auiCombatsByTier)
        uiTotal += uiCount;
    return uiTotal;
}
} // namespace

// ---- the body -------------------------------------------------------------------------

const char* MissingMonsterAIBodyPart(const MonsterAIBody& body)
{
    // Names the first unset part in table order. A part added to the body needs its own row here,
    // or its absence goes unnoticed until a wrapper reports it.
    const std::pair<bool, const char*> SET[] = {
        {body.pFollowParty != nullptr, "FollowParty"},
        {body.pFleeParty != nullptr, "FleeParty"},
        {body.pWalkTo != nullptr, "WalkTo"},
        {body.pFollowNavigator != nullptr, "FollowNavigator"},
        {body.pFaceNavigator != nullptr, "FaceNavigator"},
        {body.pStop != nullptr, "Stop"},
        {body.pStartIdle != nullptr, "StartIdle"},
        {body.pPatrol != nullptr, "Patrol"},
        {body.pStopPatrol != nullptr, "StopPatrol"},
        {body.pAtRest != nullptr, "AtRest"},
        {body.pTurnLeft != nullptr, "TurnLeft"},
        {body.pFaceTowards != nullptr, "FaceTowards"},
        {body.pOrders != nullptr, "Orders"},
        {body.pPosition != nullptr, "Position"},
        {body.pRouteTo != nullptr, "RouteTo"},
        {body.pPathToParty != nullptr, "PathToParty"},
        {body.pCanWalkToParty != nullptr, "CanWalkToParty"},
        {body.pMarkMetParty != nullptr, "MarkMetParty"},
        {body.pCameraPosition != nullptr, "CameraPosition"},
        {body.pRefreshSight != nullptr, "RefreshSight"},
        {body.pFarClipDistance != nullptr, "FarClipDistance"},
    };
    for (const auto& [fSet, zName] : SET)
        if (!fSet)
            return zName;
    return "";
}

void SetMonsterAIBody(const MonsterAIBody& body)
{
    // Copies the whole table, so a later change to the caller's struct has no effect, and a part
    // left null in the new body replaces one set earlier.
    gBody = body;
}

const MonsterAIBody& GetMonsterAIBody()
{
    return gBody;
}

// ---- the passes ---------------------------------------------------------------------------

void MonsterAIPeriodicPass()
{
    // The running state's sight-recheck flag: a prop that stopped (a door
    // that shut or opened) may have changed what every monster sees.
    if (gXStatus.fCombatMode != 0 && gfSightRecheck == 0)
        return;
    // Cleared before the refresh, so a change noted while the refresh runs is kept for the next
    // pass.
    gfSightRecheck = 0;
    RefreshSight(false);
    // In combat the groups are updated between actions, so a group can't join while an action is
    // still being carried out.
    if (gXStatus.fCombatMode != 0 && gpCombat != nullptr &&
        gpCombat->eCombatActionStatus == COMBAT_ACTION_NONE)
        UpdateMonsterGroupsAI();
}

void MonsterGroupsRealTimePass(bool fStaggered)
{
    if (!AnyPartyMemberActive() || gXStatus.plsMonsterGroupList == nullptr ||
        PLLength(gXStatus.plsMonsterGroupList) == 0)
        return;
    // The frame number drives the staggering and also advances on unstaggered passes. An
    // unstaggered pass refreshes the sight records itself and then visits all the groups
    // regardless of their turn.
    ++guiGroupFrame;
    if (!fStaggered)
        RefreshSight(false);
    const float flClip = FarClip();
    ForEachGroup([&](MonsterGroupEntry* g, INT32 i) { VisitGroup(g, i, fStaggered, flClip); });
}

// Picks a mode for one monster outside combat and applies it if it is new or forced. n holds the
// choice, fForce asks for it to be applied even when unchanged, and fDecided keeps the idle choice
// from overriding a decision already made.
void DoMonsterRTAI(MonsterInfoEntry* m, bool fFromGroupPass)
{
    if (m == nullptr || m->p3D == nullptr)
        return;
    // With the clock accelerated, a charge under way is judged at once: if the body can still
    // follow the party, the group enters combat, otherwise the monster stops. The whole byte is
    // compared, so a pending reapply bit sends the monster through the normal decision instead.
    if (fFromGroupPass && GameClockAccelerated() && m->ubMoveFlags == RT_AI_MODE_CHARGE_PARTY)
    {
        if (m->fInCombat != 0)
            return;
        if (FollowParty(m->p3D, ChargeDistance(m)) != 0)
        {
            if (MonsterGroupEntry* g = GroupOf(m))
                GroupEntersCombat(g);
            MarkMetParty(m->p3D);
        }
        else
        {
            StopMonster(m);
            StoreMode(m, RT_AI_MODE_NONE);
        }
        return;
    }
    if (m->fInCombat != 0)
        return;

    UINT8 n = RT_AI_MODE_NONE;
    bool fForce = false;
    bool fDecided = false;
    // A monster without hit points, or at condition 14 or worse, keeps n at NONE, which stops it
    // if it was doing something else.
    if (m->uiHP == 0 || m->uiWorstCondition >= WORST_UNDECIDED)
        fDecided = true;
    else if (m->iMoveMode == MOVE_MODE_HELD)
    {
        n = RT_AI_MODE_FOLLOW_LURE;
        fDecided = true;
    }
    else if (fFromGroupPass)
    {
        MonsterGroupEntry* g = GroupOf(m);
        const INT32 iState = g != nullptr ? GroupAwarenessState(g) : 0;
        if (iState > 2)
            fDecided = true;
        else if (iState > 0 && m->ubDisposition == DISP_HOSTILE)
        {
            // A hostile leader aware of the party flees at 20 percent or less and charges
            // otherwise. Because the percentage is cut off, 41 of 200 points flees and 42 charges.
            n = HitPointPercent(m) <= FLEE_HP_PERCENT ? RT_AI_MODE_FLEE : RT_AI_MODE_CHARGE_PARTY;
            // A monster that has come to rest gets the same mode again, since an unchanged mode
            // alone would leave it standing.
            fForce = AtRest(m->p3D);
            fDecided = true;
        }
        else if (iState > 0 && m->ubDisposition != DISP_NEUTRAL &&
                 m->ubDisposition != DISP_FRIENDLY)
        {
            SR_ASSERT(!"DoMonsterRTAI: ERROR - Invalid disposition");
            return;
        }
    }
    if (!fDecided)
    {
        // Until fOrdersDone is set the idle choice is skipped and n stays NONE. If the script is
        // also waiting, the last test below then leaves a monster that isn't hostile untouched.
        const MonsterScriptState* pOrders = Orders(m->p3D);
        if (pOrders != nullptr && pOrders->fOrdersDone != 0)
            fForce = ChooseIdleMode(m, &n);
    }

    // The pending reapply is used up here, except for a patrol, whose bit PatrolHome passes on as
    // the resume flag and clears itself.
    if ((m->ubMoveFlags & RT_AI_REAPPLY_BIT) != 0 && ModeOf(m) != RT_AI_MODE_PATROL)
    {
        const MonsterScriptState* pOrders = Orders(m->p3D);
        const bool fTurnsToParty = pOrders != nullptr && pOrders->fFaceParty != 0 &&
                                   m->ubAITimer == 0 && ModeOf(m) == RT_AI_MODE_FACE &&
                                   SeesPartyNow(m) && DistanceToParty(m) < FACE_PARTY_NEAR;
        // While the monster is turned to a party it can see nearby, the bit is kept and the mode
        // is applied again on later decisions.
        if (!fTurnsToParty)
            m->ubMoveFlags &= UINT8(~RT_AI_REAPPLY_BIT);
        if (n < RT_AI_MODE_FOLLOW_PARTY || n == RT_AI_MODE_FOLLOW_LURE)
            fForce = true;
    }

    // A waiting script protects a monster that isn't hostile from being stopped by mode NONE.
    // Hostile monsters, and modes other than NONE, get through.
    const MonsterScriptState* pOrders = Orders(m->p3D);
    const bool fScriptWaits = pOrders != nullptr && pOrders->iWait == 1;
    if ((m->ubDisposition == DISP_HOSTILE || !fScriptWaits || n != RT_AI_MODE_NONE) &&
        (n != m->ubMoveFlags || fForce))
    {
        // Charging is decided by the group pass. ChooseIdle can hand back a stored charge mode
        // while a countdown runs, and this stops it from being applied for a single monster.
        if (n == RT_AI_MODE_CHARGE_PARTY && !fFromGroupPass)
        {
            SR_ASSERT(!"ubAIDecision != RT_AI_MODE_CHARGE_PARTY");
            return;
        }
        ApplyMonsterAIMode(m, n);
    }
}

// Besides a forced choice, this reports a mode that differs from the stored byte. The comparison
// covers the whole byte, so bits outside the mode count as a difference too.
bool ChooseIdleMode(MonsterInfoEntry* m, UINT8* pubMode)
{
    UINT8 ubMode = RT_AI_MODE_NONE;
    const bool fForce = ChooseIdle(m, &ubMode);
    *pubMode = ubMode;
    return fForce || ubMode != m->ubMoveFlags;
}

// Starts the movement that belongs to the mode and then stores it. The paths that fail return
// before the final store, because they have already stored NONE or may have removed the monster's
// group.
void ApplyMonsterAIMode(MonsterInfoEntry* m, UINT8 ubMode)
{
    if (m == nullptr || m->p3D == nullptr)
        return;
    const UINT8 ubLow = ubMode & RT_AI_MODE_MASK;
    MonsterScriptState* pOrders = Orders(m->p3D);
    switch (ubLow)
    {
    case RT_AI_MODE_NONE:
        StopMonster(m);
        break;
    case RT_AI_MODE_CHARGE_PARTY:
        // A result of 0 means the party can't be followed. The monster then stops and NONE is
        // stored, so the next decision sees charging as a new mode and tries it again.
        if (FollowParty(m->p3D, ChargeDistance(m)) == 0)
        {
            StopMonster(m);
            StoreMode(m, RT_AI_MODE_NONE);
            return;
        }
        // With the clock accelerated the group enters combat as soon as the charge begins.
        if (GameClockAccelerated())
            if (MonsterGroupEntry* g = GroupOf(m))
                GroupEntersCombat(g);
        break;
    case RT_AI_MODE_FLEE:
        FleeParty(m->p3D);
        break;
    case RT_AI_MODE_FOLLOW_PARTY:
        SR_ASSERT(m->ubDisposition != DISP_HOSTILE &&
                  "pMonsterInfo->ubDisposition != DISP_HOSTILE");
        FollowParty(m->p3D, FOLLOW_PARTY_DISTANCE);
        break;
    case RT_AI_MODE_GO_TO_NOISE:
        WalkTo(m->p3D, Vector3(m->vNoisePosition[0], m->vNoisePosition[1], m->vNoisePosition[2]));
        break;
    case RT_AI_MODE_PATROL:
        if (pOrders == nullptr || !PatrolHome(m, pOrders))
        {
            GiveUpOrders(m, GroupOf(m));
            return;
        }
        break;
    case RT_AI_MODE_GO_TO_POINT:
        if (pOrders == nullptr || !WalkToOrderPoint(m, pOrders))
        {
            GiveUpOrders(m, GroupOf(m));
            return;
        }
        break;
    // Any patrol is ended before the turn, so that it can't carry the monster off while it
    // listens.
    case RT_AI_MODE_LISTEN:
        StopPatrol(m->p3D);
        Stop(m->p3D);
        TurnGroupToward(m,
                        Vector3(m->vNoisePosition[0], m->vNoisePosition[1], m->vNoisePosition[2]));
        // The noise is used up once the group has turned to it; the countdown then holds the
        // listening mode for about 30 idle decisions. Without clearing the loudness the same noise
        // would be judged again afterwards.
        m->iNoiseLoudness = 0;
        m->ubAITimer = LISTEN_COUNTDOWN;
        break;
    case RT_AI_MODE_FOLLOW_LURE:
        MonsterFollowLure(m);
        break;
    case RT_AI_MODE_FACE:
        StopPatrol(m->p3D);
        Stop(m->p3D);
        // The stored offset is relative, so it is added to the present position and stays right
        // after the monster has been moved.
        FaceTowards(m->p3D, PositionOf(m->p3D) + FacingOffset(m));
        break;
    default:
        break;
    }
    StoreMode(m, ubLow);
}

void ToggleMonsterRealTimeAI()
{
    gfRealTimeAI = gfRealTimeAI != 0 ? 0 : 1;
    const WideString text =
        FormatToWideString(u"Monster Real-Time AI is now %S", gfRealTimeAI != 0 ? "ON" : "OFF");
    GetMainScreenServices().MGSTextBoxAddMessage(0, text.c_str(), -1, -1, false);
    if (gfRealTimeAI != 0)
        return;
    // Switching off stops the active monsters that have a mode or flag set, since no group pass
    // would end their walks any more. Switching on needs no such step, because the next pass
    // decides afresh.
    ForEachMonster(
        [](MonsterInfoEntry* m)
        {
            if (m->fActive != 0 && m->ubMoveFlags != 0)
                ApplyMonsterAIMode(m, RT_AI_MODE_NONE);
        });
}

void ResetMonsterAI(MonsterInfoEntry* m)
{
    // Leaves the mode itself in place and asks the next decision to start it again.
    if (m != nullptr)
        m->ubMoveFlags |= RT_AI_REAPPLY_BIT;
}

void DestroyMonsterAI(MonsterInfoEntry* m)
{
    if (m == nullptr)
        return;
    // The offsets are keyed by monster ID outside the record, so they have to be removed here, or
    // the entry would outlive the monster.
    gFacingOffsets.erase(m->uiMonsterID);
    // A monster destroyed in combat takes its action list with its record.
    FreeMonsterCombatActionList(m);
}

void RestartMonsterGroupPass()
{
    guiGroupFrame = 0;
}

UINT32 MonsterGroupPassFrame()
{
    return guiGroupFrame;
}

bool MonsterRealTimeAIOn()
{
    return gfRealTimeAI != 0;
}

void NoteMonsterSightChanged()
{
    // MonsterAIPeriodicPass clears this flag. In combat it is what lets that pass run at all.
    gfSightRecheck = 1;
}

// ---- groups and sensing ----------------------------------------------------------------------

float GroupDistanceToParty(MonsterGroupEntry* g)
{
    // A group whose members have no 3D objects keeps the value 999999 and so counts as far away.
    float flNearest = NO_GROUP_DISTANCE;
    AnyMember(g,
              [&flNearest](MonsterInfoEntry* m)
              {
                  if (m->p3D != nullptr)
                      flNearest = std::min(flNearest, DistanceToParty(m));
                  return false;
              });
    return flNearest;
}

// Gives 1 when an able member sees the party now, 2 when the best is that one saw it recently, and
// 0 when none did. The numbers aren't a rising scale: seeing the party now overrides an earlier 2
// and ends the search.
INT32 GroupAwarenessState(MonsterGroupEntry* g)
{
    if (gStatus.fGodMode != 0 || GamePlacementEditorActive())
        return 0;
    const MonsterDBRecord* pSpecies = GroupMonsterDB(g);
    if (pSpecies == nullptr || pSpecies->fNotAttackable != 0)
        return 0;
    INT32 iState = 0;
    AnyMember(g,
              [&iState](MonsterInfoEntry* m)
              {
                  if (m->fActive == 0 || Dying(m) || !MonsterLivesBelow(m, WORST_AWARE))
                      return false;
                  if (m->PartySight.fSeesParty == SEEN_NOW)
                  {
                      iState = 1;
                      return true;
                  }
                  if (m->PartySight.fSeesParty == SEEN_RECENTLY)
                      iState = 2;
                  return false;
              });
    return iState;
}

float MonsterSenseLimit(MonsterInfoEntry* m)
{
    const MonsterDBRecord* pSpecies = MonsterDBFromInfo(m);
    const INT32 iLongest = pSpecies != nullptr ? SpeciesMaxAttackRange(pSpecies, false) : -1;
    // Adds a speed-based reach to the species' longest attack range and takes at least 32500.
    // Speed 20 with a range of 5000 gives 25000, so the floor applies; speed 40 gives 45000.
    return std::max(SENSE_REACH_FLOOR,
                    MonsterMoveSpeed(m) * SPEED_REACH + CalcRangeDistance(iLongest));
}

// Tests the party first, then, unless fPartyOnly is set, the other living monsters that are in
// combat. iSide chooses which relation counts, and fLimited adds the monster's own sense limit.
bool MonsterSensesEnemy(MonsterInfoEntry* m, bool fPartyOnly, INT32 iSide, bool fLimited)
{
    const float flLimit = fLimited ? MonsterSenseLimit(m) : 0.0f;
    if (SeesPartyNow(m) && ThirdSightFlag(m) && (!fLimited || DistanceToParty(m) <= flLimit) &&
        AnyLivingMemberRelated(m, iSide))
        return true;
    if (fPartyOnly)
        return false;
    bool fSenses = false;
    ForEachMonster(
        [&](MonsterInfoEntry* pOther)
        {
            // The walk over the monsters can't be broken off, so fSenses turns the remaining calls
            // into quick returns once a foe has been found.
            if (fSenses || pOther == m || !Alive(pOther) || pOther->fInCombat == 0 ||
                !RelationMatches(MonsterVsMonsterDisposition(m, pOther), iSide))
                return;
            const MonsterVisibility* pRecord = FindMonToMonVisibility(m, pOther);
            if (pRecord == nullptr || pRecord->fLineOfSight == 0 || pRecord->fTraceNoWall == 0)
                return;
            // If either monster lacks a 3D object no distance can be measured, and the sight
            // record alone decides.
            fSenses = !fLimited || m->p3D == nullptr || pOther->p3D == nullptr ||
                      GetObjectServices().Monster3DDistanceTo(m->p3D, pOther->p3D) <= flLimit;
        });
    return fSenses;
}

bool GroupSensesEnemy(MonsterGroupEntry* g, bool fPartyOnly, INT32 iSide, bool fLimited)
{
    return AnyMember(g,
                     [&](MonsterInfoEntry* m)
                     {
                         return m->fActive != 0 && MonsterLivesBelow(m, WORST_ALIVE) &&
                                MonsterSensesEnemy(m, fPartyOnly, iSide, fLimited);
                     });
}

// Needs two things, which different members may supply: one senses the hostile party within its
// limit, and one is able to threaten it now. A group that sees the party but can't reach it
// therefore stays out of combat.
bool GroupShouldEnterCombat(MonsterGroupEntry* g)
{
    if (g == nullptr || g->ubDisposition != DISP_HOSTILE)
        return false;
    bool fSensed = false;
    for (INT32 i = 0; i < GroupMemberCount(g) && !fSensed; ++i)
    {
        MonsterInfoEntry* m = GroupMember(g, i);
        if (m != nullptr && m->fActive != 0 && MonsterLivesBelow(m, WORST_ALIVE))
            fSensed = MonsterSensesEnemy(m, true, SENSE_HOSTILE, true);
    }
    if (!fSensed)
        return false;
    MonsterInfoEntry* pLeader = LeaderOf(g);
    // The leader's position is read once, as the starting point of the shared walk test.
    const Vector3 leaderAt =
        pLeader != nullptr && pLeader->p3D != nullptr ? PositionOf(pLeader->p3D) : Vector3(0, 0, 0);
    bool fWalkTested = false;
    bool fCanWalk = false;
    return AnyMember(
        g, [&](MonsterInfoEntry* m)
        { return MemberCanEngage(m) && MemberThreatensNow(m, &fWalkTested, &fCanWalk, leaderAt); });
}

// Recent sight of the party still counts as contact, and so does remaining awareness while a
// living party member is hostile to the monster. With fPartyOnly false, a hostile monster in
// combat within line of sight keeps the contact as well.
bool MonsterLostContact(MonsterInfoEntry* m, bool fPartyOnly)
{
    if (m->PartySight.fSeesParty != SEEN_NOT)
        return false;
    if (m->Awareness.ubState != AWARE_NONE && AnyLivingMemberRelated(m, SENSE_HOSTILE))
        return false;
    if (fPartyOnly)
        return true;
    bool fInSight = false;
    ForEachMonster(
        [&](MonsterInfoEntry* pOther)
        {
            if (fInSight || !LivingInCombatFoe(pOther, m))
                return;
            const MonsterVisibility* pRecord = FindMonToMonVisibility(m, pOther);
            fInSight = pRecord != nullptr && pRecord->fLineOfSight != 0;
        });
    return !fInSight;
}

bool NeutralGroupCaughtInFight(MonsterGroupEntry* g)
{
    // With no combat recorded in the history there is no fight to be caught in, and the nested
    // walk over members and monsters is skipped.
    if (CombatsThisRun() == 0)
        return false;
    const MonsterDBRecord* pSpecies = GroupMonsterDB(g);
    const bool fStays = pSpecies != nullptr && pSpecies->fNeutralNoRetreat != 0;
    return AnyMember(g,
                     [&](MonsterInfoEntry* m)
                     {
                         if ((m->ubDisposition == DISP_NEUTRAL && fStays) || m->p3D == nullptr ||
                             m->PartySight.fLineOfSight == 0)
                             return false;
                         const float flMember = DistanceToParty(m);
                         if (flMember > NEUTRAL_FIGHT_REACH)
                             return false;
                         bool fCaught = false;
                         ForEachMonster(
                             [&](MonsterInfoEntry* pOther)
                             {
                                 if (fCaught || pOther == m ||
                                     pOther->ubDisposition != DISP_HOSTILE ||
                                     pOther->fActive == 0 || pOther->fInCombat == 0 ||
                                     pOther->p3D == nullptr || pOther->PartySight.fLineOfSight == 0)
                                     return;
                                 const float c = DistanceToParty(pOther);
                                 const float flBetween =
                                     GetObjectServices().Monster3DDistanceTo(m->p3D, pOther->p3D);
                                 // A foe nearer to the party than the member is, and nearer to the
                                 // party than to the member, doesn't have the member between them.
                                 if (c <= flMember && c <= flBetween)
                                     return;
                                 // The member is caught when the way from the party to the foe by
                                 // way of the member is less than 15 percent longer than the
                                 // direct one. With 10000 to the member and 12000 on to the foe, a
                                 // foe at 20000 gives 23000 against 22000 and catches it; one at
                                 // 19000 gives 21850 and doesn't.
                                 fCaught = c * NEUTRAL_FIGHT_SLACK > flMember + flBetween;
                             });
                         return fCaught;
                     });
}

// ---- the combat rounds -------------------------------------------------------------------------

void UpdateGroupsLeavingCombat()
{
    RefreshSight(false);
    bool fEngaged = false;
    // The groups are collected first and released after the walk, so the tests see all groups
    // still in combat and don't depend on the list order.
    std::vector<MonsterGroupEntry*> leaving;
    ForEachGroup(
        [&](MonsterGroupEntry* g, INT32)
        {
            if (g->fActive == 0 || g->fInCombat == 0 || AllMembersDying(g))
                return;
            if (g->ubDisposition != DISP_NEUTRAL)
            {
                const bool fInTouch =
                    AnyMember(g, [](MonsterInfoEntry* m)
                              { return Alive(m) && !MonsterLostContact(m, false); });
                if (!fInTouch)
                {
                    leaving.push_back(g);
                    return;
                }
                if (g->ubDisposition != DISP_HOSTILE)
                    return;
                MonsterInfoEntry* pLeader = LeaderOf(g);
                // A hostile group that gave up the chase leaves despite being in touch, if it is
                // beyond its leader's sense limit and would not start the fight again. The last
                // condition keeps it from leaving and re-entering at once.
                if (g->fGaveUpChase != 0 && pLeader != nullptr && pLeader->fActive != 0 &&
                    GroupDistanceToParty(g) > MonsterSenseLimit(pLeader) &&
                    !GroupShouldEnterCombat(g))
                {
                    leaving.push_back(g);
                    return;
                }
                // Contact with the party itself, not with another monster, is what keeps the
                // combat as a whole going.
                if (AnyMember(g, [](MonsterInfoEntry* m)
                              { return Alive(m) && !MonsterLostContact(m, true); }))
                    fEngaged = true;
                return;
            }
            if (!NeutralGroupCaughtInFight(g))
                leaving.push_back(g);
        });
    // No hostile group staying in the fight still has contact with the party, so the fight is over
    // for all active groups in it, neutral ones too. The list is cleared before it is refilled so
    // that no group stands in it twice.
    if (!fEngaged)
    {
        leaving.clear();
        ForEachGroup(
            [&](MonsterGroupEntry* g, INT32)
            {
                if (g->fActive != 0 && g->fInCombat != 0 && !AllMembersDying(g))
                    leaving.push_back(g);
            });
    }
    for (MonsterGroupEntry* g : leaving)
    {
        // Checked again because releasing an earlier group in the list may have taken this one out
        // of combat as well.
        if (g->fInCombat == 0)
            continue;
        GroupLeavesCombat(g);
        // The leader takes up its mode again once combat has let it go.
        if (MonsterInfoEntry* pLeader = LeaderOf(g))
            pLeader->ubMoveFlags |= RT_AI_REAPPLY_BIT;
    }
}

void UpdateGiveUpChase()
{
    // Until three rounds have passed without a hostile act, the flags stay as they are.
    if (gpCombat == nullptr || gpCombat->uiRoundsSinceHostileAct < CHASE_IDLE_ROUNDS)
        return;
    ForEachGroup(
        [](MonsterGroupEntry* g, INT32)
        {
            if (g->fActive == 0 || g->fInCombat == 0 || g->ubDisposition != DISP_HOSTILE ||
                !GroupLeadsItself(g))
                return;
            // True if an active member in combat was engaged within the given number of rounds;
            // members without a combat state don't count.
            auto engagedWithin = [](MonsterGroupEntry* p, UINT32 uiRounds)
            {
                return AnyMember(p,
                                 [uiRounds](MonsterInfoEntry* m)
                                 {
                                     const MonsterCombatState* pCombat = MonsterCombat(m);
                                     return m->fActive != 0 && m->fInCombat != 0 &&
                                            pCombat != nullptr &&
                                            pCombat->uiRoundsNotEngaged <= uiRounds;
                                 });
            };
            bool fKeeps = engagedWithin(g, ENGAGED_ROUNDS);
            for (UINT32 i = 0; i < MAX_FOLLOWER_GROUPS; ++i)
                if (MonsterGroupEntry* p = LinkedGroup(g, i))
                    fKeeps = fKeeps || engagedWithin(p, LINKED_ENGAGED_ROUNDS);
            // The flag is written either way, so a group that has become engaged again loses it.
            // Once ubChaseCount has reached 3 the flag is no longer set.
            const bool fGivesUp = !fKeeps && g->ubChaseCount < GAVE_UP_ROUNDS;
            SetGroupGaveUpChase(g->uiGroupID, fGivesUp);
        });
}

void UpdateMonsterGroupsAI()
{
    RefreshSight(true);
    // Hostility is spread in a walk of its own before any group is tested for joining, so the join
    // tests see the new dispositions whatever the order in the list.
    ForEachGroup(
        [](MonsterGroupEntry* g, INT32)
        {
            if (g->fInCombat != 0 && g->ubDisposition == DISP_HOSTILE)
                SpreadHostilityToAllies(g);
        });
    ForEachGroup(
        [](MonsterGroupEntry* g, INT32)
        {
            if (g->fInCombat != 0 || !GroupShouldJoinCombat(g))
                return;
            GroupEntersCombat(g);
            const MonsterDBRecord* pSpecies = GroupMonsterDB(g);
            // A neutral group drawn into the fight turns hostile, unless its species is an NPC,
            // has an allied faction, or has a hostile range of 0 or -1. Those take part but stay
            // neutral.
            if (g->ubDisposition == DISP_NEUTRAL && pSpecies != nullptr &&
                (pSpecies->ubFlags & MONSTER_FLAG_IS_NPC) == 0 &&
                pSpecies->iAlliedFaction == SPECIES_NO_FACTION && pSpecies->iHostileRange != 0 &&
                pSpecies->iHostileRange != NO_AGGRESSION_RADIUS)
                MakeGroupHostile(g, DISP_HOSTILE, true);
        });
}

bool GroupShouldJoinCombat(MonsterGroupEntry* g)
{
    if (g == nullptr || AllMembersDying(g) || g->fActive == 0)
        return false;
    MonsterInfoEntry* pLeader = LeaderOf(g);
    if (pLeader == nullptr || pLeader->p3D == nullptr)
    {
        DEBUG_MSG(FormatString("ERROR: Group %d is without an active leader", INT32(g->uiGroupID)));
        return false;
    }
    if (gXStatus.fCombatMode == 0)
        return false;
    if (g->ubDisposition == DISP_NEUTRAL)
        return NeutralGroupCaughtInFight(g);
    // Two ways lead into the fight. Either a living member senses an enemy and the leader is
    // within its limit of the party, both directly and along a path; or a hostile group is visible
    // with line of sight to the party and within extreme range, which needs no path.
    const float flLimit = LeaderLimit(g);
    if (AnyMember(g, [](MonsterInfoEntry* m)
                  { return Alive(m) && MonsterSensesEnemy(m, false, SENSE_NOT_NEUTRAL, true); }) &&
        DistanceToParty(pLeader) <= flLimit)
    {
        float flLength = 0.0f;
        // The path length is compared as well as the straight distance, so a group just behind a
        // wall with a long way round doesn't join on this ground.
        if (PathToParty(pLeader->p3D, PATH_TO_PARTY_RADIUS, &flLength) && flLength <= flLimit)
            return true;
    }
    return g->ubDisposition == DISP_HOSTILE && GroupHasVisibleMember(g, true) &&
           GroupDistanceToParty(g) <= CalcRangeDistance(RANGE_EXTREME);
}

UINT32 MonsterFollowLure(MonsterInfoEntry* m)
{
    void* pCreature = LureCreature(FindActiveLureEffect());
    if (pCreature == nullptr || m == nullptr || m->p3D == nullptr)
        return 0;
    // These two parts are called directly rather than through wrappers, so both are checked before
    // either is used.
    if (gBody.pFollowNavigator == nullptr || gBody.pFaceNavigator == nullptr)
        return ReportMissingSeam("MonsterAI.Body.FollowNavigator"), 0;
    const UINT32 uiResult = gBody.pFollowNavigator(m->p3D, pCreature, LURE_FOLLOW_DISTANCE);
    // A result of 0 means the monster isn't following the creature, so it at least turns towards
    // it.
    if (uiResult == 0)
        gBody.pFaceNavigator(m->p3D, pCreature);
    return uiResult;
}
