#pragma once
// The engine's triangle-mesh pipeline, installed in srTriMeshPipeline::pipe
// before the library makes one of its own. It collects one mesh and its
// stages, and on flush rejects a mesh whose bounding sphere lies outside the
// view, then hands the device the triangles in chunks of a bounded size, each
// chunk with vertex arrays of its own (only the vertices its triangles use).
// The device clips what crosses the view's edges; a triangle that names a
// vertex or texture coordinate outside its arrays is dropped.

#include <vector>

#include "sr/srRender.h"

// Pipeline flag bits, both set at every begin.
inline constexpr UINT32 DV_PIPE_TEST_SPHERE = 0x1;
inline constexpr UINT32 DV_PIPE_LIMIT_CHUNKS = 0x2;
inline constexpr UINT32 DV_PIPE_DEFAULT_SHADER = 0x0100241B;
// Vertices of one chunk over all its stages.
inline constexpr INT32 DV_PIPE_CHUNK_VERTICES = 1300;

// What the pipeline counted since the last reset.
struct dvPipelineStatistics
{
    INT32 iMeshes = 0;
    INT32 iTrianglesSubmitted = 0;
    INT32 iVerticesSubmitted = 0;
    INT32 iChunks = 0;
    INT32 iTrianglesDrawn = 0;
    INT32 iVerticesDrawn = 0;
    INT32 iRejected = 0; // meshes whose sphere lay outside the view
};

class dvTriMeshPipeline : public srTriMeshPipeline
{
  public:
    dvTriMeshPipeline() = default;
    ~dvTriMeshPipeline() override = default;

    void render() override;

    // Starts a mesh: the library's begin plus the engine's flags and words.
    void BeginMesh(srGERD* pDevice);
    // The default shader word, and the word of the stage filled last.
    void SetPipelineState(UINT32 uiWord);
    UINT32 GetFlags() const { return m_uiFlags; }
    void SetFlags(UINT32 uiFlags) { m_uiFlags = uiFlags; }

    // Triangles per chunk: 1300 vertices over the stages, with r the
    // vertices per triangle (at most 3); halved without device culling; never
    // more than the total. Without the limit flag, the total.
    static INT32 ChunkSize(INT32 iStages, INT32 iTriangles, INT32 iVertices, INT32 iTotal,
                           bool fNoCulling, bool fLimit);

  private:
    void DrawChunk(INT32 iFirst, INT32 iCount);
    void ComputeBounds();

    UINT32 m_uiFlags = DV_PIPE_TEST_SPHERE | DV_PIPE_LIMIT_CHUNKS;

    // Reused from mesh to mesh, so that steady drawing allocates nothing.
    std::vector<UINT32> m_vertexStamp;
    std::vector<INT32> m_vertexLocal;
    UINT32 m_uiStamp = 0;
    std::vector<INT32> m_localToMesh;
    std::vector<INT32> m_triangleSource;
    std::vector<srPolyVertex> m_triangles;
    std::vector<srPolyUVIndex> m_uvIndex;
    std::vector<srVertLoc> m_positions;
    std::vector<srVertLoc> m_normals;
    std::vector<float> m_alpha;
    std::vector<srVector3T<float>> m_colours;
    std::vector<srMaterial*> m_materials;
    std::vector<srMap> m_maps;
    std::vector<srTexture*> m_textures;
    std::vector<UINT32> m_shaders;
};

// Installs the engine's pipeline when none is there yet, then begins a new
// mesh on the pipeline in srTriMeshPipeline::pipe. Null for a null device.
srTriMeshPipeline* InstallTriMeshPipeline(srGERD* pDevice);
// The engine's pipeline, or null before it is installed.
dvTriMeshPipeline* GetEnginePipeline();

const dvPipelineStatistics& GetPipelineStatistics();
void ResetPipelineStatistics();
