// The cells a segment's walk visits.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "world/CellWalk.h"

namespace
{
using Cell = std::tuple<INT32, INT32, INT32>;

const Vector3 ORIGIN = {-1000, -500, -2000};
constexpr float CELL = 1000.0f;

std::vector<Cell> Walk(const Vector3& a, const Vector3& b)
{
    std::vector<Cell> cells;
    WalkSegmentCells(ORIGIN, CELL, a, b,
                     [&](const INT32* c)
                     {
                         cells.emplace_back(c[0], c[1], c[2]);
                         return false;
                     });
    return cells;
}

Cell CellOf(const Vector3& p)
{
    INT32 c[3];
    CellCoordinates(ORIGIN, CELL, p, c);
    return {c[0], c[1], c[2]};
}

TEST(CellWalk, NeighbouringCellsAreVisitedAlone)
{
    EXPECT_EQ(Walk({100, 100, 100}, {200, 300, 400}), std::vector<Cell>{CellOf({100, 100, 100})});
    EXPECT_EQ(Walk({100, 100, 100}, {1100, 100, 100}),
              (std::vector<Cell>{CellOf({100, 100, 100}), CellOf({1100, 100, 100})}));
}

TEST(CellWalk, CellsBillionsApartAreNotNeighbours)
{
    // Cells beyond 2e12 units: their distance does not fit 32 bits.
    std::vector<Cell> cells;
    WalkSegmentCells(ORIGIN, CELL, {-3e12f, 100, 100}, {3e12f, 100, 100},
                     [&](const INT32* c)
                     {
                         cells.emplace_back(c[0], c[1], c[2]);
                         return cells.size() == 3;
                     });
    EXPECT_EQ(cells.size(), 3u);
}

TEST(CellWalk, AHitEndsTheWalk)
{
    int visits = 0;
    bool fHit = WalkSegmentCells(ORIGIN, CELL, {100, 100, 100}, {9100, 100, 100},
                                 [&](const INT32*) { return ++visits == 3; });
    EXPECT_TRUE(fHit);
    EXPECT_EQ(visits, 3);
}

TEST(CellWalk, EveryCellTheSegmentCrossesIsVisitedInOrder)
{
    // Segments in many directions, long and short, checked against dense
    // samples along them.
    // Points inside the grid: cells of points below the origin truncate
    // toward zero, which the walk's steps do not follow.
    std::vector<Vector3> points = {{100, 100, 100},    {2450, -300, 7777}, {-900, 3900, 10},
                                   {9100, 100, 100},   {100, 7100, 300},   {5000, 5000, 5000},
                                   {-800, -400, 9000}, {2500, 2500, 100},  {7300, 1200, -1900}};
    UINT32 seed = 12345;
    auto next = [&]()
    {
        seed = seed * 1103515245u + 12345u;
        return static_cast<float>((seed >> 8) % 12000);
    };
    for (int i = 0; i < 20; ++i)
        points.push_back({next(), next(), next()});
    for (const Vector3& a : points)
        for (const Vector3& b : points)
        {
            if (a.x == b.x && a.y == b.y && a.z == b.z)
                continue;
            std::vector<Cell> walked = Walk(a, b);
            std::set<Cell> visited(walked.begin(), walked.end());
            EXPECT_EQ(walked.front(), CellOf(a));
            // Interior samples: an end exactly on a cell boundary touches two cells.
            for (int k = 1; k < 1000; ++k)
            {
                float t = k / 1000.0f;
                Vector3 p = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
                EXPECT_TRUE(visited.count(CellOf(p)))
                    << "t " << t << " from " << a.x << "," << a.y << "," << a.z << " to " << b.x
                    << "," << b.y << "," << b.z;
            }
            // Each step moves to a face neighbour.
            for (size_t i = 1; i < walked.size(); ++i)
            {
                auto [x0, y0, z0] = walked[i - 1];
                auto [x1, y1, z1] = walked[i];
                EXPECT_EQ(std::abs(x1 - x0) + std::abs(y1 - y0) + std::abs(z1 - z0), 1);
            }
        }
}
} // namespace
