// The aim of a missile: how far from its aim point a shot lands for its
// accuracy, distance, sight and roll, and the direction it is moved in.

#include <gtest/gtest.h>

#include "combat/MissileAttacks.h"
#include "fixtures/Fixtures.h"
#include "platform/Clock.h"

namespace
{
// The rand() value that makes Random(uiRange) give uiResult.
INT32 Draw(UINT32 uiResult, UINT32 uiRange)
{
    return INT32((uiResult * UINT32(GAME_RAND_MAX) + uiRange - 1) / uiRange);
}

struct DeviationCase
{
    const char* zWhat;
    float flLength;
    INT32 iAccuracy;
    bool fPoorSight;
    INT32 iRoll;
    bool fHit;
    float flDistance;
};

// Worked by hand: N = L x 0.08 (poor sight min(500 / L, 1.75)), the
// effective accuracy A' = (100 - trunc(L x 0.002)) x A / 100, the widest
// miss M = N + L x (300 - A') / 300 x (b - c).
const DeviationCase DEVIATIONS[] = {
    // L 1000, A 50: A' 49, N 80, M 80 + 1000 x 251 / 300 x 0.12 = 180.4.
    {"a hit at the roll of the chance lands at the hit spread", 1000, 50, false, 49, true, 80.0f},
    {"a low roll lands near the aim point", 1000, 50, false, 1, true, 80.0f / 49},
    {"a miss lands between the spreads", 1000, 50, false, 98, false, 80.0f + 49.0f / 98 * 100.4f},
    // 95 bounds the hit roll whatever the accuracy: A' 98 misses at 96.
    {"a roll above 95 always misses", 1000, 100, false, 96, false,
     80.0f + (96.0f - 98.0f) / 96 * (80.0f + 1000.0f * 202 / 300 * 0.12f - 80.0f)},
    // L 5000: A' is 90 percent of 100.
    {"at 5000 units the accuracy is 90 percent", 5000, 100, false, 90, true, 400.0f},
    {"beyond it the same roll misses", 5000, 100, false, 91, false,
     400.0f + 1.0f / 91 * (5000.0f * 210 / 300 * 0.12f)},
    // A' 0: M = L x 0.2 = 200; r + A' > 0 gives N + (100 - r) x 0.01 x (M - N).
    {"no accuracy at all never hits", 1000, 0, false, 1, false, 80.0f + 0.99f * 120.0f},
    // Poor sight over 1000: c 0.5, b 1.75, N 500.
    {"poor sight spreads even a hit wide", 1000, 50, true, 49, true, 500.0f},
};

class MissileDeviation : public ::testing::TestWithParam<DeviationCase>
{
};

TEST_P(MissileDeviation, LandsAtTheDistanceWorkedByHand)
{
    const DeviationCase& c = GetParam();
    bool fHit = !c.fHit;
    const float flDistance =
        MissileDeviationDistance(c.flLength, c.iAccuracy, c.fPoorSight, c.iRoll, &fHit);
    EXPECT_EQ(fHit, c.fHit) << c.zWhat;
    EXPECT_NEAR(flDistance, c.flDistance, 0.01f) << c.zWhat;
}

INSTANTIATE_TEST_SUITE_P(Table, MissileDeviation, ::testing::ValuesIn(DEVIATIONS));

TEST(MissileAim, AHitNeverLandsFartherThanTheHitSpreadAMissNeverNearer)
{
    constexpr float LENGTH = 2000.0f;
    constexpr float HIT_SPREAD = LENGTH * 0.08f;
    for (INT32 iAccuracy : {1, 20, 60, 100, 250, 400})
        for (INT32 iRoll = 1; iRoll <= 100; ++iRoll)
        {
            bool fHit = false;
            const float flDistance =
                MissileDeviationDistance(LENGTH, iAccuracy, false, iRoll, &fHit);
            // A' is 96 percent of the accuracy over 2000 units.
            if (fHit)
            {
                EXPECT_LE(flDistance, HIT_SPREAD + 0.01f) << iAccuracy << " " << iRoll;
            }
            else if (iRoll > iAccuracy * 96 / 100)
            {
                EXPECT_GE(flDistance, HIT_SPREAD - 0.01f) << iAccuracy << " " << iRoll;
            }
        }
}

TEST(MissileAim, TheAimMovesAcrossTheLineByTheDeviation)
{
    // Angle 0 takes the first direction across the line: straight up for a
    // level shot along z. Roll 49 of accuracy 50 over 1000 units: 80.
    fixtures::ScriptedRandom dice({Draw(0, 360), Draw(48, 100)});
    Vector3 aim(0, 0, 1000);
    MissileAimDeviation(Vector3(0, 0, 0), &aim, 50, false);
    EXPECT_NEAR(aim.x, 0.0f, 0.001f);
    EXPECT_NEAR(aim.y, 80.0f, 0.01f);
    EXPECT_NEAR(aim.z, 1000.0f, 0.001f);
}

TEST(MissileAim, ATargetCloserThanOneUnitIsNeverMovedAside)
{
    fixtures::ScriptedRandom dice({Draw(0, 360), Draw(99, 100)});
    Vector3 aim(0.5f, 0, 0);
    MissileAimDeviation(Vector3(0, 0, 0), &aim, 0, true);
    EXPECT_EQ(aim.x, 0.5f);
    EXPECT_EQ(aim.y, 0.0f);
    EXPECT_EQ(aim.z, 0.0f);
}
} // namespace
