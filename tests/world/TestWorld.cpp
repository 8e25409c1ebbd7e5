/*
 * Builds two face lists in memory, one of plain geometry and one of faces tied to a state value
 * and an interface name, and has the fixtures' writer turn the pair into file bytes. Faces refer
 * to vertices by their position in the same list, so reordering a vertex table means renumbering
 * its faces. The box corner helper stands apart and shares nothing with the lists.
 */
#include "TestWorld.h"

namespace worldtest
{
using fixtures::KgdFace;
using fixtures::KgdList;

namespace
{
// Sets only the corners and the kind. The callers fill in normal, state and surface values
// afterwards, and what they leave out stays as KgdFace initialises it.
KgdFace Face(INT32 a, INT32 b, INT32 c, INT32 iKind)
{
    KgdFace f;
    f.corners = {a, b, c};
    f.iKind = iKind;
    return f;
}
} // namespace

KgdList PlainList()
{
    KgdList list;
    list.vertices = {
        {0, 0, 0},      {0, 0, 10},      {10, 0, 0},  // floor triangle 1
        {10, 0, 0},     {0, 0, 10},      {10, 0, 10}, // floor triangle 2, own copies
        {WALL_X, 0, 0}, {WALL_X, 0, 10}, {WALL_X, 3, 0}, {WALL_X, 3, 10}, // wall
        {1, 1, 1},      {2, 1, 2},       {2, 1, 2},                       // degenerate
    };
    KgdFace floor1 = Face(0, 1, 2, 1);
    floor1.flTraction = 0.8f;
    floor1.ucFloorSound = 3;
    floor1.ucAcoustics = 7;
    KgdFace floor2 = Face(3, 4, 5, 1);
    KgdFace wall1 = Face(6, 7, 8, 0);
    wall1.normal = {-1, 0, 0};
    KgdFace wall2 = Face(8, 7, 9, 0);
    wall2.normal = {-1, 0, 0};
    list.faces = {floor1, floor2, wall1, wall2, Face(10, 11, 12, 0)};
    list.box = {0, 0, 0, 10, 3, 10};
    return list;
}

KgdList ConditionalList()
{
    KgdList list;
    // The door panel faces -z, spanning x 1..3 and y 0..2.
    list.vertices = {{1, 0, DOOR_Z}, {1, 2, DOOR_Z}, {3, 0, DOOR_Z}, {3, 2, DOOR_Z},
                     {8, 0, 8},      {8, 1, 8},      {9, 0, 8}};
    KgdFace closedA = Face(0, 1, 2, 0);
    closedA.normal = {0, 0, -1};
    closedA.iStateValue = 0;
    closedA.interfaceName = DOOR_NAME;
    KgdFace open = Face(2, 1, 3, 0);
    open.normal = {0, 0, -1};
    open.iStateValue = 1;
    open.interfaceName = DOOR_NAME;
    // The copy keeps the normal, state 0 and the door's name. Its new corners equal those of the
    // open leaf, so these two faces differ by state value alone.
    KgdFace closedB = closedA;
    closedB.corners = {2, 1, 3};
    KgdFace lever = Face(4, 5, 6, 0);
    lever.normal = {0, 0, -1};
    lever.iStateValue = 1;
    lever.interfaceName = LEVER_NAME;
    list.faces = {closedA, open, closedB, lever};
    list.box = {1, 0, 8, 9, 2, 8};
    return list;
}

std::vector<UINT8> KgdBytes()
{
    return fixtures::KgdFileBytes(PlainList(), ConditionalList());
}

std::vector<std::array<float, 3>> BoxCorners(const std::array<float, 3>& lo,
                                             const std::array<float, 3>& hi)
{
    // Corner k: x from bit 0, y from bit 1, z from bit 2.
    auto c = [&](int k)
    {
        return std::array<float, 3>{(k & 1) ? hi[0] : lo[0], (k & 2) ? hi[1] : lo[1],
                                    (k & 4) ? hi[2] : lo[2]};
    };
    // Each face as two triangles wound so that (b - a) x (c - a) points out.
    const int quads[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    std::vector<std::array<float, 3>> corners;
    // Corners 0, 4, 6 of the first quad show the winding: b - a runs along +z and c - a along +y
    // and +z, so the cross product points to -x, out of the low x side.
    for (const auto& q : quads)
    {
        for (int i : {q[0], q[1], q[2], q[2], q[3], q[0]})
            corners.push_back(c(i));
    }
    return corners;
}
} // namespace worldtest
