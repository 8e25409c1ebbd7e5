#pragma once
// The drawing order of a static mesh: polygons grouped by render state and,
// within a group, chained through shared edges; vertices grouped by
// material and sorted by the polygon that first uses them. Computed once at
// load; nothing visible changes.

#include <cstdint>
#include <vector>

#include "platform/Types.h"
#include "sr/srMath.h"

class srMeshModel;

// Step flags.
inline constexpr UINT32 MESH_ORDER_GROUP_POLYGONS = 0x1;
inline constexpr UINT32 MESH_ORDER_VERTICES = 0x2;
inline constexpr UINT32 MESH_ORDER_ADJACENCY = 0x4;
inline constexpr UINT32 MESH_ORDER_ALL = 0x7;
inline constexpr size_t MESH_ORDER_MAX_KEYS = 4;

// A key is the identity of a shader, texture or material; only equality and
// a consistent order matter.
using MeshOrderKey = std::uint64_t;

struct MeshOrderInput
{
    INT32 iPolygons = 0;
    INT32 iVertices = 0;
    const srPolyVertex* pCorners = nullptr;
    // Up to four arrays each, the first deciding first.
    std::vector<std::vector<MeshOrderKey>> polygonKeys;
    std::vector<std::vector<MeshOrderKey>> vertexKeys;
};

// Entry i of a map is the old index of the item that takes position i.
struct MeshOrder
{
    std::vector<INT32> polygonMap;
    std::vector<INT32> vertexMap;
};

// False (and nothing computed) when there are no polygons or no vertices.
bool ComputeMeshOrder(const MeshOrderInput& input, UINT32 uiSteps, MeshOrder& order);
// Gathers the model's keys, computes the order and applies it to the model.
void ReorderMeshForDrawing(srMeshModel* pModel, UINT32 uiSteps);

// The adaptive sort of one run: ascending by key, the map entries moving
// with their keys (exposed for the tests).
void SortRunByKey(MeshOrderKey* pKeys, INT32* pMap, INT32 n);
// The key of the edge between vertices a and b.
UINT32 MeshEdgeKey(INT32 a, INT32 b);
