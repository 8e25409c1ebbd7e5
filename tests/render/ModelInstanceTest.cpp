// Engine meshes drawn through model instances and the engine's pipeline on
// the software device, read back from the frame: frame blending, the
// engine's face selection, blanking and hidden textures, skins, the glow
// shell, the 2D glow pulse, and the pipeline's chunks.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../sr/GERDFixture.h"
#include "render/dvMaterial.h"
#include "render/dvMeshModel.h"
#include "render/dvModelInstance.h"
#include "render/dvTextureAnim.h"
#include "render/dvTriMeshPipeline.h"

namespace
{
using gerd::Rgb;

// The time in ticks that FakeTick() reports. It is a file static because the time source is a
// plain function, which cannot reach fixture members; it also keeps its value from one test to the
// next.
UINT32 s_uiTick = 0;
UINT32 FakeTick()
{
    return s_uiTick;
}

constexpr INT32 W = gerd::WIDTH;
constexpr INT32 H = gerd::HEIGHT;

// Draws engine meshes on the software device under a clock the tests control. A test builds a mesh
// with Quad(), gives it stored frames with Animate() if needed, places it in the scene with
// Instance(), then calls Render() and reads pixels back.
class ModelInstanceTest : public gerd::DeviceFixture
{
  protected:
    const char* driverName() const override { return "srDD_Software"; }

    void SetUp() override
    {
        DeviceFixture::SetUp();
        if (IsSkipped())
            return;
        srSetTimeSource(FakeTick);
        InstallTriMeshPipeline(m_pDevice);
        m_pCamera = camera(1.0, 1000.0);
    }
    void TearDown() override
    {
        // The culling switch and the time source outlive the fixture object, so both are reset
        // here, even when a test stopped early, or later tests would inherit them.
        SetMeshNoCulling(false);
        srSetTimeSource(nullptr);
        DeviceFixture::TearDown();
    }

    // A quad of w x h centred at (x, y, z), facing the camera, as an engine mesh.
    dvMeshModel* Quad(float x, float y, float z, float w, float h, srMaterial* pMaterial,
                      srTexture* pTexture, UINT32 uiShader)
    {
        srModeler modeler;
        modeler.createGrid(1, 1);
        modeler.scale(w, h, 1);
        modeler.setShader(uiShader);
        modeler.setMaterial(pMaterial);
        modeler.setTexture(pTexture);
        dvMeshModel* pMesh = hold(new dvMeshModel());
        // EXPECT is used since ASSERT returns without a value and cannot compile in a function
        // that returns a pointer.
        EXPECT_TRUE(modeler.convert(pMesh, 1));
        modeler.discard();
        for (INT32 v = 0; v < pMesh->getVertexCount(); ++v)
            pMesh->getVertexLoc()[v] += srVertLoc(x, y, z);
        // The loop above moved the vertices directly, so the bounds still describe the quad at the
        // origin. Without this mark the visibility tests could judge the mesh by its old place.
        pMesh->setChanged(SR_MODEL_BOUNDS_DIRTY);
        return pMesh;
    }

    // Frames of the mesh's own positions moved along x, stored at 1/10 unit.
    static void Animate(dvMeshModel* pMesh, const std::vector<float>& offsets)
    {
        // A failed ASSERT leaves only Animate(), not the calling test.
        ASSERT_TRUE(pMesh->SetFrameCount(static_cast<UINT32>(offsets.size())));
        pMesh->SetPositionScale(0.1f);
        for (size_t f = 0; f < offsets.size(); ++f)
        {
            INT16* pFrame = pMesh->GetCompressedFrame(static_cast<INT32>(f));
            for (INT32 v = 0; v < pMesh->getVertexCount(); ++v)
            {
                const srVertLoc& p = pMesh->getVertexLoc()[v];
                // Each vertex takes three INT16 values, and only x gets the offset. With the 0.1
                // scale, x = 10 and an offset of 50 are stored as 600 and read back as 60.
                // Positions must stay within about 3276 units either way to fit.
                pFrame[3 * v] = static_cast<INT16>(std::lround((p.x + offsets[f]) * 10));
                pFrame[3 * v + 1] = static_cast<INT16>(std::lround(p.y * 10));
                pFrame[3 * v + 2] = static_cast<INT16>(std::lround(p.z * 10));
            }
            ASSERT_TRUE(pMesh->EncodeNormals(static_cast<INT32>(f)));
        }
    }

    dvModelInstance* Instance(dvMeshModel* pMesh)
    {
        // The node is created under the scene, so the next Render() draws it with no further call.
        // No hold is taken for the test; one that wants the node gone calls release() on it.
        auto* pNode = new dvModelInstance(m_pScene);
        pNode->setModel(pMesh);
        return pNode;
    }

    void Render() { renderWith(m_pCamera); }

    static bool IsColour(const Rgb& c, int r, int g, int b)
    {
        // A difference of up to 7 per channel passes, which absorbs rounding: half intensity is
        // 127.5, and both 127 and 128 match an expected 128.
        return std::abs(c.r - r) < 8 && std::abs(c.g - g) < 8 && std::abs(c.b - b) < 8;
    }

    INT32 LitPixels()
    {
        INT32 n = 0;
        for (INT32 y = 0; y < H; ++y)
            for (INT32 x = 0; x < W; ++x)
            {
                Rgb c = pixel(x, y);
                // A pixel counts as lit when its channels add up to more than 30, so near-black
                // noise is ignored. The count relies on a black background.
                n += (c.r + c.g + c.b) > 30 ? 1 : 0;
            }
        return n;
    }

    // Pixel column of x at depth z through the 90-degree camera.
    static INT32 Column(float x, float z) { return INT32((x / z + 1.0f) / 2.0f * W); }

    srCamera* m_pCamera = nullptr;
};

TEST_F(ModelInstanceTest, ATwoFrameMeshAtBlendOneHalfLandsAtTheMidpoint)
{
    dvMeshModel* pMesh =
        Quad(0, 0, 100, 20, 20, colourMaterial(1, 0, 0), nullptr, gerd::FLAT_SHADER);
    // The quad is 20 wide, so it spans -60 to -40 in frame 0 and 40 to 60 in frame 1. Halfway
    // between them it covers -10 to 10, and the columns of -50 and 50 stay black.
    Animate(pMesh, {-50, 50});
    dvModelInstance* pNode = Instance(pMesh);
    pNode->SetBlendFactor(0.5f);
    Render();
    EXPECT_TRUE(IsColour(pixel(Column(0, 100), H / 2), 255, 0, 0));
    EXPECT_TRUE(IsColour(pixel(Column(-50, 100), H / 2), 0, 0, 0)) << "not at frame 0";
    EXPECT_TRUE(IsColour(pixel(Column(50, 100), H / 2), 0, 0, 0)) << "not at frame 1";

    pNode->SetBlendFactor(0.0f);
    Render();
    EXPECT_TRUE(IsColour(pixel(Column(-50, 100), H / 2), 255, 0, 0));
    EXPECT_TRUE(IsColour(pixel(Column(0, 100), H / 2), 0, 0, 0));
    // Choosing frame 1 moves the quad to x = 50, though the blend factor was last set to 0.
    pNode->SetFrame(1);
    Render();
    EXPECT_TRUE(IsColour(pixel(Column(50, 100), H / 2), 255, 0, 0));
    EXPECT_GT(GetDecodedFrameBytes(), 0u);
}

TEST_F(ModelInstanceTest, TheEngineSelectsTheFacesTurnedToTheEyeByTheWinding)
{
    auto* pHook = new gerd::HookNode();
    pHook->setParent(m_pScene, 1);
    INT32 iWinding = 0;
    // The lambda holds iWinding by reference, so each case changes what the hook sets on the next
    // Render(). As iWinding is a local, the hook must not run after the test body ends.
    pHook->fnProcess = [&](srGERD* pDevice) { pDevice->setWinding(iWinding); };
    dvMeshModel* pMesh =
        Quad(0, 0, 100, 40, 40, colourMaterial(0, 1, 0), nullptr, gerd::FLAT_SHADER);
    // One frame with offset 0 leaves the quad where it was but gives it stored frames, which send
    // it through the engine's face selection.
    Animate(pMesh, {0});
    Instance(pMesh);
    struct Case
    {
        INT32 iWinding;
        bool fNoCulling;
        // Winding 1 makes the quad count as turned away, so it vanishes; the same winding with
        // culling off draws it again. Winding 0 draws it either way.
        bool fDrawn;
    } cases[] = {{0, false, true}, {1, false, false}, {1, true, true}, {0, true, true}};
    for (const Case& c : cases)
    {
        iWinding = c.iWinding;
        SetMeshNoCulling(c.fNoCulling);
        Render();
        EXPECT_EQ(IsColour(pixel(W / 2, H / 2), 0, 255, 0), c.fDrawn)
            << "winding " << c.iWinding << " no culling " << c.fNoCulling;
    }
    m_pDevice->setWinding(0);
}

TEST_F(ModelInstanceTest, BlankTexturesAreNotDrawnAndHiddenTexturesStayHidden)
{
    // All three textures are plain white, so any difference in the picture comes from their names
    // alone.
    srTextureMap* pStone = solidTexture(0xFFFFFFFF);
    pStone->setName("stone");
    srTextureMap* pWood = solidTexture(0xFFFFFFFF);
    pWood->setName("wood");
    srTextureMap* pBlank = solidTexture(0xFFFFFFFF);
    pBlank->setName("BLANKwall");
    dvMeshModel* pMesh =
        Quad(0, 0, 100, 60, 60, colourMaterial(1, 1, 1), nullptr, gerd::TEXTURED_SHADER);
    ASSERT_EQ(pMesh->getPolygonCount(), 2);
    dvModelInstance* pFirst = Instance(pMesh);
    pMesh->setPolyTexture(0, pStone);
    pMesh->setPolyTexture(1, pWood);
    Render();
    const INT32 iWhole = LitPixels();
    ASSERT_GT(iWhole, 100);

    // The name is given in capitals while the texture is called "stone", so the match must ignore
    // case.
    pMesh->HideTextures({"STONE"});
    Render();
    INT32 iHidden = LitPixels();
    // Each triangle is half of the quad, so hiding one leaves about half the lit pixels. The
    // limits of one third and two thirds leave room for the shared edge: of 3000 pixels, 1001 to
    // 1999 pass.
    EXPECT_GT(iHidden, iWhole / 3);
    EXPECT_LT(iHidden, iWhole * 2 / 3) << "the stone triangle stays hidden";
    pMesh->ClearHiddenTextures();

    dvMeshModel* pBlanked =
        Quad(0, 0, 100, 60, 60, colourMaterial(1, 1, 1), nullptr, gerd::TEXTURED_SHADER);
    pBlanked->setPolyTexture(0, pBlank);
    pBlanked->setPolyTexture(1, pBlank);
    // The first instance has to leave the scene, or its white quad would be counted in the zero
    // check below.
    pFirst->release();
    dvModelInstance* pNode = Instance(pBlanked);
    Render();
    EXPECT_EQ(LitPixels(), 0) << "every polygon is blank";
    pNode->release();
}

TEST_F(ModelInstanceTest, SkinsSwapTexturesPerSlot)
{
    // Both animated textures are named "Skin" and differ only in colour, so the picture tells
    // which one was used.
    auto* pRed = hold(new dvTextureAnim());
    pRed->setName("Skin");
    pRed->AddFrame(solidTexture(0xFFFF0000));
    auto* pGreen = hold(new dvTextureAnim());
    pGreen->setName("Skin");
    pGreen->AddFrame(solidTexture(0xFF00FF00));
    dvMeshModel* pMesh =
        Quad(0, 0, 100, 60, 60, colourMaterial(1, 1, 1), nullptr, gerd::TEXTURED_SHADER);
    pMesh->setPolyTexture(0, pRed);
    pMesh->setPolyTexture(1, pRed);
    dvModelInstance* pNode = Instance(pMesh);
    ASSERT_EQ(pNode->AddSkinSlot("Green"), 0);
    // A name already taken, whatever its case, adds no slot and returns -1.
    EXPECT_EQ(pNode->AddSkinSlot("green"), -1) << "the head has that skin";
    EXPECT_TRUE(pNode->ReplaceSkinTexture(0, "SKIN", pGreen));
    // This slot must be added after the replacement in slot 0: it starts with that slot's
    // textures, which is why selecting it later shows green with no replacement of its own.
    ASSERT_EQ(pNode->AddSkinSlot("Copy"), 1) << "copies slot 0's skin";

    Render();
    EXPECT_TRUE(IsColour(pixel(W / 2, H / 2), 255, 0, 0)) << "no skin: the mesh's textures";
    pNode->SetCurrentSkin(0);
    Render();
    EXPECT_TRUE(IsColour(pixel(W / 2, H / 2), 0, 255, 0));
    pNode->SetCurrentSkin(1);
    Render();
    EXPECT_TRUE(IsColour(pixel(W / 2, H / 2), 0, 255, 0));
    EXPECT_EQ(pNode->FindSkinByName("COPY"), 1);
}

TEST_F(ModelInstanceTest, ColourOffsetsAddToTheEngineMaterialWhileTheInstanceDraws)
{
    dvMaterial* pMaterial = hold(ConstructGameMaterial());
    ASSERT_NE(pMaterial, nullptr);
    pMaterial->setDiffuse(0.5f, 0, 0, 1);
    dvModelInstance* pNode =
        Instance(Quad(0, 0, 100, 20, 20, pMaterial, nullptr, gerd::FLAT_SHADER));
    Render();
    EXPECT_TRUE(IsColour(pixel(W / 2, H / 2), 128, 0, 0));
    // Each offset is added to the material's diffuse channel and the sum is clamped: red 0.5 +
    // 0.75 = 1.25 becomes 1 (255), green 0 + 0.5 gives 128, and blue 0 - 0.25 becomes 0.
    pNode->SetColourOffsets(0.75f, 0.5f, -0.25f);
    EXPECT_FLOAT_EQ(pNode->GetColourOffsets()[1], 0.5f);
    Render();
    EXPECT_TRUE(IsColour(pixel(W / 2, H / 2), 255, 128, 0)) << "clamped to the unit range";
    // Another instance of the same material draws without them.
    pNode->SetColourOffsets(0, 0, 0);
    // The old colour returns once the offsets are zero, so drawing with them did not change the
    // shared material for good.
    Render();
    EXPECT_TRUE(IsColour(pixel(W / 2, H / 2), 128, 0, 0));
    EXPECT_FALSE(IsMaterialColourOverride());
}

TEST_F(ModelInstanceTest, TheGlowShellRimsTheModelInTheGlowColour)
{
    srModeler modeler;
    modeler.createBox({-20, -20, 80}, {20, 20, 120});
    modeler.setShader(gerd::FLAT_SHADER);
    modeler.setMaterial(colourMaterial(0, 0, 1));
    dvMeshModel* pBox = hold(new dvMeshModel());
    ASSERT_TRUE(modeler.convert(pBox, 1));
    modeler.discard();
    Animate(pBox, {0});
    dvModelInstance* pNode = Instance(pBox);
    Render();
    // The box's near face is at depth 80, so its left edge appears at -20 / 80 = -0.25 of the half
    // width. This column is at -38 / 100 = -0.38, clear of the box but close enough for the shell
    // to reach.
    const INT32 iRim = Column(-38, 100);
    EXPECT_TRUE(IsColour(pixel(W / 2, H / 2), 0, 0, 255));
    EXPECT_TRUE(IsColour(pixel(iRim, H / 2), 0, 0, 0));
    EXPECT_EQ(pNode->GetGlowMaterial(), nullptr) << "no glow colour: no glow material";

    pNode->SetGlowColour(1, 1, 0, 1);
    Render();
    EXPECT_TRUE(IsColour(pixel(iRim, H / 2), 255, 255, 0)) << "the shell beside the box";
    EXPECT_TRUE(IsColour(pixel(W / 2, H / 2), 0, 0, 255)) << "the box itself stays";
    // A winding left changed by the shell would turn the face selection around for whatever is
    // drawn next.
    EXPECT_EQ(m_pDevice->getWinding(), 0) << "the winding is back";

    pNode->SetGlowMode(DV_GLOW_BODY);
    Render();
    EXPECT_TRUE(IsColour(pixel(W / 2, H / 2), 255, 255, 0)) << "the body in the glow material";
}

TEST_F(ModelInstanceTest, TheTwoDGlowPulsesBetweenItsColoursOverTheClock)
{
    dvMeshModel* pMesh =
        Quad(0, 0, 0, 0.5f, 0.5f, colourMaterial(1, 1, 1), nullptr, gerd::FLAT_SHADER);
    auto* pNode = new dvModelInstance2D(m_pScene);
    pNode->SetModel2D(pMesh);
    // Centred at 0.5 with a size of 0.5, the quad spans 0.25 to 0.75 on both axes and so covers
    // the centre pixel.
    pNode->setLocation(0.5, 0.5, 0);
    const float A[4] = {1, 0, 0, 1}, B[4] = {0, 0, 1, 1};
    pNode->SetGlowColors(A, B);
    pNode->SetGlow(true);
    // The ticks fit a cycle of 2000: the first colour shows at 0 and 2000, the second a quarter in
    // at 500, and again at 4500, which is two cycles plus 500.
    struct Case
    {
        UINT32 uiTick;
        Rgb colour;
    } cases[] = {{0, {255, 0, 0}}, {500, {0, 0, 255}}, {2000, {255, 0, 0}}, {4500, {0, 0, 255}}};
    for (const Case& c : cases)
    {
        s_uiTick = c.uiTick;
        renderOrtho();
        EXPECT_TRUE(IsColour(pixel(W / 2, H / 2), c.colour.r, c.colour.g, c.colour.b))
            << "tick " << c.uiTick;
    }
    float mixed[4];
    // Tick 250 of 2000 is an eighth of a turn, where the sine is about 0.707. That is the share of
    // the second colour, so blue is 0.707 and red keeps 0.293; alpha is 1 in both colours and
    // stays 1.
    GlowPulseColour(A, B, 2000, 250, mixed);
    EXPECT_NEAR(mixed[0], 1.0f - std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(mixed[2], std::sqrt(0.5f), 1e-5f);
    EXPECT_FLOAT_EQ(mixed[3], 1.0f);
    pNode->SetGlow(false);
    EXPECT_EQ(pNode->GetGlowMaterial(), nullptr);
    // At tick 0 a running glow would be pure red, so white here proves that it is off.
    s_uiTick = 0;
    renderOrtho();
    EXPECT_TRUE(IsColour(pixel(W / 2, H / 2), 255, 255, 255)) << "plain again";
}

TEST_F(ModelInstanceTest, TheItemIndicatorPointsDownAtTheModel)
{
    m_pScene->setColor(1, 1, 1);
    dvMeshModel* pMesh = Quad(0, 0, 0, 40, 40, colourMaterial(1, 0, 0), nullptr, gerd::FLAT_SHADER);
    dvModelInstance* pNode = Instance(pMesh);
    pNode->setLocation(0, 0, 400);
    // The row of a point 100 above the model at depth 400: (1 - 0.25) / 2 = 0.375 of the height.
    // The quad reaches only 20 up, to row 0.475, so this pixel is black until the indicator is
    // drawn.
    const INT32 iAbove = INT32((1.0f - 100.0f / 400.0f) / 2.0f * H);
    Render();
    EXPECT_TRUE(IsColour(pixel(W / 2, iAbove), 0, 0, 0));
    pNode->SetInstanceFlags(DV_INSTANCE_ITEM_INDICATOR);
    Render();
    EXPECT_TRUE(IsColour(pixel(W / 2, iAbove), 255, 255, 255)) << "the indicator above";
    EXPECT_TRUE(IsColour(pixel(W / 2, H / 2), 255, 0, 0)) << "the model below it";
}

TEST_F(ModelInstanceTest, TheIndicatorScalesWithTheRecordHeight)
{
    // Ten times the height gives only four times the scale, so the scale does not simply follow
    // the height in proportion.
    EXPECT_FLOAT_EQ(dvModelInstance::IndicatorScale(300), 0.5f);
    EXPECT_FLOAT_EQ(dvModelInstance::IndicatorScale(3000), 2.0f);
}

TEST_F(ModelInstanceTest, ThePipelineDrawsLargeMeshesInChunksAndDropsBadTriangles)
{
    // Turning culling off halves the chunk from 216 to 108 triangles, so 1000 triangles take ten
    // chunks instead of five. A mesh with fewer triangles than the limit goes out whole, as with
    // 10 and 40.
    struct Case
    {
        INT32 iStages, iTriangles, iVertices, iTotal;
        bool fNoCulling;
        INT32 iChunk;
    } cases[] = {{2, 1000, 3000, 1000, false, 216},
                 {2, 1000, 3000, 1000, true, 108},
                 {1, 10, 12, 10, false, 10},
                 {4, 1000, 1000, 40, false, 40}};
    for (const Case& c : cases)
        EXPECT_EQ(dvTriMeshPipeline::ChunkSize(c.iStages, c.iTriangles, c.iVertices, c.iTotal,
                                               c.fNoCulling, true),
                  c.iChunk);
    // With the last argument false the list is not split: all 1000 triangles form one chunk.
    EXPECT_EQ(dvTriMeshPipeline::ChunkSize(2, 1000, 3000, 1000, false, false), 1000);

    // A grid of 2048 triangles drawn through the engine's pipeline.
    srModeler modeler;
    // 32 x 32 cells of two triangles each give the 2048 from which the drawn count below is worked
    // out.
    modeler.createGrid(32, 32);
    modeler.scale(60, 60, 1);
    modeler.setShader(gerd::FLAT_SHADER);
    modeler.setMaterial(colourMaterial(1, 0, 1));
    dvMeshModel* pMesh = hold(new dvMeshModel());
    ASSERT_TRUE(modeler.convert(pMesh, 1));
    modeler.discard();
    for (INT32 v = 0; v < pMesh->getVertexCount(); ++v)
        pMesh->getVertexLoc()[v].z += 100;
    pMesh->setChanged(SR_MODEL_BOUNDS_DIRTY);
    Animate(pMesh, {0}); // drawn with the engine's face selection: no device culling
    pMesh->getPolyVertex()[5].v[2] = 1 << 20; // names a vertex the mesh lacks
    Instance(pMesh);
    // The counters add up across frames, so they are cleared right before the one frame they
    // should describe.
    ResetPipelineStatistics();
    Render();
    EXPECT_GT(GetPipelineStatistics().iChunks, 1);
    // Only the triangle with the bad index is lost; the other 2047 of its mesh are still drawn.
    EXPECT_EQ(GetPipelineStatistics().iTrianglesDrawn, 2047) << "the bad triangle is dropped";
    EXPECT_TRUE(IsColour(pixel(W / 2, H / 2), 255, 0, 255));
    EXPECT_TRUE(IsColour(pixel(W / 2 + 8, H / 2 + 5), 255, 0, 255));

    // An index table with no entries draws nothing.
    InstallTriMeshPipeline(m_pDevice);
    srTriMeshPipeline* pPipe = srTriMeshPipeline::pipe;
    // The list pointer is valid and only its count is 0, so this tests an empty selection, which
    // is not the same as giving no list.
    const INT32 none = 0;
    pPipe->setMesh(pMesh->getPolygonCount(), pMesh->getPolyVertex(), pMesh->getVertexCount(),
                   pMesh->getVertexLoc(), nullptr);
    pPipe->setTriangleList(&none, 0);
    // A mesh and a stage with a material are both set, so the empty list is the only reason for
    // flush() to draw nothing.
    pPipe->addStage().pMaterial = colourMaterial(1, 1, 1);
    ResetPipelineStatistics();
    pPipe->flush();
    EXPECT_EQ(GetPipelineStatistics().iMeshes, 0);
}

TEST_F(ModelInstanceTest, AMeshOutsideTheViewIsRejectedWholeUnlessItsHeadSkipsTheTests)
{
    dvMeshModel* pMesh = Quad(0, 0, 0, 20, 20, colourMaterial(1, 1, 1), nullptr, gerd::FLAT_SHADER);
    // At depth 100 the 90-degree camera sees x from -100 to 100, while the quad spans 990 to 1010.
    Instance(pMesh)->setLocation(1000, 0, 100);
    ResetPipelineStatistics();
    Render();
    EXPECT_EQ(GetPipelineStatistics().iMeshes, 0) << "the instance's own sphere test";
    // With both tests switched off on the mesh, the instance passes it on, and the pipeline has to
    // reject it by itself.
    pMesh->setCullFlags(SR_CULL_NO_SPHERE | SR_CULL_NO_BOX);
    Render();
    // The counters were not cleared between the two frames, so a total of 1 also shows that the
    // first frame never got as far as the pipeline's rejection.
    EXPECT_EQ(GetPipelineStatistics().iRejected, 1) << "the pipeline's sphere test then";
}
} // namespace
