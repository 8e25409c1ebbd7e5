// The random intervention (ability 11) and the group effect (ability 17):
// the roll and its outcomes, the falls to weaker outcomes, the group
// effect's share of power, and the once-per-combat marks.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "MonsterTestSupport.h"
#include "fixtures/Fixtures.h"
#include "game/Abilities.h"
#include "game/AttributesSkills.h"
#include "game/Strings.h"
#include "platform/Clock.h"

namespace monsters
{
namespace
{
// The foe's group is created here, but tests do not move it to change the range: the faked
// distance call answers flFoeDistance whatever the position.
const Vector3 FIGHT_PLACE{0.0f, 0.0f, 500.0f};
constexpr INT32 USER = 2;
constexpr INT32 OTHER = 4;

// The raw draw that makes Random(n) answer v.
INT32 DrawFor(UINT32 n, UINT32 v)
{
    // Searches the raw draws upward and returns the first one that scales to v, so v = 0 is met at
    // once by raw 0. The modulo matters at r = GAME_RAND_MAX, where the quotient is exactly n and
    // wraps to 0. A v of n or more has no match and ends in the fallback 0, which a test would see
    // as an ordinary low roll.
    for (INT32 r = 0; r <= GAME_RAND_MAX; ++r)
        if ((n * UINT32(r)) / GAME_RAND_MAX % n == v)
            return r;
    return 0;
}

// One recorded call of the cast fake. The meaning of iIndex depends on iKind: with kind 1 the
// tests expect a party slot there, with kind 3 a monster ID.
struct CastCall
{
    UINT32 uiSpell;
    UINT32 uiPower;
    INT32 iKind;
    INT32 iIndex;
    std::vector<UINT32> monsters;
    // The tests expect 0b101 for casts that come out of the intervention, outcome 8 included, and
    // 0b100 when ability 17 is used directly.
    UINT32 uiSourceFlags;
    bool fRepeat;
};

// Gives each test a party of two, one hostile monster and a combat in progress. The combat fakes
// read the public fields below when they are called, so a test steers the abilities by changing a
// field after SetUp and then checks the recorded casts and messages.
class AbilityActions : public MonsterWorld
{
  protected:
    void SetUp() override
    {
        MonsterWorld::SetUp();
        // The global party arrays are swapped for ones owned by this fixture. The old pointers
        // must be kept before they are nulled, because TearDown puts them back.
        m_pSavedChar = gStatus.Char;
        m_pSavedXChar = gStatus.XChar;
        gStatus.Char = nullptr;
        gStatus.XChar = nullptr;
        ASSERT_TRUE(AllocateStatusChars(&gStatus));
        AddMember(USER, 10, u"Ann");
        AddMember(OTHER, 0, u"Bob");
        SetTexts();

        // The two ability fakes share the set `used`: a mark made by one call is seen by the next
        // check, which is how the once-per-combat rule can be tested without real combat data.
        auto& c = fakes.combat;
        c.onCharCombatAbilityUsed = [this](INT32, UINT32 uiAbility)
        { return used.count(uiAbility) != 0; };
        c.onMarkCharCombatAbilityUsed = [this](INT32, UINT32 uiAbility) { used.insert(uiAbility); };
        c.onCombatRoundCounter = [this] { return uiRound; };
        c.onCombatOddsRating = [this] { return uiOdds; };
        c.onAddCombatExperienceBonus = [this](UINT32 uiAmount) { uiBonus += uiAmount; };
        c.onCombatSpellActive = [this](UINT32 uiSpell, UINT32, UINT32)
        { return activeSpells.count(uiSpell) != 0; };
        // With a range of 10 for every category, the default foe distance of 100 is out of reach,
        // and the tests that need a strike set 5.
        c.onCalcRangeDistance = [](INT32) { return 10.0f; };
        c.onSpellRangeCategory = [](UINT32) { return 1; };
        c.onGatherCharSpellTargets = [this](INT32, UINT32, UINT32* puiIDs, UINT32 uiMax)
        {
            // Copies at most uiMax IDs, so a short buffer is not overrun, and returns the number
            // written rather than the number wanted.
            UINT32 n = 0;
            for (UINT32 uiID : reached)
                if (n < uiMax)
                    puiIDs[n++] = uiID;
            return n;
        };
        c.onCastAbilitySpell = [this](INT32, UINT32 uiSpell, UINT32 uiPower, INT32 iKind,
                                      INT32 iIndex, const UINT32* puiIDs, UINT32 uiCount,
                                      UINT32 uiFlags, bool fRepeat)
        {
            // A cast without a monster list passes a null pointer; the count is then taken as 0,
            // which gives an empty vector instead of arithmetic on null.
            casts.push_back({uiSpell, uiPower, iKind, iIndex,
                             std::vector<UINT32>(puiIDs, puiIDs + (puiIDs ? uiCount : 0)), uiFlags,
                             fRepeat});
            return 1;
        };
        fakes.objects.onMonster3DDistanceToParty = [this](Monster*) { return flFoeDistance; };
        fakes.mainScreen.onMGSTextBoxAppend = [this](const char16_t* wzText, INT32)
        { appended.push_back(std::u16string(wzText)); };
        fakes.mainScreen.onMGSCharacterMessage = [this](INT32, const char16_t* wzText)
        { said.push_back(std::u16string(wzText)); };

        pFoe = Foe();
        gXStatus.fCombatMode = 1;
    }

    void TearDown() override
    {
        gXStatus.fCombatMode = 0;
        // Freeing comes before the pointers are restored, since it works on whatever gStatus holds
        // at that moment. In the opposite order the arrays saved in SetUp would be handed to it.
        FreeStatusChars(&gStatus);
        gStatus.Char = m_pSavedChar;
        gStatus.XChar = m_pSavedXChar;
        gppStringList = m_pSavedTexts;
        giStringListLen = m_uiSavedTexts;
        MonsterWorld::TearDown();
    }

    // Fills a slot with a member who needs no help: full hit points, full stamina and a running
    // shield. The weaker outcomes therefore have nobody to serve unless a test wounds, tires or
    // unshields someone. Gender 1 selects the text "she", and 100 stamina makes the intervention
    // cost 20.
    PCRecord& AddMember(INT32 iSlot, INT32 iProfession, const char16_t* wzName)
    {
        PCRecord& pc = gStatus.Char[iSlot];
        InitBlankCharacter(&pc);
        pc.iProfession = iProfession;
        pc.iRace = 0;
        pc.iGender = 1;
        pc.uiHP = pc.uiHPMax = 30;
        pc.uiStamina = pc.uiStaminaMax = 100;
        for (UINT32 i = 0; wzName[i] != 0; ++i)
            pc.wszName[i] = wzName[i];
        // Already shielded: the shield outcome has nobody to help.
        pc.Enchantment[2].uiDuration = 50;
        gStatus.XChar[iSlot].fOccupied = 1;
        return pc;
    }

    // Builds a group of one whose member is hostile, active, fighting and alive. The refusal test
    // takes away only the hit points to show that such a foe no longer counts.
    MonsterInfoEntry* Foe()
    {
        DefineSpecies(1, 3).ubType = 20;
        MonsterGroupEntry* pGroup = CreateGroup(1, 1, FIGHT_PLACE, false, false, false);
        MonsterInfoEntry* pMonster = Member(pGroup, 0);
        pMonster->ubDisposition = DISP_HOSTILE;
        pMonster->fActive = 1;
        pMonster->fInCombat = 1;
        pMonster->uiHP = 5;
        return pMonster;
    }

    void SetTexts()
    {
        m_pSavedTexts = gppStringList;
        m_uiSavedTexts = giStringListLen;
        // The list is long enough for the highest number used, 1298; numbers that are not listed
        // below stay empty strings.
        m_texts.assign(1400, std::u16string());
        const std::map<UINT32, std::u16string> kTexts = {
            {372, u"calls for help"},
            {373, u"too tired"},
            {374, u"nothing"},
            {375, u"gold"},
            {376, u"wisdom"},
            {377, u"help"},
            {378, u"%s shielded"},
            {379, u"blessing"},
            {380, u"%s strikes"},
            {386, u"sings"},
            {439, u"no %s"},
            {1298, u"foes"},
            {727, u"he"},
            {728, u"she"},
        };
        for (const auto& [uiNumber, text] : kTexts)
            m_texts[uiNumber] = text;
        // Pointers are taken only after all texts are assigned, because assigning a string may
        // move its characters. Neither vector may change size or content while gppStringList
        // points into them.
        for (std::u16string& text : m_texts)
            m_pointers.push_back(text.data());
        gppStringList = m_pointers.data();
        giStringListLen = UINT32(m_pointers.size());
    }

    PCRecord& User() { return gStatus.Char[USER]; }

    std::set<UINT32> used;
    // Round 5 and odds 1 leave the roll unshifted, so in tests that keep these defaults the
    // scripted draw out of 115 is the roll itself.
    UINT32 uiRound = 5;
    UINT32 uiOdds = 1;
    UINT32 uiBonus = 0;
    float flFoeDistance = 100.0f;
    std::set<UINT32> activeSpells;
    std::vector<UINT32> reached;
    std::vector<CastCall> casts;
    std::vector<std::u16string> appended;
    std::vector<std::u16string> said;
    MonsterInfoEntry* pFoe = nullptr;

  private:
    PCRecord* m_pSavedChar = nullptr;
    XCharRecord* m_pSavedXChar = nullptr;
    WCHAR16** m_pSavedTexts = nullptr;
    UINT32 m_uiSavedTexts = 0;
    std::vector<std::u16string> m_texts;
    std::vector<WCHAR16*> m_pointers;
};

bool Has(const std::vector<std::u16string>& texts, const std::u16string& text)
{
    for (const std::u16string& t : texts)
        if (t == text)
            return true;
    return false;
}

// ---- the roll: round counter and odds move it, past the top is nothing

struct RollCase
{
    // Also used as the test's name suffix, so it has to be unique and made of letters, digits or
    // underscores.
    const char* zName;
    UINT32 uiRound;
    UINT32 uiOdds;
    // Raw draws in the order they are consumed: first the roll out of 115, then the extra ones.
    // Round 9 takes a further draw out of 10, and the gift takes one out of 2, where 0 gives
    // wisdom and 1 gives gold.
    std::vector<INT32> draws;
    std::u16string expected;
};

class InterventionRoll : public AbilityActions, public ::testing::WithParamInterface<RollCase>
{
};

TEST_P(InterventionRoll, PicksTheOutcomeOfTheShiftedRoll)
{
    const RollCase& c = GetParam();
    uiRound = c.uiRound;
    uiOdds = c.uiOdds;
    fixtures::ScriptedRandom random(c.draws);
    EXPECT_EQ(UseAbility11(USER), 20u); // a fifth of 100 stamina, at least 20
    // Calling back() on an empty vector is undefined, so this check has to stop the test first.
    // The last message is compared because earlier ones may precede the outcome's text.
    ASSERT_FALSE(appended.empty());
    EXPECT_EQ(appended.back(), c.expected);
}

// Sums: 5 10 20 30 40 60 70 80 90 95 100 105 110 115.
INSTANTIATE_TEST_SUITE_P(
    Cases, InterventionRoll,
    ::testing::Values(
        // Round 1, favourable: draw - 45 - 10; 60 is the last draw giving 0.
        RollCase{"EarlyFavourableTop", 1, 0, {DrawFor(115, 60)}, u"nothing"},
        RollCase{"EarlyFavourablePast", 1, 0, {DrawFor(115, 61), DrawFor(2, 1)}, u"gold"},
        // Round 9 and unfavourable: 100 + 9 + 10 passes 115: nothing.
        RollCase{"LateUnfavourablePastTop", 9, 2, {DrawFor(115, 100), DrawFor(10, 9)}, u"nothing"},
        // Round 9, favourable: 100 + 9 - 10 = 99: outcome 10 (areas).
        RollCase{"LateFavourable", 9, 0, {DrawFor(115, 100), DrawFor(10, 9)}, u"blessing"},
        // Outcome 2, nobody short of stamina: falls to outcome 1.
        RollCase{"StaminaFallsToGift", 5, 1, {DrawFor(115, 15), DrawFor(2, 0)}, u"wisdom"},
        // Outcome 3, everybody shielded, nobody tired: falls to outcome 1.
        RollCase{"ShieldFallsToGift", 5, 1, {DrawFor(115, 25), DrawFor(2, 1)}, u"gold"}),
    [](const ::testing::TestParamInfo<RollCase>& info) { return info.param.zName; });

// ---- the outcomes' casts

TEST_F(AbilityActions, ShieldGoesToAnUnshieldedMemberAtMostPowerSeven)
{
    // The power values in these tests fit a third of the level, rounded down, plus 2: 30 / 3 + 2 =
    // 12, which the shield then caps at 7. A roll of 25 lies between the sums 20 and 30, outcome
    // 3. Ann keeps her shield, so the second draw picks from a single candidate, Bob.
    User().uiProfessionLevel[10] = 30; // t = 12
    gStatus.Char[OTHER].Enchantment[2].uiDuration = 0;
    fixtures::ScriptedRandom random({DrawFor(115, 25), DrawFor(1, 0)});
    UseAbility11(USER);
    ASSERT_EQ(casts.size(), 1u);
    EXPECT_EQ(casts[0].uiSpell, 21u);
    EXPECT_EQ(casts[0].uiPower, 7u);
    EXPECT_EQ(casts[0].iKind, 1);
    EXPECT_EQ(casts[0].iIndex, OTHER);
    EXPECT_EQ(casts[0].uiSourceFlags, 0b101u);
    EXPECT_TRUE(Has(appended, u"Bob shielded"));
}

struct HealCase
{
    // Level in profession 10, from which the power t follows: 9 gives 5 and heals one member at
    // full power, 18 gives 8 and heals the party at 4, and 36 gives 14, whose half is exactly the
    // cap of 7.
    UINT32 uiLevel;
    UINT32 uiSpell;
    UINT32 uiPower;
    INT32 iKind;
    bool fRepeat;
};

class InterventionHeal : public AbilityActions, public ::testing::WithParamInterface<HealCase>
{
};

// Low power heals the weakest wounded member; high power heals the party
// at half power, at most 7.
TEST_P(InterventionHeal, HealsByPower)
{
    const HealCase& c = GetParam();
    User().uiProfessionLevel[10] = c.uiLevel;
    // Both members are wounded out of 30, so the single heal has to choose: Bob with 12 is weaker
    // than Ann with 20.
    gStatus.Char[OTHER].uiHP = 12;
    User().uiHP = 20;
    fixtures::ScriptedRandom random({DrawFor(115, 50)});
    UseAbility11(USER);
    ASSERT_EQ(casts.size(), 1u);
    EXPECT_EQ(casts[0].uiSpell, c.uiSpell);
    EXPECT_EQ(casts[0].uiPower, c.uiPower);
    EXPECT_EQ(casts[0].iKind, c.iKind);
    EXPECT_EQ(casts[0].fRepeat, c.fRepeat);
    // The index is compared only for the single-member heal; the party heal is not tied to a slot
    // here.
    if (c.iKind == 1)
    {
        EXPECT_EQ(casts[0].iIndex, OTHER);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, InterventionHeal,
                         ::testing::Values(HealCase{9, 6, 5, 1, false},    // t = 5
                                           HealCase{18, 68, 4, 2, true},   // t = 8
                                           HealCase{36, 68, 7, 2, true})); // t = 14

TEST_F(AbilityActions, StrikeNeedsAFoeInRangeAndNamesItAsTheOnlyTarget)
{
    User().uiProfessionLevel[10] = 3; // t = 3
    activeSpells.insert(2);           // outcome 6 would fail too
    flFoeDistance = 5.0f;
    fixtures::ScriptedRandom random({DrawFor(115, 75), DrawFor(1, 0)});
    UseAbility11(USER);
    ASSERT_EQ(casts.size(), 1u);
    EXPECT_EQ(casts[0].uiSpell, 25u);
    EXPECT_EQ(casts[0].uiPower, 3u);
    EXPECT_EQ(casts[0].iKind, 3);
    EXPECT_EQ(casts[0].iIndex, INT32(pFoe->uiMonsterID));
    EXPECT_EQ(casts[0].monsters, std::vector<UINT32>{pFoe->uiMonsterID});
}

// Out of range and with the ward up, the strike falls through the ward to
// the heal; nobody is hurt, so on to the cure, the shield, the stamina and
// the gift.
TEST_F(AbilityActions, AFoeOutOfRangeFallsAllTheWayToTheGift)
{
    // Spell 2 counts as already active, which closes outcome 6. The default distance of 100 closes
    // the strike, so the second draw is left for the gift: 0 out of 2 is wisdom, paid as a combat
    // experience bonus of 10.
    activeSpells.insert(2);
    fixtures::ScriptedRandom random({DrawFor(115, 75), DrawFor(2, 0)});
    UseAbility11(USER);
    EXPECT_TRUE(casts.empty());
    EXPECT_EQ(appended.back(), u"wisdom");
    EXPECT_EQ(uiBonus, 10u);
}

TEST_F(AbilityActions, TheTopOutcomeHalvesThePowerOfTheOnesBelow)
{
    User().uiProfessionLevel[10] = 12; // t = 6, halved to 3
    flFoeDistance = 5.0f;
    // The highest possible draw, 114, falls in the last band, above 110. One roll leads to two
    // casts here, both at the halved power.
    fixtures::ScriptedRandom random({DrawFor(115, 114)});
    UseAbility11(USER);
    ASSERT_EQ(casts.size(), 2u);
    EXPECT_EQ(casts[0].uiSpell, 96u);
    EXPECT_EQ(casts[0].uiPower, 3u);
    EXPECT_EQ(casts[1].uiSpell, 117u);
    EXPECT_EQ(casts[1].uiPower, 3u);
    EXPECT_EQ(casts[1].iKind, 5);
    // Text 380 is filled with the pronoun from text 728, not with the member's name, unlike the
    // shield message.
    EXPECT_TRUE(Has(appended, u"she strikes"));
}

TEST_F(AbilityActions, TheCleansingRemovesConditionsAndClearsTheAreaEffects)
{
    // Two conditions at the same duration show that the cleansing is selective: number 5 goes,
    // number 20 keeps its full 20.
    gStatus.Char[OTHER].uiCondition[5] = 20;
    gStatus.Char[OTHER].uiCondition[20] = 20;
    fixtures::ScriptedRandom random({DrawFor(115, 95)});
    UseAbility11(USER);
    EXPECT_EQ(+gStatus.Char[OTHER].uiCondition[5], 0u);
    EXPECT_EQ(+gStatus.Char[OTHER].uiCondition[20], 20u);
    EXPECT_EQ(Calls("Combat.ClearCombatAreaEffects"), 1u);
}

TEST_F(AbilityActions, OutcomeEightBorrowsTheGroupEffectWithoutMarkingIt)
{
    // Outcome 8 works with the level plus 10, here 12, shared among the three reached monsters: 12
    // / 3 = 4. IDs 77 and 78 exist only in the faked target list. Only ability 11 ends up in
    // `used`, so the singer's own ability 17 remains available.
    User().uiProfessionLevel[10] = 2; // V = 2 + 10
    reached = {pFoe->uiMonsterID, 77, 78};
    fixtures::ScriptedRandom random({DrawFor(115, 85)});
    UseAbility11(USER);
    ASSERT_EQ(casts.size(), 1u);
    EXPECT_EQ(casts[0].uiSpell, 129u);
    EXPECT_EQ(casts[0].uiPower, 4u);
    EXPECT_EQ(casts[0].uiSourceFlags, 0b101u);
    EXPECT_EQ(used, (std::set<UINT32>{11}));
}

// ---- preconditions, fatigue and the once-per-combat mark

TEST_F(AbilityActions, InterventionIsMarkedOnceUsedAndRefusedAfterwards)
{
    // The second draw is a spare: it would serve the repeated call if that were not refused. The
    // messages are cleared between the calls so that the last check covers the second one alone.
    fixtures::ScriptedRandom random({DrawFor(115, 0), DrawFor(115, 0)});
    EXPECT_EQ(UseAbility11(USER), 20u);
    EXPECT_EQ(said, std::vector<std::u16string>{u"calls for help"});
    EXPECT_EQ(used.count(11), 1u);
    appended.clear();
    EXPECT_EQ(UseAbility11(USER), 0u);
    EXPECT_TRUE(appended.empty());
}

TEST_F(AbilityActions, NoInterventionWithoutAHostileFighterOrOutsideCombat)
{
    pFoe->uiHP = 0;
    EXPECT_EQ(UseAbility11(USER), 0u);
    // The foe is revived so that the second refusal can come only from the combat mode.
    pFoe->uiHP = 5;
    gXStatus.fCombatMode = 0;
    EXPECT_EQ(UseAbility11(USER), 0u);
    EXPECT_TRUE(said.empty());
    EXPECT_TRUE(used.empty());
}

TEST_F(AbilityActions, ATiredCallerPaysButIsNotMarked)
{
    User().uiStamina = 5;
    // With 5 stamina, a roll of 10 out of 20 fails the fatigue check. The cost of 20 is still
    // returned, but no outcome is rolled and the ability stays unmarked.
    fixtures::ScriptedRandom random({DrawFor(20, 10)});
    EXPECT_EQ(UseAbility11(USER), 20u);
    EXPECT_EQ(said, std::vector<std::u16string>{u"too tired"});
    EXPECT_TRUE(used.empty());
    EXPECT_TRUE(appended.empty());
}

// ---- the group effect

struct ShareCase
{
    // The number affected is the smaller of levels and reached, and the power is levels /
    // affected, rounded down and at most 7. So 3 levels on 5 monsters affect 3 at power 1, 10 on 3
    // give 3, and 30 on 2 would give 15 but stop at 7.
    UINT32 uiLevels;
    UINT32 uiReached;
    UINT32 uiAffected;
    UINT32 uiPower;
};

class GroupEffectShare : public AbilityActions, public ::testing::WithParamInterface<ShareCase>
{
};

TEST_P(GroupEffectShare, SharesTheLevelsAmongTheReachedMonsters)
{
    const ShareCase& c = GetParam();
    User().uiProfessionLevel[10] = c.uiLevels;
    for (UINT32 i = 0; i < c.uiReached; ++i)
        reached.push_back(100 + i);
    // Every scripted draw is the same, the hardest case for choosing 3 out of 5: the set below
    // proves that no monster is taken twice even so.
    fixtures::ScriptedRandom random(std::vector<INT32>(8, DrawFor(5, 0)));
    UINT32 uiCost = 0;
    EXPECT_EQ(UseAbility17(USER, &uiCost, true), c.uiAffected);
    ASSERT_EQ(casts.size(), 1u);
    EXPECT_EQ(casts[0].monsters.size(), c.uiAffected);
    EXPECT_EQ(casts[0].uiPower, c.uiPower);
    EXPECT_EQ(casts[0].uiSourceFlags, 0b100u);
    EXPECT_EQ(uiCost, 20u);
    std::set<UINT32> distinct(casts[0].monsters.begin(), casts[0].monsters.end());
    EXPECT_EQ(distinct.size(), c.uiAffected);
}

INSTANTIATE_TEST_SUITE_P(Cases, GroupEffectShare,
                         ::testing::Values(ShareCase{3, 5, 3, 1}, ShareCase{30, 2, 2, 7},
                                           ShareCase{10, 3, 3, 3}, ShareCase{5, 5, 5, 1}));

TEST_F(AbilityActions, GroupEffectAddsBothProfessionsLevels)
{
    // Levels in professions 10 and 12 are summed: 4 + 5 = 9 over three monsters gives power 3,
    // while either alone would give 1. A null cost pointer is accepted.
    User().uiProfessionLevel[10] = 4;
    User().uiProfessionLevel[12] = 5;
    reached = {100, 101, 102};
    EXPECT_EQ(UseAbility17(USER, nullptr, true), 3u);
    ASSERT_EQ(casts.size(), 1u);
    EXPECT_EQ(casts[0].uiPower, 3u);
    EXPECT_EQ(said, std::vector<std::u16string>{u"sings"});
    EXPECT_EQ(used.count(17), 1u);
}

TEST_F(AbilityActions, GroupEffectRefusedWhenNotReady)
{
    used.insert(17);
    reached = {100};
    // A sentinel value: a refused use must leave the caller's cost untouched. The refusal text is
    // 439 with 1298 filled in.
    UINT32 uiCost = 99;
    EXPECT_EQ(UseAbility17(USER, &uiCost, true), 0u);
    EXPECT_EQ(said, std::vector<std::u16string>{u"no foes"});
    EXPECT_TRUE(casts.empty());
    EXPECT_EQ(uiCost, 99u);
}

TEST_F(AbilityActions, GroupEffectWithNobodyInReachCastsNothing)
{
    User().uiProfessionLevel[10] = 5;
    EXPECT_EQ(UseAbility17(USER, nullptr, true), 0u);
    EXPECT_TRUE(casts.empty());
    EXPECT_EQ(used.count(17), 1u); // the attempt spends the use
}
} // namespace
} // namespace monsters
