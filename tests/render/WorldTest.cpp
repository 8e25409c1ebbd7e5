// The world record: creation, loading with a stand-in level reader, the
// scene tree, teardown to nothing, the world queries and free spots.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "game/GameplayInit.h"
#include "render/3d.h"
#include "render/3dapi.h"
#include "render/GDCamera.h"
#include "render/RenderServicesImpl.h"
#include "render/quad.h"
#include "sr/srHeap.h"
#include "sr/srLight.h"
#include "sr/srScene.h"

namespace
{
// What the stand-in level reader saw, and what it adds to the world.
struct ReaderLog
{
    int iCalls = 0;
    bool fRebuild = false;
    std::string levelName;
    // Tells which level file was opened: "level bytes" is 11 bytes long and "processed level" is
    // 15.
    UINT32 uiFileSize = 0;
    bool fAnswer = true;
};
// Kept at file level because the reader is a free function with no object to write to. The fixture
// resets it, so counts start at zero in each test.
ReaderLog s_reader;

// Records its arguments and puts a named position and a particle node into the world. It does so
// before returning fAnswer, so a load that fails here also leaves objects behind for DestroyWorld.
bool FakeReadLevel(World* pWorld, FileHandle hFile, bool fRebuild, const char* zLevelName)
{
    ++s_reader.iCalls;
    s_reader.fRebuild = fRebuild;
    // Building a std::string from a null pointer is undefined, so a missing name is stored as an
    // empty one.
    s_reader.levelName = zLevelName ? zLevelName : "";
    s_reader.uiFileSize = FileGetSize(hFile);
    auto* pNamed = new NamedPosition();
    pNamed->name = "Gate";
    pNamed->position[0] = 1;
    pNamed->position[1] = 2;
    pNamed->position[2] = 3;
    pNamed->uiValue = 7;
    pNamed->auiValues[0] = 8;
    pNamed->auiValues[1] = 9;
    pNamed->auiValues[2] = 10;
    pWorld->plsNamedPositions.push_back(pNamed);
    srNode* pParticle = new srNode();
    pParticle->setName("FuzzBlast");
    pParticle->setParent(pWorld->pDynamicScene, 1);
    pWorld->plsParticles.push_back(pParticle);
    return s_reader.fAnswer;
}

// Follows the sibling chain, so the names come in child order and a changed order fails a
// comparison as much as a missing node does.
std::vector<std::string> ChildNames(srNode* pNode)
{
    std::vector<std::string> names;
    for (srNode* pChild = pNode->getFirstChild(); pChild; pChild = pChild->getNextSibling())
        names.push_back(pChild->getName());
    return names;
}

class WorldTest : public rendertest::GameDirectory
{
  protected:
    void SetUp() override
    {
        GameDirectory::SetUp();
        s_reader = ReaderLog();
        // The reader is set for the whole program, so the previous one is kept here and put back
        // in TearDown for tests that follow.
        m_pfnPrevious = SetLevelReader(FakeReadLevel);
        m_dir.WriteFile("Levels/Town.lvl", std::string("level bytes"));
        m_dir.WriteFile("Levels/Town.pvl", std::string("processed level"));
        // Warm up the classes the world uses, so that their registration
        // is not counted as live objects.
        World* pWarm = CreateWorld();
        LoadWorld(pWarm, "Town.lvl", "Levels", "Town", false);
        DestroyWorld(pWarm);
        FreeGDCamera();
        // The warm-up load went through the same reader and log, so both are cleared before a test
        // starts counting.
        s_reader = ReaderLog();
        m_fakes.log.Clear();
        // Taken last, once the warm-up world is gone. A test that comes back to this count has
        // left no library object behind.
        m_uiBlocks = srHeap::getBlockCount();
    }
    void TearDown() override
    {
        SetLevelReader(m_pfnPrevious);
        FreeGDCamera();
        ResetWorldCameraState();
        GameDirectory::TearDown();
    }

    fixtures::AssertionsThrow m_asserts;
    LevelReader m_pfnPrevious = nullptr;
    size_t m_uiBlocks = 0;
};

TEST_F(WorldTest, CreateAndLoadBuildTheNamedSceneTree)
{
    World* pWorld = CreateWorld();
    ASSERT_NE(pWorld, nullptr);
    ASSERT_TRUE(LoadWorld(pWorld, "Town.lvl", "Levels", "Town", true));

    srScene* pScene = pWorld->pStaticScene;
    EXPECT_STREQ(pScene->getName(), "Dun-Vale Scene Static Scene");
    EXPECT_EQ(pScene->getColor(), (srVector3T<float>{1, 1, 1}));
    // The particle is missing from this list because the reader hung it one level lower, under the
    // dynamic scene.
    EXPECT_EQ(ChildNames(pScene),
              (std::vector<std::string>{"Dun-Vale Level", "Dun-Vale Dynamic Scene",
                                        "Dunvale Camera", "CameraLight"}));
    EXPECT_EQ(pWorld->pLevelNode->getParent(), pScene);
    EXPECT_EQ(pWorld->pDynamicScene->getParent(), pScene);
    EXPECT_EQ(pWorld->psrCamera->getParent(), pScene);
    EXPECT_EQ(ChildNames(pWorld->pDynamicScene), (std::vector<std::string>{"FuzzBlast"}));

    srLight* pLight = pWorld->pCameraLight;
    ASSERT_NE(pLight, nullptr);
    EXPECT_EQ(pLight->getGroupMask(), 2u);
    EXPECT_EQ(pLight->getDiffuseColor(), (srVector3T<float>{1.0f, 0.85f, 0.39f}));
    EXPECT_EQ(pLight->getAmbientColor(), (srVector3T<float>{0, 0, 0}));
    EXPECT_FLOAT_EQ(pLight->getIntensity(), 1.0f);
    EXPECT_NEAR(LightRadius(pLight), 4000.0, 0.5) << "the range set for the camera light";
    EXPECT_EQ(pWorld->lights, (std::vector<srLight*>{pLight}));

    EXPECT_EQ(pWorld->fLoaded, 1);
    EXPECT_TRUE(pWorld->psrMeshes.empty()) << "no octree";
    EXPECT_EQ(s_reader.iCalls, 1);
    EXPECT_TRUE(s_reader.fRebuild) << "without an octree the rebuild flag stays";
    EXPECT_EQ(s_reader.levelName, "Town");
    EXPECT_EQ(s_reader.uiFileSize, 11u) << "the named level file is read";
    EXPECT_EQ(GetWorldList(), (std::vector<World*>{pWorld}));
    EXPECT_FLOAT_EQ(pWorld->flFogStartFraction, 0.75f);
    EXPECT_FLOAT_EQ(pWorld->flFogEndFraction, 1.0f);

    DestroyWorld(pWorld);
    EXPECT_TRUE(GetWorldList().empty());
    EXPECT_EQ(srHeap::getBlockCount(), m_uiBlocks) << "no library object outlives the world";
}

TEST_F(WorldTest, AnOctreeSwitchesToTheProcessedLevelAndIsFreedWithTheWorld)
{
    auto& world = m_fakes.world;
    // The fakes hand out these pointers and count their deletion without reading through them, so
    // no real octree or game data is needed.
    auto* pOctree = reinterpret_cast<Octree*>(0x1000);
    auto* pGameData = reinterpret_cast<GameData*>(0x2000);
    std::string octreePath;
    world.onCheckOctFileCurrent = [&](const char* zPath)
    {
        octreePath = zPath;
        return 0;
    };
    // Reading the octree also yields the game data through the second argument, which is why the
    // separate game-data read must not take place.
    world.onReadOctFile = [&](const char*, GameData** ppGameData)
    {
        *ppGameData = pGameData;
        return pOctree;
    };
    world.onOctreeSubMeshCount = [](Octree*) { return 3u; };

    World* pWorld = CreateWorld();
    ASSERT_TRUE(LoadWorld(pWorld, "Town.lvl", "Levels", "Town", true));
    EXPECT_EQ(octreePath, "Levels\\Town.oct");
    EXPECT_EQ(pWorld->pOctree, pOctree);
    EXPECT_EQ(pWorld->pGameData, pGameData);
    // Three sub-meshes plus the closing null slot make four.
    EXPECT_EQ(pWorld->psrMeshes.size(), 4u) << "one slot per sub-mesh and a terminator";
    EXPECT_EQ(s_reader.uiFileSize, 15u) << "the processed level file is read";
    EXPECT_FALSE(s_reader.fRebuild) << "an octree clears the rebuild flag";
    EXPECT_EQ(m_fakes.log.Count("World.ReadGameData"), 0u) << "the octree gave the game data";
    EXPECT_EQ(m_fakes.log.Count("World.OctreeUpdateVisibility"), 1u) << "the octree's visibility";

    DestroyWorld(pWorld);
    EXPECT_EQ(m_fakes.log.Count("World.DeleteOctree"), 1u);
    EXPECT_EQ(m_fakes.log.Count("World.DeleteGameData"), 1u);
    EXPECT_EQ(srHeap::getBlockCount(), m_uiBlocks);
}

TEST_F(WorldTest, LoadWorldFailures)
{
    // Game data that cannot be set up fails the load; the world stays listed.
    m_fakes.world.onReadGameData = [](const char*) { return reinterpret_cast<GameData*>(0x10); };
    World* pWorld = CreateWorld();
    EXPECT_FALSE(LoadWorld(pWorld, "Town.lvl", "Levels", "Town", false));
    EXPECT_EQ(GetWorldList(), (std::vector<World*>{pWorld}));
    DestroyWorld(pWorld);
    // Back to the default answer, so that the cases below fail for their own reasons and not over
    // the game data.
    m_fakes.world.onReadGameData = nullptr;

    struct Case
    {
        // The missing file stops the load when its handle is checked; with the good file, the
        // reader's false answer stops it at a later check.
        const char* zName;
        bool fReaderAnswer;
        const char* zExpression;
    } cases[] = {{"Missing.lvl", true, "hFile"}, {"Town.lvl", false, "fSuccess"}};
    for (const Case& c : cases)
    {
        s_reader.fAnswer = c.fReaderAnswer;
        World* pFailing = CreateWorld();
        // Caught by hand and not with EXPECT_THROW, because the expression text shows which check
        // stopped the load.
        try
        {
            LoadWorld(pFailing, c.zName, "Levels", "Town", false);
            ADD_FAILURE() << c.zName << " loaded";
        }
        catch (const fixtures::AssertionFailure& failure)
        {
            EXPECT_EQ(failure.expression, c.zExpression);
        }
        // A world whose load broke off must still be freed whole; the block count after the loop
        // would show what was left.
        DestroyWorld(pFailing);
    }
    EXPECT_THROW(LoadWorld(nullptr, "Town.lvl", "Levels", "Town", false),
                 fixtures::AssertionFailure);
    EXPECT_EQ(srHeap::getBlockCount(), m_uiBlocks);
}

TEST(WorldPaths, LevelFileNamesGiveEveryDerivedPath)
{
    struct Case
    {
        // Just the part after the last dot is replaced, so "Deep.Cave.lvl" becomes
        // "Deep.Cave.pvl". "Keep" has no dot: its processed name stays the same and the other
        // endings are appended.
        const char *zName, *zDirectory, *zProcessed, *zGameData, *zOctree, *zMaterials;
    } cases[] = {
        {"Town.lvl", "Levels", "Levels\\Town.pvl", "Levels\\Town.kgd", "Levels\\Town.oct",
         "Levels\\Town.mat"},
        {"Deep.Cave.lvl", "Data\\Levels", "Data\\Levels\\Deep.Cave.pvl",
         "Data\\Levels\\Deep.Cave.kgd", "Data\\Levels\\Deep.Cave.oct",
         "Data\\Levels\\Deep.Cave.mat"},
        {"Keep", "L", "L\\Keep", "L\\Keep.kgd", "L\\Keep.oct", "L\\Keep.mat"},
    };
    for (const Case& c : cases)
    {
        LevelPaths paths = DeriveLevelPaths(c.zName, c.zDirectory);
        EXPECT_EQ(paths.level, std::string(c.zDirectory) + "\\" + c.zName);
        EXPECT_EQ(paths.processed, c.zProcessed);
        EXPECT_EQ(paths.gameData, c.zGameData);
        EXPECT_EQ(paths.octree, c.zOctree);
        EXPECT_EQ(paths.materials, c.zMaterials);
    }
}

TEST_F(WorldTest, NamedLocationsAndParticlesAreFoundIgnoringCase)
{
    World* pWorld = CreateWorld();
    ASSERT_TRUE(LoadWorld(pWorld, "Town.lvl", "Levels", "Town", false));
    SetWorld(pWorld);
    ASSERT_TRUE(PrepareGDCamera());
    gpGDCamera->vPosition = {5, 1000, 6};

    // The reader adds no position of this name; it is answered from the party camera. There is no
    // value to go with it, so the 99 below must survive.
    for (const char* zParty : {"party", "Party", "PARTY"})
    {
        float at[3] = {0, 0, 0};
        UINT32 uiValue = 99;
        EXPECT_TRUE(FindNamedLocation(zParty, at, &uiValue, nullptr));
        EXPECT_EQ(at[0], 5.0f);
        EXPECT_EQ(at[1], 1000.0f);
        EXPECT_EQ(uiValue, 99u) << "the other outputs are left alone";
    }
    float at[3] = {0, 0, 0};
    UINT32 uiValue = 0, values[3] = {0, 0, 0};
    EXPECT_TRUE(FindNamedLocation("gATE", at, &uiValue, values));
    EXPECT_EQ(at[2], 3.0f);
    EXPECT_EQ(uiValue, 7u);
    EXPECT_EQ(values[2], 10u);
    // The two value outputs may be null when a caller wants just the position.
    EXPECT_TRUE(FindNamedLocation("Gate", at, nullptr, nullptr));
    EXPECT_FALSE(FindNamedLocation("Nowhere", at, nullptr, nullptr));
    EXPECT_FALSE(FindNamedLocation(nullptr, at, nullptr, nullptr));
    // The same through the rendering layer's service.
    RenderServicesImpl render;
    Vector3 gate{0, 0, 0};
    EXPECT_TRUE(render.FindNamedLocation("gate", &gate));
    EXPECT_EQ(gate, (Vector3{1, 2, 3}));
    EXPECT_FALSE(render.FindNamedLocation("Nowhere", &gate));
    EXPECT_FALSE(render.FindNamedLocation("Gate", nullptr));

    EXPECT_NE(FindParticleInWorld(pWorld, "fuzzblast"), nullptr);
    EXPECT_EQ(FindParticleInWorld(pWorld, "Other"), nullptr);
    EXPECT_EQ(FindParticleInWorld(nullptr, "FuzzBlast"), nullptr);
    DestroyWorld(pWorld);
    EXPECT_EQ(GetWorld(), nullptr) << "the destroyed level world is forgotten";
}

TEST_F(WorldTest, TheLevelWorldListsTakeWhatAnyWorldIsGiven)
{
    World* pLevel = CreateWorld();
    World* pSky = CreateWorld();
    SetWorld(pLevel);
    SetSkyWorld(pSky);
    auto* pMonster = reinterpret_cast<Monster*>(0x40);
    auto* pItem = reinterpret_cast<ItemRep*>(0x50);
    // The sky world is passed in, yet the entry lands in the list of the world given to SetWorld:
    // the argument does not choose the list.
    AddMonsterToWorld(pSky, pMonster);
    AddItemToWorld(pSky, pItem);
    EXPECT_EQ(pLevel->plsMonsters, (std::vector<Monster*>{pMonster}));
    EXPECT_EQ(pLevel->plsItems, (std::vector<ItemRep*>{pItem}));
    EXPECT_TRUE(pSky->plsMonsters.empty());
    // A null world works as well, since the level world's list is the one searched.
    RemoveMonsterFromWorld(nullptr, pMonster);
    RemoveItemFromWorld(pSky, pItem);
    EXPECT_TRUE(pLevel->plsMonsters.empty());
    EXPECT_TRUE(pLevel->plsItems.empty());
    DestroyWorld(pSky);
    DestroyWorld(pLevel);
    EXPECT_EQ(srHeap::getBlockCount(), m_uiBlocks);
}

// Walls at x = fixed planes: a traced segment stops where it meets one.
class Walls
{
  public:
    // The handler holds a pointer to this object, so the object must stay in scope while traces
    // run. Creating another Walls on the same fakes replaces the handler.
    explicit Walls(fixtures::ServiceFakes& fakes, std::vector<float> planes)
        : m_planes(std::move(planes))
    {
        fakes.world.onTraceSegment = [this](const float* pStart, float* pEnd, UINT32)
        {
            // Noted before clipping, so the list holds the points that were asked for and not
            // where the segments stopped.
            ends.push_back({pEnd[0], pEnd[1], pEnd[2]});
            // Planes are tried in list order and not by distance. That still finds the right wall
            // when the segment starts between the two planes, as it can then cross just one.
            for (float x : m_planes)
            {
                // A segment ending exactly on a plane meets it, but one starting on it does not.
                // The start and end therefore differ in x, and the division below cannot be by
                // zero.
                bool fCrosses = (pStart[0] < x && pEnd[0] >= x) || (pStart[0] > x && pEnd[0] <= x);
                if (!fCrosses)
                    continue;
                // With a start at 0, an end at 250 and a wall at 100, t is 0.4 and the end is
                // pulled back to x = 100.
                float t = (x - pStart[0]) / (pEnd[0] - pStart[0]);
                for (int i = 0; i < 3; ++i)
                    pEnd[i] = pStart[i] + t * (pEnd[i] - pStart[i]);
                return 1;
            }
            return 0;
        };
    }
    std::vector<srVector3T<float>> ends;

  private:
    std::vector<float> m_planes;
};

TEST_F(WorldTest, IsSpotFreeAgainstWalls)
{
    struct Case
    {
        const char* zName;
        std::vector<float> walls;
        bool fFree;
        // A wall at 100 and a radius of 250 move the spot to -150. The corridor is 480 wide where
        // the spot needs 500, so no move can make it fit.
        float flX; // where the spot ends up
    } cases[] = {
        {"open space", {}, true, 0.0f},
        {"a wall 100 to the right", {100.0f}, true, 100.0f - 250.0f},
        {"a wall 100 to the left", {-100.0f}, true, -100.0f + 250.0f},
        {"a corridor narrower than the spot", {-240.0f, 240.0f}, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zName);
        Walls walls(m_fakes, c.walls);
        float at[3] = {0, 0, 0};
        // The last two arguments ask for items and monsters, in that order; with both false, walls
        // alone decide.
        EXPECT_EQ(IsSpotFree(250.0f, at, false, false), c.fFree);
        if (c.fFree)
        {
            EXPECT_NEAR(at[0], c.flX, 0.01f) << "the radius away from the wall";
        }
    }
}

TEST_F(WorldTest, IsSpotFreeKeepsClearOfMonstersAndItems)
{
    World* pLevel = CreateWorld();
    SetWorld(pLevel);
    Walls open(m_fakes, {});
    pLevel->plsMonsters.push_back(reinterpret_cast<Monster*>(0x40));
    m_fakes.objects.onMonster3DGetPosition = [](Monster*, Vector3* p)
    {
        *p = {0, 0, 400};
        return true;
    };
    m_fakes.objects.onMonsterRadius = [](Monster*, bool) { return 100.0f; };
    float at[3] = {0, 0, 0};
    EXPECT_TRUE(IsSpotFree(250.0f, at, false, true)) << "400 is not below 250 + 100";
    // Moves the spot to 349 from the monster at z = 400, one unit less than the two radii
    // together.
    at[2] = 51;
    EXPECT_FALSE(IsSpotFree(250.0f, at, false, true));
    EXPECT_TRUE(IsSpotFree(250.0f, at, true, false)) << "monsters only count when asked";

    // An item's radius is that of the sphere around its box: here 100.
    pLevel->plsMonsters.clear();
    pLevel->plsItems.push_back(reinterpret_cast<ItemRep*>(0x50));
    m_fakes.objects.onItemGetPosition = [](ItemRep*, float* p)
    {
        p[0] = 349.0f;
        p[1] = p[2] = 0.0f;
    };
    m_fakes.objects.onItemGetBounds = [](ItemRep*, float* pMin, float* pMax)
    {
        for (int i = 0; i < 3; ++i)
        {
            // Half-sides of 100 / sqrt(3) give a half-diagonal of sqrt(3 x 100 x 100 / 3) = 100,
            // which is the item's radius.
            pMin[i] = -100.0f / std::sqrt(3.0f);
            pMax[i] = 100.0f / std::sqrt(3.0f);
        }
        return true;
    };
    float spot[3] = {0, 0, 0};
    EXPECT_FALSE(IsSpotFree(250.0f, spot, true, false)) << "349 is below 250 + 100";
    EXPECT_TRUE(IsSpotFree(250.0f, spot, false, true)) << "items only count when asked";
    // The entry does not point at a real item, so it is taken out before the world is destroyed.
    pLevel->plsItems.clear();
    DestroyWorld(pLevel);
}

TEST_F(WorldTest, FindFreeSpotTriesPlusZThenPlusXOnly)
{
    // Walls on both sides of x = 0 make the spot itself too narrow; the +z
    // candidate is inside the same corridor, the +x one beyond a wall.
    Walls walls(m_fakes, {-240.0f, 240.0f});
    float at[3] = {0, 0, 0};
    EXPECT_FALSE(FindFreeSpot(250.0f, at, false, false));
    EXPECT_EQ(at[0], 0.0f) << "the position stays when nothing is found";
    bool fMinus = false;
    // The spot's radius is 250, so a trace that ends beyond -300 on one axis would point to a
    // candidate moved in that direction.
    for (const auto& end : walls.ends)
        fMinus |= (end.z < -300.0f && end.x == 0.0f) || (end.x < -300.0f && end.z == 0.0f);
    EXPECT_FALSE(fMinus) << "-x and -z are never candidates";

    // In a corridor along x, +z is walled off but +x is open.
    m_fakes.world.onTraceSegment = [](const float* pStart, float* pEnd, UINT32)
    {
        // Walls at z = -200 and z = 200.
        for (float z : {-200.0f, 200.0f})
            if ((pStart[2] < z && pEnd[2] >= z) || (pStart[2] > z && pEnd[2] <= z))
            {
                float t = (z - pStart[2]) / (pEnd[2] - pStart[2]);
                for (int i = 0; i < 3; ++i)
                    pEnd[i] = pStart[i] + t * (pEnd[i] - pStart[i]);
                return 1;
            }
        return 0;
    };
    // These walls are 400 apart and a radius of 250 needs 500. A step along x stays between the
    // same two walls, so it does not help.
    float spot[3] = {0, 0, 0};
    EXPECT_FALSE(FindFreeSpot(250.0f, spot, false, false)) << "the corridor is narrower everywhere";

    // A single wall 100 ahead: the spot moves back to keep 250 from it.
    Walls ahead(m_fakes, {100.0f});
    float near[3] = {0, 0, 0};
    EXPECT_TRUE(FindFreeSpot(250.0f, near, false, false));
    EXPECT_NEAR(near[0], -150.0f, 0.01f);
}

// A level without octree whose reader builds a quad tree with one hidden
// object in the cell under the party camera.
srNode* s_pQuadObject = nullptr;
// As a free function it gets the node to hide through s_pQuadObject, which must be set before the
// load.
bool ReadQuadLevel(World* pWorld, FileHandle, bool, const char*)
{
    pWorld->pQuads = BuildQuadTree(nullptr, {-5500, 0, -5500}, {50000, 0, 50000});
    pWorld->flObjectDrawDistance = 55000.0f;
    pWorld->pQuads->Cell(1, 1)->objects.push_back({QUAD_OBJECT_HIDDEN_KIND, s_pQuadObject});
    return pWorld->pQuads != nullptr;
}

TEST_F(WorldTest, TheFirstQuadTreePassAfterLoadingSeesEveryCellAfresh)
{
    // The node is a local and the quad tree holds its address, so the world has to be destroyed
    // before this function returns.
    srNode object;
    s_pQuadObject = &object;
    SetLevelReader(ReadQuadLevel);
    World* pWorld = CreateWorld();
    ASSERT_TRUE(LoadWorld(pWorld, "Town.lvl", "Levels", "Town", false));
    ASSERT_NE(pWorld->pQuads, nullptr);
    EXPECT_EQ(pWorld->pQuads->uiStamp, 1u);
    EXPECT_EQ(pWorld->nodesToHide, (std::vector<srNode*>{&object}))
        << "the camera's cell was seen in the loader's pass";
    // The loader's pass just queued the node; the hidden flag is set when this update works
    // through the queue.
    UpdateWorld(pWorld);
    EXPECT_TRUE(object.isFlagSet(SR_NODE_HIDDEN));
    DestroyWorld(pWorld);
    // Cleared because the pointer outlives the test while the node it names does not.
    s_pQuadObject = nullptr;
}

TEST_F(WorldTest, PerFrameUpdateHidesQueuedNodesAndStepsTheLevelWorldOnly)
{
    World* pLevel = CreateWorld();
    ASSERT_TRUE(LoadWorld(pLevel, "Town.lvl", "Levels", "Town", false));
    World* pSky = CreateWorld();
    // Loaded from the same file as the level, so stepping the sky world too would raise the
    // trigger and timer counts below to 2.
    ASSERT_TRUE(LoadWorld(pSky, "Town.lvl", "Levels", "Sky", false));
    SetWorld(pLevel);
    SetSkyWorld(pSky);
    // The first child is the particle node that the reader put there.
    srNode* pHide = pLevel->pDynamicScene->getFirstChild();
    pLevel->nodesToHide.push_back(pHide);
    pLevel->plsMonsters.push_back(reinterpret_cast<Monster*>(0x40));
    m_fakes.log.Clear();

    gStatus.fNPCInteractionPending = 1;
    // A time of 0 against a clock of 1000000 seconds puts the pending interaction long past, so
    // the timers have to clear its flag.
    gStatus.uiNPCInteractionTime = 0;
    gStatus.uiGameSeconds = 1000000;
    UpdateWorlds();
    EXPECT_EQ(gStatus.fNPCInteractionPending, 0) << "the NPC story timers ran";
    // gStatus is global, so the clock is put back to 0 for later code.
    gStatus.uiGameSeconds = 0;
    EXPECT_TRUE(pHide->isFlagSet(SR_NODE_HIDDEN));
    EXPECT_TRUE(pLevel->nodesToHide.empty());
    EXPECT_EQ(m_fakes.log.Count("Objects.UpdateWorldMonster"), 1u);
    EXPECT_EQ(m_fakes.log.Count("Level.UpdateTriggers"), 1u) << "the sky world is not stepped";
    EXPECT_EQ(m_fakes.log.Count("Level.UpdateLevelTimers"), 1u);

    // Visibility is recomputed once when asked, then not again.
    InvalidateVisibility();
    m_fakes.log.Clear();
    UpdateWorlds();
    EXPECT_EQ(m_fakes.log.Count("MainScreen.MGSRequestTargetUpdate"), 1u);
    EXPECT_FALSE(IsVisibilityPending());
    UpdateWorlds();
    EXPECT_EQ(m_fakes.log.Count("MainScreen.MGSRequestTargetUpdate"), 1u);
    // Holding updates off must not lose the request: it stays pending through the call below and
    // is served once updates are allowed again.
    SetVisibilityUpdates(false);
    InvalidateVisibility();
    UpdatePendingVisibility();
    EXPECT_TRUE(IsVisibilityPending()) << "updates held off";
    SetVisibilityUpdates(true);
    UpdatePendingVisibility();
    EXPECT_FALSE(IsVisibilityPending());

    DestroyWorld(pSky);
    DestroyWorld(pLevel);
    EXPECT_EQ(srHeap::getBlockCount(), m_uiBlocks);
}
} // namespace
