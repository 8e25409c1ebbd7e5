// The radar's dots: where a monster, item or missile at an offset from the
// party shows on each scale, the height bands, the turn with the party's
// facing, and the dots cleared while the radar is off or the party rests.

#include <gtest/gtest.h>

#include "MainScreenTestSupport.h"
#include "game/GameplayInit.h"
#include "mainscreen/MGSRadar.h"

namespace
{
using mstest::MainScreenTest;

class Radar : public MainScreenTest
{
  protected:
    void SetUp() override
    {
        MainScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        gStatus.uiPartyFacing = 0;
        MGSRadarSetOn(true);
    }
    void TearDown() override
    {
        MGSRadarSetOn(false);
        MGSRadarRelease();
        gXStatus = {};
        MainScreenTest::TearDown();
    }
    static RadarDot Place(float x, float y, float z, INT32 iKind)
    {
        MGSRadarAddDot(Vector3{x, y, z}, iKind, false);
        EXPECT_FALSE(MGSRadarDots().empty());
        return MGSRadarDots().empty() ? RadarDot{} : MGSRadarDots().back();
    }
};

TEST_F(Radar, TheScalesFollowTheRangeTable)
{
    float flScale = 0, flInner = 0, flRange = 0;
    MGSRadarSetLarge();
    MGSRadarScale(&flScale, &flInner, &flRange);
    EXPECT_TRUE(MGSRadarIsLarge());
    EXPECT_EQ(flScale, 13.0f);
    EXPECT_EQ(flInner, 1000.0f);
    EXPECT_EQ(flRange, 12500.0f);
    MGSRadarToggleScale();
    MGSRadarScale(&flScale, &flInner, &flRange);
    EXPECT_FALSE(MGSRadarIsLarge());
    EXPECT_EQ(flScale, 2.0f);
    EXPECT_EQ(flInner, 0.0f);
    EXPECT_EQ(flRange, 25000.0f);
}

TEST_F(Radar, DotsLieWhereTheirOffsetsPointOnEachScale)
{
    struct Case
    {
        const char* zWhat;
        bool fLarge;
        UINT32 uiFacing;
        float x, y, z;
        INT32 iKind;
        INT32 iX, iY, iBand;
    };
    const Case cases[] = {
        // Within the inner radius monsters sit on the ring of 13 pixels,
        // items keep their true placement.
        {"near monster", true, 0, 0, 0, 500, RADAR_DOT_HOSTILE, 75, 391, RADAR_BAND_LEVEL},
        {"near item", true, 0, 0, 0, 500, RADAR_DOT_ITEM, 75, 398, RADAR_BAND_LEVEL},
        {"near missile", true, 0, 250, 0, 0, RADAR_DOT_MISSILE, 78, 404, RADAR_BAND_LEVEL},
        // At the outer range and far beyond it: on the rim, 38 pixels out.
        {"monster at range", true, 0, 12500, 0, 0, RADAR_DOT_NEUTRAL, 113, 404, RADAR_BAND_LEVEL},
        {"far monster", true, 0, 100000, 0, 0, RADAR_DOT_FRIENDLY, 113, 404, RADAR_BAND_LEVEL},
        {"far behind", true, 0, 0, 0, -90000, RADAR_DOT_HOSTILE, 75, 442, RADAR_BAND_LEVEL},
        // Facing east, a monster to the north lies on the party's left.
        {"facing east", true, 90, 0, 0, 500, RADAR_DOT_HOSTILE, 62, 404, RADAR_BAND_LEVEL},
        // The small scale reaches 25000 units.
        {"small, at range", false, 0, 0, 0, 25000, RADAR_DOT_ITEM, 75, 366, RADAR_BAND_LEVEL},
        {"small, halfway", false, 0, 0, 0, 12500, RADAR_DOT_NEUTRAL, 75, 384, RADAR_BAND_LEVEL},
        // Height bands at 1500 units above and below.
        {"above", true, 0, 0, 1500, 500, RADAR_DOT_HOSTILE, 75, 391, RADAR_BAND_ABOVE},
        {"below", true, 0, 0, -1500, 500, RADAR_DOT_HOSTILE, 75, 391, RADAR_BAND_BELOW},
        {"just level", true, 0, 0, 1499, 500, RADAR_DOT_HOSTILE, 75, 391, RADAR_BAND_LEVEL},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zWhat);
        if (c.fLarge)
            MGSRadarSetLarge();
        else
            MGSRadarSetSmall();
        gStatus.uiPartyFacing = c.uiFacing;
        const RadarDot dot = Place(c.x, c.y, c.z, c.iKind);
        EXPECT_EQ(dot.x, c.iX);
        EXPECT_EQ(dot.y, c.iY);
        EXPECT_EQ(dot.iBand, c.iBand);
        EXPECT_EQ(dot.iKind, c.iKind);
    }
}

TEST_F(Radar, NoDotsWhileTheRadarIsOffOrThePartyRests)
{
    MGSRadarSetLarge();
    Place(0, 0, 500, RADAR_DOT_HOSTILE);
    MGSRadarSetOn(false);
    EXPECT_TRUE(MGSRadarDots().empty());
    MGSRadarSetOn(true);
    Place(0, 0, 500, RADAR_DOT_HOSTILE);
    gXStatus.fResting = 1;
    MGSRadarUpdate();
    EXPECT_TRUE(MGSRadarDots().empty());
}
} // namespace
