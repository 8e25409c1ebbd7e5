#pragma once
// Scene rendering on the device: the triangle-mesh pipeline that every mesh
// is drawn through, the library's own mesh and model-instance drawing, and
// srScene::render.
//
// srScene::render (device, camera):
//   1. collects the scene's render list (srScene::collect);
//   2. with a camera, sets the device's projection and view from it (with
//      none, the device keeps the matrices its caller set);
//   3. ambient light = the scene's colour; lights = every srLight of the
//      scene tree that is not hidden; fog = the first srFog of the tree with
//      the scene's fog colour (no srFog node: no fog);
//   4. runs each entry's process step in order, with the device's pick key
//      restored and the model-view matrix back at the view after each one.
//   Meshes with a depth value below 0 wait until flushRenderers.
//
// srTriMeshPipeline. One process-wide object, found in srTriMeshPipeline::pipe,
// draws a mesh: begin (device) starts a mesh; setMesh, setTriangleList,
// setBounds, setVertexAlpha, setDepthValue and setDefaultShader describe
// it; addStage adds one stage of colour sources, texture and shader word
// (stage shader 0: the default shader word); flush draws it (render) when it
// has stages. The engine may install a pipeline of its own in `pipe` before
// the first mesh is drawn; it derives from this class and overrides render,
// handing the device whatever triangles it keeps through srGERD::drawBatch.
// When `pipe` is null at the first mesh, the library's own is installed.

#include "sr/srGERD.h"
#include "sr/srModel.h"

#include <vector>

class srTriMeshPipeline
{
  public:
    static srTriMeshPipeline* pipe;
    // The pipeline in `pipe`, making the library's own when there is none.
    static srTriMeshPipeline* get();
    // Whether `pipe` is the library's own, made because a mesh was drawn
    // before a program installed its pipeline.
    static bool isLibraryPipeline();

    srTriMeshPipeline() = default;
    virtual ~srTriMeshPipeline();
    srTriMeshPipeline(const srTriMeshPipeline&) = delete;
    srTriMeshPipeline& operator=(const srTriMeshPipeline&) = delete;

    // Draws the mesh with every stage collected since begin.
    virtual void render();

    void begin(srGERD* device);
    void setMesh(INT32 triangleCount, const srPolyVertex* triangles, INT32 vertexCount,
                 const srVertLoc* positions, const srVertLoc* normals);
    // The triangles to draw (indexes into the mesh's triangles), or null for all.
    void setTriangleList(const INT32* list, INT32 count);
    void setVertexAlpha(const float* alpha) { m_pfVertexAlpha = alpha; }
    void setDepthValue(float value) { m_fDepthValue = value; }
    void setDefaultShader(UINT32 word) { m_uiDefaultShader = word; }
    // A box (mode 2) or sphere (mode 1) that the device tests before drawing;
    // mode 0 tests nothing.
    void setBounds(INT32 mode, const srVector3T<float>& boxMin, const srVector3T<float>& boxMax,
                   const srVector3T<float>& centre, float radius);
    srTriMeshStage& addStage();
    void flush();

    srGERD* getDevice() const { return m_pDevice; }
    INT32 getStageCount() const { return static_cast<INT32>(m_stages.size()); }
    const srTriMeshStage& getStage(INT32 index) const
    {
        return m_stages[static_cast<size_t>(index)];
    }
    bool isFlushing() const { return m_fFlushing; }
    // The batch of one stage as the device takes it.
    srDrawBatch makeBatch(INT32 stage) const;

  protected:
    srGERD* m_pDevice = nullptr;
    INT32 m_iTriangleCount = 0;
    const srPolyVertex* m_pTriangles = nullptr;
    INT32 m_iVertexCount = 0;
    const srVertLoc* m_pPositions = nullptr;
    const srVertLoc* m_pNormals = nullptr;
    const INT32* m_piTriangleList = nullptr;
    INT32 m_iListCount = 0;
    const float* m_pfVertexAlpha = nullptr;
    float m_fDepthValue = 0.0f;
    UINT32 m_uiDefaultShader = SR_SHADER_DEFAULT;
    INT32 m_iBoundsMode = 0;
    srVector3T<float> m_vBoxMin{0, 0, 0}, m_vBoxMax{0, 0, 0}, m_vCentre{0, 0, 0};
    float m_fRadius = 0.0f;
    std::vector<srTriMeshStage> m_stages;
    bool m_fFlushing = false;
};

// The library's drawing of a mesh record: see-through meshes with the
// device's enable flag 1 switched on, the record's sphere and box tested
// unless its culling bits say otherwise, then each side present (side 1, the
// back, first) through the pipeline.
void srRenderTriMesh(srGERD* device, srTriMesh& record);
// The library's process step of a model instance: its world placement (turned
// to the viewer when screen-facing, then its extra rotation), pick key and
// exclusion mask, then its model.
void srRenderModelInstance(srGERD* device, srModelInstance* instance);
// Draws a model through the class that has it: a mesh model with its
// renderTriMesh (srRenderTriMesh unless a derived model overrides it), any
// other model with its render.
void srRenderModel(srGERD* device, srModel* model);
