// Fuzzes the editor level reader, the processed level writer on every level
// the reader accepts, and then the whole compile (geometry, game data and
// triggers, pre-tree, lighting, sub-meshes, path nodes, the octree and
// processed level files) of every level small enough to compile quickly,
// against a fixed floor of collision data with one door interface. The
// compile's build errors end in the fatal-error path, which the harness
// catches.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzGameDirectory.h"
#include "compiler/LevelFile.h"
#include "compiler/OctBuild.h"
#include "platform/Fatal.h"
#include "render/dvBinIStream.h"
#include "sr/srAssert.h"
#include "sr/srClass.h"
#include "sr/srCore.h"

namespace
{
constexpr const char* LEVEL_NAME = "fuzz";
constexpr const char* KGD_PATH = "fuzz.kgd";

// What keeps one compile within milliseconds: the mesh, the level's extent
// (the pre-tree leaves and path columns grow with it) and the records that
// each cost a pass over the level.
constexpr size_t MAX_COMPILED_INPUT = 64 * 1024;
constexpr size_t MAX_VERTICES = 256;
constexpr size_t MAX_FACES = 256;
constexpr float MAX_EXTENT_METRES = 16.0f;
constexpr size_t MAX_LIGHTS = 8;
constexpr size_t MAX_PROPS = 8;
constexpr size_t MAX_PARTICLES = 16;
constexpr size_t MAX_NAMED_POSITIONS = 16;

struct CompileFatal
{
};

[[noreturn]] void ThrowFatal(const char*)
{
    throw CompileFatal{};
}

void IgnoreAssertion(const char*, const char*, int, const char*) {}

class NullDisplay final : public BuildDisplay
{
  public:
    void SaveFogAndBlacken() override {}
    void RestoreFog() override {}
    void ClearRect(INT32, INT32, INT32, INT32) override {}
    void PrintLine(INT32, INT32, const std::u16string&) override {}
    void InvalidateRect(INT32, INT32, INT32, INT32) override {}
    void RenderFrames(INT32) override {}
    UINT32 WaitForKey() override { return '\r'; }
};

// The compile's surroundings for one call; the previous ones come back.
class CompileScope
{
  public:
    CompileScope()
        : m_pFatal(SetFatalErrorHandler(ThrowFatal)), m_pAssert(srAssertGetFunc()),
          m_pDisplay(SetBuildDisplay(&m_display)), m_fStartedSr(!srIsInitialized())
    {
        srAssertSetFunc(IgnoreAssertion);
        if (m_fStartedSr)
        {
            srInit();
            RegisterTextureStreams();
        }
        ResetBuildStatus();
        ResetBuildOptions();
    }
    ~CompileScope()
    {
        BuildLog(BUILD_LOG_CLOSE, nullptr);
        BuildScreenPrint(nullptr);
        ResetBuildStatus();
        ResetBuildOptions();
        SetBuildDisplay(m_pDisplay);
        srClass::drainAutoReleasePool();
        if (m_fStartedSr)
            srExit();
        srAssertSetFunc(m_pAssert);
        SetFatalErrorHandler(m_pFatal);
    }
    CompileScope(const CompileScope&) = delete;
    CompileScope& operator=(const CompileScope&) = delete;

  private:
    NullDisplay m_display;
    FatalErrorHandler m_pFatal;
    srAssertFunc m_pAssert;
    BuildDisplay* m_pDisplay;
    bool m_fStartedSr;
};

class Bytes
{
  public:
    Bytes& I32(INT32 v)
    {
        for (int i = 0; i < 4; ++i)
            m_data.push_back(static_cast<uint8_t>(static_cast<UINT32>(v) >> (8 * i)));
        return *this;
    }
    Bytes& F32(float f)
    {
        INT32 v;
        std::memcpy(&v, &f, sizeof v);
        return I32(v);
    }
    Bytes& Text(const char* z, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
            m_data.push_back(i < std::strlen(z) ? static_cast<uint8_t>(z[i]) : 0);
        return *this;
    }
    const std::vector<uint8_t>& Data() const { return m_data; }

  private:
    std::vector<uint8_t> m_data;
};

void Face(Bytes& out, INT32 a, INT32 b, INT32 c, INT32 iKind, const char* zInterface)
{
    out.I32(a).I32(b).I32(c).F32(0.0f).F32(1.0f).F32(0.0f).I32(2).I32(iKind);
    out.F32(1.0f).F32(0.5f).I32(0).I32(0).I32(0);
    if (zInterface)
        out.I32(0).Text(zInterface, 64);
}

// A 16 m floor at height 0 and a door panel of the interface "DOOR".
std::vector<uint8_t> CollisionData()
{
    Bytes out;
    out.I32(4).I32(2);
    for (float x : {-8.0f, 8.0f})
        for (float z : {-8.0f, 8.0f})
            out.F32(x).F32(0.0f).F32(z);
    Face(out, 0, 1, 3, 1, nullptr);
    Face(out, 0, 3, 2, 1, nullptr);
    out.F32(-8).F32(0).F32(-8).F32(8).F32(0).F32(8);
    out.I32(3).I32(1);
    out.F32(0).F32(0).F32(2).F32(1).F32(0).F32(2).F32(0).F32(2).F32(2);
    Face(out, 0, 1, 2, 0, "DOOR");
    out.F32(0).F32(0).F32(2).F32(1).F32(2).F32(2);
    return out.Data();
}

void WriteHostFile(const char* zName, const std::vector<uint8_t>& data)
{
    FileHandle h = FileOpen(zName, FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
    if (h == 0)
        return;
    UINT32 uiWritten = 0;
    FileWrite(h, data.data(), static_cast<UINT32>(data.size()), &uiWritten);
    FileClose(h);
}

// Finite coordinates beyond the extent are skipped for time; non-finite ones
// are left to the compile, which must refuse them where it places them.
bool SmallEnoughToCompile(const LevelRecord& level, size_t size)
{
    if (size > MAX_COMPILED_INPUT || !level.pMeshes)
        return false;
    const LevelMesh& mesh = *level.pMeshes;
    if (mesh.vertices.size() > MAX_VERTICES || mesh.faces.size() > MAX_FACES)
        return false;
    for (const LevelFloat3& v : mesh.vertices)
        for (float f : {v.x, v.y, v.z})
            if (std::isfinite(f) && std::fabs(f) > MAX_EXTENT_METRES)
                return false;
    return level.lights.size() <= MAX_LIGHTS &&
           level.props.size() + level.bitmaps.size() <= MAX_PROPS &&
           level.particleSystems.size() <= MAX_PARTICLES &&
           level.namedPositions.size() <= MAX_NAMED_POSITIONS;
}

void Compile(FileHandle hLevel)
{
    CompileScope scope;
    WriteHostFile(KGD_PATH, CollisionData());
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(GetGameDirectory()) / "Bitmaps",
                                        error);
    if (!FileSeek(hLevel, 0, FILE_SEEK_FROM_START))
        return;
    try
    {
        CompileLevel(hLevel, LEVEL_NAME);
    }
    catch (const CompileFatal&)
    {
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzGameDirectory directory(data, size, "fuzz.lvl");
    FileHandle hLevel = directory.Open();
    if (hLevel == 0)
        return 0;
    std::unique_ptr<LevelRecord> pLevel = ReadLevelFile(hLevel);
    const bool fCompile = pLevel && SmallEnoughToCompile(*pLevel, size);
    if (pLevel)
    {
        // No sub-meshes are made here; the writer then writes every section.
        pLevel->uiSubMeshCount = 0;
        FileHandle hOut = FileOpen("fuzz.pvl", FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
        if (hOut != 0)
        {
            WritePVLFile(hOut, hLevel, std::move(pLevel));
            FileClose(hOut);
        }
    }
    if (fCompile)
        Compile(hLevel);
    FileClose(hLevel);
    return 0;
}
