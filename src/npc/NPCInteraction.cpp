#include "npc/NPCInteraction.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <string>

#include "game/AttributesSkills.h"
#include "game/GameplayInit.h"
#include "game/MonsterManager.h"
#include "game/NPCManager.h"
#include "game/NPCScriptingFacts.h"
#include "level/scripts/MasterFunctionList.h"
#include "mainscreen/MainGameScreen.h"
#include "npc/NPCScript.h"
#include "npc/NPCScripting.h"
#include "npc/StoryEvents.h"
#include "objects/MonsterServices.h"
#include "platform/Format.h"
#include "platform/WideString.h"
#include "render/GDCamera.h"
#include "services/NotBuilt.h"
#include "ui/Screens.h"
#include "ui/SpeechBox.h"
#include "world/PartyMovement.h"

namespace
{
NPCInteractionState s_talk;
bool s_fInputLocked = false;

// ---- a requested conversation waits for its story event
struct PendingRequest
{
    NPCNode* pNode = nullptr;
    PCItem Item{};
    INT32 iStartNode = -1;
    INT32 iStartGiven = 0;
    INT32 iResume = 0;
};
PendingRequest s_request;
bool s_fRequestPending = false;

constexpr UINT16 NPC_STATUS_BYTE = 0x00FF;
constexpr UINT32 NPC_TALK_CONDITION_LIMIT = 14;
constexpr UINT32 FACT_PAIR_REUNITED = 191;
constexpr INT32 PAIR_A_REUNION_NODE = 35;
constexpr INT32 PAIR_B_REUNION_NODE = 29;
constexpr INT32 NODE_FIRST_GREETING = 0;
constexpr INT32 NODE_MET_BEFORE = 1;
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

struct PendingSpeech
{
    WideString Text;
    INT32 iSpeaker;
};

struct ShownSpeechBox
{
    bool fShown = false;
    INT32 iBox = -1;
    INT32 x = 0;
    INT32 y = 0;
    WideString Text;
    UINT8 ubKind = 0;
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
        if (c == u'\n' && i > 0 && wzText[i - 1] != u' ')
        {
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

void ClearNPCInteractionState()
{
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
    if (s_talk.fInBackground != 0)
    {
        gXStatus.fNPCInteractionMode = 0;
        s_talk.fInBackground = 0;
        MGSResumeWorld();
        return true;
    }
    // The subscreen's own panels are not part of this game yet.
    (void)fKeepCursor;
    ReportNotBuilt("Conversation.EndNPCInteraction");
    return false;
}

void EndNPCInteractionIfOpen()
{
    if (NPCInteractionOpen())
        EndNPCInteraction(false);
}

void NPCTalkShowSidePanel(bool)
{
    ReportNotBuilt("Conversation.NPCTalkShowSidePanel");
}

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
    s_talk.iSpeakerSlot = -1;
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS) && s_talk.iSpeakerSlot < 0; ++iSlot)
        if (CharOccupied(iSlot))
            s_talk.iSpeakerSlot = iSlot;
}

void FaceNPC(NPCNode* pNode)
{
    MonsterInfoEntry* pMonster = NPCMonsterInfo(pNode);
    if (pMonster == nullptr || pMonster->p3D == nullptr || gpGDCamera == nullptr)
        return;
    Vector3 head;
    MonsterObjectPosition(pMonster->p3D, &head);
    head.y += MonsterObjectTopHeight(pMonster->p3D);
    gpGDCamera->FaceCamera(head, false);
}

NPCRequestResult RequestNPCInteractionResult(NPCNode* pNode, const PCItem* pItem, INT32 iStartNode,
                                             INT32 iStartGiven, INT32 iResume)
{
    if (pNode == nullptr || pNode->pNPCData == nullptr)
        return NPC_REQUEST_REFUSED;
    const INT32 iId = pNode->ubNPCDBaseID;
    if ((NPCSlotFromID(iId) & NPC_STATUS_BYTE) != 0 && pNode->pNPCData->fTransient == 0)
        return NPC_REQUEST_REFUSED;
    const MonsterInfoEntry* pMonster = NPCMonsterInfo(pNode);
    if (pMonster != nullptr && pMonster->uiWorstCondition > NPC_TALK_CONDITION_LIMIT)
        return NPC_REQUEST_UNABLE;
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
    ClearPCItemRecord(&s_request.Item);
    if (pItem != nullptr)
        s_request.Item = *pItem;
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

bool NPCInteractionRequestPending()
{
    return s_fRequestPending;
}

void OpenPendingNPCInteraction()
{
    const PendingRequest request = s_request;
    BeginNPCInteraction(request.pNode, request.Item.iItemNo != -1 ? &request.Item : nullptr,
                        request.iStartNode, request.iStartGiven, request.iResume);
}

void BeginNPCInteraction(NPCNode* pNode, const PCItem* pItem, INT32 iStartNode, INT32 iStartGiven,
                         INT32 iResume)
{
    s_fRequestPending = false;
    s_talk.iTalkEntries = 0;
    if (pNode == nullptr || pNode->pNPCData == nullptr)
        return;
    const NPCDBEntry& db = *pNode->pNPCData;
    if (gXStatus.fNPCReturnRequest == 0)
        SetNPCInteractionTarget(pNode, 0);
    if (iResume != 0)
    {
        // Opening the subscreen belongs to its panels, which this game does
        // not have yet.
        ReportNotBuilt("Conversation.OpenNPCInteraction");
        return;
    }
    if (db.fTalkWithoutMonster != 0)
    {
        // An NPC that takes what it is handed without the subscreen.
        if (pItem != nullptr)
            ReportNotBuilt("Conversation.OfferItemToNPC");
        else if (iStartNode == -1)
            GreetNPC(true);
        else
            QueueScriptEvent(iStartNode, false, false, false);
        StartBackgroundConversation(pNode);
        return;
    }
    if (db.fTransient == 0)
    {
        if (NPCAttitudeBand(pNode) == NPC_BAND_UNFRIENDLY && db.fTriggerTalk == 0)
        {
            QueueScriptEvent(NODE_UNFRIENDLY, false, false, false);
            return;
        }
        if (iStartGiven == 0)
        {
            ReportNotBuilt("Conversation.OpenNPCInteraction");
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
    if (pNode->fNew == 0)
    {
        QueueScriptEvent(NODE_MET_BEFORE, false, false, false);
        return;
    }
    QueueScriptEvent(NODE_FIRST_GREETING, false, false, false);
    pNode->fNew = 0;
    const NPCDBEntry& db = *pNode->pNPCData;
    if (db.fTransient == 0 && db.fTalkWithoutMonster == 0 && db.fTriggerTalk == 0)
        for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
        {
            PCRecord* pPC = CharOccupied(iSlot) ? PartyPC(iSlot) : nullptr;
            if (pPC != nullptr && pPC->uiHP > 0 && pPC->uiWorstCondition < GREETER_CONDITION_LIMIT)
                TrainCharSkill(pPC, GREETING_SKILL, GREETING_PRACTICE, false);
        }
    // The NPC's name becomes a keyword.
    char16_t wzName[std::size(db.zName) + 1] = {};
    std::copy(std::begin(db.zName), std::end(db.zName), wzName);
    if (NPCInteractionOpen() && s_talk.fInBackground == 0)
        AddKeywordToList(wzName, KEYWORD_ALL, true);
    else if (db.fTransient == 0 &&
             (db.fTalkWithoutMonster == 0 || NPCMonsterInfo(pNode) != nullptr))
        LearnKeyword(wzName, KEYWORD_ALL);
}

void BeginNPCInteractionNow(NPCNode* pNode, const PCItem* pItem, INT32 iStartNode,
                            INT32 iStartGiven, INT32 iResume)
{
    BeginNPCInteraction(pNode, pItem, iStartNode, iStartGiven, iResume);
}

void LeaveAttitudeMenu()
{
    ReportNotBuilt("Conversation.LeaveAttitudeMenu");
}

void EnterTalkMode()
{
    ReportNotBuilt("Conversation.EnterTalkMode");
}

// ---- the speech box ------------------------------------------------------------------

void NPCSpeechBox(bool fShow, const char16_t* wzText, const NPCScriptNode* pNode, INT32 iNode,
                  UINT8 ubColour, UINT8 ubKind, void* pData, INT32 iSpeaker)
{
    if (fShow)
    {
        if (s_box.fShown)
            NPCSpeechBox(false, nullptr, pNode, iNode, ubColour, 0, nullptr, -1);
        s_box.Text = SpeechBoxCopy(wzText);
        UINT16 usWidth = 0;
        UINT16 usHeight = 0;
        s_box.iBox = CreateSpeechBox(-1, 0, 0, s_box.Text.c_str(), SPEECH_BOX_WIDTH, 0, 0, 0,
                                     &usWidth, &usHeight, ubColour);
        if (s_box.iBox < 0)
        {
            const WideString error =
                FormatToWideString(u"Error creating box - most likely text too large");
            s_box.iBox = CreateSpeechBox(-1, 0, 0, error.c_str(), ERROR_BOX_WIDTH, 0, 0, 0,
                                         &usWidth, &usHeight, ubColour);
        }
        s_box.x = SPEECH_BOX_CENTRE_X - usWidth / 2;
        s_box.y = iNode >= 0 ? SPEECH_BOX_TOP : SPEECH_BOX_BOTTOM - usHeight;
        s_box.fShown = true;
        if (ubKind == 0)
            s_pendingSpeech.push_back({s_box.Text, iSpeaker});
        FreeBoxData();
        s_box.ubKind = ubKind;
        s_box.pData = pData;
        return;
    }
    if (!s_box.fShown)
    {
        delete static_cast<std::vector<UINT8>*>(pData);
        return;
    }
    const bool fQuestionFollows =
        pNode != nullptr && (pNode->HasActionOfType(19) || pNode->HasActionOfType(5));
    const bool fFlush = ((iNode == 18 || iNode < 0) && s_box.ubKind == 0) || fQuestionFollows;
    if (s_box.ubKind != 0)
        ReportNotBuilt("Conversation.SpeechBoxReport");
    FreeBoxData();
    if (fFlush)
        FlushNPCSpeechTexts();
    s_box.fShown = false;
    if (s_box.iBox >= 0)
        DeleteSpeechBox(s_box.iBox);
    s_box.iBox = -1;
    s_box.Text.clear();
}

void ShowNPCSpeechBox(bool fShow, const char16_t* wzText, const NPCScriptNode* pNode, INT32 iNode,
                      UINT8 ubColour)
{
    NPCSpeechBox(fShow, wzText, pNode, iNode, ubColour, 0, nullptr, -1);
}

bool IsNPCSpeechBoxShown()
{
    return s_box.fShown;
}

const char16_t* NPCSpeechBoxText()
{
    return s_box.fShown ? s_box.Text.c_str() : u"";
}

void FlushNPCSpeechTexts()
{
    if (s_pendingSpeech.empty())
        return;
    ReportNotBuilt("Conversation.FlushNPCSpeechTexts");
    s_pendingSpeech.clear();
}

void OpenNPCQuestion(const ScriptAction*, INT32)
{
    ReportNotBuilt("Conversation.OpenNPCQuestion");
}
