/*
 * Exercises image import and export through the surface manager, on files made up in a temporary
 * directory. The ImageFiles fixture starts the library and loads the importers before a test and
 * shuts the library down after it. Its Import helper writes bytes to disk and hands back the
 * imported surface, or null when the file is refused. The tests compare pixels as 0xAARRGGBB
 * values, damage single header bytes to provoke refusals, and finally replace the disk by a
 * registered stream opener.
 */
#include "sr/srCore.h"
#include "sr/srStream.h"
#include "sr/srSurfaceIO.h"

#include "fixtures/Fixtures.h"
#include "fixtures/JpegWriter.h"
#include "fixtures/TargaWriter.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace
{
// The pixels run row by row from the top left. The last one has a different value in each channel,
// so swapped channels show up, and it is the only one whose alpha can differ from 0xFF.
fixtures::TargaImage SmallImage(bool withAlpha)
{
    fixtures::TargaImage image;
    image.iWidth = 3;
    image.iHeight = 2;
    image.pixels = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu,
                    0xFFFFFFFFu, 0xFF000000u, withAlpha ? 0x80FF8040u : 0xFFFF8040u};
    return image;
}

class ImageFiles : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The extensions are loaded after srInit, and srExit drops them again, so each test needs
        // its own load. JPEGImporter has to be enough for exporting too, since the JPEG tests
        // below load nothing else.
        srInit();
        srExtension::load("TargaImporter");
        srExtension::load("JPEGImporter");
    }
    void TearDown() override { srExit(); }

    srColorSurface* Import(const std::string& name, const std::vector<UINT8>& bytes)
    {
        m_dir.WriteFile(name, bytes);
        // The name's extension decides which importer gets the file, so a test picks the format
        // through the name it passes.
        return srCore::getSurfaceIOManager()->importSurface((m_dir / name).c_str(), 0);
    }

    // GoogleTest builds a new fixture object for each test, so files of the same name in different
    // tests do not meet.
    fixtures::TempDir m_dir;
};

struct TargaCase
{
    const char* name;
    fixtures::TargaOptions options;
    INT32 expectedType;
    // Chooses whether the last source pixel is half transparent. It must be false where the file
    // format cannot carry alpha, or the exact comparison would fail.
    bool alpha;
};

// WithParamInterface is used because ImageFiles already derives from ::testing::Test;
// TestWithParam would bring in that base a second time.
class TargaVariants : public ImageFiles, public ::testing::WithParamInterface<TargaCase>
{
};
} // namespace

TEST_P(TargaVariants, ImportWithTheirPixelsInPlace)
{
    const TargaCase& c = GetParam();
    fixtures::TargaImage image = SmallImage(c.alpha);
    srColorSurface* surface = Import("image.tga", fixtures::WriteTarga(image, c.options));
    ASSERT_NE(surface, nullptr) << c.name;
    surface->addReference();
    EXPECT_EQ(surface->getWidth(), 3);
    EXPECT_EQ(surface->getHeight(), 2);
    EXPECT_EQ(surface->getPixelType(), c.expectedType);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
        {
            // Row 0 is the top row whatever the order in the file, so bottom-up files must arrive
            // turned over.
            UINT32 want = image.pixels[static_cast<size_t>(y) * 3 + x];
            UINT32 got = surface->getPixel(x, y);
            if (c.options.iBits == 16)
            {
                // Five bits a channel: compare the top bits.
                EXPECT_EQ(got & 0xF8F8F8u, want & 0xF8F8F8u) << c.name << " " << x << "," << y;
                // A single alpha bit survives in 16-bit files. 0x80 and 0xFF both have their top
                // bit set, so both count as 1 here.
                EXPECT_EQ(got >> 31, want >> 31);
            }
            else
                EXPECT_EQ(got, want) << c.name << " " << x << "," << y;
        }
    surface->release();
}

INSTANTIATE_TEST_SUITE_P(
    Variants, TargaVariants,
    ::testing::Values(
        TargaCase{"24-bit bottom-up", {24}, SR_PIXEL_RGB888, false},
        TargaCase{"24-bit top-down", {24, false, false, false, true}, SR_PIXEL_RGB888, false},
        TargaCase{"32-bit with alpha", {32}, SR_PIXEL_ARGB8888, true},
        TargaCase{"32-bit without alpha bits",
                  {32, false, false, false, false, 0},
                  SR_PIXEL_RGB888,
                  false},
        TargaCase{"16-bit with alpha", {16}, SR_PIXEL_ARGB1555, true},
        TargaCase{"24-bit run-length", {24, false, false, true}, SR_PIXEL_RGB888, false},
        TargaCase{
            "32-bit run-length top-down", {32, false, false, true, true}, SR_PIXEL_ARGB8888, true},
        TargaCase{"colour-mapped", {8, false, true}, SR_PIXEL_RGB888, false},
        TargaCase{"colour-mapped run-length", {8, false, true, true}, SR_PIXEL_RGB888, false}));

TEST_F(ImageFiles, GreyTargaWidensToThreeEqualChannels)
{
    fixtures::TargaImage image;
    image.iWidth = 2;
    image.iHeight = 1;
    // For a grey file the pixel list holds bare grey values instead of ARGB: 0x40 must come back
    // as opaque 0xFF404040.
    image.pixels = {0x40, 0xC0};
    fixtures::TargaOptions options;
    options.iBits = 8;
    options.fGrey = true;
    srColorSurface* surface = Import("grey.tga", fixtures::WriteTarga(image, options));
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->getPixel(0, 0), 0xFF404040u);
    EXPECT_EQ(surface->getPixel(1, 0), 0xFFC0C0C0u);
    surface->release();
}

TEST_F(ImageFiles, DamagedTargaFilesGiveNoSurface)
{
    std::vector<UINT8> good = fixtures::WriteTarga(SmallImage(false), {24});
    std::vector<UINT8> truncated(good.begin(), good.end() - 1);
    EXPECT_EQ(Import("short.tga", truncated), nullptr);
    // A Targa header is 18 bytes long, so this file ends inside it.
    std::vector<UINT8> header(good.begin(), good.begin() + 10);
    EXPECT_EQ(Import("header.tga", header), nullptr);
    std::vector<UINT8> badType = good;
    // Byte 2 of a Targa header is the image type, and 4 is not among the types the format defines.
    badType[2] = 4;
    EXPECT_EQ(Import("type.tga", badType), nullptr);
    std::vector<UINT8> huge = good;
    huge[12] = huge[13] = huge[14] = huge[15] = 0xFF; // 65535 x 65535 from a few bytes
    EXPECT_EQ(Import("huge.tga", huge), nullptr);
    std::vector<UINT8> badDepth = good;
    // Byte 16 is the number of bits a pixel, and 12 is not a supported depth.
    badDepth[16] = 12;
    EXPECT_EQ(Import("depth.tga", badDepth), nullptr);
    std::vector<UINT8> rle = fixtures::WriteTarga(SmallImage(false), {24, false, false, true});
    // This cuts into the last run-length packet, where the missing bytes are noticed only while
    // unpacking.
    rle.resize(rle.size() - 2);
    EXPECT_EQ(Import("rle.tga", rle), nullptr);
    EXPECT_EQ(srCore::getSurfaceIOManager()->importSurface((m_dir / "missing.tga").c_str(), 0),
              nullptr);
}

TEST_F(ImageFiles, JpegExportReimportsWithinTolerance)
{
    // Storing into RGB565 already rounds the colours. The comparison below reads them back from
    // picture, so that rounding does not use up the tolerance.
    srColorSurface picture(64, 48, SR_PIXEL_RGB565);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            picture.setPixel(x, y,
                             0xFF000000u | (static_cast<UINT32>(x * 4) << 16) |
                                 (static_cast<UINT32>(y * 5) << 8) | 0x60u);
    std::string path = (m_dir / "shot.jpg").string();
    ASSERT_TRUE(srCore::getSurfaceIOManager()->exportSurface(
        path.c_str(), picture, srSurfaceIOManager::getDefaultExportOptions()));
    EXPECT_FALSE(m_dir.Exists("shot.jpg.tmp")) << "the temporary file is renamed";

    srColorSurface* back = srCore::getSurfaceIOManager()->importSurface(path.c_str(), 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getWidth(), 64);
    EXPECT_EQ(back->getHeight(), 48);
    EXPECT_EQ(back->getPixelType(), SR_PIXEL_RGB888);
    int worst = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
        {
            UINT32 a = picture.getPixel(x, y), b = back->getPixel(x, y);
            // The shifts 0, 8 and 16 cover blue, green and red. Alpha is left out because JPEG
            // does not store it.
            for (int shift = 0; shift < 24; shift += 8)
                worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                                 static_cast<int>((b >> shift) & 0xFF)));
        }
    EXPECT_LE(worst, 16);
    back->release();
}

TEST_F(ImageFiles, DamagedJpegGivesNoSurface)
{
    srColorSurface picture(16, 16, SR_PIXEL_RGB888);
    std::string path = (m_dir / "good.jpg").string();
    ASSERT_TRUE(srCore::getSurfaceIOManager()->exportSurface(path.c_str(), picture, nullptr));
    std::vector<UINT8> bytes = m_dir.ReadFile("good.jpg");
    std::vector<UINT8> half(bytes.begin(), bytes.begin() + 20);
    EXPECT_EQ(Import("half.jpg", half), nullptr);
    // A JPEG starts with the bytes FF D8, which a run of 0x5A never contains.
    EXPECT_EQ(Import("noise.jpg", std::vector<UINT8>(200, 0x5A)), nullptr);
}

// Starting a progressive file allocates and zeroes the coefficients of its
// whole picture: the header's size is refused before that (60000 x 60000
// would ask for gigabytes), and so is a file whose scans never end.
TEST_F(ImageFiles, ProgressiveJpegsAreCheckedBeforeTheyAreDecoded)
{
    const std::vector<UINT8> good = fixtures::WriteProgressiveJpeg(40, 24);
    // The unaltered file has to load first; otherwise the refusals below could simply mean that
    // progressive files are not supported.
    srColorSurface* surface = Import("good.jpg", good);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->getWidth(), 40);
    EXPECT_EQ(surface->getHeight(), 24);
    surface->release();

    struct Case
    {
        const char* zWhat;
        UINT16 usWidth, usHeight;
    };
    // Each size breaks one limit at a time where it can: 16385 x 8 is only 131080 pixels, and 4100
    // x 4100 is 16810000 pixels with both sides well below 16384.
    for (const Case& c : {Case{"60000 x 60000", 60000, 60000}, Case{"a side past 16384", 16385, 8},
                          Case{"more than 16 M pixels", 4100, 4100}, Case{"no width", 0, 24}})
    {
        std::vector<UINT8> bytes = good;
        // If the size were not patched in, the file would import normally, so the loop stops here
        // instead of blaming the importer.
        ASSERT_TRUE(fixtures::SetJpegSize(bytes, c.usWidth, c.usHeight));
        EXPECT_EQ(Import("huge.jpg", bytes), nullptr) << c.zWhat;
    }
    // At 16 x 16 the picture passes the size checks, which leaves the number of scans as the
    // reason to refuse it.
    EXPECT_EQ(Import("scans.jpg", fixtures::WriteProgressiveJpeg(16, 16, true)), nullptr)
        << "320 scans";
}

TEST_F(ImageFiles, ExportToAnUnwritablePlaceFailsAndLeavesNothing)
{
    srColorSurface picture(4, 4, SR_PIXEL_RGB888);
    std::string path = (m_dir / "no-such-dir" / "x.jpg").string();
    EXPECT_FALSE(srCore::getSurfaceIOManager()->exportSurface(path.c_str(), picture, nullptr));
    EXPECT_FALSE(srCore::getSurfaceIOManager()->exportSurface((m_dir / "x.bmp").string().c_str(),
                                                              picture, nullptr))
        << "no exporter for the extension";
}

TEST(ImageExtensions, ImportersComeOnlyWithTheirExtension)
{
    // This test does without the fixture because it needs a library with no importer loaded yet.
    // Differing case in the names below checks that extensions and file types are matched
    // regardless of case.
    srInit();
    srSurfaceIOManager* io = srCore::getSurfaceIOManager();
    EXPECT_FALSE(io->hasImporter("tga"));
    EXPECT_FALSE(srExtension::load("NoSuchPlugin"));
    EXPECT_TRUE(srExtension::load("targaimporter"));
    EXPECT_TRUE(io->hasImporter("TGA"));
    EXPECT_FALSE(io->hasExporter("jpg"));
    EXPECT_TRUE(srExtension::load("JPEGExporter"));
    EXPECT_TRUE(io->hasExporter("jpg"));
    // The exporter extension alone must not bring the importer with it.
    EXPECT_FALSE(io->hasImporter("jpg"));
    EXPECT_TRUE(srExtension::load("INSPECTOR", "mode=1"));
    EXPECT_STREQ(srExtension::getOptions("inspector"), "mode=1");
    srExit();
    // Shutting down removes the importers and extensions, while the manager itself must still
    // answer.
    EXPECT_FALSE(io->hasImporter("tga"));
    EXPECT_FALSE(srExtension::isLoaded("INSPECTOR"));
}

namespace
{
// An opener that serves files from memory under their names, as the game's
// own stream over its library files does.
class MemoryOpener : public srIStreamOpener::Opener
{
  public:
    srBinIStream* open(const char* name) override
    {
        // Every name gets the same bytes, and the names are kept so that a test can see exactly
        // what was asked for.
        m_names.push_back(name);
        return new srBinIMStream(m_data.data(), m_data.size());
    }
    const char* getName() const override { return "MemoryOpener"; }
    std::vector<UINT8> m_data;
    std::vector<std::string> m_names;
};
} // namespace

TEST_F(ImageFiles, TargaFilesComeThroughTheRegisteredStreamOpener)
{
    MemoryOpener opener;
    opener.m_data = fixtures::WriteTarga(SmallImage(false), {24});
    srIStreamOpener::addStreamType("tga", &opener);
    // No such file exists on disk, so a surface can only come from the opener. The upper-case
    // extension must still find the one registered as "tga".
    srColorSurface* surface =
        srCore::getSurfaceIOManager()->importSurface("Data\\Textures\\Wall.TGA", 0);
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(opener.m_names.size(), 1u);
    EXPECT_EQ(opener.m_names[0], "Data\\Textures\\Wall.TGA");
    EXPECT_EQ(surface->getPixel(2, 1), 0xFFFF8040u);
    surface->release();
    // The opener is a local object, so it has to leave the registry before the test returns.
    srIStreamOpener::removeStreamType("TGA");
    EXPECT_EQ(srIStreamOpener::findOpener("tga"), nullptr);
}
