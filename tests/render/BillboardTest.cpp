#include "render/dvBillboard.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sr/srNode.h"
#include "sr/srScene.h"

namespace
{
constexpr double HALF_TURN = 3.14159265358979323846;

class Billboards : public ::testing::Test
{
  protected:
    void TearDown() override { srClass::drainAutoReleasePool(); }
};

// Where the node's own +z points in the world, seen from above.
double FacingHeading(const srNode* pNode)
{
    const srVector3T<double> dof = pNode->getWorldSpaceDOF();
    return std::atan2(dof.x, dof.z);
}
} // namespace

// A billboard under a turned parent faces each camera it is collected for,
// seen from above; a camera straight above leaves the last turn, and a node
// that stops being a billboard keeps whatever turn it has.
TEST_F(Billboards, ABillboardFacesTheCameraOfEachCollection)
{
    auto* pScene = new srScene;
    pScene->addReference();
    auto* pParent = new srNode(pScene);
    pParent->setLocation(10, 0, 0);
    pParent->setRotation(0, HALF_TURN / 2, 0);
    auto* pBoard = new srNode(pParent);
    pBoard->setLocation(0, 1, 0);
    SetBillboard(pBoard, true);

    struct Case
    {
        const char* zWhere;
        double x, y, z;
        double heading; // world heading from the board toward the camera
    } const cases[] = {
        {"south", 10, 1, -5, HALF_TURN},
        {"east", 20, 1, 0, HALF_TURN / 2},
        {"north-west", 5, 3, 5, -HALF_TURN / 4},
        {"straight above keeps the last", 10, 9, 0, -HALF_TURN / 4},
    };
    for (const Case& c : cases)
    {
        srCamera camera;
        camera.setLocation(c.x, c.y, c.z);
        srTraverseInfo info;
        pScene->collect(info, &camera);
        const double flDelta = std::remainder(FacingHeading(pBoard) - c.heading, 2 * HALF_TURN);
        EXPECT_NEAR(flDelta, 0.0, 1e-9) << c.zWhere;
        EXPECT_NEAR(pBoard->getWorldSpaceDOF().y, 0.0, 1e-9) << c.zWhere << ": upright";
    }

    SetBillboard(pBoard, false);
    srCamera camera;
    camera.setLocation(10, 1, -5);
    srTraverseInfo info;
    pScene->collect(info, &camera);
    EXPECT_NEAR(std::remainder(FacingHeading(pBoard) + HALF_TURN / 4, 2 * HALF_TURN), 0.0, 1e-9)
        << "no longer turned";
    pScene->release();
}
