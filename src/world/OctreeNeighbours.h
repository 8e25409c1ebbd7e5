#pragma once
// What the octree's collision and placement queries ask of the things that
// live in the level rather than in the octree: the render sub-meshes' polygons,
// the creatures' navigators with the party, the path planner's node tests,
// combat ranges and the level's trigger rings. The world's loader and the
// navigator and path-planner code provide them; an octree without them sees
// no meshes, no creatures and no path planner.

#include "platform/Types.h"
#include "world/Vector3.h"

// One triangle of a render sub-mesh: its plane n.X + d = 0 and its corners.
struct MeshTriangle
{
    Vector3 vNormal;
    float flPlaneD;
    Vector3 avCorners[3];
};

class LevelMeshSource
{
  public:
    virtual ~LevelMeshSource() = default;
    // False when the world has no node for the sub-mesh or the polygon is
    // not in its mesh model.
    virtual bool GetSubMeshTriangle(UINT32 ulSubMesh, UINT32 ulPolygon, MeshTriangle* pOut) = 0;
};

// A creature as the segment and spot queries see it.
struct CreatureSphere
{
    Vector3 vCentre;     // navigator position raised by its target height
    float flRadius;      // current radius
    Vector3 vPosition;   // navigator position
    float flFightRadius; // the radius kept clear around it
};

class OctreeNeighbours
{
  public:
    virtual ~OctreeNeighbours() = default;

    // A monster that has a 3D object with a collidable navigator whose
    // blocker type mask has no bit of the class mask in common; false
    // otherwise.
    virtual bool GetMonsterSphere(INT32 iMonsterId, UINT32 ulClassMask, CreatureSphere* pOut) = 0;
    // The party: centre at the party camera, radius the party navigator's
    // current radius times the party radius scale.
    virtual bool GetPartySphere(CreatureSphere* pOut) = 0;
    // The largest radius of all navigators.
    virtual float LargestNavigatorRadius() = 0;
    // The mover's avoid list (-1 the party, 1 or more a monster); true when
    // the mover's navigator exists and the list is to be consulted.
    virtual bool BuildAvoidList(INT32 iMoverId) = 0;
    virtual bool IsAvoided(INT32 iMonsterId) = 0;

    // After a path search: the party navigator's current radius back to its
    // walk radius. Nothing to do where there is no party navigator.
    virtual void ResetPartyRadius() {}

    // The path planner; without one the node, clearance and walk tests are
    // left out and the ground normal is straight up.
    virtual bool HasPathPlanner() = 0;
    virtual bool FindNode(const Vector3& point) = 0;
    virtual bool HasClearance(const Vector3& point, float flRadius) = 0;
    virtual bool CanWalk(const Vector3& from, const Vector3& to) = 0;
    virtual Vector3 GetGroundNormal(const Vector3& point) = 0;

    // Combat's distance of a range category.
    virtual float RangeDistance(INT32 iCategory) = 0;
    // Whether the point lies in the ring of an enabled ring trigger.
    virtual bool IsPointInTriggerRing(const Vector3& point) = 0;
};
