#pragma once
// One mover's request to the path planner: who moves, where it stands and
// wants to go, how it moves and turns, and the route the planner fills.
// Every navigator embeds one and keeps much of its movement state here.

#include "platform/Types.h"
#include "world/Path.h"
#include "world/Vector3.h"

// Bit of the link mask: the mover may open doors on its way.
inline constexpr UINT32 LINK_MAY_OPEN_DOORS = 0x10000000;

struct PathRequest
{
    PathRequest();
    ~PathRequest();
    PathRequest(const PathRequest&) = delete;
    PathRequest& operator=(const PathRequest&) = delete;

    // Back to the defaults of a fresh walk; the mover, its values, target
    // point, hover and bob settings and the route are kept.
    void Reset();
    // The movement settings of another request; no target afterwards.
    void CopySettings(const PathRequest& other);
    // Frees the route; pPath becomes null.
    void ReleasePath();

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
    Path* pPath = nullptr; // owned
};
