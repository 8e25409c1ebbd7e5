// GERDPicking: the nearest keyed triangle under the pick point.

#include "GERDFixture.h"

using namespace gerd;

namespace
{
// Turns the fixture's scene into a pick query: the scene is rendered between a push and a pop, and
// the pop gives the node.
class GERDPicking : public DeviceFixture
{
  protected:
    // Renders one frame with a pick at (x, y) in -1..1 and returns the node found.
    srNode* pickAt(float x, float y)
    {
        // The push must enclose the scene render, since what is drawn outside it is not picked.
        // The projection spans 0..1, so a pick of 0.7 lies at (0.7 + 1) / 2 = 0.85 in scene units.
        m_pDevice->beginFrame();
        m_pDevice->clear(true, true);
        m_pDevice->setOrthographic(0, 1, 0, 1, -10, 10);
        m_pDevice->loadIdentity();
        m_pDevice->setPickKey(nullptr);
        m_pDevice->pushPick(x, y);
        m_pScene->render(m_pDevice, nullptr);
        srNode* found = m_pDevice->popPick();
        m_pDevice->endFrame();
        return found;
    }
};
} // namespace

TEST_P(GERDPicking, NearerOfTwoOverlappingQuadsIsFoundWhicheverIsDrawnFirst)
{
    for (bool nearFirst : {true, false})
    {
        // Each round gets an empty scene of its own. The swap back at the end lets TearDown
        // release the fixture's scene, so nothing between the swaps may return early.
        srScene* scene = hold(new srScene);
        std::swap(scene, m_pScene);
        srModelInstance *nearQuad = nullptr, *farQuad = nullptr;
        if (nearFirst)
            nearQuad = quad(m_pScene, 0.5, 0.5, 0, 0.6f, 0.6f, colourMaterial(1, 0, 0));
        farQuad = quad(m_pScene, 0.5, 0.5, 2, 0.8f, 0.8f, colourMaterial(0, 1, 0));
        if (!nearFirst)
            nearQuad = quad(m_pScene, 0.5, 0.5, 0, 0.6f, 0.6f, colourMaterial(1, 0, 0));
        EXPECT_EQ(pickAt(0, 0), nearQuad) << "near first: " << nearFirst;
        // Inside the far quad but outside the near one.
        EXPECT_EQ(pickAt(0.7f, 0.7f), farQuad);
        std::swap(scene, m_pScene);
    }
}

TEST_P(GERDPicking, EmptySpaceGivesNull)
{
    // The quad covers 0.3..0.7, which is -0.4..0.4 in pick coordinates, so both points miss it.
    quad(m_pScene, 0.5, 0.5, 0, 0.4f, 0.4f, colourMaterial(1, 0, 0));
    EXPECT_EQ(pickAt(-0.9f, 0.9f), nullptr);
    EXPECT_EQ(pickAt(0.95f, -0.95f), nullptr);
}

TEST_P(GERDPicking, PickSurvivesAPopAndPushInsideTheTraversal)
{
    // near quad, then a node that pops and pushes the pick, then a far quad.
    srModelInstance* nearQuad = quad(m_pScene, 0.5, 0.5, 0, 0.6f, 0.6f, colourMaterial(1, 0, 0));
    auto* hook = new HookNode;
    hook->setParent(m_pScene);
    srNode* seenInside = nullptr;
    bool pickingInside = true;
    hook->fnProcess = [&](srGERD* device)
    {
        // The first pop must already give the near quad. The far quad also lies under the point,
        // so a second push that forgot the earlier hit would end with the far one.
        seenInside = device->popPick();
        pickingInside = device->isPicking();
        device->pushPick(0, 0);
    };
    quad(m_pScene, 0.5, 0.5, 2, 0.8f, 0.8f, colourMaterial(0, 1, 0));
    EXPECT_EQ(pickAt(0, 0), nearQuad);
    EXPECT_EQ(seenInside, nearQuad);
    EXPECT_FALSE(pickingInside);
}

TEST_P(GERDPicking, WhatIsDrawnWhileThePickIsPoppedIsNotPicked)
{
    srModelInstance* farQuad = quad(m_pScene, 0.5, 0.5, 2, 0.8f, 0.8f, colourMaterial(0, 1, 0));
    // Has no parent, so only the hook draws it. At z 0 it is nearer than the far quad and would
    // win if it were picked.
    srModelInstance* shadow = hold(quad(nullptr, 0.5, 0.5, 0, 0.8f, 0.8f, colourMaterial(0, 0, 0)));
    auto* hook = new HookNode;
    hook->setParent(m_pScene);
    hook->fnProcess = [&](srGERD* device)
    {
        bool picking = device->isPicking();
        if (picking)
            device->popPick();
        srRenderModelInstance(device, shadow);
        if (picking)
            device->pushPick(0, 0);
    };
    EXPECT_EQ(pickAt(0, 0), farQuad);
}

TEST_P(GERDPicking, PopWithoutPushGivesNull)
{
    m_pDevice->beginFrame();
    EXPECT_EQ(m_pDevice->popPick(), nullptr);
    EXPECT_FALSE(m_pDevice->isPicking());
    m_pDevice->endFrame();
}

INSTANTIATE_TEST_SUITE_P(Drivers, GERDPicking, ::testing::Values("srDD_OpenGL", "srDD_Software"),
                         DriverTestName);
