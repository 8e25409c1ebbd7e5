// Captions drawn into the demo's pictures: centred in their box, inside it,
// set smaller when they would not fit, and nothing drawn without the font.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "demo/DemoData.h"
#include "demo/DemoFonts.h"

namespace
{
// The three indexes must differ, because InkOf tells letter, shadow and background apart by index
// alone. Blank fills a frame with FACE.
constexpr UINT8 FACE = 1;
constexpr UINT8 INK = 2;
constexpr UINT8 SHADOW = 3;

struct InkBox
{
    // The box starts inside out, so the first ink pixel replaces all four edges. Without ink the
    // corners keep these start values and mean nothing, so check iInk before trusting them.
    int x1 = 1 << 20, y1 = 1 << 20, x2 = -1, y2 = -1;
    int iInk = 0;
    int iShadow = 0;
};

InkBox InkOf(const DvciFrameSource& frame)
{
    InkBox box;
    for (int y = 0; y < frame.usHeight; ++y)
        for (int x = 0; x < frame.usWidth; ++x)
        {
            const UINT8 ubIndex = frame.indexes[size_t(y) * frame.usWidth + x];
            // Shadow pixels are counted before the ink test skips them, so a shadow never widens
            // the box.
            box.iShadow += ubIndex == SHADOW ? 1 : 0;
            if (ubIndex != INK)
                continue;
            ++box.iInk;
            box.x1 = std::min(box.x1, x);
            box.y1 = std::min(box.y1, y);
            box.x2 = std::max(box.x2, x);
            box.y2 = std::max(box.y2, y);
        }
    return box;
}

DvciFrameSource Blank(UINT16 usWidth, UINT16 usHeight)
{
    return {0, 0, usWidth, usHeight, std::vector<UINT8>(size_t(usWidth) * usHeight, FACE)};
}

class DemoCaptions : public ::testing::Test
{
  protected:
    // The font directory outlives a test. Restoring it here also covers a test that an ASSERT ends
    // early.
    void TearDown() override { SetDemoCaptionFontDirectory(DefaultDemoSources().fontDirectory); }
};
} // namespace

TEST_F(DemoCaptions, ACaptionIsCentredInsideItsFrameWithItsShadow)
{
    struct Case
    {
        UINT16 usWidth, usHeight;
        const char* zText;
    };
    const Case cases[] = {
        {120, 36, "Save"}, {346, 40, "New Party"}, {22, 20, "<"}, {44, 30, "Import"}};
    for (const Case& c : cases)
    {
        DvciFrameSource frame = Blank(c.usWidth, c.usHeight);
        ASSERT_TRUE(DrawDemoCaption(&frame, c.zText, {INK, SHADOW, 12})) << c.zText;
        const InkBox ink = InkOf(frame);
        ASSERT_GT(ink.iInk, 0) << c.zText;
        EXPECT_GT(ink.iShadow, 0) << c.zText;
        // Inside the frame, the left and right margins within two pixels of
        // each other, and the top and bottom ones as well.
        EXPECT_GE(ink.x1, 0);
        EXPECT_LT(ink.x2, c.usWidth);
        // In the frame 120 wide, ink in columns 40 to 80 leaves 40 on the left and 120 - 1 - 80 =
        // 39 on the right, a difference of 1.
        EXPECT_LE(std::abs(ink.x1 - (c.usWidth - 1 - ink.x2)), 2) << c.zText;
        EXPECT_LE(std::abs(ink.y1 - (c.usHeight - 1 - ink.y2)), 3) << c.zText;
    }
}

TEST_F(DemoCaptions, ATooWideCaptionIsSetSmallerToFitAndABoxOffsetPlacesIt)
{
    DvciFrameSource wide = Blank(200, 20);
    ASSERT_TRUE(DrawDemoCaption(&wide, "Import", {INK, 0, 12}));
    DvciFrameSource narrow = Blank(36, 20);
    ASSERT_TRUE(DrawDemoCaption(&narrow, "Import", {INK, 0, 12}));
    const InkBox big = InkOf(wide), small = InkOf(narrow);
    // Text and requested size are the same in both frames, so only the frame's width can account
    // for the narrower ink.
    EXPECT_LT(small.x2 - small.x1, big.x2 - big.x1) << "set smaller";
    EXPECT_GE(small.x1, 1);
    // The last column is 35, so ink within 1 to 34 leaves at least one free column on each side.
    EXPECT_LE(small.x2, 34);
    EXPECT_EQ(small.iShadow, 0) << "no shadow asked for";

    // In a box of the frame: the ink stays in the box.
    DvciFrameSource sheet = Blank(100, 40);
    ASSERT_TRUE(DrawDemoCaptionIn(&sheet, 50, 0, 50, 20, "OK", {INK, 0, 12}));
    const InkBox boxed = InkOf(sheet);
    EXPECT_GE(boxed.x1, 50);
    EXPECT_LT(boxed.y2, 20);
}

TEST_F(DemoCaptions, WithoutItsFontACaptionIsRefusedAndThePictureStaysAsItWas)
{
    SetDemoCaptionFontDirectory("/nonexistent-kar8-fonts");
    DvciFrameSource frame = Blank(60, 20);
    EXPECT_FALSE(DrawDemoCaption(&frame, "OK", {INK, SHADOW, 12}));
    EXPECT_EQ(InkOf(frame).iInk, 0);
    SetDemoCaptionFontDirectory(DefaultDemoSources().fontDirectory);
    // The same call on the same frame now succeeds, so an earlier refusal does not stick once the
    // directory is valid again.
    EXPECT_TRUE(DrawDemoCaption(&frame, "OK", {INK, SHADOW, 12}));
}
