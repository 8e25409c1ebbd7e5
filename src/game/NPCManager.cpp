#include "game/NPCManager.h"

#include "game/AttributesSkills.h"
#include "game/CharacterRecord.h"
#include "game/GameplayMods.h"
#include "services/NotBuilt.h"

namespace
{
constexpr INT32 NPC_REGION_PENALTY = -20;
}

void ApplyNPCRegionPenalty(const PCRecord* pPC, ModifierRecord* pMods)
{
    INT32 iSlot = PartyBlockSlot(pPC);
    const XCharRecord* pXChar = PartyXChar(iSlot);
    if (pXChar == nullptr || pXChar->ubNPCFlag == 0)
        return;
    for (UINT32 a = 0; a < ATTR_COUNT; ++a)
        AddModValue(pMods, MOD_FIRST_ATTRIBUTE + a, NPC_REGION_PENALTY);
    for (UINT32 s = 0; s < SKILL_COUNT; ++s)
        AddModValue(pMods, MOD_FIRST_SKILL + s, NPC_REGION_PENALTY);
}


void AdvanceNPCTimers(UINT32)
{
    ReportNotBuilt("NPCManager.AdvanceNPCTimers");
}

void RecruitedNPCRegionReactions()
{
    ReportNotBuilt("NPCManager.RecruitedNPCRegionReactions");
}

void UpdateNPCMoves()
{
    ReportNotBuilt("NPCManager.UpdateNPCMoves");
}
