#pragma once
// What the lower subsystems ask of the conversation code: the party's
// quotes and portrait expressions, and the story queue.

#include "platform/Types.h"
#include "services/Vector3.h"

struct InputEvent;
struct PCRecord;
struct PCItem;
struct NPCNode;
struct NPCScript;

// One parameter of a conversation script action: a value and a narrow text.
struct NPCScriptParam
{
    INT32 iValue;
    const char* zText;
};

// A conversation script action that asks the player: its type, its first
// value (the base price of a payment) and its parameter list.
struct NPCScriptAction
{
    UINT8 ubType;
    INT32 iValue;
    UINT8 ubParamCount;
    const NPCScriptParam* pParams;
};

class ConversationServices
{
  public:
    virtual ~ConversationServices() = default;

    // The quote manager is playing a quote; ending it.
    virtual bool IsQuotePlaying() = 0;
    virtual void EndCurrentQuote() = 0;
    // Story events: a text (or null) with a record of uiSize bytes.
    virtual void QueueScriptAction(UINT32 uiEvent, const char16_t* wzText, const void* pData,
                                   UINT32 uiSize) = 0;
    virtual void QueueScriptCommandData(UINT32 uiEvent, const char16_t* wzText, const void* pData,
                                        UINT32 uiSize) = 0;
    // A spoken line of a party member.
    virtual void PlayPCQuote(PCRecord* pPC, INT32 iQuote, INT32 iValue1, INT32 iValue2,
                             UINT32 uiVolume) = 0;
    // The character's speech and portrait react to an event of its rules.
    virtual void SpeechReaction(INT32 iSlot, UINT32 uiEvent, UINT32 uiValue) = 0;
    virtual void SetPortraitExpression(INT32 iSlot, INT32 iExpression) = 0;
    virtual INT32 PortraitExpression(INT32 iSlot) = 0;
    virtual void DropCharacterQuotes(PCRecord* pPC) = 0;
    // Takes back a queued quote of that kind for the slot.
    virtual void ClearQuoteKindFlag(INT32 iSlot, UINT32 uiKind) = 0;

    // A quote through the quote queue, sounding from a position.
    virtual void QueuePositionedQuote(INT32 iSlot, INT32 iQuote, const float* pPosition) = 0;
    virtual void PlayRandomPCQuote(INT32 iQuote) = 0;
    // ---- scripted scenes
    // Appends a story event to the queue.
    virtual void QueueScriptCommand(UINT32 uiEvent, UINT32 uiValue) = 0;
    // Party movement and interface input given back after a scripted scene.
    virtual void UnlockPlayerInput() = 0;
    // A message of a level's .msg file.
    virtual bool ReadMSGString(const char* zFile, INT32 iMessage, char16_t* wzText,
                               UINT32 uiCapacity) = 0;
    virtual void QueueScriptText(const char16_t* wzText) = 0;
    virtual void StopPlayingQuotes() = 0;
    virtual void ShowNPCQuoteBox(INT32 iValue, const char16_t* wzText) = 0;
    // ---- monsters
    virtual bool IsConversationOpen() = 0;
    // The NPC interaction subscreen is open: the party camera then takes
    // every turn request and manual turns do not lock it.
    virtual bool IsNPCInteractionActive() = 0;
    // The player-input lock of scripted scenes is on.
    virtual bool IsPlayerInputLocked() = 0;
    // ---- NPC scripts, merchants and conversations
    // Loads the node's conversation script into its pScript.
    virtual bool LoadNPCScript(NPCNode* pNode) = 0;
    virtual void FreeNPCScript(NPCScript* pScript) = 0;
    // The NPC scripts and the NPC interaction state back to their start,
    // before a saved game is loaded.
    virtual void ResetNPCScripts() = 0;
    virtual void ResetNPCInteraction() = 0;
    // Fills a merchant's stock list from its merchant entries.
    virtual void RestockNPCMerchant(NPCNode* pNode) = 0;
    // Adds an item to a merchant's stock, in stock so many game seconds ahead.
    virtual void AddMerchantStockItem(UINT32 uiNPC, INT32 iItem, UINT32 uiSeconds) = 0;
    // The story code's restart flag, and its queue of script nodes.
    virtual void SetStoryRestartFlag() = 0;
    virtual void QueueScriptNode(INT32 iNode) = 0;
    // Asks for a conversation (refused while one is pending), with an item
    // the party gives (a copy is kept; null: none); opens one now.
    virtual bool RequestNPCInteraction(NPCNode* pNode, const PCItem* pGivenItem, INT32 iStartNode,
                                       INT32 iFlag1, INT32 iFlag2) = 0;
    virtual void BeginNPCInteractionNow(NPCNode* pNode, const Vector3* pPosition, INT32 iStartNode,
                                        INT32 iFlag1, INT32 iFlag2) = 0;
    virtual void EndNPCInteraction() = 0;
    virtual void LockPlayerInput() = 0;
    // The story routine a fact change starts (facts 447 and 450).
    virtual void RunFactStoryRoutine(UINT32 uiFact) = 0;
    // The story waits for the player to pick a party member (a portrait
    // click gives it the slot).
    virtual bool CharacterChoiceOpen() = 0;
    virtual void EndCharacterChoice(INT32 iSlot) = 0;
    // Adds a text's keywords to the NPC keyword list of that kind.
    virtual void AddNPCKeywords(const char16_t* wzText, UINT32 uiKind) = 0;

    // ---- what level scripts ask of the party's speech
    // A random occupied slot other than the excluded one whose member can
    // say a line of the kind; -1 when none.
    virtual INT32 PickQuoteSpeaker(INT32 iQuote, INT32 iExcludedSlot) = 0;

    // ---- what the item pile dialog asks of the conversation code
    // A click skips the NPC speech line or ends the party quote on show;
    // true when it did.
    virtual bool SkipSpeechOnClick() = 0;

    // ---- the quantity and price dialog
    // The open merchant's price in gold of the item's count of items: a
    // sale to the merchant, or a purchase from it; at least 1.
    virtual INT32 ItemTradePrice(const PCItem* pItem, bool fPurchase) = 0;

    // ---- what the monster scripts ask of the conversation
    // Plays the node of the NPC's conversation (-1: its next), with the
    // interaction screen kept shut when suppressed.
    virtual bool TryNPCInteraction(NPCNode* pNode, const Vector3* pPosition, INT32 iNode,
                                   bool fSuppress) = 0;
    // An NPC speech, message or story event is pending.
    virtual bool NPCConversationBusy(INT32 iKind) = 0;

    // ---- what targeting asks of party speech
    // The member's reaction to a new target; fForce also while the
    // spell-casting or use-item panel is open.
    virtual void PlayPCReactionQuote(INT32 iSlot, bool fForce) = 0;
    // The member says why its target is out of its reach: too far, or no
    // clear line to it.
    virtual void PlayOutOfRangeQuote(INT32 iSlot) = 0;
    virtual void PlayNoLineQuote(INT32 iSlot) = 0;

    // ---- the choice and quote preview dialogs
    // The open interaction's price of its current payment action, after
    // the subscreen's adjustments.
    virtual INT32 NPCPaymentPrice() = 0;
    // The text of the member's quote of that kind, copied into the buffer;
    // false when the member has none.
    virtual bool PCQuoteText(PCRecord* pPC, INT32 iQuote, INT32 iValue1, INT32 iValue2,
                             UINT32 uiVolume, char16_t* wzText, UINT32 uiCapacity) = 0;
    // The party portrait picture at (x, y), with the slot's face and overlay.
    virtual void DrawPCPortrait(INT32 iPortrait, INT32 x, INT32 y, UINT32 uiBltFlags,
                                bool fWithFace, INT32 iSlot) = 0;

    // ---- what the main game screen's keys and screen changes ask
    // A key event while the NPC interaction is open.
    virtual void NPCTalkHandleKey(const InputEvent& event) = 0;
    // The open conversation shows its keyword list; it sits behind the
    // bottom panel.
    virtual bool NPCTalkKeywordListShown() = 0;
    // Shows or hides talk mode's keyword side panel (again, after the
    // portraits under it were redrawn); false outside talk mode.
    virtual bool NPCTalkShowSidePanel(bool fShow) = 0;
    virtual bool NPCTalkIsInBackground() = 0;
    // Ends an NPC speech line that is showing (not one begun under 501 ms ago).
    virtual void SkipNPCSpeech(INT32 iMode) = 0;
    virtual bool NPCSpeechInProgress() = 0;
    // Readies the open conversation for a change of screen.
    virtual void SuspendNPCInteraction() = 0;
    // The selected character says again the last kind it spoke.
    virtual void RepeatSelectedQuote() = 0;
    // The report of the conversation scripts and the quote-length test.
    virtual void WriteNPCScriptReport() = 0;

    // ---- what magic asks of the conversation
    // A text shown in the conversation for 2000 ms.
    virtual void ShowNPCMessage(const char16_t* wzText, bool fWithSound) = 0;

    // ---- the party's speech on the screens with portraits
    // One frame of it: the quote queue (which also gives the NPC's next
    // line and the story events their turn) and the speaking faces.
    virtual void UpdatePartySpeech() = 0;
    virtual void RedrawPartySpeechBoxes() = 0;
    // The NPC's speech box again at its place, while one is shown.
    virtual void DrawNPCSpeechBox() = 0;
    // The slot's face over its portrait; true when something was drawn.
    virtual bool DrawPortraitFace(INT32 iPortrait, INT32 x, INT32 y, UINT32 uiBltFlags, INT32 iSlot,
                                  bool fForce) = 0;
    virtual bool NoPCSpeaking() = 0;
    // The member in the party slot is speaking a line now.
    virtual bool PCIsSpeaking(INT32 iSlot) = 0;
    // The main screen's idle check: a bored member may speak; input makes
    // the party forget its chatter.
    virtual void IdleQuoteTick() = 0;
    virtual void ClearIdleQuoteState() = 0;
    // ---- the NPC interaction subscreen in the main game screen's frame
    // Its step of the frame while the talk flag is set, and its panels drawn
    // (all of them again when fInvalidate).
    virtual void UpdateNPCInteraction() = 0;
    virtual void NPCTalkDrawPanels(bool fInvalidate) = 0;
    // The selected party member changed; a portrait clicked while the
    // subscreen waits for a pickpocket's choice (true when it took it).
    virtual void NPCTalkCharacterChanged(INT32 iSlot) = 0;
    virtual bool NPCTalkPickPocket(INT32 iSlot) = 0;
    // Reopens a conversation that was closed for a panel or screen (the
    // NPC-return flag is set), in the mode it was left in.
    virtual void ResumeNPCInteraction() = 0;
    // A portrait clicked while the conversation is open in front: the
    // pickpocket's choice takes the slot, and the open keyword list (which
    // covers the portraits) swallows the click; true when the click was taken.
    virtual bool NPCTalkCharacterChosen(INT32 iSlot) = 0;
    // The open conversation (in front) covers that right-column portrait.
    virtual bool NPCTalkCoversPortrait(INT32 iSlot) = 0;
    // The conversation reopened after the review screen, which also chooses
    // trade's source list again.
    virtual void ResumeNPCInteractionKeepTrade() = 0;
    // Leaves the open interaction's mode and enters mode 1 to 4.
    virtual void SetNPCInteractionMode(INT32 iMode) = 0;
    // The NPC of a monster (by its id), for the return from a spell cast
    // out of the conversation; null when the monster is no NPC. Id -1 (an
    // NPC without a monster) names the NPC of the conversation put away.
    virtual NPCNode* NPCOfMonster(INT32 iMonsterID) = 0;

    // ---- what combat and targeting ask of the conversation
    // The monster id of the NPC being talked to; -1 none.
    virtual INT32 InteractionMonster() = 0;
    // The party's word after members fell in a round (one survivor, or
    // several fallen), and at the end of a fight.
    virtual void FallenMemberQuote() = 0;
    virtual void FallenMembersQuote() = 0;
    virtual void AnnounceCompanionAndBoundQuotes() = 0;

    // ---- what the level loader asks on entering a level
    // The level's region becomes a talk keyword (and region 14 sets its
    // story facts).
    virtual void LevelEntryEvents() = 0;

    // ---- the developer keys
    virtual void SetNPCDebugMode(bool fOn) = 0;
    virtual bool NPCDebugMode() = 0;
};
