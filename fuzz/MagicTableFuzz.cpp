// The missile and spell tables. The first byte picks the table (even the
// missile table, odd the spell table), the rest is its file; a loaded table
// is then read as the game reads it: every missile's definition name and
// every spell's accessors.

#include <cstdint>
#include <cstring>

#include "FuzzSupport.h"
#include "objects/MissileTable.h"
#include "objects/SpellTable.h"

namespace
{
// A few numbers past the end, which must read as nothing.
constexpr INT32 PAST_THE_END = 3;

void ReadMissiles()
{
    if (!LoadMissileTables())
        return;
    for (INT32 i = 0; i < static_cast<INT32>(s_uiMissileCount) + PAST_THE_END; ++i)
        if (const MissileTableRecord* pRecord = MissileTableEntry(i))
        {
            volatile size_t uiLength = strnlen(pRecord->acMissileName, MISSILE_NAME_SIZE);
            (void)uiLength;
        }
    FreeMissileTables();
}

void ReadSpells()
{
    if (!LoadSpellTables())
        return;
    for (INT32 i = -1; i < static_cast<INT32>(SPELL_TABLE_COUNT) + PAST_THE_END; ++i)
    {
        volatile INT32 iUse = GetSpellTableKind(i, (i & 1) != 0) + GetSpellTableTier(i) +
                              SpellCanBackfire(i) + IsSpellWithoutPowerDice(i);
        (void)iUse;
    }
    FreeSpellTables();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    if (uiSize == 0)
        return 0;
    fuzz::QuietFailures();
    fuzz::GameDirectory();
    const bool fSpells = (pData[0] & 1) != 0;
    fuzz::WriteGameFile(fSpells ? "Data\\Databases\\SpellTables.dbs"
                                : "Data\\Databases\\MissileTables.dbs",
                        pData + 1, uiSize - 1);
    if (fSpells)
        ReadSpells();
    else
        ReadMissiles();
    return 0;
}
