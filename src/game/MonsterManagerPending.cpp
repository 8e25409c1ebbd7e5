// Rules of other game-state modules that the monster rules call and that are
// not built yet: each reports itself not built and answers none. The module
// that builds one takes its body out of here.

#include "game/MonsterManager.h"
#include "game/NPCManager.h"
#include "game/NPCScriptingFacts.h"
#include "services/NotBuilt.h"

void AttachNPCToMonster(INT32, bool, UINT32)
{
    ReportNotBuilt("NPCManager.AttachNPCToMonster");
}

void DetachNPC(INT32)
{
    ReportNotBuilt("NPCManager.DetachNPC");
}

NPCNode* NPCNodeFromMonsterInfo(const MonsterInfoEntry*, bool)
{
    ReportNotBuilt("NPCManager.NPCNodeFromMonsterInfo");
    return nullptr;
}

INT32 NPCAttitudeBand(const NPCNode*)
{
    ReportNotBuilt("NPCManager.NPCAttitudeBand");
    return 0;
}

void MonsterDeathFacts(UINT32)
{
    ReportNotBuilt("NPCScriptingFacts.MonsterDeathFacts");
}

void SpeciesKillFacts(UINT32, INT32)
{
    ReportNotBuilt("NPCScriptingFacts.SpeciesKillFacts");
}
