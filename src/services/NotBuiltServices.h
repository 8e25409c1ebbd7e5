/*
 * Gives each of eleven service interfaces a concrete class, so a call made through the interface
 * lands on a real routine even before its subsystem has registered. Callers hold the interface
 * type and virtual dispatch picks the object, so a real service or a test fake can take its place
 * without a change at the call. None of these classes declares a field: what a setter receives is
 * not kept here, and the matching getter still gives its fixed answer. A fake that needs a value
 * to come back must override both halves and bring its own storage. An interface change belongs in
 * the interface header, followed by a rerun of the script; a hand edit here would be lost.
 */
#pragma once
// The objects the registry hands out until a subsystem registers: every
// routine reports itself not built and answers none, false or 0. Test fakes
// derive from them and override what they fake. Written by
// scripts/generate-services from the interface headers.

#include "services/CombatServices.h"
#include "services/CompilerServices.h"
#include "services/ConversationServices.h"
#include "services/DevToolsServices.h"
#include "services/FrontEndServices.h"
#include "services/InterfaceServices.h"
#include "services/LevelServices.h"
#include "services/MainScreenServices.h"
#include "services/ObjectServices.h"
#include "services/RenderServices.h"
#include "services/WorldServices.h"

// Points and matrices cross this interface partly as Vector3 and partly as bare float pointers. A
// float pointer carries no length, so an override and its callers must agree on the element count
// themselves; the compiler can't check it.
class NotBuiltRenderServices : public RenderServices
{
  public:
    RenderDeviceKind DeviceKind() override;
    void SetGamma(float flGamma) override;
    // Turning switch 3 on and then asking QualitySwitch(3) still gives false, because nothing is
    // stored between the calls. Code under test that reads its settings back needs both overridden
    // together.
    void SetQualitySwitch(UINT32 uiSwitch, bool fOn) override;
    bool QualitySwitch(UINT32 uiSwitch) override;
    // The file comes by non-const reference, so it can't be null and an override may move its
    // position. The false answer makes a save that tests it treat the switches as not written, and
    // ReadQualitySwitches does the same for a load.
    bool WriteQualitySwitches(CChunkFile& file) override;
    bool ReadQualitySwitches(CChunkFile& file) override;
    void SetViewConeCulling(bool fOn) override;
    bool ViewConeCullingOn() override;
    void SetUnloadMaterials(bool fOn) override;
    bool UnloadMaterialsOn() override;
    void ClearFrameBuffer() override;
    void FlushOverlayNodeList() override;
    void EnableCameraLight(bool fOn) override;
    void SetCameraLightFlags(UINT32 uiFlags) override;
    // Both results can come back only through the pointers, and a void call can't say that it left
    // them alone. Give the two floats a known value before the call.
    void GetMouseFractions(float* pflU, float* pflV) override;
    void GetGDCameraRotation(float* pMatrix) override;
    // pPoint is not const, so an override may replace the point it was given with the spot it
    // found. On false the caller has no new spot and should not rely on the array having changed.
    bool FindFreeSpot(float* pPoint, float flRadius) override;
    void AddItemToWorld(ItemRep* pRep) override;
    void RemoveItemFromWorld(ItemRep* pRep) override;
    // All three arrays are const, so the bool is the whole result: an override can say whether the
    // test succeeded but can't hand back a hit point.
    bool TraceSegmentMidpoint(const float* pFrom, const float* pBoxMin,
                              const float* pBoxMax) override;
    void GetWorldCameraPosition(float* pPosition) override;
    // Unlike GetWorldCameraPosition, this one can refuse. Test the answer before using pView,
    // since false promises nothing about its contents.
    bool GetWorldCameraView(float* pView) override;
    bool GetSunPosition(float* pPosition) override;
    // The node is untyped here. Any object pointer converts to void* without a cast, so passing
    // the wrong kind compiles and an override that casts it would then misread the object.
    void SetNodeLighting(void* pNode, float flFactor) override;
    // The day clock answers fit together: not running, at rate 0. SetDayClockRate(2.0f) changes
    // neither, and code that divides by GetDayClockRate has to handle the 0.
    bool IsDayClockRunning() override;
    void SetDayClockRate(float flRate) override;
    float GetDayClockRate() override;
    // The two flags are adjacent and of one type, so swapping them compiles without a warning.
    // Check the order against the interface whenever a call or an override is added.
    void TurnCameraToPoint(const float* pPoint, bool fFlag1, bool fFlag2) override;
    bool GetObjectPosition(void* pObject, float* pPosition) override;
    void RefreshSkyForTime() override;
    void RefreshLightForTime() override;
    // Takes INT32 where the other switches take bool, so values besides 0 and 1 can arrive. A fake
    // must declare INT32 as well; with bool it would be a different function and the override
    // keyword would reject it.
    void SetFullScreenOverlayOnTop(INT32 iOn) override;
    void SetOverlayRendererSwitch(INT32 iOn) override;
    // Wants the MonsterInfoEntry, while AddWorldMonster and RemoveWorldMonster just below want the
    // Monster. The two are separate types, and a fake that tracks monsters across these calls
    // needs a way to match them.
    void TurnCameraToMonster(MonsterInfoEntry* pMonster) override;
    void AddWorldMonster(Monster* pMonster) override;
    void RemoveWorldMonster(Monster* pMonster) override;
    bool PrepareGDCamera() override;
    bool TakeGDCameraViewRefresh() override;
    void SetGDCameraMaxHeadingTurnSpeed(float flSpeed) override;
    void SetGDCameraLocked(bool fLocked) override;
    void GDCameraTurnPitch(float flRate) override;
    void GDCameraTurnHeading(float flRate) override;
    void UpdateGDCamera(float flFraction) override;
    // The matrix getters return void and take a pointer without a size. Reserve the full matrix
    // and initialise it before the call, because the caller gets no sign of whether it was
    // written.
    void GDCameraViewRotation(float* pMatrix) override;
    void GDCameraHeadingMatrix(float* pMatrix) override;
    float GDCameraHeading() override;
    float GDCameraPitch() override;
    void SetGDCameraHeading(float flHeading) override;
    void SetGDCameraPitch(float flPitch) override;
    bool SetGDCameraHeadingAndPitch(float flHeading, float flPitch) override;
    // Answers false on each call, so a loop that repeats the turn until it gets true would not end
    // with this object. IsGDCameraTimedTurn also gives false, so a loop that waits while a turn is
    // running ends at once.
    bool GDCameraTurnTo(float flHeading, float flPitch) override;
    bool GDCameraFacePoint(const Vector3& point) override;
    // The target is a reference and can't be null, but the two angles come back through pointers.
    // Use them only after a true answer, so that a failed call doesn't turn into a heading.
    bool GDCameraAnglesToPoint(const Vector3& point, float* pflHeading, float* pflPitch) override;
    void GDCameraPosition(Vector3* pPosition) override;
    void SetGDCameraPositionRaw(const Vector3& position) override;
    void GDCameraPointAhead(float flDistance, Vector3* pPoint) override;
    bool IsGDCameraTimedTurn() override;
    bool IsGDCameraTurningInPlace() override;
    bool RelevelGDCamera() override;
    // The matrix is read-only input, while pOwnVelocity is writable, so a call may change the
    // caller's velocity as well as the camera. Keep a copy if the old value is still needed.
    void SetGDCameraFromRotation(const float* pMatrix, Vector3* pOwnVelocity) override;
    void InvalidateVisibility() override;
    // False is also the natural answer for a name that doesn't exist. A fake that knows one
    // location should keep answering false for other names, so that the caller's not-found path is
    // still exercised.
    bool FindNamedLocation(const char* zName, Vector3* pPosition) override;
    void RestartParticleSystem(const char* zName) override;
};

// Many calls here name their object in the first argument, a Navigator, an Octree or a GameData,
// so the service object itself is just the point of dispatch. The calls that would produce an
// Octree or GameData answer null, and a caller that doesn't test for it passes that null on to the
// rest.
class NotBuiltWorldServices : public WorldServices
{
  public:
    void GetGDCameraPosition(float* pPosition) override;
    bool IsWobbleActive() override;
    INT32 StatisticsDR() override;
    bool IsMetricDisplay() override;
    // A floor can lie at height 0, so the returned float can't show whether one was found; pfFound
    // carries that. A fake has to set *pfFound as well as return the height: 0 with true is a
    // floor at 0, 0 with false is no floor.
    float GetFloorHeight(float* pPoint, bool* pfFound, bool fNoteProp, float flRange) override;
    // The 0 given here is also what the index of a first prop would be. A test that needs the
    // floor to hold no prop must override this with the value its callers take as none.
    INT32 GetFloorPropIndex() override;
    bool IsOctreeLoaded() override;
    // False is the restrictive answer here: each line reads as blocked. OctreeIsBoxOccupied gives
    // false too, and there it reads as empty space, so a test that mixes line and box checks
    // should override both to describe one world.
    bool IsLineClear(const float* pStart, const float* pEnd, bool fFlag) override;
    // pStart is const but pEnd is not, so an override may pull the end back to the place where the
    // trace stopped. Pass a copy when the full segment is needed afterwards.
    INT32 TraceSegment(const float* pStart, float* pEnd, UINT32 uiFlags) override;
    void StopPartyVelocity() override;
    UINT32 GroundRegionFlags() override;
    bool PartyIsMoving() override;
    bool MovementFlag10() override;
    // PartyIsMoving and this both give false, so the party looks at rest and yet not free to move.
    // Code that waits for free movement stays shut until a fake opens it.
    bool IsMovementFree() override;
    bool MovementFlag100() override;
    bool DidPartyMoveLastUpdate() override;
    void SetAllNavigatorsFrozen(bool fFrozen) override;
    float GetGDCameraHeading() override;
    float FrameTimerEvent(UINT32 uiEvent) override;
    void OctreeUpdateMonsterCell(UINT32 uiMonsterID, const Vector3& position) override;
    void OctreeUnregisterObject(UINT32 uiMonsterID) override;
    void OctreeUpdateVisibility() override;
    void OctreeUpdatePathDisplays() override;
    // pSpots must have room for uiWanted entries, and an override must not write past that. With 6
    // wanted the answer here is 0, so a caller that loops up to the answer reads none of the six.
    UINT32 OctreeFindFreeSpots(const Vector3& start, float flHeading, float flSpacing,
                               UINT32 uiWanted, Vector3* pSpots, bool fWide) override;
    INT32 OctreeAreaIndex(const Vector3& point) override;
    bool NavigatorGetPosition(Navigator* pNavigator, Vector3* pPosition) override;
    void NavigatorSetPosition(Navigator* pNavigator, const Vector3& position) override;
    void NavigatorSetHeading(Navigator* pNavigator, float flHeading) override;
    void NavigatorStop(Navigator* pNavigator) override;
    void NavigatorFreeze(Navigator* pNavigator) override;
    void NavigatorWalkTo(Navigator* pNavigator, const Vector3& point) override;
    // Follower and leader have the same type, so a swapped call compiles and makes the wrong one
    // follow. The follower comes first; NavigatorRefreshFollowers takes the leader.
    void NavigatorFollow(Navigator* pFollower, Navigator* pLeader, float flDistance) override;
    void NavigatorStopFollowing(Navigator* pNavigator) override;
    void NavigatorRefreshFollowers(Navigator* pLeader) override;
    bool NavigatorHasPathAI(Navigator* pNavigator) override;
    void NavigatorRestartMovement(Navigator* pNavigator) override;
    bool GetPartyPosition(Vector3* pPosition) override;
    // A radius of 0 makes the party a point: a distance of 5 less the radius stays 5. Reach and
    // collision tests need a real size from a fake, and PartyEyeHeight gives 0 in the same way.
    float PartyRadius() override;
    bool PartyNavigatorFrozen() override;
    bool SetMovementOption(bool fOn) override;
    void HaltPartyMovement() override;
    void UpdateGDCameraFromMovement(const float* pRotation) override;
    void FaceGDCameraTowards(const Vector3& point) override;
    // FaceGDCameraTowards returns nothing to wait on, while this call reports a bool each time.
    // Code that repeats it until true needs a fake that does become true at some point.
    bool TurnGDCameraTowards(const Vector3& point) override;
    // Only a float comes back, so a heading of 0 and no heading look alike. NavigatorGetPosition
    // can answer false and is the better test of whether a navigator is usable.
    float NavigatorGetHeading(Navigator* pNavigator) override;
    bool PathGetCurrentPoint(Navigator* pNavigator, Vector3* pPoint) override;
    bool PathingFindNode(const Vector3& point) override;
    // Creation returns no pointer and DeletePartyNavigator takes none, so the party's navigator
    // stays behind the interface. Callers reach it through the Party calls, and a fake has to hold
    // it itself.
    void CreatePartyNavigator(float flSize, float flMinEyeHeight) override;
    void DeletePartyNavigator() override;
    INT32 CheckOctFileCurrent(const char* zPath) override;
    // One read gives two objects, the returned Octree and the GameData written through ppGameData.
    // Set the GameData pointer to null before the call, so that cleanup after a null return
    // doesn't use a stale value. The two are released separately, by DeleteOctree and
    // DeleteGameData.
    Octree* ReadOctFile(const char* zPath, GameData** ppGameData) override;
    UINT32 OctreeSubMeshCount(Octree* pOctree) override;
    void DeleteOctree(Octree* pOctree) override;
    GameData* ReadGameData(const char* zPath) override;
    // ReadGameData comes first and gives null here, so a caller that checks it never gets as far
    // as this call. A fake that returns data from the read must override this one too, or the load
    // still ends in false.
    bool SetUpGameData(GameData* pGameData) override;
    void DeleteGameData(GameData* pGameData) override;
    void GameDataFirstFrame() override;
    void ClearMovementMovedFlag() override;
    void TrackRotation(UINT32 uiInputFlags, float* pRotation) override;
    bool TrackMovement(UINT32 uiInputFlags, const Vector3& position, Vector3* pMotion) override;
    INT32 CurrentSoundEnvironment() override;
    void StartWobble() override;
    void EndWobble() override;
    void PlacePartyNavigator(const Vector3& position) override;
    void SetPartyNavigatorView(float flHeadingDegrees, float flPitchDegrees) override;
    float PartyEyeHeight() override;
    void OctreeDebugQuery(Octree* pOctree) override;
    // Unlike OctreeFindFreeSpots it is told no number of entries for pSpot, although it returns an
    // unsigned number. An override can't learn the room available from its arguments and must
    // agree on it with the callers.
    UINT32 OctreeFindFreeSpotsWithin(const Vector3& start, float flHeading, float flDistance,
                                     float flWidth, Vector3* pSpot) override;
    void ResumePartyMovement() override;
    UINT32 OctreeMeshCount(Octree* pOctree) override;
    bool OctreePropReceivesSun(Octree* pOctree, INT32 iProp) override;
    void OctreeAddLoadedProp(Octree* pOctree, Prop* pProp) override;
    void OctreeAddLoadedParticle(Octree* pOctree, dvParticle* pParticle) override;
    void OctreeRegisterPropInBox(Octree* pOctree, INT32 iProp, const float* pflBox) override;
    void OctreeEndRegistering(Octree* pOctree) override;
    bool IntegrateTriggers(GameData* pGameData) override;
    void NavigatorSetNavAI(Navigator* pNavigator, PathAI* pPathAI) override;
    // The list comes back as a bare pointer with no length, and here it is null, so test it before
    // reading the first entry. A fake must return storage that outlives the call, such as a static
    // array; a local one would be gone on return.
    const UINT32* OctreeFloorPolysUnder(const Vector3& point, float flHalfWidth,
                                        float flDepth) override;
    // The order differs from GetFloorHeight: the range comes before the found flag, and the bool
    // stands second. The point is writable, so an override may change it. As there, read pfFound
    // to tell a floor at 0 from none.
    float OctreeGetFloorHeight(Vector3* pPoint, bool fWithProps, float flRangeAbove,
                               bool* pfFound) override;
    // bool and INT32 convert to each other silently, so arguments shifted by one place can still
    // compile. Match each argument to its parameter when changing a call, above all around
    // iObjectMode and iMoverId.
    INT32 OctreeTraceSegment(const Vector3& start, Vector3* pEnd, bool fWithProps,
                             INT32 iObjectMode, INT32 iMoverId, bool fTestGeometry,
                             bool fSoftEdges) override;
    bool OctreeIsBoxOccupied(const Vector3& boxMin, const Vector3& boxMax) override;
};

// Calls that act on one object take a handle first: Monster, ItemRep or PathAI. The routines that
// make those handles give none, so a fake that supplies a handle must also override the calls its
// test makes with it.
class NotBuiltObjectServices : public ObjectServices
{
  public:
    // Start-up code that stops on a failed load goes no further with this object. A fake used to
    // bring a level up has to answer true from the load calls, even if it loads nothing.
    bool LoadMissileTables() override;
    void FreeMissileTables() override;
    bool LoadSpellTables() override;
    void FreeSpellTables() override;
    UINT32 GetSpellTableTier(UINT32 uiSpell) override;
    void StartObjectBookkeeping(INT32 iLimit1, INT32 iLimit2) override;
    void ShutdownObjectBookkeeping() override;
    bool CameraShakeOffset(float* pOffset) override;
    // Success is in the bool and the object in *ppRep. Set the pointer to null first and test the
    // bool, since after false the pointer must not be used as a loaded item.
    bool LoadItemRep(const char* zName, ItemRep** ppRep) override;
    void DestroyItemRep(ItemRep* pRep) override;
    void ItemSetPosition(ItemRep* pRep, const float* pPosition) override;
    void ItemGetPosition(ItemRep* pRep, float* pPosition) override;
    void ItemRepSetRotation(ItemRep* pRep, INT32 iDegrees) override;
    void ItemAddToWorld(ItemRep* pRep) override;
    void ItemRemoveFromWorld(ItemRep* pRep) override;
    // uiMask picks the bits and fOn says which way they go. In a fake that keeps flags, 0x6 on and
    // then 0x2 off leaves 0x4; here ItemGetRepFlags gives 0 whatever was set.
    void ItemSetRepFlags(ItemRep* pRep, UINT32 uiMask, bool fOn) override;
    UINT32 ItemGetRepFlags(ItemRep* pRep) override;
    void ItemSetHighlight(ItemRep* pRep, bool fOn) override;
    bool ItemIsUnderMouse(ItemRep* pRep) override;
    // Distance 0 is the nearest there can be, so it passes an upper range check and wins a
    // nearest-item search. Tests about items out of reach need an override with a real distance.
    float ItemDistanceFromCamera(ItemRep* pRep) override;
    bool ItemGetBounds(ItemRep* pRep, float* pMin, float* pMax) override;
    void ItemGetTopPosition(ItemRep* pRep, float* pPosition) override;
    // Hands the node back as void*, where PropGetNode gives an srNode*. The caller has to cast, so
    // a fake must return the very type its callers cast to.
    void* ItemRepGetNode(ItemRep* pRep) override;
    void ItemStartGlow(ItemRep* pRep) override;
    bool ItemFireTrigger(ItemRep* pRep) override;
    bool IsPointInCameraView(const float* pPoint) override;
    void Monster3DFreezeAll() override;
    void Monster3DUnfreezeAll() override;
    Monster* Monster_ReadAllCycles_wrap(const char* zGraphicsFile, INT32 iMode) override;
    bool FindCycleList(const char* zGraphicsFile) override;
    void Monster3DAddToWorld(Monster* pMonster) override;
    void Monster3DRemoveFromWorld(Monster* pMonster) override;
    void Monster3DDelete(Monster* pMonster) override;
    void Monster3DSetPosition(Monster* pMonster, const Vector3& position) override;
    bool Monster3DGetPosition(Monster* pMonster, Vector3* pPosition) override;
    void Monster3DSetCycle(Monster* pMonster, INT32 iCycle, INT32 iFrame) override;
    void Monster3DQueueCycle(Monster* pMonster, INT32 iCycle) override;
    void Monster3DQueueBehaviour(Monster* pMonster, INT32 iBehaviour) override;
    bool Monster3DIsCyclePlaying(Monster* pMonster, INT32 iCycle) override;
    bool Monster3DIsCycleSupported(Monster* pMonster, INT32 iCycle) override;
    bool Monster3DIsDying(Monster* pMonster) override;
    bool Monster3DHasQueuedCycle(Monster* pMonster) override;
    bool Monster3DIsShrinking(Monster* pMonster) override;
    // Cycle 0 is reported as current while Monster3DIsCyclePlaying(monster, 0) gives false, so the
    // two don't confirm each other. Queueing cycle 4 changes neither, and Monster3DHasQueuedCycle
    // still says no. A fake for animation code should drive all of these from one stored state.
    INT32 Monster3DCurrentCycle(Monster* pMonster) override;
    bool Monster3DCycleHalfPlayed(Monster* pMonster) override;
    bool Monster3DStillTurning(Monster* pMonster) override;
    void Monster3DGetInfo(Monster* pMonster, bool fAtOnce) override;
    // Both monsters have the same type: the first is the one that turns and the second the one it
    // faces. Swapping them compiles.
    void Monster3DFaceMonster(Monster* pMonster, Monster* pOther, bool fAtOnce) override;
    void Monster3DFacePoint(Monster* pMonster, const Vector3& point, bool fAtOnce) override;
    void Monster3DSetCombatMode(bool fFreeMovement) override;
    INT32 Monster3DGetState(Monster* pMonster, INT32 iQuery) override;
    void Monster3DSetState(Monster* pMonster, INT32 iQuery, INT32 iValue) override;
    void MonsterSetAnimating(Monster* pMonster, bool fAnimating) override;
    void Monster3DSetTargetingBits(Monster* pMonster, UINT32 uiBits, bool fOn) override;
    UINT32 Monster3DGetTargetingBits(Monster* pMonster) override;
    bool MonsterSetScript(Monster* pMonster, const char* zScript) override;
    // The answer is a null pointer, not an empty string, so test it before comparing or copying. A
    // fake's text must stay alive after the return, which a string literal does. Monster3DName
    // follows the same pattern.
    const char* MonsterScriptName(Monster* pMonster) override;
    bool MonsterIsActive(Monster* pMonster) override;
    bool MonsterIsVisible(Monster* pMonster) override;
    void MonsterStartFade(Monster* pMonster, float flSeconds) override;
    // With false on each call, a fade that was started does not come to an end. Code that holds
    // MonsterRunAfterFade back until the fade is done would not reach it.
    bool MonsterFadeDone(Monster* pMonster) override;
    void MonsterRunAfterFade(Monster* pMonster) override;
    void MonsterScaleRange(Monster* pMonster, float* pflMin, float* pflMax) override;
    // The 0 given here is not a neutral factor: a radius of 2 times 0 is 0. A fake for size or
    // distance code should give 1 for an unscaled monster.
    float MonsterScale(Monster* pMonster) override;
    void MonsterSetScale(Monster* pMonster, float flScale) override;
    void MonsterRefreshBounds(Monster* pMonster) override;
    float MonsterRadius(Monster* pMonster, bool fWide) override;
    Navigator* Monster3DNavigator(Monster* pMonster) override;
    const char* Monster3DName(Monster* pMonster) override;
    float AngleToTargetFromParty(const Vector3& point) override;
    void MonsterShowDamageNumber(Monster* pMonster, UINT32 uiDamage) override;
    bool MonsterCycleInterruptable(Monster* pMonster, INT32 iCycle) override;
    void MonsterStartEffect(Monster* pMonster, INT32 iEffect) override;
    void MonsterStopEffect(Monster* pMonster, INT32 iEffect) override;
    void MonsterRemoveSpellEffects(Monster* pMonster) override;
    void MonsterClearTarget(Monster* pMonster) override;
    bool Monster3DHomeBound(Monster* pMonster) override;
    bool Monster3DGetHome(Monster* pMonster, Vector3* pHome) override;
    void Monster3DSetHome(Monster* pMonster, const Vector3& home) override;
    bool Monster3DMovementHold(Monster* pMonster, UINT32 uiHold) override;
    // The cycle is unsigned here, while the calls that set or queue one take INT32. A -1 used
    // elsewhere for no cycle would arrive as 4294967295, so check for negatives before calling.
    UINT32 Monster3DCycleLength(Monster* pMonster, UINT32 uiCycle) override;
    void Monster3DGetAttachPoint(Monster* pMonster, Vector3* pPoint, Vector3* pSecond) override;
    bool Monster3DAimingHeights(Monster* pMonster, float* pflFirst, float* pflSecond) override;
    void Monster3DSetLevelMeshNode(Monster* pMonster, srNode* pNode) override;
    PathAI* PathAICreate(INT32 iObjectId) override;
    void PathAIAddPoint(PathAI* pPathAI, const Vector3& point) override;
    void PathAIClearPoints(PathAI* pPathAI) override;
    bool PathAINextPoint(PathAI* pPathAI, Vector3* pPoint) override;
    // The two ways of walking a path behave differently with this object. A loop that runs until
    // PathAIAtEnd is true does not finish, while one that runs as long as PathAINextPoint is true
    // stops before its first point. A fake should make both agree with PathAIPointCount.
    bool PathAIAtEnd(PathAI* pPathAI) override;
    void PathAISetDistanceMode(PathAI* pPathAI, bool fOn) override;
    void PathAISetLooping(PathAI* pPathAI, bool fOn) override;
    void PathAIRestartClock(PathAI* pPathAI) override;
    // The request is a non-const reference and the return type is void, so any result of the step
    // has to be left in the request. Don't pass a temporary or a shared copy that others still
    // read.
    void PathParamsStep(PathRequest& request, bool fLeaderRoute) override;
    // Returns UINT8 where a bool would do for yes and no, so an override can give more than two
    // answers. Compare with the value meant rather than treating each nonzero answer alike.
    UINT8 PathParamsWayPointStep(PathRequest& request, bool fLeaderRoute) override;
    void ResetFrameObjects() override;
    void PrepareMonsterFrame() override;
    void UpdateWorldMonster(Monster* pMonster, World* pWorld, const float* pCamera) override;
    void UpdateMissilesAndSpellEffects(World* pWorld) override;
    void DestroyMissilesAndSpellEffects(World* pWorld) override;
    void UpdateCameraShakes() override;
    void UpdateWorldItem(ItemRep* pRep) override;
    bool CameraPathStep(PathAI* pPath, srNode* pNode) override;
    PathAI* PathAIDuplicate(PathAI* pPath) override;
    void FreePathAI(PathAI* pPath) override;
    INT32 PathAIPointCount(PathAI* pPath) override;
    void PathAISetPosition(PathAI* pPath, INT32 iPoint) override;
    void PathAIApplyToNode(PathAI* pPath, srNode* pNode) override;
    // The callback is just handed over; with this object it isn't called. Anything that continues
    // only from the callback stays waiting, so a fake should store the pointer and let the test
    // fire it. StartCameraShake has the same need for pOnEnd.
    void MonsterSetCycleEndCallback(Monster* pMonster, INT32 iCycle,
                                    MonsterCycleCallback pCallback) override;
    void StartCameraShake(float flSeconds, float flStrength, ShakeEndCallback pOnEnd) override;
    bool PathAIRead(PathAI** ppPath, FileHandle hFile) override;
    void PathAISetPointSnapping(PathAI* pPath, bool fOn) override;
    void PathAISetSpeed(PathAI* pPath, float flSpeed) override;
    void PathAISetCameraMode(PathAI* pPath) override;
    void PathAISetIndex(PathAI* pPath, INT32 iIndex) override;
    void GrCycleChooseLOD(Monster* pMonster, const float* pViewer) override;
    // Gives the upper bound for uiIndex in AnimObjMeshNode, for the same iKind. At 0 a loop over
    // the meshes makes no call; a fake that raises the count must return a node for each index
    // below it.
    UINT32 AnimObjMeshCount(void* pAnimObject, INT32 iKind) override;
    srNode* AnimObjMeshNode(void* pAnimObject, INT32 iKind, UINT32 uiIndex) override;
    INT32 AnimObjKind(void* pAnimObject) override;
    Monster* Monster3DCreateFromFile(World* pWorld, const char* zFolder,
                                     const char* zModel) override;
    void Monster3DSetAlwaysActive(Monster* pMonster) override;
    bool Monster3DGetBounds(Monster* pMonster, Vector3* pMin, Vector3* pMax) override;
    const UINT8* SpellTableRecordImage(UINT32 uiSpell) override;
    bool ReadPathParams() override;
    UINT32 Monster3DFleeParty(Monster* pMonster) override;
    // The outcome is split between the returned value and *pfBlocked, so a fake must set both.
    // Distance and range are neighbouring floats and are easily swapped. Monster3DApproachMonster
    // has the same shape with the other monster put second.
    UINT32 Monster3DApproachParty(Monster* pMonster, float flDistance, float flRange,
                                  const Vector3& aim, INT32 iRangeCategory, float flHeadingOffset,
                                  bool* pfBlocked) override;
    UINT32 Monster3DApproachMonster(Monster* pMonster, Monster* pOther, float flDistance,
                                    float flRange, const Vector3& aim, INT32 iRangeCategory,
                                    float flHeadingOffset, bool* pfBlocked) override;
    void Monster3DSetFrozen(Monster* pMonster, bool fFrozen) override;
    // A move begun by Monster3DStartCombatMove is not reported as arrived, so a turn that waits
    // for arrival hangs. Pair any fake of the move with an override here.
    bool Monster3DArrived(Monster* pMonster) override;
    void Monster3DStartCombatMove(Monster* pMonster, bool fRestartDistance) override;
    INT32 Monster3DMoveAllowanceUsed(Monster* pMonster) override;
    void Monster3DSetMovementRate(Monster* pMonster, float flRate) override;
    void Monster3DWake(Monster* pMonster) override;
    bool MonsterStartAttackCycle(Monster* pMonster, INT32 iCycle) override;
    bool MonScriptJumpToLabel(Monster* pMonster, const char* zLabel) override;
    float Monster3DDistanceToParty(Monster* pMonster) override;
    float Monster3DDistanceTo(Monster* pMonster, Monster* pOther) override;
    bool MonsterStartRangedAttack(Monster* pMonster, Vector3* pPoint) override;
    bool MonsterStartSpellCycle(Monster* pMonster, Vector3* pPoint) override;
    void Monster3DSetHighlight(Monster* pMonster, const float* pColour) override;
    void Monster3DGetHighlight(Monster* pMonster, float* pColour) override;
    void ShowTargetTriangleOnMonster(INT32 iSlot, Monster* pMonster, bool fShow) override;
    bool Monster3DIsUnderMouse(Monster* pMonster) override;
    bool MonsterCanSeeParty(Monster* pMonster) override;
    // The two bool pointers carry the whole result. Set both to the cautious value before the
    // call, because a void return can't show that they were left alone.
    void MonsterTraceToParty(Monster* pMonster, bool* pfClear, bool* pfNoWall) override;
    bool PartyCanSeeMonster(Monster* pMonster, bool fBoxMode) override;
    // The point comes last, after the outputs, and as a pointer, whereas MonsterCanSeePoint takes
    // it by reference. Null is therefore possible here by type, and an override has to decide what
    // it means before reading it.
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
    // A length of 0 is below any positive limit: with flLimit 50, the answer 0 reads as a very
    // short path. To test an unreachable target, a fake must return whatever its callers take as
    // too far.
    float MonsterPathLength(Monster* pMonster, const Vector3& target, float flLimit) override;
    // Saving and restoring are paired by size: the number returned here is what
    // Monster3DRestoreScript later gets as uiSize. With this object 0 bytes are saved and the
    // restore answers false. A fake must stay within uiCapacity. The orders pair works alike.
    UINT32 Monster3DSaveScript(Monster* pMonster, UINT8* pBuffer, UINT32 uiCapacity) override;
    UINT32 Monster3DSaveOrders(Monster* pMonster, UINT8* pBuffer, UINT32 uiCapacity) override;
    bool Monster3DRestoreScript(Monster* pMonster, const UINT8* pBytes, UINT32 uiSize) override;
    bool Monster3DRestoreOrders(Monster* pMonster, const UINT8* pBytes, UINT32 uiSize) override;
    UINT32 MonsterModelMemoryTotal() override;
};

// Triggers, props and timers are handed about as pointers, while props are also named by INT32
// index and trigger variables by name. A fake that covers more than one form has to map them to
// the same object.
class NotBuiltLevelServices : public LevelServices
{
  public:
    void StartAmbientSound() override;
    bool LoadEncounterTables() override;
    void FreeEncounterTables() override;
    bool RegisterMusicPlaylistClass() override;
    void UpdateMusic() override;
    void ClearTriggerVariables() override;
    void UnloadLevelWithoutStoring() override;
    void CallLevelScriptFunctions(INT32 iArgument) override;
    void SetAmbientSoundVolume(UINT32 uiVolume) override;
    void SetMusicVolume(UINT32 uiVolume) override;
    INT32 GetLevelRegion(INT32 iLevelId) override;
    INT32 DispatchRegionEvent(void* pObject, UINT32 uiKind, UINT32 uiFlag) override;
    bool TriggerRunning() override;
    void UpdatePropPick() override;
    void RemoveItemFromPropList(INT32 iProp, ITEM_STRUCT* pItem) override;
    void AddItemToPropList(INT32 iProp, ITEM_STRUCT* pItem) override;
    // FireTrigger further down takes the same types, a Trigger and an INT32, and differs in the
    // meaning of the number. The override keyword can't catch a fake that implements the wrong one
    // of the two, so check which one the code under test calls.
    void TriggerFire(Trigger* pTrigger, INT32 iArgument) override;
    void TriggerSetFlags(Trigger* pTrigger, UINT32 uiFlags) override;
    INT32 TriggerMessageNumber(Trigger* pTrigger) override;
    bool TriggerPropBounds(Trigger* pTrigger, float* pMin, float* pMax) override;
    bool PropOpenForMover(Prop* pProp, UINT32 uiCellX, UINT32 uiCellZ, bool fFire) override;
    bool PropCollisionData(INT32 iProp, PropCollision* pOut, bool fShownOnly) override;
    bool PropIsClosing(INT32 iProp) override;
    void PropReverse(INT32 iProp) override;
    bool IsPointInAction52TriggerRing(const Vector3& point) override;
    const char* GetLevelDirectory() override;
    // zPath must hold uiCapacity elements including the terminating zero. After false treat the
    // buffer as having no path, as it may not even be terminated.
    bool MasterStatusPath(INT32 iLevel, char* zPath, UINT32 uiCapacity) override;
    bool CurrentLevelHasHazard() override;
    float CurrentLevelGeneratorValue() override;
    void StartLevelMusic(INT32 iRestart, INT32 iFade) override;
    void RequestLevelReload() override;
    // Stays false after RequestLevelReload, since the request isn't remembered. A test of the
    // reload path needs one flag that both calls share.
    bool LevelReloadRequested() override;
    void PlayMusic(const char* zPlaylist, INT32 iValue1, INT32 iValue2) override;
    void RateTimerSetRate(float flRate) override;
    void RateTimerResetRate() override;
    void SetMonGenTimeRate(float flRate) override;
    void ResetMonGenTimeRate() override;
    void ClearCurrentRegionCache() override;
    void ForgetGeneratedGroup(MonsterGroupEntry* pGroup) override;
    void RegisterGeneratedGroup(MonsterGroupEntry* pGroup) override;
    void ReleaseGeneratedGroup(MonsterGroupEntry* pGroup) override;
    bool CreateFrameStepTimer() override;
    void FreeFrameStepTimer() override;
    UINT32 FrameStepTimerFlags() override;
    // Frame time stands still: ten steps each give 0, and FrameStepTimerAccumulated is still 0
    // afterwards. Movement scaled by the step doesn't advance, so time-based tests must supply a
    // positive step.
    float StepFrameStepTimer() override;
    float FrameStepTimerLastFraction() override;
    float FrameStepTimerAccumulated() override;
    // After PauseGameTime, which answers false, IsGameTimePaused is false as well, so the pair
    // honestly reads as no pause. A fake that lets the pause succeed must also make that query
    // true until ResumeGameTime.
    bool PauseGameTime() override;
    void ResumeGameTime() override;
    bool IsGameTimePaused() override;
    // No timer is made, and the fraction from GameTimerElapsedFraction is 0. A wait for the
    // fraction to reach 1 would not end, so test the pointer first or fake the creation and the
    // query together.
    GameTimer* CreateGameTimer(float flSeconds, bool fRealTime) override;
    void DestroyGameTimer(GameTimer* pTimer) override;
    void GameTimerRestart(GameTimer* pTimer) override;
    float GameTimerElapsedFraction(GameTimer* pTimer) override;
    float GameTimerSeconds(GameTimer* pTimer) override;
    UINT32 GetAmbientSoundVolume() override;
    bool AmbientSoundsMuted() override;
    bool PropRebuiltThisFrame() override;
    // The number returned is what IsFootstepSoundPlaying and FadeOutFootstepSound take. Here it is
    // 0 and is reported as not playing, so a caller that starts a new step when the last one ends
    // may ask again at each update.
    INT32 PlayFootstepSound(INT32 iAcoustics, INT32 iFloorSound, INT32 iKind) override;
    bool IsFootstepSoundPlaying(INT32 iSound) override;
    void FadeOutFootstepSound(INT32 iSound, UINT32 uiMilliseconds) override;
    INT32 TriggerKind(Trigger* pTrigger) override;
    INT32 TriggerState(Trigger* pTrigger) override;
    void FireTrigger(Trigger* pTrigger, INT32 iSide) override;
    void TriggerOnLeave(Trigger* pTrigger) override;
    Trigger* PropTrigger(Prop* pProp) override;
    bool PropGetPosition(Prop* pProp, Vector3* pPosition) override;
    UINT8 PropGetAnimState(Prop* pProp) override;
    INT32 TriggerDoorState(Trigger* pTrigger) override;
    void TriggerOpenDoor(Trigger* pTrigger) override;
    void UpdateAmbientSounds(World* pWorld) override;
    void RefreshAmbientEmitters(World* pWorld) override;
    void UpdateMonsterGenerators(World* pWorld) override;
    void UpdateTriggers(World* pWorld) override;
    void RunLevelCodeHook(World* pWorld) override;
    void UpdateLevelTimers() override;
    void ReleaseWorldLevelObjects(World* pWorld) override;
    bool TeardownRenderFlag() override;
    // The prop is void* here but Prop* in the neighbouring calls. An override has to cast it back,
    // and the compiler won't object to a pointer of another kind.
    void StepProp(void* pProp, World* pWorld) override;
    INT32 PickedPropIndex() override;
    INT32 UsePickedProp() override;
    Prop* FindPropByName(World* pWorld, const char* zName) override;
    bool PropGetPlacementPosition(Prop* pProp, float* pPosition) override;
    void PropSetPlacementPosition(Prop* pProp, const float* pPosition) override;
    void PropSetAnimState(Prop* pProp, UINT8 ubState) override;
    srNode* PropGetNode(Prop* pProp) override;
    Trigger* FindTrigger(const char* zName) override;
    UINT32 TriggerFlags(Trigger* pTrigger) override;
    // Defining a variable with value 5 and looking it up by name gives index 0, and
    // GetTriggerVariable(0) then gives 0, not 5. A fake needs one table behind define, find, get
    // and set, and an answer for unknown names that differs from a real index.
    INT32 FindTriggerVariable(const char* zName) override;
    INT32 GetTriggerVariable(INT32 iIndex) override;
    void SetTriggerVariable(INT32 iIndex, INT32 iValue) override;
    void DefineTriggerVariable(const char* zName, INT32 iValue) override;
    void CreateMonsterGroupAt(UINT32 uiSpecies, UINT32 uiCount, const char* zPosition) override;
    void BindTriggerNPC(Trigger* pTrigger, INT32 iNPCPosition) override;
    bool CreateAndLoadLevelProp(MeshReadInfo* pInfo, Prop** ppProp) override;
    bool CreateAndLoadLevelTrigger(FileHandle hFile, World* pWorld, Trigger** ppTrigger) override;
    void LinkPropsToTriggers(World* pWorld) override;
    UINT32 PropFlags(Prop* pProp) override;
    void PropSetFlags(Prop* pProp, UINT32 uiFlags) override;
    bool PropGetBounds(Prop* pProp, float* pMin, float* pMax) override;
    // ppNodes must have room for uiMax pointers. The 0 returned means that no entry may be read,
    // and a fake should return no more than uiMax even if the prop has more nodes.
    UINT32 PropGetNodes(Prop* pProp, srNode** ppNodes, UINT32 uiMax) override;
    const char* PropName(Prop* pProp) override;
    void* PropAnimObject(Prop* pProp) override;
    // Two answers come back: the return value and *pfResult. They are separate, so a caller should
    // read the second only when the first is true.
    bool RunLevelStoryEvent(UINT32 uiType, bool* pfResult) override;
    void SetConversationEnded() override;
    bool IsOfferingItem(const PCItem* pItem) override;
    bool UseOfferingItem(PCItem* pItem) override;
    // The clock stands at 0, so the time elapsed between two readings is 0 and a timeout measured
    // with it does not expire. When a fake advances it, subtract readings as unsigned so that
    // wrap-around still gives the right difference.
    UINT32 SharedClockMilliseconds() override;
};

// Characters are named by slot and monsters by MonsterInfoEntry or ID, but sources and targets
// travel as bare UINT8 pointers. Those carry neither type nor size, so both sides must use the
// same record layout.
class NotBuiltCombatServices : public CombatServices
{
  public:
    bool LoadHitSounds() override;
    void FreeHitSounds() override;
    float CalcRangeDistance(INT32 iCategory) override;
    void DeletePendingSpellCasts() override;
    void CheckPartyFormationAfterLoad() override;
    // Neither this nor RestoreCharOrders takes or returns anything, so the saved orders live
    // behind the interface. A fake that tests the pair has to keep the copy itself and restore
    // from that.
    void StoreCharOrders() override;
    void RestoreCharOrders() override;
    bool AnyCharActionPending() override;
    void MakePartyNoise(bool fRunning) override;
    bool CombatPartyMoveInProgress() override;
    void UpdateCombatPartyMove() override;
    void RecheckActionsOnChar(INT32 iSlot, INT32 iMode) override;
    void ClearCharAction(INT32 iSlot) override;
    bool CharMayActAgain(INT32 iSlot) override;
    void RetargetPreviousTarget(INT32 iSlot) override;
    bool CombatRetargetFlag(INT32 iSlot) override;
    void UpdateCharTarget(INT32 iSlot) override;
    // The target is written into the caller's bytes with no size given. Reserve a whole target
    // record and prepare it with a working InitTarget first, because neither call reports whether
    // it wrote anything.
    void GetCharActionTarget(INT32 iSlot, UINT8* pTarget) override;
    void SetCharAction(INT32 iSlot, INT32 iAction, bool fConfirm) override;
    void HandAttackModeValid(INT32 iSlot) override;
    INT32 CurrentSwingAttackMode(INT32 iSlot) override;
    INT32 CurrentSwingSlot(INT32 iSlot) override;
    bool TakeCombatEscapeDeath(INT32 iSlot) override;
    void CombatCharacterDied(INT32 iSlot) override;
    bool CharDefending(INT32 iSlot) override;
    void ClearCombatOpeningFlag(INT32 iSlot) override;
    bool CombatAllowsChanges() override;
    bool CharAttackingNow(INT32 iSlot) override;
    void RefreshFormationSlot(INT32 iSlot) override;
    void SetCharFormationPosition(INT32 iSlot) override;
    void RemoveFromFormation(INT32 iSlot) override;
    void RecalcCharResistances(PCRecord* pPC) override;
    // A chance of 0 reads as a spell that can't fail, while CanCastItemSpell and SpellUsableNow
    // say no. A caller that looks just at the chance goes ahead, and one that asks permission
    // first stops.
    INT32 SpellFailureChance(UINT32 uiSkillValue, UINT32 uiSpell, UINT32 uiPower) override;
    bool CanCastItemSpell(INT32 iSlot, UINT32 uiSpell, UINT32 uiPower, bool fFreeUse) override;
    // The chance passed in is not handed back unchanged: AdjustCastChance(2, 60) gives 0, not 60.
    // A fake that wants no adjustment must return iChance. DifficultyScale needs the same
    // treatment for iValue.
    INT32 AdjustCastChance(INT32 iSlot, INT32 iChance) override;
    void CountSpellUse(INT32 iSlot, UINT32 uiSpell) override;
    void SetSourceCharacter(INT32 iSlot) override;
    void SetSourceFromTarget(INT32 iSlot) override;
    INT32 SpellSourceSlot(INT32 iSlot) override;
    const char16_t* SpellSourceMonsterName() override;
    // Slot, spell, power, level and realm are neighbouring integers that convert to each other
    // silently. The compiler won't notice two of them swapped, so follow the declared order
    // closely.
    INT32 CastSpell(INT32 iSlot, UINT32 uiSpell, UINT32 uiPower, UINT32 uiLevel, UINT32 uiRealm,
                    INT32 iFailure, bool fAppendMessages) override;
    bool SpellCastCountsForTraining() override;
    bool ItemIsSpellScroll(const PCItem* pItem) override;
    bool SpellHasValidTarget(INT32 iSlot, UINT32 uiSpell, const PCItem* pItem) override;
    bool SpellUsableNow(INT32 iSlot, UINT32 uiSpell) override;
    void SetAutoBackfire(bool fOn) override;
    bool AutoBackfire() override;
    INT32 SpellRealm(UINT32 uiSpell) override;
    INT32 SpellBaseCost(UINT32 uiSpell) override;
    INT32 SpellLevelOffset(UINT32 uiSpell) override;
    UINT32 SpellLevel(UINT32 uiSpell) override;
    INT32 SpellRangeCategory(UINT32 uiSpell) override;
    const char16_t* SpellName(UINT32 uiSpell) override;
    INT32 RollSpellEffectDice(UINT32 uiSpell) override;
    bool FactionFlag(UINT32 uiFaction) override;
    void LearnSpell(PCRecord* pPC, UINT32 uiSpell, bool fAnnounce) override;
    void SortKnownSpells(PCRecord* pPC) override;
    bool SpellAllowedForProfession(const PCRecord* pPC, UINT32 uiSpell) override;
    INT32 CastingLevel(const PCRecord* pPC, INT32 iProfession) override;
    void RecountRealmSpells(PCRecord* pPC) override;
    bool SpellCastableBySkill(UINT32 uiSpell, UINT32 uiSkill) override;
    const UINT8* CombatSpellEffectTable(UINT32 uiTable) override;
    const UINT8* MonsterCombatSpellEffectTable(UINT32 uiMonsterID, UINT32 uiTable) override;
    // Marking ability 3 for a slot and then asking gives false again, so a once-only ability can
    // be used repeatedly. To test that limit, keep a record per slot and ability in the fake.
    bool CharCombatAbilityUsed(INT32 iSlot, UINT32 uiAbility) override;
    void MarkCharCombatAbilityUsed(INT32 iSlot, UINT32 uiAbility) override;
    UINT32 CombatRoundCounter() override;
    UINT32 CombatOddsRating() override;
    void AddCombatExperienceBonus(UINT32 uiAmount) override;
    bool CombatSpellActive(UINT32 uiSpell, UINT32 uiAreaEntries, UINT32 uiWardEntries) override;
    void ClearCombatAreaEffects() override;
    // puiMonsterIDs needs room for uiMax IDs, and the answer says how many of them to read, here
    // 0. CastAbilitySpell takes a read-only list of the same kind with its count, so an empty list
    // should be passed with count 0.
    UINT32 GatherCharSpellTargets(INT32 iSlot, UINT32 uiSpell, UINT32* puiMonsterIDs,
                                  UINT32 uiMax) override;
    INT32 CastAbilitySpell(INT32 iSlot, UINT32 uiSpell, UINT32 uiPower, INT32 iTargetKind,
                           INT32 iTargetIndex, const UINT32* puiMonsterIDs, UINT32 uiMonsters,
                           UINT32 uiSourceFlags, bool fRepeat) override;
    bool CombatInterruptedRest() override;
    void CombatSpellEffectTurnStep() override;
    bool AgeCombatSpellEffects(UINT32 uiTurns) override;
    void ClearSpellEffectEntry(SpellEffectEntry* pEntry) override;
    // Gives null when there is no lure, and RunLureEffect takes the same untyped pointer. Test it
    // between the two calls, since the type system can't tell a lure from anything else.
    void* FindActiveLureEffect() override;
    void LureEffectTurnStep() override;
    void RunLureEffect(void* pLure) override;
    // The disposition is a UINT8, so a wider number keeps just its low eight bits: 257 arrives as
    // 1. Check the range before converting.
    void SetGroupDisposition(MonsterGroupEntry* pGroup, UINT8 ubDisposition, bool fSpread) override;
    INT32 GetFactionAttitude(INT32 iFaction) override;
    void SetFactionAttitude(INT32 iFaction, INT32 iBand) override;
    bool FactionChangedSince(INT32 iFaction, UINT32 uiGameSeconds) override;
    void DropTargetsOnMonster(UINT32 uiMonsterID) override;
    void DropTargetsOnGroup(MonsterGroupEntry* pGroup) override;
    void AdmitMonsterToCombat(MonsterInfoEntry* pMonster) override;
    void PlaceMonsterInCombat(MonsterInfoEntry* pMonster) override;
    void RefreshMonsterSight(MonsterInfoEntry* pMonster) override;
    void RefreshAllMonsterSight() override;
    void UpdateMonsterSight(MonsterInfoEntry* pMonster) override;
    void ReleaseMonToMonVisibilityList(MonsterInfoEntry* pMonster) override;
    bool GroupSeesParty(MonsterGroupEntry* pGroup) override;
    void UpdateHostileMonsterCount() override;
    bool CombatBeforeFirstRound() override;
    UINT32 ActingMonsterID() override;
    void ClearActingMonster() override;
    UINT32 CombatActionStatus() override;
    void ClearMonsterSpellEffect(MonsterInfoEntry* pMonster, SpellEffectEntry* pEntry) override;
    void ClearMonsterCombatSpellEffects(MonsterInfoEntry* pMonster) override;
    void FreeMonsterCombatActions(MonsterInfoEntry* pMonster) override;
    void ResetMonsterAI(MonsterInfoEntry* pMonster) override;
    void DestroyMonsterAI(MonsterInfoEntry* pMonster) override;
    void RestartMonsterGroupPass() override;
    void ChangeMonsterSide(MonsterInfoEntry* pMonster, UINT8 ubDisposition) override;
    INT32 MonsterVsCharDisposition(MonsterInfoEntry* pMonster, INT32 iSlot) override;
    INT32 MonsterVsMonsterDisposition(MonsterInfoEntry* pMonster,
                                      MonsterInfoEntry* pOther) override;
    void InitTarget(UINT8* pTarget) override;
    // This and SourceIsMonster both answer false, so a source looks like neither. Ask before
    // calling SourceCharacter, because the 0 it gives can't be told from a slot numbered 0.
    bool SourceIsCharacter(const UINT8* pSource, bool fIndirect) override;
    bool SourceIsMonster(const UINT8* pSource, bool fIndirect) override;
    INT32 SourceCharacter(const UINT8* pSource) override;
    UINT32 SourceMonsterID(const UINT8* pSource) override;
    bool SourceIsIndirect(const UINT8* pSource) override;
    void CombatRecordKill(UINT32 uiExperience) override;
    void AddCharStandingOnMonster(MonsterInfoEntry* pMonster, INT32 iSlot,
                                  UINT32 uiAmount) override;
    void AddCharDamageOnMonster(MonsterInfoEntry* pMonster, INT32 iSlot, UINT32 uiDamage) override;
    void MonsterSpecialFinished(MonsterInfoEntry* pMonster) override;
    void ClearMonsterSleepFlag(MonsterInfoEntry* pMonster) override;
    void MonsterCombatSpellEffectTurnStep(MonsterInfoEntry* pMonster) override;
    void AgeMonsterCombatEffects(MonsterInfoEntry* pMonster, UINT32 uiTurns) override;
    void UpdateAllMonstersLOSAndLOF(MonsterInfoEntry* pMonster, INT32 iAll, INT32 iFlag) override;
    void DoMonsterRTAI(MonsterInfoEntry* pMonster, INT32 iFlag) override;
    bool CombatHoldsPartyMove() override;
    void SpellCastingDone() override;
    INT32 FactionStanding(INT32 iFaction) override;
    bool FactionActive(INT32 iFaction) override;
    void SetFactionFlag(UINT32 uiFaction, UINT8 ubValue) override;
    void AdjustFaction(INT32 iKind, INT32 iValue, INT32 iFaction, INT32 iAmount) override;
    INT32 DifficultyScale(INT32 iSlot, INT32 iValue) override;
    // Returns a plain number, so the 0 given here is whatever mode the callers assign to 0 and not
    // a sign that no answer exists. A test of another mode has to override it.
    INT32 GetTargetingMode() override;
    void TargetCursorPoint(INT32 iCharacter) override;
    void UpdateCursorTargetPreview() override;
    void ClearCursorTargetPreview() override;
    INT32 MissileDeflectionChance(const UINT8* pTarget) override;
    void ResolveMissileHit(Missile* pMissile, bool fDeflected) override;
    void SpellMissileHit(Missile* pMissile) override;
    void EndCombat(bool fLeavingLevel) override;
    void ClearCombatMusicCooldown() override;
    void PointCastSpell(UINT32 uiSpell, UINT32 uiPower, const float* pFrom) override;
    INT32 MonsterMaxAttackRange(MonsterInfoEntry* pMonster, bool fFlag) override;
    const UINT8* MonsterTypeImmunityRow(UINT32 uiMonsterType) override;
    UINT32 ConditionTextNumber(UINT32 uiCondition, UINT32 uiText) override;
    // The order is the reverse of what the name suggests: the monster is the input and the
    // writable pSource the output. The pointer must address a whole source record.
    void SetSourceMonster(MonsterInfoEntry* pMonster, UINT8* pSource) override;
    INT32 MonsterActionAttack(MonsterInfoEntry* pMonster) override;
    INT32 ChooseAttackMode(UINT16 usAttackModes) override;
    INT32 CalcMonsterToHit(MonsterInfoEntry* pMonster, const UINT8* pAttack, INT32 iAttackMode,
                           INT32 iFlag) override;
    // Source, target and amount are three neighbouring pointers of one type, so a swap compiles.
    // The missile returned may be null, as it is here; test it before passing it to
    // SpellCastCollectMissile.
    Missile* FireMissileSourceToTarget(INT32 iMissileType, const UINT8* pSource,
                                       const UINT8* pTarget, const UINT8* pAmount,
                                       bool fNotCombatShot, INT32 iAttackKind,
                                       INT32 iChance) override;
    // False tells the caller to leave both outputs unread and not to go on to MonsterStartSpell,
    // which takes the same two numbers by value. A fake that answers true has to fill in both.
    bool MonsterPendingSpell(MonsterInfoEntry* pMonster, UINT32* puiSpell,
                             UINT32* puiPower) override;
    INT32 MonsterStartSpell(MonsterInfoEntry* pMonster, UINT32 uiSpell, UINT32 uiPower) override;
    void SpellCastCollectMissile(Missile* pMissile) override;
    void CastSpellAtPoint(UINT32 uiSpell, UINT32 uiPower, const UINT8* pSource,
                          const float* pPoint) override;
};

// Text arrives as char16_t strings and pictures as raw pixel pointers, with sizes passed beside
// them. An override must keep within those sizes, as nothing else limits its writes.
class NotBuiltInterfaceServices : public InterfaceServices
{
  public:
    // The palette pointer is not const, so a caller can change the colours in place. A fake should
    // return writable storage that outlives the call, and callers must test for the null given
    // here.
    UINT16* GetVideoObjectPalette(UINT32 uiImage, UINT32 uiPart) override;
    void SetDialogDefaults(INT32 iFontSlot, UINT32 uiColour1, UINT32 uiColour2,
                           UINT32 uiColour3) override;
    void InitRegionTables() override;
    void FreeRegionTables() override;
    void RestoreCursor() override;
    void ItemCursorCacheCreate(UINT32 uiItems) override;
    void ItemCursorCacheDestroy() override;
    void SetItemCursor() override;
    void ClearItemCursor() override;
    void ShowScreenMessage(const char16_t* wzText) override;
    void FlagCharDisplayDirty(INT32 iSlot) override;
    void UpdateInterfaceFrame() override;
    // Measuring comes before LabelRenderText, which takes the same text, width, height and font.
    // After false the width and line count mean nothing, so don't size a pixel buffer from them.
    bool LabelMeasure(const char16_t* wzText, INT32 iWidth, INT32 iHeight, INT32 iFont,
                      INT32* piLabelWidth, INT32* piLines) override;
    bool LabelRenderText(const char16_t* wzText, INT32 iWidth, INT32 iHeight, INT32 iFont,
                         UINT8* pPixels, UINT32 uiPitch, INT32 x, INT32 y) override;
    void ChestDialogOpen(ITEM_STRUCT* pContainer) override;
    // pfnClosed is a callback and pOwner an untyped pointer passed along for it. The owner must
    // stay alive for as long as the callback can still run. With this object no chest opens and
    // the callback isn't called, so code waiting for the close doesn't continue.
    void ChestDialogOpenForOwner(ITEM_STRUCT* pContainer, ChestOwnerClosed pfnClosed,
                                 void* pOwner) override;
    void EnableTableRegion(UINT32 uiRegion, bool fMakeActive) override;
    void DisableTableRegion(UINT32 uiRegion) override;
    // The list box is built in steps: create it, add items, then select by index. Creation gives
    // null here and dvListBoxAddItem gives 0 for each item, so a caller has to stop at the null
    // instead of trusting the indices.
    CDialog* dvListBoxCreate(const char16_t* wzTitle, INT32 x, INT32 y, INT32 w, INT32 h,
                             const char* zBackground) override;
    INT32 dvListBoxAddItem(CDialog* pListBox, const char16_t* wzText, INT32 iValue) override;
    void dvListBoxSetSelection(CDialog* pListBox, INT32 iIndex) override;
    void SetCurrentCursor(INT32 iCursor) override;
};

// Most of these calls are requests that return nothing, so a test can observe them just by
// overriding and recording them. The bool queries decide what the caller does next and deserve
// attention first.
class NotBuiltMainScreenServices : public MainScreenServices
{
  public:
    void MGSTextBoxFreeAll() override;
    void MGSResetState() override;
    void MGSTextBoxLineTimesToRemaining() override;
    void MGSTextBoxLineTimesToClock() override;
    void MGSTextBoxAddMessage(UINT32 uiPalette, const char16_t* wzText, INT32 iBuffer, INT32 iWidth,
                              bool fFlag) override;
    void MGSCharacterMessage(INT32 iSlot, const char16_t* wzText) override;
    void MGSTextBoxPopupLastMessage(INT32 iBuffer) override;
    void MGSTextBoxSetAppend(bool fOn, INT32 iPalette) override;
    void MGSTextBoxAppend(const char16_t* wzText, INT32 iBuffer) override;
    void MGSMessageDialog(const char16_t* wzText, UINT32 uiFlags) override;
    void MGSSetDirty(UINT32 uiBits) override;
    bool MGSRedrawHeld() override;
    // A negative name makes false the busy answer: it reads as a subscreen being open, while
    // MGSHasModalDialog says there is no dialog. Code that acts just on a bare main screen needs
    // true from a fake.
    bool MGSNoSubscreenOpen() override;
    bool MGSHasModalDialog() override;
    void MGSUpdatePortraitRegions() override;
    void MGSRefreshPortraits() override;
    void MGSShowPortraitDamage(INT32 iSlot, UINT32 uiDamage) override;
    void MGSPortraitSpell(INT32 iSlot, INT32 iRealm, bool fBeneficial, INT32 iSpell) override;
    void MGSRebuildSubmenu() override;
    bool MGSSubmenuOpen() override;
    void MGSCloseSubmenu() override;
    void MGSRefreshLevelUpButtons() override;
    void MGSRefreshCombatPanel(INT32 iSlot) override;
    void MGSSetInfoCharacter(INT32 iSlot) override;
    bool MGSWorldRunning() override;
    void MGSPauseWorld() override;
    void MGSResumeWorld() override;
    bool MGSLoadKeyboardMap() override;
    // No map is given, and MGSLoadKeyboardMap reports failure beforehand. Check the pointer even
    // after a faked successful load, since overriding one doesn't change the other.
    KeyMap* MGSGetKeyMap() override;
    void MGSClearHoveredItem(INT32 iItemID) override;
    bool GameTurnsHeld() override;
    // MGSWorldRunning is false too, so the world is reported as neither running nor paused, and
    // MGSPauseWorld changes neither. Don't work out one from the opposite of the other; a fake
    // should drive both from a single flag.
    bool MGSWorldPaused() override;
    void MGSDisableButtons() override;
    void MGSEnableButtons() override;
    void MGSBuildTimeFade() override;
    void MGSToggleTimeFade() override;
    // A screen that builds the fade and waits for it to be done would wait without end. A fake can
    // answer true at once to let the steps after the fade run.
    bool MGSTimeFadeDone() override;
    void MGSReleaseRestOverlays() override;
    void MGSRedrawMonsterGroups() override;
    void MGSRefreshMonsterDisplay(MonsterInfoEntry* pMonster) override;
    void MGSResetHoveredMonster() override;
    bool MGSDeveloperMode() override;
    INT32 MGSInterfaceLayout() override;
    void MGSRequestTargetUpdate() override;
    void MGSClearHoverTargets() override;
    bool OpenLockPanel(Trigger* pTrigger) override;
    bool OpenTrapPanel(Trigger* pTrigger) override;
    void LockSpellHook(INT32 iPower, INT32 iValue, bool fReverse) override;
    void KnockKnockHook(INT32 iPower, INT32 iValue, bool fFlag) override;
    void SetPendingChest(bool fPending) override;
    // Nothing comes back, so the caller can't learn whether the request was accepted and must not
    // assume that the level has changed on return.
    void RequestLevelChange(INT32 iLevel, INT32 iEntry, UINT8 ubValue) override;
    bool MGSSetModalDialog(CDialog* pDialog) override;
    void MGSShowItemInfo(const PCItem* pItem, INT32 iSlot) override;
    void MGSChooseActionTarget(INT32 iSlot) override;
    UINT32 SpellConsidered() override;
    void MGSMonsterMessage(UINT32 uiMonsterID, const char16_t* wzText) override;
    void MGSTextBoxColourSpan(UINT32 uiPalette, UINT32 uiStart, UINT32 uiStop,
                              INT32 iBuffer) override;
    void MGSRebuildFormationRim() override;
    void MGSRadarMapCreate() override;
    void RefreshRadarRange() override;
    void MGSRotateViewCone() override;
    bool MGSOpenPartyMovementPanel() override;
    void MGSClosePartyMovementPanel() override;
    void MGSRefreshMovementButtons() override;
    void MGSSetPartyMovementPercent(INT32 iPercent) override;
    void MGSSetFinishMoveEnabled(bool fEnabled) override;
    void MGSFatiguePartyForDistances(float flDistance1, float flDistance2) override;
    void MGSInvalidateSpellIcons() override;
    void MGSTextBoxSelectBuffer(INT32 iBuffer) override;
    void MGSTextBoxClear(INT32 iBuffer) override;
    void MGSCloseSubpanel(bool fKeepPending) override;
    void MGSRedrawAll() override;
    void MGSClearCombatSpellIcons() override;
    // With false, drawing that is guarded by this query is skipped. A test that expects main
    // screen updates must override it before looking at any other call.
    bool MGSIsCurrent() override;
};

// Quotes and interactions are begun by one call, polled by others and ended by a third. With this
// object nothing begins, so what matters most is how each wait reads the false it gets.
class NotBuiltConversationServices : public ConversationServices
{
  public:
    bool IsQuotePlaying() override;
    void EndCurrentQuote() override;
    // pData and uiSize describe one block of bytes, and a fake that keeps it past the call should
    // copy uiSize bytes instead of the pointer. QueueScriptCommandData has the same signature, so
    // overriding the wrong one of the two compiles cleanly.
    void QueueScriptAction(UINT32 uiEvent, const char16_t* wzText, const void* pData,
                           UINT32 uiSize) override;
    void QueueScriptCommandData(UINT32 uiEvent, const char16_t* wzText, const void* pData,
                                UINT32 uiSize) override;
    void PlayPCQuote(PCRecord* pPC, INT32 iQuote, INT32 iValue1, INT32 iValue2,
                     UINT32 uiVolume) override;
    void SpeechReaction(INT32 iSlot, UINT32 uiEvent, UINT32 uiValue) override;
    void SetPortraitExpression(INT32 iSlot, INT32 iExpression) override;
    INT32 PortraitExpression(INT32 iSlot) override;
    void DropCharacterQuotes(PCRecord* pPC) override;
    void ClearQuoteKindFlag(INT32 iSlot, UINT32 uiKind) override;
    void QueuePositionedQuote(INT32 iSlot, INT32 iQuote, const float* pPosition) override;
    void PlayRandomPCQuote(INT32 iQuote) override;
    void QueueScriptCommand(UINT32 uiEvent, UINT32 uiValue) override;
    void UnlockPlayerInput() override;
    // An override must end the text within uiCapacity. A char16_t takes two bytes, so 100
    // characters need 200; keep the unit the same on both sides. After false don't display the
    // buffer.
    bool ReadMSGString(const char* zFile, INT32 iMessage, char16_t* wzText,
                       UINT32 uiCapacity) override;
    void QueueScriptText(const char16_t* wzText) override;
    void StopPlayingQuotes() override;
    void ShowNPCQuoteBox(INT32 iValue, const char16_t* wzText) override;
    bool IsConversationOpen() override;
    bool IsNPCInteractionActive() override;
    // LockPlayerInput doesn't make this true, as the lock isn't remembered. To test locking, let
    // the lock, the unlock and this query share one state.
    bool IsPlayerInputLocked() override;
    // Loading takes the NPCNode and answers a bool, while FreeNPCScript takes an NPCScript. The
    // script pointer therefore has to come from somewhere other than this answer.
    bool LoadNPCScript(NPCNode* pNode) override;
    void FreeNPCScript(NPCScript* pScript) override;
    void ResetNPCScripts() override;
    void ResetNPCInteraction() override;
    void RestockNPCMerchant(NPCNode* pNode) override;
    void AddMerchantStockItem(UINT32 uiNPC, INT32 iItem, UINT32 uiSeconds) override;
    void SetStoryRestartFlag() override;
    void QueueScriptNode(INT32 iNode) override;
    // The item is a pointer and may be null by type, so an override must allow for no gift.
    // BeginNPCInteractionNow returns nothing and takes a position in place of the item; only this
    // form can tell the caller that it was refused.
    bool RequestNPCInteraction(NPCNode* pNode, const PCItem* pGivenItem, INT32 iStartNode,
                               INT32 iFlag1, INT32 iFlag2) override;
    void BeginNPCInteractionNow(NPCNode* pNode, const Vector3* pPosition, INT32 iStartNode,
                                INT32 iFlag1, INT32 iFlag2) override;
    void EndNPCInteraction() override;
    void LockPlayerInput() override;
    void RunFactStoryRoutine(UINT32 uiFact) override;
    bool CharacterChoiceOpen() override;
    void EndCharacterChoice(INT32 iSlot) override;
    void AddNPCKeywords(const char16_t* wzText, UINT32 uiKind) override;
    // The answer 0 ignores the excluded slot: PickQuoteSpeaker(5, 0) still gives 0, the very slot
    // to be left out. A fake must honour iExcludedSlot when its callers rely on it.
    INT32 PickQuoteSpeaker(INT32 iQuote, INT32 iExcludedSlot) override;
    bool SkipSpeechOnClick() override;
    // A price of 0 reads as free of charge, not as unknown. Trade tests need a real price for both
    // directions of fPurchase, and NPCPaymentPrice likewise for payments.
    INT32 ItemTradePrice(const PCItem* pItem, bool fPurchase) override;
    bool TryNPCInteraction(NPCNode* pNode, const Vector3* pPosition, INT32 iNode,
                           bool fSuppress) override;
    bool NPCConversationBusy(INT32 iKind) override;
    void PlayPCReactionQuote(INT32 iSlot, bool fForce) override;
    void PlayOutOfRangeQuote(INT32 iSlot) override;
    void PlayNoLineQuote(INT32 iSlot) override;
    INT32 NPCPaymentPrice() override;
    bool PCQuoteText(PCRecord* pPC, INT32 iQuote, INT32 iValue1, INT32 iValue2, UINT32 uiVolume,
                     char16_t* wzText, UINT32 uiCapacity) override;
    void DrawPCPortrait(INT32 iPortrait, INT32 x, INT32 y, UINT32 uiBltFlags, bool fWithFace,
                        INT32 iSlot) override;
    void NPCTalkHandleKey(const InputEvent& event) override;
    bool NPCTalkKeywordListShown() override;
    bool NPCTalkShowSidePanel(bool fShow) override;
    bool NPCTalkIsInBackground() override;
    void SkipNPCSpeech(INT32 iMode) override;
    bool NPCSpeechInProgress() override;
    void SuspendNPCInteraction() override;
    void RepeatSelectedQuote() override;
    void WriteNPCScriptReport() override;
    void ShowNPCMessage(const char16_t* wzText, bool fWithSound) override;
    void UpdatePartySpeech() override;
    void RedrawPartySpeechBoxes() override;
    void DrawNPCSpeechBox() override;
    bool DrawPortraitFace(INT32 iPortrait, INT32 x, INT32 y, UINT32 uiBltFlags, INT32 iSlot,
                          bool fForce) override;
    // False here reads as someone speaking, while PCIsSpeaking gives false for each slot asked.
    // Code that waits for silence through this call would stay waiting, so a fake should derive it
    // from the same state as PCIsSpeaking.
    bool NoPCSpeaking() override;
    bool PCIsSpeaking(INT32 iSlot) override;
    void IdleQuoteTick() override;
    void ClearIdleQuoteState() override;
    void UpdateNPCInteraction() override;
    void NPCTalkDrawPanels(bool fInvalidate) override;
    void NPCTalkCharacterChanged(INT32 iSlot) override;
    bool NPCTalkPickPocket(INT32 iSlot) override;
    void ResumeNPCInteraction() override;
    bool NPCTalkCharacterChosen(INT32 iSlot) override;
    bool NPCTalkCoversPortrait(INT32 iSlot) override;
    // A separate virtual from ResumeNPCInteraction: overriding one leaves the other as it is. A
    // test that counts resumes has to cover both.
    void ResumeNPCInteractionKeepTrade() override;
    void SetNPCInteractionMode(INT32 iMode) override;
    // InteractionMonster gives 0 and this gives null for it, so going from the current monster to
    // its node ends in a null that must be tested. The ID is signed here but unsigned in other
    // services, so take care when converting it.
    NPCNode* NPCOfMonster(INT32 iMonsterID) override;
    INT32 InteractionMonster() override;
    void FallenMemberQuote() override;
    void FallenMembersQuote() override;
    void AnnounceCompanionAndBoundQuotes() override;
    void LevelEntryEvents() override;
    void SetNPCDebugMode(bool fOn) override;
    bool NPCDebugMode() override;
};

// These are mostly one-way requests, with a few queries that gate them. A fake should settle the
// query first, since a caller that gets false may not make the request at all.
class NotBuiltFrontEndServices : public FrontEndServices
{
  public:
    void CGSEnableSkill(UINT32 uiSkill) override;
    INT32 PortraitFacing(INT32 iPortrait) override;
    void CGSDisableSkill(UINT32 uiSkill) override;
    void RCSShowMessage(const char16_t* wzText) override;
    void RCSSetDirty(UINT32 uiBits) override;
    void LoadingScreenTick() override;
    void AutomapFrameHook() override;
    // Acts as the gate for UpdateAutomap: with false, a caller that asks first leaves the map
    // alone. Counting updates in a test therefore needs both overridden.
    bool AutomapWantsUpdate(const Vector3& position) override;
    void UpdateAutomap() override;
    void AutomapResetForLevel() override;
    void StartEndGameSequence() override;
    // The end of the fade is announced through pfnEnd, which isn't called here, so a screen change
    // hung on it doesn't happen. A fake should keep the pointer and call it when the test lets the
    // fade finish.
    void StartScreenFade(bool fWhite, INT32 iDirection, UINT32 uiDuration, ScreenFadeEnd pfnEnd,
                         bool fOnTop, bool fSelfRender) override;
    bool UpdateScreenFade() override;
    void StartPartyDeadSequence() override;
    void UpdateEndSequence() override;
    // Null here, even after SetCurrentSaveName, because the name isn't stored. A fake should copy
    // the text it is given; the caller's buffer may be gone by the time the name is asked for.
    const char16_t* CurrentSaveName() override;
    // Reading through a handle moves its position, and a routine that reads nothing leaves it
    // where it was. After false a caller must not go on to the next record in the same file, or it
    // would read the nodes as something else.
    bool ReadAutomapNodes(FileHandle hFile) override;
    void SetCurrentSaveName(const char16_t* wzName) override;
    void SetMovieToPlay(INT32 iEntry) override;
};

// Both results of a build are covered here, the bool from the level build and the text sent for
// printing, so a fake that records the two can check a whole build run.
class NotBuiltCompilerServices : public CompilerServices
{
  public:
    // The Octree is made by the caller and passed in writable, so an override fills an existing
    // object and returns just success or failure. On false don't treat its contents as complete.
    bool OctBuildLevel(Octree* pOctree, const char* zPath) override;
    void BuildScreenPrint(const char* zText) override;
};

// Most of these routines take no arguments and return nothing. The bool queries matter to the
// running game, because input and drawing code may change course on them.
class NotBuiltDevToolsServices : public DevToolsServices
{
  public:
    bool IsMipeActive() override;
    void MipeToggle() override;
    // False lets a caller that treats the answer as handled pass the key on to the game, and
    // MipeMouseEvent does the same for the mouse. A fake that returns true would swallow the
    // input.
    bool MipeHandleKey(const InputEvent& event) override;
    bool MipeMouseEvent(UINT16 usType, INT32 x, INT32 y) override;
    void MipeMouseOver() override;
    // False reads as input being refused, although IsMipeActive says the tool is off. Ask
    // IsMipeActive first and consult this one only when it is true; otherwise the world gets no
    // input.
    bool MipeAllowsWorldInput() override;
    bool MipeFullKeyHandling() override;
    bool MipeGeneratorNearCamera() override;
    bool MipeAnimationLine(WideString* pLine) override;
    bool NotesRecorderActive() override;
    void NotesRecorderStart() override;
    // The answer is a UINT8, not a bool, so it can tell more than two outcomes apart. Ask
    // NotesRecorderActive first, since 0 here doesn't say whether a recorder was running.
    UINT8 NotesRecorderKey(const InputEvent& event) override;
    void NotesRecorderFinish() override;
    // The dump, print and patch routines return nothing and take no path, so a caller can't learn
    // from the call whether any output was produced. A test has to override them to see that they
    // were reached.
    void TestDumpDir7DupItems() override;
    void TestDumpMonsterXPAndLevel() override;
    void TestDumpProfessionChangeLevels() override;
    void TestDumpMonsterTypeAndMLS() override;
    void PrintNewItemDatabase(bool fSort, bool fGroup) override;
    void PatchItemDatabase() override;
    void PrintNewMonsterDatabase() override;
    void PatchMonsterDatabase() override;
    void PatchMonsterSpells() override;
    void PatchItemSpells() override;
    void TestDumpRetiredSpellItems() override;
    void TestDumpMonstersMet() override;
    void TestExportAllChars() override;
    void TestAfflictParty() override;
    void PrintItemPopulation() override;
    void TestFireMissileAtMonster(INT32 iMissile, INT32 iMonsterID) override;
    // Has the same parameter types as TestFireMissileAtMonster, so a fake of the wrong one still
    // compiles. The missile type comes first and the monster ID second in both, and both are
    // INT32, so swapped arguments go unnoticed too.
    void TestFireMissileAtCharacter(INT32 iMissile, INT32 iMonsterID) override;
    void UpdateMonsterSizes() override;
};
