// The character rules reach the item rules through the game's default
// services: without a subsystem overriding them, the real item functions run.

#include <gtest/gtest.h>

#include "ItemTestSupport.h"
#include "game/GameplayCode.h"

using itemtest::ItemWorld;

namespace
{
TEST(RulesWiring, CarriedWeightCountsEveryStackThroughTheItemRules)
{
    ItemWorld world;
    world.Item(1, 8, 0, u"Stone").usWeight = 7;
    world.Item(2, 8, 0, u"Pebble").usWeight = 2;
    PCRecord& pc = gStatus.Char[2];
    pc.uiCarryCapacity = 1000;
    pc.CarriedItem[0] = ItemWorld::NewItem(1, 3);
    pc.CarriedItem[1] = ItemWorld::NewItem(2);
    EXPECT_TRUE(CalcCarriedWeight(&pc));
    EXPECT_EQ(+pc.uiCarriedWeight, 3u * 7u + 2u);
}
} // namespace
