// Level 9, the second floor of the monastery: the bell that rings by its
// dial and the micro door that leaves an item behind.

#include "game/ItemManager.h"
#include "level/Prop.h"
#include "level/scripts/LevelScripts.h"
#include "level/scripts/MasterFunctionList.h"
#include "render/3dapi.h"

namespace
{
// The content keys of the level: trigger, prop and sound names.
namespace keys
{
constexpr const char* BELL_BUTTON = "bell_button";
constexpr const char* BELL_SWITCH = "bellringswitch";
constexpr const char* MICRO_DOOR = "micro_door2";
constexpr const char* DIAL = "dial1";
constexpr const char* BELL_SOUNDS[] = {"Data\\Sound\\Ambients\\Mon2Bell1.wav",
                                       "Data\\Sound\\Ambients\\Mon2Bell2.wav",
                                       "Data\\Sound\\Ambients\\Mon2Bell3.wav"};
} // namespace keys

constexpr INT32 LAST_BELL_SEGMENT = 2;
constexpr INT32 MICRO_DOOR_ITEM = 727;
constexpr float MICRO_DOOR_POINT[3] = {13085.0f, -80.0f, -49440.0f};
constexpr UINT32 WORLD_ITEM_MODEL_FLAGS = 3;

bool BellButton(Trigger*)
{
    const Prop* pDial = FindPropByName(GetWorld(), keys::DIAL);
    if (pDial == nullptr)
        return true;
    const INT32 iSegment = pDial->GetCurrentSegment();
    if (iSegment < 0 || iSegment > LAST_BELL_SEGMENT)
        return true;
    PlayLevelSound(keys::BELL_SOUNDS[iSegment]);
    if (iSegment == LAST_BELL_SEGMENT)
    {
        SetTriggerEnabled(RequireTrigger(keys::BELL_SWITCH, "pPropTrigger"), false);
        SetTriggerEnabled(RequireTrigger(keys::BELL_BUTTON, "pPropTrigger"), false);
    }
    return true;
}

bool MicroDoor(Trigger*)
{
    ITEM_STRUCT* pItem =
        CreateNewWorldItem(MICRO_DOOR_ITEM, MICRO_DOOR_POINT, WORLD_ITEM_MODEL_FLAGS, true);
    if (pItem != nullptr)
        ActivateItem(pItem);
    return true;
}

constexpr LevelBinding BINDINGS[] = {
    {keys::BELL_BUTTON, BellButton},
    {keys::MICRO_DOOR, MicroDoor},
};
} // namespace

void BindMonastery2()
{
    BindTriggers(BINDINGS);
}
