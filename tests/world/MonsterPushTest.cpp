// The party's move deflected around the monsters in its way: who pushes,
// how far, and the monsters that do not.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "OctFileWriter.h"
#include "WorldTestSupport.h"
#include "fixtures/NotBuiltFixtures.h"
#include "fixtures/ServiceFakes.h"
#include "game/MonsterManager.h"
#include "platform/Lists.h"
#include "world/GameData.h"
#include "world/Navigator.h"
#include "world/Octree.h"
#include "world/PartyMovement.h"

namespace
{
using namespace worldtest;

constexpr UINT32 MONSTER_ID = 7;
// Small, so that the reach of the push (radius + 500) fits the 400-unit grid.
constexpr float MONSTER_RADIUS = 10.0f;
constexpr float LARGEST_RADIUS = 500.0f;

class MonsterPushTest : public ::testing::Test
{
  protected:
    MonsterPushTest() : m_gameData(0, false)
    {
        m_dir.Write("CD.ROM", std::vector<UINT8>{});
        m_dir.Write("Levels/Town.oct", SmallGridOctFile().Bytes());
        m_pOctree = std::make_unique<Octree>("Levels\\Town.oct", nullptr);
        m_gameData.pOctree = m_pOctree.get();
        EXPECT_TRUE(InitMonsterLists());
        m_monster.uiMonsterID = MONSTER_ID;
        m_monster.p3D = reinterpret_cast<Monster*>(&m_navigator);
        PLInsert(gXStatus.plsMonsterList, 0, &m_monster);
        m_fakes.objects.onMonster3DNavigator = [](Monster* p3D)
        { return reinterpret_cast<Navigator*>(p3D); };
        m_navigator.m_flCurrentRadius = MONSTER_RADIUS;
        m_movement.flFrameFraction = 1.0f;
        m_pPreviousMovement = gpMovement;
        gpMovement = &m_movement;
        m_flPreviousLargestRadius = gflLargestNavRadius;
        // A larger navigator elsewhere widens the search to the whole grid.
        gflLargestNavRadius = LARGEST_RADIUS;
    }
    ~MonsterPushTest() override
    {
        gpMovement = m_pPreviousMovement;
        gflLargestNavRadius = m_flPreviousLargestRadius;
        PLRemove(gXStatus.plsMonsterList, &m_monster);
        ReleaseMonsterLists();
    }

    void PlaceMonster(const Vector3& position)
    {
        m_navigator.SetPosition(position);
        m_pOctree->UpdateMonsterCell(MONSTER_ID, position);
    }

    GameDirectory m_dir;
    fixtures::ServiceFakes m_fakes;
    // The monster's 3D object is a stand-in without a mesh node to take.
    fixtures::ExpectNotBuilt m_notBuilt{{"Objects.Monster3DSetLevelMeshNode"}};
    std::unique_ptr<Octree> m_pOctree;
    GameData m_gameData;
    Navigator m_navigator;
    MonsterInfoEntry m_monster{};
    PartyMovement m_movement{};
    PartyMovement* m_pPreviousMovement = nullptr;
    float m_flPreviousLargestRadius = 0.0f;
};

TEST_F(MonsterPushTest, AMonsterAheadTurnsTheMoveAwayFromItself)
{
    // The party walks +z towards a monster a little to its right (+x).
    const Vector3 start(100, 50, 100);
    PlaceMonster({150, 50, 200});
    Vector3 move(0, 0, 50);
    ASSERT_TRUE(m_gameData.PushFromMonsters(&move, start));
    // End point (100, 150): d = (50, 50), L = 70.7, 60.7 beyond the radius:
    // a share of 1.05 - 60.7 x 0.002 of the 50 move, along -(d / L).
    const float flDistance = std::hypot(50.0f, 50.0f);
    const float flShare = 1.05f - (flDistance - MONSTER_RADIUS) * 0.002f;
    const float flPush = 50.0f * flShare / flDistance;
    EXPECT_NEAR(move.x, -50.0f * flPush, 0.01f);
    EXPECT_NEAR(move.z, 50.0f - 50.0f * flPush, 0.01f);
    EXPECT_FLOAT_EQ(move.y, 0.0f);
}

TEST_F(MonsterPushTest, InsideTheRadiusThePushIsAtItsStrongest)
{
    const Vector3 start(100, 50, 100);
    PlaceMonster({105, 50, 150}); // 5 from the end point, inside the radius
    Vector3 move(0, 0, 50);
    ASSERT_TRUE(m_gameData.PushFromMonsters(&move, start));
    EXPECT_NEAR(move.x, -50.0f * 1.05f, 0.01f);
    EXPECT_NEAR(move.z, 50.0f, 0.01f);
}

TEST_F(MonsterPushTest, ThePushFadesWithDistanceBeyondTheRadius)
{
    const Vector3 start(100, 50, 100);
    PlaceMonster({100 + MONSTER_RADIUS + 250, 50, 150});
    Vector3 move(0, 0, 50);
    ASSERT_TRUE(m_gameData.PushFromMonsters(&move, start));
    // L = radius + 250: share 1.05 - 250 x 0.002 = 0.55, straight along -x.
    EXPECT_NEAR(move.x, -50.0f * 0.55f, 0.01f);
    EXPECT_NEAR(move.z, 50.0f, 0.01f);
}

TEST_F(MonsterPushTest, AMonsterInCombatReachesFurther)
{
    // Across the grid's diagonal: 551 from the end point, beyond radius + 500.
    const Vector3 start(5, 50, 5);
    PlaceMonster({395, 50, 395});
    Vector3 move(0, 0, 1);
    EXPECT_FALSE(m_gameData.PushFromMonsters(&move, start));
    m_monster.fInCombat = 1;
    EXPECT_TRUE(m_gameData.PushFromMonsters(&move, start));
    EXPECT_LT(move.x, 0.0f);
}

TEST_F(MonsterPushTest, TheMonstersOwnMotionCountsAgainstTheMove)
{
    // Moving with the party at the same speed: no relative move, no push.
    const Vector3 start(100, 50, 100);
    PlaceMonster({150, 50, 150});
    m_navigator.SetMotion({0, 0, 500}); // 50 per frame fraction of 1
    Vector3 move(0, 0, 50);
    m_gameData.PushFromMonsters(&move, start);
    EXPECT_NEAR(move.x, 0.0f, 1e-4f);
    EXPECT_NEAR(move.z, 50.0f, 1e-4f);
}

struct Untouched
{
    const char* zCase;
    Vector3 start;
    Vector3 monster;
    bool fCollidable;
};

TEST_F(MonsterPushTest, MonstersThatDoNotPush)
{
    // The party starts at (5, y, 5) and moves 1 along z.
    const Untouched cases[] = {
        {"beyond radius + 500", {5, 50, 5}, {395, 50, 395}, true},
        {"1000 below", {5, 1000, 5}, {10, 0, 10}, true},
        {"exactly at the end point", {5, 50, 5}, {5, 50, 6}, true},
        {"not collidable", {5, 50, 5}, {10, 50, 10}, false},
    };
    for (const Untouched& c : cases)
    {
        SCOPED_TRACE(c.zCase);
        PlaceMonster(c.monster);
        m_navigator.m_fCollidable = c.fCollidable ? 1 : 0;
        Vector3 move(0, 0, 1);
        EXPECT_FALSE(m_gameData.PushFromMonsters(&move, c.start));
        EXPECT_FLOAT_EQ(move.x, 0.0f);
        EXPECT_FLOAT_EQ(move.z, 1.0f);
    }
}

TEST_F(MonsterPushTest, AMonsterWithoutItsObjectDoesNotPush)
{
    PlaceMonster({150, 50, 200});
    m_monster.p3D = nullptr;
    Vector3 move(0, 0, 50);
    EXPECT_FALSE(m_gameData.PushFromMonsters(&move, {100, 50, 100}));
}
} // namespace
