#include "level/MonGen.h"

#include "services/NotBuilt.h"

void RemoveSpawnedGroups()
{
    ReportNotBuilt("Level.RemoveSpawnedGroups");
}

void AdvanceGeneratorsOnEntry(bool)
{
    ReportNotBuilt("Level.AdvanceGeneratorsOnEntry");
}
