/*
 * Draws placed models in the scene, with skins, glow, an item marker and colour or opacity
 * overrides, and draws flat overlay models with a pulsing glow. A node enters the render list in
 * traverse, and process later sets its placement, tests its bounds, sets the ambient light and
 * walks the chain of sub-meshes. For each sub-mesh it fills a record, changes the record's
 * textures, materials and shader words, and hands it to the mesh to draw, so the shared mesh's own
 * stages are not edited. Matrices, masks, light and material overrides are state shared with
 * whatever is drawn next, so what process changes it must put back on its way out. Skin slots hold
 * ids of the head sub-mesh, and later sub-meshes are matched to them by skin name.
 */
#include "render/dvModelInstance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <strings.h>

#include "render/dvMaterial.h"
#include "render/dvMeshModel.h"
#include "render/dvTriMeshPipeline.h"
#include "sr/srAssert.h"
#include "sr/srCore.h"
#include "sr/srGERD.h"
#include "sr/srRender.h"
#include "sr/srTexture.h"

namespace
{
constexpr float GLOW_SHININESS = 0.35f;
constexpr UINT32 OPACITY_CLEAR_BITS = 0x2840;
constexpr UINT32 OPACITY_SET_BITS = 0x44A0;
constexpr UINT32 SHELL_CLEAR_BITS = 0xA348;
constexpr UINT32 SHELL_SET_BITS = 0x40A0;
constexpr UINT32 PLAIN_CLEAR_BITS = 0x8C00;
constexpr UINT32 GLOW_EMISSIVE_BIT = 0x800;
// The device shows a material's emissive colour only with this bit.
constexpr UINT32 GLOW_DIFFUSE_BIT = 0x400;
// The device shows the emissive colour alone over a black diffuse colour.
constexpr UINT32 SHELL_EMISSIVE_BITS = GLOW_EMISSIVE_BIT | GLOW_DIFFUSE_BIT;
constexpr UINT32 INDICATOR_SHADER = 0x44B3;
// Base of the shell's push distance, divided by the node's y scale in process, so the shell keeps
// its thickness when the node is scaled.
constexpr float SHELL_BASE = 15.625f;
constexpr float SHELL_RADIUS_FACTOR = 0.001f;
// A head mesh with fewer vertices than this is judged by its sphere alone.
constexpr INT32 MIN_VERTICES_FOR_BOX_TEST = 8;
// Length for both "blank" and "mouth", the two prefixes compared in this code; a prefix of another
// length needs its own count.
constexpr size_t MOUTH_PREFIX = 5;
constexpr double TWO_PI = 6.283185307179586;

// One scratch array serves every shell draw and only grows. Its contents last until the next
// sub-mesh is pushed out, so a record that points into it must be drawn before then.
std::vector<srVertLoc>& ShellBuffer()
{
    static std::vector<srVertLoc> buffer;
    return buffer;
}

// The class test must come before the cast, because a node may hold a library model that is no
// engine mesh. Such a model and a null pointer both give null, which callers take as "no engine
// features".
dvMeshModel* AsEngineMesh(srModel* pModel)
{
    return pModel && pModel->isKindOf(DV_CLASS_MESH_MODEL) ? static_cast<dvMeshModel*>(pModel)
                                                           : nullptr;
}

void ForEachStage(srTriMesh& record, const auto& visit)
{
    // The count is also capped at SR_MAX_STAGES, so a record that claims more stages cannot lead
    // the loop past the array.
    for (INT32 side = 0; side < SR_SIDES; ++side)
        for (INT32 s = 0; s < record.aiStageCount[side] && s < SR_MAX_STAGES; ++s)
            visit(record.aStages[side][s]);
}

// Clears first and sets afterwards, so a bit named in both masks ends up set. With the opacity
// masks, the word 0x0100241B loses 0x2000 and becomes 0x0100041B, then gains 0x44A0 and becomes
// 0x010044BB.
void ChangeShaderWords(srTriMesh& record, UINT32 uiClear, UINT32 uiSet)
{
    record.uiDefaultShader = (record.uiDefaultShader & ~uiClear) | uiSet;
    ForEachStage(record,
                 [&](srTriMeshStage& stage)
                 {
                     // A stage word of 0 stays 0, since setting bits in it would turn it into a
                     // shader word of its own.
                     if (stage.uiShader)
                         stage.uiShader = (stage.uiShader & ~uiClear) | uiSet;
                 });
}

void SetRecordMaterial(srTriMesh& record, srMaterial* pMaterial)
{
    ForEachStage(record, [&](srTriMeshStage& stage) { stage.pMaterial = pMaterial; });
}

// Looks at the first stage of side 0 only. The first entry of the per-polygon table wins over the
// stage's single texture, so a skin table put in by process is what gets seen here.
srTexture* FirstTexture(const srTriMesh& record)
{
    const srTriMeshStage& stage = record.aStages[0][0];
    if (stage.ppTextureTable && stage.ppTextureTable[0])
        return stage.ppTextureTable[0];
    return stage.pTexture;
}

// Case is ignored, so "MOUTH01" matches "mouth". A null texture or one without a name matches
// nothing.
bool NameStartsWith(const srTexture* pTexture, const char* zPrefix, size_t n)
{
    const char* zName = pTexture ? pTexture->getTextureName() : nullptr;
    return zName && strncasecmp(zName, zPrefix, n) == 0;
}

// The positions of the frame drawn; false when the sub-mesh cannot be drawn.
struct FrameArrays
{
    // These pointers are borrowed from the mesh or its frame storage; nothing here frees them.
    const srVertLoc* pPositions = nullptr;
    const srVertLoc* pNormals = nullptr;
    const srVertLoc* pPolyNormals = nullptr;
};

// Points the record at the vertex arrays to draw. Positions are blended toward the next frame by
// flBlend, while both kinds of normals are asked for by frame number alone and take no blend.
bool TakeFrame(dvMeshModel* pMesh, INT32 iFrame, float flBlend, srTriMesh& record,
               FrameArrays& arrays)
{
    // A still mesh keeps the arrays getTriMesh gave it. Its polygon normals stay null, which turns
    // off the engine's back-face selection in RenderRecord.
    if (!pMesh->IsAnimated())
    {
        arrays.pPositions = record.pPositions;
        arrays.pNormals = record.pNormals;
        return record.pPositions != nullptr;
    }
    const dvFrameStorage* pStorage = pMesh->GetFrameStorage();
    // Frames made for other counts than the mesh's are never drawn.
    if (!pStorage || pStorage->iVertices != record.iVertexCount ||
        pStorage->iPolygons != record.iTriangleCount)
        return false;
    arrays.pPositions = pMesh->GetLerpFrame(iFrame, true, flBlend);
    arrays.pNormals = pMesh->GetFrameNormals(iFrame, true);
    arrays.pPolyNormals = pMesh->GetFramePolyNormals(iFrame, true);
    // Only missing positions stop the draw. Missing normals are passed on as null, so later code
    // must test for them.
    if (!arrays.pPositions)
        return false;
    record.pPositions = arrays.pPositions;
    record.pNormals = arrays.pNormals;
    return true;
}

// Draws a record with the instance's pick key, or outside picking.
void RenderPicked(srGERD* pDevice, dvMeshModel* pMesh, srTriMesh& record,
                  const srVertLoc* pPolyNormals, srNode* pKey)
{
    // The key belongs to the device, so the caller's key is put back after the draw. A null pKey
    // draws the mesh without a node to pick.
    srNode* pSaved = pDevice->getPickKey();
    pDevice->setPickKey(pKey);
    pMesh->RenderRecord(pDevice, record, pPolyNormals);
    pDevice->setPickKey(pSaved);
}

// The placement of an instance: screen-facing ones keep the position and
// scale of their placement and face the viewer.
void ApplyPlacement(srGERD* pDevice, srModelInstance* pNode)
{
    pNode->applyWorldSpaceMatrix(pDevice);
    if (pNode->isScreenFacing())
    {
        // The translation is copied out before loadMatrix replaces the matrix that mv refers to.
        // Starting from identity drops the rotation, and with it the scale, which is why the world
        // scale is applied again afterwards.
        const srMatrix4& mv = pDevice->getMatrix(SR_MATRIX_MODELVIEW);
        srVector3T<double> scale = pNode->getWorldSpaceScale();
        srMatrix4 facing = srMatrix4::identity();
        facing.m[12] = mv.m[12];
        facing.m[13] = mv.m[13];
        facing.m[14] = mv.m[14];
        pDevice->loadMatrix(facing);
        pDevice->scale(float(scale.x), float(scale.y), float(scale.z));
    }
    // The extra turn comes last, so it acts in the model's own space and also works on
    // screen-facing nodes, where it is the only rotation left.
    if (pNode->getExtraAngle() != 0.0)
    {
        const srVector3T<double>& axis = pNode->getExtraAxis();
        pDevice->rotate(float(pNode->getExtraAngle()), float(axis.x), float(axis.y), float(axis.z));
    }
}

// Undoes ApplyPlacement. The matrix mode is set first because drawing may have left another stack
// selected, and the pop would then hit the wrong one.
void PopPlacement(srGERD* pDevice)
{
    pDevice->setMatrixMode(SR_MATRIX_MODELVIEW);
    pDevice->popMatrix();
}

// ---- the item indicator ---------------------------------------------------------------

struct Indicator
{
    // Two triangles crossing at right angles on the y axis, each 500 wide and 500 high with one
    // corner pointing down. They share no vertices, hence six positions.
    srPolyVertex triangles[2] = {{{0, 1, 2}}, {{3, 4, 5}}};
    srVertLoc positions[6] = {{-250, 250, 0}, {0, -250, 0}, {250, 250, 0},
                              {0, 250, -250}, {0, -250, 0}, {0, 250, 250}};
    dvMaterial* pMaterial = nullptr;
};

// The material is made on first use and its reference is kept by the static object. If making it
// fails, the pointer stays null and the next call tries again.
Indicator& GetIndicator()
{
    static Indicator indicator;
    if (!indicator.pMaterial)
    {
        indicator.pMaterial = ConstructGameMaterial();
        if (indicator.pMaterial)
        {
            indicator.pMaterial->addReference();
            indicator.pMaterial->setName("Item Indicator Material");
            indicator.pMaterial->setDiffuse(1, 1, 1, 1);
            indicator.pMaterial->setAmbient(0, 0, 0, 0);
            indicator.pMaterial->setShininess(1.0f);
            indicator.pMaterial->setMode(1);
            indicator.pMaterial->setEmissive(0, 0, 0, 0);
            indicator.pMaterial->setSpecular(1, 1, 1, 0);
        }
    }
    return indicator;
}

void DrawItemIndicator(srGERD* pDevice, const srTriMesh& record)
{
    // Drawn with culling off, as the flat triangles must show from both sides. The enable state is
    // pushed first so that this and the translucency change end with the matching pop.
    Indicator& indicator = GetIndicator();
    pDevice->pushEnableState();
    pDevice->setCullMode(SR_CULL_NONE);
    // toggle flips the state, so calling it while translucency is already on would switch it off.
    if (!pDevice->isEnabled(SR_ENABLE_TRANSLUCENT))
        pDevice->toggle(SR_ENABLE_TRANSLUCENT);
    // Half the box height moves the marker along y, and the same height sets its size. A model
    // 3000 high gets scale 2 and a lift of 1500.
    float h = record.vBoxMax.y - record.vBoxMin.y;
    float s = dvModelInstance::IndicatorScale(h);
    pDevice->setMatrixMode(SR_MATRIX_MODELVIEW);
    pDevice->pushMatrix();
    pDevice->translate(0.0f, h / 2.0f, 0.0f);
    pDevice->scale(s, s, s);
    srTriMeshPipeline* pPipe = InstallTriMeshPipeline(pDevice);
    pPipe->setMesh(2, indicator.triangles, 6, indicator.positions, nullptr);
    srTriMeshStage& stage = pPipe->addStage();
    stage.pMaterial = indicator.pMaterial;
    stage.uiShader = INDICATOR_SHADER;
    pPipe->flush();
    pDevice->popMatrix();
    pDevice->popEnableState();
}
} // namespace

// ---- dvModelInstance ------------------------------------------------------------------------

dvModelInstance::dvModelInstance(srNode* pParent)
{
    if (pParent)
        setParent(pParent, 1);
}

dvModelInstance::~dvModelInstance()
{
    // The instance holds one reference on the glow material, taken in EnsureGlowMaterial.
    srReleaseRef(m_pGlowMaterial);
}

// The glow material is left out on purpose of ownership: each instance writes its own colour into
// its material, so two instances must not share one.
void dvModelInstance::copyFields(const dvModelInstance& o)
{
    m_uiFlags = o.m_uiFlags;
    m_iMultiMeshIndex = o.m_iMultiMeshIndex;
    m_iFrame = o.m_iFrame;
    m_iCurrentSkin = o.m_iCurrentSkin;
    m_skinSlots = o.m_skinSlots;
    m_iGlowMode = o.m_iGlowMode;
    m_vLightScale = o.m_vLightScale;
    m_fColourOverride = o.m_fColourOverride;
    m_flColour = o.m_flColour;
    for (int i = 0; i < 3; ++i)
        m_aflColourOffset[i] = o.m_aflColourOffset[i];
}

dvMeshModel* dvModelInstance::GetMeshModel() const
{
    return AsEngineMesh(getModel());
}

void dvModelInstance::SetGlowColour(float r, float g, float b, float a)
{
    m_aflGlow[0] = r;
    m_aflGlow[1] = g;
    m_aflGlow[2] = b;
    m_aflGlow[3] = a;
}

bool dvModelInstance::HasGlow() const
{
    // Any non-zero component counts, alpha included, so a glow is switched off only by setting all
    // four to zero.
    return m_aflGlow[0] != 0 || m_aflGlow[1] != 0 || m_aflGlow[2] != 0 || m_aflGlow[3] != 0;
}

void dvModelInstance::SetOpacityOverride(bool fOn, float flValue)
{
    m_fOpacityOverride = fOn;
    m_flOpacity = flValue;
}

void dvModelInstance::SetColourOverride(bool fOn, float flValue)
{
    m_fColourOverride = fOn;
    m_flColour = flValue;
}

void dvModelInstance::SetColourOffsets(float r, float g, float b)
{
    m_aflColourOffset[0] = r;
    m_aflColourOffset[1] = g;
    m_aflColourOffset[2] = b;
}

float dvModelInstance::IndicatorScale(float h)
{
    // Below a height of 750 the lower limit takes over: 600 would give 0.4 and is raised to 0.5,
    // while 3000 gives 2.
    return std::max(h / 1500.0f, 0.5f);
}

// Appends the node to the render list in the order it is to be drawn. Hiding a node removes only
// its own model: the hook still runs and its children are still visited, unless
// SR_NODE_NO_CHILDREN is set.
void dvModelInstance::traverse(srTraverseInfo& info)
{
    bool fHidden = isFlagSet(SR_NODE_HIDDEN);
    dvMeshModel* pHead = GetMeshModel();
    // Only the head's flag decides the place of the whole chain. A library model counts as not
    // see-through and goes in before the hook.
    bool fSeeThrough = pHead && (pHead->GetMeshFlags() & DV_MESH_SEE_THROUGH);
    if (!fHidden && getModel() && !fSeeThrough)
        info.append(this);
    runPreTraverseHook(info);
    // See-through meshes come after what the hook added.
    if (!fHidden && fSeeThrough)
        info.append(this);
    if (!isFlagSet(SR_NODE_NO_CHILDREN))
        traverseChildren(info);
}

void dvModelInstance::EnsureGlowMaterial()
{
    // Made once and kept, while the colours below are written on each call, so a changed glow
    // shows at the next draw. If allocation fails the pointer stays null, and process tests it
    // before each use.
    if (!m_pGlowMaterial)
    {
        srMaterial* pMaterial = new (std::nothrow) srMaterial();
        if (!pMaterial)
            return;
        pMaterial->setDiffuse(0, 0, 0, 0);
        pMaterial->setAmbient(0, 0, 0, 0);
        pMaterial->setSpecular(0, 0, 0, 0);
        pMaterial->setShininess(GLOW_SHININESS);
        pMaterial->setMode(1);
        srAssignRef(m_pGlowMaterial, pMaterial);
    }
    m_pGlowMaterial->setEmissive(m_aflGlow[0], m_aflGlow[1], m_aflGlow[2], m_aflGlow[3]);
    // The device takes a surface's opacity from the diffuse alpha.
    m_pGlowMaterial->setDiffuse(0, 0, 0, m_aflGlow[3]);
}

// Turns the current skin slot into a skin id that is valid on the given sub-mesh. Ids are given
// out by each sub-mesh for itself, so the head's id means nothing on a later one. If the slot
// holds the head's skin "red", a later sub-mesh is searched for "red" and its own id is returned.
// A result below 0 means no skin.
INT32 dvModelInstance::SkinIdOn(dvMeshModel* pMesh) const
{
    INT32 iHeadId = GetSkinSlot(m_iCurrentSkin);
    dvMeshModel* pHead = GetMeshModel();
    if (iHeadId < 0 || !pHead || pMesh == pHead)
        return iHeadId;
    // The same skin on a later sub-mesh, found by the head skin's name.
    for (INT32 i = 0; i < pHead->GetSkinCount(); ++i)
        if (pHead->GetSkinId(i) == iHeadId)
            return pMesh->GetSkinId(pMesh->FindSkin(pHead->GetSkinName(i)));
    return -1;
}

INT32 dvModelInstance::GetSkinSlot(INT32 iSlot) const
{
    // An index outside the slots gives -1, so m_iCurrentSkin may be out of range and simply means
    // no skin.
    return iSlot >= 0 && iSlot < GetSkinSlotCount() ? m_skinSlots[static_cast<size_t>(iSlot)] : -1;
}

// Draws the node in up to two passes over the chain: the sub-meshes themselves, then a glow shell
// if a glow colour is set. Each return after ApplyPlacement must restore the exclusion mask and
// pop the placement.
void dvModelInstance::process(srProcessInfo& info, INT32)
{
    srGERD* pDevice = info.pDevice;
    dvMeshModel* pHead = GetMeshModel();
    if (!pDevice || !getModel())
        return;
    if (!pHead)
    {
        // Library models are drawn by the library alone; skins, glow, overrides and the marker do
        // not apply to them.
        srRenderModelInstance(pDevice, this);
        return;
    }
    ApplyPlacement(pDevice, this);
    UINT32 uiSavedMask = pDevice->getExclusionMask();
    // The node's exclusions are added to those already in force, so an outer exclusion stays in
    // effect.
    pDevice->setExclusionMask(uiSavedMask | getExclusionMask());

    srVector3T<float> centre;
    float radius = 0.0f;
    pHead->getBoundingSphere(centre, radius);
    srVector3T<float> lo, hi;
    pHead->getBoundingBox(lo, hi);
    // The head's bounds stand for the whole chain, so one test decides for all sub-meshes. Each
    // cull flag skips its test and counts as passed. The sphere is tried first, and the box only
    // if the sphere passes. This runs before the light is changed, so the early exit has no light
    // to restore.
    bool fVisible =
        ((pHead->getCullFlags() & SR_CULL_NO_SPHERE) ||
         pDevice->testBoundingSphere(centre, radius)) &&
        ((pHead->getCullFlags() & SR_CULL_NO_BOX) ||
         pHead->getVertexCount() < MIN_VERTICES_FOR_BOX_TEST || pDevice->testBoundingBox(lo, hi));
    if (!fVisible)
    {
        pDevice->setExclusionMask(uiSavedMask);
        PopPlacement(pDevice);
        return;
    }
    srNode* pKey = (m_uiFlags & DV_INSTANCE_NOT_PICKABLE) ? nullptr : this;

    srVector4T<float> saved = pDevice->getAmbientLight();
    const srVector3T<float>& levelAmbient = GetLevelAmbient();
    float f = GetWorldLightFactor();
    // A mesh with its own lighting gets no ambient light. Otherwise each channel is scaled, raised
    // by the level's ambient and multiplied by the world factor: 0.4 with scale 1, level 0.1 and
    // factor 0.5 gives (0.4 + 0.1) * 0.5 = 0.25.
    if (pHead->HasOwnLighting())
        pDevice->setAmbientLight(0, 0, 0, 0);
    else
        pDevice->setAmbientLight((saved.x * m_vLightScale.x + levelAmbient.x) * f,
                                 (saved.y * m_vLightScale.y + levelAmbient.y) * f,
                                 (saved.z * m_vLightScale.z + levelAmbient.z) * f, 1.0f);
    bool fGlow = HasGlow();
    if (fGlow)
        EnsureGlowMaterial();

    // Fills the record for one sub-mesh; both passes use it, so shell and body agree on frame and
    // skin. False means the sub-mesh is left out while the walk goes on.
    auto prepare = [&](dvMeshModel* pMesh, srTriMesh& record, FrameArrays& arrays, bool fFirst)
    {
        // Passes the ambient light as it was on entry, not the value just set on the device, so
        // the instance's light scale does not enter here.
        pMesh->SetLightColour({saved.x, saved.y, saved.z});
        pMesh->getTriMesh(record);
        // Comes before TakeFrame, so the marker appears even if the head has no frame to draw. The
        // shell pass passes false for fFirst, which keeps the marker from being drawn twice.
        if ((m_uiFlags & DV_INSTANCE_ITEM_INDICATOR) && fFirst)
            DrawItemIndicator(pDevice, record);
        if (!TakeFrame(pMesh, m_iFrame, m_flBlend, record, arrays))
            return false;
        if (IsPlainInstances())
        {
            ForEachStage(record,
                         [](srTriMeshStage& stage)
                         {
                             stage.ppTextureTable = nullptr;
                             stage.pTexture = nullptr;
                             stage.pColors = nullptr;
                             stage.ppVertexMaterials = nullptr;
                         });
            ChangeShaderWords(record, PLAIN_CLEAR_BITS, 0);
        }
        if (IsMeshNoLighting())
            ForEachStage(record, [](srTriMeshStage& stage) { stage.pColors = nullptr; });
        // A record that already carries a table of active polygons keeps it and its textures.
        // Otherwise the skin's texture table replaces that of the first stage, and the matching
        // polygon list is fetched. With no skin the id is negative and the mesh's default list is
        // used; a null list with count 0 means every polygon.
        if (!record.piActiveTable)
        {
            INT32 iSkin = SkinIdOn(pMesh);
            if (srTexture* const* ppSkin = iSkin >= 0 ? pMesh->GetSkinTextures(iSkin) : nullptr)
                record.aStages[0][0].ppTextureTable = ppSkin;
            INT32 iCount = 0;
            record.piActiveTable = pMesh->GetActivePolygons(iSkin, &iCount, true);
            record.iActiveCount = iCount;
        }
        return true;
    };

    // e: the sub-meshes of the chain.
    srNode* pStopNode = this;
    bool fFirst = true;
    for (dvMeshModel* pMesh = pHead; pMesh; pMesh = pMesh->GetNext())
    {
        srTriMesh record;
        FrameArrays arrays;
        if (prepare(pMesh, record, arrays, fFirst))
        {
            if (fGlow && m_iGlowMode == DV_GLOW_BODY && m_pGlowMaterial)
            {
                // A body glow replaces the materials outright, so the opacity and colour overrides
                // are not set in this branch.
                SetRecordMaterial(record, m_pGlowMaterial);
                ChangeShaderWords(record, 0, SHELL_EMISSIVE_BITS);
            }
            else
            {
                if (m_fOpacityOverride)
                {
                    ChangeShaderWords(record, OPACITY_CLEAR_BITS, OPACITY_SET_BITS);
                    record.uiFlags |= SR_CULL_SEE_THROUGH;
                    // The overrides are global to all materials, not part of the record. They are
                    // set just before the draw and cleared right after it, so they cannot leak
                    // into the next sub-mesh, the shell or another node.
                    SetMaterialOpacityOverride(true, m_flOpacity);
                }
                if (m_fColourOverride)
                    SetMaterialColourOverride(true, m_flColour);
                SetMaterialColourOffset(m_aflColourOffset);
            }
            RenderPicked(pDevice, pMesh, record, arrays.pPolyNormals, pKey);
            SetMaterialOpacityOverride(false, 1.0f);
            SetMaterialColourOverride(false, 1.0f);
            SetMaterialColourOffset(nullptr);
        }
        fFirst = false;
        // The path of first children is walked in step with the chain, and a node flagged
        // SR_NODE_NO_CHILDREN ends the drawing after its sub-mesh. With the flag on this node only
        // the head is drawn. Once the path runs out, the remaining sub-meshes are drawn without a
        // check.
        if (pStopNode && pStopNode->isFlagSet(SR_NODE_NO_CHILDREN))
            break;
        pStopNode = pStopNode ? pStopNode->getFirstChild() : nullptr;
    }

    // f: the glow shell, pushed out along the normals.
    if (fGlow && m_pGlowMaterial)
    {
        // This pass runs in every glow mode, but only the shell mode changes the winding. The loop
        // below leaves by break, not return, so the reset after it is always reached.
        if (m_iGlowMode == DV_GLOW_SHELL)
            pDevice->setWinding(1);
        // The push distance in model units. With scale 1 and radius 1000 it is (1 + 1) * 15.625 =
        // 31.25. With scale 2 and radius 500 it is 15.625, which the scale turns into 31.25 again.
        // A scale of 0 gives k = 0 and no push, avoiding the division.
        float scaleY = float(getScale().y);
        float k = scaleY != 0.0f ? SHELL_BASE / scaleY : 0.0f;
        float e = (radius * scaleY * SHELL_RADIUS_FACTOR + 1.0f) * k;
        pStopNode = this;
        for (dvMeshModel* pMesh = pHead; pMesh; pMesh = pMesh->GetNext())
        {
            // The head always gets a shell; later sub-meshes only if they are not see-through. The
            // stop test below still runs for those left out, so both passes end at the same
            // sub-mesh.
            bool fCandidate = pMesh == pHead || !(pMesh->GetMeshFlags() & DV_MESH_SEE_THROUGH);
            srTriMesh record;
            FrameArrays arrays;
            if (fCandidate && prepare(pMesh, record, arrays, false))
            {
                bool fSkinned = SkinIdOn(pMesh) >= 0;
                srTexture* pFirst = FirstTexture(record);
                // Sub-meshes whose first texture name starts with "blank" get no shell, unless a
                // skin is in use.
                if (fSkinned || !NameStartsWith(pFirst, "blank", MOUTH_PREFIX))
                {
                    std::vector<srVertLoc>& buffer = ShellBuffer();
                    if (buffer.size() < static_cast<size_t>(record.iVertexCount))
                        buffer.resize(static_cast<size_t>(record.iVertexCount));
                    // The pushed positions go into the scratch buffer, as the mesh's arrays are
                    // shared with other instances. Without normals the vertices are copied
                    // unmoved.
                    for (INT32 v = 0; v < record.iVertexCount; ++v)
                        buffer[v] = record.pNormals && e != 0.0f
                                        ? record.pNormals[v] * e + record.pPositions[v]
                                        : record.pPositions[v];
                    record.pPositions = buffer.data();
                    SetRecordMaterial(record, m_pGlowMaterial);
                    ForEachStage(record,
                                 [](srTriMeshStage& stage)
                                 {
                                     // Textures are dropped after the name test above, which needs
                                     // them, so the shell shows the glow colour alone.
                                     stage.pTexture = nullptr;
                                     stage.ppTextureTable = nullptr;
                                 });
                    ChangeShaderWords(record, SHELL_CLEAR_BITS,
                                      SHELL_SET_BITS | SHELL_EMISSIVE_BITS);
                    record.uiFlags |= SR_CULL_SEE_THROUGH;
                    RenderPicked(pDevice, pMesh, record, arrays.pPolyNormals, pKey);
                }
            }
            if (pStopNode && pStopNode->isFlagSet(SR_NODE_NO_CHILDREN))
                break;
            pStopNode = pStopNode ? pStopNode->getFirstChild() : nullptr;
        }
        if (m_iGlowMode == DV_GLOW_SHELL)
            pDevice->setWinding(0);
    }

    pDevice->setAmbientLight(saved.x, saved.y, saved.z, saved.w);
    pDevice->setExclusionMask(uiSavedMask);
    PopPlacement(pDevice);
}

// Makes a new named skin on the whole chain and returns its slot, not its id. A name the head
// already has gives -1 and changes nothing; AddExistingSkinSlot is for that case. The new skin
// takes slot 0's skin as its source, or -1 when there are no slots yet.
INT32 dvModelInstance::AddSkinSlot(const char* zName)
{
    dvMeshModel* pHead = GetMeshModel();
    if (!pHead || !zName || pHead->FindSkin(zName) >= 0)
        return -1;
    INT32 iSource = m_skinSlots.empty() ? -1 : m_skinSlots[0];
    INT32 iHeadId = pHead->AddSkin(zName, iSource);
    if (iHeadId < 0)
        return -1;
    // Every later sub-mesh gets a skin of the same name, because SkinIdOn can find it there by
    // name only.
    for (dvMeshModel* pMesh = pHead->GetNext(); pMesh; pMesh = pMesh->GetNext())
    {
        // Slot 0's skin on this sub-mesh, found by name.
        INT32 iOwnSource = -1;
        if (iSource >= 0)
            for (INT32 i = 0; i < pHead->GetSkinCount(); ++i)
                if (pHead->GetSkinId(i) == iSource)
                    iOwnSource = pMesh->GetSkinId(pMesh->FindSkin(pHead->GetSkinName(i)));
        pMesh->AddSkin(zName, iOwnSource);
    }
    m_skinSlots.push_back(iHeadId);
    return GetSkinSlotCount() - 1;
}

INT32 dvModelInstance::AddExistingSkinSlot(const char* zName)
{
    dvMeshModel* pHead = GetMeshModel();
    INT32 iIndex = pHead && zName ? pHead->FindSkin(zName) : -1;
    if (iIndex < 0)
        return -1;
    // FindSkin gives an index, while slots hold ids, hence the conversion. Nothing looks for an
    // earlier slot with the same skin, so repeated calls add further slots for it.
    m_skinSlots.push_back(pHead->GetSkinId(iIndex));
    return GetSkinSlotCount() - 1;
}

// The result is an index into the head's list of skins, neither a slot nor an id; -1 if there is
// no engine mesh or no name.
INT32 dvModelInstance::FindSkinByName(const char* zName) const
{
    dvMeshModel* pHead = GetMeshModel();
    return pHead && zName ? pHead->FindSkin(zName) : -1;
}

// Swaps a texture in one skin slot across the whole chain, matching the old one by its full name
// without regard to case. True if at least one polygon changed.
bool dvModelInstance::ReplaceSkinTexture(INT32 iSlot, const char* zTextureName, srTexture* pTexture)
{
    if (GetSkinSlot(iSlot) < 0 || !zTextureName)
        return false;
    INT32 iSaved = m_iCurrentSkin;
    // SkinIdOn reads the current slot, so the requested one is put there for the length of the
    // loop and restored before returning.
    m_iCurrentSkin = iSlot;
    bool fReplaced = false;
    for (dvMeshModel* pMesh = GetMeshModel(); pMesh; pMesh = pMesh->GetNext())
    {
        INT32 iId = SkinIdOn(pMesh);
        srTexture* const* ppTable = iId >= 0 ? pMesh->GetSkinTextures(iId) : nullptr;
        if (!ppTable)
            continue;
        for (INT32 p = 0; p < pMesh->getPolygonCount(); ++p)
        {
            srTexture* pOld = ppTable[p];
            // Only file and animated textures are compared by name. Polygons that already have the
            // new texture are passed over and do not count as replaced.
            if (!pOld || pOld == pTexture ||
                !(pOld->isKindOf(DV_CLASS_TEXTURE_FILE) || pOld->isKindOf(DV_CLASS_TEXTURE_ANIM)))
                continue;
            const char* zName = pOld->getTextureName();
            // The call stands left of the ||, so it is made for each match even after one has
            // succeeded.
            if (zName && strcasecmp(zName, zTextureName) == 0)
                fReplaced = pMesh->SetSkinPolygonTexture(iId, p, pTexture) || fReplaced;
        }
    }
    m_iCurrentSkin = iSaved;
    return fReplaced;
}

// Returns the first animated texture whose name starts with "mouth", searching sub-meshes and
// polygons in order. No reference is added for the caller. Where a skin table exists it alone is
// searched, with no fallback to the mesh's own textures for empty entries.
srTexture* dvModelInstance::GetMouthTexture() const
{
    for (dvMeshModel* pMesh = GetMeshModel(); pMesh; pMesh = pMesh->GetNext())
    {
        INT32 iId = SkinIdOn(pMesh);
        srTexture* const* ppSkin = iId >= 0 ? pMesh->GetSkinTextures(iId) : nullptr;
        for (INT32 p = 0; p < pMesh->getPolygonCount(); ++p)
        {
            srTexture* pTexture = ppSkin ? ppSkin[p] : pMesh->getPolyTexture(p);
            if (pTexture && pTexture->isKindOf(DV_CLASS_TEXTURE_ANIM) &&
                NameStartsWith(pTexture, "mouth", MOUTH_PREFIX))
                return pTexture;
        }
    }
    return nullptr;
}

// ---- dvModelInstance2D -------------------------------------------------------------------------

dvModelInstance2D::dvModelInstance2D(srNode* pParent)
{
    if (pParent)
        setParent(pParent, 1);
}

dvModelInstance2D::~dvModelInstance2D()
{
    srReleaseRef(m_pGlowMaterial);
}

// The copy joins the same parent as its source and gets its own colour arrays. The glow material
// is not copied, since process writes the pulse into it; the copy makes its own at its first
// glowing draw.
void dvModelInstance2D::copyFields(const dvModelInstance2D& o)
{
    m_ubKind = o.m_ubKind;
    m_usWidth = o.m_usWidth;
    m_usHeight = o.m_usHeight;
    m_usX = o.m_usX;
    m_usY = o.m_usY;
    m_iSquare = o.m_iSquare;
    m_ubGlowOn = o.m_ubGlowOn;
    m_iGlowPeriod = o.m_iGlowPeriod;
    if (o.getParent())
        setParent(o.getParent(), 1);
    if (o.m_pGlowA)
    {
        m_pGlowA = std::make_unique<float[]>(4);
        std::copy(o.m_pGlowA.get(), o.m_pGlowA.get() + 4, m_pGlowA.get());
    }
    if (o.m_pGlowB)
    {
        m_pGlowB = std::make_unique<float[]>(4);
        std::copy(o.m_pGlowB.get(), o.m_pGlowB.get() + 4, m_pGlowB.get());
    }
}

void dvModelInstance2D::SetModel2D(srModel* pModel)
{
    setModel(pModel);
    // The cull flags are set on the model rather than on this node, so other nodes that use the
    // same model are affected too.
    if (pModel && pModel->isKindOf(srMeshModel::CLASS_ID))
        static_cast<srMeshModel*>(pModel)->setCullFlags(SR_CULL_NO_SPHERE | SR_CULL_NO_BOX);
    if (pModel)
        pModel->setChanged(SR_MODEL_BOUNDS_DIRTY);
}

void dvModelInstance2D::SetGlow(bool fOn)
{
    // Dropping the material here means that the next time the glow is on, process builds one
    // afresh from the mesh's material of that moment.
    if (!fOn)
        srReleaseRef(m_pGlowMaterial);
    m_ubGlowOn = fOn ? 1 : 0;
}

void dvModelInstance2D::SetGlowColors(const float* pA, const float* pB)
{
    // Both colours are needed, each as four floats; with either one missing the old pair is kept.
    // The values are copied, so the caller's arrays may go away.
    if (!pA || !pB)
        return;
    if (!m_pGlowA)
        m_pGlowA = std::make_unique<float[]>(4);
    if (!m_pGlowB)
        m_pGlowB = std::make_unique<float[]>(4);
    std::copy(pA, pA + 4, m_pGlowA.get());
    std::copy(pB, pB + 4, m_pGlowB.get());
}

// Blends from pA to pB and back along the absolute value of a sine, so the colour peaks twice in
// each period. With a period of 1200, tick 100 is a twelfth of a turn, the sine is 0.5 and the
// result lies midway; tick 300 gives pB and tick 600 gives pA again. A period of 0 or less stays
// at pA.
void GlowPulseColour(const float* pA, const float* pB, INT32 iPeriod, UINT32 uiTick, float* pOut)
{
    double c = 0.0;
    if (iPeriod > 0)
        c = std::fabs(std::sin(TWO_PI * double(uiTick % UINT32(iPeriod)) / double(iPeriod)));
    for (int i = 0; i < 3; ++i)
        pOut[i] = float((1.0 - c) * pA[i] + c * pB[i]);
    // The fourth value of both inputs is ignored and the output is always 1.
    pOut[3] = 1.0f;
}

void dvModelInstance2D::process(srProcessInfo& info, INT32)
{
    srGERD* pDevice = info.pDevice;
    srModel* pModel = getModel();
    if (!pDevice || !pModel || !pModel->isKindOf(srMeshModel::CLASS_ID))
    {
        // A library model that is no mesh is drawn by the library without a glow; without a device
        // or a model nothing is drawn.
        if (pDevice && pModel)
            srRenderModelInstance(pDevice, this);
        return;
    }
    auto* pMesh = static_cast<srMeshModel*>(pModel);
    ApplyPlacement(pDevice, this);
    srTriMesh record;
    pMesh->getTriMesh(record);
    // Both colour arrays must exist as well as the switch, since GlowPulseColour reads them
    // unchecked.
    if (m_ubGlowOn && m_pGlowA && m_pGlowB)
    {
        if (!m_pGlowMaterial)
        {
            dvMaterial* pGlow = ConstructGameMaterial();
            if (!pGlow)
                srAssertFail("m_pGlowMaterial", __FILE__, __LINE__, nullptr);
            else
            {
                // The look of the mesh's first material is copied once, when the glow material is
                // made. Its diffuse alpha matters most, as it is the opacity the later writes
                // keep.
                if (srMaterial* pSource = record.aStages[0][0].pMaterial)
                {
                    const srVector4T<float>& d = pSource->getDiffuse();
                    const srVector4T<float>& a = pSource->getAmbient();
                    const srVector4T<float>& s = pSource->getSpecular();
                    pGlow->setDiffuse(d.x, d.y, d.z, d.w);
                    pGlow->setAmbient(a.x, a.y, a.z, a.w);
                    pGlow->setSpecular(s.x, s.y, s.z, s.w);
                    pGlow->setShininess(pSource->getShininess());
                    pGlow->setMode(pSource->getMode());
                }
                srAssignRef(m_pGlowMaterial, static_cast<srMaterial*>(pGlow));
            }
        }
        if (m_pGlowMaterial)
        {
            float colour[4];
            GlowPulseColour(m_pGlowA.get(), m_pGlowB.get(), m_iGlowPeriod, srGetTickCount(),
                            colour);
            // Written on each draw from the current tick; this is what makes the glow move.
            m_pGlowMaterial->setEmissive(colour[0], colour[1], colour[2], colour[3]);
            // The device adds the emissive colour to the diffuse one: black
            // diffuse (the opacity kept) leaves the pulse colour alone.
            m_pGlowMaterial->setDiffuse(0, 0, 0, m_pGlowMaterial->getDiffuse().w);
            SetRecordMaterial(record, m_pGlowMaterial);
            ChangeShaderWords(record, 0, GLOW_EMISSIVE_BIT | GLOW_DIFFUSE_BIT);
        }
    }
    pMesh->renderTriMesh(pDevice, record);
    PopPlacement(pDevice);
}

// A null node has width 0, and at unit scale the stored width is returned as it is. Otherwise the
// product is cut toward zero: 5 at scale 1.5 gives 7.
INT32 GetOverlayNodeWidth(const dvModelInstance2D* pNode)
{
    if (!pNode)
        return 0;
    const srVector3T<double>& s = pNode->getScale();
    if (s.x == 1.0 && s.y == 1.0 && s.z == 1.0)
        return pNode->m_usWidth;
    return static_cast<INT32>(pNode->m_usWidth * s.x);
}

INT32 GetOverlayNodeHeight(const dvModelInstance2D* pNode)
{
    if (!pNode)
        return 0;
    const srVector3T<double>& s = pNode->getScale();
    if (s.x == 1.0 && s.y == 1.0 && s.z == 1.0)
        return pNode->m_usHeight;
    return static_cast<INT32>(pNode->m_usHeight * s.z);
}
