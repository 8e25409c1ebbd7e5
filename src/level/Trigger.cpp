#include "level/Trigger.h"

#include "services/NotBuilt.h"

bool FindEntryTrigger(const char*, EntryTrigger*)
{
    ReportNotBuilt("Level.FindTrigger");
    return false;
}
