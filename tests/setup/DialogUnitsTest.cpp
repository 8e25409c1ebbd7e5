/*
 * Checks that dialog units become pixels at a quarter of the base width and an eighth of the base
 * height, rounded to the nearest pixel.
 */
#include <gtest/gtest.h>

#include "setup/DialogUnits.h"

TEST(DialogUnits, StandardBaseUnitsGiveTheUsualPixelSizes)
{
    const DialogBaseUnits standard{6, 13};
    EXPECT_EQ(DialogRectToPixels(0, 0, 402, 177, standard), (PixelRect{0, 0, 603, 288}));
    // 269 * 6 / 4 = 403.5 rounds up to 404, and 156 * 13 / 8 = 253.5 to 254.
    EXPECT_EQ(DialogRectToPixels(269, 156, 60, 16, standard), (PixelRect{404, 254, 90, 26}));
    EXPECT_EQ(DialogRectToPixels(9, 10, 29, 8, standard), (PixelRect{14, 16, 44, 13}));
}

TEST(DialogUnits, ScaleWithTheFont)
{
    const DialogBaseUnits large{8, 16};
    EXPECT_EQ(DialogRectToPixels(209, 54, 186, 22, large), (PixelRect{418, 108, 372, 44}));
}

TEST(DialogUnits, AverageCharWidthRoundsHalfOfTheLetterWidth)
{
    // Width over 26 (whole pixels) is the width of two letters, halved
    // rounding up.
    EXPECT_EQ(DialogAverageCharWidth(312), 6); // 12
    // 290 / 26 is 11 in whole pixels, and (11 + 1) / 2 = 6.
    EXPECT_EQ(DialogAverageCharWidth(290), 6); // 11
    EXPECT_EQ(DialogAverageCharWidth(280), 5); // 10
}
