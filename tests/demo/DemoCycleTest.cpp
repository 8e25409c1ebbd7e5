// The demo's animated lantern: its cycle file reads back through the game's
// cycle-file reader with its four frames and its light.

#include <gtest/gtest.h>

#include "../objects/TestCycle.h"
#include "demo/DemoLevel.h"
#include "fixtures/Fixtures.h"
#include "fixtures/NotBuiltFixtures.h"
#include "objects/AniMesh.h"
#include "platform/Clock.h"
#include "platform/FileManager.h"
#include "platform/Library.h"
#include "render/ReadMesh.h"
#include "sr/srCore.h"

namespace
{
TEST(DemoCycles, TheLanternReadsBackWithItsFramesAndLight)
{
    fixtures::TempDir dir;
    dir.WriteFile("Data/Monsters/Lantern.mon", DemoLanternCycleBytes());
    // Any libraries left open by an earlier test go first, so that the lantern is looked up under
    // the temporary directory set next.
    ShutdownFileDatabase();
    SetGameDirectory(dir.Path().c_str());
    fixtures::ExpectNotBuilt pending({"dvMeshModel.*", "Video2.*", "3dapi.*"});
    srInit();
    srSetTimeSource(GetTickCount32);
    AniMeshInit(-1, -1);
    {
        // The inner scope destroys the cycle, with its meshes and lights, before the mesh buffers,
        // textures and libraries are shut down below.
        cycletest::TestCycle cycle;
        GrCycle* pCycle = &cycle;
        int iWorld = 0;
        ASSERT_TRUE(GrCycle::Read(&iWorld, "Lantern", &pCycle, 0, true, "Data\\Monsters",
                                  CYCLE_KIND_MONSTER, nullptr));
        AnimObj* pao = cycle.Rep().cycles[0];
        ASSERT_NE(pao, nullptr);
        // Four frames are numbered 0 to 3, which is why the last loop frame checked next is 3 and
        // not 4.
        EXPECT_EQ(AnimObjFrameCount(pao, 2), 4);
        EXPECT_EQ(pao->ubLastLoopFrame, 3);
        EXPECT_EQ(pao->ubEndMode, DIR_WRAP);
        EXPECT_EQ(pao->ubPlayMode, NEVER_STOP);
        // The lantern stands on its origin.
        Vector3 lo0, hi0;
        ASSERT_TRUE(AniMeshGetBounds(AnimObjGetMorph(pao, 2, 0), &lo0, &hi0));
        EXPECT_GT(hi0.y, 0.0f);
        ASSERT_NE(AnimObjGetFrameMesh(pao, 2, 2), nullptr);
        EXPECT_NE(AniMeshFrameRadius(AnimObjGetMorph(pao, 2, 0), 0), 0.0f);
        ASSERT_NE(cycle.Lights(), nullptr);
        ASSERT_EQ(cycle.Lights()->size(), 1u);
        EXPECT_GT((*cycle.Lights())[0]->aflOwnerOffset[1], 0.0f) << "the light sits above";
    }
    // The shutdown runs roughly backwards through the set-up. The time source is taken away before
    // srExit, and the game directory is reset last so that the next test starts without it.
    FreeMeshReadBuffers();
    ReleaseKeptTextures();
    AniMeshShutdown();
    FreeKitTimer();
    srSetTimeSource(nullptr);
    srExit();
    ShutdownFileDatabase();
    SetGameDirectory(nullptr);
}
} // namespace
