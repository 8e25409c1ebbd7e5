#include "game/LoadSaveGame.h"

#include "platform/DebugOutput.h"
#include "platform/FileManager.h"
#include "platform/Format.h"
#include "services/NotBuilt.h"

bool VerifyDataSubdirs()
{
    for (const char* zDirectory : DATA_SUBDIRS)
    {
        if (!IsDirectory(zDirectory) && !MakeFileManDirectory(zDirectory))
        {
            DEBUG_MSG(FormatString(
                "VerifyDataSubdirs: ERROR - MakeFileManDirectory failed on directory %s",
                zDirectory));
            return false;
        }
        INT32 iAttributes = FileGetAttributes(zDirectory);
        if (iAttributes != -1 && (iAttributes & FILE_SYSTEM_ATTRIB_READONLY) != 0)
        {
            FileClearAttributes(zDirectory);
            iAttributes = FileGetAttributes(zDirectory);
        }
        if (iAttributes == -1)
        {
            DEBUG_MSG(FormatString(
                "VerifyDataSubdirs: ERROR - FileGetAttributes failed on directory %s", zDirectory));
            return false;
        }
        if ((iAttributes & FILE_SYSTEM_ATTRIB_DIRECTORY) == 0)
        {
            DEBUG_MSG(FormatString("VerifyDataSubdirs: ERROR - %s is not a directory", zDirectory));
            return false;
        }
        if ((iAttributes & FILE_SYSTEM_ATTRIB_READONLY) != 0)
        {
            DEBUG_MSG(FormatString(
                "VerifyDataSubdirs: ERROR - Data directory %s is write-protected", zDirectory));
            return false;
        }
    }
    return true;
}

bool FindNewestQuickSave(char* zName, UINT32 uiCapacity)
{
    ReportNotBuilt("LoadSaveGame.FindNewestQuickSave");
    if (zName != nullptr && uiCapacity > 0)
        zName[0] = '\0';
    return false;
}

INT32 GetSaveGameLevel(const char*)
{
    ReportNotBuilt("LoadSaveGame.GetSaveGameLevel");
    return 0;
}

bool SaveCharacter(PCRecord*, INT32, bool)
{
    ReportNotBuilt("LoadSaveGame.SaveCharacter");
    return false;
}
