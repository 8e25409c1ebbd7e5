// The story's scenes with nothing of their world present: no level, no
// monster groups, no NPCs, no named points. Each scene then does nothing,
// leaves the queue and never reports itself unbuilt; types past the table are
// dropped.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fixtures/Fixtures.h"
#include "fixtures/NotBuiltFixtures.h"
#include "game/GameplayInit.h"
#include "game/NPCScriptingFacts.h"
#include "npc/NPCInteraction.h"
#include "npc/NPCScripting.h"
#include "npc/StoryEvents.h"
#include "world/PartyMovement.h"

namespace
{
// The subscreen and the quote manager are the conversation's own later
// work; every other neighbour must not be reached.
bool IsStorySceneNeighbour(const std::string& name)
{
    return name.rfind("Conversation.", 0) == 0 && name.find("StoryEvent") == std::string::npos;
}

class EmptyWorldScenes : public ::testing::TestWithParam<UINT32>
{
  protected:
    void SetUp() override
    {
        ClearNPCScriptState();
        ClearNPCInteractionState();
        std::memset(gubFacts, 0, sizeof(gubFacts));
        ResumePartyMovement();
    }

    void TearDown() override
    {
        ClearNPCScriptState();
        ClearNPCInteractionState();
        ResumePartyMovement();
    }

    fixtures::FakeClock m_clock;
    fixtures::CapturedDebugOutput m_debug;
    fixtures::ExpectNotBuilt m_neighbours{IsStorySceneNeighbour};
};

TEST_P(EmptyWorldScenes, TheSceneLeavesTheQueueAndTouchesNothingMissing)
{
    QueueScriptCommand(GetParam(), 0);
    m_clock.Advance(100);
    UpdateConversationFrame();
    EXPECT_TRUE(StoryQueueEmpty());
    EXPECT_FALSE(CharacterChoiceOpen());
}

// The scenes of monsters, points, triggers and NPCs (those that do not
// lock the player's input: that needs the screen's cursor), the ascension
// level's routines, and types beyond the table.
INSTANTIATE_TEST_SUITE_P(StoryScenes, EmptyWorldScenes,
                         ::testing::Values(10u, 11u, 12u, 19u, 32u, 42u, 45u, 47u, 50u, 51u, 52u,
                                           67u, 200u));

TEST(StorySceneChoice, APickWithNoChoiceOpenChangesNoFact)
{
    fixtures::CapturedDebugOutput debug;
    ClearNPCScriptState();
    std::memset(gubFacts, 0, sizeof(gubFacts));
    gubFacts[551] = 1;
    EndCharacterChoice(0);
    EXPECT_EQ(gubFacts[551], 1);
    EXPECT_FALSE(CharacterChoiceOpen());
}
} // namespace
