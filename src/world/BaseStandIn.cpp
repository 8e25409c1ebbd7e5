// Vectors, bit arrays and the projected triangle test, until the octree's
// own base lands beside them.
#include <cmath>

#include "world/BitArray.h"
#include "world/OctNode.h"
#include "world/Vector3.h"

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
float Vector3::Length() const
{
    return std::sqrt(LengthSquared());
}
float Vector3::LengthSquared() const
{
    return x * x + y * y + z * z;
}
Vector3& Vector3Add(Vector3& dst, const Vector3& a, const Vector3& b)
{
    dst.x = a.x + b.x;
    dst.y = a.y + b.y;
    dst.z = a.z + b.z;
    return dst;
}
Vector3& Vector3Subtract(Vector3& dst, const Vector3& a, const Vector3& b)
{
    dst.x = a.x - b.x;
    dst.y = a.y - b.y;
    dst.z = a.z - b.z;
    return dst;
}
Vector3& Vector3Scale(Vector3& dst, const Vector3& src, double dScale)
{
    dst.x = static_cast<float>(src.x * dScale);
    dst.y = static_cast<float>(src.y * dScale);
    dst.z = static_cast<float>(src.z * dScale);
    return dst;
}
float Vector3Dot(const Vector3& a, const Vector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// One word beyond the whole words is allotted, so the index of bit uiNumBits itself stays in
// range: 64 bits give 3 words.
BitArray::BitArray(UINT32 uiNumBits) : m_words(uiNumBits / 32 + 1, 0), ulNumBits(uiNumBits) {}
bool BitArray::TestAndSet(UINT32 uiBit)
{
    if (uiBit > ulNumBits)
        return false;
    UINT32& word = m_words[uiBit / 32];
    UINT32 mask = 1u << (uiBit % 32);
    bool fWasSet = (word & mask) != 0;
    word |= mask;
    return fWasSet;
}
bool BitArray::Test(UINT32 uiBit) const
{
    return uiBit <= ulNumBits && (m_words[uiBit / 32] & (1u << (uiBit % 32))) != 0;
}
void BitArray::ClearAll()
{
    for (UINT32& word : m_words)
        word = 0;
}

// Drops axis iAxis and applies the even-odd rule in the remaining plane: each edge crossed beyond
// p along w flips the answer. With iAxis 2, corners (0,0), (4,0), (0,4) and p at (1,1), the
// slanted edge crosses at 3 > 1 and flips to inside, while the edge on x = 0 does not count.
bool PointInTriangleProjected(const Vector3* t, INT32 iAxis, const Vector3& p)
{
    int u = (iAxis + 2) % 3;
    int w = (iAxis + 1) % 3;
    bool fInside = false;
    for (int k = 0; k < 3; ++k)
    {
        const Vector3& s = t[k];
        const Vector3& e = t[(k + 1) % 3];
        // The span is half open, so a corner shared by two edges is not counted twice. An edge
        // with equal u at both ends never spans, which keeps the division below from having a zero
        // divisor.
        bool fSpans = (p[u] >= s[u] && p[u] < e[u]) || (p[u] >= e[u] && p[u] < s[u]);
        if (fSpans && s[w] + (e[w] - s[w]) * (p[u] - s[u]) / (e[u] - s[u]) > p[w])
            fInside = !fInside;
    }
    return fInside;
}
GameData* gpGameData = nullptr;
