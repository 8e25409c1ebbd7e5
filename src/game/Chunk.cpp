/*
 * Reads and writes files of nested chunks: each has a 10-byte header and its data, and a
 * container's data opens with a 4-byte child count. The open chunks form a stack in m_Headers and
 * m_DataPositions, with child counts in m_ReadCounts and m_WriteCounts. Callers open a file, pair
 * BeginChunk with EndChunk and, inside a container, BeginChildren with EndChildren, then call
 * Close. Sizes and counts are not known when writing starts, so zeros are written first and
 * patched at the end. m_fCorrupt and m_fWriteFailed stick until CloseFile.
 */
#include "game/Chunk.h"

#include <cstring>
#include <memory>
#include <new>

#include "platform/DebugOutput.h"
#include "sr/srAssert.h"

namespace
{
constexpr UINT32 STACK_START_SLOTS = 5;
// Header field places, counted back from the data position.
constexpr UINT32 CONTAINER_FLAG_BACK = 6;
constexpr UINT32 DELETED_FLAG_BACK = 5;
// A header holds the ID (4 bytes), the container flag, the deleted flag and the size (4 bytes).
// With data at 24 the header starts at 14, the flags are bytes 18 and 19, and the size starts at
// 20.
constexpr UINT32 SIZE_FIELD_BACK = 4;

// Lowest byte first whatever the host's byte order: 300 is stored as 44, 1, 0, 0.
void PutU32(UINT8* pBytes, UINT32 uiValue)
{
    pBytes[0] = UINT8(uiValue);
    pBytes[1] = UINT8(uiValue >> 8);
    pBytes[2] = UINT8(uiValue >> 16);
    pBytes[3] = UINT8(uiValue >> 24);
}

UINT32 GetU32(const UINT8* pBytes)
{
    return UINT32(pBytes[0]) | (UINT32(pBytes[1]) << 8) | (UINT32(pBytes[2]) << 16) |
           (UINT32(pBytes[3]) << 24);
}

// Every call on the current chunk needs one; a call without one is a fault of
// its caller, reported as the failed "pHead" check at the caller's line.
bool HasCurrentChunk(const std::vector<ChunkHeader>& headers, int iLine)
{
    if (!headers.empty())
    {
        return true;
    }
    srAssertFail("pHead", __FILE__, iLine, nullptr);
    return false;
}

// An End call without its Begin gets a zero value here; back() and pop_back() on an empty vector
// would be undefined behaviour.
template <typename T> T PopOrZero(std::vector<T>& stack)
{
    if (stack.empty())
    {
        return T{};
    }
    T value = stack.back();
    stack.pop_back();
    return value;
}
} // namespace

CChunkFile::CChunkFile()
{
    m_Headers.reserve(STACK_START_SLOTS);
    m_DataPositions.reserve(STACK_START_SLOTS);
    m_ReadCounts.reserve(STACK_START_SLOTS);
    m_WriteCounts.reserve(STACK_START_SLOTS);
}

// Patches nothing: a file being written needs an explicit Close, or its outer chunk keeps the size
// and count it had on disk.
CChunkFile::~CChunkFile()
{
    CloseFile();
}

// ---- file access -----------------------------------------------------------

UINT32 CChunkFile::Position() const
{
    const INT32 iPosition = FileGetPos(m_hFile);
    return iPosition < 0 ? 0 : UINT32(iPosition);
}

// Positions pass through INT32, so offsets have to stay below 2 GiB.
bool CChunkFile::SeekTo(UINT32 uiPosition)
{
    return FileSeek(m_hFile, INT32(uiPosition), FILE_SEEK_FROM_START);
}

// Overwrites bytes at a given place and returns to the old position, so the caller's sequential
// reading or writing goes on undisturbed. Failing to return counts as a failure too, because the
// next write would land in the wrong place.
bool CChunkFile::WriteBytesAt(UINT32 uiPosition, const void* pData, UINT32 uiCount)
{
    const UINT32 uiReturn = Position();
    UINT32 uiWritten = 0;
    const bool fOk = SeekTo(uiPosition) && FileWrite(m_hFile, pData, uiCount, &uiWritten) &&
                     uiWritten == uiCount;
    const bool fBack = SeekTo(uiReturn);
    if (!fOk || !fBack)
    {
        m_fWriteFailed = true;
    }
    return fOk && fBack;
}

// The end of the innermost open chunk's data: no read goes beyond it.
UINT32 CChunkFile::CurrentLimit() const
{
    if (m_Headers.empty())
    {
        return m_uiFileSize;
    }
    return m_DataPositions.back() + m_Headers.back().uiSize;
}

UINT32 CChunkFile::GetChunkBytesLeft() const
{
    if (m_hFile == 0 || m_Headers.empty())
    {
        return 0;
    }
    const UINT32 uiPosition = Position();
    const UINT32 uiLimit = CurrentLimit();
    // A position past the limit gives 0; the bare unsigned subtraction would wrap to a huge count.
    return uiPosition < uiLimit ? uiLimit - uiPosition : 0;
}

// Only the first fault is logged, as later ones tend to follow from it.
void CChunkFile::MarkCorrupt(const char* zRoutine, const char* zWhat)
{
    if (!m_fCorrupt)
    {
        DEBUG_MSG(
            FormatString("CChunkFile::%s: ERROR - %s at position %u", zRoutine, zWhat, Position()));
    }
    m_fCorrupt = true;
}

// Both stacks must grow and shrink together: other methods test m_Headers for emptiness and then
// use m_DataPositions.back().
void CChunkFile::PushChunk(const ChunkHeader& header, UINT32 uiDataPosition)
{
    m_Headers.push_back(header);
    m_DataPositions.push_back(uiDataPosition);
}

void CChunkFile::CloseFile()
{
    if (m_hFile != 0)
    {
        FileClose(m_hFile);
    }
    m_hFile = 0;
    m_fWriting = false;
    m_fCorrupt = false;
    m_fWriteFailed = false;
    m_uiFileSize = 0;
    m_Headers.clear();
    m_DataPositions.clear();
    m_ReadCounts.clear();
    m_WriteCounts.clear();
}

// ---- opening and closing ---------------------------------------------------

bool CChunkFile::Open(const char* zPath, UINT32 uiFlags, bool fAppend)
{
    if (m_hFile != 0 || zPath == nullptr || !FileExistsOnDisk(zPath))
    {
        return false;
    }
    m_hFile = FileOpen(zPath, uiFlags, false);
    if (m_hFile == 0)
    {
        return false;
    }
    // Needed before ReadOuterChunk: while no chunk is open, the file size is the limit that the
    // first header is checked against.
    m_uiFileSize = FileGetSize(m_hFile);
    if (!ReadOuterChunk())
    {
        return false;
    }
    if (fAppend)
    {
        if (!WalkToEndOfChildren())
        {
            return false;
        }
        // The old children stay counted: a file with 3 children that gets 2 more ends with a count
        // of 5. Writing mode starts only now, because the walk needs BeginChunk to read headers.
        m_WriteCounts.push_back(m_ReadCounts.back());
        m_fWriting = true;
    }
    return true;
}

// On success the outer chunk stays open and the position is at its first child header.
bool CChunkFile::ReadOuterChunk()
{
    if (!BeginChunk())
    {
        return false;
    }
    if (GetChunkID() != CHUNK_ID_RIFF)
    {
        DEBUG_MSG("CChunkFile::Open: ERROR - the file does not begin with a RIFF chunk");
        return false;
    }
    return BeginChildren();
}

bool CChunkFile::WalkToEndOfChildren()
{
    const UINT32 uiChildren = GetChildCount();
    for (UINT32 i = 0; i < uiChildren; ++i)
    {
        if (!BeginChunk())
        {
            return false;
        }
        // EndChunk does not move the position when reading, so this skip is what reaches the next
        // sibling's header. Deleted children are walked like the others, since the count includes
        // them.
        SkipChunk();
        EndChunk();
    }
    return !m_fCorrupt;
}

bool CChunkFile::Create(const char* zPath)
{
    if (m_hFile != 0 || zPath == nullptr)
    {
        return false;
    }
    m_hFile = FileOpen(zPath, FILE_ACCESS_READ | FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
    if (m_hFile == 0)
    {
        return false;
    }
    // Set first, so that BeginChunk and BeginChildren write a header and a count instead of trying
    // to read them.
    m_fWriting = true;
    return BeginChunk(CHUNK_ID_RIFF, 0) && BeginChildren();
}

bool CChunkFile::OpenRead(const char* zPath)
{
    return Open(zPath, FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
}

// Stays in reading mode although the file is writable: chunks are walked as usual and FlagDeleted
// can patch them in place, while Write refuses.
bool CChunkFile::OpenUpdate(const char* zPath)
{
    return Open(zPath, FILE_ACCESS_READ | FILE_ACCESS_WRITE | FILE_OPEN_EXISTING, false);
}

bool CChunkFile::OpenAppend(const char* zPath)
{
    return Open(zPath, FILE_ACCESS_READ | FILE_ACCESS_WRITE | FILE_OPEN_EXISTING, true);
}

bool CChunkFile::Close(bool fSync)
{
    if (m_hFile == 0)
    {
        return true;
    }
    bool fOk = true;
    if (m_fWriting)
    {
        // Exactly the outer chunk and its child count may be open here. With a deeper chunk open,
        // the calls below would finish that one instead, so nothing is patched and Close returns
        // false.
        if (m_Headers.size() != 1 || m_WriteCounts.size() != 1)
        {
            DEBUG_MSG(FormatString("CChunkFile::Close: ERROR - %u chunks still open",
                                   UINT32(m_Headers.size() > 0 ? m_Headers.size() - 1 : 0)));
            fOk = false;
        }
        else
        {
            // The order matters: EndChildren patches the count at the data position that EndChunk
            // then pops.
            EndChildren();
            EndChunk();
            FileSeek(m_hFile, 0, FILE_SEEK_FROM_END);
            fOk = !m_fWriteFailed;
            if (fOk && fSync)
            {
                fOk = FileFlush(m_hFile);
            }
        }
    }
    else
    {
        PopOrZero(m_ReadCounts);
        PopOrZero(m_Headers);
        PopOrZero(m_DataPositions);
    }
    CloseFile();
    return fOk;
}

// ---- chunks ----------------------------------------------------------------

bool CChunkFile::ReadHeader(ChunkHeader* pHeader)
{
    const UINT32 uiPosition = Position();
    const UINT32 uiLimit = CurrentLimit();
    // The first test keeps the subtraction in the second from wrapping.
    if (uiPosition > uiLimit || uiLimit - uiPosition < CHUNK_HEADER_SIZE)
    {
        MarkCorrupt("BeginChunk", "chunk header beyond the end of its container");
        return false;
    }
    UINT8 abHeader[CHUNK_HEADER_SIZE];
    UINT32 uiRead = 0;
    if (!FileRead(m_hFile, abHeader, CHUNK_HEADER_SIZE, &uiRead) || uiRead != CHUNK_HEADER_SIZE)
    {
        MarkCorrupt("BeginChunk", "short read of a chunk header");
        return false;
    }
    pHeader->uiID = GetU32(abHeader);
    pHeader->ubContainer = abHeader[4];
    pHeader->ubDeleted = abHeader[5];
    pHeader->uiSize = GetU32(abHeader + 6);
    const UINT32 uiDataPosition = uiPosition + CHUNK_HEADER_SIZE;
    // Compared with the room left rather than added to the position, since a huge size could
    // overflow the sum and pass.
    if (pHeader->uiSize > uiLimit - uiDataPosition)
    {
        MarkCorrupt("BeginChunk", "chunk size overruns its container");
        return false;
    }
    return true;
}

// Writing uses both arguments; reading ignores them and takes the values from the file. When
// reading, the position must be at a header, that is, at the end of the previous sibling or just
// after the child count.
bool CChunkFile::BeginChunk(UINT32 uiChunkID, UINT8 ubContainer)
{
    if (m_hFile == 0)
    {
        return false;
    }
    if (m_fWriting)
    {
        if (uiChunkID == 0)
        {
            srAssertFail("chunkID!=0", __FILE__, __LINE__, nullptr);
            return false;
        }
        UINT8 abHeader[CHUNK_HEADER_SIZE];
        PutU32(abHeader, uiChunkID);
        abHeader[4] = ubContainer;
        abHeader[5] = 0;
        PutU32(abHeader + 6, 0);
        UINT32 uiWritten = 0;
        const bool fOk = FileWrite(m_hFile, abHeader, CHUNK_HEADER_SIZE, &uiWritten) &&
                         uiWritten == CHUNK_HEADER_SIZE;
        if (!fOk)
        {
            m_fWriteFailed = true;
        }
        // Pushed even after a failed write so that the nesting stays whole.
        PushChunk({uiChunkID, ubContainer, 0, 0}, Position());
        return fOk;
    }

    ChunkHeader header{};
    if (m_fCorrupt || !ReadHeader(&header))
    {
        // A stand-in that the usual reading loop skips as deleted, so that
        // a reader that does not check the result still ends in step.
        PushChunk({0, 0, 1, 0}, Position());
        return false;
    }
    PushChunk(header, Position());
    return true;
}

// When writing, the size is the distance from the data position to the current one, so the
// position must be at the end of the data. A chunk with data at 24 and 3 bytes written ends at 27,
// and size 3 goes to offset 20. When reading, only the stacks are popped.
bool CChunkFile::EndChunk()
{
    if (m_Headers.empty())
    {
        return false;
    }
    const UINT32 uiDataPosition = PopOrZero(m_DataPositions);
    PopOrZero(m_Headers);
    bool fOk = true;
    if (m_fWriting && m_hFile != 0)
    {
        const UINT32 uiPosition = Position();
        const UINT32 uiSize = uiPosition >= uiDataPosition ? uiPosition - uiDataPosition : 0;
        UINT8 abSize[4];
        PutU32(abSize, uiSize);
        fOk = WriteBytesAt(uiDataPosition - SIZE_FIELD_BACK, abSize, 4);
        if (!m_WriteCounts.empty())
        {
            // Counts the finished chunk in the container around it. A container has to call
            // EndChildren before this, or it would raise its own count instead of its parent's.
            ++m_WriteCounts.back();
        }
    }
    return fOk;
}

// Turns the current chunk into a container when writing, or reads its child count when reading.
// The position must be at the start of the chunk's data, where the count is stored.
bool CChunkFile::BeginChildren()
{
    if (m_hFile == 0 || !HasCurrentChunk(m_Headers, __LINE__))
    {
        return false;
    }
    if (m_fWriting)
    {
        m_Headers.back().ubContainer = 1;
        const UINT8 ubFlag = 1;
        bool fOk = WriteBytesAt(m_DataPositions.back() - CONTAINER_FLAG_BACK, &ubFlag, 1);
        m_WriteCounts.push_back(0);
        const UINT8 abZero[4] = {0, 0, 0, 0};
        UINT32 uiWritten = 0;
        if (!FileWrite(m_hFile, abZero, 4, &uiWritten) || uiWritten != 4)
        {
            m_fWriteFailed = true;
            fOk = false;
        }
        return fOk;
    }

    UINT8 abCount[4];
    UINT32 uiRead = 0;
    if (m_fCorrupt || GetChunkBytesLeft() < 4 || !FileRead(m_hFile, abCount, 4, &uiRead) ||
        uiRead != 4)
    {
        MarkCorrupt("BeginChildren", "missing child count");
        // A zero count is pushed even on failure, so that a loop over the children does nothing
        // and the matching EndChildren pops this entry, not the parent's.
        m_ReadCounts.push_back(0);
        return false;
    }
    // Every child needs at least its header, which bounds an honest count.
    const UINT32 uiCount = GetU32(abCount);
    // With 13 bytes left after the count, at most 13 / 10 = 1 child fits, so a count of 2 is
    // rejected.
    if (uiCount > GetChunkBytesLeft() / CHUNK_HEADER_SIZE)
    {
        MarkCorrupt("BeginChildren", "child count larger than its container can hold");
        m_ReadCounts.push_back(0);
        return false;
    }
    m_ReadCounts.push_back(uiCount);
    return true;
}

bool CChunkFile::EndChildren()
{
    if (m_fWriting && m_hFile != 0)
    {
        const UINT32 uiCount = PopOrZero(m_WriteCounts);
        if (m_DataPositions.empty())
        {
            return false;
        }
        UINT8 abCount[4];
        PutU32(abCount, uiCount);
        return WriteBytesAt(m_DataPositions.back(), abCount, 4);
    }
    PopOrZero(m_ReadCounts);
    return true;
}

// Knows only counts read from the file: 0 throughout a created file, and in append mode the count
// found at opening.
UINT32 CChunkFile::GetChildCount() const
{
    return m_ReadCounts.empty() ? 0 : m_ReadCounts.back();
}

UINT32 CChunkFile::GetChunkID() const
{
    if (!HasCurrentChunk(m_Headers, __LINE__))
    {
        return 0;
    }
    return m_Headers.back().uiID;
}

// Includes the child count and all nested chunks of a container. For a chunk begun in writing mode
// it stays 0, as EndChunk puts the real size only in the file.
UINT32 CChunkFile::GetChunkSize() const
{
    if (!HasCurrentChunk(m_Headers, __LINE__))
    {
        return 0;
    }
    return m_Headers.back().uiSize;
}

bool CChunkFile::IsDeleted() const
{
    if (!HasCurrentChunk(m_Headers, __LINE__))
    {
        return false;
    }
    return m_Headers.back().ubDeleted != 0;
}

bool CChunkFile::IsContainer() const
{
    if (!HasCurrentChunk(m_Headers, __LINE__))
    {
        return false;
    }
    return m_Headers.back().ubContainer != 0;
}

// Only the flag byte changes; the data, the size and the parent's child count stay, so readers
// have to test IsDeleted themselves.
bool CChunkFile::FlagDeleted()
{
    if (m_hFile == 0 || !HasCurrentChunk(m_Headers, __LINE__))
    {
        return false;
    }
    // The stand-in of a bad header has no place in the file.
    if (m_fCorrupt)
    {
        return false;
    }
    const UINT8 ubFlag = 1;
    if (!WriteBytesAt(m_DataPositions.back() - DELETED_FLAG_BACK, &ubFlag, 1))
    {
        return false;
    }
    // Updated only after the file was, so IsDeleted agrees with the disk.
    m_Headers.back().ubDeleted = 1;
    return true;
}

// Works from the data position, so it reaches the chunk's end however much of it has been read.
bool CChunkFile::SkipChunk()
{
    if (m_hFile == 0 || !HasCurrentChunk(m_Headers, __LINE__))
    {
        return false;
    }
    return SeekTo(m_DataPositions.back() + m_Headers.back().uiSize);
}

// For a container this is its child count, not its first child.
bool CChunkFile::SeekChunkData()
{
    if (m_hFile == 0 || !HasCurrentChunk(m_Headers, __LINE__))
    {
        return false;
    }
    return SeekTo(m_DataPositions.back());
}

// ---- raw data --------------------------------------------------------------

bool CChunkFile::Read(void* pBuffer, UINT32 uiCount, UINT32* puiRead)
{
    if (puiRead != nullptr)
    {
        *puiRead = 0;
    }
    if (m_fWriting)
    {
        srAssertFail("!m_fWriting", __FILE__, __LINE__, nullptr);
        return false;
    }
    if (m_hFile == 0 || m_fCorrupt)
    {
        return false;
    }
    // Never past the end of the open chunk: what follows belongs to others.
    const UINT32 uiAvailable = GetChunkBytesLeft();
    const UINT32 uiWanted = uiCount < uiAvailable ? uiCount : uiAvailable;
    UINT32 uiRead = 0;
    const bool fOk = uiWanted == 0 || FileRead(m_hFile, pBuffer, uiWanted, &uiRead);
    if (puiRead != nullptr)
    {
        *puiRead = uiRead;
    }
    // A short read still delivers what there was: asking for 10 bytes with 3 left fills 3, sets
    // *puiRead to 3 and returns false.
    return fOk && uiRead == uiCount;
}

bool CChunkFile::Write(const void* pBuffer, UINT32 uiCount, UINT32* puiWritten)
{
    if (puiWritten != nullptr)
    {
        *puiWritten = 0;
    }
    if (!m_fWriting)
    {
        srAssertFail("m_fWriting", __FILE__, __LINE__, nullptr);
        return false;
    }
    if (m_hFile == 0)
    {
        return false;
    }
    UINT32 uiWritten = 0;
    const bool fOk = uiCount == 0 || FileWrite(m_hFile, pBuffer, uiCount, &uiWritten);
    if (puiWritten != nullptr)
    {
        *puiWritten = uiWritten;
    }
    if (!fOk || uiWritten != uiCount)
    {
        // Remembered so that Close fails even if the caller ignored this result.
        m_fWriteFailed = true;
        return false;
    }
    return true;
}

// Copies the source's current chunk as raw bytes; a container brings its count and nested chunks
// along without being walked. The source must be at the start of the chunk's data, because Read
// has to deliver the full size. Its deleted flag is not carried over.
bool CChunkFile::CopyChunk(CChunkFile& source)
{
    if (!m_fWriting || m_hFile == 0)
    {
        return false;
    }
    if (source.m_fWriting)
    {
        srAssertFail("!m_fWriting", __FILE__, __LINE__, nullptr);
        return false;
    }
    const UINT32 uiID = source.GetChunkID();
    const UINT32 uiSize = source.GetChunkSize();
    const UINT8 ubContainer = source.m_Headers.empty() ? 0 : source.m_Headers.back().ubContainer;
    std::unique_ptr<UINT8[]> pData(new (std::nothrow) UINT8[uiSize > 0 ? uiSize : 1]);
    if (pData == nullptr || uiID == 0)
    {
        return false;
    }
    if (!source.Read(pData.get(), uiSize))
    {
        return false;
    }
    bool fOk = BeginChunk(uiID, ubContainer);
    // The call stands before && fOk so that it runs even after a failure, and EndChunk below
    // likewise, which keeps the nesting balanced.
    fOk = Write(pData.get(), uiSize) && fOk;
    fOk = EndChunk() && fOk;
    return fOk;
}
