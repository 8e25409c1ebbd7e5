#pragma once
// What a mover hands to the path planner: who moves (its link mask and
// object id), where it is and wants to go, how it moves and turns, and the
// route the planner fills. Every navigator embeds one and keeps much of its
// movement state in it.

#include <memory>

#include "platform/Types.h"
#include "world/Path.h"
#include "world/Vector3.h"

inline constexpr float PATH_REQUEST_HEADING = 4.712389f;     // 3 pi / 2
inline constexpr float PATH_REQUEST_TURN_RATE = 0.19634954f; // pi / 16
inline constexpr float PATH_REQUEST_ALLOWANCE = 10000.0f;

struct PathRequest
{
    PathRequest();
    PathRequest(const PathRequest&) = delete;
    PathRequest& operator=(const PathRequest&) = delete;

    void Reset();
    // Copies the mover's settings from another request; no target.
    void CopySettings(const PathRequest& other);
    void ReleasePath() { pPath.reset(); }

    UINT32 ulLinkMask = 0;
    UINT16 iMoverId = 0;
    INT32 iBaseValue = 0;
    INT32 iActiveValue = 0;
    INT32 iTargetId = -1;
    float flHeading = 0;
    float flTargetHeading = 0;
    float flAngleWord = 0;
    float flPitch = 0;
    float flTargetPitch = 0;
    float flRoll = 0;
    float flTargetRoll = 0;
    float flWord = 0;
    Vector3 vMotion{0, 0, 0};
    Vector3 vPosition{0, 0, 0};
    Vector3 vTarget{0, 0, 0};
    float flMoveAllowance = 0;
    float flMoved = 0;
    float flSpeed = 0;
    float flAnimRate = 1.0f;
    float flTurnRate = 0;
    INT16 sFlags = 0;
    UINT8 bPitchFollows = 0;
    UINT8 bRollFollows = 0;
    UINT8 bEnabled = 1;
    float flFallSpeed = 0;
    float flHoverHeight = 0;
    float flBobAmplitude = 0;
    float flBobPhase = 0;
    Matrix3 mOrientation;
    std::unique_ptr<Path> pPath;
};
