/*
 * Holds the trigger variables of every level in one growing table and answers for them by name or
 * by index. Lookups by name go through FindTriggerVariable, which filters on the current level;
 * access by index, the save and the developer list see the whole table. Names are cut to the same
 * length on definition and on lookup, so both sides agree. Indices stay good while the table only
 * grows, since new entries go to the end; ClearTriggerVariables ends them.
 */
#include "level/TriggerVariables.h"

#include <cstring>
#include <strings.h>
#include <vector>

#include "game/GameplayInit.h"
#include "game/UtilityFunctions.h"
#include "level/Trigger.h"
#include "level/Prop.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "platform/LittleEndian.h"
#include "services/InterfaceServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"

namespace
{
// A table of records keeps name, level and value in step.
std::vector<TriggerVariable> s_variables;

INT32 CurrentLevel()
{
    return gStatus.iCurrentLevel;
}

void FailMissing()
{
    srAssertFail("iVar != BAD_INDEX", __FILE__, __LINE__, nullptr);
}

// The stored name: at most 127 characters.
std::string StoredName(const char* zName)
{
    // strnlen stops at 127 characters, so two longer names that share their first 127 are one
    // variable.
    return std::string(zName, ::strnlen(zName, TRIGGER_VARIABLE_NAME_SIZE - 1));
}
} // namespace

void DefineTriggerVariable(const char* zName, INT32 iValue)
{
    if (zName == nullptr)
    {
        srAssertFail("pacName", __FILE__, __LINE__, nullptr);
        return;
    }
    // A name already defined on this level keeps its value: defining "Door0" as 1 and then "door0"
    // as 5 leaves 1. Callers can therefore define again after a load without undoing saved values.
    if (FindTriggerVariable(zName) >= 0)
        return;
    s_variables.push_back({StoredName(zName), CurrentLevel(), iValue});
}

INT32 FindTriggerVariable(const char* zName)
{
    if (zName == nullptr)
        return -1;
    const std::string name = StoredName(zName);
    const INT32 iLevel = CurrentLevel();
    for (size_t i = 0; i < s_variables.size(); ++i)
    {
        if (s_variables[i].iLevel == iLevel && strcasecmp(s_variables[i].name.c_str(), name.c_str()) == 0)
            return static_cast<INT32>(i);
    }
    return -1;
}

INT32 GetTriggerVariable(const char* zName)
{
    const INT32 iVar = FindTriggerVariable(zName);
    if (iVar < 0)
    {
        FailMissing();
        return 0;
    }
    return s_variables[size_t(iVar)].iValue;
}

void SetTriggerVariable(const char* zName, INT32 iValue)
{
    const INT32 iVar = FindTriggerVariable(zName);
    if (iVar < 0)
    {
        FailMissing();
        return;
    }
    s_variables[size_t(iVar)].iValue = iValue;
}

INT32 GetTriggerVariableAt(INT32 iIndex)
{
    // The negative test comes before the cast, which would turn -1 into a huge size_t. No level is
    // checked here.
    if (iIndex < 0 || size_t(iIndex) >= s_variables.size())
        return 0;
    return s_variables[size_t(iIndex)].iValue;
}

void SetTriggerVariableAt(INT32 iIndex, INT32 iValue)
{
    if (iIndex >= 0 && size_t(iIndex) < s_variables.size())
        s_variables[size_t(iIndex)].iValue = iValue;
}

void ClearTriggerVariables()
{
    s_variables.clear();
    s_variables.shrink_to_fit();
}

UINT32 TriggerVariableCount()
{
    return static_cast<UINT32>(s_variables.size());
}

// The pointer leads into the vector, so a later definition or clear may leave it dangling; use it
// at once.
const TriggerVariable* TriggerVariableAt(UINT32 uiIndex)
{
    return uiIndex < s_variables.size() ? &s_variables[uiIndex] : nullptr;
}

void DefineSegmentVariables(Trigger* pTrigger)
{
    if (pTrigger == nullptr || pTrigger->m_pacStateToMod == nullptr)
        return;
    if (pTrigger->m_bRepType != TRIGGER_REP_PROP)
    {
        srAssertFail("m_bRepType == TRIGGER_REP_PROP", __FILE__, __LINE__, nullptr);
        return;
    }
    const INT32 iSegments =
        pTrigger->m_pProp != nullptr ? INT32(pTrigger->m_pProp->Rep()->segments.size()) : 0;
    for (INT32 i = 0; i < iSegments; ++i)
    {
        char zName[TRIGGER_VARIABLE_NAME_SIZE + 16];
        FormatText(zName, sizeof(zName), "%s%d", pTrigger->m_pacStateToMod, i);
        // The first segment starts at 1 and the others at 0: "Part" with three segments gives
        // Part0 = 1, Part1 = 0, Part2 = 0.
        DefineTriggerVariable(zName, i == 0 ? 1 : 0);
    }
}

bool SaveTriggerVariables(CChunkFile* pFile)
{
    UINT8 count[4];
    PutLE32(count, static_cast<UINT32>(s_variables.size()));
    if (!pFile->Write(count, sizeof(count)))
        return false;
    for (const TriggerVariable& variable : s_variables)
    {
        // Layout: value at byte 0, name at 4, level at 132, so 4 + 128 + 4 = 136 bytes. Zeroing
        // the record first pads the name and ends it.
        UINT8 record[TVAR_RECORD_SIZE] = {};
        PutLE32(record, static_cast<UINT32>(variable.iValue));
        std::memcpy(record + 4, variable.name.data(),
                    std::min(variable.name.size(), TRIGGER_VARIABLE_NAME_SIZE - 1));
        PutLE32(record + 4 + TRIGGER_VARIABLE_NAME_SIZE, static_cast<UINT32>(variable.iLevel));
        if (!pFile->Write(record, sizeof(record)))
            return false;
    }
    return true;
}

// Records are added behind what the table already holds, without a search for duplicates. After a
// failure the records read so far stay in the table.
bool LoadTriggerVariables(CChunkFile* pFile)
{
    UINT8 count[4];
    if (!pFile->Read(count, sizeof(count)))
        return false;
    const INT32 iCount = static_cast<INT32>(GetLE32(count));
    // Each record is read before it is kept, so a count beyond the chunk
    // costs nothing but the records that are there.
    for (INT32 i = 0; i < iCount; ++i)
    {
        UINT8 record[TVAR_RECORD_SIZE];
        UINT32 uiRead = 0;
        // A short read counts as a failure, so no half-filled record is kept.
        if (!pFile->Read(record, sizeof(record), &uiRead) || uiRead != sizeof(record))
            return false;
        TriggerVariable variable;
        variable.iValue = static_cast<INT32>(GetLE32(record));
        variable.name = std::string(reinterpret_cast<const char*>(record + 4),
                                    ::strnlen(reinterpret_cast<const char*>(record + 4),
                                              TRIGGER_VARIABLE_NAME_SIZE - 1));
        variable.iLevel = static_cast<INT32>(GetLE32(record + 4 + TRIGGER_VARIABLE_NAME_SIZE));
        s_variables.push_back(std::move(variable));
    }
    return true;
}

// Value 7 and name "Door0" give "7   Door0"; an index past the end gives an empty row.
std::string TriggerVariableListRow(UINT32 uiIndex)
{
    const TriggerVariable* pVariable = TriggerVariableAt(uiIndex);
    if (pVariable == nullptr)
        return std::string();
    return std::string(FormatString("%-3d %s", pVariable->iValue, pVariable->name.c_str()));
}

void* CreateTriggerVariableListDialog()
{
    constexpr INT32 LIST_X = 120;
    constexpr INT32 LIST_Y = 75;
    constexpr INT32 LIST_W = 400;
    constexpr INT32 LIST_H = 280;
    InterfaceServices& ui = GetInterfaceServices();
    CDialog* pDialog = ui.dvListBoxCreate(u"Trigger Variables:", LIST_X, LIST_Y, LIST_W, LIST_H,
                                          "Data\\Dialogs\\DialogBackground.dvg");
    if (pDialog == nullptr)
        return nullptr;
    for (UINT32 i = 0; i < TriggerVariableCount(); ++i)
        ui.dvListBoxAddItem(pDialog, NarrowToWide(TriggerVariableListRow(i).c_str()),
                            static_cast<INT32>(i));
    ui.dvListBoxSetSelection(pDialog, 0);
    return pDialog;
}
