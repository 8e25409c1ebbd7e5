/*
 * Carries the game's conversation calls to the npc code's free functions: scripts, talk mode,
 * trade and the party's voices. Many members share their name with the function they forward to,
 * and the leading :: keeps such a call from calling itself. A call without it goes through the
 * member, which may change the arguments on the way. The state lies elsewhere, in the interaction
 * state, the quote manager and gXStatus. The quote manager can be absent, so its uses test for
 * null. WirePartyQuotes sets the hooks through which the game creates it, and UnwirePartyQuotes
 * removes them.
 */
#include "npc/ConversationServicesImpl.h"

#include "npc/NPCTalkPanels.h"
#include "npc/NPCTalkWords.h"

#include "game/ConditionsEnchantments.h"
#include "game/GameplayInit.h"
#include "game/MonsterManager.h"
#include "game/NPCManager.h"
#include "npc/NPCInteraction.h"
#include "npc/NPCKeywords.h"
#include "npc/NPCMerchant.h"
#include "npc/NPCScript.h"
#include "npc/NPCScriptReport.h"
#include "npc/NPCScripting.h"
#include "npc/PortraitFaces.h"
#include "npc/Quotes.h"
#include "npc/StoryEvents.h"
#include "platform/DebugOutput.h"
#include "platform/WideString.h"
#include "ui/TextDatabase.h"

// Ends in the same call as QueueScriptCommandData with the same arguments, so the two entry points
// behave alike.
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
    // No flag is set at this point; the request is passed on as a stop after the current node.
    StopAfterThisNode();
}

void ConversationServicesImpl::QueueScriptNode(INT32 iNode)
{
    // The node is queued with all three of the event's options off.
    QueueScriptEvent(iNode, false, false, false);
}

bool ConversationServicesImpl::NPCConversationBusy(INT32 iKind)
{
    // The kind counts as a yes or no: 1, 2 and -1 all ask the same question.
    return ::NPCConversationBusy(iKind != 0);
}

bool ConversationServicesImpl::SkipSpeechOnClick()
{
    // An NPC's line goes before the party's quotes, so one click deals with one of them. True
    // tells the caller that there was something to skip.
    if (NPCSpeechInProgress())
    {
        // This is the member below, which ignores its argument and passes false on. A line begun a
        // moment ago may therefore go on, and the click still counts as used.
        SkipNPCSpeech(true);
        return true;
    }
    CQuoteManager* pManager = GetQuoteManager();
    // With no manager or no quotes the click is left to the caller.
    if (pManager == nullptr || !pManager->HasQuotes())
        return false;
    pManager->EndCurrentQuote();
    return true;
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
    // Clears the script state alone; the interaction has its own reset in ResetNPCInteraction.
    // InitNewGameConversation does both.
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

// The position is not used, and the free function gets null as its second argument.
void ConversationServicesImpl::BeginNPCInteractionNow(NPCNode* pNode, const Vector3*,
                                                      INT32 iStartNode, INT32 iFlag1, INT32 iFlag2)
{
    ::BeginNPCInteractionNow(pNode, nullptr, iStartNode, iFlag1, iFlag2);
}

void ConversationServicesImpl::EndNPCInteraction()
{
    ::EndNPCInteraction(false);
}

// ---- the interaction subscreen ------------------------------------------------------

bool ConversationServicesImpl::IsConversationOpen()
{
    return NPCInteractionOpen();
}

bool ConversationServicesImpl::IsNPCInteractionActive()
{
    // The same test as IsConversationOpen. Code that needs the talk to be in front must ask
    // NPCTalkIsInBackground as well, as NPCTalkCharacterChosen does.
    return NPCInteractionOpen();
}

void ConversationServicesImpl::NPCTalkHandleKey(const InputEvent& event)
{
    ::NPCTalkHandleKey(event);
}

bool ConversationServicesImpl::NPCTalkKeywordListShown()
{
    return ::NPCTalkKeywordListShown();
}

bool ConversationServicesImpl::NPCTalkShowSidePanel(bool fShow)
{
    return ::NPCTalkShowSidePanel(fShow);
}

bool ConversationServicesImpl::NPCTalkIsInBackground()
{
    return ::NPCTalkIsInBackground();
}

void ConversationServicesImpl::SuspendNPCInteraction()
{
    ::SuspendNPCInteraction();
}

bool ConversationServicesImpl::TryNPCInteraction(NPCNode* pNode, const Vector3*, INT32 iNode,
                                                 bool fSuppress)
{
    // The position is dropped and no item is handed over; fSuppress travels as the number 1 or 0.
    return RequestNPCInteractionIfFree(pNode, nullptr, iNode, fSuppress ? 1 : 0);
}

INT32 ConversationServicesImpl::NPCPaymentPrice()
{
    return ::NPCPaymentPrice();
}

void ConversationServicesImpl::UpdateNPCInteraction()
{
    // May be called with no interaction open; it then does nothing.
    if (!NPCInteractionOpen())
        return;
    // Input during a busy conversation is handled before the update, and not while the talk is in
    // the background.
    if (NPCConversationBusy(false) && !::NPCTalkIsInBackground())
        NPCTalkBusyInput();
    ::UpdateNPCInteraction();
}

void ConversationServicesImpl::NPCTalkDrawPanels(bool fInvalidate)
{
    ::NPCTalkDrawPanels(fInvalidate);
}

void ConversationServicesImpl::NPCTalkCharacterChanged(INT32 iSlot)
{
    ::NPCTalkCharacterChanged(iSlot);
}

// True means that the talk was waiting for a character and was given this slot; it says nothing
// about how the attempt ended.
bool ConversationServicesImpl::NPCTalkPickPocket(INT32 iSlot)
{
    if (!NPCInteractionOpen() || GetNPCInteractionState().fChoosingCharacter == 0)
        return false;
    ::NPCTalkPickPocket(iSlot);
    return true;
}

void ConversationServicesImpl::ResumeNPCInteraction()
{
    ::ResumeNPCInteraction();
}

bool ConversationServicesImpl::NPCTalkCharacterChosen(INT32 iSlot)
{
    // A closed or background talk leaves the choice of a character to the caller.
    if (!NPCInteractionOpen() || ::NPCTalkIsInBackground())
        return false;
    // Calls the member, not the free function, because its result tells whether the talk was
    // waiting for a character. If not, the choice still counts as taken while the keyword list is
    // shown.
    if (NPCTalkPickPocket(iSlot))
        return true;
    return ::NPCTalkKeywordListShown();
}

bool ConversationServicesImpl::NPCTalkCoversPortrait(INT32 iSlot)
{
    return ::NPCTalkCoversPortrait(iSlot);
}

void ConversationServicesImpl::ResumeNPCInteractionKeepTrade()
{
    ::ResumeNPCInteractionKeepTrade();
}

void ConversationServicesImpl::SetNPCInteractionMode(INT32 iMode)
{
    // Without an open interaction the new mode is dropped, not kept for the next one.
    if (NPCInteractionOpen())
        SwitchNPCTalkMode(iMode);
}

NPCNode* ConversationServicesImpl::NPCOfMonster(INT32 iMonsterID)
{
    // An NPC that talks without a monster of its own is the one whose
    // conversation was put away.
    if (iMonsterID < 0)
        return gXStatus.fNPCReturnRequest != 0 ? GetNPCInteractionState().pNPC : nullptr;
    // Zero and above are looked up as monster IDs; negative ones were answered above, so the cast
    // to unsigned cannot turn -1 into a huge ID.
    return NPCNodeFromMonsterInfo(MonsterInfoFromID(__LINE__, __FILE__, UINT32(iMonsterID), false),
                                  false);
}

INT32 ConversationServicesImpl::InteractionMonster()
{
    // -1 stands for no open interaction.
    return NPCInteractionOpen() ? GetNPCInteractionState().iNPCMonsterID : -1;
}

void ConversationServicesImpl::FallenMemberQuote()
{
    // One fallen member and several take the same path, so a change to QuoteOnRoundEnd shows in
    // FallenMembersQuote too.
    QuoteOnRoundEnd();
}

void ConversationServicesImpl::FallenMembersQuote()
{
    QuoteOnRoundEnd();
}

void ConversationServicesImpl::AnnounceCompanionAndBoundQuotes()
{
    // Both kinds of quote in the name are left to this one call at the end of combat.
    QuoteOnCombatEnd();
}

void ConversationServicesImpl::LevelEntryEvents()
{
    LearnRegionKeyword();
}

void ConversationServicesImpl::SetNPCDebugMode(bool fOn)
{
    ::SetNPCDebugMode(fOn);
}

bool ConversationServicesImpl::NPCDebugMode()
{
    return ::NPCDebugMode();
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
        // An unknown NPC is logged and the item is dropped; the caller gets no sign of it.
        DEBUG_MSG(FormatString("AddMerchantStockItem: no NPC %u", uiNPC));
        return;
    }
    AddTimedItemToNPCStock(pNode, iItem, 1, uiSeconds);
}

INT32 ConversationServicesImpl::ItemTradePrice(const PCItem* pItem, bool fPurchase)
{
    // The merchant is not an argument: the price is that of the NPC in the interaction state, so
    // that NPC must be set before the call.
    return ItemPrice(GetNPCInteractionState().pNPC, pItem, fPurchase);
}

// Clears what scripts and talks have left behind, doing the work of ResetNPCScripts and
// ResetNPCInteraction together. As a free function it needs no service object.
void InitNewGameConversation()
{
    ClearNPCScriptState();
    ResetNPCInteractionState();
}

void ConversationServicesImpl::ShowNPCMessage(const char16_t* wzText, bool fWithSound)
{
    ::ShowNPCMessage(wzText, fWithSound);
}

// ---- the party's speech ------------------------------------------------------------

namespace
{
// The member's comment on a target out of its reach or out of its sight.
constexpr INT32 QUOTE_TARGET_UNREACHABLE = 529;
} // namespace

bool ConversationServicesImpl::IsQuotePlaying()
{
    const CQuoteManager* pManager = GetQuoteManager();
    // No manager counts as silence.
    return pManager != nullptr && pManager->HasQuotes();
}

void ConversationServicesImpl::EndCurrentQuote()
{
    if (CQuoteManager* pManager = GetQuoteManager())
        pManager->EndCurrentQuote();
}

void ConversationServicesImpl::PlayPCQuote(PCRecord* pPC, INT32 iQuote, INT32 iFlags,
                                           INT32 iOrderHint, UINT32 uiVolume)
{
    ::PlayPCQuote(pPC, iQuote, iFlags, iOrderHint, static_cast<INT32>(uiVolume));
}

void ConversationServicesImpl::SpeechReaction(INT32 iSlot, UINT32 uiEvent, UINT32 uiValue)
{
    // A slot without a member is ignored before the event is looked at.
    PCRecord* pPC = PartyPC(iSlot);
    if (pPC == nullptr)
        return;
    switch (uiEvent)
    {
    case SPEECH_WORST_CONDITION:
        QuoteOnCondition(pPC);
        break;
    case SPEECH_CONDITION_REMOVED:
        // The one event that uses uiValue; the others ignore it.
        QuoteOnConditionRemoved(pPC, uiValue);
        break;
    case SPEECH_HURT:
        QuoteOnWound(pPC);
        break;
    case SPEECH_DEATH:
        // Takes the slot, unlike the other reactions, which take the member's record.
        QuoteOnMemberDied(iSlot);
        break;
    // Events without a spoken reaction pass silently.
    default:
        break;
    }
}

void ConversationServicesImpl::SetPortraitExpression(INT32 iSlot, INT32 iExpression)
{
    ::SetPortraitExpression(iSlot, iExpression);
}

INT32 ConversationServicesImpl::PortraitExpression(INT32 iSlot)
{
    // Reads the expression the face is meant to reach, from the slot's speech state.
    return SpeechState(iSlot).iTargetExpression;
}

void ConversationServicesImpl::DropCharacterQuotes(PCRecord* pPC)
{
    if (CQuoteManager* pManager = GetQuoteManager())
        pManager->RemovePCQuotes(pPC);
}

void ConversationServicesImpl::ClearQuoteKindFlag(INT32 iSlot, UINT32 uiKind)
{
    // Clearing the flag means lifting the suppression, hence the false. The manager takes the kind
    // first and the slot second, the reverse of this method.
    if (CQuoteManager* pManager = GetQuoteManager())
        pManager->SetQuoteSuppressed(static_cast<INT32>(uiKind), iSlot, false);
}

void ConversationServicesImpl::QueuePositionedQuote(INT32 iSlot, INT32 iQuote, const float*)
{
    // Party voices play at the listener; the find's place does not move them.
    if (PCRecord* pPC = CharOccupied(iSlot) ? PartyPC(iSlot) : nullptr)
        ::PlayPCQuote(pPC, iQuote, 0, 0, QUOTE_FULL_VOLUME);
}

void ConversationServicesImpl::PlayRandomPCQuote(INT32 iQuote)
{
    ::PlayRandomPCQuote(iQuote, -1, 0, 0);
}

bool ConversationServicesImpl::ReadMSGString(const char* zFile, INT32 iMessage, char16_t* wzText,
                                             UINT32 uiCapacity)
{
    // Without room for even one character nothing is read, and the caller's buffer stays as it
    // was.
    if (wzText == nullptr || uiCapacity == 0)
        return false;
    // The free function is not told a capacity, so it reads into a buffer of the full message
    // size, and WideCopy then fits the text to the caller's. The buffer starts zeroed, so a read
    // that writes nothing yields an empty text.
    char16_t wzBuffer[MSG_STRING_BUFFER_SIZE] = {};
    const bool fRead = ::ReadMSGString(zFile, iMessage, wzBuffer, nullptr, nullptr);
    WideCopy(wzText, uiCapacity, wzBuffer);
    return fRead;
}

void ConversationServicesImpl::StopPlayingQuotes()
{
    if (CQuoteManager* pManager = GetQuoteManager())
        pManager->StopPlayingQuotes();
}

void ConversationServicesImpl::ShowNPCQuoteBox(INT32 iValue, const char16_t* wzText)
{
    // A zero value, a null text and an empty text all close the box; anything else is shown
    // without sound.
    if (iValue == 0 || wzText == nullptr || wzText[0] == 0)
        CloseNPCSpeechBox();
    else
        ShowNPCMessage(wzText, false);
}

INT32 ConversationServicesImpl::PickQuoteSpeaker(INT32 iQuote, INT32 iExcludedSlot)
{
    return ::PickQuoteSpeaker(iQuote, iExcludedSlot);
}

void ConversationServicesImpl::PlayPCReactionQuote(INT32 iSlot, bool fForce)
{
    ::PlayPCReactionQuote(iSlot, fForce);
}

void ConversationServicesImpl::PlayOutOfRangeQuote(INT32 iSlot)
{
    // Out of reach and out of sight share one quote: PlayNoLineQuote plays the same number, so
    // changing the constant changes both.
    PlayPCQuoteOfSlot(iSlot, QUOTE_TARGET_UNREACHABLE, 0, 0, QUOTE_FULL_VOLUME);
}

void ConversationServicesImpl::PlayNoLineQuote(INT32 iSlot)
{
    PlayPCQuoteOfSlot(iSlot, QUOTE_TARGET_UNREACHABLE, 0, 0, QUOTE_FULL_VOLUME);
}

bool ConversationServicesImpl::PCQuoteText(PCRecord* pPC, INT32 iQuote, INT32, INT32, UINT32,
                                           char16_t* wzText, UINT32 uiCapacity)
{
    if (wzText == nullptr || uiCapacity == 0)
        return false;
    // The text comes back through a shared buffer, so it is copied out at once. The three unnamed
    // parameters have no effect on the result.
    const bool fText = GetPCQuoteText(pPC, iQuote, nullptr);
    // Without a quote the caller's buffer gets an empty text, not its old contents.
    WideCopy(wzText, uiCapacity, fText ? SharedQuoteText() : u"");
    return fText;
}

void ConversationServicesImpl::DrawPCPortrait(INT32 iPortrait, INT32 x, INT32 y, UINT32 uiBltFlags,
                                              bool fWithFace, INT32 iSlot)
{
    ::DrawPCPortrait(iPortrait, x, y, uiBltFlags, fWithFace, iSlot);
}

void ConversationServicesImpl::RepeatSelectedQuote()
{
    ::RepeatSelectedQuote();
}

void ConversationServicesImpl::UpdatePartySpeech()
{
    // The manager is updated before the members' quote states. The second step runs even when
    // there is no manager.
    if (CQuoteManager* pManager = GetQuoteManager())
        pManager->Update();
    UpdatePCQuoteStates();
}

void ConversationServicesImpl::RedrawPartySpeechBoxes()
{
    ::RedrawPartySpeechBoxes();
}

void ConversationServicesImpl::DrawNPCSpeechBox()
{
    ::DrawNPCSpeechBox();
}

bool ConversationServicesImpl::DrawPortraitFace(INT32 iPortrait, INT32 x, INT32 y,
                                                UINT32 uiBltFlags, INT32 iSlot, bool fForce)
{
    return ::DrawPortraitFace(iPortrait, x, y, uiBltFlags, iSlot, fForce);
}

bool ConversationServicesImpl::NoPCSpeaking()
{
    return ::NoPCSpeaking();
}

bool ConversationServicesImpl::PCIsSpeaking(INT32 iSlot)
{
    // The range is tested before the slot's state is read, so -1 or a slot past the party simply
    // gives false.
    return iSlot >= 0 && iSlot < static_cast<INT32>(MAX_CHARS) && SpeechState(iSlot).fSpeaking != 0;
}

void ConversationServicesImpl::IdleQuoteTick()
{
    if (CQuoteManager* pManager = GetQuoteManager())
        pManager->IdleQuoteTick();
}

void ConversationServicesImpl::ClearIdleQuoteState()
{
    if (CQuoteManager* pManager = GetQuoteManager())
        pManager->ClearIdleState();
}

// ---- the game's hooks to the quote manager -----------------------------------------

void WirePartyQuotes()
{
    // The hooks know the manager as QuoteManager, the npc code as CQuoteManager. The pointer is
    // cast on the way out and back on the way in, and both casts must name the same pair of types.
    GameplayInitHooks& hooks = GetGameplayInitHooks();
    hooks.CreateQuoteManager = [] { return reinterpret_cast<QuoteManager*>(CreateQuoteManager()); };
    hooks.DestroyQuoteManager = [](QuoteManager* pManager)
    { DestroyQuoteManager(reinterpret_cast<CQuoteManager*>(pManager)); };
    hooks.ClearQuoteQueues = [](QuoteManager* pManager)
    { ClearQuoteManager(reinterpret_cast<CQuoteManager*>(pManager)); };
}

void UnwirePartyQuotes()
{
    GameplayInitHooks& hooks = GetGameplayInitHooks();
    // Destroys a manager that still exists before the hooks go, since the game could not reach the
    // destroy hook afterwards.
    if (CQuoteManager* pManager = GetQuoteManager())
    {
        // The game's own pointer is cleared first so that it does not outlive the object, but a
        // pointer to another manager is left alone.
        if (gXStatus.pQuoteManager == reinterpret_cast<QuoteManager*>(pManager))
            gXStatus.pQuoteManager = nullptr;
        DestroyQuoteManager(pManager);
    }
    // Null hooks also drop the references to this code's functions.
    hooks.CreateQuoteManager = nullptr;
    hooks.DestroyQuoteManager = nullptr;
    hooks.ClearQuoteQueues = nullptr;
}

// ---- the story's scenes and the speech line

void ConversationServicesImpl::RunFactStoryRoutine(UINT32 uiFact)
{
    // Two facts start a scene: 447 opens the choice of a character, 450 the ascension. Any other
    // number does nothing.
    constexpr UINT32 FACT_CHOOSE_ASCENDING = 447;
    constexpr UINT32 FACT_ASCENSION_BEGINS = 450;
    if (uiFact == FACT_CHOOSE_ASCENDING)
        BeginCharacterChoice();
    else if (uiFact == FACT_ASCENSION_BEGINS)
        StartAscensionScene();
}

bool ConversationServicesImpl::CharacterChoiceOpen()
{
    return ::CharacterChoiceOpen();
}

void ConversationServicesImpl::EndCharacterChoice(INT32 iSlot)
{
    ::EndCharacterChoice(iSlot);
}

// A text's keywords are learned the way a script teaches one: straight into
// the open list of talk mode, else among the learned words.
void ConversationServicesImpl::AddNPCKeywords(const char16_t* wzText, UINT32 uiKind)
{
    // A null text teaches nothing.
    if (wzText == nullptr)
        return;
    const WideString text(wzText);
    // Decided once for the whole text, so all its words go to the same place.
    const bool fIntoList = NPCInteractionOpen() && !::NPCTalkIsInBackground();
    WideString word;
    // ReadKeywordWord fills in a word and returns where to go on reading; a negative position ends
    // the loop. A text without keywords ends it at the first call.
    for (INT32 iAt = ReadKeywordWord(text, 0, &word); iAt >= 0;
         iAt = ReadKeywordWord(text, iAt, &word))
    {
        if (fIntoList)
            AddKeywordToList(word.c_str(), uiKind, true);
        else
            LearnKeyword(word.c_str(), uiKind);
    }
}

void ConversationServicesImpl::SkipNPCSpeech(INT32)
{
    // Both callers keep the guard against a line begun a moment ago.
    ::SkipNPCSpeech(false);
}

bool ConversationServicesImpl::NPCSpeechInProgress()
{
    return ::NPCSpeechInProgress();
}

void ConversationServicesImpl::WriteNPCScriptReport()
{
    ::WriteNPCScriptReport();
}
