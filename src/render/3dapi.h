#pragma once
// The world record, the current level and sky worlds, 3D start-up and
// shutdown, the per-frame world update, the world queries, and the world
// camera with its effects.

#include <string>
#include <vector>

#include "platform/FileManager.h"
#include "platform/Types.h"
#include "services/Vector3.h"
#include "sr/srMath.h"

class srCamera;
class srLight;
class srNode;
class srModelInstance;
class srScene;
class Octree;
class GameData;
class Monster;
struct ItemRep;
struct QuadTree;
struct LevelCameraRecord;
class dvLevel;

// A named place of a level: its name, position and four values the level
// file gives it.
struct NamedPosition
{
    std::string name;
    float position[3] = {0, 0, 0};
    UINT32 uiValue = 0;
    UINT32 auiValues[3] = {0, 0, 0};
};

// One loaded 3D place.
struct World
{
    std::vector<Monster*> plsMonsters;
    std::vector<ItemRep*> plsItems;
    std::vector<void*> plsProps;
    std::vector<LevelCameraRecord*> plsCameras; // scripted cameras; a playing one drives the view
    std::vector<void*> plsAmbientSounds;
    float flFogStartFraction = 0.75f; // fractions of the far clip distance
    float flFogEndFraction = 1.0f;
    float flThirdFactor = 1.0f;
    UINT32 uiEnvironmentWord = 0;
    float flLightValue = 1.0f;              // the current brightness, 0..1
    float flFadeBaseValue = 1.0f;           // the brightness that a light fade scales
    srVector3T<float> lightColour{0, 0, 0}; // the clear colour of frames without fog
    dvLevel* pLevelNode = nullptr;          // "Dun-Vale Level"
    srScene* pStaticScene = nullptr;        // the root that is rendered
    srNode* pDynamicScene = nullptr;        // moving things
    srCamera* psrCamera = nullptr;          // the world camera, under the static scene
    // One node per sub-mesh of the octree and a terminating null; empty
    // without an octree.
    std::vector<srModelInstance*> psrMeshes;
    GameData* pGameData = nullptr;
    Octree* pOctree = nullptr;
    srLight* pCameraLight = nullptr;
    UINT32 auiEnvironmentWords[4] = {0, 0, 0, 0};
    UINT8 ubEnvironmentByte = 0;
    UINT8 fLoaded = 0;
    QuadTree* pQuads = nullptr;                // owned; levels without octree
    srModelInstance* pLevelMeshNode = nullptr; // the single mesh of a level without octree
    float flObjectDrawDistance = 0.0f;
    UINT32 auiLevelWords[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<srNode*> nodesToHide; // hidden at the end of this frame's update
    std::vector<srLight*> lights;
    std::vector<void*> plsSpellEffects;
    std::vector<void*> plsMissiles;
    std::vector<srLight*> plsLightsToUpdate;
    std::vector<void*> plsCollidableProps;
    std::vector<void*> plsMonsterGenerators;
    std::vector<void*> plsTriggers;
    std::vector<srNode*> plsParticles;
    std::vector<NamedPosition*> plsNamedPositions;
    UINT8 fLevelRead = 0;
    UINT32 uiLastWord = 0;
};

// The level world and the sky world; both null until set.
World* GetWorld();
void SetWorld(World* pWorld);
World* GetSkyWorld();
void SetSkyWorld(World* pWorld);

// The static scene and the camera of a world, null without one.
srScene* WorldScene(const World* pWorld);
srCamera* WorldCamera(const World* pWorld);

// 3D start-up and shutdown: the object bookkeeping, the quality record,
// the environment and the party navigator.
bool Start3DWorld();
void End3DWorld();

World* CreateWorld();
World* CreateWorldWrap();
void CreateWorldLists(World* pWorld);
bool LoadWorld(World* pWorld, const char* zName, const char* zDirectory, const char* zLevelName,
               bool fRebuild);
bool LoadWorldWrap(World* pWorld, const char* zName, const char* zDirectory, const char* zLevelName,
                   bool fRebuild);
void DestroyWorld(World* pWorld);
void DestroyWorldWrap(World* pWorld);
void FreeWorldContents(World* pWorld);
// The worlds loaded so far, in load order.
const std::vector<World*>& GetWorldList();

// The paths LoadWorld derives from a level file name and its directory.
struct LevelPaths
{
    std::string level;     // the named file
    std::string processed; // its extension starting with 'p'
    std::string gameData;  // .kgd
    std::string octree;    // .oct
    std::string materials; // .mat
};
LevelPaths DeriveLevelPaths(const char* zName, const char* zDirectory);

// The level file reader LoadWorld runs on the opened level file.
using LevelReader = bool (*)(World* pWorld, FileHandle hFile, bool fRebuild,
                             const char* zLevelName);
// Replaces the reader (null restores the built-in one); the previous one.
LevelReader SetLevelReader(LevelReader pfnReader);

void UpdateWorlds();
void UpdateWorld(World* pWorld);
void UpdateWorldItems();
void InvalidateVisibility();
void UpdatePendingVisibility();
bool IsVisibilityPending();
void SetVisibilityUpdates(bool fAllowed);
bool GetVisibilityUpdates();
// Cleared while Ctrl holds the party still in combat; navigators read it.
extern bool gfNavigatorMovement;

bool FindNamedLocation(const char* zName, float* pPosition, UINT32* puiValue, UINT32* puiValues);
srNode* FindParticleInWorld(World* pWorld, const char* zName);
void GetLevelChangePosition(World* pWorld, float* pPosition);
bool IsSpotFree(float flRadius, float* pPosition, bool fItems, bool fMonsters);
bool FindFreeSpot(float flRadius, float* pPosition, bool fItems, bool fMonsters);

// ---- the world camera
// The placement record of the party camera accessors: the position, then
// the pitch and the heading, each as the first of six floats.
struct CameraPlacement
{
    float position[3] = {0, 0, 0};
    float pitch[6] = {0, 0, 0, 0, 0, 0};
    float heading[6] = {0, 0, 0, 0, 0, 0};
};

// Input flag: the party holds still and the view keeps its last rotation.
inline constexpr UINT32 WORLD_INPUT_HOLD_VIEW = 0x40;
// The automap is refreshed when the party has moved this far (squared).
inline constexpr float AUTOMAP_STEP_SQUARED = 250000.0f;

void UpdateWorldCamera(World* pWorld, UINT32 uiInputFlags);
// Mode 1 starts the wobble (or re-reads the field of view), 0 advances it,
// -1 ends it.
void UpdateCameraWobble(srCamera* pCamera, INT32 iMode);
void GetWorldCameraRotation(World* pWorld, float* pMatrix);
void SetWorldCameraPosition(World* pWorld, const float* pPosition);
void MoveWorldCamera(World* pWorld, const float* pPosition);
void GetWorldCameraPosition(World* pWorld, float* pPosition);
// The world camera's projection: SR_PROJECTION_PERSPECTIVE, or
// SR_PROJECTION_ORTHOGRAPHIC for a parallel view (the automap's).
void SetWorldCameraProjection(World* pWorld, INT32 iType);
INT32 GetWorldCameraProjection(const World* pWorld);
void GetCameraView(World* pWorld, CameraPlacement* pPlacement);
void SetCameraView(World* pWorld, World* pSkyWorld, CameraPlacement* pPlacement);
void PlacePartyView(World* pWorld, World* pSkyWorld, CameraPlacement* pPlacement);
float GetCameraHeading();
float GetCameraPitch();
void AdjustViewSettings(World* pWorld, UINT32 uiKeys);
// The developer view keys' visibility cone angle, in degrees.
float GetVisibilityConeAngle();
// The field of view the wobble returns to, in degrees.
void GetWobbleFieldOfView(float* pflHorizontal, float* pflVertical);
// Forgets the camera tracking state (first frame, automap position).
void ResetWorldCameraState();

// The level root's object count.
INT32 GetLevelObjectCount();
