// What the lower subsystems ask of the main game screen, seen on the demo in
// the running game: a goblin hurt in a fight loses the name tip that shows
// its health and gets it back with the new numbers, and a chest that waits
// for its lid keeps the screen busy until its dialog opens.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "DemoFightSteps.h"
#include "GameSession.h"
#include "demo/DemoLevel.h"
#include "fixtures/ServiceFakes.h"
#include "game/CharacterRecord.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/HealthStaminaMana.h"
#include "game/MonsterManager.h"
#include "level/Levels.h"
#include "level/Trigger.h"
#include "mainscreen/MGSLayout.h"
#include "mainscreen/MainGameScreen.h"
#include "platform/Clock.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "render/Video2.h"
#include "ui/Screens.h"
#include "ui/dialogs/ChestDialog.h"
#include "ui/dialogs/dvButton.h"

namespace
{
using e2e::Copy;
using e2e::GameSession;
using e2e::GameTest;

constexpr INT32 kRefreshFighter = 0;
constexpr INT32 kRefreshSecond = 1;
constexpr INT32 kRefreshSteps = 400;
constexpr INT32 kRefreshGridStep = 16;
constexpr INT32 kRefreshSightFrames = 80;
constexpr float kRefreshUnits = 500.0f; // a metre
constexpr float kRefreshHeadingEast = 1.5707964f;
constexpr INT32 kRefreshBodySteps = 3;

class DemoScreenRefresh : public GameTest
{
  protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(m_session.Start(), "");
        m_session.Steps(3);
        m_savedFormation = gStatus.Formation;
        m_savedRequested = gXStatus.RequestedFormation;
        m_savedConfig = gConfig;
        m_pProps = std::make_unique<fixtures::ServiceFakes>(true);
        ASSERT_TRUE(AllocateStatusChars(&gStatus));
        gStatus.fGameStarted = 1;
        e2e::MakeDemoFighter(kRefreshFighter, u"Bram");
        e2e::MakeDemoFighter(kRefreshSecond, u"Wynn");
        gStatus.iSelectedCharacter = kRefreshFighter;
        ASSERT_TRUE(LoadLevel(DEMO_LEVEL_INDEX, 1, false));
        m_fLevel = true;
        SetPendingScreen(MAIN_GAME_SCREEN);
        ASSERT_TRUE(StepUntil([] { return MGSIsCurrent() && !ScreenChangePending(); }));
        m_session.Steps(2);
    }

    void TearDown() override
    {
        if (HasFailure())
            for (const std::string& line : m_debug.Lines())
                std::printf("DBG %s\n", line.c_str());
        if (gpCombat != nullptr)
            EndCombat(true);
        gXStatus.fCombatMode = 0;
        gXStatus.uiHostileMonsters = 0;
        if (m_fLevel)
        {
            SetPendingScreen(AUTOMAP_SCREEN);
            m_session.Steps(3);
            EXPECT_TRUE(UnloadLevel(""));
            UnloadSky();
        }
        m_pProps.reset();
        m_session.Steps(2);
        m_session.Shutdown();
        gStatus.fGameStarted = 0;
        gStatus.Formation = m_savedFormation;
        gXStatus.RequestedFormation = m_savedRequested;
        gConfig = m_savedConfig;
        // The fight and the chest reach rules of later work (conversation
        // calls, story events): their not-built answers are expected here.
        m_builtButNotBuilt.clear();
        GameTest::TearDown();
    }

    bool StepUntil(const std::function<bool()>& done)
    {
        for (INT32 i = 0; i < kRefreshSteps && !done(); ++i)
            m_session.Step();
        return done();
    }

    // The party in the hall looking east and a hostile goblin a metre before
    // it, in a fight whose orders are open. The party's sight of the goblin is
    // taken in real-time frames first, as in play, so that the view counts
    // its group; the goblin holds back meanwhile.
    MonsterInfoEntry* GoblinSeenInAFight()
    {
        CameraPlacement placement;
        placement.position[0] = 6 * kRefreshUnits;
        placement.position[1] = 2 * kRefreshUnits;
        placement.position[2] = 1.5f * kRefreshUnits;
        placement.heading[0] = kRefreshHeadingEast;
        SetCameraView(GetWorld(), nullptr, &placement);
        m_session.Steps(6);
        const Vector3 at{7 * kRefreshUnits, 0, 1.5f * kRefreshUnits};
        MonsterGroupEntry* pGroup = CreateGroup(e2e::kDemoFightGoblin, 1, at, true, false, true);
        MonsterInfoEntry* pGoblin = pGroup != nullptr ? GroupMember(pGroup, 0) : nullptr;
        if (pGoblin == nullptr || pGoblin->p3D == nullptr)
            return nullptr;
        pGoblin->uiHP = pGoblin->uiHPMax = 50;
        pGoblin->fActive = 1;
        pGoblin->ubDisposition = DISP_HOSTILE;
        pGroup->fActive = 1;
        pGroup->ubDisposition = DISP_HOSTILE;
        const INT32 iFront = MonsterPositionIndex(pGoblin);
        if (iFront < 0 || iFront >= INT32(QUADRANT_CENTER))
            return nullptr;
        PartyFormation& formation = gStatus.Formation;
        std::memset(formation.bOccupantChar, -1, sizeof(formation.bOccupantChar));
        formation.bOccupantChar[iFront][0] = kRefreshFighter;
        formation.SlotEntry[kRefreshFighter].bQuadrant = INT8(iFront);
        gConfig.fCombatPause = 0;
        gConfig.uiCombatDelay = e2e::kDemoFightRoundDelay;
        ObjectServices& objects = GetObjectServices();
        objects.Monster3DSetState(pGoblin->p3D, MONSTER_QUERY_NEVER_COMBAT, 1);
        m_session.Steps(kRefreshSightFrames);
        objects.Monster3DSetState(pGoblin->p3D, MONSTER_QUERY_NEVER_COMBAT, 0);
        if (gpCombat == nullptr)
        {
            GroupEntersCombat(pGroup);
            gXStatus.uiHostileMonsters = 1;
            if (pGroup->fInCombat == 0 || !InitCombat(true))
                return nullptr;
        }
        gpCombat->fPartySurprised = gpCombat->fMonstersSurprised = 0;
        gpCombat->fOrdersOpen = 1;
        // An attack that wants its target has the view picked at the pointer.
        SetCharAction(kRefreshFighter, ORDER_ATTACK, -1, OrderItem{}, false, false);
        m_session.Steps(4);
        return pGoblin;
    }

    // The pointer walks the drawn view's grid, two frames at each stop, until
    // the monster is hovered, then goes down into its body while it stays
    // hovered (its idle cycle moves the outline at its top).
    bool HoverWithTheMouse(INT32 iMonsterID)
    {
        const ViewportRect view = ViewportTable[gpMGSV->iViewport];
        for (INT32 y = view.iTop + kRefreshGridStep / 2; y < view.iBottom; y += kRefreshGridStep)
            for (INT32 x = view.iLeft + kRefreshGridStep / 2; x < view.iRight;
                 x += kRefreshGridStep)
            {
                e2e::GameScreenMouse(MSG_MOUSEMOVE, x, y);
                m_session.Steps(2);
                if (gpMGSV->iHoverMonster == iMonsterID && IntoTheBody(iMonsterID, x, y))
                    return true;
            }
        return false;
    }
    bool IntoTheBody(INT32 iMonsterID, INT32 x, INT32 y)
    {
        for (INT32 i = 0; i < kRefreshBodySteps; ++i)
        {
            e2e::GameScreenMouse(MSG_MOUSEMOVE, x, y + kRefreshGridStep);
            m_session.Steps(2);
            if (gpMGSV->iHoverMonster != iMonsterID)
                break;
            y += kRefreshGridStep;
        }
        for (INT32 i = 0; i < 2; ++i)
        {
            e2e::GameScreenMouse(MSG_MOUSEMOVE, x, y);
            m_session.Steps(2);
        }
        return gpMGSV->iHoverMonster == iMonsterID;
    }

    GameSession m_session;
    std::unique_ptr<fixtures::ServiceFakes> m_pProps;
    bool m_fLevel = false;
    PartyFormation m_savedFormation{};
    PartyFormation m_savedRequested{};
    ConfigRecord m_savedConfig{};
};

TEST_F(DemoScreenRefresh, AHurtGoblinsNameTipComesBackWithItsNewHealth)
{
    // The player shows the tips at once: the goblin's idle cycle moves its
    // outline under a pointer that rests on it.
    gConfig.uiHelpDelay = 0;
    MonsterInfoEntry* pGoblin = GoblinSeenInAFight();
    ASSERT_NE(pGoblin, nullptr);
    const INT32 iGoblin = static_cast<INT32>(pGoblin->uiMonsterID);
    ASSERT_TRUE(HoverWithTheMouse(iGoblin)) << "the goblin ahead is under the mouse";
    ASSERT_TRUE(StepUntil([] { return GetOverlayNodeCount() == 1; })) << "its name tip shows";

    const UINT32 uiHP = pGoblin->uiHP;
    ASSERT_GT(uiHP, 1u);
    WoundMonster(pGoblin, 1, nullptr, false, false, false, nullptr, false);
    EXPECT_EQ(Copy(pGoblin->uiHP), uiHP - 1);
    EXPECT_EQ(GetOverlayNodeCount(), 0) << "the tip with the old health is gone";
    EXPECT_TRUE(StepUntil([] { return GetOverlayNodeCount() == 1; }))
        << "the hover builds it again";
}

TEST_F(DemoScreenRefresh, AChestWaitingForItsLidKeepsTheScreenBusyUntilItsDialogOpens)
{
    Trigger* pChest = FindTrigger("chest");
    ASSERT_NE(pChest, nullptr);
    pChest->lock.fOpened = 1; // its trap is disarmed already
    gfTriggerUseHandled = false;
    pChest->Fire(-1);
    ASSERT_EQ(pChest->ulFlags & TF_CONTAINER_OPENING, TF_CONTAINER_OPENING)
        << "the treasure waits for the lid";
    EXPECT_EQ(gMGSModes.fChestPending, 1);

    // While the lid lifts, the idle wait starts over every frame: nobody
    // gets bored enough to speak.
    INT32 iFrames = 0;
    while (dynamic_cast<ChestDialog*>(gpMGSModalDialog) == nullptr && iFrames < kRefreshSteps)
    {
        gpMGSV->uiIdleTime = GetClock();
        m_session.Step();
        ++iFrames;
        if (gMGSModes.fChestPending)
        {
            EXPECT_GT(ClockRemaining(gpMGSV->uiIdleTime), 0u) << "frame " << iFrames;
        }
    }
    auto* pDialog = dynamic_cast<ChestDialog*>(gpMGSModalDialog);
    ASSERT_NE(pDialog, nullptr) << "the chest dialog opens";
    EXPECT_GT(iFrames, 1) << "the lid moved first";
    EXPECT_EQ(gMGSModes.fChestPending, 0) << "no longer busy";

    // Done closes the dialog; the treasure stays in the chest.
    m_session.Steps(2);
    const dvButton* pDone = pDialog->GetButton(ChestDialog::DONE);
    ASSERT_NE(pDone, nullptr) << "the dialog is made";
    e2e::DemoFightClick(m_session, pDone->GetX() + 3, pDone->GetY() + 3);
    EXPECT_TRUE(StepUntil([] { return gpMGSModalDialog == nullptr; })) << "the dialog closes";
}
} // namespace
