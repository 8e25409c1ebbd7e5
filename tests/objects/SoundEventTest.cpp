// Sound events through the platform's 3D sound on the recording back end:
// which events are candidates, the alternation between candidates, the
// volume from distance and the ambient volume, the base volumes, and the
// numbered footstep files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/Ail.h"
#include "audio/RecordingBackend.h"
#include "fixtures/Fixtures.h"
#include "fixtures/WavWriter.h"
#include "game/Configuration.h"
#include "game/GameplayInit.h"
#include "objects/GrObject.h"
#include "objects/Monster.h"
#include "objects/MonsterQueries.h"
#include "objects/SoundEvent.h"
#include "platform/FileManager.h"
#include "platform/Sound.h"
#include "render/GDCamera.h"
#include "wiring/Wiring.h"
#include "world/PartyCamera.h"

namespace
{
// Game rand values for Random(2): the first and the second candidate.
constexpr INT32 PICK_FIRST = 0;
// The value lies halfway through the rand range, and Random(2) scales its draw to the range, so
// 16384 gives 1 where 0 gives 0. In the same way Random(4) turns 8192 into 1 and 16384 into 2.
constexpr INT32 PICK_SECOND = 16384;

// The number in the file name starts at 1 and the index at 0, so footstep 2 is STEP_FILES[1]. All
// four files are written to disk, so every number Random(4) can lead to has a file to play.
const char* const STEP_FILES[] = {
    "Data\\Sound\\Footsteps\\None\\Step_OutdoorsFlat_None_01.WAV",
    "Data\\Sound\\Footsteps\\None\\Step_OutdoorsFlat_None_02.WAV",
    "Data\\Sound\\Footsteps\\None\\Step_OutdoorsFlat_None_03.WAV",
    "Data\\Sound\\Footsteps\\None\\Step_OutdoorsFlat_None_04.WAV"};

// Runs each test against a real sound start-up on a recording back end. The tests create events
// with Add, play them at a point relative to the camera, and then read either the cache's play
// counts or the back end's log of started voices.
class SoundEventTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        WireSubsystems();
        // The last choice is kept outside the fixture and would carry over from one test to the
        // next. After the reset it reads 99999, which matches no candidate, so the first draw of a
        // test is never rejected as a repeat.
        ResetSoundEventChoices();
        // Full volume, so the volumes in the log equal the computed base volumes without further
        // scaling.
        gConfig.ubSoundVolume = 127;
        gConfig.ubAmbientSwitch = 255;
        gXStatus.fCombatMode = 0;
        std::vector<std::string> files = {"Growl!.wav", "Roar!.wav", "Big+!.wav", "Hum.wav"};
        for (const char* zStep : STEP_FILES)
            files.push_back(zStep);
        // Taken by value because the loop body rewrites the path, while STEP_FILES has to keep its
        // backslashes for the later look-ups.
        for (std::string file : files)
        {
            for (char& c : file)
                c = c == '\\' ? '/' : c;
            m_dir.WriteFile(file, fixtures::MakePcmWav(fixtures::ToneSpec{}, 16));
        }
        SetGameDirectory(m_dir.Path().c_str());
        // Shutting sound down would otherwise really wait. The replacement has to stay in place
        // until ShutdownSound has returned in TearDown.
        SetSoundShutdownSleep([](UINT32) {});
        // Installed before StartSound so that start-up already runs on the recorder.
        AIL_install_backend(&m_backend);
        SetSoundEnabled(true);
        SetSound3DProviderName(AIL_PROVIDER_STEREO);
        ASSERT_TRUE(StartSound());
    }
    void TearDown() override
    {
        // Events go before the sound system does, because freeing a looping event stops its sound.
        // SoundEventFree releases what the event holds but not the event itself, hence the
        // separate delete.
        for (SoundEvent* pEvent : m_events)
        {
            SoundEventFree(pEvent);
            delete pEvent;
        }
        ShutdownSound();
        // The back end is a member of the fixture, so its pointer must be withdrawn before the
        // fixture is destroyed, but only after the shutdown that still uses it.
        AIL_install_backend(nullptr);
        SetSoundShutdownSleep(nullptr);
        SetGameDirectory(nullptr);
        FreeGDCamera();
        UnwireSubsystems();
    }

    // Creates an event of sub-cycle 0 that does not loop. The list keeps ownership and TearDown
    // frees it; the returned pointer is for changing settings before the event is played.
    SoundEvent* Add(INT32 iKind, INT32 iCycle, INT32 iFrame, const char* zName)
    {
        m_events.push_back(CreateSoundEvent(iKind, iCycle, iFrame, 0, zName, 0));
        return m_events.back();
    }
    // A point so far from the party camera (heading 0: +z ahead).
    static Vector3 Around(float dx, float dy, float dz)
    {
        Vector3 camera{0, 0, 0};
        GetGDCameraPosition(&camera);
        return Vector3(camera.x + dx, camera.y + dy, camera.z + dz);
    }
    // Offers the whole list to the selection, by default at the camera itself, where distance
    // takes nothing off the volume. The result does not tell whether a sound started: it is also
    // true when no event matches.
    bool Play(UINT32 uiMask, INT32 iCycle, INT32 iFrame, const Vector3& offset = Vector3(0, 0, 0))
    {
        const Vector3 at = Around(offset.x, offset.y, offset.z);
        return PlaySoundEvents(&m_events, &at, uiMask, iCycle, iFrame, 0);
    }
    // A file that has no cache entry counts as played 0 times, so this can be asked about files
    // that were never loaded.
    static INT32 Plays(const char* zPath)
    {
        const INT32 iEntry = FindSoundCacheEntry(zPath);
        return iEntry >= 0 ? GetSoundCacheEntry(iEntry)->iPlayCount : 0;
    }
    // The log is cumulative, so sizes and indexes count from the start of the test, not from the
    // last play.
    std::vector<std::string> Started() const { return m_backend.Matching("StartVoice 3d"); }

    fixtures::FakeClock m_clock{1000};
    fixtures::TempDir m_dir;
    RecordingAudioBackend m_backend;
    std::vector<SoundEvent*> m_events;
};

TEST_F(SoundEventTest, FrameEventsOfEveryCycleMatchButCycleStartsNeedTheirCycle)
{
    Add(SOUND_EVENT_FRAME, -1, 3, "Growl!.wav");
    Add(SOUND_EVENT_CYCLE, -1, 0, "Roar!.wav");
    fixtures::ScriptedRandom random({0});
    // The frame event is a candidate under the cycle-start mask too, as its frame 3 matches and
    // cycle -1 stands for every cycle. For the cycle-start event -1 is compared literally with 7
    // and fails.
    EXPECT_TRUE(Play(SOUND_EVENT_CYCLE_START_MASK, 7, 3));
    EXPECT_EQ(Plays("Growl!.wav"), 1);
    EXPECT_EQ(Plays("Roar!.wav"), 0) << "a cycle-start event with cycle -1 never plays";
    EXPECT_TRUE(Play(SOUND_EVENT_FRAME_MASK, 2, 3));
    // Frame 4 matches nothing: the call still returns true, and the count of 2 below comes from
    // the two calls at frame 3.
    EXPECT_TRUE(Play(SOUND_EVENT_FRAME_MASK, 2, 4));
    EXPECT_EQ(Plays("Growl!.wav"), 2);
    m_events[1]->iCycle = 7;
    // Frame 9 rules out the frame event, which leaves the cycle-start event as the only candidate.
    EXPECT_TRUE(Play(SOUND_EVENT_CYCLE_START_MASK, 7, 9));
    EXPECT_EQ(Plays("Roar!.wav"), 1) << "the frame is not compared for a cycle start";
    // Only a missing list gives false; a list without a match does not.
    EXPECT_FALSE(PlaySoundEvents(nullptr, nullptr, SOUND_EVENT_FRAME_MASK, 0, 0, 0));
}

TEST_F(SoundEventTest, TwoCandidatesAlternateWhileBothPlay)
{
    Add(SOUND_EVENT_FRAME, 1, 2, "Growl!.wav");
    Add(SOUND_EVENT_FRAME, 1, 2, "Roar!.wav");
    // Each call draws a candidate (again while it is the last one chosen),
    // then the chance roll.
    fixtures::ScriptedRandom random(
        {PICK_FIRST, 0, PICK_FIRST, PICK_FIRST, PICK_SECOND, 0, PICK_SECOND, PICK_FIRST, 0});
    // The nine scripted values split into 2, 4 and 3. The first call takes candidate 0 at once,
    // the second draws 0 twice before it gets 1, and the third rejects 1 and gets 0. No value goes
    // to a playback rate, since names with "!" are not varied.
    Play(SOUND_EVENT_FRAME_MASK, 1, 2);
    EXPECT_EQ(LastSoundEventChoice(), 0);
    Play(SOUND_EVENT_FRAME_MASK, 1, 2);
    EXPECT_EQ(LastSoundEventChoice(), 1);
    Play(SOUND_EVENT_FRAME_MASK, 1, 2);
    EXPECT_EQ(LastSoundEventChoice(), 0);
    EXPECT_EQ(Plays("Growl!.wav"), 2);
    EXPECT_EQ(Plays("Roar!.wav"), 1);
}

TEST_F(SoundEventTest, AFailedChanceKeepsTheLastChoice)
{
    Add(SOUND_EVENT_FRAME, 1, 2, "Growl!.wav")->ubChance = 0;
    Add(SOUND_EVENT_FRAME, 1, 2, "Roar!.wav")->ubChance = 0;
    // The second candidate is drawn, then the roll of 0 fails because it is not below a chance of
    // 0. The choice is recorded only after the roll succeeds, so it still has its reset value.
    fixtures::ScriptedRandom random({PICK_SECOND, 0});
    Play(SOUND_EVENT_FRAME_MASK, 1, 2);
    EXPECT_EQ(LastSoundEventChoice(), 99999);
    EXPECT_TRUE(Started().empty());
}

TEST_F(SoundEventTest, VolumeFallsOffWithDistanceAndFollowsTheAmbientVolume)
{
    // The "+" in the name raises the base volume to 135, against 120 for a plain name such as
    // Hum.wav.
    Add(SOUND_EVENT_FRAME, 1, 0, "Big+!.wav");
    fixtures::ScriptedRandom random({0});
    // Half the fall-off distance ahead: (1 - 0.5) x 135, truncated.
    Play(SOUND_EVENT_FRAME_MASK, 1, 0, Vector3(0, 0, 6250));
    ASSERT_EQ(Started().size(), 1u);
    EXPECT_EQ(Started()[0], "StartVoice 3d rate=22050 volume=67 pan=64 loops=1 at=0,0,6250");
    gConfig.ubSoundVolume = 64;
    Play(SOUND_EVENT_FRAME_MASK, 1, 0, Vector3(0, 0, 6250));
    ASSERT_EQ(Started().size(), 2u);
    // The setting scales the volume after distance: 67 x 64 / 127 is about 33.8, cut to 33.
    EXPECT_NE(Started()[1].find("volume=33 "), std::string::npos) << Started()[1];
    // Exactly at the fall-off distance: counted as played, nothing heard.
    const Vector3 edge = Around(12500, 0, 0);
    // Called directly, past the choice of candidates, to see the result for this one event.
    EXPECT_TRUE(SoundEventPlay(m_events[0], 0, &edge, 1, 0, 0));
    EXPECT_EQ(Started().size(), 2u);
    gConfig.ubSoundVolume = 0;
    const Vector3 near = Around(0, 0, 10);
    EXPECT_TRUE(SoundEventPlay(m_events[0], 0, &near, 1, 0, 0));
    EXPECT_EQ(Started().size(), 2u) << "no sound starts without volume";
    gConfig.ubAmbientSwitch = 40; // muted
    // Full volume is restored so that the ambient switch alone causes the refusal. A muted switch
    // returns false, whereas a volume of 0 or too great a distance still counts as played.
    gConfig.ubSoundVolume = 127;
    EXPECT_FALSE(SoundEventPlay(m_events[0], 0, &near, 1, 0, 0));
    EXPECT_EQ(Started().size(), 2u);
}

TEST_F(SoundEventTest, BaseVolumesOfRangesPlainNamesAndMonsterSteps)
{
    SoundEvent* pRange = Add(SOUND_EVENT_FRAME, 1, 0, "Growl!.wav");
    // A volume range takes the place of the volume derived from the name. Both ends are included:
    // 60 - 50 + 1 gives Random(11), whose highest result 10 makes 50 + 10 = 60.
    pRange->iMinVolume = 50;
    pRange->iMaxVolume = 60;
    const Vector3 at = Around(0, 0, 0);
    {
        // Chance, then Random(11) at its top: 60.
        fixtures::ScriptedRandom random({0, 32766});
        ASSERT_TRUE(SoundEventPlay(pRange, 0, &at, 1, 0, 0));
    }
    SoundEvent* pWalk = Add(SOUND_EVENT_FRAME, 4, 0, "Roar!.wav");
    pWalk->iOwner = 5; // a monster that is not in play: not its group's voice
    fixtures::ScriptedRandom random({0});
    ASSERT_TRUE(SoundEventPlay(pWalk, 0, &at, 4, 0, 0));
    // The same event in the same cycle rises from 10 to 30 in combat, so the mode is read at each
    // play and not when the event is created.
    gXStatus.fCombatMode = 1;
    ASSERT_TRUE(SoundEventPlay(pWalk, 0, &at, 4, 0, 0));
    gXStatus.fCombatMode = 0;
    const std::vector<std::string> started = Started();
    ASSERT_EQ(started.size(), 3u);
    EXPECT_NE(started[0].find("volume=60 "), std::string::npos) << started[0];
    EXPECT_NE(started[1].find("volume=10 "), std::string::npos) << started[1];
    EXPECT_NE(started[2].find("volume=30 "), std::string::npos) << started[2];
}

TEST_F(SoundEventTest, AFileOfItsOwnRateIsNotVariedAndOthersAreWithinTwentyPercent)
{
    // Without "!" in its name the file has its rate varied at each play.
    Add(SOUND_EVENT_FRAME, 1, 0, "Hum.wav");
    fixtures::ScriptedRandom random({0, 0});
    Play(SOUND_EVENT_FRAME_MASK, 1, 0);
    ASSERT_EQ(Started().size(), 1u);
    // 22050 - 20 % + Random(2 x 20 %) with the lowest draw.
    EXPECT_NE(Started()[0].find("rate=17640 volume=120 "), std::string::npos) << Started()[0];
}

TEST_F(SoundEventTest, FootstepsNeverRepeatTheirNumberTwiceInARow)
{
    SoundEvent* pStep = Add(SOUND_EVENT_FOOTSTEP, -1, 1, "");
    // Per call: the candidate, the chance, the numbers (Random(4)), the rate.
    fixtures::ScriptedRandom random({0, 0, 8192, 0, 0, 0, 8192, 16384, 0, 0, 0, 16384, 0});
    // A footstep event is selected by the frame mask like a frame event. Number 8192 gives
    // Random(4) = 1, and adding 1 makes step 2, whose path is then stored as the event's wave
    // name.
    Play(SOUND_EVENT_FRAME_MASK, 2, 1);
    EXPECT_EQ(LastSoundEventFootstep(), 2);
    EXPECT_EQ(std::string(pStep->m_pacWaveName), STEP_FILES[1]);
    // The only candidate may be chosen again although it was also the last one; just the step
    // number must differ. The draws 8192 and 16384 give 2, which is rejected, and then 3.
    Play(SOUND_EVENT_FRAME_MASK, 2, 1);
    EXPECT_EQ(LastSoundEventFootstep(), 3) << "the repeated 2 is drawn again";
    EXPECT_EQ(Plays(STEP_FILES[1]), 1);
    EXPECT_EQ(Plays(STEP_FILES[2]), 1);
    const std::vector<std::string> started = Started();
    ASSERT_EQ(started.size(), 2u);
    EXPECT_NE(started[0].find("volume=10 "), std::string::npos) << started[0];
}

TEST_F(SoundEventTest, ALoopingEventStopsItsSoundWhenReleased)
{
    // Kept out of m_events because the test frees it itself; TearDown would otherwise free it a
    // second time.
    SoundEvent* pLoop = CreateSoundEvent(SOUND_EVENT_FRAME, 1, 0, 0, "Hum.wav", 1);
    const Vector3 at = Around(0, 0, 100);
    fixtures::ScriptedRandom random({0});
    ASSERT_TRUE(SoundEventPlay(pLoop, 0, &at, 1, 0, 0));
    // A loop count of 0 plays until stopped, while the events that do not loop start with loops=1.
    EXPECT_NE(Started()[0].find("loops=0 "), std::string::npos) << Started()[0];
    EXPECT_TRUE(IsSoundFilePlaying("Hum.wav"));
    SoundEventFree(pLoop);
    delete pLoop;
    EXPECT_FALSE(IsSoundFilePlaying("Hum.wav"));
}

TEST_F(SoundEventTest, ACopiedObjectKeepsItsEventsSettings)
{
    // Adds nothing of its own, so whatever the copy holds comes from GrObjectCopy.
    class Thing : public GrObject
    {
    };
    Thing source;
    source.ubKind = GROBJECT_KIND_CYCLE;
    source.iId = 12;
    SoundEvent* pEvent = CreateSoundEvent(SOUND_EVENT_CYCLE, 3, 0, 1, "Hum.wav", 1);
    pEvent->iMinVolume = 20;
    pEvent->iMaxVolume = 40;
    pEvent->ubChance = 30;
    pEvent->flFalloff = 5000.0f;
    pEvent->iFootstepVolume = 7;
    pEvent->iNearFootstepVolume = 9;
    pEvent->iOwner = 44;
    // A null event is refused before a list is made, so the object still has none.
    EXPECT_FALSE(GrObjectAddSoundEvent(&source, nullptr));
    EXPECT_EQ(source.SoundEvents(), nullptr);
    ASSERT_TRUE(GrObjectAddSoundEvent(&source, pEvent));
    Thing copy;
    GrObjectCopy(&copy, &source);
    EXPECT_EQ(copy.iId, 12);
    ASSERT_NE(copy.SoundEvents(), nullptr);
    ASSERT_EQ(copy.SoundEvents()->size(), 1u);
    const SoundEvent* pCopy = copy.SoundEvents()->front();
    // The copy gets an event of its own, so changing or freeing one object's event leaves the
    // other's alone.
    EXPECT_NE(pCopy, pEvent);
    EXPECT_EQ(pCopy->iKind, SOUND_EVENT_CYCLE);
    EXPECT_EQ(pCopy->iSubCycle, 1);
    EXPECT_STREQ(pCopy->m_pacWaveName, "Hum.wav");
    EXPECT_EQ(pCopy->fLoop, 1);
    EXPECT_EQ(pCopy->iMaxVolume, 40);
    EXPECT_EQ(pCopy->ubChance, 30);
    EXPECT_EQ(pCopy->flFalloff, 5000.0f);
    EXPECT_EQ(pCopy->iNearFootstepVolume, 9);
    EXPECT_EQ(pCopy->iOwner, 0) << "the copy's owner is set for the copy";
    EXPECT_EQ(pCopy->iSoundId, NO_SOUND);
}
// A monster's own sounds: the eighth stops the seven still playing, and a
// sound that has ended is dropped when the next one is added.
TEST_F(SoundEventTest, AMonsterKeepsAtMostSevenOfItsOwnSoundsPlaying)
{
    Monster monster;
    Sound3DParams params;
    params.iLoopCount = 0; // looping: plays until stopped
    auto play = [&] { return Play3DSoundFile("Hum.wav", &params); };
    std::vector<SoundId> first;
    for (int i = 0; i < 7; ++i)
    {
        first.push_back(play());
        ASSERT_NE(first.back(), NO_SOUND);
        Monster3DAddPlayingSound(&monster, first.back());
    }
    EXPECT_EQ(monster.plsPlayingSounds.size(), 7u);
    const SoundId eighth = play();
    Monster3DAddPlayingSound(&monster, eighth);
    for (SoundId id : first)
        EXPECT_FALSE(IsSoundPlaying(id)) << UINT32(id);
    // A full list is emptied as a whole, not just of its oldest sound, and then takes the new one.
    EXPECT_EQ(monster.plsPlayingSounds, std::vector<UINT32>{UINT32(eighth)});
    const SoundId ninth = play();
    // Stopped behind the monster's back: its list still names the eighth sound until the next add
    // drops it.
    StopSound(eighth);
    Monster3DAddPlayingSound(&monster, ninth);
    EXPECT_EQ(monster.plsPlayingSounds, std::vector<UINT32>{UINT32(ninth)});
    StopSound(ninth);
}
} // namespace
