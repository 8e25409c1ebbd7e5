/*
 * Exercises the object model under the scene library: reference counts, the auto-release pool, the
 * registry of classes and instances, copying, and the totals of the library heap. Small classes
 * derived through srClassSupport stand in for real ones, and a shared counter of destructor calls
 * shows when objects go. Class nodes stay registered once a class has been used, so the test of
 * lazy registration needs classes that no earlier test has touched. Tests on the fixture also
 * compare the heap's block count before and after, which turns any object left behind into a
 * failure.
 */
#include "sr/srClass.h"
#include "sr/srHeap.h"
#include "sr/srNode.h"

#include <gtest/gtest.h>

namespace
{
// Counts TestThing destructors, which includes those of TestDerived objects. The fixture sets it
// to zero before each of its tests.
int s_iDestroyed = 0;

// Classes of a range of their own so that tests do not meet other registrations.
class TestThing : public srClassSupport<TestThing, srClass, 0x7F100>
{
  public:
    // Each class declares its own, because an inherited one would give the base's name.
    static const char* sGetClassName() { return "TestThing"; }
    TestThing() = default;
    explicit TestThing(int value) : m_iValue(value) {}
    ~TestThing() override { ++s_iDestroyed; }
    int m_iValue = 0;
    int m_iCopiedExtra = 0;
};

class TestDerived : public srClassSupport<TestDerived, TestThing, 0x7F101>
{
  public:
    static const char* sGetClassName() { return "TestDerived"; }
    TestDerived() = default;
    // The added 1000 is a marker: a field of 3 arrives as 1003 only if this function ran once,
    // while a plain member copy would leave 3.
    void copyFields(const TestDerived& source) { m_iOwn = source.m_iOwn + 1000; }
    int m_iOwn = 0;
};

// The last template argument marks the class as abstract in its class node. TestLeaf leaves it out
// and reads back as not abstract.
class TestAbstractBase : public srClassSupport<TestAbstractBase, srClass, 0x7F200, true>
{
  public:
    static const char* sGetClassName() { return "TestAbstractBase"; }
};

class TestLeaf : public srClassSupport<TestLeaf, TestAbstractBase, 0x7F201>
{
  public:
    static const char* sGetClassName() { return "TestLeaf"; }
};

// Brackets each test with an empty pool and a heap baseline, so a test must release or pool
// everything it creates.
class ReferenceCounting : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Draining comes first, since objects left in the pool would otherwise be destroyed later
        // and upset both the counter and the baseline.
        srClass::drainAutoReleasePool();
        s_iDestroyed = 0;
        m_blocks = srHeap::getBlockCount();
    }
    void TearDown() override
    {
        // Objects still in the pool hold heap blocks, so they must go before the comparison.
        srClass::drainAutoReleasePool();
        EXPECT_EQ(srHeap::getBlockCount(), m_blocks) << "library heap blocks leaked";
    }
    size_t m_blocks = 0;
};
} // namespace

TEST_F(ReferenceCounting, LastReleaseDestroysAndEarlierOnesDoNot)
{
    auto* thing = new TestThing(5);
    // A new object starts at zero references, so two calls make two and only the second release
    // destroys it.
    thing->addReference();
    thing->addReference();
    thing->release();
    EXPECT_EQ(s_iDestroyed, 0);
    EXPECT_EQ(thing->getReferenceCount(), 1);
    thing->release();
    EXPECT_EQ(s_iDestroyed, 1);
}

TEST_F(ReferenceCounting, ReleaseOfAnUnheldObjectDestroysIt)
{
    auto* thing = new TestThing;
    EXPECT_EQ(thing->getReferenceCount(), 0);
    // A count of zero means that nobody holds the object, and release() must destroy it rather
    // than count below zero.
    thing->release();
    EXPECT_EQ(s_iDestroyed, 1);
}

TEST_F(ReferenceCounting, PoolDrainDestroysOnlyObjectsNobodyTook)
{
    auto* unowned = new TestThing(1);
    auto* taken = new TestThing(2);
    unowned->autoRelease();
    taken->autoRelease();
    // This reference is what keeps the object through the drain. The drain does not use it up, so
    // one release afterwards destroys it.
    taken->addReference();
    EXPECT_EQ(srClass::getAutoReleaseCount(), 2u);
    EXPECT_EQ(s_iDestroyed, 0) << "nothing goes before the pool drains";

    srClass::drainAutoReleasePool();
    EXPECT_EQ(s_iDestroyed, 1);
    EXPECT_FALSE(taken->isAutoReleased());
    EXPECT_EQ(srClass::getAutoReleaseCount(), 0u);
    taken->release();
    EXPECT_EQ(s_iDestroyed, 2);
}

TEST_F(ReferenceCounting, ObjectDestroyedBeforeTheDrainLeavesThePool)
{
    auto* thing = new TestThing;
    thing->autoRelease();
    // Pooling adds no reference, so the count goes from 0 to 1 and back to 0, and the object dies
    // while the pool still lists it. Its entry must go with it, or the drain would use a dead
    // object.
    thing->addReference();
    thing->release(); // destroyed now, while pooled
    EXPECT_EQ(s_iDestroyed, 1);
    EXPECT_EQ(srClass::getAutoReleaseCount(), 0u);
    srClass::drainAutoReleasePool(); // must not touch it again
    EXPECT_EQ(s_iDestroyed, 1);
}

TEST_F(ReferenceCounting, AutoReleaseTwiceKeepsOneEntry)
{
    auto* thing = new TestThing;
    thing->autoRelease();
    thing->autoRelease();
    // With two entries the drain in TearDown would destroy the object twice.
    EXPECT_EQ(srClass::getAutoReleaseCount(), 1u);
    EXPECT_TRUE(thing->verify());
}

TEST(ClassRegistry, ClassNodesRegisterLazilyWithTheirChainAndAreFoundAgain)
{
    // These lookups do not create nodes. They find nothing only while TestLeaf is unused, so
    // ClassIdentity, which makes a TestLeaf, has to run after this test.
    EXPECT_EQ(srRegistry::findClassNode(0x7F201), nullptr);
    EXPECT_EQ(srRegistry::findClassNode(0x7F200), nullptr);

    srClassNode* leaf = TestLeaf::sGetClassNode();
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->getID(), 0x7F201u);
    EXPECT_STREQ(leaf->getName(), "TestLeaf");
    EXPECT_FALSE(leaf->isAbstract());

    srClassNode* base = srRegistry::findClassNode(0x7F200);
    ASSERT_NE(base, nullptr) << "the missing base registers with the class";
    EXPECT_EQ(leaf->getParent(), base);
    EXPECT_TRUE(base->isAbstract());
    EXPECT_EQ(base->getParent(), srClass::sGetClassNode());
    EXPECT_EQ(srClass::sGetClassNode()->getParent(), nullptr);

    // Registration happens once, and later calls must return the same node because code compares
    // nodes by address.
    EXPECT_EQ(TestLeaf::sGetClassNode(), leaf);
    EXPECT_EQ(srRegistry::findClassNode(0x7F201), leaf);
    EXPECT_EQ(srRegistry::findClassNode("TestLeaf"), leaf);
    EXPECT_TRUE(leaf->isDerivedFrom(base));
    EXPECT_FALSE(base->isDerivedFrom(leaf));
}

TEST_F(ReferenceCounting, InstancesAreFoundByClassAndNameUntilDestroyed)
{
    auto* first = new TestDerived;
    first->setName("Shared Mesh");
    auto* second = new TestThing;
    second->setName("Other");

    EXPECT_EQ(srRegistry::find(TestDerived::sGetClassNode(), "Shared Mesh"), first);
    EXPECT_EQ(srRegistry::find(TestThing::sGetClassNode(), "Shared Mesh"), first)
        << "a search under the base class finds derived instances";
    // A search goes down to derived classes but not up: "Other" is a plain TestThing.
    EXPECT_EQ(srRegistry::find(TestDerived::sGetClassNode(), "Other"), nullptr);
    // Instance names are matched with regard to case.
    EXPECT_EQ(srRegistry::find(TestThing::sGetClassNode(), "shared mesh"), nullptr);

    std::vector<srClass*> all;
    srRegistry::collectInstances(TestThing::sGetClassNode(), all);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], first);
    EXPECT_EQ(all[1], second);

    // The object is gone after this call, so the checks below search by class and name and do not
    // follow the pointer.
    first->release();
    EXPECT_EQ(srRegistry::find(TestDerived::sGetClassNode(), "Shared Mesh"), nullptr);
    EXPECT_EQ(srRegistry::find(TestThing::sGetClassNode(), "Shared Mesh"), nullptr);
    EXPECT_EQ(srRegistry::getInstanceCount(TestDerived::sGetClassNode()), 0u);
    second->release();
}

TEST_F(ReferenceCounting, RegistryKeepsOrderThroughManyRemovals)
{
    std::vector<TestThing*> things;
    for (int i = 0; i < 50; ++i)
        things.push_back(new TestThing(i));
    // Destroys the even values and leaves 25 odd ones. The released pointers stay in the vector
    // but must not be used again.
    for (int i = 0; i < 50; i += 2)
        things[i]->release();
    std::vector<srClass*> left;
    srRegistry::collectInstances(TestThing::sGetClassNode(), left);
    ASSERT_EQ(left.size(), 25u);
    // Creation order must survive, so entry 0 holds 1 and entry 24 holds 49. Filling each gap with
    // the last entry would keep the same set but fail here.
    for (size_t k = 0; k < left.size(); ++k)
        EXPECT_EQ(static_cast<TestThing*>(left[k])->m_iValue, static_cast<int>(2 * k + 1));
    for (int i = 1; i < 50; i += 2)
        things[i]->release();
}

TEST_F(ReferenceCounting, CopyIsASeparateRegisteredInstanceWithItsOwnFields)
{
    auto* source = new TestDerived;
    source->setName("Original");
    source->m_iValue = 7;
    source->m_iOwn = 3;
    srClass* made = source->vCopy();
    ASSERT_NE(made, nullptr);
    auto* copy = static_cast<TestDerived*>(made);
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->vGetClassID(), 0x7F101u);
    EXPECT_STREQ(copy->getName(), "Original");
    EXPECT_EQ(copy->m_iValue, 7) << "the base part is assigned";
    EXPECT_EQ(copy->m_iOwn, 1003) << "the class's own fields go through copyFields";
    // References belong to the holders of the source and are not copied, so the single release
    // below destroys the copy.
    EXPECT_EQ(copy->getReferenceCount(), 0);
    EXPECT_EQ(srRegistry::getInstanceCount(TestDerived::sGetClassNode()), 2u);
    copy->release();
    source->release();
}

TEST_F(ReferenceCounting, InstanceFailsCleanlyWhenTheHeapIsOut)
{
    TestThing prototype;
    // Makes the allocation inside vInstance fail. It is set back to 0 before the checks so that
    // later allocations work again.
    srHeap::setFailAfter(1);
    srClass* made = prototype.vInstance();
    srHeap::setFailAfter(0);
    EXPECT_EQ(made, nullptr);
    // The prototype lives on the stack until the end of the test, so its own destructor has not
    // been counted yet.
    EXPECT_EQ(s_iDestroyed, 0) << "no constructor ran, so no destructor either";
}

TEST(ClassIdentity, NamesIdsAndKinds)
{
    TestDerived derived;
    TestLeaf leaf;
    EXPECT_STREQ(derived.vGetClassName(), "TestDerived");
    EXPECT_EQ(derived.vGetClassID(), 0x7F101u);
    EXPECT_TRUE(derived.isKindOf(0x7F100));
    EXPECT_TRUE(derived.isKindOf(srClass::CLASS_ID));
    EXPECT_FALSE(derived.isKindOf(0x7F200));
    // vInstance works from the object's actual class, so a TestLeaf yields another TestLeaf, which
    // the caller must release.
    srClass* other = leaf.vInstance();
    EXPECT_EQ(other->vGetClassID(), 0x7F201u);
    other->release();
}

TEST(LibraryHeap, TotalsFollowAllocations)
{
    // Other live objects may hold blocks, so the checks use differences from this starting point.
    size_t blocks = srHeap::getBlockCount(), bytes = srHeap::getByteCount();
    void* a = srHeap::allocate(100);
    void* b = srHeap::allocateZeroed(28);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(static_cast<unsigned char*>(b)[27], 0);
    EXPECT_EQ(srHeap::getBlockCount(), blocks + 2);
    EXPECT_EQ(srHeap::getByteCount(), bytes + 128);
    // The block may move, so the returned pointer replaces the old one. The totals count requested
    // sizes: 10 + 28 = 38.
    a = srHeap::reallocate(a, 10);
    EXPECT_EQ(srHeap::getByteCount(), bytes + 38);
    srHeap::free(a);
    srHeap::free(b);
    // Freeing null must leave the totals alone, or the block count below would be one short.
    srHeap::free(nullptr);
    EXPECT_EQ(srHeap::getBlockCount(), blocks);
    EXPECT_EQ(srHeap::allocate(0), nullptr);
}

namespace
{
// Adds no constructor of its own, so the (parent) constructor comes from srNode through
// srClassSupport, and instances made that way must be registered too.
class InheritingNode : public srClassSupport<InheritingNode, srNode, 0x7F500>
{
  public:
    static const char* sGetClassName() { return "InheritingNode"; }
    using srClassSupport::srClassSupport;
};
} // namespace

TEST(ClassSupport, InheritedConstructorsStillRegisterTheInstance)
{
    srNode parent;
    auto* node = new InheritingNode(&parent); // the node's (parent) constructor
    EXPECT_EQ(node->getParent(), &parent);
    EXPECT_EQ(srRegistry::getInstanceCount(InheritingNode::sGetClassNode()), 1u);
    EXPECT_EQ(InheritingNode::sGetClassNode()->getParent(), srNode::sGetClassNode());
    node->release(); // only the parent held it
    EXPECT_EQ(srRegistry::getInstanceCount(InheritingNode::sGetClassNode()), 0u);
    // The destroyed child must also have left its parent's list.
    EXPECT_EQ(parent.getChildCount(), 0);
}
