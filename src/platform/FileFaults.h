#pragma once
// An injectable fault layer under the file manager: while a hook is set, each
// write-side operation asks it first and fails (as the operation would when
// the disk fails) when the hook says so. Tests use it to prove that a save
// broken at any step leaves the previous file whole; the game never sets it.

#include "platform/Types.h"

enum class FileOperation
{
    Create, // opening a file for writing
    Write,
    Flush,
    Rename,
    Copy,
    Delete,
};

// True: the operation fails. zPath is the game path the operation names (the
// source of a rename or copy; "" for a write or flush of an open file).
using FileFaultHook = bool (*)(FileOperation operation, const char* zPath, void* pContext);

void SetFileFaultHook(FileFaultHook pHook, void* pContext);
// Whether the operation may go ahead (no hook, or the hook lets it).
bool FileOperationAllowed(FileOperation operation, const char* zPath);
