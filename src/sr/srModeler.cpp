/*
 * Builds a small triangle mesh in memory and copies it into a mesh model. createGrid or createBox
 * replaces the vertices and triangles, planarMap and scale rework them in place, and convert
 * writes them out without changing them, so one mesh can fill several models. planarMap reads x
 * and y as running from -0.5 to 0.5, so on a grid it has to run before scale. The shader word,
 * material and texture outlive a new mesh and are dropped by discard.
 */
#include "sr/srMaterial.h"
#include "sr/srModel.h"
#include "sr/srTexture.h"

srModeler::~srModeler()
{
    discard();
}

void srModeler::discard()
{
    m_vertices.clear();
    m_triangles.clear();
    m_fGrid = false;
    m_uiShader = SR_SHADER_DEFAULT;
    srReleaseRef(m_pMaterial);
    srReleaseRef(m_pTexture);
}

bool srModeler::createGrid(INT32 nx, INT32 ny)
{
    // Bad counts are refused before the clear, so an earlier mesh survives a failed call.
    if (nx <= 0 || ny <= 0 || nx > 1024 || ny > 1024)
        return false;
    m_vertices.clear();
    m_triangles.clear();
    for (INT32 j = 0; j <= ny; ++j)
        for (INT32 i = 0; i <= nx; ++i)
        {
            float x = static_cast<float>(i) / nx - 0.5f;
            float y = 0.5f - static_cast<float>(j) / ny;
            m_vertices.push_back({{x, y, 0}, {0, 0, -1}, {x + 0.5f, 0.5f - y}});
        }
    // Two triangles a quad, wound clockwise as seen from -z (the viewer's side).
    for (INT32 j = 0; j < ny; ++j)
        for (INT32 i = 0; i < nx; ++i)
        {
            // A row has nx + 1 vertices. With nx = 2, j = 0 and i = 1 the corners are 1, 2, 4 and
            // 5, giving triangles (1, 2, 4) and (2, 5, 4).
            INT32 topLeft = j * (nx + 1) + i, topRight = topLeft + 1;
            INT32 bottomLeft = topLeft + nx + 1, bottomRight = bottomLeft + 1;
            m_triangles.push_back({{topLeft, topRight, bottomLeft}});
            m_triangles.push_back({{topRight, bottomRight, bottomLeft}});
        }
    m_fGrid = true;
    return true;
}

bool srModeler::createBox(const srVector3T<float>& lo, const srVector3T<float>& hi)
{
    m_vertices.clear();
    m_triangles.clear();
    m_fGrid = false;
    // Each face: outward normal, then its corners in the order that takes the
    // texture coordinates (1, 1), (0, 1), (0, 0), (1, 0).
    struct Face
    {
        srVector3T<float> normal;
        srVector3T<float> corners[4];
    };
    const Face faces[6] = {
        {{0, 0, -1},
         {{hi.x, lo.y, lo.z}, {lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}}},
        {{0, 0, 1},
         {{lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}}},
        {{-1, 0, 0},
         {{lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {lo.x, hi.y, lo.z}}},
        {{1, 0, 0},
         {{hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}}},
        {{0, 1, 0},
         {{hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}}},
        {{0, -1, 0},
         {{hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}, {lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}}},
    };
    const srMap maps[4] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
    for (const Face& face : faces)
    {
        // Faces share no vertices, since a corner needs a different normal on each of its three
        // faces: 24 vertices in all. The second face has base 4 and triangles (4, 5, 6) and (4, 6,
        // 7).
        INT32 base = static_cast<INT32>(m_vertices.size());
        for (int k = 0; k < 4; ++k)
            m_vertices.push_back({face.corners[k], face.normal, maps[k]});
        m_triangles.push_back({{base, base + 1, base + 2}});
        m_triangles.push_back({{base, base + 2, base + 3}});
    }
    return true;
}

void srModeler::planarMap(float u0, float v0, float du, float dv)
{
    for (Vertex& v : m_vertices)
        v.map = {u0 + (v.position.x + 0.5f) * du, v0 + (0.5f - v.position.y) * dv};
}

void srModeler::scale(float x, float y, float z)
{
    // Normals stay as they are: both meshes have them along an axis, which positive factors do not
    // turn.
    for (Vertex& v : m_vertices)
    {
        v.position.x *= x;
        v.position.y *= y;
        v.position.z *= z;
    }
}

void srModeler::setMaterial(srMaterial* material)
{
    srAssignRef(m_pMaterial, material);
}

void srModeler::setTexture(srTexture* texture)
{
    srAssignRef(m_pTexture, texture);
}

bool srModeler::convert(srMeshModel* model, INT32 mode)
{
    if (!model || mode != 1 || m_vertices.empty())
        return false;
    INT32 vertexCount = static_cast<INT32>(m_vertices.size());
    INT32 polygonCount = static_cast<INT32>(m_triangles.size());
    // reset empties the model first, so a failure here loses what it held.
    if (!model->reset(vertexCount, polygonCount) || !model->setMapCount(vertexCount))
        return false;
    for (INT32 i = 0; i < vertexCount; ++i)
    {
        model->getVertexLoc()[i] = m_vertices[i].position;
        model->getVertexNormals()[i] = m_vertices[i].normal;
        model->getMaps()[i] = m_vertices[i].map;
    }
    for (INT32 i = 0; i < polygonCount; ++i)
    {
        model->getPolyVertex()[i] = m_triangles[i];
        // Maps are stored in vertex order, so a corner's map index equals its vertex index.
        for (int k = 0; k < 3; ++k)
            model->getPolyUVIndex()[i].uv[k] = m_triangles[i].v[k];
    }
    model->calculatePolygonNormals();
    model->setShader(m_uiShader);
    model->setMaterial(m_pMaterial);
    model->setTexture(0, m_pTexture);
    // Comes last because the notify bit tells the clients at once, and they should find the
    // finished mesh.
    model->setChanged(SR_MODEL_GEOMETRY_CHANGED | SR_MODEL_BOUNDS_DIRTY | SR_MODEL_NOTIFY);
    return true;
}
