/*
 * Lets the lower subsystems queue story actions, run NPC interactions, play party speech and reach
 * merchants while they know only the abstract ConversationServices. Calls made through that
 * interface arrive here by virtual dispatch. The class declares no data members of its own, so
 * whatever one call leaves behind for a later one, such as a lock that is set and then queried,
 * has to be kept elsewhere. The free functions at the end stand outside the interface and handle
 * set-up and the quote hooks.
 */
#pragma once
// The conversation code's side of the interface the lower subsystems call:
// the story queue, the NPC scripts and the player-input lock.

#include "services/ConversationServices.h"

// Each method is an override, so a signature changed here must change in ConversationServices too,
// or the compiler rejects it. Being final, the class cannot be extended by deriving from it.
class ConversationServicesImpl final : public ConversationServices
{
  public:
    // ---- the story queue
    void QueueScriptAction(UINT32 uiEvent, const char16_t* wzText, const void* pData,
                           UINT32 uiSize) override;
    // pData is untyped, so uiSize is all the callee is told about how much data it points to; the
    // two have to agree.
    void QueueScriptCommandData(UINT32 uiEvent, const char16_t* wzText, const void* pData,
                                UINT32 uiSize) override;
    // Carries a single 32-bit value in place of the text and data block, so the caller has no
    // buffer to supply.
    void QueueScriptCommand(UINT32 uiEvent, UINT32 uiValue) override;
    void ShowNPCMessage(const char16_t* wzText, bool fWithSound) override;
    void QueueScriptText(const char16_t* wzText) override;
    void SetStoryRestartFlag() override;
    void QueueScriptNode(INT32 iNode) override;
    bool NPCConversationBusy(INT32 iKind) override;
    bool SkipSpeechOnClick() override;

    // ---- scripted scenes
    void LockPlayerInput() override;
    // Neither this nor LockPlayerInput returns a result or hands out a token; a caller that needs
    // the current state has to ask IsPlayerInputLocked.
    void UnlockPlayerInput() override;
    bool IsPlayerInputLocked() override;

    // ---- NPC scripts
    bool LoadNPCScript(NPCNode* pNode) override;
    // Takes the script, whereas LoadNPCScript takes the node and returns only a bool, so the
    // pointer passed here cannot come from that return value.
    void FreeNPCScript(NPCScript* pScript) override;
    void ResetNPCScripts() override;
    void ResetNPCInteraction() override;

    // ---- the party's speech
    bool IsQuotePlaying() override;
    void EndCurrentQuote() override;
    void PlayPCQuote(PCRecord* pPC, INT32 iQuote, INT32 iFlags, INT32 iOrderHint,
                     UINT32 uiVolume) override;
    void SpeechReaction(INT32 iSlot, UINT32 uiEvent, UINT32 uiValue) override;
    void SetPortraitExpression(INT32 iSlot, INT32 iExpression) override;
    INT32 PortraitExpression(INT32 iSlot) override;
    void DropCharacterQuotes(PCRecord* pPC) override;
    void ClearQuoteKindFlag(INT32 iSlot, UINT32 uiKind) override;
    void QueuePositionedQuote(INT32 iSlot, INT32 iQuote, const float* pPosition) override;
    void PlayRandomPCQuote(INT32 iQuote) override;
    // The text goes into the caller's wzText buffer, with uiCapacity giving its room. Test the
    // bool before using the text.
    bool ReadMSGString(const char* zFile, INT32 iMessage, char16_t* wzText,
                       UINT32 uiCapacity) override;
    void StopPlayingQuotes() override;
    void ShowNPCQuoteBox(INT32 iValue, const char16_t* wzText) override;
    INT32 PickQuoteSpeaker(INT32 iQuote, INT32 iExcludedSlot) override;
    void PlayPCReactionQuote(INT32 iSlot, bool fForce) override;
    void PlayOutOfRangeQuote(INT32 iSlot) override;
    void PlayNoLineQuote(INT32 iSlot) override;
    // Follows the same buffer pattern as ReadMSGString: the caller owns wzText and passes its
    // capacity, and the bool reports the outcome.
    bool PCQuoteText(PCRecord* pPC, INT32 iQuote, INT32 iValue1, INT32 iValue2, UINT32 uiVolume,
                     char16_t* wzText, UINT32 uiCapacity) override;
    void DrawPCPortrait(INT32 iPortrait, INT32 x, INT32 y, UINT32 uiBltFlags, bool fWithFace,
                        INT32 iSlot) override;
    void RepeatSelectedQuote() override;
    void UpdatePartySpeech() override;
    void RedrawPartySpeechBoxes() override;
    void DrawNPCSpeechBox() override;
    bool DrawPortraitFace(INT32 iPortrait, INT32 x, INT32 y, UINT32 uiBltFlags, INT32 iSlot,
                          bool fForce) override;
    bool NoPCSpeaking() override;
    bool PCIsSpeaking(INT32 iSlot) override;
    void IdleQuoteTick() override;
    void ClearIdleQuoteState() override;
    // ---- asking for a conversation
    bool RequestNPCInteraction(NPCNode* pNode, const PCItem* pGivenItem, INT32 iStartNode,
                               INT32 iFlag1, INT32 iFlag2) override;
    // Returns nothing, unlike RequestNPCInteraction and TryNPCInteraction, so the call itself does
    // not tell the caller whether an interaction began. It also has no parameter for a given item.
    void BeginNPCInteractionNow(NPCNode* pNode, const Vector3* pPosition, INT32 iStartNode,
                                INT32 iFlag1, INT32 iFlag2) override;
    void EndNPCInteraction() override;

    // ---- the interaction subscreen
    bool IsConversationOpen() override;
    bool IsNPCInteractionActive() override;
    void NPCTalkHandleKey(const InputEvent& event) override;
    bool NPCTalkKeywordListShown() override;
    bool NPCTalkShowSidePanel(bool fShow) override;
    bool NPCTalkIsInBackground() override;
    void SuspendNPCInteraction() override;
    INT32 NPCPaymentPrice() override;
    void UpdateNPCInteraction() override;
    void NPCTalkDrawPanels(bool fInvalidate) override;
    void NPCTalkCharacterChanged(INT32 iSlot) override;
    bool NPCTalkPickPocket(INT32 iSlot) override;
    void ResumeNPCInteraction() override;
    bool NPCTalkCharacterChosen(INT32 iSlot) override;
    bool NPCTalkCoversPortrait(INT32 iSlot) override;
    void ResumeNPCInteractionKeepTrade() override;
    void SetNPCInteractionMode(INT32 iMode) override;
    NPCNode* NPCOfMonster(INT32 iMonsterID) override;
    INT32 InteractionMonster() override;
    void FallenMemberQuote() override;
    void FallenMembersQuote() override;
    void AnnounceCompanionAndBoundQuotes() override;
    bool TryNPCInteraction(NPCNode* pNode, const Vector3* pPosition, INT32 iNode,
                           bool fSuppress) override;

    // ---- entering a level
    void LevelEntryEvents() override;

    // ---- the developer keys
    void SetNPCDebugMode(bool fOn) override;
    bool NPCDebugMode() override;

    // ---- merchants
    void RestockNPCMerchant(NPCNode* pNode) override;
    // Identifies the merchant by number, while RestockNPCMerchant takes the node; a caller needs
    // the right handle for each.
    void AddMerchantStockItem(UINT32 uiNPC, INT32 iItem, UINT32 uiSeconds) override;
    INT32 ItemTradePrice(const PCItem* pItem, bool fPurchase) override;

    // ---- the story's scenes and the speech line
    void RunFactStoryRoutine(UINT32 uiFact) override;
    bool CharacterChoiceOpen() override;
    void EndCharacterChoice(INT32 iSlot) override;
    void AddNPCKeywords(const char16_t* wzText, UINT32 uiKind) override;
    void SkipNPCSpeech(INT32 iMode) override;
    bool NPCSpeechInProgress() override;
    void WriteNPCScriptReport() override;
};

// A new game's conversation state (the runner, the story queue, the
// interaction record).
void InitNewGameConversation();
// The game's hooks to the party's quote manager.
void WirePartyQuotes();
// Not a member of ConversationServices, so code that calls it has to include this header and
// depend on the conversation code directly.
void UnwirePartyQuotes();
