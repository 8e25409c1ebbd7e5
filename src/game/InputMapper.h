#pragma once
// The key map: key events translated into numbered game commands. Defaults
// come from the text file MGSKeyboard.ini, the player's own bindings from the
// "KEYM" chunk of the configuration file. A command has at most one binding.

#include <vector>

#include "game/HashTable.h"
#include "platform/FileManager.h"
#include "platform/Types.h"

struct InputEvent;

inline constexpr UINT16 KEY_BINDING_EVENT_KEY_DOWN = 1;
inline constexpr UINT32 KEYBOARD_INI_LINE_MAX = 200; // 199 characters and the zero

#pragma pack(push, 1)
struct KeyBinding
{
    UINT16 usKeyCode;
    UINT16 usModifiers; // 1 Shift, 2 Ctrl, 4 Alt
    UINT16 usEventType; // KEY_BINDING_EVENT_KEY_DOWN
    INT32 iCommand;
};
#pragma pack(pop)
static_assert(sizeof(KeyBinding) == 10);

class KeyMap
{
  public:
    KeyMap();
    virtual ~KeyMap();
    KeyMap(const KeyMap&) = delete;
    KeyMap& operator=(const KeyMap&) = delete;

    // True when at least one line gave a binding. A missing file raises an
    // assertion and gives false.
    bool LoadKeyboardIni(const char* zPath);
    // Reads u32 count and count bindings from the file's position, each
    // replacing any binding of its command; false on a short or impossible
    // read (the bindings read before it stay).
    bool LoadKeyBindings(FileHandle hFile, bool fClearFirst);
    bool SaveKeyBindings(FileHandle hFile) const;
    void ClearKeyBindings();

    INT32 FindKeyBinding(INT32 iCommand) const;
    const KeyBinding* GetKeyBinding(INT32 iIndex) const;
    INT32 FindKeyCommand(const InputEvent& event) const;
    bool IsCommandKeyHeld(INT32 iCommand) const;

    INT32 BindingCount() const { return static_cast<INT32>(m_Bindings.size()); }
    // Adds a binding, removing its command's old one first.
    void AddKeyBinding(const KeyBinding& binding);
    // Writes a binding's key alone: its modifiers, event and place stay.
    void SetBindingKey(INT32 iIndex, UINT16 usKeyCode);
    // Adds bindings in order, as AddKeyBinding of each would.
    void AddKeyBindings(const KeyBinding* pBindings, size_t uiCount);

  private:
    void ResetCommandIndex();

    std::vector<KeyBinding*> m_Bindings;
    // Command id to the index of its binding in m_Bindings.
    HashTable m_Commands;
};

// Parses one line of the keyboard file; false for a comment or a line that
// gives no binding.
bool ParseKeyboardIniLine(const WCHAR16* wzLine, KeyBinding* pBinding);

// Takes every waiting event off the input queue.
void FlushInputEvents();
