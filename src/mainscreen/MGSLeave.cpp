/*
 * Shuts the running game down in a fixed order: pop-ups go first, then the fight or the autosave
 * is dealt with, and after that the started flag is cleared and the screen is left.
 */
#include "mainscreen/MGSLeave.h"

#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/GameplayTime.h"
#include "game/LoadSaveGame.h"
#include "mainscreen/MainGameScreen.h"
#include "render/Video2.h"
#include "services/CombatServices.h"
#include "services/ServiceRegistry.h"
#include "ui/PopupMessageBox.h"
#include "ui/Screens.h"

namespace
{
constexpr INT32 OVERLAY_NONE = 0;
}

void MGSLeaveGame()
{
    MGSSetOverlayState(OVERLAY_NONE);
    PopupMessageBoxAbort();
    // No autosave is made while a fight is on.
    if (gXStatus.fCombatMode)
        GetCombatServices().EndCombat(true);
    else if (AnyPartyMemberActive() && gStatus.fGameEnded == 0)
        AutoSaveGame(true);
    if (gXStatus.fResting)
        EndResting();
    gStatus.fGameStarted = 0;
    ClearItemCursor();
    FlagScreenExit();
    SetOverlayMode(false);
}
