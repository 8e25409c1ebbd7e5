// A mesh record read from a file and drawn by the software device through
// the engine's instance and pipeline shows its texture (read back from the
// frame).

#include <gtest/gtest.h>

#include "../sr/GERDFixture.h"
#include "fixtures/Fixtures.h"
#include "fixtures/MeshWriter.h"
#include "fixtures/TargaWriter.h"
#include "platform/FileManager.h"
#include "platform/Library.h"
#include "render/ReadMesh.h"
#include "render/dvBinIStream.h"
#include "render/dvModelInstance.h"
#include "render/dvTriMeshPipeline.h"

namespace
{
// Runs each test against its own temporary directory, set as the game directory, so a mesh and its
// texture go through the engine's real file reading before the software device draws them.
class MeshRenderTest : public gerd::DeviceFixture
{
  protected:
    const char* driverName() const override { return "srDD_Software"; }

    void SetUp() override
    {
        ShutdownFileDatabase();
        SetGameDirectory(m_dir.Path().c_str());
        DeviceFixture::SetUp();
        // A skip raised in the base SetUp only ends that function, so it has to be tested here
        // before the device is used.
        if (IsSkipped())
            return;
        RegisterTextureStreams();
        InstallTriMeshPipeline(m_pDevice);
    }
    void TearDown() override
    {
        // Read buffers and kept textures go before the base class takes the device down.
        FreeMeshReadBuffers();
        ReleaseKeptTextures();
        DeviceFixture::TearDown();
        SetGameDirectory(nullptr);
    }
    fixtures::TempDir m_dir;
};

TEST_F(MeshRenderTest, AMeshReadFromAFileDrawsWithItsTexture)
{
    fixtures::TargaImage image;
    image.iWidth = image.iHeight = 4;
    image.pixels.assign(16, 0xFFFF2020);
    m_dir.WriteFile("Bitmaps/red.tga", fixtures::WriteTarga(image, {}));
    // The mesh names red.bmp while only red.tga exists, so the picture is right only if the reader
    // finds the Targa file for that name.
    fixtures::MeshSpec mesh = fixtures::GridMesh(2, "red.bmp");
    mesh.position = {0, 0, 1};
    mesh.materials[1].uiFlags = MATERIAL_DOUBLE_SIDED;
    mesh.materials[1].flSelfIllumination = 1.0f;
    m_dir.WriteFile("Meshes/quad.msh", fixtures::WriteMeshRecord(mesh));

    FileHandle h = FileOpen("Meshes\\quad.msh", FILE_ACCESS_READ, false);
    ASSERT_NE(h, 0u);
    int iWorld = 0;
    MeshReadInfo info{&iWorld, h, "Bitmaps", "quad.msh"};
    dvModelInstance* pNode = nullptr;
    ASSERT_TRUE(ReadMeshObject(&info, &pNode, "Quad"));
    FileClose(h);
    ASSERT_NE(pNode, nullptr);
    pNode->setParent(m_pScene);
    srCamera* pCamera = camera(1.0, 10000.0);
    renderWith(pCamera);
    gerd::Rgb centre = pixel(gerd::WIDTH / 2, gerd::HEIGHT / 2);
    // Red must be over twice green and blue, so a plain white or grey mesh fails; the texel itself
    // is 255, 32, 32.
    EXPECT_GT(centre.r, 60);
    EXPECT_GT(centre.r, 2 * centre.g);
    EXPECT_GT(centre.r, 2 * centre.b);
    gerd::Rgb corner = pixel(1, 1);
    EXPECT_LT(corner.r + corner.g + corner.b, 30) << "the mesh covers the middle only";
}
} // namespace
