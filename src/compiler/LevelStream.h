#pragma once
// One stream for both directions of the level files: the same transfer code
// reads a record from the editor level and writes it into the processed
// level, so the two layouts cannot drift apart. Fields are little-endian
// and moved one by one. A failure sticks: every later transfer does nothing
// and reports false, so a record routine may check once at its end.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/FileManager.h"
#include "platform/Types.h"

struct LevelRecord;

class LevelStream
{
  public:
    LevelStream(FileHandle hFile, bool fWriting, LevelRecord* pLevel);
    ~LevelStream();
    LevelStream(const LevelStream&) = delete;
    LevelStream& operator=(const LevelStream&) = delete;

    bool Writing() const { return m_fWriting; }
    bool Reading() const { return !m_fWriting; }
    bool Ok() const { return m_fOk; }
    void Fail() { m_fOk = false; }
    LevelRecord* Level() const { return m_pLevel; }

    // Stored bytes as they are.
    bool Raw(void* pData, size_t size);
    template <size_t N> bool Raw(UINT8 (&data)[N]) { return Raw(data, N); }
    template <size_t N> bool Raw(char (&data)[N]) { return Raw(data, N); }
    bool U8(UINT8& value);
    bool U16(UINT16& value);
    bool S16(INT16& value);
    bool U32(UINT32& value);
    bool S32(INT32& value);
    bool F32(float& value);
    bool Floats(float* pValues, size_t count);
    // A block of `size` stored bytes; on reading the block is made only when
    // the file still holds that many bytes.
    bool Block(std::vector<UINT8>& bytes, UINT64 size);
    // True when the file holds at least `size` more bytes (always when writing).
    bool Holds(UINT64 size);

    // Writing: sends what is buffered to the file.
    bool Flush();

    // The processed level's layout, where it differs from the editor's: the
    // stream writes the processed level and reads the editor's.
    bool Processed() const { return m_fWriting; }

  private:
    FileHandle m_hFile;
    bool m_fWriting;
    bool m_fOk = true;
    LevelRecord* m_pLevel;
    std::vector<UINT8> m_buffer;
};

// The text of a fixed-size name field: up to its first zero, never past it.
std::string FixedText(const void* pField, size_t size);

// The compiler's log lines and errors (as errors of the build log).
void LevelLog(const char* zText);
void LevelError(const char* zText);
