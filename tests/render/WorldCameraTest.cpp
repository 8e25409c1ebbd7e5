// The world camera: following the party camera with the camera light and
// the navigator, the automap refresh, held views, placements and the
// field-of-view wobble.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "fixtures/Fixtures.h"
#include "fixtures/ServiceFakes.h"
#include "render/3d.h"
#include "render/3dapi.h"
#include "render/CameraPaths.h"
#include "render/GDCamera.h"
#include "render/RenderServicesImpl.h"
#include "sr/srLight.h"
#include "sr/srScene.h"

namespace
{
constexpr double DEG = M_PI / 180.0;

// A test sets nextMotion, runs an update and reads the outcome from the cameras, the navigator
// fields and the call log. The fakes wired up in SetUp answer for movement, automap and wobble.
class WorldCameraTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Camera state is kept outside the World record, so a refresh position or wobble left by
        // an earlier test would shift the distances and saved view expected here.
        ResetWorldCameraState();
        ASSERT_TRUE(PrepareGDCamera());
        gpGDCamera->vPosition = {0, 1000, 0};
        pWorld = CreateWorld();
        pWorld->psrCamera = gpGDCamera->AttachCamera(pWorld->pStaticScene, nullptr);
        pWorld->pCameraLight = CreatePointLight(pWorld, "CameraLight");
        // Being non-null is what matters: it switches tracking on, and the held-view test sets it
        // to null to switch tracking off. The fakes here do not read through it.
        pWorld->pGameData = reinterpret_cast<GameData*>(0x10);
        SetWorld(pWorld);

        auto& world = fakes.world;
        world.onPartyEyeHeight = [] { return 1000.0f; };
        world.onCurrentSoundEnvironment = [] { return -1; };
        // The matrix goes out row by row into nine floats, so index 2 is row 0, column 2, which
        // for this turn about y is sin(0.5).
        world.onTrackRotation = [](UINT32, float* pRotation)
        {
            Matrix3F turned = Matrix3F::rotY(0.5);
            for (int i = 0; i < 9; ++i)
                pRotation[i] = turned.m[i / 3][i % 3];
        };
        // Moves the party camera itself besides reporting the motion, and answers whether anything
        // moved. With a zero motion the update must leave the navigator where it was.
        world.onTrackMovement = [this](UINT32, const Vector3&, Vector3* pMotion)
        {
            *pMotion = nextMotion;
            gpGDCamera->vPosition = Vector3(gpGDCamera->vPosition + nextMotion);
            return nextMotion.x != 0 || nextMotion.y != 0 || nextMotion.z != 0;
        };
        world.onPlacePartyNavigator = [this](const Vector3& at) { navigator.push_back(at); };
        world.onSetPartyNavigatorView = [this](float h, float p)
        {
            navigatorHeading = h;
            navigatorPitch = p;
        };
        fakes.frontEnd.onAutomapWantsUpdate = [](const Vector3&) { return true; };
        world.onIsWobbleActive = [this] { return fWobble; };
        world.onStartWobble = [this] { fWobble = true; };
        world.onEndWobble = [this] { fWobble = false; };
        // A fixed frame step of 1 makes the wobble repeatable: the tests expect its horizontal
        // phase at 12 degrees after one update and at 24 after two.
        world.onFrameTimerEvent = [](UINT32) { return 1.0f; };
    }
    // Gives things back in the reverse order of SetUp: the world, whose camera came from
    // gpGDCamera, goes before the party camera itself.
    void TearDown() override
    {
        DestroyWorld(pWorld);
        FreeGDCamera();
        ResetWorldCameraState();
    }
    srVector3T<double> CameraAt() const { return pWorld->psrCamera->getLocation(); }
    void Fov(double& h, double& v) const { pWorld->psrCamera->getFieldOfView(h, v); }

    fixtures::ServiceFakes fakes;
    // Turns a failed assertion in the code under test into an exception, which is what the
    // EXPECT_THROW checks on null arguments catch.
    fixtures::AssertionsThrow asserts;
    World* pWorld = nullptr;
    Vector3 nextMotion{0, 0, 0};
    // Grows by one entry per placement, so its size tells how often the navigator was moved as
    // well as where.
    std::vector<Vector3> navigator;
    float navigatorHeading = -1, navigatorPitch = -1;
    bool fWobble = false;
};

TEST_F(WorldCameraTest, MovingMovesTheCameraTheLightAndTheNavigatorTogether)
{
    gpGDCamera->SetAngles(0.25f, 0.1f);
    nextMotion = {100, 0, 50};
    UpdateWorldCamera(pWorld, 0);

    EXPECT_EQ(CameraAt(), (srVector3T<double>{100, 1000, 50}));
    EXPECT_EQ(pWorld->pCameraLight->getLocation(), (srVector3T<double>{100, 1000, 50}));
    ASSERT_EQ(navigator.size(), 1u);
    EXPECT_EQ(navigator[0], (Vector3{100, 0, 50})) << "lowered by the eye height";
    // The party camera's angles are in radians and the navigator's in degrees: 0.25 becomes about
    // 14.32 and 0.1 about 5.73.
    EXPECT_NEAR(navigatorHeading, 0.25f * 57.295784f, 1e-4f);
    EXPECT_NEAR(navigatorPitch, 0.1f * 57.295784f, 1e-4f);
    Matrix3F rotation;
    pWorld->psrCamera->getRotation(rotation);
    EXPECT_NEAR(rotation.m[0][2], std::sin(0.5f), 1e-6f) << "the tracked rotation is set";
    EXPECT_EQ(fakes.log.Count("World.GameDataFirstFrame"), 1u);
    EXPECT_EQ(fakes.log.Count("World.ClearMovementMovedFlag"), 1u);
    EXPECT_EQ(fakes.log.Count("Level.DispatchRegionEvent"), 1u);

    // Standing still moves nothing; the first-frame set-up ran only once.
    nextMotion = {0, 0, 0};
    // The log is not cleared in between, so the counts below add up over both updates.
    UpdateWorldCamera(pWorld, 0);
    EXPECT_EQ(navigator.size(), 1u);
    EXPECT_EQ(fakes.log.Count("World.GameDataFirstFrame"), 1u);
    EXPECT_EQ(fakes.log.Count("World.ClearMovementMovedFlag"), 2u);
}

TEST_F(WorldCameraTest, TheAutomapIsRefreshedOnlyPastFiveHundredUnits)
{
    nextMotion = {1, 0, 0};
    UpdateWorldCamera(pWorld, 0); // 1000 above the zero start: past 500
    EXPECT_EQ(fakes.log.Count("FrontEnd.UpdateAutomap"), 1u);
    nextMotion = {499, 0, 0};
    // The distance is measured from the last refresh, at x = 1, and not from the last frame: x is
    // now 500, which is 499 away.
    UpdateWorldCamera(pWorld, 0);
    EXPECT_EQ(fakes.log.Count("FrontEnd.AutomapWantsUpdate"), 1u) << "499 away: not asked";
    nextMotion = {2, 0, 0};
    // Now x is 502, which is 501 from the last refresh, although this step itself was just 2 units
    // long.
    UpdateWorldCamera(pWorld, 0);
    EXPECT_EQ(fakes.log.Count("FrontEnd.AutomapWantsUpdate"), 2u);
    EXPECT_EQ(fakes.log.Count("FrontEnd.UpdateAutomap"), 2u);
    EXPECT_EQ(fakes.log.Count("FrontEnd.AutomapFrameHook"), 3u) << "the hook runs every frame";

    // An automap that does not want the update is asked, not updated.
    fakes.frontEnd.onAutomapWantsUpdate = [](const Vector3&) { return false; };
    nextMotion = {600, 0, 0};
    UpdateWorldCamera(pWorld, 0);
    EXPECT_EQ(fakes.log.Count("FrontEnd.AutomapWantsUpdate"), 3u);
    EXPECT_EQ(fakes.log.Count("FrontEnd.UpdateAutomap"), 2u);
}

TEST_F(WorldCameraTest, AHeldViewKeepsTheLastTrackedRotation)
{
    UpdateWorldCamera(pWorld, 0);
    Matrix3F tracked;
    pWorld->psrCamera->getRotation(tracked);
    // A different turn is written over the tracked one, so that a restored rotation can be told
    // from an untouched one: [0][2] is 0 here but about 0.479 in the tracked matrix.
    pWorld->psrCamera->setRotation(Matrix3F::rotX(0.3));
    fakes.log.Clear();
    nextMotion = {100, 0, 0};
    UpdateWorldCamera(pWorld, WORLD_INPUT_HOLD_VIEW);
    Matrix3F held;
    pWorld->psrCamera->getRotation(held);
    EXPECT_EQ(held.m[0][2], tracked.m[0][2]);
    EXPECT_EQ(held.m[1][2], tracked.m[1][2]);
    EXPECT_EQ(fakes.log.Count("World.TrackRotation"), 0u);
    EXPECT_EQ(fakes.log.Count("World.TrackMovement"), 0u) << "the party does not move";
    EXPECT_EQ(CameraAt().x, 0.0);

    // Without game data nothing is tracked either.
    pWorld->pGameData = nullptr;
    // The hold flag is off this time, so the missing game data alone has to stop the tracking. The
    // log still counts from the clear above.
    UpdateWorldCamera(pWorld, 0);
    EXPECT_EQ(fakes.log.Count("World.TrackRotation"), 0u);
}

TEST_F(WorldCameraTest, PlacementsNormaliseTheAnglesAndReachEveryCamera)
{
    World* pSky = CreateWorld();
    pSky->psrCamera = new srCamera(pSky->pStaticScene);
    CameraPlacement placement;
    placement.position[0] = 10;
    placement.position[1] = 1200;
    placement.position[2] = 30;
    // More than a full turn: 7.0 less 2 pi is about 0.717. The pitch of -1.0 lies past the lower
    // limit and is clamped to -pi / 4.
    placement.heading[0] = 7.0f;
    placement.pitch[0] = -1.0f;
    PlacePartyView(pWorld, pSky, &placement);

    EXPECT_NEAR(placement.heading[0], 7.0f - 6.2831855f, 1e-5f) << "written back";
    EXPECT_FLOAT_EQ(placement.pitch[0], -0.7853982f);
    EXPECT_NEAR(GetCameraHeading(), 7.0f - 6.2831855f, 1e-5f);
    EXPECT_EQ(CameraAt(), (srVector3T<double>{10, 1200, 30}));
    EXPECT_EQ(gpGDCamera->vPosition, (Vector3{10, 1200, 30}));
    Matrix3F view, level, sky;
    gpGDCamera->GetViewRotation(&view);
    pWorld->psrCamera->getRotation(level);
    pSky->psrCamera->getRotation(sky);
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_NEAR(level.m[i / 3][i % 3], view.m[i / 3][i % 3], 1e-6f);
        EXPECT_NEAR(sky.m[i / 3][i % 3], view.m[i / 3][i % 3], 1e-6f);
    }
    ASSERT_EQ(navigator.size(), 1u);
    EXPECT_EQ(navigator[0], (Vector3{10, 200, 30}));

    CameraPlacement read;
    // Preset to a value other than zero, so that a call which filled in just the first float of
    // the vector would be caught.
    read.heading[3] = 5;
    GetCameraView(pWorld, &read);
    EXPECT_EQ(read.position[1], 1200.0f);
    EXPECT_NEAR(read.heading[0], placement.heading[0], 1e-6f);
    EXPECT_EQ(read.pitch[0], placement.pitch[0]);
    EXPECT_EQ(read.heading[3], 0.0f) << "the other floats are zeroed";

    EXPECT_THROW(SetCameraView(pWorld, nullptr, nullptr), fixtures::AssertionFailure);
    EXPECT_THROW(SetCameraView(nullptr, nullptr, &placement), fixtures::AssertionFailure);
    DestroyWorld(pSky);
}

TEST_F(WorldCameraTest, TheWobbleSwaysTheViewAndEndsOnTheSavedFieldOfView)
{
    srCamera* pCamera = pWorld->psrCamera;
    pCamera->setViewPlane(85.0 * DEG, 71.0 * DEG);
    // The second argument starts the wobble at 1 and ends it at -1. With 0 and no wobble running,
    // the view plane is left alone.
    UpdateCameraWobble(pCamera, 0);
    double h = 0, v = 0;
    Fov(h, v);
    EXPECT_NEAR(h, 85.0 * DEG, 1e-9) << "no wobble is running";

    UpdateCameraWobble(pCamera, 1);
    EXPECT_TRUE(fWobble);
    Fov(h, v);
    // The first step adds 0.75 x sin(12 degrees), about 0.156, for a width of about 85.156
    // degrees; the height gains about 0.120.
    EXPECT_NEAR(h / DEG, 85.0 + 0.75 * std::sin(12.0 * DEG), 1e-4);
    EXPECT_NEAR(v / DEG, 71.0 + 0.63 * std::sin(11.0 * DEG), 1e-4);

    UpdateCameraWobble(pCamera, 1); // started again: the phases go on
    Fov(h, v);
    EXPECT_NEAR(h / DEG, 85.0 + 0.75 * std::sin(24.0 * DEG), 1e-4);
    float flSavedH = 0, flSavedV = 0;
    GetWobbleFieldOfView(&flSavedH, &flSavedV);
    EXPECT_NEAR(flSavedH, 85.0f, 1e-4f) << "the wobbled view is not taken as the saved one";

    // A long run before the end: an error that added up in the field of view over forty updates
    // would show in the 1e-6 checks below.
    for (int i = 0; i < 40; ++i)
        UpdateCameraWobble(pCamera, 0);
    UpdateCameraWobble(pCamera, -1);
    EXPECT_FALSE(fWobble);
    Fov(h, v);
    EXPECT_NEAR(h, 85.0 * DEG, 1e-6);
    EXPECT_NEAR(v, 71.0 * DEG, 1e-6);
}

TEST_F(WorldCameraTest, AViewportChangeWhileWobblingBecomesTheSavedView)
{
    srCamera* pCamera = pWorld->psrCamera;
    pCamera->setViewPlane(85.0 * DEG, 71.0 * DEG);
    UpdateCameraWobble(pCamera, 1);
    UpdateCameraWobble(pCamera, 0);
    // The view plane is changed while the wobble runs. The new 60 by 45 must replace the saved
    // pair, or ending the wobble would bring back 85 by 71.
    pCamera->setViewPlane(60.0 * DEG, 45.0 * DEG);
    UpdateCameraWobble(pCamera, 1);
    UpdateCameraWobble(pCamera, -1);
    double h = 0, v = 0;
    Fov(h, v);
    EXPECT_NEAR(h, 60.0 * DEG, 1e-6);
    EXPECT_NEAR(v, 45.0 * DEG, 1e-6);
}

TEST_F(WorldCameraTest, APlayingScriptedCameraLeadsTheViewUntilItsPathEnds)
{
    World* pSky = CreateWorld();
    pSky->psrCamera = new srCamera(pSky->pStaticScene);
    SetSkyWorld(pSky);
    // One record is not playing, one plays with a path and one plays without a path; the step fake
    // may be called for the second alone.
    auto* pIdle = new LevelCameraRecord();
    auto* pFlyby = new LevelCameraRecord();
    std::snprintf(pFlyby->zName, sizeof(pFlyby->zName), "Flyby");
    pFlyby->fPlaying = 1;
    pFlyby->pPath = reinterpret_cast<PathAI*>(0x40);
    auto* pNoPath = new LevelCameraRecord();
    pNoPath->fPlaying = 1;
    gfCameraPathPlaying = 1;
    pWorld->plsCameras = {pIdle, pFlyby, pNoPath};
    // The path moves the world camera 100 units and turns it a quarter
    // radian a step, and ends at its second step.
    int iSteps = 0;
    // Returning true means that the path has ended, here on the second call, with the camera at x
    // = 200.
    fakes.objects.onCameraPathStep = [&](PathAI* pPath, srNode* pNode)
    {
        EXPECT_EQ(pPath, pFlyby->pPath);
        EXPECT_EQ(pNode, pWorld->psrCamera);
        ++iSteps;
        pWorld->psrCamera->setLocation(100.0 * iSteps, 1000.0, 0.0);
        pWorld->psrCamera->setRotation(Matrix3F::rotY(0.25 * iSteps));
        return iSteps == 2;
    };
    std::vector<float> fed;
    fakes.world.onUpdateGDCameraFromMovement = [&](const float* p) { fed.assign(p, p + 9); };

    // Holding the view keeps the rotation fake from putting its own turn of 0.5 over the path's
    // 0.25.
    UpdateWorldCamera(pWorld, WORLD_INPUT_HOLD_VIEW);
    EXPECT_EQ(iSteps, 1) << "only the playing camera with a path steps";
    EXPECT_EQ(gpGDCamera->vPosition, (Vector3{100, 1000, 0})) << "the party camera follows";
    Matrix3F sky;
    pSky->psrCamera->getRotation(sky);
    EXPECT_NEAR(sky.m[0][2], std::sin(0.25f), 1e-6f) << "the sky turns with it";
    ASSERT_EQ(fed.size(), 9u);
    EXPECT_NEAR(fed[2], std::sin(0.25f), 1e-6f) << "the party's view is fed the rotation";
    EXPECT_EQ(pFlyby->fPlaying, 1);

    UpdateWorldCamera(pWorld, WORLD_INPUT_HOLD_VIEW);
    EXPECT_EQ(iSteps, 2);
    EXPECT_EQ(gpGDCamera->vPosition, (Vector3{200, 1000, 0}));
    EXPECT_EQ(pFlyby->fPlaying, 0) << "the path's end ends the scripted camera";
    EXPECT_EQ(gfCameraPathPlaying, 0);
    EXPECT_EQ(fakes.log.Count("World.SetMovementOption"), 1u) << "the walk mode comes back";

    UpdateWorldCamera(pWorld, WORLD_INPUT_HOLD_VIEW);
    EXPECT_EQ(iSteps, 2) << "an ended camera no longer steps";
    DestroyWorld(pSky);
    // Destroying the sky world must also drop the global pointer to it, which would otherwise
    // point at freed memory.
    EXPECT_EQ(GetSkyWorld(), nullptr);
}

TEST_F(WorldCameraTest, TheServiceGivesTheViewASavedGameKeeps)
{
    const float at[3] = {4, 5, 6};
    SetWorldCameraPosition(pWorld, at);
    RenderServicesImpl render;
    float view[15];
    for (float& value : view)
        value = -1.0f;
    ASSERT_TRUE(render.GetWorldCameraView(view));
    // Position, then the pitch and heading vectors (their first values).
    EXPECT_EQ(view[0], 4.0f);
    EXPECT_EQ(view[2], 6.0f);
    // The fifteen floats are three of position, then the pitch vector from index 3 and the heading
    // vector from index 9, six floats each.
    EXPECT_EQ(view[3], GetCameraPitch());
    EXPECT_EQ(view[4], 0.0f);
    EXPECT_EQ(view[9], GetCameraHeading());
    // Without a world nothing is handed back.
    SetWorld(nullptr);
    view[0] = -1.0f;
    EXPECT_FALSE(render.GetWorldCameraView(view));
    EXPECT_EQ(view[0], -1.0f);
    SetWorld(pWorld);
}

TEST_F(WorldCameraTest, PositionAndRotationAccessors)
{
    const float at[3] = {1, 2, 3};
    SetWorldCameraPosition(pWorld, at);
    float back[3] = {0, 0, 0};
    GetWorldCameraPosition(pWorld, back);
    EXPECT_EQ(back[2], 3.0f);
    EXPECT_EQ(pWorld->pCameraLight->getLocation().z, 3.0);
    EXPECT_EQ(gpGDCamera->vPosition, (Vector3{1, 2, 3}));
    EXPECT_TRUE(IsVisibilityPending()) << "a new party camera position";
    float levelChange[3] = {0, 0, 0};
    GetLevelChangePosition(pWorld, levelChange);
    EXPECT_EQ(levelChange[1], 2.0f);
    // A null world gives zeros here, where the rotation and position calls below assert.
    GetLevelChangePosition(nullptr, levelChange);
    EXPECT_EQ(levelChange[1], 0.0f);

    float matrix[9];
    pWorld->psrCamera->setRotation(Matrix3F::rotY(1.0));
    GetWorldCameraRotation(pWorld, matrix);
    EXPECT_NEAR(matrix[2], std::sin(1.0f), 1e-6f);
    EXPECT_THROW(GetWorldCameraRotation(nullptr, matrix), fixtures::AssertionFailure);
    EXPECT_THROW(SetWorldCameraPosition(nullptr, at), fixtures::AssertionFailure);
}
} // namespace
