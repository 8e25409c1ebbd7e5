// The demo adventure played from the main menu, as far as it goes: a new
// game in the monastery, its far corner to the hall, the hall's locked door
// picked in the lock panel, the trapped chest disarmed in the trap panel (its
// dice scripted) and emptied through its dialog, the lever that opens the gate to the level
// exit, and the exit to the garden. The generator is seeded at the start and
// the clock is the test's, so the run is the same every time. One frame of
// each screen is kept as a PNG among the build's test artefacts.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GameSession.h"
#include "demo/DemoLevel.h"
#include "fixtures/Fixtures.h"
#include "fixtures/PngWriter.h"
#include "game/CharacterRecord.h"
#include "game/GameplayInit.h"
#include "level/Levels.h"
#include "level/Prop.h"
#include "level/Trigger.h"
#include "mainscreen/MGSLockPanel.h"
#include "mainscreen/MGSTrapPanel.h"
#include "mainscreen/MainGameScreen.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "render/3dapi.h"
#include "render/Video2.h"
#include "screens/IntroScreen.h"
#include "sr/srColorSurface.h"
#include "sr/srGERD.h"
#include "ui/Screens.h"
#include "ui/dialogs/ChestDialog.h"
#include "ui/dialogs/dvButton.h"
#include "world/PartyMovement.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

constexpr INT32 kPlayMonastery = 8;
constexpr INT32 kPlaySteps = 400;
constexpr UINT32 kPlayEscape = 27;
constexpr UINT32 kPlayLockSkillSlot = 10;
constexpr INT32 kPlaySeed = 8600;

void PlayMouse(UINT32 uiMessage, INT32 x, INT32 y)
{
    ScreenRect screen{0, 0, 640, 480};
    if (InputHost* pHost = GetInputHost())
        screen = pHost->GetGameScreenRect();
    MouseHookProc(0, uiMessage, screen.iLeft + x * (screen.iRight - screen.iLeft) / 640,
                  screen.iTop + y * (screen.iBottom - screen.iTop) / 480);
}

Prop* PlayProp(const char* zName)
{
    if (GetWorld() == nullptr)
        return nullptr;
    for (auto* pClass : GetWorld()->plsProps)
        if (strcasecmp(static_cast<Prop*>(pClass)->GetName(), zName) == 0)
            return static_cast<Prop*>(pClass);
    return nullptr;
}

class DemoPlayThrough : public GameTest
{
  protected:
    void TearDown() override
    {
        if (HasFailure())
            for (const std::string& line : m_debug.Lines())
                std::printf("DBG %s\n", line.c_str());
        m_builtButNotBuilt.clear();
        GameTest::TearDown();
    }

    void StepUntil(const std::function<bool()>& done, const char* zWhat)
    {
        for (INT32 i = 0; i < kPlaySteps && !done(); ++i)
            m_session.Step();
        EXPECT_TRUE(done()) << zWhat;
    }
    void StepUntilScreen(INT32 iScreen)
    {
        StepUntil([&] { return gCurrentScreen.iScreenId == iScreen && !ScreenChangePending(); },
                  "the screen comes");
    }
    void StepUntilEntered(INT32 iScreen)
    {
        StepUntil([&] { return gCurrentScreen.iScreenId == iScreen; }, "the screen is entered");
    }

    void Click(INT32 x, INT32 y)
    {
        PlayMouse(MSG_MOUSEMOVE, x, y);
        m_session.Step();
        PlayMouse(MSG_LBUTTONDOWN, x, y);
        m_session.Step();
        PlayMouse(MSG_LBUTTONUP, x, y);
        m_session.Step();
        PlayMouse(MSG_MOUSEMOVE, 320, 200);
        m_session.Step();
    }
    void Click(const ControlRect& r) { Click((r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2); }
    void Click(const dvButton* pButton)
    {
        ASSERT_NE(pButton, nullptr);
        Click(pButton->GetX() + 3, pButton->GetY() + 3);
    }

    // The last frame the game drew, kept as "NN-name.png".
    void Snapshot(const char* zName)
    {
        srColorSurface* pFrame = GetRenderDevice()->lockBuffer();
        ASSERT_NE(pFrame, nullptr);
        const INT32 w = pFrame->getWidth(), h = pFrame->getHeight();
        std::vector<UINT32> pixels;
        pixels.reserve(size_t(w) * size_t(h));
        for (INT32 y = 0; y < h; ++y)
            for (INT32 x = 0; x < w; ++x)
                pixels.push_back(pFrame->getPixel(x, y) | 0xFF000000u);
        GetRenderDevice()->unlockBuffer();
        char zFile[64];
        std::snprintf(zFile, sizeof(zFile), "DemoPlayThrough-%02d-%s.png", ++m_iShot, zName);
        const std::filesystem::path folder(KAR8_TEST_ARTEFACT_DIRECTORY);
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        EXPECT_TRUE(fixtures::WritePng(folder / zFile, UINT32(w), UINT32(h), pixels)) << zFile;
    }

    // The party walks into a level exit's ring and arrives on the level.
    void TakeExit(const char* zExit, INT32 iLevel)
    {
        Trigger* pExit = FindTrigger(zExit);
        ASSERT_NE(pExit, nullptr) << zExit;
        gfWalkMode = 1;
        const float at[3] = {pExit->position.x, pExit->position.y, pExit->position.z};
        SetWorldCameraPosition(GetWorld(), at);
        StepUntilEntered(LEVEL_LOADING_SCREEN);
        m_session.Steps(2);
        Snapshot("Loading");
        StepUntilScreen(MAIN_GAME_SCREEN);
        ASSERT_EQ(GetCurrentLevel(), iLevel);
        m_session.Steps(3);
    }

    GameSession m_session;
    INT32 m_iShot = 0;
};

TEST_F(DemoPlayThrough, FromTheMainMenuThroughTheHallToTheGarden)
{
    ASSERT_EQ(m_session.Start(), "");
    SetMovieToPlay(MOVIE_INTRO);
    m_session.Steps(5);
    QueueInputEvent(KEY_DOWN, kPlayEscape, MakeEventPosition(320, 240));
    StepUntilScreen(MAIN_MENU_SCREEN);
    ASSERT_EQ(e2e::Copy(gCurrentScreen.iScreenId), MAIN_MENU_SCREEN);
    m_session.Steps(2);
    Snapshot("MainMenu");

    // A new game with a party of one, as the party screen starts it.
    GameSeedRand(kPlaySeed);
    ASSERT_TRUE(InitNewGameStatus());
    PartyXChar(0)->fOccupied = 1;
    gStatus.iSelectedCharacter = 0;
    PCRecord& pc = gStatus.Char[0];
    pc.uiHP = pc.uiHPMax = 40;
    SkillRecord& skill = pc.Skill[kPlayLockSkillSlot];
    skill.fUsable = 1;
    skill.uiBase = skill.uiCurrent = 100;
    StartNewGame(true, nullptr);
    StepUntilEntered(LEVEL_LOADING_SCREEN);
    StepUntilScreen(MAIN_GAME_SCREEN);
    ASSERT_EQ(GetCurrentLevel(), kPlayMonastery);
    m_session.Steps(3);
    Snapshot("Monastery");

    // The monastery's far corner leads to the hall.
    TakeExit("hallroad", DEMO_LEVEL_INDEX);
    Snapshot("Hall");

    // The locked door, picked pin by pin.
    Trigger* pDoor = FindTrigger("door1switch");
    ASSERT_NE(pDoor, nullptr);
    pDoor->Fire(-1);
    ASSERT_TRUE(gXStatus.fLockPickMode);
    m_session.Steps(2);
    Snapshot("LockPanel");
    const INT32 iPins = GetLockPanelView().iPinCount;
    ASSERT_EQ(iPins, 5);
    for (INT32 i = 0; i < iPins; ++i)
    {
        Click(LockPinScreenRect(i));
        StepUntil(
            []
            {
                const LockPanelView v = GetLockPanelView();
                if (!v.fExists)
                    return true;
                for (INT32 p = 0; p < v.iPinCount; ++p)
                    if (v.afMoving[p])
                        return false;
                return v.iState == 0 || v.iState >= 8;
            },
            "the pin is resolved");
    }
    StepUntil([] { return !GetLockPanelView().fExists; }, "the picked lock closes its panel");
    EXPECT_EQ(pDoor->lock.fOpened, 1);
    Prop* pDoorProp = PlayProp("door1");
    ASSERT_NE(pDoorProp, nullptr);
    StepUntil([&] { return pDoor->IsDoorOpen() && !pDoorProp->Rep()->fRunning; },
              "the door swings open");

    // The chest: its trap disarmed device by device, its treasure taken.
    Trigger* pChest = FindTrigger("chest");
    ASSERT_NE(pChest, nullptr);
    // The trap's dice: every draw 0 (a needle trap, the type the list shows
    // first, and every attempt succeeds).
    auto random = std::make_unique<fixtures::ScriptedRandom>(std::vector<INT32>{0});
    pChest->Fire(-1);
    ASSERT_TRUE(gXStatus.fTrapDisarmMode);
    m_session.Steps(2);
    Snapshot("TrapPanel");
    for (INT32 iTry = 0; iTry < 16 && GetTrapPanelView().fExists; ++iTry)
    {
        const TrapPanelView view = GetTrapPanelView();
        INT32 iDevice = -1;
        for (INT32 d = 0; d < 8 && iDevice < 0; ++d)
            if (view.afDeviceEnabled[d] && !view.afDeviceDisarmed[d] && !view.afDeviceBlocked[d])
                iDevice = d;
        if (iDevice < 0)
            break;
        Click(TrapDeviceScreenRect(iDevice));
        StepUntil(
            []
            {
                const TrapPanelView v = GetTrapPanelView();
                return !v.fExists || (!v.fBarActive && v.iState == 0);
            },
            "the disarm attempt ends");
    }
    StepUntil([] { return !GetTrapPanelView().fExists; }, "the trap panel closes");
    random.reset();
    ASSERT_EQ(pChest->lock.fOpened, 1) << "disarmed";
    StepUntil([] { return dynamic_cast<ChestDialog*>(gpMGSModalDialog) != nullptr; },
              "the chest dialog opens");
    auto* pDialog = dynamic_cast<ChestDialog*>(gpMGSModalDialog);
    ASSERT_NE(pDialog, nullptr);
    m_session.Steps(2);
    Snapshot("Chest");
    const UINT32 uiTreasure = static_cast<UINT32>(pDialog->GetCount());
    const UINT32 uiBefore = gStatus.uiPartyItemCount;
    Click(pDialog->GetButton(ChestDialog::SELECT_ALL));
    Click(pDialog->GetButton(ChestDialog::TAKE_FOR_PARTY));
    m_session.Steps(3);
    EXPECT_EQ(dynamic_cast<ChestDialog*>(gpMGSModalDialog), nullptr);
    EXPECT_EQ(e2e::Copy(gStatus.uiPartyItemCount), uiBefore + uiTreasure);

    // The lever opens the gate before the level exit.
    Trigger* pLever = FindTrigger("lever");
    Trigger* pGate = FindTrigger("gate");
    ASSERT_NE(pLever, nullptr);
    ASSERT_NE(pGate, nullptr);
    pLever->Fire(-1);
    Prop* pGateProp = PlayProp("gate");
    ASSERT_NE(pGateProp, nullptr);
    StepUntil([&] { return pGate->IsDoorOpen() && !pGateProp->Rep()->fRunning; },
              "the gate swings open");
    Snapshot("GateOpen");

    // Through the exit to the garden.
    TakeExit("hallexit", DEMO_SECOND_LEVEL_INDEX);
    Snapshot("Garden");
    float at[3] = {};
    GetWorldCameraPosition(GetWorld(), at);
    EXPECT_NEAR(at[0], 3500.0f, 1.0f) << "at the garden's entry";
    EXPECT_EQ(e2e::Copy(gStatus.uiPartyItemCount), uiBefore + uiTreasure)
        << "the treasure came along";

    ASSERT_TRUE(UnloadLevel(""));
    UnloadSky();
    m_session.Shutdown();
}
} // namespace
