/*
 * Builds, loads, updates and destroys worlds, and answers position queries about the current one.
 * CreateWorld makes the scene nodes and empty lists. LoadWorld then registers the world in
 * s_worlds, reads its collision data, camera, light and level, and runs a first visibility pass.
 * UpdateWorlds steps the registered worlds and afterwards serves a visibility request that
 * InvalidateVisibility has left pending. DestroyWorld undoes both creation and loading, and clears
 * the current-world and sky-world pointers if they name that world. The spot tests at the end
 * combine segment traces with distances to the current world's items and monsters.
 */
#include "render/3dapi.h"

#include <cmath>
#include <cstring>
#include <new>
#include <strings.h>

#include "game/NPCManager.h"
#include "platform/Input.h"
#include "render/3d.h"
#include "render/CameraPaths.h"
#include "render/Cursor3d.h"
#include "render/Environment.h"
#include "render/GDCamera.h"
#include "render/Quality.h"
#include "render/ReadLevel.h"
#include "render/Video2.h"
#include "render/quad.h"
#include "services/CombatServices.h"
#include "services/LevelServices.h"
#include "services/MainScreenServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "services/WorldServices.h"
#include "sr/srAssert.h"
#include "sr/srLight.h"
#include "sr/srScene.h"

namespace
{
// The object bookkeeping's limits at 3D start-up: the defaults.
constexpr INT32 DEFAULT_OBJECT_LIMIT = -1;
// The party navigator's size values and the least first eye height.
constexpr float PARTY_NAVIGATOR_SIZE = 500.0f;
constexpr float PARTY_MIN_EYE_HEIGHT = 250.0f;
// Room every world list is made with.
constexpr size_t LIST_ROOM = 5;
// The camera light: its colours, illumination group and range.
constexpr float CAMERA_LIGHT_DIFFUSE[3] = {1.0f, 0.85f, 0.39f};
// Passed to setGroupMask. It shares no bit with LEVEL_LIGHT_GROUP, which is 1.
constexpr UINT32 CAMERA_LIGHT_GROUP = 2;
constexpr float CAMERA_LIGHT_RANGE = 4000.0f;
// Free-spot probes: four angles over half a turn, and the share of the
// radius a probe may lose before the spot counts as blocked.
constexpr float PROBE_ANGLE_STEP = 0.7853981f;
constexpr float PROBE_HALF_TURN = 3.1415926f;
constexpr float PROBE_FREE_SHARE = 0.99f;
constexpr UINT32 TRACE_LEVEL_AND_OBJECTS = 1;

// The current and sky worlds are plain pointers without ownership. DestroyWorld nulls whichever
// names the world it deletes.
World* s_pWorld = nullptr;
World* s_pSkyWorld = nullptr;
// LoadWorld adds a world here and DestroyWorld takes it out, so a world that has been created but
// not loaded is not updated by UpdateWorlds.
std::vector<World*> s_worlds;
// Visibility is recomputed only when the request is pending and updates are allowed. A request
// made while they are barred stays set and is served once they are allowed again.
bool s_fVisibilityPending = false;
bool s_fVisibilityAllowed = true;

LevelReader s_pfnLevelReader = ReadLevel;

// Callers in this code keep their own return or recovery path after calling this, so they do not
// depend on it ending the program.
void Assert(const char* zExpression, const char* zMessage, int iLine)
{
    srAssertFail(zExpression, __FILE__, iLine, zMessage);
}

// The visible level meshes are recomputed for the world camera.
void RunVisibilityUpdate(World* pWorld)
{
    // The octree takes precedence over the quad tree. A world with neither is left as it is.
    if (pWorld->pOctree != nullptr)
        UpdateOctreeMesh(pWorld);
    else if (pWorld->pQuads != nullptr)
        UpdateMesh(pWorld);
}

// Empties the list and reserves room. If the reservation fails, the failure is reported and the
// list stays empty but usable, since the reserved room only saves later reallocations.
template <class T>
void MakeList(std::vector<T>& list, const char* zExpression, const char* zMessage)
{
    try
    {
        list.clear();
        list.reserve(LIST_ROOM);
    }
    catch (const std::bad_alloc&)
    {
        Assert(zExpression, zMessage, __LINE__);
    }
}

bool TeardownRender()
{
    return GetLevelServices().TeardownRenderFlag();
}

// Called between the stages of tearing a world down, so a frame may be drawn while the world is
// partly gone. Pointers and lists therefore have to be cleared before the next call, not at the
// end.
void RenderIfFlagged()
{
    if (TeardownRender())
        RenderFrame();
}

srVector3T<float> ToVector(const float* p)
{
    return {p[0], p[1], p[2]};
}

// The two probes of IsSpotFree at an angle: (0, 0, r) turned about the
// vertical axis.
srVector3T<float> Probe(const srVector3T<float>& at, float flRadius, float flAngle)
{
    // Angle 0 points along +z and a quarter turn along +x. The height stays that of the start, so
    // the probes test a horizontal circle.
    return {at.x + std::sin(flAngle) * flRadius, at.y, at.z + std::cos(flAngle) * flRadius};
}

// The probe pulled back to the first hit; its distance from the start.
float TraceProbe(const srVector3T<float>& from, srVector3T<float>& probe)
{
    // The trace works on a copy of the end point and moves it to the hit. With nothing in the way
    // the end stays put and the distance returned is the full radius, up to rounding.
    float end[3] = {probe.x, probe.y, probe.z};
    GetWorldServices().TraceSegment(&from.x, end, TRACE_LEVEL_AND_OBJECTS);
    probe = ToVector(end);
    return (probe - from).length();
}

// True if the sphere of flRadius around the point overlaps no item's sphere in the current world.
// Spheres that just touch count as free, and so does the case of no current world.
bool ItemsLeaveRoom(const srVector3T<float>& at, float flRadius)
{
    World* pWorld = GetWorld();
    if (pWorld == nullptr)
        return true;
    ObjectServices& objects = GetObjectServices();
    for (ItemRep* pRep : pWorld->plsItems)
    {
        float position[3] = {0, 0, 0}, boxMin[3] = {0, 0, 0}, boxMax[3] = {0, 0, 0};
        objects.ItemGetPosition(pRep, position);
        // The item's radius: that of the sphere around its box.
        float flItemRadius = 0.0f;
        // Half the box diagonal: a box of 30 by 40 by 0 gives 50 / 2 = 25. An item without bounds
        // counts as a point, so it still blocks when its position lies within flRadius.
        if (objects.ItemGetBounds(pRep, boxMin, boxMax))
            flItemRadius = (ToVector(boxMax) - ToVector(boxMin)).length() / 2.0f;
        if ((ToVector(position) - at).length() < flItemRadius + flRadius)
            return false;
    }
    return true;
}

bool MonstersLeaveRoom(const srVector3T<float>& at, float flRadius)
{
    World* pWorld = GetWorld();
    if (pWorld == nullptr)
        return true;
    ObjectServices& objects = GetObjectServices();
    for (Monster* pMonster : pWorld->plsMonsters)
    {
        Vector3 position{0, 0, 0};
        // A monster that yields no position cannot block the spot.
        if (!objects.Monster3DGetPosition(pMonster, &position))
            continue;
        if ((position - at).length() < objects.MonsterRadius(pMonster, false) + flRadius)
            return false;
    }
    return true;
}
} // namespace

bool gfNavigatorMovement = true;

World* GetWorld()
{
    return s_pWorld;
}

void SetWorld(World* pWorld)
{
    s_pWorld = pWorld;
}

World* GetSkyWorld()
{
    return s_pSkyWorld;
}

void SetSkyWorld(World* pWorld)
{
    s_pSkyWorld = pWorld;
}

srScene* WorldScene(const World* pWorld)
{
    return pWorld != nullptr ? pWorld->pStaticScene : nullptr;
}

srCamera* WorldCamera(const World* pWorld)
{
    return pWorld != nullptr ? pWorld->psrCamera : nullptr;
}

const std::vector<World*>& GetWorldList()
{
    return s_worlds;
}

// Swaps the function LoadWorld reads levels with and returns the previous one, so that a caller
// can put it back. Null selects ReadLevel, which keeps the pointer callable.
LevelReader SetLevelReader(LevelReader pfnReader)
{
    LevelReader pfnOld = s_pfnLevelReader;
    s_pfnLevelReader = pfnReader != nullptr ? pfnReader : ReadLevel;
    return pfnOld;
}

bool Start3DWorld()
{
    GetObjectServices().StartObjectBookkeeping(DEFAULT_OBJECT_LIMIT, DEFAULT_OBJECT_LIMIT);
    QualityInit();
    InitEnvironment();
    GetWorldServices().CreatePartyNavigator(PARTY_NAVIGATOR_SIZE, PARTY_MIN_EYE_HEIGHT);
    s_worlds.reserve(LIST_ROOM);
    return true;
}

// Ends the subsystems that Start3DWorld began. Worlds still in s_worlds are not destroyed here;
// that takes DestroyWorld.
void End3DWorld()
{
    GetObjectServices().ShutdownObjectBookkeeping();
    QualityFree();
    ShutdownEnvironment();
    GetWorldServices().DeletePartyNavigator();
}

void CreateWorldLists(World* pWorld)
{
    MakeList(pWorld->plsMonsters, "pWorld->plsMonsters", "Out of memory creating plsMonsters.");
    MakeList(pWorld->plsItems, "pWorld->plsItems", "Out of memory creating plsItems.");
    MakeList(pWorld->plsProps, "pWorld->plsProps", "Out of memory creating plsProps.");
    MakeList(pWorld->plsCameras, "pWorld->plsCameras", "Out of memory creating plsCameras.");
    MakeList(pWorld->plsAmbientSounds, "pWorld->plsAmbientSounds",
             "Out of memory creating plsAmbientSounds.");
    MakeList(pWorld->plsLightsToUpdate, "pWorld->plsLightsToUpdate",
             "Out of memory creating plsLightsToUpdate.");
    MakeList(pWorld->plsCollidableProps, "pWorld->plsCollidableProps",
             "Out of memory creating plsCollidableProps.");
    MakeList(pWorld->plsMonsterGenerators, "pWorld->plsMonsterGenerators",
             "Out of memory creating plsMonsterGenerators.");
    MakeList(pWorld->plsSpellEffects, "pWorld->plsSpellEffects",
             "Out of memory creating plsSpellEffects.");
    MakeList(pWorld->plsMissiles, "pWorld->plsMissiles", "Out of memory creating plsMissiles.");
    MakeList(pWorld->plsTriggers, "pWorld->plsTriggers", "Out of memory creating plsTriggers.");
    MakeList(pWorld->plsParticles, "pWorld->plsParticles", "Out of memory creating plsParticles.");
    MakeList(pWorld->plsNamedPositions, "pWorld->plsNamedPositions",
             "Out of memory creating plsNamedPositions.");
}

// The world returned is not yet in s_worlds and has no camera, light or level data; LoadWorld
// supplies those. Null means that an allocation failed.
World* CreateWorld()
{
    World* pWorld = new (std::nothrow) World();
    if (pWorld == nullptr)
    {
        Assert("pWorld", nullptr, __LINE__);
        return nullptr;
    }
    srScene* pScene = new (std::nothrow) srScene();
    // Each allocation is tried only if the one before succeeded, so testing the last pointer
    // covers the whole chain. Deleting the ones that stayed null does nothing.
    dvLevel* pLevel = pScene ? new (std::nothrow) dvLevel() : nullptr;
    srNode* pDynamic = pLevel ? new (std::nothrow) srNode() : nullptr;
    if (pDynamic == nullptr)
    {
        delete pLevel;
        delete pScene;
        delete pWorld;
        return nullptr;
    }
    // This is the world's own reference to the scene. DestroyWorld gives it back with
    // srReleaseRef.
    pScene->addReference();
    pScene->setName("Dun-Vale Scene Static Scene");
    pLevel->setName("Dun-Vale Level");
    pLevel->uiExclusionMask = 1;
    pLevel->setParent(pScene, 1);
    pDynamic->setName("Dun-Vale Dynamic Scene");
    pDynamic->setParent(pScene, 1);
    SetSceneColourWhite(pScene);
    pWorld->pStaticScene = pScene;
    pWorld->pLevelNode = pLevel;
    pWorld->pDynamicScene = pDynamic;
    CreateWorldLists(pWorld);
    return pWorld;
}

World* CreateWorldWrap()
{
    return CreateWorld();
}

// Directory "maps" and name "a.lvl" give level "maps\a.lvl", processed "maps\a.pvl", and "maps\a"
// with .kgd, .oct and .mat for the others. A null argument counts as an empty string.
LevelPaths DeriveLevelPaths(const char* zName, const char* zDirectory)
{
    LevelPaths paths;
    std::string name = zName != nullptr ? zName : "";
    std::string directory = zDirectory != nullptr ? zDirectory : "";
    paths.level = directory + "\\" + name;
    // The three-letter extension is cut off the name.
    std::string cut = name;
    // Only a dot followed by exactly three characters is cut. A name such as "a.lv" keeps its
    // ending, and its game data path ends in "a.lv.kgd".
    if (cut.size() >= 4 && cut[cut.size() - 4] == '.')
        cut.resize(cut.size() - 4);
    paths.processed = paths.level;
    // The last dot must come after the last backslash, or it belongs to a directory name, and a
    // character must follow it to be replaced. Otherwise the processed path equals the level path.
    size_t uiDot = paths.processed.find_last_of('.');
    size_t uiSlash = paths.processed.find_last_of('\\');
    if (uiDot != std::string::npos && uiDot > uiSlash && uiDot + 1 < paths.processed.size())
        paths.processed[uiDot + 1] = 'p';
    std::string stem = directory + "\\" + cut;
    paths.gameData = stem + ".kgd";
    paths.octree = stem + ".oct";
    paths.materials = stem + ".mat";
    return paths;
}

namespace
{
// Reading the octree may also fill pGameData, which spares LoadWorld the separate game data file.
// fRebuild is a reference to LoadWorld's own argument: an octree that was read clears it, and the
// level reader then gets the cleared value.
void LoadCollisionData(World* pWorld, const LevelPaths& paths, bool& fRebuild)
{
    WorldServices& world = GetWorldServices();
    pWorld->pOctree = nullptr;
    // A negative result means the octree file is not used. The world then keeps a null pOctree and
    // LoadWorld opens the unprocessed level file.
    if (world.CheckOctFileCurrent(paths.octree.c_str()) >= 0)
    {
        pWorld->pOctree = world.ReadOctFile(paths.octree.c_str(), &pWorld->pGameData);
        if (pWorld->pOctree != nullptr)
            fRebuild = false;
    }
}

void CreateCameraAndLight(World* pWorld)
{
    SetSceneColourWhite(pWorld->pStaticScene);
    // Without a prepared camera the load goes on and psrCamera is not set here, which is why
    // WorldCamera's callers have to cope with null.
    if (PrepareGDCamera())
        pWorld->psrCamera = gpGDCamera->AttachCamera(pWorld->pStaticScene, nullptr);
    srLight* pLight = CreatePointLight(pWorld, "CameraLight");
    if (pLight == nullptr)
        return;
    pLight->setAmbientColor(0.0f, 0.0f, 0.0f);
    pLight->setDiffuseColor(CAMERA_LIGHT_DIFFUSE[0], CAMERA_LIGHT_DIFFUSE[1],
                            CAMERA_LIGHT_DIFFUSE[2]);
    pLight->setSpecularColor(0.0f, 0.0f, 0.0f);
    pLight->setIntensity(1.0f);
    pLight->setGroupMask(CAMERA_LIGHT_GROUP);
    SetLightRange(pLight, CAMERA_LIGHT_RANGE);
    pWorld->pCameraLight = pLight;
}
} // namespace

// Returns false if the game data cannot be set up, or the level file cannot be opened or read.
// What was loaded up to then stays in the world, so a failed world still has to go through
// DestroyWorld.
bool LoadWorld(World* pWorld, const char* zName, const char* zDirectory, const char* zLevelName,
               bool fRebuild)
{
    if (pWorld == nullptr)
    {
        Assert("pWorld", nullptr, __LINE__);
        return false;
    }
    GetObjectServices().ResetFrameObjects();
    LevelPaths paths = DeriveLevelPaths(zName, zDirectory);
    // Registered before the steps that can fail, so a failed load also leaves the world in
    // s_worlds until DestroyWorld removes it.
    s_worlds.push_back(pWorld);
    pWorld->fLoaded = 1;
    pWorld->nodesToHide.clear();
    pWorld->lights.clear();
    pWorld->pGameData = nullptr;

    LoadCollisionData(pWorld, paths, fRebuild);
    // Still null if there was no octree or reading it supplied no game data. A null result from
    // ReadGameData does not end the load; only a failed SetUpGameData does.
    if (pWorld->pGameData == nullptr)
    {
        pWorld->pGameData = GetWorldServices().ReadGameData(paths.gameData.c_str());
        if (pWorld->pGameData != nullptr && !GetWorldServices().SetUpGameData(pWorld->pGameData))
            return false;
    }

    CreateCameraAndLight(pWorld);
    std::string levelPath = paths.level;
    if (pWorld->pOctree != nullptr)
    {
        UINT32 uiMeshes = GetWorldServices().OctreeSubMeshCount(pWorld->pOctree);
        try
        {
            // One slot more than the octree has sub-meshes, all null at first: 12 sub-meshes give
            // 13 slots.
            pWorld->psrMeshes.assign(size_t(uiMeshes) + 1, nullptr);
        }
        catch (const std::bad_alloc&)
        {
            Assert("pWorld->psrMeshes", "LoadWorld: Couldn't allocate psrMeshes.", __LINE__);
        }
        levelPath = paths.processed;
    }
    // These must be cleared before the level reader runs, because the code after it tests pQuads
    // to learn whether a quad tree was loaded.
    pWorld->pQuads = nullptr;
    pWorld->pLevelMeshNode = nullptr;
    for (UINT32 i = 0; i < 4; ++i)
        pWorld->auiLevelWords[i] = 0;

    FileHandle hFile = FileOpen(levelPath.c_str(), FILE_ACCESS_READ, false);
    if (hFile == 0)
    {
        Assert("hFile", "Could not open level file.", __LINE__);
        return false;
    }
    SetLevelReadPath(levelPath.c_str());
    bool fSuccess = s_pfnLevelReader(pWorld, hFile, fRebuild, zLevelName);
    // Closed before the result is tested, so that the failure path does not leave the file open.
    FileClose(hFile);
    if (!fSuccess)
    {
        const std::string message =
            levelPath + ": the level file is damaged or of another version. Problem loading "
                        "level, please check files and versions.";
        Assert("fSuccess", message.c_str(), __LINE__);
        return false;
    }
    pWorld->fLevelRead = 0;
    // The first pass over the quad tree counts every cell as unseen.
    if (pWorld->pOctree == nullptr && pWorld->pQuads != nullptr)
        pWorld->pQuads->uiStamp = QUAD_FIRST_PASS_STAMP;
    // Called directly, not through InvalidateVisibility, so a new world gets its first pass even
    // while visibility updates are barred.
    RunVisibilityUpdate(pWorld);
    return true;
}

bool LoadWorldWrap(World* pWorld, const char* zName, const char* zDirectory, const char* zLevelName,
                   bool fRebuild)
{
    return LoadWorld(pWorld, zName, zDirectory, zLevelName, fRebuild);
}

// Empties the world's lists but keeps the world, its scene and its collision data. Camera records
// and named positions are owned here and deleted, while particles are reference counted and
// released.
void FreeWorldContents(World* pWorld)
{
    if (pWorld == nullptr)
        return;
    // The objects of these three lists belong to their own subsystems.
    pWorld->plsMonsters.clear();
    RenderIfFlagged();
    pWorld->plsItems.clear();
    RenderIfFlagged();
    // The props, triggers and sounds are released through the level services while the lists still
    // hold them, and the lists are cleared afterwards.
    GetLevelServices().ReleaseWorldLevelObjects(pWorld);
    pWorld->plsProps.clear();
    pWorld->plsTriggers.clear();
    pWorld->plsAmbientSounds.clear();
    RenderIfFlagged();
    for (LevelCameraRecord* pCamera : pWorld->plsCameras)
    {
        // The path has to be freed first, because the record holding its pointer is deleted next.
        if (pCamera->pPath != nullptr)
            GetObjectServices().FreePathAI(pCamera->pPath);
        delete pCamera;
    }
    pWorld->plsCameras.clear();
    for (srNode* pParticle : pWorld->plsParticles)
        if (pParticle != nullptr)
            pParticle->release();
    pWorld->plsParticles.clear();
    for (NamedPosition* pPosition : pWorld->plsNamedPositions)
        delete pPosition;
    pWorld->plsNamedPositions.clear();
    // The missiles and spell effects are destroyed before their lists are emptied, so the call
    // still finds the lists filled.
    GetObjectServices().DestroyMissilesAndSpellEffects(pWorld);
    pWorld->plsMissiles.clear();
    pWorld->plsSpellEffects.clear();
    RemoveAllWorldLights(pWorld);
    pWorld->lights.clear();
    pWorld->nodesToHide.clear();
    pWorld->plsLightsToUpdate.clear();
    pWorld->plsCollidableProps.clear();
    pWorld->plsMonsterGenerators.clear();
}

// Takes a world in any state after CreateWorld, including one whose load failed, since the
// optional parts are tested for null. The pointer is invalid afterwards.
void DestroyWorld(World* pWorld)
{
    if (pWorld == nullptr)
    {
        Assert("pWorld", nullptr, __LINE__);
        return;
    }
    // The cursor's model leaves the world before the world's lists go.
    Hide3DCursor();
    Forget3DCursorLightOf(pWorld);
    pWorld->psrMeshes.clear();
    pWorld->pLevelMeshNode = nullptr;
    WorldServices& world = GetWorldServices();
    if (pWorld->pGameData != nullptr)
        world.DeleteGameData(pWorld->pGameData);
    // Nulled at once, because a frame may be drawn below, before the world itself is deleted.
    pWorld->pGameData = nullptr;
    if (pWorld->pOctree != nullptr)
        world.DeleteOctree(pWorld->pOctree);
    pWorld->pOctree = nullptr;
    FreeQuadTree(pWorld->pQuads);
    pWorld->pQuads = nullptr;
    RenderIfFlagged();
    FreeWorldContents(pWorld);
    RenderIfFlagged();
    // Removes every entry equal to pWorld, and does nothing if the world was never loaded.
    std::erase(s_worlds, pWorld);
    // The party camera stops driving a camera that goes with the scene.
    if (gpGDCameraNode != nullptr && gpGDCameraNode == pWorld->psrCamera)
        gpGDCameraNode = nullptr;
    // The comparison with gpGDCameraNode above needs the old value, so the pointer is cleared only
    // after it.
    pWorld->psrCamera = nullptr;
    if (s_pWorld == pWorld)
        s_pWorld = nullptr;
    if (s_pSkyWorld == pWorld)
        s_pSkyWorld = nullptr;
    // Gives back the reference taken in CreateWorld. It comes after the lights and particles have
    // been let go and the camera pointers cleared.
    srReleaseRef(pWorld->pStaticScene);
    delete pWorld;
}

void DestroyWorldWrap(World* pWorld)
{
    DestroyWorld(pWorld);
}

// The sky world skips monsters, missiles, sounds, lights and triggers, but the hiding of nodes
// below is done for it too.
void UpdateWorld(World* pWorld)
{
    if (pWorld == nullptr)
    {
        Assert("pWorld", nullptr, __LINE__);
        return;
    }
    if (pWorld != s_pSkyWorld)
    {
        UpdateWorldMonsters(pWorld);
        GetObjectServices().UpdateMissilesAndSpellEffects(pWorld);
        LevelServices& level = GetLevelServices();
        level.UpdateAmbientSounds(pWorld);
        UpdateLightsToUpdate(pWorld);
        level.UpdateMonsterGenerators(pWorld);
        level.UpdateTriggers(pWorld);
        if (pWorld->pOctree != nullptr)
            level.RunLevelCodeHook(pWorld);
        GetCombatServices().SpellCastingDone();
    }
    // Nodes queued in nodesToHide are hidden once, at the end of the update, and the queue is then
    // emptied. Entries are used without a null test, so null must not be queued.
    for (srNode* pNode : pWorld->nodesToHide)
        pNode->setFlag(SR_NODE_HIDDEN);
    pWorld->nodesToHide.clear();
}

void UpdateWorlds()
{
    // Movement is off only while Ctrl is held and combat also holds the party's move. It is worked
    // out before the worlds are updated, so they see this frame's value.
    gfNavigatorMovement =
        !(gfKeyState[VK_CODE_CONTROL] && GetCombatServices().CombatHoldsPartyMove());
    // A world's update may load or free worlds: walk by index.
    for (size_t i = 0; i < s_worlds.size(); ++i)
        UpdateWorld(s_worlds[i]);
    // Runs after the worlds, so a request made during their update is served in the same call if
    // updates are allowed.
    UpdatePendingVisibility();
    GetLevelServices().UpdateLevelTimers();
    GetObjectServices().UpdateCameraShakes();
    UpdateEnvironment();
    UpdateNPCStoryTimers();
}

void UpdateWorldItems()
{
    // Walks by iterator, unlike UpdateWorlds, so UpdateWorldItemList must not load or destroy a
    // world.
    for (World* pWorld : s_worlds)
        UpdateWorldItemList(pWorld);
}

// Only sets a flag. Several calls between two updates therefore cost a single recomputation.
void InvalidateVisibility()
{
    s_fVisibilityPending = true;
}

bool IsVisibilityPending()
{
    return s_fVisibilityPending;
}

void UpdatePendingVisibility()
{
    if (!s_fVisibilityPending || !s_fVisibilityAllowed)
        return;
    if (s_pWorld != nullptr)
    {
        // A new pass over the quad tree: cells seen in earlier passes count again.
        if (s_pWorld->pOctree == nullptr && s_pWorld->pQuads != nullptr)
            ++s_pWorld->pQuads->uiStamp;
        RunVisibilityUpdate(s_pWorld);
        GetLevelServices().RefreshAmbientEmitters(s_pWorld);
    }
    GetMainScreenServices().MGSRequestTargetUpdate();
    // Cleared even when there is no current world. As it is cleared last, a request made during
    // this update counts as served by it.
    s_fVisibilityPending = false;
}

void SetVisibilityUpdates(bool fAllowed)
{
    s_fVisibilityAllowed = fAllowed;
}

bool GetVisibilityUpdates()
{
    return s_fVisibilityAllowed;
}

// Names compare without regard to case, and the first match wins if names repeat. pPosition must
// not be null on a match, but the two value pointers may be. They are left unwritten for "PARTY"
// and when nothing is found.
bool FindNamedLocation(const char* zName, float* pPosition, UINT32* puiValue, UINT32* puiValues)
{
    if (zName == nullptr)
        return false;
    // Tested before the world is, so it works without a current world and hides any named position
    // called "party". With no party camera the answer is the origin, still reported as found.
    if (strcasecmp(zName, "PARTY") == 0)
    {
        Vector3 at = gpGDCamera != nullptr ? gpGDCamera->vPosition : Vector3{0, 0, 0};
        pPosition[0] = at.x;
        pPosition[1] = at.y;
        pPosition[2] = at.z;
        return true;
    }
    if (s_pWorld == nullptr)
        return false;
    for (const NamedPosition* pNamed : s_pWorld->plsNamedPositions)
    {
        if (pNamed == nullptr || strcasecmp(pNamed->name.c_str(), zName) != 0)
            continue;
        std::memcpy(pPosition, pNamed->position, sizeof(pNamed->position));
        if (puiValue != nullptr)
            *puiValue = pNamed->uiValue;
        if (puiValues != nullptr)
            std::memcpy(puiValues, pNamed->auiValues, sizeof(pNamed->auiValues));
        return true;
    }
    return false;
}

// Returns the first match without adding a reference. The world keeps its own and releases it in
// FreeWorldContents, so the pointer must not be kept beyond that.
srNode* FindParticleInWorld(World* pWorld, const char* zName)
{
    if (pWorld == nullptr || zName == nullptr)
        return nullptr;
    for (srNode* pParticle : pWorld->plsParticles)
        if (pParticle != nullptr && strcasecmp(pParticle->getName(), zName) == 0)
            return pParticle;
    return nullptr;
}

// Reports the location of the world's camera, or the origin if the world is null or has no camera.
void GetLevelChangePosition(World* pWorld, float* pPosition)
{
    srVector3T<float> at{0, 0, 0};
    if (srCamera* pCamera = WorldCamera(pWorld))
        pCamera->getLocation(at);
    pPosition[0] = at.x;
    pPosition[1] = at.y;
    pPosition[2] = at.z;
}

// Tests a circle of flRadius by opposite pairs of probes, nudging the centre away from walls as it
// goes. A spot blocked by walls leaves pPosition unwritten, but a rejection by items or monsters
// comes after the nudged centre has been stored.
bool IsSpotFree(float flRadius, float* pPosition, bool fItems, bool fMonsters)
{
    srVector3T<float> at = ToVector(pPosition);
    // With radius 100 a probe that reaches 99 or more counts as free, so a slight loss or rounding
    // does not block the spot.
    float flFree = PROBE_FREE_SHARE * flRadius;
    for (float flAngle = 0.0f; flAngle < PROBE_HALF_TURN; flAngle += PROBE_ANGLE_STEP)
    {
        srVector3T<float> a = Probe(at, flRadius, flAngle);
        srVector3T<float> b = Probe(at, flRadius, flAngle + PROBE_HALF_TURN);
        float dA = TraceProbe(at, a);
        float dB = TraceProbe(at, b);
        // With walls too near on both opposite sides, moving away from one would only come closer
        // to the other.
        if (dA < flFree && dB < flFree)
            return false;
        // Away from the nearer wall, to the radius from it.
        if (dA < flFree)
        {
            // With radius 100 and a wall at 40, the factor is 60 / 40 = 1.5. The centre moves 1.5
            // times the 40 units away from the wall, which is 60, and so ends 100 from it. The
            // zero test avoids a division by zero. Later angles probe from the moved centre.
            if (dA != 0.0f)
                at -= (a - at) * ((flRadius - dA) / dA);
        }
        else if (dB != 0.0f)
            at -= (b - at) * ((flRadius - dB) / dB);
    }
    pPosition[0] = at.x;
    pPosition[1] = at.y;
    pPosition[2] = at.z;
    // The distances are taken from the nudged centre, not from the position passed in.
    if (fItems && !ItemsLeaveRoom(at, flRadius))
        return false;
    if (fMonsters && !MonstersLeaveRoom(at, flRadius))
        return false;
    return true;
}

// Tries the given position and then two neighbours, and writes pPosition only on success. The spot
// stored may differ slightly from the one tried, because IsSpotFree can nudge it.
bool FindFreeSpot(float flRadius, float* pPosition, bool fItems, bool fMonsters)
{
    // IsSpotFree may change its argument even when it fails, so it gets a copy. The candidates
    // below must be measured from the original position.
    float copy[3] = {pPosition[0], pPosition[1], pPosition[2]};
    if (IsSpotFree(flRadius, copy, fItems, fMonsters))
    {
        std::memcpy(pPosition, copy, sizeof(copy));
        return true;
    }
    // Two candidates, along +z and then +x.
    const float offsets[2][3] = {{0, 0, 2 * flRadius}, {2 * flRadius, 0, 0}};
    for (const float* offset : offsets)
    {
        float wanted[3] = {pPosition[0] + offset[0], pPosition[1] + offset[1],
                           pPosition[2] + offset[2]};
        float end[3] = {wanted[0], wanted[1], wanted[2]};
        GetWorldServices().TraceSegment(pPosition, end, TRACE_LEVEL_AND_OBJECTS);
        // The end point began as an exact copy of the wanted one, so any difference means the
        // trace moved it, and the candidate lies behind an obstacle. With radius 50 the candidates
        // are 100 units away.
        if (end[0] != wanted[0] || end[1] != wanted[1] || end[2] != wanted[2])
            continue;
        if (IsSpotFree(flRadius, end, fItems, fMonsters))
        {
            std::memcpy(pPosition, end, sizeof(end));
            return true;
        }
    }
    return false;
}

// Counts the children of the level node. The dynamic scene node is its sibling under the static
// scene, so what hangs there is not included.
INT32 GetLevelObjectCount()
{
    if (s_pWorld == nullptr || s_pWorld->pLevelNode == nullptr)
        return 0;
    return s_pWorld->pLevelNode->getChildCount();
}
