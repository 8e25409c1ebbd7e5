/*
 * Draws a soft patch under an object by rendering the level's floor polygons a second time with a
 * shadow texture laid over them. At process time a shadow asks the octree for the floor below it,
 * groups the polygon ids by mesh and draws each group with coordinates worked out from its own
 * location, heading and half sizes. The texture and material are shared by all live shadows and
 * counted, so the first shadow makes them and the last one releases them.
 */
#include "render/dvGroundShadow.h"

#include <cmath>

#include "render/3dapi.h"
#include "render/materials.h"
#include "services/ServiceRegistry.h"
#include "services/WorldServices.h"
#include "sr/srGERD.h"
#include "sr/srMaterial.h"
#include "sr/srModel.h"
#include "sr/srRender.h"
#include "sr/srTexture.h"

namespace
{
constexpr const char* SHADOW_DIRECTORY = "Data\\Monsters\\Bitmaps\\";
constexpr const char* SHADOW_TEXTURE = "Shadow.tga";
constexpr UINT32 MESH_SHIFT = 16;
constexpr UINT32 POLYGON_MASK = 0xFFFF;

bool s_fEnabled = true;
srTexture* s_pTexture = nullptr;
srMaterial* s_pMaterial = nullptr;
// DrawRun refills the entries its polygons use; others may hold values from an earlier mesh and
// are not referred to by the triangles drawn.
std::vector<srMap> s_maps; // reused from draw to draw
UINT32 s_uiShadows = 0;    // the live shadows that share the texture and material

void MakeSharedResources()
{
    ++s_uiShadows;
    // The material marks the set as made. If the texture failed to load, it is not tried again
    // until the last shadow has gone and a new one comes.
    if (s_pMaterial != nullptr)
        return;
    s_pTexture = LoadTextureFile(SHADOW_DIRECTORY, SHADOW_TEXTURE, true);
    if (s_pTexture != nullptr)
    {
        s_pTexture->addReference();
        s_pTexture->setMipmap(SR_MIPMAP_NONE);
        s_pTexture->setWrapMode(SR_WRAP_CLAMP, SR_WRAP_CLAMP);
    }
    s_pMaterial = new srMaterial();
    s_pMaterial->addReference();
    s_pMaterial->setName("Ground Shadow Material");
}

// The last shadow going takes the shared texture and material with it.
void ReleaseSharedResources()
{
    if (s_uiShadows == 0 || --s_uiShadows > 0)
        return;
    if (s_pTexture != nullptr)
        s_pTexture->release();
    if (s_pMaterial != nullptr)
        s_pMaterial->release();
    // Cleared so that the next shadow makes both afresh instead of using released objects.
    s_pTexture = nullptr;
    s_pMaterial = nullptr;
}

// One level mesh's polygons again, with the shadow's coordinates.
void DrawRun(srGERD* pDevice, const dvGroundShadow& shadow, srMeshModel* pMesh,
             const std::vector<INT32>& polygons)
{
    const INT32 iVertices = pMesh->getVertexCount();
    const srVertLoc* pPositions = pMesh->getVertexLoc();
    const srPolyVertex* pTriangles = pMesh->getPolyVertex();
    if (pPositions == nullptr || pTriangles == nullptr)
        return;
    const srVector3T<double>& centre = shadow.getLocation();
    s_maps.resize(size_t(iVertices));
    for (INT32 p : polygons)
    {
        for (INT32 v : pTriangles[p].v)
        {
            // One vertex index out of range drops the whole run before anything is sent to the
            // pipeline.
            if (v < 0 || v >= iVertices)
                return;
            // Height is ignored: the texture is projected straight down, so it follows slopes and
            // steps. A vertex shared by several polygons is computed again with the same result.
            GroundShadowTexCoords(shadow.flHeading, shadow.flHalfLength, shadow.flHalfWidth,
                                  pPositions[v].x - float(centre.x),
                                  pPositions[v].z - float(centre.z), &s_maps[size_t(v)].u,
                                  &s_maps[size_t(v)].v);
        }
    }
    srTriMeshPipeline* pPipe = srTriMeshPipeline::get();
    pPipe->begin(pDevice);
    pPipe->setMesh(pMesh->getPolygonCount(), pTriangles, iVertices, pPositions,
                   pMesh->getVertexNormals());
    pPipe->setTriangleList(polygons.data(), INT32(polygons.size()));
    pPipe->setDefaultShader(GROUND_SHADOW_RENDER_FLAGS);
    srTriMeshStage& stage = pPipe->addStage();
    stage.pMaterial = s_pMaterial;
    stage.pTexture = s_pTexture;
    stage.pMaps = s_maps.data();
    stage.uiShader = GROUND_SHADOW_RENDER_FLAGS;
    // The stage points into s_maps, so the flush has to come before the next run resizes it.
    pPipe->flush();
}
} // namespace

void GroundShadowTexCoords(float flHeading, float flHalfLength, float flHalfWidth, float dx,
                           float dz, float* pflU, float* pflV)
{
    // Turns the offset by the heading, then maps -half..+half to 0..1. With heading 0 and a half
    // length of 100, dz = 100 gives u = 1, dz = -100 gives 0 and the centre 0.5. Vertices beyond
    // the shadow fall outside 0..1, where the clamped texture repeats its edge.
    const float s = std::sin(flHeading), c = std::cos(flHeading);
    // Sizes of 0 would divide by zero: such an axis has no spread.
    *pflU = flHalfLength > 0.0f ? (s * dx + c * dz) * 0.5f / flHalfLength + 0.5f : 0.5f;
    *pflV = flHalfWidth > 0.0f ? (c * dx - s * dz) * 0.5f / flHalfWidth + 0.5f : 0.5f;
}

std::vector<GroundShadowRun> GroundShadowRuns(const UINT32* pulIds)
{
    std::vector<GroundShadowRun> runs;
    // The list ends at the first zero id; a null list gives no runs.
    for (const UINT32* p = pulIds; p != nullptr && *p != 0; ++p)
    {
        // The high 16 bits are the mesh and the low 16 the polygon: 0x00020005 is polygon 5 of
        // mesh 2. Only neighbouring ids are joined, so a mesh that returns after another one
        // starts a second run.
        const UINT32 uiMesh = *p >> MESH_SHIFT;
        if (runs.empty() || runs.back().uiMesh != uiMesh)
            runs.push_back({uiMesh, {}});
        // Polygons beyond the limit are left out of the run, not moved to a new one.
        if (runs.back().polygons.size() < GROUND_SHADOW_MAX_POLYS)
            runs.back().polygons.push_back(INT32(*p & POLYGON_MASK));
    }
    return runs;
}

dvGroundShadow::dvGroundShadow(srNode* pParent)
{
    if (pParent != nullptr)
        setParent(pParent, 1);
    MakeSharedResources();
}

dvGroundShadow::~dvGroundShadow()
{
    ReleaseSharedResources();
}

// Takes over heading and half sizes only; CopyGroundShadow sets parent and name itself, and the
// copy's location is not set here.
void dvGroundShadow::copyFields(const dvGroundShadow& source)
{
    flHeading = source.flHeading;
    flHalfWidth = source.flHalfWidth;
    flHalfLength = source.flHalfLength;
}

dvGroundShadow* CopyGroundShadow(const dvGroundShadow* pSource)
{
    if (pSource == nullptr)
        return nullptr;
    // Goes through the normal constructor, so the copy is counted as a user of the shared texture
    // and material.
    auto* pCopy = new (std::nothrow) dvGroundShadow(pSource->getParent());
    if (pCopy == nullptr)
        return nullptr;
    pCopy->setName(pSource->getName());
    pCopy->copyFields(*pSource);
    return pCopy;
}

void dvGroundShadow::traverse(srTraverseInfo& info)
{
    if (!isFlagSet(SR_NODE_HIDDEN))
        info.append(this);
}

std::vector<GroundShadowRun> dvGroundShadow::FloorRuns() const
{
    // The negated comparisons also turn away NaN sizes.
    if (!s_fEnabled || !(flHalfWidth > 0.0f) || !(flHalfLength > 0.0f))
        return {};
    // The larger half size serves as the search radius for any heading: half sizes of 50 and 80
    // search with 80, and the last argument is 160 plus the raise.
    const float r = std::max(flHalfWidth, flHalfLength);
    const srVector3T<double>& at = getLocation();
    const Vector3 raised{float(at.x), float(at.y) + GROUND_SHADOW_RAISE, float(at.z)};
    return GroundShadowRuns(
        GetWorldServices().OctreeFloorPolysUnder(raised, r, 2.0f * r + GROUND_SHADOW_RAISE));
}

void dvGroundShadow::process(srProcessInfo& info, INT32)
{
    srGERD* pDevice = info.pDevice;
    World* pWorld = GetWorld();
    if (pDevice == nullptr || pWorld == nullptr)
        return;
    const std::vector<GroundShadowRun> runs = FloorRuns();
    if (runs.empty())
        return;
    // The shadow is drawn but never picked: the pick is set aside meanwhile.
    struct PickSetAside
    {
        srGERD& device;
        // Must stay declared after device, since members are initialised in that order and this
        // one uses it. The destructor resumes the pick on leaving process, whichever way that
        // happens.
        const INT32 iDepth = device.suspendPick();
        ~PickSetAside() { device.resumePick(iDepth); }
    } pickAside{*pDevice};
    const float flOffset = pDevice->getPolygonOffset();
    // The same polygons are already in the depth buffer at the same depth; the offset keeps the
    // two layers from flickering through each other. The old value is put back after the loop for
    // whatever is drawn next.
    pDevice->setPolygonOffset(GROUND_SHADOW_POLYGON_OFFSET);
    for (const GroundShadowRun& run : runs)
    {
        // The mesh number comes from the octree ids, so it is checked against the world's list
        // before use.
        srModelInstance* pNode =
            run.uiMesh < pWorld->psrMeshes.size() ? pWorld->psrMeshes[run.uiMesh] : nullptr;
        srModel* pModel = pNode != nullptr ? pNode->getModel() : nullptr;
        if (pModel != nullptr && pModel->isKindOf(srMeshModel::CLASS_ID))
            DrawRun(pDevice, *this, static_cast<srMeshModel*>(pModel), run.polygons);
    }
    pDevice->setPolygonOffset(flOffset);
}

void SetGroundShadowsEnabled(bool fOn)
{
    // Looked up in FloorRuns at each draw, so switching takes effect without touching the shadows
    // or their shared resources.
    s_fEnabled = fOn;
}

bool AreGroundShadowsEnabled()
{
    return s_fEnabled;
}

srTexture* GetGroundShadowTexture()
{
    // Null while no shadow exists or when the texture could not be loaded; no reference is added
    // for the caller.
    return s_pTexture;
}

srMaterial* GetGroundShadowMaterial()
{
    return s_pMaterial;
}
