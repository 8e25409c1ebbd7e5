#include "game/NPCManager.h"

#include "services/NotBuilt.h"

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
