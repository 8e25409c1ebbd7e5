// The waypoint editor driven through its dialogs by a scripted key queue:
// placing, linking, auto-linking, deleting, teleportal links and writing
// the waypoint file, and the octree commands that reach it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "PathEditorSupport.h"
#include "WayPointWorld.h"
#include "WorldTestSupport.h"
#include "sr/srCore.h"

namespace
{
using namespace worldtest;

constexpr float CELL = 500;
// Radius class 2 in its place within the waypoint flags. It is also what a new waypoint gets when
// its flag dialog is accepted unchanged, which the placing test relies on.
constexpr UINT16 CLASS2 = 2 << WP_RADIUS_SHIFT;
constexpr ScriptKey K_ENTER{ENTER}, K_ESC{ESC};

// The cast through UINT8 keeps a char with its high bit set from being sign-extended into a large
// key code. Shift travels separately, so K('A') alone stands for the unshifted key.
ScriptKey K(char c, bool fShift = false)
{
    return {UINT32(UINT8(c)), fShift};
}

// Each test queues the keys first and then calls the editor, whose dialogs consume them in order.
// The dialog lines remain readable after the call, and message boxes are collected in messages.
class WayPointEditor : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        srInit();
        DrainInput();
        RecordMessages(fakes, messages);
    }
    void TearDown() override
    {
        // The count must be taken before the queue is drained. A leftover key means that a dialog
        // closed early or never opened, so this also checks the tests that expect no question.
        EXPECT_EQ(KeysLeft(), 0u) << "every scripted key was used";
        DrainInput();
        // The cursor source is set outside the fixture object and would otherwise still be in
        // place for the next test.
        SetCursorPositionSource(nullptr);
    }

    // The links as (from, to) pairs in list order of each waypoint.
    static std::vector<std::pair<UINT16, UINT16>> Links(const Pathing& p)
    {
        std::vector<std::pair<UINT16, UINT16>> out;
        // Record 0 is not a waypoint, so the walk starts at 1, and link index 0 ends a list. For
        // the same reason the counts in these tests are one higher than the number of waypoints or
        // links.
        for (UINT32 i = 1; i < p.m_ulNumWayPoints; ++i)
            for (UINT16 j = p.m_pWayPoints[i].usFirstLink; j != 0; j = p.m_pWayPtLinks[j].usNext)
                out.push_back({p.m_pWayPtLinks[j].usFrom, p.m_pWayPtLinks[j].usTo});
        return out;
    }
    // Gives a braced list of pairs a type. The parentheses of the call also keep the commas inside
    // from splitting the arguments of EXPECT_EQ.
    static std::vector<std::pair<UINT16, UINT16>> P(std::vector<std::pair<UINT16, UINT16>> v)
    {
        return v;
    }

    GameDirectory dir;
    fixtures::ServiceFakes fakes;
    std::vector<MessageBoxLine> messages;
};

// A wall across row 6 of a 20 x 20 floor.
std::set<std::pair<UINT32, UINT32>> WallAtRow6()
{
    std::set<std::pair<UINT32, UINT32>> wall;
    for (UINT32 cx = 0; cx < 20; ++cx)
        wall.insert({cx, 6});
    return wall;
}
} // namespace

TEST_F(WayPointEditor, TheFlagDialogShowsItsLinesAndChangesTheFlags)
{
    WayPointWorld world(20, CELL, {});
    Pathing& p = world.P();
    UINT16 usFlags = CLASS2;
    // R steps the radius class by one and a digit sets it directly: 2, 3, 4, then 6 by the digit,
    // then 7. H turns the hiding place on.
    QueueKeys({K('H'), K('R'), K('R'), K('6'), K('R'), K_ENTER});
    ASSERT_TRUE(p.EditWayPointFlags(usFlags, false));
    EXPECT_EQ(usFlags, UINT16((7 << WP_RADIUS_SHIFT) | WP_HIDING_PLACE));
    EXPECT_EQ(DialogLines(),
              (std::vector<std::string>{"EDIT FLAGS FOR NEW WAYPOINT:", " ",
                                        " (L)ink Mode:  Manual Links  ", " (H)iding Place:  Yes ",
                                        " (R)adius (1-7):  7", " ", " ",
                                        "ESC to Cancel, ENTER to Accept"}));
    // R past 7 comes back to 1; ESC leaves the flags alone. L changes the
    // set's mode at once, even when the dialog is cancelled.
    QueueKeys({K('R'), K('L'), K_ESC});
    EXPECT_FALSE(p.EditWayPointFlags(usFlags, true));
    EXPECT_EQ(usFlags, UINT16((7 << WP_RADIUS_SHIFT) | WP_HIDING_PLACE));
    EXPECT_EQ(p.m_usLinkMode, WP_LINK_AUTO);
    EXPECT_EQ(DialogLines()[0], "EDIT FLAGS FOR EXISTING WAYPOINT:");
    EXPECT_EQ(DialogLines()[4], " (R)adius (1-7):  1");
}

TEST_F(WayPointEditor, PlacingAddsOrEditsWithinFiveHundredAndCancellingAddsNothing)
{
    WayPointWorld world(20, CELL, {});
    Pathing& p = world.P();
    QueueKeys({K_ESC});
    p.PlaceWayPoint({2250, 0, 2250});
    // An empty set may hold no records or just record 0, so both counts pass.
    EXPECT_LE(p.m_ulNumWayPoints, 1u);
    EXPECT_EQ(p.m_fWayPointDisplay, 0);

    QueueKeys({K('3'), K_ENTER});
    p.PlaceWayPoint({2250, 0, 2250});
    ASSERT_EQ(p.m_ulNumWayPoints, 2u);
    EXPECT_EQ(p.m_pWayPoints[1].usFlags, UINT16(3 << WP_RADIUS_SHIFT));
    EXPECT_EQ(p.m_fWayPointDisplay, 1);
    EXPECT_EQ(p.m_usLastPlaced, 1);
    EXPECT_EQ(p.m_fWayPtsLoaded, 1);

    // 400 away: the same waypoint is edited.
    QueueKeys({K('H'), K_ENTER});
    p.PlaceWayPoint({2250, 0, 2650});
    EXPECT_EQ(p.m_ulNumWayPoints, 2u);
    EXPECT_EQ(DialogLines()[0], "EDIT FLAGS FOR EXISTING WAYPOINT:");
    EXPECT_EQ(p.m_pWayPoints[1].usFlags, UINT16((3 << WP_RADIUS_SHIFT) | WP_HIDING_PLACE));
    // 600 away: a new one.
    QueueKeys({K_ENTER});
    // The 600 is measured from the waypoint's original z of 2250. Had the edit at 2650 moved the
    // waypoint, this point would be only 200 away and would open it for editing again.
    p.PlaceWayPoint({2250, 0, 2850});
    EXPECT_EQ(p.m_ulNumWayPoints, 3u);
    // A new waypoint starts from class 2 again, not from the class 3 chosen for the one before.
    EXPECT_EQ(p.m_pWayPoints[2].usFlags, CLASS2);
    EXPECT_TRUE(Links(p).empty()) << "manual links: placing links nothing";
}

TEST_F(WayPointEditor, LinkToLastAsksForTheFlagsOnceAndLinksBothWays)
{
    WayPointWorld world(20, CELL, {});
    Pathing& p = world.P();
    // Manual -> Auto -> Link to Last, then the first waypoint.
    QueueKeys({K('L'), K('L'), K_ENTER});
    p.PlaceWayPoint({2250, 0, 2250});
    ASSERT_EQ(p.m_usLinkMode, WP_LINK_TO_LAST);
    const UINT32 ulDialogs = EditorDialogCount();
    // The second asks for the link flags (T: through doors).
    QueueKeys({K_ENTER, K('T'), K_ENTER});
    p.PlaceWayPoint({2250, 0, 4250});
    // Two dialogs: one for the waypoint's flags and one for the link's. The next placing adds only
    // one, since the link flags chosen here are kept.
    EXPECT_EQ(EditorDialogCount(), ulDialogs + 2);
    // The third reuses them.
    QueueKeys({K_ENTER});
    p.PlaceWayPoint({4250, 0, 4250});
    EXPECT_EQ(EditorDialogCount(), ulDialogs + 3);
    EXPECT_EQ(Links(p), P({{1, 2}, {2, 1}, {2, 3}, {3, 2}}));
    // The loop covers both directions of both pairs, so it also shows that the third waypoint's
    // links took over the stored flags.
    for (UINT32 j = 1; j < p.m_ulNumWayPtLinks; ++j)
        EXPECT_EQ(p.m_pWayPtLinks[j].ulFlags, LINK_EDITOR_DEFAULT | LINK_THROUGH_DOOR);
    // The cost of an ordinary link is the distance between its ends, here 4250 - 2250 along z.
    EXPECT_FLOAT_EQ(p.m_pWayPtLinks[1].flCost, 2000);
}

TEST_F(WayPointEditor, AutoLinkingSkipsTeleportalsUnreachableAndRedundantLinks)
{
    WayPointWorld world(20, CELL, WallAtRow6());
    Pathing& p = world.P();
    const UINT16 near = p.AddWayPoint({4250, 0, 2250}, CLASS2);    // 2000 east
    // Seen from the new waypoint at (2250, 0, 2250), this one lies 4000 east and 50 north, an
    // angle of about 0.7 degrees to the link toward near. The shorter link makes it redundant.
    const UINT16 farther = p.AddWayPoint({6250, 0, 2300}, CLASS2); // 4000 east, within 10 degrees
    const UINT16 tele = p.AddWayPoint({2250, 0, 750}, WP_TELEPORTAL); // south
    const UINT16 behind = p.AddWayPoint({2250, 0, 5250}, CLASS2);     // beyond the wall
    const UINT16 west = p.AddWayPoint({250, 0, 2250}, CLASS2);        // 2000 west
    // Set only after the five waypoints are in, so that the placing below is what runs in auto
    // mode. The first ENTER accepts the waypoint's flags, the second the flags shared by all its
    // links.
    p.m_usLinkMode = WP_LINK_AUTO;
    QueueKeys({K_ENTER, K_ENTER});
    p.PlaceWayPoint({2250, 0, 2250});
    const UINT16 w = UINT16(p.m_ulNumWayPoints - 1);
    EXPECT_EQ(DialogLines()[0], "SET FLAGS FOR ALL LINKS FOR THIS WAYPOINT");
    const auto links = Links(p);
    const auto has = [&](UINT16 a, UINT16 b)
    { return std::find(links.begin(), links.end(), std::make_pair(a, b)) != links.end(); };
    EXPECT_TRUE(has(w, near) && has(near, w));
    EXPECT_TRUE(has(w, west) && has(west, w));
    EXPECT_FALSE(has(w, farther)) << "runs within 10 degrees of the shorter link";
    EXPECT_FALSE(has(w, tele));
    EXPECT_FALSE(has(w, behind));
    // Two pairs in both directions. The exact count also rules out links among the older
    // waypoints, such as near to west.
    EXPECT_EQ(links.size(), 4u);
}

// EditLinkFlags returns the chosen directions, or 0 when cancelled. The outward flags come back in
// the first reference and the inward flags in the second, so each is checked only if its direction
// was chosen.
TEST_F(WayPointEditor, TheLinkDialogEditsFlagsAndDirections)
{
    WayPointWorld world(20, CELL, {});
    Pathing& p = world.P();
    struct Case
    {
        const char* zName;
        std::vector<ScriptKey> keys;
        UINT32 ulMode;
        UINT32 ulDirections;
        UINT32 ulFlags;
    };
    const UINT32 D = LINK_EDITOR_DEFAULT;
    // Every case starts from flags of 0, which the dialog replaces with the editor's defaults, as
    // the first case shows. M, S and G open a prompt of their own: ENTER or ESC there only leaves
    // the prompt, so another ENTER is needed to accept the dialog. In the group case, Q lies
    // outside A to P and changes nothing.
    const Case cases[] = {
        {"accept as it is", {K_ENTER}, 0, WP_DIR_BOTH, D},
        {"cancel", {K('C'), K_ESC}, 0, 0, 0},
        {"collide and doors",
         {K('C'), K('T'), K_ENTER},
         0,
         WP_DIR_BOTH,
         D | LINK_NO_COLLIDE | LINK_THROUGH_DOOR},
        {"outward only", {K('D'), K('O'), K_ENTER}, 0, WP_DIR_OUTWARD, D},
        {"fixed ignores D",
         {K('D'), K('B'), K_ENTER},
         WP_DIR_INWARD | WP_DIR_FIXED,
         WP_DIR_INWARD,
         D},
        {"walking off, then ENTER leaves the prompt",
         {K('M'), K('W'), K_ENTER, K_ENTER},
         0,
         WP_DIR_BOTH,
         D & ~0x00010000u},
        {"ESC inside a prompt only leaves it",
         {K('S'), K('H'), K_ESC, K_ENTER},
         0,
         WP_DIR_BOTH,
         D | LINK_HUGE},
        {"groups: capitals set, lower case clears",
         {K('G'), K('A'), K('B'), K('Q', true), K_ESC, K_ENTER},
         0,
         WP_DIR_BOTH,
         D & ~0x3u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zName);
        for (const ScriptKey& k : c.keys)
            QueueKeys({k});
        UINT32 first = 0, second = 0;
        // In the fixed case the mode carries WP_DIR_FIXED, but the returned value holds the
        // direction alone.
        EXPECT_EQ(p.EditLinkFlags(nullptr, first, second, c.ulMode), c.ulDirections);
        if (c.ulDirections & WP_DIR_OUTWARD)
        {
            EXPECT_EQ(first, c.ulFlags);
        }
        if (c.ulDirections & WP_DIR_INWARD)
        {
            EXPECT_EQ(second, c.ulFlags);
        }
        if (c.ulDirections != 0)
        {
            EXPECT_EQ(p.m_ulChosenLinkFlags, c.ulFlags);
        }
    }
    // The lines of the dialog.
    QueueKeys({K('G'), K('D', true), K_ENTER, K_ENTER});
    // Flags that are not zero are shown as given. The groups use one bit per letter from A upward,
    // so 0x5 is A and C, and the shifted D adds 0x8, which gives the "A CD" in the expected lines.
    UINT32 first = 0x00030000u | 0x00200000u | 0x5u, second = 0;
    p.EditLinkFlags(nullptr, first, second, WP_DIR_OUTWARD | WP_DIR_FIXED);
    EXPECT_EQ(DialogLines(),
              (std::vector<std::string>{"EDIT NEW WAYPOINT LINK FLAGS:", " ",
                                        " (D)irections: 1 way link outward     (FIXED)",
                                        " (M)ovement: Walk Fly ", " (S)ize of Monster: Medium ",
                                        " (G)roup: [A CD               ] (A to P)",
                                        " (C)ollide with Geometry: Yes", " (T)hrough Door: No", "",
                                        "ESC to Cancel, ENTER to Accept"}));
    // In Link to Last mode both directions are set, and D says so.
    p.m_usLinkMode = WP_LINK_TO_LAST;
    QueueKeys({K('D'), K_ENTER});
    UINT32 a = 0, b = 0;
    // The mode passed in asks for outward only, but Link to Last overrides it and the call returns
    // both directions.
    EXPECT_EQ(p.EditLinkFlags(nullptr, a, b, WP_DIR_OUTWARD), WP_DIR_BOTH);
    EXPECT_EQ(DialogLines()[8], " Can only set flags in both directions in this link mode");
}

TEST_F(WayPointEditor, LinkingTheSelectedPairAndItsRefusals)
{
    WayPointWorld world(20, CELL, {});
    Pathing& p = world.P();
    // Nothing near: refused.
    p.EditLinkBetweenSelected();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Cannot Link: No waypoint nearby! ");
    EXPECT_EQ(messages[0].uiPalette, 15u);
    const UINT16 a = p.AddWayPoint({2250, 0, 2250}, CLASS2);
    const UINT16 b = p.AddWayPoint({2250, 0, 6250}, CLASS2);
    // Looking away from b: no target.
    p.SelectWayPoints({2250, 0, 2300}, {1, 0, 0});
    p.EditLinkBetweenSelected();
    EXPECT_EQ(messages.back().text, "Cannot Link: No waypoint selected to link to! ");
    // Looking at b: a new link pair, both ways.
    ASSERT_TRUE(p.SelectWayPoints({2250, 0, 2300}, {0, 0, 1}));
    EXPECT_EQ(p.m_fTargetReachable, 1);
    QueueKeys({K_ENTER});
    p.EditLinkBetweenSelected();
    EXPECT_EQ(Links(p), P({{a, b}, {b, a}}));
    // Now existing: the flags are edited, not new links added.
    ASSERT_TRUE(p.SelectWayPoints({2250, 0, 2300}, {0, 0, 1}));
    QueueKeys({K('C'), K_ENTER});
    p.EditLinkBetweenSelected();
    EXPECT_EQ(DialogLines()[0], "EDIT EXISTING WAYPOINT LINK FLAGS: ");
    // Record 0 plus the two links made before: the second call found the pair and added nothing.
    EXPECT_EQ(p.m_ulNumWayPtLinks, 3u);
    EXPECT_TRUE(p.m_pWayPtLinks[1].ulFlags & LINK_NO_COLLIDE);

    struct Refusal
    {
        UINT16 from, to;
        const char* zText;
    };
    const UINT16 origin = p.AddWayPoint({0, 0, 0}, CLASS2);
    // The numbers in the texts follow from the order of the AddWayPoint calls: a is 1, b is 2 and
    // origin is 3. Another waypoint added in between would change them.
    const Refusal refusals[] = {
        {a, a, "Cannot Link: Tried to link WayPt 1 to WayPt 1. "},
        {0, b, "Cannot Link: Tried to link WayPt 0 to WayPt 2. "},
        {a, origin, "Cannot Link: WayPt 3 is at (0, 0, 0). "},
    };
    // A refused link returns index 0, which no real link uses, and leaves the link count as it
    // was.
    for (const Refusal& r : refusals)
    {
        SCOPED_TRACE(r.zText);
        EXPECT_EQ(p.AddLink(r.from, r.to, LINK_EDITOR_DEFAULT), 0);
        EXPECT_EQ(messages.back().text, r.zText);
    }
    EXPECT_EQ(p.m_ulNumWayPtLinks, 3u);
}

TEST_F(WayPointEditor, DeletingAWayPointTakesTheLinksIntoIt)
{
    WayPointWorld world(20, CELL, {});
    Pathing& p = world.P();
    // Only record 0: nothing to delete, no question.
    const UINT32 ulDialogs = EditorDialogCount();
    p.DeleteWayPointNear({2250, 0, 2250});
    EXPECT_EQ(EditorDialogCount(), ulDialogs);

    const UINT16 a = p.AddWayPoint({2250, 0, 2250}, CLASS2);
    const UINT16 b = p.AddWayPoint({4250, 0, 2250}, CLASS2);
    const UINT16 c = p.AddWayPoint({6250, 0, 2250}, CLASS2);
    p.AddLink(a, b, LINK_EDITOR_DEFAULT);
    p.AddLink(b, a, LINK_EDITOR_DEFAULT);
    p.AddLink(b, c, LINK_EDITOR_DEFAULT);
    p.AddLink(c, b, LINK_EDITOR_DEFAULT);
    p.AddLink(c, a, LINK_EDITOR_DEFAULT);
    // ESC keeps it; too far (3000) asks nothing.
    QueueKeys({K_ESC});
    // This point is 200 from b, so the question comes up for b. The later point is 3000 from b and
    // farther still from the other two.
    p.DeleteWayPointNear({4250, 0, 2450});
    EXPECT_EQ(DialogLines()[0], "ARE YOU SURE YOU WISH TO DELETE THIS WAYPOINT?");
    p.DeleteWayPointNear({4250, 0, 5250});
    EXPECT_EQ(Links(p).size(), 5u);

    QueueKeys({K_ENTER});
    p.DeleteWayPointNear({4250, 0, 2450});
    // Four of the five links start or end at b and go with it. The remaining one still reads (c,
    // a), so the numbers of the other waypoints do not shift: the record of b stays in place with
    // its number set to 0.
    EXPECT_EQ(Links(p), P({{c, a}}));
    EXPECT_EQ(p.m_pWayPoints[b].usNumber, 0);
    EXPECT_EQ(p.m_ulDeletedWayPts, 1u);
    EXPECT_EQ(p.m_ulDeletedLinks, 4u);
    // The box surrounds b alone, with a at x 2250 and c at x 6250 outside it. An empty result
    // shows that b has also left the spatial index.
    EXPECT_TRUE(world.IndexedWayPoints({3500, -100, 1500}, {5000, 100, 3000}).empty());
}

TEST_F(WayPointEditor, DeletingLinksAsksOnlyForTheDirectionsThatExist)
{
    struct Case
    {
        const char* zName;
        bool fBack; // the target links back
        std::vector<ScriptKey> keys;
        size_t uiLinksLeft;
    };
    // D cycles from both to outward to inward and back to both, so three presses equal none. If
    // only the outward link exists, there is nothing to choose and D has no effect.
    const Case cases[] = {
        {"both", true, {K_ENTER}, 0},
        {"D: outward only", true, {K('D'), K_ENTER}, 1},
        {"D D: inward only", true, {K('D'), K('D'), K_ENTER}, 1},
        {"D D D: both again", true, {K('D'), K('D'), K('D'), K_ENTER}, 0},
        {"one way: D changes nothing", false, {K('D'), K_ENTER}, 0},
        {"ESC", true, {K_ESC}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zName);
        // A new world for each case, because deleting changes the graph that the next case counts
        // on.
        WayPointWorld world(20, CELL, {});
        Pathing& p = world.P();
        const UINT16 a = p.AddWayPoint({2250, 0, 2250}, CLASS2);
        const UINT16 b = p.AddWayPoint({2250, 0, 4250}, CLASS2);
        p.AddWayPoint({6250, 0, 6250}, CLASS2); // DeleteLink needs three records
        p.AddLink(a, b, LINK_EDITOR_DEFAULT);
        if (c.fBack)
            p.AddLink(b, a, LINK_EDITOR_DEFAULT);
        ASSERT_TRUE(p.SelectWayPoints({2250, 0, 2300}, {0, 0, 1}));
        for (const ScriptKey& k : c.keys)
            QueueKeys({k});
        p.DeleteLinkBetweenSelected();
        EXPECT_EQ(Links(p).size(), c.uiLinksLeft);
        if (std::string(c.zName) == "D: outward only")
        {
            // Outward means from the near waypoint a to the selected b, so the link back from b is
            // the one left.
            EXPECT_EQ(Links(p), P({{b, a}}));
        }
        if (!c.fBack)
        {
            EXPECT_EQ(DialogLines()[1], " (D)irections: 1 way link outward     ");
        }
    }
}

TEST_F(WayPointEditor, ATeleportalLinkIsFreeAndItsEndsAreReused)
{
    WayPointWorld world(20, CELL, {});
    Pathing& p = world.P();
    // An empty set: the trigger's jump makes both ends (each auto-linked,
    // with nothing to link to yet) and the link between them.
    QueueKeys({K_ENTER, K_ENTER, K_ENTER});
    p.LinkTeleportals({2250, 0, 2250}, {8250, 0, 8250});
    ASSERT_EQ(p.m_ulNumWayPoints, 3u);
    EXPECT_EQ(p.m_pWayPoints[1].usFlags, WP_TELEPORTAL);
    EXPECT_EQ(p.m_pWayPoints[2].usFlags, WP_TELEPORTAL);
    EXPECT_EQ(DialogLines()[0], "EDIT FLAGS FOR NEW LINK BETWEEN TELEPORTAL WAYPOINTS: ");
    // The link runs only from the first point to the second, unlike the pairs that ordinary
    // linking makes.
    ASSERT_EQ(Links(p), P({{1, 2}}));
    EXPECT_TRUE(p.m_pWayPtLinks[1].ulFlags & LINK_TELEPORTAL);
    // The ends are 6000 apart on both x and z, yet the cost is 0, and it must remain 0 after the
    // flags are edited below.
    EXPECT_EQ(p.m_pWayPtLinks[1].flCost, 0.0f);

    // Waypoints exist and the display is off: nothing is recorded.
    p.m_fWayPointDisplay = 0;
    p.LinkTeleportals({2250, 0, 2250}, {8250, 0, 8250});
    EXPECT_EQ(p.m_ulNumWayPoints, 3u);
    // With the display on, the same jump reuses both ends and edits the link.
    p.m_fWayPointDisplay = 1;
    QueueKeys({K('T'), K_ENTER});
    // The points are moved by 50 and 250, near enough for both existing ends to be found again.
    p.LinkTeleportals({2300, 0, 2250}, {8250, 0, 8000});
    EXPECT_EQ(p.m_ulNumWayPoints, 3u);
    EXPECT_EQ(DialogLines()[0], "EDIT FLAGS FOR EXISTING LINK BETWEEN TELEPORTAL WAYPOINTS: ");
    EXPECT_EQ(p.m_ulNumWayPtLinks, 2u);
    EXPECT_TRUE(p.m_pWayPtLinks[1].ulFlags & LINK_THROUGH_DOOR);
    EXPECT_EQ(p.m_pWayPtLinks[1].flCost, 0.0f);
}

TEST_F(WayPointEditor, TheOctreeCommandsPlaceAtTheCursorAndWriteTheFile)
{
    WayPointWorld world(20, CELL, {});
    Octree& o = *world.pOctree;
    Pathing& p = world.P();
    // Static, so that the lambda can read it without a capture and later assignments move the
    // cursor that the editor sees.
    static Vector3 s_cursor;
    SetCursorPositionSource([] { return s_cursor; });

    // The editor point is kept below the top of the level.
    EXPECT_FLOAT_EQ(o.SnapEditorPoint({2250, 90000, 2250}).y, o.vBoundsMax.y);
    // No waypoint yet: the key places one at the cursor.
    s_cursor = Vector3(2250, 0, 2250);
    QueueKeys({K_ENTER});
    // The return value tells what the key did: 1 for placing, 2 for writing the file, 0 when the
    // question was cancelled.
    EXPECT_EQ(o.EditorWayPointKey(), 1);
    ASSERT_EQ(p.m_ulNumWayPoints, 2u);
    EXPECT_FLOAT_EQ(p.m_pWayPoints[1].vPosition.x, 2250);

    // The display is on after placing: the key places again.
    s_cursor = Vector3(2250, 0, 4250);
    QueueKeys({K_ENTER});
    EXPECT_EQ(o.EditorWayPointKey(), 1);
    // The cursor is still at the second waypoint, z 4250. Looking along -z makes the first one, at
    // z 2250, the target of the link.
    o.vCameraDirection = Vector3(0, 0, -1);
    QueueKeys({K_ENTER});
    o.EditorLinkSelected();
    EXPECT_EQ(Links(p), P({{1, 2}, {2, 1}}));

    // Display off with waypoints: the commands do nothing and the key only
    // offers to write the file; ESC writes nothing.
    p.m_fWayPointDisplay = 0;
    // No keys are queued for these two calls, and the waypoint count afterwards shows that the
    // first of them deleted nothing.
    o.EditorDeleteWayPoint();
    o.EditorDeleteLink();
    EXPECT_EQ(p.m_ulNumWayPoints, 3u);
    QueueKeys({K_ESC});
    EXPECT_EQ(o.EditorWayPointKey(), 0);
    EXPECT_EQ(DialogLines()[0], "WRITE ALL WAYPOINTS AND LINKS TO .WPT FILE?");
    EXPECT_FALSE(std::filesystem::exists(dir.Dir().Path() / "wpworld.WPT"));
    QueueKeys({K_ENTER});
    EXPECT_EQ(o.EditorWayPointKey(), 2);
    EXPECT_EQ(p.m_ulNumWayPoints, 3u);

    // The file reads back as the same graph.
    WayPointWorld again(20, CELL, {});
    ASSERT_TRUE(again.P().ReadWayPoints());
    EXPECT_EQ(again.P().m_ulNumWayPoints, 3u);
    EXPECT_EQ(Links(again.P()), P({{1, 2}, {2, 1}}));
    EXPECT_FLOAT_EQ(again.P().m_pWayPoints[2].vPosition.z, 4250);
}

// An empty queue must end each dialog instead of leaving it waiting for a key. Cancelling is
// reported in each function's own way: false from the first two, and no directions, 0, from the
// last.
TEST_F(WayPointEditor, ADialogWithoutKeysEndsAsCancelledWhenTheGameIsNotRunning)
{
    WayPointWorld world(20, CELL, {});
    Pathing& p = world.P();
    UINT16 usFlags = CLASS2;
    EXPECT_FALSE(p.EditWayPointFlags(usFlags, false));
    EXPECT_FALSE(p.ConfirmDeleteWayPoint());
    EXPECT_EQ(p.AskDeleteDirections(WP_DIR_BOTH), 0u);
}
