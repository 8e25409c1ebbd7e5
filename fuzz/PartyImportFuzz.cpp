// Fuzzes the import of a party from the earlier product's saved game: the
// reader and the conversion of every character it accepts. A party that is
// imported must hold only records within their ranges.
#include <cstddef>
#include <cstdint>

#include "FuzzGameDirectory.h"
#include "game/CharacterRecord.h"
#include "game/GameplayInit.h"
#include "game/PartyImport.h"

namespace
{
bool RecordInRange(const PCRecord& pc)
{
    for (UINT32 a = 0; a < ATTR_COUNT; ++a)
    {
        const UINT32 uiBase = pc.Attribute[a].uiBase;
        if (uiBase < 1 || uiBase > 125)
            return false;
    }
    for (UINT32 s = 0; s < SKILL_COUNT; ++s)
    {
        const UINT32 uiBase = pc.Skill[s].uiBase;
        if (uiBase > 125)
            return false;
    }
    const UINT32 uiHP = pc.uiHP, uiHPMax = pc.uiHPMax;
    const UINT32 uiStamina = pc.uiStamina, uiStaminaMax = pc.uiStaminaMax;
    return uiHP <= uiHPMax && uiStamina <= uiStaminaMax;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzGameDirectory directory(data, size, "fuzz.sav");
    const INT32 iResult = ImportParty("fuzz.sav");
    if (iResult == IMPORT_FAILED || gStatus.Char == nullptr || gStatus.XChar == nullptr)
        return 0;
    UINT32 uiMembers = 0;
    for (UINT32 iSlot = 0; iSlot < MAX_CHARS; ++iSlot)
    {
        if (!gStatus.XChar[iSlot].fOccupied)
            continue;
        ++uiMembers;
        if (!RecordInRange(gStatus.Char[iSlot]))
            __builtin_trap();
    }
    if (uiMembers != ImportData.uiImportPCCount || uiMembers > MAX_IMPORT_CHARS)
        __builtin_trap();
    return 0;
}
