/*
 * Steers a creature one step along its path by summing forces and then moving it, with tuning
 * values read from a text file. Setup takes the creature's state from its path request into the
 * shared steering object, so it must come first. Walls are handled first, then a lost corridor
 * where that is checked, then other creatures, the leader and finally the path point; the first
 * rule that applies sets the main force. Finish adds the push between group members and integrates
 * force into heading, motion and position. Some rules also lower or raise the top speed, which
 * Integrate reads as the sign to walk or to turn on the spot.
 */
#include "objects/MonsterSteering.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "game/UtilityFunctions.h"
#include "objects/Monster.h"
#include "objects/MonsterRecords.h"
#include "platform/FileManager.h"
#include "services/LevelServices.h"
#include "services/ServiceRegistry.h"
#include "world/Navigator.h"
#include "world/Octree.h"
#include "world/Path.h"
#include "world/PathRequest.h"
#include "world/Pathing.h"

PathParams gPathParams;

namespace
{
constexpr size_t PATH_PARAMS_LINE = 128;
constexpr UINT32 PATH_PARAMS_MAX_BYTES = 1u << 20; // far more than any tuning file
constexpr char COMMENT_MARK = '#';
constexpr float WORLD_UNITS = 500.0f;       // a file unit (a metre)
constexpr float NEIGHBOUR_BOX_RADII = 5.0f; // half-size of the neighbour box
// Lets an obstacle exactly at the look-ahead length still pass the strict "nearer than" test.
constexpr float NEAREST_MARGIN = 0.01f;
constexpr float WIDE_CREATURE_RADIUS = 500.0f;
constexpr float WEAK_EDGE_DOT = 0.2f;
constexpr float STEP_SECONDS_PER_FRACTION = 0.1f;
constexpr UINT32 PATH_AVOIDING = PATH_STEERED; // the creature is avoiding something

// The member pointer lets one table serve both to match the key and to write its value.
struct ParamKey
{
    const char* zName;
    float PathParams::*pField;
};

// Table order matters: a line matches the first key that is a prefix of it.
constexpr ParamKey PARAM_KEYS[] = {
    {"ACCELERATION_FACTOR", &PathParams::ACCELERATION_FACTOR},
    {"ANGULAR_ACCEL_FACTOR", &PathParams::ANGULAR_ACCEL_FACTOR},
    {"ANGULAR_DECEL_FACTOR", &PathParams::ANGULAR_DECEL_FACTOR},
    {"PREDICTION_TIME", &PathParams::PREDICTION_TIME},
    {"APPROACH_SLOW_TIME", &PathParams::APPROACH_SLOW_TIME},
    {"APPROACH_RUN_TIME", &PathParams::APPROACH_RUN_TIME},
    {"APPROACH_RUN_RATE", &PathParams::APPROACH_RUN_RATE},
    {"PATH_PREDICTION_TIME", &PathParams::PATH_PREDICTION_TIME},
    {"GROUP_REPULSION_FACTOR", &PathParams::GROUP_REPULSION_FACTOR},
    {"PARTY_BOUNDARY_RADIUS", &PathParams::PARTY_BOUNDARY_RADIUS},
    {"OBSTACLE_STEER_FACTOR", &PathParams::OBSTACLE_STEER_FACTOR},
    {"OBSTACLE_BRAKE_FACTOR", &PathParams::OBSTACLE_BRAKE_FACTOR},
    {"MIN_ANIMATION_RATE", &PathParams::MIN_ANIMATION_RATE},
    {"FLY_SWIM_MIN_ANIM_RATE", &PathParams::FLY_SWIM_MIN_ANIM_RATE},
};

// A line such as "PREDICTION_TIME 0.5" sets that field to 0.5. The key must start in the first
// column, and so must the comment mark.
void ParseParamLine(const std::string& line)
{
    if (line.empty() || line[0] == COMMENT_MARK)
        return;
    for (const ParamKey& key : PARAM_KEYS)
    {
        if (line.compare(0, std::strlen(key.zName), key.zName) != 0)
            continue;
        float flValue = 0.0f;
        // The value is the second word; a bad number keeps the key as it was.
        if (std::sscanf(line.c_str(), "%*s %f", &flValue) == 1 && std::isfinite(flValue))
            gPathParams.*key.pField = flValue;
        return;
    }
}

// ---- vector helpers ---------------------------------------------------------------

Vector3 Horizontal(const Vector3& v)
{
    return Vector3(v.x, 0.0f, v.z);
}

Vector3 Scaled(const Vector3& v, float s)
{
    return Vector3(v.x * s, v.y * s, v.z * s);
}

Vector3 Sum(const Vector3& a, const Vector3& b)
{
    return Vector3(a.x + b.x, a.y + b.y, a.z + b.z);
}

Vector3 Difference(const Vector3& a, const Vector3& b)
{
    return Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
}

float Dot(const Vector3& a, const Vector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The unit vector, or zero for a zero vector (never NaN).
Vector3 Normalised(const Vector3& v)
{
    const float len = v.Length();
    return len > 0.0f ? Scaled(v, 1.0f / len) : Vector3(0, 0, 0);
}

Vector3 Truncated(const Vector3& v, float flMax)
{
    // Shortens the vector but keeps its direction; a limit of 0 gives the zero vector.
    const float len = v.Length();
    return len > flMax && len > 0.0f ? Scaled(v, flMax / len) : v;
}

// The cross value of the horizontal plane: how far b lies to the side of a.
float Cross(const Vector3& a, const Vector3& b)
{
    // Positive when b lies toward growing headings: a = (0, 0, 1) and b = (1, 0, 0) give 1.
    return a.z * b.x - a.x * b.z;
}

Vector3 HeadingVector(float flHeading)
{
    return Vector3(std::sin(flHeading), 0.0f, std::cos(flHeading));
}

// The edge direction beside a wall's normal.
Vector3 EdgeOfNormal(const Vector3& normal)
{
    // A quarter turn in the horizontal plane, the same one that makes m_vSide from m_vHeading: (0,
    // 0, 1) becomes (1, 0, 0).
    return Vector3(normal.z, 0.0f, -normal.x);
}

// ---- the game's world ------------------------------------------------------------

class GameWorld final : public SteeringWorld
{
  public:
    Navigator* NavigatorOf(PathRequest& request) override
    {
        // Matched by address, so the request must be the navigator's own object; a copy finds
        // nothing, and the step then runs without radius, leader or neighbours.
        for (Navigator* pNav : gNavigators)
            if (&pNav->Request() == &request)
                return pNav;
        return nullptr;
    }
    Monster* MonsterOf(Navigator* pNavigator) override
    {
        return pNavigator != nullptr ? Monster3DOfID(pNavigator->GetMoverId()) : nullptr;
    }
    float StepSeconds() override
    {
        // The timer's fraction counts tenths of a second: 0.5 gives a step of 0.05 seconds.
        return STEP_SECONDS_PER_FRACTION * GetLevelServices().FrameStepTimerLastFraction();
    }
    Pathing* Grid() override { return gpOctree != nullptr ? gpOctree->pPathing : nullptr; }
    void Neighbours(Navigator* pSelf, const Vector3& boxMin, const Vector3& boxMax,
                    std::vector<Navigator*>& out) override
    {
        if (gpOctree == nullptr || pSelf == nullptr)
            return;
        UINT32* pIds = nullptr;
        const UINT32 uiCount =
            gpOctree->GetMonstersInBox(&pIds, boxMin, boxMax, pSelf->GetMoverId());
        for (UINT32 i = 0; i < uiCount && pIds != nullptr; ++i)
        {
            // An id may have no navigator, so it is checked before it joins the list. The list is
            // appended to, not cleared; Setup empties it.
            Navigator* pNav = MonsterNavigatorFromID(INT32(pIds[i]));
            if (pNav != nullptr && pNav != pSelf)
                out.push_back(pNav);
        }
    }
    Navigator* Party() override { return gpPartyNavigator; }
};
} // namespace

bool LoadPathParams()
{
    // The defaults come back first, so a key absent from the file does not keep its value from an
    // earlier load.
    gPathParams = PathParams();
    const FileHandle hFile = FileOpen(PATH_PARAMS_FILE, FILE_ACCESS_READ, false);
    if (hFile == 0)
        return false;
    const UINT32 uiSize = std::min(FileGetSize(hFile), PATH_PARAMS_MAX_BYTES);
    std::string text(uiSize, '\0');
    UINT32 uiRead = 0;
    const bool fRead = uiSize == 0 || FileRead(hFile, text.data(), uiSize, &uiRead);
    FileClose(hFile);
    if (fRead)
        ParsePathParams(text.data(), uiRead);
    // True means the file could be opened. A failed read skips the parsing and leaves the defaults
    // in place.
    return true;
}

void ParsePathParams(const char* pText, size_t uiLength)
{
    size_t i = 0;
    while (pText != nullptr && i < uiLength)
    {
        size_t uiEnd = i;
        while (uiEnd < uiLength && pText[uiEnd] != '\n')
            ++uiEnd;
        // A line longer than the limit is cut, not refused; the rest of it is skipped because i
        // moves on from the real line end.
        std::string line(pText + i, std::min(uiEnd - i, PATH_PARAMS_LINE));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        ParseParamLine(line);
        i = uiEnd + 1;
    }
}

SteeringWorld& GameSteeringWorld()
{
    static GameWorld world;
    return world;
}

PathSteering& GamePathSteering()
{
    // One object serves every caller and holds the state of the current step, so one step must
    // finish before the next begins.
    static PathSteering steering(GameSteeringWorld());
    return steering;
}

// ---- the step ---------------------------------------------------------------------

void PathSteering::Setup(PathRequest& request)
{
    m_pRequest = &request;
    m_pNavigator = m_world.NavigatorOf(request);
    m_pMonster = m_world.MonsterOf(m_pNavigator);
    m_flRadius = m_pNavigator != nullptr ? m_pNavigator->m_flCurrentRadius : 0.0f;
    m_flSpeed = request.vMotion.Length();
    // A follower takes its top speed from the leader's navigator, so the group shares one pace.
    // Without a navigator the request's own speed is used.
    const Navigator* pRate = m_pNavigator != nullptr && m_pNavigator->m_pLeader != nullptr
                                 ? m_pNavigator->m_pLeader
                                 : m_pNavigator;
    const float flRate = pRate != nullptr ? pRate->GetSpeed() : request.flSpeed;
    // A rate of 1.5 gives 750 units a second.
    m_flMaxSpeed = WORLD_UNITS * flRate;
    // Fixed here, before a rule can set the top speed to 0, so a creature turning on the spot
    // still gets a force to show its direction.
    m_flMaxAccel = gPathParams.ACCELERATION_FACTOR * m_flMaxSpeed;
    const Vector3& v = request.vMotion;
    // A standing creature has no direction of motion, so its stored heading stands in; otherwise
    // the look-ahead and side tests would work on a zero vector.
    m_vHeading = v.x == 0.0f && v.y == 0.0f && v.z == 0.0f ? HeadingVector(request.flHeading)
                                                           : Normalised(v);
    m_vSide = Vector3(m_vHeading.z, 0.0f, -m_vHeading.x);
    m_vForce = Vector3(0, 0, 0);
    m_fNeighboursCollected = 0;
    m_fStuck = 0;
    m_neighbours.clear();
}

void PathSteering::Finish(bool fAlone)
{
    // The push must be added before Integrate, which consumes the force. A creature steered alone
    // skips it.
    if (!fAlone)
        Separate();
    Integrate();
}

void PathSteering::Steer(PathRequest& request, bool fAlone)
{
    Setup(request);
    Path& path = *request.pPath;
    // Cleared at each step and set again only when a creature is being avoided; avoiding a wall
    // leaves it off.
    path.ulFlags &= ~PATH_AVOIDING;
    if (!AvoidWalls())
    {
        if (AvoidCreatures())
            path.ulFlags |= PATH_AVOIDING;
        else if (fAlone || !FollowLeader(true))
        {
            path.GetCurrentPoint(m_vTarget);
            Seek();
        }
    }
    Finish(fAlone);
}

UINT8 PathSteering::SteerAlongPath(PathRequest& request, bool fAlone)
{
    Setup(request);
    Path& path = *request.pPath;
    path.ulFlags &= ~PATH_AVOIDING;
    UINT8 ucAnswer = 0;
    if (!AvoidWalls())
    {
        bool fSteered = false;
        if (m_flSpeed > 0.0f)
        {
            // The place the creature would reach at its present speed: a time of 0.5 and a speed
            // of 400 look 200 units ahead.
            float flAhead = gPathParams.PREDICTION_TIME * m_flSpeed;
            const Vector3 ahead = Sum(request.vPosition, Scaled(m_vHeading, flAhead));
            if (!path.IsWithinCurrentLegs(ahead))
            {
                m_vTarget = request.vPosition;
                // Starts from the creature's own position and lets the path supply the point to
                // seek. This result is the only source of an answer of 1.
                ucAnswer = path.StepAlongCorridor(m_vTarget, flAhead) ? 1 : 0;
                Seek();
                fSteered = true;
            }
        }
        // Returning to the corridor comes before creatures and the leader, so those rules are
        // skipped for this step.
        if (!fSteered)
        {
            if (AvoidCreatures())
                path.ulFlags |= PATH_AVOIDING;
            else if (fAlone || !FollowLeader(true))
            {
                path.GetCurrentPoint(m_vTarget);
                Seek();
            }
        }
    }
    Finish(fAlone);
    return ucAnswer;
}

void PathSteering::Seek()
{
    const Vector3 toTarget = Normalised(Horizontal(Difference(m_vTarget, m_pRequest->vPosition)));
    // Applies to a standing creature whose target lies behind it. The force no longer moves it;
    // Integrate reads only its direction.
    if (m_flSpeed == 0.0f && Dot(toTarget, m_vHeading) < 0.0f)
    {
        // Turns on the spot before it walks.
        m_flMaxSpeed = 0.0f;
        m_vForce = Sum(m_vForce, Scaled(toTarget, m_flMaxAccel));
        return;
    }
    // The force is the gap between the wanted and the present motion. On the target itself the
    // wanted motion is zero, so the creature brakes.
    const Vector3 desired = Scaled(toTarget, m_flMaxSpeed);
    const Vector3 steering =
        Truncated(Scaled(Difference(desired, m_pRequest->vMotion), gPathParams.ACCELERATION_FACTOR),
                  m_flMaxAccel);
    m_vForce = Sum(m_vForce, steering);
}

void PathSteering::Arrive()
{
    const float d = Difference(m_vTarget, m_pRequest->vPosition).Length();
    const float flSlow = gPathParams.APPROACH_SLOW_TIME * m_flMaxSpeed;
    // Within the slow distance the speed falls in proportion to what is left. With a top speed of
    // 500 and a slow time of 1, a distance of 250 gives f = 0.5 and a speed of 250.
    float f = flSlow > 0.0f ? d / flSlow : 1.0f;
    if (f > 1.0f)
    {
        const float flRun = gPathParams.APPROACH_RUN_TIME * m_flMaxSpeed;
        const float g = flRun > 0.0f ? std::min(1.0f, d / flRun) : 1.0f;
        // Beyond the slow distance the creature hurries. With a run time of 4, a run rate of 2 and
        // a top speed of 500, a distance of 1000 gives g = 0.5, f = 1.5 and a speed of 750.
        f = (gPathParams.APPROACH_RUN_RATE - 1.0f) * g + 1.0f;
    }
    m_flMaxSpeed *= f;
    Seek();
}

// True means a force was added and the caller is done. False means there is no leader, or the
// creature should go on along its own path.
bool PathSteering::FollowLeader(bool fAllowRun)
{
    Navigator* pLeader = m_pNavigator != nullptr ? m_pNavigator->m_pLeader : nullptr;
    if (pLeader == nullptr)
        return false;
    PathRequest& leader = pLeader->Request();
    const float flLeaderSpeed = leader.vMotion.Length();
    const Vector3 dir =
        flLeaderSpeed > 0.0f ? Normalised(leader.vMotion) : HeadingVector(leader.flHeading);
    const Vector3& own = m_pRequest->vPosition;
    const float flLeaderRadius = pLeader->m_flCurrentRadius;
    if (flLeaderSpeed > 0.0f)
    {
        const Vector3 rel = Difference(own, leader.vPosition);
        // a is how far the creature is ahead of the leader along its way, c how far it is to the
        // side. With the leader moving along +z, an offset of (60, 0, 200) gives a = 200 and c =
        // 60, so it steps further toward +x.
        const float a = Dot(rel, dir);
        const float c = dir.z * rel.x - dir.x * rel.z;
        if (a > 0.0f && a < flLeaderSpeed * gPathParams.PREDICTION_TIME &&
            std::fabs(c) < flLeaderRadius + m_flRadius)
        {
            // In the leader's way: step aside.
            const float s = c >= 0.0f ? 1.0f : -1.0f;
            m_vTarget = Sum(own, Scaled(Vector3(dir.z, 0.0f, -dir.x), s * WORLD_UNITS));
            m_flMaxSpeed *= gPathParams.APPROACH_RUN_RATE;
            Seek();
            return true;
        }
    }
    const Path& path = *m_pRequest->pPath;
    const Path& leaderPath = *leader.pPath;
    // A creature whose path index is behind the leader's by this measure keeps to its own path,
    // and hurries only when it is beyond the slow distance.
    if (fAllowRun && path.usCurrent < UINT32(leaderPath.usCurrent) + path.usScratch)
    {
        const float d = Difference(leader.vPosition, own).Length() - m_flRadius;
        const float flSlow = gPathParams.APPROACH_SLOW_TIME * m_flMaxSpeed;
        const float flRun = gPathParams.APPROACH_RUN_TIME * m_flMaxSpeed;
        if (d > flSlow && flRun > 0.0f)
            m_flMaxSpeed *=
                (gPathParams.APPROACH_RUN_RATE - 1.0f) * std::min(1.0f, d / flRun) + 1.0f;
        return false;
    }
    // Aims one leader radius behind the leader's centre, and Arrive slows it there so that it does
    // not run into the leader.
    m_vTarget = Difference(leader.vPosition, Scaled(dir, flLeaderRadius));
    Arrive();
    return true;
}

void PathSteering::CollectNeighbours()
{
    if (m_fNeighboursCollected)
        return;
    // Set before the query, so an empty result is also kept. AvoidCreatures and Separate share
    // this one list per step.
    m_fNeighboursCollected = 1;
    // A radius of 100 searches 500 units to each side.
    const float h = NEIGHBOUR_BOX_RADII * m_flRadius;
    const Vector3& p = m_pRequest->vPosition;
    m_world.Neighbours(m_pNavigator, Vector3(p.x - h, p.y - h, p.z - h),
                       Vector3(p.x + h, p.y + h, p.z + h), m_neighbours);
}

void PathSteering::Separate()
{
    if (m_pNavigator == nullptr)
        return;
    CollectNeighbours();
    const Vector3& own = m_pRequest->vPosition;
    for (Navigator* pOther : m_neighbours)
    {
        if (!m_pNavigator->IsSameGroup(pOther))
            continue;
        const Vector3 away = Difference(own, pOther->Request().vPosition);
        const float d = away.Length();
        // The spacing weighs the creature's own radius twice. Two radii of 60 give r = 60: full
        // push up to 60, a quarter at 120, none from 180 on.
        const float r = (2.0f * m_flRadius + pOther->m_flCurrentRadius) / 3.0f;
        // Two creatures on one spot push nowhere rather than to NaN.
        if (d <= 0.0f || d >= 3.0f * r)
            continue;
        const float s = d > r ? r / d : 1.0f;
        m_vForce = Sum(m_vForce, Scaled(Normalised(away),
                                        gPathParams.GROUP_REPULSION_FACTOR * m_flMaxAccel * s * s));
    }
}

bool PathSteering::AvoidCreatures()
{
    if (m_pNavigator == nullptr || !m_pNavigator->m_fCollidable || m_flSpeed == 0.0f)
        return false;
    CollectNeighbours();
    // The radius is added so that the look-ahead reaches from the creature's front, not its
    // centre.
    const float L = gPathParams.PREDICTION_TIME * m_flSpeed + m_flRadius;
    float nearest = L + NEAREST_MARGIN;
    float ratio = 0.0f;
    bool fFound = false;
    const Vector3& own = m_pRequest->vPosition;
    const Vector3& ownVelocity = m_pRequest->vMotion;
    const auto Consider = [&](const Vector3& position, const Vector3& velocity, float flRadius)
    {
        const Vector3 rel = Difference(position, own);
        const float flRel = rel.Length();
        // Something beside or behind the creature is ignored, and so is one on the very same spot,
        // which has no direction and would divide by zero below.
        if (Dot(rel, m_vHeading) <= 0.0f || flRel <= 0.0f)
            return;
        const Vector3 u = Normalised(Difference(ownVelocity, velocity));
        if (u.x == 0.0f && u.y == 0.0f && u.z == 0.0f)
            return; // moving alike: they never meet
        // a is the way along the relative motion to the closest approach. d shortens it by the
        // obstacle's radius; it is not positive when the two move apart or the creature is already
        // inside that radius.
        const float a = Dot(rel, u);
        const float d = a - flRadius * a / flRel;
        if (!(d > 0.0f && d < nearest))
            return;
        const float c = u.z * rel.x - u.x * rel.z;
        // They would touch when the sideways miss is less than both radii together. The ratio then
        // lies between -1 and 1, with 0 a head-on meeting.
        if (std::fabs(c) < flRadius + m_flRadius)
        {
            nearest = d;
            ratio = c / (flRadius + m_flRadius);
            fFound = true;
        }
    };
    for (Navigator* pOther : m_neighbours)
        if (!m_pNavigator->IsSameGroup(pOther))
            Consider(pOther->Request().vPosition, pOther->Request().vMotion,
                     pOther->m_flCurrentRadius);
    Navigator* pParty = m_world.Party();
    const bool fAvoidParty = m_pMonster == nullptr || m_pMonster->fAvoidParty != 0;
    if (pParty != nullptr && pParty != m_pNavigator && fAvoidParty)
    {
        // The party is given a boundary radius from the settings, in metres, in place of its
        // navigator's radius.
        const float R = gPathParams.PARTY_BOUNDARY_RADIUS * WORLD_UNITS;
        const Vector3 rel = Difference(pParty->Request().vPosition, own);
        if (rel.Length() < R + NEIGHBOUR_BOX_RADII * m_flRadius)
            Consider(pParty->Request().vPosition, pParty->Request().vMotion, R);
    }
    if (!fFound)
        return false;
    // Turns away from the obstacle's side, harder the more central it is: ratio 0.4 gives -0.6,
    // ratio -0.9 gives 0.1. A head-on meeting gives -1.
    const float side = ratio >= 0.0f ? ratio - 1.0f : ratio + 1.0f;
    const float k = (1.0f - nearest / L) * m_flMaxAccel * side;
    m_vForce = Sum(m_vForce, Scaled(m_vSide, gPathParams.OBSTACLE_STEER_FACTOR * k));
    m_vForce = Sum(m_vForce, Scaled(m_vHeading, -gPathParams.OBSTACLE_BRAKE_FACTOR * k));
    return true;
}

bool PathSteering::AvoidWalls()
{
    Pathing* pGrid = m_world.Grid();
    if (pGrid == nullptr)
        return false;
    const Vector3& position = m_pRequest->vPosition;
    Vector3 pathPoint;
    m_pRequest->pPath->GetCurrentPoint(pathPoint);
    const Vector3 toPoint = Horizontal(Difference(pathPoint, position));
    if (m_flSpeed == 0.0f)
    {
        Vector3 normal;
        if (!pGrid->WallNormalAt(position, m_vHeading, normal))
            return false;
        const Vector3 e = EdgeOfNormal(normal);
        // A product of 0 or more means the path point and the facing are not on opposite sides of
        // the wall line. With e = (1, 0, 0), facing +z and a point toward -z give -1 and 1, so the
        // creature turns on the spot.
        if (Cross(e, toPoint) * Cross(e, m_vHeading) >= 0.0f)
            return false;
        m_flMaxSpeed = 0.0f;
        m_vForce = Sum(m_vForce, Scaled(Normalised(toPoint), m_flMaxAccel));
        return true;
    }
    const float L = gPathParams.PREDICTION_TIME * m_flSpeed + m_flRadius;
    Vector3 hit = Sum(position, Scaled(m_vHeading, L));
    if (!pGrid->CanWalk(position, hit, true, false))
    {
        // hit is read back after the walk test as the point where the way ends; a block beyond the
        // look-ahead is left for a later step.
        const float h = Horizontal(Difference(hit, position)).Length();
        if (h > L)
            return false;
        const Vector3 p = Normalised(toPoint);
        // The path point lies behind, so the creature stops and turns instead of sliding along the
        // wall.
        if (Dot(p, m_vHeading) < 0.0f)
        {
            m_flMaxSpeed = 0.0f;
            m_vForce = Sum(m_vForce, Scaled(p, m_flMaxAccel));
            return true;
        }
        // Grows as the wall comes nearer: with L = 500 and h = 100 it is 0.8 of the full
        // acceleration.
        const float k = (1.0f - h / L) * m_flMaxAccel;
        Vector3 normal;
        if (!pGrid->LastWallNormal(m_vHeading, normal))
        {
            // Without a normal there is no side to steer to. Answering true keeps the other rules
            // out, and Integrate then stops the creature.
            m_fStuck = 1;
            return true;
        }
        Vector3 e = EdgeOfNormal(normal);
        if (std::fabs(Dot(e, m_vSide)) < WEAK_EDGE_DOT)
            e = Normalised(e);
        const float s = Dot(e, m_vSide) >= 0.0f ? 1.0f : -1.0f;
        m_vForce = Sum(m_vForce, Scaled(m_vSide, s * gPathParams.OBSTACLE_STEER_FACTOR * k));
        m_vForce = Sum(m_vForce, Scaled(m_vHeading, -gPathParams.OBSTACLE_BRAKE_FACTOR * k));
        return true;
    }
    if (m_flRadius > WIDE_CREATURE_RADIUS)
    {
        // A wide creature is pushed by the clearance difference itself; a value within 1 is
        // ignored. Integrate limits the force later.
        const float s = pGrid->ClearanceBalance(position, m_vHeading, m_flRadius);
        if (std::fabs(s) > 1.0f)
        {
            m_vForce = Sum(m_vForce, Scaled(m_vSide, s));
            return true;
        }
    }
    return false;
}

void PathSteering::Turn(float dt, bool fAccelerate)
{
    PathRequest& q = *m_pRequest;
    const float a = NormalizeAngle(q.flHeading - q.flTargetHeading);
    const float b = NormalizeAngle(q.flTargetHeading - q.flHeading);
    // Takes the shorter way round. With angles kept between 0 and a full turn, heading 0.2 and
    // target 6.2 give a = 0.28 and b = 6.0, so it turns back by 0.28.
    const float dir = a <= b ? -1.0f : 1.0f;
    const float remaining = a <= b ? a : b;
    const float flTurnRate = q.flTurnRate;
    float w = 0.0f, flStep = flTurnRate;
    if (fAccelerate)
    {
        // flAngleWord carries the signed turning speed from step to step, so a turn builds up
        // instead of starting at full rate.
        w = gPathParams.ANGULAR_ACCEL_FACTOR * flTurnRate * dir * dt + q.flAngleWord;
        flStep = std::fabs(w);
    }
    // The target heading is both input and result: a turn that falls short replaces it with the
    // heading reached. At a speed of 2 and a step of 0.05 it moves 0.1, so 0.5 is cut short while
    // 0.08 is completed.
    if (flStep * dt < remaining)
    {
        q.flTargetHeading = NormalizeAngle(q.flHeading + flStep * dt * dir);
        q.flAngleWord = w;
    }
    else
        q.flAngleWord = gPathParams.ANGULAR_DECEL_FACTOR * w;
}

void PathSteering::Integrate()
{
    PathRequest& q = *m_pRequest;
    const float dt = m_world.StepSeconds();
    Pathing* pGrid = m_world.Grid();
    Vector3 v(0, 0, 0);
    Vector3 position = q.vPosition;
    if (!m_fStuck)
    {
        m_vForce.y = 0.0f;
        if (m_flMaxSpeed > 0.0f)
        {
            m_vForce = Truncated(m_vForce, m_flMaxAccel);
            v = Sum(q.vMotion, Scaled(m_vForce, dt));
            v = Truncated(v, m_flMaxSpeed);
            m_flSpeed = v.Length();
            if (m_flSpeed > 0.0f)
                q.flTargetHeading = NormalizeAngle(std::atan2(v.x, v.z));
        }
        else
        {
            m_flSpeed = 0.0f;
            // Here the force gives a direction to face, not a push; with no force the target
            // heading stays as it was.
            if (m_vForce.x != 0.0f || m_vForce.z != 0.0f)
                q.flTargetHeading = NormalizeAngle(std::atan2(m_vForce.x, m_vForce.z));
        }
        if (q.flTargetHeading != q.flHeading)
        {
            Turn(dt, true);
            q.flHeading = q.flTargetHeading;
            // The motion is bent to the heading really reached, so a creature that turns slowly
            // walks a curve and does not drift sideways.
            v = Scaled(HeadingVector(q.flHeading), m_flSpeed);
        }
        Vector3 next = Sum(position, Scaled(v, dt));
        // The node search gets a copy, so next stays the plain result of the motion.
        Vector3 probe = next;
        if (pGrid != nullptr && !pGrid->FindNode(probe, false))
        {
            Vector3 delta = Difference(next, position);
            Vector3 normal;
            if (!pGrid->WallNormalAt(position, Normalised(delta), normal))
                m_fStuck = 1;
            else
            {
                // Slide along the edge.
                const Vector3 e = EdgeOfNormal(normal);
                // Keeps only the part of the step along the wall: with e = (1, 0, 0), a step of
                // (3, 0, 4) becomes (3, 0, 0).
                delta = Scaled(e, Dot(delta, e));
                next = Sum(position, delta);
                probe = next;
                if (!pGrid->FindNode(probe, false))
                {
                    q.flTargetHeading = NormalizeAngle(std::atan2(e.x, e.z));
                    // The slide leads off the grid too, so the creature stays put and turns along
                    // the edge at its plain turn rate, without acceleration.
                    next = position;
                    Turn(dt, false);
                    q.flHeading = q.flTargetHeading;
                }
            }
        }
        position = next;
    }
    if (m_fStuck)
    {
        // The position may be the step that found no node, so it goes through FindNodeNear before
        // it is stored.
        v = Vector3(0, 0, 0);
        if (pGrid != nullptr)
            pGrid->FindNodeNear(position, nullptr, true);
    }
    // Motion and position are written back last, so the whole step works from the values of the
    // step before.
    q.vMotion = v;
    q.vPosition = position;
}
