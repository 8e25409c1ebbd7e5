// The reader of the video configuration file that the setup program writes.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/FileManager.h"
#include "render/Video2.h"

namespace
{
// The whole file through the file manager, or straight from the host path
// when the file manager does not reach it (a path given on the command line
// may lie outside the game directory).
bool ReadWholeFile(const char* zPath, std::vector<char>& bytes)
{
    FileHandle handle = FileOpen(zPath, FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    if (handle != 0)
    {
        UINT32 uiSize = FileGetSize(handle);
        bytes.resize(uiSize);
        UINT32 uiRead = 0;
        bool fRead = uiSize == 0 || FileRead(handle, bytes.data(), uiSize, &uiRead);
        FileClose(handle);
        if (!fRead)
            return false;
        bytes.resize(uiRead);
        return true;
    }
    std::FILE* pFile = std::fopen(zPath, "rb");
    if (!pFile)
        return false;
    char buffer[512];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof(buffer), pFile)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + count);
    bool fFailed = std::ferror(pFile) != 0;
    std::fclose(pFile);
    return !fFailed;
}

// The next line without its line feed and a carriage return before it;
// false at the end of the data.
bool NextLine(const std::vector<char>& bytes, size_t& position, std::string& line)
{
    if (position >= bytes.size())
        return false;
    line.clear();
    while (position < bytes.size() && bytes[position] != '\n')
        line.push_back(bytes[position++]);
    if (position < bytes.size())
        ++position; // the line feed
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

void CopyField(const std::string& line, char* zField, size_t capacity)
{
    size_t length = std::min(line.size(), capacity - 1);
    std::memcpy(zField, line.data(), length);
    zField[length] = '\0';
}

INT32 DecimalField(const std::string& line)
{
    char zNumber[VIDEO_CONFIG_NUMBER_SIZE];
    CopyField(line, zNumber, sizeof(zNumber));
    return static_cast<INT32>(std::strtol(zNumber, nullptr, 10));
}
} // namespace

bool ReadVideoConfigFile(const char* zPath, VideoConfig* pConfig)
{
    if (!zPath || !pConfig)
        return false;
    std::vector<char> bytes;
    if (!ReadWholeFile(zPath, bytes))
        return false;
    size_t position = 0;
    std::string line;
    if (NextLine(bytes, position, line))
        CopyField(line, pConfig->zDeviceName, sizeof(pConfig->zDeviceName));
    if (NextLine(bytes, position, line))
        pConfig->iWidth = DecimalField(line);
    if (NextLine(bytes, position, line))
        pConfig->iHeight = DecimalField(line);
    if (NextLine(bytes, position, line))
        pConfig->iDepth = DecimalField(line);
    if (NextLine(bytes, position, line))
        CopyField(line, pConfig->zProviderName, sizeof(pConfig->zProviderName));
    return true;
}
