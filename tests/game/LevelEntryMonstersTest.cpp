// What a level's first visit does to its monsters: timers reset, leaders'
// scripts applied again, hit points and stamina rolled from the species.

#include <gtest/gtest.h>

#include "MonsterTestSupport.h"

namespace monsters
{
namespace
{
const Vector3 PLACE{1000.0f, 0.0f, 2000.0f};

TEST_F(MonsterWorld, AFirstVisitClearsEveryGroupsDispositionTimeAndEveryMonstersTimers)
{
    DefineSpecies(1);
    MonsterGroupEntry* pFirst = CreateGroup(1, 2, PLACE, false, false, false);
    MonsterGroupEntry* pSecond = CreateGroup(1, 1, PLACE, false, false, false);
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(pSecond, nullptr);
    // Different nonzero values, so that both groups have something to clear and the second shows
    // that the reset goes past the first group.
    pFirst->uiDispositionTime = 120;
    pSecond->uiDispositionTime = 7;
    for (MonsterInfoEntry* pMonster : {Member(pFirst, 0), Member(pFirst, 1), Member(pSecond, 0)})
    {
        pMonster->ubTimeCounter[0] = 3;
        pMonster->ubTimeCounter[1] = 9;
    }
    const UINT32 uiHP = Member(pFirst, 0)->uiHP;
    ResetGroupTimes();
    // The unary plus hands the macro a copy of the value instead of a reference to the field.
    EXPECT_EQ(+pFirst->uiDispositionTime, 0u);
    EXPECT_EQ(+pSecond->uiDispositionTime, 0u);
    for (MonsterInfoEntry* pMonster : {Member(pFirst, 0), Member(pFirst, 1), Member(pSecond, 0)})
    {
        EXPECT_EQ(pMonster->ubTimeCounter[0], 0);
        EXPECT_EQ(pMonster->ubTimeCounter[1], 0);
    }
    EXPECT_EQ(+Member(pFirst, 0)->uiHP, uiHP) << "nothing else changes";
}

TEST_F(MonsterWorld, OnlyLeadersWithAScriptHaveItAppliedAgainByItsOwnName)
{
    DefineSpecies(1);
    MonsterGroupEntry* pScripted = CreateGroup(1, 2, PLACE, false, false, false);
    MonsterGroupEntry* pPlain = CreateGroup(1, 1, PLACE, false, false, false);
    ASSERT_NE(pScripted, nullptr);
    ASSERT_NE(pPlain, nullptr);
    MonsterInfoEntry* pLeader = MonsterInfoFromID(__LINE__, __FILE__, pScripted->uiLeaderID, true);
    ASSERT_NE(pLeader, nullptr);
    ObjectOf(pLeader).script = "Guard.msf";
    // Either member may be the leader, so the other one is picked by comparison.
    MonsterInfoEntry* pFollower =
        Member(pScripted, 0) == pLeader ? Member(pScripted, 1) : Member(pScripted, 0);
    // A follower with a script of its own would show up as a second call if the reload went by
    // scripts instead of by leaders.
    ObjectOf(pFollower).script = "Patrol.msf";
    // Counted first because the setup may already have logged such calls; the reload must add
    // exactly one.
    const size_t uiBefore = Calls("Objects.MonsterSetScript");
    ReloadLeaderScripts();
    const std::vector<std::string> set = Arguments("Objects.MonsterSetScript");
    // Has to stop the test on failure, because back() on an empty vector is undefined.
    ASSERT_EQ(set.size(), uiBefore + 1) << "the follower and the leader without one get none";
    EXPECT_NE(set.back().find("Guard.msf"), std::string::npos) << set.back();
    EXPECT_EQ(ObjectOf(pLeader).script, "Guard.msf");
    EXPECT_EQ(ObjectOf(pFollower).script, "Patrol.msf");
}

struct RollCase
{
    Dice hitPoints;
    Dice stamina;
    UINT32 uiLowHP, uiHighHP, uiLowStamina, uiHighStamina;
};

TEST_F(MonsterWorld, HitPointsAndStaminaAreRolledFromTheSpeciesDiceForEveryMonster)
{
    // Dice are given as bonus, count and sides, so a roll lies between bonus + count and bonus +
    // count * sides: {5, 2, 6} gives 5 + 2 = 7 up to 5 + 12 = 17. With no dice, as in {20, 0, 0},
    // the bonus is the result.
    const RollCase cases[] = {
        {{20, 0, 0}, {30, 0, 0}, 20, 20, 30, 30}, // bonus only
        {{5, 2, 6}, {0, 3, 4}, 7, 17, 3, 12},     // dice with and without a bonus
        {{0, 1, 1}, {100, 1, 1}, 1, 1, 101, 101}, // one-sided dice
    };
    for (const RollCase& c : cases)
    {
        MonsterDBRecord& species = DefineSpecies(1);
        species.HitPoints = c.hitPoints;
        species.Stamina = c.stamina;
        MonsterGroupEntry* pGroup = CreateGroup(1, 3, PLACE, false, false, false);
        ASSERT_NE(pGroup, nullptr);
        for (INT32 i = 0; i < 3; ++i)
        {
            MonsterInfoEntry* pMonster = Member(pGroup, i);
            // Preset values for the reroll to overwrite: current hit points and stamina must meet
            // the new maximum, and the fatigue level of 3 has to come down to 0.
            pMonster->uiHP = 1;
            pMonster->uiStamina = 1;
            pMonster->uiFatigueLevel = 3;
        }
        RerollMonsterStats();
        for (INT32 i = 0; i < 3; ++i)
        {
            const MonsterInfoEntry* pMonster = Member(pGroup, i);
            EXPECT_GE(+pMonster->uiHPMax, c.uiLowHP);
            EXPECT_LE(+pMonster->uiHPMax, c.uiHighHP);
            EXPECT_EQ(+pMonster->uiHP, +pMonster->uiHPMax) << "current takes the new maximum";
            EXPECT_GE(+pMonster->uiStaminaMax, c.uiLowStamina);
            EXPECT_LE(+pMonster->uiStaminaMax, c.uiHighStamina);
            EXPECT_EQ(+pMonster->uiStamina, +pMonster->uiStaminaMax);
            EXPECT_EQ(+pMonster->uiFatigueLevel, 0u);
            EXPECT_FLOAT_EQ(ObjectOf(pMonster).flScale, pMonster->flSize)
                << "the 3D object takes the new size";
        }
        // The group goes before the next row, which defines species 1 anew with other dice.
        ASSERT_TRUE(RemoveGroupMonsters(pGroup));
    }
}
} // namespace
} // namespace monsters
