#pragma once
// Library objects: names, reference counts, the automatic release pool, the
// class registry and the class-support template that every library class and
// every class derived from one goes through.
//
// Reference counting. A new object has a count of 0. An owner takes a reference
// with addReference and gives it up with release; release of the last reference
// destroys the object. release on an object that nobody holds (count 0)
// destroys it at once. An object handed on without an owner is put on the
// automatic release pool with autoRelease: when the pool drains, each object in
// it that still has a count of 0 is destroyed; one that has been taken by an
// owner in the meantime just leaves the pool.
//
// The pool drains when drainAutoReleasePool is called: the device calls it at
// the end of every frame, and srExit drains it once more.
//
// Registry. Every class has a class node with its name, identifier, parent node
// and abstract flag; nodes register lazily, the first time a class's node is
// asked for (construction of an instance asks for it), parents first. Every
// instance is registered under the node of its class and of each library class
// above it that goes through srClassSupport, so that a search under a base
// class also finds instances of derived classes. Instances are kept in the
// order they were constructed.

#include "sr/srTypes.h"

#include <new>
#include <string>
#include <type_traits>
#include <vector>

class srClass;

class srClassNode
{
  public:
    const char* getName() const { return m_strName.c_str(); }
    UINT32 getID() const { return m_uiID; }
    srClassNode* getParent() const { return m_pParent; }
    bool isAbstract() const { return m_fAbstract; }
    // True when this node is the given node or lies below it.
    bool isDerivedFrom(const srClassNode* node) const;

  private:
    friend class srRegistry;
    friend struct srClassNodeAccess;
    srClassNode(const char* name, srClassNode* parent, UINT32 id, bool abstract);

    std::string m_strName;
    UINT32 m_uiID;
    srClassNode* m_pParent;
    bool m_fAbstract;
    void* m_pInstances; // the registry's instance store for this class
};

class srRegistry
{
  public:
    // The node of an identifier, or null when it is not registered yet.
    static srClassNode* findClassNode(UINT32 id);
    // The node of a registered class name, or null.
    static srClassNode* findClassNode(const char* name);
    // Registers a class; an identifier that is registered already keeps its node.
    static srClassNode* registerClass(const char* name, srClassNode* parent, UINT32 id,
                                      bool abstract);
    // The node of an identifier, registering it (after its parent, which the
    // given function supplies) when it is missing.
    static srClassNode* obtainClassNode(UINT32 id, const char* name, bool abstract,
                                        srClassNode* (*getParent)());

    static void registerInstance(srClass* instance, srClassNode* node);
    static void unregisterInstance(srClass* instance, srClassNode* node);

    // The first instance registered under the node whose name equals the name
    // (exact comparison), or null.
    static srClass* find(srClassNode* node, const char* name);
    // The instances registered under the node, in construction order.
    static void collectInstances(srClassNode* node, std::vector<srClass*>& out);
    static size_t getInstanceCount(srClassNode* node);
};

// The name that every library object carries.
class srRuntimeClass
{
  public:
    // Copies the name; null or "" clears it.
    void setName(const char* name);
    // The name, "" when there is none.
    const char* getName() const;

  protected:
    srRuntimeClass() = default;
    srRuntimeClass(const srRuntimeClass& other) = default;
    srRuntimeClass& operator=(const srRuntimeClass& other) = default;
    virtual ~srRuntimeClass() = default;

  private:
    std::string m_strName;
};

class srClass : public srRuntimeClass
{
  public:
    static constexpr UINT32 CLASS_ID = 0;
    static const char* sGetClassName() { return "srClass"; }
    // The root node; parent of every root-level class.
    static srClassNode* sGetClassNode();

    virtual const char* vGetClassName() const;
    virtual UINT32 vGetClassID() const;
    virtual srClassNode* vGetClassNode() const;
    // Writes one line about the object to stderr.
    virtual void dump() const;
    // True when the object's own bookkeeping is consistent.
    virtual bool verify() const;
    virtual ~srClass();
    // A new default instance of the object's class on the library heap, or null.
    virtual srClass* vInstance() const;
    // A new instance of the object's class with the object's contents, or null.
    virtual srClass* vCopy() const;

    // True when the object's class is the class of that identifier or lies below it.
    bool isKindOf(UINT32 id) const;

    void addReference();
    void release();
    void autoRelease();
    INT32 getReferenceCount() const { return m_iReferences; }
    bool isAutoReleased() const { return m_iPoolIndex >= 0; }

    static void drainAutoReleasePool();
    static size_t getAutoReleaseCount();

    // Library objects live on the library heap.
    static void* operator new(size_t size);
    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void* operator new(size_t, void* storage) noexcept { return storage; }
    static void operator delete(void* block) noexcept;
    static void operator delete(void* block, const std::nothrow_t&) noexcept;
    static void operator delete(void*, void*) noexcept {}

    // Assignment copies the name only: references and the pool stay with each object.
    srClass& operator=(const srClass& other)
    {
        srRuntimeClass::operator=(other);
        return *this;
    }

  protected:
    srClass() = default;
    // A copy starts unowned and outside the pool.
    srClass(const srClass& other) : srRuntimeClass(other) {}

  private:
    INT32 m_iReferences = 0;
    INT32 m_iPoolIndex = -1;
};

// Registers its owner under a class node for the owner's lifetime. It is a
// member of srClassSupport, so it is made after the base class's part and
// undone before it.
class srInstanceRegistration
{
  public:
    srInstanceRegistration(srClass* owner, srClassNode* node) : m_pOwner(owner), m_pNode(node)
    {
        srRegistry::registerInstance(owner, node);
    }
    ~srInstanceRegistration() { srRegistry::unregisterInstance(m_pOwner, m_pNode); }
    srInstanceRegistration(const srInstanceRegistration&) = delete;
    srInstanceRegistration& operator=(const srInstanceRegistration&) = delete;

  private:
    srClass* m_pOwner;
    srClassNode* m_pNode;
};

// The class-support layer: gives class T (derived from Base) its name,
// identifier and class node, registers each instance, and supplies vInstance
// and vCopy. T declares `static const char* sGetClassName()`. vCopy makes a
// default instance and, when T has `void copyFields(const T& source)`, assigns
// the Base part with Base's assignment and then calls copyFields for T's own
// fields; otherwise it uses T's assignment.
template <class T, class Base, UINT32 ID, bool ABSTRACT = false> class srClassSupport : public Base
{
  public:
    using Base::Base;
    static constexpr UINT32 CLASS_ID = ID;

    static srClassNode* sGetClassNode()
    {
        return srRegistry::obtainClassNode(ID, T::sGetClassName(), ABSTRACT, &Base::sGetClassNode);
    }
    const char* vGetClassName() const override { return T::sGetClassName(); }
    UINT32 vGetClassID() const override { return ID; }
    srClassNode* vGetClassNode() const override { return sGetClassNode(); }

    srClass* vInstance() const override
    {
        if constexpr (std::is_default_constructible_v<T>)
            return new (std::nothrow) T();
        else
            return nullptr;
    }

    srClass* vCopy() const override
    {
        if constexpr (std::is_default_constructible_v<T>)
        {
            T* copy = static_cast<T*>(vInstance());
            if (!copy)
                return nullptr;
            const T& self = static_cast<const T&>(*this);
            if constexpr (requires { copy->copyFields(self); })
            {
                static_cast<Base&>(*copy) = static_cast<const Base&>(self);
                copy->copyFields(self);
            }
            else
                *copy = self;
            return copy;
        }
        else
            return nullptr;
    }

  protected:
    srClassSupport(const srClassSupport& other) : Base(other) {}
    srClassSupport& operator=(const srClassSupport& other)
    {
        Base::operator=(other);
        return *this;
    }

  private:
    srInstanceRegistration m_registration{this, sGetClassNode()};
};

// Releases a held reference and clears the pointer.
template <class T> inline void srReleaseRef(T*& object)
{
    if (object)
    {
        T* held = object;
        object = nullptr;
        held->release();
    }
}

// Replaces a held reference: the new object is taken before the old is released.
template <class T> inline void srAssignRef(T*& slot, T* object)
{
    if (object)
        object->addReference();
    T* old = slot;
    slot = object;
    if (old)
        old->release();
}
