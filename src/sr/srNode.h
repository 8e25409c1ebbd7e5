#pragma once
// Scene nodes. A node has a parent, children in order, 32 flag bits, a
// location (double precision), a rotation, a scale and an illumination value.
// Its local placement is translation(location) x rotation x scale; its world
// placement is the parent's world placement times its local one.
//
// A node's parent holds a reference on it when the node was attached with
// keep = 1 (setParent). Destroying a node detaches it from its parent and
// releases the references it holds on its children (children that nobody else
// holds are destroyed with it; the others become roots). Releasing a node that
// only its parent holds therefore takes it out of the tree.
//
// Node flags (index, meaning):
//   0  SR_NODE_HIDDEN        the node itself is not drawn (its traversal appends nothing)
//   1  SR_NODE_NO_CHILDREN   the traversal does not descend into the children
//   any other index is stored and read back for the device and the game.

#include "sr/srClass.h"
#include "sr/srDeviceFwd.h"
#include "sr/srMath.h"

class srNode;

inline constexpr UINT32 SR_NODE_HIDDEN = 0;
inline constexpr UINT32 SR_NODE_NO_CHILDREN = 1;

// One entry of the traversal's render list: a node to process and its data word.
struct srRenderEntry
{
    srNode* pNode;
    UINT32 uiData;
};

// What a scene traversal collects: the nodes to process, in order.
struct srTraverseInfo
{
    srCamera* pCamera = nullptr;
    srRenderEntry* pEntries = nullptr;
    INT32 iCount = 0;
    INT32 iCapacity = 0;

    srTraverseInfo() = default;
    ~srTraverseInfo();
    srTraverseInfo(const srTraverseInfo&) = delete;
    srTraverseInfo& operator=(const srTraverseInfo&) = delete;

    // Appends a node; a full list grows by its count + 8.
    void append(srNode* node, UINT32 data = 0);
    void clear() { iCount = 0; }
};

// What a node's process step is given: the device it draws to.
struct srProcessInfo
{
    srGERD* pDevice = nullptr;
    srCamera* pCamera = nullptr;
};

// A box in the node's own frame; empty until a point is added.
struct srBoundInfo
{
    srVector3T<double> vMin{0, 0, 0};
    srVector3T<double> vMax{0, 0, 0};
    bool fValid = false;

    void addPoint(const srVector3T<double>& p);
};

// The placement of a node in its parent's or the world's frame: the linear
// part (rotation times scale) and the translation.
struct srPlacement
{
    srMatrix3T<double> mLinear;
    srVector3T<double> vTranslation;

    srVector3T<double> apply(const srVector3T<double>& p) const
    {
        return mLinear * p + vTranslation;
    }
};

using srPreTraverseHook = void (*)(srNode* node, srTraverseInfo& info, void* data);

class srNode : public srClassSupport<srNode, srClass, 0x1000, true>
{
  public:
    static const char* sGetClassName() { return "srNode"; }

    srNode();
    explicit srNode(srNode* parent);
    ~srNode() override;

    // Attaches the node under a parent (null detaches it). With keep = 1 the
    // parent holds a reference on the node; with 0 the caller keeps the node
    // alive. A reference the old parent held is released after the move.
    void setParent(srNode* parent, int keep = 1);
    srNode* getParent() const { return m_pParent; }
    srNode* getFirstChild() const { return m_pFirstChild; }
    srNode* getLastChild() const { return m_pLastChild; }
    srNode* getNextSibling() const { return m_pNext; }
    srNode* getPreviousSibling() const { return m_pPrevious; }
    INT32 getChildCount() const;
    // The root of the node's tree.
    srNode* getRoot();

    void setFlag(UINT32 index);
    void clearFlag(UINT32 index);
    bool isFlagSet(UINT32 index) const;
    UINT32 getFlags() const { return m_uiFlags; }

    void setIlluminationValue(INT32 value) { m_iIllumination = value; }
    INT32 getIlluminationValue() const { return m_iIllumination; }

    // Placement in the parent's frame.
    void setLocation(double x, double y, double z);
    void setLocation(const srVector3T<double>& v) { m_vLocation = v; }
    void setLocation(const srVector3T<float>& v) { m_vLocation = srVector3T<double>(v); }
    const srVector3T<double>& getLocation() const { return m_vLocation; }
    void getLocation(srVector3T<float>& v) const { v = srVector3T<float>(m_vLocation); }

    void setRotation(const srMatrix3T<double>& m) { m_mRotation = m; }
    void setRotation(const srMatrix3T<float>& m) { m_mRotation = srMatrix3T<double>::from(m); }
    // From angles in radians: rotY(y) x rotX(x) x rotZ(z) (heading outside,
    // pitch, then the turn about the viewing axis).
    void setRotation(double x, double y, double z);
    // Turns the node about an axis of its own frame: rotation = rotation x R(axis, angle).
    void rotate(double angle, const srVector3T<double>& axis);
    const srMatrix3T<double>& getRotation() const { return m_mRotation; }
    void getRotation(srMatrix3T<float>& m) const { m = srMatrix3T<float>::from(m_mRotation); }

    void setScale(double x, double y, double z);
    void setScale(const srVector3T<double>& v) { m_vScale = v; }
    const srVector3T<double>& getScale() const { return m_vScale; }

    srPlacement getLocalPlacement() const;
    srPlacement getWorldSpaceMatrix() const;
    srVector3T<double> getWorldSpaceLocation() const;
    // The product of the rotations from the root down (scales left out).
    srMatrix3T<double> getWorldSpaceRotation() const;
    // The product of the scales from the root down, axis by axis.
    srVector3T<double> getWorldSpaceScale() const;
    // The direction the node faces in world space: the world rotation's third column.
    srVector3T<double> getWorldSpaceDOF() const;

    // Device side: pushes the device's model-view matrix and sets it to the
    // view matrix times the world placement; the caller pops it.
    void applyWorldSpaceMatrix(srGERD* device) const;

    void setPreTraverseHook(srPreTraverseHook hook, void* data);
    void runPreTraverseHook(srTraverseInfo& info);

    // Traversal: a plain node draws nothing; it runs its pre-traverse hook and,
    // unless flag 1 is set, traverses its children in order.
    virtual void traverse(srTraverseInfo& info);
    // Drawing of a node that the traversal listed; the device side fills it in.
    virtual void process(srProcessInfo& info, INT32 type);
    // The node's box in its own frame; a plain node has none.
    virtual void getLocalBounds(srBoundInfo& bounds);
    virtual void updateBounds();
    virtual void processSignal(INT32 signal, void* data);

    void traverseChildren(srTraverseInfo& info);

    // Copies flags, illumination and placement; tree links and the name's
    // registration stay with each node.
    srNode& operator=(const srNode& other);

  protected:
    srNode(const srNode& other);

  private:
    void unlink();

    srNode* m_pParent = nullptr;
    srNode* m_pFirstChild = nullptr;
    srNode* m_pLastChild = nullptr;
    srNode* m_pNext = nullptr;
    srNode* m_pPrevious = nullptr;
    bool m_fHeldByParent = false;
    UINT32 m_uiFlags = 0;
    INT32 m_iIllumination = 0;
    srVector3T<double> m_vLocation{0, 0, 0};
    srMatrix3T<double> m_mRotation = srMatrix3T<double>::identity();
    srVector3T<double> m_vScale{1, 1, 1};
    srPreTraverseHook m_pfnPreTraverse = nullptr;
    void* m_pPreTraverseData = nullptr;
};
