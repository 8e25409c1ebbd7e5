/*
 * Draws a level's model instances with view culling, and narrows the level mesh to the polygons
 * near the camera's view. BuildQuadTree files each usable polygon in a grid cell by its centroid.
 * UpdateMesh turns camera and field of view into a triangle of cells, ScanTriangle lists the cells
 * it covers in tree.updateCells, and their polygons become the mesh's active table.
 * dvLevel::process draws and counts from that table, so UpdateMesh has to run first for a new view
 * to show. One switch, s_fViewConeCulling, governs both the table and the per-instance tests.
 */
#include "render/quad.h"

#include <algorithm>
#include <cmath>

#include "render/3dapi.h"
#include "render/dvMeshModel.h"
#include "platform/DebugOutput.h"
#include "render/dvModelInstance.h"
#include "services/ServiceRegistry.h"
#include "services/WorldServices.h"
#include "sr/srAssert.h"
#include "sr/srGERD.h"
#include "sr/srModel.h"
#include "sr/srScene.h"

namespace
{
constexpr const char* SOURCE_NAME = "Engine Code/quad";
constexpr float THIRD = 0.33333334f;
constexpr double DEGREES_TO_RADIANS = 3.14159265358979323846 / 180.0;
constexpr float DEFAULT_FIELD_OF_VIEW = 60.0f;
// A grid may always have this many cells, and more only as its mesh's
// polygons need them: a damaged file's few polygons spread over a huge box
// must not allocate cells by the million.
constexpr double MIN_QUAD_CELL_LIMIT = double(1 << 16);
// Sixteen cells for each polygon exceed the fixed 65536 only above 4096 polygons; below that the
// fixed limit holds.
constexpr double QUAD_CELLS_PER_POLYGON = 16.0;
// Meshes with fewer vertices are drawn on the sphere test alone.
constexpr INT32 MIN_VERTICES_FOR_BOX_TEST = 8;
// Bits of a mesh's cull flags that switch off the box test and the sphere test for it.
constexpr UINT32 CULL_NO_BOX = 0x10;
constexpr UINT32 CULL_NO_SPHERE = 0x20;

float s_flFieldOfView = DEFAULT_FIELD_OF_VIEW;
bool s_fViewConeCulling = true;

// Gives null for a missing instance, an instance without a model and a model that is no mesh; the
// kind is checked before the cast.
srMeshModel* MeshOf(srModelInstance* pInstance)
{
    if (pInstance == nullptr)
        return nullptr;
    srModel* pModel = pInstance->getModel();
    if (pModel == nullptr || !pModel->isKindOf(srMeshModel::CLASS_ID))
        return nullptr;
    return static_cast<srMeshModel*>(pModel);
}

// ---- scan conversion -----------------------------------------------------------

void ListCell(QuadTree& tree, INT32 iColumn, INT32 iRow)
{
    // Once the list is full, further cells are dropped without notice. Rows are scanned from low
    // to high, so the highest rows go first.
    if (tree.updateCells.size() < QUAD_MAX_UPDATE_CELLS)
        tree.updateCells.push_back({iColumn, iRow});
}

// Rows from zTop to zBottom between two edges; the number of rows listed.
INT32 FillRows(QuadTree& tree, INT32 zTop, INT32 zBottom, float flLeft, float flRight,
               float flLeftStep, float flRightStep, bool fSkipFirst)
{
    const INT32 iLastColumn = INT32(tree.uiColumns) - 1;
    INT32 z = zTop;
    // The edges step along with the row, or the rest of the triangle would be shifted by one row.
    if (fSkipFirst)
    {
        ++z;
        flLeft += flLeftStep;
        flRight += flRightStep;
    }
    // Rows before the grid are jumped in one step: from z = -3 both edges advance by three steps
    // and the scan starts at row 0.
    if (z < 0)
    {
        flLeft += flLeftStep * float(-z);
        flRight += flRightStep * float(-z);
        z = 0;
    }
    const INT32 zLast = std::min(zBottom, INT32(tree.uiRows) - 1);
    INT32 iRows = 0;
    for (; z <= zLast; ++z, flLeft += flLeftStep, flRight += flRightStep)
    {
        INT32 x0 = static_cast<INT32>(std::trunc(flLeft));
        INT32 x1 = static_cast<INT32>(std::trunc(flRight));
        // A row wholly beside the grid is neither listed nor counted. Clamping it instead would
        // list a border cell the view does not reach.
        if (x1 < 0 || x0 > iLastColumn)
            continue;
        x0 = std::max(x0, 0);
        x1 = std::min(x1, iLastColumn);
        // Widens the row by one cell on each side within the grid, since polygons are filed by
        // centroid and can reach into the next cell. Edges at 4.3 and 6.8 give columns 4 to 6,
        // widened to 3 to 7.
        if (x0 > 0)
            --x0;
        if (x1 < iLastColumn)
            ++x1;
        for (INT32 x = x0; x <= x1; ++x)
            ListCell(tree, x, z);
        ++iRows;
    }
    return iRows;
}

// Apex on top, the two others on one lower row.
INT32 FillFlatBottom(QuadTree& tree, const QuadCellRef& apex, QuadCellRef b, QuadCellRef c,
                     bool fSkipFirst)
{
    // FillRows expects the left edge first.
    if (b.iColumn > c.iColumn)
        std::swap(b, c);
    // The caller makes sure that the apex lies on a lower row number, so dz is above zero.
    const float dz = float(b.iRow - apex.iRow);
    // The right edge starts half a cell further on. Apex (10, 0) with (6, 4) and (14, 4) steps by
    // -1 and +1 a row; row 2 runs from 8 to 12.5, so columns 8 to 12 before widening.
    return FillRows(tree, apex.iRow, b.iRow, float(apex.iColumn), float(apex.iColumn) + 0.5f,
                    float(b.iColumn - apex.iColumn) / dz, float(c.iColumn - apex.iColumn) / dz,
                    fSkipFirst);
}

// Two on the top row, the apex below.
INT32 FillFlatTop(QuadTree& tree, QuadCellRef a, QuadCellRef b, const QuadCellRef& apex,
                  bool fSkipFirst)
{
    if (a.iColumn > b.iColumn)
        std::swap(a, b);
    const float dz = float(apex.iRow - a.iRow);
    // With (2, 0), (8, 0) and the apex at (5, 3) the edges start at 2 and 8.5 and close by one
    // column a row, meeting in column 5 on row 3.
    return FillRows(tree, a.iRow, apex.iRow, float(a.iColumn), float(b.iColumn) + 0.5f,
                    float(apex.iColumn - a.iColumn) / dz, float(apex.iColumn - b.iColumn) / dz,
                    fSkipFirst);
}

void DrawInstance(srProcessInfo& info, INT32 type, srModelInstance* pInstance, dvLevel& level)
{
    srGERD* pDevice = info.pDevice;
    srMeshModel* pMesh = MeshOf(pInstance);
    if (pMesh == nullptr)
        return;
    srVector3T<float> centre, lo, hi;
    float flRadius = 0.0f;
    // Puts the instance's matrix on the device so that the mesh's own sphere and box can be tested
    // as they are; popMatrix below takes it off again.
    pInstance->applyWorldSpaceMatrix(pDevice);
    bool fVisible = true;
    if (s_fViewConeCulling && !(pMesh->getCullFlags() & CULL_NO_SPHERE))
    {
        pMesh->getBoundingSphere(centre, flRadius);
        fVisible = pDevice->testBoundingSphere(centre, flRadius);
    }
    // The box is tried only after the sphere has passed, and only for meshes with enough vertices.
    if (s_fViewConeCulling && fVisible && !(pMesh->getCullFlags() & CULL_NO_BOX) &&
        pMesh->getVertexCount() >= MIN_VERTICES_FOR_BOX_TEST)
    {
        pMesh->getBoundingBox(lo, hi);
        fVisible = pDevice->testBoundingBox(lo, hi);
    }
    // The pop comes before the early return, so a culled instance leaves the matrix stack as
    // balanced as a drawn one. The mode is set first because the pop acts on the current mode.
    pDevice->setMatrixMode(SR_MATRIX_MODELVIEW);
    pDevice->popMatrix();
    if (!fVisible)
        return;
    srMeshModel* pChain = pMesh;
    while (pChain != nullptr)
    {
        // Counts the active polygons where a mesh has a table and a count of zero or more, else
        // all of its polygons. An active count of 0 therefore adds nothing.
        const INT32 iActive = pChain->getActivePolygonCount();
        level.uiDrawnPolygons += UINT32(pChain->getActivePolygonTable() != nullptr && iActive >= 0
                                            ? iActive
                                            : pChain->getPolygonCount());
        auto* pEngine =
            pChain->isKindOf(DV_CLASS_MESH_MODEL) ? static_cast<dvMeshModel*>(pChain) : nullptr;
        // The count follows the chain of linked meshes and ends at the first mesh that is not the
        // engine's own kind.
        pChain = pEngine != nullptr ? pEngine->GetNext() : nullptr;
    }
    // Saved and put back around the instance, so that a change of ambient light while it is
    // processed does not reach the next one.
    const srVector4T<float> ambient = pDevice->getAmbientLight();
    pInstance->process(info, type);
    pDevice->setAmbientLight(ambient.x, ambient.y, ambient.z, ambient.w);
}
} // namespace

// ---- the level node --------------------------------------------------------------

dvLevel::dvLevel(srNode* pParent)
{
    if (pParent != nullptr)
        setParent(pParent, 1);
}

void dvLevel::copyFields(const dvLevel& source)
{
    uiExclusionMask = source.uiExclusionMask;
    uiDrawnPolygons = source.uiDrawnPolygons;
}

void dvLevel::traverse(srTraverseInfo& info)
{
    runPreTraverseHook(info);
    // Only the level itself is queued and its children are not traversed here; process draws them.
    // The hook runs even for a hidden level.
    if (!isFlagSet(SR_NODE_HIDDEN))
        info.append(this);
}

void dvLevel::process(srProcessInfo& info, INT32 type)
{
    srGERD* pDevice = info.pDevice;
    // Reset before the device is checked, so the count reads 0 when nothing could be drawn.
    uiDrawnPolygons = 0;
    if (pDevice == nullptr)
        return;
    applyWorldSpaceMatrix(pDevice);
    const UINT32 uiSavedMask = pDevice->getExclusionMask();
    // The level's bits are added to those already set, 0x1 and 0x4 giving 0x5, and the saved mask
    // returns after the last child.
    if (uiExclusionMask != 0)
        pDevice->setExclusionMask(uiSavedMask | uiExclusionMask);
    for (srNode* pChild = getFirstChild(); pChild != nullptr; pChild = pChild->getNextSibling())
    {
        if (!pChild->isKindOf(srModelInstance::CLASS_ID))
            continue;
        // Here the hidden flag skips only instances with a multi-mesh index of 0 or more; the
        // others go on to DrawInstance with the flag unread.
        if (pChild->isKindOf(DV_CLASS_MODEL_INSTANCE) &&
            static_cast<dvModelInstance*>(pChild)->GetMultiMeshIndex() >= 0 &&
            pChild->isFlagSet(SR_NODE_HIDDEN))
            continue;
        DrawInstance(info, type, static_cast<srModelInstance*>(pChild), *this);
    }
    if (uiExclusionMask != 0)
        pDevice->setExclusionMask(uiSavedMask);
    // Balances the matrix that applyWorldSpaceMatrix put on the stack at the start.
    pDevice->setMatrixMode(SR_MATRIX_MODELVIEW);
    pDevice->popMatrix();
}

// ---- the quad tree ------------------------------------------------------------------

QuadCell* QuadTree::Cell(INT32 iColumn, INT32 iRow)
{
    // Negative values are ruled out before the casts, which would turn them into huge unsigned
    // numbers. Cells are stored by column first, then row.
    if (iColumn < 0 || iRow < 0 || UINT32(iColumn) >= uiColumns || UINT32(iRow) >= uiRows)
        return nullptr;
    return &columns[size_t(iColumn)][size_t(iRow)];
}

namespace
{
// The polygon's cell coordinates from the grid's corner, false for a
// polygon naming a vertex the mesh does not have.
bool PolygonCell(const srPolyVertex& polygon, const srVertLoc* pVertices, INT32 iVertices,
                 const srVector3T<float>& minimum, double* pdColumn, double* pdRow)
{
    srVector3T<float> sum{0, 0, 0};
    for (INT32 k = 0; k < 3; ++k)
    {
        // Indices come from the mesh data, so each is checked before a vertex is read.
        const INT32 v = polygon.v[k];
        if (v < 0 || v >= iVertices)
            return false;
        sum += pVertices[v];
    }
    // The absolute distances below make both cell numbers zero or more, so callers need to test
    // only the upper bounds. They stay doubles until then, so a huge value is compared and not
    // cast.
    const srVector3T<float> centroid = sum * THIRD;
    *pdColumn = std::trunc(std::fabs(double(centroid.x - minimum.x)) / QUAD_CELL_SIZE);
    *pdRow = std::trunc(std::fabs(double(centroid.z - minimum.z)) / QUAD_CELL_SIZE);
    return true;
}
} // namespace

QuadTree* BuildQuadTree(srModelInstance* pLevelMesh, const srVector3T<float>& minimum,
                        const srVector3T<float>& maximum)
{
    // The added 1 counts the cell begun last: an extent of 2.5 cells gives 3 columns, an extent of
    // 0 gives 1.
    double dColumns = std::trunc(double(maximum.x - minimum.x) / QUAD_CELL_SIZE) + 1.0;
    double dRows = std::trunc(double(maximum.z - minimum.z) / QUAD_CELL_SIZE) + 1.0;
    // Written as a negated test so that NaN extents fail it as well.
    if (!(dColumns >= 1.0 && dRows >= 1.0))
        return nullptr;
    srMeshModel* pMesh = MeshOf(pLevelMesh);
    // A mesh without polygon or vertex arrays is treated as no mesh; the grid then covers the
    // whole box with empty cells.
    if (pMesh != nullptr && (pMesh->getPolyVertex() == nullptr || pMesh->getVertexLoc() == nullptr))
        pMesh = nullptr;
    const INT32 iPolygons = pMesh != nullptr ? std::max(pMesh->getPolygonCount(), 0) : 0;
    if (pMesh != nullptr)
    {
        // The grid reaches only as far as cells hold polygons: the columns
        // and rows beyond the last centroid would stay empty.
        double dUsedColumns = 1.0, dUsedRows = 1.0;
        for (INT32 i = 0; i < iPolygons; ++i)
        {
            double dColumn = 0, dRow = 0;
            if (!PolygonCell(pMesh->getPolyVertex()[i], pMesh->getVertexLoc(),
                             pMesh->getVertexCount(), minimum, &dColumn, &dRow) ||
                !(dColumn < dColumns && dRow < dRows))
                continue;
            // A centroid in column 4 needs 5 columns. Polygons with a bad vertex or a centroid
            // outside the box do not stretch the grid.
            dUsedColumns = std::max(dUsedColumns, dColumn + 1.0);
            dUsedRows = std::max(dUsedRows, dRow + 1.0);
        }
        dColumns = dUsedColumns;
        dRows = dUsedRows;
    }
    // Compared in double precision, so the product cannot overflow. 100 polygons may have 65536
    // cells, 10000 polygons 160000.
    const double dLimit = std::max(MIN_QUAD_CELL_LIMIT, QUAD_CELLS_PER_POLYGON * iPolygons);
    if (dColumns * dRows > dLimit)
    {
        DEBUG_MSG(FormatString("BuildQuadTree: %d polygons spread over %.0f x %.0f cells; the "
                               "level has no quad tree.",
                               iPolygons, dColumns, dRows));
        return nullptr;
    }
    auto* pTree = new (std::nothrow) QuadTree();
    if (pTree == nullptr)
        return nullptr;
    // The limit above keeps both counts small enough for these casts.
    pTree->uiColumns = UINT32(dColumns);
    pTree->uiRows = UINT32(dRows);
    pTree->columns.assign(pTree->uiColumns, std::vector<QuadCell>(pTree->uiRows));
    pTree->flCellSize = QUAD_CELL_SIZE;
    pTree->flOriginX = minimum.x;
    pTree->flOriginZ = minimum.z;
    for (INT32 i = 0; i < iPolygons; ++i)
    {
        double dColumn = 0, dRow = 0;
        // The same test as in the first pass, now against the trimmed grid. A polygon skipped here
        // is in no cell, so it is inactive while view culling is on.
        if (!PolygonCell(pMesh->getPolyVertex()[i], pMesh->getVertexLoc(),
                         pMesh->getVertexCount(), minimum, &dColumn, &dRow) ||
            !(dColumn < double(pTree->uiColumns) && dRow < double(pTree->uiRows)))
            continue;
        QuadCell& cell = pTree->columns[size_t(dColumn)][size_t(dRow)];
        cell.ubHasPolygons = 1;
        // Each polygon goes into one cell only, so the active table has no repeats as long as no
        // cell is listed twice.
        cell.polygons.push_back(i);
    }
    return pTree;
}

void FreeQuadTree(QuadTree* pTree)
{
    // Accepts null, as BuildQuadTree may have returned it.
    delete pTree;
}

void ScanTriangle(QuadTree& tree, const QuadCellRef corners[3])
{
    // Cleared first, so corners that all share one column or one row leave an empty list and not
    // the last view's.
    tree.updateCells.clear();
    const QuadCellRef& p0 = corners[0];
    const QuadCellRef& p1 = corners[1];
    const QuadCellRef& p2 = corners[2];
    if ((p0.iColumn == p1.iColumn && p1.iColumn == p2.iColumn) ||
        (p0.iRow == p1.iRow && p1.iRow == p2.iRow))
        return;
    QuadCellRef s[3] = {p0, p1, p2};
    std::sort(s, s + 3, [](const QuadCellRef& a, const QuadCellRef& b) { return a.iRow < b.iRow; });
    // The two flat cases are taken out first; afterwards all three rows differ and no division
    // below is by zero.
    if (s[0].iRow == s[1].iRow)
    {
        FillFlatTop(tree, s[0], s[1], s[2], false);
        return;
    }
    if (s[1].iRow == s[2].iRow)
    {
        FillFlatBottom(tree, s[0], s[1], s[2], false);
        return;
    }
    // Cuts the triangle at the middle corner's row, where the long edge is crossed. Corners (0,
    // 0), (9, 4) and (6, 12) give 6 * 4 / 12 = 2, so the cut is at (2, 4). The product is 64 bits
    // wide to hold large spans.
    const INT64 llSpan = INT64(s[2].iColumn - s[0].iColumn) * INT64(s[1].iRow - s[0].iRow);
    const QuadCellRef middle{s[0].iColumn + INT32(llSpan / INT64(s[2].iRow - s[0].iRow)),
                             s[1].iRow};
    const INT32 iUpper = FillFlatBottom(tree, s[0], s[1], middle, false);
    // Both halves contain the middle row. The lower one skips it when the upper half listed rows,
    // or its cells, and with them their polygons, would appear twice.
    FillFlatTop(tree, s[1], middle, s[2], iUpper > 0);
}

void SetQuadFieldOfView(float flDegrees)
{
    // In degrees, and measured to each side of the view direction: UpdateMesh turns by -60 and by
    // +60, so the triangle opens 120 degrees.
    s_flFieldOfView = flDegrees;
}

float GetQuadFieldOfView()
{
    return s_flFieldOfView;
}

void SetViewConeCulling(bool fOn)
{
    // Instance tests follow at once, but the active polygon table changes only at the next
    // UpdateMesh.
    s_fViewConeCulling = fOn;
}

bool ViewConeCullingOn()
{
    return s_fViewConeCulling;
}

INT32 UpdateMesh(World* pWorld)
{
    if (pWorld == nullptr)
    {
        srAssertFail("pWorld", SOURCE_NAME, __LINE__, "UpdateMesh");
        return QUAD_MESH_UPDATE_FLAG;
    }
    if (pWorld->pQuads == nullptr)
    {
        srAssertFail("pWorld->Tree.pQuads", SOURCE_NAME, __LINE__, "UpdateMesh");
        return QUAD_MESH_UPDATE_FLAG;
    }
    if (!s_fViewConeCulling)
    {
        // With culling off the table has to be refilled in full, or the mesh would keep the
        // polygons of the last culled view.
        SetAllPolygonsActive(pWorld);
        return QUAD_MESH_UPDATE_FLAG;
    }
    QuadTree& tree = *pWorld->pQuads;
    // In double precision: an end that lies on a cell border (a 60-degree
    // view of 11 cells) must not fall short of it by a rounding error.
    srVector3T<double> at{0, 0, 0};
    srMatrix3T<double> m = srMatrix3T<double>::identity();
    // Without a camera the view is taken from the origin, unturned.
    if (pWorld->psrCamera != nullptr)
    {
        at = pWorld->psrCamera->getWorldSpaceLocation();
        m = pWorld->psrCamera->getWorldSpaceRotation();
    }
    const double dCell = QUAD_CELL_SIZE;
    // The camera's cell may lie outside the grid; FillRows clips the rows and columns later.
    const INT32 c0 = INT32(std::trunc((at.x - tree.flOriginX) / dCell));
    const INT32 r0 = INT32(std::trunc((at.z - tree.flOriginZ) / dCell));
    const double a = double(s_flFieldOfView) * DEGREES_TO_RADIANS;
    const srVector3T<double> ahead{0, 0, double(pWorld->flObjectDrawDistance)};
    // The side angle is applied before the camera's rotation. With a draw distance of 10 cells and
    // an unturned camera in cell (20, 20), 60 degrees gives ends 5 rows on and 8 columns (8.66 cut
    // off) to either side: (12, 25) and (28, 25).
    const srVector3T<double> left =
        a == 0.0 ? m * ahead : (m * srMatrix3T<double>::rotY(-a)) * ahead;
    const srVector3T<double> right =
        a == 0.0 ? m * ahead : (m * srMatrix3T<double>::rotY(a)) * ahead;
    const QuadCellRef corners[3] = {
        {c0, r0},
        {c0 + INT32(std::trunc(left.x / dCell)), r0 + INT32(std::trunc(left.z / dCell))},
        {c0 + INT32(std::trunc(right.x / dCell)), r0 + INT32(std::trunc(right.z / dCell))}};
    ScanTriangle(tree, corners);

    srMeshModel* pMesh = MeshOf(pWorld->pLevelMeshNode);
    if (pMesh != nullptr)
    {
        // Two passes over the same cells: the mesh needs the total before it hands out the table
        // to fill. Cell cannot give null here, as the scan lists only cells inside the grid.
        INT32 iTotal = 0;
        for (const QuadCellRef& ref : tree.updateCells)
            iTotal += INT32(tree.Cell(ref.iColumn, ref.iRow)->polygons.size());
        INT32* piTable = pMesh->setActivePolygonCount(iTotal);
        for (const QuadCellRef& ref : tree.updateCells)
            for (INT32 iPolygon : tree.Cell(ref.iColumn, ref.iRow)->polygons)
                if (piTable != nullptr)
                    *piTable++ = iPolygon;
        pMesh->setChanged(QUAD_MESH_UPDATE_FLAG);
    }
    for (const QuadCellRef& ref : tree.updateCells)
    {
        QuadCell* pCell = tree.Cell(ref.iColumn, ref.iRow);
        // A cell is handled once per stamp. The stamp is not advanced here, so until it grows the
        // same nodes are not queued again.
        if (pCell->objects.empty() || pCell->uiVisitStamp >= tree.uiStamp)
            continue;
        pCell->uiVisitStamp = tree.uiStamp;
        // Nodes are added to nodesToHide, which is not emptied here.
        for (const QuadObject& object : pCell->objects)
            if (object.iKind == QUAD_OBJECT_HIDDEN_KIND && object.pNode != nullptr)
                pWorld->nodesToHide.push_back(object.pNode);
    }
    return QUAD_MESH_UPDATE_FLAG;
}

void SetAllPolygonsActive(World* pWorld)
{
    srMeshModel* pMesh = pWorld != nullptr ? MeshOf(pWorld->pLevelMeshNode) : nullptr;
    if (pMesh == nullptr)
        return;
    const INT32 n = pMesh->getPolygonCount();
    // Fills the table with every polygon in its own order, entry i naming polygon i; a null table
    // is left alone.
    INT32* piTable = pMesh->setActivePolygonCount(n);
    for (INT32 i = 0; i < n && piTable != nullptr; ++i)
        piTable[i] = i;
    pMesh->setChanged(QUAD_MESH_UPDATE_FLAG);
}

void UpdateOctreeMesh(World*)
{
    // The world passed in is not used; the service does the work.
    GetWorldServices().OctreeUpdateVisibility();
}
