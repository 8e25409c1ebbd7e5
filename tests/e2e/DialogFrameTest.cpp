// A dialog in the shipped program: it takes the font the game's start-up
// set as the dialog default, its first update draws its window into the
// frame buffer from the demo data's border and background, a click made
// through the input hooks and the real queue on its button closes it with
// its result, and deleting it calls its close callback and clears its area.

#include <gtest/gtest.h>

#include "GameSession.h"
#include "game/Gameloop.h"
#include "platform/Button.h"
#include "platform/Input.h"
#include "platform/MouseRegion.h"
#include "platform/VideoSurface.h"
#include "ui/dialogs/Dialog.h"
#include "ui/dialogs/DialogInterface.h"
#include "ui/dialogs/dvButton.h"
#include "ui/dialogs/dvTextList.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

constexpr INT32 DIALOG_X = 200;
constexpr INT32 DIALOG_Y = 150;
constexpr INT32 DIALOG_W = 240;
constexpr INT32 DIALOG_H = 160;
constexpr INT32 BUTTON_DX = 190;
constexpr INT32 BUTTON_DY = 130;

// A dialog of the kind later dialogs are: a text and a closing button.
class ClosingDialog : public CDialog
{
  public:
    UINT32 Create() override
    {
        if (CDialog::Create() != DIALOG_OK)
            return uiStatus;
        if (!ok.Create("Data\\Dialogs\\popup_confirmationbuttons.dvg", 3, 0, 1, 4, 2, Clicked,
                       nullptr, false, 127, -1))
            return uiStatus = DIALOG_NO_WINDOW;
        SetButtonUserData(ok.ButtonId(), 1, reinterpret_cast<uintptr_t>(this));
        ok.SetPosition(x + BUTTON_DX, y + BUTTON_DY);
        text.SetRect(ControlRect{x + 10, y + 10, x + w - 10, y + 60}, iFont, TEXTLIST_ONE_LINE);
        text.AddText(u"Dialog", u"Karrowen", TEXT_PALETTE_OWN, TEXT_PALETTE_OWN, 0);
        return DIALOG_OK;
    }
    void Update() override
    {
        CDialog::Update();
        ok.Draw();
        text.Draw(false);
    }
    static void Clicked(dvButton* pButton)
    {
        auto* pDialog = reinterpret_cast<ClosingDialog*>(pButton->GetValue());
        pDialog->ubResult = 1;
        pDialog->fOpen = 0;
    }
    dvButton ok;
    dvTextList text;
    UINT8 ubResult = 0;
};

int s_iCloses = 0;

// Pixels that are not transparent inside the dialog's area.
INT32 InkInDialog()
{
    INT32 iInk = 0;
    UINT32 uiPitch = 0;
    UINT8* pPixels = LockVideoSurface(FRAME_BUFFER, &uiPitch);
    if (pPixels == nullptr)
        return -1;
    for (INT32 y = DIALOG_Y; y < DIALOG_Y + DIALOG_H; ++y)
        for (INT32 x = DIALOG_X; x < DIALOG_X + DIALOG_W; ++x)
            iInk += reinterpret_cast<UINT16*>(pPixels + y * uiPitch)[x] != 0;
    UnlockVideoSurface(FRAME_BUFFER);
    return iInk;
}

// The hooks take screen coordinates: the game's 640x480 picture lies where
// the window shows it.
void Mouse(UINT32 uiMessage, INT32 x, INT32 y)
{
    ScreenRect screen{0, 0, 640, 480};
    if (InputHost* pHost = GetInputHost())
        screen = pHost->GetGameScreenRect();
    const INT32 sx = screen.iLeft + x * (screen.iRight - screen.iLeft) / 640;
    const INT32 sy = screen.iTop + y * (screen.iBottom - screen.iTop) / 480;
    MouseHookProc(0, uiMessage, sx, sy);
}

void Drain()
{
    InputEvent event;
    while (GetInputEvent(&event))
    {
    }
}

TEST_F(GameTest, TheShippedGameDrawsADialogAndAClickClosesItWithItsResult)
{
    GameSession session;
    session.IdleFirstScreen();
    ASSERT_EQ(session.Start(), "");
    session.Steps(3);
    Drain();
    // What the Load entry of the screen that shows the dialog does.
    ASSERT_TRUE(InitMouseRegions());
    // Start-up's defaults: the dialog font, window value 1, colours 255 and 0.
    EXPECT_EQ(GetDialogDefaults().iFont, giGameFonts[FONT_DIALOG]);
    EXPECT_EQ(GetDialogDefaults().ubWindowValue, 1);
    EXPECT_EQ(GetDialogDefaults().ubColour1, 255);
    EXPECT_EQ(GetDialogDefaults().ubColour2, 0);

    auto* pDialog = new ClosingDialog;
    pDialog->SetPosition(DIALOG_X, DIALOG_Y);
    pDialog->SetSize(DIALOG_W, DIALOG_H);
    pDialog->SetBackground(DIALOG_BACKGROUND_FILE, 0);
    DialogSetCloseCallback(pDialog, [](CDialog*) { ++s_iCloses; });
    EXPECT_EQ(InkInDialog(), 0);
    DialogProcess(pDialog);
    ASSERT_EQ(pDialog->uiStatus, DIALOG_OK);
    EXPECT_EQ(InkInDialog(), DIALOG_W * DIALOG_H) << "window, border and background";
    ASSERT_TRUE(DialogIsActive(pDialog));

    const INT32 x = DIALOG_X + BUTTON_DX + 10;
    const INT32 y = DIALOG_Y + BUTTON_DY + 8;
    Mouse(MSG_MOUSEMOVE, x, y);
    session.Step();
    EXPECT_TRUE(DialogIsActive(pDialog));
    Mouse(MSG_LBUTTONDOWN, x, y);
    EXPECT_TRUE(DialogIsActive(pDialog));
    EXPECT_TRUE(pDialog->ok.IsOn());
    Mouse(MSG_LBUTTONUP, x, y);
    EXPECT_FALSE(DialogIsActive(pDialog));
    EXPECT_EQ(pDialog->ubResult, 1);
    DialogProcess(pDialog);

    EXPECT_EQ(GetOpenDialogCount(), 1);
    delete pDialog;
    EXPECT_EQ(s_iCloses, 1);
    EXPECT_EQ(GetOpenDialogCount(), 0);
    EXPECT_EQ(InkInDialog(), 0) << "the area is cleared";
    ShutdownMouseRegions();
    session.Shutdown();
}
} // namespace
