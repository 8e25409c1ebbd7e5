// SDL's keyboard and mouse events through the translation into the hooks,
// built by hand: no window is needed.

#include <gtest/gtest.h>

#include <SDL.h>

#include "InputTestSupport.h"
#include "platform/SdlInput.h"

using inputtest::InputTest;
using TypeList = std::vector<UINT16>;

namespace
{
// The scancode alone names the key: keysym.sym and the modifier bits are not filled in, so these
// tests suit a translation that goes by scancode. SDL_Event is a union whose members begin with
// the type, so event.type and event.key.type share the same storage.
SDL_Event KeyEvent(SDL_Scancode scancode, bool fDown, bool fRepeat = false)
{
    SDL_Event event{};
    event.type = fDown ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.type = event.type;
    event.key.state = fDown ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = fRepeat ? 1 : 0;
    event.key.keysym.scancode = scancode;
    return event;
}

// Positions are relative to the window, as SDL reports them, and may be negative to stand for a
// pointer dragged out of it.
SDL_Event ButtonEvent(Uint8 button, bool fDown, Sint32 x, Sint32 y)
{
    SDL_Event event{};
    event.type = fDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.type = event.type;
    event.button.button = button;
    event.button.state = fDown ? SDL_PRESSED : SDL_RELEASED;
    // One click unless a test overwrites it, as the double-click test does with 2.
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    return event;
}

// Carries the absolute position alone; xrel and yrel are not filled in.
SDL_Event MotionEvent(Sint32 x, Sint32 y)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    return event;
}
} // namespace

struct SdlKeyCase
{
    SDL_Scancode scancode;
    UINT32 uiGameCode; // what the game sees after the hook
};

// InputTest's SetUp and TearDown run around each parameter, so every scancode gets a freshly
// started input layer.
class InputSdlKeyTest : public InputTest, public ::testing::WithParamInterface<SdlKeyCase>
{
};

// Sends a press and a release through translation and keyboard hook, then reads both back from the
// queue in one go. The key code is compared on the press; the release is checked for its type.
TEST_P(InputSdlKeyTest, APressAndReleaseGiveTheGamesKeyCode)
{
    const SdlKeyCase& c = GetParam();
    EXPECT_TRUE(TranslateSdlInputEvent(KeyEvent(c.scancode, true)));
    EXPECT_TRUE(TranslateSdlInputEvent(KeyEvent(c.scancode, false)));
    auto events = Drain();
    // Fatal on failure, since the checks below index both events.
    ASSERT_EQ(events.size(), 2u) << SDL_GetScancodeName(c.scancode);
    EXPECT_EQ(events[0].usType, KEY_DOWN);
    EXPECT_EQ(events[0].uiParameter, c.uiGameCode) << SDL_GetScancodeName(c.scancode);
    EXPECT_EQ(events[1].usType, KEY_UP);
}

// These are the codes after the hook, which can differ from the plain conversion: keypad Enter is
// 108 here, while SdlScancodeToKeyCode gives 13 with the extended flag. The test names are built
// from the scancode number, so a scancode listed twice would produce a duplicate name, which
// GoogleTest rejects.
INSTANTIATE_TEST_SUITE_P(
    Scancodes, InputSdlKeyTest,
    ::testing::Values(
        SdlKeyCase{SDL_SCANCODE_A, 65}, SdlKeyCase{SDL_SCANCODE_Z, 90},
        SdlKeyCase{SDL_SCANCODE_1, 49}, SdlKeyCase{SDL_SCANCODE_9, 57},
        SdlKeyCase{SDL_SCANCODE_0, 48}, SdlKeyCase{SDL_SCANCODE_RETURN, 13},
        SdlKeyCase{SDL_SCANCODE_KP_ENTER, 108}, SdlKeyCase{SDL_SCANCODE_ESCAPE, 27},
        SdlKeyCase{SDL_SCANCODE_BACKSPACE, 8}, SdlKeyCase{SDL_SCANCODE_TAB, 9},
        SdlKeyCase{SDL_SCANCODE_SPACE, 32}, SdlKeyCase{SDL_SCANCODE_UP, 38},
        SdlKeyCase{SDL_SCANCODE_DOWN, 40}, SdlKeyCase{SDL_SCANCODE_LEFT, 37},
        SdlKeyCase{SDL_SCANCODE_RIGHT, 39}, SdlKeyCase{SDL_SCANCODE_HOME, 36},
        SdlKeyCase{SDL_SCANCODE_END, 35}, SdlKeyCase{SDL_SCANCODE_PAGEUP, 33},
        SdlKeyCase{SDL_SCANCODE_PAGEDOWN, 34}, SdlKeyCase{SDL_SCANCODE_INSERT, 45},
        SdlKeyCase{SDL_SCANCODE_DELETE, 46}, SdlKeyCase{SDL_SCANCODE_KP_0, 96},
        SdlKeyCase{SDL_SCANCODE_KP_1, 97}, SdlKeyCase{SDL_SCANCODE_KP_5, 101},
        SdlKeyCase{SDL_SCANCODE_KP_8, 104}, SdlKeyCase{SDL_SCANCODE_KP_9, 105},
        SdlKeyCase{SDL_SCANCODE_KP_MULTIPLY, 106}, SdlKeyCase{SDL_SCANCODE_KP_PLUS, 107},
        SdlKeyCase{SDL_SCANCODE_KP_MINUS, 109}, SdlKeyCase{SDL_SCANCODE_KP_PERIOD, 110},
        SdlKeyCase{SDL_SCANCODE_KP_DIVIDE, 111}, SdlKeyCase{SDL_SCANCODE_F1, 112},
        SdlKeyCase{SDL_SCANCODE_F12, 123}, SdlKeyCase{SDL_SCANCODE_F13, 124},
        SdlKeyCase{SDL_SCANCODE_SEMICOLON, 186}, SdlKeyCase{SDL_SCANCODE_EQUALS, 187},
        SdlKeyCase{SDL_SCANCODE_COMMA, 188}, SdlKeyCase{SDL_SCANCODE_MINUS, 189},
        SdlKeyCase{SDL_SCANCODE_PERIOD, 190}, SdlKeyCase{SDL_SCANCODE_SLASH, 191},
        SdlKeyCase{SDL_SCANCODE_GRAVE, 192}, SdlKeyCase{SDL_SCANCODE_LEFTBRACKET, 219},
        SdlKeyCase{SDL_SCANCODE_BACKSLASH, 220}, SdlKeyCase{SDL_SCANCODE_RIGHTBRACKET, 221},
        SdlKeyCase{SDL_SCANCODE_APOSTROPHE, 222}, SdlKeyCase{SDL_SCANCODE_CAPSLOCK, 20},
        SdlKeyCase{SDL_SCANCODE_PAUSE, 19}, SdlKeyCase{SDL_SCANCODE_NUMLOCKCLEAR, 144},
        SdlKeyCase{SDL_SCANCODE_LGUI, 91}),
    [](const auto& info) { return "Scancode" + std::to_string(info.param.scancode); });

// Checks the conversion by itself, without the hooks, so no fixture is needed. Keys that share a
// code are told apart by the flag: Return and keypad Enter are both 13, left and right Ctrl both
// 17. The two Shift keys give 16 without the flag, so nothing here separates them. A scancode
// without a game key gives code 0.
TEST(InputSdlScancodes, ExtendedFlagMarksTheSeparateKeys)
{
    struct Case
    {
        SDL_Scancode scancode;
        UINT32 uiKeyCode;
        bool fExtended;
    };
    const Case cases[] = {
        {SDL_SCANCODE_UP, 38, true},         {SDL_SCANCODE_KP_8, 104, false},
        {SDL_SCANCODE_KP_ENTER, 13, true},   {SDL_SCANCODE_RETURN, 13, false},
        {SDL_SCANCODE_RCTRL, 17, true},      {SDL_SCANCODE_LCTRL, 17, false},
        {SDL_SCANCODE_RALT, 18, true},       {SDL_SCANCODE_LSHIFT, 16, false},
        {SDL_SCANCODE_RSHIFT, 16, false},    {SDL_SCANCODE_PRINTSCREEN, 44, true},
        {SDL_SCANCODE_KP_DIVIDE, 111, true}, {SDL_SCANCODE_KP_EQUALS, 0, false},
        {SDL_SCANCODE_UNKNOWN, 0, false},
    };
    for (const Case& c : cases)
    {
        SdlKeyCode code = SdlScancodeToKeyCode(c.scancode);
        EXPECT_EQ(code.uiKeyCode, c.uiKeyCode) << c.scancode;
        EXPECT_EQ(code.fExtended, c.fExtended) << c.scancode;
    }
}

// Seven SDL events go in and three come out, because Shift and Ctrl queue nothing themselves; they
// only change the modifiers stamped on the events of A. The right-hand keys are used, so those
// have to count as modifiers too.
TEST_F(InputTest, SdlRepeatsBecomeKeyRepeatsAndModifiersMarkEvents)
{
    TranslateSdlInputEvent(KeyEvent(SDL_SCANCODE_RSHIFT, true));
    TranslateSdlInputEvent(KeyEvent(SDL_SCANCODE_RCTRL, true));
    TranslateSdlInputEvent(KeyEvent(SDL_SCANCODE_A, true));
    TranslateSdlInputEvent(KeyEvent(SDL_SCANCODE_A, true, true));
    // Ctrl goes up while A is still held, so A's release carries SHIFT_DOWN alone. Modifiers are
    // taken when an event is queued, not remembered from the press.
    TranslateSdlInputEvent(KeyEvent(SDL_SCANCODE_RCTRL, false));
    TranslateSdlInputEvent(KeyEvent(SDL_SCANCODE_A, false));
    TranslateSdlInputEvent(KeyEvent(SDL_SCANCODE_RSHIFT, false));

    auto events = Drain();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].usType, KEY_DOWN);
    EXPECT_EQ(events[0].usModifiers, SHIFT_DOWN | CTRL_DOWN);
    EXPECT_EQ(events[1].usType, KEY_REPEAT);
    EXPECT_EQ(events[2].usType, KEY_UP);
    EXPECT_EQ(events[2].usModifiers, SHIFT_DOWN);
    EXPECT_FALSE(fShiftDown);
}

// Press and release together make one screenshot, not two, and neither reaches the queue, so the
// game never sees this key.
TEST_F(InputTest, SdlPrintScreenRequestsAScreenshot)
{
    TranslateSdlInputEvent(KeyEvent(SDL_SCANCODE_PRINTSCREEN, true));
    TranslateSdlInputEvent(KeyEvent(SDL_SCANCODE_PRINTSCREEN, false));
    EXPECT_EQ(host.iScreenshots, 1);
    EXPECT_TRUE(Drain().empty());
}

TEST_F(InputTest, SdlMousePositionsAreScaledFromTheWindowToTheGameScreen)
{
    host.fFullScreen = false;
    // The client area is 1280 by 960, twice the game screen each way, so positions are halved. Its
    // origin at 300, 200 must not enter the result, because the event positions are already
    // relative to the window.
    host.client = ScreenRect{300, 200, 300 + 1280, 200 + 960};
    TranslateSdlInputEvent(ButtonEvent(SDL_BUTTON_LEFT, true, 640, 480));
    TranslateSdlInputEvent(ButtonEvent(SDL_BUTTON_LEFT, false, 2, 2));
    // The last window pixel: half of 1279 is 639.5, which is cut to 639, so the result stays on
    // the last column of the 640 wide game screen.
    TranslateSdlInputEvent(ButtonEvent(SDL_BUTTON_RIGHT, true, 1279, 959));
    TranslateSdlInputEvent(ButtonEvent(SDL_BUTTON_RIGHT, false, 1279, 959));
    // Outside the window (SDL keeps reporting while a button is held).
    TranslateSdlInputEvent(ButtonEvent(SDL_BUTTON_LEFT, true, -20, 100));
    // Middle and extra buttons are nothing to the game.
    TranslateSdlInputEvent(ButtonEvent(SDL_BUTTON_MIDDLE, true, 10, 10));
    TranslateSdlInputEvent(ButtonEvent(SDL_BUTTON_X1, false, 10, 10));

    auto events = Drain();
    // Only the four left and right button events made inside the window are queued; the other
    // three add nothing.
    ASSERT_EQ(TypesOf(events),
              (TypeList{LEFT_BUTTON_DOWN, LEFT_BUTTON_UP, RIGHT_BUTTON_DOWN, RIGHT_BUTTON_UP}));
    EXPECT_EQ(events[0].uiPosition, MakeEventPosition(320, 240));
    EXPECT_EQ(events[1].uiPosition, MakeEventPosition(1, 1));
    EXPECT_EQ(events[2].uiPosition, MakeEventPosition(639, 479));
}

TEST_F(InputTest, SdlMotionMovesTheMouseAndIsQueuedOnlyWhenAsked)
{
    TranslateSdlInputEvent(MotionEvent(50, 60));
    EXPECT_TRUE(Drain().empty());
    // The flag takes effect for motions translated from now on. The earlier one was not queued, so
    // only 70, 80 is found, unscaled because the fake client area is 640 by 480.
    gfQueueMouseMoves = true;
    EXPECT_TRUE(TranslateSdlInputEvent(MotionEvent(70, 80)));
    auto events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].usType, MOUSE_POS);
    EXPECT_EQ(events[0].uiPosition, MakeEventPosition(70, 80));
}

// The double click is an extra event after the second release. The second press stays an ordinary
// LEFT_BUTTON_DOWN although SDL marks it with two clicks.
TEST_F(InputTest, SdlDoubleClickComesFromTheReleasesNotFromSdlsClickCount)
{
    SDL_Event second = ButtonEvent(SDL_BUTTON_LEFT, true, 5, 5);
    second.button.clicks = 2;
    TranslateSdlInputEvent(ButtonEvent(SDL_BUTTON_LEFT, true, 5, 5));
    TranslateSdlInputEvent(ButtonEvent(SDL_BUTTON_LEFT, false, 5, 5));
    // Time passes only by this call, so the gap between the two clicks is exact and does not
    // depend on how fast the test runs.
    clock.Advance(100);
    TranslateSdlInputEvent(second);
    TranslateSdlInputEvent(ButtonEvent(SDL_BUTTON_LEFT, false, 5, 5));
    EXPECT_EQ(DrainTypes(), (TypeList{LEFT_BUTTON_DOWN, LEFT_BUTTON_UP, LEFT_BUTTON_DOWN,
                                      LEFT_BUTTON_UP, LEFT_BUTTON_DBL_CLK}));
}

// The return value tells whether the event is a key or mouse button, not whether it had an effect:
// it stays true here while neither the queue nor the key state changes. TearDown calls
// ShutdownInput a second time, so that call has to bear repetition.
TEST_F(InputTest, SdlEventsAreIgnoredOnceTheHooksAreRemoved)
{
    ShutdownInput();
    EXPECT_TRUE(TranslateSdlInputEvent(KeyEvent(SDL_SCANCODE_A, true)));
    EXPECT_TRUE(TranslateSdlInputEvent(ButtonEvent(SDL_BUTTON_LEFT, true, 1, 1)));
    EXPECT_TRUE(Drain().empty());
    EXPECT_FALSE(gfKeyState[int{'A'}]);
}

// False tells the caller to handle the event itself. The wheel is among these because it goes
// through SdlWheelToMessage instead.
TEST_F(InputTest, SdlEventsThatAreNotKeysOrMouseAreLeftToTheShell)
{
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    EXPECT_FALSE(TranslateSdlInputEvent(event));
    event.type = SDL_WINDOWEVENT;
    EXPECT_FALSE(TranslateSdlInputEvent(event));
    event.type = SDL_QUIT;
    EXPECT_FALSE(TranslateSdlInputEvent(event));
}

// A wheel event passed to SdlWheelToMessage brings only its distance and direction here, so the
// position, the held button and Ctrl must come from events translated earlier. That is why these
// three are sent first.
TEST_F(InputTest, SdlWheelBecomesTheWheelMessage)
{
    TranslateSdlInputEvent(MotionEvent(40, 30));
    TranslateSdlInputEvent(KeyEvent(SDL_SCANCODE_LCTRL, true));
    TranslateSdlInputEvent(ButtonEvent(SDL_BUTTON_LEFT, true, 40, 30));

    struct Case
    {
        Sint32 iY;
        Uint32 uiDirection;
        INT32 iNotches;
    };
    // A flipped direction changes the sign, so 3 becomes -3. Large turns are limited both ways: at
    // the 120 units a notch of Windows wheel messages, 273 notches make 32760, which fits a signed
    // 16-bit word, while 274 would make 32880.
    const Case cases[] = {{1, SDL_MOUSEWHEEL_NORMAL, 1},      {-2, SDL_MOUSEWHEEL_NORMAL, -2},
                          {3, SDL_MOUSEWHEEL_FLIPPED, -3},    {0, SDL_MOUSEWHEEL_NORMAL, 0},
                          {1000, SDL_MOUSEWHEEL_NORMAL, 273}, {-1000, SDL_MOUSEWHEEL_NORMAL, -273}};
    for (const Case& c : cases)
    {
        SDL_MouseWheelEvent wheel{};
        wheel.type = SDL_MOUSEWHEEL;
        wheel.y = c.iY;
        wheel.direction = c.uiDirection;
        UINT32 wParam = 0;
        UINT32 lParam = 0;
        SdlWheelToMessage(wheel, wParam, lParam);
        EXPECT_EQ(GetWheelNotches(wParam), c.iNotches) << c.iY;
        EXPECT_EQ(wParam & 0xFFFF, 0x01u | 0x08u); // left button, Ctrl
        EXPECT_EQ(lParam, MakeEventPosition(40, 30));
    }
}
