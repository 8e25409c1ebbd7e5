// The waypoint graph's routes come with the graph itself; until then no
// waypoint route exists.
#include "services/NotBuilt.h"
#include "world/Pathing.h"

bool Pathing::FindWayPtPath(Path&, UINT32)
{
    ReportNotBuilt("Pathing.FindWayPtPath");
    return false;
}
