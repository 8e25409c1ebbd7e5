// The compiled demo level loaded the way the level runtime will load it and
// drawn by the game's own frame on the software device: the world is
// created and made current, the world loader reads the octree and the
// processed level (through the composition root), the party camera is
// placed at the named start looking along the hall, and the frame read back
// shows the hall's walls and floor in their textures' colours. The frame is
// saved as a PNG in the build tree (test-artefacts/) for a person to look
// at. The level runtime (LoadLevel and the props) is not built: this test
// calls what LoadLevel will call, in its order, and the props' reader is a
// stand-in that passes over the door's record with the compiler's own
// record code and hands the world a placeholder prop.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DemoLevelSupport.h"
#include "compiler/LevelFile.h"
#include "compiler/LevelRecords.h"
#include "compiler/LevelStream.h"
#include "compiler/OctBuild.h"
#include "demo/DemoLevels.h"
#include "fixtures/MeshWriter.h"
#include "fixtures/NotBuiltFixtures.h"
#include "fixtures/PngWriter.h"
#include "fixtures/ServiceFakes.h"
#include "fixtures/TargaWriter.h"
#include "level/Prop.h"
#include "objects/Item3D.h"
#include "platform/Clock.h"
#include "platform/Fatal.h"
#include "platform/FileManager.h"
#include "render/3dapi.h"
#include "render/Environment.h"
#include "render/GDCamera.h"
#include "render/ReadMesh.h"
#include "render/Video2.h"
#include "render/dvBinIStream.h"
#include "render/dvTextureAnim.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srClass.h"
#include "sr/srColorSurface.h"
#include "sr/srCore.h"
#include "sr/srGERD.h"
#include "wiring/Wiring.h"
#include "world/Octree.h"

namespace
{
// The hall's props in the order the level holds them.
const std::vector<std::string> kDemoHallProps = {"door1", "GATE", "LEVER", "CHEST", "TORCHSWITCH"};
constexpr INT32 WIDTH = 640;
constexpr INT32 HEIGHT = 480;
constexpr float EYE_HEIGHT = 1000.0f;

struct Rgb
{
    int r, g, b;
};

std::string WhyNoGLContext()
{
    srInit();
    std::string reason;
    srGERD* pDevice = srGERD::loadDevice("srDD_Software");
    if (!pDevice)
        reason = "the software device does not load";
    else if (!pDevice->createContext(nullptr))
        reason = "no GL 3.3 context can be created here";
    if (pDevice)
        pDevice->deleteContext();
    srGERD::unloadAll();
    srExit();
    return reason;
}

struct FatalThrown : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

class DemoLevelFrame : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const std::string reason = WhyNoGLContext();
        if (!reason.empty())
            GTEST_SKIP() << reason;
        m_level = demotest::WriteDemoLevel(m_dir);
        std::string error;
        ASSERT_TRUE(CompileDemoLevels(m_dir.Path(), &error)) << error;
        m_dir.WriteFile("3DVideo.CFG", std::string("Software\r\n640\r\n480\r\n16\r\nNone\r\n"));
        m_dir.EnterAsWorkingDirectory();
        SetGameDirectory(m_dir.Path().c_str());
        m_previousFatal =
            SetFatalErrorHandler([](const char* z) { throw FatalThrown(z ? z : ""); });
        WireSubsystems();
        // The subsystems that are not built are the recording fakes.
        m_pFakes = std::make_unique<fixtures::ServiceFakes>(true);
        m_pFakes->level.onCreateAndLoadLevelProp = [this](MeshReadInfo* pInfo, Prop** ppProp)
        {
            Prop* pProp = CreatePropFromFile(pInfo);
            if (pProp == nullptr)
                return false;
            m_propNames.push_back(pProp->GetName() != nullptr ? pProp->GetName() : "");
            *ppProp = pProp;
            return true;
        };
        SetVideoConfigPath("3DVideo.CFG");
        SetFullScreen(false);
        ASSERT_TRUE(InitializeVideo(nullptr, 0, nullptr));
        RegisterTextureStreams();
        ASSERT_TRUE(Start3DWorld());
    }
    void TearDown() override
    {
        EXPECT_EQ(m_builtButNotBuilt, std::vector<std::string>{});
        if (m_pWorld != nullptr)
        {
            SetWorld(nullptr);
            DestroyWorld(m_pWorld);
        }
        End3DWorld();
        FreeGDCamera();
        ResetWorldCameraState();
        ShutdownVideo();
        SetFullScreen(true);
        m_pFakes.reset();
        UnwireSubsystems();
        SetFatalErrorHandler(m_previousFatal);
        gpOctree = nullptr;
        SetGameDirectory("");
    }

    // What LoadLevel will do for the demo level's row: a new empty world
    // made current, then the world loader with the level's file, folder
    // and bitmap folder.
    bool LoadDemoLevel()
    {
        m_pWorld = CreateWorld();
        if (m_pWorld == nullptr)
            return false;
        SetWorld(m_pWorld);
        return LoadWorld(m_pWorld, "Spare14.lvl", "Levels\\Spare14", "Levels\\Spare14\\Bitmaps",
                         true);
    }

    // Until the processed level's reader is built the world loader cannot
    // read the level; it says so, and the test waits for it.
    static bool LevelReaderMissing() { return fixtures::NotBuiltCalls("LevelReader.ReadLevel") > 0; }

    // The party placed at a named position, its eye above the floor there.
    void PlacePartyAt(const char* zName, float flHeading)
    {
        float position[3] = {0, 0, 0};
        ASSERT_TRUE(FindNamedLocation(zName, position, nullptr, nullptr)) << zName;
        bool fFound = false;
        const Vector3 at{position[0], position[1] + EYE_HEIGHT, position[2]};
        const float flFloor = GroundHeightAt(at, &fFound);
        ASSERT_TRUE(fFound);
        CameraPlacement placement;
        placement.position[0] = position[0];
        placement.position[1] = flFloor + EYE_HEIGHT;
        placement.position[2] = position[2];
        placement.heading[0] = flHeading;
        SetCameraView(m_pWorld, nullptr, &placement);
    }

    // The main screen (not built) shows the level world in the 3D view.
    std::vector<UINT32> Frame()
    {
        SetLevelWorldShown(true);
        RenderFrame();
        SetLevelWorldShown(false);
        std::vector<UINT32> pixels;
        srColorSurface* pFrame = GetRenderDevice()->lockBuffer();
        EXPECT_NE(pFrame, nullptr);
        if (pFrame == nullptr)
            return pixels;
        for (INT32 y = 0; y < HEIGHT; ++y)
            for (INT32 x = 0; x < WIDTH; ++x)
                pixels.push_back(pFrame->getPixel(x, y) | 0xFF000000u);
        GetRenderDevice()->unlockBuffer();
        return pixels;
    }

    static Rgb At(const std::vector<UINT32>& pixels, INT32 x, INT32 y)
    {
        const UINT32 p = pixels[size_t(y) * WIDTH + x];
        return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
    }

    fixtures::TempDir m_dir;
    // The neighbours that are not built answer "not built"; a not-built
    // call to a subsystem that is registered is a fault.
    std::vector<std::string> m_builtButNotBuilt;
    fixtures::ExpectNotBuilt m_notBuilt{[this](const std::string& name)
                                        {
                                            for (const std::string& call :
                                                 fixtures::CallsOfRegisteredServices({name}))
                                                m_builtButNotBuilt.push_back(call);
                                            return true;
                                        }};
    std::unique_ptr<fixtures::ServiceFakes> m_pFakes;
    std::vector<std::string> m_propNames;
    DemoLevelSource m_level;
    World* m_pWorld = nullptr;
    FatalErrorHandler m_previousFatal = nullptr;
};

TEST_F(DemoLevelFrame, TheHallSeenFromTheStartShowsItsWallsAndFloorInTheirColours)
{
    fixtures::ResetNotBuiltCalls();
    bool fLoaded = false;
    try
    {
        fLoaded = LoadDemoLevel();
    }
    catch (const std::exception& e)
    {
        if (!LevelReaderMissing())
            FAIL() << e.what();
    }
    if (LevelReaderMissing())
        GTEST_SKIP() << "the processed level's reader is not built";
    ASSERT_TRUE(fLoaded);
    EXPECT_EQ(m_propNames, kDemoHallProps);
    ASSERT_NE(m_pWorld->pOctree, nullptr);
    // One slot per sub-mesh and a terminating null.
    EXPECT_EQ(m_pWorld->psrMeshes.size(), size_t(m_pWorld->pOctree->ulNumSubMeshes) + 1);
    // Noon: the sun lights the level.
    SetDayClockTime(DAY_MS / 2);
    SetupLevelEnvironment();
    PlacePartyAt("START", 0.0f); // looking along +z, at the hall's north wall
    const std::vector<UINT32> pixels = Frame();
    ASSERT_EQ(pixels.size(), size_t(WIDTH) * HEIGHT);
    const std::filesystem::path artefact =
        std::filesystem::path(KAR8_TEST_ARTEFACT_DIRECTORY) / "DemoLevelHall.png";
    EXPECT_TRUE(fixtures::WritePng(artefact, WIDTH, HEIGHT, pixels)) << artefact;

    // The north wall straight ahead: the hall's brick red.
    const Rgb wall = At(pixels, WIDTH / 2, HEIGHT / 2);
    EXPECT_GT(wall.r, 2 * wall.g) << wall.r << " " << wall.g << " " << wall.b;
    EXPECT_GT(wall.r, 2 * wall.b);
    // The floor below it: grey tiles.
    const Rgb floor = At(pixels, WIDTH / 2, HEIGHT - 20);
    EXPECT_GT(floor.r + floor.g + floor.b, 60);
    EXPECT_LT(std::abs(floor.r - floor.g), 30) << floor.r << " " << floor.g << " " << floor.b;
    EXPECT_LT(std::abs(floor.g - floor.b), 30);
    // The pillar at the right edge, 3 to 4 m off: yellow stripes.
    const Rgb pillar = At(pixels, WIDTH - 20, HEIGHT / 2);
    EXPECT_GT(pillar.r, 2 * pillar.b) << pillar.r << " " << pillar.g << " " << pillar.b;
    EXPECT_GT(pillar.g, 2 * pillar.b);
    // The grate before the north wall (x 6..9 m, 1 to 3 m high) is
    // see-through: its dark bars with the red wall between them.
    int iBars = 0, iWall = 0;
    for (INT32 y = 205; y < 275; ++y)
        for (INT32 x = 500; x < 560; ++x)
        {
            const Rgb p = At(pixels, x, y);
            iBars += p.r < 60 && p.g < 60 && p.b < 60;
            iWall += p.r > 2 * p.g && p.r > 2 * p.b;
        }
    EXPECT_GT(iBars, 100);
    EXPECT_GT(iWall, 100);
    // The sky is not loaded: the 3D view clears to the fog colour above the
    // walls.
    const Rgb above = At(pixels, WIDTH / 2, 20);
    EXPECT_LT(above.r + above.g + above.b, 30);
}
// The torch on the hall's west wall is an image list of two flame pictures
// (an orange and a redder flame) at 4 frames a second. Seen straight on,
// with the view neither moved nor cleared between frames (as a screen that
// shows the level without the sky draws it), the frames read back over the
// injected clock show the two pictures by turns.
TEST_F(DemoLevelFrame, TheTorchFlickersBetweenItsTwoPicturesOverTheClock)
{
    UINT32 uiNow = 100000;
    SetTimeSource([&uiNow] { return uiNow; });
    const bool fLoaded = LoadDemoLevel();
    SetTimeSource({});
    ASSERT_TRUE(fLoaded);
    auto* pTorch =
        static_cast<dvTextureAnim*>(srRegistry::find(dvTextureAnim::sGetClassNode(), "torch.ifl"));
    ASSERT_NE(pTorch, nullptr);
    EXPECT_EQ(pTorch->GetFrameCount(), 2);
    SetDayClockTime(DAY_MS / 2);
    SetupLevelEnvironment();
    // 1.5 m before the torch (x 0.05 m, y 2..3 m, z 4..6 m), looking at it
    // along -x; 500 units to the metre.
    CameraPlacement placement;
    placement.position[0] = 750.0f;
    placement.position[1] = 1250.0f;
    placement.position[2] = 2500.0f;
    placement.heading[0] = 1.5f * 3.14159265f;
    SetCameraView(m_pWorld, nullptr, &placement);
    SetForceClear(false);
    SetSkyShown(false);
    // The flame's middle: green over red is about 0.63 for the orange
    // picture, 0.38 for the redder one.
    auto flame = [](const std::vector<UINT32>& pixels)
    {
        double r = 0, g = 0;
        for (INT32 y = 300; y < 345; ++y)
            for (INT32 x = 300; x < 380; ++x)
            {
                const Rgb p = At(pixels, x, y);
                r += p.r;
                g += p.g;
            }
        return r > 0 ? g / r : 0.0;
    };
    SetTimeSource([&uiNow] { return uiNow; });
    std::vector<double> ratios;
    std::vector<INT32> shown;
    for (int i = 0; i < 4; ++i)
    {
        const std::vector<UINT32> pixels = Frame();
        ASSERT_EQ(pixels.size(), size_t(WIDTH) * HEIGHT);
        ratios.push_back(flame(pixels));
        shown.push_back(pTorch->GetCurrentFrame());
        if (i < 2)
            fixtures::WritePng(std::filesystem::path(KAR8_TEST_ARTEFACT_DIRECTORY) /
                                   ("DemoLevelTorch" + std::to_string(i) + ".png"),
                               WIDTH, HEIGHT, pixels);
        uiNow += 250;
    }
    SetTimeSource({});
    EXPECT_EQ(shown, (std::vector<INT32>{0, 1, 0, 1}));
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(ratios[size_t(i)], i % 2 == 0 ? 0.63 : 0.38, 0.08) << "frame " << i;
}
// The world loader on a level whose octree file is gone: the octree's
// reader has the compiler build it again (the developer's all-levels run
// keeps the options screen from waiting), and the level loads with it.
TEST_F(DemoLevelFrame, TheWorldLoaderRebuildsAMissingOctreeFileAndLoadsTheLevel)
{
    std::filesystem::remove(m_dir / demotest::Host(demotest::OCT_PATH));
    const bool fAllLevels = gfAllLevelsRun;
    gfAllLevelsRun = true;
    bool fLoaded = false;
    try
    {
        fLoaded = LoadDemoLevel();
    }
    catch (const std::exception& e)
    {
        ADD_FAILURE() << e.what();
    }
    gfAllLevelsRun = fAllLevels;
    BuildLog(BUILD_LOG_CLOSE, nullptr);
    ASSERT_TRUE(fLoaded);
    EXPECT_TRUE(m_dir.Exists(demotest::Host(demotest::OCT_PATH)));
    ASSERT_NE(m_pWorld->pOctree, nullptr);
    EXPECT_EQ(m_pWorld->psrMeshes.size(), size_t(m_pWorld->pOctree->ulNumSubMeshes) + 1);
    EXPECT_EQ(m_propNames, kDemoHallProps);
}
// A world item's model as the world items load and show it: a green square,
// one metre across, standing 1.5 m ahead of the party at eye height, covers
// the middle of the frame where the hall's red wall was, and leaves the
// rest; taken out of the world, the wall shows again.
TEST_F(DemoLevelFrame, AnItemModelAppearsAtItsWorldItemsPosition)
{
    fixtures::TargaImage green{4, 4, std::vector<UINT32>(16, 0xFF20E020u)};
    m_dir.WriteFile("Data/Items3D/Bitmaps/Green.tga", fixtures::WriteTarga(green, {}));
    fixtures::MeshSpec square;
    square.vertices = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    for (const std::array<UINT32, 3>& corners :
         {std::array<UINT32, 3>{0, 1, 2}, std::array<UINT32, 3>{0, 2, 3}})
    {
        fixtures::MeshFaceSpec face;
        face.vertices = corners;
        face.uiMaterial = 1;
        face.ubFlags = MESH_FACE_DOUBLE_SIDED;
        square.faces.push_back(face);
    }
    fixtures::MeshMaterialSpec textured;
    textured.textures[0] = "Green.tga";
    textured.ambient = {1, 1, 1};
    textured.flSelfIllumination = 1.0f;
    square.materials = {fixtures::MeshMaterialSpec{}, textured};
    std::vector<UINT8> itm = {ITEM_FILE_VERSION};
    const std::vector<UINT8> record = fixtures::WriteMeshRecord(square);
    itm.insert(itm.end(), record.begin(), record.end());
    m_dir.WriteFile("Data/Items3D/Marker.itm", itm);

    fixtures::ResetNotBuiltCalls();
    bool fLoaded = false;
    try
    {
        fLoaded = LoadDemoLevel();
    }
    catch (const std::exception& e)
    {
        if (!LevelReaderMissing())
            FAIL() << e.what();
    }
    if (LevelReaderMissing())
        GTEST_SKIP() << "the processed level's reader is not built";
    ASSERT_TRUE(fLoaded);
    SetDayClockTime(DAY_MS / 2);
    SetupLevelEnvironment();
    PlacePartyAt("START", 0.0f);
    const std::vector<UINT32> before = Frame();
    ASSERT_EQ(before.size(), size_t(WIDTH) * HEIGHT);

    ObjectServices& objects = GetObjectServices();
    ItemRep* pRep = nullptr;
    ASSERT_TRUE(objects.LoadItemRep("Data\\Items3D\\Marker.ITM", &pRep));
    float camera[3] = {0, 0, 0};
    ASSERT_TRUE(FindNamedLocation("START", camera, nullptr, nullptr));
    bool fFound = false;
    const float flFloor =
        GroundHeightAt(Vector3{camera[0], camera[1] + EYE_HEIGHT, camera[2]}, &fFound);
    const float position[3] = {camera[0], flFloor + EYE_HEIGHT, camera[2] + 750.0f};
    objects.ItemSetPosition(pRep, position);
    objects.ItemRepSetRotation(pRep, 0);
    objects.ItemAddToWorld(pRep);
    GetRenderServices().AddItemToWorld(pRep);
    const std::vector<UINT32> shown = Frame();
    EXPECT_TRUE(fixtures::WritePng(std::filesystem::path(KAR8_TEST_ARTEFACT_DIRECTORY) /
                                       "DemoLevelItemModel.png",
                                   WIDTH, HEIGHT, shown));
    objects.ItemRemoveFromWorld(pRep);
    GetRenderServices().RemoveItemFromWorld(pRep);
    const std::vector<UINT32> removed = Frame();
    objects.DestroyItemRep(pRep);

    const Rgb centre = At(shown, WIDTH / 2, HEIGHT / 2);
    EXPECT_GT(centre.g, 2 * centre.r) << centre.r << " " << centre.g << " " << centre.b;
    EXPECT_GT(centre.g, 2 * centre.b);
    // The square is about a third of the view across: the edges keep the hall.
    EXPECT_EQ(shown[size_t(HEIGHT / 2) * WIDTH + 20], before[size_t(HEIGHT / 2) * WIDTH + 20]);
    const Rgb wall = At(removed, WIDTH / 2, HEIGHT / 2);
    EXPECT_GT(wall.r, 2 * wall.g) << wall.r << " " << wall.g << " " << wall.b;
}
} // namespace
