/*
 * Steers the level's navigators. A goal call such as WalkTo, Follow, Approach, Flee or StartPatrol
 * records the goal in the mode bits and plans a route into the path request; Update, called per
 * frame, then advances along that route, settles the body on the floor, turns it and counts the
 * distance used in combat. gfNavRealTime picks between real time and combat rounds, which differ
 * in radius, planning and stopping. In real time a leader's route is copied to its group. Without
 * an octree routes are straight lines.
 */
#include "world/Navigator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/Configuration.h"
#include "game/GameplayInit.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/UtilityFunctions.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "platform/Lists.h"
#include "platform/LittleEndian.h"
#include "services/LevelServices.h"
#include "services/ObjectServices.h"
#include "services/RenderServices.h"
#include "services/ServiceRegistry.h"
#include "services/WorldServices.h"
#include "sr/srAssert.h"
#include "sr/srNode.h"
#include "world/Octree.h"
#include "world/PartyMovement.h"
#include "world/Pathing.h"

// Holds each living navigator without owning it: both constructors add to it and the destructor
// removes the entry.
std::vector<Navigator*> gNavigators;
// Scratch list shared by GroupMembers and SyncGroupPaths. Each refill discards the former
// contents, so a loop over it must not call anything that gathers a group again.
std::vector<Navigator*> gGroupNavigators;
UINT8 gfNavRealTime = 1;
UINT32 guiNavCombatRound = 0;
UINT8 gfNavFrozenAll = 0;
// Only raised by the code here, never lowered, so it stays an upper bound after a big creature is
// gone. Searches use it to widen their box enough to reach the largest neighbour.
float gflLargestNavRadius = NAV_DEFAULT_RADIUS;
UINT8 gfNavBobbing = 1;
UINT8 gfObjectsMoved = 0;
Navigator* gpPartyNavigator = nullptr;

namespace
{
constexpr float FRAME_STEP_SECONDS = 0.1f;
constexpr float PI = 3.14159265f;
constexpr float HALF_PI = 1.5707963f;
constexpr float THREE_HALF_PI = 4.712389f;
constexpr float HEADING_SNAP = 0.03f;
constexpr float SWIM_PITCH_FACTOR = 0.4f;
constexpr float BOB_RATE = 0.25f; // one bob in 4 s
constexpr float FLOOR_PROBE_RISE = 500.0f;
constexpr float FLOOR_PROBE_RANGE = 500.0f;
constexpr float MAX_STEP_DROP = 1500.0f;
constexpr float LANDING_DROP = 250.0f;
constexpr float SURFACE_FALL_FACTOR = 0.5f;
constexpr float OTHER_FALL_FACTOR = 0.25f;
constexpr float NORMAL_GRAVITY = 187.5f;
constexpr float LOW_GRAVITY = 93.75f;
constexpr float MIN_PACE = 0.5f;
constexpr float MIN_AIRBORNE_PACE = 0.9f;
constexpr float TARGET_REPLAN_DISTANCE = 2500.0f;
constexpr float PARTY_REPLAN_DISTANCE = 500.0f;
constexpr float FOLLOWER_NEAR_RADII = 20.0f;
constexpr INT32 FOLLOWER_CHECK_STEPS = 50;
constexpr float LEADER_STOP_RADII = 4.0f;
constexpr float PATROL_MIN_GAP = 5000.0f;
// Must differ from 0, which is the party's id, and from -1, which requests carry when they have no
// target.
constexpr INT32 NO_TARGET_ID = -3;
constexpr UINT32 RESULT_CODE_BITS = 0x7;
constexpr float STEP_UNITS = 500.0f;

float FrameFraction()
{
    return GetLevelServices().FrameStepTimerLastFraction();
}

float FrameSeconds()
{
    // A fraction of 1 is a tenth of a second, so a fraction of 0.5 gives 0.05 s.
    return FrameFraction() * FRAME_STEP_SECONDS;
}

bool InCombat()
{
    return gfNavRealTime == 0;
}

float Distance(const Vector3& a, const Vector3& b)
{
    Vector3 d;
    return Vector3Subtract(d, a, b).Length();
}

// Measured from +z towards +x: a target due +z gives 0 and one due +x gives 1.5708. Height plays
// no part.
float AngleToTarget(const Vector3& from, const Vector3& to)
{
    const float dx = to.x - from.x, dz = to.z - from.z;
    const float a = std::atan2(dx, dz);
    return std::isfinite(a) ? a : 0.0f;
}

// The sign runs downwards: a target straight above gives -1.5708, a level one 0 and one straight
// below 1.5708. Callers therefore negate it to get a pitch. The clamp keeps rounding from pushing
// the ratio outside the range of acos.
float ElevationToTarget(const Vector3& from, const Vector3& to)
{
    const float d = Distance(from, to);
    if (d == 0)
        return 0.0f;
    const float e = std::acos(std::clamp((to.y - from.y) / d, -1.0f, 1.0f)) - HALF_PI;
    return std::isfinite(e) ? e : 0.0f;
}

// The pitch or roll that makes a cosine of a against the ground normal.
float GroundAngle(float a)
{
    // Subtracts a quarter turn but stays non-negative. Level ground, a = 1.5708, gives 0; a =
    // 1.4708 gives 6.1832, which is 0.1 short of a full turn.
    return a >= HALF_PI ? a - HALF_PI : a + THREE_HALF_PI;
}

// Turns the angle toward its target by at most step.
void TurnToward(float& angle, float target, float step)
{
    // The two differences are the ways round in either direction, given that NormalizeAngle wraps
    // into one non-negative turn. From 0.1 to 6.2 with a step of 0.05, a is about 0.18 and b is
    // 6.1, so the angle goes down to 0.05 and crosses zero instead of going the long way.
    const float a = NormalizeAngle(angle - target);
    const float b = NormalizeAngle(target - angle);
    const bool fPlus = a > b;
    const float remaining = fPlus ? b : a;
    if (remaining < step)
        angle = target;
    else
        angle = NormalizeAngle(angle + (fPlus ? step : -step));
}

bool SamePoint(const Vector3& a, const Vector3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The bits are copied out and stored low byte first, so the saved form does not depend on the
// machine's byte order. ReadFloat is the exact reverse.
bool WriteFloat(FileHandle hFile, float f)
{
    UINT8 b[4];
    UINT32 bits;
    std::memcpy(&bits, &f, sizeof bits);
    PutLE32(b, bits);
    return FileWrite(hFile, b, 4, nullptr);
}

bool ReadFloat(FileHandle hFile, float& f)
{
    UINT8 b[4];
    UINT32 ulRead = 0;
    if (!FileRead(hFile, b, 4, &ulRead) || ulRead != 4)
        return false;
    const UINT32 bits = GetLE32(b);
    std::memcpy(&f, &bits, sizeof f);
    return true;
}

// The octree's planning front door; without an octree a level plans
// nothing and moves in straight lines.
bool OctFindPath(PathRequest& q, float r, float a)
{
    return gpOctree == nullptr || gpOctree->FindPath(q, r, a);
}

INT32 OctFollowPath(PathRequest& q, float r, float s)
{
    return gpOctree != nullptr ? gpOctree->FollowPath(q, r, s)
                               : Octree::FollowPathWithoutPlanner(q);
}

void OctUpdateObjectCell(INT32 iId, const Vector3& p)
{
    if (gpOctree != nullptr)
        gpOctree->UpdateObjectCell(iId, p);
}

// Null both without an octree and when the octree has no planner. A result that is not null
// therefore also proves that gpOctree is set.
Pathing* Planner()
{
    return gpOctree != nullptr ? gpOctree->pPathing : nullptr;
}

// Also the default allowance callback: Update calls it when a creature has used up its combat
// movement.
void FreezeNow(Navigator* pNavigator)
{
    pNavigator->m_fFrozen = 1;
    pNavigator->SetMotion(Vector3(0, 0, 0));
}

MonsterInfoEntry* MonsterOf(INT32 iId)
{
    return iId > 0 ? MonsterInfoFromID(__LINE__, __FILE__, UINT32(iId), false) : nullptr;
}
} // namespace

// Ids of 0 and below never name a monster, so the party has to be handled by the caller, as
// FindBlocker does.
Navigator* MonsterNavigatorFromID(INT32 iMonsterId)
{
    if (iMonsterId <= 0)
        return nullptr;
    Monster* pMonster = Monster3DFromID(iMonsterId);
    return pMonster != nullptr ? GetObjectServices().Monster3DNavigator(pMonster) : nullptr;
}

// ---- construction ------------------------------------------------------------

Navigator::Navigator() : m_pAllowanceCallback(FreezeNow)
{
    InitRequest();
    Register();
    // The reference taken here belongs to the navigator and is given back in the destructor. The
    // node must be released, not deleted.
    m_pNode = new srNode();
    m_pNode->addReference();
}

// Copies size, patrol area and collision settings but not the goal, target, leader or owned
// object, which start from their defaults. The two heights are taken without the other's hover
// height.
Navigator::Navigator(const Navigator& other)
    : m_flPatrolMinRadius(other.m_flPatrolMinRadius),
      m_flPatrolMaxRadius(other.m_flPatrolMaxRadius), m_vPatrolCentre(other.m_vPatrolCentre),
      m_vBoxMin(other.m_vBoxMin), m_vBoxMax(other.m_vBoxMax),
      m_flCurrentRadius(other.m_flCurrentRadius), m_pAllowanceCallback(other.m_pAllowanceCallback),
      m_iBlockerTypeMask(other.m_iBlockerTypeMask),
      m_flRegistrationDistance(other.m_flRegistrationDistance),
      m_fReformGroup(other.m_fReformGroup), m_flWalkRadius(other.m_flWalkRadius),
      m_flFightRadius(other.m_flFightRadius),
      m_flTargetHeight(other.m_flTargetHeight - other.m_request.flHoverHeight),
      m_flCameraHeight(other.m_flCameraHeight - other.m_request.flHoverHeight),
      m_flVerticalOffset(other.m_flVerticalOffset), m_flScale(other.m_flScale)
{
    InitRequest();
    m_request.CopySettings(other.m_request);
    gflLargestNavRadius =
        std::max({gflLargestNavRadius, m_flWalkRadius, m_flFightRadius, m_flCurrentRadius});
    // Has to follow InitRequest, since it reads the mover id and writes the follow flags in the
    // request. For the moving kinds it also creates a point queue for this navigator, so the copy
    // never holds the queue that the other one frees.
    SetLocomotion(other.m_iLocomotion);
    m_pNode = new srNode();
    m_pNode->addReference();
    m_pNode->setLocation(other.m_pNode->getLocation());
    Register();
}

Navigator::~Navigator()
{
    if (m_pNavAI != nullptr)
        GetObjectServices().FreePathAI(m_pNavAI);
    // Both lists hold bare pointers, so the entry must go before the memory does; the party
    // pointer is cleared for the same reason.
    std::erase(gNavigators, this);
    std::erase(gGroupNavigators, this);
    if (gpPartyNavigator == this)
        gpPartyNavigator = nullptr;
    delete m_pOwnedObject;
    // An id of 0 is not removed here, as only movers with an id of their own are taken out of the
    // octree by it.
    if (m_request.iMoverId != 0 && gpOctree != nullptr)
        gpOctree->RemoveObject(m_request.iMoverId, OCT_OBJECT_MOVING);
    if (m_pNode != nullptr)
        m_pNode->release();
}

void Navigator::InitRequest()
{
    m_request.Reset();
    m_request.iMoverId = 0;
    m_request.iBaseValue = m_request.iActiveValue = 0;
    m_request.vTarget = Vector3(0, 0, 0);
    m_request.flHoverHeight = m_request.flBobAmplitude = m_request.flBobPhase = 0;
}

void Navigator::Register()
{
    gNavigators.push_back(this);
}

// Only swaps the pointer. Whoever replaces or clears a queue must free the former one, as
// SetLocomotion and Update do.
PathAI* Navigator::SetNavAI(PathAI* pPathAI)
{
    m_pNavAI = pPathAI;
    return pPathAI;
}

PathAI* Navigator::GetNavAI()
{
    return m_pNavAI;
}

// TestCollision asks both sides, so one refusal is enough to let the two pass through each other.
bool Navigator::CanCollideWith(Navigator* /*pOther*/)
{
    return true;
}

void Navigator::SetLocation(const Vector3& position)
{
    SetPosition(position);
    // Makes the next Update run the floor probe, so a creature set down in mid-air falls and one
    // near the floor snaps to it. It is set even when the position did not change.
    m_fFalling = 1;
}

// ---- locomotion and size -------------------------------------------------------

void Navigator::SetLocomotion(INT32 iKind)
{
    m_iLocomotion = iKind;
    UINT8 fPitch = 0, fRoll = 0;
    switch (iKind)
    {
    case NAV_WALKS:
        break;
    case NAV_FLIES:
    case NAV_SWIMS:
    case NAV_QUADRUPED:
        fPitch = 1;
        break;
    case NAV_CRAWLS:
        fPitch = fRoll = 1;
        break;
    case NAV_NONE:
        // Leaves the existing point queue in place; only the tilt flags are cleared.
        m_request.bPitchFollows = m_request.bRollFollows = 0;
        return;
    default:
        return; // stored, nothing else changes
    }
    ObjectServices& objects = GetObjectServices();
    // The old queue is freed only after the new one is stored, and only when they differ, so a
    // service that hands back the same queue does not have it freed while in use.
    PathAI* pQueue = objects.PathAICreate(m_request.iMoverId);
    if (pQueue != nullptr)
        objects.PathAISetDistanceMode(pQueue, true);
    PathAI* pOld = m_pNavAI;
    SetNavAI(pQueue);
    if (pOld != nullptr && pOld != pQueue)
        objects.FreePathAI(pOld);
    m_request.bPitchFollows = fPitch;
    m_request.bRollFollows = fRoll;
}

void Navigator::SetScale(float flScale)
{
    if (m_flScale == 0)
        return;
    // The ratio is taken against the present scale, so calls do not compound: going from 2 to 3
    // multiplies the sizes and the speed by 1.5. A present scale of 0 has no ratio and leaves
    // everything alone.
    const float ratio = flScale / m_flScale;
    m_flCurrentRadius *= ratio;
    m_flWalkRadius *= ratio;
    m_flFightRadius *= ratio;
    m_flTargetHeight *= ratio;
    m_flCameraHeight *= ratio;
    m_request.flSpeed *= ratio;
    m_flScale = flScale;
    gflLargestNavRadius =
        std::max({gflLargestNavRadius, m_flWalkRadius, m_flFightRadius, m_flCurrentRadius});
}

void Navigator::SetBounds(const Vector3& vMin, const Vector3& vMax)
{
    m_vBoxMin = vMin;
    m_vBoxMax = vMax;
    // New bounds also put the current radius back to the fight radius, even if a walk had set the
    // walk radius.
    m_flCurrentRadius = m_flFightRadius;
}

void Navigator::SetMoveAllowance(float flSteps)
{
    // An allowance of 3 steps is stored as 1500 units, the same measure in which Update counts
    // flMoved.
    m_request.flMoveAllowance = flSteps * STEP_UNITS;
}

// ---- position and angles ------------------------------------------------------

void Navigator::MoveNode()
{
    if (m_pNode != nullptr)
        m_pNode->setLocation(m_request.vPosition);
}

void Navigator::SetPosition(const Vector3& position)
{
    // Leaving early keeps the route as it is; otherwise setting the same spot again would reset
    // the path's start.
    if (SamePoint(position, m_request.vPosition))
        return;
    m_request.vPosition = position;
    MoveNode();
    // The flag tells that an object changed place. A navigator with id 0 that is not the party
    // does not raise it.
    if (m_request.iMoverId != 0 || IsParty())
        gfObjectsMoved = 1;
    AlignToGround(true);
    Path& path = GetPath();
    // Moves the start of the route to the new spot, so that the path is not continued from the
    // place the creature was taken from.
    path.points[0] = path.vStart = path.vSegmentStart = position;
}

// Sets the current and the wanted angle together, which leaves UpdateTurning nothing to do.
// SetTargetHeading sets only the wanted one and lets the body turn over several frames.
void Navigator::SetHeading(float flAngle)
{
    m_request.flHeading = m_request.flTargetHeading = NormalizeAngle(flAngle);
}

void Navigator::SetTargetHeading(float flAngle)
{
    m_request.flTargetHeading = NormalizeAngle(flAngle);
}

void Navigator::SetPitch(float flAngle)
{
    m_request.flPitch = m_request.flTargetPitch = NormalizeAngle(flAngle);
}

void Navigator::SetTargetPitch(float flAngle)
{
    m_request.flTargetPitch = NormalizeAngle(flAngle);
}

void Navigator::SetGroundAlignment(UINT8 fPitchFollows, UINT8 fRollFollows)
{
    m_request.bPitchFollows = fPitchFollows;
    m_request.bRollFollows = fRollFollows;
}

void Navigator::FaceTowards(const Vector3& p)
{
    // Directions are taken from the height of the eyes, not the feet. If that point is the target
    // itself there is no direction, and the angles stay.
    Vector3 eye = m_request.vPosition;
    eye.y += m_flTargetHeight;
    if (SamePoint(eye, p))
        return;
    SetTargetHeading(AngleToTarget(eye, p));
    // Fliers and swimmers pitch towards the point, negated because ElevationToTarget is negative
    // for a target above. Quadrupeds and crawlers take their tilt from the ground, and walkers
    // stay upright.
    if (m_iLocomotion == NAV_FLIES || m_iLocomotion == NAV_SWIMS)
        SetTargetPitch(-ElevationToTarget(eye, p));
    else if (m_iLocomotion == NAV_QUADRUPED || m_iLocomotion == NAV_CRAWLS)
        AlignToGround(false);
}

// Same choice of angles as FaceTowards, but current and wanted values change at once, without a
// turn.
void Navigator::FaceTowardsNow(const Vector3& p)
{
    Vector3 eye = m_request.vPosition;
    eye.y += m_flTargetHeight;
    if (SamePoint(eye, p))
        return;
    SetHeading(AngleToTarget(eye, p));
    if (m_iLocomotion == NAV_FLIES || m_iLocomotion == NAV_SWIMS)
        SetPitch(-ElevationToTarget(eye, p));
    else if (m_iLocomotion == NAV_QUADRUPED || m_iLocomotion == NAV_CRAWLS)
        AlignToGround(true);
}

// ---- helpers of the goals ----------------------------------------------------------

bool Navigator::PlansInCombat() const
{
    return InCombat();
}

// Returns the shared scratch list, valid only until the next gathering. It is empty for a
// navigator that has a leader, since only the top of a group collects members.
std::vector<Navigator*>& Navigator::GroupMembers()
{
    gGroupNavigators.clear();
    CollectGroupNavigators(gGroupNavigators);
    return gGroupNavigators;
}

// In real time a navigator without a leader wakes its whole group with it; a follower, or anyone
// in combat, wakes alone.
void Navigator::WakeUp()
{
    m_fStopped = 0;
    if (!InCombat() && m_pLeader == nullptr)
        for (Navigator* pMember : GroupMembers())
            pMember->m_fStopped = 0;
}

void Navigator::EmptyQueue()
{
    if (m_pNavAI != nullptr)
        GetObjectServices().PathAIClearPoints(m_pNavAI);
}

void Navigator::ResetActiveValue()
{
    // Refills the value only when it has run down to 0, so what is left of it survives a new goal.
    if (m_request.iActiveValue == 0)
        m_request.iActiveValue = m_request.iBaseValue;
}

void Navigator::KeepModeTopByte()
{
    // After a planned path the whole mode goes, patrol included. Otherwise the goal is dropped and
    // the bits of the top byte stay.
    if (GetPath().ulFlags & PATH_NODE_PLANNED)
        m_ulMode = 0;
    else
        m_ulMode &= NAV_TOP_BYTE;
}

void Navigator::ClearFollowLeaderBits()
{
    m_ulMode &= ~NAV_FOLLOW_LEADER_BITS;
}

void Navigator::ResetRouteToPosition(const Vector3& target)
{
    GetPath().SetSingleTarget(m_request.vPosition, target);
}

// Ends goal, queue and motion together. KeepModeTopByte reads the path's flags and so comes before
// the path gets its new destination, the creature's own position. Callers that want to keep a goal
// must set it again afterwards, as FollowStep does. The finished flag makes Update in combat do no
// more than turn the body.
void Navigator::StopInPlace()
{
    SetStopped();
    EmptyQueue();
    m_request.vMotion = Vector3(0, 0, 0);
    KeepModeTopByte();
    GetPath().SetDestination(m_request.vPosition);
    OctUpdateObjectCell(m_request.iMoverId, m_request.vPosition);
    m_fMoveFinished = 1;
}

// ---- goals -------------------------------------------------------------------------

bool Navigator::WalkTo(const Vector3& p)
{
    // Assigned and not or-ed in, so a former patrol or leader goal ends here.
    m_ulMode = NAV_GOAL_WALK_PATROL;
    m_request.iTargetId = -1;
    m_vGoalPoint = Vector3(0, 0, 0);
    m_dStopDistance = 0;
    m_pTarget = nullptr;
    // Points left from an earlier queue are thrown away only when standing still. A moving
    // creature keeps them, and Update may go on to them after reaching p.
    if (m_fStopped)
        EmptyQueue();
    m_request.vTarget = m_vGoalPoint = p;
    ResetActiveValue();
    return GoTo(p);
}

void Navigator::QueuePoint(const Vector3& p)
{
    ObjectServices& objects = GetObjectServices();
    if (m_pNavAI == nullptr)
    {
        SetNavAI(objects.PathAICreate(m_request.iMoverId));
        if (m_pNavAI == nullptr)
        {
            srAssertFail("pNavAI", __FILE__, __LINE__, nullptr);
            return;
        }
    }
    // With the top byte cleared, a mode of 0 means that no goal is running.
    m_ulMode &= ~NAV_TOP_BYTE;
    if (m_ulMode == 0)
    {
        // With no goal running, p becomes the walk in progress at once, and the present position
        // is queued ahead of it, so the queue holds the start as well. With a goal running, p is
        // only appended below.
        m_ulMode = NAV_GOAL_WALK_PATROL;
        ResetActiveValue();
        m_request.vTarget = m_vGoalPoint = p;
        WakeUp();
        objects.PathAIAddPoint(m_pNavAI, m_request.vPosition);
        GoTo(p);
    }
    objects.PathAIAddPoint(m_pNavAI, p);
}

void Navigator::SetQueueLooping(UINT8 fLoop)
{
    if (m_pNavAI != nullptr)
        GetObjectServices().PathAISetLooping(m_pNavAI, fLoop != 0);
}

void Navigator::RestartQueue()
{
    if (m_pNavAI == nullptr)
        return;
    GetObjectServices().PathAISetPosition(m_pNavAI, 0);
    GetObjectServices().PathAIRestartClock(m_pNavAI);
}

UINT32 Navigator::Follow(Navigator* pTarget, double dStopDistance)
{
    if (pTarget == nullptr)
        return 0;
    m_vGoalPoint = Vector3(0, 0, 0);
    m_dStopDistance = dStopDistance;
    m_pTarget = pTarget;
    const INT32 iId = pTarget->m_request.iMoverId;
    // An id of 0 stands for the party, so another target that has no id must be given as -1 or the
    // planner would take it for the party.
    m_request.iTargetId = (iId == 0 && !pTarget->IsParty()) ? -1 : iId;
    EmptyQueue();
    if (InCombat())
        GetPath().ulFlags |= PATH_NODE_PLANNED;
    UINT32 ulResult = 0;
    // The goal is set after GoTo, because a failed GoTo stops the creature and trims the mode. The
    // result is 1 in real time and the path's low result bits in combat; 0 means that no route was
    // found.
    if (GoTo(pTarget->m_request.vPosition))
    {
        m_ulMode = NAV_GOAL_FOLLOW;
        ulResult = InCombat() ? (GetPath().ulFlags & RESULT_CODE_BITS) : 1;
    }
    else if (InCombat())
    {
        m_ulMode = 0;
        m_fPlanFailed = 1;
    }
    // Remembered so that FollowStep can tell how far the target has moved since this plan.
    m_vTargetPosition = pTarget->m_request.vPosition;
    return ulResult & 0xFFFF;
}

UINT32 Navigator::Flee(Navigator* pFrom, double dDistance)
{
    Pathing* pPlanner = Planner();
    // With a planner present gpOctree is set as well, which is why it is used below without a
    // test.
    if (pPlanner == nullptr || pFrom == nullptr)
        return 0;
    m_vGoalPoint = Vector3(0, 0, 0);
    m_dStopDistance = dDistance;
    m_pTarget = pFrom;
    // No goal is held while the search runs, so a failed one leaves the creature without a goal
    // rather than with half a flight.
    m_ulMode = 0;
    m_request.iTargetId = pFrom->m_request.iMoverId;
    EmptyQueue();
    const Vector3 threat = pFrom->m_request.vPosition;
    ResetRouteToPosition(threat);
    bool fOk;
    // Real time asks the octree for a retreat; combat goes straight to the planner's search, which
    // also takes the current radius. Both write into the same request.
    if (!InCombat())
        fOk = gpOctree->PlanRetreat(m_request, threat, float(dDistance));
    else
    {
        GetPath().ulFlags |= PATH_NODE_PLANNED;
        fOk = pPlanner->RetreatSearch(m_request, threat, m_flCurrentRadius, float(dDistance)) != 0;
    }
    if (!fOk)
    {
        if (InCombat())
            m_fPlanFailed = 1;
        return 0;
    }
    m_ulMode = NAV_GOAL_FLEE;
    m_vTargetPosition = threat;
    WakeUp();
    return InCombat() ? (GetPath().ulFlags & RESULT_CODE_BITS) : 1;
}

UINT32 Navigator::Approach(Navigator* pTarget, float flDistance, float flRange,
                           const Vector3& shotOffset, INT32 iRangeCategory, float flHeadingOffset,
                           bool* pfReachable)
{
    if (pTarget == nullptr)
        return 0;
    // In real time only the distance counts: range, shot offset and heading are ignored and this
    // becomes a plain Follow.
    if (!InCombat())
        return Follow(pTarget, flDistance);
    Pathing* pPlanner = Planner();
    if (pPlanner == nullptr)
        return 0;
    GetPath().ulFlags |= PATH_NODE_PLANNED;
    m_vGoalPoint = Vector3(0, 0, 0);
    m_dStopDistance = flDistance;
    m_ulMode = NAV_GOAL_APPROACH;
    m_pTarget = pTarget;
    m_request.iTargetId = pTarget->m_request.iMoverId;
    m_request.vTarget = pTarget->m_request.vPosition;
    EmptyQueue();
    // Set before the search, so the creature has its fighting size while positions are tried.
    m_flCurrentRadius = m_flFightRadius;
    const INT16 sResult = pPlanner->ApproachSearch(
        m_request, pTarget->m_request.iMoverId, m_flFightRadius, flDistance, flRange, shotOffset.x,
        shotOffset.y, shotOffset.z, iRangeCategory, pTarget->m_flTargetHeight, flHeadingOffset,
        pfReachable);
    m_vTargetPosition = pTarget->m_request.vPosition;
    // Only a creature that stood still has its finished flag cleared; one already on the move
    // keeps its state.
    if (sResult != 0)
    {
        if (m_fStopped)
        {
            m_fMoveFinished = 0;
            m_fStopped = 0;
        }
    }
    else
    {
        StopInPlace();
        // StopInPlace can leave bits of the top byte, so the mode is cleared once more to end the
        // goal entirely.
        m_ulMode = 0;
        m_fPlanFailed = 1;
    }
    // Going through UINT16 keeps a negative result from spreading into the high half: -1 comes
    // back as 0xFFFF.
    return UINT32(UINT16(sResult));
}

bool Navigator::GoTo(const Vector3& p, UINT8 fNoGroupSync)
{
    m_request.vTarget = p;
    m_vGoalPoint = p;
    // In real time, following adds the target's radius, so the stop distance counts from its edge:
    // 300 to a target of radius 200 arrives at 500 from its centre. In combat the stop distance is
    // used as it is.
    float flArrival = float(m_dStopDistance);
    if (!InCombat())
    {
        m_flCurrentRadius = m_flWalkRadius;
        if ((m_ulMode & NAV_GOAL_FOLLOW) == NAV_GOAL_FOLLOW && m_pTarget != nullptr)
            flArrival += m_pTarget->m_flCurrentRadius;
    }
    else
        m_flCurrentRadius = m_flFightRadius;
    const bool fOk = OctFindPath(m_request, m_flCurrentRadius, flArrival);
    // Travel in real time uses the walk radius. The fight radius returns when no route exists or
    // its end is already in reach, so a creature that stays put has its full size.
    if (!fOk || (gpOctree != nullptr && gpOctree->IsPathEndInReach(m_request)))
        m_flCurrentRadius = m_flFightRadius;
    if (!fOk)
    {
        StopInPlace();
        return false;
    }
    // A creature already moving takes the new route without a fresh start, and its group is not
    // woken again.
    if (m_fStopped)
    {
        m_fMoveFinished = 0;
        WakeUp();
    }
    // A leader's group takes over the new route in real time. Callers pass fNoGroupSync to change
    // only this navigator's path.
    if (!fNoGroupSync && !(GetPath().ulFlags & PATH_NODE_PLANNED) && !InCombat())
        SyncGroupPaths(nullptr, this);
    return true;
}

void Navigator::Stop()
{
    StopInPlace();
}

void Navigator::SetStopped()
{
    if (m_fStopped)
        return;
    m_fStopped = 1;
    // Kinds that lie along the ground keep their tilt when they stop; the others level out
    // gradually through UpdateTurning.
    if (m_iLocomotion != NAV_QUADRUPED && m_iLocomotion != NAV_CRAWLS)
        m_request.flTargetPitch = 0;
}

// Measures a route without touching this navigator's own path, by planning in a separate request.
// That request is shared by all navigators, so its contents last only until the next call. A
// result of -1 means there is no route.
float Navigator::RequestPath(const Vector3& target, float flRadius, INT32 iTargetId)
{
    static PathRequest* s_pShared = new PathRequest(); // kept to the program's end
    PathRequest& q = *s_pShared;
    q.CopySettings(m_request);
    q.iTargetId = iTargetId;
    q.mOrientation = m_request.mOrientation;
    q.vPosition = m_request.vPosition;
    q.vTarget = target;
    q.pPath->SetSingleTarget(m_request.vPosition, target);
    constexpr UINT32 COMBAT_BITS = PATH_NODE_PLANNED | PATH_AVOID_TARGET_ONLY | PATH_QUERY_ONLY;
    // The flags are also cleared explicitly in real time, because the shared path may still carry
    // them from an earlier call in combat.
    if (InCombat())
        q.pPath->ulFlags |= COMBAT_BITS;
    else
        q.pPath->ulFlags &= ~COMBAT_BITS;
    if (!OctFindPath(q, flRadius, m_flCurrentRadius))
        return -1.0f;
    // In combat the search can succeed and still end short of the target; that counts as no route
    // here.
    if (InCombat() && (q.pPath->ulFlags & PATH_RESULT_MASK) == PATH_RESULT_OUT_OF_REACH)
        return -1.0f;
    return q.pPath->GetRemainingLength();
}

bool Navigator::PathLengthToParty(float flRadius, float& flLength)
{
    if (gpPartyNavigator == nullptr)
        return false;
    flLength = RequestPath(gpPartyNavigator->m_request.vPosition, flRadius, 0);
    // The exact comparison is sound because -1.0f is returned as a literal and not computed.
    return flLength != -1.0f;
}

// ---- groups -------------------------------------------------------------------------

void Navigator::SetLeader(Navigator* pLeader)
{
    // In combat the goal in progress stays: the leader pointer changes, but goal, target and route
    // do not.
    if (!InCombat())
    {
        m_vGoalPoint = Vector3(0, 0, 0);
        m_dStopDistance = 0;
        m_pTarget = nullptr;
    }
    m_pLeader = pLeader;
    if (pLeader != nullptr)
    {
        m_request.sFlags = INT16(m_request.sFlags | NAV_FLAG_HAS_LEADER);
        if (!InCombat())
        {
            // Only the bits in the mask survive; any other goal gives way to following the leader.
            // The straight route to the leader's present position serves until a group sync copies
            // a real one.
            m_ulMode = (m_ulMode & 0xFF000201) | NAV_FOLLOW_LEADER_BITS;
            ResetRouteToPosition(pLeader->m_request.vPosition);
        }
        return;
    }
    if (InCombat())
        return;
    ClearFollowLeaderBits();
    // Without a leader, a creature that has no other goal is left standing with a route that ends
    // where it is.
    if (m_ulMode == 0)
    {
        ResetRouteToPosition(m_request.vPosition);
        SetStopped();
    }
}

void Navigator::RejoinGroup()
{
    m_vGoalPoint = Vector3(0, 0, 0);
    m_dStopDistance = 0;
    m_pTarget = nullptr;
    if (m_pLeader != nullptr)
    {
        m_request.sFlags = INT16(m_request.sFlags | NAV_FLAG_HAS_LEADER);
        if (!InCombat())
            m_ulMode = NAV_GOAL_FOLLOW_LEADER;
    }
    else if (!InCombat())
    {
        ClearFollowLeaderBits();
        if (m_ulMode == 0)
        {
            ResetRouteToPosition(m_request.vPosition);
            SetStopped();
        }
        m_iFollowerCheckTime = 0;
        for (Navigator* pMember : GroupMembers())
        {
            // The whole path is copied, flags too, so the planned and leader marks have to be
            // taken off each member's copy afterwards. Members are woken only if this navigator is
            // moving.
            pMember->GetPath().CopyFrom(GetPath());
            pMember->m_vPatrolCentre = m_vPatrolCentre;
            pMember->GetPath().ulFlags &= ~(PATH_NODE_PLANNED | PATH_LEADER);
            pMember->m_iFollowerCheckTime = 0;
            if (IsMoving())
                pMember->m_fStopped = 0;
        }
    }
    if (!InCombat())
        GetPath().ulFlags &= ~PATH_NODE_PLANNED;
}

bool Navigator::IsSameGroup(const Navigator* pOther) const
{
    if (pOther == nullptr)
        return false;
    // Looks one level up only. A follower counts itself as part of its group, since its leader
    // equals its own, while a leader asked about itself gets false.
    if (m_pLeader != nullptr)
        return pOther == m_pLeader || pOther->m_pLeader == m_pLeader;
    return pOther->m_pLeader == this;
}

// Appends to the list without clearing it, so callers empty it first. A follower adds nothing,
// which turns a group sync started from a follower into a sync of nobody.
void Navigator::CollectGroupNavigators(std::vector<Navigator*>& list)
{
    if (m_pLeader != nullptr)
        return;
    MonsterInfoEntry* pMonster = MonsterOf(m_request.iMoverId);
    if (pMonster == nullptr || pMonster->uiGroupID == 0)
        return;
    const auto groupOf = [](UINT32 uiGroupId) -> MonsterGroupEntry*
    {
        // An index of UINT32(-1) means the id is unknown; it must be caught before GroupInfo uses
        // it.
        const UINT32 uiIndex = GroupIndex(__LINE__, __FILE__, uiGroupId, false);
        return uiIndex == UINT32(-1) ? nullptr : GroupInfo(uiIndex);
    };
    const auto addMembers = [&](MonsterGroupEntry* pGroup)
    {
        if (pGroup == nullptr || pGroup->plsMonsterIDList == nullptr)
            return;
        const INT32 n = ILLength(pGroup->plsMonsterIDList);
        for (INT32 i = 0; i < n; ++i)
        {
            const INT32 iId = ILGet(pGroup->plsMonsterIDList, i);
            if (iId == m_request.iMoverId)
                continue;
            Navigator* pNav = MonsterNavigatorFromID(iId);
            if (pNav != nullptr && pNav != this)
                list.push_back(pNav);
        }
    };
    MonsterGroupEntry* pGroup = groupOf(pMonster->uiGroupID);
    if (pGroup == nullptr)
        return;
    addMembers(pGroup);
    // The group record is packed: its ids are read by value.
    for (size_t i = 0; i < sizeof(pGroup->uiFollowerGroupIDs) / sizeof(UINT32); ++i)
    {
        const UINT32 uiLinked = pGroup->uiFollowerGroupIDs[i];
        // A 0 marks an unused slot, and free slots may lie between used ones, so the loop goes on
        // past it.
        if (uiLinked != 0)
            addMembers(groupOf(uiLinked));
    }
}

// Works in real time only and ignores the first argument. Members get the route and the patrol
// centre; they are woken when the leader moves but never stopped here. Resetting the check time
// lets each follower take up the new route in Update even if it was standing.
void SyncGroupPaths(Navigator* /*pOwner*/, Navigator* pNav)
{
    if (pNav == nullptr || !gfNavRealTime)
        return;
    pNav->m_iFollowerCheckTime = 0;
    gGroupNavigators.clear();
    pNav->CollectGroupNavigators(gGroupNavigators);
    for (Navigator* pMember : gGroupNavigators)
    {
        pMember->GetPath().CopyFrom(pNav->GetPath());
        pMember->m_vPatrolCentre = pNav->m_vPatrolCentre;
        pMember->GetPath().ulFlags &= ~(PATH_NODE_PLANNED | PATH_LEADER);
        pMember->m_iFollowerCheckTime = 0;
    }
    if (pNav->m_fStopped == 0 && pNav->m_pLeader == nullptr)
        for (Navigator* pMember : gGroupNavigators)
            pMember->m_fStopped = 0;
}

// ---- patrol -------------------------------------------------------------------------

bool Navigator::StartPatrol(const Vector3& centre, float flMinRadius, float flMaxRadius)
{
    Navigator* pTop = this;
    // A patrol belongs to the top of the chain, so the call climbs there from any member. The
    // guard ends the climb after as many steps as there are navigators, should the leaders form a
    // ring.
    for (size_t guard = 0; pTop->m_pLeader != nullptr && guard < gNavigators.size(); ++guard)
        pTop = pTop->m_pLeader;
    pTop->m_ulMode = 0;
    pTop->m_vPatrolCentre = centre;
    pTop->m_flPatrolMinRadius = flMinRadius;
    pTop->m_flPatrolMaxRadius = flMaxRadius;
    return pTop->BeginPatrol(flMinRadius, flMaxRadius);
}

bool Navigator::BeginPatrol(float flMin, float flMax)
{
    GetPath().ulFlags |= PATH_LEADER;
    m_ulMode |= NAV_MODE_PATROL;
    // Values too small to use keep the stored radii, which is how Update starts the next leg with
    // -1 and -1. A new maximum counts only above 5000.
    if (flMin > 0)
        m_flPatrolMinRadius = flMin;
    if (flMax > PATROL_MIN_GAP)
        m_flPatrolMaxRadius = flMax;
    // The ring must be wider than 5000: a minimum of 1000 with a maximum of 6000 is refused, and
    // 6001 passes.
    if (m_flPatrolMinRadius + PATROL_MIN_GAP >= m_flPatrolMaxRadius)
    {
        DEBUG_MSG(FormatString("PATROL FAILED: Monster %d cannot patrol because minimum radius "
                               "exceeds maximum.",
                               INT32(m_request.iMoverId)));
        return false;
    }
    m_request.vTarget = m_vPatrolCentre;
    if (gpOctree == nullptr ||
        !gpOctree->PlanPatrol(m_request, m_flPatrolMinRadius, m_flPatrolMaxRadius))
    {
        m_ulMode &= ~(NAV_MODE_PATROL | NAV_WALK_BITS);
        return false;
    }
    m_ulMode |= NAV_WALK_BITS;
    WakeUp();
    m_fFrozen = 0;
    // The planner picks the end of the leg, so the goal is read back from the path instead of
    // being chosen here.
    m_vGoalPoint = GetPath().vEnd;
    GetPath().flArrivalDistance = 0;
    if (!InCombat())
        SyncGroupPaths(nullptr, this);
    return true;
}

// Unlike BeginPatrol this takes 0 and small values too; only a negative number keeps the stored
// radius.
void Navigator::SetPatrolRadii(float flMin, float flMax)
{
    if (flMin >= 0)
        m_flPatrolMinRadius = flMin;
    if (flMax >= 0)
        m_flPatrolMaxRadius = flMax;
}

bool Navigator::SavePatrol(FileHandle hFile)
{
    // Followers are saved as not patrolling, since their route comes from the leader.
    const UINT8 fPatrols = (m_ulMode & NAV_MODE_PATROL) && m_pLeader == nullptr ? 1 : 0;
    bool fOk = FileWrite(hFile, &fPatrols, 1, nullptr);
    if (!fPatrols)
        return fOk;
    const Vector3& c = m_vPatrolCentre;
    const Vector3& e = GetPath().vEnd;
    // WriteFloat stands before the && so that the remaining values are still written after one
    // fails. Together with the flag byte the record is 33 bytes, and LoadPatrol relies on this
    // order.
    for (float f : {m_flPatrolMinRadius, m_flPatrolMaxRadius, c.x, c.y, c.z, e.x, e.y, e.z})
        fOk = WriteFloat(hFile, f) && fOk;
    return fOk;
}

bool Navigator::LoadPatrol(FileHandle hFile)
{
    UINT8 fPatrols = 0;
    UINT32 ulRead = 0;
    // False covers a failed read as well as a creature that simply had no patrol, so it is not
    // proof of an error.
    if (!FileRead(hFile, &fPatrols, 1, &ulRead) || ulRead != 1 || fPatrols == 0)
        return false;
    float v[NAV_PATROL_VALUES_SIZE / sizeof(float)];
    // The values are read into a local array first, so a record that ends early leaves the
    // navigator unchanged.
    for (float& f : v)
        if (!ReadFloat(hFile, f))
            return false;
    m_flPatrolMinRadius = v[0];
    m_flPatrolMaxRadius = v[1];
    m_vPatrolCentre = Vector3(v[2], v[3], v[4]);
    const Vector3 end(v[5], v[6], v[7]);
    ResetRouteToPosition(end);
    m_vGoalPoint = end;
    m_ulMode |= NAV_MODE_PATROL;
    GetPath().ulFlags |= PATH_LEADER;
    m_request.vTarget = m_vPatrolCentre;
    // The second argument keeps the loaded route from being copied to the group.
    if (!GoTo(m_vGoalPoint, 1))
        return false;
    m_ulMode |= NAV_WALK_BITS;
    WakeUp();
    m_fFrozen = 0;
    m_vGoalPoint = GetPath().vEnd;
    return true;
}

// ---- freezing and collision --------------------------------------------------------

void SetAllNavigatorsFrozen(UINT8 fOn)
{
    fOn = fOn ? 1 : 0;
    // Repeating the present state does nothing, so a second freeze cannot wipe the reform marks
    // set since the first.
    if (fOn == gfNavFrozenAll)
        return;
    gfNavFrozenAll = fOn;
    if (fOn)
    {
        for (Navigator* pNav : gNavigators)
        {
            FreezeNow(pNav);
            // Clearing the mark here means that only groups marked while frozen are placed anew on
            // release.
            pNav->m_fReformGroup = 0;
        }
        return;
    }
    // Creating or destroying a navigator changes gNavigators, so the loops run over a copy that
    // calls made on the way cannot disturb.
    const std::vector<Navigator*> all = gNavigators;
    for (Navigator* pNav : all)
    {
        pNav->m_fFrozen = 0;
        if (pNav->GetNavAI() != nullptr)
            GetObjectServices().PathAIRestartClock(pNav->GetNavAI());
    }
    // A second pass, so that all navigators are released before the first group is placed and its
    // paths are shared.
    for (Navigator* pNav : all)
    {
        if (!pNav->m_fReformGroup)
            continue;
        MonsterInfoEntry* pMonster = MonsterOf(pNav->Request().iMoverId);
        if (pMonster == nullptr || !pMonster->fActive || pMonster->uiGroupID == 0)
            continue;
        const UINT32 uiIndex = GroupIndex(__LINE__, __FILE__, pMonster->uiGroupID, false);
        MonsterGroupEntry* pGroup = uiIndex == UINT32(-1) ? nullptr : GroupInfo(uiIndex);
        if (pGroup == nullptr)
            continue;
        Vector3 position;
        pNav->GetPosition(position);
        // The game's placement near the party reports nothing back: a group
        // in combat is taken as placed there.
        if (pGroup->fInCombat)
            PlaceGroupNearParty(pGroup, 0.0f, false);
        else
            GroupFormationPositions(pGroup, position, pNav->GetHeading(), false, true, false,
                                    false);
        if (gfNavRealTime)
            SyncGroupPaths(nullptr, pNav);
    }
}

// Leaves gfNavFrozenAll alone, so unless that flag is already set Update still lets the frozen
// creatures turn on the spot.
void FreezeAllNavigators()
{
    for (Navigator* pNav : gNavigators)
        FreezeNow(pNav);
}

void UnfreezeAllNavigators()
{
    for (Navigator* pNav : gNavigators)
    {
        pNav->m_fFrozen = 0;
        if (pNav->GetNavAI() != nullptr)
            GetObjectServices().PathAIRestartClock(pNav->GetNavAI());
    }
}

void Navigator::SetFrozen(UINT8 fOn)
{
    m_fFrozen = fOn ? 1 : 0;
    if (fOn)
        m_request.vMotion = Vector3(0, 0, 0);
    else if (m_pNavAI != nullptr)
        GetObjectServices().PathAIRestartClock(m_pNavAI);
}

Navigator* Navigator::FindBlocker(const Vector3& from, const Vector3& to, UINT8 fOnlyTarget)
{
    // A navigator that cannot collide is never blocked, and without an octree there is nothing to
    // ask.
    if (!m_fCollidable || gpOctree == nullptr)
        return nullptr;
    const INT32 iTarget = m_pTarget != nullptr ? m_pTarget->m_request.iMoverId : NO_TARGET_ID;
    INT32 iId = iTarget;
    const INT32 iExcluded = (fOnlyTarget && m_pTarget != nullptr) ? iTarget : NO_TARGET_ID;
    Vector3 end = to;
    if (!gpOctree->FindObjectOnSegment(from, end, iExcluded, &iId, m_request.iMoverId,
                                       UINT32(m_iBlockerTypeMask), false))
        return nullptr;
    // The hit comes back as an id: 0 is the party and positive ids are monsters, while a negative
    // id has no navigator and gives null.
    if (iId == 0)
        return gpPartyNavigator;
    return iId > 0 ? MonsterNavigatorFromID(iId) : nullptr;
}

bool Navigator::TestCollision(const Vector3& from, const Vector3& to)
{
    Navigator* pBlocker = FindBlocker(from, to, 0);
    return pBlocker != nullptr && CanCollideWith(pBlocker) && pBlocker->CanCollideWith(this);
}

bool Navigator::HasMovedFar()
{
    // The flag stays set until the next Update clears it, so later callers in the same frame get
    // the same answer although the reference position has already moved.
    if (Distance(m_request.vPosition, m_vLastRegistered) > m_flRegistrationDistance)
    {
        m_vLastRegistered = m_request.vPosition;
        m_fMovedFar = 1;
    }
    return m_fMovedFar != 0;
}

// ---- per frame ------------------------------------------------------------------------

void Navigator::UpdateTurning()
{
    const float flRate = gXStatus.fCombatMode ? NAV_COMBAT_TURN_RATE : m_request.flTurnRate;
    // At 2 radians per second a full frame turns the body by 0.2.
    const float step = flRate * FrameSeconds();
    PathRequest& q = m_request;
    if (q.flTargetHeading != q.flHeading)
    {
        TurnToward(q.flHeading, q.flTargetHeading, step);
        // Ground tilt depends on the heading, so a creature turning on the spot needs it worked
        // out again. A moving one gets this in Update.
        if (m_fStopped)
            AlignToGround(false);
        // Both ways round are measured because the target may lie across zero: from 6.27 to 0.01
        // the differences are 6.26 and about 0.023, and the smaller one is within the snap.
        const float left = std::min(NormalizeAngle(q.flHeading - q.flTargetHeading),
                                    NormalizeAngle(q.flTargetHeading - q.flHeading));
        if (left < HEADING_SNAP)
            q.flHeading = q.flTargetHeading;
    }
    // Swimmers tilt at 0.4 of the turning step, and the same reduced step serves their roll.
    const float pitchStep = m_iLocomotion == NAV_SWIMS ? step * SWIM_PITCH_FACTOR : step;
    if (q.bPitchFollows && q.flTargetPitch != q.flPitch)
        TurnToward(q.flPitch, q.flTargetPitch, pitchStep);
    if (q.bRollFollows && q.flTargetRoll != q.flRoll)
        TurnToward(q.flRoll, q.flTargetRoll, pitchStep);
}

Vector3 Navigator::FollowGround(const Vector3& proposed, const Vector3& previous)
{
    // Navigators without a mover id and those with no locomotion are not held to the floor.
    if (m_request.iMoverId == 0 || m_iLocomotion == NAV_NONE)
        return proposed;
    bool fFound = false;
    // The probe starts 500 above the feet, so a floor somewhat higher than the creature is found
    // and stepped onto.
    Vector3 probe(proposed.x, proposed.y + FLOOR_PROBE_RISE, proposed.z);
    float F = 0;
    if (gpOctree != nullptr)
        F = gpOctree->GetFloorHeight(probe, &fFound, true, FLOOR_PROBE_RANGE);
    const bool fHorizontal = proposed.x != previous.x || proposed.z != previous.z;
    const float drop = proposed.y - F;
    // Refuses a step with no floor below or over an edge deeper than 1500 and stays at the
    // previous point. A straight fall has no horizontal part, so its depth is not limited.
    if (!fFound || (drop > MAX_STEP_DROP && fHorizontal))
    {
        m_request.vMotion = Vector3(0, 0, 0);
        if (InCombat())
            StopInPlace();
        return previous;
    }
    // A floor of the collision world (not a prop) is followed every frame.
    const bool fSurface = gpOctree->iLastHit == -1;
    m_fGroundFollowing = fSurface ? 1 : 0;
    const float k = fSurface ? SURFACE_FALL_FACTOR : OTHER_FALL_FACTOR;
    if (drop > LANDING_DROP)
    {
        const float fraction = FrameFraction();
        const float G = gfLowGravity ? LOW_GRAVITY : NORMAL_GRAVITY;
        const float combat = InCombat() ? gConfig.flMoveSpeed : 1.0f;
        // Speed builds up frame by frame. Over a surface with normal gravity and full frames
        // outside combat it grows by 93.75 each time: from 1000 above the floor the heights are
        // 906.25, 718.75, 437.5 and 62.5, and the last is within 250, so the next call lands.
        m_request.flFallSpeed += fraction * G * k * combat;
        const float fall = m_request.flFallSpeed * fraction * combat;
        if (proposed.y - fall >= F)
        {
            m_fFalling = 1;
            return Vector3(proposed.x, proposed.y - fall, proposed.z);
        }
    }
    // Reached when the floor is within 250, when this fall would pass through it, or when it lies
    // above the feet. The speed is reset so that the next fall starts from rest.
    m_request.flFallSpeed = 0;
    m_fFalling = 0;
    return Vector3(proposed.x, F, proposed.z);
}

void Navigator::AlignToGround(bool fNow)
{
    PathRequest& q = m_request;
    if (!q.bPitchFollows && !q.bRollFollows)
        return;
    Vector3 forward(std::sin(q.flHeading), 0.0f, std::cos(q.flHeading));
    Vector3 n(0, 1, 0);
    if (gpOctree != nullptr)
        gpOctree->GetGroundNormal(q.vPosition, &n);
    if (q.bPitchFollows)
    {
        // On level ground the normal is at right angles to the heading and the pitch is 0. If the
        // ground rises ahead by 0.1 radian, the normal leans back, a is 1.6708 and the pitch
        // becomes 0.1.
        const float a = std::acos(std::clamp(Vector3Dot(n, forward), -1.0f, 1.0f));
        q.flTargetPitch = NormalizeAngle(GroundAngle(a));
        if (fNow)
            q.flPitch = q.flTargetPitch;
    }
    if (q.bRollFollows)
    {
        // The normal's part across the heading, which gives the roll the same way as the dot
        // product with the heading gives the pitch.
        const float c = forward.x * n.z - forward.z * n.x;
        const float a = std::acos(std::clamp(c, -1.0f, 1.0f));
        q.flTargetRoll = NormalizeAngle(GroundAngle(a));
        if (fNow)
            q.flRoll = q.flTargetRoll;
    }
}

UINT32 Navigator::FollowStep()
{
    if (m_pTarget == nullptr)
        return 0;
    if (InCombat())
    {
        // In combat the route planned by Follow or Approach is walked as it stands; a target that
        // moves does not cause a new plan here.
        const INT32 r = OctFollowPath(m_request, m_flCurrentRadius, float(m_dStopDistance));
        if (r == 1)
            Stop();
        return UINT32(r);
    }
    // A planned path met in real time is left from combat. It is dropped and the creature stops,
    // keeping only the top byte of its mode.
    if (GetPath().ulFlags & PATH_NODE_PLANNED)
    {
        GetPath().ulFlags &= ~PATH_NODE_PLANNED;
        m_ulMode &= NAV_TOP_BYTE;
        SetStopped();
        EmptyQueue();
        m_request.vMotion = Vector3(0, 0, 0);
        GetPath().SetDestination(m_request.vPosition);
        OctUpdateObjectCell(m_request.iMoverId, m_request.vPosition);
        m_fMoveFinished = 1;
        return 0;
    }
    const Vector3& targetNow = m_pTarget->m_request.vPosition;
    const float moved = Distance(targetNow, m_vTargetPosition);
    // The party is tracked more closely than other targets: a move of more than 500 counts,
    // against 2500 for a monster.
    if (moved > TARGET_REPLAN_DISTANCE || (m_pTarget->IsParty() && moved > PARTY_REPLAN_DISTANCE))
    {
        // Recorded even if no new route follows, so the next comparison starts from here. A new
        // route is planned only when the gap exceeds the stop distance plus both radii.
        m_vTargetPosition = targetNow;
        if (Distance(targetNow, m_request.vPosition) >
            float(m_dStopDistance) + m_pTarget->m_flCurrentRadius + m_flCurrentRadius)
        {
            WakeUp();
            m_fFrozen = 0;
            GoTo(targetNow);
            // Set after GoTo, whose failure trims the mode; the follow goal thus survives and
            // another attempt is made once the target has moved again.
            m_ulMode = NAV_GOAL_FOLLOW;
        }
    }
    if (m_fFrozen || m_fStopped)
        return 0;
    const INT32 r = OctFollowPath(m_request, m_flCurrentRadius, float(m_dStopDistance));
    if (r != 1)
    {
        if (r == PATH_RESULT_OUT_OF_REACH && !GoTo(m_pTarget->m_request.vPosition))
            Stop();
        m_ulMode |= NAV_GOAL_FOLLOW;
        return UINT32(r);
    }
    StopInPlace();
    // StopInPlace drops the goal, so it is put back. The creature stands at its target but goes on
    // following when the target leaves.
    m_ulMode |= NAV_GOAL_FOLLOW;
    return 1;
}

void Navigator::UpdateFollower()
{
    if (m_pLeader == nullptr)
        return;
    // Within 20 of its own radii, 2000 for a radius of 100, a follower needs no correction.
    if (Distance(m_request.vPosition, m_pLeader->m_request.vPosition) <
        FOLLOWER_NEAR_RADII * m_flCurrentRadius)
    {
        m_iFollowerCheckTime = 0;
        return;
    }
    ObjectServices& objects = GetObjectServices();
    Monster* pOwn = Monster3DFromID(m_request.iMoverId);
    Monster* pLeader = Monster3DFromID(m_pLeader->m_request.iMoverId);
    const bool fOwnVisible = pOwn != nullptr && objects.MonsterIsVisible(pOwn);
    const bool fLeaderVisible = pLeader != nullptr && objects.MonsterIsVisible(pLeader);
    // With neither creature visible the jump to the leader cannot be noticed, so it is made at
    // once without waiting for the check interval.
    if (!fOwnVisible && !fLeaderVisible)
    {
        CatchUpWithLeader();
        return;
    }
    const INT32 iNow = INT32(GetLevelServices().FrameStepTimerAccumulated());
    // The costlier sight probes run only after more than 50 timer steps have passed since the last
    // check.
    if (iNow - m_iFollowerCheckTime <= FOLLOWER_CHECK_STEPS)
        return;
    m_iFollowerCheckTime = iNow;
    // The sight probe starts at the leader's attachment point, else at ours.
    Vector3 point(0, 0, 0), second(0, 0, 0);
    bool fSeen = false;
    RenderServices& render = GetRenderServices();
    if (fLeaderVisible)
    {
        objects.Monster3DGetAttachPoint(pLeader, &point, &second);
        fSeen = render.TraceSegmentMidpoint(&point.x, &m_vBoxMin.x, &m_vBoxMax.x);
    }
    if (!fSeen && fOwnVisible)
    {
        objects.Monster3DGetAttachPoint(pOwn, &point, &second);
        fSeen = render.TraceSegmentMidpoint(&point.x, &m_vBoxMin.x, &m_vBoxMax.x);
    }
    // A failed catch-up falls through: the follower then tries to resume the route, or stops and
    // faces the probed point.
    if (!fSeen && CatchUpWithLeader())
        return;
    Pathing* pPlanner = Planner();
    if (pPlanner != nullptr && pPlanner->ResumePatrolRoute(m_request))
    {
        if (m_fStopped)
            WakeUp();
    }
    else
    {
        SetStopped();
        FaceTowards(point);
    }
}

bool Navigator::CatchUpWithLeader()
{
    if (m_pLeader == nullptr)
        return false;
    Vector3 spot = m_pLeader->m_request.vPosition;
    // Beside a standing leader a free spot is needed, asked for with twice the walk radius; if
    // none is found the call returns false with nothing changed. A moving leader's own position is
    // taken directly.
    if (m_pLeader->m_fStopped)
    {
        Vector3 spots[1];
        Vector3 centre = spot;
        if (gpOctree == nullptr ||
            gpOctree->FindFreeSpots(centre, m_pLeader->GetHeading(), 2 * m_flWalkRadius, 1, spots,
                                    true, false, false, 5, true) == 0)
            return false;
        spot = spots[0];
        SetStopped();
    }
    else
        m_fStopped = 0;
    // Copied before SetLocation, because SetPosition then moves the start of the copied route to
    // the new spot. In the other order the copy would overwrite that start.
    GetPath().CopyFrom(m_pLeader->GetPath());
    GetPath().ulFlags &= ~PATH_LEADER;
    SetHeading(m_pLeader->GetHeading());
    Vector3 half;
    // The follower sets off with half the leader's motion, so the two do not move on from the
    // shared spot at the same pace.
    Vector3Scale(half, m_pLeader->m_request.vMotion, 0.5);
    m_request.vMotion = half;
    SetLocation(spot);
    OctUpdateObjectCell(m_request.iMoverId, m_request.vPosition);
    m_iFollowerCheckTime = 0;
    return true;
}

void Navigator::Update(UINT8 fSkipMovement, UINT8 fHalfSpeed)
{
    PathRequest& q = m_request;
    m_fMovedFar = 0;
    // Kept as the position to return to if the floor check refuses the step, and as the base for
    // the vertical speed.
    const Vector3 P0 = q.vPosition;
    const float seconds = FrameSeconds();
    // Comes before the skip test, so a creature that is falling, or stands on a world floor, stays
    // tied to the ground even when its movement is left out.
    if (m_fFalling || m_fGroundFollowing)
        q.vPosition = FollowGround(q.vPosition, P0);
    if (q.flBobAmplitude != 0)
    {
        if (gfNavBobbing)
        {
            // The phase stays between 0 and 1. One second of frames adds 0.25, where the sine is
            // 1, so a hover height of 200 with an amplitude of 50 stands at 250.
            q.flBobPhase += seconds * BOB_RATE;
            q.flBobPhase -= std::floor(q.flBobPhase);
            m_flVerticalOffset =
                q.flHoverHeight + q.flBobAmplitude * std::sin(2 * PI * q.flBobPhase);
        }
        else
            m_flVerticalOffset = q.flHoverHeight;
    }
    if (fSkipMovement)
        return;
    if (InCombat() && m_fMoveFinished)
    {
        UpdateTurning();
        return;
    }
    if ((m_ulMode & NAV_MODE_SUSPENDED) || (gfNavFrozenAll && m_pLeader != nullptr))
        return;
    if (m_pLeader == nullptr)
        GetPath().ulFlags |= PATH_LEADER;
    if (InCombat())
        q.flAnimRate = fHalfSpeed ? gConfig.flMoveSpeed * 0.5f : gConfig.flMoveSpeed;
    // A patrol without a goal has no leg in progress, so the next one is planned with the stored
    // radii.
    if ((m_ulMode & NAV_MODE_PATROL) && (m_ulMode & NAV_GOAL_MASK) == 0)
        BeginPatrol(-1, -1);
    if (m_fFrozen && !gfNavFrozenAll)
    {
        UpdateTurning();
        return;
    }
    const Path& path = GetPath();
    // At the end of a route with no queued point left, the creature gets its fight radius back.
    if (path.usCurrent >= path.usCount && !path.IsDirect() &&
        (m_pNavAI == nullptr || GetObjectServices().PathAIAtEnd(m_pNavAI)))
        m_flCurrentRadius = m_flFightRadius;
    if (m_ulMode & NAV_MODE_HOLD)
        return;
    // Remembered so that the frame in which a creature stops still gets its floor and tilt. That
    // part is skipped only if it stood both before and after the goal step.
    const UINT8 S = m_fStopped;
    switch (m_ulMode & NAV_GOAL_MASK)
    {
    case NAV_GOAL_FOLLOW:
    case NAV_GOAL_APPROACH:
        FollowStep();
        break;
    case NAV_GOAL_WALK_PATROL:
    case NAV_GOAL_WALK:
    {
        // Saved because Stop clears the goal from the mode, and it is still needed to decide
        // whether a patrol goes on.
        const UINT32 ulGoal = m_ulMode & NAV_GOAL_MASK;
        const INT32 r = OctFollowPath(q, m_flCurrentRadius, 0);
        if (r == 1)
        {
            Vector3 next;
            // Arrival leads on to the next queued point. When there is none, the queue is freed
            // and cleared, and a patrolling creature starts another leg.
            if (m_pNavAI != nullptr && GetObjectServices().PathAINextPoint(m_pNavAI, &next))
                GoTo(next);
            else
            {
                if (m_pNavAI != nullptr)
                {
                    GetObjectServices().FreePathAI(m_pNavAI);
                    SetNavAI(nullptr);
                }
                Stop();
                if (ulGoal == NAV_GOAL_WALK_PATROL && (m_ulMode & NAV_MODE_PATROL))
                    BeginPatrol(-1, -1);
            }
        }
        else if (r == INT32(PATH_RESULT_OUT_OF_REACH))
            GoTo(m_vGoalPoint);
        break;
    }
    case NAV_GOAL_FLEE:
        if (m_pTarget != nullptr)
        {
            const INT32 r = OctFollowPath(q, m_flCurrentRadius, float(m_dStopDistance));
            // When the end cannot be reached a new flight is planned from the same threat, and
            // only if that fails too does the creature stop.
            if (r == 1 ||
                (r == INT32(PATH_RESULT_OUT_OF_REACH) && Flee(m_pTarget, m_dStopDistance) == 0))
                StopInPlace();
        }
        break;
    case NAV_GOAL_FOLLOW_LEADER:
        if (!InCombat() && m_pLeader != nullptr)
        {
            // Behind a standing leader the follower stops within 4 of its own radii plus the
            // leader's: 520 for radii of 100 and 120.
            if (m_pLeader->m_fStopped &&
                Distance(q.vPosition, m_pLeader->m_request.vPosition) <
                    LEADER_STOP_RADII * m_flCurrentRadius + m_pLeader->m_flCurrentRadius)
                SetStopped();
            else
            {
                m_fFrozen = 0;
                // A check time of 0 means a route was just shared or the follower is near, so even
                // a standing follower sets off again.
                if (m_iFollowerCheckTime == 0 || IsMoving())
                {
                    m_fStopped = 0;
                    OctFollowPath(q, m_flCurrentRadius, m_pLeader->m_flCurrentRadius);
                }
                UpdateFollower();
            }
        }
        break;
    default:
        break;
    }
    if (!(S && m_fStopped))
    {
        if (InCombat() && IsMoving() && !SamePoint(q.vTarget, q.vPosition))
            FaceTowards(q.vTarget);
        // The goal step has moved the position; here it is put on the floor, or back to where the
        // frame began if the step is refused.
        q.vPosition = FollowGround(q.vPosition, P0);
        MoveNode();
        AlignToGround(false);
        if (IsMoving() && seconds > 0 && q.flSpeed != 0)
        {
            // The animation pace is real speed over nominal speed. In real time, motion of 1000 on
            // level ground at speed 2 gives 1000 / (2 * 500) = 1. In combat the pace set above
            // stands in for the motion. Rising or falling adds to it, and the minimum keeps the
            // animation from nearly stopping.
            Vector3 v =
                InCombat() ? Vector3(q.flAnimRate * q.flSpeed * STEP_UNITS, 0, 0) : q.vMotion;
            v.y = (q.vPosition.y - P0.y) / seconds;
            const float minimum = (m_iLocomotion == NAV_FLIES || m_iLocomotion == NAV_SWIMS)
                                      ? MIN_AIRBORNE_PACE
                                      : MIN_PACE;
            q.flAnimRate = std::max(v.Length() / (q.flSpeed * STEP_UNITS), minimum);
        }
    }
    UpdateTurning();
    if (InCombat() && IsMoving() && (m_ulMode & NAV_GOAL_MASK) != 0 && !m_fMoveFinished)
    {
        // Distance is counted from the nominal speed, not the ground covered. At speed 2 a full
        // frame adds 100, so an allowance of 1500 lasts 15 frames.
        q.flMoved += q.flSpeed * STEP_UNITS * seconds;
        if (q.flMoved >= q.flMoveAllowance)
        {
            if (m_pAllowanceCallback != nullptr)
                m_pAllowanceCallback(this);
            // Set after the callback, whatever that does; from then on Update in combat only turns
            // this creature until a new plan clears the flag.
            m_fMoveFinished = 1;
        }
    }
    // The same test as in HasMovedFar, made here so that the flag is right even if nobody asks
    // during the frame.
    if (Distance(q.vPosition, m_vLastRegistered) > m_flRegistrationDistance)
    {
        m_vLastRegistered = q.vPosition;
        m_fMovedFar = 1;
    }
}
