#pragma once
// What the lower subsystems ask of the main game screen: its message box,
// redraw requests, portraits, panels and the pausing of the 3D world.

#include "platform/Types.h"

class CDialog;
class KeyMap;
struct PCItem;
class Trigger;
struct MonsterInfoEntry;

class MainScreenServices
{
  public:
    virtual ~MainScreenServices() = default;

    virtual void MGSTextBoxFreeAll() = 0;
    // The screen's state back to its start, around loading a saved game.
    virtual void MGSResetState() = 0;
    // The used lines of the four message-box buffers: their clock values
    // turned into the display time left before a save, and back after a load.
    virtual void MGSTextBoxLineTimesToRemaining() = 0;
    virtual void MGSTextBoxLineTimesToClock() = 0;
    // A line in palette 0..15 for a buffer (-1 the current one), width -1
    // for the box's width less 10.
    virtual void MGSTextBoxAddMessage(UINT32 uiPalette, const char16_t* wzText, INT32 iBuffer,
                                      INT32 iWidth, bool fFlag) = 0;
    // A message prefixed by the character's name, in its palette.
    virtual void MGSCharacterMessage(INT32 iSlot, const char16_t* wzText) = 0;
    // The last message of a buffer (-1 the current one) again, in a screen
    // message box.
    virtual void MGSTextBoxPopupLastMessage(INT32 iBuffer) = 0;
    // Appending to the last line (palette -1: the line's own), and a text
    // appended to it in a buffer (-1 the current one).
    virtual void MGSTextBoxSetAppend(bool fOn, INT32 iPalette) = 0;
    virtual void MGSTextBoxAppend(const char16_t* wzText, INT32 iBuffer) = 0;
    virtual void MGSMessageDialog(const char16_t* wzText, UINT32 uiFlags) = 0;

    virtual void MGSSetDirty(UINT32 uiBits) = 0;
    // The screen holds back its redraw requests now.
    virtual bool MGSRedrawHeld() = 0;
    virtual bool MGSNoSubscreenOpen() = 0;
    virtual bool MGSHasModalDialog() = 0;
    virtual void MGSUpdatePortraitRegions() = 0;
    virtual void MGSRefreshPortraits() = 0;
    virtual void MGSShowPortraitDamage(INT32 iSlot, UINT32 uiDamage) = 0;
    // A spell landed on a party member: the burst of its realm (beneficial
    // or harmful) over the member's portrait, with the spell's sound.
    virtual void MGSPortraitSpell(INT32 iSlot, INT32 iRealm, bool fBeneficial, INT32 iSpell) = 0;
    virtual void MGSRebuildSubmenu() = 0;
    // The combat action submenu of the button bar: open, and closing it.
    virtual bool MGSSubmenuOpen() = 0;
    virtual void MGSCloseSubmenu() = 0;
    // The level-up buttons follow the combat mode: hidden in combat, their
    // regions set again outside it.
    virtual void MGSRefreshLevelUpButtons() = 0;
    // The combat panel of the slot's portrait is rebuilt.
    virtual void MGSRefreshCombatPanel(INT32 iSlot) = 0;
    virtual void MGSSetInfoCharacter(INT32 iSlot) = 0;

    // The 3D world runs on the main game screen; pausing and resuming it.
    virtual bool MGSWorldRunning() = 0;
    virtual void MGSPauseWorld() = 0;
    virtual void MGSResumeWorld() = 0;

    // Creates the key map (or clears it) and loads its default bindings;
    // the parser's result. The map then lives for the whole run.
    virtual bool MGSLoadKeyboardMap() = 0;
    // The key map, null before it was made.
    virtual KeyMap* MGSGetKeyMap() = 0;
    // Clears the screen's hovered item when it is this one.
    virtual void MGSClearHoveredItem(INT32 iItemID) = 0;
    // The developer switch that holds game turns.
    virtual bool GameTurnsHeld() = 0;
    virtual bool MGSWorldPaused() = 0;
    virtual void MGSDisableButtons() = 0;
    virtual void MGSEnableButtons() = 0;
    // The full-screen fade of resting: build, start or reverse, finished.
    virtual void MGSBuildTimeFade() = 0;
    virtual void MGSToggleTimeFade() = 0;
    virtual bool MGSTimeFadeDone() = 0;
    virtual void MGSReleaseRestOverlays() = 0;
    // ---- monsters and groups on the main game screen
    virtual void MGSRedrawMonsterGroups() = 0;
    virtual void MGSRefreshMonsterDisplay(MonsterInfoEntry* pMonster) = 0;
    virtual void MGSResetHoveredMonster() = 0;
    virtual bool MGSDeveloperMode() = 0;
    // The interface layout value of the main game screen (1 and 2 narrow the
    // party camera's upward view).
    virtual INT32 MGSInterfaceLayout() = 0;
    // The targets under the cursor are looked up again.
    virtual void MGSRequestTargetUpdate() = 0;
    // The hovered monster, item and object are forgotten.
    virtual void MGSClearHoverTargets() = 0;

    // ---- what triggers ask of the main game screen
    // The lock or trap panel for the trigger; the panel fires it when it
    // succeeds. True when the use was handled (also when the panel refused,
    // in combat or with a panel already there); false only when the other
    // panel of the two is open or pending.
    virtual bool OpenLockPanel(Trigger* pTrigger) = 0;
    virtual bool OpenTrapPanel(Trigger* pTrigger) = 0;
    // ---- what the lock and "Knock Knock" spells do on the lock and trap
    // panels (power 0..7; fReverse lowers pins, or sets the trap off)
    virtual void LockSpellHook(INT32 iPower, INT32 iValue, bool fReverse) = 0;
    virtual void KnockKnockHook(INT32 iPower, INT32 iValue, bool fFlag) = 0;
    // A chest waits for its lid: the screen counts as busy while it is set.
    virtual void SetPendingChest(bool fPending) = 0;
    // A teleport trigger asks for a level change to the level's entry.
    virtual void RequestLevelChange(INT32 iLevel, INT32 iEntry, UINT8 ubValue) = 0;
    // ---- the dialogs of the interface controls on the main game screen
    // The dialog becomes the screen's modal dialog, which the screen runs and
    // deletes; false when the screen cannot take it (the caller keeps it).
    virtual bool MGSSetModalDialog(CDialog* pDialog) = 0;
    // The item information dialog for an item, of a party slot or -1.
    virtual void MGSShowItemInfo(const PCItem* pItem, INT32 iSlot) = 0;

    // ---- what combat asks of the main game screen's targeting
    // A member's queued action turned out to need a target: the screen
    // selects the member and asks the player for one.
    virtual void MGSChooseActionTarget(INT32 iSlot) = 0;
    // The spell the spell-casting panel is testing or has chosen, 0 none:
    // the spell whose target a member choosing in the panel looks for.
    virtual UINT32 SpellConsidered() = 0;

    // ---- combat messages
    // A message in palette 9 that begins with the monster's display name.
    virtual void MGSMonsterMessage(UINT32 uiMonsterID, const char16_t* wzText) = 0;
    // Colours characters uiStart .. uiStop-1 of the last message of a buffer
    // (-1 the current one).
    virtual void MGSTextBoxColourSpan(UINT32 uiPalette, UINT32 uiStart, UINT32 uiStop,
                                      INT32 iBuffer) = 0;

    // ---- what the formation and the lasting spell effects ask of the screen
    // The formation cage around the portraits and the radar are rebuilt.
    virtual void MGSRebuildFormationRim() = 0;
    virtual void MGSRadarMapCreate() = 0;
    // The radar's scale follows the fight: large in combat, small outside.
    virtual void RefreshRadarRange() = 0;
    // The radar's view cone follows the view heading.
    virtual void MGSRotateViewCone() = 0;

    // ---- the party-movement panel of a combat move, and walking's fatigue
    virtual bool MGSOpenPartyMovementPanel() = 0;
    virtual void MGSClosePartyMovementPanel() = 0;
    virtual void MGSRefreshMovementButtons() = 0;
    // The share of the move left (0..100) for the bar, which is redrawn.
    virtual void MGSSetPartyMovementPercent(INT32 iPercent) = 0;
    virtual void MGSSetFinishMoveEnabled(bool fEnabled) = 0;
    // The distances walked (d1) and ran (d2) that the combat move took from
    // the party movement tire the members by their loads.
    virtual void MGSFatiguePartyForDistances(float flDistance1, float flDistance2) = 0;

    // ---- the active-spell icon strips
    // A party effect, combat area effect or ward was set, changed or ended.
    virtual void MGSInvalidateSpellIcons() = 0;

    // ---- what the start and the end of a fight ask of the screen
    // The message box shows buffer 0..3; a buffer's lines are dropped.
    virtual void MGSTextBoxSelectBuffer(INT32 iBuffer) = 0;
    virtual void MGSTextBoxClear(INT32 iBuffer) = 0;
    // The open lock, trap, spell-casting, use-item and formation panels
    // close (fKeepPending: a lock or trap panel reopens at the next Load).
    virtual void MGSCloseSubpanel(bool fKeepPending) = 0;
    // The whole interface is drawn again at the next update.
    virtual void MGSRedrawAll() = 0;
    // The combat area-effect and ward strips over the view are emptied and
    // their place drawn again.
    virtual void MGSClearCombatSpellIcons() = 0;
    // The main game screen is the current screen.
    virtual bool MGSIsCurrent() = 0;
};
