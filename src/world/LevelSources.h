#pragma once
// What the octree and the collision world of a loaded level see of the
// things that live beside them: the level's render sub-meshes, the
// creatures' navigators with the party and the path planner, combat's
// ranges, the level's trigger rings and the props' collision data. The
// composition root hands one of each to the world's loader, which gives
// them to every octree and game data it reads.

#include "world/GameData.h"
#include "world/OctreeNeighbours.h"

// The triangles of the level world's sub-mesh nodes (psrMeshes), in the
// coordinates of the level.
class WorldMeshSource final : public LevelMeshSource
{
  public:
    bool GetSubMeshTriangle(UINT32 ulSubMesh, UINT32 ulPolygon, MeshTriangle* pOut) override;
};

// The navigators of the monsters' 3D objects and of the party, the level's
// path planner (gpPathing), and what combat and the level runtime say of
// ranges and trigger rings.
class WorldNeighbours final : public OctreeNeighbours
{
  public:
    bool GetMonsterSphere(INT32 iMonsterId, UINT32 ulClassMask, CreatureSphere* pOut) override;
    bool GetPartySphere(CreatureSphere* pOut) override;
    float LargestNavigatorRadius() override;
    bool BuildAvoidList(INT32 iMoverId) override;
    bool IsAvoided(INT32 iMonsterId) override;
    void ResetPartyRadius() override;
    bool HasPathPlanner() override;
    bool FindNode(const Vector3& point) override;
    bool HasClearance(const Vector3& point, float flRadius) override;
    bool CanWalk(const Vector3& from, const Vector3& to) override;
    Vector3 GetGroundNormal(const Vector3& point) override;
    float RangeDistance(INT32 iCategory) override;
    bool IsPointInTriggerRing(const Vector3& point) override;
};

// The props of the level runtime.
class WorldPropSource final : public PropCollisionSource
{
  public:
    bool GetPropCollision(INT32 iProp, PropCollision* pOut) override;
    bool Compiling() override { return false; }
    bool IsPropClosing(INT32 iProp) override;
    void ReversePropDirection(INT32 iProp) override;
    bool GetShownPropCollision(INT32 iProp, PropCollision* pOut) override;
};
