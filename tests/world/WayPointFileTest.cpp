// The waypoint file: the three versions it is read in, the compaction and
// version-2 form it is written in, and the files it refuses.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "WayPointWorld.h"
#include "WorldTestSupport.h"
#include "fixtures/ServiceFakes.h"
#include "platform/DebugOutput.h"

namespace
{
using namespace worldtest;

// Builds small waypoint files byte by byte, lets a Pathing read them inside a WayPointWorld, and
// checks both the loaded graph and the bytes written back. The fixture supplies the game
// directory, the service fakes and a list that catches debug output. Where a file is loaded, it is
// written to the directory before ReadWayPoints; WriteWayPoints then runs by hand or when the
// world leaves its scope. The braces around a world therefore matter: code after them sees the
// file as unloading left it. Counts include record 0, which stands for "none", so three waypoints
// give a count of 4.
constexpr UINT32 ALL = LINK_EDITOR_DEFAULT;
constexpr UINT16 CLASS3 = 3 << WP_RADIUS_SHIFT;

void Collect(const char* zLine, void* pContext)
{
    // The context is the address of the fixture's lines, handed over in SetUp; a sink registered
    // with another context type would break this cast.
    static_cast<std::vector<std::string>*>(pContext)->push_back(zLine);
}

class WayPointFile : public ::testing::Test
{
  protected:
    void SetUp() override { SetDebugOutputSink(Collect, &lines); }
    // A test's worlds are locals and are gone by now, so messages from their unloading are still
    // caught. The sink must be cleared before lines is destroyed, or later output would reach a
    // dead vector.
    void TearDown() override { SetDebugOutputSink(nullptr, nullptr); }

    // The set's waypoints as (flags, first link, x) and links as (flags,
    // from, to, next).
    std::vector<std::vector<double>> Records(const Pathing& p)
    {
        // Waypoint rows come first, then link rows, both without record 0. With three waypoints,
        // waypoint 2 is row 1 and link 3 is row 3 + 2 = 5. In a waypoint row column 1 holds the
        // flags; in a link row column 0 does. The last visit is left out, so it needs its own
        // check.
        std::vector<std::vector<double>> r;
        for (UINT32 i = 1; i < p.m_ulNumWayPoints; ++i)
        {
            const WayPoint& w = p.m_pWayPoints[i];
            r.push_back({double(w.usNumber), double(w.usFlags), double(w.usFirstLink),
                         w.vPosition.x, w.vPosition.y, w.vPosition.z});
        }
        for (UINT32 j = 1; j < p.m_ulNumWayPtLinks; ++j)
        {
            const WayPtLink& k = p.m_pWayPtLinks[j];
            r.push_back(
                {double(k.ulFlags), double(k.usFrom), double(k.usTo), k.flCost, double(k.usNext)});
        }
        return r;
    }

    GameDirectory dir;
    fixtures::ServiceFakes fakes;
    std::vector<std::string> lines;
};

// Three waypoints in a row, 1 <-> 2 -> 3 -> 2; waypoint 2 stands on a cell
// that touches a conditional.
std::vector<WptPoint> RowPoints(UINT16 usFlags2 = CLASS3)
{
    // Fields are flags, first link and position. Waypoint 3 has radius class 0 on purpose, to show
    // the conversion on reading; the others have class 3, which stays as it is.
    return {{CLASS3, 1, {150, 0, 150}}, {usFlags2, 2, {550, 0, 150}}, {0, 4, {950, 0, 150}}};
}
std::vector<WptLink> RowLinks()
{
    // Fields are flags, from, to, cost and next link. Waypoint 2 is the only one with two links:
    // its list starts at link 2, whose next is 3, and link 3 ends it with 0.
    return {{ALL, 1, 2, 400, 0},
            {ALL, 2, 1, 400, 3},
            {ALL | LINK_BLOCKED, 2, 3, 400, 0},
            {ALL, 3, 2, 400, 0}};
}
} // namespace

TEST_F(WayPointFile, EveryVersionReadsTheSameGraph)
{
    for (UINT32 ulVersion : {1u, 2u, 3u})
    {
        SCOPED_TRACE(ulVersion);
        WayPointWorld world(12, 100, {});
        dir.Write("wpworld.WPT", WptFile(ulVersion, RowPoints(), RowLinks(), 77));
        ASSERT_TRUE(world.P().ReadWayPoints());
        const Pathing& p = world.P();
        EXPECT_EQ(p.m_ulNumWayPoints, 4u);
        // Four links plus record 0.
        EXPECT_EQ(p.m_ulNumWayPtLinks, 5u);
        EXPECT_EQ(p.m_ulWayPtReserved, 77u);
        EXPECT_TRUE(p.m_fWayPtsLoaded);
        // Radius class 0 in the file reads as class 2.
        EXPECT_EQ(p.m_pWayPoints[3].usFlags & WP_RADIUS_MASK, 2 << WP_RADIUS_SHIFT);
        EXPECT_FLOAT_EQ(p.WayPointHalfWidth(3), 1000.0f);
        EXPECT_FLOAT_EQ(p.m_pWayPoints[2].vPosition.x, 550.0f);
        // Version 1 has no from field: it comes from the list that holds the link.
        EXPECT_EQ(p.m_pWayPtLinks[3].usFrom, 2);
        EXPECT_EQ(p.m_pWayPtLinks[3].usTo, 3);
        EXPECT_EQ(p.m_pWayPtLinks[2].usNext, 3);
        EXPECT_EQ(p.FindLink(2, 3), 3);
        // 0 is the answer for "no such link": waypoint 1 leads to 3 only by way of 2.
        EXPECT_EQ(p.FindLink(1, 3), 0);
        // Capacities are the next hundred; the open list holds at least 2000.
        EXPECT_EQ(p.m_pWayPoints.size(), 100u);
        EXPECT_EQ(p.m_pOpenList.pHeap->maxheapsize, 2000);
        // Every waypoint is in the octree's index under its number.
        EXPECT_EQ(world.IndexedWayPoints({0, -10, 0}, {1199, 10, 1199}),
                  (std::vector<UINT32>{1, 2, 3}));
    }
}

TEST_F(WayPointFile, OlderVersionsRecomputeConditionalsNewerKeepThem)
{
    struct Case
    {
        UINT32 ulVersion;
        UINT16 usStoredFlags; // of waypoint 2, which stands on a conditional cell
        bool fConditional;
    };
    // Waypoint 2 stands on the conditional cell in all four cases. Versions 1 and 2 must find that
    // out from the node; version 3 must repeat the stored bit, even where the node says otherwise,
    // as in the third case.
    const Case cases[] = {{1, CLASS3, true},
                          {2, CLASS3, true},
                          {3, CLASS3, false},
                          {3, UINT16(CLASS3 | WP_CONDITIONAL), true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ulVersion);
        WayPointWorld world(12, 100, {});
        // With 100-unit cells, waypoint 2 at (550, 150) falls in cell (5, 1).
        world.P().AddNode(PathNodeKey(5, 1), 1 | PN_TOUCHES_CONDITIONAL);
        dir.Write("wpworld.WPT", WptFile(c.ulVersion, RowPoints(c.usStoredFlags), RowLinks()));
        ASSERT_TRUE(world.P().ReadWayPoints());
        const Pathing& p = world.P();
        EXPECT_EQ((p.m_pWayPoints[2].usFlags & WP_CONDITIONAL) != 0, c.fConditional);
        EXPECT_FALSE(p.m_pWayPoints[1].usFlags & WP_CONDITIONAL);
        if (c.ulVersion < 3)
        {
            // Links that touch a conditional waypoint become conditional.
            EXPECT_TRUE(p.m_pWayPtLinks[1].ulFlags & LINK_CONDITIONAL);
            EXPECT_TRUE(p.m_pWayPtLinks[4].ulFlags & LINK_CONDITIONAL);
        }
        else
            EXPECT_FALSE(p.m_pWayPtLinks[1].ulFlags & LINK_CONDITIONAL);
    }
}

TEST_F(WayPointFile, AWalkOverABlockedNodeMakesTheLinkConditional)
{
    WayPointWorld world(12, 100, {});
    // Found before the cell's open node, which lets the walk go on.
    world.P().AddNode(PathNodeKey(3, 1), 1 | PN_BLOCKED);
    dir.Write("wpworld.WPT", WptFile(2, RowPoints(), RowLinks()));
    ASSERT_TRUE(world.P().ReadWayPoints());
    EXPECT_TRUE(world.P().m_pWayPtLinks[1].ulFlags & LINK_CONDITIONAL);  // 1 -> 2 crosses it
    EXPECT_FALSE(world.P().m_pWayPtLinks[4].ulFlags & LINK_CONDITIONAL); // 3 -> 2 does not
}

TEST_F(WayPointFile, WritingStoresVersionTwoWithoutRunTimeState)
{
    WayPointWorld world(12, 100, {});
    dir.Write("wpworld.WPT", WptFile(3, RowPoints(), RowLinks(), 9));
    ASSERT_TRUE(world.P().ReadWayPoints());
    Pathing& p = world.P();
    p.m_pWayPoints[2].usFlags |= WP_CLOSED;
    p.m_pWayPoints[1].ulLastVisit = 1234;
    // Taken after the closed bit is set and before writing, so it holds the run-time bits that the
    // file must lose; the expected rows are corrected for them below.
    const auto before = Records(p);
    ASSERT_TRUE(p.WriteWayPoints(false));

    const std::vector<UINT8> bytes = dir.Read("wpworld.WPT");
    // A 16-byte header, 16 bytes for each of 4 waypoint records and 14 for each of 5 link records:
    // 16 + 64 + 70 = 150. Record 0 of both kinds is stored as well.
    ASSERT_EQ(bytes.size(), 16u + 4 * 16 + 5 * 14);
    EXPECT_EQ(GetLE32(bytes.data()), 2u);
    EXPECT_EQ(GetLE32(bytes.data() + 4), 9u);
    EXPECT_EQ(GetLE16(bytes.data() + 16 + 2 * 16), CLASS3);   // closed bit dropped
    EXPECT_EQ(GetLE32(bytes.data() + 16 + 64 + 3 * 14), ALL); // blocked bit dropped

    WayPointWorld again(12, 100, {});
    ASSERT_TRUE(again.P().ReadWayPoints());
    auto after = Records(again.P());
    auto expected = before;
    // Apart from the closed bit of waypoint 2 and the blocked bit of link 3, everything must
    // survive, including numbers, costs and the order of the link lists.
    expected[1][1] = CLASS3;
    expected[3 + 2][0] = ALL;
    EXPECT_EQ(after, expected);
    EXPECT_EQ(again.P().m_pWayPoints[1].ulLastVisit, 0u);
}

TEST_F(WayPointFile, CompactionDropsDeadEndsAndRenumbers)
{
    WayPointWorld world(40, 100, {});
    Pathing& p = world.P();
    fakes.mainScreen.onMGSDeveloperMode = [] { return true; };
    const UINT16 a = p.AddWayPoint({150, 0, 150}, 0);
    const UINT16 dead = p.AddWayPoint({550, 0, 150}, 0); // only incoming links
    const UINT16 b = p.AddWayPoint({950, 0, 150}, 0);
    const UINT16 lonely = p.AddWayPoint({1350, 0, 150}, 0); // no links at all
    const UINT16 c = p.AddWayPoint({1750, 0, 150}, 0);
    // The links into the dead end are added first and fifth, so the survivors cannot simply keep
    // their old numbers and their list entries have to be rewritten.
    p.AddWayPtLink(a, dead, ALL);
    p.AddWayPtLink(a, b, ALL);
    p.AddWayPtLink(b, c, ALL | LINK_THROUGH_DOOR);
    p.AddWayPtLink(c, b, ALL);
    p.AddWayPtLink(b, dead, ALL);
    p.AddWayPtLink(b, a, ALL);
    (void)lonely;
    p.CompactWayPoints();

    // Five waypoints less the dead end and the isolated one leave 3, plus record 0. The old
    // numbers 1, 3 and 5 become 1, 2 and 3.
    ASSERT_EQ(p.m_ulNumWayPoints, 4u);
    EXPECT_FLOAT_EQ(p.m_pWayPoints[2].vPosition.x, 950.0f);
    EXPECT_FLOAT_EQ(p.m_pWayPoints[3].vPosition.x, 1750.0f);
    EXPECT_EQ(p.m_pWayPoints[3].usNumber, 3);
    ASSERT_EQ(p.m_ulNumWayPtLinks, 5u); // the two links into the dead end are gone
    EXPECT_NE(p.FindLink(1, 2), 0);
    EXPECT_NE(p.FindLink(2, 3), 0);
    EXPECT_NE(p.FindLink(3, 2), 0);
    EXPECT_NE(p.FindLink(2, 1), 0);
    EXPECT_TRUE(p.m_pWayPtLinks[p.FindLink(2, 3)].ulFlags & LINK_THROUGH_DOOR);
    // Looks each link up through the list of its from waypoint. A first link or next field still
    // holding an old number would give another link or 0.
    for (UINT32 j = 1; j < p.m_ulNumWayPtLinks; ++j)
        EXPECT_EQ(p.FindLink(p.m_pWayPtLinks[j].usFrom, p.m_pWayPtLinks[j].usTo), j);
    // The index follows the new numbers.
    EXPECT_EQ(world.IndexedWayPoints({0, -10, 0}, {3999, 10, 3999}),
              (std::vector<UINT32>{1, 2, 3}));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Deleting Dead End WayPt at (550.0, 0.0, 150.0)"), std::string::npos);
    EXPECT_NE(lines[1].find("Deleting Isolated WayPt at (1350.0, 0.0, 150.0)"), std::string::npos);
}

TEST_F(WayPointFile, TheFileIsRewrittenOnlyWhenItChanges)
{
    namespace fs = std::filesystem;
    const fs::path file = dir.Dir().Path() / "wpworld.WPT";
    {
        WayPointWorld world(12, 100, {});
        dir.Write("wpworld.WPT", WptFile(2, RowPoints(), RowLinks()));
        ASSERT_TRUE(world.P().ReadWayPoints());
        // Radius class 0 read as 2 changes the stored bytes once.
        EXPECT_TRUE(world.P().WriteWayPoints(false));
    }
    // Setting the time back a full day makes any rewrite visible, however coarse the file system's
    // time stamps are.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(file, old);
    const std::vector<UINT8> stored = dir.Read("wpworld.WPT");
    {
        WayPointWorld world(12, 100, {}); // unloaded by the octree's destructor
        // The first write already stored class 2 for waypoint 3, so this load has nothing to
        // convert and unloading finds nothing to save.
        ASSERT_TRUE(world.P().ReadWayPoints());
    }
    EXPECT_EQ(fs::last_write_time(file), old);
    EXPECT_EQ(dir.Read("wpworld.WPT"), stored);
    EXPECT_FALSE(fs::exists(dir.Dir().Path() / "wpworld.WPT.tmp"));
}

TEST_F(WayPointFile, ASetWithoutWaypointsEmptiesTheFileButCreatesNone)
{
    {
        WayPointWorld world(12, 100, {});
        dir.Write("wpworld.WPT", WptFile(2, RowPoints(), RowLinks()));
        ASSERT_TRUE(world.P().ReadWayPoints());
        for (UINT32 i = 1; i < world.P().m_ulNumWayPoints; ++i)
            world.P().m_pWayPoints[i].usFirstLink = 0; // every waypoint a dead end
        // False means that no set was stored, not that the file was left alone: here it has just
        // been emptied.
        EXPECT_FALSE(world.P().WriteWayPoints(false));
        EXPECT_TRUE(dir.Read("wpworld.WPT").empty());
        // Only record 0 is left. A refused file gives 0 instead, because nothing was loaded at
        // all.
        EXPECT_EQ(world.P().m_ulNumWayPoints, 1u);
    }
    {
        WayPointWorld world(12, 100, {}, "other");
        world.P().AddWayPoint({150, 0, 150}, 0); // loaded, but no link
        EXPECT_FALSE(world.P().WriteWayPoints(false));
        // With no earlier file to empty, an empty set leaves the directory as it was.
        EXPECT_FALSE(std::filesystem::exists(dir.Dir().Path() / "other.WPT"));
    }
    // An empty file reads as a level without waypoints, silently.
    WayPointWorld world(12, 100, {});
    // Drops whatever the worlds above reported, so that only this read is judged.
    lines.clear();
    EXPECT_FALSE(world.P().ReadWayPoints());
    EXPECT_TRUE(lines.empty());
}

TEST_F(WayPointFile, UnsoundFilesAreRefusedAndLeftAlone)
{
    auto base = [] { return WptFile(2, RowPoints(), RowLinks()); };
    auto patched = [&](size_t at, UINT32 value, bool f16)
    {
        std::vector<UINT8> b = base();
        if (f16)
            PutLE16(b.data() + at, UINT16(value));
        else
            PutLE32(b.data() + at, value);
        return b;
    };
    // Offset of link record 0: header plus four waypoint records, 80 bytes. Link 1 starts at LINKS
    // + 14, with to at +6, cost at +8 and next at +12.
    const size_t LINKS = 16 + 4 * 16;
    struct Case
    {
        const char* zName;
        std::vector<UINT8> bytes;
        const char* zReason;
    };
    std::vector<UINT8> cut = base();
    cut.resize(cut.size() - 1);
    const std::vector<UINT8> whole = base();
    const std::vector<UINT8> shortHeader(whole.begin(), whole.begin() + 10);
    std::vector<UINT8> nanPosition = base();
    // Skips the header, record 0 and the flags and first link of waypoint 1, which leads to its x
    // at byte 36. The value is a NaN in IEEE single precision.
    PutLE32(nanPosition.data() + 16 + 16 + 4, 0x7FC00000);
    // Index cases use values just past the end or close to it: waypoints run to 3 and links to 4,
    // so target 4 and next 5 are out of range. The loop case makes link 1 its own successor. Both
    // oversized counts also ask for more bytes than the file has, yet must be reported as bad
    // counts, so the counts are checked before the length.
    const Case cases[] = {
        {"version 0", patched(0, 0, false), "bad version"},
        {"no record 0", patched(8, 0, false), "bad waypoint or link count"},
        {"too many waypoints", patched(8, 70000, false), "bad waypoint or link count"},
        {"huge link count", patched(12, 0xFFFFFFF0u, false), "bad waypoint or link count"},
        {"cut short", cut, "shorter than its counts"},
        {"short header", shortHeader, "cut short"},
        {"first link", patched(16 + 16 + 2, 9, true), "first link out of range"},
        {"target", patched(LINKS + 14 + 6, 4, true), "link index out of range"},
        {"next", patched(LINKS + 14 + 12, 5, true), "link index out of range"},
        {"loop", patched(LINKS + 14 + 12, 1, true), "loops or is shared"},
        {"negative cost", patched(LINKS + 14 + 8, 0xBF800000u, false), "bad link cost"},
        {"position", nanPosition, "bad waypoint position"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zName);
        lines.clear();
        dir.Write("wpworld.WPT", c.bytes);
        {
            WayPointWorld world(12, 100, {});
            EXPECT_FALSE(world.P().ReadWayPoints());
            EXPECT_EQ(world.P().m_ulNumWayPoints, 0u);
            EXPECT_FALSE(world.P().m_fWayPtsLoaded);
            EXPECT_FALSE(world.P().WriteWayPoints(false));
            // Nor does the editor's write command empty it.
            EXPECT_FALSE(world.P().WriteWayPoints(true));
            // Exactly one line: the read gives its reason once, and the two refused writes add
            // nothing.
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find("wpworld.WPT not loaded"), std::string::npos);
            EXPECT_NE(lines[0].find(c.zReason), std::string::npos) << lines[0];
        }
        // Checked after the world's scope has closed, since unloading is one more chance to
        // overwrite the file.
        EXPECT_EQ(dir.Read("wpworld.WPT"), c.bytes); // not rewritten at unload
    }
}

TEST_F(WayPointFile, WaypointsFarOutsideTheGridLoadAndStandOnNoNode)
{
    // Finite positions far beyond any cell, as a damaged editor file may
    // hold: their conditions are recomputed without a node under them.
    std::vector<WptPoint> points = RowPoints();
    // Converting a float this large to an integer is undefined in C++, so a cell number may be
    // computed only after a range check. Version 1 is used below because it forces the conditions
    // to be recomputed.
    points[0].position = {-1.66e33f, 0, 150};
    points[2].position = {950, 3e38f, -7e20f};
    WayPointWorld world(12, 100, {});
    world.P().AddNode(PathNodeKey(5, 1), 1 | PN_TOUCHES_CONDITIONAL);
    dir.Write("wpworld.WPT", WptFile(1, points, RowLinks()));
    ASSERT_TRUE(world.P().ReadWayPoints());
    EXPECT_FALSE(world.P().m_pWayPoints[1].usFlags & WP_CONDITIONAL);
    // The ordinary waypoint between the two distant ones must still find its node.
    EXPECT_TRUE(world.P().m_pWayPoints[2].usFlags & WP_CONDITIONAL);
    EXPECT_FALSE(world.P().m_pWayPoints[3].usFlags & WP_CONDITIONAL);
    EXPECT_EQ(world.P().FindNearestWayPoint(points[0].position, true), 0);
}

TEST_F(WayPointFile, ASetBeyondSixteenBitNumbersIsNotWritten)
{
    WayPointWorld world(12, 100, {});
    Pathing& p = world.P();
    const UINT16 a = p.AddWayPoint({150, 0, 150}, 0), b = p.AddWayPoint({550, 0, 150}, 0);
    p.AddWayPtLink(a, b, ALL);
    p.AddWayPtLink(b, a, ALL);
    const UINT32 ulCount = p.m_ulNumWayPoints;
    // The first count that a UINT16 cannot hold. The array is not grown to match, so the refusal
    // has to come before anything walks the records.
    p.m_ulNumWayPoints = 65536;
    EXPECT_FALSE(p.WriteWayPoints(true));
    EXPECT_FALSE(dir.Dir().Exists("wpworld.WPT"));
    // The world is unloaded at the end of the test and uses the count again, so the real one must
    // be back by then.
    p.m_ulNumWayPoints = ulCount;
}

TEST_F(WayPointFile, ALevelWithoutPathNodesReadsNoWaypoints)
{
    Pathing p;
    p.Init(0, 100, 300, 0, 0, 0, 1000, 1000, 1000, "wpworld");
    // The file itself is sound, so the refusal below can come only from the level having no path
    // nodes.
    dir.Write("wpworld.WPT", WptFile(2, RowPoints(), RowLinks()));
    EXPECT_FALSE(p.ReadWayPoints());
    EXPECT_EQ(p.m_ulNumWayPoints, 0u);
}

TEST_F(WayPointFile, UnloadingTheLevelWritesAChangedSetBack)
{
    dir.Write("wpworld.WPT", WptFile(3, RowPoints(), RowLinks()));
    {
        WayPointWorld world(12, 100, {});
        ASSERT_TRUE(world.P().ReadWayPoints());
        const UINT16 w = world.P().AddWayPoint({950, 0, 950}, 0);
        // The outgoing link keeps the new waypoint through compaction, although nothing leads to
        // it; without the link it would be dropped and the counts would not grow.
        world.P().AddWayPtLink(w, 1, ALL);
    } // the octree goes, and with it the planner
    const std::vector<UINT8> bytes = dir.Read("wpworld.WPT");
    ASSERT_GE(bytes.size(), 16u);
    EXPECT_EQ(GetLE32(bytes.data()), 2u);
    // Three waypoints read, one added, plus record 0; likewise four links, one added, plus record
    // 0 make 6. The version is 2 although version 3 was read.
    EXPECT_EQ(GetLE32(bytes.data() + 8), 5u);
    EXPECT_EQ(GetLE32(bytes.data() + 12), 6u);
}
