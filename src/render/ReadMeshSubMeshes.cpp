/*
 * Turns the faces of one mesh into a chain of engine models, one per shader word that some face
 * uses. BuildSubMeshes first rejects bad vertex and material indexes, and the later steps index
 * their arrays without further tests, so that check must stay first. CollectTypes then makes an
 * empty SubMesh per word, AddFace fills them face by face, and MakeModel copies each into an
 * engine model once the counts are final. The list of found markers is shared by all sub-meshes,
 * so every face must be added before the first model is made.
 */
#include <algorithm>
#include <unordered_map>

#include "platform/DebugOutput.h"
#include "render/ModelInstances.h"
#include "render/ReadMesh.h"
#include "render/dvMaterial.h"
#include "render/dvMeshModel.h"
#include "sr/srAssert.h"

namespace
{
// Bit 0x4000 set with bit 0x2000 clear: 0x4000 matches, while 0x6000 and 0x2000 do not.
constexpr UINT32 DRAW_OUTSIDE_PICK_MASK = 0x6000;
constexpr UINT32 DRAW_OUTSIDE_PICK_VALUE = 0x4000;
constexpr UINT32 MODEL_UPDATE_FLAGS =
    SR_MODEL_NOTIFY | SR_MODEL_GEOMETRY_CHANGED | SR_MODEL_COLORS_CHANGED | SR_MODEL_BOUNDS_DIRTY;

struct SubMesh
{
    UINT32 uiShader = 0;
    INT32 iExpected = 0;
    std::vector<srPolyVertex> corners;
    std::vector<srPolyUVIndex> uvIndexes; // -1 - e: extra coordinate e
    // One entry per model vertex, so its size is the vertex count; vertexMaterials, shadeIndexes,
    // fileIndexes and nextOfSameFile grow in step with it in NewVertex.
    std::vector<srMap> vertexMaps;
    // Coordinates of corners that share a vertex whose own entry in vertexMaps differs; they
    // follow the vertex entries in the finished model.
    std::vector<srMap> extraMaps;
    std::vector<dvMaterial*> vertexMaterials;
    std::vector<srTexture*> polygonTextures;
    std::vector<INT32> shadeIndexes;
    std::vector<INT32> fileIndexes;
    // The model vertices made for each file vertex (one per material), as
    // a chain: the newest through firstOfFileVertex, then nextOfSameFile.
    std::vector<INT32> firstOfFileVertex;
    std::vector<INT32> nextOfSameFile;
};

// Either the face or its material can ask for a back side; a null material leaves it to the face.
bool IsDoubleSided(const MeshFace& face, dvMaterial* pMaterial)
{
    return (face.ubFlags & MESH_FACE_DOUBLE_SIDED) ||
           (pMaterial && (pMaterial->m_uiGameFlags & MATERIAL_DOUBLE_SIDED));
}

bool FacesFit(const std::vector<MeshFace>& faces, INT32 iVertices, INT32 iMaterials)
{
    for (size_t f = 0; f < faces.size(); ++f)
    {
        const MeshFace& face = faces[f];
        for (UINT32 v : face.auiVertex)
            if (v >= static_cast<UINT32>(iVertices))
            {
                DEBUG_MSG(
                    FormatString("Mesh face %u names vertex %u of %d", UINT32(f), v, iVertices));
                return false;
            }
        if (face.uiMaterial >= static_cast<UINT32>(iMaterials))
        {
            DEBUG_MSG(FormatString("Mesh face %u names material %u of %d", UINT32(f),
                                   face.uiMaterial, iMaterials));
            return false;
        }
    }
    return true;
}

// The types: distinct shader words in material order, used by some face.
bool CollectTypes(const std::vector<MeshFace>& faces, INT32 iVertices, INT32 iMaterials,
                  dvMaterial* const* ppMaterials, const UINT32* puiShaders,
                  std::vector<SubMesh>& types, std::vector<INT32>& typeOfMaterial)
{
    typeOfMaterial.assign(static_cast<size_t>(iMaterials), -1);
    std::vector<INT32> facesOf(static_cast<size_t>(iMaterials), 0);
    for (const MeshFace& face : faces)
        facesOf[face.uiMaterial] += IsDoubleSided(face, ppMaterials[face.uiMaterial]) ? 2 : 1;
    std::unordered_map<UINT32, INT32> typeOfWord;
    std::unordered_map<UINT32, INT32> countOfWord;
    // Materials with the same word pool their counts: three single-sided faces on one and one
    // double-sided face on another give 3 + 2 = 5 polygons.
    for (INT32 i = 0; i < iMaterials; ++i)
        countOfWord[puiShaders[i]] += facesOf[i];
    for (INT32 i = 0; i < iMaterials; ++i)
    {
        UINT32 word = puiShaders[i];
        // The test is on the word, so a material without faces still gets a type when another
        // material with its word has some.
        if (countOfWord[word] == 0)
            continue;
        auto it = typeOfWord.find(word);
        if (it == typeOfWord.end())
        {
            // Only a new word that is in use reaches this test, so eight pass and the ninth fails
            // the whole mesh.
            if (static_cast<INT32>(types.size()) == MESH_MAX_SUB_MESHES)
            {
                DEBUG_MSG(FormatString("Mesh uses more than %d shader words", MESH_MAX_SUB_MESHES));
                return false;
            }
            // The size before emplace_back is the index of the type about to be added, so these
            // two steps must keep their order.
            it = typeOfWord.emplace(word, static_cast<INT32>(types.size())).first;
            types.emplace_back();
            types.back().uiShader = word;
            types.back().iExpected = countOfWord[word];
        }
        typeOfMaterial[static_cast<size_t>(i)] = it->second;
    }
    for (SubMesh& type : types)
    {
        size_t n = static_cast<size_t>(type.iExpected);
        type.corners.reserve(n);
        type.uvIndexes.reserve(n);
        type.polygonTextures.reserve(n);
        type.vertexMaps.reserve(3 * n);
        type.firstOfFileVertex.assign(static_cast<size_t>(iVertices), -1);
    }
    return true;
}

// Adds a model vertex without linking it to its file vertex; until RememberVertex does that,
// FindVertex cannot return it and no later face shares it.
INT32 NewVertex(SubMesh& type, dvMaterial* pMaterial, INT32 iFileVertex, srMap map)
{
    INT32 d = static_cast<INT32>(type.vertexMaps.size());
    type.vertexMaps.push_back(map);
    type.vertexMaterials.push_back(pMaterial);
    type.fileIndexes.push_back(iFileVertex);
    type.shadeIndexes.push_back(d);
    type.nextOfSameFile.push_back(-1);
    return d;
}

// The model vertex of a file vertex with a material, -1 when none yet.
INT32 FindVertex(const SubMesh& type, INT32 iFileVertex, const dvMaterial* pMaterial)
{
    for (INT32 d = type.firstOfFileVertex[static_cast<size_t>(iFileVertex)]; d >= 0;
         d = type.nextOfSameFile[static_cast<size_t>(d)])
        if (type.vertexMaterials[static_cast<size_t>(d)] == pMaterial)
            return d;
    return -1;
}

// Makes the new model vertex the one FindVertex finds for its file vertex.
void RememberVertex(SubMesh& type, INT32 iFileVertex, INT32 d)
{
    INT32& first = type.firstOfFileVertex[static_cast<size_t>(iFileVertex)];
    type.nextOfSameFile[static_cast<size_t>(d)] = first;
    first = d;
}

struct MarkerFound
{
    UINT16 usVertex = MESH_MARKER_NOT_FOUND;
    UINT16 usType = MESH_MARKER_NOT_FOUND;
};

// Adds one polygon, or two for a double-sided face. A corner reuses the model vertex of the same
// file vertex and material; a different texture coordinate does not split the vertex but becomes
// an extra coordinate.
void AddFace(SubMesh& type, INT32 iType, const MeshFace& face, dvMaterial* pMaterial,
             srTexture* pTexture, const MeshMarkers& markers, std::vector<MarkerFound>& found)
{
    srPolyVertex poly{};
    srPolyUVIndex uv{};
    for (INT32 k = 0; k < 3; ++k)
    {
        INT32 v = static_cast<INT32>(face.auiVertex[k]);
        srMap map{face.aflUV[2 * k], face.aflUV[2 * k + 1]};
        INT32 d = FindVertex(type, v, pMaterial);
        if (d < 0)
        {
            d = NewVertex(type, pMaterial, v, map);
            RememberVertex(type, v, d);
            uv.uv[k] = d;
            // A file vertex made again for another material or sub-mesh overwrites the entry, so
            // the last one made keeps the marker.
            for (size_t m = 0; m < markers.vertices.size(); ++m)
                if (markers.vertices[m] == v)
                {
                    found[m] = {static_cast<UINT16>(d), static_cast<UINT16>(iType)};
                    break;
                }
        }
        else if (type.vertexMaps[d].u == map.u && type.vertexMaps[d].v == map.v)
            uv.uv[k] = d;
        else
        {
            type.extraMaps.push_back(map);
            // Stored negative because the final vertex count, which the extras are placed after,
            // is not known yet: the first extra is -1, the second -2.
            uv.uv[k] = -1 - static_cast<INT32>(type.extraMaps.size() - 1);
        }
        poly.v[k] = d;
    }
    type.corners.push_back(poly);
    type.uvIndexes.push_back(uv);
    type.polygonTextures.push_back(pTexture);
    if (!IsDoubleSided(face, pMaterial))
        return;
    // The back copy has vertices of its own, so its normals stay apart.
    srPolyVertex back{};
    for (INT32 c = 0; c < 3; ++c)
    {
        INT32 n = poly.v[c];
        INT32 m = NewVertex(type, type.vertexMaterials[n], type.fileIndexes[n],
                            {face.aflUV[2 * c], face.aflUV[2 * c + 1]});
        // The reversed order turns the winding round: a front of 4, 5, 6 with new vertices 7, 8, 9
        // gives a back of 9, 8, 7.
        back.v[2 - c] = m;
    }
    type.corners.push_back(back);
    // Each new vertex carries its corner's own coordinate, so the coordinate index equals the
    // vertex index.
    type.uvIndexes.push_back({{back.v[0], back.v[1], back.v[2]}});
    type.polygonTextures.push_back(pTexture);
}

// One material goes on the whole model; only a mix is set vertex by vertex. With no vertices
// all_of is true without calling the lambda, so mats[0] is not read.
void SetModelMaterials(dvMeshModel* pModel, const SubMesh& type)
{
    const auto& mats = type.vertexMaterials;
    bool fOne = std::all_of(mats.begin(), mats.end(), [&](dvMaterial* p) { return p == mats[0]; });
    if (fOne)
    {
        pModel->setMaterial(mats.empty() ? nullptr : mats[0]);
        return;
    }
    for (size_t v = 0; v < mats.size(); ++v)
        pModel->setVertexMaterial(static_cast<INT32>(v), mats[v], 0);
}

dvMeshModel* MakeModel(const SubMesh& type, INT32 iType, const MeshMarkers& markers,
                       const std::vector<MarkerFound>& found)
{
    INT32 iPolygons = static_cast<INT32>(type.corners.size());
    INT32 iVertices = static_cast<INT32>(type.vertexMaps.size());
    dvMeshModel* pModel = ConstructMeshObject(iPolygons, iVertices);
    if (!pModel)
    {
        srAssertFail("pstMeshModel[iCount]", __FILE__, __LINE__, nullptr);
        return nullptr;
    }
    bool fMarkersHere =
        std::any_of(found.begin(), found.end(),
                    [&](const MarkerFound& m) { return m.usType == static_cast<UINT16>(iType); });
    // A model in which no marker landed gets no marker list. markers.ids must be at least as long
    // as markers.vertices, which gives found its length.
    if (fMarkersHere)
        for (size_t m = 0; m < found.size(); ++m)
            pModel->AddMarker(static_cast<INT16>(found[m].usVertex),
                              static_cast<INT16>(markers.ids[m]));
    for (INT32 p = 0; p < iPolygons; ++p)
        pModel->setPolyTexture(p, type.polygonTextures[static_cast<size_t>(p)]);
    SetModelMaterials(pModel, type);
    INT32 iMaps = iVertices + static_cast<INT32>(type.extraMaps.size());
    pModel->setMapCount(iMaps);
    srMap* pMaps = pModel->getMaps();
    std::copy(type.vertexMaps.begin(), type.vertexMaps.end(), pMaps);
    std::copy(type.extraMaps.begin(), type.extraMaps.end(), pMaps + iVertices);
    srPolyUVIndex* pUV = pModel->getPolyUVIndex();
    srPolyVertex* pCorners = pModel->getPolyVertex();
    for (INT32 p = 0; p < iPolygons; ++p)
    {
        pCorners[p] = type.corners[static_cast<size_t>(p)];
        for (INT32 k = 0; k < 3; ++k)
        {
            INT32 stored = type.uvIndexes[static_cast<size_t>(p)].uv[k];
            // With 10 vertices, a stored -3 is extra 2 and becomes 10 + 2 = 12; a value of 0 or
            // more already names a vertex's own entry.
            pUV[p].uv[k] = stored >= 0 ? stored : iVertices + (-1 - stored);
        }
    }
    if (INT32* piShade = pModel->createShadeIndexTable())
        std::copy(type.shadeIndexes.begin(), type.shadeIndexes.end(), piShade);
    pModel->setShader(type.uiShader);
    pModel->setChanged(MODEL_UPDATE_FLAGS);
    if ((type.uiShader & DRAW_OUTSIDE_PICK_MASK) == DRAW_OUTSIDE_PICK_VALUE)
    {
        pModel->SetMeshFlags(DV_MESH_SEE_THROUGH);
        pModel->setCullFlags(SR_CULL_SEE_THROUGH);
    }
    else
        pModel->ClearMeshFlags(DV_MESH_SEE_THROUGH);
    return pModel;
}
} // namespace

// The head comes back with one reference held for the caller. An empty face list gives an empty
// result, with a null head and no message.
SubMeshResult BuildSubMeshes(const std::vector<MeshFace>& faces, INT32 iVertices, INT32 iMaterials,
                             dvMaterial* const* ppMaterials, srTexture* const* ppTextures,
                             const UINT32* puiShaders, const MeshMarkers& markers)
{
    SubMeshResult result;
    if (iMaterials < 1 || !ppMaterials || !ppTextures || !puiShaders ||
        !FacesFit(faces, iVertices, iMaterials))
        return result;
    std::vector<SubMesh> types;
    std::vector<INT32> typeOfMaterial;
    if (!CollectTypes(faces, iVertices, iMaterials, ppMaterials, puiShaders, types,
                      typeOfMaterial))
        return result;
    std::vector<MarkerFound> found(markers.vertices.size());
    for (const MeshFace& face : faces)
    {
        INT32 t = typeOfMaterial[face.uiMaterial];
        // A face adds at least 1 to the count of its word, so CollectTypes gives its material a
        // type and this is only a guard.
        if (t < 0)
        {
            srAssertFail("iPolyType >=0", __FILE__, __LINE__, nullptr);
            return result;
        }
        dvMaterial* pMaterial = ppMaterials[face.uiMaterial];
        AddFace(types[static_cast<size_t>(t)], t, face, pMaterial, ppTextures[face.uiMaterial],
                markers, found);
    }
    dvMeshModel* pPrevious = nullptr;
    for (size_t t = 0; t < types.size(); ++t)
    {
        dvMeshModel* pModel = MakeModel(types[t], static_cast<INT32>(t), markers, found);
        if (!pModel)
        {
            if (result.pHead)
                result.pHead->release();
            return SubMeshResult();
        }
        if (pPrevious)
            LinkMeshModels(pPrevious, pModel);
        else
        {
            result.pHead = pModel;
            // Held while the chain is built; the reader hands it on.
            pModel->addReference();
        }
        pPrevious = pModel;
        // Moved only after MakeModel has read the sub-mesh; the entries stay in chain order, entry
        // t for model t.
        result.fileIndexes.push_back(std::move(types[t].fileIndexes));
    }
    if (result.pHead)
    {
        result.pHead->setChanged(SR_MODEL_NOTIFY);
    }
    return result;
}
