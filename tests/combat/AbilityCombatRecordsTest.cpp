// What the class abilities ask of a fight: the once-a-fight marks, the
// round and odds the intervention leans on, its experience bonus, and the
// spell-effect tables it reads and clears.

#include <gtest/gtest.h>

#include "CombatFightFixture.h"
#include "combat/CombatServicesImpl.h"
#include "combat/SpellEffectTables.h"

namespace
{
using combattest::CombatFight;

// Drives CombatServicesImpl, through which class abilities read and change a fight, against the
// fight record gpCombat. InitCombat must run before a test touches gpCombat; outside a fight the
// calls answer with neutral values (no mark, round 0, odds 1) or do nothing. The tests write
// rounds, odds and spell entries straight into the record and check what the service reports, or
// call the service and read the record back.
constexpr INT32 kAbilityUser = 3;
constexpr INT32 kAbilityBystander = 2;

class AbilityCombatRecords : public CombatFight
{
  protected:
    CombatServicesImpl impl;

    // Fills an entry by hand as a running spell would, so that no casting, dice or choice of
    // target takes part.
    static void Activate(SpellEffectEntry& entry, INT32 iSpell)
    {
        entry.fActive = 1;
        entry.iSpell = iSpell;
        entry.iValue[EFFECT_DURATION] = 5;
    }
};

TEST_F(AbilityCombatRecords, MarksBelongToOneMemberAndOneFight)
{
    impl.MarkCharCombatAbilityUsed(kAbilityUser, 11); // outside a fight: nothing
    ASSERT_TRUE(InitCombat(true));
    EXPECT_FALSE(impl.CharCombatAbilityUsed(kAbilityUser, 11));
    impl.MarkCharCombatAbilityUsed(kAbilityUser, 11);
    impl.MarkCharCombatAbilityUsed(kAbilityBystander, 17);
    impl.MarkCharCombatAbilityUsed(kAbilityUser, 5); // no mark of its own
    impl.MarkCharCombatAbilityUsed(99, 11);          // no such slot
    EXPECT_TRUE(impl.CharCombatAbilityUsed(kAbilityUser, 11));
    EXPECT_FALSE(impl.CharCombatAbilityUsed(kAbilityUser, 17));
    EXPECT_TRUE(impl.CharCombatAbilityUsed(kAbilityBystander, 17));
    EXPECT_FALSE(impl.CharCombatAbilityUsed(kAbilityBystander, 11));
    // A second fight must start without the marks of the first.
    EndCombat(true);
    ASSERT_TRUE(InitCombat(true));
    EXPECT_FALSE(impl.CharCombatAbilityUsed(kAbilityUser, 11));
}

TEST_F(AbilityCombatRecords, RoundOddsAndBonusComeFromTheFight)
{
    EXPECT_EQ(impl.CombatRoundCounter(), 0u);
    EXPECT_EQ(impl.CombatOddsRating(), 1u);
    impl.AddCombatExperienceBonus(10); // outside a fight: nothing
    ASSERT_TRUE(InitCombat(true));
    EXPECT_EQ(impl.CombatOddsRating(), 1u) << "even until rated";
    gpCombat->uiRound = 7;
    gpCombat->ubOddsRating = 2;
    EXPECT_EQ(impl.CombatRoundCounter(), 7u);
    EXPECT_EQ(impl.CombatOddsRating(), 2u);
    // Measured from the value before, so the test holds whatever bonus a fresh fight starts with.
    const UINT32 uiBefore = gpCombat->uiExperienceBonus;
    impl.AddCombatExperienceBonus(10);
    impl.AddCombatExperienceBonus(10);
    EXPECT_EQ(gpCombat->uiExperienceBonus, uiBefore + 20);
}

TEST_F(AbilityCombatRecords, SpellActiveLooksOnlyAtTheEntriesAsked)
{
    EXPECT_FALSE(impl.CombatSpellActive(2, 9, 6));
    ASSERT_TRUE(InitCombat(true));
    Activate(gpCombat->EffectsB[5], 2);
    Activate(gpCombat->EffectsA[8], 59);
    // The second argument limits how many EffectsA entries are searched, the third how many of
    // EffectsB: index 5 is found with a limit of 6 and missed with 5.
    EXPECT_TRUE(impl.CombatSpellActive(2, 0, 6));
    EXPECT_FALSE(impl.CombatSpellActive(2, 9, 5));
    EXPECT_TRUE(impl.CombatSpellActive(59, 9, 0));
    EXPECT_FALSE(impl.CombatSpellActive(59, 8, 6));
    EXPECT_FALSE(impl.CombatSpellActive(53, 9, 6));
    EXPECT_TRUE(impl.CombatSpellActive(2, 100, 100)) << "limits are clamped";
    // The entry still names spell 2; the cleared fActive alone must hide it.
    gpCombat->EffectsB[5].fActive = 0;
    EXPECT_FALSE(impl.CombatSpellActive(2, 9, 6));
}

TEST_F(AbilityCombatRecords, ClearingAreaEffectsLeavesTheWards)
{
    ASSERT_TRUE(InitCombat(true));
    Activate(gpCombat->EffectsA[0], 59);
    Activate(gpCombat->EffectsA[4], 53);
    Activate(gpCombat->EffectsB[0], 2);
    impl.ClearCombatAreaEffects();
    for (const SpellEffectEntry& e : gpCombat->EffectsA)
        EXPECT_EQ(e.fActive, 0);
    EXPECT_EQ(gpCombat->EffectsB[0].fActive, 1);
    // The unary plus hands gtest a copied value instead of a reference to the field.
    EXPECT_EQ(+gpCombat->EffectsB[0].iSpell, 2);
}

TEST_F(AbilityCombatRecords, CastsNeedAnOccupiedCasterAndAKnownSpell)
{
    ASSERT_TRUE(InitCombat(true));
    UINT32 auiIDs[4] = {};
    // Slot 7 fails with spell 129, and member 3 fails with spell 100000, so either condition alone
    // refuses the cast. Gathering targets refuses the same two and a null buffer as well.
    EXPECT_EQ(impl.CastAbilitySpell(7, 129, 1, 0, -1, nullptr, 0, 0, false), 0);
    EXPECT_EQ(impl.CastAbilitySpell(kAbilityUser, 100000, 1, 0, -1, nullptr, 0, 0, false), 0);
    EXPECT_EQ(impl.GatherCharSpellTargets(7, 129, auiIDs, 4), 0u);
    EXPECT_EQ(impl.GatherCharSpellTargets(kAbilityUser, 100000, auiIDs, 4), 0u);
    EXPECT_EQ(impl.GatherCharSpellTargets(kAbilityUser, 129, nullptr, 4), 0u);
}
} // namespace
