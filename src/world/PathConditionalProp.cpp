// A prop's change of frame reaches the waypoint graph: the conditional
// waypoints and links the prop touches are checked again, so that a shut
// door blocks waypoint routes as it blocks the path nodes.
#include <algorithm>
#include <vector>

#include "world/Pathing.h"

namespace
{
struct CellBox
{
    UINT32 ulMinX, ulMaxX, ulMinZ, ulMaxZ;

    bool Holds(UINT32 cx, UINT32 cz) const
    {
        return cx >= ulMinX && cx <= ulMaxX && cz >= ulMinZ && cz <= ulMaxZ;
    }
    // The box of the cells between two ends overlaps this one.
    bool MeetsSpan(UINT32 ax, UINT32 az, UINT32 bx, UINT32 bz) const
    {
        return std::max(ax, bx) >= ulMinX && std::min(ax, bx) <= ulMaxX &&
               std::max(az, bz) >= ulMinZ && std::min(az, bz) <= ulMaxZ;
    }
};
} // namespace

void Pathing::SetConditionalPropFrame(UINT32 ulFirstLookup, const UINT16* pusCellBox, INT16 sFrame,
                                      UINT32 ulDoorBits)
{
    if (ulFirstLookup == 0)
        return;
    SetConditionalFrame(ulFirstLookup, sFrame);
    if (sFrame != -1 && pusCellBox != nullptr)
    {
        const CellBox box{pusCellBox[0], pusCellBox[1], pusCellBox[2], pusCellBox[3]};
        std::vector<UINT16> wayPts;
        RegisterConditionalWayPts(
            [&](UINT16 usWayPt, UINT32 cx, UINT32 cz)
            {
                if (box.Holds(cx, cz))
                    wayPts.push_back(usWayPt);
            });
        std::vector<UINT16> links;
        RegisterConditionalLinks(
            [&](UINT16 usLink, UINT32 ax, UINT32 az, UINT32 bx, UINT32 bz)
            {
                if (box.MeetsSpan(ax, az, bx, bz))
                    links.push_back(usLink);
            });
        // The waypoints first: a closed end blocks its links.
        CheckConditionalWayPtStatus(UINT32(wayPts.size()), wayPts.data());
        CheckConditionalLinkStatus(UINT32(links.size()), links.data());
    }
    if (ulDoorBits != 0)
        SetConditionalFlag(ulFirstLookup, sFrame, ulDoorBits);
}
