/*
 * Sets up, tears down, pauses and resumes the screen on which a level is played. Load allocates
 * the record behind gpMGSV when there is none, installs regions, buttons and portraits, and then
 * resets the fields that must start over on each visit. Unload closes whatever is open and takes
 * the parts down; with fFinish it also unloads the level and frees the record, otherwise both stay
 * for the next Load. The overlay helpers work on eMGSOverlay, and the pause and resume pair works
 * on gMGSModes, which the frame code reads as well.
 */
#include "mainscreen/MainGameScreen.h"

#include <cstring>
#include <new>

#include "combat/Targeting.h"
#include "game/AttributesSkills.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/Strings.h"
#include "level/Levels.h"
#include "mainscreen/MGSInterface.h"
#include "mainscreen/MGSLayout.h"
#include "mainscreen/MGSPanels.h"
#include "mainscreen/MGSParts.h"
#include "mainscreen/MGSPortraits.h"
#include "mainscreen/MGSTextBox.h"
#include "mainscreen/MGSUseItem.h"
#include "mainscreen/MGSView.h"
#include "mainscreen/MGSWorldPause.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Font.h"
#include "platform/Input.h"
#include "platform/MouseRegion.h"
#include "platform/Sound.h"
#include "render/Cursor3d.h"
#include "render/Environment.h"
#include "render/Video2.h"
#include "render/dvTextureAnim.h"
#include "services/ConversationServices.h"
#include "services/InterfaceServices.h"
#include "services/ObjectServices.h"
#include "services/DevToolsServices.h"
#include "services/ServiceRegistry.h"
#include "ui/PopupMessageBox.h"
#include "ui/RegionManager.h"
#include "ui/Screens.h"
#include "ui/VideoObjectManager.h"
#include "world/PartyMovement.h"

// Null before the first Load, after a finishing Unload and after MGSResetScreenState, so code that
// can run at those times has to test it first.
MGSVars* gpMGSV = nullptr;
CDialog* gpMGSModalDialog = nullptr;
// Waits behind gpMGSModalDialog and moves up into its place when that dialog closes.
CDialog* gpMGSQueuedDialog = nullptr;
// Holds a single value, so one overlay is recorded at a time; MGSSetOverlayState closes the old
// one before it stores the new one.
INT32 eMGSOverlay = MGS_OVERLAY_NONE;
UINT8 fMouseLook = 0;
UINT8 fMouseLookForward = 0;
MGSModeFlags gMGSModes = {};

namespace
{
constexpr INT32 PORTRAIT_COLUMN_X[2] = {0, 512};
constexpr INT32 PORTRAIT_TOP = 18;
constexpr INT32 PORTRAIT_WIDTH = 127;
constexpr INT32 PORTRAIT_HEIGHT = 85;
constexpr UINT32 IDLE_MS = 60000;
constexpr UINT32 DIFFICULTY_CHANGED_TEXT = 1932;
constexpr UINT32 DIFFICULTY_NAME_TEXT = 2040;
// Also the bound for the name lookup in AdoptSavedDifficulty, which must not run past the texts of
// the known difficulties.
constexpr UINT32 DIFFICULTY_COUNT = 3;
constexpr UINT32 MESSAGE_PALETTE = 12;
constexpr INT32 FRAME_TIMER_STARTED = 4;
constexpr INT32 FRAME_TIMER_STOPPED = 1;
constexpr INT32 VIEW_BLOCK_REGION = 311;
// The 2D overlay's mode while the screen runs.
constexpr bool OVERLAY_MODE_ON = true;
constexpr INT32 MGS_WAIT_CURSOR = 9;

// The cursor's animated texture is given back to the 3D layer.
void ReleaseCursorTexture(CursorTableEntry& row)
{
    if (row.pTexture != nullptr)
        srReleaseRef(row.pTexture);
    // Cleared so that BuildCursorTextures, which skips rows that already have a texture, builds
    // this one again.
    row.pTexture = nullptr;
}

// Lays the eight slots out in two columns, even slots left and odd slots right, four rows deep.
// Slot 5 gets column 1 and row 2: left 512, top 85 * 2 + 18 = 188, right 639, bottom 273.
void FillPortraitRects()
{
    for (INT32 s = 0; s < MGS_SLOTS; ++s)
    {
        MGSDirtyRect& row = MGSDirtyRects[s];
        row.iLeft = PORTRAIT_COLUMN_X[s % 2];
        row.iTop = PORTRAIT_HEIGHT * (s / 2) + PORTRAIT_TOP;
        row.iRight = row.iLeft + PORTRAIT_WIDTH;
        row.iBottom = row.iTop + PORTRAIT_HEIGHT;
    }
}

// The mode flags of the run that the first allocation clears (combat stays).
void ClearModeFlags()
{
    // The pending lock and trap flags are not cleared here, because Load tests them after the
    // allocation to open the panels that wait.
    gXStatus.fSpellCastMode = 0;
    gXStatus.fNPCInteractionMode = 0;
    gXStatus.fItemSelectMode = 0;
    gXStatus.fLockPickMode = 0;
    gXStatus.fTrapDisarmMode = 0;
    gXStatus.fFormationPopupMode = 0;
    gXStatus.fResting = 0;
    gMGSModes.fWorldPaused = 0;
    gMGSModes.fViewCaptured = 0;
    gMGSModes.fChestPending = 0;
}

// The 17 cursors as animated textures of their images' frames.
void BuildCursorTextures()
{
    for (INT32 i = 0; i < CURSOR_COUNT; ++i)
    {
        CursorTableEntry& row = CursorTable(i);
        // Rows without an image or frames have nothing to build, and a row that still holds a
        // texture is left alone, so calling this again does not replace a texture in use.
        if (row.iImage == NO_IMAGE || row.iFrames <= 0 || row.pTexture != nullptr)
            continue;
        UINT16 usFirst = 0;
        VideoObject* pObject = GetVideoObjectPtr(row.iImage, 0, &usFirst);
        if (pObject == nullptr)
            continue;
        row.pTexture = VideoVObjecttoTextureAnim(pObject, usFirst, row.iFrames, true);
        if (row.pTexture == nullptr)
            continue;
        // This reference belongs to the cursor row; ReleaseCursorTexture gives it back.
        row.pTexture->addReference();
        INT32 iWidth = 0;
        INT32 iHeight = 0;
        // The size comes from the image itself; when it cannot be read, the row keeps the size it
        // had.
        if (GetVideoObjectSize(row.iImage, 0, 0, &iWidth, &iHeight))
        {
            row.usWidth = static_cast<UINT16>(iWidth);
            row.usHeight = static_cast<UINT16>(iHeight);
        }
    }
}

void ReleaseCursorTextures()
{
    for (INT32 i = 0; i < CURSOR_COUNT; ++i)
        ReleaseCursorTexture(CursorTable(i));
}

bool AllocateRecord()
{
    // The nothrow form yields null instead of an exception, which lets Load report the failure as
    // false.
    gpMGSV = new (std::nothrow) MGSVars();
    if (gpMGSV == nullptr)
    {
        DEBUG_MSG("MainGameScreenLoad: ERROR - MemAlloc gpMGSV failed");
        return false;
    }
    // The bytewise clear requires MGSVars to stay a plain record: a member with its own
    // constructor, such as a string, would be overwritten.
    std::memset(gpMGSV, 0, sizeof(MGSVars));
    gpMGSV->fShowVideoStats = 0;
    ClearModeFlags();
    MGSClearItemUseRequest();
    ResetRPCRecords();
    BuildCursorTextures();
    return true;
}

// Slot fields need -1 for "nothing", since 0 is the first party slot; the zeroed record alone
// would therefore show slot 0 as hovered.
void ResetHover(MGSVars& v)
{
    v.iHoverName = v.iHoverConditionJewel = v.iHoverEnchantmentJewel = NO_SLOT;
    v.iHoverStats = v.iHoverActionIcon = v.iHoverWeapon = v.iFormationHover = NO_SLOT;
    v.iHoverWeaponPart = 0;
    v.iVitalsPopup = v.iConditionPopup = v.iEnchantmentPopup = v.iStatusPopup = NO_SLOT;
    v.iPopupHighlightRow = -1;
    v.pHighlightGraphic = nullptr;
}

// The monster and item times are deadlines, so setting them to now makes both passes due on the
// first frame, while the idle deadline lies 60000 ms ahead. The statistics time is taken from the
// system tick count and not from GetClock, so it must not be compared with the others.
void ResetTimers(MGSVars& v, UINT32 uiNow)
{
    v.uiMonsterAITime = v.uiItemTime = uiNow;
    v.uiIdleTime = uiNow + IDLE_MS;
    v.uiHoverTipTime = uiNow;
    v.uiStatsTime = GetTickCount32();
    v.uiActionPanelTime = v.uiRightHoldTime = v.uiPortraitHoldTime = uiNow;
    v.uiPortraitRefreshTime = uiNow;
}

// Runs on every Load, also when the record survived an earlier visit, so fields that must not
// carry over between visits belong here and not in AllocateRecord.
void PerLoadReset()
{
    MGSVars& v = *gpMGSV;
    const UINT32 uiNow = GetClock();
    if (gCurrentScreen.iScreenId == MAIN_GAME_SCREEN)
        v.uiDirtyBits = DIRTY_ALL;
    v.iViewport = VIEWPORT_NONE;
    v.fPopupBoxShown = PopupMessageBoxActive() ? 1 : 0;
    ResetHover(v);
    MGSTextBoxUpdateArrows();
    v.uiViewRequest = v.uiMoveRequest = 0;
    v.iHoverMonster = v.iHoverItem = -1;
    v.fPortraitRefreshPending = 0;
    for (INT32 s = 0; s < MGS_SLOTS; ++s)
    {
        v.fPortraitSlidOut[s] = 0;
        v.iPortraitSlideOffset[s] = 0;
    }
    v.iOpenSubmenu = -1;
    // The layout counts as newly chosen.
    const UINT32 uiLayout = gConfig.uiCurrentLayout;
    // The wanted layout was copied out first, because this overwrites it; -1 makes the current
    // layout differ from the one about to be set.
    gConfig.uiCurrentLayout = static_cast<UINT32>(-1);
    MGSSetLayout(uiLayout, true);
    ResetTimers(v, uiNow);
    v.fCentreLines = 1;
    v.ubEditorByte = 0;
    v.iGroupLines = v.iGroupListWidth = 0;
    DisableRegion(REGION_GROUP_LIST);
    v.iHoverGroup = -1;
    // Together with a retarget time of now, this lets TargetingStep refresh the combat targets on
    // the first frame instead of waiting out its period.
    v.fRetargetCombat = 1;
    v.uiRetargetTime = uiNow;
    v.fRetarget = 1;
    v.fFollowNewest = 1;
    MGSTextBoxSetRect(TEXT_BOX_LEFT, TEXT_BOX_TOP, TEXT_BOX_RIGHT, TEXT_BOX_BOTTOM);
    MGSTextBoxResetViews();
    v.iTextFont = giGameFonts[FONT_KAR_TEXT];
    // Reads the font chosen on the line before, so the two must stay in this order.
    v.pTextPalette = GetFontPalette(v.iTextFont);
    v.iCandidateAction = v.iCandidateValue = -1;
    v.fCandidateRepeat = 0;
    v.uiHighlightRequestTime = 0;
    v.fHighlightRequested = 0;
    v.iHighlightRequestSlot = v.iHighlightRequestKind = -1;
    v.iActionPanelSlot = v.iActionPanelClosedSlot = NO_SLOT;
    v.fActionPanelShown = v.fActionPanelClosing = 0;
    v.fRightHeld = v.fFormationRimLit = v.fCompassHovered = v.fGameOver = 0;
    MGSTextBoxRebuildLinks();
}

// A saved game of another difficulty takes over the configuration's.
void AdoptSavedDifficulty()
{
    if (gStatus.uiDifficulty == gConfig.uiDifficulty)
        return;
    gConfig.uiDifficulty = gStatus.uiDifficulty;
    // Difficulty 2 names text 2042; a saved value of 3 or more falls back to text 2040 rather than
    // reading an unrelated string.
    UINT32 uiName =
        DIFFICULTY_NAME_TEXT + (gStatus.uiDifficulty < DIFFICULTY_COUNT ? gStatus.uiDifficulty : 0);
    MGSTextBoxPrintf(MESSAGE_PALETTE, GameTextOrEmpty(DIFFICULTY_CHANGED_TEXT),
                     GameTextOrEmpty(uiName));
}

// Throws away the events queued while the screen was loading, so that a click or key from before
// does not act on the new screen.
void DrainInput()
{
    InputEvent event;
    while (GetInputEvent(&event))
    {
    }
}

void PrepareFrameBuffer()
{
    SetSkyShown(true);
    SetLevelWorldShown(true);
    ClearFrameBuffer();
    if (LevelHasFog())
        EnableFog();
    else
        DisableFog();
}

// Used when the screen is being left, so unlike MGSClosePopup it marks no neighbouring panels for
// redrawing. It reads the record without a test and must run while gpMGSV exists.
void CloseOverlayQuietly()
{
    if (eMGSOverlay == MGS_OVERLAY_POPUP)
    {
        if (gpMGSV->pHighlightGraphic != nullptr)
            ReleaseOverlayNode(reinterpret_cast<srNode*>(gpMGSV->pHighlightGraphic));
        gpMGSV->pHighlightGraphic = nullptr;
        // MGSErasePopup acts only while the overlay still says popup, which is why the state is
        // reset after it.
        MGSErasePopup();
    }
    else if (eMGSOverlay == MGS_OVERLAY_MESSAGE)
    {
        PopupMessageBoxAbort();
    }
    eMGSOverlay = MGS_OVERLAY_NONE;
}

// Does nothing outside mouse look, so the cursor flag is touched only when the mode is really
// being left.
void EndMouseLook()
{
    if (!fMouseLook)
        return;
    ShowMouseCursorFlag();
    fMouseLook = 0;
    fQueueMouseMoves = false;
}

// MGSCloseSubpanel also handles the formation popup, but it is called only when one of the four
// panel modes is on; a popup open by itself is closed by its own test. Passing false means that no
// pending lock or trap panel is kept.
void CloseOpenPanels()
{
    if (gXStatus.fLockPickMode || gXStatus.fTrapDisarmMode || gXStatus.fSpellCastMode ||
        gXStatus.fItemSelectMode)
        MGSCloseSubpanel(false);
    if (gXStatus.fFormationPopupMode)
        MGSCloseFormationPopup();
    if (gXStatus.fNPCInteractionMode)
        GetConversationServices().EndNPCInteraction();
    if (gpMGSV->fActionPanelShown)
        MGSCloseCombatPanel();
}

// Once this has run, MGSIsCurrent answers false and MainGameScreenHandle returns at once, so steps
// that need the record have to come earlier.
void UnloadFinishedScreen()
{
    StopSoundsAndFlushCache();
    delete gpMGSV;
    gpMGSV = nullptr;
    UnloadAllVideoObjects();
}
} // namespace

bool MGSIsCurrent()
{
    return gpMGSV != nullptr && gCurrentScreen.iScreenId == MAIN_GAME_SCREEN;
}

bool MainGameScreenInit()
{
    FillPortraitRects();
    return true;
}

bool MainGameScreenLoad()
{
    // A surviving record is reused, so the mode flags and the cursor textures are set up only when
    // a new one is made.
    if (gpMGSV == nullptr && !AllocateRecord())
        return false;
    // WorldSteps picks this up on the first frame that has neither a conversation nor combat.
    gXStatus.fLevelUpCheckPending = 1;
    InitMouseRegions();
    ResetRegions();
    MGSInstallViewBlock();
    MGSInstallPortraitCallbacks();
    MGSInstallViewCallbacks();
    MGSInstallFormationCallbacks();
    MGSResetPortraitBars();
    MGSCreateMainButtons();
    MGSCreateLevelUpButtons();
    MGSCreateConditionButtons();
    MGSCreateSpellIconPanels();
    MGSCreatePortraits();
    MGSCreatePortraitStatusIcons();
    PerLoadReset();
    MGSTextBoxShowLatest();
    PrepareFrameBuffer();
    AdoptSavedDifficulty();
    InvalidateScreen();
    FrameTimerEvent(FRAME_TIMER_STARTED);
    // The day clock stays stopped during a pause or combat; outside combat, MGSResumeWorld starts
    // it when the pause ends.
    if (!gMGSModes.fWorldPaused && !gXStatus.fCombatMode)
        SetDayClockRunning(true);
    DrainInput();
    // Clearing the item cursor empties its record: only a cursor without an
    // item is cleared.
    if (gStatus.fItemInCursor)
        GetInterfaceServices().SetItemCursor();
    else
        GetInterfaceServices().ClearItemCursor();
    SetTargetingMode(TARGETING_NONE);
    SetOverlayMode(OVERLAY_MODE_ON);
    // These flags were set before the screen was entered, so the waiting panels can open only now
    // that regions and portraits exist.
    if (gMGSModes.fLockPickPending || gMGSModes.fTrapDisarmPending)
        MGSOpenPendingPanels();
    MGSOpenRequestedItemUse();
    if (!gXStatus.fCombatMode)
        StartLevelMusic(1, 1);
    return true;
}

// With fFinish false this is a visit to another screen: the parts go, but the record, the level
// and the cursor textures stay. With fFinish true they go as well.
bool MainGameScreenUnload(bool fFinish)
{
    // No record means nothing was loaded, or a finishing unload already ran, and that counts as
    // success.
    if (gpMGSV == nullptr)
        return true;
    CloseOverlayQuietly();
    EndMouseLook();
    // The placement editor lives on this screen only.
    if (GetDevToolsServices().IsMipeActive())
        GetDevToolsServices().MipeToggle();
    if (Is3DCursorEnabled())
        Toggle3DCursor();
    MGSReleasePortraitStatusIcons();
    CloseOpenPanels();
    MGSReleasePortraits();
    if (gMGSModes.fPartyMovePanelOpen)
        MGSDisableMovementPanel();
    FrameTimerEvent(FRAME_TIMER_STOPPED);
    SetDayClockRunning(false);
    if (fFinish)
        ReleaseCursorTextures();
    GetInterfaceServices().RestoreCursor();
    MGSCloseFormationAndRadar();
    if (fFinish)
    {
        MGSDiscardPendingPanels();
        // The level goes before the record. If it cannot be unloaded, the function returns with
        // the record still allocated and the mouse regions still up.
        if (gStatus.iCurrentLevel != NO_LEVEL && !UnloadLevel(""))
        {
            DEBUG_MSG("MainGameScreenUnload: ERROR - UnloadLevel failed");
            return false;
        }
        UnloadFinishedScreen();
    }
    ShutdownMouseRegions();
    ResetRegions();
    SetSkyShown(false);
    SetLevelWorldShown(false);
    DisableFog();
    MGSDestroyMainButtons();
    MGSDestroyLevelUpButtons();
    MGSDestroyConditionButtons();
    MGSDestroySpellIconPanels();
    return true;
}

bool MainGameScreenShutdown()
{
    return true;
}

// Having no level loaded counts as success.
bool MGSUnloadWorld()
{
    if (gStatus.iCurrentLevel == NO_LEVEL)
        return true;
    SetCurrentCursor(MGS_WAIT_CURSOR);
    const bool fUnloaded = UnloadLevel("");
    // Restored before the result is tested, so the wait cursor goes away on failure too.
    RestoreCursor();
    if (!fUnloaded)
    {
        DEBUG_MSG("MGSUnloadWorld: ERROR - UnloadLevel failed");
        return false;
    }
    return true;
}

// Combat counts as a subscreen here, and so does a conversation in the background; the formation
// popup and a rest do not.
bool MGSNoSubscreenOpen()
{
    return !gXStatus.fCombatMode && !gXStatus.fSpellCastMode && !gXStatus.fItemSelectMode &&
           !gXStatus.fNPCInteractionMode && !gXStatus.fLockPickMode && !gXStatus.fTrapDisarmMode;
}

bool MGSNPCInteractionInFront()
{
    // A conversation in the background leaves the bottom panel to the screen.
    return gXStatus.fNPCInteractionMode != 0 && !GetConversationServices().NPCTalkIsInBackground();
}

bool MGSSubscreenInPanel()
{
    if (gXStatus.fSpellCastMode || gXStatus.fItemSelectMode || gXStatus.fLockPickMode ||
        gXStatus.fTrapDisarmMode)
        return true;
    return MGSNPCInteractionInFront();
}

// Clears the pixels and leaves eMGSOverlay as it is; the caller resets the state afterwards.
void MGSErasePopup()
{
    if (eMGSOverlay != MGS_OVERLAY_POPUP || gpMGSV == nullptr)
        return;
    const MGSVars& v = *gpMGSV;
    ClearFrameBufferRect(v.iPopupX, v.iPopupY, v.iPopupX + v.iPopupWidth,
                         v.iPopupY + v.iPopupHeight);
    InvalidateScreenRect(v.iPopupX, v.iPopupY, v.iPopupX + v.iPopupWidth,
                         v.iPopupY + v.iPopupHeight, 0);
}

void MGSClosePopup()
{
    if (gpMGSV == nullptr)
        return;
    MGSVars& v = *gpMGSV;
    // The highlight is released whatever the overlay is, since it is a node of its own and not
    // part of the popup's pixels.
    if (v.pHighlightGraphic != nullptr)
        ReleaseOverlayNode(reinterpret_cast<srNode*>(v.pHighlightGraphic));
    v.pHighlightGraphic = nullptr;
    if (eMGSOverlay == MGS_OVERLAY_POPUP)
    {
        MGSErasePopup();
        // A popup may reach beyond the 3D view, and what it covered there has to be drawn again.
        // One at y 300 with height 80 ends at 380, below the panel top of 358, so the message box
        // is redrawn.
        if (v.iPopupY < GetViewportRect().y0)
            MGSSetDirty(DIRTY_ROOF);
        if (v.iPopupY + v.iPopupHeight > PANEL_TOP)
            MGSSetDirty(DIRTY_MESSAGE_BOX);
    }
    eMGSOverlay = MGS_OVERLAY_NONE;
}

// A message or popup is closed properly before the new state is stored; a slid portrait has no
// closing step here and is simply replaced.
void MGSSetOverlayState(INT32 iOverlay)
{
    if (eMGSOverlay == MGS_OVERLAY_MESSAGE)
        PopupMessageBoxAbort();
    else if (eMGSOverlay == MGS_OVERLAY_POPUP)
        MGSClosePopup();
    eMGSOverlay = iOverlay;
}

// Closes each open panel in turn. The argument matters only to the lock and trap panels, which can
// have a pending request to keep.
void MGSCloseSubpanel(bool fKeepPending)
{
    if (gXStatus.fLockPickMode)
        MGSCloseLockPanel(fKeepPending);
    if (gXStatus.fTrapDisarmMode)
        MGSCloseTrapPanel(fKeepPending);
    if (gXStatus.fSpellCastMode)
        MGSCloseSpellCasting();
    if (gXStatus.fItemSelectMode)
        MGSCloseUseItem();
    if (gXStatus.fFormationPopupMode)
        MGSCloseFormationPopup();
}

// ---- pausing the world -------------------------------------------------------

void MGSPauseWorld()
{
    gMGSModes.fWorldPaused = 1;
    if (gMGSModes.fPartyMovePanelOpen)
        MGSDisableMovementPanel();
    // Combat is not frozen: there the pause only sets the flag, closes the movement panel and asks
    // for a redraw.
    if (!gXStatus.fCombatMode)
    {
        // The captured view also stops the frame timer and makes the blocking region the active
        // one; while a region is active, MGSPumpInput drops input that the regions did not take.
        if (gMGSModes.fViewCaptured)
        {
            FrameTimerEvent(FRAME_TIMER_STOPPED);
            EnableRegion(VIEW_BLOCK_REGION);
            SetActiveRegion(VIEW_BLOCK_REGION);
        }
        SetDayClockRunning(false);
        GetObjectServices().Monster3DFreezeAll();
        HaltPartyMovement();
    }
    MGSSetDirty(DIRTY_VIEW);
}

void MGSResumeWorld()
{
    // The world stays paused while one of these is open, and the pause flag stays set. A closing
    // dialog can therefore call this without waking the world behind a panel.
    if (gXStatus.fSpellCastMode || gXStatus.fNPCInteractionMode || gXStatus.fItemSelectMode ||
        gXStatus.fFormationPopupMode)
        return;
    if (!gXStatus.fCombatMode)
    {
        if (gMGSModes.fViewCaptured)
        {
            FrameTimerEvent(FRAME_TIMER_STARTED);
            ReleaseRegion(VIEW_BLOCK_REGION);
            DisableRegion(VIEW_BLOCK_REGION);
        }
        SetDayClockRunning(true);
        GetObjectServices().Monster3DUnfreezeAll();
        // A lock or trap panel, open or pending, does not keep the world paused, but the party
        // must stay where it is.
        const bool fPanelHolds = gXStatus.fLockPickMode || gXStatus.fTrapDisarmMode ||
                                 gMGSModes.fLockPickPending || gMGSModes.fTrapDisarmPending;
        if (!fPanelHolds)
            ResumePartyMovement();
    }
    gMGSModes.fWorldPaused = 0;
    // Cleared only now, because the test above needs it to know whether the region and frame timer
    // were taken.
    gMGSModes.fViewCaptured = 0;
    // The banner area is cleared only when this screen is showing and the game is not over;
    // otherwise those pixels belong to something else.
    if (MGSIsCurrent() && !gpMGSV->fGameOver)
    {
        ClearFrameBufferRect(PAUSED_BANNER_LEFT, PAUSED_BANNER_TOP, PAUSED_BANNER_RIGHT,
                             PAUSED_BANNER_BOTTOM);
        InvalidateScreenRect(PAUSED_BANNER_LEFT, PAUSED_BANNER_TOP, PAUSED_BANNER_RIGHT,
                             PAUSED_BANNER_BOTTOM, 0);
        MGSSetDirty(DIRTY_VIEW);
    }
}

// Keeps the record and the loaded screen parts, and resets only what could still refer to
// monsters, items or lines of the game left behind.
void MGSResetForLoadedGame()
{
    if (gpMGSV == nullptr)
        return;
    MGSVars& v = *gpMGSV;
    ResetHover(v);
    v.uiViewRequest = v.uiMoveRequest = 0;
    v.iHoverMonster = v.iHoverItem = v.iHoverGroup = -1;
    // A chest of the level left behind no longer opens.
    gMGSModes.fChestPending = 0;
    MGSTextBoxResetViews();
    MGSTextBoxShowLatest();
    MGSRedrawAll();
}

void MGSResetScreenState()
{
    delete gpMGSV;
    gpMGSV = nullptr;
    gpMGSModalDialog = nullptr;
    gpMGSQueuedDialog = nullptr;
    eMGSOverlay = MGS_OVERLAY_NONE;
    fMouseLook = fMouseLookForward = 0;
    // Unlike ClearModeFlags, this also drops the pending panels and the journal's return to a
    // conversation.
    gMGSModes = {};
    MGSClearItemUseRequest();
    MGSResetSectionMemory();
}
