#pragma once
// What the path stage knows of the level's props: each prop's collision
// shape at the frames that matter to paths, and the nodes that a prop frame
// supports or blocks.

#include <map>
#include <memory>
#include <vector>

#include "platform/Types.h"
#include "world/GameData.h"
#include "world/Vector3.h"

// GDPreProp flag bit: the prop never moves.
inline constexpr UINT8 PRE_PROP_STATIC = 0x1;
// CondPathNode height-index bit: the prop blocks the node rather than
// supports it.
inline constexpr UINT32 COND_NODE_BLOCKED = 0x2000000;
inline constexpr size_t PATH_PROP_NAME_SIZE = 64;

// The collision shape of a prop at one frame: collision surfaces over
// world-space vertices, in game units.
struct GDPreProp
{
    std::vector<Vector3> vertices;
    std::vector<GDSurface> surfaces;
    Vector3 vMin{0.0f, 0.0f, 0.0f};
    Vector3 vMax{0.0f, 0.0f, 0.0f};
    UINT8 ubFlags = 0;
    UINT16 usFrame = 0;
    UINT16 usSecondFrame = 0;

    // A surface over three of the vertices: its plane, axis and floor flag.
    void AddTriangle(INT32 a, INT32 b, INT32 c);
    void ComputeBounds();
    // True when one of the triangles touches the box.
    bool TouchesBox(const Vector3& boxMin, const Vector3& boxMax) const;
};

struct PathProp
{
    char zName[PATH_PROP_NAME_SIZE] = {};
    UINT16 usCount = 0;
    UINT16 usFirst = 0; // the number of its first GDPreProp over all props
    std::vector<GDPreProp> preProps;
};

struct CondPathNode
{
    UINT32 ulHeightIndex; // with COND_NODE_BLOCKED for a block
    UINT32 ulKey;
};

inline UINT32 CondNodeMapKey(UINT32 ulFrame, UINT32 ulPathProp)
{
    return (ulFrame << 16) | ulPathProp;
}

// (frame << 16 | path prop number) -> the nodes of that prop frame, in the
// order they were found.
using CondNodeMap = std::map<UINT32, std::vector<CondPathNode>>;
