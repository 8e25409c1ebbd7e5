/*
 * Keeps the registry of classes with their live instances, and the reference counts and release
 * pool of library objects. Each class node points to an instance store, which instances enter and
 * leave through registerInstance and unregisterInstance and which the searches read. Nodes, stores
 * and the pool are reached through function-local statics shared by the whole program. No lock
 * guards them, so calls from several threads need ordering from outside.
 */
#include "sr/srClass.h"

#include "sr/srAssert.h"
#include "sr/srHeap.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>

namespace
{
// Instances of one class in construction order. A removed instance leaves a
// hole that is closed once holes make up half of the slots, so that removal
// stays cheap with thousands of instances.
struct InstanceStore
{
    std::vector<srClass*> slots;
    // Maps each live instance to its index in slots, so that removal needs no search. Holes have
    // no entry here, which makes its size the number of live instances.
    std::unordered_map<srClass*, size_t> positions;
    size_t holes = 0;

    void add(srClass* instance)
    {
        // A second add keeps the first position, so an instance fills one slot at most.
        if (positions.count(instance))
            return;
        positions[instance] = slots.size();
        slots.push_back(instance);
    }
    void remove(srClass* instance)
    {
        auto it = positions.find(instance);
        if (it == positions.end())
            return;
        // The slot is set to null, not erased, because erasing would shift later instances and
        // make their stored positions wrong.
        slots[it->second] = nullptr;
        positions.erase(it);
        // Compaction starts when holes exceed half of the slots. With 4 slots, the second removal
        // gives 4 > 4, which is false; the third gives 6 > 4 and compacts.
        if (++holes * 2 > slots.size())
            compact();
    }
    void compact()
    {
        // Survivors slide down in order. The write index never passes the slot being read, so the
        // vector can be rewritten while it is walked.
        size_t out = 0;
        for (srClass* instance : slots)
            if (instance)
            {
                positions[instance] = out;
                slots[out++] = instance;
            }
        slots.resize(out);
        holes = 0;
    }
};

struct Registry
{
    std::map<UINT32, std::unique_ptr<srClassNode>> nodes;
    // Nodes hold plain pointers to these stores. Each store is allocated on its own so that its
    // address stays the same when the vector grows.
    std::vector<std::unique_ptr<InstanceStore>> stores;
};

Registry& TheRegistry()
{
    // Built on the first call, so classes can register even while other static objects are still
    // being initialised.
    static Registry registry;
    return registry;
}

// The pool of objects handed on without an owner. Destroyed objects leave
// holes (null) that the next drain skips.
std::vector<srClass*>& ThePool()
{
    static std::vector<srClass*> pool;
    return pool;
}
} // namespace

// ---------------------------------------------------------------------------
// Class nodes and the registry

srClassNode::srClassNode(const char* name, srClassNode* parent, UINT32 id, bool abstract)
    : m_strName(name ? name : ""), m_uiID(id), m_pParent(parent), m_fAbstract(abstract),
      m_pInstances(nullptr)
{
}

bool srClassNode::isDerivedFrom(const srClassNode* node) const
{
    // The walk starts at this node itself and ends above the root, so a null argument matches
    // nothing and gives false.
    for (const srClassNode* walk = this; walk; walk = walk->m_pParent)
        if (walk == node)
            return true;
    return false;
}

// Gives this file's local functions a way to the node's private members. The store type is local
// to this file, which is why the node holds it as a void pointer that is cast back here.
struct srClassNodeAccess
{
    static InstanceStore* store(srClassNode* node)
    {
        return static_cast<InstanceStore*>(node->m_pInstances);
    }
    static void setStore(srClassNode* node, InstanceStore* store) { node->m_pInstances = store; }
    static const std::string& name(const srClassNode* node) { return node->m_strName; }
};

namespace
{
InstanceStore* StoreOf(srClassNode* node)
{
    return srClassNodeAccess::store(node);
}
} // namespace

srClassNode* srRegistry::findClassNode(UINT32 id)
{
    auto& nodes = TheRegistry().nodes;
    auto it = nodes.find(id);
    return it == nodes.end() ? nullptr : it->second.get();
}

srClassNode* srRegistry::findClassNode(const char* name)
{
    if (!name)
        return nullptr;
    // Nodes are ordered by identifier, so if two classes share a name, the one with the lowest
    // identifier is returned.
    for (auto& entry : TheRegistry().nodes)
        if (srClassNodeAccess::name(entry.second.get()) == name)
            return entry.second.get();
    return nullptr;
}

srClassNode* srRegistry::registerClass(const char* name, srClassNode* parent, UINT32 id,
                                       bool abstract)
{
    // For a known identifier the name, parent and abstract flag passed in are ignored.
    if (srClassNode* existing = findClassNode(id))
        return existing;
    Registry& registry = TheRegistry();
    std::unique_ptr<srClassNode> node(new srClassNode(name, parent, id, abstract));
    registry.stores.push_back(std::make_unique<InstanceStore>());
    srClassNodeAccess::setStore(node.get(), registry.stores.back().get());
    srClassNode* result = node.get();
    registry.nodes[id] = std::move(node);
    return result;
}

srClassNode* srRegistry::obtainClassNode(UINT32 id, const char* name, bool abstract,
                                         srClassNode* (*getParent)())
{
    if (srClassNode* existing = findClassNode(id))
        return existing;
    // The parent function usually leads back into obtainClassNode for the base class, so the chain
    // registers from the root down. It runs only when the node is missing, which keeps later
    // lookups to one map search.
    srClassNode* parent = getParent ? getParent() : nullptr;
    return registerClass(name, parent, id, abstract);
}

void srRegistry::registerInstance(srClass* instance, srClassNode* node)
{
    SR_ASSERT(instance && node);
    if (instance && node)
        StoreOf(node)->add(instance);
}

void srRegistry::unregisterInstance(srClass* instance, srClassNode* node)
{
    if (instance && node)
        StoreOf(node)->remove(instance);
}

srClass* srRegistry::find(srClassNode* node, const char* name)
{
    if (!node || !name)
        return nullptr;
    for (srClass* instance : StoreOf(node)->slots)
        if (instance && std::strcmp(instance->getName(), name) == 0)
            return instance;
    return nullptr;
}

void srRegistry::collectInstances(srClassNode* node, std::vector<srClass*>& out)
{
    // Cleared before the null check, so the caller never keeps results of an earlier search.
    out.clear();
    if (!node)
        return;
    for (srClass* instance : StoreOf(node)->slots)
        if (instance)
            out.push_back(instance);
}

size_t srRegistry::getInstanceCount(srClassNode* node)
{
    return node ? StoreOf(node)->positions.size() : 0;
}

// ---------------------------------------------------------------------------
// Names

void srRuntimeClass::setName(const char* name)
{
    if (name)
        m_strName = name;
    else
        m_strName.clear();
}

const char* srRuntimeClass::getName() const
{
    return m_strName.c_str();
}

// ---------------------------------------------------------------------------
// srClass

srClassNode* srClass::sGetClassNode()
{
    // The root has no parent function, which is what ends the upward chain of registrations.
    return srRegistry::obtainClassNode(CLASS_ID, sGetClassName(), true, nullptr);
}

const char* srClass::vGetClassName() const
{
    return sGetClassName();
}

UINT32 srClass::vGetClassID() const
{
    return CLASS_ID;
}

srClassNode* srClass::vGetClassNode() const
{
    return sGetClassNode();
}

void srClass::dump() const
{
    std::fprintf(stderr, "%s 0x%X \"%s\" references %d%s\n", vGetClassName(),
                 static_cast<unsigned>(vGetClassID()), getName(), static_cast<int>(m_iReferences),
                 m_iPoolIndex >= 0 ? " (auto-released)" : "");
}

bool srClass::verify() const
{
    if (m_iReferences < 0)
        return false;
    if (m_iPoolIndex >= 0)
    {
        // A pooled object must be found at exactly the index it remembers.
        auto& pool = ThePool();
        if (static_cast<size_t>(m_iPoolIndex) >= pool.size() || pool[m_iPoolIndex] != this)
            return false;
    }
    return true;
}

srClass::~srClass()
{
    if (m_iPoolIndex >= 0)
    {
        auto& pool = ThePool();
        // An object destroyed while still pooled empties its slot; otherwise the next drain would
        // reach freed memory through it.
        if (static_cast<size_t>(m_iPoolIndex) < pool.size() && pool[m_iPoolIndex] == this)
            pool[m_iPoolIndex] = nullptr;
        m_iPoolIndex = -1;
    }
}

srClass* srClass::vInstance() const
{
    return nullptr;
}

srClass* srClass::vCopy() const
{
    return nullptr;
}

bool srClass::isKindOf(UINT32 id) const
{
    for (srClassNode* node = vGetClassNode(); node; node = node->getParent())
        if (node->getID() == id)
            return true;
    return false;
}

void srClass::addReference()
{
    ++m_iReferences;
}

void srClass::release()
{
    // The guard keeps a count of 0 from going negative, so the test below also destroys an object
    // that was never owned.
    if (m_iReferences > 0)
        --m_iReferences;
    if (m_iReferences == 0)
        delete this;
}

void srClass::autoRelease()
{
    // A repeated call changes nothing. The object remembers a single index, so it may occupy only
    // one slot.
    if (m_iPoolIndex >= 0)
        return;
    auto& pool = ThePool();
    // The index is read before the append, when the size is still the position the object is about
    // to take.
    m_iPoolIndex = static_cast<INT32>(pool.size());
    pool.push_back(this);
}

void srClass::drainAutoReleasePool()
{
    auto& pool = ThePool();
    // Destroying an object may release others into the pool or out of it;
    // indexes stay valid because entries are only appended or set to null.
    for (size_t i = 0; i < pool.size(); ++i)
    {
        // The loop reads the pool size anew on each pass, so objects that a destructor adds are
        // handled in this same drain.
        srClass* object = pool[i];
        if (!object)
            continue;
        // Both sides of the link are cut before the delete, so the destructor leaves the pool
        // alone. A surviving object can be pooled again later.
        pool[i] = nullptr;
        object->m_iPoolIndex = -1;
        if (object->m_iReferences == 0)
            delete object;
    }
    // Each slot has been set to null by now, so no live object still holds an index into the
    // emptied pool.
    pool.clear();
}

size_t srClass::getAutoReleaseCount()
{
    size_t count = 0;
    for (srClass* object : ThePool())
        if (object)
            ++count;
    return count;
}

void* srClass::operator new(size_t size)
{
    void* block = srHeap::allocate(size);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void* srClass::operator new(size_t size, const std::nothrow_t&) noexcept
{
    // Null is passed on here. Because this form is noexcept, the new expression then skips the
    // constructor and yields null, which vCopy checks for.
    return srHeap::allocate(size);
}

void srClass::operator delete(void* block) noexcept
{
    srHeap::free(block);
}

// Called by the language when a constructor throws inside a new expression that used the nothrow
// form.
void srClass::operator delete(void* block, const std::nothrow_t&) noexcept
{
    srHeap::free(block);
}
