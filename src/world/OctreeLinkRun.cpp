// The link runs: the camera is put at a point, looks round in steps of its
// horizontal field of view, and every candidate sub-mesh that draws at
// least 10 pixels on the rendering device (its samples that pass the depth
// test) is linked to the region of the point. A whole level is linked by
// sampling the walkable floors under a grid of columns, then the stored
// sample points.

#include <cmath>

#include "platform/FileManager.h"
#include "render/3dapi.h"
#include "render/Environment.h"
#include "render/Quality.h"
#include "render/Video2.h"
#include "render/dvMeshModel.h"
#include "render/dvParticle.h"
#include "services/LevelServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srModel.h"
#include "sr/srScene.h"
#include "world/Environ.h"
#include "world/Octree.h"
#include "world/Pathing.h"

namespace
{
// Decides by drawing which sub-meshes belong to a region. LinkSamplePoint collects candidates in
// pVisibleMeshes, measures them and leaves the seen ones as bits in pLinkedMeshes;
// StoreRegionLinks then enters those bits into pRegionLinks under the region's key. LinkLevel
// repeats this over a whole level, while AddSamplePointAtCamera and RelinkAtCamera do it for the
// camera's own place. LinkSamplePoint leaves the camera moved and turned, so its callers take
// location, rotation and view plane beforehand and put them back afterwards.
constexpr double FULL_TURN = 6.283185;
constexpr double FULL_TURN_SLACK = 6.282185;
constexpr double STEP_ROUNDING = 0.01;
constexpr double LINK_PITCH = -0.2618;
constexpr double LINK_FIELD_OF_VIEW = 2.094395102;
constexpr INT32 SEEN_PIXELS = 10;
constexpr UINT32 SUBMESH_MESH_INDEX_WORD = 1;
constexpr UINT32 SUBMESH_LINK_SHOWN = OCT_SUBMESH_SHOWN | OCT_SUBMESH_SHOWN_SINCE_RESET;
constexpr float FLOOR_STEP_BELOW = 250.0f;
constexpr INT32 CAMERA_LIGHT_OFF = 2;
constexpr INT32 CAMERA_LIGHT_ON = 3;
constexpr UINT8 PROP_STATE_IDLE = 0;
constexpr UINT32 EMPTY_TABLE_BUCKETS = 4;

// Null stands for the ordinary render device, see LinkDevice.
srGERD* s_pLinkDevice = nullptr;

srGERD* LinkDevice()
{
    return s_pLinkDevice != nullptr ? s_pLinkDevice : GetRenderDevice();
}

// Without fFull the no-children flag that HideLinkNode set stays on, so only the hidden flag is
// lifted.
void ShowLinkNode(srNode* pNode, bool fFull)
{
    if (pNode == nullptr)
        return;
    pNode->clearFlag(SR_NODE_HIDDEN);
    if (fFull)
        pNode->clearFlag(SR_NODE_NO_CHILDREN);
}

void HideLinkNode(srNode* pNode)
{
    if (pNode == nullptr)
        return;
    pNode->setFlag(SR_NODE_HIDDEN);
    pNode->setFlag(SR_NODE_NO_CHILDREN);
}

// H(heading) x P(pitch): the heading outside, the pitch inside.
srMatrix3T<double> LinkRotation(double dHeading, double dPitch)
{
    // The heading matrix stays an exact identity for heading 0, the first step of each look round.
    srMatrix3T<double> h = srMatrix3T<double>::identity();
    if (dHeading != 0.0)
    {
        const double c = std::cos(dHeading), s = std::sin(dHeading);
        h.m[0][0] = c;
        h.m[0][2] = s;
        h.m[2][0] = -s;
        h.m[2][2] = c;
    }
    srMatrix3T<double> p = srMatrix3T<double>::identity();
    const double c = std::cos(dPitch), s = std::sin(dPitch);
    p.m[1][1] = c;
    p.m[1][2] = -s;
    p.m[2][1] = s;
    p.m[2][2] = c;
    // With LINK_PITCH and heading 0 the third column comes to about (0, 0.259, 0.966); a heading
    // turns it about the y axis and leaves its y part alone.
    srMatrix3T<double> r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            r.m[i][j] = 0.0;
            for (int k = 0; k < 3; ++k)
                r.m[i][j] += h.m[i][k] * p.m[k][j];
        }
    return r;
}

Vector3 Column(const srMatrix3T<double>& m, int c)
{
    return Vector3(float(m.m[0][c]), float(m.m[1][c]), float(m.m[2][c]));
}

// The view plane of a camera, to be put back after a run.
struct ViewPlane
{
    double l = -1, b = -1, r = 1, t = 1, d = 1;
    void Take(const srCamera* pCamera) { pCamera->getViewPlane(l, b, r, t, d); }
    void Restore(srCamera* pCamera) const { pCamera->setViewPlane(l, b, r, t, d); }
};
} // namespace

// Only the pointer is kept, so the device must outlive its use here; null goes back to the render
// device.
void SetLinkDevice(srGERD* pDevice)
{
    s_pLinkDevice = pDevice;
}

// Word 1 of a record is an index into the world's psrMeshes. Record 0 is never a mesh, and an
// index outside either table gives null, which ShowLinkNode and HideLinkNode accept.
srNode* Octree::LinkRecordNode(UINT32 ulRecord) const
{
    World* pWorld = GetWorld();
    const size_t uiRecords = pSubMeshes.size() / OCT_SUBMESH_RECORD_WORDS;
    if (pWorld == nullptr || ulRecord == 0 || ulRecord >= uiRecords)
        return nullptr;
    const UINT32 ulMesh =
        pSubMeshes[size_t(ulRecord) * OCT_SUBMESH_RECORD_WORDS + SUBMESH_MESH_INDEX_WORD];
    return ulMesh < pWorld->psrMeshes.size() ? pWorld->psrMeshes[ulMesh] : nullptr;
}

// Keeps the record's flag word and its scene node in step. The record must lie within pSubMeshes,
// as it is not tested here; LinkSamplePoint tests it before the first call.
void Octree::SetLinkRecordShown(UINT32 ulRecord, bool fShown, bool fFull)
{
    UINT32& ulFlags = pSubMeshes[size_t(ulRecord) * OCT_SUBMESH_RECORD_WORDS];
    if (fShown)
    {
        ulFlags |= SUBMESH_LINK_SHOWN;
        ShowLinkNode(LinkRecordNode(ulRecord), fFull);
    }
    else
    {
        // Only the shown bit goes; the shown-since-reset bit, set together with it, survives the
        // hiding.
        ulFlags &= ~OCT_SUBMESH_SHOWN;
        HideLinkNode(LinkRecordNode(ulRecord));
    }
}

// Returns the region key when this call linked something new, otherwise 0, which StoreRegionLinks
// ignores. With fClear false the bits of earlier points stay in pLinkedMeshes, so several points
// of one region can be gathered before one store. A ulKey of 0 means that the key is worked out
// from the point.
UINT32 Octree::LinkSamplePoint(const Vector3& point, bool fFull, bool fClear, UINT32 ulKey)
{
    if (!pVisibleMeshes || !pLinkedMeshes || !pLastVisibleMeshes)
        return 0;
    srCamera* pCamera = WorldCamera(GetWorld());
    srGERD* pDevice = LinkDevice();
    vCameraPosition = point;
    flViewDistance = fTreeSize;
    double dHorizontal = 0.0, dVertical = 0.0;
    if (pCamera != nullptr)
    {
        pCamera->setLocation(point.x, point.y, point.z);
        pCamera->getFieldOfView(dHorizontal, dVertical);
    }
    flHorizontalFov = float(dHorizontal);
    flVerticalFov = float(dVertical);
    if (ulKey == 0)
        ulKey = RegionKeyAtPoint(point);
    if (fClear)
    {
        pLinkedMeshes->ClearAll();
        pLastVisibleMeshes->ClearAll();
    }
    fLinksFound = false;
    // A camera without a view cannot look round.
    if (pCamera == nullptr || dHorizontal <= 0.0)
        return 0;

    // The steps must cover the full turn. A field of 1.0 gives INT32(6.293) = 6 steps, which cover
    // only 6.0, so a seventh is added; a field of 2.0944 gives 3, which already cover the turn.
    INT32 iSteps = INT32(FULL_TURN / dHorizontal + STEP_ROUNDING);
    if (double(iSteps) * dHorizontal < FULL_TURN_SLACK)
        ++iSteps;
    bool fFound = false;
    std::vector<UINT32> remembered;
    for (INT32 k = 0; k < iSteps; ++k)
    {
        const srMatrix3T<double> rotation = LinkRotation(double(k) * dHorizontal, LINK_PITCH);
        pCamera->setRotation(rotation);
        // The view has to be in these members before FindVisibleAutoRegions runs, since that call
        // is given no view of its own.
        vCameraRight = Column(rotation, 0);
        vCameraUp = Column(rotation, 1);
        vCameraDirection = Column(rotation, 2);
        // Emptied at each step, so that only the candidates of the present heading are looked at
        // below.
        pVisibleMeshes->ClearAll();
        FindVisibleAutoRegions();

        remembered.clear();
        const UINT32 ulBits = pVisibleMeshes->NumBits();
        for (UINT32 r = 1; r < ulBits; ++r)
        {
            if (!pVisibleMeshes->Test(r) ||
                size_t(r) * OCT_SUBMESH_RECORD_WORDS >= pSubMeshes.size())
                continue;
            // A mesh linked at an earlier heading or already stored for the region is hidden and
            // not measured again, which also keeps it out of the returned result.
            const bool fKnown = pLinkedMeshes->Test(r) || HasRegionLink(ulKey, UINT16(r));
            SetLinkRecordShown(r, !fKnown, fFull);
            if (!fKnown)
                remembered.push_back(r);
        }
        // With nothing new at this heading, the clear, both passes and the flip are all left out.
        if (remembered.empty() || pDevice == nullptr)
            continue;

        ClearScreenBlue(pDevice);
        // The first pass fills the depth of every candidate; what draws
        // nothing is dropped before the second pass counts the survivors.
        std::vector<UINT32> drawn;
        for (UINT32 r : remembered)
        {
            if (MeasureNodeVisibility(pDevice, pCamera, LinkRecordNode(r)) >= SEEN_PIXELS)
                drawn.push_back(r);
            else
                SetLinkRecordShown(r, false, fFull);
        }
        // A mesh drawn early in the first pass may count 400 pixels and then be covered by a
        // nearer one. Only this second count, against the depth of the whole set, tells whether 10
        // of them remain.
        for (UINT32 r : drawn)
        {
            if (MeasureNodeVisibility(pDevice, pCamera, LinkRecordNode(r)) >= SEEN_PIXELS)
            {
                pLinkedMeshes->TestAndSet(r);
                fFound = true;
            }
            // Hidden whether it was linked or not, so that no candidate stays shown into the next
            // heading.
            SetLinkRecordShown(r, false, fFull);
        }
        FlipFrame(pDevice);
    }
    return fFound ? ulKey : 0;
}

// Builds a new link table for the level. False means that there was no camera, no pLinkedMeshes or
// no usable new table; the old links are then still in place. True says that the run was made, not
// that the link file was written.
bool Octree::LinkLevel(bool fFull)
{
    World* pWorld = GetWorld();
    srCamera* pCamera = WorldCamera(pWorld);
    if (pCamera == nullptr || !pLinkedMeshes)
        return false;
    // The old table is held until the new one has proved usable. Starting from an empty table also
    // matters to LinkSamplePoint, which would pass over every link it still found there.
    std::unique_ptr<HashTable> pOldLinks = std::move(pRegionLinks);
    pRegionLinks = std::make_unique<HashTable>();
    if (!pRegionLinks->Reset() || pRegionLinks->BucketCount() != EMPTY_TABLE_BUCKETS)
    {
        pRegionLinks = std::move(pOldLinks);
        return false;
    }
    LevelServices& level = GetLevelServices();
    for (UINT16 i = 0; i < m_usNumPropsLoaded; ++i)
        if (m_ppProps[i] != nullptr)
            level.PropSetAnimState(m_ppProps[i], PROP_STATE_IDLE);
    for (UINT16 i = 0; i < m_usNumParticlesLoaded; ++i)
        if (m_ppParticles[i] != nullptr)
            m_ppParticles[i]->SetParticlesUpdating(false);
    // Taken before the first sample, because each LinkSamplePoint call moves and turns the camera.
    const srVector3T<double> location = pCamera->getLocation();
    const srMatrix3T<double> rotation = pCamera->getRotation();
    StepCameraLight(CAMERA_LIGHT_OFF);
    ViewPlane plane;
    plane.Take(pCamera);
    // A field of 2.0944 both ways lets each point be covered in three headings.
    pCamera->setViewPlane(LINK_FIELD_OF_VIEW, LINK_FIELD_OF_VIEW);
    QualityAllOff();
    // Every mesh starts hidden, so that the samples show just the candidates they choose.
    for (srModelInstance* pNode : pWorld->psrMeshes)
        HideLinkNode(pNode);

    const INT32 iStep = fFull ? 1 : 3;
    const float flSpacing = float(iStep) * fNodeSpacing;
    // With a tree size of 6400 and a node spacing of 100, a full run has 64 columns along x; the
    // other run has a spacing of 300 and INT32(21.3) = 21. A spacing of zero gives no columns.
    const INT32 n = flSpacing > 0.0f ? INT32(fTreeSize / flSpacing) : 0;
    UINT32 ulCurrent = 0;
    for (INT32 i = 0; i < n; ++i)
    {
        const float x = float(i) * flSpacing + fNodeSpacing / 2 + vOrigin.x;
        if (!(x > vGraphicMin.x && x < vGraphicMax.x))
            continue;
        for (INT32 j = (!fFull && (i & 1)) ? iStep : 0; j < n; j += iStep)
        {
            const float z = float(j) * flSpacing + fNodeSpacing / 2 + vOrigin.z;
            if (!(z > vGraphicMin.z && z < vGraphicMax.z))
                continue;
            // Each column is searched from the top of the tree downwards, so that floors lying
            // above one another all get a sample.
            Vector3 p(x, vOrigin.y + fTreeSize, z);
            while (pPathing != nullptr && pPathing->FindNodeBelow(p, true))
            {
                p.y += gflEyeHeight;
                const UINT32 ulKey = RegionKeyAtPoint(p);
                // Bits are gathered as long as the samples stay in one region. On a change they
                // are stored under the old key and cleared, or they would be credited to the new
                // region. A region met again later is simply added to, since StoreRegionLinks
                // skips links it already has.
                if (ulKey != ulCurrent)
                {
                    if (ulCurrent != 0)
                        StoreRegionLinks(ulCurrent);
                    pLinkedMeshes->ClearAll();
                    pLastVisibleMeshes->ClearAll();
                    ulCurrent = ulKey;
                }
                // The result is not needed here, because the gathered bits are stored when the key
                // changes.
                LinkSamplePoint(p, false, false, ulKey);
                // Takes the eye height off again and goes 250 below the floor. With a floor at
                // 1000 and an eye height of 160, the camera stands at 1160 and the next search
                // starts at 750.
                p.y -= gflEyeHeight + FLOOR_STEP_BELOW;
            }
        }
    }
    // The last region has no key change after it, so its bits are stored here.
    if (ulCurrent != 0)
        StoreRegionLinks(ulCurrent);

    QualityAllOn();
    // The flat drawing a developer may have switched on ends with the run.
    SetPlainInstances(false);
    const char* zLevel = pszLevelName.empty() ? nullptr : pszLevelName.data();
    // A full run drops the stored points together with their file; the coarser run keeps them and
    // links each one on top of the grid.
    if (fFull)
    {
        if (zLevel != nullptr)
            FileDelete(LevelPathWithExtension(zLevel, ".pts").c_str());
        samplePoints.clear();
    }
    else
    {
        // Each point clears the bits, finds its own key and is stored at once, so neighbouring
        // points do not mix.
        for (const Vector3& point : std::vector<Vector3>(samplePoints))
            StoreRegionLinks(LinkSamplePoint(point, true, true, 0));
    }
    // The camera is put back only now, as the stored points were still looked at through the wide
    // view plane.
    plane.Restore(pCamera);
    pCamera->setLocation(location.x, location.y, location.z);
    pCamera->setRotation(rotation);
    StepCameraLight(CAMERA_LIGHT_ON);
    fLinksChanged = true;
    fLinksLoaded = true;
    fVisibilityPending = true;
    if (zLevel != nullptr)
        SaveRegionLinks(zLevel);
    InvalidateVisibility();
    return true;
}

namespace
{
// A sample point looks about with a tall view; the width stays the camera's.
constexpr double kSamplePointVerticalFov = 2.094395102;

Vector3 SampleCameraPlace(const srCamera* pCamera)
{
    const srVector3T<double> location = pCamera->getLocation();
    return Vector3(float(location.x), float(location.y), float(location.z));
}
} // namespace

bool Octree::AddSamplePointAtCamera()
{
    srCamera* pCamera = WorldCamera(GetWorld());
    if (pCamera == nullptr || !pLinkedMeshes)
        return false;
    const Vector3 at = SampleCameraPlace(pCamera);
    // A point too close to a stored one is refused here, before the camera has been touched.
    if (!AddSamplePoint(at))
        return false;
    ViewPlane plane;
    plane.Take(pCamera);
    // The width is worked back from the view plane: a plane 2 wide at distance 1 gives 2 *
    // atan2(2, 2) = 1.5708, a quarter turn, and so four headings.
    const double dHorizontalFov = 2.0 * std::atan2(plane.r - plane.l, 2.0 * plane.d);
    pCamera->setViewPlane(dHorizontalFov, kSamplePointVerticalFov);
    const srVector3T<double> location = pCamera->getLocation();
    const srMatrix3T<double> rotation = pCamera->getRotation();
    StoreRegionLinks(LinkSamplePoint(at, true, true, 0));
    pCamera->setLocation(location.x, location.y, location.z);
    pCamera->setRotation(rotation);
    plane.Restore(pCamera);
    fLinksLoaded = true;
    fLinksChanged = true;
    fPointsChanged = true;
    fVisibilityPending = true;
    InvalidateVisibility();
    return true;
}

void Octree::RelinkAtCamera(UINT32* pulLinks, UINT32* pulPoints)
{
    *pulLinks = *pulPoints = 0;
    srCamera* pCamera = WorldCamera(GetWorld());
    if (pCamera == nullptr)
        return;
    // The removal has to come first. Links left in the table would count as known and not be
    // measured, and a stored point close by would make AddSamplePoint refuse the new one.
    RemoveLinksAt(SampleCameraPlace(pCamera), pulLinks, pulPoints);
    AddSamplePointAtCamera();
}
