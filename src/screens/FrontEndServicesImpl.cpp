#include "screens/FrontEndServicesImpl.h"

#include "screens/AutomapData.h"
#include "screens/AutomapScreen.h"
#include "screens/PleaseWaitScreen.h"
#include "screens/ReviewCharScreen.h"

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

// ---- the review-character screen

void FrontEndServicesImpl::RCSShowMessage(const char16_t* wzText)
{
    ::RCSShowMessage(wzText, nullptr, true, false);
}

void FrontEndServicesImpl::RCSSetDirty(UINT32 uiBits)
{
    ::RCSSetDirty(uiBits);
}
