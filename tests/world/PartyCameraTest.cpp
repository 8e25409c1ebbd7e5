// The party camera's plain functions over a recording camera.
#include <gtest/gtest.h>

#include "fixtures/ServiceFakes.h"
#include "world/Octree.h"
#include "world/PartyCamera.h"
#include "world/PartyMovement.h"

namespace
{
// Runs the party camera's free functions against render callbacks that keep heading, pitch and
// position in the fixture, so a test can seed the camera's state or read back what a function
// wrote. Turns go into a list of their own and leave the stored angles alone. Calls that leave no
// value behind are checked by their count in the fakes' log.
class PartyCameraTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        auto& r = m_fakes.render;
        r.onGDCameraHeading = [this] { return heading; };
        r.onGDCameraPitch = [this] { return pitch; };
        r.onSetGDCameraHeading = [this](float h) { heading = h; };
        r.onSetGDCameraPitch = [this](float p) { pitch = p; };
        r.onGDCameraPosition = [this](Vector3* p) { *p = position; };
        r.onSetGDCameraPositionRaw = [this](const Vector3& p) { position = p; };
        r.onSetGDCameraHeadingAndPitch = [this](float h, float p)
        {
            heading = h;
            pitch = p;
            return true;
        };
        r.onGDCameraTurnTo = [this](float h, float p)
        {
            turns.push_back({h, p});
            return true;
        };
        r.onGDCameraAnglesToPoint = [](const Vector3&, float* h, float* p)
        {
            *h = 1.5f;
            *p = -0.25f;
            // TurnGDCameraTowards is still expected to return true, so this result must not decide
            // whether the turn happens.
            return false;
        };
    }

    fixtures::ServiceFakes m_fakes;
    float heading = 0.0f;
    float pitch = 0.0f;
    // Starts away from the origin, so a wrongly stored zero position would show.
    Vector3 position{10, 20, 30};
    std::vector<std::pair<float, float>> turns;
};

TEST_F(PartyCameraTest, SetAnglesWrapsHeadingAndClampsPitch)
{
    // Heading wraps by a full turn: -0.5 + 6.2831855 gives 5.7831855. Pitch stops at a quarter of
    // pi either way, so 1.0 becomes 0.7853982; values in range pass unchanged.
    struct Case
    {
        float flHeading, flPitch, flHeadingBack, flPitchBack;
    } cases[] = {
        {-0.5f, 1.0f, 5.7831855f, 0.7853982f},
        {7.0f, -2.0f, 7.0f - 6.2831855f, -0.7853982f},
        {1.0f, 0.5f, 1.0f, 0.5f},
    };
    for (const Case& c : cases)
    {
        float h = c.flHeading, p = c.flPitch;
        SetGDCameraAngles(&h, &p, nullptr);
        EXPECT_NEAR(h, c.flHeadingBack, 1e-6f) << c.flHeading;
        EXPECT_FLOAT_EQ(p, c.flPitchBack) << c.flPitch;
        // The corrected angles must reach both the caller's variables and the camera.
        EXPECT_FLOAT_EQ(heading, h);
        EXPECT_FLOAT_EQ(pitch, p);
    }
}

TEST_F(PartyCameraTest, DegreesConvertAndOnlyTheWholeNumberTruncates)
{
    // 6.2 radians is about 355.2 degrees and 0.017 about 0.97, so rounding instead of truncating
    // would turn the last case into 1.
    struct Case
    {
        float flHeading;
        INT32 iDegrees;
    } cases[] = {{3.1415927f, 180}, {6.2f, 355}, {0.0f, 0}, {0.017f, 0}};
    for (const Case& c : cases)
    {
        heading = c.flHeading;
        EXPECT_EQ(GetGDCameraHeadingDegrees(), c.iDegrees) << c.flHeading;
        EXPECT_FLOAT_EQ(GetGDCameraHeadingInDegrees(), c.flHeading * 57.295784f);
    }
    pitch = -0.5f;
    EXPECT_FLOAT_EQ(GetGDCameraPitchInDegrees(), -0.5f * 57.295784f);
    EXPECT_TRUE(SetGDCameraHeadingDegrees(90.0f));
    EXPECT_FLOAT_EQ(heading, 90.0f * 0.017453292f);
    // Setting only the heading also levels the pitch, which was -0.5 until here.
    EXPECT_EQ(pitch, 0.0f);
    EXPECT_TRUE(TurnGDCameraToHeadingDegrees(180.0f));
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_FLOAT_EQ(turns[0].first, 180.0f * 0.017453292f);
    EXPECT_EQ(turns[0].second, 0.0f);
}

TEST_F(PartyCameraTest, AnglesGoIntoTheFirstOfSixFloats)
{
    heading = 2.0f;
    pitch = 0.25f;
    // The nines reveal any element the call leaves unwritten; the five after the angle must come
    // back as zero.
    float h[6] = {9, 9, 9, 9, 9, 9}, p[6] = {9, 9, 9, 9, 9, 9};
    GetGDCameraAngles(h, p);
    EXPECT_EQ(h[0], 2.0f);
    EXPECT_EQ(p[0], 0.25f);
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(h[i] + p[i], 0.0f);
}

TEST_F(PartyCameraTest, ZeroPositionLeavesTheCameraWhereItIs)
{
    // An all-zero vector is neither stored nor invalidates visibility; one nonzero component is
    // enough for both.
    SetGDCameraPosition({0, 0, 0});
    EXPECT_EQ(position.x, 10.0f);
    EXPECT_EQ(m_fakes.log.Count("Render.InvalidateVisibility"), 0u);
    SetGDCameraPosition({0, 0, 1});
    EXPECT_EQ(position.z, 1.0f);
    EXPECT_EQ(m_fakes.log.Count("Render.InvalidateVisibility"), 1u);
    Vector3 v;
    GetGDCameraPosition(&v);
    EXPECT_EQ(v.z, 1.0f);
}

TEST_F(PartyCameraTest, TurnTowardsAPointUsesItsHeadingAndPitch)
{
    EXPECT_TRUE(TurnGDCameraTowards({100, 0, 100}));
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_EQ(turns[0].first, 1.5f);
    EXPECT_EQ(turns[0].second, -0.25f);
}

TEST_F(PartyCameraTest, WithoutAnOctreeEveryPointIsVisible)
{
    Octree* pSaved = gpOctree;
    gpOctree = nullptr;
    EXPECT_TRUE(IsPointVisibleFromGDCamera({1e6f, 0, 0}));
    // The octree pointer is global, so it is put back for whatever runs next.
    gpOctree = pSaved;
}

TEST_F(PartyCameraTest, UnlockRelevelsAndClearsTheLockRequest)
{
    gfCameraLockRequest = 1;
    m_fakes.render.onRelevelGDCamera = [] { return true; };
    EXPECT_TRUE(UnlockGDCameraAndRelevel());
    EXPECT_EQ(gfCameraLockRequest, 0);
    EXPECT_EQ(m_fakes.log.Count("Render.RelevelGDCamera"), 1u);
}
} // namespace
