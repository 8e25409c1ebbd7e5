/*
 * Moves level values between memory and a file in little-endian form, with the same calls serving
 * both directions. The number methods pass their bytes through Raw, which gathers writes in a
 * buffer but reads straight from the file. All share one ok flag: once a step clears it, Raw moves
 * nothing more, so a caller can run many fields and test the last result.
 */
#include "compiler/LevelStream.h"

#include <cstring>
#include <string>

#include "platform/DebugOutput.h"
#include "platform/LittleEndian.h"

namespace
{
constexpr size_t WRITE_BUFFER_SIZE = 64 * 1024;
constexpr const char* LOG_LINE_END = "\n";

// The debug output ends every line itself.
std::string WithoutLineEnd(const char* zText)
{
    std::string text = zText ? zText : "";
    while (!text.empty() && text.back() == *LOG_LINE_END)
        text.pop_back();
    return text;
}
} // namespace

LevelStream::LevelStream(FileHandle hFile, bool fWriting, LevelRecord* pLevel)
    : m_hFile(hFile), m_fWriting(fWriting), m_pLevel(pLevel)
{
}

LevelStream::~LevelStream()
{
    if (m_fWriting)
        Flush();
}

bool LevelStream::Flush()
{
    if (!m_fWriting || m_buffer.empty())
        return m_fOk;
    UINT32 uiWritten = 0;
    if (!FileWrite(m_hFile, m_buffer.data(), static_cast<UINT32>(m_buffer.size()), &uiWritten))
        m_fOk = false;
    // Emptied even after a failed write, so the destructor's Flush does not send the same bytes
    // again.
    m_buffer.clear();
    return m_fOk;
}

bool LevelStream::Raw(void* pData, size_t size)
{
    if (!m_fOk)
        return false;
    if (size == 0)
        return true;
    if (m_fWriting)
    {
        const auto* p = static_cast<const UINT8*>(pData);
        m_buffer.insert(m_buffer.end(), p, p + size);
        // The size is tested after the append, so a write can exceed the limit: 65,530 bytes held
        // plus 10 go out as 65,540.
        if (m_buffer.size() >= WRITE_BUFFER_SIZE)
            Flush();
        return m_fOk;
    }
    UINT32 uiRead = 0;
    if (!FileRead(m_hFile, pData, static_cast<UINT32>(size), &uiRead))
        m_fOk = false;
    return m_fOk;
}

bool LevelStream::U8(UINT8& value)
{
    return Raw(&value, 1);
}

bool LevelStream::U16(UINT16& value)
{
    UINT8 bytes[2];
    // When reading, these bytes are only filler that Raw overwrites; when writing, decoding them
    // afterwards gives the same value back.
    PutLE16(bytes, value);
    if (!Raw(bytes, sizeof(bytes)))
        return false;
    value = GetLE16(bytes);
    return true;
}

bool LevelStream::S16(INT16& value)
{
    UINT16 stored = static_cast<UINT16>(value);
    if (!U16(stored))
        return false;
    value = static_cast<INT16>(stored);
    return true;
}

bool LevelStream::U32(UINT32& value)
{
    UINT8 bytes[4];
    PutLE32(bytes, value);
    if (!Raw(bytes, sizeof(bytes)))
        return false;
    value = GetLE32(bytes);
    return true;
}

bool LevelStream::S32(INT32& value)
{
    UINT32 stored = static_cast<UINT32>(value);
    if (!U32(stored))
        return false;
    value = static_cast<INT32>(stored);
    return true;
}

bool LevelStream::F32(float& value)
{
    UINT8 bytes[4];
    PutLEFloat(bytes, value);
    if (!Raw(bytes, sizeof(bytes)))
        return false;
    value = GetLEFloat(bytes);
    return true;
}

bool LevelStream::Floats(float* pValues, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        F32(pValues[i]);
    return m_fOk;
}

bool LevelStream::Holds(UINT64 size)
{
    if (m_fWriting || !m_fOk)
        return m_fOk;
    // Signed, so a position past the end gives a negative count, not a huge one.
    INT64 left = static_cast<INT64>(FileGetSize(m_hFile)) - FileGetPos(m_hFile);
    if (left < 0 || static_cast<UINT64>(left) < size)
        m_fOk = false;
    return m_fOk;
}

bool LevelStream::Block(std::vector<UINT8>& bytes, UINT64 size)
{
    // Writing ignores size and sends the vector's own length.
    if (m_fWriting)
        return Raw(bytes.data(), bytes.size());
    // Checked before the allocation, so a corrupt size fails here without claiming memory.
    if (!Holds(size))
        return false;
    bytes.assign(static_cast<size_t>(size), 0);
    return Raw(bytes.data(), bytes.size());
}

std::string FixedText(const void* pField, size_t size)
{
    const auto* p = static_cast<const char*>(pField);
    size_t length = 0;
    // A full field needs no terminator: four bytes ABCD give all four characters.
    while (length < size && p[length] != 0)
        ++length;
    return std::string(p, length);
}

void LevelLog(const char* zText)
{
    DEBUG_MSG(WithoutLineEnd(zText).c_str());
}

void LevelError(const char* zText)
{
    DEBUG_MSG(("ERROR: " + WithoutLineEnd(zText)).c_str());
}
