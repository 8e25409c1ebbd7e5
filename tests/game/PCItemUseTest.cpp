/*
 * Tests of what happens to items as they are handled: stacking, charges and reloading, sharing
 * thrown weapons between the hands, merging, identifying, lifting curses and the reactions to a
 * new item. Standard fills the database with a common set of items, and most tests then put items
 * directly into a party member's carried or equipped slots, the cursor or the party inventory. The
 * functions under test change those records in place, so the checks read counts, charges and
 * emptied slots afterwards. Spoken quotes and messages are collected in world.services, and they
 * add up within a test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <vector>

#include "ItemTestSupport.h"
#include "NPCTestSupport.h"
#include "fixtures/Fixtures.h"
#include "fixtures/NotBuiltFixtures.h"
#include "game/NPCScriptingFacts.h"
#include "game/PCItem.h"

using itemtest::ItemWorld;
using itemtest::No;
using itemtest::Val;

namespace
{
// These are database indexes, so Standard must register an item under each of them; tests that
// need further items use numbers well clear of this range.
enum : UINT32
{
    ARROW = 1,
    WAND,       // charged, no lasting effect
    FIRE_SWORD, // charged, with a resistance
    HERB,       // stackable merge source
    OIL,        // stackable merge source
    SALVE,      // HERB + OIL, skill 7 of 20 needed
    CUP,        // single merge source
    BOMB,       // CUP + OIL
    STAR,       // thrown weapon stack
    HELM,       // cursed, complexity 9
    GUN,        // reloadable, subtype 114, holds up to 10
    SHOT,       // subtype 113
};

void Standard(ItemWorld& world)
{
    world.Stackable(ARROW, 4, 22, u"Arrow", 99);
    ItemDBRecord& wand = world.Item(WAND, 15, 18, u"Wand");
    wand.ubMultiKind = MULTI_CHARGED;
    wand.CountDice = {0, 1, 6};
    ItemDBRecord& sword = world.Item(FIRE_SWORD, 0, 59, u"Fire Sword");
    sword.ubMultiKind = MULTI_CHARGED;
    // The resistance is what counts as a lasting effect: it lets the sword survive its last
    // charge, where the wand disappears.
    sword.ubResistance[2] = 20;
    world.Stackable(HERB, 16, 34, u"Herb", 20);
    world.Stackable(OIL, 16, 34, u"Oil", 20);
    ItemDBRecord& salve = world.Stackable(SALVE, 16, 34, u"Salve", 20);
    salve.iMergeSourceA = HERB;
    salve.iMergeSourceB = OIL;
    salve.bMergeSkill = 7;
    // The minimum is inclusive: skill 7 at 20 makes the salve and 19 does not.
    salve.ubMergeSkillMinimum = 20;
    world.Item(CUP, 15, 139, u"Cup");
    ItemDBRecord& bomb = world.Item(BOMB, 15, 138, u"Bomb");
    bomb.iMergeSourceA = OIL;
    bomb.iMergeSourceB = CUP;
    // A merge skill of -1 asks for no skill, so the bomb can be made by a member whose skills were
    // never set.
    bomb.bMergeSkill = -1;
    world.Stackable(STAR, 2, 21, u"Star", 30);
    ItemDBRecord& helm = world.Item(HELM, 8, 25, u"Helm");
    helm.fCursed = 1;
    helm.ubComplexity = 9;
    ItemDBRecord& gun = world.Item(GUN, 3, 114, u"Gun");
    gun.ubMultiKind = MULTI_RELOADABLE;
    // The highest result of the dice, 0 + 1 x 10, serves as the gun's capacity when it is
    // reloaded.
    gun.CountDice = {0, 1, 10};
    world.Stackable(SHOT, 4, 113, u"Shot", 50);
}

TEST(Stacking, MovesWhatFitsAndReportsAPartialStack)
{
    ItemWorld world;
    Standard(world);
    // 50 + 60 passes the limit of 99, so 49 move and 11 stay behind: the answer is false, but the
    // move is reported as partial. 50 + 49 fits exactly and empties the source. At 99 nothing
    // moves and it is not partial. A target of 120 is cut to 99 without handing the surplus to the
    // source, which keeps its 5.
    struct Case
    {
        UINT8 ubInto, ubFrom;
        bool fResult, fPartial;
        UINT8 ubIntoAfter, ubFromAfter;
    } cases[] = {{50, 60, false, true, 99, 11},
                 {50, 49, true, false, 99, 0},
                 {99, 5, false, false, 99, 5},
                 {120, 5, false, false, 99, 5}};
    for (const Case& c : cases)
    {
        fixtures::CapturedDebugOutput output;
        PCItem into = ItemWorld::NewItem(ARROW, c.ubInto);
        PCItem from = ItemWorld::NewItem(ARROW, c.ubFrom);
        bool fPartial = false;
        EXPECT_EQ(StackItemsIfPossible(&into, &from, &fPartial), c.fResult) << int(c.ubInto);
        EXPECT_EQ(fPartial, c.fPartial);
        EXPECT_EQ(into.ubCount, c.ubIntoAfter);
        if (c.fResult)
        {
            EXPECT_TRUE(PCItemIsEmpty(from));
        }
        else
        {
            EXPECT_EQ(from.ubCount, c.ubFromAfter);
        }
    }
}

TEST(Stacking, DifferentItemsOrIdentificationDoNotStack)
{
    ItemWorld world;
    Standard(world);
    PCItem into = ItemWorld::NewItem(ARROW, 5);
    PCItem other = ItemWorld::NewItem(SHOT, 5);
    PCItem unknown = ItemWorld::NewItem(ARROW, 5, false);
    PCItem wand = ItemWorld::NewItem(WAND);
    // A null pointer is accepted when the caller does not care about a partial move. The wand is
    // refused even against itself because it is not a stackable item.
    EXPECT_FALSE(StackItemsIfPossible(&into, &other, nullptr));
    EXPECT_FALSE(StackItemsIfPossible(&into, &unknown, nullptr));
    EXPECT_FALSE(StackItemsIfPossible(&wand, &wand, nullptr));
    EXPECT_EQ(into.ubCount, 5);
}

TEST(Stacking, OverfullStackSplitsIntoThePartyInventory)
{
    ItemWorld world;
    Standard(world);
    // 250 arrows split as 99 + 99 + 52, the first part staying in the item and the other two
    // becoming inventory entries.
    PCItem arrows = ItemWorld::NewItem(ARROW, 250);
    RepairStackOverflow(&arrows);
    EXPECT_EQ(arrows.ubCount, 99);
    // Asserted rather than expected, since the entries read next only mean something if both were
    // added.
    ASSERT_EQ(Val(gStatus.uiPartyItemCount), 2u);
    EXPECT_EQ(gStatus.PartyItem[0].ubCount, 99);
    EXPECT_EQ(gStatus.PartyItem[1].ubCount, 52);

    // With 500 entries already in the inventory, the stack is still cut to 99 even though the
    // other 101 have nowhere to go.
    std::vector<PCItem> full(500, ItemWorld::NewItem(ARROW, 1));
    ItemWorld::Inventory(full);
    PCItem more = ItemWorld::NewItem(ARROW, 200);
    RepairStackOverflow(&more);
    EXPECT_EQ(more.ubCount, 99);
}

TEST(Stacking, NormalizeMovesAmountsToTheRightByte)
{
    ItemWorld world;
    Standard(world);
    // Stackable items keep their amount in ubCount and charged items in ubCharges. A value in the
    // wrong byte is moved over and the old byte cleared, and a stackable item with neither counts
    // as one.
    PCItem arrows = ItemWorld::NewItem(ARROW);
    arrows.ubCharges = 7;
    NormalizeItemAmounts(&arrows);
    EXPECT_EQ(arrows.ubCount, 7);
    EXPECT_EQ(arrows.ubCharges, 0);
    PCItem none = ItemWorld::NewItem(ARROW);
    NormalizeItemAmounts(&none);
    EXPECT_EQ(none.ubCount, 1);
    PCItem wand = ItemWorld::NewItem(WAND, 4);
    NormalizeItemAmounts(&wand);
    EXPECT_EQ(wand.ubCharges, 4);
    EXPECT_EQ(wand.ubCount, 0);
}

TEST(Charges, LastChargeRemovesOnlyItemsWithoutALastingEffect)
{
    ItemWorld world;
    Standard(world);
    PCRecord* pPC = world.Member(2);
    pPC->CarriedItem[0] = ItemWorld::NewItem(WAND);
    pPC->CarriedItem[0].ubCharges = 1;
    pPC->CarriedItem[1] = ItemWorld::NewItem(FIRE_SWORD);
    pPC->CarriedItem[1].ubCharges = 1;
    pPC->CarriedItem[2] = ItemWorld::NewItem(ARROW, 2);
    // The last argument allows the removal of a used-up item. The wand goes with its last charge,
    // but the sword only drops to 0.
    ConsumeCharge(pPC, &pPC->CarriedItem[0], true);
    ConsumeCharge(pPC, &pPC->CarriedItem[1], true);
    EXPECT_TRUE(PCItemIsEmpty(pPC->CarriedItem[0]));
    EXPECT_EQ(No(pPC->CarriedItem[1]), INT32(FIRE_SWORD));
    EXPECT_EQ(pPC->CarriedItem[1].ubCharges, 0);
    // At 0 charges the sword stays while removal is not allowed; once it is, even the lasting
    // effect no longer keeps it.
    ConsumeCharge(pPC, &pPC->CarriedItem[1], false);
    EXPECT_EQ(No(pPC->CarriedItem[1]), INT32(FIRE_SWORD));
    ConsumeCharge(pPC, &pPC->CarriedItem[1], true);
    EXPECT_TRUE(PCItemIsEmpty(pPC->CarriedItem[1]));
    // A stack loses one piece for each use, and the last piece empties the slot even with the
    // argument false.
    ConsumeCharge(pPC, &pPC->CarriedItem[2], false);
    EXPECT_EQ(pPC->CarriedItem[2].ubCount, 1);
    ConsumeCharge(pPC, &pPC->CarriedItem[2], false);
    EXPECT_TRUE(PCItemIsEmpty(pPC->CarriedItem[2]));
}

TEST(Charges, RechargeAndReloadStopAtTheMaximum)
{
    ItemWorld world;
    Standard(world);
    PCRecord* pPC = world.Member(2);
    PCItem wand = ItemWorld::NewItem(WAND);
    wand.ubCharges = 4;
    // 4 + 10 would make 14, but the wand stops at 6, the highest result of its dice.
    RechargeItem(&wand, 10);
    EXPECT_EQ(wand.ubCharges, 6);

    pPC->EquippedItem[6] = ItemWorld::NewItem(GUN);
    pPC->EquippedItem[6].ubCharges = 3;
    pPC->CarriedItem[4] = ItemWorld::NewItem(SHOT, 20);
    // The gun holds 3 of 10, so exactly 7 shots leave the stack of 20 and 13 remain.
    AutoReload(pPC, &pPC->EquippedItem[6]);
    EXPECT_EQ(pPC->EquippedItem[6].ubCharges, 10);
    EXPECT_EQ(pPC->CarriedItem[4].ubCount, 13);
    EXPECT_EQ(world.services.characterMessages.size(), 1u);

    pPC->EquippedItem[6].ubCharges = 0;
    ClearPCItemRecord(&pPC->CarriedItem[4]);
    AutoReload(pPC, &pPC->EquippedItem[6]);
    // Quote 39 is the only one recorded, so the successful reload before it left a message but no
    // quote.
    EXPECT_EQ(world.services.quotes, (std::vector<std::pair<INT32, INT32>>{{2, 39}}));
    UINT16 usPartner = 0;
    // The partner is given as a subtype, not an item number: a gun of subtype 114 takes 113.
    // Arrows have no partner, which the false answer reports.
    EXPECT_TRUE(AmmoPartnerSubtype(GUN, &usPartner));
    EXPECT_EQ(usPartner, 113);
    EXPECT_FALSE(AmmoPartnerSubtype(ARROW, &usPartner));
}

TEST(Charges, LauncherTakesCompatibleAmmunitionIntoItsSlot)
{
    ItemWorld world;
    Standard(world);
    world.Item(20, 3, 11, u"Bow");
    PCRecord* pPC = world.Member(2);
    pPC->EquippedItem[6] = ItemWorld::NewItem(20);
    pPC->CarriedItem[5] = ItemWorld::NewItem(ARROW, 30);
    // The whole stack of 30 moves to the ammunition slot, which leaves the carried slot empty for
    // the steps below.
    ReloadLauncherAmmo(pPC, &pPC->EquippedItem[6], ARROW, 7);
    EXPECT_EQ(No(pPC->EquippedItem[7]), INT32(ARROW));
    EXPECT_TRUE(PCItemIsEmpty(pPC->CarriedItem[5]));

    pPC->EquippedItem[9] = ItemWorld::NewItem(ARROW, 12);
    ClearPCItemRecord(&pPC->EquippedItem[7]);
    ReloadLauncherAmmo(pPC, &pPC->EquippedItem[6], ARROW, 7);
    EXPECT_EQ(pPC->EquippedItem[7].ubCount, 12); // the reserve set's arrows first
    ClearPCItemRecord(&pPC->EquippedItem[7]);
    // The reload before this one took the arrows out of slot 9, so none are left anywhere and the
    // member says so.
    ReloadLauncherAmmo(pPC, &pPC->EquippedItem[6], ARROW, 7);
    EXPECT_EQ(world.services.quotes.back(), (std::pair<INT32, INT32>{2, 39}));
}

TEST(Thrown, StackIsSharedBetweenTheHands)
{
    ItemWorld world;
    Standard(world);
    PCRecord* pPC = world.Member(2);
    pPC->EquippedItem[7] = ItemWorld::NewItem(STAR, 7);
    // The slot passed in is the empty hand to fill, and it gets the odd piece: 7 stars become 4 in
    // slot 6 and 3 in slot 7.
    SplitThrownStack(pPC, 6);
    EXPECT_EQ(pPC->EquippedItem[6].ubCount, 4);
    EXPECT_EQ(pPC->EquippedItem[7].ubCount, 3);
    ClearPCItemRecord(&pPC->EquippedItem[7]);
    SplitThrownStack(pPC, 7);
    EXPECT_EQ(pPC->EquippedItem[6].ubCount, 2);
    EXPECT_EQ(pPC->EquippedItem[7].ubCount, 2);
    ClearPCItemRecord(&pPC->EquippedItem[6]);
    pPC->EquippedItem[7].ubCount = 1;
    // A single star cannot be shared, so it changes hands and the other slot is cleared.
    SplitThrownStack(pPC, 6);
    EXPECT_EQ(No(pPC->EquippedItem[6]), INT32(STAR));
    EXPECT_TRUE(PCItemIsEmpty(pPC->EquippedItem[7]));
}

TEST(Merging, StacksMergeIntoTheSmallerStacksRecord)
{
    ItemWorld world;
    Standard(world);
    PCRecord* pPC = world.Member(2);
    pPC->Skill[7].uiCurrent = 20;
    CreateCursorItem(HERB, true);
    // The amount is set by hand after creation, so that the test knows it exactly.
    gStatus.CursorItem.ubCount = 5;
    pPC->CarriedItem[0] = ItemWorld::NewItem(OIL, 3);
    // The smaller stack sets the yield: 5 herbs and 3 oils make 3 salves. The product takes over
    // the slot of the oil, and the 2 unused herbs stay on the cursor.
    ASSERT_TRUE(MergeCursorItemInto(pPC, &pPC->CarriedItem[0]));
    EXPECT_EQ(No(pPC->CarriedItem[0]), INT32(SALVE));
    EXPECT_EQ(pPC->CarriedItem[0].ubCount, 3);
    EXPECT_EQ(CursorItemNumber(), INT32(HERB));
    EXPECT_EQ(gStatus.CursorItem.ubCount, 2);
    EXPECT_EQ(world.services.quotes, (std::vector<std::pair<INT32, INT32>>{{2, 516}}));
}

TEST(Merging, LackingSkillOrUnknownItemsRefuse)
{
    ItemWorld world;
    Standard(world);
    PCRecord* pPC = world.Member(2);
    pPC->Skill[7].uiCurrent = 19;
    CreateCursorItem(HERB, true);
    pPC->CarriedItem[0] = ItemWorld::NewItem(OIL, 3);
    EXPECT_FALSE(MergeCursorItemInto(pPC, &pPC->CarriedItem[0]));
    pPC->CarriedItem[0].fIdentified = 0;
    EXPECT_FALSE(MergeCursorItemInto(pPC, &pPC->CarriedItem[0]));
    // No record names HERB and ARROW as its two sources, so there is nothing to make. After all
    // three refusals the herb is still on the cursor.
    pPC->CarriedItem[0] = ItemWorld::NewItem(ARROW, 3);
    EXPECT_FALSE(MergeCursorItemInto(pPC, &pPC->CarriedItem[0]));
    EXPECT_EQ(CursorItemNumber(), INT32(HERB));
}

TEST(Merging, SingleItemMergeInsideThePartyInventoryKeepsItsPlace)
{
    ItemWorld world;
    Standard(world);
    PCRecord* pPC = world.Member(2);
    ItemWorld::Inventory(
        {ItemWorld::NewItem(ARROW, 1), ItemWorld::NewItem(CUP), ItemWorld::NewItem(WAND)});
    CreateCursorItem(OIL, true);
    gStatus.CursorItem.ubCount = 4;
    // The cup is a single item, so one oil is used and 3 of 4 remain. The bomb replaces the cup at
    // index 1; removing and appending instead would shift the wand and change the order the player
    // sees.
    ASSERT_TRUE(MergeCursorItemInto(pPC, &gStatus.PartyItem[1]));
    EXPECT_EQ(No(gStatus.PartyItem[1]), INT32(BOMB));
    EXPECT_EQ(No(gStatus.PartyItem[2]), INT32(WAND));
    EXPECT_EQ(Val(gStatus.uiPartyItemCount), 3u);
    EXPECT_EQ(gStatus.CursorItem.ubCount, 3);
}

TEST(Merging, SameItemsStackInstead)
{
    ItemWorld world;
    Standard(world);
    PCRecord* pPC = world.Member(2);
    CreateCursorItem(ARROW, true);
    gStatus.CursorItem.ubCount = 10;
    pPC->CarriedItem[0] = ItemWorld::NewItem(ARROW, 95);
    // 95 + 10 fills the stack to 99 and leaves 6 on the cursor. Moving only a part counts as
    // success here, unlike in StackItemsIfPossible, which answers false for it.
    EXPECT_TRUE(MergeCursorItemInto(pPC, &pPC->CarriedItem[0]));
    EXPECT_EQ(pPC->CarriedItem[0].ubCount, 99);
    EXPECT_EQ(gStatus.CursorItem.ubCount, 6);
}

TEST(Identify, SkillIdentifiesUpToTheComplexity)
{
    ItemWorld world;
    Standard(world);
    PCRecord* pPC = world.Member(2);
    pPC->Skill[20].uiCurrent = 30; // 5
    // A skill of 30 reaches complexity 5, so 6 fails and 5 succeeds. Learning about the curse
    // takes a wider margin: 3 is not easy enough, 2 is.
    struct Case
    {
        UINT8 ubComplexity;
        bool fIdentified, fCurseKnown;
    } cases[] = {{6, false, false}, {5, true, false}, {3, true, false}, {2, true, true}};
    for (const Case& c : cases)
    {
        // Setting up item 40 again in each round changes its complexity; the last round leaves it
        // at 2, which the steps below rely on.
        world.Item(40, 8, 25, u"Odd Helm").ubComplexity = c.ubComplexity;
        PCItem helm = ItemWorld::NewItem(40, 0, false);
        EXPECT_EQ(PCTryIdentifyItem(pPC, &helm), c.fIdentified) << int(c.ubComplexity);
        EXPECT_EQ(helm.fIdentified != 0, c.fIdentified);
        EXPECT_EQ(helm.fSpellKnown != 0, c.fIdentified);
        EXPECT_EQ(helm.fCurseKnown != 0, c.fCurseKnown);
    }
    // The same member has just identified complexity 2, so only the condition can explain this
    // failure.
    pPC->uiWorstCondition = 11;
    PCItem helm = ItemWorld::NewItem(40, 0, false);
    EXPECT_FALSE(PCTryIdentifyItem(pPC, &helm));
    // An item needs identifying until both its name and its curse are known; either one alone is
    // not enough.
    EXPECT_TRUE(ItemNeedsIdentifying(&helm));
    helm.fIdentified = 1;
    EXPECT_TRUE(ItemNeedsIdentifying(&helm));
    helm.fCurseKnown = 1;
    EXPECT_FALSE(ItemNeedsIdentifying(&helm));
}

TEST(Identify, SpellsIdentifyAndLiftCurses)
{
    ItemWorld world;
    Standard(world);
    PCRecord* pPC = world.Member(2);
    PCItem helm = ItemWorld::NewItem(HELM, 0, false);
    // Complexity 9 needs power 3. Power 2 is too weak by itself, but a bonus of 50 makes up the
    // difference, and success also reveals the curse.
    EXPECT_EQ(IdentifyPowerNeeded(&helm, 0), 3u);
    EXPECT_FALSE(IdentifyBySpell(&helm, 2, 0));
    EXPECT_TRUE(IdentifyBySpell(&helm, 2, 50));
    EXPECT_EQ(helm.fCurseKnown, 1);

    pPC->EquippedItem[0] = ItemWorld::NewItem(HELM);
    world.Item(41, 11, 31, u"Ring").fCursed = 1;
    gpItemDB[41].ubComplexity = 15;
    pPC->EquippedItem[1] = ItemWorld::NewItem(41);
    // The helm of complexity 9 needs power 3 and the ring of complexity 15 needs 5; the answer is
    // the higher one, enough for everything worn. It stays at 5 after the helm is done, because
    // the ring is still cursed.
    EXPECT_EQ(CursePowerNeeded(2), 5u);
    EXPECT_EQ(RemoveCurseBySpell(2, 2, 0), 0u);
    EXPECT_EQ(RemoveCurseBySpell(2, 3, 0), 1u);
    EXPECT_EQ(pPC->EquippedItem[0].fCurseLifted, 1);
    EXPECT_EQ(CursePowerNeeded(2), 5u);
    // The result is 2 although the helm was lifted before, so it counts the cursed items within
    // reach of the power and not just the new ones. CursePowerNeeded, in contrast, leaves lifted
    // items out and drops to 0.
    EXPECT_EQ(RemoveCurseBySpell(2, 5, 0), 2u);
    EXPECT_EQ(CursePowerNeeded(2), 0u);
}

TEST(Acquisition, FactsAndReactionQuotes)
{
    fixtures::ExpectNotBuilt journal({"Journal.*"});
    // Sized to 73 so that NPC 72 exists, since numbering starts at 0.
    gametest::NPCDatabase npcs(73); // fact 34 takes an item from NPC 72
    npcs.Reset();
    ItemWorld world;
    Standard(world);
    PCRecord* pPC = world.Member(2);
    pPC->uiExpLevel = 2;
    world.Item(578, 15, 35, u"Key");
    world.Item(60, 0, 1, u"Gem Sword").iValue = 1001;
    PCItem key = ItemWorld::NewItem(578);
    std::memset(gubFacts, 0, sizeof(gubFacts));
    // Fact 357 is set beforehand because the key has to clear it, while fact 34 starts clear and
    // has to be set.
    gubFacts[357] = 1;
    ItemAcquiredFacts(&key);
    EXPECT_EQ(gubFacts[34], 1);
    EXPECT_EQ(gubFacts[357], 0);
    // Clears the facts again, so that the reactions below do not depend on what the key has just
    // changed.
    std::memset(gubFacts, 0, sizeof(gubFacts));

    ItemAcquiredReaction(&key, false, pPC);
    EXPECT_EQ(world.services.quotes, (std::vector<std::pair<INT32, INT32>>{{2, 46}}));
    ItemAcquiredReaction(&key, false, pPC); // played once
    EXPECT_EQ(world.services.quotes.size(), 1u);

    PCItem gem = ItemWorld::NewItem(60);
    ItemAcquiredReaction(&gem, false, pPC);
    EXPECT_EQ(world.services.quotes.back(), (std::pair<INT32, INT32>{2, 55}));
    // For this member of level 2, a value of 1001 earns a quote and 1000 does not. A new item is
    // used for the second try, so the silence cannot come from a reaction already played for the
    // first.
    gpItemDB[60].iValue = 1000;
    PCItem plain = ItemWorld::NewItem(60);
    ItemAcquiredReaction(&plain, false, pPC);
    EXPECT_EQ(world.services.quotes.size(), 2u);
}
} // namespace
