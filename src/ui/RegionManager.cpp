/*
 * Turns mouse moves and button events into callbacks on numbered screen regions, and runs the help
 * box of the region under the mouse. A move looks for a hit in the active sets, tells the old
 * region that it is left and the new one that it is entered, and keeps the result in s_state. A
 * button event then goes to the active region, else to the hovered one, else to a fresh hit.
 * Number 0 stands for no region in all of this. InitRegionManager has to fill the tables first,
 * and UpdateRegionHelp has to be called repeatedly for a help box to open after its delay.
 */
#include "ui/RegionManager.h"

#include "game/Configuration.h"
#include "game/Strings.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "platform/MouseRegion.h"
#include "platform/WideString.h"
#include "sr/srAssert.h"
#include "ui/ButtonSound.h"

ScreenRegion gRegions[REGION_LIMIT];
RegionSet gRegionSets[REGSET_LIMIT];
UINT32 guiRegionCount = PREDEFINED_REGION_COUNT;
UINT32 guiRegsetCount = PREDEFINED_REGSET_COUNT;

namespace
{
// Clearing masks keep the low 16 bits that are named; bits 16-31 go too.
constexpr UINT32 KEEP_ALL_BUT_TRANSIENT = 0xFF0F; // drops entering, leaving, held
// The held bits 0x0040 and 0x0080 survive this mask, so a button held in a region stays noted
// while the mouse moves inside it.
constexpr UINT32 KEEP_ALL_BUT_ENTER_LEAVE = 0xFFCF;
// Drops the two disabled bits as well, so a region cleared with this mask can be hit again once
// its set is active.
constexpr UINT32 KEEP_SHAPE = 0x0003;
constexpr INT32 SCREEN_RIGHT = 640;
constexpr INT32 SCREEN_BOTTOM = 480;
constexpr INT32 HELP_BOX_MARGIN = 2;
constexpr UINT32 DEFAULT_HELP_DELAY = 600;

struct RegionManagerState
{
    // uiHovered is the region the mouse is on now, uiPrevious the one that is still owed a leave.
    // A move that finds the two different is an entry. uiActive, when not 0, takes the events
    // without a hit test.
    UINT32 uiHovered = 0;
    UINT32 uiPrevious = 0;
    UINT32 uiActive = 0;
    bool fHasHelpText = false;
    WideString helpText;
    // The delay used by the next StartHelpDelay. A screen may change it for one region;
    // LeaveRegion puts the player's setting back.
    UINT32 uiHelpDelay = DEFAULT_HELP_DELAY;
    // The clock time at which the box may open, not a duration.
    UINT32 uiHelpDue = 0;
    bool fForcedHelp = false;
    // The regions that took the last two left releases (0 for none): the
    // queue pairs any two quick releases, and a double click is one only
    // where both of its releases fell.
    UINT32 uiLastLeftRelease = 0;
    UINT32 uiLeftReleaseBefore = 0;
};

RegionManagerState s_state;
// Every region added at run time starts as a copy of region 0.
ScreenRegion s_defaultRegion = {REGION_RECT,         0,      0, 0, 0, nullptr, 0, 0,
                                REGION_CURRENT_HELP, nullptr};
// The highest region each set ever held, so that a reopened set that grows
// is refused instead of taking over the regions that follow it.
UINT32 s_auiSetExtent[REGSET_LIMIT] = {};

UINT32 PlayerHelpDelay()
{
    return gConfig.uiHelpDelay;
}

bool HelpIsOn()
{
    return gConfig.fShowHelp != 0 || s_state.fForcedHelp;
}

bool CheckRegion(UINT32 uiRegion)
{
    if (uiRegion < guiRegionCount)
        return true;
    srAssertFail("uiRegionIndex < guiRegionCount", __FILE__, __LINE__, nullptr);
    return false;
}

bool CheckSet(UINT32 uiRegionSet, const char* zExpression)
{
    if (uiRegionSet < guiRegsetCount)
        return true;
    srAssertFail(zExpression, __FILE__, __LINE__, nullptr);
    return false;
}

bool SetCheck(UINT32 uiRegionSet)
{
    return CheckSet(uiRegionSet, "uiRegionSetIndex < guiRegsetCount");
}

// An empty set has uiLast 0; region 0 is never one of a set's regions.
bool SetIsEmpty(const RegionSet& set)
{
    return set.uiLast == 0 || set.uiLast < set.uiFirst;
}

// The shape mask also covers the two disabled bits. A disabled rectangle gives 0x0001 | 0x0004 =
// 0x0005, which matches no case, so disabling a region is enough to stop hits on it. Rectangle
// edges are inclusive: one with four zeros still covers the pixel 0, 0.
bool HitsRegion(const ScreenRegion& region, INT32 x, INT32 y)
{
    // A negative position wraps to a large one: -1 becomes 65535, beyond any INT16 edge, so
    // rectangles miss it. For circles the INT16 casts below wrap the difference back: with the
    // centre at 3, 65535 - 3 = 65532 is -4 again.
    INT32 px = static_cast<UINT16>(x);
    INT32 py = static_cast<UINT16>(y);
    switch (region.flags & REGION_SHAPE_MASK)
    {
    case REGION_RECT:
        return region.x1 <= px && px <= region.x2 && region.y1 <= py && py <= region.y2;
    case REGION_CIRCLE:
    {
        // Squares of 16-bit differences overflow 32 bits together.
        INT64 dx = static_cast<INT16>(px - region.x1);
        INT64 dy = static_cast<INT16>(py - region.y1);
        // The radius is in x2. With radius 8, an offset of 5, 6 hits (61 <= 64) and one of 6, 6
        // misses (72).
        return dx * dx + dy * dy <= INT64(region.x2) * region.x2;
    }
    default:
        return false;
    }
}

// Where regions overlap, the order of sets and then of numbers decides, so a small region inside a
// large one needs the lower number within their set. The bound on guiRegionCount keeps a set's
// range from leading past the regions in use.
UINT32 FindRegion(INT32 x, INT32 y)
{
    for (UINT32 s = 0; s < guiRegsetCount; ++s)
    {
        const RegionSet& set = gRegionSets[s];
        if (set.fActive == 0 || SetIsEmpty(set))
            continue;
        for (UINT32 r = set.uiFirst; r <= set.uiLast && r < guiRegionCount; ++r)
        {
            if (HitsRegion(gRegions[r], x, y))
                return r;
        }
    }
    return 0;
}

UINT16 CurrentModifiers()
{
    return static_cast<UINT16>((fShiftDown ? SHIFT_DOWN : 0) | (fCtrlDown ? CTRL_DOWN : 0) |
                               (fAltDown ? ALT_DOWN : 0));
}

RegionEvent MoveEvent(INT32 x, INT32 y)
{
    return RegionEvent{GetClock(), CurrentModifiers(), MOUSE_POS, 0, MakeEventPosition(x, y)};
}

RegionEvent MoveEventHere()
{
    INT32 x = 0, y = 0;
    GetHookMousePosition(x, y);
    return MoveEvent(x, y);
}

bool CallRegion(UINT32 uiRegion, const RegionEvent& event)
{
    ScreenRegion& region = gRegions[uiRegion];
    // A region without a callback takes no event (it should stay out of
    // active sets, but a screen that forgets must not crash the game).
    return region.callback ? region.callback(&event, &region) : false;
}

// The shown bit guards the flush: the host's whole overlay list goes, so it must not happen for a
// region whose box is not up.
void RemoveHelpBox(ScreenRegion& region)
{
    if ((region.flags & REGION_HELP_SHOWN) == 0)
        return;
    if (MouseRegionHost* pHost = GetMouseRegionHost())
        pHost->FlushOverlayNodeList();
    region.flags &= ~REGION_HELP_SHOWN;
}

void StartHelpDelay()
{
    s_state.uiHelpDue = ClockAfter(s_state.uiHelpDelay);
}

// The callback sees REGION_LEAVING with the held bits already gone, and the transient bits are
// cleared once more after it in case it set some. The help bit is not in that mask, so
// RemoveHelpBox can still find it. Delay and forced help return to the player's settings here,
// which makes both last for one stay in a region at most.
void LeaveRegion(UINT32 uiRegion, const RegionEvent& event, bool fSound)
{
    ScreenRegion& region = gRegions[uiRegion];
    region.flags = (region.flags & KEEP_ALL_BUT_TRANSIENT) | REGION_LEAVING;
    CallRegion(uiRegion, event);
    RemoveHelpBox(region);
    if (fSound)
        PlayButtonSound(BUTTON_SOUND_LEAVE);
    s_state.uiHelpDelay = PlayerHelpDelay();
    region.flags &= KEEP_ALL_BUT_TRANSIENT;
    s_state.fForcedHelp = false;
}

const WCHAR16* GameText(INT32 iText)
{
    if (iText < 0 || gppStringList == nullptr || static_cast<UINT32>(iText) >= giStringListLen)
        return nullptr;
    return gppStringList[iText];
}

// The right or bottom limit is applied last and so wins. With the limit 640, a box of 100 at 630
// moves to 540; one at -10 moves to 2.
INT32 ClampHelpBox(INT32 iPos, INT32 iSize, INT32 iLimit)
{
    if (iPos < 0)
        iPos = HELP_BOX_MARGIN;
    if (iPos + iSize >= iLimit)
        iPos = iLimit - iSize;
    return iPos;
}
} // namespace

// ---- setup and state ----------------------------------------------------------------

bool InitRegionManager()
{
    CopyPredefinedRegions(gRegions, gRegionSets);
    for (UINT32 r = PREDEFINED_REGION_COUNT; r < REGION_LIMIT; ++r)
        gRegions[r] = s_defaultRegion;
    // A predefined set starts with its last region as its extent. The empty ones get 0, which
    // tells AddRegionToSet to place their first region at the end of the table.
    for (UINT32 s = 0; s < REGSET_LIMIT; ++s)
        s_auiSetExtent[s] = s < PREDEFINED_REGSET_COUNT ? gRegionSets[s].uiLast : 0;
    guiRegionCount = PREDEFINED_REGION_COUNT;
    guiRegsetCount = PREDEFINED_REGSET_COUNT;
    // Wipes hover, capture, help text and the remembered releases in one go. The delay must be set
    // after it, or the built-in default would replace the player's setting.
    s_state = RegionManagerState{};
    s_state.uiHelpDelay = PlayerHelpDelay();
    return true;
}

void ShutdownRegionManager()
{
    s_state.helpText.clear();
    s_state.fHasHelpText = false;
}

// Closes every set and takes all regions back to their bare shape, keeping places, callbacks and
// help texts. Regions that were disabled are enabled by this.
void ResetRegions()
{
    // Comes before the flags are cleared: without REGION_HELP_SHOWN, RemoveHelpBox would leave the
    // box on the screen. The same number may turn up twice here; the second time the bit is
    // already gone.
    for (UINT32 uiRegion : {s_state.uiHovered, s_state.uiPrevious, s_state.uiActive})
    {
        if (uiRegion != 0 && uiRegion < guiRegionCount)
            RemoveHelpBox(gRegions[uiRegion]);
    }
    for (UINT32 s = 0; s < guiRegsetCount; ++s)
        gRegionSets[s].fActive = 0;
    for (UINT32 r = 0; r < guiRegionCount; ++r)
        gRegions[r].flags &= KEEP_SHAPE;
    s_state.uiHovered = 0;
    s_state.uiPrevious = 0;
    s_state.uiActive = 0;
    s_state.fForcedHelp = false;
    s_state.uiHelpDelay = PlayerHelpDelay();
}

// ---- regions --------------------------------------------------------------------------

ScreenRegion* GetRegion(UINT32 uiRegion)
{
    return CheckRegion(uiRegion) ? &gRegions[uiRegion] : nullptr;
}

// Plain pointer arithmetic without a check, so the record must lie in gRegions; a copy of a record
// gives no meaningful number.
UINT32 RegionNumber(const ScreenRegion* pRegion)
{
    return static_cast<UINT32>(pRegion - gRegions);
}

// Writes only the coordinates and leaves the shape bits alone. For a circle, x1 and y1 are the
// centre and x2 is the radius. Values are cut to 16 bits.
void SetRegionRect(UINT32 uiRegion, INT32 x1, INT32 y1, INT32 x2, INT32 y2)
{
    if (ScreenRegion* pRegion = GetRegion(uiRegion))
    {
        pRegion->x1 = static_cast<INT16>(x1);
        pRegion->y1 = static_cast<INT16>(y1);
        pRegion->x2 = static_cast<INT16>(x2);
        pRegion->y2 = static_cast<INT16>(y2);
    }
}

void SetRegionCallback(UINT32 uiRegion, RegionCallback callback, UINT16 uiUserValue)
{
    if (ScreenRegion* pRegion = GetRegion(uiRegion))
    {
        pRegion->callback = callback;
        pRegion->uiUserValue = uiUserValue;
    }
}

void SetRegionOwner(UINT32 uiRegion, void* pOwner)
{
    if (ScreenRegion* pRegion = GetRegion(uiRegion))
        pRegion->pOwner = pOwner;
}

void SetRegionHelp(UINT32 uiRegion, UINT8 fHelp, INT32 iHelpText)
{
    if (ScreenRegion* pRegion = GetRegion(uiRegion))
    {
        pRegion->fHelp = fHelp;
        pRegion->iHelpText = iHelpText;
    }
}

void SetRegionHelpFlag(UINT32 uiRegion)
{
    if (ScreenRegion* pRegion = GetRegion(uiRegion))
        pRegion->fHelp = 1;
}

void ClearRegionHelpFlag(UINT32 uiRegion)
{
    if (ScreenRegion* pRegion = GetRegion(uiRegion))
        pRegion->fHelp = 0;
}

void EnableRegionHelp(ScreenRegion* pRegion)
{
    if (pRegion)
        pRegion->fHelp = 1;
}

void DisableRegionHelp(ScreenRegion* pRegion)
{
    if (pRegion)
        pRegion->fHelp = 0;
}

void EnableRegion(UINT32 uiRegion)
{
    if (ScreenRegion* pRegion = GetRegion(uiRegion))
        pRegion->flags &= ~(REGION_DISABLED | REGION_DISABLED2);
}

// Leaves exactly one of the two disabled bits set, whichever was set before. The hover state is
// not touched and no leave event is sent.
void DisableRegion(UINT32 uiRegion)
{
    if (ScreenRegion* pRegion = GetRegion(uiRegion))
        pRegion->flags = (pRegion->flags & ~REGION_DISABLED2) | REGION_DISABLED;
}

bool RegionHitTest(UINT32 uiRegion, INT32 x, INT32 y)
{
    ScreenRegion* pRegion = GetRegion(uiRegion);
    return pRegion && HitsRegion(*pRegion, x, y);
}

bool RegionHasFlags(UINT32 uiRegion, UINT32 uiMask)
{
    ScreenRegion* pRegion = GetRegion(uiRegion);
    return pRegion && (pRegion->flags & uiMask) != 0;
}

// ---- sets -----------------------------------------------------------------------------

UINT32 CreateRegionSet()
{
    if (guiRegsetCount >= REGSET_LIMIT)
    {
        srAssertFail("guiRegsetCount <= REGSET_LIMIT", __FILE__, __LINE__, nullptr);
        return REGSET_NULL;
    }
    UINT32 uiSet = guiRegsetCount++;
    // The new set is inactive and empty. Its uiFirst is provisional, since another set may add
    // regions before this one does.
    gRegionSets[uiSet] = RegionSet{0, guiRegionCount, 0};
    s_auiSetExtent[uiSet] = 0;
    return uiSet;
}

// Empties the set but keeps uiFirst and the recorded extent, so the next AddRegionToSet hands out
// the same records again from the start. Whether the set is active does not change.
void OpenRegionSet(UINT32 uiRegionSet)
{
    if (CheckSet(uiRegionSet, "uiRegionSet < guiRegsetCount"))
        gRegionSets[uiRegionSet].uiLast = 0;
}

// Right after InitRegionManager a new set gets 313, then 314, each appended to the table. Opened
// again, it gets 313 and 314 a second time, now without a fresh copy: the records still hold their
// old rectangle, callback and flags, and the caller has to overwrite what it does not want.
UINT32 AddRegionToSet(UINT32 uiRegionSet)
{
    if (!CheckSet(uiRegionSet, "uiRegionSet < guiRegsetCount"))
        return 0;
    RegionSet& set = gRegionSets[uiRegionSet];
    // A set that never held a region takes its first one at the end of the
    // table: the number it was given may have gone to another set since, and
    // sets 49 and 50 start at region 0.
    if (s_auiSetExtent[uiRegionSet] == 0)
        set.uiFirst = guiRegionCount;
    // A set that grows past its former size once later regions exist takes
    // over the next set's records as they are: sets are runs of the table.
    UINT32 uiCandidate = SetIsEmpty(set) ? set.uiFirst : set.uiLast + 1;
    if (uiCandidate >= guiRegionCount)
    {
        if (guiRegionCount >= REGION_LIMIT)
        {
            srAssertFail("guiRegionCount <= REGION_LIMIT", __FILE__, __LINE__, nullptr);
            return 0;
        }
        // Copies region 0 as it is now, so a change made to that record shows up in the regions
        // added later.
        gRegions[guiRegionCount++] = gRegions[0];
    }
    set.uiLast = uiCandidate;
    if (uiCandidate > s_auiSetExtent[uiRegionSet])
        s_auiSetExtent[uiRegionSet] = uiCandidate;
    return uiCandidate;
}

void EnableRegionSet(UINT32 uiRegionSet)
{
    if (SetCheck(uiRegionSet))
        gRegionSets[uiRegionSet].fActive = 1;
}

void DisableRegionSet(UINT32 uiRegionSet)
{
    if (SetCheck(uiRegionSet))
        gRegionSets[uiRegionSet].fActive = 0;
}

bool IsRegionSetActive(UINT32 uiRegionSet)
{
    return SetCheck(uiRegionSet) && gRegionSets[uiRegionSet].fActive != 0;
}

// Works on the disabled bits of the single regions. It does not make the set active; hits need
// both.
void EnableRegionsInSet(UINT32 uiRegionSet)
{
    if (!SetCheck(uiRegionSet) || SetIsEmpty(gRegionSets[uiRegionSet]))
        return;
    for (UINT32 r = gRegionSets[uiRegionSet].uiFirst; r <= gRegionSets[uiRegionSet].uiLast; ++r)
        EnableRegion(r);
}

void DisableRegionsInSet(UINT32 uiRegionSet)
{
    if (!SetCheck(uiRegionSet) || SetIsEmpty(gRegionSets[uiRegionSet]))
        return;
    for (UINT32 r = gRegionSets[uiRegionSet].uiFirst; r <= gRegionSets[uiRegionSet].uiLast; ++r)
        DisableRegion(r);
}

// ---- dispatch -------------------------------------------------------------------------

UINT32 RegionMouseMove(INT32 x, INT32 y)
{
    RegionEvent event = MoveEvent(x, y);
    // While a region is active it gets the moves wherever the mouse is, and entering and leaving
    // stand still.
    if (s_state.uiActive != 0)
    {
        CallRegion(s_state.uiActive, event);
        return s_state.uiHovered;
    }
    UINT32 uiHit = FindRegion(x, y);
    if (uiHit != 0)
    {
        // Set before the old region's callback runs, so that GetHoveredRegion already names the
        // new region there.
        s_state.uiHovered = uiHit;
        UINT32 uiPrevious = s_state.uiPrevious;
        if (uiPrevious != 0 && uiPrevious != uiHit)
            LeaveRegion(uiPrevious, event, true);
        ScreenRegion& region = gRegions[uiHit];
        if (uiHit != uiPrevious)
        {
            // The name goes in as the current help text before the callback, so a text that the
            // callback sets is the one that stays.
            region.flags |= REGION_ENTERING;
            WideString name = FormatToWideString(u"Region %d", static_cast<INT32>(uiHit));
            SetHelpText(name.c_str());
        }
        CallRegion(uiHit, event);
        // Looks at s_state again, as the callback may have changed the hovered region. The delay
        // starts only after the callback, so a value it gave to SetRegionHelpDelay counts for this
        // stay.
        if (s_state.uiHovered != uiPrevious)
        {
            if (region.fHelp && HelpIsOn())
                StartHelpDelay();
            PlayButtonSound(BUTTON_SOUND_ENTER);
        }
        region.flags &= KEEP_ALL_BUT_ENTER_LEAVE;
    }
    else
    {
        s_state.uiHovered = 0;
        if (s_state.uiPrevious != 0)
            LeaveRegion(s_state.uiPrevious, event, true);
    }
    s_state.uiPrevious = s_state.uiHovered;
    return s_state.uiHovered;
}

// A query with side effects: moving on to another region makes the previous one leave without a
// sound, and both numbers are cleared so that the next RegionMouseMove counts as an entry. When
// nothing is hit, only the help box goes; the leave is left to the next move.
UINT32 RegionUnderMouse(INT32 x, INT32 y)
{
    if (s_state.uiActive != 0)
        return s_state.uiActive;
    UINT32 uiHit = FindRegion(x, y);
    if (uiHit != 0)
    {
        if (s_state.uiPrevious != 0 && s_state.uiPrevious != uiHit)
        {
            LeaveRegion(s_state.uiPrevious, MoveEvent(x, y), false);
            s_state.uiPrevious = 0;
            s_state.uiHovered = 0;
        }
        return uiHit;
    }
    if (s_state.uiPrevious != 0)
        RemoveHelpBox(gRegions[s_state.uiPrevious]);
    return 0;
}

// Remembers where a left release fell; false for a double click whose first
// release fell on another region (or on none).
static bool RegionTakesLeftPairing(UINT16 usType, UINT32 uiTarget)
{
    if (usType == LEFT_BUTTON_UP)
    {
        s_state.uiLeftReleaseBefore = s_state.uiLastLeftRelease;
        s_state.uiLastLeftRelease = uiTarget;
        return true;
    }
    if (usType != LEFT_BUTTON_DBL_CLK)
        return true;
    // A double click arrives after both of its releases. Releases on 12 and 12 let a double click
    // on 12 through; releases on 11 and then 12 do not.
    return uiTarget != 0 && s_state.uiLeftReleaseBefore == uiTarget &&
           s_state.uiLastLeftRelease == uiTarget;
}

bool RegionMouseButton(const RegionEvent* pEvent)
{
    if (pEvent == nullptr)
        return false;
    INT32 x = EventPositionX(pEvent->uiPosition);
    INT32 y = EventPositionY(pEvent->uiPosition);
    UINT32 uiTarget = s_state.uiActive;
    // The hovered region is tried first and only by its shape, so it keeps its clicks even where a
    // lower-numbered region overlaps it.
    if (uiTarget == 0 && s_state.uiHovered != 0 && HitsRegion(gRegions[s_state.uiHovered], x, y))
        uiTarget = s_state.uiHovered;
    if (uiTarget == 0)
        uiTarget = FindRegion(x, y);
    // The pairing check has to run before the test for no target: a release on empty ground must
    // be recorded as 0, or an older release could pair with the next one.
    if (!RegionTakesLeftPairing(pEvent->usType, uiTarget) || uiTarget == 0)
        return false;
    ScreenRegion& target = gRegions[uiTarget];
    // A click hides the help and starts the wait again, so the text does not cover what was
    // clicked.
    if (target.fHelp && HelpIsOn() && pEvent->usType != MOUSE_POS)
    {
        RemoveHelpBox(target);
        StartHelpDelay();
    }
    // Chosen before the callback runs, so that the callback can silence it.
    const UINT32 hoveredFlags = s_state.uiHovered != 0 ? gRegions[s_state.uiHovered].flags : 0;
    INT32 iSound = -1;
    // A release sounds only if the hovered region had that button held. The flags were read ahead
    // of the callback, which may clear the held bits while it handles the release.
    switch (pEvent->usType)
    {
    case LEFT_BUTTON_DOWN:
    case RIGHT_BUTTON_DOWN:
        iSound = BUTTON_SOUND_PRESS;
        break;
    case LEFT_BUTTON_UP:
        iSound = (hoveredFlags & REGION_LEFT_HELD) ? BUTTON_SOUND_RELEASE : -1;
        break;
    case RIGHT_BUTTON_UP:
        iSound = (hoveredFlags & REGION_RIGHT_HELD) ? BUTTON_SOUND_RELEASE : -1;
        break;
    default:
        break;
    }
    bool fResult = CallRegion(uiTarget, *pEvent);
    if (iSound >= 0)
        PlayButtonSound(static_cast<UINT32>(iSound));
    return fResult;
}

// Captures the mouse for one region until ReleaseRegion. If the region was already the previous
// one, its flags stay, so a button held in it is still held. Otherwise the old region leaves
// silently and this one starts without transient bits. Passing 0 ends a capture.
void SetActiveRegion(UINT32 uiRegion)
{
    if (!CheckRegion(uiRegion))
        return;
    s_state.uiActive = uiRegion;
    s_state.uiHovered = uiRegion;
    if (uiRegion == s_state.uiPrevious)
        return;
    if (s_state.uiPrevious != 0)
    {
        LeaveRegion(s_state.uiPrevious, MoveEventHere(), false);
        s_state.uiPrevious = 0;
    }
    gRegions[uiRegion].flags &= KEEP_ALL_BUT_TRANSIENT;
}

// Only the region that holds the capture can give it up. uiPrevious stays, so a next move that
// hits that same region is no new entry and plays no sound.
bool ReleaseRegion(UINT32 uiRegion)
{
    if (uiRegion == 0 || uiRegion != s_state.uiActive)
        return false;
    s_state.uiActive = 0;
    s_state.uiHovered = 0;
    return true;
}

UINT32 GetActiveRegion()
{
    return s_state.uiActive;
}

UINT32 GetHoveredRegion()
{
    return s_state.uiHovered;
}

// A disabled region is passed over: its callback hears no leave and it remains the hovered one.
void LeaveHoveredRegion()
{
    UINT32 uiHovered = s_state.uiHovered;
    if (uiHovered == 0 || (gRegions[uiHovered].flags & (REGION_DISABLED | REGION_DISABLED2)))
        return;
    LeaveRegion(uiHovered, MoveEventHere(), false);
    s_state.uiHovered = 0;
}

// ---- help texts -----------------------------------------------------------------------

void SetHelpText(const WCHAR16* wzText)
{
    // The flag keeps null apart from a text, which the string alone could not do. GetHelpText's
    // pointer is good only until the text is set again.
    s_state.fHasHelpText = wzText != nullptr;
    s_state.helpText = wzText ? wzText : u"";
}

const WCHAR16* GetHelpText()
{
    return s_state.fHasHelpText ? s_state.helpText.c_str() : nullptr;
}

// A delay that is already running keeps its due time; the new value counts from the next start.
void SetRegionHelpDelay(UINT32 uiMilliseconds)
{
    s_state.uiHelpDelay = uiMilliseconds != 0 ? uiMilliseconds : PlayerHelpDelay();
}

UINT32 GetRegionHelpDelay()
{
    return s_state.uiHelpDelay;
}

void SetRegionHelpMode(bool fForced)
{
    s_state.fForcedHelp = fForced;
}

// For a region whose text has changed: the old box goes, and the new one opens at once or after a
// new delay.
void RefreshRegionHelp(bool fRestartDelay)
{
    UINT32 uiHovered = s_state.uiHovered;
    if (uiHovered == 0)
        return;
    ScreenRegion& region = gRegions[uiHovered];
    RemoveHelpBox(region);
    if (!fRestartDelay)
        ShowRegionHelp(uiHovered);
    else if (region.fHelp && HelpIsOn())
        StartHelpDelay();
}

// Meant to be polled. Once the box is up, ShowRegionHelp returns at the shown bit, so repeated
// calls do not build it again.
void UpdateRegionHelp()
{
    UINT32 uiRegion = s_state.uiActive != 0 ? s_state.uiActive : s_state.uiHovered;
    if (uiRegion == 0 || uiRegion >= guiRegionCount)
        return;
    if (gRegions[uiRegion].fHelp && HelpIsOn() && ClockRemaining(s_state.uiHelpDue) == 0)
        ShowRegionHelp(uiRegion);
}

void ShowRegionHelp(UINT32 uiRegion)
{
    if (!CheckRegion(uiRegion) || !HelpIsOn())
        return;
    ScreenRegion& region = gRegions[uiRegion];
    if (region.flags & (REGION_DISABLED | REGION_DISABLED2))
    {
        RemoveHelpBox(region);
        return;
    }
    if (region.flags & REGION_HELP_SHOWN)
        return;
    const WCHAR16* wzText =
        region.iHelpText != REGION_CURRENT_HELP ? GameText(region.iHelpText) : GetHelpText();
    MouseRegionHost* pHost = GetMouseRegionHost();
    if (wzText == nullptr || pHost == nullptr)
        return;
    pHost->CreateOverlayImage(wzText);
    INT32 w = 0, h = 0;
    pHost->GetOverlayImageSize(w, h);
    w += 2;
    h += 2;
    INT32 mx = 0, my = 0;
    GetHookMousePosition(mx, my);
    // The box starts at the mouse's x and ends at its y. With the mouse at 630, 10 and a box of
    // 100 by 20, x becomes 540, and y goes from -10 to 2.
    INT32 x = ClampHelpBox(mx, w, SCREEN_RIGHT);
    INT32 y = ClampHelpBox(my - h, h, SCREEN_BOTTOM);
    pHost->SetNodeListOffset(x, y);
    // Set only once the box is placed, so a missing text or host leaves the bit clear and the next
    // poll tries again.
    region.flags |= REGION_HELP_SHOWN;
}
