// The review-character screen's combat information roundings.

#include <gtest/gtest.h>

#include "game/UtilityFunctions.h"
#include "screens/ReviewCharScreen.h"

TEST(ReviewCharRounding, AFifthIsRoundedHalfAwayFromZero)
{
    EXPECT_EQ(RCSFifthRounded(0), 0);
    EXPECT_EQ(RCSFifthRounded(2), 0);
    // Three fifths is 0.6 and rounds to 1, while two fifths is 0.4 and drops to 0. The negative
    // cases mirror this.
    EXPECT_EQ(RCSFifthRounded(3), 1);
    EXPECT_EQ(RCSFifthRounded(7), 1);
    EXPECT_EQ(RCSFifthRounded(8), 2);
    EXPECT_EQ(RCSFifthRounded(-2), 0);
    EXPECT_EQ(RCSFifthRounded(-3), -1);
    EXPECT_EQ(RCSFifthRounded(-8), -2);
}

TEST(ReviewCharRounding, TheDamageRangeIsScaledAndNeverBelowOne)
{
    INT32 iMin = 0;
    INT32 iMax = 0;
    RCSDamageRange(Dice{2, 1, 6}, 0, &iMin, &iMax);
    EXPECT_EQ(iMin, 3);
    EXPECT_EQ(iMax, 8);
    // The top roll, 2 * 4 = 8, gives (150 * 8 + 50) / 100 = 12.5, which integer division cuts to
    // 12.
    RCSDamageRange(Dice{0, 2, 4}, 50, &iMin, &iMax);
    EXPECT_EQ(iMin, 3); // (150 * 2 + 50) / 100
    EXPECT_EQ(iMax, 12);
    // The unscaled range would be -4 to -2, so both ends are raised to 1.
    RCSDamageRange(Dice{-5, 1, 3}, 0, &iMin, &iMax);
    EXPECT_EQ(iMin, 1);
    EXPECT_EQ(iMax, 1);
    RCSDamageRange(Dice{0, 1, 4}, -100, &iMin, &iMax);
    EXPECT_EQ(iMin, 1);
    EXPECT_EQ(iMax, 1);
}
