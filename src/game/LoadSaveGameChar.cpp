// Single characters: .CHR files outside a game, "CHAR" chunks of the
// working copy while a game runs.

#include <cstring>

#include "game/AttributesSkills.h"
#include "game/CharacterRecord.h"
#include "game/FileReplace.h"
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

namespace
{
// Saves and loads one character record at a time, choosing between two stores. While a game runs,
// a player's character or a recruited NPC goes into the working copy as a chunk keyed by its file
// name; otherwise the record goes to a file of its own. Both stores hold the same form, a
// four-byte little-endian size followed by the record, so one reader serves both. A save into the
// working copy appends the new record first and flags the earlier ones afterwards, and a lookup
// takes the first live match. The save and load entry points check the name before either store is
// touched.
constexpr const char* CHARACTER_EXTENSION = "CHR";
constexpr const char* PLAYER_CHARACTER_DIRECTORY = "Saves\\Characters";
constexpr const char* NPC_CHARACTER_DIRECTORY = "Saves\\NPCs";
constexpr UINT32 CHARACTER_FILE_VERSION = 1;
constexpr UINT32 POPUP_PALETTE = 0;

// Folds ASCII letters only: "Bob.chr" matches "BOB.CHR", while the bytes of other UTF-8 characters
// must be identical.
bool NamesMatchNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (ToLowerAscii(a[i]) != ToLowerAscii(b[i]))
            return false;
    }
    return true;
}

// Both arguments must be full key buffers. The bound at CHARACTER_KEY_SIZE matters because a key
// read from the file need not hold a terminator; two such keys are equal when all 64 bytes match.
bool KeysEqualNoCase(const char* a, const char* b)
{
    for (UINT32 i = 0; i < CHARACTER_KEY_SIZE; ++i)
    {
        if (ToLowerAscii(a[i]) != ToLowerAscii(b[i]))
            return false;
        if (a[i] == '\0')
            return true;
    }
    return true;
}

// A player's character, or an NPC in the party now, lives in the working
// copy while a game runs.
bool StoredInWorkingCopy(INT32 iNPCIndex)
{
    // Outside a running game the recruited flags are not consulted, and the character goes to a
    // file.
    if (!gStatus.fGameStarted)
        return false;
    // A negative index means a player's character. The range test must stay ahead of the array
    // access, and an index past the recruitable NPCs falls through to the character files.
    return iNPCIndex < 0 ||
           (iNPCIndex < INT32(MAX_RECRUITABLE_NPCS) && gStatus.fNPCRecruited[iNPCIndex] != 0);
}

// The key of a character in the working copy: its file name.
bool CharacterKey(const char* zFileName, char* zKey)
{
    // The whole buffer is zeroed because all 64 bytes are written to the chunk, not just the text.
    std::memset(zKey, 0, CHARACTER_KEY_SIZE);
    const size_t length = std::strlen(zFileName);
    // One byte is kept for the terminator, so a key has at most 63 bytes. With ".CHR" taking four,
    // the name itself may use 59 bytes of UTF-8; a longer one is refused rather than cut, since
    // two cut names could collide.
    if (length >= CHARACTER_KEY_SIZE)
        return false;
    std::memcpy(zKey, zFileName, length);
    return true;
}

void TellPlayer(UINT32 uiText, const char16_t* wzSubject, void (*pfnCallback)(), bool fShowError)
{
    if (fShowError)
    {
        WideString text = FormatToWideString(GameTextOrEmpty(uiText), wzSubject);
        GetMainScreenServices().MGSMessageDialog(text.c_str(), POPUP_PALETTE);
    }
    // The callback does not depend on fShowError: it runs even when the message is suppressed.
    if (pfnCallback != nullptr)
        pfnCallback();
}

// Writes size and record to a temporary file and moves it over the target only once everything is
// written and flushed, so a failed write leaves the earlier character file as it was.
bool WriteCharacterFile(const char* zPath, const PCRecord* pPC)
{
    if (FileExistsOnDisk(zPath))
    {
        // A read-only target is made writable before any writing starts; if that fails, the save
        // ends with no temporary file created.
        const INT32 iAttributes = FileGetAttributes(zPath);
        if (iAttributes != -1 && (iAttributes & FILE_SYSTEM_ATTRIB_READONLY) != 0)
        {
            DEBUG_MSG(FormatString("SaveCharacter: file %s is READ-ONLY", zPath));
            if (!FileClearAttributes(zPath))
            {
                DEBUG_MSG(FormatString(
                    "SaveCharacter: ERROR - FileClearAttributes failed on file %s", zPath));
                return false;
            }
        }
    }
    char zTemporary[SAVE_PATH_BUFFER];
    TemporaryPathFor(zPath, zTemporary, sizeof(zTemporary));
    const FileHandle hFile =
        FileOpen(zTemporary, FILE_ACCESS_READ | FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
    if (hFile == 0)
    {
        DEBUG_MSG(FormatString("SaveCharacter: FileOpen failed on file %s", zPath));
        return false;
    }
    const UINT32 uiSize = sizeof(PCRecord);
    const UINT8 abSize[4] = {UINT8(uiSize), UINT8(uiSize >> 8), UINT8(uiSize >> 16),
                             UINT8(uiSize >> 24)};
    UINT32 uiWritten = 0, uiRecordWritten = 0;
    bool fOk = FileWrite(hFile, abSize, 4, &uiWritten) &&
               FileWrite(hFile, pPC, sizeof(PCRecord), &uiRecordWritten);
    // The flush comes before the rename, so that the new name does not end up on the disk ahead of
    // the data it stands for.
    fOk = fOk && FileFlush(hFile);
    // The handle is closed on success and failure alike, before the temporary file is deleted or
    // renamed.
    FileClose(hFile);
    if (!fOk)
    {
        DEBUG_MSG(FormatString("SaveCharacter: FileWrite failed on file %s", zPath));
        FileDelete(zTemporary);
        return false;
    }
    if (!ReplaceFileWithTemporary(zTemporary, zPath))
    {
        DEBUG_MSG(FormatString("SaveCharacter: FileWrite failed on file %s", zPath));
        return false;
    }
    FileSyncDirectory(zPath);
    return true;
}

// u32 size (at most a record) then that many bytes into a cleared record.
bool ReadCharacterRecord(const UINT8* pData, UINT32 uiAvailable, PCRecord* pPC)
{
    // Clearing first means a refused record comes back as all zeros, and one stored with a smaller
    // size has zeros in the fields past its end.
    std::memset(pPC, 0, sizeof(*pPC));
    if (uiAvailable < 4)
        return false;
    const UINT32 uiSize = UINT32(pData[0]) | (UINT32(pData[1]) << 8) | (UINT32(pData[2]) << 16) |
                          (UINT32(pData[3]) << 24);
    // The subtraction cannot wrap, since fewer than four bytes were turned away above. With 54
    // bytes available and a stored size of 100, 100 exceeds 50 and the record is refused.
    if (uiSize > sizeof(PCRecord) || uiSize > uiAvailable - 4)
        return false;
    std::memcpy(pPC, pData + 4, uiSize);
    return true;
}

bool ReadCharacterFile(const char* zPath, PCRecord* pPC)
{
    std::memset(pPC, 0, sizeof(*pPC));
    const FileHandle hFile = FileOpen(zPath, FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    if (hFile == 0)
        return false;
    const UINT32 uiFileSize = FileGetSize(hFile);
    // Reads no more than one size word and one full record, whatever the file's length; bytes
    // after that are ignored.
    const UINT32 uiWanted = uiFileSize < 4 + sizeof(PCRecord) ? uiFileSize : 4 + sizeof(PCRecord);
    std::vector<UINT8> data(uiWanted);
    UINT32 uiRead = 0;
    // An empty file skips the read and leaves uiRead at 0, which ReadCharacterRecord then refuses.
    const bool fRead = uiWanted == 0 || FileRead(hFile, data.data(), uiWanted, &uiRead);
    FileClose(hFile);
    if (!fRead || !ReadCharacterRecord(data.data(), uiRead, pPC))
    {
        DEBUG_MSG(FormatString("LoadCharacter: FileRead failed on file %s", zPath));
        return false;
    }
    const INT32 iAttributes = FileGetAttributes(zPath);
    if (iAttributes != -1 && (iAttributes & FILE_SYSTEM_ATTRIB_READONLY) != 0)
        FileClearAttributes(zPath);
    return true;
}
} // namespace

std::string NarrowSaveName(const char16_t* wzName)
{
    return ToUtf8(WideStringView(wzName, WideLength(wzName)));
}

bool CharacterFilePathNarrow(const char* zFileName, char* zPath, UINT32 uiCapacity, INT32 iNPCIndex)
{
    if (uiCapacity > 0)
        zPath[0] = '\0';
    // The file name is the character's name with the extension: the name
    // part passes the same check as a saved game's.
    std::string name = zFileName != nullptr ? zFileName : "";
    const std::string suffix = std::string(".") + CHARACTER_EXTENSION;
    // The length test keeps the subtraction from wrapping on names shorter than the extension.
    // "Bob.chr" becomes "Bob" and ends as "Saves\Characters\Bob.CHR"; a bare ".CHR" leaves an
    // empty name, which the check refuses.
    if (name.size() >= suffix.size() &&
        NamesMatchNoCase(name.substr(name.size() - suffix.size()), suffix))
        name.resize(name.size() - suffix.size());
    if (!IsSafeSaveName(name.c_str()))
        return false;
    FormatText(zPath, uiCapacity, "%s\\%s.%s",
               iNPCIndex < 0 ? PLAYER_CHARACTER_DIRECTORY : NPC_CHARACTER_DIRECTORY, name.c_str(),
               CHARACTER_EXTENSION);
    return true;
}

bool CharacterFilePath(const char16_t* wzName, char* zPath, UINT32 uiCapacity, INT32 iNPCIndex)
{
    const std::string name = NarrowSaveName(wzName != nullptr ? wzName : u"");
    // The extension is added because the narrow version strips one. A character named "Bob.CHR"
    // thus keeps its full name and gets the file "Bob.CHR.CHR", matching the key SaveCharacter
    // builds.
    return CharacterFilePathNarrow((name + "." + CHARACTER_EXTENSION).c_str(), zPath, uiCapacity,
                                   iNPCIndex);
}

// Appends a record without looking for earlier ones of the same key; retiring those is left to the
// caller. The chunk holds the 64-byte key, the size word and the record, the layout
// FindStoredCharacter expects.
bool StoreCharacterInWorkingCopy(const char* zKey, const PCRecord* pPC)
{
    char zStoredKey[CHARACTER_KEY_SIZE];
    if (!CharacterKey(zKey, zStoredKey))
        return false;
    CChunkFile file;
    bool fOk = FileExistsOnDisk(CURRENT_GAME_PATH) ? file.OpenAppend(CURRENT_GAME_PATH)
                                                   : file.Create(CURRENT_GAME_PATH);
    if (!fOk)
        return false;
    fOk = file.BeginChunk(CHUNK_ID_CHAR, 0);
    // Each call stands left of "&& fOk" so that it runs even after a failure: the chunk is still
    // ended and the file still closed, while the first failure is kept in the result.
    fOk = file.Write(zStoredKey, CHARACTER_KEY_SIZE) && fOk;
    fOk = WriteChunkU32(&file, sizeof(PCRecord)) && fOk;
    fOk = file.Write(pPC, sizeof(PCRecord)) && fOk;
    fOk = file.EndChunk() && fOk;
    fOk = file.Close(true) && fOk;
    return fOk;
}

namespace
{
// Flags the live "CHAR" chunks of a key deleted, leaving out the last
// uiKeepLast of them.
bool FlagStoredCharacters(const char* zKey, UINT32 uiKeepLast)
{
    char zWanted[CHARACTER_KEY_SIZE];
    if (!CharacterKey(zKey, zWanted) || !FileExistsOnDisk(CURRENT_GAME_PATH))
        return false;
    // The tests run from cheap to costly, so the key is read only from live character chunks.
    // Reading moves the position inside the chunk, which is why both loops skip the rest before
    // ending it.
    auto isLiveOfKey = [&zWanted](CChunkFile& file)
    {
        char zStored[CHARACTER_KEY_SIZE] = {};
        return !file.IsDeleted() && file.GetChunkID() == CHUNK_ID_CHAR &&
               file.Read(zStored, CHARACTER_KEY_SIZE) && KeysEqualNoCase(zStored, zWanted);
    };
    UINT32 uiLive = 0;
    {
        CChunkFile file;
        if (!file.OpenRead(CURRENT_GAME_PATH))
            return false;
        const UINT32 uiChunks = file.GetChildCount();
        for (UINT32 i = 0; i < uiChunks && file.BeginChunk(); ++i)
        {
            uiLive += isLiveOfKey(file) ? 1 : 0;
            file.SkipChunk();
            file.EndChunk();
        }
        file.Close();
    }
    // The comparison guards the unsigned subtraction. With three live records and one to keep, two
    // are flagged; with none live the result is 0 and the call succeeds without opening the file
    // for update.
    UINT32 uiToFlag = uiLive > uiKeepLast ? uiLive - uiKeepLast : 0;
    if (uiToFlag == 0)
        return true;
    CChunkFile file;
    if (!file.OpenUpdate(CURRENT_GAME_PATH))
        return false;
    bool fOk = true;
    const UINT32 uiChunks = file.GetChildCount();
    // Runs in file order and stops once enough are flagged. Records are appended, so the ones left
    // live are the newest.
    for (UINT32 i = 0; i < uiChunks && fOk && uiToFlag > 0; ++i)
    {
        fOk = file.BeginChunk();
        if (fOk && isLiveOfKey(file))
        {
            fOk = file.FlagDeleted();
            --uiToFlag;
        }
        file.SkipChunk();
        file.EndChunk();
    }
    file.Close();
    return fOk;
}
} // namespace

bool FlagStoredCharacterDeleted(const char* zKey)
{
    return FlagStoredCharacters(zKey, 0);
}

bool FindStoredCharacter(const char* zKey, PCRecord* pPC)
{
    std::memset(pPC, 0, sizeof(*pPC));
    char zWanted[CHARACTER_KEY_SIZE];
    CChunkFile file;
    if (!CharacterKey(zKey, zWanted) || !file.OpenRead(CURRENT_GAME_PATH))
        return false;
    bool fFound = false;
    const UINT32 uiChunks = file.GetChildCount();
    for (UINT32 i = 0; i < uiChunks && !fFound; ++i)
    {
        if (!file.BeginChunk())
            break;
        char zStored[CHARACTER_KEY_SIZE] = {};
        if (!file.IsDeleted() && file.GetChunkID() == CHUNK_ID_CHAR &&
            file.Read(zStored, CHARACTER_KEY_SIZE) && KeysEqualNoCase(zStored, zWanted))
        {
            fFound = true;
            // What remains of the chunk after the key is the size word and the record, just what
            // ReadCharacterRecord takes.
            std::vector<UINT8> data(file.GetChunkBytesLeft());
            UINT32 uiRead = 0;
            file.Read(data.data(), UINT32(data.size()), &uiRead);
            if (!ReadCharacterRecord(data.data(), uiRead, pPC))
            {
                DEBUG_MSG(
                    FormatString("FindStoredCharacter: ERROR - the record of %s is damaged", zKey));
                fFound = false;
                // Ends the loop through its condition instead of a break, so the chunk is still
                // skipped and ended below.
                i = uiChunks; // the first live one of the key decides
            }
        }
        file.SkipChunk();
        file.EndChunk();
    }
    file.Close();
    return fFound;
}

bool SaveCharacter(PCRecord* pPC, INT32 iNPCIndex, bool fShowError, void (*pfnCallback)())
{
    pPC->uiVersion = CHARACTER_FILE_VERSION;
    // The packed record's name is unaligned, and need not end within it.
    constexpr size_t NAME_UNITS = sizeof(pPC->wszName) / sizeof(char16_t);
    // The extra zero unit terminates a name that fills its whole field.
    char16_t wzName[NAME_UNITS + 1] = {};
    std::memcpy(wzName, pPC->wszName, sizeof(pPC->wszName));
    char zPath[SAVE_PATH_BUFFER];
    // The path is built even for a character bound for the working copy, because this is where its
    // name is checked.
    bool fOk = CharacterFilePath(wzName, zPath, sizeof(zPath), iNPCIndex);
    if (!fOk)
        DEBUG_MSG("SaveCharacter: ERROR - the character's name cannot be a file name");
    else if (StoredInWorkingCopy(iNPCIndex))
    {
        // The new record goes in first: until it is whole the earlier one
        // stays live.
        const std::string key = NarrowSaveName(wzName) + "." + CHARACTER_EXTENSION;
        // One live record is kept, the one just appended. If the append fails, nothing is flagged.
        fOk = StoreCharacterInWorkingCopy(key.c_str(), pPC) &&
              FlagStoredCharacters(key.c_str(), 1);
    }
    else
        fOk = WriteCharacterFile(zPath, pPC);
    if (fOk)
        return true;
    TellPlayer(CHARACTER_SAVED_TEXT, wzName, pfnCallback, fShowError);
    return false;
}

bool LoadCharacter(const char* zFileName, PCRecord* pPC, INT32 iNPCIndex, bool fShowError)
{
    // Cleared here as well, so a refused name also leaves an empty record rather than the caller's
    // old data.
    std::memset(pPC, 0, sizeof(*pPC));
    char zPath[SAVE_PATH_BUFFER];
    bool fOk = CharacterFilePathNarrow(zFileName, zPath, sizeof(zPath), iNPCIndex);
    // The working copy is searched by the file name exactly as passed, so it must carry the
    // extension that SaveCharacter puts into the key; letter case does not matter.
    if (fOk && StoredInWorkingCopy(iNPCIndex))
        fOk = FindStoredCharacter(zFileName, pPC);
    else if (fOk)
        fOk = ReadCharacterFile(zPath, pPC);
    if (!fOk && fShowError)
    {
        const std::u16string name = FromUtf8(zFileName != nullptr ? zFileName : "");
        TellPlayer(CHARACTER_LOAD_FAILED_TEXT, name.c_str(), nullptr, true);
    }
    return fOk;
}
