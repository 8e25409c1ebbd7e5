#include "game/FileReplace.h"

#include "platform/FileManager.h"
#include "platform/Format.h"

void TemporaryPathFor(const char* zPath, char* zTemporary, unsigned int uiCapacity)
{
    FormatText(zTemporary, uiCapacity, "%s.tmp", zPath);
}

bool ReplaceFileWithTemporary(const char* zTemporary, const char* zDestination)
{
    // An old file may be read-only; the new one takes its place either way.
    if (FileExistsOnDisk(zDestination))
        FileClearAttributes(zDestination);
    if (FileRename(zTemporary, zDestination))
        return true;
    FileDelete(zTemporary);
    return false;
}
