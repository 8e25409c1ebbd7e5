#pragma once
// Small geometries, region files and trees for the pre-tree and octree
// file tests. Positions are in units (500 to the metre) unless named metres.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "compiler/BuildGeometry.h"
#include "compiler/OctBuildPreTree.h"
#include "fixtures/Fixtures.h"

namespace compilertest
{
// A geometry built triangle by triangle; vertices are shared by index.
class TestGeometry
{
  public:
    TestGeometry()
    {
        geom.pVerts.resize(1);
        geom.pPolys.resize(1);
        Sync();
    }
    INT32 Vertex(const Vector3& p)
    {
        BuildVertex v;
        v.vPosition = p;
        v.vNormal = {0.0f, 1.0f, 0.0f};
        v.iWeldTarget = static_cast<INT32>(geom.pVerts.size());
        geom.pVerts.push_back(v);
        Sync();
        return v.iWeldTarget;
    }
    UINT32 Triangle(INT32 a, INT32 b, INT32 c)
    {
        BuildPoly poly;
        poly.ulNumber = static_cast<UINT32>(geom.pPolys.size());
        poly.aiCorner[0] = a;
        poly.aiCorner[1] = b;
        poly.aiCorner[2] = c;
        const Vector3& p = geom.pVerts[static_cast<size_t>(a)].vPosition;
        const Vector3& q = geom.pVerts[static_cast<size_t>(b)].vPosition;
        const Vector3& r = geom.pVerts[static_cast<size_t>(c)].vPosition;
        poly.vCentre = {(p.x + q.x + r.x) / 3.0f, (p.y + q.y + r.y) / 3.0f,
                        (p.z + q.z + r.z) / 3.0f};
        Vector3 n = Vector3(q - p).cross(r - p);
        n.SetLength(1.0);
        poly.vNormal = n;
        poly.flDistance = -(n.x * p.x + n.y * p.y + n.z * p.z);
        geom.pPolys.push_back(poly);
        Sync();
        return poly.ulNumber;
    }
    // A small floor tile (50 units) at the point.
    UINT32 Tile(const Vector3& at, float flSize = 50.0f)
    {
        const INT32 a = Vertex(at);
        const INT32 b = Vertex({at.x, at.y, at.z + flSize});
        const INT32 c = Vertex({at.x + flSize, at.y, at.z});
        return Triangle(a, b, c);
    }
    // Tiles on a row, 60 units apart, starting at the point.
    void Tiles(const Vector3& at, INT32 iCount)
    {
        for (INT32 i = 0; i < iCount; ++i)
            Tile({at.x + 60.0f * static_cast<float>(i % 20), at.y,
                  at.z + 60.0f * static_cast<float>(i / 20)});
    }

    BuildGeometry geom;

  private:
    void Sync()
    {
        geom.iVertexCount = static_cast<INT32>(geom.pVerts.size());
        geom.ulPolyCount = static_cast<UINT32>(geom.pPolys.size());
    }
};

// The tree over the box [lo, hi] on every axis (widened by half the leaf).
inline std::unique_ptr<OctBuildPreTree>
MakePreTree(float flLo, float flHi, float flLeafSize = 1000.0f, INT32 iMaxLeafCount = 20000)
{
    float afMin[3] = {flLo, flLo, flLo};
    float afMax[3] = {flHi, flHi, flHi};
    return std::make_unique<OctBuildPreTree>(flLeafSize, afMin, afMax, iMaxLeafCount);
}

struct CubRegion
{
    std::array<float, 3> lo; // metres
    std::array<float, 3> hi;
    UINT32 ulValue1 = 0;
    UINT32 ulValue2 = 0;
};

// One 106-byte record: the box's corners in a scrambled order.
inline void WriteCubRecord(fixtures::ByteWriter& out, const CubRegion& r)
{
    out.U32(r.ulValue1).U16(0xBEEF).U32(r.ulValue2);
    for (INT32 k : {5, 2, 7, 0, 3, 6, 1, 4})
        out.F32((k & 1) ? r.hi[0] : r.lo[0])
            .F32((k & 2) ? r.hi[1] : r.lo[1])
            .F32((k & 4) ? r.hi[2] : r.lo[2]);
}

// The current form (-5, count) or, with fOldForm, the count alone.
inline std::vector<UINT8> CubBytes(const std::vector<CubRegion>& regions, bool fOldForm = false)
{
    fixtures::ByteWriter out;
    if (!fOldForm)
        out.I32(REGION_FILE_VERSION);
    out.U32(static_cast<UINT32>(regions.size()));
    for (const CubRegion& r : regions)
        WriteCubRecord(out, r);
    return out.Data();
}
} // namespace compilertest
