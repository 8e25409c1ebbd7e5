#include "demo/DemoDevTools.h"

#include <array>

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

// The generator's sign: two crossed upright panels, a metre wide and one and
// a half high, each face doubled back so that it shows from every side.
constexpr UINT8 kDemoSignModelVersion = 2;
constexpr float kDemoSignHalfWidth = 0.5f;
constexpr float kDemoSignHeight = 1.5f;

void AddDemoSignPanel(fixtures::MeshSpec& mesh, bool fAcross)
{
    const UINT32 uiFirst = UINT32(mesh.vertices.size());
    for (float flUp : {0.0f, kDemoSignHeight})
        for (float flSide : {-kDemoSignHalfWidth, kDemoSignHalfWidth})
            mesh.vertices.push_back(fAcross ? std::array<float, 3>{flSide, flUp, 0.0f}
                                            : std::array<float, 3>{0.0f, flUp, flSide});
    const UINT32 quads[4][3] = {{0, 3, 1}, {0, 2, 3}, {0, 1, 3}, {0, 3, 2}};
    for (const auto& tri : quads)
    {
        fixtures::MeshFaceSpec face;
        for (size_t k = 0; k < 3; ++k)
            face.vertices[k] = uiFirst + tri[k];
        face.uiMaterial = 1;
        mesh.faces.push_back(face);
    }
}

std::vector<UINT8> DemoGeneratorSignBytes()
{
    fixtures::MeshSpec mesh = fixtures::GridMesh(1, "");
    mesh.vertices.clear();
    mesh.faces.clear();
    AddDemoSignPanel(mesh, true);
    AddDemoSignPanel(mesh, false);
    mesh.materials[1].diffuse = {1.0f, 0.5f, 0.0f};
    std::vector<UINT8> bytes = {kDemoSignModelVersion};
    const std::vector<UINT8> record = fixtures::WriteMeshRecord(mesh);
    bytes.insert(bytes.end(), record.begin(), record.end());
    return bytes;
}
} // namespace

std::vector<DemoFile> BuildDemoDevToolFiles()
{
    return {{DEMO_3D_CURSOR_PATH, DemoCursorCycleBytes()},
            {DEMO_GENERATOR_SIGN_PATH, DemoGeneratorSignBytes()}};
}
