#pragma once
// The compiler's geometry records and the stages that prepare the editor
// level's mesh for the octree, the sub-meshes and the processed level: the
// texture check, vertex welding, the polygon sort, vertex lighting and the
// prop sunlight test, the material sort and the vertex split.
//
// A polygon's corners name their vertices by number rather than by address,
// so the vertex array can grow and be replaced without leaving a corner
// pointing at freed memory.

#include <memory>
#include <string>
#include <vector>

#include "compiler/LevelFile.h"
#include "game/HashTable.h"
#include "platform/Types.h"
#include "world/BitArray.h"
#include "world/Vector3.h"

// BuildVertex flag bits.
inline constexpr UINT32 BUILD_VERTEX_WELDED = 0x1;
inline constexpr UINT32 BUILD_VERTEX_DUPLICATED = 0x2;
inline constexpr UINT32 BUILD_VERTEX_SHARED = 0x4;

// BuildPoly axis-and-flags bits.
inline constexpr UINT32 BUILD_POLY_AXIS_MASK = 0x3;
inline constexpr UINT32 BUILD_POLY_AMBIGUOUS_REGION = 0x4;
inline constexpr UINT32 BUILD_POLY_CENTRE_IN_REGION = 0x8;
inline constexpr UINT32 BUILD_POLY_QUERY_DUPLICATE = 0x2000;

// TextureAlphaKind values.
inline constexpr UINT8 ALPHA_KIND_OPAQUE = 0;
inline constexpr UINT8 ALPHA_KIND_SUBTRACTIVE = 1;
inline constexpr UINT8 ALPHA_KIND_ADDITIVE = 2;
inline constexpr UINT8 ALPHA_KIND_NO_TEXTURE = 3;

// Vertices closer than this on every axis are one.
inline constexpr float WELD_DISTANCE = 2.5f;
// Weld cells are 50 units wide.
inline constexpr float WELD_CELL_SCALE = 0.02f;

struct BuildVertex
{
    UINT32 ulFlags = 0;
    INT32 iWeldTarget = 0;
    UINT8 ubSplit = 0;
    Vector3 vPosition{0.0f, 0.0f, 0.0f};
    INT16 sNormalCount = 0;
    INT32 iMaterial = 0;
    INT32 iAlphaKind = 0;
    Vector3 vNormal{0.0f, 0.0f, 0.0f};
    float afColour[3] = {};
    float* pflSunLight = nullptr; // one float per sunlight light
    UINT16 usPolyCount = 0;
    std::vector<UINT32> polys;  // polygons using the vertex
    std::vector<UINT32> second; // the pre-tree's own list
    float u = 0.0f;
    float v = 0.0f;
    Vector3 vLevel{0.0f, 0.0f, 0.0f};
    INT32 iRegion = 0;
};

struct BuildPoly
{
    UINT32 ulAxisFlags = 0;
    UINT32 ulNumber = 0;
    Vector3 vNormal{0.0f, 0.0f, 0.0f};
    float flDistance = 0.0f;
    Vector3 vCentre{0.0f, 0.0f, 0.0f};
    UINT32 ulMaterial = 0;
    UINT32 ulTexture = 0;
    UINT32 ulAlphaKind = 0;
    UINT8 ubDegenerate = 0;
    UINT8 ubPreTree = 0;
    UINT16 usRegion = 0;
    INT32 aiCorner[3] = {}; // the corner vertices, by number
    std::vector<UINT32> list;
    UINT32 aulCornerNumbers[3] = {};
    float afUV[6] = {};
    UINT32 ulFaceTexture = 0;
    UINT8 ubFaceByte = 0;
};

struct BuildGeometry
{
    INT32 iVertexCount = 0;
    std::vector<BuildVertex> pVerts;
    UINT32 ulPolyCount = 0;
    std::vector<BuildPoly> pPolys;
    UINT32 ulMaterialCount = 0;
    UINT32 ulTextureNameCount = 0;
};

// The cell key of a position: computed once per build from the vertex
// bounding box.
class WeldCells
{
  public:
    WeldCells(const Vector3& vMin, const Vector3& vMax);
    void Cell(const Vector3& p, INT32* piCell) const;
    UINT32 Key(INT32 cx, INT32 cy, INT32 cz) const;

  private:
    Vector3 m_vMin;
    UINT32 m_ulMx = 1, m_ulMy = 1, m_ulMz = 1;
};

// ---- the texture check -------------------------------------------------------------
// One alpha kind per texture record; fills the missing-texture bits.
std::vector<UINT8> CheckTextureTypes(const std::vector<LevelTexture>& textures,
                                     const char* zLevelName, std::unique_ptr<BitArray>* ppMissing);
// The single file texture the check loads into, freed at the end of a build.
void ReleaseTextureCheck();

// ---- welding ---------------------------------------------------------------------------
// The number + 1 of the matching or inserted vertex.
INT32 WeldVertex(HashTable& map, const WeldCells& cells, std::vector<BuildVertex>& verts,
                 INT32 iVertex, INT32 iLookup);
// Welds vertices 1 to count - 1; returns the number of redundant ones. The
// progress callback (may be null) gets the percentage and the count so far.
INT32 WeldVertices(HashTable& map, const WeldCells& cells, std::vector<BuildVertex>& verts,
                   INT32 iCount);

// ---- the polygon sort ------------------------------------------------------------------------
// Returns the number of alpha polygons.
INT32 SortPolygons(LevelRecord& level, BuildGeometry& geom, const std::vector<UINT8>& alphaKinds,
                   const WeldCells& cells);

// ---- lighting -----------------------------------------------------------------------------------
// What vertex lighting asks of the compiled tree.
class LightOcclusion
{
  public:
    virtual ~LightOcclusion() = default;
    virtual bool IsSegmentClear(const Vector3& from, const Vector3& to) = 0;
};

// A light copy as the compiler lights with it: position and range in units.
struct BuildLight
{
    INT16 sVersion = 0;
    UINT8 aubState[4] = {};
    Vector3 vPosition{0.0f, 0.0f, 0.0f};
    float afColour[3] = {};
    float flIntensity = 0.0f;
    float flRange = 0.0f;
    INT32 iSunLight = 0; // 1, 2, ... for sunlight lights, else 0
};
std::vector<BuildLight> CopyBuildLights(const std::vector<LevelLight>& lights);

struct LightStatistics
{
    UINT32 ulWithinDistance = 0;
    UINT32 ulFacing = 0;
    UINT32 ulUnblocked = 0;
};

INT32 LightVertex(LightOcclusion& tree, BuildVertex& vertex, const std::vector<BuildLight>& lights,
                  LightStatistics* pStats);
bool PropSeesLight(LightOcclusion& tree, const LevelProp& prop, const BuildLight& light);

// ---- materials and the split
// ----------------------------------------------------------------------
bool MaterialSort(BuildGeometry& geom, const std::vector<LevelTexture>& textures,
                  const std::vector<UINT8>& alphaKinds, const BitArray* pMissing);
bool SplitVertices(BuildGeometry& geom);
