// The engine's lights: pulse, ramp, flash, path and keyed animations, the
// dimmed strength the device sees, the "LGHT" status payload and the
// monster's fixed light.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "platform/FileManager.h"
#include "platform/LittleEndian.h"
#include "render/Environment.h"
#include "render/dvLight.h"
#include "sr/srClass.h"

namespace
{
class LightTest : public rendertest::GameDirectory
{
  protected:
    void TearDown() override
    {
        // Each light in the list carries one reference taken by the test, given back here before
        // the base fixture tears down its own part.
        for (srLight* pLight : m_lights)
            pLight->release();
        m_lights.clear();
        // One test switches all lights off through this global, so it is set back on for the tests
        // that follow.
        SetGlobalLightsSwitch(true);
        GameDirectory::TearDown();
    }

    dvLight* Light(const char* zName = nullptr)
    {
        // The light is made without a parent, so the reference added here is what keeps it alive
        // until TearDown.
        dvLight* pLight = ConstructGameLight(nullptr);
        pLight->addReference();
        if (zName != nullptr)
            pLight->setName(zName);
        m_lights.push_back(pLight);
        return pLight;
    }

    // A light with a wave record of the mode; period 1 s, speed 1.
    dvLight* WaveLight(UINT32 uiFlags, float flA = 0.0f, float flB = 1.0f)
    {
        dvLight* pLight = Light();
        auto* pWave = new WaveLightAnimation();
        pWave->uiFlags = uiFlags;
        pWave->flIntensityA = flA;
        pWave->flIntensityB = flB;
        pWave->aflColourA[0] = 1.0f;
        pWave->aflColourB[2] = 1.0f;
        pLight->pAnimation = pWave;
        return pLight;
    }

    // The cast is not checked, so this is only for lights whose animation is a wave record; a
    // keyed light must not be passed.
    static WaveLightAnimation& Wave(dvLight* pLight)
    {
        return static_cast<WaveLightAnimation&>(*pLight->pAnimation);
    }

    fixtures::FakeClock m_clock{100000};
    std::vector<srLight*> m_lights;
};

// ---- wave animations ----------------------------------------------------------

TEST_F(LightTest, PulseWithoutPeriodRunsAsOneSecondAndKeepsIt)
{
    dvLight* pLight = WaveLight(WAVE_MODE_PULSE | WAVE_COLOUR_FOLLOWS, 2.0f, 4.0f);
    // A period of zero would divide by zero. The update replaces it with 1 in the record itself,
    // so 250 ms make a phase of 0.25, the intensity 2 + 0.25 * (4 - 2) = 2.5 and the colour three
    // quarters red.
    Wave(pLight).flPeriod = 0.0f;
    m_clock.Advance(250);
    UpdateLightAnimation(pLight);
    EXPECT_FLOAT_EQ(Wave(pLight).flPeriod, 1.0f);
    EXPECT_NEAR(pLight->flPhase, 0.25f, 1e-4);
    EXPECT_NEAR(pLight->getIntensity(), 2.5f, 1e-3);
    EXPECT_NEAR(pLight->getDiffuseColor().x, 0.75f, 1e-3);
    EXPECT_NEAR(pLight->getDiffuseColor().z, 0.25f, 1e-3);
}

TEST_F(LightTest, PulseTurnsAtEitherEnd)
{
    struct Case
    {
        float flPhase;
        bool fRising;
        UINT32 uiMs;
        float flPhaseAfter;
        bool fRisingAfter;
    };
    // A step that would leave the range is not reflected at the end: the whole step is taken the
    // other way from the old phase. Rising from 0.9 by 0.3 gives 0.9 - 0.3 = 0.6, where a
    // reflection at 1 would give 0.8.
    const Case cases[] = {
        {0.9f, true, 300, 0.6f, false}, // past 1: turns and continues falling
        {0.2f, false, 300, 0.5f, true}, // past 0: turns and continues rising
        {0.2f, true, 300, 0.5f, true},
        {0.5f, true, 0, 0.5f, true}, // no time passed: nothing changes
    };
    for (const Case& c : cases)
    {
        // A new light for each case, since the elapsed time is measured from the light's last step
        // or, before one, from its creation.
        dvLight* pLight = WaveLight(WAVE_MODE_PULSE);
        pLight->flPhase = c.flPhase;
        pLight->fPulseRising = c.fRising;
        m_clock.Advance(c.uiMs);
        UpdateLightAnimation(pLight);
        EXPECT_NEAR(pLight->flPhase, c.flPhaseAfter, 1e-3) << c.flPhase;
        EXPECT_EQ(pLight->fPulseRising, c.fRisingAfter) << c.flPhase;
    }
}

TEST_F(LightTest, OneWayRampStopsShortOfItsEnd)
{
    dvLight* pLight = WaveLight(WAVE_MODE_RAMP, 0.0f, 10.0f);
    m_clock.Advance(600);
    UpdateLightAnimation(pLight);
    EXPECT_NEAR(pLight->getIntensity(), 6.0f, 1e-3);
    // The step to 1.2 is refused as a whole, so the phase stays at 0.6 instead of being cut to 1.
    m_clock.Advance(600); // would reach 1.2
    UpdateLightAnimation(pLight);
    EXPECT_NEAR(pLight->flPhase, 0.6f, 1e-4);
    EXPECT_NEAR(pLight->getIntensity(), 6.0f, 1e-3);
    // A refused step does not restart the measured time. 800 ms have passed since the step that
    // counted, and 0.6 + 0.8 is past 1 again; had the time restarted, 0.6 + 0.2 = 0.8 would be
    // taken and the intensity would be 8.
    m_clock.Advance(200); // 1.2 s since the last step: still past 1
    UpdateLightAnimation(pLight);
    EXPECT_NEAR(pLight->getIntensity(), 6.0f, 1e-3) << "it never reaches B";
}

TEST_F(LightTest, FlashIsNeverLitForTwoUpdatesInARow)
{
    // The random draw is scripted, so only the probability and the light's last state decide the
    // outcome.
    fixtures::ScriptedRandom random({0});
    dvLight* pLight = WaveLight(WAVE_MODE_FLASH);
    Wave(pLight).flFlashProbability = 1.0f;
    // Starts dark, so the first update may light it. With probability 1 the strict alternation
    // comes from the rule alone, not from chance.
    pLight->setFlag(SR_NODE_HIDDEN);
    std::vector<bool> lit;
    for (int i = 0; i < 6; ++i)
    {
        UpdateLightAnimation(pLight);
        lit.push_back(!pLight->isFlagSet(SR_NODE_HIDDEN));
    }
    EXPECT_EQ(lit, (std::vector<bool>{true, false, true, false, true, false}));

    // The loop above ends with the light dark, and even a draw of 0 must not count as being below
    // a probability of 0.
    Wave(pLight).flFlashProbability = 0.0f;
    for (int i = 0; i < 4; ++i)
        UpdateLightAnimation(pLight);
    EXPECT_TRUE(pLight->isFlagSet(SR_NODE_HIDDEN)) << "probability 0 never lights";
}

TEST_F(LightTest, PathTurnsAtItsEndsOrStartsAgain)
{
    // A made-up address that is never read, because the path calls go to the fakes below.
    PathAI* pPath = reinterpret_cast<PathAI*>(0x40);
    std::vector<INT32> visited;
    m_fakes.objects.onPathAIPointCount = [](PathAI*) { return 5; };
    m_fakes.objects.onPathAISetPosition = [&](PathAI*, INT32 i) { visited.push_back(i); };
    struct Case
    {
        UINT32 uiFlags;
        std::vector<INT32> points;
    };
    // With five points, back and forth turns at point 4 without repeating it but visits point 0
    // twice before rising again. Without the flag, point 4 is followed directly by 0.
    const Case cases[] = {
        {WAVE_MODE_STEADY | WAVE_PATH_BACK_AND_FORTH, {1, 2, 3, 4, 3, 2, 1, 0, 0, 1, 2}},
        {WAVE_MODE_STEADY, {1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1}},
    };
    for (const Case& c : cases)
    {
        visited.clear();
        dvLight* pLight = WaveLight(c.uiFlags);
        Wave(pLight).flPathSpeed = 1.0f; // one point a second
        pLight->pPath = pPath;
        for (size_t i = 0; i < c.points.size(); ++i)
        {
            m_clock.Advance(1000);
            UpdateLightAnimation(pLight);
        }
        EXPECT_EQ(visited, c.points) << c.uiFlags;
        pLight->pPath = nullptr; // the fake path is not freed
    }
    // Two cases of 11 updates each: every step also applies the path to the node once.
    EXPECT_EQ(m_fakes.log.Count("Objects.PathAIApplyToNode"), 22u);
}

// ---- keyed animations ------------------------------------------------------------

TEST_F(LightTest, KeyedLightIsDarkBeforeItsKeysAndInterpolatesBetweenThem)
{
    dvLight* pLight = Light();
    auto* pKeyed = new KeyedLightAnimation();
    pKeyed->AddKey(10, 1.0f, {1, 0, 0});
    pKeyed->AddKey(20, 3.0f, {0, 1, 0});
    pKeyed->AddKey(40, 7.0f, {0, 0, 1});
    pLight->pAnimation = pKeyed;
    // Starts bright, so the zero before the first key must have been written by the update.
    pLight->setIntensity(9.0f);
    struct Case
    {
        float flTime;
        float flIntensity;
        float flGreen;
    };
    // Halfway between keys both values are halved: at 15 the intensity is (1 + 3) / 2 = 2 and at
    // 30 it is (3 + 7) / 2 = 5, with green at 0.5 each time.
    const Case cases[] = {
        {5.0f, 0.0f, 0.0f}, // before the first key: dark
        {10.0f, 1.0f, 0.0f}, {15.0f, 2.0f, 0.5f},
        {30.0f, 5.0f, 0.5f},                      // the last interval interpolates too
        {40.0f, 7.0f, 0.0f}, {90.0f, 7.0f, 0.0f}, // past the end: the last key holds
    };
    for (const Case& c : cases)
    {
        pLight->setDiffuseColor(0, 0, 0);
        SetLightKeyTime(pLight, c.flTime);
        UpdateLightAnimation(pLight);
        EXPECT_FLOAT_EQ(pLight->getIntensity(), c.flIntensity) << c.flTime;
        // Before the first key only the intensity is checked; nothing is asked of the colour
        // there.
        if (c.flTime >= 10.0f)
        {
            EXPECT_FLOAT_EQ(pLight->getDiffuseColor().y, c.flGreen) << c.flTime;
        }
    }
    EXPECT_FLOAT_EQ(pKeyed->flTime, 40.0f) << "time past the end is pulled back";
    EXPECT_TRUE(pKeyed->IsActiveAt(0));
    // No update follows, so the time stays past the last key at 40 and the animation counts as
    // ended. At exactly 40 it was still active.
    SetLightKeyTime(pLight, 41.0f);
    EXPECT_FALSE(pKeyed->IsActiveAt(0));
}

TEST_F(LightTest, CopyClonesTheAnimationAndRestartResetsIt)
{
    dvLight* pSource = WaveLight(WAVE_MODE_PULSE, 1.0f, 2.0f);
    pSource->setName("Lamp");
    pSource->fSaved = true;
    pSource->flPhase = 0.5f;
    auto* pCopy = static_cast<dvLight*>(pSource->vCopy());
    ASSERT_NE(pCopy, nullptr);
    pCopy->addReference();
    // The reference taken above is given back in TearDown with those of the other lights.
    m_lights.push_back(pCopy);
    ASSERT_NE(pCopy->pAnimation, nullptr);
    // Different objects with equal values: the copy can be restarted or changed without touching
    // the source.
    EXPECT_NE(pCopy->pAnimation, pSource->pAnimation);
    EXPECT_FLOAT_EQ(Wave(pCopy).flIntensityB, 2.0f);
    EXPECT_TRUE(pCopy->fSaved);
    EXPECT_FLOAT_EQ(pCopy->flPhase, 0.5f);

    // Restarting sets more than the phase: the intensity goes back to A, 1.0, at once, without
    // waiting for an update.
    RestartLightAnimation(pCopy);
    EXPECT_FLOAT_EQ(pCopy->flPhase, 0.0f);
    EXPECT_FLOAT_EQ(pCopy->getIntensity(), 1.0f);
}

TEST_F(LightTest, DeviceStrengthFollowsFadeDimnessAndTheGlobalSwitch)
{
    dvLight* pLight = Light();
    pLight->setIntensity(2.0f);
    EXPECT_FLOAT_EQ(pLight->getEffectiveIntensity(), 2.0f * GetLightFadeFraction());
    SetGlobalLightsSwitch(false);
    EXPECT_FLOAT_EQ(pLight->getEffectiveIntensity(), 0.0f);
    SetGlobalLightsSwitch(true);
    // Not zero, but so dim that the device is told 0. The light's own intensity stays as it was
    // set.
    pLight->setIntensity(0.00005f);
    EXPECT_FLOAT_EQ(pLight->getEffectiveIntensity(), 0.0f);
}

TEST_F(LightTest, WaveRecordReadsBackWhatWasWritten)
{
    WaveLightAnimation written;
    written.uiFlags = WAVE_MODE_RAMP | WAVE_HAS_PATH;
    written.flFlashProbability = 0.25f;
    written.aflColourB[1] = 0.5f;
    written.flIntensityB = 3.0f;
    written.flPeriod = 2.0f;
    written.iFirstFrame = 4;
    written.iLastFrame = 10;
    UINT8 bytes[WAVE_RECORD_SIZE];
    WriteWaveLightRecord(written, bytes);
    // Reads the raw bytes as well, because a round trip alone would still pass if writer and
    // reader both moved a field.
    EXPECT_FLOAT_EQ(GetLEFloat(bytes + 36), 3.0f) << "intensity B at value 10";
    WaveLightAnimation read;
    ReadWaveLightRecord(bytes, read);
    EXPECT_EQ(read.uiFlags, written.uiFlags);
    EXPECT_FLOAT_EQ(read.aflColourB[1], 0.5f);
    EXPECT_EQ(read.iLastFrame, 10);
    // 260 taken as a byte is 4, the first frame of the range 4 to 10; the first frame itself is
    // included.
    EXPECT_TRUE(read.IsActiveAt(4 + 256)) << "the value is taken as a byte";
    EXPECT_FALSE(read.IsActiveAt(3));
}

// ---- the status payload -----------------------------------------------------------

TEST_F(LightTest, StatusSavesOnlyMarkedLightsAndRestoresThemByName)
{
    dvLight* pTorch = Light("Torch");
    dvLight* pLamp = Light("Lamp");
    Light("Unsaved");
    pTorch->fSaved = true;
    pLamp->fSaved = true;
    pLamp->setFlag(SR_NODE_HIDDEN);

    FileHandle hOut = FileOpen("lght.bin", FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
    ASSERT_NE(hOut, 0u);
    ASSERT_TRUE(SaveLightStatus(hOut));
    FileClose(hOut);
    const std::vector<UINT8> bytes = m_dir.ReadFile("lght.bin");
    // Five bytes of header, the version and a 32-bit count, then 129 bytes for each light: a name
    // field of 128 and one byte that is 1 when the light is on. The unmarked light takes no room.
    ASSERT_EQ(bytes.size(), 5u + 2 * LIGHT_STATUS_RECORD_SIZE);
    EXPECT_EQ(bytes[0], LIGHT_STATUS_VERSION);
    EXPECT_EQ(GetLE32(bytes.data() + 1), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 5)), "Torch");
    EXPECT_EQ(bytes[5 + 128], 1);
    EXPECT_EQ(bytes[5 + 129 + 128], 0);

    // Both lights are switched to the opposite of what was saved, so the load has to change each
    // one. Torch also loses its mark, which shows that loading goes by name alone.
    pTorch->setFlag(SR_NODE_HIDDEN);
    pLamp->clearFlag(SR_NODE_HIDDEN);
    pTorch->fSaved = false;
    FileHandle hIn = FileOpen("lght.bin", FILE_ACCESS_READ, false);
    ASSERT_TRUE(LoadLightStatus(hIn));
    FileClose(hIn);
    EXPECT_FALSE(pTorch->isFlagSet(SR_NODE_HIDDEN));
    EXPECT_TRUE(pLamp->isFlagSet(SR_NODE_HIDDEN));
    EXPECT_FALSE(pTorch->fSaved) << "loading leaves the saved flag alone";
}

TEST_F(LightTest, StatusWithoutSavedLightsIsVersionAndZero)
{
    Light("Plain");
    EXPECT_EQ(EncodeLightStatus(), (std::vector<UINT8>{1, 0, 0, 0, 0}));
}

TEST_F(LightTest, StatusSkipsUnknownNamesAndRefusesShortPayloads)
{
    dvLight* pLamp = Light("Lamp");
    pLamp->setFlag(SR_NODE_HIDDEN);
    fixtures::ByteWriter w;
    // The unknown name comes first, so the test also shows that skipping it leads on to the next
    // record at the right place.
    w.U8(1).U32(3).FixedString("Nobody", 128).U8(0).FixedString("Lamp", 128).U8(1);
    std::vector<UINT8> bytes = w.Data();
    size_t uiUsed = 0;
    // Three announced, two present.
    EXPECT_FALSE(ApplyLightStatus(bytes.data(), bytes.size(), &uiUsed));
    // All 5 + 2 * 129 = 263 bytes count as used even though the call fails, and changes already
    // made are not undone.
    EXPECT_EQ(uiUsed, bytes.size());
    EXPECT_FALSE(pLamp->isFlagSet(SR_NODE_HIDDEN)) << "the records before the end apply";

    // A name that fills its field is still one name.
    std::vector<UINT8> full(5 + LIGHT_STATUS_RECORD_SIZE, 'x');
    full[0] = 1;
    PutLE32(full.data() + 1, 1);
    full.back() = 1;
    EXPECT_TRUE(ApplyLightStatus(full.data(), full.size(), nullptr));
    // Four bytes cannot hold the five-byte header.
    EXPECT_FALSE(ApplyLightStatus(full.data(), 4, nullptr));
}

// ---- the monster's fixed light ------------------------------------------------------

TEST_F(LightTest, FixedLightPulsesAndFadesOverTheRateTimer)
{
    float flNow = 100.0f;
    // Set before the light is made, because the pulse is timed from the moment of creation; the
    // lambda refers to flNow, so later assignments move the timer.
    m_fakes.level.onFrameStepTimerAccumulated = [&] { return flNow; };
    MonFixedLight* pLight = ConstructMonFixedLight(nullptr, true, 1000.0f, {1, 0, 0}, {0, 0, 1});
    ASSERT_NE(pLight, nullptr);
    pLight->addReference();
    m_lights.push_back(pLight);
    EXPECT_STREQ(pLight->getName(), "MonFixedLight");
    EXPECT_TRUE(pLight->isFlagSet(SR_NODE_HIDDEN)) << "made switched off";

    flNow = 110.0f; // a quarter of the 40-second period: sin = 1
    pLight->flHeightOffset = 50.0f;
    UpdateMonFixedLight(pLight, {1, 2, 3});
    // Ten seconds after creation the sine is at its top, which gives the first colour in full and
    // nothing of the second.
    EXPECT_NEAR(pLight->getDiffuseColor().x, 1.0f, 1e-4);
    EXPECT_NEAR(pLight->getDiffuseColor().z, 0.0f, 1e-4);
    // The light sits above the given position by its offset: 2 + 50 = 52.
    EXPECT_DOUBLE_EQ(pLight->getLocation().y, 52.0);

    FadeOutMonFixedLight(pLight);
    // The fade began at 110 and lasts 10 seconds, so 5 seconds in the intensity is half. At 130 it
    // is long over, and the intensity stays at 0 instead of going negative.
    flNow = 115.0f;
    UpdateMonFixedLight(pLight, {0, 0, 0});
    EXPECT_NEAR(pLight->getIntensity(), 0.5f, 1e-4);
    flNow = 130.0f;
    UpdateMonFixedLight(pLight, {0, 0, 0});
    EXPECT_FLOAT_EQ(pLight->getIntensity(), 0.0f);
}
} // namespace
