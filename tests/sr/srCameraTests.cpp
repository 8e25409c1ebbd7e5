/*
 * Checks the scene library's camera, light, fog and clip plane arithmetic against values worked
 * out by hand. Each test sets up its own objects on the stack, so no test depends on another. For
 * cameras the path runs from a view plane, given as angles or as edges with a distance, through
 * project(), which returns fractions of the view: x from 0 at the left to 1 at the right, y from 0
 * at the top to 1 at the bottom, and z as the plain depth. The light and fog tests ask for the
 * factor at a distance and the clip plane test for a signed distance.
 */
#include "sr/srLight.h"
#include "sr/srScene.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
constexpr double PI = 3.14159265358979323846;
constexpr double DEG = PI / 180.0;
} // namespace

TEST(CameraViewPlane, FieldsOfViewGiveASymmetricPlaneAtDistanceOne)
{
    srCamera camera;
    // The arguments are full angles in radians, so each edge lies at the tangent of half an angle:
    // tan(42.5 degrees) is about 0.916 and tan(35.5 degrees) about 0.713.
    camera.setViewPlane(85 * DEG, 71 * DEG);
    double l, b, r, t, d;
    camera.getViewPlane(l, b, r, t, d);
    EXPECT_NEAR(r, std::tan(42.5 * DEG), 1e-12);
    EXPECT_NEAR(l, -r, 1e-12);
    EXPECT_NEAR(t, std::tan(35.5 * DEG), 1e-12);
    EXPECT_NEAR(b, -t, 1e-12);
    EXPECT_EQ(d, 1.0);
    double h, v;
    // The angles must come back from the view plane unchanged apart from rounding.
    camera.getFieldOfView(h, v);
    EXPECT_NEAR(h, 85 * DEG, 1e-12);
    EXPECT_NEAR(v, 71 * DEG, 1e-12);
}

TEST(CameraViewPlane, APartOfTheFullViewSeesExactlyThatPart)
{
    // The 3D view under a viewport of (80, 60)-(560, 420) of a 640 x 480 screen
    // is the same part of the full-screen view.
    srCamera camera;
    camera.setViewPlane(85 * DEG, 71 * DEG);
    double L, B, R, T;
    camera.getViewPlane(L, B, R, T);
    double fx0 = 80 / 640.0, fy0 = 60 / 480.0, fx1 = 560 / 640.0, fy1 = 420 / 480.0;
    // Screen y grows downward and plane y upward, so the bottom edge comes from fy1 and the top
    // edge from fy0: 1 - 0.875 = 0.125 and 1 - 0.125 = 0.875 of the height.
    camera.setViewPlane(L + fx0 * (R - L), B + (1 - fy1) * (T - B), L + fx1 * (R - L),
                        B + (1 - fy0) * (T - B), 1.0);

    srCamera full;
    full.setViewPlane(85 * DEG, 71 * DEG);
    // A point that the full view shows at screen pixel (200, 300)...
    double px = L + (200 / 640.0) * (R - L), py = T - (300 / 480.0) * (T - B);
    // Scaling the plane point by 50 keeps it on the same ray from the eye, so the perspective
    // division must bring it back to (px, py).
    srVector3T<double> point{px * 50, py * 50, 50}, onFull, onPart;
    ASSERT_TRUE(full.project(point, onFull));
    ASSERT_TRUE(camera.project(point, onPart));
    EXPECT_NEAR(onFull.x, 200 / 640.0, 1e-9);
    EXPECT_NEAR(onFull.y, 300 / 480.0, 1e-9);
    // ...lies at the same pixel of the viewport: (200 - 80) / 480 across, (300 - 60) / 360 down.
    EXPECT_NEAR(onPart.x, 120 / 480.0, 1e-9);
    EXPECT_NEAR(onPart.y, 240 / 360.0, 1e-9);
    double h, v;
    camera.getFieldOfView(h, v);
    // The part is 0.75 of the plane's width, but angles follow the tangent: 2 * atan(0.75 * 0.916)
    // is about 69 degrees, not 0.75 * 85.
    EXPECT_LT(h, 85 * DEG);
    EXPECT_LT(v, 71 * DEG);
}

TEST(CameraProjection, CentreCornersAndPointsBehind)
{
    srCamera camera;
    camera.setClipRange(1, 1000);
    camera.setViewPlane(PI / 2, PI / 2); // 90 degrees: the plane spans -1..1 at distance 1
    srVector3T<double> out;
    ASSERT_TRUE(camera.project(srVector3T<double>{0, 0, 10}, out));
    EXPECT_NEAR(out.x, 0.5, 1e-12);
    EXPECT_NEAR(out.y, 0.5, 1e-12);
    EXPECT_NEAR(out.z, 10, 1e-12);
    // 10 / 10 = 1 puts the point on the plane's top right corner, and a point exactly on the edge
    // still projects.
    ASSERT_TRUE(camera.project(srVector3T<double>{10, 10, 10}, out));
    EXPECT_NEAR(out.x, 1.0, 1e-12) << "right edge";
    EXPECT_NEAR(out.y, 0.0, 1e-12) << "up is the top edge";
    // Dividing by a depth of -10 would also give the centre of the view, so only the return value
    // tells this point from a visible one.
    EXPECT_FALSE(camera.project(srVector3T<double>{0, 0, -10}, out)) << "behind the eye";
    EXPECT_FALSE(camera.project(srVector3T<double>{0, 0, 0.5}, out)) << "before the near clip";
}

TEST(CameraProjection, FollowsTheCamerasPlacement)
{
    srNode root;
    srCamera camera;
    camera.setParent(&root, 0);
    // The camera is already attached, so its own location stays at the origin and the eye moves to
    // x = 100 through the parent alone. The point at x = 110 is then 10 deep.
    root.setLocation(100, 0, 0);
    camera.setRotation(0, PI / 2, 0); // looks along +x
    camera.setViewPlane(PI / 2, PI / 2);
    camera.setClipRange(1, 1000);
    srVector3T<float> out;
    ASSERT_TRUE(camera.project(srVector3T<float>{110, 0, 0}, out));
    EXPECT_NEAR(out.x, 0.5f, 1e-6);
    EXPECT_NEAR(out.z, 10.0f, 1e-5);
    // 5 to the right at depth 10 is 0.5 on the plane, and (0.5 + 1) / 2 = 0.75.
    ASSERT_TRUE(camera.project(srVector3T<float>{110, 0, -5}, out));
    EXPECT_NEAR(out.x, 0.75f, 1e-6) << "-z lies to the right when looking along +x";
    // Detached while both stack objects are alive, so neither destructor meets the link.
    camera.setParent(nullptr);
}

TEST(CameraProjection, OverlayCameraMapsTheUnitSquareOntoTheScreen)
{
    // An overlay camera at (0, 0, -1) with the view plane (0, 0)-(1, 1) at
    // distance 1 shows x from 0 to 1 and y from 0 (bottom) to 1 (top).
    srCamera camera;
    camera.setClipRange(0.01, 2);
    camera.setLocation(0, 0, -1);
    camera.setViewPlane(0, 0, 1, 1, 1);
    srVector3T<double> out;
    // The eye at z = -1 sees this point at depth 1, the distance of the plane, so x and y are not
    // scaled. Only y is turned over: 1 - 0.75 = 0.25.
    ASSERT_TRUE(camera.project(srVector3T<double>{0.25, 0.75, 0}, out));
    EXPECT_NEAR(out.x, 0.25, 1e-12);
    EXPECT_NEAR(out.y, 0.25, 1e-12);
}

TEST(CameraProjection, OrthographicKeepsSizesWhateverTheDepth)
{
    // A box of 16 by 12 units: the same offset lands on the same place of the
    // view at any depth, and the view plane's distance plays no part.
    srCamera camera;
    camera.setClipRange(1, 1000);
    camera.setViewPlane(-8, -6, 8, 6, 1);
    camera.setProjectionType(SR_PROJECTION_ORTHOGRAPHIC);
    ASSERT_TRUE(camera.isOrthographic());
    // A point and the fractions of the view where it must land: (3 + 8) / 16 = 11 / 16 across and
    // (6 - 2) / 12 = 4 / 12 down.
    struct Case
    {
        double x, y, z, fx, fy;
    };
    // The first two cases differ in depth alone. The third is the bottom left corner, which gives
    // 0 across and 1 down.
    const Case cases[] = {
        {3, 2, 10, 11.0 / 16, 4.0 / 12},
        {3, 2, 900, 11.0 / 16, 4.0 / 12},
        {-8, -6, 50, 0.0, 1.0},
    };
    for (const Case& c : cases)
    {
        srVector3T<double> out;
        ASSERT_TRUE(camera.project(srVector3T<double>{c.x, c.y, c.z}, out)) << c.z;
        EXPECT_NEAR(out.x, c.fx, 1e-12) << c.z;
        EXPECT_NEAR(out.y, c.fy, 1e-12) << c.z;
        EXPECT_NEAR(out.z, c.z, 1e-12);
    }
    camera.setViewPlane(-8, -6, 8, 6, 250);
    srVector3T<double> out;
    ASSERT_TRUE(camera.project(srVector3T<double>{3, 2, 10}, out));
    EXPECT_NEAR(out.x, 11.0 / 16, 1e-12) << "the distance does not scale a box";
    EXPECT_FALSE(camera.project(srVector3T<double>{0, 0, 0.5}, out)) << "before the near clip";

    // Back to a pyramid: the same point is scaled by distance / depth again.
    camera.setProjectionType(SR_PROJECTION_PERSPECTIVE);
    // The distance counts again in perspective, so it goes back from 250 to 1: 3 * 1 / 10 = 0.3.
    // At 250 the point would land at 75, far beyond the right edge at 8.
    camera.setViewPlane(-8, -6, 8, 6, 1);
    ASSERT_TRUE(camera.project(srVector3T<double>{3, 2, 10}, out));
    EXPECT_NEAR(out.x, (0.3 + 8) / 16, 1e-12);
}

TEST(CameraProjection, AnUnknownProjectionTypeIsPerspective)
{
    srCamera camera;
    EXPECT_EQ(camera.getProjectionType(), SR_PROJECTION_PERSPECTIVE);
    // An unknown value must read back as perspective and not as 7. The orthographic step after it
    // shows that the setter still takes a known type.
    camera.setProjectionType(7);
    EXPECT_EQ(camera.getProjectionType(), SR_PROJECTION_PERSPECTIVE);
    camera.setProjectionType(SR_PROJECTION_ORTHOGRAPHIC);
    EXPECT_EQ(camera.getProjectionType(), SR_PROJECTION_ORTHOGRAPHIC);
}

TEST(CameraRanges, ClipAndEnvironmentRangesReadBack)
{
    srCamera camera;
    camera.setClipRange(62.5, 48000);
    camera.setEnvironmentRange(0, 1);
    double n, f, s, e;
    camera.getClipRange(n, f);
    camera.getEnvironmentRange(s, e);
    EXPECT_EQ(n, 62.5);
    EXPECT_EQ(f, 48000);
    EXPECT_EQ(camera.getFarClip(), 48000);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 1);
}

TEST(Lights, LinearAttenuationReachesTheFractionAtTheRange)
{
    srLight light;
    // The factor is 1 / (1 + k * distance), so 1 / 511 at 1500 needs k = 510 / 1500 = 0.34. It
    // applies here without a call to setLightFlags, unlike after setAttenuation in the next test.
    light.setLinearAttenuation(1500, 1.0 / 511);
    EXPECT_EQ(light.getConstantAttenuation(), 1.0f);
    EXPECT_EQ(light.getQuadraticAttenuation(), 0.0f);
    EXPECT_NEAR(light.getAttenuationAt(0), 1.0f, 1e-6);
    EXPECT_NEAR(light.getAttenuationAt(1500), 1.0f / 511, 1e-7);
    // The radius that the game derives from the linear term is the range again.
    double k = light.getLinearAttenuation();
    // With k = 0.34 the quotient comes to 1500, within the 0.01 allowed.
    EXPECT_NEAR(0.9980430528375734 / (k * 0.0019569471624266144), 1500, 0.01);
    EXPECT_GT(light.getAttenuationAt(100), light.getAttenuationAt(1000));
}

TEST(Lights, AttenuationOnlyWithTheFlagAndNothingPastTheCutOff)
{
    srLight light(1);
    EXPECT_EQ(light.getIntensity(), 1.0f);
    EXPECT_EQ(light.getAttenuationAt(1e6), 1.0f);
    light.setAttenuation(1, 0.01f, 0);
    EXPECT_EQ(light.getAttenuationAt(100), 1.0f) << "not attenuated until flagged";
    light.setLightFlags(SR_LIGHT_ATTENUATED);
    // 1 / (1 + 0.01 * 100) = 0.5.
    EXPECT_NEAR(light.getAttenuationAt(100), 0.5f, 1e-6);
    light.setCutOff(5000);
    // The formula alone would still give about 0.02 here, so the zero can come only from the
    // cut-off.
    EXPECT_EQ(light.getAttenuationAt(5001), 0.0f);
}

TEST(Lights, GroupMasksSelectWhatIsLit)
{
    srLight level, camera;
    level.setGroupMask(1);
    camera.setGroupMask(2);
    EXPECT_TRUE(level.lights(1));
    EXPECT_FALSE(level.lights(2));
    // One shared bit is enough: 2 & (2 | 4) is not zero, while 1 & 2 above is.
    EXPECT_TRUE(camera.lights(2 | 4));
    EXPECT_TRUE(level.isKindOf(0x1200)) << "a light is an illuminator";
    EXPECT_TRUE(level.isKindOf(0x1000));
}

TEST(Fog, RisesLinearlyBetweenStartAndEnd)
{
    srFog fog;
    fog.setStart(1000);
    fog.setEnd(3000);
    fog.setDensity(1.0f);
    // The line (distance - 1000) / 2000 would give -0.25 here and 1.5 at 4000, so both ends must
    // be clamped to 0 and 1.
    EXPECT_EQ(fog.getFogAt(500), 0.0f);
    EXPECT_NEAR(fog.getFogAt(2000), 0.5f, 1e-6);
    EXPECT_EQ(fog.getFogAt(4000), 1.0f);
}

TEST(ClipPlanes, DistanceFollowsThePlacement)
{
    srClipPlane plane;
    // The plane is y = 0 in its own space, and the location lifts it to y = 500. The distance is
    // signed: 600 - 500 = 100 above it and 400 - 500 = -100 below, whatever x and z are.
    plane.setPlane(0, 1, 0, 0);
    plane.setLocation(0, 500, 0);
    EXPECT_NEAR(plane.getWorldDistance({0, 600, 0}), 100, 1e-9);
    EXPECT_NEAR(plane.getWorldDistance({50, 400, 9}), -100, 1e-9);
}
