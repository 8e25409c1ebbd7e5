/*
 * Carries an NPC conversation from request to close and shows the NPC's lines in a speech box. A
 * request is checked, copied into a single slot and opened later by a queued script command;
 * BeginNPCInteraction then picks the subscreen, a background talk over the stopped world, or one
 * queued script node. The conversation's fields sit in s_talk, which other code reaches by
 * reference, while the box on show and the lines not yet printed sit in s_box and s_pendingSpeech.
 * Closing a box decides whether the waiting lines go to the conversation text.
 * ClearNPCInteractionState puts all of this back to its start.
 */
#include "npc/NPCInteraction.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <string>
#include <type_traits>

#include "game/AttributesSkills.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/MonsterManager.h"
#include "game/NPCManager.h"
#include "game/NPCScriptingFacts.h"
#include "level/scripts/MasterFunctionList.h"
#include "mainscreen/MGSInterface.h"
#include "mainscreen/MGSTextBox.h"
#include "mainscreen/MainGameScreen.h"
#include "npc/KeywordListBox.h"
#include "npc/NPCScript.h"
#include "npc/NPCScripting.h"
#include "npc/NPCTalkPanels.h"
#include "npc/NPCTradePanel.h"
#include "npc/Quotes.h"
#include "npc/StoryEvents.h"
#include "objects/MonsterServices.h"
#include "platform/Format.h"
#include "platform/Sound.h"
#include "platform/VideoSurface.h"
#include "platform/WideString.h"
#include "render/GDCamera.h"
#include "render/Video2.h"
#include "ui/RegionManager.h"
#include "ui/Screens.h"
#include "ui/SpeechBox.h"
#include "world/PartyMovement.h"

namespace
{
// The one conversation record. GetNPCInteractionState hands out a reference to it, so its fields
// can change between any two calls made from here.
NPCInteractionState s_talk;
// A flag and not a counter: two locks in a row are undone by one unlock.
bool s_fInputLocked = false;

// ---- a requested conversation waits for its story event
struct PendingRequest
{
    NPCNode* pNode = nullptr;
    // Held by value, so the caller's item need not last until the request opens. An iItemNo of -1
    // means that no item came with it.
    PCItem Item{};
    // -1 names no node and leaves the choice to BeginNPCInteraction.
    INT32 iStartNode = -1;
    // Nonzero lets an ordinary NPC speak its start node without the subscreen; at 0 the subscreen
    // opens and the start node is not used.
    INT32 iStartGiven = 0;
    INT32 iResume = 0;
};
// There is one slot and no queue. Its contents count while s_fRequestPending is set, and a request
// made in that time is dropped.
PendingRequest s_request;
bool s_fRequestPending = false;

constexpr UINT16 NPC_STATUS_BYTE = 0x00FF;
// The highest condition that may still talk: the test is "greater than", so 14 passes and 15 does
// not.
constexpr UINT32 NPC_TALK_CONDITION_LIMIT = 14;
constexpr UINT32 FACT_PAIR_REUNITED = 191;
constexpr UINT32 FACT_MYLES_AWAY = 28;
constexpr INT32 PAIR_A_REUNION_NODE = 35;
constexpr INT32 PAIR_B_REUNION_NODE = 29;
constexpr INT32 NODE_FIRST_GREETING = 0;
constexpr INT32 NODE_MET_BEFORE = 1;
// The first condition that keeps a character from practising: the test here is "less than", so 14
// passes and 15 does not, the same border as for the NPC.
constexpr UINT32 GREETER_CONDITION_LIMIT = 15;
constexpr UINT32 GREETING_SKILL = 22;
constexpr UINT32 GREETING_PRACTICE = 15;
constexpr INT32 NODE_UNFRIENDLY = 24;
constexpr INT32 NPC_BAND_UNFRIENDLY = 2;

// The world stops and the camera turns to the NPC's head while it talks.
void StartBackgroundConversation(NPCNode* pNode)
{
    if (MonsterInfoEntry* pMonster = NPCMonsterInfo(pNode); pMonster != nullptr && pMonster->p3D)
        Monster3DGetInfo(pMonster->p3D, false);
    MGSPauseWorld();
    // Background talk is this flag together with the talk mode flag. EndNPCInteraction clears both
    // and lets the world run again, so the two must be set alongside the pause.
    s_talk.fInBackground = 1;
    gXStatus.fNPCInteractionMode = 1;
    s_talk.iTalkEntries = 0;
    FaceNPC(pNode);
}

constexpr INT32 CURSOR_WAIT = 9;
constexpr INT32 CURSOR_RESTORE = -1;

// The speech box on show.
constexpr UINT32 SPEECH_TEXT_CAPACITY = 2048;
constexpr INT32 SPEECH_BOX_WIDTH = 280;
constexpr INT32 ERROR_BOX_WIDTH = 300;
constexpr INT32 SPEECH_BOX_CENTRE_X = 320;
constexpr INT32 SPEECH_BOX_TOP = 20;
constexpr INT32 SPEECH_BOX_BOTTOM = 350;
constexpr UINT32 SPEECH_BOX_REGION = 310;
constexpr UINT32 SPEECH_BOX_REGION_SET = 37;
// What the box covered on the main screen: the bottom panel, the portraits
// and the 3D view.
constexpr UINT32 SPEECH_BOX_CLOSE_DIRTY = 512 | 255 | 0x8000;

// A line already shown but not yet printed. A speaker of -1 gets no name line and the colour for
// unspoken text.
struct PendingSpeech
{
    WideString Text;
    INT32 iSpeaker;
};

// Kind 0 is plain speech, which is queued for the conversation text; kinds 1 to 3 are reports,
// which print their own message from pData when the box closes.
struct ShownSpeechBox
{
    bool fShown = false;
    INT32 iBox = -1;
    INT32 x = 0;
    INT32 y = 0;
    INT32 iWidth = 0;
    INT32 iHeight = 0;
    WideString Text;
    UINT8 ubKind = 0;
    // Owned by the box. It must be a std::vector<UINT8> made with new, because FreeBoxData casts
    // it back to that type and deletes it.
    void* pData = nullptr;
};

ShownSpeechBox s_box;
std::deque<PendingSpeech> s_pendingSpeech;

// The text as the box shows it: a blank before every line feed that has
// none, the whole kept within the box's buffer.
WideString SpeechBoxCopy(const char16_t* wzText)
{
    WideString copy;
    for (UINT32 i = 0; wzText != nullptr && wzText[i] != 0; ++i)
    {
        const char16_t c = wzText[i];
        // The test looks at the source text, not the copy, so "Hi\n\nYou" becomes "Hi \n \nYou":
        // the second line feed follows a line feed and gets its own blank. A line feed at the very
        // start gets none.
        if (c == u'\n' && i > 0 && wzText[i - 1] != u' ')
        {
            // One unit stays free for the terminator, so the copy ends at 2047 characters. The
            // check is made for the blank and again for the character, as each takes a place.
            if (copy.size() + 1 >= SPEECH_TEXT_CAPACITY)
                break;
            copy.push_back(u' ');
        }
        if (copy.size() + 1 >= SPEECH_TEXT_CAPACITY)
            break;
        copy.push_back(c);
    }
    return copy;
}

constexpr UINT32 SPEAKER_NAME_PALETTE = 1;
constexpr UINT32 UNSPOKEN_PALETTE = 11;
constexpr UINT32 SPOKEN_PALETTE = 15;
constexpr UINT32 REPORT_PALETTE = 12;
constexpr UINT32 TEXT_GOLD_FOUND = 561;
constexpr UINT32 TEXT_GOLD_GIVEN = 562;
constexpr UINT32 TEXT_LEVEL_GAINED = 1907;
constexpr UINT8 SPEECH_REPORT_GOLD = 1;
constexpr UINT8 SPEECH_REPORT_SKILLS = 2;
constexpr UINT8 SPEECH_REPORT_LEVEL = 3;
constexpr size_t GOLD_REPORT_SIZE = 5;
constexpr size_t LEVEL_REPORT_SIZE = 4;
constexpr const char* SPEECH_LEVEL_GAIN_SOUND = "Data\\Sound\\Misc\\GainLevel.wav";

// The lowest byte comes first: 44, 1, 0, 0 gives 44 + 256 = 300. The caller must have checked that
// at least four bytes are there.
INT32 ReadReportInt(const std::vector<UINT8>& data)
{
    return INT32(UINT32(data[0]) | UINT32(data[1]) << 8 | UINT32(data[2]) << 16 |
                 UINT32(data[3]) << 24);
}

// What a box of a report kind prints when it closes: gold, or a level
// gained. The skills report asks for the class table of favoured skills,
// which the game rules do not carry yet.
void PrintSpeechBoxReport(UINT8 ubKind, const void* pData)
{
    const auto* pBytes = static_cast<const std::vector<UINT8>*>(pData);
    // Bytes 0 to 3 are the amount and byte 4 picks the text: 100, 0, 0, 0, 1 prints the "found"
    // text with 100, and a last byte of 0 the "given" text. Data shorter than five bytes prints
    // nothing.
    if (ubKind == SPEECH_REPORT_GOLD && pBytes != nullptr && pBytes->size() >= GOLD_REPORT_SIZE)
        MGSTextBoxPrintfTo(REPORT_PALETTE, EXPLORATION_BUFFER,
                           GameTextOrEmpty((*pBytes)[4] != 0 ? TEXT_GOLD_FOUND : TEXT_GOLD_GIVEN),
                           ReadReportInt(*pBytes));
    else if (ubKind == SPEECH_REPORT_LEVEL && pBytes != nullptr &&
             pBytes->size() >= LEVEL_REPORT_SIZE)
        MGSCharacterMessage(ReadReportInt(*pBytes), GameTextOrEmpty(TEXT_LEVEL_GAINED));
    else if (ubKind == SPEECH_REPORT_SKILLS && pBytes != nullptr)
        PrintSkillReportData(*pBytes);
}

constexpr INT32 SIDE_PANEL_LEFT = 476;
constexpr INT32 SIDE_PANEL_TOP = 283;
constexpr INT32 SIDE_PANEL_RIGHT = 617;
constexpr INT32 SIDE_PANEL_BOTTOM = 450;
// Bits 1, 3, 5 and 7, numbered like the portrait rows that the open keyword list can reach over.
constexpr UINT32 SIDE_PANEL_ROWS_DIRTY = 2 | 8 | 32 | 128;

// The text of the box that stands in for one that could not be made.
WideString SpeechBoxErrorText(INT32 iNode)
{
    const NPCNode* pNPC = GetNPCScriptState().pNPC;
    if (pNPC == nullptr)
        return FormatToWideString(u"Error creating box - most likely text too large");
    return FormatToWideString(u"Error creating box - most likely text too large: NPC %s, quote %d",
                              NPCTalkName(pNPC).c_str(), iNode);
}

// The closed box's place on the main screen is cleared and what it covered
// drawn again.
void ClearSpeechBoxPlace()
{
    // Works from the position and size left in s_box, so it must run before those are overwritten.
    // On screens other than these two nothing is redrawn.
    const INT32 iScreen = CurrentScreenId();
    if (iScreen == MAIN_GAME_SCREEN)
    {
        const INT32 x1 = s_box.x + s_box.iWidth;
        const INT32 y1 = s_box.y + s_box.iHeight;
        ClearFrameBufferRect(s_box.x, s_box.y, x1, y1);
        InvalidateScreenRect(s_box.x, s_box.y, x1, y1, 0);
        MGSSetDirty(SPEECH_BOX_CLOSE_DIRTY);
    }
    else if (iScreen == REVIEW_CHARACTER_SCREEN)
        ForceFullRedraw();
}

// The cast is needed because deleting through a void pointer is undefined. Setting the pointer to
// null makes a second call harmless.
void FreeBoxData()
{
    delete static_cast<std::vector<UINT8>*>(s_box.pData);
    s_box.pData = nullptr;
}
} // namespace

NPCInteractionState& GetNPCInteractionState()
{
    return s_talk;
}

// The box and its data are released before s_box is overwritten, since the handle and the pointer
// would be lost with it. Lines still waiting are dropped without being printed, and learned
// keywords and trade state go as well.
void ClearNPCInteractionState()
{
    if (s_box.fShown)
    {
        DisableRegionsInSet(SPEECH_BOX_REGION_SET);
        DisableRegionSet(SPEECH_BOX_REGION_SET);
    }
    FreeBoxData();
    if (s_box.iBox >= 0)
        DeleteSpeechBox(s_box.iBox);
    s_box = ShownSpeechBox{};
    s_pendingSpeech.clear();
    s_talk = NPCInteractionState{};
    s_fInputLocked = false;
    s_request = PendingRequest{};
    s_fRequestPending = false;
    ResetLearnedKeywords();
    ResetTradeState();
}

// The result of the loading is not looked at: without the keyword files the lists stay empty and
// TranslateKeyword hands words back unchanged.
void ResetNPCInteractionState()
{
    ClearNPCInteractionState();
    LoadTalkKeywordLists();
}

bool NPCInteractionOpen()
{
    return gXStatus.fNPCInteractionMode != 0;
}

bool NPCTalkIsInBackground()
{
    return NPCInteractionOpen() && s_talk.fInBackground != 0;
}

// ---- the player-input lock -------------------------------------------------------

void LockPlayerInput()
{
    s_fInputLocked = true;
    HaltPartyMovement();
    SetCurrentCursor(CURSOR_WAIT);
}

void UnlockPlayerInput()
{
    s_fInputLocked = false;
    ResumePartyMovement();
    SetCurrentCursor(CURSOR_RESTORE);
}

bool IsPlayerInputLocked()
{
    return s_fInputLocked;
}

// ---- the subscreen's entry points ----------------------------------------------------

bool EndNPCInteraction(bool fKeepCursor)
{
    if (!NPCInteractionOpen())
        return false;
    // A background talk has no panels to close, so ending it means dropping the two flags and
    // resuming the world; fKeepCursor matters just for the subscreen.
    if (s_talk.fInBackground != 0)
    {
        gXStatus.fNPCInteractionMode = 0;
        s_talk.fInBackground = 0;
        MGSResumeWorld();
        return true;
    }
    return CloseNPCInteractionPanels(fKeepCursor);
}

void EndNPCInteractionIfOpen()
{
    if (NPCInteractionOpen())
        EndNPCInteraction(false);
}

bool NPCTalkShowSidePanel(bool fShow)
{
    // The built check guards the control pointers used below. A background talk or another mode
    // has no side panel to move, and the caller learns this from the false result.
    if (!NPCInteractionOpen() || s_talk.fInBackground != 0 || s_talk.ubMode != NPC_MODE_TALK ||
        !TalkControlsBuilt())
        return false;
    // While the party picks a member the portraits stay uncovered.
    if (fShow && s_talk.fChoosingCharacter != 0)
        return false;
    NPCTalkControls& c = TalkControls();
    if (fShow)
    {
        c.pKeywordList->PanelEnable(true);
        c.pCategoryPanel->PanelEnable(true);
        c.pKeywordList->Open();
        // Scrolling is offered once the list has grown to its full 255 pixels, which is known only
        // after Open.
        NPCTalkEnableKeywordScroll(c.pKeywordList->IsFullHeight());
    }
    else
    {
        c.pKeywordList->Close();
        c.pKeywordList->PanelEnable(false);
        c.pCategoryPanel->PanelEnable(false);
        // The disabled panels no longer paint this area, so their last picture is wiped and the
        // portrait rows beneath are marked to be drawn again.
        ClearFrameBufferRect(SIDE_PANEL_LEFT, SIDE_PANEL_TOP, SIDE_PANEL_RIGHT, SIDE_PANEL_BOTTOM);
        InvalidateScreenRect(SIDE_PANEL_LEFT, SIDE_PANEL_TOP, SIDE_PANEL_RIGHT, SIDE_PANEL_BOTTOM,
                             0);
        MGSSetDirty(SIDE_PANEL_ROWS_DIRTY);
    }
    MGSSetDirty(DIRTY_BOTTOM_PANEL);
    s_talk.fSidePanelShown = fShow ? 0 : 1;
    return true;
}

bool SkipNPCSpeechIfShowing()
{
    if (!NPCSpeechInProgress())
        return false;
    SkipNPCSpeech(false);
    return true;
}

// Ends one thing a call, the NPC's line before a party member's quote. With both running, a second
// call is needed for the quote.
bool CloseNPCSpeechOrQuote()
{
    if (NPCSpeechInProgress())
    {
        SkipNPCSpeech(true);
        return true;
    }
    if (CQuoteManager* pManager = GetQuoteManager(); pManager != nullptr && !NoPCSpeaking())
    {
        pManager->EndCurrentQuote();
        return true;
    }
    return false;
}

// The second parameter is ignored, and a null node keeps the former target. The script is begun
// here, before BeginNPCInteraction queues any of the NPC's nodes.
void SetNPCInteractionTarget(NPCNode* pNode, INT32)
{
    if (pNode == nullptr)
        return;
    const MonsterInfoEntry* pMonster = NPCMonsterInfo(pNode);
    s_talk.iNPCMonsterID = pMonster != nullptr ? INT32(pMonster->uiMonsterID) : -1;
    s_talk.pNPC = pNode;
    pNode->ubStealAttempts = 0;
    BeginNPCScript(pNode, false);
    s_talk.fCameraSaved = 0;
    // The first occupied slot becomes the speaker: with slots 0 and 1 empty and 2 taken, it is 2.
    // The loop condition stops the search there, and an empty party leaves -1.
    s_talk.iSpeakerSlot = -1;
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS) && s_talk.iSpeakerSlot < 0; ++iSlot)
        if (CharOccupied(iSlot))
            s_talk.iSpeakerSlot = iSlot;
    // The subscreen's title shows the NPC's name in these two modes, so a change of target while
    // it is open must renew it.
    if (TalkControlsBuilt() &&
        (s_talk.ubMode == NPC_MODE_ATTITUDE || s_talk.ubMode == NPC_MODE_TALK))
        SetTalkCaption(TalkControls().pTitle, NPCTalkName(pNode).c_str(), true);
}

void FaceNPC(NPCNode* pNode)
{
    MonsterInfoEntry* pMonster = NPCMonsterInfo(pNode);
    if (pMonster == nullptr || pMonster->p3D == nullptr || gpGDCamera == nullptr)
        return;
    // The point looked at is the object's position raised by the height of its top, which is the
    // head and not the feet.
    Vector3 head;
    MonsterObjectPosition(pMonster->p3D, &head);
    head.y += MonsterObjectTopHeight(pMonster->p3D);
    gpGDCamera->FaceCamera(head, false);
}

// The tests on the NPC come before the test for a waiting request, so a caller hears that this NPC
// cannot talk even while another request is pending. Nothing is stored unless the result is
// NPC_REQUEST_QUEUED.
NPCRequestResult RequestNPCInteractionResult(NPCNode* pNode, const PCItem* pItem, INT32 iStartNode,
                                             INT32 iStartGiven, INT32 iResume)
{
    if (pNode == nullptr || pNode->pNPCData == nullptr)
        return NPC_REQUEST_REFUSED;
    // A nonzero low byte in the NPC's slot value refuses the request; transient NPCs are exempt
    // from this test.
    const INT32 iId = pNode->ubNPCDBaseID;
    if ((NPCSlotFromID(iId) & NPC_STATUS_BYTE) != 0 && pNode->pNPCData->fTransient == 0)
        return NPC_REQUEST_REFUSED;
    const MonsterInfoEntry* pMonster = NPCMonsterInfo(pNode);
    // An NPC without a monster has no condition to test and goes on.
    if (pMonster != nullptr && pMonster->uiWorstCondition > NPC_TALK_CONDITION_LIMIT)
        return NPC_REQUEST_UNABLE;
    // Once fact 191 is set, either NPC of the pair gets its own reunion node, whatever node the
    // caller asked for. Setting iStartGiven as well makes that node run without the subscreen,
    // unless the request resumes a conversation.
    if ((iId == INT32(NPC_PAIR_A) || iId == INT32(NPC_PAIR_B)) && CheckFact(FACT_PAIR_REUNITED))
    {
        iStartGiven = 1;
        iStartNode = iId == INT32(NPC_PAIR_A) ? PAIR_A_REUNION_NODE : PAIR_B_REUNION_NODE;
    }
    if (s_fRequestPending)
        return NPC_REQUEST_PENDING;
    s_request.pNode = pNode;
    s_request.iStartNode = iStartNode;
    s_request.iStartGiven = iStartGiven;
    s_request.iResume = iResume;
    // Clears the item of the request before, so that a request without an item does not carry the
    // old one along.
    ClearPCItemRecord(&s_request.Item);
    if (pItem != nullptr)
        s_request.Item = *pItem;
    // The command leads to OpenPendingNPCInteraction later; until then the flag set below keeps
    // the slot from being overwritten.
    QueueScriptCommand(STORY_OPEN_PENDING_INTERACTION, 0);
    s_fRequestPending = true;
    return NPC_REQUEST_QUEUED;
}

bool RequestNPCInteraction(NPCNode* pNode, const PCItem* pItem, INT32 iStartNode, INT32 iStartGiven,
                           INT32 iResume)
{
    return RequestNPCInteractionResult(pNode, pItem, iStartNode, iStartGiven, iResume) ==
           NPC_REQUEST_QUEUED;
}

bool RequestNPCInteractionIfFree(NPCNode* pNode, const PCItem* pItem, INT32 iStartNode,
                                 INT32 iStartGiven)
{
    if (NPCInteractionOpen() || gXStatus.fCombatMode != 0)
        return false;
    // A null node passes this test and is refused by the request itself.
    if (pNode != nullptr && pNode->pNPCData != nullptr &&
        pNode->pNPCData->iNPCID == INT32(NPC_MYLES) && CheckFact(FACT_MYLES_AWAY))
        return false;
    return RequestNPCInteraction(pNode, pItem, iStartNode, iStartGiven, 0);
}

bool NPCInteractionRequestPending()
{
    return s_fRequestPending;
}

void OpenPendingNPCInteraction()
{
    // A local copy, because BeginNPCInteraction frees the slot at once: a request made while this
    // one opens may overwrite s_request, and the item pointer passed on must not change under it.
    const PendingRequest request = s_request;
    BeginNPCInteraction(request.pNode, request.Item.iItemNo != -1 ? &request.Item : nullptr,
                        request.iStartNode, request.iStartGiven, request.iResume);
}

// The cases are tried in order: resuming, an NPC that talks without a monster, an unfriendly NPC,
// the subscreen, and last a node spoken in the background. The order matters, since resuming
// passes over the unfriendly test and the start node.
void BeginNPCInteraction(NPCNode* pNode, const PCItem* pItem, INT32 iStartNode, INT32 iStartGiven,
                         INT32 iResume)
{
    // Dropped before any return, so that an opening that comes to nothing does not block later
    // requests.
    s_fRequestPending = false;
    s_talk.iTalkEntries = 0;
    if (pNode == nullptr || pNode->pNPCData == nullptr)
        return;
    const NPCDBEntry& db = *pNode->pNPCData;
    // With a return request set, the target, its script and the speaker stay as they were.
    if (gXStatus.fNPCReturnRequest == 0)
        SetNPCInteractionTarget(pNode, 0);
    if (iResume != 0)
    {
        OpenNPCInteraction(pNode, pItem, true);
        return;
    }
    if (db.fTalkWithoutMonster != 0)
    {
        // An NPC that takes what it is handed without the subscreen.
        if (pItem != nullptr)
        {
            // The offer works on the copy in s_talk, which outlives the caller's item. Whether it
            // came from the cursor is told by address: an equal item held elsewhere does not
            // count.
            s_talk.OfferedItem = *pItem;
            s_talk.fOfferedFromCursor =
                gStatus.fItemInCursor != 0 && pItem == &gStatus.CursorItem ? 1 : 0;
            OfferItemToNPC(&s_talk.OfferedItem);
        }
        else if (iStartNode == -1)
            GreetNPC(true);
        else
            QueueScriptEvent(iStartNode, false, false, false);
        StartBackgroundConversation(pNode);
        return;
    }
    // Transient NPCs skip both tests and go straight to the background talk. There a start node of
    // -1 means node 0, even for an NPC met before, unlike in GreetNPC.
    if (db.fTransient == 0)
    {
        // An unfriendly NPC only speaks its node 24: the world is not paused and the camera is not
        // turned. NPCs with fTriggerTalk set are let through.
        if (NPCAttitudeBand(pNode) == NPC_BAND_UNFRIENDLY && db.fTriggerTalk == 0)
        {
            QueueScriptEvent(NODE_UNFRIENDLY, false, false, false);
            return;
        }
        if (iStartGiven == 0)
        {
            OpenNPCInteraction(pNode, pItem, false);
            return;
        }
    }
    // The NPC speaks without the subscreen: its node runs in the background.
    QueueScriptEvent(iStartNode == -1 ? NODE_FIRST_GREETING : iStartNode, false, false, false);
    StartBackgroundConversation(pNode);
}

void GreetNPC(bool fOnlyOnce)
{
    NPCNode* pNode = s_talk.pNPC;
    if (pNode == nullptr || pNode->pNPCData == nullptr)
        return;
    // Once talk mode was entered in this conversation, no greeting follows.
    if (fOnlyOnce && s_talk.iTalkEntries > 0)
        return;
    // Returns before the training and the keyword below, so both happen at the first meeting
    // alone.
    if (pNode->fNew == 0)
    {
        QueueScriptEvent(NODE_MET_BEFORE, false, false, false);
        return;
    }
    QueueScriptEvent(NODE_FIRST_GREETING, false, false, false);
    // Cleared as soon as the first greeting is queued; from now on node 1 is used.
    pNode->fNew = 0;
    const NPCDBEntry& db = *pNode->pNPCData;
    // Each living member in good enough condition practises skill 22 by 15. NPCs with any of these
    // three flags give no practice.
    if (db.fTransient == 0 && db.fTalkWithoutMonster == 0 && db.fTriggerTalk == 0)
        for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
        {
            PCRecord* pPC = CharOccupied(iSlot) ? PartyPC(iSlot) : nullptr;
            if (pPC != nullptr && pPC->uiHP > 0 && pPC->uiWorstCondition < GREETER_CONDITION_LIMIT)
                TrainCharSkill(pPC, GREETING_SKILL, GREETING_PRACTICE, false);
        }
    // The NPC's name becomes a keyword.
    char16_t wzName[std::extent_v<decltype(NPCDBEntry::zName)> + 1] = {};
    // The name field may be full to its last character with no terminator. The array is one longer
    // and zeroed, so the copy always ends.
    std::copy(std::begin(db.zName), std::end(db.zName), wzName);
    // With the subscreen open the name goes to the visible list with a chime. Otherwise it is
    // learned silently, but not from a transient NPC, nor from one that talks without a monster
    // and has none.
    if (NPCInteractionOpen() && s_talk.fInBackground == 0)
        AddKeywordToList(wzName, KEYWORD_ALL, true);
    else if (db.fTransient == 0 &&
             (db.fTalkWithoutMonster == 0 || NPCMonsterInfo(pNode) != nullptr))
        LearnKeyword(wzName, KEYWORD_ALL);
}

// Opens within the call: neither the request checks nor the queue apply.
void BeginNPCInteractionNow(NPCNode* pNode, const PCItem* pItem, INT32 iStartNode,
                            INT32 iStartGiven, INT32 iResume)
{
    BeginNPCInteraction(pNode, pItem, iStartNode, iStartGiven, iResume);
}

// ---- the speech box ------------------------------------------------------------------

void NPCSpeechBox(bool fShow, const char16_t* wzText, const NPCScriptNode* pNode, INT32 iNode,
                  UINT8 ubColour, UINT8 ubKind, void* pData, INT32 iSpeaker)
{
    if (fShow)
    {
        // The old box is closed under the new line's node, so the new line decides whether the
        // texts so far are printed. A report with a negative node following plain speech thus
        // prints that speech first.
        if (s_box.fShown)
            NPCSpeechBox(false, nullptr, pNode, iNode, ubColour, 0, nullptr, -1);
        s_box.Text = SpeechBoxCopy(wzText);
        UINT16 usWidth = 0;
        UINT16 usHeight = 0;
        s_box.iBox = CreateSpeechBox(-1, 0, 0, s_box.Text.c_str(), SPEECH_BOX_WIDTH, 0, 0, 0,
                                     &usWidth, &usHeight, ubColour);
        // A negative handle means the box could not be made, so a short error text takes its
        // place. Should that fail too, the handle stays negative and the drawing and deleting code
        // passes over it.
        if (s_box.iBox < 0)
        {
            const WideString error = SpeechBoxErrorText(iNode);
            MGSTextBoxAddMessage(REPORT_PALETTE, error.c_str(), EXPLORATION_BUFFER, -1, false);
            s_box.iBox = CreateSpeechBox(-1, 0, 0, error.c_str(), ERROR_BOX_WIDTH, 0, 0, 0,
                                         &usWidth, &usHeight, ubColour);
        }
        // CreateSpeechBox measured the text, and the place follows from its size: a box 280 wide
        // starts at 320 - 140 = 180.
        s_box.iWidth = usWidth;
        s_box.iHeight = usHeight;
        s_box.x = SPEECH_BOX_CENTRE_X - usWidth / 2;
        // Lines of a script node hang from y 20; boxes with a negative node stand on y 350, so one
        // 60 high starts at 290.
        s_box.y = iNode >= 0 ? SPEECH_BOX_TOP : SPEECH_BOX_BOTTOM - usHeight;
        // The region's right and bottom edges belong to it, hence the - 1: x 180 with width 280
        // ends at 459.
        SetRegionRect(SPEECH_BOX_REGION, s_box.x, s_box.y, s_box.x + s_box.iWidth - 1,
                      s_box.y + s_box.iHeight - 1);
        SetRegionCallback(SPEECH_BOX_REGION, NPCSpeechBoxMouse, 0);
        EnableRegionSet(SPEECH_BOX_REGION_SET);
        EnableRegionsInSet(SPEECH_BOX_REGION_SET);
        s_box.fShown = true;
        // Reports stay out of the queue because they print their own text on closing.
        if (ubKind == 0)
            s_pendingSpeech.push_back({s_box.Text, iSpeaker});
        FreeBoxData();
        s_box.ubKind = ubKind;
        s_box.pData = pData;
        if (ubKind == SPEECH_REPORT_LEVEL)
            PlaySoundFile(SPEECH_LEVEL_GAIN_SOUND);
        return;
    }
    // No box is there to own the data handed over, so it is deleted here.
    if (!s_box.fShown)
    {
        delete static_cast<std::vector<UINT8>*>(pData);
        return;
    }
    const bool fQuestionFollows =
        pNode != nullptr && (pNode->HasActionOfType(19) || pNode->HasActionOfType(5));
    // Plain speech is printed when it closes at node 18 or a negative node, and any box flushes
    // when the node has an action of type 19 or 5. Closing at node 7 without such an action leaves
    // the line waiting for a later flush.
    const bool fFlush = ((iNode == 18 || iNode < 0) && s_box.ubKind == 0) || fQuestionFollows;
    // The report reads pData, so it must come before FreeBoxData.
    if (s_box.ubKind != 0)
        PrintSpeechBoxReport(s_box.ubKind, s_box.pData);
    FreeBoxData();
    if (fFlush)
        FlushNPCSpeechTexts();
    // Cleared before the place is redrawn, so that DrawNPCSpeechBox does not paint the closed box
    // again.
    s_box.fShown = false;
    if (s_box.iBox >= 0)
        DeleteSpeechBox(s_box.iBox);
    DisableRegionsInSet(SPEECH_BOX_REGION_SET);
    DisableRegionSet(SPEECH_BOX_REGION_SET);
    ClearSpeechBoxPlace();
    s_box.iBox = -1;
    s_box.Text.clear();
}

void DrawNPCSpeechBox()
{
    if (s_box.fShown && s_box.iBox >= 0)
        DrawSpeechBox(s_box.iBox, s_box.x, s_box.y, FRAME_BUFFER);
}

bool NPCSpeechBoxMouse(const InputEvent* pEvent, ScreenRegion*)
{
    if (pEvent == nullptr || pEvent->usType != LEFT_BUTTON_DOWN)
        return false;
    SkipNPCSpeech(true);
    return true;
}

// Plain speech with no speaker: its text is printed without a name line, in the unspoken colour.
void ShowNPCSpeechBox(bool fShow, const char16_t* wzText, const NPCScriptNode* pNode, INT32 iNode,
                      UINT8 ubColour)
{
    NPCSpeechBox(fShow, wzText, pNode, iNode, ubColour, 0, nullptr, -1);
}

bool IsNPCSpeechBoxShown()
{
    return s_box.fShown;
}

INT32 NPCSpeechBoxId()
{
    return s_box.fShown ? s_box.iBox : -1;
}

// The pointer goes into s_box.Text and holds until the next box is shown or this one closes.
const char16_t* NPCSpeechBoxText()
{
    return s_box.fShown ? s_box.Text.c_str() : u"";
}

void FlushNPCSpeechTexts()
{
    for (const PendingSpeech& speech : s_pendingSpeech)
    {
        // The name is printed when the speaker changes. Starting from -1, the speakers 4, -1, 4, 6
        // give name lines for 4 and 6 only, because an unspoken line leaves iLastSpeaker alone.
        // That field lives in s_talk, so the rule also holds from one flush to the next.
        if (speech.iSpeaker != -1 && speech.iSpeaker != s_talk.iLastSpeaker)
            if (const NPCNode* pSpeaker = NPCNodeByIndex(speech.iSpeaker); pSpeaker != nullptr)
            {
                MGSTextBoxPrintfTo(SPEAKER_NAME_PALETTE, CONVERSATION_BUFFER, u"%s",
                                   NPCTalkName(pSpeaker).c_str());
                s_talk.iLastSpeaker = speech.iSpeaker;
            }
        MGSTextBoxAddMessage(speech.iSpeaker == -1 ? UNSPOKEN_PALETTE : SPOKEN_PALETTE,
                             speech.Text.c_str(), CONVERSATION_BUFFER, -1, false);
    }
    s_pendingSpeech.clear();
}
