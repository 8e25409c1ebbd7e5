// The shipped program's start on the demo data: the movie screen plays the
// demo's intro movie into the frame buffer (its frames read back in the
// device's pixel layout), the main menu follows with its entries drawn from
// the demo's sheets, the keys move its selection and Esc quits; a key
// during the movie skips it.

#include <gtest/gtest.h>

#include "DemoLevelSteps.h"
#include "FrontEndSteps.h"
#include "GameSession.h"
#include "demo/DemoFrontEnd.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "platform/Input.h"
#include "platform/MouseRegion.h"
#include "platform/VideoHost.h"
#include "platform/VideoSurface.h"
#include "screens/Credits.h"
#include "screens/IntroScreen.h"
#include "screens/MainMenuScreen.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

constexpr INT32 MOVIE_SCREEN = 0;
constexpr INT32 MAIN_MENU = 1;
constexpr UINT32 KEY_ESCAPE = 27;
constexpr UINT32 KEY_DOWN_ARROW = 40;
// The intro lasts two seconds: 200 steps of 10 ms, with room to spare.
constexpr INT32 MOVIE_STEPS = 260;

UINT16 FramePixel(INT32 x, INT32 y)
{
    UINT32 uiPitch = 0;
    UINT8* pPixels = LockVideoSurface(FRAME_BUFFER, &uiPitch);
    if (pPixels == nullptr)
        return 0;
    const UINT16 usPixel = reinterpret_cast<UINT16*>(pPixels + y * uiPitch)[x];
    UnlockVideoSurface(FRAME_BUFFER);
    return usPixel;
}

// A colour in the device's layout, as the movie's copy packs it.
UINT16 DeviceColour(uint32_t rgb)
{
    const PixelFormat& f = GetScreenPixelFormat();
    const auto channel = [](uint32_t v, UINT16 mask)
    {
        if (mask == 0)
            return 0u;
        const int shift = __builtin_ctz(mask), bits = __builtin_popcount(mask);
        return (v >> (8 - bits)) << shift;
    };
    // Opaque: a frame-buffer pixel without the alpha bit is never seen.
    return static_cast<UINT16>(channel((rgb >> 16) & 0xFF, f.usRedMask) |
                               channel((rgb >> 8) & 0xFF, f.usGreenMask) |
                               channel(rgb & 0xFF, f.usBlueMask) | f.usAlphaMask);
}

// The hooks take screen coordinates: the game's 640x480 picture lies where
// the window shows it.
constexpr auto& Mouse = e2e::GameScreenMouse;

constexpr auto& Key = e2e::QueueKeyDown;

TEST_F(GameTest, TheGameStartsWithTheIntroMovieAndGoesOnToTheMainMenu)
{
    GameSession session;
    ASSERT_EQ(session.Start(), "");
    EXPECT_EQ(e2e::Copy(gConfig.fMovieSeen), 0);
    session.Steps(2);
    ASSERT_EQ(e2e::Copy(gCurrentScreen.iScreenId), MOVIE_SCREEN);
    // No logo in the data set: the intro comes at once.
    session.Steps(3);
    ASSERT_NE(GetMoviePlayer(), nullptr);
    EXPECT_EQ(GetMovieToPlay(), MOVIE_INTRO);
    // The first frame: the sky at the top left, the square at the left end.
    const std::vector<uint32_t> first = DemoMovieFrame(0);
    EXPECT_EQ(FramePixel(5, 5), DeviceColour(first[5 * DEMO_MOVIE_WIDTH + 5]));
    EXPECT_EQ(FramePixel(40, 240), DeviceColour(first[240 * DEMO_MOVIE_WIDTH + 40]));
    EXPECT_EQ(FramePixel(40, 240), DeviceColour(0xF0C040));

    session.Steps(MOVIE_STEPS);
    ASSERT_EQ(e2e::Copy(gCurrentScreen.iScreenId), MAIN_MENU);
    EXPECT_EQ(GetMoviePlayer(), nullptr);
    EXPECT_EQ(e2e::Copy(gConfig.fMovieSeen), 1) << "the intro counts as seen";
    // The pointer leaves the entries: none is selected; Down selects the first.
    Mouse(MSG_MOUSEMOVE, 20, 20);
    session.Step();
    EXPECT_EQ(MainMenuSelection(), MENU_NO_ENTRY);
    Key(KEY_DOWN_ARROW);
    session.Step();
    EXPECT_EQ(MainMenuSelection(), MENU_INTRO);
    // Entry 0 highlighted, entry 1 normal, the Load entry disabled (no saves).
    EXPECT_FALSE(MainMenuSavesExist());
    const UINT16 usHighlighted = FramePixel(200, 150);
    const UINT16 usNormal = FramePixel(200, 200);
    const UINT16 usDisabled = FramePixel(200, 250);
    EXPECT_NE(usHighlighted, usNormal);
    EXPECT_NE(usDisabled, usNormal);
    EXPECT_EQ(FramePixel(200, 300), usNormal);
    EXPECT_NE(FramePixel(50, 50), usNormal) << "the background";

    Key(KEY_DOWN_ARROW);
    session.Step();
    EXPECT_EQ(MainMenuSelection(), MENU_NEW_PARTY);
    EXPECT_EQ(FramePixel(200, 150), usNormal);
    EXPECT_EQ(FramePixel(200, 200), usHighlighted);
    // Up from the first goes round to Quit.
    Key(38);
    Key(38);
    session.Step();
    EXPECT_EQ(MainMenuSelection(), MENU_QUIT);

    Key(KEY_ESCAPE);
    session.Step();
    EXPECT_FALSE(e2e::ShellRunningFlag()) << "Esc is Quit";
    session.Shutdown();
    EXPECT_TRUE(m_builtButNotBuilt.empty()) << m_builtButNotBuilt.front();
}

TEST_F(GameTest, AClickOnCreditsScrollsTheCreditsAndAKeyReturnsToTheMenu)
{
    GameSession session;
    ASSERT_EQ(session.Start(), "");
    session.Steps(5);
    Key(KEY_ESCAPE);
    session.Steps(3);
    ASSERT_EQ(e2e::Copy(gCurrentScreen.iScreenId), MAIN_MENU);
    Mouse(MSG_MOUSEMOVE, 320, 300);
    session.Step();
    EXPECT_EQ(MainMenuSelection(), MENU_CREDITS);
    Mouse(MSG_LBUTTONDOWN, 320, 300);
    Mouse(MSG_LBUTTONUP, 320, 300);
    session.Steps(2);
    ASSERT_EQ(e2e::Copy(gCurrentScreen.iScreenId), 9);
    // The demo's Credits.txt: its comment left out, two headings, two blanks, three pairs.
    ASSERT_EQ(CreditsLines().size(), 7u);
    EXPECT_EQ(CreditsLines()[0].kind, CreditKind::Heading);
    EXPECT_EQ(CreditsLines()[2].text, u"Demo data");
    EXPECT_EQ(CreditsLines()[2].right, u"Written in code");
    const INT32 iTop = CreditsTopY();
    session.Steps(35); // 350 ms: ten pixels
    EXPECT_EQ(CreditsTopY(), iTop - 10);
    Key('A');
    session.Steps(2);
    EXPECT_EQ(e2e::Copy(gCurrentScreen.iScreenId), MAIN_MENU);
    session.Shutdown();
    EXPECT_TRUE(m_builtButNotBuilt.empty()) << m_builtButNotBuilt.front();
}

TEST_F(GameTest, EscDuringTheIntroSkipsToTheMainMenu)
{
    GameSession session;
    ASSERT_EQ(session.Start(), "");
    session.Steps(5);
    ASSERT_NE(GetMoviePlayer(), nullptr);
    Key(KEY_ESCAPE);
    session.Steps(3);
    EXPECT_EQ(e2e::Copy(gCurrentScreen.iScreenId), MAIN_MENU);
    EXPECT_EQ(GetMoviePlayer(), nullptr);
    session.Shutdown();
}
} // namespace
