/*
 * Moves a walk along a list of points and turns the place reached into a location, rotation and
 * scale. A path is filled from a file record or point by point; PathAIStep then measures the time
 * since uiLastUpdate and advances it, and PathAIGetPoint or one of the apply functions reads the
 * result. The walk's state is shared by all of these: in distance mode iSegment and flFraction
 * give the place, otherwise flPosition does. PathAINextPoint is a second, untimed way through the
 * points and uses iSegment as its counter. Missile records pass through the same entry points and
 * are told apart by ubType.
 */
#include "objects/PathAI.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "objects/Missile.h"
#include "objects/Placement.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/LittleEndian.h"
#include "sr/srAssert.h"
#include "sr/srNode.h"

namespace
{
// Below this 1 - cos of the angle between two rotations they are blended
// linearly (the sine of the angle is too small to divide by).
constexpr float SLERP_EPSILON = 1.1920929e-7f;
// Makes an index position move on slightly before the halfway mark: 2.45 becomes 2.55 and rounds
// to 3, while 2.35 becomes 2.45 and stays at 2.
constexpr float INDEX_ROUNDING = 0.1f;
constexpr float MILLISECONDS_TO_SECONDS = 0.001f;

// Returns void so that a void function can leave with "return Fail(...)". Callers still return
// after it, so they do not rely on the assertion stopping the program.
void Fail(const char* zExpression)
{
    srAssertFail(zExpression, __FILE__, __LINE__, nullptr);
}

float Distance(const Vector3& a, const Vector3& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The size is made signed before the subtraction, so an empty path gives -1 instead of a huge
// unsigned number.
INT32 LastPoint(const PathAI* p)
{
    return static_cast<INT32>(p->plsPoints.size()) - 1;
}

// Nearest integer, ties to the even one; a position beyond any point count
// (or not a number) lands past the last point rather than overflowing.
INT32 RoundEven(float flValue)
{
    // One billion fits an INT32, so converting a value inside the limits cannot overflow.
    constexpr float LIMIT = 1e9f;
    // The negated test also catches not-a-number, which fails every comparison. It gives
    // -1000000000, below any index.
    if (!(flValue > -LIMIT))
        return -static_cast<INT32>(LIMIT);
    if (!(flValue < LIMIT))
        return static_cast<INT32>(LIMIT);
    // nearbyint follows the current rounding mode; under the default one 2.5 gives 2 and 3.5 gives
    // 4.
    return static_cast<INT32>(std::nearbyint(flValue));
}

// Leaves uiLastUpdate and the total length alone, so a restarted walk keeps its clock.
void ResetWalk(PathAI* p)
{
    p->flPosition = 0.0f;
    p->flFraction = 0.0f;
    p->flTravelled = 0.0f;
    p->iSegment = 0;
}

void RecomputeLength(PathAI* p)
{
    p->flTotalLength = 0.0f;
    for (size_t i = 1; i < p->plsPoints.size(); ++i)
        p->flTotalLength += Distance(p->plsPoints[i - 1], p->plsPoints[i]);
}

// Position 1 or more: back to the start when looping, else on the last point.
bool FinishWalk(PathAI* p)
{
    // True means the walk was settled here, either on the last point or back at the start, and the
    // caller must not move it further. When looping, the overshoot is dropped: 1.07 restarts at 0,
    // not at 0.07.
    if (p->flPosition < 1.0f)
        return false;
    if (p->fLoop)
    {
        ResetWalk(p);
        return true;
    }
    p->flPosition = 1.0f;
    p->flFraction = 1.0f;
    p->flTravelled = p->flTotalLength;
    p->iSegment = LastPoint(p);
    return true;
}

// ---- the file record

struct ReadCursor
{
    FileHandle hFile;
    bool fOk = true;

    bool Bytes(UINT8* pBytes, UINT32 uiCount)
    {
        UINT32 uiRead = 0;
        // A failed or short read is remembered, and later reads then leave the file alone and
        // yield 0. Callers can therefore read several fields in a row and test fOk once.
        fOk = fOk && FileRead(hFile, pBytes, uiCount, &uiRead) && uiRead == uiCount;
        return fOk;
    }
    float Float()
    {
        UINT8 b[4] = {};
        return Bytes(b, sizeof(b)) ? GetLEFloat(b) : 0.0f;
    }
    UINT32 U32()
    {
        UINT8 b[4] = {};
        return Bytes(b, sizeof(b)) ? GetLE32(b) : 0;
    }
    Vector3 Vector()
    {
        // Declarators are evaluated from left to right, so x, y and z are read in file order. As
        // arguments of the constructor call their order would be unspecified.
        const float x = Float(), y = Float(), z = Float();
        return Vector3(x, y, z);
    }
};

UINT32 RemainingBytes(FileHandle hFile)
{
    const INT32 iAt = FileGetPos(hFile);
    const UINT32 uiSize = FileGetSize(hFile);
    // A failed position query or a position past the end counts as nothing left, which keeps the
    // unsigned subtraction from wrapping.
    return iAt >= 0 && static_cast<UINT32>(iAt) <= uiSize ? uiSize - static_cast<UINT32>(iAt) : 0;
}

bool ReadPointEntries(ReadCursor& in, PathAI* p, UINT32 uiCount)
{
    const bool fScales = p->ubScaleMode == PATH_SCALE_MODE_SCALES;
    // Sized in advance, while PathAIAddPoint grows only the point list. Entry i of each array
    // belongs to point i.
    p->pRotations.resize(uiCount);
    if (fScales)
        p->pvecScales.resize(uiCount);
    for (UINT32 i = 0; i < uiCount && in.fOk; ++i)
    {
        Vector3 point = in.Vector();
        point = Vector3(point.x * PATH_AI_FILE_SCALE, point.y * PATH_AI_FILE_SCALE,
                        point.z * PATH_AI_FILE_SCALE);
        const float flAngle = in.Float();
        const Vector3 axis = in.Vector();
        if (fScales)
            p->pvecScales[i] = in.Vector();
        // Tested before the point is added, so the zeros of a half-read entry never become part of
        // the path.
        if (!in.fOk)
            break;
        PathAIAddPoint(p, point);
        p->pRotations[i] = RotationFromAxisAngle(flAngle, axis);
    }
    return in.fOk;
}

// ---- rotations between points

struct Quaternion
{
    float w, x, y, z;
};

// Each branch divides by four times the component it picks, and the tests pick one that is not
// close to zero. The identity has trace 3, so s is 4 and w is 1; a half turn about x has trace -1,
// takes the second branch with s again 4, and gives x = 1.
Quaternion FromMatrix(const Matrix3& r)
{
    const float (&m)[3][3] = r.m;
    Quaternion q{};
    const float flTrace = m[0][0] + m[1][1] + m[2][2];
    if (flTrace > 0.0f)
    {
        const float s = std::sqrt(flTrace + 1.0f) * 2.0f;
        q = {0.25f * s, (m[2][1] - m[1][2]) / s, (m[0][2] - m[2][0]) / s, (m[1][0] - m[0][1]) / s};
    }
    else if (m[0][0] > m[1][1] && m[0][0] > m[2][2])
    {
        const float s = std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]) * 2.0f;
        q = {(m[2][1] - m[1][2]) / s, 0.25f * s, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s};
    }
    else if (m[1][1] > m[2][2])
    {
        const float s = std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]) * 2.0f;
        q = {(m[0][2] - m[2][0]) / s, (m[0][1] + m[1][0]) / s, 0.25f * s, (m[1][2] + m[2][1]) / s};
    }
    else
    {
        const float s = std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]) * 2.0f;
        q = {(m[1][0] - m[0][1]) / s, (m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, 0.25f * s};
    }
    return q;
}

Matrix3 ToMatrix(const Quaternion& q)
{
    const float n = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
    // Dividing by the squared length lets a quaternion that is not of unit length still give a
    // pure rotation, so Blend need not normalise. A zero quaternion gives the identity.
    const float s = n > 0.0f ? 2.0f / n : 0.0f;
    const float xx = q.x * q.x * s, yy = q.y * q.y * s, zz = q.z * q.z * s;
    const float xy = q.x * q.y * s, xz = q.x * q.z * s, yz = q.y * q.z * s;
    const float wx = q.w * q.x * s, wy = q.w * q.y * s, wz = q.w * q.z * s;
    Matrix3 r;
    r.m[0][0] = 1 - yy - zz, r.m[0][1] = xy - wz, r.m[0][2] = xz + wy;
    r.m[1][0] = xy + wz, r.m[1][1] = 1 - xx - zz, r.m[1][2] = yz - wx;
    r.m[2][0] = xz - wy, r.m[2][1] = yz + wx, r.m[2][2] = 1 - xx - yy;
    return r;
}

// Exact comparison is enough, because it only saves work: rotations that differ by a rounding
// error are simply blended.
bool SameMatrix(const Matrix3& a, const Matrix3& b)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (a.m[i][j] != b.m[i][j])
                return false;
    return true;
}

Matrix3 Blend(const Matrix3& a, const Matrix3& b, float flBlend)
{
    const Quaternion q0 = FromMatrix(a);
    Quaternion q1 = FromMatrix(b);
    float c = q0.w * q1.w + q0.x * q1.x + q0.y * q1.y + q0.z * q1.z;
    // A quaternion and its negative are the same rotation. Flipping one when the dot product is
    // negative takes the shorter way round: -0.9 stands for about 154 degrees between them, 0.9
    // for about 26.
    if (c < 0.0f)
    {
        q1 = {-q1.w, -q1.x, -q1.y, -q1.z};
        c = -c;
    }
    float k0 = 1.0f - flBlend, k1 = flBlend;
    // A dot product that rounding has pushed just above 1 also fails this test, which keeps it
    // away from acos, where it would have no result.
    if (1.0f - c > SLERP_EPSILON)
    {
        const float theta = std::acos(c);
        const float s = std::sin(theta);
        k0 = std::sin((1.0f - flBlend) * theta) / s;
        k1 = std::sin(flBlend * theta) / s;
    }
    return ToMatrix({q0.w * k0 + q1.w * k1, q0.x * k0 + q1.x * k1, q0.y * k0 + q1.y * k1,
                     q0.z * k0 + q1.z * k1});
}

// A null rotation or scale leaves what the node already has.
void PlaceNode(srNode* pNode, const Vector3& at, const Matrix3* pRotation, const Vector3* pScale)
{
    pNode->setLocation(at);
    if (pRotation != nullptr)
        pNode->setRotation(static_cast<const srMatrix3T<float>&>(*pRotation));
    if (pScale != nullptr)
        pNode->setScale(pScale->x, pScale->y, pScale->z);
}
} // namespace

Matrix3 RotationFromAxisAngle(float flAngle, const Vector3& axis)
{
    Matrix3 r;
    r.SetIdentity();
    const float flLength = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    // The angle is in radians. A zero angle or an axis without length describes no turn, so the
    // identity is returned, and the division below never sees a zero length.
    if (flAngle == 0.0f || !(flLength > 0.0f) || !std::isfinite(flAngle))
        return r;
    // A stored axis of any length turns, never scales, the path's frames.
    const Vector3 unit = {axis.x / flLength, axis.y / flLength, axis.z / flLength};
    return r.FromAxisAngle(std::sin(flAngle), std::cos(flAngle), unit);
}

PathAI* PathAICreate()
{
    return new (std::nothrow) PathAI();
}

// The record is a type byte, a scale mode byte, the position, one stored value, the point count
// and then the entries. The caller's pointer is written only on success, so after a false result
// it still holds its old value.
bool PathAIRead(PathAI** ppPathAI, FileHandle hFile)
{
    if (ppPathAI == nullptr)
        return false;
    ReadCursor in{hFile};
    UINT8 ubType = 0xFF;
    if (!in.Bytes(&ubType, 1) || ubType != PATH_AI_TYPE)
        return false;
    PathAI* p = PathAICreate();
    if (p == nullptr)
        return false;
    in.Bytes(&p->ubScaleMode, 1);
    p->flPosition = in.Float();
    if (in.fOk && !std::isfinite(p->flPosition))
    {
        DebugMessage("PathAIRead: ERROR - the path position is not a finite number", __LINE__,
                     __FILE__);
        PathAIDestroy(p);
        return false;
    }
    p->uiFileValue = in.U32();
    const UINT32 uiCount = in.U32();
    // A record cut short, or one whose points the file cannot hold, is
    // refused before anything is sized by its count.
    const UINT32 uiEntry =
        p->ubScaleMode == PATH_SCALE_MODE_SCALES ? PATH_AI_SCALED_POINT_SIZE : PATH_AI_POINT_SIZE;
    // Dividing the bytes left avoids multiplying count by entry size, which could wrap in 32 bits
    // and let an oversized count pass.
    const bool fFits = in.fOk && uiCount <= RemainingBytes(hFile) / uiEntry;
    if (!fFits || (uiCount > 0 && !ReadPointEntries(in, p, uiCount)))
    {
        DebugMessage("PathAIRead: ERROR - path record cut short or damaged", __LINE__, __FILE__);
        PathAIDestroy(p);
        return false;
    }
    // A record without points is valid and means no path: the caller gets true and a null pointer.
    if (uiCount == 0)
    {
        PathAIDestroy(p);
        p = nullptr;
    }
    *ppPathAI = p;
    return true;
}

PathAI* PathAIDuplicate(const PathAI* pPathAI)
{
    if (pPathAI == nullptr)
    {
        Fail("pOther");
        return nullptr;
    }
    // The copy takes over the points and also the place reached, the modes and the clock, so it
    // goes on from where the source stands.
    PathAI* pCopy = new (std::nothrow) PathAI(*pPathAI);
    if (pCopy == nullptr)
        Fail("pPathAI");
    return pCopy;
}

// The type byte picks the copier, because copying through PathAI would carry over only the PathAI
// part of a missile record. An unknown type gives null.
PathAI* PathAIDuplicateByType(const PathAI* pPathAI)
{
    if (pPathAI == nullptr)
        return nullptr;
    if (pPathAI->ubType == PATH_AI_TYPE)
        return PathAIDuplicate(pPathAI);
    if (pPathAI->ubType == MISSILE_AI_TYPE)
        return MissileAIDuplicate(pPathAI);
    return nullptr;
}

void FreePathAI(PathAI* pPathAI)
{
    // Every kind of record is released through its own destructor, so a
    // missile AI in the slot is freed as well.
    delete pPathAI;
}

void PathAIDestroy(PathAI* pPathAI)
{
    delete pPathAI;
}

void PathAIClearPoints(PathAI* pPathAI)
{
    if (pPathAI == nullptr)
        return;
    pPathAI->plsPoints.clear();
    pPathAI->pRotations.clear();
}

void PathAIAddPoint(PathAI* pPathAI, const Vector3& point)
{
    if (pPathAI == nullptr)
    {
        Fail("pPathAI");
        return;
    }
    // Has to be asked before the push, since afterwards the list is never empty.
    const bool fFirst = pPathAI->plsPoints.empty();
    pPathAI->plsPoints.push_back(point);
    if (fFirst)
        ResetWalk(pPathAI);
    RecomputeLength(pPathAI);
    if (pPathAI->flPosition > 0.0f && pPathAI->flTotalLength > 0.0f)
    {
        // The distance already walked stays walked on the longer path.
        const float flTravelled = pPathAI->flTravelled;
        // Walking 30 of a length of 60 puts the position at 0.5; when a new point makes the length
        // 120, it becomes 0.25. In distance mode the walk is replayed from the start so that
        // segment and fraction match too. The distance was saved above because ResetWalk clears
        // it.
        if (pPathAI->fDistanceMode)
        {
            ResetWalk(pPathAI);
            PathAIAdvanceDistance(pPathAI, flTravelled);
        }
        else
            pPathAI->flPosition = flTravelled / pPathAI->flTotalLength;
    }
}

INT32 PathAIPointCount(const PathAI* pPathAI)
{
    if (pPathAI == nullptr)
    {
        Fail("pPathAI");
        return 0;
    }
    return static_cast<INT32>(pPathAI->plsPoints.size());
}

UINT8 PathAIGetType(const PathAI* pPathAI)
{
    return pPathAI != nullptr ? pPathAI->ubType : 0;
}

void PathAISetSpeed(PathAI* pPathAI, float flSpeed)
{
    if (pPathAI != nullptr)
        pPathAI->flSpeed = flSpeed;
}

float PathAIGetSpeed(const PathAI* pPathAI)
{
    return pPathAI != nullptr ? pPathAI->flSpeed : 0.0f;
}

void PathAISetLooping(PathAI* pPathAI, bool fLoop)
{
    if (pPathAI == nullptr)
        return Fail("pPathAI");
    pPathAI->fLoop = fLoop ? 1 : 0;
}

void PathAISetIndexMode(PathAI* pPathAI, bool fOn)
{
    if (pPathAI == nullptr)
        return Fail("pPathAI");
    pPathAI->fIndexMode = fOn ? 1 : 0;
}

void PathAISetDistanceMode(PathAI* pPathAI, bool fOn)
{
    if (pPathAI != nullptr)
        pPathAI->fDistanceMode = fOn ? 1 : 0;
}

void PathAISetUniformMode(PathAI* pPathAI)
{
    if (pPathAI == nullptr)
        return;
    // Uniform motion needs distance mode as well, because PathAIUpdatePath looks at fUniform only
    // in that branch.
    pPathAI->fDistanceMode = 1;
    pPathAI->fUniform = 1;
}

void PathAISetCameraMode(PathAI* pPathAI)
{
    if (pPathAI == nullptr)
        return;
    pPathAI->fDistanceMode = 1;
    pPathAI->fCameraTurn = 1;
}

void PathAIRestartClock(PathAI* pPathAI)
{
    if (pPathAI != nullptr)
        pPathAI->uiLastUpdate = GetTickCount32();
}

void PathAIResetPosition(PathAI* pPathAI)
{
    if (pPathAI != nullptr && pPathAI->ubType == PATH_AI_TYPE)
        pPathAI->flPosition = 0.0f;
}

void PathAISetPosition(PathAI* pPathAI, float flValue)
{
    if (pPathAI == nullptr)
        return Fail("pPathAI");
    // A position is never negative (a point index or a fraction).
    if (!(flValue >= 0.0f))
        flValue = 0.0f;
    // The value is a share of the length: 0.25 on a path 80 long walks 20 from the start. The
    // reset must come first because PathAIAdvanceDistance adds to what has been travelled.
    if (pPathAI->fDistanceMode && pPathAI->flTotalLength > 0.0f)
    {
        ResetWalk(pPathAI);
        PathAIAdvanceDistance(pPathAI, flValue * pPathAI->flTotalLength);
    }
    else
    {
        if (pPathAI->fDistanceMode)
            ResetWalk(pPathAI);
        pPathAI->flPosition = flValue;
    }
}

float PathAIGetPositionValue(const PathAI* pPathAI)
{
    return pPathAI != nullptr ? pPathAI->flPosition : 0.0f;
}

// Without points the output is left untouched, so callers fill it beforehand with the value they
// want to keep.
void PathAIGetPoint(const PathAI* pPathAI, Vector3* pPoint)
{
    if (pPathAI == nullptr || pPoint == nullptr)
        return Fail("pPathAI");
    if (!(pPathAI->flPosition >= 0.0f))
        return Fail("pPathAI->flPosition>=0.0f");
    const std::vector<Vector3>& points = pPathAI->plsPoints;
    const INT32 iCount = static_cast<INT32>(points.size());
    if (iCount == 0)
        return;
    if (pPathAI->fDistanceMode)
    {
        // With f = 0.25 between x = 10 and x = 20 the result is 0.25 * 20 + 0.75 * 10 = 12.5. The
        // last point has no successor, so it is returned as it stands.
        const INT32 i = pPathAI->iSegment;
        if (i >= 0 && i < iCount - 1)
        {
            const float f = pPathAI->flFraction;
            const Vector3& a = points[i];
            const Vector3& b = points[i + 1];
            *pPoint = Vector3(f * b.x + (1 - f) * a.x, f * b.y + (1 - f) * a.y,
                              f * b.z + (1 - f) * a.z);
        }
        else
            *pPoint = points[i >= 0 && i < iCount ? i : 0];
        return;
    }
    // Index mode reads flPosition as a point number, the other case as a share of the last index:
    // with five points, 0.3 gives 4 * 0.3 + 0.5 = 1.7 and so point 2.
    INT32 k = pPathAI->fIndexMode
                  ? RoundEven(pPathAI->flPosition + INDEX_ROUNDING)
                  : RoundEven(static_cast<float>(iCount - 1) * pPathAI->flPosition + 0.5f);
    if (k > iCount - 1)
        k = iCount - 1;
    if (k >= 0)
        *pPoint = points[k];
}

bool PathAINextPoint(PathAI* pPathAI, Vector3* pPoint)
{
    if (pPathAI == nullptr || pPoint == nullptr)
        return false;
    const INT32 iCount = static_cast<INT32>(pPathAI->plsPoints.size());
    if (pPathAI->iSegment < 0 || pPathAI->iSegment >= iCount)
    {
        if (!pPathAI->fLoop || iCount == 0)
            return false;
        pPathAI->iSegment = 0;
    }
    *pPoint = pPathAI->plsPoints[pPathAI->iSegment];
    // After the last point iSegment equals the count, which is what PathAIAtEnd tests. Three
    // points give indices 0, 1 and 2 and then false, or 0 again when looping.
    ++pPathAI->iSegment;
    return true;
}

bool PathAIAtEnd(const PathAI* pPathAI)
{
    if (pPathAI == nullptr)
        return true;
    const INT32 iCount = static_cast<INT32>(pPathAI->plsPoints.size());
    return !(pPathAI->iSegment < iCount || pPathAI->fLoop);
}

// Judges the timed walk by flPosition, whereas PathAIAtEnd judges the point-by-point reading by
// iSegment. A looping path never reaches its end.
bool PathAIReachedEnd(const PathAI* pPathAI)
{
    if (pPathAI == nullptr || pPathAI->plsPoints.empty())
        return true;
    if (pPathAI->fLoop)
        return false;
    if (pPathAI->fDistanceMode && !pPathAI->fIndexMode)
        return pPathAI->flPosition >= 1.0f;
    return pPathAI->flPosition >= static_cast<float>(LastPoint(pPathAI));
}

bool PathAIStep(PathAI* pPathAI, INT8 bDirection)
{
    if (pPathAI == nullptr)
        return false;
    if (pPathAI->ubType == PATH_AI_TYPE)
        return PathAIUpdatePath(pPathAI, bDirection);
    if (pPathAI->ubType == MISSILE_AI_TYPE)
        return MissileAIStep(pPathAI, bDirection);
    return false;
}

// Expects a non-null path; PathAIStep checks that. The direction counts only in the first branch,
// since a distance walk takes its sense from the sign of the speed.
bool PathAIUpdatePath(PathAI* pPathAI, INT8 bDirection)
{
    const UINT32 uiNow = GetTickCount32();
    const float flCount = static_cast<float>(pPathAI->plsPoints.size());
    if (pPathAI->fIndexMode || !pPathAI->fDistanceMode)
    {
        // With fOneStep a call moves one whole point whatever the time, backwards for a direction
        // of 0 or less. Otherwise the unsigned tick difference stays right even when the tick
        // counter wraps.
        float flDelta = 0.0f;
        if (pPathAI->fOneStep)
            flDelta = bDirection < 1 ? -1.0f : 1.0f;
        else
            flDelta = pPathAI->flSpeed * static_cast<float>(uiNow - pPathAI->uiLastUpdate) *
                      MILLISECONDS_TO_SECONDS * bDirection;
        pPathAI->flPosition += flDelta;
        // With five points 5.2 is set to 4, or to 0 when looping, and a step below 0 goes to 0, or
        // to 4 when looping. The max keeps an empty path at 0 instead of -1.
        if (pPathAI->flPosition >= flCount)
            pPathAI->flPosition = pPathAI->fLoop ? 0.0f : std::max(flCount - 1.0f, 0.0f);
        if (pPathAI->flPosition < 0.0f)
            pPathAI->flPosition = pPathAI->fLoop ? std::max(flCount - 1.0f, 0.0f) : 0.0f;
    }
    else if (pPathAI->uiLastUpdate < uiNow && flCount > 0.0f)
    {
        const float flSeconds =
            static_cast<float>(uiNow - pPathAI->uiLastUpdate) * MILLISECONDS_TO_SECONDS;
        // Speed means points per second either way. In the distance case it is scaled by the
        // average length per point: ten points over a length of 100 at speed 2 cover 20 units a
        // second.
        if (pPathAI->fUniform)
            PathAIAdvanceUniform(pPathAI, flSeconds);
        else
            PathAIAdvanceDistance(pPathAI, pPathAI->flSpeed * (pPathAI->flTotalLength / flCount) *
                                               flSeconds);
    }
    // Stored even when nothing moved, so the next step measures only its own interval.
    pPathAI->uiLastUpdate = uiNow;
    return true;
}

void PathAIAdvanceDistance(PathAI* pPathAI, float flDistance)
{
    // A path of one point, or of coinciding points, has no length to divide by and stays where it
    // is.
    if (!(pPathAI->flTotalLength > 0.0f))
        return;
    pPathAI->flTravelled += flDistance;
    pPathAI->flPosition = pPathAI->flTravelled / pPathAI->flTotalLength;
    if (!(pPathAI->flPosition >= 0.0f))
        ResetWalk(pPathAI);
    if (FinishWalk(pPathAI))
        return;
    const std::vector<Vector3>& points = pPathAI->plsPoints;
    const INT32 iLast = LastPoint(pPathAI);
    if (pPathAI->iSegment < 0 || pPathAI->iSegment >= iLast)
    {
        pPathAI->iSegment = 0;
        pPathAI->flFraction = 0.0f;
    }
    // The current place is read before the segment changes, to learn how much of the present
    // segment is left.
    Vector3 at{0, 0, 0};
    PathAIGetPoint(pPathAI, &at);
    float flLeft = Distance(at, points[pPathAI->iSegment + 1]);
    float d = flDistance;
    // Uses up whole segments first. With lengths 10 and 20, halfway along the first, a distance of
    // 8 spends the 5 left, enters the second with 3 and ends at fraction 0.15. Equality counts as
    // crossing, so landing exactly on a point starts the next segment, and segments of no length
    // are passed over.
    while (flLeft <= d)
    {
        ++pPathAI->iSegment;
        pPathAI->flFraction = 0.0f;
        d -= flLeft;
        // Rounding can use up the last segment although flPosition was still below 1, so the end
        // is set here before the next point would be read out of range.
        if (pPathAI->iSegment >= iLast)
        {
            pPathAI->iSegment = iLast;
            pPathAI->flPosition = 1.0f;
            pPathAI->flFraction = 1.0f;
            return;
        }
        flLeft = Distance(points[pPathAI->iSegment], points[pPathAI->iSegment + 1]);
    }
    const float t = Distance(points[pPathAI->iSegment], points[pPathAI->iSegment + 1]);
    if (t > 0.0f)
        pPathAI->flFraction = (d + t * pPathAI->flFraction) / t;
}

// Gives each point an equal share of the time, however far apart they lie. With four points,
// position 0.6 becomes 2.4, segment 2 at fraction 0.4; from 0.75 on the walk rests on the last
// point until it finishes.
void PathAIAdvanceUniform(PathAI* pPathAI, float flSeconds)
{
    const float flCount = static_cast<float>(pPathAI->plsPoints.size());
    if (!(flCount > 0.0f))
        return;
    pPathAI->flPosition += flSeconds * pPathAI->flSpeed / flCount;
    if (!(pPathAI->flPosition >= 0.0f))
        ResetWalk(pPathAI);
    if (FinishWalk(pPathAI))
        return;
    const float flAt = pPathAI->flPosition * flCount;
    pPathAI->iSegment = static_cast<INT32>(flAt);
    pPathAI->flFraction = flAt - static_cast<float>(pPathAI->iSegment);
}

void PathAIApplyToPlacement(const PathAI* pPathAI, Placement* pRep)
{
    if (pPathAI == nullptr || pRep == nullptr)
        return Fail("pPathAI&&pRep");
    if (pPathAI->ubType != PATH_AI_TYPE)
        return;
    // Starting from the present position makes a path without points leave the placement where it
    // is.
    Vector3 at = pRep->vSetPosition;
    PathAIGetPoint(pPathAI, &at);
    pRep->vSetPosition = at;
    pRep->vPosition = at;
}

void PathAIApplyToNode(const PathAI* pPathAI, srNode* pNode)
{
    if (pPathAI == nullptr || pNode == nullptr || pPathAI->plsPoints.empty())
        return;
    Vector3 at{0, 0, 0};
    PathAIGetPoint(pPathAI, &at);
    const INT32 iLast = LastPoint(pPathAI);
    INT32 a = pPathAI->iSegment;
    float b = pPathAI->flFraction;
    if (pPathAI->fIndexMode)
    {
        a = RoundEven(pPathAI->flPosition + INDEX_ROUNDING);
        // A negative fraction switches the blending off below: index mode shows whole points, and
        // the last point has nothing to blend with.
        b = -1.0f;
    }
    if (a >= iLast)
    {
        a = iLast;
        b = -1.0f;
    }
    if (a < 0)
        a = 0;
    // A path built point by point has no rotations: it only places.
    const std::vector<Matrix3>& rotations = pPathAI->pRotations;
    Matrix3 rotation;
    const Matrix3* pRotation = nullptr;
    if (static_cast<size_t>(a) < rotations.size())
    {
        rotation = rotations[a];
        if (b > 0.0f && static_cast<size_t>(a) + 1 < rotations.size() &&
            !SameMatrix(rotations[a + 1], rotation))
            rotation = Blend(rotation, rotations[a + 1], b);
        pRotation = &rotation;
    }
    const std::vector<Vector3>& scales = pPathAI->pvecScales;
    // Scales are not blended; the one of the point just passed holds until the next.
    const Vector3* pScale = static_cast<size_t>(a) < scales.size() ? &scales[a] : nullptr;
    // The node itself is placed only when it has no children. Otherwise each direct child gets the
    // same location, rotation and scale, and the node keeps its own.
    if (pNode->getFirstChild() == nullptr)
        PlaceNode(pNode, at, pRotation, pScale);
    for (srNode* pChild = pNode->getFirstChild(); pChild != nullptr;
         pChild = pChild->getNextSibling())
        PlaceNode(pChild, at, pRotation, pScale);
    // The camera turn goes to pNode itself, even where its children were placed. It follows the
    // placement, so on a childless node the path's rotation is set first.
    if (pPathAI->fCameraTurn)
        pNode->rotate(PATH_AI_CAMERA_TURN, srVector3T<double>(1, 0, 0));
}
