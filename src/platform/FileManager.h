#pragma once
// The file manager: the one door through which the game opens, reads, writes
// and examines files. Paths are the game's own: relative to the game
// directory, with '\' (or '/') separators and any letter case. A file that
// exists on disk is always opened from disk; only a missing file is looked
// for in the library files, and only for reading.

#include <cstdint>

#include "platform/Types.h"

// Library index in the top 10 bits, slot in the low 22; 0 is "no file".
using FileHandle = UINT32;

inline constexpr UINT32 FILE_HANDLE_SLOT_BITS = 22;
inline constexpr UINT32 FILE_HANDLE_SLOT_MASK = (1u << FILE_HANDLE_SLOT_BITS) - 1;
inline constexpr UINT32 DISK_FILE_LIBRARY_INDEX = 1022;

inline constexpr FileHandle MakeFileHandle(UINT32 uiLibraryIndex, UINT32 uiSlot)
{
    return (uiLibraryIndex << FILE_HANDLE_SLOT_BITS) | (uiSlot & FILE_HANDLE_SLOT_MASK);
}
inline void SplitFileHandle(FileHandle handle, UINT32* puiLibraryIndex, UINT32* puiSlot)
{
    *puiLibraryIndex = handle >> FILE_HANDLE_SLOT_BITS;
    *puiSlot = handle & FILE_HANDLE_SLOT_MASK;
}

// FileOpen flags.
inline constexpr UINT32 FILE_ACCESS_READ = 0x01;
inline constexpr UINT32 FILE_ACCESS_WRITE = 0x02;
inline constexpr UINT32 FILE_CREATE_NEW = 0x10;
inline constexpr UINT32 FILE_CREATE_ALWAYS = 0x20;
inline constexpr UINT32 FILE_OPEN_EXISTING = 0x40;
inline constexpr UINT32 FILE_OPEN_ALWAYS = 0x80;
inline constexpr UINT32 FILE_TRUNCATE_EXISTING = 0x100;

// FileSeek methods.
inline constexpr UINT32 FILE_SEEK_FROM_START = 1;
inline constexpr UINT32 FILE_SEEK_FROM_END = 2;
inline constexpr UINT32 FILE_SEEK_FROM_CURRENT = 4;

// Attribute bits of FileFindRecord.
inline constexpr UINT32 FILE_ATTRIB_READONLY = 0x001;
inline constexpr UINT32 FILE_ATTRIB_DIRECTORY = 0x002;
inline constexpr UINT32 FILE_ATTRIB_HIDDEN = 0x004;
inline constexpr UINT32 FILE_ATTRIB_NORMAL = 0x008;
inline constexpr UINT32 FILE_ATTRIB_ARCHIVE = 0x010;
inline constexpr UINT32 FILE_ATTRIB_SYSTEM = 0x020;
inline constexpr UINT32 FILE_ATTRIB_TEMPORARY = 0x040;
inline constexpr UINT32 FILE_ATTRIB_COMPRESSED = 0x080;
inline constexpr UINT32 FILE_ATTRIB_OFFLINE = 0x100;

inline constexpr int FILE_FIND_SLOTS = 20;
inline constexpr int FILE_FIND_NAME_SIZE = 260;

struct FileFindRecord
{
    UINT32 uiSearchSlot;
    char zName[FILE_FIND_NAME_SIZE];
    UINT32 uiSize;
    UINT32 uiAttributes;
};

// A file time: a 64-bit count of 100 ns units since 1601-01-01 (UTC for
// library entries, local time for disk files as FileGetTimes reports them).
struct FileTime
{
    UINT64 ullTime;
};

// ---- the game directory ----------------------------------------------
// Every relative path resolves below this directory (the current directory
// when none was set). Outside names that would leave it are refused.
void SetGameDirectory(const char* zDirectory);
const char* GetGameDirectory();

bool FileExists(const char* zPath);
bool FileExistsOnDisk(const char* zPath);
FileHandle FileOpen(const char* zPath, UINT32 uiFlags, bool fDeleteOnClose);
void FileClose(FileHandle handle);
bool FileRead(FileHandle handle, void* pBuffer, UINT32 uiCount, UINT32* puiBytesRead);
bool FileWrite(FileHandle handle, const void* pBuffer, UINT32 uiCount, UINT32* puiBytesWritten);
bool FileSeek(FileHandle handle, INT32 iDistance, UINT32 uiMethod);
INT32 FileGetPos(FileHandle handle);
UINT32 FileGetSize(FileHandle handle);
bool FileAtEnd(FileHandle handle);
bool FileGetTimes(FileHandle handle, FileTime* pCreation, FileTime* pLastAccess,
                  FileTime* pLastWrite);
INT32 CompareFileTimes(const FileTime* pFirst, const FileTime* pSecond);
bool IsFileNewerBy(const char* zOlderPath, const char* zNewerPath, UINT32 uiSeconds);
INT32 FileGetAttributes(const char* zPath);
bool FileClearAttributes(const char* zPath);
bool FileDelete(const char* zPath);
bool FileCopy(const char* zSource, const char* zDestination, bool fFailIfExists);
bool IsDirectory(const char* zPath);
bool MakeFileManDirectory(const char* zPath);
bool FileFindFirst(const char* zPattern, FileFindRecord* pRecord);
bool FileFindNext(FileFindRecord* pRecord);
void FileFindClose(FileFindRecord* pRecord);
bool GetExecutableDirectory(char* zDestination, UINT32 uiCapacity);
bool AddDirectoryToPath(const char* zDirectoryName);

// Resolves a game path to the host path of an existing file or directory
// below the game directory, ignoring letter case; false when there is none
// or the path would leave the game directory.
bool ResolveGamePath(const char* zPath, char* zHostPath, UINT32 uiCapacity);

// ---- additions ---------------------------------------------------------
// The system attribute bits FileGetAttributes reports.
inline constexpr INT32 FILE_SYSTEM_ATTRIB_READONLY = 0x0001;
inline constexpr INT32 FILE_SYSTEM_ATTRIB_HIDDEN = 0x0002;
inline constexpr INT32 FILE_SYSTEM_ATTRIB_SYSTEM = 0x0004;
inline constexpr INT32 FILE_SYSTEM_ATTRIB_DIRECTORY = 0x0010;
inline constexpr INT32 FILE_SYSTEM_ATTRIB_ARCHIVE = 0x0020;
inline constexpr INT32 FILE_SYSTEM_ATTRIB_NORMAL = 0x0080;
inline constexpr INT32 FILE_SYSTEM_ATTRIB_TEMPORARY = 0x0100;
inline constexpr INT32 FILE_SYSTEM_ATTRIB_OFFLINE = 0x1000;

// IsFileNewerBy under the name some callers use: false when a is newer than
// b; with 0 seconds true when the times differ; else true when b is newer
// than a by at least that many seconds.
bool FileIsOlder(const char* zPathA, const char* zPathB, UINT32 uiSeconds);

// Renames a disk file or directory, replacing an existing destination file
// (the last step of writing a file through a temporary beside it).
bool FileRename(const char* zSource, const char* zDestination);

// Forces an open disk file's written data to the disk (fsync); false on
// failure or for a file inside a library.
bool FileFlush(FileHandle handle);
// Forces the directory entry of a file (after a rename into place) to the
// disk: syncs the directory that holds the game path.
bool FileSyncDirectory(const char* zPath);

// The cause of the last file operation that failed to create, write, flush,
// rename or copy a file or to make a directory, as the system words it ("No
// space left on device"); "" when none failed since ClearFileError. Platform
// operations print nothing themselves: their callers report it.
const char* GetFileErrorText();
void ClearFileError();
// Records the cause (an errno value; 0 counts as an input/output error).
void NoteFileError(int iError);

// The current size of the disk-file table (for tests of its growth).
UINT32 GetDiskFileTableCapacity();
