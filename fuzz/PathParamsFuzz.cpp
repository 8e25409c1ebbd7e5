// Fuzzes the path parameters reader: the file is read, then one creature
// takes steering steps with the constants read, alone and beside a group
// member and a stranger; every position and velocity must stay a number
// when the constants are.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"
#include "objects/MonsterSteering.h"
#include "world/Navigator.h"
#include "world/Path.h"

namespace
{
struct FuzzWorld final : SteeringWorld
{
    Navigator* NavigatorOf(PathRequest& request) override
    {
        for (Navigator* p : navigators)
            if (&p->Request() == &request)
                return p;
        return nullptr;
    }
    Monster* MonsterOf(Navigator*) override { return nullptr; }
    float StepSeconds() override { return 0.1f; }
    Pathing* Grid() override { return nullptr; }
    void Neighbours(Navigator* pSelf, const Vector3&, const Vector3&,
                    std::vector<Navigator*>& out) override
    {
        for (Navigator* p : navigators)
            if (p != pSelf)
                out.push_back(p);
    }
    Navigator* Party() override { return nullptr; }
    std::vector<Navigator*> navigators;
};

bool Finite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Constants of a size that floats can multiply together without overflow.
bool Tame(const PathParams& p)
{
    for (float v :
         {p.ACCELERATION_FACTOR, p.ANGULAR_ACCEL_FACTOR, p.ANGULAR_DECEL_FACTOR, p.PREDICTION_TIME,
          p.APPROACH_SLOW_TIME, p.APPROACH_RUN_TIME, p.APPROACH_RUN_RATE, p.GROUP_REPULSION_FACTOR,
          p.PARTY_BOUNDARY_RADIUS, p.OBSTACLE_STEER_FACTOR, p.OBSTACLE_BRAKE_FACTOR})
        if (!(std::fabs(v) < 1.0e4f))
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::QuietFailures();
    fuzz::WriteGameFile(PATH_PARAMS_FILE, data, size);
    if (!LoadPathParams())
        std::abort(); // the file is there
    FuzzWorld world;
    Navigator self, member, stranger;
    self.SetSpeed(2.0f);
    self.Request().flTurnRate = 3.0f;
    member.SetPosition({0, 0, 300});
    member.SetLeader(&self);
    stranger.SetPosition({200, 0, 900});
    world.navigators = {&self, &member, &stranger};
    PathSteering steering(world);
    PathRequest& q = self.Request();
    q.pPath->SetSingleTarget(Vector3(0, 0, 0), Vector3(3000, 0, 8000));
    for (int i = 0; i < 20; ++i)
    {
        if (i % 2)
            steering.Steer(q, i % 4 == 1);
        else
            steering.SteerAlongPath(q, false);
        if (Tame(gPathParams) && (!Finite(q.vPosition) || !Finite(q.vMotion)))
            std::abort();
    }
    gPathParams = PathParams();
    return 0;
}
