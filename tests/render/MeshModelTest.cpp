// The engine mesh without a device: frame decoding and blending, normals,
// the shared decode budget and its eviction order, bounds of a chain, baked
// vertex colours, skins, blanking, markers and the refusal of meshes that
// do not fit.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/Fixtures.h"
#include "render/dvMeshModel.h"
#include "sr/srCore.h"
#include "sr/srMaterial.h"
#include "sr/srTexture.h"

namespace
{
// The engine's clock for these tests, moved only by hand. It is an unsigned 32-bit count, so it
// can be placed just before the point where it wraps.
UINT32 s_uiTick = 0;
UINT32 FakeTick()
{
    return s_uiTick;
}

// Keeps every object a test holds until TearDown, then checks that the decode totals shared by all
// models are back to zero. A frame left behind by one test therefore fails that test and does not
// disturb the next.
class MeshModelTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        srInit();
        srSetTimeSource(FakeTick);
        s_uiTick = 1000;
    }
    void TearDown() override
    {
        // The releases must come before the two checks, because the decoded frames go only with
        // the last user of their storage.
        for (srClass* p : m_held)
            p->release();
        m_held.clear();
        EXPECT_EQ(GetDecodedFrameBytes(), 0u) << "every decoded frame went with its model";
        EXPECT_EQ(GetAnimatedModelCount(), 0);
        srSetTimeSource(nullptr);
        // Ambient and world light are shared by all meshes, so they return to neutral values for
        // the next test.
        SetLevelAmbient({0, 0, 0});
        SetWorldLightFactor(1.0f);
        srExit();
    }

    // Takes a reference that TearDown gives back. A test must not release a held object itself, or
    // it would be released twice.
    template <class T> T* Hold(T* p)
    {
        p->addReference();
        m_held.push_back(p);
        return p;
    }

    // A mesh of n vertices on the x axis and triangles over consecutive
    // vertices, animated with the frames given as x offsets of every vertex.
    dvMeshModel* Animated(INT32 iVertices, INT32 iTriangles, const std::vector<INT16>& frameX)
    {
        dvMeshModel* pMesh = Hold(new dvMeshModel(iVertices, iTriangles));
        // The indices wrap at the vertex count, so every triangle names existing vertices however
        // many triangles are asked for.
        for (INT32 t = 0; t < iTriangles; ++t)
            pMesh->getPolyVertex()[t] = {{t % iVertices, (t + 1) % iVertices, (t + 2) % iVertices}};
        EXPECT_TRUE(pMesh->SetFrameCount(static_cast<UINT32>(frameX.size())));
        // Stored 16-bit values are multiplied by this scale when decoded. Vertex 1 of a frame with
        // offset 100 is stored as (101, 2, 4) and decodes to (50.5, 1, 2).
        pMesh->SetPositionScale(0.5f);
        for (size_t f = 0; f < frameX.size(); ++f)
        {
            INT16* pFrame = pMesh->GetCompressedFrame(static_cast<INT32>(f));
            for (INT32 v = 0; v < iVertices; ++v)
            {
                // In the largest meshes these values no longer fit in 16 bits and wrap. The tests
                // that use such meshes check positions at vertex 0 only.
                pFrame[3 * v] = static_cast<INT16>(frameX[f] + v);
                pFrame[3 * v + 1] = static_cast<INT16>(2 * v);
                pFrame[3 * v + 2] = static_cast<INT16>(v % 2 ? 4 : 0);
            }
        }
        return pMesh;
    }

    std::vector<srClass*> m_held;
};

TEST_F(MeshModelTest, BlendingTwoFramesGivesTheMidpointACopyAndTheLastFrameItself)
{
    dvMeshModel* pMesh = Animated(3, 1, {0, 100});
    const srVertLoc* pMid = pMesh->GetLerpFrame(0, true, 0.5f);
    ASSERT_NE(pMid, nullptr);
    // Vertex 2 is at 2 in frame 0 and at 102 in frame 1: the midpoint 52 times the scale 0.5 gives
    // 26.
    EXPECT_FLOAT_EQ(pMid[2].x, (2 + 102) * 0.5f * 0.5f);
    EXPECT_FLOAT_EQ(pMid[2].y, 2.0f);

    // Even t = 1 goes through the blend buffer, which overwrites what pMid points to. A caller
    // must finish with one blend before asking the same mesh for the next.
    const srVertLoc* pOne = pMesh->GetLerpFrame(0, true, 1.0f);
    EXPECT_FLOAT_EQ(pOne[1].x, 101 * 0.5f) << "t = 1 copies frame 1";
    EXPECT_EQ(pOne, pMid) << "the blend buffer";

    // The last frame has no partner to blend with, so t is ignored and its own decoded array is
    // returned.
    const srVertLoc* pLast = pMesh->GetLerpFrame(1, true, 0.5f);
    EXPECT_NE(pLast, pMid) << "the last frame is returned itself";
    EXPECT_FLOAT_EQ(pLast[1].x, 101 * 0.5f);
    const srVertLoc* pFirst = pMesh->GetLerpFrame(0, true, 0.0f);
    EXPECT_FLOAT_EQ(pFirst[1].x, 0.5f);

    EXPECT_EQ(pMesh->GetLerpFrame(2, true, 0.0f), nullptr) << "no frame 2";
    EXPECT_EQ(pMesh->GetLerpFrame(-1, true, 0.5f), nullptr);
    // This mesh never had SetFrameCount called, so there is nothing to decode.
    dvMeshModel* pStill = Hold(new dvMeshModel(3, 1));
    EXPECT_EQ(pStill->GetLerpFrame(0, true, 0.5f), nullptr) << "no frame storage";
}

TEST_F(MeshModelTest, NormalBytesDecodeThroughTheTable)
{
    struct Case
    {
        UINT8 b;
        float value;
    } cases[] = {{0x80, -1.0f}, {0x7F, 1.0f}, {0xC1, -63.0f / 127.0f}, {0x00, 0.0f}, {0x81, -1.0f}};
    // The byte is read as signed and divided by 127: 0xC1 is -63 and 0x81 is -127, exactly -1.
    // 0x80 would be -128, slightly beyond -1, and is held at -1.
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(DecodeNormalByte(c.b), c.value) << int(c.b);
}

TEST_F(MeshModelTest, EncodedNormalsFaceAlongTheWindingCrossProduct)
{
    dvMeshModel* pMesh = Hold(new dvMeshModel(3, 1));
    pMesh->getPolyVertex()[0] = {{0, 1, 2}};
    ASSERT_TRUE(pMesh->SetFrameCount(1));
    pMesh->SetPositionScale(1.0f);
    INT16* pFrame = pMesh->GetCompressedFrame(0);
    // With b = (0, 10, 0) and c = (10, 0, 0) measured from the origin, the product is (0, 0,
    // -100). Swapping two corners would turn the normal round.
    const INT16 corners[9] = {0, 0, 0, 0, 10, 0, 10, 0, 0}; // (b - a) x (c - a) = -z
    std::copy(corners, corners + 9, pFrame);
    // Works from the stored positions and the triangle indices, so both have to be filled in
    // first.
    ASSERT_TRUE(pMesh->EncodeNormals(0));
    const srVertLoc* pPoly = pMesh->GetFramePolyNormals(0, true);
    ASSERT_NE(pPoly, nullptr);
    EXPECT_FLOAT_EQ(pPoly[0].z, -1.0f);
    EXPECT_FLOAT_EQ(pPoly[0].x, 0.0f);
    const srVertLoc* pNormals = pMesh->GetFrameNormals(0, true);
    // Each vertex belongs to this one triangle only, so its normal is the face normal.
    for (INT32 v = 0; v < 3; ++v)
        EXPECT_FLOAT_EQ(pNormals[v].z, -1.0f) << v;
}

TEST_F(MeshModelTest, AMeshThatDoesNotFitIsRefused)
{
    // Makes a failed assertion throw, so the zero frame count can be checked without ending the
    // run.
    fixtures::AssertionsThrow assertions;
    dvMeshModel* pMesh = Hold(new dvMeshModel(3, 1));
    EXPECT_THROW(pMesh->SetFrameCount(0), std::exception) << "uiFrames";
    EXPECT_FALSE(pMesh->IsAnimated());

    // 65535 frames of 100000 vertices would take gigabytes: refused.
    dvMeshModel* pHuge = Hold(new dvMeshModel(100000, 1));
    // 65535 x 100000 vertices x 6 bytes is about 39 billion bytes, more than a 32-bit size can
    // express. The refusal leaves the mesh as it was, not animated.
    EXPECT_FALSE(pHuge->SetFrameCount(65535));
    EXPECT_FALSE(pHuge->IsAnimated());
    EXPECT_EQ(pHuge->GetCompressedFrame(0), nullptr);

    // A triangle naming vertex 7 of three: no normals, and never drawn.
    dvMeshModel* pBad = Hold(new dvMeshModel(3, 1));
    pBad->getPolyVertex()[0] = {{0, 1, 7}};
    // Frame storage depends only on the counts, so this succeeds with the bad triangle in place;
    // the indexes are checked separately, before normals are made.
    ASSERT_TRUE(pBad->SetFrameCount(2));
    EXPECT_FALSE(pBad->IndexesFit());
    EXPECT_FALSE(pBad->EncodeNormals(0));
    // Two frames are numbered 0 and 1, so 2 is the first index outside.
    EXPECT_EQ(pBad->GetCompressedFrame(2), nullptr);
}

TEST_F(MeshModelTest, TheDecodeBudgetEvictsTheLeastRecentlyUsedFirstComparingTicksUnsigned)
{
    // 60000 vertices: 720000 bytes a decoded position array; 8 MB hold 11.
    constexpr INT32 VERTICES = 60000;
    constexpr UINT32 ARRAY = VERTICES * 12;
    // Two frames for each of 20 models come to 28.8 million bytes when decoded, far more than the
    // budget holds, so the requests below must keep evicting.
    std::vector<dvMeshModel*> models;
    for (INT32 i = 0; i < 20; ++i)
        models.push_back(Animated(VERTICES, 1, {0, 1}));
    // The ticks wrap during the run: 0xFFFFFFF0 is older than 5.
    s_uiTick = 0xFFFFFFF0u;
    // Fills the budget without evicting: 11 arrays are 7,920,000 bytes, and a twelfth would make
    // 8,640,000. The stamps run from 0xFFFFFFF0 to 0xFFFFFFFA.
    for (INT32 i = 0; i < 11; ++i)
    {
        ASSERT_NE(models[i]->GetLerpFrame(0, true, 0.0f), nullptr) << i;
        models[i]->StampLastUse();
        ++s_uiTick;
    }
    EXPECT_EQ(GetDecodedFrameBytes(), 11 * ARRAY);
    // Stamps are compared as plain unsigned numbers. Model 0 is used last, but its stamp of 5 is
    // below the 0xFFFFFFF1 of model 1, so it is the one that goes when model 11 needs room.
    s_uiTick = 5;
    models[0]->StampLastUse(); // model 0 is now the most recent (5 > 0xFFFFFFFA unsigned? no)
    // Unsigned: 5 is smaller than every 0xFFFFFFF.. tick, so model 0 is the oldest now.
    ASSERT_NE(models[11]->GetLerpFrame(0, true, 0.0f), nullptr);
    EXPECT_LT(GetDecodedFrameBytes(), DV_MESH_DECODE_BUDGET);
    EXPECT_EQ(models[0]->GetFrameStorage()->DecodedBytes(), 0u) << "the smallest tick went";
    EXPECT_EQ(models[1]->GetFrameStorage()->DecodedBytes(), ARRAY);

    // Many more requests keep the total under the budget.
    for (INT32 round = 0; round < 3; ++round)
        for (dvMeshModel* pModel : models)
        {
            // The round picks the frame, so from one round to the next each model asks for its
            // other array. The total is checked after every request and not just at the end.
            ++s_uiTick;
            ASSERT_NE(pModel->GetLerpFrame(round % 2, true, 0.0f), nullptr);
            pModel->StampLastUse();
            ASSERT_LT(GetDecodedFrameBytes(), DV_MESH_DECODE_BUDGET);
        }
}

TEST_F(MeshModelTest, AFrameBeingBlendedIsNeverEvictedByItsPartner)
{
    // One model whose two frames fill most of the budget: blending needs both.
    constexpr INT32 VERTICES = 300000; // 3.6 MB a frame
    dvMeshModel* pOther = Animated(VERTICES / 10, 1, {0});
    ASSERT_NE(pOther->GetLerpFrame(0, true, 0.0f), nullptr);
    // One frame is 3.6 million bytes. With frame 2 decoded, the blend needs frames 0 and 1 as
    // well, 10.8 million together, so frame 2 has to go. Evicting frame 0 to make room for frame 1
    // would leave the blend without its source.
    dvMeshModel* pBig = Animated(VERTICES, 1, {0, 10, 20});
    ASSERT_NE(pBig->GetLerpFrame(2, true, 0.0f), nullptr);
    const srVertLoc* pBlend = pBig->GetLerpFrame(0, true, 0.5f);
    ASSERT_NE(pBlend, nullptr);
    // Vertex 0 moves from 0 to 10: the midpoint 5 times the scale 0.5.
    EXPECT_FLOAT_EQ(pBlend[0].x, 2.5f) << "both frames were there to blend";
    EXPECT_LT(GetDecodedFrameBytes(), DV_MESH_DECODE_BUDGET);
    const dvFrameStorage* pStorage = pBig->GetFrameStorage();
    EXPECT_NE(pStorage->decodedPositions[0], nullptr);
    EXPECT_NE(pStorage->decodedPositions[1], nullptr);
}

TEST_F(MeshModelTest, ACopySharesTheFramesAndOutlivesItsSource)
{
    // Not given to Hold, because the source has to be released in the middle of the test, while
    // its copy lives on.
    dvMeshModel* pMesh = new dvMeshModel(3, 1);
    pMesh->addReference();
    pMesh->getPolyVertex()[0] = {{0, 1, 2}};
    ASSERT_TRUE(pMesh->SetFrameCount(2));
    pMesh->SetPositionScale(1.0f);
    pMesh->GetCompressedFrame(1)[0] = 42;
    auto* pCopy = static_cast<dvMeshModel*>(pMesh->vCopy());
    ASSERT_NE(pCopy, nullptr);
    pCopy->addReference();
    EXPECT_EQ(pCopy->GetFrameStorage(), pMesh->GetFrameStorage());
    EXPECT_EQ(GetAnimatedModelCount(), 1) << "one storage for both";
    pMesh->release();
    // The frame was not decoded before the source went, so the copy has to decode it now from the
    // shared storage, with the position scale it took over.
    const srVertLoc* pFrame = pCopy->GetLerpFrame(1, true, 0.0f);
    ASSERT_NE(pFrame, nullptr);
    EXPECT_FLOAT_EQ(pFrame[0].x, 42.0f);
    // The last release frees the shared storage, which the counts checked in TearDown confirm.
    pCopy->release();
}

// Bounds belong to the whole chain: asking any sub-mesh covers all of them. Here x reaches 51 from
// the last animated frame, while z reaches 7 from the still head.
TEST_F(MeshModelTest, BoundsCoverEveryFrameAndSubMeshAndReachTheOrigin)
{
    dvMeshModel* pHead = Hold(new dvMeshModel(1, 0));
    pHead->getVertexLoc()[0].set(5, 6, 7); // a still mesh above the origin
    dvMeshModel* pAnimated = Animated(3, 1, {0, 100});
    pHead->SetNext(pAnimated);
    srVector3T<float> lo, hi, centre;
    float radius = 0;
    pAnimated->getBoundingBox(lo, hi);
    EXPECT_FLOAT_EQ(lo.x, 0.0f) << "the box starts at the origin";
    EXPECT_FLOAT_EQ(lo.y, 0.0f);
    EXPECT_FLOAT_EQ(hi.x, 102 * 0.5f) << "the last frame's reach";
    EXPECT_FLOAT_EQ(hi.z, 7.0f) << "the head's reach";
    pHead->getBoundingSphere(centre, radius);
    EXPECT_FLOAT_EQ(centre.x, 102 * 0.25f);
    // The sphere is centred on the box and passes through its corners, so the radius is half the
    // diagonal.
    EXPECT_FLOAT_EQ(radius, (hi - centre).length());
    srVector3T<float> headLo, headHi;
    pHead->getBoundingBox(headLo, headHi);
    EXPECT_EQ(headHi, hi) << "every sub-mesh gets the same box";
    EXPECT_EQ(pAnimated->GetHead(), pHead);
    // Linking the tail back to the head would make every walk along the chain endless. The call
    // leaves the tail's next pointer null.
    pAnimated->SetNext(pHead);
    EXPECT_EQ(pAnimated->GetNext(), nullptr) << "a loop is refused";
}

TEST_F(MeshModelTest, VertexColoursBakeTheLightTheFactorsTheAmbientAndTheWorldLight)
{
    dvMeshModel* pMesh = Hold(new dvMeshModel(2, 0));
    srMaterial* pMaterial = Hold(new srMaterial());
    pMaterial->setDiffuse(0.5f, 1.0f, 1.0f, 1.0f);
    pMesh->setMaterial(pMaterial);
    // Factors multiply the light per vertex. Entry 0 is not written here and still gives the full
    // light, so new entries start at 1.
    float* pFactors = pMesh->EnsureVertexValueBuffer(true);
    ASSERT_NE(pFactors, nullptr);
    EXPECT_TRUE(pMesh->HasOwnLighting());
    pFactors[1] = 0.5f;
    // Set -1 holds colours that are added to the light, as opposed to the numbered set further
    // down, which replaces it.
    srVector3T<float>* pSet = pMesh->EnsureFrameBuffer(true, -1);
    ASSERT_NE(pSet, nullptr);
    pSet[0].set(0.1f, 0, 0);
    SetLevelAmbient({0, 0, 0.25f});
    pMesh->SetLightColour({1.0f, 0.5f, 0.0f});
    // This call bakes the colours, so it has to follow each change of light. The output array
    // stays in place, and pOut is read again after later bakes.
    pMesh->getTriMesh();
    const srVector3T<float>* pOut = pMesh->getVertexColors(0);
    // Light 1.0 x diffuse 0.5 x factor 1, plus the vertex's own 0.1 and an ambient red of 0. Blue
    // has no light and shows the ambient 0.25 alone.
    EXPECT_FLOAT_EQ(pOut[0].x, 0.5f + 0.1f);
    EXPECT_FLOAT_EQ(pOut[0].y, 0.5f);
    EXPECT_FLOAT_EQ(pOut[0].z, 0.25f);
    EXPECT_FLOAT_EQ(pOut[1].x, 0.25f) << "the factor halves the light";

    SetWorldLightFactor(0.5f);
    pMesh->SetLightColour({1.0f, 0.5f, 0.5f});
    pMesh->getTriMesh();
    // The world light scales the finished sum, ambient included: 0.75 x 0.5 is 0.375. A negative
    // factor gives 0 and no negative colour.
    EXPECT_FLOAT_EQ(pOut[0].z, (0.5f + 0.25f) * 0.5f);
    SetWorldLightFactor(-1.0f);
    pMesh->SetLightColour({1.0f, 1.0f, 1.0f});
    pMesh->getTriMesh();
    EXPECT_FLOAT_EQ(pOut[0].x, 0.0f) << "no world light: black";

    SetWorldLightFactor(1.0f);
    pMesh->SetActiveColourSet(1);
    pMesh->EnsureFrameBuffer(true, 1)[0].set(0.3f, 0.3f, 0.3f);
    pMesh->getTriMesh();
    EXPECT_FLOAT_EQ(pOut[0].x, 0.3f) << "set 1: its own colour only";
    // With light or ambient mixed in, blue would be above 0.3.
    EXPECT_FLOAT_EQ(pOut[0].z, 0.3f);
}

// Adds the texture to the caller's list with one reference, so the fixture releases it together
// with the meshes.
srTextureMap* NamedTexture(const char* zName, std::vector<srClass*>& held)
{
    auto* pTexture = new srTextureMap();
    pTexture->addReference();
    pTexture->setName(zName);
    held.push_back(pTexture);
    return pTexture;
}

TEST_F(MeshModelTest, TheMapFilterLeavesOutItsTexturesUntilCleared)
{
    dvMeshModel* pMesh = Hold(new dvMeshModel(3, 4));
    pMesh->setPolyTexture(0, NamedTexture("Roof", m_held));
    pMesh->setPolyTexture(1, NamedTexture("floor", m_held));
    pMesh->setPolyTexture(2, NamedTexture("BlankWall", m_held));
    pMesh->setPolyTexture(3, NamedTexture("roof", m_held));
    INT32 iCount = -1;
    // Names are compared whole and without case, and a name that no polygon uses, like "ceiling",
    // changes nothing.
    pMesh->SetAutomapFilter({"ROOF", "ceiling"});
    ASSERT_TRUE(pMesh->HasAutomapFilter());
    const INT32* pActive = pMesh->GetActivePolygons(-1, &iCount, true);
    ASSERT_NE(pActive, nullptr);
    ASSERT_EQ(iCount, 1) << "both roofs, whatever their case, and the blank go";
    EXPECT_EQ(pActive[0], 1);

    pMesh->SetAutomapFilter({"FLOOR", "ROOF"});
    pActive = pMesh->GetActivePolygons(-1, &iCount, true);
    // A table with a count of 0 means draw nothing, while a null table means draw everything. A
    // caller has to look at the pointer before the count.
    EXPECT_EQ(iCount, 0) << "nothing left: nothing drawn";
    ASSERT_NE(pActive, nullptr);

    pMesh->ClearAutomapFilter();
    EXPECT_FALSE(pMesh->HasAutomapFilter());
    pActive = pMesh->GetActivePolygons(-1, &iCount, true);
    ASSERT_EQ(iCount, 3) << "back to the usual table: only the blank left out";

    dvMeshModel* pPlain = Hold(new dvMeshModel(3, 2));
    pPlain->setPolyTexture(0, NamedTexture("stone", m_held));
    pPlain->SetAutomapFilter({"wood"});
    EXPECT_FALSE(pPlain->HasAutomapFilter()) << "a filter that leaves nothing out is none";
    EXPECT_EQ(pPlain->GetActivePolygons(-1, &iCount, true), nullptr);
}

// A skin is a set of textures, one for each polygon, copied from another skin or from the mesh.
// AddSkin returns its id, or -1 if the name is taken.
TEST_F(MeshModelTest, SkinsAreNamedCopiesWithReusedIds)
{
    dvMeshModel* pMesh = Hold(new dvMeshModel(3, 2));
    srTextureMap* pWood = NamedTexture("wood", m_held);
    pMesh->setPolyTexture(0, pWood);
    pMesh->setPolyTexture(1, pWood);
    EXPECT_EQ(pMesh->AddSkin("Red", 99), 0) << "an unknown source takes the mesh's textures";
    EXPECT_EQ(pMesh->AddSkin("red", -1), -1) << "names compare without case";
    EXPECT_EQ(pMesh->AddSkin("Blue", 0), 1);
    EXPECT_EQ(pMesh->GetSkinTextures(1)[0], pWood);
    EXPECT_EQ(pMesh->FindSkin("BLUE"), 1);
    // Removing a skin frees its id but does not renumber the others, so Blue stays 1 and Green
    // takes 0.
    pMesh->RemoveSkinsNamed("RED");
    EXPECT_EQ(pMesh->FindSkin("Red"), -1);
    EXPECT_EQ(pMesh->AddSkin("Green", -1), 0) << "the freed id comes back";
    EXPECT_EQ(pMesh->GetSkinTextures(7), nullptr);
}

TEST_F(MeshModelTest, BlankTexturesAreLeftOutAndHiddenTexturesStayHidden)
{
    dvMeshModel* pMesh = Hold(new dvMeshModel(3, 3));
    pMesh->setPolyTexture(0, NamedTexture("BlankWall", m_held));
    pMesh->setPolyTexture(1, NamedTexture("stone", m_held));
    INT32 iCount = -1;
    const INT32* pActive = pMesh->GetActivePolygons(-1, &iCount, true);
    ASSERT_NE(pActive, nullptr);
    ASSERT_EQ(iCount, 2) << "polygon 2 has no texture and is drawn";
    EXPECT_EQ(pActive[0], 1);
    EXPECT_EQ(pActive[1], 2);

    // Hiding by name replaces the usual table and does not add to it: polygon 0 with its blank
    // texture is listed again, and only the stone one is left out.
    pMesh->HideTextures({"STONE"});
    pActive = pMesh->GetActivePolygons(-1, &iCount, true);
    ASSERT_EQ(iCount, 2);
    EXPECT_EQ(pActive[0], 0);
    EXPECT_EQ(pActive[1], 2);
    pMesh->ClearHiddenTextures();

    dvMeshModel* pPlain = Hold(new dvMeshModel(3, 2));
    pPlain->setPolyTexture(0, NamedTexture("stone", m_held));
    EXPECT_EQ(pPlain->GetActivePolygons(-1, &iCount, true), nullptr) << "all drawn: no table";
    EXPECT_EQ(iCount, 0);
}

TEST_F(MeshModelTest, MarkersReplaceTheirVertexAndRefuseHighIds)
{
    dvMeshModel* pMesh = Hold(new dvMeshModel(10, 0));
    // The vertex comes first and the marker id second. Id 1 is given twice, and the later vertex 9
    // replaces 3.
    pMesh->AddMarker(3, 1);
    pMesh->AddMarker(4, 2);
    pMesh->AddMarker(9, 1);
    EXPECT_EQ(pMesh->GetMarkerVertex(1), 9);
    EXPECT_EQ(pMesh->GetMarkerVertex(2), 4);
    EXPECT_EQ(pMesh->GetMarkerVertex(5), -1);
    // As a signed 16-bit number 0x8001 is negative. Such an id is not stored, so looking it up
    // gives -1 like any unknown one.
    pMesh->AddMarker(1, static_cast<INT16>(0x8001));
    EXPECT_EQ(pMesh->GetMarkerVertex(static_cast<INT16>(0x8001)), -1);
}
} // namespace
