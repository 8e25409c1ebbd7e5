#include "demo/DemoDevTools.h"

#include "fixtures/CycleFileWriter.h"
#include "fixtures/MeshWriter.h"

namespace
{
// The cursor's one animation is its idle cycle (1), which a monster must
// have: the cycle 0 the cursor asks for when it is made is copied from it.
constexpr UINT8 kDemoCursorCycle = 1;
constexpr UINT8 kDemoCursorLods = 3;
constexpr float kDemoCursorFrameRate = 10.0f;
// A marker about half a metre high; the box is in file units (500 a metre).
constexpr float kDemoCursorHeight = 0.5f;
constexpr float kDemoCursorHalfWidth = 0.25f;

std::vector<UINT8> DemoCursorCycleBytes()
{
    fixtures::CycleFileSpec spec;
    spec.anim.ubCycle = kDemoCursorCycle;
    spec.anim.flFrameRate = kDemoCursorFrameRate;
    spec.anim.strName = "cursor";
    fixtures::AnimBoxSpec box;
    box.min[0] = box.min[2] = -kDemoCursorHalfWidth;
    box.max[0] = box.max[2] = kDemoCursorHalfWidth;
    box.max[1] = kDemoCursorHeight;
    spec.anim.boxes.push_back(box);
    const std::vector<fixtures::MeshSpec> frames = {
        fixtures::TriangleMesh(0.0f, kDemoCursorHeight)};
    for (UINT8 l = 0; l < kDemoCursorLods; ++l)
        spec.anim.lods.emplace_back(l, frames);
    return fixtures::CycleFileBytes(spec);
}
} // namespace

std::vector<DemoFile> BuildDemoDevToolFiles()
{
    return {{DEMO_3D_CURSOR_PATH, DemoCursorCycleBytes()}};
}
