#pragma once
// The reader of processed levels (.pvl): it fills a freshly created level
// world with the level's geometry, lights, placed monsters and items, props
// and bitmap objects, camera paths, fog and colour ramps, triggers, clipping
// planes, particle systems, named positions and the automap's nodes.
//
// The file has two forms. A level with an octree stores its geometry as a
// block of sub-meshes and ends every section with a terminator
// (LEVEL_FILE_TERMINATOR); a level without one stores a single mesh record
// and no terminators. The world having an octree tells them apart. The
// byte layout both sides share is in render/LevelFileLayout.h.

#include <vector>

#include "platform/FileManager.h"
#include "platform/Types.h"

struct World;
struct MeshReadInfo;
class srModelInstance;
class srNode;
class dvParticle;

inline constexpr const char* PVL_TERMINATOR_FORMAT = "%s\nTry deleting .PVL file and reloading.";
inline constexpr const char* PVL_MULTI_MESH_ERROR = "ReadLevel: Error reading multi-meshes.";
// The view and object draw distances of a level without fog section.
inline constexpr float PVL_DEFAULT_VIEW_DISTANCE = 42500.0f;
inline constexpr float PVL_DEFAULT_OBJECT_DISTANCE = 37500.0f;

// The game path of the level file being read, named by the reader's
// messages; the level loader sets it before each read.
void SetLevelReadPath(const char* zPath);
const char* LevelReadPath();

// Reads the whole file into the world. fBuildQuadTree asks for the quad
// tree of a level without octree; zBitmapDir is where the level's textures
// lie. False when a section could not be read; a section that does not end
// where the file says ends the game (FatalError).
bool ReadLevel(World* pWorld, FileHandle hFile, bool fBuildQuadTree, const char* zBitmapDir);

// The multi-mesh block: the material list and the sub-meshes, whose first
// instance-count models become instance nodes in ppInstances (uiExpected + 1
// slots).
bool NewReadMesh(MeshReadInfo* pInfo, srModelInstance** ppInstances, UINT32 uiExpected,
                 const char* zMeshName);

// The section readers.
bool ReadLevelLights(MeshReadInfo* pInfo, World* pWorld);
bool ReadLevelMonsters(MeshReadInfo* pInfo, World* pWorld);
bool ReadLevelItems(MeshReadInfo* pInfo, World* pWorld);
bool ReadLevelProps(MeshReadInfo* pInfo, World* pWorld, bool fBitmapObjects);
bool ReadLevelCameras(MeshReadInfo* pInfo, World* pWorld);
bool ReadLevelFog(MeshReadInfo* pInfo, World* pWorld);
bool ReadClipPlanes(MeshReadInfo* pInfo, World* pWorld);
bool ReadParticles(MeshReadInfo* pInfo, World* pWorld, srNode* pDynamicRoot);
bool ReadNamedPositions(MeshReadInfo* pInfo, World* pWorld);
// A particle section of the level's format in another file (an animated
// object's): each system is made under the parent and listed, nothing is
// registered with a world. False when a record cannot be read; the systems
// listed until then stay listed.
bool ReadLevelParticles(MeshReadInfo* pInfo, srNode* pParent, std::vector<dvParticle*>* plsNodes);
// Every flashing or one-way-ramp light lamps the props of its name.
void BindLightsToProps(World* pWorld);

// Engine-wide colour offset added to unsunlit vertex colours while any of
// its three parts is not 0.
extern float UnsunlitColorOffset[3];
