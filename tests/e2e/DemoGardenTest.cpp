// The demo garden and its meadow in the running game: the meadow's monster
// generator, which the garden's static status file brings, makes its goblins
// on the party's first visit and again on its timer while the party is in
// its distance band out of sight of the spot (and not when the party stands
// too near); the party's steps on the garden's grass play the demo's
// footstep sounds; and a fight with the meadow's goblins is fled: the party
// moves away round after round, out of their sight behind the hedge and
// out of their reach, until they give up the chase and the fight ends with
// the goblins alive.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "DemoFightSteps.h"
#include "DemoLevelSteps.h"
#include "GameSession.h"
#include "WindowKeys.h"
#include "combat/Combat.h"
#include "combat/CombatActions.h"
#include "combat/CombatPartyMove.h"
#include "combat/CombatSight.h"
#include "game/CharGeneration.h"
#include "game/Configuration.h"
#include "game/GameplayCode.h"
#include "game/PCItem.h"
#include "demo/DemoLevel.h"
#include "game/CharacterRecord.h"
#include "game/GameplayInit.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/NPCManager.h"
#include "level/Levels.h"
#include "level/MonGen.h"
#include "mainscreen/MainGameScreen.h"
#include "platform/Sound.h"
#include "render/3dapi.h"
#include "ui/Screens.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "world/PartyMovement.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

constexpr float kGardenUnits = 500.0f; // world units a metre
constexpr INT32 kGardenSteps = 400;
constexpr UINT32 kGardenGoblin = 0;
// The meadow's generator, as Spare15.txt places it (metres).
constexpr float kGardenGeneratorX = 7.0f;
constexpr float kGardenGeneratorZ = 104.0f;
// Longer than the generator's longest wait (120 % of its 60 s).
constexpr UINT32 kGardenGeneratorWaitMs = 75000;
constexpr float kGardenHeadingNorth = 0.0f;
constexpr float kGardenEyeMetres = 1.0f;
constexpr INT32 kGardenPlaceSteps = 5;

constexpr auto& GardenKey = e2e::PushWindowKey;

// The generated groups alive, and the one nearest the generator's spot.
INT32 GardenGeneratedGroups(MonsterGroupEntry** ppGroup)
{
    const std::vector<UINT32>& ids = GetMonGenGlobals().generatedGroups;
    *ppGroup = ids.empty() ? nullptr : GroupFromID(ids.back());
    return static_cast<INT32>(ids.size());
}

float GardenPlaneDistance(const float* pflAt, float x, float z)
{
    return std::hypot(pflAt[0] - x, pflAt[2] - z);
}

class DemoGarden : public GameTest
{
  protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        e2e::StartOnDemoLevel(m_session, DEMO_SECOND_LEVEL_INDEX, &m_fLevel);
    }

    void TearDown() override
    {
        PrintDebugOnFailure();
        if (m_fLevel && GetWorld() != nullptr)
            e2e::LeaveDemoLevel(m_session);
        ResetMonGenGlobals();
        m_session.Steps(2);
        m_session.Shutdown();
        m_builtButNotBuilt.clear();
        GameTest::TearDown();
    }

    // The party's eye at the point (metres), looking north.
    void PlaceParty(float x, float z)
    {
        e2e::PlaceDemoPartyEye(m_session, x, kGardenEyeMetres, z, kGardenHeadingNorth,
                               kGardenPlaceSteps);
    }

    GameSession m_session;
    bool m_fLevel = false;
};

TEST_F(DemoGarden, TheMeadowsGeneratorMakesItsGoblinsOnTheFirstVisit)
{
    ASSERT_EQ(GetMonGenCount(), 1) << "the garden's status file brings the generator";
    MonGen* pGenerator = FindMonGenByName("MEADOWGEN");
    ASSERT_NE(pGenerator, nullptr);
    EXPECT_EQ(pGenerator->iTable, FindEncounterTable("Demo Meadow"));
    EXPECT_NEAR(pGenerator->position.z, kGardenGeneratorZ * kGardenUnits, 1.0f);
    EXPECT_EQ(pGenerator->usPeriod, 60);
    EXPECT_EQ(GetMonGenGlobals().iCap, 2) << "the garden's limits of the level database";

    MonsterGroupEntry* pGroup = nullptr;
    ASSERT_EQ(GardenGeneratedGroups(&pGroup), 1) << "a first visit populates the level";
    ASSERT_NE(pGroup, nullptr);
    EXPECT_EQ(pGroup->fGenerated, 1);
    ASSERT_GE(GroupMemberCount(pGroup), 1);
    MonsterInfoEntry* pGoblin = GroupMember(pGroup, 0);
    ASSERT_NE(pGoblin, nullptr);
    EXPECT_EQ(pGoblin->uiSpecies, kGardenGoblin);
    EXPECT_LT(GardenPlaneDistance(pGroup->vCentre, kGardenGeneratorX * kGardenUnits,
                                  kGardenGeneratorZ * kGardenUnits),
              3 * kGardenUnits)
        << "at the generator, behind the hedge";
    EXPECT_EQ(gpCombat, nullptr) << "too far off to see the party in the garden";
}

TEST_F(DemoGarden, TheGeneratorFiresOnItsTimerInItsBandOutOfSightAndNotWithThePartyNear)
{
    RemoveSpawnedGroups();
    MonsterGroupEntry* pGroup = nullptr;
    ASSERT_EQ(GardenGeneratedGroups(&pGroup), 0);

    // Too near: the party in the meadow, 9 m short of the spot.
    PlaceParty(kGardenGeneratorX, kGardenGeneratorZ - 9.0f);
    m_session.Clock().Advance(kGardenGeneratorWaitMs);
    m_session.Steps(3);
    EXPECT_EQ(GardenGeneratedGroups(&pGroup), 0) << "the party stands too near";

    // In the garden: 100 m off, the spot behind the wall and the hedge.
    PlaceParty(kGardenGeneratorX, 4.0f);
    m_session.Clock().Advance(kGardenGeneratorWaitMs);
    m_session.Steps(3);
    ASSERT_EQ(GardenGeneratedGroups(&pGroup), 1) << "the timer ran out with the party in the band";
    ASSERT_NE(pGroup, nullptr);
    EXPECT_LT(GardenPlaneDistance(pGroup->vCentre, kGardenGeneratorX * kGardenUnits,
                                  kGardenGeneratorZ * kGardenUnits),
              3 * kGardenUnits);
}

TEST_F(DemoGarden, StepsOnTheGardensGrassPlayTheDemosFootstepSounds)
{
    PlaceParty(7.0f, 3.0f);
    UINT8 ubAcoustics = 0, ubFloorSound = 0;
    GetPartyFloorSounds(&ubAcoustics, &ubFloorSound);
    EXPECT_EQ(ubAcoustics, 7) << "OutdoorsFlat";
    EXPECT_EQ(ubFloorSound, 2) << "Grass";
    auto stepLoaded = []
    {
        for (INT32 n = 1; n <= 4; ++n)
        {
            const std::string path =
                "Data\\Sound\\Footsteps\\Grass\\Step_OutdoorsFlat_Grass_0" + std::to_string(n) +
                ".WAV";
            if (FindSoundCacheEntry(path.c_str()) >= 0)
                return true;
        }
        return false;
    };
    ASSERT_FALSE(stepLoaded());
    GardenKey(SDL_KEYDOWN, SDL_SCANCODE_UP);
    for (INT32 i = 0; i < kGardenSteps && !stepLoaded(); ++i)
        m_session.Step();
    GardenKey(SDL_KEYUP, SDL_SCANCODE_UP);
    m_session.Step();
    EXPECT_TRUE(stepLoaded()) << "a step on the grass played its sound";
}

// ---- a fight to flee --------------------------------------------------------------

constexpr INT32 kMeadowMembers = 2;
// A move that no longer gets the party anywhere is ended, as the panel's
// finish button ends it.
constexpr INT32 kMeadowStuckSteps = 30;
constexpr INT32 kMeadowFightSteps = 8000;
// Beyond this the goblins, which gave up the chase, leave the fight (65 m).
constexpr float kMeadowLeaveDistance = 32500.0f;

class DemoMeadowFight : public DemoGarden
{
  protected:
    void SetUp() override
    {
        DemoGarden::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_savedConfig = gConfig;
        m_savedFormation = gStatus.Formation;
        m_savedRequested = gXStatus.RequestedFormation;
        for (INT32 i = 0; i < kMeadowMembers; ++i)
            Fighter(i);
    }

    void TearDown() override
    {
        if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
            GardenKey(SDL_KEYUP, SDL_SCANCODE_DOWN);
        if (gpCombat != nullptr)
            EndCombat(true);
        gXStatus.fCombatMode = 0;
        gXStatus.uiHostileMonsters = 0;
        gConfig = m_savedConfig;
        gStatus.Formation = m_savedFormation;
        gXStatus.RequestedFormation = m_savedRequested;
        DemoGarden::TearDown();
    }

    // A sturdy first-level fighter of the creation rules, sword in hand.
    static void Fighter(INT32 iSlot)
    {
        gStatus.XChar[iSlot].iNPCIndex = -1;
        e2e::MakeRulesFighter(iSlot, iSlot == 0 ? u"Bram" : u"Wynn", 400);
    }

    // The party in the meadow south of the hedge, the generated goblins
    // beyond it, which see it: the fight starts.
    MonsterInfoEntry* StartFight()
    {
        MonsterGroupEntry* pGroup = nullptr;
        if (GardenGeneratedGroups(&pGroup) < 1 || pGroup == nullptr)
        {
            ADD_FAILURE() << "the meadow has no goblins";
            return nullptr;
        }
        e2e::PlaceDemoPartyEye(m_session, kGardenGeneratorX, kGardenEyeMetres,
                               kGardenGeneratorZ - 9.0f, kGardenHeadingNorth, 0);
        gfWalkMode = 1;
        for (INT32 i = 0; i < 300 && !MovementFlag10(); ++i)
            m_session.Step();
        if (!MovementFlag10())
            ADD_FAILURE() << "the party does not stand";
        MonsterInfoEntry* pGoblin = e2e::MakeDemoGroupHostile(pGroup);
        return e2e::StartDemoFightWith(pGroup) ? pGoblin : nullptr;
    }

    static float PartyDistanceTo(const MonsterInfoEntry* pGoblin)
    {
        return GetObjectServices().Monster3DDistanceToParty(pGoblin->p3D);
    }

    ConfigRecord m_savedConfig{};
    PartyFormation m_savedFormation{};
    PartyFormation m_savedRequested{};
};

TEST_F(DemoMeadowFight, ThePartyMovesAwayRoundAfterRoundUntilTheGoblinsGiveUpTheChase)
{
    MonsterInfoEntry* pGoblin = StartFight();
    ASSERT_NE(pGoblin, nullptr);
    ASSERT_NE(gpCombat, nullptr);
    const MonsterGroupEntry* pGroup = GroupFromID(pGoblin->uiGroupID);
    ASSERT_NE(pGroup, nullptr);
    EXPECT_LT(PartyDistanceTo(pGoblin), 15 * kGardenUnits);

    // Every round the party's order is to move, and while it may, it backs
    // away from the goblins it faces: down the meadow toward the garden. The
    // goblins
    // stand their ground each round (monsters do not move in a fight yet, so
    // a goblin that set out after the party would hold the round up).
    GardenKey(SDL_KEYDOWN, SDL_SCANCODE_DOWN);
    UINT32 uiRounds = 0;
    UINT32 uiRoundSeen = 0;
    float afLast[3] = {};
    INT32 iStill = 0;
    for (INT32 i = 0; i < kMeadowFightSteps && gpCombat != nullptr; ++i)
    {
        float afAt[3] = {};
        GetWorldCameraPosition(GetWorld(), afAt);
        iStill = std::hypot(afAt[0] - afLast[0], afAt[2] - afLast[2]) < 1.0f ? iStill + 1 : 0;
        std::copy(std::begin(afAt), std::end(afAt), std::begin(afLast));
        if (gXStatus.fPartyMovementMode != 0 && iStill > kMeadowStuckSteps)
        {
            FinishPartyMove();
            iStill = 0;
        }
        if (gpCombat->fRoundInProgress == 0 && gpCombat->fOrdersOpen != 0)
        {
            // Whoever may still act after the move defends.
            for (INT32 m = 0; m < kMeadowMembers; ++m)
                SetCharAction(m, CHAR_ACTION_DEFEND, -1, OrderItem{}, false, false);
            SetNextPartyAction(ORDER_PARTY_MOVE);
            StartCombatRound();
            ++uiRounds;
        }
        if (gpCombat != nullptr && gpCombat->uiRound != uiRoundSeen)
        {
            uiRoundSeen = gpCombat->uiRound;
            for (INT32 m = 0; m < GroupMemberCount(pGroup); ++m)
                if (MonsterInfoEntry* pMember = GroupMember(pGroup, m); pMember->uiHP > 0)
                    pMember->iCombatAction = MONSTER_ACTION_DEFEND;
        }
        m_session.Step();
    }
    GardenKey(SDL_KEYUP, SDL_SCANCODE_DOWN);
    m_session.Step();
    EXPECT_EQ(gpCombat, nullptr) << "the fight ended after " << uiRounds << " rounds, "
                                 << PartyDistanceTo(pGoblin) / kGardenUnits << " m away";
    EXPECT_EQ(gXStatus.fCombatMode, 0);
    EXPECT_GT(uiRounds, 1u) << "it took the moves of more than one round";
    EXPECT_GT(PartyDistanceTo(pGoblin), kMeadowLeaveDistance) << "the party got away";
    EXPECT_GT(e2e::Copy(pGoblin->uiHP), 0u) << "the goblins live: the fight was fled, not won";
    EXPECT_EQ(pGroup->fInCombat, 0);
    for (INT32 i = 0; i < kMeadowMembers; ++i)
        EXPECT_GT(e2e::Copy(gStatus.Char[i].uiHP), 0u) << "member " << i;
}
} // namespace
