// The level compiler's pass over the raw game data: vertices are welded,
// degenerate triangles dropped, floors sorted first, and every triangle is
// linked to its neighbours across its edges.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "world/GameData.h"

namespace
{
constexpr double METRES_PER_UNIT = 0.002;
constexpr double WELD_KEY_X = 3000.0;
constexpr double WELD_KEY_Y = 60000.0;
constexpr double WELD_KEY_Z = 900000.0;
constexpr float WELD_DISTANCE = 0.01f;
constexpr INT32 SMALL_VERTEX_COUNT = 65534;
constexpr UINT32 SMALL_EDGE_FACTOR = 65535;
constexpr UINT32 FULL_RANGE = 4294967295u;

// The weld key: the low 32 bits of the truncated sum (positions in metres).
UINT32 WeldKey(const Vector3& v)
{
    double dSum = v.z * METRES_PER_UNIT * WELD_KEY_Z + v.y * METRES_PER_UNIT * WELD_KEY_Y +
                  v.x * METRES_PER_UNIT * WELD_KEY_X;
    if (!std::isfinite(dSum))
        return 0;
    constexpr double TWO_TO_32 = 4294967296.0;
    double dLow = std::fmod(std::trunc(dSum), TWO_TO_32);
    if (dLow < 0.0)
        dLow += TWO_TO_32;
    return static_cast<UINT32>(dLow);
}

bool SameVertex(const Vector3& a, const Vector3& b)
{
    return std::fabs(a.x - b.x) < WELD_DISTANCE && std::fabs(a.y - b.y) < WELD_DISTANCE &&
           std::fabs(a.z - b.z) < WELD_DISTANCE;
}

bool DistinctCorners(const GDSurface& s)
{
    return s.aiVertices[0] != s.aiVertices[1] && s.aiVertices[1] != s.aiVertices[2] &&
           s.aiVertices[0] != s.aiVertices[2];
}

// The edge of a surface between its corners at positions p < q.
int SharedEdge(int p, int q)
{
    return q == p + 1 ? p : 2;
}

// Links two surfaces that share two corners across their shared edge.
bool LinkSurfaces(GDSurface& a, GDSurface& b)
{
    int aiA[2], aiB[2];
    int iShared = 0;
    for (int i = 0; i < 3 && iShared < 2; ++i)
        for (int j = 0; j < 3; ++j)
            if (a.aiVertices[i] == b.aiVertices[j])
            {
                aiA[iShared] = i;
                aiB[iShared] = j;
                ++iShared;
                break;
            }
    if (iShared < 2)
        return false;
    int pB = std::min(aiB[0], aiB[1]), qB = std::max(aiB[0], aiB[1]);
    a.aiNeighbours[SharedEdge(aiA[0], aiA[1])] = b.iIndex;
    b.aiNeighbours[SharedEdge(pB, qB)] = a.iIndex;
    return true;
}
} // namespace

bool GameData::CompileGameData()
{
    MergeTriggerSurfaces();
    if (iNumVertices <= 0 || iNumSurfaces <= 0)
        return true;

    // Weld: each vertex maps to the first earlier kept vertex of its key
    // that lies within the weld distance on every axis.
    std::vector<INT32> remap(static_cast<size_t>(iNumVertices));
    std::vector<Vector3> newVertices;
    std::unordered_map<UINT32, std::vector<INT32>> weld;
    for (INT32 i = 0; i < iNumVertices; ++i)
    {
        const Vector3& v = m_pVertices[i];
        std::vector<INT32>& sameKey = weld[WeldKey(v)];
        INT32 iFound = -1;
        for (INT32 k : sameKey)
            if (SameVertex(newVertices[k], v))
            {
                iFound = k;
                break;
            }
        if (iFound < 0)
        {
            iFound = static_cast<INT32>(newVertices.size());
            newVertices.push_back(v);
            sameKey.push_back(iFound);
        }
        remap[i] = iFound;
    }
    for (GDSurface& s : m_pSurfaces)
        for (int c = 0; c < 3; ++c)
            s.aiVertices[c] = remap[s.aiVertices[c]];
    INT32 iWelded = static_cast<INT32>(newVertices.size());
    UINT32 ulEdgeFactor = iWelded <= SMALL_VERTEX_COUNT ? SMALL_EDGE_FACTOR
                                                        : FULL_RANGE / static_cast<UINT32>(iWelded);

    // Floors first, then the rest; triangles with a repeated corner go.
    std::vector<GDSurface> newSurfaces;
    std::vector<INT32> newIndexOf(static_cast<size_t>(iNumSurfaces), -1);
    std::unordered_map<UINT32, std::vector<INT32>> edges;
    gpGDPolys.clear();
    INT32 aiPassCount[2] = {0, 0};
    for (int iPass = 0; iPass < 2; ++iPass)
    {
        bool fFloors = iPass == 0;
        for (INT32 i = 0; i < iNumSurfaces; ++i)
        {
            const GDSurface& old = m_pSurfaces[i];
            if (!DistinctCorners(old) || ((old.ulFlags & GDS_FLOOR) != 0) != fFloors)
                continue;
            INT32 q = static_cast<INT32>(newSurfaces.size());
            GDSurface s = old;
            s.iIndex = q;
            s.aiNeighbours[0] = s.aiNeighbours[1] = s.aiNeighbours[2] = -1;
            s.pPropPlane = nullptr;
            if (!fFloors)
                s.flTraction = 0.0f;
            newSurfaces.push_back(s);
            newIndexOf[i] = q;
            gpGDPolys.push_back(
                {q, s.vNormal, s.flPlaneD, {s.aiVertices[0], s.aiVertices[1], s.aiVertices[2]}});
            for (int e = 0; e < 3; ++e)
            {
                UINT32 a = static_cast<UINT32>(s.aiVertices[e]);
                UINT32 b = static_cast<UINT32>(s.aiVertices[(e + 1) % 3]);
                UINT32 key = ulEdgeFactor * std::min(a, b) + std::max(a, b);
                std::vector<INT32>& registered = edges[key];
                bool fLinked = false;
                for (INT32 other : registered)
                    if (LinkSurfaces(newSurfaces[q], newSurfaces[other]))
                    {
                        fLinked = true;
                        break;
                    }
                if (!fLinked)
                    registered.push_back(q);
            }
            ++aiPassCount[iPass];
        }
    }

    // The conditional list names compiled surfaces; a dropped polygon is -1.
    // Separators and the placeholder entry stay 0.
    for (const GDState& st : m_pStates)
        for (INT32 e = 0; e < st.iPolyCount; ++e)
        {
            INT32& entry = m_piCondPolys[st.iFirstEntry + e];
            entry = entry >= 0 && entry < iNumSurfaces ? newIndexOf[entry] : -1;
        }

    m_pVertices = std::move(newVertices);
    m_newGDVerts = m_pVertices;
    iNumVertices = iWelded;
    m_pSurfaces = std::move(newSurfaces);
    iNumFloorSurfaces = aiPassCount[0];
    iNumOtherSurfaces = aiPassCount[1];
    iNumSurfaces = iNumFloorSurfaces + iNumOtherSurfaces;
    return true;
}
