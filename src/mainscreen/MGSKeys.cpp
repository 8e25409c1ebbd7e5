#include "mainscreen/MGSKeys.h"

#include <iterator>
#include <new>

#include "game/Configuration.h"
#include "game/GameplayInit.h"
#include "game/InputMapper.h"
#include "mainscreen/MGSActions.h"
#include "mainscreen/MGSParts.h"
#include "mainscreen/MainGameScreen.h"
#include "platform/Input.h"
#include "services/ConversationServices.h"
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
} // namespace

bool MGSLoadKeyboardMap()
{
    if (s_pKeyMap == nullptr)
        s_pKeyMap = new (std::nothrow) KeyMap();
    if (s_pKeyMap == nullptr)
        return false;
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
    s_pKeyMap = nullptr;
}

void MGSDispatchKey(const InputEvent& event)
{
    const bool fPress = IsKeyPress(event);
    if (fPress && EntryFieldHandleKey(event))
        return;
    if (fPress && gXStatus.fNPCInteractionMode)
    {
        GetConversationServices().NPCTalkHandleKey(event);
        return;
    }
    if (fPress && gXStatus.fTrapDisarmMode && TrapPanelKey(event))
        return;
    // The placement editor and the notes recorder are developer tools, which
    // this program does not carry: nothing of theirs can hold the keys.
    const INT32 iCommand = s_pKeyMap != nullptr ? s_pKeyMap->FindKeyCommand(event) : NO_COMMAND;
    if (fPress)
        s_iLastCommand = iCommand;
    MGSHandleAction(iCommand);
}

INT32 MGSLastDispatchedCommand()
{
    return s_iLastCommand;
}

void MGSPollKeys()
{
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
}
