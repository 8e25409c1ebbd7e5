/*
 * Keeps a tree of placed nodes, works out their world placements and walks the tree to collect
 * what is to be drawn. Children form a doubly linked list whose ends the parent stores; setParent
 * and unlink are what change these links. World values are computed by climbing the parent links
 * on every call, so nothing has to be refreshed after a move. Traversal runs a node's hook and
 * then goes down through its children in list order.
 */
#include "sr/srNode.h"

#include "sr/srAssert.h"
#include "sr/srHeap.h"

#include <cmath>

// ---------------------------------------------------------------------------
// Traversal records

srTraverseInfo::~srTraverseInfo()
{
    srHeap::free(pEntries);
}

void srTraverseInfo::append(srNode* node, UINT32 data)
{
    if (iCount >= iCapacity)
    {
        // Capacity goes 0, 8, 24, 56, so repeated appends seldom reallocate.
        INT32 capacity = iCount + iCount + 8;
        auto* grown = static_cast<srRenderEntry*>(
            srHeap::reallocate(pEntries, sizeof(srRenderEntry) * static_cast<size_t>(capacity)));
        SR_ASSERT(grown);
        // Without memory the node is left out, and the old pointer and capacity stay in place.
        if (!grown)
            return;
        pEntries = grown;
        iCapacity = capacity;
    }
    pEntries[iCount++] = {node, data};
}

void srBoundInfo::addPoint(const srVector3T<double>& p)
{
    if (!fValid)
    {
        // The first point sets both corners; otherwise the initial zeros would pull the origin
        // into the box. Points at x 5 and 7 give 5 to 7, not 0 to 7.
        vMin = vMax = p;
        fValid = true;
        return;
    }
    for (int i = 0; i < 3; ++i)
    {
        if (p[i] < vMin[i])
            vMin[i] = p[i];
        if (p[i] > vMax[i])
            vMax[i] = p[i];
    }
}

// ---------------------------------------------------------------------------
// Tree

srNode::srNode() = default;

srNode::srNode(srNode* parent)
{
    if (parent)
        setParent(parent, 1);
}

// The tree links keep their null defaults, so a copy starts without parent or children.
srNode::srNode(const srNode& other) : srClassSupport(other)
{
    *this = other;
}

srNode& srNode::operator=(const srNode& other)
{
    if (this == &other)
        return *this;
    srClassSupport::operator=(other);
    m_uiFlags = other.m_uiFlags;
    m_iIllumination = other.m_iIllumination;
    m_vLocation = other.m_vLocation;
    m_mRotation = other.m_mRotation;
    m_vScale = other.m_vScale;
    m_pfnPreTraverse = other.m_pfnPreTraverse;
    // Both nodes now pass the same data pointer to the hook, so it must stay valid for as long as
    // either uses it.
    m_pPreTraverseData = other.m_pPreTraverseData;
    return *this;
}

srNode::~srNode()
{
    unlink();
    while (m_pFirstChild)
    {
        srNode* child = m_pFirstChild;
        // Read before unlink, which clears the flag. Unlinking also moves m_pFirstChild on, which
        // ends the loop, and a child destroyed by the release no longer points at this node.
        bool held = child->m_fHeldByParent;
        child->unlink();
        if (held)
            child->release();
    }
}

// Only mends the links and clears the held flag; releasing the parent's reference is left to the
// caller.
void srNode::unlink()
{
    if (!m_pParent)
        return;
    if (m_pPrevious)
        m_pPrevious->m_pNext = m_pNext;
    else
        m_pParent->m_pFirstChild = m_pNext;
    if (m_pNext)
        m_pNext->m_pPrevious = m_pPrevious;
    else
        m_pParent->m_pLastChild = m_pPrevious;
    m_pParent = nullptr;
    m_pNext = m_pPrevious = nullptr;
    m_fHeldByParent = false;
}

void srNode::setParent(srNode* parent, int keep)
{
    // The walk starts at the new parent itself, so a node is also refused as its own parent. A
    // cycle would make getRoot and the world placement run forever.
    for (srNode* walk = parent; walk; walk = walk->m_pParent)
    {
        SR_ASSERT(walk != this); // a node cannot become its own descendant
        if (walk == this)
            return;
    }
    bool wasHeld = m_fHeldByParent;
    unlink();
    if (parent)
    {
        m_pParent = parent;
        m_pPrevious = parent->m_pLastChild;
        if (m_pPrevious)
            m_pPrevious->m_pNext = this;
        else
            parent->m_pFirstChild = this;
        parent->m_pLastChild = this;
        m_fHeldByParent = keep != 0;
        if (m_fHeldByParent)
            addReference();
    }
    // The old reference goes last: a node held only by its old parent counts 1, 2, 1 during a kept
    // move and survives. When detached or moved with keep 0 it may be destroyed here, so nothing
    // may touch it afterwards.
    if (wasHeld)
        release();
}

INT32 srNode::getChildCount() const
{
    INT32 count = 0;
    for (srNode* child = m_pFirstChild; child; child = child->m_pNext)
        ++count;
    return count;
}

srNode* srNode::getRoot()
{
    srNode* walk = this;
    while (walk->m_pParent)
        walk = walk->m_pParent;
    return walk;
}

void srNode::setFlag(UINT32 index)
{
    SR_ASSERT(index < 32);
    if (index < 32)
        m_uiFlags |= 1u << index;
}

void srNode::clearFlag(UINT32 index)
{
    SR_ASSERT(index < 32);
    if (index < 32)
        m_uiFlags &= ~(1u << index);
}

bool srNode::isFlagSet(UINT32 index) const
{
    // The range test comes first because shifting a 32-bit value by 32 or more is undefined.
    return index < 32 && (m_uiFlags & (1u << index));
}

// ---------------------------------------------------------------------------
// Placement

void srNode::setLocation(double x, double y, double z)
{
    m_vLocation.set(x, y, z);
}

void srNode::setRotation(double x, double y, double z)
{
    m_mRotation =
        srMatrix3T<double>::rotY(y) * srMatrix3T<double>::rotX(x) * srMatrix3T<double>::rotZ(z);
}

void srNode::rotate(double angle, const srVector3T<double>& axis)
{
    double length = axis.length();
    if (length == 0.0)
        return;
    // The matrix below needs a unit axis. For axis (0, 0, 1) and a quarter turn, c = 0, s = 1 and
    // t = 1, which takes x to y.
    srVector3T<double> a = axis * (1.0 / length);
    double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    srMatrix3T<double> r = srMatrix3T<double>::rows(
        {t * a.x * a.x + c, t * a.x * a.y - s * a.z, t * a.x * a.z + s * a.y},
        {t * a.x * a.y + s * a.z, t * a.y * a.y + c, t * a.y * a.z - s * a.x},
        {t * a.x * a.z - s * a.y, t * a.y * a.z + s * a.x, t * a.z * a.z + c});
    m_mRotation = m_mRotation * r;
}

void srNode::setScale(double x, double y, double z)
{
    m_vScale.set(x, y, z);
}

srPlacement srNode::getLocalPlacement() const
{
    srPlacement p;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            p.mLinear.m[i][j] = m_mRotation.m[i][j] * m_vScale[j];
    p.vTranslation = m_vLocation;
    return p;
}

srPlacement srNode::getWorldSpaceMatrix() const
{
    srPlacement local = getLocalPlacement();
    if (!m_pParent)
        return local;
    srPlacement parent = m_pParent->getWorldSpaceMatrix();
    srPlacement world;
    world.mLinear = parent.mLinear * local.mLinear;
    // The parent's scale and rotation act on the child's location too: a parent at x 10 with scale
    // 2 puts a child at x 1 at world x 12.
    world.vTranslation = parent.apply(local.vTranslation);
    return world;
}

srVector3T<double> srNode::getWorldSpaceLocation() const
{
    return getWorldSpaceMatrix().vTranslation;
}

srMatrix3T<double> srNode::getWorldSpaceRotation() const
{
    if (!m_pParent)
        return m_mRotation;
    return m_pParent->getWorldSpaceRotation() * m_mRotation;
}

srVector3T<double> srNode::getWorldSpaceScale() const
{
    srVector3T<double> scale = m_vScale;
    for (const srNode* walk = m_pParent; walk; walk = walk->m_pParent)
        for (int i = 0; i < 3; ++i)
            scale[i] *= walk->m_vScale[i];
    return scale;
}

srVector3T<double> srNode::getWorldSpaceDOF() const
{
    return getWorldSpaceRotation().column(2);
}

// ---------------------------------------------------------------------------
// Traversal

void srNode::setPreTraverseHook(srPreTraverseHook hook, void* data)
{
    m_pfnPreTraverse = hook;
    m_pPreTraverseData = data;
}

void srNode::runPreTraverseHook(srTraverseInfo& info)
{
    if (m_pfnPreTraverse)
        m_pfnPreTraverse(this, info, m_pPreTraverseData);
}

void srNode::traverse(srTraverseInfo& info)
{
    // The hook runs before the flag test, so a flag it sets on this node already counts in this
    // pass. The hidden flag is not tested here, and children of a hidden plain node are still
    // visited.
    runPreTraverseHook(info);
    if (!isFlagSet(SR_NODE_NO_CHILDREN))
        traverseChildren(info);
}

void srNode::traverseChildren(srTraverseInfo& info)
{
    // The next link is read after the child returns, so a hook must not detach or destroy the
    // child being visited.
    for (srNode* child = m_pFirstChild; child; child = child->m_pNext)
        child->traverse(info);
}

void srNode::process(srProcessInfo&, INT32) {}

void srNode::getLocalBounds(srBoundInfo& bounds)
{
    // Clears whatever box the caller passed in, leaving fValid false.
    bounds = srBoundInfo();
}

void srNode::updateBounds() {}

void srNode::processSignal(INT32, void*) {}
