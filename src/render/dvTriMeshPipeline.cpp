/*
 * Draws a mesh in chunks of limited size, once per stage. InstallTriMeshPipeline puts the pipeline
 * in place and begins a mesh, and render then finds the bounds, tests the sphere and picks a chunk
 * size. A mesh that fits in one chunk goes to the device with its own arrays, while a larger one
 * passes through DrawChunk, which builds compact arrays for each part. Counters shared by all
 * meshes add up until ResetPipelineStatistics.
 */
#include "render/dvTriMeshPipeline.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
constexpr float SPHERE_MARGIN = 1.001f;
constexpr float MAX_VERTICES_PER_TRIANGLE = 3.0f;

// This pointer owns the pipeline; srTriMeshPipeline::pipe only borrows it, so replacing the object
// requires setting pipe again.
std::unique_ptr<dvTriMeshPipeline>& EnginePipeline()
{
    static std::unique_ptr<dvTriMeshPipeline> pipeline;
    return pipeline;
}

dvPipelineStatistics s_statistics;

bool Within(INT32 index, INT32 count)
{
    return index >= 0 && index < count;
}
} // namespace

srTriMeshPipeline* InstallTriMeshPipeline(srGERD* pDevice)
{
    if (!pDevice)
        return nullptr;
    // The engine's pipeline replaces the library's own, which a mesh drawn
    // before it was installed leaves behind.
    if (!srTriMeshPipeline::pipe || srTriMeshPipeline::isLibraryPipeline())
    {
        EnginePipeline() = std::make_unique<dvTriMeshPipeline>();
        srTriMeshPipeline::pipe = EnginePipeline().get();
    }
    // A pipeline that is neither the library's nor the engine's stays in place and gets a plain
    // begin, without the flags and default shader of BeginMesh.
    if (srTriMeshPipeline::pipe == EnginePipeline().get())
        EnginePipeline()->BeginMesh(pDevice);
    else
        srTriMeshPipeline::pipe->begin(pDevice);
    return srTriMeshPipeline::pipe;
}

// Null also when the engine's pipeline exists but another one is currently installed.
dvTriMeshPipeline* GetEnginePipeline()
{
    dvTriMeshPipeline* pEngine = EnginePipeline().get();
    return pEngine && srTriMeshPipeline::pipe == pEngine ? pEngine : nullptr;
}

const dvPipelineStatistics& GetPipelineStatistics()
{
    return s_statistics;
}

void ResetPipelineStatistics()
{
    s_statistics = dvPipelineStatistics();
}

void dvTriMeshPipeline::BeginMesh(srGERD* pDevice)
{
    begin(pDevice);
    m_uiFlags = DV_PIPE_TEST_SPHERE | DV_PIPE_LIMIT_CHUNKS;
    setDefaultShader(DV_PIPE_DEFAULT_SHADER);
}

// Changes the default shader and the newest stage; earlier stages keep their shader words.
void dvTriMeshPipeline::SetPipelineState(UINT32 uiWord)
{
    setDefaultShader(uiWord);
    if (!m_stages.empty())
        m_stages.back().uiShader = uiWord;
}

INT32 dvTriMeshPipeline::ChunkSize(INT32 iStages, INT32 iTriangles, INT32 iVertices, INT32 iTotal,
                                   bool fNoCulling, bool fLimit)
{
    if (!fLimit || iStages <= 0 || iTriangles <= 0)
        return iTotal;
    // Vertices per triangle, estimated over the whole mesh: 600 vertices and 1000 triangles give
    // 0.6, so with 2 stages the vertex budget is divided by 1.2. The cap of 3 keeps unused
    // vertices from shrinking the chunks, as a triangle can't use more.
    float r = std::min(float(iVertices) / float(iTriangles), MAX_VERTICES_PER_TRIANGLE);
    if (r <= 0.0f)
        return iTotal;
    INT32 iSize = static_cast<INT32>(float(DV_PIPE_CHUNK_VERTICES) / (float(iStages) * r));
    if (fNoCulling)
        iSize /= 2;
    // A size of at least 1 keeps the loop in render moving forward. The inner max keeps the upper
    // bound from falling below the lower one, which std::clamp doesn't allow.
    return std::clamp(iSize, 1, std::max(iTotal, 1));
}

// Mode 0 measures the box from the vertices and mode 2 takes the box as given; both derive the
// sphere from it. Other modes leave the sphere untouched.
void dvTriMeshPipeline::ComputeBounds()
{
    if (m_iBoundsMode == 0 && m_iVertexCount > 0 && m_pPositions)
    {
        m_vBoxMin = m_vBoxMax = m_pPositions[0];
        for (INT32 i = 1; i < m_iVertexCount; ++i)
            for (int c = 0; c < 3; ++c)
            {
                m_vBoxMin[c] = std::min(m_vBoxMin[c], m_pPositions[i][c]);
                m_vBoxMax[c] = std::max(m_vBoxMax[c], m_pPositions[i][c]);
            }
    }
    if (m_iBoundsMode == 0 || m_iBoundsMode == 2)
    {
        m_vCentre = (m_vBoxMin + m_vBoxMax) * 0.5f;
        // Half the box diagonal, enlarged slightly: a box from (0, 0, 0) to (2, 2, 2) gives about
        // 1.734.
        m_fRadius = (m_vBoxMax - m_vCentre).length() * SPHERE_MARGIN;
    }
}

void dvTriMeshPipeline::render()
{
    // Without a triangle list the whole mesh is drawn, but a list that is present and empty draws
    // nothing.
    if (!m_pDevice || m_iTriangleCount <= 0 || !m_pTriangles || !m_pPositions ||
        (m_piTriangleList && m_iListCount <= 0))
        return;
    ComputeBounds();
    // A sphere handed in (mode 1) was tested by the mesh's drawer already.
    if ((m_uiFlags & DV_PIPE_TEST_SPHERE) && m_iBoundsMode != 1 &&
        !m_pDevice->testBoundingSphere(m_vCentre, m_fRadius))
    {
        // A rejected mesh counts only here, not among the meshes or the submitted triangles.
        ++s_statistics.iRejected;
        return;
    }
    INT32 iStages = getStageCount();
    INT32 iTotal = m_piTriangleList ? m_iListCount : m_iTriangleCount;
    ++s_statistics.iMeshes;
    s_statistics.iTrianglesSubmitted += iTotal * iStages;
    s_statistics.iVerticesSubmitted += m_iVertexCount * iStages;

    bool fNoCulling = m_pDevice->getCullMode() == SR_CULL_NONE;
    INT32 iChunk = ChunkSize(iStages, m_iTriangleCount, m_iVertexCount, iTotal, fNoCulling,
                             (m_uiFlags & DV_PIPE_LIMIT_CHUNKS) != 0);
    if (iChunk >= iTotal)
    {
        // One chunk: the device takes the mesh's own arrays and checks them itself.
        ++s_statistics.iChunks;
        s_statistics.iTrianglesDrawn += iTotal * iStages;
        s_statistics.iVerticesDrawn += m_iVertexCount * iStages;
        for (INT32 i = 0; i < iStages; ++i)
            m_pDevice->drawBatch(makeBatch(i));
        return;
    }
    // The last chunk takes the remainder: 250 triangles in chunks of 100 are drawn as 100, 100 and
    // 50.
    for (INT32 iFirst = 0; iFirst < iTotal; iFirst += iChunk)
        DrawChunk(iFirst, std::min(iChunk, iTotal - iFirst));
}

void dvTriMeshPipeline::DrawChunk(INT32 iFirst, INT32 iCount)
{
    // The chunk's triangles renumbered over the vertices they use.
    if (m_vertexStamp.size() < static_cast<size_t>(m_iVertexCount))
    {
        // New entries get stamp 0, which never equals the current stamp and so reads as not yet
        // used.
        m_vertexStamp.resize(static_cast<size_t>(m_iVertexCount), 0);
        m_vertexLocal.resize(static_cast<size_t>(m_iVertexCount), 0);
    }
    // Raising the stamp makes all marks of earlier chunks stale without clearing the array. When
    // the counter wraps to 0, old marks could match again, so they are wiped and counting restarts
    // at 1.
    if (++m_uiStamp == 0)
    {
        std::fill(m_vertexStamp.begin(), m_vertexStamp.end(), 0);
        m_uiStamp = 1;
    }
    m_localToMesh.clear();
    m_triangleSource.clear();
    m_triangles.clear();
    for (INT32 i = iFirst; i < iFirst + iCount; ++i)
    {
        INT32 t = m_piTriangleList ? m_piTriangleList[i] : i;
        // Bad indices drop the triangle, so a local triangle number can't be computed from iFirst;
        // m_triangleSource records the mesh triangle instead.
        if (!Within(t, m_iTriangleCount))
            continue;
        const srPolyVertex& tri = m_pTriangles[t];
        if (!Within(tri.v[0], m_iVertexCount) || !Within(tri.v[1], m_iVertexCount) ||
            !Within(tri.v[2], m_iVertexCount))
            continue;
        srPolyVertex local;
        for (int k = 0; k < 3; ++k)
        {
            INT32 v = tri.v[k];
            // Local numbers follow first use: triangles (7, 2, 9) and (9, 2, 4) become (0, 1, 2)
            // and (2, 1, 3), with m_localToMesh holding 7, 2, 9, 4.
            if (m_vertexStamp[v] != m_uiStamp)
            {
                m_vertexStamp[v] = m_uiStamp;
                m_vertexLocal[v] = static_cast<INT32>(m_localToMesh.size());
                m_localToMesh.push_back(v);
            }
            local.v[k] = m_vertexLocal[v];
        }
        m_triangles.push_back(local);
        m_triangleSource.push_back(t);
    }
    if (m_triangles.empty())
        return;
    INT32 iVertices = static_cast<INT32>(m_localToMesh.size());
    INT32 iTriangles = static_cast<INT32>(m_triangles.size());
    INT32 iStages = getStageCount();
    ++s_statistics.iChunks;
    s_statistics.iTrianglesDrawn += iTriangles * iStages;
    // A vertex used by several chunks counts in each, so this total can exceed the submitted one.
    s_statistics.iVerticesDrawn += iVertices * iStages;

    m_positions.resize(static_cast<size_t>(iVertices));
    for (INT32 v = 0; v < iVertices; ++v)
        m_positions[v] = m_pPositions[m_localToMesh[v]];
    if (m_pNormals)
    {
        m_normals.resize(static_cast<size_t>(iVertices));
        for (INT32 v = 0; v < iVertices; ++v)
            m_normals[v] = m_pNormals[m_localToMesh[v]];
    }
    if (m_pfVertexAlpha)
    {
        m_alpha.resize(static_cast<size_t>(iVertices));
        for (INT32 v = 0; v < iVertices; ++v)
            m_alpha[v] = m_pfVertexAlpha[m_localToMesh[v]];
    }

    for (INT32 s = 0; s < iStages; ++s)
    {
        const srTriMeshStage& source = m_stages[static_cast<size_t>(s)];
        // Only the copy's pointers are redirected, so the mesh's stage stays unchanged for the
        // next chunk. The buffers behind them are refilled for every stage, so their contents hold
        // only until the draw call returns.
        srTriMeshStage stage = source;
        if (source.pColors)
        {
            m_colours.resize(static_cast<size_t>(iVertices));
            for (INT32 v = 0; v < iVertices; ++v)
                m_colours[v] = source.pColors[m_localToMesh[v]];
            stage.pColors = m_colours.data();
        }
        if (source.ppVertexMaterials)
        {
            m_materials.resize(static_cast<size_t>(iVertices));
            for (INT32 v = 0; v < iVertices; ++v)
                m_materials[v] = source.ppVertexMaterials[m_localToMesh[v]];
            stage.ppVertexMaterials = m_materials.data();
        }
        if (source.pMaps && !source.pUVIndex)
        {
            // Coordinates per vertex: renumbered with the vertices.
            INT32 iMaps = source.iMapCount >= 0 ? source.iMapCount : m_iVertexCount;
            // A negative map count means one coordinate pair per vertex. Vertices beyond the count
            // keep (0, 0) instead of reading past the array.
            m_maps.assign(static_cast<size_t>(iVertices), srMap{0, 0});
            for (INT32 v = 0; v < iVertices; ++v)
                if (Within(m_localToMesh[v], iMaps))
                    m_maps[v] = source.pMaps[m_localToMesh[v]];
            stage.pMaps = m_maps.data();
            stage.iMapCount = iVertices;
        }
        // These indices are per triangle and still point into the mesh's own coordinates, so pMaps
        // and iMapCount stay as they were and only the index rows are gathered.
        if (source.pUVIndex)
        {
            m_uvIndex.resize(static_cast<size_t>(iTriangles));
            for (INT32 t = 0; t < iTriangles; ++t)
                m_uvIndex[t] = source.pUVIndex[m_triangleSource[t]];
            stage.pUVIndex = m_uvIndex.data();
        }
        // Textures, like the shader words below, belong to triangles and are looked up by mesh
        // triangle number, not through m_localToMesh.
        if (source.ppTextureTable)
        {
            m_textures.resize(static_cast<size_t>(iTriangles));
            for (INT32 t = 0; t < iTriangles; ++t)
                m_textures[t] = source.ppTextureTable[m_triangleSource[t]];
            stage.ppTextureTable = m_textures.data();
        }
        if (source.puiShaderTable)
        {
            m_shaders.resize(static_cast<size_t>(iTriangles));
            for (INT32 t = 0; t < iTriangles; ++t)
                m_shaders[t] = source.puiShaderTable[m_triangleSource[t]];
            stage.puiShaderTable = m_shaders.data();
        }

        srDrawBatch batch;
        batch.iVertexCount = iVertices;
        batch.pPositions = m_positions.data();
        // The test is on the mesh's pointer, because m_normals may still hold data from an earlier
        // mesh; the same goes for the alpha values.
        batch.pNormals = m_pNormals ? m_normals.data() : nullptr;
        batch.pTriangles = m_triangles.data();
        batch.iTriangleCount = iTriangles;
        batch.pfVertexAlpha = m_pfVertexAlpha ? m_alpha.data() : nullptr;
        batch.fDepthValue = m_fDepthValue;
        batch.uiDefaultShader = m_uiDefaultShader;
        batch.pStage = &stage;
        m_pDevice->drawBatch(batch);
    }
}
