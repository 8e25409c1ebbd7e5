#pragma once
// The editor level file (.lvl) and the processed level file (.pvl).
//
// ReadLevelFile reads an editor level in one pass into one level record;
// WritePVLFile writes the processed level from it. Most records pass from
// one file to the other unchanged, so each record is read and written by
// one transfer routine that knows its version-gated layout (LevelRecords.cpp).
// Fixed runs that the compiler only carries are kept as their stored bytes.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileManager.h"
#include "platform/Types.h"
#include "render/LevelFileLayout.h"
#include "render/OctMeshModel.h"

inline constexpr INT32 LEVEL_MAX_VERTICES = 100000;
inline constexpr INT32 LEVEL_MAX_FACES = 200000;
inline constexpr INT32 LEVEL_MAX_LOD_TEXTURES = 500;
inline constexpr UINT32 LEVEL_MAX_SWITCHES = 1000;
inline constexpr UINT32 LEVEL_MAX_TRIGGER_PLANES = 1000;
inline constexpr UINT32 LEVEL_MAX_TRIGGER_BOXES = 100;
// The game works in units of 1/500 of the editor's.
inline constexpr float LEVEL_UNITS_PER_EDITOR_UNIT = 500.0f;
inline constexpr float LEVEL_AUTOMAP_CELL_SIZE = 2000.0f;

struct LevelFloat3
{
    float x, y, z;
};

struct LevelFace
{
    UINT32 auiVertex[3];
    float afUV[6]; // u, v of each corner
    UINT32 uiTexture;
    UINT8 ubFlags;
};

struct LevelMarkerPair
{
    UINT16 usMarker;
    UINT16 usVertex;
};

struct LevelMesh
{
    UINT32 uiVersion = 0;
    INT32 iVertexCount = 0;
    INT32 iFaceCount = 0;
    UINT8 ubFlags = 0;
    float afPosition[3] = {};
    float afRotation[4] = {}; // angle, then the axis
    float afScale[3] = {};
    std::vector<LevelMarkerPair> pairs;
    UINT8 ubFrameKind = 0;
    INT16 sFrameCount = 0;
    UINT8 abFrameRate[4] = {};
    std::vector<UINT8> frames;         // the stored vertex frames
    std::vector<LevelFloat3> vertices; // pstVertices
    std::vector<LevelFace> faces;      // pstFaces or pstCompFaces
};

// The image names of a texture record, as the game reads them.
inline constexpr size_t LEVEL_TEXTURE_MAP_COUNT = TEXTURE_RECORD_MAP_COUNT;
inline constexpr size_t LEVEL_TEXTURE_MAP_NAME_SIZE = TEXTURE_RECORD_NAME_SIZE;
struct LevelTexture
{
    std::array<UINT8, 298> image{};
    UINT8 Version() const { return image[0]; }
    // Map (slot) 0 is the texture's image; an empty name means no map.
    std::string MapName(size_t map) const;
};

struct LevelPathAI
{
    UINT8 ubVersion = 0;
    UINT8 ubKind = 0;
    UINT32 auiValues[2] = {};
    UINT32 uiPointCount = 0;
    std::vector<UINT8> points;
};

struct LevelLight
{
    std::array<UINT8, 40> head{}; // version s16, state bytes, ..., range
    char zName[20] = {};
    std::array<UINT8, 60> animation{};
    bool fAnimation = false;
    std::unique_ptr<LevelPathAI> pPath;
    INT16 Version() const;
    LevelFloat3 Position() const;
};

struct LevelAnimLight
{
    UINT8 ubVersion = 0;
    std::array<UINT8, 32> body{};
    std::array<UINT8, 60> animation{};
};

struct LevelMonster
{
    std::array<UINT8, 34> head{}; // char[20] text, then the path head
    std::vector<UINT8> points;    // 28 bytes a point
    UINT32 PointCount() const;
    UINT8 PathKind() const { return head[21]; }
};

struct LevelItem
{
    std::array<UINT8, 68> image{};
};

struct LevelLODFrame
{
    UINT8 ubValue = 0;
    LevelMesh mesh;
    std::vector<LevelTexture> textures;
};

struct LevelLODMesh
{
    UINT8 ubValue = 0;
    UINT8 ubFrameCount = 0;
    std::vector<LevelLODFrame> frames; // pFrames
};

struct LevelTransform
{
    LevelLODMesh lod;
    LevelPathAI path;
};

struct LevelAnimObject
{
    UINT8 ubVersion = 0;
    UINT8 ubMorphCount = 0;
    UINT8 abValues[4] = {};
    UINT8 ubTransforms = 0;
    float fRate = 15.0f;
    UINT8 ubValue5 = 0;
    UINT8 ubValue6 = 0;
    float fValue6 = 1.0f;
    char zName[50] = {};
    std::vector<UINT8> howMany; // abHowMany
    UINT8 ubBoundBoxCount = 0;
    std::vector<UINT8> boundBoxes; // 24 bytes each
    std::vector<LevelAnimLight> lights;
    std::vector<LevelTransform> transforms;
    UINT8 ubPathFlag = 0;
    std::unique_ptr<LevelPathAI> pPath;
    std::vector<LevelLODMesh> morphs;
};

struct LevelTriggerPlane
{
    std::array<UINT8, 48> image{};
};

struct LevelTriggerBox
{
    std::array<UINT8, 435> image{};
};

struct LevelSwitch
{
    std::array<UINT8, 543> head{}; // version ... sound file
    UINT32 uiValue2 = 0;
    char zSwitchName[64] = {};
    UINT8 ubDoorFlag = 0;
    UINT8 ubDoorKind = 0;
    std::array<UINT8, 153> door{};
    UINT32 uiValue4 = 0;
    std::string TriggerName() const;
    std::string Recipients() const;
};

struct LevelInvisibleTrigger
{
    std::array<UINT8, 411> head{};
    UINT8 ubPlaneFlag = 0;
    LevelTriggerPlane plane;
    std::array<UINT8, 145> block3{};
    std::array<UINT8, 5> block4{};
    UINT8 ubBoxFlag = 0;
    UINT8 ubBoxKind = 0;
    LevelTriggerBox box;
    float Distance() const;
    std::string TriggerName() const;
    std::string Recipients() const;
};

struct LevelSoundTrigger
{
    std::vector<UINT8> image; // as long as its version gives
};

struct LevelSuperTrigger
{
    std::array<UINT8, 795> head{};
    std::array<UINT8, 36> block2{};
    std::array<UINT8, 784> middle{};
    std::array<UINT8, 128> block3{};
    UINT8 ubPlacementKind = 0;
    std::array<UINT8, 28> position{};
    LevelTriggerPlane plane;
    UINT8 ubHotSpotFlag = 0;
    std::array<UINT8, 133> hotSpot{};
    UINT8 ubDoorFlag = 0;
    UINT8 ubDoorKind = 0;
    std::array<UINT8, 153> door{};
    LevelTriggerBox box;
    UINT8 Version() const { return head[0]; }
    UINT8 Flags() const { return head[129]; }
    UINT32 BoxValue() const;
    float BoxFactor() const;
    std::string TriggerName() const;
    std::string Recipients() const;
};

inline constexpr UINT8 TRIGGER_TYPE_SWITCH = 1;
inline constexpr UINT8 TRIGGER_TYPE_INVISIBLE = 2;
inline constexpr UINT8 TRIGGER_TYPE_SOUND = 3;
inline constexpr UINT8 TRIGGER_TYPE_SUPER = 4;

struct LevelTriggerEntry
{
    UINT8 ubValue = 0;
    UINT8 ubType = 0;
    std::unique_ptr<LevelSwitch> pSwitch;
    std::unique_ptr<LevelInvisibleTrigger> pInvis;
    std::unique_ptr<LevelSoundTrigger> pSound;
    std::unique_ptr<LevelSuperTrigger> pSuper;
};

struct LevelProp
{
    UINT8 ubVersion = 0;
    UINT8 ubValue = 0;
    UINT8 ubValue5 = 0;
    float afPosition[3] = {};
    float fValue6 = 0.0f;
    char zName[64] = {};
    UINT8 ubSegmentCount = 0;
    std::vector<UINT8> segments; // usFrame_Pos, 4 bytes each
    LevelAnimObject animObject;
    UINT8 ubTriggerFlag = 0;
    std::unique_ptr<LevelTriggerEntry> pTrigger;
    UINT8 ubOptionFlag = 0;
    UINT8 abOptions[2] = {};
};

struct LevelCamera
{
    UINT32 auiValues[2] = {};
    UINT8 ubRateFlag = 0;
    char zName[20] = {};
    float fRate = 15.0f;
    LevelPathAI path;
};

struct LevelFog
{
    std::array<UINT8, 21> head{}; // fog on, world values, environment, view distance
    UINT8 ubCameraKind = 0;
    std::array<UINT8, 12> cameraPosition{};
    std::array<UINT8, 16> cameraRotation{};
    UINT8 ubFirstRampFlag = 0;
    std::array<UINT8, 768> firstRamp{};
    UINT8 ubSecondRampFlag = 0;
    std::array<UINT8, 768> secondRamp{};
};

struct LevelClipPlane
{
    std::array<UINT8, 80> image{};
};

struct LevelParticleSystem
{
    std::vector<UINT8> image; // 535 bytes and what its version adds
    std::string Name() const;
    LevelFloat3 Position() const;
};

struct LevelNamedPosition
{
    std::array<UINT8, 157> image{};
    std::string Name() const;
    LevelFloat3 Position() const;
};

// A trigger box as the compiler hands it on: the box and the value and
// factor of the trigger that owns it.
struct LevelTriggerBoxRef
{
    const LevelTriggerBox* pBox;
    UINT32 uiValue;
    float fFactor;
};

// pLevel.
struct LevelRecord
{
    UINT32 uiSubMeshCount = 1;
    UINT32 uiMeshInstanceCount = 1;
    std::unique_ptr<LevelMesh> pMeshes;
    std::vector<OctMeshModel> subMeshModels;
    std::vector<LevelTexture> textures;
    std::vector<LevelLight> lights;
    std::vector<LevelMonster> monsters;
    std::vector<LevelItem> items;
    UINT32 uiMissileCount = 0;
    std::vector<LevelProp> props;
    std::vector<LevelProp> bitmaps;
    std::vector<LevelCamera> cameras;
    UINT32 uiFogPresent = 0;
    LevelFog fog;
    std::vector<LevelTriggerEntry> triggers;
    UINT32 uiWobble = 0;
    UINT8 ubClipPlaneByte = 0;
    std::vector<LevelClipPlane> clipPlanes;
    float afPropLightColour[3] = {};
    std::vector<LevelParticleSystem> particleSystems;
    std::vector<LevelNamedPosition> namedPositions;
    float fAutomapCellSize = LEVEL_AUTOMAP_CELL_SIZE;
    std::vector<UINT32> automapNodes;
    UINT32 uiTrailingValue = 0;
    UINT32 uiEndPosition = 0;
    // Every switch, trigger plane and trigger box read, in file order.
    std::vector<LevelSwitch*> switchList;
    std::vector<const LevelTriggerPlane*> triggerPlaneList;
    std::vector<LevelTriggerBoxRef> triggerBoxList;

    LevelRecord() = default;
    LevelRecord(const LevelRecord&) = delete;
    LevelRecord& operator=(const LevelRecord&) = delete;
    ~LevelRecord();
};

// Reads the editor level from the start of hFile and leaves the file just
// after its fixed part. Null when the level cannot be read; the reason is
// in the debug output.
std::unique_ptr<LevelRecord> ReadLevelFile(FileHandle hFile);

// Writes the processed level into hOut from pLevel and copies the rest of
// hLevel (still where ReadLevelFile left it) behind it. Every record is
// freed once written, and the level record at the end. True when every
// write succeeded.
bool WritePVLFile(FileHandle hOut, FileHandle hLevel, std::unique_ptr<LevelRecord> pLevel);
