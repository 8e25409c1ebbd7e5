#pragma once
// Free space on the game directory's drive.

#include "platform/Types.h"

inline constexpr UINT64 DISK_SPACE_WARNING_BYTES = 255ull * 1024 * 1024;

// More than 255 MB are free where the game directory lies; true when the
// question cannot be answered, so that no false warning is shown.
bool DiskSpaceOver255MB();
