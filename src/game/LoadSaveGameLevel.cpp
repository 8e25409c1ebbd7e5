// Level status: the "LVLS" container of a level's changing state, in the
// working copy, in saved games and in master status files.

#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "game/FileReplace.h"
#include "game/GameplayInit.h"
#include "game/ItemManager.h"
#include "game/LoadSaveGame.h"
#include "game/LoadSaveGameBytes.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "platform/Lists.h"
#include "services/LevelServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "services/WorldServices.h"

// NewMasterLevelStatus sets this around its save. It selects the master-status chunk owners in
// SaveLevelStatus, is passed to the item reader and writer, and stops a read from pulling in the
// extras of the level's master file.
bool gfMasterStatus = false;

namespace
{
// Both memcpy calls on gStatus.ubLevelStatus move this many bytes, so that array must not be
// smaller.
constexpr UINT32 STATUS_BYTES = 256;
constexpr UINT32 SCRIPT_CLASS_NAME_SIZE = 64;
constexpr UINT32 OBJECT_STATE_SIZE = 13; // four bytes, two floats, one byte
constexpr UINT32 POINT_SIZE = 12;
// The LVLS container counts as depth 1, so seven further levels may nest inside it; an eighth
// makes ProveChildren fail.
constexpr UINT32 MAX_CONTAINER_NESTING = 8;
// Scales the deleted byte count in SaveLevelStatus so the share is compared in whole numbers,
// without a division.
constexpr UINT32 PERCENT = 100;

#pragma pack(push, 1)
// The stored form of "STAT", written and read as raw memory: 4 + 4 * 4 + 256 + 512 = 788 bytes
// without padding. Changing a field changes the file format, so LEVEL_STATUS_VERSION has to change
// with it.
struct LevelStatusHeader
{
    float flVersion;
    UINT32 uiNextMonsterGroupID;
    UINT32 uiNextMonsterID;
    UINT32 uiNextItemID;
    UINT32 uiNextTriggerID;
    UINT8 ubLevelStatus[STATUS_BYTES];
    // Written as zeros, because the header is value-initialised, and ignored when read.
    UINT8 ubReserved[512];
};
#pragma pack(pop)
static_assert(sizeof(LevelStatusHeader) == LEVEL_STATUS_HEADER_SIZE);

// The 3D object blocks of loaded monsters, until each gets its object.
struct SavedObjectState
{
    std::vector<UINT8> script;
    std::vector<UINT8> orders;
};
// Keyed by monster id. InstallStagedLevel fills it and ApplySavedObjectState takes entries out.
// The function-local static is built on first use, so it does not depend on the start-up order of
// other globals.
std::map<UINT32, SavedObjectState>& SavedObjectStates()
{
    static std::map<UINT32, SavedObjectState> s_states;
    return s_states;
}

// Takes the blocks by value so the caller can move them in. A monster without blocks gets no
// entry, and a second call with the same id replaces the first.
void KeepSavedObjectState(UINT32 uiMonsterID, std::vector<UINT8> script, std::vector<UINT8> orders)
{
    if (script.empty() && orders.empty())
        return;
    SavedObjectStates()[uiMonsterID] = {std::move(script), std::move(orders)};
}

// Ids can repeat between levels, so a state left over from one level could otherwise be given to a
// monster of the next.
void ForgetSavedObjectStates()
{
    SavedObjectStates().clear();
}

// A missing list counts as empty, so the loops and counts below need no null checks of their own.
UINT32 ListLength(const PList* pList)
{
    return pList != nullptr ? UINT32(PLLength(pList)) : 0;
}

// ---- writing -----------------------------------------------------------------

bool WriteStatusHeader(CChunkFile* pFile)
{
    // Value-initialised so that the reserved bytes reach the file as zeros, not as stack contents.
    LevelStatusHeader header{};
    header.flVersion = LEVEL_STATUS_VERSION;
    header.uiNextMonsterGroupID = gStatus.uiNextMonsterGroupID;
    header.uiNextMonsterID = gStatus.uiNextMonsterID;
    header.uiNextItemID = gStatus.uiNextItemID;
    header.uiNextTriggerID = gStatus.uiNextTriggerID;
    std::memcpy(header.ubLevelStatus, gStatus.ubLevelStatus, STATUS_BYTES);
    return pFile->Write(&header, sizeof(header));
}

// Little-endian words into an entry built in memory: each entry goes to the
// file in one write.
UINT8* PutEntryU32(UINT8* pAt, UINT32 uiValue)
{
    // Lowest byte first: 0x01020304 is stored as 04 03 02 01. The returned pointer is just past
    // the four bytes, ready for the next field.
    for (UINT32 i = 0; i < 4; ++i)
        *pAt++ = UINT8(uiValue >> (8 * i));
    return pAt;
}

// Entry layout: record size, record, unborn flag. ReadGroupEntry reads the same order.
bool WriteGroupEntry(CChunkFile* pFile, MonsterGroupEntry* pGroup, bool fUnborn)
{
    UINT8 abEntry[4 + MONSTER_GROUP_RECORD_SIZE + 1];
    // Stamped into the live group before the record is stored, which is why pGroup is not const.
    // The reader looks at this version to decide whether an unborn flag follows the record.
    pGroup->uiVersion = MONSTER_GROUP_VERSION;
    UINT8* pAt = PutEntryU32(abEntry, MONSTER_GROUP_RECORD_SIZE);
    StoreMonsterGroupRecord(pGroup, pAt);
    // pAt still points at the start of the record, so this index is the byte right behind it.
    pAt[MONSTER_GROUP_RECORD_SIZE] = fUnborn ? 1 : 0;
    return pFile->Write(abEntry, sizeof(abEntry));
}

// The 3D object's script and orders blocks, each in its empty form when the
// monster has no object: a script flag 0, and four bytes, two floats, a byte,
// no points, a point and two bytes of zeros.
constexpr UINT32 EMPTY_ORDERS_SIZE = OBJECT_STATE_SIZE + 4 + POINT_SIZE + 2;

// Calls save twice: with no buffer to learn the size, then with a buffer of that size. No object,
// or a size of 0, gives uiEmpty zero bytes: 1 for the script, 13 + 4 + 12 + 2 = 31 for the orders.
// The reader therefore finds both blocks in every case.
template <typename Save> std::vector<UINT8> ObjectBlock(Monster* p3D, Save save, UINT32 uiEmpty)
{
    std::vector<UINT8> block(uiEmpty, 0);
    if (p3D == nullptr)
        return block;
    const UINT32 uiSize = save(p3D, nullptr, 0);
    if (uiSize == 0)
        return block;
    block.assign(uiSize, 0);
    save(p3D, block.data(), uiSize);
    return block;
}

// The entry: version, record size, record, script block, unborn flag,
// navigator flag (its patrol is not stored), orders block.
bool WriteMonsterEntry(CChunkFile* pFile, const MonsterInfoEntry* pMonster, bool fUnborn)
{
    ObjectServices& objects = GetObjectServices();
    const auto SaveScript = [&](Monster* p, UINT8* pOut, UINT32 uiCap)
    { return objects.Monster3DSaveScript(p, pOut, uiCap); };
    const auto SaveOrders = [&](Monster* p, UINT8* pOut, UINT32 uiCap)
    { return objects.Monster3DSaveOrders(p, pOut, uiCap); };
    const std::vector<UINT8> script = ObjectBlock(pMonster->p3D, SaveScript, 1);
    const std::vector<UINT8> orders = ObjectBlock(pMonster->p3D, SaveOrders, EMPTY_ORDERS_SIZE);
    // Eight bytes for the version and record size, then the fixed record. The parts of varying
    // length are appended afterwards.
    std::vector<UINT8> entry(8 + MONSTER_INFO_RECORD_SIZE, 0);
    // pAt points into the vector's storage, which the inserts below may move, so the record has to
    // be stored before they run.
    UINT8* pAt = PutEntryU32(entry.data(), MONSTER_ENTRY_VERSION);
    pAt = PutEntryU32(pAt, MONSTER_INFO_RECORD_SIZE);
    StoreMonsterInfoRecord(pMonster, pAt);
    entry.insert(entry.end(), script.begin(), script.end());
    // The flag sits between the script and orders blocks; ReadMonsterObjectState depends on this
    // place.
    entry.push_back(fUnborn ? 1 : 0);
    entry.push_back(0); // navigator flag
    entry.insert(entry.end(), orders.begin(), orders.end());
    return pFile->Write(entry.data(), UINT32(entry.size()));
}

// Both counts come first, each covering the live and the unborn list, then the groups, then the
// monsters. With 3 live and 2 unborn groups the count is 5 and the entries run from 0 to 4.
bool WriteMonsters(CChunkFile* pFile)
{
    // Index 0 is the live list and index 1 the unborn one, so iList == 1 below doubles as the
    // unborn flag.
    PList* const groupLists[2] = {gXStatus.plsMonsterGroupList, gXStatus.plsUnbornMonsterGroupList};
    PList* const monsterLists[2] = {gXStatus.plsMonsterList, gXStatus.plsUnbornMonsterList};
    if (!WriteChunkU32(pFile, ListLength(groupLists[0]) + ListLength(groupLists[1])) ||
        !WriteChunkU32(pFile, ListLength(monsterLists[0]) + ListLength(monsterLists[1])))
        return false;
    INT32 iIndex = 0;
    for (int iList = 0; iList < 2; ++iList)
    {
        // iIndex runs on across both lists, so the index in a message matches the one the reader
        // would report for the same entry.
        for (UINT32 i = 0; i < ListLength(groupLists[iList]); ++i, ++iIndex)
        {
            auto* pGroup = PLGetAs<MonsterGroupEntry>(groupLists[iList], INT32(i));
            if (pGroup == nullptr || !WriteGroupEntry(pFile, pGroup, iList == 1))
            {
                DEBUG_MSG(FormatString(
                    "SaveStatusHeader: ERROR - SaveMonsterGroup failed, index %d", iIndex));
                return false;
            }
        }
    }
    iIndex = 0;
    for (int iList = 0; iList < 2; ++iList)
    {
        for (UINT32 i = 0; i < ListLength(monsterLists[iList]); ++i, ++iIndex)
        {
            auto* pMonster = PLGetAs<MonsterInfoEntry>(monsterLists[iList], INT32(i));
            // A null entry has to fail the whole chunk: the count is already written, so leaving
            // the entry out would make the reader run into what follows.
            if (pMonster == nullptr || !WriteMonsterEntry(pFile, pMonster, iList == 1))
            {
                DEBUG_MSG(
                    FormatString("SaveStatusHeader: ERROR - SaveMonster failed, index %d", iIndex));
                return false;
            }
        }
    }
    return true;
}

// The world items' own writer stores the piles.
bool WriteItems(CChunkFile* pFile)
{
    return SaveItemPiles(*pFile, gfMasterStatus);
}

// Wraps a writer in its own chunk and reports whether all three steps worked.
template <typename Writer> bool WriteChild(CChunkFile* pFile, UINT32 uiChunkID, Writer writer)
{
    bool fOk = pFile->BeginChunk(uiChunkID, 0);
    // The call stands to the left of fOk so that it is not skipped by the short circuit. The same
    // order below makes EndChunk run after a failed writer, which keeps the begin and end calls
    // paired.
    fOk = writer(pFile) && fOk;
    fOk = pFile->EndChunk() && fOk;
    return fOk;
}

// ---- reading -------------------------------------------------------------------

struct StagedMonster
{
    // Owned here until PLAdoptAppend has put it in a level list; then it is released.
    std::unique_ptr<MonsterInfoEntry> pMonster;
    bool fUnborn = false;
    // The byte as read. It stays 0 for entry versions below 5, which carry no flag, so those
    // monsters load as live.
    UINT8 ubUnborn = 0;
    std::vector<UINT8> script; // the 3D object's blocks, empty when none
    std::vector<UINT8> orders;
};

// The id list hanging off the group is destroyed by the StagedLevel destructor for as long as the
// group is still staged.
struct StagedGroup
{
    std::unique_ptr<MonsterGroupEntry> pGroup;
    bool fUnborn = false;
};

// Everything of "STAT", "MONS" and "ITEM", read in full before the level's
// lists change.
struct StagedLevel
{
    // Set only after the version matched. It decides whether InstallStagedLevel resets the level's
    // lists and counters.
    bool fHaveHeader = false;
    LevelStatusHeader header{};
    bool fHaveMonsters = false;
    std::vector<StagedGroup> groups;
    std::vector<StagedMonster> monsters;
    bool fHaveItems = false;
    // Plain owning pointers: a pile belongs here until the level's item list has adopted it.
    std::vector<ITEM_STRUCT*> piles;
    // Lets the installation run once, though it is asked for before each neighbouring chunk and
    // again at the end of the container.
    bool fInstalled = false;

    StagedLevel() = default;
    // A copy would own the same piles and id lists and free them a second time.
    StagedLevel(const StagedLevel&) = delete;
    StagedLevel& operator=(const StagedLevel&) = delete;
    // Cleans up after a read that stopped before the installation: the staged groups' id lists and
    // the item piles are not covered by smart pointers.
    ~StagedLevel()
    {
        for (StagedGroup& group : groups)
        {
            if (group.pGroup && group.pGroup->plsMonsterIDList != nullptr)
                ILDestroy(group.pGroup->plsMonsterIDList);
        }
        for (ITEM_STRUCT* pPile : piles)
            FreeItemPile(pPile);
    }
};

// Demands an exact version match. On a mismatch fHaveHeader stays false and the false result ends
// the read of the whole container.
bool ReadStatusHeader(CChunkFile* pFile, StagedLevel* pStaged)
{
    if (!pFile->Read(&pStaged->header, sizeof(pStaged->header)))
    {
        DEBUG_MSG("LoadStatusHeader: FileRead failed");
        return false;
    }
    if (pStaged->header.flVersion != LEVEL_STATUS_VERSION)
    {
        DEBUG_MSG(FormatString("LoadStatusHeader: Wrong version (it's %5.2f, want %5.2f), file "
                               "ignored",
                               double(pStaged->header.flVersion), double(LEVEL_STATUS_VERSION)));
        return false;
    }
    pStaged->fHaveHeader = true;
    return true;
}

// Checks the count against the chunk before reading, then reads and drops in steps of up to 256
// bytes: 600 bytes go as 256, 256 and 88.
bool SkipBytes(CChunkFile* pFile, UINT32 uiCount)
{
    if (uiCount > pFile->GetChunkBytesLeft())
        return false;
    UINT8 abScratch[256];
    while (uiCount > 0)
    {
        const UINT32 uiStep = uiCount < sizeof(abScratch) ? uiCount : UINT32(sizeof(abScratch));
        if (!pFile->Read(abScratch, uiStep))
            return false;
        uiCount -= uiStep;
    }
    return true;
}

// False means the chunk cannot be read any further. True with *pfKeep false means the entry was
// read correctly but should be dropped, so the caller has to check both.
bool ReadGroupEntry(CChunkFile* pFile, StagedGroup* pStaged, bool* pfKeep)
{
    UINT32 uiSize = 0;
    // Zeroed because a stored record may be shorter than today's; the fields it lacks then load as
    // zeros. A longer one is refused, as it would not fit.
    UINT8 abImage[MONSTER_GROUP_RECORD_SIZE] = {};
    if (!ReadChunkU32(pFile, &uiSize) || uiSize > MONSTER_GROUP_RECORD_SIZE ||
        !pFile->Read(abImage, uiSize))
        return false;
    auto pGroup = std::make_unique<MonsterGroupEntry>();
    if (!LoadMonsterGroupRecord(abImage, MONSTER_GROUP_RECORD_SIZE, pGroup.get()))
        return false;
    UINT8 ubUnborn = 0;
    // Version 1 entries end with the record. The flag has to be read before the species checks, so
    // that a dropped entry still leaves the file at the start of the next one.
    if (pGroup->uiVersion > 1 && !ReadChunkU8(pFile, &ubUnborn))
        return false;
    // Groups stored by an older version start with this cleared, whatever the record held in its
    // place.
    if (pGroup->uiVersion < MONSTER_GROUP_VERSION)
        pGroup->fPacified = 0;
    const MonsterDBRecord* pSpecies = MonsterDBFromSpecies(pGroup->uiSpecies);
    if (pSpecies == nullptr)
    {
        DEBUG_MSG("LoadMonsterGroup: ERROR - MonsterDBFromSpecies failed");
        return false;
    }
    *pfKeep = !pSpecies->fDeleted;
    // Not an error: the entry's bytes are all consumed, so the next one can be read as usual.
    if (pSpecies->fDeleted)
    {
        DEBUG_MSG(FormatString(
            "LoadMonsterGroup: WARNING - DBS record for monster species %d has been DELETED!",
            INT32(pGroup->uiSpecies)));
        return true;
    }
    // Starts empty; InstallStagedLevel appends the ids of the staged monsters that name this
    // group.
    pGroup->plsMonsterIDList = ILCreate();
    if (pGroup->plsMonsterIDList == nullptr)
    {
        DEBUG_MSG("LoadMonsterGroup: ERROR - ILCreate failed");
        return false;
    }
    // The stored count is dropped because InstallStagedLevel adds one for each monster. A group
    // saved with 4 members would otherwise end up with 8.
    pGroup->uiNumMonsters = 0;
    pGroup->uiNumAble = 0;
    pGroup->uiCountA = 0;
    pGroup->uiCountB = 0;
    pStaged->pGroup = std::move(pGroup);
    pStaged->fUnborn = ubUnborn != 0;
    return true;
}

// Appends to pOut. The count is checked against the chunk before the resize, so a damaged count
// cannot ask for a huge allocation. A count of 0 succeeds without a read.
bool ReadBytes(CChunkFile* pFile, UINT32 uiCount, std::vector<UINT8>* pOut)
{
    if (uiCount > pFile->GetChunkBytesLeft())
        return false;
    // Kept as an offset, not a pointer, because the resize may move the data.
    const size_t uiAt = pOut->size();
    pOut->resize(uiAt + uiCount);
    return uiCount == 0 || pFile->Read(pOut->data() + uiAt, uiCount);
}

// Overwrites four bytes that must already exist at uiAt; callers grow the block first.
UINT8* PutBlockU32(std::vector<UINT8>* pBlock, size_t uiAt, UINT32 uiValue)
{
    return PutEntryU32(pBlock->data() + uiAt, uiValue);
}

// The object state of a monster entry, by the entry's version: the script
// and orders blocks are kept for the 3D object the monster gets when placed.
bool ReadMonsterObjectState(CChunkFile* pFile, UINT32 uiVersion, StagedMonster* pStaged)
{
    // The parts come in file order: script block, unborn flag (version 5 on), navigator flag
    // (version 2 on), orders block (version 3 on). The script flag is present in each version.
    UINT8 ubByte = 0;
    if (!ReadChunkU8(pFile, &ubByte))
        return false;
    // With a flag of 0 the script vector stays empty, and ApplySavedObjectState then leaves the
    // script alone.
    if (ubByte != 0)
    {
        std::vector<UINT8>& script = pStaged->script;
        // The flag byte stays at the front, since the block is handed back later in the form in
        // which it was saved: 1 + 72 + 4 + uiQueued bytes.
        script.assign(1, ubByte);
        UINT32 uiQueued = 0;
        if (!ReadBytes(pFile, SCRIPT_CLASS_NAME_SIZE + 8, &script) ||
            !ReadChunkU32(pFile, &uiQueued) || uiQueued > pFile->GetChunkBytesLeft())
            return false;
        script.resize(script.size() + 4);
        // The length was read as a number so it could be checked against the chunk; here it goes
        // back into the block as bytes.
        PutBlockU32(&script, script.size() - 4, uiQueued);
        if (!ReadBytes(pFile, uiQueued, &script))
            return false;
    }
    if (uiVersion >= 5 && !ReadChunkU8(pFile, &pStaged->ubUnborn))
        return false;
    if (uiVersion >= 2)
    {
        // Patrol values in a stored entry are read past and dropped. They still have to be
        // consumed, or the orders block would be read from the wrong place.
        if (!ReadChunkU8(pFile, &ubByte) ||
            (ubByte != 0 && !SkipBytes(pFile, NAV_PATROL_VALUES_SIZE)))
            return false;
    }
    // The orders vector stays empty for these versions, so no orders are restored for the monster.
    if (uiVersion < 3)
        return true;
    std::vector<UINT8>& orders = pStaged->orders;
    UINT32 uiPoints = 0;
    // Dividing the bytes left avoids an overflow in uiPoints * POINT_SIZE: 0x20000000 points would
    // wrap to 0x80000000 bytes in 32 bits.
    if (!ReadBytes(pFile, OBJECT_STATE_SIZE, &orders) || !ReadChunkU32(pFile, &uiPoints) ||
        uiPoints > pFile->GetChunkBytesLeft() / POINT_SIZE)
        return false;
    orders.resize(orders.size() + 4);
    PutBlockU32(&orders, orders.size() - 4, uiPoints);
    if (!ReadBytes(pFile, uiPoints * POINT_SIZE, &orders))
        return false;
    // Older entries lack the tail: zeros stand in for it.
    const UINT32 uiTail =
        (uiVersion >= 4 ? POINT_SIZE : 0) + (uiVersion >= 6 ? 1 : 0) + (uiVersion >= 7 ? 1 : 0);
    // The tail is 0 bytes for version 3, 12 for versions 4 and 5, 13 for version 6 and 14 from
    // version 7 on.
    if (!ReadBytes(pFile, uiTail, &orders))
        return false;
    // Brings each version to the full 14-byte tail: version 6 gets 1 zero byte, version 3 gets 14.
    // With no points the block is 13 + 4 + 14 = 31 bytes, the same as EMPTY_ORDERS_SIZE.
    orders.resize(orders.size() + POINT_SIZE + 2 - uiTail, 0);
    return true;
}

// Here the version leads the entry, unlike a group's, which sits inside its record. Version 0 and
// versions newer than this code are refused, since their layout is not known.
bool ReadMonsterEntry(CChunkFile* pFile, StagedMonster* pStaged, bool* pfKeep)
{
    UINT32 uiVersion = 0, uiSize = 0;
    UINT8 abImage[MONSTER_INFO_RECORD_SIZE] = {};
    if (!ReadChunkU32(pFile, &uiVersion) || uiVersion == 0 || uiVersion > MONSTER_ENTRY_VERSION ||
        !ReadChunkU32(pFile, &uiSize) || uiSize > MONSTER_INFO_RECORD_SIZE ||
        !pFile->Read(abImage, uiSize))
        return false;
    auto pMonster = std::make_unique<MonsterInfoEntry>();
    if (!LoadMonsterInfoRecord(abImage, MONSTER_INFO_RECORD_SIZE, pMonster.get()))
        return false;
    const MonsterDBRecord* pSpecies = MonsterDBFromSpecies(pMonster->uiSpecies);
    if (pSpecies == nullptr)
    {
        DEBUG_MSG(FormatString("LoadMonster: ERROR - MonsterDBFromSpecies failed, species %d",
                               INT32(pMonster->uiSpecies)));
        return false;
    }
    // Read even for a deleted species, so that the whole entry is consumed before *pfKeep tells
    // the caller to drop it.
    if (!ReadMonsterObjectState(pFile, uiVersion, pStaged))
        return false;
    *pfKeep = !pSpecies->fDeleted;
    pStaged->pMonster = std::move(pMonster);
    pStaged->fUnborn = pStaged->ubUnborn != 0;
    return true;
}

// Reads the two counts, then all groups, then all monsters, into the staging area only. One
// unreadable entry fails the chunk, while entries of deleted species are left out quietly.
bool ReadMonsters(CChunkFile* pFile, StagedLevel* pStaged)
{
    UINT32 uiGroups = 0, uiMonsters = 0;
    if (!ReadChunkU32(pFile, &uiGroups) || !ReadChunkU32(pFile, &uiMonsters))
        return false;
    for (UINT32 i = 0; i < uiGroups; ++i)
    {
        StagedGroup group;
        bool fKeep = false;
        if (!ReadGroupEntry(pFile, &group, &fKeep))
        {
            DEBUG_MSG(FormatString("LoadMonsterStatus: ERROR - LoadMonsterGroup failed, index %d",
                                   INT32(i)));
            return false;
        }
        if (fKeep)
            pStaged->groups.push_back(std::move(group));
    }
    for (UINT32 i = 0; i < uiMonsters; ++i)
    {
        StagedMonster monster;
        bool fKeep = false;
        if (!ReadMonsterEntry(pFile, &monster, &fKeep))
        {
            DEBUG_MSG(
                FormatString("LoadMonsterStatus: ERROR - LoadMonster failed, index %d", INT32(i)));
            return false;
        }
        if (fKeep)
            pStaged->monsters.push_back(std::move(monster));
    }
    // Set only after the last entry; InstallStagedLevel then knows that links between loaded
    // monsters need fixing.
    pStaged->fHaveMonsters = true;
    return true;
}

// On failure the piles read so far stay in pPiles, and the caller has to free them. Both callers
// do: one through the StagedLevel destructor, the other in a loop.
bool ReadItems(CChunkFile* pFile, std::vector<ITEM_STRUCT*>* pPiles)
{
    UINT32 uiPiles = 0;
    // Assumes at least ITEM_STRUCT_SIZE bytes per pile, so a count that could not fit in the chunk
    // is refused before the first item is loaded.
    if (!ReadChunkU32(pFile, &uiPiles) || uiPiles > pFile->GetChunkBytesLeft() / ITEM_STRUCT_SIZE)
        return false;
    for (UINT32 i = 0; i < uiPiles; ++i)
    {
        ITEM_STRUCT* pPile = LoadItem(*pFile, false, gfMasterStatus);
        if (pPile == nullptr)
        {
            DEBUG_MSG(FormatString("LoadItemStatus: ERROR - LoadItem failed, index %d", INT32(i)));
            return false;
        }
        pPiles->push_back(pPile);
    }
    return true;
}

// Returns null when the group was dropped or not stored. It finds groups only while they are
// staged, as releasing one to its list empties pGroup.
MonsterGroupEntry* StagedGroupOf(StagedLevel* pStaged, UINT32 uiGroupID)
{
    for (StagedGroup& group : pStaged->groups)
    {
        if (group.pGroup && group.pGroup->uiGroupID == uiGroupID)
            return group.pGroup.get();
    }
    return nullptr;
}

// A stored counter of 0 starts at 1: 0 is never an id.
UINT32 NonZero(UINT32 uiCounter)
{
    return uiCounter != 0 ? uiCounter : 1;
}

// The staged state replaces the level's lists.
bool InstallStagedLevel(StagedLevel* pStaged)
{
    // Later calls do nothing. "STAT", "MONS" and "ITEM" must therefore come before the neighbours'
    // chunks, which is the order SaveLevelStatus writes.
    if (pStaged->fInstalled)
        return true;
    pStaged->fInstalled = true;
    // Without a header the current lists and counters stay, and the staged entries are appended to
    // them.
    if (pStaged->fHaveHeader)
    {
        // Fresh lists first: setting them up resets the id counters.
        ReleaseMonsterLists();
        InitMonsterLists();
        // Has to precede the monster loop, which stores the new states under ids that may match
        // old ones.
        ForgetSavedObjectStates();
        ReleaseItemLists();
        InitItemLists();
        const LevelStatusHeader& header = pStaged->header;
        gStatus.uiNextMonsterGroupID = NonZero(header.uiNextMonsterGroupID);
        gStatus.uiNextMonsterID = NonZero(header.uiNextMonsterID);
        gStatus.uiNextItemID = NonZero(header.uiNextItemID);
        gStatus.uiNextTriggerID = NonZero(header.uiNextTriggerID);
        std::memcpy(gStatus.ubLevelStatus, header.ubLevelStatus, STATUS_BYTES);
    }
    bool fOk = true;
    // Borrowed pointers to monsters that the live list owns by then, kept until groups and links
    // are complete.
    std::vector<MonsterInfoEntry*> placed;
    // Monsters go before groups because StagedGroupOf needs the groups still staged.
    for (StagedMonster& staged : pStaged->monsters)
    {
        MonsterGroupEntry* pGroup = StagedGroupOf(pStaged, staged.pMonster->uiGroupID);
        // A monster whose group is not among the staged ones is still installed, only without
        // being listed in a group.
        if (pGroup != nullptr)
        {
            ILAppend(pGroup->plsMonsterIDList, INT32(staged.pMonster->uiMonsterID));
            ++pGroup->uiNumMonsters;
        }
        KeepSavedObjectState(staged.pMonster->uiMonsterID, std::move(staged.script),
                             std::move(staged.orders));
        PList* pList = staged.fUnborn ? gXStatus.plsUnbornMonsterList : gXStatus.plsMonsterList;
        // Ownership passes only when the append succeeds, so release() waits until after it. A
        // failure is remembered in fOk and the remaining monsters are still installed.
        if (pList == nullptr || PLAdoptAppend(pList, staged.pMonster.get()) < 0)
        {
            fOk = false;
            continue;
        }
        if (!staged.fUnborn)
            placed.push_back(staged.pMonster.get());
        staged.pMonster.release();
    }
    for (StagedGroup& staged : pStaged->groups)
    {
        PList* pList =
            staged.fUnborn ? gXStatus.plsUnbornMonsterGroupList : gXStatus.plsMonsterGroupList;
        if (pList == nullptr || PLAdoptAppend(pList, staged.pGroup.get()) < 0)
        {
            DEBUG_MSG(
                FormatString("LoadMonsterGroup: ERROR - PLAdoptAppend (GROUP) failed, pList %d",
                             staged.fUnborn ? 1 : 0));
            fOk = false;
            continue;
        }
        // Counted only now, when the group's id list and the monster lists have been filled by the
        // loop above.
        RecountAble(staged.pGroup.get());
        staged.pGroup.release();
    }
    pStaged->groups.clear();
    if (pStaged->fHaveMonsters)
        FixLinksAfterLoad();
    // A loaded monster that is born stands in the world again, with its 3D
    // object, once its group is whole: only then can the group passes wake
    // it and an NPC find its figure. Without a level's collision world
    // (a status read outside a level) there is nowhere to put it.
    if (!placed.empty() && IsWorldServicesRegistered() && GetWorldServices().IsOctreeLoaded())
        for (MonsterInfoEntry* pMonster : placed)
            PlaceMonster(pMonster);
    for (size_t i = 0; i < pStaged->piles.size(); ++i)
    {
        ITEM_STRUCT* pPile = pStaged->piles[i];
        if (gXStatus.plsItemList == nullptr || PLAdoptAppend(gXStatus.plsItemList, pPile) < 0)
        {
            DEBUG_MSG(FormatString("LoadItem: ERROR - PLAdoptAppend failed, pList %d", 0));
            fOk = false;
            continue;
        }
        // The item list owns the pile now, so the staging area lets go of it.
        pStaged->piles[i] = nullptr;
    }
    pStaged->piles.clear();
    return fOk;
}

// Reads the children of a level's container (positioned behind its level id).
bool ReadContainerChildren(CChunkFile* pFile, UINT32 uiChildren)
{
    // Collects the level's own chunks. If one of them cannot be read before the first neighbour's
    // chunk, this function returns without having touched the level's lists.
    StagedLevel staged;
    bool fOk = true;
    for (UINT32 i = 0; i < uiChildren && fOk; ++i)
    {
        // Deleted children are passed over, and so are live ones with an unknown id, neither being
        // an error.
        fOk = pFile->BeginChunk();
        if (fOk && !pFile->IsDeleted())
        {
            const UINT32 uiID = pFile->GetChunkID();
            if (uiID == CHUNK_ID_STAT)
                fOk = ReadStatusHeader(pFile, &staged);
            else if (uiID == CHUNK_ID_MONS)
                fOk = ReadMonsters(pFile, &staged);
            else if (uiID == CHUNK_ID_ITEM)
            {
                fOk = ReadItems(pFile, &staged.piles);
                staged.fHaveItems = fOk;
            }
            else if (const SaveChunkOwner* pOwner = FindLevelChunkOwner(uiID); pOwner != nullptr)
            {
                // The level's own records are in place before their
                // neighbours read theirs.
                fOk = InstallStagedLevel(&staged);
                // An owner without a read function is accepted and its chunk skipped.
                if (fOk && pOwner->pfnRead != nullptr && !pOwner->pfnRead(pFile))
                {
                    DEBUG_MSG(FormatString("LoadItemStatus: ERROR - %s could not be read",
                                           ChunkIDText(uiID).c_str()));
                    fOk = false;
                }
            }
        }
        // Moves to the chunk's end however much the reader used, so the next BeginChunk starts on
        // a chunk header. Runs after failures too.
        pFile->SkipChunk();
        pFile->EndChunk();
    }
    if (!fOk)
        return false;
    // Does the installation when no neighbour's chunk asked for it earlier; otherwise it returns
    // true at once.
    return InstallStagedLevel(&staged);
}

// Walks a container's children to their ends without reading them.
bool ProveChildren(CChunkFile* pFile, UINT32 uiDepth)
{
    // The depth limit keeps a damaged file with deeply nested containers from exhausting the
    // stack.
    bool fOk = uiDepth <= MAX_CONTAINER_NESTING;
    const UINT32 uiChildren = pFile->GetChildCount();
    for (UINT32 i = 0; i < uiChildren && fOk; ++i)
    {
        fOk = pFile->BeginChunk();
        if (fOk && pFile->IsContainer())
        {
            // Only containers are entered. A plain chunk passes once it can be begun; its contents
            // are not looked at.
            fOk = pFile->BeginChildren() && ProveChildren(pFile, uiDepth + 1);
            pFile->EndChildren();
        }
        pFile->SkipChunk();
        pFile->EndChunk();
    }
    return fOk;
}

enum class ContainerSearch
{
    Read,  // read the level's container
    Prove, // only prove its structure
};

// Takes the first live container with this level id and looks no further. That is the newest one
// only because saving flags the earlier containers deleted.
bool FindLevelContainer(CChunkFile* pFile, INT32 iLevel, ContainerSearch search)
{
    bool fFound = false;
    bool fOk = true;
    const UINT32 uiChunks = pFile->GetChildCount();
    for (UINT32 i = 0; i < uiChunks && !fFound && fOk; ++i)
    {
        fOk = pFile->BeginChunk();
        if (fOk && !pFile->IsDeleted() && pFile->GetChunkID() == CHUNK_ID_LVLS)
        {
            UINT32 uiLevel = 0;
            // A container too short for its level id is some other level's.
            fOk = pFile->BeginChildren();
            // Any value other than iLevel would do: the comparison below then fails and the search
            // goes on.
            if (fOk && !ReadChunkU32(pFile, &uiLevel))
                uiLevel = UINT32(iLevel) + 1;
            if (fOk && INT32(uiLevel) == iLevel)
            {
                // Set before the read, so a damaged container ends the search with a failure
                // instead of letting a later one be tried.
                fFound = true;
                if (search == ContainerSearch::Prove)
                    fOk = ProveChildren(pFile, 1);
                else
                {
                    // The master file's extras are read before the level's own chunks. Their
                    // absence is only logged and the load continues. While a master status is
                    // handled this step is left out.
                    if (!gfMasterStatus && !LoadMasterStatusExtras(iLevel))
                        DEBUG_MSG("Couldn't load STS status file!");
                    // The level id is already consumed, so the file stands at the first child.
                    fOk = ReadContainerChildren(pFile, pFile->GetChildCount());
                }
            }
            pFile->EndChildren();
        }
        pFile->SkipChunk();
        pFile->EndChunk();
    }
    return fFound && fOk;
}

// Compares the text of the paths without regard to ASCII case. Another spelling of the same file,
// such as an absolute path, does not match.
bool IsWorkingCopy(const char* zPath)
{
    const char* a = zPath;
    const char* b = CURRENT_GAME_PATH;
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
    {
        if (ToLowerAscii(*a) != ToLowerAscii(*b))
            return false;
    }
    // Equal only if both strings ended together; a path that is merely the beginning of the other
    // gives false.
    return *a == *b;
}

// Flags every live container of the current level but the last deleted and
// adds up the data of all chunks and of the deleted ones.
bool FlagEarlierContainers(const char* zPath, UINT64* pullTotal, UINT64* pullDeleted)
{
    *pullTotal = 0;
    *pullDeleted = 0;
    // Chunk positions in file order. Which container is the last live one is known only after a
    // full pass, hence a read pass first and an update pass after it.
    std::vector<UINT32> live;
    {
        CChunkFile file;
        if (!file.OpenRead(zPath))
            return false;
        const UINT32 uiChunks = file.GetChildCount();
        for (UINT32 i = 0; i < uiChunks; ++i)
        {
            if (!file.BeginChunk())
                return false;
            UINT32 uiLevel = 0;
            // BeginChildren is not called here, so the four bytes it would consume are read past
            // first and the second word is the level id. The size test makes sure both words
            // exist.
            if (!file.IsDeleted() && file.GetChunkID() == CHUNK_ID_LVLS &&
                file.GetChunkSize() >= 8 && file.Read(&uiLevel, 4) &&
                ReadChunkU32(&file, &uiLevel) && INT32(uiLevel) == gStatus.iCurrentLevel)
                live.push_back(i);
            file.SkipChunk();
            file.EndChunk();
        }
        // Closed before the same file is opened again for updating.
        file.Close();
    }
    CChunkFile file;
    if (!file.OpenUpdate(zPath))
        return false;
    bool fOk = true;
    size_t next = 0;
    const UINT32 uiChunks = file.GetChildCount();
    for (UINT32 i = 0; i < uiChunks && fOk; ++i)
    {
        fOk = file.BeginChunk();
        // Spares the last entry: with live positions 0, 3 and 5, chunks 0 and 3 are flagged and 5
        // stays. A single live container is left alone.
        if (fOk && next + 1 < live.size() && live[next] == i)
        {
            fOk = file.FlagDeleted();
            ++next;
        }
        *pullTotal += file.GetChunkSize();
        // Tested after the flagging step. Chunks deleted by earlier saves count as well, so the
        // share grows from save to save until the file is compacted.
        if (file.IsDeleted())
            *pullDeleted += file.GetChunkSize();
        file.SkipChunk();
        file.EndChunk();
    }
    file.Close();
    return fOk;
}

// Rewrites the working copy without its deleted chunks: the whole game saved
// beside it under a temporary name (no saved game's name, so the list of
// saved games never shows it) and renamed over it.
bool CompactWorkingCopy()
{
    if (!SaveGameFile(CURRENT_GAME_PATH, nullptr))
    {
        DEBUG_MSG("SaveLevelStatus: ERROR - the working copy could not be compacted");
        return false;
    }
    return true;
}
} // namespace

void DestroyMonstersMarkedForRemoval()
{
    PList* pLive = gXStatus.plsMonsterList;
    ObjectServices& objects = GetObjectServices();
    // Runs from the end because RemoveMonster takes a list position, and a removal would shift the
    // entries behind it. The signed index starts at -1 for an empty list, so the loop does not
    // run.
    for (INT32 i = INT32(ListLength(pLive)) - 1; i >= 0; --i)
    {
        const auto* pMonster = PLGetAs<MonsterInfoEntry>(pLive, i);
        // A monster without a 3D object has no bits to ask for and stays.
        if (pMonster != nullptr && pMonster->p3D != nullptr &&
            (objects.Monster3DGetTargetingBits(pMonster->p3D) & MONSTER3D_REMOVE) != 0)
            RemoveMonster(UINT32(i), true);
    }
}

bool SaveLevelStatus(CChunkFile* pFile)
{
    // Must come before the lists are counted and written, or monsters due for removal would be
    // stored with the level.
    DestroyMonstersMarkedForRemoval();
    bool fOk = pFile->BeginChunk(CHUNK_ID_LVLS, 1) && pFile->BeginChildren();
    fOk = WriteChunkU32(pFile, UINT32(gStatus.iCurrentLevel)) && fOk;
    if (!WriteChild(pFile, CHUNK_ID_STAT, WriteStatusHeader))
        DEBUG_MSG("SaveStatusHeader: FileWrite failed");
    // When the monsters cannot be written, the items and the neighbours' chunks are left out and
    // the result is false, but the container is still closed properly.
    const bool fMonsters = WriteChild(pFile, CHUNK_ID_MONS, WriteMonsters);
    if (fMonsters)
    {
        // A failed item still leaves the container walkable; the result says so.
        fOk = WriteChild(pFile, CHUNK_ID_ITEM, WriteItems) && fOk;
        const SaveChunkPlace place =
            gfMasterStatus ? SaveChunkPlace::MasterStatus : SaveChunkPlace::LevelStatus;
        for (const SaveChunkOwner& owner : SaveChunkOwners(place))
        {
            // An owner without this function has its chunk written each time.
            if (owner.pfnShouldWrite != nullptr && !owner.pfnShouldWrite())
                continue;
            if (!WriteChild(pFile, owner.uiChunkID, owner.pfnWrite))
            {
                DEBUG_MSG(FormatString("SaveStatusHeader: ERROR - %s failed",
                                       ChunkIDText(owner.uiChunkID).c_str()));
                // One failed owner does not stop the others; the failure only shows in the result.
                fOk = false;
            }
        }
    }
    // EndChildren and EndChunk stand left of fOk so that they run after a failure too.
    fOk = pFile->EndChildren() && fOk;
    fOk = pFile->EndChunk() && fOk;
    return fOk && fMonsters;
}

bool SaveLevelStatus(const char* zPath)
{
    // A new file is built under a temporary name and renamed when whole, so a failed save leaves
    // no partial file at zPath.
    if (!FileExistsOnDisk(zPath))
    {
        char zTemporary[SAVE_PATH_BUFFER];
        TemporaryPathFor(zPath, zTemporary, sizeof(zTemporary));
        CChunkFile file;
        bool fOk = file.Create(zTemporary) && SaveLevelStatus(&file);
        // Close runs even after a failed write, and its own failure counts, since the rename must
        // not publish an incomplete file.
        fOk = file.Close(true) && fOk;
        if (!fOk || !ReplaceFileWithTemporary(zTemporary, zPath))
        {
            FileDelete(zTemporary);
            return false;
        }
        return true;
    }
    // The new container goes in first: until it is whole the earlier one
    // stays live.
    CChunkFile file;
    if (!file.OpenAppend(zPath))
    {
        DEBUG_MSG(FormatString("SaveLevelStatus: ERROR - %s cannot be appended to", zPath));
        return false;
    }
    bool fOk = SaveLevelStatus(&file);
    fOk = file.Close(true) && fOk;
    // Returning before FlagEarlierContainers keeps the previous container live after a failed
    // append.
    if (!fOk)
        return false;
    UINT64 ullTotal = 0, ullDeleted = 0;
    if (!FlagEarlierContainers(zPath, &ullTotal, &ullDeleted))
        return false;
    // Only the working copy is compacted. With 300 of 1000 bytes deleted, 30000 is compared with
    // 1000 * COMPACT_DELETED_PERCENT. If compacting fails the result is false, although the new
    // container is already in the file.
    if (IsWorkingCopy(zPath) && ullDeleted * PERCENT > ullTotal * COMPACT_DELETED_PERCENT)
        return CompactWorkingCopy();
    return true;
}

// Reads the master-only children of the level's master status file.
bool LoadMasterStatusExtras(INT32 iLevel)
{
    char zPath[SAVE_PATH_BUFFER];
    if (!MasterStatusPath(zPath, sizeof(zPath), iLevel))
        return false;
    CChunkFile file;
    if (!file.OpenRead(zPath))
        return false;
    // Doubles as the "found" flag: it turns true at the level's container and false again if a
    // child cannot be read.
    bool fOk = false;
    const UINT32 uiChunks = file.GetChildCount();
    for (UINT32 i = 0; i < uiChunks && !fOk; ++i)
    {
        if (!file.BeginChunk())
            break;
        UINT32 uiLevel = 0;
        // BeginChildren comes last, so fContainer is true only when the children were really begun
        // and EndChildren is due.
        const bool fContainer =
            !file.IsDeleted() && file.GetChunkID() == CHUNK_ID_LVLS && file.BeginChildren();
        if (fContainer && ReadChunkU32(&file, &uiLevel) && INT32(uiLevel) == iLevel)
        {
            fOk = true;
            const UINT32 uiChildren = file.GetChildCount();
            for (UINT32 j = 0; j < uiChildren && fOk; ++j)
            {
                fOk = file.BeginChunk();
                // Children without a master-status owner are skipped, which leaves those meant for
                // other readers untouched.
                const SaveChunkOwner* pOwner =
                    fOk && !file.IsDeleted()
                        ? FindSaveChunkOwner(SaveChunkPlace::MasterStatus, file.GetChunkID())
                        : nullptr;
                if (pOwner != nullptr && pOwner->pfnRead != nullptr)
                    fOk = pOwner->pfnRead(&file);
                file.SkipChunk();
                file.EndChunk();
            }
        }
        if (fContainer)
            file.EndChildren();
        file.SkipChunk();
        file.EndChunk();
    }
    file.Close();
    return fOk;
}

bool NewMasterLevelStatus()
{
    char zPath[SAVE_PATH_BUFFER];
    if (!MasterStatusPath(zPath, sizeof(zPath), gStatus.iCurrentLevel))
    {
        DEBUG_MSG(
            FormatString("NewMasterLevelStatus: ERROR - SaveLevelStatus failed, file %s", zPath));
        return false;
    }
    // With the old file gone, SaveLevelStatus creates a fresh one instead of appending a second
    // container.
    if (FileExistsOnDisk(zPath))
    {
        // A read-only attribute would make the delete fail on Windows.
        FileClearAttributes(zPath);
        if (!FileDelete(zPath))
        {
            DEBUG_MSG("NewMasterLevelStatus: ERROR - SaveLevelStatus failed to delete old file");
            return false;
        }
    }
    // There is no return between setting and clearing the flag, so it is reset after a failed save
    // as well.
    gfMasterStatus = true;
    const bool fOk = SaveLevelStatus(zPath);
    gfMasterStatus = false;
    if (!fOk)
        DEBUG_MSG(
            FormatString("NewMasterLevelStatus: ERROR - SaveLevelStatus failed, file %s", zPath));
    return fOk;
}

// Reads the level's whole container, not just its items. The structure is not proved first;
// LoadLevelStatus does that in a separate pass.
bool LoadItemStatus(CChunkFile* pFile, INT32 iLevel)
{
    return FindLevelContainer(pFile, iLevel, ContainerSearch::Read);
}

bool LoadLevelStatus(const char* zPath, INT32 iLevel)
{
    {
        // Prove the container before anything of the level changes.
        CChunkFile file;
        // Only the structure is proved, so a record inside can still be refused in the second
        // pass. This file object is closed at the end of the block, before the path is opened
        // again.
        if (!file.OpenRead(zPath) || !FindLevelContainer(&file, iLevel, ContainerSearch::Prove))
        {
            DEBUG_MSG(FormatString("LoadLevelStatus: ERROR - no readable status of level %d in %s",
                                   iLevel, zPath));
            return false;
        }
    }
    CChunkFile file;
    const bool fOk = file.OpenRead(zPath) && LoadItemStatus(&file, iLevel);
    file.Close();
    return fOk;
}

bool MasterStatusPath(char* zPath, UINT32 uiCapacity, INT32 iLevel)
{
    // Leaves a valid empty string if the lookup fails without writing; NewMasterLevelStatus prints
    // the buffer in that case.
    if (uiCapacity > 0)
        zPath[0] = '\0';
    // The directories and files are the level table's.
    return GetLevelServices().MasterStatusPath(iLevel, zPath, uiCapacity);
}

// Fetches a level's piles from the working copy without touching the current level's lists. On
// success they are appended to pPiles and belong to the caller. A level with no item chunk gives
// false, not an empty success.
bool LoadLevelItems(INT32 iLevel, std::vector<ITEM_STRUCT*>* pPiles)
{
    CChunkFile file;
    if (!file.OpenRead(CURRENT_GAME_PATH))
        return false;
    bool fFound = false;
    const UINT32 uiChunks = file.GetChildCount();
    for (UINT32 i = 0; i < uiChunks && !fFound; ++i)
    {
        if (!file.BeginChunk())
            break;
        UINT32 uiLevel = 0;
        const bool fContainer =
            !file.IsDeleted() && file.GetChunkID() == CHUNK_ID_LVLS && file.BeginChildren();
        if (fContainer && ReadChunkU32(&file, &uiLevel) && INT32(uiLevel) == iLevel)
        {
            const UINT32 uiChildren = file.GetChildCount();
            for (UINT32 j = 0; j < uiChildren && !fFound; ++j)
            {
                if (!file.BeginChunk())
                    break;
                if (!file.IsDeleted() && file.GetChunkID() == CHUNK_ID_ITEM)
                {
                    // A local list, so that a chunk failing halfway adds nothing to the caller's;
                    // its piles are freed below.
                    std::vector<ITEM_STRUCT*> piles;
                    fFound = ReadItems(&file, &piles);
                    if (fFound)
                        pPiles->insert(pPiles->end(), piles.begin(), piles.end());
                    else
                        for (ITEM_STRUCT* pPile : piles)
                            FreeItemPile(pPile);
                }
                file.SkipChunk();
                file.EndChunk();
            }
        }
        if (fContainer)
            file.EndChildren();
        file.SkipChunk();
        file.EndChunk();
    }
    file.Close();
    return fFound;
}

// Hands the stored blocks to a monster that has just got its 3D object. Without an object it
// returns early and keeps the state for a later call.
void ApplySavedObjectState(MonsterInfoEntry* pMonster)
{
    if (pMonster == nullptr || pMonster->p3D == nullptr)
        return;
    auto it = SavedObjectStates().find(pMonster->uiMonsterID);
    if (it == SavedObjectStates().end())
        return;
    // Moved out and erased before the object is touched, so a state is applied once and a second
    // call for the same id does nothing.
    const SavedObjectState state = std::move(it->second);
    SavedObjectStates().erase(it);
    ObjectServices& objects = GetObjectServices();
    // Orders go before the script. A block that cannot be restored is only logged, and the other
    // one is still tried.
    if (!state.orders.empty() && !objects.Monster3DRestoreOrders(pMonster->p3D, state.orders.data(),
                                                                 UINT32(state.orders.size())))
        DEBUG_MSG(FormatString("LoadMonster: ERROR - orders of monster %d not restored",
                               INT32(pMonster->uiMonsterID)));
    if (!state.script.empty() && !objects.Monster3DRestoreScript(pMonster->p3D, state.script.data(),
                                                                 UINT32(state.script.size())))
        DEBUG_MSG(FormatString("LoadMonster: ERROR - script of monster %d not restored",
                               INT32(pMonster->uiMonsterID)));
}
