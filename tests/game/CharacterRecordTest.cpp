/*
 * Pins the byte layout of the character records and the behaviour of the helpers that clear them
 * and look up party slots. The layout tests pass lists of fields, each with an expected offset and
 * size, to one shared checker. The record tests fill memory with junk first, so a helper has to
 * write the values they expect. The slot tests share the global gStatus, which their fixture
 * resets before each test and frees after it, so they must not run side by side in one process.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "RecordFieldCheck.h"
#include "fixtures/Fixtures.h"
#include "game/CharacterRecord.h"
#include "game/GameplayInit.h"

// Offsets are absolute and the record is packed: the one-byte fInParty at 4 is followed directly
// by wszName at 5. Inserting, resizing or reordering a field moves everything behind it, so one
// wrong width shows up as a run of mismatches that starts at the culprit.
TEST(CharacterRecordLayoutTest, PCRecordFieldsLandAtTheirFileOffsets)
{
    using PC = PCRecord;
    // Array entries are checked at the first and a later index to pin the stride as well as the
    // start. Skill entries take 38 bytes, so Skill[55] starts at 413 + 55 * 38 = 2503 and ends at
    // 2541, exactly where uiExperience begins. Attribute entries take 20 bytes, so
    // Attribute[3].uiCurrent lies at 229 + 60 + 4 = 293. The three modifier blocks of 103 bytes
    // follow each other at 5794, 5897 and 6000, and end at 6103, where RememberedPlace starts.
    recordcheck::ExpectFieldsAtOffsets<PC>({
        RECORD_FIELD(PC, uiVersion, 0, 4),
        RECORD_FIELD(PC, fInParty, 4, 1),
        RECORD_FIELD(PC, wszName[0], 5, 2),
        RECORD_FIELD(PC, wszName[9], 23, 2),
        RECORD_FIELD(PC, wszFullName[0], 25, 2),
        RECORD_FIELD(PC, wszFullName[39], 103, 2),
        RECORD_FIELD(PC, iProfession, 105, 4),
        RECORD_FIELD(PC, iFirstProfession, 109, 4),
        RECORD_FIELD(PC, iRace, 113, 4),
        RECORD_FIELD(PC, iGender, 117, 4),
        RECORD_FIELD(PC, iPortrait, 121, 4),
        RECORD_FIELD(PC, iAppearanceState, 125, 4),
        RECORD_FIELD(PC, iPersonality, 129, 4),
        RECORD_FIELD(PC, iVoice, 133, 4),
        RECORD_FIELD(PC, uiExpLevel, 137, 4),
        RECORD_FIELD(PC, uiProfessionLevel[0], 141, 4),
        RECORD_FIELD(PC, uiProfessionLevel[19], 217, 4),
        RECORD_FIELD(PC, uiTitleIndex, 221, 4),
        RECORD_FIELD(PC, uiDebtLevel, 225, 4),
        RECORD_FIELD(PC, Attribute[0].uiBase, 229, 4),
        RECORD_FIELD(PC, Attribute[3].uiCurrent, 229 + 60 + 4, 4),
        RECORD_FIELD(PC, Attribute[6].uiLost, 229 + 120 + 8, 4),
        RECORD_FIELD(PC, Attribute[8], 389, 20),
        RECORD_FIELD(PC, iAttributeDebt, 409, 4),
        RECORD_FIELD(PC, Skill[0].fUsable, 413, 1),
        RECORD_FIELD(PC, Skill[0].fEnabledNow, 414, 1),
        RECORD_FIELD(PC, Skill[0].uiBase, 415, 4),
        RECORD_FIELD(PC, Skill[0].uiCurrent, 419, 4),
        RECORD_FIELD(PC, Skill[0].uiAttributeAverage, 423, 4),
        RECORD_FIELD(PC, Skill[0].uiSuccesses, 427, 4),
        RECORD_FIELD(PC, Skill[0].fRaised, 431, 1),
        RECORD_FIELD(PC, Skill[0].fUsed, 432, 1),
        RECORD_FIELD(PC, Skill[40].uiCurrent, 413 + 40 * 38 + 6, 4),
        RECORD_FIELD(PC, Skill[55], 413 + 55 * 38, 38),
        RECORD_FIELD(PC, uiExperience, 2541, 4),
        RECORD_FIELD(PC, uiExpGoal, 2545, 4),
        RECORD_FIELD(PC, uiExpLevelStart, 2549, 4),
        RECORD_FIELD(PC, uiMonstersKilled, 2553, 4),
        RECORD_FIELD(PC, uiTimesDied, 2557, 4),
        RECORD_FIELD(PC, uiCondition[0], 2561, 4),
        RECORD_FIELD(PC, uiCondition[19], 2561 + 76, 4),
        RECORD_FIELD(PC, Enchantment[0].uiStrength, 2661, 4),
        RECORD_FIELD(PC, Enchantment[0].usBonusPercent, 2665, 2),
        RECORD_FIELD(PC, Enchantment[0].usPool, 2667, 2),
        RECORD_FIELD(PC, Enchantment[7].uiDuration, 2661 + 84 + 8, 4),
        RECORD_FIELD(PC, uiWorstCondition, 2817, 4),
        RECORD_FIELD(PC, uiTopEnchantment, 2821, 4),
        RECORD_FIELD(PC, uiPoisonStrength, 2825, 4),
        RECORD_FIELD(PC, uiHPMax, 2829, 4),
        RECORD_FIELD(PC, uiHP, 2833, 4),
        RECORD_FIELD(PC, iHPMaxAdjust, 2837, 4),
        RECORD_FIELD(PC, uiStaminaMax, 2841, 4),
        RECORD_FIELD(PC, uiStamina, 2845, 4),
        RECORD_FIELD(PC, uiStaminaDrain, 2849, 4),
        RECORD_FIELD(PC, iSPMax[0], 2853, 4),
        RECORD_FIELD(PC, iSPLeft[0], 2885, 4),
        RECORD_FIELD(PC, iSPLeft[5], 2905, 4),
        RECORD_FIELD(PC, uiItemCreationTimer, 2917, 4),
        RECORD_FIELD(PC, flHPRegenRate, 2921, 4),
        RECORD_FIELD(PC, flHPRegenAccum, 2925, 4),
        RECORD_FIELD(PC, flStaminaRegenRate, 2929, 4),
        RECORD_FIELD(PC, flStaminaRegenAccum, 2933, 4),
        RECORD_FIELD(PC, SPRegen[0][0], 2937, 4),
        RECORD_FIELD(PC, SPRegen[5][1], 2937 + 44, 4),
        RECORD_FIELD(PC, uiCarriedWeight, 3001, 4),
        RECORD_FIELD(PC, uiPartyLoadShare, 3005, 4),
        RECORD_FIELD(PC, uiTotalLoad, 3009, 4),
        RECORD_FIELD(PC, uiCarryCapacity, 3013, 4),
        RECORD_FIELD(PC, uiLoadCategory, 3017, 4),
        RECORD_FIELD(PC, iSpellStatus[0], 3021, 4),
        RECORD_FIELD(PC, iSpellStatus[113], 3021 + 452, 4),
        RECORD_FIELD(PC, uiRealmSpellCount[0], 3677, 4),
        RECORD_FIELD(PC, iSPMaxHighest, 3709, 4),
        RECORD_FIELD(PC, iInitiative, 3713, 4),
        RECORD_FIELD(PC, iArmorClassBase, 3717, 4),
        RECORD_FIELD(PC, iArmorClass, 3721, 4),
        RECORD_FIELD(PC, iACComponent[0], 3725, 4),
        RECORD_FIELD(PC, iLocationAC[0], 3777, 4),
        RECORD_FIELD(PC, uiDamageAbsorption, 3801, 4),
        RECORD_FIELD(PC, Resistance[0].iBase, 3805, 4),
        RECORD_FIELD(PC, Resistance[5].iCurrent, 3805 + 80 + 4, 4),
        RECORD_FIELD(PC, EquippedItem[0], 3933, 12),
        RECORD_FIELD(PC, EquippedItem[11].iItemNo, 3933 + 132, 4),
        RECORD_FIELD(PC, CarriedItem[0], 4137, 12),
        RECORD_FIELD(PC, CarriedItem[7].fCurseKnown, 4137 + 84 + 11, 1),
        RECORD_FIELD(PC, Hand[0].uiHolds, 4425, 4),
        RECORD_FIELD(PC, Hand[0].fCanAttack, 4429, 1),
        RECORD_FIELD(PC, Hand[0].iWeaponSkill, 4430, 4),
        RECORD_FIELD(PC, Hand[0].iCombatSkill, 4434, 4),
        RECORD_FIELD(PC, Hand[0].iToHitBonus2, 4425 + 37, 4),
        RECORD_FIELD(PC, Hand[0].UnarmedDamage, 4425 + 45, 4),
        RECORD_FIELD(PC, Hand[0].usAttackModes, 4425 + 49, 2),
        RECORD_FIELD(PC, Hand[0].ubSpecialChance[6], 4425 + 57, 1),
        RECORD_FIELD(PC, Hand[1].uiHolds, 4425 + 91, 4),
        RECORD_FIELD(PC, fDualWield, 4789, 1),
        RECORD_FIELD(PC, ubMonstersMet[0], 4790, 1),
        RECORD_FIELD(PC, ubMonstersMet[999], 5789, 1),
        RECORD_FIELD(PC, uiFatigueLevel, 5790, 4),
        RECORD_FIELD(PC, ConditionMods, 5794, 103),
        RECORD_FIELD(PC, EquipmentMods, 5897, 103),
        RECORD_FIELD(PC, TotalMods, 6000, 103),
        RECORD_FIELD(PC, TotalMods.usMod100, 6100, 2),
        RECORD_FIELD(PC, TotalMods.ubMod102, 6102, 1),
        RECORD_FIELD(PC, RememberedPlace, 6103, 60),
        RECORD_FIELD(PC, iRememberedPlaceLevel, 6163, 4),
        RECORD_FIELD(PC, Dependency[0].iLevel, 6167, 4),
        RECORD_FIELD(PC, Dependency[1].iMonsterID, 6167 + 17 + 4, 4),
        RECORD_FIELD(PC, Dependency[1].fActive, 6167 + 17 + 8, 1),
        RECORD_FIELD(PC, fHeavyLoadWarned, 6235, 1),
        RECORD_FIELD(PC, ubSpellPicks[0], 6236, 1),
        RECORD_FIELD(PC, ubSpellPicks[3], 6239, 1),
        RECORD_FIELD(PC, ubSpellPicksAny, 6240, 1),
        RECORD_FIELD(PC, fPlaceRemembered, 6241, 1),
    });
}

// The companion record is packed the same way, so iAction starts at byte 1, right after the
// one-byte fOccupied.
TEST(CharacterRecordLayoutTest, XCharRecordFieldsLandAtTheirFileOffsets)
{
    using XC = XCharRecord;
    // pActionItem, pActionItem2 and pItemUse must stay four bytes wide; a native pointer in a
    // 64-bit build would take eight and push every later field back. The listing skips some
    // ranges, such as bytes 13 to 20, so a change inside those shows only through the fields after
    // them.
    recordcheck::ExpectFieldsAtOffsets<XC>({
        RECORD_FIELD(XC, fOccupied, 0, 1),
        RECORD_FIELD(XC, iAction, 1, 4),
        RECORD_FIELD(XC, iActionParam, 5, 4),
        RECORD_FIELD(XC, iActionParam2, 9, 4),
        RECORD_FIELD(XC, iActionItemKind, 21, 4),
        RECORD_FIELD(XC, pActionItem, 25, 4),
        RECORD_FIELD(XC, ActionTarget[0], 29, 1),
        RECORD_FIELD(XC, ActionTarget[31], 60, 1),
        RECORD_FIELD(XC, iActionState[0], 61, 4),
        RECORD_FIELD(XC, iActionState[2], 69, 4),
        RECORD_FIELD(XC, pActionItem2, 73, 4),
        RECORD_FIELD(XC, PreviousTarget[0], 77, 1),
        RECORD_FIELD(XC, CombatActionBlock[0], 109, 1),
        RECORD_FIELD(XC, CombatActionBlock[51], 160, 1),
        RECORD_FIELD(XC, iItemUseRecord, 161, 4),
        RECORD_FIELD(XC, pItemUse, 165, 4),
        RECORD_FIELD(XC, ItemUseTarget[0], 169, 1),
        RECORD_FIELD(XC, iItemUseNumber, 201, 4),
        RECORD_FIELD(XC, ubItemSlotType, 205, 1),
        RECORD_FIELD(XC, sItemSlotIndex, 206, 2),
        RECORD_FIELD(XC, ubCombatActionKind, 208, 1),
        RECORD_FIELD(XC, iColour, 241, 4),
        RECORD_FIELD(XC, ubItemFlag, 245, 1),
        RECORD_FIELD(XC, flMoveFatigue, 246, 4),
        RECORD_FIELD(XC, iNPCIndex, 250, 4),
        RECORD_FIELD(XC, ubNPCFlag, 254, 1),
        RECORD_FIELD(XC, iQuoteState, 255, 4),
        RECORD_FIELD(XC, fLevelUpQuiet, 259, 1),
        RECORD_FIELD(XC, fMeleeAction, 260, 1),
        RECORD_FIELD(XC, ubTargetFlag, 261, 1),
    });
}

TEST(CharacterRecordLayoutTest, ItemAndDiceRecords)
{
    // The eight fields fill 12 bytes without gaps, which is the stride the item arrays in PCRecord
    // rely on: EquippedItem[11] is expected at 3933 + 11 * 12.
    recordcheck::ExpectFieldsAtOffsets<PCItem>({
        RECORD_FIELD(PCItem, iItemNo, 0, 4),
        RECORD_FIELD(PCItem, ubCount, 4, 1),
        RECORD_FIELD(PCItem, ubCharges, 5, 1),
        RECORD_FIELD(PCItem, fIdentified, 6, 1),
        RECORD_FIELD(PCItem, fSpellKnown, 7, 1),
        RECORD_FIELD(PCItem, fExamined, 8, 1),
        RECORD_FIELD(PCItem, ubReactionFlags, 9, 1),
        RECORD_FIELD(PCItem, fCurseLifted, 10, 1),
        RECORD_FIELD(PCItem, fCurseKnown, 11, 1),
    });
    // Four bytes in all, the same size that Hand[0].UnarmedDamage is given in the PCRecord
    // listing.
    recordcheck::ExpectFieldsAtOffsets<Dice>({
        RECORD_FIELD(Dice, sBonus, 0, 2),
        RECORD_FIELD(Dice, ubNumber, 2, 1),
        RECORD_FIELD(Dice, ubSides, 3, 1),
    });
}

TEST(CharacterRecordTest, EmptyItemIsZeroWithNoItemNumber)
{
    PCItem item;
    // A nonzero fill makes any byte that ClearPCItemRecord forgets stand out, since 0x5A matches
    // neither expected value.
    std::memset(&item, 0x5A, sizeof(item));
    ClearPCItemRecord(&item);
    EXPECT_TRUE(PCItemIsEmpty(item));
    const auto* pBytes = reinterpret_cast<const UINT8*>(&item);
    // Bytes 0 and 3 are the two ends of the four-byte iItemNo; 0xFF there is how -1 is stored.
    // Zero could not mark an empty slot, because item number 0 is a real item in the starting item
    // table.
    EXPECT_EQ(pBytes[0], 0xFF);
    EXPECT_EQ(pBytes[3], 0xFF);
    // Bytes 4 to 11 hold the count, the charges and the six one-byte flags, all of which must be
    // zero.
    for (int i = 4; i < 12; ++i)
    {
        EXPECT_EQ(pBytes[i], 0) << i;
    }
}

TEST(CharacterRecordTest, BlankCharacterHasNoChoicesAndLevelOne)
{
    auto pPC = std::make_unique<PCRecord>();
    // Every field starts out as a nonzero pattern, so each -1, 0 or 1 expected below has to come
    // from InitBlankCharacter and not from fresh heap memory.
    std::memset(static_cast<void*>(pPC.get()), 0x33, sizeof(PCRecord));
    InitBlankCharacter(pPC.get());
    // EXPECT_EQ takes its arguments by reference, and iProfession sits at byte 105, which is not a
    // multiple of four. The unary plus yields a temporary value, so no reference is bound to a
    // packed, misaligned field.
    EXPECT_EQ(+(pPC->iProfession), -1);
    EXPECT_EQ(+(pPC->iRace), -1);
    EXPECT_EQ(+(pPC->iGender), -1);
    EXPECT_EQ(+(pPC->iPortrait), -1);
    EXPECT_EQ(+(pPC->iAppearanceState), -1);
    EXPECT_EQ(+(pPC->iPersonality), -1);
    EXPECT_EQ(+(pPC->uiExpLevel), 1u);
    // Unlike the choices above, the voice starts at 0 and not at -1.
    EXPECT_EQ(+(pPC->iVoice), 0);
    EXPECT_EQ(+(pPC->uiHP), 0u);
    EXPECT_EQ(+(pPC->fPlaceRemembered), 0);
}

// Gives each test a freshly reset gStatus whose Char and XChar blocks can be written to directly.
class PartySlotTest : public ::testing::Test
{
  protected:
    // A failed ASSERT in SetUp keeps the test body from running, so the tests never index blocks
    // that were not set up.
    void SetUp() override { ASSERT_TRUE(ResetGameStatus(true)); }
    // One test frees the blocks itself before this runs, so FreeStatusChars has to tolerate a
    // second call on the same status.
    void TearDown() override { FreeStatusChars(&gStatus); }
};

TEST_F(PartySlotTest, SlotTestsReadOccupancyNPCIndexAndInParty)
{
    // Slot 0 has all three marks set: occupied, an NPC index, and its record flagged as in the
    // party.
    gStatus.XChar[0].fOccupied = 1;
    gStatus.XChar[0].iNPCIndex = 4;
    gStatus.Char[0].fInParty = 1;
    gStatus.XChar[3].fOccupied = 1;
    // An index of -1 means the occupant is no NPC, while slot 0 shows that a nonnegative index
    // such as 4 means it is one.
    gStatus.XChar[3].iNPCIndex = -1;

    EXPECT_TRUE(CharOccupied(0));
    EXPECT_TRUE(CharIsNPC(0));
    EXPECT_TRUE(ValidChar(0));
    EXPECT_TRUE(CharOccupied(3));
    EXPECT_FALSE(CharIsNPC(3));
    EXPECT_FALSE(ValidChar(3)); // occupied but its record is not marked in the party
    // Slot 5 was never touched, so this also depends on the reset leaving slots unoccupied.
    EXPECT_FALSE(CharOccupied(5));
    // Slots run from 0 to 7. The values probe just below the range, just past it and far outside,
    // where the lookups must answer false or null without indexing the arrays.
    for (INT32 iSlot : {-1, 8, 1000})
    {
        EXPECT_FALSE(CharOccupied(iSlot));
        EXPECT_FALSE(ValidChar(iSlot));
        EXPECT_EQ(PartyPC(iSlot), nullptr);
        EXPECT_EQ(PartyXChar(iSlot), nullptr);
    }
    // Slot 7 is the last valid one and nobody occupies it here: PartyPC checks the range, not the
    // occupancy, so a caller that needs a real member has to test the slot as well.
    EXPECT_EQ(PartyPC(7), &gStatus.Char[7]);
}

TEST_F(PartySlotTest, SlotTestsWithoutBlocksSayNo)
{
    // Slot 0 is within range, so the answers below can only come from the check for absent blocks,
    // not from the range check.
    FreeStatusChars(&gStatus);
    EXPECT_FALSE(CharOccupied(0));
    EXPECT_FALSE(ValidChar(0));
    EXPECT_EQ(PartyPC(0), nullptr);
}
