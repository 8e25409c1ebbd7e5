// The surface table: ids, the fixed ids of the video device's buffers,
// creation from image files, the general blit, colour fills, shading and
// tile fills.

#include <gtest/gtest.h>

#include <cstring>

#include "GraphicsTestSupport.h"

namespace
{
// Gives the tests surfaces whose pixels tell where they came from, so that a check after a blit
// shows which source pixel landed where. Values start at 1000 and thus differ from the 0 of a
// cleared frame buffer, which DrawnColumns relies on. They are unique as long as a surface is at
// most 100 pixels wide.
class SurfaceTest : public GraphicsTest
{
  protected:
    // A 16-bit surface whose pixel (x, y) is 1000 + x + 100 * y.
    INT32 NumberedSurface(UINT16 usWidth, UINT16 usHeight)
    {
        INT32 iId = AddEmptySurface(usWidth, usHeight, 16);
        UINT32 uiPitch = 0;
        // The pitch is in bytes, so the row offset is added to the byte pointer before the cast to
        // 16-bit pixels.
        UINT8* pPixels = LockVideoSurface(iId, &uiPitch);
        for (int y = 0; y < usHeight; ++y)
            for (int x = 0; x < usWidth; ++x)
                reinterpret_cast<UINT16*>(pPixels + y * uiPitch)[x] =
                    static_cast<UINT16>(1000 + x + 100 * y);
        UnlockVideoSurface(iId);
        return iId;
    }
    static UINT16 Numbered(int iX, int iY) { return static_cast<UINT16>(1000 + iX + 100 * iY); }

    // The columns of frame-buffer row y from x0 to x1 that are not 0.
    std::vector<int> DrawnColumns(int iY, int iX0 = 0, int iX1 = 640)
    {
        std::vector<int> columns;
        for (int x = iX0; x < iX1; ++x)
            if (m_host.Pixel(x, iY) != 0)
                columns.push_back(x);
        return columns;
    }
};
} // namespace

TEST_F(SurfaceTest, ListedSurfacesGetEvenIdsThatAreNotGivenAgain)
{
    EXPECT_EQ(AddEmptySurface(4, 4, 16), 2);
    EXPECT_EQ(AddEmptySurface(4, 4, 16), 4);
    EXPECT_EQ(AddEmptySurface(4, 4, 8), 6);
    EXPECT_TRUE(DeleteVideoSurface(4));
    EXPECT_FALSE(DeleteVideoSurface(4));
    // Id 4 was deleted but is not handed out again, so a stale id cannot reach a newer surface.
    EXPECT_EQ(AddEmptySurface(4, 4, 16), 8);
    VideoSurface* pSurface = nullptr;
    EXPECT_FALSE(GetVideoSurface(&pSurface, 4));
    ASSERT_TRUE(GetVideoSurface(&pSurface, 6));
    EXPECT_EQ(pSurface->ubBitDepth, 8);
    // Restoring reports false while the table holds surfaces and true once it has been shut down.
    EXPECT_FALSE(RestoreVideoSurfaces());
    ShutdownVideoSurfaces();
    EXPECT_TRUE(RestoreVideoSurfaces());
    ASSERT_TRUE(InitializeVideoSurfaces());
    // A new start of the table begins its ids at 2 again.
    EXPECT_EQ(AddEmptySurface(4, 4, 16), 2);
}

TEST_F(SurfaceTest, FixedIdsReachTheDeviceBuffersAndReservedIdsFail)
{
    VideoSurface* pSurface = nullptr;
    ASSERT_TRUE(GetVideoSurface(&pSurface, FRAME_BUFFER));
    EXPECT_EQ(pSurface->usWidth, 640);
    EXPECT_EQ(pSurface->usHeight, 480);
    EXPECT_EQ(pSurface->ubBitDepth, 16);
    EXPECT_EQ(pSurface->pSurfaceData1, nullptr);

    UINT32 uiPitch = 0;
    // The lock hands out the host's own frame memory and not a copy, so drawing through it is seen
    // by m_host.
    EXPECT_EQ(LockVideoSurface(FRAME_BUFFER, &uiPitch),
              reinterpret_cast<UINT8*>(m_host.Frame().data()));
    UnlockVideoSurface(FRAME_BUFFER);
    EXPECT_NE(LockVideoSurface(MOUSE_BUFFER, &uiPitch), nullptr);
    EXPECT_EQ(uiPitch, 256u);
    UnlockVideoSurface(MOUSE_BUFFER);

    INT32 iSource = AddEmptySurface(4, 4, 16);
    // Besides the reserved negative ids, 3 is odd and so not an id the table gives, and 100 is
    // even but not given yet: iSource, the only listed surface here, has 2.
    for (INT32 iId : {-16, -15, -13, 3, 100})
    {
        EXPECT_FALSE(GetVideoSurface(&pSurface, iId)) << iId;
        EXPECT_FALSE(BltVideoSurface(iId, iSource, 0, 0, 0, 0, nullptr)) << iId;
        EXPECT_FALSE(ColorFillVideoSurface(iId, 0, 0, 4, 4, 1)) << iId;
        EXPECT_FALSE(ShadowVideoSurfaceRect(iId, 0, 0, 3, 3)) << iId;
        EXPECT_FALSE(SetVideoSurfaceColorKey(iId, 0)) << iId;
        // The mouse buffer can be locked, as seen above, although the other calls refuse it, so it
        // is left out of this check.
        if (iId != MOUSE_BUFFER)
        {
            EXPECT_EQ(LockVideoSurface(iId, &uiPitch), nullptr) << iId;
        }
    }
}

TEST_F(SurfaceTest, WithoutAFrameBufferTheTableDoesNotStart)
{
    fixtures::PlainVideoHost noFrame(PixelFormat565(), false);
    EXPECT_FALSE(InitializeVideoSurfaces());
}

TEST_F(SurfaceTest, CreationRefusesOtherDepthsAndVideoMemory)
{
    VideoSurfaceDesc desc{};
    desc.usWidth = 8;
    desc.usHeight = 8;
    INT32 iId = 0;
    for (UINT8 ubDepth : {0, 15, 24, 32})
    {
        desc.ubBitDepth = ubDepth;
        EXPECT_FALSE(AddVideoSurface(&desc, &iId)) << int(ubDepth);
    }
    desc.ubBitDepth = 16;
    desc.fCreateFlags = VSURFACE_CREATE_VIDEOMEM;
    EXPECT_FALSE(AddVideoSurface(&desc, &iId));
    // These extra bits do not make the creation fail, but they are not kept either: the stored
    // flags are the system memory flag alone.
    desc.fCreateFlags = 0x04 | 0x20;
    ASSERT_TRUE(AddVideoSurface(&desc, &iId));
    VideoSurface* pSurface = nullptr;
    ASSERT_TRUE(GetVideoSurface(&pSurface, iId));
    EXPECT_EQ(pSurface->fFlags, VSURFACE_SYSTEM_MEM);
}

// No size field makes a surface of gigabytes: an empty surface is bounded,
// and one made from a file must be one its pixel data can fill.
TEST_F(SurfaceTest, SurfaceSizesAreBoundedAndFilesMustFillTheirSurface)
{
    // A refused empty surface is reported as id 0, which the table does not give to a surface.
    EXPECT_EQ(AddEmptySurface(65535, 65535, 16), 0);
    // The limit is on the area and lies at 4096 x 4096: one column more is refused. A side of
    // 65535 is accepted below because the height is only 1.
    EXPECT_EQ(AddEmptySurface(4097, 4096, 8), 0);
    EXPECT_NE(AddEmptySurface(4096, 4096, 8), 0);
    EXPECT_NE(AddEmptySurface(65535, 1, 16), 0);

    // A font's frames under a header that claims 60000 x 60000: the frames
    // make a video object, not a surface.
    std::vector<UINT8> frames =
        WriteDvciFrames(fixtures::TestPalette(), {fixtures::SolidFrame(4, 4, 5)});
    // Equal bytes read the same in either byte order, so both 16-bit sizes become 0xEAEA, which is
    // 60138.
    frames[20] = frames[21] = frames[22] = frames[23] = 0xEA;
    fixtures::WriteImageFile(m_dir, "font.dvg", frames);
    VideoSurfaceDesc desc{};
    desc.fCreateFlags = VSURFACE_CREATE_FROMFILE;
    std::strcpy(desc.zFileName, "font.dvg");
    INT32 iId = 0;
    EXPECT_FALSE(AddVideoSurface(&desc, &iId));
}

TEST_F(SurfaceTest, SurfacesLoadFromImageFiles)
{
    // Twelve indexes for a 4 x 3 picture: pixel (x, y) holds 10 + x + 4 * y, so (3, 2) is 21.
    std::vector<UINT8> indexes;
    for (int i = 0; i < 12; ++i)
        indexes.push_back(static_cast<UINT8>(10 + i));
    fixtures::WriteImageFile(m_dir, "pic8.dvg",
                             WriteDvciIndexedPicture(fixtures::TestPalette(), 4, 3, indexes, true));
    fixtures::WriteImageFile(m_dir, "pic16.dvg", WriteDvciRgbPicture(2, 1, {0x1234, 0xF800}));
    // Two bytes are too few for a header, so the surface cannot be made.
    fixtures::WriteImageFile(m_dir, "bad.dvg", {'D', 'V'});

    VideoSurfaceDesc desc{};
    desc.fCreateFlags = VSURFACE_CREATE_FROMFILE;
    std::strcpy(desc.zFileName, "pic8.dvg");
    INT32 i8 = 0, i16 = 0, iBad = 0;
    ASSERT_TRUE(AddVideoSurface(&desc, &i8));
    std::strcpy(desc.zFileName, "pic16.dvg");
    ASSERT_TRUE(AddVideoSurface(&desc, &i16));
    std::strcpy(desc.zFileName, "bad.dvg");
    EXPECT_FALSE(AddVideoSurface(&desc, &iBad));

    VideoSurface* pSurface = nullptr;
    ASSERT_TRUE(GetVideoSurface(&pSurface, i8));
    EXPECT_EQ(pSurface->usWidth, 4);
    EXPECT_EQ(pSurface->ubBitDepth, 8);
    // An 8-bit surface carries its palette already converted to 16-bit pixels, which the
    // 8-to-16-bit copy below looks its colours up in.
    ASSERT_NE(pSurface->pPalette16, nullptr);
    EXPECT_EQ(pSurface->pPalette16[15], PaletteColour(15));
    EXPECT_EQ(SurfaceByte(i8, 3, 2), 21);
    EXPECT_EQ(SurfacePixel(i16, 0, 0), 0x1234);
    EXPECT_EQ(SurfacePixel(i16, 1, 0), 0xF800);

    // The 8-bit surface drawn into the frame buffer through its palette.
    UINT32 uiPitch = 0, uiSourcePitch = 0;
    UINT8* pSource = LockVideoSurface(i8, &uiSourcePitch);
    UINT8* pFrame = LockVideoSurface(FRAME_BUFFER, &uiPitch);
    // Right and bottom are exclusive, so this takes 2 x 2 pixels. Source (1, 1), index 15, lands
    // at (5, 6), and source (2, 2), index 20, at (6, 7).
    ClipRect rect{1, 1, 3, 3};
    EXPECT_TRUE(
        CopyRect8BPPTo16BPP(pFrame, uiPitch, pSurface, pSource, uiSourcePitch, 5, 6, &rect));
    // A negative destination is refused outright and not clipped, so the frame holds only the four
    // pixels of the first copy.
    EXPECT_FALSE(
        CopyRect8BPPTo16BPP(pFrame, uiPitch, pSurface, pSource, uiSourcePitch, -1, 6, &rect));
    UnlockVideoSurface(FRAME_BUFFER);
    UnlockVideoSurface(i8);
    EXPECT_EQ(m_host.Pixel(5, 6), PaletteColour(15));
    EXPECT_EQ(m_host.Pixel(6, 7), PaletteColour(20));
    EXPECT_EQ(m_host.CountNot(0), 4);
}

TEST_F(SurfaceTest, BlitWithoutSourceRectangleNeedsRoomForTheWholeSource)
{
    INT32 iSource = NumberedSurface(100, 50);
    INT32 iDest = AddEmptySurface(80, 50, 16);
    // The source is 100 wide and the destination 80. Without a source rectangle this is refused
    // and not cut down.
    EXPECT_FALSE(BltVideoSurface(iDest, iSource, 0, 0, 0, 0, nullptr));
    BltParams params{};
    // Naming the whole source as a rectangle makes the same copy legal: it is then clipped, and
    // the destination is filled up to its last pixel (79, 49).
    params.srcRect = ClipRect{0, 0, 100, 50};
    EXPECT_TRUE(BltVideoSurface(iDest, iSource, 0, 0, 0, VS_BLT_SRCSUBRECT, &params));
    EXPECT_EQ(SurfacePixel(iDest, 79, 49), Numbered(79, 49));
    EXPECT_EQ(SurfacePixel(iDest, 0, 0), Numbered(0, 0));
}

TEST_F(SurfaceTest, BlitPositionsAtAndPastTheEdges)
{
    INT32 iSource = NumberedSurface(10, 4);
    // With a source 10 wide, x = -10 ends exactly at the left edge and succeeds without drawing;
    // one further left is refused. At -9 a single column shows, at 635 the five up to 639, and 640
    // starts past the right edge.
    struct Case
    {
        INT32 iX;
        bool fResult;
        std::vector<int> columns;
    };
    const Case cases[] = {
        {640, false, {}},
        {-11, false, {}},
        {-10, true, {}},
        {-9, true, {0}},
        {635, true, {635, 636, 637, 638, 639}},
        {300, true, {300, 301, 302, 303, 304, 305, 306, 307, 308, 309}},
    };
    for (const Case& c : cases)
    {
        m_host.Fill(0);
        EXPECT_EQ(BltVideoSurface(FRAME_BUFFER, iSource, 0, c.iX, 2, 0, nullptr), c.fResult)
            << c.iX;
        EXPECT_EQ(DrawnColumns(2), c.columns) << c.iX;
    }
    m_host.Fill(0);
    // Clipping on the left has to advance the source as well: at x = -9, screen column 0 shows
    // source column 9.
    ASSERT_TRUE(BltVideoSurface(FRAME_BUFFER, iSource, 0, -9, 0, 0, nullptr));
    EXPECT_EQ(m_host.Pixel(0, 0), Numbered(9, 0));

    BltParams params{};
    // Top and bottom are both 3, so the rectangle is empty; the blit succeeds with nothing to
    // copy.
    params.srcRect = ClipRect{2, 3, 6, 3};
    EXPECT_TRUE(BltVideoSurface(FRAME_BUFFER, iSource, 0, 0, 0, VS_BLT_SRCSUBRECT, &params));
    // A source rectangle reaching out of its surface is refused.
    params.srcRect = ClipRect{5, 0, 12, 4};
    EXPECT_FALSE(BltVideoSurface(FRAME_BUFFER, iSource, 0, 0, 0, VS_BLT_SRCSUBRECT, &params));
}

TEST_F(SurfaceTest, BlitIgnoresTheClipRectangle)
{
    // A copy made while a screen has narrowed the clip still comes out whole.
    INT32 iSource = NumberedSurface(10, 10);
    // The clip leaves only 5 x 3 pixels, yet all 100 pixels of the copy are expected.
    SetClip(100, 100, 105, 103);
    ASSERT_TRUE(BltVideoSurface(FRAME_BUFFER, iSource, 0, 98, 99, 0, nullptr));
    EXPECT_EQ(m_host.CountNot(0), 10 * 10);
    EXPECT_EQ(m_host.Pixel(98, 99), Numbered(0, 0));
    EXPECT_EQ(m_host.Pixel(107, 108), Numbered(9, 9));
}

TEST_F(SurfaceTest, MirroredBlitIsClippedToTheDestinationAndScreenNotTheClip)
{
    INT32 iSource = NumberedSurface(10, 2);
    INT32 iSmall = AddEmptySurface(8, 2, 16);
    // The parameters are static inside the lambda so that the pointer it returns is still valid
    // when the blit reads them.
    ASSERT_TRUE(BltVideoSurface(iSmall, iSource, 0, 3, 0, VS_BLT_MIRROR | VS_BLT_SRCSUBRECT,
                                []
                                {
                                    static BltParams params{};
                                    params.srcRect = ClipRect{0, 0, 10, 2};
                                    return &params;
                                }()));
    // Columns 3..7 of the small surface show source columns 9..5.
    for (int x = 3; x < 8; ++x)
        EXPECT_EQ(SurfacePixel(iSmall, x, 1), Numbered(12 - x, 1)) << x;
    EXPECT_EQ(SurfacePixel(iSmall, 2, 1), 0);

    // This clip ends at column 200, so the blit at 635 would draw nothing if the clip were
    // applied.
    SetClip(0, 0, 200, 480);
    m_host.Fill(0);
    ASSERT_TRUE(BltVideoSurface(FRAME_BUFFER, iSource, 0, 635, 0, VS_BLT_MIRROR, nullptr));
    EXPECT_EQ(DrawnColumns(0), (std::vector<int>{635, 636, 637, 638, 639}));
    // Unclipped, the mirrored copy puts source column 9 at 635 and counts down from there, so
    // column 639 shows 9 - 4 = 5.
    EXPECT_EQ(m_host.Pixel(639, 0), Numbered(5, 0));
}

TEST_F(SurfaceTest, BlitFlagsNeedTheirParameters)
{
    INT32 i16 = NumberedSurface(4, 4);
    INT32 i8 = AddEmptySurface(4, 4, 8);
    // The blit does not convert between depths: 8 to 16 bits and 16 to 8 bits are both refused.
    EXPECT_FALSE(BltVideoSurface(FRAME_BUFFER, i8, 0, 0, 0, 0, nullptr));
    EXPECT_FALSE(BltVideoSurface(i8, i16, 0, 0, 0, 0, nullptr));
    BltParams params{};
    // A region and a rectangle both name the source area, so the two flags exclude each other.
    EXPECT_FALSE(
        BltVideoSurface(FRAME_BUFFER, i16, 0, 0, 0, VS_BLT_SRCREGION | VS_BLT_SRCSUBRECT, &params));
    for (UINT32 fFlag :
         {VS_BLT_COLORFILL, VS_BLT_COLORFILLRECT, VS_BLT_SRCSUBRECT, VS_BLT_DESTREGION})
    {
        EXPECT_FALSE(BltVideoSurface(FRAME_BUFFER, i16, 0, 0, 0, fFlag, nullptr)) << fFlag;
    }
    // Here the parameters are not what is lacking: neither surface has a region yet, so index 0
    // does not exist.
    EXPECT_FALSE(BltVideoSurface(FRAME_BUFFER, i16, 0, 0, 0, VS_BLT_SRCREGION, nullptr));
    EXPECT_FALSE(BltVideoSurface(FRAME_BUFFER, i16, 0, 0, 0, VS_BLT_DESTREGION, &params));
}

TEST_F(SurfaceTest, BlitsTakeRegionsByIndex)
{
    INT32 iSource = NumberedSurface(10, 10);
    VideoSurface* pSource = nullptr;
    VideoSurface* pFrame = nullptr;
    ASSERT_TRUE(GetVideoSurface(&pSource, iSource));
    ASSERT_TRUE(GetVideoSurface(&pFrame, FRAME_BUFFER));
    // This region covers 2 x 2 pixels, with right and bottom exclusive.
    VideoSurfaceRegion region{2, 3, 4, 5, {}};
    pSource->pRegions = InsertInQueue(pSource->pRegions, &region, 0);
    // Only the top left corner of the destination region counts. It is 20 x 20, but the four
    // source pixels are neither stretched nor repeated to fill it.
    VideoSurfaceRegion target{50, 60, 70, 80, {}};
    pFrame->pRegions = InsertInQueue(pFrame->pRegions, &target, 0);
    BltParams params{};
    ASSERT_TRUE(BltVideoSurface(FRAME_BUFFER, iSource, 0, 0, 0,
                                VS_BLT_SRCREGION | VS_BLT_DESTREGION, &params));
    EXPECT_EQ(m_host.CountNot(0), 4);
    EXPECT_EQ(m_host.Pixel(50, 60), Numbered(2, 3));
    EXPECT_EQ(m_host.Pixel(51, 61), Numbered(3, 4));
    // The third argument is the index of the source region, and the surface has only region 0.
    EXPECT_FALSE(BltVideoSurface(FRAME_BUFFER, iSource, 1, 0, 0, VS_BLT_SRCREGION, &params));
}

TEST_F(SurfaceTest, ColourFillsAreClippedToTheClipRectangleAndTheSurface)
{
    // Left equals right, so the rectangle is empty; the fill reports false and draws nothing.
    EXPECT_FALSE(ColorFillVideoSurface(FRAME_BUFFER, 10, 10, 10, 20, 0x1111));
    EXPECT_EQ(m_host.CountNot(0), 0);
    SetClip(5, 5, 20, 20);
    // The clip cuts columns 0 to 100 down to 5 to 19, and rows 10 and 11 lie inside it: 15 * 2
    // pixels.
    EXPECT_TRUE(ColorFillVideoSurface(FRAME_BUFFER, 0, 10, 100, 12, 0x1111));
    EXPECT_EQ(m_host.CountNot(0), 15 * 2);
    EXPECT_EQ(m_host.Pixel(5, 10), 0x1111);
    EXPECT_EQ(m_host.Pixel(19, 11), 0x1111);
    // Column 21 is already past the clip's right edge, 20, so nothing is left to fill.
    EXPECT_FALSE(ColorFillVideoSurface(FRAME_BUFFER, 21, 0, 30, 30, 0x1111));

    ResetClip();
    INT32 iSmall = AddEmptySurface(4, 4, 16);
    // With the clip reset, the surface's own 4 x 4 size is the bound, so only (2, 2) to (3, 3) are
    // filled.
    EXPECT_TRUE(ColorFillVideoSurface(iSmall, 2, 2, 600, 400, 0x2222));
    EXPECT_EQ(SurfacePixel(iSmall, 3, 3), 0x2222);
    EXPECT_EQ(SurfacePixel(iSmall, 1, 1), 0);

    BltParams params{};
    params.uiFillColor = 0x3333;
    // Cut to the surface, this leaves the pixels 0 and 1 in each direction; (2, 2) keeps the
    // earlier colour.
    params.destRect = ClipRect{-5, -5, 2, 2};
    EXPECT_TRUE(BltVideoSurface(iSmall, iSmall, 0, 0, 0, VS_BLT_COLORFILLRECT, &params));
    EXPECT_EQ(SurfacePixel(iSmall, 0, 0), 0x3333);
    EXPECT_EQ(SurfacePixel(iSmall, 2, 2), 0x2222);
    EXPECT_TRUE(BltVideoSurface(iSmall, iSmall, 0, 0, 0, VS_BLT_COLORFILL, &params));
    EXPECT_EQ(SurfacePixel(iSmall, 3, 3), 0x3333);

    // The blit's fills cover the destination whatever the clip rectangle says.
    SetClip(100, 100, 110, 110);
    params.uiFillColor = 0x4444;
    EXPECT_TRUE(BltVideoSurface(FRAME_BUFFER, iSmall, 0, 0, 0, VS_BLT_COLORFILL, &params));
    EXPECT_EQ(m_host.CountNot(0x4444), 0);
    // Reaches past the lower right corner and is cut at 640 x 480, which leaves 10 x 10 pixels.
    params.destRect = ClipRect{630, 470, 700, 500};
    params.uiFillColor = 0x5555;
    EXPECT_TRUE(BltVideoSurface(FRAME_BUFFER, iSmall, 0, 0, 0, VS_BLT_COLORFILLRECT, &params));
    EXPECT_EQ(m_host.CountNot(0x4444), 10 * 10);
    EXPECT_EQ(m_host.Pixel(639, 479), 0x5555);
}

TEST_F(SurfaceTest, FillOfTheFrameBufferIsReportedDirty)
{
    // Clears what was reported so far, so that the list below holds this one fill.
    m_host.ClearDirty();
    ColorFillVideoSurface(FRAME_BUFFER, 630, 470, 700, 500, 0x1111);
    ASSERT_EQ(m_host.Dirty().size(), 1u);
    // The rectangle is reported as clipped, 700 becoming 640 and 500 becoming 480, so the host is
    // not asked to update pixels outside the frame.
    EXPECT_EQ(m_host.Dirty()[0].iLeft, 630);
    EXPECT_EQ(m_host.Dirty()[0].iRight, 640);
    EXPECT_EQ(m_host.Dirty()[0].iBottom, 480);
    INT32 iSmall = AddEmptySurface(4, 4, 16);
    ColorFillVideoSurface(iSmall, 0, 0, 4, 4, 0x1111);
    // The count is still 1: a fill of any other surface than the frame buffer changes nothing on
    // screen and is not reported.
    EXPECT_EQ(m_host.Dirty().size(), 1u);
}

TEST_F(SurfaceTest, ShadowRectIncludesItsRightColumnAndBottomRow)
{
    UINT16 usWhite = RGBToPixel(0xFFFFFF);
    m_host.Fill(usWhite);
    // Although right and bottom are inclusive here, a rectangle whose left equals its right is
    // refused and does not shade a single column.
    EXPECT_FALSE(ShadowVideoSurfaceRect(FRAME_BUFFER, 10, 10, 10, 20));
    EXPECT_EQ(m_host.CountNot(usWhite), 0);
    // Columns 10 and 11 and rows 10 to 20, both ends included, make 2 * 11 pixels.
    EXPECT_TRUE(ShadowVideoSurfaceRect(FRAME_BUFFER, 10, 10, 11, 20));
    EXPECT_EQ(m_host.CountNot(usWhite), 2 * 11);
    // Shading replaces each pixel with the entry that the shade table holds for its value.
    EXPECT_EQ(m_host.Pixel(11, 20), GetShadeTable()[usWhite]);
    EXPECT_EQ(m_host.Pixel(12, 20), usWhite);
    EXPECT_EQ(m_host.Pixel(11, 21), usWhite);
    // Rectangles that lie wholly beside the surface fail, as does an 8-bit surface, while one that
    // merely reaches past the edges is clipped to the frame below.
    EXPECT_FALSE(ShadowVideoSurfaceRect(FRAME_BUFFER, 0, 0, -1, 5));
    EXPECT_FALSE(ShadowVideoSurfaceRect(FRAME_BUFFER, 640, 0, 700, 5));
    EXPECT_FALSE(ShadowVideoSurfaceRect(AddEmptySurface(8, 8, 8), 0, 0, 5, 5));
    EXPECT_TRUE(ShadowVideoSurfaceRect(FRAME_BUFFER, -5, -5, 2000, 2000));
    EXPECT_EQ(m_host.Pixel(639, 479), GetShadeTable()[usWhite]);
}

TEST_F(SurfaceTest, TileFillLaysFramesOnAGridFromThePhase)
{
    VideoObject* pTile = MakeObject({fixtures::CountingFrame(4, 3)});
    // Clears the frame before each fill, so that a returned frame shows that one phase alone and
    // whole frames can be compared.
    auto fill = [&](INT32 iPhaseX, INT32 iPhaseY)
    {
        m_host.Fill(0);
        EXPECT_TRUE(
            TileFillVideoSurfaceRect(FRAME_BUFFER, 10, 20, 19, 27, pTile, 0, iPhaseX, iPhaseY));
        return m_host.Frame();
    };
    std::vector<UINT16> atZero = fill(0, 0);
    // The loop runs a few pixels beyond the filled area on all sides, so tiles that spill over its
    // edges are noticed. The area is 9 x 7 and the tile 4 x 3, so the last column and row of tiles
    // are cut.
    for (int y = 18; y < 30; ++y)
        for (int x = 8; x < 22; ++x)
        {
            bool fInside = x >= 10 && x < 19 && y >= 20 && y < 27;
            UINT16 expected =
                fInside ? PaletteColour(fixtures::CountingIndex((x - 10) % 4, (y - 20) % 3, 4)) : 0;
            ASSERT_EQ(m_host.Pixel(x, y), expected) << x << "," << y;
        }
    // A phase of one whole tile, 4 across and 3 down, gives the same picture as no phase.
    EXPECT_EQ(fill(4, 3), atZero);
    // A phase of 1 moves the grid one pixel to the right: column 10 shows the tile's last column,
    // 3, and a new tile begins at 11.
    fill(1, 0);
    EXPECT_EQ(m_host.Pixel(10, 20), PaletteColour(fixtures::CountingIndex(3, 0, 4)));
    EXPECT_EQ(m_host.Pixel(11, 20), PaletteColour(fixtures::CountingIndex(0, 0, 4)));
    ClipRect clip;
    // The fills keep tiles inside their area, but the caller's clip must be unchanged afterwards,
    // here still the full width.
    GetClipRect(&clip);
    EXPECT_EQ(clip.iRight, 640);
    EXPECT_FALSE(TileFillVideoSurfaceRect(FRAME_BUFFER, 10, 20, 10, 27, pTile, 0, 0, 0));
    EXPECT_FALSE(TileFillVideoSurfaceRect(FRAME_BUFFER, 700, 20, 800, 27, pTile, 0, 0, 0));
    // The object holds a single frame, so frame 1 does not exist.
    EXPECT_FALSE(TileFillVideoSurfaceRect(FRAME_BUFFER, 0, 0, 8, 8, pTile, 1, 0, 0));
}

TEST_F(SurfaceTest, SurfaceFromAFrameHoldsTheFrame)
{
    // The frames differ in size, 2 x 2 and 5 x 3, so a surface made from the wrong one shows in
    // its width.
    std::vector<UINT8> bytes = WriteDvciFrames(
        fixtures::TestPalette(), {fixtures::SolidFrame(2, 2, 1), fixtures::CountingFrame(5, 3)});
    UINT32 uiObject = AddObjectFile("obj.dvg", bytes);
    ASSERT_NE(uiObject, 0u);
    INT32 iId = 0;
    ASSERT_TRUE(CreateVideoSurfaceFromFrame(uiObject, 1, &iId));
    VideoSurface* pSurface = nullptr;
    ASSERT_TRUE(GetVideoSurface(&pSurface, iId));
    EXPECT_EQ(pSurface->usWidth, 5);
    EXPECT_EQ(pSurface->usHeight, 3);
    EXPECT_EQ(SurfacePixel(iId, 4, 2), PaletteColour(fixtures::CountingIndex(4, 2, 5)));
    // Frames 0 and 1 exist and 2 does not; the next call fails for the object id instead.
    EXPECT_FALSE(CreateVideoSurfaceFromFrame(uiObject, 2, &iId));
    EXPECT_FALSE(CreateVideoSurfaceFromFrame(uiObject + 2, 0, &iId));
}

TEST_F(SurfaceTest, RefusedLocksDrawNothingAndLeaveNothingLocked)
{
    INT32 iSource = NumberedSurface(4, 4);
    // The frame buffer can no longer be locked, so both kinds of blit have to report failure.
    m_host.RefuseLocks(true);
    EXPECT_FALSE(BltVideoSurface(FRAME_BUFFER, iSource, 0, 0, 0, 0, nullptr));
    EXPECT_FALSE(BltVideoObjectToSurface(FRAME_BUFFER, MakeObject({fixtures::SolidFrame(2, 2, 1)}),
                                         0, 0, 0, VOBJ_BLT_TRANSPARENT));
    // Locks work again before the fixture is torn down.
    m_host.RefuseLocks(false);
}

TEST_F(SurfaceTest, ColourKeysAreStoredInTheSurfacesFormat)
{
    INT32 i16 = AddEmptySurface(2, 2, 16);
    INT32 i8 = AddEmptySurface(2, 2, 8);
    // The surface keeps the key as it was given, while its data gets it in pixel form: the low
    // byte of the colour is red, so 0x0000FF becomes 0xF800, the top five bits of a 565 pixel.
    ASSERT_TRUE(SetVideoSurfaceColorKey(i16, 0x0000FF));
    ASSERT_TRUE(SetVideoSurfaceColorKey(i8, 7));
    VideoSurface* pSurface = nullptr;
    ASSERT_TRUE(GetVideoSurface(&pSurface, i16));
    EXPECT_EQ(pSurface->uiColorKey, 0x0000FFu);
    EXPECT_EQ(pSurface->pSurfaceData->uiColorKeyLow, 0xF800u);
    ASSERT_TRUE(GetVideoSurface(&pSurface, i8));
    // On an 8-bit surface the key is a palette index and is stored without conversion.
    EXPECT_EQ(pSurface->pSurfaceData->uiColorKeyLow, 7u);
}
