// Processed levels written by the compiler and read back by the game's level
// reader into a world, in both forms: the compiled form of a level with an
// octree (terminators after every section) and the back-to-back form of a
// level without one; and the damaged files the reader must refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compiler/BuildTestSupport.h"
#include "fixtures/CollisionWorld.h"
#include "fixtures/Fixtures.h"
#include "fixtures/LevelFileWriter.h"
#include "fixtures/NotBuiltFixtures.h"
#include "fixtures/ServiceFakes.h"
#include "fixtures/TargaWriter.h"
#include "platform/FileManager.h"
#include "render/3d.h"
#include "render/3dapi.h"
#include "render/CameraPaths.h"
#include "render/Environment.h"
#include "render/GDCamera.h"
#include "render/ReadLevel.h"
#include "render/ReadMesh.h"
#include "render/dvBinIStream.h"
#include "render/dvLight.h"
#include "render/dvModelInstance.h"
#include "render/dvParticle.h"
#include "render/quad.h"
#include "screens/AutomapData.h"
#include "screens/FrontEndServicesImpl.h"
#include "services/ServiceRegistry.h"
#include "sr/srCore.h"
#include "sr/srLight.h"
#include "sr/srScene.h"
#include "world/GameData.h"
#include "world/Octree.h"
#include "world/WorldServicesImpl.h"

namespace
{
using compilertest::BuildFatal;
using compilertest::BuildFatalThrows;
using compilertest::RecordingDisplay;
using fixtures::ByteWriter;

constexpr UINT32 TERMINATOR = 0xFFFFFFFF;
constexpr const char* BITMAP_DIR = "Levels\\Bitmaps\\";

// A closed box 4 m wide, 12 triangles facing inwards, one texture.
ByteWriter BoxRoomMesh()
{
    // In metres; the reader multiplies by 500. Corner i takes x from bit 0 of its index, y from
    // bit 1 and z from bit 2.
    const float s = 4.0f;
    const float corners[8][3] = {{0, 0, 0}, {s, 0, 0}, {0, s, 0}, {s, s, 0},
                                 {0, 0, s}, {s, 0, s}, {0, s, s}, {s, s, s}};
    // The corner order sets the facing: for 0, 1, 3 the cross product of the edges points to +z,
    // into the room from its z = 0 wall. Swapping two corners would turn the triangle outwards.
    const UINT32 faces[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                                 {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
    ByteWriter out;
    out.U32(1).I32(8).I32(12);
    for (const auto& c : corners)
        out.F32(c[0]).F32(c[1]).F32(c[2]);
    for (const auto& f : faces)
    {
        // Three corner indexes, then the same fixed values for every face. The reader takes
        // records by size, so a field left out here would shift all that follows.
        out.U32(f[0]).U32(f[1]).U32(f[2]);
        for (int i = 0; i < 6; ++i)
            out.F32(0.0f);
        out.U32(1).U8(0);
    }
    return out;
}

// A texture record of version 3 whose slot 0 is the image, fully opaque.
void WriteOpaqueTexture(ByteWriter& out, const std::string& image)
{
    // The record is 282 bytes: 1 + 40 + 40 + 120 + 52 + 4 = 257 are written by field, and the last
    // Zeros fills the other 25.
    out.U8(3).Zeros(40).FixedString(image, 40).Zeros(120).Zeros(52).F32(1.0f).Zeros(282 - 257);
}

// A light record of version 2 with its own colour, position and flags.
void WriteNamedLight(ByteWriter& out, const std::string& name, UINT8 ubDynamic, UINT8 ubOn,
                     float flRed)
{
    // Eight bytes of head, then position, colour, intensity 0.75 and range 10, then the name. The
    // position therefore starts at byte 8, the colour at 20, the intensity at 32 and the range at
    // 36, which the float field cases rely on.
    out.U16(2).U8(ubDynamic).U8(ubOn).U8(0).Zeros(3);
    out.F32(1).F32(2).F32(3).F32(flRed).F32(0.5f).F32(0.25f).F32(0.75f).F32(10);
    out.FixedString(name, 20);
}

// The fog section with floats where the reader takes floats.
void WriteFogSection(ByteWriter& out, float flViewMetres)
{
    // The start fraction lies at byte 5, the end fraction at 9, the view distance at 21 and the
    // camera position at 26. FOG_VALUES and the offsets added to it depend on this layout.
    out.U32(1).U8(0).F32(0.5f).F32(0.9f).F32(1.0f).F32(0.8f).F32(flViewMetres).U8(1);
    out.F32(1).F32(2).F32(3).U8(0).U8(0);
}

// The editor level of the tests: the box room and one record of each kind
// the reader turns into world objects without the level runtime.
fixtures::EditorLevel RichLevel()
{
    // Starts from the smallest level and replaces sections. Each one gets a fresh ByteWriter
    // first, because writing to the existing one would append behind the bytes it already holds.
    fixtures::EditorLevel level = fixtures::EditorLevel::Smallest();
    level.mesh = BoxRoomMesh();
    level.textures = ByteWriter();
    // Two records; the second names the image that SetUp writes to the bitmap folder.
    level.textures.U16(2);
    WriteOpaqueTexture(level.textures, "");
    WriteOpaqueTexture(level.textures, "wall.tga");
    level.lights = ByteWriter();
    // The count must match the four records below: one of version 1, which has no name, and three
    // named ones of version 2.
    level.lights.U16(4);
    // Version 1: a static light even though its on flag is 0.
    level.lights.U16(1).U8(0).U8(0).U8(0).Zeros(3);
    level.lights.F32(1).F32(2).F32(3).F32(1).F32(1).F32(1).F32(1).F32(10);
    WriteNamedLight(level.lights, "SunLight1", 0, 1, 0.3f);
    // Dynamic and off: it is still created, unlike the static light that is off.
    WriteNamedLight(level.lights, "Torch", 1, 0, 0.6f);
    WriteNamedLight(level.lights, "Unlit", 0, 0, 0.9f); // skipped
    level.missiles = ByteWriter();
    // Just a count of 5 with no records behind it. The test of the form without octree reads
    // exactly to the end of the file, so the count alone is the whole section.
    level.missiles.U32(5);
    level.cameras = ByteWriter();
    level.cameras.U32(2);
    // The flag tells whether the camera has a speed of its own: Slow must get the default 15, Fast
    // its own 30.
    fixtures::WriteCamera(level.cameras, "Slow", false, 2);
    fixtures::WriteCamera(level.cameras, "Fast", true, 1);
    level.fog = ByteWriter();
    WriteFogSection(level.fog, 80.0f);
    level.clipPlanes = ByteWriter();
    // The wobble flag, the count and the first record's leading byte. The count therefore lies at
    // byte 4 of the section, where a damage case overwrites it.
    level.clipPlanes.U32(1).U32(1).U8(0).FixedString("water line", 64);
    level.clipPlanes.F32(1).F32(0.5f).F32(2).F32(9);
    level.particles = ByteWriter();
    // Three floats of colour offset, then the count of systems. The first record's version byte
    // follows at 16 and its fields at 17.
    level.particles.F32(0.1f).F32(0.2f).F32(0.3f).U32(2);
    fixtures::WriteParticleSystem(level.particles, 3, "CloudBank");
    fixtures::WriteParticleSystem(level.particles, 1, "sparks");
    level.namedPositions = ByteWriter();
    level.namedPositions.U32(2);
    fixtures::WriteNamedPosition(level.namedPositions, "Gate");
    fixtures::WriteNamedPosition(level.namedPositions, "Well");
    return level;
}

// A path record at the file position, read as the path reader of the
// animated objects does; each read gives a new distinct path.
struct PathFake
{
    // One allocated byte per path gives each a distinct address to hand out as a PathAI pointer.
    // It serves as an identity and must not be dereferenced as a path.
    std::vector<std::unique_ptr<UINT8>> paths;
    bool Read(PathAI** ppPath, FileHandle hFile)
    {
        // The count of points is little-endian in bytes 10 to 13, and byte 1 selects the size of a
        // point. The whole record has to be consumed, or the section after it would be read from
        // the wrong place.
        UINT8 head[14];
        UINT32 uiRead = 0;
        if (!FileRead(hFile, head, sizeof(head), &uiRead) || uiRead != sizeof(head))
            return false;
        const UINT32 uiPoints = head[10] | head[11] << 8 | head[12] << 16 | UINT32(head[13]) << 24;
        // A point takes 40 bytes when byte 1 is 2 and 28 otherwise: two points are 80 or 56 bytes.
        std::vector<UINT8> points(size_t(uiPoints) * (head[1] == 2 ? 40 : 28));
        if (!points.empty() && (!FileRead(hFile, points.data(), UINT32(points.size()), &uiRead) ||
                                uiRead != points.size()))
            return false;
        paths.push_back(std::make_unique<UINT8>(0));
        *ppPath = reinterpret_cast<PathAI*>(paths.back().get());
        return true;
    }
};

// Compile turns an editor level into Box.oct and Box.pvl in a temporary game directory, and Load
// reads them into m_pWorld. The damage tests change the bytes of Box.pvl between the two steps.
// Fatal errors and assertions become exceptions, so a refused file ends in a catch block.
class PvlReadTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Points the game at the temporary directory first, since the relative paths used by the
        // compiler and the reader start there.
        SetGameDirectory(m_dir.Path().c_str());
        srInit();
        RegisterTextureStreams();
        SetWorldServices(&m_world);
        SetFrontEndServices(&m_frontEnd);
        m_pFakes.emplace(true);
        // Path records go to PathFake, which reads past them in the real file without building
        // real paths.
        m_pFakes->objects.onPathAIRead = [this](PathAI** pp, FileHandle h)
        { return m_paths.Read(pp, h); };
        // One grey pixel is enough, as the textures only need an image that can be loaded.
        fixtures::TargaImage image{1, 1, {0xFF808080}};
        m_dir.WriteFile("Levels/Bitmaps/wall.tga", fixtures::WriteTarga(image, {}));
        m_dir.WriteFile("Levels/Box.kgd", fixtures::KgdBytes());
    }
    void TearDown() override
    {
        ReleaseFogNodes(); // as the level's unloading does: the sun lights go
        // The world goes while the services and fakes are still in place; they are withdrawn after
        // it. A test that never created a world leaves the pointer null.
        if (m_pWorld != nullptr)
            DestroyWorld(m_pWorld);
        SetWorld(nullptr);
        FreeGDCamera();
        ResetWorldCameraState();
        FreeMeshReadBuffers();
        ReleaseKeptTextures();
        FreeAutomapData();
        // These globals outlive a test, so they are cleared to keep one level's octree and game
        // data from the next.
        gpOctree = nullptr;
        gpGameData = nullptr;
        m_pFakes.reset();
        SetWorldServices(nullptr);
        SetFrontEndServices(nullptr);
        BuildLog(BUILD_LOG_CLOSE, nullptr);
        srExit();
        SetGameDirectory("");
    }

    // Compiles the editor level into Box.oct and Box.pvl.
    void Compile(const fixtures::EditorLevel& level)
    {
        m_dir.WriteFile("Levels/Box.lvl", level.Bytes());
        // The flag is set just for the build and cleared before the result is asserted, so a build
        // that returns false does not leave it set for later tests.
        gfAllLevelsRun = true;
        const bool fBuilt = OctBuildLevel(nullptr, "Levels\\Box.oct");
        gfAllLevelsRun = false;
        ASSERT_TRUE(fBuilt);
    }

    // Asks for Box.lvl, but the compiled Box.pvl is what gets read. The world is stored in
    // m_pWorld before loading, so TearDown destroys it even when the load fails. EXPECT_TRUE is
    // used because ASSERT_TRUE cannot return from a function with a result.
    World* Load()
    {
        m_pWorld = CreateWorld();
        SetWorld(m_pWorld);
        EXPECT_TRUE(LoadWorld(m_pWorld, "Box.lvl", "Levels", BITMAP_DIR, true));
        return m_pWorld;
    }

    std::vector<UINT8> Pvl() const { return m_dir.ReadFile("Levels/Box.pvl"); }

    // Declared first and so destroyed last, after the other members.
    fixtures::TempDir m_dir;
    RecordingDisplay m_display;
    BuildFatalThrows m_fatal;
    // A failed assertion in the reader throws AssertionFailure, whose expression text the damage
    // tests compare.
    fixtures::AssertionsThrow m_asserts;
    fixtures::ExpectNotBuilt m_notBuilt{std::vector<std::string>{
        "Octree.*", "Pathing.*", "Environment.*", "3dapi.*", "dvMeshModel.*", "Video2.*"}};
    WorldServicesImpl m_world;
    FrontEndServicesImpl m_frontEnd;
    // Optional so that the fakes live exactly from SetUp to TearDown, not as long as the fixture.
    std::optional<fixtures::ServiceFakes> m_pFakes;
    PathFake m_paths;
    World* m_pWorld = nullptr;
};

// Looks at direct children only and returns the first with exactly this name, or null. The cast is
// unchecked, so the caller must know the node's type. The reader upper-cases light, plane and
// particle names, hence SUNLIGHT1 for SunLight1.
template <class T> T* ChildNamed(srNode* pParent, const std::string& name)
{
    for (srNode* p = pParent->getFirstChild(); p != nullptr; p = p->getNextSibling())
        if (name == p->getName())
            return static_cast<T*>(p);
    return nullptr;
}

// ---- the compiled form ----------------------------------------------------------

TEST_F(PvlReadTest, TheCompiledLevelPutsItsSubMeshesUnderTheLevelNode)
{
    Compile(RichLevel());
    World* pWorld = Load();
    ASSERT_NE(pWorld->pOctree, nullptr);
    const UINT32 uiMeshes = m_world.OctreeMeshCount(pWorld->pOctree);
    // Without at least one mesh the loop below would check nothing.
    ASSERT_GE(uiMeshes, 1u);
    // One more entry than there are sub-meshes: the list ends with a null, checked after the loop.
    ASSERT_EQ(pWorld->psrMeshes.size(), m_world.OctreeSubMeshCount(pWorld->pOctree) + 1);
    for (UINT32 i = 0; i < uiMeshes; ++i)
    {
        srModelInstance* pNode = pWorld->psrMeshes[i];
        ASSERT_NE(pNode, nullptr) << i;
        EXPECT_STREQ(pNode->getName(), "Multi Mesh Instance");
        EXPECT_EQ(pNode->getParent(), pWorld->pLevelNode);
        EXPECT_EQ(pNode->getIlluminationValue(), 1);
        // The index ties each node to its mesh in the octree, so the order of psrMeshes matters.
        EXPECT_EQ(static_cast<dvModelInstance*>(pNode)->GetMultiMeshIndex(), INT32(i));
    }
    EXPECT_EQ(pWorld->psrMeshes.back(), nullptr);
    EXPECT_EQ(pWorld->pLevelMeshNode, nullptr);
    EXPECT_EQ(pWorld->pQuads, nullptr) << "a level with an octree builds no quad tree";
    EXPECT_FALSE(pWorld->pOctree->fRegistering);
}

TEST_F(PvlReadTest, TheCompiledLevelPopulatesTheWorldAsItsSectionsSay)
{
    // The count of sun lights is global, so the test compares the change and not the total.
    const INT32 iSunsBefore = GetSunLightCount();
    Compile(RichLevel());
    World* pWorld = Load();

    // Lights: the old record, the sun, the dynamic torch; the unlit static one is skipped.
    auto* pOld = ChildNamed<srLight>(pWorld->pDynamicScene, "Static Point Light");
    ASSERT_NE(pOld, nullptr) << "a version 1 light is made even with its on flag 0";
    EXPECT_EQ(pOld->getGroupMask(), 1u);
    auto* pSun = ChildNamed<srLight>(pWorld->pDynamicScene, "SUNLIGHT1");
    ASSERT_NE(pSun, nullptr);
    // Its colour went into the ambient colour, which the day clock's light
    // refresh then sets for every sun light.
    EXPECT_EQ(pSun->getDiffuseColor(), (srVector3T<float>{0, 0, 0}));
    // A sun light carries 0x10 on top of the 1 that the other lights have.
    EXPECT_EQ(pSun->getGroupMask(), 1u | 0x10u);
    EXPECT_EQ(GetSunLightCount(), iSunsBefore + 1);
    // The record's 1, 2 and 3 metres times 500.
    EXPECT_EQ(pSun->getLocation(), (srVector3T<double>{500, 1000, 1500}));
    EXPECT_FLOAT_EQ(pSun->getIntensity(), 0.75f);
    // Dynamic lights hang under the static scene and static ones under the dynamic scene, so the
    // torch is looked up in the other scene than the sun.
    auto* pTorch = ChildNamed<srLight>(pWorld->pStaticScene, "TORCH");
    ASSERT_NE(pTorch, nullptr);
    EXPECT_TRUE(pTorch->isFlagSet(0)) << "its on flag is 0";
    EXPECT_EQ(pTorch->getGroupMask(), 1u) << "every light right under the static scene gets 1";
    EXPECT_EQ(pTorch->getDiffuseColor(), (srVector3T<float>{0.6f, 0.5f, 0.25f}));
    // Searched for in both scenes, because a light made under the wrong one would otherwise go
    // unnoticed.
    EXPECT_EQ(ChildNamed<srLight>(pWorld->pDynamicScene, "UNLIT"), nullptr);
    EXPECT_EQ(ChildNamed<srLight>(pWorld->pStaticScene, "UNLIT"), nullptr);

    // Cameras: the default speed, the given one, in order, each with its index.
    ASSERT_EQ(pWorld->plsCameras.size(), 2u);
    EXPECT_STREQ(pWorld->plsCameras[0]->zName, "Slow");
    EXPECT_STREQ(pWorld->plsCameras[1]->zName, "Fast");
    EXPECT_EQ(m_pFakes->log.Count("Objects.PathAISetCameraMode"), 2u);
    // The log keeps each call's arguments as text in call order, so entry 0 belongs to Slow and
    // entry 1 to Fast.
    const auto speeds = m_pFakes->log.Arguments("Objects.PathAISetSpeed");
    ASSERT_EQ(speeds.size(), 2u);
    EXPECT_NE(speeds[0].find(" 15"), std::string::npos) << speeds[0];
    EXPECT_NE(speeds[1].find(" 30"), std::string::npos) << speeds[1];
    const auto indexes = m_pFakes->log.Arguments("Objects.PathAISetIndex");
    ASSERT_EQ(indexes.size(), 2u);
    // The index is the last argument, so the text from the last space on is compared whole.
    EXPECT_EQ(indexes[1].substr(indexes[1].rfind(' ')), " 1");

    // Fog: 80 metres give a far clip of 40000 and an object distance of 80000.
    EXPECT_FLOAT_EQ(GetFarClipDistance(pWorld), 40000.0f);
    // 80 x 500 = 40000 is the far clip; objects are drawn to twice that.
    EXPECT_FLOAT_EQ(GetObjectDrawDistance(pWorld), 80000.0f);
    EXPECT_FLOAT_EQ(pWorld->flFogStartFraction, 0.5f);
    EXPECT_FLOAT_EQ(pWorld->flFogEndFraction, 0.9f);

    // The clipping plane: upper-cased, placed, switched off.
    auto* pPlane = ChildNamed<srClipPlane>(pWorld->pStaticScene, "WATER LINE");
    ASSERT_NE(pPlane, nullptr);
    // 1, 0.5 and 2 metres times 500.
    EXPECT_EQ(pPlane->getLocation(), (srVector3T<double>{500, 250, 1000}));
    EXPECT_TRUE(pPlane->isFlagSet(0));
    EXPECT_TRUE(pPlane->isFlagSet(2));

    // Particles: the cloud follows the camera, the other is handed to the octree.
    ASSERT_EQ(pWorld->plsParticles.size(), 2u);
    auto* pCloud = static_cast<dvParticle*>(pWorld->plsParticles[0]);
    auto* pSparks = static_cast<dvParticle*>(pWorld->plsParticles[1]);
    EXPECT_STREQ(pCloud->getName(), "CLOUDBANK");
    EXPECT_EQ(pCloud->settings.iFollowCamera, 1);
    EXPECT_EQ(pCloud->ubEmitting, 1) << "a cloud emits whatever its record says";
    EXPECT_EQ(pCloud->settings.aiSpare[0], -1);
    EXPECT_EQ(pCloud->settings.aiSpare[1], -1);
    EXPECT_EQ(pCloud->settings.uiDeviceSwitch, 1u);
    EXPECT_STREQ(pSparks->getName(), "SPARKS");
    EXPECT_EQ(pSparks->settings.iFollowCamera, 0);
    EXPECT_EQ(pSparks->ubEmitting, 0) << "its record says it starts off";
    EXPECT_EQ(pSparks->settings.sAttachMarker, -1);
    EXPECT_EQ(pSparks->settings.uiEmissionLimit, 0u);
    EXPECT_EQ(pSparks->getLocation(), (srVector3T<double>{500, 1000, 1500}));
    // Only the sparks count here; the cloud that follows the camera is not handed over.
    EXPECT_EQ(pWorld->pOctree->m_usNumParticlesLoaded, 1u);

    // Named positions in metres times 500 with their values.
    ASSERT_EQ(pWorld->plsNamedPositions.size(), 2u);
    // Unlike the names of lights and planes, this one keeps its case.
    EXPECT_EQ(pWorld->plsNamedPositions[1]->name, "Well");
    EXPECT_FLOAT_EQ(pWorld->plsNamedPositions[0]->position[2], 1500.0f);
    EXPECT_EQ(pWorld->plsNamedPositions[0]->uiValue, 90u);
    float aflAt[3] = {};
    // The search ignores case, as the stored name is Gate. Null may be passed for the results that
    // are not wanted.
    EXPECT_TRUE(FindNamedLocation("gate", aflAt, nullptr, nullptr));
    EXPECT_FLOAT_EQ(aflAt[1], 1000.0f);

    // The colour offset, the automap nodes and the props' trigger links.
    EXPECT_FLOAT_EQ(UnsunlitColorOffset[0], 0.1f);
    EXPECT_FLOAT_EQ(UnsunlitColorOffset[2], 0.3f);
    EXPECT_GT(GetAutomapCellCount(), 0u) << "the compiler lays cells over the room";
    // The links are made once for the whole level, not once per prop or trigger.
    EXPECT_EQ(m_pFakes->log.Count("Level.LinkPropsToTriggers"), 1u);
}

// ---- damaged files --------------------------------------------------------------

// The offset of the light section in the compiled file: the shared
// sections follow the sub-mesh block exactly as the editor file holds them.
size_t LightSectionOffset(const std::vector<UINT8>& pvl, const fixtures::EditorLevel& level)
{
    // Searches for the lights, their terminator and the monsters in one piece. The longer pattern
    // makes a chance match inside the geometry unlikely.
    std::vector<UINT8> probe = level.lights.Data();
    for (int i = 0; i < 4; ++i)
        probe.push_back(0xFF);
    const std::vector<UINT8>& monsters = level.monsters.Data();
    probe.insert(probe.end(), monsters.begin(), monsters.end());
    auto it = std::search(pvl.begin(), pvl.end(), probe.begin(), probe.end());
    // 0 means not found. It cannot be a real offset, since the geometry comes before the lights.
    return it == pvl.end() ? 0 : size_t(it - pvl.begin());
}

// The file behind the geometry, section by section, each with its
// terminator, so that a case can change one.
struct PvlTail
{
    std::vector<std::vector<UINT8>> sections; // lights .. automap
    // Parallel to sections: a case that shortens one must shorten the other, because Bytes indexes
    // both with the same number.
    std::vector<bool> terminated;
    std::vector<UINT8> Bytes() const
    {
        std::vector<UINT8> out;
        for (size_t i = 0; i < sections.size(); ++i)
        {
            out.insert(out.end(), sections[i].begin(), sections[i].end());
            if (terminated[i])
                for (int b = 0; b < 4; ++b)
                    out.push_back(0xFF);
        }
        return out;
    }
};

// Rebuilds everything from the lights on as an undamaged file would hold it, with an automap block
// of cell size 2000 and no cells. Every section starts out terminated, and a case then breaks one
// thing.
PvlTail TailOf(const fixtures::EditorLevel& level)
{
    PvlTail tail;
    for (const ByteWriter* pSection : level.SharedSections())
        tail.sections.push_back(pSection->Data());
    ByteWriter automap;
    automap.F32(2000.0f).U32(0);
    tail.sections.push_back(automap.Data());
    tail.terminated.assign(tail.sections.size(), true);
    return tail;
}

// Indexes into PvlTail, so the order must be that of SharedSections, with the automap block that
// TailOf appends last. It is unscoped so that the names can be used as indexes directly.
enum Section : size_t
{
    LIGHTS,
    MONSTERS,
    ITEMS,
    MISSILES,
    PROPS,
    BITMAPS,
    CAMERAS,
    FOG,
    TRIGGERS,
    CLIP_PLANES, // with the wobble flag in front, as the file holds it
    PARTICLES,
    NAMED_POSITIONS,
    AUTOMAP,
};

// Each case sets exactly one of zFatalSection and zAssertion; the other stays null, and the test
// uses that to tell which kind of failure it should see.
struct DamageCase
{
    const char* zName;
    void (*damage)(PvlTail& tail);
    const char* zFatalSection;        // the terminator error's section, or
    const char* zAssertion = nullptr; // the assertion that ends the load
};

// Overwrites four bytes in little-endian order without changing the section's length: 100000
// becomes A0 86 01 00. All four bytes must lie inside the section.
void SetCount(std::vector<UINT8>& section, size_t at, UINT32 uiCount)
{
    for (int b = 0; b < 4; ++b)
        section[at + b] = UINT8(uiCount >> (8 * b));
}

// The section named is the one whose terminator check fails, which need not be the damaged one: a
// bad missile count is noticed after the props, a bad item count after the missiles. Where a count
// makes the reading itself fail, the load ends with the assertion fSuccess and no terminator text.
const DamageCase DAMAGE_CASES[] = {
    {"wrong terminator after lights",
     [](PvlTail& t) {
         // Four zero bytes are put before the real terminator, so the reader finds them where it
         // expects FF FF FF FF.
         t.sections[LIGHTS].insert(t.sections[LIGHTS].end(), {0, 0, 0, 0});
     },
     "lights"},
    {"missing terminator after fog", [](PvlTail& t) { t.terminated[FOG] = false; }, "fog options"},
    {"missing terminator after the automap nodes",
     [](PvlTail& t) { t.terminated[AUTOMAP] = false; }, "automap nodes"},
    {"a monster count of 100000 skips the items, whose terminator then fails",
     [](PvlTail& t) { SetCount(t.sections[MONSTERS], 0, 100000); }, "items"},
    {"a missile count of 100000 fails the props' terminator",
     [](PvlTail& t) { SetCount(t.sections[MISSILES], 0, 100000); }, "props"},
    {"an item count of 100000", [](PvlTail& t) { SetCount(t.sections[ITEMS], 0, 100000); },
     "missiles"},
    {"a camera count of 100000 before camera records",
     [](PvlTail& t) { SetCount(t.sections[CAMERAS], 0, 100000); }, "cameras"},
    {"a camera count of 100000 alone fails the load before the fog",
     [](PvlTail& t) { t.sections[CAMERAS] = ByteWriter().U32(100000).Data(); }, nullptr,
     "fSuccess"},
    {"a file cut inside the particles",
     [](PvlTail& t)
     {
         // Takes 100 bytes off the end of the section and drops all later ones, so the file ends
         // within the particle data. The terminator goes too, or its bytes would be read as part
         // of the record.
         t.sections[PARTICLES].resize(t.sections[PARTICLES].size() - 100);
         t.sections.resize(PARTICLES + 1);
         t.terminated.resize(PARTICLES + 1);
         t.terminated[PARTICLES] = false;
     },
     "particles"},
    {"a file cut inside the named positions",
     [](PvlTail& t)
     {
         // Keeps the 4 bytes of the count and 26 bytes of records.
         t.sections[NAMED_POSITIONS].resize(30);
         t.sections.resize(NAMED_POSITIONS + 1);
         t.terminated.resize(NAMED_POSITIONS + 1);
         t.terminated[NAMED_POSITIONS] = false;
     },
     "named position points"},
    {"a clipping plane count beyond the file",
     [](PvlTail& t) { SetCount(t.sections[CLIP_PLANES], 4, 50000); }, nullptr, "fSuccess"},
};

class PvlDamageTest : public PvlReadTest, public ::testing::WithParamInterface<DamageCase>
{
};

// Keeps the compiled file up to the lights, so the geometry still matches the octree, and replaces
// the rest by a rebuilt tail with one damage. Whatever goes wrong then comes from that damage.
TEST_P(PvlDamageTest, EndsTheLoadWithTheSectionsTerminatorText)
{
    const fixtures::EditorLevel level = RichLevel();
    Compile(level);
    std::vector<UINT8> pvl = Pvl();
    const size_t uiAt = LightSectionOffset(pvl, level);
    // Must be checked before the resize: an offset of 0 would cut away the geometry as well.
    ASSERT_GT(uiAt, 0u);
    pvl.resize(uiAt);
    PvlTail tail = TailOf(level);
    GetParam().damage(tail);
    const std::vector<UINT8> rest = tail.Bytes();
    pvl.insert(pvl.end(), rest.begin(), rest.end());
    m_dir.WriteFile("Levels/Box.pvl", pvl);

    // Stored in the member before the load throws, so TearDown can destroy the half-read world.
    m_pWorld = CreateWorld();
    SetWorld(m_pWorld);
    try
    {
        LoadWorld(m_pWorld, "Box.lvl", "Levels", BITMAP_DIR, true);
        FAIL() << "the damaged file was read";
    }
    catch (const BuildFatal& e)
    {
        // A null here means the case expected an assertion and got a fatal error. Stopping also
        // keeps the null from being made into a string below.
        ASSERT_NE(GetParam().zFatalSection, nullptr) << e.what();
        EXPECT_EQ(std::string(e.what()), std::string("Levels\\Box.pvl: Wrong offset in .pvl "
                                                     "file after ") +
                                             GetParam().zFatalSection +
                                             ".\nTry deleting .PVL file and reloading.");
    }
    catch (const fixtures::AssertionFailure& e)
    {
        // The counterpart for a case that expected the terminator text; the message shows which
        // assertion came instead.
        ASSERT_NE(GetParam().zAssertion, nullptr) << "assertion " << e.expression;
        EXPECT_EQ(e.expression, GetParam().zAssertion);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PvlDamageTest, ::testing::ValuesIn(DAMAGE_CASES),
                         [](const auto& info)
                         {
                             // Test names may hold only letters, digits and underscores, so the
                             // rest of the description is dropped. What remains must still differ
                             // from case to case.
                             std::string name;
                             for (const char* p = info.param.zName; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             return name;
                         });

// A float field of a section of the compiled file, and the value put there.
struct FloatFieldCase
{
    const char* zField; // as the refusal's expression names it
    Section section;
    size_t uiAt; // in the section as TailOf gives it
    float flValue;
};

// Copies the bit pattern, so a NaN or an infinity arrives in the file unchanged, and leaves the
// byte order to SetCount.
void PutF32(std::vector<UINT8>& bytes, size_t at, float flValue)
{
    SetCount(bytes, at, std::bit_cast<UINT32>(flValue));
}

// Offsets: the first light's record follows the light count; the fog record
// follows its version word; the first particle record follows the colour
// offset, the count and its version byte.
constexpr size_t LIGHT_RECORD = 2;
// Four bytes of version and the single byte behind it; the first float, the fog start, comes next.
constexpr size_t FOG_VALUES = 5;
// 12 bytes of colour offset, 4 of count and 1 of version.
constexpr size_t PARTICLE_RECORD = 17;
// The section's 4-byte count is included, so the speed is at byte 29 of the camera record.
constexpr size_t CAMERA_SPEED = 33; // of the one camera the case writes

std::vector<FloatFieldCase> FloatFieldCases()
{
    struct Field
    {
        const char* zField;
        Section section;
        size_t uiAt;
    };
    // Where a field has several floats, one of them stands for all: byte 8 of a light is its x,
    // byte 24 its green. The names repeat between sections, as the reader uses the same text for
    // them.
    const Field fields[] = {
        {"finite position", LIGHTS, LIGHT_RECORD + 8},
        {"finite colour", LIGHTS, LIGHT_RECORD + 24},
        {"finite intensity", LIGHTS, LIGHT_RECORD + 32},
        {"finite range", LIGHTS, LIGHT_RECORD + 36},
        {"finite speed", CAMERAS, CAMERA_SPEED},
        {"finite fog start", FOG, FOG_VALUES},
        {"finite fog end", FOG, FOG_VALUES + 4},
        {"finite light value", FOG, FOG_VALUES + 12},
        {"finite view distance", FOG, FOG_VALUES + 16},
        {"finite camera position", FOG, FOG_VALUES + 21},
        {"finite position", PARTICLES, PARTICLE_RECORD + 68},
        {"finite angle", PARTICLES, PARTICLE_RECORD + 76},
        {"finite spawn box", PARTICLES, PARTICLE_RECORD + 108},
        {"finite gravity", PARTICLES, PARTICLE_RECORD + 132},
        {"finite bounds size", PARTICLES, PARTICLE_RECORD + 164},
        {"finite speed", PARTICLES, PARTICLE_RECORD + 196},
        {"finite size", PARTICLES, PARTICLE_RECORD + 204},
        {"finite cone spread", PARTICLES, PARTICLE_RECORD + 228},
    };
    std::vector<FloatFieldCase> cases;
    // Each of the 18 fields gets a NaN and both infinities, 54 cases, to which the two below are
    // added.
    for (const Field& f : fields)
        for (float flValue : {std::nanf(""), INFINITY, -INFINITY})
            cases.push_back({f.zField, f.section, f.uiAt, flValue});
    // Finite, but not once scaled to game units.
    cases.push_back({"finite view distance", FOG, FOG_VALUES + 16, 3e38f});
    // -3e38 still fits a float, but times 500 it is -1.5e41, beyond the largest float of about
    // 3.4e38, so it becomes infinite.
    cases.push_back({"finite position", LIGHTS, LIGHT_RECORD + 8, -3e38f});
    return cases;
}

class PvlFloatFieldTest : public PvlReadTest, public ::testing::WithParamInterface<FloatFieldCase>
{
};

// Works like the damage test, but the file keeps its structure: one float changes, no length and
// no terminator.
TEST_P(PvlFloatFieldTest, AFloatThatIsNotAFiniteNumberEndsTheLoadNamingItsField)
{
    const fixtures::EditorLevel level = RichLevel();
    Compile(level);
    std::vector<UINT8> pvl = Pvl();
    const size_t uiAt = LightSectionOffset(pvl, level);
    ASSERT_GT(uiAt, 0u);
    pvl.resize(uiAt);
    PvlTail tail = TailOf(level);
    // A single camera with a speed of its own replaces the two of the level. The first of those
    // has no speed, so the offset CAMERA_SPEED would not hit a value that is used.
    ByteWriter camera;
    camera.U32(1);
    fixtures::WriteCamera(camera, "Fast", true, 1);
    tail.sections[CAMERAS] = camera.Data();
    PutF32(tail.sections[GetParam().section], GetParam().uiAt, GetParam().flValue);
    const std::vector<UINT8> rest = tail.Bytes();
    pvl.insert(pvl.end(), rest.begin(), rest.end());
    m_dir.WriteFile("Levels/Box.pvl", pvl);

    m_pWorld = CreateWorld();
    SetWorld(m_pWorld);
    try
    {
        LoadWorld(m_pWorld, "Box.lvl", "Levels", BITMAP_DIR, true);
        FAIL() << "the damaged file was read";
    }
    catch (const fixtures::AssertionFailure& e)
    {
        // The expression is the field's name and nothing else, so it must match the text in the
        // case table exactly.
        EXPECT_EQ(e.expression, GetParam().zField);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PvlFloatFieldTest, ::testing::ValuesIn(FloatFieldCases()),
                         [](const auto& info)
                         {
                             // The index comes first because names such as "finite position" occur
                             // in several cases, and gtest needs each name to be unique.
                             std::string name = std::to_string(info.index) + "_";
                             for (const char* p = info.param.zField; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             return name;
                         });

TEST_F(PvlReadTest, AMeshCountThatDiffersFromTheOctreesIsRefused)
{
    const fixtures::EditorLevel level = RichLevel();
    Compile(level);
    std::vector<UINT8> pvl = Pvl();
    // The file begins with the mesh count, low byte first, so this raises it by one while the
    // octree file keeps the old number.
    pvl[0] += 1;
    m_dir.WriteFile("Levels/Box.pvl", pvl);
    m_pWorld = CreateWorld();
    SetWorld(m_pWorld);
    try
    {
        LoadWorld(m_pWorld, "Box.lvl", "Levels", BITMAP_DIR, true);
        FAIL() << "read";
    }
    catch (const fixtures::AssertionFailure& e)
    {
        EXPECT_EQ(e.expression, "(uiNumMeshes == uiMeshNum)");
    }
}

TEST_F(PvlReadTest, ANamedPositionOfAnotherVersionIsAnAssertion)
{
    fixtures::EditorLevel level = RichLevel();
    Compile(level);
    std::vector<UINT8> pvl = Pvl();
    const size_t uiAt = LightSectionOffset(pvl, level);
    pvl.resize(uiAt);
    PvlTail tail = TailOf(level);
    // Byte 4 is the version of the first record, right behind the 4-byte count; the reader accepts
    // just 1.
    tail.sections[NAMED_POSITIONS][4] = 2;
    const std::vector<UINT8> rest = tail.Bytes();
    pvl.insert(pvl.end(), rest.begin(), rest.end());
    m_dir.WriteFile("Levels/Box.pvl", pvl);
    m_pWorld = CreateWorld();
    SetWorld(m_pWorld);
    try
    {
        LoadWorld(m_pWorld, "Box.lvl", "Levels", BITMAP_DIR, true);
        FAIL() << "read";
    }
    catch (const fixtures::AssertionFailure& e)
    {
        EXPECT_EQ(e.expression, "bVersion == 1");
    }
}

// ---- the form without octree ------------------------------------------------------

// The editor level's sections back to back, then the automap block.
std::vector<UINT8> PlainLevelBytes(const fixtures::EditorLevel& level)
{
    // The same sections that the compiled form holds, but with the mesh and textures in front and
    // no terminators between. The automap block has a cell size of 2000 and one cell.
    std::vector<UINT8> out = level.mesh.Data();
    out.insert(out.end(), level.textures.Data().begin(), level.textures.Data().end());
    for (const ByteWriter* pSection : level.SharedSections())
        out.insert(out.end(), pSection->Data().begin(), pSection->Data().end());
    ByteWriter automap;
    automap.F32(2000.0f).U32(1).U32(0x00200401);
    out.insert(out.end(), automap.Data().begin(), automap.Data().end());
    return out;
}

TEST_F(PvlReadTest, ALevelWithoutOctreeReadsTheSameSectionsWithoutTerminators)
{
    m_dir.WriteFile("Levels/Plain.lvl", PlainLevelBytes(RichLevel()));
    m_pWorld = CreateWorld();
    SetWorld(m_pWorld);
    FileHandle hFile = FileOpen("Levels\\Plain.lvl", FILE_ACCESS_READ, false);
    ASSERT_NE(hFile, 0u);
    // Called directly with an open file, without LoadWorld, so no octree comes into it. The third
    // argument asks for the quad tree.
    const bool fRead = ReadLevel(m_pWorld, hFile, true, BITMAP_DIR);
    // Taken before the file is closed. With no terminators to check, a section read too short or
    // too long shows up here as a wrong end position.
    const UINT32 uiEnd = UINT32(FileGetPos(hFile));
    const UINT32 uiSize = FileGetSize(hFile);
    FileClose(hFile);
    ASSERT_TRUE(fRead);
    EXPECT_EQ(uiEnd, uiSize) << "every section read, nothing more";

    ASSERT_NE(m_pWorld->pLevelMeshNode, nullptr);
    // Without an octree the whole mesh becomes one node, so psrMeshes stays empty, the reverse of
    // the compiled form.
    EXPECT_STREQ(m_pWorld->pLevelMeshNode->getName(), "ReadLevel");
    EXPECT_EQ(m_pWorld->pLevelMeshNode->getParent(), m_pWorld->pLevelNode);
    EXPECT_EQ(m_pWorld->pLevelMeshNode->getIlluminationValue(), 1);
    EXPECT_NE(m_pWorld->pQuads, nullptr) << "the quad tree was asked for";
    EXPECT_TRUE(m_pWorld->psrMeshes.empty());
    EXPECT_EQ(m_pWorld->plsCameras.size(), 2u);
    EXPECT_EQ(m_pWorld->plsParticles.size(), 2u);
    EXPECT_EQ(m_pWorld->plsNamedPositions.size(), 2u);
    EXPECT_EQ(GetAutomapCellCount(), 1u);
    EXPECT_NE(ChildNamed<srLight>(m_pWorld->pDynamicScene, "SUNLIGHT1"), nullptr);
}

TEST_F(PvlReadTest, ALevelWithoutFogSectionGetsTheDefaultDistances)
{
    fixtures::EditorLevel level = fixtures::EditorLevel::Smallest();
    level.mesh = BoxRoomMesh();
    // The box's faces refer to a texture, so the smallest level needs the texture records that go
    // with this mesh.
    level.textures = RichLevel().textures;
    m_dir.WriteFile("Levels/Plain.lvl", PlainLevelBytes(level));
    m_pWorld = CreateWorld();
    SetWorld(m_pWorld);
    // The camera object must exist before gpGDCamera is used on the next line.
    ASSERT_TRUE(PrepareGDCamera());
    m_pWorld->psrCamera = gpGDCamera->AttachCamera(m_pWorld->pStaticScene, nullptr);
    FileHandle hFile = FileOpen("Levels\\Plain.lvl", FILE_ACCESS_READ, false);
    ASSERT_TRUE(ReadLevel(m_pWorld, hFile, false, BITMAP_DIR));
    FileClose(hFile);
    // At 500 units to the metre the defaults are 85 metres for the far clip and 75 for objects.
    // Here objects end before the far clip, while a fog section puts them at twice its distance.
    EXPECT_FLOAT_EQ(GetFarClipDistance(m_pWorld), 42500.0f);
    EXPECT_FLOAT_EQ(GetObjectDrawDistance(m_pWorld), 37500.0f);
    EXPECT_EQ(m_pWorld->pQuads, nullptr);
}
} // namespace

namespace
{
// Props, bitmap objects and triggers as blobs that the level runtime's
// readers (faked here) take whole; an animated light on a path that lamps
// the prop of its name.
TEST_F(PvlReadTest, PropsTriggersAndAnimatedLightsGoThroughTheirReaders)
{
    // The sizes are free, since only the fakes below read the blobs. Writer and fake must agree on
    // them, or the sections after the blobs would be misread.
    constexpr size_t PROP_BLOB = 10, TRIGGER_BLOB = 5;
    fixtures::EditorLevel level = fixtures::EditorLevel::Smallest();
    level.mesh = BoxRoomMesh();
    level.textures = RichLevel().textures;
    level.lights = ByteWriter();
    // One light of version 2, static and on. Its third byte is 0x02 where WriteNamedLight writes
    // 0; the animation block and the path record follow the name.
    level.lights.U16(1).U16(2).U8(0).U8(1).U8(0x02).Zeros(3);
    level.lights.F32(1).F32(2).F32(3).F32(1).F32(1).F32(1).F32(1).F32(10);
    level.lights.FixedString("TorchProp", 20);
    // The two intensities are given greater first, 0.9 then 0.2, to make the reader swap them. The
    // 4.0 is the speed that the path must receive.
    level.lights.U32(0x11).Zeros(28).F32(0.9f).F32(0.2f).Zeros(8).F32(4.0f).Zeros(8);
    fixtures::WritePathAI(level.lights, 0, 2);
    level.props = ByteWriter();
    level.props.U32(2).Zeros(2 * PROP_BLOB);
    level.bitmaps = ByteWriter();
    // Bitmap objects are read by the same prop reader, so their blob has the size of a prop's.
    level.bitmaps.U32(1).Zeros(PROP_BLOB);
    level.triggers = ByteWriter();
    level.triggers.U32(2).Zeros(2 * TRIGGER_BLOB);
    level.items = ByteWriter();
    level.items.U32(1);
    // An item whose name is unknown must still be read to its end, which the check of the file
    // position confirms.
    fixtures::WriteItem(level.items, "NoSuchItem");
    m_dir.WriteFile("Levels/Plain.lvl", PlainLevelBytes(level));

    // Three addresses that pass as Prop pointers, for two props and one bitmap object. They are
    // compared and never used as props.
    int props[3] = {};
    auto* pNode = new dvModelInstance();
    // The test holds its own reference, so the node is still there for the checks after the read;
    // the release at the end matches it.
    pNode->addReference();
    UINT32 uiProps = 0, uiTriggers = 0;
    fixtures::ServiceFakes& f = *m_pFakes;
    // Gives out the next address on each call, so props[0] and props[1] are the props and props[2]
    // is the bitmap object.
    f.level.onCreateAndLoadLevelProp = [&](MeshReadInfo* pInfo, Prop** pp)
    {
        UINT8 blob[PROP_BLOB];
        UINT32 uiRead = 0;
        FileRead(pInfo->hFile, blob, sizeof(blob), &uiRead);
        *pp = reinterpret_cast<Prop*>(&props[uiProps++]);
        return uiRead == sizeof(blob);
    };
    f.level.onCreateAndLoadLevelTrigger = [&](FileHandle h, World*, Trigger** ppTrigger)
    {
        UINT8 blob[TRIGGER_BLOB];
        UINT32 uiRead = 0;
        FileRead(h, blob, sizeof(blob), &uiRead);
        ++uiTriggers;
        *ppTrigger = reinterpret_cast<Trigger*>(&props[0]);
        return uiRead == sizeof(blob);
    };
    // Only the first prop reports flag 1, so it must be the only one in the list of collidable
    // props.
    f.level.onPropFlags = [&](Prop* p)
    { return p == reinterpret_cast<Prop*>(&props[0]) ? 1u : 0u; };
    f.level.onPropGetBounds = [](Prop*, float* pMin, float* pMax)
    {
        for (int i = 0; i < 3; ++i)
            pMin[i] = -1, pMax[i] = 1;
        return true;
    };
    // In lower case on purpose: the light is called TorchProp and must find its prop whatever the
    // case.
    f.level.onPropName = [&](Prop* p)
    { return p == reinterpret_cast<Prop*>(&props[1]) ? "torchprop" : "other"; };
    // Follows the reader's convention of filling at most uiMax entries and returning the count.
    f.level.onPropGetNodes = [&](Prop*, srNode** pp, UINT32 uiMax)
    {
        if (uiMax > 0)
            pp[0] = pNode;
        return 1u;
    };

    m_pWorld = CreateWorld();
    SetWorld(m_pWorld);
    FileHandle hFile = FileOpen("Levels\\Plain.lvl", FILE_ACCESS_READ, false);
    ASSERT_TRUE(ReadLevel(m_pWorld, hFile, false, BITMAP_DIR));
    // Read before the close; every blob and record must have been consumed exactly to reach the
    // end.
    const bool fAtEnd = UINT32(FileGetPos(hFile)) == FileGetSize(hFile);
    FileClose(hFile);
    EXPECT_TRUE(fAtEnd);

    // The two props and the one bitmap object share a list.
    ASSERT_EQ(m_pWorld->plsProps.size(), 3u) << "props and bitmap objects";
    ASSERT_EQ(m_pWorld->plsCollidableProps.size(), 1u);
    EXPECT_EQ(m_pWorld->plsCollidableProps[0], &props[0]);
    EXPECT_EQ(uiTriggers, 2u);
    EXPECT_NE(pNode->GetInstanceFlags() & DV_INSTANCE_NOT_PICKABLE, 0u)
        << "a bitmap object's nodes are not picked";
    // gpGameData is null in this test, so the triggers are read but not put into the world.
    EXPECT_EQ(m_pFakes->log.Count("World.IntegrateTriggers"), 0u) << "no game data";

    ASSERT_EQ(m_pWorld->plsLightsToUpdate.size(), 1u);
    auto* pLight = static_cast<dvLight*>(m_pWorld->plsLightsToUpdate[0]);
    EXPECT_STREQ(pLight->getName(), "TORCHPROP");
    ASSERT_NE(pLight->pAnimation, nullptr);
    // The cast relies on the animation kind given in the light's record, which makes a wave.
    auto* pWave = static_cast<WaveLightAnimation*>(pLight->pAnimation);
    EXPECT_FLOAT_EQ(pWave->flIntensityA, 0.2f) << "A and B are swapped when A is the greater";
    EXPECT_FLOAT_EQ(pWave->flIntensityB, 0.9f);
    EXPECT_NE(pLight->pPath, nullptr);
    // The second prop, found by its name.
    EXPECT_EQ(pLight->pLampProp, reinterpret_cast<Prop*>(&props[1]));
    EXPECT_EQ(m_pFakes->log.Arguments("Objects.PathAISetPointSnapping").size(), 1u);
    const auto speeds = m_pFakes->log.Arguments("Objects.PathAISetSpeed");
    ASSERT_EQ(speeds.size(), 1u);
    // The speed 4.0 from the animation block, searched for in the logged argument text.
    EXPECT_NE(speeds[0].find(" 4"), std::string::npos) << speeds[0];
    pLight->pPath = nullptr; // the fake's, not the light's to free
    pNode->release();
}
} // namespace
