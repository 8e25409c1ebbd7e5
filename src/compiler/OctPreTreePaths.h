#pragma once
// Path node placement on the compiled tree: a grid of columns at the node
// spacing, each snapped down from floor to floor; a node is made where its
// box of head room is free of level geometry and of props that never move,
// and where its corners stand on floors near its own height. Props that can
// move, or that a node stands on, make the node conditional on their frames.
// Then the path node generator links the nodes and builds the path data.

#include <memory>
#include <vector>

#include "compiler/OctPrePath.h"
#include "compiler/PathProps.h"
#include "platform/Types.h"
#include "world/GameData.h"
#include "world/LeafFineCells.h"
#include "world/Vector3.h"

class Octree;
struct LevelAnimObject;
struct LevelProp;
struct LevelRecord;

// PathNodeObstructed results.
inline constexpr INT32 PATH_NODE_FREE = 0;
inline constexpr INT32 PATH_NODE_BLOCKED = 1;
inline constexpr INT32 PATH_NODE_MOVING_PROPS = 3;
inline constexpr INT32 PATH_NODE_ON_PROP = 6;
inline constexpr size_t PATH_NODE_MAX_PROPS = 30;
// A prop floor this close above the level's floor is the level's floor.
inline constexpr float PROP_FLOOR_TOLERANCE = 125.0f;
// The prop record's option bit that makes a prop matter to paths.
inline constexpr UINT8 PROP_PATH_COLLIDABLE = 0x1;

// The collision shape of an editor prop's animated object at a frame (the
// frame lowered to every part's last key).
GDPreProp BuildPreProp(const LevelAnimObject& object, UINT32 ulFrame);
// Whether the object's parts stand differently at the two frames; a frame
// past a part's keys is its last key.
bool PropAnimationMoves(const LevelAnimObject& object, UINT32 ulFrameA, UINT32 ulFrameB);
// The smallest key count of the object's parts.
UINT32 PropKeyCount(const LevelAnimObject& object);

class PathNodePlacer final : public PropCollisionSource
{
  public:
    // The tree answers the floor and box queries over the game data.
    PathNodePlacer(Octree& tree, GameData& gameData, float flSpacing, float flHeadRoom);
    ~PathNodePlacer() override;
    PathNodePlacer(const PathNodePlacer&) = delete;
    PathNodePlacer& operator=(const PathNodePlacer&) = delete;

    // One path prop per prop record of the level, each shape registered in
    // the tree.
    void CreatePathProps(const LevelRecord& level);
    // The same from shapes already made (in prop order).
    void SetPathProps(std::vector<PathProp> props);
    const std::vector<PathProp>& PathProps() const { return m_props; }

    // Places the nodes and runs the generator; the generator is kept.
    bool CreatePathNodes(LevelRecord& level, INT32 iDeletePercent);
    PrePathing* Generator() const { return m_pGenerator.get(); }
    std::unique_ptr<PrePathing> TakeGenerator() { return std::move(m_pGenerator); }
    UINT32 NodesPlaced() const { return m_ulNodeCount; }
    // Whether the floor and box queries of the placement use a finer index
    // of the tree's collision polygon lists (the default); the nodes are
    // the same either way, only the time differs.
    void UseFineCells(bool fUse) { m_fUseFineCells = fUse; }

    INT32 PathNodeObstructed(const Vector3& point);
    INT32 PathNodeBoxBlocked(const Vector3& boxMin, const Vector3& boxMax);
    bool InsertConditionalNodes(CondNodeMap& map, UINT32 ulKey, UINT32 ulHeightIndex);
    // The node being placed: running prop numbers that support or block it.
    std::vector<INT32>& Supports() { return m_supports; }
    std::vector<INT32>& Blocks() { return m_blocks; }

    // ---- PropCollisionSource ----
    bool GetPropCollision(INT32 iProp, PropCollision* pOut) override;
    bool Compiling() override { return true; }
    bool GetShownPropCollision(INT32 iProp, PropCollision* pOut) override;

  private:
    void RegisterShapes();
    // Snaps with props; the prop whose floor was found, -1 for the level's.
    bool Snap(Vector3& point, bool fWithProps, INT32* piProp);
    void AddOnce(std::vector<INT32>& list, INT32 iProp);
    void PlaceColumn(UINT32 i, UINT32 j, float flQuantum, CondNodeMap& conditions,
                     HashTable& cellMap);
    // The columns of the placement grid, with the fine index when used.
    void PlaceColumns(UINT32 nx, UINT32 nz, float flQuantum, CondNodeMap& conditions,
                      HashTable& cellMap);
    void BuildFineCells();

    Octree& m_tree;
    GameData& m_gameData;
    float m_flSpacing;
    float m_flHeadRoom;
    std::vector<PathProp> m_props;
    std::vector<const GDPreProp*> m_shapes; // by running prop number
    std::vector<INT32> m_supports;
    std::vector<INT32> m_blocks;
    std::unique_ptr<PrePathing> m_pGenerator;
    PrePathNode* m_pLastNode = nullptr;
    UINT32 m_ulNodeCount = 0;
    PropCollisionSource* m_pPreviousSource = nullptr;
    bool m_fUseFineCells = true;
    LeafFineCells m_fineCells;
};
