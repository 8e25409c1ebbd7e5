#include "screens/FrontEndServicesImpl.h"

#include "screens/AutomapData.h"
#include "screens/ScreenFade.h"

bool FrontEndServicesImpl::ReadAutomapNodes(FileHandle hFile)
{
    return ReadAutomapCells(hFile) != 0;
}

void FrontEndServicesImpl::StartEndGameSequence()
{
    StartEndgameFade();
}

void FrontEndServicesImpl::StartScreenFade(bool fWhite, INT32 iDirection, UINT32 uiDuration,
                                           ScreenFadeEnd pfnEnd, bool fOnTop, bool fSelfRender)
{
    ::StartScreenFade(fWhite, iDirection, uiDuration, pfnEnd, fOnTop, fSelfRender);
}

bool FrontEndServicesImpl::UpdateScreenFade()
{
    return ::UpdateScreenFade();
}

void FrontEndServicesImpl::StartPartyDeadSequence()
{
    ::StartPartyDeadSequence();
}

void FrontEndServicesImpl::UpdateEndSequence()
{
    ::UpdateEndSequence();
}
