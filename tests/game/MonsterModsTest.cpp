// A monster's modifier record, and the regeneration a character bound to a
// monster loses to it.

#include <cstring>
#include <set>

#include "MonsterTestSupport.h"
#include "game/Abilities.h"
#include "game/GameplayMods.h"

namespace monsters
{
namespace
{
const Vector3 PLACE{0.0f, 0.0f, 500.0f};

// Builds an active entry by byte offset: byte 0 is set to 1, the kind fills bytes 1 to 4 and the
// level is byte 5. The kind starts at an odd offset, so memcpy writes it rather than an INT32
// pointer. Everything else stays zero.
SpellEffectEntry Effect(INT32 iKind, UINT8 ubLevel)
{
    SpellEffectEntry entry;
    std::memset(&entry, 0, sizeof(entry));
    UINT8* p = reinterpret_cast<UINT8*>(&entry);
    p[0] = 1;
    std::memcpy(p + 1, &iKind, 4);
    p[5] = ubLevel;
    return entry;
}

class MonsterMods : public MonsterWorld
{
  protected:
    MonsterInfoEntry* Make(UINT8 ubLevel = 3)
    {
        // The species must be in the cache before CreateGroup makes a monster of it.
        DefineSpecies(1, ubLevel);
        MonsterGroupEntry* pGroup = CreateGroup(1, 1, PLACE, false, false, false);
        return Member(pGroup, 0);
    }
};

INT32 Mod(const ModifierRecord& mods, UINT32 uiByte)
{
    return ModValue(&mods, uiByte);
}
} // namespace

TEST_F(MonsterMods, ConditionsEnchantmentsAndEffectsMakeTheMonstersRecord)
{
    MonsterInfoEntry* pMonster = Make();
    pMonster->uiCondition[3] = 5;
    pMonster->uiCondition[7] = 5;
    pMonster->uiCondition[12] = 5;
    pMonster->uiConditionStrength = 4;
    pMonster->Enchantment[5] = {2, 0, 0, 3};
    pMonster->SpellEffect[2] = Effect(20, 5);
    pMonster->bMods.ubMod[MOD_EFFECT_45] = 1; // rebuilt, not added to
    // A negative start value gives the last check its force: a rate that the update left alone
    // would not be above 0.
    pMonster->flRegen[0] = -1.0f;
    UpdateMonsterMods(INT32(pMonster->uiMonsterID));
    const ModifierRecord& mods = pMonster->bMods;
    EXPECT_EQ(Mod(mods, MOD_TO_HIT), -2 - 2 + 3);
    EXPECT_EQ(Mod(mods, MOD_CONDITION_AC), -4);
    EXPECT_EQ(Mod(mods, MOD_POISON), 4);
    EXPECT_EQ(Mod(mods, MOD_HELPLESS), 1); // no character to see in the dark
    EXPECT_EQ(Mod(mods, MOD_FIRST_ATTRIBUTE + 6), -50);
    EXPECT_EQ(Mod(mods, MOD_FIRST_ATTRIBUTE + 5), 20);
    EXPECT_EQ(Mod(mods, MOD_EFFECT_45), 0);
    // The derived rates follow the record.
    const float flHPRate = pMonster->flRegen[0];
    EXPECT_GT(flHPRate, 0.0f);
}

TEST_F(MonsterMods, InCombatTheCombatRecordsTablesCountToo)
{
    MonsterInfoEntry* pMonster = Make();
    UINT8 ubPartyWide[9 * 17] = {};
    UINT8 ubSpells[9 * 17] = {};
    SpellEffectEntry drain = Effect(49, 3);
    // Each table is nine entries of 17 bytes. This fills entry 4 of the first at byte 68, and the
    // other copy fills entry 1 of the second at byte 17.
    std::memcpy(ubPartyWide + 4 * 17, &drain, 17);
    SpellEffectEntry shield = Effect(59, 2);
    std::memcpy(ubSpells + 17, &shield, 17);
    fakes.combat.onMonsterCombatSpellEffectTable = [&](UINT32, UINT32 uiTable) -> const UINT8*
    { return uiTable == 0 ? ubPartyWide : ubSpells; };
    MonsterCombatRecord record{};
    pMonster->fInCombat = 1;
    pMonster->pCombat = &record;
    UpdateMonsterMods(INT32(pMonster->uiMonsterID));
    // The combat record is a local, so the monster is unlinked from it before the test ends and
    // TearDown releases the lists.
    pMonster->pCombat = nullptr;
    pMonster->fInCombat = 0;
    EXPECT_EQ(Mod(pMonster->bMods, MOD_ARMOR_B), -3);
    EXPECT_EQ(Mod(pMonster->bMods, MOD_FIRST_RESISTANCE + 4), 20);
    // Each table must be asked for exactly once, table 0 first.
    EXPECT_EQ(Arguments("Combat.MonsterCombatSpellEffectTable"),
              (std::vector<std::string>{std::to_string(pMonster->uiMonsterID) + " 0",
                                        std::to_string(pMonster->uiMonsterID) + " 1"}));
}

TEST_F(MonsterMods, ABoundCharacterLosesRegenerationByItsMonstersLevel)
{
    // Level 7 gives 7 / 2 + 1 = 4 in whole numbers, which can't be mistaken for the fallback loss
    // of 5.
    MonsterInfoEntry* pMonster = Make(7);
    PCRecord pc;
    InitBlankCharacter(&pc);
    pc.uiCondition[COND_BOUND_TO_MONSTER] = DURATION_LASTING;
    pc.Dependency[1] = {gStatus.iCurrentLevel, INT32(pMonster->uiMonsterID), 1, {}};
    ModifierRecord mods;
    ClearMods(&mods);
    SumConditionMods(&pc, pc.uiCondition, 0, &mods);
    EXPECT_EQ(Mod(mods, MOD_HP_REGEN), -(7 / 2 + 1));

    // A monster no longer in play, or one of another level: 5.
    pc.Dependency[1].iMonsterID = INT32(pMonster->uiMonsterID) + 999;
    // Cleared again so that the 4 lost in the first sum can't reach the second check.
    ClearMods(&mods);
    SumConditionMods(&pc, pc.uiCondition, 0, &mods);
    EXPECT_EQ(Mod(mods, MOD_HP_REGEN), -5);
}

// The intervention and the group effect are offered in combat only, once per
// combat, while a hostile monster fights (of type 20 for the group effect).
TEST_F(MonsterMods, AbilitiesElevenAndSeventeenAreReadyAgainstHostileFighters)
{
    // The test swaps in character arrays of its own. The pointers are set to null before
    // allocating, and at the end the new arrays are freed before the saved pointers return; the
    // other order would free the saved arrays.
    PCRecord* pSavedChar = gStatus.Char;
    XCharRecord* pSavedXChar = gStatus.XChar;
    gStatus.Char = nullptr;
    gStatus.XChar = nullptr;
    ASSERT_TRUE(AllocateStatusChars(&gStatus));
    PCRecord& pc = gStatus.Char[2];
    InitBlankCharacter(&pc);
    pc.iProfession = 10; // abilities 11 and 17
    pc.iRace = 0;
    gStatus.XChar[2].fOccupied = 1;
    std::set<UINT32> used;
    fakes.combat.onCharCombatAbilityUsed = [&](INT32, UINT32 uiAbility)
    { return used.count(uiAbility) != 0; };

    MonsterInfoEntry* pMonster = Make();
    pMonster->ubDisposition = DISP_HOSTILE;
    pMonster->fActive = 1;
    pMonster->fInCombat = 1;
    pMonster->uiHP = 5;
    EXPECT_FALSE(Ability11Ready(2)); // no combat yet
    gXStatus.fCombatMode = 1;
    EXPECT_TRUE(Ability11Ready(2));
    EXPECT_FALSE(Ability17Ready(2)); // not of type 20
    // A second definition in the same test returns the same cached record, so the monster already
    // in play becomes type 20 at once.
    DefineSpecies(1, 3).ubType = 20;
    EXPECT_TRUE(Ability17Ready(2));
    used.insert(17);
    EXPECT_FALSE(Ability17Ready(2));
    pMonster->uiHP = 0;
    EXPECT_FALSE(Ability11Ready(2));
    // Hit points come back first, so that only the changed profession can explain the next
    // refusal.
    pMonster->uiHP = 5;
    pc.iProfession = 4;
    EXPECT_FALSE(Ability11Ready(2));
    // TearDown does not restore the combat mode, so it is switched off here.
    gXStatus.fCombatMode = 0;

    FreeStatusChars(&gStatus);
    gStatus.Char = pSavedChar;
    gStatus.XChar = pSavedXChar;
}
} // namespace monsters
