#pragma once
// Angles from one point to another, point and box tests, the camera view
// test and distances from the camera, and the sight and facing tests of a
// 3D monster. Headings are radians, 0 along +z, growing toward +x; y is
// the height.

#include "platform/Types.h"
#include "world/Vector3.h"

class Monster;
struct World;

float AngleToTargetCPP(const Vector3& from, const Vector3& to);
float ElevationToTargetCPP(const Vector3& from, const Vector3& to);
float ElevationToParty(const Vector3& point);
float AngleToTargetFromParty(const Vector3& point);
float AngleFromPartyToPos(const Vector3& point);
float PointDistance(const Vector3& a, const Vector3& b);
// -1 when the monster has no bounds.
float MonsterDistanceFromCamera(World* pWorld, Monster* pMonster);
bool PointInBox(const Vector3& point, const Vector3& vMin, const Vector3& vMax);
bool BoxesOverlap(const Vector3& minA, const Vector3& maxA, const Vector3& minB,
                  const Vector3& maxB);
bool IsPointInCameraView(const Vector3& point);

// The eye: the navigator position raised by the target height.
Vector3 MonsterEye(Monster* pMonster);
bool MonsterCanSeePoint(Monster* pMonster, const Vector3& point);
bool MonsterCanSeeParty(Monster* pMonster);
void MonsterTraceToParty(Monster* pMonster, bool* pfClear, bool* pfNoWall);
bool PartyCanSeeMonster(Monster* pMonster, bool fBoxMode);
void MonsterTraceFromPoint(Monster* pMonster, bool* pfClear, bool* pfNoWall, const Vector3* pPoint);
bool MonsterCanSeeMonster(Monster* pMonster, Monster* pOther);
void MonsterTraceToMonster(Monster* pMonster, Monster* pOther, bool* pfClear, bool* pfNoWall);
bool IsFacingMonster(Monster* pMonster, Monster* pOther);
bool IsFacingParty(Monster* pMonster);
