// Vectors and matrices: the axis and angle conventions every caller relies
// on, the degenerate cases, and the stored forms.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "world/Vector3.h"

namespace
{
constexpr float HALF_PI = 1.5707964f;

// The vector (3, 0, 4) has length 5, so a new length of 10 doubles each component. A zero vector
// has no direction to scale and must come back as zero, not as NaN from a division by zero.
TEST(Vector3Test, SetLengthScalesAndLeavesZeroAlone)
{
    Vector3 v(3.0f, 0.0f, 4.0f);
    v.SetLength(10.0);
    EXPECT_FLOAT_EQ(v.x, 6.0f);
    EXPECT_FLOAT_EQ(v.y, 0.0f);
    EXPECT_FLOAT_EQ(v.z, 8.0f);
    Vector3 zero(0.0f, 0.0f, 0.0f);
    zero.SetLength(10.0);
    EXPECT_EQ(zero, Vector3(0.0f, 0.0f, 0.0f));
}

// On success v becomes its projection: (1, 2, 3) on (0, 2, 0) gives dot 4 over squared length 4,
// so one times the axis. On refusal the function returns false and v keeps its old value.
TEST(Vector3Test, ProjectOntoRefusesAnAxisTooShort)
{
    struct Case
    {
        Vector3 axis;
        bool fProjected;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, false},
        {{0.0003f, 0.0f, 0.0f}, false}, // squared 9e-8
        {{0.0f, 2.0f, 0.0f}, true},
    };
    for (const Case& c : cases)
    {
        Vector3 v(1.0f, 2.0f, 3.0f);
        EXPECT_EQ(Vector3ProjectOnto(v, c.axis), c.fProjected);
        if (c.fProjected)
            EXPECT_EQ(v, Vector3(0.0f, 2.0f, 0.0f));
        else
            EXPECT_EQ(v, Vector3(1.0f, 2.0f, 3.0f));
    }
}

TEST(Vector3Test, SetRawKeepsTheBitPatterns)
{
    Vector3 v;
    v.SetRaw(0x7FC00001u, 0x80000000u, 0x3F800000u);
    // The bits are compared as integers because float comparison can't do it: the first pattern is
    // a NaN, which never equals itself, and the second is -0.0, which equals +0.0.
    UINT32 bits[3];
    std::memcpy(bits, &v, sizeof(bits));
    EXPECT_EQ(bits[0], 0x7FC00001u);
    EXPECT_EQ(bits[1], 0x80000000u);
    EXPECT_EQ(bits[2], 0x3F800000u);
}

// Destination and source are the same object here. The steps build on each other: the sum (2, 4,
// 6) less one is (1, 3, 5), half of that is (0.5, 1.5, 2.5), and the dot product is 1 + 5 = 6.
TEST(Vector3Test, FreeFunctionsMayWriteIntoASource)
{
    Vector3 a(1.0f, 2.0f, 3.0f);
    Vector3Add(a, a, a);
    EXPECT_EQ(a, Vector3(2.0f, 4.0f, 6.0f));
    Vector3Subtract(a, a, Vector3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(a, Vector3(1.0f, 3.0f, 5.0f));
    Vector3Divide(a, a, 2.0);
    EXPECT_EQ(a, Vector3(0.5f, 1.5f, 2.5f));
    EXPECT_FLOAT_EQ(Vector3Dot(a, Vector3(2.0f, 0.0f, 2.0f)), 6.0f);
}

// Angles are in radians, and the expected vector is the displacement from the start point, not the
// final position.
struct MoveCase
{
    float flHeading;
    float flPitch;
    Vector3 expected;
};

TEST(Vector3Test, MovePointAlongHeadingFollowsTheAxisConventions)
{
    const MoveCase cases[] = {
        {0.0f, 0.0f, {0.0f, 0.0f, 10.0f}},
        {HALF_PI, 0.0f, {10.0f, 0.0f, 0.0f}},
        {0.0f, HALF_PI, {0.0f, -10.0f, 0.0f}}, // a positive pitch looks down
        {2 * HALF_PI, 0.0f, {0.0f, 0.0f, -10.0f}},
    };
    for (const MoveCase& c : cases)
    {
        Vector3 point(1.0f, 2.0f, 3.0f);
        MovePointAlongHeading(10.0f, point, c.flHeading, c.flPitch);
        // A tolerance is needed because HALF_PI is rounded to float, so its cosine is tiny but not
        // zero.
        EXPECT_NEAR(point.x, 1.0f + c.expected.x, 1e-5f);
        EXPECT_NEAR(point.y, 2.0f + c.expected.y, 1e-5f);
        EXPECT_NEAR(point.z, 3.0f + c.expected.z, 1e-5f);
    }
}

// With both angles zero, the sine is exactly 0 and the cosine exactly 1, so x and y must not
// change by even one bit. Hence the exact comparisons in place of a tolerance.
TEST(Vector3Test, ZeroAnglesMoveExactly)
{
    Vector3 point(0.1f, 0.2f, 0.3f);
    MovePointAlongHeading(0.7f, point, 0.0f, 0.0f);
    EXPECT_EQ(point.x, 0.1f);
    EXPECT_EQ(point.y, 0.2f);
    EXPECT_EQ(point.z, 0.3f + 0.7f);
}

TEST(Vector3Test, RotateYTurnsTheForwardAxisTowardPlusX)
{
    // (0, 0, r) turned by a quarter turn lies on +x; the height stays.
    const float a = 0.7853981f;
    Vector3 probe(0.0f, 5.0f, 2.0f);
    probe.RotateY(std::sin(a), std::cos(a));
    EXPECT_FLOAT_EQ(probe.x, 2.0f * std::sin(a));
    EXPECT_FLOAT_EQ(probe.y, 5.0f);
    EXPECT_FLOAT_EQ(probe.z, 2.0f * std::cos(a));
    Vector3 side(1.0f, 0.0f, 0.0f);
    side.RotateY(1.0f, 0.0f);
    EXPECT_FLOAT_EQ(side.x, 0.0f);
    EXPECT_FLOAT_EQ(side.z, -1.0f) << "x' = cos x + sin z, z' = cos z - sin x";
}

TEST(Vector3Test, IsZeroOnlyForThreeZeros)
{
    EXPECT_TRUE(Vector3(0.0f, -0.0f, 0.0f).IsZero());
    // The value 1e-30f guards against a test by squared length: its square underflows to zero in
    // float, though the vector is not zero.
    for (const Vector3& v : {Vector3(1e-30f, 0, 0), Vector3(0, -1, 0), Vector3(0, 0, 7)})
        EXPECT_FALSE(v.IsZero()) << v.x << "," << v.y << "," << v.z;
}

// The matrix is not symmetric, so swapping rows and columns or the order of a product changes the
// results.
Matrix3 Sample()
{
    Matrix3 m;
    m.FromRows({1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}, {7.0f, 8.0f, 10.0f});
    return m;
}

// The argument is the matrix being overwritten, so the product must not read entries it has
// already replaced. The first entry is 1*1 + 2*4 + 3*7 = 30.
TEST(Matrix3Test, MultiplyByItselfGivesTheSquare)
{
    Matrix3 m = Sample();
    m.Multiply(m);
    const float expected[3][3] = {{30, 36, 45}, {66, 81, 102}, {109, 134, 169}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_FLOAT_EQ(m.m[i][j], expected[i][j]) << i << "," << j;
}

TEST(Matrix3Test, ZeroRotationsLeaveTheMatrixBitForBit)
{
    Matrix3 m = Sample();
    m.RotateY(0.0);
    m.RotateX(0.0);
    const Matrix3 original = Sample();
    EXPECT_EQ(std::memcmp(&m, &original, sizeof(Matrix3)), 0);
}

TEST(Matrix3Test, FromAxisAngleMultipliesOnTheRight)
{
    constexpr double QUARTER = 1.5707963267948966;
    const Vector3 yAxis{0, 1, 0};
    Matrix3 m;
    m.SetIdentity();
    m.FromAxisAngle(std::sin(QUARTER), std::cos(QUARTER), yAxis);
    // A quarter turn about y takes +z to +x.
    Vector3 out;
    m.Transform(out, Vector3{0, 0, 1});
    EXPECT_NEAR(out.x, 1.0f, 1e-6f);
    EXPECT_NEAR(out.z, 0.0f, 1e-6f);
    // On a matrix that is not the identity the rotation comes second.
    Matrix3 twice;
    // Two quarter turns about y make a half turn, which takes +z to -z.
    twice.SetIdentity();
    twice.FromAxisAngle(std::sin(QUARTER), std::cos(QUARTER), yAxis);
    twice.FromAxisAngle(std::sin(QUARTER), std::cos(QUARTER), yAxis);
    twice.Transform(out, Vector3{0, 0, 1});
    EXPECT_NEAR(out.z, -1.0f, 1e-6f);
    Matrix3 tilted = m;
    tilted.FromAxisAngle(std::sin(QUARTER), std::cos(QUARTER), Vector3{1, 0, 0});
    // m x Rx: Rx takes +y to +z first, then the turn about y takes it to +x.
    tilted.Transform(out, Vector3{0, 1, 0});
    EXPECT_NEAR(out.x, 1.0f, 1e-6f);
}

TEST(Matrix3Test, FromAxisAngleTakesTheAxisAsGiven)
{
    // The diagonal keeps the axis' own square: an axis of length 2 about
    // x gives 4 where a unit axis gives 1.
    Matrix3 m;
    m.SetIdentity();
    // With sine and cosine both 0, the diagonal entry for x is the axis component squared, 2 * 2 =
    // 4, and the one for y is 0. Callers must therefore normalise the axis themselves if they want
    // a pure rotation.
    m.FromAxisAngle(0.0, 0.0, Vector3{2, 0, 0});
    EXPECT_FLOAT_EQ(m.m[0][0], 4.0f);
    EXPECT_FLOAT_EQ(m.m[1][1], 0.0f);
}

TEST(Matrix3Test, RotateZSwingsTheUpAxisTowardMinusX)
{
    // The sky's bodies: M (0, r, 0) = (-r sin t, r cos t, 0) for M = I x Z.
    const float t = 0.6981317f; // 40 degrees
    Matrix3 m;
    m.SetIdentity();
    m.RotateZ(std::sin(t), std::cos(t));
    Vector3 up;
    m.Transform(up, Vector3(0.0f, 100.0f, 0.0f));
    EXPECT_FLOAT_EQ(up.x, -100.0f * std::sin(t));
    EXPECT_FLOAT_EQ(up.y, 100.0f * std::cos(t));
    EXPECT_FLOAT_EQ(up.z, 0.0f);
    // On the right of another matrix: this x Z.
    Matrix3 n = Sample();
    // With sine 1 and cosine 0, the first row (1, 2, 3) becomes (2, -1, 3): column 0 takes the old
    // column 1, column 1 the negated old column 0. Column 2 is untouched, so the 10 stays.
    n.RotateZ(1.0f, 0.0f);
    EXPECT_FLOAT_EQ(n.m[0][0], 2.0f);
    EXPECT_FLOAT_EQ(n.m[0][1], -1.0f);
    EXPECT_FLOAT_EQ(n.m[2][2], 10.0f);
}

TEST(Matrix3Test, HeadingThenPitchHasTheForwardDirectionAsThirdColumn)
{
    const float h = 0.7f, p = 0.3f;
    Matrix3 m;
    // The call order matters: heading first and pitch second gives the product Y x X, so pitch
    // acts on a vector before heading does. The forward y is -sin(p), in line with a positive
    // pitch looking down.
    m.SetIdentity().RotateY(h).RotateX(p);
    Vector3 forward;
    m.Transform(forward, Vector3(0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(forward.x, std::sin(h) * std::cos(p), 1e-6f);
    EXPECT_NEAR(forward.y, -std::sin(p), 1e-6f);
    EXPECT_NEAR(forward.z, std::cos(h) * std::cos(p), 1e-6f);
    Matrix3 bySinCos;
    bySinCos.SetIdentity().Rotate(std::sin(h), std::cos(h));
    Matrix3 byAngle;
    byAngle.SetIdentity().RotateY(h);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_FLOAT_EQ(bySinCos.m[i][j], byAngle.m[i][j]);
}

// The rows give 1 - 3, 4 - 6 and 7 - 10. If x were stored before the other rows were computed, the
// second row would use -2 in place of 1 and come out as -14.
TEST(Matrix3Test, TransformMayWriteIntoItsSource)
{
    Matrix3 m = Sample();
    Vector3 v(1.0f, 0.0f, -1.0f);
    m.Transform(v, v);
    EXPECT_EQ(v, Vector3(-2.0f, -2.0f, -3.0f));
}

TEST(StoredFormTest, VectorsAndMatricesAreLittleEndianFloatsInMemberOrder)
{
    UINT8 bytes[MATRIX3_STORED_SIZE] = {};
    WriteStoredVector3(bytes, Vector3(1.0f, -2.0f, 0.5f));
    const UINT8 expected[12] = {0, 0, 0x80, 0x3F, 0, 0, 0, 0xC0, 0, 0, 0, 0x3F};
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof(expected)), 0);
    EXPECT_EQ(ReadStoredVector3(bytes), Vector3(1.0f, -2.0f, 0.5f));

    const Matrix3 m = Sample();
    WriteStoredMatrix3(bytes, m);
    // Rows are stored one after another, so row 1, column 2 is float 1 * 3 + 2 = 5 and starts at
    // byte 20. Its low byte comes first and its high byte, 0x40, last.
    EXPECT_EQ(bytes[4 * 5], 0x00); // row 1, column 2: 6.0f = 0x40C00000
    EXPECT_EQ(bytes[4 * 5 + 3], 0x40);
    const Matrix3 back = ReadStoredMatrix3(bytes);
    EXPECT_EQ(std::memcmp(&back, &m, sizeof(Matrix3)), 0);
}
} // namespace
