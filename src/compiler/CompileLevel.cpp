/*
 * Turns an editor level into the octree file and the processed level file. CompileLevel runs the
 * stages in a fixed order: read the level, weld its vertices, sort polygons into the pre-tree,
 * make the final tree from that, light it, split vertices by material, cut sub-meshes and write
 * both files. BuildState carries the data from stage to stage, and the helpers read and fill it in
 * place. Mesh vertices are numbered from 1 throughout, with slot 0 left empty. Positions are
 * worked on in build units, while the level file and most log lines use metres.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compiler/BuildGeometry.h"
#include "compiler/LevelFile.h"
#include "compiler/OctBuild.h"
#include "compiler/OctBuildPreTree.h"
#include "compiler/OctBuildTree.h"
#include "compiler/OctPreTree.h"
#include "compiler/OctPreTreeMeshes.h"
#include "compiler/OctPreTreePaths.h"
#include "compiler/OctPreTreeSight.h"
#include "platform/DebugOutput.h"
#include "platform/LittleEndian.h"
#include "world/GameData.h"
#include "world/OctNode.h"

namespace
{
// Percentage points the lighting pass must advance before the screen line is printed again.
constexpr INT32 PROGRESS_STEPS = 10;
// From this version on, a light's state bytes decide whether it counts in LightsThatCanLight;
// below it they are ignored there.
constexpr INT16 LIGHT_STATE_VERSION = 2;
constexpr const char* NEW_LEVEL_FILE = "NewLevel.lvl";
// 10,000 km: far beyond any level, far within the cell arithmetic.
constexpr float LEVEL_MAX_COORDINATE_METRES = 1.0e7f;
// A trigger box: a value byte, twelve triangles of corners, two closing bytes.
constexpr size_t TRIGGER_BOX_CORNERS = 36;
constexpr size_t TRIGGER_BOX_CORNERS_OFFSET = 1;
// Each corner is three 4-byte floats, so the closing bytes start at 1 + 36 * 12 = 433.
constexpr size_t TRIGGER_BOX_DIRECTION_OFFSET = TRIGGER_BOX_CORNERS_OFFSET + TRIGGER_BOX_CORNERS * 12;
// Ties the offsets to the record: 433 + 2 makes an image of 435 bytes, and a change to either side
// stops the build here.
static_assert(TRIGGER_BOX_DIRECTION_OFFSET + 2 == sizeof(LevelTriggerBox{}.image));

// An axis-aligned box grown point by point. Until the first Add it reads as a zero box at the
// origin.
struct Bounds
{
    float afMin[3] = {0.0f, 0.0f, 0.0f};
    float afMax[3] = {0.0f, 0.0f, 0.0f};
    // Without this flag the zero defaults would count as a point: a lone vertex at x = 5 would
    // give a minimum of 0 instead of 5.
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
    // Owned here until WriteProcessedLevel moves it into the file writer; null from then on.
    std::unique_ptr<LevelRecord> pLevel;
    std::vector<UINT8> alphaKinds;
    std::unique_ptr<BitArray> pMissing;
    BuildGeometry geom;
    HashTable weldMap;
    std::unique_ptr<GameData> pGameData;
    std::unique_ptr<OctBuildPreTree> pPreTree;
    std::unique_ptr<OctPreTree> pOctTree;
    std::vector<BuildLight> lights;
    // One block holding all vertices' sunlight values. The pflSunLight pointers point into it, so
    // it must not be resized once CopyLights has set them.
    std::vector<float> sunLightRows;

    ~BuildState()
    {
        // The game data only borrows the tree that pOctTree owns. Members are destroyed in reverse
        // order, so the tree goes before pGameData, which would be left with a dangling pointer if
        // it were not cleared here.
        if (pGameData)
            pGameData->pOctree = nullptr;
        ReleaseTextureCheck();
    }
};

// A vertex beyond this (or not a number) would overflow the weld cells and
// the trees' cell arithmetic; the build refuses it.
bool InLevelSpace(const LevelFloat3& m)
{
    // The test is written as "not within" so that a NaN, which fails every comparison, is refused
    // too. The limit itself, positive or negative, is accepted.
    for (float f : {m.x, m.y, m.z})
        if (!(std::fabs(f) <= LEVEL_MAX_COORDINATE_METRES))
            return false;
    return true;
}

// InLevelSpace takes metres; this lets a box held in units, such as the game data's, be held to
// the same limit.
LevelFloat3 MetresOf(const Vector3& units)
{
    return {units.x * BUILD_METRES_PER_UNIT, units.y * BUILD_METRES_PER_UNIT,
            units.z * BUILD_METRES_PER_UNIT};
}

// Fills the build vertices from the mesh, with source vertex i - 1 going to slot i. Relies on
// iVertexCount already being the source count plus one.
void CopyVertices(BuildState& state, Bounds* pBounds)
{
    const std::vector<LevelFloat3>& source = state.pLevel->pMeshes->vertices;
    std::vector<BuildVertex>& verts = state.geom.pVerts;
    // Twice the count is reserved so that later stages can append vertices without moving the
    // array until that room is used up.
    verts.reserve(2 * static_cast<size_t>(state.geom.iVertexCount));
    verts.resize(static_cast<size_t>(state.geom.iVertexCount));
    for (size_t i = 1; i < verts.size() && i - 1 < source.size(); ++i)
    {
        const LevelFloat3& m = source[i - 1];
        if (!InLevelSpace(m))
            BuildLogF(BUILD_LOG_ERROR, "Mesh Read: Vertex %d lies outside the level space: %f %f %f.",
                      static_cast<INT32>(i), static_cast<double>(m.x), static_cast<double>(m.y),
                      static_cast<double>(m.z));
        // The position is kept twice: vLevel holds the file's metres untouched, vPosition the
        // scaled units that the bounds are taken from.
        verts[i].vLevel = {m.x, m.y, m.z};
        verts[i].vPosition = {m.x * BUILD_UNITS_PER_METRE, m.y * BUILD_UNITS_PER_METRE,
                              m.z * BUILD_UNITS_PER_METRE};
        // Slot 0 is never added, so its zero position cannot drag the box to the origin.
        pBounds->Add(verts[i].vPosition);
    }
}

// Light copies in units; sunlight lights give every vertex a row of values.
void CopyLights(BuildState& state)
{
    state.lights = CopyBuildLights(state.pLevel->lights);
    // Sunlight lights are numbered 1, 2, ..., so the highest number is also how many there are.
    INT32 iSunLights = 0;
    for (const BuildLight& light : state.lights)
        iSunLights = std::max(iSunLights, light.iSunLight);
    // With no sunlight light the vertices keep their null pflSunLight.
    if (iSunLights == 0)
        return;
    std::vector<BuildVertex>& verts = state.geom.pVerts;
    // A row per vertex, slot 0 included. With 3 sunlight lights, vertex 5 owns floats 15 to 17.
    // Rows cover the vertices present at this call; one added later gets no row of its own.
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

// A switch names the game-data interface it works from its name field's
// second character on; the game reads the interface's number in its place
// (see LevelFileLayout.h).
void NumberSwitch(LevelSwitch& trigger, const GameData& gameData)
{
    // The name is copied out of the field before the number is written over it, so the lookup must
    // come first.
    char* zField = trigger.zSwitchName;
    constexpr size_t FIELD_SIZE = sizeof(trigger.zSwitchName);
    static_assert(FIELD_SIZE == SWITCH_INTERFACE_TEXT_SIZE);
    // The length is capped at the field's end because a name that fills the field need not have a
    // terminating zero.
    const std::string name(zField + 1, ::strnlen(zField + 1, FIELD_SIZE - 1));
    const INT32 iNumber = gameData.FindInterfaceByName(name.c_str());
    if (!PutSwitchInterfaceNumber(reinterpret_cast<UINT8*>(zField), iNumber))
        BuildLogF(BUILD_LOG_PRINT,
                  "ERROR: switch %s: interface number %d does not fit its field; the switch "
                  "works no interface\n",
                  trigger.TriggerName().c_str(), iNumber);
}

// A trigger box becomes an environment volume: its value is the strength, the
// owning trigger's factor the speed factor, and its closing two bytes name
// the box triangle whose normal pushes.
bool AddTriggerBox(const LevelTriggerBoxRef& ref, GameData& gameData)
{
    const UINT8* pImage = ref.pBox->image.data();
    Vector3 corners[TRIGGER_BOX_CORNERS];
    for (size_t c = 0; c < TRIGGER_BOX_CORNERS; ++c)
    {
        // Skips the leading value byte: corner 0 is at byte 1, corner 35 at byte 421, ending just
        // before the direction at 433.
        const UINT8* p = pImage + TRIGGER_BOX_CORNERS_OFFSET + c * 12;
        corners[c] = {GetLEFloat(p), GetLEFloat(p + 4), GetLEFloat(p + 8)};
    }
    // Widened from the record's two bytes because AddEnvironBox takes the direction through an
    // INT32 pointer; the local need only last for the call.
    const INT32 iDirection = GetLE16(pImage + TRIGGER_BOX_DIRECTION_OFFSET);
    return gameData.AddEnvironBox(corners, static_cast<float>(ref.uiValue), ref.fFactor,
                                  &iDirection);
}

// Switches get their interface numbers; trigger planes and trigger boxes
// become the game data's trigger and environment surfaces.
void AddGameDataTriggers(LevelRecord& level, GameData& gameData)
{
    // This alters the level record itself, so the numbers are in it when WriteProcessedLevel hands
    // it to the writer.
    for (LevelSwitch* pSwitch : level.switchList)
        NumberSwitch(*pSwitch, gameData);
    for (const LevelTriggerPlane* pPlane : level.triggerPlaneList)
    {
        // The plane's image starts directly with its four corners, at bytes 0, 12, 24 and 36;
        // unlike the box there is no leading byte.
        Vector3 corners[4];
        for (size_t c = 0; c < 4; ++c)
            corners[c] = {GetLEFloat(&pPlane->image[c * 12]),
                          GetLEFloat(&pPlane->image[c * 12 + 4]),
                          GetLEFloat(&pPlane->image[c * 12 + 8])};
        if (!gameData.AddTriggerPlaneFromQuad(corners))
            BuildLogF(BUILD_LOG_ERROR, "%s\n", GameDataLastError());
    }
    for (const LevelTriggerBoxRef& box : level.triggerBoxList)
        if (!AddTriggerBox(box, gameData))
            BuildLogF(BUILD_LOG_ERROR, "%s\n", GameDataLastError());
}

// Whole percent, rounded down: 2 of 3 gives 66. An empty whole gives 0 rather than a division by
// zero. The 64-bit arguments keep the product with 100 from wrapping, as 50 million would in 32
// bits.
INT32 Percent(UINT64 ullPart, UINT64 ullWhole)
{
    return ullWhole == 0 ? 0 : static_cast<INT32>(ullPart * 100 / ullWhole);
}

// Lights whose state lets them light anything.
UINT32 LightsThatCanLight(const std::vector<BuildLight>& lights)
{
    UINT32 n = 0;
    // A light below the state version always counts. From that version on it counts only when
    // aubState[0] is zero and aubState[1] is not: bytes 0, 1 count, while 1, 1 and 0, 0 do not.
    for (const BuildLight& light : lights)
        if (!(light.sVersion >= LIGHT_STATE_VERSION &&
              (light.aubState[0] != 0 || light.aubState[1] == 0)))
            ++n;
    return n;
}

void LightVertices(BuildState& state, CompiledSight& sight)
{
    OctPreTree& tree = *state.pOctTree;
    INT32 iSunLights = 0;
    for (const BuildLight& light : state.lights)
        iSunLights = std::max(iSunLights, light.iSunLight);
    // Stored on the tree because MakeSubMeshes takes its sunlight count from there, so lighting
    // has to come before the sub-meshes.
    tree.ulSunlightCount = static_cast<UINT32>(iSunLights);
    BuildLog(BUILD_LOG_PRINT, "\nCalculating Vertex Lighting  --------------\n");
    LightStatistics stats;
    UINT32 ulLitVertices = 0;
    const INT32 iCount = state.geom.iVertexCount;
    INT32 iShown = 0;
    // Starts at 1 to pass over the empty slot. LightVertex adds to the shared statistics, and a
    // result above zero marks the vertex as lit.
    for (INT32 v = 1; v < iCount; ++v)
    {
        if (LightVertex(sight, state.geom.pVerts[static_cast<size_t>(v)], state.lights, &stats) > 0)
            ++ulLitVertices;
        const INT32 iPercent = Percent(static_cast<UINT64>(v), static_cast<UINT64>(iCount));
        // Measured from the last percentage shown, not from fixed tens. With 4 vertices the count
        // is 5, so the line shows 20, 40, 60 and 80.
        if (iPercent >= iShown + PROGRESS_STEPS)
        {
            iShown = iPercent;
            BuildScreenPrint(FormatString("  %d%% Complete:  %d Vertices Lit \r", iPercent,
                                          static_cast<INT32>(ulLitVertices)));
        }
    }
    // Leaves out slot 0; the clamp keeps an empty array from going negative and turning into a
    // huge unsigned count.
    const UINT64 ullVertices = static_cast<UINT64>(std::max(iCount - 1, 0));
    const UINT64 ullPossible = UINT64(LightsThatCanLight(state.lights)) * ullVertices;
    BuildLogF(BUILD_LOG_PRINT, "\n\n%d vertices, %d lights\n", static_cast<INT32>(ullVertices),
              static_cast<INT32>(state.lights.size()));
    BuildLogF(BUILD_LOG_PRINT, "%d possible light/vertex combinations \n",
              static_cast<INT32>(ullPossible));
    // Each percentage below is taken of the stage before it. Of 1000 combinations, 200 within
    // distance print as 20 percent; 100 of those facing as 50 percent; and if 75 are unblocked, 25
    // percent are blocked. A stage whose predecessor is zero is not printed.
    if (ullPossible != 0)
        BuildLogF(BUILD_LOG_PRINT, "%d (%d percent) combinations within lighting distance\n",
                  static_cast<INT32>(stats.ulWithinDistance),
                  Percent(stats.ulWithinDistance, ullPossible));
    if (ullPossible != 0 && stats.ulWithinDistance != 0)
        BuildLogF(BUILD_LOG_PRINT, "%d (%d percent) of these face light\n",
                  static_cast<INT32>(stats.ulFacing),
                  Percent(stats.ulFacing, stats.ulWithinDistance));
    if (ullPossible != 0 && stats.ulWithinDistance != 0 && stats.ulFacing != 0)
    {
        const UINT32 ulBlocked = stats.ulFacing - stats.ulUnblocked;
        BuildLogF(BUILD_LOG_PRINT, "%d (%d percent) of these were blocked by vertex shadowing\n",
                  static_cast<INT32>(ulBlocked), Percent(ulBlocked, stats.ulFacing));
        BuildLogF(BUILD_LOG_PRINT, "%d (%d percent) submitted were not blocked by shadowing\n",
                  static_cast<INT32>(stats.ulUnblocked),
                  Percent(stats.ulUnblocked, stats.ulFacing));
    }
    if (ullVertices != 0)
        BuildLogF(BUILD_LOG_PRINT, "%d (%d percent) of vertices actually receive light\n",
                  static_cast<INT32>(ulLitVertices), Percent(ulLitVertices, ullVertices));
}

// One bit per prop and then per bitmap object: whether a sunlight light
// reaches it.
void PropSunlight(BuildState& state, CompiledSight& sight)
{
    const LevelRecord& level = *state.pLevel;
    const size_t count = level.props.size() + level.bitmaps.size();
    // At least one bit is asked for, so a level without props or bitmaps does not create an array
    // of size zero.
    auto pBits = std::make_unique<BitArray>(static_cast<UINT32>(std::max<size_t>(count, 1)));
    const bool fSun = std::any_of(state.lights.begin(), state.lights.end(),
                                  [](const BuildLight& l) { return l.iSunLight != 0; });
    if (count > 0 && fSun)
        for (const BuildLight& light : state.lights)
        {
            if (light.iSunLight == 0)
                continue;
            for (size_t i = 0; i < count; ++i)
            {
                // One index runs over both lists: with 4 props, i = 5 is bitmaps[1]. Readers of
                // the bits must number objects in the same order.
                const LevelProp& prop =
                    i < level.props.size() ? level.props[i] : level.bitmaps[i - level.props.size()];
                // One sunlight light is enough; a bit already set by an earlier light simply stays
                // set.
                if (PropSeesLight(sight, prop, light))
                    pBits->TestAndSet(static_cast<UINT32>(i));
            }
        }
    const UINT32 ulSet = pBits->Recount();
    BuildLogF(BUILD_LOG_PRINT, "%d of %d props receive sunlight\n", static_cast<INT32>(ulSet),
              static_cast<INT32>(count));
    // The tree takes ownership of the bits. If no object is in sunlight the array is dropped here
    // and the tree is not given one.
    if (ulSet > 0)
        state.pOctTree->SetPropSunBits(std::move(pBits));
}

LevelSubMeshResult MakeSubMeshes(BuildState& state, UINT32 ulFileRegions)
{
    OctPreTree& tree = *state.pOctTree;
    BuildLog(BUILD_LOG_PRINT, "\nCreating Submeshes ------------------------\n");
    SubMeshSetup setup;
    setup.ulRegionCount = tree.ulRegionCount;
    setup.ulFileRegionCount = ulFileRegions;
    setup.ulSunlightCount = tree.ulSunlightCount;
    // The setup borrows the cube list and the callback below holds the tree by reference, so both
    // depend on the tree outliving the call.
    setup.pAutoRegionCubes = &tree.autoRegionCubes;
    setup.vCubeMin = tree.vOrigin;
    setup.flRegionCubeSize = tree.fAutoRegionSize;
    setup.regionOfCell = [&tree](const OctCell& cell) { return TreeRegionOfCell(tree, cell); };
    LevelSubMeshResult result = CreateSubMeshes(state.geom, setup);
    const UINT32 ulModels = static_cast<UINT32>(result.models.size());
    BuildLogF(BUILD_LOG_PRINT, "Number of Submeshes: %d\n", static_cast<INT32>(ulModels));
    // Additive is what remains: 10 sub-meshes with 6 opaque and 3 subtractive print 1. A sub-mesh
    // of any other kind would be counted there too.
    BuildLogF(BUILD_LOG_PRINT, "   %d Normal,   %d Sutractive Alpha,   %d Additive Alpha\n",
              static_cast<INT32>(result.ulOpaque), static_cast<INT32>(result.ulSubtractive),
              static_cast<INT32>(ulModels - result.ulOpaque - result.ulSubtractive));
    // The tree gets the sub-mesh data before the octree file is written; the same result is
    // returned for the log and the processed level.
    StoreSubMeshes(tree, result);
    return result;
}

void BuildPathNodes(BuildState& state)
{
    OctPreTree& tree = *state.pOctTree;
    // Spacing and head room are stored even if no nodes come out, as the early return below leaves
    // only the node count and pathing untouched.
    tree.fNodeSpacing = gflPathNodeSpacing;
    tree.fHeadRoom = gflPathNodeHeadRoom;
    PathNodePlacer placer(tree, *state.pGameData, gflPathNodeSpacing, gflPathNodeHeadRoom);
    if (!placer.CreatePathNodes(*state.pLevel, giPathDeletePercent))
        return;
    // Read while the placer still has its generator; TakeGenerator gives it up two lines on.
    tree.ulEdgeNodeCount = placer.Generator()->EdgeNodes() + 1;
    // pPathing is a raw owning pointer, so the old object is deleted before the released one takes
    // its place. Deleting null does nothing.
    delete tree.pPathing;
    tree.pPathing = placer.TakeGenerator().release();
}

const char* SubMeshKindText(INT32 iKindWord)
{
    // Only the kind bits are compared, so other bits set in the word do not change the text.
    switch (static_cast<INT32>(static_cast<UINT32>(iKindWord) & OCT_MESH_KIND_MASK))
    {
    case OCT_MESH_OPAQUE:
        return "(Opaque)";
    case OCT_MESH_SUBTRACTIVE:
        return "(Subtractive Alpha)";
    case OCT_MESH_ADDITIVE:
        return "(Additive Alpha)";
    default:
        return "(Untextured)";
    }
}

void LogSubMeshes(const LevelSubMeshResult& meshes, UINT32 ulFileRegions, INT32 iVertexCount)
{
    INT64 llFaces = 0, llVertices = 0;
    for (size_t k = 0; k < meshes.models.size(); ++k)
    {
        const OctMeshModel& m = meshes.models[k];
        const char* zKind = SubMeshKindText(m.iKind);
        BuildLogF(BUILD_LOG_ONLY, "Submesh %d:  \t%d Faces,  \t%d Vertices  \t%s",
                  static_cast<INT32>(k), m.iPolygonCount, m.iVertexCount, zKind);
        // The first ulFileRegions + 1 sub-meshes carry the remark: with 2 regions read from file,
        // those numbered 0, 1 and 2.
        BuildLog(BUILD_LOG_ONLY, k < ulFileRegions + 1 ? " Regioned Manually\n" : "\n");
        // Vertices shared between sub-meshes are counted once in each. If the sub-meshes hold 130
        // in total and iVertexCount is 101, that is 100 real vertices and 30 duplicates.
        llFaces += m.iPolygonCount;
        llVertices += m.iVertexCount;
    }
    BuildLogF(BUILD_LOG_PRINT, "Totals:      \t%d Faces,  \t%d Vertices\n",
              static_cast<INT32>(llFaces), static_cast<INT32>(llVertices));
    // The vertex count holds the empty slot 0, which no sub-mesh copies.
    BuildLogF(BUILD_LOG_PRINT, "Total duplicated vertices: %d\n",
              static_cast<INT32>(llVertices - (iVertexCount - 1)));
}

void WriteProcessedLevel(BuildState& state, FileHandle hLevelFile, LevelSubMeshResult& meshes)
{
    FileDelete(NEW_LEVEL_FILE);
    FileHandle hOut = FileOpen(NEW_LEVEL_FILE, FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
    if (hOut == 0)
        BuildLog(BUILD_LOG_ERROR, "Could not open new level file.\n");
    LevelRecord& level = *state.pLevel;
    // The count is taken before the models are moved out on the lines below; afterwards the list
    // is empty.
    level.uiSubMeshCount = static_cast<UINT32>(meshes.models.size());
    level.uiMeshInstanceCount = meshes.ulMeshInstances;
    level.subMeshModels = std::move(meshes.models);
    // A moved-from vector has no guaranteed contents, so it is emptied outright.
    meshes.models.clear();
    BuildLog(BUILD_LOG_PRINT, "\nWriting PVL File...\n");
    // The record now belongs to the writer and state.pLevel is null. The reference above must not
    // be used after this call.
    const bool fWritten = WritePVLFile(hOut, hLevelFile, std::move(state.pLevel));
    FileClose(hOut);
    if (!fWritten)
        BuildLog(BUILD_LOG_ERROR, "Could not write new level file.\n");
}
} // namespace

// Returns false when the level has no mesh, vertices or faces, or when the pre-tree cannot sort
// the geometry; both come before either output file is written.
bool CompileLevel(FileHandle hLevelFile, const char* zLevelName)
{
    // Owns the whole build, so each return path below releases it through the destructor.
    BuildState state;
    state.pLevel = ReadLevelFile(hLevelFile);
    if (!state.pLevel)
        BuildLog(BUILD_LOG_ERROR, "Could not process LVL file.\n");
    LevelRecord& level = *state.pLevel;
    if (!level.pMeshes || level.pMeshes->vertices.empty() || level.pMeshes->faces.empty())
        return false;
    // One more than the file holds, for the empty slot 0: 8 mesh vertices give a count of 9 and
    // numbers 1 to 8.
    state.geom.iVertexCount = static_cast<INT32>(level.pMeshes->vertices.size()) + 1;
    state.alphaKinds = CheckTextureTypes(level.textures, zLevelName, &state.pMissing);

    Bounds vertexBounds;
    CopyVertices(state, &vertexBounds);
    // Made from the mesh vertices alone. Welding and SortPolygons share this one object, because
    // cell keys made from a different box would not match those in the weld map.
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
    if (!InLevelSpace(MetresOf(state.pGameData->vMin)) ||
        !InLevelSpace(MetresOf(state.pGameData->vMax)))
        BuildLog(BUILD_LOG_ERROR, "\n Error -- The game data lies outside the level space.\n");
    // A copy is widened for the tree, which must also hold the game data. vertexBounds stays as
    // the mesh's own box for the tree's vertex box and the closing log.
    Bounds worldBounds = vertexBounds;
    worldBounds.Add(state.pGameData->vMin);
    worldBounds.Add(state.pGameData->vMax);

    BuildLog(BUILD_LOG_PRINT, "\nBuilding OctBuildPreTree ---------------------\n");
    state.pPreTree = std::make_unique<OctBuildPreTree>(gflMinLeafSize, worldBounds.afMin,
                                                       worldBounds.afMax, giMaxLeafCount);
    OctBuildPreTree& preTree = *state.pPreTree;
    preTree.ReadRegions(zLevelName);
    preTree.SetAutoRegionSize(gflAutoRegionSize);

    // Runs after welding and before SortGeometry, which takes the same geometry. The alpha count
    // is kept until the tree exists to receive it.
    const INT32 iAlphaPolys = SortPolygons(level, state.geom, state.alphaKinds, cells);
    if (!preTree.SortGeometry(state.geom))
        return false;

    CopyLights(state);
    LogTreeStatistics(preTree, worldBounds);
    // Needs the game data loaded, for the interface names, and must precede CompileGameData so
    // that the added trigger and environment surfaces are part of what is compiled.
    AddGameDataTriggers(level, *state.pGameData);

    if (!state.pGameData->CompileGameData())
        BuildLog(BUILD_LOG_ERROR, "Could not compile the game data.\n");
    preTree.InsertGameDataPolys(*state.pGameData);

    BuildLog(BUILD_LOG_PRINT, "\nInserting props and particles into regions... \n");
    preTree.PlaceParticleSystems(level);
    preTree.PlaceProps(level);
    // Clears the per-vertex and per-polygon marks so that the stages from here on start from zero.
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
    // A borrowed pointer, taken back in BuildState's destructor.
    state.pGameData->pOctree = &tree;
    BuildLogF(BUILD_LOG_PRINT, "Poly List Len: %u\n", tree.ulNumLeafPolys);
    tree.ulNumPolyLookup = state.geom.ulPolyCount;
    // Sets a pointer shared outside this function to data that state owns, so it is cleared again
    // at the end, before state is destroyed.
    SetCurrentGameData(state.pGameData.get());

    const UINT32 ulFileRegions = preTree.RegionsRead();

    CompiledSight sight(tree, state.geom);
    // A level without lights skips both passes, and the tree's sunlight count and prop bits are
    // not set here.
    if (!state.lights.empty())
    {
        LightVertices(state, sight);
        PropSunlight(state, sight);
    }

    BuildLog(BUILD_LOG_PRINT, "\nSorting Materials and Textures...\n");
    const bool fSorted =
        MaterialSort(state.geom, level.textures, state.alphaKinds, state.pMissing.get());
    BuildLogF(BUILD_LOG_PRINT, "%d Textures, \t%d Materials\n",
              static_cast<INT32>(state.geom.ulTextureNameCount),
              static_cast<INT32>(state.geom.ulMaterialCount));
    // The split is not tried if the material sort failed. It follows lighting, whose sunlight rows
    // were laid out for the vertices as they stood before it.
    if (!fSorted || !SplitVertices(state.geom))
        BuildLog(BUILD_LOG_ERROR, "Could not generate polygon list by regions.\n");

    LevelSubMeshResult meshes = MakeSubMeshes(state, ulFileRegions);
    // Must come before WriteOctFile, since the path nodes are handed over through the tree that it
    // writes.
    if (gfBuildPathing)
        BuildPathNodes(state);
    if (meshes.models.empty())
        BuildLog(BUILD_LOG_ERROR, "Could not create submesh data.\n");

    BuildLog(BUILD_LOG_PRINT, "Graphic Data Bounding Box:\n");
    LogCorner("     Minimum: %f   %f   %f\n", vertexBounds.Min());
    LogCorner("     Maximum: %f   %f   %f\n\n", vertexBounds.Max());
    BuildLog(BUILD_LOG_PRINT, "\nWriting Oct File...\n");
    WriteOctFile(&tree, state.geom, *state.pGameData);
    // Logged before WriteProcessedLevel, which moves the models out and leaves the result empty.
    LogSubMeshes(meshes, ulFileRegions, state.geom.iVertexCount);

    WriteProcessedLevel(state, hLevelFile, meshes);
    BuildScreenPrint("Cleaning up preprocessing data...");
    SetCurrentGameData(nullptr);
    return true;
}
