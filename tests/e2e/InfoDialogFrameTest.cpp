// The spell information dialog in the shipped program on the demo data: its
// page is filled from the shipped spell table and the demo's text databases,
// its window drawn into the frame buffer, its realm picture played by the
// level's real game timer as the fake clock moves, and it closes by a right
// click and by its OK button, each driven through the input hooks and the
// real queue.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameSession.h"
#include "game/Gameloop.h"
#include "platform/Input.h"
#include "platform/MouseRegion.h"
#include "platform/VideoSurface.h"
#include "ui/VideoObjectManager.h"
#include "ui/dialogs/DialogInterface.h"
#include "ui/dialogs/SpellInfoDialog.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

constexpr INT32 FIRE_BOLT = 1;
// The realm picture's corner in the window, and its centre.
constexpr INT32 PICTURE_CENTRE_X = SPELL_INFO_X + 14 + 20;
constexpr INT32 PICTURE_CENTRE_Y = SPELL_INFO_Y + 14 + 20;
// A point on the OK button.
constexpr INT32 OK_POINT_X = SPELL_INFO_X + 282 + 10;
constexpr INT32 OK_POINT_Y = SPELL_INFO_Y + 260 + 8;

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

INT32 InkInWindow()
{
    INT32 iInk = 0;
    for (INT32 y = SPELL_INFO_Y; y < SPELL_INFO_Y + SPELL_INFO_HEIGHT; y += 2)
        for (INT32 x = SPELL_INFO_X; x < SPELL_INFO_X + SPELL_INFO_WIDTH; x += 2)
            iInk += FramePixel(x, y) != 0;
    return iInk;
}

void Mouse(UINT32 uiMessage, INT32 x, INT32 y)
{
    ScreenRect screen{0, 0, 640, 480};
    if (InputHost* pHost = GetInputHost())
        screen = pHost->GetGameScreenRect();
    MouseHookProc(0, uiMessage, screen.iLeft + x * (screen.iRight - screen.iLeft) / 640,
                  screen.iTop + y * (screen.iBottom - screen.iTop) / 480);
}

void Drain()
{
    InputEvent event;
    while (GetInputEvent(&event))
    {
    }
}

std::vector<std::u16string> PageLines(const dvTextList& list)
{
    std::vector<std::u16string> lines;
    WCHAR16 wzText[512];
    for (INT32 i = 0; list.GetItemText(i, wzText, 512); ++i)
        lines.emplace_back(wzText);
    return lines;
}

// Main-loop turns with the dialog processed on each, as its opener does.
void Turns(GameSession& session, SpellInfoDialog* pDialog, INT32 iTurns)
{
    for (INT32 i = 0; i < iTurns && DialogIsActive(pDialog); ++i)
    {
        session.Step();
        DialogProcess(pDialog);
    }
}

TEST_F(GameTest, TheSpellInformationDialogShowsPlaysAndClosesInTheShippedGame)
{
    GameSession session;
    ASSERT_EQ(session.Start(), "");
    session.Steps(3);
    Drain();
    ASSERT_TRUE(InitMouseRegions());

    auto* pDialog = new SpellInfoDialog(FIRE_BOLT);
    const UINT16 usBefore = FramePixel(PICTURE_CENTRE_X, PICTURE_CENTRE_Y);
    DialogProcess(pDialog);
    ASSERT_EQ(pDialog->uiStatus, DIALOG_OK);
    EXPECT_GT(InkInWindow(), SPELL_INFO_WIDTH * SPELL_INFO_HEIGHT / 4 * 9 / 10);
    const std::vector<std::u16string> lines = PageLines(pDialog->Text);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[lines.size() - 2].find(u"A bolt of flame"), std::u16string::npos);
    EXPECT_NE(lines.back().find(u"streak of fire"), std::u16string::npos);

    // The fire realm's picture comes up in its corner as the timer runs.
    UINT16* pRealmPalette = GetVideoObjectPalette(RealmAnimations[0].iImage, 0);
    ASSERT_NE(pRealmPalette, nullptr);
    const UINT16 usFire = pRealmPalette[10];
    delete[] pRealmPalette;
    EXPECT_NE(usBefore, usFire);
    Turns(session, pDialog, 200);
    EXPECT_EQ(FramePixel(PICTURE_CENTRE_X, PICTURE_CENTRE_Y), usFire);

    // A right click anywhere on it closes it.
    const INT32 x = SPELL_INFO_X + 100;
    const INT32 y = SPELL_INFO_Y + 120;
    Mouse(MSG_MOUSEMOVE, x, y);
    Turns(session, pDialog, 1);
    Mouse(MSG_RBUTTONDOWN, x, y);
    Mouse(MSG_RBUTTONUP, x, y);
    Turns(session, pDialog, 2);
    EXPECT_FALSE(DialogIsActive(pDialog));
    delete pDialog;
    EXPECT_EQ(GetOpenDialogCount(), 0);

    // Opened again, its OK button closes it.
    pDialog = new SpellInfoDialog(FIRE_BOLT);
    DialogProcess(pDialog);
    ASSERT_EQ(pDialog->uiStatus, DIALOG_OK);
    Mouse(MSG_MOUSEMOVE, OK_POINT_X, OK_POINT_Y);
    Turns(session, pDialog, 1);
    Mouse(MSG_LBUTTONDOWN, OK_POINT_X, OK_POINT_Y);
    Mouse(MSG_LBUTTONUP, OK_POINT_X, OK_POINT_Y);
    Turns(session, pDialog, 2);
    EXPECT_FALSE(DialogIsActive(pDialog));
    delete pDialog;
    EXPECT_EQ(GetOpenDialogCount(), 0);
    EXPECT_EQ(InkInWindow(), 0) << "the area is cleared";

    ShutdownMouseRegions();
    session.Shutdown();
    EXPECT_TRUE(m_builtButNotBuilt.empty()) << m_builtButNotBuilt.front();
}
} // namespace
