// The registry holds only what is registered: a getter of an interface that
// nobody registered stops the program with a fatal error naming the
// interface, unless the missing-service handler answers the call (as the test
// programs' stand-ins do, failing the test that made a call it does not
// expect).

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>

#include "fixtures/NotBuiltFixtures.h"
#include "fixtures/ServiceFakes.h"
#include "platform/Fatal.h"
#include "services/ServiceRegistry.h"

namespace
{
using fixtures::ExpectNotBuilt;
using fixtures::NotBuiltCall;

// A type of its own lets the tests catch the fatal error alone; any other exception still fails
// them.
struct FatalStop : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// The shipped program's registry: no stand-ins, and a fatal error throws.
class ShippedRegistry : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_pPreviousFatal = SetFatalErrorHandler([](const char* zText) { throw FatalStop(zText); });
        m_pPreviousMissing = SetMissingServiceHandler(nullptr);
    }
    void TearDown() override
    {
        SetMissingServiceHandler(m_pPreviousMissing);
        SetFatalErrorHandler(m_pPreviousFatal);
    }

    FatalErrorHandler m_pPreviousFatal = nullptr;
    MissingServiceHandler m_pPreviousMissing = nullptr;
};

TEST_F(ShippedRegistry, AGetterOfAnUnregisteredInterfaceStopsTheProgramNamingIt)
{
    struct Case
    {
        const char* zInterface;
        // The getters return different types, so each is wrapped in a lambda that drops the
        // result. As the lambdas capture nothing, they convert to this one pointer type.
        void (*pGet)();
    };
    const Case CASES[] = {
        {"CombatServices", [] { GetCombatServices(); }},
        {"RenderServices", [] { GetRenderServices(); }},
        {"DevToolsServices", [] { GetDevToolsServices(); }},
    };
    for (const Case& c : CASES)
    {
        try
        {
            // Reaching the next line means that the getter returned, which counts as a failure.
            // ADD_FAILURE lets the loop go on to the remaining interfaces.
            c.pGet();
            ADD_FAILURE() << c.zInterface << " was handed out unregistered";
        }
        catch (const FatalStop& stop)
        {
            EXPECT_NE(std::string(stop.what()).find(c.zInterface), std::string::npos)
                << stop.what();
        }
    }
}

TEST_F(ShippedRegistry, ARegisteredObjectIsHandedOutAndUnregisteringTakesItBack)
{
    // Declared before the services object that writes to it, so it is destroyed after that object.
    fixtures::ServiceLog log;
    fixtures::RecordingLevelServices level{log};
    SetLevelServices(&level);
    EXPECT_TRUE(IsLevelServicesRegistered());
    GetLevelServices().SetMusicVolume(90);
    EXPECT_EQ(log.Entries(), std::vector<std::string>{"Level.SetMusicVolume 90"});
    // The registry was given the address of a local object, so it has to be taken back before the
    // object goes out of scope. The getter then fails as it did before the registration.
    SetLevelServices(nullptr);
    EXPECT_FALSE(IsLevelServicesRegistered());
    EXPECT_THROW(GetLevelServices(), FatalStop);
}

TEST_F(ShippedRegistry, TheFirstUnregisteredInterfaceIsNamedUntilAllAreRegistered)
{
    ClearAllServices();
    // With nothing registered, the answer is the first interface in the registry's own order.
    EXPECT_STREQ(FirstUnregisteredService(), "RenderServices");
    {
        // The fakes fill every interface, so there is no name left to give. Taking a single one
        // out again makes that one the answer, wherever it stands in the order.
        fixtures::ServiceFakes fakes;
        EXPECT_EQ(FirstUnregisteredService(), nullptr);
        SetCompilerServices(nullptr);
        EXPECT_STREQ(FirstUnregisteredService(), "CompilerServices");
    }
    // The fakes have gone out of scope and unregistered themselves, so the search stops at the
    // first interface again.
    EXPECT_STREQ(FirstUnregisteredService(), "RenderServices");
}

// ---- the test programs' stand-ins

TEST(ServiceStandIns, AnExpectedCallOfAnUnregisteredInterfaceAnswersNoneAndIsCounted)
{
    // These tests have no fixture, so each clears the registry itself. This one also resets the
    // call counts, because it checks exact totals.
    ClearAllServices();
    fixtures::ResetNotBuiltCalls();
    ExpectNotBuilt expected({"Combat.*", "Objects.LoadSpellTables"});
    EXPECT_FALSE(IsCombatServicesRegistered()) << "a stand-in is never registered";
    EXPECT_FALSE(GetCombatServices().LoadHitSounds());
    EXPECT_FALSE(GetCombatServices().LoadHitSounds());
    EXPECT_FALSE(GetObjectServices().LoadSpellTables());
    EXPECT_FALSE(IsCombatServicesRegistered());
    // The same calls are counted in two places: by the expectation object and by the shared
    // counters. Two hit sound calls and one spell table call make the total of 3.
    EXPECT_EQ(expected.Calls("Combat.LoadHitSounds"), 2u);
    EXPECT_EQ(fixtures::NotBuiltCalls("Objects.LoadSpellTables"), 1u);
    EXPECT_EQ(fixtures::NotBuiltCallsTotal(), 3u);
}

TEST(ServiceStandIns, OutputsOfAnUnansweredQueryAreCleared)
{
    ClearAllServices();
    ExpectNotBuilt expected({"World.GetGDCameraPosition", "Combat.GetCharActionTarget"});
    float position[3] = {1, 2, 3};
    GetWorldServices().GetGDCameraPosition(position);
    EXPECT_EQ(position[0] + position[1] + position[2], 0.0f);
    UINT8 target[CHAR_ACTION_TARGET_SIZE];
    std::fill(std::begin(target), std::end(target), UINT8(0xAB));
    GetCombatServices().GetCharActionTarget(2, target);
    for (UINT8 b : target)
        EXPECT_EQ(b, 0u);
}

TEST(ServiceStandIns, AnUnexpectedCallFailsTheTestWithTheRoutinesName)
{
    ClearAllServices();
    try
    {
        GetMainScreenServices().MGSTextBoxFreeAll();
        FAIL() << "the call passed";
    }
    catch (const NotBuiltCall& call)
    {
        EXPECT_EQ(call.name, "MainScreen.MGSTextBoxFreeAll");
    }
}
} // namespace
