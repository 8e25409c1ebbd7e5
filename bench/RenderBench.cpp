// Frames per second of 10,000 textured triangles in 200 meshes at 640 x 480
// on Mesa's software rasterizer: through the device (scene, model instances,
// pipeline, shader-word state) against two plain OpenGL loops: the least a
// frame can be (one static vertex buffer, one draw call per mesh) and the
// same with the per-frame work the device does (vertices and indexes streamed
// each frame, an occlusion query). The same 200 meshes as the engine's
// animated meshes (four compressed frames, drawn blended halfway toward the
// next frame through engine model instances, the engine's face selection and
// pipeline) against the static meshes the device draws. Run under a display
// or xvfb-run.

#include "MinimalGL.h"
#include "render/dvMeshModel.h"
#include "render/dvModelInstance.h"
#include "render/dvTriMeshPipeline.h"
#include "sr/srCore.h"
#include "sr/srGERD.h"
#include "sr/srMaterial.h"
#include "sr/srModel.h"
#include "sr/srRender.h"
#include "sr/srScene.h"
#include "sr/srTexture.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr int MESHES = 200;
constexpr int GRID = 5;     // 5 x 5 quads = 50 triangles a mesh
constexpr int COLUMNS = 20; // meshes laid out 20 x 10 in front of the camera
constexpr float SPACING = 1.1f;

UINT32 Checker(int x, int y)
{
    return ((x / 4 + y / 4) & 1) ? 0xFFE0A040 : 0xFF4060C0;
}

// Where mesh i sits: rows of COLUMNS at z = 12, filling a 90 degree view.
void MeshPosition(int i, float& x, float& y, float& z)
{
    x = (i % COLUMNS - (COLUMNS - 1) * 0.5f) * SPACING;
    y = (i / COLUMNS - (MESHES / COLUMNS - 1) * 0.5f) * SPACING;
    z = 12.0f;
}

// The software device opened on a window of the bench's size, or null
// (the benchmark is skipped) when no GL context can be had.
srGERD* OpenBenchDevice(benchmark::State& state)
{
    srInit();
    srGERD* device = srGERD::loadDevice("srDD_Software");
    if (!device || !device->createContext(nullptr) || !device->setOutputSize(WIDTH, HEIGHT) ||
        device->openWindow(-1) != SR_OK)
    {
        state.SkipWithError("no OpenGL context");
        return nullptr;
    }
    device->setOutputSize(WIDTH, HEIGHT);
    device->setClearColor(0, 0, 0, 1);
    return device;
}

// A scene with its camera, and the checker texture and material every mesh
// of the bench shares.
struct BenchScene
{
    srScene* scene;
    srCamera* camera;
    srTextureMap* texture;
    srMaterial* material;
};

BenchScene MakeBenchScene()
{
    BenchScene bench{};
    bench.scene = new srScene;
    bench.scene->addReference();
    bench.scene->setColor(1, 1, 1);
    bench.camera = new srCamera(bench.scene);
    bench.camera->setClipRange(0.1, 100);
    bench.camera->setViewPlane(-1, -0.75, 1, 0.75, 1);
    auto* surface = new srColorSurface(64, 64, SR_PIXEL_ARGB8888);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            surface->setPixel(x, y, Checker(x, y));
    bench.texture = new srTextureMap(surface);
    bench.texture->addReference();
    bench.material = new srMaterial;
    bench.material->addReference();
    return bench;
}

void ReleaseBenchScene(BenchScene& bench)
{
    bench.scene->release();
    bench.texture->release();
    bench.material->release();
}

// One mesh of GRID x GRID textured quads made into the given model.
void MakeGridMesh(const BenchScene& bench, srMeshModel* mesh)
{
    constexpr UINT32 SHADER = SR_SHADE_SMOOTH | SR_SHADE_UNLIT | SR_SHADE_DEPTH_TEST |
                              SR_SHADE_DEPTH_WRITE | SR_SHADE_TEXTURE | SR_SHADE_TEXTURE_MODULATE |
                              SR_SHADE_MATERIAL_DIFFUSE | SR_SHADE_PERSPECTIVE;
    srModeler modeler;
    modeler.createGrid(GRID, GRID);
    modeler.setShader(SHADER);
    modeler.setMaterial(bench.material);
    modeler.setTexture(bench.texture);
    modeler.convert(mesh, 1);
    modeler.discard();
}

// One whole frame, finished on the GPU side; the triangles it drew.
INT32 RenderBenchFrame(srGERD* device, const BenchScene& bench)
{
    device->resetStatistics();
    device->beginFrame();
    device->clear(true, true);
    bench.scene->render(device, bench.camera);
    device->flushRenderers();
    device->endFrame();
    glFinish();
    return device->getStatistics().iTrianglesDrawn;
}

void CountFrames(benchmark::State& state, INT32 triangles)
{
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["triangles"] = triangles;
}

void BM_DeviceFrame(benchmark::State& state)
{
    srGERD* device = OpenBenchDevice(state);
    if (!device)
        return;
    BenchScene bench = MakeBenchScene();
    for (int i = 0; i < MESHES; ++i)
    {
        auto* mesh = new srMeshModel;
        mesh->addReference();
        MakeGridMesh(bench, mesh);
        auto* instance = new srModelInstance(bench.scene);
        instance->setModel(mesh);
        mesh->release();
        float x, y, z;
        MeshPosition(i, x, y, z);
        instance->setLocation(x, y, z);
    }

    INT32 triangles = 0;
    for (auto _ : state)
        triangles = RenderBenchFrame(device, bench);
    CountFrames(state, triangles);
    ReleaseBenchScene(bench);
    srGERD::unloadAll();
    srExit();
}

constexpr int FRAMES = 4;
constexpr float FRAME_SCALE = 0.001f; // compressed units

// The device's mesh as an engine mesh with frames that ripple it along z.
void Animate(dvMeshModel* mesh)
{
    mesh->SetFrameCount(FRAMES);
    mesh->SetPositionScale(FRAME_SCALE);
    for (int f = 0; f < FRAMES; ++f)
    {
        INT16* frame = mesh->GetCompressedFrame(f);
        for (INT32 v = 0; v < mesh->getVertexCount(); ++v)
        {
            const srVertLoc& p = mesh->getVertexLoc()[v];
            float z = 0.05f * std::sin(3.0f * p.x + 1.5f * static_cast<float>(f));
            frame[3 * v] = static_cast<INT16>(p.x / FRAME_SCALE);
            frame[3 * v + 1] = static_cast<INT16>(p.y / FRAME_SCALE);
            frame[3 * v + 2] = static_cast<INT16>(z / FRAME_SCALE);
        }
        mesh->EncodeNormals(f);
    }
}

void BM_EngineAnimatedFrame(benchmark::State& state)
{
    srGERD* device = OpenBenchDevice(state);
    if (!device)
        return;
    // The engine's pipeline in place of the library's for this run.
    srTriMeshPipeline* libraryPipe = srTriMeshPipeline::pipe;
    srTriMeshPipeline::pipe = nullptr;
    InstallTriMeshPipeline(device);

    BenchScene bench = MakeBenchScene();
    std::vector<dvModelInstance*> instances;
    for (int i = 0; i < MESHES; ++i)
    {
        auto* mesh = new dvMeshModel;
        mesh->addReference();
        MakeGridMesh(bench, mesh);
        Animate(mesh);
        auto* instance = new dvModelInstance(bench.scene);
        instance->setModel(mesh);
        instance->SetBlendFactor(0.5f);
        mesh->release();
        float x, y, z;
        MeshPosition(i, x, y, z);
        instance->setLocation(x, y, z);
        instances.push_back(instance);
    }

    INT32 triangles = 0;
    INT32 frame = 0;
    for (auto _ : state)
    {
        // Every instance moves on a frame, so blends are made every time.
        frame = (frame + 1) % (FRAMES - 1);
        for (dvModelInstance* instance : instances)
            instance->SetFrame(frame);
        triangles = RenderBenchFrame(device, bench);
    }
    CountFrames(state, triangles);
    state.counters["decodedKB"] = GetDecodedFrameBytes() / 1024;
    ReleaseBenchScene(bench);
    srTriMeshPipeline::pipe = libraryPipe;
    srGERD::unloadAll();
    srExit();
}

// The plain OpenGL side: a window, the one program, the checker texture and
// the shared frustum.
struct PlainGL : bench::MinimalGLContext
{
    GLuint texture = 0;
    float projection[16] = {};

    bool Open()
    {
        if (!MinimalGLContext::Open(WIDTH, HEIGHT))
            return false;
        std::vector<UINT32> texels(64 * 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                texels[y * 64 + x] = Checker(x, y);
        texture = bench::UploadTexture(texels.data(), 64);

        // The same frustum as the device's camera: view plane 2 x 1.5 at distance 1.
        const float n = 0.1f, f = 100.0f;
        const float values[16] = {1,
                                  0,
                                  0,
                                  0,
                                  0,
                                  1.0f / 0.75f,
                                  0,
                                  0,
                                  0,
                                  0,
                                  (f + n) / (f - n),
                                  1,
                                  0,
                                  0,
                                  -2 * f * n / (f - n),
                                  0};
        std::copy(values, values + 16, projection);
        return true;
    }

    // projection x translation to mesh i's place
    void SetMeshMatrix(int i) const
    {
        float x, y, z;
        MeshPosition(i, x, y, z);
        float m[16];
        std::copy(projection, projection + 16, m);
        for (int r = 0; r < 4; ++r)
            m[12 + r] = projection[r] * x + projection[4 + r] * y + projection[8 + r] * z +
                        projection[12 + r];
        glUniformMatrix4fv(mvp, 1, GL_FALSE, m);
    }

    void Close()
    {
        glDeleteTextures(1, &texture);
        MinimalGLContext::Close();
    }
};

// The least a frame can be: one static vertex buffer, one draw call per mesh.
void BM_MinimalGLFrame(benchmark::State& state)
{
    PlainGL gl;
    if (!gl.Open())
    {
        state.SkipWithError("no OpenGL context");
        return;
    }
    // One grid mesh of the same 50 triangles, corners expanded, in one buffer.
    std::vector<float> vertices;
    for (int j = 0; j < GRID; ++j)
        for (int i = 0; i < GRID; ++i)
        {
            auto corner = [&](int ci, int cj)
            {
                float x = static_cast<float>(ci) / GRID - 0.5f,
                      y = 0.5f - static_cast<float>(cj) / GRID;
                vertices.insert(vertices.end(), {x, y, 0.0f, x + 0.5f, 0.5f - y});
            };
            corner(i, j), corner(i + 1, j), corner(i, j + 1);
            corner(i + 1, j), corner(i + 1, j + 1), corner(i, j + 1);
        }
    GLuint vao, vbo;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)),
                 vertices.data(), GL_STATIC_DRAW);
    bench::SetVertexLayout();
    const GLsizei corners = static_cast<GLsizei>(vertices.size() / 5);
    for (auto _ : state)
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (int i = 0; i < MESHES; ++i)
        {
            gl.SetMeshMatrix(i);
            glDrawArrays(GL_TRIANGLES, 0, corners);
        }
        SDL_GL_SwapWindow(gl.window);
        glFinish();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    gl.Close();
}

// The per-frame work an engine over changing scenes cannot skip, done the
// plain way: each mesh's shared vertices and its indexes are written into
// a mapped streaming buffer every frame (two halves, a fence on each), drawn
// indexed, and the frame's visible samples are counted by an occlusion query
// read one frame later.
void BM_StreamingGLFrame(benchmark::State& state)
{
    PlainGL gl;
    if (!gl.Open())
    {
        state.SkipWithError("no OpenGL context");
        return;
    }
    std::vector<float> vertices;
    for (int j = 0; j <= GRID; ++j)
        for (int i = 0; i <= GRID; ++i)
        {
            float x = static_cast<float>(i) / GRID - 0.5f, y = 0.5f - static_cast<float>(j) / GRID;
            vertices.insert(vertices.end(), {x, y, 0.0f, x + 0.5f, 0.5f - y});
        }
    std::vector<UINT16> indexes;
    for (int j = 0; j < GRID; ++j)
        for (int i = 0; i < GRID; ++i)
        {
            const UINT16 a = static_cast<UINT16>(j * (GRID + 1) + i), b = a + 1,
                         c = static_cast<UINT16>(a + GRID + 1), d = c + 1;
            indexes.insert(indexes.end(), {a, b, c, b, d, c});
        }
    const size_t vertexBytes = vertices.size() * sizeof(float);
    const size_t indexBytes = indexes.size() * sizeof(UINT16);
    const size_t halfBytes = MESHES * (vertexBytes + indexBytes + 16);

    GLuint vao, ring;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &ring);
    glBindBuffer(GL_ARRAY_BUFFER, ring);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ring);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(2 * halfBytes), nullptr, GL_STREAM_DRAW);
    GLsync fences[2] = {nullptr, nullptr};
    GLuint queries[2];
    glGenQueries(2, queries);
    bool pending[2] = {false, false};
    GLuint samples = 0;
    int half = 0;
    for (auto _ : state)
    {
        if (fences[half])
        {
            glClientWaitSync(fences[half], GL_SYNC_FLUSH_COMMANDS_BIT, GLuint64(1000000000));
            glDeleteSync(fences[half]);
            fences[half] = nullptr;
        }
        if (pending[half])
            glGetQueryObjectuiv(queries[half], GL_QUERY_RESULT, &samples);
        glBeginQuery(GL_SAMPLES_PASSED, queries[half]);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        size_t offset = half * halfBytes;
        for (int i = 0; i < MESHES; ++i)
        {
            const size_t bytes = vertexBytes + indexBytes;
            auto* mapped = static_cast<UINT8*>(glMapBufferRange(
                GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes),
                GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT));
            std::memcpy(mapped, vertices.data(), vertexBytes);
            std::memcpy(mapped + vertexBytes, indexes.data(), indexBytes);
            glUnmapBuffer(GL_ARRAY_BUFFER);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float),
                                  reinterpret_cast<const void*>(offset));
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float),
                                  reinterpret_cast<const void*>(offset + 3 * sizeof(float)));
            glEnableVertexAttribArray(1);
            gl.SetMeshMatrix(i);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indexes.size()), GL_UNSIGNED_SHORT,
                           reinterpret_cast<const void*>(offset + vertexBytes));
            offset += (bytes + 15) / 16 * 16;
        }
        glEndQuery(GL_SAMPLES_PASSED);
        pending[half] = true;
        fences[half] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        SDL_GL_SwapWindow(gl.window);
        glFinish();
        half ^= 1;
    }
    benchmark::DoNotOptimize(samples);
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    for (GLsync fence : fences)
        if (fence)
            glDeleteSync(fence);
    glDeleteQueries(2, queries);
    glDeleteBuffers(1, &ring);
    glDeleteVertexArrays(1, &vao);
    gl.Close();
}

BENCHMARK(BM_DeviceFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineAnimatedFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MinimalGLFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StreamingGLFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    // Both loops on Mesa's software rasterizer.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
