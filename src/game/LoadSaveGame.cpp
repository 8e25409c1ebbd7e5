#include "game/LoadSaveGame.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "game/Configuration.h"
#include "game/FileReplace.h"
#include "game/GameplayInit.h"
#include "game/Journal.h"
#include "game/LoadSaveGameBytes.h"
#include "game/NPCManager.h"
#include "game/NPCScriptingFacts.h"
#include "game/PCItem.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "platform/Sound.h"
#include "services/CombatServices.h"
#include "services/ConversationServices.h"
#include "services/FrontEndServices.h"
#include "services/InterfaceServices.h"
#include "services/LevelServices.h"
#include "services/MainScreenServices.h"
#include "services/RenderServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"

namespace
{
constexpr UINT32 GSTA_ITEM_USE_ACTION = 8;
constexpr UINT8 NO_ITEM_SLOT_KIND = 255;
constexpr INT16 NO_ITEM_SLOT_INDEX = -1;
constexpr UINT32 OLD_PROFESSION_VERSION = 2;
constexpr UINT16 TEXT_BOX_STATE_NOT_STORED = 2;
constexpr INT32 NO_LEVEL = -1;
constexpr INT32 LEVEL_SCRIPT_SAVE_ARGUMENT = -1;
constexpr const char* STAGED_GAME_PATH = "Saves\\CurrentGame.SAV.tmp";
// Made and removed in each data directory to prove that it takes files.
constexpr const char* WRITE_PROBE_NAME = "WriteTest.tmp";

// The system's word for why a file operation failed, on a line of its own
// behind the routine's message.
void ReportFileCause(const char* zRoutine, const char* zPath)
{
    if (GetFileErrorText()[0] != '\0')
        DEBUG_MSG(FormatString("%s: ERROR - %s: %s", zRoutine, zPath, GetFileErrorText()));
}

// The fixed file order of the chunks whose owners are known by name.
const char* const GAME_CHUNK_ORDER[] = {"TEXT", "TVAR", "NPCI", "NPCT",
                                        "NPCF", "FATA", "JRNL", "HYPN"};
const char* const LEVEL_CHUNK_ORDER[] = {"AUTO", "TRIG", "APST", "CUBS", "MGNS",
                                         "LCKS", "AMBS", "PART", "LGHT"};
const char* const MASTER_CHUNK_ORDER[] = {"CUBE", "MONG", "LOCK", "TRES"};

struct OwnerTable
{
    std::vector<SaveChunkOwner> owners;
};

OwnerTable s_owners[3];

OwnerTable& OwnersAt(SaveChunkPlace place)
{
    return s_owners[static_cast<int>(place)];
}

// Position of an id in its place's fixed order; unknown ids after all.
size_t OrderOf(SaveChunkPlace place, UINT32 uiChunkID)
{
    const char* const* pOrder = GAME_CHUNK_ORDER;
    size_t count = std::size(GAME_CHUNK_ORDER);
    if (place == SaveChunkPlace::LevelStatus)
    {
        pOrder = LEVEL_CHUNK_ORDER;
        count = std::size(LEVEL_CHUNK_ORDER);
    }
    else if (place == SaveChunkPlace::MasterStatus)
    {
        pOrder = MASTER_CHUNK_ORDER;
        count = std::size(MASTER_CHUNK_ORDER);
    }
    for (size_t i = 0; i < count; ++i)
    {
        const char* zId = pOrder[i];
        if (MakeChunkID(zId[0], zId[1], zId[2], zId[3]) == uiChunkID)
            return i;
    }
    return count;
}

bool NamesEqualNoCase(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
    {
        if (ToLowerAscii(*a) != ToLowerAscii(*b))
            return false;
    }
    return *a == *b;
}

bool IsDeviceName(const char* zName)
{
    // The part before the first dot decides ("nul.txt" is still a device).
    char zStem[8] = {};
    size_t length = 0;
    while (zName[length] != '\0' && zName[length] != '.')
    {
        if (length >= sizeof(zStem) - 1)
            return false;
        zStem[length] = ToLowerAscii(zName[length]);
        ++length;
    }
    static const char* const DEVICES[] = {"con", "prn", "aux", "nul"};
    for (const char* zDevice : DEVICES)
    {
        if (std::strcmp(zStem, zDevice) == 0)
            return true;
    }
    return length == 4 &&
           (std::strncmp(zStem, "com", 3) == 0 || std::strncmp(zStem, "lpt", 3) == 0) &&
           zStem[3] >= '1' && zStem[3] <= '9';
}

// ---- GSTA --------------------------------------------------------------------

UINT8* StatusImage(GameStatus* pStatus)
{
    return reinterpret_cast<UINT8*>(static_cast<GameStatusRecord*>(pStatus));
}

bool WriteSizedRecord(CChunkFile* pFile, const void* pRecord, UINT32 uiSize)
{
    return WriteChunkU32(pFile, uiSize) && pFile->Write(pRecord, uiSize);
}

// Reads u32 size then that many bytes into a cleared record. A smaller size
// leaves the tail zero; a larger one is refused (it never reads past the
// record), as is a chunk that ends before the stored size.
bool ReadSizedRecord(CChunkFile* pFile, void* pRecord, UINT32 uiCapacity, const char* zWhat)
{
    std::memset(pRecord, 0, uiCapacity);
    UINT32 uiSize = 0;
    if (!ReadChunkU32(pFile, &uiSize))
    {
        DEBUG_MSG(FormatString("LoadGameStatus: ERROR - %s size missing", zWhat));
        return false;
    }
    if (uiSize > uiCapacity)
    {
        DEBUG_MSG(FormatString("LoadGameStatus: ERROR - %s of %u bytes is larger than its %u",
                               zWhat, uiSize, uiCapacity));
        return false;
    }
    if (!pFile->Read(pRecord, uiSize))
    {
        DEBUG_MSG(FormatString("LoadGameStatus: ERROR - %s cut short", zWhat));
        return false;
    }
    return true;
}

void MoveOldTextBoxCounters(GameStatusRecord* pRecord)
{
    static_assert(sizeof(pRecord->uiOldTextBoxLinesShown) == 12);
    std::memcpy(pRecord->uiTextBoxLinesShown, pRecord->uiOldTextBoxLinesShown, 12);
    std::memcpy(pRecord->uiTextBoxLinesUsed, pRecord->uiOldTextBoxLinesUsed, 12);
    pRecord->uiTextBoxLinesShown[3] = 0;
    pRecord->uiTextBoxLinesUsed[3] = 0;
}

void FixOldProfession(PCRecord* pPC)
{
    if (pPC->uiVersion < OLD_PROFESSION_VERSION && pPC->iFirstProfession == 0 &&
        pPC->uiProfessionLevel[0] == 0)
        pPC->iFirstProfession = pPC->iProfession;
}

// The live status's item links of the per-slot records, looked up afresh.
void RelinkLoadedXChars()
{
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
    {
        const XCharRecord& xchar = gStatus.XChar[iSlot];
        XCharLinks& links = gXStatus.XCharLink[iSlot];
        links.pActionItem = nullptr;
        if (xchar.fOccupied && xchar.iAction == INT32(GSTA_ITEM_USE_ACTION) &&
            xchar.ubItemSlotType != NO_ITEM_SLOT_KIND && xchar.sItemSlotIndex != NO_ITEM_SLOT_INDEX)
            links.pActionItem = GetPCItemSlot(iSlot, xchar.ubItemSlotType, xchar.sItemSlotIndex);
        links.pActionItem2 = nullptr;
    }
}

bool WriteGameStatus(CChunkFile* pFile)
{
    GetCombatServices().StoreCharOrders();
    bool fOk = WriteSizedRecord(pFile, StatusImage(&gStatus), GAME_STATUS_SIZE);
    for (UINT32 i = 0; i < MAX_CHARS && fOk; ++i)
        fOk = WriteSizedRecord(pFile, &gStatus.Char[i], sizeof(PCRecord));
    for (UINT32 i = 0; i < MAX_CHARS && fOk; ++i)
        fOk = WriteSizedRecord(pFile, &gStatus.XChar[i], sizeof(XCharRecord));
    return fOk;
}

// A status with character blocks of its own, for reading a file without
// touching the live one.
struct ScratchStatus
{
    GameStatus status;
    ScratchStatus() { AllocateStatusChars(&status); }
    ~ScratchStatus() { FreeStatusChars(&status); }
    ScratchStatus(const ScratchStatus&) = delete;
    ScratchStatus& operator=(const ScratchStatus&) = delete;
    bool Ready() const { return status.Char != nullptr && status.XChar != nullptr; }
};

// ---- writing the saved game ------------------------------------------------------

// The working copy's live characters and the other levels' statuses.
bool CopyWorkingCopyChunks(CChunkFile* pFile)
{
    if (!FileExistsOnDisk(CURRENT_GAME_PATH))
        return true;
    CChunkFile workingCopy;
    if (!workingCopy.OpenRead(CURRENT_GAME_PATH))
    {
        DEBUG_MSG(FormatString("SaveGame: ERROR - the working copy %s cannot be read",
                               CURRENT_GAME_PATH));
        return false;
    }
    bool fOk = true;
    const UINT32 uiChunks = workingCopy.GetChildCount();
    for (UINT32 i = 0; i < uiChunks && fOk; ++i)
    {
        fOk = workingCopy.BeginChunk();
        if (fOk && !workingCopy.IsDeleted())
        {
            const UINT32 uiID = workingCopy.GetChunkID();
            bool fCopy = uiID == CHUNK_ID_CHAR;
            if (uiID == CHUNK_ID_LVLS)
            {
                UINT32 auiHead[2] = {};
                fOk = ReadChunkU32(&workingCopy, &auiHead[0]) &&
                      ReadChunkU32(&workingCopy, &auiHead[1]) && workingCopy.SeekChunkData();
                fCopy = fOk && INT32(auiHead[1]) != gStatus.iCurrentLevel;
            }
            if (fCopy)
                fOk = pFile->CopyChunk(workingCopy);
        }
        workingCopy.SkipChunk();
        workingCopy.EndChunk();
    }
    workingCopy.Close();
    if (!fOk)
        DEBUG_MSG(FormatString("SaveGame: ERROR - copying from the working copy %s failed",
                               CURRENT_GAME_PATH));
    return fOk;
}

bool WriteOwnerChunk(CChunkFile* pFile, const SaveChunkOwner& owner)
{
    bool fOk = pFile->BeginChunk(owner.uiChunkID, 0);
    fOk = owner.pfnWrite(pFile) && fOk;
    fOk = pFile->EndChunk() && fOk;
    return fOk;
}

void StoreSaveFileTime(CChunkFile* pFile)
{
    FileTime creation{}, access{}, write{};
    if (!FileGetTimes(pFile->GetFile(), &creation, &access, &write))
        return;
    const UINT64 ullStored = creation.ullTime ^ SAVE_TIME_KEY;
    gStatus.uiSaveFileTime[0] = UINT32(ullStored);
    gStatus.uiSaveFileTime[1] = UINT32(ullStored >> 32);
}

bool WriteGameChunks(CChunkFile* pFile, const char* zPath, const SaveGameThumbnail* pThumbnail)
{
    if (!CopyWorkingCopyChunks(pFile))
        return false;

    // The stored values brought up to date.
    // The view is unaligned inside the packed state: it goes through a copy.
    PlaceView view{};
    if (GetRenderServices().GetWorldCameraView(view.flValue))
        std::memcpy(&gStatus.PartyCameraView, &view, sizeof(view));
    GetMainScreenServices().MGSTextBoxLineTimesToRemaining();
    RestartAutoSaveTimer();
    DestroyMonstersMarkedForRemoval();
    GetLevelServices().CallLevelScriptFunctions(LEVEL_SCRIPT_SAVE_ARGUMENT);
    gStatus.flVersion = GAME_STATUS_VERSION;
    gStatus.uiDifficulty = gConfig.uiDifficulty;
    if (gStatus.fSingleSaveGame)
        StoreSaveFileTime(pFile);

    const UINT16 usTextBoxState = gStatus.usTextBoxState;
    if (usTextBoxState == TEXT_BOX_STATE_NOT_STORED)
        gStatus.usTextBoxState = 0;
    bool fOk = pFile->BeginChunk(CHUNK_ID_GSTA, 0);
    fOk = WriteGameStatus(pFile) && fOk;
    fOk = pFile->EndChunk() && fOk;
    gStatus.usTextBoxState = usTextBoxState;
    if (!fOk)
    {
        DEBUG_MSG(FormatString("SaveGame: ERROR - GSTA failed, file %s", zPath));
        return false;
    }

    SaveGameThumbnail captured;
    if (pThumbnail == nullptr)
    {
        CaptureThumbnail(&captured);
        pThumbnail = &captured;
    }
    fOk = pFile->BeginChunk(CHUNK_ID_SHOT, 0);
    fOk = pFile->Write(pThumbnail, THUMBNAIL_SIZE) && fOk;
    fOk = pFile->EndChunk() && fOk;
    if (!fOk)
    {
        DEBUG_MSG(FormatString("SaveGame: ERROR - SHOT failed, file %s", zPath));
        return false;
    }

    for (const SaveChunkOwner& owner : SaveChunkOwners(SaveChunkPlace::Game))
    {
        if (owner.pfnShouldWrite != nullptr && !owner.pfnShouldWrite())
            continue;
        if (!WriteOwnerChunk(pFile, owner))
        {
            if (owner.uiChunkID == CHUNK_ID_NPCI)
                DEBUG_MSG(FormatString("SaveGame: ERROR - NPC Interaction data, file %s", zPath));
            else
                DEBUG_MSG(FormatString("SaveGame: ERROR - %s failed, file %s",
                                       ChunkIDText(owner.uiChunkID).c_str(), zPath));
            return false;
        }
    }

    if (!SaveLevelStatus(pFile))
    {
        DEBUG_MSG(FormatString("SaveGame: ERROR - SaveLevelStatus failed, file %s", zPath));
        return false;
    }
    return true;
}

// ---- proving a saved game before it is loaded --------------------------------------

// A chunk id the game writes: four printable characters. A walk that has
// lost its step reads ids out of other data (zero bytes of a picture, most
// often) and stops here.
bool IsPrintableChunkID(UINT32 uiChunkID)
{
    for (int i = 0; i < 4; ++i)
    {
        const UINT32 c = (uiChunkID >> (8 * i)) & 0xFF;
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

// Walks a container's children to their ends: every header must fit and
// carry a printable id. A level's container has its level id between the
// count and the children, and its children end where it ends.
bool ProveContainer(CChunkFile* pFile, UINT32 uiDepth, bool fLevelStatus)
{
    constexpr UINT32 MAX_NESTING = 8;
    if (uiDepth > MAX_NESTING || !pFile->BeginChildren())
        return false;
    UINT32 uiLevel = 0;
    bool fOk = !fLevelStatus || ReadChunkU32(pFile, &uiLevel);
    const UINT32 uiChildren = pFile->GetChildCount();
    for (UINT32 i = 0; i < uiChildren && fOk; ++i)
    {
        fOk = pFile->BeginChunk() && IsPrintableChunkID(pFile->GetChunkID());
        if (fOk && pFile->GetChunkSize() >= 4 && pFile->GetChunkBytesLeft() >= 4)
        {
            // A child written as a container proves its own children.
            if (pFile->IsContainer())
                fOk = ProveContainer(pFile, uiDepth + 1, false);
        }
        pFile->SkipChunk();
        pFile->EndChunk();
    }
    pFile->EndChildren();
    return fOk && (!fLevelStatus || pFile->GetChunkBytesLeft() == 0);
}

const SaveChunkOwner* FindOwner(SaveChunkPlace place, UINT32 uiChunkID)
{
    return FindSaveChunkOwner(place, uiChunkID);
}

bool ProveCharacterChunk(CChunkFile* pFile)
{
    char zKey[CHARACTER_KEY_SIZE];
    PCRecord record;
    return pFile->Read(zKey, CHARACTER_KEY_SIZE) &&
           ReadSizedRecord(pFile, &record, sizeof(record), "CHAR record");
}

// The level id of a level's container, read without moving past its data.
bool LevelStatusId(CChunkFile* pFile, INT32* piLevel)
{
    UINT32 auiHead[2] = {};
    const bool fOk = ReadChunkU32(pFile, &auiHead[0]) && ReadChunkU32(pFile, &auiHead[1]);
    pFile->SeekChunkData();
    *piLevel = INT32(auiHead[1]);
    return fOk;
}

// The chunks every save writes, and which of them the file holds.
struct RequiredChunks
{
    struct Required
    {
        UINT32 uiChunkID;
        // The journal starts empty before every load, so a journal chunk
        // flagged deleted loads as no entries; any other chunk skipped would
        // leave the running game's values in place of the saved ones.
        bool fMayBeDeleted;
        bool fPresent = false;
        bool fLive = false;
    };
    std::vector<Required> chunks;
    bool fCurrentLevel = false; // a live status of the saved current level

    RequiredChunks()
    {
        chunks.push_back({CHUNK_ID_GSTA, false});
        chunks.push_back({CHUNK_ID_SHOT, false});
        for (const SaveChunkOwner& owner : SaveChunkOwners(SaveChunkPlace::Game))
        {
            if (owner.pfnShouldWrite == nullptr)
                chunks.push_back({owner.uiChunkID, owner.uiChunkID == CHUNK_ID_JRNL});
        }
    }

    void Seen(UINT32 uiChunkID, bool fDeleted)
    {
        for (Required& chunk : chunks)
        {
            if (chunk.uiChunkID == uiChunkID)
            {
                chunk.fPresent = true;
                chunk.fLive = chunk.fLive || !fDeleted;
            }
        }
    }

    // The first chunk missing, or 0 when all are there.
    UINT32 Missing() const
    {
        for (const Required& chunk : chunks)
        {
            if (!chunk.fPresent || (!chunk.fLive && !chunk.fMayBeDeleted))
                return chunk.uiChunkID;
        }
        return fCurrentLevel ? 0 : CHUNK_ID_LVLS;
    }
};

// One top-level chunk of a saved game proven; false when it is damaged.
bool ProveGameChunk(CChunkFile* pFile, GameStatus* pStaged, bool* pfHaveStatus,
                    std::vector<INT32>* pLevels)
{
    const UINT32 uiID = pFile->GetChunkID();
    if (uiID == CHUNK_ID_GSTA)
        return *pfHaveStatus = LoadGameStatus(pFile, pStaged);
    if (uiID == CHUNK_ID_LVLS)
    {
        INT32 iLevel = 0;
        if (!LevelStatusId(pFile, &iLevel))
            return false;
        pLevels->push_back(iLevel);
        return ProveContainer(pFile, 1, true);
    }
    if (uiID == CHUNK_ID_CHAR)
        return ProveCharacterChunk(pFile);
    if (uiID == CHUNK_ID_SHOT)
        return pFile->GetChunkSize() == THUMBNAIL_SIZE;
    const SaveChunkOwner* pOwner = FindOwner(SaveChunkPlace::Game, uiID);
    return pOwner == nullptr || pOwner->pfnCheck == nullptr || pOwner->pfnCheck(pFile);
}

// Reads the whole saved game at zPath without changing the running game: the
// structure (the top-level walk must end where the outer chunk ends, every
// id must be printable), the game state (into pStaged), every chunk an owner
// can check, and the presence of the chunks every save writes.
bool ProveSavedGame(const char* zPath, GameStatus* pStaged)
{
    CChunkFile file;
    if (!file.OpenRead(zPath))
        return false;
    bool fOk = true;
    bool fHaveStatus = false;
    RequiredChunks required;
    std::vector<INT32> levels;
    const UINT32 uiChunks = file.GetChildCount();
    for (UINT32 i = 0; i < uiChunks && fOk; ++i)
    {
        fOk = file.BeginChunk();
        const UINT32 uiID = fOk ? file.GetChunkID() : 0;
        if (fOk && !IsPrintableChunkID(uiID))
        {
            DEBUG_MSG(FormatString("LoadGame: ERROR - chunk %u of %s has no chunk id", i, zPath));
            fOk = false;
        }
        if (fOk)
            required.Seen(uiID, file.IsDeleted());
        if (fOk && !file.IsDeleted() && !ProveGameChunk(&file, pStaged, &fHaveStatus, &levels))
        {
            DEBUG_MSG(FormatString("LoadGame: ERROR - chunk %s of %s is damaged",
                                   ChunkIDText(uiID).c_str(), zPath));
            fOk = false;
        }
        file.SkipChunk();
        file.EndChunk();
    }
    if (fOk && file.GetChunkBytesLeft() != 0)
    {
        DEBUG_MSG(FormatString("LoadGame: ERROR - %u bytes of %s lie outside its chunks",
                               file.GetChunkBytesLeft(), zPath));
        fOk = false;
    }
    file.Close();
    if (!fOk)
        return false;
    if (!fHaveStatus)
    {
        DEBUG_MSG(FormatString("LoadGame: ERROR - %s holds no game state", zPath));
        return false;
    }
    required.fCurrentLevel =
        std::find(levels.begin(), levels.end(), pStaged->iCurrentLevel) != levels.end();
    if (const UINT32 uiMissing = required.Missing(); uiMissing != 0)
    {
        DEBUG_MSG(FormatString("LoadGame: ERROR - %s lacks its %s chunk", zPath,
                               ChunkIDText(uiMissing).c_str()));
        return false;
    }
    return true;
}

// The proven state becomes the live one; the live blocks stay where they are.
void CommitGameStatus(const GameStatus& staged)
{
    std::memcpy(StatusImage(&gStatus), StatusImage(const_cast<GameStatus*>(&staged)),
                GAME_STATUS_SIZE);
    std::memcpy(gStatus.Char, staged.Char, PC_BLOCK_SIZE);
    std::memcpy(gStatus.XChar, staged.XChar, XCHAR_BLOCK_SIZE);
    gStatus.CharSlot = 1;
    gStatus.XCharSlot = 1;
    RelinkLoadedXChars();
    GetCombatServices().RestoreCharOrders();
    GetCombatServices().CheckPartyFormationAfterLoad();
}

// The proven copy takes the working copy's name. The old one steps aside
// first, so that the copy moves to a free name: a file system that flushes a
// file renamed over another (to protect the old one's data) has nothing to
// protect, and the load does not wait for the disk. A failure puts the old
// working copy back.
bool ReplaceWorkingCopy()
{
    constexpr const char* OLD_WORKING_COPY = "Saves\\CurrentGame.SAV.old";
    if (!FileExistsOnDisk(CURRENT_GAME_PATH))
        return FileRename(STAGED_GAME_PATH, CURRENT_GAME_PATH);
    FileClearAttributes(CURRENT_GAME_PATH);
    if (FileExistsOnDisk(OLD_WORKING_COPY))
        FileDelete(OLD_WORKING_COPY);
    if (!FileRename(CURRENT_GAME_PATH, OLD_WORKING_COPY))
        return false;
    if (!FileRename(STAGED_GAME_PATH, CURRENT_GAME_PATH))
    {
        FileRename(OLD_WORKING_COPY, CURRENT_GAME_PATH);
        return false;
    }
    FileDelete(OLD_WORKING_COPY);
    return true;
}

bool ReadGameChunks(const char* zPath)
{
    CChunkFile file;
    if (!file.OpenRead(zPath))
    {
        DEBUG_MSG(FormatString("LoadGame: FileOpen failed on file %s", zPath));
        return false;
    }
    bool fOk = true;
    const UINT32 uiChunks = file.GetChildCount();
    for (UINT32 i = 0; i < uiChunks && fOk; ++i)
    {
        fOk = file.BeginChunk();
        if (fOk && !file.IsDeleted())
        {
            const UINT32 uiID = file.GetChunkID();
            const SaveChunkOwner* pOwner = FindOwner(SaveChunkPlace::Game, uiID);
            if (pOwner != nullptr && pOwner->pfnRead != nullptr && !pOwner->pfnRead(&file))
            {
                DEBUG_MSG(FormatString("LoadGame: ERROR - %s could not be read, file %s",
                                       ChunkIDText(uiID).c_str(), zPath));
                fOk = false;
            }
        }
        file.SkipChunk();
        file.EndChunk();
    }
    file.Close();
    return fOk;
}
} // namespace

// ---- names --------------------------------------------------------------------

bool IsSafeSaveName(const char* zName)
{
    if (zName == nullptr)
        return false;
    const size_t length = std::strlen(zName);
    if (length == 0 || length > MAX_SAVE_NAME_LENGTH)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(zName[i]);
        if (c < 0x20 || c == 0x7F || std::strchr("\\/<>:\"|?*", c) != nullptr)
            return false;
    }
    if (zName[0] == ' ' || zName[length - 1] == ' ' || zName[length - 1] == '.')
        return false; // also refuses "." and ".."
    return !IsDeviceName(zName);
}

bool SaveGamePath(const char* zName, char* zPath, UINT32 uiCapacity)
{
    if (uiCapacity > 0)
        zPath[0] = '\0';
    if (!IsSafeSaveName(zName))
        return false;
    FormatText(zPath, uiCapacity, "%s\\%s.%s", SAVES_DIRECTORY, zName, SAVE_GAME_EXTENSION);
    return true;
}

// ---- the thumbnail --------------------------------------------------------------

void CaptureThumbnail(SaveGameThumbnail* pThumbnail)
{
    std::memset(pThumbnail, 0, sizeof(*pThumbnail));
    pThumbnail->flVersion = 1.0f;
    pThumbnail->ubCaptured = 0;
}

// ---- the hand-over -----------------------------------------------------------------

void RegisterSaveChunkOwner(SaveChunkPlace place, const SaveChunkOwner& owner)
{
    if (owner.uiChunkID == 0 || owner.pfnWrite == nullptr)
        return;
    UnregisterSaveChunkOwner(place, owner.uiChunkID);
    OwnersAt(place).owners.push_back(owner);
}

void UnregisterSaveChunkOwner(SaveChunkPlace place, UINT32 uiChunkID)
{
    auto& owners = OwnersAt(place).owners;
    owners.erase(std::remove_if(owners.begin(), owners.end(),
                                [uiChunkID](const SaveChunkOwner& owner)
                                { return owner.uiChunkID == uiChunkID; }),
                 owners.end());
}

void ClearSaveChunkOwners()
{
    for (OwnerTable& table : s_owners)
        table.owners.clear();
}

std::vector<SaveChunkOwner> SaveChunkOwners(SaveChunkPlace place)
{
    std::vector<SaveChunkOwner> owners = OwnersAt(place).owners;
    std::stable_sort(owners.begin(), owners.end(),
                     [place](const SaveChunkOwner& a, const SaveChunkOwner& b)
                     { return OrderOf(place, a.uiChunkID) < OrderOf(place, b.uiChunkID); });
    return owners;
}

namespace
{
// A fact chunk of another length loads the facts it holds (the reader says
// what it left out); the saved game loads on.
bool ReadFactChunk(CChunkFile* pFile)
{
    LoadFactsFromSave(pFile);
    return true;
}
} // namespace

void RegisterGameSaveChunks()
{
    RegisterSaveChunkOwner(SaveChunkPlace::Game,
                           {CHUNK_ID_NPCF, SaveFacts, ReadFactChunk, nullptr, nullptr});
    RegisterSaveChunkOwner(SaveChunkPlace::Game,
                           {CHUNK_ID_NPCT, SaveNPCTable, LoadNPCTable, nullptr, CheckNPCTable});
    RegisterJournalChunk();
}

const SaveChunkOwner* FindSaveChunkOwner(SaveChunkPlace place, UINT32 uiChunkID)
{
    for (const SaveChunkOwner& owner : OwnersAt(place).owners)
    {
        if (owner.uiChunkID == uiChunkID)
            return &owner;
    }
    return nullptr;
}

const SaveChunkOwner* FindLevelChunkOwner(UINT32 uiChunkID)
{
    const SaveChunkOwner* pOwner = FindOwner(SaveChunkPlace::LevelStatus, uiChunkID);
    return pOwner != nullptr ? pOwner : FindOwner(SaveChunkPlace::MasterStatus, uiChunkID);
}

// ---- saving and loading ------------------------------------------------------------

bool IsReservedSaveName(const char* zName)
{
    return zName != nullptr && (NamesEqualNoCase(zName, CURRENT_GAME_NAME) ||
                                NamesEqualNoCase(zName, CLEANUP_GAME_NAME));
}

bool SaveGame(const char* zName, const SaveGameThumbnail* pThumbnail)
{
    char zPath[SAVE_PATH_BUFFER];
    if (!SaveGamePath(zName, zPath, sizeof(zPath)))
    {
        DEBUG_MSG(FormatString("SaveGame: ERROR - \"%s\" is not a name a saved game can have",
                               zName != nullptr ? zName : ""));
        return false;
    }
    // The working copy and its compaction have these names: a saved game of
    // the player's under one of them would be lost to them.
    if (IsReservedSaveName(zName))
    {
        DEBUG_MSG(
            FormatString("SaveGame: ERROR - \"%s\" is a name the game keeps for itself", zName));
        return false;
    }
    return SaveGameFile(zPath, pThumbnail);
}

bool SaveGameFile(const char* zPath, const SaveGameThumbnail* pThumbnail)
{
    ClearFileError();
    char zTemporary[SAVE_PATH_BUFFER];
    TemporaryPathFor(zPath, zTemporary, sizeof(zTemporary));
    // A save killed half-way leaves its temporary file behind.
    if (FileExistsOnDisk(zTemporary))
    {
        FileClearAttributes(zTemporary);
        FileDelete(zTemporary);
    }

    CChunkFile file;
    if (!file.Create(zTemporary))
    {
        DEBUG_MSG(FormatString("SaveGame: file.Create() failed on file %s", zPath));
        ReportFileCause("SaveGame", zTemporary);
        file.Close();
        FileDelete(zTemporary);
        return false;
    }
    bool fOk = WriteGameChunks(&file, zPath, pThumbnail);
    if (!fOk)
    {
        // Close what is open so that the file handle is released.
        while (file.GetDepth() > 1)
            file.EndChunk();
    }
    const bool fClosed = file.Close(true);
    if (fOk && !fClosed)
        DEBUG_MSG(FormatString("SaveGame: ERROR - writing to the disk failed, file %s", zPath));
    fOk = fOk && fClosed;
    if (!fOk)
    {
        ReportFileCause("SaveGame", zTemporary);
        FileDelete(zTemporary);
        return false;
    }
    if (!ReplaceFileWithTemporary(zTemporary, zPath))
    {
        DEBUG_MSG(FormatString("SaveGame: ERROR - the finished file could not replace %s", zPath));
        ReportFileCause("SaveGame", zPath);
        return false;
    }
    if (!FileSyncDirectory(zPath))
        DEBUG_MSG(FormatString("SaveGame: WARNING - directory of %s not synced", zPath));
    return true;
}

bool LoadGameStatus(CChunkFile* pFile, GameStatus* pStatus)
{
    if (pStatus->Char == nullptr)
    {
        srAssertFail("pStatus->Char != NULL", __FILE__, __LINE__, nullptr);
        return false;
    }
    if (pStatus->XChar == nullptr)
    {
        srAssertFail("pStatus->XChar != NULL", __FILE__, __LINE__, nullptr);
        return false;
    }
    if (!ReadSizedRecord(pFile, StatusImage(pStatus), GAME_STATUS_SIZE, "game state"))
        return false;
    if (pStatus->flVersion < GAME_STATUS_VERSION - 0.001f)
        MoveOldTextBoxCounters(pStatus);
    pStatus->CharSlot = 1;
    pStatus->XCharSlot = 1;
    for (UINT32 i = 0; i < MAX_CHARS; ++i)
    {
        if (!ReadSizedRecord(pFile, &pStatus->Char[i], sizeof(PCRecord), "character record"))
            return false;
        FixOldProfession(&pStatus->Char[i]);
    }
    for (UINT32 i = 0; i < MAX_CHARS; ++i)
    {
        if (!ReadSizedRecord(pFile, &pStatus->XChar[i], sizeof(XCharRecord), "slot record"))
            return false;
    }
    if (pStatus == &gStatus)
    {
        RelinkLoadedXChars();
        GetCombatServices().RestoreCharOrders();
        GetCombatServices().CheckPartyFormationAfterLoad();
    }
    return true;
}

bool LoadGame(const char* zName)
{
    char zPath[SAVE_PATH_BUFFER];
    if (!SaveGamePath(zName, zPath, sizeof(zPath)) || !FileExistsOnDisk(zPath))
    {
        DEBUG_MSG(FormatString("LoadGame: FileOpen failed on file %s", zPath));
        return false;
    }
    // Copy beside the working copy and prove the copy: what is proven is
    // exactly what becomes the working copy.
    if (FileExistsOnDisk(STAGED_GAME_PATH))
    {
        FileClearAttributes(STAGED_GAME_PATH);
        FileDelete(STAGED_GAME_PATH);
    }
    if (!FileCopy(zPath, STAGED_GAME_PATH, false))
    {
        DEBUG_MSG(FormatString("LoadGame: ERROR - FileCopy failed on file %s", zPath));
        return false;
    }
    FileClearAttributes(STAGED_GAME_PATH);
    ScratchStatus staged;
    if (!staged.Ready() || !ProveSavedGame(STAGED_GAME_PATH, &staged.status))
    {
        DEBUG_MSG(
            FormatString("LoadGame: ERROR - %s is damaged; the game goes on unchanged", zPath));
        FileDelete(STAGED_GAME_PATH);
        return false;
    }
    if (!ReplaceWorkingCopy())
    {
        DEBUG_MSG(FormatString("LoadGame: ERROR - could not replace the working copy %s",
                               CURRENT_GAME_PATH));
        FileDelete(STAGED_GAME_PATH);
        return false;
    }
    // The working copy is scratch: the saved game it came from stays, so it
    // needs no directory sync.
    ClearRunningGame();
    CommitGameStatus(staged.status);
    // The journal holds only what this file holds, even when its chunk is
    // flagged deleted.
    JournalInit();
    const bool fOk = ReadGameChunks(CURRENT_GAME_PATH);
    GetMainScreenServices().MGSTextBoxLineTimesToClock();
    RestartAutoSaveTimer();
    GetMainScreenServices().MGSResetState();
    if (gStatus.fItemInCursor)
        GetInterfaceServices().SetItemCursor();
    else
        GetInterfaceServices().ClearItemCursor();
    return fOk;
}

INT32 GetSaveGameLevel(const char* zName)
{
    char zPath[SAVE_PATH_BUFFER];
    CChunkFile file;
    if (!SaveGamePath(zName, zPath, sizeof(zPath)) || !file.OpenRead(zPath))
    {
        DEBUG_MSG(FormatString("GetSaveGameLevel: FileOpen failed on file %s", zPath));
        return 0;
    }
    ScratchStatus scratch;
    INT32 iLevel = 0;
    const UINT32 uiChunks = file.GetChildCount();
    for (UINT32 i = 0; i < uiChunks && scratch.Ready(); ++i)
    {
        if (!file.BeginChunk())
            break;
        const bool fStatus = !file.IsDeleted() && file.GetChunkID() == CHUNK_ID_GSTA;
        if (fStatus && LoadGameStatus(&file, &scratch.status))
            iLevel = scratch.status.iCurrentLevel;
        file.SkipChunk();
        file.EndChunk();
        if (fStatus)
            break;
    }
    file.Close();
    return iLevel;
}

bool SavedGameExists(const char* zName)
{
    char zPath[SAVE_PATH_BUFFER];
    return SaveGamePath(zName, zPath, sizeof(zPath)) && FileExists(zPath);
}

void ClearRunningGame()
{
    GetLevelServices().ClearTriggerVariables();
    if (gXStatus.pQuoteManager != nullptr && GetGameplayInitHooks().ClearQuoteQueues != nullptr)
        GetGameplayInitHooks().ClearQuoteQueues(gXStatus.pQuoteManager);
    GetMainScreenServices().MGSResetState();
    if (gStatus.iCurrentLevel != NO_LEVEL)
    {
        GetLevelServices().UnloadLevelWithoutStoring();
        StopSoundsAndFlushCache();
    }
    GetConversationServices().ResetNPCScripts();
    GetConversationServices().ResetNPCInteraction();
    GetCombatServices().DeletePendingSpellCasts();
    ResetRuntimeForLoad();
}

void DeleteNamedGameFiles()
{
    const char16_t* wzName = GetFrontEndServices().CurrentSaveName();
    char zPath[SAVE_PATH_BUFFER];
    if (wzName != nullptr && SaveGamePath(NarrowSaveName(wzName).c_str(), zPath, sizeof(zPath)) &&
        FileExistsOnDisk(zPath))
    {
        FileClearAttributes(zPath);
        FileDelete(zPath);
    }
    if (FileExistsOnDisk(CURRENT_GAME_PATH))
    {
        FileClearAttributes(CURRENT_GAME_PATH);
        FileDelete(CURRENT_GAME_PATH);
    }
}

namespace
{
// The permission bits do not tell a read-only file system or a directory
// of another owner: a file made and removed there does.
bool DirectoryTakesFiles(const char* zDirectory)
{
    char zProbe[SAVE_PATH_BUFFER];
    FormatText(zProbe, sizeof(zProbe), "%s\\%s", zDirectory, WRITE_PROBE_NAME);
    const FileHandle hProbe = FileOpen(zProbe, FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
    if (hProbe == 0)
        return false;
    FileClose(hProbe);
    FileDelete(zProbe);
    return true;
}
} // namespace

bool VerifyDataSubdirs()
{
    ClearFileError();
    for (const char* zDirectory : DATA_SUBDIRS)
    {
        if (!IsDirectory(zDirectory) && !MakeFileManDirectory(zDirectory))
        {
            DEBUG_MSG(FormatString(
                "VerifyDataSubdirs: ERROR - MakeFileManDirectory failed on directory %s",
                zDirectory));
            ReportFileCause("VerifyDataSubdirs", zDirectory);
            return false;
        }
        INT32 iAttributes = FileGetAttributes(zDirectory);
        if (iAttributes != -1 && (iAttributes & FILE_SYSTEM_ATTRIB_READONLY) != 0)
        {
            FileClearAttributes(zDirectory);
            iAttributes = FileGetAttributes(zDirectory);
        }
        if (iAttributes == -1)
        {
            DEBUG_MSG(FormatString(
                "VerifyDataSubdirs: ERROR - FileGetAttributes failed on directory %s", zDirectory));
            return false;
        }
        if ((iAttributes & FILE_SYSTEM_ATTRIB_DIRECTORY) == 0)
        {
            DEBUG_MSG(FormatString("VerifyDataSubdirs: ERROR - %s is not a directory", zDirectory));
            return false;
        }
        if ((iAttributes & FILE_SYSTEM_ATTRIB_READONLY) != 0 || !DirectoryTakesFiles(zDirectory))
        {
            DEBUG_MSG(FormatString(
                "VerifyDataSubdirs: ERROR - Data directory %s is write-protected", zDirectory));
            ReportFileCause("VerifyDataSubdirs", zDirectory);
            return false;
        }
    }
    return true;
}
