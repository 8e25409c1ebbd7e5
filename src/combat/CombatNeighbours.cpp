#include "combat/CombatNeighbours.h"

#include "game/GameplayInit.h"
#include "game/MonsterManager.h"
#include "game/NPCManager.h"
#include "services/ConversationServices.h"
#include "services/ServiceRegistry.h"

void SetInterfaceBusy()
{
    // The main screen keeps no interface-busy state: a phased round leaves the interface as it is.
}

void RememberCompanionFlags()
{
    // No record holds the companions' flags: the end-of-fight quotes go without them.
}

namespace
{
// A talk asked before a fight, waiting for its conversation to end.
bool s_fTalkBeforeFightPending = false;
// Living means hit points and a worst condition below 16.
constexpr UINT32 kTalkFirstConditionLimit = 16;

// The NPC of a live hostile monster in combat whose record asks to talk
// before a fight (the first byte of its combat flags).
NPCNode* NPCAskingToTalkFirst()
{
    for (MonsterInfoEntry* p = NextMonsterInfo(true); p != nullptr; p = NextMonsterInfo(false))
    {
        if (p->fInCombat == 0 || p->ubDisposition != DISP_HOSTILE || p->uiHP == 0 ||
            p->uiWorstCondition >= kTalkFirstConditionLimit)
            continue;
        NPCNode* pNode = NPCNodeFromMonsterInfo(p, false);
        if (pNode != nullptr && pNode->pNPCData != nullptr &&
            pNode->pNPCData->ubCombatFlags[0] != 0)
            return pNode;
    }
    return nullptr;
}
} // namespace

bool TalkBeforeFightRequested()
{
    ConversationServices& talk = GetConversationServices();
    if (s_fTalkBeforeFightPending)
    {
        if (gXStatus.fNPCInteractionMode != 0 || talk.NPCConversationBusy(0))
            return true;
        s_fTalkBeforeFightPending = false;
        talk.UnlockPlayerInput();
        return false;
    }
    NPCNode* pNode = NPCAskingToTalkFirst();
    // A request the conversation refuses leaves the fight to start now.
    if (pNode == nullptr || !talk.RequestNPCInteraction(pNode, nullptr, -1, 0, 0))
        return false;
    s_fTalkBeforeFightPending = true;
    talk.LockPlayerInput();
    return true;
}

void ResetSoundOcclusionTimer(UINT32)
{
    // The level runtime keeps no sound-occlusion interval: sounds are never re-occluded on a timer.
}

UINT32 CharAbilityCounter(const PCRecord*, UINT32)
{
    // No record holds a class ability's counter: it always reads 0.
    return 0;
}

bool CompanionCanLeave(INT32)
{
    // No rule says when a companion may leave: none ever does.
    return false;
}
