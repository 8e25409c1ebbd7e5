// A fight won on the demo level in the running game (the shipped wiring, the
// main game screen stepping the rounds): the goblin's experience gives a
// member the level-up button, which opens the level-up on the character
// screen.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "DemoFightSteps.h"
#include "DemoLevelSteps.h"
#include "GameSession.h"
#include "combat/Attacks.h"
#include "combat/Combat.h"
#include "combat/CombatActions.h"
#include "combat/CombatRanges.h"
#include "combat/CombatSight.h"
#include "combat/SourceTarget.h"
#include "combat/Targeting.h"
#include "demo/DemoLevel.h"
#include "fixtures/ServiceFakes.h"
#include "game/CharGeneration.h"
#include "game/CharacterRecord.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/PCItem.h"
#include "level/Levels.h"
#include "mainscreen/MGSLevelUp.h"
#include "mainscreen/MainGameScreen.h"
#include "platform/Input.h"
#include "render/3dapi.h"
#include "screens/CharGenScreen.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "ui/Screens.h"
#include "world/PartyMovement.h"

namespace
{
using e2e::Copy;
using e2e::GameSession;
using e2e::GameTest;

constexpr INT32 kFightFighter = 0;
constexpr INT32 kFightSecond = 1;

class DemoFightOutcomes : public GameTest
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
        // A game under way: the character screen changes its members in
        // place.
        gStatus.fGameStarted = 1;
        e2e::MakeDemoFighter(kFightFighter, u"Bram");
        e2e::MakeDemoFighter(kFightSecond, u"Wynn");
        gStatus.iSelectedCharacter = kFightFighter;
        ASSERT_TRUE(LoadLevel(DEMO_LEVEL_INDEX, 1, false));
        m_fLevel = true;
        SetPendingScreen(MAIN_GAME_SCREEN);
        ASSERT_TRUE(StepUntil(MAIN_GAME_SCREEN));
        m_session.Steps(2);
    }

    void TearDown() override
    {
        PrintDebugOnFailure();
        if (gpCombat != nullptr)
            EndCombat(true);
        gXStatus.fCombatMode = 0;
        gXStatus.uiHostileMonsters = 0;
        if (m_fLevel)
            e2e::LeaveDemoLevel(m_session);
        m_pProps.reset();
        m_session.Steps(2);
        m_session.Shutdown();
        // The started game's flag, the formation and the combat settings
        // outlive the session in this process.
        gStatus.fGameStarted = 0;
        gStatus.Formation = m_savedFormation;
        gXStatus.RequestedFormation = m_savedRequested;
        gConfig = m_savedConfig;
        // The fight reaches panels and rules of later work (portraits'
        // conversation calls, story events): their not-built answers are
        // expected here.
        m_builtButNotBuilt.clear();
        GameTest::TearDown();
    }

    bool StepUntil(INT32 iScreen)
    {
        for (INT32 i = 0; i < 300; ++i)
        {
            if (gCurrentScreen.iScreenId == iScreen && !ScreenChangePending())
                return true;
            m_session.Step();
        }
        return false;
    }

    void Click(INT32 x, INT32 y) { e2e::DemoFightClick(m_session, x, y); }

    GameSession m_session;
    std::unique_ptr<fixtures::ServiceFakes> m_pProps;
    bool m_fLevel = false;
    PartyFormation m_savedFormation{};
    PartyFormation m_savedRequested{};
    ConfigRecord m_savedConfig{};
};

TEST_F(DemoFightOutcomes, AGoblinKilledGivesExperienceAndTheLevelUpButtonOpensTheLevelUp)
{
    PCRecord& pc = gStatus.Char[kFightFighter];
    const UINT32 uiLevel = pc.uiExpLevel;
    const UINT32 uiExperience = pc.uiExperience;
    ASSERT_GT(Copy(pc.uiExpGoal), uiExperience) << "not yet ready for the next level";
    EXPECT_FALSE(MGSLevelUpButtonShown(kFightFighter));
    ASSERT_EQ(+pc.Hand[0].fCanAttack, 1) << "the long sword attacks";

    MonsterInfoEntry* pGoblin =
        e2e::StartDemoGoblinFight(m_session, {kFightFighter, kFightSecond}, 0.5f, 0.0f);
    ASSERT_NE(pGoblin, nullptr);
    ASSERT_LE(GetObjectServices().Monster3DDistanceToParty(pGoblin->p3D),
              CalcRangeDistance(RANGE_MELEE))
        << "the goblin stands within a sword's reach";
    pGoblin->uiHP = 1; // the first blow that lands kills it
    // Both members swing at the goblin, round after round.
    const auto orders = [pGoblin] { e2e::OrderDemoAttack({kFightFighter, kFightSecond}, pGoblin); };
    orders();
    ASSERT_TRUE(e2e::StepDemoFightToEnd(m_session, orders, pGoblin, MONSTER_ACTION_DEFEND))
        << "the fight does not end";

    // Both members share the goblin's experience and the fighter has its
    // next level's worth.
    EXPECT_GT(Copy(pc.uiExperience), uiExperience);
    EXPECT_EQ(Copy(gStatus.Char[kFightSecond].uiExperience), Copy(pc.uiExperience))
        << "an even share each";
    EXPECT_GE(Copy(pc.uiExperience), Copy(pc.uiExpGoal));
    EXPECT_EQ(Copy(pc.uiExpLevel), uiLevel) << "the level waits for the level-up screen";
    m_session.Steps(3);
    ASSERT_TRUE(MGSLevelUpButtonShown(kFightFighter));

    // Its click opens the character screen in its level-up mode.
    Click(e2e::kDemoFightLevelUpLeftX, e2e::kDemoFightLevelUpY);
    ASSERT_TRUE(StepUntil(CHARACTER_GENERATION_SCREEN));
    EXPECT_EQ(CGSMode(), CGS_MODE_DEVELOP);
    EXPECT_EQ(Copy(CGSWorkingCopy()->uiExpLevel), uiLevel + 1);
    ChargenState* pState = CGSCreationState();
    ASSERT_NE(pState, nullptr);
    EXPECT_GT(pState->iAttrPoints, 0) << "a level brings attribute points";

    // The player spends the points page by page and finishes.
    e2e::SpendDemoLevelUpPoints(m_session, INT32(ATTR_COUNT), true);
    ASSERT_TRUE(CGSNextEnabled());
    Click(e2e::kDemoFightNextX, e2e::kDemoFightNextY);
    if (CGSCurrentPage() == CGS_PAGE_SPELLS)
        Click(e2e::kDemoFightNextX, e2e::kDemoFightNextY);
    ASSERT_EQ(CGSCurrentPage(), CGS_PAGE_SKILLS);
    e2e::SpendDemoLevelUpPoints(m_session, INT32(SKILL_COUNT), false);
    EXPECT_EQ(Copy(pc.uiExpLevel), uiLevel) << "nothing stored before Finish";
    Click(e2e::kDemoFightNextX, e2e::kDemoFightNextY);
    m_session.Steps(3);
    EXPECT_EQ(Copy(pc.uiExpLevel), uiLevel + 1) << "the level is the member's now";
    EXPECT_TRUE(StepUntil(MAIN_GAME_SCREEN)) << "the level-up returns to the game";
}
} // namespace
