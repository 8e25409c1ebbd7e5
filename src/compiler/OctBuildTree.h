#pragma once
// A cubic octree that sorts objects, above all triangles, into leaves of a
// chosen size and answers box queries with the objects near a moving sphere.
// Each tree owns its result array and its duplicate marks, so queries on one
// tree never disturb another or the objects themselves.

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/Types.h"
#include "world/GameData.h"
#include "world/Vector3.h"

inline constexpr INT32 BUILD_NODE_SLOTS = 10;
inline constexpr INT32 BUILD_NODE_CHILDREN = 8;
inline constexpr INT32 BUILD_KIND_GD_POLY = 3;
inline constexpr UINT32 BUILD_LINKS_PER_BLOCK = 50000;
inline constexpr UINT32 BUILD_LINK_BLOCKS = 100;
inline constexpr UINT32 BUILD_QUERY_CAPACITY = 10000;
inline constexpr float BUILD_MIN_LEAF_SIZE = 1000.0f;
inline constexpr UINT16 BUILD_MAX_DEPTH = 6;

struct BuildLink
{
    void* pObject;
    BuildLink* pNext;
};

// An inner node holds its children by octant (4x + 2y + z) in slots 0 to 7;
// a leaf holds in slot k the head of its list of objects of kind k.
struct BuildNode
{
    void* apSlots[BUILD_NODE_SLOTS];
    UINT16 usRegion;
    UINT16 usObjectCount;
    UINT16 usPreTree;

    BuildNode* Child(INT32 iOctant) const { return static_cast<BuildNode*>(apSlots[iOctant]); }
    BuildLink* List(INT32 iKind) const { return static_cast<BuildLink*>(apSlots[iKind]); }
};

void InitBuildNode(BuildNode* pNode);
void FreeBuildNodes(BuildNode* pNode);

class OctBuildTree
{
  public:
    // The box (three floats each) is widened in place by half the leaf size.
    // A leaf size below 1000 units ends the program.
    OctBuildTree(float flLeafSize, float* pflBoxMin, float* pflBoxMax);
    virtual ~OctBuildTree();
    OctBuildTree(const OctBuildTree&) = delete;
    OctBuildTree& operator=(const OctBuildTree&) = delete;

    // A game-data polygon whose corners index the current game data's
    // vertices.
    bool Insert(const GameData::CompiledPoly* pPoly, INT32 iKind);
    // Any object with its triangle.
    bool InsertTriangle(void* pObject, INT32 iKind, const Vector3* pTriangle,
                        const Vector3& normal);
    void AppendToNode(BuildNode* pLeaf, void* pObject, INT32 iKind);
    // The objects of a kind near the sphere moving from the centre by the
    // movement, each once; into the caller's array (room for the query
    // capacity) when given, else into the tree's own.
    UINT32 QuerySweptBox(void** ppResults, const Vector3& centre, const Vector3& movement,
                         INT32 iIgnored, float flRadius, INT32 iKind);
    void* const* Results() const { return m_results.data(); }
    UINT32 ResultCount() const { return m_uiResultCount; }
    void Release();

    float flWidth = 0.0f;
    float flLeafTestSize = 0.0f;
    Vector3 vCubeMin{0.0f, 0.0f, 0.0f};
    Vector3 vCubeMax{0.0f, 0.0f, 0.0f};
    Vector3 vBoxMin{0.0f, 0.0f, 0.0f};
    Vector3 vBoxMax{0.0f, 0.0f, 0.0f};
    UINT16 usDepth = 0;
    float flLeafWidth = 0.0f;
    Vector3 vVertexBoxMin{0.0f, 0.0f, 0.0f};
    Vector3 vVertexBoxMax{0.0f, 0.0f, 0.0f};
    BuildNode* pRoot = nullptr;
    UINT32 ulObjectCount = 0;
    UINT16 usMostObjects = 0;
    bool fPreTreeNodes = false;

    // Links made so far (for tests of the block limit).
    UINT32 LinkCount() const;

  protected:
    // The pre-tree makes its own nodes.
    virtual BuildNode* NewNode();

  private:
    struct LinkTable
    {
        UINT16 usCurrent = 0;
        std::array<std::unique_ptr<BuildLink[]>, BUILD_LINK_BLOCKS> blocks;
        std::array<UINT32, BUILD_LINK_BLOCKS> counts{};
    };
    LinkTable m_links;
    std::vector<void*> m_results;
    UINT32 m_uiResultCount = 0;
    // Duplicate marks: each object's number and the query that last took it.
    std::unordered_map<const void*, UINT32> m_objectNumbers;
    std::vector<UINT32> m_lastQuery;
    UINT32 m_uiQuery = 0;
    void** m_ppOut = nullptr;

    BuildLink* GetNewLink(void* pObject);
    void Remember(const void* pObject);
    bool InsertIntoNode(BuildNode* pNode, const Vector3& nodeMin, float flEdge, UINT16 usNodeDepth,
                        void* pObject, const Vector3* pTriangle, const Vector3& normal,
                        INT32 iKind);
    void QueryNode(const BuildNode* pNode, const Vector3& nodeMin, float flEdge, UINT16 usNodeDepth,
                   const float* pflQuery, INT32 iKind);
    void CollectAll(const BuildNode* pNode, INT32 iKind);
    void CollectLeaf(const BuildNode* pNode, INT32 iKind);
};
