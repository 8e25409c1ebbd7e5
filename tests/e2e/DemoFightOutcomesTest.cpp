// A fight won on the demo level in the running game (the shipped wiring, the
// main game screen stepping the rounds): the goblin's experience gives a
// member the level-up button, which opens the level-up on the character
// screen; a spell chosen in the spell-casting panel after that level-up is
// cast at the member whose portrait is clicked.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "DemoFightSteps.h"
#include "DemoLevelSteps.h"
#include "GameSession.h"
#include "WindowKeys.h"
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
#include "game/ConditionsEnchantments.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/HealthStaminaMana.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/PCItem.h"
#include "level/Levels.h"
#include "mainscreen/MGSButtons.h"
#include "mainscreen/MGSLayout.h"
#include "mainscreen/MGSLevelUp.h"
#include "mainscreen/MGSSpellCasting.h"
#include "mainscreen/MGSTextBox.h"
#include "mainscreen/MainGameScreen.h"
#include "platform/Input.h"
#include "render/3dapi.h"
#include "screens/CharGenScreen.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "ui/Screens.h"
#include "ui/dialogs/dvButton.h"
#include "world/PartyMovement.h"

namespace
{
using e2e::Copy;
using e2e::GameSession;
using e2e::GameTest;

constexpr INT32 kFightFighter = 0;
constexpr INT32 kFightSecond = 1;
// A sorcerer who knows Mend Wounds (spell 6 of realm 3, two points a level)
// with the skills it asks for.
constexpr INT32 kFightMender = kFightFighter;
constexpr INT32 kFightSorcerer = 4;
constexpr INT32 kFightMendWounds = 6;
constexpr INT32 kFightMendRealm = 3;
constexpr INT32 kFightMendPoints = 10;
constexpr INT32 kFightCastSkills[] = {24, 28};
constexpr INT32 kFightMagicButton = 4;
// The middle of the spell panel's list, across.
constexpr INT32 kFightSpellListX = (234 + 396) / 2;
// The first portrait (top left) and a place off the 3D view for the pointer.
constexpr INT32 kFightFirstPortraitX = 64, kFightFirstPortraitY = 58;
constexpr INT32 kFightRestX = 630, kFightRestY = 470;
constexpr INT32 kFightCastSteps = 400;
constexpr UINT32 kFightCastStepMs = 190;

constexpr auto& FightPushKey = e2e::PushWindowKey;

// A key of the demo's key file, pressed and let go on the main game screen.
void FightPressKey(GameSession& session, SDL_Scancode scancode)
{
    FightPushKey(SDL_KEYDOWN, scancode);
    session.Step();
    FightPushKey(SDL_KEYUP, scancode);
    session.Step();
}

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
        // The started game's flag, the species the fights made known, the
        // formation and the combat settings outlive the session in this
        // process.
        gStatus.fGameStarted = 0;
        std::memset(gStatus.iSpeciesKilled, 0, sizeof(gStatus.iSpeciesKilled));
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
    // A click whose pointer then leaves the 3D view: in targeting mode the
    // pointer over the view picks the target.
    void PanelClick(INT32 x, INT32 y)
    {
        e2e::DemoFightClick(m_session, x, y);
        e2e::GameScreenMouse(MSG_MOUSEMOVE, kFightRestX, kFightRestY);
        m_session.Step();
    }
    void PanelClick(const ControlRect& r)
    {
        ASSERT_LT(r.x1, r.x2) << "no such control";
        PanelClick((r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2);
    }

    // The level-up of the member whose button is at x, gone through page by
    // page back to the main screen.
    void TakeLevelUp(INT32 iSlot, INT32 iButtonX)
    {
        const UINT32 uiLevel = gStatus.Char[iSlot].uiExpLevel;
        Click(iButtonX, e2e::kDemoFightLevelUpY);
        ASSERT_TRUE(StepUntil(CHARACTER_GENERATION_SCREEN));
        ASSERT_EQ(CGSMode(), CGS_MODE_DEVELOP);
        e2e::SpendDemoLevelUpPoints(m_session, INT32(ATTR_COUNT), true);
        ASSERT_TRUE(CGSNextEnabled());
        Click(e2e::kDemoFightNextX, e2e::kDemoFightNextY);
        if (CGSCurrentPage() == CGS_PAGE_SPELLS)
            Click(e2e::kDemoFightNextX, e2e::kDemoFightNextY);
        ASSERT_EQ(CGSCurrentPage(), CGS_PAGE_SKILLS);
        e2e::SpendDemoLevelUpPoints(m_session, INT32(SKILL_COUNT), false);
        Click(e2e::kDemoFightNextX, e2e::kDemoFightNextY);
        ASSERT_TRUE(StepUntil(MAIN_GAME_SCREEN));
        ASSERT_EQ(Copy(gStatus.Char[iSlot].uiExpLevel), uiLevel + 1);
        m_session.Steps(3);
    }

    // The member in the slot becomes a sorcerer who knows Mend Wounds, far
    // from her next level.
    static void MakeMender(INT32 iSlot)
    {
        PCRecord& pc = gStatus.Char[iSlot];
        pc.iProfession = kFightSorcerer;
        pc.uiProfessionLevel[kFightSorcerer] = 10;
        for (INT32 iSkill : kFightCastSkills)
            pc.Skill[iSkill].uiBase = pc.Skill[iSkill].uiCurrent = 100;
        pc.iSpellStatus[kFightMendWounds] = 1;
        pc.iSPLeft[kFightMendRealm] = pc.iSPMax[kFightMendRealm] = kFightMendPoints;
        pc.uiExperience = 0;
    }

    // Mend Wounds chosen in the spell panel by clicks: the magic button, the
    // realm, the spell and the first power level; then the portrait click.
    void CastMendWoundsAt(INT32 x, INT32 y)
    {
        const dvButton* pMagic = MGSGroupButton(MGSButtonGroup::MAIN, kFightMagicButton);
        ASSERT_NE(pMagic, nullptr);
        MGSRefreshButtons();
        PanelClick(pMagic->GetX() + pMagic->GetWidth() / 2,
                   pMagic->GetY() + pMagic->GetHeight() / 2);
        ASSERT_TRUE(GetSpellPanelView().fOpen) << "the magic button opens the panel";
        PanelClick(SpellRealmScreenRect(kFightMendRealm));
        const SpellPanelView view = GetSpellPanelView();
        ASSERT_EQ(view.iRealm, kFightMendRealm);
        INT32 iLine = -1;
        for (UINT32 i = 0; i < view.uiSpellsInList && iLine < 0; ++i)
            if (view.aiListSpells[i] == kFightMendWounds)
                iLine = INT32(i);
        ASSERT_GE(iLine, 0) << "the realm lists Mend Wounds";
        PanelClick(kFightSpellListX, SpellListLineY(iLine));
        ASSERT_EQ(GetSpellPanelView().uiSpellToCast, UINT32(kFightMendWounds));
        // A quick player: the power and the target clicked within a double
        // click's time of each other, the power's click the first of a pair.
        m_session.Clock().Advance(DOUBLE_CLICK_TIME);
        PanelClick(SpellPowerScreenRect(0));
        ASSERT_TRUE(GetSpellPanelView().fOpen) << "the panel waits for the target";
        PanelClick(x, y);
    }

    // A line of the message box's buffer that messages go to holds the text.
    static bool MessageShown(const std::u16string& text)
    {
        const INT32 iBuffer = MGSTextBoxDefaultBuffer();
        for (UINT32 i = 0; i < MGSTextBoxLinesUsed(iBuffer); ++i)
        {
            const char16_t* wz = MGSTextLine(iBuffer, i).wString;
            if (wz != nullptr && std::u16string(wz).find(text) != std::u16string::npos)
                return true;
        }
        return false;
    }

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

// The end of a fight won on the main game screen: what ended with it is gone,
// the goblins are known, the message box shows the exploration buffer again
// and the automatic save is written.
TEST_F(DemoFightOutcomes, AWonFightEndsItsConditionsAndIsSaved)
{
    constexpr UINT32 kSlowed = 5;
    constexpr UINT32 kSlowedTurns = 30;
    constexpr INT32 kCombatBuffer = 1;
    constexpr INT32 kExplorationBuffer = 0;
    gConfig.fAutoSave = 1;
    MonsterInfoEntry* pGoblin =
        e2e::StartDemoGoblinFight(m_session, {kFightFighter, kFightSecond}, 0.5f, 0.0f);
    ASSERT_NE(pGoblin, nullptr);
    const UINT32 uiSpecies = pGoblin->uiSpecies;
    EXPECT_EQ(MGSTextBoxCurrentBuffer(), kCombatBuffer) << "the fight's messages";
    const std::filesystem::path save = Directory() / "Saves/AutoSave.KGM";
    // The save the fight's start took is not the one looked for.
    std::filesystem::remove(save);
    gStatus.Char[kFightSecond].uiCondition[kSlowed] = kSlowedTurns;
    RecalcWorstCondition(kFightSecond);
    pGoblin->uiHP = 1;
    const auto orders = [pGoblin] { e2e::OrderDemoAttack({kFightFighter, kFightSecond}, pGoblin); };
    orders();
    ASSERT_TRUE(e2e::StepDemoFightToEnd(m_session, orders, pGoblin, MONSTER_ACTION_DEFEND))
        << "the fight does not end";
    m_session.Steps(2);

    EXPECT_EQ(UINT32(gStatus.Char[kFightSecond].uiCondition[kSlowed]), 0u);
    EXPECT_EQ(INT32(gStatus.iSpeciesKilled[uiSpecies]), SPECIES_KILLED_AND_AWARDED)
        << "the info dialog shows a goblin's experience now";
    EXPECT_EQ(MGSTextBoxCurrentBuffer(), kExplorationBuffer);
    EXPECT_TRUE(std::filesystem::exists(save)) << "the save taken after the fight";
}

TEST_F(DemoFightOutcomes, AMemberKilledInTheFightFallsAndTheFighterFinishesIt)
{
    MonsterInfoEntry* pGoblin =
        e2e::StartDemoGoblinFight(m_session, {kFightFighter, kFightSecond}, 0.5f, 0.0f);
    ASSERT_NE(pGoblin, nullptr);
    // Between rounds the weapons stay as they are (the demo has no text 502).
    e2e::OrderDemoAttack({kFightFighter, kFightSecond}, pGoblin);
    SwapCharWeaponSetsCommand(kFightSecond, false);
    EXPECT_TRUE(MessageShown(u"Wait for the round to begin.")) << "the swap is refused between rounds";

    // In the first round the second member is cut down before it acts.
    StartCombatRound();
    ASSERT_NE(gpCombat, nullptr);
    const INT32 iSecondPhase = INT32(gpCombat->Char[kFightSecond].uiPhase);
    gStatus.Char[kFightSecond].uiHP = 1;
    WoundCharacter(kFightSecond, 50, false, true, false, nullptr, false);
    ASSERT_EQ(Copy(gStatus.Char[kFightSecond].uiWorstCondition), COND_DEAD);
    ASSERT_EQ(gpCombat->uiFallenChars, 1u) << "the round counts its fallen";
    EXPECT_EQ(gpCombat->aiFallenChars[0], kFightSecond);
    EXPECT_EQ(+gpCombat->Char[kFightSecond].fActed, 1) << "it is done for the round";
    EXPECT_GT(iSecondPhase, 0);

    // The fighter's blow ends the fight; the fallen member gets no share.
    pGoblin->uiHP = 1;
    const UINT32 uiFallenExperience = gStatus.Char[kFightSecond].uiExperience;
    const auto orders = [pGoblin] { e2e::OrderDemoAttack({kFightFighter}, pGoblin); };
    ASSERT_TRUE(e2e::StepDemoFightToEnd(m_session, orders, pGoblin, MONSTER_ACTION_DEFEND))
        << "the fight does not end";
    EXPECT_EQ(Copy(gStatus.Char[kFightSecond].uiExperience), uiFallenExperience);
    EXPECT_GT(Copy(gStatus.Char[kFightFighter].uiExperience),
              Copy(gStatus.Char[kFightSecond].uiExperience));
}

// The ready-hands key ("H") sets the selected member's hands up from what it
// holds; in the fight the default-target key ("T") aims its attack at the
// goblin before it.
TEST_F(DemoFightOutcomes, TheReadyHandsAndDefaultTargetKeysOnTheDemo)
{
    PCRecord& pc = gStatus.Char[kFightFighter];
    pc.Hand[0].fCanAttack = 0;
    pc.Hand[0].uiHolds = HOLDS_NOTHING;
    FightPressKey(m_session, SDL_SCANCODE_H);
    EXPECT_EQ(+pc.Hand[0].fCanAttack, 1) << "the long sword attacks again";
    EXPECT_EQ(Copy(pc.Hand[0].uiHolds), UINT32(HOLDS_WEAPON));

    MonsterInfoEntry* pGoblin =
        e2e::StartDemoGoblinFight(m_session, {kFightFighter, kFightSecond}, 0.5f, 0.0f);
    ASSERT_NE(pGoblin, nullptr);
    SetCharAction(kFightFighter, ORDER_ATTACK, -1, OrderItem{}, false, false);
    SetCharTarget(kFightFighter, Target{}, ACTION_SLOT_COMBAT);
    FightPressKey(m_session, SDL_SCANCODE_T);
    const Target* pTarget = GetCharActionTarget(kFightFighter, ACTION_SLOT_COMBAT);
    ASSERT_NE(pTarget, nullptr);
    EXPECT_EQ(pTarget->iType, TARGET_TYPE_MONSTER);
    EXPECT_EQ(pTarget->iMonsterID, INT32(pGoblin->uiMonsterID));
}

TEST_F(DemoFightOutcomes, ASpellChosenInThePanelAfterALevelUpIsCastAtTheClickedPortrait)
{
    // The portraits stand in their columns, where a click on one targets it.
    MGSSetLayout(LAYOUT_PORTRAITS, true);
    // The mender in the first slot; the fighter in the second kills the
    // goblin and takes the level.
    MakeMender(kFightMender);
    PCRecord& mender = gStatus.Char[kFightMender];
    MonsterInfoEntry* pGoblin =
        e2e::StartDemoGoblinFight(m_session, {kFightSecond, kFightMender}, 0.5f, 0.0f);
    ASSERT_NE(pGoblin, nullptr);
    pGoblin->uiHP = 1;
    const auto orders = [pGoblin]
    {
        e2e::OrderDemoAttack({kFightSecond}, pGoblin);
        SetCharAction(kFightMender, CHAR_ACTION_DEFEND, -1, OrderItem{}, false, false);
    };
    orders();
    ASSERT_TRUE(e2e::StepDemoFightToEnd(m_session, orders, pGoblin, MONSTER_ACTION_DEFEND))
        << "the fight does not end";
    m_session.Steps(3);
    ASSERT_TRUE(MGSLevelUpButtonShown(kFightSecond));
    TakeLevelUp(kFightSecond, e2e::kDemoFightLevelUpRightX);
    if (HasFatalFailure())
        return;

    // The wounded mender heals herself: her portrait is the target.
    gStatus.iSelectedCharacter = kFightMender;
    ASSERT_GT(Copy(mender.uiHPMax), 1u);
    const UINT32 uiWounded = mender.uiHPMax / 2;
    mender.uiHP = uiWounded;
    CastMendWoundsAt(kFightFirstPortraitX, kFightFirstPortraitY);
    if (HasFatalFailure())
        return;
    for (INT32 i = 0; i < kFightCastSteps && mender.uiHP == uiWounded; ++i)
    {
        m_session.Clock().Advance(kFightCastStepMs);
        m_session.Step();
    }
    EXPECT_GT(Copy(mender.uiHP), uiWounded) << "the spell healed her";
    EXPECT_LT(Copy(mender.iSPLeft[kFightMendRealm]), kFightMendPoints) << "it took its points";
    EXPECT_FALSE(GetSpellPanelView().fOpen);
    EXPECT_EQ(gCurrentScreen.iScreenId, MAIN_GAME_SCREEN) << "no review screen was asked for";
}
} // namespace
