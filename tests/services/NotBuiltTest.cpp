// Not-built routines and the registry: a getter never hands out null, a
// not-built routine answers none and never success, and each name is logged
// once, counted every time and passed to the handler.

#include <gtest/gtest.h>

#include "fixtures/Fixtures.h"
#include "fixtures/NotBuiltFixtures.h"
#include "fixtures/ServiceFakes.h"
#include "services/NotBuilt.h"
#include "services/ServiceRegistry.h"

namespace
{
using fixtures::ExpectNotBuilt;
using fixtures::NotBuiltCall;

// The call counts and the registry are shared by the whole program, so each test starts with both
// empty. Otherwise the exact totals checked below would depend on which tests ran before.
class NotBuiltTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ResetNotBuiltCalls();
        ClearAllServices();
    }
    void TearDown() override { ResetNotBuiltCalls(); }
};

TEST_F(NotBuiltTest, UnregisteredGettersHandOutObjectsThatReportEveryCall)
{
    // Calls matching these patterns are allowed and counted. A call that matches none would throw
    // NotBuiltCall, and a trailing star covers a whole interface.
    ExpectNotBuilt expected({"Combat.*", "Objects.LoadSpellTables", "Interface.*"});
    EXPECT_FALSE(IsCombatServicesRegistered());
    EXPECT_FALSE(GetCombatServices().LoadHitSounds());
    EXPECT_FALSE(GetCombatServices().LoadHitSounds());
    EXPECT_FALSE(GetObjectServices().LoadSpellTables());
    EXPECT_EQ(GetInterfaceServices().GetVideoObjectPalette(484, 0), nullptr);
    EXPECT_EQ(NotBuiltCalls("Combat.LoadHitSounds"), 2u);
    EXPECT_EQ(NotBuiltCalls("Objects.LoadSpellTables"), 1u);
    // Two hit sound calls, one spell table call and one palette call make 4 calls under 3 names.
    // The name list holds each name once, with the first one called at index 0.
    EXPECT_EQ(NotBuiltCallsTotal(), 4u);
    ASSERT_EQ(NotBuiltNameCount(), 3u);
    EXPECT_STREQ(NotBuiltName(0), "Combat.LoadHitSounds");
    EXPECT_EQ(expected.Calls("Combat.LoadHitSounds"), 2u);
}

TEST_F(NotBuiltTest, EachNameIsLoggedOnceHoweverOftenItIsCalled)
{
    fixtures::CapturedDebugOutput debug;
    ExpectNotBuilt expected({"Level.UpdateMusic"});
    for (int i = 0; i < 5; ++i)
        GetLevelServices().UpdateMusic();
    size_t lines = 0;
    // Each comparison adds 0 or 1, so this counts the lines that carry the warning. Five calls
    // must leave one line, though the call count still reaches 5.
    for (const std::string& line : debug.Lines())
        lines += line.find("Level.UpdateMusic: WARNING - not built") != std::string::npos;
    EXPECT_EQ(lines, 1u);
    EXPECT_EQ(NotBuiltCalls("Level.UpdateMusic"), 5u);
}

TEST_F(NotBuiltTest, OutputsOfNotBuiltQueriesAreCleared)
{
    ExpectNotBuilt expected({"World.GetGDCameraPosition", "Combat.GetCharActionTarget"});
    // The values start nonzero so that an output left untouched would show: the sum would be 6 and
    // not 0. The target bytes below are filled with 0xAB for the same reason.
    float position[3] = {1, 2, 3};
    GetWorldServices().GetGDCameraPosition(position);
    EXPECT_EQ(position[0] + position[1] + position[2], 0.0f);
    UINT8 target[CHAR_ACTION_TARGET_SIZE];
    std::fill(std::begin(target), std::end(target), UINT8(0xAB));
    GetCombatServices().GetCharActionTarget(2, target);
    for (UINT8 b : target)
        EXPECT_EQ(b, 0u);
}

TEST_F(NotBuiltTest, TheTestEnvironmentFailsAnUnexpectedNotBuiltCall)
{
    // No ExpectNotBuilt is in place here, so the call throws and the exception carries the
    // routine's full name.
    try
    {
        GetMainScreenServices().MGSTextBoxFreeAll();
        FAIL() << "the not-built call passed";
    }
    catch (const NotBuiltCall& call)
    {
        EXPECT_EQ(call.name, "MainScreen.MGSTextBoxFreeAll");
    }
}

TEST_F(NotBuiltTest, ARegisteredObjectAnswersAndUnregisteringRestoresTheNotBuiltOne)
{
    {
        // The fakes register themselves when constructed and unregister at the closing brace, so
        // the checks after the block see the not-built objects again.
        fixtures::ServiceFakes fakes;
        fakes.combat.onLoadHitSounds = [] { return true; };
        EXPECT_TRUE(IsCombatServicesRegistered());
        EXPECT_TRUE(GetCombatServices().LoadHitSounds());
        // No answer was set for this call, yet it is recorded with its argument and in call order.
        GetLevelServices().SetMusicVolume(90);
        EXPECT_EQ(fakes.log.Entries(),
                  (std::vector<std::string>{"Combat.LoadHitSounds", "Level.SetMusicVolume 90"}));
    }
    EXPECT_FALSE(IsCombatServicesRegistered());
    ExpectNotBuilt expected({"Combat.LoadHitSounds"});
    EXPECT_FALSE(GetCombatServices().LoadHitSounds());
    EXPECT_EQ(NotBuiltCalls("Combat.LoadHitSounds"), 1u);
}

TEST_F(NotBuiltTest, AnInstalledHandlerSeesEveryCallWithItsName)
{
    std::vector<std::string> seen;
    void* pPreviousContext = nullptr;
    // The installed handler takes the place of the one that throws on unexpected calls, which is
    // why this test needs no ExpectNotBuilt. The lambda captures nothing and reaches the vector
    // through the context pointer.
    NotBuiltHandler pPrevious =
        SetNotBuiltHandler([](const char* zName, void* pContext)
                           { static_cast<std::vector<std::string>*>(pContext)->push_back(zName); },
                           &seen, &pPreviousContext);
    GetFrontEndServices().RCSSetDirty(4);
    GetFrontEndServices().RCSSetDirty(4);
    // The old handler and its context go back together before the test ends, since the context
    // points to a local vector that is about to be destroyed.
    SetNotBuiltHandler(pPrevious, pPreviousContext);
    EXPECT_EQ(seen, (std::vector<std::string>{"FrontEnd.RCSSetDirty", "FrontEnd.RCSSetDirty"}));
}
} // namespace
