// The game data's segment casts against surfaces and props.
#include <gtest/gtest.h>

#include <cmath>

#include "fixtures/Fixtures.h"
#include "world/GameData.h"

namespace
{
// The projection axis the .kgd reader takes from a face's normal.
UINT32 AxisOf(const Vector3& n)
{
    float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ax >= ay && ax >= az)
        return 0;
    return ay >= az ? 1 : 2;
}

// A game data made in memory: a floor square at y = 0 (two triangles,
// 1000 units a side), a wall at x = 500 facing -x.
class SegmentTests : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        gd.m_pVertices = {{0, 0, 0},   {0, 0, 1000},   {1000, 0, 0},  {1000, 0, 1000},
                          {500, 0, 0}, {500, 0, 1000}, {500, 600, 0}, {500, 600, 1000}};
        gd.iNumVertices = 8;
        AddSurface({0, 1, 2}, GDS_FLOOR);
        AddSurface({2, 1, 3}, GDS_FLOOR);
        AddSurface({4, 5, 6}, 0);
        AddSurface({6, 5, 7}, 0);
    }

    INT32 AddSurface(std::array<INT32, 3> corners, UINT32 ulFlags)
    {
        GDSurface s = {};
        s.ulFlags = ulFlags;
        s.iIndex = gd.iNumSurfaces;
        for (int c = 0; c < 3; ++c)
        {
            s.aiVertices[c] = corners[c];
            s.aiNeighbours[c] = -1;
        }
        GameData::SetupSurface(&s, gd.m_pVertices.data());
        s.ulFlags |= AxisOf(s.vNormal);
        gd.m_pSurfaces.push_back(s);
        return gd.iNumSurfaces++;
    }

    bool Cast(const Vector3& a, const Vector3& b, INT32 iPassMode = 0, bool fSkip8000 = false)
    {
        seg.Set(a, b);
        return gd.TestSurfaces(gd.iNumSurfaces, nullptr, &seg, fSkip8000, iPassMode);
    }

    GameData gd{0, true};
    Segment seg;
};

TEST_F(SegmentTests, NearestFrontFacingSurfaceWins)
{
    // Down through the floor, starting left of the wall.
    EXPECT_TRUE(Cast({250, 300, 250}, {250, -300, 250}));
    EXPECT_FLOAT_EQ(seg.vEnd.y, 0.0f);
    EXPECT_FLOAT_EQ(seg.flNearest, 300.0f);
    EXPECT_FLOAT_EQ(seg.flLength, 300.0f);
    EXPECT_EQ(gd.iLastHitSurface, 0);
    // Toward +x: the wall faces the segment and is nearer than anything.
    EXPECT_TRUE(Cast({100, 300, 300}, {900, 300, 300}));
    EXPECT_FLOAT_EQ(seg.vEnd.x, 500.0f);
    EXPECT_EQ(gd.iLastHitSurface, 2);
    // From behind (x > 500 going to -x) the wall's back faces it: no hit.
    EXPECT_FALSE(Cast({900, 300, 300}, {100, 300, 300}));
    // Up from below the floor: its back.
    EXPECT_FALSE(Cast({250, -300, 250}, {250, 300, 250}));
}

TEST_F(SegmentTests, StartAndEndWithinOneUnitOfAPlane)
{
    // A start 0.5 in front of the floor hits at the start, distance h.
    EXPECT_TRUE(Cast({250, 0.5f, 250}, {250, -100, 250}));
    EXPECT_FLOAT_EQ(seg.flNearest, 0.5f);
    EXPECT_FLOAT_EQ(seg.vEnd.y, 0.5f);
    // An end 0.5 in front of the floor does not reach it, nor does one that
    // comes at the wall obliquely.
    EXPECT_FALSE(Cast({250, 100, 250}, {250, 0.5f, 250}));
    EXPECT_FALSE(Cast({100, 300, 300}, {499.5f, 300, 700}));
    EXPECT_FALSE(Cast({100, 300, 300}, {499.5f, 200, 300}));
    // A start exactly on the plane is not in front of it.
    EXPECT_FALSE(Cast({250, 0, 250}, {250, -100, 250}));
    // An end just behind the plane is taken as the hit point itself.
    EXPECT_TRUE(Cast({250, 100, 250}, {250, -0.5f, 250}));
    EXPECT_FLOAT_EQ(seg.vEnd.y, -0.5f);
    EXPECT_FLOAT_EQ(seg.flNearest, 100.5f);
}

TEST_F(SegmentTests, PassModesAndSkippedSurfaces)
{
    struct Case
    {
        const char* name;
        INT32 iPassValue;
        UINT32 ulExtraFlags;
        INT32 iPassMode;
        bool fSkip8000;
        bool fHit;
    };
    const Case cases[] = {
        {"solid", 0, 0, 1, false, true},
        {"pass 100, mode 1", 100, 0, 1, false, false},
        {"pass 100, mode 0", 100, 0, 0, false, true},
        {"pass 5, mode -1", 5, 0, -1, false, false},
        {"pass 50, mode 60", 50, 0, 60, false, true},
        {"pass 60, mode 60", 60, 0, 60, false, false},
        {"trigger plane", 0, GDS_TRIGGER, 0, false, false},
        {"environment", 0, GDS_ENVIRON, 0, false, false},
        {"switched off", 0, GDS_SWITCHED_OFF, 0, false, false},
        {"0x8000 kept", 0, GDS_SKIPPABLE, 0, false, true},
        {"0x8000 skipped", 0, GDS_SKIPPABLE, 0, true, false},
    };
    for (const Case& c : cases)
    {
        for (INT32 i : {2, 3})
        {
            gd.m_pSurfaces[i].iPassValue = c.iPassValue;
            gd.m_pSurfaces[i].ulFlags =
                (gd.m_pSurfaces[i].ulFlags & GDS_AXIS_MASK) | c.ulExtraFlags;
        }
        EXPECT_EQ(Cast({100, 300, 300}, {900, 300, 300}, c.iPassMode, c.fSkip8000), c.fHit)
            << c.name;
    }
    // Mode 1 below 100 draws a number 0..99: pass when the value reaches it.
    fixtures::ScriptedRandom random({0});
    for (INT32 i : {2, 3})
    {
        gd.m_pSurfaces[i].iPassValue = 1;
        gd.m_pSurfaces[i].ulFlags &= GDS_AXIS_MASK;
    }
    EXPECT_FALSE(Cast({100, 300, 300}, {900, 300, 300}, 1));
}

TEST_F(SegmentTests, FloorOnlyIgnoresWalls)
{
    gd.fFloorOnly = 1;
    EXPECT_FALSE(Cast({100, 300, 300}, {900, 300, 300}));
    EXPECT_TRUE(Cast({250, 300, 250}, {250, -300, 250}));
}

TEST_F(SegmentTests, SegmentWithoutLengthNeverHits)
{
    EXPECT_FALSE(Cast({250, 300, 250}, {250, 300, 250}));
    EXPECT_FLOAT_EQ(seg.flLength, 0.0f);
    EXPECT_FLOAT_EQ(seg.vDir.Length(), 0.0f);
}

TEST_F(SegmentTests, TriangleWithoutAreaHasAZeroPlane)
{
    gd.m_pVertices.push_back({10, 5, 10});
    gd.iNumVertices = 9;
    INT32 i = AddSurface({8, 8, 0}, 0);
    EXPECT_FLOAT_EQ(gd.m_pSurfaces[i].vNormal.Length(), 0.0f);
    EXPECT_FLOAT_EQ(gd.m_pSurfaces[i].flPlaneD, 0.0f);
    seg.Set({10, 10, 10}, {10, 0, 10});
    EXPECT_FALSE(gd.TestSurfaces(1, &i, &seg, false, 0));
}

TEST_F(SegmentTests, GetTriangleVerticesChecksEveryIndex)
{
    Vector3 a, b, c;
    EXPECT_TRUE(gd.GetTriangleVertices(0, 1, 7, &a, &b, &c));
    EXPECT_FLOAT_EQ(c.y, 600.0f);
    EXPECT_FALSE(gd.GetTriangleVertices(0, 8, 1, &a, &b, &c));
    EXPECT_FALSE(gd.GetTriangleVertices(-1, 0, 1, &a, &b, &c));
}

// Props as boxes' front faces: each prop is one triangle facing -x at its
// own x, with a motion that the test can set.
class FakeProps : public PropCollisionSource
{
  public:
    struct Prop
    {
        std::vector<Vector3> vertices;
        std::vector<GDSurface> surfaces;
        UINT8 ucFlags = 0;
        Vector3 vMotion = {0, 0, 0};
    };
    void AddWall(float x, UINT8 ucFlags = 0)
    {
        Prop p;
        p.vertices = {{x, -1000, -1000}, {x, -1000, 3000}, {x, 3000, -1000}};
        GDSurface s = {};
        s.aiVertices[0] = 0;
        s.aiVertices[1] = 1;
        s.aiVertices[2] = 2;
        GameData::SetupSurface(&s, p.vertices.data());
        s.ulFlags |= AxisOf(s.vNormal);
        p.surfaces = {s};
        p.ucFlags = ucFlags;
        props.push_back(p);
    }
    bool GetPropCollision(INT32 iProp, PropCollision* pOut) override
    {
        if (iProp < 0 || iProp >= static_cast<INT32>(props.size()))
            return false;
        Prop& p = props[iProp];
        pOut->pSurfaces = p.surfaces.data();
        pOut->iNumSurfaces = static_cast<INT32>(p.surfaces.size());
        pOut->pVertices = p.vertices.data();
        pOut->iNumVertices = static_cast<INT32>(p.vertices.size());
        pOut->ucFlags = p.ucFlags;
        pOut->vMotion = p.vMotion;
        return true;
    }
    bool Compiling() override { return compiling; }
    bool GetShownPropCollision(INT32 iProp, PropCollision* pOut) override
    {
        return GetPropCollision(iProp, pOut);
    }
    std::vector<Prop> props;
    bool compiling = false;
};

TEST_F(SegmentTests, TestPropsReturnsTheNearestPropHit)
{
    FakeProps props;
    props.AddWall(300);
    props.AddWall(200);
    props.AddWall(400, PROP_COLLISION_FLAGGED);
    gd.pPropSource = &props;
    const UINT32 aiProps[] = {0, 1, 2};
    seg.Set({100, 300, 300}, {900, 300, 300});
    EXPECT_EQ(gd.TestProps(3, aiProps, &seg, false, false), 1);
    EXPECT_FLOAT_EQ(seg.vEnd.x, 200.0f);
    // Only the flagged one along the way, and flagged props skipped.
    const UINT32 aiFlagged[] = {2};
    seg.Set({350, 300, 300}, {900, 300, 300});
    EXPECT_EQ(gd.TestProps(1, aiFlagged, &seg, false, true), -1);
    EXPECT_EQ(gd.TestProps(1, aiFlagged, &seg, false, false), 2);
    // Unknown props are no hit.
    const UINT32 aiUnknown[] = {7};
    seg.Set({100, 300, 300}, {900, 300, 300});
    EXPECT_EQ(gd.TestProps(1, aiUnknown, &seg, false, false), -1);
}

TEST_F(SegmentTests, MovingPropIsCastInItsFrameAndHitWhereItStandsNow)
{
    FakeProps props;
    props.AddWall(300);
    props.props[0].vMotion = {-250, 0, 0}; // the wall has moved from 550 to 300
    gd.pPropSource = &props;
    const UINT32 aiProps[] = {0};
    // Relative to the wall the segment runs from 350 to 900: the wall came
    // at it and is met where it stands.
    seg.Set({100, 300, 300}, {900, 300, 300});
    EXPECT_EQ(gd.TestProps(1, aiProps, &seg, false, false), 0);
    EXPECT_FLOAT_EQ(seg.vEnd.x, 300.0f);
    EXPECT_FLOAT_EQ(seg.vStart.x, 100.0f);
    // A wall that moved away past the segment's start, from 50 to 300,
    // started behind it: no hit.
    props.props[0].vMotion = {250, 0, 0};
    seg.Set({100, 300, 300}, {900, 300, 300});
    EXPECT_EQ(gd.TestProps(1, aiProps, &seg, false, false), -1);
    // While compiling, props stand as they are.
    props.compiling = true;
    seg.Set({100, 300, 300}, {900, 300, 300});
    EXPECT_EQ(gd.TestProps(1, aiProps, &seg, false, false), 0);
    EXPECT_FLOAT_EQ(seg.vEnd.x, 300.0f);
}
} // namespace

namespace
{
TEST(SegmentGeometry, DistancePointToSegmentClampsAndMoves)
{
    struct Case
    {
        Vector3 p, a, b;
        float flDistance, flT;
        Vector3 moved;
    };
    const Case cases[] = {
        {{5, 3, 0}, {0, 0, 0}, {10, 0, 0}, 3, 0.5f, {5, 0, 0}},
        {{-4, 3, 0}, {0, 0, 0}, {10, 0, 0}, 5, 0.0f, {0, 0, 0}},
        {{13, 4, 0}, {0, 0, 0}, {10, 0, 0}, 5, 1.0f, {10, 0, 0}},
        {{3, 4, 0}, {0, 0, 0}, {0, 0, 0}, 5, 0.0f, {0, 0, 0}}, // a = b
    };
    for (const Case& c : cases)
    {
        Vector3 p = c.p;
        float t = -1;
        EXPECT_FLOAT_EQ(DistancePointToSegment(&p, c.a, c.b, false, &t), c.flDistance);
        EXPECT_FLOAT_EQ(t, c.flT);
        EXPECT_FLOAT_EQ(p.x, c.p.x);
        EXPECT_FLOAT_EQ(DistancePointToSegment(&p, c.a, c.b, true), c.flDistance);
        EXPECT_FLOAT_EQ(p.x, c.moved.x);
        EXPECT_FLOAT_EQ(p.y, c.moved.y);
    }
    float p2[2] = {5, 3}, a2[2] = {0, 0}, b2[2] = {10, 0};
    EXPECT_FLOAT_EQ(DistancePointToSegment2D(p2, a2, b2, true), 3.0f);
    EXPECT_FLOAT_EQ(p2[1], 0.0f);
}

TEST(SegmentGeometry, BoxesGrowAndSpheresTouchStrictly)
{
    Vector3 lo = {0, 0, 0}, hi = {10, 10, 10};
    EXPECT_FALSE(GrowBox({5, 5, 5}, &lo, &hi));
    EXPECT_TRUE(GrowBox({-1, 5, 12}, &lo, &hi));
    EXPECT_FLOAT_EQ(lo.x, -1.0f);
    EXPECT_FLOAT_EQ(hi.z, 12.0f);
    const float box[6] = {0, 0, 0, 10, 10, 10};
    EXPECT_TRUE(SphereTouchesBox({5, 5, 5}, 0.1f, box));
    EXPECT_TRUE(SphereTouchesBox({12, 5, 5}, 2.1f, box));
    EXPECT_FALSE(SphereTouchesBox({12, 5, 5}, 2.0f, box)); // touching is not enough
}

TEST(SegmentGeometry, SetAndReset)
{
    Segment seg;
    seg.Set({0, 0, 0}, {3, 0, 4});
    EXPECT_FLOAT_EQ(seg.flLength, 5.0f);
    EXPECT_FLOAT_EQ(seg.flNearest, 5.0f);
    EXPECT_FLOAT_EQ(seg.vDir.z, 0.8f);
    EXPECT_EQ(seg.ulSpare, 0u);
    seg.Reset();
    EXPECT_FLOAT_EQ(seg.flNearest, 1e20f);
    EXPECT_FLOAT_EQ(seg.flLength, 0.0f);
}
} // namespace
