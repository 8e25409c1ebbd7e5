/*
 * Runs the spoken comments of party members from creation to deletion. AddQuote takes ownership of
 * a CQuote and queues it, defers it while a conversation is busy, or, for a reaction without
 * QUOTE_FLAG_NO_INTERRUPT, starts it at once over the member's current text quote. Update, called
 * repeatedly, moves deferred quotes back, thins the queue and starts at most one quote. Start
 * speaks through a recruit's script or a voice file with a speech box, and the end of that voice
 * returns through OnQuoteVoiceEnd to be forgotten and deleted. Quotes, manager and speech states
 * point at each other, so a running quote must be stopped before it is deleted.
 */
#include "npc/Quotes.h"

#include <algorithm>
#include <array>

#include "game/AttributesSkills.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/NPCManager.h"
#include "game/PCItem.h"
#include "mainscreen/MGSTextBox.h"
#include "npc/NPCInteraction.h"
#include "npc/NPCScript.h"
#include "npc/NPCScripting.h"
#include "npc/PortraitFaces.h"
#include "npc/StoryEvents.h"
#include "objects/MonsterRecords.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/WideString.h"
#include "render/Environment.h"

namespace
{
// Reaction kinds are packed straight behind the text kinds, so kind 500 lands in row 146, kind 505
// in row 151 and kind 530 in row 176, the last of the 177.
constexpr INT32 ROW_OFFSET_OF_REACTIONS = QUOTE_REACTION_FIRST - QUOTE_TEXT_KINDS; // 354
constexpr INT32 STORY_EVENT_FALL_DONE = 30;
constexpr UINT32 TEXT_NO_ITEM = 1905;
constexpr UINT32 TEXT_WITH_ITEM = 1906;
constexpr INT32 NPC_WITHOUT_LATE_QUOTES = 24;
constexpr INT32 LATE_QUOTES_FIRST = 140;
constexpr INT32 LATE_QUOTES_LAST = 145;
constexpr UINT32 CONDITION_ASLEEP = 8;
constexpr UINT32 CONDITION_INSANE = 11;
constexpr UINT32 THINNING_LIMIT = 3;
constexpr UINT32 IDLE_ANSWER_BASE_MS = 2000;
constexpr UINT32 IDLE_ANSWER_SPREAD_MS = 6000;
constexpr UINT32 IDLE_COMMENT_BASE_MS = 300000;
constexpr UINT32 IDLE_COMMENT_SPREAD_MS = 60000;

bool InList(std::initializer_list<INT32> kinds, INT32 iKind)
{
    return std::find(kinds.begin(), kinds.end(), iKind) != kinds.end();
}

// Kinds are tested from the highest face down and the lists do not overlap; a kind found in none
// of them gets face 1.
INT32 FaceOfKind(INT32 iKind)
{
    if (InList({1, 11, 31, 35, 40, 43, 55, 56, 58, 510}, iKind))
        return 5;
    if (InList({2, 13, 16, 17, 18, 19, 20, 27, 54, 509}, iKind))
        return 4;
    if (iKind >= 4 && iKind <= 7)
        return 3;
    if (iKind == 3)
        return 2;
    return 1;
}

bool CopiesToMessageBox(INT32 iKind)
{
    return InList({36, 47, 48, 49, 51, 52}, iKind) || (iKind >= 41 && iKind <= 45) ||
           (iKind >= 59 && iKind <= 64) || (iKind >= 69 && iKind <= 81) ||
           (iKind >= 89 && iKind <= QUOTE_KIND_LAST);
}

std::array<QuoteKindRow, QUOTE_TABLE_ROWS> BuildKindTable()
{
    std::array<QuoteKindRow, QUOTE_TABLE_ROWS> table{};
    for (INT32 iRow = 0; iRow < QUOTE_TABLE_ROWS; ++iRow)
    {
        // Turns the row back into its kind, the inverse of QuoteKindRowIndex: row 145 stays kind
        // 145, row 146 becomes 146 + 354 = 500.
        const INT32 iKind = iRow < QUOTE_TEXT_KINDS ? iRow : iRow + ROW_OFFSET_OF_REACTIONS;
        QuoteKindRow& row = table[static_cast<size_t>(iRow)];
        row.iFace = FaceOfKind(iKind);
        row.fRepeatConverts = iKind >= 4 && iKind <= 9;
        row.fWaitsForMainScreen =
            !IsReactionQuoteKind(iKind) && !InList({0, 8, 53, 55, 109}, iKind);
        row.fCopyToMessageBox = CopiesToMessageBox(iKind);
    }
    return table;
}

const std::array<QuoteKindRow, QUOTE_TABLE_ROWS> s_kindTable = BuildKindTable();
// Static because QuoteKindInfo returns a reference to it for unknown kinds.
const QuoteKindRow s_noKind = {1, 0, 0, 0};

CQuoteManager* s_pManager = nullptr;
// Holds each CQuote between its constructor and destructor, whichever list owns it, so that a
// serial can be checked against quotes that still exist.
std::vector<CQuote*> s_liveQuotes;
// Serials start at 1 and rise by one per quote, so 0 names no quote.
uintptr_t s_uiNextSerial = 1;

bool ConversationBusyNow()
{
    return NPCConversationBusy(false) || NPCSpeechInProgress();
}

void RemoveFrom(std::vector<CQuote*>* pList, const CQuote* pQuote)
{
    pList->erase(std::remove(pList->begin(), pList->end(), pQuote), pList->end());
}

// A condition number beyond the record's array counts as absent instead of reading past its end.
bool HasCondition(const PCRecord* pPC, UINT32 uiCondition)
{
    return uiCondition < sizeof(pPC->uiCondition) / sizeof(UINT32) &&
           pPC->uiCondition[uiCondition] != 0;
}

// Null means the member has no conversation script of its own, and Start then takes the voice file
// path.
NPCNode* RecruitNode(INT32 iSlot)
{
    const XCharRecord* pXChar = PartyXChar(iSlot);
    if (pXChar == nullptr || pXChar->iNPCIndex < 0)
        return nullptr;
    return NPCNodeByIndex(pXChar->iNPCIndex);
}

// Compares addresses, so a copy of a record has no slot. A null record, or a party array that is
// not there yet, also gives -1.
INT32 SlotOfRecord(const PCRecord* pPC)
{
    for (INT32 iSlot = 0; gStatus.Char != nullptr && iSlot < static_cast<INT32>(MAX_CHARS); ++iSlot)
        if (pPC == &gStatus.Char[iSlot])
            return iSlot;
    return -1;
}

// The list is emptied before the first delete, so it holds no dying pointers while destructors
// run. Nothing is stopped here, so this suits quotes that have not started.
void DeleteAll(std::vector<CQuote*>* pList)
{
    std::vector<CQuote*> quotes;
    quotes.swap(*pList);
    for (CQuote* pQuote : quotes)
        delete pQuote;
}
} // namespace

// ---- kinds ----------------------------------------------------------------------

bool IsTextQuoteKind(INT32 iKind)
{
    return iKind >= 0 && iKind <= QUOTE_KIND_LAST;
}

bool IsReactionQuoteKind(INT32 iKind)
{
    return iKind >= QUOTE_REACTION_FIRST && iKind <= QUOTE_REACTION_LAST;
}

bool IsQuoteKind(INT32 iKind)
{
    return IsTextQuoteKind(iKind) || IsReactionQuoteKind(iKind);
}

INT32 QuoteKindRowIndex(INT32 iKind)
{
    if (IsTextQuoteKind(iKind))
        return iKind;
    if (IsReactionQuoteKind(iKind))
        return iKind - ROW_OFFSET_OF_REACTIONS;
    return -1;
}

const QuoteKindRow& QuoteKindInfo(INT32 iKind)
{
    const INT32 iRow = QuoteKindRowIndex(iKind);
    return iRow < 0 ? s_noKind : s_kindTable[static_cast<size_t>(iRow)];
}

// ---- the quote ----------------------------------------------------------------------

CQuote::CQuote(PCRecord* pRecord, INT32 iKind, INT32 iQuoteFlags, INT32 iHint, INT32 iVol)
    : pPC(pRecord), uiKind(static_cast<UINT32>(iKind)), iOrderHint(iHint), iFlags(iQuoteFlags),
      iVolume(iVol), uiCreationTick(GetTickCount32()), uiSerial(s_uiNextSerial++)
{
    // Registered even without a record, because the destructor and FromSerial rely on the list
    // covering every live quote.
    s_liveQuotes.push_back(this);
    Item.iItemNo = -1;
    if (pPC == nullptr)
        return;
    // The wait values freeze the member's state at creation. IsStillValid compares them with the
    // state at the start, which can come much later when the quote had to queue.
    const INT32 iHP = static_cast<INT32>(pPC->uiHP);
    const INT32 iWorst = static_cast<INT32>(pPC->uiWorstCondition);
    switch (iKind)
    {
    case 2:
    case 3:
        iWaitValue1 = iHP;
        break;
    case 5:
    case 6:
    case 9:
    case 84:
        iWaitValue1 = iWorst;
        break;
    case 7:
        // Kind 7 waits for a fixed worst condition instead of the one the member has now.
        iWaitValue1 = 12;
        break;
    case 56:
    case 85:
        iWaitValue1 = iHP;
        iWaitValue2 = iWorst;
        break;
    default:
        break;
    }
}

// Clears the references that speech states hold to this quote, so none is left dangling. It
// neither silences the voice nor closes the box; that is Stop's work and has to come first.
CQuote::~CQuote()
{
    RemoveFrom(&s_liveQuotes, this);
    for (INT32 iSlot = 0; iSlot < static_cast<INT32>(MAX_CHARS); ++iSlot)
    {
        PCSpeechState& speech = SpeechState(iSlot);
        if (speech.pCurrentQuote == this)
            speech.pCurrentQuote = nullptr;
        if (speech.pReactionQuote == this)
            speech.pReactionQuote = nullptr;
    }
}

// Voice callbacks carry a serial instead of a pointer: a callback that arrives after its quote was
// deleted gets null here, where a pointer would dangle.
CQuote* CQuote::FromSerial(uintptr_t uiSerial)
{
    for (CQuote* pQuote : s_liveQuotes)
        if (pQuote->uiSerial == uiSerial)
            return pQuote;
    return nullptr;
}

INT32 CQuote::Slot() const
{
    return SlotOfRecord(pPC);
}

// The result lives in the shared text buffer, so use or copy it before another text is looked up.
const char16_t* CQuote::GetText()
{
    GetPCQuoteText(pPC, static_cast<INT32>(uiKind), nullptr);
    return SharedQuoteText();
}

// Needs a record, which Start ensures by rejecting quotes without a slot first.
bool CQuote::IsStillValid()
{
    // A quote converted to kind 10 is still judged by the rule of its former kind: a 6 turned into
    // 10 needs the same worst condition as at its creation.
    const INT32 iKind = iKindBeforeConversion >= 0 && static_cast<INT32>(uiKind) == QUOTE_SAME_AGAIN
                            ? iKindBeforeConversion
                            : static_cast<INT32>(uiKind);
    const INT32 iHP = static_cast<INT32>(pPC->uiHP);
    const INT32 iWorst = static_cast<INT32>(pPC->uiWorstCondition);
    switch (iKind)
    {
    case 2:
    case 3:
        return iHP < iWaitValue1;
    case 5:
    case 6:
    case 7:
    case 9:
        return iWorst == iWaitValue1;
    case 14:
    case 15:
    case 35:
        return gXStatus.fCombatMode == 0;
    case 43:
    case 44:
    case 45:
        return pPC->iGender != GENDER_FEMALE;
    case 56:
        // Holds while the member is no worse off than at creation: with 40 HP and worst condition
        // 3 recorded, 40 HP and 3 pass, while 39 HP or a worst condition of 4 fails.
        return iHP >= iWaitValue1 && iWorst <= iWaitValue2;
    case 84:
        return iWorst < iWaitValue1;
    case 85:
        if (iHP >= iWaitValue1 && pPC->uiWorstCondition == 0)
            return true;
        // The member is not well after all, so kind 84 is asked for in its place and this quote is
        // refused. The call therefore has a side effect and should not be repeated for one start.
        PlayPCQuote(pPC, QUOTE_STILL_AILING, 0, 1, QUOTE_FULL_VOLUME);
        return false;
    default:
        return true;
    }
}

// On false the quote is not running and the caller still owns it and must delete it. On true one
// of the member's speech pointers refers to it.
bool CQuote::Start()
{
    const INT32 iKind = static_cast<INT32>(uiKind);
    const INT32 iSlot = Slot();
    if (!IsQuoteKind(iKind) || iSlot < 0)
        return false;
    DEBUG_MSG(FormatString("Quote %d started for %s", iKind, ToUtf8(MemberShortName(pPC)).c_str()));
    // The flag skips the permission, validity and replacement tests, but not the later check that
    // the member is already speaking.
    if ((iFlags & QUOTE_FLAG_SKIP_TESTS) == 0)
    {
        if (!CanPCSayQuote(iSlot, iKind) || !IsStillValid())
        {
            // Stop also serves quotes that never spoke, because kinds 23, 24 and 51 do their
            // follow-up work there. Callers only delete after a false, as a second Stop would
            // repeat that work.
            Stop();
            return false;
        }
        // The replacement kinds are exempt, or a sleeping member's kind 510 would ask for another
        // 510 without end.
        if (iKind != QUOTE_INSANE_REPLACEMENT && iKind != QUOTE_ASLEEP_REPLACEMENT)
        {
            // Sleep is tested first, so a member both asleep and insane gets kind 510.
            const INT32 iInstead = HasCondition(pPC, CONDITION_ASLEEP)   ? QUOTE_ASLEEP_REPLACEMENT
                                   : HasCondition(pPC, CONDITION_INSANE) ? QUOTE_INSANE_REPLACEMENT
                                                                         : -1;
            if (iInstead >= 0)
            {
                PlayPCQuote(pPC, iInstead, 0, 1, QUOTE_FULL_VOLUME);
                return false;
            }
        }
    }
    PCSpeechState& speech = SpeechState(iSlot);
    if (speech.fSpeaking != 0)
    {
        Stop();
        return false;
    }
    if (iKind == QUOTE_STORY_FALL)
        NPCTalkShowSidePanel(false);
    NPCNode* pRecruit = RecruitNode(iSlot);
    // Recruits answer text kinds from their script, while their reactions take the voice file
    // branch below like those of other members.
    if (pRecruit != nullptr && iKind <= QUOTE_TEXT_KINDS)
    {
        speech.iLastKind = iKind;
        gStatus.XChar[iSlot].iQuoteState = iKind;
        // For this one character, kinds 140 to 145 run no script node on any level but 0. The
        // quote still becomes the current one, and Update ends it at once if nobody is speaking.
        const bool fLateQuote = pRecruit->ubNPCDBaseID == NPC_WITHOUT_LATE_QUOTES &&
                                iKind >= LATE_QUOTES_FIRST && iKind <= LATE_QUOTES_LAST &&
                                gStatus.iCurrentLevel != 0;
        if (!fLateQuote)
        {
            const bool fUnrecruited = (iFlags & QUOTE_FLAG_UNRECRUITED_SCRIPT) != 0;
            if (fUnrecruited)
            {
                // The other script is swapped in just for this line. The pointer is cleared
                // between free and load so that it never refers to freed memory.
                SetForceNPCScriptName(true);
                FreeNPCScript(pRecruit->pScript);
                pRecruit->pScript = nullptr;
                LoadNPCScript(pRecruit);
            }
            if (pRecruit->pScript != nullptr && pRecruit->pScript->Node(iKind) != nullptr)
            {
                BeginNPCScript(pRecruit, true);
                RunNPCScriptNode(iKind, fUnrecruited);
            }
            if (fUnrecruited)
            {
                // The forced name must be switched off before the reload, or the same script would
                // be loaded again and stay with the recruit.
                SetForceNPCScriptName(false);
                FreeNPCScript(pRecruit->pScript);
                pRecruit->pScript = nullptr;
                LoadNPCScript(pRecruit);
            }
        }
        speech.pCurrentQuote = this;
    }
    else
    {
        const bool fHasText = iKind < QUOTE_TEXT_KINDS && GetPCQuoteText(pPC, iKind, nullptr);
        // Copied because PlayPCQuoteSound may look the text up again and overwrite the shared
        // buffer before the box is opened.
        const std::u16string text = fHasText ? SharedQuoteText() : u"";
        PlayPCQuoteSound();
        if (iKind < QUOTE_TEXT_KINDS)
        {
            const bool fShowText = (iFlags & QUOTE_FLAG_NO_TEXT) == 0;
            OpenPCSpeechBox(iSlot, true, iKind, fShowText && fHasText ? text.c_str() : nullptr,
                            fShowText);
            speech.pCurrentQuote = this;
            speech.iLastKind = iKind;
            gStatus.XChar[iSlot].iQuoteState = iKind;
        }
        else
        {
            OpenPCSpeechBox(iSlot, true, iKind, nullptr, false);
            speech.pReactionQuote = this;
        }
        speech.iBoxKind = iKind;
    }
    CQuoteManager* pManager = GetQuoteManager();
    // A started wound comment silences its own kind for this member until SetQuoteSuppressed is
    // called with false, so repeated hits do not repeat it.
    if (iKind == QUOTE_HURT || iKind == QUOTE_BADLY_HURT || iKind == QUOTE_WOUNDED)
        if (pManager != nullptr)
            pManager->SetQuoteSuppressed(iKind, iSlot, true);
    if (pManager != nullptr)
        pManager->NoteStarted(this);
    return true;
}

// Does two separate jobs: it ends speech and box if this quote holds one of the member's speech
// pointers, and it runs the follow-ups of some kinds in any case. It does not delete the quote.
void CQuote::Stop()
{
    const INT32 iSlot = Slot();
    if (iSlot >= 0)
    {
        PCSpeechState& speech = SpeechState(iSlot);
        if (speech.pCurrentQuote == this || speech.pReactionQuote == this)
        {
            speech.pCurrentQuote = speech.pCurrentQuote == this ? nullptr : speech.pCurrentQuote;
            speech.pReactionQuote = speech.pReactionQuote == this ? nullptr : speech.pReactionQuote;
            if (speech.fSpeaking != 0)
            {
                if (speech.iVoice != NO_SOUND && IsSoundPlaying(speech.iVoice))
                {
                    // Set before StopSound, so that if stopping the sound fires the end callback,
                    // DeleteQuote leaves the quote to whoever called Stop and it is not deleted
                    // twice.
                    fStopped = 1;
                    StopSound(speech.iVoice);
                }
                speech.iVoice = NO_SOUND;
                FreeGapList(&speech.Gaps);
                OpenPCSpeechBox(iSlot, false, static_cast<INT32>(uiKind), nullptr, false);
            }
        }
    }
    const INT32 iKind = static_cast<INT32>(uiKind);
    // The reason for the stop goes out as a message whether or not the line was spoken. Item
    // number -1, the constructor's value, selects the text without an item name.
    if ((iKind == QUOTE_ITEM_STOP_A || iKind == QUOTE_ITEM_STOP_B) &&
        (iFlags & QUOTE_FLAG_UNRECRUITED_SCRIPT) == 0 && iSlot >= 0)
    {
        if (Item.iItemNo < 0)
            MGSCharacterMessage(iSlot, u"%s", GameTextOrEmpty(TEXT_NO_ITEM));
        else
            MGSCharacterMessage(iSlot, GameTextOrEmpty(TEXT_WITH_ITEM), ItemNameRecord(&Item));
    }
    // Queues the story event on every Stop, even when the quote was refused, so the story does not
    // wait for a line nobody speaks.
    if (iKind == QUOTE_STORY_FALL && iSlot >= 0)
        ::QueueScriptCommand(STORY_EVENT_FALL_DONE, iSlot);
}

void CQuote::PlayPCQuoteSound()
{
    const INT32 iSlot = Slot();
    if (iSlot < 0)
        return;
    PCSpeechState& speech = SpeechState(iSlot);
    // A sleeper uses voice file 510 whatever the kind; the text and display time still follow the
    // quote's own kind.
    const INT32 iFile =
        HasCondition(pPC, CONDITION_ASLEEP) ? QUOTE_ASLEEP_REPLACEMENT : static_cast<INT32>(uiKind);
    const std::string path = PCQuoteVoicePath(pPC, iFile);
    SoundParams params;
    // Scales the quote's volume by the speech setting: 127 with setting 90 gives 90, and 64 with
    // setting 100 gives 6400 / 127 = 50.
    params.iVolume = iVolume * static_cast<INT32>(gConfig.ubSpeechVolume) / 127;
    params.pEndCallback = OnQuoteVoiceEnd;
    params.uiCallbackData = uiSerial;
    speech.iVoice = path.empty() ? NO_SOUND : PlaySoundFile(path.c_str(), &params);
    // Without a voice no end callback will come, so the display time must be set here: from the
    // text's length for text kinds, or a fixed 3260 ms for reactions.
    if (speech.iVoice == NO_SOUND)
    {
        DEBUG_MSG(FormatString("CQuote::PlayPCQuoteSound: ERROR: Sound file %s failed to play",
                               path.c_str()));
        if (static_cast<INT32>(uiKind) < QUOTE_TEXT_KINDS)
            speech.uiRemainingMs = GetPCQuoteText(pPC, static_cast<INT32>(uiKind), nullptr)
                                       ? NPCSpeechDuration(SharedQuoteText())
                                       : NPCSpeechDuration(u"");
        else
            speech.uiRemainingMs = QUOTE_REACTION_DISPLAY_MS;
        FreeGapList(&speech.Gaps);
        return;
    }
    INT32 iTotal = 0;
    INT32 iCurrent = 0;
    // Uses the length of the voice; 0 stands for a length that could not be read.
    speech.uiRemainingMs = GetSoundMsPosition(speech.iVoice, &iTotal, &iCurrent) && iTotal > 0
                               ? static_cast<UINT32>(iTotal)
                               : 0;
    ReadGapFile(path.c_str(), &speech.Gaps);
}

void OnQuoteVoiceEnd(uintptr_t uiSerial)
{
    CQuote* pQuote = CQuote::FromSerial(uiSerial);
    if (s_pManager != nullptr && pQuote != nullptr)
        s_pManager->DeleteQuote(pQuote);
}

// ---- the manager ----------------------------------------------------------------------

CQuoteManager::CQuoteManager() = default;

CQuoteManager::~CQuoteManager()
{
    Clear();
}

// Each table row is one byte with a bit per slot, so slot 2 is bit value 4 and slots past 7 would
// not fit. Unknown kinds and slots are ignored.
void CQuoteManager::SetQuoteSuppressed(INT32 iKind, INT32 iSlot, bool fOn)
{
    const INT32 iRow = QuoteKindRowIndex(iKind);
    if (iRow < 0 || iSlot < 0 || iSlot >= static_cast<INT32>(MAX_CHARS))
        return;
    const UINT8 ubBit = static_cast<UINT8>(1u << iSlot);
    UINT8& ubBits = m_ubSuppressed[iRow];
    ubBits = fOn ? static_cast<UINT8>(ubBits | ubBit) : static_cast<UINT8>(ubBits & ~ubBit);
}

bool CQuoteManager::IsQuoteSuppressed(INT32 iKind, INT32 iSlot) const
{
    const INT32 iRow = QuoteKindRowIndex(iKind);
    if (iRow < 0 || iSlot < 0 || iSlot >= static_cast<INT32>(MAX_CHARS))
        return false;
    return (m_ubSuppressed[iRow] & (1u << iSlot)) != 0;
}

// Owns the quote from here on. False means it was deleted, but true does not promise it still
// exists: a reaction that fails to start or ends at once is deleted too, so look it up by serial
// afterwards.
bool CQuoteManager::AddQuote(CQuote* pQuote)
{
    const INT32 iKind = static_cast<INT32>(pQuote->uiKind);
    const INT32 iSlot = pQuote->Slot();
    if (IsQuoteSuppressed(iKind, iSlot) || gConfig.ubQuoteSwitch == 0)
    {
        delete pQuote;
        return false;
    }
    if (IsReactionQuoteKind(iKind) && (pQuote->iFlags & QUOTE_FLAG_NO_INTERRUPT) == 0)
    {
        if (iSlot >= 0)
        {
            CQuote* pCurrent = SpeechState(iSlot).pCurrentQuote;
            if (pCurrent != nullptr && !IsReactionQuoteKind(static_cast<INT32>(pCurrent->uiKind)))
            {
                RemoveFrom(&m_Playing, pCurrent);
                // Must come before the delete. An interrupted idle comment would otherwise leave
                // the idle timer parked at IDLE_NONE.
                RescheduleIdle(pCurrent);
                pCurrent->Stop();
                delete pCurrent;
            }
        }
        const INT32 iReactionSlot = pQuote->Slot();
        if (!pQuote->Start())
            delete pQuote;
        else if (SpeechState(iReactionSlot).fSpeaking == 0)
            Forget(pQuote);
        return true;
    }
    if (iKind == QUOTE_ENTERS_COMBAT)
    {
        const auto isKind = [](const CQuote* p)
        { return static_cast<INT32>(p->uiKind) == QUOTE_ENTERS_COMBAT; };
        // Only one combat entry comment may be playing or queued for the whole party, whoever
        // speaks it.
        if ((!m_Playing.empty() && isKind(m_Playing.front())) ||
            std::any_of(m_Queue.begin(), m_Queue.end(), isKind))
        {
            delete pQuote;
            return false;
        }
    }
    // Deferred quotes come back through this method from Update, so the suppression and duplicate
    // tests run again on what holds by then.
    if (ConversationBusyNow() && (pQuote->iFlags & QUOTE_FLAG_NEVER_DEFER) == 0)
    {
        m_Deferred.push_back(pQuote);
        return true;
    }
    m_Queue.push_back(pQuote);
    return true;
}

void CQuoteManager::ThinQueue()
{
    if (m_Queue.empty())
        return;
    const UINT32 uiKind = m_Queue.front()->uiKind;
    // These two kinds are exempt, so each queued member gets to speak.
    if (uiKind == 36 || uiKind == 42)
        return;
    // The queued quotes of the first one's kind, one per member.
    std::vector<CQuote*> sameKind;
    UINT8 ubSpeakers = 0;
    for (CQuote* pQuote : m_Queue)
    {
        if (pQuote->uiKind != uiKind)
            continue;
        const INT32 iSlot = pQuote->Slot();
        const UINT8 ubBit = iSlot >= 0 ? static_cast<UINT8>(1u << iSlot) : 0;
        // A second quote of the same member is not counted and so cannot be picked for removal; it
        // stays in the queue.
        if (ubBit != 0 && (ubSpeakers & ubBit) != 0)
            continue;
        ubSpeakers = static_cast<UINT8>(ubSpeakers | ubBit);
        sameKind.push_back(pQuote);
    }
    // The first stays; random others go until three remain.
    while (sameKind.size() > THINNING_LIMIT)
    {
        // Index 0 is spared: with five candidates the pick is 1 + Random(4), which relies on
        // Random(n) staying below n.
        const size_t uiDrop = 1 + Random(static_cast<UINT32>(sameKind.size() - 1));
        CQuote* pDropped = sameKind[uiDrop];
        sameKind.erase(sameKind.begin() + static_cast<std::ptrdiff_t>(uiDrop));
        RemoveFrom(&m_Queue, pDropped);
        delete pDropped;
    }
}

// Stops several members from saying the same thing in a row. If slot 0 said kind 6 and slot 1
// wants it within 5 seconds, slot 1 says kind 10 instead. The same member repeating itself passes,
// and so do kinds without fRepeatConverts.
bool CQuoteManager::PassesRepeatFilter(CQuote* pQuote)
{
    const INT32 iKind = static_cast<INT32>(pQuote->uiKind);
    if (m_iLastKind < 0 || m_iLastKind != iKind || m_iLastSlot == pQuote->Slot())
        return true;
    if (ClockRemaining(m_uiRepeatWindowEnd) == 0)
    {
        m_iLastKind = -1;
        m_iLastSlot = -1;
        return true;
    }
    if (QuoteKindInfo(iKind).fRepeatConverts == 0)
        return true;
    // Kind 4 is dropped instead of converted; the caller deletes it.
    if (iKind == QUOTE_FATIGUED)
        return false;
    pQuote->iKindBeforeConversion = iKind;
    pQuote->uiKind = QUOTE_SAME_AGAIN;
    return true;
}

void CQuoteManager::NoteStarted(const CQuote* pQuote)
{
    // Kind 10 leaves the remembered kind alone but still extends the window, so a third member
    // with kind 6 is converted as well. Reactions are remembered too and so replace an earlier
    // text kind.
    if (static_cast<INT32>(pQuote->uiKind) != QUOTE_SAME_AGAIN)
    {
        m_iLastKind = static_cast<INT32>(pQuote->uiKind);
        m_iLastSlot = pQuote->Slot();
    }
    m_uiRepeatWindowEnd = ClockAfter(QUOTE_REPEAT_WINDOW_MS);
}

void CQuoteManager::Update()
{
    if (TimePassing())
        return;
    if (!m_Deferred.empty() && !ConversationBusyNow())
    {
        std::vector<CQuote*> deferred;
        // Swapped out first because AddQuote may defer a quote again, which would change the list
        // during the loop.
        deferred.swap(m_Deferred);
        for (CQuote* pQuote : deferred)
            AddQuote(pQuote);
    }
    ThinQueue();
    if (m_Queue.empty())
    {
        UpdateConversationFrame();
        return;
    }
    const bool fMainScreen = CurrentScreenId() == MAIN_GAME_SCREEN;
    for (size_t i = 0; i < m_Queue.size(); ++i)
    {
        CQuote* pQuote = m_Queue[i];
        const INT32 iKind = static_cast<INT32>(pQuote->uiKind);
        // Skipped, not removed: quotes behind it may overtake until the main screen is back. This
        // is the one case in which the loop moves on to another quote.
        if (IsTextQuoteKind(iKind) && QuoteKindInfo(iKind).fWaitsForMainScreen != 0 && !fMainScreen)
            continue;
        const INT32 iSlot = pQuote->Slot();
        if (iSlot < 0 || !CharOccupied(iSlot) || IsQuoteSuppressed(iKind, iSlot))
        {
            m_Queue.erase(m_Queue.begin() + static_cast<std::ptrdiff_t>(i));
            delete pQuote;
            return;
        }
        if (!NoPCSpeaking())
            return;
        // A delayed quote holds back those behind it. Unsigned subtraction survives the tick
        // counter's wrap: created at 0xFFFFFFF0 and tested at 0x10 gives 32 ms.
        if (pQuote->iDelayMs > 0 &&
            GetTickCount32() - pQuote->uiCreationTick < static_cast<UINT32>(pQuote->iDelayMs))
            return;
        // Taken out before Start, since Start can ask for further quotes and the index must not be
        // used after the queue may have changed.
        m_Queue.erase(m_Queue.begin() + static_cast<std::ptrdiff_t>(i));
        if (!PassesRepeatFilter(pQuote) || !pQuote->Start())
        {
            delete pQuote;
            return;
        }
        m_Playing.push_back(pQuote);
        // A recruit without the node says nothing: its quote is over at once.
        if (SpeechState(iSlot).fSpeaking == 0)
            Forget(pQuote);
        return;
    }
}

void CQuoteManager::RescheduleIdle(const CQuote* pQuote)
{
    const INT32 iKind = static_cast<INT32>(pQuote->uiKind);
    if (iKind != QUOTE_IDLE_A && iKind != QUOTE_IDLE_B)
        return;
    // IDLE_ANSWER_DUE selects the short wait of about 2 to 8 seconds before another member
    // answers; without it the next comment comes after about 5 to 6 minutes.
    m_uiNextIdleTime = (m_iIdleFlags & IDLE_ANSWER_DUE) != 0
                           ? ClockAfter(IDLE_ANSWER_BASE_MS + Random(IDLE_ANSWER_SPREAD_MS))
                           : ClockAfter(IDLE_COMMENT_BASE_MS + Random(IDLE_COMMENT_SPREAD_MS));
}

// The kind is read and the speech closed before the delete; the pointer is dead when this returns.
void CQuoteManager::Forget(CQuote* pQuote)
{
    RemoveFrom(&m_Playing, pQuote);
    RescheduleIdle(pQuote);
    pQuote->Stop();
    delete pQuote;
}

void CQuoteManager::DeleteQuote(CQuote* pQuote)
{
    // A quote marked as stopped is in the middle of Stop, and that caller will delete it.
    if (pQuote->fStopped != 0)
        return;
    FinishQuote(pQuote);
}

void CQuoteManager::FinishQuote(CQuote* pQuote)
{
    Forget(pQuote);
}

void CQuoteManager::EndCurrentQuote()
{
    if (!m_Playing.empty())
        FinishQuote(m_Playing.front());
}

void CQuoteManager::StopPlayingQuotes()
{
    std::vector<CQuote*> playing;
    // Swapped out so that anything Stop triggers sees no playing quotes. The idle timer is not
    // restarted on this path, unlike in Forget.
    playing.swap(m_Playing);
    for (CQuote* pQuote : playing)
    {
        pQuote->Stop();
        delete pQuote;
    }
    // Reaction quotes are on no list: they end with the rest.
    for (INT32 iSlot = 0; iSlot < static_cast<INT32>(MAX_CHARS); ++iSlot)
        if (CQuote* pReaction = SpeechState(iSlot).pReactionQuote)
        {
            pReaction->Stop();
            delete pReaction;
        }
}

// Playing quotes are stopped and so do their follow-up work, while queued and deferred ones vanish
// without any message or story event.
void CQuoteManager::Clear()
{
    StopPlayingQuotes();
    DeleteAll(&m_Queue);
    DeleteAll(&m_Deferred);
}

// Call it while the record is still in its party slot: Stop finds the speech box through the
// record's address.
void CQuoteManager::RemovePCQuotes(const PCRecord* pPC)
{
    const auto ofMember = [pPC](const CQuote* p) { return p->pPC == pPC; };
    std::vector<CQuote*> dropped;
    for (std::vector<CQuote*>* pList : {&m_Playing, &m_Queue, &m_Deferred})
    {
        // Pointers are collected before the erase, because remove_if leaves no usable values
        // behind the kept ones.
        for (CQuote* pQuote : *pList)
            if (ofMember(pQuote))
                dropped.push_back(pQuote);
        pList->erase(std::remove_if(pList->begin(), pList->end(), ofMember), pList->end());
    }
    const INT32 iSlot = SlotOfRecord(pPC);
    if (iSlot >= 0 && SpeechState(iSlot).pReactionQuote != nullptr)
        dropped.push_back(SpeechState(iSlot).pReactionQuote);
    for (CQuote* pQuote : dropped)
    {
        pQuote->Stop();
        delete pQuote;
    }
}

// The next IdleQuoteTick then opens with a fresh comment at once, whatever the timer holds.
void CQuoteManager::ClearIdleState()
{
    if ((m_iIdleFlags & IDLE_STARTED) != 0)
        m_iIdleFlags &= ~(IDLE_STARTED | IDLE_ANSWER_DUE);
}

void CQuoteManager::IdleComment()
{
    const INT32 iSpeaker = RandomPartyMember(0, 0, -1, -1);
    if (iSpeaker < 0)
        return;
    m_iIdleSpeaker = iSpeaker;
    // Set before the comment is made, so that its end picks the short wait for an answer.
    m_iIdleFlags |= IDLE_ANSWER_DUE;
    PlayPCQuote(PartyPC(iSpeaker), Random(2) == 0 ? QUOTE_IDLE_A : QUOTE_IDLE_B, 1, 0,
                QUOTE_FULL_VOLUME);
    // Parks the timer while the comment waits or plays; RescheduleIdle sets it again when the
    // quote ends.
    m_uiNextIdleTime = IDLE_NONE;
}

// Cycles through comment, short wait, answer and long wait. Each step that makes a quote parks the
// timer, and the end of the quote starts the next wait.
void CQuoteManager::IdleQuoteTick()
{
    if (GamePlacementEditorActive() || !IsDayClockRunning())
        return;
    if ((m_iIdleFlags & IDLE_STARTED) == 0)
    {
        m_iIdleFlags |= IDLE_STARTED;
        IdleComment();
        return;
    }
    if (m_uiNextIdleTime == IDLE_NONE || ClockRemaining(m_uiNextIdleTime) != 0)
        return;
    if ((m_iIdleFlags & IDLE_ANSWER_DUE) == 0)
    {
        IdleComment();
        return;
    }
    if (m_iIdleSpeaker >= 0)
    {
        // The first speaker is passed as the excluded slot so that nobody answers himself.
        const INT32 iAnswer = RandomPartyMember(0, 0, m_iIdleSpeaker, -1);
        if (iAnswer >= 0)
            PlayPCQuote(PartyPC(iAnswer), Random(2) == 0 ? QUOTE_IDLE_A : QUOTE_IDLE_B, 1, 0,
                        QUOTE_FULL_VOLUME);
    }
    m_uiNextIdleTime = IDLE_NONE;
    // Cleared after the answer is made, so that its end leads to the long wait before a new
    // comment.
    m_iIdleFlags &= ~IDLE_ANSWER_DUE;
}

// ---- the one manager -------------------------------------------------------------------

CQuoteManager* GetQuoteManager()
{
    return s_pManager;
}

// Calling it again keeps the existing manager and its quotes but still resets the speech states.
CQuoteManager* CreateQuoteManager()
{
    if (s_pManager == nullptr)
        s_pManager = new CQuoteManager();
    ResetSpeechStates();
    return s_pManager;
}

void DestroyQuoteManager(CQuoteManager* pManager)
{
    if (pManager == nullptr || pManager != s_pManager)
        return;
    // Cleared before the delete, so a voice ending during the teardown finds no manager and
    // deletes nothing.
    s_pManager = nullptr;
    delete pManager;
    // Reset after the delete, since stopping the quotes still needs the voices and pointers in the
    // speech states.
    ResetSpeechStates();
}

void ClearQuoteManager(CQuoteManager* pManager)
{
    if (pManager != nullptr)
        pManager->Clear();
    ResetSpeechStates();
}
