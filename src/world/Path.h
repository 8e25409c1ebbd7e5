#pragma once
// A planned route: a polyline the mover walks from its start to its end,
// with, per point, the number of the waypoint the point came from (0 for a
// point that is no waypoint). The planners fill it, the path followers
// advance along it.

#include <vector>

#include "platform/Types.h"
#include "world/Vector3.h"

// Low four bits of the flags: the result code of the last search.
inline constexpr UINT32 PATH_RESULT_MASK = 0x0000000F;
inline constexpr UINT32 PATH_RESULT_NONE = 0;
inline constexpr UINT32 PATH_RESULT_REACHED = 1;
inline constexpr UINT32 PATH_RESULT_OUT_OF_REACH = 3;
inline constexpr UINT32 PATH_PROBE = 0x00001000;
inline constexpr UINT32 PATH_NODE_PLANNED = 0x00010000;
inline constexpr UINT32 PATH_FROM_WAYPOINTS = 0x00020000;
inline constexpr UINT32 PATH_DIRECT = 0x00080000;
inline constexpr UINT32 PATH_STEERED = 0x00100000;
inline constexpr UINT32 PATH_PATROL_LEG = 0x00200000;
inline constexpr UINT32 PATH_LENGTH_CACHED = 0x00400000;
inline constexpr UINT32 PATH_LEADER = 0x00800000;
inline constexpr UINT32 PATH_TELEPORTAL_PARITY = 0x01000000;
inline constexpr UINT32 PATH_DESTINATION_SET = 0x02000000;
inline constexpr UINT32 PATH_AVOID_TARGET_ONLY = 0x04000000;
inline constexpr UINT32 PATH_QUERY_ONLY = 0x08000000;
// Bits a fresh single-target route keeps from the previous one.
inline constexpr UINT32 PATH_KEPT_ON_RETARGET =
    PATH_NODE_PLANNED | PATH_LEADER | PATH_AVOID_TARGET_ONLY | PATH_QUERY_ONLY;

inline constexpr UINT16 PATH_CAPACITY_STEP = 10;

class Path
{
  public:
    Path();
    Path(const Vector3& start, const Vector3& end);
    Path(const Path&) = delete;
    Path& operator=(const Path&) = delete;

    void SetSingleTarget(const Vector3& start, const Vector3& target);
    void CopyFrom(const Path& other);
    void GetCurrentPoint(Vector3& out) const;
    void SetDestination(const Vector3& p);
    float GetRemainingLength();
    // Ten more slots in both arrays, the points 0..count kept.
    void Grow();

    // Moves the position by the distance in the horizontal plane; true
    // while the mover is still on the route.
    bool AdvanceHorizontal(float flDistance, Vector3& position);
    // Moves the position by the distance in 3D; true when the end was reached.
    bool AdvanceAlong(Vector3& position, float flDistance, Vector3& direction);
    // Ends the route where it first comes within the distance of the target;
    // true when it cut.
    bool CutAtDistance(const Vector3& target, float flDistance);

    // Corridor tests over waypoint legs: the half-width at a waypoint is its
    // radius class x 500, varying linearly along a leg; distances are
    // horizontal.
    bool IsWithinLegWidth(const Vector3& position) const;
    bool IsWithinCurrentLegs(const Vector3& position) const;
    // Moves the position along the current leg (and on into the next leg
    // over waypoints); true when the leg end was passed.
    bool StepAlongCorridor(Vector3& position, float& flDistance) const;

    bool IsDirect() const { return (ulFlags & PATH_DIRECT) != 0; }

    UINT32 ulFlags = 0;
    UINT16 usCurrent = 0;
    UINT16 usScratch = 0;
    UINT16 usCount = 0;
    UINT16 usCapacity = PATH_CAPACITY_STEP;
    UINT16 usJoinCount = 0;
    Vector3 vStart{0, 0, 0};
    Vector3 vEnd{0, 0, 0};
    Vector3 vFixedPoint{0, 0, 0};
    Vector3 vSegmentStart{0, 0, 0};
    Vector3 vDestination{0, 0, 0};
    std::vector<Vector3> points;
    std::vector<UINT16> pointWaypoints;
    float flArrivalDistance = 0;
    float flRemainingLength = 0;

  private:
    void Reallocate(UINT16 usNewCapacity, bool fKeep);
};
