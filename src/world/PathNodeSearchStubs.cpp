// The searches over path nodes and the detour sweeps land with the path-node
// search work; until then they report themselves and find nothing.

#include "services/NotBuilt.h"
#include "world/Path.h"
#include "world/PathRequest.h"
#include "world/Pathing.h"

INT16 Pathing::AStar(PathRequest& /*request*/, float /*flRadius*/, float /*flReach*/)
{
    ReportNotBuilt("Pathing.AStar");
    return 0;
}

INT16 Pathing::RetreatSearch(PathRequest& /*request*/, const Vector3& /*threat*/,
                             float /*flRadius*/, float /*flDistance*/)
{
    ReportNotBuilt("Pathing.RetreatSearch");
    return 0;
}

bool Pathing::FindDetour(Path& /*path*/)
{
    ReportNotBuilt("Pathing.FindDetour");
    return false;
}

bool Pathing::SkipReachedPoint(const Vector3& position, Path& path)
{
    path.usScratch = path.IsDirect() ? path.usCurrent : UINT16(path.usCurrent + 1);
    if (path.usScratch >= path.usCount)
        return false;
    Vector3 to = path.points[path.usScratch];
    return CanWalk(position, to, false, false);
}
