// Stand-in bodies for what the next step of the planner brings; replaced
// as each lands.
#include "services/NotBuilt.h"
#include "world/Path.h"
#include "world/Pathing.h"

bool Pathing::FindDetour(Path&)
{
    ReportNotBuilt("Pathing.FindDetour");
    return false;
}
void Pathing::SweepToward(const Vector3&, const Vector3&)
{
    ReportNotBuilt("Pathing.SweepToward");
}
bool Pathing::SweepRay(const Vector3&, const Vector3&)
{
    ReportNotBuilt("Pathing.SweepRay");
    return false;
}
bool Pathing::SkipReachedPoint(const Vector3&, Path&)
{
    ReportNotBuilt("Pathing.SkipReachedPoint");
    return false;
}
