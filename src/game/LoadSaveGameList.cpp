// The list of saved games, the quick and ending slots and the automatic save.

#include <algorithm>
#include <cstring>
#include <ctime>

#include "game/AttributesSkills.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/LoadSaveGame.h"
#include "game/LoadSaveGameBytes.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "platform/WideString.h"
#include "services/ConversationServices.h"
#include "services/FrontEndServices.h"
#include "services/InterfaceServices.h"
#include "services/LevelServices.h"
#include "services/MainScreenServices.h"
#include "services/ServiceRegistry.h"
#include "services/WorldServices.h"

namespace
{
// Builds the sorted list of saved games, picks file names for quick and ending saves, and runs the
// automatic save. BuildSaveGameList sends each matching file through ReadListEntry and inserts the
// result by time; the entries are heap objects that the list holds until FreeSaveGameList. The
// quick-slot functions compare file times alone and open no chunks. An automatic save takes two
// steps: RequestAutoSave sets a pending flag in gXStatus, and a later ServiceAutoSave call writes
// the game. AutoSaveAllowed guards both steps.
constexpr UINT64 FILE_TIME_UNITS_PER_SECOND = 10000000ull;
// Seconds from the file-time epoch, 1601, to the Unix epoch, 1970.
constexpr INT64 FILE_TIME_TO_UNIX_SECONDS = 11644473600ll;
constexpr UINT32 AUTOSAVE_MESSAGE_PALETTE = 12;

// The last-write time of a saved game; false when it does not open.
bool SavedGameTime(const char* zName, FileTime* pTime)
{
    char zPath[SAVE_PATH_BUFFER];
    // Fails before the open when the slot has no file; pTime is then left untouched.
    if (!SaveGamePath(zName, zPath, sizeof(zPath)) || !FileExistsOnDisk(zPath))
        return false;
    const FileHandle hFile = FileOpen(zPath, FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    if (hFile == 0)
        return false;
    FileTime creation{}, access{};
    // Creation and access times are read only because the call returns all three together.
    const bool fOk = FileGetTimes(hFile, &creation, &access, pTime);
    FileClose(hFile);
    return fOk;
}

// Slot 1 gives the quick-save name, a space and "1". Search and choice both build names here, so
// they agree on which file belongs to a slot.
void QuickSlotName(UINT32 uiSlot, char* zName, UINT32 uiCapacity)
{
    FormatText(zName, uiCapacity, "%s %d", QUICK_SAVE_NAME, INT32(uiSlot));
}

void FillCalendar(SavedGameEntry* pEntry)
{
    // Whole seconds only. For example 116444736000000000 units divide to 11644473600 seconds, and
    // the subtraction leaves 0, which is 1970-01-01 00:00:00.
    const INT64 llSeconds =
        INT64(pEntry->LastWrite.ullTime / FILE_TIME_UNITS_PER_SECOND) - FILE_TIME_TO_UNIX_SECONDS;
    const time_t seconds = time_t(llSeconds);
    struct tm fields
    {
    };
    // gmtime_r applies no zone shift, so the fields show whatever clock LastWrite was set in;
    // FillCurrentGameEntry relies on this. When it fails, the calendar fields keep their old
    // values.
    if (gmtime_r(&seconds, &fields) == nullptr)
        return;
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become 2024 and 1.
    pEntry->usYear = UINT16(fields.tm_year + 1900);
    pEntry->usMonth = UINT16(fields.tm_mon + 1);
    pEntry->usDay = UINT16(fields.tm_mday);
    pEntry->usHour = UINT16(fields.tm_hour);
    pEntry->usMinute = UINT16(fields.tm_min);
    pEntry->usSecond = UINT16(fields.tm_sec);
}

// Shared by entries read from disk and the entry for the running game, so both show the same
// status fields.
void TakeStatusWords(SavedGameEntry* pEntry, const GameStatusRecord& status)
{
    pEntry->uiDayNumber = status.uiDayNumber;
    pEntry->uiTimeOfDay = status.uiTimeOfDay;
    pEntry->iLevel = status.iCurrentLevel;
    pEntry->fNamedGame = status.fSingleSaveGame;
}

// Reads one saved game's entry; false when it cannot be read or its game has
// ended.
bool ReadListEntry(const char* zFileName, SavedGameEntry* pEntry)
{
    char zPath[SAVE_PATH_BUFFER];
    // zFileName still carries its extension here, unlike the bare save names given to
    // SaveGamePath.
    FormatText(zPath, sizeof(zPath), "%s\\%s", SAVES_DIRECTORY, zFileName);
    CChunkFile file;
    if (!file.OpenRead(zPath))
        return false;
    FileTime creation{}, access{};
    FileGetTimes(file.GetFile(), &creation, &access, &pEntry->LastWrite);
    GameStatus status;
    // LoadGameStatus needs these blocks. If they cannot be allocated, the loop is skipped and the
    // game is not listed.
    const bool fBlocks = AllocateStatusChars(&status);
    bool fHaveStatus = false;
    const UINT32 uiChunks = file.GetChildCount();
    for (UINT32 i = 0; i < uiChunks && fBlocks; ++i)
    {
        // The status and picture chunks may come in either order, and deleted ones are passed
        // over. A chunk that cannot be begun ends the walk, but what was read before it still
        // counts.
        if (!file.BeginChunk())
            break;
        if (!file.IsDeleted() && file.GetChunkID() == CHUNK_ID_GSTA)
            fHaveStatus = LoadGameStatus(&file, &status);
        else if (!file.IsDeleted() && file.GetChunkID() == CHUNK_ID_SHOT)
            file.Read(&pEntry->Thumbnail, THUMBNAIL_SIZE);
        // Runs for read and unread chunks alike, so that the next BeginChunk starts at the
        // following chunk.
        file.SkipChunk();
        file.EndChunk();
    }
    file.Close();
    const bool fListed = fHaveStatus && status.fGameEnded == 0;
    if (fListed)
        TakeStatusWords(pEntry, status);
    FreeStatusChars(&status);
    return fListed;
}
} // namespace

// Adds to the list without clearing it, so a second call without FreeSaveGameList in between would
// list every game twice.
void BuildSaveGameList(std::vector<SavedGameEntry*>* pList)
{
    char zPattern[SAVE_PATH_BUFFER];
    FormatText(zPattern, sizeof(zPattern), "%s\\*.%s", SAVES_DIRECTORY, SAVE_GAME_EXTENSION);
    FileFindRecord record{};
    // Nothing was found, so there is no search to close.
    if (!FileFindFirst(zPattern, &record))
        return;
    do
    {
        // In a do-while loop, continue jumps to the condition, so FileFindNext still moves on to
        // the next file.
        if ((record.uiAttributes & FILE_ATTRIB_DIRECTORY) != 0)
            continue;
        std::string name = record.zName;
        const size_t dot = name.rfind('.');
        // The file name is measured with its extension: the list's name field
        // holds what is left of a name of at most 63 characters.
        if (dot == std::string::npos || name.size() > MAX_SAVE_NAME_LENGTH)
            continue;
        name.resize(dot);
        // A file name that is only a dot and the extension leaves an empty name here.
        if (name.empty() || !IsSafeSaveName(name.c_str()))
            continue;
        auto* pEntry = new SavedGameEntry{};
        if (!ReadListEntry(record.zName, pEntry))
        {
            delete pEntry;
            continue;
        }
        const WideString wide = FromUtf8(name);
        WideCopy(pEntry->wzName, SAVE_NAME_BUFFER, wide.c_str());
        // Needs LastWrite, which ReadListEntry has filled.
        FillCalendar(pEntry);
        // Newest first; an equal time goes behind the entries already there.
        auto place = std::find_if(pList->begin(), pList->end(),
                                  [pEntry](const SavedGameEntry* p)
                                  { return p->LastWrite.ullTime < pEntry->LastWrite.ullTime; });
        // With times 30, 20, 10 in the list, a new 20 goes before the 10 and so behind the older
        // 20.
        pList->insert(place, pEntry);
    } while (FileFindNext(&record));
    FileFindClose(&record);
}

void FreeSaveGameList(std::vector<SavedGameEntry*>* pList)
{
    for (SavedGameEntry* pEntry : *pList)
        delete pEntry;
    // Drops the dangling pointers; the vector itself stays the caller's and can be filled again.
    pList->clear();
}

// Describes the running game in the same form as a listed save. The name stays empty.
void FillCurrentGameEntry(SavedGameEntry* pEntry)
{
    std::memset(pEntry, 0, sizeof(*pEntry));
    TakeStatusWords(pEntry, gStatus);
    const INT64 llNow = INT64(time(nullptr));
    struct tm local
    {
    };
    const time_t now = time_t(llNow);
    localtime_r(&now, &local);
    // Shifts to local time, because FillCalendar converts without a zone: 12:00 UTC with an offset
    // of 7200 seconds comes out as 14:00.
    const INT64 llLocal = llNow + local.tm_gmtoff;
    pEntry->LastWrite.ullTime =
        UINT64(llLocal + FILE_TIME_TO_UNIX_SECONDS) * FILE_TIME_UNITS_PER_SECOND;
    FillCalendar(pEntry);
    CaptureThumbnail(&pEntry->Thumbnail);
}

// Looks at directory entries only, so a file that BuildSaveGameList would refuse, such as an ended
// game, still counts.
bool AnySavedGameExists()
{
    char zPattern[SAVE_PATH_BUFFER];
    FormatText(zPattern, sizeof(zPattern), "%s\\*.%s", SAVES_DIRECTORY, SAVE_GAME_EXTENSION);
    FileFindRecord record{};
    if (!FileFindFirst(zPattern, &record))
        return false;
    bool fAny = false;
    do
        fAny = (record.uiAttributes & FILE_ATTRIB_DIRECTORY) == 0;
    while (!fAny && FileFindNext(&record));
    FileFindClose(&record);
    return fAny;
}

// ---- quick and ending saves ----------------------------------------------------

bool FindNewestQuickSave(char* zName, UINT32 uiCapacity)
{
    // Leaves an empty name for the caller when no quick save is found.
    if (uiCapacity > 0)
        zName[0] = '\0';
    bool fFound = false;
    FileTime newest{};
    for (UINT32 uiSlot = 1; uiSlot <= QUICK_SAVE_SLOTS; ++uiSlot)
    {
        char zSlot[SAVE_NAME_BUFFER];
        QuickSlotName(uiSlot, zSlot, sizeof(zSlot));
        FileTime time{};
        // The fFound test accepts the first existing slot whatever its time. The strict comparison
        // lets the lower slot win a tie: times 50, 80, 80 pick slot 2.
        if (SavedGameTime(zSlot, &time) && (!fFound || time.ullTime > newest.ullTime))
        {
            fFound = true;
            newest = time;
            FormatText(zName, uiCapacity, "%s", zSlot);
        }
    }
    // The unnumbered name is tried only when no numbered slot can be read; its time is not
    // compared.
    if (!fFound && SavedGameExists(QUICK_SAVE_NAME))
    {
        FormatText(zName, uiCapacity, "%s", QUICK_SAVE_NAME);
        fFound = true;
    }
    return fFound;
}

bool ChooseQuickSaveSlot(char* zName, UINT32 uiCapacity)
{
    UINT32 uiOldest = 1;
    FileTime oldest{};
    for (UINT32 uiSlot = 1; uiSlot <= QUICK_SAVE_SLOTS; ++uiSlot)
    {
        char zSlot[SAVE_NAME_BUFFER];
        QuickSlotName(uiSlot, zSlot, sizeof(zSlot));
        FileTime time{};
        // The first slot without a readable time is taken at once, even when later slots hold
        // older saves.
        if (!SavedGameTime(zSlot, &time))
        {
            FormatText(zName, uiCapacity, "%s", zSlot);
            return true;
        }
        // Slot 1 must seed the search, since no unsigned time is below the initial 0. With times
        // 70, 40, 40 slot 2 is reused.
        if (uiSlot == 1 || time.ullTime < oldest.ullTime)
        {
            uiOldest = uiSlot;
            oldest = time;
        }
    }
    QuickSlotName(uiOldest, zName, uiCapacity);
    return true;
}

// Tries the plain name, then the name with 1, 2 and so on added without a space. Existing ending
// saves are not reused: when all names are taken it returns false with an empty name.
bool NextEndingSaveName(char* zName, UINT32 uiCapacity)
{
    if (!SavedGameExists(ENDING_SAVE_NAME))
    {
        FormatText(zName, uiCapacity, "%s", ENDING_SAVE_NAME);
        return true;
    }
    for (UINT32 n = 1; n <= ENDING_SAVE_SLOTS; ++n)
    {
        char zCandidate[SAVE_NAME_BUFFER];
        FormatText(zCandidate, sizeof(zCandidate), "%s%d", ENDING_SAVE_NAME, INT32(n));
        if (!SavedGameExists(zCandidate))
        {
            FormatText(zName, uiCapacity, "%s", zCandidate);
            return true;
        }
    }
    if (uiCapacity > 0)
        zName[0] = '\0';
    return false;
}

// ---- the automatic save --------------------------------------------------------

void RestartAutoSaveTimer()
{
    if (gXStatus.pAutoSaveTimer != nullptr)
        GetLevelServices().GameTimerRestart(gXStatus.pAutoSaveTimer);
}

bool AutoSaveAllowed(bool fIgnoreSwitch)
{
    if (gStatus.fScriptedSequence != 0)
        return false;
    // Ignoring the switch means treating it as off, not as on: with fIgnoreSwitch set, only a
    // single-save game passes, even if fAutoSave is 1.
    const bool fSwitch = !fIgnoreSwitch && gConfig.fAutoSave != 0;
    if (!fSwitch && gStatus.fSingleSaveGame == 0)
        return false;
    return gXStatus.fCombatMode == 0 && gXStatus.fResting == 0 &&
           GetWorldServices().IsMovementFree();
}

namespace
{
bool OnMainGameScreen()
{
    return gCurrentScreen.iScreenId == MAIN_GAME_SCREEN;
}

// On other screens the message is dropped; the save itself does not depend on it.
void AutoSaveMessage(UINT32 uiText)
{
    if (OnMainGameScreen())
        GetMainScreenServices().MGSTextBoxAddMessage(AUTOSAVE_MESSAGE_PALETTE,
                                                     GameTextOrEmpty(uiText), -1, -1, false);
}

bool SaveUnderRunningName()
{
    std::string name = AUTO_SAVE_NAME;
    // A single-save game is written under its own current name instead of the shared automatic
    // one.
    if (gStatus.fSingleSaveGame != 0)
    {
        const char16_t* wzName = GetFrontEndServices().CurrentSaveName();
        name = NarrowSaveName(wzName != nullptr ? wzName : u"");
    }
    return SaveGame(name.c_str());
}
} // namespace

// Saves at once and without messages. A save that is not allowed counts as success, so false means
// that SaveGame failed.
bool AutoSaveGame(bool fIgnoreSwitch)
{
    if (!AutoSaveAllowed(fIgnoreSwitch))
        return true;
    return SaveUnderRunningName();
}

void RequestAutoSave(bool fIgnoreSwitch)
{
    if (!AutoSaveAllowed(fIgnoreSwitch))
        return;
    // A flag, not a counter: several requests before the next ServiceAutoSave call lead to one
    // save.
    gXStatus.fAutoSavePending = 1;
    AutoSaveMessage(AUTOSAVE_PENDING_TEXT);
}

void ServiceAutoSave()
{
    if (gXStatus.fAutoSavePending != 0)
    {
        // Cleared before saving, so a failed save is reported once and not tried again on each
        // call.
        gXStatus.fAutoSavePending = 0;
        // Combat or rest may have begun since the request, so the conditions are tested again.
        // Passing false also admits requests made with fIgnoreSwitch, as those passed through the
        // single-save rule.
        const bool fOk = !AutoSaveAllowed(false) || SaveUnderRunningName();
        AutoSaveMessage(fOk ? AUTOSAVE_DONE_TEXT : AUTOSAVE_FAILED_TEXT);
        return;
    }
    // Without the run-time state's timer there is no timed save.
    if (gXStatus.pAutoSaveTimer != nullptr &&
        GetLevelServices().GameTimerElapsedFraction(gXStatus.pAutoSaveTimer) >= 1.0f)
    {
        if (AutoSaveAllowed(false))
            RequestAutoSave(false);
        // Restarts even when saving was not allowed, so a blocked save waits a full interval
        // instead of being tried on every call.
        RestartAutoSaveTimer();
    }
}
