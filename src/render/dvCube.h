#pragma once
// Cube markers: named boxes placed in a level by its designers. A cube
// carries three values, a colour and an optional user-data block; the level
// scripts use cubes as regions, the placement editor makes and edits them.
// Each is also a box mesh whose faces show its colour and values, shown only
// while the placement editor's cube display is on.
//
// All cubes of the level live in one list, saved with the level status in
// two payloads (little-endian):
//   cube list: u32 version (3; 1 and 2 older, 0xDEADD00D is 1), u32 next
//     cube number (version 3), u32 count, count records of 84 bytes (52 in
//     version 1, without the name): char[32] name, 3 x i32 values, 6 floats
//     box relative to the location (min x y z, max x y z), 3 floats
//     location, u32 spare word.
//   user data: u32 version (2; 0x21122112 is 1), u32 count, entries of
//     char[32] name (version 2 only), u32 size, size bytes.

#include <vector>

#include "platform/FileManager.h"
#include "platform/Types.h"
#include "services/Vector3.h"

class dvModelInstance;
struct World;

inline constexpr UINT32 CUBE_NAME_SIZE = 32;
inline constexpr UINT32 CUBE_LIST_VERSION = 3;
inline constexpr UINT32 CUBE_LIST_VERSION_1_MARK = 0xDEADD00D;
inline constexpr UINT32 CUBE_USER_DATA_VERSION = 2;
inline constexpr UINT32 CUBE_USER_DATA_VERSION_1_MARK = 0x21122112;
inline constexpr UINT32 CUBE_NEW_COLOUR = 0xFF00007F;
inline constexpr UINT32 CUBE_FIRST_NUMBER = 100;
inline constexpr float CUBE_SIDE = 500.0f;
inline constexpr float CUBE_NEAR_PARTY = 75000.0f;
inline constexpr UINT32 CUBE_TEXTURE_SIZE = 32;

struct CubeMarker
{
    virtual ~CubeMarker() = default;
    dvModelInstance* pNode = nullptr; // one reference held
    UINT32 uiSpare = 0;
    INT32 aiValues[3] = {0, 0, 0};
    std::vector<UINT8> userData; // empty: none
    UINT32 uiColour = CUBE_NEW_COLOUR;
    char zName[CUBE_NAME_SIZE] = {};
};

CubeMarker* CreateCube();
void DeleteCube(CubeMarker* pCube);
void FreeAllCubes();
void SetCubePosition(CubeMarker* pCube, const Vector3* pPosition);
bool GetCubeLocation(const CubeMarker* pCube, Vector3* pLocation);
void ScaleCubeX(CubeMarker* pCube, double dblFactor);
void ScaleCubeY(CubeMarker* pCube, double dblFactor);
void ScaleCubeZ(CubeMarker* pCube, double dblFactor);
// -1 without a cube or for an index other than 0..2.
INT32 GetCubeValue(const CubeMarker* pCube, INT32 iIndex);
// Stores the value and discards the cube's user data.
void SetCubeValue(CubeMarker* pCube, INT32 iIndex, INT32 iValue);
void SetCubeColor(CubeMarker* pCube, UINT32 uiColour);
// 0xFF000000 | R << 16 | G << 8 | B from three fractions 0..1, rounded half to even.
void SetCubeColorRGB(CubeMarker* pCube, float r, float g, float b);
UINT32 CubeColorFromRGB(float r, float g, float b);
void RedrawCubeTexture(CubeMarker* pCube);
void SetCubeName(CubeMarker* pCube, const char* zName);
UINT32 GetCubeCount();
CubeMarker* GetCube(UINT32 uiIndex);
// Hangs the node under the world's dynamic scene node, or takes it away.
void ShowCube(CubeMarker* pCube, bool fShow);
void ShowAllCubes(bool fShow);
CubeMarker* FindPickedCube();
// The next cube after previous (from the start when previous is null or not
// listed; none after the last) whose box holds the point, boundaries included.
CubeMarker* FindCubeContaining(const CubeMarker* pPrevious, const Vector3& point);
// The box of the cube: its local bounds moved by its location.
bool GetCubeBox(const CubeMarker* pCube, Vector3* pMin, Vector3* pMax);
void GetCubeUserData(const CubeMarker* pCube, UINT8** ppData, UINT32* puiSize);
// Size > 0: a new zero-filled block of that size; 0: none.
void SetCubeUserDataSize(CubeMarker* pCube, UINT32 uiSize);
bool IsCubeNearParty();
// The twelve edges of an axis-aligned box as lines of the colour (0xRRGGBB)
// in the frame buffer, over the 3D view; nothing when a corner does not
// project onto the 640 x 480 screen.
void DrawBoxOutline(World* pWorld, const Vector3& min, const Vector3& max, UINT32 uiColour);
// The font the cube numbers are printed with (-1: none, the default).
void SetCubeNumberFont(INT32 iFont);
UINT32 GetNextCubeNumber();
void SetNextCubeNumber(UINT32 uiNumber);

// The payloads; the loaders return the record count from the header (0
// when the header is short).
bool SaveCubes(FileHandle hFile);
UINT32 LoadCubes(FileHandle hFile);
bool SaveCubeUserData(FileHandle hFile);
UINT32 LoadCubeUserData(FileHandle hFile);

// The level status chunks: "CUBE" of a level's master status (the cube list,
// then the user data, read only when the master status itself is loaded),
// "CUBS" of a saved game's level (the user data).
void RegisterCubeSaveChunks();
