/*
 * Divides the level's polygons into meshes by region and alpha kind, then builds a model for each
 * mesh and the tables the octree stores. CreateSubMeshes runs the stages: AllocateSubMesh gathers
 * each region's faces, SplitMeshes moves the faces that are not opaque into chained meshes and
 * derives vertex and UV lists, and FillModel copies the outcome into model arrays. StoreSubMeshes
 * later moves the tables into the tree. The stages share one vector of BuildMesh numbered from 1,
 * where 0 means no mesh, while models are numbered from 0. Heads of chains come first, in region
 * order, and the counts, alpha bits and lookups depend on that.
 */
#include "compiler/OctPreTreeMeshes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <numeric>

#include "compiler/OctBuild.h"
#include "sr/srHeap.h"
#include "world/OctFileLayout.h"
#include "world/Octree.h"

namespace
{
// Kinds that are split off, in the order their meshes join a region's chain. Opaque is missing
// because opaque faces stay in the region's own mesh.
constexpr INT32 ALPHA_KINDS[] = {ALPHA_KIND_SUBTRACTIVE, ALPHA_KIND_ADDITIVE,
                                 ALPHA_KIND_NO_TEXTURE};
constexpr UINT32 UV_ENTRIES_PER_FACE = 4;
// Zero can mark the end of a chain because new entries are placed after the vertex entries, so no
// link ever points to entry 0.
constexpr UINT32 NO_LINK = 0;

struct Box
{
    // The limits start inside out, so the first point added replaces both, provided its
    // coordinates lie within plus or minus 1e30.
    Vector3 vMin{1e30f, 1e30f, 1e30f};
    Vector3 vMax{-1e30f, -1e30f, -1e30f};
    bool fEmpty = true;
    void Add(const Vector3& p)
    {
        for (int a = 0; a < 3; ++a)
        {
            vMin[a] = std::min(vMin[a], p[a]);
            vMax[a] = std::max(vMax[a], p[a]);
        }
        fEmpty = false;
    }
    // Boxes that only touch count as overlapping, since the comparisons are strict. An empty box
    // overlaps nothing.
    bool Overlaps(const Vector3& lo, const Vector3& hi) const
    {
        if (fEmpty)
            return false;
        for (int a = 0; a < 3; ++a)
            if (vMax[a] < lo[a] || vMin[a] > hi[a])
                return false;
        return true;
    }
};

// Unpacks a cube key of one byte per axis, x highest: 0x010203 gives cell (1, 2, 3). Bits above
// the lowest 24 are ignored.
OctCell CellOfCube(UINT32 ulCube)
{
    return {static_cast<INT32>((ulCube >> 16) & 0xFF), static_cast<INT32>((ulCube >> 8) & 0xFF),
            static_cast<INT32>(ulCube & 0xFF)};
}

// World box of one region cube. With a minimum x of -100 and a cube size of 50, cell x 3 spans 50
// to 100.
void CellBox(const SubMeshSetup& setup, const OctCell& cell, Vector3* pLo, Vector3* pHi)
{
    const INT32 ai[3] = {cell.x, cell.y, cell.z};
    for (int a = 0; a < 3; ++a)
    {
        (*pLo)[a] = setup.vCubeMin[a] + static_cast<float>(ai[a]) * setup.flRegionCubeSize;
        (*pHi)[a] = (*pLo)[a] + setup.flRegionCubeSize;
    }
}

void AddPolyCorners(const BuildGeometry& geom, UINT32 ulPoly, Box* pBox)
{
    const BuildPoly& poly = geom.pPolys[ulPoly];
    // Vertices are numbered from 1, so corners of 0 or below are skipped, as are those past the
    // end of the vertex array.
    for (INT32 c : poly.aiCorner)
        if (c > 0 && c < static_cast<INT32>(geom.pVerts.size()))
            pBox->Add(geom.pVerts[static_cast<size_t>(c)].vPosition);
}

// At least one element is requested, so an empty mesh still gets a real pointer and FillModel can
// read null as a failed allocation.
template <typename T> T* LibraryArray(size_t count)
{
    return static_cast<T*>(srHeap::allocateZeroed(sizeof(T) * std::max<size_t>(count, 1)));
}
// Same rule as LibraryArray, but the memory comes from calloc, which may return null for a size of
// 0. The two kinds of array come from different allocators and must not be released alike.
template <typename T> T* HeapArray(size_t count)
{
    return static_cast<T*>(std::calloc(std::max<size_t>(count, 1), sizeof(T)));
}

// Renumbers the meshes after the region meshes that lost every face: the
// next mesh of such a chain moves into its place and heads the chain.
void RemoveEmptyRegionMeshes(std::vector<BuildMesh>& meshes, UINT32 ulRegionMeshes)
{
    std::vector<INT32> newNumber(meshes.size(), 0);
    std::vector<size_t> order;
    std::vector<bool> placed(meshes.size(), false);
    // Each region contributes exactly one mesh here, in region order, so the head for region r
    // ends up at number r. With three regions and region 2 emptied into mesh 4, the order becomes
    // 1, 4, 3.
    for (size_t r = 1; r <= ulRegionMeshes && r < meshes.size(); ++r)
    {
        size_t take = r;
        // A region mesh that never had faces stays, and the model check
        // refuses it: region numbers name their sub-meshes at run time, so
        // no region may lose its place.
        if (meshes[r].faces.empty() && meshes[r].iNext != 0)
        {
            take = static_cast<size_t>(meshes[r].iNext);
            // The new head must forget the mesh it replaces: a previous number of 0 is how later
            // stages recognise a head.
            meshes[take].iPrevious = 0;
            meshes[take].ulFlags |= SUBMESH_MOVED_TO_HEAD;
        }
        placed[take] = true;
        order.push_back(take);
    }
    // The remaining chained meshes follow in their old order, leaving out those already moved up
    // to head a chain.
    for (size_t m = ulRegionMeshes + 1; m < meshes.size(); ++m)
        if (!placed[m])
            order.push_back(m);
    // Old number to new number, counted from 1 because slot 0 stays unused. Dropped meshes keep 0,
    // and no kept mesh still links to one.
    for (size_t i = 0; i < order.size(); ++i)
        newNumber[order[i]] = static_cast<INT32>(i + 1);
    std::vector<BuildMesh> kept(1);
    kept.reserve(order.size() + 1);
    for (size_t m : order)
    {
        BuildMesh mesh = std::move(meshes[m]);
        // Links hold old numbers until this point, so both are translated as the mesh moves. Zero
        // stays zero and still means no neighbour.
        mesh.iPrevious = mesh.iPrevious > 0 ? newNumber[static_cast<size_t>(mesh.iPrevious)] : 0;
        mesh.iNext = mesh.iNext > 0 ? newNumber[static_cast<size_t>(mesh.iNext)] : 0;
        kept.push_back(std::move(mesh));
    }
    meshes = std::move(kept);
}

// The mesh's vertex list and local corner indexes, faces by texture and
// vertices by material (stable, so a level compiles to the same bytes).
void BuildMeshVertices(const BuildGeometry& geom, BuildMesh& mesh)
{
    mesh.vertices.clear();
    mesh.polyVertex.assign(mesh.faces.size(), srPolyVertex{});
    // Maps a level vertex number to its place in this mesh. A vertex shared by several faces is
    // listed once, at its first use.
    std::map<UINT32, INT32> place;
    for (size_t f = 0; f < mesh.faces.size(); ++f)
    {
        const BuildPoly& poly = geom.pPolys[mesh.faces[f]];
        for (int c = 0; c < 3; ++c)
        {
            const UINT32 ulVertex = static_cast<UINT32>(poly.aiCorner[c]);
            auto [it, fNew] = place.emplace(ulVertex, static_cast<INT32>(mesh.vertices.size()));
            if (fNew)
                mesh.vertices.push_back(ulVertex);
            mesh.polyVertex[f].v[c] = it->second;
        }
    }
    // The order is sorted rather than the faces themselves, because faces and their corner triples
    // are parallel arrays and must be rearranged in the same way.
    std::vector<size_t> faceOrder(mesh.faces.size());
    std::iota(faceOrder.begin(), faceOrder.end(), 0);
    std::stable_sort(
        faceOrder.begin(), faceOrder.end(),
        [&](size_t a, size_t b)
        { return geom.pPolys[mesh.faces[a]].ulTexture < geom.pPolys[mesh.faces[b]].ulTexture; });
    std::vector<UINT32> faces(mesh.faces.size());
    std::vector<srPolyVertex> triples(mesh.faces.size());
    for (size_t i = 0; i < faceOrder.size(); ++i)
    {
        faces[i] = mesh.faces[faceOrder[i]];
        triples[i] = mesh.polyVertex[faceOrder[i]];
    }
    mesh.faces = std::move(faces);
    mesh.polyVertex = std::move(triples);

    std::vector<size_t> vertexOrder(mesh.vertices.size());
    std::iota(vertexOrder.begin(), vertexOrder.end(), 0);
    auto material = [&](size_t i) { return geom.pVerts[mesh.vertices[i]].iMaterial; };
    std::stable_sort(vertexOrder.begin(), vertexOrder.end(),
                     [&](size_t a, size_t b) { return material(a) < material(b); });
    // Inverse of vertexOrder, needed because corners hold old places. Materials 3, 1, 2 give the
    // order 1, 2, 0 and the new places 2, 0, 1, so a corner that named vertex 0 now names 2.
    std::vector<INT32> newPlace(mesh.vertices.size());
    std::vector<UINT32> vertices(mesh.vertices.size());
    for (size_t i = 0; i < vertexOrder.size(); ++i)
    {
        newPlace[vertexOrder[i]] = static_cast<INT32>(i);
        vertices[i] = mesh.vertices[vertexOrder[i]];
    }
    mesh.vertices = std::move(vertices);
    for (srPolyVertex& t : mesh.polyVertex)
        for (INT32& v : t.v)
            v = newPlace[static_cast<size_t>(v)];
}

// Copies one finished mesh into the model's own arrays. Vertices, corner triples and UV entries
// must already be final, since their sizes set the allocations and their indexes are copied
// unchanged.
void FillModel(const BuildGeometry& geom, const BuildMesh& mesh, UINT32 ulSunlights,
               OctMeshModel& model)
{
    OctMeshModel::Clear(&model);
    const size_t nv = mesh.vertices.size();
    const size_t nf = mesh.faces.size();
    model.iKind = mesh.iKind;
    model.sSunlightCount = static_cast<INT16>(ulSunlights);
    model.iVertexCount = static_cast<INT32>(nv);
    model.iMapCount = static_cast<INT32>(mesh.uvMap.size());
    model.iPolygonCount = static_cast<INT32>(nf);
    // Mesh numbers start at 1 and model numbers at 0, so the links drop by one and no neighbour
    // becomes -1.
    model.iPrevious = mesh.iPrevious - 1;
    model.iNext = mesh.iNext - 1;
    model.m_psrVertLoc = LibraryArray<srVertLoc>(nv);
    model.m_pVertNorms = LibraryArray<srVertLoc>(nv);
    model.m_pVertLights = LibraryArray<srVector3T<float>>(nv);
    model.m_psrPolyEqtns = LibraryArray<srPolyEqtns>(nf);
    model.m_psrPolyVertex = LibraryArray<srPolyVertex>(nf);
    model.m_psrPolyUVIndex = LibraryArray<srPolyUVIndex>(nf);
    model.m_psrMap = LibraryArray<srMap>(mesh.uvMap.size());
    model.m_plVertMats = HeapArray<INT32>(nv);
    model.m_plPolyTextures = HeapArray<INT32>(nf);
    // One array of per-vertex values for each sunlight. Without sunlights the allocation is
    // skipped, and the copy loop further down does not run either.
    if (ulSunlights > 0)
    {
        model.m_ppflSunLights = HeapArray<float*>(ulSunlights);
        if (!model.m_ppflSunLights)
            BuildLog(BUILD_LOG_ERROR,
                     "\nCreateSubMeshes: Could not allocate ppsrSunLights array.\n");
        for (UINT32 s = 0; s < ulSunlights; ++s)
        {
            model.m_ppflSunLights[s] = HeapArray<float>(nv);
            if (!model.m_ppflSunLights[s])
                BuildLog(BUILD_LOG_ERROR, "\nCreateSubMeshes: Could not allocate ppsrSunLights.\n");
        }
    }
    if (!model.m_psrVertLoc || !model.m_pVertNorms || !model.m_pVertLights ||
        !model.m_psrPolyEqtns || !model.m_psrPolyVertex || !model.m_psrPolyUVIndex ||
        !model.m_psrMap || !model.m_plVertMats || !model.m_plPolyTextures)
        BuildLog(BUILD_LOG_ERROR, "\nCreateSubMeshes: Could not allocate mesh model arrays.\n");
    std::copy(mesh.polyVertex.begin(), mesh.polyVertex.end(), model.m_psrPolyVertex);
    std::copy(mesh.polyUV.begin(), mesh.polyUV.end(), model.m_psrPolyUVIndex);
    std::copy(mesh.uvMap.begin(), mesh.uvMap.end(), model.m_psrMap);
    for (size_t i = 0; i < nf; ++i)
    {
        const BuildPoly& poly = geom.pPolys[mesh.faces[i]];
        model.m_plPolyTextures[i] = static_cast<INT32>(poly.ulTexture);
        // The plane is stored as the normal's three components followed by the polygon's distance,
        // in the same face order as the textures.
        model.m_psrPolyEqtns[i] = {poly.vNormal.x, poly.vNormal.y, poly.vNormal.z, poly.flDistance};
    }
    for (size_t i = 0; i < nv; ++i)
    {
        const BuildVertex& v = geom.pVerts[mesh.vertices[i]];
        model.m_psrVertLoc[i] = {v.vPosition.x, v.vPosition.y, v.vPosition.z};
        model.m_pVertNorms[i] = {v.vNormal.x, v.vNormal.y, v.vNormal.z};
        model.m_pVertLights[i] = {v.afColour[0], v.afColour[1], v.afColour[2]};
        model.m_plVertMats[i] = v.iMaterial;
        // A vertex without sunlight values gets 0 for each light, so the arrays are filled
        // completely.
        for (UINT32 s = 0; s < ulSunlights; ++s)
            model.m_ppflSunLights[s][i] = v.pflSunLight ? v.pflSunLight[s] : 0.0f;
    }
    // Holds the shared material when the vertices all agree, and -1 as soon as one differs. A mesh
    // without vertices gets 0.
    model.iMaterial = nv > 0 ? model.m_plVertMats[0] : 0;
    for (size_t i = 1; i < nv; ++i)
        if (model.m_plVertMats[i] != model.iMaterial)
            model.iMaterial = -1;
}
} // namespace

LevelSubMeshResult::~LevelSubMeshResult()
{
    // The result owns the arrays of its models, so anything still using them must finish before
    // the result goes away.
    for (OctMeshModel& model : models)
        OctMeshModel::FreeArrays(&model);
}

// Builds one mesh per region, with mesh number equal to region number and slot 0 unused. Polygons
// whose region is 0 or above the region count are reported and join no mesh.
std::vector<BuildMesh> AllocateSubMesh(const BuildGeometry& geom, const SubMeshSetup& setup)
{
    std::vector<BuildMesh> meshes(static_cast<size_t>(setup.ulRegionCount) + 1);
    // Counting first lets each face list reserve its full size, and gives a figure to compare the
    // gathered faces with afterwards.
    std::vector<UINT32> counts(meshes.size(), 0);
    for (size_t p = 1; p < geom.pPolys.size(); ++p)
    {
        const UINT32 ulRegion = geom.pPolys[p].usRegion;
        if (ulRegion == 0 || ulRegion > setup.ulRegionCount)
            BuildLogF(BUILD_LOG_PRINT, "Polygon %d in invalid submesh %d\n", static_cast<INT32>(p),
                      static_cast<INT32>(ulRegion));
        else
            ++counts[ulRegion];
    }
    for (size_t r = 1; r < meshes.size(); ++r)
    {
        meshes[r].iRegion = static_cast<INT32>(r);
        meshes[r].faces.reserve(counts[r]);
    }
    // One pass in number order gathers every region's polygons.
    std::vector<Box> boxes(meshes.size());
    for (size_t p = 1; p < geom.pPolys.size(); ++p)
    {
        const UINT32 ulRegion = geom.pPolys[p].usRegion;
        if (ulRegion == 0 || ulRegion > setup.ulRegionCount)
            continue;
        BuildMesh& mesh = meshes[ulRegion];
        mesh.faces.push_back(static_cast<UINT32>(p));
        if (mesh.faces.size() == SUBMESH_POLY_WARNING)
            BuildLog(BUILD_LOG_PRINT, "One of your regions has more than 5000 polys in it!\n");
        AddPolyCorners(geom, static_cast<UINT32>(p), &boxes[ulRegion]);
    }
    for (size_t r = 1; r < meshes.size(); ++r)
    {
        const BuildMesh& mesh = meshes[r];
        // A region without polygons has an empty box, which would fail each cube test below, so it
        // is passed over here. CreateSubMeshes reports such a mesh later.
        if (counts[r] == 0)
            continue;
        if (mesh.faces.size() != counts[r])
            BuildLog(BUILD_LOG_PRINT,
                     "Mismatch between expected number of mesh polys and actual number");
        if (!setup.pAutoRegionCubes)
            continue;
        // A region may own several cubes, and each must meet the box around the region's polygon
        // corners. Regions without automatic cubes have an empty range and pass.
        auto [first, last] = setup.pAutoRegionCubes->equal_range(static_cast<UINT16>(r));
        for (auto it = first; it != last; ++it)
        {
            Vector3 lo, hi;
            CellBox(setup, CellOfCube(it->second), &lo, &hi);
            if (!boxes[r].Overlaps(lo, hi))
                BuildLog(BUILD_LOG_ERROR, "AutoMesh has no vertices inside region.");
        }
    }
    return meshes;
}

// Compares each automatic region's polygons with the region found at the polygon's centre. A
// mismatch is only printed and the build goes on. Without a cell lookup or a positive cube size,
// there is nothing to compare.
void CheckRegionPolys(const BuildGeometry& geom, const SubMeshSetup& setup)
{
    if (!setup.regionOfCell || setup.flRegionCubeSize <= 0.0f)
        return;
    for (size_t p = 1; p < geom.pPolys.size(); ++p)
    {
        const BuildPoly& poly = geom.pPolys[p];
        // Region numbers up to ulFileRegionCount were not made from cubes, so only the higher,
        // automatic numbers can be checked against a cell.
        if (poly.usRegion <= setup.ulFileRegionCount)
            continue;
        // Inverse of CellBox: with a minimum of -100 and a cube size of 50, a centre at 60 gives
        // 3.2, cut to cell 3.
        const OctCell cell = {
            static_cast<INT32>((poly.vCentre.x - setup.vCubeMin.x) / setup.flRegionCubeSize),
            static_cast<INT32>((poly.vCentre.y - setup.vCubeMin.y) / setup.flRegionCubeSize),
            static_cast<INT32>((poly.vCentre.z - setup.vCubeMin.z) / setup.flRegionCubeSize)};
        if (setup.regionOfCell(cell) != poly.usRegion)
            BuildLogF(BUILD_LOG_PRINT, "Poly %d not found in correct region.\n",
                      static_cast<INT32>(p));
    }
}

// Gives each distinct pair of vertex and UV its own map entry and records the entry for each face
// corner. It needs the final places from BuildMeshVertices, because entry i below the vertex count
// belongs to vertex i. Returns the number of entries.
UINT32 SplitUVMaps(BuildMesh& mesh, const BuildGeometry& geom)
{
    struct Entry
    {
        UINT32 ulLink;
        bool fUsed;
        float u, v;
    };
    // Four entries per face are enough: each corner adds at most one entry, and a face has three
    // corners.
    const size_t capacity = mesh.faces.size() * UV_ENTRIES_PER_FACE;
    std::vector<Entry> table(std::max(capacity, mesh.vertices.size()), Entry{NO_LINK, false, 0, 0});
    // Extra entries begin behind the block that holds one entry per vertex.
    size_t next = mesh.vertices.size();
    mesh.polyUV.assign(mesh.faces.size(), srPolyUVIndex{});
    for (size_t f = 0; f < mesh.faces.size(); ++f)
    {
        const BuildPoly& poly = geom.pPolys[mesh.faces[f]];
        for (int c = 0; c < 3; ++c)
        {
            const size_t local = static_cast<size_t>(mesh.polyVertex[f].v[c]);
            const float u = poly.afUV[2 * c], v = poly.afUV[2 * c + 1];
            size_t at = local;
            if (!table[at].fUsed)
            {
                table[at] = {NO_LINK, true, u, v};
            }
            else
            {
                // Follows the vertex's chain until the UV matches or the chain ends. If vertex 2
                // of a 4-vertex mesh is used with (0,0), (1,0) and (0,0) again, the corners get
                // entries 2, 4 and 2. The comparison is exact, so UVs that differ slightly stay
                // apart.
                while (!(table[at].u == u && table[at].v == v) && table[at].ulLink != NO_LINK)
                {
                    at = table[at].ulLink;
                    if (at >= table.size())
                        BuildLog(BUILD_LOG_ERROR, "SplitUVMaps: Counter value iLast too high.\n");
                }
                if (!(table[at].u == u && table[at].v == v))
                {
                    if (next >= capacity)
                        BuildLog(BUILD_LOG_ERROR, "SplitUVMaps: UV Map count too high.\n");
                    table[at].ulLink = static_cast<UINT32>(next);
                    table[next] = {NO_LINK, true, u, v};
                    at = next++;
                }
            }
            mesh.polyUV[f].uv[c] = static_cast<INT32>(at);
        }
    }
    // Only the filled part of the table is kept, and the links are dropped because the corners now
    // hold direct entry numbers.
    mesh.uvMap.resize(next);
    for (size_t i = 0; i < next; ++i)
        mesh.uvMap[i] = {table[i].u, table[i].v};
    return static_cast<UINT32>(next);
}

// Breaks region meshes up by alpha kind, drops region meshes left empty, and then builds vertex
// and UV lists for the final set. The lists come last because they follow the faces each mesh ends
// up with.
void SplitMeshes(const BuildGeometry& geom, std::vector<BuildMesh>& meshes,
                 const SubMeshSetup& setup)
{
    // Fixed before the loops, because split meshes are appended to the same vector and must not be
    // split again.
    const UINT32 ulRegionMeshes = static_cast<UINT32>(meshes.size()) - 1;
    bool fEmptied = false;
    for (INT32 iKind : ALPHA_KINDS)
    {
        for (UINT32 r = 1; r <= ulRegionMeshes; ++r)
        {
            // Empty either because the region has no polygons or because an earlier kind took its
            // last face. In both cases there is nothing left to split.
            if (meshes[r].faces.empty())
                continue;
            meshes[r].iRegion = static_cast<INT32>(r);
            meshes[r].iKind = ALPHA_KIND_OPAQUE;
            meshes[r].iPrevious = 0;
            BuildMesh split;
            std::vector<UINT32> stay;
            // Faces of the current kind go to the new mesh and the others stay, both in their
            // original order.
            for (UINT32 f : meshes[r].faces)
                (static_cast<INT32>(geom.pPolys[f].ulAlphaKind) == iKind ? split.faces : stay)
                    .push_back(f);
            if (split.faces.empty())
                continue;
            meshes[r].faces = std::move(stay);
            fEmptied = fEmptied || meshes[r].faces.empty();
            // Walks to the end of the chain so that the new mesh is added last. A region with all
            // kinds ends up as opaque, subtractive, additive, no texture.
            INT32 iLast = static_cast<INT32>(r);
            while (meshes[static_cast<size_t>(iLast)].iNext != 0)
                iLast = meshes[static_cast<size_t>(iLast)].iNext;
            split.iRegion = static_cast<INT32>(r);
            split.iKind = iKind;
            split.iPrevious = iLast;
            // The number is taken before the push, when the size equals the new index. Meshes are
            // reached by index throughout, since the push may move the vector's storage and leave
            // references dangling.
            const INT32 iNew = static_cast<INT32>(meshes.size());
            meshes.push_back(std::move(split));
            meshes[static_cast<size_t>(iLast)].iNext = iNew;
        }
    }
    // The search also finds regions that never had faces. RemoveEmptyRegionMeshes keeps those in
    // place.
    if (fEmptied || std::any_of(meshes.begin() + 1, meshes.begin() + 1 + ulRegionMeshes,
                                [](const BuildMesh& m) { return m.faces.empty(); }))
        RemoveEmptyRegionMeshes(meshes, ulRegionMeshes);

    UINT32 ulVertices = 0, ulEntries = 0;
    for (size_t m = 1; m < meshes.size(); ++m)
    {
        // This must run before SplitUVMaps, which reads the vertex places and the sorted face
        // order set here.
        BuildMeshVertices(geom, meshes[m]);
        ulVertices += static_cast<UINT32>(meshes[m].vertices.size());
        ulEntries += SplitUVMaps(meshes[m], geom);
    }
    BuildLogF(BUILD_LOG_PRINT,
              "Vertex UV Map Split: %d original vertices, %d final UV map Entries.\n\tSplit Ratio: "
              "%3.1f to 1.\n",
              static_cast<INT32>(ulVertices), static_cast<INT32>(ulEntries),
              ulVertices ? static_cast<double>(ulEntries) / ulVertices : 0.0);
    CheckAutoMeshes(geom, meshes, setup);
}

// Checks the automatic cubes again after the split, now against the vertices of the region's whole
// chain. It relies on the vertex lists, so it cannot run before they are built.
void CheckAutoMeshes(const BuildGeometry& geom, const std::vector<BuildMesh>& meshes,
                     const SubMeshSetup& setup)
{
    if (!setup.pAutoRegionCubes)
        return;
    for (size_t m = 1; m < meshes.size(); ++m)
    {
        // Only heads are examined, because the walk from a head reaches the other meshes of its
        // region.
        if (meshes[m].iPrevious != 0)
            continue;
        const UINT16 usRegion = static_cast<UINT16>(meshes[m].iRegion);
        auto [first, last] = setup.pAutoRegionCubes->equal_range(usRegion);
        if (first == last)
            continue;
        // The box covers the full chain, since a cube may contain only faces that were split off
        // from the head.
        Box box;
        for (INT32 k = static_cast<INT32>(m); k != 0; k = meshes[static_cast<size_t>(k)].iNext)
            for (UINT32 v : meshes[static_cast<size_t>(k)].vertices)
                box.Add(geom.pVerts[v].vPosition);
        for (auto it = first; it != last; ++it)
        {
            const OctCell cell = CellOfCube(it->second);
            // The cell lookup is optional. When present, the tree must assign the cube to the same
            // region as the cube list does.
            if (setup.regionOfCell && setup.regionOfCell(cell) != usRegion)
                BuildLog(BUILD_LOG_ERROR, "Region has wrong automesh.");
            Vector3 lo, hi;
            CellBox(setup, cell, &lo, &hi);
            if (!box.Overlaps(lo, hi))
                BuildLog(BUILD_LOG_ERROR, "AutoMesh has no vertices inside region.");
        }
    }
}

// Runs all stages and returns models and tables in matching order. With no regions the result is
// returned as constructed, before any stage runs.
LevelSubMeshResult CreateSubMeshes(const BuildGeometry& geom, const SubMeshSetup& setup)
{
    LevelSubMeshResult result;
    if (setup.ulRegionCount == 0)
        return result;
    CheckRegionPolys(geom, setup);
    std::vector<BuildMesh> meshes = AllocateSubMesh(geom, setup);
    SplitMeshes(geom, meshes, setup);

    const size_t models = meshes.size() - 1;
    result.polyLookup.assign(geom.pPolys.size(), 0);
    // Record 0 stays zero, so a next number of 0 in a record can mean the end of the chain.
    result.subMeshTable.assign((models + 1) * OCT_SUBMESH_RECORD_WORDS, 0);
    result.models.resize(models);
    for (size_t k = 1; k <= models; ++k)
    {
        const BuildMesh& mesh = meshes[k];
        if (mesh.faces.empty())
            BuildLog(BUILD_LOG_ERROR, "CreateSubMeshes: Found mesh with no polys.\n");
        UINT32* pRecord = &result.subMeshTable[k * OCT_SUBMESH_RECORD_WORDS];
        // Word 1 is the model's index from 0, while word 2 names the next record, counted from 1.
        // Mesh 3 followed by mesh 7 stores 2 and 7.
        pRecord[1] = static_cast<UINT32>(k - 1);
        pRecord[2] = static_cast<UINT32>(mesh.iNext);
        pRecord[3] = static_cast<UINT32>(mesh.faces.size());
        // Counts chains, not meshes: a region split into three meshes adds one instance.
        if (mesh.iPrevious == 0)
            ++result.ulMeshInstances;
        // Packs the model index into the high 16 bits and the face's place in the mesh into the
        // low 16, so face 5 of mesh 3 is 0x00020005. The place must be the one after the texture
        // sort, which is why this follows SplitMeshes.
        for (size_t i = 0; i < mesh.faces.size(); ++i)
            result.polyLookup[mesh.faces[i]] = static_cast<UINT32>(((k - 1) << 16) | i);
        FillModel(geom, mesh, setup.ulSunlightCount, result.models[k - 1]);
        result.modelRegions.push_back(static_cast<UINT32>(mesh.iRegion));
        if (mesh.iKind == ALPHA_KIND_OPAQUE)
            ++result.ulOpaque;
        else if (mesh.iKind == ALPHA_KIND_SUBTRACTIVE)
            ++result.ulSubtractive;
    }
    result.pAlphaBits = std::make_unique<BitArray>(std::max<UINT32>(result.ulMeshInstances, 1));
    // Only the heads are looked at, which works because they fill the first ulMeshInstances
    // models. An opaque head with an additive mesh behind it counts as opaque.
    for (UINT32 i = 1; i <= result.ulMeshInstances && i <= models; ++i)
        if (result.models[i - 1].iKind != ALPHA_KIND_OPAQUE)
            result.pAlphaBits->TestAndSet(i);
    return result;
}

// Finds the region of a cube cell through the tree's nodes. The mask is built from the region
// depth if none is stored: 3 bits give 7. Depths of 32 and more avoid the shift, which is
// undefined for a 32-bit value.
UINT32 TreeRegionOfCell(const Octree& tree, const OctCell& cell)
{
    // The compiled tree has its region depth but no mask until it is read.
    const UINT32 ulMask = tree.ulAutoRegionMask != 0 || tree.usAutoRegionBits >= 32
                              ? tree.ulAutoRegionMask
                              : (1u << tree.usAutoRegionBits) - 1;
    const UINT32 ulNode = OctNodeAtAutoRegion(tree.TreeView(), ulMask, cell);
    const size_t at = static_cast<size_t>(ulNode) * OCT_NODE_WORDS;
    // The region number sits in the upper half of the node's first word: 0x00050002 gives 5. Node
    // 0 or a node outside the array gives region 0.
    return ulNode != 0 && at < tree.pNodes.size() ? tree.pNodes[at] >> 16 : 0;
}

// Moves the tables into the tree and sets the matching counts. The models stay behind in the
// result, which still owns their arrays, and the moved members should not be read from the result
// again.
void StoreSubMeshes(Octree& tree, LevelSubMeshResult& result)
{
    tree.pulPolyLookup = std::move(result.polyLookup);
    tree.ulNumPolyLookup = static_cast<UINT32>(tree.pulPolyLookup.size());
    tree.pSubMeshes = std::move(result.subMeshTable);
    tree.m_pAlphaBits = std::move(result.pAlphaBits);
    // Sub-meshes count every model and meshes count only chains: 10 regions with 3 split-off
    // meshes give 13 and 10.
    tree.ulNumSubMeshes = static_cast<UINT32>(result.models.size());
    tree.ulNumMeshes = result.ulMeshInstances;
    tree.ulNumNormalMeshes = result.ulOpaque;
    tree.ulNumNormalAndSubtractive = result.ulOpaque + result.ulSubtractive;
    // Starts by region become starts by mesh instance (the chain heads come
    // first among the models).
    auto byInstance = [&result](std::vector<UINT16>& starts)
    {
        // An empty table means no lookup was handed over, and it stays empty.
        if (starts.empty())
            return;
        std::vector<UINT16> instances(static_cast<size_t>(result.ulMeshInstances) + 1, 0);
        // Entry 0 belongs to no mesh and is carried over unchanged.
        instances[0] = starts[0];
        for (UINT32 k = 1; k <= result.ulMeshInstances && k <= result.modelRegions.size(); ++k)
        {
            const UINT32 ulRegion = result.modelRegions[k - 1];
            // A region beyond the end of the old table gets 0, the start value that stands for
            // none.
            instances[k] = ulRegion < starts.size() ? starts[ulRegion] : 0;
        }
        starts = std::move(instances);
    };
    byInstance(tree.m_pusMeshParticleLookup);
    byInstance(tree.m_pusMeshPropLookup);
}
