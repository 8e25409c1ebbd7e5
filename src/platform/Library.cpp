/*
 * Finds game files packed inside library archives and serves reads on them through small integer
 * handles. The database state is shared by all functions here: a fixed array of records, a
 * parallel list of rows, a count and an up flag. InitializeFileDatabase must run first;
 * SetDiscRoot followed by ReopenLibraries then lets the disc directory supply libraries, and
 * AddPatchLibraries appends overriding ones. A path goes through FindLibraryForPath to pick the
 * library and FindEntry to pick the entry, and OpenFileInLibrary ties that entry to a slot. Reads,
 * seeks and closes then name the library and slot, and check both on each call.
 */
#include "platform/Library.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/DebugOutput.h"
#include "platform/FullTransfer.h"
#include "platform/PathResolver.h"

namespace
{
// One library the database knows about. It owns its path text because patch paths are built in a
// local buffer that does not outlive the loop.
struct LibraryRow
{
    std::string path;
    bool fOpenAtStart;
    bool fRetryUnderDiscRoot;
};

struct FixedLibrary
{
    const char* zPath;
    bool fOpenAtStart;
    bool fRetryUnderDiscRoot;
};

// The position in this table is the library number, so the fixed libraries take 0 to 5 and patches
// start at 6.
const FixedLibrary FIXED_LIBRARIES[NUMBER_OF_FIXED_LIBRARIES] = {
    {"Data\\Data.dvl", true, true},
    {"Data\\Sound\\Sound.dvl", true, true},
    {"Data\\Sound\\Monsters\\MonsterSound.dvl", true, true},
    {"Data\\Music\\Music.dvl", true, true},
    {"Data\\Monsters\\Monsters.dvl", true, true},
    {"Levels\\Levels.dvl", true, true},
};

// Row i describes record i. AddPatchLibraries keeps the two in step by removing a row again when
// its library fails to open.
std::vector<LibraryRow> s_rows;
// Null means the database is not initialized. The array is made once at MAX_LIBRARIES size, so
// adding patches never moves a record and pointers to records stay valid until shutdown.
std::unique_ptr<LibraryRecord[]> s_pRecords;
// Counts the rows in use, including libraries that are closed or failed to open; OpenRecord tells
// which ones are usable.
INT32 s_iNumberOfLibraries = NUMBER_OF_FIXED_LIBRARIES;
// Set once at least one library has opened. Path lookups and slot access refuse to work while it
// is false.
bool s_fDatabaseUp = false;

// A library file that exists but could not be read: kept so that a file it
// would have served can be reported with the library at fault.
struct LibraryDamage
{
    std::string path;
    std::string prefix; // the directory of the library file until its header is read
    std::string reason;
};
std::vector<LibraryDamage> s_damage;
char s_zDiscRoot[LIBRARY_TEXT_SIZE] = ".";

// Paths inside libraries compare letters without regard to case and take
// '/' for '\', so that either separator finds the same entry.
unsigned char FoldPathChar(char c)
{
    if (c >= 'A' && c <= 'Z')
        return static_cast<unsigned char>(c - 'A' + 'a');
    if (c == '/')
        return '\\';
    return static_cast<unsigned char>(c);
}

// Returns -1, 0 or 1. When one path is the beginning of the other, the shorter sorts first, so
// "Data" comes before "data/x", while "Data/x" and "data\X" are equal.
int ComparePathNoCase(std::string_view a, std::string_view b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
    {
        unsigned char ca = FoldPathChar(a[i]);
        unsigned char cb = FoldPathChar(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

// The path as ComparePathNoCase sees it: comparing two folded paths byte by
// byte (unsigned, then by length) orders them exactly as it does.
std::string FoldPath(std::string_view path)
{
    std::string folded(path.size(), '\0');
    for (size_t i = 0; i < path.size(); ++i)
        folded[i] = static_cast<char>(FoldPathChar(path[i]));
    return folded;
}

// An empty prefix matches every text, which is how a library or damage record without a prefix
// comes to cover all paths.
bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           ComparePathNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

bool HasDirectory(std::string_view path)
{
    return path.find('\\') != std::string_view::npos || path.find('/') != std::string_view::npos;
}

// Puts together a little-endian number byte by byte, so neither host byte order nor alignment
// matters: 14 02 00 00 (hex) gives 532. The casts come before the shifts because a top byte of 128
// or more would not fit a signed int after shifting by 24.
UINT32 ReadU32(const UINT8* p)
{
    return static_cast<UINT32>(p[0]) | static_cast<UINT32>(p[1]) << 8 |
           static_cast<UINT32>(p[2]) << 16 | static_cast<UINT32>(p[3]) << 24;
}

UINT64 ReadU64(const UINT8* p)
{
    return static_cast<UINT64>(ReadU32(p)) | static_cast<UINT64>(ReadU32(p + 4)) << 32;
}

// A zero-terminated text of a fixed field; false when it is not terminated.
bool ReadFixedText(const UINT8* p, std::string* pOut)
{
    const void* pEnd = std::memchr(p, 0, LIBRARY_TEXT_SIZE);
    if (pEnd == nullptr)
        return false;
    pOut->assign(reinterpret_cast<const char*>(p), static_cast<const UINT8*>(pEnd) - p);
    return true;
}

// A short read counts as failure, so callers never parse a partly filled buffer. pread takes its
// own offset and leaves the descriptor's position alone; adding done to both pointer and offset
// continues after a partial transfer.
bool ReadExactlyAt(int fd, void* pBuffer, size_t count, UINT64 offset)
{
    auto* p = static_cast<UINT8*>(pBuffer);
    return TransferFully(count,
                         [&](size_t done, size_t left) {
                             return pread(fd, p + done, left, static_cast<off_t>(offset + done));
                         }) == count;
}

// Brings a record back to its closed state, whatever it held. Emptying openFiles also ends every
// file open in this library, since OpenSlot then rejects each slot number.
void ResetRecord(LibraryRecord* pRecord)
{
    if (pRecord->iFileDescriptor >= 0)
        close(pRecord->iFileDescriptor);
    pRecord->iFileDescriptor = -1;
    pRecord->zPathPrefix.clear();
    pRecord->hostPath.clear();
    pRecord->directory.clear();
    pRecord->directory.shrink_to_fit();
    pRecord->openFiles.clear();
    pRecord->uiOpenFiles = 0;
    pRecord->fOpen = false;
    pRecord->fPatch = false;
}

// Run before each attempt to open a row, so a path has at most one damage record and a library
// that opens later is no longer reported.
void ForgetDamage(std::string_view path)
{
    std::erase_if(s_damage, [&](const LibraryDamage& damage)
                  { return ComparePathNoCase(damage.path, path) == 0; });
}

// The game paths below the library file's own directory ("Data\" for
// "Data\Data.dvl"): what a library of unknown prefix most likely holds.
std::string LibraryDirectory(std::string_view path)
{
    const size_t uiSlash = path.find_last_of("\\/");
    return uiSlash == std::string_view::npos ? std::string()
                                             : std::string(path.substr(0, uiSlash + 1));
}

// Why the last OpenLibrary failed on a file that exists; empty reason when
// it succeeded or found no file.
LibraryDamage s_lastFailure;

// The common way out of OpenLibrary once a descriptor exists: it closes fd, so the caller must not
// touch it again, and returns false for the caller to pass on. Without pPrefix the library's own
// directory stands in for the prefix.
bool LoadFailed(const char* zReason, const char* zPath, int fd,
                const std::string* pPrefix = nullptr)
{
    DEBUG_MSG(FormatString("OpenLibrary: ERROR - %s in library %s", zReason, zPath));
    close(fd);
    s_lastFailure = {zPath, pPrefix ? *pPrefix : LibraryDirectory(zPath), zReason};
    return false;
}

// Opens a row of the database, keeping the damage of one that exists but
// cannot be read.
bool OpenRow(const std::string& path, LibraryRecord* pRecord, bool fRetryUnderDiscRoot)
{
    ForgetDamage(path);
    if (OpenLibrary(path.c_str(), pRecord, fRetryUnderDiscRoot))
        return true;
    if (!s_lastFailure.reason.empty())
        s_damage.push_back(s_lastFailure);
    return false;
}

// Tries the game directory first and the disc root second. Returns a descriptor the caller must
// close, or -1; on success *pHostPath is the host path that was opened.
int OpenLibraryHostFile(const char* zPath, bool fRetryUnderDiscRoot, std::string* pHostPath)
{
    if (ResolveExistingGamePath(zPath, pHostPath) == GamePathKind::File)
    {
        int fd = open(pHostPath->c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0)
            return fd;
    }
    std::string base = s_zDiscRoot;
    // A root of "." means none was stored, so there is no second place to look.
    if (!fRetryUnderDiscRoot || base.empty() || base == ".")
        return -1;
    // A relative root is taken from the game directory, not from the process's working directory:
    // "disc" becomes the game directory's path followed by "/disc".
    if (base[0] != '/')
        base = GameDirectoryHostPath() + "/" + base;
    if (!ResolvePathBelowDirectory(base, zPath, pHostPath))
        return -1;
    return open(pHostPath->c_str(), O_RDONLY | O_CLOEXEC);
}

// The range and state check behind nearly every lookup: null for a missing database, a number out
// of range or a closed library.
LibraryRecord* OpenRecord(INT32 iLibrary)
{
    if (!s_pRecords || iLibrary < 0 || iLibrary >= s_iNumberOfLibraries)
        return nullptr;
    LibraryRecord* pRecord = &s_pRecords[iLibrary];
    return pRecord->fOpen ? pRecord : nullptr;
}

// Adds the slot checks to OpenRecord. The pointer goes into the openFiles vector, so it must not
// be kept across OpenFileInLibrary, which may grow that vector, or across closing the library.
LibraryOpenFile* OpenSlot(INT32 iLibrary, UINT32 uiSlot)
{
    if (!s_fDatabaseUp)
        return nullptr;
    LibraryRecord* pRecord = OpenRecord(iLibrary);
    if (pRecord == nullptr || uiSlot == 0 || uiSlot >= pRecord->openFiles.size())
        return nullptr;
    LibraryOpenFile* pFile = &pRecord->openFiles[uiSlot];
    return pFile->handle != 0 ? pFile : nullptr;
}

// The entry index of a game path in one library, or -1.
INT32 FindEntry(const LibraryRecord& record, std::string_view path)
{
    if (!StartsWithNoCase(path, record.zPathPrefix))
        return -1;
    // Entries are stored without the prefix, so it is cut off first: with prefix "Data\Sound\",
    // the path "data/sound/Hit.wav" is searched as "hit.wav". The bisection needs the directory
    // sorted by folded name, which OpenLibrary ensures.
    const std::string name = FoldPath(path.substr(record.zPathPrefix.size()));
    auto it = std::lower_bound(record.directory.begin(), record.directory.end(), name,
                               [](const LibraryEntry& entry, const std::string& key)
                               { return entry.zFoldedName < key; });
    if (it == record.directory.end() || it->zFoldedName != name)
        return -1;
    return static_cast<INT32>(it - record.directory.begin());
}

// Unlike CloseLibrary, this accepts a library that is already closed.
void CloseRecord(INT32 iLibrary)
{
    if (s_pRecords && iLibrary >= 0 && iLibrary < s_iNumberOfLibraries)
        ResetRecord(&s_pRecords[iLibrary]);
}
} // namespace

LibraryRecord::~LibraryRecord()
{
    if (iFileDescriptor >= 0)
        close(iFileDescriptor);
}

// Starting again while a database exists shuts the old one down first, which ends its open files.
// The result is that of CreateDiskFileTable, so true does not mean that a library was found;
// IsLibraryDatabaseUp tells that.
bool InitializeFileDatabase()
{
    if (s_pRecords)
        ShutdownFileDatabase();
    // Resets the root to ".", so the retry flag has no effect in this first pass. A disc root has
    // to be set after this call and applied with ReopenLibraries.
    SetDiscRoot(nullptr);
    s_iNumberOfLibraries = NUMBER_OF_FIXED_LIBRARIES;
    s_rows.clear();
    s_damage.clear();
    for (const FixedLibrary& fixed : FIXED_LIBRARIES)
        s_rows.push_back({fixed.zPath, fixed.fOpenAtStart, fixed.fRetryUnderDiscRoot});
    s_pRecords = std::make_unique<LibraryRecord[]>(MAX_LIBRARIES);
    bool fAnyOpen = false;
    for (INT32 i = 0; i < NUMBER_OF_FIXED_LIBRARIES; ++i)
    {
        const LibraryRow& row = s_rows[i];
        if (row.fOpenAtStart && !s_pRecords[i].fOpen &&
            OpenRow(row.path, &s_pRecords[i], row.fRetryUnderDiscRoot))
            fAnyOpen = true;
    }
    s_fDatabaseUp = fAnyOpen;
    return CreateDiskFileTable();
}

// Tries Patch.000 to Patch.049 in the directory and skips gaps in the numbering. Returns how many
// were added; later numbers get higher library indexes and so win over earlier ones in
// FindLibraryForPath.
INT32 AddPatchLibraries(const char* zDirectory)
{
    if (zDirectory == nullptr || !s_pRecords)
        return 0;
    INT32 iAdded = 0;
    for (int n = 0; n < MAX_PATCH_LIBRARIES && s_iNumberOfLibraries < MAX_LIBRARIES; ++n)
    {
        char zPath[LIBRARY_TEXT_SIZE + 16];
        std::snprintf(zPath, sizeof(zPath), "%s\\Patch.%3.3d", zDirectory, n);
        if (!FileExistsOnDisk(zPath))
            continue;
        // The count grows only after a successful open, so a patch that fails leaves this record
        // free for the next one.
        INT32 iLibrary = s_iNumberOfLibraries;
        s_rows.push_back({zPath, false, false});
        if (!OpenRow(zPath, &s_pRecords[iLibrary], false))
        {
            s_rows.pop_back();
            continue;
        }
        // Set after opening because OpenLibrary resets the record, and this flag with it.
        s_pRecords[iLibrary].fPatch = true;
        ++s_iNumberOfLibraries;
        s_fDatabaseUp = true;
        ++iAdded;
    }
    return iAdded;
}

// Run after SetDiscRoot to search again with the new root. Each such library is closed first, even
// one that was working, so files open in it are lost; one that cannot be found again stays closed.
// Patches are not touched.
bool ReopenLibraries()
{
    if (!s_pRecords)
        return true;
    for (INT32 i = 0; i < NUMBER_OF_FIXED_LIBRARIES; ++i)
    {
        if (!s_rows[i].fRetryUnderDiscRoot)
            continue;
        CloseRecord(i);
        if (OpenRow(s_rows[i].path, &s_pRecords[i], true))
            s_fDatabaseUp = true;
    }
    return true;
}

bool ShutdownFileDatabase()
{
    if (s_pRecords)
    {
        for (INT32 i = 0; i < s_iNumberOfLibraries; ++i)
            CloseRecord(i);
        s_pRecords.reset();
    }
    s_rows.clear();
    s_damage.clear();
    s_iNumberOfLibraries = NUMBER_OF_FIXED_LIBRARIES;
    s_fDatabaseUp = false;
    DestroyDiskFileTable();
    return true;
}

bool IsLibraryDatabaseUp()
{
    return s_fDatabaseUp;
}

INT32 GetNumberOfLibraries()
{
    return s_iNumberOfLibraries;
}

// Only stores the text, cut to 255 characters; no library is opened here. Null goes back to ".".
void SetDiscRoot(const char* zRoot)
{
    std::snprintf(s_zDiscRoot, sizeof(s_zDiscRoot), "%s", zRoot != nullptr ? zRoot : ".");
}

const char* GetDiscRoot()
{
    return s_zDiscRoot;
}

// Checks the whole directory before filling the record, so a failure leaves the record closed and
// empty. What the record held before is gone even when the new file fails.
bool OpenLibrary(const char* zLibraryPath, LibraryRecord* pRecord, bool fRetryUnderDiscRoot)
{
    if (zLibraryPath == nullptr || pRecord == nullptr)
        return false;
    ResetRecord(pRecord);
    s_lastFailure = LibraryDamage();
    std::string hostPath;
    int fd = OpenLibraryHostFile(zLibraryPath, fRetryUnderDiscRoot, &hostPath);
    if (fd < 0)
        return false;

    struct stat st
    {
    };
    // Opening a directory read-only can succeed, so the file type has to be checked on the
    // descriptor.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return LoadFailed("not a readable file", zLibraryPath, fd);
    const UINT64 ullFileSize = static_cast<UINT64>(st.st_size);

    UINT8 header[LIBRARY_HEADER_SIZE];
    if (ullFileSize < LIBRARY_HEADER_SIZE || !ReadExactlyAt(fd, header, sizeof(header), 0))
        return LoadFailed("truncated header", zLibraryPath, fd);
    // The prefix is read before the count is checked so that later failures can be reported with
    // the real prefix instead of the guessed directory.
    std::string prefix;
    if (!ReadFixedText(header + LIBRARY_HEADER_PREFIX_OFFSET, &prefix))
        return LoadFailed("path prefix not terminated", zLibraryPath, fd);
    const UINT32 uiEntryCount = ReadU32(header + LIBRARY_HEADER_COUNT_OFFSET);
    // Multiplied in 64 bits: 20,000,000 entries of 280 bytes make 5,600,000,000, which would wrap
    // in 32 bits and could pass the size check.
    const UINT64 ullDirectorySize = static_cast<UINT64>(uiEntryCount) * LIBRARY_ENTRY_SIZE;
    // The subtraction cannot wrap, since the file was found to be at least a header long. With 2
    // entries (560 bytes), a file of 1092 bytes just fits and its directory starts at 532. This
    // check also bounds the allocation below by the file size.
    if (ullDirectorySize > ullFileSize - LIBRARY_HEADER_SIZE)
        return LoadFailed(FormatString("entry count %u does not fit", uiEntryCount), zLibraryPath,
                          fd, &prefix);
    const UINT64 ullDirectoryStart = ullFileSize - ullDirectorySize;

    std::vector<UINT8> raw(static_cast<size_t>(ullDirectorySize));
    if (!raw.empty() && !ReadExactlyAt(fd, raw.data(), raw.size(), ullDirectoryStart))
        return LoadFailed("truncated directory", zLibraryPath, fd, &prefix);

    std::vector<LibraryEntry> directory;
    for (UINT32 i = 0; i < uiEntryCount; ++i)
    {
        const UINT8* p = raw.data() + static_cast<size_t>(i) * LIBRARY_ENTRY_SIZE;
        // Entries not marked present are dropped before their name or range is looked at, so stale
        // contents there do not fail the library.
        if (p[LIBRARY_ENTRY_STATE_OFFSET] != LIBRARY_ENTRY_PRESENT)
            continue;
        LibraryEntry entry;
        if (!ReadFixedText(p, &entry.zName))
            return LoadFailed(FormatString("name of entry %u not terminated", i), zLibraryPath, fd,
                              &prefix);
        entry.uiOffset = ReadU32(p + LIBRARY_ENTRY_OFFSET_OFFSET);
        entry.uiLength = ReadU32(p + LIBRARY_ENTRY_LENGTH_OFFSET);
        entry.ullTime = ReadU64(p + LIBRARY_ENTRY_TIME_OFFSET);
        entry.zFoldedName = FoldPath(entry.zName);
        // The sum is 64-bit because offset and length are each up to 32 bits. Data must lie
        // between header and directory; an empty entry may have an offset inside the header, as
        // nothing is read from it.
        UINT64 ullEnd = static_cast<UINT64>(entry.uiOffset) + entry.uiLength;
        bool fInsideHeader = entry.uiLength > 0 && entry.uiOffset < LIBRARY_HEADER_SIZE;
        if (ullEnd > ullDirectoryStart || fInsideHeader)
            return LoadFailed(FormatString("entry %u lies outside the file's data", i),
                              zLibraryPath, fd, &prefix);
        directory.push_back(std::move(entry));
    }
    // Lookups bisect with the same comparison, so the order must be exactly
    // theirs even when a builder sorted slightly differently.
    std::stable_sort(directory.begin(), directory.end(),
                     [](const LibraryEntry& a, const LibraryEntry& b)
                     { return ComparePathNoCase(a.zName, b.zName) < 0; });
    // Equal names are neighbours after the sort, so comparing each with the one before finds every
    // duplicate. Names that differ only in case or separator count as the same.
    for (size_t i = 1; i < directory.size(); ++i)
    {
        if (ComparePathNoCase(directory[i - 1].zName, directory[i].zName) == 0)
            return LoadFailed(FormatString("duplicate entry %s", directory[i].zName.c_str()),
                              zLibraryPath, fd, &prefix);
    }

    // From here nothing fails. The descriptor now belongs to the record, which closes it on reset
    // or destruction.
    pRecord->zPathPrefix = std::move(prefix);
    pRecord->hostPath = std::move(hostPath);
    pRecord->directory = std::move(directory);
    pRecord->openFiles.assign(LIBRARY_OPEN_FILE_GROWTH, LibraryOpenFile{});
    pRecord->uiOpenFiles = 0;
    pRecord->iFileDescriptor = fd;
    pRecord->fOpen = true;
    return true;
}

std::string DescribeLibraryDamage(const char* zGamePath)
{
    std::string description;
    for (const LibraryDamage& damage : s_damage)
    {
        // The null test comes first because the prefix comparison cannot take a null path. Damage
        // with an empty prefix may concern any path and is always listed.
        const bool fCovers = zGamePath == nullptr || damage.prefix.empty() ||
                             StartsWithNoCase(zGamePath, damage.prefix);
        if (!fCovers)
            continue;
        if (!description.empty())
            description += "; ";
        description += "the library " + damage.path + " is damaged (" + damage.reason + ")";
    }
    return description;
}

// Returns false when the library is not open, so a second close reports failure.
bool CloseLibrary(INT32 iLibrary)
{
    if (!s_fDatabaseUp || OpenRecord(iLibrary) == nullptr)
        return false;
    CloseRecord(iLibrary);
    return true;
}

const LibraryRecord* GetLibraryRecord(INT32 iLibrary)
{
    return OpenRecord(iLibrary);
}

// Picks a library by prefix, which does not prove that a fixed library holds the file; callers
// still need FindEntry. Among fixed libraries the longest matching prefix wins: for
// "Data\Sound\Hit.wav", "Data\Sound\" (11 characters) beats "Data\" (5). Patches come later in the
// array and replace that choice when they hold the path, so the last such patch wins.
INT32 FindLibraryForPath(const char* zPath)
{
    if (!s_fDatabaseUp || zPath == nullptr)
        return -1;
    std::string_view path = zPath;
    INT32 iBest = -1;
    for (INT32 i = 0; i < s_iNumberOfLibraries; ++i)
    {
        const LibraryRecord* pRecord = OpenRecord(i);
        if (pRecord == nullptr)
            continue;
        // A fixed library without a prefix serves bare names only. It takes such a name at once,
        // and for a path with a directory it is passed over.
        if (!pRecord->fPatch && pRecord->zPathPrefix.empty())
        {
            if (!HasDirectory(path))
                return i;
            continue;
        }
        if (!StartsWithNoCase(path, pRecord->zPathPrefix))
            continue;
        // A patch only ever takes over a path it holds: one with a longer
        // prefix would otherwise hide the files it does not carry.
        if (pRecord->fPatch)
        {
            if (FindEntry(*pRecord, path) >= 0)
                iBest = i;
            continue;
        }
        if (iBest < 0 || pRecord->zPathPrefix.size() > s_pRecords[iBest].zPathPrefix.size())
            iBest = i;
    }
    return iBest;
}

bool FileExistsInLibrary(const char* zPath)
{
    INT32 iLibrary = FindLibraryForPath(zPath);
    // A null path gives -1 above, so the && keeps FindEntry from ever seeing it.
    return iLibrary >= 0 && FindEntry(s_pRecords[iLibrary], zPath) >= 0;
}

namespace
{
// The name part of a game path in a library (the directory compared
// separately), or an empty view when the path is not in that directory.
std::string_view LibraryNameInDirectory(std::string_view path, std::string_view directory)
{
    const size_t uiSlash = path.find_last_of("\\/");
    const std::string_view pathDirectory =
        uiSlash == std::string_view::npos ? std::string_view() : path.substr(0, uiSlash);
    if (ComparePathNoCase(pathDirectory, directory) != 0)
        return {};
    return uiSlash == std::string_view::npos ? path : path.substr(uiSlash + 1);
}

// Adds the matching names of one library. The pattern is tested first because asking
// FindLibraryForPath searches across the libraries again.
void AddLibraryFileNames(const LibraryRecord& record, std::string_view directory,
                         const std::string& namePattern, std::vector<std::string>* pNames)
{
    for (const LibraryEntry& entry : record.directory)
    {
        const std::string path = record.zPathPrefix + entry.zName;
        const std::string name(LibraryNameInDirectory(path, directory));
        if (name.empty() || !MatchFileNamePattern(namePattern.c_str(), name.c_str()))
            continue;
        // Another library may answer for this path (a patch, a longer prefix).
        const INT32 iLibrary = FindLibraryForPath(path.c_str());
        // Records are compared by address: a name is listed only if opening its path would reach
        // this same library.
        if (iLibrary < 0 || &s_pRecords[iLibrary] != &record)
            continue;
        pNames->push_back(name);
    }
}
} // namespace

std::vector<std::string> FindLibraryFileNames(const char* zPattern)
{
    std::vector<std::string> names;
    if (!s_fDatabaseUp || zPattern == nullptr)
        return names;
    const std::string_view pattern = zPattern;
    const size_t uiSlash = pattern.find_last_of("\\/");
    const std::string_view directory =
        uiSlash == std::string_view::npos ? std::string_view() : pattern.substr(0, uiSlash);
    std::string namePattern(uiSlash == std::string_view::npos ? pattern
                                                              : pattern.substr(uiSlash + 1));
    // "*.*" is taken as "*", so the pattern does not insist on a dot.
    if (namePattern == "*.*")
        namePattern = "*";
    if (namePattern.empty())
        return names;
    for (INT32 i = 0; i < s_iNumberOfLibraries; ++i)
    {
        if (const LibraryRecord* pRecord = OpenRecord(i))
            AddLibraryFileNames(*pRecord, directory, namePattern, &names);
    }
    // Sorted first because std::unique only drops neighbours, and with the same comparison so that
    // names differing only in case end up side by side.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b)
              { return ComparePathNoCase(a, b) < 0; });
    names.erase(std::unique(names.begin(), names.end(), [](const std::string& a, const std::string& b)
                            { return ComparePathNoCase(a, b) == 0; }),
                names.end());
    return names;
}

// Returns 0 on any failure: no library, no entry, the entry already open, or no slot left. The
// handle holds library and slot number, which SplitFileHandle takes apart again.
FileHandle OpenFileInLibrary(const char* zPath)
{
    INT32 iLibrary = FindLibraryForPath(zPath);
    if (iLibrary < 0)
        return 0;
    LibraryRecord& record = s_pRecords[iLibrary];
    INT32 iEntry = FindEntry(record, zPath);
    if (iEntry < 0)
        return 0;
    // An entry can be open only once at a time; a second open fails until the first handle is
    // closed.
    for (const LibraryOpenFile& file : record.openFiles)
    {
        if (file.handle != 0 && file.uiEntry == static_cast<UINT32>(iEntry))
            return 0;
    }
    // The extra 1 stands for slot 0, which is never given out. With 20 slots, 19 files fit;
    // opening the next finds 19 + 1 >= 20 and grows the table to 40.
    if (record.uiOpenFiles + 1 >= record.openFiles.size())
    {
        size_t newSize = record.openFiles.size() + LIBRARY_OPEN_FILE_GROWTH;
        // A slot number has to fit the slot bits of a handle, so the table stops growing there.
        if (newSize > FILE_HANDLE_SLOT_MASK + 1)
            return 0;
        record.openFiles.resize(newSize, LibraryOpenFile{});
    }
    for (UINT32 uiSlot = 1; uiSlot < record.openFiles.size(); ++uiSlot)
    {
        LibraryOpenFile& file = record.openFiles[uiSlot];
        if (file.handle != 0)
            continue;
        file.handle = MakeFileHandle(static_cast<UINT32>(iLibrary), uiSlot);
        file.uiPosition = 0;
        file.uiEntry = static_cast<UINT32>(iEntry);
        ++record.uiOpenFiles;
        return file.handle;
    }
    return 0;
}

bool ReadFileInLibrary(INT32 iLibrary, UINT32 uiSlot, void* pBuffer, UINT32 uiCount,
                       UINT32* puiBytesRead)
{
    LibraryOpenFile* pFile = OpenSlot(iLibrary, uiSlot);
    if (pFile == nullptr || (pBuffer == nullptr && uiCount > 0))
        return false;
    const LibraryRecord& record = s_pRecords[iLibrary];
    const LibraryEntry& entry = record.directory[pFile->uiEntry];
    // A read past the end is refused whole, not shortened: at position 90 of 100 bytes, asking for
    // 20 gives false, 0 bytes and an unchanged position, while asking for 10 succeeds. The 64-bit
    // sum keeps a large position from wrapping round into range.
    if (static_cast<UINT64>(pFile->uiPosition) + uiCount > entry.uiLength)
    {
        if (puiBytesRead)
            *puiBytesRead = 0;
        return false;
    }
    auto* p = static_cast<UINT8*>(pBuffer);
    // All files of a library share one descriptor, so each read works out its place from the
    // entry's offset and the slot's own position.
    UINT64 ullOffset = static_cast<UINT64>(entry.uiOffset) + pFile->uiPosition;
    UINT32 uiRead = TransferFully(uiCount,
                                  [&](UINT32 uiDone, UINT32 uiLeft)
                                  {
                                      return pread(record.iFileDescriptor, p + uiDone, uiLeft,
                                                   static_cast<off_t>(ullOffset + uiDone));
                                  });
    // If the host read stops early, the position still moves by what arrived and the count is
    // reported, although the result is false.
    pFile->uiPosition += uiRead;
    if (puiBytesRead)
        *puiBytesRead = uiRead;
    return uiRead == uiCount;
}

// Moves the position without checking it against the file's length; ReadFileInLibrary does that
// check when bytes are asked for. An unknown method leaves the position alone and still returns
// true.
bool SeekFileInLibrary(INT32 iLibrary, UINT32 uiSlot, INT32 iDistance, UINT32 uiMethod)
{
    LibraryOpenFile* pFile = OpenSlot(iLibrary, uiSlot);
    if (pFile == nullptr)
        return false;
    const LibraryEntry& entry = s_pRecords[iLibrary].directory[pFile->uiEntry];
    switch (uiMethod)
    {
    case FILE_SEEK_FROM_START:
        pFile->uiPosition = static_cast<UINT32>(iDistance);
        break;
    case FILE_SEEK_FROM_END:
    {
        // Either sign counts back from the end, as for disk files.
        INT64 llBack = iDistance < 0 ? -static_cast<INT64>(iDistance) : iDistance;
        pFile->uiPosition = static_cast<UINT32>(static_cast<INT64>(entry.uiLength) - llBack);
        break;
    }
    case FILE_SEEK_FROM_CURRENT:
        pFile->uiPosition = static_cast<UINT32>(static_cast<INT64>(pFile->uiPosition) + iDistance);
        break;
    default:
        break;
    }
    return true;
}

bool CloseFileInLibrary(INT32 iLibrary, UINT32 uiSlot)
{
    // Closing a file whose library is already closed succeeds, as closing the library freed its
    // slots.
    LibraryRecord* pRecord = OpenRecord(iLibrary);
    if (pRecord == nullptr)
        return true;
    if (uiSlot >= pRecord->openFiles.size())
        return false;
    LibraryOpenFile& file = pRecord->openFiles[uiSlot];
    // A free slot also counts as success, but returns before the counter is lowered, so closing
    // twice cannot make uiOpenFiles too small.
    if (file.handle == 0)
        return true;
    file = LibraryOpenFile{};
    --pRecord->uiOpenFiles;
    return true;
}

bool GetLibraryFileTime(INT32 iLibrary, UINT32 uiSlot, FileTime* pTime)
{
    if (pTime == nullptr)
        return false;
    // Cleared before the slot is checked, so a caller that ignores a failure reads 0.
    pTime->ullTime = 0;
    LibraryOpenFile* pFile = OpenSlot(iLibrary, uiSlot);
    if (pFile == nullptr)
        return false;
    pTime->ullTime = s_pRecords[iLibrary].directory[pFile->uiEntry].ullTime;
    return true;
}

bool IsLibraryFileOpen(FileHandle handle)
{
    UINT32 uiLibrary, uiSlot;
    SplitFileHandle(handle, &uiLibrary, &uiSlot);
    LibraryOpenFile* pFile = OpenSlot(static_cast<INT32>(uiLibrary), uiSlot);
    // The whole handle is compared, not just its library and slot, so a value that merely splits
    // to a used slot is not accepted.
    return pFile != nullptr && pFile->handle == handle;
}

INT32 GetLibraryFilePosition(INT32 iLibrary, UINT32 uiSlot)
{
    LibraryOpenFile* pFile = OpenSlot(iLibrary, uiSlot);
    return pFile != nullptr ? static_cast<INT32>(pFile->uiPosition) : -1;
}

// An empty file also has length 0, so the result alone does not tell whether the slot is open.
UINT32 GetLibraryFileLength(INT32 iLibrary, UINT32 uiSlot)
{
    LibraryOpenFile* pFile = OpenSlot(iLibrary, uiSlot);
    return pFile != nullptr ? s_pRecords[iLibrary].directory[pFile->uiEntry].uiLength : 0;
}

int OpenLibraryFileHandle(FileHandle handle, UINT32* puiLength)
{
    // This check covers the library, slot and handle, which the direct indexing below relies on.
    if (!IsLibraryFileOpen(handle))
        return -1;
    UINT32 uiLibrary, uiSlot;
    SplitFileHandle(handle, &uiLibrary, &uiSlot);
    const LibraryRecord& record = s_pRecords[uiLibrary];
    const LibraryEntry& entry = record.directory[record.openFiles[uiSlot].uiEntry];
    // A fresh open of the very file the library reads (not a dup, whose
    // position would be shared), even if its name changed meanwhile.
    char zSelf[64];
    std::snprintf(zSelf, sizeof(zSelf), "/proc/self/fd/%d", record.iFileDescriptor);
    int fd = open(zSelf, O_RDONLY | O_CLOEXEC);
    // Falls back to the recorded host path when the /proc entry cannot be opened, for example
    // where /proc is not mounted.
    if (fd < 0)
        fd = open(record.hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (lseek(fd, static_cast<off_t>(entry.uiOffset), SEEK_SET) < 0)
    {
        close(fd);
        return -1;
    }
    if (puiLength)
        *puiLength = entry.uiLength;
    return fd;
}
