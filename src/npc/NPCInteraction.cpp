#include "npc/NPCInteraction.h"

#include <deque>
#include <string>

#include "game/GameplayInit.h"
#include "game/NPCManager.h"
#include "npc/NPCScript.h"
#include "platform/Format.h"
#include "platform/WideString.h"
#include "services/NotBuilt.h"
#include "ui/Screens.h"
#include "ui/SpeechBox.h"
#include "world/PartyMovement.h"

namespace
{
NPCInteractionState s_talk;
bool s_fInputLocked = false;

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

bool EndNPCInteraction(bool)
{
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
    ReportNotBuilt("Conversation.SetNPCInteractionTarget");
    s_talk.pNPC = pNode;
}

void FaceNPC(NPCNode*)
{
    ReportNotBuilt("Conversation.FaceNPC");
}

bool RequestNPCInteraction(NPCNode*, const PCItem*, INT32, INT32, INT32)
{
    ReportNotBuilt("Conversation.RequestNPCInteraction");
    return false;
}

void OpenPendingNPCInteraction()
{
    ReportNotBuilt("Conversation.OpenPendingNPCInteraction");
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

// ---- the party's speech ----------------------------------------------------------------

void PlayPCQuoteOfSlot(INT32, INT32, INT32, INT32, UINT32)
{
    ReportNotBuilt("Conversation.PlayPCQuote");
}

bool PCHasQuoteText(INT32, INT32)
{
    ReportNotBuilt("Conversation.PCHasQuoteText");
    return false;
}

bool QuoteManagerHasQueued()
{
    ReportNotBuilt("Conversation.QuoteManagerHasQueued");
    return false;
}

void EndRecruitPortraitSpeech(INT32)
{
    ReportNotBuilt("Conversation.EndRecruitPortraitSpeech");
}
