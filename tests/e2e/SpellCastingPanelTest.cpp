// The spell-casting panel in the running game over the demo level: a
// sorcerer who knows the demo's Flame Dart opens the panel with the magic
// button, picks the fire realm, the spell and a power level by clicks, and
// the dart is cast at a goblin before the party and burns it: in a fight,
// and outside one at a neutral goblin picked by a click in the drawn view.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DemoLevelSteps.h"
#include "GameSession.h"
#include "combat/Combat.h"
#include "combat/CombatActions.h"
#include "combat/CombatSight.h"
#include "combat/SourceTarget.h"
#include "combat/SpellCasts.h"
#include "combat/Targeting.h"
#include "demo/DemoLevel.h"
#include "fixtures/ServiceFakes.h"
#include "game/CharacterRecord.h"
#include "game/Configuration.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "level/Levels.h"
#include "mainscreen/MGSButtons.h"
#include "mainscreen/MGSDialogs.h"
#include "mainscreen/MGSSpellCasting.h"
#include "mainscreen/MGSTextBox.h"
#include "mainscreen/MainGameScreen.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "mainscreen/MGSLayout.h"
#include "render/3dapi.h"
#include "sr/srScene.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "ui/Screens.h"
#include "ui/dialogs/SpellInfoDialog.h"
#include "ui/dialogs/dvButton.h"
#include "world/PartyCamera.h"
#include "world/PartyMovement.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

constexpr INT32 kCastTestCaster = 0;
constexpr UINT32 kCastTestGoblin = 0;
constexpr INT32 kCastTestFlameDart = 4;
constexpr INT32 kCastTestFlameDartCost = 2;
constexpr INT32 kCastTestAcidSpray = 36;
constexpr INT32 kCastTestSorcerer = 4;
constexpr INT32 kCastTestMagicButton = 4;
constexpr INT32 kCastTestFireRealm = 0;
constexpr float kCastTestUnits = 500.0f;
constexpr INT32 kCastTestSteps = 400;
constexpr UINT32 kCastTestFrameMs = 50;
constexpr INT32 kCastTestRestX = 630;
constexpr INT32 kCastTestRestY = 470;
constexpr INT32 kCastTestSightFrames = 80;
// Far enough for the whole goblin to stand in the view.
constexpr float kCastTestAheadMetres = 5.0f;
constexpr INT32 kCastTestCountSteps = 2000;
constexpr INT32 kCastTestPointTries = 6;
constexpr UINT32 kCastTestSeed = 8300;
constexpr UINT32 kCastTestRepeatSpellKey = 'C';
// The grid the pointer walks over the 3D view around a monster, in
// game-screen pixels.
constexpr INT32 kCastTestGridStep = 9;
constexpr INT32 kCastTestSearchReach = 54;
// The OK button of the spell information page, from its corner.
constexpr INT32 kCastTestInfoOkX = 292;
constexpr INT32 kCastTestInfoOkY = 268;

constexpr auto& CastMouse = e2e::GameScreenMouse;

class SpellCastingPanel : public GameTest
{
  protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(m_session.Start(), "");
        ASSERT_NO_FATAL_FAILURE(e2e::EnterDemoLevel(
            m_session,
            [&]
            {
                m_pProps = std::make_unique<fixtures::ServiceFakes>(true);
                Sorcerer(kCastTestCaster, 10);
                gStatus.iSelectedCharacter = kCastTestCaster;
            },
            &m_fLevel, 2));
    }

    void TearDown() override
    {
        m_random.reset();
        if (m_fLevel)
            e2e::LeaveDemoLevel(m_session);
        EXPECT_FALSE(GetSpellPanelView().fOpen) << "leaving the screen closes the panel";
        if (gpCombat != nullptr)
            EndCombat(true);
        gXStatus.fCombatMode = 0;
        gXStatus.uiHostileMonsters = 0;
        m_pProps.reset();
        m_session.Steps(2);
        m_session.Shutdown();
        for (const std::string& call : m_builtButNotBuilt)
            EXPECT_EQ(call.find("SpellCasting"), std::string::npos) << call;
        m_builtButNotBuilt.clear();
        GameTest::TearDown();
    }

    // A sorcerer who knows the demo's Flame Dart, with fire points left.
    static PCRecord& Sorcerer(INT32 iSlot, INT32 iPoints)
    {
        PCRecord& pc = e2e::MakeDemoMember(iSlot);
        pc.uiStamina = pc.uiStaminaMax = 40;
        pc.iProfession = kCastTestSorcerer;
        pc.uiProfessionLevel[kCastTestSorcerer] = 10;
        pc.Skill[24].uiBase = pc.Skill[24].uiCurrent = 100;
        pc.Skill[28].uiBase = pc.Skill[28].uiCurrent = 100;
        pc.iSpellStatus[kCastTestFlameDart] = 1;
        pc.iSPLeft[kCastTestFireRealm] = iPoints;
        pc.iSPMax[kCastTestFireRealm] = 20;
        return pc;
    }

    // A hostile goblin a few metres before the party, seen by it, and combat on.
    MonsterInfoEntry* Goblin()
    {
        const Vector3 ahead = AheadOfTheParty(3.0f);
        MonsterGroupEntry* pGroup = CreateGroup(kCastTestGoblin, 1, ahead, true, false, true);
        if (pGroup == nullptr)
            return nullptr;
        MonsterInfoEntry* pGoblin = GroupMember(pGroup, 0);
        if (pGoblin == nullptr)
            return nullptr;
        pGoblin->uiHP = pGoblin->uiHPMax = 50;
        pGoblin->fActive = 1;
        pGoblin->ubDisposition = DISP_HOSTILE;
        pGoblin->PartySight.fSeesParty = 1;
        pGroup->fActive = 1;
        pGroup->ubDisposition = DISP_HOSTILE;
        pGroup->fInCombat = 1;
        UpdateMonsterSight(pGoblin);
        MonsterEntersCombat(pGoblin);
        // It holds still: with every roll at its lowest it would run from
        // the party before the dart flies.
        MonsterInfoSetMotionless(pGoblin, true);
        gXStatus.uiHostileMonsters = 1;
        gConfig.fCombatPause = 0;
        if (!InitCombat(true))
            return nullptr;
        gpCombat->fOrdersOpen = 1;
        return pGoblin;
    }

    // The party settled on the ground; the point some metres ahead, where it looks.
    Vector3 AheadOfTheParty(float flMetres)
    {
        gfWalkMode = 1;
        gfPartySettled = gfPartyAirborne = gfPartyRunState = gfFirstPartyStep = 0;
        for (INT32 i = 0; i < 300 && !MovementFlag10(); ++i)
            m_session.Step();
        float eye[3] = {};
        GetWorldCameraPosition(GetWorld(), eye);
        const float flHeading = float(GetGDCameraHeadingDegrees()) * 3.14159265f / 180.0f;
        return Vector3{eye[0] + flMetres * kCastTestUnits * std::sin(flHeading), 0,
                       eye[2] + flMetres * kCastTestUnits * std::cos(flHeading)};
    }

    // A neutral goblin of the demo database three metres before the party,
    // outside any fight, after real-time frames
    // in which the party saw it and counted its group. The goblin holds back
    // and stands still: on sight it would start a fight of its own, and its
    // keeping watch turns it about under the pointer.
    MonsterInfoEntry* NeutralGoblinAhead()
    {
        // The goblin's looks and the party's steps come from a known point
        // of the game's random sequence, whatever ran before.
        GameSeedRand(kCastTestSeed);
        const Vector3 at = AheadOfTheParty(kCastTestAheadMetres);
        MonsterGroupEntry* pGroup = CreateGroup(kCastTestGoblin, 1, at, true, false, true);
        MonsterInfoEntry* pGoblin = pGroup != nullptr ? GroupMember(pGroup, 0) : nullptr;
        if (pGoblin == nullptr || pGoblin->p3D == nullptr)
            return nullptr;
        pGoblin->uiHP = pGoblin->uiHPMax = 50;
        pGoblin->fActive = 1;
        pGoblin->ubDisposition = DISP_NEUTRAL;
        pGroup->fActive = 1;
        pGroup->ubDisposition = DISP_NEUTRAL;
        ObjectServices& objects = GetObjectServices();
        objects.Monster3DSetState(pGoblin->p3D, MONSTER_QUERY_NEVER_COMBAT, 1);
        objects.Monster3DSetFrozen(pGoblin->p3D, true);
        m_session.Steps(kCastTestSightFrames);
        // Outside a fight the party counts the groups it sees at a game turn.
        for (INT32 i = 0; i < kCastTestCountSteps && pGroup->fCounted == 0; ++i)
        {
            m_session.Clock().Advance(kCastTestFrameMs);
            m_session.Step();
        }
        return pGroup->fCounted != 0 ? pGoblin : nullptr;
    }

    // The pointer walks a grid around the point of the view where the
    // monster's middle projects, two drawn frames at each stop, and comes
    // back to the hovered point nearest the middle of all it hovered, deep
    // in the body (the idle cycle moves the outline about); false when that
    // point does not hold the monster hovered.
    bool PointAtMonster(MonsterInfoEntry* pMonster, INT32* px, INT32* py)
    {
        ObjectServices& objects = GetObjectServices();
        Vector3 at(0, 0, 0);
        objects.Monster3DGetPosition(pMonster->p3D, &at);
        const float flMiddle = at.y + objects.MonsterEyeHeight(pMonster->p3D) / 2;
        srVector3T<float> onScreen;
        if (!WorldCamera(GetWorld())->project(srVector3T<float>(at.x, flMiddle, at.z), onScreen))
            return false;
        const ViewportRect view = ViewportTable[gpMGSV->iViewport];
        const INT32 cx = view.iLeft + INT32(onScreen.x * float(view.iRight - view.iLeft));
        const INT32 cy = view.iTop + INT32(onScreen.y * float(view.iBottom - view.iTop));
        const INT32 iMonsterID = INT32(pMonster->uiMonsterID);
        std::vector<std::pair<INT32, INT32>> hits;
        for (INT32 dy = -kCastTestSearchReach; dy <= kCastTestSearchReach; dy += kCastTestGridStep)
            for (INT32 dx = -kCastTestSearchReach; dx <= kCastTestSearchReach;
                 dx += kCastTestGridStep)
            {
                const INT32 x = std::clamp(cx + dx, view.iLeft + 1, view.iRight - 2);
                const INT32 y = std::clamp(cy + dy, view.iTop + 1, view.iBottom - 2);
                CastMouse(MSG_MOUSEMOVE, x, y);
                m_session.Steps(2);
                if (gpMGSV->iHoverMonster == iMonsterID)
                    hits.emplace_back(x, y);
            }
        if (hits.empty())
            return false;
        INT64 llX = 0;
        INT64 llY = 0;
        for (const auto& [x, y] : hits)
        {
            llX += x;
            llY += y;
        }
        const INT64 llCount = INT64(hits.size());
        const auto nearest = std::min_element(
            hits.begin(), hits.end(),
            [&](const auto& a, const auto& b)
            {
                const auto dist = [&](const std::pair<INT32, INT32>& h)
                {
                    const INT64 ddx = INT64(h.first) * llCount - llX;
                    const INT64 ddy = INT64(h.second) * llCount - llY;
                    return ddx * ddx + ddy * ddy;
                };
                return dist(a) < dist(b);
            });
        *px = nearest->first;
        *py = nearest->second;
        // Two moves: the first still sees the pick of the point before.
        for (INT32 i = 0; i < 2; ++i)
        {
            CastMouse(MSG_MOUSEMOVE, *px, *py);
            m_session.Steps(2);
        }
        return gpMGSV->iHoverMonster == iMonsterID;
    }

    // Off the 3D view after: in targeting mode the pointer over it picks the
    // target.
    void Click(INT32 x, INT32 y)
    {
        e2e::GameScreenClickAway(m_session, x, y, kCastTestRestX, kCastTestRestY);
    }

    void Click(const ControlRect& r)
    {
        ASSERT_LT(r.x1, r.x2) << "no such control";
        Click((r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2);
    }

    void OpenWithMagicButton()
    {
        const dvButton* pMagic = MGSGroupButton(MGSButtonGroup::MAIN, kCastTestMagicButton);
        ASSERT_NE(pMagic, nullptr);
        MGSRefreshButtons();
        Click(pMagic->GetX() + pMagic->GetWidth() / 2, pMagic->GetY() + pMagic->GetHeight() / 2);
        ASSERT_TRUE(GetSpellPanelView().fOpen) << "the magic button opens the panel";
    }

    // The list line showing a spell, -1 none.
    static INT32 LineOf(INT32 iSpell)
    {
        const SpellPanelView view = GetSpellPanelView();
        for (UINT32 i = 0; i < view.uiSpellsInList; ++i)
            if (view.aiListSpells[i] == iSpell)
                return INT32(i);
        return -1;
    }

    void ClickLine(INT32 iLine) { Click((234 + 396) / 2, SpellListLineY(iLine)); }

    GameSession m_session;
    std::unique_ptr<fixtures::ServiceFakes> m_pProps;
    std::unique_ptr<fixtures::ScriptedRandom> m_random;
    bool m_fLevel = false;
};

TEST_F(SpellCastingPanel, FlameDartChosenByClicksIsCastAtTheGoblinAndBurnsIt)
{
    MonsterInfoEntry* pGoblin = Goblin();
    ASSERT_NE(pGoblin, nullptr);
    // The member aims at the foe the fight offers.
    gConfig.fTargeting = 1;
    OpenWithMagicButton();
    SpellPanelView view = GetSpellPanelView();
    EXPECT_EQ(view.iCaster, kCastTestCaster);
    EXPECT_TRUE(view.afRealmEnabled[kCastTestFireRealm]);
    EXPECT_FALSE(view.afRealmEnabled[1]) << "no points in the water realm";
    EXPECT_TRUE(gMGSModes.fWorldPaused);

    Click(SpellRealmScreenRect(kCastTestFireRealm));
    view = GetSpellPanelView();
    ASSERT_EQ(view.iRealm, kCastTestFireRealm);
    const INT32 iLine = LineOf(kCastTestFlameDart);
    ASSERT_GE(iLine, 0) << "the fire realm lists Flame Dart";
    EXPECT_EQ(view.abAltColor[iLine], 15) << "castable at the goblin";

    ClickLine(iLine);
    view = GetSpellPanelView();
    ASSERT_EQ(view.uiSpellToCast, UINT32(kCastTestFlameDart));
    EXPECT_EQ(view.uiPowerLevels, UINT32(10 / kCastTestFlameDartCost)) << "ten points at cost 2";
    for (INT32 i = 0; i < 7; ++i)
        EXPECT_EQ(view.afPowerEnabled[i], i < 5) << "power " << i + 1;

    Click(SpellPowerScreenRect(1));
    for (INT32 i = 0; i < kCastTestSteps && GetSpellPanelView().fOpen; ++i)
        m_session.Step();
    EXPECT_FALSE(GetSpellPanelView().fOpen)
        << "with a target the spell is queued and the panel closes";
    EXPECT_FALSE(gXStatus.fSpellCastMode);
    CharOrder order;
    ASSERT_TRUE(GetCharQueuedAction(kCastTestCaster, ORDER_KIND_QUEUED, &order));
    EXPECT_EQ(order.iCode, ORDER_SPELL);
    EXPECT_EQ(order.iValue, kCastTestFlameDart);
    EXPECT_EQ(order.item.iWord, 2) << "power 2";

    // The combat control starts the round, and the dart flies.
    m_random = std::make_unique<fixtures::ScriptedRandom>(std::vector<INT32>{0});
    m_session.Steps(2);
    dvButton* pControl = MGSGroupButton(MGSButtonGroup::COMBAT_CONTROL, 0);
    ASSERT_NE(pControl, nullptr);
    Click(pControl->GetX() + pControl->GetWidth() / 2,
          pControl->GetY() + pControl->GetHeight() / 2);
    for (INT32 i = 0; i < kCastTestSteps && pGoblin->uiHP == 50; ++i)
    {
        m_session.Clock().Advance(kCastTestFrameMs);
        m_session.Step();
    }
    SpellCastingDone();
    EXPECT_EQ(INT32(gStatus.Char[kCastTestCaster].iSPLeft[kCastTestFireRealm]),
              10 - 2 * kCastTestFlameDartCost)
        << "two levels paid";
    EXPECT_LT(UINT32(pGoblin->uiHP), 50u) << "the dart burned the goblin";

    // Once the next round takes orders, the repeat-spell key queues the
    // dart again at its power and its target.
    for (INT32 i = 0; i < kCastTestSteps && (gpCombat == nullptr || !gpCombat->fOrdersOpen); ++i)
    {
        m_session.Clock().Advance(kCastTestFrameMs);
        m_session.Step();
    }
    ASSERT_NE(gpCombat, nullptr);
    ASSERT_TRUE(gpCombat->fOrdersOpen);
    SetCharAction(kCastTestCaster, ORDER_ATTACK, -1, OrderItem{}, false, false);
    KeyboardHookProc(0, VK_CODE_SHIFT, 0);
    QueueInputEvent(KEY_DOWN, kCastTestRepeatSpellKey, MakeEventPosition(320, 240));
    KeyboardHookProc(0, VK_CODE_SHIFT, KEY_FLAG_RELEASED | KEY_FLAG_WAS_DOWN);
    m_session.Steps(2);
    ASSERT_TRUE(GetCharQueuedAction(kCastTestCaster, ORDER_KIND_QUEUED, &order));
    EXPECT_EQ(order.iCode, ORDER_SPELL) << "the last spell again";
    EXPECT_EQ(order.iValue, kCastTestFlameDart);
    EXPECT_EQ(order.item.iWord, 2) << "at its power";
    const Target* pAimed = GetCharActionTarget(kCastTestCaster, ACTION_SLOT_COMBAT);
    ASSERT_NE(pAimed, nullptr);
    EXPECT_EQ(pAimed->iMonsterID, INT32(pGoblin->uiMonsterID)) << "at the goblin";
}

TEST_F(SpellCastingPanel, OutsideAFightFlameDartIsAimedByAClickOnANeutralGoblinInTheView)
{
    MonsterInfoEntry* pGoblin = NeutralGoblinAhead();
    ASSERT_NE(pGoblin, nullptr);
    ASSERT_EQ(gpCombat, nullptr);
    ASSERT_FALSE(gXStatus.fCombatMode);
    // The player aims: no foe is taken for the member by itself.
    gConfig.fTargeting = 0;
    OpenWithMagicButton();
    Click(SpellRealmScreenRect(kCastTestFireRealm));
    const INT32 iLine = LineOf(kCastTestFlameDart);
    ASSERT_GE(iLine, 0);
    EXPECT_EQ(GetSpellPanelView().abAltColor[iLine], 15) << "castable at the neutral goblin";
    ClickLine(iLine);
    ASSERT_EQ(GetSpellPanelView().uiSpellToCast, UINT32(kCastTestFlameDart));
    Click(SpellPowerScreenRect(0));
    m_session.Steps(3);
    ASSERT_TRUE(GetSpellPanelView().fOpen) << "the panel waits for the target";
    EXPECT_EQ(GetSpellPanelView().iPowerIndex, 0) << "power 1";

    INT32 x = 0;
    INT32 y = 0;
    // The goblin looks about; the pointer tries again after a while.
    bool fFound = false;
    for (INT32 i = 0; i < kCastTestPointTries && !fFound; ++i)
    {
        fFound = PointAtMonster(pGoblin, &x, &y);
        if (!fFound)
            m_session.Steps(kCastTestSightFrames);
    }
    ASSERT_TRUE(fFound) << "the pointer found the goblin in the view";
    m_random = std::make_unique<fixtures::ScriptedRandom>(std::vector<INT32>{0});
    CastMouse(MSG_LBUTTONDOWN, x, y);
    CastMouse(MSG_LBUTTONUP, x, y);
    m_session.Step();
    for (INT32 i = 0; i < kCastTestSteps && GetSpellPanelView().fOpen; ++i)
        m_session.Step();
    EXPECT_FALSE(GetSpellPanelView().fOpen) << "the click gave the target and the cast began";
    CastMouse(MSG_MOUSEMOVE, kCastTestRestX, kCastTestRestY);
    for (INT32 i = 0; i < kCastTestSteps && pGoblin->uiHP == 50; ++i)
    {
        m_session.Clock().Advance(kCastTestFrameMs);
        m_session.Step();
    }
    SpellCastingDone();
    EXPECT_EQ(INT32(gStatus.Char[kCastTestCaster].iSPLeft[kCastTestFireRealm]),
              10 - kCastTestFlameDartCost)
        << "one level paid";
    EXPECT_LT(UINT32(pGoblin->uiHP), 50u) << "the dart burned the goblin";
}

TEST_F(SpellCastingPanel, CastableSpellsComeFirstAnUnaffordableOneIsGreyAndCloseShutsThePanel)
{
    PCRecord& pc = gStatus.Char[kCastTestCaster];
    pc.iSpellStatus[kCastTestAcidSpray] = 1;
    pc.iSPLeft[kCastTestFireRealm] = kCastTestFlameDartCost;
    OpenWithMagicButton();
    Click(SpellRealmScreenRect(kCastTestFireRealm));
    const SpellPanelView view = GetSpellPanelView();
    ASSERT_EQ(view.uiSpellsInList, 2u);
    EXPECT_EQ(view.aiListSpells[0], kCastTestFlameDart) << "the castable spell first";
    EXPECT_EQ(view.abAltColor[0], 15);
    EXPECT_EQ(view.aiListSpells[1], kCastTestAcidSpray) << "then the one the points do not pay";
    EXPECT_EQ(view.abAltColor[1], 0);
    Click(SpellCloseScreenRect());
    EXPECT_FALSE(GetSpellPanelView().fOpen);
    EXPECT_FALSE(gXStatus.fSpellCastMode);
    EXPECT_FALSE(gMGSModes.fWorldPaused);
    EXPECT_EQ(MGSTextBoxCurrentBuffer(), 0) << "the message box is back";
}

TEST_F(SpellCastingPanel, ARightClickOnAListLineShowsThatSpellsInformation)
{
    OpenWithMagicButton();
    Click(SpellRealmScreenRect(kCastTestFireRealm));
    const INT32 iLine = LineOf(kCastTestFlameDart);
    ASSERT_GE(iLine, 0);
    const UINT32 uiChosen = GetSpellPanelView().uiSpellToCast;
    const INT32 x = (234 + 396) / 2;
    const INT32 y = SpellListLineY(iLine);
    CastMouse(MSG_MOUSEMOVE, x, y);
    m_session.Step();
    CastMouse(MSG_RBUTTONDOWN, x, y);
    m_session.Step();
    CastMouse(MSG_RBUTTONUP, x, y);
    m_session.Step();
    ASSERT_TRUE(MGSHasModalDialog()) << "the spell's page opens over the screen";
    const auto* pInfo = dynamic_cast<const SpellInfoDialog*>(gpMGSModalDialog);
    ASSERT_NE(pInfo, nullptr);
    EXPECT_EQ(GetSpellPanelView().uiSpellToCast, uiChosen) << "a right click chooses nothing";
    EXPECT_TRUE(GetSpellPanelView().fOpen);
    // Its OK button closes it and gives the panel back.
    Click(SPELL_INFO_X + kCastTestInfoOkX, SPELL_INFO_Y + kCastTestInfoOkY);
    m_session.Steps(2);
    EXPECT_FALSE(MGSHasModalDialog());
    EXPECT_TRUE(GetSpellPanelView().fOpen);
}

TEST(SpellPanelLevels, AreThePointsOverTheCostClampedToSevenAndAFreeSpellHasAll)
{
    struct LevelCase
    {
        INT32 iPoints;
        INT32 iCost;
        UINT32 uiLevels;
    };
    const LevelCase CASES[] = {{14, 4, 3}, {30, 2, 7}, {3, 4, 0}, {0, 0, 7}, {9, 0, 7}, {-1, 2, 0}};
    for (const LevelCase& c : CASES)
        EXPECT_EQ(SpellPanelPowerLevels(c.iPoints, c.iCost), c.uiLevels)
            << c.iPoints << " points, cost " << c.iCost;
}
} // namespace
