// Weapon attacks of party members: the chance terms with difficulty scaling
// after them, attack modes, fumble chances, armour classes and blocks, and a
// close swing against a goblin of the fight fixture with scripted dice.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "combat/AttackReports.h"
#include "combat/Attacks.h"
#include "combat/AutoTarget.h"
#include "combat/Combat.h"
#include "combat/CombatActions.h"
#include "combat/MonsterAttacks.h"
#include "combat/Resistances.h"
#include "combat/Targeting.h"
#include "fixtures/Fixtures.h"
#include "game/ConditionsEnchantments.h"
#include "game/GameplayMods.h"
#include "game/Strings.h"
#include "platform/Clock.h"

#include "CombatFightFixture.h"

namespace
{
using namespace combattest;

// Checks weapon attacks from single formulas up to whole swings, for members and monsters. The
// fixtures build on each other: Attacks starts a fight between a goblin and a fighter of known
// numbers, AttackSummaries adds readable texts and captured message lines, and MonsterSwings turns
// the goblin on the fighter. Tests set the records by hand, script the dice in the order the code
// draws them, then read hit points, reports and printed lines. Combat state, difficulty and texts
// are globals, so InitCombat must run before gpCombat is touched, and the fixtures put back the
// difficulty and the texts.
constexpr INT32 FIGHTER = 2;

// The rand() value that makes Random(uiRange) give uiResult.
INT32 Draw(UINT32 uiResult, UINT32 uiRange)
{
    // Rounds up, because scaling rand() down to the range drops the fraction. With a maximum of
    // 1000, Draw(1, 3) is 334 and 334 x 3 / 1000 gives 1, while 333 would give 0.
    return INT32((uiResult * UINT32(GAME_RAND_MAX) + uiRange - 1) / uiRange);
}

// Game texts of the test's own, so that printed lines can be read.
class TestTexts
{
  public:
    TestTexts() : m_ppSaved(gppStringList), m_uiSaved(giStringListLen)
    {
        // Sized once, before any pointer is taken: growing the vector later would move the
        // strings, and short ones keep their characters inside the object, so the pointers would
        // dangle.
        m_texts.resize(2500);
        m_texts[383] = u"slain!";
        m_texts[521] = u"misses";
        m_texts[523] = u"deflected";
        m_texts[524] = u"hits the %s";
        m_texts[526] = u"does no damage";
        m_texts[613] = u"hits for %d";
        m_texts[614] = u"hits %d times for %d";
        m_texts[617] = u"back at %s";
        // The condition texts go in steps of four from 841, so this is the one for condition 2,
        // which the report tests count.
        m_texts[841 + 4 * 2] = u"is ill";
        m_texts[913] = u"dies";
        // The location names go in steps of two: the leg is location 3, at 1065 + 2 x 3 = 1071.
        m_texts[1065] = u"head";
        m_texts[1067] = u"body";
        m_texts[1069] = u"arm";
        m_texts[1071] = u"leg";
        m_texts[1073] = u"foot";
        for (std::u16string& text : m_texts)
            m_pointers.push_back(text.data());
        // Set after the texts have their final values, since assigning a longer text can move its
        // characters.
        gppStringList = m_pointers.data();
        giStringListLen = UINT32(m_pointers.size());
    }
    // The object is a member of the fixture, so this runs after TearDown, and the saved table is
    // back before the strings it replaced are freed.
    ~TestTexts()
    {
        gppStringList = m_ppSaved;
        giStringListLen = m_uiSaved;
    }

  private:
    std::vector<std::u16string> m_texts;
    std::vector<WCHAR16*> m_pointers;
    WCHAR16** m_ppSaved;
    UINT32 m_uiSaved;
};

class Attacks : public CombatFight
{
  protected:
    void SetUp() override
    {
        // The base comes first: it provides the foes used below. InitCombat in turn must precede
        // the order record and the direct writes to gpCombat in the tests.
        CombatFight::SetUp();
        m_savedDifficulty = gConfig.uiDifficulty;
        // Difficulty 1 leaves chances unscaled, so a test sees the plain sums unless it sets
        // another level.
        gConfig.uiDifficulty = 1;
        ASSERT_TRUE(InitCombat(true));
        pSpecies = MonsterDBFromInfo(foes[0]);
        ASSERT_NE(pSpecies, nullptr);
        // Armour class is 10 less the natural armour: 2 gives 8, 0 gives 10 and 20 gives -10. Each
        // point of it is worth 5 percent to the attacker's chance.
        pSpecies->bNaturalAC = 2; // armour class 8
        pSpecies->ubFlags = 0;
        // Four attributes of 30 make 120, against the 200 of the fighter's four fifties below. The
        // to-hit chance takes a tenth of the difference.
        for (UINT32 i = 0; i < 4; ++i)
            foes[0]->ubAttribute[i] = 30;
        PCRecord& pc = Fighter();
        for (UINT32 a : {1u, 4u, 5u, 6u})
            pc.Attribute[a].uiCurrent = 50;
        HandRecord& hand = pc.Hand[0];
        hand.fCanAttack = 1;
        hand.uiHolds = HOLDS_NOTHING;
        // The base counts as it stands, while the bonus here and MOD_TO_HIT below count five
        // percent a point: 40 + 10 + 15 = 65.
        hand.iToHitBase = 40;
        hand.iToHitBonus = 2;
        hand.uiAttacks = 1;
        hand.uiSwings = 1;
        hand.usAttackModes = 1;
        pc.TotalMods.ubMod[MOD_TO_HIT] = 3;
        monster.iType = TARGET_TYPE_MONSTER;
        monster.iMonsterID = INT32(foes[0]->uiMonsterID);
        // The fighter's current order names the goblin, which is how the chance and swing
        // functions learn the target without being passed one.
        CharOrderRecords(FIGHTER)->current = CharOrder{ORDER_ATTACK, -1, {}, monster};
    }

    void TearDown() override
    {
        // The difficulty is a global that outlives the fixture, so it is put back here for the
        // tests that follow.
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
    // Fatigue 2 costs 10, of which weapon skill 7 wins back 5, and a blow from behind adds 10.
    // Scaling comes last and drops the fraction: 23 x 1.4 = 32.2 gives 32, and 13 x 0.6 = 7.8
    // gives 7. Fatigue 4 costs 40, so 23 - 40 = -17, and -17 x 1.4 = -23.8 gives -23.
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
    // With the last argument true the armour and attribute terms stay out: 65 - 10 = 55.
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
    // Difficulty 0 takes 140 percent for members and friendly monsters and 60 percent for hostile
    // ones; difficulty 2 swaps the two. Fractions are cut towards zero, also below it: -7 x 1.4 =
    // -9.8 gives -9, and 99 x 0.6 = 59.4 gives 59.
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
            // Disposition 0, neither hostile nor friendly, must leave the value as it was at each
            // difficulty.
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
    // The monster itself says friendly, which would give 70. Its group is hostile, so while the
    // monster is turned the result is 50 x 0.6 = 30.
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
    // These feed the location sum: natural armour 2, less the damage modifier 1, less this 3, is
    // -2. The armour modifier 1 is already in the 9 for the whole target and is added once more,
    // so 9 - 2 + 1 = 8.
    pSpecies->bLocationAC[2] = 3;
    EXPECT_EQ(CalcTargetArmourClass(&monster, 0), 9);
    // 9 + (2 - 1 - 3) + 1.
    EXPECT_EQ(CalcLocationArmourClass(&monster, 0, 2), 8);
    pMonster->bMods.ubMod[MOD_ARMOR_A] = 0;

    // A helpless monster drops to -5, unless its armour is already lower.
    pMonster->bMods.ubMod[MOD_HELPLESS] = 1;
    EXPECT_EQ(CalcTargetArmourClass(&monster, 0), -5);
    // Natural armour 20 gives 10 - 20 = -10, which is below the -5 of a helpless target and so has
    // to stand.
    pSpecies->bNaturalAC = 20;
    EXPECT_EQ(CalcTargetArmourClass(&monster, 0), -10);
    pMonster->bMods.ubMod[MOD_HELPLESS] = 0;

    Target member;
    member.iType = TARGET_TYPE_CHAR;
    member.iChar = 3;
    PCRecord& pc = gStatus.Char[3];
    pc.iArmorClass = 6;
    // A member's location has its own stored armour class, used as it is from the front. From
    // behind the whole-body figure loses the two components once, 6 - 1 - 2 = 3, and the location
    // figure loses them twice, 9 - 2 x (1 + 2) = 3.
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
    // A roll of 60 against a chance of 50 misses by 10, which is 5 for each of the two shield
    // points, so the shield takes the credit; 61 misses by 11 and is a plain miss.
    EXPECT_TRUE(BlockedForSpecialReason(0, &member, 60, 50, 8));
    EXPECT_FALSE(BlockedForSpecialReason(0, &member, 61, 50, 8));
    gpCombat->fAttackFromBehind = 1;
    // A miss by 1 would be well within the shield's reach, so it is the direction alone that rules
    // the block out.
    EXPECT_FALSE(BlockedForSpecialReason(0, &member, 51, 50, 8));
    // A monster that can block does so from behind too.
    pSpecies->ubFlags = 0x02;
    EXPECT_TRUE(BlockedForSpecialReason(0, &monster, 60, 50, 8));
    EXPECT_FALSE(BlockedForSpecialReason(0, &monster, 61, 50, 8));
    gpCombat->fAttackFromBehind = 0;
}

TEST(AttackRules, ModesAndTheirCycles)
{
    // Both tables are indexed by attack mode, and the first argument of AttackModeMod picks
    // between them: false for to-hit, true for penetration. Mode 1 gives up 10 to hit for 10 of
    // penetration, while mode 3 loses 30 on both.
    const INT32 toHit[] = {0, -10, 0, -30, -5, 5, -10, 10, 0};
    const INT32 penetration[] = {0, 10, -5, -30, 5, -5, 0, -10, 10};
    for (INT32 iMode = 0; iMode < ATTACK_MODE_COUNT; ++iMode)
    {
        EXPECT_EQ(AttackModeMod(false, iMode), toHit[iMode]) << iMode;
        EXPECT_EQ(AttackModeMod(true, iMode), penetration[iMode]) << iMode;
    }
    // The pairs stand at the edges of the ranges: 9 and 12 fall back to 6, 13 and 17 to 7, while 5
    // and 18 come back unchanged.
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
        // The roll steps round the set bits from the lowest up, so the mode is the one at roll
        // modulo the number of bits. Nine rolls over two modes give the lower mode five times and
        // the higher four.
        EXPECT_EQ(ChooseAttackMode(0x101), iRoll % 2 == 0 ? 0 : 8) << iRoll;
    }
    // 7 modulo 3 is 1, which counted from zero is the second set bit.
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
    // The miss is 100 less the chance; its cube over a million is the percentage, times the number
    // of targets, with the fraction dropped. A chance of -50 misses by 150, which gives 3.375 and
    // for two targets 6. -100 gives 200 cubed, or 8. -400 would give 125 and is held at 100, and a
    // chance of 100 or more never fumbles.
    const Case cases[] = {
        {100, 1, 0}, {150, 3, 0}, {50, 1, 0}, {0, 1, 1}, {-50, 2, 6}, {-100, 1, 8}, {-400, 1, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FumbleChance(c.iToHit, c.uiTargets), c.iExpected) << c.iToHit;
}

TEST(AttackRules, HitLocationsFollowTheRunningSum)
{
    // The running sums are 10, 30, 60, 80 and 90. Roll 9 lies below 10 and strikes location 0, 10
    // already belongs to location 1, and 40 to location 2. The chances fall short of 100, so roll
    // 95 matches none and takes the fallback, the last argument.
    const UINT8 chances[] = {10, 20, 30, 20, 10, 0, 0};
    const std::pair<UINT32, UINT32> rolls[] = {{0, 0}, {9, 0}, {10, 1}, {40, 2}, {89, 4}, {95, 3}};
    for (const auto& [uiRoll, uiLocation] : rolls)
        EXPECT_EQ(HitLocation(chances, 7, uiRoll, 3), uiLocation) << uiRoll;
    // Body kinds run to 5 and locations to 6; one step past either gives text 0 rather than a read
    // beyond the table.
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
    // Zero on both sides removes the attribute term, leaving base and armour as the chance.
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
    // Puts the record in the state of an attack already under way: first hand, mode 0 chosen and
    // one swing left. ResolveCharSwing can then be called directly, and the script needs no draw
    // for choosing a mode.
    record.uiHand = 0;
    record.aiAttackMode[0] = 0;
    record.uiSwingsRemaining = 1;
    MonsterInfoEntry* pGoblin = foes[0];
    pGoblin->uiHP = pGoblin->uiHPMax = 20;

    // Draws count from zero and the dice from one: 29 is a roll of 30, and 2 and 3 are a 3 and a
    // 4. The location draw is used as it is. A draw added or moved in the swing code shifts the
    // later values onto the wrong questions.
    fixtures::ScriptedRandom dice({Draw(29, 100), Draw(40, 100), Draw(2, 6), Draw(3, 6)});
    EXPECT_EQ(ResolveCharSwing(FIGHTER), UINT32(COMBAT_ACTION_COMPLETED));
    EXPECT_EQ(UINT32(pGoblin->uiHP), 13u);
    EXPECT_EQ(gpCombat->TargetHit, monster);
    EXPECT_EQ(record.Best[0].uiBestResult, SWING_DAMAGED);
    EXPECT_EQ(record.uiSwingsRemaining, 0u);
    EXPECT_EQ(record.aiAttackMode[0], -1) << "no swing under way";
}

// The monster's own signed absorption modifier adds to its species' percent,
// and a negative sum makes the blow hurt more.
TEST_F(Attacks, AMonstersAbsorptionModifierAddsToItsSpecies)
{
    struct Case
    {
        UINT8 ubSpecies;
        INT8 bModifier;
        INT32 iDamage;
        INT32 iExpected;
    };
    // The two percentages are summed before they act: 50 + 20 takes 7 of 10 points and leaves 3,
    // and 30 - 30 leaves the blow whole. -50 adds half of 8 for 12, and 90 + 20 stops at 0 instead
    // of turning into healing.
    const Case cases[] = {
        {0, 20, 10, 8}, {0, -50, 8, 12}, {30, -30, 10, 10}, {50, 20, 10, 3}, {90, 20, 10, 0}, {0, 0, 7, 7},
    };
    MonsterInfoEntry* pGoblin = foes[0];
    for (const Case& c : cases)
    {
        pSpecies->ubDamageAbsorption = c.ubSpecies;
        // The modifier is kept in an unsigned byte: -50 is stored as 206 and has to be read back
        // as signed, or it would absorb the whole blow.
        pGoblin->bMods.ubMod[MOD_DAMAGE_ABSORPTION] = UINT8(c.bModifier);
        EXPECT_EQ(ReduceMonsterPhysicalDamage(pGoblin, pSpecies, c.iDamage), c.iExpected)
            << "species " << int(c.ubSpecies) << ", modifier " << int(c.bModifier);
    }
}

// The same swing as above against a goblin whose modifier absorbs a fifth:
// 7 points become 6.
TEST_F(Attacks, AMembersSwingIsCutByTheMonstersAbsorptionModifier)
{
    pSpecies->bNaturalAC = 0;
    pSpecies->ubDamageAbsorption = 0;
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
    // A fifth of 7 is 1.4, and the absorbed part is cut to 1, so 6 points land and 20 - 6 = 14.
    // Cutting the remaining 5.6 instead would leave the goblin at 15.
    pGoblin->bMods.ubMod[MOD_DAMAGE_ABSORPTION] = 20;

    fixtures::ScriptedRandom dice({Draw(29, 100), Draw(40, 100), Draw(2, 6), Draw(3, 6)});
    EXPECT_EQ(ResolveCharSwing(FIGHTER), UINT32(COMBAT_ACTION_COMPLETED));
    EXPECT_EQ(UINT32(pGoblin->uiHP), 14u);
}

// Whom a member may protect: a living member beside it, or a monster of the
// fight within its reach; never itself.
TEST_F(Attacks, AMemberProtectsTheLivingAndTheReachableButNotItself)
{
    const Target self{TARGET_TYPE_CHAR, FIGHTER};
    const Target other{TARGET_TYPE_CHAR, 3};
    EXPECT_FALSE(CharProtectTargetOK(FIGHTER, self));
    EXPECT_TRUE(CharProtectTargetOK(FIGHTER, other));
    EXPECT_FALSE(CharProtectTargetOK(FIGHTER, monster)) << "the goblin stands beyond melee";
    // At zero hit points a member can no longer be guarded. The points are given back afterwards
    // so that the next checks start from a living charge.
    gStatus.Char[3].uiHP = 0;
    EXPECT_FALSE(CharProtectTargetOK(FIGHTER, other));
    gStatus.Char[3].uiHP = 20;

    // The protect order finds someone to guard while member 3 lives, and
    // taking it up holds only while its charge may be protected.
    SetCharAction(FIGHTER, CHAR_ACTION_PROTECT, -1, OrderItem{}, false, false);
    TargetCharacter(FIGHTER, 3, ACTION_SLOT_COMBAT);
    // The charge is written into the order itself, since StartCharProtect takes just the protector
    // and reads whom to guard from there.
    CharOrderRecords(FIGHTER)->current = CharOrder{CHAR_ACTION_PROTECT, -1, {}, other};
    EXPECT_TRUE(ActionHasPossibleTarget(FIGHTER));
    EXPECT_TRUE(StartCharProtect(FIGHTER));
    gStatus.Char[3].uiHP = 0;
    EXPECT_FALSE(ActionHasPossibleTarget(FIGHTER));
    EXPECT_FALSE(StartCharProtect(FIGHTER));
    // Member 3 lives again, so the refusal that follows can come from the hand alone.
    gStatus.Char[3].uiHP = 20;
    Fighter().Hand[0].fCanAttack = 0;
    EXPECT_FALSE(StartCharProtect(FIGHTER)) << "a protector strikes with its first hand";
}

// A hopeless swing fumbles onto the attacker itself, the only thing in
// reach, and a fumbled blow does at most a fifth of its maximum.
TEST_F(Attacks, AFumbleStrikesTheAttackerForAtMostAFifth)
{
    PCRecord& pc = Fighter();
    HandRecord& hand = pc.Hand[0];
    // So low a chance puts the fumble chance at its cap of 100 percent, and the second draw cannot
    // escape it.
    hand.iToHitBase = -400;
    hand.iToHitBonus2 = 200; // penetrates whatever it strikes
    // A flat 10 with no dice, so the script holds no damage draw.
    hand.UnarmedDamage = Dice{10, 0, 0};
    CharCombatRecord& record = gpCombat->Char[FIGHTER];
    record.uiHand = 0;
    record.aiAttackMode[0] = 0;
    record.uiSwingsRemaining = 1;
    // The cap goes by the maximum hit points: a fifth of 20 is 4, so the flat 10 is cut to 4 and
    // 16 remain.
    pc.uiHP = pc.uiHPMax = 20;

    fixtures::ScriptedRandom dice({Draw(49, 100), Draw(10, 100), Draw(50, 100)});
    EXPECT_EQ(ResolveCharSwing(FIGHTER), UINT32(COMBAT_ACTION_COMPLETED));
    EXPECT_EQ(gpCombat->TargetHit.iType, TARGET_TYPE_CHAR);
    EXPECT_EQ(gpCombat->TargetHit.iChar, FIGHTER);
    EXPECT_EQ(UINT32(pc.uiHP), 16u);
    EXPECT_EQ(record.Best[0].uiBestResult, SWING_TRIED) << "a fumble counts as tried";
}
// ---- summaries, special effects and saving rolls ------------------------------------

class AttackSummaries : public Attacks
{
  protected:
    // The message box lines printed since the last call.
    std::vector<std::string> Lines()
    {
        std::vector<std::string> lines;
        // Keeps the log entries that start with MainScreen.MGS and strips the screen's name, so
        // expected lines begin with the call, as in MGSCharacterMessage.
        for (const std::string& entry : fakes.log.Entries())
            if (entry.rfind("MainScreen.MGS", 0) == 0)
                lines.push_back(entry.substr(std::string("MainScreen.").size()));
        // Clears the whole log, other entries included. A call whose result is dropped thus throws
        // away what was printed before the step under test.
        fakes.log.Clear();
        return lines;
    }
    // A swing of 2d6 (rolls 3 and 4) that cannot miss the goblin.
    void SetUpSureSwing()
    {
        pSpecies->bNaturalAC = 0;
        for (UINT32 i = 0; i < 7; ++i)
            pSpecies->ubLocationChance[i] = 0;
        pSpecies->ubLocationChance[0] = 100;
        HandRecord& hand = Fighter().Hand[0];
        // High enough to outweigh the worst armour here, 10 x 5 = 50, with the chance still far
        // above 100.
        hand.iToHitBase = 300;
        hand.UnarmedDamage = Dice{0, 2, 6};
        CharCombatRecord& record = gpCombat->Char[FIGHTER];
        record.uiHand = 0;
        record.aiAttackMode[0] = 0;
        record.uiSwingsRemaining = 1;
        foes[0]->uiHP = foes[0]->uiHPMax = 20;
    }
    static std::vector<INT32> SureSwingDraws()
    {
        // The first four are the to-hit roll, the location and the two dice, 3 + 4 = 7 points,
        // which take the goblin from 20 to 13.
        return {Draw(50, 100), Draw(0, 100), Draw(2, 6), Draw(3, 6), Draw(99, 100)};
    }
    Target Goblin() const { return monster; }

    TestTexts texts;
};

TEST_F(AttackSummaries, AReportPrintsWhatTheAttackDid)
{
    struct Case
    {
        const char* zName;
        AttackReport report;
        std::vector<std::string> expected;
    };
    AttackReport missed;
    missed.fActive = 1;
    AttackReport deflected;
    deflected.fMissileDeflected = 1;
    AttackReport oneHit;
    oneHit.uiHits = 1;
    oneHit.uiDamage = 7;
    AttackReport harmless;
    harmless.uiHits = 2;
    harmless.uiConditionCount[2] = 1;
    harmless.uiConditionCount[REPORT_DRAIN_NOTE] = 1; // a drain note prints nothing
    // The condition line opens with the monster's name, so this report needs to know its target.
    SetReportTarget(&harmless, monster);
    AttackReport slain;
    slain.uiHits = 1;
    slain.uiDamage = 3;
    // A death replaces the other lines: the hit and its 3 points are counted in the report but not
    // printed.
    slain.uiConditionCount[COND_DEAD] = 1;
    slain.AddMonsterKill(u"Goblin");
    const std::vector<Case> cases = {
        {"a miss", missed, {"MGSCharacterMessage 2 \"misses\""}},
        {"a deflected missile", deflected, {"MGSCharacterMessage 2 \"deflected\""}},
        {"one hit", oneHit, {"MGSCharacterMessage 2 \"hits for 7\""}},
        {"harmless hits with a condition",
         harmless,
         {"MGSCharacterMessage 2 \"does no damage\"",
          "MGSTextBoxAddMessage 9 \"" + ToUtf8(MonsterName(foes[0], pSpecies, false)) +
              " is ill!\" -1 -1 false"}},
        {"an instant death", slain, {"MGSTextBoxAddMessage 9 \"Goblin dies!\" -1 -1 false"}},
    };
    // Taken by value, because printing clears the report of a hit and the table is const.
    for (Case c : cases)
    {
        Lines();
        // Noted before printing, since afterwards a cleared hit report would also show zero hits.
        const bool fMissed = c.report.uiHits == 0;
        PrintCharAttackReport(FIGHTER, &c.report);
        EXPECT_EQ(Lines(), c.expected) << c.zName;
        if (fMissed)
            EXPECT_EQ(c.report.fActive + c.report.fMissileDeflected, 1)
                << "a miss keeps its report";
        else
            EXPECT_EQ(c.report.uiHits, 0u) << c.zName << ": the report is cleared";
    }
}

TEST_F(AttackSummaries, ASummarySwingPrintsOnceAtTheEnd)
{
    SetUpSureSwing();
    gConfig.fDetailedCombatMessages = 0;
    Lines();
    {
        // The script sits in a block of its own so that it ends with the swing it is meant for.
        fixtures::ScriptedRandom dice(SureSwingDraws());
        EXPECT_EQ(ResolveCharSwing(FIGHTER), UINT32(COMBAT_ACTION_COMPLETED));
    }
    EXPECT_EQ(UINT32(foes[0]->uiHP), 13u);
    const std::vector<std::string> lines = Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "MGSCharacterMessage 2 \"hits for 7\""), 1)
        << ::testing::PrintToString(lines);
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("hits the"), std::string::npos) << line;
    // The swing gathers its results in the fight's report. Were it not cleared after printing, the
    // next attack would add to these hits.
    EXPECT_EQ(gpCombat->Report.uiHits, 0u) << "printed and cleared";
}

TEST_F(AttackSummaries, ADetailedSwingPrintsEachStepAndNoSummary)
{
    SetUpSureSwing();
    gConfig.fDetailedCombatMessages = 1;
    Lines();
    {
        fixtures::ScriptedRandom dice(SureSwingDraws());
        EXPECT_EQ(ResolveCharSwing(FIGHTER), UINT32(COMBAT_ACTION_COMPLETED));
    }
    EXPECT_EQ(UINT32(foes[0]->uiHP), 13u);
    const std::vector<std::string> lines = Lines();
    bool fLocation = false;
    for (const std::string& line : lines)
    {
        // The two modes are told apart by the test texts: "hits the" belongs to the single steps,
        // "hits for" to the summary, and neither wording contains the other.
        fLocation = fLocation || line.find("hits the") != std::string::npos;
        EXPECT_EQ(line.find("hits for"), std::string::npos) << line;
    }
    EXPECT_TRUE(fLocation) << ::testing::PrintToString(lines);
}

TEST_F(AttackSummaries, SpecialEffectsRollInTurnUntilTheTargetDies)
{
    Source source;
    SetSourceCharacter(FIGHTER, &source);
    const Target goblin = Goblin();
    pSpecies->ubLevel = 1;
    for (UINT8& r : pSpecies->ubResistance)
        r = 0;

    // No chances: nothing is drawn.
    AttackResult none;
    InitAttackResult(&none);
    {
        fixtures::ScriptedRandom dice;
        ApplyAttackSpecialEffects(&source, &goblin, &none, false, false, nullptr);
        EXPECT_EQ(dice.Drawn(), 0u);
    }

    // Effect 4 (lasting condition 2): its roll, the failed saving roll, the
    // resistance cut (level 1 against power 10: nothing to cut).
    AttackResult ill;
    InitAttackResult(&ill);
    ill.iPower = 10;
    ill.ubSpecialChance[4] = 100;
    AttackReport report;
    {
        // The highest draw, 99, still lies below a chance of 100, so the effect takes place; the
        // same draw fails the saving roll. The resistance cut is 0 + 3 x (1 - 10), below zero, so
        // it draws nothing.
        fixtures::ScriptedRandom dice({Draw(99, 100), Draw(99, 100)});
        ApplyAttackSpecialEffects(&source, &goblin, &ill, false, false, &report);
    }
    EXPECT_NE(UINT32(foes[0]->uiCondition[2]), 0u);
    EXPECT_EQ(report.uiConditionCount[2], 1u);

    // Instant death (effect 5) ends the rolls: effect 6 behind it is not
    // rolled, and the caller's report keeps only the death.
    foes[0]->uiCondition[2] = 0;
    AttackResult deadly;
    InitAttackResult(&deadly);
    deadly.iPower = 10;
    deadly.ubSpecialChance[5] = 100;
    deadly.ubSpecialChance[6] = 100;
    report.Clear();
    // Left over from earlier effects on purpose: the death that follows has to wipe both notes,
    // since a dead target's other troubles are not worth reporting.
    report.uiConditionCount[2] = 3;
    report.uiStaminaDrained = 4;
    {
        // Its roll, the failed saving roll, the attacker's choice of quote.
        fixtures::ScriptedRandom dice({Draw(0, 100), Draw(99, 100), Draw(99, 100)});
        ApplyAttackSpecialEffects(&source, &goblin, &deadly, false, false, &report);
        EXPECT_EQ(dice.Drawn(), 3u) << "effect 6 is not rolled";
    }
    EXPECT_GE(UINT32(foes[0]->uiWorstCondition), COND_DEAD);
    EXPECT_EQ(report.uiConditionCount[COND_DEAD], 1u);
    EXPECT_EQ(report.uiConditionCount[2], 0u);
    EXPECT_EQ(report.uiStaminaDrained, 0u);
}

TEST_F(AttackSummaries, AMembersDependenceEffectOnlyComesFromMonsters)
{
    Source source;
    SetSourceCharacter(FIGHTER, &source);
    const Target goblin = Goblin();
    AttackResult binding;
    InitAttackResult(&binding);
    binding.ubSpecialChance[9] = 100;
    binding.ubSpecialChance[10] = 100;
    // Draws of 0 pass both chances, so the effects stop after their chance rolls and not because
    // of them; no saving roll is drawn for either.
    fixtures::ScriptedRandom dice({Draw(0, 100), Draw(0, 100)});
    ApplyAttackSpecialEffects(&source, &goblin, &binding, false, false, nullptr);
    EXPECT_EQ(dice.Drawn(), 2u) << "only the two chance rolls";
    EXPECT_LT(UINT32(foes[0]->uiWorstCondition), COND_DEAD);
}

TEST_F(AttackSummaries, AnEmptyHandCarriesItsOwnChancesAndTheMembersPower)
{
    PCRecord& pc = Fighter();
    // Level 20 separates the two parts of the power: 20 in full plus 15, where an uncapped sum
    // would be 40.
    pc.uiExpLevel = 20;
    pc.Hand[0].uiHolds = HOLDS_NOTHING;
    pc.Hand[0].ubSpecialChance[7] = 30;
    AttackResult result;
    FillCharAttackResult(&pc, 0, gpCombat->Char[FIGHTER], &result);
    EXPECT_EQ(result.iPower, 35) << "level plus level capped at 15";
    EXPECT_EQ(result.ubSpecialChance[7], 30);
    EXPECT_EQ(result.iPoisonStrength, 0);
    EXPECT_EQ(result.iPowerLevel, 0);
}

TEST_F(AttackSummaries, TheSavingRollStaysWithinFiveAndNinetyFive)
{
    const Target goblin = Goblin();
    pSpecies->ubLevel = 2;
    for (UINT8& r : pSpecies->ubResistance)
        r = 0;
    struct Case
    {
        INT32 iPower;
        UINT32 uiCondition;
        INT32 iChance; // the percentage the roll is made against
    };
    // 3 x (2 - power) + the condition's base.
    for (const Case& c : std::vector<Case>{{0, 2, 8}, {2, 15, 20}, {100, 0, 5}, {-100, 0, 95}})
    {
        {
            // The roll succeeds below the chance: for 8 percent a draw of 7 resists and a draw of
            // 8 does not, which pins the edge from both sides.
            fixtures::ScriptedRandom dice({Draw(UINT32(c.iChance - 1), 100)});
            EXPECT_TRUE(SpellSavingRoll(&goblin, 0, c.iPower, c.uiCondition)) << c.iChance;
        }
        fixtures::ScriptedRandom dice({Draw(UINT32(c.iChance), 100)});
        EXPECT_FALSE(SpellSavingRoll(&goblin, 0, c.iPower, c.uiCondition)) << c.iChance;
    }
    // Power 100 would leave a chance of 5, but a dead target resists before any die is drawn.
    foes[0]->uiWorstCondition = COND_DEAD;
    fixtures::ScriptedRandom dice;
    EXPECT_TRUE(SpellSavingRoll(&goblin, 0, 100, 0)) << "the dead always resist";
    EXPECT_EQ(dice.Drawn(), 0u);
}

TEST_F(AttackSummaries, ResistanceCutsAmountsByItsRoll)
{
    const Target goblin = Goblin();
    pSpecies->ubLevel = 1;
    struct Case
    {
        UINT8 ubResistance;
        UINT32 uiAmount;
        std::vector<INT32> draws;
        UINT32 uiLeft;
    };
    // r = resistance + 3 x (1 - 1); h = (r + 1) / 2; h + Random(r + 1 - h) + Random(h).
    for (const Case& c : std::vector<Case>{
             {0, 100, {}, 100},
             {1, 100, {Draw(0, 1), Draw(0, 1)}, 99},
             {150, 100, {Draw(75, 75), Draw(74, 75)}, 0},
             {40, 200, {Draw(5, 21), Draw(3, 20)}, 200 - 200 * 28 / 100},
             {40, DURATION_PERMANENT, {}, DURATION_PERMANENT},
         })
    {
        pSpecies->ubResistance[3] = c.ubResistance;
        UINT32 uiAmount = c.uiAmount;
        fixtures::ScriptedRandom dice(c.draws);
        // For resistance 40, h is 41 / 2 = 20, and 20 + 5 + 3 = 28 percent of 200 is 56, leaving
        // 144. Resistance 150 cuts more than the whole amount, which ends at 0 instead of wrapping
        // below it. Zero resistance and a permanent duration come back untouched.
        ReduceByResistance(&uiAmount, &goblin, 3, 1);
        EXPECT_EQ(uiAmount, c.uiLeft) << int(c.ubResistance);
        // Holds the cases that cut nothing to drawing nothing, which keeps later rolls of a
        // scripted fight in step.
        EXPECT_EQ(dice.Drawn(), c.draws.size());
    }
}
// ---- a monster's swing --------------------------------------------------------------------

class MonsterSwings : public AttackSummaries
{
  protected:
    void SetUp() override
    {
        AttackSummaries::SetUp();
        pGoblin = foes[0];
        MonsterAttack& attack = pSpecies->Attack[0];
        // Starts from an empty attack, so that nothing of the goblin's own, such as special
        // effects, asks for dice the scripts do not hold.
        attack = MonsterAttack{};
        attack.fHasAttack = 1;
        attack.ubBaseToHit = 200; // no fumbles: the chance without target terms is 100 or more
        attack.usAttackModes = 1;
        attack.Damage = Dice{0, 1, 6};
        attack.bHitSound = -1;
        pSpecies->ubAttacksPerRound = 1;
        pSpecies->ubSwingsPerAttack = 1;
        // Keeps the monster on the member stored below instead of letting it pick someone else.
        pSpecies->fCanChangeTargets = 0;
        for (UINT8& chance : pSpecies->ubStrikeChance)
            chance = 0;
        pSpecies->ubStrikeChance[3] = 100; // always the leg
        Target member;
        member.iType = TARGET_TYPE_CHAR;
        member.iChar = FIGHTER;
        StoreTarget(member, pGoblin->Target);
        pGoblin->iCombatAction = 0;
        pGoblin->iActionParam = 0;
        MonsterCombatState* pCombat = MonsterCombat(pGoblin);
        // The combat state belongs to the fight, which the base set-up has started; without it the
        // writes below would go through a null pointer.
        ASSERT_NE(pCombat, nullptr);
        pCombat->uiAttackIndex = 0;
        pCombat->uiSwingsRemaining = 1;
        Fighter().uiHP = Fighter().uiHPMax = 20;
        // Armour class 0 takes nothing off the chance, so a test that wants armour sets its own.
        Fighter().iArmorClass = 0;
    }
    MonsterInfoEntry* pGoblin = nullptr;
};

TEST_F(MonsterSwings, AMonstersSwingAtAMemberAsATable)
{
    struct Case
    {
        const char* zName;
        UINT8 ubBaseToHit;
        INT32 iArmorClass;
        std::vector<INT32> draws;
        UINT32 uiHPLeft;
    };
    // Chance = base + attribute difference (120 - 200) / 10 = base - 8, less
    // 5 x the member's armour class. Draws: to-hit roll, location, the die.
    for (const Case& c : std::vector<Case>{
             {"a hit for a rolled 4", 200, 0, {Draw(49, 100), Draw(0, 100), Draw(3, 6)}, 16},
             {"an automatic hit through armour",
              20,
              10,
              {Draw(4, 100), Draw(0, 100), Draw(5, 6)},
              14},
             {"an automatic miss", 200, 0, {Draw(95, 100), Draw(99, 100)}, 20},
             {"a miss against armour", 60, 6, {Draw(40, 100), Draw(0, 100), Draw(99, 100)}, 20},
         })
    {
        // The chances come to 200 - 8 = 192, then 20 - 8 - 50 = -38, again 192, and 60 - 8 - 30 =
        // 22. A roll of 5 hits even at -38 and a roll of 96 misses even at 192, while 41 against
        // 22 is an ordinary miss.
        pSpecies->Attack[0].ubBaseToHit = c.ubBaseToHit;
        Fighter().iArmorClass = c.iArmorClass;
        Fighter().uiHP = 20;
        // The swing before used up the one that was left, so each case gets a new one.
        MonsterCombat(pGoblin)->uiSwingsRemaining = 1;
        fixtures::ScriptedRandom dice(c.draws);
        EXPECT_EQ(ContinueMonsterAttack(pGoblin), UINT32(COMBAT_ACTION_COMPLETED)) << c.zName;
        EXPECT_EQ(UINT32(Fighter().uiHP), c.uiHPLeft) << c.zName;
    }
}

TEST_F(MonsterSwings, AgainstAMemberTheMonstersOwnLocationChancesCount)
{
    gConfig.fDetailedCombatMessages = 1;
    Lines();
    // A location draw of 0 takes the first location with a chance. That is 3, the leg, by the
    // attacker's ubStrikeChance; the body table ubLocationChance serves blows against a monster.
    fixtures::ScriptedRandom dice({Draw(49, 100), Draw(0, 100), Draw(0, 6)});
    ContinueMonsterAttack(pGoblin);
    const std::vector<std::string> lines = Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "MGSTextBoxAddMessage 9 \"hits the leg\" -1 -1 false"),
              lines.end())
        << ::testing::PrintToString(lines);
}

TEST_F(MonsterSwings, AMonsterAtNoHitPointsStillSwingsUntilItIsDown)
{
    MonsterCombat(pGoblin)->uiSwingsRemaining = 2;
    // Hit points and condition are set apart on purpose: zero hit points alone do not stop the
    // attacker, its worst condition does.
    pGoblin->uiHP = 0;
    pGoblin->uiWorstCondition = 0;
    {
        fixtures::ScriptedRandom dice({Draw(49, 100), Draw(0, 100), Draw(0, 6)});
        // One of the two swings is spent and one remains, so the action is still in progress.
        EXPECT_EQ(ContinueMonsterAttack(pGoblin), UINT32(COMBAT_ACTION_IN_PROGRESS));
    }
    EXPECT_EQ(UINT32(MonsterCombat(pGoblin)->uiSwingsRemaining), 1u);
    // A worst condition of 15 counts as down, and the attack then ends with no swings left.
    pGoblin->uiWorstCondition = 15;
    fixtures::ScriptedRandom dice({Draw(49, 100), Draw(0, 100), Draw(0, 6)});
    EXPECT_EQ(ContinueMonsterAttack(pGoblin), UINT32(COMBAT_ACTION_COMPLETED));
    EXPECT_EQ(UINT32(MonsterCombat(pGoblin)->uiSwingsRemaining), 0u);
}

TEST_F(MonsterSwings, DataErrorsOfTheSpeciesBlockTheAttack)
{
    struct Case
    {
        const char* zName;
        UINT16 usModes;
        UINT8 ubAttacks;
        UINT8 ubSwings;
        const char* zLogged;
    };
    // Each row spoils one of the three numbers and keeps the other two at 1, so the logged text
    // has to name the right fault.
    for (const Case& c : std::vector<Case>{
             {"no modes", 0, 1, 1, "has 0 attack modes for attack 0"},
             {"no attacks", 1, 0, 1, "has 0 ATTACKS/round"},
             {"no swings", 1, 1, 0, "has 0 SWINGS/round"},
         })
    {
        pSpecies->Attack[0].usAttackModes = c.usModes;
        pSpecies->ubAttacksPerRound = c.ubAttacks;
        pSpecies->ubSwingsPerAttack = c.ubSwings;
        for (int iTry = 0; iTry < 2; ++iTry)
        {
            // Emptied before each try, so the second pass fails if the message is logged just
            // once.
            debug.Clear();
            EXPECT_EQ(CheckMonsterAttack(pGoblin, pSpecies, 0, false), MONSTER_ATTACK_DATA_ERROR)
                << c.zName;
            EXPECT_TRUE(debug.Contains(c.zLogged)) << c.zName << ": logged at every test";
        }
    }
    pSpecies->Attack[0].fHasAttack = 0;
    EXPECT_EQ(CheckMonsterAttack(pGoblin, pSpecies, 0, false), MONSTER_ATTACK_DATA_ERROR);
}

TEST_F(MonsterSwings, AMismatchedRangeIsMendedInTheCopyInPlay)
{
    pSpecies->Attack[0].ubExtraRange = 3; // ranged, with a close mode
    EXPECT_TRUE(StartMonsterAttack(pGoblin, 0));
    // The attack goes ahead with the range set to 0 to suit its close mode. The change is made in
    // the species record itself, so later attacks with that record find the two in agreement.
    EXPECT_EQ(pSpecies->Attack[0].ubExtraRange, 0u);
    EXPECT_TRUE(debug.Contains("has mismatched range/attack modes for attack 0"));
}
} // namespace
