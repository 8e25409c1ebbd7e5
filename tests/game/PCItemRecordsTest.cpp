/*
 * Tests of item records and what is derived from them: the byte layout, names, captions, value and
 * weight, type comparisons, the cursor item and the creation of new items. Each test that touches
 * items builds its own ItemWorld, fills the item database by number and then makes PCItem values
 * that refer to those numbers. Names, values and types are therefore looked up through gpItemDB,
 * while counts, charges and the identified flag sit in the item itself. The cursor tests also set
 * gStatus and gXStatus directly.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "ItemTestSupport.h"
#include "fixtures/Fixtures.h"
#include "game/PCItem.h"

using itemtest::ItemWorld;

namespace
{
// Pins byte offsets in both records at compile time, so inserting, resizing or reordering a field
// ahead of one of these stops the build instead of shifting data silently.
static_assert(offsetof(PCItem, ubCount) == 4);
static_assert(offsetof(PCItem, fIdentified) == 6);
static_assert(offsetof(PCItem, ubReactionFlags) == 9);
static_assert(offsetof(PCItem, fCurseKnown) == 11);
static_assert(offsetof(ItemDBRecord, ubUseType) == 66);
static_assert(offsetof(ItemDBRecord, ubSpellNumber) == 99);
static_assert(offsetof(ItemDBRecord, ubComplexity) == 133);
static_assert(offsetof(ItemDBRecord, fCursed) == 140);
static_assert(offsetof(ItemDBRecord, bMergeSkill) == 201);
static_assert(offsetof(ItemDBRecord, bMissileType) == 204);

TEST(ItemNames, IdentifiedNameWithAndWithoutCount)
{
    ItemWorld world;
    world.Stackable(1, 4, 22, u"Elven Arrow", 99);
    struct Case
    {
        UINT8 ubCount;
        bool fWithCount;
        const char16_t* wzExpected;
    } cases[] = {{1, true, u"Elven Arrow"},
                 {2, true, u"Elven Arrow (2)"},
                 {2, false, u"Elven Arrow"},
                 {0, true, u"Elven Arrow"}};
    // The count appears only when it is asked for and is above 1, so a count of 0 reads just like
    // a single arrow.
    for (const Case& c : cases)
    {
        PCItem item = ItemWorld::NewItem(1, c.ubCount);
        EXPECT_EQ(std::u16string(ItemDisplayName(&item, c.fWithCount)), c.wzExpected)
            << int(c.ubCount);
    }
}

// Comparing the pointers, not just the text, shows that two unidentified items of subtype 1 get
// the very same stored string. Setting fIdentified on the item is enough to switch the lookup to
// the record's own name.
TEST(ItemNames, UnidentifiedNameComesFromTheSubtypeAndIsShared)
{
    ItemWorld world;
    world.Item(1, 0, 1, u"Vorpal Blade");
    world.Item(2, 0, 1, u"Plain Blade");
    PCItem first = ItemWorld::NewItem(1, 0, false);
    PCItem second = ItemWorld::NewItem(2, 0, false);
    const char16_t* pFirst = ItemNameRecord(&first);
    EXPECT_EQ(std::u16string(pFirst), u"Unknown sword");
    EXPECT_EQ(ItemNameRecord(&second), pFirst);
    EXPECT_EQ(std::u16string(ItemDisplayName(&second, true)), u"Unknown sword");
    first.fIdentified = 1;
    EXPECT_EQ(std::u16string(ItemNameRecord(&first)), u"Vorpal Blade");
}

TEST(ItemNames, FullLengthStoredNameIsCutNotOverrun)
{
    ItemWorld world;
    ItemDBRecord& record = world.Stackable(1, 4, 22, u"", 99);
    const std::u16string full(ITEM_NAME_LENGTH, u'x');
    // A raw copy fills the whole name field with x. The name must then be cut at 30 characters,
    // and the count suffix still has to follow it.
    std::memcpy(record.zName, full.data(), sizeof(record.zName));
    PCItem item = ItemWorld::NewItem(1, 12);
    const std::u16string name = ItemDisplayName(&item, true);
    EXPECT_EQ(name, std::u16string(30, u'x') + u" (12)");
}

TEST(ItemNames, SubtypeCaptionsAndModels)
{
    struct Case
    {
        UINT32 uiSubtype;
        UINT32 uiText;
    } cases[] = {{0, 1114},   {118, 1232}, {119, 1113}, {120, 1233}, {124, 1237}, {125, 1195},
                 {126, 1135}, {127, 1113}, {128, 1132}, {129, 1217}, {130, 1238}, {146, 1254}};
    // Captions mostly keep a fixed distance from the subtype, but the distance changes along the
    // range: 0 and 118 lie 1114 below their text, 120 and 124 lie 1113 below, 130 and 146 lie 1108
    // below. Subtypes 119 and 125 to 129 break the pattern, and 119 and 127 share text 1113.
    for (const Case& c : cases)
    {
        EXPECT_EQ(ItemSubtypeCaptionText(c.uiSubtype), c.uiText) << c.uiSubtype;
    }
    EXPECT_STREQ(ItemSubtypeModelName(0), "Dagger");
    EXPECT_STREQ(ItemSubtypeModelName(144), "rocketlauncher");
    // Subtype 146 has a caption but no model, and 147 has none either; both answer with an empty
    // string, not a null pointer.
    EXPECT_STREQ(ItemSubtypeModelName(146), "");
    EXPECT_STREQ(ItemSubtypeModelName(147), "");
}

TEST(ItemValues, ValueAndWeightOfStacks)
{
    ItemWorld world;
    world.Stackable(1, 4, 22, u"Arrow", 99).iValue = 5;
    world.Stackable(2, 16, 32, u"Potion", 10).iValue = 10;
    ItemDBRecord& wand = world.Item(3, 15, 18, u"Wand");
    wand.ubMultiKind = MULTI_CHARGED;
    wand.iValue = 100;
    wand.usWeight = 7;
    // Item 1 is set up a second time to give it a weight, so its value is assigned again
    // afterwards.
    world.Stackable(1, 4, 22, u"Arrow", 99).usWeight = 2;
    gpItemDB[1].iValue = 5;

    PCItem arrows = ItemWorld::NewItem(1, 30);
    PCItem potions = ItemWorld::NewItem(2, 4);
    PCItem wandItem = ItemWorld::NewItem(3);
    wandItem.ubCharges = 5;
    // A type 4 stack is not priced per piece: 30 arrows of value 5 come to 6, not 150. Potions do
    // multiply, 4 x 10 = 40, and the wand keeps its 100 whatever its charges.
    EXPECT_EQ(ItemStackValue(&arrows), 6);
    EXPECT_EQ(ItemStackValue(&potions), 40);
    EXPECT_EQ(ItemStackValue(&wandItem), 100);
    // The wand has a count of 0 yet weighs its full 7, so a zero count must not multiply the
    // weight away. The arrows give 30 x 2 = 60, and a null item or BAD_INDEX weighs nothing.
    EXPECT_EQ(ItemStackWeight(&wandItem), 7u);
    EXPECT_EQ(ItemStackWeight(&arrows), 60u);
    EXPECT_EQ(ItemUnitWeight(nullptr), 0u);
    PCItem empty = ItemWorld::NewItem(0);
    empty.iItemNo = BAD_INDEX;
    EXPECT_EQ(ItemStackWeight(&empty), 0u);
}

TEST(ItemValues, TypeAndSubtypeComparisons)
{
    ItemWorld world;
    world.Item(1, 0, 1, u"Sword");
    world.Item(2, 0, 14, u"Great Sword");
    world.Item(3, 5, 24, u"Shield");
    PCItem a = ItemWorld::NewItem(1), b = ItemWorld::NewItem(2), c = ItemWorld::NewItem(3);
    EXPECT_TRUE(ItemsSameType(&a, &b));
    EXPECT_FALSE(ItemsSameType(&a, &c));
    EXPECT_FALSE(ItemsSameSubtype(&a, &b));
    // ItemType answers 0 for null, which is also the type of the swords. ItemsSameType must
    // therefore reject null itself; comparing the two type numbers alone would call them equal.
    EXPECT_FALSE(ItemsSameType(&a, nullptr));
    EXPECT_EQ(ItemType(nullptr), 0);
    EXPECT_EQ(ItemSubtype(&b), 14);
}

TEST(ItemCursor, CursorItemNumberFollowsTheFlag)
{
    ItemWorld world;
    world.Item(1, 0, 1, u"Sword");
    // The record is filled while the flag is still 0, so the -1 shows that a leftover record does
    // not count as a held item.
    gStatus.CursorItem = ItemWorld::NewItem(1);
    gStatus.fItemInCursor = 0;
    EXPECT_EQ(CursorItemNumber(), -1);
    gStatus.fItemInCursor = 1;
    EXPECT_EQ(CursorItemNumber(), 1);
}

TEST(NewItems, AmountsFromTheCountDice)
{
    ItemWorld world;
    ItemDBRecord& arrows = world.Stackable(1, 4, 22, u"Arrow", 99);
    // The dice read as a fixed part, a number of dice and their sides. {19, 1, 1} can only give 19
    // + 1 = 20, so the rolled and the maximum amount agree; {0, 1, 6} gives 1 to 6.
    arrows.CountDice = {19, 1, 1};
    ItemDBRecord& wand = world.Item(2, 15, 18, u"Wand");
    wand.ubMultiKind = MULTI_CHARGED;
    wand.CountDice = {0, 1, 6};
    world.Item(3, 0, 1, u"Sword").ubFlags = ITEM_FLAG_ALWAYS_IDENTIFIED;

    PCItem item;
    for (bool fMaximum : {false, true})
    {
        InitNewItem(&item, 1, fMaximum, false, false);
        EXPECT_EQ(item.ubCount, 20);
        EXPECT_EQ(item.ubCharges, 0);
    }
    InitNewItem(&item, 2, true, false, true);
    EXPECT_EQ(item.ubCharges, 6);
    EXPECT_EQ(item.ubCount, 0);
    EXPECT_EQ(item.fCurseKnown, 1);
    // Both scripted values must land within 1 to 6, so a wand never starts empty or above its
    // maximum.
    for (INT32 iRoll : {0, 5})
    {
        fixtures::ScriptedRandom random({iRoll});
        InitNewItem(&item, 2, false, false, false);
        EXPECT_GE(item.ubCharges, 1);
        EXPECT_LE(item.ubCharges, 6);
    }
    InitNewItem(&item, 3, false, false, false);
    EXPECT_EQ(item.fIdentified, 1);
    EXPECT_EQ(item.fSpellKnown + item.fExamined + item.ubReactionFlags + item.fCurseLifted, 0);
}

TEST(NewItems, RefusesAnItemOutsideTheDatabase)
{
    ItemWorld world;
    world.Item(1, 0, 1, u"Sword");
    fixtures::AssertionsThrow asserts;
    PCItem item = ItemWorld::NewItem(1);
    // The database ends at item 1, so item 2 is the first number out of range. AssertionsThrow
    // turns the failed assertion into an exception, and the item still being number 1 afterwards
    // shows that the check comes before any write.
    try
    {
        InitNewItem(&item, 2, false, false, false);
        FAIL() << "no assertion";
    }
    catch (const fixtures::AssertionFailure& failure)
    {
        EXPECT_EQ(failure.expression, "uiItemNo < gXStatus.uiItemsInDatabase");
    }
    EXPECT_EQ(itemtest::No(item), 1);
}

TEST(NewItems, CreatingOnTheCursorResetsItsOrigin)
{
    ItemWorld world;
    world.Item(1, 0, 1, u"Sword");
    // A slot of 3 is planted first, otherwise the reset to -1 could not be told from a value that
    // was there already.
    gXStatus.iCursorItemSlot = 3;
    InitNewItem(&gStatus.CursorItem, 1, false, true, false);
    EXPECT_EQ(gXStatus.iCursorItemSlot, -1);
    EXPECT_EQ(gXStatus.ubCursorItemSlotType, SLOT_TYPE_NONE);
    EXPECT_EQ(itemtest::No(gStatus.CursorItem), 1);
}
} // namespace
