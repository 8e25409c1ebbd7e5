/*
 * Looks after the contents of a 3D world: it steps the monsters, items, props and animated lights
 * in the World lists, creates and removes lights, bakes light into mesh vertices, rewrites shader
 * words and tests whether boxes can be seen. Mesh work follows one path: a walk finds
 * dvModelInstance nodes, then runs along the dvMeshModel chain that GetNext links. Pre-lighting
 * gathers world-space vertices and adds the light in reach to the vertex DIG colours, with a node
 * flag that keeps PrelightInstance from adding it twice. Several list functions take a World but
 * act on the one GetWorld returns.
 */
#include "render/3d.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <strings.h>
#include <vector>

#include "platform/Clock.h"
#include "render/3dapi.h"
#include "render/Environment.h"
#include "render/ModelInstances.h"
#include "render/dvLight.h"
#include "render/dvMeshModel.h"
#include "render/dvModelInstance.h"
#include "services/LevelServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "services/WorldServices.h"
#include "sr/srAssert.h"
#include "sr/srHeap.h"
#include "sr/srLight.h"
#include "sr/srMaterial.h"
#include "sr/srScene.h"

namespace
{
// Below this far clip distance SetViewDistance changes nothing.
constexpr float LEAST_FAR_CLIP = 5.9604645e-8f; // 2 to the power -24
// The reach of a light: its linear term leaves this share at the radius.
constexpr double PRELIGHT_NUMERATOR = 0.9980430528375734;
// The two constants add up to 1, and their quotient is 510, because this one is 1/511. LightRadius
// depends on that relation, so they have to change together.
constexpr double PRELIGHT_FRACTION = 0.0019569471624266144;
// Sky shader bits.
constexpr UINT32 SHADER_SMOOTH = 0x1;
constexpr UINT32 SHADER_VERTEX_COLOURS = 0x2;
constexpr UINT32 SHADER_UNLIT = 0x4;
constexpr UINT32 SHADER_FOG = 0x8;
constexpr UINT32 SHADER_TEXTURED = 0x8000;
constexpr UINT32 EXCLUDED_MESH = DV_MESH_SEE_THROUGH;
constexpr INT32 RANDOM_RANGE = 32768;
constexpr UINT32 TRACE_LEVEL_AND_OBJECTS = 1;

// Takes the caller's line, since __LINE__ here would name this helper. Callers still leave by
// their own return afterwards.
void Assert(const char* zExpression, int iLine)
{
    srAssertFail(zExpression, __FILE__, iLine, nullptr);
}

// A random share 0..1 from the game's 15-bit generator.
float RandomShare()
{
    // A draw of 16384 gives 0.5 and the top draw 32767 gives 32767/32768, so 1.0 itself is not
    // reached.
    return float(GameRand() % RANDOM_RANGE) / float(RANDOM_RANGE);
}

bool IsGameLight(const srNode* pNode)
{
    return pNode->isKindOf(dvLight::CLASS_ID);
}

// Compares the first three letters without regard to case, so "SUN" and "sun_01" both match.
// PrelightMeshNode leaves such lights out of the baked colours.
bool NamedSun(const srNode* pNode)
{
    return strncasecmp(pNode->getName(), "Sun", 3) == 0;
}

// Looks for a colour in a fixed order: the vertex's own material, then the model's material, then
// white, which leaves the light's colour unchanged when multiplied.
srVector3T<float> MaterialColour(srMeshModel* pModel, INT32 iVertex)
{
    srMaterial* const* ppMaterials = pModel->getVertexMaterials(0);
    srMaterial* pMaterial = ppMaterials != nullptr ? ppMaterials[iVertex] : nullptr;
    if (pMaterial == nullptr)
        pMaterial = pModel->getMaterial();
    if (pMaterial == nullptr)
        return {1.0f, 1.0f, 1.0f};
    const srVector4T<float>& c = pMaterial->getDiffuse();
    return {c.x, c.y, c.z};
}

// The vertex positions and normals pre-lighting reads: the current frame's
// when the model is animated, in world space.
struct LitVertices
{
    std::vector<srVertLoc> positions;
    std::vector<srVertLoc> normals;
};

// None makes PrelightMeshNode skip to the next mesh, while OutOfMemory makes it give up on the
// node and return false.
enum class Gathered
{
    None,
    Ready,
    OutOfMemory,
};

// Copies the vertices instead of working in place, because the move to world space below must not
// alter the model's own arrays, which other instances may share.
Gathered GatherVertices(dvMeshModel* pModel, dvModelInstance* pInstance, LitVertices& out)
{
    INT32 n = pModel->getVertexCount();
    const srVertLoc* pPositions = pModel->getVertexLoc();
    const srVertLoc* pNormals = pModel->getVertexNormals();
    if (pModel->IsAnimated())
    {
        // An animated model is lit in the pose its instance shows now: positions are blended
        // between frames, normals come from the frame itself.
        pPositions = pModel->GetLerpFrame(pInstance->GetFrame(), true, pInstance->GetBlendFactor());
        pNormals = pModel->GetFrameNormals(pInstance->GetFrame(), true);
    }
    if (n <= 0 || pPositions == nullptr || pNormals == nullptr)
        return Gathered::None;
    try
    {
        out.positions.assign(pPositions, pPositions + n);
        out.normals.assign(pNormals, pNormals + n);
    }
    catch (const std::bad_alloc&)
    {
        return Gathered::OutOfMemory;
    }
    srMatrix3T<double> rotation = pInstance->getWorldSpaceRotation();
    srVector3T<double> at = pInstance->getWorldSpaceLocation();
    bool fMoved = !(at.x == 0 && at.y == 0 && at.z == 0);
    // With no rotation and no offset the copies are already in world space, and the loop over the
    // vertices is saved.
    if (!rotation.isIdentity() || fMoved)
    {
        for (INT32 i = 0; i < n; ++i)
        {
            // A position is rotated and then shifted; a normal is a direction and takes the
            // rotation alone.
            out.positions[i] = srVertLoc(rotation * srVector3T<double>(out.positions[i]) + at);
            out.normals[i] = srVertLoc(rotation * srVector3T<double>(out.normals[i]));
        }
    }
    return Gathered::Ready;
}

// Adds one light's share to the vertex colour accumulators; true when the
// light's cube reaches the model's box.
bool LightModel(srLight* pLight, dvMeshModel* pModel, const LitVertices& vertices,
                const srVector3T<float>& boxMin, const srVector3T<float>& boxMax)
{
    double dRadius = LightRadius(pLight);
    srVector3T<double> light = pLight->getWorldSpaceLocation();
    // Rejects on any axis where the cube around the light misses the box. A light at x = 0 with
    // radius 10 is dropped for a box whose least x is 12, without touching a vertex.
    for (int i = 0; i < 3; ++i)
        if (light[i] + dRadius < boxMin[i] || light[i] - dRadius > boxMax[i])
            return false;
    srVector3T<float>* pDIG = pModel->getVertexDIG();
    if (pDIG == nullptr)
        return false;
    const srVector3T<float>& diffuse = pLight->getDiffuseColor();
    float flIntensity = pLight->getIntensity();
    for (size_t v = 0; v < vertices.positions.size(); ++v)
    {
        srVector3T<double> d = srVector3T<double>(vertices.positions[v]) - light;
        double t = d.length();
        if (t > dRadius)
            continue;
        // A vertex exactly at the light has no direction. The zero vector is kept, its dot product
        // is 0, and the test below skips the vertex instead of dividing by zero.
        srVector3T<double> n = t != 0.0 ? d * (1.0 / t) : d;
        double c = n.dot(srVector3T<double>(vertices.normals[v]));
        // The direction runs from the light to the vertex, so a surface facing the light has a
        // negative dot product. Written as a negation, the test also skips a NaN.
        if (!(c < 0.0))
            continue;
        srVector3T<float> material = MaterialColour(pModel, INT32(v));
        // Falls off linearly with distance and with the angle: radius 100, distance 25, c = -0.8
        // and intensity 1 give 0.75 * 0.8 = 0.6, which then scales material times light colour.
        double dShare = (1.0 - t / dRadius) * -c * flIntensity;
        for (int i = 0; i < 3; ++i)
            pDIG[v][i] += float(material[i] * diffuse[i] * dShare);
    }
    // Reached even if no vertex faced the light, so the result speaks of reach and not of colour
    // added.
    return true;
}

// Visits children before their parent and also follows the siblings of the node passed in, so
// starting at a node covers its later siblings too. The next sibling is read after the visit, so a
// visit must not unlink or free the node.
template <class Visit> void WalkInstances(srNode* pNode, Visit visit)
{
    for (; pNode != nullptr; pNode = pNode->getNextSibling())
    {
        WalkInstances(pNode->getFirstChild(), visit);
        if (pNode->isKindOf(dvModelInstance::CLASS_ID))
            visit(static_cast<dvModelInstance*>(pNode));
    }
}

void PrelightInstance(dvModelInstance* pInstance, srNode* pLightRoot)
{
    if (pInstance->isFlagSet(NODE_FLAG_PRELIT))
        return;
    // LightModel adds to colours already there, so a second pass would brighten the mesh again.
    // The flag marks the instance as done for later walks.
    pInstance->setFlag(NODE_FLAG_PRELIT);
    SetChainMember(pInstance, 1);
    // The lights are the children of the light root. Without a root the list is empty and the
    // meshes get no light, though the instance still counts as pre-lit.
    PrelightMeshNode(pInstance, pLightRoot ? pLightRoot->getFirstChild() : nullptr, true);
}

// A model has either a shader word per polygon or a single word for the whole model. When the
// polygon array exists it alone is changed, and the model's own word is left as it was.
template <class Change> void ChangeShaders(srMeshModel* pModel, Change change)
{
    if (UINT32* pShaders = pModel->getPolyShaders())
    {
        for (INT32 i = 0; i < pModel->getPolygonCount(); ++i)
            pShaders[i] = change(pShaders[i]);
    }
    else
        pModel->setShader(change(pModel->getShader()));
}

// Excluded meshes are still passed to the change with a flag, because the callers treat them
// differently: SetSkyShading skips them, SetSkyFogFlag clears their fog and PrepareSkyMeshes makes
// no distinction.
template <class Change> void ChangeWorldShaders(World* pWorld, Change change)
{
    if (pWorld == nullptr)
        return;
    WalkInstances(WorldScene(pWorld),
                  [&](dvModelInstance* pInstance)
                  {
                      for (dvMeshModel* pModel = pInstance->GetMeshModel(); pModel != nullptr;
                           pModel = pModel->GetNext())
                          change(pModel, (pModel->GetMeshFlags() & EXCLUDED_MESH) != 0);
                  });
}

// The world must not be null; the callers test it first. The visitor is a plain function pointer,
// so its lambda can capture nothing and gets its data through iValue.
void LevelMeshModels(World* pWorld, void (*pfnVisit)(dvMeshModel*, INT32), INT32 iValue)
{
    auto visitNode = [&](srNode* pNode)
    {
        if (pNode == nullptr || !pNode->isKindOf(dvModelInstance::CLASS_ID))
            return;
        for (dvMeshModel* pModel = static_cast<dvModelInstance*>(pNode)->GetMeshModel();
             pModel != nullptr; pModel = pModel->GetNext())
            pfnVisit(pModel, iValue);
    };
    // Without an octree the level is one mesh node; with one, its meshes are the nodes in
    // psrMeshes.
    if (pWorld->pOctree == nullptr)
        visitNode(pWorld->pLevelMeshNode);
    else
        for (srNode* pNode : pWorld->psrMeshes)
            visitNode(pNode);
}

// Bits 0, 1 and 2 of the corner number pick the maximum on x, y and z. Corner 5 is therefore (max
// x, min y, max z), and 0 to 7 cover the box.
srVector3T<float> Corner(const float* pMin, const float* pMax, int iCorner)
{
    return {(iCorner & 1) ? pMax[0] : pMin[0], (iCorner & 2) ? pMax[1] : pMin[1],
            (iCorner & 4) ? pMax[2] : pMin[2]};
}

// The box centre, then the corner (max, max, max), then the other seven.
std::vector<srVector3T<float>> BoxTestPoints(const float* pMin, const float* pMax)
{
    std::vector<srVector3T<float>> points;
    points.push_back({(pMin[0] + pMax[0]) / 2, (pMin[1] + pMax[1]) / 2, (pMin[2] + pMax[2]) / 2});
    for (int iCorner = 7; iCorner >= 0; --iCorner)
        points.push_back(Corner(pMin, pMax, iCorner));
    return points;
}

bool LineClear(const float* pEye, const srVector3T<float>& point)
{
    // Passes the address of x as an array of three floats, which needs x, y and z to lie next to
    // each other in the vector.
    return GetWorldServices().IsLineClear(pEye, &point.x, true);
}
} // namespace

void SetSceneColourWhite(srScene* pScene)
{
    if (pScene == nullptr)
        return Assert("psrScene", __LINE__);
    pScene->setColor(1.0f, 1.0f, 1.0f);
}

void UpdateWorldMonsters(World* pWorld)
{
    if (pWorld == nullptr)
        return Assert("pWorld", __LINE__);
    // Starts at the origin, so the monsters get defined numbers even if no camera position is
    // written.
    float camera[3] = {0, 0, 0};
    GetWorldCameraPosition(pWorld, camera);
    ObjectServices& objects = GetObjectServices();
    objects.PrepareMonsterFrame();
    // An index with the size read afresh stays usable if an update adds or removes list entries;
    // an iterator could be left dangling.
    for (size_t i = 0; i < pWorld->plsMonsters.size(); ++i)
        objects.UpdateWorldMonster(pWorld->plsMonsters[i], pWorld, camera);
}

void UpdateWorldItemList(World* pWorld)
{
    if (pWorld == nullptr)
        return Assert("pWorld", __LINE__);
    ObjectServices& objects = GetObjectServices();
    for (size_t i = 0; i < pWorld->plsItems.size(); ++i)
    {
        // The pointer is read once before the item is taken out, so the removal, the update and
        // the return all concern the same item even if the list shifts meanwhile.
        ItemRep* pRep = pWorld->plsItems[i];
        objects.ItemRemoveFromWorld(pRep);
        objects.UpdateWorldItem(pRep);
        objects.ItemAddToWorld(pRep);
    }
}

void UpdateLightsToUpdate(World* pWorld)
{
    if (pWorld == nullptr)
        return;
    // The list holds general lights, and the class test has to come before the cast, since only a
    // dvLight can be handed to the animation.
    for (size_t i = 0; i < pWorld->plsLightsToUpdate.size(); ++i)
        if (pWorld->plsLightsToUpdate[i]->isKindOf(dvLight::CLASS_ID))
            UpdateLightAnimation(static_cast<dvLight*>(pWorld->plsLightsToUpdate[i]));
}

// Makes the light and sets its flags but enters it in no World list; CreateWorldLight does that.
// The result is null when construction fails.
srLight* CreateLightNode(srNode* pParent, const char* zName)
{
    dvLight* pLight = ConstructGameLight(pParent);
    if (pLight == nullptr)
        return nullptr;
    pLight->setName(zName);
    pLight->setIlluminationValue(LIGHT_ILLUMINATION_VALUE);
    pLight->setLightFlags(SR_LIGHT_ATTENUATED | SR_LIGHT_DIFFUSE);
    return pLight;
}

srLight* CreateWorldLight(World* pWorld, const char* zName)
{
    if (zName == nullptr)
    {
        Assert("name", __LINE__);
        return nullptr;
    }
    srLight* pLight = CreateLightNode(WorldScene(pWorld), zName);
    if (pLight == nullptr)
    {
        Assert("pLight", __LINE__);
        return nullptr;
    }
    // Without a world the light is still returned but is listed nowhere, so RemoveAllWorldLights
    // will not find it.
    if (pWorld != nullptr)
        pWorld->lights.push_back(pLight);
    return pLight;
}

srLight* CreatePointLight(World* pWorld, const char* zName)
{
    if (zName == nullptr)
    {
        Assert("name", __LINE__);
        return nullptr;
    }
    // Stricter than CreateWorldLight, which accepts a null world: a point light has to belong to
    // one.
    if (pWorld == nullptr)
    {
        Assert("pWorld", __LINE__);
        return nullptr;
    }
    srLight* pLight = CreateWorldLight(pWorld, zName);
    if (pLight != nullptr)
        SetLightRange(pLight, POINT_LIGHT_RANGE);
    return pLight;
}

void SetLightRange(srLight* pLight, float flRange)
{
    if (pLight == nullptr)
        return;
    pLight->setCutOff(LIGHT_OUTER_DISTANCE);
    pLight->setLinearAttenuation(flRange, LIGHT_RANGE_FRACTION);
}

// Solves 1 / (1 + k * r) = 1/511 for the distance r, where k is the linear attenuation, giving r =
// 510 / k. With k = 0.51 the radius is 1000. A k of zero gives an infinite radius, and LightModel
// then applies no falloff by distance.
double LightRadius(const srLight* pLight)
{
    return PRELIGHT_NUMERATOR / (double(pLight->getLinearAttenuation()) * PRELIGHT_FRACTION);
}

void RemoveWorldLight(World* pWorld, srLight* pLight)
{
    if (pWorld == nullptr)
        return Assert("pWorld", __LINE__);
    if (pLight == nullptr)
        return Assert("pLight", __LINE__);
    // The World's pointers to the light go first, because the node may be destroyed when it is
    // released below. Do not use pLight after that step.
    std::erase(pWorld->lights, pLight);
    std::erase(pWorld->plsLightsToUpdate, pLight);
    if (pWorld->pCameraLight == pLight)
        pWorld->pCameraLight = nullptr;
    // The world's reference is the scene's hold on the node: taking the light
    // out of the scene gives it back, so that the scene does not release it
    // a second time (the environment may hold the light, a sun, longer).
    if (pLight->getParent() != nullptr)
        pLight->setParent(nullptr, 0);
    else
        pLight->release();
}

void RemoveAllWorldLights(World* pWorld)
{
    if (pWorld == nullptr)
        return Assert("pWorld", __LINE__);
    // RemoveWorldLight erases the pointer it is given, so the list shrinks each turn and the loop
    // ends. This needs non-null entries, since a null is refused before the erase;
    // CreateWorldLight adds none.
    while (!pWorld->lights.empty())
        RemoveWorldLight(pWorld, pWorld->lights.back());
}

void SetObjectDrawDistance(World* pWorld, float flDistance)
{
    if (pWorld == nullptr)
        return Assert("pWorld", __LINE__);
    // Zero leaves the current distance in force and the visibility untouched.
    if (flDistance == 0.0f)
        return;
    pWorld->flObjectDrawDistance = flDistance;
    InvalidateVisibility();
}

float GetObjectDrawDistance(World* pWorld)
{
    if (pWorld == nullptr)
    {
        Assert("pWorld", __LINE__);
        return 0.0f;
    }
    return pWorld->flObjectDrawDistance;
}

void SetViewDistance(World* pWorld, float flFar)
{
    if (pWorld == nullptr)
        return Assert("pWorld", __LINE__);
    // The negated comparison turns away a NaN along with distances that are too small. Nothing is
    // changed either when the world has no camera yet.
    if (!(flFar > LEAST_FAR_CLIP) || pWorld->psrCamera == nullptr)
        return;
    pWorld->psrCamera->setClipRange(VIEW_NEAR_CLIP, flFar);
    // Fog and visibility are refreshed after the camera has its new range, and not at all when the
    // range was refused.
    UpdateFogRanges();
    InvalidateVisibility();
}

float GetFarClipDistance(World* pWorld)
{
    srCamera* pCamera = WorldCamera(pWorld);
    return pCamera != nullptr ? float(pCamera->getFarClip()) : 0.0f;
}

// Ignores its World argument and appends to the list of the current level; with no level loaded it
// does nothing. Duplicates are not checked, so a monster added twice is updated twice in a frame.
void AddMonsterToWorld(World*, Monster* pMonster)
{
    if (World* pLevel = GetWorld())
        pLevel->plsMonsters.push_back(pMonster);
}

// Erases every entry equal to the pointer, so one call undoes repeated adds, and an absent monster
// is no error.
void RemoveMonsterFromWorld(World*, Monster* pMonster)
{
    if (World* pLevel = GetWorld())
        std::erase(pLevel->plsMonsters, pMonster);
}

void AddItemToWorld(World*, ItemRep* pRep)
{
    if (World* pLevel = GetWorld())
        pLevel->plsItems.push_back(pRep);
}

void RemoveItemFromWorld(World*, ItemRep* pRep)
{
    if (World* pLevel = GetWorld())
        std::erase(pLevel->plsItems, pRep);
}

INT32 GetPropCount(World*)
{
    World* pLevel = GetWorld();
    return pLevel != nullptr ? INT32(pLevel->plsProps.size()) : 0;
}

void* GetProp(World*, INT32 iIndex)
{
    World* pLevel = GetWorld();
    // The negative test has to precede the cast: -1 as a size_t would become a huge number.
    if (pLevel == nullptr || iIndex < 0 || size_t(iIndex) >= pLevel->plsProps.size())
        return nullptr;
    return pLevel->plsProps[size_t(iIndex)];
}

void SetIlluminationGroups(srNode* pNode)
{
    if (pNode == nullptr)
        return;
    for (srNode* pChild = pNode->getFirstChild(); pChild != nullptr;
         pChild = pChild->getNextSibling())
        if (pChild->vGetClassID() == srLight::CLASS_ID)
            static_cast<srLight*>(pChild)->setGroupMask(LEVEL_LIGHT_GROUP);
    // The camera light gets its own group mask whatever children the node has, but not when pNode
    // is null, because of the early return.
    if (World* pLevel = GetWorld())
        if (pLevel->pCameraLight != nullptr)
            pLevel->pCameraLight->setGroupMask(2);
}

void PrelightNodeTree(srNode* pNode, srNode* pLightRoot)
{
    WalkInstances(pNode,
                  [&](dvModelInstance* pInstance) { PrelightInstance(pInstance, pLightRoot); });
}

// Handles the one node without its children or siblings, under the same done-once flag as
// PrelightNodeTree. The result is true even for a null or unsuitable node.
bool PrelightNode(srNode* pNode, srNode* pLightRoot)
{
    if (pNode != nullptr && pNode->isKindOf(dvModelInstance::CLASS_ID))
        PrelightInstance(static_cast<dvModelInstance*>(pNode), pLightRoot);
    return true;
}

// pFirstLight is the head of a sibling chain. This function does not look at the pre-lit flag, so
// calling it again directly adds the light again. False means memory ran out; meshes finished
// before that keep their new colours.
bool PrelightMeshNode(srNode* pNode, srNode* pFirstLight, bool fAllLights)
{
    if (pNode == nullptr || !pNode->isKindOf(dvModelInstance::CLASS_ID))
        return true;
    auto* pInstance = static_cast<dvModelInstance*>(pNode);
    srVector3T<double> at = pInstance->getWorldSpaceLocation();
    for (dvMeshModel* pModel = pInstance->GetMeshModel(); pModel != nullptr;
         pModel = pModel->GetNext())
    {
        LitVertices vertices;
        Gathered gathered = GatherVertices(pModel, pInstance, vertices);
        if (gathered == Gathered::OutOfMemory)
            return false;
        if (gathered == Gathered::None)
            continue;
        srVector3T<float> boxMin{0, 0, 0}, boxMax{0, 0, 0};
        pModel->getBoundingBox(boxMin, boxMax);
        boxMin += srVector3T<float>(at);
        boxMax += srVector3T<float>(at);
        bool fTouched = false;
        for (srNode* pLight = pFirstLight; pLight != nullptr; pLight = pLight->getNextSibling())
        {
            if (IsGameLight(pLight) && !NamedSun(pLight))
                fTouched |=
                    LightModel(static_cast<srLight*>(pLight), pModel, vertices, boxMin, boxMax);
            // Outside the class test on purpose of the flow: with fAllLights false just the first
            // node is considered, even when it is a sun or no light at all.
            if (!fAllLights)
                break;
        }
        // A mesh that no light reached keeps its flags and is not reported as changed.
        if (fTouched)
        {
            pModel->SetMeshFlags(DV_MESH_PRELIT);
            pModel->setChanged(SR_MODEL_COLORS_CHANGED);
        }
    }
    return true;
}

void SetSkyShading(World* pWorld, bool fOn)
{
    ChangeWorldShaders(pWorld,
                       [fOn](srMeshModel* pModel, bool fExcluded)
                       {
                           if (fExcluded)
                               return;
                           ChangeShaders(pModel,
                                         [fOn](UINT32 uiWord)
                                         {
                                             // Smooth shading and vertex colours are switched on
                                             // in both cases; fOn decides the unlit bit alone. A
                                             // word of 0x8004 becomes 0x8003 when on and 0x8007
                                             // when off.
                                             uiWord |= SHADER_SMOOTH | SHADER_VERTEX_COLOURS;
                                             return fOn ? uiWord & ~SHADER_UNLIT
                                                        : uiWord | SHADER_UNLIT;
                                         });
                       });
}

void SetSkyFogFlag(World* pWorld, bool fOn)
{
    ChangeWorldShaders(pWorld,
                       [fOn](srMeshModel* pModel, bool fExcluded)
                       {
                           // Excluded meshes are not skipped here: their fog bit is cleared even
                           // when fog is being turned on.
                           bool fFog = fOn && !fExcluded;
                           ChangeShaders(
                               pModel, [fFog](UINT32 uiWord)
                               { return fFog ? uiWord | SHADER_FOG : uiWord & ~SHADER_FOG; });
                       });
}

void PrepareSkyMeshes(World* pWorld)
{
    ChangeWorldShaders(pWorld,
                       [](srMeshModel* pModel, bool)
                       {
                           // Set before the colour test, so meshes without vertex colours get the
                           // cull flags as well.
                           pModel->setCullFlags(SR_CULL_NO_SPHERE | SR_CULL_NO_BOX);
                           srVector3T<float>* pColours = pModel->getVertexColors(0);
                           if (pColours == nullptr)
                               return;
                           for (INT32 v = 0; v < pModel->getVertexCount(); ++v)
                               pColours[v] = srVector3T<float>(1.0f, 1.0f, 1.0f);
                           pModel->setChanged(SR_MODEL_COLORS_CHANGED);
                       });
}

// Follows first children straight down and leaves out siblings at each level, so it marks one
// chain and not the whole subtree.
void SetChainMember(srNode* pNode, INT32 iValue)
{
    for (; pNode != nullptr; pNode = pNode->getFirstChild())
        pNode->setIlluminationValue(iValue);
}

void SetLevelMeshFrame(World* pWorld, INT32 iValue)
{
    if (pWorld == nullptr)
        return;
    LevelMeshModels(
        pWorld,
        [](dvMeshModel* pModel, INT32 iFrame)
        {
            // The value picks the colour set. Any set but 0 counts as pre-lit, so going back to 0
            // has to clear the flag again.
            pModel->SetActiveColourSet(iFrame);
            if (iFrame != 0)
                pModel->SetMeshFlags(DV_MESH_PRELIT);
            else
                pModel->ClearMeshFlags(DV_MESH_PRELIT);
        },
        iValue);
}

void ClearLevelShaderBits(World* pWorld, UINT32 uiBits)
{
    if (pWorld == nullptr)
        return;
    LevelMeshModels(
        pWorld,
        [](dvMeshModel* pModel, INT32 iBits)
        {
            // The mask travels through the visitor's INT32 and back to UINT32, which keeps all 32
            // bits, the top one included.
            ChangeShaders(pModel, [iBits](UINT32 uiWord) { return uiWord & ~UINT32(iBits); });
            pModel->setChanged(SR_MODEL_NOTIFY);
        },
        static_cast<INT32>(uiBits));
}

namespace
{
// The names the automap's filter leaves out, for the visit below.
const std::vector<std::string>* s_pAutomapFilterNames = nullptr;
} // namespace

void SetLevelAutomapFilter(World* pWorld, const std::vector<std::string>& textures)
{
    if (pWorld == nullptr)
        return;
    // The visitor cannot capture, so the list reaches it through this file-wide pointer. It refers
    // to the caller's vector and is valid just for the walk, so two walks must not overlap.
    s_pAutomapFilterNames = &textures;
    LevelMeshModels(
        pWorld,
        [](dvMeshModel* pModel, INT32) { pModel->SetAutomapFilter(*s_pAutomapFilterNames); }, 0);
    s_pAutomapFilterNames = nullptr;
}

void ClearLevelAutomapFilter(World* pWorld)
{
    if (pWorld != nullptr)
        LevelMeshModels(
            pWorld, [](dvMeshModel* pModel, INT32) { pModel->ClearAutomapFilter(); }, 0);
}

// True at the first of nine points, centre first, that is both in the camera's view and clear from
// the eye. The line test is made just for points in view.
bool TraceSegmentMidpoint(const float* pEye, const float* pMin, const float* pMax)
{
    ObjectServices& objects = GetObjectServices();
    for (const srVector3T<float>& point : BoxTestPoints(pMin, pMax))
        if (objects.IsPointInCameraView(&point.x) && LineClear(pEye, point))
            return true;
    return false;
}

// Uses the same nine points as TraceSegmentMidpoint but has no camera test, so a box behind the
// viewer can pass. A trace result of 0 counts as a free line.
bool IsBoxInLineOfSight(const float* pEye, const float* pMin, const float* pMax)
{
    for (srVector3T<float> point : BoxTestPoints(pMin, pMax))
        if (GetWorldServices().TraceSegment(pEye, &point.x, TRACE_LEVEL_AND_OBJECTS) == 0)
            return true;
    return false;
}

// pA and pB may be any two opposite corners in any order; the minimum and maximum are sorted out
// per axis first.
bool IsBoxLineClear(const float* pEye, const float* pA, const float* pB)
{
    float boxMin[3], boxMax[3];
    for (int i = 0; i < 3; ++i)
    {
        boxMin[i] = std::fmin(pA[i], pB[i]);
        boxMax[i] = std::fmax(pA[i], pB[i]);
    }
    srVector3T<float> a{pA[0], pA[1], pA[2]}, b{pB[0], pB[1], pB[2]};
    // The middle is tried first, then the two given corners. The loop below leaves those two out,
    // so (0,0,0) and (1,1,1) give 3 + 6 = 9 points with none tested twice.
    std::vector<srVector3T<float>> points{(a + b) * 0.5f, b, a};
    for (int iCorner = 0; iCorner < 8; ++iCorner)
    {
        srVector3T<float> corner = Corner(boxMin, boxMax, iCorner);
        if (!(corner == a) && !(corner == b))
            points.push_back(corner);
    }
    for (const srVector3T<float>& point : points)
        if (LineClear(pEye, point))
            return true;
    return false;
}

// Grows the first box in place until it holds both. fmin and fmax return the other operand when
// one is NaN, so a NaN bound does not spread.
void ExpandBox(float* pMin, float* pMax, const float* pOtherMin, const float* pOtherMax)
{
    for (int i = 0; i < 3; ++i)
    {
        pMin[i] = std::fmin(pMin[i], pOtherMin[i]);
        pMax[i] = std::fmax(pMax[i], pOtherMax[i]);
    }
}

void UpdateWorldProps(World* pWorld)
{
    if (pWorld == nullptr)
        return Assert("pWorld && pWorld->plsProps", __LINE__);
    LevelServices& level = GetLevelServices();
    for (size_t i = 0; i < pWorld->plsProps.size(); ++i)
        level.StepProp(pWorld->plsProps[i], pWorld);
}

INT32 WorldQueryA(World*)
{
    return GetLevelServices().PickedPropIndex();
}

INT32 WorldQueryB(World*)
{
    return GetLevelServices().UsePickedProp();
}

void OctreeDebugQuery()
{
    World* pLevel = GetWorld();
    if (pLevel != nullptr && pLevel->pOctree != nullptr)
        GetWorldServices().OctreeDebugQuery(pLevel->pOctree);
}

// Gives each mesh model one random colour, which makes the division of the level visible. It
// overwrites the pre-lit DIG colours and drops the texture bit without saving either. Nodes
// outside psrMeshes, such as a lone level mesh node, are not touched.
void ShowSubMeshColours(World* pWorld)
{
    if (pWorld == nullptr)
        return;
    for (srNode* pNode : pWorld->psrMeshes)
    {
        if (pNode == nullptr || !pNode->isKindOf(dvModelInstance::CLASS_ID))
            continue;
        for (dvMeshModel* pModel = static_cast<dvModelInstance*>(pNode)->GetMeshModel();
             pModel != nullptr; pModel = pModel->GetNext())
        {
            ChangeShaders(pModel, [](UINT32 uiWord) { return uiWord & ~SHADER_TEXTURED; });
            srVector3T<float> colour{RandomShare(), RandomShare(), RandomShare()};
            if (srVector3T<float>* pDIG = pModel->getVertexDIG())
                for (INT32 v = 0; v < pModel->getVertexCount(); ++v)
                    pDIG[v] = colour;
            pModel->setChanged(SR_MODEL_NOTIFY | SR_MODEL_GEOMETRY_CHANGED |
                               SR_MODEL_COLORS_CHANGED);
        }
    }
}

dvModelInstance* DV_CreateInstanceFromInstance(dvModelInstance* pSource)
{
    if (pSource == nullptr)
    {
        Assert("pstModelInstance", __LINE__);
        return nullptr;
    }
    // Built with a null parent, so the new node belongs to no scene until the caller places it.
    dvModelInstance* pNode = ConstructModelInstance(nullptr);
    if (pNode == nullptr)
    {
        Assert("pstHeadInstance", __LINE__);
        return nullptr;
    }
    CopyModelInstance(pNode, pSource);
    // Name and model are set after the copy, so they hold whatever the copy wrote. The model comes
    // from the source as it is and is not duplicated, so a change to its meshes shows in both
    // instances.
    pNode->setName("DV_CreateInstance");
    pNode->setModel(pSource->getModel());
    return pNode;
}

// The block must come from srHeap, since it goes back to that heap and not to the C runtime's.
void SrHeapFree(void* pBlock)
{
    srHeap::free(pBlock);
}
