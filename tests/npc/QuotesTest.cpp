// Party quotes: the quote file, who may speak, the queue's turn-taking with
// the repeat filter and reactions, and the speaking faces over the clock,
// with voices played by the recording sound back end.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/Ail.h"
#include "audio/RecordingBackend.h"
#include "fixtures/Fixtures.h"
#include "fixtures/WavWriter.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "npc/NPCScripting.h"
#include "npc/PortraitFaces.h"
#include "npc/Quotes.h"
#include "npc/StoryEvents.h"
#include "platform/Clock.h"
#include "platform/FileManager.h"
#include "platform/Library.h"
#include "platform/LittleEndian.h"
#include "platform/Sound.h"
#include "render/Environment.h"
#include "ui/TextDatabase.h"

namespace
{
// This is the file for a male member with personality 0 and voice 0, as set by Seat. If Seat
// changes any of these, the texts and voices written here are no longer found.
constexpr const char* QUOTE_FILE = "Data\\Quotes\\PCs\\m_aggr10.MSG";
constexpr const char* VOICE_DIR = "Data\\Sound\\PCs\\m_aggr10\\";

// Each kind's voice has a rate of its own, so that the back end's log
// tells which voice started.
constexpr int VOICE_RATE_BASE = 20000;

// The length in frames follows from the rate: kind 5 at 600 ms has a rate of 20005 and 12003
// frames. The product is widened to 64 bits so that a long duration cannot overflow it.
std::vector<UINT8> Wav(INT32 iKind, UINT32 uiMs)
{
    fixtures::ToneSpec tone;
    tone.iRate = VOICE_RATE_BASE + iKind;
    tone.iFrames = static_cast<int>(static_cast<UINT64>(tone.iRate) * uiMs / 1000);
    return fixtures::MakePcmWav(tone, 16);
}

// The kind is padded to three digits, so kind 5 becomes m_aggr10_005.wav. The whole path takes 40
// characters of the 64.
std::string VoiceFile(INT32 iKind)
{
    char zName[64];
    std::snprintf(zName, sizeof(zName), "%sm_aggr10_%03d.wav", VOICE_DIR, iKind);
    return zName;
}

// Runs the quote manager with a fake clock and a recording sound back end. Tests queue quotes,
// move time with Frame, and then read the result from Voices, the manager's lists or the members'
// speech states.
class PartyQuotes : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ShutdownFileDatabase();
        SetGameDirectory(m_dir.Path().c_str());
        // The second the sound system waits for its library at shutdown is
        // real time, which the fake clock does not see.
        SetSoundShutdownSleep([](UINT32) {});
        // The back end has to be in place before the sound system starts, so that the voices go to
        // the recorder from the beginning.
        AIL_install_backend(&m_backend);
        SetSoundEnabled(true);
        ASSERT_TRUE(StartSound());
        ASSERT_TRUE(StartClock());
        ASSERT_TRUE(ResetGameStatus(true));
        std::memset(&gXStatus.RPC, 0, sizeof(gXStatus.RPC));
        gXStatus.fCombatMode = 0;
        gXStatus.fResting = 0;
        // These settings are global, so they are written out here; a value left by another test
        // could otherwise silence the party or change what it says.
        gConfig.ubQuoteSwitch = 255;
        gConfig.fPartyQuotes = 1;
        gConfig.fSpeechBoxes = 0;
        gConfig.ubSpeechVolume = 127;
        gConfig.uiCurrentLayout = 0;
        m_savedScreen = gCurrentScreen.iScreenId;
        gCurrentScreen.iScreenId = MAIN_GAME_SCREEN;
        ClearNPCScriptState();
        // Slots 0 to 2 are filled and the others stay empty, which the checks on slot 5 rely on.
        for (INT32 iSlot = 0; iSlot < 3; ++iSlot)
            Seat(iSlot);
        // There is one string for each kind from 0 to 145. A lone newline counts as no text,
        // because the last character of a string is dropped; only four kinds get words.
        std::vector<std::u16string> texts(146, u"\n");
        texts[5] = u"I feel ill.\n";
        texts[10] = u"Me too!\n";
        texts[3] = u"Help!\n";
        texts[8] = u"Too heavy.\n";
        m_dir.WriteFile(QUOTE_FILE, BuildMSGStringFileImage(texts, true));
        CreateQuoteManager();
    }

    void TearDown() override
    {
        // The manager goes first, while the sound system and the party records its quotes work
        // with still exist.
        DestroyQuoteManager(GetQuoteManager());
        StopClock();
        ShutdownSound();
        SetSoundShutdownSleep(nullptr);
        // The back end is a member of the fixture, so it is taken out once the sound system has
        // stopped and before it is destroyed.
        AIL_install_backend(nullptr);
        ShutdownFileDatabase();
        SetGameDirectory(nullptr);
        gCurrentScreen.iScreenId = m_savedScreen;
        FreeStatusChars(&gStatus);
    }

    // Fills a slot with a healthy member named A, B or C by slot. All of them share gender,
    // personality and voice, so one quote file and one voice folder serve the whole party.
    static void Seat(INT32 iSlot)
    {
        gStatus.XChar[iSlot].fOccupied = 1;
        gStatus.XChar[iSlot].iNPCIndex = -1;
        PCRecord& pc = gStatus.Char[iSlot];
        pc.wszName[0] = static_cast<char16_t>(u'A' + iSlot);
        pc.iGender = GENDER_MALE;
        pc.iPersonality = 0;
        pc.iVoice = 0;
        pc.uiHPMax = 100;
        pc.uiHP = 100;
    }

    // A voice must be written before the frame in which its quote starts; a quote without one is
    // timed by its text instead.
    void WriteVoice(INT32 iKind, UINT32 uiMs)
    {
        m_dir.WriteFile(VoiceFile(iKind), Wav(iKind, uiMs));
    }

    // One frame of the party's speech.
    void Advance(UINT32 uiMs)
    {
        // The fake time is moved first, so the timer routine works with the new moment. Sounds,
        // quotes and faces are left alone here, which lets a test pass time without anything
        // starting.
        m_clock.Advance(uiMs);
        ClockTimerProc();
    }

    // The order matters: time moves, then the sounds are serviced, so the manager sees which
    // voices have ended before it decides who is next, and the faces then follow what it decided.
    void Frame(UINT32 uiMs)
    {
        Advance(uiMs);
        ServiceSounds();
        GetQuoteManager()->Update();
        UpdatePCQuoteStates();
    }

    // The voice files started so far, in order.
    std::vector<std::string> Voices() const
    {
        std::vector<std::string> started;
        for (const std::string& line : m_backend.Matching("StartVoice"))
        {
            // The number behind "rate=", five characters on, is the voice's sample rate. Taking
            // the base away gives the kind back: 20005 becomes "005" and 20505 becomes "505". A
            // log line without a rate is passed over.
            const size_t uiAt = line.find("rate=");
            if (uiAt == std::string::npos)
                continue;
            char zKind[16];
            std::snprintf(zKind, sizeof(zKind), "%03d",
                          std::stoi(line.substr(uiAt + 5)) - VOICE_RATE_BASE);
            started.push_back(zKind);
        }
        return started;
    }

    CQuoteManager& Manager() { return *GetQuoteManager(); }

    fixtures::FakeClock m_clock{100000};
    fixtures::TempDir m_dir;
    RecordingAudioBackend m_backend;
    INT32 m_savedScreen = NO_SCREEN;
};

// ---- the quote file --------------------------------------------------------------

TEST_F(PartyQuotes, TextComesFromTheMembersFileWithoutItsLastCharacterInQuotes)
{
    // The text is returned through the shared buffer, so it must be read before the next call. The
    // trailing newline has gone and quotation marks stand around the rest.
    ASSERT_TRUE(GetPCQuoteText(&gStatus.Char[0], 5, nullptr));
    EXPECT_EQ(std::u16string(SharedQuoteText()), u"\"I feel ill.\"");
    EXPECT_FALSE(GetPCQuoteText(&gStatus.Char[0], 6, nullptr)) << "an empty string is no text";
    EXPECT_FALSE(GetPCQuoteText(&gStatus.Char[0], 500, nullptr)) << "reactions have no text";
    gStatus.Char[0].iPersonality = 9;
    EXPECT_FALSE(GetPCQuoteText(&gStatus.Char[0], 5, nullptr)) << "no personality word";
}

TEST_F(PartyQuotes, FileNamesFollowGenderPersonalityAndVoice)
{
    PCRecord& pc = gStatus.Char[1];
    pc.iGender = GENDER_FEMALE;
    pc.iPersonality = 8;
    pc.iVoice = 1;
    // The "f" comes from the gender and "loner" from personality 8. The voice is counted from zero
    // in the record and from one in the name, so voice 1 gives "20" where voice 0 gives "10".
    EXPECT_EQ(PCQuoteFilePath(&pc), "Data\\Quotes\\PCs\\f_loner20.MSG");
    EXPECT_EQ(PCQuoteVoicePath(&pc, 7), "Data\\Sound\\PCs\\f_loner20\\f_loner20_007.wav");
}

// A quote file whose string 1 lies beyond the file and whose string 2 is
// longer than 2000 characters: only those are refused.
TEST_F(PartyQuotes, StringsBeyondTheFileOrTooLongAreRefusedAlone)
{
    // The image is built by hand, since it must hold broken entries: five leading bytes, the
    // strings, the table of their offsets, and at the end the number of strings and a zero.
    // Numbers are written with the low byte first.
    std::vector<UINT8> file = {0, 0, 0, 0, 0};
    std::vector<UINT32> offsets;
    const auto addString = [&file, &offsets](const std::u16string& text, UINT32 uiCount)
    {
        // The offset is noted before the string's bytes are added. The first string starts at 5;
        // its 12 header bytes and six two-byte characters put the next one at 29.
        offsets.push_back(static_cast<UINT32>(file.size()));
        for (UINT32 v : {0u, 0u, uiCount})
            for (int b = 0; b < 4; ++b)
                file.push_back(static_cast<UINT8>(v >> (8 * b)));
        for (char16_t c : text)
        {
            file.push_back(static_cast<UINT8>(c));
            file.push_back(static_cast<UINT8>(c >> 8));
        }
    };
    addString(u"Fine.\n", 6);
    // This goes into the offset table alone, with no bytes behind it, so the strings that follow
    // keep their own numbers 2 and 3.
    offsets.push_back(0x7FFFFFF0); // beyond the file
    // One character more than the limit, with all its bytes present, so the length is the one
    // reason to refuse it.
    addString(std::u16string(2001, u'x'), 2001);
    addString(u"Also fine.\n", 11);
    for (UINT32 uiOffset : offsets)
        for (int b = 0; b < 4; ++b)
            file.push_back(static_cast<UINT8>(uiOffset >> (8 * b)));
    for (UINT32 v : {static_cast<UINT32>(offsets.size()), 0u})
        for (int b = 0; b < 4; ++b)
            file.push_back(static_cast<UINT8>(v >> (8 * b)));
    m_dir.WriteFile(QUOTE_FILE, file);
    // The quote file has just been overwritten, so the file database is closed and given the
    // directory again; lookups then start from the new contents.
    ShutdownFileDatabase();
    SetGameDirectory(m_dir.Path().c_str());

    const PCRecord* pPC = &gStatus.Char[0];
    EXPECT_TRUE(GetPCQuoteText(pPC, 0, nullptr));
    EXPECT_FALSE(GetPCQuoteText(pPC, 1, nullptr));
    EXPECT_FALSE(GetPCQuoteText(pPC, 2, nullptr));
    ASSERT_TRUE(GetPCQuoteText(pPC, 3, nullptr));
    EXPECT_EQ(std::u16string(SharedQuoteText()), u"\"Also fine.\"");
    EXPECT_FALSE(GetPCQuoteText(pPC, 4, nullptr)) << "beyond the count";
}

// ---- who may speak ----------------------------------------------------------------

TEST_F(PartyQuotes, WhoMaySayWhat)
{
    struct Case
    {
        UINT32 uiHP;
        UINT32 uiWorst;
        INT32 iKind;
        bool fMay;
    };
    // An ordinary remark such as 5 needs hit points and is stopped by condition 15, while 508
    // passes in both cases. Kind 507 passes at 15 but not at 16. Kinds 146 and 531 lie just
    // outside the two valid ranges, 0 to 145 and 500 to 530.
    const Case cases[] = {
        {100, 0, 5, true},    {0, 0, 5, false},     {0, 0, 508, true},    {0, 0, 507, false},
        {100, 15, 5, false},  {100, 15, 508, true}, {100, 15, 507, true}, {100, 16, 507, false},
        {100, 17, 517, true}, {100, 16, 519, true}, {100, 0, 146, false}, {100, 0, 531, false},
    };
    for (const Case& c : cases)
    {
        gStatus.Char[0].uiHP = c.uiHP;
        gStatus.Char[0].uiWorstCondition = c.uiWorst;
        EXPECT_EQ(CanPCSayQuote(0, c.iKind), c.fMay)
            << "hp " << c.uiHP << " worst " << c.uiWorst << " kind " << c.iKind;
    }
    EXPECT_FALSE(CanPCSayQuote(8, 5));
    EXPECT_FALSE(CanPCSayQuote(5, 5)) << "an empty slot";
    // The loop above has overwritten these fields, so they are set again. This is the state in
    // which 519 was allowed, which leaves condition 17 as the reason for the refusal.
    gStatus.Char[0].uiHP = 100;
    gStatus.Char[0].uiWorstCondition = 16;
    gStatus.Char[0].uiCondition[17] = 10;
    EXPECT_FALSE(CanPCSayQuote(0, 519)) << "collapse quotes wait while condition 17 lasts";
    // Condition 17 is cleared before the suppression is set, so that the next refusal can come
    // from the suppression alone.
    gStatus.Char[0].uiCondition[17] = 0;
    Manager().SetQuoteSuppressed(519, 0, true);
    EXPECT_FALSE(CanPCSayQuote(0, 519));
    EXPECT_TRUE(CanPCSayQuote(1, 519)) << "suppression is per slot";
}

TEST_F(PartyQuotes, KindTableFacesAndFlags)
{
    // Kinds 0 to 145 are their own row, and the reactions from 500 on follow directly: 500 - 354 =
    // 146 and 530 - 354 = 176. A kind in the gap between has no row and gives -1.
    EXPECT_EQ(QuoteKindRowIndex(145), 145);
    EXPECT_EQ(QuoteKindRowIndex(500), 146);
    EXPECT_EQ(QuoteKindRowIndex(530), 176);
    EXPECT_EQ(QuoteKindRowIndex(146), -1);
    EXPECT_EQ(QuoteKindInfo(1).iFace, 5);
    EXPECT_EQ(QuoteKindInfo(510).iFace, 5);
    EXPECT_EQ(QuoteKindInfo(509).iFace, 4);
    EXPECT_EQ(QuoteKindInfo(6).iFace, 3);
    EXPECT_EQ(QuoteKindInfo(3).iFace, 2);
    EXPECT_EQ(QuoteKindInfo(0).iFace, 1);
    EXPECT_TRUE(QuoteKindInfo(9).fRepeatConverts);
    // Kind 10 is itself what a repeated remark turns into, so it must not be converted once more.
    EXPECT_FALSE(QuoteKindInfo(10).fRepeatConverts);
    EXPECT_FALSE(QuoteKindInfo(8).fWaitsForMainScreen);
    EXPECT_TRUE(QuoteKindInfo(3).fWaitsForMainScreen);
    EXPECT_FALSE(QuoteKindInfo(505).fWaitsForMainScreen);
    EXPECT_TRUE(QuoteKindInfo(145).fCopyToMessageBox);
    EXPECT_FALSE(QuoteKindInfo(88).fCopyToMessageBox);
}

// ---- turn-taking ----------------------------------------------------------------------

TEST_F(PartyQuotes, OneSpeaksAtATimeAndASecondSameRemarkBecomesMeToo)
{
    WriteVoice(5, 600);
    WriteVoice(10, 600);
    PlayPCQuote(&gStatus.Char[0], 5, 0, 1, 127);
    PlayPCQuote(&gStatus.Char[1], 5, 0, 1, 127);
    Frame(10);
    EXPECT_EQ(Voices(), std::vector<std::string>{"005"});
    EXPECT_EQ(SpeechState(0).fSpeaking, 1);
    Frame(300);
    EXPECT_EQ(Voices().size(), 1u) << "the second waits while the first speaks";
    // The first voice started at 10 ms and lasts 600, so it was still running at 310 and is over
    // at 710. The short frame after this one gives the second member time to start.
    Frame(400);
    Frame(10);
    EXPECT_EQ(Voices(), (std::vector<std::string>{"005", "010"}));
    EXPECT_EQ(SpeechState(1).fSpeaking, 1);
    EXPECT_EQ(SpeechState(0).fSpeaking, 0);
}

TEST_F(PartyQuotes, RepeatFilterDropsASecondFatigueAndKeepsTheSameMember)
{
    WriteVoice(4, 200);
    PlayPCQuote(&gStatus.Char[0], 4, 0, 1, 127);
    Frame(10);
    Frame(300);
    PlayPCQuote(&gStatus.Char[1], 4, 0, 1, 127);
    Frame(10);
    EXPECT_EQ(Voices(), std::vector<std::string>{"004"}) << "a second kind 4 within 5 s";
    // The filtered quote is thrown away, not kept for later; otherwise it would be spoken as soon
    // as the window had passed.
    EXPECT_TRUE(Manager().QueueEmpty());
    PlayPCQuote(&gStatus.Char[0], 4, 0, 1, 127);
    Frame(10);
    EXPECT_EQ(Voices(), (std::vector<std::string>{"004", "004"})) << "the same member again";
    Frame(300);
    // The same member spoke again at 330 ms, and this brings the clock to 6630, so the window is
    // over even when counted from that second time.
    Advance(6000);
    PlayPCQuote(&gStatus.Char[1], 4, 0, 1, 127);
    Frame(10);
    EXPECT_EQ(Voices().size(), 3u) << "after the window another member may say it";
}

TEST_F(PartyQuotes, AReactionCutsOffTheMembersQuote)
{
    WriteVoice(5, 2000);
    WriteVoice(505, 300);
    PlayPCQuote(&gStatus.Char[0], 5, 0, 1, 127);
    Frame(10);
    ASSERT_EQ(Manager().Playing().size(), 1u);
    // No frame runs between this call and the checks: the reaction stops the member's own quote
    // and starts its voice at once, without going through the queue.
    PlayPCReactionQuote(0, false);
    EXPECT_TRUE(Manager().Playing().empty());
    EXPECT_EQ(Voices(), (std::vector<std::string>{"005", "505"}));
    EXPECT_EQ(m_backend.Count("StopVoice"), 1) << "the cut-off voice";
    EXPECT_EQ(SpeechState(0).fSpeaking, 1);
    Frame(400);
    EXPECT_EQ(SpeechState(0).fSpeaking, 0) << "the reaction's voice ended";
    // The finished quote must also be forgotten by the speech state, which would otherwise keep a
    // pointer to a quote that is over.
    EXPECT_EQ(SpeechState(0).pReactionQuote, nullptr);
}

TEST_F(PartyQuotes, QuotesWaitForTheMainScreenButOthersPassThem)
{
    gStatus.Char[0].uiHP = 10;
    WriteVoice(8, 200);
    PlayPCQuote(&gStatus.Char[0], 3, 0, 1, 127);
    gStatus.Char[0].uiHP = 5;
    PlayPCQuote(&gStatus.Char[1], 8, 0, 1, 127);
    // The screen changes before the first frame, so both quotes are still queued. Kind 3 waits for
    // the main screen and stays at the front, while kind 8 behind it does not wait and is spoken.
    gCurrentScreen.iScreenId = REVIEW_CHARACTER_SCREEN;
    Frame(10);
    EXPECT_EQ(Voices(), std::vector<std::string>{"008"});
    ASSERT_EQ(Manager().Queue().size(), 1u);
    EXPECT_EQ(Manager().Queue().front()->uiKind, 3u);
}

TEST_F(PartyQuotes, QuotesMadeWhileAnNPCSpeaksWaitUnlessTheyMayNot)
{
    WriteVoice(5, 200);
    GetNPCScriptState().fSpeechShowing = 1;
    PlayPCQuote(&gStatus.Char[0], 5, 0, 1, 127);
    // Where a quote goes is decided when it is made: the plain one is set aside because speech is
    // showing, while the flag sends this one straight to the queue.
    PlayPCQuote(&gStatus.Char[1], 5, QUOTE_FLAG_NEVER_DEFER, 1, 127);
    EXPECT_EQ(Manager().Deferred().size(), 1u);
    EXPECT_EQ(Manager().Queue().size(), 1u);
    // Once the speech is gone, the next frame empties the deferred list. One voice has started by
    // then, since the two members still take turns.
    GetNPCScriptState().fSpeechShowing = 0;
    Frame(10);
    EXPECT_TRUE(Manager().Deferred().empty());
    EXPECT_EQ(Voices(), std::vector<std::string>{"005"});
}

TEST_F(PartyQuotes, StoryEventsWaitWhileAMemberSpeaks)
{
    WriteVoice(5, 500);
    PlayPCQuote(&gStatus.Char[0], 5, 0, 1, 127);
    Frame(10);
    QueueScriptCommand(STORY_HALT_PARTY, 0);
    Frame(10);
    Frame(10);
    EXPECT_FALSE(StoryQueueEmpty()) << "the queue is not run while a member speaks";
    // The voice lasts 500 ms and this frame ends at 630, so the member has finished. The event may
    // need the frame after that to run.
    Frame(600);
    Frame(10);
    EXPECT_TRUE(StoryQueueEmpty());
}

TEST_F(PartyQuotes, WoundsSayHurtOnceThenWounded)
{
    // Scripted zeros replace the random numbers, so the choices made on a wound are the same in
    // each run.
    fixtures::ScriptedRandom random({0, 0, 0, 0, 0, 0});
    for (INT32 iKind : {2, 28, 507, 517, 518})
        WriteVoice(iKind, 100);
    gStatus.Char[0].uiHP = 40;
    QuoteOnWound(&gStatus.Char[0]);
    ASSERT_FALSE(Manager().Queue().empty());
    EXPECT_EQ(Manager().Queue().front()->uiKind, 2u);
    EXPECT_EQ(Manager().Queue().front()->iDelayMs, 1500);
    gStatus.Char[0].uiHP = 35; // hurt further before the remark starts
    // The remark carries a delay of 1500 ms. At 1000 ms just the cry of pain has been heard; the
    // 600 ms that follow bring the time to 1600, and the remark starts.
    Frame(1000);
    EXPECT_EQ(Voices().size(), 1u) << "pain first; the delayed remark waits";
    Frame(600);
    EXPECT_EQ(Voices().size(), 2u);
    EXPECT_TRUE(Manager().IsQuoteSuppressed(2, 0));
    // The remark's voice lasts 100 ms, so it has ended before the second wound arrives.
    Frame(200);
    QuoteOnWound(&gStatus.Char[0]);
    bool fWounded = false;
    // The whole queue is searched, because the remark need not be at its front.
    for (const CQuote* pQuote : Manager().Queue())
        fWounded = fWounded || pQuote->uiKind == 28;
    EXPECT_TRUE(fWounded) << "kind 2 is said once until cleared";
}

TEST_F(PartyQuotes, ConditionsChooseTheirRemark)
{
    struct Case
    {
        UINT32 uiWorst;
        UINT32 uiKind;
    };
    // Kinds from 500 up are reactions and show in the speech state at once; 7 and 9 are ordinary
    // remarks and are found in the queue. The check accepts either place.
    const Case cases[] = {{3, 502}, {5, 515}, {6, 501}, {8, 510}, {11, 500}, {12, 7}, {14, 9}};
    for (const Case& c : cases)
    {
        // Without this, a remark left from the previous case would still be in the queue when the
        // next condition is tried.
        Manager().Clear();
        gStatus.Char[1].uiWorstCondition = c.uiWorst;
        QuoteOnCondition(&gStatus.Char[1]);
        const std::vector<CQuote*>& queue = Manager().Queue();
        const bool fQueued = !queue.empty() && queue.back()->uiKind == c.uiKind;
        // Reaction kinds start at once instead of queueing.
        const bool fStarted = SpeechState(1).iBoxKind == static_cast<INT32>(c.uiKind);
        EXPECT_TRUE(fQueued || fStarted) << "worst " << c.uiWorst;
    }
}

// ---- faces ----------------------------------------------------------------------------

TEST_F(PartyQuotes, MouthMovesEvery120MsAndShutsInTheVoicesGaps)
{
    WriteVoice(5, 2000);
    std::vector<UINT8> gaps;
    // A gap is a pair of 32-bit numbers, its start and end in milliseconds, low byte first. These
    // two therefore make one gap, from 300 to 700 ms.
    for (INT32 v : {300, 700})
        for (int b = 0; b < 4; ++b)
            gaps.push_back(static_cast<UINT8>(v >> (8 * b)));
    // The gap file has the base name of the voice and lies in a GAP folder beside it. It must be
    // there before the quote starts.
    m_dir.WriteFile(std::string(VOICE_DIR) + "GAP\\m_aggr10_005.gap", gaps);
    PlayPCQuote(&gStatus.Char[0], 5, 0, 1, 127);
    // A frame of no length starts the quote without using up time, so the times below count from
    // the start of the voice.
    Frame(0);
    PCSpeechState& speech = SpeechState(0);
    ASSERT_EQ(speech.fSpeaking, 1);
    EXPECT_EQ(speech.iMouth, MOUTH_OPENING);
    ASSERT_EQ(speech.Gaps.Count(), 1);
    INT32 iChanges = 0;
    INT32 iLast = speech.iMouth;
    // Twenty steps of 10 ms reach 200 ms. The mouth changes at 120 and would change again at 240,
    // so exactly one change falls inside the loop.
    for (INT32 iStep = 0; iStep < 20; ++iStep)
    {
        Frame(10);
        if (speech.iMouth != iLast)
            ++iChanges;
        iLast = speech.iMouth;
    }
    EXPECT_EQ(iChanges, 1) << "one new shape in the first 200 ms";
    EXPECT_NE(speech.iMouth, MOUTH_SHUT);
    Frame(250); // 450 ms: inside the gap
    EXPECT_EQ(speech.iMouth, MOUTH_SHUT);
    Frame(300); // 750 ms: out of it
    // This frame is longer than the 120 ms between shapes, so the mouth has had time to open again
    // after the gap.
    Frame(130);
    EXPECT_NE(speech.iMouth, MOUTH_SHUT);
}

TEST_F(PartyQuotes, FixedMouthKindsHoldFrameEight)
{
    WriteVoice(522, 1000);
    PlayPCQuote(&gStatus.Char[2], 522, 0, 0, 127);
    // A frame of 130 ms would give an ordinary mouth a new shape. Six of them make 780 ms, so the
    // voice of 1000 ms is still playing at the last check.
    for (INT32 iStep = 0; iStep < 6; ++iStep)
    {
        Frame(130);
        EXPECT_EQ(SpeechState(2).iMouth, MOUTH_FIXED) << "step " << iStep;
    }
}

TEST_F(PartyQuotes, TextWithoutVoiceShowsForItsTime)
{
    PlayPCQuote(&gStatus.Char[0], 5, 0, 1, 127);
    Frame(10);
    ASSERT_EQ(SpeechState(0).fSpeaking, 1);
    // "I feel ill." in quotes: 13 characters, 60 ms each and 2000 ms.
    EXPECT_EQ(SpeechState(0).uiRemainingMs, 13u * 60 + 2000);
    // The text needs 2780 ms, which is 24 frames of 120. The limit of 30 leaves room and keeps the
    // loop from running on if the speech does not end.
    for (INT32 i = 0; i < 30 && SpeechState(0).fSpeaking != 0; ++i)
        Frame(120);
    EXPECT_EQ(SpeechState(0).fSpeaking, 0);
    EXPECT_TRUE(Manager().Playing().empty());
}

TEST_F(PartyQuotes, ExpressionsStepTowardTheirTarget)
{
    struct Case
    {
        INT32 iCurrent, iTarget, iNext;
    };
    // A call gives the next step, not the target. Going from 2 to 1 passes through 3, and going
    // from 3 to 5 passes through 1. A face already at its target stays there.
    const Case cases[] = {{1, 2, 3}, {2, 1, 3}, {3, 1, 1}, {4, 2, 3}, {2, 4, 3},
                          {5, 4, 1}, {1, 5, 5}, {3, 5, 1}, {4, 4, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(NextExpression(c.iCurrent, c.iTarget), c.iNext)
            << c.iCurrent << " toward " << c.iTarget;
}

TEST_F(PartyQuotes, TheFaceTakesTheKindsExpressionThenBlinks)
{
    gXStatus.RPC[0].iConditionFace[0] = gXStatus.RPC[0].iConditionFace[1] = FACE_NEUTRAL;
    // The next blink is put 100 seconds away, so that it cannot disturb the expressions checked
    // while the member speaks.
    gXStatus.RPC[0].uiBlinkClock = ClockAfter(100000);
    WriteVoice(13, 1000);
    PlayPCQuote(&gStatus.Char[0], 13, 0, 1, 127);
    Frame(10);
    EXPECT_EQ(SpeechState(0).iTargetExpression, 4);
    // The face moves by steps, so it gets two frames to reach its target; the same is done below
    // for the way back to neutral.
    Frame(100);
    Frame(100);
    EXPECT_EQ(CurrentExpression(0), 4) << "kind 13 speaks with face 4";
    // Ten more frames of 100 ms go past the end of the 1000 ms voice, after which the target
    // returns to neutral.
    for (INT32 i = 0; i < 10; ++i)
        Frame(100);
    EXPECT_EQ(SpeechState(0).fSpeaking, 0);
    EXPECT_EQ(SpeechState(0).iTargetExpression, FACE_NEUTRAL);
    Frame(100);
    Frame(100);
    EXPECT_EQ(CurrentExpression(0), FACE_NEUTRAL);
    // The blink clock is set to run out now, so the next frame starts a blink.
    gXStatus.RPC[0].uiBlinkClock = ClockAfter(0);
    Frame(10);
    EXPECT_EQ(SpeechState(0).fBlinking, 1);
    INT32 iFrames = 0;
    // The counter stops the loop after ten frames, so a blink that does not end makes the test
    // fail instead of hang.
    while (SpeechState(0).fBlinking != 0 && iFrames++ < 10)
        Frame(100);
    EXPECT_EQ(CurrentExpression(0), FACE_EYES_SHUT) << "a blink ends with the eyes shut";
    for (INT32 i = 0; i < 3; ++i)
        Frame(100);
    EXPECT_EQ(CurrentExpression(0), FACE_NEUTRAL) << "then they open again";
    EXPECT_GT(ClockRemaining(gXStatus.RPC[0].uiBlinkClock), 4900u) << "the next blink";
}

TEST_F(PartyQuotes, SpeechBoxesStandBesideTheirPortraits)
{
    struct Case
    {
        INT32 iSlot, iHeight, x, y;
    };
    // Slots 0 and 4 have their box at x 128, slots 1 and 7 at 412. At slot 7 a box 100 high starts
    // at 257 instead of 273, which puts its lower edge at 357.
    const Case cases[] = {{0, 40, 128, 19},
                          {1, 40, 412, 19},
                          {4, 40, 128, 188},
                          {7, 40, 412, 273},
                          {7, 100, 412, 257}};
    for (const Case& c : cases)
    {
        INT32 x = 0;
        INT32 y = 0;
        SpeechBoxPosition(c.iSlot, 100, c.iHeight, &x, &y);
        EXPECT_EQ(x, c.x) << "slot " << c.iSlot;
        EXPECT_EQ(y, c.y) << "slot " << c.iSlot;
    }
    gCurrentScreen.iScreenId = REVIEW_CHARACTER_SCREEN;
    // On the review screen the place depends on the selected character: slot 2 is selected and
    // gets one position, while slot 3, which is not, gets another.
    gStatus.iSelectedCharacter = 2;
    INT32 x = 0;
    INT32 y = 0;
    SpeechBoxPosition(2, 100, 40, &x, &y);
    EXPECT_EQ(x, 266);
    EXPECT_EQ(y, 8);
    SpeechBoxPosition(3, 100, 40, &x, &y);
    EXPECT_EQ(x, 102);
    EXPECT_EQ(y, 44);
}

TEST_F(PartyQuotes, IdleChatterIsAnsweredByAnotherMember)
{
    fixtures::ScriptedRandom random({0});
    WriteVoice(14, 200);
    // Idle chatter is tried with the day clock running. The switch is global, so it is turned off
    // again at the end.
    SetDayClockRunning(true);
    Manager().IdleQuoteTick();
    EXPECT_EQ(Manager().IdleFlags(), IDLE_STARTED | IDLE_ANSWER_DUE);
    // The speaker is remembered here, because the answer checked at the end must come from
    // somebody else.
    const INT32 iSpeaker = Manager().IdleSpeaker();
    ASSERT_GE(iSpeaker, 0);
    Frame(10);
    // The voice of 200 ms has to end first; the time for the answer is checked after that.
    Frame(300);
    EXPECT_NE(Manager().NextIdleTime(), IDLE_NONE) << "the answer is scheduled";
    // Time is moved without a full frame, so the manager is not updated and the answer made by the
    // next tick is still in the queue to be looked at.
    Advance(8001);
    Manager().IdleQuoteTick();
    EXPECT_EQ(Manager().IdleFlags(), IDLE_STARTED);
    ASSERT_EQ(Manager().Queue().size(), 1u);
    EXPECT_NE(Manager().Queue().front()->Slot(), iSpeaker);
    SetDayClockRunning(false);
}
} // namespace
