// Level 19, the upper floor of the Vorrak castle: the offering box that
// trades an elemental token for its treasure behind the slip door.

#include "game/AttributesSkills.h"
#include "game/ItemManager.h"
#include "game/NPCScriptingFacts.h"
#include "level/scripts/LevelScripts.h"
#include "level/scripts/MasterFunctionList.h"
#include "services/CombatServices.h"
#include "services/ConversationServices.h"
#include "services/InterfaceServices.h"
#include "services/ServiceRegistry.h"

namespace
{
// The content keys of the level: trigger, variable and position names.
namespace keys
{
constexpr const char* AIR_BOX = "AirBox";
constexpr const char* DOOR_DONE = "DoorDone";
constexpr const char* DOOR = "TDoor1";
constexpr const char* DOOR_OPEN = "TdoorOpen";
constexpr const char* MAKE_TREASURE = "TMakeTreasure";
constexpr const char* TREASURE_NUMBER = "TMakeTreasureNumber";
constexpr const char* SLIP_POSITION = "NP_SlipItem";
} // namespace keys

constexpr UINT32 FACT_OFFERED = 566;
constexpr INT32 OFFERING_FACTION = 18;
constexpr UINT32 TEXT_WRONG_OFFERING = 2408;
constexpr UINT32 TEXT_NO_EFFECT = 2402;
constexpr UINT32 WORLD_ITEM_MODEL_FLAGS = 3;

struct Offering
{
    INT32 iToken;
    INT32 iTreasure;
};
constexpr Offering OFFERINGS[] = {{459, 455}, {461, 287}, {460, 458}, {462, 81}};

// Linear search of the offering pairs: token 461 gives treasure 287. The result is -1 for an item
// that is not a token, which AirBox reads as a refusal.
INT32 TreasureFor(INT32 iToken)
{
    for (const Offering& offering : OFFERINGS)
        if (offering.iToken == iToken)
            return offering.iTreasure;
    return -1;
}

void DropTreasure(INT32 iTreasure)
{
    Vector3 at;
    // A saved treasure number that names no item drops nothing.
    if (IsItemNumber(iTreasure) && FindPosition(keys::SLIP_POSITION, &at))
    {
        const float position[3] = {at.x, at.y, at.z};
        ITEM_STRUCT* pItem = CreateNewWorldItem(iTreasure, position, WORLD_ITEM_MODEL_FLAGS, true);
        if (pItem != nullptr)
            ActivateItem(pItem);
    }
    // The door is fired even when nothing was dropped, so a bad treasure number or a missing
    // position does not hold it up.
    FireTriggerNamed(keys::DOOR);
}

void QueueGameText(UINT32 uiText)
{
    GetConversationServices().QueueScriptText(GameTextOrEmpty(uiText));
}

bool AirBox(Trigger*)
{
    const INT32 iCursor = CursorItem();
    const INT32 iTreasure = TreasureFor(iCursor);
    if (iTreasure < 0)
    {
        // An item that is no token gets both messages, while an empty cursor, below 0, gets just
        // the second. The item stays on the cursor.
        if (iCursor >= 0)
            QueueGameText(TEXT_WRONG_OFFERING);
        QueueGameText(TEXT_NO_EFFECT);
        return true;
    }
    SetFact(FACT_OFFERED, 1);
    GetCombatServices().SetFactionAttitude(OFFERING_FACTION, 0);
    // The token is used up here, before the door is looked at, so the treasure number must be
    // either dropped or stored below.
    GetInterfaceServices().ClearItemCursor();
    if (VariableOr(keys::DOOR_OPEN, 0) != 0)
    {
        // The treasure waits until the door has closed again.
        FireTriggerNamed(keys::DOOR);
        // These two variables carry the treasure over to DoorDone, which drops it once the door
        // variable reads 0.
        StoreVariable(keys::MAKE_TREASURE, 1);
        StoreVariable(keys::TREASURE_NUMBER, iTreasure);
        return true;
    }
    DropTreasure(iTreasure);
    return true;
}

bool DoorDone(Trigger*)
{
    // Goes on only with a treasure waiting and a door variable that exists and is 0. An undefined
    // variable counts as closed in AirBox but as not ready here.
    if (VariableOr(keys::MAKE_TREASURE, 0) == 0 || !VariableExists(keys::DOOR_OPEN) ||
        VariableOr(keys::DOOR_OPEN, 0) != 0)
        return true;
    DropTreasure(VariableOr(keys::TREASURE_NUMBER, 0));
    return false;
}

constexpr LevelBinding BINDINGS[] = {
    {keys::AIR_BOX, AirBox},
    {keys::DOOR_DONE, DoorDone},
};
} // namespace

void BindVorrakUpperFloor()
{
    BindTriggers(BINDINGS);
}
