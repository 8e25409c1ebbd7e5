/*
 * Redraws the main game screen piece by piece. Callers raise bits in gpMGSV->uiDirtyBits, and once
 * per frame MGSUpdateInterface runs MGSRedrawDirty, which draws the flagged parts into the frame
 * buffer, invalidates their screen rectangles and clears the bits. Bit n belongs to row n of
 * MGSDirtyRects, and MovedDirtyRect shifts that row by the current panel and portrait offsets.
 * After the redraw the frame goes on to dialogs, icons, buttons and speech boxes, then updates the
 * worlds and renders. The monster group list also keeps its own size in gpMGSV, so that its old
 * area can be cleared and its mouse region resized.
 */
#include "mainscreen/MGSInterface.h"

#include <algorithm>

#include "combat/Combat.h"
#include "combat/CombatActions.h"
#include "combat/Formation.h"
#include "combat/SourceTarget.h"
#include "combat/Targeting.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "mainscreen/MGSLayout.h"
#include "mainscreen/MGSParts.h"
#include "mainscreen/MGSTextBox.h"
#include "mainscreen/MGSWorldPause.h"
#include "mainscreen/MainGameScreen.h"
#include "platform/Blitters.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Font.h"
#include "platform/Format.h"
#include "platform/Lists.h"
#include "platform/VideoSurface.h"
#include "render/3dapi.h"
#include "render/Video2.h"
#include "services/ConversationServices.h"
#include "services/ServiceRegistry.h"
#include "ui/PopupMessageBox.h"
#include "ui/RegionManager.h"
#include "ui/Screens.h"
#include "ui/VideoObjectManager.h"
#include "ui/dialogs/DialogInterface.h"

// Resting rectangles, indexed by dirty bit number. Right and bottom are inclusive, so code that
// invalidates a row adds 1 to both. Slide offsets are never written here; MovedDirtyRect applies
// them to a copy.
MGSDirtyRect MGSDirtyRects[DIRTY_RECT_ROWS];

namespace
{
// Marks "no slot", "no group" or "no pop-up"; 0 cannot serve, because it is a valid index.
constexpr INT32 NONE = -1;
constexpr INT32 SCREEN_RIGHT = 640;
constexpr INT32 SCREEN_BOTTOM = 480;

// Rows 8 to 22 (the portraits' rows 0 to 7 are filled by the Init entry).
constexpr MGSDirtyRect FIXED_ROWS[DIRTY_RECT_ROWS - MGS_SLOTS] = {
    {0, 0, 639, 16, 0, 0, NONE},      {0, 358, 639, 449, 0, 1, NONE},
    {23, 360, 127, 449, 0, 1, NONE},  {129, 358, 510, 449, 0, 1, NONE},
    {31, 450, 606, 476, 0, 1, NONE},  {469, 382, 500, 461, 0, 1, NONE},
    {512, 358, 616, 449, 0, 1, NONE}, {128, 18, 511, 357, 0, 0, NONE},
    {127, 260, 513, 356, 0, 0, NONE}, {250, 25, 250, 25, 0, 0, NONE},
    {1, 450, 29, 476, 0, 1, NONE},    {293, 450, 524, 476, 0, 1, NONE},
    {612, 452, 636, 473, 0, 1, NONE}, {0, 0, 0, 0, 0, 0, NONE},
    {0, 0, 0, 0, 0, 0, NONE},
};

// Images of the bottom panel.
constexpr INT32 IMAGE_ROUND_BAR = 141;
constexpr INT32 IMAGE_PANEL_END = 126;
constexpr INT32 IMAGE_RADAR_PANEL = 132;
constexpr INT32 IMAGE_MESSAGE_PANEL = 135;
constexpr INT32 IMAGE_MESSAGE_TABS = 136;
constexpr INT32 IMAGE_FORMATION_PANEL = 131;
// The platform draws images only transparently (colour index 0 shows what
// lies below).
constexpr UINT32 BLIT_PLAIN = BLT_TRANSPARENT;

constexpr INT32 ROUND_BAR_X = 177;
constexpr INT32 ROUND_BAR_Y = 2;
constexpr INT32 ROUND_BAR_WIDTH = 286;
constexpr INT32 PANEL_END_X = 617;
constexpr INT32 PANEL_Y = 358;
constexpr INT32 RADAR_X = 23;
constexpr INT32 MESSAGE_X = 128;
constexpr INT32 FORMATION_X = 512;
constexpr INT32 FORMATION_RIGHT = 616;
constexpr INT32 PANEL_BOTTOM = 450;
constexpr INT32 TABS_X = 138;
constexpr INT32 TABS_Y = 360;
constexpr INT32 CONVERSATION_TAB_FRAME = 2;

constexpr INT32 GROUP_LIST_X = 250;
constexpr INT32 GROUP_LIST_Y = 25;
constexpr INT32 GROUP_LINE_HEIGHT = 11;
// Drawing and hit testing must stop at the same line. With 25 lines of 11 pixels from y = 25, the
// list ends at y = 300, above the bottom panel at 358.
constexpr INT32 GROUP_LIST_MAX_LINES = 25;
constexpr UINT32 GROUP_HOVER_VALID_PALETTE = 1;
constexpr UINT32 GROUP_HOVER_PALETTE = 0;
constexpr UINT32 GROUP_TARGET_PALETTE = 3;
constexpr INT32 GROUP_TARGET_ACTION_SLOT = 6;
constexpr INT32 HIGHLIGHT_KIND_PORTRAIT = 0;

// The redraw pass runs only where a bit asks for it.
bool Has(UINT32 uiBits, UINT32 uiBit)
{
    return (uiBits & uiBit) != 0;
}

void Blit(INT32 iImage, INT32 x, INT32 y)
{
    BltVideoObjectEx(FRAME_BUFFER, iImage, 0, 0, x, y, BLIT_PLAIN, 0);
}

// Shows the progress of a running combat round by clipping a full-width image instead of scaling
// it. The clip rectangle is global state, so the previous one is saved and put back; otherwise
// later drawing would be cut off at the bar's end.
void DrawRoundBar()
{
    if (!gXStatus.fCombatMode || gpCombat == nullptr || gpCombat->fRoundInProgress != 1)
        return;
    const INT32 iProgress = static_cast<INT32>(CombatRoundProgress(nullptr));
    ClipRect saved;
    GetClipRect(&saved);
    // The right edge grows with the percentage: at 50 it is 177 + 50 * 286 / 100 = 320, at 100 it
    // is 463. Multiplying before dividing keeps the integer division from dropping everything
    // below 100 to zero.
    const ClipRect bar{0, 0, ROUND_BAR_X + iProgress * ROUND_BAR_WIDTH / 100, SCREEN_BOTTOM};
    SetClipRect(&bar);
    Blit(IMAGE_ROUND_BAR, ROUND_BAR_X, ROUND_BAR_Y);
    SetClipRect(&saved);
}

// Takes the bits by reference because it adds to them: whatever it raises here is seen by the
// later steps of the same RedrawPass. In combat a dirty view also rebuilds the spell icons, and
// dirty icons in turn make the view dirty.
void RedrawViewArea(UINT32& uiBits)
{
    MGSVars& v = *gpMGSV;
    if (Has(uiBits, DIRTY_VIEW))
    {
        if (gXStatus.fCombatMode)
            uiBits |= DIRTY_MONSTER_ICONS;
        else
            MGSRedrawLevelUpPanel();
    }
    if (Has(uiBits, DIRTY_MONSTER_ICONS))
    {
        MGSRebuildCombatSpellIcons();
        uiBits |= DIRTY_VIEW;
        // DrawPortraits runs later in the pass, so slots 0 and 1 are still drawn this frame when
        // their bits are raised here.
        for (INT32 s = 0; s < 2; ++s)
            if (v.fPortraitSlidOut[s])
                uiBits |= DirtySlotBit(s);
    }
    if (!Has(uiBits, DIRTY_VIEW))
        return;
    if (gMGSModes.fWorldPaused)
        MGSDrawPausedBanner();
    if (gMGSModes.fPartyMovePanelOpen)
        return;
    // The position in this array is the kind number given to MGSRedrawPopup, so the order must not
    // change. The values are copied before MGSClosePopup runs, so the redraw gets the right one
    // even if closing resets the fields.
    const INT32 aiPopups[] = {v.iConditionPopup, v.iEnchantmentPopup, v.iVitalsPopup,
                              v.iStatusPopup};
    for (INT32 iKind = 0; iKind < 4; ++iKind)
    {
        if (aiPopups[iKind] == NONE)
            continue;
        MGSClosePopup();
        MGSRedrawPopup(iKind, aiPopups[iKind]);
        // One pop-up is redrawn at most; the first open one in array order wins.
        break;
    }
}

// A flagged portrait is drawn whole; an unflagged one gets just its bars, and those only if they
// changed. The combat panel comes afterwards and is told whether the portrait beneath it was
// redrawn.
void DrawPortraits(UINT32 uiBits)
{
    const MGSVars& v = *gpMGSV;
    for (INT32 s = 0; s < MGS_SLOTS; ++s)
    {
        const bool fDrawn = Has(uiBits, DirtySlotBit(s));
        if (fDrawn)
        {
            const bool fHighlight = s == v.iHoverName || s == v.iFormationHover;
            MGSDrawPortrait(s, fHighlight, true, !v.fPortraitSlidOut[s]);
            if (v.fPortraitSlidOut[s])
            {
                // Uses the unshifted table row, the portrait's resting place, whereas
                // InvalidateFlaggedRects works with the shifted one. It also covers slots whose
                // bit was raised during the pass and is therefore absent from
                // uiDirtyBitsThisFrame.
                const MGSDirtyRect& r = MGSDirtyRects[s];
                InvalidateScreenRect(r.iLeft, r.iTop, r.iRight + 1, r.iBottom + 1, 1);
            }
        }
        else if (MGSPortraitBarsDirty(s))
        {
            MGSDrawPortraitBars(s);
        }
        if (MGSCombatPanelFlagged(s))
            MGSDrawCombatPanel(s, fDrawn);
    }
}

void DrawMessageTabs()
{
    const INT32 iBuffer = MGSTextBoxCurrentBuffer();
    // Buffers 0 and 1 use the frame of the same number and buffer 3 uses frame 2. Buffer 2 and
    // values outside 0 to 3 have no tab image; they are logged and nothing is drawn.
    INT32 iFrame = iBuffer == 3 ? CONVERSATION_TAB_FRAME : iBuffer;
    if (iBuffer < 0 || iBuffer == 2 || iBuffer > 3)
    {
        DEBUG_MSG(
            FormatString("WARNING: Drawing text box while Text Buffer = %d (Morvek)", iBuffer));
        return;
    }
    BltVideoObjectEx(FRAME_BUFFER, IMAGE_MESSAGE_TABS, 0, iFrame, TABS_X, TABS_Y, BLIT_PLAIN, 0);
}

// A section drawn when it is shown, cleared when it is not.
void DrawSection(bool fShown, INT32 iImage, INT32 x, INT32 xRight)
{
    if (fShown)
        Blit(iImage, x, PANEL_Y);
    else
        ClearFrameBufferRect(x, PANEL_Y, xRight, PANEL_BOTTOM);
}

void DrawBottomPanel(UINT32 uiBits)
{
    const MGSVars& v = *gpMGSV;
    // A subscreen in the panel takes the place of the radar, message and formation sections, so
    // none of them is drawn while it is there.
    if (MGSSubscreenInPanel())
    {
        MGSDrawOpenPanel(Has(uiBits, DIRTY_BOTTOM_PANEL), Has(uiBits, DIRTY_MESSAGE_BOX));
        return;
    }
    if (Has(uiBits, DIRTY_RADAR))
        DrawSection(v.fShowRadar, IMAGE_RADAR_PANEL, RADAR_X, MESSAGE_X);
    if (Has(uiBits, DIRTY_MESSAGE_BOX))
    {
        DrawSection(v.fShowMessageBox, IMAGE_MESSAGE_PANEL, MESSAGE_X, FORMATION_X);
        if (v.fShowMessageBox)
            DrawMessageTabs();
    }
    if (Has(uiBits, DIRTY_FORMATION))
        DrawSection(v.fShowFormation, IMAGE_FORMATION_PANEL, FORMATION_X, FORMATION_RIGHT);
}

// Draws from back to front, so the order of the steps decides what ends up on top. uiBits is a
// reference to the live dirty bits: a step may raise a bit for a later step, but a bit raised for
// a step already passed is lost when MGSRedrawDirty clears them all.
void RedrawPass()
{
    MGSVars& v = *gpMGSV;
    UINT32& uiBits = v.uiDirtyBits;
    if (uiBits == DIRTY_ALL)
    {
        ClearFrameBuffer();
    }
    else if (Has(uiBits, DIRTY_BOTTOM_PANEL))
    {
        // Redrawing the whole panel requires its sections to be drawn again on it. Their bits
        // leave the per-frame copy, so InvalidateFlaggedRects does not handle their rectangles one
        // by one.
        uiBits |= DIRTY_PANEL_SECTIONS;
        v.uiDirtyBitsThisFrame &= ~DIRTY_PANEL_SECTIONS;
        ForceFullRedraw();
    }
    RedrawViewArea(uiBits);
    if (Has(uiBits, DIRTY_GROUP_LIST))
        MGSDrawGroupList();
    if (Has(uiBits, DIRTY_ROOF))
    {
        // The round bar is drawn after the roof, so a new roof has to bring the bar back on top of
        // it.
        uiBits |= DIRTY_ROUND_BAR;
        MGSDrawRoof();
        MGSRebuildPartySpellIcons();
    }
    if (Has(uiBits, DIRTY_ROUND_BAR))
        DrawRoundBar();
    if (gXStatus.fFormationPopupMode)
    {
        const bool fNoPopup =
            v.iConditionPopup == NONE && v.iEnchantmentPopup == NONE && v.iVitalsPopup == NONE;
        // The formation pop-up is called on every pass while its mode is on, but asked for a full
        // draw only if the view is dirty and none of these three pop-ups is open.
        MGSDrawFormationPopup(Has(uiBits, DIRTY_VIEW) && fNoPopup);
    }
    DrawPortraits(uiBits);
    if (Has(uiBits, DIRTY_BOTTOM_PANEL))
    {
        MGSDrawPanelArrows();
        Blit(IMAGE_PANEL_END, PANEL_END_X, PANEL_Y);
        InvalidateScreenRect(PANEL_END_X, PANEL_Y, SCREEN_RIGHT, PANEL_BOTTOM, 0);
    }
    DrawBottomPanel(uiBits);
    // The text must follow DrawBottomPanel, which has just drawn or cleared the background beneath
    // it.
    if (Has(uiBits, DIRTY_MESSAGE_BOX))
        MGSTextBoxDraw();
    if (Has(uiBits, DIRTY_BUTTON_BAR))
        MGSDrawButtonBar();
    if (Has(uiBits, DIRTY_STATUS_PLATE))
        MGSDrawStatusPlate();
    if (v.iOpenSubmenu != NONE)
        MGSDrawSubmenu(Has(uiBits, DIRTY_SUBMENU));
    if (Has(uiBits, DIRTY_OPTIONS_BUTTON))
        MGSDrawOptionsButton();
    if (Has(uiBits, DIRTY_COMBAT_CONTROL))
        MGSDrawCombatControl();
}

// Gets the bits as they stood before the pass, less any panel sections removed by RedrawPass. The
// table's inclusive edges become exclusive here: a row of 0, 0, 639, 16 is invalidated as 0, 0,
// 640, 17.
void InvalidateFlaggedRects(UINT32 uiBits)
{
    if (uiBits == DIRTY_ALL)
    {
        InvalidateScreen();
        return;
    }
    for (INT32 n = 0; n < DIRTY_RECT_ROWS; ++n)
    {
        if (!Has(uiBits, 1u << n))
            continue;
        const MGSDirtyRect r = MovedDirtyRect(n);
        InvalidateScreenRect(r.iLeft, r.iTop, r.iRight + 1, r.iBottom + 1, 1);
    }
}

// The slot whose action target colours the group list.
INT32 GroupListSlot()
{
    const MGSVars& v = *gpMGSV;
    // A highlight requested from a portrait takes precedence over the selected character, so the
    // list shows that slot's target instead.
    if (v.fHighlightRequested && v.iHighlightRequestKind == HIGHLIGHT_KIND_PORTRAIT &&
        v.iHighlightRequestSlot != NONE)
        return v.iHighlightRequestSlot;
    return gStatus.iSelectedCharacter;
}

bool GroupHoldsMonster(const MonsterGroupEntry* pGroup, INT32 iMonster)
{
    for (INT32 i = 0; i < GroupMemberCount(pGroup); ++i)
        if (const MonsterInfoEntry* pMember = GroupMember(pGroup, i))
            if (static_cast<INT32>(pMember->uiMonsterID) == iMonster)
                return true;
    return false;
}

// A group counts as the target when it is aimed at directly or when the targeted monster is one of
// its members. An invalid slot, a missing target or another target type gives false.
bool GroupIsTargetOf(const MonsterGroupEntry* pGroup, INT32 iSlot)
{
    if (iSlot < 0 || iSlot >= MGS_SLOTS)
        return false;
    const Target* pTarget = GetCharActionTarget(iSlot, GROUP_TARGET_ACTION_SLOT);
    if (pTarget == nullptr)
        return false;
    if (pTarget->iType == TARGET_TYPE_GROUP)
        return static_cast<UINT32>(pTarget->iGroupID) == pGroup->uiGroupID;
    return pTarget->iType == TARGET_TYPE_MONSTER && GroupHoldsMonster(pGroup, pTarget->iMonsterID);
}

// Hovering outranks being a target, and both outrank the font's own palette. Pointing at a single
// monster also lights up the line of the group that holds it.
UINT16* GroupLinePalette(const MonsterGroupEntry* pGroup, INT32 iFont)
{
    const MGSVars& v = *gpMGSV;
    const bool fHovered = static_cast<INT32>(pGroup->uiGroupID) == v.iHoverGroup ||
                          (v.iHoverMonster != NONE && GroupHoldsMonster(pGroup, v.iHoverMonster));
    if (fHovered)
        return TextPalettes[v.fHoverTargetValid ? GROUP_HOVER_VALID_PALETTE : GROUP_HOVER_PALETTE];
    if (GroupIsTargetOf(pGroup, GroupListSlot()))
        return TextPalettes[GROUP_TARGET_PALETTE];
    return GetFontPalette(iFont);
}

// MGSDrawGroupList and MGSShownGroupAt share this test; if they differed, a line on screen would
// resolve to the wrong group.
bool GroupIsShown(const MonsterGroupEntry* pGroup)
{
    return pGroup != nullptr && pGroup->fActive && pGroup->fCounted && GroupMemberCount(pGroup) > 0;
}
} // namespace

// Portrait rows start with empty rectangles, but their column sign and slide slot are set here:
// even slots move with sign -1, odd ones with +1. Calling it again discards any portrait
// rectangles and group list size stored since.
void ResetDirtyRects()
{
    for (INT32 s = 0; s < MGS_SLOTS; ++s)
        MGSDirtyRects[s] = {0, 0, 0, 0, s % 2 == 0 ? -1 : 1, 0, s};
    for (INT32 n = MGS_SLOTS; n < DIRTY_RECT_ROWS; ++n)
        MGSDirtyRects[n] = FIXED_ROWS[n - MGS_SLOTS];
}

namespace
{
// Fills the table during static initialisation. MGSDirtyRects is defined earlier in this source
// file, so it is already initialised at this point.
const bool s_fRowsReady = (ResetDirtyRects(), true);
}

// Returns the row where it currently appears on screen. A portrait takes both its column's offset
// and its own slide, in opposite directions: with a column offset of 20 and a slide of 5, slot 0
// moves by -20 + 5 = -15 and slot 1 by 20 - 5 = 15. Without screen state the resting rectangle is
// returned.
MGSDirtyRect MovedDirtyRect(INT32 iRow)
{
    (void)s_fRowsReady;
    MGSDirtyRect r = MGSDirtyRects[iRow];
    if (gpMGSV == nullptr)
        return r;
    const MGSVars& v = *gpMGSV;
    r.iLeft += r.iColumnSign * v.iPortraitColumnOffset;
    r.iRight += r.iColumnSign * v.iPortraitColumnOffset;
    if (r.fPanel)
    {
        r.iTop += v.iBottomPanelOffset;
        r.iBottom += v.iBottomPanelOffset;
    }
    // Rows that are not portraits carry -1 here, which must not be used as an index.
    if (r.iSlideSlot >= 0 && r.iSlideSlot < MGS_SLOTS)
    {
        const INT32 iSlide = v.iPortraitSlideOffset[r.iSlideSlot];
        const INT32 iShift = r.iSlideSlot % 2 == 0 ? iSlide : -iSlide;
        r.iLeft += iShift;
        r.iRight += iShift;
    }
    return r;
}

// Bits add up until the next MGSRedrawDirty. While another screen is current the request is
// dropped, not kept for later.
void MGSSetDirty(UINT32 uiBits)
{
    if (MGSIsCurrent())
        gpMGSV->uiDirtyBits |= uiBits;
}

void MGSRedrawAll()
{
    // Assigns the exact value, because RedrawPass and InvalidateFlaggedRects test for equality
    // with DIRTY_ALL before clearing or invalidating the whole screen.
    if (MGSIsCurrent())
        gpMGSV->uiDirtyBits = DIRTY_ALL;
}

void MGSRedrawRoof()
{
    MGSSetDirty(DIRTY_ROOF);
}

void MGSRedrawMonsterGroups()
{
    MGSSetDirty(DIRTY_GROUP_LIST);
}

// Raises flags only. In combat both are set, outside it just the general one.
void MGSRequestTargetUpdate()
{
    if (gpMGSV == nullptr)
        return;
    if (gXStatus.fCombatMode)
        gpMGSV->fRetargetCombat = 1;
    gpMGSV->fRetarget = 1;
}

// Needs a valid gpMGSV, which it does not check itself.
void MGSRedrawDirty()
{
    MGSVars& v = *gpMGSV;
    // Remembered before drawing, so the closing call at the end depends on whether the box was
    // active when the redraw began.
    v.fPopupBoxShown = PopupMessageBoxActive() ? 1 : 0;
    // The copy is taken before the pass, so bits that drawing steps add for each other cause
    // drawing but no extra invalidation.
    v.uiDirtyBitsThisFrame = v.uiDirtyBits;
    if (v.uiDirtyBits != 0)
        RedrawPass();
    if (v.uiDirtyBitsThisFrame != 0)
        InvalidateFlaggedRects(v.uiDirtyBitsThisFrame);
    v.uiDirtyBits = 0;
    v.uiDirtyBitsThisFrame = 0;
    if (v.fPopupBoxShown)
        PopupMessageBoxClose();
}

// Runs one frame of the interface. State updates that may raise dirty bits come before
// MGSRedrawDirty, so their changes appear in the same frame; dialogs, icons and buttons follow it.
void MGSUpdateInterface()
{
    if (gpMGSV == nullptr)
        return;
    MGSVars& v = *gpMGSV;
    // The party's facing follows the camera.
    SyncPartyHeadingWithCamera();
    MGSRadarUpdate();
    if (v.fPortraitRefreshPending && ClockRemaining(v.uiPortraitRefreshTime) == 0)
    {
        // Cleared first, so that one request leads to one refresh.
        v.fPortraitRefreshPending = 0;
        FlagCharDisplayDirty(gStatus.iSelectedCharacter);
    }
    MGSTextBoxRevealPending();
    // With the message box hidden, a newly expired line still calls for a redraw. The comparison
    // is made per text buffer, so a line already recorded there does not trigger it again.
    if (!v.fShowMessageBox && !MGSSubscreenInPanel() && !gXStatus.fNPCInteractionMode)
    {
        const INT32 iExpired = MGSTextBoxNewestExpiredLine();
        if (iExpired != NONE && iExpired != v.iExpiredLine[MGSTextBoxCurrentBuffer()])
        {
            v.uiDirtyBits |= DIRTY_MESSAGE_BOX;
            ForceFullRedraw();
        }
    }
    MGSRedrawDirty();
    // Leaves before dialogs, world update and rendering when the screen is about to change.
    if (ScreenChangePending())
        return;
    if (gpMGSModalDialog != nullptr)
        DialogProcess(gpMGSModalDialog);
    if (v.iOpenSubmenu != NONE)
        MGSUpdateSubmenuTimer();
    if (!gXStatus.fCombatMode)
        MGSUpdateLevelUpButtons();
    else
        MGSDrawActionIcons();
    MGSUpdateConditionButtons();
    if (gMGSModes.fPartyMovePanelOpen && !gMGSModes.fWorldPaused)
        MGSDrawPartyMovementPanel();
    GetConversationServices().DrawNPCSpeechBox();
    MGSRefreshButtons();
    GetConversationServices().RedrawPartySpeechBoxes();
    // The time stamp is renewed every half second even if the statistics are hidden, so the test
    // stays on the same rhythm.
    if (ClockRemaining(v.uiStatsTime) == 0 && GetTickCount32() - v.uiStatsTime >= 500)
    {
        if (v.fShowVideoStats && !MGSSubscreenInPanel() && !gXStatus.fNPCInteractionMode)
            DrawVideoStatistics(220, 50);
        v.uiStatsTime = GetTickCount32();
    }
    if (v.fShowFormation)
        MGSFormationCreateViewport();
    if (v.fShowRadar)
        MGSRadarCreateViewport();
    // A captured view holds the worlds still, except in combat, where they are always updated.
    if (!(gMGSModes.fViewCaptured && !gXStatus.fCombatMode))
        UpdateWorlds();
    RenderFrame();
}

INT32 MGSShownGroupAt(INT32 iLine)
{
    const PList* pGroups = gXStatus.plsMonsterGroupList;
    const INT32 iCount = pGroups != nullptr ? PLLength(pGroups) : 0;
    INT32 iShown = 0;
    for (INT32 i = 0; i < iCount && iShown < GROUP_LIST_MAX_LINES && iLine >= 0; ++i)
    {
        const auto* pGroup = static_cast<const MonsterGroupEntry*>(PLGet(pGroups, i));
        if (!GroupIsShown(pGroup))
            continue;
        if (iShown++ == iLine)
            return static_cast<INT32>(pGroup->uiGroupID);
    }
    return NONE;
}

void MGSDrawGroupList()
{
    if (gpMGSV == nullptr)
        return;
    MGSVars& v = *gpMGSV;
    // The area is cleared with the size from the previous drawing, so this must come before the
    // new size is stored. It is invalidated here as well, because the dirty row may have shrunk by
    // the time InvalidateFlaggedRects reads it.
    if (v.iGroupLines > 0)
    {
        const INT32 x1 = GROUP_LIST_X + 1 + v.iGroupListWidth;
        const INT32 y1 = GROUP_LIST_Y + 1 + GROUP_LINE_HEIGHT * v.iGroupLines;
        ClearFrameBufferRect(GROUP_LIST_X, GROUP_LIST_Y, x1, y1);
        InvalidateScreenRect(GROUP_LIST_X, GROUP_LIST_Y, x1, y1, 0);
    }
    INT32 iLines = 0;
    INT32 iWidth = 0;
    const INT32 iFont = giGameFonts[FONT_KAR_TEXT];
    const PList* pGroups = gXStatus.plsMonsterGroupList;
    const INT32 iCount = pGroups != nullptr ? PLLength(pGroups) : 0;
    SetFont(iFont);
    for (INT32 i = 0; i < iCount && iLines < GROUP_LIST_MAX_LINES; ++i)
    {
        const auto* pGroup = static_cast<const MonsterGroupEntry*>(PLGet(pGroups, i));
        if (!GroupIsShown(pGroup))
            continue;
        char16_t wzLine[256];
        FormatWideText(wzLine, 256, u"%d %s (%d/%d/%d)", GroupMemberCount(pGroup),
                       GroupName(pGroup).c_str(), pGroup->uiNumAble, pGroup->uiCountB,
                       pGroup->uiCountA);
        SetFontPalette(iFont, GroupLinePalette(pGroup, iFont));
        PrintTextAndInvalidate(GROUP_LIST_X, GROUP_LIST_Y + GROUP_LINE_HEIGHT * iLines, u"%s",
                               wzLine);
        iWidth = std::max<INT32>(iWidth, StringPixelWidth(wzLine, iFont));
        ++iLines;
    }
    // Undoes the per-line palette, so that later text in this font does not inherit the last
    // group's colour.
    SetFontPalette(iFont, nullptr);
    // The row and the mouse region depend only on the list's size, so new text of equal size
    // leaves them as they are.
    if (iLines == v.iGroupLines && iWidth == v.iGroupListWidth)
        return;
    // For 3 lines and a width of 100 the row is 250, 25, 350, 58. With the 1 added on invalidation
    // it matches the area cleared above, up to 351, 59.
    MGSDirtyRects[DIRTY_ROW_GROUP_LIST] = {GROUP_LIST_X,
                                           GROUP_LIST_Y,
                                           GROUP_LIST_X + iWidth,
                                           GROUP_LIST_Y + GROUP_LINE_HEIGHT * iLines,
                                           0,
                                           0,
                                           NONE};
    if (iLines > 0)
    {
        SetRegionRect(REGION_GROUP_LIST, GROUP_LIST_X, GROUP_LIST_Y, GROUP_LIST_X - 1 + iWidth,
                      GROUP_LIST_Y - 1 + GROUP_LINE_HEIGHT * iLines);
        EnableRegion(REGION_GROUP_LIST);
    }
    else
    {
        // An empty list has no area to point at, so its region is switched off instead of being
        // given a rectangle without size.
        DisableRegion(REGION_GROUP_LIST);
    }
    v.iGroupLines = iLines;
    v.iGroupListWidth = iWidth;
}
