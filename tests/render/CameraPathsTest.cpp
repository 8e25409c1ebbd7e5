// Level cameras flying their paths, and the view's turn toward a point.
#include <gtest/gtest.h>

#include "fixtures/Fixtures.h"
#include "fixtures/ServiceFakes.h"
#include "game/Configuration.h"
#include "game/GameplayInit.h"
#include "render/CameraPaths.h"

namespace
{
// Fixture for starting and stopping camera paths by name and for turning the view toward a point.
// Two camera records are wired into a world, while faked services log the calls made to them and a
// fake clock fixes the start time. Level, configuration and the playing flag are globals, so SetUp
// and TearDown keep one test from affecting the next.
class CameraPaths : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The world holds a pointer to this list, and the list points at the two records, so all
        // of them live as members for the length of a test.
        m_cameras = {&m_first, &m_second};
        std::snprintf(m_first.zName, sizeof(m_first.zName), "%s", "Camera01");
        std::snprintf(m_second.zName, sizeof(m_second.zName), "%s", "CameraPath4");
        m_world.plsCameras = &m_cameras;
        // Behaves as a setter that returns the old value, which lets a test check that stopping a
        // path brings back the earlier walk mode.
        m_fakes.world.onSetMovementOption = [this](bool fOn)
        {
            bool fPrevious = walkMode;
            walkMode = fOn;
            return fPrevious;
        };
        m_savedLevel = gStatus.iCurrentLevel;
        m_savedConfig = gConfig;
        // Cleared before each test because some tests end with a path still playing.
        gfCameraPathPlaying = 0;
    }
    void TearDown() override
    {
        gStatus.iCurrentLevel = m_savedLevel;
        gConfig = m_savedConfig;
    }

    fixtures::ServiceFakes m_fakes;
    fixtures::FakeClock m_clock{12345};
    LevelCameraRecord m_first;
    LevelCameraRecord m_second;
    std::vector<LevelCameraRecord*> m_cameras;
    CameraPathWorld m_world;
    bool walkMode = true;
    INT32 m_savedLevel = 0;
    ConfigRecord m_savedConfig;
};

TEST_F(CameraPaths, NameDifferingInCaseStartsThePathAndSwitchesWalkingOff)
{
    // A nonzero position shows that starting rewinds the path to 0 instead of resuming it.
    m_first.path.flPosition = 7.0f;
    PlayCameraPath(&m_world, "cAMERA01", true);
    EXPECT_EQ(m_first.fPlaying, 1);
    EXPECT_EQ(gfCameraPathPlaying, 1);
    EXPECT_EQ(m_first.path.flPosition, 0.0f);
    EXPECT_EQ(m_first.path.uiStartTime, 12345u);
    EXPECT_EQ(m_first.path.fRunning, 1);
    EXPECT_FALSE(walkMode);
    EXPECT_EQ(m_second.fPlaying, 0);
}

TEST_F(CameraPaths, StoppingRestoresWalkModeAndHandsOverTheView)
{
    // Both earlier modes are tried, since restoring must bring back the saved value and not simply
    // switch walking on.
    for (bool fWalkingBefore : {true, false})
    {
        walkMode = fWalkingBefore;
        PlayCameraPath(&m_world, "Camera01", true);
        m_world.aflCameraRotation[8] = 0.5f;
        PlayCameraPath(&m_world, "Camera01", false);
        EXPECT_EQ(walkMode, fWalkingBefore);
        EXPECT_EQ(m_first.fPlaying, 0);
        EXPECT_EQ(gfCameraPathPlaying, 0);
    }
    // One call for each of the two stops; starting a path does not hand over the view.
    EXPECT_EQ(m_fakes.log.Count("World.UpdateGDCameraFromMovement"), 2u);
}

TEST_F(CameraPaths, StartingAPlayingPathOrStoppingAStoppedOneChangesNothing)
{
    // Nothing is playing yet, so the stop must return before it calls any service.
    PlayCameraPath(&m_world, "Camera01", false);
    EXPECT_EQ(m_fakes.log.Entries().size(), 0u);
    PlayCameraPath(&m_world, "Camera01", true);
    m_fakes.log.Clear();
    // A second start that rewound the path would put this back to 0.
    m_first.path.flPosition = 3.0f;
    PlayCameraPath(&m_world, "Camera01", true);
    EXPECT_EQ(m_first.path.flPosition, 3.0f);
    EXPECT_EQ(m_fakes.log.Entries().size(), 0u);
    // An unknown name must not stop the camera that is playing.
    PlayCameraPath(&m_world, "NoSuchCamera", false);
    EXPECT_EQ(m_first.fPlaying, 1);
    // A null world and a world without a camera list have no result to compare; the calls only
    // have to return.
    PlayCameraPath(nullptr, "Camera01", false);
    CameraPathWorld empty;
    PlayCameraPath(&empty, "Camera01", false);
}

TEST_F(CameraPaths, LevelEndingsRunForTheirCamerasOnly)
{
    struct Case
    {
        INT32 iLevel;
        const char* zCamera;
        const char* zRoutine;
        // Calls counted over one start and stop together, because the log is cleared just before
        // the start.
        size_t uiCalls;
    } cases[] = {
        {1, "Camera01", "Conversation.QueueScriptCommand", 2},
        {2, "Camera01", "Conversation.QueueScriptCommand", 0},
        {4, "CameraPath4", "World.HaltPartyMovement", 1},
        {1, "CameraPath4", "World.HaltPartyMovement", 0},
    };
    for (const Case& c : cases)
    {
        gStatus.iCurrentLevel = c.iLevel;
        m_fakes.log.Clear();
        PlayCameraPath(&m_world, c.zCamera, true);
        PlayCameraPath(&m_world, c.zCamera, false);
        EXPECT_EQ(m_fakes.log.Count(c.zRoutine), c.uiCalls) << c.iLevel << " " << c.zCamera;
    }
    gStatus.iCurrentLevel = 1;
    m_fakes.log.Clear();
    PlayCameraPath(&m_world, "Camera01", true);
    PlayCameraPath(&m_world, "Camera01", false);
    // The comparison covers order as well as content: the command with 9 and 1825 is queued before
    // the one with 14 and 0.
    EXPECT_EQ(m_fakes.log.Arguments("Conversation.QueueScriptCommand"),
              (std::vector<std::string>{"9 1825", "14 0"}));
}

TEST_F(CameraPaths, TurnToPointFollowsTheCameraOptions)
{
    // Without force, follow 0 gives no turn, and the style picks the routine: 0 faces at once, 1
    // turns, 2 does nothing. Force ignores both settings and lets fTimed choose, so the last row
    // faces the point although its style is 1.
    struct Case
    {
        UINT32 uiFollow, uiStyle;
        bool fForce, fTimed, fFacing;
        const char* zExpected; // null: no turn
    } cases[] = {
        {0, 0, false, false, false, nullptr},
        {1, 0, false, false, false, "World.FaceGDCameraTowards"},
        {1, 1, false, false, false, "World.TurnGDCameraTowards"},
        {1, 2, false, false, false, nullptr},
        {1, 1, false, false, true, nullptr},
        {0, 0, true, true, false, "World.TurnGDCameraTowards"},
        {0, 1, true, false, false, "World.FaceGDCameraTowards"},
    };
    for (const Case& c : cases)
    {
        gConfig.fLockViewHeading = c.uiFollow;
        gConfig.fSmoothTurning = c.uiStyle;
        // Reports whether the view already faces the point; true suppresses the turn in the fifth
        // case. It refers to the current case, so it is set again on each pass.
        m_fakes.render.onGDCameraAnglesToPoint = [&](const Vector3&, float*, float*)
        { return c.fFacing; };
        m_fakes.log.Clear();
        TurnCameraToPoint({1, 2, 3}, c.fForce, c.fTimed);
        // Adding both routines catches a call to the wrong one as well: a turning case needs
        // exactly one call in total, and that call must be the expected routine.
        size_t uiTurns = m_fakes.log.Count("World.FaceGDCameraTowards") +
                         m_fakes.log.Count("World.TurnGDCameraTowards");
        if (c.zExpected == nullptr)
            EXPECT_EQ(uiTurns, 0u) << c.uiFollow << c.uiStyle << c.fForce << c.fFacing;
        else
        {
            EXPECT_EQ(uiTurns, 1u);
            EXPECT_EQ(m_fakes.log.Count(c.zExpected), 1u) << c.zExpected;
        }
    }
}
} // namespace
