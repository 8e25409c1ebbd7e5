/*
 * Compares the space available to an ordinary process with the limit; exactly 255 MB does not
 * pass.
 */
#include "platform/DiskSpace.h"

#include <filesystem>
#include <system_error>

#include "platform/FileManager.h"

bool DiskSpaceOver255MB()
{
    const char* zDirectory = GetGameDirectory();
    std::error_code error;
    // An unset game directory falls back to the current one.
    const std::filesystem::space_info info =
        std::filesystem::space(zDirectory && *zDirectory ? zDirectory : ".", error);
    if (error)
        return true;
    return info.available > DISK_SPACE_WARNING_BYTES;
}
