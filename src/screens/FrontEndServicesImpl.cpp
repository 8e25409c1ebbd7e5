#include "screens/FrontEndServicesImpl.h"

#include "screens/AutomapData.h"
#include "screens/AutomapScreen.h"
#include "screens/PleaseWaitScreen.h"

bool FrontEndServicesImpl::ReadAutomapNodes(FileHandle hFile)
{
    return ReadAutomapCells(hFile) != 0;
}

void FrontEndServicesImpl::AutomapResetForLevel()
{
    ::AutomapResetForLevel();
    AutomapScreenResetForLevel();
}

void FrontEndServicesImpl::LoadingScreenTick()
{
    PleaseWaitScreenProgress();
}
