#pragma once
// The level's named cameras that fly along a path: starting and stopping
// them by name, the endings two levels attach to particular cameras, and the
// turns of the party's view toward a point or a monster under the player's
// camera options.

#include <vector>

#include "platform/Types.h"
#include "services/Vector3.h"

class PathAI;
struct MonsterInfoEntry;

inline constexpr UINT32 LEVEL_CAMERA_NAME_SIZE = 64;

struct CameraPathFollower
{
    float flPosition = 0.0f;
    UINT32 uiStartTime = 0;
    float flElapsed = 0.0f;
    UINT8 fRunning = 0;
};

struct LevelCameraRecord
{
    char zName[LEVEL_CAMERA_NAME_SIZE] = {};
    UINT8 fPlaying = 0;
    CameraPathFollower path;
    UINT32 uiValue = 0;      // left 0 by the level reader
    PathAI* pPath = nullptr; // the camera's path (owned); its index is the camera's
};

// What the camera paths use of the level world: its camera list and the
// rotation of its camera node (nine floats, row-major).
struct CameraPathWorld
{
    std::vector<LevelCameraRecord*>* plsCameras = nullptr;
    float aflCameraRotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

extern UINT8 gfCameraPathPlaying;
extern UINT8 gfWalkModeBeforePath;

void PlayCameraPath(CameraPathWorld* pWorld, const char* zName, bool fStart);
void StartOrStopCameraPath(CameraPathWorld* pWorld, LevelCameraRecord* pCamera, bool fStart);
void TurnCameraToPoint(const Vector3& point, bool fForce, bool fTimed);
// The turn toward a monster's aiming point; also forced when the monster is
// after the selected party member.
void TurnCameraToMonster(MonsterInfoEntry* pMonster, bool fForce, bool fTimed);
