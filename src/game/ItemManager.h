#pragma once
// The drop tables of ItemTables.DBS: the plain 256-byte tables and the named
// 497-byte tables that monsters and merchants draw items from.

#include <cstddef>

#include "game/UtilityFunctions.h"
#include "platform/Types.h"

inline constexpr UINT32 DROP_TABLE_ENTRY_COUNT = 40;

#pragma pack(push, 1)
struct DropItemTable
{
    UINT8 ubData[256];
};

struct DropTableEntry
{
    UINT16 fPresent;
    UINT16 usItem;
    UINT8 ubChance;
};

struct NamedDropItemTable
{
    char zName[256];                              // 0
    UINT8 ubCategory;                             // 256
    UINT8 ubReserved257[3];                       // 257
    DropTableEntry Entry[DROP_TABLE_ENTRY_COUNT]; // 260
    UINT8 fValueBands;                            // 460
    Dice Count;                                   // 461
    UINT8 ubReserved465[32];                      // 465
};
#pragma pack(pop)

static_assert(sizeof(DropItemTable) == 256);
static_assert(sizeof(DropTableEntry) == 5);
static_assert(sizeof(NamedDropItemTable) == 497);
static_assert(offsetof(NamedDropItemTable, Entry) == 260);
static_assert(offsetof(NamedDropItemTable, fValueBands) == 460);
static_assert(offsetof(NamedDropItemTable, Count) == 461);

inline constexpr UINT32 DROP_TABLE_SIZE = sizeof(DropItemTable);
inline constexpr UINT32 NAMED_DROP_TABLE_SIZE = sizeof(NamedDropItemTable);

struct PCItem;

// ---- world items
// Drops an item into the world in front of the party; false when it could
// not be placed.
bool DropItemInFrontOfParty(const PCItem* pItem);
