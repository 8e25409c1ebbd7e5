// Input in the running game: events queued with QueueInputEvent, and keys
// that come through the window system's event queue, reach GetInputEvent
// across main-loop steps; while the program is inactive the hooks queue
// nothing and the game loop does not step.

#include <gtest/gtest.h>

#include <SDL.h>

#include "GameSession.h"
#include "WindowKeys.h"
#include "platform/Input.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

constexpr UINT32 VK_ESCAPE_CODE = 27;

class GameInputTest : public GameTest
{
  protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_session.IdleFirstScreen();
        ASSERT_EQ(m_session.Start(), "");
        m_session.Steps(3);
        Drain();
    }
    void TearDown() override
    {
        m_session.Shutdown();
        GameTest::TearDown();
    }

    // Whatever the window system sent at start (focus, pointer) is not the
    // test's.
    static void Drain()
    {
        InputEvent event;
        while (GetInputEvent(&event))
        {
        }
    }

    static void PushKey(Uint32 uiType, SDL_Scancode scancode)
    {
        e2e::PushWindowKey(uiType, scancode);
    }

    // The next key event, skipping pointer events the window system makes.
    static bool NextKeyEvent(InputEvent* pEvent)
    {
        while (GetInputEvent(pEvent))
        {
            if (pEvent->usType & (KEY_DOWN | KEY_UP | KEY_REPEAT))
                return true;
        }
        return false;
    }

    GameSession m_session;
};

TEST_F(GameInputTest, AQueuedKeyEventSurvivesTheStepsUntilAScreenReadsIt)
{
    const UINT32 uiQueuedAt = m_session.Clock().Now();
    QueueInputEvent(KEY_DOWN, VK_ESCAPE_CODE, MakeEventPosition(320, 240));
    m_session.Steps(4);

    InputEvent event{};
    ASSERT_TRUE(NextKeyEvent(&event));
    EXPECT_EQ(event.usType, KEY_DOWN);
    EXPECT_EQ(event.uiParameter, VK_ESCAPE_CODE);
    EXPECT_EQ(event.usModifiers, 0);
    EXPECT_EQ(event.uiTime, uiQueuedAt) << "stamped when queued, not when read";
    EXPECT_EQ(EventPositionX(event.uiPosition), 320);
    EXPECT_EQ(EventPositionY(event.uiPosition), 240);
    EXPECT_FALSE(NextKeyEvent(&event)) << "taken once";
}

TEST_F(GameInputTest, EscapeFromTheWindowSystemIsQueuedDuringAStep)
{
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
    InputEvent event{};
    EXPECT_FALSE(NextKeyEvent(&event)) << "nothing before the main loop dispatches it";

    m_session.Step();
    const UINT32 uiStepTime = m_session.Clock().Now();
    EXPECT_TRUE(gfKeyState[VK_ESCAPE_CODE]);
    ASSERT_TRUE(NextKeyEvent(&event));
    EXPECT_EQ(event.usType, KEY_DOWN);
    EXPECT_EQ(event.uiParameter, VK_ESCAPE_CODE);
    EXPECT_EQ(event.uiTime, uiStepTime);

    PushKey(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE); // held: the system repeats it
    PushKey(SDL_KEYUP, SDL_SCANCODE_ESCAPE);
    m_session.Step();
    ASSERT_TRUE(NextKeyEvent(&event));
    EXPECT_EQ(event.usType, KEY_REPEAT);
    ASSERT_TRUE(NextKeyEvent(&event));
    EXPECT_EQ(event.usType, KEY_UP);
    EXPECT_EQ(event.uiParameter, VK_ESCAPE_CODE);
    EXPECT_FALSE(gfKeyState[VK_ESCAPE_CODE]);
}

TEST_F(GameInputTest, WhileInactiveKeysAreNotQueuedAndTheGameDoesNotStep)
{
    SetApplicationActive(false);
    const INT32 iSteps = m_session.GameloopSteps();
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
    m_session.Steps(3);
    InputEvent event{};
    EXPECT_FALSE(NextKeyEvent(&event));
    EXPECT_FALSE(gfKeyState[VK_ESCAPE_CODE]);
    EXPECT_EQ(m_session.GameloopSteps(), iSteps);

    SetApplicationActive(true);
    m_session.Step();
    EXPECT_EQ(m_session.GameloopSteps(), iSteps + 1);
}
} // namespace
