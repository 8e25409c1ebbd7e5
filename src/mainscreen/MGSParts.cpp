#include "mainscreen/MGSParts.h"

#include "services/NotBuilt.h"

// ---- the radar section
void MGSRadarCreateViewport()
{
    ReportNotBuilt("MGSRadar.MGSRadarCreateViewport");
}
