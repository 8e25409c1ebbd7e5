// The options screen's working copy of the settings: a visit that changes
// nothing leaves every byte of gConfig as it was (no millisecond of drift,
// no stray byte of a switch), and the special rows (combat speed, camera
// choice, combat mode, difficulty) store what the pages chose.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "game/Configuration.h"
#include "game/GameplayInit.h"
#include "screens/OptionsScreen.h"

namespace
{
// Drives the settings exchange both ways between gConfig and the one working copy behind
// GetOptionsSettings: Read fills the copy, a test alters a field in it, and Write stores it back.
// A test reads before its first write, because Write stores whatever the copy holds. Copy returns
// its argument by value, since EXPECT_EQ takes references and would otherwise bind to the record's
// own field.
template <typename T> T Copy(T value)
{
    return value;
}

// The tests scribble over the global gConfig, so the whole record is saved before each test and
// put back after it.
class OptionsSettingsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_savedConfig = gConfig;
        m_fSavedStarted = gStatus.fGameStarted;
        gStatus.fGameStarted = 0;
    }
    void TearDown() override
    {
        gConfig = m_savedConfig;
        gStatus.fGameStarted = m_fSavedStarted;
    }

    static void Read()
    {
        // Exchange takes no argument and goes by uiDirection, which keeps its last value, so it is
        // set before every call.
        GetOptionsSettings().uiDirection = OPTIONS_READ;
        GetOptionsSettings().Exchange();
    }
    static void Write()
    {
        GetOptionsSettings().uiDirection = OPTIONS_WRITE;
        GetOptionsSettings().Exchange();
    }

    ConfigRecord m_savedConfig{};
    UINT8 m_fSavedStarted = 0;
};

TEST_F(OptionsSettingsTest, AVisitThatChangesNothingLeavesEveryByteAsItWas)
{
    for (UINT32 uiDelay : {0u, 1u, 999u, 1000u, 1234u, 2500u, 4999u, 5000u})
    {
        auto* pBytes = reinterpret_cast<UINT8*>(&gConfig);
        // The fill runs from 0xA0 to 0xA6, never 0 or 1, so a byte that the exchange normalises or
        // clears shows in the memcmp. The fields set below then get plausible values.
        for (size_t i = 0; i < sizeof(gConfig); ++i)
            pBytes[i] = static_cast<UINT8>(0xA0 + i % 7);
        gConfig.uiCombatDelay = uiDelay;
        gConfig.uiMessageDelay = 5000 - uiDelay;
        gConfig.uiDifficulty = 1;
        gConfig.fLockViewHeading = 1;
        gConfig.fSmoothTurning = 1;
        gConfig.flMoveSpeed = 2.7f;
        gConfig.flGamma = 1.3f;
        const ConfigRecord before = gConfig;
        // Repeated visits also catch a loss that appears only when a written value is read again.
        for (INT32 iVisit = 0; iVisit < 5; ++iVisit)
        {
            Read();
            Write();
        }
        EXPECT_EQ(std::memcmp(&before, &gConfig, sizeof(gConfig)), 0) << "delay " << uiDelay;
    }
}

TEST_F(OptionsSettingsTest, TheCombatSpeedStoresItsDelayAndReadsItBack)
{
    struct Case
    {
        float flSpeed;
        UINT32 uiDelay;
    };
    // The delay is (1 - speed) * 5000. As a float 0.8 lies slightly above 0.8, so the product
    // falls just short of 1000 and plain truncation would store 999.
    for (const Case& c : std::vector<Case>{{1.0f, 0}, {0.0f, 5000}, {0.8f, 1000}, {0.5f, 2500}})
    {
        Read();
        GetOptionsSettings().flCombatSpeed = c.flSpeed;
        Write();
        EXPECT_EQ(Copy(gConfig.uiCombatDelay), c.uiDelay) << c.flSpeed;
    }
    gConfig.uiCombatDelay = 1000;
    Read();
    EXPECT_NEAR(GetOptionsSettings().flCombatSpeed, 0.8f, 1e-5f);
}

TEST_F(OptionsSettingsTest, TheCameraChoiceAndTheDifficultyGoToTheirWords)
{
    gConfig.fLockViewHeading = 1;
    gConfig.fSmoothTurning = 1;
    Read();
    EXPECT_EQ(GetOptionsSettings().uiCamera, 1u);
    // Choice 2 shows in fLockViewHeading alone. Choices 0 and 1 both have 1 there and differ in
    // fSmoothTurning.
    GetOptionsSettings().uiCamera = 2;
    Write();
    EXPECT_EQ(Copy(gConfig.fLockViewHeading), 2u);
    EXPECT_EQ(Copy(gConfig.fSmoothTurning), 1u) << "left as it was";
    Read();
    EXPECT_EQ(GetOptionsSettings().uiCamera, 2u);
    GetOptionsSettings().uiCamera = 0;
    GetOptionsSettings().uiDifficulty = 2;
    Write();
    EXPECT_EQ(Copy(gConfig.fLockViewHeading), 1u);
    EXPECT_EQ(Copy(gConfig.fSmoothTurning), 0u);
    EXPECT_EQ(Copy(gConfig.uiDifficulty), 2u);
    EXPECT_EQ(Copy(gStatus.uiDifficulty), 2u);
}

TEST_F(OptionsSettingsTest, TheCombatModeFlipsOnlyWhenItWasChanged)
{
    gConfig.fCombatPause = 1;
    Read();
    Write();
    EXPECT_EQ(Copy(gConfig.fCombatPause), 1);
    GetOptionsSettings().uiCombatMode = 0;
    Write();
    EXPECT_EQ(Copy(gConfig.fCombatPause), 0) << "flipped once";
    // No Read comes between these writes: repeating the flip on a stale comparison would bring
    // back 1.
    Write();
    EXPECT_EQ(Copy(gConfig.fCombatPause), 0) << "and not again";
}

TEST_F(OptionsSettingsTest, ASwitchSlotWritesItsLowByteOnly)
{
    gConfig.fMainScreenSwitch65 = 0;
    gConfig.fSpeechBoxes = 1;
    // 0x33 is neither 0 nor 1, so reducing the slot to a truth value would show.
    gConfig.fMainScreenSwitch67 = 0x33;
    Read();
    EXPECT_EQ(GetOptionsSettings().uiSwitch66, 1u) << "a byte of 1 reads as 1";
    GetOptionsSettings().uiSwitch65 = 0x102; // a check box's 2, with a stray high bit
    Write();
    EXPECT_EQ(Copy(gConfig.fMainScreenSwitch65), 2);
    EXPECT_EQ(Copy(gConfig.fSpeechBoxes), 1) << "untouched, written back as 1";
    EXPECT_EQ(Copy(gConfig.fMainScreenSwitch67), 0x33);
}
} // namespace
