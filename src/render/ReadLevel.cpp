/*
 * Loads a processed level from an open file into a World. ReadLevel drops the mesh of an earlier
 * read, reads the geometry, either as the octree's many sub-meshes through NewReadMesh or as one
 * mesh object, and then works through the remaining sections in stored order. The file is read
 * straight through, so a step that takes too much or too little shifts all that follows; in a
 * level with an octree, terminator words catch this and the error names the section.
 * SetLevelReadPath should be called first, because the error texts quote that path.
 */
#include "render/ReadLevel.h"

#include <strings.h>

#include "game/Gameloop.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Fatal.h"
#include "platform/Format.h"
#include "render/3d.h"
#include "render/3dapi.h"
#include "render/Environment.h"
#include "render/LevelFileLayout.h"
#include "render/ModelInstances.h"
#include "render/OctMeshModel.h"
#include "render/ReadLevelStream.h"
#include "render/ReadMesh.h"
#include "render/dvMaterial.h"
#include "render/dvMeshModel.h"
#include "render/dvModelInstance.h"
#include "render/quad.h"
#include "services/FrontEndServices.h"
#include "services/LevelServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "services/WorldServices.h"
#include "sr/srAssert.h"
#include "sr/srLight.h"
#include "sr/srScene.h"

// The colour offset of the level read last, copied here by ReadSections; it stays zero until a
// read gets that far.
float UnsunlitColorOffset[3] = {0.0f, 0.0f, 0.0f};

namespace
{
constexpr INT32 CHAIN_MEMBER_LEVEL = 1;
constexpr INT32 CHAIN_MEMBER_UNSUNLIT = 5;
constexpr INT32 CHAIN_MEMBER_UNSUNLIT_MORPH = 4;
constexpr UINT32 STATIC_LIGHT_GROUP = 1;
constexpr UINT32 CAMERA_LIGHT_GROUP = 2;
constexpr UINT32 PROP_FLAG_NO_SUN = 0x40;
constexpr INT32 ANIM_OBJECT_MESH_KIND = 2;
constexpr const char* UNSUNLIT_MATERIAL_NAME = "Unsunlit Prop Material";
// Room made for the sub-meshes before the first is read; more as they come.
constexpr UINT32 OCT_MESH_RESERVE_LIMIT = 4096;

void Assert(const char* zExpression, const char* zMessage, int iLine)
{
    // The line comes from the caller, since __LINE__ taken here would be the same for every
    // failure.
    srAssertFail(zExpression, __FILE__, iLine, zMessage);
}

std::string s_levelReadPath;

// "(%d)": the milliseconds since the read began.
void Timed(const char* zStep, UINT32 uiStart)
{
    DebugMessage(FormatToString("%s (%d)", zStep, INT32(GetTickCount32() - uiStart)).c_str(),
                 __LINE__, __FILE__);
}

// After a section of a level with an octree: its terminator must follow.
void CheckTerminator(const World* pWorld, FileHandle hFile, const char* zSection)
{
    // Without an octree nothing is consumed, so the file of such a level must not hold these
    // words; reading one would shift every later section.
    if (pWorld->pOctree == nullptr)
        return;
    UINT32 uiTerminator = 0;
    // A word that cannot be read ends in the same fatal error as a wrong one.
    if (ReadLevelU32(hFile, &uiTerminator) && uiTerminator == LEVEL_FILE_TERMINATOR)
        return;
    std::string section = FormatToString("Wrong offset in .pvl file after %s.", zSection);
    FatalError((s_levelReadPath + ": " + FormatToString(PVL_TERMINATOR_FORMAT, section.c_str()))
                   .c_str());
}

// A node held by its parent goes with the parent's reference; one without
// parent with its own.
void DestroyNode(srNode* pNode)
{
    if (pNode->getParent() != nullptr)
        pNode->setParent(nullptr);
    else
        pNode->release();
}

// Step 1: what an earlier read left in the world goes.
void ForgetEarlierLevelMesh(World* pWorld)
{
    if (pWorld->pLevelMeshNode != nullptr)
    {
        DestroyNode(pWorld->pLevelMeshNode);
        pWorld->pLevelMeshNode = nullptr;
    }
    for (srModelInstance*& pNode : pWorld->psrMeshes)
    {
        if (pNode != nullptr)
            DestroyNode(pNode);
        pNode = nullptr;
    }
    // With an octree the emptied slots stay, because their number tells ReadMeshBlock that the
    // level has sub-meshes and gives it the array to fill. Clearing the list would send the level
    // down the single-mesh path.
    if (pWorld->pOctree == nullptr)
        pWorld->psrMeshes.clear();
}

// Undoes a NewReadMesh that failed halfway. Instances without a parent are released; one that has
// a parent is left to it. Every slot ends null, so no later step can reach a released instance.
void ReleaseUnplacedLevelMeshes(World* pWorld)
{
    for (srModelInstance*& pNode : pWorld->psrMeshes)
    {
        if (pNode != nullptr && pNode->getParent() == nullptr)
            pNode->release();
        pNode = nullptr;
    }
}

bool ReadMeshBlock(MeshReadInfo& info, World* pWorld)
{
    srNode* pLevelNode = pWorld->pLevelNode;
    // Both conditions are needed: an octree whose slot list is empty still gets the single mesh
    // object below.
    if (pWorld->pOctree != nullptr && !pWorld->psrMeshes.empty())
    {
        WorldServices& world = GetWorldServices();
        UINT32 uiExpected = world.OctreeSubMeshCount(pWorld->pOctree);
        if (!NewReadMesh(&info, pWorld->psrMeshes.data(), uiExpected, nullptr))
        {
            // The instances made before the fault belong to no scene yet.
            ReleaseUnplacedLevelMeshes(pWorld);
            FatalError(PVL_MULTI_MESH_ERROR);
        }
        // The octree's mesh count and the slot list are separate numbers; the smaller one keeps
        // the loop inside the list. With 12 meshes and 10 slots, slots 0 to 9 are visited.
        const size_t uiSlots =
            std::min<size_t>(world.OctreeMeshCount(pWorld->pOctree), pWorld->psrMeshes.size());
        for (size_t i = 0; i < uiSlots; ++i)
        {
            // A null slot is normal: a sub-mesh chained behind an earlier one gets no instance of
            // its own.
            srModelInstance* pNode = pWorld->psrMeshes[i];
            if (pNode == nullptr)
                continue;
            pNode->setParent(pLevelNode);
            SetChainMember(pNode, CHAIN_MEMBER_LEVEL);
        }
        return true;
    }
    dvModelInstance* pNode = nullptr;
    if (!ReadMeshObject(&info, &pNode, nullptr))
        return false;
    if (pNode == nullptr)
    {
        Assert("psrMesh", nullptr, __LINE__);
        return false;
    }
    pNode->setName("ReadLevel");
    // Kept in the world so that BuildLevelQuadTree can find the mesh and the next read can remove
    // it.
    pWorld->pLevelMeshNode = pNode;
    pNode->setParent(pLevelNode);
    SetChainMember(pNode, CHAIN_MEMBER_LEVEL);
    return true;
}

// Reads just the count and creates nothing. A count at or above the limit is taken as a damaged
// file and fails the section.
bool ReadMissiles(FileHandle hFile)
{
    UINT32 uiCount = 0;
    return ReadLevelU32(hFile, &uiCount) && uiCount < LEVEL_SECTION_COUNT_LIMIT;
}

struct Section
{
    const char* zStep;     // the debug message before it
    const char* zTerminal; // the section's name in the terminator error
    bool (*pfnRead)(MeshReadInfo& info, World* pWorld);
};

// The sections from the lights to the cameras, each read while the ones
// before it succeeded; their terminators are read in any case.
const Section FIRST_SECTIONS[] = {
    {"Reading lights...", "lights",
     [](MeshReadInfo& i, World* w) { return ReadLevelLights(&i, w); }},
    {"Reading monsters...", "monsters",
     [](MeshReadInfo& i, World* w) { return ReadLevelMonsters(&i, w); }},
    {"Reading items...", "items", [](MeshReadInfo& i, World* w) { return ReadLevelItems(&i, w); }},
    {"Reading missiles...", "missiles",
     [](MeshReadInfo& i, World*) { return ReadMissiles(i.hFile); }},
    {"Reading props...", "props",
     [](MeshReadInfo& i, World* w) { return ReadLevelProps(&i, w, false); }},
    {"Reading BMOs...", "bitmaps",
     [](MeshReadInfo& i, World* w) { return ReadLevelProps(&i, w, true); }},
    {"Reading cameras...", "cameras",
     [](MeshReadInfo& i, World* w) { return ReadLevelCameras(&i, w); }},
};

// The section opens with a presence word. When it is 0 or cannot be read, the default distances
// are set, but only the unreadable word counts as a failure.
bool ReadFogSection(MeshReadInfo& info, World* pWorld)
{
    UINT32 uiPresent = 0;
    bool fRead = ReadLevelU32(info.hFile, &uiPresent);
    if (fRead && uiPresent != 0)
        return ReadLevelFog(&info, pWorld);
    SetViewDistance(pWorld, PVL_DEFAULT_VIEW_DISTANCE);
    SetObjectDrawDistance(pWorld, PVL_DEFAULT_OBJECT_DISTANCE);
    // The on/off state does not change here; the call repeats whichever state is already in force,
    // after the distances have been set.
    if (IsFogEnabled())
        EnableFog();
    else
        DisableFog();
    return fRead;
}

bool ReadTriggers(MeshReadInfo& info, World* pWorld)
{
    UINT32 uiCount = 0;
    if (!ReadLevelU32(info.hFile, &uiCount))
        return false;
    LevelServices& level = GetLevelServices();
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        // A trigger that cannot be read leaves the file position unknown.
        Trigger* pTrigger = nullptr;
        if (!level.CreateAndLoadLevelTrigger(info.hFile, pWorld, &pTrigger))
            return false;
    }
    // Reached only when every trigger was read, so a failure in the middle leaves the triggers
    // unintegrated.
    if (uiCount != 0 && pWorld->pGameData != nullptr)
        GetWorldServices().IntegrateTriggers(pWorld->pGameData);
    return true;
}

void ReadCameraWobble(FileHandle hFile, World* pWorld)
{
    // The 0 is what counts if the read fails, so the camera then gets -1, the same as for a stored
    // 0. The failure itself is not reported.
    UINT32 uiWobble = 0;
    ReadLevelU32(hFile, &uiWobble);
    UpdateCameraWobble(pWorld->psrCamera, uiWobble != 0 ? 1 : -1);
}

// Works only on the single mesh object: a level read as octree sub-meshes has no level mesh node,
// so the function returns without building a tree.
void BuildLevelQuadTree(World* pWorld)
{
    DEBUG_MSG("Quadizing...");
    srModelInstance* pMesh = pWorld->pLevelMeshNode;
    srModel* pModel = pMesh != nullptr ? pMesh->getModel() : nullptr;
    if (pModel == nullptr)
        return;
    srVector3T<float> minimum, maximum;
    pModel->getBoundingBox(minimum, maximum);
    pWorld->pQuads = BuildQuadTree(pMesh, minimum, maximum);
}

void SetLightGroups(World* pWorld)
{
    // Only direct children of the static scene are visited; a light deeper in the tree keeps its
    // mask.
    for (srNode* pNode = pWorld->pStaticScene->getFirstChild(); pNode != nullptr;
         pNode = pNode->getNextSibling())
    {
        if (pNode->isKindOf(srLight::CLASS_ID))
            static_cast<srLight*>(pNode)->setGroupMask(STATIC_LIGHT_GROUP);
    }
    // Set after the loop so that the camera light ends in its own group even if it is a child of
    // the static scene.
    if (pWorld->pCameraLight != nullptr)
        pWorld->pCameraLight->setGroupMask(CAMERA_LIGHT_GROUP);
}

bool ReadColourOffsetAndParticles(MeshReadInfo& info, World* pWorld, float* pflOffset)
{
    // The three floats lie directly before the particles, so a failure here must skip the
    // particles too.
    for (int i = 0; i < 3; ++i)
    {
        if (!ReadLevelF32(info.hFile, &pflOffset[i]))
            return false;
    }
    return ReadParticles(&info, pWorld, pWorld->pDynamicScene);
}

// A copy of the model's material that no sun lights and the colour offset
// brightens.
void MakeUnsunlitMaterial(srMeshModel* pModel, const float* pflOffset)
{
    srMaterial* pOld = pModel->getMaterial();
    if (pOld == nullptr)
        return;
    // A copy is changed because other models may share the old material and must keep their look.
    auto* pCopy = new dvMaterial();
    static_cast<srMaterial&>(*pCopy) = *pOld;
    pCopy->setName(UNSUNLIT_MATERIAL_NAME);
    pCopy->autoRelease();
    pCopy->setAmbient(0.0f, 0.0f, 0.0f, 0.0f);
    // The offset is added to the copied emissive colour, and the fourth component is passed
    // through: 0.2 with an offset of 0.1 becomes 0.3. Ambient was set to zero just before.
    const srVector4T<float>& e = pCopy->getEmissive();
    pCopy->setEmissive(e.x + pflOffset[0], e.y + pflOffset[1], e.z + pflOffset[2], e.w);
    pCopy->setChanged(true);
    pModel->setMaterial(pCopy);
}

// Needs the props in the world and the final offset, so it runs last in ReadSections. It goes from
// each prop flagged as unsunlit to its animation object, that object's mesh nodes and each model
// in a node's chain. A zero offset still replaces the materials, since the copy also removes the
// ambient part.
void FinishUnsunlitProps(World* pWorld, const float* pflOffset)
{
    LevelServices& level = GetLevelServices();
    ObjectServices& objects = GetObjectServices();
    for (void* pEntry : pWorld->plsProps)
    {
        Prop* pProp = static_cast<Prop*>(pEntry);
        if ((level.PropFlags(pProp) & PROP_FLAG_NO_SUN) == 0)
            continue;
        void* pObject = level.PropAnimObject(pProp);
        // A prop without an animation object counts as having no meshes, which skips the loop and
        // leaves the kind at -1.
        UINT32 uiMeshes = pObject ? objects.AnimObjMeshCount(pObject, ANIM_OBJECT_MESH_KIND) : 0;
        INT32 iKind = uiMeshes != 0 ? objects.AnimObjKind(pObject) : -1;
        for (UINT32 m = 0; m < uiMeshes; ++m)
        {
            srNode* pNode = objects.AnimObjMeshNode(pObject, ANIM_OBJECT_MESH_KIND, m);
            if (pNode == nullptr || !pNode->isKindOf(srModelInstance::CLASS_ID))
                continue;
            srModel* pModel = static_cast<srModelInstance*>(pNode)->getModel();
            // One node can carry several linked models, each with its own material; the walk ends
            // at the first that is not a dvMeshModel.
            for (; pModel != nullptr && pModel->isKindOf(dvMeshModel::CLASS_ID);
                 pModel = static_cast<dvMeshModel*>(pModel)->GetNext())
            {
                auto* pMesh = static_cast<dvMeshModel*>(pModel);
                if (iKind == 0)
                {
                    pMesh->EnsureVertexValueBuffer(true);
                    SetChainMember(pNode, CHAIN_MEMBER_UNSUNLIT);
                }
                else if (iKind == 1)
                    SetChainMember(pNode, CHAIN_MEMBER_UNSUNLIT_MORPH);
                // Done for every kind, while the chain member above is set only for kinds 0 and 1.
                MakeUnsunlitMaterial(pMesh, pflOffset);
            }
        }
    }
}

// Steps 4 to 16: the sections behind the geometry.
bool ReadSections(MeshReadInfo& info, World* pWorld, bool fBuildQuadTree, UINT32 uiStart)
{
    FileHandle hFile = info.hFile;
    bool fSuccess = true;
    bool fFirst = true;
    for (const Section& section : FIRST_SECTIONS)
    {
        Timed(section.zStep, uiStart);
        if (fFirst || fSuccess)
            fSuccess = section.pfnRead(info, pWorld);
        fFirst = false;
        // Checked even after a failed section: the file then usually stands in the wrong place,
        // and the error names the section where the reading went wrong.
        CheckTerminator(pWorld, hFile, section.zTerminal);
    }
    // Has to wait for the whole loop, because lights are the first section and props come later.
    BindLightsToProps(pWorld);
    if (!fSuccess)
        return false;

    Timed("Reading fog etc...", uiStart);
    fSuccess = ReadFogSection(info, pWorld);
    CheckTerminator(pWorld, hFile, "fog options");

    Timed("Reading triggers...", uiStart);
    if (fSuccess)
        fSuccess = ReadTriggers(info, pWorld);
    CheckTerminator(pWorld, hFile, "triggers");

    // Needs both sides loaded: the props from the loop above and the triggers just read.
    GetLevelServices().LinkPropsToTriggers(pWorld);
    // This word has no terminator of its own; the check after the clipping planes covers both.
    ReadCameraWobble(hFile, pWorld);

    Timed("Misc processing...", uiStart);
    // Lighting is computed here only for worlds without an octree, as octree sub-mesh records
    // bring stored vertex lights. It must follow the light and prop sections, whose nodes it works
    // on.
    if (pWorld->pOctree == nullptr && pWorld != GetSkyWorld())
    {
        DEBUG_MSG("Vertex lighting...");
        PrelightNodeTree(pWorld->pStaticScene, pWorld->pDynamicScene);
    }
    fSuccess = ReadClipPlanes(&info, pWorld);
    if (!fSuccess)
        Assert("fSuccess", nullptr, __LINE__);
    CheckTerminator(pWorld, hFile, "Clipping Planes");

    if (fBuildQuadTree)
        BuildLevelQuadTree(pWorld);
    RefreshLightFromDayClock();
    SetLightGroups(pWorld);

    // Starts at zero so that a skipped read leaves the props without added brightness.
    float aflOffset[3] = {0.0f, 0.0f, 0.0f};
    if (fSuccess)
        fSuccess = ReadColourOffsetAndParticles(info, pWorld, aflOffset);
    CheckTerminator(pWorld, hFile, "particles");
    if (fSuccess)
        fSuccess = ReadNamedPositions(&info, pWorld);
    CheckTerminator(pWorld, hFile, "named position points");
    if (fSuccess)
        fSuccess = GetFrontEndServices().ReadAutomapNodes(hFile);
    CheckTerminator(pWorld, hFile, "automap nodes");

    for (int i = 0; i < 3; ++i)
        UnsunlitColorOffset[i] = aflOffset[i];
    FinishUnsunlitProps(pWorld, aflOffset);
    return fSuccess;
}
} // namespace

// The path is only text for error messages, and no file is opened with it. Null becomes an empty
// path.
void SetLevelReadPath(const char* zPath)
{
    s_levelReadPath = zPath != nullptr ? zPath : "";
}

// The pointer belongs to the stored string and may become invalid at the next SetLevelReadPath.
const char* LevelReadPath()
{
    return s_levelReadPath.c_str();
}

bool ReadLevel(World* pWorld, FileHandle hFile, bool fBuildQuadTree, const char* zBitmapDir)
{
    // Comes before the other checks, so a call with a world but no file still removes the earlier
    // mesh.
    if (pWorld != nullptr)
        ForgetEarlierLevelMesh(pWorld);
    if (pWorld == nullptr || pWorld->pStaticScene == nullptr || hFile == 0)
        return false;
    const UINT32 uiStart = GetTickCount32();
    Timed("Reading mesh...", uiStart);

    MeshReadInfo info;
    info.pWorld = pWorld;
    info.hFile = hFile;
    info.strBitmapDir = zBitmapDir != nullptr ? zBitmapDir : "";
    if (!ReadMeshBlock(info, pWorld))
        return false;
    bool fSuccess = ReadSections(info, pWorld, fBuildQuadTree, uiStart);

    Timed("Octtree processing...", uiStart);
    // Runs after failed sections as well, but not when the geometry failed, since that returns
    // earlier.
    GetWorldServices().OctreeEndRegistering(pWorld->pOctree);
    Timed("* Done *", uiStart);
    return fSuccess;
}

// Reads the geometry of an octree level: two counts, the material list, a terminator, one record
// per sub-mesh and a closing terminator. ppInstances needs room for the smaller of the stored
// instance count and uiExpected. Slots without an instance are left untouched, so the caller must
// have set them to null. On failure some slots may already be filled, and the caller has to
// release those.
bool NewReadMesh(MeshReadInfo* pInfo, srModelInstance** ppInstances, UINT32 uiExpected,
                 const char* zMeshName)
{
    if (pInfo == nullptr)
        return Assert("pInfo", nullptr, __LINE__), false;
    if (uiExpected == 0)
        return Assert("uiNumMeshes", nullptr, __LINE__), false;
    if (pInfo->hFile == 0)
        return Assert("hFile", nullptr, __LINE__), false;
    FileHandle hFile = pInfo->hFile;
    UINT32 uiMeshes = 0, uiInstances = 0;
    if (ReadLevelU32(hFile, &uiMeshes))
        ReadLevelU32(hFile, &uiInstances);

    dvMaterial** ppMaterials = nullptr;
    srTexture** ppTextures = nullptr;
    UINT32* puiShaders = nullptr;
    INT32 iMaterials = BuildMaterialList(pInfo, &ppMaterials, &ppTextures, &puiShaders);
    if (iMaterials <= 0)
        return Assert("uiMatCount",
                      FormatToString("%s: the level's material list is empty or damaged",
                                     s_levelReadPath.c_str())
                          .c_str(),
                      __LINE__),
               false;
    UINT32 uiTerminator = 0;
    if (!ReadLevelU32(hFile, &uiTerminator) || uiTerminator != LEVEL_FILE_TERMINATOR)
        return Assert("(uiTerminator == 0xffffffff)",
                      "NewReadMesh: Material list length is incorrect.", __LINE__),
               false;
    if (uiMeshes != uiExpected)
        return Assert("(uiNumMeshes == uiMeshNum)",
                      "NewReadMesh: Mismatch in mesh count between .oct and .pvl files.", __LINE__),
               false;

    // An array of dvMaterial pointers does not convert to an array of srMaterial pointers, so each
    // pointer is converted on its own into this list, which must outlive the record loop.
    std::vector<srMaterial*> materials(ppMaterials, ppMaterials + iMaterials);
    OctMeshLevelArrays level;
    level.ppMaterials = materials.data();
    level.puiShaders = puiShaders;
    level.iMaterialCount = iMaterials;
    level.ppTextures = ppTextures;
    // The texture list runs parallel to the materials, so one count serves for both.
    level.iTextureCount = iMaterials;
    std::vector<dvMeshModel*> models;
    std::vector<bool> chained;
    models.reserve(std::min<UINT32>(uiMeshes, OCT_MESH_RESERVE_LIMIT));
    for (UINT32 i = 0; i < uiMeshes; ++i)
    {
        if (gCurrentScreen.iScreenId == LEVEL_LOADING_SCREEN)
            GetFrontEndServices().LoadingScreenTick();
        OctMeshModel record;
        // Read and FreeArrays rely on null pointers for arrays not held, so an uninitialised
        // record must never reach them.
        OctMeshModel::Clear(&record);
        OctMeshReadResult result;
        // Limits the previous index to models that exist already: for record 3 only 0 to 2 are
        // valid. This also rules out a chain that loops back on itself.
        level.iModelsReadSoFar = static_cast<INT32>(models.size());
        if (!OctMeshModel::Read(hFile, level, &record, &result) || result.pModel == nullptr)
            return false;
        OctMeshModel::FreeArrays(&record);
        auto* pModel = static_cast<dvMeshModel*>(result.pModel);
        if ((pModel->getChanged() & SR_MODEL_GEOMETRY_CHANGED) == 0)
            pModel->setChanged(SR_MODEL_GEOMETRY_CHANGED | SR_MODEL_BOUNDS_DIRTY | SR_MODEL_NOTIFY);
        // Exactly one model and one flag are added per record, so models[i] and chained[i] always
        // belong to sub-mesh i.
        models.push_back(pModel);
        chained.push_back(result.iPrevious >= 0);
        if (result.iPrevious >= 0)
            LinkMeshModels(models[size_t(result.iPrevious)], pModel);
    }
    // Both limits matter: 6 instances for 10 meshes fill at most slots 0 to 5, while 12 instances
    // for 10 meshes stop at 9, the last model there is.
    for (UINT32 i = 0; i < uiInstances && i < uiMeshes; ++i)
    {
        if (zMeshName != nullptr)
            models[i]->setName(zMeshName);
        // Such a model is reached through the chain of an earlier one; an instance of its own
        // would put it into the scene twice.
        if (chained[i])
        {
            DEBUG_MSG("Attempting to create dvModelInstance for a submesh that already has a "
                      "parent!");
            continue;
        }
        dvModelInstance* pNode = DV_CreateInstance(models[i]);
        if (pNode == nullptr)
            continue;
        pNode->setName("Multi Mesh Instance");
        // Ties the instance to its sub-mesh number, which is also its slot number.
        pNode->SetMultiMeshIndex(static_cast<INT32>(i));
        ppInstances[i] = pNode;
    }
    // The instances exist by now, which is why ReadMeshBlock cleans up the slots after a false
    // result.
    if (!ReadLevelU32(hFile, &uiTerminator) || uiTerminator != LEVEL_FILE_TERMINATOR)
        return Assert("(uiTerminator == 0xffffffff)",
                      "NewReadMesh: Incorrect offset in file at end of mesh.", __LINE__),
               false;
    KeepUnreferencedMeshTextures(iMaterials, ppTextures);
    return true;
}
