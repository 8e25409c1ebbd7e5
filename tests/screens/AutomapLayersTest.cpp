// The automap's height layers from a filter file the test writes: the
// section of each level id, the layer heights, the layer of a height, the
// near clip of each layer and the unchecked layers the keys select.

#include <gtest/gtest.h>

#include <string>

#include "fixtures/Fixtures.h"
#include "platform/FileManager.h"
#include "screens/AutomapScreen.h"
#include "sr/srLight.h"
#include "sr/srScene.h"

namespace
{
constexpr const char* FILTERS = "* filters\r\n"
                                "[Level 0]\r\n"
                                "LAYER=4\r\n"
                                "roof01\r\n"
                                "\r\n"
                                "[Level 1]\r\n"
                                "LAYER=10.5\r\n"
                                "LAYER=2\r\n"
                                "[Level 2]\r\n";

class AutomapLayersTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_dir.WriteFile("MapFilters.txt", std::string(FILTERS));
        SetGameDirectory(m_dir.Path().c_str());
        AutomapResetLayers();
    }
    void TearDown() override
    {
        AutomapResetLayers();
        SetGameDirectory(nullptr);
    }
    fixtures::TempDir m_dir;
};

struct SectionCase
{
    INT32 iLevel;
    INT32 iCount;
    float flTopPlane;
};

TEST_F(AutomapLayersTest, EachLevelIdTakesItsOwnSectionsLayers)
{
    for (const SectionCase& c : {SectionCase{0, 2, 2000.0f}, SectionCase{1, 3, 5250.0f},
                                 SectionCase{2, 1, 0.0f}, SectionCase{7, 1, 0.0f}})
    {
        AutomapResetLayers();
        AutomapReadFilterLayersFrom("MapFilters.txt", c.iLevel);
        EXPECT_EQ(GetAutomapView().iLayerCount, c.iCount) << "level " << c.iLevel;
        EXPECT_FALSE(AutomapLayerExists(0)) << "element 0 clips nothing";
        float flHeight = 0;
        if (c.iCount > 1)
        {
            ASSERT_TRUE(AutomapLayerHeight(1, &flHeight));
            EXPECT_FLOAT_EQ(flHeight, c.flTopPlane) << "the number times 500";
        }
    }
}

TEST_F(AutomapLayersTest, AMissingFileGivesNoLayers)
{
    AutomapReadFilterLayersFrom("NoSuchFile.txt", 0);
    EXPECT_EQ(GetAutomapView().iLayerCount, 1);
}

TEST_F(AutomapLayersTest, AHeightLiesOnTheLayerOfTheFirstPlaneBelowIt)
{
    AutomapReadFilterLayersFrom("MapFilters.txt", 1); // planes at 5250, then 1000 (top down)
    EXPECT_EQ(AutomapLayerOf(6000.0f), 0) << "above the first plane";
    EXPECT_EQ(AutomapLayerOf(3000.0f), 1);
    EXPECT_EQ(AutomapLayerOf(500.0f), 2) << "below every plane: the last index";
}

TEST_F(AutomapLayersTest, EachLayerClipsAtItsPlaneAndALayerWithoutOneClipsNothing)
{
    AutomapReadFilterLayersFrom("MapFilters.txt", 0); // one plane at 2000
    AutomapSetCamera(0.0f, 30000.0f, 0.0f);
    AutomapSetLayer(1);
    EXPECT_FLOAT_EQ(GetAutomapView().flNearClip, 28000.0f) << "the camera down to the plane";
    // Key 3: layer 2, which names no plane, clips nothing.
    AutomapSetLayer(2);
    EXPECT_EQ(GetAutomapView().iLayer, 2);
    EXPECT_FLOAT_EQ(GetAutomapView().flNearClip, 1.0f);
    AutomapSetLayer(0);
    EXPECT_FLOAT_EQ(GetAutomapView().flNearClip, 1.0f);
}
} // namespace

namespace
{
TEST_F(AutomapLayersTest, TheLevelsOwnPlanesComeFirstAndTheOtherLinesAreFilters)
{
    // The level's planes as the level reader makes them: named, placed at
    // their height. "LAYER 3" is missing, so "LAYER 4" is not reached.
    srScene scene;
    srClipPlane* pFirst = new srClipPlane(&scene);
    pFirst->setName("LAYER 1");
    pFirst->setLocation(0.0, 7000.0, 0.0);
    srClipPlane* pSecond = new srClipPlane(&scene);
    pSecond->setName("LAYER 2");
    pSecond->setLocation(100.0, 3000.0, 0.0);
    srClipPlane* pFourth = new srClipPlane(&scene);
    pFourth->setName("LAYER 4");
    pFourth->setLocation(0.0, 1000.0, 0.0);

    AutomapAddLevelLayers();
    AutomapReadFilterLayersFrom("MapFilters.txt", 0);
    ASSERT_EQ(GetAutomapView().iLayerCount, 4);
    float flHeight = 0;
    ASSERT_TRUE(AutomapLayerHeight(1, &flHeight));
    EXPECT_FLOAT_EQ(flHeight, 7000.0f);
    ASSERT_TRUE(AutomapLayerHeight(2, &flHeight));
    EXPECT_FLOAT_EQ(flHeight, 3000.0f);
    ASSERT_TRUE(AutomapLayerHeight(3, &flHeight));
    EXPECT_FLOAT_EQ(flHeight, 2000.0f) << "the filter file's plane after them";
    EXPECT_EQ(AutomapFilterTextures(), std::vector<std::string>{"roof01"});
    AutomapResetLayers();
    EXPECT_TRUE(AutomapFilterTextures().empty());
}
} // namespace
