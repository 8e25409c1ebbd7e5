/*
 * Gives callers of the ObjectServices interface one concrete object through which they reach item
 * models, monsters, missiles, spell tables, camera shakes and path walkers. Each method overrides
 * a virtual of that interface, so a caller can work with the base type alone. The class declares
 * no data members, so what links one call to the next travels in the pointers passed around
 * (PathAI, ItemRep, Monster, World) or is kept outside the object. Those pointers are raw, and
 * creating and releasing are separate calls, so pairing them is left to the caller.
 */
#pragma once
// The animated world objects' side of the interface the game state, the
// rendering layer and the world call: the whole interface, so that a method
// left out does not compile.

#include "services/ObjectServices.h"

// The override on each method turns a signature that drifts from the interface into a compile
// error here, instead of a new overload that nobody calls. A changed parameter therefore has to be
// changed in both headers together.
class ObjectServicesImpl final : public ObjectServices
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
    // Seconds and strength are neighbouring floats, so swapped arguments compile without a word.
    void StartCameraShake(float flSeconds, float flStrength, ShakeEndCallback pOnEnd) override;

    // ---- path AI
    PathAI* PathAICreate(INT32 iObjectId) override;
    // PathAI.cpp has a free function of this name too. Inside a member of this class the plain
    // name finds the member first, so a body that means the free function has to write
    // ::PathAIAddPoint, or it calls itself. The same goes for the other names the two share.
    void PathAIAddPoint(PathAI* pPathAI, const Vector3& point) override;
    // The free function empties the points and rotations. The walk itself restarts when
    // PathAIAddPoint next puts a point into the empty list.
    void PathAIClearPoints(PathAI* pPathAI) override;
    // In PathAI.cpp this hands out points in order and ignores time, but it counts with the same
    // iSegment that a distance walk uses, so mixing the two on one path disturbs both.
    bool PathAINextPoint(PathAI* pPathAI, Vector3* pPoint) override;
    bool PathAIAtEnd(PathAI* pPathAI) override;
    void PathAISetDistanceMode(PathAI* pPathAI, bool fOn) override;
    void PathAISetLooping(PathAI* pPathAI, bool fOn) override;
    // Timed steps measure from the last update, so restarting the clock keeps a path that stood
    // idle from jumping by the idle time.
    void PathAIRestartClock(PathAI* pPathAI) override;
    bool CameraPathStep(PathAI* pPath, srNode* pNode) override;
    // A duplicate is a record of its own and needs its own FreePathAI.
    PathAI* PathAIDuplicate(PathAI* pPath) override;
    void FreePathAI(PathAI* pPath) override;
    INT32 PathAIPointCount(PathAI* pPath) override;
    // The value is whole here, while the free PathAISetPosition takes a float. In distance mode
    // that float is a share of the path's length, so 0 means the start and 1 already means the
    // end, not the second point.
    void PathAISetPosition(PathAI* pPath, INT32 iPoint) override;
    void PathAIApplyToNode(PathAI* pPath, srNode* pNode) override;
    // Success alone does not promise a path: the free PathAIRead returns true and stores null for
    // a record with no points.
    bool PathAIRead(PathAI** ppPath, FileHandle hFile) override;
    void PathAISetPointSnapping(PathAI* pPath, bool fOn) override;
    // The free functions count speed in points per second, not in world units.
    void PathAISetSpeed(PathAI* pPath, float flSpeed) override;
    // The free function of this name switches distance mode on as well, which changes how a
    // position is read.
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
    // LoadItemRep hands the model out through a double pointer, but this takes it by value, so the
    // caller's variable cannot be cleared from here and has to be reset by the caller.
    void DestroyItemRep(ItemRep* pRep) override;
    // Item positions travel as bare float pointers, where most monster calls use Vector3. The type
    // carries no element count, so the compiler cannot notice an array that is too short.
    void ItemSetPosition(ItemRep* pRep, const float* pPosition) override;
    void ItemGetPosition(ItemRep* pRep, float* pPosition) override;
    // Whole degrees only: a float argument such as 22.5 converts to 22.
    void ItemRepSetRotation(ItemRep* pRep, INT32 iDegrees) override;
    void ItemAddToWorld(ItemRep* pRep) override;
    void ItemRemoveFromWorld(ItemRep* pRep) override;
    // One switch applies to the whole mask, so setting some bits and clearing others takes two
    // calls.
    void ItemSetRepFlags(ItemRep* pRep, UINT32 uiMask, bool fOn) override;
    UINT32 ItemGetRepFlags(ItemRep* pRep) override;
    void ItemSetHighlight(ItemRep* pRep, bool fOn) override;
    bool ItemIsUnderMouse(ItemRep* pRep) override;
    float ItemDistanceFromCamera(ItemRep* pRep) override;
    bool ItemGetBounds(ItemRep* pRep, float* pMin, float* pMax) override;
    void ItemGetTopPosition(ItemRep* pRep, float* pPosition) override;
    // The node comes back untyped, so the caller must cast it, and the compiler cannot check that
    // cast.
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

    // ---- the information dialogs
    const UINT8* SpellTableRecordImage(UINT32 uiSpell) override;
    // ---- monster object services, scripts and steering
    void Monster3DRemoveFromWorld(Monster* pMonster) override;
    void Monster3DSetPosition(Monster* pMonster, const Vector3& position) override;
    bool Monster3DGetPosition(Monster* pMonster, Vector3* pPosition) override;
    void Monster3DSetCycle(Monster* pMonster, INT32 iCycle, INT32 iFrame) override;
    void Monster3DQueueCycle(Monster* pMonster, INT32 iCycle) override;
    void Monster3DQueueBehaviour(Monster* pMonster, INT32 iBehaviour) override;
    bool Monster3DIsCyclePlaying(Monster* pMonster, INT32 iCycle) override;
    bool Monster3DIsDying(Monster* pMonster) override;
    bool Monster3DHasQueuedCycle(Monster* pMonster) override;
    bool Monster3DIsShrinking(Monster* pMonster) override;
    INT32 Monster3DCurrentCycle(Monster* pMonster) override;
    bool Monster3DCycleHalfPlayed(Monster* pMonster) override;
    bool Monster3DStillTurning(Monster* pMonster) override;
    void Monster3DGetInfo(Monster* pMonster, bool fAtOnce) override;
    void Monster3DFaceMonster(Monster* pMonster, Monster* pOther, bool fAtOnce) override;
    void Monster3DFacePoint(Monster* pMonster, const Vector3& point, bool fAtOnce) override;
    // No monster is named, so the mode cannot be chosen for one monster alone.
    void Monster3DSetCombatMode(bool fFreeMovement) override;
    INT32 Monster3DGetState(Monster* pMonster, INT32 iQuery) override;
    // Query and value are both INT32, so swapped arguments compile.
    void Monster3DSetState(Monster* pMonster, INT32 iQuery, INT32 iValue) override;
    void MonsterSetAnimating(Monster* pMonster, bool fAnimating) override;
    void Monster3DSetTargetingBits(Monster* pMonster, UINT32 uiBits, bool fOn) override;
    UINT32 Monster3DGetTargetingBits(Monster* pMonster) override;
    bool MonsterSetScript(Monster* pMonster, const char* zScript) override;
    const char* MonsterScriptName(Monster* pMonster) override;
    bool MonsterIsActive(Monster* pMonster) override;
    bool MonsterIsVisible(Monster* pMonster) override;
    void MonsterScaleRange(Monster* pMonster, float* pflMin, float* pflMax) override;
    float MonsterScale(Monster* pMonster) override;
    void MonsterSetScale(Monster* pMonster, float flScale) override;
    const char* Monster3DName(Monster* pMonster) override;
    bool Monster3DHomeBound(Monster* pMonster) override;
    bool Monster3DGetHome(Monster* pMonster, Vector3* pHome) override;
    void Monster3DSetHome(Monster* pMonster, const Vector3& home) override;
    // The cycle is unsigned here and signed in the neighbouring calls. A cycle of -1 used as a
    // marker would arrive as 4294967295, so test for it before the call.
    UINT32 Monster3DCycleLength(Monster* pMonster, UINT32 uiCycle) override;
    void Monster3DGetAttachPoint(Monster* pMonster, Vector3* pPoint, Vector3* pSecond) override;
    void Monster3DSetLevelMeshNode(Monster* pMonster, srNode* pNode) override;
    void Monster3DFreezeAll() override;
    void Monster3DUnfreezeAll() override;
    void MonsterSetCycleEndCallback(Monster* pMonster, INT32 iCycle,
                                    MonsterCycleCallback pCallback) override;
    Monster* Monster3DCreateFromFile(World* pWorld, const char* zFolder,
                                     const char* zModel) override;
    void Monster3DSetAlwaysActive(Monster* pMonster) override;
    bool Monster3DGetBounds(Monster* pMonster, Vector3* pMin, Vector3* pMax) override;
    // The request is taken by non-const reference, so a step can change the caller's copy. Pass
    // the same object from step to step, not a temporary.
    void PathParamsStep(PathRequest& request, bool fLeaderRoute) override;
    UINT8 PathParamsWayPointStep(PathRequest& request, bool fLeaderRoute) override;
    bool ReadPathParams() override;
    UINT32 Monster3DFleeParty(Monster* pMonster) override;
    // Distance and range are adjacent floats, and iRangeCategory sits between aim and another
    // float. A float in its place converts to an integer with at most a warning, so check the
    // order at each new call.
    UINT32 Monster3DApproachParty(Monster* pMonster, float flDistance, float flRange,
                                  const Vector3& aim, INT32 iRangeCategory, float flHeadingOffset,
                                  bool* pfBlocked) override;
    // Takes the same arguments as Monster3DApproachParty, with the other monster put in second
    // place.
    UINT32 Monster3DApproachMonster(Monster* pMonster, Monster* pOther, float flDistance,
                                    float flRange, const Vector3& aim, INT32 iRangeCategory,
                                    float flHeadingOffset, bool* pfBlocked) override;
    void Monster3DSetFrozen(Monster* pMonster, bool fFrozen) override;
    bool Monster3DArrived(Monster* pMonster) override;
    void Monster3DStartCombatMove(Monster* pMonster, bool fRestartDistance) override;
    INT32 Monster3DMoveAllowanceUsed(Monster* pMonster) override;
    void Monster3DSetMovementRate(Monster* pMonster, float flRate) override;
    void Monster3DWake(Monster* pMonster) override;
    bool MonsterStartAttackCycle(Monster* pMonster, INT32 iCycle) override;
    bool MonScriptJumpToLabel(Monster* pMonster, const char* zLabel) override;
    // ---- what combat asks of the 3D monster's sight
    bool MonsterCanSeeParty(Monster* pMonster) override;
    // Two separate answers come back through neighbouring bool pointers, clear first and no wall
    // second. Swapping them compiles and exchanges the meanings.
    void MonsterTraceToParty(Monster* pMonster, bool* pfClear, bool* pfNoWall) override;
    bool PartyCanSeeMonster(Monster* pMonster, bool fBoxMode) override;
    // The point comes after the two result pointers here, while MonsterTraceToMonster takes its
    // target before them.
    void MonsterTraceFromPoint(Monster* pMonster, bool* pfClear, bool* pfNoWall,
                               const Vector3* pPoint) override;
    bool MonsterCanSeeMonster(Monster* pMonster, Monster* pOther) override;
    // The two monsters have the same type, so the compiler does not catch an exchanged observer
    // and target.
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

    // ---- what combat asks of the 3D monster: distances and launch points
    float Monster3DDistanceToParty(Monster* pMonster) override;
    float Monster3DDistanceTo(Monster* pMonster, Monster* pOther) override;
    bool MonsterStartRangedAttack(Monster* pMonster, Vector3* pPoint) override;
    bool MonsterStartSpellCycle(Monster* pMonster, Vector3* pPoint) override;

    // ---- radii, bounds, movement holds, aiming and targets of the 3D monster
    float MonsterRadius(Monster* pMonster, bool fWide) override;
    void MonsterRefreshBounds(Monster* pMonster) override;
    bool Monster3DMovementHold(Monster* pMonster, UINT32 uiHold) override;
    bool Monster3DAimingHeights(Monster* pMonster, float* pflFirst, float* pflSecond) override;
    void MonsterClearTarget(Monster* pMonster) override;
    // ---- the 3D monster's part of a saved monster entry
    UINT32 Monster3DSaveScript(Monster* pMonster, UINT8* pBuffer, UINT32 uiCapacity) override;
    // The buffer belongs to the caller, and uiCapacity is its size in bytes. The pointer alone
    // does not tell that size, so pass the space really left, not the size of the whole block.
    UINT32 Monster3DSaveOrders(Monster* pMonster, UINT8* pBuffer, UINT32 uiCapacity) override;
    bool Monster3DRestoreScript(Monster* pMonster, const UINT8* pBytes, UINT32 uiSize) override;
    // The saved bytes are const, and the size comes beside them because orders and script are
    // restored by separate calls.
    bool Monster3DRestoreOrders(Monster* pMonster, const UINT8* pBytes, UINT32 uiSize) override;
    UINT32 MonsterModelMemoryTotal() override;
    // ---- appearance, signs above the monster and damage numbers
    void PrepareMonsterFrame() override;
    // The colour is a bare float pointer without a count, as the item positions are.
    void Monster3DSetHighlight(Monster* pMonster, const float* pColour) override;
    void Monster3DGetHighlight(Monster* pMonster, float* pColour) override;
    bool Monster3DIsUnderMouse(Monster* pMonster) override;
    void ShowTargetTriangleOnMonster(INT32 iSlot, Monster* pMonster, bool fShow) override;
    void MonsterShowDamageNumber(Monster* pMonster, UINT32 uiDamage) override;
    void MonsterStartEffect(Monster* pMonster, INT32 iEffect) override;
    void MonsterStopEffect(Monster* pMonster, INT32 iEffect) override;
    void MonsterRemoveSpellEffects(Monster* pMonster) override;
    // ---- the parts of an animated object
    UINT32 AnimObjMeshCount(void* pAnimObject, INT32 iKind) override;
    // Any object pointer converts to void* silently, so passing something other than an animated
    // object compiles. Use the same iKind here as in the AnimObjMeshCount call that gave the bound
    // for uiIndex.
    srNode* AnimObjMeshNode(void* pAnimObject, INT32 iKind, UINT32 uiIndex) override;
    INT32 AnimObjKind(void* pAnimObject) override;
};
