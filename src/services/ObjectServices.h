#pragma once
// What the game state and the rendering layer ask of the animated world
// objects: the missile and spell tables, the object bookkeeping and the
// camera shake.

#include "platform/FileManager.h"
#include "platform/Types.h"
#include "services/Vector3.h"

struct World;
class Monster;
class Navigator;
class PathAI;
class srNode;
struct PathRequest;

// What Monster3DGetState and Monster3DSetState address on a 3D monster
// object. 0 to 9 are the monster's own state queries.
inline constexpr INT32 MONSTER_QUERY_NUM_FRAMES = 0; // frames of the current cycle
inline constexpr INT32 MONSTER_QUERY_CYCLE_COUNT = 1;
inline constexpr INT32 MONSTER_QUERY_AT_END = 2; // the frame is at the end of its play direction
inline constexpr INT32 MONSTER_QUERY_AT_START = 3;
inline constexpr INT32 MONSTER_QUERY_FRAME = 4;
inline constexpr INT32 MONSTER_QUERY_PLAYABLE = 5; // the current cycle has a valid frame count
inline constexpr INT32 MONSTER_QUERY_CURRENT_CYCLE = 6;
inline constexpr INT32 MONSTER_QUERY_CYCLE_FINISHED = 7; // the current cycle is complete
inline constexpr INT32 MONSTER_QUERY_SUB_CYCLE = 9;
// The object's further values, numbered clear of the state queries.
inline constexpr INT32 MONSTER_QUERY_READY = 32;
inline constexpr INT32 MONSTER_QUERY_PENDING_CYCLE = 33; // -1 none
inline constexpr INT32 MONSTER_QUERY_DAMAGE_FRAMES = 34; // damage frames of the model
inline constexpr INT32 MONSTER_QUERY_DAMAGE_FRAME = 35;  // the damage frame shown
inline constexpr INT32 MONSTER_QUERY_MUST_REBUILD = 36;
inline constexpr INT32 MONSTER_QUERY_SKIN = 37;
inline constexpr INT32 MONSTER_QUERY_MONSTER_ID = 38;
inline constexpr INT32 MONSTER_QUERY_SORT_KEY = 39;
inline constexpr INT32 MONSTER_QUERY_PICKABLE = 40;
inline constexpr INT32 MONSTER_QUERY_UNBORN = 41;
inline constexpr INT32 MONSTER_QUERY_PLACEMENT_FLAG = 42;
inline constexpr INT32 MONSTER_QUERY_NEVER_COMBAT = 43; // the never-enter-combat byte
inline constexpr INT32 MONSTER_QUERY_RUNS_SCRIPT = 44;
inline constexpr INT32 MONSTER_QUERY_FLAGS = 45;
inline constexpr INT32 MONSTER_QUERY_MODEL_MEMORY = 46; // bytes its model took to load

struct ItemRep;
using MonsterCycleCallback = void (*)(Monster*);
using ShakeEndCallback = void (*)();

class ObjectServices
{
  public:
    virtual ~ObjectServices() = default;

    virtual bool LoadMissileTables() = 0;
    virtual void FreeMissileTables() = 0;
    virtual bool LoadSpellTables() = 0;
    virtual void FreeSpellTables() = 0;

    // 3, 5, 8, 11, 14 or 18 for spell levels 2 to 7, else 1.
    virtual UINT32 GetSpellTableTier(UINT32 uiSpell) = 0;

    // The engine's bookkeeping of world objects, started with two limits (-1
    // for the default) by 3D start-up and shut down by 3D shutdown.
    virtual void StartObjectBookkeeping(INT32 iLimit1, INT32 iLimit2) = 0;
    virtual void ShutdownObjectBookkeeping() = 0;

    // A running camera shake gives its offset (three floats).
    virtual bool CameraShakeOffset(float* pOffset) = 0;

    // Item models (ItemRep): read from Data\Items3D\<name>.itm.
    virtual bool LoadItemRep(const char* zName, ItemRep** ppRep) = 0;
    virtual void DestroyItemRep(ItemRep* pRep) = 0;
    virtual void ItemSetPosition(ItemRep* pRep, const float* pPosition) = 0;
    virtual void ItemGetPosition(ItemRep* pRep, float* pPosition) = 0;
    virtual void ItemRepSetRotation(ItemRep* pRep, INT32 iDegrees) = 0;
    virtual void ItemAddToWorld(ItemRep* pRep) = 0;
    virtual void ItemRemoveFromWorld(ItemRep* pRep) = 0;
    virtual void ItemSetRepFlags(ItemRep* pRep, UINT32 uiMask, bool fOn) = 0;
    virtual UINT32 ItemGetRepFlags(ItemRep* pRep) = 0;
    virtual void ItemSetHighlight(ItemRep* pRep, bool fOn) = 0;
    virtual bool ItemIsUnderMouse(ItemRep* pRep) = 0;
    // -1 without bounds.
    virtual float ItemDistanceFromCamera(ItemRep* pRep) = 0;
    virtual bool ItemGetBounds(ItemRep* pRep, float* pMin, float* pMax) = 0;
    virtual void ItemGetTopPosition(ItemRep* pRep, float* pPosition) = 0;
    virtual void* ItemRepGetNode(ItemRep* pRep) = 0;
    virtual void ItemStartGlow(ItemRep* pRep) = 0;
    // Fires the model's trigger; false when it refuses the taking.
    virtual bool ItemFireTrigger(ItemRep* pRep) = 0;
    virtual bool IsPointInCameraView(const float* pPoint) = 0;
    virtual void Monster3DFreezeAll() = 0;
    // Every navigator moves again; their path clocks restart.
    virtual void Monster3DUnfreezeAll() = 0;
    // ---- the 3D monster object (a Monster of the animated world objects)
    virtual Monster* Monster_ReadAllCycles_wrap(const char* zGraphicsFile, INT32 iMode) = 0;
    virtual bool FindCycleList(const char* zGraphicsFile) = 0;
    virtual void Monster3DAddToWorld(Monster* pMonster) = 0;
    virtual void Monster3DRemoveFromWorld(Monster* pMonster) = 0;
    virtual void Monster3DDelete(Monster* pMonster) = 0;
    virtual void Monster3DSetPosition(Monster* pMonster, const Vector3& position) = 0;
    virtual bool Monster3DGetPosition(Monster* pMonster, Vector3* pPosition) = 0;
    virtual void Monster3DSetCycle(Monster* pMonster, INT32 iCycle, INT32 iFrame) = 0;
    virtual void Monster3DQueueCycle(Monster* pMonster, INT32 iCycle) = 0;
    virtual void Monster3DQueueBehaviour(Monster* pMonster, INT32 iBehaviour) = 0;
    virtual bool Monster3DIsCyclePlaying(Monster* pMonster, INT32 iCycle) = 0;
    virtual bool Monster3DIsCycleSupported(Monster* pMonster, INT32 iCycle) = 0;
    // Whether DIE plays or is queued.
    virtual bool Monster3DIsDying(Monster* pMonster) = 0;
    // What combat waits on: a cycle queued, shrinking, the cycle playing
    // (-1 none), the cycle past the middle of its frames, the turn toward a
    // wanted heading not yet done.
    virtual bool Monster3DHasQueuedCycle(Monster* pMonster) = 0;
    virtual bool Monster3DIsShrinking(Monster* pMonster) = 0;
    virtual INT32 Monster3DCurrentCycle(Monster* pMonster) = 0;
    virtual bool Monster3DCycleHalfPlayed(Monster* pMonster) = 0;
    virtual bool Monster3DStillTurning(Monster* pMonster) = 0;
    // Turns the monster toward the party, or toward the other monster, at
    // once or over time; not one whose record holds it to movement mode 1.
    virtual void Monster3DGetInfo(Monster* pMonster, bool fAtOnce) = 0;
    virtual void Monster3DFaceMonster(Monster* pMonster, Monster* pOther, bool fAtOnce) = 0;
    virtual void Monster3DFacePoint(Monster* pMonster, const Vector3& point, bool fAtOnce) = 0;
    // Outside a fight navigators move freely; in one they make combat moves.
    virtual void Monster3DSetCombatMode(bool fFreeMovement) = 0;
    // Values of the object by MONSTER_QUERY_*; -1 when it has none.
    virtual INT32 Monster3DGetState(Monster* pMonster, INT32 iQuery) = 0;
    virtual void Monster3DSetState(Monster* pMonster, INT32 iQuery, INT32 iValue) = 0;
    virtual void MonsterSetAnimating(Monster* pMonster, bool fAnimating) = 0;
    virtual void Monster3DSetTargetingBits(Monster* pMonster, UINT32 uiBits, bool fOn) = 0;
    virtual UINT32 Monster3DGetTargetingBits(Monster* pMonster) = 0;
    // Loads a behaviour script from Data\Monsters\Scripts (null: none).
    virtual bool MonsterSetScript(Monster* pMonster, const char* zScript) = 0;
    virtual const char* MonsterScriptName(Monster* pMonster) = 0;
    virtual bool MonsterIsActive(Monster* pMonster) = 0;
    virtual bool MonsterIsVisible(Monster* pMonster) = 0;
    virtual void MonsterStartFade(Monster* pMonster, float flSeconds) = 0;
    virtual bool MonsterFadeDone(Monster* pMonster) = 0;
    virtual void MonsterRunAfterFade(Monster* pMonster) = 0;
    virtual void MonsterScaleRange(Monster* pMonster, float* pflMin, float* pflMax) = 0;
    virtual float MonsterScale(Monster* pMonster) = 0;
    virtual void MonsterSetScale(Monster* pMonster, float flScale) = 0;
    // Bounds and movement follow the scale and the cycle.
    virtual void MonsterRefreshBounds(Monster* pMonster) = 0;
    virtual float MonsterRadius(Monster* pMonster, bool fWide) = 0;
    virtual Navigator* Monster3DNavigator(Monster* pMonster) = 0;
    virtual const char* Monster3DName(Monster* pMonster) = 0;
    virtual float AngleToTargetFromParty(const Vector3& point) = 0;
    virtual void MonsterShowDamageNumber(Monster* pMonster, UINT32 uiDamage) = 0;
    virtual bool MonsterCycleInterruptable(Monster* pMonster, INT32 iCycle) = 0;
    // Visual effects of conditions (number - 1) and enchantments (slot + 16).
    virtual void MonsterStartEffect(Monster* pMonster, INT32 iEffect) = 0;
    virtual void MonsterStopEffect(Monster* pMonster, INT32 iEffect) = 0;
    virtual void MonsterRemoveSpellEffects(Monster* pMonster) = 0;
    // Drops the object's current target, its has-target bit and its script's pending move.
    virtual void MonsterClearTarget(Monster* pMonster) = 0;

    // The 3D object's home: bound to it, where it is (zero until first set).
    virtual bool Monster3DHomeBound(Monster* pMonster) = 0;
    virtual bool Monster3DGetHome(Monster* pMonster, Vector3* pHome) = 0;
    virtual void Monster3DSetHome(Monster* pMonster, const Vector3& home) = 0;
    // Movement hold 0..2 of the 3D object.
    virtual bool Monster3DMovementHold(Monster* pMonster, UINT32 uiHold) = 0;
    // Length of the object's cycle 0 or 1 (its two time counters).
    virtual UINT32 Monster3DCycleLength(Monster* pMonster, UINT32 uiCycle) = 0;
    // The world position of the monster's attachment point.
    virtual void Monster3DGetAttachPoint(Monster* pMonster, Vector3* pPoint, Vector3* pSecond) = 0;
    // The object's first and second aiming heights above its position; false
    // when it has none.
    virtual bool Monster3DAimingHeights(Monster* pMonster, float* pflFirst, float* pflSecond) = 0;
    // The level sub-mesh node the object stands in (null: none).
    virtual void Monster3DSetLevelMeshNode(Monster* pMonster, srNode* pNode) = 0;

    // ---- point queues of navigators (PathAI)
    virtual PathAI* PathAICreate(INT32 iObjectId) = 0;
    virtual void PathAIAddPoint(PathAI* pPathAI, const Vector3& point) = 0;
    virtual void PathAIClearPoints(PathAI* pPathAI) = 0;
    virtual bool PathAINextPoint(PathAI* pPathAI, Vector3* pPoint) = 0;
    virtual bool PathAIAtEnd(PathAI* pPathAI) = 0;
    virtual void PathAISetDistanceMode(PathAI* pPathAI, bool fOn) = 0;
    virtual void PathAISetLooping(PathAI* pPathAI, bool fOn) = 0;
    virtual void PathAIRestartClock(PathAI* pPathAI) = 0;

    // ---- steering along a route (the path-parameter object)
    // One step toward the route's current point.
    virtual void PathParamsStep(PathRequest& request, bool fLeaderRoute) = 0;
    // One step toward a waypoint point; nonzero when the point counts as reached.
    virtual UINT8 PathParamsWayPointStep(PathRequest& request, bool fLeaderRoute) = 0;

    // ---- the per-frame steps of a world's objects
    // The frame-bound object state is reset (a level is loaded).
    virtual void ResetFrameObjects() = 0;
    virtual void PrepareMonsterFrame() = 0;
    // The monster's cycle leaves the world, its level of detail is chosen
    // from the camera position, then its update and world step run.
    virtual void UpdateWorldMonster(Monster* pMonster, World* pWorld, const float* pCamera) = 0;
    virtual void UpdateMissilesAndSpellEffects(World* pWorld) = 0;
    virtual void DestroyMissilesAndSpellEffects(World* pWorld) = 0;
    virtual void UpdateCameraShakes() = 0;
    virtual void UpdateWorldItem(ItemRep* pRep) = 0;
    // A scripted camera's path record advances one step and is applied to
    // the node; true once the path reports its end.
    virtual bool CameraPathStep(PathAI* pPath, srNode* pNode) = 0;
    // ---- the paths that lights move along
    virtual PathAI* PathAIDuplicate(PathAI* pPath) = 0;
    virtual void FreePathAI(PathAI* pPath) = 0;
    virtual INT32 PathAIPointCount(PathAI* pPath) = 0;
    virtual void PathAISetPosition(PathAI* pPath, INT32 iPoint) = 0;
    virtual void PathAIApplyToNode(PathAI* pPath, srNode* pNode) = 0;

    // Calls the function once with the object when that cycle gives way.
    virtual void MonsterSetCycleEndCallback(Monster* pMonster, INT32 iCycle,
                                            MonsterCycleCallback pCallback) = 0;
    // A camera shake of so many seconds and strength; the function runs at its end.
    virtual void StartCameraShake(float flSeconds, float flStrength, ShakeEndCallback pOnEnd) = 0;

    // ---- what the level reader asks of paths and placed objects
    // Reads one path record at the file position into a new path.
    virtual bool PathAIRead(PathAI** ppPath, FileHandle hFile) = 0;
    virtual void PathAISetPointSnapping(PathAI* pPath, bool fOn) = 0;
    virtual void PathAISetSpeed(PathAI* pPath, float flSpeed) = 0;
    // Distance mode with the second motion flag set.
    virtual void PathAISetCameraMode(PathAI* pPath) = 0;
    virtual void PathAISetIndex(PathAI* pPath, INT32 iIndex) = 0;
    // The level of detail for the viewer's position (three floats).
    virtual void GrCycleChooseLOD(Monster* pMonster, const float* pViewer) = 0;
    // The meshes of an animated object's list of a kind, and its kind byte.
    virtual UINT32 AnimObjMeshCount(void* pAnimObject, INT32 iKind) = 0;
    virtual srNode* AnimObjMeshNode(void* pAnimObject, INT32 iKind, UINT32 uiIndex) = 0;
    virtual INT32 AnimObjKind(void* pAnimObject) = 0;
    // ---- what the 3D cursor asks of its model
    // A monster object from its cycle file in the folder; null on failure.
    virtual Monster* Monster3DCreateFromFile(World* pWorld, const char* zFolder,
                                             const char* zModel) = 0;
    // The object then always takes part in the scene.
    virtual void Monster3DSetAlwaysActive(Monster* pMonster) = 0;
    // Its box relative to its origin.
    virtual bool Monster3DGetBounds(Monster* pMonster, Vector3* pMin, Vector3* pMax) = 0;
    // ---- the information dialogs
    // The stored 447-byte image of a spell's table record, null for a number
    // outside the table.
    virtual const UINT8* SpellTableRecordImage(UINT32 uiSpell) = 0;

    // ---- monster movement, scripts and steering parameters
    // Reads Data\Monsters\pathparms.txt; false when it cannot be opened.
    virtual bool ReadPathParams() = 0;
    // Moves the monster away from the party; the navigator's answer.
    virtual UINT32 Monster3DFleeParty(Monster* pMonster) = 0;
    // In combat: approaches the party, or another monster, to a distance
    // band with the aim offset; 1 arrived, 3 with *pfBlocked set: blocked.
    virtual UINT32 Monster3DApproachParty(Monster* pMonster, float flDistance, float flRange,
                                          const Vector3& aim, INT32 iRangeCategory,
                                          float flHeadingOffset, bool* pfBlocked) = 0;
    virtual UINT32 Monster3DApproachMonster(Monster* pMonster, Monster* pOther, float flDistance,
                                            float flRange, const Vector3& aim,
                                            INT32 iRangeCategory, float flHeadingOffset,
                                            bool* pfBlocked) = 0;
    virtual void Monster3DSetFrozen(Monster* pMonster, bool fFrozen) = 0;
    // The navigator has reached its goal (or stopped).
    virtual bool Monster3DArrived(Monster* pMonster) = 0;
    // A combat move starts: the move is no longer finished; at the round's
    // first move the distance moved starts again from 0.
    virtual void Monster3DStartCombatMove(Monster* pMonster, bool fRestartDistance) = 0;
    // The share of the move allowance used, in per cent up to 100.
    virtual INT32 Monster3DMoveAllowanceUsed(Monster* pMonster) = 0;
    virtual void Monster3DSetMovementRate(Monster* pMonster, float flRate) = 0;
    // Resumes a woken monster: animation from now, its cycle restarted, its
    // navigator going again.
    virtual void Monster3DWake(Monster* pMonster) = 0;
    // The spell or ranged-attack cycle starts (the missile or spell leaves
    // at the cycle's release frame).
    virtual bool MonsterStartAttackCycle(Monster* pMonster, INT32 iCycle) = 0;
    // Moves a monster's script on to the label; false without it.
    virtual bool MonScriptJumpToLabel(Monster* pMonster, const char* zLabel) = 0;

    // ---- what combat asks of the 3D monster: distances, launch points and
    // the marks of targeting
    // Between the navigators less both radii (the party's point is the
    // camera lowered by its eye height).
    virtual float Monster3DDistanceToParty(Monster* pMonster) = 0;
    virtual float Monster3DDistanceTo(Monster* pMonster, Monster* pOther) = 0;
    // The world point the monster's missile or spell leaves from; false when
    // its model marks none.
    virtual bool MonsterStartRangedAttack(Monster* pMonster, Vector3* pPoint) = 0;
    virtual bool MonsterStartSpellCycle(Monster* pMonster, Vector3* pPoint) = 0;
    // The highlight colour (red, green, blue, alpha).
    virtual void Monster3DSetHighlight(Monster* pMonster, const float* pColour) = 0;
    virtual void Monster3DGetHighlight(Monster* pMonster, float* pColour) = 0;
    virtual void ShowTargetTriangleOnMonster(INT32 iSlot, Monster* pMonster, bool fShow) = 0;
    // The monster's mesh node is the node picked under the mouse.
    virtual bool Monster3DIsUnderMouse(Monster* pMonster) = 0;
    // The sight and trace tests of the 3D monster (the party's eye is the camera).
    virtual bool MonsterCanSeeParty(Monster* pMonster) = 0;
    virtual void MonsterTraceToParty(Monster* pMonster, bool* pfClear, bool* pfNoWall) = 0;
    virtual bool PartyCanSeeMonster(Monster* pMonster, bool fBoxMode) = 0;
    virtual void MonsterTraceFromPoint(Monster* pMonster, bool* pfClear, bool* pfNoWall,
                                       const Vector3* pPoint) = 0;
    virtual bool MonsterCanSeeMonster(Monster* pMonster, Monster* pOther) = 0;
    virtual void MonsterTraceToMonster(Monster* pMonster, Monster* pOther, bool* pfClear,
                                       bool* pfNoWall) = 0;
    virtual bool MonsterCanSeePoint(Monster* pMonster, const Vector3& point) = 0;
    // Its eye (the navigator position raised by its eye height), heading and eye height.
    virtual void MonsterEyePosition(Monster* pMonster, Vector3* pEye) = 0;
    virtual float MonsterHeading(Monster* pMonster) = 0;
    virtual float MonsterEyeHeight(Monster* pMonster) = 0;
    // Fades of a concealed monster coming into and going out of sight.
    virtual void MonsterFadeIn(Monster* pMonster, float flSeconds) = 0;
    virtual void MonsterFadeOut(Monster* pMonster, float flSeconds) = 0;
    // Faded out: hidden from view.
    virtual bool MonsterHidden(Monster* pMonster) = 0;
    // -1 without bounds.
    virtual float Monster3DDistanceFromCamera(Monster* pMonster) = 0;
    // The length of the monster's planned path to the point, searched no
    // farther than the limit; -1 when there is none.
    virtual float MonsterPathLength(Monster* pMonster, const Vector3& target, float flLimit) = 0;

    // ---- the 3D monster's part of a saved monster entry
    // The script block (a byte 1, the name, wait state, line, condition count
    // and bytes; a single 0 without a script) and the orders block (four
    // bytes, two floats, a byte, a counted point list, a point, two bytes).
    // Each answers its size, filling the buffer only when it is large enough.
    virtual UINT32 Monster3DSaveScript(Monster* pMonster, UINT8* pBuffer, UINT32 uiCapacity) = 0;
    virtual UINT32 Monster3DSaveOrders(Monster* pMonster, UINT8* pBuffer, UINT32 uiCapacity) = 0;
    // Take the blocks back; false for a block that is short or inconsistent
    // or names a script that cannot be loaded.
    virtual bool Monster3DRestoreScript(Monster* pMonster, const UINT8* pBytes, UINT32 uiSize) = 0;
    virtual bool Monster3DRestoreOrders(Monster* pMonster, const UINT8* pBytes, UINT32 uiSize) = 0;
    // The loaded monster models' memory, counted once per model name.
    virtual UINT32 MonsterModelMemoryTotal() = 0;
};
