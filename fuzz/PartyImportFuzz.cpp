// Fuzzes the import of a party from the earlier product's saved game: the
// reader and the conversion of every character it accepts. A party that is
// imported must hold only records within their ranges.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzGameDirectory.h"
#include "game/CharacterRecord.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/PCItem.h"
#include "game/PartyImport.h"

namespace
{
// An item database for the conversion to find items in: every number the
// rules name exists, each earlier number maps to the item of that number.
constexpr UINT32 FUZZ_ITEM_COUNT = 800;

void InstallItemDatabase()
{
    static std::vector<ItemDBRecord> items = []
    {
        std::vector<ItemDBRecord> records(FUZZ_ITEM_COUNT);
        for (UINT32 i = 0; i < FUZZ_ITEM_COUNT; ++i)
        {
            ItemDBRecord& record = records[i];
            record.sEarlierNumber = INT16(i);
            record.ubType = UINT8(i % 14);
            record.usSubtype = UINT16(i % 140);
            record.iValue = INT32(i * 13 % 6000);
            record.bSkill = -1;
            record.usProfessionMask = 0xFFFF;
            record.uiRaceMask = 0xFFFFFFFF;
            record.ubGender = 3;
            record.AttributeRequirement[0].bIndex = record.AttributeRequirement[1].bIndex = -1;
            record.SkillRequirement[0].bIndex = record.SkillRequirement[1].bIndex = -1;
            record.SkillBonus.bIndex = record.AttributeBonus.bIndex = -1;
        }
        return records;
    }();
    gpItemDB = items.data();
    gXStatus.uiItemsInDatabase = FUZZ_ITEM_COUNT;
}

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
    ItemDBRecord* pSavedItems = gpItemDB;
    const UINT32 uiSavedCount = gXStatus.uiItemsInDatabase;
    InstallItemDatabase();
    const INT32 iResult = ImportParty("fuzz.sav");
    gpItemDB = pSavedItems;
    gXStatus.uiItemsInDatabase = uiSavedCount;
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
