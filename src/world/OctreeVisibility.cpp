// Region visibility: every frame the octree decides which sub-meshes to draw
// (those whose regions lie in the view frustum and, where the camera's
// region has links, only the linked ones), hides and shows the world's mesh
// nodes by the difference from the last pass, and shows the props and
// particles attached to the shown sub-meshes.

#include <algorithm>
#include <cmath>

#include "render/3dapi.h"
#include "render/Video2.h"
#include "render/dvModelInstance.h"
#include "render/dvParticle.h"
#include "render/quad.h"
#include "services/LevelServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "sr/srModel.h"
#include "sr/srScene.h"
#include "world/Octree.h"

namespace
{
constexpr const char* SOURCE_NAME = "Engine Code/Octree";
// Mask of the word 0 flag bits that a reset clears in a sub-mesh record; it is applied inverted,
// so the record's other bits survive.
constexpr UINT32 SUBMESH_FLAGS_RESET = 0x38;
// Showing a sub-mesh sets both bits, while hiding it later clears just OCT_SUBMESH_SHOWN, so the
// second bit still tells that the sub-mesh has been shown.
constexpr UINT32 SUBMESH_FLAGS_SHOWN = OCT_SUBMESH_SHOWN | OCT_SUBMESH_SHOWN_SINCE_RESET;
// Word 0 of a record holds its flags and word 1 the index of its mesh in psrMeshes.
constexpr UINT32 SUBMESH_MESH_INDEX_WORD = 1;
constexpr UINT8 PROP_HIDDEN = 0;
constexpr UINT8 PROP_SHOWN = 1;
// Slots of m_apParticleSets and m_apPropSets. Bit b in such a set stands for the object in slot b,
// while the link tables name the same object b + 1, because 0 ends a run there.
enum ObjectSet
{
    SET_VISIBLE_NOW = 0,
    SET_VISIBLE_BEFORE = 1,
    SET_TO_HIDE = 2,
};

float DistanceSquared(const Vector3& a, const Vector3& b)
{
    const Vector3 d = a - b;
    return Vector3Dot(d, d);
}

// The first 0-ended run of a link table: the objects of no sub-mesh.
template <class F> void ForFirstRun(const std::vector<UINT16>& links, F f)
{
    // Stops at the first 0 or at the end of the table, so f is never called with 0 and may
    // subtract 1 from its argument to get a slot.
    for (UINT16 us : links)
    {
        if (us == 0)
            break;
        f(us);
    }
}
} // namespace

// ---- the per-frame entry --------------------------------------------------------

void Octree::SetVisibilityCamera(const Vector3& position, const Vector3& direction,
                                 const Vector3& right, const Vector3& up, float flHorizontal,
                                 float flVertical, float flDistance)
{
    vCameraPosition = position;
    vCameraDirection = direction;
    vCameraRight = right;
    vCameraUp = up;
    // Both angles are full openings in radians; BuildFrustum halves them before it takes sines and
    // tangents.
    flHorizontalFov = flHorizontal;
    flVerticalFov = flVertical;
    flViewDistance = flDistance;
}

// Refreshes the view from the world's camera and runs one visibility pass. Without a camera the
// values of the last SetVisibilityCamera call stay in force and the pass still runs.
void Octree::UpdateVisibility()
{
    if (fGameDataView)
        return;
    World* pWorld = GetWorld();
    if (srCamera* pCamera = WorldCamera(pWorld))
    {
        double dHorizontal = 0, dVertical = 0;
        pCamera->getFieldOfView(dHorizontal, dVertical);
        const srMatrix3T<double> rotation = pCamera->getWorldSpaceRotation();
        SetVisibilityCamera(Vector3(pCamera->getWorldSpaceLocation()),
                            Vector3(pCamera->getWorldSpaceDOF()), Vector3(rotation.column(0)),
                            Vector3(rotation.column(1)), float(dHorizontal), float(dVertical),
                            float(pCamera->getFarClip()));
    }
    if (pSeenPolys)
        pSeenPolys->ClearAll();
    if (pLinkedMeshes)
        pLinkedMeshes->ClearAll();
    ComputeVisibility();
    if (gfDrawCameraCell)
        DrawCameraCell();
}

// ---- one pass ---------------------------------------------------------------------

namespace
{
// Turns a mesh index into its node. A missing world or an index past the end gives nullptr, so a
// stale index in a record can't read outside psrMeshes.
srModelInstance* MeshNode(const World* pWorld, UINT32 ulIndex)
{
    if (pWorld == nullptr || ulIndex >= pWorld->psrMeshes.size())
        return nullptr;
    return pWorld->psrMeshes[ulIndex];
}
} // namespace

// Runs one pass: an optional reset, then finding the visible sub-meshes, then applying the
// difference from pLastVisibleMeshes to nodes, particles and props. Just the changes are sent on,
// so a node shown or hidden elsewhere in the meantime keeps that state until its own bit changes.
// Returns the recount of the visible set, or 0 when one of the four mesh sets is missing.
UINT32 Octree::ComputeVisibility()
{
    if (!pVisibleMeshes || !pLastVisibleMeshes || !pLinkedMeshes || !pShownMeshes)
        return 0;
    World* pWorld = GetWorld();
    const size_t uiRecords = pSubMeshes.size() / OCT_SUBMESH_RECORD_WORDS;
    // Finds the node of a sub-mesh record. Record 0 means no sub-mesh, and numbers past the table
    // also give nullptr.
    auto RecordNode = [&](UINT32 r) -> srModelInstance*
    {
        if (r == 0 || r >= uiRecords)
            return nullptr;
        return MeshNode(pWorld,
                        pSubMeshes[size_t(r) * OCT_SUBMESH_RECORD_WORDS + SUBMESH_MESH_INDEX_WORD]);
    };
    LevelServices& level = GetLevelServices();
    const bool fParticles = m_ulNumParticles != 0 && m_apParticleSets[0] != nullptr;
    const bool fProps = m_ulNumProps != 0 && m_apPropSets[0] != nullptr;

    // The reset brings nodes, props and particles to a known state and empties the remembered
    // sets. Otherwise the difference below would be taken against objects whose real state it
    // doesn't know.
    if (fVisibilityPending)
    {
        fVisibilityPending = false;
        for (UINT32 i = 0; i < ulNumMeshes; ++i)
        {
            srModelInstance* pNode = MeshNode(pWorld, i);
            if (pNode == nullptr)
                continue;
            INT32 iSubMesh = -1;
            if (pNode->isKindOf(DV_CLASS_MODEL_INSTANCE))
                iSubMesh = static_cast<dvModelInstance*>(pNode)->GetMultiMeshIndex();
            // Records count from 1 and the multi-mesh index from 0, so index 4 belongs to record
            // 5. A node of another class keeps -1, and the test below then leaves the records'
            // mesh indices alone.
            const size_t uiOwn = size_t(iSubMesh + 1);
            if (iSubMesh >= 0 && uiOwn < uiRecords)
                pSubMeshes[uiOwn * OCT_SUBMESH_RECORD_WORDS + SUBMESH_MESH_INDEX_WORD] = i;
            if (size_t(i) + 1 < uiRecords)
                pSubMeshes[(size_t(i) + 1) * OCT_SUBMESH_RECORD_WORDS] &= ~SUBMESH_FLAGS_RESET;
            SetNodeTreeHidden(pNode, true);
        }
        for (UINT16 i = 0; i < m_usNumPropsLoaded; ++i)
            if (m_ppProps[i] != nullptr)
                level.PropSetAnimState(m_ppProps[i], PROP_HIDDEN);
        // The objects of the first run belong to no sub-mesh, so they are switched on here
        // directly after the loop above has hidden the loaded props.
        ForFirstRun(m_pusMeshProps,
                    [&](UINT16 p)
                    {
                        if (p <= m_usNumPropsLoaded && m_ppProps[p - 1] != nullptr)
                            level.PropSetAnimState(m_ppProps[p - 1], PROP_SHOWN);
                    });
        for (UINT16 i = 0; i < m_usNumParticlesLoaded; ++i)
            if (m_ppParticles[i] != nullptr)
                m_ppParticles[i]->SetParticlesUpdating(false);
        ForFirstRun(m_pusMeshParticles,
                    [&](UINT16 p)
                    {
                        if (p <= m_usNumParticlesLoaded && m_ppParticles[p - 1] != nullptr)
                            m_ppParticles[p - 1]->SetParticlesUpdating(true);
                    });
        CheckRegionMeshLinks();
        // With the last set empty, whatever this pass finds visible counts as new and is shown,
        // which matches the nodes just hidden.
        pLastVisibleMeshes->ClearAll();
        pShownMeshes->ClearAll();
        if (fParticles)
            m_apParticleSets[SET_VISIBLE_BEFORE]->ClearAll();
        if (fProps)
            m_apPropSets[SET_VISIBLE_BEFORE]->ClearAll();
    }

    pVisibleMeshes->ClearAll();
    pLinkedMeshes->ClearAll();
    for (BitArray* pSet : {fParticles ? m_apParticleSets[SET_VISIBLE_NOW].get() : nullptr,
                           fParticles ? m_apParticleSets[SET_TO_HIDE].get() : nullptr,
                           fProps ? m_apPropSets[SET_VISIBLE_NOW].get() : nullptr,
                           fProps ? m_apPropSets[SET_TO_HIDE].get() : nullptr})
        if (pSet != nullptr)
            pSet->ClearAll();
    // LocatePoint and FindCameraRegion raise these two flags again; left over from the last pass,
    // they would restrict the view to links that no longer apply.
    fLinksFound = false;
    fCameraInRegion = false;

    // Must run before FindVisibleAutoRegions, because the walk over the regions there reads
    // fLinksFound and pLinkedMeshes, which this call fills in.
    LocatePoint(vCameraPosition, nullptr, nullptr, true);
    FindVisibleAutoRegions();
    UpdatePathDisplays();
    // The auto regions were collected without regard to links, so the restriction is applied to
    // the whole set here. When the camera's place has no links, what was found by the view stays
    // as it is.
    if (fLinksFound)
        pVisibleMeshes->And(*pLinkedMeshes);
    // Gathers what has been visible since the last reset; CollectMeshesInSphere uses it when asked
    // for shown meshes alone.
    pShownMeshes->Or(*pVisibleMeshes);

    const UINT32 ulBits = pVisibleMeshes->NumBits();
    // Starts at 1 because record 0 stands for no sub-mesh.
    for (UINT32 r = 1; r < ulBits; ++r)
    {
        const bool fNow = pVisibleMeshes->Test(r);
        const bool fBefore = pLastVisibleMeshes->Test(r);
        if (fBefore && !fNow && size_t(r) < uiRecords)
        {
            pSubMeshes[size_t(r) * OCT_SUBMESH_RECORD_WORDS] &= ~OCT_SUBMESH_SHOWN;
            SetNodeTreeHidden(RecordNode(r), true);
        }
        if (!fNow)
            continue;
        if (!fBefore && size_t(r) < uiRecords)
        {
            pSubMeshes[size_t(r) * OCT_SUBMESH_RECORD_WORDS] |= SUBMESH_FLAGS_SHOWN;
            SetNodeTreeHidden(RecordNode(r), false);
        }
        // Runs for newly and already visible sub-meshes alike: the sets of visible objects were
        // emptied above, so an object of an unchanged sub-mesh would otherwise be taken for one to
        // hide.
        FlagMeshObjects(r);
    }

    // Brings one kind of object up to date from its three sets. If slots 1 and 2 were visible
    // before and 2 and 3 are now, slot 3 is switched on, slot 1 off, and slot 2 is not touched.
    auto Apply = [](std::unique_ptr<BitArray>* pSets, const std::vector<UINT16>& links,
                    UINT16 usLoaded, auto show)
    {
        BitArray& now = *pSets[SET_VISIBLE_NOW];
        BitArray& before = *pSets[SET_VISIBLE_BEFORE];
        BitArray& hide = *pSets[SET_TO_HIDE];
        // Objects of no sub-mesh are marked visible in each pass, so they never fall into the set
        // to hide.
        ForFirstRun(links,
                    [&](UINT16 p)
                    {
                        if (p <= usLoaded)
                            now.TestAndSet(UINT32(p - 1));
                    });
        // Not visible now and visible before: what remains is what must be switched off.
        hide.SetNot(now);
        hide.And(before);
        for (UINT32 b = 0; b < now.NumBits() && b < usLoaded; ++b)
        {
            if (now.Test(b) && !before.Test(b))
                show(b, true);
            else if (hide.Test(b))
                show(b, false);
        }
        // Must follow the loop, which still needs the old contents to tell new objects from known
        // ones.
        before.CopyFrom(now);
    };
    if (fParticles)
        Apply(m_apParticleSets, m_pusMeshParticles, m_usNumParticlesLoaded,
              [&](UINT32 b, bool fOn)
              {
                  if (m_ppParticles[b] != nullptr)
                      m_ppParticles[b]->SetParticlesUpdating(fOn);
              });
    if (fProps)
        Apply(m_apPropSets, m_pusMeshProps, m_usNumPropsLoaded,
              [&](UINT32 b, bool fOn)
              {
                  if (m_ppProps[b] != nullptr)
                      level.PropSetAnimState(m_ppProps[b], fOn ? PROP_SHOWN : PROP_HIDDEN);
              });

    // Copied only after the nodes have been switched, since the loop above compares against the
    // previous contents.
    pLastVisibleMeshes->CopyFrom(*pVisibleMeshes);
    return pLastVisibleMeshes->Recount();
}

// ---- objects of a sub-mesh -------------------------------------------------------------

void Octree::FlagMeshObjects(UINT32 r)
{
    // Records count from 1, so r equal to ulNumMeshes is still a real sub-mesh.
    if (r > ulNumMeshes)
        return;
    // Marks the objects of sub-mesh r. lookup[r] is the place in links where its run begins, with
    // 0 for a sub-mesh without objects; from there the one-based object numbers are read up to the
    // closing 0.
    auto Flag = [r](const std::vector<UINT16>& lookup, const std::vector<UINT16>& links,
                    UINT16 usLen, UINT16 usLoaded, BitArray& set, const char* zExpression,
                    const char* zMessage, auto exists)
    {
        if (r >= lookup.size() || lookup[r] == 0)
            return;
        for (size_t i = lookup[r];; ++i)
        {
            // Guards against a run without its closing 0. Passing the stated length raises an
            // assertion; reaching the end of the vector first just ends the walk.
            if (i > usLen || i >= links.size())
            {
                if (i > usLen)
                    srAssertFail(zExpression, SOURCE_NAME, __LINE__, zMessage);
                return;
            }
            const UINT16 p = links[i];
            if (p == 0)
                return;
            // Numbers beyond the loaded count and empty slots are passed over, and the rest of the
            // run is still read.
            if (p <= usLoaded && exists(p - 1))
                set.TestAndSet(UINT32(p - 1));
        }
    };
    if (m_ulNumParticles != 0 && m_apParticleSets[SET_VISIBLE_NOW])
        Flag(m_pusMeshParticleLookup, m_pusMeshParticles, m_usMeshParticlesLen,
             m_usNumParticlesLoaded, *m_apParticleSets[SET_VISIBLE_NOW],
             "usProp<=m_usMeshParticlesLen", "Particle lookup index out of range",
             [&](UINT32 slot) { return m_ppParticles[slot] != nullptr; });
    if (m_ulNumProps != 0 && m_apPropSets[SET_VISIBLE_NOW])
        Flag(m_pusMeshPropLookup, m_pusMeshProps, m_usMeshPropsLen, m_usNumPropsLoaded,
             *m_apPropSets[SET_VISIBLE_NOW], "usProp<=m_usMeshPropsLen",
             "Prop lookup index out of range",
             [&](UINT32 slot) { return m_ppProps[slot] != nullptr; });
}

// ---- the frustum and the regions in it --------------------------------------------------

void Octree::BuildFrustum()
{
    // Builds six planes around the view, widened by a margin. Moving the apex back by m / sin(h)
    // shifts the left and right planes outward by m without changing their angle, and m / cos(h)
    // is the matching extra half width at the far end. With h at 45 degrees, m = 10 and F = 1000,
    // the apex goes back 14.14 and W becomes 1014.14, which is again 45 degrees seen from the new
    // apex.
    const float h = flHorizontalFov * 0.5f;
    const float v = flVerticalFov * 0.5f;
    const float m = fFrustumMargin;
    const float flSin = std::sin(h), flCos = std::cos(h);
    // A zero sine or cosine would divide by zero; that term of the margin is then dropped.
    const float a = flSin != 0.0f ? m / flSin : 0.0f;
    const float b = flCos != 0.0f ? m / flCos : 0.0f;
    const float F = flViewDistance;
    const float W = F * std::tan(h) + b;
    const float H = F * std::tan(v) + b;
    const Vector3& P = vCameraPosition;
    const Vector3& D = vCameraDirection;
    const Vector3& R = vCameraRight;
    const Vector3& U = vCameraUp;
    const Vector3 apex = P - D * a;
    const Vector3 far = P + D * F;
    // The corners of the far rectangle: c0 left and c1 right on the upper side, c2 left and c3
    // right on the lower side.
    const Vector3 c0 = far - R * W + U * H;
    const Vector3 c1 = far + R * W + U * H;
    const Vector3 c2 = far - R * W - U * H;
    const Vector3 c3 = far + R * W - U * H;
    PlaneFromPoints(&aFrustum[0], apex, c1, c0);
    PlaneFromPoints(&aFrustum[1], apex, c0, c2);
    PlaneFromPoints(&aFrustum[2], apex, c3, c1);
    PlaneFromPoints(&aFrustum[3], apex, c2, c3);
    // The near plane passes through the shifted apex and looks along the view; the far plane
    // passes through c0 and looks back. Points between them give a result of zero or more for
    // both.
    aFrustum[4].n = D;
    aFrustum[4].d = -Vector3Dot(D, apex);
    aFrustum[5].n = Vector3(-D.x, -D.y, -D.z);
    aFrustum[5].d = Vector3Dot(D, c0);
    // Moves the planes out by one auto region size, so that a region can be tested by its centre.
    // With a size of 500, a point 400 outside a plane gives -400 + 500 = 100 and still counts as
    // inside.
    for (OctPlane& plane : aFrustum)
        plane.d += fAutoRegionSize;
}

// Marks the sub-meshes of the stored regions that lie in view. It needs the planes of BuildFrustum
// and the links of LocatePoint from the same pass. Entry 0 is skipped, as region numbers start at
// 1.
void Octree::FindVisiblePreRegions()
{
    const float flFarSquared = flViewDistance * flViewDistance;
    const size_t uiRegions = std::min<size_t>(usNumRegions, pRegions.size());
    for (size_t i = 1; i < uiRegions; ++i)
    {
        const OctRegion& region = pRegions[i];
        if (fLinksFound && !pLinkedMeshes->Test(region.ulSubMesh))
            continue;
        // Compares squares to avoid a root; the distance is measured to the reference point alone,
        // not to the corners.
        if (DistanceSquared(region.vReference, vCameraPosition) >= flFarSquared)
            continue;
        // One point in view is enough, so the corners are tested only while none has been found.
        // Without view cone culling the distance alone decides.
        bool fInView = !ViewConeCullingOn() || PointInsidePlanes(region.vReference, aFrustum);
        for (UINT32 c = 0; c < OCT_REGION_CORNERS && !fInView; ++c)
            fInView = PointInsidePlanes(region.avCorners[c], aFrustum);
        if (fInView && region.ulSubMesh != 0)
            pVisibleMeshes->TestAndSet(region.ulSubMesh);
    }
}

// Walks from the root to the node of an auto region, taking one bit of each coordinate per level,
// highest first. With 3 bits, cell (5, 0, 3) is 101, 000, 011 in binary and leads through the
// octants 4, 1 and 5. Bits above usAutoRegionBits are ignored, so callers check the cell against
// the grid first. Returns 0 for an empty branch.
UINT32 Octree::AutoRegionSubMesh(const OctCell& cell) const
{
    UINT32 ulNode = OCT_ROOT_NODE;
    const size_t uiNodes = pNodes.size() / OCT_NODE_WORDS;
    for (INT32 iBit = INT32(usAutoRegionBits) - 1; iBit >= 0; --iBit)
    {
        const UINT32 ulOctant = (((UINT32(cell.x) >> iBit) & 1) << 2) |
                                (((UINT32(cell.y) >> iBit) & 1) << 1) |
                                ((UINT32(cell.z) >> iBit) & 1);
        if (ulNode >= uiNodes)
            return 0;
        // Word 0 of a node holds its own data and words 1 to 8 its children, hence the + 1; a
        // child of 0 means that nothing lies there.
        ulNode = pNodes[size_t(ulNode) * OCT_NODE_WORDS + 1 + ulOctant];
        if (ulNode == 0)
            return 0;
    }
    if (ulNode >= uiNodes)
        return 0;
    // The sub-mesh record sits in the upper bits of word 0, above OCT_NODE_SUBMESH_SHIFT.
    return pNodes[size_t(ulNode) * OCT_NODE_WORDS] >> OCT_NODE_SUBMESH_SHIFT;
}

void Octree::FindVisibleAutoRegions()
{
    // The planes come first, as both the stored regions and the grid walk test against them. The
    // stored regions are searched before the early return below, so a world without an auto grid
    // still gets them.
    BuildFrustum();
    FindVisiblePreRegions();
    if (fAutoRegionSize <= 0.0f || usAutoRegionDim == 0)
        return;
    INT32 c[3];
    for (int a = 0; a < 3; ++a)
    {
        // A camera far outside a grid of small regions must not overflow the
        // conversion; such a cell lies outside the grid either way.
        const float flCell = (vCameraPosition[a] - vOrigin[a]) / fAutoRegionSize;
        const INT32 iCell = std::isfinite(flCell) ? INT32(std::clamp(flCell, -1e9f, 1e9f)) : 0;
        c[a] = INT32(UINT16(iCell));
    }
    // A view longer than the grid walks no more than the grid.
    const double dReach = std::trunc(double(flViewDistance) / fAutoRegionSize) + 1.0;
    // The number of cells to look at on either side of the camera's. A view of 2500 with regions
    // of 1000 gives 2 + 1 = 3, so each axis runs from -3 to 3 around the camera's cell.
    const INT32 n = INT32(std::clamp(dReach, 1.0, double(usAutoRegionDim)));
    const INT32 iDim = INT32(usAutoRegionDim);
    for (INT32 dx = -n; dx <= n; ++dx)
        for (INT32 dy = -n; dy <= n; ++dy)
            for (INT32 dz = -n; dz <= n; ++dz)
            {
                const OctCell cell{c[0] + dx, c[1] + dy, c[2] + dz};
                if (cell.x < 0 || cell.y < 0 || cell.z < 0 || cell.x >= iDim || cell.y >= iDim ||
                    cell.z >= iDim)
                    continue;
                // The camera's cell and its direct neighbours are taken without a view test, since
                // the camera may stand close to their sides.
                if (ViewConeCullingOn() && std::max({std::abs(dx), std::abs(dy), std::abs(dz)}) > 1)
                {
                    // The centre alone is enough: no point of a cube is farther than 0.87 of its
                    // size from the centre, and the planes were moved out by a full size.
                    const Vector3 centre{(float(cell.x) + 0.5f) * fAutoRegionSize + vOrigin.x,
                                         (float(cell.y) + 0.5f) * fAutoRegionSize + vOrigin.y,
                                         (float(cell.z) + 0.5f) * fAutoRegionSize + vOrigin.z};
                    if (!PointInsidePlanes(centre, aFrustum))
                        continue;
                }
                const UINT32 ulRecord = AutoRegionSubMesh(cell);
                if (ulRecord != 0)
                    pVisibleMeshes->TestAndSet(ulRecord);
            }
}

// ---- where the camera is -------------------------------------------------------------------

namespace
{
// Packs mask and cell into one link key, a byte each: mask 1 and cell (2, 3, 4) give 0x01020304. A
// coordinate above 255 would spill into its neighbour's byte. FindCameraRegion searches the same
// table by plain region number.
UINT32 AutoRegionKey(UINT32 ulMask, const OctCell& cell)
{
    return (ulMask << 24) + (UINT32(cell.x) << 16) + (UINT32(cell.y) << 8) + UINT32(cell.z);
}
} // namespace

// Finds the tree cell of a point and, with fWithRegions, also collects the links of its place into
// pLinkedMeshes. Cell and fractions are written even for a point outside the tree, where the
// result is false and no links are looked up.
bool Octree::LocatePoint(const Vector3& point, OctCell* pCell, Vector3* pFractions,
                         bool fWithRegions)
{
    INT32 cell[3], autoCell[3];
    bool fOutside = false;
    for (int a = 0; a < 3; ++a)
    {
        const float flOffset = point[a] - vOrigin[a];
        cell[a] = fCellSize > 0.0f ? INT32(std::clamp(flOffset / fCellSize, -1e9f, 1e9f)) : 0;
        autoCell[a] =
            fAutoRegionSize > 0.0f ? INT32(std::clamp(flOffset / fAutoRegionSize, -1e9f, 1e9f)) : 0;
        // The conversion above cuts toward zero, so a point half a cell below the origin would
        // land in cell 0; the step down makes it -1.
        if (point[a] < vOrigin[a])
        {
            --cell[a];
            fOutside = true;
        }
        if (point[a] > vTreeMax[a])
            fOutside = true;
        // Position inside the cell measured from its centre, in cell sizes. With cells of 100 from
        // origin 0, a point at 275 lies in cell 2 and gives 0.75 - 0.5 = 0.25.
        if (pFractions != nullptr && fCellSize > 0.0f)
            (*pFractions)[a] =
                (point[a] - (float(cell[a]) * fCellSize + vOrigin[a])) / fCellSize - 0.5f;
    }
    if (pCell != nullptr)
        *pCell = {cell[0], cell[1], cell[2]};
    if (fOutside)
        return false;
    if (!fWithRegions)
        return true;

    const size_t uiNodes = pNodes.size() / OCT_NODE_WORDS;
    UINT32 ulNode = OCT_ROOT_NODE;
    UINT32 ulLeaf = 0;
    Vector3 low = vOrigin;
    float flHalf = fTreeSize * 0.5f;
    // Runs through usDepth itself, so that links are still found when the auto regions sit on the
    // deepest level. A branch that ends above the auto region level breaks off before its links
    // are looked up.
    for (UINT16 usLevel = 0; usLevel <= usDepth; ++usLevel)
    {
        if (usLevel == usAutoRegionBits && pRegionLinks)
        {
            const UINT32 ulKey =
                AutoRegionKey(ulAutoRegionMask, {autoCell[0], autoCell[1], autoCell[2]});
            for (INT32 i = pRegionLinks->FindFirst(ulKey); i >= 0;
                 i = pRegionLinks->FindNext(ulKey, i))
            {
                pLinkedMeshes->TestAndSet(UINT32(pRegionLinks->Entries()[i].value));
                fLinksFound = true;
            }
        }
        if (usLevel == usDepth || ulNode >= uiNodes)
            break;
        UINT32 ulOctant = 0;
        // Picks the half on each axis with the same bits as AutoRegionSubMesh: x gives 4, y gives
        // 2, z gives 1. In a tree of 800 from 0, x = 500 takes the upper half, and low.x becomes
        // 400 for the next level.
        for (int a = 0; a < 3; ++a)
            if (point[a] >= low[a] + flHalf)
            {
                ulOctant |= 4u >> a;
                low[a] += flHalf;
            }
        flHalf *= 0.5f;
        const UINT32 ulChild = pNodes[size_t(ulNode) * OCT_NODE_WORDS + 1 + ulOctant];
        if (ulChild == 0)
            break;
        // Children on the last level number leaves, not nodes. The value also goes into ulNode,
        // but the next round breaks off before reading a node with it.
        if (usLevel + 1 == usDepth)
            ulLeaf = ulChild;
        ulNode = ulChild;
    }
    const UINT16* pusList = nullptr;
    if (ulLeaf != 0 && size_t(ulLeaf) * OCT_LEAF_WORDS + OCT_LEAF_SLOT_REGIONS < pLeaves.size())
    {
        // Offset 0 means that the leaf has no region list; FindCameraRegion then gets nullptr and
        // searches the whole region table.
        const UINT32 ulOffset = pLeaves[size_t(ulLeaf) * OCT_LEAF_WORDS + OCT_LEAF_SLOT_REGIONS];
        if (ulOffset != 0 && ulOffset < pusRegionList.size())
            pusList = pusRegionList.data() + ulOffset;
    }
    FindCameraRegion(point, pusList);
    return true;
}

// Takes the links of the regions that contain the point and returns how many were counted. A
// leaf's list may yield several regions, whose links are joined; the search without a list stops
// at the first. A filled list without a match returns 0 and doesn't fall back to the full search.
UINT32 Octree::FindCameraRegion(const Vector3& point, const UINT16* pusList)
{
    if (!fLinksLoaded)
        return 0;
    auto TakeLinks = [&](UINT32 ulRegion, bool fFirst)
    {
        // The first containing region replaces the links that the auto region gave in LocatePoint.
        // If it has none itself, fLinksFound stays false and the view isn't restricted.
        if (fFirst)
        {
            pLinkedMeshes->ClearAll();
            fLinksFound = false;
        }
        if (!pRegionLinks)
            return;
        for (INT32 i = pRegionLinks->FindFirst(ulRegion); i >= 0;
             i = pRegionLinks->FindNext(ulRegion, i))
        {
            pLinkedMeshes->TestAndSet(UINT32(pRegionLinks->Entries()[i].value));
            fLinksFound = true;
        }
    };
    const UINT16* pusEnd = pusRegionList.data() + pusRegionList.size();
    if (pusList != nullptr && pusList < pusEnd && *pusList != 0)
    {
        UINT32 ulCount = 0;
        // The end of the table also stops the walk, in case the list has no closing 0.
        for (const UINT16* p = pusList; p < pusEnd && *p != 0; ++p)
        {
            if (*p >= pRegions.size() || !RegionContainsPoint(pRegions[*p], point))
                continue;
            TakeLinks(*p, ulCount == 0);
            ++ulCount;
        }
        if (ulCount > 0)
            fCameraInRegion = true;
        return ulCount;
    }
    const size_t uiRegions = std::min<size_t>(usNumRegions, pRegions.size());
    for (size_t i = 1; i < uiRegions; ++i)
    {
        if (!RegionContainsPoint(pRegions[i], point))
            continue;
        TakeLinks(UINT32(i), true);
        fCameraInRegion = true;
        return 1;
    }
    return 0;
}

// Looks through the stored regions first and falls back to the auto grid when none contains the
// point. 0 means no sub-mesh.
UINT32 Octree::SubMeshAtPoint(const Vector3& point)
{
    const size_t uiRegions = std::min<size_t>(usNumRegions, pRegions.size());
    for (size_t i = 1; i < uiRegions; ++i)
        if (RegionContainsPoint(pRegions[i], point))
            return pRegions[i].ulSubMesh;
    if (fAutoRegionSize <= 0.0f)
        return 0;
    INT32 cell[3];
    for (int a = 0; a < 3; ++a)
    {
        const float f = (point[a] - vOrigin[a]) / fAutoRegionSize;
        // Written as a negated comparison so that a NaN is rejected too, before the conversion to
        // an integer.
        if (!(f >= 0.0f) || f >= float(usAutoRegionDim))
            return 0;
        cell[a] = INT32(f);
    }
    return AutoRegionSubMesh({cell[0], cell[1], cell[2]});
}

// Appends the nodes touched by a sphere and returns the size of out, which includes what the
// caller had in it before. It uses pVisibleMeshes as working space, so the set no longer holds the
// last pass's result afterwards; ComputeVisibility clears it and compares against
// pLastVisibleMeshes, so the next pass isn't disturbed.
UINT32 Octree::CollectMeshesInSphere(std::vector<srNode*>& out, const Vector3& p, float r,
                                     bool fWithProps, bool fOnlyShown)
{
    if (!pVisibleMeshes)
        return UINT32(out.size());
    pVisibleMeshes->ClearAll();
    if (fAutoRegionSize > 0.0f && usAutoRegionDim > 0)
    {
        INT32 lo[3], hi[3];
        for (int a = 0; a < 3; ++a)
        {
            const float flLow = std::clamp((p[a] - r - vOrigin[a]) / fAutoRegionSize, -1e9f, 1e9f);
            const float flHigh = std::clamp((p[a] + r - vOrigin[a]) / fAutoRegionSize, -1e9f, 1e9f);
            // One more cell on each side, cut to the grid. With regions of 100 from origin 0, p =
            // 250 and r = 60 span 1.9 to 3.1, so cells 0 to 4 are searched.
            lo[a] = std::max(0, INT32(flLow) - 1);
            hi[a] = std::min(INT32(usAutoRegionDim) - 1, INT32(flHigh) + 1);
        }
        for (INT32 x = lo[0]; x <= hi[0]; ++x)
            for (INT32 y = lo[1]; y <= hi[1]; ++y)
                for (INT32 z = lo[2]; z <= hi[2]; ++z)
                    if (const UINT32 ulRecord = AutoRegionSubMesh({x, y, z}))
                        pVisibleMeshes->TestAndSet(ulRecord);
    }
    const size_t uiRegions = std::min<size_t>(usNumRegions, pRegions.size());
    for (size_t i = 1; i < uiRegions; ++i)
        if (SphereTouchesPlanes(p, r, pRegions[i].aPlanes) && pRegions[i].ulSubMesh != 0)
            pVisibleMeshes->TestAndSet(pRegions[i].ulSubMesh);
    // FlagMeshObjects adds to this set, so marks from the last pass must go first. Without props
    // or their set the request is dropped.
    if (fWithProps && m_ulNumProps != 0 && m_apPropSets[SET_VISIBLE_NOW])
        m_apPropSets[SET_VISIBLE_NOW]->ClearAll();
    else
        fWithProps = false;
    if (fOnlyShown && pShownMeshes)
        pVisibleMeshes->And(*pShownMeshes);

    World* pWorld = GetWorld();
    const size_t uiRecords = pSubMeshes.size() / OCT_SUBMESH_RECORD_WORDS;
    for (UINT32 rec = 1; rec < pVisibleMeshes->NumBits(); ++rec)
    {
        if (!pVisibleMeshes->Test(rec) || rec >= uiRecords)
            continue;
        srModelInstance* pNode = MeshNode(
            pWorld, pSubMeshes[size_t(rec) * OCT_SUBMESH_RECORD_WORDS + SUBMESH_MESH_INDEX_WORD]);
        srModel* pModel = pNode != nullptr ? pNode->getModel() : nullptr;
        if (pModel != nullptr)
        {
            // The box is compared with p as the model gives it, without a transform of the node.
            srVector3T<float> boxMin, boxMax;
            pModel->getBoundingBox(boxMin, boxMax);
            // The sphere touches the box when the box's nearest point lies within r.
            float flDistance = 0.0f;
            for (int a = 0; a < 3; ++a)
            {
                // Distance to the box along one axis, 0 while p is between its sides: for a box
                // from 0 to 10 and p at 13 it is 3.
                const float d = std::max({boxMin[a] - p[a], 0.0f, p[a] - boxMax[a]});
                flDistance += d * d;
            }
            if (flDistance <= r * r)
                out.push_back(pNode);
        }
        // Done even when the mesh's own box was missed, because its props are measured one by one
        // below.
        if (fWithProps)
            FlagMeshObjects(rec);
    }
    if (!fWithProps)
        return UINT32(out.size());
    LevelServices& level = GetLevelServices();
    BitArray& props = *m_apPropSets[SET_VISIBLE_NOW];
    for (UINT32 b = 0; b < props.NumBits() && b < m_usNumPropsLoaded; ++b)
    {
        Prop* pProp = m_ppProps[b];
        if (!props.Test(b) || pProp == nullptr)
            continue;
        srNode* pNode = level.PropGetNode(pProp);
        // The kind is checked before the cast below, as a prop's node may be of another class.
        if (pNode == nullptr || !pNode->isKindOf(srModelInstance::CLASS_ID))
            continue;
        srModel* pModel = static_cast<srModelInstance*>(pNode)->getModel();
        Vector3 position{0, 0, 0};
        if (pModel == nullptr || !level.PropGetPosition(pProp, &position))
            continue;
        srVector3T<float> centre;
        float flPropRadius = 0.0f;
        pModel->getBoundingSphere(centre, flPropRadius);
        // Only the prop's position is added to the model's centre; rotation and scale don't enter.
        const Vector3 at{centre.x + position.x, centre.y + position.y, centre.z + position.z};
        // Two spheres overlap when their centres are closer than the sum of the radii: 30 and 50
        // reach 80, so a distance of 70 counts and one of exactly 80 doesn't.
        const float flReach = flPropRadius + r;
        if (flReach * flReach > DistanceSquared(at, p))
            out.push_back(pNode);
    }
    return UINT32(out.size());
}
