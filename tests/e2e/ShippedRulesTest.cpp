// The rules as the shipped program wires them, on the demo data: the player's
// saved help switch and delay reach the mouse regions, a launcher needs its
// ammunition to attack, and a replaced party member's belongings go to the
// party inventory.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "GameSession.h"
#include "game/CharacterRecord.h"
#include "game/Configuration.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/PCItem.h"
#include "platform/MouseRegion.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

// Demo item numbers (tools/demo).
constexpr INT32 DEMO_LONG_SWORD = 1;
constexpr INT32 DEMO_SHORT_BOW = 2;
constexpr INT32 DEMO_ARROWS = 3;
constexpr INT32 DEMO_LEATHER_HELM = 5;
// The hands: weapon set 1.
constexpr UINT32 FIRST_HAND_SLOT = 6;
constexpr UINT32 SECOND_HAND_SLOT = 7;

PCItem OneOf(INT32 iItemNo)
{
    PCItem item;
    ClearPCItemRecord(&item);
    item.iItemNo = iItemNo;
    item.ubCount = 1;
    return item;
}

TEST_F(GameTest, StartUpHonoursThePlayersHelpSwitchAndDelay)
{
    // The platform's own defaults are help on and 600 ms: the player's
    // choice, saved by the first run, must differ from both.
    constexpr UINT32 PLAYERS_DELAY = 1500;
    {
        GameSession first;
        ASSERT_EQ(first.Start(), "");
        gConfig.fShowHelp = 0;
        gConfig.uiHelpDelay = PLAYERS_DELAY;
        first.Shutdown();
    }
    GameSession session;
    ASSERT_EQ(session.Start(), "");
    ASSERT_EQ(e2e::Copy(gConfig.fShowHelp), 0u);
    ASSERT_EQ(e2e::Copy(gConfig.uiHelpDelay), PLAYERS_DELAY);
    EXPECT_FALSE(IsMouseRegionHelpEnabled());
    EXPECT_EQ(GetMouseRegionHelpDelay(), PLAYERS_DELAY);
}

TEST_F(GameTest, TheBowShootsOnlyWithTheDemoArrowsInTheOtherHand)
{
    GameSession session;
    ASSERT_EQ(session.Start(), "");
    EXPECT_TRUE(CompatiblePartnerItems(DEMO_SHORT_BOW, DEMO_ARROWS));
    EXPECT_FALSE(CompatiblePartnerItems(DEMO_SHORT_BOW, DEMO_LONG_SWORD));

    // The demo bow is a missile launcher (skill 7), so the attack rules ask
    // for its ammunition.
    PCRecord archer;
    InitBlankCharacter(&archer);
    for (PCItem& item : archer.EquippedItem)
        ClearPCItemRecord(&item);
    archer.EquippedItem[FIRST_HAND_SLOT] = OneOf(DEMO_SHORT_BOW);
    archer.EquippedItem[SECOND_HAND_SLOT] = OneOf(DEMO_ARROWS);
    CalcAttacks(&archer);
    EXPECT_EQ(+archer.Hand[0].fCanAttack, 1) << "arrows in the other hand";
    archer.EquippedItem[SECOND_HAND_SLOT] = OneOf(DEMO_LONG_SWORD);
    CalcAttacks(&archer);
    EXPECT_EQ(+archer.Hand[0].fCanAttack, 0) << "a sword is no ammunition";
}

TEST_F(GameTest, AReplacedMembersItemsReachThePartyInventory)
{
    GameSession session;
    ASSERT_EQ(session.Start(), "");
    for (INT32& iEntry : gStatus.iPartyOrder)
        iEntry = -1;
    PCRecord record;
    InitBlankCharacter(&record);
    record.iProfession = 0;
    record.iRace = 0;
    record.iGender = 0;
    for (PCItem& item : record.EquippedItem)
        ClearPCItemRecord(&item);
    for (PCItem& item : record.CarriedItem)
        ClearPCItemRecord(&item);
    INT32 iSlot = AddCharacterToParty(&record, -1);
    ASSERT_GE(iSlot, 0);
    gStatus.Char[iSlot].CarriedItem[0] = OneOf(DEMO_LEATHER_HELM);
    gStatus.Char[iSlot].CarriedItem[1] = OneOf(DEMO_LONG_SWORD);
    const UINT32 uiBefore = gStatus.uiPartyItemCount;

    EXPECT_EQ(ReplacePartyCharacter(&gStatus.Char[iSlot], &record, false), iSlot);

    std::vector<INT32> inventory;
    for (UINT32 i = 0; i < gStatus.uiPartyItemCount; ++i)
        inventory.push_back(INT32(gStatus.PartyItem[i].iItemNo));
    EXPECT_EQ(e2e::Copy(gStatus.uiPartyItemCount), uiBefore + 2);
    EXPECT_NE(std::find(inventory.begin(), inventory.end(), DEMO_LEATHER_HELM), inventory.end());
    EXPECT_NE(std::find(inventory.begin(), inventory.end(), DEMO_LONG_SWORD), inventory.end());
}
} // namespace
