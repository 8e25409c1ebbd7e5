// The octree's segment queries against brute-force answers worked out from
// the geometry alone: a level of large random triangles, each spanning many
// cells, and random segments and floor probes over it with a fixed seed.
// Cases that lie within a unit of a plane or an edge, where the queries'
// one-unit rules or rounding may decide either way, are left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "QueryWorld.h"
#include "world/GameData.h"
#include "world/Octree.h"

namespace
{
constexpr float CELL = 500.0f;
constexpr float WORLD = 6000.0f;
constexpr int TRIANGLES = 160;
constexpr int CASES = 3000;
constexpr float FLOOR_Y = 0.3f;    // steep floors count too
constexpr float PLANE_MARGIN = 1.5f; // the one-unit rules near a plane
constexpr float EDGE_MARGIN = 0.5f;
constexpr float POINT_TOLERANCE = 1.0f;

// A small generator of our own, so that the cases are the same everywhere.
class Random
{
  public:
    explicit Random(UINT32 seed) : m_state(seed) {}
    float Uniform(float lo, float hi)
    {
        m_state = m_state * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(m_state >> 8) / 16777216.0f;
    }
    Vector3 Point(float lo, float hi) { return {Uniform(lo, hi), Uniform(lo, hi), Uniform(lo, hi)}; }

  private:
    UINT32 m_state;
};

double Dot(const Vector3& a, const Vector3& b)
{
    return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
}

UINT32 AxisOf(const Vector3& n)
{
    float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ax >= ay && ax >= az)
        return 0;
    return ay >= az ? 1 : 2;
}

struct Triangle
{
    std::array<Vector3, 3> p;
    Vector3 n;  // unit normal
    double d;   // n . x + d = 0 on the plane
    bool fFloor;
};

// How far inside the triangle a point of its plane lies: the smallest
// distance to an edge line, negative outside.
double InsideMargin(const Triangle& t, const Vector3& q)
{
    double margin = 1e30;
    for (int k = 0; k < 3; ++k)
    {
        const Vector3& a = t.p[k];
        const Vector3& b = t.p[(k + 1) % 3];
        Vector3 e = {b.x - a.x, b.y - a.y, b.z - a.z};
        // The in-plane normal of the edge, pointing inward.
        Vector3 in = {t.n.y * e.z - t.n.z * e.y, t.n.z * e.x - t.n.x * e.z,
                      t.n.x * e.y - t.n.y * e.x};
        double len = std::sqrt(Dot(in, in));
        Vector3 aq = {q.x - a.x, q.y - a.y, q.z - a.z};
        margin = std::min(margin, Dot(in, aq) / len);
    }
    return margin;
}

// A case the answer of which the rounding may decide: skipped.
struct Ambiguous
{
};

class QueryReference : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Random random(20261217);
        for (int i = 0; i < TRIANGLES; ++i)
        {
            Triangle t;
            const Vector3 c = random.Point(0, WORLD);
            for (Vector3& p : t.p)
            {
                const float r = random.Uniform(300, 2500);
                p = {c.x + random.Uniform(-r, r), c.y + random.Uniform(-r, r) * 0.5f,
                     c.z + random.Uniform(-r, r)};
            }
            Vector3 u = {t.p[1].x - t.p[0].x, t.p[1].y - t.p[0].y, t.p[1].z - t.p[0].z};
            Vector3 v = {t.p[2].x - t.p[0].x, t.p[2].y - t.p[0].y, t.p[2].z - t.p[0].z};
            Vector3 n = {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
            double len = std::sqrt(Dot(n, n));
            if (len < 1e5)
                continue; // a sliver
            t.n = {float(n.x / len), float(n.y / len), float(n.z / len)};
            t.d = -Dot(t.n, t.p[0]);
            t.fFloor = t.n.y > FLOOR_Y;
            m_triangles.push_back(t);
        }
        m_gd.m_pVertices.clear();
        for (const Triangle& t : m_triangles)
        {
            GDSurface s = {};
            s.iIndex = m_gd.iNumSurfaces;
            for (int c = 0; c < 3; ++c)
            {
                s.aiVertices[c] = static_cast<INT32>(m_gd.m_pVertices.size());
                s.aiNeighbours[c] = -1;
                m_gd.m_pVertices.push_back(t.p[c]);
            }
            GameData::SetupSurface(&s, m_gd.m_pVertices.data());
            s.ulFlags = AxisOf(s.vNormal) | (t.fFloor ? GDS_FLOOR : 0u);
            s.flCollideDistance = 500.0f;
            m_gd.m_pSurfaces.push_back(s);
            ++m_gd.iNumSurfaces;
        }
        m_gd.iNumVertices = static_cast<INT32>(m_gd.m_pVertices.size());
        m_gd.vMin = {-3000, -3000, -3000};
        m_gd.vMax = {WORLD + 3000, WORLD + 3000, WORLD + 3000};
        m_world = worldtest::BuildQueryWorld(&m_gd, CELL);
        gpGameData = &m_gd;
    }
    void TearDown() override
    {
        gpOctree = nullptr;
        gpGameData = nullptr;
    }

    // The nearest point where a->b passes through the front of a triangle.
    std::optional<Vector3> NearestCrossing(const Vector3& a, const Vector3& b) const
    {
        std::optional<Vector3> best;
        double bestT = 2.0;
        for (const Triangle& t : m_triangles)
        {
            double h = Dot(t.n, a) + t.d, g = Dot(t.n, b) + t.d;
            if (std::fabs(h) < PLANE_MARGIN || std::fabs(g) < PLANE_MARGIN)
            {
                const Vector3& q = std::fabs(h) < PLANE_MARGIN ? a : b;
                if (InsideMargin(t, q) > -EDGE_MARGIN * 4)
                    throw Ambiguous{};
            }
            if (!(h > 0 && g < 0))
                continue;
            double s = h / (h - g);
            Vector3 q = {float(a.x + (b.x - a.x) * s), float(a.y + (b.y - a.y) * s),
                         float(a.z + (b.z - a.z) * s)};
            double margin = InsideMargin(t, q);
            if (std::fabs(margin) < EDGE_MARGIN)
                throw Ambiguous{};
            if (margin > 0 && s < bestT)
            {
                bestT = s;
                best = q;
            }
        }
        return best;
    }

    // The highest floor under the top point that lies above the grid's
    // bottom, met from above.
    std::optional<float> FloorBelow(const Vector3& top, float flBottom) const
    {
        std::optional<float> best;
        for (const Triangle& t : m_triangles)
        {
            if (!t.fFloor)
                continue;
            double y = -(double(t.n.x) * top.x + double(t.n.z) * top.z + t.d) / t.n.y;
            Vector3 q = {top.x, float(y), top.z};
            double margin = InsideMargin(t, q);
            if (std::fabs(top.y - y) < PLANE_MARGIN && margin > -EDGE_MARGIN * 4)
                throw Ambiguous{};
            if (!(y < top.y && y > flBottom))
                continue;
            if (std::fabs(margin) < EDGE_MARGIN)
                throw Ambiguous{};
            if (margin > 0 && (!best || y > *best))
                best = float(y);
        }
        return best;
    }

    Octree& oct() { return *m_world.pOctree; }

    std::vector<Triangle> m_triangles;
    GameData m_gd{0, true};
    worldtest::QueryWorld m_world;
};

float Distance(const Vector3& a, const Vector3& b)
{
    return static_cast<float>(std::sqrt(double(a.x - b.x) * (a.x - b.x) +
                                        double(a.y - b.y) * (a.y - b.y) +
                                        double(a.z - b.z) * (a.z - b.z)));
}

TEST_F(QueryReference, TracesAndSightLinesStopAtTheNearestSurface)
{
    ASSERT_GT(m_triangles.size(), TRIANGLES * 3u / 4);
    Random random(7);
    int iChecked = 0, iHits = 0;
    for (int i = 0; i < CASES; ++i)
    {
        const Vector3 a = random.Point(-500, WORLD + 500);
        const Vector3 b = random.Point(-500, WORLD + 500);
        std::optional<Vector3> expected;
        try
        {
            expected = NearestCrossing(a, b);
        }
        catch (const Ambiguous&)
        {
            continue;
        }
        ++iChecked;
        iHits += expected.has_value();

        Vector3 traced = b;
        const INT32 iTrace = oct().TraceSegment(a, traced, false, -3, 0, true, false);
        Vector3 seen = b;
        const bool fClear = oct().IsLineClear(a, seen, false);
        if (expected)
        {
            ASSERT_EQ(iTrace, 1) << i;
            EXPECT_LT(Distance(traced, *expected), POINT_TOLERANCE) << i;
            ASSERT_FALSE(fClear) << i;
            EXPECT_LT(Distance(seen, *expected), POINT_TOLERANCE) << i;
        }
        else
        {
            EXPECT_EQ(iTrace, 0) << i;
            EXPECT_TRUE(fClear) << i;
        }
    }
    // The level is dense enough that most segments meet something.
    EXPECT_GT(iChecked, CASES / 2);
    EXPECT_GT(iHits, iChecked / 3);
}

TEST_F(QueryReference, FloorSearchFindsTheHighestFloorBelow)
{
    Random random(11);
    const float flBottom = oct().vOrigin.y - CELL;
    int iChecked = 0, iFound = 0;
    for (int i = 0; i < CASES; ++i)
    {
        Vector3 p = random.Point(-500, WORLD + 500);
        const float flRange = random.Uniform(0, 1000);
        const Vector3 top = {p.x, std::min(p.y, oct().vBoundsMax.y) + flRange, p.z};
        std::optional<float> expected;
        try
        {
            expected = FloorBelow(top, flBottom);
        }
        catch (const Ambiguous&)
        {
            continue;
        }
        ++iChecked;
        iFound += expected.has_value();
        bool fFound = false;
        const float y = oct().GetFloorHeight(p, &fFound, false, flRange);
        ASSERT_EQ(fFound, expected.has_value()) << i;
        if (expected)
        {
            EXPECT_NEAR(y, *expected, POINT_TOLERANCE) << i;
        }
    }
    EXPECT_GT(iChecked, CASES / 2);
    EXPECT_GT(iFound, iChecked / 3);
}
} // namespace
