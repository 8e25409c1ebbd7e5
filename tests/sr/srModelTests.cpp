/*
 * Covers mesh building, mesh models and the shader and material state they are drawn with.
 * srModeler builds geometry and convert moves it into an srMeshModel, which holds the vertex and
 * polygon arrays and counted references to textures and materials. Writing through the array
 * pointers tells the model nothing, so the tests call setChanged before asking for bounds. A new
 * model has no reference yet: tests that allocate one add a reference or hand it to a client or
 * instance, and the last release ends it.
 */
#include "sr/srMaterial.h"
#include "sr/srModel.h"
#include "sr/srShader.h"
#include "sr/srTexture.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
class Models : public ::testing::Test
{
  protected:
    void TearDown() override { srClass::drainAutoReleasePool(); }
};

class CountingClient : public srModel::Client
{
  public:
    void updateClient(UINT32 kind) override
    {
        // The base call has to stay, because the update count that the tests read is kept by the
        // base class.
        srModel::Client::updateClient(kind);
        m_uiLastKind = kind;
    }
    UINT32 m_uiLastKind = 0;
};
} // namespace

TEST_F(Models, GridQuadIsPlanarMappedAndScaled)
{
    srModeler modeler;
    ASSERT_TRUE(modeler.createGrid(1, 1));
    // The arguments are the texture origin (0.25, 0.5) and the extent (0.5, 0.25), so u runs from
    // 0.25 to 0.75 and v from 0.5 at the top to 0.75 at the bottom.
    modeler.planarMap(0.25f, 0.5f, 0.5f, 0.25f);
    // The grid is one unit wide and centred on the origin, so the corners end up at 0.5 * 0.2 =
    // 0.1 and 0.5 * 0.5 = 0.25.
    modeler.scale(0.2f, 0.5f, 1);
    modeler.setShader(0x2417);
    auto* model = new srMeshModel;
    model->addReference();
    ASSERT_TRUE(modeler.convert(model, 1));
    // The model is examined after the modeller's data is gone, so convert must have given it
    // everything it needs.
    modeler.discard();

    ASSERT_EQ(model->getVertexCount(), 4);
    ASSERT_EQ(model->getPolygonCount(), 2);
    EXPECT_EQ(model->getShader(), 0x2417u);
    // The top left corner shows the texture origin, the bottom right origin + extent.
    const srVertLoc* p = model->getVertexLoc();
    const srMap* m = model->getMaps();
    for (int i = 0; i < 4; ++i)
    {
        bool left = p[i].x<0, top = p[i].y> 0;
        EXPECT_FLOAT_EQ(std::fabs(p[i].x), 0.1f);
        EXPECT_FLOAT_EQ(std::fabs(p[i].y), 0.25f);
        EXPECT_FLOAT_EQ(m[i].u, left ? 0.25f : 0.75f) << i;
        EXPECT_FLOAT_EQ(m[i].v, top ? 0.5f : 0.75f) << i;
    }
    for (int t = 0; t < 2; ++t)
        EXPECT_FLOAT_EQ(model->getPolyEqtns()[t].c, -1.0f) << "both triangles face the viewer";
    srVector3T<float> lo, hi;
    model->getBoundingBox(lo, hi);
    EXPECT_FLOAT_EQ(lo.x, -0.1f);
    EXPECT_FLOAT_EQ(hi.y, 0.25f);
    model->release();
}

TEST_F(Models, BoxFacesPointOutwardAndShowTheWholeTexture)
{
    srModeler modeler;
    ASSERT_TRUE(modeler.createBox({-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}));
    modeler.scale(500, 500, 500);
    srMeshModel model;
    ASSERT_TRUE(modeler.convert(&model, 1));
    // Six faces with four corners each: corners are not shared between faces, since each face
    // needs its own normals and texture coordinates. Two triangles a face make 12.
    ASSERT_EQ(model.getVertexCount(), 24);
    ASSERT_EQ(model.getPolygonCount(), 12);
    for (int t = 0; t < 12; ++t)
    {
        const srPolyEqtns& e = model.getPolyEqtns()[t];
        const srPolyVertex& tri = model.getPolyVertex()[t];
        srVector3T<float> centre = model.getVertexLoc()[tri.v[0]];
        srVector3T<float> fromMiddle = centre - srVector3T<float>{0, 250, 0};
        // The box's middle is (0, 250, 0) after scaling. A positive dot product of the face normal
        // and the way from the middle to a corner means that the face points outward; for the face
        // at x = 250 it is 1 * 250.
        EXPECT_GT(e.a * fromMiddle.x + e.b * fromMiddle.y + e.c * fromMiddle.z, 0) << t;
        srVector3T<float> n = model.getVertexNormals()[tri.v[0]];
        EXPECT_FLOAT_EQ(n.x, e.a);
        EXPECT_FLOAT_EQ(n.y, e.b);
        EXPECT_FLOAT_EQ(n.z, e.c);
    }
    // The limits start at the wrong ends, so the checks pass only if the first four vertices
    // really reach both 0 and 1.
    float uMin = 1, uMax = 0;
    for (int i = 0; i < 4; ++i)
    {
        uMin = std::min(uMin, model.getMaps()[i].u);
        uMax = std::max(uMax, model.getMaps()[i].u);
    }
    EXPECT_EQ(uMin, 0.0f);
    EXPECT_EQ(uMax, 1.0f);
    srVector3T<float> lo, hi;
    model.getBoundingBox(lo, hi);
    EXPECT_FLOAT_EQ(lo.y, 0);
    EXPECT_FLOAT_EQ(hi.y, 500);
    EXPECT_FLOAT_EQ(hi.x, 250);
}

TEST_F(Models, ConvertRefusesOtherModesAndAnEmptyModeller)
{
    srModeler modeler;
    srMeshModel model;
    // Nothing has been created yet, so there is nothing to convert even with the accepted mode.
    EXPECT_FALSE(modeler.convert(&model, 1));
    // With a grid in place, the next two refusals can only come from the mode and from the null
    // model.
    modeler.createGrid(1, 1);
    EXPECT_FALSE(modeler.convert(&model, 0));
    EXPECT_FALSE(modeler.convert(nullptr, 1));
    EXPECT_FALSE(modeler.createGrid(0, 1));
}

TEST_F(Models, ClientsHoldTheModelAndHearOfChanges)
{
    auto* model = new srMeshModel(3, 1);
    {
        CountingClient client;
        client.setModel(model);
        // The model was created without a reference, so this one belongs to the client.
        EXPECT_EQ(model->getReferenceCount(), 1);
        EXPECT_EQ(model->getClientCount(), 1);
        model->setChanged(SR_MODEL_COLORS_CHANGED);
        EXPECT_EQ(client.getUpdateCount(), 0u) << "without the notify bit nobody is told";
        // The colour change reported earlier was remembered, so this call delivers it although it
        // passes only the notify bit.
        model->setChanged(SR_MODEL_NOTIFY);
        EXPECT_EQ(client.getUpdateCount(), 1u);
        EXPECT_TRUE(client.m_uiLastKind & SR_MODEL_COLORS_CHANGED);
        // The client gives its reference back at the end of this scope. Without a second one the
        // model would be destroyed before the counts below are read.
        model->addReference();
    }
    EXPECT_EQ(model->getClientCount(), 0);
    EXPECT_EQ(model->getReferenceCount(), 1) << "the client gave its reference back";
    model->release();
}

TEST_F(Models, BoundsCoverTheVerticesAndFollowChanges)
{
    srMeshModel model(3, 1);
    model.getVertexLoc()[0] = {1, 2, 3};
    model.getVertexLoc()[1] = {3, 6, 3};
    model.getVertexLoc()[2] = {1, 2, 7};
    // The vertices were written through a plain pointer, so the model must be told that its bounds
    // are out of date.
    model.setChanged(SR_MODEL_BOUNDS_DIRTY);
    srVector3T<float> lo, hi, centre;
    float radius = 0;
    model.getBoundingBox(lo, hi);
    model.getBoundingSphere(centre, radius);
    EXPECT_EQ(lo, (srVector3T<float>{1, 2, 3}));
    EXPECT_EQ(hi, (srVector3T<float>{3, 6, 7}));
    EXPECT_EQ(centre, (srVector3T<float>{2, 4, 5}));
    // The sphere is drawn around the box: the half sides are 1, 2 and 2, which gives a radius of
    // 3.
    EXPECT_FLOAT_EQ(radius, std::sqrt(1.0f + 4.0f + 4.0f));

    model.setBounds({0, 0, 0}, {1, 1, 1}, {0.5f, 0.5f, 0.5f}, 9);
    model.getBoundingSphere(centre, radius);
    // The radius 9 is far more than this unit box needs (about 0.87), so the value shows that
    // nothing was recalculated.
    EXPECT_EQ(radius, 9.0f) << "given bounds stand until marked dirty";
}

TEST_F(Models, ReindexingPermutesEveryArrayAndRenumbersCorners)
{
    auto* texA = new srTextureMap;
    auto* texB = new srTextureMap;
    srMeshModel model(4, 2);
    for (int v = 0; v < 4; ++v)
        model.getVertexLoc()[v] = {static_cast<float>(v), 0, 0};
    model.getPolyVertex()[0] = {{0, 1, 2}};
    model.getPolyVertex()[1] = {{1, 3, 2}};
    model.setPolyTexture(0, texA);
    model.setPolyTexture(1, texB);
    // An entry gives the old index of the polygon that moves to that place, the same direction as
    // the vertex map below.
    const INT32 polygonMap[2] = {1, 0};
    ASSERT_TRUE(model.reindexPolygons(polygonMap));
    EXPECT_EQ(model.getPolyTexture(0), texB);
    // Polygon 0 is now the old (1, 3, 2). Its corner numbers are unchanged, because only polygons
    // have moved so far.
    EXPECT_EQ(model.getPolyVertex()[0].v[1], 3);

    const INT32 vertexMap[4] = {3, 2, 1, 0}; // new vertex i was old vertex 3 - i
    ASSERT_TRUE(model.reindexVertices(vertexMap));
    EXPECT_EQ(model.getVertexLoc()[0].x, 3.0f);
    // Old triangle (1, 3, 2) now reads (2, 0, 1) and still names the same points.
    const srPolyVertex& t = model.getPolyVertex()[0];
    // Old vertex k now sits at 3 - k, so corners 1, 3 and 2 become 2, 0 and 1.
    EXPECT_EQ(t.v[0], 2);
    EXPECT_EQ(t.v[1], 0);
    EXPECT_EQ(t.v[2], 1);
    EXPECT_EQ(model.getVertexLoc()[t.v[1]].x, 3.0f);

    // Old vertex 0 is named twice and 3 not at all, so corners that use vertex 3 would have no new
    // number.
    const INT32 notAPermutation[4] = {0, 0, 1, 2};
    EXPECT_FALSE(model.reindexVertices(notAPermutation));
    // Reordering moves the texture pointers about without gaining or losing a reference.
    EXPECT_EQ(texA->getReferenceCount(), 1);
}

TEST_F(Models, VertexNormalsShareThroughTheShadeIndex)
{
    // Two triangles at right angles share an edge; with one shade index for
    // the shared corners their normals are blended there.
    srMeshModel model(4, 2);
    srVertLoc* p = model.getVertexLoc();
    p[0] = {0, 0, 0};
    p[1] = {1, 0, 0};
    p[2] = {0, 1, 0};
    p[3] = {0, 0, 1};
    model.getPolyVertex()[0] = {{0, 1, 2}}; // normal +z
    model.getPolyVertex()[1] = {{0, 2, 3}}; // normal +x
    // The normals follow the corner order: for the first triangle (1, 0, 0) x (0, 1, 0) gives +z,
    // and for the second (0, 1, 0) x (0, 0, 1) gives +x. Swapping two corners would turn a normal
    // round.
    model.calculatePolygonNormals();
    EXPECT_FLOAT_EQ(model.getPolyEqtns()[0].c, 1);
    EXPECT_FLOAT_EQ(model.getPolyEqtns()[1].a, 1);
    model.calculateVertexNormals();
    // Vertex 0 lies on both triangles, so its normal is (1, 0, 1) scaled to length 1, with x about
    // 0.707. Vertex 1 touches only the first triangle and keeps pure +z.
    EXPECT_NEAR(model.getVertexNormals()[0].x, std::sqrt(0.5), 1e-6);
    EXPECT_FLOAT_EQ(model.getVertexNormals()[1].z, 1);

    INT32* shade = model.createShadeIndexTable();
    for (int v = 0; v < 4; ++v)
        shade[v] = 0; // every vertex shares vertex 0's normal
    model.calculateVertexNormals();
    // Vertex 1 had x = 0 before. Through the shared entry it now takes the blend of both
    // triangles.
    EXPECT_NEAR(model.getVertexNormals()[1].x, std::sqrt(0.5), 1e-6);
}

TEST_F(Models, TriangleMeshRecordCarriesTheMeshForTheDevice)
{
    auto* material = new srMaterial;
    auto* texture = new srTextureMap;
    auto* model = new srMeshModel(3, 1);
    model->addReference();
    model->setMaterial(material);
    model->setTexture(0, texture);
    model->setShader(SR_SHADER_DEFAULT | SR_SHADE_TEXTURE);
    model->setCullFlags(SR_CULL_NO_SPHERE);
    model->setDepthValue(-100000.0f);
    // The call returns a table for the caller to fill with the numbers of the triangles to draw.
    INT32* active = model->setActivePolygonCount(1);
    active[0] = 0;

    const srTriMesh* record = model->getTriMesh();
    EXPECT_EQ(record->iTriangleCount, 1);
    EXPECT_EQ(record->iVertexCount, 3);
    // The record points at the model's own arrays instead of holding copies, so it is of use only
    // while the model lives.
    EXPECT_EQ(record->pPositions, model->getVertexLoc());
    EXPECT_EQ(record->piActiveTable, active);
    EXPECT_EQ(record->iActiveCount, 1);
    EXPECT_EQ(record->uiFlags, SR_CULL_NO_SPHERE);
    EXPECT_EQ(record->fDepthValue, -100000.0f);
    EXPECT_EQ(record->uiSides, 1u) << "only the front side without back-side data";
    EXPECT_EQ(record->aiStageCount[0], 1);
    EXPECT_EQ(record->aStages[0][0].pMaterial, material);
    EXPECT_EQ(record->aStages[0][0].pTexture, texture);
    EXPECT_TRUE(record->aStages[0][0].uiShader & SR_SHADE_TEXTURE);

    model->createVertexColors(1);
    // Side bits: 1 is the front and 2 the back. Colours for side 1 are back-side data, so both
    // bits are set. The record is asked for again after each change.
    EXPECT_EQ(model->getTriMesh()->uiSides, 3u);
    model->setActivePolygonCount(-1);
    // A count of -1 takes the active table away, unlike 0, which would be a table with no entries.
    EXPECT_EQ(model->getTriMesh()->piActiveTable, nullptr);
    model->release();
}

TEST_F(Models, CopyOwnsItsArraysAndSharesCountedObjects)
{
    auto* texture = new srTextureMap;
    auto* model = new srMeshModel(3, 1);
    model->addReference();
    model->getVertexLoc()[1] = {5, 6, 7};
    model->setPolyTexture(0, texture);
    srClass* made = model->vCopy();
    ASSERT_NE(made, nullptr);
    auto* copy = static_cast<srMeshModel*>(made);
    // The copy also starts without a reference, so it needs its own before it can be released at
    // the end.
    copy->addReference();
    EXPECT_NE(copy->getVertexLoc(), model->getVertexLoc());
    EXPECT_EQ(copy->getVertexLoc()[1], (srVector3T<float>{5, 6, 7}));
    EXPECT_EQ(copy->getPolyTexture(0), texture);
    // The texture itself is shared, and the copy holds its own reference, which keeps the texture
    // alive once the model is released.
    EXPECT_EQ(texture->getReferenceCount(), 2);
    model->release();
    EXPECT_EQ(texture->getReferenceCount(), 1);
    copy->release();
}

TEST_F(Models, InstanceBoundsAreTheModelBoxTimesTheNodeScale)
{
    // Two vertices and no polygon are enough, because the bounds come from the vertices alone.
    auto* model = new srMeshModel(2, 0);
    model->getVertexLoc()[0] = {-1, 0, -1};
    model->getVertexLoc()[1] = {1, 2, 1};
    model->setChanged(SR_MODEL_BOUNDS_DIRTY);
    srModelInstance instance;
    instance.setModel(model);
    instance.setScale(2, 3, 4);
    instance.setLocation(100, 0, 0);
    srBoundInfo bounds;
    instance.getLocalBounds(bounds);
    ASSERT_TRUE(bounds.fValid);
    // The box from (-1, 0, -1) to (1, 2, 1) times (2, 3, 4) becomes (-2, 0, -4) to (2, 6, 4). The
    // location must stay out of it, or the smallest x would be 98.
    EXPECT_EQ(bounds.vMin.x, -2);
    EXPECT_EQ(bounds.vMax.y, 6);
    EXPECT_EQ(bounds.vMax.z, 4);
    instance.setModel(nullptr);
}

struct ShaderCase
{
    UINT32 word;
    bool textured, lit, blended, depthWrite, materialColor, emissive;
};

class ShaderWords : public ::testing::TestWithParam<ShaderCase>
{
};

TEST_P(ShaderWords, StandForTheirDrawingState)
{
    const ShaderCase c = GetParam();
    srShaderState s = srDecodeShader(c.word);
    EXPECT_EQ(s.fTextured, c.textured);
    EXPECT_EQ(s.fLit, c.lit);
    // Only whether the word blends is compared here; the kind of blend is checked in the test of
    // the factor bits.
    EXPECT_EQ(s.eBlend != srBlendMode::None, c.blended);
    EXPECT_EQ(s.fDepthWrite, c.depthWrite);
    EXPECT_EQ(s.fMaterialDiffuse, c.materialColor);
    EXPECT_EQ(s.fMaterialEmissive, c.emissive);
}

// The words the game hands over, and the effect each must have.
INSTANTIATE_TEST_SUITE_P(
    GameWords, ShaderWords,
    ::testing::Values(
        // default: lit, untextured until a texture bit is added, opaque
        ShaderCase{SR_SHADER_DEFAULT, false, true, false, true, true, false},
        // coloured quad: untextured, unlit, in its material colour
        ShaderCase{0x2417, false, false, false, true, true, false},
        // 2D surface: textured and unlit
        ShaderCase{0x0100A017, true, false, false, true, false, false},
        // cube: textured, blended (partly transparent), material colour
        ShaderCase{0x0100C5B3, true, true, true, false, true, false},
        // opacity override: blended, no depth write
        ShaderCase{(SR_SHADER_DEFAULT & ~0x2840u) | 0x44A0u, false, true, true, false, true, false},
        // 2D glow: the emissive colour instead of the diffuse one
        ShaderCase{(0x2417u | 0x800u) & ~0x400u, false, false, false, true, false, true}));

TEST(ShaderWordsBlend, FactorBitsChooseTheBlend)
{
    EXPECT_EQ(
        srDecodeShader(SR_SHADE_BLEND | SR_SHADE_BLEND_SRC_ALPHA | SR_SHADE_BLEND_INV_SRC_ALPHA)
            .eBlend,
        srBlendMode::Alpha);
    // SR_SHADE_BLEND is the switch: alone it blends additively, while a factor bit without it has
    // no effect.
    EXPECT_EQ(srDecodeShader(SR_SHADE_BLEND).eBlend, srBlendMode::Additive);
    EXPECT_EQ(srDecodeShader(SR_SHADE_BLEND_SRC_ALPHA).eBlend, srBlendMode::None);
    // The sky's shading: unlit; with fog switched on by its own bit.
    EXPECT_FALSE(srDecodeShader(SR_SHADER_DEFAULT | 0x7).fLit);
    EXPECT_TRUE(srDecodeShader(SR_SHADER_DEFAULT).fFog);
    EXPECT_FALSE(srDecodeShader(SR_SHADER_DEFAULT & ~0x8u).fFog);
}

TEST(Materials, ColoursOpacityAndTheChangedFlag)
{
    srMaterial material;
    material.setDiffuse(1, 1, 1, 0.35f);
    material.setEmissive(1, 0.5f, 0, 1);
    material.setMode(SR_MATERIAL_COLOR);
    EXPECT_TRUE(material.isChanged());
    material.updateParms();
    EXPECT_FALSE(material.isChanged());
    srMaterialInfo info;
    material.getMaterialInfo(info);
    // The fourth diffuse value is the opacity, whereas the emissive colour keeps its fourth value
    // as given.
    EXPECT_FLOAT_EQ(info.fOpacity, 0.35f);
    EXPECT_EQ(info.vEmissive, (srVector4T<float>{1, 0.5f, 0, 1}));
    EXPECT_EQ(info.iMode, SR_MATERIAL_COLOR);
    material.reset();
    material.getMaterialInfo(info);
    EXPECT_FLOAT_EQ(info.fOpacity, 1.0f);
    EXPECT_EQ(info.vEmissive, (srVector4T<float>{0, 0, 0, 0}));
    // Going back to the defaults is a change too, so the flag cleared by updateParms must be set
    // again.
    EXPECT_TRUE(material.isChanged());
}
