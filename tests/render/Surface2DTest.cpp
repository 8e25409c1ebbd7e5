/*
 * Exercises a surface node that shows a bitmap as a grid of square textures and uploads only what
 * changed. The fixture puts 128-pixel tiles over a 640 by 480 source, numbered row by row from the
 * top left. Changed rectangles go in as source pixels, through ForEachUpdatePart or UpdateRect,
 * and are split into parts in tile coordinates; the tiles copy their pixels from the source when
 * asked. The objects are reference counted, and in the fixture the scene owns the node.
 */
#include <gtest/gtest.h>

#include <vector>

#include "render/dvSurface2D.h"
#include "sr/srColorSurface.h"
#include "sr/srScene.h"

namespace
{
// One upload as the tests compare it: the tile's index, and a corner and size in that tile's own
// coordinates, not the source's.
struct Part
{
    INT32 iTile, x, y, w, h;
    bool operator==(const Part&) const = default;
};

// GoogleTest picks this up to print a failed comparison as tiles and rectangles instead of raw
// bytes.
std::ostream& operator<<(std::ostream& out, const Part& p)
{
    return out << "tile " << p.iTile << " (" << p.x << "," << p.y << ") " << p.w << "x" << p.h;
}

class Surface2DTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_pSource = new srColorSurface(640, 480, SR_PIXEL_ARGB1555);
        // This reference is the fixture's own and is given back in TearDown.
        m_pSource->addReference();
        m_pScene = new srScene();
        m_pScene->addReference();
        // The scene is the node's parent and releases it, so the fixture keeps a plain pointer and
        // must not release the node itself.
        m_pNode = new dvSurface2D(m_pSource, 640, 480, m_pScene, 128);
    }
    void TearDown() override
    {
        srReleaseRef(m_pScene); // takes the surface node with it
        srReleaseRef(m_pSource);
    }

    // Keeps the parts in the order they are visited, so the comparisons check that order too.
    std::vector<Part> Parts(INT32 x0, INT32 y0, INT32 x1, INT32 y1) const
    {
        std::vector<Part> parts;
        m_pNode->ForEachUpdatePart(x0, y0, x1, y1,
                                   [&](const dvTileUpload& u) {
                                       parts.push_back({u.iTile, u.x, u.y, u.iWidth, u.iHeight});
                                   });
        return parts;
    }

    srColorSurface* m_pSource = nullptr;
    srScene* m_pScene = nullptr;
    dvSurface2D* m_pNode = nullptr;
};

TEST_F(Surface2DTest, TheFrameBufferIsFiveByFourTilesNotCutAtTheLastRow)
{
    ASSERT_TRUE(m_pNode->IsValid());
    EXPECT_EQ(m_pNode->GetTilesAcross(), 5);
    EXPECT_EQ(m_pNode->GetTilesDown(), 4);
    EXPECT_EQ(m_pNode->GetTileCount(), 20);
    // The index is row * tiles across + column, so row 3, column 4 is tile 19.
    const srRect& last = m_pNode->GetTile(3 * 5 + 4)->GetTileRect();
    EXPECT_EQ(last.iLeft, 512);
    EXPECT_EQ(last.iRight, 640);
    EXPECT_EQ(last.iTop, 384);
    // 480 / 128 is 3.75, so the fourth row starts at 384 and its tiles reach 32 rows past the
    // source.
    EXPECT_EQ(last.iBottom, 512);
    EXPECT_EQ(m_pNode->getParent(), m_pScene);
    EXPECT_EQ(m_pNode->GetShader(), DV_SURFACE_SHADER);
}

TEST_F(Surface2DTest, TilesAreExactDynamicSixteenBitClampedWithoutMipmaps)
{
    dvTexture2D* tile = m_pNode->GetTile(7);
    INT32 w = 0, h = 0;
    tile->getDimensions(w, h);
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 128);
    EXPECT_TRUE(tile->isHintEnabled(SR_TEXHINT_EXACT));
    EXPECT_TRUE(tile->isHintEnabled(SR_TEXHINT_DYNAMIC));
    EXPECT_TRUE(tile->isHintEnabled(SR_TEXHINT_COLOR16));
    EXPECT_EQ(tile->getParms().iMipmap, SR_MIPMAP_NONE);
    EXPECT_EQ(tile->getParms().iWrapS, SR_WRAP_CLAMP);
    EXPECT_EQ(tile->getParms().iWrapT, SR_WRAP_CLAMP);
    // Invalidation goes by handle, so tiles that shared one could not be uploaded again
    // separately.
    EXPECT_NE(tile->getTextureFrameHandle(), m_pNode->GetTile(8)->getTextureFrameHandle());
}

struct UpdateCase
{
    const char* zName;
    // x1 and y1 are exclusive: 0, 0, 1, 1 is a single pixel, and equal edges make an empty
    // rectangle.
    INT32 x0, y0, x1, y1;
    // Widens each touched part to its full 128 by 128 tile.
    bool fWholeTiles;
    std::vector<Part> parts;
};

class Surface2DUpdateTest : public Surface2DTest, public ::testing::WithParamInterface<UpdateCase>
{
};

TEST_P(Surface2DUpdateTest, UploadsThePartsUnderTheRectangle)
{
    const UpdateCase& c = GetParam();
    if (c.fWholeTiles)
        m_pNode->SetUpdateFlags(DV_SURFACE_UPDATE_WHOLE_TILES);
    EXPECT_EQ(Parts(c.x0, c.y0, c.x1, c.y1), c.parts);
}

// The rectangle from 120, 120 to 136, 136 crosses the borders at x 128 and y 128, so it falls into
// four parts of 8 by 8: tiles 0 and 1, then 5 and 6 one row down. The corner cell at 632, 472 lies
// in tile 19, which starts at 512, 384, hence 120, 88. The tiles end at x 640, so a rectangle from
// 700 gives no part.
INSTANTIATE_TEST_SUITE_P(
    Cases, Surface2DUpdateTest,
    ::testing::Values(
        UpdateCase{"OnePixelOfTheFirstTile", 0, 0, 1, 1, false, {{0, 0, 0, 1, 1}}},
        UpdateCase{"OnePixelWithWholeTiles", 0, 0, 1, 1, true, {{0, 0, 0, 128, 128}}},
        UpdateCase{
            "AcrossATileBorder", 120, 8, 136, 16, false, {{0, 120, 8, 8, 8}, {1, 0, 8, 8, 8}}},
        UpdateCase{"AcrossFourTilesLeftToRightThenDown",
                   120,
                   120,
                   136,
                   136,
                   false,
                   {{0, 120, 120, 8, 8}, {1, 0, 120, 8, 8}, {5, 120, 0, 8, 8}, {6, 0, 0, 8, 8}}},
        UpdateCase{"BottomRightCell", 632, 472, 640, 480, false, {{19, 120, 88, 8, 8}}},
        UpdateCase{"OutsideEveryTileEndsTheUpdate", 700, 0, 710, 8, false, {}},
        UpdateCase{"EmptyRectangle", 16, 16, 16, 32, false, {}}),
    [](const ::testing::TestParamInfo<UpdateCase>& info) { return info.param.zName; });

TEST_F(Surface2DTest, TexelOffsetMovesEveryCoordinateByHalfATexelAndBack)
{
    // The four corners as pairs of coordinates, as they stand without an offset.
    const float original[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    m_pNode->SetTexelOffset(0.5f);
    // Half a texel of a 128-pixel tile is 0.5 / 128 = 0.00390625.
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(m_pNode->GetTexCoords()[i], original[i] + 0.00390625f) << i;
    // The offset counts from the original coordinates, not from the last ones, so 0 undoes the
    // move.
    m_pNode->SetTexelOffset(0.0f);
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(m_pNode->GetTexCoords()[i], original[i]) << i;
}

TEST_F(Surface2DTest, FilteringSwitchesTheShaderBitAndTheStorageOfEveryTile)
{
    dvTexture2D* tile = m_pNode->GetTile(0);
    UINT32 uiHandle = tile->getTextureFrameHandle();
    // Takes any invalidation left from the set-up, so that the check below sees only what
    // SetFiltering caused.
    srTexture::takeFrameHandleInvalidation(uiHandle);

    m_pNode->SetFiltering(true);
    EXPECT_TRUE(m_pNode->GetShader() & DV_SURFACE_FILTER_BIT);
    // The two storage hints exclude each other: filtering needs the one with 8 bits of alpha, and
    // the 16-bit hint has to go.
    EXPECT_TRUE(tile->isHintEnabled(SR_TEXHINT_ALPHA8));
    EXPECT_FALSE(tile->isHintEnabled(SR_TEXHINT_COLOR16));
    EXPECT_TRUE(srTexture::takeFrameHandleInvalidation(uiHandle)) << "uploaded again";

    m_pNode->SetFiltering(false);
    EXPECT_FALSE(m_pNode->GetShader() & DV_SURFACE_FILTER_BIT);
    EXPECT_TRUE(tile->isHintEnabled(SR_TEXHINT_COLOR16));
    EXPECT_FALSE(tile->isHintEnabled(SR_TEXHINT_ALPHA8));
    EXPECT_TRUE(srTexture::takeFrameHandleInvalidation(uiHandle));
}

TEST_F(Surface2DTest, TilesCopyTheirRectangleAndPartsOfItFromTheSource)
{
    m_pSource->setPixel(130, 1, 0xFFFF0000);   // tile 1, (2, 1)
    m_pSource->setPixel(255, 127, 0xFF0000FF); // tile 1, (127, 127)
    dvTexture2D* tile = m_pNode->GetTile(1);

    srColorSurface whole(128, 128, SR_PIXEL_ARGB1555);
    srMipmapRequest request;
    // Fills the target for level 0; the tiles have no further levels.
    request.apTargets[0] = &whole;
    tile->getMipmapData(request);
    EXPECT_EQ(whole.getPixel(2, 1), 0xFFFF0000u);
    EXPECT_EQ(whole.getPixel(127, 127), 0xFF0000FFu);
    EXPECT_EQ(whole.getPixel(0, 0), 0u);

    srColorSurface part(128, 128, SR_PIXEL_ARGB1555);
    srPartialRequest partial;
    partial.pTarget = &part;
    // The part is given in tile coordinates with exclusive right and bottom edges, so 2, 1 to 3, 2
    // is one pixel.
    partial.x = 2;
    partial.y = 1;
    partial.iRight = 3;
    partial.iBottom = 2;
    // The part lands at its own place in the target, not at the target's corner.
    tile->getMipmapLevelPartial(partial);
    EXPECT_EQ(part.getPixel(2, 1), 0xFFFF0000u);
    EXPECT_EQ(part.getPixel(127, 127), 0u) << "outside the part";
}

TEST_F(Surface2DTest, TheBottomRowOfTilesLeavesTheRowsBelowTheSourceAlone)
{
    m_pSource->setPixel(0, 479, 0xFFFFFFFF);
    srColorSurface target(128, 128, SR_PIXEL_ARGB1555);
    // A fill that differs from the source, so rows the tile does not write can be told apart from
    // rows it copied as empty.
    target.clear(0x801F); // blue, with alpha
    srMipmapRequest request;
    request.apTargets[0] = &target;
    // Tile 15 is row 3, column 0 and starts at source row 384, so only its first 96 rows have
    // source pixels.
    m_pNode->GetTile(15)->getMipmapData(request);
    EXPECT_EQ(target.getPixel(0, 95), 0xFFFFFFFFu) << "row 479 is row 95 of the tile";
    EXPECT_EQ(target.getPixel(0, 96), 0xFF0000FFu) << "below the source: untouched";
}

// Only tiles that hold a pixel the overlay draws (one with its alpha bit)
// are drawn; the flags follow the uploads of changed rectangles.
TEST_F(Surface2DTest, TilesShowOnlyWhileTheirSourceHoldsAPixelTheOverlayDraws)
{
    // Lists the shown tiles in ascending order, read afresh at each call.
    auto shown = [this]
    {
        std::vector<INT32> tiles;
        for (INT32 i = 0; i < m_pNode->GetTileCount(); ++i)
            if (m_pNode->IsTileShown(i))
                tiles.push_back(i);
        return tiles;
    };
    EXPECT_EQ(shown(), std::vector<INT32>{}) << "an empty frame buffer shows no tile";

    m_pSource->setPixel(130, 1, 0xFFFF0000);   // tile 1
    m_pSource->setPixel(200, 100, 0xFF00FF00); // tile 1
    m_pSource->setPixel(600, 470, 0xFF0000FF); // tile 19
    m_pSource->setPixel(10, 10, 0x00FFFFFF);   // tile 0: no alpha bit, see-through
    EXPECT_EQ(shown(), std::vector<INT32>{}) << "nothing is seen before it is uploaded";
    // Each rectangle covers one of the new pixels. The one in tile 0 is white but has no alpha
    // bit, so uploading it does not show the tile.
    m_pNode->UpdateRect(nullptr, 128, 0, 136, 8);
    m_pNode->UpdateRect(nullptr, 600, 464, 608, 472);
    m_pNode->UpdateRect(nullptr, 8, 8, 16, 16);
    EXPECT_EQ(shown(), (std::vector<INT32>{1, 19}));

    // Clearing one of tile 1's two pixels leaves it shown; clearing the
    // other hides it. A rectangle over two tiles notes both.
    m_pSource->setPixel(130, 1, 0);
    // The uploaded rectangle is empty now, but 200, 100 still holds a pixel. The flag must
    // therefore depend on the whole tile, not on the uploaded part.
    m_pNode->UpdateRect(nullptr, 128, 0, 136, 8);
    EXPECT_EQ(shown(), (std::vector<INT32>{1, 19}));
    m_pSource->setPixel(200, 100, 0);
    m_pSource->setPixel(600, 470, 0);
    m_pSource->setPixel(127, 300, 0xFFFFFFFF); // tile 10
    // Tiles 1 and 19 have lost their last pixel. The new one at 127, 300 is in row 2, column 0,
    // which is tile 2 * 5 + 0 = 10.
    m_pNode->UpdateRect(nullptr, 0, 0, 640, 480);
    EXPECT_EQ(shown(), std::vector<INT32>{10});
}

TEST(Surface2DFormatTest, EveryTileOfASourceWithoutAlphaIsShown)
{
    // RGB565 has no alpha bit, so no pixel can be see-through and the tiles show without any
    // upload. 256 by 128 makes two tiles, 0 and 1.
    auto* pSource = new srColorSurface(256, 128, SR_PIXEL_RGB565);
    pSource->addReference();
    auto* pNode = new dvSurface2D(pSource, 256, 128, nullptr, 128);
    // There is no scene to own the node here, so the test holds the reference.
    pNode->addReference();
    EXPECT_TRUE(pNode->IsTileShown(0));
    EXPECT_TRUE(pNode->IsTileShown(1));
    EXPECT_FALSE(pNode->IsTileShown(2)) << "past the tile count";
    srReleaseRef(pNode);
    srReleaseRef(pSource);
}

TEST_F(Surface2DTest, TraversalListsTheNodeUnlessHidden)
{
    srTraverseInfo info;
    m_pScene->collect(info, nullptr);
    ASSERT_EQ(info.iCount, 1);
    EXPECT_EQ(info.pEntries[0].pNode, m_pNode);
    m_pNode->setFlag(SR_NODE_HIDDEN);
    // A fresh list, so the entry counted before cannot hide the result.
    srTraverseInfo hidden;
    m_pScene->collect(hidden, nullptr);
    EXPECT_EQ(hidden.iCount, 0);
}

TEST(Texture2DTest, DefaultInstanceAndCopy)
{
    srColorSurface* source = new srColorSurface(256, 256, SR_PIXEL_ARGB1555);
    source->addReference();
    dvTexture2D* tile = new dvTexture2D(source, 128, 0, 128);
    tile->addReference();

    // Gives a blank tile of the same class: size and hints are set, but there is no source to copy
    // from.
    srClass* made = tile->vInstance();
    ASSERT_NE(made, nullptr);
    dvTexture2D* blank = static_cast<dvTexture2D*>(made);
    INT32 w, h;
    blank->getDimensions(w, h);
    EXPECT_EQ(w, 128);
    EXPECT_EQ(blank->GetSource(), nullptr);
    EXPECT_TRUE(blank->isHintEnabled(SR_TEXHINT_DYNAMIC));
    made->release();

    dvTexture2D* copy = static_cast<dvTexture2D*>(tile->vCopy());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetSource(), source);
    EXPECT_EQ(copy->GetTileRect().iLeft, 128);
    // A copied tile shares the handle as it shares the source; a copied dvTextureFile, by
    // contrast, gets a handle of its own.
    EXPECT_EQ(copy->getTextureFrameHandle(), tile->getTextureFrameHandle());
    copy->release();

    // The temporary surface is gone at the end of this statement, before the source is released
    // below.
    EXPECT_EQ(dvSurface2D(source, 256, 256, nullptr, 128).vInstance(), nullptr)
        << "a surface has no default instance";
    tile->release();
    source->release();
}
} // namespace
