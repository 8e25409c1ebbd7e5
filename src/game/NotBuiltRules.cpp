// Routines of the game rules that are declared in their modules' headers but
// not written yet: each reports itself through ReportNotBuilt and answers
// none, false or 0. A module that lands removes its routines from here.

#include "game/GameplayCode.h"
#include "game/GameplayMods.h"
#include "game/GameplayTime.h"
#include "game/MonsterManager.h"
#include "game/NPCManager.h"
#include "game/NPCScriptingFacts.h"
#include "services/NotBuilt.h"

// ---- NPC Manager
void FreeNPCTable()
{
    ReportNotBuilt("NPCManager.FreeNPCTable");
}

INT32 NPCDatabaseId(INT32)
{
    ReportNotBuilt("NPCManager.NPCDatabaseId");
    return -1;
}

void FlagNPCDead(INT32)
{
    ReportNotBuilt("NPCManager.FlagNPCDead");
}

INT32 PartySlotOfNPC(UINT32)
{
    ReportNotBuilt("NPCManager.PartySlotOfNPC");
    return -1;
}

// ---- NPC Manager: the NPC table's side of NPC monsters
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

// ---- NPC Scripting Facts: monster deaths and kills
void MonsterDeathFacts(UINT32)
{
    ReportNotBuilt("NPCScriptingFacts.MonsterDeathFacts");
}

void SpeciesKillFacts(UINT32, INT32)
{
    ReportNotBuilt("NPCScriptingFacts.SpeciesKillFacts");
}

// ---- Gameplay Mods
void FlagPartyLightRecheck()
{
    ReportNotBuilt("GameplayMods.FlagPartyLightRecheck");
}

// ---- GameplayCode
const char16_t* CharPossessiveWord(INT32)
{
    ReportNotBuilt("GameplayCode.CharPossessiveWord");
    return u"";
}
