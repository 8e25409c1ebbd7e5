// Weapon attacks of party members: the chance terms with difficulty scaling
// after them, attack modes, fumble chances, armour classes and blocks, and a
// close swing against a goblin of the fight fixture with scripted dice.

#include <gtest/gtest.h>

#include <tuple>

#include "combat/Attacks.h"
#include "combat/Combat.h"
#include "combat/CombatActions.h"
#include "fixtures/Fixtures.h"
#include "game/GameplayMods.h"
#include "platform/Clock.h"

#include "CombatFightFixture.h"

namespace
{
using namespace combattest;

constexpr INT32 FIGHTER = 2;

// The rand() value that makes Random(uiRange) give uiResult.
INT32 Draw(UINT32 uiResult, UINT32 uiRange)
{
    return INT32((uiResult * UINT32(GAME_RAND_MAX) + uiRange - 1) / uiRange);
}

class Attacks : public CombatFight
{
  protected:
    void SetUp() override
    {
        CombatFight::SetUp();
        m_savedDifficulty = gConfig.uiDifficulty;
        gConfig.uiDifficulty = 1;
        ASSERT_TRUE(InitCombat(true));
        pSpecies = MonsterDBFromInfo(foes[0]);
        ASSERT_NE(pSpecies, nullptr);
        pSpecies->bNaturalAC = 2; // armour class 8
        pSpecies->ubFlags = 0;
        for (UINT32 i = 0; i < 4; ++i)
            foes[0]->ubAttribute[i] = 30;
        PCRecord& pc = Fighter();
        for (UINT32 a : {1u, 4u, 5u, 6u})
            pc.Attribute[a].uiCurrent = 50;
        HandRecord& hand = pc.Hand[0];
        hand.fCanAttack = 1;
        hand.uiHolds = HOLDS_NOTHING;
        hand.iToHitBase = 40;
        hand.iToHitBonus = 2;
        hand.uiAttacks = 1;
        hand.uiSwings = 1;
        hand.usAttackModes = 1;
        pc.TotalMods.ubMod[MOD_TO_HIT] = 3;
        monster.iType = TARGET_TYPE_MONSTER;
        monster.iMonsterID = INT32(foes[0]->uiMonsterID);
        CharOrderRecords(FIGHTER)->current = CharOrder{ORDER_ATTACK, -1, {}, monster};
    }

    void TearDown() override
    {
        gConfig.uiDifficulty = m_savedDifficulty;
        CombatFight::TearDown();
    }

    static PCRecord& Fighter() { return gStatus.Char[FIGHTER]; }

    MonsterDBRecord* pSpecies = nullptr;
    Target monster;

  private:
    UINT32 m_savedDifficulty = 1;
};

// Base 40 + 5 x 2 + 5 x 3 = 65, thrust -10, armour class 8 x 5 = -40, the
// attribute difference (200 - 120) / 10 = 8: 23 before fatigue, flank and
// difficulty.
TEST_F(Attacks, TheToHitChanceSumsItsTermsThenScalesForDifficulty)
{
    struct Case
    {
        UINT32 uiDifficulty;
        UINT32 uiFatigue;
        INT32 iWeaponSkill;
        UINT8 fBehind;
        INT32 iExpected;
    };
    const Case cases[] = {
        {1, 0, 0, 0, 23}, {1, 2, 0, 0, 13}, {1, 2, 7, 0, 18},  {1, 0, 0, 1, 33},
        {0, 0, 0, 0, 32}, {2, 2, 0, 0, 7},  {0, 4, 0, 0, -23},
    };
    for (const Case& c : cases)
    {
        gConfig.uiDifficulty = c.uiDifficulty;
        Fighter().uiFatigueLevel = c.uiFatigue;
        Fighter().Hand[0].iWeaponSkill = c.iWeaponSkill;
        gpCombat->fAttackFromBehind = c.fBehind;
        EXPECT_EQ(CalcCharToHit(FIGHTER, 0, 1, false), c.iExpected)
            << c.uiDifficulty << " " << c.uiFatigue << " " << c.iWeaponSkill << " "
            << int(c.fBehind);
    }
    gpCombat->fAttackFromBehind = 0;
    gConfig.uiDifficulty = 1;
    Fighter().uiFatigueLevel = 0;
    EXPECT_EQ(CalcCharToHit(FIGHTER, 0, 1, true), 55) << "no target terms";
}

TEST_F(Attacks, DifficultyScalesMembersAndMonstersBySide)
{
    struct Case
    {
        UINT32 uiDifficulty;
        INT32 iValue;
        INT32 iMember;
        INT32 iHostile;
        INT32 iFriendly;
    };
    const Case cases[] = {
        {0, 50, 70, 30, 70}, {2, 50, 30, 70, 30}, {1, 50, 50, 50, 50},
        {0, -7, -9, -4, -9}, {2, -7, -4, -9, -4}, {0, 99, 138, 59, 138},
    };
    MonsterInfoEntry* pMonster = foes[0];
    for (const Case& c : cases)
    {
        gConfig.uiDifficulty = c.uiDifficulty;
        INT32 iMember = c.iValue;
        DifficultyScale(FIGHTER, &iMember);
        EXPECT_EQ(iMember, c.iMember) << c.uiDifficulty << " " << c.iValue;
        for (const auto& [ubDisposition, iExpected] :
             {std::pair{DISP_HOSTILE, c.iHostile}, std::pair{DISP_FRIENDLY, c.iFriendly},
              std::pair{UINT8(0), c.iValue}})
        {
            pMonster->ubDisposition = ubDisposition;
            INT32 iValue = c.iValue;
            MonsterDifficultyScale(pMonster, &iValue);
            EXPECT_EQ(iValue, iExpected)
                << c.uiDifficulty << " " << c.iValue << " disposition " << int(ubDisposition);
        }
    }
    // A monster turned against its own side is scaled by its group's stand.
    gConfig.uiDifficulty = 0;
    pMonster->ubDisposition = DISP_FRIENDLY;
    pMonster->uiCondition[COND_TURNED] = 3;
    pGroup->ubDisposition = DISP_HOSTILE;
    INT32 iValue = 50;
    MonsterDifficultyScale(pMonster, &iValue);
    EXPECT_EQ(iValue, 30);
    pMonster->uiCondition[COND_TURNED] = 0;
    pMonster->ubDisposition = DISP_HOSTILE;
}

TEST_F(Attacks, LocationArmourCountsTheModifiersTwice)
{
    MonsterInfoEntry* pMonster = foes[0];
    pMonster->bMods.ubMod[MOD_ARMOR_A] = 1;
    pSpecies->bDamageModifier[0] = 1;
    pSpecies->bLocationAC[2] = 3;
    EXPECT_EQ(CalcTargetArmourClass(&monster, 0), 9);
    // 9 + (2 - 1 - 3) + 1.
    EXPECT_EQ(CalcLocationArmourClass(&monster, 0, 2), 8);
    pMonster->bMods.ubMod[MOD_ARMOR_A] = 0;

    // A helpless monster drops to -5, unless its armour is already lower.
    pMonster->bMods.ubMod[MOD_HELPLESS] = 1;
    EXPECT_EQ(CalcTargetArmourClass(&monster, 0), -5);
    pSpecies->bNaturalAC = 20;
    EXPECT_EQ(CalcTargetArmourClass(&monster, 0), -10);
    pMonster->bMods.ubMod[MOD_HELPLESS] = 0;

    Target member;
    member.iType = TARGET_TYPE_CHAR;
    member.iChar = 3;
    PCRecord& pc = gStatus.Char[3];
    pc.iArmorClass = 6;
    pc.iLocationAC[1] = 9;
    pc.iACComponent[1] = 1; // attribute 5
    pc.iACComponent[3] = 2; // shield
    EXPECT_EQ(CalcLocationArmourClass(&member, 0, 1), 9);
    // From behind neither the attribute nor the shield counts, twice over.
    gpCombat->fAttackFromBehind = 1;
    EXPECT_EQ(CalcTargetArmourClass(&member, 0), 3);
    EXPECT_EQ(CalcLocationArmourClass(&member, 0, 1), 3);
    gpCombat->fAttackFromBehind = 0;
}

TEST_F(Attacks, AShieldBlocksNarrowMissesOnlyFromTheFront)
{
    Target member;
    member.iType = TARGET_TYPE_CHAR;
    member.iChar = 3;
    gStatus.Char[3].iACComponent[3] = 2; // blocks misses by up to 10
    EXPECT_TRUE(BlockedForSpecialReason(0, &member, 60, 50, 8));
    EXPECT_FALSE(BlockedForSpecialReason(0, &member, 61, 50, 8));
    gpCombat->fAttackFromBehind = 1;
    EXPECT_FALSE(BlockedForSpecialReason(0, &member, 51, 50, 8));
    // A monster that can block does so from behind too.
    pSpecies->ubFlags = 0x02;
    EXPECT_TRUE(BlockedForSpecialReason(0, &monster, 60, 50, 8));
    EXPECT_FALSE(BlockedForSpecialReason(0, &monster, 61, 50, 8));
    gpCombat->fAttackFromBehind = 0;
}

TEST(AttackRules, ModesAndTheirCycles)
{
    const INT32 toHit[] = {0, -10, 0, -30, -5, 5, -10, 10, 0};
    const INT32 penetration[] = {0, 10, -5, -30, 5, -5, 0, -10, 10};
    for (INT32 iMode = 0; iMode < ATTACK_MODE_COUNT; ++iMode)
    {
        EXPECT_EQ(AttackModeMod(false, iMode), toHit[iMode]) << iMode;
        EXPECT_EQ(AttackModeMod(true, iMode), penetration[iMode]) << iMode;
    }
    const std::pair<INT32, INT32> cycles[] = {{5, 5}, {9, 6}, {12, 6}, {13, 7}, {17, 7}, {18, 18}};
    for (const auto& [iCycle, iExpected] : cycles)
        EXPECT_EQ(AttackCycleFallback(iCycle), iExpected) << iCycle;
}

TEST(AttackRules, ChoosingAModeCountsRandomNineOverTheSetBits)
{
    // Modes 0 and 8: rolls 0, 2, 4, 6, 8 give mode 0, the odd ones mode 8.
    for (INT32 iRoll = 0; iRoll < ATTACK_MODE_COUNT; ++iRoll)
    {
        fixtures::ScriptedRandom dice({Draw(UINT32(iRoll), 9)});
        EXPECT_EQ(ChooseAttackMode(0x101), iRoll % 2 == 0 ? 0 : 8) << iRoll;
    }
    fixtures::ScriptedRandom dice({Draw(7, 9)});
    EXPECT_EQ(ChooseAttackMode(0x0016), 2) << "bits 1, 2, 4: the second of three";
}

TEST(AttackRules, FumbleChanceFromTheMissCubed)
{
    struct Case
    {
        INT32 iToHit;
        UINT32 uiTargets;
        INT32 iExpected;
    };
    const Case cases[] = {
        {100, 1, 0}, {150, 3, 0}, {50, 1, 0}, {0, 1, 1}, {-50, 2, 6}, {-100, 1, 8}, {-400, 1, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FumbleChance(c.iToHit, c.uiTargets), c.iExpected) << c.iToHit;
}

TEST(AttackRules, HitLocationsFollowTheRunningSum)
{
    const UINT8 chances[] = {10, 20, 30, 20, 10, 0, 0};
    const std::pair<UINT32, UINT32> rolls[] = {{0, 0}, {9, 0}, {10, 1}, {40, 2}, {89, 4}, {95, 3}};
    for (const auto& [uiRoll, uiLocation] : rolls)
        EXPECT_EQ(HitLocation(chances, 7, uiRoll, 3), uiLocation) << uiRoll;
    const std::tuple<UINT32, UINT32, UINT32> names[] = {
        {0, 0, 1372}, {5, 0, 1394}, {3, 5, 1384}, {4, 6, 1372}, {5, 6, 1373}, {6, 0, 0}, {0, 7, 0}};
    for (const auto& [uiBody, uiLocation, uiText] : names)
        EXPECT_EQ(MonsterLocationText(uiBody, uiLocation), uiText) << uiBody << " " << uiLocation;
}

// Chance 100 - 10 x 5 = 50 against a roll of 30 hits; the location roll 40
// strikes location 2; penetration 50 with the same roll passes; two d6 of 3
// and 4 wound the goblin by 7.
TEST_F(Attacks, AMembersSwingHitsAndWoundsAMonster)
{
    pSpecies->bNaturalAC = 0;
    pSpecies->ubLocationChance[0] = 10;
    pSpecies->ubLocationChance[1] = 20;
    pSpecies->ubLocationChance[2] = 30;
    pSpecies->ubLocationChance[3] = 40;
    for (UINT32 i = 0; i < 4; ++i)
        foes[0]->ubAttribute[i] = 0;
    PCRecord& pc = Fighter();
    for (UINT32 a : {1u, 4u, 5u, 6u})
        pc.Attribute[a].uiCurrent = 0;
    pc.TotalMods.ubMod[MOD_TO_HIT] = 0;
    HandRecord& hand = pc.Hand[0];
    hand.iToHitBase = 100;
    hand.iToHitBonus = 0;
    hand.UnarmedDamage = Dice{0, 2, 6};
    CharCombatRecord& record = gpCombat->Char[FIGHTER];
    record.uiHand = 0;
    record.aiAttackMode[0] = 0;
    record.uiSwingsRemaining = 1;
    MonsterInfoEntry* pGoblin = foes[0];
    pGoblin->uiHP = pGoblin->uiHPMax = 20;

    fixtures::ScriptedRandom dice({Draw(29, 100), Draw(40, 100), Draw(2, 6), Draw(3, 6)});
    EXPECT_EQ(ResolveCharSwing(FIGHTER), UINT32(COMBAT_ACTION_COMPLETED));
    EXPECT_EQ(UINT32(pGoblin->uiHP), 13u);
    EXPECT_EQ(gpCombat->TargetHit, monster);
    EXPECT_EQ(record.Best[0].uiBestResult, SWING_DAMAGED);
    EXPECT_EQ(record.uiSwingsRemaining, 0u);
    EXPECT_EQ(record.aiAttackMode[0], -1) << "no swing under way";
}

// A hopeless swing fumbles onto the attacker itself, the only thing in
// reach, and a fumbled blow does at most a fifth of its maximum.
TEST_F(Attacks, AFumbleStrikesTheAttackerForAtMostAFifth)
{
    PCRecord& pc = Fighter();
    HandRecord& hand = pc.Hand[0];
    hand.iToHitBase = -400;
    hand.iToHitBonus2 = 200; // penetrates whatever it strikes
    hand.UnarmedDamage = Dice{10, 0, 0};
    CharCombatRecord& record = gpCombat->Char[FIGHTER];
    record.uiHand = 0;
    record.aiAttackMode[0] = 0;
    record.uiSwingsRemaining = 1;
    pc.uiHP = pc.uiHPMax = 20;

    fixtures::ScriptedRandom dice({Draw(49, 100), Draw(10, 100), Draw(50, 100)});
    EXPECT_EQ(ResolveCharSwing(FIGHTER), UINT32(COMBAT_ACTION_COMPLETED));
    EXPECT_EQ(gpCombat->TargetHit.iType, TARGET_TYPE_CHAR);
    EXPECT_EQ(gpCombat->TargetHit.iChar, FIGHTER);
    EXPECT_EQ(UINT32(pc.uiHP), 16u);
    EXPECT_EQ(record.Best[0].uiBestResult, SWING_TRIED) << "a fumble counts as tried";
}
} // namespace
