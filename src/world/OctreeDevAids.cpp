// The octree's developer aids: the check of the links between regions and
// sub-meshes, the camera's cell drawn as a box, the collision data shown in
// place of the level, and the way from the developer keys to the path
// displays and the waypoint editor.

#include <algorithm>
#include <cmath>

#include "platform/Format.h"
#include "render/3d.h"
#include "render/3dapi.h"
#include "render/Cursor3d.h"
#include "render/Video2.h"
#include "render/dvCube.h"
#include "render/dvMeshModel.h"
#include "render/dvModelInstance.h"
#include "services/InterfaceServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srModel.h"
#include "sr/srScene.h"
#include "world/GameData.h"
#include "world/Octree.h"
#include "world/PartyCamera.h"
#include "world/Pathing.h"

// Developer checks and editing helpers for a loaded octree, apart from its normal queries. The
// link check walks the stored tree from the root down to the auto-region level and compares each
// region cube with the bounds of the sub-mesh its node names. The collision view hides the level's
// meshes and shows one debug node in their place, which is built once and then kept until the view
// is forgotten. The waypoint commands take their point from a replaceable cursor source, put it on
// the floor and hand it to the path planner; without a planner they do nothing.
bool gfDrawCameraCell = false;

namespace
{
constexpr INT32 MAX_CHECK_DEPTH = 15;
constexpr UINT32 SUBMESH_MESH_INDEX_WORD = 1;
constexpr UINT32 SUBMESH_FLAGS_RESET = 0x38;
constexpr float EDITOR_FLOOR_RANGE = 500.0f;
constexpr INT32 GAME_DATA_VIEW_MEMBER = 2;
constexpr float EMPTY_BOX = 1e7f;
constexpr UINT32 CAMERA_CELL_COLOUR = 0xFF0000;

Vector3 The3DCursor()
{
    Vector3 position;
    Get3DCursorPosition(&position);
    return position;
}

// Never null, because the setter puts the default back for a null argument; CursorPosition can
// therefore call it untested.
CursorPositionSource s_pfnCursor = The3DCursor;

// An exact (0, 0, 0) is the cursor source's sign for "no cursor", so a real cursor at precisely
// that point is also taken as absent.
bool IsOrigin(const Vector3& v)
{
    return v.x == 0 && v.y == 0 && v.z == 0;
}

// Cubes that merely touch count as overlapping, since only a strict gap on some axis separates
// them: 0..10 and 10..20 overlap, 0..10 and 11..20 do not.
bool BoxesOverlap(const Vector3& aMin, const Vector3& aMax, const Vector3& bMin,
                  const Vector3& bMax)
{
    for (int i = 0; i < 3; ++i)
        if (aMin[i] > bMax[i] || bMin[i] > aMax[i])
            return false;
    return true;
}

} // namespace

void SetCursorPositionSource(CursorPositionSource pfnSource)
{
    s_pfnCursor = pfnSource != nullptr ? pfnSource : The3DCursor;
}

Vector3 CursorPosition()
{
    return s_pfnCursor();
}

// ---- region-mesh links ---------------------------------------------------------------

bool Octree::CheckRegionMeshLinks()
{
    OctNodeBox root{vOrigin, vOrigin + Vector3(fTreeSize, fTreeSize, fTreeSize), 0, OCT_ROOT_NODE};
    const UINT32 ulBad = CountBadRegionMeshLinks(root);
    if (ulBad == 0)
        return true;
    const WideString text = FormatToWideString(u" %d Bad Region-Mesh Links!", INT32(ulBad));
    GetInterfaceServices().ShowScreenMessage(text.c_str());
    return false;
}

// Recursive: the result is the sum over the node's subtree. A node or record number of 0 or beyond
// the table, or a mesh the world does not hold, counts as nothing wrong.
UINT32 Octree::CountBadRegionMeshLinks(const OctNodeBox& n)
{
    // Bounds the recursion if child numbers form a loop; a branch that gets this deep adds one bad
    // link.
    if (n.iDepth > MAX_CHECK_DEPTH)
        return 1;
    const size_t uiNodes = pNodes.size() / OCT_NODE_WORDS;
    if (n.ulNode == 0 || n.ulNode >= uiNodes)
        return 0;
    const UINT32* pNode = &pNodes[size_t(n.ulNode) * OCT_NODE_WORDS];
    // The nodes of the auto-region level name their region's sub-mesh.
    if (n.iDepth >= INT32(usAutoRegionBits))
    {
        const UINT32 ulRecord = pNode[0] >> OCT_NODE_SUBMESH_SHIFT;
        const size_t uiRecords = pSubMeshes.size() / OCT_SUBMESH_RECORD_WORDS;
        if (ulRecord == 0 || ulRecord >= uiRecords)
            return 0;
        World* pWorld = GetWorld();
        const UINT32 ulMesh =
            pSubMeshes[size_t(ulRecord) * OCT_SUBMESH_RECORD_WORDS + SUBMESH_MESH_INDEX_WORD];
        if (pWorld == nullptr || ulMesh >= pWorld->psrMeshes.size() ||
            pWorld->psrMeshes[ulMesh] == nullptr)
            return 0;
        srModelInstance* pInstance = pWorld->psrMeshes[ulMesh];
        // Starts inverted so that the first mesh box replaces both corners. A model without any
        // mesh keeps the inverted box, which overlaps no region cube in this range, and so counts
        // as bad.
        Vector3 lo(EMPTY_BOX, EMPTY_BOX, EMPTY_BOX), hi(-EMPTY_BOX, -EMPTY_BOX, -EMPTY_BOX);
        srModel* pModel = pInstance->getModel();
        for (dvMeshModel* pMesh = pModel != nullptr && pModel->isKindOf(DV_CLASS_MESH_MODEL)
                                      ? static_cast<dvMeshModel*>(pModel)
                                      : nullptr;
             pMesh != nullptr; pMesh = pMesh->GetNext())
        {
            srVector3T<float> bMin, bMax;
            pMesh->getBoundingBox(bMin, bMax);
            for (int i = 0; i < 3; ++i)
            {
                lo[i] = std::min(lo[i], bMin[i]);
                hi[i] = std::max(hi[i], bMax[i]);
            }
        }
        return BoxesOverlap(n.vMin, n.vMax, lo, hi) ? 0 : 1;
    }
    UINT32 ulCount = 0;
    const Vector3 half = (n.vMax - n.vMin) * 0.5f;
    for (UINT32 x = 0; x < 2; ++x)
        for (UINT32 y = 0; y < 2; ++y)
            for (UINT32 z = 0; z < 2; ++z)
            {
                // Word 0 holds the sub-mesh record number in its upper bits and words 1 to 8 the
                // children, with x the most significant: x = 1, y = 0, z = 1 is word 6, the child
                // in the upper x, lower y, upper z octant.
                const UINT32 ulChild = pNode[1 + 4 * x + 2 * y + z];
                if (ulChild == 0)
                    continue;
                OctNodeBox child;
                child.vMin = Vector3(n.vMin.x + half.x * float(x), n.vMin.y + half.y * float(y),
                                     n.vMin.z + half.z * float(z));
                child.vMax = child.vMin + half;
                child.iDepth = n.iDepth + 1;
                child.ulNode = ulChild;
                ulCount += CountBadRegionMeshLinks(child);
            }
    return ulCount;
}

// ---- the camera's cell ----------------------------------------------------------------

bool Octree::DrawCameraCell()
{
    if (fCellSize <= 0.0f)
        return true;
    Vector3 camera;
    GetGDCameraPosition(&camera);
    Vector3 corner;
    // Floor, not truncation, keeps cells right below the origin too: with origin 0 and cell size
    // 50, a camera at -10 gives -1 and the corner -50, where truncation would give 0.
    for (int a = 0; a < 3; ++a)
        corner[a] = vOrigin[a] + std::floor((camera[a] - vOrigin[a]) / fCellSize) * fCellSize;
    DrawBoxOutline(GetWorld(), corner, corner + Vector3(fCellSize, fCellSize, fCellSize),
                   CAMERA_CELL_COLOUR);
    return true;
}

// ---- the collision data in place of the level -------------------------------------------

void Octree::ToggleGameDataView(World* pWorld)
{
    if (pWorld == nullptr)
    {
        // Only the pointer is dropped, nothing is deleted, because the scene holds the node. The
        // next toggle then builds a new one.
        m_pGameDataViewNode = nullptr;
        fGameDataView = false;
        return;
    }
    if (fGameDataView)
    {
        SetNodeTreeHidden(m_pGameDataViewNode, true);
        // Nothing here unhides the sub-meshes that switching the view on has hidden; this only
        // requests a new visibility pass.
        fVisibilityPending = true;
        fGameDataView = false;
        InvalidateVisibility();
        return;
    }
    if (m_pGameDataViewNode == nullptr)
    {
        srNode* pNode = gpGameData != nullptr ? gpGameData->BuildDebugMesh() : nullptr;
        srScene* pScene = WorldScene(pWorld);
        // Without a mesh to show the level stays as it is.
        if (pNode == nullptr || pScene == nullptr)
            return;
        pNode->setParent(pScene, 1);
        SetChainMember(pNode, GAME_DATA_VIEW_MEMBER);
        m_pGameDataViewNode = pNode;
    }
    const size_t uiRecords = pSubMeshes.size() / OCT_SUBMESH_RECORD_WORDS;
    for (size_t i = 0; i < pWorld->psrMeshes.size(); ++i)
    {
        srModelInstance* pNode = pWorld->psrMeshes[i];
        if (pNode == nullptr)
            continue;
        if (pNode->isKindOf(DV_CLASS_MODEL_INSTANCE))
        {
            const INT32 iSubMesh = static_cast<dvModelInstance*>(pNode)->GetMultiMeshIndex();
            // Record 0 means "none", so sub-mesh k has record k + 1. An instance in world slot 7
            // with multi-mesh index 4 writes 7 into the mesh index word of record 5, the word the
            // link check reads.
            if (iSubMesh >= 0 && size_t(iSubMesh) + 1 < uiRecords)
                pSubMeshes[(size_t(iSubMesh) + 1) * OCT_SUBMESH_RECORD_WORDS +
                           SUBMESH_MESH_INDEX_WORD] = UINT32(i);
        }
        if (i + 1 < uiRecords)
            pSubMeshes[(i + 1) * OCT_SUBMESH_RECORD_WORDS] &= ~SUBMESH_FLAGS_RESET;
        SetNodeTreeHidden(pNode, true);
    }
    std::fill(m_pfRegsVisited.begin(), m_pfRegsVisited.end(), UINT8(0));
    SetNodeTreeHidden(m_pGameDataViewNode, false);
    fGameDataView = true;
}

// ---- the path displays and the waypoint editor -------------------------------------------

void Octree::CycleDisplays()
{
    if (pPathing != nullptr)
        pPathing->CycleDisplays();
}

void Octree::UpdatePathDisplays()
{
    if (pPathing == nullptr)
        return;
    const Vector3 cursor = CursorPosition();
    pPathing->UpdatePathDisplays(IsOrigin(cursor) ? vCameraPosition : cursor, vCameraDirection);
}

Vector3 Octree::SnapEditorPoint(Vector3 p)
{
    // The clamp comes before the floor search, so a point above the level is searched from its
    // top: with a top of 300, a y of 900 becomes 300, and stays so if no floor is found.
    p.y = std::min(p.y, vBoundsMax.y);
    // A copy, because GetFloorHeight may change the y of the point it is given.
    Vector3 probe = p;
    bool fFound = false;
    const float y = GetFloorHeight(probe, &fFound, true, EDITOR_FLOOR_RANGE);
    if (fFound)
        p.y = y;
    return p;
}

Vector3 Octree::EditorPoint()
{
    Vector3 p = CursorPosition();
    if (IsOrigin(p))
    {
        srCamera* pCamera = WorldCamera(GetWorld());
        p = pCamera != nullptr ? Vector3(pCamera->getWorldSpaceLocation()) : vCameraPosition;
    }
    return SnapEditorPoint(p);
}

namespace
{
// The commands after the waypoint key act while the waypoints are shown, or
// before any exists.
bool EditorCommandsOpen(const Pathing* pPathing)
{
    return pPathing != nullptr && (pPathing->m_fWayPointDisplay || pPathing->m_ulNumWayPoints <= 1);
}
} // namespace

INT32 Octree::EditorWayPointKey()
{
    if (pPathing == nullptr)
        return 0;
    // The exact opposite of EditorCommandsOpen: with the waypoints hidden and more than one
    // present, the key offers to write the file instead of placing a point. A refused write
    // returns 0.
    if (!pPathing->m_fWayPointDisplay && pPathing->m_ulNumWayPoints > 1)
        return pPathing->ConfirmWriteWayPoints() ? 2 : 0;
    pPathing->PlaceWayPoint(EditorPoint());
    return 1;
}

void Octree::EditorDeleteWayPoint()
{
    if (EditorCommandsOpen(pPathing))
        pPathing->DeleteWayPointNear(EditorPoint());
}

void Octree::EditorLinkSelected()
{
    if (!EditorCommandsOpen(pPathing))
        return;
    // Selection must come first, as the link edit takes no point and works on what is selected.
    pPathing->SelectWayPoints(EditorPoint(), vCameraDirection);
    pPathing->EditLinkBetweenSelected();
}

void Octree::EditorDeleteLink()
{
    // Unlike linking, this selects nothing itself and acts on the selection already made.
    if (EditorCommandsOpen(pPathing))
        pPathing->DeleteLinkBetweenSelected();
}

void Octree::EditorLinkTeleportals(const Vector3& from, const Vector3& to)
{
    if (EditorCommandsOpen(pPathing))
        pPathing->LinkTeleportals(SnapEditorPoint(from), SnapEditorPoint(to));
}
