/*
 * Turns a level's vertices, faces, textures and lights into the arrays a compile works on.
 * Near-coincident vertices are welded through a hash of grid cells, faces become polygons on the
 * welded corners, polygons get shared materials, and vertices are finally split so that one copy
 * serves one material. The steps hand data on through BuildGeometry and iWeldTarget: SortPolygons
 * needs the weld targets and the kinds from CheckTextureTypes, MaterialSort needs the polygons,
 * and SplitVertices needs the material numbers. Index 0 of the vertex and polygon arrays is an
 * empty slot, so real numbers start at 1. The light functions add light to vertices and test
 * whether a prop is lit.
 */
#include "compiler/BuildGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "compiler/OctBuild.h"
#include "game/ReadFileLine.h"
#include "platform/DebugOutput.h"
#include "platform/FileManager.h"
#include "platform/LittleEndian.h"
#include "render/dvTextureFile.h"
#include "render/materials.h"

namespace
{
constexpr float ONE_THIRD = 0.33333334f;
// Cosine of about 174 degrees: a polygon counts as reversed when its normal is almost exactly
// opposite to the one a corner has gathered so far.
constexpr float REVERSED_DOT = -0.995f;
constexpr double WELD_KEY_RANGE = 268435456.0; // 2^28
constexpr INT32 PROGRESS_STEPS = 10;

// Texture record fields the compiler reads.
constexpr size_t TEXTURE_OPACITY = MATERIAL_OPACITY_OFFSET;
constexpr size_t TEXTURE_FLAGS = 278;
constexpr UINT32 TEXTURE_TWO_SIDED = 0x1;
// Byte offsets of the nine floats that enter the material key. They are not aligned to four bytes,
// hence the reads through GetLEFloat instead of a float pointer.
constexpr size_t TEXTURE_MATERIAL_FLOATS[] = {213, 217, 221, 237, 241, 245, 249, 253, 257};
constexpr size_t MATERIAL_KEY_SIZE = 512;

// Light record fields.
constexpr size_t LIGHT_VERSION = 0;
constexpr size_t LIGHT_STATE = 2;
constexpr size_t LIGHT_POSITION = 8;
constexpr size_t LIGHT_COLOUR = 20;
constexpr size_t LIGHT_INTENSITY = 32;
constexpr size_t LIGHT_RANGE = 36;
// The two state bytes are looked at from this record version on; a light with a lower version is
// never skipped because of them.
constexpr INT16 LIGHT_STATE_VERSION = 2;

// Six floats of four bytes: the x, y, z of one corner, then of the opposite one.
constexpr size_t PROP_BOUND_BOX_SIZE = 24;
constexpr INT32 IFL_LINE_CAPACITY = 1024;

Vector3 Sub(const Vector3& a, const Vector3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vector3 Cross(const Vector3& a, const Vector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const Vector3& a, const Vector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

float Length(const Vector3& v)
{
    return std::sqrt(Dot(v, v));
}

// A zero vector comes back unchanged instead of being divided by zero. A polygon whose corners lie
// on one line therefore gets a zero normal, and its dot product of 0 never reads as reversed.
Vector3 Normalised(const Vector3& v)
{
    const float flLength = Length(v);
    if (flLength == 0.0f)
        return v;
    return {v.x / flLength, v.y / flLength, v.z / flLength};
}

void AddTo(Vector3& sum, const Vector3& v)
{
    sum.x += v.x;
    sum.y += v.y;
    sum.z += v.z;
}

// An index past the texture list counts as one-sided, so a face with a bad texture number does not
// read outside the list.
bool TwoSided(const std::vector<LevelTexture>& textures, UINT32 uiTexture)
{
    return uiTexture < textures.size() &&
           (GetLE32(&textures[uiTexture].image[TEXTURE_FLAGS]) & TEXTURE_TWO_SIDED) != 0;
}

// Compares the last three characters without regard to case and does not ask for a dot before
// them.
bool EndsWithIfl(const std::string& name)
{
    if (name.size() < 3)
        return false;
    std::string tail = name.substr(name.size() - 3);
    for (char& c : tail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == "ifl";
}

// One texture object serves all the file checks: KindFromFile creates it on first use and then
// just changes its file name, and ReleaseTextureCheck drops it.
dvTextureFile* s_pCheckTexture = nullptr;
} // namespace

// ---- cells -----------------------------------------------------------------------------
WeldCells::WeldCells(const Vector3& vMin, const Vector3& vMax) : m_vMin(vMin)
{
    // A level without x extent would divide by zero: it counts as one cell.
    const double dCells = std::max(1.0, static_cast<double>((vMax.x - vMin.x) * WELD_CELL_SCALE));
    // The multipliers shrink by square roots so that the three cell numbers spread over different
    // parts of the key. With 1000 cells along x they are 268435 for z, 518 for y and 22 for x.
    m_ulMz = static_cast<UINT32>(std::trunc(WELD_KEY_RANGE / dCells));
    m_ulMy = static_cast<UINT32>(std::trunc(std::sqrt(static_cast<double>(m_ulMz))));
    m_ulMx = static_cast<UINT32>(std::trunc(std::sqrt(static_cast<double>(m_ulMy))));
}

void WeldCells::Cell(const Vector3& p, INT32* piCell) const
{
    // The casts cut toward zero, so the numbers are proper cell indices just for points at or
    // above the minimum corner the object was built with.
    piCell[0] = static_cast<INT32>((p.x - m_vMin.x) * WELD_CELL_SCALE);
    piCell[1] = static_cast<INT32>((p.y - m_vMin.y) * WELD_CELL_SCALE);
    piCell[2] = static_cast<INT32>((p.z - m_vMin.z) * WELD_CELL_SCALE);
}

UINT32 WeldCells::Key(INT32 cx, INT32 cy, INT32 cz) const
{
    // The unsigned arithmetic may wrap, and different cells can give the same key. A key match is
    // thus merely a hint, which is why WeldVertex compares positions afterwards.
    return static_cast<UINT32>(cz) * m_ulMz + static_cast<UINT32>(cy) * m_ulMy +
           static_cast<UINT32>(cx) * m_ulMx;
}

// ---- welding ---------------------------------------------------------------------------------
INT32 WeldVertex(HashTable& map, const WeldCells& cells, std::vector<BuildVertex>& verts,
                 INT32 iVertex, INT32 iLookup)
{
    // Works in two modes. With iLookup at -1 the vertex is looked up by its own position and its
    // weld target is recorded. With a vertex number in iLookup that vertex supplies the position,
    // because slot iVertex is still blank, and no weld fields are written. Either way the result
    // is one more than the index of the match, or iVertex + 1 if nothing was near and the vertex
    // was entered in the map.
    const Vector3 p = verts[static_cast<size_t>(iLookup >= 0 ? iLookup : iVertex)].vPosition;
    INT32 aiCell[3];
    cells.Cell(p, aiCell);
    // Cell 0 has no lower neighbour, so the search there covers cells 0 and 1; cell 5 is searched
    // from 4 to 6. Neighbours are needed because two close points can lie on either side of a cell
    // border.
    auto first = [](INT32 c) { return c == 0 ? 0 : c - 1; };
    for (INT32 cx = first(aiCell[0]); cx <= aiCell[0] + 1; ++cx)
        for (INT32 cy = first(aiCell[1]); cy <= aiCell[1] + 1; ++cy)
            for (INT32 cz = first(aiCell[2]); cz <= aiCell[2] + 1; ++cz)
            {
                const UINT32 ulKey = cells.Key(cx, cy, cz);
                for (INT32 i = map.FindFirst(ulKey); i >= 0; i = map.FindNext(ulKey, i))
                {
                    // The map stores the vertex index plus one, matching the insert at the end.
                    const INT32 iMatch = static_cast<INT32>(map.Entries()[i].value) - 1;
                    const Vector3& q = verts[static_cast<size_t>(iMatch)].vPosition;
                    // The distance is tested per axis, so the reach is a cube and not a sphere,
                    // and the first vertex found wins even if another is nearer.
                    if (std::fabs(q.x - p.x) < WELD_DISTANCE &&
                        std::fabs(q.y - p.y) < WELD_DISTANCE &&
                        std::fabs(q.z - p.z) < WELD_DISTANCE)
                    {
                        if (iLookup == -1)
                        {
                            verts[static_cast<size_t>(iVertex)].iWeldTarget = iMatch;
                            verts[static_cast<size_t>(iVertex)].ulFlags |= BUILD_VERTEX_WELDED;
                        }
                        return iMatch + 1;
                    }
                }
            }
    // Just unmatched vertices enter the map. A match is therefore a vertex that was kept itself,
    // and weld targets point straight at it without chains to follow.
    map.Insert(cells.Key(aiCell[0], aiCell[1], aiCell[2]), iVertex + 1);
    if (iLookup == -1)
        verts[static_cast<size_t>(iVertex)].iWeldTarget = iVertex;
    return iVertex + 1;
}

INT32 WeldVertices(HashTable& map, const WeldCells& cells, std::vector<BuildVertex>& verts,
                   INT32 iCount)
{
    INT32 iRedundant = 0;
    // The lower bound of 1 keeps the modulo below from dividing by zero when there are fewer than
    // ten vertices.
    const INT32 iStep = std::max(1, iCount / PROGRESS_STEPS);
    // Starts at 1 because slot 0 is empty; were it entered in the map, real vertices near its
    // position would weld to it.
    for (INT32 v = 1; v < iCount; ++v)
    {
        // A result other than the vertex's own number plus one means it was merged into an earlier
        // vertex.
        if (WeldVertex(map, cells, verts, v, -1) != v + 1)
            ++iRedundant;
        if (v % iStep == 0)
            BuildScreenPrint(FormatString("  %d%% Complete:  %d Redundant Vertices  \r",
                                          static_cast<int>(100LL * v / iCount), iRedundant));
    }
    for (BuildVertex& vertex : verts)
        vertex.ubSplit = 0;
    return iRedundant;
}

// ---- the texture check
// -----------------------------------------------------------------------------
namespace
{
UINT8 KindFromFile(const std::string& directory, const std::string& name, BitArray& missing,
                   UINT32 uiTexture, INT32* piMissing)
{
    // Decides the kind by loading the image and asking for alpha. A file that cannot be opened is
    // flagged in the bit array, counted and logged, and then treated as opaque so the check can go
    // on.
    std::string path = directory + name;
    if (EndsWithIfl(name))
    {
        const FileHandle hList = FileOpen(path.c_str(), FILE_ACCESS_READ, false);
        if (hList != 0)
        {
            // For a list file the first line names the image that stands for the whole list; the
            // remaining lines are not examined.
            char zLine[IFL_LINE_CAPACITY] = {};
            UINT8 fMore = 0;
            ReadFileLine(hList, zLine, IFL_LINE_CAPACITY, &fMore);
            FileClose(hList);
            path = directory + zLine;
        }
    }
    const FileHandle hFile = FileOpen(path.c_str(), FILE_ACCESS_READ, false);
    if (hFile == 0)
    {
        missing.TestAndSet(uiTexture);
        ++*piMissing;
        BuildLogF(BUILD_LOG_ONLY, "Could not find texture file %s.\n", path.c_str());
        return ALPHA_KIND_OPAQUE;
    }
    FileClose(hFile);
    if (s_pCheckTexture == nullptr)
    {
        s_pCheckTexture = ConstructFileTexture(path.c_str(), false);
        if (s_pCheckTexture == nullptr)
            BuildLog(BUILD_LOG_ERROR, "Could not create dvTextureFile object.\n");
        s_pCheckTexture->addReference();
    }
    else
        s_pCheckTexture->SetFileName(path.c_str());
    s_pCheckTexture->LoadTextureSurface();
    const bool fAlpha = s_pCheckTexture->HasAlpha();
    // Frees the image after each check while keeping the object, so the surfaces of a level's
    // textures do not pile up.
    s_pCheckTexture->ReleaseSurface();
    return fAlpha ? ALPHA_KIND_SUBTRACTIVE : ALPHA_KIND_OPAQUE;
}
} // namespace

std::vector<UINT8> CheckTextureTypes(const std::vector<LevelTexture>& textures,
                                     const char* zLevelName, std::unique_ptr<BitArray>* ppMissing)
{
    // The bitmaps are expected beside the level: "maps\a.lvl" gives "maps\Bitmaps\", and a name
    // without a backslash gives "Bitmaps\" relative to the current directory.
    std::string directory = zLevelName;
    const size_t uiSlash = directory.rfind('\\');
    directory = (uiSlash == std::string::npos ? std::string() : directory.substr(0, uiSlash + 1)) +
                "Bitmaps\\";
    if (!IsDirectory(directory.c_str()))
        BuildLog(BUILD_LOG_ERROR,
                 "Couldn't find bitmaps directory--cannot check texture types.\n\n");
    auto pMissing = std::make_unique<BitArray>(static_cast<UINT32>(textures.size()));
    std::vector<UINT8> kinds(textures.size(), ALPHA_KIND_OPAQUE);
    INT32 iMissing = 0;
    for (size_t t = 0; t < textures.size(); ++t)
    {
        const LevelTexture& texture = textures[t];
        std::string names[LEVEL_TEXTURE_MAP_COUNT];
        for (size_t m = 0; m < LEVEL_TEXTURE_MAP_COUNT; ++m)
            names[m] = texture.MapName(m);
        const bool fTranslucent =
            OpacityMakesTranslucent(GetLEFloat(&texture.image[TEXTURE_OPACITY]));
        const auto uiTexture = static_cast<UINT32>(t);
        // The order of the tests is the precedence: map 1 decides before map 2, then map 3, then
        // map 0. Files are opened just for map 1 at full opacity and for map 0 on its own, so a
        // missing file in another case is not flagged.
        if (!names[1].empty())
            kinds[t] = fTranslucent
                           ? ALPHA_KIND_SUBTRACTIVE
                           : KindFromFile(directory, names[1], *pMissing, uiTexture, &iMissing);
        else if (!names[2].empty())
            kinds[t] = ALPHA_KIND_SUBTRACTIVE;
        else if (!names[3].empty())
            kinds[t] = ALPHA_KIND_ADDITIVE;
        else if (names[0].empty())
            kinds[t] = ALPHA_KIND_NO_TEXTURE;
        else
            kinds[t] = KindFromFile(directory, names[0], *pMissing, uiTexture, &iMissing);
        // The game draws a texture below full opacity blended whatever its
        // image holds, and refuses such a material in an opaque sub-mesh.
        if (kinds[t] == ALPHA_KIND_OPAQUE && fTranslucent)
            kinds[t] = ALPHA_KIND_SUBTRACTIVE;
    }
    if (iMissing != 0)
        BuildLogF(BUILD_LOG_PRINT, "%d missing texture names found!\n", iMissing);
    // Ownership of the missing-texture bits passes to the caller, whose MaterialSort call can use
    // them; with a null pointer they are discarded here.
    if (ppMissing != nullptr)
        *ppMissing = std::move(pMissing);
    return kinds;
}

void ReleaseTextureCheck()
{
    // Clearing the pointer makes a second call harmless and lets a later check create a fresh
    // object.
    if (s_pCheckTexture != nullptr)
        s_pCheckTexture->release();
    s_pCheckTexture = nullptr;
}

// ---- the polygon sort
// ----------------------------------------------------------------------------------
namespace
{
struct SortCounts
{
    // Indexed by alpha kind. Front polygons are counted here; the added back faces have their own
    // counter.
    INT32 aiKind[4] = {};
    INT32 iDegenerate = 0;
    INT32 iBackFaces = 0;
};

UINT32 LargestAxis(const Vector3& n)
{
    // Ties go to x before y and y before z. A normal of (0.5, -0.7, 0.5) gives 1, since the sign
    // is ignored.
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ax >= ay && ax >= az)
        return 0;
    return ay >= az ? 1 : 2;
}

// The duplicate of a corner vertex for a reversed or two-sided polygon.
INT32 DuplicateOf(HashTable& dupMap, const WeldCells& cells, std::vector<BuildVertex>& verts,
                  INT32 iSource)
{
    // Duplicates live in a map of their own, so polygons meeting at one place share a duplicate
    // without ever finding the original vertex. Appending may move the vertex array: pointers and
    // references into it taken before this call must not be used after it.
    const auto iCount = static_cast<INT32>(verts.size());
    verts.emplace_back(); // the slot a new duplicate takes
    const INT32 iFound = WeldVertex(dupMap, cells, verts, iCount, iSource) - 1;
    if (iFound != iCount)
    {
        verts.pop_back();
        return iFound;
    }
    BuildVertex& copy = verts.back();
    // The position must be filled in now, because the map already lists this slot and the next
    // lookup compares against it.
    copy = verts[static_cast<size_t>(iSource)];
    copy.iWeldTarget = iCount;
    copy.ulFlags |= BUILD_VERTEX_DUPLICATED;
    // The source's gathered normal belongs to the polygons on the original side, so the duplicate
    // starts its own sum from zero.
    copy.vNormal = {0.0f, 0.0f, 0.0f};
    copy.sNormalCount = 0;
    verts[static_cast<size_t>(iSource)].ulFlags |= BUILD_VERTEX_DUPLICATED;
    return iCount;
}
} // namespace

INT32 SortPolygons(LevelRecord& level, BuildGeometry& geom, const std::vector<UINT8>& alphaKinds,
                   const WeldCells& cells)
{
    HashTable dupMap;
    dupMap.Reset();
    std::vector<BuildVertex>& verts = geom.pVerts;
    std::vector<LevelFace>& faces = level.pMeshes->faces;
    const auto iFaceCount = static_cast<INT32>(faces.size());
    std::vector<BuildPoly> polys(static_cast<size_t>(iFaceCount) + 1);
    // A face adds at most one back face, so this capacity covers the empty slot, all faces and all
    // back faces, and the array does not move inside the loop.
    polys.reserve(2 * static_cast<size_t>(iFaceCount) + 1);
    BuildLog(BUILD_LOG_PRINT, "\nSorting and optimizing graphic polygons... \n");
    // Taken before duplicates are appended, so that face indices are checked against the level's
    // own vertices.
    const INT32 iVertexLimit = geom.iVertexCount;
    SortCounts counts;
    INT32 iLastPercent = 0;
    for (INT32 k = 1; k <= iFaceCount; ++k)
    {
        const INT32 iPercent = static_cast<INT32>(100LL * k / iFaceCount);
        if (iPercent >= iLastPercent + 1)
        {
            iLastPercent = iPercent;
            BuildScreenPrint(
                FormatString("  %d%% Complete:  %d Polygons processed \r", iPercent, k));
        }
        LevelFace& face = faces[static_cast<size_t>(k - 1)];
        for (INT32 c = 0; c < 3; ++c)
        {
            // Shifts the zero-based index past the empty slot, in the level's own face record.
            // Running the sort twice on one level would shift the indices twice.
            ++face.auiVertex[c];
            // 0xFFFFFFFF wraps to the empty slot 0.
            if (face.auiVertex[c] == 0 || face.auiVertex[c] >= static_cast<UINT32>(iVertexLimit))
                BuildLogF(BUILD_LOG_ERROR, "Mesh Read: Polygon %d Vertex %d has invalid index: %u.",
                          k, c, face.auiVertex[c]);
        }
        BuildPoly& poly = polys[static_cast<size_t>(k)];
        poly.ulNumber = static_cast<UINT32>(k);
        poly.ulMaterial = poly.ulFaceTexture = face.uiTexture;
        poly.ubFaceByte = face.ubFlags;
        std::memcpy(poly.afUV, face.afUV, sizeof(poly.afUV));
        Vector3 vCentre{0.0f, 0.0f, 0.0f};
        for (INT32 c = 0; c < 3; ++c)
        {
            poly.aulCornerNumbers[c] = face.auiVertex[c];
            // The original number is kept beside the weld target: if vertex 5 was welded to vertex
            // 2, the corner number is 5 and the corner itself 2.
            poly.aiCorner[c] = verts[face.auiVertex[c]].iWeldTarget;
            const Vector3& p = verts[static_cast<size_t>(poly.aiCorner[c])].vPosition;
            AddTo(vCentre, {p.x * ONE_THIRD, p.y * ONE_THIRD, p.z * ONE_THIRD});
        }
        poly.vCentre = vCentre;
        if (poly.aiCorner[0] == poly.aiCorner[1] || poly.aiCorner[1] == poly.aiCorner[2] ||
            poly.aiCorner[0] == poly.aiCorner[2])
        {
            // Welding has left two corners on one vertex, so there is no area. The polygon keeps
            // its slot, number and centre, but gets no plane or alpha kind and adds nothing to the
            // vertex normals.
            poly.ubDegenerate = 1;
            ++counts.iDegenerate;
            continue;
        }
        const BuildVertex* apCorner[3] = {&verts[static_cast<size_t>(poly.aiCorner[0])],
                                          &verts[static_cast<size_t>(poly.aiCorner[1])],
                                          &verts[static_cast<size_t>(poly.aiCorner[2])]};
        const Vector3 n = Normalised(Cross(Sub(apCorner[1]->vLevel, apCorner[0]->vLevel),
                                           Sub(apCorner[2]->vLevel, apCorner[0]->vLevel)));
        Vector3 vSum = apCorner[0]->vPosition;
        AddTo(vSum, apCorner[1]->vPosition);
        AddTo(vSum, apCorner[2]->vPosition);
        poly.vNormal = n;
        // Makes Dot(n, p) + flDistance zero on the plane, averaged over the corners. For a
        // triangle at z = 5 facing (0, 0, 1) the sum is 15 and the distance -5.
        poly.flDistance = -Dot(n, vSum) * ONE_THIRD;
        poly.ulAxisFlags = LargestAxis(n);

        bool fReversed = false;
        // A corner without a gathered normal cannot mark a polygon as reversed. Of two
        // back-to-back polygons on the same corners, the earlier keeps the vertices and the later
        // is moved to duplicates, so the result depends on face order.
        for (const BuildVertex* pCorner : apCorner)
            if (pCorner->sNormalCount > 0 && Dot(Normalised(pCorner->vNormal), n) < REVERSED_DOT)
                fReversed = true;
        const bool fTwoSided = TwoSided(level.textures, face.uiTexture);
        if (!fReversed)
        {
            for (INT32 c = 0; c < 3; ++c)
            {
                BuildVertex& corner = verts[static_cast<size_t>(poly.aiCorner[c])];
                AddTo(corner.vNormal, n);
                ++corner.sNormalCount;
            }
            // A two-sided polygon needs duplicates for its back even though its front stays on the
            // original corners.
            fReversed = fTwoSided;
        }
        poly.ulAlphaKind = face.uiTexture == 0                  ? ALPHA_KIND_NO_TEXTURE
                           : face.uiTexture < alphaKinds.size() ? alphaKinds[face.uiTexture]
                                                                : ALPHA_KIND_OPAQUE;
        ++counts.aiKind[std::min<UINT32>(poly.ulAlphaKind, 3)];
        if (!fReversed)
            continue;
        INT32 aiDuplicate[3];
        for (INT32 c = 0; c < 3; ++c)
        {
            aiDuplicate[c] = DuplicateOf(dupMap, cells, verts, poly.aiCorner[c]);
            // The reference is taken afresh after DuplicateOf, which may have moved the array, and
            // is not used past the next call.
            BuildVertex& duplicate = verts[static_cast<size_t>(aiDuplicate[c])];
            AddTo(duplicate.vNormal, n);
            ++duplicate.sNormalCount;
        }
        BuildPoly& front = polys[static_cast<size_t>(k)];
        if (!fTwoSided)
        {
            // A reversed one-sided polygon moves to the duplicates entirely, so opposite normals
            // do not cancel each other out at shared vertices.
            for (INT32 c = 0; c < 3; ++c)
                front.aiCorner[c] = aiDuplicate[c];
            continue;
        }
        BuildPoly back = front;
        // Back faces are numbered after all the faces: with 10 faces the first back face is 11,
        // which is also its index.
        back.ulNumber = static_cast<UINT32>(polys.size());
        // Swapping the first two corners reverses the winding. The two UV pairs are swapped below
        // to stay with their corners, and normal and distance change sign together so the plane
        // remains the same.
        const INT32 aiOrder[3] = {1, 0, 2};
        for (INT32 c = 0; c < 3; ++c)
        {
            back.aiCorner[c] = aiDuplicate[aiOrder[c]];
            back.aulCornerNumbers[c] = front.aulCornerNumbers[aiOrder[c]];
        }
        back.vNormal = {-front.vNormal.x, -front.vNormal.y, -front.vNormal.z};
        back.flDistance = -front.flDistance;
        std::swap(back.afUV[0], back.afUV[2]);
        std::swap(back.afUV[1], back.afUV[3]);
        polys.push_back(std::move(back));
        ++counts.iBackFaces;
    }
    geom.iVertexCount = static_cast<INT32>(verts.size());
    geom.ulPolyCount = static_cast<UINT32>(polys.size());
    geom.pPolys = std::move(polys);
    BuildLogF(BUILD_LOG_PRINT, "  100%% Complete:  %d Polygons processed \r", iFaceCount);
    BuildLogF(BUILD_LOG_PRINT, "Number of Two-sided Polys (Polys added): %d\n", counts.iBackFaces);
    BuildLogF(BUILD_LOG_PRINT, "Number of Non-Alpha Polys: %d\n", counts.aiKind[ALPHA_KIND_OPAQUE]);
    BuildLogF(BUILD_LOG_PRINT, "Number of Subtractive Alpha Polys: %d\n",
              counts.aiKind[ALPHA_KIND_SUBTRACTIVE]);
    BuildLogF(BUILD_LOG_PRINT, "Number of Additive Alpha Polys: %d\n",
              counts.aiKind[ALPHA_KIND_ADDITIVE]);
    if (counts.iDegenerate != 0)
        BuildLogF(BUILD_LOG_PRINT, "Number of Degenerate Polys: %d\n", counts.iDegenerate);
    BuildLog(BUILD_LOG_PRINT, "\n");
    // Counts blended polygons by their front sides; back faces and degenerate polygons are not
    // included.
    return counts.aiKind[ALPHA_KIND_SUBTRACTIVE] + counts.aiKind[ALPHA_KIND_ADDITIVE];
}

// ---- lighting
// ------------------------------------------------------------------------------------------------
std::vector<BuildLight> CopyBuildLights(const std::vector<LevelLight>& lights)
{
    std::vector<BuildLight> copies;
    INT32 iSunLights = 0;
    for (const LevelLight& light : lights)
    {
        BuildLight copy;
        copy.sVersion = static_cast<INT16>(GetLE16(&light.head[LIGHT_VERSION]));
        std::memcpy(copy.aubState, &light.head[LIGHT_STATE], sizeof(copy.aubState));
        // Positions and ranges are scaled to build units here, so LightVertex and PropSeesLight
        // can compare them directly with vertex positions.
        copy.vPosition = {GetLEFloat(&light.head[LIGHT_POSITION]) * BUILD_UNITS_PER_METRE,
                          GetLEFloat(&light.head[LIGHT_POSITION + 4]) * BUILD_UNITS_PER_METRE,
                          GetLEFloat(&light.head[LIGHT_POSITION + 8]) * BUILD_UNITS_PER_METRE};
        for (size_t c = 0; c < 3; ++c)
            copy.afColour[c] = GetLEFloat(&light.head[LIGHT_COLOUR + 4 * c]);
        copy.flIntensity = GetLEFloat(&light.head[LIGHT_INTENSITY]);
        copy.flRange = GetLEFloat(&light.head[LIGHT_RANGE]) * BUILD_UNITS_PER_METRE;
        // One byte longer than the field and zeroed, so a name that fills the field completely
        // still ends in a zero for strstr.
        char zName[sizeof(light.zName) + 1] = {};
        std::memcpy(zName, light.zName, sizeof(light.zName));
        TrimLower(zName);
        // The word may stand anywhere in the name, so "sunroom" matches too. Sun lights are
        // numbered from 1 in list order, and a nonzero number is what marks them later.
        if (std::strstr(zName, "sun") != nullptr || std::strstr(zName, "moon") != nullptr ||
            std::strstr(zName, "lightning") != nullptr)
            copy.iSunLight = ++iSunLights;
        copies.push_back(copy);
    }
    return copies;
}

INT32 LightVertex(LightOcclusion& tree, BuildVertex& vertex, const std::vector<BuildLight>& lights,
                  LightStatistics* pStats)
{
    // Adds the lights to what the vertex already holds and returns how many reached it. The vertex
    // normal must have unit length for flCos to be a cosine; SortPolygons leaves sums of normals
    // there, so they have to be normalised first.
    LightStatistics stats;
    INT32 iLit = 0;
    for (const BuildLight& light : lights)
    {
        if (light.sVersion >= LIGHT_STATE_VERSION &&
            (light.aubState[0] != 0 || light.aubState[1] == 0))
            continue;
        const Vector3 d = Sub(light.vPosition, vertex.vPosition);
        const float flDist = Length(d);
        const bool fSun = light.iSunLight != 0;
        // Sun lights reach any distance. For the others this test also ensures a range above zero
        // for the division further down.
        if (!fSun && flDist >= light.flRange)
            continue;
        ++stats.ulWithinDistance;
        const float flCos = Dot({d.x / flDist, d.y / flDist, d.z / flDist}, vertex.vNormal);
        // Written as a negation so that the NaN from a light exactly at the vertex (zero divided
        // by zero) is skipped as well.
        if (!(flCos > 0.0f))
            continue;
        ++stats.ulFacing;
        // The segment test comes last, so the tree is searched just for lights that are in reach
        // and in front of the vertex.
        if (gfVertexShadowing && !tree.IsSegmentClear(light.vPosition, vertex.vPosition))
            continue;
        ++stats.ulUnblocked;
        ++iLit;
        if (fSun)
        {
            // Sun light is stored as plain strength without colour or falloff, and all sun lights
            // add to the same first entry. Without a buffer the light still counts as having
            // reached the vertex.
            if (vertex.pflSunLight != nullptr)
                vertex.pflSunLight[0] += flCos * light.flIntensity;
            continue;
        }
        // Falls off linearly to zero at the range. With range 10, distance 5, cosine 0.8 and
        // intensity 2 the factor is 0.5 * 0.8 * 2 = 0.8.
        const float flFactor = (1.0f - flDist / light.flRange) * flCos * light.flIntensity;
        for (INT32 c = 0; c < 3; ++c)
            vertex.afColour[c] += flFactor * light.afColour[c];
    }
    if (pStats != nullptr)
    {
        pStats->ulWithinDistance += stats.ulWithinDistance;
        pStats->ulFacing += stats.ulFacing;
        pStats->ulUnblocked += stats.ulUnblocked;
    }
    return iLit;
}

bool PropSeesLight(LightOcclusion& tree, const LevelProp& prop, const BuildLight& light)
{
    const Vector3 position{prop.afPosition[0] * BUILD_UNITS_PER_METRE,
                           prop.afPosition[1] * BUILD_UNITS_PER_METRE,
                           prop.afPosition[2] * BUILD_UNITS_PER_METRE};
    // One clear line is enough: the prop's position is tried first and the box corners just when
    // that is blocked.
    if (tree.IsSegmentClear(light.vPosition, position))
        return true;
    const std::vector<UINT8>& boxes = prop.animObject.boundBoxes;
    // Leftover bytes that do not make up a whole box are ignored.
    for (size_t b = 0; b + PROP_BOUND_BOX_SIZE <= boxes.size(); b += PROP_BOUND_BOX_SIZE)
    {
        float af[6];
        for (size_t i = 0; i < 6; ++i)
            af[i] = GetLEFloat(&boxes[b + 4 * i]) * BUILD_UNITS_PER_METRE;
        // The three bits pick the low or high value per axis: x = 1, y = 0, z = 1 tests the point
        // af[3], af[1], af[5].
        for (INT32 x = 0; x < 2; ++x)
            for (INT32 y = 0; y < 2; ++y)
                for (INT32 z = 0; z < 2; ++z)
                    if (tree.IsSegmentClear(light.vPosition,
                                            {af[3 * x], af[3 * y + 1], af[3 * z + 2]}))
                        return true;
    }
    return false;
}

// ---- materials
// ------------------------------------------------------------------------------------------------------
bool MaterialSort(BuildGeometry& geom, const std::vector<LevelTexture>& textures,
                  const std::vector<UINT8>& alphaKinds, const BitArray* pMissing)
{
    const size_t uiCount = textures.size();
    std::vector<std::string> names;
    std::vector<std::string> keys;
    std::vector<INT32> keyFirstTexture;
    std::vector<INT32> materialOf(uiCount, 0);
    std::vector<INT32> nameOf(uiCount, 0);
    // Texture 0 means no texture, so it gets no key and its material stays 0.
    for (size_t t = 1; t < uiCount; ++t)
    {
        const LevelTexture& texture = textures[t];
        std::string name;
        for (size_t m = 0; m < LEVEL_TEXTURE_MAP_COUNT && name.empty(); ++m)
            name = texture.MapName(m);
        if (name.empty())
            BuildLog(BUILD_LOG_ERROR, "MaterialSort: Missing Texture Name\n");
        auto itName = std::find(names.begin(), names.end(), name);
        nameOf[t] = static_cast<INT32>(itName - names.begin());
        if (itName == names.end())
            names.push_back(name);
        float af[9];
        for (size_t i = 0; i < 9; ++i)
            af[i] = GetLEFloat(&texture.image[TEXTURE_MATERIAL_FLOATS[i]]);
        char zKey[MATERIAL_KEY_SIZE];
        // Two decimals are what count: textures whose values round to the same text, with equal
        // flags and kind, share a material even if their images differ.
        std::snprintf(zKey, sizeof(zKey),
                      "Mat:%1.2f %1.2f %1.2f %1.2f %1.2f %1.2f %1.2f %1.2f %1.2f %d %c", af[0],
                      af[1], af[2], af[3], af[4], af[5], af[6], af[7], af[8],
                      static_cast<INT32>(GetLE32(&texture.image[TEXTURE_FLAGS])),
                      t < alphaKinds.size() ? alphaKinds[t] : 0);
        // The kind's byte ends the key: an opaque kind (0) ends it early.
        const std::string key = zKey;
        auto itKey = std::find(keys.begin(), keys.end(), key);
        if (itKey == keys.end())
        {
            keys.push_back(key);
            keyFirstTexture.push_back(static_cast<INT32>(t));
            // Adding to the vector may have invalidated the iterator, so it is set again before it
            // is used below.
            itKey = keys.end() - 1;
        }
        // A material is named by the first texture having its key, not by a running number. If
        // textures 1 and 4 share a key, both get material 1, and material numbers can be higher
        // than the material count.
        materialOf[t] = keyFirstTexture[static_cast<size_t>(itKey - keys.begin())];
    }
    INT32 iMissingPolys = 0;
    for (size_t p = 1; p < geom.pPolys.size(); ++p)
    {
        BuildPoly& poly = geom.pPolys[p];
        const UINT32 uiTexture = poly.ulMaterial;
        if (pMissing != nullptr && pMissing->Test(uiTexture))
            ++iMissingPolys;
        // The texture number is saved before the material replaces it. A second run would read the
        // material as the texture and lose the original.
        poly.ulTexture = uiTexture;
        poly.ulMaterial = uiTexture < uiCount ? static_cast<UINT32>(materialOf[uiTexture]) : 0u;
    }
    if (iMissingPolys != 0)
        BuildLogF(BUILD_LOG_PRINT, "\nWARNING!!! Missing textures assigned to %d polys!\n",
                  iMissingPolys);
    geom.ulMaterialCount = static_cast<UINT32>(keys.size());
    geom.ulTextureNameCount = static_cast<UINT32>(names.size());
    return true;
}

// ---- the vertex split
// ----------------------------------------------------------------------------------------------------
bool SplitVertices(BuildGeometry& geom)
{
    BuildLog(BUILD_LOG_PRINT, "Splitting vertices by Material...\n");
    std::vector<BuildVertex>& old = geom.pVerts;
    // Starts with the empty slot 0, so the new numbers begin at 1 like the old ones.
    std::vector<BuildVertex> split(1);
    split.reserve(old.size() * 4);
    for (BuildVertex& v : old)
        v.ubSplit = 0;
    // Which corners already point into the new array.
    std::vector<UINT8> moved(geom.pPolys.size(), 0);
    auto takeCorners = [&](UINT32 uiPoly, INT32 iOld, INT32 iNew, bool fTakeUV)
    {
        BuildPoly& poly = geom.pPolys[uiPoly];
        for (INT32 c = 0; c < 3; ++c)
        {
            if ((moved[uiPoly] & (1u << c)) != 0 || poly.aiCorner[c] != iOld)
                continue;
            poly.aiCorner[c] = iNew;
            moved[uiPoly] |= static_cast<UINT8>(1u << c);
            if (fTakeUV)
            {
                // The copy takes its UV from the corner of the polygon that caused it. Later
                // polygons of the same material join without changing it.
                split[static_cast<size_t>(iNew)].u = poly.afUV[2 * c];
                split[static_cast<size_t>(iNew)].v = poly.afUV[2 * c + 1];
            }
        }
    };
    for (INT32 v = 1; v < geom.iVertexCount; ++v)
    {
        BuildVertex& source = old[static_cast<size_t>(v)];
        // Copies from this index on belong to the current vertex, which limits the material search
        // to them.
        const size_t uiFirstNew = split.size();
        // If polygons 3, 7 and 9 use materials 1, 2 and 1, the vertex gets two copies: one for 3
        // and 9, one for 7. A vertex with no valid polygon in its list gets none and drops out of
        // the new array.
        for (UINT32 uiPoly : source.polys)
        {
            if (uiPoly >= geom.pPolys.size())
                continue;
            const BuildPoly& poly = geom.pPolys[uiPoly];
            INT32 iTarget = -1;
            for (size_t n = uiFirstNew; n < split.size() && iTarget < 0; ++n)
                if (split[n].iMaterial == static_cast<INT32>(poly.ulMaterial))
                    iTarget = static_cast<INT32>(n);
            if (iTarget >= 0)
            {
                takeCorners(uiPoly, v, iTarget, false);
                continue;
            }
            BuildVertex copy = source;
            copy.iWeldTarget = static_cast<INT32>(split.size());
            copy.ubSplit = 1;
            copy.iMaterial = static_cast<INT32>(poly.ulMaterial);
            copy.iAlphaKind = static_cast<INT32>(poly.ulAlphaKind);
            split.push_back(std::move(copy));
            takeCorners(uiPoly, v, static_cast<INT32>(split.size() - 1), true);
        }
        // Corners of polygons missing from the vertex's list follow its first copy.
        source.iWeldTarget = split.size() > uiFirstNew ? static_cast<INT32>(uiFirstNew) : 0;
    }
    for (size_t p = 0; p < geom.pPolys.size(); ++p)
        for (INT32 c = 0; c < 3; ++c)
            if ((moved[p] & (1u << c)) == 0)
            {
                // Corners still holding an old number follow the forwarding number; those out of
                // range go to the empty slot, so no old index survives the exchange of arrays.
                INT32& iCorner = geom.pPolys[p].aiCorner[c];
                iCorner = iCorner > 0 && iCorner < static_cast<INT32>(old.size())
                              ? old[static_cast<size_t>(iCorner)].iWeldTarget
                              : 0;
            }
    const INT32 iOldCount = geom.iVertexCount;
    const auto iNewCount = static_cast<INT32>(split.size());
    BuildLogF(BUILD_LOG_PRINT, "Split %d vertices into %d new vertices--ratio is 1 to %.1f.\n\n",
              iOldCount, iNewCount,
              iOldCount != 0 ? static_cast<double>(iNewCount) / iOldCount : 0.0);
    geom.pVerts = std::move(split);
    geom.iVertexCount = iNewCount;
    return true;
}
