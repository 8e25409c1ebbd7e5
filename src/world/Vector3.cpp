/*
 * Float vector and 3x3 matrix arithmetic built on the srVector3T and srMatrix3T templates, with
 * little-endian storage for both. Vectors are treated as columns to the right of the matrix. The
 * matrix rotation methods build a turn and multiply it onto the right of the current matrix, so
 * the turn added last acts on a vector first and the order of calls matters. Most operations
 * return the object they changed, so that calls can be chained.
 */
#include "world/Vector3.h"

#include <cmath>

#include "platform/LittleEndian.h"

namespace
{
// Below this squared length an axis is too short to project on.
constexpr float MIN_PROJECTION_AXIS_SQUARED = 1e-7f;
constexpr UINT32 FLOAT_SIZE = 4;

// Takes the z axis (0,0,1) to (sin, 0, cos), the same turn as Vector3::RotateY.
Matrix3 HeadingRotation(float flSin, float flCos)
{
    return srMatrix3T<float>::rows({flCos, 0, flSin}, {0, 1, 0}, {-flSin, 0, flCos});
}

// Takes the z axis to (0, -sin, cos), so a positive pitch tips it towards negative y.
Matrix3 PitchRotation(float flSin, float flCos)
{
    return srMatrix3T<float>::rows({1, 0, 0}, {0, flCos, -flSin}, {0, flSin, flCos});
}
} // namespace

Vector3::Vector3(const srVector3T<double>& v)
    : srVector3T<float>(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z))
{
}

// Takes the bit patterns of floats, not numeric values: 0x3F800000 becomes 1.0.
Vector3& Vector3::SetRaw(UINT32 uiX, UINT32 uiY, UINT32 uiZ)
{
    x = std::bit_cast<float>(uiX);
    y = std::bit_cast<float>(uiY);
    z = std::bit_cast<float>(uiZ);
    return *this;
}

Vector3& Vector3::Set(double dX, double dY, double dZ)
{
    x = static_cast<float>(dX);
    y = static_cast<float>(dY);
    z = static_cast<float>(dZ);
    return *this;
}

Vector3& Vector3::Clear()
{
    x = y = z = 0.0f;
    return *this;
}

// An exact test without tolerance; negative zero counts as zero, a tiny component does not.
bool Vector3::IsZero() const
{
    return x == 0.0f && y == 0.0f && z == 0.0f;
}

Vector3& Vector3::RotateY(float flSin, float flCos)
{
    // Held in a local because the z line still needs the old x.
    const float flX = flCos * x + flSin * z;
    z = flCos * z - flSin * x;
    x = flX;
    return *this;
}

Vector3& Vector3::AddInPlace(const Vector3& v)
{
    x += v.x;
    y += v.y;
    z += v.z;
    return *this;
}

Vector3& Vector3::SubtractInPlace(const Vector3& v)
{
    x -= v.x;
    y -= v.y;
    z -= v.z;
    return *this;
}

float Vector3::Length() const
{
    return std::sqrt(LengthSquared());
}

float Vector3::LengthSquared() const
{
    return x * x + y * y + z * z;
}

Vector3& Vector3::SetLength(double dLength)
{
    const float flSquared = LengthSquared();
    // A zero vector has no direction to stretch and stays zero, whatever length was asked for.
    // Otherwise (3,0,4) set to 10 has squared length 25 and scale 2, giving (6,0,8). A negative
    // length reverses the vector.
    if (flSquared != 0.0f)
    {
        const double dScale = dLength / std::sqrt(static_cast<double>(flSquared));
        x = static_cast<float>(x * dScale);
        y = static_cast<float>(y * dScale);
        z = static_cast<float>(z * dScale);
    }
    return *this;
}

srVector3T<double> Vector3::ToDouble() const
{
    return {x, y, z};
}

Vector3& Vector3Add(Vector3& dst, const Vector3& a, const Vector3& b)
{
    // The result is complete before it is assigned, so dst may be a or b.
    dst = Vector3(a.x + b.x, a.y + b.y, a.z + b.z);
    return dst;
}

Vector3& Vector3Subtract(Vector3& dst, const Vector3& a, const Vector3& b)
{
    dst = Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
    return dst;
}

Vector3& Vector3Scale(Vector3& dst, const Vector3& src, double dScale)
{
    // The products are computed before Set stores any of them, so dst may be src, as Segment::Set
    // relies on.
    return dst.Set(src.x * dScale, src.y * dScale, src.z * dScale);
}

Vector3& Vector3Divide(Vector3& dst, const Vector3& src, double dDivisor)
{
    // The divisor must not be zero; there is no check here.
    return Vector3Scale(dst, src, 1.0 / dDivisor);
}

bool Vector3IsFinite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float Vector3Dot(const Vector3& a, const Vector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

bool Vector3ProjectOnto(Vector3& v, const Vector3& axis)
{
    const float flAxisSquared = Vector3Dot(axis, axis);
    // Written as a negated comparison so that a NaN axis is rejected too. On false v keeps its
    // value.
    if (!(flAxisSquared > MIN_PROJECTION_AXIS_SQUARED))
        return false;
    // Dividing by the squared length means the axis need not be a unit vector: (2,3,0) onto
    // (0,2,0) gives 6 / 4 = 1.5 and the result (0,3,0).
    Vector3Scale(v, axis, Vector3Dot(v, axis) / flAxisSquared);
    return true;
}

Matrix3& Matrix3::SetIdentity()
{
    setIdentity();
    return *this;
}

Matrix3& Matrix3::FromRows(const Vector3& r0, const Vector3& r1, const Vector3& r2)
{
    *this = srMatrix3T<float>::rows(r0, r1, r2);
    return *this;
}

Matrix3& Matrix3::Multiply(const Matrix3& m)
{
    // The whole product is formed before the assignment, since each result element needs the old
    // values; m may therefore be this same matrix.
    const srMatrix3T<float> product = static_cast<const srMatrix3T<float>&>(*this) * m;
    *this = product;
    return *this;
}

Matrix3& Matrix3::RotateY(double dAngle)
{
    // Angles are in radians. A zero angle returns early, leaving the elements exactly as they
    // were.
    if (dAngle == 0.0)
        return *this;
    return Rotate(static_cast<float>(std::sin(dAngle)), static_cast<float>(std::cos(dAngle)));
}

Matrix3& Matrix3::RotateX(double dAngle)
{
    if (dAngle == 0.0)
        return *this;
    return Multiply(
        PitchRotation(static_cast<float>(std::sin(dAngle)), static_cast<float>(std::cos(dAngle))));
}

// The same turn as RotateY, for callers that already have the sine and cosine.
Matrix3& Matrix3::Rotate(float flSin, float flCos)
{
    return Multiply(HeadingRotation(flSin, flCos));
}

// Takes the x axis to (cos, sin, 0).
Matrix3& Matrix3::RotateZ(float flSin, float flCos)
{
    Matrix3 turn;
    turn.FromRows({flCos, -flSin, 0.0f}, {flSin, flCos, 0.0f}, {0.0f, 0.0f, 1.0f});
    return Multiply(turn);
}

// s and c are the sine and cosine of the angle, and the axis must have unit length or the result
// is not a pure rotation. For the axis (0,1,0) the rows come to (c,0,s), (0,1,0), (-s,0,c), which
// matches HeadingRotation.
Matrix3& Matrix3::FromAxisAngle(double s, double c, const Vector3& axis)
{
    const double x = axis.x, y = axis.y, z = axis.z;
    const double t = 1.0 - c;
    Matrix3 r;
    r.FromRows(
        {float(x * x + (1 - x * x) * c), float(t * x * y - z * s), float(t * x * z + y * s)},
        {float(t * x * y + z * s), float(y * y + (1 - y * y) * c), float(t * y * z - x * s)},
        {float(t * x * z - y * s), float(t * y * z + x * s), float(z * z + (1 - z * z) * c)});
    return Multiply(r);
}

Vector3& Matrix3::Transform(Vector3& dst, const Vector3& src) const
{
    const Vector3 source = src; // dst may be src
    dst = static_cast<const srMatrix3T<float>&>(*this) * source;
    return dst;
}

void MovePointAlongHeading(float flDistance, Vector3& point, float flHeading, float flPitch)
{
    Matrix3 m;
    m.SetIdentity();
    // Heading goes in before pitch, so the step is pitched first and then swung about y. The step
    // comes to distance * (sin h * cos p, -sin p, cos h * cos p); swapping the calls would pitch
    // about the fixed x axis after the heading turn.
    if (flHeading != 0.0f)
        m.RotateY(flHeading);
    if (flPitch != 0.0f)
        m.RotateX(flPitch);
    Vector3 step;
    m.Transform(step, Vector3(0.0f, 0.0f, flDistance));
    point.AddInPlace(step);
}

// Reads 12 bytes in the order x, y, z.
Vector3 ReadStoredVector3(const UINT8* pBytes)
{
    return {GetLEFloat(pBytes), GetLEFloat(pBytes + FLOAT_SIZE),
            GetLEFloat(pBytes + 2 * FLOAT_SIZE)};
}

void WriteStoredVector3(UINT8* pBytes, const Vector3& v)
{
    PutLEFloat(pBytes, v.x);
    PutLEFloat(pBytes + FLOAT_SIZE, v.y);
    PutLEFloat(pBytes + 2 * FLOAT_SIZE, v.z);
}

Matrix3 ReadStoredMatrix3(const UINT8* pBytes)
{
    Matrix3 m;
    // Nine floats in 36 bytes with j running fastest: m[1][2] is at byte (1 * 3 + 2) * 4 = 20.
    // WriteStoredMatrix3 uses the same layout and the two must change together.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m.m[i][j] = GetLEFloat(pBytes + (i * 3 + j) * FLOAT_SIZE);
    return m;
}

void WriteStoredMatrix3(UINT8* pBytes, const Matrix3& m)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            PutLEFloat(pBytes + (i * 3 + j) * FLOAT_SIZE, m.m[i][j]);
}
