/*
 * Exercises scene-graph nodes: how placements compose from parent to child, how the parent link
 * carries or withholds a reference, and how flags and hooks steer the traversal that builds the
 * render list. The tree tests work with CountedNode, whose destructor bumps a shared counter, so
 * the tests can tell exactly when a release takes nodes down. The fixture zeroes that counter
 * before a test and drains the auto-release pool after it. A root made on the heap gets its
 * reference from the test, while a child made through CountedNode's parent constructor is held by
 * its parent.
 */
#include "sr/srModel.h"
#include "sr/srNode.h"
#include "sr/srScene.h"

#include "fixtures/Fixtures.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
constexpr double PI = 3.14159265358979323846;

// Shared by all CountedNode objects, so expectations read it as a running total since the start of
// the test, not as a difference between two steps.
int s_iNodesDestroyed = 0;

class CountedNode : public srClassSupport<CountedNode, srNode, 0x7F300>
{
  public:
    static const char* sGetClassName() { return "CountedNode"; }
    CountedNode() = default;
    // The 1 asks the parent to take a reference. A child made this way has a count of 1 that
    // belongs to the parent, and the test owes no release for it.
    explicit CountedNode(srNode* parent) { setParent(parent, 1); }
    ~CountedNode() override { ++s_iNodesDestroyed; }
};

// The tolerance is needed because cos(PI / 2) in doubles is about 6e-17 and not 0, so quarter
// turns miss whole numbers by a little.
void ExpectNear(const srVector3T<double>& v, double x, double y, double z)
{
    EXPECT_NEAR(v.x, x, 1e-9);
    EXPECT_NEAR(v.y, y, 1e-9);
    EXPECT_NEAR(v.z, z, 1e-9);
}

class NodeTrees : public ::testing::Test
{
  protected:
    void SetUp() override { s_iNodesDestroyed = 0; }
    // Runs before the next SetUp zeroes the counter, so a node that the drain destroys is not
    // counted in the following test.
    void TearDown() override { srClass::drainAutoReleasePool(); }
};
} // namespace

TEST_F(NodeTrees, WorldMatricesComposeThroughThreeLevels)
{
    auto* root = new CountedNode;
    root->addReference();
    root->setLocation(100, 0, 0);
    root->setRotation(0, PI / 2, 0); // heading a quarter turn: +z becomes +x
    root->setScale(2, 2, 2);
    auto* middle = new CountedNode(root);
    middle->setLocation(0, 10, 5);
    auto* leaf = new CountedNode(middle);
    leaf->setLocation(1, 0, 0);
    leaf->setRotation(-PI / 2, 0, 0); // pitch up a quarter turn: +z becomes +y

    // middle: root maps (0, 10, 5) to 100 + 2 * rotY(90)(0, 10, 5) = (110, 20, 0).
    ExpectNear(middle->getWorldSpaceLocation(), 110, 20, 0);
    // leaf: (1, 0, 0) in middle's frame, which is root's frame shifted: rotY(90)(1,0,0) = (0,0,-1).
    ExpectNear(leaf->getWorldSpaceLocation(), 110, 20, -2);

    // The pitch turns the leaf's +z to +y, and the root's heading about y leaves +y where it is.
    // The scale of 2 must not lengthen this direction; it shows in getWorldSpaceScale.
    srVector3T<double> facing = leaf->getWorldSpaceDOF();
    ExpectNear(facing, 0, 1, 0);
    ExpectNear(leaf->getWorldSpaceScale(), 2, 2, 2);

    srPlacement world = leaf->getWorldSpaceMatrix();
    // A unit forward step, scaled by 2, points up.
    ExpectNear(world.apply({0, 0, 1}), 110, 22, -2);

    // Moving the root moves everything below it.
    root->setLocation(0, 0, 0);
    // Just the root was touched, so a world placement remembered from the queries above would
    // still give x = 110 here.
    ExpectNear(leaf->getWorldSpaceLocation(), 10, 20, -2);
    root->release();
    EXPECT_EQ(s_iNodesDestroyed, 3);
}

TEST_F(NodeTrees, RotateTurnsAboutTheNodesOwnAxis)
{
    srNode node;
    node.setRotation(0, PI / 2, 0);
    node.rotate(PI / 2, {1, 0, 0}); // then pitch down in the turned frame
    // Column 2 is where the rotation takes +z. Turning about the node's own x axis takes (0, 0, 1)
    // to (0, -1, 0), which the heading leaves alone. Turning about the parent's x axis would end
    // at (1, 0, 0), so this tells the two orders apart.
    srVector3T<double> forward = node.getRotation().column(2);
    ExpectNear(forward, 0, -1, 0);
}

TEST_F(NodeTrees, ReleasingTheRootReleasesTheTreeButSparesHeldChildren)
{
    auto* root = new CountedNode;
    root->addReference();
    auto* a = new CountedNode(root);
    auto* b = new CountedNode(root);
    // No pointer is kept: a holds this node, and releasing the root has to reach it through a.
    new CountedNode(a);
    b->addReference(); // someone else holds b
    // Counts direct children, so the node under a is not included.
    EXPECT_EQ(root->getChildCount(), 2);

    root->release();
    EXPECT_EQ(s_iNodesDestroyed, 3) << "root, a and a's child";
    EXPECT_EQ(b->getParent(), nullptr) << "b survives as a root of its own";
    EXPECT_EQ(b->getReferenceCount(), 1);
    b->release();
    EXPECT_EQ(s_iNodesDestroyed, 4);
}

TEST_F(NodeTrees, ReleasingAChildThatOnlyTheParentHeldTakesItOut)
{
    auto* root = new CountedNode;
    root->addReference();
    auto* a = new CountedNode(root);
    auto* b = new CountedNode(root);
    auto* c = new CountedNode(root);
    // Gives back the reference the parent held. The destructor must unlink b, or the root would
    // later release a deleted node; the final total of 4 shows that b went once.
    b->release();
    EXPECT_EQ(s_iNodesDestroyed, 1);
    EXPECT_EQ(root->getFirstChild(), a);
    EXPECT_EQ(a->getNextSibling(), c);
    EXPECT_EQ(c->getPreviousSibling(), a);
    EXPECT_EQ(root->getLastChild(), c);
    root->release();
    EXPECT_EQ(s_iNodesDestroyed, 4);
}

TEST_F(NodeTrees, ReparentingMovesTheParentsReference)
{
    auto* first = new CountedNode;
    auto* second = new CountedNode;
    first->addReference();
    second->addReference();
    auto* child = new CountedNode(first);
    // The first parent holds the child's one reference, so the count must not touch zero between
    // leaving the old parent and joining the new one.
    child->setParent(second, 1);
    EXPECT_EQ(child->getReferenceCount(), 1);
    EXPECT_EQ(first->getChildCount(), 0);
    EXPECT_EQ(second->getFirstChild(), child);
    first->release();
    EXPECT_EQ(s_iNodesDestroyed, 1);
    second->release();
    EXPECT_EQ(s_iNodesDestroyed, 3);
}

TEST_F(NodeTrees, AttachingWithoutKeepLeavesOwnershipWithTheCaller)
{
    auto* root = new CountedNode;
    root->addReference();
    auto* loose = new CountedNode;
    loose->addReference();
    // With 0 the link is made without a reference. The root's end then has to clear the parent
    // pointer, because loose lives on and would otherwise point at a deleted node.
    loose->setParent(root, 0);
    EXPECT_EQ(loose->getReferenceCount(), 1);
    root->release();
    EXPECT_EQ(s_iNodesDestroyed, 1);
    EXPECT_EQ(loose->getParent(), nullptr);
    loose->release();
}

TEST_F(NodeTrees, ANodeCannotBecomeItsOwnDescendant)
{
    // While this object lives, a failed assertion arrives as an exception that EXPECT_THROW can
    // catch.
    fixtures::AssertionsThrow assertions;
    srNode root, child;
    child.setParent(&root, 0);
    EXPECT_THROW(root.setParent(&child, 0), fixtures::AssertionFailure);
    EXPECT_EQ(root.getParent(), nullptr);
    child.setParent(nullptr);
}

TEST_F(NodeTrees, FlagsAreIndividualBits)
{
    srNode node;
    // Flags are passed as bit numbers, not masks: bits 0 and 16 give 0x1 + 0x10000 = 0x10001.
    node.setFlag(SR_NODE_HIDDEN);
    node.setFlag(16);
    EXPECT_TRUE(node.isFlagSet(0));
    EXPECT_TRUE(node.isFlagSet(16));
    EXPECT_FALSE(node.isFlagSet(1));
    EXPECT_EQ(node.getFlags(), 0x10001u);
    node.clearFlag(0);
    EXPECT_EQ(node.getFlags(), 0x10000u);
    // Bit 40 lies outside a 32-bit word, where C++ leaves a shift by that number undefined; the
    // expected answer is a plain false.
    EXPECT_FALSE(node.isFlagSet(40));
}

namespace
{
// The hook's data is the pointer given to setPreTraverseHook, here the vector, which therefore has
// to outlive the traversal.
void RecordHook(srNode* node, srTraverseInfo& info, void* data)
{
    static_cast<std::vector<srNode*>*>(data)->push_back(node);
    (void)info;
}
} // namespace

TEST_F(NodeTrees, TraversalListsShownInstancesAndHonoursTheFlags)
{
    auto* scene = new srScene;
    scene->addReference();
    auto* model = new srMeshModel(3, 1);
    auto* shown = new srModelInstance(scene);
    shown->setModel(model);
    auto* hidden = new srModelInstance(scene);
    hidden->setModel(model);
    hidden->setFlag(SR_NODE_HIDDEN);
    auto* underHidden = new srModelInstance(hidden);
    underHidden->setModel(model);
    auto* closed = new srNode(scene);
    closed->setFlag(SR_NODE_NO_CHILDREN);
    auto* underClosed = new srModelInstance(closed);
    underClosed->setModel(model);
    auto* noModel = new srModelInstance(scene);

    std::vector<srNode*> hooked;
    closed->setPreTraverseHook(RecordHook, &hooked);

    srTraverseInfo info;
    scene->collect(info, nullptr);
    // Two of the instances remain: hidden is left out by its own flag, underClosed is not reached,
    // and noModel has nothing to draw. The hook on closed still fires, so the no-children flag
    // stops the descent and not the visit.
    ASSERT_EQ(info.iCount, 2);
    EXPECT_EQ(info.pEntries[0].pNode, shown);
    EXPECT_EQ(info.pEntries[1].pNode, underHidden) << "a hidden node still passes to its children";
    ASSERT_EQ(hooked.size(), 1u);
    EXPECT_EQ(hooked[0], closed);
    (void)noModel;
    scene->release();
}

TEST_F(NodeTrees, RenderListGrowsPastItsCapacity)
{
    srTraverseInfo info;
    srNode node;
    for (int i = 0; i < 100; ++i)
        info.append(&node, static_cast<UINT32>(i));
    ASSERT_EQ(info.iCount, 100);
    EXPECT_EQ(info.pEntries[99].uiData, 99u);
}

TEST_F(NodeTrees, CopyOfANodeKeepsPlacementButNotTheTree)
{
    auto* parent = new srNode;
    parent->addReference();
    auto* node = new srNode(parent);
    node->setLocation(1, 2, 3);
    node->setFlag(5);
    node->setName("Original");
    srClass* made = node->vCopy();
    ASSERT_NE(made, nullptr);
    auto* copy = static_cast<srNode*>(made);
    ExpectNear(copy->getLocation(), 1, 2, 3);
    EXPECT_TRUE(copy->isFlagSet(5));
    EXPECT_EQ(copy->getParent(), nullptr);
    EXPECT_STREQ(copy->getName(), "Original");
    // The copy hangs in no tree, so releasing the parent would not reach it.
    copy->release();
    parent->release();
}
