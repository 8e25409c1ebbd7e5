#pragma once
// Three floats, the second of them the height.

#include "platform/Types.h"
#include "sr/srMath.h"

struct Vector3 : srVector3T<float>
{
    Vector3() = default;
    constexpr Vector3(float vx, float vy, float vz) : srVector3T<float>(vx, vy, vz) {}
    constexpr Vector3(const srVector3T<float>& v) : srVector3T<float>(v) {}

    Vector3& Set(double dX, double dY, double dZ);
    Vector3& Clear();
    float Length() const;
    float LengthSquared() const;
};

static_assert(sizeof(Vector3) == 12, "Vector3 is three floats");

Vector3& Vector3Add(Vector3& dst, const Vector3& a, const Vector3& b);
Vector3& Vector3Subtract(Vector3& dst, const Vector3& a, const Vector3& b);
Vector3& Vector3Scale(Vector3& dst, const Vector3& src, double dScale);
float Vector3Dot(const Vector3& a, const Vector3& b);
