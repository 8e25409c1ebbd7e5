/*
 * Checks how modifier records, byte arrays of bonuses and penalties, are added together, filled
 * from their sources and combined into a character's total. The first tests work on bare records,
 * the middle ones run a single summing function into a cleared record, and the last ones call the
 * rebuilds that write to the character and to the shared party record in gStatus. In those
 * rebuilds equipment, condition and party records come first and the total is made from them,
 * after which current attributes follow. Tests that need characters use a fixture holding a
 * RulesWorld, which gtest constructs anew for each test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "RulesWorld.h"
#include "fixtures/NotBuiltFixtures.h"
#include "game/ConditionsEnchantments.h"
#include "game/GameplayInit.h"
#include "game/GameplayMods.h"

using rulestest::RulesWorld;

namespace
{
// The local record starts with indeterminate bytes, so the tests that use this helper depend on
// ClearMods wiping all of it.
ModifierRecord Cleared()
{
    ModifierRecord mods;
    ClearMods(&mods);
    return mods;
}

// Goes through ModValue instead of reading ubMod directly, because the signedness depends on the
// byte: byte 1 can come back as -128 while byte 60 can come back as 255.
INT32 Mod(const ModifierRecord& mods, UINT32 uiByte)
{
    return ModValue(&mods, uiByte);
}

// A 17-byte active-effect record.
SpellEffectEntry Effect(INT32 iKind, UINT8 ubLevel, INT32 iPercentage, bool fActive = true)
{
    // The fields are written by byte offset: active flag at 0, kind at 1 to 4, level at 5,
    // percentage at 9 to 12. The memset keeps the remaining bytes zero, and memcpy is needed
    // because the two INT32 values sit at unaligned offsets.
    SpellEffectEntry entry;
    std::memset(&entry, 0, sizeof(entry));
    UINT8* p = reinterpret_cast<UINT8*>(&entry);
    p[0] = fActive ? 1 : 0;
    std::memcpy(p + 1, &iKind, 4);
    p[5] = ubLevel;
    std::memcpy(p + 9, &iPercentage, 4);
    return entry;
}

class ModsTest : public ::testing::Test
{
  protected:
    RulesWorld world;

    // Gives the character known values, so expected results can be worked out by hand: 60 in each
    // attribute, both base and current, and level 1 in the chosen profession. The reference points
    // at a record of the test world, so changes made through it are seen by the update functions.
    PCRecord& Member(INT32 iSlot, INT32 iProfession = 4, INT32 iRace = 0)
    {
        PCRecord* pPC = world.Member(iSlot);
        pPC->iProfession = iProfession;
        pPC->iRace = iRace;
        pPC->iGender = GENDER_MALE;
        pPC->uiProfessionLevel[iProfession] = 1;
        for (UINT32 a = 0; a < ATTR_COUNT; ++a)
            pPC->Attribute[a].uiBase = pPC->Attribute[a].uiCurrent = 60;
        return *pPC;
    }
};
} // namespace

// ---- adding records -------------------------------------------------------------

struct AddCase
{
    // Index into ubMod. The other fields are raw bytes, so a negative amount is written as a cast:
    // UINT8(-2) is 254.
    UINT32 uiByte;
    UINT8 ubInto;
    UINT8 ubFrom;
    UINT8 ubExpected;
};

class AddModsTest : public ::testing::TestWithParam<AddCase>
{
};

TEST_P(AddModsTest, EachByteCombinesByItsKind)
{
    const AddCase& c = GetParam();
    ModifierRecord into = Cleared(), from = Cleared();
    into.ubMod[c.uiByte] = c.ubInto;
    from.ubMod[c.uiByte] = c.ubFrom;
    AddMods(&into, &from);
    // The unary plus promotes the bytes to int, so a failure prints numbers and not characters.
    EXPECT_EQ(+into.ubMod[c.uiByte], +c.ubExpected);
}

// Signed bytes rely on wraparound: 254 + 251 is 505, which stored in a byte is 249, or -7. A flag
// becomes 1 even when the source holds 5, and stays set when the source holds 0. Byte 73 must be
// compared unsigned, since 200 read as signed is -56 and would lose to 100.
INSTANTIATE_TEST_SUITE_P(
    Bytes, AddModsTest,
    ::testing::Values(AddCase{0, 3, 4, 7}, AddCase{1, UINT8(-2), UINT8(-5), UINT8(-7)},
                      AddCase{19, 10, UINT8(-20), UINT8(-10)},
                      AddCase{75, UINT8(-2), UINT8(-4), UINT8(-6)}, AddCase{60, 30, 40, 70},
                      // flags: set when set in the source
                      AddCase{66, 0, 5, 1}, AddCase{69, 1, 0, 1}, AddCase{74, 0, 1, 1},
                      // strengths: the larger wins, never the sum
                      AddCase{71, 6, 4, 6}, AddCase{71, 4, 6, 6}, AddCase{72, 2, 3, 3},
                      AddCase{73, 200, 100, 200},
                      // bytes no source writes are left alone
                      AddCase{76, 9, 5, 9}, AddCase{99, 0, 5, 0}));

struct ClampCase
{
    UINT32 uiByte;
    INT32 iFirst;
    INT32 iSecond;
    INT32 iExpected;
};

class ModClampTest : public ::testing::TestWithParam<ClampCase>
{
};

// Adds twice so that the second call starts from a stored value. The sum has to be formed in a
// wider type before it is cut to the byte's range: 100 + 100 would wrap to -56 in a signed byte,
// but must end at 127. Unsigned bytes stop at 0 and 255 instead, so 10 - 30 gives 0.
TEST_P(ModClampTest, SumsAreTakenWideAndClampedToTheByte)
{
    const ClampCase& c = GetParam();
    ModifierRecord mods = Cleared();
    AddModValue(&mods, c.uiByte, c.iFirst);
    AddModValue(&mods, c.uiByte, c.iSecond);
    EXPECT_EQ(Mod(mods, c.uiByte), c.iExpected);
}

INSTANTIATE_TEST_SUITE_P(Bytes, ModClampTest,
                         ::testing::Values(ClampCase{1, 100, 100, 127},
                                           ClampCase{12, -100, -100, -128},
                                           ClampCase{MOD_POISON, 200, 100, 255},
                                           ClampCase{60, 200, 100, 255}, ClampCase{60, 10, -30, 0},
                                           ClampCase{19, -20, 0, -20}));

TEST(ModRecordTest, ClearingZeroesAllHundredAndThreeBytes)
{
    ModifierRecord mods;
    // Filling with a nonzero pattern first makes a byte that ClearMods skipped show up, and the
    // loop reports its index.
    std::memset(&mods, 0xAB, sizeof(mods));
    ClearMods(&mods);
    const UINT8* p = reinterpret_cast<const UINT8*>(&mods);
    for (UINT32 i = 0; i < sizeof(mods); ++i)
        EXPECT_EQ(+p[i], 0) << i;
}

// ---- conditions -------------------------------------------------------------------

TEST_F(ModsTest, ConditionsThreeAndFourAddUp)
{
    UINT32 conditions[CONDITION_COUNT] = {};
    conditions[3] = 5;
    conditions[4] = 9999;
    ModifierRecord mods = Cleared();
    SumConditionMods(&Member(2), conditions, 0, &mods);
    EXPECT_EQ(Mod(mods, MOD_TO_HIT), -7);
    EXPECT_EQ(Mod(mods, MOD_CONDITION_AC), -6);
}

TEST_F(ModsTest, ConditionNineLowersEveryAttributeAndSkill)
{
    UINT32 conditions[CONDITION_COUNT] = {};
    conditions[9] = 1;
    ModifierRecord mods = Cleared();
    SumConditionMods(&Member(2), conditions, 0, &mods);
    EXPECT_EQ(Mod(mods, MOD_TO_HIT), -5);
    for (UINT32 a = 0; a < ATTR_COUNT; ++a)
        EXPECT_EQ(Mod(mods, MOD_FIRST_ATTRIBUTE + a), -20);
    // Reads the stored byte itself, where -20 appears as 256 - 20 = 236.
    for (UINT32 s = 0; s < SKILL_COUNT; ++s)
        EXPECT_EQ(+mods.ubMod[MOD_FIRST_SKILL + s], 236) << s;
}

TEST_F(ModsTest, PoisonAddsItsStrengthAndTheSingleConditions)
{
    UINT32 conditions[CONDITION_COUNT] = {};
    conditions[5] = 1;
    conditions[7] = 1;
    conditions[11] = 1;
    conditions[14] = 1;
    ModifierRecord mods = Cleared();
    // Poison strength is passed as its own argument, 6 here, and is not taken from the condition
    // array.
    SumConditionMods(&Member(2), conditions, 6, &mods);
    EXPECT_EQ(Mod(mods, MOD_POISON), 6);
    EXPECT_EQ(Mod(mods, MOD_TO_HIT), -2);
    EXPECT_EQ(Mod(mods, MOD_FIRST_ATTRIBUTE + 5), -50);
    EXPECT_EQ(Mod(mods, MOD_FIRST_ATTRIBUTE + 1), -50);
    EXPECT_EQ(Mod(mods, MOD_FIRST_ATTRIBUTE + 4), -50);
    // Helplessness is a flag, so it reads 1 however large the attribute losses beside it are.
    EXPECT_EQ(Mod(mods, MOD_HELPLESS), 1);
}

struct NightCase
{
    INT32 iProfession;
    UINT32 uiLevel;
    INT32 iAttribute6;
    UINT8 fHelpless;
};

// Uses WithParamInterface because ModsTest already derives from ::testing::Test; TestWithParam
// would bring in that base a second time.
class NightSightTest : public ModsTest, public ::testing::WithParamInterface<NightCase>
{
};

// The loss of 50 on attribute 6 is reduced by what the ability gives back. At level 1 that is 30,
// leaving -20, at level 20 it is 49, leaving -1, and at level 21 nothing is left. Having the
// ability also prevents helplessness, even at level 1 where part of the loss remains.
TEST_P(NightSightTest, ConditionTwelveIsEasedByAbilitySevenScaledByLevel)
{
    const NightCase& c = GetParam();
    PCRecord& pc = Member(2, c.iProfession);
    // Must come after Member, which sets this level to 1.
    pc.uiProfessionLevel[c.iProfession] = c.uiLevel;
    UINT32 conditions[CONDITION_COUNT] = {};
    conditions[12] = 1;
    ModifierRecord mods = Cleared();
    SumConditionMods(&pc, conditions, 0, &mods);
    EXPECT_EQ(Mod(mods, MOD_FIRST_ATTRIBUTE + 6), c.iAttribute6);
    EXPECT_EQ(+mods.ubMod[MOD_HELPLESS], +c.fHelpless);
}

// Profession 6 has ability 7: 50 scaled by (2L + 60) % with the
// single-precision 0.01 truncates to 30 at level 1 and 49 at level 20.
INSTANTIATE_TEST_SUITE_P(Levels, NightSightTest,
                         ::testing::Values(NightCase{4, 1, -50, 1}, NightCase{6, 1, -20, 0},
                                           NightCase{6, 20, -1, 0}, NightCase{6, 21, 0, 0}));

TEST_F(ModsTest, AMonsterWithConditionTwelveIsHelpless)
{
    UINT32 conditions[CONDITION_COUNT] = {};
    conditions[12] = 1;
    ModifierRecord mods = Cleared();
    // A null character stands for a monster. It has no ability to ease the condition, so it takes
    // the full -50 and the helpless flag.
    SumConditionMods(nullptr, conditions, 0, &mods);
    EXPECT_EQ(Mod(mods, MOD_FIRST_ATTRIBUTE + 6), -50);
    EXPECT_EQ(Mod(mods, MOD_HELPLESS), 1);
}

TEST_F(ModsTest, ABoundCharacterOutsideTheMonstersLevelLosesFiveRegeneration)
{
    PCRecord& pc = Member(2);
    pc.uiCondition[COND_BOUND_TO_MONSTER] = 9999;
    pc.Dependency[1].fActive = 1;
    // One off the current level is enough to count as being away from the monster; the condition
    // and an active dependency are both set as well.
    pc.Dependency[1].iLevel = gStatus.iCurrentLevel + 1;
    ModifierRecord mods = Cleared();
    SumConditionMods(&pc, pc.uiCondition, 0, &mods);
    EXPECT_EQ(Mod(mods, MOD_HP_REGEN), -5);
}

// ---- equipment ----------------------------------------------------------------------

TEST_F(ModsTest, WornItemsAddTheirBonusesButHandsAndSpareSlotsDoNot)
{
    // Slot 6 is a hand and slots 8 and 9 are spare. The sword in hand keeps its initiative 2 and
    // to-hit 3 out of the record, yet its hit point regeneration still counts. The ring in slot 3
    // adds everything it has, so initiative is 1 and to-hit is -1, and the spare items' 9 does not
    // appear.
    PCRecord& pc = Member(2);
    ItemDBRecord& sword = world.Item(500, 0, 1, u"sword");
    sword.bInitiativeModifier = 2;
    sword.bToHitModifier = 3;
    sword.bHPRegen = 1;
    ItemDBRecord& ring = world.Item(501, 12, 50, u"ring");
    ring.bInitiativeModifier = 1;
    ring.bToHitModifier = -1;
    ring.bStaminaRegen = 2;
    ring.bSPRegen = -1;
    ring.SkillBonus = {7, 4};
    ring.AttributeBonus = {3, 5};
    ring.ubResistance[2] = 10;
    world.Item(502, 0, 1, u"spare").bInitiativeModifier = 9;

    pc.EquippedItem[6] = itemtest::ItemWorld::NewItem(500);
    pc.EquippedItem[3] = itemtest::ItemWorld::NewItem(501);
    pc.EquippedItem[8] = itemtest::ItemWorld::NewItem(502);
    pc.EquippedItem[9] = itemtest::ItemWorld::NewItem(502);
    ModifierRecord mods = Cleared();
    SumEquipmentMods(&pc, &mods);
    EXPECT_EQ(Mod(mods, MOD_INITIATIVE), 1);
    EXPECT_EQ(Mod(mods, MOD_TO_HIT), -1);
    EXPECT_EQ(Mod(mods, MOD_HP_REGEN), 1);
    EXPECT_EQ(Mod(mods, MOD_STAMINA_REGEN), 2);
    EXPECT_EQ(Mod(mods, MOD_SP_REGEN), -1);
    EXPECT_EQ(Mod(mods, MOD_FIRST_SKILL + 7), 4);
    EXPECT_EQ(Mod(mods, MOD_FIRST_ATTRIBUTE + 3), 5);
    EXPECT_EQ(Mod(mods, MOD_FIRST_RESISTANCE + 2), 10);

    // The same sword worn elsewhere applies its initiative to the record.
    pc.EquippedItem[3] = itemtest::ItemWorld::NewItem(500);
    mods = Cleared();
    SumEquipmentMods(&pc, &mods);
    // The sword now sits in slots 3 and 6, but the result is 2 and not 4, because the one in the
    // hand still adds no initiative.
    EXPECT_EQ(Mod(mods, MOD_INITIATIVE), 2);
}

// ---- enchantments and spell effects ---------------------------------------------------

TEST(ModSumsTest, EnchantmentsFiveSixAndSevenScaleByTheirPercentage)
{
    // The first value is the level and the second the percentage. Enchantments 5 and 6 both reach
    // attribute 5, which therefore ends at 30 + 15 = 45, while attribute 0 gets only the 15.
    EnchantmentRecord enchantments[ENCHANTMENT_COUNT] = {};
    enchantments[5] = {3, 0, 0, 10};  // attribute 5 + 30
    enchantments[6] = {2, 50, 0, 10}; // every attribute + 10 x 1.5
    enchantments[7] = {3, 0, 0, 10};  // speed 24, armour B 3
    enchantments[4] = {9, 0, 0, 10};  // adds nothing
    ModifierRecord mods = Cleared();
    SumEnchantmentMods(enchantments, &mods);
    EXPECT_EQ(Mod(mods, MOD_FIRST_ATTRIBUTE + 5), 45);
    EXPECT_EQ(Mod(mods, MOD_FIRST_ATTRIBUTE + 0), 15);
    EXPECT_EQ(Mod(mods, MOD_DAMAGE_ABSORPTION), 24);
    EXPECT_EQ(Mod(mods, MOD_ARMOR_B), 3);

    // With no duration left an enchantment adds nothing, although its level and percentage are
    // still in the record.
    enchantments[5].uiDuration = 0;
    enchantments[6].uiDuration = 0;
    enchantments[7].uiDuration = 0;
    mods = Cleared();
    SumEnchantmentMods(enchantments, &mods);
    EXPECT_EQ(Mod(mods, MOD_FIRST_ATTRIBUTE + 5), 0);
    EXPECT_EQ(Mod(mods, MOD_DAMAGE_ABSORPTION), 0);
}

TEST(ModSumsTest, EnchantmentLevelsThatOverflowAByteAreClamped)
{
    EnchantmentRecord enchantments[ENCHANTMENT_COUNT] = {};
    enchantments[5] = {100, 0, 0, 1}; // 1000 does not fit a byte
    ModifierRecord mods = Cleared();
    SumEnchantmentMods(enchantments, &mods);
    // Simple truncation would turn 1000 into 232, which reads as -24, so a huge bonus would become
    // a penalty.
    EXPECT_EQ(Mod(mods, MOD_FIRST_ATTRIBUTE + 5), 127);
}

struct PartyEffectCase
{
    INT32 iKind;
    UINT8 ubLevel;
    INT32 iPercentage;
    UINT32 uiByte;
    INT32 iExpected;
};

class PartyEffectTest : public ::testing::TestWithParam<PartyEffectCase>
{
};

// The table is filled with inactive entries and the one under test goes into slot 4, so the sum
// must step over inactive entries and not stop at the first. The inactive copy in slot 5 has level
// 50; if it counted, light at level 3 would not stay at 6.
TEST_P(PartyEffectTest, EachKindFillsItsByte)
{
    const PartyEffectCase& c = GetParam();
    SpellEffectEntry effects[PARTY_SPELL_EFFECTS];
    for (SpellEffectEntry& e : effects)
        e = Effect(0, 0, 0, false);
    effects[4] = Effect(c.iKind, c.ubLevel, c.iPercentage);
    effects[5] = Effect(c.iKind, 50, 0, false); // inactive: ignored
    ModifierRecord mods = Cleared();
    SumPartyEffectMods(effects, &mods);
    EXPECT_EQ(Mod(mods, c.uiByte), c.iExpected);
}

// Light is twice the scaled level: 3 raised by 50 percent is 4.5, rounded up to 5, giving 10. Kind
// 33 doubles level 7 to 14 at 100 percent. The unknown kind 99 must leave its byte at 0.
INSTANTIATE_TEST_SUITE_P(Kinds, PartyEffectTest,
                         ::testing::Values(PartyEffectCase{8, 3, 0, MOD_PARTY_LIGHT, 6},
                                           PartyEffectCase{8, 3, 50, MOD_PARTY_LIGHT,
                                                           10}, // 2 x round(4.5)
                                           PartyEffectCase{17, 1, 0, MOD_FINDS_EVERYTHING, 1},
                                           PartyEffectCase{20, 4, 0, MOD_TO_HIT, 2},
                                           PartyEffectCase{26, 3, 0, MOD_EFFECT_26, 40},
                                           PartyEffectCase{32, 5, 0, MOD_ARMOR_B, 3},
                                           PartyEffectCase{33, 7, 100, MOD_EFFECT_33, 14},
                                           PartyEffectCase{40, 2, 0, MOD_ALL_RESISTANCES, 15},
                                           PartyEffectCase{45, 1, 0, MOD_EFFECT_45, 1},
                                           PartyEffectCase{99, 9, 0, MOD_TO_HIT, 0}));

TEST(ModSumsTest, CombatSpellEffectsRaiseToHitArmourAndResistances)
{
    SpellEffectEntry effects[COMBAT_SPELL_EFFECTS];
    for (SpellEffectEntry& e : effects)
        e = Effect(0, 0, 0, false);
    effects[0] = Effect(2, 9, 0);
    effects[1] = Effect(53, 2, 0);
    effects[2] = Effect(59, 3, 0);
    ModifierRecord mods = Cleared();
    // Combat spells have their own table size and summing function. Resistances 4 and 5 end at 30
    // against 14 for the first four, so they are checked apart from the loop.
    SumCombatSpellMods(effects, &mods);
    EXPECT_EQ(Mod(mods, MOD_TO_HIT), 2);
    EXPECT_EQ(Mod(mods, MOD_ARMOR_A), 2);
    for (UINT32 r = 0; r < 4; ++r)
        EXPECT_EQ(Mod(mods, MOD_FIRST_RESISTANCE + r), 14);
    EXPECT_EQ(Mod(mods, MOD_FIRST_RESISTANCE + 4), 30);
    EXPECT_EQ(Mod(mods, MOD_FIRST_RESISTANCE + 5), 30);
}

// ---- the rebuilds ----------------------------------------------------------------------

TEST_F(ModsTest, TheTotalIsEquipmentPlusConditionsPlusThePartyRecordInTheParty)
{
    // In the party to-hit is 3 - 5 + 1 = -1; outside it the shared record drops out and -2
    // remains. The second rebuild must start afresh: adding to the old total would give -3.
    PCRecord& pc = Member(2);
    pc.EquipmentMods.ubMod[MOD_TO_HIT] = 3;
    pc.ConditionMods.ubMod[MOD_TO_HIT] = UINT8(-5);
    gStatus.PartyMods.ubMod[MOD_TO_HIT] = 1;
    gStatus.PartyMods.ubMod[MOD_PARTY_LIGHT] = 4;
    RebuildTotalMods(&pc);
    EXPECT_EQ(Mod(pc.TotalMods, MOD_TO_HIT), -1);
    EXPECT_EQ(Mod(pc.TotalMods, MOD_PARTY_LIGHT), 4);
    pc.fInParty = 0;
    RebuildTotalMods(&pc);
    EXPECT_EQ(Mod(pc.TotalMods, MOD_TO_HIT), -2);
    EXPECT_EQ(Mod(pc.TotalMods, MOD_PARTY_LIGHT), 0);
}

// The penalty takes 20 from attributes and skills and lands in the condition record, so the update
// also brings current attribute 2 from 60 down to 40. Clearing the flag and updating again
// restores 60, because the record is rebuilt and the old penalty is not carried over.
TEST_F(ModsTest, ConditionRebuildAddsARecruitsRegionPenalty)
{
    PCRecord& pc = Member(0);
    gStatus.XChar[0].iNPCIndex = 4;
    gStatus.XChar[0].ubNPCFlag = 1;
    pc.uiCondition[3] = 10;
    UpdateCharacterConditionMods(0);
    EXPECT_EQ(Mod(pc.ConditionMods, MOD_TO_HIT), -2);
    EXPECT_EQ(Mod(pc.ConditionMods, MOD_FIRST_ATTRIBUTE + 2), -20);
    EXPECT_EQ(Mod(pc.ConditionMods, MOD_FIRST_SKILL + 40), -20);
    EXPECT_EQ(+pc.Attribute[2].uiCurrent, 40u);

    gStatus.XChar[0].ubNPCFlag = 0;
    UpdateCharacterConditionMods(0);
    EXPECT_EQ(Mod(pc.ConditionMods, MOD_FIRST_ATTRIBUTE + 2), 0);
    EXPECT_EQ(+pc.Attribute[2].uiCurrent, 60u);
}

TEST_F(ModsTest, PartyRebuildSumsEffectsCombatTablesAbilityTenAndTheLight)
{
    Member(2, 9); // profession 9 has ability 10
    Member(3, 4);
    gStatus.PartySpellEffect[0] = Effect(8, 2, 0);
    gStatus.PartySpellEffect[1] = Effect(32, 5, 0);
    // Room for nine entries of 17 bytes each. The drain effect is copied to offset 17, the second
    // entry, so the reader has to step by exactly that size.
    UINT8 ubPartyWide[9 * 17] = {};
    UINT8 ubSpells[9 * 17] = {};
    SpellEffectEntry drain = Effect(49, 2, 0);
    std::memcpy(ubPartyWide + 17, &drain, 17);
    SpellEffectEntry bless = Effect(2, 1, 0);
    std::memcpy(ubSpells, &bless, 17);
    gXStatus.fCombatMode = 1;
    // The lambda refers to the two local arrays, so it may only be called while this test body is
    // running.
    world.fakes.combat.onCombatSpellEffectTable = [&](UINT32 uiTable) -> const UINT8*
    { return uiTable == 0 ? ubPartyWide : ubSpells; };
    UpdatePartyMods();
    // gXStatus is global, so combat mode is switched off again once the update has run.
    gXStatus.fCombatMode = 0;
    const ModifierRecord& party = gStatus.PartyMods;
    EXPECT_EQ(Mod(party, MOD_ARMOR_B), 1); // 3 from effect 32, -2 from kind 49
    EXPECT_EQ(Mod(party, MOD_TO_HIT), 2);
    EXPECT_EQ(Mod(party, MOD_PARTY_HP_REGEN), 1);
    EXPECT_EQ(Mod(party, MOD_PARTY_SP_REGEN), 1);
    // No total was rebuilt by hand here; the party update itself has to pass the new party record
    // on to the members.
    EXPECT_EQ(Mod(gStatus.Char[3].TotalMods, MOD_TO_HIT), 2);
    EXPECT_EQ(world.fakes.log.Arguments("Render.EnableCameraLight"),
              std::vector<std::string>{"true"});
    EXPECT_EQ(world.fakes.log.Arguments("Render.SetCameraLightFlags"),
              std::vector<std::string>{"6"});
}

TEST_F(ModsTest, PartyRebuildWithoutLightOrAHealthyRegeneratorSetsNeither)
{
    PCRecord& pc = Member(2, 9);
    // The ability to regenerate the party is ignored when its owner's worst condition is 3, so
    // profession 9 alone is not enough.
    pc.uiWorstCondition = 3;
    UpdatePartyMods();
    EXPECT_EQ(Mod(gStatus.PartyMods, MOD_PARTY_HP_REGEN), 0);
    // The light is still switched off explicitly, with a single call, but no flags are sent.
    EXPECT_EQ(world.fakes.log.Arguments("Render.EnableCameraLight"),
              std::vector<std::string>{"false"});
    EXPECT_EQ(world.fakes.log.Count("Render.SetCameraLightFlags"), 0u);
}

// A condition that takes away what an item needs makes the update unequip
// the item, which rebuilds the modifiers again from inside the first update.
TEST_F(ModsTest, AnUpdateThatUnequipsAnItemEndsWithConsistentRecords)
{
    // The amulet needs 40 in attribute 5 and gives 5 to attribute 2. With 60 in each it can be
    // worn, so attribute 2 rises to 65. The condition then cuts attribute 5 to 10, below the
    // requirement.
    PCRecord& pc = Member(2);
    ItemDBRecord& amulet = world.Item(510, 8, 60, u"amulet");
    amulet.AttributeRequirement[0] = {5, 40};
    amulet.AttributeBonus = {2, 5};
    pc.EquippedItem[11] = itemtest::ItemWorld::NewItem(510);
    UpdateCharacterMods(&pc);
    // An ASSERT, because the rest proves nothing unless the amulet's bonus was in force first.
    ASSERT_EQ(+pc.Attribute[2].uiCurrent, 65u);

    pc.uiCondition[5] = 9999; // attribute 5 - 50
    UpdateCharacterConditionMods(&pc);

    // The outer update must not finish with values it worked out before the amulet came off.
    // Otherwise the 5 would remain in the total or in current attribute 2, which has to be back at
    // 60, while the condition's -50 must still be there.
    EXPECT_TRUE(PCItemIsEmpty(pc.EquippedItem[11]));
    EXPECT_EQ(Mod(pc.EquipmentMods, MOD_FIRST_ATTRIBUTE + 2), 0);
    EXPECT_EQ(Mod(pc.TotalMods, MOD_FIRST_ATTRIBUTE + 2), 0);
    EXPECT_EQ(Mod(pc.TotalMods, MOD_FIRST_ATTRIBUTE + 5), -50);
    EXPECT_EQ(+pc.Attribute[2].uiCurrent, 60u);
    EXPECT_EQ(+pc.Attribute[5].uiCurrent, 10u);
    rulestest::ExpectRecordInvariants(pc);
}
