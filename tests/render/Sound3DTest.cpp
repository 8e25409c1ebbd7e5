// Positional sound nodes over the sound system on the recording back end:
// attenuation over the range, the listener's frame, the per-frame update and
// the nodes that go when their sound ends.
#include <cmath>

#include "fixtures/ServiceFakes.h"
#include "game/Configuration.h"
#include "platform/SoundTestSupport.h"
#include "render/dvSound3D.h"
#include "sr/srCore.h"

namespace
{
constexpr float PI = 3.14159265f;

// Runs the sound system with a listener that a test moves by writing m_listener; the fake world
// hands that position out as the camera's.
class Sound3DTest : public SoundTest
{
  protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        srInit();
        WriteWav("Bell.wav", 100);
        // The callback reads m_listener at each call, so a moved listener counts from the next
        // update on without setting it again.
        m_fakes.world.onGetGDCameraPosition = [this](float* p)
        {
            for (int i = 0; i < 3; ++i)
                p[i] = m_listener[i];
        };
        // gConfig outlives the test, so its volume is saved here and put back in TearDown.
        m_ubVolume = gConfig.ubSoundVolume;
        // 127 is full scale: the volumes expected in the tests are then those of the node and its
        // distance alone.
        gConfig.ubSoundVolume = 127;
        Start(AIL_PROVIDER_STEREO);
    }
    void TearDown() override
    {
        gConfig.ubSoundVolume = m_ubVolume;
        ShutdownSound();
        srExit();
        SoundTest::TearDown();
    }
    // The volume the back end was last given for the sound.
    INT32 VolumeOf(SoundId id) { return GetSoundVolume(id); }

    fixtures::ServiceFakes m_fakes;
    float m_listener[3] = {0, 0, 0};
    UINT8 m_ubVolume = 0;
};

TEST_F(Sound3DTest, VolumeFallsLinearlyToSilenceAtTheRange)
{
    struct Case
    {
        float flDistance, flRange;
        UINT32 uiVolume;
        INT32 iExpected;
    };
    // The volume is scaled by 1 - distance / range: 100 at 12500 of 25000 gives 50. At the range
    // and beyond it is 0, and a range of zero or less is silent at any distance.
    const Case cases[] = {
        {0, 25000, 127, 127},   {12500, 25000, 100, 50}, {25000, 25000, 127, 0},
        {30000, 25000, 127, 0}, {10, 0, 127, 0},         {10, -5, 127, 0},
    };
    const float listener[3] = {0, 0, 0};
    for (const Case& c : cases)
    {
        // With the listener at the origin, z alone is the distance.
        const float source[3] = {0, 0, c.flDistance};
        EXPECT_EQ(Sound3DPlacementFor(source, listener, 0, c.uiVolume, c.flRange).iVolume,
                  c.iExpected)
            << c.flDistance << " of " << c.flRange;
    }
}

TEST_F(Sound3DTest, TurningTheListenerHalfwayMirrorsXAndZ)
{
    const float listener[3] = {100, 0, 100};
    const float source[3] = {400, 50, 1100};
    // At angle 0 the place is the plain difference, source minus listener: 300, 50, 1000.
    const Sound3DPlacementValues ahead = Sound3DPlacementFor(source, listener, 0, 127, 5000);
    EXPECT_FLOAT_EQ(ahead.x, 300);
    EXPECT_FLOAT_EQ(ahead.y, 50);
    EXPECT_FLOAT_EQ(ahead.z, 1000);
    // Half a turn about the vertical axis negates x and z and leaves y. The checks allow 0.01
    // because the sine of a float PI is not exactly zero.
    const Sound3DPlacementValues back = Sound3DPlacementFor(source, listener, PI, 127, 5000);
    EXPECT_NEAR(back.x, -300, 0.01);
    EXPECT_NEAR(back.y, 50, 0.01);
    EXPECT_NEAR(back.z, -1000, 0.01);
    // Turning does not change the distance, so the volume stays the same.
    EXPECT_EQ(back.iVolume, ahead.iVolume);
}

TEST_F(Sound3DTest, TheAmbientVolumeScalesTheSource)
{
    // An ambient volume of 64 out of 127 brings a full source down to 127 * 64 / 127 = 64.
    gConfig.ubSoundVolume = 64;
    EXPECT_EQ(Sound3DSourceVolume(127), 64u);
    gConfig.ubSoundVolume = 0;
    EXPECT_EQ(Sound3DSourceVolume(127), 0u);

    dvSound3D* pNode = Sound3DCreate("Bell.wav", nullptr);
    pNode->setLocation(0.0, 0.0, 1000.0);
    // The second argument makes the sound loop; the third makes the node release itself once its
    // sound has ended.
    ASSERT_TRUE(Sound3DPlay(pNode, true, false));
    EXPECT_EQ(VolumeOf(pNode->iSound), 0) << "silent";
    EXPECT_TRUE(Sound3DIsPlaying(pNode)) << "but playing";
    pNode->release();
}

TEST_F(Sound3DTest, PlayingHandsTheListenerRelativePlaceToThePlatform)
{
    m_listener[0] = 1000;
    dvSound3D* pNode = Sound3DCreate("Bell.wav", nullptr);
    pNode->setLocation(1000.0, 0.0, 13500.0);
    ASSERT_TRUE(Sound3DPlay(pNode, false, false));
    // The node shares the listener's x of 1000, so x becomes 0 and the distance is 13500. The
    // volume is 127 * (1 - 13500 / 25000) = 58.42, cut to 58.
    EXPECT_EQ(m_backend.Matching("StartVoice").back(),
              "StartVoice 3d rate=22050 volume=58 pan=64 loops=1 at=0,0,13500");
    // The party walks half the remaining way: the update moves and louder.
    m_listener[2] = 6750;
    // 6750 remain, so the volume is 127 * (1 - 6750 / 25000) = 92.71, cut to 92. The front is the
    // negated place, which points from the sound back to the listener.
    UpdateAllSound3D();
    EXPECT_EQ(m_backend.Voices().back()->position[2], 6750.0f);
    EXPECT_EQ(m_backend.Voices().back()->front[2], -6750.0f);
    EXPECT_EQ(VolumeOf(pNode->iSound), 92);
    // Out of range: silent, not moved.
    m_listener[2] = -20000;
    // The distance is now 13500 + 20000 = 33500, past the range of 25000; the voice keeps the
    // place of the update before.
    UpdateAllSound3D();
    EXPECT_EQ(VolumeOf(pNode->iSound), 0);
    EXPECT_EQ(m_backend.Voices().back()->position[2], 6750.0f);
    pNode->release();
}

TEST_F(Sound3DTest, ANodeThatReleasesItselfIsGoneAfterItsSoundEnds)
{
    // The sizes below are counted from here, so nodes already listed do not matter.
    const size_t uiBefore = GetSound3DList().size();
    dvSound3D* pKeep = Sound3DCreate("Bell.wav", nullptr);
    dvSound3D* pGone = Sound3DCreate("Bell.wav", nullptr);
    ASSERT_EQ(GetSound3DList().size(), uiBefore + 2);
    ASSERT_TRUE(Sound3DPlay(pGone, false, true));
    ASSERT_TRUE(Sound3DPlay(pKeep, false, false));
    UpdateAllSound3D();
    EXPECT_EQ(GetSound3DList().size(), uiBefore + 2) << "still playing";
    m_clock.Advance(500);
    // Comes between the clock and the update: the sound system first notices that the sounds have
    // ended, then the update deals with their nodes.
    ServiceSounds();
    UpdateAllSound3D();
    EXPECT_EQ(GetSound3DList().size(), uiBefore + 1);
    // The update has released pGone, so that pointer must not be used from here on.
    EXPECT_EQ(GetSound3DList().back(), pKeep);
    EXPECT_EQ(pKeep->iSound, NO_SOUND) << "ended, kept, can play again";
    EXPECT_TRUE(Sound3DPlay(pKeep, true, false));
    m_clock.Advance(500);
    ServiceSounds();
    UpdateAllSound3D();
    EXPECT_TRUE(Sound3DIsPlaying(pKeep)) << "a looping node plays on";
    Sound3DStop(pKeep);
    EXPECT_FALSE(Sound3DIsPlaying(pKeep));
    EXPECT_EQ(GetSound3DList().size(), uiBefore + 1) << "stopped, it stays listed";
    pKeep->release();
    EXPECT_EQ(GetSound3DList().size(), uiBefore);
}

TEST_F(Sound3DTest, ACopyIsListedOnceAndLivesOnItsOwn)
{
    const size_t uiBefore = GetSound3DList().size();
    dvSound3D* pNode = Sound3DCreate("Bell.wav", nullptr);
    pNode->uiVolume = 90;
    pNode->flRange = 800;
    auto* pCopy = static_cast<dvSound3D*>(pNode->vCopy());
    ASSERT_NE(pCopy, nullptr);
    EXPECT_EQ(GetSound3DList().size(), uiBefore + 2);
    EXPECT_EQ(pCopy->waveName, "Bell.wav");
    EXPECT_EQ(pCopy->uiVolume, 90u);
    EXPECT_EQ(pCopy->flRange, 800.0f);
    EXPECT_EQ(pCopy->iSound, NO_SOUND);
    // The source goes first, to show that the copy does not depend on it.
    pNode->release();
    EXPECT_EQ(GetSound3DList().size(), uiBefore + 1);
    EXPECT_EQ(GetSound3DList().back(), pCopy);
    pCopy->release();
    EXPECT_EQ(GetSound3DList().size(), uiBefore);
}

TEST_F(Sound3DTest, ANodeWithoutNameOrFilePlaysNothing)
{
    dvSound3D* pNode = Sound3DCreate(nullptr, nullptr);
    EXPECT_FALSE(Sound3DPlay(pNode, false, false));
    // The name is looked up when the node is played, so one set after creation counts; here it
    // names no file and the play fails.
    pNode->waveName = "Missing.wav";
    EXPECT_FALSE(Sound3DPlay(pNode, false, false));
    EXPECT_EQ(pNode->iSound, NO_SOUND);
    pNode->release();
}
} // namespace
