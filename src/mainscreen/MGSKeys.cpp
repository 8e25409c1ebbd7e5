/*
 * Turns key events into commands, and held keys into request bits for the main game screen. An
 * event passes a chain of takers (entry field, conversation, trap panel, developer tools), and
 * what none of them takes is looked up in the key map and handed to MGSHandleAction. Held keys
 * take another path: the poll functions ask the same map about each command and OR bits into
 * gpMGSV. MGSLoadKeyboardMap must have created the map first; without one, events give command -1
 * and polling does nothing.
 */
#include "mainscreen/MGSKeys.h"

#include <iterator>
#include <new>

#include "game/Configuration.h"
#include "game/DeveloperMode.h"
#include "game/GameplayInit.h"
#include "game/InputMapper.h"
#include "mainscreen/MGSActions.h"
#include "mainscreen/MGSDeveloperKeys.h"
#include "mainscreen/MGSParts.h"
#include "mainscreen/MainGameScreen.h"
#include "platform/Input.h"
#include "render/Environment.h"
#include "services/ConversationServices.h"
#include "services/DevToolsServices.h"
#include "services/ServiceRegistry.h"
#include "ui/dialogs/EntryFields.h"
#include "world/PartyMovement.h"

namespace
{
KeyMap* s_pKeyMap = nullptr;
INT32 s_iLastCommand = -1;

constexpr INT32 NO_COMMAND = -1;
constexpr INT32 CAMERA_LOCK_COMMAND = 602;

struct MovementCommand
{
    INT32 iCommand;
    UINT32 uiBits;
};
// Bits of commands held together are ORed: 200 and 201 give 0x4 | 0x84 = 0x84, the same as 201
// alone.
constexpr MovementCommand MOVEMENT_COMMANDS[] = {
    {200, MOVE_FORWARD},
    {201, MOVE_FORWARD | MOVE_RUN},
    {202, MOVE_BACKWARD},
    {203, MOVE_BACKWARD | MOVE_RUN},
    {204, MOVE_TURN},
    {205, MOVE_TURN},
    {206, MOVE_TURN_OTHER},
    {207, MOVE_TURN_OTHER},
    {208, MOVE_SIDEWAYS},
    {209, MOVE_SIDEWAYS | MOVE_RUN},
    {210, MOVE_SIDEWAYS_OTHER},
    {211, MOVE_SIDEWAYS_OTHER | MOVE_RUN},
    {212, MOVE_TILT},
    {213, MOVE_TILT_OTHER},
};

bool IsKeyPress(const InputEvent& event)
{
    return event.usType == KEY_DOWN || event.usType == KEY_REPEAT;
}

// ---- the developer tools: the placement editor, then the notes recorder
// (which takes every key but those with Ctrl held).
constexpr UINT8 NOTE_FINISHED = 1;

// True means the event is used up and MGSDispatchKey stops. A key the placement editor declines
// still goes on to the notes recorder.
bool DispatchToDeveloperTools(const InputEvent& event)
{
    DevToolsServices& tools = GetDevToolsServices();
    if (tools.IsMipeActive() && tools.MipeHandleKey(event))
        return true;
    if (!tools.NotesRecorderActive())
        return false;
    if ((event.usModifiers & CTRL_DOWN) == 0 && tools.NotesRecorderKey(event) == NOTE_FINISHED)
        tools.NotesRecorderFinish();
    return true;
}

// Developer mode's held keys: rising, sinking, slow turns, the view
// distance and light level, and the camera light.
constexpr MovementCommand DEVELOPER_MOVE_COMMANDS[] = {
    {1000, 0x10}, {1001, 0x20}, {1002, 0x2100}, {1003, 0x2200}};
constexpr MovementCommand DEVELOPER_VIEW_COMMANDS[] = {
    {1004, 1}, {1005, 2}, {1006, 0x100}, {1007, 0x200}};
constexpr INT32 DEVELOPER_LIGHT_BRIGHTER = 5000;
constexpr INT32 DEVELOPER_LIGHT_DIMMER = 5001;

// The move bits join those of the ordinary commands in uiMoveRequest: 1002 adds 0x2100, which is
// MOVE_SLOW_TURN with MOVE_TURN.
void PollDeveloperKeys(KeyMap& keyMap)
{
    for (const MovementCommand& command : DEVELOPER_MOVE_COMMANDS)
        if (keyMap.IsCommandKeyHeld(command.iCommand))
            gpMGSV->uiMoveRequest |= command.uiBits;
    for (const MovementCommand& command : DEVELOPER_VIEW_COMMANDS)
        if (keyMap.IsCommandKeyHeld(command.iCommand))
            gpMGSV->uiViewRequest |= command.uiBits;
    if (keyMap.IsCommandKeyHeld(DEVELOPER_LIGHT_BRIGHTER))
        StepCameraLight(0);
    if (keyMap.IsCommandKeyHeld(DEVELOPER_LIGHT_DIMMER))
        StepCameraLight(1);
}
} // namespace

bool MGSLoadKeyboardMap()
{
    if (s_pKeyMap == nullptr)
        s_pKeyMap = new (std::nothrow) KeyMap();
    if (s_pKeyMap == nullptr)
        return false;
    // An existing map is emptied and reused, so pointers from MGSGetKeyMap stay good across a
    // reload.
    s_pKeyMap->ClearKeyBindings();
    return s_pKeyMap->LoadKeyboardIni(KEYBOARD_INI_PATH);
}

KeyMap* MGSGetKeyMap()
{
    return s_pKeyMap;
}

void MGSFreeKeyboardMap()
{
    delete s_pKeyMap;
    // The null lets a later load create a new map and keeps the other functions off the deleted
    // one.
    s_pKeyMap = nullptr;
}

void MGSDispatchKey(const InputEvent& event)
{
    const bool fPress = IsKeyPress(event);
    // Releases pass by the entry field, conversation and trap panel, but still reach the developer
    // tools and the key map.
    if (fPress && EntryFieldHandleKey(event))
        return;
    if (fPress && gXStatus.fNPCInteractionMode)
    {
        GetConversationServices().NPCTalkHandleKey(event);
        return;
    }
    if (fPress && gXStatus.fTrapDisarmMode && TrapPanelKey(event))
        return;
    if (DeveloperMode() && DispatchToDeveloperTools(event))
        return;
    const INT32 iCommand = s_pKeyMap != nullptr ? s_pKeyMap->FindKeyCommand(event) : NO_COMMAND;
    // Releases leave the remembered command alone, while key repeats count as presses and store
    // theirs.
    if (fPress)
        s_iLastCommand = iCommand;
    MGSHandleAction(iCommand);
    if (DeveloperMode())
        MGSDeveloperKeys(iCommand);
}

INT32 MGSLastDispatchedCommand()
{
    return s_iLastCommand;
}

void MGSPollKeys()
{
    // These tests guard this entry only; MGSPollMovementKeys called directly polls even during a
    // dialog or conversation.
    if (gpMGSModalDialog != nullptr || gXStatus.fNPCInteractionMode || s_pKeyMap == nullptr)
        return;
    if (s_pKeyMap->IsCommandKeyHeld(CAMERA_LOCK_COMMAND))
        gfCameraLockRequest = 1;
    MGSPollMovementKeys();
}

void MGSPollMovementKeys()
{
    if (gpMGSV == nullptr || s_pKeyMap == nullptr)
        return;
    for (const MovementCommand& command : MOVEMENT_COMMANDS)
        if (s_pKeyMap->IsCommandKeyHeld(command.iCommand))
            gpMGSV->uiMoveRequest |= command.uiBits;
    if (DeveloperMode())
        PollDeveloperKeys(*s_pKeyMap);
}
