// The rules of the lock and trap panels that stand apart from their
// controls: the chances of picking, forcing, inspecting and disarming, the
// trap types' tables, the type a trap level draws, and the strength and the
// targets of a sprung trap's spell.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "fixtures/Fixtures.h"
#include "game/CharacterRecord.h"
#include "game/GameplayInit.h"
#include "mainscreen/MGSLockPanel.h"
#include "mainscreen/MGSTrapPanel.h"
#include "mainscreen/MGSTrapTypes.h"
#include "platform/Clock.h"

namespace
{
// The generator value that makes Random(n) answer v.
INT32 RandFor(UINT32 v, UINT32 n)
{
    // Rounds up to the smallest r for which r * n reaches v * GAME_RAND_MAX. If the maximum were
    // 100, v = 2 and n = 3 would give 202 / 3 = 67, and 67 * 3 / 100 is 2; rounding down to 66
    // would give 1.
    return static_cast<INT32>((v * GAME_RAND_MAX + n - 1) / n);
}

TEST(LockRules, APinStaysUpBySkillAndDifficultyNeverBelowNothing)
{
    struct Case
    {
        INT32 iSkill, iDifficulty, iChance;
    };
    // Each difficulty step costs 5 points, with difficulty 1 as the neutral one: 10 - 5 = 5 at
    // difficulty 2 and 0 + 5 = 5 at difficulty 0. The result stops at 0 but has no cap at 100, as
    // the 105 shows.
    const Case cases[] = {{10, 2, 5}, {0, 2, 0}, {0, 0, 5}, {95, 1, 95}, {100, 0, 105}};
    for (const Case& c : cases)
        EXPECT_EQ(LockPinStayChance(c.iSkill, c.iDifficulty), c.iChance)
            << c.iSkill << " at difficulty " << c.iDifficulty;
}

TEST(LockRules, ForcingHalvesPerPinAndDifficultyBetweenTheTwoBounds)
{
    struct Case
    {
        INT32 iAttribute, iDifficulty, iPins, iChance;
    };
    // The chance starts from the attribute less 50. Pins + difficulty - 1, held between 2 and 8,
    // gives the halvings once 2 is taken off. For {100, 0, 5} that is 5 + 0 - 1 = 4, so two
    // halvings, and 50 / 4 truncates to 12.
    const Case cases[] = {
        {51, 1, 8, 0},   // 1 / 64
        {114, 1, 8, 1},  // 64 / 64
        {100, 0, 2, 50}, // clamp(1) = 2: no halving
        {100, 0, 3, 50}, // 2: none
        {100, 0, 5, 12}, // 4: a quarter
        {150, 2, 8, 1},  // clamp(9) = 8: 100 / 64
    };
    for (const Case& c : cases)
        EXPECT_EQ(LockForceChance(c.iAttribute, c.iDifficulty, c.iPins), c.iChance)
            << c.iAttribute << " " << c.iDifficulty << " " << c.iPins;
}

TEST(LockRules, TheSpellTableAndTheRaisedPositionsHoldTheirEndsForValuesOutside)
{
    EXPECT_EQ(LockSpellPinChance(0), 0);
    EXPECT_EQ(LockSpellPinChance(7), 602);
    // An index past the end answers like index 7, and a negative one like index 0, so neither
    // reads outside the table.
    EXPECT_EQ(LockSpellPinChance(12), 602);
    EXPECT_EQ(LockSpellPinChance(-1), 0);
    EXPECT_EQ(LockRaisedPosition(0), 10);
    EXPECT_EQ(LockRaisedPosition(3), 28);
    EXPECT_EQ(LockRaisedPosition(9), 28);
}

TEST(TrapRules, TheWorkChanceFollowsSkillKnockLevelAndDifficultyWithin0And99)
{
    struct Case
    {
        const char* zWhat;
        INT32 iSkill, iKnock, iLevel, iDifficulty;
        bool fDisarm;
        INT32 iChance;
    };
    // The level counts as 10 * level + 10, from 10 at level 0 to 110 at level 10 and above. Skill
    // plus knock bonus less that figure is scaled by 3 / 2 and added to 100, or to 110 at easy.
    // Skill 50 on level 3 gives (50 - 40) * 3 / 2 + 100 = 115, cut to 99. In the last case (1 -
    // 50) * 3 / 2 is -73 and not -74, hence 27.
    const Case cases[] = {
        {"skill 50 on level 3 at normal", 50, 0, 3, 1, false, 99},
        {"skill 0 on level 10 at hard", 0, 0, 10, 2, false, 0},
        // (-1 - 10) * 3 / 2 rounds toward zero: -16 + 110.
        {"no skill on level 0 at easy", -1, 0, 0, 0, false, 94},
        // (20 + 18 - 80) * 3 / 2 + 100.
        {"knock 3 adds 18 to an inspection", 20, 3, 7, 1, false, 37},
        // (20 + 12 - 80) * 3 / 2 + 100.
        {"knock 3 adds 12 to a disarm", 20, 3, 7, 1, true, 28},
        {"a negative level counts as 0", 0, 0, -4, 1, false, 85},
        {"levels above the table take its last row", 100, 0, 14, 0, false, 95},
        {"odd halves round toward zero", 1, 0, 4, 1, false, 27},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrapWorkChance(c.iSkill, c.iKnock, c.iLevel, c.iDifficulty, c.fDisarm), c.iChance)
            << c.zWhat;
}

TEST(TrapTypes, TheDeviceTableNamesTwoOrThreeDevicesPerTypeAndNothingOutside)
{
    // Indexed by trap type, so it needs a row for each of the TRAP_TYPE_COUNT types. The loops try
    // every type with every device, which catches an extra device as well as a missing one.
    const std::vector<std::vector<INT32>> devices = {
        {1, 5},    {1, 3},    {2, 5},    {4, 5},    {2, 3, 7}, {0, 1, 4}, {2, 4, 6}, {0, 3, 5},
        {2, 3, 4}, {0, 5, 7}, {1, 2, 7}, {2, 3, 6}, {1, 4, 6}, {1, 5, 6}, {0, 5, 6}};
    for (INT32 t = 0; t < TRAP_TYPE_COUNT; ++t)
        for (INT32 d = 0; d < TRAP_DEVICE_COUNT; ++d)
        {
            const bool fListed =
                std::find(devices[t].begin(), devices[t].end(), d) != devices[t].end();
            EXPECT_EQ(TrapHasDevice(t, d), fListed) << "type " << t << " device " << d;
        }
    // Device 1 belongs to type 0, so if a type of -1 were clamped to 0 this would answer true.
    // Types outside the table must be refused.
    EXPECT_FALSE(TrapHasDevice(-1, 1));
    EXPECT_FALSE(TrapHasDevice(15, 1));
    EXPECT_FALSE(TrapHasDevice(0, 8));
    EXPECT_EQ(TrapNameText(14), 1360);
    EXPECT_EQ(TrapSpell(3), 24);
    EXPECT_EQ(TrapDifficulty(3), 40);
    // The difficulty lookup, unlike the device lookup, takes a level past its end as the last row.
    EXPECT_EQ(TrapDifficulty(25), 110);
}

// Over levels 1 to 20 every draw ends on a type whose lowest level lies
// within the four below the level (levels past the table as the top one),
// and every such type turns up.
TEST(TrapTypes, ATrapLevelDrawsOnlyTypesOfItsRangeAndEveryOneOfThem)
{
    // A fixed seed makes the draws repeat from run to run, so the check that every type turns up
    // can't fail by chance.
    GameSeedRand(74);
    for (INT32 iLevel = 1; iLevel <= 20; ++iLevel)
    {
        // Level 20 is treated as 11 and so allows types whose lowest level is 7 to 11. At level 3
        // the lower bound is -1 and shuts nothing out.
        const INT32 L = std::min(iLevel, 11);
        std::set<INT32> wanted;
        for (INT32 t = 0; t < TRAP_TYPE_COUNT; ++t)
            if (TrapLowestLevel(t) <= L && TrapLowestLevel(t) >= L - 4)
                wanted.insert(t);
        // With no type in range, the checks on the draws below would have nothing valid to compare
        // with.
        ASSERT_FALSE(wanted.empty()) << "level " << iLevel;
        std::set<INT32> seen;
        for (INT32 i = 0; i < 400; ++i)
        {
            const INT32 iType = ChooseTrapTypeForLevel(iLevel);
            ASSERT_TRUE(wanted.count(iType)) << "level " << iLevel << " drew " << iType;
            seen.insert(iType);
        }
        // Membership was checked draw by draw; equality adds that no type in range was left out in
        // 400 draws.
        EXPECT_EQ(seen, wanted) << "level " << iLevel;
    }
    for (INT32 i = 0; i < 50; ++i)
        EXPECT_LT(ChooseTrapTypeForLevel(-3), 2) << "levels below 1 as level 1";
}

TEST(TrapTypes, ALevelOneTrapIsOfTypeZeroOrOne)
{
    GameSeedRand(3);
    for (INT32 i = 0; i < 100; ++i)
        EXPECT_LT(ChooseTrapTypeForLevel(1), 2);
}

TEST(TrapSpring, StrengthGrowsWithTheLevelAboveTheTypeAndIsCappedAtSeven)
{
    INT32 iPower = 0, iTargets = 0;
    {
        // Each case has its own block, so its scripted generator is gone before the next one is
        // made and Drawn counts this call alone.
        fixtures::ScriptedRandom random;
        TrapSpringStrength(1, 0, &iPower, &iTargets);
        EXPECT_EQ(iPower, 4);
        EXPECT_EQ(iTargets, 1);
        EXPECT_EQ(random.Drawn(), 0u) << "a level-1 trap draws nothing";
    }
    {
        fixtures::ScriptedRandom random;
        TrapSpringStrength(3, 4, &iPower, &iTargets);
        EXPECT_EQ(iPower, 4) << "a type whose lowest level is the trap's";
        EXPECT_EQ(iTargets, 3);
    }
    {
        // Level 7 of type 0 reaches power 10: seven plus up to two more
        // targets, less up to two.
        fixtures::ScriptedRandom random({RandFor(2, 3), RandFor(2, 3)});
        // Power is 4 plus the levels above the type's lowest: 4 + 7 - 1 = 10, which is capped at
        // 7. The 3 in excess set the range of both draws, 0 to 2. Each is scripted to answer 2, so
        // one takes away what the other adds and 7 targets remain.
        TrapSpringStrength(7, 0, &iPower, &iTargets);
        EXPECT_EQ(iPower, 7);
        EXPECT_EQ(iTargets, 7 - 2 + 2);
    }
    {
        fixtures::ScriptedRandom random;
        TrapSpringStrength(12, 0, &iPower, &iTargets);
        EXPECT_EQ(iPower, 7) << "levels above 7 count as 7";
        // The target count starts from the capped level too; counted from 12 it would come out
        // higher than 7.
        EXPECT_EQ(iTargets, 7);
    }
}

// Empties all eight party slots before and after each test, so the only possible targets are the
// members a test places itself.
class TrapTargets : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(AllocateStatusChars(&gStatus));
        for (INT32 s = 0; s < 8; ++s)
            gStatus.XChar[s].fOccupied = 0;
    }
    void TearDown() override
    {
        for (INT32 s = 0; s < 8; ++s)
            gStatus.XChar[s].fOccupied = 0;
        gStatus.iSelectedCharacter = 0;
    }
    static void Member(INT32 iSlot, UINT32 uiHP, UINT32 uiWorst = 0)
    {
        gStatus.XChar[iSlot].fOccupied = 1;
        PCRecord& pc = gStatus.Char[iSlot];
        // Blanking comes first, since it would otherwise wipe the hit points and condition set
        // after it.
        InitBlankCharacter(&pc);
        pc.uiHP = uiHP;
        pc.uiWorstCondition = uiWorst;
    }
};

TEST_F(TrapTargets, TheSelectedLivingMemberIsNeverDroppedFromTheTargets)
{
    // Five living members for two places, so three must be dropped on every call and the selected
    // one is at risk each time.
    for (INT32 s : {0, 2, 3, 5, 6})
        Member(s, 10);
    Member(1, 0);      // down
    Member(4, 10, 18); // gone
    gStatus.iSelectedCharacter = 5;
    GameSeedRand(11);
    for (INT32 i = 0; i < 200; ++i)
    {
        INT32 aiSlots[8] = {};
        INT32 iCount = 0;
        TrapTargetSlots(2, aiSlots, &iCount);
        // Fatal, because the checks below read the first two entries and loop up to iCount.
        ASSERT_EQ(iCount, 2);
        EXPECT_TRUE(aiSlots[0] == 5 || aiSlots[1] == 5);
        // Strictly less, so this also rules out the same slot being taken twice.
        EXPECT_LT(aiSlots[0], aiSlots[1]) << "slot order";
        for (INT32 k = 0; k < iCount; ++k)
            EXPECT_TRUE(aiSlots[k] != 1 && aiSlots[k] != 4) << "only the living";
    }
}

TEST_F(TrapTargets, MoreTargetsThanMembersTakesEveryLivingOneAndNoneLeavesNone)
{
    Member(0, 10);
    Member(3, 10);
    INT32 aiSlots[8] = {};
    INT32 iCount = 0;
    // Asks for more targets than there are party slots; the count must come back as the two living
    // members, not as 9.
    TrapTargetSlots(9, aiSlots, &iCount);
    ASSERT_EQ(iCount, 2);
    EXPECT_EQ(aiSlots[0], 0);
    EXPECT_EQ(aiSlots[1], 3);
    // Both members still occupy their slots, so it is the hit points alone that rule them out.
    // iCount holds 2 from the call before and must be written back to 0.
    gStatus.Char[0].uiHP = gStatus.Char[3].uiHP = 0;
    TrapTargetSlots(2, aiSlots, &iCount);
    EXPECT_EQ(iCount, 0);
}
} // namespace
