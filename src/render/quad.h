#pragma once
// Which level geometry the renderer draws. The level node holds the level's
// mesh instances and draws those that pass the view tests, counting the
// polygons drawn. For a level without octree the quad tree, a grid of
// 11-metre cells over the single level mesh's ground plan, makes exactly the
// polygons of the cells under the camera's view triangle active.

#include <vector>

#include "platform/Types.h"
#include "render/dvClassIds.h"
#include "sr/srMath.h"
#include "sr/srNode.h"

struct World;
class srModelInstance;

inline constexpr float QUAD_CELL_SIZE = 5500.0f;
inline constexpr size_t QUAD_MAX_UPDATE_CELLS = 20000;
// The mesh update flag set when the active polygons changed.
inline constexpr UINT32 QUAD_MESH_UPDATE_FLAG = 8;
inline constexpr INT32 QUAD_OBJECT_HIDDEN_KIND = 1;
// The stamp the world loader gives a new tree: above every cell's visit stamp.
inline constexpr UINT32 QUAD_FIRST_PASS_STAMP = 1;

class dvLevel : public srClassSupport<dvLevel, srNode, DV_CLASS_LEVEL>
{
  public:
    static const char* sGetClassName() { return "dvLevel"; }

    dvLevel() : dvLevel(nullptr) {}
    explicit dvLevel(srNode* pParent);

    void copyFields(const dvLevel& source);
    // Queues the node itself; it draws its children when processed.
    void traverse(srTraverseInfo& info) override;
    void process(srProcessInfo& info, INT32 type) override;

    UINT32 uiExclusionMask = 0;
    UINT32 uiDrawnPolygons = 0;
};

// An object a quad cell lists; objects of the hidden kind put their node on
// the world's list of nodes to hide when their cell is seen.
struct QuadObject
{
    INT32 iKind = 0;
    srNode* pNode = nullptr;
};

struct QuadCell
{
    std::vector<INT32> polygons;
    std::vector<QuadObject> objects;
    UINT32 uiVisitStamp = 0;
    UINT8 ubHasPolygons = 0;
};

struct QuadCellRef
{
    INT32 iColumn, iRow;
};

struct QuadTree
{
    UINT32 uiColumns = 0;
    UINT32 uiRows = 0;
    float flOriginX = 0.0f;
    float flOriginZ = 0.0f;
    float flCellSize = QUAD_CELL_SIZE;
    std::vector<std::vector<QuadCell>> columns; // columns[column][row]
    UINT32 uiStamp = 0;
    std::vector<QuadCellRef> updateCells; // refilled by every update

    QuadCell* Cell(INT32 iColumn, INT32 iRow);
};

// Only the x and z extents of the box count; null when the record cannot be
// made.
QuadTree* BuildQuadTree(srModelInstance* pLevelMesh, const srVector3T<float>& minimum,
                        const srVector3T<float>& maximum);
void FreeQuadTree(QuadTree* pTree);
// The cells of a triangle of cell coordinates, into the tree's update list.
void ScanTriangle(QuadTree& tree, const QuadCellRef corners[3]);
// The field-of-view angle in degrees that the view triangle spans.
void SetQuadFieldOfView(float flDegrees);
float GetQuadFieldOfView();
// The developer switch of view-cone culling (on at start). Off, the level
// node draws every instance it holds, the quad tree makes every polygon
// active and the octree takes every region for one in the view.
void SetViewConeCulling(bool fOn);
bool ViewConeCullingOn();
// The quad-tree update of a level without octree; returns 8.
INT32 UpdateMesh(World* pWorld);
// The region visibility update of a level with octree.
void UpdateOctreeMesh(World* pWorld);
// Every polygon of the world's level mesh becomes active.
void SetAllPolygonsActive(World* pWorld);
