/*
 * Builds a small game around each trigger test and takes it down again. SetUp writes the data
 * files into a temporary directory, starts the library and loads the missile tables, so a test
 * body begins with a running world. Tests then make triggers from raw records or on props of their
 * own, and compare a prop with its starting state as text. The chunk helpers pass bytes through
 * real files, and those files and the record files take their numbers from one shared counter.
 */
#include "TriggerTestSupport.h"

#include "fixtures/CycleFileWriter.h"
#include "game/Chunk.h"
#include "game/Search.h"
#include "objects/AniMesh.h"
#include "objects/AnimObj.h"
#include "objects/Missile.h"
#include "objects/MissileTable.h"
#include "objects/Spell.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/Library.h"

namespace triggertest
{
namespace
{
constexpr float TEST_PROP_RATE = 15.0f;

// The table is an 8-byte header whose first byte is the count, then for each type four zero bytes
// and a record. With 20 types that makes 8 + 20 * (4 + MISSILE_RECORD_SIZE) bytes.
std::vector<UINT8> MissileTableBytes()
{
    std::vector<UINT8> file(8, 0);
    file[0] = TEST_MISSILE_TYPES;
    for (INT32 i = 0; i < TEST_MISSILE_TYPES; ++i)
    {
        file.insert(file.end(), 4, 0);
        std::vector<UINT8> record(MISSILE_RECORD_SIZE, 0);
        const std::string name = "Plain";
        // The record is zero-filled, so the name at offset 256 is already terminated. It has to
        // match the Plain.mls that SetUp writes.
        std::copy(name.begin(), name.end(), record.begin() + 256);
        file.insert(file.end(), record.begin(), record.end());
    }
    return file;
}

std::vector<UINT8> CycleFile()
{
    fixtures::CycleFileSpec spec;
    spec.anim.flFrameRate = 10.0f;
    const std::vector<fixtures::MeshSpec> frames(2, fixtures::TriangleMesh(0, 0.1f));
    spec.anim.lods = {{0, frames}, {1, frames}, {2, frames}};
    return fixtures::CycleFileBytes(spec);
}

// Adds the present value, not the expected one, and adds nothing when the two agree.
void Describe(std::vector<std::string>* pItems, const char* zField, INT32 iNow, INT32 iNew)
{
    if (iNow != iNew)
        pItems->push_back(std::string(zField) + " " + std::to_string(iNow));
}
} // namespace

// PropChanges compares against the values set here, so a change to one must be made in the other.
Prop* AddTestProp(World* pWorld, const char* zName)
{
    auto* pProp = new Prop();
    AnimObj* pao = AnimObjCreate();
    pao->ubKind = ANIMOBJ_RIGID_PARTS;
    pao->ubFrameCount = TEST_PROP_FRAMES;
    PropRep& r = *pProp->Rep();
    r.pAnimObj = pao;
    r.ubPlayMode = PROP_PLAY_ONCE;
    r.ubEndMode = PROP_END_WRAP;
    r.ubActive = 1;
    r.ubLastFrame = TEST_PROP_FRAMES - 1;
    r.ubFrame = r.ubLastFrame;
    r.ubDirection = PROP_STOPPED_AT_LAST;
    r.segments = {{0, 1}, {4, 2}, {8, 3}};
    pProp->SetFrameRate(TEST_PROP_RATE);
    pProp->SetName(zName);
    pWorld->plsProps.push_back(pProp);
    return pProp;
}

// An untouched test prop gives an empty string; one running at frame 4 with nothing else changed
// gives "running 1, frame 4".
std::string PropChanges(const Prop* pProp)
{
    const PropRep& r = *pProp->Rep();
    std::vector<std::string> items;
    Describe(&items, "running", r.fRunning, 0);
    Describe(&items, "direction", r.ubDirection, PROP_STOPPED_AT_LAST);
    Describe(&items, "frame", r.ubFrame, TEST_PROP_FRAMES - 1);
    Describe(&items, "first", r.ubFirstFrame, 0);
    Describe(&items, "last", r.ubLastFrame, TEST_PROP_FRAMES - 1);
    Describe(&items, "pending", r.sPendingFrame, -1);
    Describe(&items, "active", r.ubActive, 1);
    // Both rates are cut to whole numbers, so 15.4 counts as unchanged.
    Describe(&items, "rate", INT32(r.flFrameRate), INT32(TEST_PROP_RATE));
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text;
}

void TriggerTest::SetUp()
{
    ShutdownFileDatabase();
    m_dir.EnterAsWorkingDirectory();
    SetGameDirectory(m_dir.Path().c_str());
    srInit();
    srSetTimeSource(GetTickCount32);
    SetWorld(&m_world);
    // These globals outlive a test, so each test sets them again.
    gStatus.iCurrentLevel = 40;
    gStatus.uiNextTriggerID = 1;
    gStatus.fItemInCursor = 0;
    gXStatus.fCombatMode = 0;
    gfWalkMode = 1;
    gfTriggerUseHandled = false;
    // The position is read at each call, so PutPartyAt takes effect even after SetUp.
    m_fakes.render.onGDCameraPosition = [this](Vector3* p) { *p = m_party; };
    AniMeshInit(-1, -1);
    m_dir.WriteFile("Data/Databases/MissileTables.dbs", MissileTableBytes());
    m_dir.WriteFile("Data/Missiles/fly.mon", CycleFile());
    m_dir.WriteFile("Data/Missiles/Plain.mls", std::string("FLY fly\r\n"));
    m_dir.WriteFile("Data/Spells/flash.mon", CycleFile());
    m_dir.WriteFile("Data/Spells/set_portal.mls", std::string("FLASH1 flash\r\n"));
    // The files above must be written before this load. A failure here is fatal and skips the test
    // body, though TearDown still runs.
    ASSERT_TRUE(LoadMissileTables());
}

// The world's triggers, props, missiles and spells go first, while the tables, the meshes and the
// library are still up.
void TriggerTest::TearDown()
{
    DestroyWorldTriggers(&m_world);
    FreeWorldProps(&m_world);
    DestroyWorldMissiles(&m_world);
    DestroyWorldSpells(&m_world);
    ClearTimedEvents();
    ClearTriggerVariables();
    ClearSearchables();
    FreeMissileTables();
    AniMeshShutdown();
    SetWorld(nullptr);
    srSetTimeSource(nullptr);
    srExit();
    ShutdownFileDatabase();
    SetGameDirectory(nullptr);
}

Trigger* TriggerTest::Read(const std::vector<UINT8>& bytes, bool* pfRead)
{
    const std::string name = "record" + std::to_string(m_uiFile++) + ".bin";
    m_dir.WriteFile(name, bytes);
    FileHandle h = FileOpen(name.c_str(), FILE_ACCESS_READ, false);
    EXPECT_NE(h, 0u);
    // Starts as null, so a refused record returns null unless the loader sets it.
    Trigger* pTrigger = nullptr;
    const bool fRead = Trigger::CreateAndLoadLevelTrigger(h, &m_world, &pTrigger);
    FileClose(h);
    if (pfRead != nullptr)
        *pfRead = fRead;
    return pTrigger;
}

Trigger* TriggerTest::PropTrigger(const std::string& name, INT32 iKind, INT16 sAction)
{
    auto* t = new Trigger();
    t->iKind = iKind;
    t->sActionA = sAction;
    t->m_bRepType = TRIGGER_REP_PROP;
    t->m_pProp = AddTestProp(&m_world, name.c_str());
    // Trigger and prop point at each other, and both are in the world's lists, which TearDown
    // clears.
    t->m_pProp->SetTrigger(t);
    FormatText(t->zName, sizeof(t->zName), "%s", name.c_str());
    t->setName(t->zName);
    t->pWorld = &m_world;
    m_world.plsTriggers.push_back(t);
    return t;
}

void TriggerTest::PutPartyAt(float x, float y, float z)
{
    m_party = Vector3(x, y, z);
}

std::vector<UINT8> TriggerTest::SaveChunk(bool (*pfnWrite)(CChunkFile*))
{
    const std::string name = "chunk" + std::to_string(m_uiFile++) + ".bin";
    {
        CChunkFile file;
        EXPECT_TRUE(file.Create(name.c_str()));
        EXPECT_TRUE(file.BeginChunk(MakeChunkID("BODY")));
        EXPECT_TRUE(pfnWrite(&file));
        EXPECT_TRUE(file.EndChunk());
        EXPECT_TRUE(file.Close());
    }
    // The writing object was closed and left its scope above, so the file is complete before it is
    // opened again.
    CChunkFile file;
    EXPECT_TRUE(file.OpenRead(name.c_str()));
    EXPECT_TRUE(file.BeginChunk());
    std::vector<UINT8> body(file.GetChunkSize());
    // An empty body skips the read, since an empty vector may have no buffer to pass.
    EXPECT_TRUE(body.empty() || file.Read(body.data(), static_cast<UINT32>(body.size())));
    file.Close();
    return body;
}

bool TriggerTest::LoadChunk(const std::vector<UINT8>& body, bool (*pfnRead)(CChunkFile*))
{
    const std::string name = "chunk" + std::to_string(m_uiFile++) + ".bin";
    {
        CChunkFile file;
        EXPECT_TRUE(file.Create(name.c_str()));
        EXPECT_TRUE(file.BeginChunk(MakeChunkID("BODY")));
        EXPECT_TRUE(body.empty() || file.Write(body.data(), static_cast<UINT32>(body.size())));
        EXPECT_TRUE(file.EndChunk());
        EXPECT_TRUE(file.Close());
    }
    CChunkFile file;
    EXPECT_TRUE(file.OpenRead(name.c_str()));
    EXPECT_TRUE(file.BeginChunk());
    // The reader's answer is returned rather than expected to be true, so a test can also pass a
    // body that should be refused.
    const bool fRead = pfnRead(&file);
    file.Close();
    return fRead;
}
} // namespace triggertest
