#pragma once
// A level for the waypoint and navigator tests: an octree that only indexes
// objects (no geometry) over a square grid, and a path-node floor of one
// level over the same square, with cells left out where walls stand.

#include <filesystem>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "WorldTestSupport.h"
#include "fixtures/Fixtures.h"
#include "platform/LittleEndian.h"
#include "world/OctFileLayout.h"
#include "world/Octree.h"
#include "world/Pathing.h"

namespace worldtest
{
// A floor of cells x cells path-node cells of the given side at height 0;
// walls lists the (cx, cz) cells without a node. The octree's cells are the
// path cells' size; the octree owns the planner and becomes gpOctree.
// Unloading writes the level's waypoint file back, so a world made while no
// game directory is set brings a temporary one of its own.
class WayPointWorld
{
  public:
    WayPointWorld(UINT32 ulCells, float flCell, const std::set<std::pair<UINT32, UINT32>>& walls,
                  const char* zLevelBase = "wpworld")
    {
        // Without a game directory of its own the file manager works in the
        // current one.
        if (std::filesystem::path(GetGameDirectory()) == std::filesystem::current_path())
            pOwnDir = std::make_unique<GameDirectory>();
        OctFileHeader h{};
        h.usVersion = OCT_FILE_VERSION;
        h.fCellSize = flCell;
        h.vOrigin = {0, -flCell, 0};
        h.ulGridX = h.ulGridZ = ulCells;
        h.ulGridY = 4;
        h.vTreeMax = {flCell * ulCells, 3 * flCell, flCell * ulCells};
        h.fTreeSize = flCell * ulCells;
        h.vBoundsMin = h.vOrigin;
        h.vBoundsMax = h.vTreeMax;
        h.vGraphicMin = h.vOrigin;
        h.vGraphicMax = h.vTreeMax;
        h.ulSeenObjects = 70000;
        pOctree = std::make_unique<Octree>(nullptr, nullptr);
        pOctree->InitOctree(&h);
        gpOctree = pOctree.get();
        pPathing = new Pathing();
        pOctree->pPathing = pPathing;
        // A box 65534 units high over y from 0: one level per unit.
        pPathing->Init(ulCells * ulCells, flCell, 300, 0, 0, 0, flCell * ulCells, 65534,
                       flCell * ulCells, zLevelBase);
        for (UINT32 cx = 0; cx < ulCells; ++cx)
            for (UINT32 cz = 0; cz < ulCells; ++cz)
                if (!walls.count({cx, cz}))
                    pPathing->AddNode(PathNodeKey(cx, cz), 1);
    }
    ~WayPointWorld()
    {
        if (gpOctree == pOctree.get())
            gpOctree = nullptr;
    }
    WayPointWorld(const WayPointWorld&) = delete;
    WayPointWorld& operator=(const WayPointWorld&) = delete;

    Pathing& P() { return *pPathing; }
    // Waypoint numbers the octree's index holds in the box.
    std::vector<UINT32> IndexedWayPoints(const Vector3& lo, const Vector3& hi)
    {
        UINT32* pIds = nullptr;
        const UINT32 n = pOctree->GetObjectsInBox(&pIds, lo, hi, OCT_OBJECT_WAYPOINT, -1);
        std::vector<UINT32> ids(pIds, pIds + n);
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    std::unique_ptr<GameDirectory> pOwnDir; // outlives the octree, which writes into it
    std::unique_ptr<Octree> pOctree;
    Pathing* pPathing = nullptr; // owned by the octree
};

// A .WPT file, field by field.
struct WptLink
{
    UINT32 ulFlags;
    UINT16 usFrom, usTo;
    float flCost;
    UINT16 usNext;
};
struct WptPoint
{
    UINT16 usFlags, usFirstLink;
    Vector3 position;
};

inline std::vector<UINT8> WptFile(UINT32 ulVersion, const std::vector<WptPoint>& points,
                                  const std::vector<WptLink>& links, UINT32 ulReserved = 0)
{
    fixtures::ByteWriter w;
    w.U32(ulVersion).U32(ulReserved).U32(UINT32(points.size()) + 1).U32(UINT32(links.size()) + 1);
    w.U16(0).U16(0).F32(0).F32(0).F32(0);
    for (const WptPoint& p : points)
        w.U16(p.usFlags).U16(p.usFirstLink).F32(p.position.x).F32(p.position.y).F32(p.position.z);
    const auto link = [&](const WptLink& k)
    {
        if (ulVersion == 1)
            w.U32(k.ulFlags).U16(k.usTo).F32(k.flCost).U16(k.usNext);
        else
            w.U32(k.ulFlags).U16(k.usFrom).U16(k.usTo).F32(k.flCost).U16(k.usNext);
    };
    link({0, 0, 0, 0, 0});
    for (const WptLink& k : links)
        link(k);
    return w.Data();
}
} // namespace worldtest
