// The developer displays of the path data: the waypoints near the viewer with
// their links, or the path nodes flooded from the viewer's cell, drawn as
// small coloured figures into one mesh that hangs under the level's scene.

#include "world/PathDisplay.h"

#include <algorithm>
#include <cmath>

#include "platform/DebugOutput.h"
#include "render/3dapi.h"
#include "render/ModelInstances.h"
#include "render/Video2.h"
#include "render/dvMeshModel.h"
#include "render/dvModelInstance.h"
#include "services/MainScreenServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "sr/srScene.h"
#include "world/Navigator.h"
#include "world/Octree.h"
#include "world/Pathing.h"

// The budget counts search node 0, which is not drawn, hence one beacon fewer than the budget.
static_assert(PD_FIRST_FLOOD_VERTEX + (INT32(ASTAR_NODE_BUDGET) - 1) * PD_FIGURE_VERTICES <=
                  PD_VERTICES,
              "the flood's beacons fit the display mesh");
static_assert(PD_FIRST_FLOOD_POLYGON + (INT32(ASTAR_NODE_BUDGET) - 1) * PD_FLOOD_POLYGONS <=
                  PD_POLYGONS,
              "the flood's triangles fit the display mesh");

namespace
{
constexpr UINT32 MESSAGE_PALETTE = 7;
constexpr INT32 RENDER_VALUE = 3;
constexpr UINT32 NODE_FLAG_ATTACHED = 1; // node flag 1 kept on the display node

// The flood.
constexpr UINT32 FLOOD_NODE_BUDGET = ASTAR_NODE_BUDGET;
// Straight-line distance from the flood's origin; a node exactly this far away is already left
// out.
constexpr float FLOOD_REACH = 15000.0f;
// The flood stops when this list is full, so its size limits the picture as the node budget does.
constexpr INT32 FLOOD_OPEN_LIST = 8 * INT32(ASTAR_NODE_BUDGET);
constexpr float FLOOR_SEARCH_ABOVE = 500.0f;
constexpr float FLOOD_APEX = 125.0f;
constexpr float FLOOD_HALF_BASE = 62.5f;

// The waypoint figures and the link bars.
constexpr float FIGURE_APEX = 250.0f;
// Half-base times horizontal scale gives 125 x 4 = 500 units per radius class, the same 500 that
// the corridor tests use for a waypoint's half-width. Changing either number makes the figures
// misstate the corridor.
constexpr float FIGURE_HALF_BASE = 125.0f;
constexpr float FIGURE_SCALE_XZ = 4.0f;
constexpr float FIGURE_SCALE_Y = 0.5f;
constexpr float FIGURE_RAISE = 500.0f;
// Bars run 50 units above the base of the figures they join.
constexpr float BAR_RAISE = 550.0f;
// Used twice in a bar's cross-section: as the offset to each side and as the height of its ridge.
constexpr float BAR_HALF_WIDTH = 25.0f;

// The module's memory of the last flood: the cell it ran from (0: none).
UINT32 s_ulLastFloodKey = 0;

const Vector3 BLACK{0, 0, 0}, WHITE{1, 1, 1}, RED{1, 0, 0}, GREEN{0, 1, 0}, BLUE{0, 0, 1},
    YELLOW{1, 1, 0}, MAGENTA{1, 0, 1}, CYAN{0, 1, 1};

// A figure's triangles: apex A, base corners B to E.
constexpr INT32 FIGURE_TRIANGLES[PD_FIGURE_POLYGONS][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4},
                                                           {0, 4, 1}, {1, 4, 3}, {1, 3, 2}};
// A bar's triangles: P, Q, R round one end, S, T, U round the other.
constexpr INT32 BAR_TRIANGLES[PD_BAR_POLYGONS][3] = {{0, 1, 3}, {1, 2, 4}, {2, 0, 5},
                                                     {4, 3, 1}, {5, 4, 2}, {3, 5, 0}};
// The base corners of a figure, in the order B to E.
constexpr float BASE_CORNERS[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};

float Distance(const Vector3& a, const Vector3& b)
{
    const Vector3 d = a - b;
    return d.Length();
}

void SetTriangle(srPolyVertex& p, INT32 a, INT32 b, INT32 c)
{
    p.v[0] = a;
    p.v[1] = b;
    p.v[2] = c;
}

void AddMessage(const char16_t* wzText)
{
    GetMainScreenServices().MGSTextBoxAddMessage(MESSAGE_PALETTE, wzText, -1, -1, false);
}

// Accepts null, because the display node is created only when a display first needs it.
void ShowNode(srNode* pNode, bool fShow)
{
    if (pNode == nullptr)
        return;
    if (fShow)
        pNode->clearFlag(SR_NODE_HIDDEN);
    else
    {
        pNode->setFlag(SR_NODE_HIDDEN);
        pNode->setFlag(SR_NODE_NO_CHILDREN);
    }
}

// The vertex and polygon arrays are rewritten in place, so the model has to be told that geometry,
// colours and bounds are out of date. Both mesh writers end with this call.
void NotifyChanged(srMeshModel* pModel)
{
    pModel->setChanged(SR_MODEL_NOTIFY | SR_MODEL_GEOMETRY_CHANGED | SR_MODEL_COLORS_CHANGED |
                       SR_MODEL_BOUNDS_DIRTY);
}

dvMeshModel* DisplayModel(dvModelInstance* pNode)
{
    return pNode != nullptr ? pNode->GetMeshModel() : nullptr;
}

// The point snapped to the floor the octree finds from 500 units above it;
// unchanged where none is found.
Vector3 SnapToFloor(const Vector3& p)
{
    Vector3 probe = p;
    if (gpOctree == nullptr)
        return probe;
    bool fFound = false;
    // Only the height is taken from the octree; x and z stay as given, so the point remains in its
    // cell.
    const float y = gpOctree->GetFloorHeight(probe, &fFound, false, FLOOR_SEARCH_ABOVE);
    Vector3 out = p;
    if (fFound)
        out.y = y;
    return out;
}

// The colour of a flood or search node: the first rule that matches.
Vector3 SearchNodeColour(UINT16 usFlags)
{
    // The order decides for nodes with several flags: a blocked node that also touches a
    // conditional path comes out black, not blue. The flood gives the neighbours it adds no flags
    // but these two, so they show black, blue or green.
    if (usFlags & SN_ENTERED_BLOCKED)
        return BLACK;
    if (usFlags & SN_NO_SIGHT)
        return MAGENTA;
    if (usFlags & SN_ON_ROUTE)
        return WHITE;
    if (usFlags & SN_BLOCKED)
        return RED;
    if (usFlags & SN_AVOIDED)
        return YELLOW;
    if (usFlags & SN_CONDITIONAL)
        return BLUE;
    return GREEN;
}

// One half of a link bar: the link's kind in that direction.
Vector3 LinkColour(const WayPtLink* pLink)
{
    // No link in this direction. A one-way connection therefore shows one black half.
    if (pLink == nullptr)
        return BLACK;
    if (pLink->ulFlags & LINK_TELEPORTAL)
        return MAGENTA;
    if (pLink->ulFlags & (LINK_BLOCKED | LINK_CONDITIONAL))
        return RED;
    if (pLink->ulFlags & LINK_NO_COLLIDE)
        return CYAN;
    return WHITE;
}

void PutColour(srVector3T<float>* pColours, INT32 v, const Vector3& c)
{
    pColours[v] = srVector3T<float>(c.x, c.y, c.z);
}
} // namespace

// ---- the display mesh --------------------------------------------------------------

dvModelInstance* CreateWayPointMesh()
{
    // The mesh is made once at full size. Later updates write positions and colours into it and
    // choose which polygons are active, so nothing is allocated while a display runs. Returns null
    // when the model or its instance cannot be made.
    dvMeshModel* pModel = ConstructMeshObject(PD_POLYGONS, PD_VERTICES);
    if (pModel == nullptr)
    {
        srAssertFail("pstMeshModel", __FILE__, __LINE__,
                     "CreateWayPointMesh::Read -- Could not create pstMeshModel.\n");
        return nullptr;
    }
    pModel->setName(PD_MESH_NAME);
    srPolyVertex* pPolys = pModel->getPolyVertex();
    // Figure f owns a fixed block of vertices and polygons. With an apex and four corners, figure
    // 2 starts at vertex 10 and its first triangle is 10, 11, 12.
    for (INT32 f = 0; f < PD_FIGURES; ++f)
        for (INT32 t = 0; t < PD_FIGURE_POLYGONS; ++t)
        {
            const INT32* tri = FIGURE_TRIANGLES[t];
            const INT32 v = f * PD_FIGURE_VERTICES;
            SetTriangle(pPolys[f * PD_FIGURE_POLYGONS + t], v + tri[0], v + tri[1], v + tri[2]);
        }
    // Bars follow the figures in both arrays, each with three vertices at either end.
    for (INT32 b = 0; b < PD_BARS; ++b)
        for (INT32 t = 0; t < PD_BAR_POLYGONS; ++t)
        {
            const INT32* tri = BAR_TRIANGLES[t];
            const INT32 v = PD_FIRST_BAR_VERTEX + b * PD_BAR_VERTICES;
            SetTriangle(pPolys[PD_FIRST_BAR_POLYGON + b * PD_BAR_POLYGONS + t], v + tri[0],
                        v + tri[1], v + tri[2]);
        }
    // Each vertex indexes its own shade entry, so that figures can be coloured independently. The
    // table may be missing, in which case this step is skipped.
    if (INT32* piShade = pModel->createShadeIndexTable())
        for (INT32 v = 0; v < PD_VERTICES; ++v)
            piShade[v] = v;
    srVector3T<float>* pDIG = pModel->getVertexDIG();
    srVector3T<float>* pColours = pModel->getVertexColors(0);
    // Starting colours for the figure vertices only: the first figure red, the rest blue. Bars get
    // theirs when WriteBar places them.
    for (INT32 v = 0; v < PD_FIRST_BAR_VERTEX; ++v)
    {
        const srVector3T<float> c =
            v < PD_FIGURE_VERTICES ? srVector3T<float>(1, 0, 0) : srVector3T<float>(0, 0, 1);
        pDIG[v] = c;
        pColours[v] = c;
    }
    pModel->ClearMeshFlags(DV_MESH_SEE_THROUGH);
    UINT32 uiShader = 0;
    InitRenderFlags(&uiShader);
    pModel->setShader(uiShader);
    // The figures move every frame: the device never culls the mesh by bounds.
    pModel->setCullFlags(SR_CULL_NO_BOX | SR_CULL_NO_SPHERE);
    // The vertices have no positions yet, so no polygon is active until an update has written
    // some.
    pModel->setActivePolygonCount(0);

    dvModelInstance* pNode = DV_CreateInstance(pModel);
    if (pNode == nullptr)
    {
        // No instance took the model over, so it is released here.
        delete pModel;
        srAssertFail("m_pPathModelInstance", __FILE__, __LINE__,
                     "CreateWayPointMesh -- Could not create pstModelInstance.\n");
        return nullptr;
    }
    pNode->setName(PD_MESH_NAME);
    pNode->setIlluminationValue(RENDER_VALUE);
    pNode->setFlag(NODE_FLAG_ATTACHED);
    // The node starts hidden; UpdatePathDisplays shows it once there is something to draw.
    pNode->setFlag(SR_NODE_HIDDEN);
    return pNode;
}

// ---- switching the displays ---------------------------------------------------------

void Pathing::CycleDisplays()
{
    // Waypoint 0 stands for none, so a count of 1 means there is nothing to show. The reached set
    // must have been sized as well, since the waypoint display draws from it.
    const bool fWayPointsExist = m_ulNumWayPoints > 1 && m_ReachedSet.NumBits() > 0;
    // The cycle is off, waypoints, path nodes, off. Without waypoints this step is passed over and
    // the cycle is off, path nodes, off.
    if (!m_fWayPointDisplay && !m_fPathNodeDisplay && fWayPointsExist)
    {
        m_fWayPointDisplay = 1;
        AddMessage(u"Turned on waypoint display");
    }
    else if (!m_fPathNodeDisplay)
    {
        m_fWayPointDisplay = 0;
        m_fPathNodeDisplay = 1;
        AddMessage(u"Switched to pathnode display");
    }
    else
    {
        m_fWayPointDisplay = m_fPathNodeDisplay = 0;
        AddMessage(u"Turned off all pathing displays");
    }
    InvalidateVisibility();
}

// Makes the next displayed flood run even if the viewer is still in the cell of the last one.
void Pathing::ForgetFloodCell()
{
    s_ulLastFloodKey = 0;
}

namespace
{
// Creates the display node when missing and hangs it under the level's scene.
dvModelInstance* EnsureDisplayNode(dvModelInstance*& pNode)
{
    // The pointer is taken by reference, so the new node lands in the caller's member, and the
    // added reference keeps it alive there.
    if (pNode == nullptr)
    {
        pNode = CreateWayPointMesh();
        if (pNode == nullptr)
            return nullptr;
        pNode->addReference();
    }
    // Tested on each call, not only at creation, so a node that has lost its parent is hung up
    // again. Without a scene it stays unattached and is still returned.
    if (pNode->getParent() == nullptr)
        if (srScene* pScene = WorldScene(GetWorld()))
            pNode->setParent(pScene, 1);
    pNode->setFlag(NODE_FLAG_ATTACHED);
    return pNode;
}
} // namespace

void Pathing::UpdatePathDisplays(const Vector3& position, const Vector3& viewDirection)
{
    if (!m_fWayPointDisplay && !m_fPathNodeDisplay)
    {
        // With the display argument false this only forgets the last flooded cell, so switching
        // the node display on later floods afresh.
        FloodFromPoint(position.x, position.y, position.z, false);
        ShowNode(m_pPathModelInstance, false);
        return;
    }
    const Vector3 p = SnapToFloor(position);
    if (!m_fWayPointDisplay)
    {
        // The node has to exist before the flood. The flood remembers its cell before it builds
        // the mesh, so without a model the picture would stay empty until the viewer changed cell.
        if (EnsureDisplayNode(m_pPathModelInstance) == nullptr)
            return;
        FloodFromPoint(p.x, p.y, p.z, true);
        ShowNode(m_pPathModelInstance, true);
        return;
    }
    SelectWayPoints(p, viewDirection);
    // When no waypoint is gathered the mesh is not rebuilt, and the node is hidden with its old
    // contents.
    if (GatherWalkableWayPts(p) != 0 && UpdateWayPointMesh() != nullptr)
        ShowNode(m_pPathModelInstance, true);
    else
        ShowNode(m_pPathModelInstance, false);
}

// ---- the path-node flood -------------------------------------------------------------

void Pathing::FloodFromPoint(float x, float y, float z, bool fDisplay)
{
    // Leaving real-time navigation also drops the remembered cell, so the flood runs anew when it
    // returns.
    if (!fDisplay || !gfNavRealTime)
    {
        s_ulLastFloodKey = 0;
        return;
    }
    const Vector3 origin(x, y, z);
    const UINT32 key = KeyOf(origin);
    // The flood runs once per cell, not per frame. While the viewer stays in the cell the figures
    // keep the state they were drawn with, even if a door has changed since.
    if (key == s_ulLastFloodKey)
        return;
    s_ulLastFloodKey = key;

    // The flood borrows the search map, node pool and open list that path searches use, and resets
    // them first. Results of an earlier search that are still held there are lost.
    m_pSearchMap.Clear();
    m_ulSearchNodesUsed = 0;
    // The list is only replaced when it is missing or too small; otherwise it is reused and just
    // emptied.
    if (!m_pOpenList.pHeap || m_pOpenList.pHeap->maxheapsize < FLOOD_OPEN_LIST)
        CreateOpenList(FLOOD_OPEN_LIST);
    dvHeap& open = *m_pOpenList.pHeap;
    open.heapsize = 0;

    const UINT32 start = NewSearchNode();
    {
        SearchNode& s = Node(start);
        s.usCellX = UINT16(CellColumn(x));
        s.usCellZ = UINT16(CellRow(z));
        // Levels are stored unsigned, so a point below level 0 is clamped instead of wrapping to a
        // huge level.
        s.usLevel = UINT16(std::max(0, LevelOf(y)));
        s.vPosition = origin;
        m_pSearchMap.Insert(key, HashValue(start));
    }
    // The start goes through the open list like any other node, at cost 0. Index 0 means no node,
    // which is what ends the loop below.
    open.Insert({start, 0});
    m_pOpenList.ulCurrent = open.RemoveTop().ulItem;

    const INT64 band = m_sLevelBand;
    bool fFull = false;
    // The budget is tested between expansions, so the last one may hand out more nodes than the
    // budget. BuildFloodMesh limits the number drawn for that reason.
    while (m_pOpenList.ulCurrent != 0 && m_ulSearchNodesUsed < FLOOD_NODE_BUDGET && !fFull)
    {
        const UINT32 current = m_pOpenList.ulCurrent;
        const SearchNode c = Node(current);
        for (INT32 d = 0; d < INT32(PATH_DIRECTIONS) && !fFull; ++d)
        {
            UINT32 cx = c.usCellX, cz = c.usCellZ;
            StepCellInDirection(cx, cz, d);
            const UINT32 nkey = PathNodeKey(cx, cz);
            // A cell already entered is skipped whole, whatever level it was reached on. The test
            // stands outside the node loop, so all fitting levels of a new cell are added in the
            // same visit.
            if (m_pSearchMap.Find(nkey) != nullptr)
                continue;
            for (INT32 i = m_pNodeMap.FindFirst(nkey); i >= 0 && !fFull;
                 i = m_pNodeMap.FindNext(nkey, i))
            {
                const UINT32 v = UINT32(m_pNodeMap.Entries()[i].value);
                // Signed 64-bit arithmetic keeps a step down negative. With a band of 3,
                // differences from -2 to 2 pass.
                const INT64 dl = INT64(PathNodeLevel(v)) - INT64(c.usLevel);
                if (!(-band < dl && dl < band))
                    continue;
                const Vector3 at = NodePosition(cx, cz, PathNodeLevel(v));
                const float flDistance = Distance(at, origin);
                if (!(flDistance < FLOOD_REACH))
                    continue; // handed out and dropped again: nothing is kept
                const UINT32 ni = NewSearchNode();
                SearchNode& N = Node(ni);
                // A blocked node is marked but still queued, so the flood spreads through closed
                // doors and shows what lies behind them.
                N.usFlags = (v & PN_BLOCKED) ? SN_ENTERED_BLOCKED : 0;
                if (v & PN_TOUCHES_CONDITIONAL)
                    N.usFlags |= SN_CONDITIONAL;
                N.usCellX = UINT16(cx);
                N.usCellZ = UINT16(cz);
                N.usLevel = UINT16(PathNodeLevel(v));
                N.usParent = UINT16(current);
                N.vPosition = at;
                // The distance is measured straight from the origin, not along the cells walked.
                // The open list gets it cut to whole units: 812.7 is queued as 812.
                N.flF = flDistance;
                m_pSearchMap.Insert(nkey, HashValue(ni));
                // The node is already in the map and will be drawn; only the spreading stops.
                if (open.heapsize >= open.maxheapsize)
                    fFull = true;
                else
                    open.Insert({ni, UINT32(flDistance)});
            }
        }
        CloseAndTakeNext(current);
        // An index beyond the nodes handed out cannot be followed: it is reported and the flood
        // ends, keeping what it has found.
        if (m_pOpenList.ulCurrent > m_ulSearchNodesUsed)
        {
            srAssertFail(
                "(ulBestNode <= m_ulSearchNodesUsed)", __FILE__, __LINE__,
                FormatString("A*, Invalid node index %d from Queue", INT32(m_pOpenList.ulCurrent)));
            m_pOpenList.ulCurrent = 0;
        }
    }
    // The mesh is built however the loop ended, so a full list or a spent budget still shows the
    // nodes reached.
    BuildFloodMesh();
}

void Pathing::BuildFloodMesh()
{
    dvMeshModel* pModel = DisplayModel(m_pPathModelInstance);
    if (pModel == nullptr)
        return;
    srVertLoc* pLoc = pModel->getVertexLoc();
    srVector3T<float>* pColours = pModel->getVertexColors(0);
    srPolyVertex* pPolys = pModel->getPolyVertex();
    // Search nodes 1 .. n - 1; beacon k draws node k + 1.
    const INT32 iBeacons = std::max(0, INT32(std::min(m_ulSearchNodesUsed, FLOOD_NODE_BUDGET)) - 1);
    // The active list holds the indices of the polygons to draw. It may come back null, so each
    // write to it is guarded.
    INT32* piActive = pModel->setActivePolygonCount(iBeacons * PD_FLOOD_POLYGONS);
    for (INT32 k = 0; k < iBeacons; ++k)
    {
        const SearchNode& n = Node(UINT32(k) + 1);
        const INT32 v = PD_FIRST_FLOOD_VERTEX + k * PD_FIGURE_VERTICES;
        const Vector3& at = n.vPosition;
        // A small pyramid standing on the node: for a node at height 200 the apex is at 325, and
        // the base reaches 62.5 units to each side.
        pLoc[v] = srVertLoc(at.x, at.y + FLOOD_APEX, at.z);
        for (INT32 c = 0; c < 4; ++c)
            pLoc[v + 1 + c] = srVertLoc(at.x + BASE_CORNERS[c][0] * FLOOD_HALF_BASE, at.y,
                                        at.z + BASE_CORNERS[c][1] * FLOOD_HALF_BASE);
        const Vector3 colour = SearchNodeColour(n.usFlags);
        for (INT32 c = 0; c < PD_FIGURE_VERTICES; ++c)
            PutColour(pColours, v + c, colour);
        // The figure table lists the four sides before the two base triangles, so a count below
        // six leaves out the base first.
        for (INT32 t = 0; t < PD_FLOOD_POLYGONS; ++t)
        {
            const INT32 p = PD_FIRST_FLOOD_POLYGON + k * PD_FLOOD_POLYGONS + t;
            const INT32* tri = FIGURE_TRIANGLES[t];
            // The indices are written again for each flood, because these polygon slots overlap
            // those that WriteBar fills for the waypoint display.
            SetTriangle(pPolys[p], v + tri[0], v + tri[1], v + tri[2]);
            if (piActive != nullptr)
                piActive[k * PD_FLOOD_POLYGONS + t] = p;
        }
    }
    NotifyChanged(pModel);
}

// ---- the waypoint display -------------------------------------------------------------

void Pathing::WayPointColour(UINT16 w, Vector3& colour) const
{
    // The first match wins: a closed waypoint stays black even when it is selected or the target.
    // The tests against 0 keep "none selected" and "no target" from matching waypoint 0.
    if (w < m_pWayPoints.size() && (m_pWayPoints[w].usFlags & WP_CLOSED))
        colour = BLACK;
    else if (w != 0 && w == SelectedWayPoint())
        colour = YELLOW;
    else if (w != 0 && w == m_usTargetWayPt)
        colour = m_fTargetReachable ? GREEN : RED;
    else
        colour = BLUE;
}

void Pathing::WriteFigure(INT32 iFigure, const Vector3& at, float flScaleXZ, float flScaleY,
                          const Vector3& colour)
{
    // Not checked for null here: UpdateWayPointMesh has made sure of the model before it writes
    // figures or bars.
    dvMeshModel* pModel = DisplayModel(m_pPathModelInstance);
    srVertLoc* pLoc = pModel->getVertexLoc();
    srVector3T<float>* pColours = pModel->getVertexColors(0);
    const INT32 v = iFigure * PD_FIGURE_VERTICES;
    const float y = at.y + FIGURE_RAISE;
    // For radius class 2 the scales are 8 and 1: the base reaches 1000 units to each side, and the
    // apex stands 250 above the raised base.
    pLoc[v] = srVertLoc(at.x, y + FIGURE_APEX * flScaleY, at.z);
    for (INT32 c = 0; c < 4; ++c)
        pLoc[v + 1 + c] = srVertLoc(at.x + BASE_CORNERS[c][0] * FIGURE_HALF_BASE * flScaleXZ, y,
                                    at.z + BASE_CORNERS[c][1] * FIGURE_HALF_BASE * flScaleXZ);
    for (INT32 c = 0; c < PD_FIGURE_VERTICES; ++c)
        PutColour(pColours, v + c, colour);
}

// Draws one bar for both directions between two waypoints. The half at usFrom shows the link going
// out, the half at usTo the link coming back.
void Pathing::WriteBar(INT32 iBar, UINT16 usFrom, UINT16 usTo)
{
    dvMeshModel* pModel = DisplayModel(m_pPathModelInstance);
    srVertLoc* pLoc = pModel->getVertexLoc();
    srVector3T<float>* pColours = pModel->getVertexColors(0);
    srPolyVertex* pPolys = pModel->getPolyVertex();
    const Vector3& a = m_pWayPoints[usFrom].vPosition;
    const Vector3& b = m_pWayPoints[usTo].vPosition;
    // The side of the line between them, in the horizontal plane.
    float sx = -(b.z - a.z), sz = b.x - a.x;
    const float len = std::sqrt(sx * sx + sz * sz);
    if (len > 0)
    {
        sx = sx / len * BAR_HALF_WIDTH;
        sz = sz / len * BAR_HALF_WIDTH;
    }
    else
        sx = BAR_HALF_WIDTH;
    const INT32 v = PD_FIRST_BAR_VERTEX + iBar * PD_BAR_VERTICES;
    const Vector3* ends[2] = {&a, &b};
    for (INT32 e = 0; e < 2; ++e)
    {
        const Vector3& at = *ends[e];
        const float y = at.y + BAR_RAISE;
        // Each end is a triangle: two corners at the sides and a ridge 25 units above them. The
        // first end takes vertices 0 to 2, the second 3 to 5, as the triangle table expects.
        pLoc[v + 3 * e] = srVertLoc(at.x + sx, y, at.z + sz);
        pLoc[v + 3 * e + 1] = srVertLoc(at.x - sx, y, at.z - sz);
        pLoc[v + 3 * e + 2] = srVertLoc(at.x, y + BAR_HALF_WIDTH, at.z);
    }
    // FindLink gives 0 for no link, which becomes a null pointer here and a black half.
    const UINT16 usOut = FindLink(usFrom, usTo), usIn = FindLink(usTo, usFrom);
    const Vector3 outward = LinkColour(usOut ? &m_pWayPtLinks[usOut] : nullptr);
    const Vector3 inward = LinkColour(usIn ? &m_pWayPtLinks[usIn] : nullptr);
    for (INT32 c = 0; c < 3; ++c)
    {
        PutColour(pColours, v + c, outward);
        PutColour(pColours, v + 3 + c, inward);
    }
    // The flood may have written its own triangles here.
    for (INT32 t = 0; t < PD_BAR_POLYGONS; ++t)
    {
        const INT32* tri = BAR_TRIANGLES[t];
        SetTriangle(pPolys[PD_FIRST_BAR_POLYGON + iBar * PD_BAR_POLYGONS + t], v + tri[0],
                    v + tri[1], v + tri[2]);
    }
}

// Refills the shared mesh from the reached waypoints and their links. Returns null when there is
// no node or model, and the caller then hides the display.
dvModelInstance* Pathing::UpdateWayPointMesh()
{
    if (EnsureDisplayNode(m_pPathModelInstance) == nullptr)
        return nullptr;
    dvMeshModel* pModel = DisplayModel(m_pPathModelInstance);
    if (pModel == nullptr)
        return nullptr;
    // The closed set serves here as the record of figures already drawn, since one waypoint can
    // come up both on its own and as the far end of several links.
    m_ClosedSet.ClearAll();
    INT32 iFigures = 0, iBars = 0;
    const auto figure = [&](UINT16 w)
    {
        // The limit is tested first, so a waypoint refused for lack of room is not marked as
        // drawn.
        if (iFigures >= PD_MAX_WAYPOINT_BEACONS || m_ClosedSet.TestAndSet(w))
            return;
        const WayPoint& wp = m_pWayPoints[w];
        const float flClass = float((wp.usFlags & WP_RADIUS_MASK) >> WP_RADIUS_SHIFT);
        // A teleportal has radius class 0: it is drawn at class 1 so that it shows.
        const float flSize = std::max(flClass, 1.0f);
        Vector3 colour;
        WayPointColour(w, colour);
        // Mixed halfway to white, so a teleportal stands out while its state stays readable: blue
        // (0, 0, 1) becomes (0.5, 0.5, 1).
        if (wp.usFlags & WP_TELEPORTAL)
            colour = Vector3((colour.x + 1) / 2, (colour.y + 1) / 2, (colour.z + 1) / 2);
        WriteFigure(iFigures++, wp.vPosition, FIGURE_SCALE_XZ * flSize, FIGURE_SCALE_Y * flSize,
                    colour);
    };
    // Bounded by both the waypoint count and the size of the reached set, as the two are indexed
    // with the same number.
    const UINT32 ulShown = std::min<UINT32>(m_ulNumWayPoints, m_ReachedSet.NumBits());
    for (UINT32 w = 1; w < ulShown && iFigures < PD_MAX_WAYPOINT_BEACONS; ++w)
    {
        if (!m_ReachedSet.Test(w) || m_pWayPoints[w].usNumber == 0)
            continue;
        figure(UINT16(w));
        // The links leaving a waypoint form a chain through usNext that ends at 0. Bars stop at
        // their own limit, while further waypoints still get figures.
        for (UINT16 j = m_pWayPoints[w].usFirstLink; j != 0 && iBars < PD_BARS;
             j = m_pWayPtLinks[j].usNext)
        {
            const UINT16 x = m_pWayPtLinks[j].usTo;
            if (x == 0 || x >= m_ulNumWayPoints)
                continue;
            // With waypoint 9 linked to a reached waypoint 4, the bar is skipped if 4 also links
            // back to 9. If the link is one-way, 4 did not draw it and it is drawn now.
            const bool fShown = x < ulShown && m_ReachedSet.Test(x);
            // Drawn already from the other end.
            if (fShown && x < w && FindLink(x, UINT16(w)) != 0)
                continue;
            // A far end that is not reached gets no turn of its own in the outer loop, so its
            // figure is drawn here with the bar.
            if (!fShown)
                figure(x);
            WriteBar(iBars++, UINT16(w), x);
        }
    }
    // One factor serves both kinds because the figure and bar tables have six triangles each: 3
    // figures and 2 bars make 30. If either count changes, this product must be split.
    INT32* piActive = pModel->setActivePolygonCount((iFigures + iBars) * PD_FIGURE_POLYGONS);
    if (piActive != nullptr)
    {
        INT32 k = 0;
        // Figures fill their slots from 0 without gaps, and bars do so from their own first slot,
        // so two plain runs of indices cover everything written.
        for (INT32 p = 0; p < iFigures * PD_FIGURE_POLYGONS; ++p)
            piActive[k++] = p;
        for (INT32 p = 0; p < iBars * PD_BAR_POLYGONS; ++p)
            piActive[k++] = PD_FIRST_BAR_POLYGON + p;
    }
    NotifyChanged(pModel);
    return m_pPathModelInstance;
}
