#pragma once
// The animated world objects' side of the interface the game state, the
// rendering layer and the world call. What is not built yet answers as not
// built.

#include "services/NotBuiltServices.h"

class ObjectServicesImpl final : public NotBuiltObjectServices
{
  public:
    // ---- the bookkeeping of world objects: the mesh cache and object ids
    void StartObjectBookkeeping(INT32 iLimit1, INT32 iLimit2) override;
    void ShutdownObjectBookkeeping() override;
    void ResetFrameObjects() override;

    // ---- cycle objects registered by name
    bool FindCycleList(const char* zGraphicsFile) override;

    // ---- camera shakes
    bool CameraShakeOffset(float* pOffset) override;
    void UpdateCameraShakes() override;
    void StartCameraShake(float flSeconds, float flStrength, ShakeEndCallback pOnEnd) override;

    // ---- path AI
    PathAI* PathAICreate(INT32 iObjectId) override;
    void PathAIAddPoint(PathAI* pPathAI, const Vector3& point) override;
    void PathAIClearPoints(PathAI* pPathAI) override;
    bool PathAINextPoint(PathAI* pPathAI, Vector3* pPoint) override;
    bool PathAIAtEnd(PathAI* pPathAI) override;
    void PathAISetDistanceMode(PathAI* pPathAI, bool fOn) override;
    void PathAISetLooping(PathAI* pPathAI, bool fOn) override;
    void PathAIRestartClock(PathAI* pPathAI) override;
    bool CameraPathStep(PathAI* pPath, srNode* pNode) override;
    PathAI* PathAIDuplicate(PathAI* pPath) override;
    void FreePathAI(PathAI* pPath) override;
    INT32 PathAIPointCount(PathAI* pPath) override;
    void PathAISetPosition(PathAI* pPath, INT32 iPoint) override;
    void PathAIApplyToNode(PathAI* pPath, srNode* pNode) override;
    bool PathAIRead(PathAI** ppPath, FileHandle hFile) override;
    void PathAISetPointSnapping(PathAI* pPath, bool fOn) override;
    void PathAISetSpeed(PathAI* pPath, float flSpeed) override;
    void PathAISetCameraMode(PathAI* pPath) override;
    void PathAISetIndex(PathAI* pPath, INT32 iIndex) override;

    // ---- the missile and spell tables
    bool LoadMissileTables() override;
    void FreeMissileTables() override;
    bool LoadSpellTables() override;
    void FreeSpellTables() override;
    UINT32 GetSpellTableTier(UINT32 uiSpell) override;

    // ---- 3D item models
    bool LoadItemRep(const char* zName, ItemRep** ppRep) override;
    void DestroyItemRep(ItemRep* pRep) override;
    void ItemSetPosition(ItemRep* pRep, const float* pPosition) override;
    void ItemGetPosition(ItemRep* pRep, float* pPosition) override;
    void ItemRepSetRotation(ItemRep* pRep, INT32 iDegrees) override;
    void ItemAddToWorld(ItemRep* pRep) override;
    void ItemRemoveFromWorld(ItemRep* pRep) override;
    void ItemSetRepFlags(ItemRep* pRep, UINT32 uiMask, bool fOn) override;
    UINT32 ItemGetRepFlags(ItemRep* pRep) override;
    void ItemSetHighlight(ItemRep* pRep, bool fOn) override;
    bool ItemIsUnderMouse(ItemRep* pRep) override;
    float ItemDistanceFromCamera(ItemRep* pRep) override;
    bool ItemGetBounds(ItemRep* pRep, float* pMin, float* pMax) override;
    void ItemGetTopPosition(ItemRep* pRep, float* pPosition) override;
    void* ItemRepGetNode(ItemRep* pRep) override;
    void ItemStartGlow(ItemRep* pRep) override;
    bool ItemFireTrigger(ItemRep* pRep) override;
    void UpdateWorldItem(ItemRep* pRep) override;

    // ---- missiles and spell effects in the world
    void UpdateMissilesAndSpellEffects(World* pWorld) override;
    void DestroyMissilesAndSpellEffects(World* pWorld) override;
    // ---- the 3D monster object: definition files, cycles, sight, per frame
    Monster* Monster_ReadAllCycles_wrap(const char* zGraphicsFile, INT32 iMode) override;
    void Monster3DDelete(Monster* pMonster) override;
    void Monster3DAddToWorld(Monster* pMonster) override;
    bool Monster3DIsCycleSupported(Monster* pMonster, INT32 iCycle) override;
    bool MonsterCycleInterruptable(Monster* pMonster, INT32 iCycle) override;
    Navigator* Monster3DNavigator(Monster* pMonster) override;
    void MonsterStartFade(Monster* pMonster, float flSeconds) override;
    bool MonsterFadeDone(Monster* pMonster) override;
    void MonsterRunAfterFade(Monster* pMonster) override;
    void UpdateWorldMonster(Monster* pMonster, World* pWorld, const float* pCamera) override;
    void GrCycleChooseLOD(Monster* pMonster, const float* pViewer) override;
    float AngleToTargetFromParty(const Vector3& point) override;
    bool IsPointInCameraView(const float* pPoint) override;

    // ---- what combat asks of the 3D monster's sight
    bool MonsterCanSeeParty(Monster* pMonster) override;
    void MonsterTraceToParty(Monster* pMonster, bool* pfClear, bool* pfNoWall) override;
    bool PartyCanSeeMonster(Monster* pMonster, bool fBoxMode) override;
    void MonsterTraceFromPoint(Monster* pMonster, bool* pfClear, bool* pfNoWall,
                               const Vector3* pPoint) override;
    bool MonsterCanSeeMonster(Monster* pMonster, Monster* pOther) override;
    void MonsterTraceToMonster(Monster* pMonster, Monster* pOther, bool* pfClear,
                               bool* pfNoWall) override;
    bool MonsterCanSeePoint(Monster* pMonster, const Vector3& point) override;
    void MonsterEyePosition(Monster* pMonster, Vector3* pEye) override;
    float MonsterHeading(Monster* pMonster) override;
    float MonsterEyeHeight(Monster* pMonster) override;
    void MonsterFadeIn(Monster* pMonster, float flSeconds) override;
    void MonsterFadeOut(Monster* pMonster, float flSeconds) override;
    bool MonsterHidden(Monster* pMonster) override;
    float Monster3DDistanceFromCamera(Monster* pMonster) override;
    float MonsterPathLength(Monster* pMonster, const Vector3& target, float flLimit) override;
};
