/*
 * Sets up a mover's request with a route of its own, returns its movement state to defaults, and
 * copies settings between movers without their place or target.
 */
#include "world/PathRequest.h"

PathRequest::PathRequest() : pPath(std::make_unique<Path>())
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            mOrientation.m[r][c] = 0.0f;
}

// Leaves the mover id, base and active values, vTarget, hover and bob values and the route as they
// were.
void PathRequest::Reset()
{
    ulLinkMask = 0;
    iTargetId = -1;
    flHeading = flTargetHeading = PATH_REQUEST_HEADING;
    flAngleWord = 0;
    flPitch = flTargetPitch = 0;
    flRoll = flTargetRoll = 0;
    vMotion = Vector3(0, 0, 0);
    vPosition = Vector3(0, 0, 0);
    flMoveAllowance = PATH_REQUEST_ALLOWANCE;
    flMoved = 0;
    flSpeed = 1.0f;
    flAnimRate = 1.0f;
    flTurnRate = PATH_REQUEST_TURN_RATE;
    sFlags = 0;
    bPitchFollows = bRollFollows = 0;
    bEnabled = 1;
    flFallSpeed = 0;
    mOrientation.SetIdentity();
}

// Position, headings and route stay the receiver's own, and any target it had is dropped.
void PathRequest::CopySettings(const PathRequest& other)
{
    ulLinkMask = other.ulLinkMask;
    iBaseValue = other.iBaseValue;
    flMoveAllowance = other.flMoveAllowance;
    flMoved = other.flMoved;
    flSpeed = other.flSpeed;
    flTurnRate = other.flTurnRate;
    bPitchFollows = other.bPitchFollows;
    bRollFollows = other.bRollFollows;
    bEnabled = other.bEnabled;
    flHoverHeight = other.flHoverHeight;
    flBobAmplitude = other.flBobAmplitude;
    iTargetId = -1;
}
