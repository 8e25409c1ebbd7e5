/*
 * Draws a scene tree on a device. srScene::render collects the entries, sets view, lights and fog,
 * then runs each node's process step. A model instance loads its placement and passes its model to
 * srRenderModel, and a mesh record goes through srRenderTriMesh to the shared pipeline, which
 * hands the device one batch per stage. The device carries the state between these steps, so
 * matrix, pick key and exclusion mask are put back after a model is drawn. The pipeline needs
 * begin first, then the setters and addStage, then flush.
 */
#include "sr/srRender.h"

#include "sr/srLight.h"
#include "sr/srScene.h"

#include <memory>

// Owns nothing: the library's own object is held by LibraryPipeline, and an installed one belongs
// to whoever installed it.
srTriMeshPipeline* srTriMeshPipeline::pipe = nullptr;

namespace
{
// Holds the library's pipeline, empty until get makes one. A static inside a function is built on
// first use, so static initialisation order does not matter.
std::unique_ptr<srTriMeshPipeline>& LibraryPipeline()
{
    static std::unique_ptr<srTriMeshPipeline> pipeline;
    return pipeline;
}

// Walks depth first below the node, which is not tested itself. The first fog in tree order wins
// even when it is hidden; srScene::render then draws without fog. Hiding a node does not stop the
// walk into its children, only SR_NODE_NO_CHILDREN does.
void CollectLightsAndFog(srNode* node, std::vector<srLight*>& lights, srFog*& fog)
{
    for (srNode* child = node->getFirstChild(); child; child = child->getNextSibling())
    {
        if (child->isKindOf(srLight::CLASS_ID) && !child->isFlagSet(SR_NODE_HIDDEN))
            lights.push_back(static_cast<srLight*>(child));
        else if (!fog && child->isKindOf(srFog::CLASS_ID))
            fog = static_cast<srFog*>(child);
        if (!child->isFlagSet(SR_NODE_NO_CHILDREN))
            CollectLightsAndFog(child, lights, fog);
    }
}
} // namespace

srTriMeshPipeline* srTriMeshPipeline::get()
{
    if (!pipe)
    {
        // Destroys any earlier library pipeline. pipe is null at this point, so that destructor
        // leaves it alone, and it is set only afterwards.
        LibraryPipeline() = std::make_unique<srTriMeshPipeline>();
        pipe = LibraryPipeline().get();
    }
    return pipe;
}

bool srTriMeshPipeline::isLibraryPipeline()
{
    // Before the first mesh both pointers are null and would compare equal, hence the null test.
    return pipe != nullptr && pipe == LibraryPipeline().get();
}

srTriMeshPipeline::~srTriMeshPipeline()
{
    // A pipeline that has already been replaced must not clear its successor's entry.
    if (pipe == this)
        pipe = nullptr;
}

// Resets what the previous mesh left, so a caller may skip the optional setters. The box, sphere
// and radius keep old values, which render does not read in bounds mode 0.
void srTriMeshPipeline::begin(srGERD* device)
{
    m_pDevice = device;
    m_iTriangleCount = 0;
    m_pTriangles = nullptr;
    m_iVertexCount = 0;
    m_pPositions = nullptr;
    m_pNormals = nullptr;
    m_piTriangleList = nullptr;
    m_iListCount = 0;
    m_pfVertexAlpha = nullptr;
    m_fDepthValue = 0.0f;
    m_uiDefaultShader = SR_SHADER_DEFAULT;
    m_iBoundsMode = 0;
    m_stages.clear();
}

// Keeps the pointers without copying the arrays, so they must stay alive until flush has drawn the
// mesh.
void srTriMeshPipeline::setMesh(INT32 triangleCount, const srPolyVertex* triangles,
                                INT32 vertexCount, const srVertLoc* positions,
                                const srVertLoc* normals)
{
    m_iTriangleCount = triangleCount;
    m_pTriangles = triangles;
    m_iVertexCount = vertexCount;
    m_pPositions = positions;
    m_pNormals = normals;
}

void srTriMeshPipeline::setTriangleList(const INT32* list, INT32 count)
{
    m_piTriangleList = list;
    // A null list means all triangles, while a list with count 0 means none; render tells them
    // apart by the pointer.
    m_iListCount = list ? count : 0;
}

void srTriMeshPipeline::setBounds(INT32 mode, const srVector3T<float>& boxMin,
                                  const srVector3T<float>& boxMax, const srVector3T<float>& centre,
                                  float radius)
{
    m_iBoundsMode = mode;
    m_vBoxMin = boxMin;
    m_vBoxMax = boxMax;
    m_vCentre = centre;
    m_fRadius = radius;
}

// The reference holds only until the next addStage, because a growing vector may move its
// elements. Fill one stage before adding another.
srTriMeshStage& srTriMeshPipeline::addStage()
{
    m_stages.emplace_back();
    return m_stages.back();
}

// The index must be from 0 to getStageCount() - 1; it is not checked. The batch points into
// m_stages, so it is good only until a stage is added or begin is called. With 100 triangles and a
// list of 12, iTriangleCount is 12.
srDrawBatch srTriMeshPipeline::makeBatch(INT32 stage) const
{
    srDrawBatch batch;
    batch.iVertexCount = m_iVertexCount;
    batch.pPositions = m_pPositions;
    batch.pNormals = m_pNormals;
    batch.pTriangles = m_pTriangles;
    if (m_piTriangleList)
    {
        batch.piTriangleList = m_piTriangleList;
        batch.iTriangleCount = m_iListCount;
    }
    else
        batch.iTriangleCount = m_iTriangleCount;
    batch.pfVertexAlpha = m_pfVertexAlpha;
    batch.fDepthValue = m_fDepthValue;
    batch.uiDefaultShader = m_uiDefaultShader;
    batch.pStage = &m_stages[static_cast<size_t>(stage)];
    return batch;
}

void srTriMeshPipeline::render()
{
    if (!m_pDevice || m_iTriangleCount <= 0 || (m_piTriangleList && m_iListCount <= 0))
        return;
    // Bounds are tested once for the mesh, before any stage, so its stages are drawn together or
    // not at all.
    if (m_iBoundsMode == 1 && !m_pDevice->testBoundingSphere(m_vCentre, m_fRadius))
        return;
    if (m_iBoundsMode == 2 && !m_pDevice->testBoundingBox(m_vBoxMin, m_vBoxMax))
        return;
    for (INT32 i = 0; i < getStageCount(); ++i)
        m_pDevice->drawBatch(makeBatch(i));
}

// The flag is up only while render runs, so an overriding render can ask isFlushing. The mesh
// description and stages stay in place until the next begin.
void srTriMeshPipeline::flush()
{
    m_fFlushing = true;
    if (!m_stages.empty())
        render();
    m_fFlushing = false;
}

// ---------------------------------------------------------------------------

void srRenderTriMesh(srGERD* device, srTriMesh& record)
{
    // The rejections all come before pushEnableState, so no early return leaves a pushed state
    // behind.
    if (!device || record.iTriangleCount <= 0 || record.iVertexCount <= 0)
        return;
    if (!(record.uiFlags & SR_CULL_NO_SPHERE) &&
        !device->testBoundingSphere(record.vSphereCentre, record.fSphereRadius))
        return;
    if (!(record.uiFlags & SR_CULL_NO_BOX) &&
        !device->testBoundingBox(record.vBoxMin, record.vBoxMax))
        return;
    device->pushEnableState();
    // toggle flips the flag, so it is called only when the flag is off; otherwise it would switch
    // translucency off.
    if ((record.uiFlags & SR_CULL_SEE_THROUGH) && !device->isEnabled(SR_ENABLE_TRANSLUCENT))
        device->toggle(SR_ENABLE_TRANSLUCENT);
    // Read once before the loop, because the loop changes the cull mode and the front side needs
    // the caller's value.
    INT32 frontCull = device->getCullMode();
    // Counts down so that the back is drawn first and a see-through front blends over it.
    for (INT32 side = SR_SIDES - 1; side >= 0; --side)
    {
        // Bit n of uiSides stands for side n: 1 is the front alone, 2 the back alone, 3 both.
        if (!(record.uiSides & (1u << side)) || record.aiStageCount[side] <= 0)
            continue;
        // The back side shows the faces that the front side culls.
        if (side == 1 && frontCull != SR_CULL_NONE)
            device->setCullMode(frontCull == SR_CULL_BACK ? SR_CULL_FRONT : SR_CULL_BACK);
        else
            device->setCullMode(frontCull);
        srTriMeshPipeline* pipeline = srTriMeshPipeline::get();
        // Needed for each side: it drops the stages of the side before, which would otherwise be
        // drawn again. It also leaves bounds mode 0, since the record's culling is already done
        // above.
        pipeline->begin(device);
        pipeline->setMesh(record.iTriangleCount, record.pTriangles, record.iVertexCount,
                          record.pPositions, record.pNormals);
        if (record.piActiveTable)
            pipeline->setTriangleList(record.piActiveTable, record.iActiveCount);
        pipeline->setDepthValue(record.fDepthValue);
        pipeline->setDefaultShader(record.uiDefaultShader);
        // Stages beyond SR_MAX_STAGES are ignored, whatever count the record gives.
        for (INT32 s = 0; s < record.aiStageCount[side] && s < SR_MAX_STAGES; ++s)
            pipeline->addStage() = record.aStages[side][s];
        pipeline->flush();
    }
    device->popEnableState();
}

void srRenderModel(srGERD* device, srModel* model)
{
    if (!device || !model)
        return;
    if (model->isKindOf(srMeshModel::CLASS_ID))
    {
        auto* mesh = static_cast<srMeshModel*>(model);
        const srTriMesh* record = mesh->getTriMesh();
        if (!record)
            return;
        // The stored record is const, so drawing gets a copy that it can change without altering
        // the mesh's own.
        srTriMesh copy = *record;
        mesh->renderTriMesh(device, copy);
        return;
    }
    model->render(device);
}

// Returns before anything is pushed when there is no model. From applyWorldSpaceMatrix on, each
// change to the device has its counterpart at the end, so a new return in between would unbalance
// the matrix stack.
void srRenderModelInstance(srGERD* device, srModelInstance* instance)
{
    if (!device || !instance || !instance->getModel())
        return;
    instance->applyWorldSpaceMatrix(device);
    if (instance->isScreenFacing())
    {
        // Keep the placement's position and scale, drop its turn toward the viewer.
        const srMatrix4& mv = device->getMatrix(SR_MATRIX_MODELVIEW);
        srVector3T<double> scale = instance->getWorldSpaceScale();
        srMatrix4 facing = srMatrix4::identity();
        // Elements 12 to 14 are the translation, the only part taken over from the old matrix. The
        // identity has lost the scale along with the rotation, so scale is applied again below.
        facing.m[12] = mv.m[12];
        facing.m[13] = mv.m[13];
        facing.m[14] = mv.m[14];
        device->loadMatrix(facing);
        device->scale(static_cast<float>(scale.x), static_cast<float>(scale.y),
                      static_cast<float>(scale.z));
    }
    // Must follow the screen-facing step, whose loadMatrix would wipe this rotation out.
    if (instance->getExtraAngle() != 0.0)
    {
        const srVector3T<double>& axis = instance->getExtraAxis();
        device->rotate(static_cast<float>(instance->getExtraAngle()), static_cast<float>(axis.x),
                       static_cast<float>(axis.y), static_cast<float>(axis.z));
    }
    UINT32 savedMask = device->getExclusionMask();
    // Adds bits to the mask in force: 0x1 outside and 0x4 here give 0x5 while the model is drawn.
    device->setExclusionMask(savedMask | instance->getExclusionMask());
    srNode* savedKey = device->getPickKey();
    device->setPickKey(instance);
    srRenderModel(device, instance->getModel());
    device->setPickKey(savedKey);
    device->setExclusionMask(savedMask);
    // Drawing the model may have selected another matrix mode, and the pop must match the
    // model-view push.
    device->setMatrixMode(SR_MATRIX_MODELVIEW);
    device->popMatrix();
}

// ---------------------------------------------------------------------------
// The device side of the scene classes.

void srNode::applyWorldSpaceMatrix(srGERD* device) const
{
    if (!device)
        return;
    // Pushes the model-view matrix; the caller pops it after drawing.
    device->setMatrixMode(SR_MATRIX_MODELVIEW);
    device->pushMatrix();
    // Replaces the matrix instead of multiplying onto it: the placement is already in world space,
    // so a parent's transform must not be applied twice.
    device->loadMatrix(device->getViewMatrix() *
                       srGERD::matrixFromPlacement(getWorldSpaceMatrix()));
}

void srScene::render(srGERD* device, srCamera* camera)
{
    if (!device || !device->isContextCreated())
        return;
    srTraverseInfo info;
    collect(info, camera);
    device->setMatrixMode(SR_MATRIX_MODELVIEW);
    if (camera)
        device->setCamera(camera);
    // Without a camera the caller's model-view matrix becomes the view, because
    // applyWorldSpaceMatrix builds every placement on the view matrix.
    if (!camera)
        device->setViewMatrix(device->getMatrix(SR_MATRIX_MODELVIEW));
    // A copy, used to reset the model-view matrix after each entry.
    const srMatrix4 view = device->getViewMatrix();
    const srVector3T<float>& colour = getColor();
    device->setAmbientLight(colour.x, colour.y, colour.z, 1.0f);
    std::vector<srLight*> lights;
    srFog* fog = nullptr;
    CollectLightsAndFog(this, lights, fog);
    device->setLights(lights);
    const srVector3T<float>& fogColour = getFogColor();
    device->setFogColor(fogColour.x, fogColour.y, fogColour.z);
    if (fog && !fog->isFlagSet(SR_NODE_HIDDEN))
        device->setFog(static_cast<float>(fog->getStart()), static_cast<float>(fog->getEnd()),
                       fog->getDensity());
    else
        device->setFog(0.0f, 0.0f, 0.0f);

    srProcessInfo process;
    process.pDevice = device;
    process.pCamera = camera;
    srNode* pickKey = device->getPickKey();
    for (INT32 i = 0; i < info.iCount; ++i)
    {
        srNode* node = info.pEntries[i].pNode;
        if (!node)
            continue;
        // Set before process, so the node is drawn with its own light groups; the call after the
        // loop puts them back to 0.
        device->setIlluminationGroups(static_cast<UINT32>(node->getIlluminationValue()));
        node->process(process, static_cast<INT32>(info.pEntries[i].uiData));
        device->setPickKey(pickKey);
        device->setMatrixMode(SR_MATRIX_MODELVIEW);
        device->loadMatrix(view);
    }
    device->setIlluminationGroups(0);
}
