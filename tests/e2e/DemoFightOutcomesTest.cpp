// A fight won on the demo level in the running game (the shipped wiring, the
// main game screen stepping the rounds): the goblin's experience gives a
// member the level-up button, which opens the level-up on the character
// screen.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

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
constexpr UINT32 kFightGoblin = 0;
// Where in the hall the fight takes place (metres).
constexpr float kFightHallX = 5.0f;
constexpr float kFightHallZ = 5.0f;
constexpr INT32 kFightLongSword = 1;
constexpr UINT32 kFightFirstHand = 6;
constexpr float kFightUnits = 500.0f; // a metre
constexpr float kFightHeadingEast = 1.5707964f;
constexpr INT32 kFightEnoughSteps = 3000;
constexpr UINT32 kFightKeyEnter = 13;
constexpr INT32 kFightNextX = 610, kFightNextY = 460;
// The fighter's level-up button on its portrait.
constexpr INT32 kFightLevelUpX = 25 + 9, kFightLevelUpY = 70 + 9;

void FightMouse(UINT32 uiMessage, INT32 x, INT32 y)
{
    ScreenRect screen{0, 0, 640, 480};
    if (InputHost* pHost = GetInputHost())
        screen = pHost->GetGameScreenRect();
    MouseHookProc(0, uiMessage, screen.iLeft + x * (screen.iRight - screen.iLeft) / 640,
                  screen.iTop + y * (screen.iBottom - screen.iTop) / 480);
}

MonsterInfoEntry* gpFightTarget = nullptr;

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
        Fighter(kFightFighter, u"Bram");
        Fighter(kFightSecond, u"Wynn");
        gStatus.iSelectedCharacter = kFightFighter;
        ASSERT_TRUE(LoadLevel(DEMO_LEVEL_INDEX, 1, false));
        m_fLevel = true;
        SetPendingScreen(MAIN_GAME_SCREEN);
        ASSERT_TRUE(StepUntil(MAIN_GAME_SCREEN));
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

    // A first-level fighter made by the creation rules, long sword in hand,
    // one point of experience short of the next level.
    static void Fighter(INT32 iSlot, const std::u16string& name)
    {
        gStatus.XChar[iSlot].fOccupied = 1;
        PCRecord& pc = gStatus.Char[iSlot];
        ChargenState state{};
        ChargenResetCharacter(&pc, &state);
        ChargenSetClass(&pc, &state, 0);
        ChargenSetRace(&pc, &state, 0);
        ChargenSetGender(&pc, &state, GENDER_MALE);
        ChargenAutoAttributes(&pc, &state);
        ChargenAutoSkills(&pc, &state);
        ChargenCommit(&pc, &state, false);
        pc.fInParty = 1;
        std::memcpy(pc.wszName, name.c_str(), (name.size() + 1) * sizeof(char16_t));
        pc.uiExperience = pc.uiExpGoal > 0 ? pc.uiExpGoal - 1 : 0;
        pc.uiHP = pc.uiHPMax = 40;
        pc.uiStamina = pc.uiStaminaMax = 40;
        pc.iInitiative = 89; // acts first whatever the roll
        for (PCItem& item : pc.EquippedItem)
            ClearPCItemRecord(&item);
        PCItem sword;
        ClearPCItemRecord(&sword);
        sword.iItemNo = kFightLongSword;
        sword.ubCount = 1;
        pc.EquippedItem[kFightFirstHand] = sword;
        CalcAttacks(&pc);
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

    void Click(INT32 x, INT32 y, bool fRight = false)
    {
        FightMouse(MSG_MOUSEMOVE, x, y);
        m_session.Step();
        FightMouse(fRight ? MSG_RBUTTONDOWN : MSG_LBUTTONDOWN, x, y);
        m_session.Step();
        FightMouse(fRight ? MSG_RBUTTONUP : MSG_LBUTTONUP, x, y);
        m_session.Steps(2);
    }

    // Spends the pool of the level-up page through the rows' plus buttons:
    // a right click adds five, then single points fill up.
    void SpendPoints(INT32 iRows, bool fAttributes)
    {
        ChargenState* pState = CGSCreationState();
        for (INT32 iRound = 0; iRound < 20; ++iRound)
        {
            if (fAttributes ? pState->fAttrDone : pState->fSkillsDone)
                return;
            for (INT32 r = 0; r < iRows; ++r)
            {
                const INT32 iLeft =
                    fAttributes ? pState->iAttrPointsLeft : pState->iSkillPointsLeft;
                if (iLeft <= 0)
                    return;
                INT32 x = 0, y = 0;
                if (CGSRowButtonCentre(r, true, &x, &y))
                    Click(x, y, iLeft >= 5);
            }
        }
    }

    // Steps the game until the fight is over (at most the limit). Between
    // rounds the orders of the next one are given and the round starts; at
    // each round's start the goblin's choice is set (the rolls of its own
    // choice are not under test).
    bool StepUntilCombatEnds()
    {
        UINT32 uiRoundSeen = 0;
        for (INT32 i = 0; i < kFightEnoughSteps && gpCombat != nullptr; ++i)
        {
            if (gpCombat->fRoundInProgress == 0 && gpCombat->fOrdersOpen != 0)
            {
                if (m_pNextOrders)
                    m_pNextOrders();
                StartCombatRound();
            }
            if (gpCombat != nullptr && gpCombat->uiRound != uiRoundSeen)
            {
                uiRoundSeen = gpCombat->uiRound;
                if (m_pGoblin != nullptr && m_pGoblin->uiHP > 0)
                    m_pGoblin->iCombatAction = m_iGoblinAction;
            }
            m_session.Step();
        }
        return gpCombat == nullptr;
    }

    // A hostile goblin x metres east of the party's eye, in combat with it.
    MonsterInfoEntry* StartFight(float xMetres, float zMetres)
    {
        // The party stands in the open middle of the hall, clear of its
        // props, and looks east, where the goblin will stand.
        float afEye[3] = {};
        GetWorldCameraPosition(GetWorld(), afEye);
        CameraPlacement placement;
        placement.position[0] = kFightHallX * kFightUnits;
        placement.position[1] = afEye[1];
        placement.position[2] = kFightHallZ * kFightUnits;
        placement.heading[0] = kFightHeadingEast;
        SetCameraView(GetWorld(), nullptr, &placement);
        gfWalkMode = 1;
        gfPartySettled = gfPartyAirborne = gfPartyRunState = gfFirstPartyStep = 0;
        for (INT32 i = 0; i < 300 && !MovementFlag10(); ++i)
            m_session.Step();
        if (!MovementFlag10())
            ADD_FAILURE() << "the party does not stand";
        float eye[3] = {};
        GetWorldCameraPosition(GetWorld(), eye);
        MonsterGroupEntry* pGroup =
            CreateGroup(kFightGoblin, 1,
                        Vector3{eye[0] + xMetres * kFightUnits, 0, eye[2] + zMetres * kFightUnits},
                        true, false, true);
        if (pGroup == nullptr)
        {
            ADD_FAILURE() << "no goblin group";
            return nullptr;
        }
        MonsterInfoEntry* pGoblin = GroupMember(pGroup, 0);
        pGoblin->fActive = 1;
        pGoblin->ubDisposition = DISP_HOSTILE;
        pGoblin->PartySight.fSeesParty = 1;
        UpdateMonsterSight(pGoblin);
        pGroup->fActive = 1;
        pGroup->ubDisposition = DISP_HOSTILE;
        pGroup->fInCombat = 1;
        // Both members stand in the formation's quadrant that faces it.
        const INT32 iFront = MonsterPositionIndex(pGoblin);
        if (iFront < 0 || iFront >= INT32(QUADRANT_CENTER))
        {
            ADD_FAILURE() << "the goblin is not before the party";
            return nullptr;
        }
        PartyFormation& formation = gStatus.Formation;
        std::memset(formation.bOccupantChar, -1, sizeof(formation.bOccupantChar));
        std::memset(formation.ubQuadrantOccupants, 0, sizeof(formation.ubQuadrantOccupants));
        INT8 bSlot = 0;
        for (INT32 iMember : {kFightFighter, kFightSecond})
        {
            formation.bOccupantChar[iFront][bSlot] = INT8(iMember);
            FormationSlotEntry& entry = formation.SlotEntry[iMember];
            entry.bQuadrant = INT8(iFront);
            entry.bSlot = bSlot++;
            entry.bFacing = UINT8(iFront);
        }
        formation.ubQuadrantOccupants[iFront] = UINT8(bSlot);
        // The formation the player asked for, which each round's end applies.
        gXStatus.RequestedFormation = formation;
        MonsterEntersCombat(pGoblin);
        gXStatus.uiHostileMonsters = 1;
        gConfig.fCombatPause = 0;
        gConfig.uiCombatDelay = 100;
        if (!InitCombat(true))
        {
            ADD_FAILURE() << "combat did not start";
            return nullptr;
        }
        // Nobody is surprised: the party gives its orders before the first
        // round.
        gpCombat->fPartySurprised = gpCombat->fMonstersSurprised = 0;
        gpCombat->fOrdersOpen = 1;
        return pGoblin;
    }

    GameSession m_session;
    std::unique_ptr<fixtures::ServiceFakes> m_pProps;
    bool m_fLevel = false;
    void (*m_pNextOrders)() = nullptr;
    MonsterInfoEntry* m_pGoblin = nullptr;
    PartyFormation m_savedFormation{};
    PartyFormation m_savedRequested{};
    ConfigRecord m_savedConfig{};
    INT32 m_iGoblinAction = MONSTER_ACTION_DEFEND;
};

// Both members swing at the goblin.
void OrderBothToAttack()
{
    if (gpFightTarget == nullptr)
        return;
    Target goblin;
    goblin.iType = TARGET_TYPE_MONSTER;
    goblin.iMonsterID = INT32(gpFightTarget->uiMonsterID);
    for (INT32 iSlot : {kFightFighter, kFightSecond})
    {
        SetCharAction(iSlot, ORDER_ATTACK, -1, OrderItem{}, false, false);
        SetCharTarget(iSlot, goblin, ACTION_SLOT_COMBAT);
    }
}

TEST_F(DemoFightOutcomes, AGoblinKilledGivesExperienceAndTheLevelUpButtonOpensTheLevelUp)
{
    PCRecord& pc = gStatus.Char[kFightFighter];
    const UINT32 uiLevel = pc.uiExpLevel;
    const UINT32 uiExperience = pc.uiExperience;
    ASSERT_GT(Copy(pc.uiExpGoal), uiExperience) << "not yet ready for the next level";
    EXPECT_FALSE(MGSLevelUpButtonShown(kFightFighter));
    ASSERT_EQ(+pc.Hand[0].fCanAttack, 1) << "the long sword attacks";

    MonsterInfoEntry* pGoblin = StartFight(0.5f, 0.0f);
    ASSERT_NE(pGoblin, nullptr);
    ASSERT_LE(GetObjectServices().Monster3DDistanceToParty(pGoblin->p3D),
              CalcRangeDistance(RANGE_MELEE))
        << "the goblin stands within a sword's reach";
    pGoblin->uiHP = 1; // the first blow that lands kills it
    gpFightTarget = m_pGoblin = pGoblin;
    m_pNextOrders = OrderBothToAttack;
    OrderBothToAttack();
    ASSERT_TRUE(StepUntilCombatEnds()) << "the fight does not end";
    gpFightTarget = nullptr;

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
    Click(kFightLevelUpX, kFightLevelUpY);
    ASSERT_TRUE(StepUntil(CHARACTER_GENERATION_SCREEN));
    EXPECT_EQ(CGSMode(), CGS_MODE_DEVELOP);
    EXPECT_EQ(Copy(CGSWorkingCopy()->uiExpLevel), uiLevel + 1);
    ChargenState* pState = CGSCreationState();
    ASSERT_NE(pState, nullptr);
    EXPECT_GT(pState->iAttrPoints, 0) << "a level brings attribute points";

    // The player spends the points page by page and finishes.
    SpendPoints(INT32(ATTR_COUNT), true);
    ASSERT_TRUE(CGSNextEnabled());
    Click(kFightNextX, kFightNextY);
    if (CGSCurrentPage() == CGS_PAGE_SPELLS)
        Click(kFightNextX, kFightNextY);
    ASSERT_EQ(CGSCurrentPage(), CGS_PAGE_SKILLS);
    SpendPoints(INT32(SKILL_COUNT), false);
    EXPECT_EQ(Copy(pc.uiExpLevel), uiLevel) << "nothing stored before Finish";
    Click(kFightNextX, kFightNextY);
    m_session.Steps(3);
    EXPECT_EQ(Copy(pc.uiExpLevel), uiLevel + 1) << "the level is the member's now";
    EXPECT_TRUE(StepUntil(MAIN_GAME_SCREEN)) << "the level-up returns to the game";
}
} // namespace
