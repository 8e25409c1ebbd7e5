// The mesh reader on records the tests write: model chains by shader word,
// vertices and extra texture coordinates, double-sided faces, markers, the
// transform, compressed frames and their scale, the material-list cache,
// sharing by name, skipping, and the refusal of damaged records.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>

#include "RenderTestSupport.h"
#include "fixtures/MeshWriter.h"
#include "fixtures/TargaWriter.h"
#include "render/ReadMesh.h"
#include "render/dvBinIStream.h"
#include "render/dvMaterial.h"
#include "render/dvMeshModel.h"
#include "render/dvModelInstance.h"
#include "render/dvTextureAnim.h"
#include "sr/srCore.h"

namespace
{
using fixtures::MeshFaceSpec;
using fixtures::MeshMaterialSpec;
using fixtures::MeshSpec;

// Writes mesh and texture files into a game directory, reads them back through the mesh reader and
// checks the models, file positions and debug lines that result. A test fills a MeshSpec,
// WriteMeshRecord turns it into bytes, and the fixture's Open stores the file handle in m_info,
// from which the reading functions take their input. ReadNext then reads at the current file
// position and holds the node until TearDown. The cached material list and the kept textures live
// outside the fixture, so it clears them between tests.
std::vector<UINT8> SolidTarga(UINT32 argb)
{
    fixtures::TargaImage image;
    image.iWidth = 2;
    image.iHeight = 2;
    image.pixels.assign(4, argb);
    fixtures::TargaOptions options;
    options.iBits = 24;
    return fixtures::WriteTarga(image, options);
}

// The coordinates belong to the corner, not the vertex: a vertex that is corner 1 of one face and
// corner 0 of another gets (1,0) and then (0,0), two different pairs.
MeshFaceSpec Face(UINT32 a, UINT32 b, UINT32 c, UINT32 uiMaterial, UINT8 ubFlags = 0)
{
    MeshFaceSpec face;
    face.vertices = {a, b, c};
    face.uv = {0, 0, 1, 0, 0, 1};
    face.uiMaterial = uiMaterial;
    face.ubFlags = ubFlags;
    return face;
}

// The red part lets two materials with the same texture differ in content.
MeshMaterialSpec Textured(const std::string& name, float flRed = 1.0f)
{
    MeshMaterialSpec m;
    m.textures[0] = name;
    m.diffuse = {flRed, 1.0f, 1.0f};
    return m;
}

// A compressed-animated mesh whose frame f stores (10 v + f, 2 v, -v) for
// file vertex v, so that copied frames show where each vertex came from.
MeshSpec Animated(INT32 iVertices, INT32 iFrames)
{
    MeshSpec mesh;
    mesh.ubFlags = fixtures::MESH_ANIMATED_COMPRESSED;
    for (INT32 f = 0; f < iFrames; ++f)
    {
        std::vector<INT16> frame;
        // Frame 1 of vertex 3 is (31, 6, -3). The values must fit an INT16, which bounds 10 v + f
        // by 32767.
        for (INT32 v = 0; v < iVertices; ++v)
            frame.insert(frame.end(), {INT16(10 * v + f), INT16(2 * v), INT16(-v)});
        mesh.frames.push_back(frame);
    }
    return mesh;
}

// The file vertex behind a model vertex of an Animated mesh.
INT32 FileVertexOf(dvMeshModel* pModel, INT32 j)
{
    // Frame 0 holds exactly 10 v in x, so the division gives v back without a remainder.
    return pModel->GetCompressedFrame(0)[3 * j] / 10;
}

// Owns the nodes the tests read and the MeshReadInfo they read through. Tests that call the reader
// directly still go through Open, which puts the handle into m_info.
class MeshReaderTest : public rendertest::GameDirectory
{
  protected:
    void SetUp() override
    {
        // The base class comes first, as the files below are written through m_dir.
        GameDirectory::SetUp();
        m_dir.WriteFile("Bitmaps/Wall.tga", SolidTarga(0xFFFF0000));
        m_dir.WriteFile("Bitmaps/Floor.tga", SolidTarga(0xFF00FF00));
        m_dir.WriteFile("Bitmaps/Water.IFL", std::string("Wall.tga\r\nFloor.tga\r\n"));
        srInit();
        RegisterTextureStreams();
        // Starts without a material list, so that a test cannot match a block that an earlier one
        // left cached.
        FreeMeshReadBuffers();
    }
    void TearDown() override
    {
        // Nodes go first, then the cached list and the kept textures, then the objects waiting in
        // the pool, so that all of them are let go before srExit.
        for (dvModelInstance* pNode : m_nodes)
            pNode->release();
        FreeMeshReadBuffers();
        ReleaseKeptTextures();
        srClass::drainAutoReleasePool();
        srExit();
        GameDirectory::TearDown();
    }

    // Opens a file holding the records one after the other.
    FileHandle Open(const std::vector<std::vector<UINT8>>& records)
    {
        std::vector<UINT8> bytes;
        for (const auto& r : records)
            bytes.insert(bytes.end(), r.begin(), r.end());
        // The counter gives each call a new name, so a test can open a second file without
        // overwriting its first.
        std::string name = "Meshes/m" + std::to_string(m_iFiles++) + ".msh";
        m_dir.WriteFile(name, bytes);
        FileHandle h = FileOpen(name.c_str(), FILE_ACCESS_READ, false);
        EXPECT_NE(h, 0u);
        m_info.hFile = h;
        return h;
    }

    // Reads a single record and closes the file. Null means that the reader refused the record or
    // gave no node.
    dvModelInstance* Read(const MeshSpec& spec, const char* zName = nullptr)
    {
        FileHandle h = Open({fixtures::WriteMeshRecord(spec)});
        dvModelInstance* pNode = ReadNext(zName);
        FileClose(h);
        return pNode;
    }

    // Can be called repeatedly on one open file to read its records in turn; it neither opens nor
    // closes anything.
    dvModelInstance* ReadNext(const char* zName)
    {
        dvModelInstance* pNode = nullptr;
        if (!ReadMeshObject(&m_info, &pNode, zName) || !pNode)
            return nullptr;
        // This reference keeps the node and its models usable until TearDown releases it.
        pNode->addReference();
        m_nodes.push_back(pNode);
        return pNode;
    }

    static std::vector<dvMeshModel*> Chain(dvModelInstance* pNode)
    {
        std::vector<dvMeshModel*> chain;
        // A null node gives an empty chain, so the size check in a test fails cleanly instead of
        // crashing.
        for (dvMeshModel* p = pNode ? pNode->GetMeshModel() : nullptr; p; p = p->GetNext())
            chain.push_back(p);
        return chain;
    }

    int m_iWorld = 0;
    // The handle is 0 until Open sets it. The last name is the one the reader puts in its debug
    // lines, whatever file is really open.
    MeshReadInfo m_info{&m_iWorld, 0, "Bitmaps", "m.msh"};
    std::vector<dvModelInstance*> m_nodes;
    INT32 m_iFiles = 0;
};

// The smallest static mesh that reads successfully: three vertices, one face and one material.
// Tests damage or extend it.
MeshSpec Triangle(UINT32 uiVersion)
{
    MeshSpec mesh;
    mesh.uiVersion = uiVersion;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.faces = {Face(0, 1, 2, 0)};
    mesh.materials = {MeshMaterialSpec{}};
    return mesh;
}

TEST_F(MeshReaderTest, AVersionOneRecordIsStaticInMetresWithTheDefaultMaterial)
{
    dvModelInstance* pNode = Read(Triangle(1), "Tri");
    ASSERT_NE(pNode, nullptr);
    EXPECT_STREQ(pNode->getName(), "ReadDVMeshFromFile");
    // Version 1 gets no rotation at all, unlike versions 2 to 4, whose zero angle still leaves a
    // half turn about x.
    EXPECT_TRUE(pNode->getRotation().isIdentity());
    EXPECT_EQ(pNode->getLocation().x, 0.0);
    auto chain = Chain(pNode);
    ASSERT_EQ(chain.size(), 1u);
    dvMeshModel* pModel = chain[0];
    EXPECT_STREQ(pModel->getName(), "Tri");
    EXPECT_FALSE(pModel->IsAnimated());
    EXPECT_TRUE(pModel->IsShareable());
    EXPECT_EQ(pModel->getShader(), SHADER_WORD_DEFAULT);
    ASSERT_EQ(pModel->getVertexCount(), 3);
    // Sorted before comparing, so the test does not depend on how the reader orders vertices.
    std::vector<std::array<float, 3>> positions;
    for (INT32 j = 0; j < 3; ++j)
    {
        const srVertLoc& p = pModel->getVertexLoc()[j];
        positions.push_back({p.x, p.y, p.z});
    }
    std::sort(positions.begin(), positions.end());
    // One metre in the file becomes 500 units in the model.
    EXPECT_EQ(positions, (std::vector<std::array<float, 3>>{{0, 0, 0}, {0, 500, 0}, {500, 0, 0}}));
    ASSERT_NE(pModel->getMaterial(), nullptr);
    EXPECT_STREQ(pModel->getMaterial()->getName(), "Default Material");
}

// One row of the parameter table: the record's version and axis-angle turn, and the matrix
// expected in m[i][j].
struct TransformCase
{
    UINT32 uiVersion;
    float flAngle;
    std::array<float, 3> axis;
    float expected[3][3];
};

class MeshTransformTest : public MeshReaderTest, public ::testing::WithParamInterface<TransformCase>
{
};

// For a quarter turn about y the matrix {{0,0,1},{0,1,0},{-1,0,0}} times diag(1,-1,-1) gives
// {{0,0,-1},{0,-1,0},{-1,0,0}}. The other order of factors would flip the signs of the two corner
// entries, so this case fixes the order. With angle 0 the axis does not matter, not even the
// unnormalised {5,5,5}.
TEST_P(MeshTransformTest, TheRotationIsTheAxisAngleTurnTimesAHalfTurnAboutX)
{
    const TransformCase& c = GetParam();
    MeshSpec mesh = Triangle(c.uiVersion);
    mesh.position = {1, 2, 3};
    mesh.flAngle = c.flAngle;
    mesh.axis = c.axis;
    dvModelInstance* pNode = Read(mesh);
    ASSERT_NE(pNode, nullptr);
    // The position is in metres too: 1, 2, 3 become 500, 1000, 1500.
    EXPECT_EQ(pNode->getLocation().x, 500.0);
    EXPECT_EQ(pNode->getLocation().y, 1000.0);
    EXPECT_EQ(pNode->getLocation().z, 1500.0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(pNode->getRotation().m[i][j], c.expected[i][j], 1e-5) << i << "," << j;
}

INSTANTIATE_TEST_SUITE_P(
    Angles, MeshTransformTest,
    ::testing::Values(TransformCase{2, 0.0f, {0, 1, 0}, {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}},
                      TransformCase{3, 0.0f, {5, 5, 5}, {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}},
                      TransformCase{
                          4, 1.5707963f, {0, 1, 0}, {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}}));

TEST_F(MeshReaderTest, CompressedFramesCopyTheFileVerticesAndDequantiseByTheFrameUnits)
{
    struct Case
    {
        UINT8 ubKind;
        float flUnits;
        float flScale;
    };
    // For kind 2 the scale is 500 / units: 500 / 250 = 2 and 500 / 1000 = 0.5. Kind 0 ignores the
    // field, or the first case would give 2 as well.
    for (Case c : {Case{0, 250.0f, 0.5f}, Case{2, 250.0f, 2.0f}, Case{2, 1000.0f, 0.5f}})
    {
        MeshSpec mesh = Animated(4, 2);
        mesh.ubFrameKind = c.ubKind;
        mesh.flUnitsPerMetre = c.flUnits;
        mesh.faces = {Face(3, 1, 2, 0), Face(1, 0, 2, 0)};
        mesh.materials = {MeshMaterialSpec{}};
        dvModelInstance* pNode = Read(mesh);
        ASSERT_NE(pNode, nullptr);
        dvMeshModel* pModel = pNode->GetMeshModel();
        EXPECT_TRUE(pModel->IsAnimated());
        EXPECT_EQ(pModel->GetFrameCount(), 2);
        EXPECT_FLOAT_EQ(pModel->GetPositionScale(), c.flScale);
        // Model vertices in the order the faces first meet them: 3, 1, 2, 0.
        const INT16* pFrame1 = pModel->GetCompressedFrame(1);
        const INT32 order[4] = {3, 1, 2, 0};
        for (INT32 j = 0; j < 4; ++j)
        {
            // Model vertex 0 is file vertex 3, so its x in frame 1 is 31.
            EXPECT_EQ(pFrame1[3 * j], 10 * order[j] + 1);
            EXPECT_EQ(pFrame1[3 * j + 1], 2 * order[j]);
        }
        const srVertLoc* pDecoded = pModel->GetLerpFrame(1, true, 0.0f);
        ASSERT_NE(pDecoded, nullptr);
        // The decoded value is the stored 31 times the scale: 15.5 for 0.5 and 62 for 2.
        EXPECT_FLOAT_EQ(pDecoded[0].x, 31.0f * c.flScale);
    }
}

TEST_F(MeshReaderTest, MarkersNameTheModelVertexOfTheirFileVertex)
{
    MeshSpec mesh = Animated(4, 1);
    mesh.faces = {Face(3, 1, 2, 0)};
    // Pairs of marker number and file vertex. The face makes file vertices 3, 1, 2 into model
    // vertices 0, 1, 2, so marker 7 on file vertex 2 gives 2 and marker 11 on file vertex 3 gives
    // 0.
    mesh.markers = {{7, 2}, {9, 0}, {11, 3}};
    mesh.materials = {MeshMaterialSpec{}};
    dvModelInstance* pNode = Read(mesh);
    ASSERT_NE(pNode, nullptr);
    dvMeshModel* pModel = pNode->GetMeshModel();
    EXPECT_EQ(pModel->GetMarkerVertex(7), 2);
    EXPECT_EQ(pModel->GetMarkerVertex(11), 0);
    EXPECT_EQ(pModel->GetMarkerVertex(9), -1) << "no face uses file vertex 0";

    // A record without markers must answer -1 as well, not vertex 0.
    MeshSpec none = Animated(3, 1);
    none.faces = {Face(0, 1, 2, 0)};
    none.materials = {MeshMaterialSpec{}};
    pNode = Read(none);
    ASSERT_NE(pNode, nullptr);
    EXPECT_EQ(pNode->GetMeshModel()->GetMarkerVertex(0), -1);
}

TEST_F(MeshReaderTest, EachShaderWordBecomesOneSubMeshInMaterialOrder)
{
    MeshSpec mesh = Animated(6, 1);
    MeshMaterialSpec glass;
    glass.flOpacity = 0.5f;
    mesh.materials = {MeshMaterialSpec{}, Textured("Wall.bmp"), glass};
    // The first face uses the last material, so a chain built in face order would come out the
    // other way round.
    mesh.faces = {Face(5, 4, 3, 2), Face(0, 1, 2, 1), Face(2, 1, 4, 1)};
    mesh.markers = {{1, 4}, {2, 5}};
    dvModelInstance* pNode = Read(mesh);
    ASSERT_NE(pNode, nullptr);
    auto chain = Chain(pNode);
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0]->getShader(), 0x100A51Bu);
    EXPECT_EQ(chain[1]->getShader(), 0x10045B3u);
    EXPECT_EQ(chain[0]->getPolygonCount(), 2);
    EXPECT_EQ(chain[1]->getPolygonCount(), 1);
    std::vector<INT32> first, second;
    for (INT32 j = 0; j < chain[0]->getVertexCount(); ++j)
        first.push_back(FileVertexOf(chain[0], j));
    for (INT32 j = 0; j < chain[1]->getVertexCount(); ++j)
        second.push_back(FileVertexOf(chain[1], j));
    // Each sub-mesh numbers its vertices by first use in its own faces. File vertices 2 and 4 are
    // used under both materials and get a model vertex in each sub-mesh.
    EXPECT_EQ(first, (std::vector<INT32>{0, 1, 2, 4}));
    EXPECT_EQ(second, (std::vector<INT32>{5, 4, 3}));
    EXPECT_FALSE(chain[0]->GetMeshFlags() & DV_MESH_SEE_THROUGH);
    EXPECT_TRUE(chain[1]->GetMeshFlags() & DV_MESH_SEE_THROUGH);
    EXPECT_TRUE(chain[1]->getCullFlags() & SR_CULL_SEE_THROUGH);
    // File vertex 4 was met last in the first sub-mesh, 5 only in the
    // second: both sub-meshes get the whole table.
    for (dvMeshModel* pModel : chain)
    {
        // The table holds the index from the sub-mesh where the file vertex was first placed: file
        // vertex 4 is number 3 in the first sub-mesh, and both models answer 3.
        EXPECT_EQ(pModel->GetMarkerVertex(1), 3);
        EXPECT_EQ(pModel->GetMarkerVertex(2), 0);
    }
    ASSERT_NE(chain[0]->getPolyTexture(0), nullptr);
    // The texture keeps the name from the material record, although the file written in SetUp is
    // Wall.tga.
    EXPECT_STREQ(chain[0]->getPolyTexture(0)->getName(), "Wall.bmp");
}

TEST_F(MeshReaderTest, CornersWithOtherCoordinatesGetExtraEntriesInsteadOfVertices)
{
    MeshSpec mesh = Animated(4, 1);
    mesh.materials = {MeshMaterialSpec{}};
    MeshFaceSpec a = Face(0, 1, 2, 0);
    MeshFaceSpec b = Face(2, 1, 3, 0);
    b.uv = {0.5f, 0.5f, 1, 0, 0.25f, 0.25f}; // vertex 2 differs, 1 agrees
    mesh.faces = {a, b};
    dvModelInstance* pNode = Read(mesh);
    ASSERT_NE(pNode, nullptr);
    dvMeshModel* pModel = pNode->GetMeshModel();
    EXPECT_EQ(pModel->getVertexCount(), 4);
    // Four entries go with the four vertices, and one more holds the second pair of vertex 2.
    EXPECT_EQ(pModel->getMapCount(), 5);
    const srPolyUVIndex& uv = pModel->getPolyUVIndex()[1];
    EXPECT_EQ(uv.uv[0], 4) << "extra entry after the four vertices";
    // Vertex 1 has (1,0) in both faces, so its own entry is used again.
    EXPECT_EQ(uv.uv[1], 1);
    // Vertex 3 first appears here, so its pair becomes its own entry and needs no extra one.
    EXPECT_EQ(uv.uv[2], 3);
    EXPECT_FLOAT_EQ(pModel->getMaps()[4].u, 0.5f);
}

TEST_F(MeshReaderTest, ADoubleSidedFaceGetsAReversedBackWithVerticesOfItsOwn)
{
    for (bool fByMaterial : {false, true})
    {
        MeshSpec mesh = Animated(3, 1);
        MeshMaterialSpec m;
        // Each pass sets one of the two flags and clears the other, so either must be enough by
        // itself.
        m.uiFlags = fByMaterial ? MATERIAL_DOUBLE_SIDED : 0;
        mesh.materials = {MeshMaterialSpec{}, m};
        mesh.faces = {Face(0, 1, 2, 1, fByMaterial ? 0 : MESH_FACE_DOUBLE_SIDED)};
        dvModelInstance* pNode = Read(mesh);
        ASSERT_NE(pNode, nullptr);
        dvMeshModel* pModel = pNode->GetMeshModel();
        ASSERT_EQ(pModel->getPolygonCount(), 2);
        ASSERT_EQ(pModel->getVertexCount(), 6);
        const srPolyVertex& back = pModel->getPolyVertex()[1];
        // The back lists the corners as 2, 1, 0, which turns its winding round.
        EXPECT_EQ(FileVertexOf(pModel, back.v[0]), 2);
        EXPECT_EQ(FileVertexOf(pModel, back.v[1]), 1);
        EXPECT_EQ(FileVertexOf(pModel, back.v[2]), 0);
        // Vertices 0 to 2 belong to the front, so the back's must start at 3 or later.
        EXPECT_GE(back.v[0], 3);
    }
}

TEST_F(MeshReaderTest, OneFileVertexWithTwoMaterialsOfOneShaderIsTwoVertices)
{
    MeshSpec mesh = Animated(4, 1);
    mesh.materials = {MeshMaterialSpec{}, Textured("Wall.bmp", 1.0f), Textured("Floor.bmp", 0.5f)};
    // Both faces use file vertices 0 and 2, but under different materials: three vertices for each
    // face, six in all.
    mesh.faces = {Face(0, 1, 2, 1), Face(0, 2, 3, 2)};
    dvModelInstance* pNode = Read(mesh);
    ASSERT_NE(pNode, nullptr);
    ASSERT_EQ(Chain(pNode).size(), 1u);
    dvMeshModel* pModel = pNode->GetMeshModel();
    EXPECT_EQ(pModel->getVertexCount(), 6);
    ASSERT_NE(pModel->getVertexMaterials(0), nullptr) << "per-vertex materials";
    // Model vertices 0 and 3 both come from file vertex 0, one for each material.
    EXPECT_NE(pModel->getVertexMaterials(0)[0], pModel->getVertexMaterials(0)[3]);
}

TEST_F(MeshReaderTest, BlocksEqualButForNamesShareTheCachedList)
{
    auto block = [](const std::string& name, float flRed)
    {
        MeshMaterialSpec m = Textured("Wall.bmp", flRed);
        m.strName = name;
        return fixtures::WriteMaterialBlock({MeshMaterialSpec{}, m});
    };
    std::vector<UINT8> a = block("first", 1.0f), b = block("second", 1.0f),
                       c = block("third", 0.5f);
    // A byte behind the texture name's terminator in the second block.
    constexpr size_t RECORD_1 = 2 + MATERIAL_RECORD_OLD_SIZE;
    // "Wall.bmp" has 8 characters and ends with a zero at offset 8, so offset 10 lies behind the
    // string. The comparison must not look at it.
    b[RECORD_1 + MATERIAL_TEXTURE_OFFSET + 10] = 'x';
    FileHandle h = Open({a, b, c});
    dvMaterial** ppFirst = nullptr;
    dvMaterial** ppSecond = nullptr;
    dvMaterial** ppThird = nullptr;
    srTexture** ppTextures = nullptr;
    UINT32* puiShaders = nullptr;
    ASSERT_EQ(BuildMaterialList(&m_info, &ppFirst, &ppTextures, &puiShaders), 2);
    dvMaterial* pMaterial = ppFirst[1];
    ASSERT_EQ(BuildMaterialList(&m_info, &ppSecond, &ppTextures, &puiShaders), 2);
    // The same array comes back, not merely an equal one. The second block is still read from the
    // file, or the third call would not find its own.
    EXPECT_EQ(ppSecond, ppFirst);
    EXPECT_EQ(ppSecond[1], pMaterial);
    EXPECT_TRUE(IsCachedMeshMaterial(pMaterial));
    EXPECT_TRUE(IsCachedMeshTexture(ppTextures[1]));
    // Held, so that the allocator cannot hand its address to the new list.
    pMaterial->addReference();
    // A different red value makes a new list, which replaces the cached one.
    ASSERT_EQ(BuildMaterialList(&m_info, &ppThird, &ppTextures, &puiShaders), 2);
    EXPECT_NE(ppThird[1], pMaterial);
    EXPECT_FALSE(IsCachedMeshMaterial(pMaterial));
    EXPECT_TRUE(IsCachedMeshMaterial(ppThird[1]));
    pMaterial->release();
    EXPECT_STREQ(ppThird[0]->getName(), "Default Material");
    EXPECT_EQ(puiShaders[0], SHADER_WORD_DEFAULT);
    // Afterwards this pointer serves as an address to look up and is not dereferenced, since
    // freeing the buffers may destroy the material.
    dvMaterial* pDefault = ppThird[0];
    FileClose(h);
    FreeMeshReadBuffers();
    EXPECT_FALSE(IsCachedMeshMaterial(pDefault));
}

TEST_F(MeshReaderTest, DestroyingACachedMaterialDropsTheCache)
{
    FileHandle h = Open({fixtures::WriteMaterialBlock({MeshMaterialSpec{}, MeshMaterialSpec{}})});
    dvMaterial** ppMaterials = nullptr;
    // The texture and shader outputs are optional and may be null.
    ASSERT_EQ(BuildMaterialList(&m_info, &ppMaterials, nullptr, nullptr), 2);
    dvMaterial* pDefault = ppMaterials[0];
    dvMaterial* pOther = ppMaterials[1];
    ASSERT_EQ(pDefault->getReferenceCount(), 0) << "the default has no reference of the list";
    // With a count of 0 this release destroys the default material, and that must forget the whole
    // list, the other material included.
    pDefault->release();
    EXPECT_FALSE(IsCachedMeshMaterial(pOther));
    dvMaterial** ppAgain = nullptr;
    FileClose(h);
    // The bytes are the same as before, so a list that was still cached would match and hand out
    // the destroyed material.
    h = Open({fixtures::WriteMaterialBlock({MeshMaterialSpec{}, MeshMaterialSpec{}})});
    ASSERT_EQ(BuildMaterialList(&m_info, &ppAgain, nullptr, nullptr), 2);
    EXPECT_STREQ(ppAgain[0]->getName(), "Default Material") << "a new list, a new default";
    FileClose(h);
}

TEST_F(MeshReaderTest, AShareableMeshIsInstancedAgainAndItsRecordSkipped)
{
    MeshSpec chest = Animated(3, 2);
    chest.faces = {Face(0, 1, 2, 1)};
    chest.materials = {MeshMaterialSpec{}, Textured("Wall.bmp")};
    MeshSpec water = chest;
    water.materials[1] = Textured("Water.IFL");
    std::vector<UINT8> a = fixtures::WriteMeshRecord(chest), b = fixtures::WriteMeshRecord(water);
    // Each record stands in the file twice, so the second read of a name can show whether it
    // shares and where it leaves the file position.
    FileHandle h = Open({a, a, b, b});
    dvModelInstance* pFirst = ReadNext("Chest");
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(FileGetPos(h), INT32(a.size()));
    dvModelInstance* pSecond = ReadNext("Chest");
    ASSERT_NE(pSecond, nullptr);
    EXPECT_STREQ(pSecond->getName(), "Read Mesh Duplicate Instance");
    EXPECT_EQ(pSecond->GetMeshModel(), pFirst->GetMeshModel());
    // Sharing builds no new model but must still move past the record, or the next read would
    // start at the wrong place.
    EXPECT_EQ(FileGetPos(h), INT32(2 * a.size()));

    dvModelInstance* pWater = ReadNext("Water");
    ASSERT_NE(pWater, nullptr);
    EXPECT_FALSE(pWater->GetMeshModel()->IsShareable()) << "an animated texture is not shared";
    // The same name and the same bytes, yet a model that is not shareable is built again from its
    // record.
    dvModelInstance* pWaterAgain = ReadNext("Water");
    ASSERT_NE(pWaterAgain, nullptr);
    EXPECT_NE(pWaterAgain->GetMeshModel(), pWater->GetMeshModel());
    EXPECT_EQ(FileGetPos(h), INT32(2 * a.size() + 2 * b.size()));
    FileClose(h);
}

TEST_F(MeshReaderTest, SkippingEndsWhereReadingEnds)
{
    MeshSpec animated = Animated(3, 3);
    animated.faces = {Face(0, 1, 2, 0)};
    animated.markers = {{1, 1}};
    MeshMaterialSpec v4;
    // Both record versions of materials and both kinds of mesh are covered, because skipping must
    // work out each size without building anything.
    v4.ubVersion = 4;
    animated.materials = {v4, v4};
    MeshSpec still = Triangle(3);
    still.ubFlags = 4; // 33-byte faces
    std::vector<UINT8> a = fixtures::WriteMeshRecord(animated),
                       s = fixtures::WriteMeshRecord(still);
    FileHandle h = Open({a, s});
    // The result is the number of materials in the skipped record: two, then one, then 0 at the
    // end of the file.
    EXPECT_EQ(SkipReadMaterials(&m_info), 2);
    EXPECT_EQ(FileGetPos(h), INT32(a.size()));
    EXPECT_EQ(SkipReadMaterials(&m_info), 1);
    EXPECT_EQ(FileGetPos(h), INT32(a.size() + s.size()));
    EXPECT_EQ(SkipReadMaterials(&m_info), 0) << "nothing left";
    FileClose(h);
    // The same two records are now really read and must end at the same positions as the skips.
    h = Open({a, s});
    ASSERT_NE(ReadNext(nullptr), nullptr);
    EXPECT_EQ(FileGetPos(h), INT32(a.size()));
    ASSERT_NE(ReadNext(nullptr), nullptr);
    EXPECT_EQ(FileGetPos(h), INT32(a.size() + s.size()));
    FileClose(h);
}

// Each case damages a valid record in one way. The reader must return false, leave the node null
// and, where a line is given, write it to the debug output.
TEST_F(MeshReaderTest, DamagedRecordsAreRefusedWithALine)
{
    struct Case
    {
        const char* zName;
        std::function<void(MeshSpec&)> damage;
        size_t uiCut; // bytes cut off the end
        const char* zLine;
    };
    auto none = [](MeshSpec&) {};
    // The mesh has 3 vertices and 2 materials, so vertex 3 and material 2 are the first indexes
    // out of range. The faces-cut-short case drops the materials first, so that the cut reaches
    // the faces at the end of the record.
    const Case cases[] = {
        {"no vertices", [](MeshSpec& m) { m.llVertexCount = 0; }, 0, nullptr},
        {"no faces", [](MeshSpec& m) { m.llFaceCount = 0; }, 0, nullptr},
        {"vertex index", [](MeshSpec& m) { m.faces[0].vertices[1] = 3; }, 0, "names vertex 3"},
        {"material index", [](MeshSpec& m) { m.faces[0].uiMaterial = 2; }, 0, "names material 2"},
        {"vertex count", [](MeshSpec& m) { m.llVertexCount = 0x7FFFFFF; }, 0, "do not fit"},
        {"face count", [](MeshSpec& m) { m.llFaceCount = 100000; }, 0, "do not fit"},
        {"version", [](MeshSpec& m) { m.uiVersion = 5; }, 0, "unknown version"},
        {"material block cut short", none, 9, "cut short"},
        {"faces cut short", [](MeshSpec& m) { m.materials.clear(); }, 10, "faces cut short"},
        {"no materials", [](MeshSpec& m) { m.materials.clear(); }, 0, "no materials"},
        {"no frames",
         [](MeshSpec& m)
         {
             m.ubFlags = fixtures::MESH_ANIMATED_COMPRESSED;
             m.frames.clear();
             m.llVertexCount = 3;
         },
         0, "no animation frames"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zName);
        MeshSpec mesh = Triangle(4);
        mesh.materials.push_back(MeshMaterialSpec{});
        c.damage(mesh);
        std::vector<UINT8> bytes = fixtures::WriteMeshRecord(mesh);
        // The cut comes after writing, so the counts in the record still promise the full data.
        bytes.resize(bytes.size() - c.uiCut);
        // Must exist before the read, since it collects the lines written while it lives.
        fixtures::CapturedDebugOutput output;
        FileHandle h = Open({bytes});
        dvModelInstance* pNode = nullptr;
        EXPECT_FALSE(ReadDVMeshFromFile(&m_info, &pNode, "Bad"));
        EXPECT_EQ(pNode, nullptr);
        if (c.zLine)
        {
            EXPECT_TRUE(output.Contains(c.zLine));
        }
        FileClose(h);
    }
}

TEST_F(MeshReaderTest, FramesThatWouldTakeTooMuchMemoryAreRefused)
{
    // One file vertex, 32767 frames, and 1000 double-sided faces whose backs
    // make 3000 vertices of the sub-mesh: far more frame memory than file.
    MeshSpec mesh = Animated(1, 32767);
    mesh.materials = {MeshMaterialSpec{}};
    for (int i = 0; i < 1000; ++i)
        mesh.faces.push_back(Face(0, 0, 0, 0, MESH_FACE_DOUBLE_SIDED));
    fixtures::CapturedDebugOutput output;
    EXPECT_EQ(Read(mesh), nullptr);
    EXPECT_TRUE(output.Contains("too much memory"));
}

// The values a float field of a file may hold that no scale or position means.
const float BAD_FLOATS[] = {std::nanf(""), INFINITY, -INFINITY, 0.0f, -250.0f};

TEST_F(MeshReaderTest, UnitsPerMetreThatIsNotAPositiveFiniteNumberOfRangeIsRefused)
{
    struct Case
    {
        float flUnits;
        const char* zLine;
    };
    std::vector<Case> cases;
    // Zero and negative values are refused with the same line as NaN and the infinities.
    for (float flBad : BAD_FLOATS)
        cases.push_back({flBad, "units per metre not a positive finite number"});
    // Positive and finite, but a scale whose normals under- or overflow.
    for (float flFar : {1e-38f, 1e-4f, 1e9f, 1.66e35f})
        cases.push_back({flFar, "units per metre out of range"});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flUnits);
        MeshSpec mesh = Animated(3, 1);
        // Kind 2 is the one that takes its scale from the units field; under kind 0 the bad value
        // would go unnoticed.
        mesh.ubFrameKind = 2;
        mesh.flUnitsPerMetre = c.flUnits;
        mesh.faces = {Face(0, 1, 2, 0)};
        mesh.materials = {MeshMaterialSpec{}};
        fixtures::CapturedDebugOutput output;
        EXPECT_EQ(Read(mesh), nullptr);
        EXPECT_TRUE(output.Contains(c.zLine));
        // The line names the file from m_info, so that a bad record can be traced.
        EXPECT_TRUE(output.Contains("m.msh"));
    }
}

// Its units per metre of 1.66e35 made every normal NaN.
TEST_F(MeshReaderTest, TheFoundRecordWhoseNormalsWereNaNIsRefused)
{
    std::ifstream in(KAR8_FUZZ_REGRESSIONS_DIR "/Mesh/nan-units-per-metre.msh", std::ios::binary);
    ASSERT_TRUE(in);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<UINT8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fixtures::CapturedDebugOutput output;
    // The bytes are written again inside the game directory, where the reader's file functions
    // look.
    FileHandle h = Open({bytes});
    dvModelInstance* pNode = nullptr;
    EXPECT_FALSE(ReadDVMeshFromFile(&m_info, &pNode, "Found"));
    EXPECT_EQ(pNode, nullptr);
    EXPECT_TRUE(output.Contains("units per metre out of range"));
    FileClose(h);
}

TEST_F(MeshReaderTest, AStaticVertexPositionThatIsNotFiniteIsRefused)
{
    // 1e38 is finite, but 500 units per metre take it to 5e40, beyond the float range of about
    // 3.4e38. The check must therefore cover the scaled value.
    for (float flBad : {std::nanf(""), INFINITY, -INFINITY, 1e38f})
        for (int c = 0; c < 3; ++c)
        {
            SCOPED_TRACE(testing::Message() << flBad << " in coordinate " << c);
            MeshSpec mesh = Triangle(4);
            mesh.vertices[1][c] = flBad;
            fixtures::CapturedDebugOutput output;
            EXPECT_EQ(Read(mesh), nullptr);
            EXPECT_TRUE(output.Contains("vertex position not a finite number"));
        }
}

TEST_F(MeshReaderTest, MoreThanEightShaderWordsAreRefused)
{
    MeshSpec mesh;
    mesh.materials = {MeshMaterialSpec{}};
    for (INT32 i = 0; i < 9; ++i)
    {
        MeshMaterialSpec m;
        m.flOpacity = i < 8 ? 0.5f : 1.0f;
        m.textures[i % 4] = i < 4 ? "Wall.bmp" : "";
        m.diffuse[0] = 0.1f * float(i);
        mesh.materials.push_back(m);
    }
    // Nine words: textured near and far, untextured, opaque, translucent ...
    // fewer than nine exist, so give the faces nine distinct words through
    // the shader table of the builder directly.
    std::vector<MeshFace> faces;
    // Nine faces on the same three vertices, each with its own material index and so its own entry
    // in the shader table.
    for (UINT32 i = 0; i < 9; ++i)
        faces.push_back({{0, 1, 2}, {}, i, 0});
    // Null materials and textures are enough here, as the shader words alone decide the grouping.
    std::vector<dvMaterial*> materials(9, nullptr);
    std::vector<srTexture*> textures(9, nullptr);
    std::vector<UINT32> shaders;
    for (UINT32 i = 0; i < 9; ++i)
        shaders.push_back(0x100 + i);
    fixtures::CapturedDebugOutput output;
    SubMeshResult result = BuildSubMeshes(faces, 3, 9, materials.data(), textures.data(),
                                          shaders.data(), MeshMarkers{});
    EXPECT_EQ(result.pHead, nullptr);
    EXPECT_TRUE(output.Contains("more than 8 shader words"));
    // The last two faces now share a word, which leaves exactly eight, the largest number
    // accepted.
    shaders[8] = shaders[7];
    result = BuildSubMeshes(faces, 3, 9, materials.data(), textures.data(), shaders.data(),
                            MeshMarkers{});
    ASSERT_NE(result.pHead, nullptr);
    // One list of file indexes for each sub-mesh.
    EXPECT_EQ(result.fileIndexes.size(), 8u);
    // No node took over this chain, so the test releases it.
    result.pHead->release();
}

TEST_F(MeshReaderTest, UncompressedFramesAreAnAssertion)
{
    MeshSpec mesh = Animated(3, 1);
    mesh.ubFlags = 1;
    mesh.faces = {Face(0, 1, 2, 0)};
    mesh.materials = {MeshMaterialSpec{}};
    FileHandle h = Open({fixtures::WriteMeshRecord(mesh)});
    // Turns a failed assertion into an exception for the rest of the scope. EXPECT_THROW catches
    // it, so the file is still closed below.
    fixtures::AssertionsThrow throws;
    dvModelInstance* pNode = nullptr;
    EXPECT_THROW(ReadDVMeshFromFile(&m_info, &pNode, "Old"), fixtures::AssertionFailure);
    FileClose(h);
}

TEST_F(MeshReaderTest, TexturesNothingHoldsAreKeptUntilReleased)
{
    MeshSpec mesh = Triangle(4);
    mesh.materials = {MeshMaterialSpec{}, Textured("Wall.bmp"), Textured("Floor.bmp", 0.5f)};
    mesh.faces[0].uiMaterial = 1;
    ASSERT_NE(Read(mesh), nullptr);
    // Wall is held by the model that draws with it. Floor was loaded with the material list but
    // reached no model, so the keeping list has it.
    EXPECT_EQ(GetKeptTextureCount(), 1u) << "Floor is used by no face";
    ReleaseKeptTextures();
    EXPECT_EQ(GetKeptTextureCount(), 0u);
}

// A digest of every array a read gives its models, in chain order: a change
// to the reader's inner workings must leave each byte of them as it was.
class ModelDigest
{
  public:
    // Mixes the count before the data, so a null array and arrays of different lengths give
    // different digests. The elements go in as raw bytes, so T must have no pointers or padding,
    // whose bytes could vary between runs.
    template <class T> void Add(const T* p, INT32 n)
    {
        Mix(UINT32(n));
        if (p != nullptr)
            Bytes(p, sizeof(T) * size_t(std::max(n, 0)));
    }
    void Mix(UINT32 v) { Bytes(&v, sizeof v); }
    UINT64 Value() const { return m_ullValue; }

  private:
    // The 64-bit FNV-1a hash: xor a byte, then multiply, with unsigned overflow wrapping. Every
    // step depends on the one before, so the order of the calls is part of the result.
    void Bytes(const void* p, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            m_ullValue = (m_ullValue ^ static_cast<const UINT8*>(p)[i]) * 1099511628211ULL;
    }
    UINT64 m_ullValue = 14695981039346656037ULL;
};

// A 12 x 12 grid whose faces use a glass material beside the textured one,
// with seams of other texture coordinates and double-sided faces, static or
// with one compressed frame. Only the animated one has a second texture of
// the same shader word: a static mesh's drawing order sorts by the
// addresses of its textures and materials, which differ from run to run.
MeshSpec MixedGrid(bool fAnimated)
{
    MeshSpec mesh = fixtures::GridMesh(12, "Wall.bmp");
    MeshMaterialSpec glass;
    glass.flOpacity = 0.5f;
    mesh.materials.push_back(Textured("Floor.bmp", 0.5f));
    mesh.materials.push_back(glass);
    for (size_t f = 0; f < mesh.faces.size(); ++f)
    {
        MeshFaceSpec& face = mesh.faces[f];
        // Face 38 meets this condition and the next (38 % 7 = 3, 38 % 11 = 5): the animated grid
        // gives it material 2, the static one material 3.
        if (f % 7 == 3 && fAnimated)
            face.uiMaterial = 2;
        else if (f % 11 == 5)
            face.uiMaterial = 3;
        if (f % 13 == 4)
            face.ubFlags = MESH_FACE_DOUBLE_SIDED;
        if (f % 5 == 1)
            face.uv[2] += 0.25f; // a seam at the second corner
    }
    if (fAnimated)
    {
        mesh.ubFlags = fixtures::MESH_ANIMATED_COMPRESSED;
        std::vector<INT16> frame;
        for (const auto& v : mesh.vertices)
            for (float c : v)
                frame.push_back(INT16(c * 1000));
        // Truncated to thousandths. A coordinate must stay within about 32.7 to fit an INT16.
        mesh.frames = {frame};
        // An animated record takes its positions from the frames, so the static list has to be
        // empty.
        mesh.vertices.clear();
    }
    return mesh;
}

TEST_F(MeshReaderTest, AMixedMeshReadsToExactlyTheModelsItAlwaysHas)
{
    struct Case
    {
        bool fAnimated;
        UINT64 ullDigest;
    };
    // These values depend on the grid, on the order of the digest calls below and on the reader's
    // output. A change to any of them gives new numbers.
    const Case cases[] = {{false, 0x91f391436fd8b867ull}, {true, 0xfe75c35ac866478aull}};
    for (const Case& c : cases)
    {
        dvModelInstance* pNode = Read(MixedGrid(c.fAnimated));
        ASSERT_NE(pNode, nullptr);
        ModelDigest digest;
        for (dvMeshModel* pModel : Chain(pNode))
        {
            const INT32 iPolygons = pModel->getPolygonCount();
            const INT32 iVertices = pModel->getVertexCount();
            digest.Mix(pModel->getShader());
            digest.Add(pModel->getPolyVertex(), iPolygons);
            digest.Add(pModel->getPolyUVIndex(), iPolygons);
            digest.Add(pModel->getMaps(), pModel->getMapCount());
            digest.Add(pModel->getShadeIndexTable(), iVertices);
            for (INT32 p = 0; p < iPolygons; ++p)
            {
                srTexture* pTexture = pModel->getPolyTexture(p);
                // Mixes the first letter of the name, W or F, and not the pointer, which would
                // differ from run to run.
                digest.Mix(pTexture != nullptr ? UINT32(pTexture->getName()[0]) : 0u);
            }
            if (srMaterial* const* ppMaterials = pModel->getVertexMaterials(0))
                for (INT32 v = 0; v < iVertices; ++v)
                    digest.Mix(UINT32(ppMaterials[v] == ppMaterials[0]));
            // Animated models are compared by their stored frame, static ones by positions and
            // normals.
            if (c.fAnimated)
                digest.Add(pModel->GetCompressedFrame(0), 3 * iVertices);
            else
            {
                digest.Add(pModel->getVertexLoc(), iVertices);
                digest.Add(pModel->getVertexNormals(), iVertices);
            }
        }
        // On failure the message prints the new digest in hex, in the form the table above uses.
        EXPECT_EQ(digest.Value(), c.ullDigest)
            << (c.fAnimated ? "animated" : "static") << std::hex << " 0x" << digest.Value();
    }
}
} // namespace
