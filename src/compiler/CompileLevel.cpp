#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "compiler/BuildGeometry.h"
#include "compiler/LevelFile.h"
#include "compiler/OctBuild.h"
#include "compiler/OctBuildPreTree.h"
#include "compiler/OctBuildTree.h"
#include "compiler/OctPreTree.h"
#include "platform/DebugOutput.h"
#include "platform/LittleEndian.h"
#include "services/NotBuilt.h"
#include "world/GameData.h"
#include "world/OctNode.h"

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
    std::unique_ptr<OctBuildPreTree> pPreTree;
    std::unique_ptr<OctPreTree> pOctTree;
    std::vector<BuildLight> lights;
    std::vector<float> sunLightRows;

    ~BuildState()
    {
        if (pGameData)
            pGameData->pOctree = nullptr;
        ReleaseTextureCheck();
    }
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

// Light copies in units; sunlight lights give every vertex a row of values.
void CopyLights(BuildState& state)
{
    state.lights = CopyBuildLights(state.pLevel->lights);
    INT32 iSunLights = 0;
    for (const BuildLight& light : state.lights)
        iSunLights = std::max(iSunLights, light.iSunLight);
    if (iSunLights == 0)
        return;
    std::vector<BuildVertex>& verts = state.geom.pVerts;
    state.sunLightRows.assign(verts.size() * static_cast<size_t>(iSunLights), 0.0f);
    for (size_t v = 0; v < verts.size(); ++v)
        verts[v].pflSunLight = &state.sunLightRows[v * static_cast<size_t>(iSunLights)];
}

void LogCorner(const char* zFormat, const Vector3& v)
{
    BuildLogF(BUILD_LOG_PRINT, zFormat, static_cast<double>(v.x), static_cast<double>(v.y),
              static_cast<double>(v.z));
}

void LogTreeStatistics(const OctBuildPreTree& tree, const Bounds& world)
{
    BuildLog(BUILD_LOG_PRINT, "\nOctree Statistics:\n==========================\n");
    BuildLogF(BUILD_LOG_PRINT, "Width of Level: %f\t\tTree Depth: %d\n",
              static_cast<double>(tree.flWidth), static_cast<INT32>(tree.usDepth));
    BuildLogF(BUILD_LOG_PRINT, "Width of Leaves: %f,  %f metres\n",
              static_cast<double>(tree.flLeafWidth),
              static_cast<double>(tree.flLeafWidth * BUILD_METRES_PER_UNIT));
    SetBuildLogTreeCounts(static_cast<INT32>(tree.NodeCount()),
                          static_cast<INT32>(tree.usMostObjects));
    BuildLogF(BUILD_LOG_STATISTICS, "Width of auto-generated regions: %f metres\n",
              static_cast<double>(tree.RegionCubeSize() * BUILD_METRES_PER_UNIT));
    LogCorner("World Minimum Corner: \t%f  \t%f  \t%f\n", tree.vCubeMin);
    LogCorner("World Maximum Corner: \t%f  \t%f  \t%f\n", tree.vCubeMax);
    BuildLogF(BUILD_LOG_PRINT, "World Dimensions:\n\tX: %fm  \tY: %fm  \tZ: %fm\n",
              static_cast<double>((world.afMax[0] - world.afMin[0]) * BUILD_METRES_PER_UNIT),
              static_cast<double>((world.afMax[1] - world.afMin[1]) * BUILD_METRES_PER_UNIT),
              static_cast<double>((world.afMax[2] - world.afMin[2]) * BUILD_METRES_PER_UNIT));
}

// Trigger planes become collision trigger surfaces; switch names and
// trigger boxes need game-data lookups that are not built yet.
void AddGameDataTriggers(const LevelRecord& level, GameData& gameData)
{
    for (const LevelTriggerPlane* pPlane : level.triggerPlaneList)
    {
        Vector3 corners[4];
        for (size_t c = 0; c < 4; ++c)
            corners[c] = {GetLEFloat(&pPlane->image[c * 12]),
                          GetLEFloat(&pPlane->image[c * 12 + 4]),
                          GetLEFloat(&pPlane->image[c * 12 + 8])};
        gameData.AddTriggerPlaneFromQuad(corners);
    }
    if (!level.switchList.empty() || !level.triggerBoxList.empty())
        ReportNotBuilt("Compiler.GameDataTriggers");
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
    state.pPreTree = std::make_unique<OctBuildPreTree>(gflMinLeafSize, worldBounds.afMin,
                                                       worldBounds.afMax, giMaxLeafCount);
    OctBuildPreTree& preTree = *state.pPreTree;
    preTree.ReadRegions(zLevelName);
    preTree.SetAutoRegionSize(gflAutoRegionSize);

    const INT32 iAlphaPolys = SortPolygons(level, state.geom, state.alphaKinds, cells);
    if (!preTree.SortGeometry(state.geom))
        return false;

    CopyLights(state);
    LogTreeStatistics(preTree, worldBounds);
    AddGameDataTriggers(level, *state.pGameData);

    if (!state.pGameData->CompileGameData())
        BuildLog(BUILD_LOG_ERROR, "Could not compile the game data.\n");
    preTree.InsertGameDataPolys(*state.pGameData);

    BuildLog(BUILD_LOG_PRINT, "\nInserting props and particles into regions... \n");
    preTree.PlaceParticleSystems(level);
    preTree.PlaceProps(level);
    for (BuildVertex& v : state.geom.pVerts)
        v.ubSplit = 0;
    for (BuildPoly& poly : state.geom.pPolys)
        poly.ubPreTree = 0;

    BuildLog(BUILD_LOG_PRINT, "\nCompiling OctPreTree --------------------------\n");
    state.pOctTree = preTree.MakeOctPreTree();
    if (!state.pOctTree)
        BuildLog(BUILD_LOG_ERROR, "Could not create OctPreTree.\n");
    OctPreTree& tree = *state.pOctTree;
    tree.SetLevelName(zLevelName);
    tree.SetVertexBox(vertexBounds.Min(), vertexBounds.Max());
    tree.ulAlphaPolyCount = static_cast<UINT32>(iAlphaPolys);
    state.pGameData->pOctree = &tree;
    BuildLogF(BUILD_LOG_PRINT, "Poly List Len: %u\n", tree.ulNumLeafPolys);
    tree.ulNumPolyLookup = state.geom.ulPolyCount;
    SetCurrentGameData(state.pGameData.get());

    // Vertex lighting, the material sort and the sub-meshes are not part of
    // this compiler yet: the build stops here and makes no files.
    SetCurrentGameData(nullptr);
    ReportNotBuilt("Compiler.CreateSubMeshes");
    return false;
}
