// A monster read from its definition and cycle files, placed in the world's
// scene by its own AddToWorld, shows at its position in a frame drawn by the
// software device and read back.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../sr/GERDFixture.h"
#include "fixtures/Fixtures.h"
#include "fixtures/MonsterFileWriter.h"
#include "objects/AniMesh.h"
#include "objects/Monster.h"
#include "platform/DebugOutput.h"
#include "platform/FileManager.h"
#include "platform/Library.h"
#include "render/3dapi.h"
#include "render/Quality.h"
#include "render/ReadMesh.h"
#include "render/dvBinIStream.h"
#include "render/dvTriMeshPipeline.h"
#include "wiring/Wiring.h"

namespace
{
constexpr float PI = 3.14159265f;
constexpr int LIT = 30; // a pixel brighter than this sum is part of the mesh

class MonsterDrawTest : public gerd::DeviceFixture
{
  protected:
    const char* driverName() const override { return "srDD_Software"; }

    void SetUp() override
    {
        ShutdownFileDatabase();
        SetGameDirectory(m_dir.Path().c_str());
        DeviceFixture::SetUp();
        if (IsSkipped())
            return;
        WireSubsystems();
        SetDebugOutputSink([](const char*, void*) {}, nullptr);
        RegisterTextureStreams();
        InstallTriMeshPipeline(m_pDevice);
        AniMeshInit(-1, -1);
        QualityInit();
        QualityOn(14);
        m_world.pDynamicScene = m_pScene;
    }
    void TearDown() override
    {
        delete m_pMonster;
        m_world.pDynamicScene = nullptr;
        QualityFree();
        AniMeshShutdown();
        FreeMeshReadBuffers();
        ReleaseKeptTextures();
        SetDebugOutputSink(nullptr, nullptr);
        UnwireSubsystems();
        DeviceFixture::TearDown();
        ShutdownFileDatabase();
        SetGameDirectory(nullptr);
    }

    // Lit pixels of the last frame left and right of the middle column.
    void CountHalves(int& iLeft, int& iRight)
    {
        iLeft = iRight = 0;
        for (INT32 y = 0; y < gerd::HEIGHT; ++y)
            for (INT32 x = 0; x < gerd::WIDTH; ++x)
            {
                gerd::Rgb c = pixel(x, y);
                if (c.r + c.g + c.b > LIT)
                    ++(x < gerd::WIDTH / 2 ? iLeft : iRight);
            }
    }

    fixtures::TempDir m_dir;
    World m_world;
    Monster* m_pMonster = nullptr;
};

TEST_F(MonsterDrawTest, AMonsterFacingTheCameraDrawsAtItsPosition)
{
    fixtures::MonsterFilesSpec spec;
    spec.strName = "Drawn";
    spec.lines = {"IDLE Drawn_idle"};
    spec.cycles = {{"Drawn_idle", fixtures::MonsterCycleSpec(1, 4)}};
    for (const auto& [path, bytes] : fixtures::MonsterFiles(spec))
        m_dir.WriteFile(path, bytes);
    ASSERT_TRUE(MonsterReadAllCycles(&m_world, "Drawn", &m_pMonster, true, 7));
    ASSERT_NE(m_pMonster, nullptr);
    srCamera* pCamera = camera(1.0, 10000.0); // at the origin, looking along +z

    // Facing the camera the first frame's triangle reaches 500 units along +x
    // and 500 up: at x -700 it stays left of the middle, at x 200 right of it.
    struct Case
    {
        float flX;
        bool fLeft;
    };
    for (const Case& c : {Case{-700, true}, Case{200, false}})
    {
        SCOPED_TRACE(c.flX);
        m_pMonster->SetPosition(Vector3(c.flX, -250, 1500));
        m_pMonster->SetHeading(PI); // toward the camera
        m_pMonster->AddToWorld(&m_world);
        renderWith(pCamera);
        int iLeft = 0, iRight = 0;
        CountHalves(iLeft, iRight);
        EXPECT_GT(c.fLeft ? iLeft : iRight, 20) << "the monster's triangle is drawn";
        EXPECT_EQ(c.fLeft ? iRight : iLeft, 0) << "and only where the monster stands";
    }
}
} // namespace
