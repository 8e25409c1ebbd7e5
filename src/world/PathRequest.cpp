#include "world/PathRequest.h"

#include <new>

namespace
{
constexpr float RESET_HEADING = 4.712389f; // three quarters of a turn
constexpr float RESET_MOVE_ALLOWANCE = 10000.0f;
constexpr float RESET_TURN_RATE = static_cast<float>(3.14159265358979323846 / 16);
} // namespace

PathRequest::PathRequest() : pPath(new (std::nothrow) Path())
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            mOrientation.m[r][c] = 0.0f;
}

PathRequest::~PathRequest()
{
    ReleasePath();
}

void PathRequest::Reset()
{
    ulLinkMask = 0;
    iTargetId = -1;
    flHeading = flTargetHeading = RESET_HEADING;
    flAngleWord = 0;
    flPitch = flTargetPitch = 0;
    flRoll = flTargetRoll = 0;
    vMotion = {0, 0, 0};
    vPosition = {0, 0, 0};
    flMoveAllowance = RESET_MOVE_ALLOWANCE;
    flMoved = 0;
    flSpeed = 1.0f;
    flAnimRate = 1.0f;
    flTurnRate = RESET_TURN_RATE;
    sFlags = 0;
    bPitchFollows = 0;
    bRollFollows = 0;
    bEnabled = 1;
    flFallSpeed = 0;
    mOrientation.SetIdentity();
}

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

void PathRequest::ReleasePath()
{
    delete pPath;
    pPath = nullptr;
}
