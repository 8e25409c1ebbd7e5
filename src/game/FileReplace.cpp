#include "game/FileReplace.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/FileManager.h"
#include "platform/Format.h"

namespace
{
constexpr UINT32 HOST_PATH_CAPACITY = 1024;

// The last component of a game path, whichever separator it uses.
std::string LastComponent(const char* zPath)
{
    std::string path(zPath);
    size_t uiSlash = path.find_last_of("\\/");
    return uiSlash == std::string::npos ? path : path.substr(uiSlash + 1);
}
} // namespace

void TemporaryPathFor(const char* zPath, char* zTemporary, unsigned int uiCapacity)
{
    FormatText(zTemporary, uiCapacity, "%s.tmp", zPath);
}

bool ReplaceFileWithTemporary(const char* zTemporary, const char* zDestination)
{
    char zTemporaryHost[HOST_PATH_CAPACITY];
    if (!ResolveGamePath(zTemporary, zTemporaryHost, sizeof(zTemporaryHost)))
        return false;

    std::filesystem::path destination;
    char zDestinationHost[HOST_PATH_CAPACITY];
    if (ResolveGamePath(zDestination, zDestinationHost, sizeof(zDestinationHost)))
    {
        FileClearAttributes(zDestination);
        destination = zDestinationHost;
    }
    else
    {
        // No old file: the new one takes the name beside the temporary file.
        destination =
            std::filesystem::path(zTemporaryHost).parent_path() / LastComponent(zDestination);
    }

    std::error_code error;
    std::filesystem::rename(zTemporaryHost, destination, error);
    if (error)
    {
        FileDelete(zTemporary);
        return false;
    }
    return true;
}
