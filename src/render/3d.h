#pragma once

#include <string>
#include <vector>
// The per-frame steps over a world's object lists, the world's lights and
// the static pre-lighting of meshes by them, the view and object draw
// distances, the shader changes made to whole node trees, and small box and
// line-of-sight tests.

#include "platform/Types.h"
#include "sr/srMath.h"

struct World;
struct ItemRep;
class Monster;
class dvModelInstance;
class srLight;
class srNode;
class srScene;

// Light node values.
inline constexpr INT32 LIGHT_ILLUMINATION_VALUE = 2;
inline constexpr UINT32 LEVEL_LIGHT_GROUP = 1;
inline constexpr float LIGHT_OUTER_DISTANCE = 5000.0f;
inline constexpr float POINT_LIGHT_RANGE = 1500.0f;
// The near clip distance SetViewDistance keeps.
inline constexpr double VIEW_NEAR_CLIP = 62.5;

// Mesh flag of a model that pre-lighting has lit.
inline constexpr UINT32 DV_MESH_PRELIT = 0x8;
// Node flag of a model instance that pre-lighting has visited.
inline constexpr UINT32 NODE_FLAG_PRELIT = 5;

void SetSceneColourWhite(srScene* pScene);

void UpdateWorldMonsters(World* pWorld);
void UpdateWorldItemList(World* pWorld);
void UpdateLightsToUpdate(World* pWorld);
void UpdateWorldProps(World* pWorld);
// The picked prop's index (-1 none) and its use.
INT32 WorldQueryA(World* pWorld);
INT32 WorldQueryB(World* pWorld);
// The developer keys' query of the level octree.
void OctreeDebugQuery();
// Developer view: every level sub-mesh drawn untextured in its own colour.
void ShowSubMeshColours(World* pWorld);
// A new instance without parent, copied from the given one, showing its model.
dvModelInstance* DV_CreateInstanceFromInstance(dvModelInstance* pSource);

// The world's lights. Each light node is held by its parent; removing a
// light releases it.
srLight* CreateLightNode(srNode* pParent, const char* zName);
srLight* CreateWorldLight(World* pWorld, const char* zName);
srLight* CreatePointLight(World* pWorld, const char* zName);
void RemoveWorldLight(World* pWorld, srLight* pLight);
void RemoveAllWorldLights(World* pWorld);
void SetLightRange(srLight* pLight, float flRange);
// The light's reach: the distance at which its linear term leaves 1/511 of
// full strength.
double LightRadius(const srLight* pLight);

void SetObjectDrawDistance(World* pWorld, float flDistance);
float GetObjectDrawDistance(World* pWorld);
void SetViewDistance(World* pWorld, float flFar);
float GetFarClipDistance(World* pWorld);

// The level world's lists, whatever world is passed.
void AddMonsterToWorld(World* pWorld, Monster* pMonster);
void RemoveMonsterFromWorld(World* pWorld, Monster* pMonster);
void AddItemToWorld(World* pWorld, ItemRep* pRep);
void RemoveItemFromWorld(World* pWorld, ItemRep* pRep);
INT32 GetPropCount(World* pWorld);
void* GetProp(World* pWorld, INT32 iIndex);

void SetIlluminationGroups(srNode* pNode);
void PrelightNodeTree(srNode* pNode, srNode* pLightRoot);
bool PrelightNode(srNode* pNode, srNode* pLightRoot);
bool PrelightMeshNode(srNode* pNode, srNode* pFirstLight, bool fAllLights);
void SetSkyShading(World* pWorld, bool fOn);
void SetSkyFogFlag(World* pWorld, bool fOn);
// The sky's meshes stand about the camera: no bounding test culls them, and,
// as no lighting pass lights the sky, their vertex colours are white, so
// that the unlit sky shows its textures at full brightness.
void PrepareSkyMeshes(World* pWorld);
void SetChainMember(srNode* pNode, INT32 iValue);
void SetLevelMeshFrame(World* pWorld, INT32 iValue);
// Clears shader bits on every polygon of the level's mesh models.
void ClearLevelShaderBits(World* pWorld, UINT32 uiBits);
// Every mesh model of the level's sub-mesh nodes leaves out the polygons of
// the named textures (the automap's filters), or draws them all again.
void SetLevelAutomapFilter(World* pWorld, const std::vector<std::string>& textures);
void ClearLevelAutomapFilter(World* pWorld);

bool TraceSegmentMidpoint(const float* pEye, const float* pMin, const float* pMax);
bool IsBoxInLineOfSight(const float* pEye, const float* pMin, const float* pMax);
bool IsBoxLineClear(const float* pEye, const float* pA, const float* pB);
// Gives a block back to the library heap.
void SrHeapFree(void* pBlock);
void ExpandBox(float* pMin, float* pMax, const float* pOtherMin, const float* pOtherMax);
