/*
 * Reads the game's binary database files into memory and releases them again. A load opens the
 * file through DatabaseFile, reads a 32-bit count, checks it, then reads the records behind it.
 * Items, facts and levels share LoadFlatDatabase, while drop tables and NPCs have their own
 * readers because their data is nested. The resulting arrays hang on global pointers whose lengths
 * are kept in gXStatus, so a pointer and its count must change together. Monsters differ:
 * LoadMonsterDatabase sets the species count, and single records or ranges are later read from
 * disk by index, so it has to run first.
 */
#include "game/GameplayDatabase.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "game/GameplayInit.h"
#include "platform/DebugOutput.h"
#include "platform/FileManager.h"
#include "platform/Format.h"
#include "sr/srAssert.h"

// These are null while nothing is loaded. A successful load of a flat file with a zero count also
// leaves its pointer null, so the count in gXStatus tells how many records may be indexed.
ItemDBRecord* gpItemDB = nullptr;
DropItemDatabase* gpDropItemDB = nullptr;
NPCDBEntry* gpNPCDB = nullptr;
FactDBRecord* gpFactDB = nullptr;
LevelDBRecord* gpLevelDB = nullptr;

namespace
{
constexpr UINT32 PATH_CAPACITY = 260;
// A record of a lower version has no stock block behind it in the file. Reading one anyway would
// take the next NPC's bytes for a stock count.
constexpr UINT32 MERCHANT_STOCK_MIN_VERSION = 2;
// The records start straight after the 4-byte species count.
constexpr UINT32 MONSTER_RECORDS_OFFSET = 4;

// The storage behind gpDropItemDB. It is static, so only the tables it points to are ever freed,
// not the struct itself.
DropItemDatabase gDropItemDatabase = {nullptr, nullptr};

// Why the last load refused its file: the file's game path and the fault.
std::string s_databaseFault;

// Each fault replaces the one before, and a successful load does not clear it, so the text says
// something about a load only if that load has just failed.
void NoteDatabaseFault(const char* zPath, const std::string& fault)
{
    s_databaseFault = std::string(zPath) + ": " + fault;
}

std::string RecordsFault(const char* zWhat, UINT32 uiCount, UINT64 ullAvailable)
{
    return FormatToString("its count of %u %s does not fit the file, which holds %llu", uiCount,
                        zWhat, static_cast<unsigned long long>(ullAvailable));
}

// Takes a bare name and adds directory and extension. zPath must have room for PATH_CAPACITY
// characters.
void DatabasePath(const char* zName, char* zPath)
{
    FormatText(zPath, PATH_CAPACITY, "%s\\%s.%s", DATABASE_DIRECTORY, zName, DATABASE_EXTENSION);
}

// An open database file, closed when it goes out of scope.
class DatabaseFile
{
  public:
    // A failed open notes its own fault here, so callers only log and return false. The size is
    // taken once, at opening, and RecordsLeft measures against it.
    explicit DatabaseFile(const char* zPath)
        : m_hFile(FileOpen(zPath, FILE_ACCESS_READ | FILE_OPEN_EXISTING, false)), m_path(zPath)
    {
        if (m_hFile != 0)
            m_uiSize = FileGetSize(m_hFile);
        else
            NoteDatabaseFault(zPath, "the file is missing or cannot be opened");
    }
    ~DatabaseFile()
    {
        if (m_hFile != 0)
            FileClose(m_hFile);
    }
    // A copy would close the same handle a second time in its destructor.
    DatabaseFile(const DatabaseFile&) = delete;
    DatabaseFile& operator=(const DatabaseFile&) = delete;

    bool IsOpen() const { return m_hFile != 0; }
    const char* Path() const { return m_path.c_str(); }
    // Notes the fault against this file; false, for the caller to return.
    bool Refuse(const std::string& fault) const
    {
        // The constant false lets a loader note the fault and leave in one return statement.
        NoteDatabaseFault(m_path.c_str(), fault);
        return false;
    }

    bool Read(void* pBuffer, UINT32 uiCount)
    {
        // A read that succeeds but delivers fewer bytes, as at the end of the file, counts as a
        // failure. The buffer may then be partly filled.
        UINT32 uiRead = 0;
        return FileRead(m_hFile, pBuffer, uiCount, &uiRead) && uiRead == uiCount;
    }

    bool ReadU32(UINT32* puiValue)
    {
        // The value is put together byte by byte, lowest first, so the result does not depend on
        // the machine's byte order: 2C 01 00 00 gives 0x12C, or 300. On failure *puiValue keeps
        // its old value.
        UINT8 bytes[4];
        if (!Read(bytes, sizeof(bytes)))
            return false;
        *puiValue = static_cast<UINT32>(bytes[0]) | (static_cast<UINT32>(bytes[1]) << 8) |
                    (static_cast<UINT32>(bytes[2]) << 16) | (static_cast<UINT32>(bytes[3]) << 24);
        return true;
    }

    bool Seek(UINT32 uiOffset)
    {
        // FileSeek takes a signed offset, so a value above 0x7FFFFFFF would turn negative in the
        // cast and is refused first.
        return uiOffset <= 0x7FFFFFFFu &&
               FileSeek(m_hFile, static_cast<INT32>(uiOffset), FILE_SEEK_FROM_START);
    }

    // How many whole records of a size are left in the file.
    UINT64 RecordsLeft(UINT32 uiRecordSize) const
    {
        // Counts from the current position, so a loader must have read the record count before it
        // asks.
        INT32 iPosition = FileGetPos(m_hFile);
        // A failed position query and a position at or past the end both give 0. This also keeps
        // the subtraction below from wrapping.
        if (iPosition < 0 || static_cast<UINT32>(iPosition) >= m_uiSize)
            return 0;
        // An incomplete record at the end is rounded away: with 1000 bytes, position 4 and records
        // of 300 bytes, 996 / 300 gives 3.
        return (m_uiSize - static_cast<UINT32>(iPosition)) / uiRecordSize;
    }

  private:
    FileHandle m_hFile;
    std::string m_path;
    UINT32 m_uiSize = 0;
};

// The messages of one loader of a flat database (a count, then records).
struct FlatDatabaseMessages
{
    // The bare file name, to which DatabasePath adds directory and extension.
    const char* zName;
    const char* zOpenFailed; // with the path
    // Logged as it stands, without formatting, as is the allocation message.
    const char* zCountFailed;
    const char* zAllocFailed;
    const char* zRecordFailed; // with the index
    const char* zRecordWord;   // what a record is, in the fault ("items")
};

// Reads count and records into a new array. A count that the file cannot
// hold fails at the first missing record without allocating for it.
bool LoadFlatDatabase(const FlatDatabaseMessages& messages, UINT32 uiRecordSize, UINT32* puiCount,
                      void** ppArray)
{
    // *ppArray and *puiCount are written only after the last record has been read, so a failure
    // leaves the caller's values alone. The array comes from malloc and must be released with
    // std::free.
    char zPath[PATH_CAPACITY];
    DatabasePath(messages.zName, zPath);
    DatabaseFile file(zPath);
    if (!file.IsOpen())
    {
        DEBUG_MSG(FormatString(messages.zOpenFailed, zPath));
        return false;
    }
    UINT32 uiCount = 0;
    if (!file.ReadU32(&uiCount))
    {
        DEBUG_MSG(messages.zCountFailed);
        return file.Refuse("the file is too short to hold its record count");
    }
    UINT64 ullAvailable = file.RecordsLeft(uiRecordSize);
    // With a count of 10 and room for 7 records, the message names index 7, the first record that
    // is missing when counting from 0.
    if (uiCount > ullAvailable)
    {
        DEBUG_MSG(FormatString(messages.zRecordFailed, static_cast<INT32>(ullAvailable)));
        return file.Refuse(RecordsFault(messages.zRecordWord, uiCount, ullAvailable));
    }
    // A count of zero is a success with a null array, since malloc is skipped and the loop does
    // not run.
    void* pArray = nullptr;
    if (uiCount > 0)
    {
        // The count has passed the check against the file, so this product is no larger than the
        // file itself.
        pArray = std::malloc(static_cast<size_t>(uiCount) * uiRecordSize);
        if (pArray == nullptr)
        {
            DEBUG_MSG(messages.zAllocFailed);
            return file.Refuse(FormatToString("no memory for its %u %s", uiCount,
                                            messages.zRecordWord));
        }
    }
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        if (!file.Read(static_cast<UINT8*>(pArray) + static_cast<size_t>(i) * uiRecordSize,
                       uiRecordSize))
        {
            DEBUG_MSG(FormatString(messages.zRecordFailed, static_cast<INT32>(i)));
            // The caller has not been given the array yet, so nobody else could free it.
            std::free(pArray);
            return file.Refuse(FormatToString("the file ends inside record %u", i));
        }
    }
    *ppArray = pArray;
    *puiCount = uiCount;
    return true;
}

// Cuts a stored name at its first '#' among its 24 characters. A name that
// fills the field keeps its last character; the spare terminator only bounds
// the search. The name is copied out and back because a record in an array of
// 663-byte records need not be aligned for 16-bit access.
void CutMonsterName(UINT8* pField)
{
    WCHAR16 name[MONSTER_NAME_LENGTH + 1];
    std::memcpy(name, pField, MONSTER_NAME_LENGTH * sizeof(WCHAR16));
    name[MONSTER_NAME_LENGTH] = 0;
    TruncateAtHash(name);
    // Only the field's own characters go back. Copying the spare terminator too would overwrite
    // the start of whatever follows the field.
    std::memcpy(pField, name, MONSTER_NAME_LENGTH * sizeof(WCHAR16));
}

void CutMonsterNames(MonsterDBRecord* pRecord)
{
    // The names lie one after another at the very start of the record, so each is reached by byte
    // offset. With 24 characters of 2 bytes, name 2 starts at byte 96.
    auto* pBytes = reinterpret_cast<UINT8*>(pRecord);
    for (UINT32 i = 0; i < MONSTER_NAME_COUNT; ++i)
        CutMonsterName(pBytes + i * MONSTER_NAME_LENGTH * sizeof(WCHAR16));
}

// Reads and positions for one or more monster records; logs the failures of
// the single-record readers.
bool ReadMonsterRecords(UINT32 uiFirst, UINT32 uiCount, MonsterDBRecord* pRecords)
{
    char zPath[PATH_CAPACITY];
    DatabasePath("Monsters", zPath);
    DatabaseFile file(zPath);
    if (!file.IsOpen())
    {
        DEBUG_MSG(FormatString("LoadMonsterRecord: FileOpen failed on file %s", zPath));
        return false;
    }
    // Worked out in 64 bits, so that a large index cannot wrap round to a valid-looking offset.
    // With records of 663 bytes, index 10 lies at 4 + 6630 = 6634.
    UINT64 ullOffset =
        MONSTER_RECORDS_OFFSET + static_cast<UINT64>(uiFirst) * MONSTER_DB_RECORD_SIZE;
    if (ullOffset > 0x7FFFFFFFu || !file.Seek(static_cast<UINT32>(ullOffset)))
    {
        DEBUG_MSG(FormatString("LoadMonsterRecord: FileSeek failed on file %s for monster %d "
                               "(offset %d)",
                               zPath, static_cast<INT32>(uiFirst), static_cast<INT32>(ullOffset)));
        return false;
    }
    // The count is tested first, so a range that runs past the end is refused before pRecords is
    // touched. It also bounds the 32-bit product in the read by the file size.
    if (file.RecordsLeft(MONSTER_DB_RECORD_SIZE) < uiCount ||
        !file.Read(pRecords, uiCount * MONSTER_DB_RECORD_SIZE))
    {
        DEBUG_MSG("LoadMonsterRecord: FileRead failed");
        return false;
    }
    return true;
}

void FreeMerchantStock(NPCDBEntry* pEntry)
{
    // A null list means the entry has no stock to free. The pointer is cleared at the end, so a
    // second call returns here.
    if (pEntry->plsStockList == nullptr)
        return;
    // The entries are separate allocations, so they are freed while the list can still be walked,
    // before it is destroyed.
    for (INT32 i = 0; i < PLLength(pEntry->plsStockList); ++i)
        std::free(PLGet(pEntry->plsStockList, i));
    PLDestroy(pEntry->plsStockList);
    pEntry->plsStockList = nullptr;
    pEntry->plsStock = 0;
}

bool HasMerchantStock(const NPCDBRecord& record)
{
    // Decides whether a stock block follows the record in the file, so it must agree with the file
    // layout. A wrong answer would shift the reading of every later NPC.
    return record.fNoMerchantData == 0 && record.usRecordVersion >= MERCHANT_STOCK_MIN_VERSION;
}

// Reads the stock entries that follow a merchant's record.
bool LoadMerchantStock(DatabaseFile& file, UINT32 uiNPC, NPCDBEntry* pEntry)
{
    UINT32 uiStockCount = 0;
    if (!file.ReadU32(&uiStockCount))
    {
        DEBUG_MSG(FormatString(
            "LoadNPCDatabase: ERROR - FileRead (NPC %d) failed to load # of merchant items",
            static_cast<INT32>(uiNPC)));
        return file.Refuse(
            FormatToString("the file ends before the merchant stock count of NPC %u", uiNPC));
    }
    // A stock count of zero is valid: the entry gets no list and plsStock stays 0.
    if (uiStockCount == 0)
        return true;
    // The list is attached to the entry before it is filled. If a later item fails, FreeNPCEntries
    // can reach the items already inserted and free them.
    pEntry->plsStockList = PLCreate();
    if (pEntry->plsStockList == nullptr)
    {
        DEBUG_MSG(FormatString("LoadNPCDatabase: ERROR - FileRead (NPC %d) failed to allocate "
                               "memory for the merchant item struct.",
                               static_cast<INT32>(uiNPC)));
        return file.Refuse(FormatToString("no memory for the merchant stock of NPC %u", uiNPC));
    }
    pEntry->plsStock = 1;
    for (UINT32 j = 0; j < uiStockCount; ++j)
    {
        auto* pStock = static_cast<MerchantStockEntry*>(std::calloc(1, sizeof(MerchantStockEntry)));
        if (pStock == nullptr)
        {
            DEBUG_MSG(FormatString("LoadNPCDatabase: ERROR - FileRead (NPC %d) failed to allocate "
                                   "memory for the merchant item struct.",
                                   static_cast<INT32>(uiNPC)));
            return file.Refuse(
                FormatToString("no memory for the merchant stock of NPC %u", uiNPC));
        }
        if (!file.Read(pStock, sizeof(MerchantStockEntry)))
        {
            DEBUG_MSG(FormatString(
                "LoadNPCDatabase: ERROR - FileRead (NPC %d) failed to load merchant item # %d.",
                static_cast<INT32>(uiNPC), pStock->iItem));
            // This entry is not in the list yet, so the cleanup of the list would miss it.
            std::free(pStock);
            return file.Refuse(
                FormatToString("the file ends inside merchant item %u of NPC %u", j, uiNPC));
        }
        // Item j goes in at index j, which keeps the order of the file. From here on
        // FreeMerchantStock frees it through the list.
        PLInsert(pEntry->plsStockList, static_cast<INT32>(j), pStock);
    }
    return true;
}

// Reads the N NPC records with their stocks into the array.
bool LoadNPCRecords(DatabaseFile& file, UINT32 uiCount, NPCDBEntry* pEntries)
{
    // Stock blocks of varying length lie between the records, so the file has to be read in order
    // and a record cannot be found by multiplying its index.
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        NPCDBEntry* pEntry = &pEntries[i];
        UINT8 image[NPC_DB_RECORD_SIZE];
        if (!file.Read(image, sizeof(image)))
        {
            DEBUG_MSG(FormatString("LoadNPCDatabase: ERROR - FileRead (NPC %d) failed",
                                   static_cast<INT32>(i)));
            return file.Refuse(FormatToString("the file ends inside NPC record %u", i));
        }
        // The copy goes through the NPCDBRecord part of the entry, so only that many bytes are
        // replaced.
        std::memcpy(static_cast<NPCDBRecord*>(pEntry), image, sizeof(image));
        // Must follow the copy and precede the stock. LoadMerchantStock sets it to 1 only once a
        // list exists.
        pEntry->plsStock = 0;
        if (HasMerchantStock(*pEntry) && !LoadMerchantStock(file, i, pEntry))
            return false;
    }
    return true;
}

void FreeNPCEntries(NPCDBEntry* pEntries, UINT32 uiCount)
{
    // uiCount must be the count the array was loaded with, since each entry up to it is searched
    // for stock. The array came from new[], unlike the flat databases, and so needs delete[].
    if (pEntries == nullptr)
        return;
    for (UINT32 i = 0; i < uiCount; ++i)
        FreeMerchantStock(&pEntries[i]);
    delete[] pEntries;
}
} // namespace

const char* LastDatabaseFault()
{
    // The pointer belongs to s_databaseFault, so it should be used or copied before another load
    // can note a new fault. The text is empty until a first fault is noted.
    return s_databaseFault.c_str();
}

bool LoadItemDatabase()
{
    static const FlatDatabaseMessages MESSAGES = {
        "Items",
        "LoadItemDatabase: ERROR - FileOpen failed on file %s",
        "LoadItemDatabase: ERROR - FileRead (ItemsInDatabase) failed",
        "LoadItemDatabase: ERROR - MemAlloc gpItemDB failed",
        "LoadItemDatabase: ERROR - FileRead (item %d) failed",
        "items",
    };
    // The old items go first, so a failed load leaves a null pointer and a zero count, not the
    // previous database.
    FreeItemDatabase();
    void* pArray = nullptr;
    // On success this also writes the count into gXStatus, and the pointer follows below. A new
    // flat database needs this same pairing.
    if (!LoadFlatDatabase(MESSAGES, ITEM_DB_RECORD_SIZE, &gXStatus.uiItemsInDatabase, &pArray))
        return false;
    gpItemDB = static_cast<ItemDBRecord*>(pArray);
    return true;
}

bool LoadFactDatabase()
{
    static const FlatDatabaseMessages MESSAGES = {
        "FACT",
        "LoadFactDatabase: ERROR - FileOpen failed on file %s",
        "LoadFactDatabase: ERROR - FileRead (FactsInDatabase) failed",
        "LoadNPCDatabase: ERROR - MemAlloc gpFactDB failed",
        "LoadFactDatabase: ERROR - FileRead (NPC %d) failed",
        "facts",
    };
    FreeFactDatabase();
    void* pArray = nullptr;
    // On failure the count keeps the zero that FreeFactDatabase has just set, matching the null
    // gpFactDB.
    if (!LoadFlatDatabase(MESSAGES, FACT_DB_RECORD_SIZE, &gXStatus.uiFactsInDatabase, &pArray))
        return false;
    gpFactDB = static_cast<FactDBRecord*>(pArray);
    return true;
}

bool LoadLevelDatabase()
{
    static const FlatDatabaseMessages MESSAGES = {
        "LEVELS",
        "LoadLevelDatabase: ERROR - FileOpen failed on file %s",
        "LoadLevelDatabase: ERROR - FileRead (LevelsInDatabase) failed",
        "LoadLevelDatabase: ERROR - MemAlloc gpLevelDB failed",
        "LoadLevelDatabase: ERROR - FileRead (Level %d) failed",
        "levels",
    };
    FreeLevelDatabase();
    void* pArray = nullptr;
    // Index i of the resulting array is the i-th record of the file, as no record is skipped or
    // sorted.
    if (!LoadFlatDatabase(MESSAGES, LEVEL_DB_RECORD_SIZE, &gXStatus.uiLevelsInDatabase, &pArray))
        return false;
    gpLevelDB = static_cast<LevelDBRecord*>(pArray);
    return true;
}

bool LoadDropItemDatabase()
{
    // The file holds a count and its plain tables, then a second count and its named tables. Each
    // table is allocated separately and reached through an array of pointers.
    FreeDropItemDatabase();
    char zPath[PATH_CAPACITY];
    DatabasePath("ItemTables", zPath);
    DatabaseFile file(zPath);
    if (!file.IsOpen())
    {
        DEBUG_MSG(FormatString("LoadDropItemDatabase: ERROR - FileOpen failed on file %s", zPath));
        return false;
    }
    constexpr const char* COUNT_FAILED =
        "LoadItemDatabase: ERROR - FileRead (DropItemsInDatabase) failed";
    constexpr const char* ALLOC_FAILED =
        "LoadDropItemDatabase: ERROR - MemAlloc gpDropItemDB failed";

    // The tables grow in these locals, and the globals see them only at the end or through fail.
    // Each count is set as soon as its pointer array exists, so it matches that array at all
    // times.
    DropItemDatabase tables = {nullptr, nullptr};
    UINT32 uiTables = 0;
    UINT32 uiNamedTables = 0;
    // Publishes the half-built tables just so that FreeDropItemDatabase can walk and release them,
    // after which the globals are empty again. If table 3 of 10 cannot be allocated, slots 0 to 2
    // are freed and slots 3 to 9 are still null from calloc, which std::free ignores.
    auto fail = [&](const std::string& message, const std::string& fault)
    {
        DEBUG_MSG(message.c_str());
        file.Refuse(fault);
        gDropItemDatabase = tables;
        gXStatus.uiDropTablesInDatabase = uiTables;
        gXStatus.uiNamedDropTablesInDatabase = uiNamedTables;
        gpDropItemDB = &gDropItemDatabase;
        FreeDropItemDatabase();
        return false;
    };

    UINT32 uiCount = 0;
    if (!file.ReadU32(&uiCount))
        return fail(COUNT_FAILED, "the file is too short to hold its count of drop tables");
    // The plain tables are read without messages of their own: a file that
    // ends among them fails at the count that should follow them.
    const UINT64 ullTablesLeft = file.RecordsLeft(DROP_TABLE_SIZE);
    // Checked before allocating, so a damaged count cannot ask for more tables than the file has
    // room for.
    if (uiCount > ullTablesLeft)
        return fail(COUNT_FAILED, RecordsFault("drop tables", uiCount, ullTablesLeft));
    if (uiCount > 0)
    {
        tables.ppTables =
            static_cast<DropItemTable**>(std::calloc(uiCount, sizeof(DropItemTable*)));
        if (tables.ppTables == nullptr)
            return fail(ALLOC_FAILED, "no memory for its drop tables");
        uiTables = uiCount;
        for (UINT32 i = 0; i < uiCount; ++i)
        {
            tables.ppTables[i] = static_cast<DropItemTable*>(std::calloc(1, DROP_TABLE_SIZE));
            if (tables.ppTables[i] == nullptr)
                return fail(ALLOC_FAILED, "no memory for its drop tables");
            file.Read(tables.ppTables[i], DROP_TABLE_SIZE);
        }
    }

    // uiCount is reused for the second count. The first lives on in uiTables, which the cleanup
    // needs.
    if (!file.ReadU32(&uiCount))
        return fail(COUNT_FAILED, "the file ends before its count of named drop tables");
    if (uiCount > 0)
    {
        // Measured again from the current position, because the plain tables have used up part of
        // the file.
        UINT64 ullAvailable = file.RecordsLeft(NAMED_DROP_TABLE_SIZE);
        if (uiCount > ullAvailable)
            return fail(FormatString("LoadDropItemDatabase: ERROR - FileRead (item %d) failed",
                                     static_cast<INT32>(ullAvailable)),
                        RecordsFault("named drop tables", uiCount, ullAvailable));
        tables.ppNamedTables =
            static_cast<NamedDropItemTable**>(std::calloc(uiCount, sizeof(NamedDropItemTable*)));
        if (tables.ppNamedTables == nullptr)
            return fail(ALLOC_FAILED, "no memory for its drop tables");
        uiNamedTables = uiCount;
        for (UINT32 i = 0; i < uiCount; ++i)
        {
            tables.ppNamedTables[i] =
                static_cast<NamedDropItemTable*>(std::calloc(1, NAMED_DROP_TABLE_SIZE));
            if (tables.ppNamedTables[i] == nullptr)
                return fail(ALLOC_FAILED, "no memory for its drop tables");
            if (!file.Read(tables.ppNamedTables[i], NAMED_DROP_TABLE_SIZE))
                return fail(FormatString("LoadDropItemDatabase: ERROR - FileRead (item %d) failed",
                                         static_cast<INT32>(i)),
                            FormatToString("the file ends inside named drop table %u", i));
        }
    }

    // Struct, both counts and pointer are published together, once nothing can fail any more.
    gDropItemDatabase = tables;
    gXStatus.uiDropTablesInDatabase = uiTables;
    gXStatus.uiNamedDropTablesInDatabase = uiNamedTables;
    gpDropItemDB = &gDropItemDatabase;
    return true;
}

bool LoadMonsterDatabase(MonsterDBRecord** ppMonsterInfoArray)
{
    char zPath[PATH_CAPACITY];
    DatabasePath("Monsters", zPath);
    DatabaseFile file(zPath);
    if (!file.IsOpen())
    {
        DEBUG_MSG(FormatString("LoadMonsterDatabase: ERROR - FileOpen failed on file %s", zPath));
        return false;
    }
    UINT32 uiCount = 0;
    if (!file.ReadU32(&uiCount))
    {
        DEBUG_MSG("LoadMonsterDatabase: ERROR - FileRead (MonstersInDatabase) failed");
        return file.Refuse("the file is too short to hold its count of species");
    }
    // The species cache has room for MAX_MONSTERS_IN_DATABASE species only.
    if (uiCount > MAX_MONSTERS_IN_DATABASE)
    {
        DEBUG_MSG(FormatString("LoadMonsterDatabase: ERROR - %u species is more than %u",
                               uiCount, static_cast<UINT32>(MAX_MONSTERS_IN_DATABASE)));
        // With a count of zero, LoadMonsterRecord and LoadMonsterRecordRange refuse every index.
        gXStatus.uiMonstersInDatabase = 0;
        return file.Refuse(FormatToString("its count of %u species is more than the %u the game holds",
                                        uiCount, static_cast<UINT32>(MAX_MONSTERS_IN_DATABASE)));
    }
    gXStatus.uiMonstersInDatabase = uiCount;
    // With a null argument only the species count is wanted, and the records stay on disk for the
    // readers by index. Otherwise the caller receives the array and has to release it with
    // std::free.
    if (ppMonsterInfoArray == nullptr)
        return true;

    *ppMonsterInfoArray = nullptr;
    // Room for at least one record is requested, because malloc(0) may return null and an empty
    // file would then pass for a lack of memory.
    auto* pArray = static_cast<MonsterDBRecord*>(
        std::malloc(static_cast<size_t>(uiCount > 0 ? uiCount : 1) * MONSTER_DB_RECORD_SIZE));
    if (pArray == nullptr)
    {
        DEBUG_MSG("LoadMonsterDatabase: ERROR - MemAlloc pMonsterInfoArray failed");
        return file.Refuse(FormatToString("no memory for its %u species", uiCount));
    }
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        if (!file.Read(&pArray[i], MONSTER_DB_RECORD_SIZE))
        {
            DEBUG_MSG(FormatString("LoadMonsterDatabase: ERROR - FileRead (monster %d) failed",
                                   static_cast<INT32>(i)));
            // *ppMonsterInfoArray is still null from above, so the caller is not left with a
            // pointer to freed memory.
            std::free(pArray);
            return file.Refuse(FormatToString("the file ends inside species record %u", i));
        }
    }
    *ppMonsterInfoArray = pArray;
    return true;
}

bool LoadMonsterRecord(UINT32 uiMonsterIndex, MonsterDBRecord* pRecord)
{
    // The test stands outside the assertion, so a bad index is refused whether or not assertions
    // are active.
    if (!(uiMonsterIndex < gXStatus.uiMonstersInDatabase))
    {
        SR_ASSERT(uiMonsterIndex < gXStatus.uiMonstersInDatabase);
        return false;
    }
    if (pRecord == nullptr || !ReadMonsterRecords(uiMonsterIndex, 1, pRecord))
        return false;
    // A record marked as deleted is still delivered, and the call succeeds with a warning in the
    // log.
    if (pRecord->fDeleted != 0)
        DEBUG_MSG(FormatString(
            "LoadMonsterRecord: WARNING - DBS record for monster species %d has been DELETED!",
            static_cast<INT32>(uiMonsterIndex)));
    // Names are cut only in this reader. LoadMonsterRecordRange and LoadMonsterDatabase hand them
    // over as stored.
    CutMonsterNames(pRecord);
    return true;
}

bool LoadMonsterRecordRange(UINT32 uiStartIndex, UINT32 uiEndIndex, MonsterDBRecord* pRecords)
{
    // Together with the next test this puts both ends inside the database, and the subtraction
    // further down cannot wrap.
    if (!(uiEndIndex < gXStatus.uiMonstersInDatabase))
    {
        SR_ASSERT(uiEndIndex < gXStatus.uiMonstersInDatabase);
        return false;
    }
    if (!(uiStartIndex <= uiEndIndex))
    {
        SR_ASSERT(uiStartIndex <= uiEndIndex);
        return false;
    }
    // Both ends are included: start 3 and end 5 read 5 - 3 + 1 = 3 records, for which pRecords
    // must have room.
    return pRecords != nullptr &&
           ReadMonsterRecords(uiStartIndex, uiEndIndex - uiStartIndex + 1, pRecords);
}

bool LoadNPCDatabase()
{
    FreeNPCDatabase();
    char zPath[PATH_CAPACITY];
    DatabasePath("NPC", zPath);
    DatabaseFile file(zPath);
    if (!file.IsOpen())
    {
        DEBUG_MSG(FormatString("LoadNPCDatabase: ERROR - FileOpen failed on file %s", zPath));
        return false;
    }
    UINT32 uiCount = 0;
    if (!file.ReadU32(&uiCount))
    {
        DEBUG_MSG("LoadNPCDatabase: ERROR - FileRead (NPCsInDatabase) failed");
        return file.Refuse("the file is too short to hold its count of NPCs");
    }
    // Only a lower bound, since merchant stock takes up further space between the records. A file
    // can pass here and still end early, which LoadNPCRecords detects.
    UINT64 ullAvailable = file.RecordsLeft(NPC_DB_RECORD_SIZE);
    if (uiCount > ullAvailable)
    {
        DEBUG_MSG(FormatString("LoadNPCDatabase: ERROR - FileRead (NPC %d) failed",
                               static_cast<INT32>(ullAvailable)));
        return file.Refuse(RecordsFault("NPCs", uiCount, ullAvailable));
    }
    // The closing () value-initialises the entries. FreeNPCEntries relies on this after a failed
    // load, when it also visits entries that were not reached and must find a null stock list
    // there.
    NPCDBEntry* pEntries = new (std::nothrow) NPCDBEntry[uiCount > 0 ? uiCount : 1]();
    if (pEntries == nullptr)
    {
        DEBUG_MSG("LoadNPCDatabase: ERROR - MemAlloc gpNPCDB failed");
        return file.Refuse(FormatToString("no memory for its %u NPCs", uiCount));
    }
    if (!LoadNPCRecords(file, uiCount, pEntries))
    {
        // Frees the stock lists built so far along with the array. The globals still hold the null
        // and zero set by FreeNPCDatabase.
        FreeNPCEntries(pEntries, uiCount);
        return false;
    }
    gpNPCDB = pEntries;
    gXStatus.uiNPCsInDatabase = uiCount;
    return true;
}

void FreeItemDatabase()
{
    // std::free ignores null, so this also works when no items are loaded, as on the first load.
    std::free(gpItemDB);
    gpItemDB = nullptr;
    gXStatus.uiItemsInDatabase = 0;
}

void FreeDropItemDatabase()
{
    if (gpDropItemDB != nullptr)
    {
        if (gpDropItemDB->ppTables != nullptr)
        {
            // The counts in gXStatus must still be those the arrays were built with, so they are
            // reset only after both loops.
            for (UINT32 i = 0; i < gXStatus.uiDropTablesInDatabase; ++i)
                std::free(gpDropItemDB->ppTables[i]);
            std::free(gpDropItemDB->ppTables);
        }
        if (gpDropItemDB->ppNamedTables != nullptr)
        {
            for (UINT32 i = 0; i < gXStatus.uiNamedDropTablesInDatabase; ++i)
                std::free(gpDropItemDB->ppNamedTables[i]);
            std::free(gpDropItemDB->ppNamedTables);
        }
        *gpDropItemDB = {nullptr, nullptr};
    }
    gpDropItemDB = nullptr;
    gXStatus.uiDropTablesInDatabase = 0;
    gXStatus.uiNamedDropTablesInDatabase = 0;
}

void FreeNPCDatabase()
{
    // The count is needed to find each entry's stock, so it is passed on before being set to zero.
    FreeNPCEntries(gpNPCDB, gXStatus.uiNPCsInDatabase);
    gpNPCDB = nullptr;
    gXStatus.uiNPCsInDatabase = 0;
}

void FreeFactDatabase()
{
    // Facts are one flat block from malloc, so a single call releases them all.
    std::free(gpFactDB);
    gpFactDB = nullptr;
    gXStatus.uiFactsInDatabase = 0;
}

void FreeLevelDatabase()
{
    // Pointers into the level array taken earlier become invalid here, and so also on each reload
    // through LoadLevelDatabase.
    std::free(gpLevelDB);
    gpLevelDB = nullptr;
    gXStatus.uiLevelsInDatabase = 0;
}
