/*
 * Holds the drawable data that scene nodes share: vertex and polygon arrays, their materials,
 * textures and shaders, and a bounding box and sphere worked out on demand. An instance attaches
 * to a model as a client, which takes a reference and enters it in the model's list for change
 * notices. In a traversal the instance appends itself, and process later draws it. For drawing, a
 * mesh gathers its state into one srTriMesh record that points at its arrays instead of copying
 * them. The bits in m_uiChanged tell the bounds queries when the cached values are stale.
 */
#include "sr/srModel.h"

#include "sr/srAssert.h"
#include "sr/srHeap.h"
#include "sr/srMaterial.h"
#include "sr/srRender.h"
#include "sr/srTexture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// No constructors run, so T must be a plain type for which zero bytes are a usable start; in a
// pointer table that means null entries. Null is also the answer for a count of 0 or less, so
// callers must test the count before they read null as a failed allocation.
template <class T> T* NewArray(INT32 count)
{
    if (count <= 0)
        return nullptr;
    return static_cast<T*>(srHeap::allocateZeroed(sizeof(T) * static_cast<size_t>(count)));
}

// Copies bytes only, so pointers in the array gain no reference; CopyRefTable adds those. An
// absent source gives an absent copy.
template <class T> T* CopyArray(const T* source, INT32 count)
{
    if (!source || count <= 0)
        return nullptr;
    T* copy = NewArray<T>(count);
    if (copy)
        std::memcpy(copy, source, sizeof(T) * static_cast<size_t>(count));
    return copy;
}

// Gives back one reference per entry and then the table itself. The count must be the one the
// table was allocated with, or references are missed or memory past the end is read.
template <class T> void FreeRefTable(T**& table, INT32 count)
{
    if (!table)
        return;
    for (INT32 i = 0; i < count; ++i)
        srReleaseRef(table[i]);
    srHeap::free(table);
    table = nullptr;
}

// Each non-null entry gains a reference of its own, so that source and copy can each go through
// FreeRefTable independently.
template <class T> T** CopyRefTable(T* const* source, INT32 count)
{
    T** copy = CopyArray(const_cast<T**>(source), count);
    if (copy)
        for (INT32 i = 0; i < count; ++i)
            if (copy[i])
                copy[i]->addReference();
    return copy;
}

// Puts the entries of an array in the order of the map (entry i = old index).
template <class T> bool Permute(T* array, const INT32* map, INT32 count)
{
    if (!array)
        return true;
    // The copy keeps the old order readable while the array is overwritten in place. With map {2,
    // 0, 1} the entries A B C become C A B. In pointer tables the references move along with the
    // pointers, so no counts change.
    T* old = CopyArray(array, count);
    if (!old)
        return false;
    for (INT32 i = 0; i < count; ++i)
        array[i] = old[map[i]];
    srHeap::free(old);
    return true;
}

// Distinct values that all lie in 0 to count - 1 must cover the whole range, so finding no repeat
// and no stray index is proof enough. A null map fails even for a count of 0.
bool IsPermutation(const INT32* map, INT32 count)
{
    if (!map)
        return false;
    std::vector<bool> seen(static_cast<size_t>(count), false);
    for (INT32 i = 0; i < count; ++i)
    {
        // The range tests come first because seen may only be indexed with a value they have
        // passed.
        if (map[i] < 0 || map[i] >= count || seen[map[i]])
            return false;
        seen[map[i]] = true;
    }
    return true;
}
} // namespace

// ---------------------------------------------------------------------------
// srModel and its clients

srModel::Client::~Client()
{
    setModel(nullptr);
}

// Keeps two things in step: the reference this client holds and its one entry in the model's
// client list. Null detaches, and setting the same model again does nothing, so an entry is never
// doubled.
void srModel::Client::setModel(srModel* model)
{
    if (model == m_pModel)
        return;
    if (model)
    {
        model->addReference();
        model->m_clients.push_back(this);
    }
    // The new model is already in place and this client is off the old list before release, since
    // that call may destroy the old model.
    srModel* old = m_pModel;
    m_pModel = model;
    if (old)
    {
        auto& clients = old->m_clients;
        clients.erase(std::remove(clients.begin(), clients.end(), this), clients.end());
        old->release();
    }
}

// Only counts the notices; the kind bits are not looked at here.
void srModel::Client::updateClient(UINT32)
{
    ++m_uiUpdates;
}

srModel::~srModel()
{
    // Clients hold references, so none should be left; any that are lose the model.
    for (Client* client : m_clients)
        client->m_pModel = nullptr;
}

// The client list is not copied, because clients belong to the model they attached to. Bounds are
// marked stale whatever the state of the source.
srModel& srModel::operator=(const srModel& other)
{
    srClassSupport::operator=(other);
    m_uiChanged = other.m_uiChanged | SR_MODEL_BOUNDS_DIRTY;
    return *this;
}

// A plain model has no extent: it answers 0 with a zero sphere, where srMeshModel answers 1 with
// real values.
INT32 srModel::getBoundingSphere(srVector3T<float>& centre, float& radius)
{
    centre.set(0, 0, 0);
    radius = 0.0f;
    return 0;
}

INT32 srModel::getBoundingBox(srVector3T<float>& minimum, srVector3T<float>& maximum)
{
    minimum.set(0, 0, 0);
    maximum.set(0, 0, 0);
    return 0;
}

void srModel::render(srGERD*) {}

void srModel::updateAllClients(UINT32 kind)
{
    std::vector<Client*> clients = m_clients; // a client may leave while being told
    for (Client* client : clients)
        client->updateClient(kind);
}

// The notify bit is a request and is not stored. Clients receive all the bits gathered so far, not
// just those passed in this call.
void srModel::setChanged(UINT32 bits)
{
    m_uiChanged |= bits & ~SR_MODEL_NOTIFY;
    if (bits & SR_MODEL_NOTIFY)
        updateAllClients(m_uiChanged);
}

// ---------------------------------------------------------------------------
// srMeshModel

srMeshModel::srMeshModel() = default;

srMeshModel::srMeshModel(INT32 vertexCount, INT32 polygonCount)
{
    reset(vertexCount, polygonCount);
}

srMeshModel::srMeshModel(const srMeshModel& other) : srClassSupport(other)
{
    *this = other;
}

srMeshModel::~srMeshModel()
{
    freeArrays();
    srReleaseRef(m_pMaterial);
    for (srTexture*& texture : m_apTexture)
        srReleaseRef(texture);
}

// Returns the mesh to zero vertices, polygons and maps and drops the references held in its
// tables. The mesh-wide material, stage textures and shader words are left as they are.
void srMeshModel::freeArrays()
{
    FreeRefTable(m_ppPolyTexture, m_iPolygonCount);
    for (INT32 side = 0; side < SR_SIDES; ++side)
    {
        FreeRefTable(m_appVertexMaterials[side], m_iVertexCount);
        srHeap::free(m_apVertexColors[side]);
        m_apVertexColors[side] = nullptr;
    }
    for (void* block : {static_cast<void*>(m_pVertexLoc), static_cast<void*>(m_pVertexNormal),
                        static_cast<void*>(m_pVertexDIG), static_cast<void*>(m_piShadeIndex),
                        static_cast<void*>(m_pMaps), static_cast<void*>(m_pPolyVertex),
                        static_cast<void*>(m_pPolyUVIndex), static_cast<void*>(m_pPolyEqtns),
                        static_cast<void*>(m_puiPolyShader), static_cast<void*>(m_piActive)})
        srHeap::free(block);
    m_pVertexLoc = m_pVertexNormal = nullptr;
    m_pVertexDIG = nullptr;
    m_piShadeIndex = nullptr;
    m_pMaps = nullptr;
    m_pPolyVertex = nullptr;
    m_pPolyUVIndex = nullptr;
    m_pPolyEqtns = nullptr;
    m_puiPolyShader = nullptr;
    m_piActive = nullptr;
    // -1 stands for no active list, whereas 0 would be a list with no entries.
    m_iActiveCount = -1;
    // The counts are cleared last because FreeRefTable above needs them to walk the tables.
    m_iVertexCount = m_iPolygonCount = m_iMapCount = 0;
}

// Discards the old contents and allocates the basic arrays. Maps, second-side colours, vertex
// materials, shade indexes and polygon shaders stay absent until their own calls create them. A
// negative count or a failed allocation returns false and leaves an empty mesh.
bool srMeshModel::reset(INT32 vertexCount, INT32 polygonCount)
{
    freeArrays();
    m_uiChanged |= SR_MODEL_BOUNDS_DIRTY | SR_MODEL_GEOMETRY_CHANGED;
    if (vertexCount < 0 || polygonCount < 0)
        return false;
    m_pVertexLoc = NewArray<srVertLoc>(vertexCount);
    m_pVertexNormal = NewArray<srVertLoc>(vertexCount);
    m_pVertexDIG = NewArray<srVector3T<float>>(vertexCount);
    m_apVertexColors[0] = NewArray<srVector3T<float>>(vertexCount);
    m_pPolyVertex = NewArray<srPolyVertex>(polygonCount);
    m_pPolyUVIndex = NewArray<srPolyUVIndex>(polygonCount);
    m_pPolyEqtns = NewArray<srPolyEqtns>(polygonCount);
    m_ppPolyTexture = NewArray<srTexture*>(polygonCount);
    // NewArray gives null for a count of 0, so null arrays count as failure only when there was
    // something to allocate.
    bool vertexOk = vertexCount == 0 ||
                    (m_pVertexLoc && m_pVertexNormal && m_pVertexDIG && m_apVertexColors[0]);
    bool polygonOk =
        polygonCount == 0 || (m_pPolyVertex && m_pPolyUVIndex && m_pPolyEqtns && m_ppPolyTexture);
    m_iVertexCount = vertexCount;
    m_iPolygonCount = polygonCount;
    if (!vertexOk || !polygonOk)
    {
        freeArrays();
        return false;
    }
    return true;
}

// The old coordinates are dropped, not carried over, so the caller must fill the new zeroed array.
// A count of 0 or less removes the maps and still succeeds.
bool srMeshModel::setMapCount(INT32 count)
{
    srHeap::free(m_pMaps);
    m_pMaps = NewArray<srMap>(count);
    m_iMapCount = m_pMaps ? count : 0;
    return count <= 0 || m_pMaps;
}

bool srMeshModel::createVertexColors(INT32 side)
{
    // Only the lowest bit selects the side: 0 and 2 mean side 0, 1 and 3 mean side 1.
    side &= 1;
    if (!m_apVertexColors[side])
        m_apVertexColors[side] = NewArray<srVector3T<float>>(m_iVertexCount);
    return m_apVertexColors[side] != nullptr;
}

bool srMeshModel::setVertexMaterial(INT32 vertex, srMaterial* material, INT32 side)
{
    side &= 1;
    if (vertex < 0 || vertex >= m_iVertexCount)
        return false;
    // The table appears with the first material set on a side. For side 1 its mere existence makes
    // updateTriMesh report that side as present.
    if (!m_appVertexMaterials[side])
        m_appVertexMaterials[side] = NewArray<srMaterial*>(m_iVertexCount);
    if (!m_appVertexMaterials[side])
        return false;
    srAssignRef(m_appVertexMaterials[side][vertex], material);
    return true;
}

// A new table is all zeros, which puts every vertex in the group of vertex 0. The caller must fill
// it before calculateVertexNormals is run, or all vertices get one common normal.
INT32* srMeshModel::createShadeIndexTable()
{
    if (!m_piShadeIndex)
        m_piShadeIndex = NewArray<INT32>(m_iVertexCount);
    return m_piShadeIndex;
}

UINT32* srMeshModel::createPolyShaders()
{
    if (!m_puiPolyShader)
    {
        m_puiPolyShader = NewArray<UINT32>(m_iPolygonCount);
        // The table starts with the stage 0 shader word, so creating it does not change how
        // polygons are shaded. Later setShader calls do not reach entries already here. The loop
        // condition also covers a failed allocation.
        for (INT32 i = 0; m_puiPolyShader && i < m_iPolygonCount; ++i)
            m_puiPolyShader[i] = m_auiShader[0];
    }
    return m_puiPolyShader;
}

void srMeshModel::setPolyTexture(INT32 polygon, srTexture* texture)
{
    if (polygon >= 0 && polygon < m_iPolygonCount && m_ppPolyTexture)
        srAssignRef(m_ppPolyTexture[polygon], texture);
}

srTexture* srMeshModel::getPolyTexture(INT32 polygon) const
{
    if (polygon < 0 || polygon >= m_iPolygonCount || !m_ppPolyTexture)
        return nullptr;
    return m_ppPolyTexture[polygon];
}

void srMeshModel::setMaterial(srMaterial* material)
{
    srAssignRef(m_pMaterial, material);
}

void srMeshModel::setTexture(INT32 slot, srTexture* texture)
{
    if (slot >= 0 && slot < SR_MAX_STAGES)
        srAssignRef(m_apTexture[slot], texture);
}

srTexture* srMeshModel::getTexture(INT32 slot) const
{
    return slot >= 0 && slot < SR_MAX_STAGES ? m_apTexture[slot] : nullptr;
}

void srMeshModel::setShader(UINT32 word, INT32 stage)
{
    if (stage >= 0 && stage < SR_MAX_STAGES)
        m_auiShader[stage] = word;
}

UINT32 srMeshModel::getShader(INT32 stage) const
{
    return stage >= 0 && stage < SR_MAX_STAGES ? m_auiShader[stage] : 0;
}

// Replaces the active list and returns the new zeroed array for the caller to fill. A negative
// count removes the list. Null comes back for 0 as well, so it does not by itself mean failure.
INT32* srMeshModel::setActivePolygonCount(INT32 count)
{
    srHeap::free(m_piActive);
    m_piActive = nullptr;
    m_iActiveCount = -1;
    if (count < 0)
        return nullptr;
    m_iActiveCount = count;
    if (count > 0)
    {
        m_piActive = NewArray<INT32>(count);
        // Without memory for the list, the mesh falls back to having none, so the count never
        // promises entries that do not exist.
        if (!m_piActive)
            m_iActiveCount = -1;
    }
    return m_piActive;
}

void srMeshModel::setBounds(const srVector3T<float>& minimum, const srVector3T<float>& maximum,
                            const srVector3T<float>& centre, float radius)
{
    m_vBoxMin = minimum;
    m_vBoxMax = maximum;
    m_vCentre = centre;
    m_fRadius = radius;
    // Bounds given here are trusted until something sets the dirty bit again; then the next query
    // replaces them with computed ones.
    m_uiChanged &= ~SR_MODEL_BOUNDS_DIRTY;
}

INT32 srMeshModel::getBoundingSphere(srVector3T<float>& centre, float& radius)
{
    if (m_uiChanged & SR_MODEL_BOUNDS_DIRTY)
        calculateBounds();
    centre = m_vCentre;
    radius = m_fRadius;
    return 1;
}

INT32 srMeshModel::getBoundingBox(srVector3T<float>& minimum, srVector3T<float>& maximum)
{
    if (m_uiChanged & SR_MODEL_BOUNDS_DIRTY)
        calculateBounds();
    minimum = m_vBoxMin;
    maximum = m_vBoxMax;
    return 1;
}

// The sphere is built around the box centre, so it encloses the box but need not be the tightest
// sphere. For a box from (0, 0, 0) to (2, 4, 4) the centre is (1, 2, 2) and the radius is 3. A
// mesh without vertices gets zeros throughout.
void srMeshModel::calculateBounds()
{
    srVector3T<float> lo{0, 0, 0}, hi{0, 0, 0};
    for (INT32 i = 0; i < m_iVertexCount; ++i)
    {
        const srVertLoc& p = m_pVertexLoc[i];
        // Starting from the first vertex instead of zero keeps the origin out of the box when the
        // mesh lies away from it.
        if (i == 0)
            lo = hi = p;
        for (int c = 0; c < 3; ++c)
        {
            lo[c] = std::min(lo[c], p[c]);
            hi[c] = std::max(hi[c], p[c]);
        }
    }
    srVector3T<float> centre = (lo + hi) * 0.5f;
    setBounds(lo, hi, centre, (hi - centre).length());
}

// Builds each plane from the cross product of two edges, so the winding order decides which way
// the normal points. Corners (0, 0, 5), (1, 0, 5), (0, 1, 5) give the normal (0, 0, 1) and d = -5.
void srMeshModel::calculatePolygonNormals()
{
    for (INT32 i = 0; i < m_iPolygonCount; ++i)
    {
        const srPolyVertex& t = m_pPolyVertex[i];
        bool valid = true;
        for (INT32 k = 0; k < 3; ++k)
            valid = valid && t.v[k] >= 0 && t.v[k] < m_iVertexCount;
        srPolyEqtns& plane = m_pPolyEqtns[i];
        // Triangles with a bad vertex index or no area keep this zero plane, and so add nothing to
        // the vertex normals.
        plane = {0, 0, 0, 0};
        if (!valid)
            continue;
        const srVertLoc &a = m_pVertexLoc[t.v[0]], &b = m_pVertexLoc[t.v[1]],
                        &c = m_pVertexLoc[t.v[2]];
        srVector3T<float> n = (b - a).cross(c - a);
        float length = n.length();
        // Written as a negation so that a NaN length is skipped too.
        if (!(length > 0.0f))
            continue;
        n = n * (1.0f / length);
        plane = {n.x, n.y, n.z, -n.dot(a)};
    }
}

// Sums the plane normals around each vertex and scales the result to unit length. It reads
// m_pPolyEqtns, so calculatePolygonNormals must have run on the current geometry. Plane normals
// are unit vectors, so a large triangle weighs no more than a small one.
void srMeshModel::calculateVertexNormals()
{
    if (m_iVertexCount == 0)
        return;
    std::vector<srVector3T<float>> sums(static_cast<size_t>(m_iVertexCount),
                                        srVector3T<float>{0, 0, 0});
    // Vertices with the same shade index add to one sum and so receive one smooth normal, even
    // where they are separate vertices. If vertices 4 and 7 both have index 4, both use sums[4].
    // An index out of range makes the vertex stand for itself.
    auto key = [this](INT32 v)
    {
        INT32 k = m_piShadeIndex ? m_piShadeIndex[v] : v;
        return k >= 0 && k < m_iVertexCount ? k : v;
    };
    for (INT32 i = 0; i < m_iPolygonCount; ++i)
    {
        const srPolyEqtns& plane = m_pPolyEqtns[i];
        for (INT32 k = 0; k < 3; ++k)
        {
            INT32 v = m_pPolyVertex[i].v[k];
            if (v >= 0 && v < m_iVertexCount)
                sums[key(v)] += srVector3T<float>{plane.a, plane.b, plane.c};
        }
    }
    for (INT32 v = 0; v < m_iVertexCount; ++v)
    {
        srVector3T<float> n = sums[key(v)];
        float length = n.length();
        // Opposing normals can cancel out, and a vertex may have no polygon; either leaves a zero
        // normal instead of a division by zero.
        m_pVertexNormal[v] = length > 0.0f ? n * (1.0f / length) : srVector3T<float>{0, 0, 0};
    }
}

// Every per-polygon array goes through the same map, so that entry i still describes one triangle
// in all of them. map[i] is the old index of the polygon that moves to place i.
bool srMeshModel::reindexPolygons(const INT32* map)
{
    if (!IsPermutation(map, m_iPolygonCount))
        return false;
    bool ok = Permute(m_pPolyVertex, map, m_iPolygonCount) &&
              Permute(m_pPolyUVIndex, map, m_iPolygonCount) &&
              Permute(m_pPolyEqtns, map, m_iPolygonCount) &&
              Permute(m_ppPolyTexture, map, m_iPolygonCount) &&
              Permute(m_puiPolyShader, map, m_iPolygonCount);
    setChanged(SR_MODEL_GEOMETRY_CHANGED);
    return ok;
}

// Vertices move as polygons do above, but other data also refers to them by number, so polygon
// corners and shade indexes have to be renumbered as well.
bool srMeshModel::reindexVertices(const INT32* map)
{
    if (!IsPermutation(map, m_iVertexCount))
        return false;
    // The inverse of the map: old index in, new index out. Map {2, 0, 1} gives position {1, 2, 0},
    // so a corner that named vertex 2 now names vertex 0.
    std::vector<INT32> position(static_cast<size_t>(m_iVertexCount));
    for (INT32 i = 0; i < m_iVertexCount; ++i)
        position[map[i]] = i;
    bool ok = Permute(m_pVertexLoc, map, m_iVertexCount) &&
              Permute(m_pVertexNormal, map, m_iVertexCount) &&
              Permute(m_pVertexDIG, map, m_iVertexCount) &&
              Permute(m_apVertexColors[0], map, m_iVertexCount) &&
              Permute(m_apVertexColors[1], map, m_iVertexCount) &&
              Permute(m_appVertexMaterials[0], map, m_iVertexCount) &&
              Permute(m_appVertexMaterials[1], map, m_iVertexCount);
    if (ok && m_piShadeIndex)
    {
        // This table needs both steps: its entries move with their vertices, and the values in
        // them are vertex numbers to translate.
        ok = Permute(m_piShadeIndex, map, m_iVertexCount);
        for (INT32 i = 0; ok && i < m_iVertexCount; ++i)
            if (m_piShadeIndex[i] >= 0 && m_piShadeIndex[i] < m_iVertexCount)
                m_piShadeIndex[i] = position[m_piShadeIndex[i]];
    }
    for (INT32 p = 0; p < m_iPolygonCount; ++p)
        for (INT32 k = 0; k < 3; ++k)
        {
            INT32& v = m_pPolyVertex[p].v[k];
            // Corners outside the vertex range are left unchanged, as position has no entry for
            // them.
            if (v >= 0 && v < m_iVertexCount)
                v = position[v];
        }
    setChanged(SR_MODEL_GEOMETRY_CHANGED);
    return ok;
}

// Rebuilds the record from scratch on each call. It borrows the mesh's arrays, so it must be
// fetched again after any call that reallocates or frees them.
void srMeshModel::updateTriMesh()
{
    srTriMesh& r = m_triMesh;
    r = srTriMesh();
    r.iTriangleCount = m_iPolygonCount;
    r.iVertexCount = m_iVertexCount;
    r.pTriangles = m_pPolyVertex;
    r.pPositions = m_pVertexLoc;
    r.pNormals = m_pVertexNormal;
    r.pPlanes = m_pPolyEqtns;
    r.piActiveTable = m_iActiveCount >= 0 ? m_piActive : nullptr;
    r.iActiveCount = m_iActiveCount >= 0 ? m_iActiveCount : 0;
    // The bounds come through the getters, which recompute them first if they are stale.
    getBoundingBox(r.vBoxMin, r.vBoxMax);
    getBoundingSphere(r.vSphereCentre, r.fSphereRadius);
    r.uiFlags = m_uiCullFlags;
    r.fDepthValue = m_fDepthValue;
    r.uiDefaultShader = m_auiShader[0];
    for (INT32 side = 0; side < SR_SIDES; ++side)
    {
        // Side 0 is always described; side 1 only if it has colours or vertex materials of its
        // own. Both together give uiSides = 3.
        bool present = side == 0 || m_apVertexColors[1] || m_appVertexMaterials[1];
        if (!present)
            continue;
        r.uiSides |= 1u << side;
        INT32 stages = 1;
        // The count runs to the highest slot with a texture, and gaps below it remain as stages.
        // Textures in slots 0 and 2 give 3 stages, the middle one with a null texture. There is
        // one stage even without textures.
        for (INT32 s = 1; s < SR_MAX_STAGES; ++s)
            if (m_apTexture[s])
                stages = s + 1;
        r.aiStageCount[side] = stages;
        for (INT32 s = 0; s < stages; ++s)
        {
            srTriMeshStage& stage = r.aStages[side][s];
            stage.pMaterial = m_pMaterial;
            stage.pTexture = m_apTexture[s];
            // Per-polygon textures and shaders apply to the first stage only; higher stages have
            // just the mesh-wide ones.
            stage.ppTextureTable = s == 0 ? m_ppPolyTexture : nullptr;
            stage.pColors = m_apVertexColors[side];
            stage.ppVertexMaterials = m_appVertexMaterials[side];
            stage.pMaps = m_pMaps;
            stage.iMapCount = m_iMapCount;
            stage.pUVIndex = m_pPolyUVIndex;
            stage.uiShader = m_auiShader[s];
            stage.puiShaderTable = s == 0 ? m_puiPolyShader : nullptr;
        }
    }
}

// The pointer leads to the mesh's own record, which the next call overwrites.
const srTriMesh* srMeshModel::getTriMesh()
{
    updateTriMesh();
    return &m_triMesh;
}

void srMeshModel::getTriMesh(srTriMesh& record)
{
    record = *getTriMesh();
}

// Draws the record it is given, not m_triMesh, so a caller can adjust a copy from getTriMesh
// before drawing.
void srMeshModel::renderTriMesh(srGERD* device, srTriMesh& record)
{
    srRenderTriMesh(device, record);
}

// Overwrites the array pointers without freeing them, so the caller must run freeArrays first.
// After a false return the mesh may be partly filled, and freeArrays must be run again.
bool srMeshModel::copyArraysFrom(const srMeshModel& o)
{
    INT32 v = o.m_iVertexCount, p = o.m_iPolygonCount;
    // Set before any copying, so that the clean-up after a failure knows how long the reference
    // tables are.
    m_iVertexCount = v;
    m_iPolygonCount = p;
    m_pVertexLoc = CopyArray(o.m_pVertexLoc, v);
    m_pVertexNormal = CopyArray(o.m_pVertexNormal, v);
    m_pVertexDIG = CopyArray(o.m_pVertexDIG, v);
    for (INT32 side = 0; side < SR_SIDES; ++side)
    {
        m_apVertexColors[side] = CopyArray(o.m_apVertexColors[side], v);
        m_appVertexMaterials[side] = CopyRefTable(o.m_appVertexMaterials[side], v);
    }
    m_piShadeIndex = CopyArray(o.m_piShadeIndex, v);
    m_pMaps = CopyArray(o.m_pMaps, o.m_iMapCount);
    m_iMapCount = m_pMaps ? o.m_iMapCount : 0;
    m_pPolyVertex = CopyArray(o.m_pPolyVertex, p);
    m_pPolyUVIndex = CopyArray(o.m_pPolyUVIndex, p);
    m_pPolyEqtns = CopyArray(o.m_pPolyEqtns, p);
    m_ppPolyTexture = CopyRefTable(o.m_ppPolyTexture, p);
    m_puiPolyShader = CopyArray(o.m_puiPolyShader, p);
    m_iActiveCount = o.m_iActiveCount;
    m_piActive = CopyArray(o.m_piActive, o.m_iActiveCount);
    bool ok = v == 0 || (m_pVertexLoc && m_pVertexNormal && m_pVertexDIG);
    return ok && (p == 0 || (m_pPolyVertex && m_pPolyUVIndex && m_pPolyEqtns));
}

// Arrays are duplicated, while materials and textures are shared with the source through added
// references. If the arrays cannot be copied, the mesh ends up without geometry but still takes
// over the material, textures and settings.
srMeshModel& srMeshModel::operator=(const srMeshModel& other)
{
    if (this == &other)
        return *this;
    srClassSupport::operator=(other);
    freeArrays();
    if (!copyArraysFrom(other))
    {
        SR_ASSERT(!"srMeshModel: out of memory copying a mesh");
        freeArrays();
    }
    setMaterial(other.m_pMaterial);
    for (INT32 s = 0; s < SR_MAX_STAGES; ++s)
    {
        setTexture(s, other.m_apTexture[s]);
        m_auiShader[s] = other.m_auiShader[s];
    }
    m_uiCullFlags = other.m_uiCullFlags;
    m_fDepthValue = other.m_fDepthValue;
    // The cached box and sphere are not copied; this bit has them computed from the new vertices
    // at the next query.
    m_uiChanged |= SR_MODEL_BOUNDS_DIRTY;
    return *this;
}

// ---------------------------------------------------------------------------
// srModelInstance

srModelInstance::srModelInstance() = default;

srModelInstance::srModelInstance(srNode* parent)
{
    if (parent)
        setParent(parent, 1);
}

// The client part starts empty instead of being copied, so the assignment registers this instance
// with the model as a client in its own right.
srModelInstance::srModelInstance(const srModelInstance& other) : srClassSupport(other), Client()
{
    *this = other;
}

srModelInstance::~srModelInstance()
{
    // The client destructor does the same later; by then the model is null and its call has no
    // effect.
    setModel(nullptr);
}

srModelInstance& srModelInstance::operator=(const srModelInstance& other)
{
    if (this == &other)
        return *this;
    srClassSupport::operator=(other);
    setModel(other.getModel());
    m_fScreenFacing = other.m_fScreenFacing;
    m_dExtraAngle = other.m_dExtraAngle;
    m_vExtraAxis = other.m_vExtraAxis;
    m_uiExclusionMask = other.m_uiExclusionMask;
    return *this;
}

void srModelInstance::setExtraRotation(double angle, const srVector3T<double>& axis)
{
    m_dExtraAngle = angle;
    m_vExtraAxis = axis;
}

// The hidden flag holds back only this node's own model; its children are still visited unless
// SR_NODE_NO_CHILDREN is set. The instance is appended before the hook and the children run.
void srModelInstance::traverse(srTraverseInfo& info)
{
    if (!isFlagSet(SR_NODE_HIDDEN) && getModel())
        info.append(this, 0);
    runPreTraverseHook(info);
    if (!isFlagSet(SR_NODE_NO_CHILDREN))
        traverseChildren(info);
}

void srModelInstance::process(srProcessInfo& info, INT32)
{
    srRenderModelInstance(info.pDevice, this);
}

// Gives the model's box with the node's scale applied, but no rotation or position. A box from -1
// to 2 in x with scale 3 yields -3 to 6. Without a model the bounds stay as a fresh srBoundInfo.
void srModelInstance::getLocalBounds(srBoundInfo& bounds)
{
    bounds = srBoundInfo();
    srModel* model = getModel();
    if (!model)
        return;
    srVector3T<float> lo, hi;
    model->getBoundingBox(lo, hi);
    const srVector3T<double>& s = getScale();
    bounds.addPoint({lo.x * s.x, lo.y * s.y, lo.z * s.z});
    bounds.addPoint({hi.x * s.x, hi.y * s.y, hi.z * s.z});
}
