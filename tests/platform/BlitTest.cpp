// The frame blitters, the shade table, rectangle copies and fills, and line
// drawing, into the plain 640x480 frame buffer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

#include "GraphicsTestSupport.h"
#include "platform/VideoHost.h"

namespace
{
// Draws small synthetic frames, lines and rectangles into 16-bit pixel buffers and reads the
// pixels back one by one. A typical test makes a VideoObject from generated frames, fills m_host
// with a known background, draws through Draw or DrawIntoFrameBuffer, and compares single pixels
// with Expected or PaletteColour. A whole-buffer CountNot often follows, so that a stray write far
// from the inspected area also fails. The clip rectangle, the pixel format and the line region are
// state set before drawing, and tests that draw several times refill the buffer in between.
class BlitTest : public GraphicsTest
{
  protected:
    // Draws frame 0 with the transparent blitter that BltVideoObjectToBuffer picks.
    void Draw(VideoObject* pObject, INT32 iX, INT32 iY, UINT32 fFlags = VOBJ_BLT_TRANSPARENT)
    {
        // The blit must report success here even when clipping leaves nothing to draw; the
        // clipping and mirror tests rely on that.
        DrawIntoFrameBuffer(
            [&](UINT8* pPixels, UINT32 uiPitch)
            { EXPECT_TRUE(BltVideoObjectToBuffer(pPixels, uiPitch, pObject, 0, iX, iY, fFlags)); });
    }
    // The counting frame's colour at frame column x, row y, or 0 outside.
    UINT16 Expected(int iX, int iY, int iWidth, int iHeight)
    {
        // Returning 0 outside the frame lets callers loop over a larger area than the frame. It
        // only matches a buffer whose background is 0.
        if (iX < 0 || iY < 0 || iX >= iWidth || iY >= iHeight)
            return 0;
        return PaletteColour(fixtures::CountingIndex(iX, iY, iWidth));
    }
};
} // namespace

TEST_F(BlitTest, TransparentFrameIsDrawnThroughItsPaletteWithOffsets)
{
    // The frame is 6 by 4 with offsets 2 and 3, so drawing at 100, 50 puts its top left pixel at
    // 102, 53.
    VideoObject* pObject = MakeObject({fixtures::CountingFrame(6, 4, 2, 3)});
    ASSERT_NE(pObject, nullptr);
    Draw(pObject, 100, 50);
    // The 10 by 10 window is larger than the frame: columns 100 to 101 and 108 to 109 and rows 50
    // to 52 and 57 to 59 must stay 0.
    for (int y = 50; y < 60; ++y)
        for (int x = 100; x < 110; ++x)
            EXPECT_EQ(m_host.Pixel(x, y), Expected(x - 102, y - 53, 6, 4)) << x << "," << y;
    // 6 times 4 pixels. The count holds only because no colour in the counting frame is 0, and it
    // catches writes outside the window above.
    EXPECT_EQ(m_host.CountNot(0), 24);
}

TEST_F(BlitTest, TransparentRunsLeaveTheDestinationAlone)
{
    // Index 0 is the transparent one, so the row becomes 9, 0, 0, 9: an opaque pixel on each side
    // of a transparent run.
    DvciFrameSource frame = fixtures::SolidFrame(4, 1, 9);
    frame.indexes[1] = 0;
    frame.indexes[2] = 0;
    VideoObject* pObject = MakeObject({frame});
    // A non-zero background tells a skipped pixel from one written as 0.
    m_host.Fill(0x1234);
    Draw(pObject, 0, 0);
    EXPECT_EQ(m_host.Pixel(0, 0), PaletteColour(9));
    EXPECT_EQ(m_host.Pixel(1, 0), 0x1234);
    EXPECT_EQ(m_host.Pixel(2, 0), 0x1234);
    EXPECT_EQ(m_host.Pixel(3, 0), PaletteColour(9));
}

TEST_F(BlitTest, FramesAreClippedAtEachEdgeOfTheClipRectangle)
{
    struct Case
    {
        const char* zEdge;
        INT32 iX, iY;
    };
    // The frame is 10 by 8. At x 9 it loses one column, at x 5 five, and at x 47 only columns 0 to
    // 2 remain. At y 7 three rows are cut, at y 57 three are left, and 8, 8 cuts two columns and
    // two rows at once.
    const Case cases[] = {
        {"one pixel left", 9, 20},   {"left", 5, 20},
        {"right", 47, 20},           {"top", 20, 7},
        {"bottom", 20, 57},          {"all around", 8, 8},
        {"wholly outside", 200, 20}, {"wholly above", 20, -40},
    };
    SetClip(10, 10, 50, 60);
    VideoObject* pObject = MakeObject({fixtures::CountingFrame(10, 8)});
    for (const Case& c : cases)
    {
        // The cases share one buffer, so the pixels of the case before must go first.
        m_host.Fill(0);
        Draw(pObject, c.iX, c.iY);
        int iDrawn = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x)
            {
                // The clip rectangle is half open: 10, 10, 50, 60 admits columns 10 to 49 and rows
                // 10 to 59.
                bool fInClip = x >= 10 && x < 50 && y >= 10 && y < 60;
                UINT16 expected = fInClip ? Expected(x - c.iX, y - c.iY, 10, 8) : 0;
                ASSERT_EQ(m_host.Pixel(x, y), expected) << c.zEdge << " at " << x << "," << y;
                iDrawn += expected != 0;
            }
        // iDrawn covers only the 80 by 80 corner, while CountNot sees the whole buffer. A frame
        // wrongly drawn at x 200 would pass the loop and fail here.
        EXPECT_EQ(m_host.CountNot(0), iDrawn) << c.zEdge;
    }
}

TEST_F(BlitTest, ClippedBlitterNeverWritesOutsideABufferEvenWithAWideClip)
{
    // A clip rectangle reaching past a small buffer is cut to the buffer's
    // pitch and to row 0; ASan catches any write outside.
    SetClip(-100, -100, 2000, 2000);
    // Eight pixels a row are 16 bytes, which is the pitch given to the blitter below.
    std::vector<UINT16> small(8 * 8, 0);
    VideoObject* pObject = MakeObject({fixtures::CountingFrame(6, 6)});
    UINT8* pPixels = reinterpret_cast<UINT8*>(small.data());
    // At -3, -3 the first three rows and columns fall away, so frame pixel 3, 3 lands on small[0].
    EXPECT_TRUE(BltVideoObjectToBuffer(pPixels, 16, pObject, 0, -3, -3, VOBJ_BLT_TRANSPARENT));
    // At x 5 only columns 0 to 2 fit. Without the cut at the pitch, columns 3 to 5 would run on
    // into the next row.
    EXPECT_TRUE(BltVideoObjectToBuffer(pPixels, 16, pObject, 0, 5, 0, VOBJ_BLT_TRANSPARENT));
    EXPECT_EQ(small[0], Expected(3, 3, 6, 6));
    EXPECT_EQ(small[7], Expected(2, 0, 6, 6));
}

TEST_F(BlitTest, MirroredFrameIsDrawnOnlyWhenWhollyInside)
{
    VideoObject* pObject = MakeObject({fixtures::CountingFrame(5, 3)});
    // With both bits given the mirror blit is the one chosen, as the reversed columns below show.
    Draw(pObject, 10, 10, VOBJ_BLT_MIRROR | VOBJ_BLT_TRANSPARENT);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(m_host.Pixel(10 + x, 11), Expected(4 - x, 1, 5, 3)) << x;

    // The frame covers columns 10 to 14 and the clip now ends before 14, so exactly one column
    // sticks out.
    SetClip(0, 0, 14, 480);
    m_host.Fill(0);
    Draw(pObject, 10, 10, VOBJ_BLT_MIRROR);
    EXPECT_EQ(m_host.CountNot(0), 0);
    Draw(pObject, 10, 10, VOBJ_BLT_TRANSPARENT);
    // The same position without mirroring is clipped instead of refused: 4 columns of 3 rows.
    EXPECT_EQ(m_host.CountNot(0), 12);
}

TEST_F(BlitTest, MirroredBoxIsPlacedByTheNegatedOffset)
{
    // With an x offset of 3 the mirrored frame lies 3 pixels left of x, and
    // that box is what must fit the clip rectangle.
    VideoObject* pObject = MakeObject({fixtures::CountingFrame(4, 1, 3, 0)});
    // 10 minus the offset 3 puts the box at columns 7 to 10.
    Draw(pObject, 10, 0, VOBJ_BLT_MIRROR);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(m_host.Pixel(7 + x, 0), Expected(3 - x, 0, 4, 1));
    m_host.Fill(0);
    // 2 minus 3 starts the box at column -1, so nothing is drawn. Had the offset been added, the
    // box would be 5 to 8 and fit.
    Draw(pObject, 2, 0, VOBJ_BLT_MIRROR);
    EXPECT_EQ(m_host.CountNot(0), 0);
}

TEST_F(BlitTest, FlagsWithoutAKnownBlitDrawNothingAndSucceed)
{
    VideoObject* pObject = MakeObject({fixtures::SolidFrame(3, 3, 4)});
    // Both entry points are tried with each value, and the buffer is not cleared in between, so
    // the single count further down covers all the calls.
    for (UINT32 fFlags : {0u, 0x04u})
    {
        DrawIntoFrameBuffer(
            [&](UINT8* pPixels, UINT32 uiPitch)
            { EXPECT_TRUE(BltVideoObjectToBuffer(pPixels, uiPitch, pObject, 0, 0, 0, fFlags)); });
        EXPECT_TRUE(BltVideoObjectToSurface(FRAME_BUFFER, pObject, 0, 0, 0, fFlags)) << fFlags;
    }
    // A frame the object lacks is still a failure, whatever the flags.
    DrawIntoFrameBuffer(
        [&](UINT8* pPixels, UINT32 uiPitch)
        { EXPECT_FALSE(BltVideoObjectToBuffer(pPixels, uiPitch, pObject, 1, 0, 0, 0)); });
    EXPECT_EQ(m_host.CountNot(0), 0);
    // A known blit among unknown bits still draws.
    Draw(pObject, 0, 0, VOBJ_BLT_TRANSPARENT | 0x04);
    EXPECT_NE(m_host.CountNot(0), 0);
}

TEST_F(BlitTest, ShadowDarkensTheDestinationUnderOpaquePixels)
{
    // The frame is 9, 0, 9. Its own colour never reaches the buffer; an opaque index only marks
    // which destination pixels are darkened.
    DvciFrameSource frame = fixtures::SolidFrame(3, 1, 9);
    frame.indexes[1] = 0;
    VideoObject* pObject = MakeObject({frame});
    UINT16 usWhite = RGBToPixel(0xFFFFFF);
    m_host.Fill(usWhite);
    Draw(pObject, 0, 0, VOBJ_BLT_SHADOW);
    // Column 0 lands on 638, the transparent column 1 on 639, and column 2 would be 640, past the
    // right edge.
    Draw(pObject, 638, 5, VOBJ_BLT_SHADOW); // the clipped member
    // The table is indexed by the destination's 16-bit pixel value and holds the darkened pixel
    // value.
    UINT16 usShaded = GetShadeTable()[usWhite];
    EXPECT_EQ(m_host.Pixel(0, 0), usShaded);
    EXPECT_EQ(m_host.Pixel(1, 0), usWhite);
    EXPECT_EQ(m_host.Pixel(2, 0), usShaded);
    EXPECT_EQ(m_host.Pixel(638, 5), usShaded);
    EXPECT_EQ(m_host.Pixel(639, 5), usWhite);
}

TEST_F(BlitTest, ShadeTableScalesEachChannelAndKeepsDarkColoursAboveZero)
{
    const UINT16* pShade = GetShadeTable();
    EXPECT_EQ(pShade[0xFFFF], RGBToPixel(MakeRGB(166, 166, 166)));
    EXPECT_EQ(pShade[0], 0);
    // This colour has the value 1 in each channel of a 5-6-5 pixel. Scaled down it would be 0, and
    // the table holds 1 in its place, so that only 0 itself maps to 0.
    EXPECT_EQ(pShade[RGBToPixel(MakeRGB(8, 4, 8))], 1);
    // Collecting the bad entries gives one message with their number instead of a failure for each
    // of up to 65535 entries.
    std::set<UINT16> unset;
    for (UINT32 p = 1; p < 65536; ++p)
        if (pShade[p] == 0)
            unset.insert(static_cast<UINT16>(p));
    EXPECT_TRUE(unset.empty()) << unset.size() << " entries left at 0";

    m_host.SetFormat(PixelFormat1555());
    BuildShadeTable();
    // pShade was fetched before the rebuild, so this also requires BuildShadeTable to refill the
    // same table in place.
    EXPECT_EQ(pShade[0xFFFF], RGBToPixel(MakeRGB(166, 166, 166)));
    EXPECT_EQ(pShade[0xFFFF] & 0x8000, 0x8000);
}

TEST_F(BlitTest, ShadeRectCoversTheWholeScreenWithTheDefaultClip)
{
    m_host.Fill(0xFFFF);
    // The right and bottom edges of this rectangle are inclusive, unlike those given to SetClip:
    // 639 and 479 are the last column and row, and no pixel may be left unshaded.
    ClipRect rect{0, 0, 639, 479};
    DrawIntoFrameBuffer([&](UINT8* pPixels, UINT32 uiPitch)
                        { EXPECT_TRUE(ShadeRect16BPP(pPixels, uiPitch, &rect)); });
    EXPECT_EQ(m_host.CountNot(GetShadeTable()[0xFFFF]), 0);

    SetClip(100, 100, 110, 110);
    // The rectangle and the clip share no pixel. ShadeRect16BPP reports that as failure, where the
    // object blitters above report success.
    ClipRect outside{0, 0, 50, 50};
    DrawIntoFrameBuffer([&](UINT8* pPixels, UINT32 uiPitch)
                        { EXPECT_FALSE(ShadeRect16BPP(pPixels, uiPitch, &outside)); });
}

TEST_F(BlitTest, CheckerSetsEveryOtherPixelToZeroFromTheClippedCorner)
{
    m_host.Fill(0x5555);
    // The clip cuts column 10 off the rectangle, so the pattern starts at 11, 20. Pixels with an
    // even (x - 11) + (y - 20) become 0: 11 and 13 in row 20, 12 and 14 in row 21. Counted from
    // the unclipped corner, 10, 12 and 14 would be hit in row 20.
    SetClip(11, 0, 640, 480);
    ClipRect rect{10, 20, 14, 21};
    DrawIntoFrameBuffer([&](UINT8* pPixels, UINT32 uiPitch)
                        { EXPECT_TRUE(CheckerRect16BPP(pPixels, uiPitch, &rect)); });
    EXPECT_EQ(m_host.Pixel(10, 20), 0x5555);
    EXPECT_EQ(m_host.Pixel(11, 20), 0);
    EXPECT_EQ(m_host.Pixel(12, 20), 0x5555);
    EXPECT_EQ(m_host.Pixel(13, 20), 0);
    EXPECT_EQ(m_host.Pixel(11, 21), 0x5555);
    EXPECT_EQ(m_host.Pixel(12, 21), 0);
    // Column 15 is one past the inclusive right edge 14. It would fit the pattern, so only the
    // rectangle's bound keeps it unchanged.
    EXPECT_EQ(m_host.Pixel(15, 20), 0x5555);
}

TEST_F(BlitTest, MirroredCopyIsClippedToTheScreen)
{
    std::vector<UINT16> source(10);
    for (int i = 0; i < 10; ++i)
        source[i] = static_cast<UINT16>(100 + i);
    DrawIntoFrameBuffer(
        [&](UINT8* pPixels, UINT32 uiPitch)
        {
            // Ten columns starting at 635 leave five on the screen. Mirroring comes before the
            // cut, so 635 shows the last source pixel, 109, and 639 shows 105.
            CopyRect16BPPMirrored(pPixels, uiPitch, reinterpret_cast<UINT8*>(source.data()), 20,
                                  635, 3, 0, 0, 10, 1);
        });
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(m_host.Pixel(635 + i, 3), 100 + 9 - i);
    // The five columns that do not fit must not spill into the start of the next row.
    EXPECT_EQ(m_host.CountNot(0), 5);
}

TEST_F(BlitTest, TextBlitterPaintsGlyphValuesWithTheCurrentColours)
{
    // One pixel for each kind of glyph value: 0 takes the background, 1 the shadow, and 2 and 7
    // both the foreground.
    DvciFrameSource frame{0, 0, 4, 1, {0, 1, 2, 7}};
    VideoObject* pObject = MakeObject({frame});
    struct Case
    {
        UINT16 usForeground, usBackground, usShadow;
        std::vector<UINT16> expected;
    };
    // A colour of 0 means that its pixels are skipped, so the fill value 0xAAAA shows through
    // there. This holds for all three colours, as the last case shows.
    const Case cases[] = {
        {0x1111, 0x2222, 0x3333, {0x2222, 0x3333, 0x1111, 0x1111}},
        {0x1111, 0, 0x3333, {0xAAAA, 0x3333, 0x1111, 0x1111}},
        {0x1111, 0x2222, 0, {0x2222, 0xAAAA, 0x1111, 0x1111}},
        {0, 0, 0, {0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA}},
    };
    for (const Case& c : cases)
    {
        m_host.Fill(0xAAAA);
        DrawIntoFrameBuffer(
            [&](UINT8* pPixels, UINT32 uiPitch)
            {
                Blt8BPPTo16BPPTextClip(pPixels, uiPitch, pObject, 0, 0, 0, nullptr, c.usForeground,
                                       c.usBackground, c.usShadow);
            });
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(m_host.Pixel(x, 0), c.expected[x]) << x;
    }
}

TEST_F(BlitTest, DrawingIntoTheFrameBufferReportsItsBox)
{
    VideoObject* pObject = MakeObject({fixtures::CountingFrame(6, 4, 1, 1)});
    // Clears boxes reported earlier, so that entry 0 is the one from the Draw below.
    m_host.ClearDirty();
    Draw(pObject, 10, 20);
    ASSERT_EQ(m_host.Dirty().size(), 1u);
    const fixtures::DirtyRect& rect = m_host.Dirty()[0];
    // 10 plus the offset 1 is 11, and the width 6 gives a right edge of 17: right and bottom are
    // exclusive.
    EXPECT_EQ(rect.iLeft, 11);
    EXPECT_EQ(rect.iTop, 21);
    EXPECT_EQ(rect.iRight, 17);
    EXPECT_EQ(rect.iBottom, 25);
    // The same drawing into a buffer of its own reports nothing.
    std::vector<UINT16> other(640 * 480);
    // The buffer has the same size and pitch as the frame buffer, so the two can only be told
    // apart by address.
    BltVideoObjectToBuffer(reinterpret_cast<UINT8*>(other.data()), 1280, pObject, 0, 10, 20,
                           VOBJ_BLT_TRANSPARENT);
    EXPECT_EQ(m_host.Dirty().size(), 1u);
}

namespace
{
// The pixels a line sets, column by column.
std::vector<int> ColumnRuns(const fixtures::PlainVideoHost& host, int iColumns, int iRows)
{
    std::vector<int> runs;
    for (int x = 0; x < iColumns; ++x)
    {
        // Only the number of set pixels is kept, not their rows, so the tests check the end points
        // separately.
        int iCount = 0;
        for (int y = 0; y < iRows; ++y)
            iCount += host.Pixel(x, y) != 0;
        runs.push_back(iCount);
    }
    return runs;
}
} // namespace

TEST_F(BlitTest, LinesFollowTheRunSliceRules)
{
    // The numbers are the pitch in bytes, left, top, width and height. DrawLine takes the pitch
    // from here, which is why the lambda below ignores the one it is handed.
    SetLineDrawRegion(1280, 0, 0, 640, 480);
    auto line = [&](int x0, int y0, int x1, int y1, bool fClip = true)
    {
        m_host.Fill(0);
        DrawIntoFrameBuffer([&](UINT8* pPixels, UINT32)
                            { DrawLine(fClip, x0, y0, x1, y1, 0x7777, pPixels); });
    };
    line(0, 0, 5, 0);
    EXPECT_EQ(m_host.CountNot(0), 6);
    line(0, 0, 0, 0);
    EXPECT_EQ(m_host.CountNot(0), 1);
    line(0, 0, 2, 7);
    // Eight rows spread over three columns. The ideal x is 2y/7, which rounds to 0 for rows 0 and
    // 1, to 1 for rows 2 to 5 and to 2 for rows 6 and 7.
    EXPECT_EQ(ColumnRuns(m_host, 3, 8), (std::vector<int>{2, 4, 2}));
    EXPECT_EQ(m_host.Pixel(0, 0), 0x7777);
    EXPECT_EQ(m_host.Pixel(2, 7), 0x7777);
    line(2, 7, 0, 0); // drawn from the upper end: the same pixels
    EXPECT_EQ(ColumnRuns(m_host, 3, 8), (std::vector<int>{2, 4, 2}));
    line(9, 0, 0, 3); // flat, leftward
    EXPECT_EQ(m_host.CountNot(0), 10);
    EXPECT_EQ(m_host.Pixel(9, 0), 0x7777);
    EXPECT_EQ(m_host.Pixel(0, 3), 0x7777);
    line(3, 3, 7, 7);
    EXPECT_EQ(m_host.CountNot(0), 5);
    EXPECT_EQ(m_host.Pixel(5, 5), 0x7777);
}

TEST_F(BlitTest, ClippedLinesStayInTheLineRegion)
{
    // Left and top 10 with width and height 20 allow pixels 10 to 29 in both directions.
    SetLineDrawRegion(1280, 10, 10, 20, 20);
    m_host.Fill(0);
    DrawIntoFrameBuffer(
        [&](UINT8* pPixels, UINT32)
        {
            DrawLine(true, -100, 15, 1000, 15, 0x7777, pPixels);
            DrawLine(true, 0, 0, 5, 5, 0x7777, pPixels); // wholly outside
            // The vertical sides at 0 and 700 lie outside the region, so only 20 pixels each of
            // the top and bottom edges remain.
            DrawRectangle(true, 0, 12, 700, 28, 0x1111, pPixels);
        });
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
        {
            if (x < 10 || x > 29 || y < 10 || y > 29)
            {
                ASSERT_EQ(m_host.Pixel(x, y), 0) << x << "," << y;
            }
        }
    EXPECT_EQ(m_host.Pixel(10, 15), 0x7777);
    EXPECT_EQ(m_host.Pixel(29, 15), 0x7777);
    EXPECT_EQ(m_host.Pixel(20, 12), 0x1111);
    EXPECT_EQ(m_host.Pixel(20, 28), 0x1111);
    // 20 pixels of the line plus 2 times 20 of the rectangle. The total also covers the buffer
    // beyond the 40 by 40 corner scanned above.
    EXPECT_EQ(m_host.CountNot(0), 60);
}

TEST_F(BlitTest, FramesOf1555ObjectsCarryTheExtraBit)
{
    m_host.SetFormat(PixelFormat1555());
    VideoObject* pObject = MakeObject({fixtures::SolidFrame(2, 1, 1)});
    Draw(pObject, 0, 0);
    EXPECT_EQ(m_host.Pixel(0, 0), RGBToPixel(MakeRGB(1, 254, 7)));
    // Bit 15 belongs to none of the three five-bit channels, so it is checked on its own.
    EXPECT_EQ(m_host.Pixel(0, 0) & 0x8000, 0x8000);
}

TEST_F(BlitTest, OnlySixteenBitDrawingIsTakenFromTheIni)
{
    fixtures::CapturedDebugOutput output;
    SetPlatformPixelDepth(16);
    EXPECT_TRUE(output.Lines().empty());
    SetPlatformPixelDepth(8);
    // A refused depth leaves the old one in force, and the object made afterwards must still draw
    // in 16 bits.
    EXPECT_EQ(GetPlatformPixelDepth(), 16);
    EXPECT_TRUE(output.Contains("pixel depth 8 is not supported"));
    VideoObject* pObject = MakeObject({fixtures::SolidFrame(2, 2, 3)});
    Draw(pObject, 0, 0);
    EXPECT_EQ(m_host.Pixel(1, 1), PaletteColour(3));
}

// Every slope in both directions: one pixel per step along the major axis,
// both end points set, each step on the minor axis at most one, and no pixel
// further than half a pixel from the ideal line.
TEST_F(BlitTest, LinesOfEverySlopeAreUnbrokenAndStayOnTheIdealLine)
{
    constexpr int SIZE = 64;
    constexpr int X0 = 20, Y0 = 10;
    SetLineDrawRegion(SIZE * 2, 0, 0, SIZE, SIZE);
    for (bool fClip : {false, true})
    {
        for (int iDX = -13; iDX <= 13; ++iDX)
        {
            for (int iDY = -13; iDY <= 13; ++iDY)
            {
                SCOPED_TRACE(testing::Message()
                             << "dx " << iDX << " dy " << iDY << " clip " << fClip);
                // Lines start at 20, 23 and reach at most 13 pixels away, so they stay within
                // columns 7 to 33 and rows 10 to 36. Drawing without clipping therefore cannot
                // leave the buffer, and clipping must change nothing.
                int iX1 = X0 + iDX, iY1 = Y0 + 13 + iDY;
                int iY0 = Y0 + 13;
                std::vector<UINT16> pixels(SIZE * SIZE, 0);
                DrawLine(fClip, X0, iY0, iX1, iY1, 0x1234, reinterpret_cast<UINT8*>(pixels.data()));
                auto at = [&](int x, int y) { return pixels[y * SIZE + x] != 0; };
                int iMajor = std::max(std::abs(iDX), std::abs(iDY));
                int iSet = 0;
                for (UINT16 usPixel : pixels)
                    iSet += usPixel != 0;
                ASSERT_EQ(iSet, iMajor + 1);
                ASSERT_TRUE(at(X0, iY0));
                ASSERT_TRUE(at(iX1, iY1));
                bool fSteep = std::abs(iDY) > std::abs(iDX);
                for (int i = 0; i <= iMajor; ++i)
                {
                    // The one pixel at step i along the major axis.
                    int iFound = -1, iHits = 0;
                    // Scans the whole minor axis at this step, so a second pixel anywhere in the
                    // same row or column is caught as well as a gap.
                    for (int j = 0; j < SIZE; ++j)
                    {
                        int x = fSteep ? j : X0 + (iDX < 0 ? -i : i);
                        int y = fSteep ? iY0 + (iDY < 0 ? -i : i) : j;
                        if (at(x, y))
                        {
                            iFound = j;
                            ++iHits;
                        }
                    }
                    ASSERT_EQ(iHits, 1) << "step " << i;
                    // The single-point line has a major length of 0 and would divide by zero, so
                    // its ideal is the start point.
                    double fIdeal = iMajor == 0 ? (fSteep ? X0 : iY0)
                                                : (fSteep ? X0 + double(iDX) * i / iMajor
                                                          : iY0 + double(iDY) * i / iMajor);
                    // Exactly half a pixel is allowed because a tie may round either way: with dx
                    // 2 and dy 1, step 1 has the ideal y 23.5, and both 23 and 24 pass. The 1e-9
                    // absorbs floating-point error.
                    ASSERT_LE(std::abs(iFound - fIdeal), 0.5 + 1e-9) << "step " << i;
                }
            }
        }
    }
}
