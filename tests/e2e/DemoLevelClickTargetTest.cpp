// Aiming by mouse in the running game over the demo level: a hostile goblin
// stands before the party in a fight, the frames are drawn on the real device
// with picking at the pointer, and the pointer is walked over the 3D view a
// frame at a stop. Over the goblin the view holds it hovered, whichever frame
// of its cycle was drawn, and tints it as a target in reach; a click there
// leaves the selected member's attack aimed at it. A member who breathed
// last breathes again by the repeat-last-action key.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DemoLevelSteps.h"
#include "GameSession.h"
#include "combat/Combat.h"
#include "combat/CombatActions.h"
#include "combat/SourceTarget.h"
#include "combat/SpellBooks.h"
#include "combat/SpellCasts.h"
#include "combat/Targeting.h"
#include "demo/DemoLevel.h"
#include "game/CharacterRecord.h"
#include "game/Configuration.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/PCItem.h"
#include "level/Levels.h"
#include "mainscreen/MGSLayout.h"
#include "mainscreen/MainGameScreen.h"
#include "platform/Input.h"
#include "render/3dapi.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "ui/RegionManager.h"
#include "ui/Screens.h"
#include "world/PartyCamera.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

constexpr float kClickUnits = 500.0f; // a metre
constexpr float kClickHeadingPlusX = 1.5707964f;
constexpr INT32 kClickFighter = 0;
constexpr INT32 kClickSightFrames = 80;
constexpr float kClickAheadMetres = 1.0f;
// The grid the pointer walks over the 3D view, in game-screen pixels.
constexpr INT32 kGridStep = 16;
// How far the pointer goes down into a found monster, in grid steps.
constexpr INT32 kClickBodySteps = 3;

constexpr auto& ClickMouse = e2e::GameScreenMouse;

class DemoLevelClickTarget : public GameTest
{
  protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(m_session.Start(), "");
        ASSERT_NO_FATAL_FAILURE(e2e::EnterDemoLevel(m_session, Swordsman, &m_fLevel));
    }

    void TearDown() override
    {
        e2e::EndDemoLevelFight();
        if (m_fLevel)
            e2e::LeaveDemoLevel(m_session);
        m_session.Steps(2);
        m_session.Shutdown();
        // The fight reaches parts of later work; the pick's and the hover's
        // own answers never report not built.
        for (const std::string& call : m_builtButNotBuilt)
            EXPECT_TRUE(call.find("UnderMouse") == std::string::npos &&
                        call.find("Hover") == std::string::npos)
                << call;
        m_builtButNotBuilt.clear();
        GameTest::TearDown();
    }

    static void Swordsman()
    {
        e2e::MakeDemoSwordsman(kClickFighter);
        gStatus.iSelectedCharacter = kClickFighter;
    }

    // The party in the hall looking east and a hostile goblin of the demo
    // database a metre before it, in a fight whose orders are open, with the
    // member's attack ordered.
    bool GoblinInAFight()
    {
        CameraPlacement placement;
        placement.position[0] = 6 * kClickUnits;
        placement.position[1] = 2 * kClickUnits;
        placement.position[2] = 1.5f * kClickUnits;
        placement.heading[0] = kClickHeadingPlusX;
        SetCameraView(GetWorld(), nullptr, &placement);
        m_session.Steps(6);
        const Vector3 at{(6 + kClickAheadMetres) * kClickUnits, 0, 1.5f * kClickUnits};
        m_pGoblin = e2e::MakeDemoGoblin(at, DISP_HOSTILE, &m_pGroup);
        if (m_pGoblin == nullptr || !e2e::PutMemberBeforeMonster(m_pGoblin, kClickFighter))
            return false;
        gConfig.fCombatPause = 0;
        gConfig.uiCombatDelay = 100;
        // Real-time frames first: the party's sight of the goblin is taken
        // before the fight starts, as in play, so that the fight counts its
        // group. The goblin holds back meanwhile (it would start the fight
        // itself on sight); the test then brings its group in.
        ObjectServices& objects = GetObjectServices();
        objects.Monster3DSetState(m_pGoblin->p3D, MONSTER_QUERY_NEVER_COMBAT, 1);
        m_session.Steps(kClickSightFrames);
        objects.Monster3DSetState(m_pGoblin->p3D, MONSTER_QUERY_NEVER_COMBAT, 0);
        if (gpCombat == nullptr)
        {
            GroupEntersCombat(m_pGroup);
            if (m_pGroup->fInCombat == 0 || m_pGoblin->pCombat == nullptr)
                return false;
            gXStatus.uiHostileMonsters = 1;
            if (!InitCombat(true))
                return false;
        }
        SetCharAction(kClickFighter, ORDER_ATTACK, -1, OrderItem{}, false, false);
        m_session.Steps(4);
        return true;
    }

    // The pointer walks the view's grid, two drawn frames at each stop; the
    // first point where the view holds the monster hovered, or false.
    static ViewportRect View() { return ViewportTable[gpMGSV->iViewport]; }

    bool FindHovered(INT32 iMonsterID, INT32* px, INT32* py)
    {
        const ViewportRect view = View();
        for (INT32 y = view.iTop + kGridStep / 2; y < view.iBottom; y += kGridStep)
            for (INT32 x = view.iLeft + kGridStep / 2; x < view.iRight; x += kGridStep)
            {
                ClickMouse(MSG_MOUSEMOVE, x, y);
                m_session.Steps(2);
                if (gpMGSV != nullptr && gpMGSV->iHoverMonster == iMonsterID)
                {
                    *px = x;
                    *py = y;
                    IntoTheBody(iMonsterID, px, py);
                    return true;
                }
            }
        return false;
    }

    // The walk finds the monster's top first, where its idle cycle moves the
    // outline under the pointer; the point goes down into its body while the
    // monster stays hovered there.
    void IntoTheBody(INT32 iMonsterID, INT32* px, INT32* py)
    {
        for (INT32 i = 1; i <= kClickBodySteps; ++i)
        {
            const INT32 y = *py + kGridStep;
            ClickMouse(MSG_MOUSEMOVE, *px, y);
            m_session.Steps(2);
            if (gpMGSV->iHoverMonster != iMonsterID)
                break;
            *py = y;
        }
        // Back on the last point: the first move's test still sees the pick
        // of the point before, the second the pick of this one.
        for (INT32 i = 0; i < 2; ++i)
        {
            ClickMouse(MSG_MOUSEMOVE, *px, *py);
            m_session.Steps(2);
        }
    }

    GameSession m_session;
    bool m_fLevel = false;
    MonsterGroupEntry* m_pGroup = nullptr;
    MonsterInfoEntry* m_pGoblin = nullptr;
};

TEST_F(DemoLevelClickTarget, AClickOnAGoblinInTheDrawnViewAimsTheAttackAtIt)
{
    ASSERT_TRUE(GoblinInAFight());
    ASSERT_NE(gpCombat, nullptr);
    ASSERT_TRUE(gpCombat->fOrdersOpen);
    const INT32 iGoblin = INT32(m_pGoblin->uiMonsterID);
    INT32 x = 0;
    INT32 y = 0;
    ASSERT_TRUE(FindHovered(iGoblin, &x, &y)) << "the pointer found the goblin in the view";
    EXPECT_EQ(gpMGSV->fHoverTargetValid, 1) << "tinted as a target in reach";

    // The press and the release reach the view in one frame, on the goblin.
    ClickMouse(MSG_LBUTTONDOWN, x, y);
    ClickMouse(MSG_LBUTTONUP, x, y);
    m_session.Step();
    const Target* pAimed = GetCharActionTarget(kClickFighter, ACTION_SLOT_CURRENT);
    ASSERT_NE(pAimed, nullptr);
    EXPECT_EQ(pAimed->iType, TARGET_TYPE_MONSTER);
    EXPECT_EQ(pAimed->iMonsterID, iGoblin) << "the click aimed the attack at the goblin";

    // Off the goblin, in the view's corner, nothing is hovered.
    ClickMouse(MSG_MOUSEMOVE, View().iLeft + 2, View().iTop + 2);
    m_session.Steps(3);
    EXPECT_EQ(gpMGSV->iHoverMonster, -1);

    // A right click on the member's action icon asks for the attack's target
    // again: the monster targeting mode; not while its action is under way.
    constexpr INT32 kClickMonsterMode = 2;
    const auto rightClickIcon = []
    {
        ScreenRegion* pIcon = GetRegion(REGION_FIRST_ACTION_ICON + UINT32(kClickFighter));
        for (UINT16 usType : {RIGHT_BUTTON_DOWN, RIGHT_BUTTON_UP})
        {
            InputEvent event{};
            event.usType = usType;
            pIcon->callback(&event, pIcon);
        }
    };
    ASSERT_NE(GetRegion(REGION_FIRST_ACTION_ICON + UINT32(kClickFighter))->callback, nullptr);
    SetTargetingMode(TARGETING_NONE);
    gpCombat->Char[kClickFighter].fActed = 1;
    rightClickIcon();
    EXPECT_EQ(GetTargetingMode(), TARGETING_NONE) << "its action is under way";
    gpCombat->Char[kClickFighter].fActed = 0;
    rightClickIcon();
    EXPECT_EQ(GetTargetingMode(), kClickMonsterMode);
    EXPECT_EQ(e2e::Copy(gStatus.iSelectedCharacter), kClickFighter);
    SetTargetingMode(TARGETING_NONE);
}
TEST_F(DemoLevelClickTarget, TheRepeatKeyHasAMemberWhoBreathedLastBreatheAgain)
{
    // A member of the breathing race, fresh, whose last action was a breath.
    constexpr INT32 kClickBreathingRace = 7;
    constexpr UINT8 kClickLastBreath = 2;
    constexpr UINT32 kClickRepeatLastKey = 96; // NUM_0
    PCRecord& pc = gStatus.Char[kClickFighter];
    pc.iRace = kClickBreathingRace;
    ASSERT_TRUE(GoblinInAFight());
    ASSERT_TRUE(gpCombat->fOrdersOpen);
    PartyXChar(kClickFighter)->ubCombatActionKind = kClickLastBreath;
    ASSERT_TRUE(CanCharReBreathe(kClickFighter));
    QueueInputEvent(KEY_DOWN, kClickRepeatLastKey, MakeEventPosition(320, 240));
    m_session.Steps(2);
    CharOrder order;
    ASSERT_TRUE(GetCharQueuedAction(kClickFighter, ORDER_KIND_QUEUED, &order));
    EXPECT_EQ(order.iCode, ORDER_BREATH) << "the breath is queued again";
}
} // namespace
