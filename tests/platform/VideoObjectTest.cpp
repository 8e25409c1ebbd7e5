// Video objects: ids, creation and its refusals of corrupt frames, shade
// palettes, frame queries and the frame blit by id into surfaces.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "GraphicsTestSupport.h"

namespace
{
// Fixture for the video object tests, which make objects from frames written in memory or to files
// and read results back from surfaces and shade tables. TwoFrames supplies a file image whose
// bytes a test can patch at offsets counted from TABLE, where each frame has a 16-byte entry and
// the run data follows the last entry.
class VideoObjectTest : public GraphicsTest
{
  protected:
    // Frame 0 is 3x2 and filled with index 5; frame 1 is 4x4 with counting indexes and offset 1,
    // 2. The tests below rely on these sizes for their bounds and clipping numbers.
    std::vector<UINT8> TwoFrames()
    {
        return WriteDvciFrames(fixtures::TestPalette(), {fixtures::SolidFrame(3, 2, 5),
                                                         fixtures::CountingFrame(4, 4, 1, 2)});
    }
    // Frame data patched after writing: offset of frame 0's table entry.
    static constexpr size_t TABLE = 64 + 768;
};
} // namespace

TEST_F(VideoObjectTest, ListedObjectsGetOddIdsFromThree)
{
    std::vector<UINT8> bytes = TwoFrames();
    EXPECT_EQ(AddObjectFile("a.dvg", bytes), 3u);
    EXPECT_EQ(AddObjectFile("b.dvg", bytes), 5u);
    EXPECT_TRUE(DeleteVideoObject(3));
    EXPECT_FALSE(DeleteVideoObject(3));
    // The deleted id 3 is not handed out again: the third object gets 7, so a stale id cannot
    // reach a newer object.
    EXPECT_EQ(AddObjectFile("c.dvg", bytes), 7u);
    EXPECT_TRUE(VideoObjectsInitialized());
    ShutdownVideoObjects();
    EXPECT_FALSE(VideoObjectsInitialized());
    InitializeVideoObjects();
    // Shutting down and initializing restarts the numbering at 3.
    EXPECT_EQ(AddObjectFile("d.dvg", bytes), 3u);
}

TEST_F(VideoObjectTest, FrameQueriesRefuseFramesPastTheCount)
{
    UINT32 uiId = AddObjectFile("a.dvg", TwoFrames());
    ImageFrame frame;
    ASSERT_TRUE(GetVideoObjectFrameInfoById(uiId, &frame, 1));
    EXPECT_EQ(frame.sOffsetX, 1);
    EXPECT_EQ(frame.sOffsetY, 2);
    UINT16 usWidth = 0, usHeight = 0;
    ASSERT_TRUE(GetVideoObjectFrameSize(uiId, 0, &usWidth, &usHeight));
    EXPECT_EQ(usWidth, 3);
    EXPECT_EQ(usHeight, 2);
    // The frames are 0 and 1, so 2 is the first index past the count.
    EXPECT_FALSE(GetVideoObjectFrameInfoById(uiId, &frame, 2));
    // Ids advance by two, so uiId + 2 is the next id, not given out yet.
    EXPECT_FALSE(GetVideoObjectFrameSize(uiId + 2, 0, &usWidth, &usHeight));
    UINT16 palette[256];
    ASSERT_TRUE(CopyVideoObjectPalette16BPP(uiId, palette));
    EXPECT_EQ(palette[77], PaletteColour(77));
    VideoObject* pObject = nullptr;
    ASSERT_TRUE(GetVideoObjectById(&pObject, uiId));
    UINT8 ubIndex = 0;
    // Each of the three queries goes one past a single limit of the two-frame, 3x2 object: frame
    // 2, then column 3, then row 2.
    EXPECT_FALSE(GetVideoObjectPixel(&ubIndex, pObject, 2, 0, 0));
    EXPECT_FALSE(GetVideoObjectPixel(&ubIndex, pObject, 0, 3, 0));
    EXPECT_FALSE(GetVideoObjectPixel(&ubIndex, pObject, 0, 0, 2));
}

TEST_F(VideoObjectTest, PixelQueryWalksTheRuns)
{
    DvciFrameSource frame{0, 0, 10, 2, {}};
    // Row 0 is five transparent pixels, the opaque 7, 8, 9, then two transparent ones; row 1 is
    // opaque throughout. The cases probe run edges, and those in row 1 are right only if all of
    // row 0's runs are skipped first.
    frame.indexes = {0, 0, 0, 0, 0, 7, 8, 9, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    VideoObject* pObject = MakeObject({frame});
    ASSERT_NE(pObject, nullptr);
    // 99 is not an expected value, so a query that succeeds without writing fails the first case,
    // which expects 0 for a transparent pixel.
    UINT8 ubIndex = 99;
    struct Case
    {
        UINT16 usX, usY;
        UINT8 ubExpected;
    };
    for (const Case& c : {Case{4, 0, 0}, Case{5, 0, 7}, Case{7, 0, 9}, Case{9, 0, 0}, Case{0, 1, 1},
                          Case{9, 1, 10}})
    {
        ASSERT_TRUE(GetVideoObjectPixel(&ubIndex, pObject, 0, c.usX, c.usY));
        EXPECT_EQ(ubIndex, c.ubExpected) << c.usX << "," << c.usY;
    }
}

TEST_F(VideoObjectTest, ImagesWithoutSubImagesAndCorruptFramesAreRefused)
{
    Palette256 palette = fixtures::TestPalette();
    fixtures::WriteImageFile(m_dir, "pic.pcx", WritePcx(palette, 2, 2, {1, 2, 3, 4}));
    fixtures::WriteImageFile(m_dir, "flat.dvg",
                             WriteDvciIndexedPicture(palette, 2, 2, {1, 2, 3, 4}));
    VideoObjectDesc desc{};
    desc.fCreateFlags = VOBJ_CREATE_FROMFILE;
    // The first two files are valid pictures but carry no sub-images, and the third does not
    // exist; creation answers all three with null.
    for (const char* zName : {"pic.pcx", "flat.dvg", "missing.dvg"})
    {
        std::strcpy(desc.zFileName, zName);
        EXPECT_EQ(CreateVideoObject(&desc), nullptr) << zName;
    }
    // With neither source flag set, creation is refused although a file name is still in the
    // description.
    desc.fCreateFlags = 0;
    EXPECT_EQ(CreateVideoObject(&desc), nullptr);

    std::vector<UINT8> good = TwoFrames();
    // Works on a copy of the good bytes, so each case carries exactly one changed byte.
    auto patched = [&](size_t offset, UINT8 value)
    {
        std::vector<UINT8> bytes = good;
        bytes[offset] = value;
        return bytes;
    };
    // Run data starts after the two 16-byte entries, at 832 + 32 = 864. Its first byte heads frame
    // 0's first row: a plain value counts opaque pixels, and the high bit marks a transparent run,
    // so 4 and 0x84 both describe four pixels in a row of three.
    size_t data = TABLE + 2 * 16;
    struct Case
    {
        const char* zWhat;
        std::vector<UINT8> bytes;
    };
    // Within an entry the patches hit the data offset at 0, the length at 4, the height at 12 and
    // the width at 14. Values are low byte first: 0xEA in byte 15 turns width 3 into 0xEA00 + 3 =
    // 59907.
    const Case cases[] = {
        {"frame offset past the data", patched(TABLE + 16 + 1, 0x10)},
        {"frame length past the data", patched(TABLE + 4, 0xF0)},
        {"row wider than the frame", patched(data, 4)},
        {"transparent run wider than the frame", patched(data, 0x84)},
        {"frame taller than its data", patched(TABLE + 16 + 12, 40)},
        {"row narrower than the frame", patched(TABLE + 14, 5)},
        {"frame of 60000 columns over a few bytes", patched(TABLE + 15, 0xEA)},
    };
    for (const Case& c : cases)
    {
        Image* pImage =
            LoadImageFromMemory("x.dvg", c.bytes.data(), static_cast<UINT32>(c.bytes.size()),
                                IMAGE_PALETTE | IMAGE_BITMAPDATA);
        // Loading has to succeed for every case, which shows that the refusal comes from object
        // creation and not from the image loader.
        ASSERT_NE(pImage, nullptr) << c.zWhat;
        VideoObjectDesc fromImage{};
        fromImage.fCreateFlags = VOBJ_CREATE_FROMIMAGE;
        fromImage.pImage = pImage;
        EXPECT_EQ(CreateVideoObject(&fromImage), nullptr) << c.zWhat;
        // The test frees the image itself after the refused creation.
        FreeImage(pImage);
    }
}

TEST_F(VideoObjectTest, CompressedFramesAreInflatedAtCreation)
{
    VideoObject* pObject =
        MakeObject({fixtures::SolidFrame(2, 2, 5), fixtures::CountingFrame(7, 5)}, true);
    ASSERT_NE(pObject, nullptr);
    ASSERT_TRUE(BltVideoObjectToSurface(FRAME_BUFFER, pObject, 1, 20, 30, VOBJ_BLT_TRANSPARENT));
    // The last pixel of the 7x5 frame, column 6 and row 4, lands at 20 + 6, 30 + 4. The count of
    // 35 below then shows that the whole frame was drawn and nothing else.
    EXPECT_EQ(m_host.Pixel(26, 34), PaletteColour(fixtures::CountingIndex(6, 4, 7)));
    EXPECT_EQ(m_host.CountNot(0), 35);

    std::vector<UINT8> bytes =
        WriteDvciFrames(fixtures::TestPalette(), {fixtures::CountingFrame(7, 5)}, true);
    // Cutting eight bytes leaves the compressed data incomplete. Byte 8 is then set to the bytes
    // remaining after the single table entry, so the image still loads and the shortage only shows
    // at creation. The one-byte cast needs that remainder to stay below 256.
    bytes.resize(bytes.size() - 8);
    bytes[8] = static_cast<UINT8>(bytes.size() - TABLE - 16);
    Image* pImage = LoadImageFromMemory("x.dvg", bytes.data(), static_cast<UINT32>(bytes.size()),
                                        IMAGE_PALETTE | IMAGE_BITMAPDATA);
    ASSERT_NE(pImage, nullptr);
    VideoObjectDesc desc{};
    desc.fCreateFlags = VOBJ_CREATE_FROMIMAGE;
    desc.pImage = pImage;
    EXPECT_EQ(CreateVideoObject(&desc), nullptr);
    FreeImage(pImage);
}

TEST_F(VideoObjectTest, BlitByIdIsClippedToTheSurface)
{
    UINT32 uiId = AddObjectFile("a.dvg", TwoFrames());
    INT32 iSmall = AddEmptySurface(3, 3, 16);
    ASSERT_TRUE(BltVideoObjectById(iSmall, uiId, 1, 0, 0, VOBJ_BLT_TRANSPARENT));
    // Frame 1 lies at 1, 2 and is cut to the 3x3 surface.
    EXPECT_EQ(SurfacePixel(iSmall, 1, 2), PaletteColour(fixtures::CountingIndex(0, 0, 4)));
    // Only columns 0 and 1 of the frame's first row fit: offset 1, 2 puts them at x 1 and 2 in the
    // last row of the surface.
    EXPECT_EQ(SurfacePixel(iSmall, 2, 2), PaletteColour(fixtures::CountingIndex(1, 0, 4)));
    EXPECT_EQ(SurfacePixel(iSmall, 0, 0), 0);
    // At x 1 the three columns would reach x 3, one past the edge. A mirrored blit is then dropped
    // whole instead of clipped, yet still reports success.
    ASSERT_TRUE(BltVideoObjectById(iSmall, uiId, 0, 1, 1, VOBJ_BLT_MIRROR)); // too wide: nothing
    EXPECT_EQ(SurfacePixel(iSmall, 1, 1), 0);
    // Lying wholly outside the surface counts as success; the failures below come from an unknown
    // id, a frame past the count, an 8-bit surface and no surface.
    EXPECT_TRUE(BltVideoObjectById(iSmall, uiId, 0, 500, 500, VOBJ_BLT_TRANSPARENT));
    EXPECT_FALSE(BltVideoObjectById(iSmall, uiId + 2, 0, 0, 0, VOBJ_BLT_TRANSPARENT));
    EXPECT_FALSE(BltVideoObjectById(iSmall, uiId, 2, 0, 0, VOBJ_BLT_TRANSPARENT));
    EXPECT_FALSE(BltVideoObjectById(AddEmptySurface(3, 3, 8), uiId, 0, 0, 0, VOBJ_BLT_TRANSPARENT));
    EXPECT_FALSE(BltVideoObjectById(NO_SURFACE, uiId, 0, 0, 0, VOBJ_BLT_TRANSPARENT));
    // The frame offset applies here too: 126 + 1 and 0 + 2 give the pixel checked at 127, 2.
    EXPECT_TRUE(BltVideoObjectById(MOUSE_BUFFER, uiId, 1, 126, 0, VOBJ_BLT_TRANSPARENT));
    EXPECT_EQ(m_host.MousePixel(127, 2), PaletteColour(fixtures::CountingIndex(0, 0, 4)));
}

TEST_F(VideoObjectTest, MirroredFlagWinsOverTransparent)
{
    VideoObject* pObject = MakeObject({fixtures::CountingFrame(3, 1)});
    // The value sets two flag bits at once. The row comes out reversed, with column 2 at x 0 and
    // column 0 at x 2.
    ASSERT_TRUE(BltVideoObjectToSurface(FRAME_BUFFER, pObject, 0, 0, 0, 0x1002));
    EXPECT_EQ(m_host.Pixel(0, 0), PaletteColour(fixtures::CountingIndex(2, 0, 3)));
    EXPECT_EQ(m_host.Pixel(2, 0), PaletteColour(fixtures::CountingIndex(0, 0, 3)));
}

TEST_F(VideoObjectTest, ShadesScaleThePaletteAndSlotFourIsTheOwnPalette)
{
    VideoObject* pObject = MakeObject({fixtures::SolidFrame(1, 1, 200)});
    UINT16* pOwn = pObject->pPalette16;
    // The result is false even though the checks below find the tables built, so it does not
    // signal failure here.
    EXPECT_FALSE(BuildVideoObjectShades(pObject, 0));
    // Slot 4 is the same pointer as the object's own palette, not a copy, so it must not be freed
    // as a separate table.
    EXPECT_EQ(pObject->pShades[4], pOwn);
    EXPECT_EQ(pObject->pShadeCurrent, pOwn);
    // Entry 200 is (200, 55, 120).
    EXPECT_EQ(pObject->pShades[1][200],
              RGBToPixel(MakeRGB(std::min(255, 200 * 293 / 256), 55 * 293 / 256, 120 * 293 / 256)));
    // Channels are scaled in integers and rounded down: 200 * 45 / 256 is 35, 55 gives 9 and 120
    // gives 21.
    EXPECT_EQ(pObject->pShades[10][200],
              RGBToPixel(MakeRGB(200 * 45 / 256, 55 * 45 / 256, 120 * 45 / 256)));
    // The darkest slot keeps entry 200 at 1 instead of 0, while entry 0 stays 0.
    EXPECT_EQ(pObject->pShades[15][200], 1);
    EXPECT_EQ(pObject->pShades[15][0], 0);
    // Each term is rounded down before adding: 59 + 32 + 13 = 104. Slot 0 then holds 104 * 255 /
    // 256 = 103 in the green channel alone for kind 0.
    UINT32 uiGrey = 200 * 299 / 1000 + 55 * 587 / 1000 + 120 * 114 / 1000;
    EXPECT_EQ(pObject->pShades[0][200], RGBToPixel(MakeRGB(0, uiGrey * 255 / 256, 0)));
    EXPECT_EQ(pObject->pShades[16], nullptr);

    ASSERT_TRUE(SetVideoObjectShade(pObject, 10));
    EXPECT_FALSE(SetVideoObjectShade(pObject, 20));
    EXPECT_FALSE(SetVideoObjectShade(pObject, 48));
    // The two refused selections leave shade 10 current, and the blit below draws with it.
    EXPECT_EQ(pObject->pShadeCurrent, pObject->pShades[10]);
    ASSERT_TRUE(BltVideoObjectToSurface(FRAME_BUFFER, pObject, 0, 0, 0, VOBJ_BLT_TRANSPARENT));
    EXPECT_EQ(m_host.Pixel(0, 0), pObject->pShades[10][200]);

    // Built again (kind 3, red) nothing leaks or is freed twice.
    EXPECT_FALSE(BuildVideoObjectShades(pObject, 3));
    EXPECT_EQ(pObject->pShades[0][200], RGBToPixel(MakeRGB(uiGrey * 255 / 256, 0, 0)));
    // Kind 9 builds no tinted table, so slot 0 ends up null instead of keeping the red one from
    // the previous build.
    EXPECT_FALSE(BuildVideoObjectShades(pObject, 9));
    EXPECT_EQ(pObject->pShades[0], nullptr);
}
