// The demo level, written from its description and compiled by the level
// compiler into a temporary game directory:
// - reading its octree file (with the collision data in it) through the
//   octree's reader, against a plain read of the same file's bytes;
// - loading the whole level into a new world (octree, collision data,
//   processed level with its textures) through the world loader, against a
//   plain read of the .oct, .pvl and texture files (the props and triggers
//   are read by the wired level runtime);
// - frames per second of the game's own frame of the level at 640 x 480 on
//   the "Software" device, seen from the named start along the hall (with
//   the 2D overlays composited over it: argument 1 an empty 2D layer, 2 an
//   interface panel across its bottom; argument 0 without them), against
//   a minimal OpenGL loop on the same rasterizer drawing the same triangles
//   from the same place (one static buffer, one draw call per texture);
// - the whole frame of the main game screen over the same level.
// Run under a display or xvfb-run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "BenchDirectory.h"
#include "MinimalGL.h"
#include "compiler/LevelFile.h"
#include "compiler/LevelRecords.h"
#include "compiler/LevelStream.h"
#include "demo/DemoData.h"
#include "demo/DemoLevel.h"
#include "demo/DemoLevels.h"
#include "game/CharacterRecord.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "mainscreen/MGSLayout.h"
#include "mainscreen/MainGameScreen.h"
#include "mainscreen/MainGameScreenFrame.h"
#include "platform/Fatal.h"
#include "platform/FileManager.h"
#include "platform/VideoHost.h"
#include "platform/VideoObject.h"
#include "platform/VideoSurface.h"
#include "render/3dapi.h"
#include "render/Environment.h"
#include "render/GDCamera.h"
#include "render/ReadMesh.h"
#include "render/Video2.h"
#include "render/dvBinIStream.h"
#include "services/ServiceRegistry.h"
#include "sr/srCore.h"
#include "sr/srGERD.h"
#include "ui/Screens.h"
#include "ui/VideoObjectManager.h"
#include "wiring/Wiring.h"
#include "world/GameData.h"
#include "world/Octree.h"

namespace
{
// The demo data set's files and the demo level's, loose in a temporary game
// directory, removed at the end.
class DemoLevelDirectory
{
  public:
    DemoLevelDirectory()
    {
        m_path = MakeBenchDirectory("kar8-demo-bench");
        if (m_path.empty())
            return;
        // The game's data files (the interface pictures the main game
        // screen loads among them) lie loose beside the level: the file
        // manager opens a file on disk before it looks into a library.
        std::vector<DemoFile> files;
        if (!BuildDemoFiles(DefaultDemoSources(), &files, &m_error))
            return;
        for (const DemoFile& file : files)
            if (!IsDemoLevelFile(file.gamePath) && !WriteFile(file))
                return;
        DemoLevelSource level;
        const std::filesystem::path source =
            DefaultDemoSources().dataDirectory / "levels" / "Spare14.txt";
        if (!ReadDemoLevelSource(source, &level, &m_error))
            return;
        for (const DemoFile& file : BuildDemoLevelFiles(level))
            if (!WriteFile(file))
                return;
        m_fReady = CompileDemoLevels(m_path, &m_error);
        m_level = level;
    }
    ~DemoLevelDirectory()
    {
        std::error_code error;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, error);
    }
    DemoLevelDirectory(const DemoLevelDirectory&) = delete;
    DemoLevelDirectory& operator=(const DemoLevelDirectory&) = delete;

    bool Ready() const { return m_fReady; }
    const std::string& Error() const { return m_error; }
    const std::filesystem::path& Path() const { return m_path; }
    const DemoLevelSource& Level() const { return m_level; }

  private:
    bool WriteFile(const DemoFile& file)
    {
        const std::filesystem::path path = HostPathOf(m_path, file.gamePath);
        std::filesystem::create_directories(path.parent_path());
        FILE* pFile = std::fopen(path.c_str(), "wb");
        if (pFile == nullptr)
        {
            m_error = "cannot write " + path.string();
            return false;
        }
        const bool fWritten =
            std::fwrite(file.bytes.data(), 1, file.bytes.size(), pFile) == file.bytes.size();
        return std::fclose(pFile) == 0 && fWritten;
    }

    std::filesystem::path m_path;
    DemoLevelSource m_level;
    std::string m_error;
    bool m_fReady = false;
};

DemoLevelDirectory& Directory()
{
    static DemoLevelDirectory s_directory;
    return s_directory;
}

const std::string OCT_PATH = std::string(DEMO_LEVEL_PATH) + ".oct";

void BM_ReadDemoOctree(benchmark::State& state)
{
    if (!Directory().Ready())
    {
        state.SkipWithError(Directory().Error().c_str());
        return;
    }
    SetGameDirectory(Directory().Path().c_str());
    // The region links and sample points are not built: they report once
    // and cost nothing after.
    for (auto _ : state)
    {
        GameData* pGameData = nullptr;
        auto pTree = std::make_unique<Octree>(OCT_PATH.c_str(), &pGameData);
        std::unique_ptr<GameData> ownGameData(pGameData);
        benchmark::DoNotOptimize(pTree->ulNumSubMeshes);
        if (pTree->Failed())
            state.SkipWithError("the octree did not read");
        gpOctree = nullptr;
        gpGameData = nullptr;
    }
    state.SetBytesProcessed(
        static_cast<INT64>(state.iterations()) *
        static_cast<INT64>(std::filesystem::file_size(HostPathOf(Directory().Path(), OCT_PATH))));
    SetGameDirectory("");
}

// The same file's bytes read whole with the C library.
void BM_PlainReadOfTheOctreeFile(benchmark::State& state)
{
    if (!Directory().Ready())
    {
        state.SkipWithError(Directory().Error().c_str());
        return;
    }
    const std::filesystem::path path = HostPathOf(Directory().Path(), OCT_PATH);
    const size_t size = std::filesystem::file_size(path);
    std::vector<UINT8> bytes(size);
    for (auto _ : state)
    {
        FILE* pFile = std::fopen(path.c_str(), "rb");
        const size_t read = pFile ? std::fread(bytes.data(), 1, size, pFile) : 0;
        if (pFile)
            std::fclose(pFile);
        benchmark::DoNotOptimize(read);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<INT64>(state.iterations()) * static_cast<INT64>(size));
}

struct FatalThrown : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

void BM_LoadDemoLevel(benchmark::State& state)
{
    if (!Directory().Ready())
    {
        state.SkipWithError(Directory().Error().c_str());
        return;
    }
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(Directory().Path());
    SetGameDirectory(Directory().Path().c_str());
    const FatalErrorHandler previousFatal =
        SetFatalErrorHandler([](const char* z) { throw FatalThrown(z ? z : ""); });
    WireSubsystems();
    {
        srInit();
        RegisterTextureStreams();
        Start3DWorld();
        try
        {
            for (auto _ : state)
            {
                World* pWorld = CreateWorld();
                SetWorld(pWorld);
                const bool fLoaded = LoadWorld(pWorld, "Spare14.lvl", "Levels\\Spare14",
                                               "Levels\\Spare14\\Bitmaps", true);
                SetWorld(nullptr);
                DestroyWorld(pWorld);
                FreeGDCamera();
                if (!fLoaded)
                    throw FatalThrown("the level did not load");
            }
        }
        catch (const FatalThrown& e)
        {
            state.SkipWithError(e.what());
        }
        End3DWorld();
        srExit();
    }
    UnwireSubsystems();
    SetFatalErrorHandler(previousFatal);
    SetGameDirectory("");
    std::filesystem::current_path(previous);
}

// The same level's files read whole: octree, processed level, textures.
void BM_PlainReadOfTheLevelsFiles(benchmark::State& state)
{
    if (!Directory().Ready())
    {
        state.SkipWithError(Directory().Error().c_str());
        return;
    }
    std::vector<std::filesystem::path> paths = {
        HostPathOf(Directory().Path(), OCT_PATH),
        HostPathOf(Directory().Path(), std::string(DEMO_LEVEL_PATH) + ".pvl")};
    for (const auto& entry : std::filesystem::directory_iterator(
             HostPathOf(Directory().Path(), "Levels\\Spare14\\Bitmaps")))
        paths.push_back(entry.path());
    std::vector<UINT8> bytes(1 << 20);
    INT64 total = 0;
    for (auto _ : state)
    {
        total = 0;
        for (const auto& path : paths)
        {
            FILE* pFile = std::fopen(path.c_str(), "rb");
            if (pFile == nullptr)
                continue;
            total += static_cast<INT64>(std::fread(bytes.data(), 1, bytes.size(), pFile));
            std::fclose(pFile);
        }
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<INT64>(state.iterations()) * total);
}

// ---- frames ---------------------------------------------------------------------
constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr float UNITS = 500.0f;
constexpr float EYE_HEIGHT = 1000.0f;
// The party camera's frustum: 90 degrees both ways, 250 to 75000 units.
constexpr float NEAR_CLIP = 250.0f;
constexpr float FAR_CLIP = 75000.0f;

// The eye at the named start, above its floor.
std::array<float, 3> StartEye()
{
    const DemoNamedPosition* pStart = FindDemoPosition(Directory().Level(), "START");
    if (pStart == nullptr)
        return {0, EYE_HEIGHT, 0};
    return {pStart->position[0] * UNITS, pStart->position[1] * UNITS + EYE_HEIGHT,
            pStart->position[2] * UNITS};
}

void CountFrames(benchmark::State& state, INT64 triangles)
{
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["triangles"] = static_cast<double>(triangles);
}

// An interface panel across the bottom of the 2D layer (the last row of
// overlay tiles), the rest of it see-through, as the main screen draws it.
void DrawInterfacePanel()
{
    constexpr INT32 PANEL_TOP = 384;
    constexpr UINT16 PANEL_PIXEL = 0x8000 | 0x2D6B; // opaque grey-blue
    UINT32 uiPitch = 0;
    UINT16* pPixels = LockFrameBuffer(&uiPitch);
    if (pPixels == nullptr)
        return;
    for (INT32 y = 0; y < HEIGHT; ++y)
        for (INT32 x = 0; x < WIDTH; ++x)
            pPixels[size_t(y) * (uiPitch / 2) + x] = y >= PANEL_TOP ? PANEL_PIXEL : 0;
    UnlockFrameBuffer();
    InvalidateScreenRect(0, 0, WIDTH, HEIGHT, 0);
}

// The game's video started from the configuration, the world made and
// loaded as the level loader does, the party camera at the start; undone
// in reverse when it goes.
class DemoLevelFrame
{
  public:
    // Empty when the level shows, else why not.
    std::string Open()
    {
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(Directory().Path());
        SetGameDirectory(Directory().Path().c_str());
        FILE* pFile = std::fopen("3DVideo.CFG", "wb");
        if (pFile != nullptr)
        {
            std::fputs("Software\r\n640\r\n480\r\n16\r\nNone\r\n", pFile);
            std::fclose(pFile);
        }
        m_previousFatal =
            SetFatalErrorHandler([](const char* z) { throw FatalThrown(z ? z : ""); });
        WireSubsystems();
        SetVideoConfigPath("3DVideo.CFG");
        SetFullScreen(false);
        try
        {
            if (!InitializeVideo(nullptr, 0, nullptr))
                return "no video";
            RegisterTextureStreams();
            Start3DWorld();
            m_pWorld = CreateWorld();
            SetWorld(m_pWorld);
            if (!LoadWorld(m_pWorld, "Spare14.lvl", "Levels\\Spare14", "Levels\\Spare14\\Bitmaps",
                           true))
                return "the level did not load";
            SetDayClockTime(DAY_MS / 2);
            SetupLevelEnvironment();
            CameraPlacement placement;
            const std::array<float, 3> eye = StartEye();
            std::copy(eye.begin(), eye.end(), placement.position);
            SetCameraView(m_pWorld, nullptr, &placement);
            SetLevelWorldShown(true);
        }
        catch (const FatalThrown& e)
        {
            return e.what();
        }
        return "";
    }
    ~DemoLevelFrame()
    {
        if (m_pWorld != nullptr)
        {
            SetWorld(nullptr);
            DestroyWorld(m_pWorld);
        }
        SetLevelWorldShown(false);
        SetOverlaysShown(true);
        End3DWorld();
        FreeGDCamera();
        ShutdownVideo();
        UnwireSubsystems();
        SetFatalErrorHandler(m_previousFatal);
        SetGameDirectory("");
        std::filesystem::current_path(m_previous);
    }

  private:
    std::filesystem::path m_previous;
    FatalErrorHandler m_previousFatal = nullptr;
    World* m_pWorld = nullptr;
};

// The level alone: the game's frame of it.
void BM_DemoLevelGameFrame(benchmark::State& state)
{
    if (!Directory().Ready())
    {
        state.SkipWithError(Directory().Error().c_str());
        return;
    }
    DemoLevelFrame frame;
    const std::string error = frame.Open();
    if (!error.empty())
    {
        state.SkipWithError(error.c_str());
        return;
    }
    try
    {
        // Argument 0 leaves the 2D overlays (the frame buffer composited on
        // top, the cursor) out, to show what they cost.
        SetOverlaysShown(state.range(0) != 0);
        if (state.range(0) == 2)
            DrawInterfacePanel();
        INT64 triangles = 0;
        for (auto _ : state)
        {
            RenderFrame();
            glFinish();
            triangles = GetRenderDevice()->getStatistics().iTrianglesDrawn;
        }
        CountFrames(state, triangles);
    }
    catch (const FatalThrown& e)
    {
        state.SkipWithError(e.what());
    }
}

// The whole frame of the main game screen over the same level: its Handle
// entry (input, held keys, the world's steps, the party camera, the
// interface's redraw bits, then the frame itself), with a party of one and
// the screen's record as its Load leaves it with no panel section open.
// The screen's interface pictures are the demo data set's, loaded as the
// screen asks for them.
void BM_MainGameScreenFrame(benchmark::State& state)
{
    if (!Directory().Ready())
    {
        state.SkipWithError(Directory().Error().c_str());
        return;
    }
    DemoLevelFrame frame;
    const std::string error = frame.Open();
    if (!error.empty())
    {
        state.SkipWithError(error.c_str());
        return;
    }
    const ScreenRecord savedScreen = gCurrentScreen;
    try
    {
        // The screen draws its interface pictures as video objects onto
        // the frame buffer's video surface, the video layer's as the shell
        // hands it over.
        SetVideoHost(&GetVideoLayerHost());
        if (!InitializeVideoObjects() || !InitializeVideoSurfaces())
            throw FatalThrown("no video objects or surfaces");
        if (!AllocateStatusChars(&gStatus))
            throw FatalThrown("no party records");
        PartyXChar(0)->fOccupied = 1;
        PartyPC(0)->uiHP = 10; // alive: else the frame stops at the game over
        gpMGSV = new MGSVars();
        std::memset(gpMGSV, 0, sizeof(MGSVars));
        MGSVars& v = *gpMGSV;
        v.iViewport = VIEWPORT_NONE;
        v.iStatusPopup = v.iVitalsPopup = v.iConditionPopup = v.iEnchantmentPopup = NO_SLOT;
        v.iHoverName = v.iFormationHover = v.iActionPanelSlot = NO_SLOT;
        v.iOpenSubmenu = -1;
        v.iTextFont = -1;
        gCurrentScreen.iScreenId = MAIN_GAME_SCREEN;
        MGSSetViewport(MGSGetViewportIndex());
        INT64 triangles = 0;
        for (auto _ : state)
        {
            MainGameScreenHandle();
            glFinish();
            triangles = GetRenderDevice()->getStatistics().iTrianglesDrawn;
        }
        if (gpMGSV->fGameOver || ScreenChangePending())
            throw FatalThrown("the screen stopped running its frames");
        CountFrames(state, triangles);
    }
    catch (const FatalThrown& e)
    {
        state.SkipWithError(e.what());
    }
    MGSResetScreenState();
    ShutdownImageTable();
    ShutdownVideoSurfaces();
    ShutdownVideoObjects();
    SetVideoHost(nullptr);
    delete gpMGSV;
    gpMGSV = nullptr;
    FreeStatusChars(&gStatus);
    gCurrentScreen = savedScreen;
}

// A window and context of the bench's size on the same rasterizer.
struct PlainGL : bench::MinimalGLContext
{
    bool Open() { return MinimalGLContext::Open(WIDTH, HEIGHT); }

    // Projection (90 x 90 degrees, w = z) times the move to the eye.
    void SetView(const std::array<float, 3>& eye) const
    {
        const float n = NEAR_CLIP, f = FAR_CLIP;
        const float a = (f + n) / (f - n), b = -2 * f * n / (f - n);
        // Column-major: x' = x - ex, y' = y - ey, z' = a (z - ez) + b, w = z - ez.
        const float m[16] = {
            1, 0, 0, 0, 0, 1, 0, 0, 0, 0, a, 1, -eye[0], -eye[1], -a * eye[2] + b, -eye[2]};
        glUniformMatrix4fv(mvp, 1, GL_FALSE, m);
    }
};

// The image of a texture, read back from its Targa file in the level's
// Bitmaps folder (a plain checker where that cannot be done).
GLuint LoadPlainTexture(const std::string& file)
{
    std::vector<UINT32> texels(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            texels[size_t(y) * 32 + x] = ((x / 4 + y / 4) & 1) ? 0xFFE0A040 : 0xFF4060C0;
    const std::filesystem::path path =
        HostPathOf(Directory().Path(), "Levels\\Spare14\\Bitmaps\\" + file);
    FILE* pFile = std::fopen(path.c_str(), "rb");
    if (pFile != nullptr)
    {
        UINT8 header[18] = {};
        if (std::fread(header, 1, sizeof(header), pFile) == sizeof(header) && header[12] == 32 &&
            header[14] == 32 && (header[16] == 24 || header[16] == 32))
        {
            const int bytes = header[16] / 8;
            for (int row = 31; row >= 0; --row)
                for (int x = 0; x < 32; ++x)
                {
                    UINT8 p[4] = {0, 0, 0, 255};
                    if (std::fread(p, 1, size_t(bytes), pFile) != size_t(bytes))
                        break;
                    texels[size_t(row) * 32 + x] =
                        (UINT32(p[3]) << 24) | (UINT32(p[2]) << 16) | (UINT32(p[1]) << 8) | p[0];
                }
        }
        std::fclose(pFile);
    }
    return bench::UploadTexture(texels.data(), 32);
}

// The least a frame of the same triangles can be: one static buffer of the
// level's triangles sorted by texture, one draw call per texture.
void BM_MinimalGLFrameOfTheSameTriangles(benchmark::State& state)
{
    if (!Directory().Ready())
    {
        state.SkipWithError(Directory().Error().c_str());
        return;
    }
    PlainGL gl;
    if (!gl.Open())
    {
        state.SkipWithError("no OpenGL context");
        return;
    }
    const DemoLevelSource& level = Directory().Level();
    std::map<UINT32, std::vector<float>> byTexture;
    for (const DemoTriangle& t : level.triangles)
        for (int c = 0; c < 3; ++c)
            byTexture[t.uiTexture].insert(byTexture[t.uiTexture].end(),
                                          {t.corners[c][0] * UNITS, t.corners[c][1] * UNITS,
                                           t.corners[c][2] * UNITS, t.uv[2 * c], t.uv[2 * c + 1]});
    struct Range
    {
        GLuint texture;
        GLint first;
        GLsizei count;
    };
    std::vector<Range> ranges;
    std::vector<float> vertices;
    for (const auto& [uiTexture, corners] : byTexture)
    {
        ranges.push_back({LoadPlainTexture(level.textures[uiTexture].file),
                          static_cast<GLint>(vertices.size() / 5),
                          static_cast<GLsizei>(corners.size() / 5)});
        vertices.insert(vertices.end(), corners.begin(), corners.end());
    }
    GLuint vao = 0, vbo = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)),
                 vertices.data(), GL_STATIC_DRAW);
    bench::SetVertexLayout();
    gl.SetView(StartEye());
    for (auto _ : state)
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (const Range& range : ranges)
        {
            glBindTexture(GL_TEXTURE_2D, range.texture);
            glDrawArrays(GL_TRIANGLES, range.first, range.count);
        }
        SDL_GL_SwapWindow(gl.window);
        glFinish();
    }
    CountFrames(state, static_cast<INT64>(vertices.size() / 15));
    for (const Range& range : ranges)
        glDeleteTextures(1, &range.texture);
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    gl.Close();
}

BENCHMARK(BM_ReadDemoOctree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainReadOfTheOctreeFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadDemoLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadOfTheLevelsFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoLevelGameFrame)
    ->Arg(1)
    ->Arg(2)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_MainGameScreenFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MinimalGLFrameOfTheSameTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    // Both frames on Mesa's software rasterizer.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
