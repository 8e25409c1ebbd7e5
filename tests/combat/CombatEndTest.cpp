// What the start and the end of a fight change for the player: the
// conditions and timed enchantments that end with it, the species the party
// has come to know, the message box's buffers, the panels closed and the
// interface redrawn, and the level's hazard each round.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CombatFightFixture.h"
#include "combat/Combat.h"
#include "game/ConditionsEnchantments.h"
#include "game/GameplayInit.h"
#include "game/MonsterManager.h"
#include "objects/MonsterServices.h"
#include "world/Navigator.h"

namespace
{
using namespace combattest;

// Drives a fight on the fixture's world through InitCombat, sometimes a round or more, and
// EndCombat, then checks what is left in the shared globals and in the log of the faked services.
// Conditions, experience and panel flags are written straight into gStatus, gpCombat and gXStatus,
// so no blow has to be struck. Tests that loop over cases start and end a fight in each pass and
// put shared values back, because a pass inherits the globals of the one before. gpCombat has to
// be read before EndCombat, and the log cleared just before the call under test.
constexpr UINT32 kEndSlowed = 5;   // ends on members and monsters
constexpr UINT32 kEndTurned = 13;  // ends on members only
constexpr UINT32 kEndPoisoned = 7; // outlasts the fight
constexpr UINT32 kEndTurns = 20;
constexpr UINT32 kEndEnchantment = 3;
constexpr UINT32 kEndOtherSpecies = 7;
constexpr UINT32 kEndUnmetSpecies = 8;

void GiveCharConditions(INT32 iSlot, std::initializer_list<UINT32> conditions)
{
    // Writing the array directly bypasses the worst condition, so it is recomputed afterwards; a
    // stale low value could otherwise satisfy the later check by itself.
    for (UINT32 uiCondition : conditions)
        gStatus.Char[iSlot].uiCondition[uiCondition] = kEndTurns;
    RecalcWorstCondition(iSlot);
}

void GiveMonsterConditions(MonsterInfoEntry* pMonster, std::initializer_list<UINT32> conditions)
{
    for (UINT32 uiCondition : conditions)
        pMonster->uiCondition[uiCondition] = kEndTurns;
    RecalcMonsterWorstCondition(pMonster);
}

using CombatEnd = CombatFight;

TEST_F(CombatEnd, TheEndOfAFightEndsItsConditionsAndEnchantments)
{
    ASSERT_TRUE(InitCombat(true));
    GiveCharConditions(2, {kEndSlowed, kEndTurned});
    GiveCharConditions(3, {kEndPoisoned});
    gStatus.Char[3].Enchantment[kEndEnchantment].uiDuration = kEndTurns;
    gStatus.Char[3].Enchantment[kEndEnchantment].uiStrength = 4;
    // The monster gets the same two conditions as the member, so the different outcome for
    // condition 13 comes from who carries it.
    GiveMonsterConditions(foes[0], {kEndSlowed, kEndTurned});

    EndCombat(false);

    const PCRecord& turned = gStatus.Char[2];
    EXPECT_EQ(UINT32(turned.uiCondition[kEndSlowed]), 0u);
    EXPECT_EQ(UINT32(turned.uiCondition[kEndTurned]), 0u) << "a turned member is the party's again";
    EXPECT_LT(UINT32(turned.uiWorstCondition), kEndSlowed) << "the worst condition follows";
    const PCRecord& poisoned = gStatus.Char[3];
    EXPECT_EQ(UINT32(poisoned.uiCondition[kEndPoisoned]), kEndTurns) << "poison outlasts a fight";
    EXPECT_EQ(UINT32(poisoned.Enchantment[kEndEnchantment].uiDuration), 0u);
    EXPECT_FALSE(CharEnchantmentRunning(&poisoned));
    EXPECT_EQ(UINT32(foes[0]->uiCondition[kEndSlowed]), 0u);
    EXPECT_EQ(UINT32(foes[0]->uiCondition[kEndTurned]), kEndTurns)
        << "a turned monster stays turned";
}

TEST_F(CombatEnd, ExperienceEarnedMakesTheKilledSpeciesKnown)
{
    struct Case
    {
        const char* zWhat;
        UINT32 uiExperience;
        INT32 iKilledAfter; // the state of a species killed before the end
    };
    const Case cases[] = {
        {"experience earned", 30, SPECIES_KILLED_AND_AWARDED},
        {"no experience", 0, SPECIES_KILLED},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(InitCombat(true)) << c.zWhat;
        // The states are set again in each pass, because the first one leaves SPECIES awarded. The
        // species already awarded and the one at 0 must come through both passes unchanged.
        gStatus.iSpeciesKilled[SPECIES] = SPECIES_KILLED;
        gStatus.iSpeciesKilled[kEndOtherSpecies] = SPECIES_KILLED_AND_AWARDED;
        gStatus.iSpeciesKilled[kEndUnmetSpecies] = 0;
        // Experience goes directly into the combat state and must be there before EndCombat, which
        // decides by it: 30 promotes the killed species, 0 leaves it merely killed.
        gpCombat->uiExperience = c.uiExperience;
        EndCombat(false);
        EXPECT_EQ(INT32(gStatus.iSpeciesKilled[SPECIES]), c.iKilledAfter) << c.zWhat;
        EXPECT_EQ(INT32(gStatus.iSpeciesKilled[kEndOtherSpecies]), SPECIES_KILLED_AND_AWARDED)
            << c.zWhat;
        EXPECT_EQ(INT32(gStatus.iSpeciesKilled[kEndUnmetSpecies]), 0) << c.zWhat;
    }
}

TEST_F(CombatEnd, TheEndOfAFightGivesTheMessageBoxBackAndEmptiesTheCombatStrips)
{
    struct Case
    {
        const char* zWhat;
        bool fMainScreen;
        bool fSpellPanelOpen;
        // Logged arguments, one string per call; an empty list means the box was not switched at
        // all.
        std::vector<std::string> selected; // the buffers the box is switched to
        // Also the expected number of end-quote calls, since both depend on the main screen being
        // current.
        size_t uiStripsCleared;
    };
    const Case cases[] = {
        {"on the main game screen", true, false, {"0"}, 1},
        {"with the spell panel open", true, true, {}, 1},
        {"on another screen", false, false, {"0"}, 0},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(InitCombat(true)) << c.zWhat;
        // The fake keeps the callback beyond this pass, so it captures a copy; a reference to this
        // local would dangle.
        const bool fMainScreen = c.fMainScreen;
        fakes.mainScreen.onMGSIsCurrent = [fMainScreen] { return fMainScreen; };
        gXStatus.fSpellCastMode = c.fSpellPanelOpen ? 1 : 0;
        // InitCombat closes a subpanel and selects a buffer too, so its calls must be dropped
        // before the end is measured.
        fakes.log.Clear();
        EndCombat(false);
        // Reset here because the next pass runs InitCombat before it sets the flag again.
        gXStatus.fSpellCastMode = 0;
        EXPECT_EQ(Arguments("MainScreen.MGSTextBoxSelectBuffer"), c.selected) << c.zWhat;
        EXPECT_EQ(Calls("MainScreen.MGSClearCombatSpellIcons"), c.uiStripsCleared) << c.zWhat;
        EXPECT_EQ(Arguments("MainScreen.MGSCloseSubpanel"), std::vector<std::string>{"false"})
            << c.zWhat;
        EXPECT_EQ(Calls("Conversation.AnnounceCompanionAndBoundQuotes"), c.uiStripsCleared)
            << c.zWhat << ": the end quotes are the main screen's";
    }
}

TEST_F(CombatEnd, AFightStartsOnAClearedCombatBufferAndAWholeRedraw)
{
    struct Case
    {
        const char* zWhat;
        bool fItemPanelOpen;
        std::vector<std::string> selected;
    };
    const Case cases[] = {
        {"nothing open", false, {"1"}},
        {"the use-item panel open", true, {}},
    };
    for (const Case& c : cases)
    {
        // Drops what the previous pass's EndCombat logged, so the counts below belong to this
        // start.
        fakes.log.Clear();
        gXStatus.fItemSelectMode = c.fItemPanelOpen ? 1 : 0;
        ASSERT_TRUE(InitCombat(true)) << c.zWhat;
        gXStatus.fItemSelectMode = 0;
        EXPECT_EQ(Arguments("MainScreen.MGSCloseSubpanel"), std::vector<std::string>{"false"})
            << c.zWhat;
        EXPECT_EQ(Arguments("MainScreen.MGSTextBoxSelectBuffer"), c.selected) << c.zWhat;
        // Buffer 1 is cleared even when the open panel kept the box from being switched to it.
        EXPECT_EQ(Arguments("MainScreen.MGSTextBoxClear"), std::vector<std::string>{"1"})
            << c.zWhat;
        EXPECT_EQ(Calls("MainScreen.MGSRedrawAll"), 1u) << c.zWhat;
        EndCombat(true);
    }
}

TEST_F(CombatEnd, AHazardousLevelHurtsThePartyAtEveryRoundsEnd)
{
    for (const bool fHazard : {false, true})
    {
        // With 40 points even the largest loss of twenty leaves stamina above zero.
        for (INT32 iSlot : {2, 3})
            gStatus.Char[iSlot].uiStamina = gStatus.Char[iSlot].uiStaminaMax = 40;
        ASSERT_TRUE(InitCombat(true));
        fakes.level.onCurrentLevelHasHazard = [fHazard] { return fHazard; };
        // No frame runs between start and end, so nobody acts and a loss can come from the hazard
        // alone.
        StartCombatRound();
        EndCombatRound();
        ASSERT_NE(gpCombat, nullptr);
        // Ten two-sided dice: ten to twenty points of stamina.
        for (INT32 iSlot : {2, 3})
        {
            const PCRecord& pc = gStatus.Char[iSlot];
            // Lost stamina and lost hit points are added, so damage counts wherever it lands:
            // stamina 25 of 40 with full hit points gives 15.
            const UINT32 uiLost = pc.uiStaminaMax - pc.uiStamina + pc.uiHPMax - pc.uiHP;
            if (fHazard)
                EXPECT_GE(uiLost, 10u) << iSlot;
            else
                EXPECT_EQ(uiLost, 0u) << iSlot;
        }
        EndCombat(true);
        // The loss is measured from full values, so both members are refilled before another pass.
        for (INT32 iSlot : {2, 3})
        {
            PCRecord& pc = gStatus.Char[iSlot];
            pc.uiHP = pc.uiHPMax;
            pc.uiStamina = pc.uiStaminaMax;
            pc.uiWorstCondition = 0;
        }
    }
}

// The navigators' round counter starts from nothing with every switch of
// their movement mode and counts each round that starts between.
TEST_F(CombatEnd, TheNavigatorsCountTheRoundsOfAFightFromItsStart)
{
    // Passes the mode switch on to the navigators' real function; if it stopped at the fake, the
    // leftover 9 would stay.
    fakes.objects.onMonster3DSetCombatMode = [](bool fFree) { Monster3DSetCombatMode(fFree); };
    guiNavCombatRound = 9; // left from some earlier fight
    ASSERT_TRUE(InitCombat(true));
    EXPECT_EQ(guiNavCombatRound, 0u);
    for (UINT32 uiRound = 1; uiRound <= 3; ++uiRound)
    {
        StartCombatRound();
        EndCombatRound();
        ASSERT_NE(gpCombat, nullptr);
        // Both counters agree after each round: 0 at the start, then 1, 2 and 3.
        EXPECT_EQ(guiNavCombatRound, uiRound);
        EXPECT_EQ(gpCombat->uiRound, uiRound);
    }
    EndCombat(true);
    EXPECT_EQ(guiNavCombatRound, 0u);
}

TEST_F(CombatEnd, ATimedEnchantmentOfAMemberOrAMonsterCountsAsAnEffectStillRunning)
{
    ASSERT_TRUE(InitCombat(true));
    EXPECT_FALSE(AnyTimedEffect());
    gStatus.Char[2].Enchantment[kEndEnchantment].uiDuration = kEndTurns;
    EXPECT_TRUE(AnyTimedEffect());
    gStatus.Char[2].Enchantment[kEndEnchantment].uiDuration = 0;
    // The member's duration is already back at 0, so this monster alone must turn the answer true;
    // being the second one, it also catches a search that stops at the first.
    foes[1]->Enchantment[kEndEnchantment].uiDuration = kEndTurns;
    EXPECT_TRUE(AnyTimedEffect());
    foes[1]->Enchantment[kEndEnchantment].uiDuration = 0;
    EXPECT_FALSE(AnyTimedEffect());
}
} // namespace
