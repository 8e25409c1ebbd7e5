#pragma once
// The two geometric value types of the world: Vector3 (x across, y up, z the
// direction a heading of 0 faces) and Matrix3 (row-major, applied to column
// vectors). They have the rendering library's single-precision layouts and
// are handed to its calls as they are.
//
// Headings turn about y (0 faces +z, growing toward +x); a positive pitch
// turns the forward direction down. An orientation is H(heading) x P(pitch);
// its third column is the forward direction.

#include "platform/Types.h"
#include "services/Vector3.h"
#include "sr/srMath.h"

inline constexpr float TWO_PI = 6.2831855f;
inline constexpr float RADIANS_TO_DEGREES = 57.295784f;
inline constexpr float DEGREES_TO_RADIANS = 0.017453292f;

// Bytes of the stored forms: little-endian 32-bit floats in member order.
inline constexpr UINT32 VECTOR3_STORED_SIZE = 12;
inline constexpr UINT32 MATRIX3_STORED_SIZE = 36;


Vector3& Vector3Add(Vector3& dst, const Vector3& a, const Vector3& b);
Vector3& Vector3Subtract(Vector3& dst, const Vector3& a, const Vector3& b);
Vector3& Vector3Scale(Vector3& dst, const Vector3& src, double dScale);
// The caller passes a non-zero divisor.
Vector3& Vector3Divide(Vector3& dst, const Vector3& src, double dDivisor);
float Vector3Dot(const Vector3& a, const Vector3& b);
// All three components are finite numbers: the test of every position or
// direction read from a file.
bool Vector3IsFinite(const Vector3& v);
// Replaces v by its projection on the axis; false (v unchanged) when the
// axis is too short to project on.
bool Vector3ProjectOnto(Vector3& v, const Vector3& axis);

struct Matrix3 : srMatrix3T<float>
{
    Matrix3() = default;
    Matrix3(const srMatrix3T<float>& m) : srMatrix3T<float>(m) {}

    Matrix3& SetIdentity();
    Matrix3& FromRows(const Vector3& r0, const Vector3& r1, const Vector3& r2);
    // this = this x m; m may be this matrix.
    Matrix3& Multiply(const Matrix3& m);
    // this = this x H(angle); an angle of exactly 0 changes nothing.
    Matrix3& RotateY(double dAngle);
    // this = this x P(angle); an angle of exactly 0 changes nothing.
    Matrix3& RotateX(double dAngle);
    // this = this x H with the heading given by its sine and cosine.
    Matrix3& Rotate(float flSin, float flCos);
    // this = this x Z, Z the turn about the z axis with that sine and cosine:
    // rows (cos, -sin, 0), (sin, cos, 0), (0, 0, 1).
    Matrix3& RotateZ(float flSin, float flCos);
    // this = this x R, R the turn about the axis (unit length expected, not
    // normalised) by the angle of that sine and cosine.
    Matrix3& FromAxisAngle(double dSin, double dCos, const Vector3& axis);
    Vector3& Transform(Vector3& dst, const Vector3& src) const;
};

static_assert(sizeof(Matrix3) == 36, "Matrix3 is nine floats");

// point += distance x (sin h cos p, -sin p, cos h cos p), a zero angle
// contributing exactly cos 1 and sin 0.
void MovePointAlongHeading(float flDistance, Vector3& point, float flHeading, float flPitch);

// Stored forms, field by field.
Vector3 ReadStoredVector3(const UINT8* pBytes);
void WriteStoredVector3(UINT8* pBytes, const Vector3& v);
Matrix3 ReadStoredMatrix3(const UINT8* pBytes);
void WriteStoredMatrix3(UINT8* pBytes, const Matrix3& m);
