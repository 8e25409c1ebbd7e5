/*
 * Holds one process-wide hook with its context and turns its refusal into a noted EIO and a false
 * result.
 */
#include "platform/FileFaults.h"

#include <cerrno>

#include "platform/FileManager.h"

namespace
{
FileFaultHook s_pHook = nullptr;
void* s_pContext = nullptr;
} // namespace

void SetFileFaultHook(FileFaultHook pHook, void* pContext)
{
    s_pHook = pHook;
    s_pContext = pContext;
}

bool FileOperationAllowed(FileOperation operation, const char* zPath)
{
    // A null path is replaced, so the hook can read a string.
    if (s_pHook == nullptr || !s_pHook(operation, zPath != nullptr ? zPath : "", s_pContext))
        return true;
    // A failed disk as the system reports one.
    NoteFileError(EIO);
    return false;
}
