/*
 * Gives the lower subsystems a way to drive the main game screen through the MainScreenServices
 * interface. Many overrides pass straight to a global function of the same name, while others turn
 * the request into dirty bits, mode flags or a check first. The class has no data members: what it
 * reads and changes lies in the screen's globals, such as gpMGSV, gMGSModes and gpMGSModalDialog.
 * Where a body reads or writes a field of gpMGSV it tests the pointer first, so such a call is
 * harmless while there is no record.
 */
#pragma once
// The main game screen's answers to the lower subsystems.

#include "services/MainScreenServices.h"

// Bodies that forward to a global function of the same name need the leading "::". Without it the
// name finds the member itself, and the call would recurse without end.
class MainScreenServicesImpl final : public MainScreenServices
{
  public:
    void MGSTextBoxFreeAll() override;
    void MGSResetState() override;
    void MGSTextBoxLineTimesToRemaining() override;
    void MGSTextBoxLineTimesToClock() override;
    void MGSTextBoxAddMessage(UINT32 uiPalette, const char16_t* wzText, INT32 iBuffer, INT32 iWidth,
                              bool fFlag) override;
    void MGSCharacterMessage(INT32 iSlot, const char16_t* wzText) override;
    void MGSTextBoxPopupLastMessage(INT32 iBuffer) override;
    void MGSTextBoxSetAppend(bool fOn, INT32 iPalette) override;
    void MGSTextBoxAppend(const char16_t* wzText, INT32 iBuffer) override;
    void MGSSetDirty(UINT32 uiBits) override;
    // The exact opposite of MGSWorldRunning: both ask MGSIsCurrent.
    bool MGSRedrawHeld() override;
    void MGSRefreshPortraits() override;
    bool MGSNoSubscreenOpen() override;
    bool MGSHasModalDialog() override;
    void MGSUpdatePortraitRegions() override;
    void MGSShowPortraitDamage(INT32 iSlot, UINT32 uiDamage) override;
    void MGSPortraitSpell(INT32 iSlot, INT32 iRealm, bool fBeneficial, INT32 iSpell) override;
    bool MGSWorldRunning() override;
    void MGSPauseWorld() override;
    void MGSResumeWorld() override;
    bool MGSLoadKeyboardMap() override;
    KeyMap* MGSGetKeyMap() override;
    bool MGSWorldPaused() override;
    bool MGSDeveloperMode() override;
    bool GameTurnsHeld() override;
    void MGSRedrawMonsterGroups() override;
    void MGSRefreshMonsterDisplay(MonsterInfoEntry* pMonster) override;
    // Uses the live record's layout if there is a record, else the configured one, so there is an
    // answer even before a record exists.
    INT32 MGSInterfaceLayout() override;
    void MGSRequestTargetUpdate() override;
    // ---- the buttons and the combat action panel
    void MGSRebuildSubmenu() override;
    // An iOpenSubmenu of -1 means none is open, and a missing record counts as closed too.
    bool MGSSubmenuOpen() override;
    void MGSCloseSubmenu() override;
    void MGSRefreshLevelUpButtons() override;
    void MGSRefreshCombatPanel(INT32 iSlot) override;
    void MGSDisableButtons() override;
    void MGSEnableButtons() override;

    // ---- dialogs, screen changes and the time fade
    void MGSMessageDialog(const char16_t* wzText, UINT32 uiFlags) override;
    void MGSSetInfoCharacter(INT32 iSlot) override;
    void RequestLevelChange(INT32 iLevel, INT32 iEntry, UINT8 ubValue) override;
    void MGSRebuildFormationRim() override;
    void MGSRotateViewCone() override;
    void MGSRadarMapCreate() override;
    void RefreshRadarRange() override;
    // False means the dialog was not passed on, so the caller still has to deal with it.
    bool MGSSetModalDialog(CDialog* pDialog) override;
    void MGSShowItemInfo(const PCItem* pItem, INT32 iSlot) override;
    void MGSBuildTimeFade() override;
    void MGSToggleTimeFade() override;
    // Not a plain query: each call runs MGSStepTimeFade and returns its result.
    bool MGSTimeFadeDone() override;
    void MGSReleaseRestOverlays() override;

    // ---- the lock and trap panels
    bool OpenLockPanel(Trigger* pTrigger) override;
    bool OpenTrapPanel(Trigger* pTrigger) override;
    void LockSpellHook(INT32 iPower, INT32 iValue, bool fReverse) override;
    void KnockKnockHook(INT32 iPower, INT32 iValue, bool fFlag) override;
    void SetPendingChest(bool fPending) override;

    // ---- combat messages
    void MGSMonsterMessage(UINT32 uiMonsterID, const char16_t* wzText) override;
    // The palette and both ends are capped at 255, so a span from 250 to 300 is passed on as 250
    // to 255.
    void MGSTextBoxColourSpan(UINT32 uiPalette, UINT32 uiStart, UINT32 uiStop,
                              INT32 iBuffer) override;

    // ---- the party-movement panel and fatigue
    bool MGSOpenPartyMovementPanel() override;
    void MGSClosePartyMovementPanel() override;
    void MGSRefreshMovementButtons() override;
    void MGSSetPartyMovementPercent(INT32 iPercent) override;
    void MGSSetFinishMoveEnabled(bool fEnabled) override;
    void MGSFatiguePartyForDistances(float flDistance1, float flDistance2) override;

    // ---- the active-spell icon strips
    void MGSInvalidateSpellIcons() override;

    // ---- the start and the end of a fight
    void MGSTextBoxSelectBuffer(INT32 iBuffer) override;
    void MGSTextBoxClear(INT32 iBuffer) override;
    void MGSCloseSubpanel(bool fKeepPending) override;
    void MGSRedrawAll() override;
    void MGSClearCombatSpellIcons() override;
    bool MGSIsCurrent() override;

    // ---- hover and targeting over the 3D view
    void MGSClearHoveredItem(INT32 iItemID) override;
    // Flushes the overlay node list even if no monster was hovered, unlike MGSClearHoveredItem,
    // which does so only on a match or for -1.
    void MGSResetHoveredMonster() override;
    void MGSClearHoverTargets() override;
    void MGSChooseActionTarget(INT32 iSlot) override;
    UINT32 SpellConsidered() override;
};
