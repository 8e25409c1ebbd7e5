#pragma once
// Library files (.dvl): read-only archives with a 532-byte header, the packed
// files' bytes and a directory of 280-byte entries at the end, sorted by name
// without regard to case. The database keeps the six fixed libraries and up
// to fifty patch libraries open for the whole run; a game path missing on
// disk is looked up in the library whose prefix fits it best, and a patch
// that holds the file replaces it.

#include <string>
#include <vector>

#include "platform/FileManager.h"
#include "platform/Types.h"

inline constexpr INT32 MAX_LIBRARIES = 56;
inline constexpr INT32 NUMBER_OF_FIXED_LIBRARIES = 6;
inline constexpr INT32 MAX_PATCH_LIBRARIES = 50;
inline constexpr UINT32 LIBRARY_OPEN_FILE_GROWTH = 20;

// The stored layout.
inline constexpr UINT32 LIBRARY_TEXT_SIZE = 256;
inline constexpr UINT32 LIBRARY_HEADER_SIZE = 532;
inline constexpr UINT32 LIBRARY_HEADER_PREFIX_OFFSET = 256;
inline constexpr UINT32 LIBRARY_HEADER_COUNT_OFFSET = 512;
inline constexpr UINT32 LIBRARY_ENTRY_SIZE = 280;
inline constexpr UINT32 LIBRARY_ENTRY_OFFSET_OFFSET = 256;
inline constexpr UINT32 LIBRARY_ENTRY_LENGTH_OFFSET = 260;
inline constexpr UINT32 LIBRARY_ENTRY_STATE_OFFSET = 264;
inline constexpr UINT32 LIBRARY_ENTRY_TIME_OFFSET = 268;
inline constexpr UINT8 LIBRARY_ENTRY_PRESENT = 0;

// One present directory entry, kept in memory.
struct LibraryEntry
{
    std::string zName; // the game path without the library's prefix
    UINT32 uiOffset = 0;
    UINT32 uiLength = 0;
    UINT64 ullTime = 0; // the stored file time, 100 ns units
    // The name with its letters lowered and '/' made '\\': lookups compare
    // these bytes as they are.
    std::string zFoldedName;
};

struct LibraryOpenFile
{
    FileHandle handle = 0; // 0 = free
    UINT32 uiPosition = 0;
    UINT32 uiEntry = 0;
};

// One open library. Owns its host file descriptor.
struct LibraryRecord
{
    LibraryRecord() = default;
    ~LibraryRecord();
    LibraryRecord(const LibraryRecord&) = delete;
    LibraryRecord& operator=(const LibraryRecord&) = delete;

    std::string zPathPrefix;
    std::string hostPath; // the file actually opened
    int iFileDescriptor = -1;
    std::vector<LibraryEntry> directory; // sorted like the stored directory
    bool fOpen = false;
    bool fPatch = false;
    std::vector<LibraryOpenFile> openFiles; // slot 0 is never used
    UINT32 uiOpenFiles = 0;
};

// Database life cycle. InitializeFileDatabase also creates the file
// manager's disk-file table; ShutdownFileDatabase closes every file.
bool InitializeFileDatabase();
INT32 AddPatchLibraries(const char* zDirectory);
bool ReopenLibraries();
bool ShutdownFileDatabase();
bool IsLibraryDatabaseUp();
INT32 GetNumberOfLibraries();

// The root of the game disc ("." until one is stored): a host directory
// under which a fixed library missing from the game directory is looked for.
void SetDiscRoot(const char* zRoot);
const char* GetDiscRoot();

// Opens a library file into a record (closing what the record held). A
// file whose header or directory is damaged is left closed with a debug line.
bool OpenLibrary(const char* zLibraryPath, LibraryRecord* pRecord, bool fRetryUnderDiscRoot);
bool CloseLibrary(INT32 iLibrary);

// For the message of a file that could not be opened: the libraries that
// exist but could not be read and may have held the game path (all of them
// for null), each with the reason, as "the library Data\Data.dvl is damaged
// (entry 7 lies outside the file's data)"; empty when there is none.
std::string DescribeLibraryDamage(const char* zGamePath);
const LibraryRecord* GetLibraryRecord(INT32 iLibrary);

INT32 FindLibraryForPath(const char* zPath);
bool FileExistsInLibrary(const char* zPath);
FileHandle OpenFileInLibrary(const char* zPath);
bool ReadFileInLibrary(INT32 iLibrary, UINT32 uiSlot, void* pBuffer, UINT32 uiCount,
                       UINT32* puiBytesRead);
bool SeekFileInLibrary(INT32 iLibrary, UINT32 uiSlot, INT32 iDistance, UINT32 uiMethod);
bool CloseFileInLibrary(INT32 iLibrary, UINT32 uiSlot);
bool GetLibraryFileTime(INT32 iLibrary, UINT32 uiSlot, FileTime* pTime);

// The names (without directory) of the files the libraries hold in the
// pattern's directory whose names match its wildcard name ("Data\Music\*.MPL"),
// each once, sorted without regard to case; only names that a library would
// open for that path. The directory search of the file manager sees only
// folders, so a list of files the player may pick from adds these.
std::vector<std::string> FindLibraryFileNames(const char* zPattern);

// For the file manager: whether a handle names an open library file, and
// that file's position (-1 when not open) and length (0 when not open).
bool IsLibraryFileOpen(FileHandle handle);
INT32 GetLibraryFilePosition(INT32 iLibrary, UINT32 uiSlot);
UINT32 GetLibraryFileLength(INT32 iLibrary, UINT32 uiSlot);

// A new host file descriptor on the library file of an open library file,
// positioned at the first byte of that file; -1 when the handle is not an
// open library file or the library cannot be opened again. The caller owns
// and closes it; *puiLength (when given) receives the file's length, so the
// caller knows where its bytes end.
int OpenLibraryFileHandle(FileHandle handle, UINT32* puiLength = nullptr);

// The file manager's tables, which live as long as the database (the file
// manager also creates them on first use, so files open before the
// database is up).
bool CreateDiskFileTable();
void DestroyDiskFileTable();
