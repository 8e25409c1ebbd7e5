#pragma once
// Creature steering: each frame the path follower hands a moving creature's
// request to the one PathSteering object, which adds up steering forces
// (walls, other creatures and the party, the group leader or the next path
// point, separation from group members), turns the creature with limited
// angular acceleration, moves it and keeps it on walkable path-node cells.
// The tuning constants come from "Data\Monsters\pathparms.txt".

#include <vector>

#include "platform/Types.h"
#include "world/Vector3.h"

class Monster;
class Navigator;
class Pathing;
struct PathRequest;

inline constexpr const char* PATH_PARAMS_FILE = "Data\\Monsters\\pathparms.txt";

// The tuning constants, with their defaults.
struct PathParams
{
    float ACCELERATION_FACTOR = 3.0f;
    float ANGULAR_ACCEL_FACTOR = 2.0f;
    float ANGULAR_DECEL_FACTOR = 0.5f;
    float PREDICTION_TIME = 1.0f;
    float APPROACH_SLOW_TIME = 1.0f;
    float APPROACH_RUN_TIME = 8.0f;
    float APPROACH_RUN_RATE = 2.0f;
    float PATH_PREDICTION_TIME = 1.0f;
    float GROUP_REPULSION_FACTOR = 1.0f;
    float PARTY_BOUNDARY_RADIUS = 2.0f;
    float OBSTACLE_STEER_FACTOR = 2.0f;
    float OBSTACLE_BRAKE_FACTOR = 0.3f;
    float MIN_ANIMATION_RATE = 0.5f;
    float FLY_SWIM_MIN_ANIM_RATE = 0.9f;
};
extern PathParams gPathParams;

// Reads the file into gPathParams (the defaults first); false when it
// cannot be opened, which leaves the defaults.
bool LoadPathParams();
// The same over text already in memory: lines of at most 128 characters,
// "#" comments, each other line matched against the keys in table order by
// the key's own length, the value being its second word; a line that
// matches no key or carries no number leaves that key as it was.
void ParsePathParams(const char* pText, size_t uiLength);

// What one steering step sees of the world: tests give their own.
struct SteeringWorld
{
    virtual ~SteeringWorld() = default;
    // The navigator being steered and the 3D monster it belongs to (null
    // for a creature without one).
    virtual Navigator* NavigatorOf(PathRequest& request) = 0;
    virtual Monster* MonsterOf(Navigator* pNavigator) = 0;
    // The frame's step in seconds.
    virtual float StepSeconds() = 0;
    // The path-node grid, null when the level has none.
    virtual Pathing* Grid() = 0;
    // The navigators of the creatures inside the box, without the own.
    virtual void Neighbours(Navigator* pSelf, const Vector3& boxMin, const Vector3& boxMax,
                            std::vector<Navigator*>& out) = 0;
    virtual Navigator* Party() = 0;
};

// The game's view: the frame-step timer, the current octree's grid and its
// monster queries, the party navigator.
SteeringWorld& GameSteeringWorld();

class PathSteering
{
  public:
    explicit PathSteering(SteeringWorld& world) : m_world(world) {}

    // One step toward the route's current point.
    void Steer(PathRequest& request, bool fAlone);
    // The same with the path look-ahead; the path's answer to it.
    UINT8 SteerAlongPath(PathRequest& request, bool fAlone);

    // ---- the steps (public for the tests)
    void Setup(PathRequest& request);
    bool AvoidWalls();
    bool AvoidCreatures();
    bool FollowLeader(bool fAllowRun);
    void Seek();
    void Arrive();
    void Separate();
    void Turn(float flSeconds, bool fAccelerate);
    void Integrate();

    PathRequest* m_pRequest = nullptr;
    Navigator* m_pNavigator = nullptr;
    Monster* m_pMonster = nullptr;
    float m_flMaxSpeed = 0.0f;
    float m_flMaxAccel = 0.0f;
    float m_flSpeed = 0.0f;
    Vector3 m_vTarget{0, 0, 0};
    Vector3 m_vHeading{0, 0, 1};
    Vector3 m_vSide{1, 0, 0};
    Vector3 m_vForce{0, 0, 0};
    float m_flRadius = 0.0f;
    UINT8 m_fNeighboursCollected = 0;
    UINT8 m_fStuck = 0;
    std::vector<Navigator*> m_neighbours;

  private:
    void CollectNeighbours();
    void Finish(bool fAlone);

    SteeringWorld& m_world;
};

// The steering object of the game, over GameSteeringWorld.
PathSteering& GamePathSteering();
