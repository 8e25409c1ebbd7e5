/*
 * Tests the rules that decide where an item may be worn, which two items go together in the hands,
 * when a curse binds, who may use an item, and how the hand records follow. Each test builds an
 * ItemWorld, fills its item table through Standard and takes a PCRecord from Member, whose number
 * is the party slot that calls such as SwapWeaponSets take. Records are then either assigned
 * straight into slots, which skips the follow-up work, or moved with MovePCItem and ClearPCItem,
 * which do it. Results are read from the record, the globals gStatus and gXStatus, and the
 * messages collected in world.services.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ItemTestSupport.h"
#include "fixtures/Fixtures.h"
#include "game/PCItem.h"

using itemtest::ItemWorld;
using itemtest::No;
using itemtest::Val;

namespace
{
// Item numbers in the test's item table. They count up from 1, so NO_SKILL is 11, and the numbers
// the tests add themselves (20, 30, 31, 40, 41, 50) do not collide with them or with the gadgets
// from 599 on.
enum : UINT32
{
    SWORD = 1,   // one-handed, may be a second weapon, range 0
    GREAT_SWORD, // two-handed
    BOW,         // launcher subtype 11
    ARROWS,      // subtype 22
    QUARRELS,    // subtype 83
    CROSSBOW,    // launcher subtype 12
    SHIELD,
    HELM,     // cursed, type 8 (slot 0)
    SPEAR,    // one-handed, range 1
    RING,     // type 11: slots 1 and 2
    NO_SKILL, // weapon without a skill
    GADGET_1 = 599,
};

// Fills the item table; the arguments are number, type, subtype and name. Item returns a reference
// to the stored record, so a field set on the result changes the table entry itself. Slot choice
// depends on type, subtype and flags together, so changing one value here can shift the expected
// slots in many tests.
void Standard(ItemWorld& world)
{
    world.Item(SWORD, 0, 1, u"Sword").ubFlags = ITEM_FLAG_SECOND_WEAPON;
    world.Item(GREAT_SWORD, 0, 14, u"Great Sword").ubFlags = ITEM_FLAG_TWO_HANDED;
    world.Item(BOW, 3, 11, u"Bow");
    world.Stackable(ARROWS, 4, 22, u"Arrows", 99);
    world.Stackable(QUARRELS, 4, 83, u"Quarrels", 99);
    world.Item(CROSSBOW, 3, 12, u"Crossbow");
    world.Item(SHIELD, 5, 24, u"Shield");
    world.Item(HELM, 8, 25, u"Helm").fCursed = 1;
    world.Item(SPEAR, 0, 9, u"Spear").ubExtraRange = 1;
    world.Item(RING, 11, 31, u"Ring");
    world.Item(NO_SKILL, 1, 5, u"Club").bSkill = -1;
    // Twelve gadgets, 599 to 610, must all exist because UpgradeGadgetItem moves an item along
    // this run by its number.
    for (UINT32 i = 599; i <= 610; ++i)
    {
        world.Item(i, 3, GADGET_SUBTYPE, u"Gadget");
    }
}

// One bit per equipment slot, as in the result of ItemAllowedSlots: slots 6 and 8 together give 64
// + 256 = 320.
UINT32 Bit(INT32 iSlot)
{
    return 1u << iSlot;
}

// Slots 6 and 7 are the hands of one weapon set, 8 and 9 those of the other. A two-handed weapon
// gets 6 or 8 only while the partner slot 7 or 9 is free. The f6Second and f8Second flags say
// whether slot 7 or 9 may be filled beside what is in 6 or 8. So the sword with f6Second false
// loses slot 7 but keeps 6, 8 and 9, while the helm and the ring ignore all four flags.
TEST(EquipSlots, AllowedSlotsByTypeAndHands)
{
    ItemWorld world;
    Standard(world);
    struct Case
    {
        UINT32 uiItem;
        bool f7Free, f9Free, f6Second, f8Second;
        UINT32 uiExpected;
    } cases[] = {
        {GREAT_SWORD, true, true, true, true, Bit(6) | Bit(8)},
        {GREAT_SWORD, false, true, true, true, Bit(8)},
        {SWORD, true, true, true, true, Bit(6) | Bit(7) | Bit(8) | Bit(9)},
        {SWORD, true, true, false, true, Bit(6) | Bit(8) | Bit(9)},
        {SPEAR, true, true, true, true, Bit(6) | Bit(8)},
        {SHIELD, true, true, true, false, Bit(7)},
        {ARROWS, true, true, false, false, 0},
        {HELM, false, false, false, false, Bit(0)},
        {RING, false, false, false, false, Bit(1) | Bit(2)},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ItemAllowedSlots(c.uiItem, c.f7Free, c.f9Free, c.f6Second, c.f8Second),
                  c.uiExpected)
            << c.uiItem;
    }
    // Capturing starts after the table, so the error text can come from the NO_SKILL call alone. A
    // weapon with bSkill -1 gets no slot at all, even with every hand free.
    fixtures::CapturedDebugOutput output;
    EXPECT_EQ(ItemAllowedSlots(NO_SKILL, true, true, true, true), 0u);
    EXPECT_TRUE(output.Contains("ERROR - Item Club is a weapon without a skill specified"));
}

// The block works both ways: a filled slot 7 keeps a two-handed weapon out of slot 6, and a
// two-handed weapon in slot 6 keeps everything tried here out of slot 7.
TEST(EquipSlots, TwoHandedWeaponBlocksTheSecondHand)
{
    ItemWorld world;
    Standard(world);
    PCRecord* pPC = world.Member(2);
    EXPECT_TRUE(ItemFitsSlot(pPC, GREAT_SWORD, 6, false));
    pPC->EquippedItem[7] = ItemWorld::NewItem(SHIELD);
    EXPECT_FALSE(ItemFitsSlot(pPC, GREAT_SWORD, 6, false));
    // With the last argument true, the item in the other hand no longer counts against the fit.
    EXPECT_TRUE(ItemFitsSlot(pPC, GREAT_SWORD, 6, true));
    // The shield has to go first, or an occupied slot 7 could explain the refusals below instead
    // of the two-handed weapon.
    ClearPCItemRecord(&pPC->EquippedItem[7]);
    pPC->EquippedItem[6] = ItemWorld::NewItem(GREAT_SWORD);
    for (UINT32 uiItem : {UINT32(SWORD), UINT32(SHIELD), UINT32(ARROWS)})
    {
        EXPECT_FALSE(ItemFitsSlot(pPC, uiItem, 7, false)) << uiItem;
    }
}

// The same launcher and ammunition go to slots 6 and 7 before the game starts and to 8 and 9
// afterwards. The ammunition is asked about once its launcher is in place, as the choice depends
// on what the partner slot holds.
TEST(EquipSlots, DefaultSlotsBeforeAndAfterTheGameStarts)
{
    ItemWorld world;
    Standard(world);
    PCRecord* pPC = world.Member(2);
    gStatus.fGameStarted = 0;
    EXPECT_EQ(ChooseEquipSlot(pPC, CROSSBOW), 6);
    pPC->EquippedItem[6] = ItemWorld::NewItem(CROSSBOW);
    EXPECT_EQ(ChooseEquipSlot(pPC, QUARRELS), 7);
    // Slot 6 is emptied so that the second half starts without the crossbow of the first.
    ClearPCItemRecord(&pPC->EquippedItem[6]);
    gStatus.fGameStarted = 1;
    EXPECT_EQ(ItemDefaultSlot(CROSSBOW), 8);
    EXPECT_EQ(ItemDefaultSlot(QUARRELS), 9);
    pPC->EquippedItem[6] = ItemWorld::NewItem(SWORD);
    EXPECT_EQ(ChooseEquipSlot(pPC, CROSSBOW), 8);
    pPC->EquippedItem[8] = ItemWorld::NewItem(CROSSBOW);
    EXPECT_EQ(ChooseEquipSlot(pPC, QUARRELS), 9);
    EXPECT_EQ(ItemSlotGroup(RING), 4);
    EXPECT_EQ(ItemSlotGroup(HELM), 3);
    EXPECT_EQ(ItemSlotGroup(SHIELD), 2);
    // Hand slots come in pairs, 6 with 7 and 8 with 9. Slot 3 is no hand, so it has no partner and
    // gives -1.
    EXPECT_EQ(OtherHandSlot(9), 8);
    EXPECT_EQ(OtherHandSlot(3), -1);
}

// With a sword in slot 6, another sword goes to slot 7 once the dual wield skill has a base value;
// without it the answer is the default slot 6, although that slot is taken.
TEST(EquipSlots, SecondWeaponGoesBesideAOneHandedWeapon)
{
    ItemWorld world;
    Standard(world);
    PCRecord* pPC = world.Member(2);
    pPC->EquippedItem[6] = ItemWorld::NewItem(SWORD);
    EXPECT_EQ(ChooseEquipSlot(pPC, SWORD), 6); // untrained: the default
    pPC->Skill[SKILL_DUAL_WIELD].uiBase = 5;
    EXPECT_EQ(ChooseEquipSlot(pPC, SWORD), 7);
    // A weapon that may not be second pushes the held one over.
    EXPECT_EQ(ChooseEquipSlot(pPC, SPEAR), 6);
    // ChooseEquipSlot does more than answer: it has moved the sword from slot 6 to 7, so that slot
    // 6 is empty for the spear. A caller that merely wants to know the slot must expect the worn
    // items to change.
    EXPECT_EQ(No(pPC->EquippedItem[7]), INT32(SWORD));
    EXPECT_TRUE(PCItemIsEmpty(pPC->EquippedItem[6]));
}

// Checks pairs of item numbers, where -1 stands for an empty hand and goes even with a two-handed
// weapon. Ammunition must match its launcher, in either order. Two swords pass because the sword
// may be a second weapon, while the sword with the spear fails. Gadget 610 takes arrows, yet
// gadget 599 does not.
TEST(WeaponSets, CompatibilityOfTwoItemsInOneSet)
{
    ItemWorld world;
    Standard(world);
    struct Case
    {
        INT32 iA, iB;
        bool fExpected;
    } cases[] = {
        {BOW, ARROWS, true},        {ARROWS, BOW, true},          {BOW, QUARRELS, false},
        {CROSSBOW, QUARRELS, true}, {SWORD, SPEAR, false},        {SWORD, SWORD, true},
        {SHIELD, SPEAR, true},      {GREAT_SWORD, SHIELD, false}, {-1, GREAT_SWORD, true},
        {GADGET_1, ARROWS, false},  {610, ARROWS, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ItemsCompatibleInHands(c.iA, c.iB), c.fExpected) << c.iA << " " << c.iB;
    }
    // While this object lives, a failed assertion throws, which lets EXPECT_THROW see that the
    // argument 5000 is rejected.
    fixtures::AssertionsThrow asserts;
    EXPECT_THROW(CompatiblePartnerItems(BOW, 5000), fixtures::AssertionFailure);
}

// The hand records are indexed by slot minus 6, so slot 7 belongs to Hand[1]. MovePCItem into a
// hand slot sets uiHolds from the kind of item that arrives.
TEST(WeaponSets, HandRecordsFollowSlotsSixAndSeven)
{
    ItemWorld world;
    Standard(world);
    PCRecord* pPC = world.Member(2);
    struct Case
    {
        UINT32 uiItem;
        UINT32 uiSlot;
        UINT32 uiHolds;
    } cases[] = {{SWORD, 6, HOLDS_WEAPON},
                 {BOW, 6, HOLDS_WEAPON},
                 {SHIELD, 7, HOLDS_SHIELD},
                 {ARROWS, 7, HOLDS_AMMO}};
    for (const Case& c : cases)
    {
        // MovePCItem asserts that its target is empty, and the cases use slots 6 and 7 twice each,
        // so the previous item has to go first.
        ClearPCItemRecord(&pPC->EquippedItem[c.uiSlot]);
        PCItem item = ItemWorld::NewItem(c.uiItem);
        MovePCItem(&pPC->EquippedItem[c.uiSlot], &item, pPC, true);
        EXPECT_EQ(Val(pPC->Hand[c.uiSlot - 6].uiHolds), c.uiHolds) << c.uiItem;
    }
    // ClearPCItem updates the hand record as well; ClearPCItemRecord, used in the loop, empties
    // just the item record.
    ClearPCItem(&pPC->EquippedItem[7], pPC, true);
    EXPECT_EQ(Val(pPC->Hand[1].uiHolds), HOLDS_NOTHING);
}

// The party-wide flag follows one member's slot 11. It is cleared first so that the 1 must come
// from the move, and it drops back to 0 when the item is cleared through ClearPCItem.
TEST(EquipSlots, WearingTheGripItemInSlotElevenSetsThePartysGrip)
{
    ItemWorld world;
    Standard(world);
    world.Item(GRIP_ITEM, 12, 40, u"Boots");
    PCRecord* pPC = world.Member(2);
    gStatus.fGameStarted = 1;
    gfPartyHasGripItem = 0;
    PCItem boots = ItemWorld::NewItem(GRIP_ITEM);
    MovePCItem(&pPC->EquippedItem[11], &boots, pPC, true);
    EXPECT_EQ(gfPartyHasGripItem, 1);
    ClearPCItem(&pPC->EquippedItem[11], pPC, true);
    EXPECT_EQ(gfPartyHasGripItem, 0);
}

// A cursed item in a worn slot cannot be taken off unless the character has CONDITION_CURSE_FREE
// or the item has fCurseLifted. In the reserve slot 8 the same item stays removable.
TEST(Curses, WornCursedItemIsBoundUnlessReserveOrFreed)
{
    ItemWorld world;
    Standard(world);
    PCRecord* pPC = world.Member(2);
    pPC->EquippedItem[0] = ItemWorld::NewItem(HELM);
    EXPECT_FALSE(EquippedItemRemovable(pPC, 0));
    // Revealing marks the record as known to be cursed and shows a line naming the item.
    RevealEquippedCurse(pPC, 0);
    EXPECT_EQ(pPC->EquippedItem[0].fCurseKnown, 1);
    EXPECT_EQ(world.services.messageBoxLines, (std::vector<std::u16string>{u"Helm is cursed!"}));
    EXPECT_TRUE(ItemKnownCursed(&pPC->EquippedItem[0]));

    pPC->uiCondition[CONDITION_CURSE_FREE] = 1;
    EXPECT_TRUE(EquippedItemRemovable(pPC, 0));
    // The condition is switched off again so that fCurseLifted alone must free the helm.
    pPC->uiCondition[CONDITION_CURSE_FREE] = 0;
    pPC->EquippedItem[0].fCurseLifted = 1;
    EXPECT_TRUE(EquippedItemRemovable(pPC, 0));

    // The helm is assigned directly, since it does not belong in slot 8; what counts is that a
    // reserve slot neither binds a cursed item nor reveals its curse.
    pPC->EquippedItem[8] = ItemWorld::NewItem(HELM);
    EXPECT_TRUE(EquippedItemRemovable(pPC, 8));
    RevealEquippedCurse(pPC, 8);
    EXPECT_EQ(pPC->EquippedItem[8].fCurseKnown, 0);
}

// A swap exchanges slot 6 with 8 and slot 7 with 9 in one go. With nothing in the four slots it
// returns false and reports that there are no weapons.
TEST(WeaponSets, SwapExchangesTheSetsUnlessACurseBinds)
{
    ItemWorld world;
    Standard(world);
    PCRecord* pPC = world.Member(2);
    EXPECT_FALSE(SwapWeaponSets(2, true, true));
    EXPECT_EQ(world.services.characterMessages.back().text, u"No weapons");

    pPC->EquippedItem[6] = ItemWorld::NewItem(SWORD);
    pPC->EquippedItem[7] = ItemWorld::NewItem(SHIELD);
    pPC->EquippedItem[8] = ItemWorld::NewItem(BOW);
    pPC->EquippedItem[9] = ItemWorld::NewItem(ARROWS, 20);
    EXPECT_TRUE(SwapWeaponSets(2, true, true));
    EXPECT_EQ(No(pPC->EquippedItem[6]), INT32(BOW));
    EXPECT_EQ(No(pPC->EquippedItem[7]), INT32(ARROWS));
    EXPECT_EQ(No(pPC->EquippedItem[8]), INT32(SWORD));
    EXPECT_EQ(No(pPC->EquippedItem[9]), INT32(SHIELD));
    EXPECT_EQ(world.services.characterMessages.back().text, u"Swapped");

    world.Item(20, 0, 1, u"Cursed Sword").fCursed = 1;
    // This overwrites the bow in slot 6. The curse now refuses the whole swap, so slot 8 keeps its
    // sword as well: no half-done exchange is left behind.
    pPC->EquippedItem[6] = ItemWorld::NewItem(20);
    EXPECT_FALSE(SwapWeaponSets(2, true, true));
    EXPECT_EQ(world.services.characterMessages.back().text, u"Bound");
    EXPECT_EQ(No(pPC->EquippedItem[6]), 20);
    EXPECT_EQ(No(pPC->EquippedItem[8]), INT32(SWORD));
}

// The shield waits alone in slot 9. A plain exchange would send the sword to slot 8; instead the
// sword stays in slot 6 and the shield joins it in slot 7, because the two go together.
TEST(WeaponSets, LoneSecondHandItemThatFitsStays)
{
    ItemWorld world;
    Standard(world);
    PCRecord* pPC = world.Member(2);
    pPC->EquippedItem[6] = ItemWorld::NewItem(SWORD);
    pPC->EquippedItem[9] = ItemWorld::NewItem(SHIELD);
    EXPECT_TRUE(SwapWeaponSets(2, false, false));
    EXPECT_EQ(No(pPC->EquippedItem[6]), INT32(SWORD));
    EXPECT_EQ(No(pPC->EquippedItem[7]), INT32(SHIELD));
    EXPECT_TRUE(PCItemIsEmpty(pPC->EquippedItem[9]));
}

// The character sits exactly on the limits: profession 3, race 2, attribute 1 at 40 and skill 5 at
// 10. Masks have one bit per number, so 0xFFF7 lacks bit 3 and 0x3 lacks bit 2. A requirement is a
// pair of index and minimum: 40 is met by 40, while 41 and a skill of 11 are one point too high.
TEST(Usability, MasksAndRequirements)
{
    ItemWorld world;
    Standard(world);
    PCRecord* pPC = world.Member(2);
    pPC->iProfession = 3;
    pPC->iRace = 2;
    pPC->iGender = GENDER_FEMALE;
    pPC->Attribute[1].uiCurrent = 40;
    pPC->Skill[5].uiCurrent = 10;
    struct Case
    {
        const char* zWhat;
        void (*pChange)(ItemDBRecord&);
        bool fExpected;
    } cases[] = {
        {"anyone", [](ItemDBRecord&) {}, true},
        {"profession", [](ItemDBRecord& r) { r.usProfessionMask = 0xFFF7; }, false},
        {"race", [](ItemDBRecord& r) { r.uiRaceMask = 0x3; }, false},
        {"male only", [](ItemDBRecord& r) { r.ubGender = 1; }, false},
        {"female only", [](ItemDBRecord& r) { r.ubGender = 2; }, true},
        {"nobody", [](ItemDBRecord& r) { r.ubGender = 0; }, false},
        {"attribute met",
         [](ItemDBRecord& r) {
             r.AttributeRequirement[1] = {1, 40};
         },
         true},
        {"attribute short",
         [](ItemDBRecord& r) {
             r.AttributeRequirement[0] = {1, 41};
         },
         false},
        {"skill short",
         [](ItemDBRecord& r) {
             r.SkillRequirement[1] = {5, 11};
         },
         false},
    };
    for (const Case& c : cases)
    {
        // The item is defined anew in each pass, which drops the previous case's restriction;
        // otherwise "female only" would still fail on the race mask set two cases earlier.
        ItemDBRecord& record = world.Item(30, 16, 32, u"Potion");
        c.pChange(record);
        EXPECT_EQ(PCCanUseItem(pPC, 30), c.fExpected) << c.zWhat;
    }
    // A scroll is judged by its spell too: once spell 7 is set in the character's iSpellStatus,
    // the scroll that carries it is refused.
    ItemDBRecord& scroll = world.Item(31, 14, 33, u"Scroll");
    scroll.ubUseType = 3;
    scroll.ubSpellNumber = 7;
    EXPECT_TRUE(PCCanUseItem(pPC, 31));
    pPC->iSpellStatus[7] = 1;
    EXPECT_FALSE(PCCanUseItem(pPC, 31));
}

// Being usable depends on the record's place as well as its item. The wand works from a carried
// slot as soon as it has charges, while the ring with the same spell has to be on the finger.
TEST(Usability, UsableFromWhereItIs)
{
    ItemWorld world;
    Standard(world);
    PCRecord* pPC = world.Member(2);
    ItemDBRecord& wand = world.Item(40, 15, 18, u"Wand");
    wand.ubMultiKind = MULTI_CHARGED;
    wand.ubUseType = 1;
    wand.ubSpellNumber = 9;
    ItemDBRecord& ring = world.Item(41, 11, 31, u"Spell Ring");
    ring.ubUseType = 1;
    ring.ubSpellNumber = 9;
    pPC->CarriedItem[0] = ItemWorld::NewItem(40);
    EXPECT_FALSE(PCItemIsUsableEquipped(pPC, &pPC->CarriedItem[0])); // no charges
    pPC->CarriedItem[0].ubCharges = 2;
    EXPECT_TRUE(PCItemIsUsableEquipped(pPC, &pPC->CarriedItem[0]));
    pPC->CarriedItem[1] = ItemWorld::NewItem(41);
    EXPECT_FALSE(PCItemIsUsableEquipped(pPC, &pPC->CarriedItem[1])); // must be worn
    pPC->EquippedItem[1] = ItemWorld::NewItem(41);
    EXPECT_TRUE(PCItemIsUsableEquipped(pPC, &pPC->EquippedItem[1]));
    // The two are the charged wand and the worn ring; the second ring, in a carried slot, does not
    // count.
    EXPECT_EQ(PCCountUsableItems(pPC), 2u);
}

// The helm asks for 90 in attribute 0, more than this character has. It leaves slot 0 for the
// first free carried slot, and one message tells the player.
TEST(Usability, UnusableWornItemsGoToTheCarriedSlots)
{
    ItemWorld world;
    Standard(world);
    PCRecord* pPC = world.Member(2, u"Cy");
    world.Item(50, 8, 25, u"Heavy Helm").AttributeRequirement[0] = {0, 90};
    pPC->EquippedItem[0] = ItemWorld::NewItem(50);
    UnequipUnusableItems(pPC);
    EXPECT_TRUE(PCItemIsEmpty(pPC->EquippedItem[0]));
    EXPECT_EQ(No(pPC->CarriedItem[0]), 50);
    ASSERT_EQ(world.services.characterMessages.size(), 1u);
    // Sixteen characters reach just past the names into the first letter of the reason, so the
    // rest of the wording can change without failing here.
    EXPECT_EQ(world.services.characterMessages[0].text.substr(0, 16), u"Cy: Heavy Helm n");
}

// Every carried slot taken, the party inventory full, and nothing can be
// dropped: an item has nowhere to go.
void FillEverything(ItemWorld&, PCRecord* pPC)
{
    for (PCItem& carried : pPC->CarriedItem)
        carried = ItemWorld::NewItem(SWORD);
    for (UINT32 i = 0; i < MAX_PARTY_ITEM_SLOTS; ++i)
        gStatus.PartyItem[i] = ItemWorld::NewItem(SWORD);
    // Writing the entries directly does not raise the count, and the inventory is full by its
    // count, so it is set by hand.
    gStatus.uiPartyItemCount = MAX_PARTY_ITEM_SLOTS;
}

// UnequipUnusableItems tries to find a new place before giving up the old one: with no place left
// the helm remains in slot 0 rather than being lost, and the party count does not move.
TEST(Usability, AnUnusableItemWithNowhereToGoStaysWorn)
{
    ItemWorld world;
    Standard(world);
    PCRecord* pPC = world.Member(2, u"Cy");
    world.Item(50, 8, 25, u"Heavy Helm").AttributeRequirement[0] = {0, 90};
    pPC->EquippedItem[0] = ItemWorld::NewItem(50);
    FillEverything(world, pPC);
    UnequipUnusableItems(pPC);
    EXPECT_EQ(No(pPC->EquippedItem[0]), 50);
    // The unary plus hands EXPECT_EQ a plain copy of the value rather than a reference to the
    // field.
    EXPECT_EQ(+gStatus.uiPartyItemCount, MAX_PARTY_ITEM_SLOTS);
    // Nor is there ground for it: no free spot is found in front of the party.
}

TEST(Usability, AnUnusableItemWithNowhereElseGoesToTheGround)
{
    GTEST_SKIP() << "waits for the world items";
}

// A gadget that cannot be placed is not announced and not lost for good. The same call simply
// succeeds later, once carried slot 3 is free, so it may be repeated at any level.
TEST(Gadget, AFirstGadgetWithNowhereToGoComesLater)
{
    ItemWorld world;
    Standard(world);
    PCRecord* pPC = world.Member(2);
    pPC->uiProfessionLevel[PROFESSION_GADGETEER] = 1;
    FillEverything(world, pPC);
    const size_t uiMessages = world.services.characterMessages.size();
    UpgradeGadgetItem(pPC);
    EXPECT_EQ(world.services.characterMessages.size(), uiMessages) << "nothing was given";

    ClearPCItemRecord(&pPC->CarriedItem[3]);
    UpgradeGadgetItem(pPC);
    EXPECT_EQ(No(pPC->CarriedItem[3]), GADGET_1);
}

// The first call at level 1 gives an identified gadget 599. Later calls change the number of the
// gadget already carried, and just upwards.
TEST(Gadget, GradeFollowsTheProfessionLevel)
{
    ItemWorld world;
    Standard(world);
    PCRecord* pPC = world.Member(2);
    pPC->uiProfessionLevel[PROFESSION_GADGETEER] = 1;
    UpgradeGadgetItem(pPC);
    ASSERT_EQ(No(pPC->CarriedItem[0]), GADGET_1);
    EXPECT_EQ(pPC->CarriedItem[0].fIdentified, 1);

    // 603 is more than level 2 earns, so the next call has to leave it alone.
    pPC->CarriedItem[0].iItemNo = 603;
    pPC->CarriedItem[0].ubCharges = 4;
    pPC->uiProfessionLevel[PROFESSION_GADGETEER] = 2;
    UpgradeGadgetItem(pPC);
    EXPECT_EQ(No(pPC->CarriedItem[0]), 603);
    // Level 14 earns 605, above the 603 held. The number changes within the same record, which is
    // why the 4 charges survive.
    pPC->uiProfessionLevel[PROFESSION_GADGETEER] = 14;
    UpgradeGadgetItem(pPC);
    EXPECT_EQ(No(pPC->CarriedItem[0]), 605);
    EXPECT_EQ(pPC->CarriedItem[0].ubCharges, 4);
    pPC->uiProfessionLevel[PROFESSION_GADGETEER] = 5;
    UpgradeGadgetItem(pPC); // never downgraded
    EXPECT_EQ(No(pPC->CarriedItem[0]), 605);
}
// SetupCharAttackHands rebuilds both hand records from slots 6 and 7 and returns whether at least
// one hand can attack. A shield or ammunition in slot 7 does not attack, and a bow needs its
// arrows, but two empty hands both strike.
TEST(AttackHands, SetUpAgainFromTheItemsInTheHands)
{
    ItemWorld world;
    Standard(world);
    world.Item(BOW, 3, 11, u"Bow").bSkill = 7;
    PCRecord* pPC = world.Member(2);
    struct Case
    {
        INT32 iFirst, iSecond; // items put straight into slots 6 and 7 (-1 none)
        bool fFirstAttacks, fSecondAttacks;
    } cases[] = {
        {SWORD, SHIELD, true, false},
        {BOW, ARROWS, true, false},
        {BOW, -1, false, false}, // a bow without arrows cannot shoot
        {-1, -1, true, true},    // both empty hands strike
    };
    for (const Case& c : cases)
    {
        // Slots filled without the slot-change follow-up leave stale hands.
        pPC->Hand[0].uiHolds = pPC->Hand[1].uiHolds = HOLDS_SHIELD;
        // Both flags start as the opposite of what the first hand should end with, so a call that
        // left the records alone would fail.
        pPC->Hand[0].fCanAttack = pPC->Hand[1].fCanAttack = UINT8(c.fFirstAttacks ? 0 : 1);
        pPC->EquippedItem[6] = c.iFirst < 0 ? PCItem{} : ItemWorld::NewItem(UINT32(c.iFirst), 20);
        pPC->EquippedItem[7] = c.iSecond < 0 ? PCItem{} : ItemWorld::NewItem(UINT32(c.iSecond), 20);
        // The empty state is set by ClearPCItemRecord, not by the blank PCItem assigned above.
        if (c.iFirst < 0)
            ClearPCItemRecord(&pPC->EquippedItem[6]);
        if (c.iSecond < 0)
            ClearPCItemRecord(&pPC->EquippedItem[7]);
        EXPECT_EQ(SetupCharAttackHands(2), c.fFirstAttacks || c.fSecondAttacks) << c.iFirst;
        EXPECT_EQ(Val(pPC->Hand[0].fCanAttack) != 0, c.fFirstAttacks) << c.iFirst;
        EXPECT_EQ(Val(pPC->Hand[1].fCanAttack) != 0, c.fSecondAttacks) << c.iFirst;
        EXPECT_EQ(Val(pPC->Hand[0].uiHolds), c.iFirst < 0 ? HOLDS_NOTHING : HOLDS_WEAPON);
    }
    EXPECT_FALSE(SetupCharAttackHands(5)) << "an empty slot";
}

// Readying is refused in combat while the round allows no changes or while the character is
// mid-swing. Out of combat the round is not asked: the first case has fAllows false and still
// succeeds.
TEST(AttackHands, ReadyCommandsWaitForTheRoundAndTheSwing)
{
    ItemWorld world;
    Standard(world);
    auto texts = itemtest::DefaultTexts();
    texts[503] = u"%s is swinging";
    world.SetTexts(texts);
    world.Member(2, u"Ann");
    world.Member(3, u"Bo");
    bool fAllows = true;
    INT32 iSwinging = -1;
    // Both fakes capture the local variables by reference, so each case steers them by assigning
    // fAllows and iSwinging, without installing them again.
    world.services.fakes.combat.onCombatAllowsChanges = [&] { return fAllows; };
    world.services.fakes.combat.onCharAttackingNow = [&](INT32 iSlot)
    { return iSlot == iSwinging; };
    struct Case
    {
        bool fCombat, fAllows;
        INT32 iSwinging;
        bool fReadied;
        const char16_t* wzMessage; // nullptr: none
    } cases[] = {
        {false, false, -1, true, nullptr},
        {true, true, -1, true, nullptr},
        {true, false, -1, false, u"Not now"},
        {true, true, 2, false, u"Ann is swinging"},
    };
    for (const Case& c : cases)
    {
        gXStatus.fCombatMode = c.fCombat ? 1 : 0;
        fAllows = c.fAllows;
        iSwinging = c.iSwinging;
        // The target flag is set and the hand disabled before each call: success must reverse
        // both, and a refusal must leave both as they are.
        gStatus.XChar[2].ubTargetFlag = 1;
        gStatus.Char[2].Hand[0].fCanAttack = 0;
        world.services.messageBoxLines.clear();
        ReadyCharacterHands(2, true);
        EXPECT_EQ(Val(gStatus.Char[2].Hand[0].fCanAttack) != 0, c.fReadied) << c.iSwinging;
        EXPECT_EQ(Val(gStatus.XChar[2].ubTargetFlag) == 0, c.fReadied);
        if (c.wzMessage == nullptr)
            EXPECT_TRUE(world.services.messageBoxLines.empty());
        else
            EXPECT_EQ(world.services.messageBoxLines, std::vector<std::u16string>{c.wzMessage});
    }

    // The party's command readies everyone but the swinging member, quietly,
    // and says so once; while the round takes no changes it only refuses.
    gXStatus.fCombatMode = 1;
    fAllows = true;
    // Now Bo in slot 3 is swinging, so Ann alone is readied.
    iSwinging = 3;
    gStatus.Char[2].Hand[0].fCanAttack = gStatus.Char[3].Hand[0].fCanAttack = 0;
    world.services.messageBoxLines.clear();
    ReadyPartyHands();
    EXPECT_NE(Val(gStatus.Char[2].Hand[0].fCanAttack), 0);
    EXPECT_EQ(Val(gStatus.Char[3].Hand[0].fCanAttack), 0);
    EXPECT_EQ(world.services.messageBoxLines, std::vector<std::u16string>{u"All swapped"});
    fAllows = false;
    gStatus.Char[2].Hand[0].fCanAttack = 0;
    world.services.messageBoxLines.clear();
    ReadyPartyHands();
    EXPECT_EQ(Val(gStatus.Char[2].Hand[0].fCanAttack), 0);
    EXPECT_EQ(world.services.messageBoxLines, std::vector<std::u16string>{u"Not now"});
    // gXStatus is a global that outlives this function, so combat mode is switched off again.
    gXStatus.fCombatMode = 0;
}
} // namespace
