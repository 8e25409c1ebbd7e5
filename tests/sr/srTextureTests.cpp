/*
 * Exercises the path of a texture to a device. srFetchTextureImage prepares a texture that is
 * flagged for it, passes one target surface per mipmap level in a request to getMipmapData, and
 * hands the filled surfaces back in an image. RecordingTexture sits in the middle and notes these
 * calls, so tests can compare what was asked with what was delivered. Frame handles tell a device
 * that its upload is stale, either when it polls or at once through a listener. That listener is
 * static state shared by all tests, so the test that sets it has to remove it.
 */
#include "sr/srTexture.h"

#include <gtest/gtest.h>

namespace
{
// A texture that serves a fixed image and records what the device asks of it.
class RecordingTexture : public srClassSupport<RecordingTexture, srTexture, 0x7F400>
{
  public:
    static const char* sGetClassName() { return "RecordingTexture"; }

    // The image is not square on purpose of the level tests: at 2 x 1 the height can shrink no
    // further while the width still can.
    RecordingTexture() : m_image(8, 4, SR_PIXEL_ARGB8888)
    {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                m_image.setPixel(x, y, (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u);
    }
    void unloadImage() override
    {
        ++m_iUnloads;
        // Raising the flag is what makes the next fetch call prepareImage again.
        setFlags(SR_TEXTURE_NEEDS_PREPARE);
    }
    void prepareImage() override
    {
        ++m_iPrepares;
        // Left set, the flag would make every fetch prepare the texture anew.
        clearFlags(SR_TEXTURE_NEEDS_PREPARE);
        setupDefaultValuesFromSurface(m_image);
    }
    void getMipmapData(srMipmapRequest& request) override
    {
        // The recorded copy holds pointers to the targets, not their pixels, so it may be followed
        // only while the fetched image is alive.
        m_requests.push_back(request);
        srTexture::getMipmapData(request);
    }
    srColorSurface* getSourceSurface() override { return &m_image; }

    srColorSurface m_image;
    int m_iUnloads = 0;
    int m_iPrepares = 0;
    std::vector<srMipmapRequest> m_requests;
};

// A texture setting and the level sizes expected from the 8 x 4 image, largest first. Each step of
// reduction halves the image before level 0: 1 starts at 4 x 2, 2 starts at 2 x 1. With exact set,
// the hint overrules the reduction and the full size is delivered.
struct LevelCase
{
    INT32 mipmap;
    INT32 reduction;
    bool exact;
    std::vector<std::pair<INT32, INT32>> sizes;
};

class UploadProtocol : public ::testing::TestWithParam<LevelCase>
{
};
} // namespace

TEST_P(UploadProtocol, AsksForTheRightLevels)
{
    const LevelCase c = GetParam();
    RecordingTexture texture;
    texture.setMipmap(c.mipmap);
    if (c.exact)
        texture.enableHint(SR_TEXHINT_EXACT);
    srTextureImage image;
    // The third argument is the device's default, here no mipmaps, so the SR_MIPMAP_DEFAULT case
    // yields a single level.
    ASSERT_TRUE(srFetchTextureImage(texture, c.reduction, SR_MIPMAP_NONE, image));
    EXPECT_EQ(texture.m_iPrepares, 1) << "a texture flagged for preparation is prepared first";
    ASSERT_EQ(texture.m_requests.size(), 1u);
    const srMipmapRequest& request = texture.m_requests[0];
    // Levels are numbered from what is delivered: after a reduction of 1 the 4 x 2 surface is
    // level 0, not level 1.
    EXPECT_EQ(request.iFirstLevel, 0);
    ASSERT_EQ(request.iLastLevel + 1, static_cast<INT32>(c.sizes.size()));
    ASSERT_EQ(image.iLevelCount, static_cast<INT32>(c.sizes.size()));
    for (size_t level = 0; level < c.sizes.size(); ++level)
    {
        ASSERT_NE(request.apTargets[level], nullptr);
        EXPECT_EQ(request.apTargets[level]->getWidth(), c.sizes[level].first) << level;
        EXPECT_EQ(request.apTargets[level]->getHeight(), c.sizes[level].second) << level;
        // The image hands out the very surfaces the texture filled, with no copy in between.
        EXPECT_EQ(image.apLevels[level], request.apTargets[level]);
    }
}

// A full chain halves both sides and stops each at 1: 8 x 4, 4 x 2, 2 x 1, 1 x 1. The
// parameterised tests run under the name Levels/UploadProtocol, which leaves the plain name free
// for the tests below.
INSTANTIATE_TEST_SUITE_P(
    Levels, UploadProtocol,
    ::testing::Values(LevelCase{SR_MIPMAP_NONE, 0, false, {{8, 4}}},
                      LevelCase{SR_MIPMAP_LINEAR, 0, false, {{8, 4}, {4, 2}, {2, 1}, {1, 1}}},
                      LevelCase{SR_MIPMAP_NEAREST, 1, false, {{4, 2}, {2, 1}, {1, 1}}},
                      LevelCase{SR_MIPMAP_NONE, 2, false, {{2, 1}}},
                      LevelCase{SR_MIPMAP_NONE, 2, true, {{8, 4}}},
                      LevelCase{SR_MIPMAP_DEFAULT, 0, false, {{8, 4}}}));

TEST(UploadProtocol, LevelsCarryTheBoxFilteredImage)
{
    RecordingTexture texture;
    texture.setMipmap(SR_MIPMAP_LINEAR);
    srTextureImage image;
    ASSERT_TRUE(srFetchTextureImage(texture, 0, SR_MIPMAP_NONE, image));
    EXPECT_EQ(image.apLevels[0]->getPixel(1, 0), 0xFFFFFFFFu) << "level 0 is the image itself";
    // This pixel averages two black and two white ones: 510 / 4 = 127.5.
    UINT32 grey = image.apLevels[1]->getPixel(0, 0);
    EXPECT_NEAR(static_cast<int>(grey & 0xFF), 128, 1) << "level 1 averages the checkerboard";
}

TEST(UploadProtocol, DeviceDefaultDecidesWhenTheTextureDoesNot)
{
    RecordingTexture texture;
    srTextureImage image;
    // No mipmap mode was set on the texture, so the linear default passed here applies and gives
    // the whole chain of four.
    ASSERT_TRUE(srFetchTextureImage(texture, 0, SR_MIPMAP_LINEAR, image));
    EXPECT_EQ(image.iLevelCount, 4);
}

TEST(UploadProtocol, StorageTypeFollowsTheHints)
{
    RecordingTexture texture;
    srTextureImage image;
    EXPECT_EQ(srGetTextureStorageType(texture), SR_PIXEL_ARGB8888);
    texture.enableHint(SR_TEXHINT_COLOR16);
    // The 16-bit type chosen still has one alpha bit. Asking for eight bits of alpha as well
    // cannot be met in 16 bits, so the larger type comes back.
    EXPECT_EQ(srGetTextureStorageType(texture), SR_PIXEL_ARGB1555);
    ASSERT_TRUE(srFetchTextureImage(texture, 0, SR_MIPMAP_NONE, image));
    EXPECT_EQ(image.apLevels[0]->getPixelType(), SR_PIXEL_ARGB1555);
    texture.enableHint(SR_TEXHINT_ALPHA8);
    EXPECT_EQ(srGetTextureStorageType(texture), SR_PIXEL_ARGB8888) << "the alpha hint wins";
    texture.disableHint(SR_TEXHINT_ALPHA8);
    texture.disableHint(SR_TEXHINT_COLOR16);
    EXPECT_FALSE(texture.isHintEnabled(SR_TEXHINT_COLOR16));
}

TEST(UploadProtocol, AFailedTextureDeliversNothing)
{
    RecordingTexture texture;
    texture.setFlags(SR_TEXTURE_FAILED);
    // Handle 0 stands for no frame; getNewFrameHandle is expected to hand out other values.
    EXPECT_EQ(texture.getTextureFrameHandle(), 0u);
    srTextureImage image;
    EXPECT_FALSE(srFetchTextureImage(texture, 0, SR_MIPMAP_NONE, image));
    // The failure is noticed before any work: neither a preparation nor a request reaches the
    // texture.
    EXPECT_TRUE(texture.m_requests.empty());
    EXPECT_EQ(texture.m_iPrepares, 0);
}

TEST(UploadProtocol, APreparedTextureIsNotPreparedAgain)
{
    RecordingTexture texture;
    srTextureImage image;
    ASSERT_TRUE(srFetchTextureImage(texture, 0, SR_MIPMAP_NONE, image));
    ASSERT_TRUE(srFetchTextureImage(texture, 0, SR_MIPMAP_NONE, image));
    EXPECT_EQ(texture.m_iPrepares, 1);
    // Sets the flag again through the override above, so the third fetch prepares a second time.
    texture.unloadImage();
    ASSERT_TRUE(srFetchTextureImage(texture, 0, SR_MIPMAP_NONE, image));
    EXPECT_EQ(texture.m_iPrepares, 2);
}

TEST(MipmapChain, ALevelAfterAMissingOneIsSkipped)
{
    srColorSurface source(4, 4, SR_PIXEL_ARGB8888);
    source.clear(0xFF102030u);
    srColorSurface level0(4, 4, SR_PIXEL_ARGB8888), level2(1, 1, SR_PIXEL_ARGB8888);
    srMipmapRequest request;
    request.iFirstLevel = 0;
    request.iLastLevel = 2;
    request.apTargets[0] = &level0;
    // Entry 1 is left without a target. Each level is made from the one before it, so the chain
    // ends at the gap and level2 keeps the zeroes it started with.
    request.apTargets[2] = &level2;
    srTexture::fillMipmapChain(&source, request);
    EXPECT_EQ(level0.getPixel(3, 3), 0xFF102030u);
    EXPECT_EQ(level2.getPixel(0, 0), 0u) << "level 1 had no target, so level 2 got nothing";

    srMipmapRequest noFirst;
    noFirst.iLastLevel = 1;
    // The first level has no target here, so there is nothing to shrink level 1 from.
    noFirst.apTargets[1] = &level2;
    srTexture::fillMipmapChain(&source, noFirst);
    EXPECT_EQ(level2.getPixel(0, 0), 0u) << "without a first target nothing is delivered";
}

TEST(FrameHandles, AreFreshAndInvalidationsAreTakenOnce)
{
    UINT32 a = srTexture::getNewFrameHandle(), b = srTexture::getNewFrameHandle();
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    EXPECT_FALSE(srTexture::takeFrameHandleInvalidation(a));
    // The mark stays until it is taken, and taking it clears it, hence true and then false. This
    // relies on no listener being set, because a listener receives the invalidation in place of
    // the mark.
    srTexture::invalidateFrameHandle(a);
    EXPECT_TRUE(srTexture::takeFrameHandleInvalidation(a));
    EXPECT_FALSE(srTexture::takeFrameHandleInvalidation(a));
}

TEST(TextureMaps, ShowTheirSurfaceAndNoticeWhenItChanges)
{
    auto* surface = new srColorSurface(16, 16, SR_PIXEL_ARGB1555);
    auto* map = new srTextureMap(surface);
    map->addReference();
    // The test adds no reference of its own, so the surface may not be used after the map's
    // release at the end.
    EXPECT_EQ(surface->getReferenceCount(), 1) << "the map holds the surface";
    INT32 w = 0, h = 0;
    map->getDimensions(w, h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);

    UINT32 handle = map->getTextureFrameHandle();
    ASSERT_NE(handle, 0u);
    // Discards a mark that may be left from the first use, so the true expected below can come
    // only from the pixel drawn next.
    srTexture::takeFrameHandleInvalidation(handle);
    surface->setPixel(0, 0, 0xFFFFFFFFu);
    // The handle stays the same and is merely marked stale, so a device that files textures by
    // handle replaces the contents under the same key.
    EXPECT_EQ(map->getTextureFrameHandle(), handle);
    EXPECT_TRUE(srTexture::takeFrameHandleInvalidation(handle))
        << "a surface drawn into must be uploaded again";

    srTextureImage image;
    ASSERT_TRUE(srFetchTextureImage(*map, 0, SR_MIPMAP_NONE, image));
    EXPECT_EQ(image.apLevels[0]->getPixel(0, 0), 0xFFFFFFFFu);

    srPartialRequest part;
    // (5, 6) lies inside the area from (4, 4) to (8, 8) requested below. The target is the level
    // fetched earlier, which does not show this pixel until the partial request fills it in.
    surface->setPixel(5, 6, 0xFFFF0000u);
    part.pTarget = image.apLevels[0];
    part.x = 4;
    part.y = 4;
    part.iRight = 8;
    part.iBottom = 8;
    map->getMipmapLevelPartial(part);
    EXPECT_EQ(image.apLevels[0]->getPixel(5, 6), 0xFFFF0000u);
    map->release();
}

TEST(TextureSettings, ParmsReadBackAsSet)
{
    RecordingTexture texture;
    texture.setMagFilter(SR_FILTER_LINEAR);
    texture.setMinFilter(SR_FILTER_NEAREST);
    texture.setWrapMode(SR_WRAP_CLAMP, SR_WRAP_REPEAT);
    texture.setMipmapBias(-8);
    texture.setCorrection(SR_CORRECTION_NONE);
    texture.enableHint(SR_TEXHINT_DYNAMIC);
    srTextureParms parms;
    texture.getTextureParms(parms);
    EXPECT_EQ(parms.iMagFilter, SR_FILTER_LINEAR);
    EXPECT_EQ(parms.iMinFilter, SR_FILTER_NEAREST);
    EXPECT_EQ(parms.iWrapS, SR_WRAP_CLAMP);
    EXPECT_EQ(parms.iWrapT, SR_WRAP_REPEAT);
    EXPECT_EQ(parms.fMipmapBias, -8.0f);
    EXPECT_EQ(parms.iCorrection, SR_CORRECTION_NONE);
    // Hints are enabled by bit number but read back as a mask.
    EXPECT_EQ(parms.uiHints, 1u << SR_TEXHINT_DYNAMIC);
    // Neither number is RecordingTexture's own 0x7F400, so the answers must come from classes it
    // derives from.
    EXPECT_TRUE(texture.isKindOf(0x2110));
    EXPECT_TRUE(texture.isKindOf(0x2100));
}

namespace
{
// The listener gets a handle and no user data, so what it hears has to be kept outside it.
std::vector<UINT32> s_heard;
void Hear(UINT32 handle)
{
    s_heard.push_back(handle);
}
} // namespace

TEST(FrameHandles, AListeningDeviceHearsInvalidationsAtOnce)
{
    s_heard.clear();
    srTexture::setFrameHandleListener(Hear);
    {
        // The inner scope ends the map while the listener is still set, which lets its destructor
        // be heard.
        srTextureMap map;
        map.unloadImage();
        ASSERT_EQ(s_heard.size(), 1u);
        EXPECT_EQ(s_heard[0], map.getOwnFrameHandle());
        // An invalidation the listener heard is not also left to be polled, so a device does not
        // handle it twice.
        EXPECT_FALSE(srTexture::takeFrameHandleInvalidation(map.getOwnFrameHandle()));
    }
    EXPECT_EQ(s_heard.size(), 2u) << "destruction invalidates too";
    // Left in place, the listener would swallow the marks that other frame handle tests poll for.
    srTexture::setFrameHandleListener(nullptr);
}
