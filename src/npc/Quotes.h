#pragma once
// Party quotes: the comments party members make on what happens to them.
// Each is a CQuote queued in the one CQuoteManager, started when nobody else
// speaks, shown in the member's portrait speech box and spoken from a voice
// file. Created characters read their texts from a quote file chosen by
// gender, personality and voice; recruited NPCs speak the node of their own
// conversation script whose number is the quote kind.

#include <vector>

#include <string>

#include "game/CharacterRecord.h"
#include "platform/Sound.h"
#include "platform/Types.h"

struct PCRecord;

// ---- quote kinds ------------------------------------------------------------
inline constexpr INT32 QUOTE_KIND_LAST = 145;  // kinds 0 to 145 index the quote file
inline constexpr INT32 QUOTE_TEXT_KINDS = 146; // kinds below this carry a text
inline constexpr INT32 QUOTE_REACTION_FIRST = 500;
inline constexpr INT32 QUOTE_REACTION_LAST = 530;
inline constexpr INT32 QUOTE_TABLE_ROWS = 177;

inline constexpr INT32 QUOTE_HURT = 2;
inline constexpr INT32 QUOTE_BADLY_HURT = 3;
inline constexpr INT32 QUOTE_FATIGUED = 4;
inline constexpr INT32 QUOTE_SAME_AGAIN = 10;
inline constexpr INT32 QUOTE_IDLE_A = 14;
inline constexpr INT32 QUOTE_IDLE_B = 15;
inline constexpr INT32 QUOTE_MEMBER_DIED_MALE = 18;
inline constexpr INT32 QUOTE_MEMBER_DIED_FEMALE = 19;
inline constexpr INT32 QUOTE_FRONT_MEMBER_DIED = 20;
inline constexpr INT32 QUOTE_ROUND_END = 21;
inline constexpr INT32 QUOTE_COMBAT_END = 22;
inline constexpr INT32 QUOTE_ITEM_STOP_A = 23;
inline constexpr INT32 QUOTE_ITEM_STOP_B = 24;
inline constexpr INT32 QUOTE_WOUNDED = 28;
inline constexpr INT32 QUOTE_ENTERS_COMBAT = 33;
inline constexpr INT32 QUOTE_OTHER_LOST = 40;
inline constexpr INT32 QUOTE_STORY_FALL = 51;
inline constexpr INT32 QUOTE_STILL_AILING = 84;
inline constexpr INT32 QUOTE_ALL_WELL = 85;
inline constexpr INT32 QUOTE_ACKNOWLEDGE = 505;
inline constexpr INT32 QUOTE_SELECTED = 506;
inline constexpr INT32 QUOTE_PAIN_ONLY = 508;
inline constexpr INT32 QUOTE_ASLEEP_REPLACEMENT = 510;
inline constexpr INT32 QUOTE_INSANE_REPLACEMENT = 500;

// ---- quote flags --------------------------------------------------------------
inline constexpr INT32 QUOTE_FLAG_SKIP_TESTS = 0x04;
inline constexpr INT32 QUOTE_FLAG_NEVER_DEFER = 0x08;
inline constexpr INT32 QUOTE_FLAG_NO_TEXT = 0x10;
inline constexpr INT32 QUOTE_FLAG_NO_INTERRUPT = 0x20;
inline constexpr INT32 QUOTE_FLAG_UNRECRUITED_SCRIPT = 0x40;

inline constexpr UINT32 QUOTE_FULL_VOLUME = 127;
inline constexpr UINT32 QUOTE_REPEAT_WINDOW_MS = 5000;
inline constexpr UINT32 QUOTE_REACTION_DISPLAY_MS = 3260;

// One row of the fixed table of quote kinds.
struct QuoteKindRow
{
    INT32 iFace;
    UINT8 fRepeatConverts;
    UINT8 fWaitsForMainScreen;
    UINT8 fCopyToMessageBox;
};

bool IsTextQuoteKind(INT32 iKind);
bool IsReactionQuoteKind(INT32 iKind);
bool IsQuoteKind(INT32 iKind);
// The table row of a kind, -1 for no kind.
INT32 QuoteKindRowIndex(INT32 iKind);
// The row of a kind; the row of an unknown kind is all 0 with face 1.
const QuoteKindRow& QuoteKindInfo(INT32 iKind);

// ---- the quote ------------------------------------------------------------------
class CQuote
{
  public:
    CQuote(PCRecord* pPC, INT32 iKind, INT32 iFlags, INT32 iOrderHint, INT32 iVolume);
    ~CQuote();
    CQuote(const CQuote&) = delete;
    CQuote& operator=(const CQuote&) = delete;
    // The live quote of a serial number (voices end through it), or null.
    static CQuote* FromSerial(uintptr_t uiSerial);

    bool Start();
    void Stop();
    bool IsStillValid();
    void PlayPCQuoteSound();
    const char16_t* GetText();
    INT32 Slot() const;

    UINT8 fStopped = 0;
    PCRecord* pPC = nullptr;
    UINT32 uiKind = 0;
    INT32 iOrderHint = 0;
    INT32 iFlags = 0;
    INT32 iVolume = 0;
    INT32 iWaitValue1 = 0;
    INT32 iWaitValue2 = 0;
    INT32 iKindBeforeConversion = -1;
    PCItem Item{};
    INT32 iDelayMs = 0;
    UINT32 uiCreationTick = 0;
    uintptr_t uiSerial = 0;
};

// ---- the manager -----------------------------------------------------------------
inline constexpr INT32 IDLE_STARTED = 0x1;
inline constexpr INT32 IDLE_ANSWER_DUE = 0x2;
inline constexpr UINT32 IDLE_NONE = 0xFFFFFFFF;

class CQuoteManager
{
  public:
    CQuoteManager();
    ~CQuoteManager();
    CQuoteManager(const CQuoteManager&) = delete;
    CQuoteManager& operator=(const CQuoteManager&) = delete;

    bool AddQuote(CQuote* pQuote);
    void Update();
    void DeleteQuote(CQuote* pQuote);
    void FinishQuote(CQuote* pQuote);
    void EndCurrentQuote();
    void StopPlayingQuotes();
    void Clear();
    void RemovePCQuotes(const PCRecord* pPC);
    void SetQuoteSuppressed(INT32 iKind, INT32 iSlot, bool fOn);
    bool IsQuoteSuppressed(INT32 iKind, INT32 iSlot) const;
    bool HasQuotes() const { return !m_Playing.empty(); }
    bool QueueEmpty() const { return m_Queue.empty(); }
    void IdleQuoteTick();
    // The main screen's idle check: a started idle chatter forgets its
    // state (the answer flag alone stays).
    void ClearIdleState();
    // A kind 14 or 15 quote ended: the answer or the next comment is due.
    void RescheduleIdle(const CQuote* pQuote);

    // What the tests and the frame look at.
    const std::vector<CQuote*>& Queue() const { return m_Queue; }
    const std::vector<CQuote*>& Deferred() const { return m_Deferred; }
    const std::vector<CQuote*>& Playing() const { return m_Playing; }
    INT32 LastKind() const { return m_iLastKind; }
    INT32 LastSlot() const { return m_iLastSlot; }
    INT32 IdleFlags() const { return m_iIdleFlags; }
    UINT32 NextIdleTime() const { return m_uiNextIdleTime; }
    INT32 IdleSpeaker() const { return m_iIdleSpeaker; }

    // After a start: the repeat filter's memory.
    void NoteStarted(const CQuote* pQuote);
    // True when the repeat filter lets the quote go (possibly as kind 10).
    bool PassesRepeatFilter(CQuote* pQuote);
    // A quote that ends (its voice or its time): forgotten and deleted.
    void Forget(CQuote* pQuote);

  private:
    void ThinQueue();
    void IdleComment();

    std::vector<CQuote*> m_Queue;
    std::vector<CQuote*> m_Deferred;
    std::vector<CQuote*> m_Playing;
    INT32 m_iLastKind = -1;
    INT32 m_iLastSlot = -1;
    UINT32 m_uiRepeatWindowEnd = 0;
    INT32 m_iIdleFlags = 0;
    UINT32 m_uiNextIdleTime = IDLE_NONE;
    INT32 m_iIdleSpeaker = -1;
    UINT8 m_ubSuppressed[QUOTE_TABLE_ROWS] = {};
};

// The one manager of the run (null before the game creates it).
CQuoteManager* GetQuoteManager();
// The game's hooks: create, destroy, clear.
CQuoteManager* CreateQuoteManager();
void DestroyQuoteManager(CQuoteManager* pManager);
void ClearQuoteManager(CQuoteManager* pManager);

// ---- making quotes ------------------------------------------------------------------
CQuote* PlayPCQuote(PCRecord* pPC, INT32 iKind, INT32 iFlags, INT32 iOrderHint, INT32 iVolume);
void PlayRandomPCQuote(INT32 iKind, INT32 iExcludedSlot, INT32 iFlags, INT32 iOrderHint);
void PlayPCReactionQuote(INT32 iSlot, bool fForce);
bool CanPCSayQuote(INT32 iSlot, INT32 iKind);
INT32 PickQuoteSpeaker(INT32 iKind, INT32 iExcludedSlot);
void RepeatSelectedQuote();
bool NoPCSpeaking();
void MuteSpeech(bool fOn);
bool IsSpeechMuted();

// ---- reaction hooks -------------------------------------------------------------------
void QuoteOnWound(PCRecord* pPC);
void QuoteOnCondition(PCRecord* pPC);
void QuoteOnConditionRemoved(PCRecord* pPC, UINT32 uiCondition);
void QuoteOnMemberDied(INT32 iSlot);
void QuoteOnRoundEnd();
void QuoteOnCombatEnd();
void QuoteOnNearDeath(INT32 iSlot);
// Story event 30 skips the next condition comment.
void SkipNextConditionQuote();

// ---- text and voice -------------------------------------------------------------------
inline constexpr UINT32 QUOTE_TEXT_CAPACITY = 2048;
// The member's text of a kind, wrapped in double quotes, in the shared
// buffer; false when it has none.
bool GetPCQuoteText(const PCRecord* pPC, INT32 iKind, INT32* piValue);
const char16_t* SharedQuoteText();
// The quote file of a created character ("" when its fields name none).
std::string PCQuoteFilePath(const PCRecord* pPC);
// The voice name "%c_%s%d0" of a created character ("" when none).
std::string PCVoiceName(const PCRecord* pPC);
// The voice file of a member's quote of a file number.
std::string PCQuoteVoicePath(const PCRecord* pPC, INT32 iFileNumber);
// The end callback of a quote's voice (its data the quote's serial).
void OnQuoteVoiceEnd(uintptr_t uiSerial);

// The member's short name (copied out of the packed record).
std::u16string MemberShortName(const PCRecord* pPC);

// The worst condition values the quote rules test.
inline constexpr UINT32 QUOTE_WORST_UNCONSCIOUS = 15;
inline constexpr UINT32 QUOTE_WORST_PARALYSED = 17;
inline constexpr UINT32 QUOTE_WORST_DYING = 18;
inline constexpr UINT32 QUOTE_WORST_DEAD = 19;

// A recruited member speaks a line of its script in its portrait: the
// runner plays the voice (or none) and ends the line.
void RecruitPortraitSpeech(INT32 iSlot, const char16_t* wzText, SoundId iVoice, UINT32 uiShowMs);
