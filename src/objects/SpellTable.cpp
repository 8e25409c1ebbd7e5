/*
 * Holds the spell table in memory and answers questions about single spells from it.
 * LoadSpellTables fills the shared pointer and count through the generic record reader, and the
 * record lookups go through SpellTableEntry, which checks the number against that count. Until a
 * load succeeds the table is empty and lookups fall back to kind 0 and level 0.
 */
#include "objects/SpellTable.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "objects/TableFile.h"

namespace
{
constexpr const char* SPELL_TABLE_PATH = "Data\\Databases\\SpellTables.dbs";
constexpr INT32 KIND_FRIENDLY_TWIN = 1;
constexpr INT32 KIND_FRIENDLY = 0;
constexpr INT32 LOWEST_TIER = 1;

bool IsOneOf(INT32 iValue, std::initializer_list<INT32> values)
{
    return std::find(values.begin(), values.end(), iValue) != values.end();
}
} // namespace

SpellTableRecord* s_pSpellTable = nullptr;
UINT32 s_uiSpellCount = 0;

// Frees the old block first, so record pointers handed out earlier die here. After a failed read
// the pointer is null and the count 0; a file with no records succeeds with the same empty state.
bool LoadSpellTables()
{
    FreeSpellTables();
    void* pBlock = nullptr;
    const bool fLoaded =
        LoadPrefixedRecordTable(SPELL_TABLE_PATH, SPELL_RECORD_SIZE, &pBlock, &s_uiSpellCount);
    s_pSpellTable = static_cast<SpellTableRecord*>(pBlock);
    return fLoaded;
}

void FreeSpellTables()
{
    std::free(s_pSpellTable);
    s_pSpellTable = nullptr;
    s_uiSpellCount = 0;
}

const SpellTableRecord* SpellTableEntry(INT32 iSpell)
{
    if (s_pSpellTable == nullptr || iSpell < 0 || static_cast<UINT32>(iSpell) >= s_uiSpellCount)
        return nullptr;
    return &s_pSpellTable[iSpell];
}

// A number outside the table reads as an empty record (kind 0, level 0)
// rather than past the block.
INT32 GetSpellTableKind(INT32 iSpell, bool fFriendly)
{
    const SpellTableRecord* pRecord = SpellTableEntry(iSpell);
    if (pRecord == nullptr)
        return KIND_FRIENDLY;
    const INT32 iKind = pRecord->iTargetKind;
    return iKind == KIND_FRIENDLY_TWIN && fFriendly ? KIND_FRIENDLY : iKind;
}

INT32 GetSpellTableTier(INT32 iSpell)
{
    const SpellTableRecord* pRecord = SpellTableEntry(iSpell);
    return SpellLevelToTier(pRecord != nullptr ? pRecord->iLevel : 0);
}

// Levels 2 to 7 have their own tier; the rest, such as 0, 1 or 8, give tier 1. Level 4, for
// example, gives 8.
INT32 SpellLevelToTier(INT32 iLevel)
{
    switch (iLevel)
    {
    case 2:
        return 3;
    case 3:
        return 5;
    case 4:
        return 8;
    case 5:
        return 11;
    case 6:
        return 14;
    case 7:
        return 18;
    default:
        return LOWEST_TIER;
    }
}

bool IsSpellWithoutPowerDice(INT32 iSpell)
{
    return IsOneOf(iSpell, {48, 49, 76, 80, 81, 93});
}

// Asks for the unmapped kind. Kinds 0 to 2 name the spells that can backfire, kinds 3 to 7 name
// the exceptions that cannot, and kinds 8, 9 and above 10 never do.
bool SpellCanBackfire(INT32 iSpell)
{
    const INT32 iKind = GetSpellTableKind(iSpell, false);
    if (iKind >= 0 && iKind <= 2)
        return IsOneOf(iSpell, {3, 13, 16, 34, 44, 56, 58, 74});
    if (iKind >= 3 && iKind <= 7)
        return !IsOneOf(iSpell, {77, 118, 131});
    if (iKind == 10)
        return iSpell == 39;
    return false;
}
