/*
 * Collects files in memory and lays them out as one library image. AddFile checks and stores each
 * entry in m_entries; Build sorts pointers to them, writes the header, then the file bytes, then
 * the directory that points back at those bytes. Write saves what Build returns. The duplicate
 * check and the sort share LibraryNameLess, so both agree on which names are equal.
 */
#include "platform/LibraryWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/FullTransfer.h"

#include "platform/Library.h"

namespace
{
// Goes through unsigned char so that bytes above 127 sort after ASCII even where char is signed.
// 'B' (66) becomes 98, the same as 'b'.
unsigned char FoldLetter(char c)
{
    return static_cast<unsigned char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
}

// Lowest byte first whatever the host's order: 0x01020304 is stored as 04 03 02 01.
void PutU32(UINT8* p, UINT32 value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<UINT8>(value >> (8 * i));
}

void PutU64(UINT8* p, UINT64 value)
{
    PutU32(p, static_cast<UINT32>(value));
    PutU32(p + 4, static_cast<UINT32>(value >> 32));
}

// Cuts the text one byte short of the field and writes no terminator itself, so the target must
// already be zeroed.
void PutText(UINT8* p, const std::string& text)
{
    size_t n = std::min<size_t>(text.size(), LIBRARY_TEXT_SIZE - 1);
    std::copy_n(text.begin(), n, p);
}

bool SameNameNoCase(const std::string& a, const std::string& b)
{
    return !LibraryNameLess(a, b) && !LibraryNameLess(b, a);
}
} // namespace

bool LibraryNameLess(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y)
                                        { return FoldLetter(x) < FoldLetter(y); });
}

LibraryWriter::LibraryWriter(std::string libraryName, std::string pathPrefix)
    : m_libraryName(std::move(libraryName)), m_pathPrefix(std::move(pathPrefix))
{
}

bool LibraryWriter::AddFile(const std::string& name, std::vector<UINT8> bytes, UINT64 ullTime,
                            bool fDeleted)
{
    if (name.size() >= LIBRARY_TEXT_SIZE || bytes.size() > 0xFFFFFFFFull)
        return false;
    // Deleted entries skip this check, so one name may occur several times as long as at most one
    // of them is live.
    if (!fDeleted)
    {
        for (const Entry& entry : m_entries)
        {
            if (!entry.fDeleted && SameNameNoCase(entry.name, name))
                return false;
        }
    }
    m_entries.push_back({name, std::move(bytes), ullTime, fDeleted});
    return true;
}

std::vector<UINT8> LibraryWriter::Build() const
{
    std::vector<const Entry*> sorted;
    for (const Entry& entry : m_entries)
        sorted.push_back(&entry);
    // Stable, so entries with equal names, such as a deleted one and its live successor, stay in
    // the order they were added.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Entry* a, const Entry* b)
                     { return LibraryNameLess(a->name, b->name); });

    std::vector<UINT8> file(LIBRARY_HEADER_SIZE, 0);
    PutText(file.data(), m_libraryName);
    PutText(file.data() + LIBRARY_HEADER_PREFIX_OFFSET, m_pathPrefix);
    PutU32(file.data() + LIBRARY_HEADER_COUNT_OFFSET, static_cast<UINT32>(sorted.size()));

    std::vector<UINT32> offsets;
    for (const Entry* pEntry : sorted)
    {
        // Taken before the bytes are appended, so it is where this file starts; offsets[i] belongs
        // to sorted[i].
        offsets.push_back(static_cast<UINT32>(file.size()));
        file.insert(file.end(), pEntry->bytes.begin(), pEntry->bytes.end());
    }
    for (size_t i = 0; i < sorted.size(); ++i)
    {
        UINT8 raw[LIBRARY_ENTRY_SIZE] = {};
        PutText(raw, sorted[i]->name);
        PutU32(raw + LIBRARY_ENTRY_OFFSET_OFFSET, offsets[i]);
        PutU32(raw + LIBRARY_ENTRY_LENGTH_OFFSET, static_cast<UINT32>(sorted[i]->bytes.size()));
        raw[LIBRARY_ENTRY_STATE_OFFSET] = sorted[i]->fDeleted ? 1 : LIBRARY_ENTRY_PRESENT;
        PutU64(raw + LIBRARY_ENTRY_TIME_OFFSET, sorted[i]->ullTime);
        file.insert(file.end(), raw, raw + LIBRARY_ENTRY_SIZE);
    }
    return file;
}

bool LibraryWriter::Write(const std::string& hostPath) const
{
    std::vector<UINT8> bytes = Build();
    std::string temporary = hostPath + ".XXXXXX";
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // mkostemp creates the file readable by its owner alone, hence the fchmod. A short write
    // counts as failure.
    bool fOk = fchmod(fd, 0644) == 0 &&
               TransferFully(bytes.size(), [&](size_t done, size_t left)
                             { return write(fd, bytes.data() + done, left); }) == bytes.size();
    // close stands first so that it runs even after a failed write; its own error also keeps the
    // old file in place.
    fOk = close(fd) == 0 && fOk;
    if (fOk && std::rename(temporary.c_str(), hostPath.c_str()) == 0)
        return true;
    unlink(temporary.c_str());
    return false;
}
