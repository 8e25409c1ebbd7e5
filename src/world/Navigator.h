#pragma once
// The movement controller of one moving thing in the world: the party and
// every animated world object carry one. It holds the mover's position and
// angles with the angles it turns towards, its radii and heights, its
// locomotion, its current goal and route, an optional queue of points, and
// the kit node that shows where it is. Its owner calls Update once a frame.

#include <vector>

#include "platform/FileManager.h"
#include "platform/Types.h"
#include "world/PathRequest.h"
#include "world/Vector3.h"

class srNode;
class PathAI;

enum NavigatorLocomotion : INT32
{
    NAV_LOCOMOTION_UNSET = 0,
    NAV_WALKS = 1,
    NAV_FLIES = 2,
    NAV_SWIMS = 3,
    NAV_NONE = 4,
    NAV_QUADRUPED = 5,
    NAV_CRAWLS = 6,
};

// Goal codes (the mode's low 24 bits) and mode bits.
inline constexpr UINT32 NAV_GOAL_MASK = 0x00FFFFFF;
inline constexpr UINT32 NAV_TOP_BYTE = 0xFF000000;
inline constexpr UINT32 NAV_GOAL_NONE = 0;
inline constexpr UINT32 NAV_GOAL_FOLLOW = 5;
inline constexpr UINT32 NAV_GOAL_WALK_PATROL = 6;
inline constexpr UINT32 NAV_GOAL_FLEE = 9;
inline constexpr UINT32 NAV_GOAL_WALK = 10;
inline constexpr UINT32 NAV_GOAL_APPROACH = 33;
inline constexpr UINT32 NAV_GOAL_FOLLOW_LEADER = 513;
inline constexpr UINT32 NAV_FOLLOW_LEADER_BITS = 0x201;
inline constexpr UINT32 NAV_WALK_BITS = 0x6; // bits 1 and 2
inline constexpr UINT32 NAV_MODE_HOLD = 0x100000;
inline constexpr UINT32 NAV_MODE_SUSPENDED = 0x200000;
inline constexpr UINT32 NAV_MODE_PATROL = 0x20000000;

inline constexpr INT16 NAV_FLAG_HAS_LEADER = 2;
inline constexpr float NAV_DEFAULT_RADIUS = 500.0f;
inline constexpr float NAV_COMBAT_TURN_RATE = 4.3982296f; // 1.4 pi
inline constexpr float NAV_PATROL_MIN = 10000.0f;
inline constexpr float NAV_PATROL_MAX = 20000.0f;

class Navigator;
using NavAllowanceCallback = void (*)(Navigator* pNavigator);

// The navigators' shared state: all on the game's one thread.
extern std::vector<Navigator*> gNavigators; // every live navigator
extern std::vector<Navigator*> gGroupNavigators;
extern UINT8 gfNavRealTime;
// Combat rounds since the navigators last switched between free and combat
// movement.
extern UINT32 guiNavCombatRound;
extern UINT8 gfNavFrozenAll;
extern float gflLargestNavRadius;
extern UINT8 gfNavBobbing;
extern UINT8 gfObjectsMoved;
extern Navigator* gpPartyNavigator;

void SetAllNavigatorsFrozen(UINT8 fOn);
void FreezeAllNavigators();
void UnfreezeAllNavigators();
// The group sync: members copy the route and patrol centre of nav.
void SyncGroupPaths(Navigator* pOwner, Navigator* pNav);
// The navigator of a monster's 3D object; null for none.
Navigator* MonsterNavigatorFromID(INT32 iMonsterId);

class Navigator
{
  public:
    Navigator();
    Navigator(const Navigator& other);
    Navigator& operator=(const Navigator&) = delete;
    virtual ~Navigator();

    virtual PathAI* SetNavAI(PathAI* pPathAI);
    virtual PathAI* GetNavAI();
    virtual bool CanCollideWith(Navigator* pOther);
    virtual void SetLocation(const Vector3& position);

    // ---- locomotion and size
    void SetLocomotion(INT32 iKind);
    void SetScale(float flScale);
    void SetBounds(const Vector3& vMin, const Vector3& vMax);
    void SetSpeed(float flSpeed) { m_request.flSpeed = flSpeed; }
    float GetSpeed() const { return m_request.flSpeed; }
    void SetTurnRate(float flRate) { m_request.flTurnRate = flRate; }
    void SetMoveAllowance(float flSteps);

    // ---- position and angles
    void GetPosition(Vector3& out) const { out = m_request.vPosition; }
    void GetMotion(Vector3& out) const { out = m_request.vMotion; }
    // The id the octree knows the mover by (a monster's id; 0 none).
    INT32 GetMoverId() const { return m_request.iMoverId; }
    void SetMotion(const Vector3& v) { m_request.vMotion = v; }
    void SetPosition(const Vector3& position);
    void SetHeading(float flAngle);
    void SetTargetHeading(float flAngle);
    void SetPitch(float flAngle);
    void SetTargetPitch(float flAngle);
    float GetHeading() const { return m_request.flHeading; }
    float GetPitch() const { return m_request.flPitch; }
    void SetGroundAlignment(UINT8 fPitchFollows, UINT8 fRollFollows);
    void FaceTowards(const Vector3& p);
    void FaceTowardsNow(const Vector3& p);

    // ---- goals
    bool WalkTo(const Vector3& p);
    void QueuePoint(const Vector3& p);
    void SetQueueLooping(UINT8 fLoop);
    void RestartQueue();
    UINT32 Follow(Navigator* pTarget, double dStopDistance);
    UINT32 Flee(Navigator* pFrom, double dDistance);
    // In combat: the approach search for a spot from which to attack the
    // target (the shot offset, range and its category, heading offset, and
    // whether the target can be reached at all); in real time a follow.
    UINT32 Approach(Navigator* pTarget, float flDistance, float flRange, const Vector3& shotOffset,
                    INT32 iRangeCategory, float flHeadingOffset, bool* pfReachable);
    bool GoTo(const Vector3& p, UINT8 fNoGroupSync = 0);
    void Stop();
    void SetStopped();
    float RequestPath(const Vector3& target, float flRadius, INT32 iTargetId);
    bool PathLengthToParty(float flRadius, float& flLength);

    // ---- groups
    void SetLeader(Navigator* pLeader);
    void RejoinGroup();
    bool IsSameGroup(const Navigator* pOther) const;
    void CollectGroupNavigators(std::vector<Navigator*>& list);

    // ---- patrol
    bool StartPatrol(const Vector3& centre, float flMinRadius, float flMaxRadius);
    bool BeginPatrol(float flMin, float flMax);
    void SetPatrolRadii(float flMin, float flMax);
    bool SavePatrol(FileHandle hFile);
    bool LoadPatrol(FileHandle hFile);

    // ---- freezing and collision
    void SetFrozen(UINT8 fOn);
    Navigator* FindBlocker(const Vector3& from, const Vector3& to, UINT8 fOnlyTarget);
    bool TestCollision(const Vector3& from, const Vector3& to);
    bool HasMovedFar();

    // ---- per frame
    void Update(UINT8 fSkipMovement, UINT8 fHalfSpeed);
    void UpdateTurning();
    Vector3 FollowGround(const Vector3& proposed, const Vector3& previous);
    void AlignToGround(bool fNow);
    UINT32 FollowStep();
    void UpdateFollower();
    bool CatchUpWithLeader();

    PathRequest& Request() { return m_request; }
    Path& GetPath() { return *m_request.pPath; }
    srNode* Node() const { return m_pNode; }

    INT32 m_iLocomotion = NAV_LOCOMOTION_UNSET;
    UINT32 m_ulMode = 0;
    double m_dStopDistance = 0;
    Vector3 m_vGoalPoint{0, 0, 0};
    UINT8 m_fStopped = 1;
    UINT8 m_fFrozen = 0;
    UINT8 m_fMoveFinished = 1;
    float m_flPatrolMinRadius = NAV_PATROL_MIN;
    float m_flPatrolMaxRadius = NAV_PATROL_MAX;
    Vector3 m_vPatrolCentre{0, 0, 0};
    Navigator* m_pTarget = nullptr;
    Vector3 m_vTargetPosition{0, 0, 0};
    Navigator* m_pLeader = nullptr;
    PathAI* m_pNavAI = nullptr;
    Vector3 m_vBoxMin{-500, -500, -500};
    Vector3 m_vBoxMax{500, 500, 500};
    float m_flCurrentRadius = NAV_DEFAULT_RADIUS;
    UINT8 m_fCollidable = 1;
    NavAllowanceCallback m_pAllowanceCallback;
    INT32 m_iBlockerTypeMask = 0;
    UINT8 m_fFalling = 0;
    struct OwnedObject
    {
        virtual ~OwnedObject() = default;
    };
    OwnedObject* m_pOwnedObject = nullptr;
    Vector3 m_vLastRegistered{0, 0, 0};
    float m_flRegistrationDistance = 500.0f;
    UINT8 m_fMovedFar = 0;
    INT32 m_iFollowerCheckTime = 0;
    UINT8 m_fPlanFailed = 0;
    UINT8 m_fReformGroup = 0;
    float m_flWalkRadius = NAV_DEFAULT_RADIUS;
    float m_flFightRadius = NAV_DEFAULT_RADIUS;
    float m_flTargetHeight = NAV_DEFAULT_RADIUS;
    float m_flCameraHeight = NAV_DEFAULT_RADIUS;
    float m_flVerticalOffset = 0;
    float m_flScale = 1.0f;
    UINT8 m_fGroundFollowing = 0;

  private:
    PathRequest m_request;
    srNode* m_pNode = nullptr;

    void InitRequest();
    void Register();
    bool IsParty() const { return this == gpPartyNavigator; }
    bool IsMoving() const { return m_fStopped == 0; }
    // Clears stopped, and in real time wakes the group of a navigator without leader.
    void WakeUp();
    void StopInPlace();
    void ResetRouteToPosition(const Vector3& target);
    void EmptyQueue();
    void ResetActiveValue();
    void KeepModeTopByte();
    void ClearFollowLeaderBits();
    void MoveNode();
    bool PlansInCombat() const;
    // The members of this navigator's group, collected into the shared list.
    std::vector<Navigator*>& GroupMembers();
};
