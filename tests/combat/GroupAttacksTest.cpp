// Group attacks: the attacker's power and roll size, the table of kinds,
// the summary of a call, and a breath's effects on struck members and
// monsters with a scripted random source.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CombatFightFixture.h"
#include "combat/CombatActions.h"
#include "combat/GroupAttacks.h"
#include "game/AttributesSkills.h"
#include "game/ConditionsEnchantments.h"
#include "game/Strings.h"
#include "platform/Clock.h"
#include "services/MonsterCycles.h"

namespace
{
using combattest::CombatFight;

// Gives the smallest raw value that scales to the wanted result, by rounding the division up.
// Draw(50, 100) is half of GAME_RAND_MAX rounded up; rounding down could yield 49. The result must
// be below the range.
INT32 Draw(UINT32 uiResult, UINT32 uiRange)
{
    return INT32((uiResult * UINT32(GAME_RAND_MAX) + uiRange - 1) / uiRange);
}

// Replaces the global string table with a small one for as long as the object lives, so summaries
// can be compared with known texts. The destructor puts the saved pointer and length back.
class SummaryTexts
{
  public:
    SummaryTexts() : m_ppSaved(gppStringList), m_uiSaved(giStringListLen)
    {
        // The full size is set before any pointer is taken. A later resize could move the strings
        // and leave the table pointing at freed memory.
        m_texts.resize(1000);
        // The first number is how many were struck, the second the average wound.
        m_texts[409] = u"%d wounded for %d";
        m_texts[421] = u"without effect";
        m_texts[449] = u"%d drained of %d";
        m_texts[870] = u"poisoned";
        m_texts[910] = u"blinded";
        for (std::u16string& text : m_texts)
            m_pointers.push_back(text.data());
        gppStringList = m_pointers.data();
        giStringListLen = UINT32(m_pointers.size());
    }
    ~SummaryTexts()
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

struct PowerCase
{
    UINT32 uiLevel, uiStamina, uiStaminaMax;
    INT32 iPower;
    UINT32 uiSize;
};

TEST(GroupAttackRules, PowerAndSizeFollowTheAttackersLevelAndStamina)
{
    // Stamina scales both results and fractions are dropped: at half stamina 35 becomes 17 and 40
    // becomes 20. The third row would scale to less than 1 and is raised to it.
    const PowerCase cases[] = {
        {20, 40, 40, 35, 40}, // full stamina, level 20
        {20, 20, 40, 17, 20}, // a tired attacker breathes weaker
        {1, 1, 40, 1, 1},     // never below 1
        {5, 30, 30, 10, 15},
    };
    for (const PowerCase& c : cases)
    {
        INT32 iPower = 0;
        UINT32 uiSize = 0;
        GroupAttackPower(c.uiLevel, c.uiStamina, c.uiStaminaMax, &iPower, &uiSize);
        EXPECT_EQ(iPower, c.iPower) << c.uiLevel << " " << c.uiStamina;
        EXPECT_EQ(uiSize, c.uiSize) << c.uiLevel << " " << c.uiStamina;
    }
}

TEST(GroupAttackRules, TheTableHoldsTwoEffectsAndARealmPerKind)
{
    const GroupAttackRow* pPoison = GroupAttackTableRow(20);
    ASSERT_NE(pPoison, nullptr);
    EXPECT_EQ(pPoison->effect[0].eKind, GROUP_EFFECT_CONDITION);
    EXPECT_EQ(pPoison->effect[0].uiValue, COND_POISONED);
    EXPECT_EQ(pPoison->effect[1].eKind, GROUP_EFFECT_WOUND);
    EXPECT_EQ(pPoison->uiResistance, 1u);
    EXPECT_EQ(GroupAttackTableRow(3)->effect[1].eKind, GROUP_EFFECT_SP_DRAIN);
    // For a summoning effect the value is a species number, while for a condition effect it is the
    // condition.
    EXPECT_EQ(GroupAttackTableRow(31)->effect[0].uiValue, 12u) << "kind 31 summons species 12";
    EXPECT_EQ(GroupAttackTableRow(GROUP_ATTACK_BREATH)->effect[0].eKind, GROUP_EFFECT_WOUND);
    // Kinds run from 0 to 31. Past the end the lookup gives null, so a caller with an unchecked
    // kind must test the row before using it.
    EXPECT_EQ(GroupAttackTableRow(32), nullptr);
}

TEST(GroupAttackRules, TheSummaryNamesEachEffectThatTookHold)
{
    SummaryTexts texts;
    // Index 0 and 1 match the two effects of the kind's row. A wound is reported as an average,
    // here 12 / 2 = 6, while a condition gives only its count.
    GroupAttackTally poisonAndWound;
    poisonAndWound.auiSuccesses[0] = 3;
    poisonAndWound.auiSuccesses[1] = 2;
    poisonAndWound.auiTotal[1] = 12;
    EXPECT_EQ(GroupAttackSummary(20, poisonAndWound), u"3 poisoned,2 wounded for 6");
    GroupAttackTally woundOnly;
    // The first effect has no success and is left out along with its separator.
    woundOnly.auiSuccesses[1] = 1;
    woundOnly.auiTotal[1] = 5;
    EXPECT_EQ(GroupAttackSummary(20, woundOnly), u"1 wounded for 5") << "no leading comma";
    EXPECT_EQ(GroupAttackSummary(20, GroupAttackTally{}), u"without effect");
    GroupAttackTally blinded;
    blinded.auiSuccesses[0] = 4;
    EXPECT_EQ(GroupAttackSummary(17, blinded), u"4 blinded") << "condition 16's own name";
}

class GroupAttackFight : public CombatFight
{
};

TEST_F(GroupAttackFight, AMembersBreathWoundsTheStruckMonstersInSummaryMode)
{
    SummaryTexts texts;
    constexpr INT32 BREATHER = 3;
    // Level 20 with full stamina gives power 35 and roll size 40, as in the first row of the power
    // cases, hence the scripted rolls of 0 to 39.
    gStatus.Char[BREATHER].uiExpLevel = 20;
    gStatus.Char[BREATHER].uiStamina = gStatus.Char[BREATHER].uiStaminaMax = 40;
    // Enough hit points to outlast a wound of 40, so the check sees wounded monsters and not dead
    // ones.
    for (MonsterInfoEntry* p : foes)
        p->uiHP = p->uiHPMax = 100;
    Source source;
    SetSourceCharacter(BREATHER, &source);
    Target aimed;
    aimed.iType = TARGET_TYPE_MONSTER;
    aimed.iMonsterID = INT32(foes[0]->uiMonsterID);
    GroupAttackRequest request;
    request.uiKind = GROUP_ATTACK_BREATH;
    request.pSource = &source;
    request.pTarget = &aimed;
    // The request lists the struck monsters itself, so the outcome does not depend on where they
    // stand.
    for (MonsterInfoEntry* p : foes)
        request.lsMonsters.push_back(p->uiMonsterID);
    // Per monster: the 10 percent skip not taken (roll 50), three rolls of
    // 0..39 (39 each: a wound of 117 / 3 + 1 = 40 before resistance), the
    // resistance's own draws at their lowest, then effect 1's 50 percent
    // skip taken (roll 0; kind 30 has no effect 1 anyway).
    fixtures::ScriptedRandom dice({Draw(50, 100), Draw(39, 40), Draw(39, 40), Draw(39, 40)});
    GroupAttack(request);
    // Only a loss is checked, because resistance lowers the wound by an amount this test does not
    // fix.
    for (const MonsterInfoEntry* p : foes)
        EXPECT_LT(UINT32(p->uiHP), 100u) << "each struck monster is wounded";
}
TEST(GroupAttackShapes, TheSummoningKindsStrikeAroundTheAttackerTheOthersAlongTheCone)
{
    for (UINT32 uiKind = 0; uiKind < GROUP_ATTACK_KINDS; ++uiKind)
    {
        // Kind 30 is left out of the range on purpose: it is the breath, which wounds and does not
        // summon.
        const bool fSummon = (uiKind >= 24 && uiKind <= 29) || uiKind == 31;
        EXPECT_EQ(GroupAttackShape(uiKind) == GROUP_EFFECT_SUMMON, fSummon) << uiKind;
    }
    EXPECT_EQ(GroupAttackShape(GROUP_ATTACK_KINDS), 0) << "no such kind";
}

TEST_F(GroupAttackFight, AMonstersSpecialActionPlaysItsCycleThenAttacksAndRests)
{
    ASSERT_TRUE(InitCombat(true));
    MonsterDBRecord* pSpecies = MonsterDBFromInfo(foes[0]);
    ASSERT_NE(pSpecies, nullptr);
    pSpecies->ubGroupAttack = 31; // summons species 12 beside itself
    pSpecies->ubActionChance[3] = 100;
    pSpecies->ubGroupAttackRecycle = 3;
    // The summoned species needs a record of its own before the attack is released.
    DefineSpecies(12, 1);
    MonsterInfoEntry* pGoblin = foes[0];
    pGoblin->uiStamina = pGoblin->uiStaminaMax = 50;
    bool fPlaying = true;
    // The lambda captures fPlaying by reference, so clearing the variable later ends the cycle
    // without installing a new callback.
    fakes.objects.onMonster3DIsCyclePlaying = [&](Monster*, INT32 iCycle)
    { return fPlaying && iCycle == CYCLE_ATTACK_SPECIAL; };
    fakes.objects.onMonster3DDistanceToParty = [](Monster*) { return 2000.0f; };

    // Starting only begins the cycle. Until it ends, nothing is released and no stamina is paid.
    ASSERT_TRUE(StartMonsterSpecialAttack(pGoblin));
    EXPECT_EQ(ObjectOf(pGoblin).iCycle, CYCLE_ATTACK_SPECIAL);
    EXPECT_EQ(MonsterCombat(pGoblin)->fSpecialReleased, 0);
    EXPECT_EQ(ContinueMonsterSpecialAttack(pGoblin), COMBAT_ACTION_IN_PROGRESS)
        << "the attack waits for its cycle";
    EXPECT_EQ(UINT32(pGoblin->uiStamina), 50u);

    fPlaying = false;
    // The first call after the cycle does everything at once: it releases the attack, takes 50 /
    // 10 = 5 stamina and sets the cooldown from ubGroupAttackRecycle.
    EXPECT_EQ(ContinueMonsterSpecialAttack(pGoblin), COMBAT_ACTION_COMPLETED);
    EXPECT_EQ(MonsterCombat(pGoblin)->fSpecialReleased, 1);
    EXPECT_EQ(MonsterCombat(pGoblin)->ubSpecialCooldown, 3);
    EXPECT_EQ(UINT32(pGoblin->uiStamina), 45u) << "a tenth of its stamina";
    // Resting, it may not attack so again.
    EXPECT_FALSE(StartMonsterSpecialAttack(pGoblin));
}
} // namespace
