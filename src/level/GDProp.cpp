/*
 * Turns a prop's model into world-space collision triangles and tells the pathfinder whether the
 * prop stands settled, is moving or can be opened as a door. The constructor looks up the prop's
 * path record by name, collects the waypoints and links its cell box touches, and then runs the
 * first Update. Each Update rebuilds the triangles from the node's current matrices, reports the
 * state to pathing and has the items on the prop look for a floor again. A path id of 0 means
 * pathing doesn't know the prop, and the pathing steps are skipped.
 */
#include "level/GDProp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "game/ItemManager.h"
#include "level/Prop.h"
#include "level/Trigger.h"
#include "render/dvMeshModel.h"
#include "render/dvModelInstance.h"
#include "sr/srNode.h"
#include "world/OctNode.h"
#include "world/Pathing.h"

namespace
{
constexpr UINT32 SURFACE_BASE_FLAGS = 2048;
constexpr UINT32 SURFACE_FROM_TRANSFORM_MESH = 0x8000;
constexpr UINT32 MESH_MODEL_FLAG = 0x1;
// For a unit normal, 0.5 is a slope of 60 degrees from level and 0.75 one of about 41 degrees.
constexpr float FLOOR_NORMAL_Y = 0.5f;
constexpr float FLAT_FLOOR_Y = 0.75f;
constexpr float PROP_SURFACE_VALUE = 500.0f;


// Ties go to x, then y, so a zero normal gives 0. For (0.2, -0.9, 0.3) the result is 1. The index
// goes straight into the low bits of the surface flags.
UINT32 LargestAxis(const Vector3& n)
{
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ax >= ay && ax >= az)
        return 0;
    return ay >= az ? 1 : 2;
}

// The mesh models a node shows: its own, or its children's.
template <class Visit> void ForEachMesh(srNode* pNode, Visit&& visit)
{
    auto visitNode = [&](srNode* p)
    {
        if (p == nullptr || !p->isKindOf(dvModelInstance::CLASS_ID))
            return;
        const srPlacement world = p->getWorldSpaceMatrix();
        for (dvMeshModel* pMesh = static_cast<dvModelInstance*>(p)->GetMeshModel();
             pMesh != nullptr; pMesh = pMesh->GetNext())
            visit(*pMesh, world);
    };
    visitNode(pNode);
    // Goes one level down only; grandchildren are not visited.
    if (pNode != nullptr)
        for (srNode* pChild = pNode->getFirstChild(); pChild; pChild = pChild->getNextSibling())
            visitNode(pChild);
}

// Both ends are excluded. With whole cell numbers, passing lo - 1 and hi + 1 therefore accepts
// exactly lo to hi, while fractional crossings up to a cell outside also count.
bool Strictly(float v, float lo, float hi)
{
    return v > lo && v < hi;
}
} // namespace

void AppendGrowing(std::vector<UINT16>* pList, UINT16* pusCount, UINT16 usValue)
{
    // The vector grows a whole step at a time and its tail is zero padding, so its size is not the
    // number of entries; only the separate count tells how many are valid.
    if (*pusCount % GDPROP_LIST_STEP == 0)
        pList->resize(size_t(*pusCount) + GDPROP_LIST_STEP, 0);
    (*pList)[*pusCount] = usValue;
    ++*pusCount;
}

GDProp::GDProp() = default;

GDProp::GDProp(srNode* pNode, const char* zName, INT32 iFrame, UINT8 ubA, UINT8 ubB)
{
    if (gpPathing != nullptr && zName != nullptr)
    {
        float aflRange[2] = {0.0f, 0.0f};
        // This fills the cell box that both callbacks below test against, so it has to come before
        // the registrations.
        m_ulPathId = gpPathing->FindConditionalByName(zName, m_ausCellBox, aflRange);
        if (m_ulPathId != 0)
        {
            // The two heights found go into slots 0 and 2; slot 1 is the middle height, which
            // GetWaypointBox fills in.
            m_aflHeightRange[0] = aflRange[0];
            m_aflHeightRange[2] = aflRange[1];
            gpPathing->RegisterConditionalWayPts([this](UINT16 usWayPt, UINT32 cx, UINT32 cz)
                                                 { CheckConditionalWayPt(usWayPt, cx, cz); });
            gpPathing->RegisterConditionalLinks(
                [this](UINT16 usLink, UINT32 ax, UINT32 az, UINT32 bx, UINT32 bz)
                { CheckConditionalWayPtLink(usLink, ax, az, bx, bz); });
        }
    }
    Update(pNode, true, iFrame, ubA, ubB);
}

GDProp::~GDProp() = default;

// Works in two passes over the same meshes: the first counts so the arrays can be sized, the
// second fills them.
void GDProp::BuildSurfaces(srNode* pNode, UINT8 ubA, UINT8 ubB)
{
    INT32 iTriangles = 0, iVertices = 0;
    ForEachMesh(pNode,
                [&](dvMeshModel& mesh, const srPlacement&)
                {
                    // The filling pass must skip exactly the same meshes, or its indices would run
                    // past the arrays sized from these totals.
                    if (mesh.getVertexLoc() == nullptr || mesh.getPolyVertex() == nullptr)
                        return;
                    iTriangles += mesh.getPolygonCount();
                    iVertices += mesh.getVertexCount();
                });
    // A prop that merely moves keeps its counts, so its arrays are overwritten in place instead of
    // being allocated again.
    if (iTriangles != m_iSurfaceCount || iVertices != m_iVertexCount)
    {
        m_pGDSurfaces.assign(size_t(iTriangles), GDSurface{});
        m_pVertices.assign(size_t(iVertices), Vector3(0, 0, 0));
        m_iSurfaceCount = iTriangles;
        m_iVertexCount = iVertices;
    }
    INT32 iSurface = 0, iBase = 0;
    ForEachMesh(
        pNode,
        [&](dvMeshModel& mesh, const srPlacement& world)
        {
            const srVertLoc* pLoc = mesh.getVertexLoc();
            const srPolyVertex* pPolys = mesh.getPolyVertex();
            if (pLoc == nullptr || pPolys == nullptr)
                return;
            const INT32 iCount = mesh.getVertexCount();
            for (INT32 v = 0; v < iCount; ++v)
            {
                const srVector3T<double> p = world.apply(srVector3T<double>(pLoc[v]));
                m_pVertices[size_t(iBase + v)] = Vector3(float(p.x), float(p.y), float(p.z));
            }
            const bool fTransformMesh = (mesh.GetMeshFlags() & MESH_MODEL_FLAG) != 0;
            for (INT32 t = 0; t < mesh.getPolygonCount(); ++t, ++iSurface)
            {
                GDSurface s{};
                bool fValid = true;
                for (int c = 0; c < 3; ++c)
                {
                    // Once one corner is out of range, it and the later ones fall back to the
                    // mesh's first vertex. With a base of 8 and 8 vertices, corners 2, 99, 5
                    // become 10, 8, 8.
                    fValid = fValid && pPolys[t].v[c] >= 0 && pPolys[t].v[c] < iCount;
                    s.aiVertices[c] = iBase + (fValid ? pPolys[t].v[c] : 0);
                }
                s.iIndex = iSurface;
                GameData::SetupSurface(&s, m_pVertices.data());
                const bool fFloor = s.vNormal.y >= FLOOR_NORMAL_Y;
                s.ulFlags = SURFACE_BASE_FLAGS | LargestAxis(s.vNormal) |
                            (fTransformMesh ? SURFACE_FROM_TRANSFORM_MESH : 0) |
                            (fFloor ? GDS_FLOOR : 0);
                s.iPassValue = 0;
                s.ucAcoustics = ubA;
                s.ucFloorSound = ubB;
                s.flCollideDistance = PROP_SURFACE_VALUE;
                // A normal y of 0.9 gives full traction 1, 0.6 gives 0.6, and 0.4 is no floor and
                // gives 0.
                s.flTraction = fFloor ? (s.vNormal.y > FLAT_FLOOR_Y ? 1.0f : s.vNormal.y) : 0.0f;
                if (!fValid)
                {
                    // A corner outside the model makes a surface nothing hits.
                    s.vNormal = Vector3(0, 0, 0);
                    s.flPlaneD = 0.0f;
                }
                m_pGDSurfaces[size_t(iSurface)] = s;
            }
            // Corner numbers are local to their mesh, so the next mesh's start after the vertices
            // stored so far.
            iBase += iCount;
        });
}

// Returns 0 when there is no door, otherwise exactly one of the two door bits. A door that is
// already open counts as one that cannot be opened.
UINT32 GDProp::DoorBits(bool fRemember)
{
    if (m_pTrigger == nullptr)
        return 0;
    const DoorActionData* pDoor = m_pTrigger->Door();
    if (pDoor == nullptr)
        return 0;
    // The conditions under which Prop::TryDoor refuses.
    const bool fLockOrTrapSet =
        m_pTrigger->lock.iKind != LOCK_NONE && m_pTrigger->lock.fOpened == 0;
    const bool fCanOpen = !fLockOrTrapSet && (m_pTrigger->ulFlags & TF_ACTIVE) != 0 &&
                          (pDoor->ubFlags & (DOOR_OPEN | DOOR_NEEDS_KEY)) == 0;
    // Only SetTrigger asks for this, so the remembered flag tells how the door stood when the
    // trigger was attached; Update works the bits out afresh.
    if (fRemember)
    {
        m_usFlags |= GDPROP_DOOR_TRIGGER;
        m_usFlags = fCanOpen ? UINT16(m_usFlags | GDPROP_DOOR_OPENABLE)
                             : UINT16(m_usFlags & ~GDPROP_DOOR_OPENABLE);
    }
    return fCanOpen ? GDPROP_DOOR_CAN_OPEN : GDPROP_DOOR_CANNOT_OPEN;
}

void GDProp::Update(srNode* pNode, bool fSettled, INT32 iState, UINT8 ubA, UINT8 ubB)
{
    if (fSettled)
    {
        m_usFlags &= UINT16(~GDPROP_MOVING);
        m_usState = UINT16(iState);
    }
    else
        m_usFlags |= GDPROP_MOVING;
    // Has to run before the items are handled below, so that the surfaces already match the new
    // position.
    BuildSurfaces(pNode, ubA, ubB);
    if (m_ulPathId != 0 && gpPathing != nullptr)
    {
        if (fSettled)
        {
            const UINT32 uiDoorBits = DoorBits(false);
            gpPathing->SetConditionalPropFrame(m_ulPathId, m_ausCellBox, INT16(m_usState),
                                               uiDoorBits);
            // The waypoints and links this prop itself lists, found by the
            // line test at construction.
            gpPathing->CheckConditionalWayPtStatus(m_usWayPtCount, m_pusWayPts.data());
            gpPathing->CheckConditionalLinkStatus(m_usLinkCount, m_pusLinks.data());
        }
        else if (m_usState != GDPROP_NO_STATE)
        {
            m_usState = GDPROP_NO_STATE;
            gpPathing->SetConditionalPropFrame(m_ulPathId, nullptr, -1, 0);
        }
    }
    // Items ride on a moving prop or fall off it.
    for (ITEM_STRUCT* pItem : m_items)
        ItemNeedsFloor(pItem);
}

// The constructor's Update runs before a trigger can be attached, so the door bits are sent to
// pathing here.
void GDProp::SetTrigger(Trigger* pTrigger)
{
    m_pTrigger = pTrigger;
    const UINT32 uiBits = DoorBits(true);
    if (uiBits != 0 && m_ulPathId != 0 && gpPathing != nullptr)
        gpPathing->SetConditionalFlag(m_ulPathId, INT16(m_usState), uiBits);
}

bool GDProp::IsCellInBox(UINT32 uiCellX, UINT32 uiCellZ) const
{
    // The box is stored as min x, max x, min z, max z, with both ends inside.
    return uiCellX >= m_ausCellBox[0] && uiCellX <= m_ausCellBox[1] &&
           uiCellZ >= m_ausCellBox[2] && uiCellZ <= m_ausCellBox[3];
}

bool GDProp::CheckConditionalWayPt(UINT16 usWayPt, UINT32 uiCellX, UINT32 uiCellZ)
{
    if (!IsCellInBox(uiCellX, uiCellZ))
        return false;
    AppendGrowing(&m_pusWayPts, &m_usWayPtCount, usWayPt);
    return true;
}

// Follows the line through both end cells to the two box edges across its longer axis and checks
// the other coordinate there. For a box of x 10 to 12 and z 20 to 22, a link from (8, 21) to (14,
// 21) has z 21 at both edges, lies between 19 and 23, and is added.
bool GDProp::CheckConditionalWayPtLink(UINT16 usLink, UINT32 uiAX, UINT32 uiAZ, UINT32 uiBX,
                                       UINT32 uiBZ)
{
    const float ax = float(uiAX), az = float(uiAZ);
    const float dx = float(uiBX) - ax, dz = float(uiBZ) - az;
    const float minX = m_ausCellBox[0], maxX = m_ausCellBox[1];
    const float minZ = m_ausCellBox[2], maxZ = m_ausCellBox[3];
    bool fCrosses = false;
    if (dx == 0.0f && dz == 0.0f)
    {
        // Both ends in one cell: no line to follow, the cell itself counts.
        fCrosses = Strictly(ax, minX - 1, maxX + 1) && Strictly(az, minZ - 1, maxZ + 1);
    }
    else if (std::fabs(dx) > std::fabs(dz))
    {
        // Dividing by the longer difference keeps the slope within -1 and 1 and the divisor
        // nonzero; the case of both being zero is dealt with above.
        const float s = dz / dx;
        fCrosses = Strictly(az + s * (minX - ax), minZ - 1, maxZ + 1) ||
                   Strictly(az + s * (maxX - ax), minZ - 1, maxZ + 1);
    }
    else
    {
        const float s = dx / dz;
        fCrosses = Strictly(ax + s * (minZ - az), minX - 1, maxX + 1) ||
                   Strictly(ax + s * (maxZ - az), minX - 1, maxX + 1);
    }
    if (fCrosses)
        AppendGrowing(&m_pusLinks, &m_usLinkCount, usLink);
    return fCrosses;
}

// Measures the vertices of the last Update and also stores the box and height range in the prop,
// replacing the heights from the path lookup. Heights of 1 and 4 give a middle of 2.5. Without
// vertices the outputs are zero and the stored values stay as they were.
void GDProp::GetWaypointBox(Vector3* pMin, Vector3* pMax)
{
    if (m_pVertices.empty())
    {
        *pMin = *pMax = Vector3(0, 0, 0);
        return;
    }
    m_vMin = m_vMax = m_pVertices[0];
    for (const Vector3& v : m_pVertices)
        for (int a = 0; a < 3; ++a)
        {
            m_vMin[a] = std::min(m_vMin[a], v[a]);
            m_vMax[a] = std::max(m_vMax[a], v[a]);
        }
    m_aflHeightRange[0] = m_vMin.y;
    m_aflHeightRange[2] = m_vMax.y;
    m_aflHeightRange[1] = (m_vMin.y + m_vMax.y) / 2;
    *pMin = m_vMin;
    *pMax = m_vMax;
}

bool GDProp::TouchesBox(const Vector3& boxMin, const Vector3& boxMax) const
{
    // The overlap test takes the box as three minimums followed by three maximums.
    const float box[6] = {boxMin.x, boxMin.y, boxMin.z, boxMax.x, boxMax.y, boxMax.z};
    for (INT32 i = 0; i < m_iSurfaceCount; ++i)
    {
        const GDSurface& s = m_pGDSurfaces[size_t(i)];
        const Vector3 tri[3] = {m_pVertices[size_t(s.aiVertices[0])],
                                m_pVertices[size_t(s.aiVertices[1])],
                                m_pVertices[size_t(s.aiVertices[2])]};
        if (TriangleBoxOverlap(box, tri, &s.vNormal))
            return true;
    }
    return false;
}

// Adding an item twice has no effect, so Update handles it once. The list holds plain pointers
// that Update follows, so an item must be taken off before it is destroyed.
void GDProp::AddItem(ITEM_STRUCT* pItem)
{
    if (std::find(m_items.begin(), m_items.end(), pItem) == m_items.end())
        m_items.push_back(pItem);
}

void GDProp::RemoveItem(ITEM_STRUCT* pItem)
{
    // Keeps the order of the remaining items; an item not in the list changes nothing.
    m_items.erase(std::remove(m_items.begin(), m_items.end(), pItem), m_items.end());
}
