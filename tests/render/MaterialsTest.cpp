// Materials from mesh-file records: keys, shader words and colours; texture
// files by name (".tga", then ".jpg", also inside library files); image
// lists; the frame an animated texture shows, on an injected clock and
// random source.

#include <gtest/gtest.h>

#include <cstring>

#include "RenderTestSupport.h"
#include "fixtures/ImageWriters.h"
#include "fixtures/MeshWriter.h"
#include "fixtures/ServiceFakes.h"
#include "fixtures/TargaWriter.h"
#include "game/Gameloop.h"
#include "platform/LibraryWriter.h"
#include "render/ReadMesh.h"
#include "render/dvBinIStream.h"
#include "render/dvMaterial.h"
#include "render/dvTextureAnim.h"
#include "render/dvTextureFile.h"
#include "render/materials.h"
#include "sr/srCore.h"
#include "sr/srSurfaceIO.h"

namespace
{
using fixtures::MeshMaterialSpec;

// A square image filled with one ARGB colour. The alpha byte survives only at 32 bits, so a
// translucent texture must ask for that depth.
std::vector<UINT8> Targa(UINT32 argb, INT32 iBits = 24, INT32 iSide = 2)
{
    fixtures::TargaImage image;
    image.iWidth = iSide;
    image.iHeight = iSide;
    image.pixels.assign(size_t(iSide * iSide), argb);
    fixtures::TargaOptions options;
    options.iBits = iBits;
    return fixtures::WriteTarga(image, options);
}

std::vector<UINT8> Bytes(const std::string& text)
{
    return std::vector<UINT8>(text.begin(), text.end());
}

// The record is cleared first and then takes as many bytes as the writer produced, so those bytes
// must never outnumber the record's own size.
MaterialRecord Record(const MeshMaterialSpec& spec)
{
    std::vector<UINT8> bytes = fixtures::WriteMaterialRecord(spec);
    MaterialRecord record{};
    std::memcpy(record.data(), bytes.data(), bytes.size());
    return record;
}

class MaterialsTest : public rendertest::GameDirectory
{
  protected:
    void SetUp() override
    {
        GameDirectory::SetUp();
        m_dir.WriteFile("Bitmaps/wall.tga", Targa(0xFFFF0000));
        // Half-transparent at 32 bits: alpha 0x80 is what makes a material translucent through its
        // texture alone, with the record's opacity left at 1.
        m_dir.WriteFile("Bitmaps/glass.tga", Targa(0x80FFFFFF, 32));
        m_dir.WriteFile("Bitmaps/Water.IFL", std::string("w0.tga\nw1.tga\nw2.tga\nw3.tga\n"));
        // The frames are 4 x 4 while the other textures are 2 x 2, so a width of 4 can only come
        // from a frame of the list.
        for (int i = 0; i < 4; ++i)
            m_dir.WriteFile("Bitmaps/w" + std::to_string(i) + ".tga", Targa(0xFF0000FF, 24, 4));
        LibraryWriter data("Data", "Data\\");
        data.AddFile("Maps\\stone.tga", Targa(0xFF00FF00));
        // The two-letter line stands between two valid names on purpose: reading must stop there,
        // and the second stone.tga must not become a frame. The lines end in CR LF here, in LF
        // alone in Water.IFL.
        data.AddFile("Maps\\Lava.ifl", Bytes("stone.tga\r\nok\r\nstone.tga\r\n"));
        m_dir.WriteFile("Data/Data.dvl", data.Build());
        // Comes after the library file is on disk, and before any test asks for a path inside it.
        ASSERT_TRUE(InitializeFileDatabase());
        srInit();
        RegisterTextureStreams();
    }
    void TearDown() override
    {
        // Everything that holds engine objects lets go before srExit shuts the engine down, and
        // the directory goes last, after its users.
        FreeMeshReadBuffers();
        ReleaseTexCoordGenerators();
        srClass::drainAutoReleasePool();
        srExit();
        GameDirectory::TearDown();
    }
    // Turns a fatal error into a FatalThrown exception, so a test can catch it and compare its
    // message instead of ending the process.
    rendertest::FatalThrows m_fatal;
};

// The key is "Mt", fourteen values with two decimals and no separators, the flags, then T or F for
// textured or not. Here that is nine colour components, 2.50 for the key value, 1.00 for the
// opacity, the self-illumination 0.25 three times, flags 6 and F.
TEST_F(MaterialsTest, TheKeyCarriesTheFourteenValuesTheFlagsAndTheTextureLetter)
{
    MeshMaterialSpec spec;
    spec.ambient = {0.1f, 0.2f, 0.3f};
    spec.diffuse = {0.4f, 0.5f, 0.6f};
    spec.specular = {0.7f, 0.8f, 0.9f};
    spec.flKeyValue = 2.5f;
    spec.flOpacity = 1.0f;
    spec.flSelfIllumination = 0.25f;
    spec.uiFlags = 6;
    EXPECT_EQ(MaterialKey(Record(spec)),
              "Mt0.100.200.300.400.500.600.700.800.902.501.000.250.250.256F");
    // One name in any slot is enough for the T, here slot 2. The name itself does not enter the
    // key.
    spec.textures[2] = "x.bmp";
    EXPECT_EQ(MaterialKey(Record(spec)).back(), 'T');
    // Huge values stay inside the bounded key.
    spec.diffuse = {3e38f, -3e38f, 3e38f};
    // Printed with two decimals, 3e38 takes 39 digits before the point, so the three diffuse
    // values alone need well over 120 characters.
    EXPECT_LT(MaterialKey(Record(spec)).size(), MATERIAL_KEY_CAPACITY);
}

TEST_F(MaterialsTest, ShaderWordsFollowTextureSlotAndTranslucency)
{
    struct Case
    {
        const char* zTexture;
        INT32 iSlot;
        float flOpacity;
        UINT32 uiWord;
    };
    // Bit 0x8000 tells textured from untextured: 0x100A51B against 0x100251B when opaque,
    // 0x100C5B3 against 0x10045B3 when translucent. Slots 2 and 3 share one word whatever the
    // opacity. The last case has opacity 1 and gets the translucent word from the alpha of
    // glass.tga.
    const Case cases[] = {
        {"wall.bmp", 0, 1.0f, 0x100A51B},  {nullptr, -1, 1.0f, 0x100251B},
        {"wall.bmp", 1, 0.5f, 0x100C5B3},  {"wall.bmp", 2, 1.0f, 0x100C433},
        {"wall.bmp", 3, 0.0f, 0x100C433},  {nullptr, -1, 0.5f, 0x10045B3},
        {"glass.bmp", 0, 1.0f, 0x100C5B3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.iSlot);
        MeshMaterialSpec spec;
        spec.flOpacity = c.flOpacity;
        // Slot -1 belongs to the untextured cases and must not be used as an index.
        if (c.zTexture)
            spec.textures[size_t(c.iSlot)] = c.zTexture;
        dvMaterial* pMaterial = nullptr;
        srTexture* pTexture = nullptr;
        UINT32 uiWord = 0;
        ASSERT_TRUE(
            CreateMaterialFromRecord("Bitmaps", Record(spec), &pMaterial, &pTexture, &uiWord));
        EXPECT_EQ(uiWord, c.uiWord);
        EXPECT_EQ(pTexture != nullptr, c.zTexture != nullptr);
        // Each successful call hands the caller a reference to the material, which has to be given
        // back in every round.
        pMaterial->release();
    }
}

// Both records have a texture in slot 0, so both keys end in T and are otherwise equal. The
// material is therefore shared, and the texture has to be returned separately because the material
// cannot tell the two apart.
TEST_F(MaterialsTest, RecordsEqualInTheirKeyShareOneMaterialWhateverTheirTextureNames)
{
    MeshMaterialSpec a, b;
    a.textures[0] = "wall.bmp";
    b.textures[0] = "glass.bmp";
    b.strName = "other";
    dvMaterial *pA = nullptr, *pB = nullptr;
    srTexture *pTa = nullptr, *pTb = nullptr;
    ASSERT_TRUE(CreateMaterialFromRecord("Bitmaps", Record(a), &pA, &pTa, nullptr));
    ASSERT_TRUE(CreateMaterialFromRecord("Bitmaps", Record(b), &pB, &pTb, nullptr));
    EXPECT_EQ(pA, pB);
    EXPECT_NE(pTa, pTb);
    EXPECT_EQ(pA->getReferenceCount(), 2) << "one reference for each caller";
    pA->release();
    pB->release();
}

TEST_F(MaterialsTest, ColoursOpacityAndGeneratorsComeFromTheRecord)
{
    MeshMaterialSpec spec;
    spec.ambient = {0.1f, 0.2f, 0.3f};
    spec.diffuse = {0.4f, 0.5f, 0.6f};
    spec.specular = {0.7f, 0.8f, 0.9f};
    // An opacity of 0 is replaced rather than taken literally: the diffuse alpha becomes 0.7, and
    // the shader word is still chosen as translucent.
    spec.flOpacity = 0.0f;
    spec.flSelfIllumination = 0.5f;
    spec.uiFlags = 0x2;
    spec.textures[0] = "wall.bmp";
    dvMaterial* pMaterial = nullptr;
    UINT32 uiWord = 0;
    ASSERT_TRUE(CreateMaterialFromRecord("Bitmaps", Record(spec), &pMaterial, nullptr, &uiWord));
    EXPECT_FLOAT_EQ(pMaterial->getDiffuse().w, 0.7f) << "opacity 0 stands for 0.7";
    EXPECT_FALSE(uiWord & SHADER_OPAQUE) << "and is translucent";
    // With a texture the ambient is the record's own, with alpha 0. The untextured material
    // further down takes its diffuse colour instead, with alpha 1.
    EXPECT_FLOAT_EQ(pMaterial->getAmbient().x, 0.1f);
    EXPECT_FLOAT_EQ(pMaterial->getAmbient().w, 0.0f);
    // The self-illumination goes into the emissive colour as it stands: 0.5, not multiplied by the
    // diffuse red of 0.4.
    EXPECT_FLOAT_EQ(pMaterial->getEmissive().x, 0.5f);
    EXPECT_FLOAT_EQ(pMaterial->getEmissive().w, 1.0f);
    EXPECT_FLOAT_EQ(pMaterial->getSpecular().y, 0.8f);
    EXPECT_FLOAT_EQ(pMaterial->getShininess(), 1.0f);
    EXPECT_EQ(pMaterial->m_uiGameFlags, 0x2u);
    // Flag 0x2 selects the shared environment map generator; flag 0x1 alone leaves the generator
    // null.
    EXPECT_EQ(pMaterial->getTexCoordGenerator(), GetEnvironmentMapGenerator());
    pMaterial->release();

    MeshMaterialSpec plain;
    plain.diffuse = {0.4f, 0.5f, 0.6f};
    plain.uiFlags = 0x1;
    ASSERT_TRUE(CreateMaterialFromRecord("Bitmaps", Record(plain), &pMaterial, nullptr, nullptr));
    EXPECT_EQ(pMaterial->getTexCoordGenerator(), nullptr) << "double-sided alone maps nothing";
    EXPECT_FLOAT_EQ(pMaterial->getAmbient().y, 0.5f) << "untextured: ambient is the diffuse";
    EXPECT_FLOAT_EQ(pMaterial->getAmbient().w, 1.0f);
    EXPECT_FLOAT_EQ(pMaterial->getEmissive().x, 0.0f);
    pMaterial->release();
}

TEST_F(MaterialsTest, TheDefaultMaterialIsSharedAndWhite)
{
    dvMaterial *pA = nullptr, *pB = nullptr;
    // A deliberately invalid, non-null start value: finding null afterwards proves that the call
    // wrote the pointer. It must never be followed.
    srTexture* pTexture = reinterpret_cast<srTexture*>(1);
    UINT32 uiWord = 0;
    ASSERT_TRUE(GetDefaultMaterial(&pA, &pTexture, &uiWord));
    ASSERT_TRUE(GetDefaultMaterial(&pB, nullptr, nullptr));
    EXPECT_EQ(pA, pB);
    EXPECT_STREQ(pA->getName(), "Default Material");
    EXPECT_EQ(pTexture, nullptr);
    // The same word as an opaque untextured record gets.
    EXPECT_EQ(uiWord, 0x100251Bu);
    // Unlike CreateMaterialFromRecord, this call gives the caller no reference, so the test must
    // not release the material.
    EXPECT_EQ(pA->getReferenceCount(), 0);
    EXPECT_FLOAT_EQ(pA->getDiffuse().x, 1.0f);
}

// A texture keeps two names: the one asked for, under which the cache finds it, and the one of the
// file that was really opened. The extension asked for does not matter: .bmp and .png both lead to
// the .tga, or to the .jpg if there is no .tga.
TEST_F(MaterialsTest, ATextureNamedBmpLoadsItsTgaOrJpgAndIsFoundByItsName)
{
    srTexture* pWall = LoadTextureFile("Bitmaps\\", "wall.bmp", true);
    ASSERT_NE(pWall, nullptr);
    EXPECT_STREQ(pWall->getName(), "wall.bmp");
    EXPECT_STREQ(static_cast<dvTextureFile*>(pWall)->GetFileName(), "Bitmaps\\wall.tga");
    EXPECT_EQ(LoadTextureFile("Bitmaps\\", "wall.bmp", false), pWall) << "the cache";

    // Written here and not in SetUp, because this test alone needs a name that exists only as a
    // .jpg. The export goes through the engine's surface manager, so the engine must be running.
    srColorSurface jpeg(4, 4, SR_PIXEL_RGB888);
    jpeg.clear(0xFF0000FF);
    ASSERT_TRUE(srCore::getSurfaceIOManager()->exportSurface((m_dir / "Bitmaps/photo.jpg").c_str(),
                                                             jpeg, "quality=90"));
    srTexture* pPhoto = LoadTextureFile("Bitmaps\\", "photo.png", true);
    ASSERT_NE(pPhoto, nullptr);
    EXPECT_STREQ(static_cast<dvTextureFile*>(pPhoto)->GetFileName(), "Bitmaps\\photo.jpg");
    // Asked for under another extension and without loading at once, yet the file name is already
    // resolved to the .jpg.
    srTexture* pLater = LoadTextureFile("Bitmaps\\", "photo.bmp", false);
    ASSERT_NE(pLater, nullptr);
    EXPECT_STREQ(static_cast<dvTextureFile*>(pLater)->GetFileName(), "Bitmaps\\photo.jpg");

    srTexture* pStone = LoadTextureFile("Data\\Maps\\", "stone.bmp", true);
    ASSERT_NE(pStone, nullptr) << "inside a library file";
    EXPECT_NE(static_cast<dvTextureFile*>(pStone)->GetImage(), nullptr);
}

// Two requests on the loading screen give two ticks, although the second is answered from the
// cache. The glass request comes after the screen has changed and adds none.
TEST_F(MaterialsTest, TexturesLoadedWhileALevelLoadsStepTheLoadingScreen)
{
    fixtures::ServiceFakes fakes;
    INT32 iPrevious = gCurrentScreen.iScreenId;
    gCurrentScreen.iScreenId = LEVEL_LOADING_SCREEN;
    LoadTextureFile("Bitmaps\\", "wall.bmp", false);
    LoadTextureFile("Bitmaps\\", "wall.bmp", false);
    gCurrentScreen.iScreenId = MAIN_GAME_SCREEN;
    LoadTextureFile("Bitmaps\\", "glass.bmp", false);
    // The screen is a global, so the earlier value is put back for the tests that follow.
    gCurrentScreen.iScreenId = iPrevious;
    EXPECT_EQ(fakes.log.Count("FrontEnd.LoadingScreenTick"), 2u) << "cached ones too";
}

TEST_F(MaterialsTest, MissingTexturesAreFatalAndBadNamesAreRefused)
{
    // A missing file is fatal at the call itself, also when the image is not wanted at once. The
    // message names the .jpg because that is the last name tried.
    for (bool fNow : {true, false})
    {
        try
        {
            LoadTextureFile("Bitmaps\\", "none.bmp", fNow);
            ADD_FAILURE() << "no fatal error";
        }
        catch (const rendertest::FatalThrown& e)
        {
            EXPECT_STREQ(e.what(), "Missing texture file: Bitmaps\\none.jpg");
        }
    }
    // A texture that is there but does not load is damaged, not missing; a
    // name of a damaged level shows its stray bytes as escapes.
    struct Case
    {
        const char* zName;
        bool fNow;
        const char* zExpected;
    };
    // The literals are split after \xE9 because a hex escape takes in every hex digit that
    // follows, and the d would otherwise become part of it.
    const Case cases[] = {
        {"cut.bmp", true,
         "Bitmaps\\cut.tga: the texture image is damaged: it is not a readable image file"},
        {"b\x01\xE9" "d.bmp", true, "Missing texture file: Bitmaps\\b\\x01\\xE9d.jpg"},
        {"b\x01\xE9" "d.bmp", false, "Missing texture file: Bitmaps\\b\\x01\\xE9d.jpg"},
    };
    // The length is given because the text starts with zero bytes; without it the string would end
    // before the first byte and the file would be empty. Three header bytes and "junk" make 7.
    m_dir.WriteFile("Bitmaps/cut.tga", std::string("\x00\x00\x02junk", 7));
    for (const Case& c : cases)
    {
        const bool fNow = c.fNow;
        try
        {
            LoadTextureFile("Bitmaps\\", c.zName, fNow);
            ADD_FAILURE() << "no fatal error for " << c.zExpected;
        }
        catch (const rendertest::FatalThrown& e)
        {
            EXPECT_STREQ(e.what(), c.zExpected) << fNow;
        }
    }
    // Names that are too short, empty, climb out of the directory or start at a root give null and
    // no fatal error. A throw here would fail the test.
    EXPECT_EQ(LoadTextureFile("Bitmaps\\", "ab", true), nullptr);
    EXPECT_EQ(LoadTextureFile("Bitmaps\\", "", true), nullptr);
    EXPECT_EQ(LoadTextureFile("Bitmaps\\", "..\\wall.bmp", true), nullptr);
    EXPECT_EQ(LoadTextureFile("Bitmaps\\", "\\etc\\wall.bmp", true), nullptr);
}

// Covers the frame count, the size taken from the frames, the lack of caching, and the settings a
// record passes on to its list.
TEST_F(MaterialsTest, AnImageListMakesOneFramePerLineUpToAShortLine)
{
    dvTextureAnim* pWater = LoadImageFileList("Bitmaps\\", "Water.IFL", nullptr, true);
    ASSERT_NE(pWater, nullptr);
    EXPECT_STREQ(pWater->getName(), "Water.IFL");
    EXPECT_EQ(pWater->GetFrameCount(), 4);
    INT32 w = 0, h = 0;
    pWater->getDimensions(w, h);
    EXPECT_EQ(w, 4);
    EXPECT_NE(LoadImageFileList("Bitmaps\\", "Water.IFL", nullptr, true), pWater)
        << "lists are not cached";

    srTexture* pLava = LoadTextureByPath("Data\\Maps\\Lava.ifl", nullptr, true);
    ASSERT_NE(pLava, nullptr);
    // The loader returns the base type, so the class is checked before the cast below relies on
    // it.
    ASSERT_TRUE(pLava->isKindOf(DV_CLASS_TEXTURE_ANIM));
    EXPECT_EQ(static_cast<dvTextureAnim*>(pLava)->GetFrameCount(), 1) << "\"ok\" ends the list";

    // With a record given, its mode, start frame and rate replace the defaults. Frames count from
    // 0, so start 2 shows the third one.
    MeshMaterialSpec spec;
    spec.ubAnimMode = DV_ANIM_ONCE;
    spec.uiAnimStart = 2;
    spec.flAnimFps = 5.0f;
    MaterialRecord record = Record(spec);
    dvTextureAnim* pSet = LoadImageFileList("Bitmaps\\", "Water.IFL", &record, false);
    ASSERT_NE(pSet, nullptr);
    EXPECT_EQ(pSet->m_ubMode, DV_ANIM_ONCE);
    EXPECT_EQ(pSet->GetCurrentFrame(), 2);
    EXPECT_FLOAT_EQ(pSet->m_flFramesPerSecond, 5.0f);
}

TEST_F(MaterialsTest, ImageListsWithOverlongLinesAreRefusedAndMissingOnesAreFatal)
{
    // 201 letters and ".tga" make a line of 205 characters. The whole list is refused with null
    // and a debug message, even though its first line is good.
    m_dir.WriteFile("Bitmaps/Long.IFL", "w0.tga\n" + std::string(201, 'a') + ".tga\n");
    fixtures::CapturedDebugOutput output;
    EXPECT_EQ(LoadImageFileList("Bitmaps\\", "Long.IFL", nullptr, true), nullptr);
    EXPECT_TRUE(output.Contains("longer than 200"));
    // 194 letters and "w0.tga" make exactly 200, the longest line still accepted. It then fails as
    // a missing texture, which shows that it was read.
    m_dir.WriteFile("Bitmaps/Fits.IFL", std::string(194, 'a') + "w0.tga\n");
    EXPECT_THROW(LoadImageFileList("Bitmaps\\", "Fits.IFL", nullptr, true), rendertest::FatalThrown)
        << "200 characters are read as a name (which is missing)";
    try
    {
        LoadImageFileList("Bitmaps\\", "None.IFL", nullptr, true);
        ADD_FAILURE();
    }
    catch (const rendertest::FatalThrown& e)
    {
        EXPECT_STREQ(e.what(), "Cannot load/find material: Bitmaps\\None.IFL");
    }
}

// For version 4 a value between 0 and 1 is the chance of a random frame. Above 1 it is a random
// start whose chance is the part over 1, so 1.5 gives 0.5. Zero means no randomness and leaves the
// chance at -1, and version 3 ignores the value.
TEST_F(MaterialsTest, RandomAnimationValuesOfVersionFourRecordsPickTheRandomKind)
{
    struct Case
    {
        UINT8 ubVersion;
        float flValue;
        INT32 iKind;
        float flProbability;
    };
    for (Case c :
         {Case{4, 0.25f, DV_ANIM_RANDOM_FRAME, 0.25f}, Case{4, 1.5f, DV_ANIM_RANDOM_START, 0.5f},
          Case{4, 0.0f, DV_ANIM_RANDOM_NONE, -1.0f}, Case{3, 0.25f, DV_ANIM_RANDOM_NONE, -1.0f}})
    {
        MeshMaterialSpec spec;
        spec.ubVersion = c.ubVersion;
        // The random value is read from the same slot as the texture, so both use index 1.
        spec.textures[1] = "Water.IFL";
        spec.random[1] = c.flValue;
        srTexture* pTexture = nullptr;
        dvMaterial* pMaterial = nullptr;
        ASSERT_TRUE(
            CreateMaterialFromRecord("Bitmaps", Record(spec), &pMaterial, &pTexture, nullptr));
        auto* pAnim = static_cast<dvTextureAnim*>(pTexture);
        EXPECT_EQ(pAnim->m_iRandomKind, c.iKind);
        EXPECT_FLOAT_EQ(pAnim->m_flProbability, c.flProbability);
        pMaterial->release();
    }
}

// ---- frame selection --------------------------------------------------------------
class TextureAnimFrameTest : public ::testing::Test
{
  protected:
    // The frames are empty texture maps, since these tests look only at which index is shown. The
    // test takes its own reference to the animation and gives it back in TearDown.
    void SetUp() override
    {
        srInit();
        m_pAnim = new dvTextureAnim();
        m_pAnim->addReference();
        for (int i = 0; i < 4; ++i)
        {
            auto* pFrame = new srTextureMap();
            m_pAnim->AddFrame(pFrame);
        }
    }
    void TearDown() override
    {
        srReleaseRef(m_pAnim);
        srExit();
    }
    // The frames shown at each of the ticks (ms after the start).
    std::vector<INT32> Shown(std::initializer_list<UINT32> ticks)
    {
        std::vector<INT32> frames;
        for (UINT32 t : ticks)
        {
            // The frame is advanced by asking for the handle, not by the clock: the time has to be
            // set first, and GetCurrentFrame then only reports the result.
            m_clock.Set(1000 + t);
            m_pAnim->getTextureFrameHandle();
            frames.push_back(m_pAnim->GetCurrentFrame());
        }
        return frames;
    }
    fixtures::FakeClock m_clock{1000};
    dvTextureAnim* m_pAnim = nullptr;
};

TEST_F(TextureAnimFrameTest, TimedModesStepAtTheFrameRate)
{
    struct Case
    {
        UINT8 ubMode;
        std::vector<INT32> expected;
    };
    // 15 frames a second: a frame every 66.7 ms.
    const Case cases[] = {
        {DV_ANIM_LOOP, {0, 1, 2, 3, 0, 1}},
        {DV_ANIM_PINGPONG, {0, 1, 2, 3, 3, 2}},
        {DV_ANIM_ONCE, {0, 1, 2, 3, 3, 3}},
        {DV_ANIM_MANUAL, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.ubMode));
        m_pAnim->m_ubMode = c.ubMode;
        // The clock goes back before Restart, so that the new run counts from 1000 like the ticks
        // in Shown.
        m_clock.Set(1000);
        m_pAnim->Restart(0);
        EXPECT_EQ(Shown({0, 70, 140, 210, 280, 350}), c.expected);
    }
    // The last mode tried was the manual one, which is still on frame 0. The single pass below is
    // then looked at after 1000 ms, 15 steps on and far past frame 3.
    EXPECT_TRUE(m_pAnim->IsAtEnd() == false);
    m_pAnim->m_ubMode = DV_ANIM_ONCE;
    Shown({1000});
    EXPECT_TRUE(m_pAnim->IsAtEnd());
}

TEST_F(TextureAnimFrameTest, ARandomStartLoopPlaysOnceThenWaitsForTheNextStart)
{
    m_pAnim->m_iRandomKind = DV_ANIM_RANDOM_START;
    m_pAnim->m_flProbability = 0.5f;
    // The first draw starts (rand 0 < 0.5); later draws do not start again.
    fixtures::ScriptedRandom random({0, 32767});
    EXPECT_EQ(Shown({0, 70, 140, 210}), (std::vector<INT32>{0, 1, 2, 3}));
    EXPECT_TRUE(m_pAnim->m_fRunning);
    // 280 ms is step 4, which wraps to frame 0. The wrap ends the run, and the frame stays at 0
    // until a draw starts it again.
    EXPECT_EQ(Shown({280}), (std::vector<INT32>{0}));
    EXPECT_FALSE(m_pAnim->m_fRunning) << "stopped when it wrapped";
    EXPECT_EQ(Shown({350, 420}), (std::vector<INT32>{0, 0}));
}

TEST_F(TextureAnimFrameTest, ARandomFrameIsDrawnWhenTheChanceHits)
{
    m_pAnim->m_iRandomKind = DV_ANIM_RANDOM_FRAME;
    m_pAnim->m_flProbability = 0.5f;
    // Hit and frame 0.75 x 4 = 3; miss; hit and a draw of 1.0 x 4, shown as 0.
    fixtures::ScriptedRandom random({0, 24576, 32767, 100, 32767});
    // All three requests come at the same tick, so a draw is made per request and does not wait
    // for time to pass. A hit uses two numbers, one for the chance and one for the frame, and a
    // miss uses one: 2 + 1 + 2 are the five scripted.
    EXPECT_EQ(Shown({0, 0, 0}), (std::vector<INT32>{3, 3, 0}));
}

// A copy takes over the mode and points to the same frame objects, but its position is its own: it
// starts at frame 0 although the source stands at 2.
TEST_F(TextureAnimFrameTest, CopiesStartAfreshWithTheirOwnFrames)
{
    m_pAnim->m_ubMode = DV_ANIM_PINGPONG;
    m_pAnim->m_flFramesPerSecond = 30.0f;
    m_pAnim->SetCurrentFrame(2);
    dvTextureAnim* pCopy = CopyTextureAnim(m_pAnim);
    ASSERT_NE(pCopy, nullptr);
    pCopy->addReference();
    EXPECT_EQ(pCopy->GetFrameCount(), 4);
    EXPECT_EQ(pCopy->GetFrame(1), m_pAnim->GetFrame(1));
    EXPECT_EQ(pCopy->GetCurrentFrame(), 0);
    EXPECT_EQ(pCopy->m_ubMode, DV_ANIM_PINGPONG);
    EXPECT_EQ(pCopy->GetFrame(9), pCopy->GetFrame(0)) << "outside the frames: the first";
    pCopy->release();
}
} // namespace
