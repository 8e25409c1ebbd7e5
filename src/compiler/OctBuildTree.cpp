/*
 * Builds an octree over a cube by pushing each triangle down into every leaf cube it overlaps,
 * then answers swept box queries with the distinct objects found there. The constructor fixes the
 * cube and leaf width that insertion and queries both descend by. A node's slots hold child nodes
 * in inner nodes but one list head per object kind in leaves, and a nonzero object count is what
 * tells the two apart. List links come from a shared block pool, and a per-object query stamp
 * keeps an object that sits in several leaves from being returned twice.
 */
#include "compiler/OctBuildTree.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "compiler/OctBuild.h"
#include "sr/srAssert.h"
#include "world/OctNode.h"

namespace
{
// Slack for the leaf test during insertion, so a tiny rounding difference in the edge cannot force
// one more level. The level above a leaf is twice as wide, so the slack never stops the descent
// early.
constexpr float LEAF_TEST_FACTOR = 1.0001f;
// The count stops here instead of wrapping to 0, because a leaf with count 0 would be taken for an
// inner node and its list heads for children.
constexpr UINT16 MAX_LEAF_OBJECTS = 0xFFFF;

void BoxOf(const Vector3& vMin, float flEdge, float* pflBox)
{
    pflBox[0] = vMin.x;
    pflBox[1] = vMin.y;
    pflBox[2] = vMin.z;
    pflBox[3] = vMin.x + flEdge;
    pflBox[4] = vMin.y + flEdge;
    pflBox[5] = vMin.z + flEdge;
}

bool InsideHalfOpen(float flValue, float flLow, float flHigh)
{
    return flValue >= flLow && flValue < flHigh;
}

bool InsideClosed(float flValue, float flLow, float flHigh)
{
    return flValue >= flLow && flValue <= flHigh;
}

// 2: the node box lies wholly inside the query box; 1: they meet; 0: apart.
INT32 Classify(const float* pflNode, const float* pflQuery)
{
    // Counts the node corners inside the query. The upper bounds are exclusive, so a node equal to
    // the query box, say 0 to 10 on each axis, has just its minimum corner counted and yields 1,
    // not 2.
    INT32 iInside = 0;
    for (INT32 c = 0; c < 8; ++c)
    {
        const float x = pflNode[(c & 4) != 0 ? 3 : 0];
        const float y = pflNode[(c & 2) != 0 ? 4 : 1];
        const float z = pflNode[(c & 1) != 0 ? 5 : 2];
        if (InsideHalfOpen(x, pflQuery[0], pflQuery[3]) &&
            InsideHalfOpen(y, pflQuery[1], pflQuery[4]) &&
            InsideHalfOpen(z, pflQuery[2], pflQuery[5]))
            ++iInside;
    }
    if (iInside == 8)
        return 2;
    if (iInside > 0)
        return 1;
    // Needed for a query smaller than the node: with a node from 0 to 100 and a query from 40 to
    // 60, no node corner is in the query, but the query's corners are in the node. The bounds are
    // closed here, so touching a face counts.
    for (INT32 c = 0; c < 8; ++c)
    {
        const float x = pflQuery[(c & 4) != 0 ? 3 : 0];
        const float y = pflQuery[(c & 2) != 0 ? 4 : 1];
        const float z = pflQuery[(c & 1) != 0 ? 5 : 2];
        if (InsideClosed(x, pflNode[0], pflNode[3]) && InsideClosed(y, pflNode[1], pflNode[4]) &&
            InsideClosed(z, pflNode[2], pflNode[5]))
            return 1;
    }
    return 0;
}

Vector3 ChildMin(const Vector3& nodeMin, float flHalf, INT32 iOctant)
{
    // Bit 4 picks the upper x half, bit 2 upper y and bit 1 upper z, so octant 5 is upper x, lower
    // y, upper z. Insertion and queries must share this numbering.
    return {nodeMin.x + ((iOctant & 4) != 0 ? flHalf : 0.0f),
            nodeMin.y + ((iOctant & 2) != 0 ? flHalf : 0.0f),
            nodeMin.z + ((iOctant & 1) != 0 ? flHalf : 0.0f)};
}
} // namespace

void InitBuildNode(BuildNode* pNode)
{
    std::memset(pNode, 0, sizeof(*pNode));
}

// Frees everything below the node but not the node itself, which the caller must delete.
void FreeBuildNodes(BuildNode* pNode)
{
    if (pNode == nullptr)
        return;
    // A leaf's slots point to links owned by the pool, so they are just cleared; treating them as
    // children would delete memory the nodes do not own.
    if (pNode->usObjectCount != 0)
    {
        for (void*& pSlot : pNode->apSlots)
            pSlot = nullptr;
        return;
    }
    for (INT32 i = 0; i < BUILD_NODE_CHILDREN; ++i)
    {
        BuildNode* pChild = pNode->Child(i);
        FreeBuildNodes(pChild);
        delete pChild;
        pNode->apSlots[i] = nullptr;
    }
}

OctBuildTree::OctBuildTree(float flLeafSize, float* pflBoxMin, float* pflBoxMax)
{
    if (flLeafSize < BUILD_MIN_LEAF_SIZE)
        BuildLog(BUILD_LOG_ERROR, "Leaf Size too small--try a larger leaf size!\n");
    if (pflBoxMin != nullptr && pflBoxMax != nullptr)
    {
        // Half a leaf is added on each side, and the caller's arrays are changed too. The cube
        // starts at the widened minimum and takes the longest side, so on shorter axes it reaches
        // past the box maximum.
        const float flHalf = flLeafSize * 0.5f;
        for (INT32 a = 0; a < 3; ++a)
        {
            pflBoxMin[a] -= flHalf;
            pflBoxMax[a] += flHalf;
        }
        vBoxMin = {pflBoxMin[0], pflBoxMin[1], pflBoxMin[2]};
        vBoxMax = {pflBoxMax[0], pflBoxMax[1], pflBoxMax[2]};
        vVertexBoxMin = vBoxMin;
        vVertexBoxMax = vBoxMax;
        vCubeMin = vBoxMin;
        flWidth = std::max({vBoxMax.x - vBoxMin.x, vBoxMax.y - vBoxMin.y, vBoxMax.z - vBoxMin.z});
    }
    flLeafWidth = flWidth;
    UINT16 usLevels = 0;
    // Halves until another halving would go below the requested size, or the depth cap is hit. A
    // width of 1000 with leaf size 100 gives 500, 250, 125 and stops, as 125 is under 200: three
    // levels.
    while (usLevels < BUILD_MAX_DEPTH && flLeafWidth >= 2.0f * flLeafSize)
    {
        flLeafWidth *= 0.5f;
        ++usLevels;
    }
    usDepth = usLevels;
    flLeafTestSize = flLeafWidth * LEAF_TEST_FACTOR;
    vCubeMax = {vCubeMin.x + flWidth, vCubeMin.y + flWidth, vCubeMin.z + flWidth};
    m_results.assign(BUILD_QUERY_CAPACITY, nullptr);
}

OctBuildTree::~OctBuildTree()
{
    Release();
}

// Both places that create nodes during insertion go through this virtual call, so a derived tree
// can supply its own node type.
BuildNode* OctBuildTree::NewNode()
{
    auto* pNode = new BuildNode;
    InitBuildNode(pNode);
    return pNode;
}

BuildLink* OctBuildTree::GetNewLink(void* pObject)
{
    if (m_links.counts[m_links.usCurrent] > BUILD_LINKS_PER_BLOCK - 1)
        ++m_links.usCurrent;
    // With the pool used up, the index is held on the last full block, so it stays valid and every
    // later call ends here with null again.
    if (m_links.usCurrent > BUILD_LINK_BLOCKS - 1)
    {
        m_links.usCurrent = BUILD_LINK_BLOCKS - 1;
        return nullptr;
    }
    auto& pBlock = m_links.blocks[m_links.usCurrent];
    if (!pBlock)
    {
        pBlock.reset(new (std::nothrow) BuildLink[BUILD_LINKS_PER_BLOCK]());
        if (!pBlock)
        {
            srAssertFail("m_apLinkLists[m_usCurrent]", __FILE__, __LINE__,
                         "GetNewLink: Couldn't allocate m_apLinkLists.");
            return nullptr;
        }
    }
    BuildLink* pLink = &pBlock[m_links.counts[m_links.usCurrent]++];
    pLink->pObject = pObject;
    pLink->pNext = nullptr;
    return pLink;
}

UINT32 OctBuildTree::LinkCount() const
{
    UINT32 uiCount = 0;
    for (UINT32 c : m_links.counts)
        uiCount += c;
    return uiCount;
}

void OctBuildTree::Remember(const void* pObject)
{
    // Numbers each distinct pointer once; a repeat insert changes nothing. The starting stamp 0
    // never matches a running query, whose number is at least 1.
    if (m_objectNumbers.emplace(pObject, static_cast<UINT32>(m_lastQuery.size())).second)
        m_lastQuery.push_back(0);
}

void OctBuildTree::AppendToNode(BuildNode* pLeaf, void* pObject, INT32 iKind)
{
    if (pLeaf->usObjectCount < MAX_LEAF_OBJECTS)
        ++pLeaf->usObjectCount;
    usMostObjects = std::max(usMostObjects, pLeaf->usObjectCount);
    Remember(pObject);
    BuildLink* pLink = GetNewLink(pObject);
    if (pLink == nullptr)
        return;
    // Walks to the tail so the list keeps insertion order; the cost grows with the length of the
    // list.
    void** ppNext = &pLeaf->apSlots[iKind];
    while (*ppNext != nullptr)
        ppNext = reinterpret_cast<void**>(&static_cast<BuildLink*>(*ppNext)->pNext);
    *ppNext = pLink;
}

// Looks up the triangle's corners in the global game data and refuses a bad vertex index before
// the tree is touched. The tree keeps the polygon's address, not a copy, so the polygon must stay
// in place while queries are made.
bool OctBuildTree::Insert(const GameData::CompiledPoly* pPoly, INT32 iKind)
{
    if (gpGameData == nullptr || pPoly == nullptr)
        return false;
    Vector3 aTriangle[3];
    for (INT32 c = 0; c < 3; ++c)
    {
        const INT32 iVertex = pPoly->aiVertexRecords[c];
        if (iVertex < 0 || iVertex >= static_cast<INT32>(gpGameData->m_pVertices.size()))
            return false;
        aTriangle[c] = gpGameData->m_pVertices[static_cast<size_t>(iVertex)];
    }
    return InsertTriangle(const_cast<GameData::CompiledPoly*>(pPoly), iKind, aTriangle,
                          pPoly->vNormal);
}

bool OctBuildTree::InsertTriangle(void* pObject, INT32 iKind, const Vector3* pTriangle,
                                  const Vector3& normal)
{
    if (iKind < 0 || iKind >= BUILD_NODE_SLOTS)
        return false;
    float afCube[6];
    BoxOf(vCubeMin, flWidth, afCube);
    // Tested before the root is made, so a triangle outside the cube leaves an empty tree empty.
    if (!TriangleBoxOverlap(afCube, pTriangle, &normal))
        return false;
    if (pRoot == nullptr)
        pRoot = NewNode();
    if (!InsertIntoNode(pRoot, vCubeMin, flWidth, 0, pObject, pTriangle, normal, iKind))
        return false;
    ++ulObjectCount;
    return true;
}

bool OctBuildTree::InsertIntoNode(BuildNode* pNode, const Vector3& nodeMin, float flEdge,
                                  UINT16 usNodeDepth, void* pObject, const Vector3* pTriangle,
                                  const Vector3& normal, INT32 iKind)
{
    usDepth = std::max(usDepth, usNodeDepth);
    if (flEdge <= flLeafTestSize)
    {
        AppendToNode(pNode, pObject, iKind);
        return true;
    }
    const float flHalf = flEdge * 0.5f;
    // A triangle crossing a dividing plane goes into several children, and so into several leaves.
    // The result is true once at least one leaf took it.
    bool fAccepted = false;
    for (INT32 iOctant = 0; iOctant < BUILD_NODE_CHILDREN; ++iOctant)
    {
        const Vector3 childMin = ChildMin(nodeMin, flHalf, iOctant);
        float afBox[6];
        BoxOf(childMin, flHalf, afBox);
        if (!TriangleBoxOverlap(afBox, pTriangle, &normal))
            continue;
        if (pNode->apSlots[iOctant] == nullptr)
            pNode->apSlots[iOctant] = NewNode();
        if (InsertIntoNode(pNode->Child(iOctant), childMin, flHalf,
                           static_cast<UINT16>(usNodeDepth + 1), pObject, pTriangle, normal, iKind))
            fAccepted = true;
    }
    return fAccepted;
}

UINT32 OctBuildTree::QuerySweptBox(void** ppResults, const Vector3& centre, const Vector3& movement,
                                   INT32 /*iIgnored*/, float flRadius, INT32 iKind)
{
    m_uiResultCount = 0;
    // A caller's buffer needs room for BUILD_QUERY_CAPACITY pointers. The internal buffer is
    // overwritten by the next query that uses it.
    m_ppOut = ppResults != nullptr ? ppResults : m_results.data();
    if (pRoot == nullptr || m_ppOut == nullptr || iKind < 0 || iKind >= BUILD_NODE_SLOTS)
        return 0;
    // A fresh query number; when it wraps, old marks would look current.
    if (++m_uiQuery == 0)
    {
        std::fill(m_lastQuery.begin(), m_lastQuery.end(), 0u);
        m_uiQuery = 1;
    }
    const float flMove =
        std::sqrt(movement.x * movement.x + movement.y * movement.y + movement.z * movement.z);
    // The larger of path length and radius pads every side. With centre x 10, movement (3, 4, 0)
    // and radius 2, the padding is 5 and the x range is 5 to 18.
    const float m = std::max(flMove, flRadius);
    const float afC[3] = {centre.x, centre.y, centre.z};
    const float afV[3] = {movement.x, movement.y, movement.z};
    float afQuery[6];
    for (INT32 a = 0; a < 3; ++a)
    {
        afQuery[a] = std::min(afC[a], afC[a] + afV[a]) - m;
        afQuery[a + 3] = std::max(afC[a], afC[a] + afV[a]) + m;
    }
    QueryNode(pRoot, vCubeMin, flWidth, 0, afQuery, iKind);
    return m_uiResultCount;
}

void OctBuildTree::QueryNode(const BuildNode* pNode, const Vector3& nodeMin, float flEdge,
                             UINT16 usNodeDepth, const float* pflQuery, INT32 iKind)
{
    float afNode[6];
    BoxOf(nodeMin, flEdge, afNode);
    const INT32 iClass = Classify(afNode, pflQuery);
    if (iClass == 0)
        return;
    if (iClass == 2)
    {
        CollectAll(pNode, iKind);
        return;
    }
    // A leaf that is only partly covered still gives its whole list, with no test per object, so
    // results are candidates that may lie outside the query box.
    if (usNodeDepth >= usDepth || pNode->usObjectCount != 0)
    {
        CollectLeaf(pNode, iKind);
        return;
    }
    const float flHalf = flEdge * 0.5f;
    for (INT32 iOctant = 0; iOctant < BUILD_NODE_CHILDREN; ++iOctant)
        if (const BuildNode* pChild = pNode->Child(iOctant))
            QueryNode(pChild, ChildMin(nodeMin, flHalf, iOctant), flHalf,
                      static_cast<UINT16>(usNodeDepth + 1), pflQuery, iKind);
}

// Used once a node lies wholly inside the query, so no box below it needs testing.
void OctBuildTree::CollectAll(const BuildNode* pNode, INT32 iKind)
{
    if (pNode->usObjectCount != 0)
    {
        CollectLeaf(pNode, iKind);
        return;
    }
    for (INT32 iOctant = 0; iOctant < BUILD_NODE_CHILDREN; ++iOctant)
        if (const BuildNode* pChild = pNode->Child(iOctant))
            CollectAll(pChild, iKind);
}

void OctBuildTree::CollectLeaf(const BuildNode* pNode, INT32 iKind)
{
    if (pNode->usObjectCount == 0)
        return;
    for (const BuildLink* pLink = pNode->List(iKind); pLink != nullptr; pLink = pLink->pNext)
    {
        const auto it = m_objectNumbers.find(pLink->pObject);
        // An object already stamped with this query's number was met in another leaf and is
        // skipped. Once the buffer is full, further objects are dropped and the count stays at the
        // capacity.
        if (it == m_objectNumbers.end() || m_lastQuery[it->second] == m_uiQuery)
            continue;
        m_lastQuery[it->second] = m_uiQuery;
        if (m_uiResultCount < BUILD_QUERY_CAPACITY)
            m_ppOut[m_uiResultCount++] = pLink->pObject;
    }
}

// Calling this twice is harmless, since everything is left null or empty. The nodes, links, object
// numbers and stamps go together because they refer to one another; the cube and depth stay as
// they were.
void OctBuildTree::Release()
{
    FreeBuildNodes(pRoot);
    delete pRoot;
    pRoot = nullptr;
    m_results.clear();
    m_results.shrink_to_fit();
    for (auto& pBlock : m_links.blocks)
        pBlock.reset();
    m_links.counts.fill(0);
    m_links.usCurrent = 0;
    m_objectNumbers.clear();
    m_lastQuery.clear();
    m_uiResultCount = 0;
}
