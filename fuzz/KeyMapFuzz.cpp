// The key map: the keyboard file's text lines, and the same bytes read as
// stored key bindings (a count and that many records).

#include <cstdint>

#include "FuzzSupport.h"
#include "game/Configuration.h"
#include "game/InputMapper.h"
#include "platform/FileManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    fuzz::QuietFailures();
    fuzz::GameDirectory();
    fuzz::WriteGameFile(KEYBOARD_INI_PATH, pData, uiSize);
    KeyMap keyMap;
    keyMap.LoadKeyboardIni(KEYBOARD_INI_PATH);
    FileHandle handle =
        FileOpen(KEYBOARD_INI_PATH, FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    if (handle != 0)
    {
        keyMap.LoadKeyBindings(handle, false);
        FileClose(handle);
    }
    for (INT32 i = 0; i < keyMap.BindingCount(); ++i)
        keyMap.FindKeyBinding(keyMap.GetKeyBinding(i)->iCommand);
    return 0;
}
