#include "npc/ConversationServicesImpl.h"

#include "game/NPCManager.h"
#include "npc/NPCInteraction.h"
#include "npc/NPCKeywords.h"
#include "npc/NPCMerchant.h"
#include "npc/NPCScript.h"
#include "npc/NPCScripting.h"
#include "npc/StoryEvents.h"
#include "platform/DebugOutput.h"

void ConversationServicesImpl::QueueScriptAction(UINT32 uiEvent, const char16_t* wzText,
                                                 const void* pData, UINT32 uiSize)
{
    QueueScriptTextEvent(uiEvent, wzText, pData, uiSize);
}

void ConversationServicesImpl::QueueScriptCommandData(UINT32 uiEvent, const char16_t* wzText,
                                                      const void* pData, UINT32 uiSize)
{
    QueueScriptTextEvent(uiEvent, wzText, pData, uiSize);
}

void ConversationServicesImpl::QueueScriptCommand(UINT32 uiEvent, UINT32 uiValue)
{
    ::QueueScriptCommand(uiEvent, static_cast<INT32>(uiValue));
}

void ConversationServicesImpl::QueueScriptText(const char16_t* wzText)
{
    ::QueueScriptText(wzText);
}

void ConversationServicesImpl::SetStoryRestartFlag()
{
    StopAfterThisNode();
}

void ConversationServicesImpl::QueueScriptNode(INT32 iNode)
{
    QueueScriptEvent(iNode, false, false, false);
}

bool ConversationServicesImpl::NPCConversationBusy(INT32 iKind)
{
    return ::NPCConversationBusy(iKind != 0);
}

bool ConversationServicesImpl::SkipSpeechOnClick()
{
    if (NPCSpeechInProgress())
    {
        SkipNPCSpeech(true);
        return true;
    }
    // The party's quote on show is the quote manager's to end.
    return NotBuiltConversationServices::SkipSpeechOnClick();
}

void ConversationServicesImpl::LockPlayerInput()
{
    ::LockPlayerInput();
}

void ConversationServicesImpl::UnlockPlayerInput()
{
    ::UnlockPlayerInput();
}

bool ConversationServicesImpl::IsPlayerInputLocked()
{
    return ::IsPlayerInputLocked();
}

bool ConversationServicesImpl::LoadNPCScript(NPCNode* pNode)
{
    return ::LoadNPCScript(pNode);
}

void ConversationServicesImpl::FreeNPCScript(NPCScript* pScript)
{
    ::FreeNPCScript(pScript);
}

void ConversationServicesImpl::ResetNPCScripts()
{
    ClearNPCScriptState();
}

void ConversationServicesImpl::ResetNPCInteraction()
{
    ResetNPCInteractionState();
}

bool ConversationServicesImpl::RequestNPCInteraction(NPCNode* pNode, const PCItem* pGivenItem,
                                                     INT32 iStartNode, INT32 iFlag1, INT32 iFlag2)
{
    return ::RequestNPCInteraction(pNode, pGivenItem, iStartNode, iFlag1, iFlag2);
}

void ConversationServicesImpl::BeginNPCInteractionNow(NPCNode* pNode, const Vector3*,
                                                      INT32 iStartNode, INT32 iFlag1, INT32 iFlag2)
{
    ::BeginNPCInteractionNow(pNode, nullptr, iStartNode, iFlag1, iFlag2);
}

void ConversationServicesImpl::EndNPCInteraction()
{
    ::EndNPCInteraction(false);
}

void ConversationServicesImpl::LevelEntryEvents()
{
    LearnRegionKeyword();
}

void ConversationServicesImpl::RestockNPCMerchant(NPCNode* pNode)
{
    ::RestockNPCMerchant(pNode);
}

void ConversationServicesImpl::AddMerchantStockItem(UINT32 uiNPC, INT32 iItem, UINT32 uiSeconds)
{
    NPCNode* pNode = NPCNodeFromID(static_cast<INT32>(uiNPC));
    if (pNode == nullptr)
    {
        DEBUG_MSG(FormatString("AddMerchantStockItem: no NPC %u", uiNPC));
        return;
    }
    AddTimedItemToNPCStock(pNode, iItem, 1, uiSeconds);
}

INT32 ConversationServicesImpl::ItemTradePrice(const PCItem* pItem, bool fPurchase)
{
    return ItemPrice(GetNPCInteractionState().pNPC, pItem, fPurchase);
}

void InitNewGameConversation()
{
    ClearNPCScriptState();
    ResetNPCInteractionState();
}
