/*
 * Keeps a list of screen rectangles sorted by priority and turns mouse events into callbacks on
 * the region under the mouse. MouseRegionHandleEvent records the event as pending bits and a
 * position in s_state, and HoverUpdate then finds the region, tells the old one it lost the mouse,
 * and gives the new one its gain, move and button calls. UpdateMouseRegionHelp, called separately,
 * runs the countdown for help boxes on the region last found. InitMouseRegions must run before
 * events are accepted. Callbacks may remove regions or reset the list, so the code checks after a
 * call before it touches the new region again.
 */
#include "platform/MouseRegion.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Clock.h"
#include "platform/Input.h"

namespace
{
// What the event being processed asks for; 0x01 and 0x80 outlive it.
constexpr UINT32 PENDING_MOVED = 0x01;
constexpr UINT32 PENDING_LEFT_DOWN = 0x02;
constexpr UINT32 PENDING_LEFT_UP = 0x04;
constexpr UINT32 PENDING_RIGHT_DOWN = 0x08;
constexpr UINT32 PENDING_RIGHT_UP = 0x10;
constexpr UINT32 PENDING_LEFT_REPEAT = 0x20;
constexpr UINT32 PENDING_RIGHT_REPEAT = 0x40;
// The mask EndUpdate applies: an unused move waits for a later update, while button bits are
// dropped.
constexpr UINT32 PENDING_KEPT = 0x81;

// Symmetric, so the negated value also fits an INT16.
constexpr INT16 BASE_REGION_EXTENT = 32767;

// ResetState replaces this as a whole. The help delay, the help switch and the host stand outside
// it and so survive init and shutdown.
struct RegionState
{
    MouseRegion* pHead = nullptr;
    // The region the last finished update settled on; the next update compares against it to
    // detect entering and leaving.
    MouseRegion* pUnderMouse = nullptr;
    MouseRegion* pLastFound = nullptr; // by the last hit test
    INT32 iMouseX = 0;
    INT32 iMouseY = 0;
    UINT16 usButtonState = 0;
    UINT32 uiPending = 0;
    bool fCaptured = false;
    MouseRegion* pCaptured = nullptr;
    bool fButtonHeld = false;
    UINT16 usButtonHeldId = 0; // where the held button went down
    // The double-click memory.
    const MouseRegion* pLastLeftPress = nullptr;
    // Set only when the release came in the region of the press and soon enough, so a double click
    // needs press, release and press in one region.
    const MouseRegion* pLastLeftRelease = nullptr;
    UINT32 uiLastLeftPressClock = 0;
    // Lets the next MOUSE_POS run an update although the mouse stands still, because a region may
    // have appeared or gone beneath it.
    bool fListChanged = false;
    UINT32 uiIdCounter = 0;
    UINT32 uiLastHelpClock = 0;
    bool fModuleUp = false;
    bool fBaseInPlace = false;
};

RegionState s_state;
// The lowest layer, linked at priority -1. DefineMouseRegion gives no region a negative priority,
// so this one stays last and is found when nothing above it matches.
MouseRegion s_baseRegion;
UINT16 s_usHelpDelay = MOUSE_REGION_DEFAULT_HELP_DELAY;
bool s_fHelpEnabled = true;
MouseRegionHost* s_pHost = nullptr;

// A callback may remove any region, its own included, and its owner may free
// the record right away. The dispatch therefore remembers every region
// removed while a callback runs and never touches one of them afterwards; a
// whole list reset (init or shutdown) moves the epoch instead.
int s_iDispatchDepth = 0;
std::vector<const MouseRegion*> s_removedDuringDispatch;
UINT32 s_uiListEpoch = 0;

// Lives for one HoverUpdate and may nest when a callback dispatches further events. It remembers
// the epoch at its start, so a reset at any depth is noticed by each scope still open.
class DispatchScope
{
  public:
    DispatchScope() : m_uiEpoch(s_uiListEpoch) { ++s_iDispatchDepth; }
    ~DispatchScope()
    {
        // Only the outermost scope clears the list, since outer updates still hold pointers that
        // an inner callback may have removed.
        if (--s_iDispatchDepth == 0)
            s_removedDuringDispatch.clear();
    }
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;

    bool ListKept() const { return m_uiEpoch == s_uiListEpoch; }
    // Compares addresses and never reads the record, which may be freed already. A region removed
    // and defined again in the same record during the callback still counts as gone.
    bool StillAlive(const MouseRegion* pRegion) const
    {
        return ListKept() &&
               std::find(s_removedDuringDispatch.begin(), s_removedDuringDispatch.end(), pRegion) ==
                   s_removedDuringDispatch.end();
    }

  private:
    UINT32 m_uiEpoch;
};

void NoteRemoved(const MouseRegion* pRegion)
{
    if (s_iDispatchDepth > 0)
        s_removedDuringDispatch.push_back(pRegion);
}

bool HasFlag(const MouseRegion* pRegion, UINT32 uiFlag)
{
    return (pRegion->uiFlags & uiFlag) != 0;
}

// All four edges belong to the region: from 10 to 20 is 11 pixels wide.
bool Contains(const MouseRegion* pRegion, INT32 x, INT32 y)
{
    return x >= pRegion->sLeft && x <= pRegion->sRight && y >= pRegion->sTop &&
           y <= pRegion->sBottom;
}

// The countdown is a signed 16-bit field, so a delay of 40000 is cut to 32767 instead of turning
// negative.
INT16 HelpDelayCountdown()
{
    return static_cast<INT16>(std::min<UINT32>(s_usHelpDelay, 32767));
}

void HideHelpBox()
{
    if (s_pHost)
        s_pHost->FlushOverlayNodeList();
}

void ShowHelpBox(const MouseRegion* pRegion)
{
    if (!s_pHost)
        return;
    // The image comes first because its size is known only afterwards, and the placement needs
    // that size.
    s_pHost->CreateOverlayImage(pRegion->pHelpText);
    INT32 iWidth = 0;
    INT32 iHeight = 0;
    s_pHost->GetOverlayImageSize(iWidth, iHeight);
    // The box starts 10 to the right of the region's left edge and is pulled back if it would
    // overrun: with a width of 100 it then goes to 536.
    INT32 x = pRegion->sLeft + 10;
    if (x < 0)
        x = 0;
    if (x + iWidth > SCREEN_WIDTH)
        x = 636 - iWidth;
    // Three quarters of the box stand above the region's top: top 200 and height 40 give 170. Top
    // 20 would give -10, which becomes 0.
    INT32 y = pRegion->sTop - (3 * iHeight) / 4;
    if (y < 0)
        y = 0;
    if (y + iHeight > SCREEN_HEIGHT)
        y = 465 - iHeight;
    s_pHost->SetNodeListOffset(x, y);
}

void SetRegionCursor(UINT16 usCursor)
{
    if (s_pHost)
        s_pHost->SetRegionCursor(usCursor);
}

// The text is owned only while MOUSE_REGION_DEFINED is set; otherwise the pointer is cleared
// without a delete. Call it before the flags are reset, or the text leaks.
void FreeHelpText(MouseRegion* pRegion)
{
    if (HasFlag(pRegion, MOUSE_REGION_DEFINED) && pRegion->pHelpText)
        delete[] pRegion->pHelpText;
    pRegion->pHelpText = nullptr;
}

// Needs bPriority set and the region not linked yet. The id comes from a running counter cut to 16
// bits; TakeButtonReason stores it to remember where a button went down.
void LinkRegion(MouseRegion* pRegion)
{
    pRegion->usId = static_cast<UINT16>(s_state.uiIdCounter++);
    MouseRegion* pPrev = nullptr;
    MouseRegion* pAt = s_state.pHead;
    // In front of the first region whose priority is not higher: the last
    // linked of equal priority comes first.
    while (pAt && pAt->bPriority > pRegion->bPriority)
    {
        pPrev = pAt;
        pAt = pAt->pNext;
    }
    pRegion->pPrev = pPrev;
    pRegion->pNext = pAt;
    if (pAt)
        pAt->pPrev = pRegion;
    if (pPrev)
        pPrev->pNext = pRegion;
    else
        s_state.pHead = pRegion;
}

// The region must be in the list: for an unlinked one with null links, the first branch would set
// pHead to null and lose the whole list.
void UnlinkFromList(MouseRegion* pRegion)
{
    if (pRegion->pPrev)
        pRegion->pPrev->pNext = pRegion->pNext;
    else
        s_state.pHead = pRegion->pNext;
    if (pRegion->pNext)
        pRegion->pNext->pPrev = pRegion->pPrev;
    pRegion->pNext = nullptr;
    pRegion->pPrev = nullptr;

    // Numbering restarts when no defined region is left. With only the base region it restarts at
    // 1, because the base holds 0.
    if (s_state.pHead == nullptr)
        s_state.uiIdCounter = 0;
    else if (s_state.pHead == &s_baseRegion && s_baseRegion.pNext == nullptr)
        s_state.uiIdCounter = 1;
}

// Defined regions are cleaned as by RemoveMouseRegion, others just dropped.
void EmptyList(bool fKeepBase)
{
    MouseRegion* pAt = s_state.pHead;
    while (pAt)
    {
        // Read before the removal, which clears the links.
        MouseRegion* pNext = pAt->pNext;
        if (pAt == &s_baseRegion)
        {
            if (!fKeepBase)
                UnlinkFromList(pAt);
        }
        else if (HasFlag(pAt, MOUSE_REGION_DEFINED))
            RemoveMouseRegion(pAt);
        else
            UnlinkFromList(pAt);
        pAt = pNext;
    }
}

// Keeps the list head and the id counter but forgets hover, capture, button and double-click
// memory. The new epoch makes updates still running up the stack stop instead of writing into the
// fresh state.
void ResetState()
{
    MouseRegion* pHead = s_state.pHead;
    UINT32 uiCounter = s_state.uiIdCounter;
    s_state = RegionState{};
    s_state.pHead = pHead;
    s_state.uiIdCounter = uiCounter;
    // Starting from the present keeps the next help update from counting all the time since clock
    // zero.
    s_state.uiLastHelpClock = GetClock();
    ++s_uiListEpoch;
}

// The list runs from high to low priority, so the first hit is the topmost enabled region.
MouseRegion* FindRegionAt(INT32 x, INT32 y)
{
    for (MouseRegion* pAt = s_state.pHead; pAt; pAt = pAt->pNext)
        if (HasFlag(pAt, MOUSE_REGION_ENABLED) && Contains(pAt, x, y))
            return pAt;
    return nullptr;
}

// A region without a cursor lets the next lower one under the mouse decide. If none has one, the
// cursor is left as it is. The first region is not tested for position, as a captured one may lie
// elsewhere.
void UpdateCursorFor(const MouseRegion* pRegion)
{
    if (HasFlag(pRegion, MOUSE_REGION_ENABLED) && HasFlag(pRegion, MOUSE_REGION_HAS_CURSOR))
    {
        SetRegionCursor(pRegion->usCursor);
        return;
    }
    for (const MouseRegion* pAt = pRegion->pNext; pAt; pAt = pAt->pNext)
    {
        if (HasFlag(pAt, MOUSE_REGION_ENABLED) && Contains(pAt, s_state.iMouseX, s_state.iMouseY) &&
            HasFlag(pAt, MOUSE_REGION_HAS_CURSOR))
        {
            SetRegionCursor(pAt->usCursor);
            return;
        }
    }
}

void SetInside(MouseRegion* pRegion)
{
    pRegion->uiFlags |= MOUSE_REGION_INSIDE;
    pRegion->usMouseX = static_cast<UINT16>(s_state.iMouseX);
    pRegion->usMouseY = static_cast<UINT16>(s_state.iMouseY);
    // With the mouse at 120 and the left edge at 100 this is 20. For a captured region the mouse
    // may lie outside: at 90 the difference of -10 is stored as 65526.
    pRegion->usRelativeX = static_cast<UINT16>(s_state.iMouseX - pRegion->sLeft);
    pRegion->usRelativeY = static_cast<UINT16>(s_state.iMouseY - pRegion->sTop);
}

// Clears the bit as it reads it, before any callback, so events dispatched from inside the move
// callback do not report the same move again.
bool TakeMoved()
{
    bool fMoved = (s_state.uiPending & PENDING_MOVED) != 0;
    s_state.uiPending &= ~PENDING_MOVED;
    return fMoved;
}

// The button reason the pending event gives a region, and what it does to
// the button-held memory.
UINT32 TakeButtonReason(const MouseRegion* pRegion)
{
    // One reason per update, with left before right and presses or releases before repeats. The
    // pending bits are not cleared here; HoverUpdate does that.
    UINT32 uiPending = s_state.uiPending;
    if (uiPending & PENDING_LEFT_DOWN)
    {
        s_state.fButtonHeld = true;
        s_state.usButtonHeldId = pRegion->usId;
        return MOUSE_REASON_LBUTTON_DOWN;
    }
    if (uiPending & PENDING_LEFT_UP)
    {
        s_state.fButtonHeld = false;
        return MOUSE_REASON_LBUTTON_UP;
    }
    if (uiPending & PENDING_RIGHT_DOWN)
    {
        s_state.fButtonHeld = true;
        s_state.usButtonHeldId = pRegion->usId;
        return MOUSE_REASON_RBUTTON_DOWN;
    }
    if (uiPending & PENDING_RIGHT_UP)
    {
        s_state.fButtonHeld = false;
        return MOUSE_REASON_RBUTTON_UP;
    }
    // Repeats leave the button-held memory alone, as the button is neither pressed nor released.
    if (uiPending & PENDING_LEFT_REPEAT)
        return MOUSE_REASON_LBUTTON_REPEAT;
    if (uiPending & PENDING_RIGHT_REPEAT)
        return MOUSE_REASON_RBUTTON_REPEAT;
    return 0;
}

void ForgetDoubleClick()
{
    s_state.pLastLeftPress = nullptr;
    s_state.pLastLeftRelease = nullptr;
    s_state.uiLastLeftPressClock = 0;
}

// Turns the second press into a double click if the same region got press and release before and
// the time since the first press is within the limit. Presses at 1000 and 1200 are 200 apart, and
// the release between them does not restart the time.
UINT32 ApplyDoubleClick(const MouseRegion* pRegion, UINT32 uiReason)
{
    UINT32 uiClock = GetClock();
    // Unsigned subtraction stays right when the clock wraps past its maximum.
    bool fRecent = uiClock - s_state.uiLastLeftPressClock <= MOUSE_REGION_DOUBLE_CLICK_TIME;
    if (uiReason == MOUSE_REASON_LBUTTON_DOWN)
    {
        if (s_state.pLastLeftPress == pRegion && s_state.pLastLeftRelease == pRegion && fRecent)
        {
            // Forgetting here makes a third quick press an ordinary one instead of a second double
            // click.
            ForgetDoubleClick();
            return MOUSE_REASON_LBUTTON_DBL_CLK;
        }
        s_state.pLastLeftPress = pRegion;
        s_state.uiLastLeftPressClock = uiClock;
    }
    else if (uiReason == MOUSE_REASON_LBUTTON_UP)
    {
        if (s_state.pLastLeftPress == pRegion && fRecent)
            s_state.pLastLeftRelease = pRegion;
        else
            ForgetDoubleClick();
    }
    return uiReason;
}

// Button bits that no callback took are dropped here, so they cannot reach another region in a
// later update.
void EndUpdate(MouseRegion* pUnderMouse)
{
    s_state.uiPending &= PENDING_KEPT;
    s_state.pUnderMouse = pUnderMouse;
}

// A callback removed the region the update was working on, or reset the
// list: nothing more of this update may touch it.
void AbandonUpdate(const DispatchScope& scope)
{
    // After a reset s_state is already new and may hold regions the callback defined, so it is
    // left alone.
    if (scope.ListKept())
        EndUpdate(nullptr);
}

// Works in a fixed order: leave the old region, enter the new one, report a move, then report a
// button. After a callback pNew is used again only if StillAlive confirms it.
void HoverUpdate()
{
    DispatchScope scope;
    // A captured region takes the place of the hit test, so it gets the events wherever the mouse
    // is.
    MouseRegion* pNew =
        s_state.fCaptured ? s_state.pCaptured : FindRegionAt(s_state.iMouseX, s_state.iMouseY);
    // Stored before any callback, so that RemoveMouseRegion can clear it if a callback removes
    // this region.
    s_state.pLastFound = pNew;
    MouseRegion* pOld = s_state.pUnderMouse;

    if (pOld)
    {
        // Cleared even when the region stays the same; SetInside sets it again further down.
        pOld->uiFlags &= ~MOUSE_REGION_INSIDE;
        if (pOld != pNew)
        {
            if (pOld->pHelpText)
            {
                pOld->uiFlags &= ~(MOUSE_REGION_HELP_STARTED | MOUSE_REGION_HELP_SHOWN);
                HideHelpBox();
            }
            if (pNew)
                pNew->sHelpCountdown = HelpDelayCountdown();
            // A region disabled while the mouse was on it gets no notice that the mouse left.
            if (HasFlag(pOld, MOUSE_REGION_HAS_MOVE_CALLBACK) &&
                HasFlag(pOld, MOUSE_REGION_ENABLED))
                pOld->pMoveCallback(pOld, MOUSE_REASON_LOST_MOUSE);
            // From here on pOld is only compared by address, so it does not matter whether its own
            // callback removed it.
            if (pNew && !scope.StillAlive(pNew))
                return AbandonUpdate(scope);
        }
    }

    if (pNew && pNew != pOld)
    {
        if (HasFlag(pNew, MOUSE_REGION_HAS_MOVE_CALLBACK))
        {
            if (pNew->pHelpText && !HasFlag(pNew, MOUSE_REGION_HELP_STARTED))
            {
                pNew->sHelpCountdown = HelpDelayCountdown();
                pNew->uiFlags |= MOUSE_REGION_HELP_STARTED;
                HideHelpBox();
            }
            if (HasFlag(pNew, MOUSE_REGION_ENABLED))
            {
                pNew->pMoveCallback(pNew, MOUSE_REASON_GAIN_MOUSE);
                if (!scope.StillAlive(pNew))
                    return AbandonUpdate(scope);
            }
        }
        // Chosen after the gain callback, so it reflects flags that callback changed. It runs on
        // entry only, not on each move.
        UpdateCursorFor(pNew);
    }

    if (!pNew)
        return EndUpdate(nullptr);

    // Press in one region, drag to another and release there: the second gets moves but neither
    // the press nor the release.
    if (s_state.fButtonHeld && pNew->usId != s_state.usButtonHeldId)
    {
        // A button went down elsewhere: this region only tracks the mouse.
        if (HasFlag(pNew, MOUSE_REGION_ENABLED))
        {
            // The release still ends the hold, so the next update treats this region normally.
            if (s_state.uiPending & (PENDING_LEFT_UP | PENDING_RIGHT_UP))
                s_state.fButtonHeld = false;
            SetInside(pNew);
            if (TakeMoved() && HasFlag(pNew, MOUSE_REGION_HAS_MOVE_CALLBACK))
            {
                pNew->pMoveCallback(pNew, MOUSE_REASON_MOVE);
                if (!scope.StillAlive(pNew))
                    return AbandonUpdate(scope);
            }
        }
        return EndUpdate(pNew);
    }

    SetInside(pNew);
    pNew->usButtonState = s_state.usButtonState;
    // TakeMoved stands first so that the move is used up even if the region is disabled or has no
    // move callback.
    if (TakeMoved() && HasFlag(pNew, MOUSE_REGION_ENABLED) &&
        HasFlag(pNew, MOUSE_REGION_HAS_MOVE_CALLBACK))
    {
        pNew->pMoveCallback(pNew, MOUSE_REASON_MOVE);
        if (!scope.StillAlive(pNew))
            return AbandonUpdate(scope);
    }

    // Only regions with a button callback get here, so a press elsewhere leaves the button-held
    // memory unchanged.
    if (HasFlag(pNew, MOUSE_REGION_ENABLED) && HasFlag(pNew, MOUSE_REGION_HAS_BUTTON_CALLBACK))
    {
        UINT32 uiReason = TakeButtonReason(pNew);
        if (uiReason != 0)
        {
            // A button event closes the help box and restarts the full delay, so the box does not
            // come back at once.
            if (HasFlag(pNew, MOUSE_REGION_HELP_SHOWN))
            {
                pNew->uiFlags &= ~(MOUSE_REGION_HELP_SHOWN | MOUSE_REGION_HELP_STARTED);
                pNew->sHelpCountdown = HelpDelayCountdown();
                HideHelpBox();
            }
            uiReason = ApplyDoubleClick(pNew, uiReason);
            // The event is consumed before the callback runs, so that a modal
            // loop inside the callback that dispatches further events does not
            // see this button event again.
            s_state.uiPending &= PENDING_KEPT;
            pNew->pButtonCallback(pNew, uiReason);
            if (!scope.StillAlive(pNew))
                return AbandonUpdate(scope);
        }
    }
    EndUpdate(pNew);
}

// InitMouseRegions sets both flags, and ResetState clears them; events outside that span are
// ignored.
bool EventsAccepted()
{
    return s_state.fModuleUp && s_state.fBaseInPlace;
}

// Button events carry a position too. If it differs, the region gets a move before the button
// call, with coordinates already up to date.
void StorePosition(INT32 x, INT32 y)
{
    if (x != s_state.iMouseX || y != s_state.iMouseY)
    {
        s_state.uiPending |= PENDING_MOVED;
        s_state.iMouseX = x;
        s_state.iMouseY = y;
    }
}
} // namespace

// The host is borrowed, never freed here. With null, help boxes and cursor changes are skipped
// while callbacks go on.
void SetMouseRegionHost(MouseRegionHost* pHost)
{
    s_pHost = pHost;
}

MouseRegionHost* GetMouseRegionHost()
{
    return s_pHost;
}

bool InitMouseRegions()
{
    // Comes before the base record is overwritten, because unlinking still uses its links. Regions
    // left from an earlier run are cleared in place, so their records must still exist.
    EmptyList(false);
    ResetState();
    s_baseRegion = MouseRegion{};
    // Below the lowest priority DefineMouseRegion assigns, which is 0.
    s_baseRegion.bPriority = -1;
    s_baseRegion.uiFlags = MOUSE_REGION_ENABLED;
    s_baseRegion.sLeft = -BASE_REGION_EXTENT;
    s_baseRegion.sTop = -BASE_REGION_EXTENT;
    s_baseRegion.sRight = BASE_REGION_EXTENT;
    s_baseRegion.sBottom = BASE_REGION_EXTENT;
    s_baseRegion.usCursor = MOUSE_REGION_NO_CURSOR;
    s_state.uiIdCounter = 0;
    LinkRegion(&s_baseRegion);
    s_state.fModuleUp = true;
    s_state.fBaseInPlace = true;
    return true;
}

void ShutdownMouseRegions()
{
    // Lowered first, so events are refused while the list is being emptied.
    s_state.fModuleUp = false;
    EmptyList(false);
    ResetState();
}

// Compares addresses without reading pRegion, so DefineMouseRegion can ask about a record that was
// never initialised.
bool IsMouseRegionLinked(const MouseRegion* pRegion)
{
    for (const MouseRegion* pAt = s_state.pHead; pAt; pAt = pAt->pNext)
        if (pAt == pRegion)
            return true;
    return false;
}

MouseRegion* GetMouseRegionUnderMouse()
{
    return s_state.pUnderMouse;
}

void DefineMouseRegion(MouseRegion* pRegion, INT16 sLeft, INT16 sTop, INT16 sRight, INT16 sBottom,
                       INT8 bPriority, UINT16 usCursor, MouseCallback pMoveCallback,
                       MouseCallback pButtonCallback)
{
    if (pRegion == nullptr || pRegion == &s_baseRegion)
        return;
    // Defining a region again takes it out of the list first, where it stood,
    // and drops the help text it owned.
    if (IsMouseRegionLinked(pRegion))
    {
        if (HasFlag(pRegion, MOUSE_REGION_HELP_SHOWN))
            HideHelpBox();
        FreeHelpText(pRegion);
        UnlinkMouseRegion(pRegion);
    }

    // -1 stands for the default of 31, while other negative values become 0: -5 gives 0, 50 stays
    // 50.
    if (bPriority == -1)
        bPriority = 31;
    else if (bPriority < 0)
        bPriority = 0;
    pRegion->bPriority = bPriority;

    // Starts from nothing, as a new record may hold any bits. uiUserData is not reset here, so
    // values in it survive a new definition.
    pRegion->uiFlags = 0;
    if (pMoveCallback)
        pRegion->uiFlags |= MOUSE_REGION_HAS_MOVE_CALLBACK;
    if (pButtonCallback)
        pRegion->uiFlags |= MOUSE_REGION_HAS_BUTTON_CALLBACK;
    if (usCursor != MOUSE_REGION_NO_CURSOR)
        pRegion->uiFlags |= MOUSE_REGION_HAS_CURSOR;
    pRegion->usCursor = usCursor;
    pRegion->pMoveCallback = pMoveCallback;
    pRegion->pButtonCallback = pButtonCallback;

    pRegion->sLeft = sLeft;
    pRegion->sTop = sTop;
    pRegion->sRight = sRight;
    pRegion->sBottom = sBottom;
    pRegion->usMouseX = pRegion->usMouseY = 0;
    pRegion->usRelativeX = pRegion->usRelativeY = 0;
    pRegion->usButtonState = 0;
    pRegion->pHelpText = nullptr;
    pRegion->sHelpCountdown = 0;
    pRegion->uiReserved = 0;
    pRegion->pNext = pRegion->pPrev = nullptr;

    // Needs the priority set above, which decides the place in the list.
    LinkRegion(pRegion);
    pRegion->uiFlags |= MOUSE_REGION_DEFINED | MOUSE_REGION_ENABLED;
    s_state.fListChanged = true;
}

// Takes the region out of the list and ends its capture but keeps the record, its help text and
// the hover memory; RemoveMouseRegion clears those as well.
void UnlinkMouseRegion(MouseRegion* pRegion)
{
    if (pRegion == nullptr || pRegion == &s_baseRegion || !IsMouseRegionLinked(pRegion))
        return;
    UnlinkFromList(pRegion);
    if (s_state.fCaptured && s_state.pCaptured == pRegion)
    {
        s_state.fCaptured = false;
        s_state.pCaptured = nullptr;
    }
}

// Clears each pointer in s_state that may refer to the region, since its owner may free the record
// afterwards. It reads flags and help text even for an unlinked region, so the record must have
// been initialised.
void RemoveMouseRegion(MouseRegion* pRegion)
{
    if (pRegion == nullptr || pRegion == &s_baseRegion)
        return;
    if (HasFlag(pRegion, MOUSE_REGION_HELP_SHOWN))
        HideHelpBox();
    FreeHelpText(pRegion);
    // Asked before unlinking. An unlinked record may carry an old or zeroed id, which must not end
    // a button hold that belongs to another region.
    bool fWasLinked = IsMouseRegionLinked(pRegion);
    UnlinkMouseRegion(pRegion);

    if (s_state.pUnderMouse == pRegion)
        s_state.pUnderMouse = nullptr;
    if (s_state.pLastFound == pRegion)
        s_state.pLastFound = nullptr;
    if (s_state.fCaptured && s_state.pCaptured == pRegion)
    {
        s_state.fCaptured = false;
        s_state.pCaptured = nullptr;
    }
    // A new region defined in the same record must not complete a double
    // click begun in the old one.
    if (s_state.pLastLeftPress == pRegion || s_state.pLastLeftRelease == pRegion)
        ForgetDoubleClick();
    s_state.fListChanged = true;
    if (fWasLinked && s_state.fButtonHeld && s_state.usButtonHeldId == pRegion->usId)
        s_state.fButtonHeld = false;

    // Lets updates up the stack see that the region is gone. The zeroed record below then has no
    // flags or text left, so removing it twice frees nothing twice.
    NoteRemoved(pRegion);
    std::memset(static_cast<void*>(pRegion), 0, sizeof(*pRegion));
}

// Changes the flag alone: no callback runs and fListChanged stays as it is, so the effect shows at
// the next update.
void EnableMouseRegion(MouseRegion* pRegion)
{
    if (pRegion)
        pRegion->uiFlags |= MOUSE_REGION_ENABLED;
}

void DisableMouseRegion(MouseRegion* pRegion)
{
    if (pRegion)
        pRegion->uiFlags &= ~MOUSE_REGION_ENABLED;
}

// There are four slots, 0 to 3; other indexes are ignored here and read as 0.
void SetMouseRegionUserData(MouseRegion* pRegion, INT32 iIndex, UINT32 uiValue)
{
    if (pRegion && iIndex >= 0 && iIndex < 4)
        pRegion->uiUserData[iIndex] = uiValue;
}

UINT32 GetMouseRegionUserData(const MouseRegion* pRegion, INT32 iIndex)
{
    if (pRegion == nullptr || iIndex < 0 || iIndex >= 4)
        return 0;
    return pRegion->uiUserData[iIndex];
}

// Returns 0 when taken, 1 when a capture is already active, even by the same region, and 2 for a
// null or unlinked region.
INT32 CaptureMouseRegion(MouseRegion* pRegion)
{
    if (s_state.fCaptured)
        return 1;
    if (pRegion == nullptr || !IsMouseRegionLinked(pRegion))
        return 2;
    s_state.fCaptured = true;
    s_state.pCaptured = pRegion;
    return 0;
}

void ReleaseMouseRegionCapture(MouseRegion* pRegion)
{
    if (!s_state.fCaptured || s_state.pCaptured != pRegion)
        return;
    s_state.fCaptured = false;
    s_state.pCaptured = nullptr;
    // Looks again at once, so the region really under the mouse is entered without waiting for the
    // next event.
    if (EventsAccepted())
        HoverUpdate();
}

// Stores its own copy, so the caller may discard the text. Null or empty text just removes the old
// one.
void SetMouseRegionHelpText(MouseRegion* pRegion, const WCHAR16* pText)
{
    if (pRegion == nullptr)
        return;
    FreeHelpText(pRegion);
    // An undefined region gets no text, because FreeHelpText would not delete it.
    if (!HasFlag(pRegion, MOUSE_REGION_DEFINED) || pText == nullptr || pText[0] == 0)
        return;
    size_t length = 0;
    while (pText[length] != 0)
        ++length;
    pRegion->pHelpText = new WCHAR16[length + 1];
    std::memcpy(pRegion->pHelpText, pText, (length + 1) * sizeof(WCHAR16));
    pRegion->uiFlags &= ~MOUSE_REGION_HELP_STARTED;
}

// Used when a countdown next starts; one already running keeps its old value.
void SetMouseRegionHelpDelay(UINT16 usMilliseconds)
{
    s_usHelpDelay = usMilliseconds;
}

bool IsMouseRegionHelpEnabled()
{
    return s_fHelpEnabled;
}

UINT16 GetMouseRegionHelpDelay()
{
    return s_usHelpDelay;
}

void EnableMouseRegionHelp()
{
    s_fHelpEnabled = true;
}

// Stops counting and showing only. A box already on screen stays until a hover change, a button
// event or a removal hides it.
void DisableMouseRegionHelp()
{
    s_fHelpEnabled = false;
}

// For a release that never arrives here: without this, regions other than the one pressed would go
// on getting moves but no button calls.
void ClearMouseRegionButtonHeld()
{
    s_state.fButtonHeld = false;
}

void MouseRegionHandleEvent(UINT16 usType, INT32 x, INT32 y, bool fLeftHeld, bool fRightHeld)
{
    if (!EventsAccepted())
        return;
    switch (usType)
    {
    case LEFT_BUTTON_DOWN:
    case LEFT_BUTTON_UP:
    case RIGHT_BUTTON_DOWN:
    case RIGHT_BUTTON_UP:
        s_state.uiPending |= usType == LEFT_BUTTON_DOWN    ? PENDING_LEFT_DOWN
                             : usType == LEFT_BUTTON_UP    ? PENDING_LEFT_UP
                             : usType == RIGHT_BUTTON_DOWN ? PENDING_RIGHT_DOWN
                                                           : PENDING_RIGHT_UP;
        // Taken from the arguments rather than the event type, so it also shows the other button.
        s_state.usButtonState = static_cast<UINT16>((fLeftHeld ? MOUSE_REGION_LEFT_HELD : 0) |
                                                    (fRightHeld ? MOUSE_REGION_RIGHT_HELD : 0));
        StorePosition(x, y);
        HoverUpdate();
        break;
    case LEFT_BUTTON_REPEAT:
    case RIGHT_BUTTON_REPEAT:
        s_state.uiPending |=
            usType == LEFT_BUTTON_REPEAT ? PENDING_LEFT_REPEAT : PENDING_RIGHT_REPEAT;
        StorePosition(x, y);
        HoverUpdate();
        break;
    case MOUSE_POS:
        // Unlike StorePosition, this reports a move even at an unchanged position if the list has
        // changed.
        if (x == s_state.iMouseX && y == s_state.iMouseY && !s_state.fListChanged)
            return;
        s_state.uiPending |= PENDING_MOVED;
        s_state.iMouseX = x;
        s_state.iMouseY = y;
        // Cleared before the update, so a callback that defines or removes a region can set it
        // again for the next event.
        s_state.fListChanged = false;
        HoverUpdate();
        break;
    default:
        // Double clicks are recognised here, not taken from the queue.
        break;
    }
}

// Must be called regularly, as the countdown advances only by the time between calls.
void UpdateMouseRegionHelp()
{
    UINT32 uiClock = GetClock();
    // If the clock goes from 0x7FFFFFF0 to 0x10, the mask below leaves 0x20, so 32 have passed.
    UINT32 uiElapsed = uiClock - s_state.uiLastHelpClock;
    if (uiClock < s_state.uiLastHelpClock)
        uiElapsed &= 0x7FFFFFFF; // a clock that went back counts from a 31-bit wrap
    // Stored before the early return, so time spent without a help text or with help disabled is
    // not charged to a later countdown.
    s_state.uiLastHelpClock = uiClock;

    MouseRegion* pRegion = s_state.pLastFound;
    if (pRegion == nullptr || pRegion->pHelpText == nullptr || !s_fHelpEnabled)
        return;

    bool fEnabled = HasFlag(pRegion, MOUSE_REGION_ENABLED);
    bool fInside = HasFlag(pRegion, MOUSE_REGION_INSIDE);
    // Time counts only while the mouse rests inside an enabled region with no button held.
    if (pRegion->sHelpCountdown > 0 && fEnabled && fInside && pRegion->usButtonState == 0)
    {
        UINT32 uiLeft = static_cast<UINT32>(pRegion->sHelpCountdown);
        // Compared before subtracting, since the unsigned difference would wrap: 500 left and 120
        // passed gives 380, while 600 passed gives 0.
        pRegion->sHelpCountdown = static_cast<INT16>(uiElapsed >= uiLeft ? 0 : uiLeft - uiElapsed);
    }
    if (pRegion->sHelpCountdown > 0 || !fEnabled)
        return;
    // Once the countdown is at 0 the box is built anew on each call while the mouse stays inside,
    // so a changed text shows at the next call.
    if (fInside)
    {
        pRegion->uiFlags |= MOUSE_REGION_HELP_SHOWN;
        ShowHelpBox(pRegion);
    }
    else
    {
        pRegion->uiFlags &= ~(MOUSE_REGION_HELP_SHOWN | MOUSE_REGION_HELP_STARTED);
        HideHelpBox();
    }
}
