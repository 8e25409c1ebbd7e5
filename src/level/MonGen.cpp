#include "level/MonGen.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "platform/LittleEndian.h"
#include "services/NotBuilt.h"

namespace
{
// A table's fixed part: unused byte, name, value, version, entry count.
constexpr UINT32 TABLE_HEADER_SIZE = 1 + ENCOUNTER_NAME_SIZE + 4 + 2 + 1;

std::vector<EncounterTable> s_tables;
std::vector<std::string> s_tableNames;

// A fixed-size text field up to its first zero.
std::string FieldText(const UINT8* pField, UINT32 uiSize)
{
    const void* pZero = std::memchr(pField, 0, uiSize);
    const UINT32 uiLength =
        pZero != nullptr ? UINT32(static_cast<const UINT8*>(pZero) - pField) : uiSize - 1;
    return std::string(reinterpret_cast<const char*>(pField), uiLength);
}

void AppendField(std::vector<UINT8>& bytes, const std::string& text, UINT32 uiSize)
{
    const size_t at = bytes.size();
    bytes.resize(at + uiSize, 0);
    std::memcpy(bytes.data() + at, text.data(), std::min<size_t>(text.size(), uiSize - 1));
}

// Reads the whole file through the file manager; false when it is missing.
bool ReadWholeFile(const char* zPath, std::vector<UINT8>* pBytes)
{
    const FileHandle hFile = FileOpen(zPath, FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    if (hFile == 0)
        return false;
    pBytes->resize(FileGetSize(hFile));
    UINT32 uiRead = 0;
    const bool fRead =
        pBytes->empty() || (FileRead(hFile, pBytes->data(), UINT32(pBytes->size()), &uiRead) &&
                            uiRead == pBytes->size());
    FileClose(hFile);
    return fRead;
}

// Reads little-endian fields from a byte image; every read past the end fails.
class ByteCursor
{
  public:
    explicit ByteCursor(const std::vector<UINT8>& bytes) : m_bytes(bytes) {}
    UINT32 Left() const { return UINT32(m_bytes.size() - m_at); }
    const UINT8* Take(UINT32 uiCount)
    {
        if (uiCount > Left())
            return nullptr;
        const UINT8* p = m_bytes.data() + m_at;
        m_at += uiCount;
        return p;
    }
    bool U8(UINT8* p)
    {
        const UINT8* q = Take(1);
        return q != nullptr && (*p = q[0], true);
    }
    bool U16(UINT16* p)
    {
        const UINT8* q = Take(2);
        return q != nullptr && (*p = GetLE16(q), true);
    }
    bool U32(UINT32* p)
    {
        const UINT8* q = Take(4);
        return q != nullptr && (*p = GetLE32(q), true);
    }

  private:
    const std::vector<UINT8>& m_bytes;
    size_t m_at = 0;
};

bool ReadTable(ByteCursor& in, EncounterTable* pTable)
{
    UINT8 ubUnused = 0, ubCount = 0;
    const UINT8* pName = nullptr;
    if (!in.U8(&ubUnused) || (pName = in.Take(ENCOUNTER_NAME_SIZE)) == nullptr ||
        !in.U32(&pTable->uiValue) || !in.U16(&pTable->usVersion) || !in.U8(&ubCount))
        return false;
    pTable->name = FieldText(pName, ENCOUNTER_NAME_SIZE);
    const UINT8* pSpecies = in.Take(2u * ubCount);
    const UINT8* pRarity = in.Take(ubCount);
    const UINT8* pTime = in.Take(ubCount);
    const UINT8* pLevel = in.Take(ubCount);
    const UINT8* pScripts = in.Take(ENCOUNTER_SCRIPT_SIZE * ubCount);
    if (pScripts == nullptr || pLevel == nullptr || pTime == nullptr || pRarity == nullptr ||
        pSpecies == nullptr)
        return false;
    for (UINT32 i = 0; i < ubCount; ++i)
    {
        pTable->species.push_back(GetLE16(pSpecies + 2 * i));
        pTable->rarity.push_back(pRarity[i]);
        pTable->timeOfDay.push_back(pTime[i]);
        pTable->level.push_back(pLevel[i]);
        pTable->scripts.push_back(
            FieldText(pScripts + ENCOUNTER_SCRIPT_SIZE * i, ENCOUNTER_SCRIPT_SIZE));
    }
    pTable->ubType = 0;
    return pTable->usVersion == ENCOUNTER_VERSION_WITHOUT_TYPE || in.U8(&pTable->ubType);
}

bool ParseEncounterTables(const std::vector<UINT8>& bytes)
{
    ByteCursor in(bytes);
    UINT32 uiNames = 0;
    if (!in.U32(&uiNames) || uiNames > in.Left() / ENCOUNTER_NAME_SIZE)
    {
        DEBUG_MSG("LoadEncounterTables: ERROR - the name count does not fit the file");
        return false;
    }
    for (UINT32 i = 0; i < uiNames; ++i)
        s_tableNames.push_back(FieldText(in.Take(ENCOUNTER_NAME_SIZE), ENCOUNTER_NAME_SIZE));
    UINT32 uiTables = 0;
    if (!in.U32(&uiTables) || uiTables > in.Left() / TABLE_HEADER_SIZE)
    {
        DEBUG_MSG("LoadEncounterTables: ERROR - the table count does not fit the file");
        return false;
    }
    s_tables.reserve(uiTables);
    for (UINT32 i = 0; i < uiTables; ++i)
    {
        EncounterTable table;
        if (!ReadTable(in, &table))
        {
            DEBUG_MSG(
                FormatToString("LoadEncounterTables: ERROR - table %u is cut short", i).c_str());
            return false;
        }
        s_tables.push_back(std::move(table));
    }
    return true;
}
} // namespace

bool LoadEncounterTables()
{
    FreeEncounterTables();
    std::vector<UINT8> bytes;
    if (!ReadWholeFile(ENCOUNTER_TABLES_PATH, &bytes))
    {
        DEBUG_MSG(
            FormatToString("LoadEncounterTables: ERROR - cannot read %s", ENCOUNTER_TABLES_PATH)
                .c_str());
        return false;
    }
    if (ParseEncounterTables(bytes))
        return true;
    FreeEncounterTables();
    return false;
}

void FreeEncounterTables()
{
    s_tables.clear();
    s_tableNames.clear();
}

const EncounterTable* GetEncounterTable(INT32 iIndex)
{
    if (iIndex < 0 || iIndex >= GetEncounterTableCount())
        return nullptr;
    return &s_tables[size_t(iIndex)];
}

INT32 GetEncounterTableCount()
{
    return INT32(s_tables.size());
}

const std::vector<std::string>& GetEncounterTableNames()
{
    return s_tableNames;
}

INT32 FindEncounterTable(const char* zText)
{
    if (zText == nullptr)
        return -1;
    const size_t uiLength = std::strlen(zText);
    for (size_t i = 0; i < s_tables.size(); ++i)
        if (strncasecmp(s_tables[i].name.c_str(), zText, uiLength) == 0)
            return INT32(i);
    return -1;
}

std::vector<UINT8> BuildEncounterTableFile(const std::vector<EncounterTable>& tables,
                                           const std::vector<std::string>& names)
{
    std::vector<UINT8> bytes;
    AppendLE32(bytes, UINT32(names.size()));
    for (const std::string& name : names)
        AppendField(bytes, name, ENCOUNTER_NAME_SIZE);
    AppendLE32(bytes, UINT32(tables.size()));
    for (const EncounterTable& table : tables)
    {
        const size_t uiCount = std::min<size_t>(table.species.size(), 255);
        bytes.push_back(0);
        AppendField(bytes, table.name, ENCOUNTER_NAME_SIZE);
        AppendLE32(bytes, table.uiValue);
        bytes.push_back(UINT8(table.usVersion));
        bytes.push_back(UINT8(table.usVersion >> 8));
        bytes.push_back(UINT8(uiCount));
        for (size_t i = 0; i < uiCount; ++i)
        {
            bytes.push_back(UINT8(table.species[i]));
            bytes.push_back(UINT8(table.species[i] >> 8));
        }
        const std::vector<UINT8>* lists[] = {&table.rarity, &table.timeOfDay, &table.level};
        for (const std::vector<UINT8>* pList : lists)
            for (size_t i = 0; i < uiCount; ++i)
                bytes.push_back(i < pList->size() ? (*pList)[i] : 0);
        for (size_t i = 0; i < uiCount; ++i)
            AppendField(bytes, i < table.scripts.size() ? table.scripts[i] : "",
                        ENCOUNTER_SCRIPT_SIZE);
        if (table.usVersion != ENCOUNTER_VERSION_WITHOUT_TYPE)
            bytes.push_back(table.ubType);
    }
    return bytes;
}

void RemoveSpawnedGroups()
{
    ReportNotBuilt("Level.RemoveSpawnedGroups");
}

void AdvanceGeneratorsOnEntry(bool)
{
    ReportNotBuilt("Level.AdvanceGeneratorsOnEntry");
}
