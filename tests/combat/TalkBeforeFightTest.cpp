// An NPC whose record asks to talk before a fight holds combat back: a live
// hostile monster in combat bound to it makes one conversation request and
// takes the player's input; combat waits while the conversation is open or
// busy, and once it is over the input comes back and the fight may start.

#include <gtest/gtest.h>

#include "MonsterTestSupport.h"
#include "NPCTestSupport.h"
#include "combat/CombatNeighbours.h"
#include "game/MonsterGroup.h"
#include "game/NPCManager.h"

namespace
{
constexpr UINT32 kTalkFirstSpecies = 6;
constexpr INT32 kTalkFirstNPC = 4;
constexpr UINT32 kTalkFirstNPCs = 10;

class TalkBeforeFight : public monsters::MonsterWorld
{
  protected:
    void SetUp() override
    {
        MonsterWorld::SetUp();
        npcs.Install();
        MonsterDBRecord& species = DefineSpecies(kTalkFirstSpecies);
        species.ubFlags |= MONSTER_FLAG_IS_NPC;
        species.ubNPCIndex = UINT8(kTalkFirstNPC);
        npcs[kTalkFirstNPC].ubCombatFlags[0] = 1;
        npcs.Reset();
        MonsterGroupEntry* pGroup =
            CreateGroup(kTalkFirstSpecies, 1, Vector3{0, 0, 3000}, false, false, false);
        ASSERT_NE(pGroup, nullptr);
        pMonster = Member(pGroup, 0);
        ASSERT_NE(pMonster, nullptr);
        AttachNPCToMonster(kTalkFirstNPC, true, pMonster->uiMonsterID);
        pNode = NPCNodeFromMonsterInfo(pMonster, false);
        ASSERT_NE(pNode, nullptr);
        pMonster->fInCombat = 1;
        pMonster->ubDisposition = DISP_HOSTILE;
        pMonster->uiHP = 10;
        pMonster->uiWorstCondition = 0;
        fakes.conversation.onRequestNPCInteraction =
            [this](NPCNode* pAsked, const PCItem*, INT32, INT32, INT32)
        {
            pRequested = pAsked;
            return fAccepts;
        };
        fakes.conversation.onNPCConversationBusy = [this](INT32) { return fBusy; };
    }
    void TearDown() override
    {
        // A request left pending would hold the next test's fight: with the
        // talk over and nobody asking, the call only releases it.
        gXStatus.fNPCInteractionMode = 0;
        fBusy = false;
        npcs[kTalkFirstNPC].ubCombatFlags[0] = 0;
        TalkBeforeFightRequested();
        DestroyNPCTable();
        MonsterWorld::TearDown();
    }

    gametest::NPCDatabase npcs{kTalkFirstNPCs};
    MonsterInfoEntry* pMonster = nullptr;
    NPCNode* pNode = nullptr;
    NPCNode* pRequested = nullptr;
    bool fAccepts = true;
    bool fBusy = false;
};

TEST_F(TalkBeforeFight, TheRequestHoldsCombatUntilTheConversationIsOverThenGivesTheInputBack)
{
    // Request: the NPC is asked to talk and the input is taken.
    EXPECT_TRUE(TalkBeforeFightRequested());
    EXPECT_EQ(pRequested, pNode);
    EXPECT_EQ(Calls("Conversation.RequestNPCInteraction"), 1u);
    EXPECT_EQ(Calls("Conversation.LockPlayerInput"), 1u);

    // Hold: while the conversation is open, then while it is still busy,
    // combat waits and nothing is asked again.
    gXStatus.fNPCInteractionMode = 1;
    EXPECT_TRUE(TalkBeforeFightRequested());
    gXStatus.fNPCInteractionMode = 0;
    fBusy = true;
    EXPECT_TRUE(TalkBeforeFightRequested());
    EXPECT_EQ(Calls("Conversation.RequestNPCInteraction"), 1u);
    EXPECT_EQ(Calls("Conversation.UnlockPlayerInput"), 0u);

    // Release: the talk is over; the input comes back and the fight goes on.
    fBusy = false;
    EXPECT_FALSE(TalkBeforeFightRequested());
    EXPECT_EQ(Calls("Conversation.UnlockPlayerInput"), 1u);
    EXPECT_EQ(Calls("Conversation.RequestNPCInteraction"), 1u);
}

TEST_F(TalkBeforeFight, NoRequestIsMadeForAMonsterThatCannotOrNeedNotTalk)
{
    struct Case
    {
        const char* zWhat;
        void (*pChange)(MonsterInfoEntry&, NPCDBEntry&);
    };
    const Case cases[] = {
        {"the record does not ask",
         [](MonsterInfoEntry&, NPCDBEntry& db) { db.ubCombatFlags[0] = 0; }},
        {"out of combat", [](MonsterInfoEntry& m, NPCDBEntry&) { m.fInCombat = 0; }},
        {"not hostile", [](MonsterInfoEntry& m, NPCDBEntry&) { m.ubDisposition = DISP_NEUTRAL; }},
        {"dead", [](MonsterInfoEntry& m, NPCDBEntry&) { m.uiHP = 0; }},
        {"unconscious", [](MonsterInfoEntry& m, NPCDBEntry&) { m.uiWorstCondition = 16; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zWhat);
        const MonsterInfoEntry saved = *pMonster;
        const UINT8 ubSavedFlag = npcs[kTalkFirstNPC].ubCombatFlags[0];
        c.pChange(*pMonster, npcs[kTalkFirstNPC]);
        EXPECT_FALSE(TalkBeforeFightRequested());
        EXPECT_EQ(Calls("Conversation.RequestNPCInteraction"), 0u);
        *pMonster = saved;
        npcs[kTalkFirstNPC].ubCombatFlags[0] = ubSavedFlag;
    }
    // A request the conversation refuses leaves the fight to start at once.
    fAccepts = false;
    EXPECT_FALSE(TalkBeforeFightRequested());
    EXPECT_EQ(Calls("Conversation.LockPlayerInput"), 0u);
    fAccepts = true;
    EXPECT_TRUE(TalkBeforeFightRequested()) << "nothing was left pending";
}
} // namespace
