#include "mainscreen/MainScreenServicesImpl.h"

#include "mainscreen/MGSPortraitAnims.h"

#include "mainscreen/MGSParts.h"

#include "game/Configuration.h"
#include "game/DeveloperMode.h"
#include "game/GameplayInit.h"
#include "mainscreen/MGSButtons.h"
#include "mainscreen/MGSCombatPanel.h"
#include "mainscreen/MGSDialogs.h"
#include "mainscreen/MGSInterface.h"
#include "mainscreen/MGSKeys.h"
#include "mainscreen/MGSLayout.h"
#include "mainscreen/MGSLevelUp.h"
#include "mainscreen/MGSLockPanel.h"
#include "mainscreen/MGSPartyMove.h"
#include "mainscreen/MGSRadar.h"
#include "mainscreen/MGSSpellCasting.h"
#include "mainscreen/MGSSpellIcons.h"
#include "mainscreen/MGSTextBox.h"
#include "mainscreen/MGSTrapPanel.h"
#include "mainscreen/MGSView.h"
#include "mainscreen/MGSWorldPause.h"
#include "mainscreen/MainGameScreen.h"
#include "render/Video2.h"

#include <algorithm>

namespace
{
// Colour spans are kept in bytes: a position past them colours nothing more.
constexpr UINT32 kServicesSpanLimit = 255;

UINT8 ServicesSpanByte(UINT32 uiValue)
{
    return static_cast<UINT8>(std::min(uiValue, kServicesSpanLimit));
}
} // namespace

void MainScreenServicesImpl::MGSTextBoxFreeAll()
{
    ::MGSTextBoxFreeAll();
}

void MainScreenServicesImpl::MGSResetState()
{
    MGSResetForLoadedGame();
}

void MainScreenServicesImpl::MGSTextBoxLineTimesToRemaining()
{
    ::MGSTextBoxLineTimesToRemaining();
}

void MainScreenServicesImpl::MGSTextBoxLineTimesToClock()
{
    ::MGSTextBoxLineTimesToClock();
}

void MainScreenServicesImpl::MGSTextBoxAddMessage(UINT32 uiPalette, const char16_t* wzText,
                                                  INT32 iBuffer, INT32 iWidth, bool fFlag)
{
    ::MGSTextBoxAddMessage(uiPalette, wzText, iBuffer, iWidth, fFlag);
}

void MainScreenServicesImpl::MGSTextBoxPopupLastMessage(INT32 iBuffer)
{
    ::MGSTextBoxPopupLastMessage(iBuffer);
}

void MainScreenServicesImpl::MGSTextBoxSetAppend(bool fOn, INT32 iPalette)
{
    ::MGSTextBoxSetAppend(fOn, iPalette);
}

void MainScreenServicesImpl::MGSTextBoxAppend(const char16_t* wzText, INT32 iBuffer)
{
    ::MGSTextBoxAppend(wzText, iBuffer);
}

void MainScreenServicesImpl::MGSCharacterMessage(INT32 iSlot, const char16_t* wzText)
{
    // The text is already formatted: it must not be read as a format.
    ::MGSCharacterMessage(iSlot, u"%s", wzText);
}

void MainScreenServicesImpl::MGSSetDirty(UINT32 uiBits)
{
    ::MGSSetDirty(uiBits);
}

// Requests reach the screen only while it is current with its record; any
// other time a redraw of it would be dropped.
bool MainScreenServicesImpl::MGSRedrawHeld()
{
    return !MGSIsCurrent();
}

void MainScreenServicesImpl::MGSRefreshPortraits()
{
    ::MGSSetDirty(DIRTY_PORTRAITS);
}

bool MainScreenServicesImpl::MGSNoSubscreenOpen()
{
    return ::MGSNoSubscreenOpen();
}

bool MainScreenServicesImpl::MGSHasModalDialog()
{
    return gpMGSModalDialog != nullptr;
}

void MainScreenServicesImpl::MGSUpdatePortraitRegions()
{
    ::MGSUpdatePortraitRegions();
}

void MainScreenServicesImpl::MGSShowPortraitDamage(INT32 iSlot, UINT32 uiDamage)
{
    ::MGSPortraitDamage(iSlot, static_cast<INT32>(uiDamage));
}

void MainScreenServicesImpl::MGSPortraitSpell(INT32 iSlot, INT32 iRealm, bool fBeneficial,
                                              INT32 iSpell)
{
    ::MGSPortraitSpell(iSlot, iRealm, fBeneficial, iSpell);
}

bool MainScreenServicesImpl::MGSWorldRunning()
{
    return MGSIsCurrent();
}

void MainScreenServicesImpl::MGSPauseWorld()
{
    ::MGSPauseWorld();
}

void MainScreenServicesImpl::MGSResumeWorld()
{
    ::MGSResumeWorld();
}

bool MainScreenServicesImpl::MGSLoadKeyboardMap()
{
    return ::MGSLoadKeyboardMap();
}

KeyMap* MainScreenServicesImpl::MGSGetKeyMap()
{
    return ::MGSGetKeyMap();
}

bool MainScreenServicesImpl::MGSWorldPaused()
{
    return gMGSModes.fWorldPaused != 0;
}

bool MainScreenServicesImpl::MGSDeveloperMode()
{
    return DeveloperMode();
}

// None of the screen's developer commands holds game turns: they always pass.
bool MainScreenServicesImpl::GameTurnsHeld()
{
    return false;
}

void MainScreenServicesImpl::MGSRedrawMonsterGroups()
{
    ::MGSRedrawMonsterGroups();
}

// The hovered monster's name tip carries its health: a changed monster whose
// tip is up loses it, and the hover builds it again with the new numbers.
void MainScreenServicesImpl::MGSRefreshMonsterDisplay(MonsterInfoEntry* pMonster)
{
    ::MGSDropMonsterTip(pMonster);
}

INT32 MainScreenServicesImpl::MGSInterfaceLayout()
{
    return gpMGSV != nullptr ? static_cast<INT32>(gpMGSV->uiLayout)
                             : static_cast<INT32>(gConfig.uiCurrentLayout);
}

void MainScreenServicesImpl::MGSRequestTargetUpdate()
{
    ::MGSRequestTargetUpdate();
}

// ---- the buttons and the combat action panel
void MainScreenServicesImpl::MGSRebuildSubmenu()
{
    ::MGSRebuildSubmenu();
}

bool MainScreenServicesImpl::MGSSubmenuOpen()
{
    return gpMGSV != nullptr && gpMGSV->iOpenSubmenu != -1;
}

void MainScreenServicesImpl::MGSCloseSubmenu()
{
    ::MGSCloseSubmenu();
}

void MainScreenServicesImpl::MGSRefreshLevelUpButtons()
{
    if (gXStatus.fCombatMode)
        ::MGSHideLevelUpButtons();
    else
        ::MGSUpdateLevelUpRegions();
}

// The panel belongs to one slot: a change of any member's possibilities
// re-evaluates it.
void MainScreenServicesImpl::MGSRefreshCombatPanel(INT32)
{
    ::MGSRefreshCombatPanel();
}

void MainScreenServicesImpl::MGSDisableButtons()
{
    ::MGSDisableButtons();
}

void MainScreenServicesImpl::MGSEnableButtons()
{
    ::MGSEnableButtons();
}

// ---- dialogs, screen changes and the time fade

void MainScreenServicesImpl::MGSMessageDialog(const char16_t* wzText, UINT32)
{
    ::MGSMessageDialog(wzText, nullptr, true, false);
}

void MainScreenServicesImpl::MGSSetInfoCharacter(INT32 iSlot)
{
    // The callers show a character for its equipment: with the inventory.
    ::MGSSetInfoCharacter(iSlot, true);
}

void MainScreenServicesImpl::RequestLevelChange(INT32 iLevel, INT32 iEntry, UINT8 ubValue)
{
    ::MGSRequestLevelChange(iLevel, iEntry, ubValue != 0);
}

bool MainScreenServicesImpl::MGSSetModalDialog(CDialog* pDialog)
{
    // One modal dialog at a time: a second one would leave the first unowned.
    if (pDialog == nullptr || !MGSIsCurrent() || gpMGSModalDialog != nullptr)
        return false;
    ::MGSSetModalDialog(pDialog);
    return true;
}

void MainScreenServicesImpl::MGSShowItemInfo(const PCItem* pItem, INT32 iSlot)
{
    ::MGSShowItemInfo(pItem, iSlot);
}

void MainScreenServicesImpl::MGSBuildTimeFade()
{
    MGSStartTimeFade();
}

void MainScreenServicesImpl::MGSToggleTimeFade()
{
    ::MGSToggleTimeFade();
}

bool MainScreenServicesImpl::MGSTimeFadeDone()
{
    return MGSStepTimeFade();
}

void MainScreenServicesImpl::MGSReleaseRestOverlays()
{
    MGSReleaseTimeFade();
}

// ---- the lock and trap panels ---------------------------------------------------------------

bool MainScreenServicesImpl::OpenLockPanel(Trigger* pTrigger)
{
    return ::OpenLockPanel(pTrigger);
}

bool MainScreenServicesImpl::OpenTrapPanel(Trigger* pTrigger)
{
    return ::OpenTrapPanel(pTrigger);
}

void MainScreenServicesImpl::LockSpellHook(INT32 iPower, INT32 iValue, bool fReverse)
{
    ::LockSpellHook(iPower, iValue, fReverse);
}

void MainScreenServicesImpl::KnockKnockHook(INT32 iPower, INT32 iValue, bool fFlag)
{
    ::KnockKnockHook(iPower, iValue, fFlag);
}

void MainScreenServicesImpl::SetPendingChest(bool fPending)
{
    gMGSModes.fChestPending = fPending ? 1 : 0;
}

// ---- combat messages

void MainScreenServicesImpl::MGSMonsterMessage(UINT32 uiMonsterID, const char16_t* wzText)
{
    // The text is already formatted: it must not be read as a format.
    ::MGSMonsterMessage(static_cast<INT32>(uiMonsterID), u"%s", wzText != nullptr ? wzText : u"");
}

void MainScreenServicesImpl::MGSTextBoxColourSpan(UINT32 uiPalette, UINT32 uiStart, UINT32 uiStop,
                                                  INT32 iBuffer)
{
    ::MGSTextBoxColourSpan(ServicesSpanByte(uiPalette), ServicesSpanByte(uiStart),
                           ServicesSpanByte(uiStop), iBuffer);
}

void MainScreenServicesImpl::MGSRebuildFormationRim()
{
    ::MGSRebuildFormationRim();
}

void MainScreenServicesImpl::MGSRotateViewCone()
{
    ::MGSRotateViewCone();
}

void MainScreenServicesImpl::MGSRadarMapCreate()
{
    ::MGSRadarMapCreate();
}

void MainScreenServicesImpl::RefreshRadarRange()
{
    ::MGSRadarFollowCombat();
}

// ---- the party-movement panel and fatigue
bool MainScreenServicesImpl::MGSOpenPartyMovementPanel()
{
    return ::MGSOpenPartyMovementPanel();
}

void MainScreenServicesImpl::MGSClosePartyMovementPanel()
{
    ::MGSClosePartyMovementPanel();
}

void MainScreenServicesImpl::MGSRefreshMovementButtons()
{
    ::MGSRefreshMovementButtons();
}

void MainScreenServicesImpl::MGSSetPartyMovementPercent(INT32 iPercent)
{
    if (gpMGSV != nullptr)
        gpMGSV->iPartyMovementPercent = iPercent;
    ::InvalidateMovementPanel();
}

void MainScreenServicesImpl::MGSSetFinishMoveEnabled(bool fEnabled)
{
    ::MGSSetFinishMoveEnabled(fEnabled);
}

void MainScreenServicesImpl::MGSFatiguePartyForDistances(float flDistance1, float flDistance2)
{
    ::FatiguePartyForDistances(flDistance1, flDistance2);
}

// ---- the active-spell icon strips
void MainScreenServicesImpl::MGSInvalidateSpellIcons()
{
    ::MGSInvalidateSpellIcons();
    // The strips are rebuilt from the tables with the roof and the view.
    if (gpMGSV != nullptr)
        ::MGSSetDirty(DIRTY_ROOF | DIRTY_MONSTER_ICONS);
}

// ---- the start and the end of a fight
void MainScreenServicesImpl::MGSTextBoxSelectBuffer(INT32 iBuffer)
{
    ::MGSTextBoxSelectBuffer(iBuffer);
}

void MainScreenServicesImpl::MGSTextBoxClear(INT32 iBuffer)
{
    ::MGSTextBoxClear(iBuffer);
}

void MainScreenServicesImpl::MGSCloseSubpanel(bool fKeepPending)
{
    ::MGSCloseSubpanel(fKeepPending);
}

void MainScreenServicesImpl::MGSRedrawAll()
{
    ::MGSRedrawAll();
}

// Outside a fight the view's redraw no longer rebuilds the combat strips,
// so their icons and regions go now, and the view is drawn over them.
void MainScreenServicesImpl::MGSClearCombatSpellIcons()
{
    ::MGSClearCombatSpellIcons();
    ::MGSInvalidateSpellIcons();
    if (gpMGSV != nullptr)
        ::MGSSetDirty(DIRTY_VIEW);
}

bool MainScreenServicesImpl::MGSIsCurrent()
{
    return ::MGSIsCurrent();
}

// ---- hover and targeting over the 3D view
// The item or the whole list is going away: its highlight goes with it, so
// the hover is only forgotten. -1 forgets any hovered item.
void MainScreenServicesImpl::MGSClearHoveredItem(INT32 iItemID)
{
    if (gpMGSV != nullptr && (iItemID == -1 || gpMGSV->iHoverItem == iItemID))
    {
        gpMGSV->iHoverItem = -1;
        FlushOverlayNodeList();
    }
}

// The monster lists start over: the old ids name nothing.
void MainScreenServicesImpl::MGSResetHoveredMonster()
{
    if (gpMGSV == nullptr)
        return;
    gpMGSV->iHoverMonster = -1;
    FlushOverlayNodeList();
}

void MainScreenServicesImpl::MGSClearHoverTargets()
{
    if (gpMGSV != nullptr)
        ::MGSClearHoverTargets();
}

void MainScreenServicesImpl::MGSChooseActionTarget(INT32 iSlot)
{
    if (gpMGSV != nullptr)
        ::MGSChooseActionTarget(iSlot);
}

UINT32 MainScreenServicesImpl::SpellConsidered()
{
    return ::SpellConsidered();
}
