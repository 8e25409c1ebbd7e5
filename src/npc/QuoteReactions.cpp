// Making party quotes: who may say what, the hooks the rules call after
// wounds, conditions and deaths, and each member's texts and voices.

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "game/AttributesSkills.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/NPCManager.h"
#include "game/UtilityFunctions.h"
#include "npc/NPCScript.h"
#include "npc/NPCScripting.h"
#include "npc/PortraitFaces.h"
#include "npc/Quotes.h"
#include "npc/StoryEvents.h"
#include "platform/Clock.h"
#include "platform/WideString.h"
#include "ui/TextDatabase.h"

namespace
{
constexpr INT32 RANDOM_SPEAKER_TRIES = 50;
// The delays are written to a quote after it has been queued, which is why the hooks need the
// pointer that PlayPCQuote returns.
constexpr INT32 WOUND_DELAY_MS = 1500;
constexpr INT32 DEATH_DELAY_MS = 3000;
constexpr UINT32 PAIN_QUOTES[] = {507, 517, 518};
constexpr UINT32 COLLAPSE_QUOTES[] = {508, 519, 520};
constexpr const char* PERSONALITY_WORDS[] = {"aggr", "intell", "burly", "chaos", "cun",
                                             "ecc",  "kind",   "laid",  "loner"};

// One buffer for all members, rewritten by each GetPCQuoteText call. Copy the text before anything
// else asks for one.
char16_t s_wzQuoteText[QUOTE_TEXT_CAPACITY] = {};
bool s_fSkipNextConditionQuote = false;
// The volume to restore, or -1 while speech is not muted; the sign doubles as the mute flag.
INT32 s_iMutedSpeechVolume = -1;

bool HasCondition(const PCRecord* pPC, UINT32 uiCondition)
{
    return uiCondition < sizeof(pPC->uiCondition) / sizeof(UINT32) &&
           pPC->uiCondition[uiCondition] != 0;
}

// Compares addresses, so the record must be the party's own. A copy, a null pointer or an outsider
// gives -1.
INT32 SlotOf(const PCRecord* pPC)
{
    for (INT32 iSlot = 0; gStatus.Char != nullptr && iSlot < static_cast<INT32>(MAX_CHARS); ++iSlot)
        if (pPC == &gStatus.Char[iSlot])
            return iSlot;
    return -1;
}

CQuote* Say(PCRecord* pPC, INT32 iKind, INT32 iFlags, INT32 iHint)
{
    return PlayPCQuote(pPC, iKind, iFlags, iHint, QUOTE_FULL_VOLUME);
}

INT32 OneOf(const UINT32 (&kinds)[3])
{
    return static_cast<INT32>(kinds[Random(3)]);
}

// A member that may say the kind: a random pick, then up to 50 more.
INT32 RandomSpeakerFor(INT32 iKind, INT32 iExcludedSlot)
{
    INT32 iSlot = RandomPartyMember(0, 0, iExcludedSlot, -1);
    if (iSlot < 0)
        return -1;
    // The first pick and up to 50 repeats are tested. Picks are independent, so the same member
    // may come up again, and -1 can be returned although someone could have spoken.
    for (INT32 iTry = 0; !CanPCSayQuote(iSlot, iKind); ++iTry)
    {
        if (iTry == RANDOM_SPEAKER_TRIES)
            return -1;
        iSlot = RandomPartyMember(0, 0, iExcludedSlot, -1);
        if (iSlot < 0)
            return -1;
    }
    return iSlot;
}

bool SceneBlocksConditionQuotes()
{
    // A dimmed scene returns before the flag is looked at, so a pending skip is kept for the first
    // condition quote after the scene.
    if (IsSceneDimmed())
        return true;
    if (!s_fSkipNextConditionQuote)
        return false;
    // Used up by one call, whether that call reports a gained or a lost condition.
    s_fSkipNextConditionQuote = false;
    return true;
}

bool Suppressed(INT32 iKind, INT32 iSlot)
{
    const CQuoteManager* pManager = GetQuoteManager();
    // Without a manager nothing counts as suppressed.
    return pManager != nullptr && pManager->IsQuoteSuppressed(iKind, iSlot);
}

// Gives the NPC node behind a recruited member. Null means a member without one, whose texts and
// voice then come from the personality files.
NPCNode* RecruitOf(const PCRecord* pPC)
{
    const INT32 iSlot = SlotOf(pPC);
    const XCharRecord* pXChar = iSlot >= 0 ? PartyXChar(iSlot) : nullptr;
    return pXChar != nullptr && pXChar->iNPCIndex >= 0 ? NPCNodeByIndex(pXChar->iNPCIndex)
                                                       : nullptr;
}
} // namespace

// ---- making quotes -------------------------------------------------------------------

CQuote* PlayPCQuote(PCRecord* pPC, INT32 iKind, INT32 iFlags, INT32 iOrderHint, INT32 iVolume)
{
    CQuoteManager* pManager = GetQuoteManager();
    if (pManager == nullptr || pPC == nullptr)
        return nullptr;
    // The setting silences only these two kinds; wounds, conditions and deaths are still commented
    // on.
    if ((iKind == QUOTE_ACKNOWLEDGE || iKind == QUOTE_SELECTED) && gConfig.fPartyQuotes == 0)
        return nullptr;
    const bool fFullVolume = iKind == 508 || iKind == 509 || (iKind >= 517 && iKind <= 520);
    // Other kinds play at 70 percent: a volume of 100 becomes 70, and the division rounds down.
    const INT32 iScaled = fFullVolume ? iVolume : iVolume * 70 / 100;
    CQuote* pQuote = new CQuote(pPC, iKind, iFlags, iOrderHint, iScaled);
    // A quote that starts at once may already be over when AddQuote returns.
    const uintptr_t uiSerial = pQuote->uiSerial;
    if (!pManager->AddQuote(pQuote))
        return nullptr;
    // The result may be null even after a successful AddQuote, so callers must test it before they
    // write a delay through it.
    return CQuote::FromSerial(uiSerial);
}

void PlayRandomPCQuote(INT32 iKind, INT32 iExcludedSlot, INT32 iFlags, INT32 iOrderHint)
{
    if (!IsQuoteKind(iKind))
        return;
    const INT32 iSlot = RandomSpeakerFor(iKind, iExcludedSlot);
    if (iSlot >= 0)
        Say(PartyPC(iSlot), iKind, iFlags, iOrderHint);
}

void PlayPCReactionQuote(INT32 iSlot, bool fForce)
{
    // No acknowledgement while the player is choosing a spell target or an item, unless the caller
    // forces it.
    if (!fForce && (gXStatus.fSpellCastMode != 0 || gXStatus.fItemSelectMode != 0))
        return;
    if (PCRecord* pPC = CharOccupied(iSlot) ? PartyPC(iSlot) : nullptr)
        Say(pPC, QUOTE_ACKNOWLEDGE, 0, 0);
}

// Weighs the member's condition, hit points and the manager's suppression. It does not check that
// a text exists for the kind; PickQuoteSpeaker does that.
bool CanPCSayQuote(INT32 iSlot, INT32 iKind)
{
    if (iSlot < 0 || iSlot > 7 || !IsQuoteKind(iKind) || !CharOccupied(iSlot))
        return false;
    const PCRecord* pPC = PartyPC(iSlot);
    if (pPC == nullptr)
        return false;
    const UINT32 uiWorst = pPC->uiWorstCondition;
    // From unconscious upwards only collapse and pain kinds remain. An unconscious member may say
    // 519 if neither paralysed nor dead; with paralysis present 519 is refused, while 517 passes
    // as long as the worst condition is unconscious or paralysed.
    if (uiWorst >= QUOTE_WORST_UNCONSCIOUS)
    {
        const bool fCollapse = iKind == 508 || iKind == 519 || iKind == 520;
        const bool fPain = iKind == 507 || iKind == 517 || iKind == 518;
        const bool fHeld =
            HasCondition(pPC, QUOTE_WORST_PARALYSED) || HasCondition(pPC, QUOTE_WORST_DEAD);
        const bool fPainAllowed =
            uiWorst == QUOTE_WORST_UNCONSCIOUS || uiWorst == QUOTE_WORST_PARALYSED;
        if (!((fCollapse && !fHeld) || (fPain && fPainAllowed)))
            return false;
    }
    // Comes after the condition test, so QUOTE_PAIN_ONLY gets past zero hit points only if the
    // member's condition allowed it.
    if (pPC->uiHP == 0 && iKind != QUOTE_PAIN_ONLY)
        return false;
    return !Suppressed(iKind, iSlot);
}

// Collects the members who have a text for the kind and draws once among them, so each is equally
// likely and -1 means that nobody qualifies.
INT32 PickQuoteSpeaker(INT32 iKind, INT32 iExcludedSlot)
{
    INT32 aiCandidates[MAX_CHARS];
    UINT32 uiCount = 0;
    for (INT32 iSlot = 0; iSlot < static_cast<INT32>(MAX_CHARS); ++iSlot)
    {
        const PCRecord* pPC =
            iSlot != iExcludedSlot && CharOccupied(iSlot) ? PartyPC(iSlot) : nullptr;
        // The text lookup overwrites the shared buffer, which afterwards holds the result for the
        // last member tested. The text of the chosen speaker has to be fetched again.
        if (pPC != nullptr && pPC->uiHP > 0 && pPC->uiWorstCondition < QUOTE_WORST_UNCONSCIOUS &&
            GetPCQuoteText(pPC, iKind, nullptr))
            aiCandidates[uiCount++] = iSlot;
    }
    return uiCount == 0 ? -1 : aiCandidates[Random(uiCount)];
}

void RepeatSelectedQuote()
{
    const INT32 iSlot = gStatus.iSelectedCharacter;
    if (iSlot < 0 || iSlot >= static_cast<INT32>(MAX_CHARS) || !CharOccupied(iSlot))
        return;
    // Stays -1 until the member has said something, and then there is nothing to repeat.
    const INT32 iKind = SpeechState(iSlot).iLastKind;
    if (iKind >= 0)
        Say(PartyPC(iSlot), iKind, QUOTE_FLAG_SKIP_TESTS, 0);
}

bool NoPCSpeaking()
{
    for (INT32 iSlot = 0; iSlot < static_cast<INT32>(MAX_CHARS); ++iSlot)
        if (CharOccupied(iSlot) && SpeechState(iSlot).fSpeaking != 0)
            return false;
    return true;
}

void MuteSpeech(bool fOn)
{
    // A second mute in a row is ignored; otherwise it would save the zero and lose the real
    // volume. A volume of 80 is saved once, and unmuting brings back 80, replacing any value set
    // in between.
    if (fOn && s_iMutedSpeechVolume < 0)
    {
        s_iMutedSpeechVolume = gConfig.ubSpeechVolume;
        gConfig.ubSpeechVolume = 0;
    }
    else if (!fOn && s_iMutedSpeechVolume >= 0)
    {
        gConfig.ubSpeechVolume = static_cast<UINT8>(s_iMutedSpeechVolume);
        s_iMutedSpeechVolume = -1;
    }
}

bool IsSpeechMuted()
{
    return s_iMutedSpeechVolume >= 0;
}

// ---- reaction hooks ----------------------------------------------------------------

void QuoteOnWound(PCRecord* pPC)
{
    // Also filters out a null record, since SlotOf gives -1 for it and the fields are read only
    // after the test.
    const INT32 iSlot = SlotOf(pPC);
    if (iSlot < 0 || pPC->uiHPMax == 0)
        return;
    const UINT32 uiWorst = pPC->uiWorstCondition;
    if (uiWorst != QUOTE_WORST_UNCONSCIOUS && uiWorst != QUOTE_WORST_PARALYSED)
    {
        // Widened to 64 bits so that the multiplication cannot overflow, and compared as products
        // to avoid rounding. With 9 of 50 hit points 900 is below 1000, which is under 20 percent;
        // with 20 of 50, 2000 is below 2500, which is under half.
        const UINT64 uiHP100 = UINT64(pPC->uiHP) * 100;
        INT32 iKind = -1;
        if (uiHP100 < UINT64(pPC->uiHPMax) * 20 && !Suppressed(QUOTE_BADLY_HURT, iSlot))
            iKind = QUOTE_BADLY_HURT;
        else if (uiHP100 < UINT64(pPC->uiHPMax) * 50)
            iKind = Random(2) == 0 && !Suppressed(QUOTE_HURT, iSlot) ? QUOTE_HURT : QUOTE_WOUNDED;
        if (iKind >= 0)
            if (CQuote* pQuote = Say(pPC, iKind, 1, 2))
                pQuote->iDelayMs = WOUND_DELAY_MS;
    }
    // The cry of pain comes with each wound, whatever was chosen above. The spoken remark has a
    // delay of 1500 ms and this has none, so the cry can come first.
    Say(pPC, OneOf(PAIN_QUOTES), 1, 1);
}

void QuoteOnCondition(PCRecord* pPC)
{
    if (SceneBlocksConditionQuotes() || SlotOf(pPC) < 0)
        return;
    // Goes by the worst condition, not by the one just gained: a lighter condition on top of a
    // heavier one brings the heavier one's line again. Values without a case, such as 1, 13 and
    // 15, stay silent.
    switch (pPC->uiWorstCondition)
    {
    case 2:
    case 7:
    case 9:
    case 10:
        Say(pPC, Random(2) == 0 ? 5 : 6, 0, 1);
        break;
    case 3:
    case 4:
        Say(pPC, 502, 0, 1);
        break;
    case 5:
        Say(pPC, 515, 0, 1);
        break;
    case 6:
        Say(pPC, 501, 0, 1);
        break;
    case 8:
        Say(pPC, 510, 0, 1);
        break;
    case 11:
        Say(pPC, 500, 0, 1);
        break;
    case 12:
        Say(pPC, 7, 0, 1);
        break;
    case 14:
    case 16:
        Say(pPC, 9, 0, 1);
        break;
    case 17:
        Say(pPC, OneOf(COLLAPSE_QUOTES), 0, 0);
        break;
    case 18:
        // Has to happen before the new line is added, or that line would be among the member's
        // quotes to be removed.
        if (CQuoteManager* pManager = GetQuoteManager())
            pManager->RemovePCQuotes(pPC);
        Say(pPC, OneOf(COLLAPSE_QUOTES), 1, 1);
        break;
    case 19:
    {
        // Here somebody else comments; the affected member is left out of the draw. If nobody able
        // to speak is found, nothing is said.
        const INT32 iOther = RandomSpeakerFor(QUOTE_OTHER_LOST, SlotOf(pPC));
        if (iOther >= 0)
            Say(PartyPC(iOther), QUOTE_OTHER_LOST, 0, 1);
        break;
    }
    default:
        break;
    }
}

void QuoteOnConditionRemoved(PCRecord* pPC, UINT32 uiCondition)
{
    if (SceneBlocksConditionQuotes() || SlotOf(pPC) < 0)
        return;
    // Besides 0 and 1 this drops 13 and 15, the values that QuoteOnCondition has no line for, and
    // anything from 20 up.
    if (uiCondition < 2 || uiCondition == 13 || uiCondition == 15 || uiCondition >= 20)
        return;
    if (uiCondition == 10 || uiCondition == 19)
        Say(pPC, 11, 0, 1);
    else if (uiCondition == 18)
        Say(pPC, 12, 0, 1);
    else
        Say(pPC, pPC->uiWorstCondition != 0 ? QUOTE_STILL_AILING : QUOTE_ALL_WELL, 0, 1);
}

void QuoteOnMemberDied(INT32 iSlot)
{
    const PCRecord* pDead = PartyPC(iSlot);
    if (pDead == nullptr)
        return;
    INT32 iOther = -1;
    // Asks for one speaker other than the dead member. With no one left to speak, the death passes
    // without a quote.
    if (RandomPartyMembers(0, 0, iSlot, &iOther, 1, iSlot == 0 || iSlot == 1) < 1 || iOther < 0)
        return;
    // Slots 0 and 1 share one line regardless of gender; from slot 2 on the line depends on the
    // dead member's gender, not the speaker's.
    const INT32 iKind = iSlot <= 1                        ? QUOTE_FRONT_MEMBER_DIED
                        : pDead->iGender == GENDER_FEMALE ? QUOTE_MEMBER_DIED_FEMALE
                                                          : QUOTE_MEMBER_DIED_MALE;
    if (CQuote* pQuote = Say(PartyPC(iOther), iKind, 0, 1))
        pQuote->iDelayMs = DEATH_DELAY_MS;
}

void QuoteOnRoundEnd()
{
    const INT32 iSlot = RandomPartyMember(0, 0, -1, -1);
    if (iSlot >= 0)
        Say(PartyPC(iSlot), QUOTE_ROUND_END, 0, 1);
}

void QuoteOnCombatEnd()
{
    // Searches from the last slot down and stops at the first member who is not dying, so one
    // voice closes the fight. With slots 0 to 5 filled and 5 dying, slot 4 speaks.
    for (INT32 iSlot = static_cast<INT32>(MAX_CHARS) - 1; iSlot >= 0; --iSlot)
    {
        PCRecord* pPC = CharOccupied(iSlot) ? PartyPC(iSlot) : nullptr;
        if (pPC != nullptr && !HasCondition(pPC, QUOTE_WORST_DYING))
        {
            Say(pPC, QUOTE_COMBAT_END, 0, 1);
            return;
        }
    }
}

// Called from UpdatePCQuoteStates frame after frame while nobody speaks, so it must turn itself
// off once the line has been given.
void QuoteOnNearDeath(INT32 iSlot)
{
    PCRecord* pPC = CharOccupied(iSlot) ? PartyPC(iSlot) : nullptr;
    CQuoteManager* pManager = GetQuoteManager();
    if (pPC == nullptr || pManager == nullptr || pPC->uiHPMax == 0 || pPC->uiHP == 0)
        return;
    if (UINT64(pPC->uiHP) * 100 >= UINT64(pPC->uiHPMax) ||
        pManager->IsQuoteSuppressed(QUOTE_BADLY_HURT, iSlot))
        return;
    Say(pPC, QUOTE_BADLY_HURT, 0, 1);
    // Keeps the line from being repeated on the next quiet frame. It also steers QuoteOnWound away
    // from QUOTE_BADLY_HURT for this slot until the suppression is lifted.
    pManager->SetQuoteSuppressed(QUOTE_BADLY_HURT, iSlot, true);
}

void SkipNextConditionQuote()
{
    s_fSkipNextConditionQuote = true;
}

// ---- text and voice -------------------------------------------------------------------

std::string PCVoiceName(const PCRecord* pPC)
{
    // The personality indexes the word table, so a value outside it gives an empty name, which the
    // path functions pass on as an empty path.
    if (pPC == nullptr || pPC->iPersonality < 0 ||
        pPC->iPersonality >= static_cast<INT32>(std::size(PERSONALITY_WORDS)))
        return {};
    // The record keeps voice 0 or 1; the files are numbered 1 and 2.
    const INT32 iVoice = pPC->iVoice == 1 ? 2 : 1;
    char zName[32];
    // A male of personality 0 with voice 1 gives m_aggr20, a female of personality 2 with voice 0
    // gives f_burly10. The closing zero is part of the format.
    std::snprintf(zName, sizeof(zName), "%c_%s%d0", pPC->iGender == GENDER_FEMALE ? 'f' : 'm',
                  PERSONALITY_WORDS[pPC->iPersonality], iVoice);
    return zName;
}

std::string PCQuoteFilePath(const PCRecord* pPC)
{
    const std::string voice = PCVoiceName(pPC);
    return voice.empty() ? std::string() : "Data\\Quotes\\PCs\\" + voice + ".MSG";
}

std::string PCQuoteVoicePath(const PCRecord* pPC, INT32 iFileNumber)
{
    std::string name;
    const NPCNode* pRecruit = RecruitOf(pPC);
    // Recruits speak with the files of their NPC script once the game has begun; during character
    // creation the personality voice is used.
    if (pRecruit != nullptr && gXStatus.fGameBegun != 0 &&
        CurrentScreenId() != CHARACTER_GENERATION_SCREEN)
        name = NPCPrefixedScriptName(pRecruit);
    else
        name = PCVoiceName(pPC);
    if (name.empty())
        return {};
    char zPath[256];
    // The name serves as both folder and file prefix, and the number is padded to three digits:
    // m_aggr20 with 7 ends in m_aggr20_007.wav.
    std::snprintf(zPath, sizeof(zPath), "Data\\Sound\\PCs\\%s\\%s_%03d.wav", name.c_str(),
                  name.c_str(), iFileNumber);
    return zPath;
}

std::u16string MemberShortName(const PCRecord* pPC)
{
    // One element longer than the record's field and zeroed, so a name that fills the whole field
    // is still terminated. A null record gives an empty string.
    char16_t wzName[std::size(PCRecord{}.wszName) + 1] = {};
    if (pPC != nullptr)
        std::memcpy(wzName, reinterpret_cast<const UINT8*>(pPC) + offsetof(PCRecord, wszName),
                    sizeof(pPC->wszName));
    return wzName;
}

const char16_t* SharedQuoteText()
{
    return s_wzQuoteText;
}

// Leaves the text, in quotation marks, in the shared buffer for SharedQuoteText. The buffer is
// emptied first, so after a failure it holds no earlier member's line.
bool GetPCQuoteText(const PCRecord* pPC, INT32 iKind, INT32* piValue)
{
    s_wzQuoteText[0] = 0;
    if (pPC == nullptr || !IsTextQuoteKind(iKind))
        return false;
    char16_t wzText[MSG_STRING_BUFFER_SIZE] = {};
    const NPCNode* pRecruit = RecruitOf(pPC);
    // Recruits take their lines from the NPC script. On this path piValue is not written, so the
    // caller has to set it beforehand.
    if (pRecruit != nullptr && CurrentScreenId() != CHARACTER_GENERATION_SCREEN)
    {
        if (!GetNPCScriptNodeText(pRecruit, iKind, wzText, MSG_STRING_BUFFER_SIZE))
            return false;
    }
    else
    {
        const std::string path = PCQuoteFilePath(pPC);
        UINT32 uiValue1 = 0;
        if (path.empty() || !ReadMSGString(path.c_str(), iKind, wzText, &uiValue1, nullptr))
            return false;
        if (piValue != nullptr)
            *piValue = static_cast<INT32>(uiValue1);
        // The stored strings end in a character the speech does not show.
        const size_t uiLength = WideLength(wzText);
        // Applies to the personality files only; the script text above is taken whole. A stored
        // string of a single character becomes empty and counts as no text.
        if (uiLength > 0)
            wzText[uiLength - 1] = 0;
    }
    if (wzText[0] == 0)
        return false;
    const size_t uiLength = WideLength(wzText);
    s_wzQuoteText[0] = u'"';
    size_t uiOut = 1;
    // Stops early enough for the closing quotation mark and the terminator. With a capacity of 10,
    // seven characters would be copied to places 1 to 7, the mark would go to 8 and the zero to 9.
    for (size_t i = 0; i < uiLength && uiOut + 2 < QUOTE_TEXT_CAPACITY; ++i)
        s_wzQuoteText[uiOut++] = wzText[i];
    s_wzQuoteText[uiOut++] = u'"';
    s_wzQuoteText[uiOut] = 0;
    return true;
}

// ---- what the conversation runner and the story events ask -------------------------

void PlayPCQuoteOfSlot(INT32 iSlot, INT32 iQuote, INT32 iValue1, INT32 iValue2, UINT32 uiVolume)
{
    // The two values are handed on as the quote's flags and its order hint. The resulting quote is
    // not returned, so this caller cannot delay it.
    if (PCRecord* pPC = CharOccupied(iSlot) ? PartyPC(iSlot) : nullptr)
        PlayPCQuote(pPC, iQuote, iValue1, iValue2, static_cast<INT32>(uiVolume));
}

bool PCHasQuoteText(INT32 iSlot, INT32 iQuote)
{
    const PCRecord* pPC = CharOccupied(iSlot) ? PartyPC(iSlot) : nullptr;
    // Asking replaces the shared text, even when only the yes or no is wanted.
    return pPC != nullptr && GetPCQuoteText(pPC, iQuote, nullptr);
}

bool QuoteManagerHasQueued()
{
    const CQuoteManager* pManager = GetQuoteManager();
    return pManager != nullptr && !pManager->QueueEmpty();
}

void RecruitPortraitSpeech(INT32 iSlot, const char16_t* wzText, SoundId iVoice, UINT32 uiShowMs)
{
    if (!CharOccupied(iSlot))
        return;
    PCSpeechState& speech = SpeechState(iSlot);
    const INT32 iKind = speech.iLastKind;
    // Does nothing if the member is already speaking, in which case the old box and text stay
    // while the voice and time below are still replaced.
    OpenPCSpeechBox(iSlot, true, iKind, wzText, true);
    // The runner owns the voice and ends the line; the mouth follows it.
    speech.iVoice = iVoice;
    // Set after opening, because OpenPCSpeechBox does not touch the remaining time. Without a
    // voice this is what keeps UpdatePCQuoteStates from ending the line at once.
    speech.uiRemainingMs = uiShowMs;
    INT32 iTotal = 0;
    INT32 iCurrent = 0;
    // A known voice length replaces the given time, so that the mouth moves for as long as the
    // recording. If the length cannot be read, uiShowMs stands.
    if (iVoice != NO_SOUND && GetSoundMsPosition(iVoice, &iTotal, &iCurrent) && iTotal > 0)
        speech.uiRemainingMs = static_cast<UINT32>(iTotal);
}

void EndRecruitPortraitSpeech(INT32 iSlot)
{
    PCSpeechState& speech = SpeechState(iSlot);
    // The voice belongs to the runner, so it is only forgotten here, not stopped.
    speech.iVoice = NO_SOUND;
    CQuoteManager* pManager = GetQuoteManager();
    // A quote attached to the slot is ended through the manager; otherwise the speech is closed
    // directly, as a recruit's line opened without a quote needs.
    if (speech.pCurrentQuote != nullptr && pManager != nullptr)
        pManager->FinishQuote(speech.pCurrentQuote);
    else
        OpenPCSpeechBox(iSlot, false, speech.iLastKind, nullptr, false);
}
