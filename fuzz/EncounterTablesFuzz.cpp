// The encounter table file, read as the game reads it at start, then every
// table looked up by the start of its name and walked entry by entry as the
// generators' entry choice walks it, and the entry it would use drawn.

#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "level/MonGen.h"

namespace
{
constexpr size_t MAX_INPUT = 1u << 20;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    fuzz::QuietFailures();
    fuzz::GameDirectory();
    if (uiSize > MAX_INPUT)
        return 0;
    fuzz::WriteGameFile(ENCOUNTER_TABLES_PATH, pData, uiSize);
    if (LoadEncounterTables())
        for (INT32 i = 0; i < GetEncounterTableCount(); ++i)
        {
            const EncounterTable* pTable = GetEncounterTable(i);
            if (pTable == nullptr || FindEncounterTable(pTable->name.c_str()) > i)
                std::abort();
            const size_t uiCount = pTable->species.size();
            if (pTable->rarity.size() != uiCount || pTable->timeOfDay.size() != uiCount ||
                pTable->level.size() != uiCount || pTable->scripts.size() != uiCount)
                std::abort();
            const INT32 iEntry = ChooseEncounterEntry(*pTable);
            if (iEntry < -1 || iEntry >= static_cast<INT32>(uiCount))
                std::abort();
        }
    FreeEncounterTables();
    fuzz::RemoveGameFile(ENCOUNTER_TABLES_PATH);
    return 0;
}
