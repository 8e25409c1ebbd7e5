#include "screens/FrontEndServicesImpl.h"

#include "screens/AutomapData.h"

bool FrontEndServicesImpl::ReadAutomapNodes(FileHandle hFile)
{
    return ReadAutomapCells(hFile) != 0;
}
