// One frame of 10,000 live particles (two systems of 5,000: the per-system
// limit is 9,999) falling under gravity inside their culling sphere: the
// engine's simulation step and its camera-facing quads against a plain
// array loop doing the same arithmetic on the same particles; and the whole
// frame drawn through a scene on Mesa's software rasterizer (under a display
// or xvfb-run). The clock advances 33 ms a frame, so every frame simulates.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/Clock.h"
#include "render/dvParticle.h"
#include "sr/srCore.h"
#include "sr/srGERD.h"
#include "sr/srScene.h"

namespace
{
constexpr UINT32 SYSTEMS = 2;
constexpr UINT32 PER_SYSTEM = 5000;
constexpr UINT32 FRAME_MS = 33;
constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;

UINT32 s_uiNow = 1000;

UINT32 BenchClock()
{
    return s_uiNow;
}

// Particles that never die during a run: a long life and a huge sphere.
dvParticle* MakeSystem(srNode* pParent, float flX)
{
    dvParticle* p = ConstructParticleSystem(pParent, PER_SYSTEM);
    p->addReference();
    p->setLocation(double(flX), 0.0, 3000.0);
    p->settings.uiLifetime = 0xF0000000;
    p->settings.iGravityOn = 1;
    p->settings.gravity = {0, -1, 0};
    p->settings.flSphereRadius = 1e9f;
    p->settings.dblSize = 20.0;
    p->settings.iDirectionMode = PARTICLE_DIRECTION_ANY;
    for (UINT32 i = 0; i < PER_SYSTEM; ++i)
        p->EmitParticle(nullptr, false);
    return p;
}

const float IDENTITY_VIEW[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void BM_EngineParticleFrame(benchmark::State& state)
{
    SetTimeSource(BenchClock);
    std::vector<dvParticle*> systems;
    for (UINT32 s = 0; s < SYSTEMS; ++s)
        systems.push_back(MakeSystem(nullptr, float(s) * 1000.0f));
    for (auto _ : state)
    {
        s_uiNow += FRAME_MS;
        for (dvParticle* p : systems)
        {
            p->Simulate();
            p->BuildQuads(IDENTITY_VIEW, s_uiNow);
            benchmark::DoNotOptimize(p->Vertices());
        }
    }
    state.SetItemsProcessed(state.iterations() * SYSTEMS * PER_SYSTEM);
    for (dvParticle* p : systems)
        p->release();
    SetTimeSource(nullptr);
}

// The same arithmetic on plain arrays: gravity, the move, the sphere test,
// then four corners per particle.
void BM_PlainArrayFrame(benchmark::State& state)
{
    const size_t n = size_t(SYSTEMS) * PER_SYSTEM;
    std::vector<srVector3T<float>> position(n, {0, 0, 3000}), velocity(n), vertices(n * 4);
    std::vector<UINT8> alive(n, 1);
    for (size_t i = 0; i < n; ++i)
        velocity[i] = {float(i % 7) - 3.0f, float(i % 5) - 2.0f, float(i % 3) - 1.0f};
    const srVector3T<float> gravity{0, -1, 0};
    const srVector3T<float> corners[4] = {{-10, 10, 0}, {10, 10, 0}, {10, -10, 0}, {-10, -10, 0}};
    const float flRadius = 1e9f;
    for (auto _ : state)
    {
        const float dt = FRAME_MS * 0.001f;
        const srVector3T<float> step = gravity * dt;
        for (size_t i = 0; i < n; ++i)
        {
            if (!alive[i])
                continue;
            velocity[i] += step;
            const srVector3T<float> q = position[i] + velocity[i] * dt;
            const srVector3T<float> d = q - srVector3T<float>{0, 0, 3000};
            if (d.x * d.x + d.y * d.y + d.z * d.z > flRadius * flRadius)
                alive[i] = 0;
            else
                position[i] = q;
        }
        for (size_t i = 0; i < n; ++i)
            for (int k = 0; k < 4; ++k)
                vertices[i * 4 + size_t(k)] = position[i] + corners[k];
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(n));
}

// The whole frame through the device: traversal, simulation, culling, quads,
// the pipeline and the rasterizer.
void BM_DeviceParticleFrame(benchmark::State& state)
{
    srInit();
    srGERD* pDevice = srGERD::loadDevice("srDD_Software");
    if (!pDevice || !pDevice->createContext(nullptr) || !pDevice->setOutputSize(WIDTH, HEIGHT) ||
        pDevice->openWindow(-1) != SR_OK)
    {
        state.SkipWithError("no OpenGL context");
        return;
    }
    SetTimeSource(BenchClock);
    srScene* pScene = new srScene();
    pScene->addReference();
    pScene->setColor(1, 1, 1);
    srCamera* pCamera = new srCamera(pScene);
    pCamera->setClipRange(1.0, 100000.0);
    pCamera->setViewPlane(-1, -0.75, 1, 0.75, 1);
    std::vector<dvParticle*> systems;
    for (UINT32 s = 0; s < SYSTEMS; ++s)
        systems.push_back(MakeSystem(pScene, float(s) * 400.0f - 200.0f));
    for (auto _ : state)
    {
        s_uiNow += FRAME_MS;
        pDevice->beginFrame();
        pDevice->clear(true, true);
        pScene->render(pDevice, pCamera);
        pDevice->flushRenderers();
        pDevice->endFrame();
    }
    state.SetItemsProcessed(state.iterations() * SYSTEMS * PER_SYSTEM);
    for (dvParticle* p : systems)
        p->release();
    pScene->release();
    SetTimeSource(nullptr);
}
} // namespace

BENCHMARK(BM_EngineParticleFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainArrayFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeviceParticleFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
