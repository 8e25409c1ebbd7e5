/*
 * Turns raw key and mouse messages into time-stamped events in a ring buffer and hands them out
 * one at a time. The hook procedures update the held-key, modifier and button state, then go
 * through QueueInputEvent, which adds the modifiers, arms the button repeats and detects double
 * clicks. GetInputEvent queues any button repeat that is due before it takes the oldest event, so
 * repeats depend on being polled. InitializeInput resets this state, while the host and the active
 * flag are kept apart and survive it. No locking guards any of it.
 */
#include "platform/Input.h"

#include <array>
#include <cstring>

#include "platform/Clock.h"

bool gfKeyState[256];
bool fShiftDown;
bool fCtrlDown;
bool fAltDown;
bool fLeftButtonDown;
bool fRightButtonDown;
bool gfQueueMouseMoves;
// A second name for the same variable, not a copy: a write through either shows in both.
bool& gfControlHeld = fCtrlDown;
bool& fQueueMouseMoves = gfQueueMouseMoves;

namespace
{
// InitializeInput clears this with memset, so its members must stay plain data for which all-zero
// bytes are a valid start.
struct InputState
{
    InputEvent ring[INPUT_QUEUE_SIZE];
    // Tells a full ring from an empty one; the read and write indexes are equal in both cases.
    UINT32 uiCount;
    UINT32 uiReadIndex;
    UINT32 uiWriteIndex;
    // Or-ed into every event: 1, 2 and 4 while the modifier is held.
    UINT16 usShiftWord;
    UINT16 usCtrlWord;
    UINT16 usAltWord;
    INT32 iMouseX;
    INT32 iMouseY;
    UINT32 uiLeftRepeatTime; // 0 = none
    UINT32 uiRightRepeatTime;
    // Tick of the last left release that can still start a double click; 0 when there is none.
    UINT32 uiLastLeftRelease;
    bool fWindowDrag; // the player drags the window frame
    bool fHooksInstalled;
    // When the hooks last took a key or mouse message (mouse moves too,
    // queued or not); fSawInput is clear until the first one.
    UINT32 uiLastInputTime;
    bool fSawInput;
};

InputState s_input;
InputHost* s_pHost = nullptr;
bool s_fApplicationActive = false;

constexpr INT32 START_MOUSE_X = 320;
constexpr INT32 START_MOUSE_Y = 240;

// ---- the key-to-character tables (US layout) ----------------------------
struct KeyTables
{
    // Indexed by key code; 0 means the key gives no character.
    std::array<WCHAR16, 256> plain{};
    std::array<WCHAR16, 256> shifted{};
};

constexpr KeyTables BuildKeyTables()
{
    KeyTables t;
    t.plain[32] = t.shifted[32] = u' ';
    // Indexed by digit, so it starts with the character above 0: key 48 gives ')' and key 49 gives
    // '!'.
    const char16_t* digitsShifted = u")!@#$%^&*(";
    for (int i = 0; i < 10; ++i)
    {
        t.plain[48 + i] = static_cast<WCHAR16>(u'0' + i);
        t.shifted[48 + i] = digitsShifted[i];
        // Keypad digits, codes 96 to 105, ignore Shift.
        t.plain[96 + i] = t.shifted[96 + i] = static_cast<WCHAR16>(u'0' + i);
    }
    for (int i = 0; i < 26; ++i)
    {
        t.plain[65 + i] = static_cast<WCHAR16>(u'a' + i);
        t.shifted[65 + i] = static_cast<WCHAR16>(u'A' + i);
    }
    struct Pair
    {
        int key;
        char16_t plain;
        char16_t shifted;
    };
    // Codes 106 to 111 are the keypad's operators, the same with and without Shift; 108, keypad
    // Enter, is left out and so gives no character. From 186 on come the punctuation keys of the
    // main block.
    const Pair pairs[] = {
        {106, u'*', u'*'}, {107, u'+', u'+'},  {109, u'-', u'-'}, {110, u'.', u'.'},
        {111, u'/', u'/'}, {186, u';', u':'},  {187, u'=', u'+'}, {188, u',', u'<'},
        {189, u'-', u'_'}, {190, u'.', u'>'},  {191, u'/', u'?'}, {192, u'`', u'~'},
        {219, u'[', u'{'}, {220, u'\\', u'|'}, {221, u']', u'}'}, {222, u'\'', u'"'},
    };
    for (const Pair& p : pairs)
    {
        t.plain[p.key] = p.plain;
        t.shifted[p.key] = p.shifted;
    }
    return t;
}

constexpr KeyTables s_keyTables = BuildKeyTables();

UINT16 CurrentModifiers()
{
    return static_cast<UINT16>(s_input.usShiftWord | s_input.usCtrlWord | s_input.usAltWord);
}

// A tick count of 0 means "none", so a deadline that lands on 0 moves by one.
UINT32 TickAfter(UINT32 uiNow, UINT32 uiMilliseconds)
{
    // For example 0xFFFFFF06 + 250 wraps to 0, which would read as no deadline, so 1 is returned.
    UINT32 uiTime = uiNow + uiMilliseconds;
    return uiTime != 0 ? uiTime : 1;
}

// True once the deadline has come, also across the wrap of the tick count.
bool TickReached(UINT32 uiDeadline, UINT32 uiNow)
{
    // The signed difference works while the two ticks are less than 2^31 ms apart: deadline
    // 0xFFFFFFF0 and now 0x10 differ by 32, so it has been reached.
    return static_cast<INT32>(uiNow - uiDeadline) >= 0;
}

UINT32 CurrentMouseEventPosition()
{
    INT32 x = 0;
    INT32 y = 0;
    // The host may report a point other than the hook's last position; its default implementation
    // returns that same position.
    if (s_pHost)
        s_pHost->GetMousePosition(x, y);
    else
        GetHookMousePosition(x, y);
    return MakeEventPosition(x, y);
}

bool HostIsFullScreen()
{
    return s_pHost ? s_pHost->IsFullScreen() : true;
}

ScreenRect WholeScreen()
{
    return ScreenRect{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
}

// Whatever the size of the window, the game sees a 640x480 screen.
INT32 ScaleToScreen(INT32 iPosition, INT32 iOrigin, INT32 iExtent, INT32 iScreenExtent)
{
    // With an origin of 100 and an extent of 1280, position 740 gives 640 * 640 / 1280 = 320. The
    // product is formed in 64 bits, and the result is held to 0 up to iScreenExtent - 1. An extent
    // of 0 or less skips the scaling and so avoids a division by zero.
    INT64 scaled = iPosition - iOrigin;
    if (iExtent > 0)
        scaled = scaled * iScreenExtent / iExtent;
    if (scaled < 0)
        return 0;
    return scaled >= iScreenExtent ? iScreenExtent - 1 : static_cast<INT32>(scaled);
}

void StoreMousePosition(INT32 iScreenX, INT32 iScreenY)
{
    // Scales from the picture's rectangle, not the client area: a pointer on a letterbox bar is
    // held to the nearest edge of the picture.
    ScreenRect game = s_pHost ? s_pHost->GetGameScreenRect() : WholeScreen();
    s_input.iMouseX = ScaleToScreen(iScreenX, game.iLeft, game.iRight - game.iLeft, SCREEN_WIDTH);
    s_input.iMouseY = ScaleToScreen(iScreenY, game.iTop, game.iBottom - game.iTop, SCREEN_HEIGHT);
}

bool PointerOutsideClient(INT32 iScreenX, INT32 iScreenY)
{
    ScreenRect client = s_pHost ? s_pHost->GetClientScreenRect() : WholeScreen();
    return iScreenX < client.iLeft || iScreenX > client.iRight || iScreenY < client.iTop ||
           iScreenY > client.iBottom;
}

// There is no further hook under SDL: a message passed on goes nowhere.
INT32 CallNextHook()
{
    return 0;
}

void NoteInputSeenNow()
{
    s_input.uiLastInputTime = GetTickCount32();
    s_input.fSawInput = true;
}

void WriteEvent(UINT32 uiNow, UINT16 usModifiers, UINT16 usType, UINT32 uiParameter,
                UINT32 uiPosition)
{
    // Doesn't check for room: callers must have made sure of a free slot, or the oldest unread
    // event would be overwritten.
    s_input.ring[s_input.uiWriteIndex] =
        InputEvent{uiNow, usModifiers, usType, uiParameter, uiPosition};
    s_input.uiCount += 1;
    s_input.uiWriteIndex = (s_input.uiWriteIndex + 1) % INPUT_QUEUE_SIZE;
}

void TranslateKeyEvent(UINT32 uiKeyCode, UINT32 uiKeyFlags, bool fDown)
{
    UINT32 uiCode = TranslateKeyCode(uiKeyCode, uiKeyFlags);
    // gfKeyState has 256 entries, so larger codes are dropped before they can index it.
    if (uiCode >= 256)
        return;
    UINT32 uiPosition = CurrentMouseEventPosition();
    if (fDown)
    {
        // A second press without a release between is the keyboard's own repeat. The key state
        // changes even if the ring is full and the event is lost, so it follows the key rather
        // than the queue.
        if (gfKeyState[uiCode])
        {
            QueueInputEvent(KEY_REPEAT, uiCode, uiPosition);
            return;
        }
        gfKeyState[uiCode] = true;
        QueueInputEvent(KEY_DOWN, uiCode, uiPosition);
        return;
    }
    if (gfKeyState[uiCode])
    {
        gfKeyState[uiCode] = false;
        QueueInputEvent(KEY_UP, uiCode, uiPosition);
        return;
    }
    // The system kept the Tab press of an Alt+Tab from us: the player leaves.
    if (uiCode == VK_CODE_TAB && s_input.usAltWord != 0)
    {
        if (s_pHost)
            s_pHost->MinimizeMainWindow();
        // Alt is cleared at once, together with its public flag; otherwise later events would
        // carry ALT_DOWN until an Alt release arrived.
        s_input.usAltWord = 0;
        fAltDown = false;
    }
}

void SetModifier(UINT32 uiKeyCode, bool fDown)
{
    switch (uiKeyCode)
    {
    case VK_CODE_SHIFT:
        s_input.usShiftWord = fDown ? SHIFT_DOWN : 0;
        fShiftDown = fDown;
        break;
    case VK_CODE_CONTROL:
        s_input.usCtrlWord = fDown ? CTRL_DOWN : 0;
        fCtrlDown = fDown;
        break;
    // Any other code is taken for Alt, so callers must check with IsModifierKey first. The event
    // word and the public flag change together.
    default:
        s_input.usAltWord = fDown ? ALT_DOWN : 0;
        fAltDown = fDown;
        break;
    }
}

bool IsModifierKey(UINT32 uiKeyCode)
{
    return uiKeyCode == VK_CODE_SHIFT || uiKeyCode == VK_CODE_CONTROL || uiKeyCode == VK_CODE_MENU;
}

// One button repeat per call at most, so repeats never outrun the reader.
void QueueDueRepeat(bool fHeld, UINT32& uiRepeatTime, UINT16 usType, UINT32 uiNow)
{
    // A released button cancels its deadline, even if the release event itself was never queued.
    if (!fHeld)
    {
        uiRepeatTime = 0;
        return;
    }
    if (uiRepeatTime != 0 && TickReached(uiRepeatTime, uiNow))
    {
        QueueInputEvent(usType, 0, CurrentMouseEventPosition());
        // Counts from now, not from the missed deadline: due at 1000 but polled at 1180, one
        // repeat is queued and the next is due at 1230.
        uiRepeatTime = TickAfter(uiNow, BUTTON_REPEAT_PERIOD);
    }
}

WCHAR16 FoldCase(WCHAR16 wc)
{
    return ToLowerCaseLetter(wc);
}
} // namespace

// ---- host and flags --------------------------------------------------------
void InputHost::GetMousePosition(INT32& x, INT32& y)
{
    GetHookMousePosition(x, y);
}

void SetInputHost(InputHost* pHost)
{
    // Only the pointer is kept and nothing here deletes it; remove the host with null before it is
    // destroyed.
    s_pHost = pHost;
}

InputHost* GetInputHost()
{
    return s_pHost;
}

void GetHookMousePosition(INT32& x, INT32& y)
{
    x = s_input.iMouseX;
    y = s_input.iMouseY;
}

void SetApplicationActive(bool fActive)
{
    s_fApplicationActive = fActive;
}

bool IsApplicationActive()
{
    return s_fApplicationActive;
}

// ---- lifecycle -------------------------------------------------------------
bool InitializeInput()
{
    // Also drops unread events and pending repeats. The pointer then starts in the middle of the
    // 640x480 screen.
    std::memset(&s_input, 0, sizeof(s_input));
    std::memset(gfKeyState, 0, sizeof(gfKeyState));
    fShiftDown = fCtrlDown = fAltDown = false;
    fLeftButtonDown = fRightButtonDown = false;
    gfQueueMouseMoves = false;
    s_input.iMouseX = START_MOUSE_X;
    s_input.iMouseY = START_MOUSE_Y;
    s_input.fHooksInstalled = true;
    return true;
}

void ShutdownInput()
{
    // Unread events and the key state stay as they are until the next InitializeInput.
    s_input.fHooksInstalled = false;
}

bool AreInputHooksInstalled()
{
    return s_input.fHooksInstalled;
}

bool InputSeenWithin(UINT32 uiMilliseconds)
{
    // The unsigned difference stays right when the tick count wraps. Without fSawInput, the zero
    // time set at start would pass for real input.
    return s_input.fSawInput && GetTickCount32() - s_input.uiLastInputTime <= uiMilliseconds;
}

// ---- the queue -----------------------------------------------------------
void QueueInputEvent(UINT16 usType, UINT32 uiParameter, UINT32 uiPosition)
{
    // Comes before the check for room, so an event that finds the ring full still counts as input,
    // as does a button repeat.
    NoteInputSeenNow();
    UINT32 uiNow = GetTickCount32();
    UINT16 usModifiers = CurrentModifiers();
    // When the ring is full the new event is lost and the unread ones are kept. Returning before
    // the switch means a lost press arms no repeat.
    if (s_input.uiCount >= INPUT_QUEUE_SIZE)
        return;

    switch (usType)
    {
    case LEFT_BUTTON_DOWN:
        s_input.uiLeftRepeatTime = TickAfter(uiNow, BUTTON_REPEAT_DELAY);
        break;
    case RIGHT_BUTTON_DOWN:
        s_input.uiRightRepeatTime = TickAfter(uiNow, BUTTON_REPEAT_DELAY);
        break;
    case RIGHT_BUTTON_UP:
        s_input.uiRightRepeatTime = 0;
        break;
    case LEFT_BUTTON_UP:
        s_input.uiLeftRepeatTime = 0;
        // Releases at 1000 and 1200 make a double click; at 1000 and 1300 they don't, since the
        // gap must be under 300. The release is written first, then the double click, so a reader
        // sees both.
        if (s_input.uiLastLeftRelease != 0 && uiNow - s_input.uiLastLeftRelease < DOUBLE_CLICK_TIME)
        {
            // The two events go in together or not at all.
            if (INPUT_QUEUE_SIZE - s_input.uiCount < 2)
                return;
            // A third quick release starts a new pair.
            s_input.uiLastLeftRelease = 0;
            WriteEvent(uiNow, usModifiers, LEFT_BUTTON_UP, uiParameter, uiPosition);
            WriteEvent(uiNow, usModifiers, LEFT_BUTTON_DBL_CLK, uiParameter, uiPosition);
            return;
        }
        s_input.uiLastLeftRelease = uiNow;
        break;
    default:
        break;
    }
    WriteEvent(uiNow, usModifiers, usType, uiParameter, uiPosition);
}

bool GetInputEvent(InputEvent* pEvent)
{
    UINT32 uiNow = GetTickCount32();
    // Runs before the test for an empty ring, so a held button yields an event even when nothing
    // else is waiting. A repeat joins behind the unread events.
    QueueDueRepeat(fLeftButtonDown, s_input.uiLeftRepeatTime, LEFT_BUTTON_REPEAT, uiNow);
    QueueDueRepeat(fRightButtonDown, s_input.uiRightRepeatTime, RIGHT_BUTTON_REPEAT, uiNow);
    // A null pEvent takes nothing from the ring, though a due repeat has been queued by then.
    if (s_input.uiCount == 0 || pEvent == nullptr)
        return false;
    *pEvent = s_input.ring[s_input.uiReadIndex];
    s_input.uiReadIndex = (s_input.uiReadIndex + 1) % INPUT_QUEUE_SIZE;
    s_input.uiCount -= 1;
    return true;
}

void ReleaseCursorClip()
{
    if (s_pHost)
        s_pHost->ReleaseCursorClip();
}

INT32 GetWheelNotches(UINT32 uiParameter)
{
    // The signed upper half holds the distance: 0xFF880000 is -120 and gives -1. Less than a full
    // notch gives 0.
    return static_cast<INT16>(uiParameter >> 16) / WHEEL_DELTA;
}

// ---- the hooks -------------------------------------------------------------
UINT32 TranslateKeyCode(UINT32 uiKeyCode, UINT32 uiKeyFlags)
{
    bool fExtended = (uiKeyFlags & KEY_FLAG_EXTENDED) != 0;
    // Keypad 5 without Num Lock becomes 101, the code it has with Num Lock on.
    if (uiKeyCode == VK_CODE_CLEAR)
        return 101;
    if (uiKeyCode == VK_CODE_RETURN && fExtended)
        return VK_CODE_NUMPAD_ENTER;
    // The separate navigation keys carry the extended flag and keep their codes; without it the
    // key is on the keypad and gets its digit code. Home, 36, picks entry 3 and becomes 103,
    // keypad 7. Codes 41 to 44 lie in the range without being navigation keys and give 0.
    if (uiKeyCode >= 33 && uiKeyCode <= 46 && !fExtended)
    {
        // The keypad's navigation keys without Num Lock, from 33 (Page Up).
        static constexpr UINT8 keypadCodes[] = {105, 99, 97, 103, 100, 104, 102,
                                                98,  0,  0,  0,   0,   96,  110};
        return keypadCodes[uiKeyCode - 33];
    }
    return uiKeyCode;
}

INT32 KeyboardHookProc(INT32 iCode, UINT32 uiKeyCode, UINT32 uiKeyFlags)
{
    if (iCode < 0 || !s_fApplicationActive)
        return CallNextHook();
    NoteInputSeenNow();

    bool fReleased = (uiKeyFlags & KEY_FLAG_RELEASED) != 0;
    // Modifiers only change state: they queue no event of their own and don't enter gfKeyState.
    if (IsModifierKey(uiKeyCode))
        SetModifier(uiKeyCode, !fReleased);
    else if (uiKeyCode == VK_CODE_SNAPSHOT)
    {
        // Acts on the release, so holding the key asks for one screenshot; with Ctrl held, nothing
        // is asked for.
        if (fReleased && !fCtrlDown && s_pHost)
            s_pHost->RequestScreenshot();
    }
    else
        TranslateKeyEvent(uiKeyCode, uiKeyFlags, !fReleased);
    // While the game is active no key reaches the window itself.
    return 1;
}

INT32 MouseHookProc(INT32 iCode, UINT32 uiMessage, INT32 iScreenX, INT32 iScreenY)
{
    bool fOutside = false;
    if (!HostIsFullScreen())
    {
        // A press on the window frame starts a drag, during which all mouse messages are passed
        // on, even those inside the client area. The next left release, on the frame or not, ends
        // it.
        if (uiMessage == MSG_NCLBUTTONDOWN)
            s_input.fWindowDrag = true;
        fOutside = PointerOutsideClient(iScreenX, iScreenY);
    }
    if (iCode < 0 || !s_fApplicationActive || fOutside || s_input.fWindowDrag)
    {
        if (uiMessage == MSG_LBUTTONUP || uiMessage == MSG_NCLBUTTONUP)
            s_input.fWindowDrag = false;
        return CallNextHook();
    }
    NoteInputSeenNow();

    switch (uiMessage)
    {
    case MSG_MOUSEMOVE:
    case MSG_LBUTTONDOWN:
    case MSG_LBUTTONUP:
    case MSG_RBUTTONDOWN:
    case MSG_RBUTTONUP:
        // The position is stored before the event is made, and for moves too, so
        // GetHookMousePosition is current even when moves aren't queued.
        StoreMousePosition(iScreenX, iScreenY);
        break;
    case MSG_MOUSEWHEEL:
        // The window procedure queues the wheel event.
        return 0;
    default:
        // Double-click messages, the middle and extra buttons: swallowed.
        return 1;
    }

    // Mouse events carry the hook's own position, while key events and button repeats ask the host
    // for one.
    UINT32 uiPosition = MakeEventPosition(s_input.iMouseX, s_input.iMouseY);
    switch (uiMessage)
    {
    case MSG_MOUSEMOVE:
        if (gfQueueMouseMoves)
            QueueInputEvent(MOUSE_POS, 0, uiPosition);
        break;
    case MSG_LBUTTONDOWN:
        // Set apart from the queue, so the held state is right even if the event is lost to a full
        // ring.
        fLeftButtonDown = true;
        QueueInputEvent(LEFT_BUTTON_DOWN, 0, uiPosition);
        break;
    case MSG_LBUTTONUP:
        fLeftButtonDown = false;
        QueueInputEvent(LEFT_BUTTON_UP, 0, uiPosition);
        break;
    case MSG_RBUTTONDOWN:
        fRightButtonDown = true;
        QueueInputEvent(RIGHT_BUTTON_DOWN, 0, uiPosition);
        break;
    // This can only be MSG_RBUTTONUP: the first switch let five messages through, and the other
    // four have cases above.
    default:
        fRightButtonDown = false;
        QueueInputEvent(RIGHT_BUTTON_UP, 0, uiPosition);
        break;
    }
    return 1;
}

// ---- characters -------------------------------------------------------------
WCHAR16 KeyToCharacter(UINT32 uiKeyCode, UINT16 usModifiers)
{
    // Ctrl or Alt suppresses the character, so shortcuts don't type. Passing the event's own
    // modifiers gives the state at the time of the key, not that at the time of reading.
    if (uiKeyCode >= 256 || (usModifiers & (CTRL_DOWN | ALT_DOWN)) != 0)
        return 0;
    return (usModifiers & SHIFT_DOWN) ? s_keyTables.shifted[uiKeyCode]
                                      : s_keyTables.plain[uiKeyCode];
}

UINT32 CharacterToKey(WCHAR16 wcCharacter)
{
    // The unshifted table is searched first and the lowest code wins: '1' gives 49 rather than
    // keypad 97, and '*' gives keypad 106 rather than Shift+8. A character that is in neither
    // table gives 0.
    for (UINT32 i = 0; i < 256; ++i)
        if (s_keyTables.plain[i] == wcCharacter)
            return i;
    for (UINT32 i = 0; i < 256; ++i)
        if (s_keyTables.shifted[i] == wcCharacter)
            return i;
    return 0;
}

bool IsUpperCaseLetter(WCHAR16 wc)
{
    return wc >= u'A' && wc <= u'Z';
}

bool IsLowerCaseLetter(WCHAR16 wc)
{
    return wc >= u'a' && wc <= u'z';
}

bool IsPunctuation(WCHAR16 wc)
{
    // Covers ASCII punctuation except the backquote (96) and the tilde (126); the space is left
    // out too.
    return (wc >= 33 && wc <= 47) || (wc >= 58 && wc <= 64) || (wc >= 91 && wc <= 95) ||
           (wc >= 123 && wc <= 125);
}

WCHAR16 ToUpperCaseLetter(WCHAR16 wc)
{
    // ASCII letters only: the two cases lie 32 apart, and accented letters come back unchanged.
    return IsLowerCaseLetter(wc) ? static_cast<WCHAR16>(wc - 32) : wc;
}

WCHAR16 ToLowerCaseLetter(WCHAR16 wc)
{
    return IsUpperCaseLetter(wc) ? static_cast<WCHAR16>(wc + 32) : wc;
}

INT32 CompareWideNoCase(const WCHAR16* pA, const WCHAR16* pB)
{
    // The largest count stands for no limit; the comparison ends at the terminator.
    return CompareWideNoCaseN(pA, pB, UINT32(-1));
}

INT32 CompareWideNoCaseN(const WCHAR16* pA, const WCHAR16* pB, UINT32 uiCount)
{
    static const WCHAR16 empty[1] = {0};
    if (pA == nullptr)
        pA = empty;
    if (pB == nullptr)
        pB = empty;
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        INT32 a = FoldCase(pA[i]);
        INT32 b = FoldCase(pB[i]);
        // Stops at the first difference or at the common end, so neither string is read past its
        // terminator. The result is the difference of the lower-case codes: "abC" against "abd"
        // gives 99 - 100 = -1.
        if (a != b || a == 0)
            return a - b;
    }
    return 0;
}
