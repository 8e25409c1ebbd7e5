#pragma once
// Vector and matrix value types of the library. srVector3T<float> is three
// floats x, y, z; srMatrix3T<float> is nine floats, row-major, applied to column
// vectors (component i of M.v is row i . v). The game's own Vector3 and Matrix3
// share these layouts and are handed over as they are.
//
// Axes: x to the right, y up, z forward (the direction a camera with no rotation
// looks along).

#include "sr/srTypes.h"

#include <cmath>

template <class T> struct srVector3T
{
    T x, y, z;

    srVector3T() = default; // not initialised, like the game's vectors
    constexpr srVector3T(T vx, T vy, T vz) : x(vx), y(vy), z(vz) {}
    template <class U>
    constexpr explicit srVector3T(const srVector3T<U>& v)
        : x(static_cast<T>(v.x)), y(static_cast<T>(v.y)), z(static_cast<T>(v.z))
    {
    }

    void set(T vx, T vy, T vz)
    {
        x = vx;
        y = vy;
        z = vz;
    }
    T& operator[](int i) { return (&x)[i]; }
    const T& operator[](int i) const { return (&x)[i]; }

    srVector3T operator+(const srVector3T& v) const { return {x + v.x, y + v.y, z + v.z}; }
    srVector3T operator-(const srVector3T& v) const { return {x - v.x, y - v.y, z - v.z}; }
    srVector3T operator*(T s) const { return {x * s, y * s, z * s}; }
    srVector3T& operator+=(const srVector3T& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    srVector3T& operator-=(const srVector3T& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    bool operator==(const srVector3T& v) const { return x == v.x && y == v.y && z == v.z; }

    T dot(const srVector3T& v) const { return x * v.x + y * v.y + z * v.z; }
    srVector3T cross(const srVector3T& v) const
    {
        return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
    }
    T lengthSquared() const { return dot(*this); }
    T length() const { return static_cast<T>(std::sqrt(lengthSquared())); }
};

template <class T> struct srVector4T
{
    T x, y, z, w;

    srVector4T() = default;
    constexpr srVector4T(T vx, T vy, T vz, T vw) : x(vx), y(vy), z(vz), w(vw) {}
    void set(T vx, T vy, T vz, T vw)
    {
        x = vx;
        y = vy;
        z = vz;
        w = vw;
    }
    T& operator[](int i) { return (&x)[i]; }
    const T& operator[](int i) const { return (&x)[i]; }
    bool operator==(const srVector4T& v) const
    {
        return x == v.x && y == v.y && z == v.z && w == v.w;
    }
};

template <class T> struct srMatrix3T
{
    T m[3][3];

    srMatrix3T() = default;

    static srMatrix3T identity()
    {
        srMatrix3T r;
        r.setIdentity();
        return r;
    }
    template <class U> static srMatrix3T from(const srMatrix3T<U>& o)
    {
        srMatrix3T r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r.m[i][j] = static_cast<T>(o.m[i][j]);
        return r;
    }
    // Rotations by an angle in radians; rotX turns +z toward -y for a positive
    // angle (a pitch down), rotY turns +z toward +x (a heading to the right).
    static srMatrix3T rotX(double a)
    {
        T c = static_cast<T>(std::cos(a)), s = static_cast<T>(std::sin(a));
        return rows({1, 0, 0}, {0, c, -s}, {0, s, c});
    }
    static srMatrix3T rotY(double a)
    {
        T c = static_cast<T>(std::cos(a)), s = static_cast<T>(std::sin(a));
        return rows({c, 0, s}, {0, 1, 0}, {-s, 0, c});
    }
    static srMatrix3T rotZ(double a)
    {
        T c = static_cast<T>(std::cos(a)), s = static_cast<T>(std::sin(a));
        return rows({c, -s, 0}, {s, c, 0}, {0, 0, 1});
    }
    static srMatrix3T rows(const srVector3T<T>& r0, const srVector3T<T>& r1,
                           const srVector3T<T>& r2)
    {
        srMatrix3T r;
        for (int j = 0; j < 3; ++j)
        {
            r.m[0][j] = r0[j];
            r.m[1][j] = r1[j];
            r.m[2][j] = r2[j];
        }
        return r;
    }

    void setIdentity()
    {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m[i][j] = i == j ? T(1) : T(0);
    }
    bool isIdentity() const
    {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                if (m[i][j] != (i == j ? T(1) : T(0)))
                    return false;
        return true;
    }
    srVector3T<T> column(int j) const { return {m[0][j], m[1][j], m[2][j]}; }
    srVector3T<T> row(int i) const { return {m[i][0], m[i][1], m[i][2]}; }

    srMatrix3T operator*(const srMatrix3T& b) const
    {
        srMatrix3T r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r.m[i][j] = m[i][0] * b.m[0][j] + m[i][1] * b.m[1][j] + m[i][2] * b.m[2][j];
        return r;
    }
    srVector3T<T> operator*(const srVector3T<T>& v) const
    {
        return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
                m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
    }
    srMatrix3T transposed() const
    {
        srMatrix3T r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r.m[i][j] = m[j][i];
        return r;
    }
    T determinant() const
    {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    }
};

static_assert(sizeof(srVector3T<float>) == 12, "srVector3T<float> is three floats");
static_assert(sizeof(srMatrix3T<float>) == 36, "srMatrix3T<float> is nine floats");

using srVertLoc = srVector3T<float>;

// A texture coordinate pair.
struct srMap
{
    float u, v;
};

// The three vertex indexes of a triangle, in winding order.
struct srPolyVertex
{
    INT32 v[3];
};

// The three texture-coordinate (srMap) indexes of a triangle's corners.
struct srPolyUVIndex
{
    INT32 uv[3];
};

// A triangle's plane: unit normal (a, b, c) and distance d, a.x + b.y + c.z + d = 0.
struct srPolyEqtns
{
    float a, b, c, d;
};

static_assert(sizeof(srMap) == 8 && sizeof(srPolyVertex) == 12 && sizeof(srPolyUVIndex) == 12 &&
                  sizeof(srPolyEqtns) == 16,
              "mesh records are stored as they are");
