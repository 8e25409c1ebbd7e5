/*
 * Follows picture files, loose or inside a library, through the registered stream opener into a
 * texture upload. The fixture writes the files, starts the file database and then registers the
 * streams. A texture set to keep its image loads at once; the others load in prepareImage, are
 * copied out by getMipmapData and drop the image again, with SR_TEXTURE_NEEDS_PREPARE asking for
 * the next load. Upload() plays the device's part, while the tests watch image, flags and frame
 * handle.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "fixtures/TargaWriter.h"
#include "platform/LibraryWriter.h"
#include "render/dvBinIStream.h"
#include "render/dvTextureFile.h"
#include "sr/srCore.h"
#include "sr/srStream.h"
#include "sr/srSurfaceIO.h"

namespace
{
// A 4 by 2 picture with a top row of red, green, red, green. The first pixel of the second row is
// half transparent, which a 32-bit file can hold and a 24-bit file cannot.
std::vector<UINT8> RedGreenTarga(INT32 iBits)
{
    fixtures::TargaImage image;
    image.iWidth = 4;
    image.iHeight = 2;
    image.pixels = {0xFFFF0000, 0xFF00FF00, 0xFFFF0000, 0xFF00FF00,
                    0x80000000, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF};
    fixtures::TargaOptions options;
    options.iBits = iBits;
    return fixtures::WriteTarga(image, options);
}

// The game directory with Data\Data.dvl holding Data\Textures\Wall.tga, a
// loose Data\Loose.tga, the library database up and the streams registered.
class TextureFileTest : public rendertest::GameDirectory
{
  protected:
    void SetUp() override
    {
        GameDirectory::SetUp();
        // Entries are named relative to Data\, so Textures\Wall.tga is opened as
        // Data\Textures\Wall.tga.
        LibraryWriter data("Data", "Data\\");
        data.AddFile("Textures\\Wall.tga", RedGreenTarga(24));
        data.AddFile("Textures\\Glass.tga", RedGreenTarga(32));
        // Three bytes are fewer than the 18 of a Targa header, so the file opens but cannot be
        // decoded.
        data.AddFile("Textures\\Broken.tga", std::vector<UINT8>{1, 2, 3});
        data.AddFile("Bytes.bin", std::vector<UINT8>{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'});
        m_dir.WriteFile("Data/Data.dvl", data.Build());
        m_dir.WriteFile("Data/Loose.tga", RedGreenTarga(24));
        // Comes after Data.dvl is written, so that the database finds the library.
        ASSERT_TRUE(InitializeFileDatabase());
        srInit();
        RegisterTextureStreams();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the textures' library ends before the base shuts the file
        // database down.
        srExit();
        GameDirectory::TearDown();
    }

    // Uploads the texture as the device would: level 0 into a 4x2 target.
    static bool Upload(dvTextureFile& texture, UINT32* puiCorner = nullptr)
    {
        // A failed texture reports handle 0, and the upload stops there without reading the file
        // again.
        if (texture.getTextureFrameHandle() == 0)
            return false;
        if (texture.getFlags() & SR_TEXTURE_NEEDS_PREPARE)
            texture.prepareImage();
        srColorSurface target(4, 2, SR_PIXEL_ARGB8888);
        srMipmapRequest request;
        request.apTargets[0] = &target;
        texture.getMipmapData(request);
        if (puiCorner)
            *puiCorner = target.getPixel(0, 0);
        // 1, 0 is green in the test pictures, so a target that was never filled does not pass.
        return target.getPixel(1, 0) == 0xFF00FF00u;
    }
};

TEST_F(TextureFileTest, RegistrationLoadsTheImportersAndClaimsJpgAndTga)
{
    EXPECT_TRUE(srExtension::isLoaded("JPEGImporter"));
    EXPECT_TRUE(srExtension::isLoaded("TargaImporter"));
    EXPECT_EQ(srIStreamOpener::findOpener("tga"), GetTextureStreamOpener());
    // The opener is found whatever the case of the extension.
    EXPECT_EQ(srIStreamOpener::findOpener("JPG"), GetTextureStreamOpener());
    EXPECT_STREQ(GetTextureStreamOpener()->getName(), "dvBinIStream");
}

TEST_F(TextureFileTest, TheStreamReadsAFileInsideALibraryWithForwardSlashes)
{
    // Slash and case both differ from the stored Data\Bytes.bin, and the file must still be found.
    dvBinIStream stream("data/BYTES.bin");
    ASSERT_TRUE(stream.isGood());
    EXPECT_EQ(stream.getSize(), 8);
    char buffer[4] = {};
    EXPECT_EQ(stream.read(buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    EXPECT_EQ(stream.tell(), 3);
    // From 3, two further is index 5, the f. Two before the end of 8 is index 6, the g. Without a
    // direction, seek counts from the start.
    EXPECT_TRUE(stream.seek(2, SR_SEEK_CUR));
    EXPECT_EQ(stream.vget(), 'f');
    EXPECT_TRUE(stream.seek(-2, SR_SEEK_END));
    EXPECT_EQ(stream.vget(), 'g');
    EXPECT_TRUE(stream.seek(1));
    EXPECT_EQ(stream.vget(), 'b');
    // The position is 2, so 6 bytes are left for a request of 10; the result is 0, not 6.
    EXPECT_EQ(stream.read(buffer, 10), 0u) << "a short read gives 0";
}

TEST_F(TextureFileTest, SeekingWithAnUnknownDirectionChangesNothing)
{
    dvBinIStream stream("Data\\Bytes.bin");
    ASSERT_TRUE(stream.seek(3));
    // The refused seek leaves the stream good and at 3, so reading can go on.
    EXPECT_FALSE(stream.seek(1, 3));
    EXPECT_EQ(stream.tell(), 3);
    EXPECT_TRUE(stream.isGood());
}

TEST_F(TextureFileTest, AStreamWhoseFileDidNotOpenFailsEveryRead)
{
    dvBinIStream stream("Data\\Missing.tga");
    EXPECT_EQ(stream.getState(), SR_STREAM_FAILED);
    char c;
    EXPECT_EQ(stream.read(&c, 1), 0u);
    EXPECT_FALSE(stream.seek(0));
    // The opener returns a stream even for a missing file, so a caller has to test isGood() and
    // not just the pointer.
    std::unique_ptr<srBinIStream> opened(GetTextureStreamOpener()->open("Data/Missing.tga"));
    ASSERT_NE(opened, nullptr);
    EXPECT_FALSE(opened->isGood());
}

TEST_F(TextureFileTest, ATextureInsideALibraryLoadsAndIsDroppedAfterUpload)
{
    dvTextureFile* texture = ConstructFileTexture("Data/Textures/Wall.tga", false);
    ASSERT_NE(texture, nullptr);
    texture->addReference();
    EXPECT_STREQ(texture->getName(), "Data/Textures/Wall.tga");
    EXPECT_EQ(texture->GetImage(), nullptr) << "loaded only when needed";
    EXPECT_TRUE(texture->getFlags() & SR_TEXTURE_NEEDS_PREPARE);

    UINT32 uiCorner = 0;
    EXPECT_TRUE(Upload(*texture, &uiCorner));
    EXPECT_EQ(uiCorner, 0xFFFF0000u);
    INT32 w = 0, h = 0;
    texture->getDimensions(w, h);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(texture->GetImage(), nullptr) << "not kept: dropped after the upload";
    // The flag returns together with the drop; without it the next upload would have no image to
    // copy.
    EXPECT_TRUE(texture->getFlags() & SR_TEXTURE_NEEDS_PREPARE);

    EXPECT_TRUE(Upload(*texture)) << "the next upload reads the file again";
    EXPECT_EQ(texture->GetImage(), nullptr);
    texture->release();
}

TEST_F(TextureFileTest, AKeptTextureLoadsAtOnceAndKeepsItsImage)
{
    // With keep set, the file is read during construction, so no prepare step is asked for.
    dvTextureFile* texture = ConstructFileTexture("Data\\Textures\\Glass.tga", true);
    texture->addReference();
    ASSERT_NE(texture->GetImage(), nullptr);
    EXPECT_TRUE(texture->HasAlpha());
    EXPECT_FALSE(texture->getFlags() & SR_TEXTURE_NEEDS_PREPARE);
    EXPECT_TRUE(Upload(*texture));
    EXPECT_NE(texture->GetImage(), nullptr);

    // Drops even a kept image, and sets the flag so that it can be loaded again.
    texture->ReleaseSurface();
    EXPECT_EQ(texture->GetImage(), nullptr);
    EXPECT_TRUE(texture->getFlags() & SR_TEXTURE_NEEDS_PREPARE);
    texture->release();
}

TEST_F(TextureFileTest, ALooseFileLoadsToo)
{
    dvTextureFile texture("Data\\Loose.tga", true);
    ASSERT_NE(texture.GetImage(), nullptr);
    EXPECT_FALSE(texture.HasAlpha());
}

TEST_F(TextureFileTest, AMissingOrBrokenFileLeavesTheTextureFailedUntilTheNameIsSetAgain)
{
    // The first name finds no file, the second finds one that does not decode; both must end in
    // the same failed state.
    for (const char* zName : {"Data\\Textures\\Nowhere.tga", "Data\\Textures\\Broken.tga"})
    {
        dvTextureFile texture(zName, false);
        texture.prepareImage();
        EXPECT_TRUE(texture.getFlags() & SR_TEXTURE_FAILED) << zName;
        EXPECT_EQ(texture.getTextureFrameHandle(), 0u) << zName;
        EXPECT_FALSE(Upload(texture));

        // Setting a name clears the failure and brings back a nonzero handle, so the same object
        // can be used again.
        texture.SetFileName("Data\\Textures\\Wall.tga");
        EXPECT_FALSE(texture.getFlags() & SR_TEXTURE_FAILED);
        EXPECT_NE(texture.getTextureFrameHandle(), 0u);
        EXPECT_TRUE(Upload(texture));
    }
}

TEST_F(TextureFileTest, UnloadingInvalidatesTheFrameHandleAndClearsTheFailure)
{
    dvTextureFile texture("Data\\Textures\\Glass.tga", true);
    UINT32 uiHandle = texture.getTextureFrameHandle();
    // Takes an invalidation left from loading, so that the check below sees only the one from
    // unloadImage.
    srTexture::takeFrameHandleInvalidation(uiHandle);
    texture.unloadImage();
    EXPECT_EQ(texture.GetImage(), nullptr);
    EXPECT_TRUE(srTexture::takeFrameHandleInvalidation(uiHandle));
    EXPECT_EQ(texture.getTextureFrameHandle(), uiHandle) << "the handle itself stays";
}

TEST_F(TextureFileTest, ATextureWithoutANameHasNothingToLoad)
{
    dvTextureFile texture;
    EXPECT_FALSE(texture.HasFileName());
    // Having no name is not a failure: the load does nothing and leaves SR_TEXTURE_FAILED unset.
    texture.LoadTextureSurface();
    EXPECT_EQ(texture.GetImage(), nullptr);
    EXPECT_FALSE(texture.getFlags() & SR_TEXTURE_FAILED);
    EXPECT_STREQ(texture.getName(), "");
}

TEST_F(TextureFileTest, ACopyTakesTheFileNameAndKeepButNotTheImage)
{
    dvTextureFile* source = ConstructFileTexture("Data\\Textures\\Glass.tga", true);
    source->addReference();
    dvTextureFile* copy = static_cast<dvTextureFile*>(source->vCopy());
    ASSERT_NE(copy, nullptr);
    copy->addReference();
    EXPECT_STREQ(copy->GetFileName(), "Data\\Textures\\Glass.tga");
    EXPECT_EQ(copy->GetKeep(), DV_TEXTURE_KEEP);
    // The source loaded at once, but its copy waits for the first upload although it takes over
    // the keep setting.
    EXPECT_EQ(copy->GetImage(), nullptr);
    EXPECT_STREQ(copy->getName(), "");
    EXPECT_NE(copy->GetFrameHandle(), source->GetFrameHandle());
    EXPECT_TRUE(Upload(*copy));
    copy->release();
    source->release();
}

// The hook's lambda captures nothing, so it leaves the pointer here for the test to compare.
dvTextureFile* s_pDestroyed = nullptr;
TEST_F(TextureFileTest, TheDestroyHookSeesTheTextureBeforeItGoes)
{
    SetTextureFileDestroyHook(
        [](dvTextureFile* pTexture)
        {
            s_pDestroyed = pTexture;
            // The name must still be readable, so the hook has to run before the texture's members
            // are destroyed.
            EXPECT_STREQ(pTexture->GetFileName(), "Data\\Loose.tga");
        });
    dvTextureFile* texture = ConstructFileTexture("Data\\Loose.tga", true);
    // No reference was added, so this release destroys the texture; afterwards only the pointer's
    // value is compared.
    texture->release();
    // Removes the hook, so textures destroyed by later tests do not reach this lambda and its
    // check of the name.
    SetTextureFileDestroyHook(nullptr);
    EXPECT_EQ(s_pDestroyed, texture);
}
} // namespace
