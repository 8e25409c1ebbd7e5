/*
 * Connects the library's texture loading to the game's file manager. RegisterTextureStreams hands
 * one static opener to the library for both stream types, and the opener makes a new stream for
 * each name. A stream owns its file handle from constructor to destructor, and a zero handle marks
 * one that never opened: seeking then fails, while tell and read return 0.
 */
#include "render/dvBinIStream.h"

#include <limits>
#include <new>
#include <string>

#include "sr/srCore.h"

namespace
{
class dvBinIStreamOpener : public srIStreamOpener::Opener
{
  public:
    // Null only when memory runs out; a file that doesn't open still yields a stream, in the
    // failed state.
    srBinIStream* open(const char* name) override { return new (std::nothrow) dvBinIStream(name); }
    const char* getName() const override { return "dvBinIStream"; }
};

dvBinIStreamOpener s_opener;

bool FitsFileOffset(INT64 value)
{
    // FileSeek takes a 32-bit offset, so larger values are refused rather than cut off.
    return value >= std::numeric_limits<INT32>::min() && value <= std::numeric_limits<INT32>::max();
}
} // namespace

dvBinIStream::dvBinIStream(const char* zName)
{
    std::string path = zName ? zName : "";
    for (char& c : path)
    {
        if (c == '/')
            c = '\\';
    }
    if (!path.empty())
        m_hFile = FileOpen(path.c_str(), FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    setState(m_hFile == 0 ? SR_STREAM_FAILED : 0);
}

dvBinIStream::~dvBinIStream()
{
    if (m_hFile != 0)
        FileClose(m_hFile);
}

bool dvBinIStream::seek(INT64 position)
{
    return seek(position, SR_SEEK_SET);
}

bool dvBinIStream::seek(INT64 offset, INT32 direction)
{
    UINT32 uiMethod = 0;
    switch (direction)
    {
    case SR_SEEK_SET:
        uiMethod = FILE_SEEK_FROM_START;
        break;
    case SR_SEEK_CUR:
        uiMethod = FILE_SEEK_FROM_CURRENT;
        break;
    case SR_SEEK_END:
        uiMethod = FILE_SEEK_FROM_END;
        break;
    default:
        // An unknown direction leaves the stream state alone, unlike a failed seek.
        return false;
    }
    if (m_hFile == 0 || !FitsFileOffset(offset) ||
        !FileSeek(m_hFile, static_cast<INT32>(offset), uiMethod))
    {
        setState(SR_STREAM_FAILED);
        return false;
    }
    return true;
}

INT64 dvBinIStream::tell()
{
    if (m_hFile == 0)
        return 0;
    return FileGetPos(m_hFile);
}

size_t dvBinIStream::read(void* buffer, size_t count)
{
    if (m_hFile == 0 || !buffer || count > std::numeric_limits<UINT32>::max())
        return 0;
    UINT32 uiRead = 0;
    // All or nothing: a short read at the end of the file reports 0, not the bytes it got.
    if (!FileRead(m_hFile, buffer, static_cast<UINT32>(count), &uiRead) || uiRead != count)
        return 0;
    return count;
}

void RegisterTextureStreams()
{
    srExtension::load("JPEGImporter");
    srExtension::load("TargaImporter");
    srIStreamOpener::addStreamType("jpg", &s_opener);
    srIStreamOpener::addStreamType("tga", &s_opener);
}

srIStreamOpener::Opener* GetTextureStreamOpener()
{
    return &s_opener;
}
