// Monster sight lines against a compiled level: the two-room level is built
// with the wired compiler and loaded with the world loader, and a monster
// read from its definition looks at the party and at points through the
// wall and through the doorway; the party looks back at it.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "compiler/BuildTestSupport.h"
#include "compiler/LevelFile.h"
#include "fixtures/Fixtures.h"
#include "fixtures/MonsterFileWriter.h"
#include "fixtures/NotBuiltFixtures.h"
#include "fixtures/ServiceFakes.h"
#include "fixtures/TwoRoomLevel.h"
#include "objects/AniMesh.h"
#include "objects/Monster.h"
#include "objects/MonsterSight.h"
#include "platform/Clock.h"
#include "platform/FileManager.h"
#include "render/3d.h"
#include "render/3dapi.h"
#include "render/Environment.h"
#include "render/GDCamera.h"
#include "render/ReadMesh.h"
#include "render/dvBinIStream.h"
#include "render/dvLight.h"
#include "services/CompilerServices.h"
#include "services/ObjectServices.h"
#include "services/RenderServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srCore.h"
#include "sr/srLight.h"
#include "sr/srNode.h"
#include "wiring/Wiring.h"
#include "world/GameData.h"
#include "world/Octree.h"
#include "world/OctreeNeighbours.h"
#include "world/PartyCamera.h"

namespace
{
// Builds a small level on disk, loads it and asks sight questions between a monster and the party
// in it. The fixture brings up the rendering library, the subsystems, the fakes and the animation
// code in that order; each test then calls BuildAndLoad before Place, because reading the monster
// needs the loaded world. The party is wherever the camera is put, so moving the camera or the
// monster is enough to set up a case. Sight is asked directly, through the object services and,
// for the shadow test, by way of the monster's own update against a moved sun.
constexpr float UNITS = 500.0f; // a metre
// This is in metres and not in world units, because it is added to arguments of Metres. ROOM + 2
// is a place in the second room, behind the wall.
constexpr float ROOM = fixtures::TWO_ROOM_SIZE;

Vector3 Metres(float x, float y, float z)
{
    // Metres(2, 0, 0.75f), for example, gives (1000, 0, 375).
    return Vector3(x * UNITS, y * UNITS, z * UNITS);
}

// The world's neighbours with one creature more: a sphere of the given id
// that stands wherever the test puts it.
class OneCreature : public OctreeNeighbours
{
  public:
    // The wrapped neighbours are borrowed and not deleted here, so they must outlive this object.
    explicit OneCreature(OctreeNeighbours* pWorld) : m_pWorld(pWorld) {}
    bool GetMonsterSphere(INT32 iId, UINT32 ulClassMask, CreatureSphere* pOut) override
    {
        // The added creature is answered for whatever class mask is asked, and other ids go to the
        // world. A world monster with the same id would be hidden by it.
        if (iId != iCreature)
            return m_pWorld->GetMonsterSphere(iId, ulClassMask, pOut);
        *pOut = {at, flRadius, at, flRadius};
        return true;
    }
    bool GetPartySphere(CreatureSphere* pOut) override { return m_pWorld->GetPartySphere(pOut); }
    float LargestNavigatorRadius() override
    {
        // The largest radius has to cover the added creature too, or it could be bigger than the
        // limit reported to the octree.
        return std::max(flRadius, m_pWorld->LargestNavigatorRadius());
    }
    bool BuildAvoidList(INT32 iMover) override { return m_pWorld->BuildAvoidList(iMover); }
    bool IsAvoided(INT32 iId) override { return m_pWorld->IsAvoided(iId); }
    bool HasPathPlanner() override { return m_pWorld->HasPathPlanner(); }
    bool FindNode(const Vector3& p) override { return m_pWorld->FindNode(p); }
    bool HasClearance(const Vector3& p, float r) override { return m_pWorld->HasClearance(p, r); }
    bool CanWalk(const Vector3& a, const Vector3& b) override { return m_pWorld->CanWalk(a, b); }
    Vector3 GetGroundNormal(const Vector3& p) override { return m_pWorld->GetGroundNormal(p); }
    float RangeDistance(INT32 i) override { return m_pWorld->RangeDistance(i); }
    bool IsPointInTriggerRing(const Vector3& p) override
    {
        return m_pWorld->IsPointInTriggerRing(p);
    }

    INT32 iCreature = 42;
    Vector3 at{0, 0, 0};
    // Half a metre, at 500 units to the metre.
    float flRadius = 250.0f;

    // Lets the test put the original neighbours back into the octree.
    OctreeNeighbours* World() const { return m_pWorld; }

  private:
    OctreeNeighbours* m_pWorld;
};

// Holds what the sight tests share. The world and the monster start as null and are made by
// BuildAndLoad and Place, so TearDown also works for a test that stopped before either.
class MonsterSightWiring : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        SetGameDirectory(m_dir.Path().c_str());
        // The build and the load are given relative paths, so the temporary directory is made the
        // working directory as well as the game directory.
        m_dir.EnterAsWorkingDirectory();
        srInit();
        RegisterTextureStreams();
        fixtures::WriteTwoRoomLevel(m_dir, "Levels/Two");
        for (const auto& [path, bytes] :
             fixtures::MonsterFiles(fixtures::DemoMonsterSpec("watcher")))
            m_dir.WriteFile(path, bytes);
        WireSubsystems();
        // The fakes are held in an optional so that they can be made after wiring and destroyed
        // before unwiring, which plain member lifetimes would not allow.
        m_fakes.emplace(true);
        AniMeshInit(-1, -1);
    }
    void TearDown() override
    {
        // The monster goes before the animation code and the world it was read into. Deleting a
        // null pointer does nothing.
        delete m_pMonster;
        AniMeshShutdown();
        ReleaseFogNodes();
        if (m_pWorld != nullptr)
            DestroyWorld(m_pWorld);
        SetWorld(nullptr);
        FreeGDCamera();
        ResetWorldCameraState();
        FreeMeshReadBuffers();
        ReleaseKeptTextures();
        // These globals outlive the fixture and are cleared so that the next test does not start
        // with pointers into this one's level.
        gpOctree = nullptr;
        gpGameData = nullptr;
        m_fakes.reset();
        UnwireSubsystems();
        BuildLog(BUILD_LOG_CLOSE, nullptr);
        srExit();
        SetGameDirectory("");
    }

    bool BuildAndLoad()
    {
        // The flag is raised for the build alone and is lowered before the result is looked at, so
        // a failed build does not leave it set.
        gfAllLevelsRun = true;
        const bool fBuilt = GetCompilerServices().OctBuildLevel(nullptr, "Levels\\Two.oct");
        gfAllLevelsRun = false;
        if (!fBuilt)
            return false;
        // The world is stored in the member before loading, so TearDown destroys it even when
        // LoadWorld fails.
        m_pWorld = CreateWorld();
        SetWorld(m_pWorld);
        return LoadWorld(m_pWorld, "Two.lvl", "Levels", "Levels\\Bitmaps\\", true);
    }

    // The monster stands at a point of the floor, its eye a metre up.
    Monster* Place(const Vector3& at)
    {
        // The definition is read on the first call only, and later calls just move the same
        // monster. Null means that the read failed.
        if (m_pMonster == nullptr &&
            !MonsterReadAllCycles(m_pWorld, "watcher", &m_pMonster, true, 0))
            return nullptr;
        m_pMonster->SetPosition(at);
        return m_pMonster;
    }

    fixtures::TempDir m_dir;
    compilertest::RecordingDisplay m_display;
    compilertest::BuildFatalThrows m_fatal;
    fixtures::ExpectNotBuilt m_notBuilt{[](const std::string&) { return true; }};
    std::optional<fixtures::ServiceFakes> m_fakes;
    World* m_pWorld = nullptr;
    Monster* m_pMonster = nullptr;
};

TEST_F(MonsterSightWiring, TheWallBlocksSightAndTheDoorwayDoesNot)
{
    ASSERT_TRUE(BuildAndLoad());
    ASSERT_NE(gpOctree, nullptr);
    Monster* pMonster = Place(Metres(2, 0, 0.75f));
    ASSERT_NE(pMonster, nullptr);
    // The monster stands at y 0 and its eye is one metre up: 0 + 1 * 500 = 500.
    EXPECT_FLOAT_EQ(MonsterEye(pMonster).y, 500.0f) << "target height of one metre";

    struct Case
    {
        const char* zName;
        Vector3 monster;
        Vector3 party;
        bool fSees;
    };
    // The party's y of 1 puts its eye level with the monster's, so these lines run flat. One
    // expected answer serves all the queries, in both directions.
    const Case cases[] = {
        {"same room", Metres(2, 0, 0.75f), Metres(4, 1, 2), true},
        {"behind the wall", Metres(2, 0, 0.75f), Metres(ROOM + 2, 1, 0.75f), false},
        {"over the wall's far end", Metres(2, 0, 5.5f), Metres(ROOM + 3, 1, 5.5f), false},
    };
    for (const Case& c : cases)
    {
        pMonster->SetPosition(c.monster);
        SetGDCameraPosition(c.party);
        EXPECT_EQ(MonsterCanSeeParty(pMonster), c.fSees) << c.zName;
        EXPECT_EQ(MonsterCanSeePoint(pMonster, c.party), c.fSees) << c.zName;
        EXPECT_EQ(PartyCanSeeMonster(pMonster, false), c.fSees) << c.zName;
        // Both results start as the opposite of what is expected, so a trace that left them
        // unwritten would fail.
        bool fClear = !c.fSees, fNoWall = !c.fSees;
        MonsterTraceToParty(pMonster, &fClear, &fNoWall);
        EXPECT_EQ(fClear, c.fSees) << c.zName;
        EXPECT_EQ(fNoWall, c.fSees) << c.zName;
        MonsterTraceFromPoint(pMonster, &fClear, &fNoWall, nullptr);
        EXPECT_EQ(fNoWall, c.fSees) << c.zName;
    }

    // The level geometry has an opening where the door stands: a point seen
    // through the doorway is in sight of the geometry alone.
    pMonster->SetPosition(Metres(3, 0, 3));
    // This line keeps z at 3 metres and so passes through the doorway. The next one slants towards
    // z 0.25 and meets the wall beside it.
    EXPECT_TRUE(MonsterCanSeePoint(pMonster, Metres(ROOM + 3, 1, 3)));
    EXPECT_FALSE(MonsterCanSeePoint(pMonster, Metres(ROOM + 1, 1, 0.25f)));

    // The box test sees the monster when any corner is in sight.
    pMonster->SetPosition(Metres(2, 0, 1));
    SetGDCameraPosition(Metres(4, 1, 4));
    EXPECT_TRUE(PartyCanSeeMonster(pMonster, true));
    SetGDCameraPosition(Metres(ROOM + 1, 1, 0.25f));
    EXPECT_FALSE(PartyCanSeeMonster(pMonster, true));
}

TEST_F(MonsterSightWiring, ACreatureInTheWayBlocksTheTraceButIsNoWall)
{
    ASSERT_TRUE(BuildAndLoad());
    ASSERT_NE(gpOctree, nullptr);
    ASSERT_NE(gpOctree->pNeighbours, nullptr);
    OneCreature neighbours(gpOctree->pNeighbours);
    // The octree now asks the wrapper. It is a local object, so the original pointer is restored
    // at the end of the test, before the fixture destroys the world.
    gpOctree->pNeighbours = &neighbours;
    Monster* pMonster = Place(Metres(1, 0, 2));
    ASSERT_NE(pMonster, nullptr);
    SetGDCameraPosition(Metres(5, 1, 2));
    struct Case
    {
        const char* zName;
        Vector3 creature;
        bool fClear;
    };
    // Between the two on the line of sight, and a metre and a half aside.
    for (const Case& c : {Case{"in the way", Metres(3, 1, 2), false},
                          Case{"aside", Metres(3, 1, 3.5f), true}})
    {
        SCOPED_TRACE(c.zName);
        // The eye looks from x 1 to x 5 at y 1 and z 2. At z 2 the creature's centre is on that
        // line; at z 3.5 it is 1.5 metres off, well beyond its half-metre radius.
        neighbours.at = c.creature;
        // The octree keeps its own note of the cell a creature is in, so changing the wrapper's
        // position alone would not move the creature there.
        gpOctree->UpdateMonsterCell(neighbours.iCreature, c.creature);
        bool fClear = !c.fClear, fNoWall = false;
        MonsterTraceToParty(pMonster, &fClear, &fNoWall);
        EXPECT_EQ(fClear, c.fClear);
        EXPECT_TRUE(fNoWall) << "a creature is no level geometry";
        EXPECT_TRUE(MonsterCanSeeParty(pMonster)) << "creatures do not block sight";
    }
    gpOctree->pNeighbours = neighbours.World();
}

TEST_F(MonsterSightWiring, AMonsterInTheSunsShadowDarkensInFifteenSteps)
{
    ASSERT_TRUE(BuildAndLoad());
    fixtures::FakeClock clock;
    // The library's ticks now come from the platform clock, which the fake controls, so the shade
    // moves only when the test advances it.
    srSetTimeSource(GetTickCount32);
    FreeKitTimer();
    Monster* pMonster = Place(Metres(2, 0, 0.75f));
    ASSERT_NE(pMonster, nullptr);
    m_pWorld->flObjectDrawDistance = 100000.0f;
    m_pWorld->flLightValue = 1.0f;
    SetGDCameraPosition(Metres(3, 1, 3));
    // The level's sun is moved behind the wall, low in the second room.
    Vector3 sun(0, 0, 0);
    ASSERT_TRUE(GetRenderServices().GetSunPosition(&sun.x)) << "the level brings its sun";
    auto* pSun = static_cast<srNode*>(srRegistry::find(srNode::sGetClassNode(), "SUN"));
    // The name is looked up under three classes. A hit among the lights replaces the plain node
    // found first, and the last hit wins.
    for (srClassNode* pClass : {dvLight::sGetClassNode(), srLight::sGetClassNode()})
        if (srClass* pFound = srRegistry::find(pClass, "SUN"))
            pSun = static_cast<srNode*>(pFound);
    ASSERT_NE(pSun, nullptr);
    // setLocation takes a position relative to the parent, while the wanted one is in world space.
    // With a world x of 100 and a local x of 30 the offset is 70, so a wanted 700 is set as 630
    // and ends up at 700. This holds as long as the parents only shift the node.
    const srVector3T<double> offset = pSun->getWorldSpaceLocation() - pSun->getLocation();
    const Vector3 wanted = Metres(ROOM + 2, 1, 0.75f);
    pSun->setLocation(
        srVector3T<double>(wanted.x - offset.x, wanted.y - offset.y, wanted.z - offset.z));
    // The position is read back through the render service to confirm that it follows the node
    // just moved.
    ASSERT_TRUE(GetRenderServices().GetSunPosition(&sun.x));
    ASSERT_NEAR(sun.x, wanted.x, 1.0f);
    pMonster->MonsterUpdate();
    EXPECT_FLOAT_EQ(pMonster->flShade, 0.75f) << "lit at the first update";
    EXPECT_EQ(pMonster->iSunState, 0) << "the first test finds the shadow";
    EXPECT_FLOAT_EQ(pMonster->flShadeTarget, 0.0f);
    INT32 iSteps = 0;
    // Going from 0.75 to 0 in 15 steps is 0.05 for each 25 ms, or 375 ms in all. The limit of 100
    // ends the loop if the shade never gets there.
    while (pMonster->flShade > 0.0f && iSteps < 100)
    {
        clock.Advance(25);
        pMonster->MonsterUpdate();
        ++iSteps;
    }
    EXPECT_EQ(iSteps, 15);
    // Moved into the light, it brightens back to 0.75 and stays there.
    pMonster->SetPosition(Metres(ROOM + 1, 0, 0.75f));
    // Marking the monster as moved far makes the very next update test the sun again, although the
    // clock has not advanced.
    pMonster->m_fMovedFar = 1;
    pMonster->MonsterUpdate();
    EXPECT_EQ(pMonster->iSunState, 1);
    // Thirty steps are twice what the darkening took, so the surplus shows that the shade stops at
    // 0.75 and does not climb past it.
    for (INT32 i = 0; i < 30; ++i)
    {
        clock.Advance(25);
        pMonster->MonsterUpdate();
    }
    EXPECT_FLOAT_EQ(pMonster->flShade, 0.75f);
    // The timer is dropped and the time source cleared while the fake clock still exists.
    FreeKitTimer();
    srSetTimeSource(nullptr);
}

TEST_F(MonsterSightWiring, CombatAsksTheSightLinesThroughTheObjectServices)
{
    ASSERT_TRUE(BuildAndLoad());
    Monster* pMonster = Place(Metres(2, 0, 0.75f));
    ASSERT_NE(pMonster, nullptr);
    ObjectServices& objects = GetObjectServices();
    // The monster stays where it is and only the party moves, so these cases need no monster
    // position.
    const struct
    {
        const char* zName;
        Vector3 party;
        bool fSees;
    } cases[] = {
        {"same room", Metres(4, 1, 2), true},
        {"behind the wall", Metres(ROOM + 2, 1, 0.75f), false},
    };
    for (const auto& c : cases)
    {
        SetGDCameraPosition(c.party);
        EXPECT_EQ(objects.MonsterCanSeeParty(pMonster), c.fSees) << c.zName;
        EXPECT_EQ(objects.PartyCanSeeMonster(pMonster, false), c.fSees) << c.zName;
        EXPECT_EQ(objects.MonsterCanSeePoint(pMonster, c.party), c.fSees) << c.zName;
        bool fClear = !c.fSees, fNoWall = !c.fSees;
        objects.MonsterTraceToParty(pMonster, &fClear, &fNoWall);
        EXPECT_EQ(fClear, c.fSees) << c.zName;
        EXPECT_EQ(fNoWall, c.fSees) << c.zName;
    }
    Vector3 eye(0, 0, 0);
    objects.MonsterEyePosition(pMonster, &eye);
    EXPECT_FLOAT_EQ(eye.y, MonsterEye(pMonster).y);
    // Height and y coordinate agree here because the monster stands on a floor at y 0.
    EXPECT_FLOAT_EQ(objects.MonsterEyeHeight(pMonster), MonsterEye(pMonster).y);
    EXPECT_FALSE(objects.MonsterHidden(pMonster));
}
} // namespace
