// The monster AI on the demo level as the shipped program wires it: a
// hostile goblin of the demo monster database stands down the hall from the
// party. The real-time passes of the main game screen (the periodic pass
// every 500 ms and the staggered group pass every frame) run with the world's
// frame step; the goblin sees the party, would bring its group into combat
// and attacks in the round; a badly wounded goblin without morale runs instead,
// in real time and in the round's action choice; the party camera follows a
// goblin that acts and walks up in the fight. The
// level runtime that would place the monster is not built: the test makes
// the world, the lists and the goblin itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <string>

#include "DemoLevelSteps.h"
#include "GameSession.h"
#include "combat/Combat.h"
#include "combat/CombatActions.h"
#include "combat/CombatSight.h"
#include "combat/MonsterAI.h"
#include "combat/MonsterActionChoice.h"
#include "combat/SourceTarget.h"
#include "combat/SpellCasts.h"
#include "combat/Targeting.h"
#include "game/CharacterRecord.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/ItemManager.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/PCItem.h"
#include "objects/Monster.h"
#include "platform/Clock.h"
#include "render/3dapi.h"
#include "services/ObjectServices.h"
#include "services/RenderServices.h"
#include "services/ServiceRegistry.h"
#include "services/WorldServices.h"
#include "world/GameData.h"
#include "world/PartyCamera.h"
#include "world/PartyMovement.h"

namespace
{
constexpr float UNITS = 500.0f; // a metre
constexpr INT32 FIGHTER = 0;
constexpr UINT32 FRAME_MS = 50;
constexpr UINT32 AI_PERIOD_MS = 500;
constexpr UINT32 CHANCE_FLEE = 4;
constexpr INT32 ACTION_ATTACK = 0;
constexpr INT32 ACTION_FLEE = 4;
constexpr INT32 ACTION_APPROACH = 5;
constexpr UINT32 FIGHT_SEED = 5600;

class DemoLevelMonsterAI : public e2e::DemoHallTest
{
  protected:
    void SetUp() override
    {
        DemoHallTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        gCurrentScreen.iScreenId = MAIN_GAME_SCREEN;
    }

    // A front-rank member with the long sword, alone in every quadrant.
    static PCRecord& Swordsman()
    {
        PCRecord& pc = e2e::MakeDemoSwordsman(FIGHTER);
        gStatus.iSelectedCharacter = FIGHTER;
        return pc;
    }

    // A hostile goblin of the demo database at x metres, not yet in combat
    // and not yet aware of the party; morale and flee chance as given.
    MonsterInfoEntry* WanderingGoblin(float xMetres, UINT8 ubMorale)
    {
        MonsterInfoEntry* pGoblin = e2e::MakeDemoGoblin(
            Vector3{xMetres * UNITS, 0, 1.5f * UNITS}, DISP_HOSTILE, &m_pGroup);
        MonsterDBRecord* pSpecies = pGoblin != nullptr ? MonsterDBFromInfo(pGoblin) : nullptr;
        if (pSpecies == nullptr)
            return nullptr;
        pSpecies->ubMorale = ubMorale;
        pSpecies->ubActionChance[CHANCE_FLEE] = 0;
        // The member stands in the formation's quadrant facing the goblin.
        if (!e2e::PutMemberBeforeMonster(pGoblin, FIGHTER))
            return nullptr;
        return pGoblin;
    }

    // A goblin seven metres down the hall along its south wall, beyond the
    // reach of its club, in a fight started without a pause. Its script
    // hands over its standing orders in its first frames; it stays where it
    // stands until the fight starts. Null (with the failure added) when the
    // fight did not start.
    MonsterInfoEntry* GoblinDownTheHallInTheFight()
    {
        MonsterInfoEntry* pGoblin = WanderingGoblin(9, 100);
        if (pGoblin == nullptr)
        {
            ADD_FAILURE() << "no goblin down the hall";
            return nullptr;
        }
        ObjectServices& objects = GetObjectServices();
        objects.Monster3DSetState(pGoblin->p3D, MONSTER_QUERY_NEVER_COMBAT, 1);
        objects.Monster3DSetFrozen(pGoblin->p3D, true);
        for (INT32 i = 0; i < 4; ++i)
            RealTimeFrame();
        objects.Monster3DSetState(pGoblin->p3D, MONSTER_QUERY_NEVER_COMBAT, 0);
        GroupEntersCombat(m_pGroup);
        if (pGoblin->pCombat == nullptr)
        {
            ADD_FAILURE() << "the goblin did not enter the fight";
            return nullptr;
        }
        gXStatus.uiHostileMonsters = std::max<UINT32>(gXStatus.uiHostileMonsters, 1);
        gConfig.fCombatPause = 0;
        gConfig.uiCombatDelay = 100;
        GameSeedRand(FIGHT_SEED);
        if (!InitCombat(false))
        {
            ADD_FAILURE() << "combat did not start";
            return nullptr;
        }
        return pGoblin;
    }

    // One frame of the main game screen outside combat: the AI's periodic
    // pass on its timer, the staggered group pass, then the world's step.
    void RealTimeFrame()
    {
        m_session.Clock().Advance(FRAME_MS);
        m_uiSinceAIPass += FRAME_MS;
        if (m_uiSinceAIPass >= AI_PERIOD_MS)
        {
            MonsterAIPeriodicPass();
            m_uiSinceAIPass = 0;
        }
        MonsterGroupsRealTimePass(true);
        GetRenderServices().UpdateGDCamera(float(FRAME_MS) / 1000.0f);
        UpdateWorld(m_pWorld);
    }

    MonsterGroupEntry* m_pGroup = nullptr;
    UINT32 m_uiSinceAIPass = 0;
};

TEST_F(DemoLevelMonsterAI, AGoblinSeesThePartyInRealTimeAndAttacksItInTheRound)
{
    PlaceParty(6, 1.5f);
    ASSERT_TRUE(MovementFlag10()) << "the party stands on the floor";
    PCRecord& pc = Swordsman();
    // A metre before the party, within the reach of its club.
    MonsterInfoEntry* pGoblin = WanderingGoblin(7, 100);
    ASSERT_NE(pGoblin, nullptr);
    ASSERT_TRUE(MonsterRealTimeAIOn());
    EXPECT_NE(pGoblin->PartySight.fSeesParty, SEEN_NOW) << "nothing has looked yet";

    // The demo goblin's script hands over its standing orders at once; from
    // then on the group rules bring it into the fight when it sees the party.
    bool fWouldFight = false;
    for (UINT32 uiFrames = 0; uiFrames < 40 && m_pGroup->fInCombat == 0; ++uiFrames)
    {
        RealTimeFrame();
        fWouldFight = fWouldFight || GroupShouldEnterCombat(m_pGroup);
    }
    EXPECT_EQ(pGoblin->PartySight.fSeesParty, SEEN_NOW) << "the goblin saw the party";
    EXPECT_EQ(+pGoblin->PartySight.fTraceNoWall, 1) << "no wall between them";
    EXPECT_TRUE(fWouldFight) << "the AI would bring it into the fight";
    EXPECT_EQ(m_pGroup->fInCombat, 1) << "its group entered the fight by itself";
    ASSERT_NE(pGoblin->pCombat, nullptr);

    // The frame starts combat once hostile monsters count.
    gXStatus.uiHostileMonsters = std::max<UINT32>(gXStatus.uiHostileMonsters, 1);
    gConfig.fCombatPause = 0;
    gConfig.uiCombatDelay = 100;
    ASSERT_TRUE(InitCombat(false));
    SetCharAction(FIGHTER, ORDER_DEFEND, -1, OrderItem{}, false, false);
    StartCombatRound();
    EXPECT_EQ(INT32(pGoblin->iCombatAction), ACTION_ATTACK) << "with full morale it fights";
    Target aimed;
    ASSERT_TRUE(LoadTarget(pGoblin->Target, &aimed, "test"));
    EXPECT_EQ(aimed.iType, TARGET_TYPE_CHAR) << "at the party";
    RunRound();
    ASSERT_NE(gpCombat, nullptr);
    EXPECT_EQ(gpCombat->fRoundInProgress, 0) << "the round ended";
    // Its to-hit roll is logged whether the blow lands or misses.
    EXPECT_TRUE(m_debug.Contains("TO HIT:") || UINT32(pc.uiHP) < 40u)
        << "the goblin swung at the member";
}

TEST_F(DemoLevelMonsterAI, ABadlyWoundedGoblinWithoutMoraleRunsFromTheParty)
{
    PlaceParty(6, 1.5f);
    ASSERT_TRUE(MovementFlag10());
    Swordsman();
    MonsterInfoEntry* pGoblin = WanderingGoblin(9.5f, 0);
    ASSERT_NE(pGoblin, nullptr);
    pGoblin->uiHP = 5; // a tenth of its hit points
    // Within charging reach its group would enter the fight at once; a
    // goblin that never starts one shows what the wounded do in real time.
    ObjectServices& objects = GetObjectServices();
    objects.Monster3DSetState(pGoblin->p3D, MONSTER_QUERY_NEVER_COMBAT, 1);

    bool fFled = false;
    for (UINT32 uiFrames = 0; uiFrames < 60; ++uiFrames)
    {
        RealTimeFrame();
        fFled = fFled || (pGoblin->ubMoveFlags & RT_AI_MODE_MASK) == RT_AI_MODE_FLEE;
        EXPECT_NE(pGoblin->ubMoveFlags & RT_AI_MODE_MASK, RT_AI_MODE_CHARGE_PARTY);
    }
    EXPECT_TRUE(fFled) << "the wounded leader runs";
    EXPECT_EQ(m_pGroup->fInCombat, 0);

    // Caught in a fight all the same, its action is to flee.
    objects.Monster3DSetState(pGoblin->p3D, MONSTER_QUERY_NEVER_COMBAT, 0);
    GroupEntersCombat(m_pGroup);
    ASSERT_EQ(m_pGroup->fInCombat, 1);
    ASSERT_NE(pGoblin->pCombat, nullptr);
    gXStatus.uiHostileMonsters = std::max<UINT32>(gXStatus.uiHostileMonsters, 1);
    ASSERT_TRUE(InitCombat(false));
    EXPECT_EQ(MonsterFleeChance(pGoblin, MonsterDBFromInfo(pGoblin)), 100)
        << "no flee chance and no morale always runs";
    EXPECT_EQ(ChooseMonsterCombatAction(pGoblin), ACTION_FLEE);
    EXPECT_EQ(INT32(pGoblin->iCombatAction), ACTION_FLEE);
}
TEST_F(DemoLevelMonsterAI, AGoblinDownTheHallWalksUpToThePartyInTheFightAndStrikes)
{
    PlaceParty(2, 1.5f);
    ASSERT_TRUE(MovementFlag10());
    PCRecord& pc = Swordsman();
    MonsterInfoEntry* pGoblin = GoblinDownTheHallInTheFight();
    ASSERT_NE(pGoblin, nullptr);
    ObjectServices& objects = GetObjectServices();

    const float flStart = objects.Monster3DDistanceToParty(pGoblin->p3D);
    bool fApproached = false;
    bool fStruck = false;
    for (INT32 iRound = 0; iRound < 8 && gpCombat != nullptr && !fStruck; ++iRound)
    {
        SetCharAction(FIGHTER, ORDER_DEFEND, -1, OrderItem{}, false, false);
        StartCombatRound();
        const INT32 iAction = INT32(pGoblin->iCombatAction);
        Vector3 before;
        ASSERT_TRUE(objects.Monster3DGetPosition(pGoblin->p3D, &before));
        RunRound();
        ASSERT_NE(gpCombat, nullptr);
        ASSERT_EQ(gpCombat->fRoundInProgress, 0) << "round " << iRound << " ended";
        Vector3 after;
        ASSERT_TRUE(objects.Monster3DGetPosition(pGoblin->p3D, &after));
        if (iAction == ACTION_APPROACH)
        {
            EXPECT_GT(std::hypot(after.x - before.x, after.z - before.z), UNITS)
                << "round " << iRound << ": the goblin walked";
            fApproached = true;
        }
        fStruck = UINT32(pc.uiHP) < 40u;
    }
    EXPECT_TRUE(fApproached) << "out of reach, the goblin closed in";
    EXPECT_LT(objects.Monster3DDistanceToParty(pGoblin->p3D), flStart - 2 * UNITS);
    EXPECT_TRUE(fStruck) << "and once there its club found the member";
}
TEST_F(DemoLevelMonsterAI, TheCameraFollowsAGoblinThatActsAndWalksUpInTheFight)
{
    constexpr UINT32 CAMERA_FOLLOWS = 1;
    constexpr UINT32 TURNS_OVER_TIME = 1;
    constexpr float FACING_TOLERANCE = 0.2f; // radians
    PlaceParty(2, 1.5f);
    ASSERT_TRUE(MovementFlag10());
    Swordsman();
    gConfig.fLockViewHeading = CAMERA_FOLLOWS;
    gConfig.fSmoothTurning = TURNS_OVER_TIME;
    MonsterInfoEntry* pGoblin = GoblinDownTheHallInTheFight();
    ASSERT_NE(pGoblin, nullptr);
    ObjectServices& objects = GetObjectServices();

    // The party looks north, away from the goblin down the hall to the east.
    Vector3 eye;
    GetGDCameraPosition(&eye);
    FaceGDCameraTowards(Vector3{eye.x, eye.y, eye.z + 10 * UNITS});
    auto offGoblin = [&]
    {
        Vector3 at;
        objects.Monster3DGetPosition(pGoblin->p3D, &at);
        float d = GetGDCameraHeading() - std::atan2(at.x - eye.x, at.z - eye.z);
        d = std::remainder(d, 2.0f * std::numbers::pi_v<float>);
        return std::fabs(d);
    };
    ASSERT_GT(offGoblin(), 1.0f) << "the camera starts turned away";

    bool fFollowedWalk = false;
    for (INT32 iRound = 0; iRound < 8 && gpCombat != nullptr && !fFollowedWalk; ++iRound)
    {
        SetCharAction(FIGHTER, ORDER_DEFEND, -1, OrderItem{}, false, false);
        StartCombatRound();
        const bool fWalks = INT32(pGoblin->iCombatAction) == ACTION_APPROACH;
        for (UINT32 uiFrames = 0;
             gpCombat != nullptr && gpCombat->fRoundInProgress != 0 && uiFrames < 2000; ++uiFrames)
        {
            m_session.Clock().Advance(FRAME_MS);
            UpdateCombat();
            GetRenderServices().UpdateGDCamera(float(FRAME_MS) / 1000.0f);
            UpdateWorld(m_pWorld);
            // Late in its walk the camera has caught up with it.
            if (fWalks && gpCombat != nullptr && gpCombat->pActionMonsterInfo == pGoblin &&
                !IsGDCameraTurning() && offGoblin() < FACING_TOLERANCE)
                fFollowedWalk = true;
        }
        ASSERT_NE(gpCombat, nullptr);
        EXPECT_LT(offGoblin(), FACING_TOLERANCE)
            << "round " << iRound << ": the camera ends on the goblin that acted";
    }
    EXPECT_TRUE(fFollowedWalk) << "the camera followed the goblin as it walked";
}
} // namespace
