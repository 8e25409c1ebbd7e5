#pragma once
// The conversation code's side of the interface the lower subsystems call:
// the story queue, the NPC scripts and the player-input lock. What it does
// not do yet answers as not built.

#include "services/NotBuiltServices.h"

class ConversationServicesImpl final : public NotBuiltConversationServices
{
  public:
    // ---- the story queue
    void QueueScriptAction(UINT32 uiEvent, const char16_t* wzText, const void* pData,
                           UINT32 uiSize) override;
    void QueueScriptCommandData(UINT32 uiEvent, const char16_t* wzText, const void* pData,
                                UINT32 uiSize) override;
    void QueueScriptCommand(UINT32 uiEvent, UINT32 uiValue) override;
    void QueueScriptText(const char16_t* wzText) override;
    void SetStoryRestartFlag() override;
    void QueueScriptNode(INT32 iNode) override;
    bool NPCConversationBusy(INT32 iKind) override;
    bool SkipSpeechOnClick() override;

    // ---- scripted scenes
    void LockPlayerInput() override;
    void UnlockPlayerInput() override;
    bool IsPlayerInputLocked() override;

    // ---- NPC scripts
    bool LoadNPCScript(NPCNode* pNode) override;
    void FreeNPCScript(NPCScript* pScript) override;
    void ResetNPCScripts() override;
    void ResetNPCInteraction() override;

    // ---- asking for a conversation
    bool RequestNPCInteraction(NPCNode* pNode, const PCItem* pGivenItem, INT32 iStartNode,
                               INT32 iFlag1, INT32 iFlag2) override;
    void BeginNPCInteractionNow(NPCNode* pNode, const Vector3* pPosition, INT32 iStartNode,
                                INT32 iFlag1, INT32 iFlag2) override;
    void EndNPCInteraction() override;

    // ---- entering a level
    void LevelEntryEvents() override;

    // ---- merchants
    void RestockNPCMerchant(NPCNode* pNode) override;
    void AddMerchantStockItem(UINT32 uiNPC, INT32 iItem, UINT32 uiSeconds) override;
    INT32 ItemTradePrice(const PCItem* pItem, bool fPurchase) override;
};

// A new game's conversation state (the runner, the story queue, the
// interaction record).
void InitNewGameConversation();
