// One frame of play on the main game screen. The order of the steps is
// fixed: later steps read what earlier ones of the same frame produced (the
// hovered region, the movement requests, the monster-AI timer).

#include "mainscreen/MainGameScreenFrame.h"

#include <cmath>

#include "combat/AutoTarget.h"
#include "combat/Combat.h"
#include "combat/CombatActions.h"
#include "combat/MonsterAI.h"
#include "combat/PointerTargets.h"
#include "combat/Targeting.h"
#include "game/CharacterRecord.h"
#include "game/Configuration.h"
#include "game/DeveloperMode.h"
#include "game/Gameloop.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/GameplayTime.h"
#include "game/ItemManager.h"
#include "game/LoadSaveGame.h"
#include "game/MonsterManager.h"
#include "game/UtilityFunctions.h"
#include "level/TimedEvent.h"
#include "mainscreen/MGSInterface.h"
#include "mainscreen/MGSKeys.h"
#include "mainscreen/MGSLayout.h"
#include "mainscreen/MGSParts.h"
#include "mainscreen/MainGameScreen.h"
#include "platform/Clock.h"
#include "platform/Font.h"
#include "platform/Input.h"
#include "platform/MouseRegion.h"
#include "render/3d.h"
#include "render/3dapi.h"
#include "render/CameraPaths.h"
#include "render/Cursor3d.h"
#include "render/Environment.h"
#include "render/Video2.h"
#include "services/ConversationServices.h"
#include "services/DevToolsServices.h"
#include "services/FrontEndServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "ui/PopupMessageBox.h"
#include "ui/RegionManager.h"
#include "ui/Screens.h"
#include "ui/dialogs/DialogInterface.h"
#include "world/PartyCamera.h"
#include "world/PartyMovement.h"

namespace
{
constexpr float PI = 3.14159265f;
constexpr UINT32 MONSTER_AI_PERIOD = 500;
constexpr UINT32 RETARGET_PERIOD = 500;
constexpr UINT32 ITEM_PERIOD = 50;
constexpr UINT32 IDLE_MS = 60000;
constexpr UINT32 HIGHLIGHT_DELAY = 50;
constexpr INT32 LOOK_CENTRE_X = 320;
constexpr INT32 LOOK_CENTRE_Y = 240;
// Moving from the centre to the side edge, 320 pixels, turns the view by PI / 2; the 240 pixels to
// the top or bottom edge do the same for the pitch.
constexpr float TURN_PER_PIXEL = PI / 640.0f;
constexpr float PITCH_PER_PIXEL = PI / 480.0f;
// Smoothing applies between these two angles, about 0.35 and 22.5 degrees. Smaller rests are
// applied whole so that the turn comes to an end, larger ones so that the view does not lag
// behind.
constexpr float SMOOTH_SMALL = PI / 512.0f;
constexpr float SMOOTH_LARGE = PI / 8.0f;
constexpr float SMOOTH_SHARE = 0.2f;
constexpr UINT32 SMOOTH_STEP_MS = 10;
constexpr UINT32 SMOOTH_FULL_MS = 50;
// Portrait regions are spaced six apart: slot 0 is region 36, slot 2 is 48 and slot 7 is 78.
constexpr INT32 FIRST_PORTRAIT_REGION = 36;
constexpr INT32 PORTRAIT_REGION_STRIDE = 6;
// Conditions below this value count as alive; a slot without a character record reports this value
// too.
constexpr INT32 WORST_DEAD = 18;
constexpr INT32 TARGETING_POINT = 4;
constexpr INT32 TARGETING_CURSOR = 3;
constexpr INT32 TARGETING_NOTHING = 5;
constexpr INT32 CURSOR_NONE = -1;
constexpr INT32 CURSOR_STILL = 7;

// The highlight kinds of a pending request.
constexpr INT32 KIND_PORTRAIT = 0;
constexpr INT32 KIND_CONDITION = 1;
constexpr INT32 KIND_ENCHANTMENT = 2;
constexpr INT32 KIND_VITALS = 4;
constexpr INT32 KIND_HANDS = 5;
constexpr INT32 KIND_FORMATION = 6;
constexpr INT32 KIND_FORMATION_QUIET = 7;

// Turn and pitch in radians that the mouse has asked for and the camera has not yet received.
// MGSMouseLookEvent adds to them and MGSApplyMouseLook takes away what it applied.
float s_flTurnAccum = 0.0f;
float s_flPitchAccum = 0.0f;
UINT32 s_uiLastLookTick = 0;
// Tells a first call from a later one, because a last tick of 0 is also a possible clock value.
bool s_fLookTicked = false;

bool IsButtonEvent(UINT16 usType)
{
    return usType == LEFT_BUTTON_DOWN || usType == LEFT_BUTTON_UP || usType == RIGHT_BUTTON_DOWN ||
           usType == RIGHT_BUTTON_UP;
}

bool LeftHeld()
{
    return fLeftButtonDown;
}

bool RightHeld()
{
    return fRightButtonDown;
}

// True while any camera record of the level is playing; mouse look, the forward walk and the sky's
// camera update are then held back.
bool ScriptedCameraRuns()
{
    World* pWorld = GetWorld();
    if (pWorld == nullptr)
        return false;
    for (const LevelCameraRecord* pRecord : pWorld->plsCameras)
        if (pRecord != nullptr && pRecord->fPlaying)
            return true;
    return false;
}

// Each slot has two regions that count, the portrait and its side region. Empty slots are skipped,
// so their regions never match.
bool IsPortraitRegionOfOccupiedSlot(INT32 iRegion)
{
    for (INT32 s = 0; s < MGS_SLOTS; ++s)
    {
        if (!MGSSlotOccupied(s))
            continue;
        if (iRegion == FIRST_PORTRAIT_REGION + PORTRAIT_REGION_STRIDE * s ||
            iRegion == static_cast<INT32>(REGION_FIRST_SIDE) + s)
            return true;
    }
    return false;
}

void StopMouseLookForDialog()
{
    if (!fMouseLook)
        return;
    ShowMouseCursorFlag();
    fMouseLook = 0;
    fQueueMouseMoves = false;
}

// Step 12: a modal dialog freezes the world and runs until it closes.
void RunModalDialog()
{
    // The flag test keeps the pause from being repeated on each frame the dialog stays open.
    if (!gMGSModes.fWorldPaused)
        MGSPauseWorld();
    if (DialogIsActive(gpMGSModalDialog))
        return;
    ReleaseRegion(REGION_MODAL_BLOCKER);
    // The screen owns the dialog and deletes it once it is inactive; the queued one, if any, then
    // takes its place.
    delete gpMGSModalDialog;
    gpMGSModalDialog = gpMGSQueuedDialog;
    gpMGSQueuedDialog = nullptr;
    MGSSetDirty(DIRTY_VIEW);
    // Called even when a queued dialog has just moved up; on the next frame the test at the top
    // pauses the world again for it.
    MGSResumeWorld();
}

// An action icon can be clicked only for a living member whose combat panel is not the one already
// open. The rest are disabled every frame, so a death or an opened panel takes effect at once.
void UpdateActionIconRegions()
{
    const MGSVars& v = *gpMGSV;
    for (INT32 s = 0; s < MGS_SLOTS; ++s)
    {
        const bool fAlive = MGSSlotOccupied(s) && WorstCondition(s) < WORST_DEAD;
        const bool fFree = !v.fActionPanelShown || v.iActionPanelSlot != s;
        const UINT32 uiRegion = REGION_FIRST_ACTION_ICON + static_cast<UINT32>(s);
        if (fAlive && fFree)
            EnableRegion(uiRegion);
        else
            DisableRegion(uiRegion);
    }
}

// Finds the region under the pointer for the rest of the frame. While the 3D cursor is on, it
// returns early and iRegionUnderMouse keeps its previous value.
void HoverPass(INT32 x, INT32 y)
{
    MGSVars& v = *gpMGSV;
    if (Is3DCursorEnabled())
    {
        Handle3DCursorFrame();
        return;
    }
    ConversationServices& talk = GetConversationServices();
    if (gpMGSModalDialog == nullptr)
    {
        // During an open conversation or locked input, the region is looked up without passing the
        // mouse move on to it.
        const bool fQuiet = (gXStatus.fNPCInteractionMode && talk.IsConversationOpen()) ||
                            talk.IsPlayerInputLocked();
        v.iRegionUnderMouse =
            static_cast<INT32>(fQuiet ? RegionUnderMouse(x, y) : RegionMouseMove(x, y));
        return;
    }
    v.iRegionUnderMouse = static_cast<INT32>(RegionUnderMouse(x, y));
    // Behind a modal dialog only the portraits of occupied slots still receive mouse moves.
    if (IsPortraitRegionOfOccupiedSlot(v.iRegionUnderMouse))
        v.iRegionUnderMouse = static_cast<INT32>(RegionMouseMove(x, y));
}

// ---- the placement editor: it may hold the keys and the party's movement
bool EditorActive()
{
    return DeveloperMode() && GetDevToolsServices().IsMipeActive();
}

bool EditorLetsThePartyMove()
{
    return !EditorActive() || GetDevToolsServices().MipeAllowsWorldInput();
}

// The notes recorder takes the keyboard entirely. Otherwise the editor decides between all keys,
// only the movement keys and none.
void PollKeysBesideTheEditor()
{
    DevToolsServices& tools = GetDevToolsServices();
    if (DeveloperMode() && tools.NotesRecorderActive())
        return;
    if (!EditorActive() || tools.MipeFullKeyHandling())
        MGSPollKeys();
    else if (tools.MipeAllowsWorldInput())
        MGSPollMovementKeys();
}

// The edited monster's frame, frame count and cycle while the editor's
// edit-monster page has been opened.
constexpr INT32 kEditorLineX0 = 290;
constexpr INT32 kEditorLineY0 = 345;
constexpr INT32 kEditorLineX1 = 550;
constexpr INT32 kEditorLineY1 = 360;

void PrintEditorAnimationLine()
{
    WideString line;
    if (!EditorActive() || !GetDevToolsServices().MipeAnimationLine(&line))
        return;
    ClearFrameBufferRect(kEditorLineX0, kEditorLineY0, kEditorLineX1, kEditorLineY1);
    SetFont(giGameFonts[FONT_KAR_TEXT]);
    PrintTextAndInvalidate(kEditorLineX0, kEditorLineY0, u"%s", line.c_str());
}

void MoveParty()
{
    MGSVars& v = *gpMGSV;
    World* pWorld = GetWorld();
    // Dropping the world pointer skips its camera and view steps, while the sky is still updated.
    if (!EditorLetsThePartyMove())
        pWorld = nullptr;
    if (pWorld != nullptr)
        UpdateWorldCamera(pWorld, v.uiMoveRequest);
    World* pSky = GetSkyWorld();
    // The extra flag limits the sky to rotation, since it must turn with the party but not move
    // past it.
    if (pSky != nullptr && !ScriptedCameraRuns())
        UpdateWorldCamera(pSky, v.uiMoveRequest | MOVE_SKY_ROTATION_ONLY);
    if (pWorld != nullptr)
        AdjustViewSettings(pWorld, v.uiViewRequest);
    if (pSky != nullptr && (v.uiViewRequest & (MOVE_SIDEWAYS | MOVE_SIDEWAYS_OTHER)) == 0)
        AdjustViewSettings(pSky, v.uiViewRequest);
    // The requests gathered from keys and mouse earlier in the frame are used up here; left set,
    // one key press would keep the party moving.
    v.uiViewRequest = 0;
    v.uiMoveRequest = 0;
}

void AnimateCursor()
{
    const INT32 iCursor = gXStatus.iCurrentCursor;
    if (iCursor == CURSOR_NONE || iCursor == CURSOR_STILL || Is3DCursorEnabled() || fMouseLook)
        return;
    // A cursor with a single frame has nothing to advance.
    if (CursorTable(iCursor).iFrames <= 1)
        return;
    UpdateCursorAnimation();
}

bool HostilesCounted()
{
    return gXStatus.uiHostileMonsters > 0;
}

void MonsterAIStep()
{
    MGSVars& v = *gpMGSV;
    // The periodic pass runs even while the world is paused. Its next deadline counts from now, so
    // a long frame is followed by one pass and not by several to catch up.
    if (ClockRemaining(v.uiMonsterAITime) == 0)
    {
        MonsterAIPeriodicPass();
        v.uiMonsterAITime = ClockAfter(MONSTER_AI_PERIOD);
    }
    if (gMGSModes.fWorldPaused)
        return;
    MonsterGroupsRealTimePass(true);
    // Combat starts by itself once hostile monsters are counted, but not during a conversation or
    // when no member could act.
    if (!gXStatus.fCombatMode && AnyPartyMemberCanAct() && HostilesCounted() &&
        !gXStatus.fNPCInteractionMode)
        InitCombat(false);
    // Turns the change of view into retarget requests for TargetingStep, which runs next. Because
    // of the return above, a change made during a pause waits until the world runs again.
    if (gfViewChanged)
    {
        gfViewChanged = 0;
        if (gXStatus.fCombatMode)
            v.fRetargetCombat = 1;
        v.fRetarget = 1;
    }
}

void TargetingStep()
{
    MGSVars& v = *gpMGSV;
    // A request that comes too early stays set until the deadline, so the targets are refreshed at
    // most once in 500 ms and no request is lost.
    if (gXStatus.fCombatMode && v.fRetargetCombat && ClockRemaining(v.uiRetargetTime) == 0)
    {
        RefreshCombatTargets();
        v.uiRetargetTime = ClockAfter(RETARGET_PERIOD);
        v.fRetargetCombat = 0;
    }
    const INT32 iMode = GetTargetingMode();
    // Aiming a cone with the view, or an area with the 3D cursor: the
    // previews highlight the victims.
    if (iMode == TARGETING_POINT)
    {
        UpdateConePreview();
        return;
    }
    if (iMode == TARGETING_CURSOR && Is3DCursorEnabled())
    {
        HighlightNextPreviewed();
        return;
    }
    if (iMode == TARGETING_NOTHING || !v.fRetarget)
        return;
    // Outside combat the automatic choice only clears the target: a panel's
    // default target (the member itself) set with its targeting mode is kept.
    if (gStatus.iSelectedCharacter >= 0 && gXStatus.fCombatMode)
        UpdateCharTarget(gStatus.iSelectedCharacter, ACTION_SLOT_CURRENT, false);
    v.fRetarget = 0;
}

void WorldItemStep()
{
    MGSVars& v = *gpMGSV;
    // World items are updated at most once in 50 ms, however fast the frames follow each other.
    if (ClockRemaining(v.uiItemTime) != 0)
        return;
    UpdateWorldItemActivation();
    UpdateWorldItems();
    v.uiItemTime = ClockAfter(ITEM_PERIOD);
}

void OpenPanelStep()
{
    if (gXStatus.fSpellCastMode || gXStatus.fItemSelectMode || gXStatus.fLockPickMode ||
        gXStatus.fTrapDisarmMode)
        MGSStepOpenPanel();
    if (gXStatus.fNPCInteractionMode)
        GetConversationServices().UpdateNPCInteraction();
}

// A prop's trigger within its reach in view, then the rest, the first
// answer ending the search.
bool FramePropTriggerPickable()
{
    World* pWorld = GetWorld();
    return pWorld != nullptr && IsAnyPropClickableInView(pWorld);
}

void PickingStep()
{
    // The tests stop at the first that holds, so the later ones cost nothing once something can be
    // picked. Picking is switched off when there is nothing to pick.
    EnablePicking(FramePropTriggerPickable() || AnyMonsterPickable() || ItemVisibleNearParty() ||
                  (EditorActive() && GetDevToolsServices().MipeGeneratorNearCamera()));
}

// Replaces a selection only when it is missing or its slot is empty; a selected member who can no
// longer act stays selected.
void SelectFirstAbleCharacter()
{
    if (gStatus.iSelectedCharacter >= 0 && MGSSlotOccupied(gStatus.iSelectedCharacter))
        return;
    const INT32 iNext = NextPartySlot(1, 1, -1);
    // Reached when no slot qualifies. The assertion reports it, and the return keeps the bad index
    // out of MGSSelectCharacter.
    if (iNext == BAD_INDEX)
    {
        srAssertFail("iNextChar != BAD_INDEX", "MainGameScreen", __LINE__, nullptr);
        return;
    }
    MGSSelectCharacter(iNext);
}

// Steps 26 to 39: the world moves.
void WorldSteps()
{
    MGSVars& v = *gpMGSV;
    MoveParty();
    // In the portrait layout the portraits are not slid, so there is nothing to update.
    if (v.uiLayout != LAYOUT_PORTRAITS)
        MGSUpdatePortraitSlides();
    AnimateCursor();
    MonsterDies();
    PrintEditorAnimationLine();
    // Outside combat the party moves in real time. In combat the turn waits while a spell,
    // conversation or item panel is open.
    if (!gXStatus.fCombatMode)
        HandlePartyMovement(nullptr, nullptr);
    else if (!gXStatus.fSpellCastMode && !gXStatus.fNPCInteractionMode && !gXStatus.fItemSelectMode)
        UpdateCombat();
    // With an accelerated clock, as opposed to the check in MonsterAIStep, hostiles start combat
    // even while the world counts as paused.
    if (GameClockAccelerated() && !gXStatus.fCombatMode && AnyPartyMemberCanAct() &&
        HostilesCounted())
        InitCombat(false);
    MonsterAIStep();
    TargetingStep();
    WorldItemStep();
    OpenPanelStep();
    PickingStep();
    // The check stays pending through conversations and combat and runs on the first frame after
    // them.
    if (gXStatus.fLevelUpCheckPending && !gXStatus.fNPCInteractionMode && !gXStatus.fCombatMode)
        CheckPartyLevelUps();
    SelectFirstAbleCharacter();
}

// Steps 2 to 16; false when the frame ends early (a fade or the game-over
// wait took it).
bool FrameStart()
{
    MGSVars& v = *gpMGSV;
    // Comes before the dialog test below, so turns gathered in the last frame reach the camera
    // before mouse look is stopped.
    MGSApplyMouseLook();
    MGSApplyHighlightRequest();
    if (PopupMessageBoxActive() || gpMGSModalDialog != nullptr)
    {
        StopMouseLookForDialog();
        RestoreCursor();
        // The message box is updated only when no modal dialog is in front of it.
        if (gpMGSModalDialog == nullptr)
            PopupMessageBoxUpdate();
    }
    // A running fade takes the whole frame. The end sequence below is held back for as long as
    // fScreenFade is set.
    if (v.fScreenFade && GetFrontEndServices().UpdateScreenFade())
        return false;
    if (!v.fScreenFade && v.fGameOver)
    {
        GetFrontEndServices().UpdateEndSequence();
        return false;
    }
    if (!AnyPartyMemberActive() || gStatus.fGameEnded)
    {
        // The sequence sets fGameOver; the screen only runs it from now on.
        GetFrontEndServices().StartPartyDeadSequence();
        return false;
    }
    // A conversation put away for another screen comes back; one put away
    // for a panel of this screen waits for the panel to close.
    if (gXStatus.fNPCReturnRequest && !ScreenChangePending() && !gXStatus.fSpellCastMode &&
        !gXStatus.fItemSelectMode && !gXStatus.fNPCInteractionMode)
    {
        gXStatus.fNPCReturnRequest = 0;
        GetConversationServices().ResumeNPCInteractionKeepTrade();
    }
    // Changes made in combat wait here with the flag set, and the party's figures are worked out
    // once the fight is over.
    if (!gXStatus.fCombatMode && gMGSModes.fPartyStatsDirty)
    {
        gMGSModes.fPartyStatsDirty = 0;
        UpdatePartyStats();
    }
    MGSUpdatePortraitBars();
    if (gpMGSModalDialog != nullptr)
        RunModalDialog();
    GetConversationServices().UpdatePartySpeech();
    MGSTickPortraitAnimations();
    if (gXStatus.fCombatMode)
    {
        MGSUpdateActionIcons();
        // The second test keeps the panel updated while a slot is still assigned to it, even if it
        // is not shown.
        if (v.fActionPanelShown || v.iActionPanelSlot != NO_SLOT)
            MGSUpdateCombatPanel();
        UpdateActionIconRegions();
    }
    return true;
}
} // namespace

bool MGSScriptedCameraRuns()
{
    return ScriptedCameraRuns();
}

bool MGSSlotOccupied(INT32 iSlot)
{
    const XCharRecord* pXChar = PartyXChar(iSlot);
    return pXChar != nullptr && pXChar->fOccupied != 0;
}

INT32 WorstCondition(INT32 iSlot)
{
    const PCRecord* pPC = PartyPC(iSlot);
    return pPC != nullptr ? static_cast<INT32>(pPC->uiWorstCondition) : WORST_DEAD;
}

// Runs one frame in a fixed order: start, hover, input, world, interface. Each stage leaves its
// result in gpMGSV for the next, such as the region under the mouse and the movement requests.
void MainGameScreenHandle()
{
    if (gpMGSV == nullptr)
        return;
    MGSVars& v = *gpMGSV;
    if (!FrameStart())
        return;
    // FrameStart can ask for another screen; the interface is still drawn, but input and world
    // steps are skipped. The same test is repeated after the input, which can ask for one too.
    if (ScreenChangePending())
    {
        MGSUpdateInterface();
        return;
    }
    ServiceAutoSave();
    StepFrameTimer();
    if (World* pWorld = GetWorld())
        UpdateWorldProps(pWorld);
    if (World* pSky = GetSkyWorld())
        UpdateWorldProps(pSky);
    INT32 x = 0;
    INT32 y = 0;
    GetMousePosition(&x, &y);
    HoverPass(x, y);
    // The slot of the closed combat panel is remembered only while the pointer rests on that
    // slot's icon. For slot 3 it is forgotten once the region differs from
    // REGION_FIRST_ACTION_ICON + 3.
    if (!v.fActionPanelShown && v.iActionPanelClosedSlot != NO_SLOT &&
        v.iRegionUnderMouse !=
            static_cast<INT32>(REGION_FIRST_ACTION_ICON) + v.iActionPanelClosedSlot)
        v.iActionPanelClosedSlot = NO_SLOT;
    // The queue is emptied first, because the idle timer needs to know whether anything was read.
    MGSUpdateIdle(MGSPumpInput());
    PollKeysBesideTheEditor();
    // Must be set before WorldSteps, where MoveParty uses the request and clears it. The held
    // button thus has to renew it on each frame.
    if (!ScriptedCameraRuns() && fMouseLook && fMouseLookForward)
        v.uiMoveRequest |= MOVE_FORWARD | (fShiftDown ? MOVE_RUN : 0);
    else if (!ScriptedCameraRuns() && !fMouseLook && fLeftButtonDown &&
             gpMGSModalDialog == nullptr && EditorActive())
        GetDevToolsServices().MipeMouseEvent(MOUSE_POS, x, y);
    if (!ScreenChangePending())
        WorldSteps();
    MGSUpdateInterface();
}

bool MGSForwardMouseEvent(const InputEvent& event)
{
    if (!IsButtonEvent(event.usType))
        return false;
    INT32 x = 0;
    INT32 y = 0;
    GetMousePosition(&x, &y);
    MouseRegionHandleEvent(event.usType, x, y, LeftHeld(), RightHeld());
    return true;
}

// Lets left clicks through to the portraits of occupied slots, going by the region that the last
// hover pass stored.
bool MGSPassPortraitClick(const InputEvent& event)
{
    if (gpMGSV == nullptr || (event.usType != LEFT_BUTTON_DOWN && event.usType != LEFT_BUTTON_UP))
        return false;
    if (!IsPortraitRegionOfOccupiedSlot(gpMGSV->iRegionUnderMouse))
        return false;
    return RegionMouseButton(&event);
}

bool MGSPumpInput()
{
    INT32 x = 0;
    INT32 y = 0;
    GetMousePosition(&x, &y);
    // While a region is active, it has the input to itself and the general mouse handler hears
    // nothing.
    if (GetActiveRegion() == 0)
        MouseRegionHandleEvent(MOUSE_POS, x, y, LeftHeld(), RightHeld());
    bool fRead = false;
    InputEvent event;
    while (GetInputEvent(&event))
    {
        // Set for each event, also those that mouse look or a region takes, so that all of them
        // count against idling.
        fRead = true;
        // An event is offered to mouse look first, then to the regions, and only what both refuse
        // goes on to the mouse handler or the keys.
        if (fMouseLook && MGSMouseLookEvent(event))
            continue;
        if (RegionMouseButton(&event))
            continue;
        if (GetActiveRegion() != 0)
            continue;
        if (IsButtonEvent(event.usType))
            MouseRegionHandleEvent(event.usType, x, y, LeftHeld(), RightHeld());
        else
            MGSDispatchKey(event);
    }
    return fRead;
}

bool MGSMouseLookEvent(const InputEvent& event)
{
    // Returning false hands the event on to the regions, which lets a click reach the blocking
    // region of a captured view.
    if (ScriptedCameraRuns() || (gMGSModes.fViewCaptured && !gXStatus.fCombatMode))
        return false;
    switch (event.usType)
    {
    case LEFT_BUTTON_DOWN:
        fMouseLookForward = 1;
        return true;
    case LEFT_BUTTON_UP:
        fMouseLookForward = 0;
        return true;
    case MOUSE_POS:
    {
        // The position packs x in the low 16 bits and y in the high 16. At x 340 and y 240, dx is
        // 20 and dy is 0, which adds 20 * PI / 640, about 0.098 radians, to the turn.
        const INT32 dx = static_cast<INT32>(event.uiPosition & 0xFFFF) - LOOK_CENTRE_X;
        INT32 dy = static_cast<INT32>(event.uiPosition >> 16) - LOOK_CENTRE_Y;
        if (gConfig.fInvertMouse)
            dy = -dy;
        s_flTurnAccum += static_cast<float>(dx) * TURN_PER_PIXEL;
        s_flPitchAccum += static_cast<float>(dy) * PITCH_PER_PIXEL;
        // Each position is measured from the centre, so the pointer must go back there; otherwise
        // the same distance would be counted again with the next move.
        SetCursorPosition(LOOK_CENTRE_X, LOOK_CENTRE_Y);
        if (!gConfig.fSmoothTurning)
            MGSApplyMouseLook();
        return true;
    }
    default:
        return false;
    }
}

// The share of the waiting turn to apply, growing with the time since the last call. The division
// drops the remainder: 35 ms gives 3 * 0.2 = 0.6, anything below 10 ms gives 0.2, and from 50 ms
// on it is the whole.
float MGSMouseLookShare(UINT32 uiElapsed)
{
    if (uiElapsed < SMOOTH_STEP_MS)
        return SMOOTH_SHARE;
    if (uiElapsed <= SMOOTH_FULL_MS)
        return static_cast<float>(uiElapsed / SMOOTH_STEP_MS) * SMOOTH_SHARE;
    return 1.0f;
}

void MGSApplyMouseLook()
{
    const UINT32 uiNow = GetTickCount32();
    // Unsigned subtraction stays correct when the tick count wraps around to 0.
    const UINT32 uiElapsed = s_fLookTicked ? uiNow - s_uiLastLookTick : 0;
    // Stored before the early return, so the elapsed time counts from the last call and not from
    // the last mouse movement.
    s_uiLastLookTick = uiNow;
    s_fLookTicked = true;
    if (s_flTurnAccum == 0.0f && s_flPitchAccum == 0.0f)
        return;
    const float flShare = MGSMouseLookShare(uiElapsed);
    auto applied = [flShare](float flAccum)
    {
        if (!gConfig.fSmoothTurning)
            return flAccum;
        const float flSize = std::fabs(flAccum);
        // With 0.1 radians waiting and 20 ms elapsed, the share is 0.4: 0.04 is applied now and
        // 0.06 stays for later frames.
        return (flSize < SMOOTH_SMALL || flSize > SMOOTH_LARGE) ? flAccum : flAccum * flShare;
    };
    const float flTurn = applied(s_flTurnAccum);
    const float flPitch = applied(s_flPitchAccum);
    float afHeading[GD_CAMERA_ANGLE_FLOATS] = {};
    float afPitch[GD_CAMERA_ANGLE_FLOATS] = {};
    GetGDCameraAngles(afHeading, afPitch);
    float flHeading = afHeading[0] + flTurn;
    float flCameraPitch = afPitch[0] + flPitch;
    // Only the applied part is taken off. Without smoothing that is everything, and the
    // accumulators return to zero.
    s_flTurnAccum -= flTurn;
    s_flPitchAccum -= flPitch;
    SetGDCameraAngles(&flHeading, &flCameraPitch, nullptr);
}

void MGSGetMouseLookAccumulators(float* pflTurn, float* pflPitch)
{
    *pflTurn = s_flTurnAccum;
    *pflPitch = s_flPitchAccum;
}

// Drops any turn still waiting, and the next MGSApplyMouseLook sees an elapsed time of 0 instead
// of the whole gap.
void MGSResetMouseLook()
{
    s_flTurnAccum = s_flPitchAccum = 0.0f;
    s_uiLastLookTick = 0;
    s_fLookTicked = false;
}

void MGSUpdateIdle(bool fHadInput)
{
    MGSVars& v = *gpMGSV;
    const bool fBusy = gXStatus.fCombatMode || gXStatus.fSpellCastMode ||
                       gXStatus.fItemSelectMode || gXStatus.fNPCInteractionMode ||
                       gXStatus.fLockPickMode || gXStatus.fTrapDisarmMode || gXStatus.fResting ||
                       gMGSModes.fChestPending;
    // Being busy or reading input moves the deadline a full 60000 ms ahead, so the quiet time is
    // counted afresh from the last such frame.
    if (fBusy || fHadInput)
    {
        v.uiIdleTime = ClockAfter(IDLE_MS);
        GetConversationServices().ClearIdleQuoteState();
        return;
    }
    // Input the screen did not read (a mouse move, keys another layer took)
    // still means someone is at the keyboard.
    if (InputSeenWithin(IDLE_MS))
    {
        GetConversationServices().ClearIdleQuoteState();
        return;
    }
    if (ClockRemaining(v.uiIdleTime) == 0)
        GetConversationServices().IdleQuoteTick();
}

// Carries out a highlight request once it is more than 50 ms old. First the old highlights are
// removed, then the requested slot is lit, and the formation rim is rebuilt at most once at the
// end.
void MGSApplyHighlightRequest()
{
    MGSVars& v = *gpMGSV;
    if (!v.fHighlightRequested || GetTickCount32() - v.uiHighlightRequestTime <= HIGHLIGHT_DELAY)
        return;
    bool fRebuildRim = false;
    // The hovered action icon is not in this list, so a request leaves it as it is.
    INT32* apFields[] = {&v.iHoverName,  &v.iHoverConditionJewel, &v.iHoverEnchantmentJewel,
                         &v.iHoverStats, &v.iHoverWeapon,         &v.iFormationHover};
    for (INT32* pField : apFields)
    {
        if (*pField == NO_SLOT)
            continue;
        // Comparing addresses picks out the formation field: removing its highlight means the rim
        // must be rebuilt.
        if (pField == &v.iFormationHover)
            fRebuildRim = true;
        MGSSetDirty(DirtySlotBit(*pField));
        *pField = NO_SLOT;
    }
    const INT32 iSlot = v.iHighlightRequestSlot;
    const INT32 iKind = v.iHighlightRequestKind;
    // A slot outside 0 to 7 is a request to light nothing; the old highlights are still gone by
    // then.
    if (iSlot >= 0 && iSlot < MGS_SLOTS)
    {
        MGSSetDirty(DirtySlotBit(iSlot));
        switch (iKind)
        {
        case KIND_PORTRAIT:
            v.iHoverName = iSlot;
            break;
        case KIND_CONDITION:
            v.iHoverConditionJewel = iSlot;
            break;
        case KIND_ENCHANTMENT:
            v.iHoverEnchantmentJewel = iSlot;
            break;
        case KIND_VITALS:
            v.iHoverStats = iSlot;
            break;
        case KIND_HANDS:
            v.iHoverWeapon = iSlot;
            break;
        case KIND_FORMATION:
        case KIND_FORMATION_QUIET:
            v.iFormationHover = iSlot;
            break;
        default:
            break;
        }
        // The quiet kind also cancels a rebuild that the removal above had asked for, so the rim
        // stays as it is.
        if (iKind == KIND_FORMATION)
            fRebuildRim = true;
        else if (iKind == KIND_FORMATION_QUIET)
            fRebuildRim = false;
    }
    if (fRebuildRim)
        MGSRebuildFormationRim();
    v.fHighlightRequested = 0;
    v.iHighlightRequestSlot = NO_SLOT;
    v.iHighlightRequestKind = -1;
}
