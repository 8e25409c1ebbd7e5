/*
 * Reads and writes binary data in memory or on disk, and picks an input stream by a name's
 * extension. The base classes build sizes, relative seeks and little-endian numbers from the read,
 * write, seek and tell of the concrete streams. Reads here are all or nothing: a short one returns
 * 0. A disk output stream writes to a temporary file, which takes the target's name only when
 * commit succeeds.
 */
#include "sr/srStream.h"

#include <cstring>
#include <map>
#include <string>

// ---------------------------------------------------------------------------

INT64 srBinStream::getSize()
{
    INT64 here = tell();
    // The base seek refuses SR_SEEK_END, so a stream that does not handle it reports size 0.
    if (!seek(0, SR_SEEK_END))
        return 0;
    INT64 size = tell();
    seek(here);
    return size;
}

bool srBinStream::seek(INT64 offset, INT32 direction)
{
    switch (direction)
    {
    case SR_SEEK_SET:
        return seek(offset);
    case SR_SEEK_CUR:
        return seek(tell() + offset);
    case SR_SEEK_END: // streams that know their end override this
    default:
        return false;
    }
}

// Returns 0 to 255, or -1 when no byte is left. Unlike readU8 it does not itself mark the stream
// failed, so it can probe for the end.
INT32 srBinIStream::vget()
{
    UINT8 byte = 0;
    return read(&byte, 1) == 1 ? byte : -1;
}

bool srBinIStream::readU8(UINT8& value)
{
    if (read(&value, 1) == 1)
        return true;
    setState(SR_STREAM_FAILED);
    return false;
}

bool srBinIStream::readU16(UINT16& value)
{
    UINT8 b[2];
    if (read(b, 2) != 2)
    {
        setState(SR_STREAM_FAILED);
        return false;
    }
    // Low byte first: 34 12 in hexadecimal gives 0x1234. On a short read the value is left as it
    // was.
    value = static_cast<UINT16>(b[0] | (b[1] << 8));
    return true;
}

bool srBinIStream::readU32(UINT32& value)
{
    UINT8 b[4];
    if (read(b, 4) != 4)
    {
        setState(SR_STREAM_FAILED);
        return false;
    }
    // Widened to UINT32 before shifting, because a top byte of 0x80 or more shifted by 24 would
    // not fit a signed int.
    value = UINT32(b[0]) | (UINT32(b[1]) << 8) | (UINT32(b[2]) << 16) | (UINT32(b[3]) << 24);
    return true;
}

// Reads from the current position to the end, not the whole stream. More than 2^30 bytes is
// refused before memory is allocated. Nothing left to read counts as success with an empty vector.
bool srBinIStream::readAll(std::vector<UINT8>& out)
{
    out.clear();
    if (!isGood())
        return false;
    INT64 size = getSize() - tell();
    if (size < 0 || size > (INT64(1) << 30))
        return false;
    out.resize(static_cast<size_t>(size));
    return size == 0 || read(out.data(), out.size()) == out.size();
}

bool srBinOStream::writeU16(UINT16 value)
{
    // Split by shifts, so the low byte comes first whatever the byte order of the machine.
    UINT8 b[2] = {static_cast<UINT8>(value), static_cast<UINT8>(value >> 8)};
    return write(b, 2);
}

bool srBinOStream::writeU32(UINT32 value)
{
    UINT8 b[4] = {static_cast<UINT8>(value), static_cast<UINT8>(value >> 8),
                  static_cast<UINT8>(value >> 16), static_cast<UINT8>(value >> 24)};
    return write(b, 4);
}

// ---------------------------------------------------------------------------
// Memory streams

srBinIMStream::srBinIMStream(const void* data, size_t size)
    : m_pData(static_cast<const UINT8*>(data)), m_size(data ? size : 0)
{
}

bool srBinIMStream::seek(INT64 offset, INT32 direction)
{
    // An end offset is normally zero or negative: size 10 and offset -4 give position 6.
    if (direction == SR_SEEK_END)
        return seek(static_cast<INT64>(m_size) + offset);
    return srBinStream::seek(offset, direction);
}

bool srBinIMStream::seek(INT64 position)
{
    // The position just past the last byte is allowed. A refused seek keeps the old position but
    // marks the stream failed.
    if (position < 0 || static_cast<UINT64>(position) > m_size)
    {
        setState(SR_STREAM_FAILED);
        return false;
    }
    m_position = static_cast<size_t>(position);
    return true;
}

size_t srBinIMStream::read(void* buffer, size_t count)
{
    // The position never exceeds the size, so this subtraction cannot wrap, while adding count to
    // the position could. Asking for 4 bytes at position 8 of 10 moves to 10 and returns 0.
    if (count > m_size - m_position)
    {
        m_position = m_size;
        return 0;
    }
    std::memcpy(buffer, m_pData + m_position, count);
    m_position += count;
    return count;
}

bool srBinOMStream::seek(INT64 position)
{
    // Seeking back to overwrite is allowed, seeking past the end is not, so the data has no gaps.
    if (position < 0 || static_cast<UINT64>(position) > m_data.size())
    {
        setState(SR_STREAM_FAILED);
        return false;
    }
    m_position = static_cast<size_t>(position);
    return true;
}

bool srBinOMStream::write(const void* buffer, size_t count)
{
    // Grows only by what passes the end: 4 bytes at position 8 of 10 overwrite 2 and make the size
    // 12.
    if (m_position + count > m_data.size())
        m_data.resize(m_position + count);
    if (count)
        std::memcpy(m_data.data() + m_position, buffer, count);
    m_position += count;
    return true;
}

// ---------------------------------------------------------------------------
// Disk streams

srBinIFStream::srBinIFStream(const char* path)
{
    // A missing path or file still yields a stream object, but one in the failed state.
    m_pFile = path ? std::fopen(path, "rb") : nullptr;
    if (!m_pFile)
        setState(SR_STREAM_FAILED);
}

srBinIFStream::~srBinIFStream()
{
    if (m_pFile)
        std::fclose(m_pFile);
}

bool srBinIFStream::seek(INT64 position)
{
    if (!m_pFile || position < 0 || std::fseek(m_pFile, static_cast<long>(position), SEEK_SET))
    {
        setState(SR_STREAM_FAILED);
        return false;
    }
    return true;
}

INT64 srBinIFStream::tell()
{
    return m_pFile ? std::ftell(m_pFile) : 0;
}

INT64 srBinIFStream::getSize()
{
    if (!m_pFile)
        return 0;
    long here = std::ftell(m_pFile);
    std::fseek(m_pFile, 0, SEEK_END);
    long size = std::ftell(m_pFile);
    std::fseek(m_pFile, here, SEEK_SET);
    // ftell returns -1 on error, which is reported as size 0.
    return size < 0 ? 0 : size;
}

bool srBinIFStream::seek(INT64 offset, INT32 direction)
{
    if (direction == SR_SEEK_END)
        return seek(getSize() + offset);
    return srBinStream::seek(offset, direction);
}

size_t srBinIFStream::read(void* buffer, size_t count)
{
    if (!m_pFile)
        return 0;
    size_t got = std::fread(buffer, 1, count, m_pFile);
    // A short read returns 0, although the file position has moved and part of the buffer may be
    // filled.
    return got == count ? count : 0;
}

srBinOFStream::srBinOFStream(const char* path)
{
    if (path)
    {
        // For "a.bin" the data goes to "a.bin.tmp", so an existing target is untouched while
        // writing.
        std::string target = path, temp = target + ".tmp";
        // Copies the terminating zero too, as data() is later passed as a C string.
        m_path.assign(target.c_str(), target.c_str() + target.size() + 1);
        m_tempPath.assign(temp.c_str(), temp.c_str() + temp.size() + 1);
        m_pFile = std::fopen(m_tempPath.data(), "wb");
    }
    if (!m_pFile)
        setState(SR_STREAM_FAILED);
}

srBinOFStream::~srBinOFStream()
{
    // A file still open here was never committed, so its temporary file is thrown away.
    if (m_pFile)
    {
        std::fclose(m_pFile);
        std::remove(m_tempPath.data());
    }
}

bool srBinOFStream::seek(INT64 position)
{
    if (!m_pFile || position < 0 || std::fseek(m_pFile, static_cast<long>(position), SEEK_SET))
    {
        setState(SR_STREAM_FAILED);
        return false;
    }
    return true;
}

INT64 srBinOFStream::tell()
{
    return m_pFile ? std::ftell(m_pFile) : 0;
}

bool srBinOFStream::write(const void* buffer, size_t count)
{
    if (!m_pFile || std::fwrite(buffer, 1, count, m_pFile) != count)
    {
        setState(SR_STREAM_FAILED);
        return false;
    }
    return true;
}

// Works once: the file is closed and m_pFile cleared, so a second call returns false and the
// destructor has nothing to remove.
bool srBinOFStream::commit()
{
    if (!m_pFile)
        return false;
    bool ok = isGood() && std::fflush(m_pFile) == 0;
    // fclose stands on the left of && so that the file is closed even when ok is already false. It
    // must be closed before the rename, and a failed close also counts as lost data.
    ok = std::fclose(m_pFile) == 0 && ok;
    m_pFile = nullptr;
    if (ok)
        ok = std::rename(m_tempPath.data(), m_path.data()) == 0;
    if (!ok)
        std::remove(m_tempPath.data());
    return ok;
}

// ---------------------------------------------------------------------------
// Stream opener table

namespace
{
// Changes only A to Z, independent of the locale; null becomes an empty string.
std::string LowerCase(const char* text)
{
    std::string s = text ? text : "";
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Built on first use, so openers can be registered during static initialisation. The table deletes
// no opener: each must outlive its entry.
std::map<std::string, srIStreamOpener::Opener*>& Openers()
{
    static std::map<std::string, srIStreamOpener::Opener*> openers;
    return openers;
}

const char* Extension(const char* name)
{
    const char* dot = std::strrchr(name, '.');
    const char* slash = std::strrchr(name, '/');
    const char* backslash = std::strrchr(name, '\\');
    // A dot before the last separator belongs to a directory: "a.b/c" has no extension, while
    // "a.tar.gz" gives "gz". The result points into name.
    if (!dot || (slash && slash > dot) || (backslash && backslash > dot))
        return "";
    return dot + 1;
}
} // namespace

void srIStreamOpener::addStreamType(const char* type, Opener* opener)
{
    if (type && opener)
        Openers()[LowerCase(type)] = opener;
}

void srIStreamOpener::removeStreamType(const char* type)
{
    Openers().erase(LowerCase(type));
}

void srIStreamOpener::removeAll()
{
    Openers().clear();
}

srIStreamOpener::Opener* srIStreamOpener::findOpener(const char* type)
{
    auto it = Openers().find(LowerCase(type));
    return it == Openers().end() ? nullptr : it->second;
}

srBinIStream* srIStreamOpener::open(const char* name)
{
    if (!name)
        return nullptr;
    // A registered opener decides alone; there is no fallback to the disk if it returns null.
    if (Opener* opener = findOpener(Extension(name)))
        return opener->open(name);
    // The caller owns the new stream and must check its state, since a file that cannot be opened
    // still gives a non-null pointer.
    return new (std::nothrow) srBinIFStream(name);
}
