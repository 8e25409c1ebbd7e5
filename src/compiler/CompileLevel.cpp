#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "compiler/BuildGeometry.h"
#include "compiler/LevelFile.h"
#include "compiler/OctBuild.h"
#include "compiler/OctBuildTree.h"
#include "platform/DebugOutput.h"
#include "services/NotBuilt.h"
#include "world/GameData.h"

namespace
{
constexpr INT32 PROGRESS_STEPS = 10;

struct Bounds
{
    float afMin[3] = {0.0f, 0.0f, 0.0f};
    float afMax[3] = {0.0f, 0.0f, 0.0f};
    bool fEmpty = true;

    void Add(const Vector3& p)
    {
        const float af[3] = {p.x, p.y, p.z};
        for (INT32 a = 0; a < 3; ++a)
        {
            afMin[a] = fEmpty ? af[a] : std::min(afMin[a], af[a]);
            afMax[a] = fEmpty ? af[a] : std::max(afMax[a], af[a]);
        }
        fEmpty = false;
    }
    Vector3 Min() const { return {afMin[0], afMin[1], afMin[2]}; }
    Vector3 Max() const { return {afMax[0], afMax[1], afMax[2]}; }
};

// Everything one build holds; released together when the build ends.
struct BuildState
{
    std::unique_ptr<LevelRecord> pLevel;
    std::vector<UINT8> alphaKinds;
    std::unique_ptr<BitArray> pMissing;
    BuildGeometry geom;
    HashTable weldMap;
    std::unique_ptr<GameData> pGameData;

    ~BuildState() { ReleaseTextureCheck(); }
};

void CopyVertices(BuildState& state, Bounds* pBounds)
{
    const std::vector<LevelFloat3>& source = state.pLevel->pMeshes->vertices;
    std::vector<BuildVertex>& verts = state.geom.pVerts;
    verts.reserve(2 * static_cast<size_t>(state.geom.iVertexCount));
    verts.resize(static_cast<size_t>(state.geom.iVertexCount));
    for (size_t i = 1; i < verts.size() && i - 1 < source.size(); ++i)
    {
        const LevelFloat3& m = source[i - 1];
        verts[i].vLevel = {m.x, m.y, m.z};
        verts[i].vPosition = {m.x * BUILD_UNITS_PER_METRE, m.y * BUILD_UNITS_PER_METRE,
                              m.z * BUILD_UNITS_PER_METRE};
        pBounds->Add(verts[i].vPosition);
    }
}
} // namespace

bool CompileLevel(FileHandle hLevelFile, const char* zLevelName)
{
    BuildState state;
    state.pLevel = ReadLevelFile(hLevelFile);
    if (!state.pLevel)
        BuildLog(BUILD_LOG_ERROR, "Could not process LVL file.\n");
    LevelRecord& level = *state.pLevel;
    if (!level.pMeshes || level.pMeshes->vertices.empty() || level.pMeshes->faces.empty())
        return false;
    state.geom.iVertexCount = static_cast<INT32>(level.pMeshes->vertices.size()) + 1;
    state.alphaKinds = CheckTextureTypes(level.textures, zLevelName, &state.pMissing);

    Bounds vertexBounds;
    CopyVertices(state, &vertexBounds);
    const WeldCells cells(vertexBounds.Min(), vertexBounds.Max());
    BuildScreenPrint("Welding vertices and discarding redundant vertices.\n");
    state.weldMap.Reset();
    const INT32 iRedundant =
        WeldVertices(state.weldMap, cells, state.geom.pVerts, state.geom.iVertexCount);
    BuildLogF(BUILD_LOG_PRINT, "\n\nNumber of Verticies: %d   Number of polygons: %d\n",
              state.geom.iVertexCount, static_cast<INT32>(level.pMeshes->faces.size()));
    BuildLogF(BUILD_LOG_PRINT, "Number of Redundant Verticies: %d\n", iRedundant);

    BuildLog(BUILD_LOG_PRINT, "\nReading GameData...\n");
    state.pGameData = ReadGameData((std::string(zLevelName) + ".kgd").c_str(), true);
    if (!state.pGameData)
        BuildLog(BUILD_LOG_ERROR, "\n Error -- Cannot load or find game data.\n");
    Bounds worldBounds = vertexBounds;
    worldBounds.Add(state.pGameData->vMin);
    worldBounds.Add(state.pGameData->vMax);

    BuildLog(BUILD_LOG_PRINT, "\nBuilding OctBuildPreTree ---------------------\n");
    // The pre-tree is a build tree subdivided by regions; its sizing and its
    // leaf-size check are the build tree's.
    OctBuildTree sizing(gflMinLeafSize, worldBounds.afMin, worldBounds.afMax);
    // The region pre-tree and every stage after it are not part of this
    // compiler yet: the build stops here and makes no files.
    ReportNotBuilt("Compiler.OctBuildPreTree");
    return false;
}
