#include "objects/Missile.h"

#include "services/NotBuilt.h"

PathAI* MissileAIDuplicate(const PathAI*)
{
    ReportNotBuilt("Missile.MissileAIDuplicate");
    return nullptr;
}

bool MissileAIStep(PathAI*, INT8)
{
    ReportNotBuilt("Missile.MissileAIStep");
    return false;
}
