#pragma once
// CChunkFile: a tree of tagged, size-prefixed chunks in one disk file.
//
// Every chunk is a 10-byte header (4-byte id in reading order, container
// flag, deleted flag, u32 data size) followed by its data; a container's
// data begins with a u32 count of the chunks written directly inside it.
// The outer chunk "RIFF" is always a container. Writing patches sizes and
// counts in place when a chunk ends; reading walks the chunks and skips what
// the reader does not want (deleted chunks included).
//
// Reading never leaves the bounds the headers give: a header whose size
// does not fit inside its parent (or the file) fails BeginChunk, and Read
// stops at the end of the innermost open chunk. After a failed header the
// object refuses further reads until it is closed.

#include <vector>

#include "platform/FileManager.h"
#include "platform/Types.h"

// A chunk id: the four characters as a little-endian u32, so that the file
// holds them in reading order.
constexpr UINT32 MakeChunkID(char c0, char c1, char c2, char c3)
{
    return UINT32(UINT8(c0)) | (UINT32(UINT8(c1)) << 8) | (UINT32(UINT8(c2)) << 16) |
           (UINT32(UINT8(c3)) << 24);
}
constexpr UINT32 MakeChunkID(const char (&zId)[5])
{
    return MakeChunkID(zId[0], zId[1], zId[2], zId[3]);
}

inline constexpr UINT32 CHUNK_ID_RIFF = MakeChunkID("RIFF");
inline constexpr UINT32 CHUNK_HEADER_SIZE = 10;

struct ChunkHeader
{
    UINT32 uiID;
    UINT8 ubContainer;
    UINT8 ubDeleted;
    UINT32 uiSize;
};

class CChunkFile
{
  public:
    CChunkFile();
    // Closes a file still open without patching anything.
    ~CChunkFile();
    CChunkFile(const CChunkFile&) = delete;
    CChunkFile& operator=(const CChunkFile&) = delete;

    bool Create(const char* zPath);
    bool OpenRead(const char* zPath);
    bool OpenUpdate(const char* zPath);
    bool OpenAppend(const char* zPath);
    // False when the final patching of a written file failed; with fSync the
    // written file is forced to the disk before it is closed (and false when
    // that fails).
    bool Close(bool fSync = false);

    // Reading ignores the arguments and reads the next header.
    bool BeginChunk(UINT32 uiChunkID = 0, UINT8 ubContainer = 0);
    bool EndChunk();
    bool BeginChildren();
    bool EndChildren();

    UINT32 GetChildCount() const;
    UINT32 GetChunkID() const;
    UINT32 GetChunkSize() const;
    bool IsDeleted() const;
    bool IsContainer() const;

    bool FlagDeleted();
    bool SkipChunk();
    bool SeekChunkData();

    bool Read(void* pBuffer, UINT32 uiCount, UINT32* puiRead = nullptr);
    bool Write(const void* pBuffer, UINT32 uiCount, UINT32* puiWritten = nullptr);
    bool CopyChunk(CChunkFile& source);

    // The open file, positioned inside the current chunk, for payload code
    // that reads and writes with FileRead and FileWrite itself.
    FileHandle GetFile() const { return m_hFile; }
    bool IsOpen() const { return m_hFile != 0; }
    bool IsWriting() const { return m_fWriting; }
    // Open-chunk depth (the outer chunk counts as 1 while a file is open).
    UINT32 GetDepth() const { return UINT32(m_Headers.size()); }
    // Bytes of the current chunk's data not yet read or written past.
    UINT32 GetChunkBytesLeft() const;

  private:
    bool Open(const char* zPath, UINT32 uiFlags, bool fAppend);
    bool ReadOuterChunk();
    bool WalkToEndOfChildren();
    bool ReadHeader(ChunkHeader* pHeader);
    bool WriteBytesAt(UINT32 uiPosition, const void* pData, UINT32 uiCount);
    bool SeekTo(UINT32 uiPosition);
    UINT32 Position() const;
    UINT32 CurrentLimit() const;
    void PushChunk(const ChunkHeader& header, UINT32 uiDataPosition);
    void MarkCorrupt(const char* zRoutine, const char* zWhat);
    void CloseFile();

    FileHandle m_hFile = 0;
    bool m_fWriting = false;
    bool m_fCorrupt = false;     // reading met a bad header: no further reads
    bool m_fWriteFailed = false; // some write or patch failed
    UINT32 m_uiFileSize = 0;
    std::vector<ChunkHeader> m_Headers;
    std::vector<UINT32> m_DataPositions;
    std::vector<UINT32> m_ReadCounts;
    std::vector<UINT32> m_WriteCounts;
};
