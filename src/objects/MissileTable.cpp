/*
 * Loads the packed missile records as one block and hands out pointers into it by type index.
 * Loading frees the previous block first, so a record pointer must not be kept across a reload or
 * a free.
 */
#include "objects/MissileTable.h"

#include <cstdlib>

#include "objects/TableFile.h"

namespace
{
constexpr const char* MISSILE_TABLE_PATH = "Data\\Databases\\MissileTables.dbs";
} // namespace

MissileTableRecord* s_pMissileTable = nullptr;
UINT32 s_uiMissileCount = 0;

bool LoadMissileTables()
{
    FreeMissileTables();
    void* pBlock = nullptr;
    const bool fLoaded = LoadPrefixedRecordTable(MISSILE_TABLE_PATH, MISSILE_RECORD_SIZE, &pBlock,
                                                 &s_uiMissileCount);
    s_pMissileTable = static_cast<MissileTableRecord*>(pBlock);
    return fLoaded;
}

void FreeMissileTables()
{
    std::free(s_pMissileTable);
    s_pMissileTable = nullptr;
    s_uiMissileCount = 0;
}

const MissileTableRecord* MissileTableEntry(INT32 iType)
{
    // Negative types are refused before the cast, which would turn -1 into 4294967295.
    if (s_pMissileTable == nullptr || iType < 0 || static_cast<UINT32>(iType) >= s_uiMissileCount)
        return nullptr;
    return &s_pMissileTable[iType];
}
