/*
 * Tests how items travel between the party inventory, a character's worn and carried slots and the
 * cursor, and how they are searched, counted and removed; party gold is covered at the end. Each
 * test builds an ItemWorld, and the item tests fill its table through Standard. Many of the calls
 * take a pointer to the caller's record, empty it when the item has found a place and leave it
 * filled when it has not, so the tests check the source as well as the target. The inventory is
 * the array gStatus.PartyItem with uiPartyItemCount used entries at its start, and it holds no
 * gaps.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ItemTestSupport.h"
#include "PlayedSounds.h"
#include "fixtures/Fixtures.h"
#include "game/PCItem.h"

using itemtest::ItemWorld;
using itemtest::No;
using itemtest::Val;

namespace
{
constexpr UINT32 SWORD = 1;
constexpr UINT32 ARROW = 2;
constexpr UINT32 HELM = 3;
constexpr UINT32 WAND = 4;
constexpr UINT32 RELIC = 5; // may not be dropped

// Fills the item table; the arguments are number, type, subtype and name, with the stack limit
// last for stackable items. The types and values also decide the order expected from
// SortPartyInventory, so they cannot be changed freely.
void Standard(ItemWorld& world)
{
    world.Item(SWORD, 0, 1, u"Sword").iValue = 50;
    world.Stackable(ARROW, 4, 22, u"Arrow", 99).iValue = 1;
    ItemDBRecord& helm = world.Item(HELM, 8, 25, u"Helm");
    helm.fCursed = 1;
    helm.iValue = 20;
    ItemDBRecord& wand = world.Item(WAND, 15, 18, u"Wand");
    wand.ubMultiKind = MULTI_CHARGED;
    world.Item(RELIC, 15, 35, u"Relic").ubFlags = ITEM_FLAG_KEEP;
}

// Lists the item numbers of the used entries in order. Comparing the whole list checks count,
// order and contents at once.
std::vector<INT32> InventoryNumbers()
{
    std::vector<INT32> numbers;
    for (UINT32 i = 0; i < gStatus.uiPartyItemCount; ++i)
    {
        numbers.push_back(No(gStatus.PartyItem[i]));
    }
    return numbers;
}

// Builds swords that can be told apart by ubCharges. That field has 8 bits, so the mark repeats
// after 256 entries: entry 498 carries 498 - 256 = 242.
std::vector<PCItem> NumberedInventory(UINT32 uiCount)
{
    std::vector<PCItem> items;
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        PCItem item = ItemWorld::NewItem(SWORD);
        item.ubCharges = UINT8(i); // tells the entries apart
        items.push_back(item);
    }
    return items;
}

// Entries behind the removed one move down by one place: after removing entry 3, place 3 holds old
// entry 4 and place 8 holds old entry 9. The freed last record is emptied too, not just left out
// of the count.
TEST(PartyInventory, RemovingAnEntryClosesTheGap)
{
    ItemWorld world;
    Standard(world);
    ItemWorld::Inventory(NumberedInventory(10));
    RemovePartyInventoryAt(3);
    ASSERT_EQ(Val(gStatus.uiPartyItemCount), 9u);
    for (UINT32 i = 0; i < 9; ++i)
    {
        EXPECT_EQ(gStatus.PartyItem[i].ubCharges, i < 3 ? i : i + 1) << i;
    }
    EXPECT_TRUE(PCItemIsEmpty(gStatus.PartyItem[9]));
    RemovePartyInventoryAt(9); // beyond the used part: ignored
    EXPECT_EQ(Val(gStatus.uiPartyItemCount), 9u);
}

// Starts with 499 entries, so one more fits. The helm takes place 0, old entry 0 moves to 1 and
// old entry 498 to 499. Pointers or indexes into the inventory taken before such a call therefore
// mean other items afterwards.
TEST(PartyInventory, NewItemGoesToTheFrontAndTheRestMoveUp)
{
    ItemWorld world;
    Standard(world);
    ItemWorld::Inventory(NumberedInventory(499));
    PCItem helm = ItemWorld::NewItem(HELM);
    ASSERT_TRUE(AddItemToPartyInventory(&helm, true, false));
    EXPECT_TRUE(PCItemIsEmpty(helm));
    EXPECT_EQ(Val(gStatus.uiPartyItemCount), 500u);
    EXPECT_EQ(No(gStatus.PartyItem[0]), INT32(HELM));
    EXPECT_EQ(gStatus.PartyItem[1].ubCharges, 0);
    EXPECT_EQ(gStatus.PartyItem[499].ubCharges, UINT8(498));
    ASSERT_EQ(world.services.messageBoxLines.size(), 1u);
    EXPECT_EQ(world.services.messageBoxLines[0], u"Helm to party");

    // With 500 entries the inventory is full: the call fails and the item stays in the caller's
    // record.
    PCItem another = ItemWorld::NewItem(HELM);
    EXPECT_FALSE(AddItemToPartyInventory(&another, false, false));
    EXPECT_EQ(No(another), INT32(HELM));
}

// Seven arrows meet a stack of 95: four fill it to 99 and the remaining three become a new entry
// at the front.
TEST(PartyInventory, StackableItemsFillExistingStacksFirst)
{
    ItemWorld world;
    Standard(world);
    ItemWorld::Inventory({ItemWorld::NewItem(SWORD), ItemWorld::NewItem(ARROW, 95)});
    PCItem arrows = ItemWorld::NewItem(ARROW, 7);
    ASSERT_TRUE(AddItemToPartyInventory(&arrows, false, false));
    EXPECT_EQ(InventoryNumbers(), (std::vector<INT32>{INT32(ARROW), INT32(SWORD), INT32(ARROW)}));
    EXPECT_EQ(gStatus.PartyItem[0].ubCount, 3);
    EXPECT_EQ(gStatus.PartyItem[2].ubCount, 99);

    // The full stack of 99 is passed over and the front stack grows from 3 to 8, so the entry
    // count stays at 3.
    PCItem more = ItemWorld::NewItem(ARROW, 5);
    ASSERT_TRUE(AddItemToPartyInventory(&more, false, false));
    EXPECT_EQ(gStatus.PartyItem[0].ubCount, 8);
    EXPECT_EQ(Val(gStatus.uiPartyItemCount), 3u);
    // The last argument true turns stacking off, so even a single arrow gets an entry of its own.
    PCItem unstacked = ItemWorld::NewItem(ARROW, 1);
    ASSERT_TRUE(AddItemToPartyInventory(&unstacked, false, true));
    EXPECT_EQ(Val(gStatus.uiPartyItemCount), 4u);
}

// A false result does not mean that nothing happened. Of five arrows two go into the stack of 97,
// and the other three stay with the caller, since no new entry can be opened. The caller must go
// on with the reduced count.
TEST(PartyInventory, FullInventoryKeepsTheRemainderOfAPartialStack)
{
    ItemWorld world;
    Standard(world);
    std::vector<PCItem> items = NumberedInventory(499);
    items.push_back(ItemWorld::NewItem(ARROW, 97));
    ItemWorld::Inventory(items);
    PCItem arrows = ItemWorld::NewItem(ARROW, 5);
    EXPECT_FALSE(AddItemToPartyInventory(&arrows, false, false));
    EXPECT_EQ(arrows.ubCount, 3);
    EXPECT_EQ(gStatus.PartyItem[499].ubCount, 99);
}

// Entries from the index on move up to make room. An index past the end is brought back to the
// end: with four entries, 400 becomes 4.
TEST(PartyInventory, InsertAtAnIndex)
{
    ItemWorld world;
    Standard(world);
    ItemWorld::Inventory(NumberedInventory(3));
    PCItem helm = ItemWorld::NewItem(HELM);
    ASSERT_TRUE(InsertPartyInventoryAt(&helm, 1));
    EXPECT_EQ(InventoryNumbers(),
              (std::vector<INT32>{INT32(SWORD), INT32(HELM), INT32(SWORD), INT32(SWORD)}));
    PCItem late = ItemWorld::NewItem(WAND);
    ASSERT_TRUE(InsertPartyInventoryAt(&late, 400)); // no hole: goes to the end
    EXPECT_EQ(No(gStatus.PartyItem[4]), INT32(WAND));
    EXPECT_EQ(Val(gStatus.uiPartyItemCount), 5u);
}

// The keys apply in turn: type, then subtype, then identified before unidentified, then the higher
// value first. The sword of value 90 leads the one of 50, the unidentified sword follows both, and
// the arrow (type 4) and the helm (type 8) come last.
TEST(PartyInventory, SortOrdersByTypeSubtypeIdentifiedAndValue)
{
    ItemWorld world;
    Standard(world);
    world.Item(6, 0, 1, u"Fine Sword").iValue = 90;
    // The third argument false makes this sword unidentified; its twin in the list differs in that
    // alone, which shows where this key ranks.
    PCItem unidentified = ItemWorld::NewItem(SWORD, 0, false);
    ItemWorld::Inventory({ItemWorld::NewItem(HELM), unidentified, ItemWorld::NewItem(SWORD),
                          ItemWorld::NewItem(ARROW, 3), ItemWorld::NewItem(6)});
    SortPartyInventory();
    EXPECT_EQ(InventoryNumbers(),
              (std::vector<INT32>{6, INT32(SWORD), INT32(SWORD), INT32(ARROW), INT32(HELM)}));
    EXPECT_EQ(gStatus.PartyItem[1].fIdentified, 1);
    EXPECT_EQ(gStatus.PartyItem[2].fIdentified, 0);
}

// Lifting a curse lasts for one move. The flag fCurseLifted is reset in the target while
// fCurseKnown is kept, so the helm binds again when worn, but the player still knows about it.
TEST(ItemMoves, MoveClearsALiftedCurseAndEmptiesTheSource)
{
    ItemWorld world;
    Standard(world);
    PCRecord* pPC = world.Member(2);
    pPC->CarriedItem[0] = ItemWorld::NewItem(HELM);
    pPC->CarriedItem[0].fCurseLifted = 1;
    pPC->CarriedItem[0].fCurseKnown = 1;
    MovePCItem(&pPC->EquippedItem[0], &pPC->CarriedItem[0], pPC, true);
    EXPECT_EQ(No(pPC->EquippedItem[0]), INT32(HELM));
    EXPECT_EQ(pPC->EquippedItem[0].fCurseLifted, 0);
    EXPECT_EQ(pPC->EquippedItem[0].fCurseKnown, 1);
    EXPECT_TRUE(PCItemIsEmpty(pPC->CarriedItem[0]));
}

// MovePCItem notices when the cursor is its target or source. Picking up stores the owner's slot,
// the kind of slot and the index, here 4, carried and 5; putting down resets the owner to -1 and
// the kind to none.
TEST(ItemMoves, CursorRemembersWhereItsItemCameFrom)
{
    ItemWorld world;
    Standard(world);
    PCRecord* pPC = world.Member(4);
    pPC->CarriedItem[5] = ItemWorld::NewItem(SWORD);
    MovePCItem(&gStatus.CursorItem, &pPC->CarriedItem[5], pPC, true);
    EXPECT_EQ(gStatus.fItemInCursor, 1);
    EXPECT_EQ(gXStatus.iCursorItemSlot, 4);
    EXPECT_EQ(gXStatus.ubCursorItemSlotType, SLOT_TYPE_CARRIED);
    EXPECT_EQ(gXStatus.sCursorItemIndex, 5);
    MovePCItem(&pPC->EquippedItem[6], &gStatus.CursorItem, pPC, true);
    EXPECT_EQ(gStatus.fItemInCursor, 0);
    EXPECT_EQ(gXStatus.iCursorItemSlot, -1);
    EXPECT_EQ(gXStatus.ubCursorItemSlotType, SLOT_TYPE_NONE);
    EXPECT_EQ(No(pPC->EquippedItem[6]), INT32(SWORD));
}

// The target must be empty, as a move would otherwise destroy its item. The assertion comes before
// either record is touched, so both items are still in place after the throw.
TEST(ItemMoves, MoveOntoAFullRecordIsRefused)
{
    ItemWorld world;
    Standard(world);
    fixtures::AssertionsThrow asserts;
    PCRecord* pPC = world.Member(2);
    pPC->CarriedItem[0] = ItemWorld::NewItem(SWORD);
    pPC->CarriedItem[1] = ItemWorld::NewItem(HELM);
    EXPECT_THROW(MovePCItem(&pPC->CarriedItem[0], &pPC->CarriedItem[1], pPC, false),
                 fixtures::AssertionFailure);
    EXPECT_EQ(No(pPC->CarriedItem[0]), INT32(SWORD));
    EXPECT_EQ(No(pPC->CarriedItem[1]), INT32(HELM));
}

// Exchanges two records wherever they are. An inventory entry is replaced where it stands, so the
// wand takes the helm's place 0 and the arrows do not move.
TEST(ItemMoves, SwapExchangesRecordsIncludingInventoryEntries)
{
    ItemWorld world;
    Standard(world);
    PCRecord* pPC = world.Member(2);
    pPC->EquippedItem[6] = ItemWorld::NewItem(SWORD);
    pPC->EquippedItem[8] = ItemWorld::NewItem(WAND);
    SwapPCItems(&pPC->EquippedItem[6], &pPC->EquippedItem[8], pPC, true);
    EXPECT_EQ(No(pPC->EquippedItem[6]), INT32(WAND));
    EXPECT_EQ(No(pPC->EquippedItem[8]), INT32(SWORD));
    // The member's fSwapping mark must be down again once the exchange is over.
    EXPECT_EQ(gXStatus.RPC[2].fSwapping, 0);

    ItemWorld::Inventory({ItemWorld::NewItem(HELM), ItemWorld::NewItem(ARROW, 4)});
    SwapPCItems(&gStatus.PartyItem[0], &pPC->EquippedItem[6], pPC, true);
    EXPECT_EQ(InventoryNumbers(), (std::vector<INT32>{INT32(WAND), INT32(ARROW)}));
    EXPECT_EQ(No(pPC->EquippedItem[6]), INT32(HELM));

    // Carried slot 0 is empty, so this swap amounts to a move and leaves slot 6 empty.
    SwapPCItems(&pPC->CarriedItem[0], &pPC->EquippedItem[6], pPC, true);
    EXPECT_EQ(No(pPC->CarriedItem[0]), INT32(HELM));
    EXPECT_TRUE(PCItemIsEmpty(pPC->EquippedItem[6]));
}

// LocatePCItem turns a record's address into a slot kind and an index, and GetPCItemSlot turns
// them back into the same address. An inventory record past the used count, here entry 1 of 1,
// counts as no place, and so does the cursor.
TEST(ItemMoves, LocateAndGetSlots)
{
    ItemWorld world;
    Standard(world);
    PCRecord* pPC = world.Member(1);
    ItemWorld::Inventory({ItemWorld::NewItem(HELM)});
    struct Case
    {
        PCItem* pItem;
        UINT8 ubType;
        INT16 sIndex;
    } cases[] = {{&pPC->CarriedItem[7], SLOT_TYPE_CARRIED, 7},
                 {&pPC->EquippedItem[11], SLOT_TYPE_EQUIPPED, 11},
                 {&gStatus.PartyItem[0], SLOT_TYPE_PARTY, 0},
                 {&gStatus.PartyItem[1], SLOT_TYPE_NONE, -1},
                 {&gStatus.CursorItem, SLOT_TYPE_NONE, -1}};
    for (const Case& c : cases)
    {
        UINT8 ubType = 0;
        INT16 sIndex = 0;
        LocatePCItem(1, c.pItem, &ubType, &sIndex);
        EXPECT_EQ(ubType, c.ubType);
        EXPECT_EQ(sIndex, c.sIndex);
        if (c.ubType != SLOT_TYPE_NONE)
        {
            EXPECT_EQ(GetPCItemSlot(1, c.ubType, c.sIndex), c.pItem);
        }
    }
    fixtures::AssertionsThrow asserts;
    // Bad arguments end in an assertion instead of a stray pointer: carried index 8 is one past
    // the last that is accepted, and 3 is no slot kind this call knows.
    EXPECT_THROW(GetPCItemSlot(1, SLOT_TYPE_CARRIED, 8), fixtures::AssertionFailure);
    EXPECT_THROW(GetPCItemSlot(1, 3, 0), fixtures::AssertionFailure);
}

// Stacks are topped up first, worn ones included. One of the four arrows brings the worn stack
// from 98 to 99, and three go to carried slot 1, as slot 0 is taken. The message names all four,
// so the count is the one from before the stacking.
TEST(GiveToCharacter, StacksThenFillsTheFirstEmptyCarriedSlot)
{
    ItemWorld world;
    Standard(world);
    PCRecord* pPC = world.Member(3, u"Bo");
    pPC->EquippedItem[9] = ItemWorld::NewItem(ARROW, 98);
    pPC->CarriedItem[0] = ItemWorld::NewItem(SWORD);
    PCItem arrows = ItemWorld::NewItem(ARROW, 4);
    ASSERT_TRUE(GiveItemToPC(pPC, &arrows, false, true, false));
    EXPECT_EQ(pPC->EquippedItem[9].ubCount, 99);
    EXPECT_EQ(No(pPC->CarriedItem[1]), INT32(ARROW));
    EXPECT_EQ(pPC->CarriedItem[1].ubCount, 3);
    ASSERT_EQ(world.services.characterMessages.size(), 1u);
    EXPECT_EQ(world.services.characterMessages[0].iSlot, 3);
    EXPECT_EQ(world.services.characterMessages[0].text, u"Arrow (4) taken");
}

TEST(GiveToCharacter, NoEmptyCarriedSlotFails)
{
    ItemWorld world;
    Standard(world);
    PCRecord* pPC = world.Member(3);
    for (PCItem& item : pPC->CarriedItem)
    {
        item = ItemWorld::NewItem(SWORD);
    }
    // The array is longer than the number of slots a character may use. The entries past
    // MAX_CARRY_ITEM_SLOTS are emptied on purpose: the gift must fail although empty records
    // follow the usable ones.
    for (UINT32 i = MAX_CARRY_ITEM_SLOTS; i < 24; ++i)
    {
        ClearPCItemRecord(&pPC->CarriedItem[i]);
    }
    PCItem helm = ItemWorld::NewItem(HELM);
    EXPECT_FALSE(GiveItemToPC(pPC, &helm, false, true, false));
    EXPECT_EQ(No(helm), INT32(HELM));
    // The same helm, still in the caller's record after the failure, now falls through to the
    // party inventory.
    EXPECT_TRUE(GiveItemToPCOrParty(pPC, &helm, false, false, false));
    EXPECT_EQ(InventoryNumbers(), (std::vector<INT32>{INT32(HELM)}));
}

// With the third argument true the item goes straight to its equipment slot, slot 0 for the helm.
// Unlike an item put into a carried slot, a worn one brings no message.
TEST(GiveToCharacter, TryEquipPutsWornItemsIntoTheirSlot)
{
    ItemWorld world;
    Standard(world);
    PCRecord* pPC = world.Member(3);
    PCItem helm = ItemWorld::NewItem(HELM);
    ASSERT_TRUE(GiveItemToPC(pPC, &helm, true, true, false));
    EXPECT_EQ(No(pPC->EquippedItem[0]), INT32(HELM));
    EXPECT_TRUE(world.services.characterMessages.empty());
}

// When the inventory is full, dropping is the way out. The helm finds no spot, and the relic may
// not be dropped at all, which a message box explains. Either way the call returns false and the
// caller still has the item.
TEST(GiveToParty, FullInventoryDropsTheItemUnlessItMustBeKept)
{
    ItemWorld world;
    Standard(world);
    ItemWorld::Inventory(NumberedInventory(500));
    PCItem helm = ItemWorld::NewItem(HELM);
    EXPECT_FALSE(GiveItemToParty(&helm, false));
    // No free spot in front of the party to drop it on: the item stays.
    EXPECT_EQ(No(helm), INT32(HELM));

    PCItem relic = ItemWorld::NewItem(RELIC);
    EXPECT_FALSE(GiveItemToParty(&relic, false));
    EXPECT_EQ(world.services.messageBoxes, (std::vector<std::u16string>{u"Keep it"}));
    EXPECT_EQ(No(relic), INT32(RELIC)); // not lost
}

TEST(GiveToParty, FullInventoryDropsTheItemInFrontOfTheParty)
{
    GTEST_SKIP() << "waits for the world items";
}

// The second argument of PutCursorItemToPC chooses the target: false tries the character's own
// slots, true the party inventory first. Success empties the cursor; failure leaves the item on
// it.
TEST(GiveToParty, CursorItemGoesToACharacterOrTheParty)
{
    ItemWorld world;
    Standard(world);
    PCRecord* pPC = world.Member(2);
    CreateCursorItem(SWORD, true);
    ASSERT_EQ(gStatus.fItemInCursor, 1);
    ASSERT_TRUE(PutCursorItemToPC(2, false));
    EXPECT_EQ(No(pPC->CarriedItem[0]), INT32(SWORD));
    EXPECT_EQ(gStatus.fItemInCursor, 0);

    CreateCursorItem(HELM, true);
    ASSERT_TRUE(PutCursorItemToPC(2, true));
    EXPECT_EQ(InventoryNumbers(), (std::vector<INT32>{INT32(HELM)}));

    pPC->uiHP = 0; // cannot act: only the party inventory, and only when asked first
    CreateCursorItem(WAND, true);
    EXPECT_FALSE(PutCursorItemToPC(2, false));
    EXPECT_EQ(world.services.messageBoxes.back(), u"Cannot take");
    EXPECT_EQ(CursorItemNumber(), INT32(WAND));
}

// The relic is refused because of its keep flag, and the cursor goes on holding it.
TEST(GiveToParty, DropCursorItem)
{
    ItemWorld world;
    Standard(world);
    CreateCursorItem(RELIC, true);
    EXPECT_FALSE(DropCursorItem());
    EXPECT_EQ(CursorItemNumber(), INT32(RELIC));
    // No free spot in front of the party: the cursor keeps it.
    CreateCursorItem(SWORD, true);
    // The sword has replaced the relic on the cursor, so this refusal is due to the ground and not
    // to a keep flag.
    EXPECT_FALSE(DropCursorItem());
    EXPECT_EQ(CursorItemNumber(), INT32(SWORD));
}

// Empties worn and carried slots into the party inventory, but a cursed helm that is worn stays
// on. Each item enters at the front, so the wand ahead of the sword shows that worn slots are
// emptied before carried ones.
TEST(GiveToParty, ReleaseAllLeavesBoundCursedItems)
{
    ItemWorld world;
    Standard(world);
    PCRecord* pPC = world.Member(2);
    pPC->EquippedItem[0] = ItemWorld::NewItem(HELM);
    pPC->EquippedItem[6] = ItemWorld::NewItem(SWORD);
    pPC->CarriedItem[3] = ItemWorld::NewItem(WAND);
    ReleaseAllItemsToParty(pPC);
    EXPECT_EQ(No(pPC->EquippedItem[0]), INT32(HELM));
    EXPECT_TRUE(PCItemIsEmpty(pPC->EquippedItem[6]));
    EXPECT_TRUE(PCItemIsEmpty(pPC->CarriedItem[3]));
    EXPECT_EQ(InventoryNumbers(), (std::vector<INT32>{INT32(WAND), INT32(SWORD)}));
}

// The last argument says whether carried slots count besides the worn ones: 12 + 3 = 15 arrows
// with them, 12 without. Worn slots are searched first, so the first record found is the one in
// slot 9.
TEST(FindAndCount, CountsStacksAsTheirCountAndOthersAsOne)
{
    ItemWorld world;
    Standard(world);
    PCRecord* pPC = world.Member(0);
    pPC->EquippedItem[9] = ItemWorld::NewItem(ARROW, 12);
    pPC->CarriedItem[2] = ItemWorld::NewItem(ARROW, 3);
    pPC->CarriedItem[4] = ItemWorld::NewItem(WAND);
    PCItem* pFirst = nullptr;
    EXPECT_EQ(PCCountItem(pPC, ARROW, &pFirst, true), 15u);
    EXPECT_EQ(pFirst, &pPC->EquippedItem[9]);
    EXPECT_EQ(PCCountItem(pPC, ARROW, nullptr, false), 12u);
    EXPECT_EQ(PCCountItem(pPC, WAND, nullptr, true), 1u);

    // Each wider search includes the narrower one, and the cursor counts in all three: 12 + 2 = 14
    // worn, plus 3 carried makes 17, plus 5 in the inventory makes 22.
    ItemWorld::Inventory({ItemWorld::NewItem(ARROW, 5)});
    CreateCursorItem(ARROW, true);
    gStatus.CursorItem.ubCount = 2;
    EXPECT_EQ(PartyCountItem(ARROW, nullptr, nullptr, PARTY_SEARCH_EQUIPPED), 14u);
    EXPECT_EQ(PartyCountItem(ARROW, nullptr, nullptr, PARTY_SEARCH_CARRIED), 17u);
    EXPECT_EQ(PartyCountItem(ARROW, nullptr, nullptr, PARTY_SEARCH_INVENTORY), 22u);
}

// The search runs through the members in slot order and then the inventory. The start record
// itself is skipped, so passing the last find back in steps through all matches until the call
// returns false.
TEST(FindAndCount, FindContinuesAfterTheStartRecord)
{
    ItemWorld world;
    Standard(world);
    PCRecord* pFirst = world.Member(1);
    PCRecord* pSecond = world.Member(5);
    pFirst->CarriedItem[1] = ItemWorld::NewItem(SWORD);
    pSecond->EquippedItem[6] = ItemWorld::NewItem(SWORD);
    ItemWorld::Inventory({ItemWorld::NewItem(SWORD)});
    PCItem* pFound = nullptr;
    PCRecord* pOwner = nullptr;
    ASSERT_TRUE(PartyFindItem(SWORD, &pFound, &pOwner, PARTY_SEARCH_CARRIED, nullptr));
    EXPECT_EQ(pFound, &pFirst->CarriedItem[1]);
    EXPECT_EQ(pOwner, pFirst);
    ASSERT_TRUE(PartyFindItem(SWORD, &pFound, &pOwner, PARTY_SEARCH_CARRIED, pFound));
    EXPECT_EQ(pFound, &pSecond->EquippedItem[6]);
    EXPECT_FALSE(PartyFindItem(SWORD, &pFound, &pOwner, PARTY_SEARCH_CARRIED, pFound));
    ASSERT_TRUE(
        PartyFindItem(SWORD, &pFound, &pOwner, PARTY_SEARCH_INVENTORY, &pSecond->EquippedItem[6]));
    EXPECT_EQ(pFound, &gStatus.PartyItem[0]);
    // An item in the party inventory belongs to nobody, so the owner is set to null rather than
    // left at the previous one.
    EXPECT_EQ(pOwner, nullptr);
    EXPECT_FALSE(
        PartyFindItem(SWORD, &pFound, nullptr, PARTY_SEARCH_EQUIPPED, &pSecond->EquippedItem[6]));
    // The first member's sword is carried and thus outside an equipped search, so the second
    // member's worn sword is found.
    EXPECT_TRUE(PartyFindItemBySubtype(1, &pFound, &pOwner, PARTY_SEARCH_EQUIPPED));
    EXPECT_EQ(pFound, &pSecond->EquippedItem[6]);
    // With false, carried slots do not count, and the first member has a sword there and nowhere
    // else.
    EXPECT_FALSE(AllPartyHaveItem(SWORD, false));
    EXPECT_TRUE(AllPartyHaveItem(SWORD, true));
}

// Removing one takes the first match, a carried sword, before anything in the inventory. Removing
// all must also cope with entries moving down as it goes: both inventory swords disappear and the
// helm remains. With none left the result is false.
TEST(FindAndCount, RemoveByNumberOneOrAll)
{
    ItemWorld world;
    Standard(world);
    PCRecord* pPC = world.Member(1);
    pPC->CarriedItem[0] = ItemWorld::NewItem(SWORD);
    pPC->CarriedItem[1] = ItemWorld::NewItem(SWORD);
    ItemWorld::Inventory(
        {ItemWorld::NewItem(SWORD), ItemWorld::NewItem(HELM), ItemWorld::NewItem(SWORD)});
    EXPECT_TRUE(PartyRemoveItemByNumber(SWORD, false));
    EXPECT_TRUE(PCItemIsEmpty(pPC->CarriedItem[0]));
    EXPECT_EQ(Val(gStatus.uiPartyItemCount), 3u);
    EXPECT_TRUE(PartyRemoveItemByNumber(SWORD, true));
    EXPECT_TRUE(PCItemIsEmpty(pPC->CarriedItem[1]));
    EXPECT_EQ(InventoryNumbers(), (std::vector<INT32>{INT32(HELM)}));
    EXPECT_FALSE(PartyRemoveItemByNumber(SWORD, true));
}

TEST(PartyGold, AddAnnouncesAndCountsForTheLevel)
{
    ItemWorld world;
    gametest::PlayedSounds sounds({GOLD_SOUND_PATH});
    ASSERT_TRUE(sounds.Started());
    gStatus.uiPartyGold = 200;
    AddPartyGold(55, true);
    EXPECT_EQ(Val(gStatus.uiPartyGold), 255u);
    // The statistic counts the 55 gained, not the new total of 255.
    EXPECT_EQ(Val(gStatus.LevelStats[3].uiGoldGained), 55u);
    EXPECT_EQ(world.services.messageBoxLines, (std::vector<std::u16string>{u"Found 55 gold."}));
    EXPECT_EQ(sounds.PlayCount(GOLD_SOUND_PATH), 1);
    AddPartyGold(1, true); // still playing: not started again
    EXPECT_EQ(sounds.PlayCount(GOLD_SOUND_PATH), 1);
    RemovePartyGold(1);
    gStatus.iCurrentLevel = 47;
    AddPartyGold(5, false);
    EXPECT_EQ(Val(gStatus.uiPartyGold), 260u);
    // Taking 300 from 260 stops at 0; an unsigned subtraction would otherwise wrap to a huge
    // fortune.
    RemovePartyGold(300);
    EXPECT_EQ(Val(gStatus.uiPartyGold), 0u);
}

// Both sums would overflow 32 bits: 0xFFFFFF00 + 0x200 would wrap to 0x100, and the statistic to
// 0x1F0. Each is held at 0xFFFFFFFF on its own, and adding to a full purse leaves it there.
TEST(PartyGold, GoldAndItsStatisticStopAtTheTopInsteadOfWrapping)
{
    ItemWorld world;
    gStatus.iCurrentLevel = 3;
    gStatus.uiPartyGold = 0xFFFFFF00u;
    gStatus.LevelStats[3].uiGoldGained = 0xFFFFFFF0u;
    AddPartyGold(0x200, false);
    EXPECT_EQ(Val(gStatus.uiPartyGold), 0xFFFFFFFFu);
    EXPECT_EQ(Val(gStatus.LevelStats[3].uiGoldGained), 0xFFFFFFFFu);
    AddPartyGold(1, false);
    EXPECT_EQ(Val(gStatus.uiPartyGold), 0xFFFFFFFFu);
}
} // namespace
