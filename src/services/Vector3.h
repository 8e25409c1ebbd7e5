#pragma once
// A point or direction of the world: x across, y up, z the direction a
// heading of 0 faces, in the rendering library's single-precision layout.
// Every subsystem hands points over in it; the world geometry owns its
// arithmetic (src/world/Vector3.cpp), so lower subsystems use the fields only.

#include "sr/srMath.h"

struct Vector3 : srVector3T<float>
{
    // Not initialised, so that arrays of vectors cost nothing to make.
    Vector3() = default;
    constexpr Vector3(float vx, float vy, float vz) : srVector3T<float>(vx, vy, vz) {}
    constexpr Vector3(const srVector3T<float>& v) : srVector3T<float>(v) {}
    // A scene-node location: each component rounded to float.
    explicit Vector3(const srVector3T<double>& v);

    // The three 32-bit patterns stored bit for bit.
    Vector3& SetRaw(UINT32 uiX, UINT32 uiY, UINT32 uiZ);
    Vector3& Set(double dX, double dY, double dZ);
    Vector3& Clear();
    Vector3& AddInPlace(const Vector3& v);
    Vector3& SubtractInPlace(const Vector3& v);
    float Length() const;
    float LengthSquared() const;
    // Scales to the length; a zero vector stays zero.
    Vector3& SetLength(double dLength);
    // The widened form for scene-node locations.
    srVector3T<double> ToDouble() const;
    // True when all three coordinates are 0.
    bool IsZero() const;
    // Turned about the vertical axis by the angle of that sine and cosine:
    // x' = cos x + sin z, z' = cos z - sin x.
    Vector3& RotateY(float flSin, float flCos);
};

static_assert(sizeof(Vector3) == 12, "Vector3 is three floats");
