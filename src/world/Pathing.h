#pragma once
// The path-node grid of a level: square cells of one side laid over every
// walkable floor, each cell holding one node per floor height, stored in the
// level's octree file. Keys are cx + cz x 65536; a node's value packs its
// floor level, clearance or exit mask and its state bits.

#include <string>
#include <vector>

#include "game/HashTable.h"
#include "platform/FileManager.h"
#include "platform/Types.h"
#include "world/Vector3.h"

inline constexpr UINT32 PN_LEVEL_MASK = 0x0000FFFF;
inline constexpr UINT32 PN_CLEARANCE_SHIFT = 16;
inline constexpr UINT32 PN_CLEARANCE_MASK = 0x00FF0000;
inline constexpr UINT32 PN_EDGE = 0x01000000;
inline constexpr UINT32 PN_CONDITIONAL_ONLY = 0x02000000;
inline constexpr UINT32 PN_TOUCHES_CONDITIONAL = 0x04000000;
inline constexpr UINT32 PN_OPENABLE = 0x08000000;
inline constexpr UINT32 PN_BLOCKED = 0x10000000;
inline constexpr UINT32 PN_NEVER_ENTERED = 0x20000000;
inline constexpr UINT32 PN_STORED_MASK = 0x0FFFFFFF;

inline constexpr UINT32 PATH_DIRECTIONS = 8;
inline constexpr UINT32 COND_PATH_NAME_SIZE = 64;
inline constexpr UINT32 COND_PATH_RECORD_SIZE = 68;

// A prop that can block paths, with the start of its run in the lookup array.
struct CondPath
{
    char name[COND_PATH_NAME_SIZE];
    UINT32 ulFirstLookup;
};

inline UINT32 PathNodeKey(UINT32 cx, UINT32 cz)
{
    return cx + cz * 65536u;
}
inline UINT32 PathKeyColumn(UINT32 key)
{
    return key & 0xFFFF;
}
inline UINT32 PathKeyRow(UINT32 key)
{
    return key >> 16;
}
inline UINT32 PathNodeLevel(UINT32 value)
{
    return value & PN_LEVEL_MASK;
}

class Pathing
{
  public:
    Pathing();
    // The level compiler's generator derives from the planner and the octree
    // owns it as one.
    virtual ~Pathing();
    Pathing(const Pathing&) = delete;
    Pathing& operator=(const Pathing&) = delete;

    void Init(UINT32 ulNumPathNodes, float flCellSize, float flHeadRoom, float minX, float minY,
              float minZ, float maxX, float maxY, float maxZ, const char* pszLevelBase);

    bool ReadPathNodes(FileHandle hFile);
    bool WritePathNodes(FileHandle hFile) const;
    // The section's bytes as WritePathNodes stores them.
    std::vector<UINT8> PathNodeSectionBytes() const;

    bool FindNode(Vector3& point, bool fSnap) const;
    static void StepCellInDirection(UINT32& cx, UINT32& cz, INT32 iDirection);

    // Cell and level of a point.
    UINT32 CellColumn(float x) const;
    UINT32 CellRow(float z) const;
    UINT32 KeyOf(const Vector3& p) const { return PathNodeKey(CellColumn(p.x), CellRow(p.z)); }
    INT32 LevelOf(float y) const;
    // Centre of a cell at the floor height of a level.
    Vector3 NodePosition(UINT32 cx, UINT32 cz, UINT32 level) const;

    // Whether a creature can walk straight from one point to the other over
    // consecutive cells of one floor; with snap, `to` moves onto the floor
    // (and back to the last good cell when the walk is blocked).
    bool CanWalk(const Vector3& from, Vector3& to, bool fSnap, bool fDiagonal);

    // ---- terrain queries ----
    UINT32 GetNodeValueAt(const Vector3& p) const;
    UINT32 FindNodeNear(Vector3& p, UINT32* pCell, bool fSnap) const;
    void SnapToNodeHeight(Vector3& p) const;
    void GetGroundNormal(const Vector3& p, Vector3& normal) const;
    bool HasClearance(Vector3& p, float flRadius, bool fSnap) const;
    bool FindNodeBelow(Vector3& p, bool fAnyNode) const;
    float FreeDistance(UINT32 cx, UINT32 cz, INT32 iDirection, INT32 iLevel, float flBudget) const;
    float ClearanceBalance(const Vector3& p, const Vector3& heading, float flBudget) const;
    UINT8 OpenDirections(UINT32 cx, UINT32 cz, UINT32 ulValue) const;

    // Adds a node to the map (the level compiler's and the tests' way in).
    void AddNode(UINT32 key, UINT32 value);

    UINT32 m_ulNumPathNodes = 0;
    float m_flCellSize = 0;
    float m_flLevelHeight = 0;
    INT16 m_sLevelBand = 0;
    float m_flHeadRoom = 0;
    Vector3 m_vMin{0, 0, 0};
    Vector3 m_vMax{0, 0, 0};
    // Pairs as the level compiler built them: key, value, key, value ...
    std::vector<UINT32> m_pulNodeHashArray;
    HashTable m_pNodeMap;
    std::string m_pszLevelBase;
    HashTable m_pSearchMap;

    std::vector<CondPath> m_pCondPaths;
    std::vector<UINT32> m_pulCondLookup;
    std::vector<UINT16> m_pusCondNodeFrames;
    std::vector<UINT32> m_pulCondNodeKeys;
    std::vector<UINT32> m_pulCondNodeValues;
    UINT32 m_ulNumCondPaths = 0;
    UINT32 m_ulNumCondFrames = 0;
    UINT32 m_ulNumCondNodes = 0;
    UINT32 m_ulLastOpenMask = 0;
    UINT8 m_fCrossedBlocked = 0;

  private:
    bool InsideBox(const Vector3& p) const;
    // The first node of the cell, in chain order, that is within `band`
    // levels of the level (exclusive) and, with fUnblocked, not blocked; 0
    // when none. Node values are never 0 (levels start at 1).
    UINT32 FirstNodeInBand(UINT32 key, INT64 level, INT64 band, bool fUnblocked) const;
    bool ReadConditionalTables(FileHandle hFile);
};

// The level's planner, null when its file holds no path nodes.
extern Pathing* gpPathing;
