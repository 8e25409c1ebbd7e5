// The party camera: timed turns, manual turning with braking, the view
// cone, facing and the library camera it drives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "fixtures/Fixtures.h"
#include "fixtures/ServiceFakes.h"
#include "render/GDCamera.h"
#include "render/RenderServicesImpl.h"
#include "sr/srHeap.h"
#include "sr/srScene.h"

namespace
{
// Allowance for float rounding on angles in radians; angles read back through a matrix are
// compared with a looser 1e-4 further down.
constexpr float ANGLE_TOLERANCE = 1e-5f;
// A quarter of pi, 45 degrees: the pitch stays between minus and plus this value.
constexpr float PITCH_LIMIT = 0.7853982f;

// gtest builds a new fixture object for each test, so each starts with a new camera. Globals such
// as gflMaxHeadingTurnSpeed and gpGDCameraNode are not renewed that way.
class GDCameraTest : public ::testing::Test
{
  protected:
    // One frame as the party movement runs it: the turn update, then the inputs.
    void Frame(float t, float flHeadingInput, float flPitchInput)
    {
        camera.UpdateTurn(t);
        camera.TurnPitchInput(flPitchInput);
        camera.TurnHeadingInput(flHeadingInput);
    }
    // Runs timed-turn frames until the turn ends; the frames it took.
    int RunTurn(float t, int iLimit = 10000)
    {
        int i = 0;
        while (camera.fTurning && i < iLimit)
        {
            camera.UpdateTurn(t);
            ++i;
        }
        return i;
    }

    // Declared before the camera, so the fake services and the clock are in place when it is
    // constructed and are destroyed after it.
    fixtures::ServiceFakes fakes;
    fixtures::FakeClock clock;
    GDCamera camera;
};

TEST_F(GDCameraTest, TimedTurnSetsDistancesSpeedsAndDirection)
{
    // The duration is the larger of the two distances times 10 / pi, so half a turn takes 10 time
    // units. From 0.1 to 6.2 the direct way is 6.1, but through zero it is 0.1 + (6.2832 - 6.2) =
    // 0.1832, so the heading falls. In the fourth case the pitch leads with 0.5 and the 0.02 of
    // heading gets no speed, although its distance is still recorded.
    struct Case
    {
        const char* zName;
        float flHeading, flPitch;     // start
        float flToHeading, flToPitch; // target
        INT32 iResult;
        float flHeadingDistance, flDuration; // expected
        int iHeadingSign, iPitchSign;        // -1, 0, +1
    } cases[] = {
        {"short way across zero", 0.1f, 0.0f, 6.2f, 0.0f, 1, 0.1831853f, 0.1831853f * 3.1830987f,
         -1, 0},
        {"plain right turn", 1.0f, 0.0f, 2.0f, 0.0f, 1, 1.0f, 3.1830987f, 1, 0},
        {"plain left turn", 2.0f, 0.0f, 1.0f, 0.0f, 1, 1.0f, 3.1830987f, -1, 0},
        {"pitch leads, tiny heading change is dropped", 1.0f, 0.0f, 1.02f, -0.5f, 1, 0.02f,
         0.5f * 3.1830987f, 0, -1},
        {"pitch leads with a heading share", 1.0f, 0.2f, 1.1f, 0.7f, 1, 0.1f, 0.5f * 3.1830987f, 1,
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zName);
        camera.SetAngles(c.flHeading, c.flPitch);
        // TurnTo takes the pitch first and the heading second, the reverse of SetAngles.
        ASSERT_EQ(camera.TurnTo(c.flToPitch, c.flToHeading), c.iResult);
        EXPECT_NEAR(camera.flHeadingDistance, c.flHeadingDistance, ANGLE_TOLERANCE);
        EXPECT_NEAR(camera.flTurnDuration, c.flDuration, 1e-4f);
        auto sign = [](float v) { return v > 0 ? 1 : v < 0 ? -1 : 0; };
        EXPECT_EQ(sign(camera.flHeadingSpeed), c.iHeadingSign);
        EXPECT_EQ(sign(camera.flPitchSpeed), c.iPitchSign);
        // No frames run here, so the turn is ended by hand and the next case does not start in the
        // middle of it.
        camera.fTurning = 0;
    }
}

TEST_F(GDCameraTest, TurnsTooSmallToMakeStartNothing)
{
    camera.SetAngles(1.0f, 0.0f);
    // Two bits besides the follow bit are set beforehand, so the check shows that even a refused
    // turn of 0.0005 radians clears them.
    camera.uiFlags = GDCAM_TARGET_FOLLOWS | GDCAM_HEADING_MOVING | GDCAM_SET_NOW;
    EXPECT_EQ(camera.TurnTo(0.0f, 1.0005f), 0);
    EXPECT_EQ(camera.fTurning, 0);
    EXPECT_EQ(camera.uiFlags, GDCAM_TARGET_FOLLOWS) << "only the follow bit survives";
}

TEST_F(GDCameraTest, TimedTurnReachesItsTargetsExactlyAndEases)
{
    // The cases cross zero, move both axes at once, and let the pitch lead (1.4 against 0.1 of
    // heading). Their planned durations are about 0.58, 7.96 and 4.46, which at 0.05 a frame is
    // roughly 12, 159 and 89 frames.
    struct Case
    {
        float flHeading, flPitch, flToHeading, flToPitch;
    } cases[] = {{0.1f, 0.0f, 6.2f, 0.0f}, {0.5f, -0.3f, 3.0f, 0.4f}, {5.0f, 0.7f, 4.9f, -0.7f}};
    for (const Case& c : cases)
    {
        camera.SetAngles(c.flHeading, c.flPitch);
        ASSERT_EQ(camera.TurnTo(c.flToPitch, c.flToHeading), 1);
        std::vector<float> steps;
        while (camera.fTurning && steps.size() < 1000)
        {
            float flBefore = camera.flHeading;
            float flBeforePitch = camera.flPitch;
            camera.UpdateTurn(0.05f);
            float flStep = std::fabs(camera.flHeading - flBefore);
            // A heading that passes zero jumps by nearly a full turn: from 0.02 to 6.27 the raw
            // difference is 6.25, while the real step is 6.2832 - 6.25 = 0.033. Without this the
            // jump would count as the peak.
            if (flStep > 3.0f) // across the wrap
                flStep = std::fabs(flStep - 6.2831855f);
            steps.push_back(flStep + std::fabs(camera.flPitch - flBeforePitch));
        }
        size_t iFrames = steps.size();
        // The easing check compares the first step with the largest one, which means little unless
        // the turn has several frames.
        ASSERT_GT(iFrames, 4u);
        float flPeak = *std::max_element(steps.begin(), steps.end());
        EXPECT_LT(steps.front(), flPeak / 2) << "the turn eases in";
        // The loop gives up at 1000 frames, so a turn that never ends fails here instead of
        // hanging the test.
        ASSERT_LT(iFrames, 1000u);
        EXPECT_FLOAT_EQ(camera.flHeading, WrapGDHeading(c.flToHeading));
        EXPECT_FLOAT_EQ(camera.flPitch, c.flToPitch);
        EXPECT_EQ(camera.flPitchSpeed, 0.0f);
        EXPECT_EQ(camera.flHeadingSpeed, 0.0f);
        EXPECT_EQ(camera.uiFlags & GDCAM_HEADING_MOVING, 0u);
    }
}

TEST_F(GDCameraTest, ManualInputLocksRequestsUntilTheCountdownRunsOut)
{
    EXPECT_EQ(camera.TurnTo(0.0f, 1.0f), 1) << "a new camera takes requests";
    // Drops the accepted turn by hand, so the next frame is about manual input alone.
    camera.fTurning = 0;
    Frame(1.0f, GDCAM_TURN_ACCELERATION, 0.0f);
    EXPECT_TRUE(camera.uiFlags & GDCAM_MANUAL_LOCK);
    EXPECT_EQ(camera.TurnTo(0.0f, 2.0f), 0) << "locked";
    // Clearing the lock does not open the camera to requests at once: they stay refused until the
    // clock has moved 1000 ms, so 999 is still too early and one more millisecond is enough.
    camera.SetManualLock(false);
    clock.Advance(999);
    EXPECT_EQ(camera.TurnTo(0.0f, 2.0f), 0) << "the countdown still runs";
    clock.Advance(1);
    EXPECT_EQ(camera.TurnTo(0.0f, 2.0f), 1);
}

TEST_F(GDCameraTest, DuringAConversationRequestsAreTakenAndManualTurnsDoNotLock)
{
    fakes.conversation.onIsNPCInteractionActive = [] { return true; };
    Frame(1.0f, GDCAM_TURN_ACCELERATION, 0.0f);
    EXPECT_FALSE(camera.uiFlags & GDCAM_MANUAL_LOCK);
    // The manual turn above did not set this bit, so it is forced here to show that a request
    // passes while it is set.
    camera.uiFlags |= GDCAM_MANUAL_LOCK;
    EXPECT_EQ(camera.TurnTo(0.0f, 2.0f), 1) << "the interaction overrides the lock";

    fakes.conversation.onIsNPCInteractionActive = [] { return false; };
    fakes.conversation.onIsPlayerInputLocked = [] { return true; };
    // Takes away the bit forced above; left in place, it would make the last check fail whatever
    // the frame did.
    camera.SetManualLock(false);
    camera.fTurning = 0;
    Frame(1.0f, GDCAM_TURN_ACCELERATION, 0.0f);
    EXPECT_FALSE(camera.uiFlags & GDCAM_MANUAL_LOCK) << "scripted scenes never lock";
}

TEST_F(GDCameraTest, HeadingInputAcceleratesToTheLimitAndBrakesToAStop)
{
    // The limit is a global, so the test sets its own value. It is twice the 0.1745 that one frame
    // of full input adds at t = 1, so two frames reach it and the other eight show that it holds.
    gflMaxHeadingTurnSpeed = 0.3490659f;
    camera.SetAngles(1.0f, 0.0f);
    for (int i = 0; i < 10; ++i)
        Frame(1.0f, GDCAM_TURN_ACCELERATION, 0.0f);
    EXPECT_FLOAT_EQ(camera.flHeadingSpeed, 0.3490659f) << "limited to the maximum";
    EXPECT_TRUE(camera.uiFlags & GDCAM_HEADING_MOVING);
    float flHeld = camera.flHeading;
    Frame(1.0f, 0.0f, 0.0f); // released: 0.349 - 0.1745 = 0.1745 left
    EXPECT_NEAR(camera.flHeadingSpeed, 0.1745330f, ANGLE_TOLERANCE);
    // The next brake takes the remaining speed to zero or past it. The loop leaves room for a
    // small rounding remainder, and the speed must end at exactly 0.
    for (int i = 0; i < 3 && camera.flHeadingSpeed != 0.0f; ++i)
        Frame(1.0f, 0.0f, 0.0f);
    EXPECT_EQ(camera.flHeadingSpeed, 0.0f) << "a brake that would cross zero stops";
    EXPECT_FALSE(camera.uiFlags & GDCAM_HEADING_MOVING);
    // The released frame still moves by the 0.1745 left after braking, and the frame that stops
    // adds nothing, so the camera coasts exactly one step.
    EXPECT_NEAR(camera.flHeading, WrapGDHeading(flHeld + 0.1745330f), 1e-4f);
    float flStopped = camera.flHeading;
    Frame(1.0f, 0.0f, 0.0f);
    EXPECT_EQ(camera.flHeading, flStopped);

    // Turning left through 0 wraps into [0, 2 pi).
    camera.SetAngles(0.05f, 0.0f);
    // Starts from rest, so one frame moves exactly one step: 0.05 - 0.1745 = -0.1245, which wraps
    // to 6.1587.
    camera.flHeadingSpeed = 0.0f;
    Frame(1.0f, -GDCAM_TURN_ACCELERATION, 0.0f);
    EXPECT_GE(camera.flHeading, 0.0f);
    EXPECT_LT(camera.flHeading, GDCAM_FULL_TURN);
    EXPECT_NEAR(camera.flHeading, 0.05f - 0.1745329f + GDCAM_FULL_TURN, ANGLE_TOLERANCE);
}

TEST_F(GDCameraTest, HeldPitchInputBrakesToTheLimitAndIsIgnoredThere)
{
    // Positive pitch looks down, so the positive limit sets the bottom bit and the negative one
    // the top bit.
    struct Case
    {
        float flInput, flLimit;
        UINT32 uiStopBit;
    } cases[] = {{GDCAM_TURN_ACCELERATION, PITCH_LIMIT, GDCAM_PITCH_AT_BOTTOM},
                 {-GDCAM_TURN_ACCELERATION, -PITCH_LIMIT, GDCAM_PITCH_AT_TOP}};
    // A coarse and a fine frame time, because braking has to end exactly on the limit whatever the
    // step size.
    for (float t : {1.0f, 0.25f})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(t);
            // The same camera serves all four runs, and the one before leaves it at a limit with a
            // stop bit set, so angle, speed and flags are all reset.
            camera.SetAngles(1.0f, 0.0f);
            camera.flPitchSpeed = 0.0f;
            camera.uiFlags = 0;
            bool fBraked = false;
            for (int i = 0; i < 400; ++i)
            {
                Frame(t, 0.0f, c.flInput);
                fBraked |= (camera.uiFlags & GDCAM_PITCH_BRAKING) != 0;
                // Checked in every frame, since an overshoot that is corrected later would not
                // show in the final pitch.
                ASSERT_LE(std::fabs(camera.flPitch), PITCH_LIMIT);
            }
            EXPECT_TRUE(fBraked);
            EXPECT_EQ(camera.flPitch, c.flLimit);
            EXPECT_TRUE(camera.uiFlags & c.uiStopBit) << "held at the limit";
            Frame(t, 0.0f, c.flInput);
            EXPECT_EQ(camera.flPitch, c.flLimit) << "more input that way changes nothing";
            // The opposite input moves it away again.
            Frame(t, 0.0f, -c.flInput);
            Frame(t, 0.0f, -c.flInput);
            EXPECT_LT(std::fabs(camera.flPitch), PITCH_LIMIT);
        }
}

TEST_F(GDCameraTest, ReleasedPitchInputBrakesToAStop)
{
    camera.SetAngles(1.0f, 0.0f);
    Frame(0.5f, 0.0f, GDCAM_TURN_ACCELERATION);
    Frame(0.5f, 0.0f, GDCAM_TURN_ACCELERATION);
    ASSERT_GT(camera.flPitchSpeed, 0.0f);
    for (int i = 0; i < 10; ++i)
        Frame(0.5f, 0.0f, 0.0f);
    EXPECT_EQ(camera.flPitchSpeed, 0.0f);
    // Once the speed is exactly zero, another frame without input must leave the pitch bit for bit
    // the same.
    float flStopped = camera.flPitch;
    Frame(0.5f, 0.0f, 0.0f);
    EXPECT_EQ(camera.flPitch, flStopped);
}

TEST_F(GDCameraTest, FacingAPointSetsTheAnglesThatLookAtIt)
{
    // Heading 0 looks along +z and a quarter turn looks along +x, so -x is three quarters of a
    // turn, not a negative angle. A point 500 ahead and 500 down gives a pitch of atan(1) = pi /
    // 4, which is exactly the limit.
    camera.vPosition = {0, 1000, 0};
    struct Case
    {
        Vector3 point;
        float flHeading, flPitch;
    } cases[] = {
        {{0, 1000, 500}, 0.0f, 0.0f},
        {{500, 1000, 0}, 1.5707964f, 0.0f},
        {{-500, 1000, 0}, 6.283185f - 1.5707964f, 0.0f},
        {{0, 500, 500}, 0.0f, 0.7853982f}, // below: a positive pitch looks down
        {{0, 1500, 500}, 0.0f, -0.7853982f},
    };
    for (const Case& c : cases)
    {
        camera.FaceNow(c.point);
        EXPECT_NEAR(camera.flHeading, c.flHeading, ANGLE_TOLERANCE);
        EXPECT_NEAR(camera.flPitch, c.flPitch, ANGLE_TOLERANCE);
        // The whole flag word is compared: facing at once leaves no other bit set.
        EXPECT_EQ(camera.uiFlags, GDCAM_SET_NOW);
        // The point ahead lies on the line to the point.
        Vector3 ahead{0, 0, 0};
        camera.GetPointAhead(100.0f, &ahead);
        srVector3T<float> toPoint = c.point - camera.vPosition;
        srVector3T<float> toAhead = ahead - camera.vPosition;
        // The projection onto the line to the point equals the full length of 100 only if both
        // vectors point the same way, so the two checks together prove the direction.
        EXPECT_NEAR(toAhead.length(), 100.0f, 1e-3f);
        EXPECT_NEAR(toAhead.dot(toPoint) / toPoint.length(), 100.0f, 1e-2f);
    }
}

TEST_F(GDCameraTest, FacingAPointTooCloseWritesTheErrorAndChangesNothing)
{
    fixtures::CapturedDebugOutput output;
    camera.vPosition = {100, 1000, 100};
    camera.SetAngles(2.0f, 0.3f);
    // Both points are half a unit away, one along z and one along x. FaceCamera reports the
    // refusal by returning 0, while FaceNow shows it only in the debug output and the unchanged
    // angles.
    EXPECT_EQ(camera.FaceCamera({100, 1000, 100.5f}, false), 0);
    camera.FaceNow({100.5f, 1000, 100});
    EXPECT_TRUE(output.Contains("ERROR in camera facing: Camera was told to look at itself!"));
    EXPECT_FLOAT_EQ(camera.flHeading, 2.0f);
    EXPECT_FLOAT_EQ(camera.flPitch, 0.3f);
    EXPECT_EQ(camera.fTurning, 0);
}

TEST_F(GDCameraTest, TheViewConeTellsWhetherAPointIsSeenAndWhereToTurn)
{
    camera.vPosition = {0, 1000, 0};
    camera.SetAngles(1.0f, 0.0f);
    // Builds a point from a heading, a flat distance and a height relative to the camera, which
    // stands at y = 1000.
    auto along = [&](float flHeading, float flDistance, float flHeight)
    {
        return Vector3{std::sin(flHeading) * flDistance, 1000 + flHeight,
                       std::cos(flHeading) * flDistance};
    };
    float h = 0, p = 0;
    // A point 0.3 to the side is inside the cone, so the answer is the camera's current angles,
    // not those of the point.
    EXPECT_TRUE(camera.GetTurnToSee(along(1.3f, 1000, 0), &h, &p));
    EXPECT_FLOAT_EQ(h, 1.0f);
    EXPECT_FLOAT_EQ(p, 0.0f);

    // The point is 0.6 to the side, but the answer turns only 0.3218, just enough to bring it back
    // within 0.2782 of the centre. The left side mirrors this.
    EXPECT_FALSE(camera.GetTurnToSee(along(1.6f, 1000, 0), &h, &p));
    EXPECT_NEAR(h, 1.0f + 0.3218381f, 1e-5f);

    EXPECT_FALSE(camera.GetTurnToSee(along(0.4f, 1000, 0), &h, &p));
    EXPECT_NEAR(h, 1.0f - 0.3218381f, 1e-5f);

    // With no horizontal distance the point has no heading to turn to, so it counts as seen
    // although it is far outside any upward limit.
    EXPECT_TRUE(camera.GetTurnToSee({0, 5000, 0}, &h, &p)) << "straight above";

    // A point well above: out of view, the pitch moves toward it.
    EXPECT_FALSE(camera.GetTurnToSee(along(1.0f, 1000, 600), &h, &p));
    EXPECT_FLOAT_EQ(h, 1.0f);
    EXPECT_LT(p, 0.0f);
    // The narrow layouts lower the upward limit.
    Vector3 slightlyUp = along(1.0f, 1000, 150); // about -0.149 radians
    EXPECT_TRUE(camera.GetTurnToSee(slightlyUp, &h, &p));
    fakes.mainScreen.onMGSInterfaceLayout = [] { return 2; };
    EXPECT_FALSE(camera.GetTurnToSee(slightlyUp, &h, &p));
}

TEST_F(GDCameraTest, AnglesComeBackFromTheMatrixTheyBuild)
{
    for (float flHeading : {0.0f, 0.5f, 3.0f, 5.5f})
        for (float flPitch : {-0.7f, 0.0f, 0.4f})
        {
            GDCamera other;
            other.SetAngles(flHeading, flPitch);
            Matrix3F view;
            other.GetViewRotation(&view);
            Vector3 velocity{0, 0, 0};
            camera.SetFromMatrix(&view, &velocity);
            EXPECT_NEAR(camera.flHeading, flHeading, 1e-4f);
            EXPECT_NEAR(camera.flPitch, flPitch, 1e-4f);
            // The view straight along +z, the identity matrix, is left out of the velocity check.
            // Otherwise the horizontal velocity is 375 times the matrix's third column.
            if (flHeading != 0.0f || flPitch != 0.0f)
            {
                srVector3T<float> forward = view.column(2);
                EXPECT_NEAR(velocity.x, forward.x * 375.0f, 1e-2f);
                EXPECT_NEAR(velocity.z, forward.z * 375.0f, 1e-2f);
            }
        }
    // Starts from other angles, so the zeros below must have been written. The null velocity shows
    // that this output is optional.
    camera.SetAngles(2.0f, 0.3f);
    Matrix3F straight = Matrix3F::identity();
    camera.SetFromMatrix(&straight, nullptr);
    EXPECT_EQ(camera.flHeading, 0.0f);
    EXPECT_EQ(camera.flPitch, 0.0f);
}

TEST_F(GDCameraTest, RotateMatrix3TurnsAboutTheCrossAxis)
{
    Matrix3F m = Matrix3F::rotY(0.5);
    // The turn is multiplied on from the right, about the matrix's own x axis. The function takes
    // the sine and cosine, not the angle.
    RotateMatrix3(m, std::sin(0.25f), std::cos(0.25f));
    Matrix3F expected = Matrix3F::rotY(0.5) * Matrix3F::rotX(0.25);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(m.m[i][j], expected.m[i][j], 1e-6f);
}

TEST_F(GDCameraTest, AttachCameraMakesAndPlacesTheLibraryCamera)
{
    {
        // The classes register once; what that keeps is not counted.
        srScene* pWarm = new srScene();
        pWarm->addReference();
        new srCamera(pWarm);
        srReleaseRef(pWarm);
    }
    // Taken after the warm-up, so the comparison at the end counts only what this test allocates.
    size_t uiBlocks = srHeap::getBlockCount();
    {
        srScene* pScene = new srScene();
        pScene->addReference();
        camera.vPosition = {10, 1000, 20};
        camera.SetAngles(1.0f, 0.2f);
        srCamera* pCamera = camera.AttachCamera(pScene, nullptr);
        ASSERT_NE(pCamera, nullptr);
        EXPECT_EQ(pCamera->getParent(), pScene);
        EXPECT_STREQ(pCamera->getName(), "Dunvale Camera");
        EXPECT_DOUBLE_EQ(pCamera->getNearClip(), 250.0);
        EXPECT_DOUBLE_EQ(pCamera->getFarClip(), 75000.0);
        double dH = 0, dV = 0;
        pCamera->getFieldOfView(dH, dV);
        // Both fields of view are pi / 2, 90 degrees.
        EXPECT_NEAR(dH, 1.5707963, 1e-6);
        EXPECT_NEAR(dV, 1.5707963, 1e-6);
        EXPECT_DOUBLE_EQ(pCamera->getLocation().z, 20.0);
        Matrix3F view, placed;
        camera.GetViewRotation(&view);
        pCamera->getRotation(placed);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(placed.m[i][j], view.m[i][j], 1e-6f);
        EXPECT_EQ(gpGDCameraNode, pCamera);

        // Without a parent the current node is placed again.
        camera.vPosition = {0, 500, 0};
        // The same node comes back with its new position, so no second camera is made.
        EXPECT_EQ(camera.AttachCamera(nullptr, nullptr), pCamera);
        EXPECT_DOUBLE_EQ(pCamera->getLocation().y, 500.0);
        srReleaseRef(pScene);
        // The node went with its scene. The global must be cleared, or the next call would place a
        // freed camera.
        gpGDCameraNode = nullptr;
    }
    EXPECT_EQ(camera.AttachCamera(nullptr, nullptr), nullptr) << "no node at all";
    EXPECT_EQ(srHeap::getBlockCount(), uiBlocks);
}
} // namespace

namespace
{
// The party camera as the world's movement and camera accessors reach it.
TEST(GDCameraServices, TheInterfaceTakesHeadingBeforePitch)
{
    fixtures::ServiceFakes fakes;
    fixtures::FakeClock clock;
    RenderServicesImpl render;
    ASSERT_TRUE(render.PrepareGDCamera());
    // The heading wraps, 7.0 - 6.2832 = 0.7168, while the pitch is cut to its limit of pi / 4.
    EXPECT_TRUE(render.SetGDCameraHeadingAndPitch(7.0f, 1.0f));
    EXPECT_NEAR(render.GDCameraHeading(), 7.0f - 6.2831855f, 1e-5f);
    EXPECT_FLOAT_EQ(render.GDCameraPitch(), 0.7853982f);

    // GDCamera::TurnTo takes the pitch first, so the interface has to swap the arguments; the two
    // targets differ enough to show a mix-up.
    EXPECT_TRUE(render.GDCameraTurnTo(2.0f, -0.2f));
    EXPECT_TRUE(render.IsGDCameraTimedTurn());
    EXPECT_FLOAT_EQ(gpGDCamera->flTargetHeading, 2.0f);
    EXPECT_FLOAT_EQ(gpGDCamera->flTargetPitch, -0.2f);
    for (int i = 0; i < 1000 && render.IsGDCameraTimedTurn(); ++i)
        render.UpdateGDCamera(0.1f);
    EXPECT_FLOAT_EQ(render.GDCameraHeading(), 2.0f);

    float matrix[9];
    render.GDCameraViewRotation(matrix);
    Matrix3F view;
    gpGDCamera->GetViewRotation(&view);
    // Index 3 * row + column: 2 is the end of the first row and 6 the start of the third. The two
    // differ in a turned view, so a transposed copy fails.
    EXPECT_EQ(matrix[2], view.m[0][2]) << "row by row";
    EXPECT_EQ(matrix[6], view.m[2][0]);

    Vector3 velocity{0, 0, 0};
    Matrix3F turned = Matrix3F::rotY(1.0);
    render.SetGDCameraFromRotation(&turned.m[0][0], &velocity);
    EXPECT_NEAR(render.GDCameraHeading(), 1.0f, 1e-5f);
    EXPECT_NEAR(velocity.x, std::sin(1.0f) * 375.0f, 1e-2f);

    render.SetGDCameraPositionRaw({1, 2, 3});
    Vector3 at{0, 0, 0};
    render.GDCameraPosition(&at);
    EXPECT_EQ(at, (Vector3{1, 2, 3}));
    // Setting the raw position leaves no view refresh waiting to be taken.
    EXPECT_FALSE(render.TakeGDCameraViewRefresh());
    FreeGDCamera();
}
} // namespace
