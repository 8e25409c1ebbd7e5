/*
 * These level script hooks call ReportNotBuilt() and do nothing more; ResolveCampLevel() returns
 * its argument unchanged.
 */
#include "level/LevelFunctions.h"

#include "services/NotBuilt.h"

INT32 ResolveCampLevel(INT32 iLevel)
{
    ReportNotBuilt("Level.ResolveCampLevel");
    return iLevel;
}

void BindLevelFunctions(INT32)
{
    ReportNotBuilt("Level.BindLevelFunctions");
}

void ResetRegionTracking()
{
    ReportNotBuilt("Level.ResetRegionTracking");
}
