/*
 * Opens, reads, writes, searches and manages files named by game paths, on disk first and, for
 * reading, in the libraries after that. The library index inside a handle picks the route: the
 * disk index leads to a slot of the disk-file table, and other indexes go to the library calls.
 * Paths pass through the path resolver, whose cached directory listings must be told of names
 * created or removed here. Opening for writing, writing, flushing, renaming, copying and deleting
 * ask the fault layer first. The table, the search slots and the last noted error are static state
 * shared by all callers.
 */
#include "platform/FileManager.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/FileFaults.h"
#include "platform/FullTransfer.h"
#include "platform/Library.h"
#include "platform/PathResolver.h"

namespace
{
constexpr UINT32 DISK_TABLE_GROWTH = 20;
// A slot number has to fit into the slot bits of a handle, so the mask sets the largest table.
constexpr UINT32 MAX_DISK_TABLE_SIZE = FILE_HANDLE_SLOT_MASK + 1;
// 100 ns units between 1601-01-01 and 1970-01-01.
constexpr UINT64 FILE_TIME_UNIX_EPOCH = 116444736000000000ull;
constexpr UINT64 FILE_TIME_UNITS_PER_SECOND = 10000000ull;
constexpr size_t PATH_VARIABLE_BUFFER = 520;

// Files opened for reading only read ahead in blocks of this size, so that
// the many small reads of a record reader cost a copy instead of a system
// call each; larger reads go straight to the file.
constexpr UINT32 READ_AHEAD_SIZE = 64u << 10;

// One slot of the disk-file table. A default-built value is a free slot, and closing a file puts
// the slot back to it.
struct DiskFile
{
    FileHandle handle = 0; // 0 = free
    int fd = -1;
    bool fDeleteOnClose = false;
    // Filled only for files deleted on close, which need their path again at that point.
    std::string hostPath;
    // Read ahead (files opened for reading only): the descriptor stands at
    // llDescriptorAt, the bytes before it from uiAheadAt to uiAheadEnd of
    // the block are the file's next ones, so the game's position is
    // llDescriptorAt - (uiAheadEnd - uiAheadAt).
    bool fReadAhead = false;
    INT64 llDescriptorAt = 0;
    std::vector<UINT8> ahead;
    UINT32 uiAheadAt = 0;
    UINT32 uiAheadEnd = 0;

    // With the descriptor at 65536 and 100 bytes taken from a full block, this gives 65536 -
    // (65536 - 100) = 100.
    INT64 Position() const { return llDescriptorAt - INT64(uiAheadEnd - uiAheadAt); }
    // Afterwards Position() equals llDescriptorAt. Unread bytes are given up, so this belongs only
    // where none are left or the descriptor has just been moved.
    void DropAhead() { uiAheadAt = uiAheadEnd = 0; }
};

// A search in progress. The matching names are gathered and sorted when it starts, and next walks
// through them, so files created later do not appear.
struct SearchSlot
{
    bool fBusy = false;
    std::string directory;
    std::vector<std::string> names;
    size_t next = 0;
};

std::vector<DiskFile> s_diskFiles;
UINT32 s_uiOpenDiskFiles = 0;
bool s_fDiskTableUp = false;
SearchSlot s_searchSlots[FILE_FIND_SLOTS];

enum class CreationMode
{
    CreateNew,
    CreateAlways,
    OpenExisting,
    OpenAlways,
    TruncateExisting,
};

// For a file not found on disk; the bits are tested in this order.
CreationMode SelectCreationMode(UINT32 uiFlags)
{
    if (uiFlags & FILE_CREATE_NEW)
        return CreationMode::CreateNew;
    if (uiFlags & FILE_CREATE_ALWAYS)
        return CreationMode::CreateAlways;
    // Reading alone implies that the file must exist. Read and write together, with no creation
    // bit, fall through to OpenAlways at the end.
    if ((uiFlags & FILE_OPEN_EXISTING) ||
        (uiFlags & (FILE_ACCESS_READ | FILE_ACCESS_WRITE)) == FILE_ACCESS_READ)
        return CreationMode::OpenExisting;
    if (uiFlags & FILE_OPEN_ALWAYS)
        return CreationMode::OpenAlways;
    if (uiFlags & FILE_TRUNCATE_EXISTING)
        return CreationMode::TruncateExisting;
    return CreationMode::OpenAlways;
}

// With neither access bit set the file is opened for reading.
int AccessMode(UINT32 uiFlags)
{
    bool fRead = uiFlags & FILE_ACCESS_READ;
    bool fWrite = uiFlags & FILE_ACCESS_WRITE;
    if (fRead && fWrite)
        return O_RDWR;
    return fWrite ? O_WRONLY : O_RDONLY;
}

// An existing file is emptied only when the caller asked for a new or
// replaced file; otherwise its bytes stay and writing overwrites them.
bool TruncatesExistingFile(UINT32 uiFlags)
{
    // POSIX leaves O_TRUNC on a read-only open undefined, so creation bits without write access do
    // not empty a file.
    if (!(uiFlags & FILE_ACCESS_WRITE))
        return false;
    CreationMode mode = SelectCreationMode(uiFlags);
    return mode == CreationMode::CreateAlways || mode == CreationMode::TruncateExisting;
}

// The parent of "/x/y" is "/x", that of "/x" is "/", and a bare name lies in ".".
std::string ParentOf(const std::string& hostPath)
{
    size_t slash = hostPath.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : hostPath.substr(0, slash);
}

void EnsureDiskFileTable()
{
    if (!s_fDiskTableUp)
        CreateDiskFileTable();
}

// Gives null for a library handle, slot 0, a slot beyond the table or a free slot, so callers need
// only the null check. The pointer goes into the vector and is good only until the table grows or
// is destroyed.
DiskFile* OpenDiskFile(FileHandle handle)
{
    UINT32 uiLibrary, uiSlot;
    SplitFileHandle(handle, &uiLibrary, &uiSlot);
    if (uiLibrary != DISK_FILE_LIBRARY_INDEX || uiSlot == 0 || uiSlot >= s_diskFiles.size())
        return nullptr;
    DiskFile* pFile = &s_diskFiles[uiSlot];
    return pFile->handle == handle ? pFile : nullptr;
}

// Looks at the library index alone and is therefore true for a disk handle already closed;
// FileClose relies on this to keep such handles away from the library calls.
bool IsDiskHandle(FileHandle handle)
{
    return (handle >> FILE_HANDLE_SLOT_BITS) == DISK_FILE_LIBRARY_INDEX;
}

// Enters an open descriptor into the disk-file table; 0 (and the descriptor
// closed) when the table cannot take it.
FileHandle EnterDiskFile(int fd, const std::string& hostPath, bool fDeleteOnClose,
                         bool fReadOnly = false)
{
    EnsureDiskFileTable();
    // Slot 0 is not given out, so a table of 20 holds 19 files. With 19 open, 19 + 1 >= 20 holds
    // and the next open grows it to 40.
    if (s_uiOpenDiskFiles + 1 >= s_diskFiles.size())
    {
        size_t newSize = s_diskFiles.size() + DISK_TABLE_GROWTH;
        if (newSize > MAX_DISK_TABLE_SIZE)
        {
            close(fd);
            return 0;
        }
        s_diskFiles.resize(newSize);
    }
    for (UINT32 uiSlot = 1; uiSlot < s_diskFiles.size(); ++uiSlot)
    {
        DiskFile& file = s_diskFiles[uiSlot];
        if (file.handle != 0)
            continue;
        // The number is made from the library index and the slot alone, so a handle must not be
        // used after closing: the next file in the slot gets the same one.
        file.handle = MakeFileHandle(DISK_FILE_LIBRARY_INDEX, uiSlot);
        file.fd = fd;
        file.fDeleteOnClose = fDeleteOnClose;
        file.hostPath = fDeleteOnClose ? hostPath : std::string();
        // Only read-only files read ahead. FileWrite writes where the descriptor stands, which in
        // a file read ahead lies beyond the game's position.
        file.fReadAhead = fReadOnly;
        ++s_uiOpenDiskFiles;
        return file.handle;
    }
    close(fd);
    return 0;
}

// Expects a slot in use, since the open count goes down unconditionally. The resolver is told of
// the removal only when unlink succeeded.
void CloseDiskFile(DiskFile* pFile)
{
    close(pFile->fd);
    if (pFile->fDeleteOnClose && unlink(pFile->hostPath.c_str()) == 0)
        NoteHostPathRemoved(pFile->hostPath);
    *pFile = DiskFile{};
    --s_uiOpenDiskFiles;
}

// Resolves and opens, at most twice. A result of -1 with kind File means that open itself failed
// and errno holds the cause; any other kind means there was no file to open. ENOENT for a path
// just resolved shows a stale listing, so the parent's listing is dropped and the path resolved
// afresh. A second ENOENT ends as Missing, which lets FileOpen go on to the libraries or to
// creation.
int OpenWithRetry(const char* zPath, std::string* pHostPath, int iOpenFlags, GamePathKind* pKind)
{
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        *pKind = ResolveExistingGamePath(zPath, pHostPath);
        if (*pKind != GamePathKind::File)
            return -1;
        int fd = open(pHostPath->c_str(), iOpenFlags | O_CLOEXEC);
        if (fd >= 0 || errno != ENOENT)
            return fd;
        // The cached listing named a file that has gone since.
        ForgetHostDirectory(ParentOf(*pHostPath));
    }
    *pKind = GamePathKind::Missing;
    return -1;
}

// Counts 100 ns units since 1601: one second and 500 ns after the Unix epoch add 10000000 + 5 to
// the epoch constant. Seconds before 1970 are negative, and the unsigned sum wraps back to the
// right value.
UINT64 ToFileTime(const struct statx_timestamp& ts)
{
    return FILE_TIME_UNIX_EPOCH + static_cast<UINT64>(ts.tv_sec) * FILE_TIME_UNITS_PER_SECOND +
           ts.tv_nsec / 100;
}

UINT64 ToFileTime(const timespec& ts)
{
    return FILE_TIME_UNIX_EPOCH + static_cast<UINT64>(ts.tv_sec) * FILE_TIME_UNITS_PER_SECOND +
           static_cast<UINT64>(ts.tv_nsec) / 100;
}

// Adds the zone offset in force at that moment, not today's. One hour east adds 3600 * 10000000
// units; an offset to the west is negative and wraps into a subtraction. If the local time cannot
// be found, the UTC value is returned.
UINT64 ToLocalFileTime(INT64 llUnixSeconds, UINT64 ullUtc)
{
    time_t seconds = static_cast<time_t>(llUnixSeconds);
    tm local{};
    if (localtime_r(&seconds, &local) == nullptr)
        return ullUtc;
    return ullUtc + static_cast<UINT64>(static_cast<INT64>(local.tm_gmtoff) *
                                        static_cast<INT64>(FILE_TIME_UNITS_PER_SECOND));
}

// A file of 4 GB or more is reported as 0xFFFFFFFF instead of wrapping to a small size.
UINT32 ClampSize(UINT64 ullSize)
{
    return ullSize > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<UINT32>(ullSize);
}

// Only the last part of the path counts: "/x/.cfg" is hidden, "/.x/cfg" is not.
bool IsHiddenName(const std::string& hostPath)
{
    size_t slash = hostPath.find_last_of('/');
    const char* zName = hostPath.c_str() + (slash == std::string::npos ? 0 : slash + 1);
    return zName[0] == '.';
}

// Read-only means that the owner's write bit is missing, whoever runs the program. The normal
// attribute is given only when no other bit applies.
UINT32 FindAttributes(const struct stat& st, bool fHidden)
{
    UINT32 uiBits = 0;
    if (S_ISDIR(st.st_mode))
        uiBits |= FILE_ATTRIB_DIRECTORY;
    if (!(st.st_mode & S_IWUSR))
        uiBits |= FILE_ATTRIB_READONLY;
    if (fHidden)
        uiBits |= FILE_ATTRIB_HIDDEN;
    return uiBits != 0 ? uiBits : FILE_ATTRIB_NORMAL;
}

// Moves next on before examining the name, so a name that cannot be examined is passed over once
// and not tried again. It leaves uiSearchSlot alone, because FileFindNext needs the value that
// FileFindFirst stored there.
bool FillFindRecord(SearchSlot* pSlot, FileFindRecord* pRecord)
{
    while (pSlot->next < pSlot->names.size())
    {
        const std::string& name = pSlot->names[pSlot->next++];
        std::string hostPath = pSlot->directory + "/" + name;
        struct stat st
        {
        };
        if (stat(hostPath.c_str(), &st) != 0)
            continue; // gone since the search began
        // A name longer than the record's buffer is cut, and the result is still terminated.
        std::snprintf(pRecord->zName, sizeof(pRecord->zName), "%s", name.c_str());
        pRecord->uiSize = S_ISDIR(st.st_mode) ? 0 : ClampSize(static_cast<UINT64>(st.st_size));
        pRecord->uiAttributes = FindAttributes(st, name[0] == '.');
        return true;
    }
    return false;
}

// Names that differ only in case fall back to byte order, so "A" and "a" have a fixed order from
// one search to the next.
bool LessNoCase(const std::string& a, const std::string& b)
{
    int iOrder = strcasecmp(a.c_str(), b.c_str());
    return iOrder != 0 ? iOrder < 0 : a < b;
}

// The host path and status of a game path that names an existing file or
// directory; false when it names neither or cannot be examined.
bool StatExistingGamePath(const char* zPath, std::string* pHostPath, struct stat* pStat)
{
    GamePathKind kind = ResolveExistingGamePath(zPath, pHostPath);
    return (kind == GamePathKind::File || kind == GamePathKind::Directory) &&
           stat(pHostPath->c_str(), pStat) == 0;
}

bool LastWriteTime(const char* zPath, UINT64* pullTime)
{
    std::string hostPath;
    struct stat st
    {
    };
    if (!StatExistingGamePath(zPath, &hostPath, &st))
        return false;
    *pullTime = ToFileTime(st.st_mtim);
    return true;
}

bool WriteAll(int fd, const UINT8* p, size_t count)
{
    return TransferFully(count, [&](size_t done, size_t left)
                         { return write(fd, p + done, left); }) == count;
}

enum class KernelCopy
{
    Done,
    Unsupported, // nothing copied: copy through a buffer instead
    Failed,
};

// Copies the whole of in to out inside the kernel (no trip through user
// space) where the file systems allow it.
KernelCopy CopyInKernel(int in, int out, off_t size)
{
    off_t copied = 0;
    while (copied < size)
    {
        // Null offsets make the call use and advance both file positions, so the loop needs to
        // track only the bytes left. An empty source skips the loop and counts as done.
        const ssize_t moved =
            copy_file_range(in, nullptr, out, nullptr, static_cast<size_t>(size - copied), 0);
        if (moved < 0 && errno == EINTR)
            continue;
        // Falling back is offered only before the first byte has moved, while both descriptors
        // still stand at the start for CopyThroughBuffer.
        if (moved < 0 && copied == 0 &&
            (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
            return KernelCopy::Unsupported;
        // Zero bytes moved before the size is reached means that the source ended early, and a
        // shortened copy must not pass as complete.
        if (moved <= 0)
            return KernelCopy::Failed;
        copied += moved;
    }
    return KernelCopy::Done;
}

// Reads until the source reports its end and does not rely on the size taken earlier.
bool CopyThroughBuffer(int in, int out)
{
    std::vector<UINT8> buffer(1 << 16);
    for (;;)
    {
        ssize_t got = read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (!WriteAll(out, buffer.data(), static_cast<size_t>(got)))
            return false;
    }
}

// Copies into a temporary file beside the destination and renames it over,
// so a failed copy never leaves a half-written destination.
bool CopyHostFile(const std::string& source, const std::string& destination)
{
    int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st
    {
    };
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode))
    {
        close(in);
        return false;
    }
    // The temporary file lies in the destination's directory because rename can replace a file in
    // one step only within a file system.
    std::string temporary = destination + ".XXXXXX";
    // The X characters are overwritten in place, so from here on temporary holds the real name for
    // rename and unlink.
    int out = mkostemp(temporary.data(), O_CLOEXEC);
    if (out < 0)
    {
        close(in);
        return false;
    }
    const KernelCopy kernel = CopyInKernel(in, out, st.st_size);
    bool fOk = kernel == KernelCopy::Done ||
               (kernel == KernelCopy::Unsupported && CopyThroughBuffer(in, out));
    // A copy keeps the source's permissions and last-write time.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    // The mode is set explicitly because mkostemp creates the file for its owner only. The times
    // come after the data, since writing would change the last-write time again.
    fOk = fOk && fchmod(out, st.st_mode & 07777) == 0 && futimens(out, times) == 0;
    // close comes first in the expression so that it runs after a failure too, and an error it
    // reports spoils the copy.
    fOk = close(out) == 0 && fOk;
    close(in);
    if (fOk && rename(temporary.c_str(), destination.c_str()) == 0)
        return true;
    unlink(temporary.c_str());
    return false;
}
} // namespace

// A second call keeps the table and its open files as they are.
bool CreateDiskFileTable()
{
    if (s_fDiskTableUp)
        return true;
    s_diskFiles.assign(DISK_TABLE_GROWTH, DiskFile{});
    s_uiOpenDiskFiles = 0;
    s_fDiskTableUp = true;
    return true;
}

// Files still open are closed here, and those marked for deletion on close are deleted. Searches
// end as well. The next disk open or search brings up a fresh table through EnsureDiskFileTable.
void DestroyDiskFileTable()
{
    for (DiskFile& file : s_diskFiles)
    {
        if (file.handle != 0)
            CloseDiskFile(&file);
    }
    s_diskFiles.clear();
    s_diskFiles.shrink_to_fit();
    s_uiOpenDiskFiles = 0;
    s_fDiskTableUp = false;
    for (SearchSlot& slot : s_searchSlots)
        slot = SearchSlot{};
}

UINT32 GetDiskFileTableCapacity()
{
    return static_cast<UINT32>(s_diskFiles.size());
}

bool FileExistsOnDisk(const char* zPath)
{
    return LookupGamePath(zPath) == GamePathKind::File;
}

// A refused path is not offered to the library. A directory of that name on disk does not hide a
// library file.
bool FileExists(const char* zPath)
{
    GamePathKind kind = LookupGamePath(zPath);
    if (kind == GamePathKind::File)
        return true;
    return kind != GamePathKind::Refused && IsLibraryDatabaseUp() && FileExistsInLibrary(zPath);
}

// Works in three steps: an existing disk file, then the library for read-only access, then
// creation on disk. The result is 0 when no step yields a file.
FileHandle FileOpen(const char* zPath, UINT32 uiFlags, bool fDeleteOnClose)
{
    if ((uiFlags & FILE_ACCESS_WRITE) != 0 && !FileOperationAllowed(FileOperation::Create, zPath))
        return 0;
    std::string hostPath;
    GamePathKind kind = GamePathKind::Missing;
    int iExistingFlags = AccessMode(uiFlags) | (TruncatesExistingFile(uiFlags) ? O_TRUNC : 0);
    int fd = OpenWithRetry(zPath, &hostPath, iExistingFlags, &kind);
    if (kind == GamePathKind::Refused)
        return 0;
    // Once a disk file is found the search ends here, even if it cannot be opened; a library file
    // of the same name does not take its place.
    if (kind == GamePathKind::File)
    {
        if (fd < 0 && (uiFlags & FILE_ACCESS_WRITE) != 0)
            NoteFileError(errno);
        return fd >= 0 ? EnterDiskFile(fd, hostPath, fDeleteOnClose,
                                       (uiFlags & FILE_ACCESS_WRITE) == 0)
                       : 0;
    }

    if (IsLibraryDatabaseUp())
    {
        // While the libraries are up, deletion on close works only for files that already exist on
        // disk.
        if (fDeleteOnClose)
            return 0;
        // Write access goes on to creation, so a library file is never opened for writing. The new
        // disk file starts without the library's bytes and is found before the library file from
        // then on.
        if (!(uiFlags & FILE_ACCESS_WRITE))
            return OpenFileInLibrary(zPath);
    }

    int iCreateFlags = 0;
    switch (SelectCreationMode(uiFlags))
    {
    case CreationMode::CreateNew:
        // O_EXCL makes the open fail if the file has appeared since the lookup above.
        iCreateFlags = O_CREAT | O_EXCL;
        break;
    case CreationMode::CreateAlways:
        iCreateFlags = O_CREAT | O_TRUNC;
        break;
    case CreationMode::OpenAlways:
        iCreateFlags = O_CREAT;
        break;
    case CreationMode::OpenExisting:
    case CreationMode::TruncateExisting:
        return 0; // nothing exists to open
    }
    if (!ResolveGamePathForCreate(zPath, &hostPath))
        return 0;
    fd = open(hostPath.c_str(), AccessMode(uiFlags) | iCreateFlags | O_CLOEXEC, 0666);
    if (fd < 0)
    {
        NoteFileError(errno);
        return 0;
    }
    // Without this the cached listing would not know the new file, and a later lookup could miss
    // it.
    NoteHostPathCreated(hostPath, false);
    return EnterDiskFile(fd, hostPath, fDeleteOnClose);
}

// Closing a handle that is not open does nothing.
void FileClose(FileHandle handle)
{
    if (IsDiskHandle(handle))
    {
        if (DiskFile* pFile = OpenDiskFile(handle))
            CloseDiskFile(pFile);
        return;
    }
    if (!IsLibraryFileOpen(handle))
        return;
    UINT32 uiLibrary, uiSlot;
    SplitFileHandle(handle, &uiLibrary, &uiSlot);
    CloseFileInLibrary(static_cast<INT32>(uiLibrary), uiSlot);
}

namespace
{
// Moves llDescriptorAt along with the descriptor. The field has meaning only for files that read
// ahead, since FileSeek does not maintain it for others.
UINT32 ReadDirect(DiskFile& file, UINT8* p, UINT32 uiCount)
{
    const UINT32 uiRead = TransferFully(uiCount, [&](UINT32 uiDone, UINT32 uiLeft)
                                        { return read(file.fd, p + uiDone, uiLeft); });
    file.llDescriptorAt += uiRead;
    return uiRead;
}

// What is read ahead first, then blocks read ahead again, or the rest
// straight from the file when it fills a block or more.
UINT32 ReadThroughAhead(DiskFile& file, UINT8* p, UINT32 uiCount)
{
    // With 100 bytes left in the block, a request for 1000 copies those 100, refills the block and
    // copies 900 from it. A request for 70000 copies 100 and reads the other 69900 directly,
    // because they exceed the block of 65536.
    UINT32 uiDone = 0;
    while (uiDone < uiCount)
    {
        if (file.uiAheadAt < file.uiAheadEnd)
        {
            const UINT32 uiTake = std::min(uiCount - uiDone, file.uiAheadEnd - file.uiAheadAt);
            std::memcpy(p + uiDone, file.ahead.data() + file.uiAheadAt, uiTake);
            file.uiAheadAt += uiTake;
            uiDone += uiTake;
            continue;
        }
        if (uiCount - uiDone >= READ_AHEAD_SIZE)
        {
            // What was read ahead no longer ends where the descriptor stands.
            file.DropAhead();
            return uiDone + ReadDirect(file, p + uiDone, uiCount - uiDone);
        }
        // The block is allocated at the first small read, so a file read only in large pieces
        // never needs one.
        file.ahead.resize(READ_AHEAD_SIZE);
        ssize_t got;
        do
            got = read(file.fd, file.ahead.data(), READ_AHEAD_SIZE);
        while (got < 0 && errno == EINTR);
        // At the end of the file or on an error the count so far is returned, and the position
        // still matches what was delivered.
        if (got <= 0)
            break;
        file.llDescriptorAt += got;
        file.uiAheadAt = 0;
        file.uiAheadEnd = UINT32(got);
    }
    return uiDone;
}
} // namespace

// True only when every requested byte arrived. A read that reaches the end of a disk file returns
// false but still reports the bytes it got.
bool FileRead(FileHandle handle, void* pBuffer, UINT32 uiCount, UINT32* puiBytesRead)
{
    UINT32 uiLibrary, uiSlot;
    SplitFileHandle(handle, &uiLibrary, &uiSlot);
    if (uiLibrary != DISK_FILE_LIBRARY_INDEX)
    {
        if (!IsLibraryFileOpen(handle))
            return false;
        return ReadFileInLibrary(static_cast<INT32>(uiLibrary), uiSlot, pBuffer, uiCount,
                                 puiBytesRead);
    }
    DiskFile* pFile = OpenDiskFile(handle);
    if (pFile == nullptr || (pBuffer == nullptr && uiCount > 0))
        return false;
    auto* p = static_cast<UINT8*>(pBuffer);
    const UINT32 uiRead =
        pFile->fReadAhead ? ReadThroughAhead(*pFile, p, uiCount) : ReadDirect(*pFile, p, uiCount);
    if (puiBytesRead)
        *puiBytesRead = uiRead;
    return uiRead == uiCount;
}

// Works on disk files only: a library handle finds no DiskFile and fails with a count of 0.
bool FileWrite(FileHandle handle, const void* pBuffer, UINT32 uiCount, UINT32* puiBytesWritten)
{
    DiskFile* pFile = OpenDiskFile(handle);
    if (pFile == nullptr || (pBuffer == nullptr && uiCount > 0))
    {
        if (puiBytesWritten)
            *puiBytesWritten = 0;
        return false;
    }
    if (!FileOperationAllowed(FileOperation::Write, ""))
    {
        if (puiBytesWritten)
            *puiBytesWritten = 0;
        return false;
    }
    const auto* p = static_cast<const UINT8*>(pBuffer);
    // Cleared so that a value left by an earlier call is not taken for the cause of a short write.
    errno = 0;
    UINT32 uiWritten = TransferFully(uiCount, [&](UINT32 uiDone, UINT32 uiLeft)
                                     { return write(pFile->fd, p + uiDone, uiLeft); });
    if (puiBytesWritten)
        *puiBytesWritten = uiWritten;
    // A write that moves nothing and names no cause has found no room.
    if (uiWritten != uiCount)
        NoteFileError(errno != 0 ? errno : ENOSPC);
    return uiWritten == uiCount;
}

bool FileSeek(FileHandle handle, INT32 iDistance, UINT32 uiMethod)
{
    UINT32 uiLibrary, uiSlot;
    SplitFileHandle(handle, &uiLibrary, &uiSlot);
    if (uiLibrary != DISK_FILE_LIBRARY_INDEX)
    {
        if (!IsLibraryFileOpen(handle))
            return false;
        SeekFileInLibrary(static_cast<INT32>(uiLibrary), uiSlot, iDistance, uiMethod);
        return true;
    }
    DiskFile* pFile = OpenDiskFile(handle);
    if (pFile == nullptr)
        return false;
    off_t distance = iDistance;
    // Any method other than start or end moves from the current position.
    int whence = SEEK_CUR;
    if (uiMethod == FILE_SEEK_FROM_START)
        whence = SEEK_SET;
    else if (uiMethod == FILE_SEEK_FROM_END)
    {
        whence = SEEK_END;
        // From the end the distance counts backwards whatever its sign: in a file of 100 bytes,
        // both 10 and -10 lead to position 90.
        if (distance > 0)
            distance = -distance;
    }
    if (!pFile->fReadAhead)
        return lseek(pFile->fd, distance, whence) >= 0;
    if (whence != SEEK_END)
    {
        // A relative move counts from the game's position. The descriptor is usually further on,
        // so handing SEEK_CUR to lseek would land too far; the move is turned into an absolute
        // one.
        const INT64 llTarget = whence == SEEK_SET ? INT64(distance) : pFile->Position() + distance;
        // A move within what was read ahead needs no system call.
        const INT64 llAheadFrom = pFile->llDescriptorAt - INT64(pFile->uiAheadEnd);
        // With a full block ending at 65536 the block starts at 0, and a target of 100 just sets
        // uiAheadAt to 100. A target equal to llDescriptorAt is allowed and leaves the block used
        // up.
        if (llTarget >= llAheadFrom && llTarget <= pFile->llDescriptorAt &&
            pFile->uiAheadEnd > 0)
        {
            pFile->uiAheadAt = UINT32(llTarget - llAheadFrom);
            return true;
        }
        distance = off_t(llTarget);
        whence = SEEK_SET;
    }
    // The bookkeeping changes only after lseek has succeeded, so a failed move, such as one to
    // before the start, keeps the old position and the block.
    const off_t at = lseek(pFile->fd, distance, whence);
    if (at < 0)
        return false;
    pFile->llDescriptorAt = at;
    pFile->DropAhead();
    return true;
}

// A disk handle that is not open gives -1; an open file whose position cannot be read gives 0.
INT32 FileGetPos(FileHandle handle)
{
    UINT32 uiLibrary, uiSlot;
    SplitFileHandle(handle, &uiLibrary, &uiSlot);
    if (uiLibrary != DISK_FILE_LIBRARY_INDEX)
        return GetLibraryFilePosition(static_cast<INT32>(uiLibrary), uiSlot);
    DiskFile* pFile = OpenDiskFile(handle);
    if (pFile == nullptr)
        return -1;
    off_t position = pFile->fReadAhead ? off_t(pFile->Position()) : lseek(pFile->fd, 0, SEEK_CUR);
    return position < 0 ? 0 : static_cast<INT32>(position);
}

// For disk files 0 can mean an empty file as well as a handle that is not open.
UINT32 FileGetSize(FileHandle handle)
{
    UINT32 uiLibrary, uiSlot;
    SplitFileHandle(handle, &uiLibrary, &uiSlot);
    if (uiLibrary != DISK_FILE_LIBRARY_INDEX)
        return GetLibraryFileLength(static_cast<INT32>(uiLibrary), uiSlot);
    DiskFile* pFile = OpenDiskFile(handle);
    struct stat st
    {
    };
    if (pFile == nullptr || fstat(pFile->fd, &st) != 0)
        return 0;
    return ClampSize(static_cast<UINT64>(st.st_size));
}

bool FileAtEnd(FileHandle handle)
{
    UINT32 uiLibrary, uiSlot;
    SplitFileHandle(handle, &uiLibrary, &uiSlot);
    // A handle that names no open file counts as at its end, so that a
    // read-until-end loop over it stops.
    if (uiLibrary != DISK_FILE_LIBRARY_INDEX)
    {
        INT32 iPosition = GetLibraryFilePosition(static_cast<INT32>(uiLibrary), uiSlot);
        if (iPosition < 0 && !IsLibraryFileOpen(handle))
            return true;
        return static_cast<UINT32>(iPosition) >=
               GetLibraryFileLength(static_cast<INT32>(uiLibrary), uiSlot);
    }
    DiskFile* pFile = OpenDiskFile(handle);
    if (pFile == nullptr)
        return true;
    if (pFile->fReadAhead)
    {
        struct stat st
        {
        };
        // Unread bytes in the block prove that the end is not reached, so the file's size is asked
        // for only when the block is used up.
        return pFile->uiAheadAt == pFile->uiAheadEnd &&
               (fstat(pFile->fd, &st) != 0 || pFile->Position() >= INT64(st.st_size));
    }
    // The end is found by moving there, so the old position has to be restored or the next read or
    // write would start at the end.
    off_t current = lseek(pFile->fd, 0, SEEK_CUR);
    off_t end = lseek(pFile->fd, 0, SEEK_END);
    if (current >= 0)
        lseek(pFile->fd, current, SEEK_SET);
    return current < 0 || end < 0 || current >= end;
}

bool FileGetTimes(FileHandle handle, FileTime* pCreation, FileTime* pLastAccess,
                  FileTime* pLastWrite)
{
    // Cleared first, so a time that is not known, or a failed call, reads as 0.
    for (FileTime* pTime : {pCreation, pLastAccess, pLastWrite})
    {
        if (pTime)
            pTime->ullTime = 0;
    }
    UINT32 uiLibrary, uiSlot;
    SplitFileHandle(handle, &uiLibrary, &uiSlot);
    if (uiLibrary != DISK_FILE_LIBRARY_INDEX)
    {
        // A library keeps one time per file, which is given as the last write; the other two stay
        // 0.
        FileTime stored{};
        if (!IsLibraryFileOpen(handle) ||
            !GetLibraryFileTime(static_cast<INT32>(uiLibrary), uiSlot, &stored))
            return false;
        if (pLastWrite)
            *pLastWrite = stored;
        return true;
    }
    DiskFile* pFile = OpenDiskFile(handle);
    struct statx sx
    {
    };
    if (pFile == nullptr ||
        statx(pFile->fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return false;
    // Files without a birth time report their last status change instead.
    const struct statx_timestamp& created =
        (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime;
    // Times of disk files are handed out in local time, unlike the UTC values that IsFileNewerBy
    // compares.
    if (pCreation)
        pCreation->ullTime = ToLocalFileTime(created.tv_sec, ToFileTime(created));
    if (pLastAccess)
        pLastAccess->ullTime = ToLocalFileTime(sx.stx_atime.tv_sec, ToFileTime(sx.stx_atime));
    if (pLastWrite)
        pLastWrite->ullTime = ToLocalFileTime(sx.stx_mtime.tv_sec, ToFileTime(sx.stx_mtime));
    return true;
}

INT32 CompareFileTimes(const FileTime* pFirst, const FileTime* pSecond)
{
    if (pFirst->ullTime < pSecond->ullTime)
        return -1;
    return pFirst->ullTime > pSecond->ullTime ? 1 : 0;
}

// True when the second file was written at least uiSeconds after the first. Whole seconds count: a
// gap of 2.9 seconds passes for 2 but not for 3. With 0, any later time is enough. If either file
// cannot be examined the answer is false.
bool IsFileNewerBy(const char* zOlderPath, const char* zNewerPath, UINT32 uiSeconds)
{
    UINT64 ullFirst = 0, ullSecond = 0;
    if (!LastWriteTime(zOlderPath, &ullFirst) || !LastWriteTime(zNewerPath, &ullSecond))
        return false;
    // Must come before the subtraction below, which is unsigned and would wrap to a huge gap.
    if (ullFirst > ullSecond)
        return false;
    if (uiSeconds == 0)
        return ullFirst != ullSecond;
    return (ullSecond - ullFirst) / FILE_TIME_UNITS_PER_SECOND >= uiSeconds;
}

bool FileIsOlder(const char* zPathA, const char* zPathB, UINT32 uiSeconds)
{
    return IsFileNewerBy(zPathA, zPathB, uiSeconds);
}

// Makes the same tests as FindAttributes but answers in the FILE_SYSTEM_ATTRIB set of bits, so the
// two results should not be mixed. A path that names nothing gives -1.
INT32 FileGetAttributes(const char* zPath)
{
    std::string hostPath;
    struct stat st
    {
    };
    if (!StatExistingGamePath(zPath, &hostPath, &st))
        return -1;
    INT32 iBits = 0;
    if (!(st.st_mode & S_IWUSR))
        iBits |= FILE_SYSTEM_ATTRIB_READONLY;
    if (IsHiddenName(hostPath))
        iBits |= FILE_SYSTEM_ATTRIB_HIDDEN;
    if (S_ISDIR(st.st_mode))
        iBits |= FILE_SYSTEM_ATTRIB_DIRECTORY;
    return iBits != 0 ? iBits : FILE_SYSTEM_ATTRIB_NORMAL;
}

// Only gives the owner write permission back; the other mode bits stay, and a hidden file stays
// hidden because that comes from its name.
bool FileClearAttributes(const char* zPath)
{
    std::string hostPath;
    struct stat st
    {
    };
    if (!StatExistingGamePath(zPath, &hostPath, &st))
        return false;
    if (chmod(hostPath.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0)
        return true;
    NoteFileError(errno);
    return false;
}

// Removes files only; a directory is refused.
bool FileDelete(const char* zPath)
{
    if (!FileOperationAllowed(FileOperation::Delete, zPath))
        return false;
    std::string hostPath;
    if (ResolveExistingGamePath(zPath, &hostPath) != GamePathKind::File)
        return false;
    if (unlink(hostPath.c_str()) != 0)
    {
        // The listing named a file that is already gone, so it is dropped and read again at the
        // next lookup.
        if (errno == ENOENT)
            ForgetHostDirectory(ParentOf(hostPath));
        return false;
    }
    NoteHostPathRemoved(hostPath);
    return true;
}

bool FileCopy(const char* zSource, const char* zDestination, bool fFailIfExists)
{
    if (!FileOperationAllowed(FileOperation::Copy, zSource))
        return false;
    std::string source, destination;
    if (ResolveExistingGamePath(zSource, &source) != GamePathKind::File)
        return false;
    GamePathKind destinationKind = LookupGamePath(zDestination);
    // An existing directory is refused as destination even when replacing is allowed.
    if (destinationKind == GamePathKind::Refused || destinationKind == GamePathKind::Directory ||
        (fFailIfExists && destinationKind == GamePathKind::File))
        return false;
    // Two spellings of one file resolve to the same host path, and copying a file onto itself is
    // refused.
    if (!ResolveGamePathForCreate(zDestination, &destination) || source == destination)
        return false;
    // Cleared so that an older error is not recorded; if the copy fails without setting a cause,
    // NoteFileError turns the 0 into EIO.
    errno = 0;
    if (!CopyHostFile(source, destination))
    {
        NoteFileError(errno);
        return false;
    }
    NoteHostPathCreated(destination, false);
    return true;
}

bool FileRename(const char* zSource, const char* zDestination)
{
    if (!FileOperationAllowed(FileOperation::Rename, zSource))
        return false;
    std::string source, destination;
    GamePathKind kind = ResolveExistingGamePath(zSource, &source);
    if (kind != GamePathKind::File && kind != GamePathKind::Directory)
        return false;
    if (!ResolveGamePathForCreate(zDestination, &destination))
        return false;
    // Both names already mean the same host file, so there is nothing to do and this counts as
    // success.
    if (source == destination)
        return true;
    if (rename(source.c_str(), destination.c_str()) != 0)
    {
        NoteFileError(errno);
        return false;
    }
    // Both removals come before the creation note, because removing the destination afterwards
    // would take the new entry out again.
    NoteHostPathRemoved(source);
    NoteHostPathRemoved(destination); // a directory replaced keeps no stale listing
    NoteHostPathCreated(destination, kind == GamePathKind::Directory);
    return true;
}

// Waits until the system has passed the file's data to the device. FileWrite keeps no buffer of
// its own, so nothing else has to be emptied first.
bool FileFlush(FileHandle handle)
{
    DiskFile* pFile = OpenDiskFile(handle);
    if (pFile == nullptr || !FileOperationAllowed(FileOperation::Flush, ""))
        return false;
    if (fsync(pFile->fd) == 0)
        return true;
    NoteFileError(errno);
    return false;
}

// Syncs the directory that holds zPath, not the file itself. On Linux a new or renamed entry is
// sure to survive a crash only after this, so it belongs after FileFlush and FileRename.
bool FileSyncDirectory(const char* zPath)
{
    std::string hostPath;
    if (!ResolveGamePathForCreate(zPath, &hostPath))
        return false;
    const int fd = open(ParentOf(hostPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool fOk = fsync(fd) == 0;
    close(fd);
    return fOk;
}

bool IsDirectory(const char* zPath)
{
    return LookupGamePath(zPath) == GamePathKind::Directory;
}

// Creates one level only; a directory that already exists makes the call fail.
bool MakeFileManDirectory(const char* zPath)
{
    std::string hostPath;
    if (!ResolveGamePathForCreate(zPath, &hostPath))
        return false;
    if (mkdir(hostPath.c_str(), 0777) != 0)
    {
        NoteFileError(errno);
        return false;
    }
    NoteHostPathCreated(hostPath, true);
    return true;
}

namespace
{
// Holds the errno value of the latest noted failure, 0 for none. Success does not reset it, so a
// caller clears it before the steps it wants to judge.
int s_iFileError = 0;
} // namespace

const char* GetFileErrorText()
{
    // The text may lie in a buffer that a later strerror call overwrites, so it should be copied
    // if it is kept.
    return s_iFileError != 0 ? std::strerror(s_iFileError) : "";
}

void ClearFileError()
{
    s_iFileError = 0;
}

void NoteFileError(int iError)
{
    // 0 stands for no error here, so a failure without a known cause is stored as EIO.
    s_iFileError = iError != 0 ? iError : EIO;
}

// Fills the record with the first match in sorted order. After success the caller must end the
// search with FileFindClose, because the slot stays taken until then.
bool FileFindFirst(const char* zPattern, FileFindRecord* pRecord)
{
    if (zPattern == nullptr || pRecord == nullptr)
        return false;
    EnsureDiskFileTable();
    int iSlot = 0;
    while (iSlot < FILE_FIND_SLOTS && s_searchSlots[iSlot].fBusy)
        ++iSlot;
    // All slots are taken by searches not yet closed.
    if (iSlot == FILE_FIND_SLOTS)
        return false;

    std::string pattern = zPattern;
    size_t separator = pattern.find_last_of("\\/");
    std::string directoryPart = separator == std::string::npos ? "" : pattern.substr(0, separator);
    std::string namePattern =
        separator == std::string::npos ? pattern : pattern.substr(separator + 1);
    // In the DOS tradition "*.*" means every name, including those without a dot.
    if (namePattern == "*.*")
        namePattern = "*";
    std::string directory;
    if (namePattern.empty() ||
        ResolveExistingGamePath(directoryPart.c_str(), &directory) != GamePathKind::Directory)
        return false;

    // The search is built in a local slot and moved into the table only once a first record is
    // filled, so a failed search takes up no slot.
    SearchSlot slot;
    slot.directory = directory;
    DIR* pDir = opendir(directory.c_str());
    if (pDir == nullptr)
        return false;
    while (const dirent* pEntry = readdir(pDir))
    {
        std::string name = pEntry->d_name;
        if (name != "." && name != ".." && MatchFileNamePattern(namePattern.c_str(), name.c_str()))
            slot.names.push_back(std::move(name));
    }
    closedir(pDir);
    // readdir gives names in no fixed order; sorting makes the results repeatable.
    std::sort(slot.names.begin(), slot.names.end(), LessNoCase);
    if (!FillFindRecord(&slot, pRecord))
        return false;
    slot.fBusy = true;
    s_searchSlots[iSlot] = std::move(slot);
    pRecord->uiSearchSlot = static_cast<UINT32>(iSlot);
    return true;
}

// When the names run out this returns false but leaves the slot busy, so FileFindClose is still
// needed.
bool FileFindNext(FileFindRecord* pRecord)
{
    if (pRecord == nullptr || pRecord->uiSearchSlot >= FILE_FIND_SLOTS ||
        !s_searchSlots[pRecord->uiSearchSlot].fBusy)
        return false;
    return FillFindRecord(&s_searchSlots[pRecord->uiSearchSlot], pRecord);
}

// Close each search once: after that the slot can belong to another search, which a second close
// would end.
void FileFindClose(FileFindRecord* pRecord)
{
    if (pRecord == nullptr || pRecord->uiSearchSlot >= FILE_FIND_SLOTS)
        return;
    s_searchSlots[pRecord->uiSearchSlot] = SearchSlot{};
}

bool GetExecutableDirectory(char* zDestination, UINT32 uiCapacity)
{
    if (zDestination == nullptr || uiCapacity == 0)
        return false;
    char zProgram[PATH_MAX + 1];
    ssize_t length = readlink("/proc/self/exe", zProgram, PATH_MAX);
    // readlink does not terminate its text and cuts it silently, so a result that fills the whole
    // buffer is refused as possibly incomplete.
    if (length <= 0 || length >= PATH_MAX)
        return false;
    zProgram[length] = '\0';
    char* pLastSlash = std::strrchr(zProgram, '/');
    if (pLastSlash == nullptr)
        return false;
    size_t directoryLength = static_cast<size_t>(pLastSlash - zProgram);
    if (directoryLength == 0)
        directoryLength = 1; // the program sits in "/"
    // The terminator needs room too: "/usr/bin/game" gives "/usr/bin", which takes 9 bytes.
    if (directoryLength + 1 > uiCapacity)
        return false;
    std::memcpy(zDestination, zProgram, directoryLength);
    zDestination[directoryLength] = '\0';
    return true;
}

// Appends a subdirectory of the game directory to PATH for this process and the children it starts
// later. It goes last, so the entries already there are searched first.
bool AddDirectoryToPath(const char* zDirectoryName)
{
    if (zDirectoryName == nullptr || zDirectoryName[0] == '\0')
        return false;
    std::string directory = GameDirectoryHostPath();
    if (directory.size() >= PATH_VARIABLE_BUFFER)
        return false;
    if (directory.empty() || directory.back() != '/')
        directory += '/';
    directory += zDirectoryName;
    const char* zPath = std::getenv("PATH");
    if (zPath == nullptr || std::strlen(zPath) >= PATH_VARIABLE_BUFFER)
        return false;
    std::string value = std::string(zPath) + ":" + directory;
    // At most 519 characters fit beside the terminator: a PATH of 500 and the colon leave 18 for
    // the directory. If it is longer, PATH stays unchanged.
    if (value.size() > PATH_VARIABLE_BUFFER - 1)
        return false;
    return setenv("PATH", value.c_str(), 1) == 0;
}

// Gives the host path of an existing file or directory. The capacity includes the terminator, and
// a path that does not fit is refused rather than cut.
bool ResolveGamePath(const char* zPath, char* zHostPath, UINT32 uiCapacity)
{
    std::string hostPath;
    GamePathKind kind = ResolveExistingGamePath(zPath, &hostPath);
    if ((kind != GamePathKind::File && kind != GamePathKind::Directory) || zHostPath == nullptr ||
        hostPath.size() + 1 > uiCapacity)
        return false;
    std::memcpy(zHostPath, hostPath.c_str(), hostPath.size() + 1);
    return true;
}
