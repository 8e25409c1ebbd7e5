#include "TriggerTestSupport.h"

#include "game/Chunk.h"
#include "game/Search.h"
#include "platform/Clock.h"
#include "platform/Library.h"
#include "platform/Format.h"

namespace triggertest
{
namespace
{
PropLog s_props;
int s_propTag = 0;

void Log(const std::string& call)
{
    s_props.calls.push_back(call);
}
} // namespace

PropLog& Props()
{
    return s_props;
}

Prop* StandInProp()
{
    return reinterpret_cast<Prop*>(&s_propTag);
}

void InstallPropStandIns()
{
    s_props = PropLog{};
    TriggerPropOps& ops = GetTriggerPropOps();
    ops.IsRunning = [](Prop*) { return s_props.fRunning; };
    ops.StartAnimation = [](Prop*, bool fRun, bool fSetStart)
    {
        Log(std::string("StartAnimation ") + (fRun ? "1" : "0") + (fSetStart ? " 1" : " 0"));
        s_props.fRunning = fRun;
    };
    ops.GetCenter = [](Prop*, Vector3* p)
    {
        *p = Vector3(0, 0, 0);
        return true;
    };
    ops.SetPendingFrame = [](Prop*, INT32 i) { Log("SetPendingFrame " + std::to_string(i)); };
    ops.PlayToSegment = [](Prop*, INT32 i)
    {
        Log("PlayToSegment " + std::to_string(i));
        return true;
    };
    ops.PlayNextSegment = [](Prop*)
    {
        Log("PlayNextSegment");
        return s_props.iNextSegment;
    };
    ops.SetAnimState = [](Prop*, UINT8 u) { Log("SetAnimState " + std::to_string(u)); };
    ops.SetFrameRate = [](Prop*, float f)
    { Log("SetFrameRate " + std::to_string(static_cast<int>(f))); };
    ops.GetFrameCount = [](Prop*) { return s_props.iFrames; };
    ops.GetSegmentCount = [](Prop*) { return s_props.iSegments; };
    ops.FindPropByName = [](World*, const char* z) { return std::string(z) == "LIFT" ? StandInProp() : nullptr; };
    ops.GetTrigger = [](Prop*) -> Trigger* { return nullptr; };
    TriggerMissileOps& missiles = GetTriggerMissileOps();
    missiles.IsValidType = [](INT32 i) { return i < 20; };
    missiles.LaunchAt = [](INT32 i, const Vector3&, const Vector3& to)
    {
        Log("LaunchAt " + std::to_string(i) + " " + std::to_string(static_cast<int>(to.z)));
    };
    missiles.CreateSpellFlashEffect = [](const char* z, INT32, INT32, INT32)
    { Log(std::string("Flash ") + z); };
}

void TriggerTest::SetUp()
{
    ShutdownFileDatabase();
    m_dir.EnterAsWorkingDirectory();
    SetGameDirectory(m_dir.Path().c_str());
    srInit();
    srSetTimeSource(GetTickCount32);
    SetWorld(&m_world);
    gStatus.iCurrentLevel = 40;
    gStatus.uiNextTriggerID = 1;
    gStatus.fItemInCursor = 0;
    gXStatus.fCombatMode = 0;
    gfWalkMode = 1;
    gfTriggerUseHandled = false;
    InstallPropStandIns();
    m_fakes.render.onGDCameraPosition = [this](Vector3* p) { *p = m_party; };
}

void TriggerTest::TearDown()
{
    DestroyWorldTriggers(&m_world);
    ClearTimedEvents();
    ClearTriggerVariables();
    ClearSearchables();
    ResetTriggerOps();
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
    t->m_pProp = StandInProp();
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
    CChunkFile file;
    EXPECT_TRUE(file.OpenRead(name.c_str()));
    EXPECT_TRUE(file.BeginChunk());
    std::vector<UINT8> body(file.GetChunkSize());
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
    const bool fRead = pfnRead(&file);
    file.Close();
    return fRead;
}
} // namespace triggertest
