// Path node placement on a collision world: floors, pits, head room, several
// floors in one column, props that block or support nodes, the conditional
// paths they give, and the prop shapes and motion test behind them.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BuildTestSupport.h"
#include "QueryWorld.h"
#include "compiler/LevelFile.h"
#include "compiler/OctPreTreePaths.h"
#include "platform/LittleEndian.h"

namespace
{
using compilertest::BuildFatal;
using compilertest::BuildFatalThrows;
using compilertest::RecordingDisplay;

// A leaf size of two node spacings.
constexpr float CELL = 1000.0f;
constexpr float SPACING = 500.0f;
constexpr float HEAD_ROOM = 1000.0f;

// A collision world made of axis-aligned quads, in game units.
class World
{
  public:
    World() : m_pGD(std::make_unique<GameData>(0, true)) {}

    // Floor and Ceiling differ only in winding: a floor faces up and a ceiling faces down.
    void Floor(float x0, float z0, float x1, float z1, float y) { Quad(x0, z0, x1, z1, y, true); }
    void Ceiling(float x0, float z0, float x1, float z1, float y)
    {
        Quad(x0, z0, x1, z1, y, false);
    }
    // Finishes the world; the tree reaches 2000 above its top.
    Octree& Tree()
    {
        // Call this after the last Floor or Ceiling, since the counts and bounds are taken here.
        // It needs at least one quad, because the bounds start from the first vertex.
        GameData& gd = *m_pGD;
        gd.iNumVertices = static_cast<INT32>(gd.m_pVertices.size());
        gd.iNumSurfaces = static_cast<INT32>(gd.m_pSurfaces.size());
        gd.vMin = gd.vMax = gd.m_pVertices[0];
        for (const Vector3& p : gd.m_pVertices)
            for (int a = 0; a < 3; ++a)
            {
                gd.vMin[a] = std::min(gd.vMin[a], p[a]);
                gd.vMax[a] = std::max(gd.vMax[a], p[a]);
            }
        gd.vMax.y += 2000.0f;
        m_world = worldtest::BuildQueryWorld(m_pGD.get(), CELL, 0);
        m_world.pOctree->SetLevelName("Levels\\Test\\Test");
        return *m_world.pOctree;
    }
    GameData& GD() { return *m_pGD; }
    // Valid only after Tree(), which creates the octree. Only x is given; Column uses it for z
    // too, so a test world must start at the same minimum on both axes.
    float TreeOrigin() const { return m_world.pOctree->vOrigin.x; }
    ~World() { gpOctree = nullptr; }

  private:
    // The four corners are numbered 0 at (x0, z0), 1 at (x0, z1), 2 at (x1, z0) and 3 at (x1, z1).
    // Each call adds its own vertices, so neighbouring quads share none.
    void Quad(float x0, float z0, float x1, float z1, float y, bool fUp)
    {
        GameData& gd = *m_pGD;
        const INT32 b = static_cast<INT32>(gd.m_pVertices.size());
        gd.m_pVertices.insert(gd.m_pVertices.end(),
                              {{x0, y, z0}, {x0, y, z1}, {x1, y, z0}, {x1, y, z1}});
        // Both tables cut the square along the diagonal 1-2. For the first, the edges 0-1 (+z) and
        // 0-2 (+x) have a cross product along +y; the second exchanges two corners of each
        // triangle, which turns it to -y.
        const std::array<std::array<INT32, 3>, 2> up = {{{0, 1, 2}, {2, 1, 3}}};
        const std::array<std::array<INT32, 3>, 2> down = {{{0, 2, 1}, {2, 3, 1}}};
        for (const auto& t : fUp ? up : down)
        {
            GDSurface s = {};
            for (int k = 0; k < 3; ++k)
                s.aiVertices[k] = b + t[k];
            s.iIndex = static_cast<INT32>(gd.m_pSurfaces.size());
            GameData::SetupSurface(&s, gd.m_pVertices.data());
            s.ulFlags |= 1; // projected along y
            gd.m_pSurfaces.push_back(s);
        }
    }

    // Must stay above m_world: members are destroyed in reverse order, and the world was built
    // from this data.
    std::unique_ptr<GameData> m_pGD;
    worldtest::QueryWorld m_world;
};

// A box-shaped prop frame.
GDPreProp BoxShape(const Vector3& lo, const Vector3& hi, UINT16 usFrame, UINT8 ubFlags = 0)
{
    GDPreProp pre;
    // The bits of k choose the corner: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is
    // therefore (hi.x, lo.y, hi.z).
    for (int k = 0; k < 8; ++k)
        pre.vertices.push_back({k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z});
    // Outward faces: -x, +x, -y, +y, -z, +z.
    const int quads[6][4] = {{0, 4, 2, 6}, {1, 3, 5, 7}, {0, 1, 4, 5},
                             {2, 6, 3, 7}, {0, 2, 1, 3}, {4, 5, 6, 7}};
    // The four corners of a row are in strip order, so the triangles (0, 1, 2) and (2, 1, 3) of
    // the row share a diagonal and face the same way. A row with two corners exchanged would face
    // inward.
    for (const auto& q : quads)
    {
        pre.AddTriangle(q[0], q[1], q[2]);
        pre.AddTriangle(q[2], q[1], q[3]);
    }
    pre.ComputeBounds();
    pre.usFrame = usFrame;
    pre.ubFlags = ubFlags;
    return pre;
}

// Fills only the name and the shapes. A name too long for the array is cut short and still
// terminated.
PathProp Prop(const char* zName, std::vector<GDPreProp> frames)
{
    PathProp prop;
    std::snprintf(prop.zName, sizeof(prop.zName), "%s", zName);
    prop.preProps = std::move(frames);
    return prop;
}

// Each test calls NewWorld, adds its floors, then calls Place, and only then asks NodeAt and
// Column, which need the finished placer and tree. m_level lives for the whole test and NewWorld
// does not clear it, so a test that places several times keeps using the same record.
class PlacementTest : public ::testing::Test
{
  protected:
    // Places the nodes of the world with these props; the stored pairs.
    const std::vector<UINT32>& Place(World& world, std::vector<PathProp> props = {},
                                     INT32 iDelete = 0)
    {
        // The world passed in must be the one NewWorld returned, because Column reads the origin
        // from m_pWorld. The reference returned below points into the placer's generator, so it
        // ends with the next Place or NewWorld.
        Octree& tree = world.Tree();
        m_pPlacer = std::make_unique<PathNodePlacer>(tree, world.GD(), SPACING, HEAD_ROOM);
        if (!props.empty())
            m_pPlacer->SetPathProps(std::move(props));
        EXPECT_TRUE(m_pPlacer->CreatePathNodes(m_level, iDelete));
        return m_pPlacer->Generator()->m_pulNodeHashArray;
    }
    // The stored flags of the node of a cell (index from the tree's corner)
    // at a floor height, 0 when none.
    UINT32 NodeAt(UINT32 x, UINT32 z, float flHeight) const
    {
        // The array holds a key and then the flags for each node, hence the step of two. A key
        // names only the column, so the level in the flags tells the floors of one column apart.
        // One level of difference is accepted, which allows for rounding of the height.
        const Pathing& p = *m_pPlacer->Generator();
        const UINT32 level = static_cast<UINT32>(p.LevelOf(flHeight));
        const std::vector<UINT32>& pairs = p.m_pulNodeHashArray;
        for (size_t i = 0; i + 1 < pairs.size(); i += 2)
            if (pairs[i] == PathNodeKey(x, z) &&
                std::abs(INT32(PathNodeLevel(pairs[i + 1])) - INT32(level)) <= 1)
                return pairs[i + 1];
        return 0;
    }
    // Column index of a world coordinate (both axes start at the same
    // minimum in these worlds).
    UINT32 Column(float x) const
    {
        // The cast drops the fraction, so every x inside a square gives the same column: 1240 past
        // the origin is 2.48 spacings and gives 2. x must not lie below the origin, as the result
        // is unsigned.
        return static_cast<UINT32>((x - m_pWorld->TreeOrigin()) / SPACING);
    }

    // A new world; the placer of the last one goes first.
    World& NewWorld()
    {
        // The placer was made from the old world's tree and data, so it cannot outlast them. On
        // the next line the new World is constructed before the old one is destroyed, and the old
        // destructor clears gpOctree. That is harmless only because a World builds its tree later,
        // in Tree().
        m_pPlacer.reset();
        m_pWorld = std::make_unique<World>();
        return *m_pWorld;
    }

    RecordingDisplay m_display;
    // Turns a fatal build error into a BuildFatal exception for the life of the fixture, which is
    // what the tests of the limits catch.
    BuildFatalThrows m_fatal;
    LevelRecord m_level;
    std::unique_ptr<World> m_pWorld;
    // Declared last so that it is destroyed first, before the world it refers to.
    std::unique_ptr<PathNodePlacer> m_pPlacer;
};

TEST_F(PlacementTest, AFlatFloorGetsANodeWhereverTheWholeSquareStandsOnIt)
{
    World& world = NewWorld();
    // Squares are 500 wide from -10: 8 x 8 of them lie on the floor.
    world.Floor(-10, -10, 4010, 4010, 0);
    const std::vector<UINT32>& pairs = Place(world);
    // Two values a node: 64 nodes give 128 entries. The floor is 4020 wide, so eight squares of
    // 500 fit on a side with 20 left over.
    EXPECT_EQ(pairs.size(), 2u * 64);
    EXPECT_NE(NodeAt(Column(240), Column(240), 0), 0u);
    EXPECT_EQ(NodeAt(Column(-260), Column(240), 0), 0u) << "half off the floor";
    EXPECT_NE(NodeAt(Column(1740), Column(1740), 0) & PN_CLEARANCE_MASK, 0u);
    // The same call also fills the automap data of the level record.
    EXPECT_FALSE(m_level.automapNodes.empty());
    EXPECT_EQ(m_level.fAutomapCellSize, 2000.0f);
}

TEST_F(PlacementTest, NoNodeStandsOverAPit)
{
    World& world = NewWorld();
    // A floor with a pit from 1500 to 2500 on both axes; node squares are
    // 500 wide from -10.
    world.Floor(-10, -10, 4010, 1500, 0);
    world.Floor(-10, 2500, 4010, 4010, 0);
    world.Floor(-10, 1500, 1500, 2500, 0);
    world.Floor(2500, 1500, 4010, 2500, 0);
    Place(world);
    // The square around 1740 runs from 1490 to 1990 and the one around z 2240 from 1990 to 2490,
    // so the node would stand over the hole.
    EXPECT_EQ(NodeAt(Column(1740), Column(2240), 0), 0u) << "over the pit";
    // This square starts at 2490, and the pit ends at 2500: 10 units without floor are enough to
    // refuse the node.
    EXPECT_EQ(NodeAt(Column(2740), Column(2240), 0), 0u) << "a corner over the pit";
    EXPECT_NE(NodeAt(Column(3240), Column(2240), 0), 0u) << "beside the pit";
    // Ends at 1490, 10 units short of the pit, so the whole square has floor under it.
    EXPECT_NE(NodeAt(Column(1240), Column(2240), 0), 0u) << "beside the pit";
}

TEST_F(PlacementTest, ACeilingInsideTheHeadRoomBoxBlocksTheNode)
{
    // The box reaches higher than HEAD_ROOM alone: a ceiling at 1300 still blocks with a head room
    // of 1000, while one at 1500 leaves the node.
    const std::pair<float, bool> cases[] = {{600.0f, false}, {1300.0f, false}, {1500.0f, true}};
    for (const auto& [flCeiling, fNode] : cases)
    {
        World& world = NewWorld();
        world.Floor(0, 0, 4000, 4000, 0);
        world.Ceiling(1000, 1000, 3000, 3000, flCeiling);
        Place(world);
        // Column 2250 lies under the ceiling, which covers 1000 to 3000. Column 250 lies outside
        // it and must keep its node in every case.
        EXPECT_EQ(NodeAt(Column(2250), Column(2250), 0) != 0, fNode) << flCeiling;
        EXPECT_NE(NodeAt(Column(250), Column(250), 0), 0u) << flCeiling;
    }
}

TEST_F(PlacementTest, EachFloorOfAColumnGetsANodeTopFloorFirst)
{
    World& world = NewWorld();
    world.Floor(0, 0, 4000, 4000, 0);
    // The upper floor covers only x below 2000, so column 750 has two floors. They are 3000 apart,
    // which leaves head room for the lower node.
    world.Floor(0, 0, 2000, 4000, 3000);
    const std::vector<UINT32>& pairs = Place(world);
    const UINT32 key = PathNodeKey(Column(750), Column(750));
    std::vector<UINT32> levels;
    // Collects the levels in stored order, since the order itself is under test.
    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
        if (pairs[i] == key)
            levels.push_back(PathNodeLevel(pairs[i + 1]));
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_GT(levels[0], levels[1]) << "the upper floor comes first";
    EXPECT_EQ(static_cast<INT32>(levels[0]), m_pPlacer->Generator()->LevelOf(3000.0f));
}

TEST_F(PlacementTest, AMovingPropInTheBoxMakesTheNodeConditionalOnTheFramesThatTouchIt)
{
    World& world = NewWorld();
    world.Floor(0, 0, 4000, 4000, 0);
    // A door panel across x 2000 to 2100 closed at frame 0, lifted away at
    // frame 9.
    std::vector<PathProp> props;
    // At frame 9 the panel hangs at 5000, far above the head room of a node on the ground, so only
    // frame 0 may appear in the stored frames.
    props.push_back(Prop("door", {BoxShape({2000, 0, 1000}, {2100, 1800, 3000}, 0),
                                  BoxShape({2000, 5000, 1000}, {2100, 5200, 3000}, 9)}));
    Place(world, std::move(props));
    const UINT32 node = NodeAt(Column(2050), Column(2250), 0);
    ASSERT_NE(node, 0u) << "a node the door can block is still made";
    EXPECT_NE(node & PRE_NODE_CONDITIONAL, 0u);
    // A node well away from the door stays unconditional, so the flag is set for each node and not
    // for the whole world.
    EXPECT_EQ(NodeAt(Column(750), Column(2250), 0) & PRE_NODE_CONDITIONAL, 0u);
    const PrePathing& gen = *m_pPlacer->Generator();
    ASSERT_EQ(gen.m_ulNumCondPaths, 1u);
    EXPECT_STREQ(gen.m_pCondPaths[0].name, "door");
    // One frame entry (frame 0) for the door, then the prop's end.
    EXPECT_EQ(gen.m_pusCondNodeFrames, (std::vector<UINT16>{0, 0, 0}));
    bool fFound = false;
    // Keys and values are parallel arrays, searched from entry 1. The door stands in the way of
    // this node, so its entry must carry the blocked bit.
    for (UINT32 n = 1; n < gen.m_ulNumCondNodes; ++n)
        if (gen.m_pulCondNodeKeys[n] == PathNodeKey(Column(2050), Column(2250)))
        {
            fFound = true;
            EXPECT_NE(gen.m_pulCondNodeValues[n] & COND_NODE_BLOCKED, 0u);
        }
    EXPECT_TRUE(fFound);
}

// A prop with the static flag removes the ground nodes it meets. The moving door of the test above
// leaves them in place and marks them conditional.
TEST_F(PlacementTest, APropThatNeverMovesBlocksTheNodesItFills)
{
    World& world = NewWorld();
    world.Floor(0, 0, 4000, 4000, 0);
    std::vector<PathProp> props;
    props.push_back(
        Prop("crate", {BoxShape({1000, 0, 1000}, {2000, 1500, 2000}, 0, PRE_PROP_STATIC)}));
    Place(world, std::move(props));
    EXPECT_EQ(NodeAt(Column(1250), Column(1250), 0), 0u) << "inside the crate";
    EXPECT_EQ(NodeAt(Column(750), Column(1250), 0), 0u) << "its box meets the crate";
    EXPECT_NE(NodeAt(Column(250), Column(250), 0), 0u);
    // Its top is a floor that the crate supports, blocked by nothing.
    const UINT32 top = NodeAt(Column(1250), Column(1250), 1500);
    // The column that has no node on the ground has one on the crate's top. It is conditional even
    // though the crate never moves, because a prop holds it up.
    EXPECT_NE(top & PRE_NODE_CONDITIONAL, 0u);
    const PrePathing& gen = *m_pPlacer->Generator();
    ASSERT_EQ(gen.m_ulNumCondPaths, 1u);
    for (UINT32 n = 1; n < gen.m_ulNumCondNodes; ++n)
        EXPECT_EQ(gen.m_pulCondNodeValues[n] & COND_NODE_BLOCKED, 0u) << n;
    // A prop that never moves stands the same at its last frame.
    EXPECT_EQ(gen.m_pusCondNodeFrames, (std::vector<UINT16>{0, 0, 0, 0}));
}

TEST_F(PlacementTest, ANodeOnAPropTopIsSupportedByTheProp)
{
    World& world = NewWorld();
    world.Floor(0, 0, 4000, 4000, 0);
    std::vector<PathProp> props;
    // The top of the lift is at 300 in frame 4 and at 2300 in frame 12. The test looks at the node
    // of the lower position.
    props.push_back(Prop("lift", {BoxShape({1000, 0, 1000}, {3000, 300, 3000}, 4),
                                  BoxShape({1000, 0, 1000}, {3000, 2300, 3000}, 12)}));
    Place(world, std::move(props));
    const UINT32 node = NodeAt(Column(2250), Column(2250), 300);
    ASSERT_NE(node, 0u);
    EXPECT_NE(node & PRE_NODE_CONDITIONAL, 0u);
    const PrePathing& gen = *m_pPlacer->Generator();
    ASSERT_EQ(gen.m_ulNumCondPaths, 1u);
    bool fSupport = false;
    // Ground and lift top share the column key, so the key alone does not prove support. An entry
    // of this column without the blocked bit does. The OR keeps a match found earlier in the loop.
    for (UINT32 n = 1; n < gen.m_ulNumCondNodes; ++n)
        fSupport =
            fSupport || (gen.m_pulCondNodeKeys[n] == PathNodeKey(Column(2250), Column(2250)) &&
                         (gen.m_pulCondNodeValues[n] & COND_NODE_BLOCKED) == 0);
    EXPECT_TRUE(fSupport);
}

TEST_F(PlacementTest, ThirtyPropsOnOneNodeEndTheCompileWithAMessage)
{
    World& world = NewWorld();
    world.Floor(0, 0, 4000, 4000, 0);
    std::vector<PathProp> props;
    // Thirty separate props, each one unit wide and one unit further along x, from 2100 to 2130.
    // All hang between 600 and 700, inside the head room of the same node, so they add up on it.
    for (int i = 0; i < 30; ++i)
        props.push_back(
            Prop("post", {BoxShape({2100.0f + i, 600, 2100}, {2101.0f + i, 700, 2101}, 0)}));
    try
    {
        Place(world, std::move(props));
        // Reached only when nothing was thrown. FAIL returns from the test and throws nothing
        // itself, so the handler below does not see it.
        FAIL() << "the limit was not enforced";
    }
    catch (const BuildFatal& e)
    {
        EXPECT_STREQ(e.what(), "PathNodeObstructed: Too many props affecting one pathnode.");
    }
}

// ---- prop shapes and motion -------------------------------------------------------------

// A transform object of one part: a unit triangle, with keys of 10 values.
LevelAnimObject OnePart(const std::vector<std::array<float, 10>>& keys, UINT8 ubMeshFlags = 0)
{
    LevelAnimObject object;
    object.ubTransforms = 1;
    LevelTransform t;
    LevelLODFrame frame;
    frame.mesh.ubFlags = ubMeshFlags;
    frame.mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    LevelFace face{};
    face.auiVertex[0] = 0;
    // The order 0, 2, 1 makes the triangle face up: the edges +z and +x have a cross product along
    // +y. The shape test relies on this when it expects the floor flag.
    face.auiVertex[1] = 2;
    face.auiVertex[2] = 1;
    frame.mesh.faces = {face};
    t.lod.frames.push_back(std::move(frame));
    t.path.ubKind = 2;
    // Counts keys, not values or bytes. Each key takes ten floats, so it adds 40 bytes to the
    // points.
    t.path.uiPointCount = static_cast<UINT32>(keys.size());
    for (const auto& key : keys)
        for (float f : key)
        {
            // The bits of each float are copied unchanged and written low byte first, so the
            // stored bytes are the same on a machine of either byte order.
            UINT32 bits;
            std::memcpy(&bits, &f, 4);
            UINT8 b[4];
            PutLE32(b, bits);
            t.path.points.insert(t.path.points.end(), b, b + 4);
        }
    object.transforms.push_back(std::move(t));
    return object;
}

// A key is a position, an angle in radians with its axis, and a scale for each axis. The defaults
// give no turn, the y axis and full size, so Key(x) is a plain shift along x.
std::array<float, 10> Key(float x, float angle = 0, float ax = 0, float ay = 1, float az = 0,
                          float scale = 1)
{
    return {x, 0, 0, angle, ax, ay, az, scale, scale, scale};
}

TEST(PropShapeTest, APartsMeshStandsAtItsKeyScaledTo500UnitsAMetre)
{
    // The mesh has an edge of one unit along x, so at key 0 its second vertex stands at 500. The
    // second key moves the part by 2, which is 1000 units, and turns it by half of pi.
    const LevelAnimObject object = OnePart({Key(0), Key(2, 1.5707964f)});
    GDPreProp at0 = BuildPreProp(object, 0);
    ASSERT_EQ(at0.vertices.size(), 3u);
    ASSERT_EQ(at0.surfaces.size(), 1u);
    EXPECT_FLOAT_EQ(at0.vertices[1].x, 500.0f);
    EXPECT_NE(at0.surfaces[0].ulFlags & GDS_FLOOR, 0u);
    // There are only two keys, so frame 7 ends up as key 1. The quarter turn about y takes +x to
    // -z, which puts the second vertex at (1000, 0, -500).
    GDPreProp at1 = BuildPreProp(object, 7); // lowered to the last key
    EXPECT_FLOAT_EQ(at1.vertices[0].x, 1000.0f);
    EXPECT_NEAR(at1.vertices[1].x, 1000.0f, 0.01f) << "turned a quarter about y";
    EXPECT_NEAR(at1.vertices[1].z, -500.0f, 0.01f);
    // The first box surrounds that turned vertex. The second lies where the part stood at frame 0
    // and must be missed, which shows that the touch test uses the moved vertices.
    EXPECT_TRUE(at1.TouchesBox({900, -10, -600}, {1100, 10, -400}));
    EXPECT_FALSE(at1.TouchesBox({0, -10, 0}, {100, 10, 100}));
}

TEST(PropShapeTest, AMeshWithVertexFramesCannotCollide)
{
    RecordingDisplay display;
    BuildFatalThrows fatal;
    // The mesh is the same as in the other tests; the flag 0x1 alone makes it unfit for collision.
    EXPECT_THROW(BuildPreProp(OnePart({Key(0)}, 0x1), 0), BuildFatal);
}

TEST(PropShapeTest, AnAnimationMovesByHalfAUnitOrByATurn)
{
    struct MoveCase
    {
        const char* zWhat;
        std::array<float, 10> a, b;
        bool fMoves;
    };
    // The limit on movement is strict: a shift of exactly 0.5 in key units counts as standing
    // still and 0.51 as moving. A change of 0.02 in the scale of a single axis already counts.
    const MoveCase cases[] = {
        {"standing still", Key(1), Key(1), false},
        {"0.5 along x", Key(1), Key(1.5f), false},
        {"0.51 along x", Key(1), Key(1.51f), true},
        {"scaled", Key(1, 0, 0, 1, 0, 1), Key(1, 0, 0, 1, 0, 1.02f), true},
        {"turned about y", Key(1, 0.0f), Key(1, 0.5f), true},
        {"turned, the angles summing to a quarter, axes cancelling", Key(1, 0.7f, 0, 1, 0),
         Key(1, 0.87f, 0, -1, 0), false},
    };
    for (const MoveCase& c : cases)
    {
        const LevelAnimObject object = OnePart({c.a, c.b});
        EXPECT_EQ(PropAnimationMoves(object, 0, 1), c.fMoves) << c.zWhat;
        // A frame number past the end is lowered to the last key, which is 1 here, so both calls
        // must agree.
        EXPECT_EQ(PropAnimationMoves(object, 0, 0xFFFFFFFF), c.fMoves)
            << c.zWhat << " (last frame)";
    }
}

LevelProp EditorProp(const char* zName, LevelAnimObject object, bool fCollidable,
                     std::vector<UINT16> segments = {})
{
    LevelProp prop;
    std::snprintf(prop.zName, sizeof(prop.zName), "%s", zName);
    // The collidable flag is bit 0 of a field declared as float. The bits are copied in, because
    // assigning 1.0f would store a different pattern.
    UINT32 bits = fCollidable ? 1u : 0u;
    std::memcpy(&prop.fValue6, &bits, 4);
    prop.animObject = std::move(object);
    prop.ubSegmentCount = static_cast<UINT8>(segments.size());
    for (UINT16 s : segments)
    {
        // A segment takes four bytes: the frame number in the first two, low byte first, and zeros
        // in the rest.
        UINT8 b[4] = {};
        PutLE16(b, s);
        prop.segments.insert(prop.segments.end(), b, b + 4);
    }
    return prop;
}

TEST_F(PlacementTest, PathPropsComeFromTheLevelsPropsByTheirAnimation)
{
    World& world = NewWorld();
    world.Floor(0, 0, 4000, 4000, 0);
    m_level.props.push_back(EditorProp("ignored", OnePart({Key(0), Key(3)}), false));
    m_level.props.push_back(EditorProp("door", OnePart({Key(0), Key(1), Key(3)}), true));
    m_level.props.push_back(EditorProp("statue", OnePart({Key(0), Key(0)}), true));
    m_level.props.push_back(EditorProp("lift", OnePart({Key(0), Key(1), Key(2)}), true, {2, 0}));
    Octree& tree = world.Tree();
    PathNodePlacer placer(tree, world.GD(), SPACING, HEAD_ROOM);
    placer.CreatePathProps(m_level);
    const std::vector<PathProp>& props = placer.PathProps();
    // A prop that cannot collide keeps an empty entry, so path props and level props have the same
    // indices.
    ASSERT_EQ(props.size(), 4u);
    EXPECT_EQ(props[0].usCount, 0u);
    EXPECT_STREQ(props[0].zName, "");
    // Without segments a moving prop gets two shapes, one for its first frame and one for its
    // last. Three keys give the frames 0 and 2, and the middle key is left out.
    ASSERT_EQ(props[1].preProps.size(), 2u);
    EXPECT_EQ(props[1].preProps[0].usFrame, 0u);
    EXPECT_EQ(props[1].preProps[1].usFrame, 2u);
    // Both keys are equal, so one shape is enough. It is marked static and keeps the last frame,
    // 1, as its second frame.
    ASSERT_EQ(props[2].preProps.size(), 1u);
    EXPECT_EQ(props[2].preProps[0].ubFlags & PRE_PROP_STATIC, PRE_PROP_STATIC);
    EXPECT_EQ(props[2].preProps[0].usSecondFrame, 1u);
    ASSERT_EQ(props[3].preProps.size(), 2u);
    // With segments the listed frames are used in the order given, so frame 2 comes before frame
    // 0.
    EXPECT_EQ(props[3].preProps[0].usFrame, 2u);
    EXPECT_EQ(props[3].preProps[1].usFrame, 0u);
    // usFirst is a running count of the shapes of the props before: the door has two, so the
    // statue starts at 2; the statue has one, so the lift starts at 3.
    EXPECT_EQ(props[1].usFirst, 0u);
    EXPECT_EQ(props[2].usFirst, 2u);
    EXPECT_EQ(props[3].usFirst, 3u);
}

TEST_F(PlacementTest, ASegmentFramePastTheAnimationEndsTheCompile)
{
    World& world = NewWorld();
    world.Floor(0, 0, 4000, 4000, 0);
    // Three keys make the frames 0 to 2, so 3 is the first number out of range.
    m_level.props.push_back(EditorProp("lift", OnePart({Key(0), Key(1), Key(2)}), true, {3}));
    Octree& tree = world.Tree();
    PathNodePlacer placer(tree, world.GD(), SPACING, HEAD_ROOM);
    try
    {
        placer.CreatePathProps(m_level);
        FAIL() << "no error";
    }
    catch (const BuildFatal& e)
    {
        EXPECT_STREQ(e.what(), "lift Prop Error:Segment frame number 3 is out of range");
    }
}
} // namespace

namespace
{
TEST_F(PlacementTest, APropNumberThatNoPathPropHoldsEndsTheCompile)
{
    World& world = NewWorld();
    world.Floor(0, 0, 4000, 4000, 0);
    Octree& tree = world.Tree();
    PathNodePlacer placer(tree, world.GD(), SPACING, HEAD_ROOM);
    placer.SetPathProps({Prop("door", {BoxShape({0, 0, 0}, {1, 1, 1}, 0)})});
    CondNodeMap map;
    // Supports and Blocks hold shape numbers counted over all props. The door has one shape, so 0
    // is the only valid number and this call succeeds.
    placer.Supports() = {0};
    EXPECT_TRUE(placer.InsertConditionalNodes(map, PathNodeKey(1, 2), 7));
    EXPECT_EQ(map[CondNodeMapKey(0, 1)].size(), 1u);
    // One past the last shape: no prop holds the number 1, so the lookup must end the compile and
    // not simply skip it.
    placer.Blocks() = {1};
    try
    {
        placer.InsertConditionalNodes(map, PathNodeKey(1, 2), 7);
        FAIL() << "no error";
    }
    catch (const BuildFatal& e)
    {
        EXPECT_STREQ(e.what(), "Could not find prop and frame for conditional node.");
    }
}
} // namespace

namespace
{
TEST_F(PlacementTest, ASpacingThatLeavesTooManyColumnsForTheCellKeysEndsTheCompile)
{
    // The tree is a few thousand units wide: 0.05 leaves over 65536 columns.
    struct SpacingCase
    {
        float flSpacing;
        bool fRefused;
    };
    // The floor is 4000 wide, so a spacing of 0.05 needs at least 80000 columns. Zero and negative
    // spacings give no usable count and are refused with the same message. The normal spacing
    // shows that the check lets a valid one through.
    for (const SpacingCase& c : {SpacingCase{0.0f, true}, SpacingCase{-500.0f, true},
                                 SpacingCase{0.05f, true}, SpacingCase{SPACING, false}})
    {
        SCOPED_TRACE(c.flSpacing);
        World& world = NewWorld();
        world.Floor(0, 0, 4000, 4000, 0);
        Octree& tree = world.Tree();
        PathNodePlacer placer(tree, world.GD(), c.flSpacing, HEAD_ROOM);
        try
        {
            // The EXPECT macros do not throw, so a case that is accepted goes on to the next line
            // and a refused one lands in the handler. Each path checks fRefused against its own
            // outcome.
            EXPECT_TRUE(placer.CreatePathNodes(m_level, 0));
            EXPECT_FALSE(c.fRefused);
        }
        catch (const BuildFatal& e)
        {
            EXPECT_TRUE(c.fRefused);
            // Only part of the message is compared here, unlike in the other tests of limits.
            EXPECT_NE(std::string(e.what()).find("at most 65536 path node columns a side"),
                      std::string::npos)
                << e.what();
        }
    }
}

TEST_F(PlacementTest, MoreShapesThanTheirSixteenBitNumbersEndTheCompile)
{
    World& world = NewWorld();
    world.Floor(0, 0, 4000, 4000, 0);
    Octree& tree = world.Tree();
    PathNodePlacer placer(tree, world.GD(), SPACING, HEAD_ROOM);
    // The first prop alone holds 65535 shapes, which is exactly the limit, and the second adds one
    // more. The test thus shows that the total over all props is checked. Default shapes without
    // geometry are enough, since only their number matters.
    std::vector<PathProp> props(2);
    props[0].preProps.resize(0xFFFF);
    props[1].preProps.resize(1);
    try
    {
        placer.SetPathProps(std::move(props));
        FAIL() << "the limit was not enforced";
    }
    catch (const BuildFatal& e)
    {
        EXPECT_STREQ(e.what(), "Too many prop shapes for the path nodes: at most 65535.\n");
    }
}
} // namespace
