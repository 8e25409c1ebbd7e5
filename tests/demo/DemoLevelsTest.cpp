// The demo's editor levels compile with the game's compiler when the data
// set is written; a level that does not compile fails with the build's
// message.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo/DemoLevels.h"
#include "fixtures/Fixtures.h"
#include "fixtures/NotBuiltFixtures.h"
#include "fixtures/TwoRoomLevel.h"

namespace
{
TEST(DemoLevelsTest, EveryEditorLevelWithCollisionDataIsCompiledInPlace)
{
    fixtures::TempDir dir;
    fixtures::WriteTwoRoomLevel(dir, "Levels/Two/Two");
    // A level without collision data is no level of the demo's.
    dir.WriteFile("Levels/Other/Sketch.lvl", fixtures::TwoRoomEditorLevel());
    std::string error;
    std::vector<std::string> compiled;
    ASSERT_TRUE(CompileDemoLevels(dir.Path(), &error, &compiled)) << error;
    EXPECT_EQ(compiled, std::vector<std::string>{"Levels\\Two\\Two"});
    EXPECT_GT(dir.ReadFile("Levels/Two/Two.oct").size(), 245u);
    EXPECT_GT(dir.ReadFile("Levels/Two/Two.pvl").size(), 8u);
    EXPECT_FALSE(dir.Exists("Levels/Other/Sketch.oct"));
    EXPECT_FALSE(dir.Exists("NewLevel.oct"));
}

TEST(DemoLevelsTest, ALevelThatDoesNotCompileFailsWithTheBuildsMessage)
{
    fixtures::TempDir dir;
    fixtures::WriteTwoRoomLevel(dir, "Levels/Two");
    dir.WriteFile("Levels/Two.kgd", std::vector<UINT8>{1, 2, 3});
    std::string error;
    EXPECT_FALSE(CompileDemoLevels(dir.Path(), &error));
    EXPECT_NE(error.find("Levels\\Two"), std::string::npos) << error;
    EXPECT_NE(error.find("Cannot load or find game data"), std::string::npos) << error;
    EXPECT_FALSE(dir.Exists("Levels/Two.oct"));
}

TEST(DemoLevelsTest, ADataSetWithoutLevelsHasNothingToCompile)
{
    fixtures::TempDir dir;
    std::string error;
    std::vector<std::string> compiled;
    EXPECT_TRUE(CompileDemoLevels(dir.Path(), &error, &compiled));
    EXPECT_TRUE(compiled.empty());
    EXPECT_TRUE(error.empty());
}
} // namespace
