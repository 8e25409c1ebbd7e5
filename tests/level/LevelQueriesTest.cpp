// What the game rules ask of the level runtime: whether a trigger is firing,
// the box of a trigger's prop, the NPC a trigger talks for, the current
// level's hazard and generator value from its LEVELS.DBS record.

#include "TriggerTestSupport.h"

#include <bit>
#include <limits>

#include "../game/NPCTestSupport.h"
#include "game/GameplayDatabase.h"
#include "level/LevelServicesImpl.h"
#include "level/Levels.h"
#include "level/MonGen.h"
#include "objects/AnimObj.h"

namespace triggertest
{
namespace
{
// Action 56 only finishes: a firing that ran it has the has-fired flag.
constexpr INT16 ACTION_FINISH = 56;

// Holds the level service by value, so the tests call its queries directly instead of through a
// registered service. The NPC and record fixtures below derive from it and add their own data.
class LevelQueriesTest : public TriggerTest
{
  protected:
    LevelServicesImpl m_level;
};

// ---- a trigger's firing ------------------------------------------------------------

TEST_F(LevelQueriesTest, ATriggerRunsFromItsFiringUntilTheLastRecipientIsDone)
{
    Trigger* pFirst = PropTrigger("FIRST", TRIGGER_KIND_SWITCH, ACTION_FINISH);
    Trigger* pSecond = PropTrigger("SECOND", TRIGGER_KIND_SWITCH, ACTION_FINISH);
    Trigger* pThird = PropTrigger("THIRD", TRIGGER_KIND_SWITCH, ACTION_FINISH);
    pFirst->ulFlags |= TF_FIRE_RECIPIENTS;
    // The list is a heap block of 16 bytes: "SECOND,THIRD" takes 12 characters and a terminator,
    // 13 in all. A longer list needs a larger block, since strcpy checks no bounds.
    pFirst->m_pacRecipients = static_cast<char*>(std::malloc(16));
    std::strcpy(pFirst->m_pacRecipients, "SECOND,THIRD");
    // The level callback is a plain function pointer, so its lambda can capture nothing. It
    // reaches the service and the log through these statics, which outlive the test and are
    // therefore set afresh before use.
    static LevelServicesImpl* s_pLevel = nullptr;
    static std::vector<bool> s_seen;
    s_pLevel = &m_level;
    s_seen.clear();
    // Every callback runs inside a firing: the third one's after the
    // second recipient's firing has ended, inside the first's.
    for (Trigger* pTrigger : {pFirst, pSecond, pThird})
        pTrigger->pfnLevelCallback = [](Trigger*)
        {
            s_seen.push_back(s_pLevel->TriggerRunning());
            return true;
        };
    EXPECT_FALSE(m_level.TriggerRunning());
    pFirst->Fire(-1);
    // Comparing the whole vector checks the count as well: a recipient that did not fire would
    // leave fewer than three entries.
    EXPECT_EQ(s_seen, (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(m_level.TriggerRunning());
    // A refused firing ends as well.
    pFirst->ulFlags &= ~TF_ENABLED;
    pFirst->Fire(-1);
    EXPECT_FALSE(m_level.TriggerRunning());
}

// ---- the box of a trigger's prop ---------------------------------------------------

TEST_F(LevelQueriesTest, APropTriggersBoxIsItsPropsBoxAtTheCurrentFrame)
{
    Trigger* pTrigger = PropTrigger("CHEST", TRIGGER_KIND_SWITCH, ACTION_FINISH);
    AnimObj* pao = pTrigger->m_pProp->Rep()->pAnimObj;
    const UINT8 ubFrame = pTrigger->m_pProp->Rep()->ubFrame;
    pao->pfKnownBBoxFrames.assign(TEST_PROP_FRAMES, 0);
    pao->pvecBoundMin.assign(TEST_PROP_FRAMES, Vector3(0, 0, 0));
    pao->pvecBoundMax.assign(TEST_PROP_FRAMES, Vector3(0, 0, 0));
    // Just the current frame is flagged and given a real box. The other frames keep corners of
    // zero, so an answer taken from the wrong frame would fail the comparison.
    pao->pfKnownBBoxFrames[ubFrame] = 1;
    pao->pvecBoundMin[ubFrame] = Vector3(100, -20, 300);
    pao->pvecBoundMax[ubFrame] = Vector3(140, 60, 380);
    float lo[3] = {}, hi[3] = {};
    ASSERT_TRUE(m_level.TriggerPropBounds(pTrigger, lo, hi));
    EXPECT_EQ(std::vector<float>(lo, lo + 3), (std::vector<float>{100, -20, 300}));
    EXPECT_EQ(std::vector<float>(hi, hi + 3), (std::vector<float>{140, 60, 380}));
}

TEST_F(LevelQueriesTest, ATriggerThatNoPropCarriesHasNoBox)
{
    // Made by hand because PropTrigger would attach a prop, and this case needs a trigger that has
    // none.
    auto* pInvisible = new Trigger();
    pInvisible->iKind = TRIGGER_KIND_INVISIBLE;
    pInvisible->m_bRepType = TRIGGER_REP_INVISIBLE;
    pInvisible->pWorld = &m_world;
    m_world.plsTriggers.push_back(pInvisible);
    // A prop without its animated object has no box either.
    Trigger* pBare = PropTrigger("BARE", TRIGGER_KIND_SWITCH, ACTION_FINISH);
    // The pointer is set aside and put back at the end, so that teardown finds the prop as
    // PropTrigger built it.
    AnimObj* pKept = pBare->m_pProp->Rep()->pAnimObj;
    pBare->m_pProp->Rep()->pAnimObj = nullptr;
    // The cast on nullptr is needed: the braced list must deduce a single element type, and a bare
    // nullptr has a type of its own.
    for (Trigger* pTrigger : {pInvisible, pBare, static_cast<Trigger*>(nullptr)})
    {
        // The arrays start at 7 rather than 0 so that a query which cleared its output before
        // failing would be noticed.
        float lo[3] = {7, 7, 7}, hi[3] = {7, 7, 7};
        EXPECT_FALSE(m_level.TriggerPropBounds(pTrigger, lo, hi));
        EXPECT_EQ(lo[0], 7.0f) << "nothing is written";
    }
    pBare->m_pProp->Rep()->pAnimObj = pKept;
}

// ---- an NPC's trigger -------------------------------------------------------------

class NPCTriggerTest : public LevelQueriesTest
{
  protected:
    void SetUp() override
    {
        // The base comes first, then the conversation fakes are hooked: one answers whether a
        // conversation is open, the other records each request and answers with m_fAccepted.
        LevelQueriesTest::SetUp();
        m_npcs.Reset();
        m_fakes.conversation.onIsConversationOpen = [this] { return m_fConversationOpen; };
        m_fakes.conversation.onTryNPCInteraction =
            [this](NPCNode* pNode, const Vector3* pPosition, INT32 iNode, bool fSuppress)
        {
            // Recorded before the answer is given, so a refused request also appears in the list.
            m_asked.push_back(pNode);
            // The pointer belongs to the caller, so the test keeps whether there was one and
            // copies the value during the call.
            m_fPositionGiven = pPosition != nullptr;
            if (pPosition != nullptr)
                m_position = *pPosition;
            EXPECT_EQ(iNode, -1) << "the NPC's own next node";
            EXPECT_FALSE(fSuppress);
            return m_fAccepted;
        };
    }
    // A switch trigger carried by a prop whose own action, when it ran,
    // would set its has-fired flag.
    Trigger* NPCTrigger(INT32 iNPC)
    {
        Trigger* pTrigger = PropTrigger("_SAGE", TRIGGER_KIND_SWITCH, ACTION_FINISH);
        // The binding takes the NPC's table index, not its id, so the id is first looked up
        // through its node.
        m_level.BindTriggerNPC(pTrigger, NPCNodeFromID(UINT32(iNPC))->ubTableIndex);
        return pTrigger;
    }

    gametest::NPCDatabase m_npcs{130};
    std::vector<NPCNode*> m_asked;
    // The defaults describe the plain case, no conversation open and requests accepted, so a test
    // sets just what departs from it.
    bool m_fConversationOpen = false;
    bool m_fAccepted = true;
    bool m_fPositionGiven = false;
    Vector3 m_position{0, 0, 0};
};

TEST_F(NPCTriggerTest, UsingTheTriggerAsksForTheNPCsConversationInsteadOfItsAction)
{
    Trigger* pTrigger = NPCTrigger(5);
    pTrigger->Fire(-1);
    EXPECT_EQ(m_asked, (std::vector<NPCNode*>{NPCNodeFromID(5)}));
    EXPECT_TRUE(gfTriggerUseHandled) << "no no-effect message after the conversation";
    EXPECT_EQ(pTrigger->ulFlags & TF_HAS_FIRED, 0u) << "the trigger's own action did not run";
    EXPECT_FALSE(m_fPositionGiven) << "a click trigger of an ordinary NPC gives no place";
}

TEST_F(NPCTriggerTest, ARefusedOrAlreadyOpenConversationLeavesTheUseUnanswered)
{
    Trigger* pTrigger = NPCTrigger(5);
    m_fConversationOpen = true;
    pTrigger->Fire(-1);
    EXPECT_TRUE(m_asked.empty()) << "no second conversation while one is open";
    m_fConversationOpen = false;
    m_fAccepted = false;
    pTrigger->Fire(-1);
    // The single entry comes from the refused request. The first firing stopped at the open
    // conversation without asking, so the count tells "not asked" from "asked and refused".
    EXPECT_EQ(m_asked.size(), 1u);
    EXPECT_FALSE(gfTriggerUseHandled);
    EXPECT_EQ(pTrigger->ulFlags & TF_HAS_FIRED, 0u);
}

TEST_F(NPCTriggerTest, TheTriggersPlaceGoesWithTheRequestWhenItIsAProximityOneOrNPC123s)
{
    // The flags of a case are added to those PropTrigger already set; fPlace says whether the
    // request must carry the trigger's position.
    struct Case
    {
        INT32 iNPC;
        UINT32 ulFlags;
        bool fPlace;
    };
    const Case cases[] = {
        {5, TF_ACTIVE | TF_HAS_POSITION, true},
        {123, TF_HAS_POSITION, true},
        {123, 0, false}, // without a position there is nothing to give
        {5, TF_HAS_POSITION, false},
    };
    for (const Case& c : cases)
    {
        Trigger* pTrigger = NPCTrigger(c.iNPC);
        pTrigger->ulFlags |= c.ulFlags;
        pTrigger->position = Vector3(10, 20, 30);
        m_fPositionGiven = false;
        pTrigger->Fire(-1);
        ASSERT_FALSE(m_asked.empty());
        // The list keeps growing over the cases, so the newest request is the one to compare.
        EXPECT_EQ(m_asked.back(), NPCNodeFromID(UINT32(c.iNPC)));
        EXPECT_EQ(m_fPositionGiven, c.fPlace) << c.iNPC << " " << c.ulFlags;
        if (c.fPlace)
        {
            // Checked just when a place is expected: otherwise m_position still holds the one from
            // an earlier case.
            EXPECT_EQ(m_position.y, 20.0f);
        }
        pTrigger->ulFlags &= ~TF_FIRED;
    }
}

TEST_F(NPCTriggerTest, ACloneTalksForTheSameNPC)
{
    Trigger* pTrigger = NPCTrigger(7);
    // The clone stays on the stack and off the world's trigger list. The NPC binding has to arrive
    // through copyFields, while the world is set by hand.
    Trigger clone;
    clone.copyFields(*pTrigger);
    clone.pWorld = &m_world;
    clone.Fire(-1);
    EXPECT_EQ(m_asked, (std::vector<NPCNode*>{NPCNodeFromID(7)}));
}

// ---- the level's record ---------------------------------------------------------

class LevelRecordTest : public LevelQueriesTest
{
  protected:
    void SetUp() override
    {
        LevelQueriesTest::SetUp();
        m_records.assign(3, LevelDBRecord{});
        // The global borrows the vector's storage, so m_records must not be resized while a test
        // runs.
        gpLevelDB = m_records.data();
        gXStatus.uiLevelsInDatabase = UINT32(m_records.size());
    }
    void TearDown() override
    {
        // The pointer would outlive the fixture's vector, so it is dropped together with the
        // count.
        gpLevelDB = nullptr;
        gXStatus.uiLevelsInDatabase = 0;
        LevelQueriesTest::TearDown();
    }
    // Writes both fields at their byte offsets in little-endian order. iLevel must be 0 to 2,
    // because the index is not checked.
    void Put(INT32 iLevel, UINT32 uiHazard, float flGenerator)
    {
        UINT8* p = m_records[size_t(iLevel)].ubData;
        PutLE32(p + LEVEL_DB_HAZARD_OFFSET, uiHazard);
        // The float is stored by its bits, 0.5f as 0x3F000000, which lets infinity and NaN reach
        // the record unchanged.
        PutLE32(p + LEVEL_DB_GENERATOR_VALUE_OFFSET, std::bit_cast<UINT32>(flGenerator));
    }
    std::vector<LevelDBRecord> m_records;
};

TEST_F(LevelRecordTest, TheHazardAndGeneratorValueAreTheCurrentLevelsOwn)
{
    Put(0, 0, 4.0f);
    Put(1, 1, 0.5f);
    // 0x100 has a zero low byte, so a hazard read as one byte instead of the full 32-bit field
    // would wrongly come out false.
    Put(2, 0x100, 0.0f);
    struct Case
    {
        INT32 iLevel;
        bool fHazard;
        float flGenerator;
    };
    const Case cases[] = {
        {0, false, 4.0f},  {1, true, 0.5f},
        {2, true, 0.0f},   {3, false, 0.0f}, // past the records of the database
        {-1, false, 0.0f},                   // no level loaded
    };
    for (const Case& c : cases)
    {
        gStatus.iCurrentLevel = c.iLevel;
        EXPECT_EQ(m_level.CurrentLevelHasHazard(), c.fHazard) << c.iLevel;
        EXPECT_EQ(m_level.CurrentLevelGeneratorValue(), c.flGenerator) << c.iLevel;
    }
    // The generator limits before them are not touched by them.
    gStatus.iCurrentLevel = 1;
    // Level 1 has both fields filled while the rest of its record is zero. A limit other than 0
    // would mean that the offsets overlap.
    LevelGeneratorLimits limits;
    ASSERT_TRUE(CurrentLevelGeneratorLimits(&limits));
    EXPECT_EQ(limits.iCapMax, 0);
    EXPECT_EQ(limits.iLifetime, 0);
}

TEST_F(LevelRecordTest, AGeneratorValueThatIsNoPositiveNumberCountsAsNone)
{
    gStatus.iCurrentLevel = 0;
    // The three values need different checks: -2 and NaN both fail a "greater than zero"
    // comparison, but infinity passes it and has to be caught separately.
    for (float flBad :
         {-2.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
    {
        Put(0, 0, flBad);
        EXPECT_EQ(m_level.CurrentLevelGeneratorValue(), 0.0f) << flBad;
    }
    // The record count stays at 3 here, so the answer must come from checking the pointer and not
    // from the count alone.
    gpLevelDB = nullptr;
    EXPECT_FALSE(m_level.CurrentLevelHasHazard()) << "no database loaded";
    EXPECT_EQ(m_level.CurrentLevelGeneratorValue(), 0.0f);
}

} // namespace
} // namespace triggertest
