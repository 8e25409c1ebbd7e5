// Image files: the DVCI, PCX and Targa readers, the pixel-format
// conversions, and the copy of an image into a locked buffer.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "GraphicsTestSupport.h"
#include "platform/ImageWriters.h"

namespace
{
// Checks the image readers and the copy into a buffer, mostly without touching the disk. A test
// builds a valid file in memory with one of the writers, sometimes patches or shortens its bytes,
// and passes it to Load, which returns an owning pointer that is empty when the reader refuses the
// data. The screen's pixel format is set on the host before loading, because 16-bit pictures are
// converted while they are read. Copy tests then compare the buffer with the source indexes, using
// filler bytes to show writes outside the target rectangle.
struct ImageDeleter
{
    void operator()(Image* p) const { FreeImage(p); }
};
using ImagePtr = std::unique_ptr<Image, ImageDeleter>;

// The name only selects the reader by its extension; no such file has to exist. By default both
// palette and pixels are requested, so a fault in either fails the load.
ImagePtr Load(const char* zName, const std::vector<UINT8>& bytes,
              UINT16 fFlags = IMAGE_PALETTE | IMAGE_BITMAPDATA)
{
    return ImagePtr(
        LoadImageFromMemory(zName, bytes.data(), static_cast<UINT32>(bytes.size()), fFlags));
}

// Overwrites four bytes with the low byte first, whatever the machine's byte order: 0x7FFF becomes
// FF 7F 00 00. The vector must already reach offset + 4, as nothing is grown here.
void PutLE32(std::vector<UINT8>& bytes, size_t offset, UINT32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<UINT8>(value >> (8 * i));
}

// Steps by 3 modulo 256, so no value repeats within the first 256 pixels and a shifted row or
// column shows up. A 5 x 4 picture holds 1, 4, 7 and so on up to 58.
std::vector<UINT8> Indexes(int iWidth, int iHeight)
{
    std::vector<UINT8> indexes;
    for (int i = 0; i < iWidth * iHeight; ++i)
        indexes.push_back(static_cast<UINT8>(i * 3 + 1));
    return indexes;
}

class ImageTest : public GraphicsTest
{
};
} // namespace

TEST_F(ImageTest, RGBToPixelKeepsZeroForBlackAloneInEveryFormat)
{
    struct Case
    {
        PixelFormat format;
        UINT32 uiColour;
        UINT16 usExpected;
    };
    // Colours carry red in the low byte, so 0x0000FF is red. 0x010101 would lose all its bits in a
    // 5-bit channel and become 0, the value kept for black; it is raised to 1 instead. The 1555
    // format also sets the top bit on everything but black, which makes red 0x7C00 into 0xFC00.
    const Case cases[] = {
        {PixelFormat565(), 0x000000, 0x0000},  {PixelFormat565(), 0x010101, 0x0001},
        {PixelFormat565(), 0xFFFFFF, 0xFFFF},  {PixelFormat565(), 0x0000FF, 0xF800},
        {PixelFormat565(), 0x00FF00, 0x07E0},  {PixelFormat565(), 0xFF0000, 0x001F},
        {PixelFormat555(), 0x010101, 0x0001},  {PixelFormat555(), 0xFFFFFF, 0x7FFF},
        {PixelFormat555(), 0x0000FF, 0x7C00},  {PixelFormat1555(), 0x000000, 0x0000},
        {PixelFormat1555(), 0x010101, 0x8001}, {PixelFormat1555(), 0x0000FF, 0xFC00},
    };
    for (const Case& c : cases)
    {
        m_host.SetFormat(c.format);
        EXPECT_EQ(RGBToPixel(c.uiColour), c.usExpected) << std::hex << c.uiColour;
    }
}

TEST_F(ImageTest, RgbDvciKeepsPixelsWhenMasksMatchAndConvertsOtherwise)
{
    std::vector<UINT16> pixels = {0xFFFF, 0x0000, 0xF800, 0x07E0, 0x001F, 0x0821};
    std::vector<UINT8> bytes = WriteDvciRgbPicture(3, 2, pixels);
    struct Case
    {
        PixelFormat format;
        std::vector<UINT16> expected;
    };
    // 0x0821 has the lowest bit of each 565 channel set. Going to 555, red moves down one place to
    // 0x0400, the single green bit is dropped and blue stays 1, giving 0x0401. The 1555 results
    // add 0x8000, except for 0x0000, which has to stay zero.
    const Case cases[] = {
        {PixelFormat565(), pixels},
        {PixelFormat555(), {0x7FFF, 0x0000, 0x7C00, 0x03E0, 0x001F, 0x0401}},
        {PixelFormat1555(), {0xFFFF, 0x0000, 0xFC00, 0x83E0, 0x801F, 0x8401}},
    };
    for (const Case& c : cases)
    {
        // Set before Load, since the reader converts to the format in force at that moment. The
        // same bytes therefore give different pixels on each pass.
        m_host.SetFormat(c.format);
        ImagePtr image = Load("pic.dvg", bytes);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->usWidth, 3);
        EXPECT_EQ(image->usHeight, 2);
        EXPECT_EQ(image->ubDepth, 16);
        std::vector<UINT16> loaded(6);
        std::memcpy(loaded.data(), image->pPixelData, 12);
        EXPECT_EQ(loaded, c.expected);
    }
}

TEST_F(ImageTest, DvciWithBothDataFlagsIsReadAsRgb)
{
    std::vector<UINT8> bytes = WriteDvciRgbPicture(1, 1, {0x1234});
    // Offset 16 holds the flags. With both set, a depth of 16 shows that the RGB reading wins.
    PutLE32(bytes, 16, DVCI_RGB | DVCI_INDEXED);
    ImagePtr image = Load("pic.dvg", bytes);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->ubDepth, 16);
    EXPECT_EQ(image->pPixelData[0] | (image->pPixelData[1] << 8), 0x1234);
}

TEST_F(ImageTest, IndexedDvciLoadsPaletteFramesAndPixels)
{
    std::vector<DvciFrameSource> frames = {fixtures::CountingFrame(4, 3, -1, 2),
                                           fixtures::SolidFrame(2, 2, 9)};
    std::vector<UINT8> bytes = WriteDvciFrames(fixtures::TestPalette(), frames);
    // The upper-case extension must select the same reader as the lower-case one.
    ImagePtr image = Load("OBJ.DVG", bytes);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->uiImageType, IMAGE_TYPE_DVCI);
    // The sub-image flag is reported although the caller asked only for palette and pixels.
    EXPECT_EQ(image->fFlags & (IMAGE_PALETTE | IMAGE_BITMAPDATA | IMAGE_SUBIMAGES),
              IMAGE_PALETTE | IMAGE_BITMAPDATA | IMAGE_SUBIMAGES);
    ASSERT_EQ(image->usNumberOfFrames, 2);
    EXPECT_EQ(image->pFrames[0].sOffsetX, -1);
    EXPECT_EQ(image->pFrames[0].sOffsetY, 2);
    EXPECT_EQ(image->pFrames[0].usWidth, 4);
    // Frame data lies back to back, so the second frame starts where the first one's length ends.
    EXPECT_EQ(image->pFrames[1].uiDataOffset, image->pFrames[0].uiDataLength);
    EXPECT_EQ(image->pPalette[200].ubRed, 200);
    EXPECT_EQ(image->pPalette[200].ubGreen, 55);
}

TEST_F(ImageTest, PaletteOfOtherThan256ColoursFailsOnlyWhenAskedFor)
{
    std::vector<UINT8> bytes =
        WriteDvciFrames(fixtures::TestPalette(), {fixtures::SolidFrame(2, 2, 3)});
    // The colour count is lowered to 255 and the last 3-byte entry after the 64-byte header is
    // removed with it. The file stays consistent, so the count alone is the reason for the
    // refusal.
    PutLE32(bytes, 24, 255);
    bytes.erase(bytes.begin() + 64 + 255 * 3, bytes.begin() + 64 + 256 * 3);
    EXPECT_FALSE(Load("a.dvg", bytes));
    // Without the palette flag the 255 entries are skipped, and the frame behind them is still
    // found.
    ImagePtr image = Load("a.dvg", bytes, IMAGE_BITMAPDATA);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->usNumberOfFrames, 1);
    EXPECT_EQ(image->pPalette, nullptr);
}

TEST_F(ImageTest, ApplicationDataIsLoadedOnlyOnRequest)
{
    std::vector<UINT8> bytes =
        WriteDvciFrames(fixtures::TestPalette(), {fixtures::SolidFrame(2, 2, 3)});
    // Offset 48 holds the size of the application data, which follows everything else in the file.
    PutLE32(bytes, 48, 4);
    for (UINT8 b : {'A', 'P', 'P', '!'})
        bytes.push_back(b);
    ImagePtr plain = Load("a.dvg", bytes);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->pAppData, nullptr);
    // Asking for the application data alone must leave the pixels unloaded.
    ImagePtr withData = Load("a.dvg", bytes, IMAGE_APPDATA);
    ASSERT_TRUE(withData);
    ASSERT_EQ(withData->uiAppDataSize, 4u);
    EXPECT_EQ(std::memcmp(withData->pAppData, "APP!", 4), 0);
    EXPECT_EQ(withData->pPixelData, nullptr);
}

TEST_F(ImageTest, PcxDecodesRunsAcrossRowsAndBuildsPalette16)
{
    // Rows are 4 wide, so the run of five 7s crosses from the first row into the second. Values
    // from 0xC0 up, such as 200 and 250, look like run markers in PCX and can only be stored as
    // part of a run, even when single.
    std::vector<UINT8> indexes = {7, 7, 7, 7, 7, 200, 200, 1, 2, 3, 250, 250};
    std::vector<UINT8> bytes = WritePcx(fixtures::TestPalette(), 4, 3, indexes);
    ImagePtr image = Load("pic.pcx", bytes);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->usWidth, 4);
    EXPECT_EQ(image->usHeight, 3);
    EXPECT_EQ(image->ubDepth, 8);
    EXPECT_EQ(std::vector<UINT8>(image->pPixelData, image->pPixelData + 12), indexes);
    // Loading the palette also builds its 16-bit form in the screen's format.
    EXPECT_EQ(image->pPalette16[200], PaletteColour(200));
}

TEST_F(ImageTest, TargaRowsAreTurnedTopDownAndColoursToRgb)
{
    // Given top row first in red, green, blue order, while Targa normally stores the bottom row
    // first and blue before red. Getting the same bytes back shows that the reader undoes both.
    std::vector<UINT8> rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ImagePtr image = Load("t.tga", WriteTarga24(2, 2, rgb));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->ubDepth, 24);
    EXPECT_EQ(std::vector<UINT8>(image->pPixelData, image->pPixelData + 12), rgb);

    ImagePtr image16 = Load("t.TGA", WriteTarga16(1, 2, {0x1111, 0x2222}));
    ASSERT_TRUE(image16);
    EXPECT_EQ(image16->pPixelData[0] | (image16->pPixelData[1] << 8), 0x1111);
    EXPECT_EQ(image16->pPixelData[2] | (image16->pPixelData[3] << 8), 0x2222);
}

// Pixels of another depth cannot be read: asked for, they fail the load (a
// surface of the header's size would have nothing to fill it); the header
// alone still loads.
TEST_F(ImageTest, TargaOfAnotherDepthLoadsOnlyWithoutPixels)
{
    for (UINT8 ubDepth : {8, 32})
    {
        std::vector<UINT8> bytes = WriteTarga24(1, 1, {1, 2, 3});
        // Byte 16 of a Targa header is the pixel depth.
        bytes[16] = ubDepth;
        EXPECT_FALSE(Load("t.tga", bytes)) << int(ubDepth);
        // The palette flag alone asks for no pixels, so only the header has to be acceptable.
        ImagePtr image = Load("t.tga", bytes, IMAGE_PALETTE);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->ubDepth, ubDepth);
        EXPECT_EQ(image->pPixelData, nullptr);
    }
}

// Every one of these must fail cleanly: no crash, no read past the data.
TEST_F(ImageTest, CorruptFilesFail)
{
    // Each of these files is valid as built. The cases below damage one aspect at a time, so that
    // a refusal can be put down to that damage.
    Palette256 palette = fixtures::TestPalette();
    std::vector<UINT8> frames = WriteDvciFrames(palette, {fixtures::SolidFrame(4, 4, 5)});
    std::vector<UINT8> rgb = WriteDvciRgbPicture(2, 2, {1, 2, 3, 4});
    // The same picture plain and compressed, because the size checks differ: plain data must cover
    // width x height, while compressed data may rightly be much smaller.
    std::vector<UINT8> indexed = WriteDvciIndexedPicture(palette, 4, 4, Indexes(4, 4), false);
    std::vector<UINT8> packed = WriteDvciIndexedPicture(palette, 4, 4, Indexes(4, 4), true);
    std::vector<UINT8> pcx = WritePcx(palette, 4, 4, std::vector<UINT8>(16, 9));
    std::vector<UINT8> tga = WriteTarga24(2, 2, std::vector<UINT8>(12, 1));
    // The helpers take the bytes by value and return the changed copy, so the source files stay
    // intact for later cases and calls can be nested.
    auto cut = [](std::vector<UINT8> bytes, size_t size)
    {
        bytes.resize(size);
        return bytes;
    };
    auto set = [](std::vector<UINT8> bytes, size_t offset, UINT8 value)
    {
        bytes[offset] = value;
        return bytes;
    };
    auto set32 = [](std::vector<UINT8> bytes, size_t offset, UINT32 value)
    {
        PutLE32(bytes, offset, value);
        return bytes;
    };
    struct Case
    {
        const char* zWhat;
        const char* zName;
        std::vector<UINT8> bytes;
    };
    // In the DVCI cases offset 8 is the data size, 16 the flags, 20 width and height together, and
    // 28 the frame count. A PCX needs a 128-byte header and a 769-byte palette block, so 800 bytes
    // are too few; its first data byte, at 128, is changed to a run of 63 in a picture of 16
    // pixels. The Targa colour map claims 0x1000 entries of 24 bits, 12288 bytes that the file
    // does not have.
    const Case cases[] = {
        {"empty DVCI", "a.dvg", {}},
        {"short DVCI header", "a.dvg", cut(frames, 40)},
        {"wrong magic", "a.dvg", set(frames, 0, 'X')},
        {"neither RGB nor indexed", "a.dvg", set32(frames, 16, DVCI_SUBIMAGES)},
        {"palette cut short", "a.dvg", cut(frames, 64 + 500)},
        {"frame table past the end", "a.dvg", set32(frames, 28, 0x7FFF)},
        {"pixel data past the end", "a.dvg", set32(frames, 8, 0x7FFFFFF0)},
        {"pixel data cut short", "a.dvg", cut(frames, frames.size() - 1)},
        {"RGB data cut short", "a.dvg", cut(rgb, rgb.size() - 2)},
        {"RGB of 15 bits", "a.dvg", set(rgb, 44, 15)},
        // The 65-byte file of a fuzzing run: 65535 x 65535 over one byte.
        {"RGB picture larger than its data", "a.dvg",
         set32(set32(cut(rgb, 65), 20, 0xFFFFFFFF), 8, 1)},
        {"RGB data size below width x height x 2", "a.dvg", set32(rgb, 8, 6)},
        {"indexed picture larger than its data", "a.dvg",
         set32(indexed, 20, 0xFFFFFFFF)},
        {"compressed picture larger than zlib can give", "a.dvg",
         set32(packed, 20, 0xFFFFFFFF)},
        {"PCX shorter than header and palette", "a.pcx", cut(pcx, 800)},
        {"PCX of another maker", "a.pcx", set(pcx, 0, 11)},
        {"PCX not run-length coded", "a.pcx", set(pcx, 2, 0)},
        {"PCX with xmax below xmin", "a.pcx", set(set(pcx, 4, 9), 8, 2)},
        {"PCX coded data ending early", "a.pcx", set(set(pcx, 10, 40), 11, 0)},
        {"PCX run past the picture", "a.pcx", set(pcx, 128, 0xC0 | 63)},
        {"PCX huge picture from few bytes", "a.pcx",
         set(set(set(pcx, 9, 0xFF), 10, 0xFF), 11, 0xFF)},
        {"Targa colour-mapped type", "a.tga", set(tga, 2, 1)},
        {"Targa header cut short", "a.tga", cut(tga, 10)},
        {"Targa pixels cut short", "a.tga", cut(tga, tga.size() - 1)},
        {"Targa colour map past the end", "a.tga", set(set(set(tga, 1, 1), 6, 0x10), 7, 24)},
        {"unknown extension", "a.bmp", frames},
    };
    for (const Case& c : cases)
    {
        // EXPECT lets the remaining cases run, and the label tells which one was wrongly accepted.
        EXPECT_FALSE(Load(c.zName, c.bytes)) << c.zWhat;
    }
}

TEST_F(ImageTest, FileNamesChooseTheReaderByTheirFirstDot)
{
    Palette256 palette = fixtures::TestPalette();
    fixtures::WriteImageFile(m_dir, "frame.PCX", WritePcx(palette, 2, 2, {1, 2, 3, 4}));
    fixtures::WriteImageFile(m_dir, "pic.dvg", WriteDvciRgbPicture(1, 1, {5}));
    fixtures::WriteImageFile(m_dir, "a.b/pic.dvg", WriteDvciRgbPicture(1, 1, {5}));

    // A name without an extension is completed by searching for a file that a reader knows;
    // zFileName then holds the name found.
    ImagePtr pcx(LoadImageFile("frame", IMAGE_BITMAPDATA));
    ASSERT_TRUE(pcx);
    EXPECT_EQ(pcx->uiImageType, IMAGE_TYPE_PCX);
    EXPECT_STREQ(pcx->zFileName, "frame.PCX");
    // The extension is compared without regard to case, and the file is found under its lower-case
    // name.
    ImagePtr mixed(LoadImageFile("pic.DvG", IMAGE_BITMAPDATA));
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->uiImageType, IMAGE_TYPE_DVCI);
    // The file exists, but the first dot is the one in the directory name, so what follows it
    // matches no reader. ImagePtr wraps these calls so that an image returned against expectation
    // is still freed.
    EXPECT_FALSE(ImagePtr(LoadImageFile("a.b\\pic.dvg", IMAGE_BITMAPDATA)));
    EXPECT_FALSE(ImagePtr(LoadImageFile("missing.dvg", IMAGE_BITMAPDATA)));
    EXPECT_FALSE(ImagePtr(LoadImageFile(std::string(120, 'x').c_str(), IMAGE_BITMAPDATA)));
}

TEST_F(ImageTest, CopyImageToBufferInflatesCompressedRowsFromTheTop)
{
    std::vector<UINT8> indexes = Indexes(5, 4);
    ImagePtr image =
        Load("c.dvg", WriteDvciIndexedPicture(fixtures::TestPalette(), 5, 4, indexes, true));
    ASSERT_TRUE(image);
    // Loading leaves the pixels compressed; they are inflated only while being copied.
    EXPECT_TRUE(image->fFlags & IMAGE_COMPRESSED);
    // 0xEE does not occur among the 20 indexes, so an untouched byte can be told from a copied
    // one.
    std::vector<UINT8> buffer(6 * 4, 0xEE);
    // Right and bottom are inclusive: columns 1 to 3 and rows 2 to 3, a 3 x 2 block placed at (2,
    // 1). The two rows above it still have to be inflated and dropped, since a zlib stream cannot
    // be entered in the middle.
    ImageRect rect{1, 2, 3, 3};
    ASSERT_TRUE(
        CopyImageToBuffer(image.get(), IMAGE_COPY_8_TO_8, buffer.data(), 6, 4, 2, 1, &rect));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
        {
            bool fInside = x >= 2 && x <= 4 && y >= 1 && y <= 2;
            // Maps a target pixel back to its source: (2, 1) comes from column 1 of row 2, index
            // 11, value 34.
            UINT8 expected = fInside ? indexes[(y - 1 + 2) * 5 + (x - 2 + 1)] : 0xEE;
            EXPECT_EQ(buffer[y * 6 + x], expected) << x << "," << y;
        }
}

TEST_F(ImageTest, CompressedCopiesMatchPlainOnesForEveryShapeOfRectangle)
{
    // Tall enough that the rows pass through zlib in several batches.
    const UINT16 usWidth = 300, usHeight = 500;
    std::vector<UINT8> indexes(size_t(usWidth) * usHeight);
    for (size_t i = 0; i < indexes.size(); ++i)
        indexes[i] = static_cast<UINT8>((i * 7 + i / 301) & 0xFF);
    ImagePtr packed = Load(
        "c.dvg", WriteDvciIndexedPicture(fixtures::TestPalette(), usWidth, usHeight, indexes, true));
    ImagePtr plain = Load(
        "p.dvg", WriteDvciIndexedPicture(fixtures::TestPalette(), usWidth, usHeight, indexes));
    ASSERT_TRUE(packed);
    ASSERT_TRUE(plain);
    struct Case
    {
        ImageRect rect;
        UINT16 usPitch;
        UINT16 usX, usY;
    };
    // The rectangles differ in whether source rows are whole and whether they meet without gaps in
    // the target. The last one takes columns 17 to 250, 234 of each 300, so both ends of every
    // inflated row must be left out.
    const Case cases[] = {
        {{0, 0, 299, 499}, 300, 0, 0},   // whole rows back to back: one call
        {{0, 230, 299, 499}, 300, 0, 3}, // skipped rows first, then back to back
        {{0, 0, 299, 499}, 320, 10, 0},  // whole rows into a wider pitch
        {{17, 5, 250, 480}, 300, 2, 1},  // a part of each row
    };
    for (const Case& c : cases)
    {
        // Both buffers start with the same filler and are compared whole, so bytes written outside
        // the rectangle count as a difference too. The plain copy is the reference.
        std::vector<UINT8> fromPacked(size_t(c.usPitch) * 520, 0xEE);
        std::vector<UINT8> fromPlain(fromPacked);
        ASSERT_TRUE(CopyImageToBuffer(packed.get(), IMAGE_COPY_8_TO_8, fromPacked.data(),
                                      c.usPitch, 520, c.usX, c.usY, &c.rect));
        ASSERT_TRUE(CopyImageToBuffer(plain.get(), IMAGE_COPY_8_TO_8, fromPlain.data(), c.usPitch,
                                      520, c.usX, c.usY, &c.rect));
        EXPECT_EQ(fromPacked, fromPlain) << c.rect.iLeft << "," << c.rect.iTop << " pitch "
                                         << c.usPitch;
    }
}

TEST_F(ImageTest, CopyImageToBufferRefusesWhatTheImageDoesNotHold)
{
    std::vector<UINT8> indexes = Indexes(4, 4);
    std::vector<UINT8> compressed =
        WriteDvciIndexedPicture(fixtures::TestPalette(), 4, 4, indexes, true);
    compressed.resize(compressed.size() - 6); // the zlib stream ends early
    // The data size is lowered to match the shortened file, after 64 header and 768 palette bytes.
    // The load then succeeds, and the missing end is noticed only when the copy inflates it.
    PutLE32(compressed, 8, static_cast<UINT32>(compressed.size() - 64 - 768));
    ImagePtr cut = Load("c.dvg", compressed);
    ImagePtr plain = Load("p.dvg", WriteDvciIndexedPicture(fixtures::TestPalette(), 4, 4, indexes));
    std::vector<UINT8> bytes = WriteDvciIndexedPicture(fixtures::TestPalette(), 4, 4, indexes);
    // The picture needs 16 bytes and has 8; the file is shortened by as much, so size field and
    // file agree with each other but not with the picture.
    PutLE32(bytes, 8, 8); // only two rows of data
    bytes.resize(bytes.size() - 8);
    EXPECT_FALSE(Load("s.dvg", bytes)) << "the reader refuses data short of the picture";
    // The copy keeps its own guard for an image whose data is short.
    ImagePtr shortData = Load("s.dvg", WriteDvciIndexedPicture(fixtures::TestPalette(), 4, 4, indexes));
    ASSERT_TRUE(shortData);
    // Shortened after loading, because the reader would not let such an image through.
    shortData->uiPixelDataSize = 8;
    ASSERT_TRUE(cut);
    ASSERT_TRUE(plain);
    ASSERT_TRUE(shortData);

    std::vector<UINT8> buffer(16, 0);
    ImageRect whole{0, 0, 3, 3};
    // Edges are inclusive, so the last valid column of a 4-wide picture is 3 and a right edge of 4
    // is already outside.
    ImageRect outside{0, 0, 4, 3};
    ImageRect oneColumn{2, 0, 2, 3};
    EXPECT_FALSE(CopyImageToBuffer(cut.get(), 1, buffer.data(), 4, 4, 0, 0, &whole));
    EXPECT_FALSE(CopyImageToBuffer(shortData.get(), 1, buffer.data(), 4, 4, 0, 0, &whole));
    EXPECT_FALSE(CopyImageToBuffer(plain.get(), 1, buffer.data(), 4, 4, 0, 0, &outside));
    // Right below left is refused, unlike equal edges, which mean one column.
    ImageRect backwards{2, 0, 1, 3};
    EXPECT_FALSE(CopyImageToBuffer(plain.get(), 1, buffer.data(), 4, 4, 0, 0, &backwards));
    // One column is a whole copy, not an empty one.
    EXPECT_TRUE(CopyImageToBuffer(plain.get(), 1, buffer.data(), 4, 4, 0, 0, &oneColumn));
    // The start of the second target row comes from column 2 of source row 1: index 6, value 19.
    EXPECT_EQ(buffer[4], indexes[4 + 2]);
    EXPECT_FALSE(CopyImageToBuffer(plain.get(), 2, buffer.data(), 4, 4, 0, 0, &whole));
    // Starting at column 4 of a 4-wide buffer leaves no room for a single pixel, which is a
    // failure and not an empty copy.
    EXPECT_FALSE(CopyImageToBuffer(plain.get(), 1, buffer.data(), 4, 4, 4, 0, &whole));
    // A copy larger than the buffer is cut to it.
    std::vector<UINT8> small(2 * 2, 0);
    // Placed at (1, 1) in a 2 x 2 buffer, only the source's top-left pixel fits, and it lands in
    // the last byte.
    EXPECT_TRUE(CopyImageToBuffer(plain.get(), 1, small.data(), 2, 2, 1, 1, &whole));
    EXPECT_EQ(small[3], indexes[0]);
}

TEST_F(ImageTest, ReleaseImageDataFreesOnlyTheNamedParts)
{
    ImagePtr image = Load("pic.pcx", WritePcx(fixtures::TestPalette(), 2, 1, {4, 5}));
    ASSERT_TRUE(image);
    // The 16-bit palette goes together with the 24-bit one. Clearing the pointers and the flag
    // keeps the image consistent for FreeImage, which the deleter still calls on what remains.
    ReleaseImageData(image.get(), IMAGE_PALETTE);
    EXPECT_EQ(image->pPalette, nullptr);
    EXPECT_EQ(image->pPalette16, nullptr);
    EXPECT_FALSE(image->fFlags & IMAGE_PALETTE);
    EXPECT_NE(image->pPixelData, nullptr);
}

// The two other layouts with 16 bits and a red-over-green-over-blue order
// move single bits; any other screen layout goes through RGBToPixel.
TEST_F(ImageTest, RgbDvciConvertsToTheRarerScreenLayouts)
{
    std::vector<UINT16> pixels = {0xFFFF, 0x0000, 0xF800, 0x07E0, 0x001F, 0x0821, 0x0800};
    std::vector<UINT8> bytes = WriteDvciRgbPicture(7, 1, pixels);
    // The masks show where the channels lie: red6 has six red bits, blue6 six blue bits, and
    // bgr565 swaps red and blue.
    const PixelFormat red6{0, 0xFC00, 0x03E0, 0x001F, 8, 2, -3, 0};
    const PixelFormat blue6{0, 0xF800, 0x07C0, 0x003F, 8, 3, -2, 0};
    const PixelFormat bgr565{0, 0x001F, 0x07E0, 0xF800, -3, 3, 8, 0};
    struct Case
    {
        const char* zWhat;
        PixelFormat format;
        std::vector<UINT16> expected;
    };
    // Widening a 5-bit channel to six bits leaves the new low bit clear, so white becomes 0xFBFF
    // in 6-5-5 and 0xFFFE in 5-5-6. Green loses its lowest bit in both, which turns 0x0821 into
    // 0x0801 and 0x0802. With blue on top, the lone red bit 0x0800 moves to 0x0001, while 0x0821
    // reads the same either way round.
    const Case cases[] = {
        {"6-5-5", red6, {0xFBFF, 0x0000, 0xF800, 0x03E0, 0x001F, 0x0801, 0x0800}},
        {"5-5-6", blue6, {0xFFFE, 0x0000, 0xF800, 0x07C0, 0x003E, 0x0802, 0x0800}},
        {"blue on top", bgr565, {0xFFFF, 0x0000, 0x001F, 0x07E0, 0xF800, 0x0821, 0x0001}},
    };
    for (const Case& c : cases)
    {
        // Names the layout in any failure of this pass, including the ASSERT on the load.
        SCOPED_TRACE(c.zWhat);
        m_host.SetFormat(c.format);
        ImagePtr image = Load("pic.dvg", bytes);
        ASSERT_TRUE(image);
        std::vector<UINT16> loaded(pixels.size());
        std::memcpy(loaded.data(), image->pPixelData, loaded.size() * 2);
        EXPECT_EQ(loaded, c.expected);
    }
}
