// Fuzzes the level octree reader, then the lookups and queries of every
// octree it accepts over a few cells at the grid's origin: the object
// index, and the geometric queries the game asks of a level (floors,
// sight lines, traces, props and creatures on segments, floor polygons,
// free spots) against the collision world the file carried. The queries
// span a few cells and start near the grid's bottom, so that a damaged
// file's cell size bounds their work.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzGameDirectory.h"
#include "sr/srAssert.h"
#include "world/GameData.h"
#include "world/Octree.h"

namespace
{
// A broken invariant of a damaged file is an ordinary refusal here.
void IgnoreAssertion(const char*, const char*, int, const char*) {}

// The reach of the game's own box queries (a creature's awareness, a
// spell's area, a thrown item's flight), in world units whatever the cell
// size: a grid of tiny cells must not turn them into billions of cells.
constexpr float GAME_QUERY_REACH = 3000.0f;

void Reach(Octree& octree)
{
    const Vector3 centre = {octree.vOrigin.x + GAME_QUERY_REACH, octree.vOrigin.y + GAME_QUERY_REACH,
                            octree.vOrigin.z + GAME_QUERY_REACH};
    Vector3 low = centre, high = centre;
    for (int a = 0; a < 3; ++a)
    {
        low[a] -= GAME_QUERY_REACH;
        high[a] += GAME_QUERY_REACH;
    }
    UINT32* pIds = nullptr;
    for (UINT32 ulType : {OCT_OBJECT_GD_POLYGON, OCT_OBJECT_PROP, OCT_OBJECT_MONSTER})
        octree.GetObjectsInBox(&pIds, low, high, ulType, -1);
    octree.GetObjectsAlongMove(&pIds, centre, {GAME_QUERY_REACH, 0.0f, 0.0f}, GAME_QUERY_REACH,
                               OCT_OBJECT_MOVING);
}

void Query(Octree& octree)
{
    for (INT32 x = -1; x < 3; ++x)
        for (INT32 y = -1; y < 3; ++y)
            for (INT32 z = -1; z < 3; ++z)
                octree.LeafAtCell(x, y, z);
    const Vector3 low = octree.vOrigin;
    Vector3 high = low;
    for (int a = 0; a < 3; ++a)
        high[a] += octree.fCellSize * 1.5f;
    UINT32* pIds = nullptr;
    octree.GetObjectsInBox(&pIds, low, high, OCT_OBJECT_GD_POLYGON, -1);
    const float box[6] = {low.x, low.y, low.z, high.x, high.y, high.z};
    octree.RegisterPropInBox(1, box);
    octree.GetObjectsInBox(&pIds, low, high, OCT_OBJECT_PROP, -1);
    octree.UpdateObjectCell(2, low);
    octree.GetObjectsAlongMove(&pIds, low, {0.0f, 0.0f, 0.0f}, 0.0f, OCT_OBJECT_MOVING);
    octree.PropReceivesSun(-1);
    octree.PropReceivesSun(0);
    octree.GetObjectsAlongMove(&pIds, low, {octree.fCellSize, 0.0f, -octree.fCellSize},
                               octree.fCellSize, OCT_OBJECT_GD_POLYGON);
    octree.IsBoxOccupied(low, high);
    Reach(octree);
}

// The queries of the game, from a point one and a half cells into the grid
// to the far corner of the few cells queried.
void Geometry(Octree& octree)
{
    const float flCell = octree.fCellSize;
    const Vector3 start = {octree.vOrigin.x + flCell * 0.5f, octree.vOrigin.y + flCell * 1.5f,
                           octree.vOrigin.z + flCell * 0.5f};
    const Vector3 far = {start.x + flCell * 2.0f, start.y - flCell, start.z + flCell * 1.5f};
    Vector3 p = start;
    bool fFound = false;
    octree.GetFloorHeight(p, &fFound, true, flCell);
    p = start;
    octree.SnapPointToFloor(p, true);
    p = start;
    octree.SnapPointToFloorFromAbove(p, false);
    Vector3 end = far;
    octree.IsLineClear(start, end, true);
    end = far;
    octree.TraceSegment(start, end, true, -2, 1, true, true);
    end = far;
    INT32 iId = 1;
    octree.FindObjectOnSegment(start, end, -1, &iId, 1, 0, false);
    end = far;
    octree.FindPropOnSegment(start, end, true, false);
    octree.GetFloorPolysUnder(start, flCell, flCell);
    Vector3 spots[4];
    p = start;
    octree.FindFreeSpots(p, 1.0f, flCell * 0.5f, 4, spots, true, false, false, 1, true);
    octree.FindFormationSpots(start, 1.0f, flCell * 0.5f, 4, spots, false, true);
    octree.GetGroundNormal(start, &p);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const srAssertFunc previous = srAssertGetFunc();
    srAssertSetFunc(IgnoreAssertion);
    {
        // The marker makes the reader take the file as it is.
        FuzzGameDirectory marker(nullptr, 0, "CD.ROM");
        FuzzGameDirectory directory(data, size, "fuzz.oct");
        GameData* pGameData = nullptr;
        Octree octree("fuzz.oct", &pGameData);
        // The caller owns the collision world the file carried.
        std::unique_ptr<GameData> pOwned(pGameData);
        if (!octree.Failed())
        {
            Query(octree);
            Geometry(octree);
        }
    }
    srAssertSetFunc(previous);
    return 0;
}
