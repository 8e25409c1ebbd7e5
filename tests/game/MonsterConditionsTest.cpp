// Conditions, enchantments, wounds, fatigue and healing of monsters.

#include "MonsterTestSupport.h"

#include "game/GameplayMods.h"

namespace monsters
{
namespace
{
const Vector3 PLACE{0.0f, 0.0f, 500.0f};
// Used with a draw of 0 to reach both ends of a random range: for action 0 with parameter 3 the
// two draws give a cost of 5 and of 12.
constexpr INT32 HIGHEST_DRAW = 32766;

class MonsterPools : public MonsterWorld
{
  protected:
    // Builds a new group of one around species 1 at level 3. The type is written before
    // CreateGroup, whereas the disposition is written afterwards so that it replaces the default
    // chosen at creation. A second call adds another monster and leaves the earlier one in play.
    MonsterInfoEntry* Make(UINT8 ubType, UINT8 ubDisposition = DISP_NEUTRAL)
    {
        DefineSpecies(1, 3).ubType = ubType;
        MonsterGroupEntry* pGroup = CreateGroup(1, 1, PLACE, false, false, false);
        MonsterInfoEntry* pMonster = Member(pGroup, 0);
        pMonster->ubDisposition = ubDisposition;
        return pMonster;
    }
};

// One call of AddMonsterCondition and the state expected after it. A refused condition shows as
// duration 0 and worst condition 0, with the disposition unchanged.
struct AddCase
{
    const char* zName;
    UINT8 ubType;
    UINT8 ubDisposition;
    UINT32 uiCondition;
    UINT32 uiDuration;
    UINT32 uiStrength;
    UINT32 uiExpectedDuration;
    // Holds the number of a condition, not a severity; 0 means that the monster has none.
    UINT32 uiExpectedWorst;
    UINT8 ubExpectedDisposition;
};

// The rows cover refusals by type, by missing strength or duration and by disposition, next to the
// cases that succeed. Disease ignores the duration asked for: 3 goes in and DURATION_LASTING is
// stored. Turning swaps hostile and friendly, and has nothing to swap on a neutral monster.
TEST_F(MonsterPools, GivingConditionsByTypeAndDisposition)
{
    const AddCase cases[] = {
        {"type 22 cannot be poisoned", 22, DISP_NEUTRAL, COND_POISONED, 5, 4, 0, 0, DISP_NEUTRAL},
        {"type 17 cannot be asleep of kind 6", 17, DISP_NEUTRAL, 6, 5, 0, 0, 0, DISP_NEUTRAL},
        {"poison needs a strength", 0, DISP_NEUTRAL, COND_POISONED, 5, 0, 0, 0, DISP_NEUTRAL},
        {"poison with a strength", 0, DISP_NEUTRAL, COND_POISONED, 5, 4, 5, 7, DISP_NEUTRAL},
        {"disease is always lasting", 0, DISP_NEUTRAL, COND_DISEASED, 3, 0, DURATION_LASTING, 2,
         DISP_NEUTRAL},
        {"no duration gives nothing", 0, DISP_NEUTRAL, 4, 0, 0, 0, 0, DISP_NEUTRAL},
        {"turning a neutral monster is refused", 0, DISP_NEUTRAL, COND_TURNED, 5, 0, 0, 0,
         DISP_NEUTRAL},
        {"turning a hostile monster makes it friendly", 0, DISP_HOSTILE, COND_TURNED, 5, 0, 5, 13,
         DISP_FRIENDLY},
        {"turning a friendly monster makes it hostile", 0, DISP_FRIENDLY, COND_TURNED, 5, 0, 5, 13,
         DISP_HOSTILE},
        {"sleep on type 22 is refused", 22, DISP_NEUTRAL, COND_ASLEEP, 5, 0, 0, 0, DISP_NEUTRAL},
    };
    for (const AddCase& c : cases)
    {
        SCOPED_TRACE(c.zName);
        // A fresh monster for each row keeps a condition given by one row from deciding the worst
        // condition of the next.
        MonsterInfoEntry* pMonster = Make(c.ubType, c.ubDisposition);
        AddMonsterCondition(pMonster->uiMonsterID, c.uiCondition, c.uiDuration, c.uiStrength,
                            nullptr, false);
        // The unary plus hands the macro a copied value instead of a reference to the field.
        EXPECT_EQ(+pMonster->uiCondition[c.uiCondition], c.uiExpectedDuration);
        EXPECT_EQ(+pMonster->uiWorstCondition, c.uiExpectedWorst);
        EXPECT_EQ(pMonster->ubDisposition, c.ubExpectedDisposition);
    }
}

// Follows sleep from 4 turns of duration to 3 and then to 0. Only the last step wakes the monster,
// which clears the worst condition and the motionless flag together.
TEST_F(MonsterPools, ASleepingMonsterStandsStillUntilItWakes)
{
    MonsterInfoEntry* pMonster = Make(0);
    AddMonsterCondition(pMonster->uiMonsterID, COND_ASLEEP, 4, 0, nullptr, true);
    EXPECT_EQ(+pMonster->uiWorstCondition, COND_ASLEEP);
    EXPECT_EQ(pMonster->fMotionless, 1);
    EXPECT_EQ(ObjectOf(pMonster).effects, std::vector<INT32>{14});
    // A shorter duration changes nothing.
    AddMonsterCondition(pMonster->uiMonsterID, COND_ASLEEP, 2, 0, nullptr, true);
    EXPECT_EQ(+pMonster->uiCondition[COND_ASLEEP], 4u);
    ReduceMonsterCondition(pMonster->uiMonsterID, COND_ASLEEP, 1);
    EXPECT_EQ(+pMonster->uiCondition[COND_ASLEEP], 3u);
    ReduceMonsterCondition(pMonster->uiMonsterID, COND_ASLEEP, 3);
    EXPECT_EQ(+pMonster->uiCondition[COND_ASLEEP], 0u);
    EXPECT_EQ(+pMonster->uiWorstCondition, 0u);
    EXPECT_EQ(pMonster->fMotionless, 0);
    // A single 14 in the list also proves that the refused shorter sleep started no second effect.
    EXPECT_EQ(ObjectOf(pMonster).effects, (std::vector<INT32>{14, -15}));
    // Removing a condition the monster does not have is a caller's error and asserts, so callers
    // must check the duration first.
    EXPECT_THROW(RemoveMonsterCondition(pMonster->uiMonsterID, COND_ASLEEP),
                 fixtures::AssertionFailure);
}

// Duration and strength are merged separately: after 10/10 and then 2/12 the monster keeps the
// longer duration 10 and the greater strength 12.
TEST_F(MonsterPools, PoisonWeakensAsItWearsOffAndAShorterDoseStillRaisesItsStrength)
{
    MonsterInfoEntry* pMonster = Make(0);
    AddMonsterCondition(pMonster->uiMonsterID, COND_POISONED, 10, 10, nullptr, false);
    AddMonsterCondition(pMonster->uiMonsterID, COND_POISONED, 2, 12, nullptr, false);
    EXPECT_EQ(+pMonster->uiCondition[COND_POISONED], 10u);
    EXPECT_EQ(+pMonster->uiConditionStrength, 12u);
    // Half of the duration goes, and half of the strength with it: 12 x 5 / 10 = 6.
    ReduceMonsterCondition(pMonster->uiMonsterID, COND_POISONED, 5);
    EXPECT_EQ(+pMonster->uiConditionStrength, 6u);
    EXPECT_EQ(+pMonster->uiCondition[COND_POISONED], 5u);
    RemoveMonsterCondition(pMonster->uiMonsterID, COND_POISONED);
    EXPECT_EQ(+pMonster->uiConditionStrength, 0u);
}

// The duration of 1 is replaced by DURATION_LASTING, and the condition alone starts the death
// cycle without any wound. The entry can still be read here because it stays listed until a later
// MonsterDies pass removes it.
TEST_F(MonsterPools, DeathGivenAsAConditionKillsTheMonster)
{
    MonsterInfoEntry* pMonster = Make(0);
    AddMonsterCondition(pMonster->uiMonsterID, COND_DEAD, 1, 0, nullptr, false);
    EXPECT_EQ(+pMonster->uiCondition[COND_DEAD], DURATION_LASTING);
    EXPECT_EQ(ObjectOf(pMonster).iCycle, CYCLE_DIE);
    EXPECT_EQ(pMonster->fActive, 0);
}

// Killer[0] tells the kind of source, with 0 for none and 1 for a character, and Killer[1] holds
// the character's number. The reflected source still gives its condition but leaves both
// untouched.
TEST_F(MonsterPools, ASourceBecomesTheKillerOnlyWhenItActedDirectly)
{
    MonsterInfoEntry* pMonster = Make(0);
    UINT8 source[SOURCE_RECORD_SIZE];
    MakeCharacterSource(source, 4);
    source[2] = 1; // reflected
    AddMonsterCondition(pMonster->uiMonsterID, 4, 3, 0, source, false);
    EXPECT_EQ(pMonster->Killer[0], 0);
    source[2] = 0;
    // Condition 3 instead of 4 keeps the one already given above from having a say in the outcome.
    AddMonsterCondition(pMonster->uiMonsterID, 3, 3, 0, source, false);
    EXPECT_EQ(pMonster->Killer[0], 1);
    EXPECT_EQ(pMonster->Killer[1], 4);
}

// Takes a damage shield from its making to its end. WoundMonster returns only the damage that got
// past the shield, so 0 means that all of it was absorbed.
TEST_F(MonsterPools, EnchantmentsAndTheDamageShield)
{
    MonsterInfoEntry* pMonster = Make(0);
    // A fixed roll of 4 makes the size of the pool predictable.
    fakes.combat.onRollSpellEffectDice = [](UINT32) { return 4; };
    SetMonsterEnchantment(pMonster->uiMonsterID, ENCH_DAMAGE_SHIELD, 3, 6, 50);
    // A reference, so the later checks see what the wounds do to the pool and the duration.
    const EnchantmentRecord& shield = pMonster->Enchantment[ENCH_DAMAGE_SHIELD];
    EXPECT_EQ(+shield.usPool, 18); // 3 x 4, and half again
    EXPECT_EQ(ObjectOf(pMonster).effects, std::vector<INT32>{18});
    // Strength 2 loses to the standing 3 even though its duration of 9 is longer than 6.
    SetMonsterEnchantment(pMonster->uiMonsterID, ENCH_DAMAGE_SHIELD, 2, 9, 0);
    EXPECT_EQ(+shield.uiDuration, 6u); // weaker: refused

    // Damage equal to the pool is taken whole by the shield, which stays.
    UINT32 uiHP = pMonster->uiHP;
    EXPECT_EQ(WoundMonster(pMonster, 18, nullptr, false, false, false, nullptr, false), 0u);
    EXPECT_EQ(+pMonster->uiHP, uiHP);
    EXPECT_EQ(+shield.usPool, 0);
    EXPECT_EQ(+shield.uiDuration, 6u);
    // More than the pool ends the shield and the rest wounds.
    EXPECT_EQ(WoundMonster(pMonster, 3, nullptr, false, false, false, nullptr, false), 3u);
    EXPECT_EQ(+shield.uiDuration, 0u);
    EXPECT_EQ(+pMonster->uiHP, uiHP - 3);

    ReduceMonsterEnchantment(pMonster->uiMonsterID, 6, 1); // empty: stays empty
    EXPECT_EQ(+pMonster->Enchantment[6].uiDuration, 0u);
}

// Hit points go from 20 to 14 and then to 5, while the wounds of 6 and 9 also cost 4 and 6
// stamina. Both calls share one AttackReport, which adds up: 15 damage in 2 hits, and no kill
// because 5 hit points remain.
TEST_F(MonsterPools, WoundsFatigueAndSetTheKillerUnlessPoison)
{
    MonsterInfoEntry* pMonster = Make(0);
    UINT8 source[SOURCE_RECORD_SIZE];
    MakeMonsterSource(source, 77);
    AttackReport result;
    EXPECT_EQ(WoundMonster(pMonster, 6, source, true, false, false, &result, false), 6u);
    EXPECT_EQ(pMonster->Killer[0], 0); // poison names no killer
    EXPECT_EQ(WoundMonster(pMonster, 9, source, false, false, false, &result, false), 9u);
    EXPECT_EQ(pMonster->Killer[0], 3);
    EXPECT_EQ(+pMonster->uiHP, 5u);
    EXPECT_EQ(+pMonster->uiStamina, 30u - 4u - 6u);
    EXPECT_EQ(result.uiDamage, 15u);
    EXPECT_EQ(result.uiHits, 2u);
    EXPECT_TRUE(result.kills.empty());
    EXPECT_EQ(Calls("Objects.MonsterShowDamageNumber"), 2u);
}

// A loss of 40 from 30 stamina stops at 0 instead of wrapping below it. Exhaustion is stored as
// lasting, so it ends through regained stamina: 9 points are not enough, the tenth lifts it.
TEST_F(MonsterPools, ExhaustionFaintsAndRestWakes)
{
    MonsterInfoEntry* pMonster = Make(0);
    AttackReport result;
    FatigueMonster(pMonster, 40, &result);
    EXPECT_EQ(+pMonster->uiStamina, 0u);
    EXPECT_EQ(+pMonster->uiFatigueLevel, 4u);
    EXPECT_EQ(+pMonster->uiCondition[COND_EXHAUSTED], DURATION_LASTING);
    EXPECT_EQ(result.uiConditionCount[COND_EXHAUSTED], 1u);
    RestoreMonsterStamina(pMonster, 9, false);
    EXPECT_EQ(+pMonster->uiCondition[COND_EXHAUSTED], DURATION_LASTING);
    RestoreMonsterStamina(pMonster, 1, false);
    EXPECT_EQ(+pMonster->uiCondition[COND_EXHAUSTED], 0u);
    EXPECT_EQ(+pMonster->uiStamina, 10u);
}

TEST_F(MonsterPools, HealingStopsAtTheMaximum)
{
    MonsterInfoEntry* pMonster = Make(0);
    pMonster->uiHP = 15;
    HealMonster(pMonster, 3, false);
    EXPECT_EQ(+pMonster->uiHP, 18u);
    HealMonster(pMonster, 30, false);
    EXPECT_EQ(+pMonster->uiHP, 20u);
    // At 0 hit points healing does nothing, so it cannot bring a monster back.
    pMonster->uiHP = 0;
    HealMonster(pMonster, 5, false);
    EXPECT_EQ(+pMonster->uiHP, 0u);
}

// An action with its parameter and the scripted draw, and the cost expected without disease.
struct CostCase
{
    INT32 iAction;
    INT32 iParam;
    INT32 iDraw;
    UINT32 uiExpected;
};

// The rows take in each action from -1 to 9. The parameter matters for action 0, where 3 costs 5
// to 12 and 0 costs 2 to 4. Actions -1, 2, 3 and 8 are free, and doubling for disease leaves them
// free.
TEST_F(MonsterPools, ActionCostsByActionAndDisease)
{
    MonsterInfoEntry* pMonster = Make(0);
    const CostCase cases[] = {
        {0, 3, 0, 5},  {0, 3, HIGHEST_DRAW, 12},
        {0, 0, 0, 2},  {0, 0, HIGHEST_DRAW, 4},
        {1, 0, 0, 1},  {9, 0, HIGHEST_DRAW, 2},
        {4, 0, 0, 5},  {7, 0, HIGHEST_DRAW, 9},
        {5, 0, 0, 3},  {6, 0, HIGHEST_DRAW, 5},
        {-1, 0, 0, 0}, {2, 0, 0, 0},
        {3, 0, 0, 0},  {8, 0, 0, 0},
    };
    for (const CostCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "action " << c.iAction << " draw " << c.iDraw);
        // Both calls below need the same draw, otherwise the second cost would not be exactly
        // twice the first.
        fixtures::ScriptedRandom draws({c.iDraw});
        pMonster->iCombatAction = c.iAction;
        pMonster->iActionParam = c.iParam;
        // The same monster serves every row, so the disease left by the previous row has to be
        // cleared first.
        pMonster->uiCondition[COND_DISEASED] = 0;
        EXPECT_EQ(MonsterActionFatigueCost(pMonster), c.uiExpected);
        pMonster->uiCondition[COND_DISEASED] = DURATION_LASTING;
        EXPECT_EQ(MonsterActionFatigueCost(pMonster), 2 * c.uiExpected);
    }
    pMonster->iCombatAction = 10;
    EXPECT_THROW(MonsterActionFatigueCost(pMonster), fixtures::AssertionFailure);
}

// The dependency bits hold one bit for each link, 1 << 0 = 1 here. Releasing the master also
// clears the servant's iMasterID to -1, its value for no master, so no entry keeps the id of a
// monster that is going.
TEST_F(MonsterPools, LinksOnALeavingMonsterEnd)
{
    MonsterInfoEntry* pMaster = Make(0);
    MonsterInfoEntry* pServant = Make(0);
    pServant->iMasterID = INT32(pMaster->uiMonsterID);
    MarkMonsterDependency(INT32(pMaster->uiMonsterID), 0);
    EXPECT_EQ(pMaster->ubDependencyBits, 1);
    ReleaseDependencies(pMaster); // no character holds link 0
    EXPECT_EQ(+pServant->iMasterID, -1);
}

// Link 1 of character 2 sets bit 1 << 1 = 2. The generated flag is set by hand beforehand, since
// its change to released is what the test watches.
TEST_F(MonsterPools, BindingACharacterReleasesTheMonstersGroupFromItsGenerator)
{
    PartyOfOne party;
    MonsterInfoEntry* pMonster = Make(0);
    MonsterGroupEntry* pGroup = GroupFromID(pMonster->uiGroupID);
    pGroup->fGenerated = 1;
    SetCharDependence(2, 1, INT32(pMonster->uiMonsterID));
    EXPECT_EQ(pMonster->ubDependencyBits, 2);
    EXPECT_EQ(pGroup->fGenerated, 0);
    EXPECT_EQ(pGroup->fGeneratorReleased, 1);
    EXPECT_EQ(Calls("Level.ForgetGeneratedGroup"), 1u);
}

// The monster has to be hostile and in combat before the blow for the kill to be followed through
// here. The recorded damage is the full 50 although it had 20 hit points, and the experience
// recorded is uiFixedXP.
TEST_F(MonsterPools, ACharacterKillInCombatCountsForTheKillerWhoMaySpeak)
{
    PartyOfOne party;
    MonsterDBRecord& species = DefineSpecies(1, 3);
    species.fSignificantKill = 1;
    species.uiFixedXP = 12;
    MonsterInfoEntry* pMonster = Member(CreateGroup(1, 1, PLACE, false, false, false), 0);
    pMonster->ubDisposition = DISP_HOSTILE;
    gXStatus.fCombatMode = 1;
    MonsterEntersCombat(pMonster);
    UINT8 source[SOURCE_RECORD_SIZE];
    MakeCharacterSource(source, 2);
    WoundMonster(pMonster, 50, source, false, false, false, nullptr, false);
    // Reset before the checks, because the flag is global and would outlive this test.
    gXStatus.fCombatMode = 0;
    EXPECT_EQ(+gStatus.Char[2].uiMonstersKilled, 1u);
    EXPECT_EQ(Arguments("Conversation.PlayPCQuote"), std::vector<std::string>{"ptr 37 0 0 127"});
    EXPECT_EQ(Arguments("Combat.CombatRecordKill"), std::vector<std::string>{"12"});
    EXPECT_EQ(Arguments("Combat.AddCharDamageOnMonster"), std::vector<std::string>{"ptr 2 50"});
}
} // namespace
} // namespace monsters

namespace monsters
{
namespace
{
// The centre is at z 100 with radius 500, so the near monster is 100 away and the far one 800.
// Both must be moved by hand: at PLACE, z 500, the far one would be only 400 away and take damage
// too.
TEST_F(MonsterPools, EveryPlacedMonsterInTheRadiusTakesItsOwnRoll)
{
    MonsterInfoEntry* pNear = Make(0);
    MonsterInfoEntry* pFar = Make(0);
    ObjectOf(pNear).position = Vector3(0.0f, 0.0f, 0.0f);
    ObjectOf(pFar).position = Vector3(0.0f, 0.0f, 900.0f);
    // Without dice to throw, the damage is a fixed 4, which takes 20 hit points to 16.
    Dice damage{4, 0, 0};
    AttackReport result;
    WoundMonstersInRadius(Vector3(0.0f, 0.0f, 100.0f), 500.0f, &damage, nullptr, &result);
    EXPECT_EQ(+pNear->uiHP, 16u);
    EXPECT_EQ(+pFar->uiHP, 20u);
    EXPECT_EQ(result.uiHits, 1u);
}

struct KnowledgeCase
{
    UINT32 uiSkill;
    const char16_t* wzExpected;
};

// For this monster skill 10 shows both numbers, 5 to 9 hide the current hit points and 4 hides the
// maximum as well. A monster summoned for the party shows everything even at skill 0.
TEST_F(MonsterPools, HitPointsShownFollowThePartysKnowledge)
{
    PartyOfOne party;
    MonsterInfoEntry* pMonster = Make(0);
    pMonster->uiHP = 7;
    const KnowledgeCase cases[] = {{10, u"7/20"}, {9, u"?/20"}, {5, u"?/20"}, {4, u"?/?"}};
    for (const KnowledgeCase& c : cases)
    {
        SCOPED_TRACE(c.uiSkill);
        gStatus.Char[2].Skill[21].uiCurrent = c.uiSkill;
        gStatus.Char[2].Skill[21].fUsable = 1;
        EXPECT_EQ(MonsterHPText(pMonster), c.wzExpected);
    }
    pMonster->iSummoned = SUMMONED_FOR_PARTY;
    gStatus.Char[2].Skill[21].uiCurrent = 0;
    EXPECT_EQ(MonsterHPText(pMonster), u"7/20");
}

// Species 6 must be defined before the replacement can be created. The old member is inactive
// afterwards, yet its entry can still be read.
TEST_F(MonsterPools, ReplacingAGroupPutsTheNewMembersWhereTheOldStood)
{
    DefineSpecies(6);
    MonsterInfoEntry* pOld = Make(0);
    MonsterGroupEntry* pOldGroup = GroupFromID(pOld->uiGroupID);
    ObjectOf(pOld).position = Vector3(7.0f, 8.0f, 9.0f);
    MonsterGroupEntry* pNew = ReplaceGroup(pOldGroup, 6);
    ASSERT_NE(pNew, nullptr);
    EXPECT_EQ(+pNew->uiSpecies, 6u);
    MonsterInfoEntry* pMember = Member(pNew, 0);
    EXPECT_FLOAT_EQ(ObjectOf(pMember).position.z, 9.0f);
    EXPECT_EQ(pOld->fActive, 0);
}
} // namespace
} // namespace monsters

namespace monsters
{
namespace
{
// The loss is level / 2 + 1 in whole numbers, so level 5 costs 3. It applies through an active
// link that names the level and the monster. Make is not used because it fixes the level at 3.
TEST_F(MonsterPools, ABoundCharacterLosesRegenerationByItsMonstersLevel)
{
    PartyOfOne party;
    DefineSpecies(1, 5);
    MonsterInfoEntry* pMonster = Member(CreateGroup(1, 1, PLACE, false, false, false), 0);
    PCRecord& pc = gStatus.Char[2];
    pc.uiCondition[COND_BOUND_TO_MONSTER] = DURATION_LASTING;
    pc.Dependency[1].fActive = 1;
    pc.Dependency[1].iLevel = gStatus.iCurrentLevel;
    pc.Dependency[1].iMonsterID = INT32(pMonster->uiMonsterID);
    ModifierRecord mods{};
    SumConditionMods(&pc, pc.uiCondition, 0, &mods);
    // The modifier is read back as a signed byte, in which a stored 253 means -3.
    EXPECT_EQ(static_cast<INT8>(mods.ubMod[MOD_HP_REGEN]), -3); // 5 / 2 + 1

    // With an id that finds no monster there is no level to use, and a fixed loss of 5 applies
    // instead.
    pc.Dependency[1].iMonsterID = INT32(pMonster->uiMonsterID) + 100; // no longer in play
    mods = ModifierRecord{};
    SumConditionMods(&pc, pc.uiCondition, 0, &mods);
    EXPECT_EQ(static_cast<INT8>(mods.ubMod[MOD_HP_REGEN]), -5);
}
} // namespace
} // namespace monsters
