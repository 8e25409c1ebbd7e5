/*
 * Spawns the wandering monster groups of the current world from encounter tables read from a file.
 * Each generator carries a countdown; once it has run out, UpdateMonGens asks CanGenerate, lets
 * GenerateEncounter draw a table entry and build the group, and restarts the countdown with Reset.
 * One set of globals is shared by all generators: the cap on living groups, the allowance it
 * derives from, the lifetime, the time rate and the ids of the groups made. Generators belong to
 * the world's list and are saved whole or as bare states, and the states are matched by name, so
 * the generators must be loaded before them. On entering a level, AdvanceGeneratorsOnEntry either
 * repopulates it or ages it by the time away.
 */
#include "level/MonGen.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <strings.h>
#include <type_traits>

#include "game/Configuration.h"
#include "game/GameplayCode.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/NPCScriptingFacts.h"
#include "game/UtilityFunctions.h"
#include "level/GameTimer.h"
#include "objects/Item3D.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Fatal.h"
#include "platform/Format.h"
#include "platform/LittleEndian.h"
#include "render/3dapi.h"
#include "services/CombatServices.h"
#include "services/MainScreenServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "world/Octree.h"
#include "world/PartyCamera.h"

namespace
{
// A table's fixed part: unused byte, name, value, version, entry count.
constexpr UINT32 TABLE_HEADER_SIZE = 1 + ENCOUNTER_NAME_SIZE + 4 + 2 + 1;

// A generator's iTable is an index into this list, so the order of the tables in the file matters.
std::vector<EncounterTable> s_tables;
// The name list that stands before the tables in the file. It is read and returned on its own and
// is not checked against the names inside the tables.
std::vector<std::string> s_tableNames;

// A fixed-size text field up to its first zero.
std::string FieldText(const UINT8* pField, UINT32 uiSize)
{
    // A field without a zero loses its last byte, so the text is at most uiSize - 1 long, the same
    // limit AppendField keeps when writing.
    const void* pZero = std::memchr(pField, 0, uiSize);
    const UINT32 uiLength =
        pZero != nullptr ? UINT32(static_cast<const UINT8*>(pZero) - pField) : uiSize - 1;
    return std::string(reinterpret_cast<const char*>(pField), uiLength);
}

// The counterpart of FieldText: resize fills the field with zeros and at most uiSize - 1 bytes are
// copied over them, so a zero ends every field.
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
    // An empty file counts as read; ParseEncounterTables then refuses it because the name count is
    // missing. A read that comes up short is a failure.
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
    // Keeps a reference, so the byte vector must outlive the cursor and must not be resized while
    // it is in use.
    explicit ByteCursor(const std::vector<UINT8>& bytes) : m_bytes(bytes) {}
    UINT32 Left() const { return UINT32(m_bytes.size() - m_at); }
    // Returns a pointer into the image and steps past the bytes. When too few are left it returns
    // null and does not move, so m_at never passes the end and Left() cannot wrap.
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
        // The comma expression stores the value and yields true only when the byte was there;
        // otherwise the target keeps its old value. U16 and U32 work the same way.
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

// After the fixed part come parallel arrays, not records: all species, then all rarities, times,
// levels and script names. With 3 entries that is 6 bytes of species, three runs of 3 bytes and 3
// script fields. BuildEncounterTableFile must write the same order.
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
    // Every pointer is checked, not just the last one: a failed Take does not move the cursor, so
    // a smaller request after it can still succeed. A count of 0 passes and gives an empty table.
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
    // Tables of the version without a type byte get type 0; for the others the byte follows the
    // script names and its absence fails the table.
    pTable->ubType = 0;
    return pTable->usVersion == ENCOUNTER_VERSION_WITHOUT_TYPE || in.U8(&pTable->ubType);
}

bool ParseEncounterTables(const std::vector<UINT8>& bytes)
{
    ByteCursor in(bytes);
    UINT32 uiNames = 0;
    // Dividing the bytes left, rather than multiplying the count, cannot overflow. It also
    // guarantees that each Take in the loop below succeeds, so FieldText never gets a null
    // pointer.
    if (!in.U32(&uiNames) || uiNames > in.Left() / ENCOUNTER_NAME_SIZE)
    {
        DEBUG_MSG("LoadEncounterTables: ERROR - the name count does not fit the file");
        return false;
    }
    for (UINT32 i = 0; i < uiNames; ++i)
        s_tableNames.push_back(FieldText(in.Take(ENCOUNTER_NAME_SIZE), ENCOUNTER_NAME_SIZE));
    UINT32 uiTables = 0;
    // This only bounds the count by the fixed part of a table, which keeps the reserve below from
    // asking for an absurd amount. ReadTable still checks the entries of each table.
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

// All or nothing: the old tables go first, and a file that fails halfway leaves both lists empty
// rather than partly filled.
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

// The pointer leads into the table vector, so it is void after the next LoadEncounterTables or
// FreeEncounterTables. Any index outside the list, such as -1, gives null.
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

// A prefix search without regard to case: just the length of the given text is compared and the
// first match in file order wins. An empty text therefore finds the first table, if there is one.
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

// Writes the image that ParseEncounterTables reads. The species list sets the number of entries;
// the other lists are padded with 0 or empty text when shorter, because the reader expects arrays
// of equal length.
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
        // The count is stored in one byte, so entries past the 255th are not written.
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
        // One whole list after the other, because ReadTable takes them as separate runs.
        for (const std::vector<UINT8>* pList : lists)
            for (size_t i = 0; i < uiCount; ++i)
                bytes.push_back(i < pList->size() ? (*pList)[i] : 0);
        for (size_t i = 0; i < uiCount; ++i)
            AppendField(bytes, i < table.scripts.size() ? table.scripts[i] : "",
                        ENCOUNTER_SCRIPT_SIZE);
        // ReadTable decides by the same version test whether to expect this byte; writing it for
        // the other version would shift every table that follows.
        if (table.usVersion != ENCOUNTER_VERSION_WITHOUT_TYPE)
            bytes.push_back(table.ubType);
    }
    return bytes;
}

// ---- generators -------------------------------------------------------------------

namespace
{
// Rarity classes, from the rarest, and the highest rarity of each.
constexpr INT32 RARITY_CLASSES[] = {3, 7, 20, 70};
// One fewer than the classes: a rarity above the last top falls into the last class. The tops are
// the running sums of the classes, 3, 3 + 7 and 3 + 7 + 20.
constexpr float RARITY_CLASS_TOPS[] = {3.0f, 10.0f, 30.0f};
constexpr UINT32 PERCENT = 100;
// Daytime: just after 5:00 up to 22:00, in milliseconds of the day.
constexpr UINT32 DAY_START_MS = 18000000;
constexpr UINT32 DAY_END_MS = 79200000;
// Added before rounding down, so that an average of 4.6 becomes level 5 while 4.5 stays 4.
constexpr float LEVEL_ROUNDING = 0.49f;
constexpr float LEVEL_BAND = 0.5f;
// Together with LEVEL_BAND this keeps the adjusted rarity positive: the deviation stays below 0.5,
// so the factor stays above 1 - 1.8 * 0.5 = 0.1.
constexpr float RARITY_SLOPE = 1.8f;
// Species level divided by party level: from 1.2 up a species counts as strong, from 0.8 down as
// weak. For a party of level 10 that is 12 and up, and 8 and down.
constexpr float HARD_RATIO = 1.2f;
constexpr float EASY_RATIO = 0.8f;
constexpr UINT32 DIFFICULTY_EASY = 0;
constexpr UINT32 DIFFICULTY_HARD = 2;
// Re-rolls of a group size that must fall on one side of the mean.
constexpr INT32 GROUP_SIZE_ROLLS = 100;
// The share of the period by which a countdown may fall short of it or run over it.
constexpr float PERIOD_SPREAD = 0.2f;
// Reach along each axis from the generator; another monster inside this box holds back a new
// group.
constexpr float MONSTER_BOX_REACH = 5000.0f;
constexpr float DESPAWN_DISTANCE = 50000.0f;
constexpr INT32 NORMAL_CLOCK_SECONDS = 12;     // game seconds per second of lifetime
constexpr INT32 RESTING_CLOCK_SECONDS = 2880;  // the same while resting, per unit of rate
constexpr UINT32 LONG_ABSENCE_SECONDS = 36001; // from this the level is repopulated
// GenerateEncounter fills one slot for each chum that passes its chance without checking the slot
// index, so this must not be less than the length of a species' Chums list.
constexpr UINT32 CHUM_SLOTS = 2;
// One of these facts being true is enough for a harassment generator to work.
constexpr UINT32 HARASSMENT_FACTS[] = {48, 34, 49};
constexpr INT32 FACTION_HOSTILE = 0;
constexpr const char* DEFAULT_SCRIPT = "Default.MSF";
constexpr const char* HARASSMENT_PREFIX = "HARASSMENT";
// From this version on, both the generator records and the state records end with a saved
// countdown.
constexpr UINT32 TIMER_STATE_VERSION = 2;

// Groups are held here by id and not by pointer, so an entry whose group has gone is found by a
// failed GroupFromID instead of a dangling pointer.
MonGenGlobals s_globals;

World* CurrentWorld()
{
    return GetWorld();
}

// The world keeps its generators as untyped pointers, so nothing but MonGen objects may enter that
// list. The index is not checked here.
MonGen* GeneratorAt(World* pWorld, size_t i)
{
    return static_cast<MonGen*>(pWorld->plsMonsterGenerators[i]);
}

Vector3 CameraPosition()
{
    Vector3 camera{0.0f, 0.0f, 0.0f};
    GetGDCameraPosition(&camera);
    return camera;
}

float DistanceBetween(const Vector3& a, const Vector3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Maps a rarity to its class: up to 3 gives 3, up to 10 gives 7, up to 30 gives 20 and anything
// above gives 70. Both the random draw and the level-adjusted rarities go through it, so the two
// can be compared for equality.
INT32 RarityClass(float flRarity)
{
    for (size_t i = 0; i < std::size(RARITY_CLASS_TOPS); ++i)
        if (flRarity <= RARITY_CLASS_TOPS[i])
            return RARITY_CLASSES[i];
    return RARITY_CLASSES[std::size(RARITY_CLASS_TOPS)];
}

INT32 DrawRarityClass()
{
    return RarityClass(static_cast<float>(Random(PERCENT)));
}

// A time value other than the three known ones fits neither day nor night, so such an entry is not
// chosen.
bool TimeOfDayFits(UINT8 ubTime, bool fDay)
{
    return ubTime == ENCOUNTER_ANY_TIME || (ubTime == ENCOUNTER_DAY_ONLY && fDay) ||
           (ubTime == ENCOUNTER_NIGHT_ONLY && !fDay);
}

// A draw thrown again while it lies on the wrong side of the mean, a
// bounded number of times; then the mean itself on the right side.
INT32 RollWithin(const Dice& dice, double dMean, bool fAtMostMean)
{
    for (INT32 i = 0; i < GROUP_SIZE_ROLLS; ++i)
    {
        const INT32 iRoll = RollDice(&dice);
        if (fAtMostMean ? iRoll <= dMean : iRoll >= dMean)
            return iRoll;
    }
    // The rounding goes away from the wrong side: with a mean of 3.5 the answer is 3 when at most
    // the mean is wanted and 4 when at least the mean is.
    return static_cast<INT32>(fAtMostMean ? std::floor(dMean) : std::ceil(dMean));
}

// The allowance is clamped first because the cap is taken from it. With an allowance of 12,
// allowance limits 0 to 10 and cap limits 2 to 6, the allowance becomes 10 and the cap 6. The
// inner std::max is needed because std::clamp is undefined when the upper bound is below the lower
// one; in such a record the minimum wins.
void ClampAllowanceAndCap(const LevelGeneratorLimits& limits)
{
    s_globals.iAllowance = std::clamp(s_globals.iAllowance, limits.iAllowanceMin,
                                      std::max(limits.iAllowanceMin, limits.iAllowanceMax));
    s_globals.iCap =
        std::clamp(s_globals.iAllowance, limits.iCapMin, std::max(limits.iCapMin, limits.iCapMax));
}

// For callers that have not read the limits themselves. When the level has no record, both values
// stay as they are.
void ClampAllowanceAndCap()
{
    LevelGeneratorLimits limits;
    if (CurrentLevelGeneratorLimits(&limits))
        ClampAllowanceAndCap(limits);
}

// Ids of groups that no longer exist (unloaded with their level) go.
void PruneGoneGroups()
{
    std::erase_if(s_globals.generatedGroups,
                  [](UINT32 uiGroupID) { return GroupFromID(uiGroupID) == nullptr; });
}

bool IsListed(UINT32 uiGroupID)
{
    const std::vector<UINT32>& list = s_globals.generatedGroups;
    return std::find(list.begin(), list.end(), uiGroupID) != list.end();
}

// Falls back to the group's centre when there is no first member or it has no 3D object, so the
// position is set in every case and the result is always true.
bool FirstMonsterPosition(const MonsterGroupEntry* pGroup, Vector3* pPosition)
{
    *pPosition = Vector3(pGroup->vCentre[0], pGroup->vCentre[1], pGroup->vCentre[2]);
    MonsterInfoEntry* pFirst = GroupMember(pGroup, 0);
    if (pFirst != nullptr && pFirst->p3D != nullptr)
        GetObjectServices().Monster3DGetPosition(pFirst->p3D, pPosition);
    return true;
}

// A group made for a generator: flagged, placed at the generator.
MonsterGroupEntry* MakeGroup(UINT32 uiSpecies, INT32 iSize, const Vector3& position)
{
    MonsterGroupEntry* pGroup =
        CreateGroup(uiSpecies, static_cast<UINT32>(iSize), position, false, false, false);
    if (pGroup == nullptr)
        return nullptr;
    // RememberGeneratedGroup ignores groups without this mark, so it has to be set before the
    // group is handed on.
    pGroup->fGenerated = 1;
    SetGroupPosition(pGroup, position);
    return pGroup;
}

void AnnounceSpawn(const MonGen& generator, const MonsterDBRecord& species, INT32 iSize,
                   INT32 iChums, INT32 iLevel)
{
    if (!GetMainScreenServices().MGSDeveloperMode())
        return;
    const WideString name = SpeciesName(&species, true, iSize > 1);
    char16_t wzText[256];
    FormatWideText(wzText, std::size(wzText), u"MonGen (%S): spawned %d %s & %d %s (lvl %d)",
                   generator.zName, iSize, name.c_str(), iChums, iChums == 1 ? u"chum" : u"chums",
                   iLevel);
    GetMainScreenServices().MGSTextBoxAddMessage(0, wzText, -1, -1, false);
}

// Reads a little-endian value; false at the end of the data.
template <typename T> bool ReadValue(FileHandle hFile, T* pValue)
{
    UINT8 ab[sizeof(T)] = {};
    UINT32 uiRead = 0;
    if (!FileRead(hFile, ab, sizeof(T), &uiRead) || uiRead != sizeof(T))
        return false;
    // Built up byte by byte so that the file format does not depend on the byte order of the
    // machine. The target is written last, so a failed read leaves it alone.
    UINT64 uiValue = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        uiValue |= UINT64(ab[i]) << (8 * i);
    if constexpr (std::is_same_v<T, float>)
        *pValue = std::bit_cast<float>(static_cast<UINT32>(uiValue));
    else
        *pValue = static_cast<T>(uiValue);
    return true;
}

// The counterpart of ReadValue. A negative value is widened with its sign and only its low bytes
// are written, so a 16-bit -2 becomes FE FF and reads back as -2. The type of the argument sets
// the size in the file, which is why callers cast.
template <typename T> bool WriteValue(FileHandle hFile, T value)
{
    UINT64 uiValue = 0;
    if constexpr (std::is_same_v<T, float>)
        uiValue = std::bit_cast<UINT32>(value);
    else
        uiValue = static_cast<UINT64>(value);
    UINT8 ab[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i)
        ab[i] = static_cast<UINT8>(uiValue >> (8 * i));
    return FileWrite(hFile, ab, sizeof(T), nullptr);
}

// The buffer must hold MONGEN_NAME_SIZE bytes. The last one is forced to zero, since a field
// filled to its end in the file would otherwise not be terminated.
bool ReadName(FileHandle hFile, char* zName)
{
    UINT32 uiRead = 0;
    if (!FileRead(hFile, zName, MONGEN_NAME_SIZE, &uiRead) || uiRead != MONGEN_NAME_SIZE)
        return false;
    zName[MONGEN_NAME_SIZE - 1] = '\0';
    return true;
}

bool WriteName(FileHandle hFile, const char* zName)
{
    // The field is zero-filled: the name's bytes, at most one short of it.
    char zField[MONGEN_NAME_SIZE] = {};
    std::memcpy(zField, zName, std::min<size_t>(std::strlen(zName), MONGEN_NAME_SIZE - 1));
    return FileWrite(hFile, zField, MONGEN_NAME_SIZE, nullptr);
}

// The saved timer state into the generator's timer; its countdown goes on
// from where it was saved.
bool LoadTimerState(MonGen* pMonGen, FileHandle hFile)
{
    if (pMonGen->m_pTimer == nullptr)
        pMonGen->Reset();
    if (pMonGen->m_pTimer == nullptr || !pMonGen->m_pTimer->Load(hFile))
        return false;
    // Whatever the saved state said, the restored countdown starts out as not done.
    pMonGen->m_pTimer->fDone = 0;
    return true;
}

// The leading version byte tells which parts follow: older records lack the name and the active
// flag, or the countdown, and keep the values of a new generator for them. The caller owns the
// result; null means the data ended early or memory ran out.
MonGen* ReadGeneratorRecord(FileHandle hFile)
{
    UINT8 ubVersion = 0;
    if (!ReadValue(hFile, &ubVersion))
        return nullptr;
    auto* pMonGen = new (std::nothrow) MonGen();
    if (pMonGen == nullptr)
    {
        srAssertFail("pMonGen", __FILE__, __LINE__, "MonGen::LoadAll() out of memory");
        return nullptr;
    }
    bool fOk = true;
    if (ubVersion >= MONGEN_RECORD_VERSION)
        fOk = ReadName(hFile, pMonGen->zName) && ReadValue(hFile, &pMonGen->fActive);
    float xyz[3] = {};
    // The chain stops at the first read that fails, and the half-filled generator is deleted
    // further down.
    fOk = fOk && ReadValue(hFile, &pMonGen->uiFlags) && ReadValue(hFile, &pMonGen->ubChance) &&
          ReadValue(hFile, &pMonGen->usPeriod) && ReadValue(hFile, &pMonGen->sReserved) &&
          ReadValue(hFile, &xyz[0]) && ReadValue(hFile, &xyz[1]) && ReadValue(hFile, &xyz[2]) &&
          ReadValue(hFile, &pMonGen->iTable);
    pMonGen->position = Vector3(xyz[0], xyz[1], xyz[2]);
    // The flag tells that a model stands in the scene, and a generator just read has none yet.
    // ShowModel sets it again.
    pMonGen->uiFlags &= ~MONGEN_MODEL_SHOWN;
    // Has to follow the reads above because the countdown is drawn from the period and flags. A
    // saved countdown then replaces the fresh one.
    pMonGen->Reset();
    if (fOk && ubVersion >= TIMER_STATE_VERSION)
        fOk = LoadTimerState(pMonGen, hFile);
    if (!fOk)
    {
        delete pMonGen;
        return nullptr;
    }
    return pMonGen;
}
} // namespace

// Draws a rarity class, then picks evenly among the entries that fall into it and fit the time of
// day. An entry gets rarer the further its level lies from the party's. For a party of level 5, an
// entry of rarity 20 and level 6 deviates by 0.2 and counts as 20 * 0.64 = 12.8, class 20; at
// level 7 it deviates by 0.4 and counts as 5.6, class 7. The result is -1 when nothing fits.
INT32 ChooseEncounterEntry(const EncounterTable& table)
{
    const UINT32 uiTime = gStatus.uiTimeOfDay;
    const bool fDay = uiTime > DAY_START_MS && uiTime <= DAY_END_MS;
    const INT32 iClass = DrawRarityClass();
    const float flPartyLevel = std::floor(AveragePartyLevel() + LEVEL_ROUNDING);
    std::vector<INT32> candidates;
    const size_t uiCount = table.species.size();
    // A party level of 0 would be a division by zero; the choice then rests on the second search
    // alone.
    if (flPartyLevel > 0.0f)
        for (size_t i = 0; i < uiCount; ++i)
        {
            const float f = std::fabs(1.0f - static_cast<float>(table.level[i]) / flPartyLevel);
            // The band is open at both ends: a party of level 4 meets levels 3 to 5, as 2 and 6
            // deviate by exactly 0.5.
            if (!(f < LEVEL_BAND))
                continue;
            const float a = static_cast<float>(table.rarity[i]) * (1.0f - RARITY_SLOPE * f);
            if (RarityClass(a) == iClass && TimeOfDayFits(table.timeOfDay[i], fDay))
                candidates.push_back(static_cast<INT32>(i));
        }
    // The second search ignores levels and wants the entry's raw rarity to equal the class number
    // itself, so an entry of rarity 10 cannot be found here, while one of 7 or 20 can.
    if (candidates.empty())
        for (size_t i = 0; i < uiCount; ++i)
            if (table.rarity[i] == iClass && TimeOfDayFits(table.timeOfDay[i], fDay))
                candidates.push_back(static_cast<INT32>(i));
    if (candidates.empty())
        return -1;
    // A random candidate is swapped to the front; a single one needs no draw.
    if (candidates.size() >= 2)
        std::swap(candidates[0], candidates[Random(static_cast<UINT32>(candidates.size()))]);
    return candidates[0];
}

// Sizes the group by the species' dice, the level ratio and the difficulty. For two four-sided
// dice with a bonus of 1 the range is 3 to 9 and the mean 6. A strong species comes as 3 on easy,
// as any roll on hard and as at most 6 otherwise; a weak one comes as 9 on hard, as any roll on
// easy and as at least 6 otherwise. In between the plain roll counts.
INT32 EncounterGroupSize(const MonsterDBRecord& species)
{
    const Dice& dice = species.NumberAppearing;
    const INT32 iMinimum = dice.sBonus + dice.ubNumber;
    const INT32 iMaximum = dice.sBonus + dice.ubNumber * dice.ubSides;
    const double dMean = (iMinimum + iMaximum) / 2.0;
    const float flParty = AveragePartyLevel();
    // Without a party level the species is treated as strong, which also avoids dividing by zero.
    const float flRatio =
        flParty > 0.0f ? static_cast<float>(species.ubLevel) / flParty : HARD_RATIO;
    const UINT32 uiDifficulty = gConfig.uiDifficulty;
    if (flRatio >= HARD_RATIO)
    {
        if (uiDifficulty == DIFFICULTY_EASY)
            return iMinimum;
        return uiDifficulty == DIFFICULTY_HARD ? RollDice(&dice) : RollWithin(dice, dMean, true);
    }
    if (flRatio <= EASY_RATIO)
    {
        if (uiDifficulty == DIFFICULTY_HARD)
            return iMaximum;
        return uiDifficulty == DIFFICULTY_EASY ? RollDice(&dice) : RollWithin(dice, dMean, false);
    }
    return RollDice(&dice);
}

// Hands out the live object, so a change made through the reference takes effect at once and
// passes no clamping.
MonGenGlobals& GetMonGenGlobals()
{
    return s_globals;
}

// Also forgets the ids of the generated groups without removing the groups; RemoveSpawnedGroups
// has to run first if they are to go.
void ResetMonGenGlobals()
{
    s_globals = MonGenGlobals{};
}

// Returns false and leaves the limits untouched when there is no level database or the current
// level has no row in it.
bool CurrentLevelGeneratorLimits(LevelGeneratorLimits* pLimits)
{
    const INT32 iLevel = gStatus.iCurrentLevel;
    if (gpLevelDB == nullptr || iLevel < 0 ||
        static_cast<UINT32>(iLevel) >= gXStatus.uiLevelsInDatabase)
        return false;
    const UINT8* p = gpLevelDB[iLevel].ubData + LEVEL_DB_GENERATOR_OFFSET;
    // The order is that of the six values in the record, with each maximum before its minimum;
    // rearranging it would mix up the limits.
    INT32* fields[] = {&pLimits->iCapMax,       &pLimits->iCapMin,          &pLimits->iAllowanceMax,
                       &pLimits->iAllowanceMin, &pLimits->iSecondsPerGroup, &pLimits->iLifetime};
    for (size_t i = 0; i < std::size(fields); ++i)
        *fields[i] = static_cast<INT32>(GetLE32(p + 4 * i));
    return true;
}

MonGen::MonGen() = default;

// The generator owns its model and its countdown. Both are made on demand, so either may still be
// null here.
MonGen::~MonGen()
{
    // The model's node leaves the scene with it.
    delete pModel;
    delete m_pTimer;
}

// The whole field is cleared first, so the name is terminated at any length and a null pointer
// gives an empty name. LoadMonGenStates finds generators by this name, so it should be unique
// within a level.
void MonGen::SetName(const char* zNewName)
{
    std::memset(zName, 0, sizeof(zName));
    if (zNewName != nullptr)
        std::strncpy(zName, zNewName, MONGEN_NAME_SIZE - 1);
}

// A table whose name begins with the harassment prefix, in any case, puts the generator under the
// extra conditions of GenerateEncounter. An index without a table is stored as well; such a
// generator makes no groups.
void MonGen::SetTable(INT32 iNewTable)
{
    iTable = iNewTable;
    const EncounterTable* pTable = GetEncounterTable(iNewTable);
    if (pTable != nullptr &&
        strncasecmp(pTable->name.c_str(), HARASSMENT_PREFIX, std::strlen(HARASSMENT_PREFIX)) == 0)
        uiFlags |= MONGEN_HARASSMENT;
}

// Moves the model along when there is one. Its scene node is brought up to date only once a mesh
// exists.
void MonGen::SetPosition(const Vector3& newPosition)
{
    position = newPosition;
    if (pModel == nullptr)
        return;
    ItemSetPosition(pModel->m_pRep, position);
    if (pModel->m_pRep->m_psrMesh != nullptr)
        ItemUpdateSceneNode(pModel->m_pRep);
}

// Works hand in hand with InitModel: with no model yet, showing goes to InitModel, which loads one
// and calls back here. By then pModel is set, so the two do not call each other again. Hiding a
// model that was never loaded just clears the flag.
void MonGen::ShowModel(bool fShow)
{
    if (pModel == nullptr && fShow)
    {
        InitModel(true);
        return;
    }
    uiFlags = fShow ? uiFlags | MONGEN_MODEL_SHOWN : uiFlags & ~MONGEN_MODEL_SHOWN;
    World* pWorld = CurrentWorld();
    if (pModel == nullptr || pWorld == nullptr)
        return;
    if (fShow)
        ItemAddToWorld(pModel->m_pRep, pWorld);
    else
        ItemRemoveFromWorld(pModel->m_pRep, pWorld);
}

bool MonGen::InitModel(bool fShow)
{
    if (pModel == nullptr)
    {
        Item* pItem = nullptr;
        if (!LoadItemRep(CurrentWorld(), MONGEN_MODEL_NAME, &pItem, false) || pItem == nullptr)
            FatalError(FormatString("Couldn't load %s.itm", MONGEN_MODEL_NAME));
        pModel = pItem;
    }
    // The position is set before the model is shown, so it enters the world at the generator's
    // place.
    SetPosition(position);
    ShowModel(fShow);
    return true;
}

// Starts a new countdown of the period give or take a fifth. A period of 60 gives a spread of 12
// and a duration from 48 to 72 seconds. The spread is cut to whole seconds, so a period of 4 has
// none and always lasts 3.2.
void MonGen::Reset()
{
    if (m_pTimer == nullptr)
    {
        m_pTimer = new (std::nothrow) Countdown(1.0f, false, false);
        if (m_pTimer == nullptr)
        {
            srAssertFail("m_pTimer", __FILE__, __LINE__,
                         "MonGen::Reset() out of memory allocating m_pTimer");
            return;
        }
        // A new countdown has to take over the current rate, because SetMonGenTimeRate reaches
        // just the countdowns that exist when it is called.
        m_pTimer->SetRate(s_globals.flTimeRate);
    }
    const INT32 iPeriod =
        (uiFlags & MONGEN_USE_GLOBAL) != 0 ? s_globals.sGlobalPeriod : static_cast<INT32>(usPeriod);
    // A negative period counts as 0; Random below then still gets an argument of at least 1.
    const float flPeriod = static_cast<float>(std::max(iPeriod, 0));
    const INT32 iSpread = static_cast<INT32>(PERIOD_SPREAD * flPeriod);
    const float flSeconds =
        flPeriod - PERIOD_SPREAD * flPeriod + static_cast<float>(Random(UINT32(2 * iSpread + 1)));
    m_pTimer->SetDuration(flSeconds);
    m_pTimer->Restart();
}

// Decides whether a group may appear now. A check only, as RepopulateLevel makes it, looks at the
// switches and the cap and leaves out the camera, nearby monsters and the chance.
bool MonGen::CanGenerate(bool fCheckOnly)
{
    if (s_globals.fGeneratorsOff || gXStatus.fCombatMode || gXStatus.fNPCInteractionMode ||
        gXStatus.fLevelUpMode || !fActive)
        return false;
    if (!fCheckOnly && !gStatus.fGodMode)
    {
        Vector3 camera = CameraPosition();
        // The generator must be neither too close to the camera nor too far from it, and must be
        // out of its sight, so that no group appears before the player's eyes. God mode waives all
        // of this.
        const float d = DistanceBetween(camera, position);
        if (d > MONGEN_FARTHEST || d < MONGEN_NEAREST)
            return false;
        // Without an octree nothing hides the spot.
        Vector3 end = position;
        if (gpOctree == nullptr || gpOctree->IsLineClear(camera, end, true))
            return false;
    }
    // Ids of groups that are gone would otherwise fill the cap. If it is reached all the same, old
    // groups are cleared away and the list is counted again.
    PruneGoneGroups();
    if (static_cast<INT32>(s_globals.generatedGroups.size()) >= s_globals.iCap)
    {
        DespawnOldGroups();
        if (static_cast<INT32>(s_globals.generatedGroups.size()) >= s_globals.iCap)
            return false;
    }
    if (fCheckOnly)
        return true;
    // Nearby monsters matter only at the normal rate. The exact comparison works because
    // ResetMonGenTimeRate sets precisely 1.0f.
    if (s_globals.flTimeRate == 1.0f && gpOctree != nullptr)
    {
        const Vector3 reach{MONSTER_BOX_REACH, MONSTER_BOX_REACH, MONSTER_BOX_REACH};
        const Vector3 boxMin(position.x - reach.x, position.y - reach.y, position.z - reach.z);
        const Vector3 boxMax(position.x + reach.x, position.y + reach.y, position.z + reach.z);
        UINT32* pIds = nullptr;
        if (gpOctree->GetMonstersInBox(&pIds, boxMin, boxMax, -1) > 0)
            return false;
    }
    // A negative chance becomes 0 first; cast to unsigned as it is, it would turn into a huge one.
    const INT32 iChance =
        (uiFlags & MONGEN_USE_GLOBAL) != 0 ? s_globals.sGlobalChance : static_cast<INT32>(ubChance);
    return Chance(static_cast<UINT32>(std::max(iChance, 0)));
}

// Draws an entry, settles the species, chums and size, and then builds the main group and the chum
// groups linked to it. False does not always mean that nothing was made, since a chum without a
// usable record is met after the main group exists.
bool MonGen::GenerateEncounter(const Vector3& at)
{
    const EncounterTable* pTable = GetEncounterTable(iTable);
    if ((uiFlags & MONGEN_DISABLED) != 0 || pTable == nullptr)
        return false;
    const INT32 iEntry = ChooseEncounterEntry(*pTable);
    if (iEntry < 0)
        return false;
    const UINT32 uiSpecies = pTable->species[size_t(iEntry)];
    MonsterDBRecord* pSpecies =
        uiSpecies < gXStatus.uiMonstersInDatabase ? MonsterDBFromSpecies(uiSpecies) : nullptr;
    // A table naming a species beyond the database is fatal, and the code below relies on
    // FatalError not returning. A species merely marked as deleted just yields no encounter.
    if (pSpecies == nullptr)
        FatalError(FormatToString("MonGen::GenerateEncounter: MonsterDBFromSpecies failed for "
                                  "species %d",
                                  INT32(uiSpecies))
                       .c_str());
    if (pSpecies->fDeleted)
    {
        DEBUG_MSG(FormatToString("MonGen::GenerateEncounter: WARNING - DBS record for monster "
                                 "species %d has been DELETED!",
                                 INT32(uiSpecies))
                      .c_str());
        return false;
    }
    UINT32 auiChums[CHUM_SLOTS] = {};
    UINT32 uiChums = 0;
    // Each chum has its own chance, so none, one or several may come along. A species number below
    // 1 marks an empty entry.
    for (const MonsterChum& chum : pSpecies->Chums)
        if (chum.sSpecies >= 1 && Chance(chum.ubChance))
            auiChums[uiChums++] = static_cast<UINT32>(chum.sSpecies);
    // Two conditions must hold: the species' faction is hostile, and at least one of the listed
    // facts is true. Both are tested before a group is made.
    if ((uiFlags & MONGEN_HARASSMENT) != 0)
    {
        const bool fHostile =
            GetCombatServices().GetFactionAttitude(pSpecies->iAlliedFaction) == FACTION_HOSTILE;
        bool fFact = false;
        for (UINT32 uiFact : HARASSMENT_FACTS)
            fFact = fFact || CheckFact(uiFact);
        if (!fHostile || !fFact)
            return false;
    }
    const INT32 iSize = EncounterGroupSize(*pSpecies);
    if (iSize <= 0)
        FatalError(
            FormatToString("Error in Monster DB: zero group size (%S)", pSpecies->zName).c_str());
    MonsterGroupEntry* pGroup = MakeGroup(uiSpecies, iSize, at);
    if (pGroup == nullptr)
        return false;
    // The main group ends up at the generator's own position whatever was passed in; the chum
    // groups are placed there too.
    SetGroupPosition(pGroup, position);
    // Of the groups made here just the main one is listed, so chums do not count against the cap.
    // They are linked to it, and the despawning code removes a group together with its linked
    // ones.
    RememberGeneratedGroup(pGroup);
    if (MonsterInfoEntry* pFirst = GroupMember(pGroup, 0); pFirst != nullptr && pFirst->p3D)
    {
        // The first member alone gets the entry's script; an empty name stands for the default
        // one.
        const std::string& script = pTable->scripts[size_t(iEntry)];
        GetObjectServices().MonsterSetScript(pFirst->p3D,
                                             script.empty() ? DEFAULT_SCRIPT : script.c_str());
    }
    INT32 iChumMembers = 0;
    for (UINT32 i = 0; i < uiChums; ++i)
    {
        MonsterDBRecord* pChum = auiChums[i] < gXStatus.uiMonstersInDatabase
                                     ? MonsterDBFromSpecies(auiChums[i])
                                     : nullptr;
        if (pChum == nullptr || pChum->fDeleted)
        {
            DEBUG_MSG(FormatToString("MonGen::GenerateEncounter: WARNING - DBS record for monster "
                                     "species %d has been DELETED, chum of species %d!",
                                     INT32(auiChums[i]), INT32(uiSpecies))
                          .c_str());
            return false;
        }
        // Chums take a plain roll, without the weighing by level and difficulty. A size of 0
        // simply leaves them out, where for the main species it is fatal.
        const INT32 iChumSize = RollDice(&pChum->NumberAppearing);
        if (iChumSize <= 0)
            continue;
        MonsterGroupEntry* pChumGroup = MakeGroup(auiChums[i], iChumSize, position);
        if (pChumGroup == nullptr)
            continue;
        LinkGroup(pGroup, pChumGroup);
        iChumMembers += static_cast<INT32>(pChumGroup->uiNumMonsters);
    }
    // Reports the members the groups really have, not the sizes asked for, and the level of the
    // table entry.
    AnnounceSpawn(*this, *pSpecies, static_cast<INT32>(pGroup->uiNumMonsters), iChumMembers,
                  pTable->level[size_t(iEntry)]);
    return true;
}

// Replaces the generators of the current world. The file version decides which globals are
// present: the lifetime from 2, the general switches from 3, the editor number from 5. Globals
// that an older file lacks keep their present values, apart from the editor number, which starts
// at 100.
bool MonGen::LoadAll(FileHandle hFile)
{
    FreeAllMonGens();
    UINT32 uiVersion = 0, uiAllowance = 0, uiLifetime = 0, uiCount = 0;
    if (!ReadValue(hFile, &uiVersion))
        return false;
    s_globals.uiNextEditorNumber = 100;
    if (uiVersion >= 5 && !ReadValue(hFile, &s_globals.uiNextEditorNumber))
        return false;
    if (!ReadValue(hFile, &uiAllowance))
        return false;
    s_globals.iAllowance = static_cast<INT32>(uiAllowance);
    if (uiVersion >= 2 && ReadValue(hFile, &uiLifetime))
        s_globals.iLifetime = static_cast<INT32>(uiLifetime);
    if (uiVersion >= 3 &&
        !(ReadValue(hFile, &s_globals.fGeneratorsOff) &&
          ReadValue(hFile, &s_globals.sGlobalChance) &&
          ReadValue(hFile, &s_globals.sGlobalPeriod) && ReadValue(hFile, &s_globals.sReserved)))
        return false;
    if (!ReadValue(hFile, &uiCount))
        return false;
    // Each record reads its own bytes: a count beyond the data ends at it.
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        MonGen* pMonGen = ReadGeneratorRecord(hFile);
        if (pMonGen == nullptr)
            break;
        AddMonGen(pMonGen);
    }
    LevelGeneratorLimits limits;
    // The level's own record has the last word over the allowance and lifetime just read, and the
    // cap, which is not in the file, is derived here. The current level must therefore be set
    // before loading.
    if (CurrentLevelGeneratorLimits(&limits))
    {
        ClampAllowanceAndCap(limits);
        s_globals.iLifetime = limits.iLifetime;
    }
    return true;
}

// The regular step for all generators. The countdown starts over whether or not a group came of
// it, so a generator refused by CanGenerate waits a whole new period before it tries again.
void UpdateMonGens()
{
    World* pWorld = CurrentWorld();
    if (pWorld == nullptr)
        return;
    for (size_t i = 0; i < pWorld->plsMonsterGenerators.size(); ++i)
    {
        MonGen* pMonGen = GeneratorAt(pWorld, i);
        if (pMonGen->m_pTimer == nullptr)
            pMonGen->Reset();
        if (pMonGen->m_pTimer == nullptr || pMonGen->m_pTimer->CheckElapsed() < 1)
            continue;
        if (pMonGen->CanGenerate(false))
            pMonGen->GenerateEncounter(pMonGen->position);
        pMonGen->Reset();
    }
}

INT32 GetMonGenCount()
{
    World* pWorld = CurrentWorld();
    return pWorld != nullptr ? static_cast<INT32>(pWorld->plsMonsterGenerators.size()) : 0;
}

MonGen* GetMonGen(INT32 iIndex)
{
    World* pWorld = CurrentWorld();
    if (pWorld == nullptr || iIndex < 0 || iIndex >= GetMonGenCount())
        return nullptr;
    return GeneratorAt(pWorld, size_t(iIndex));
}

// Compares the whole name with regard to case. When several generators share a name, the first in
// the list is found.
MonGen* FindMonGenByName(const char* zName)
{
    World* pWorld = CurrentWorld();
    if (pWorld == nullptr || zName == nullptr)
        return nullptr;
    for (size_t i = 0; i < pWorld->plsMonsterGenerators.size(); ++i)
        if (std::strncmp(GeneratorAt(pWorld, i)->zName, zName, MONGEN_NAME_SIZE) == 0)
            return GeneratorAt(pWorld, i);
    return nullptr;
}

// Takes over ownership. Without a world the generator is deleted on the spot, so the caller must
// not count on the pointer afterwards.
void AddMonGen(MonGen* pMonGen)
{
    World* pWorld = CurrentWorld();
    if (pWorld != nullptr && pMonGen != nullptr)
        pWorld->plsMonsterGenerators.push_back(pMonGen);
    else
        delete pMonGen;
}

// The pointer is only compared until it is found in the current world's list; one that is not in
// it is neither touched nor deleted.
void DeleteMonGen(MonGen* pMonGen)
{
    World* pWorld = CurrentWorld();
    if (pWorld == nullptr)
        return;
    std::vector<void*>& list = pWorld->plsMonsterGenerators;
    const auto it = std::find(list.begin(), list.end(), pMonGen);
    if (it == list.end())
        return;
    list.erase(it);
    delete pMonGen;
}

void FreeAllMonGens()
{
    FreeWorldMonGens(CurrentWorld());
}

// Takes the world as an argument, so it also serves one that is not the current world. The list is
// emptied because its pointers are void after the loop.
void FreeWorldMonGens(World* pWorld)
{
    if (pWorld == nullptr)
        return;
    for (void* pMonGen : pWorld->plsMonsterGenerators)
        delete static_cast<MonGen*>(pMonGen);
    pWorld->plsMonsterGenerators.clear();
}

// Writes what LoadAll reads, in the same order and at the newest version; a new field needs a new
// version number and a matching test there. The first failed write stops the rest.
bool SaveMonGens(FileHandle hFile)
{
    const INT32 iCount = GetMonGenCount();
    bool fOk =
        WriteValue(hFile, MONGEN_CHUNK_VERSION) &&
        WriteValue(hFile, s_globals.uiNextEditorNumber) &&
        WriteValue(hFile, static_cast<UINT32>(s_globals.iAllowance)) &&
        WriteValue(hFile, static_cast<UINT32>(s_globals.iLifetime)) &&
        WriteValue(hFile, s_globals.fGeneratorsOff) && WriteValue(hFile, s_globals.sGlobalChance) &&
        WriteValue(hFile, s_globals.sGlobalPeriod) && WriteValue(hFile, s_globals.sReserved) &&
        WriteValue(hFile, static_cast<UINT32>(iCount));
    for (INT32 i = 0; fOk && i < iCount; ++i)
    {
        MonGen* p = GetMonGen(i);
        // A countdown closes every record, so a generator that has none yet gets one first.
        if (p->m_pTimer == nullptr)
            p->Reset();
        fOk = WriteValue(hFile, MONGEN_RECORD_VERSION) && WriteName(hFile, p->zName) &&
              WriteValue(hFile, p->fActive) && WriteValue(hFile, p->uiFlags) &&
              WriteValue(hFile, p->ubChance) && WriteValue(hFile, p->usPeriod) &&
              WriteValue(hFile, p->sReserved) && WriteValue(hFile, p->position.x) &&
              WriteValue(hFile, p->position.y) && WriteValue(hFile, p->position.z) &&
              WriteValue(hFile, p->iTable) && p->m_pTimer != nullptr && p->m_pTimer->Save(hFile);
    }
    return fOk;
}

// Stores just what changes in play: the general switch and each generator's flags and countdown.
// Position, table and period are not in it and must come from generators already loaded.
bool SaveMonGenStates(FileHandle hFile)
{
    const INT32 iCount = GetMonGenCount();
    bool fOk = WriteValue(hFile, MONGEN_STATES_VERSION) &&
               WriteValue(hFile, s_globals.fGeneratorsOff) &&
               WriteValue(hFile, static_cast<UINT32>(iCount));
    for (INT32 i = 0; fOk && i < iCount; ++i)
    {
        MonGen* p = GetMonGen(i);
        if (p->m_pTimer == nullptr)
            p->Reset();
        fOk = WriteName(hFile, p->zName) && WriteValue(hFile, p->fActive) &&
              WriteValue(hFile, p->uiFlags) && p->m_pTimer != nullptr && p->m_pTimer->Save(hFile);
    }
    return fOk;
}

// Applies saved states to the generators of the current world by name. Only a broken header is a
// failure; data that ends within the records keeps what was applied so far and still returns true.
bool LoadMonGenStates(FileHandle hFile)
{
    UINT32 uiVersion = 0, uiCount = 0;
    if (!ReadValue(hFile, &uiVersion) || !ReadValue(hFile, &s_globals.fGeneratorsOff) ||
        !ReadValue(hFile, &uiCount))
        return false;
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        char zName[MONGEN_NAME_SIZE] = {};
        UINT8 fActive = 0;
        UINT32 uiFlags = 0;
        if (!ReadName(hFile, zName) || !ReadValue(hFile, &fActive) || !ReadValue(hFile, &uiFlags))
            break;
        MonGen* pMonGen = FindMonGenByName(zName);
        if (pMonGen != nullptr)
        {
            pMonGen->fActive = fActive;
            pMonGen->uiFlags = uiFlags;
        }
        if (uiVersion < TIMER_STATE_VERSION)
            continue;
        if (pMonGen != nullptr)
        {
            if (!LoadTimerState(pMonGen, hFile))
                break;
            continue;
        }
        // The generator of this name is not in the world, but its countdown is still in the data.
        // It is read into a throwaway so that the next record starts at the right byte.
        Countdown dropped(1.0f, false, false);
        if (!dropped.Load(hFile))
            break;
    }
    return true;
}

// Takes generated groups only, and each id once; a duplicate would count twice against the cap.
void RememberGeneratedGroup(MonsterGroupEntry* pGroup)
{
    if (pGroup != nullptr && pGroup->fGenerated && !IsListed(pGroup->uiGroupID))
        s_globals.generatedGroups.push_back(pGroup->uiGroupID);
}

// Takes a group off the list. In combat this also costs the level one of its allowance, so fewer
// groups can follow until time away restores it; the clamp keeps it at the level's minimum and
// lowers the cap along with it.
void ForgetGeneratedGroup(MonsterGroupEntry* pGroup)
{
    if (pGroup == nullptr || !IsListed(pGroup->uiGroupID))
        return;
    std::vector<UINT32>& list = s_globals.generatedGroups;
    list.erase(std::find(list.begin(), list.end(), pGroup->uiGroupID));
    if (!gXStatus.fCombatMode)
        return;
    --s_globals.iAllowance;
    ClampAllowanceAndCap();
}

void RemoveSpawnedGroups()
{
    // Goes through a copy, so the list may change while groups are removed. An id may have lost
    // its group already when that group was linked to an earlier one.
    const std::vector<UINT32> groups = s_globals.generatedGroups;
    for (UINT32 uiGroupID : groups)
        if (MonsterGroupEntry* pGroup = GroupFromID(uiGroupID))
            RemoveGroupAndLinked(pGroup);
    s_globals.generatedGroups.clear();
}

// Removes groups that have outlived their lifetime far from the camera. A lifetime of 10 means 120
// game seconds in normal play; while resting at a rate of 0.5 it means 10 * 0.5 * 2880 = 14400.
// Doubles keep these products from overflowing.
void DespawnOldGroups()
{
    const double dLimit = gXStatus.fResting ? double(s_globals.iLifetime) * s_globals.flTimeRate *
                                                  RESTING_CLOCK_SECONDS
                                            : double(s_globals.iLifetime) * NORMAL_CLOCK_SECONDS;
    const Vector3 camera = CameraPosition();
    const std::vector<UINT32> groups = s_globals.generatedGroups;
    for (UINT32 uiGroupID : groups)
    {
        MonsterGroupEntry* pGroup = GroupFromID(uiGroupID);
        if (pGroup == nullptr)
        {
            std::erase(s_globals.generatedGroups, uiGroupID);
            continue;
        }
        // Subtracted as doubles: a creation time later than the clock gives a negative age, where
        // unsigned numbers would wrap to a huge one.
        const double dAge = double(gStatus.uiGameSeconds) - double(pGroup->uiCreationTime);
        Vector3 at;
        FirstMonsterPosition(pGroup, &at);
        if (dAge > dLimit && (gStatus.fGodMode || DistanceBetween(at, camera) > DESPAWN_DISTANCE))
        {
            // With the id off the list first, ForgetGeneratedGroup has nothing to do for this
            // group, so a despawn in combat cannot cost allowance through it.
            std::erase(s_globals.generatedGroups, uiGroupID);
            RemoveGroupAndLinked(pGroup);
        }
    }
}

// Clears the generated groups and lets every generator try once, without waiting for countdowns or
// chances. The order is shuffled because the cap may stop the later ones, and the same generators
// should not win each time.
void RepopulateLevel()
{
    RemoveSpawnedGroups();
    World* pWorld = CurrentWorld();
    if (pWorld == nullptr)
        return;
    std::vector<MonGen*> order;
    for (size_t i = 0; i < pWorld->plsMonsterGenerators.size(); ++i)
        order.push_back(GeneratorAt(pWorld, i));
    const UINT32 uiCount = static_cast<UINT32>(order.size());
    // Swaps two random places as often as there are generators; both may be the same place, which
    // changes nothing. An empty list never reaches Random(0).
    for (UINT32 i = 0; i < uiCount; ++i)
        std::swap(order[Random(uiCount)], order[Random(uiCount)]);
    for (MonGen* pMonGen : order)
        if (pMonGen->CanGenerate(true))
            pMonGen->GenerateEncounter(pMonGen->position);
}

// On a first visit the allowance starts at its maximum and the level is populated. Later the time
// away restores one group per iSecondsPerGroup: 7200 seconds at 3600 per group add 2. After a long
// absence the level is populated afresh; after a short one its groups stay.
void AdvanceGeneratorsOnEntry(bool fFirstVisit)
{
    LevelGeneratorLimits limits;
    const bool fLimits = CurrentLevelGeneratorLimits(&limits);
    UINT32 uiAbsence = LONG_ABSENCE_SECONDS;
    if (fFirstVisit)
        s_globals.iAllowance = limits.iAllowanceMax;
    else
    {
        const INT32 iLevel = gStatus.iCurrentLevel;
        // A level without a statistics entry counts as left just now, so the absence is 0.
        const UINT32 uiLeft = iLevel >= 0 && iLevel < INT32(LEVEL_STATISTICS_COUNT)
                                  ? gStatus.LevelStats[iLevel].uiTimeLastLeft
                                  : gStatus.uiGameSeconds;
        uiAbsence = gStatus.uiGameSeconds - uiLeft;
        // A record without seconds per group regains nothing.
        if (limits.iSecondsPerGroup > 0)
            s_globals.iAllowance = static_cast<INT32>(std::min<INT64>(
                INT64(s_globals.iAllowance) + uiAbsence / UINT32(limits.iSecondsPerGroup),
                INT64(INT32_MAX)));
    }
    if (fLimits)
        ClampAllowanceAndCap(limits);
    PruneGoneGroups();
    if (uiAbsence >= LONG_ABSENCE_SECONDS)
    {
        RepopulateLevel();
        return;
    }
    // Moves the creation times forward by the time away, so that the absence does not age the
    // groups and DespawnOldGroups does not clear them right on entry.
    for (UINT32 uiGroupID : s_globals.generatedGroups)
        if (MonsterGroupEntry* pGroup = GroupFromID(uiGroupID))
            pGroup->uiCreationTime += uiAbsence;
}

// The rate is stored as well as passed on: Reset gives it to countdowns made later, and
// CanGenerate and DespawnOldGroups read it too.
void SetMonGenTimeRate(float flRate)
{
    s_globals.flTimeRate = flRate;
    World* pWorld = CurrentWorld();
    if (pWorld == nullptr)
        return;
    for (size_t i = 0; i < pWorld->plsMonsterGenerators.size(); ++i)
        if (Countdown* pTimer = GeneratorAt(pWorld, i)->m_pTimer)
            pTimer->SetRate(flRate);
}

void ResetMonGenTimeRate()
{
    SetMonGenTimeRate(1.0f);
}
