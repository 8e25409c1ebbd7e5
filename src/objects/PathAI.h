#pragma once
// Path-following AI: a list of points walked over time, by point index or
// by distance, with a rotation and optionally a scale per point. Rigid parts
// of animated objects, props, scripted cameras and the point queues of
// navigators move this way. Missiles keep their own record (type 3) in the
// same slot; the functions that take either dispatch on the type byte both
// records begin with.

#include <vector>

#include "platform/FileManager.h"
#include "platform/Types.h"
#include "world/Vector3.h"

class srNode;
struct Placement;

inline constexpr UINT8 PATH_AI_TYPE = 0;
inline constexpr UINT8 MISSILE_AI_TYPE = 3;
// Scale mode of a record whose points carry scales.
inline constexpr UINT8 PATH_SCALE_MODE_SCALES = 2;
// Bytes of the record head and of one point entry without and with scale.
inline constexpr UINT32 PATH_AI_HEAD_SIZE = 14;
inline constexpr UINT32 PATH_AI_POINT_SIZE = 28;
inline constexpr UINT32 PATH_AI_SCALED_POINT_SIZE = 40;
// File units to world units.
inline constexpr float PATH_AI_FILE_SCALE = 500.0f;
// The turn of a scripted camera after its rotation is applied.
inline constexpr double PATH_AI_CAMERA_TURN = 1.5707963;

class PathAI
{
  public:
    PathAI() = default;
    PathAI(const PathAI&) = default;
    PathAI& operator=(const PathAI&) = default;
    // Records that share the slot (the missile AI) derive from this one.
    virtual ~PathAI() = default;

    UINT8 ubType = PATH_AI_TYPE;
    UINT8 ubScaleMode = 0;
    float flPosition = 0.0f; // point index, or fraction 0..1
    UINT32 uiFileValue = 0;  // kept from the file, not used here
    std::vector<Vector3> plsPoints;
    INT32 iIndex = 0; // the owner's number for the path (a camera's place in its list)
    std::vector<Matrix3> pRotations; // one per point read, or none
    std::vector<Vector3> pvecScales; // one per point read, or none
    UINT8 fIndexMode = 0;
    INT32 iSegment = 0;
    float flFraction = 0.0f;
    UINT32 uiLastUpdate = 0;
    float flSpeed = 0.0f;
    float flTravelled = 0.0f;
    float flTotalLength = 0.0f;
    UINT8 fLoop = 0;
    UINT8 fOneStep = 0;
    UINT8 fDistanceMode = 0;
    UINT8 fCameraTurn = 0;
    UINT8 fUniform = 0;
};

PathAI* PathAICreate();
bool PathAIRead(PathAI** ppPathAI, FileHandle hFile);
PathAI* PathAIDuplicate(const PathAI* pPathAI);
PathAI* PathAIDuplicateByType(const PathAI* pPathAI);
// Frees a path AI of any type (a missile AI through its own release).
void FreePathAI(PathAI* pPathAI);
void PathAIDestroy(PathAI* pPathAI);
void PathAIClearPoints(PathAI* pPathAI);
void PathAIAddPoint(PathAI* pPathAI, const Vector3& point);
INT32 PathAIPointCount(const PathAI* pPathAI);
UINT8 PathAIGetType(const PathAI* pPathAI);
void PathAISetSpeed(PathAI* pPathAI, float flSpeed);
float PathAIGetSpeed(const PathAI* pPathAI);
void PathAISetLooping(PathAI* pPathAI, bool fLoop);
void PathAISetIndexMode(PathAI* pPathAI, bool fOn);
void PathAISetDistanceMode(PathAI* pPathAI, bool fOn);
void PathAISetUniformMode(PathAI* pPathAI);
// Distance mode with the camera turn after each rotation.
void PathAISetCameraMode(PathAI* pPathAI);
void PathAIRestartClock(PathAI* pPathAI);
void PathAIResetPosition(PathAI* pPathAI);
void PathAISetPosition(PathAI* pPathAI, float flValue);
float PathAIGetPositionValue(const PathAI* pPathAI);
void PathAIGetPoint(const PathAI* pPathAI, Vector3* pPoint);
bool PathAINextPoint(PathAI* pPathAI, Vector3* pPoint);
bool PathAIAtEnd(const PathAI* pPathAI);
// Whether a path that does not loop has run to its last point.
bool PathAIReachedEnd(const PathAI* pPathAI);
bool PathAIStep(PathAI* pPathAI, INT8 bDirection);
bool PathAIUpdatePath(PathAI* pPathAI, INT8 bDirection);
void PathAIAdvanceDistance(PathAI* pPathAI, float flDistance);
void PathAIAdvanceUniform(PathAI* pPathAI, float flSeconds);
void PathAIApplyToPlacement(const PathAI* pPathAI, Placement* pRep);
void PathAIApplyToNode(const PathAI* pPathAI, srNode* pNode);

// The rotation by the angle (radians) about the axis; identity for a zero
// angle or axis.
Matrix3 RotationFromAxisAngle(float flAngle, const Vector3& axis);
