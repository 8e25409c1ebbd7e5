#pragma once
// The octree's two-way map between the objects placed in its cells and the
// cells: one entry per registration in each direction. Props lie in every
// cell their box covers; monsters and moving objects in their one current
// cell; waypoints where the waypoint graph puts them.

#include "game/HashTable.h"
#include "platform/Types.h"

// Object types of the keys (and of the octree's queries; type 3 there asks
// for collision polygons, which the map does not hold).
inline constexpr UINT32 OCT_OBJECT_GD_POLYGON = 3;
inline constexpr UINT32 OCT_OBJECT_PROP = 8;
inline constexpr UINT32 OCT_OBJECT_WAYPOINT = 9;
inline constexpr UINT32 OCT_OBJECT_MONSTER = 12;
inline constexpr UINT32 OCT_OBJECT_MOVING = 13;

inline constexpr UINT32 OCT_OBJECT_TYPE_SHIFT = 16;
inline constexpr UINT32 OCT_OBJECT_NUMBER_MASK = 0xFFFF;

// (type << 16) | the number part (the object's number + 1).
inline constexpr UINT32 MakeObjectKey(UINT32 ulType, UINT32 ulNumberPart)
{
    return (ulType << OCT_OBJECT_TYPE_SHIFT) | (ulNumberPart & OCT_OBJECT_NUMBER_MASK);
}
inline constexpr UINT32 ObjectKeyType(UINT32 ulKey)
{
    return ulKey >> OCT_OBJECT_TYPE_SHIFT;
}
// The object's own number (the number part minus 1).
inline constexpr UINT32 ObjectKeyNumber(UINT32 ulKey)
{
    return (ulKey & OCT_OBJECT_NUMBER_MASK) - 1;
}
// (x << 16) + (y << 8) + z + 1: each coordinate packed into 8 bits, so
// coordinates outside 0 .. 255 alias other cells (the lookups then see more
// candidates, never fewer).
inline constexpr UINT32 MakeCellKey(INT32 x, INT32 y, INT32 z)
{
    return (static_cast<UINT32>(x) << 16) + (static_cast<UINT32>(y) << 8) + static_cast<UINT32>(z) +
           1;
}

class DynamicObjectMap
{
  public:
    DynamicObjectMap();
    ~DynamicObjectMap() = default;
    DynamicObjectMap(const DynamicObjectMap&) = delete;
    DynamicObjectMap& operator=(const DynamicObjectMap&) = delete;

    // Registers the object in exactly this one cell. A monster registered
    // for the first time is also registered as the moving object of its
    // number.
    bool Move(UINT32 ulType, UINT32 ulNumberPart, UINT32 ulCellKey);
    // One more cell for the object, its other cells untouched.
    bool AddPair(UINT32 ulType, UINT32 ulNumberPart, UINT32 ulCellKey);
    // Every cell of the object; false when it had none.
    bool RemoveAll(UINT32 ulType, UINT32 ulNumberPart);

    HashTable& CellToObjects() { return m_cellToObjects; }
    HashTable& ObjectToCells() { return m_objectToCells; }
    const HashTable& CellToObjects() const { return m_cellToObjects; }
    const HashTable& ObjectToCells() const { return m_objectToCells; }

  private:
    void PutPair(UINT32 ulObjectKey, UINT32 ulCellKey);

    HashTable m_cellToObjects; // cell key -> object key
    HashTable m_objectToCells; // object key -> cell key
};
