#include "platform/FileFaults.h"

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
    return s_pHook == nullptr || !s_pHook(operation, zPath != nullptr ? zPath : "", s_pContext);
}
