#pragma once
// What level script code has in common: the per-frame task list, the script
// flags, the region cubes' handlers and the services a level's functions
// call (groups and sounds at a point, level messages, the away-camp chest).
// Each level file binds its callbacks to its triggers by name; a level file
// that names a trigger its level file lacks is a broken level.

#include <cstddef>

#include "level/Trigger.h"
#include "platform/Types.h"
#include "world/Vector3.h"

struct CubeMarker;
struct MonsterGroupEntry;
struct MonsterInfoEntry;
class dvSound3D;
class Prop;

// ---- level tasks
// A task takes one command; the values below, or a resume value that the
// level's init step read back from a trigger variable.
using LevelTask = void (*)(INT32 iCommand);
inline constexpr INT32 TASK_STEP = 0;
inline constexpr INT32 TASK_SAVE = -1;
inline constexpr INT32 TASK_START = -268435457; // every bit but bit 28

// Appends the task (a task may be listed twice and then runs twice); false
// when the list cannot grow, leaving it as it was.
bool RegisterLevelTask(LevelTask pfnTask);
UINT32 LevelTaskCount();
LevelTask LevelTaskAt(UINT32 uiIndex);
// Empties the list (the binding does; nothing else does).
void ClearLevelTasks();
// One TASK_STEP of every listed task, dropping those that say they are done;
// tasks listed during the pass wait for the next one.
void RunLevelTasks();
// TASK_SAVE to every listed task, in order.
void SaveLevelTasks();

// ---- script flags (never saved)
extern bool gfLevelTaskDone;
extern bool gfScriptFiring;
extern bool gfConversationEnded;
// The tick count at which a story monster's spell cycle ended, for the level
// code that waits on it; the two flags that let the camera scene end with
// its conversation (the first alone, or the second with its NPC present).
extern UINT32 guiStoryCastTick;
extern bool gfStorySceneTalks;
extern bool gfStorySceneTalksWithNPC;
extern CubeMarker* gpLastRegion;
// The level whose surfaces give the party grip, and whether the party carries
// the grip item (item 596): the party collision's own two switches.
bool LevelIsSeaCaves();
bool PartyHasItem596();

// ---- callbacks shared by every level
bool ReturnFalseStub(Trigger* pTrigger);
bool ScreenReturnTrue(Trigger* pTrigger);

// One row of a level's binding table.
struct LevelBinding
{
    const char* zTrigger;
    TriggerCallback pfnCallback;
};
inline constexpr const char* MISSING_TRIGGER_MESSAGE =
    "Missing trigger '%s'! It's not in the LVL file!";
// The named trigger; a missing one is a broken level file (the assertion
// names the expression given).
Trigger* RequireTrigger(const char* zName, const char* zExpression = "pTrigger");
void BindTriggers(const LevelBinding* pBindings, size_t uiCount);
template <size_t N> void BindTriggers(const LevelBinding (&bindings)[N])
{
    BindTriggers(bindings, N);
}

// ---- helpers of the level files
// Fires the trigger with -1 (nothing for null); FireScripted marks the
// firing as the script's own so that the trigger's callback can tell it
// from the player's use.
void FireTrigger(Trigger* pTrigger);
void FireTriggerNamed(const char* zName);
void FireScripted(Trigger* pTrigger);
// The prop a trigger is shown as; asserts the trigger is a prop's.
Prop* PropOfTrigger(Trigger* pTrigger);
bool PropIsRunning(const Prop* pProp);
void SetTriggerActive(const char* zName, bool fActive);
void SetTriggerEnabled(Trigger* pTrigger, bool fEnabled);
bool FindPosition(const char* zName, Vector3* pPosition);
bool VariableExists(const char* zName);
// The variable's value, or the fallback while it does not exist.
INT32 VariableOr(const char* zName, INT32 iFallback);
// Sets the variable, defining it first when missing.
void StoreVariable(const char* zName, INT32 iValue);
// The value, after defining the variable with it when missing.
INT32 VariableDefined(const char* zName, INT32 iDefault);
// An item number the item database holds (saved variables may hold others).
bool IsItemNumber(INT32 iItemNo);
// The item on the cursor, -1 for an empty cursor.
INT32 CursorItem();
// PartyFindItem over the cursor, every character and the party inventory.
bool PartyHolds(INT32 iItemNo);
bool InCombat();
void PlayLevelSound(const char* zPath);

// ---- the 3D monster objects (false, 0 or nothing for null)
class Monster;
bool MonsterObjectPosition(Monster* pMonster, Vector3* pPosition);
float MonsterObjectTopHeight(const Monster* pMonster);
void MonsterObjectFaceTowards(Monster* pMonster, const Vector3& point);
void MonsterObjectFadeOut(Monster* pMonster, INT8 iAfterFade);
void MonsterObjectFadeIn(Monster* pMonster, float flSeconds);
float MonsterObjectRadius(Monster* pMonster);
// The navigator's mode word.
UINT32 MonsterObjectNavMode(const Monster* pMonster);
void MonsterObjectSetPosition(Monster* pMonster, const Vector3& position);

// ---- services
// The dispositions are the monster records' (DISP_NEUTRAL, DISP_HOSTILE,
// DISP_FRIENDLY).
// Leaves the group the disposition its species gives it.
inline constexpr UINT8 DISP_DEFAULT = 0xFF;
// On ground: the position's height becomes the floor's under it (the
// caller's position too). Null when no group could be made.
MonsterGroupEntry* CreateMonsterGroupAt(UINT32 uiSpecies, UINT32 uiCount, Vector3* pPosition,
                                        UINT8 ubDisposition, bool fOnGround, bool fIdentified,
                                        bool fAnnounce);
// The same at a named position; null without it.
MonsterGroupEntry* CreateMonsterGroupAtNamed(UINT32 uiSpecies, UINT32 uiCount,
                                             const char* zPosition, UINT8 ubDisposition,
                                             bool fOnGround);
MonsterInfoEntry* FirstGroupMember(MonsterGroupEntry* pGroup);
// A playing positional sound (volume 0..1, range in metres); null for a
// negative volume or when the sound cannot be made.
dvSound3D* CreateSound3DAt(const char* zWave, float x, float y, float z, float flVolume,
                           float flRange, bool fLoop);
// Message n of the level's message file, queued as script text.
bool ShowLevelMessage(INT32 iMessage);
void FillAwayCampChest();

// ---- region cubes
inline constexpr INT32 REGION_VALUE_TEXT = 0;
inline constexpr INT32 REGION_VALUE_HIDDEN = 1;
inline constexpr INT32 REGION_VALUE_TYPE = 2;
inline constexpr INT32 REGION_EVENT_MOVE = 0;
inline constexpr INT32 REGION_EVENT_ENTER = 1;
inline constexpr INT32 REGION_EVENT_LEAVE = 2;
inline constexpr INT32 REGION_EVENT_REST = 3;
inline constexpr INT32 REGION_EVENT_MAGIC = 4;
inline constexpr INT32 REGION_EVENT_OFFERING = 8;
// Runs the handlers of the region cubes at the monster (null: the party);
// true when one of them took the event.
bool DispatchRegionEvent(MonsterInfoEntry* pMonster, INT32 iEvent, UINT8 ubArgument);
void ResetRegionTracking();

// ---- the level table of script bindings
// Levels 16 and 38: the camp with or without its prisoner, by the story.
INT32 ResolveCampLevel(INT32 iLevel);
void BindLevelFunctions(INT32 iLevel);

// ---- the offering items (the use-item code and a front-end screen ask)
struct PCItem;
bool IsOfferingItem(const PCItem* pItem);
// True when the use was the offering's (the item is laid down or refused
// with a text); false leaves the use to the caller.
bool UseOfferingItem(PCItem* pItem);

// The three Ascension items the party holds (0 to 3).
INT32 AscensionItemsHeld();
