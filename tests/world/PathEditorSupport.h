#pragma once
// What the path display and waypoint editor tests share: a scripted key
// queue for the editor's modal dialogs and the display mesh's arrays.

#include <initializer_list>
#include <string>
#include <vector>

#include "fixtures/ServiceFakes.h"
#include "platform/Input.h"
#include "platform/WideString.h"
#include "render/dvMeshModel.h"
#include "render/dvModelInstance.h"
#include "world/EditorDialog.h"
#include "world/PathDisplay.h"
#include "world/Pathing.h"

namespace worldtest
{
// One key of a script: a character key (letters upper case), ENTER or ESC,
// and whether Shift is held.
struct ScriptKey
{
    UINT32 uiKey;
    bool fShift = false;
};
inline constexpr UINT32 ENTER = 13;
inline constexpr UINT32 ESC = 27;

inline void DrainInput()
{
    InputEvent e;
    while (GetInputEvent(&e))
    {
    }
}

// Presses and releases the keys through the keyboard hook, as the player
// would (Shift held around a key where asked). A dialog that runs out of
// keys ends as if ESC were pressed (the game is not running).
inline void QueueKeys(std::initializer_list<ScriptKey> keys)
{
    const bool fWasActive = IsApplicationActive();
    SetApplicationActive(true);
    for (const ScriptKey& k : keys)
    {
        if (k.fShift)
            KeyboardHookProc(0, VK_CODE_SHIFT, 0);
        KeyboardHookProc(0, k.uiKey, 0);
        KeyboardHookProc(0, k.uiKey, KEY_FLAG_RELEASED | KEY_FLAG_WAS_DOWN);
        if (k.fShift)
            KeyboardHookProc(0, VK_CODE_SHIFT, KEY_FLAG_RELEASED | KEY_FLAG_WAS_DOWN);
    }
    SetApplicationActive(fWasActive);
}

// The key presses still waiting in the queue.
inline UINT32 KeysLeft()
{
    std::vector<InputEvent> events;
    InputEvent e;
    while (GetInputEvent(&e))
        events.push_back(e);
    UINT32 ulDown = 0;
    for (const InputEvent& k : events)
        if (k.usType & KEY_DOWN)
            ++ulDown;
    return ulDown;
}

inline dvMeshModel* DisplayMesh(const Pathing& p)
{
    return p.m_pPathModelInstance != nullptr ? p.m_pPathModelInstance->GetMeshModel() : nullptr;
}

inline std::vector<std::string> DialogLines()
{
    std::vector<std::string> out;
    for (const std::u16string& line : EditorDialogLines())
        out.push_back(ToUtf8(line));
    return out;
}

// The message box lines the editor and the displays printed, with the
// palette, buffer and width of each.
struct MessageBoxLine
{
    UINT32 uiPalette;
    std::string text;
    INT32 iBuffer;
    INT32 iWidth;
};
inline void RecordMessages(fixtures::ServiceFakes& fakes, std::vector<MessageBoxLine>& out)
{
    fakes.mainScreen.onMGSTextBoxAddMessage = [&out](UINT32 uiPalette, const char16_t* wzText,
                                                     INT32 iBuffer, INT32 iWidth, bool) {
        out.push_back({uiPalette, ToUtf8(wzText), iBuffer, iWidth});
    };
}
} // namespace worldtest
