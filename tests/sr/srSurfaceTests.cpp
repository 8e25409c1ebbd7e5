/*
 * Exercises colour surfaces: conversion between pixel types, clipped and scaled copies, and the
 * rules for their memory. Colours go in through setPixel and come out through getPixel as 32-bit
 * ARGB, whatever type the surface stores, which lets one set of expected values serve the
 * different types. Copies are called on the target with the source as argument, and the filter for
 * a scaled copy is set on the target as well.
 */
#include "sr/srColorSurface.h"

#include <gtest/gtest.h>

namespace
{
// Colours that every 16-bit type holds exactly (their 5-bit channels widen
// back to the same 8-bit values); 565 keeps 6 bits of green.
const UINT32 kColors[4] = {0xFF000000u, 0xFFFFFFFFu, 0xFF84108Cu, 0xFF39E7EFu};

// One pixel type with the size and alpha depth expected of it. XRGB1555 counts 0 alpha bits
// although its sixteenth bit exists.
struct TypeCase
{
    INT32 type;
    INT32 bytes;
    INT32 alphaBits;
};

class PixelTypes : public ::testing::TestWithParam<TypeCase>
{
};

// The caller receives the surface with one reference and must release it. Index i lands at (i % 2,
// i / 2), so kColors[3] sits at (1, 1).
srColorSurface* FilledSurface(INT32 type)
{
    auto* surface = new srColorSurface(2, 2, type);
    surface->addReference();
    for (int i = 0; i < 4; ++i)
        surface->setPixel(i % 2, i / 2, kColors[i]);
    return surface;
}
} // namespace

TEST_P(PixelTypes, ConversionsRoundTripOnATinySurface)
{
    const TypeCase c = GetParam();
    EXPECT_EQ(srGetPixelSize(c.type), c.bytes);
    EXPECT_EQ(srGetAlphaBits(c.type), c.alphaBits);

    srColorSurface* source = FilledSurface(SR_PIXEL_ARGB8888);
    srColorSurface converted(2, 2, c.type);
    // Two conversions, out to the type under test and back, so a slip in either direction shows as
    // a changed colour. Equality can be exact: red 0x84 = 132 becomes 132 / 8 = 16 in five bits
    // and widens to 16 * 8 + 16 / 4 = 132. The four colours have alpha 255, which also survives
    // types with one alpha bit or none.
    converted.copyRect(*source, {0, 0, 2, 2}, 0, 0);
    srColorSurface back(2, 2, SR_PIXEL_ARGB8888);
    back.copyRect(converted, {0, 0, 2, 2}, 0, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(back.getPixel(i % 2, i / 2), kColors[i]) << "pixel " << i;
    source->release();
}

INSTANTIATE_TEST_SUITE_P(AllTypes, PixelTypes,
                         ::testing::Values(TypeCase{SR_PIXEL_RGB888, 3, 0},
                                           TypeCase{SR_PIXEL_ARGB8888, 4, 8},
                                           TypeCase{SR_PIXEL_RGB565, 2, 0},
                                           TypeCase{SR_PIXEL_XRGB1555, 2, 0},
                                           TypeCase{SR_PIXEL_ARGB1555, 2, 1}));

TEST(PixelValues, SixteenBitLayoutsAndAlpha)
{
    UINT8 p[4] = {};
    srARGBToPixel(SR_PIXEL_RGB565, 0xFFFF0000u, p);
    // The pixel lies in memory low byte first. Full red is 31 << 11 = 0xF800.
    EXPECT_EQ(p[0] | (p[1] << 8), 0xF800);
    srARGBToPixel(SR_PIXEL_ARGB1555, 0x80FF0000u, p);
    // The opaque bit 0x8000 plus red 31 << 10 = 0x7C00 gives 0xFC00.
    EXPECT_EQ(p[0] | (p[1] << 8), 0xFC00) << "alpha 128 sets the opaque bit";
    // Alpha 127 is just below the half that sets the opaque bit, leaving green alone: 31 << 5 =
    // 0x03E0. The same two bytes are then read as two types.
    srARGBToPixel(SR_PIXEL_ARGB1555, 0x7F00FF00u, p);
    EXPECT_EQ(p[0] | (p[1] << 8), 0x03E0);
    EXPECT_EQ(srPixelToARGB(SR_PIXEL_ARGB1555, p), 0x0000FF00u) << "no opaque bit: alpha 0";
    EXPECT_EQ(srPixelToARGB(SR_PIXEL_XRGB1555, p), 0xFF00FF00u) << "no alpha channel: opaque";
}

TEST(ScaledCopies, BoxFilterAveragesACheckerboard)
{
    srColorSurface board(8, 8, SR_PIXEL_ARGB8888);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            board.setPixel(x, y, (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u);
    srColorSurface small(4, 4, SR_PIXEL_ARGB8888);
    small.setFilter(srBoxFilter::sGet());
    // Each target pixel covers 2 x 2 source pixels, two black and two white: 510 / 4 = 127.5,
    // hence 128 give or take 1.
    small.copyScaled(board);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            UINT32 p = small.getPixel(x, y);
            EXPECT_EQ(p >> 24, 255u);
            EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 128, 1) << x << "," << y;
            EXPECT_EQ((p >> 16) & 0xFF, p & 0xFF);
        }
    // A 3:1 reduction weights the covered pixels by area: 5 of 9 are black here.
    srColorSurface third(2, 2, SR_PIXEL_RGB888);
    third.setFilter(srBoxFilter::sGet());
    srColorSurface six(6, 6, SR_PIXEL_ARGB8888);
    // Source area and target are both 6 x 6, so this copy needs no filter to keep the checkerboard
    // intact.
    six.copyScaled(board, {0, 0, 6, 6});
    third.copyScaled(six);
    // The first target pixel covers 3 x 3 source pixels with 4 white ones: 1020 / 9 is about 113.
    EXPECT_NEAR(static_cast<int>(third.getPixel(0, 0) & 0xFF), 255 * 4 / 9, 1);
}

TEST(ScaledCopies, PointFilterPicksPixelsInsteadOfAveraging)
{
    srColorSurface board(4, 4, SR_PIXEL_ARGB8888);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            board.setPixel(x, y, (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u);
    srColorSurface small(2, 2, SR_PIXEL_ARGB8888); // no filter set: point sampling
    small.copyScaled(board);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
        {
            // Either colour is accepted, since the test does not fix which source pixel is picked;
            // an average would give about 128 and fail.
            UINT32 v = small.getPixel(x, y) & 0xFF;
            EXPECT_TRUE(v == 0 || v == 255);
        }
    // Enlarging with the box filter repeats each source pixel over its area.
    srColorSurface big(8, 8, SR_PIXEL_ARGB8888);
    big.setFilter(srBoxFilter::sGet());
    big.copyScaled(board);
    EXPECT_EQ(big.getPixel(0, 0), 0xFF000000u);
    // At 2:1 enlargement target (2, 0) and (3, 1) both fall on source (1, 0), which is white.
    EXPECT_EQ(big.getPixel(2, 0), 0xFFFFFFFFu);
    EXPECT_EQ(big.getPixel(3, 1), 0xFFFFFFFFu);
}

TEST(RectangleCopies, ClipToBothSurfaces)
{
    srColorSurface source(4, 4, SR_PIXEL_RGB565);
    // Blue runs from 8 to 128 in steps of 8, so after storing in five bits the sixteen pixels
    // still differ from each other and from black.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            source.setPixel(x, y, 0xFF000000u | static_cast<UINT32>((y * 4 + x + 1) * 8));
    srColorSurface target(3, 3, SR_PIXEL_RGB565);
    // Source (-1, -1) would go to (1, 1), so source (0, 0) goes to (2, 2). When the left and top
    // are clipped, the target corner has to move by the same amount, or the image would shift.
    target.copyRect(source, {-1, -1, 3, 3}, 1, 1); // source rows -1.. clipped, target moved
    EXPECT_EQ(target.getPixel(0, 0), 0xFF000000u) << "unchanged";
    EXPECT_EQ(target.getPixel(2, 2), source.getPixel(0, 0));
    EXPECT_EQ(target.getPixel(1, 1), 0xFF000000u) << "(1, 1) would be source (-1, -1): clipped";
    EXPECT_EQ(target.getPixel(2, 1), 0xFF000000u);
    target.copyRect(source, {2, 2, 10, 10}, 1, 1);
    EXPECT_EQ(target.getPixel(1, 1), source.getPixel(2, 2));
    EXPECT_EQ(target.getPixel(2, 2), source.getPixel(3, 3));
    target.copyRect(source, {0, 0, 4, 4}, 5, 5); // entirely outside: nothing
}

TEST(SurfaceMemory, ExternalPixelsLockClearAndTouch)
{
    UINT16 pixels[3 * 4] = {}; // pitch of 4 pixels, 3 used
    // The pitch is in bytes: 4 pixels of 2 bytes make 8. The surface works directly on this array,
    // which must outlive it.
    srColorSurface frame(3, 2, SR_PIXEL_RGB565, pixels, 8);
    ASSERT_TRUE(frame.isValid());
    UINT32 changes = frame.getChangeCount();
    // The value is written as the surface stores it, here a 565 pixel, with no conversion from
    // ARGB.
    frame.clear(0xF800);
    EXPECT_EQ(pixels[0], 0xF800);
    EXPECT_EQ(pixels[2], 0xF800);
    EXPECT_EQ(pixels[3], 0) << "past the width, inside the pitch";
    EXPECT_EQ(pixels[4], 0xF800);
    EXPECT_GT(frame.getChangeCount(), changes);

    void* locked = frame.lock();
    EXPECT_EQ(locked, pixels);
    EXPECT_TRUE(frame.isLocked());
    // Locks nest: two calls to lock need two calls to unlock.
    frame.lock();
    frame.unlock();
    EXPECT_TRUE(frame.isLocked());
    frame.unlock();
    EXPECT_FALSE(frame.isLocked());

    // Three 16-bit pixels need 6 bytes a row, and 4 would make the rows overlap.
    srColorSurface tooNarrow(3, 2, SR_PIXEL_RGB565, pixels, 4);
    EXPECT_FALSE(tooNarrow.isValid()) << "a pitch below the row size is refused";
}

TEST(SurfaceMemory, ResizeKeepsTheTypeAndRefusesNonsense)
{
    srColorSurface surface(16, 16, SR_PIXEL_ARGB1555);
    EXPECT_TRUE(surface.resize(32, 64));
    EXPECT_EQ(surface.getWidth(), 32);
    EXPECT_EQ(surface.getHeight(), 64);
    EXPECT_EQ(surface.getPixelType(), SR_PIXEL_ARGB1555);
    // The size has to be judged before the old pixels are given up, as the width checked next
    // shows.
    EXPECT_FALSE(surface.resize(0, 5));
    EXPECT_EQ(surface.getWidth(), 32) << "a refused resize keeps the old pixels";
    srColorSurface bad(4, 4, 42);
    EXPECT_FALSE(bad.isValid());
    // A surface of an unknown type has to answer reads with 0 and not reach for memory.
    EXPECT_EQ(bad.getPixel(0, 0), 0u);
}

TEST(SurfaceMemory, CopyHasItsOwnPixels)
{
    srColorSurface* source = FilledSurface(SR_PIXEL_RGB888);
    srClass* made = source->vCopy();
    ASSERT_NE(made, nullptr);
    auto* copy = static_cast<srColorSurface*>(made);
    EXPECT_EQ(copy->getPixel(1, 1), kColors[3]);
    // Writing to the copy would show in the source if the two shared their pixels.
    copy->setPixel(1, 1, 0xFF000000u);
    EXPECT_EQ(source->getPixel(1, 1), kColors[3]);
    copy->release();
    source->release();
}
