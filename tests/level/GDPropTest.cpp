// The collision side of a prop: which conditional waypoints and links its
// cell box blocks, the lists they are kept in, its box over its vertices and
// the items lying on it.

#include <gtest/gtest.h>

#include <vector>

#include "level/GDProp.h"
#include "world/Vector3.h"

namespace
{
// A prop whose cells run x 40..50 and z 5..5.
void SetBox(GDProp* pProp)
{
    // The order is low x, high x, low z, high z, with both ends belonging to the box.
    pProp->m_ausCellBox[0] = 40;
    pProp->m_ausCellBox[1] = 50;
    pProp->m_ausCellBox[2] = 5;
    pProp->m_ausCellBox[3] = 5;
}

void ExpectVector(const Vector3& v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

struct WayPtCase
{
    const char* zWhat;
    UINT32 x, z;
    bool fBlocked;
};

TEST(GDProp, AWaypointCountsInsideTheCellBoxEdgesIncluded)
{
    const WayPtCase cases[] = {
        {"the lower corner", 40, 5, true}, {"the upper x edge", 50, 5, true},
        {"one beyond in x", 51, 5, false}, {"one before in x", 39, 5, false},
        {"one before in z", 45, 4, false}, {"one beyond in z", 45, 6, false},
    };
    for (const WayPtCase& c : cases)
    {
        // A fresh prop for each case, because hits add up in its list and count.
        GDProp prop;
        SetBox(&prop);
        // The id 7 is only stored, while the cell coordinates decide. The return value and the
        // count must agree: a miss leaves the list untouched.
        EXPECT_EQ(prop.CheckConditionalWayPt(7, c.x, c.z), c.fBlocked) << c.zWhat;
        EXPECT_EQ(prop.m_usWayPtCount, c.fBlocked ? 1 : 0) << c.zWhat;
        if (c.fBlocked)
        {
            EXPECT_EQ(prop.m_pusWayPts[0], 7) << c.zWhat;
        }
    }
}

TEST(GDProp, TheListsGrowByTenKeepingWhatTheyHeld)
{
    GDProp prop;
    SetBox(&prop);
    for (UINT16 i = 0; i < 10; ++i)
        ASSERT_TRUE(prop.CheckConditionalWayPt(UINT16(100 + i), 45, 5));
    EXPECT_EQ(prop.m_pusWayPts.size(), 10u);
    // Ten entries fill the first block, and the eleventh adds another. The vector's size is
    // therefore the room available, 20, while m_usWayPtCount says how many entries are in use, 11.
    ASSERT_TRUE(prop.CheckConditionalWayPt(110, 45, 5));
    EXPECT_EQ(prop.m_usWayPtCount, 11);
    EXPECT_EQ(prop.m_pusWayPts.size(), 20u);
    for (UINT16 i = 0; i < 11; ++i)
        EXPECT_EQ(prop.m_pusWayPts[i], 100 + i);

    std::vector<UINT16> list;
    UINT16 usCount = 0;
    // 21 appends pass through sizes 10, 20 and 30, and index 20 is the first entry of the third
    // block.
    for (UINT16 i = 0; i < 21; ++i)
        AppendGrowing(&list, &usCount, i);
    EXPECT_EQ(usCount, 21);
    EXPECT_EQ(list.size(), 30u);
    EXPECT_EQ(list[20], 20);
}

struct LinkCase
{
    const char* zWhat;
    UINT32 ax, az, bx, bz;
    bool fBlocked;
};

TEST(GDProp, ALinkCountsWhenItsLineCrossesTheCellBox)
{
    // The box is tested against the line's position where it passes, not against the end points.
    // From (0, 5) to (100, 6), z is 5.4 to 5.5 over x 40 to 50, which is in row 5. From (45, 0) to
    // (46, 100), x is 45.05 at z 5, which is inside, while the line starting at x 60 passes at
    // 60.05. A link with equal ends has no slope and is judged by its cell alone, and swapping the
    // ends changes nothing.
    const LinkCase cases[] = {
        {"a shallow line through the box", 0, 5, 100, 6, true},
        {"a shallow line well past it", 0, 20, 100, 21, false},
        {"a shallow line just beyond one cell", 0, 7, 100, 7, false},
        {"a steep line through the box", 45, 0, 46, 100, true},
        {"a steep line beside it", 60, 0, 61, 100, false},
        {"a link within one cell of the box", 45, 5, 45, 5, true},
        {"a link within one cell outside", 60, 5, 60, 5, false},
        {"a steep line back to front", 46, 100, 45, 0, true},
    };
    for (const LinkCase& c : cases)
    {
        GDProp prop;
        SetBox(&prop);
        EXPECT_EQ(prop.CheckConditionalWayPtLink(3, c.ax, c.az, c.bx, c.bz), c.fBlocked)
            << c.zWhat;
        EXPECT_EQ(prop.m_usLinkCount, c.fBlocked ? 1 : 0) << c.zWhat;
    }
}

TEST(GDProp, TheWaypointBoxSpansTheVerticesAndSetsTheHeights)
{
    GDProp prop;
    Vector3 vMin, vMax;
    // With no vertices the box comes back as zeros.
    prop.GetWaypointBox(&vMin, &vMax);
    ExpectVector(vMin, 0, 0, 0);
    // The extremes are split between the second and third vertices, so no single vertex gives a
    // whole corner: the lowest x and z come from the second, the lowest y from the third.
    prop.m_pVertices = {Vector3(1, 2, 3), Vector3(-4, 8, 0), Vector3(2, -2, 9)};
    prop.GetWaypointBox(&vMin, &vMax);
    ExpectVector(vMin, -4, -2, 0);
    ExpectVector(vMax, 2, 8, 9);
    // The heights are the lowest y, the middle and the highest y: (-2 + 8) / 2 = 3.
    EXPECT_FLOAT_EQ(prop.m_aflHeightRange[0], -2.0f);
    EXPECT_FLOAT_EQ(prop.m_aflHeightRange[1], 3.0f);
    EXPECT_FLOAT_EQ(prop.m_aflHeightRange[2], 8.0f);
}

TEST(GDProp, UpdatingMarksMovingAndSettledWithTheFrame)
{
    GDProp prop;
    // While the prop is not settled, the 3 passed in is not kept as its state.
    prop.Update(nullptr, false, 3, 0, 0);
    EXPECT_NE(prop.m_usFlags & GDPROP_MOVING, 0);
    EXPECT_EQ(prop.m_usState, GDPROP_NO_STATE);
    prop.Update(nullptr, true, 3, 0, 0);
    EXPECT_EQ(prop.m_usFlags & GDPROP_MOVING, 0);
    EXPECT_EQ(prop.m_usState, 3);
    EXPECT_EQ(prop.m_iSurfaceCount, 0) << "no node, no surfaces";
}

TEST(GDProp, AnItemIsListedOnceAndRemoved)
{
    GDProp prop;
    // The list needs only an address to compare, so the prop's own address stands for an item. It
    // must not be dereferenced as one.
    auto* pItem = reinterpret_cast<ITEM_STRUCT*>(&prop);
    prop.AddItem(pItem);
    prop.AddItem(pItem);
    EXPECT_EQ(prop.m_items.size(), 1u);
    // One removal empties the list because the second AddItem made no duplicate.
    prop.RemoveItem(pItem);
    EXPECT_FALSE(prop.HasItems());
}
} // namespace
