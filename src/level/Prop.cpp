#include "level/Prop.h"

#include "services/NotBuilt.h"

void ApplyCloudMaterial(World*, dvMaterial*)
{
    ReportNotBuilt("Level.FindPropByName");
}
