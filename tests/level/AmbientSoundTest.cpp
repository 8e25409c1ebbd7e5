// Ambient sound on the recording back end: emitters' volume and position
// relative to the listener, range and box limits, shared sounds handed over,
// random one-shots, the level sound list, footsteps by surface, the volume
// and its mute, the "AMBS" states and the processed level's emitter record.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio/Ail.h"
#include "audio/RecordingBackend.h"
#include "fixtures/Fixtures.h"
#include "fixtures/WavWriter.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "level/AmbientSound.h"
#include "platform/Clock.h"
#include "platform/FileManager.h"
#include "platform/Library.h"
#include "platform/Sound.h"
#include "render/3dapi.h"
#include "render/GDCamera.h"
#include "render/Quality.h"
#include "wiring/Wiring.h"
#include "world/PartyCamera.h"

namespace
{
constexpr float RANGE = 1000.0f;
constexpr float HALF_PI = 1.5707964f;

// The smallest raw draw that scales back down to k out of n, hence the rounding up. Were
// GAME_RAND_MAX 100, k 2 of n 3 would give (200 + 2) / 3 = 67, and 67 * 3 / 100 is 2 again, while
// 66 would fall to 1.
INT32 RandFor(UINT32 k, UINT32 n)
{
    return static_cast<INT32>((k * GAME_RAND_MAX + n - 1) / n);
}

// Runs the sound system on m_backend with generated wave files, so tests can read back voices,
// volumes and positions. The listener stays at m_camera, read once in SetUp, and tests move the
// emitters around it. RefreshAmbientEmitters applies a new position at once, while Frames() lets
// time pass for fades.
class AmbientSoundTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        WireSubsystems();
        for (const char* zFile : {"Data/Sound/Wind.wav", "Data/Sound/Drip.wav",
                                  "Data/Sound/Cave/Bat.wav", "Data/Sound/Cave/Hum.wav"})
            m_dir.WriteFile(zFile, Tone(2000));
        ShutdownFileDatabase();
        SetGameDirectory(m_dir.Path().c_str());
        // The wait at sound shutdown becomes a no-op, so TearDown spends no real time in it.
        SetSoundShutdownSleep([](UINT32) {});
        // The recording back end has to be in place before StartSound, which opens the sound
        // system on the installed one.
        AIL_install_backend(&m_backend);
        SetSoundEnabled(true);
        SetSound3DProviderName(AIL_PROVIDER_STEREO);
        ASSERT_TRUE(StartSound());
        // At 127 the ambient volume leaves an emitter's own volume unscaled, so the tests can
        // compare with plain distance results.
        gConfig.ubSoundVolume = 127;
        gConfig.ubAmbientSwitch = AMBIENT_VOLUME_NOT_MUTED;
        gConfig.ubFootstepVolume = 90;
        gXStatus.fCombatMode = 0;
        // The screen, like the combat flag above, is a global that outlives the fixture. Its old
        // value is put back in TearDown.
        m_previousScreen = gCurrentScreen.iScreenId;
        gCurrentScreen.iScreenId = MAIN_GAME_SCREEN;
        InitAmbientSound();
        SetWorld(&m_world);
        GetGDCameraPosition(&m_camera);
    }
    void TearDown() override
    {
        // Sounds and emitters go while the world and the sound system still exist. The back end is
        // a member of the fixture, so it is taken out after ShutdownSound has used it and before
        // it is destroyed.
        StopLevelAmbientSounds();
        FreeWorldAmbientEmitters(&m_world);
        SetWorld(nullptr);
        gCurrentScreen.iScreenId = m_previousScreen;
        ShutdownSound();
        AIL_install_backend(nullptr);
        SetSoundShutdownSleep(nullptr);
        ShutdownFileDatabase();
        SetGameDirectory(nullptr);
        FreeGDCamera();
        UnwireSubsystems();
    }
    static std::vector<UINT8> Tone(UINT32 uiMs)
    {
        fixtures::ToneSpec tone;
        // Multiplying before dividing keeps short tones accurate: 50 ms gives 1102 frames and 2000
        // ms gives 44100.
        tone.iFrames = static_cast<int>(22050 * uiMs / 1000);
        return fixtures::MakePcmWav(tone, 16);
    }
    // An emitter so far ahead of the camera along z.
    AmbientEmitter* Add(const char* zName, const char* zFile, float flAhead, bool fContinuous,
                        bool fShared = false)
    {
        AmbientEmitterSpec spec;
        spec.zName = zName;
        spec.zSoundFile = zFile;
        spec.position = At(flAhead);
        spec.flRange = RANGE;
        spec.fContinuous = fContinuous;
        spec.fShared = fShared;
        // The emitter belongs to m_world and is freed in TearDown through
        // FreeWorldAmbientEmitters, so a test must not delete it.
        return CreateLevelAmbientSound(&m_world, spec);
    }
    // Only z differs from the camera, so the distance is the absolute value of flAhead. A negative
    // value lies behind the listener.
    Vector3 At(float flAhead) const
    {
        return Vector3(m_camera.x, m_camera.y, m_camera.z + flAhead);
    }
    // Goes from the sound id to its channel and from there to the back end's voice. A channel may
    // hold the voice as a 3D or a plain sample, so both pointers are compared. The result is null
    // when no channel has the id or its voice is no longer running.
    const AudioVoice* VoiceOf(SoundId id) const
    {
        for (INT32 i = 0; i < SOUND_CHANNELS; ++i)
        {
            const SoundChannel* pChannel = GetSoundChannel(i);
            if (pChannel->id != id)
                continue;
            for (const AudioVoice* pVoice : m_backend.Voices())
                if (pVoice->fStarted && !pVoice->fStopped &&
                    (static_cast<const void*>(pVoice) == pChannel->p3DSample ||
                     static_cast<const void*>(pVoice) == pChannel->pSample))
                    return pVoice;
        }
        return nullptr;
    }
    INT32 PlayingVoices() const
    {
        INT32 n = 0;
        for (const AudioVoice* pVoice : m_backend.Voices())
            n += pVoice->fStarted && !pVoice->fStopped ? 1 : 0;
        return n;
    }
    // Advances the clock before each update, so every update sees uiMs of new time. Frames(200) at
    // the default step covers two seconds.
    void Frames(int iFrames, UINT32 uiMs = 10)
    {
        for (int i = 0; i < iFrames; ++i)
        {
            m_clock.Advance(uiMs);
            UpdateAmbientSounds(&m_world);
        }
    }

    fixtures::FakeClock m_clock{1000};
    fixtures::TempDir m_dir;
    RecordingAudioBackend m_backend;
    World m_world;
    Vector3 m_camera{0, 0, 0};
    INT32 m_previousScreen = 0;
};

TEST_F(AmbientSoundTest, AContinuousEmitterIsFullUpToFourTenthsOfItsRangeThenFallsToZero)
{
    AmbientEmitter* pEmitter = Add("Wind", "Data\\Sound\\Wind.wav", 300.0f, true);
    RefreshAmbientEmitters(&m_world);
    ASSERT_NE(pEmitter->iSoundId, NO_SOUND);
    EXPECT_EQ(pEmitter->fActive, 1);
    struct Case
    {
        float flDistance;
        INT32 iVolume;
    };
    // Beyond 400 the volume falls in a straight line to 0 at 1000. At 700 half of the 600 wide
    // slope is left, 127 * 0.5 = 63.5, cut to 63; at 850 a quarter is left, 31.75, cut to 31.
    for (const Case& c : {Case{300, 127}, Case{400, 127}, Case{700, 63}, Case{850, 31}})
    {
        pEmitter->position = At(c.flDistance);
        RefreshAmbientEmitters(&m_world);
        EXPECT_EQ(GetSoundVolume(pEmitter->iSoundId), c.iVolume) << c.flDistance;
    }
    // Half the ambient volume halves what the emitter gives.
    SetAmbientSoundVolume(64);
    pEmitter->position = At(300);
    RefreshAmbientEmitters(&m_world);
    EXPECT_EQ(GetSoundVolume(pEmitter->iSoundId), 64);
}

TEST_F(AmbientSoundTest, TheSoundSitsWhereTheEmitterIsSeenFromTheListener)
{
    AmbientEmitter* pEmitter = Add("Wind", "Data\\Sound\\Wind.wav", 500.0f, true);
    RefreshAmbientEmitters(&m_world);
    // Looked up once and read again after the second refresh, so the test also shows that the
    // running voice is moved and not replaced by a new one.
    const AudioVoice* pVoice = VoiceOf(pEmitter->iSoundId);
    ASSERT_NE(pVoice, nullptr);
    EXPECT_NEAR(pVoice->position[0], 0.0f, 0.01f);
    EXPECT_NEAR(pVoice->position[2], 500.0f, 0.01f);
    // Facing +x, an emitter 500 to the +x side is straight ahead.
    ASSERT_NE(gpGDCamera, nullptr);
    // With this heading the world offset (500, 0, 0) becomes (0, 0, 500) as the listener hears it,
    // which is what the voice must report.
    gpGDCamera->flHeading = HALF_PI;
    pEmitter->position = Vector3(m_camera.x + 500.0f, m_camera.y, m_camera.z);
    RefreshAmbientEmitters(&m_world);
    EXPECT_NEAR(pVoice->position[0], 0.0f, 0.01f);
    EXPECT_NEAR(pVoice->position[2], 500.0f, 0.01f);
    gpGDCamera->flHeading = 0.0f;
}

TEST_F(AmbientSoundTest, LeavingTheRangeStopsTheSoundAndComingBackStartsIt)
{
    AmbientEmitter* pEmitter = Add("Wind", "Data\\Sound\\Wind.wav", 200.0f, true);
    RefreshAmbientEmitters(&m_world);
    // Kept because the refresh below sets the emitter's own id to NO_SOUND, and the old sound
    // could not be asked about afterwards.
    const SoundId first = pEmitter->iSoundId;
    // A distance equal to the range already counts as outside; the volume slope reaches 0 there.
    pEmitter->position = At(RANGE);
    RefreshAmbientEmitters(&m_world);
    EXPECT_FALSE(IsSoundPlaying(first));
    EXPECT_EQ(pEmitter->fActive, 0);
    EXPECT_EQ(pEmitter->iSoundId, NO_SOUND);
    pEmitter->position = At(100);
    RefreshAmbientEmitters(&m_world);
    EXPECT_TRUE(IsSoundPlaying(pEmitter->iSoundId));
}

TEST_F(AmbientSoundTest, TriggersAndSavedStatesSwitchEmittersByName)
{
    AmbientEmitter* pWind = Add("Wind", "Data\\Sound\\Wind.wav", 200.0f, true);
    // A second emitter without a name, there to show below how such an entry is saved.
    Add(nullptr, "Data\\Sound\\Drip.wav", 200.0f, true);
    RefreshAmbientEmitters(&m_world);
    // Names match without regard to case: the emitter is Wind, and both WIND here and wind further
    // down find it.
    TurnOffAmbient("WIND");
    EXPECT_EQ(pWind->fOff, 1);
    EXPECT_EQ(pWind->iSoundId, NO_SOUND);
    RefreshAmbientEmitters(&m_world);
    EXPECT_EQ(pWind->iSoundId, NO_SOUND) << "an emitter switched off stays silent in range";
    ToggleAmbient("wind");
    EXPECT_EQ(pWind->fOff, 0);
    // No refresh stands between the toggle and this check, so switching on has to start the sound
    // by itself.
    EXPECT_TRUE(IsSoundPlaying(pWind->iSoundId));

    // Saved off, loaded into the level as it starts: the emitter is off again.
    TurnOffAmbient("Wind");
    const std::string path = (m_dir / "ambs.bin").string();
    FileHandle hFile = FileOpen("ambs.bin", FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
    ASSERT_NE(hFile, 0u);
    ASSERT_TRUE(SaveAmbientStates(hFile));
    FileClose(hFile);
    const std::vector<UINT8> bytes = m_dir.ReadFile("ambs.bin");
    // The header is a version byte and a 32-bit count, 5 bytes. Each entry is a 128-byte name and
    // one byte for the off state, so two emitters give 5 + 258 = 263 bytes.
    ASSERT_EQ(bytes.size(), 5u + 2 * 129u);
    EXPECT_EQ(bytes[0], AMBIENT_STATES_VERSION);
    EXPECT_EQ(bytes[1], 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[5])), "Wind");
    EXPECT_EQ(bytes[5 + 128], 1);
    EXPECT_EQ(bytes[5 + 129], 0) << "an unnamed emitter is saved with an empty name";
    // Wind is switched on again first, so that the off state found after loading can only come
    // from the file.
    ToggleAmbient("Wind");
    hFile = FileOpen("ambs.bin", FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    ASSERT_TRUE(LoadAmbientStates(hFile));
    FileClose(hFile);
    EXPECT_EQ(pWind->fOff, 1);

    // An entry of no emitter is skipped; a cut entry ends the reading; a cut
    // header fails.
    fixtures::ByteWriter states;
    // The count promises three entries but only two are whole, as the last 20 bytes fall short of
    // 129. Wind's entry says not off, so a successful load must turn it back on.
    states.U8(1).U32(3).FixedString("Nobody", 128).U8(1).FixedString("Wind", 128).U8(0).Zeros(20);
    m_dir.WriteFile("cut.bin", states.Data());
    hFile = FileOpen("cut.bin", FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    EXPECT_TRUE(LoadAmbientStates(hFile));
    FileClose(hFile);
    EXPECT_EQ(pWind->fOff, 0);
    // One version byte and one of the four count bytes, so the header itself cannot be read.
    m_dir.WriteFile("short.bin", std::vector<UINT8>{1, 2});
    hFile = FileOpen("short.bin", FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    EXPECT_FALSE(LoadAmbientStates(hFile));
    FileClose(hFile);
}

TEST_F(AmbientSoundTest, ABoxLimitedEmitterIsHeardOnlyInsideItsBox)
{
    AmbientEmitter* pEmitter = Add("Room", "Data\\Sound\\Wind.wav", 100.0f, true);
    // The box corners are offsets from boxOrigin, and the listener is the point tested. The
    // emitter stays 100 away throughout, well within range, so only the box can silence it. Moving
    // the origin by 200 puts the listener at x -200 in the box, outside -50 to 50.
    pEmitter->fBoxLimited = 1;
    pEmitter->boxOrigin = m_camera;
    pEmitter->boxMin = Vector3(-50, -50, -50);
    pEmitter->boxMax = Vector3(50, 50, 50);
    RefreshAmbientEmitters(&m_world);
    EXPECT_NE(pEmitter->iSoundId, NO_SOUND);
    pEmitter->boxOrigin = Vector3(m_camera.x + 200, m_camera.y, m_camera.z);
    RefreshAmbientEmitters(&m_world);
    EXPECT_EQ(pEmitter->iSoundId, NO_SOUND);
}

TEST_F(AmbientSoundTest, TheBoxTestScalesAndTurnsThePointIntoBoxSpace)
{
    AmbientEmitter box;
    box.boxMin = Vector3(0, 0, 0);
    box.boxMax = Vector3(10, 2, 1);
    box.boxOrigin = Vector3(100, 0, 0);
    struct Case
    {
        const char* zWhat;
        Vector3 scale, axis;
        float flAngle;
        Vector3 point;
        bool fInside;
    };
    // The point is taken relative to the origin, turned back and then measured against the scaled
    // box. With scale 2, x 119 is 19 from the origin and counts as 9.5, within 10. In the first
    // turned case the offset (0.5, 1, -8) becomes (8, 1, 0.5), inside; in the next (8, 1, 0.5)
    // becomes (-0.5, 1, 8), outside. The axis of length 3 turns like a unit one. The zero scale
    // case uses the origin itself, which would otherwise be within the bounds.
    const Case cases[] = {
        {"plain, bounds included", {1, 1, 1}, {0, 0, 0}, 0, {110, 2, 1}, true},
        {"plain, beyond x", {1, 1, 1}, {0, 0, 0}, 0, {110.5f, 1, 0.5f}, false},
        {"scaled by 2 reaches twice as far", {2, 1, 1}, {0, 0, 0}, 0, {119, 1, 0.5f}, true},
        {"an angle without axis turns nothing",
         {1, 1, 1},
         {0, 0, 0},
         HALF_PI,
         {105, 1, 0.5f},
         true},
        {"turned a quarter about y: +z is the box's x",
         {1, 1, 1},
         {0, 3, 0},
         HALF_PI,
         {100.5f, 1, -8},
         true},
        {"turned: the old x reach is outside",
         {1, 1, 1},
         {0, 3, 0},
         HALF_PI,
         {108, 1, 0.5f},
         false},
        {"a zero scale holds nothing", {0, 1, 1}, {0, 0, 0}, 0, {100, 0, 0}, false},
    };
    for (const Case& c : cases)
    {
        box.boxScale = c.scale;
        box.boxAxis = c.axis;
        box.flBoxAngle = c.flAngle;
        EXPECT_EQ(PointInAmbientBox(box, c.point), c.fInside) << c.zWhat;
    }
}

TEST_F(AmbientSoundTest, TwoSharedEmittersOfOneFileHandTheirChannelOver)
{
    AmbientEmitter* pFirst = Add("A", "Data\\Sound\\Wind.wav", 100.0f, true, true);
    // The path differs from the first only in case and must still count as the same file.
    AmbientEmitter* pSecond = Add("B", "data\\sound\\WIND.wav", 600.0f, true, true);
    RefreshAmbientEmitters(&m_world);
    ASSERT_NE(pFirst->iSoundId, NO_SOUND);
    EXPECT_EQ(pSecond->iSoundId, NO_SOUND) << "one channel of a shared file";
    EXPECT_EQ(PlayingVoices(), 1);
    EXPECT_EQ(GetSoundVolume(pFirst->iSoundId), 0) << "a shared sound fades in";
    // Two seconds of updates, enough for the fade to reach full volume. Emitters that are not
    // shared need no such wait.
    Frames(200);
    EXPECT_EQ(GetSoundVolume(pFirst->iSoundId), 127);
    const SoundId shared = pFirst->iSoundId;
    // The party walks out of the first emitter's range into the second's.
    pFirst->position = At(-1200.0f);
    RefreshAmbientEmitters(&m_world);
    EXPECT_EQ(pFirst->iSoundId, NO_SOUND);
    // The same id shows that the running sound was passed on and not started anew.
    EXPECT_EQ(pSecond->iSoundId, shared);
    EXPECT_TRUE(IsSoundPlaying(shared));
    EXPECT_EQ(PlayingVoices(), 1);
    // Leaving the second with no taker fades the sound out, then stops it.
    pSecond->position = At(-1200.0f);
    RefreshAmbientEmitters(&m_world);
    EXPECT_EQ(pSecond->uiTargetVolume, 0u);
    // The second emitter keeps the sound while it fades; only when the fade is over is the voice
    // stopped and the id cleared.
    Frames(300);
    EXPECT_FALSE(IsSoundPlaying(shared));
    EXPECT_EQ(pSecond->iSoundId, NO_SOUND);
}

TEST_F(AmbientSoundTest, ARandomEmitterPlaysAShotOnEnteringUnlessTheDrawIsZero)
{
    AmbientEmitter* pEmitter = Add("Bats", "Data\\Sound\\Cave\\Bat.wav", 700.0f, false);
    pEmitter->iMinVolume = 40;
    pEmitter->iMaxVolume = 100;
    // Enter draw Random(3) = 2 (plays), volume 40 + Random(60) = 40 + 30.
    {
        // The scripted values are handed out in order, so the enter draw must come before the
        // volume draw.
        fixtures::ScriptedRandom random({RandFor(2, 3), RandFor(30, 60)});
        RefreshAmbientEmitters(&m_world);
    }
    ASSERT_GE(pEmitter->iRandomSound, 0);
    const std::vector<std::string> shots = m_backend.Matching("StartVoice 3d");
    ASSERT_EQ(shots.size(), 1u);
    // 70 at 700 of a 1000 range: half.
    EXPECT_NE(shots[0].find("volume=35"), std::string::npos) << shots[0];
    EXPECT_NE(GetSoundCacheEntry(pEmitter->iRandomSound)->uiFlags & SOUND_CACHE_RANDOM_PAUSED, 0u);

    // Re-entering with a draw of 0 plays nothing; in combat nothing either.
    pEmitter->position = At(RANGE);
    RefreshAmbientEmitters(&m_world);
    pEmitter->position = At(100);
    {
        fixtures::ScriptedRandom random({0});
        RefreshAmbientEmitters(&m_world);
    }
    gXStatus.fCombatMode = 1;
    pEmitter->position = At(RANGE);
    RefreshAmbientEmitters(&m_world);
    pEmitter->position = At(100);
    {
        // A draw of 1 would play the shot outside combat, so the silence here comes from
        // fCombatMode alone.
        fixtures::ScriptedRandom random({RandFor(1, 3)});
        RefreshAmbientEmitters(&m_world);
    }
    gXStatus.fCombatMode = 0;
    // The back end's record covers the whole test, so a count of one means that neither return
    // added a shot.
    EXPECT_EQ(m_backend.Matching("StartVoice 3d").size(), 1u);
}

TEST_F(AmbientSoundTest, TheLevelSoundListStartsRandomAndOneTimeSoundsTagged)
{
    std::string longName(600, 'x');
    m_dir.WriteFile("Levels/Cave.SCF", "Data\\Sound\\Cave\r\n"
                                       "Bat.wav 0 0 60 90 3000 9000 -1\r\n"
                                       "\r\n"
                                       "Hum.wav 0 0 10 100 0 0 0\r\n" +
                                           longName +
                                           " 1 2 3 4 5 6 7\r\n"
                                           "Bat.wav 1 2\r\n"
                                           "..\\Wind.wav 0 0 1 1 1 1 1\r\n");
    gConfig.ubSoundVolume = 64;
    EXPECT_FALSE(LoadAmbientSoundList("Levels\\Missing.SCF"));
    ASSERT_TRUE(LoadAmbientSoundList("Levels\\Cave.SCF"));
    const INT32 iBat = FindSoundCacheEntry("Data\\Sound\\Cave\\Bat.wav");
    ASSERT_GE(iBat, 0);
    const SoundCacheEntry* pBat = GetSoundCacheEntry(iBat);
    EXPECT_NE(pBat->uiFlags & SOUND_CACHE_RANDOM, 0u);
    EXPECT_EQ(pBat->iMinDelay, 3000);
    EXPECT_EQ(pBat->iMaxDelay, 9000);
    EXPECT_EQ(pBat->iMinVolume, 60);
    EXPECT_EQ(pBat->iMaxVolume, 90);
    EXPECT_EQ(pBat->iGroup, LEVEL_SOUND_TAG);
    // The hum plays at once, endless, at 64 x 100 / 127.
    const std::vector<std::string> started = m_backend.Matching("StartVoice sample");
    // Only the hum has started; the bat is registered as a random sound and has not played yet.
    ASSERT_EQ(started.size(), 1u);
    EXPECT_NE(started[0].find("volume=50"), std::string::npos) << started[0];
    EXPECT_NE(started[0].find("loops=0"), std::string::npos) << started[0];
    EXPECT_EQ(FindSoundCacheEntry("Data\\Sound\\Wind.wav"), -1);
    StopLevelAmbientSounds();
    EXPECT_EQ(PlayingVoices(), 0);
    // The bat's cache entry survives the stop, but without its random flag.
    EXPECT_EQ(GetSoundCacheEntry(iBat)->uiFlags & SOUND_CACHE_RANDOM, 0u);
}

TEST_F(AmbientSoundTest, FootstepsAreNamedBySurfaceAndEnvironment)
{
    QualityInit();
    QualityOn(FOOTSTEP_QUALITY_SWITCH);
    struct Case
    {
        INT32 iEnvironment, iSurface, iVariant;
        UINT32 uiDraw;
        const char* zFile;
    };
    // The file number is the draw plus one, so draw 2 gives 03. Environment 12 and surface 30 both
    // fall back to None in the name. Variant 0 adds no word, 2 adds Scuff, and 1 adds Jump without
    // a number. Surfaces 21 and 18 have one fixed file each, whatever the environment.
    const Case cases[] = {
        {7, 2, 0, 2, "Data\\Sound\\Footsteps\\Grass\\Step_OutdoorsFlat_Grass_03.WAV"},
        {12, 0, 0, 0, "Data\\Sound\\Footsteps\\None\\Step_None_None_01.WAV"},
        {1, 30, 2, 3, "Data\\Sound\\Footsteps\\None\\Step_SmallCave_None_Scuff_04.WAV"},
        {4, 5, 1, 0, "Data\\Sound\\Footsteps\\CreakyWood\\Step_SmallRoom_CreakyWood_Jump.WAV"},
        {4, 21, 0, 0, "Data\\Sound\\Footsteps\\Step_SwimSurface.WAV"},
        {9, 18, 2, 0, "Data\\Sound\\Footsteps\\Step_ClimbLadder.WAV"},
    };
    for (const Case& c : cases)
    {
        std::string file = c.zFile;
        // The game's names use backslashes, while the temporary directory is written with forward
        // slashes.
        for (char& ch : file)
            ch = ch == '\\' ? '/' : ch;
        m_dir.WriteFile(file, Tone(50));
        InitAmbientSound();
        fixtures::ScriptedRandom random({RandFor(c.uiDraw, 4)});
        const SoundId id = PlayFootstepSound(c.iEnvironment, c.iSurface, c.iVariant);
        EXPECT_NE(id, NO_SOUND) << c.zFile;
        // Footsteps take their volume from ubFootstepVolume, set to 90 in SetUp, and not from the
        // ambient volume of 127.
        EXPECT_EQ(GetSoundVolume(id), 90) << c.zFile;
    }
    EXPECT_EQ(PlayFootstepSound(7, 2, 3), NO_SOUND) << "a variant without a file name";
    QualityOff(FOOTSTEP_QUALITY_SWITCH);
    // The same arguments played a sound in the cases above, so only the quality switch can be the
    // reason for silence.
    EXPECT_EQ(PlayFootstepSound(4, 21, 0), NO_SOUND);
    QualityFree();
}

TEST_F(AmbientSoundTest, TwoStepsInARowUseDifferentNumbersUntilAHundredDraws)
{
    char zName[260];
    // The first step takes 1 and is number 02. The second draws 1 again, rejects it as a repeat
    // and takes 3, number 04, which makes three draws in all.
    fixtures::ScriptedRandom random({RandFor(1, 4), RandFor(1, 4), RandFor(3, 4)});
    ASSERT_TRUE(FootstepFileName(7, 3, 0, zName, sizeof(zName)));
    EXPECT_NE(std::string(zName).find("_02.WAV"), std::string::npos);
    ASSERT_TRUE(FootstepFileName(7, 3, 0, zName, sizeof(zName)));
    EXPECT_NE(std::string(zName).find("_04.WAV"), std::string::npos);
    EXPECT_EQ(random.Drawn(), 3u);
    // Each draw here repeats the last step's number. After 100 draws the repeat is accepted, so
    // the search for a different number always ends.
    fixtures::ScriptedRandom same({RandFor(3, 4)});
    ASSERT_TRUE(FootstepFileName(7, 3, 0, zName, sizeof(zName)));
    EXPECT_EQ(same.Drawn(), 100u);
    EXPECT_NE(std::string(zName).find("_04.WAV"), std::string::npos);
}

TEST_F(AmbientSoundTest, MutingKeepsTheFirstSavedVolumeAndUnmutingRestoresIt)
{
    AmbientEmitter* pEmitter = Add("Wind", "Data\\Sound\\Wind.wav", 100.0f, true);
    RefreshAmbientEmitters(&m_world);
    SetAmbientSoundVolume(100);
    EXPECT_EQ(GetAmbientSoundVolume(), 100u);
    // The new volume reaches a playing emitter at once, without a refresh: 127 * 100 / 127 = 100.
    EXPECT_EQ(pEmitter->uiCurrentVolume, 100u);
    // Unmuting when nothing is muted must leave the volume alone, as there is no saved value to
    // restore.
    MuteAmbientSounds(false);
    EXPECT_EQ(GetAmbientSoundVolume(), 100u);
    MuteAmbientSounds(true);
    // While muted, ubAmbientSwitch holds the volume to return to. A second mute must not overwrite
    // the saved 100 with the current 0, or unmuting would stay silent.
    MuteAmbientSounds(true);
    EXPECT_TRUE(AmbientSoundsMuted());
    EXPECT_EQ(GetAmbientSoundVolume(), 0u);
    EXPECT_EQ(gConfig.ubAmbientSwitch, 100);
    EXPECT_EQ(GetSoundVolume(pEmitter->iSoundId), 0);
    MuteAmbientSounds(false);
    EXPECT_FALSE(AmbientSoundsMuted());
    EXPECT_EQ(GetAmbientSoundVolume(), 100u);
    EXPECT_EQ(GetSoundVolume(pEmitter->iSoundId), 100);
}

TEST_F(AmbientSoundTest, EmitterRecordsOfEveryVersionReadIntoEmitters)
{
    // Builds a record as the given version lays it out. Later versions only append fields, so the
    // version byte tells the reader how far to go.
    auto record = [](UINT8 ubVersion)
    {
        fixtures::ByteWriter w;
        // The fields are the version, two random values, the delay limits, the volume limits and a
        // 32-bit switch. In the version 1 record the switch is 0, which reads back as fContinuous
        // 1.
        w.U8(ubVersion).I32(11).I32(22).I32(-1).I32(7000).I32(-1).I32(90).U32(ubVersion == 1 ? 0
                                                                                             : 1);
        w.F32(2.0f).F32(1).F32(2).F32(3).F32(-1).F32(-1).F32(-1).F32(1).F32(1).F32(1);
        w.FixedString("Cave\\Drip.wav", 128);
        if (ubVersion >= 2)
            w.U8(1).U8(0);
        if (ubVersion >= 3)
            w.F32(4).F32(5).F32(6).F32(0.5f).F32(0).F32(1).F32(0).F32(2).F32(2).F32(2);
        if (ubVersion >= 4)
            w.FixedString("Drips", 128);
        if (ubVersion >= 5)
            w.U8(1);
        return w;
    };
    // The oldest layout is loaded before the newest, so the list holds the version 1 emitter at
    // index 0 and the version 5 emitter at index 1.
    for (UINT8 ubVersion : {1, 5})
    {
        m_dir.WriteFile("record.bin", record(ubVersion).Data());
        FileHandle hFile = FileOpen("record.bin", FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
        ASSERT_TRUE(LoadAmbientEmitterRecord(hFile, &m_world));
        FileClose(hFile);
    }
    ASSERT_EQ(m_world.plsAmbientSounds.size(), 2u);
    const auto* pOld = static_cast<const AmbientEmitter*>(m_world.plsAmbientSounds[0]);
    // The record stores the name relative to the sound folder, and the loader puts the folder in
    // front.
    EXPECT_STREQ(pOld->zSoundFile, "data\\sound\\Cave\\Drip.wav");
    EXPECT_EQ(pOld->pacSoundName, nullptr);
    EXPECT_EQ(pOld->fContinuous, 1);
    EXPECT_EQ(pOld->fBoxLimited, 0);
    EXPECT_EQ(pOld->fShared, 0);
    EXPECT_EQ(pOld->flBoxAngle, 0.0f);
    // A record without box fields gets a scale of 1, since a scale of 0 would make a box that
    // holds nothing.
    EXPECT_EQ(pOld->boxScale.x, 1.0f);
    EXPECT_EQ(pOld->iMinDelay, 5000) << "-1 takes the default";
    EXPECT_EQ(pOld->iMaxDelay, 7000);
    // The default of 127 stays although the maximum is 90; the two limits are not put in order.
    EXPECT_EQ(pOld->iMinVolume, 127);
    EXPECT_EQ(pOld->iMaxVolume, 90);
    EXPECT_EQ(pOld->iRandomValue1, 11);
    // Lengths in the record are multiplied by 500: the range 2 becomes 1000, z 3 becomes 1500 and
    // the box corner -1 becomes -500. Angle, axis and scale are taken as they are.
    EXPECT_EQ(pOld->flRange, 1000.0f);
    EXPECT_EQ(pOld->position.z, 1500.0f);
    EXPECT_EQ(pOld->boxMin.x, -500.0f);
    const auto* pNew = static_cast<const AmbientEmitter*>(m_world.plsAmbientSounds[1]);
    EXPECT_STREQ(pNew->pacSoundName, "Drips");
    EXPECT_EQ(pNew->fContinuous, 0);
    EXPECT_EQ(pNew->fBoxLimited, 1);
    EXPECT_EQ(pNew->fShared, 1);
    EXPECT_EQ(pNew->boxOrigin.y, 2500.0f);
    EXPECT_EQ(pNew->flBoxAngle, 0.5f);
    EXPECT_EQ(pNew->boxAxis.y, 1.0f) << "the axis is not scaled";
    EXPECT_EQ(pNew->boxScale.z, 2.0f);

    // A record cut short makes no emitter.
    std::vector<UINT8> cut = record(5).Data();
    // Only the last byte is missing, the shared flag of version 5. All other fields read well, and
    // still no half-filled emitter may stay in the world's list.
    cut.resize(cut.size() - 1);
    m_dir.WriteFile("cut.bin", cut);
    FileHandle hFile = FileOpen("cut.bin", FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    EXPECT_FALSE(LoadAmbientEmitterRecord(hFile, &m_world));
    FileClose(hFile);
    EXPECT_EQ(m_world.plsAmbientSounds.size(), 2u);
}
} // namespace
