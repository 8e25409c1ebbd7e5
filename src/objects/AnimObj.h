#pragma once
// The geometry of one animation: its meshes at up to three levels of detail
// (one morphing AniMesh per LOD, or rigid parts each moved by a path AI),
// how its frames run, per-frame bounding boxes known in advance and the
// lights that travel with it. Read as one record inside a caller's file.

#include <vector>

#include "platform/Types.h"
#include "world/Vector3.h"

class PathAI;
class dvLight;
class srNode;
struct AniMesh;
struct MeshReadInfo;

inline constexpr UINT8 ANIMOBJ_MORPH = 0;
inline constexpr UINT8 ANIMOBJ_RIGID_PARTS = 1;
inline constexpr UINT8 ANIMOBJ_VERSION = 11;
inline constexpr size_t ANIMOBJ_NAME_SIZE = 50;
inline constexpr float ANIMOBJ_DEFAULT_FRAME_RATE = 15.0f;
// File units to world units.
inline constexpr float ANIMOBJ_FILE_SCALE = 500.0f;
inline constexpr INT32 ANIMOBJ_LODS = 3;

struct AnimObj
{
    UINT8 ubEntries = 0;
    UINT8 fRunning = 0;
    UINT8 ubEndMode = 0;
    UINT8 ubPlayMode = 0;
    UINT8 ubCycle = 0;
    UINT8 ubKind = ANIMOBJ_MORPH;
    float flFrameRate = 0.0f;
    UINT8 fRandomStart = 0;
    float flRandomChance = 0.0f;
    UINT8 ubFirstLoopFrame = 0;
    UINT8 ubLastLoopFrame = 0;
    UINT8 ubFrameCount = 0;
    AniMesh* apLODMeshes[ANIMOBJ_LODS] = {};
    PathAI* pPath = nullptr;
    std::vector<AniMesh*>* aplsPartMeshes[ANIMOBJ_LODS] = {};
    std::vector<PathAI*>* aplsPartPaths[ANIMOBJ_LODS] = {};
    // Per frame: known flag and corners; all present or all empty. The
    // length is the table's own (the box count read, or the frame count).
    std::vector<UINT8> pfKnownBBoxFrames;
    std::vector<Vector3> pvecBoundMin;
    std::vector<Vector3> pvecBoundMax;
};

// A light record of an anim object: what the light list's owner builds its
// light from.
struct AnimObjLight
{
    UINT8 ubType = 0;
    Vector3 position{0, 0, 0}; // world units
    float afColour[3] = {};
    float flIntensity = 0.0f;
    float flRange = 0.0f;  // world units
    UINT8 ubAnimation = 0; // 0 none, 1 flicker, 2 key frames
};

AnimObj* AnimObjCreate();
void AnimObjFree(AnimObj* pao);
AnimObj* AnimObjDuplicate(const AnimObj* pao);
bool AnimObjReadFromFile(MeshReadInfo* pInfo, AnimObj* pao, bool fLoadNow,
                         std::vector<dvLight*>* plsLights);
srNode* AnimObjGetFrameMesh(AnimObj* pao, UINT8 bLOD, UINT8 bFrame);
srNode* AnimObjGetMorphNode(AnimObj* pao, UINT8 bLOD, UINT8 bPart);
UINT8 AnimObjFrameCount(AnimObj* pao, UINT8 bLOD);
UINT8 AnimObjMeshCount(const AnimObj* pao, UINT8 bLOD);
AniMesh* AnimObjGetMorph(AnimObj* pao, UINT8 bLOD, UINT8 bPart);
PathAI* AnimObjGetLODEntry(AnimObj* pao, UINT8 bLOD, UINT8 bPart);
bool AnimObjGetFrameBounds(AnimObj* pao, UINT8 bLOD, UINT8 bFrame, Vector3* pMin, Vector3* pMax);
UINT8 AnimObjKind(const AnimObj* pao);
// Whether pNode is one of the object's frame or part nodes, at any level of
// detail; loads and stamps nothing.
bool AnimObjHoldsNode(const AnimObj* pao, const srNode* pNode);
void TransformBounds(const Matrix3& rotation, const Vector3& location, const Vector3& scale,
                     Vector3* pMin, Vector3* pMax);
