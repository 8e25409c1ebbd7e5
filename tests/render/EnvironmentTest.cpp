// The day clock, the sun and moon, the colour ramps, fog, the world light,
// the light fade and the camera light, over an injected clock.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "platform/FileManager.h"
#include "render/3dapi.h"
#include "render/Environment.h"
#include "render/Video2.h"
#include "render/dvMaterial.h"
#include "sr/srLight.h"
#include "sr/srScene.h"

namespace
{
constexpr UINT32 HOUR = 3600000;

// A level world with its static scene, dynamic node and camera.
struct TestWorld
{
    World world;
    srScene* pScene = new srScene();
    srNode* pDynamic = new srNode();
    srCamera* pCamera = new srCamera();

    // The destructor releases just the scene: the dynamic node and the camera are its children and
    // have no reference of their own taken here.
    TestWorld()
    {
        pScene->addReference();
        pDynamic->setParent(pScene, 1);
        pCamera->setParent(pScene, 1);
        // The far distance of 20000 is the base for the fog checks, where a start at 0.75 of it
        // gives 15000.
        pCamera->setClipRange(62.5, 20000.0);
        world.pStaticScene = pScene;
        world.pDynamicScene = pDynamic;
        world.psrCamera = pCamera;
    }
    ~TestWorld() { pScene->release(); }
};

class EnvironmentTest : public rendertest::GameDirectory
{
  protected:
    void SetUp() override
    {
        // The day clock, the fade and the fog live outside the fixture, so what an earlier test
        // left is reset here to day 1, time 0, full light and no fog. The world is set before the
        // fade and fog calls.
        GameDirectory::SetUp();
        gCurrentScreen.iScreenId = 0;
        InitEnvironment();
        SetWorld(&m_level.world);
        SetSkyWorld(nullptr);
        SetDayNumber(1);
        SetDayClockTime(0);
        StartLightFade(0);
        DisableFog();
    }
    void TearDown() override
    {
        // Fog goes first, while the world that its nodes hang under is still set. The world
        // pointers are then cleared before m_level is destroyed, so that none of them outlives it.
        DisableFog();
        ShutdownEnvironment();
        SetWorld(nullptr);
        SetSkyWorld(nullptr);
        SetDayClockRunning(false);
        GameDirectory::TearDown();
    }

    fixtures::FakeClock m_clock{5000};
    fixtures::AssertionsThrow m_asserts;
    TestWorld m_level;
};

float LightValueAt(UINT32 uiIndex)
{
    return GetLightRampEntry(uiIndex).x;
}

// ---- the day clock -----------------------------------------------------------

TEST_F(EnvironmentTest, AdvancingPastMidnightAddsExactlyOneDay)
{
    struct Case
    {
        UINT32 uiStart, uiMs, uiTime, uiDay;
    };
    // The second row crosses midnight twice yet adds one day: DAY_MS - 1000 plus 2 * DAY_MS leaves
    // DAY_MS - 1000 as the time, and the day goes from 1 to 2. The last row lands exactly on
    // midnight, which already counts as time 0 of the next day.
    const Case cases[] = {
        {DAY_MS - 1000, 2000, 1000, 2},
        {DAY_MS - 1000, 2 * DAY_MS, DAY_MS - 1000, 2},
        {5 * HOUR, HOUR, 6 * HOUR, 1},
        {DAY_MS - 1, 1, 0, 2},
    };
    for (const Case& c : cases)
    {
        SetDayNumber(1);
        SetDayClockTime(c.uiStart);
        AdvanceDayClock(c.uiMs);
        EXPECT_EQ(UINT32(gStatus.uiTimeOfDay), c.uiTime) << c.uiStart << " + " << c.uiMs;
        EXPECT_EQ(UINT32(gStatus.uiDayNumber), c.uiDay) << c.uiStart << " + " << c.uiMs;
    }
}

TEST_F(EnvironmentTest, RampIndexFollowsTheTimeOfDay)
{
    // The day is split into 256 entries of 337,500 ms, so noon at 43,200,000 ms gives 128 and the
    // last millisecond still falls in entry 255.
    EXPECT_EQ(RampIndexOf(0), 0u);
    EXPECT_EQ(RampIndexOf(12 * HOUR), 128u);
    EXPECT_EQ(RampIndexOf(DAY_MS - 1), 255u);
    // One step every 337.5 game seconds.
    EXPECT_EQ(RampIndexOf(337000), 0u);
    EXPECT_EQ(RampIndexOf(338000), 1u);
    EXPECT_EQ(RampIndexOf(3 * DAY_MS), 255u) << "a time set beyond the day keeps the last entry";
}

TEST_F(EnvironmentTest, RunningClockAdvancesByRealTimeTimesTheRate)
{
    SetDayClockTime(HOUR);
    SetDayClockRunning(true);
    // No update call comes between, so reading the time is enough to take in the real time that
    // passed. The starting rate is 12, which turns 1000 ms into 12000; at 2880 the next 10 ms add
    // 28800.
    m_clock.Advance(1000);
    EXPECT_EQ(GetDayClockTime(), HOUR + 12000u);
    SetDayClockRate(2880.0f);
    m_clock.Advance(10);
    EXPECT_EQ(GetDayClockTime(), HOUR + 12000u + 28800u);
    SetDayClockRunning(false);
    m_clock.Advance(5000);
    EXPECT_EQ(GetDayClockTime(), HOUR + 40800u) << "a stopped clock stands still";
}

TEST_F(EnvironmentTest, WrappedTickCountLosesOneMillisecond)
{
    // The tick count must stand just below its 32-bit limit before the day clock starts: 0x100
    // ticks lead up to the wrap and 0x100 follow it. A rate of 1 makes game time equal to ticks,
    // so that the single lost one shows.
    m_clock.Set(0xFFFFFF00u);
    SetDayClockTime(0);
    SetDayClockRunning(true);
    SetDayClockRate(1.0f);
    m_clock.Set(0x100u);
    // 0x200 ticks passed; the wrap rule counts one fewer.
    EXPECT_EQ(GetDayClockTime(), 0x1FFu);
}

// ---- sun and moon ---------------------------------------------------------------

class SkyTest : public EnvironmentTest
{
  protected:
    void SetUp() override
    {
        EnvironmentTest::SetUp();
        SetSkyWorld(&m_sky.world);
        // Any name other than "Sun" yields the moon, so these tests do not pin down the name used
        // for it.
        m_fakes.level.onFindPropByName = [this](World* pWorld, const char* zName) -> Prop*
        {
            EXPECT_EQ(pWorld, &m_sky.world);
            return std::string(zName) == "Sun" ? m_pSun : m_pMoon;
        };
        m_fakes.level.onPropGetPlacementPosition = [this](Prop* pProp, float* p)
        {
            const srVector3T<float>& at = pProp == m_pSun ? m_sunAt : m_moonAt;
            p[0] = at.x;
            p[1] = at.y;
            p[2] = at.z;
            return true;
        };
        // Keeps the last position given to each prop; a prop that was never placed has no entry.
        m_fakes.level.onPropSetPlacementPosition = [this](Prop* pProp, const float* p) {
            m_placed[pProp] = {p[0], p[1], p[2]};
        };
    }

    // Throws when the prop was never placed, which fails the test instead of comparing a default
    // position.
    srVector3T<float> Placed(Prop* pProp) { return m_placed.at(pProp); }

    TestWorld m_sky;
    // Made-up addresses that serve as identities for comparisons and map keys; there is no object
    // behind them, so they must not be dereferenced.
    Prop* m_pSun = reinterpret_cast<Prop*>(0x100);
    Prop* m_pMoon = reinterpret_cast<Prop*>(0x200);
    // Radius 1000 around (0, 0, 0).
    srVector3T<float> m_sunAt{0, 1000, 0};
    srVector3T<float> m_moonAt{0, -1000, 0};
    std::map<Prop*, srVector3T<float>> m_placed;
};

TEST_F(SkyTest, SunAndMoonSweepEightyDegreesOverTheirHalfOfTheDay)
{
    // The prop fakes must be in place before this call, because the sun and moon are looked up by
    // name for the sky world.
    SetupLevelEnvironment();
    const double r40 = 40.0 * 3.14159265358979 / 180.0;
    struct Case
    {
        UINT32 t;
        bool fSunMoves;
        double dTheta;
    };
    // The sun has the 17 hours after 5:00 and the moon the 7 hours after 22:00. Midnight is 2
    // hours into the moon's 7, so its angle is 80 * 2/7 - 40, about -17.1 degrees, which puts it
    // near x 295 and y 956. The boundary moments 5:00 and 22:00 still belong to the body whose
    // sweep is ending.
    const Case cases[] = {
        {5 * HOUR, false, r40},     // 5:00 still night: the moon at its -x end
        {5 * HOUR + 1, true, -r40}, // just after it the sun starts at -40
        {22 * HOUR, true, r40},     // the sun's last moment
        {0, false, 80.0 * (2.0 / 7.0) * 3.14159265358979 / 180.0 - r40},
    };
    for (const Case& c : cases)
    {
        m_placed.clear();
        SetDayClockTime(c.t);
        // An advance of zero keeps the time at c.t, so the positions read below belong to exactly
        // that moment.
        AdvanceDayClock(0);
        Prop* pMoving = c.fSunMoves ? m_pSun : m_pMoon;
        Prop* pResting = c.fSunMoves ? m_pMoon : m_pSun;
        const srVector3T<float> at = Placed(pMoving);
        EXPECT_NEAR(at.x, -1000.0 * std::sin(c.dTheta), 0.5) << c.t;
        EXPECT_NEAR(at.y, 1000.0 * std::cos(c.dTheta), 0.5) << c.t;
        // The body that is not on its sweep is parked at the centre of the circle.
        EXPECT_EQ(Placed(pResting), (srVector3T<float>{0, 0, 0})) << c.t;
    }
}

TEST_F(SkyTest, MissingMoonForgetsTheSkyAndMovesNothing)
{
    m_fakes.level.onFindPropByName = [this](World*, const char* zName) -> Prop*
    { return std::string(zName) == "Sun" ? m_pSun : nullptr; };
    // The sun is found here but the moon is not; the empty map shows that even the sun stays where
    // it was.
    SetupLevelEnvironment();
    AdvanceDayClock(HOUR);
    EXPECT_TRUE(m_placed.empty());
}

// ---- ramps --------------------------------------------------------------------

TEST_F(EnvironmentTest, DefaultRampRisesToNoonAndFallsToMidnight)
{
    // The rising half is i / 127 and the falling half (255 - i) / 127, so entries 127 and 128 both
    // hold 1 and entry 254 holds 1/127.
    EXPECT_FLOAT_EQ(LightValueAt(0), 0.0f);
    EXPECT_FLOAT_EQ(LightValueAt(127), 1.0f);
    EXPECT_FLOAT_EQ(LightValueAt(128), 1.0f);
    EXPECT_FLOAT_EQ(LightValueAt(254), 1.0f / 127.0f);
    EXPECT_FLOAT_EQ(LightValueAt(255), 0.0f);
    EXPECT_FLOAT_EQ(GetFogRampEntry(64).y, 64.0f / 127.0f);
}

TEST_F(EnvironmentTest, RampReadTakesWholeRampsAndLeavesShortOnesAlone)
{
    // Three bytes make one entry, and a byte is divided by 255: the repeating 255, 51, 0 reads
    // back as 1.0, 0.2, 0.0 in whichever entry is checked.
    std::vector<UINT8> bytes(RAMP_FILE_BYTES);
    for (UINT32 i = 0; i < RAMP_FILE_BYTES; ++i)
        bytes[i] = static_cast<UINT8>(i % 3 == 0 ? 255 : i % 3 == 1 ? 51 : 0);
    m_dir.WriteFile("whole.bin", bytes);
    m_dir.WriteFile("short.bin", std::vector<UINT8>(bytes.begin(), bytes.end() - 1));

    FileHandle hShort = FileOpen("short.bin", FILE_ACCESS_READ, false);
    ASSERT_NE(hShort, 0u);
    EXPECT_FALSE(ReadFogRamp(hShort));
    FileClose(hShort);
    // The default entry 127 is 1 in all channels whereas the file would give z as 0, so z reveals
    // whether any part of the short ramp was taken over.
    EXPECT_FLOAT_EQ(GetFogRampEntry(127).x, 1.0f);
    EXPECT_FLOAT_EQ(GetFogRampEntry(127).z, 1.0f) << "the failed read left the default ramp";
    // Zero is the handle of a failed open, and reading from it must report failure.
    EXPECT_FALSE(ReadLightRamp(0));

    FileHandle hWhole = FileOpen("whole.bin", FILE_ACCESS_READ, false);
    ASSERT_NE(hWhole, 0u);
    EXPECT_TRUE(ReadFogRamp(hWhole));
    FileClose(hWhole);
    EXPECT_EQ(GetFogRampEntry(7), (srVector3T<float>{1.0f, 0.2f, 0.0f}));
    EXPECT_FLOAT_EQ(LightValueAt(127), 1.0f) << "the light ramp is separate";
}

// ---- fog -------------------------------------------------------------------------

std::vector<srFog*> FogNodesUnder(srNode* pNode)
{
    // Looks at direct children only, which is where the tests expect the fog nodes. The class
    // check comes before the cast because other nodes, such as the camera, hang there too.
    std::vector<srFog*> found;
    for (srNode* p = pNode->getFirstChild(); p; p = p->getNextSibling())
        if (p->isKindOf(srFog::CLASS_ID))
            found.push_back(static_cast<srFog*>(p));
    return found;
}

TEST_F(EnvironmentTest, FogTogglesTwoNodesAndTheCameraRange)
{
    // The time is set before fog is enabled so that the colour taken up is ramp entry 128.
    SetDayClockTime(12 * HOUR);
    EnableFog();
    EXPECT_TRUE(IsFogEnabled());
    auto underStatic = FogNodesUnder(m_level.pScene);
    auto underDynamic = FogNodesUnder(m_level.pDynamic);
    ASSERT_EQ(underStatic.size(), 1u);
    ASSERT_EQ(underDynamic.size(), 1u);
    EXPECT_DOUBLE_EQ(underStatic[0]->getStart(), 15000.0);
    EXPECT_DOUBLE_EQ(underDynamic[0]->getEnd(), 20000.0);
    EXPECT_FLOAT_EQ(underStatic[0]->getDensity(), 1.0f);
    double dStart = 0, dEnd = 0;
    m_level.pCamera->getEnvironmentRange(dStart, dEnd);
    EXPECT_DOUBLE_EQ(dStart, 15000.0);
    EXPECT_DOUBLE_EQ(dEnd, 20000.0);
    EXPECT_EQ(m_level.pScene->getFogColor(), GetFogRampEntry(128)) << "noon's fog colour";

    // Changing the fraction or the clip range does not by itself count as an update;
    // UpdateFogRanges combines them, 0.5 * 10000 = 5000, and writes the result into the existing
    // node.
    m_level.world.flFogStartFraction = 0.5f;
    m_level.pCamera->setClipRange(62.5, 10000.0);
    UpdateFogRanges();
    EXPECT_DOUBLE_EQ(underStatic[0]->getStart(), 5000.0);

    // The nodes are searched for afresh, since the pointers found earlier must not be used once
    // fog is off. The camera range falls back to 0 up to the far clip distance, and the scene's
    // fog colour to black.
    ToggleFog();
    EXPECT_FALSE(IsFogEnabled());
    EXPECT_TRUE(FogNodesUnder(m_level.pScene).empty());
    EXPECT_TRUE(FogNodesUnder(m_level.pDynamic).empty());
    m_level.pCamera->getEnvironmentRange(dStart, dEnd);
    EXPECT_DOUBLE_EQ(dStart, 0.0);
    EXPECT_DOUBLE_EQ(dEnd, 10000.0);
    EXPECT_EQ(m_level.pScene->getFogColor(), (srVector3T<float>{0, 0, 0}));
}

TEST_F(EnvironmentTest, FrameUpdatePushesColoursOnlyWhenTheIndexChanges)
{
    SetDayClockTime(12 * HOUR);
    SetDayClockRunning(true);
    UpdateEnvironment();
    EXPECT_EQ(m_level.world.lightColour, GetLightRampEntry(128));
    // Someone else sets a colour: the same index does not overwrite it.
    m_level.world.lightColour = {0.5f, 0.5f, 0.5f};
    m_clock.Advance(10);
    UpdateEnvironment();
    EXPECT_EQ(m_level.world.lightColour, (srVector3T<float>{0.5f, 0.5f, 0.5f}));
    // 30 real seconds are 360 game seconds: the next ramp entry.
    m_clock.Advance(30000);
    // In all 30010 real ms have passed, or 360,120 game ms at rate 12. That is past one step of
    // 337,500 but short of two, so the index moves from 128 to 129.
    UpdateEnvironment();
    EXPECT_EQ(m_level.world.lightColour, GetLightRampEntry(129));
}

// ---- world light -------------------------------------------------------------------

TEST_F(EnvironmentTest, WorldLightScalesSceneSunLightsAndClouds)
{
    srLight* pSun = new srLight(1);
    // The test keeps its own reference so that the light can still be released by hand after the
    // sun-light list has been emptied.
    pSun->addReference();
    AddSunLight(pSun);
    // A null light is ignored, so the count stays at 1.
    AddSunLight(nullptr);
    EXPECT_EQ(GetSunLightCount(), 1);
    dvMaterial* pCloud = ConstructGameMaterial();
    pCloud->addReference();
    // The material is not handed to SetWorldLight; the name is what marks it as a cloud here.
    pCloud->setName("AnimatedCloudMaterial");
    pCloud->setDiffuse(1, 1, 1, 1);
    pCloud->setChanged(false);

    struct Case
    {
        UINT32 t;
        float flCloud;
    };
    // The cloud factor follows the time itself, not the ramp: 6:00 is half way to noon and gives
    // exactly 0.5, where ramp entry 64 would be 64/127. Alpha never drops below a quarter; at 6:00
    // it is 0.75 * 0.5 + 0.25 = 0.625.
    for (const Case c : {Case{12 * HOUR, 1.0f}, Case{0, 0.0f}, Case{6 * HOUR, 0.5f}})
    {
        SetDayClockTime(c.t);
        SetWorldLight(&m_level.world, 0.5f, {1.0f, 0.8f, 4.0f});
        // Each channel is the value times the colour, capped at 1: 0.5 * 0.8 gives 0.4, and 0.5 *
        // 4.0 gives 2, stored as 1.
        EXPECT_EQ(m_level.pScene->getColor(), (srVector3T<float>{0.5f, 0.4f, 1.0f}));
        EXPECT_EQ(pSun->getAmbientColor(), (srVector3T<float>{0.5f, 0.4f, 1.0f}));
        EXPECT_FLOAT_EQ(pCloud->getAmbient().x, c.flCloud) << c.t;
        EXPECT_FLOAT_EQ(pCloud->getDiffuse().w, 0.75f * c.flCloud + 0.25f) << c.t;
        EXPECT_TRUE(pCloud->isChanged());
    }
    EXPECT_FLOAT_EQ(GetWorldLightValue(&m_level.world), 0.5f);
    SetWorldLightValue(&m_level.world, 3.0f);
    EXPECT_FLOAT_EQ(GetWorldLightValue(&m_level.world), 1.0f) << "clamped";
    // A null world is a broken precondition; m_asserts turns the assertion into an exception that
    // the test can catch.
    EXPECT_THROW(SetWorldLight(nullptr, 1.0f, {1, 1, 1}), fixtures::AssertionFailure);

    // Besides the fog nodes this call empties the list of sun lights.
    ReleaseFogNodes();
    EXPECT_EQ(GetSunLightCount(), 0);
    pSun->release();
    pCloud->release();
}

// ---- light fade -------------------------------------------------------------------

TEST_F(EnvironmentTest, FadeOutDarkensToBlackAndFadeInRestores)
{
    SetWorldLight(&m_level.world, 0.8f, {1, 1, 1});
    SetCurrentFogColor({1.0f, 0.5f, 0.0f});
    // The sign gives the direction: negative fades out, positive fades in, and the size is the
    // duration in ms. At 500 of 1000 ms the factor is 0.5, so the world light shows 0.8 * 0.5 =
    // 0.4 and the fog's x 1.0 * 0.5.
    StartLightFade(-1000);
    EXPECT_EQ(GetLightState(), LIGHT_STATE_FADING);
    m_clock.Advance(500);
    UpdateEnvironment();
    EXPECT_EQ(GetLightState(), LIGHT_STATE_FADING);
    EXPECT_NEAR(GetLightFadeFraction(), 0.5f, 1e-5);
    EXPECT_NEAR(GetWorldLightValue(&m_level.world), 0.4f, 1e-5);
    EXPECT_NEAR(m_level.pScene->getFogColor().x, 0.5f, 1e-5);
    // Now 1100 ms have passed, beyond the end of the fade. The dark state hides the level and the
    // sky and asks for a forced clear instead.
    m_clock.Advance(600);
    UpdateEnvironment();
    EXPECT_EQ(GetLightState(), LIGHT_STATE_DARK);
    EXPECT_FALSE(IsLevelWorldShown());
    EXPECT_FALSE(IsSkyShown());
    EXPECT_TRUE(IsForceClear());

    StartLightFade(1000);
    m_clock.Advance(1000);
    UpdateEnvironment();
    EXPECT_EQ(GetLightState(), LIGHT_STATE_FULL);
    EXPECT_TRUE(IsLevelWorldShown());
    EXPECT_FALSE(IsForceClear());
    EXPECT_NEAR(GetWorldLightValue(&m_level.world), 0.8f, 1e-5) << "back to the saved base";
}

TEST_F(EnvironmentTest, FadeOfZeroEndsAnyFadeAtOnce)
{
    SetWorldLight(&m_level.world, 0.6f, {1, 1, 1});
    StartLightFade(-1000);
    // The fade is stopped part of the way through. A duration of zero restores the saved 0.6
    // directly, without waiting for another UpdateEnvironment.
    m_clock.Advance(700);
    UpdateEnvironment();
    StartLightFade(0);
    EXPECT_EQ(GetLightState(), LIGHT_STATE_FULL);
    EXPECT_FLOAT_EQ(GetLightFadeFraction(), 1.0f);
    EXPECT_FLOAT_EQ(GetWorldLightValue(&m_level.world), 0.6f);
    EXPECT_TRUE(IsLevelWorldShown());
}

// ---- camera light --------------------------------------------------------------------

TEST_F(EnvironmentTest, CameraLightStepsBrightenDimAndSwitch)
{
    StepCameraLight(0);
    EXPECT_FALSE(IsCameraLightOn()) << "nothing happens without a camera light";
    srLight* pLight = new srLight(1);
    pLight->setParent(m_level.pScene, 1);
    m_level.world.pCameraLight = pLight;

    struct Case
    {
        float flBefore;
        INT32 iStep;
        float flAfter;
        bool fOn;
    };
    // Step 0 brightens, 1 dims by 0.5, 2 switches off and 3 switches on. From 0.5 a dimming step
    // would reach 0, so the light goes off and its 0.5 is kept for when it is switched on again.
    const Case cases[] = {
        {0.5f, 1, 0.5f, false},  // dimming to 0 switches off and keeps the intensity
        {2.0f, 1, 1.5f, true},   // dims while it stays above 0
        {49.8f, 0, 50.0f, true}, // at most 50
        {3.0f, 2, 3.0f, false},  {3.0f, 3, 3.0f, true},
        {3.0f, 7, 3.0f, true}, // other steps do nothing
    };
    for (const Case& c : cases)
    {
        // Each case starts with the light on, so an expected false must come from the step itself.
        EnableCameraLight(true);
        pLight->setIntensity(c.flBefore);
        StepCameraLight(c.iStep);
        EXPECT_FLOAT_EQ(pLight->getIntensity(), c.flAfter) << c.iStep << " from " << c.flBefore;
        EXPECT_EQ(IsCameraLightOn(), c.fOn) << c.iStep << " from " << c.flBefore;
    }
    // Channels are limited to 0 to 1, so 2.0 becomes 1 and -1.0 becomes 0.
    SetCameraLightColor(2.0f, 0.5f, -1.0f);
    EXPECT_EQ(pLight->getDiffuseColor(), (srVector3T<float>{1.0f, 0.5f, 0.0f}));
    m_level.world.pCameraLight = nullptr;
}
} // namespace
