/*
 * Forwards the calls of the FrontEndServices interface to the free functions of the individual
 * screens, so that callers depend on the interface alone. It keeps no state of its own. Where a
 * method and its target share a name, the leading :: is essential: without it the call would find
 * the method itself and recurse without end.
 */
#include "screens/FrontEndServicesImpl.h"

#include "screens/AutomapData.h"
#include "screens/AutomapScreen.h"
#include "screens/CharGenScreen.h"
#include "screens/IntroScreen.h"
#include "screens/OptionsScreen.h"
#include "screens/PleaseWaitScreen.h"
#include "screens/ReviewCharScreen.h"
#include "screens/ScreenFade.h"

bool FrontEndServicesImpl::ReadAutomapNodes(FileHandle hFile)
{
    // The reader's result is reduced to success or failure: any value other than 0 counts as
    // success.
    return ReadAutomapCells(hFile) != 0;
}

// Two resets belong together here, the one for the automap's data and the one for its screen.
void FrontEndServicesImpl::AutomapResetForLevel()
{
    ::AutomapResetForLevel();
    AutomapScreenResetForLevel();
}

void FrontEndServicesImpl::LoadingScreenTick()
{
    PleaseWaitScreenProgress();
}

// ---- character generation

INT32 FrontEndServicesImpl::PortraitFacing(INT32 iPortrait)
{
    return ::PortraitFacing(iPortrait);
}

void FrontEndServicesImpl::CGSEnableSkill(UINT32 uiSkill)
{
    ::CGSEnableSkill(uiSkill);
}

void FrontEndServicesImpl::CGSDisableSkill(UINT32 uiSkill)
{
    ::CGSDisableSkill(uiSkill);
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

void FrontEndServicesImpl::StartEndGameSequence()
{
    // The target has a different name here, so no :: is needed.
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

const char16_t* FrontEndServicesImpl::CurrentSaveName()
{
    return GetCurrentSaveName();
}

void FrontEndServicesImpl::SetCurrentSaveName(const char16_t* wzName)
{
    ::SetCurrentSaveName(wzName);
}

void FrontEndServicesImpl::SetMovieToPlay(INT32 iEntry)
{
    ::SetMovieToPlay(iEntry);
}
