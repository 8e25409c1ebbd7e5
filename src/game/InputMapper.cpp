/*
 * Builds a table of key bindings from a text file or from binary records, saves it, and answers
 * which command an input event triggers or whether a command's key is held. Both loaders parse
 * into a temporary vector and pass it to AddKeyBindings, which keeps one binding per command. The
 * map owns its bindings as heap objects in m_Bindings, and m_Commands maps a command id to a
 * position in that vector. Whatever moves or removes bindings must therefore rebuild the index, or
 * lookups by command would return the wrong entry.
 */
#include "game/InputMapper.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "platform/DebugOutput.h"
#include "platform/Input.h"
#include "sr/srAssert.h"

namespace
{
constexpr UINT32 KEY_MAP_INITIAL_BUCKETS = 4;
constexpr UINT32 KEY_MAP_INITIAL_ROOM = 5;
constexpr UINT32 KEY_STATE_COUNT = 256;
// The largest command id a line may give; longer digit runs are not ids.
constexpr INT64 MAX_COMMAND_ID = 0x7FFFFFFF;

struct KeyName
{
    const char* zName;
    UINT16 usKeyCode;
};

// Names match exactly, including case. Single characters not listed here, such as letters, are
// resolved through CharacterToKey instead.
constexpr KeyName KEY_NAMES[] = {
    {"F1", 112},        {"F2", 113},        {"F3", 114},         {"F4", 115},
    {"F5", 116},        {"F6", 117},        {"F7", 118},         {"F8", 119},
    {"F9", 120},        {"F10", 121},       {"F11", 122},        {"F12", 123},
    {"ESC", 27},        {"LEFTARROW", 37},  {"UPARROW", 38},     {"SCRL_LOCK", 145},
    {".", 190},         {"TAB", 9},         {"PAUSE", 19},       {"NUM_LOCK", 144},
    {"BACKSPACE", 8},   {"INSERT", 45},     {"DEL", 46},         {"KEY_END", 35},
    {"PGDN", 34},       {"PGUP", 33},       {"HOME", 36},        {"ENTER", 13},
    {"SPACE", 32},      {"DNARROW", 40},    {"RIGHTARROW", 39},  {"NUM_0", 96},
    {"/", 191},         {"NUM_1", 97},      {"NUM_2", 98},       {"NUM_3", 99},
    {"NUM_4", 100},     {"NUM_5", 101},     {"NUM_6", 102},      {"NUM_7", 103},
    {"NUM_8", 104},     {"NUM_9", 105},     {"NUM_TIMES", 106},  {"NUM_PLUS", 107},
    {"NUM_ENTER", 108}, {"NUM_MINUS", 109}, {"NUM_PERIOD", 110}, {"NUM_SLASH", 111},
    {"-", 189},
};
static_assert(sizeof(KEY_NAMES) / sizeof(KEY_NAMES[0]) == 49);

struct ModifierName
{
    const char* zName;
    UINT16 usBit;
};

constexpr ModifierName MODIFIER_NAMES[] = {
    {"SHIFT_DOWN", 1},
    {"CTRL_DOWN", 2},
    {"ALT_DOWN", 4},
};

bool IsSeparator(WCHAR16 wc)
{
    return wc == u' ' || wc == u'\t' || wc == u'\r' || wc == u'\n';
}

// Splits a line into its tokens.
std::vector<std::u16string> Tokens(const WCHAR16* wzLine)
{
    std::vector<std::u16string> tokens;
    const WCHAR16* p = wzLine;
    while (*p != 0)
    {
        // A whole run of separators is skipped at once, so repeated blanks never produce an empty
        // token.
        while (*p != 0 && IsSeparator(*p))
            ++p;
        const WCHAR16* pStart = p;
        while (*p != 0 && !IsSeparator(*p))
            ++p;
        if (p != pStart)
            tokens.emplace_back(pStart, p);
    }
    return tokens;
}

bool TokenEquals(const std::u16string& token, const char* zName)
{
    size_t uiLength = std::strlen(zName);
    // Comparing lengths first keeps a prefix from matching: "F1" is not "F10".
    if (token.size() != uiLength)
        return false;
    for (size_t i = 0; i < uiLength; ++i)
    {
        // The step through UINT8 keeps a char above 127 from being sign-extended when it is
        // widened.
        if (token[i] != static_cast<WCHAR16>(static_cast<UINT8>(zName[i])))
            return false;
    }
    return true;
}

bool IsDigit(WCHAR16 wc)
{
    return wc >= u'0' && wc <= u'9';
}

// The command id: the leading digits of the token.
bool ParseCommand(const std::u16string& token, INT32* piCommand)
{
    // At least one leading digit is required, so "-5" fails, while "12abc" gives 12.
    if (token.empty() || !IsDigit(token[0]))
        return false;
    INT64 llValue = 0;
    for (size_t i = 0; i < token.size() && IsDigit(token[i]); ++i)
    {
        llValue = llValue * 10 + (token[i] - u'0');
        // The limit is tested after each digit, so the 64-bit value cannot overflow however long
        // the digit run is.
        if (llValue > MAX_COMMAND_ID)
            return false;
    }
    *piCommand = static_cast<INT32>(llValue);
    return true;
}

bool ParseKey(const std::u16string& token, UINT16* pusKeyCode)
{
    // The table is searched before the single-character fallback, so ".", "/" and "-" get their
    // codes from it.
    for (const KeyName& name : KEY_NAMES)
    {
        if (TokenEquals(token, name.zName))
        {
            *pusKeyCode = name.usKeyCode;
            return true;
        }
    }
    if (token.size() != 1)
        return false;
    UINT32 uiKey = CharacterToKey(token[0]);
    // Zero means the character has no key, and the binding is refused.
    if (uiKey == 0)
        return false;
    *pusKeyCode = static_cast<UINT16>(uiKey);
    return true;
}

// An unknown word gives 0, which changes nothing when the caller combines the bits.
UINT16 ParseModifier(const std::u16string& token)
{
    for (const ModifierName& name : MODIFIER_NAMES)
    {
        if (TokenEquals(token, name.zName))
            return name.usBit;
    }
    return 0;
}

// A short write counts as failure even if the call itself succeeds.
bool WriteAll(FileHandle hFile, const void* pData, UINT32 uiCount)
{
    UINT32 uiWritten = 0;
    return FileWrite(hFile, pData, uiCount, &uiWritten) && uiWritten == uiCount;
}

bool ReadAll(FileHandle hFile, void* pData, UINT32 uiCount)
{
    UINT32 uiRead = 0;
    return FileRead(hFile, pData, uiCount, &uiRead) && uiRead == uiCount;
}

// A binding as the file stores it: little-endian fields in record order.
void EncodeBinding(const KeyBinding& binding, UINT8* pImage)
{
    // The id is shifted as unsigned, one byte at a time, so the layout does not depend on the
    // machine's byte order: 300 is stored as 2C 01 00 00.
    UINT32 uiCommand = static_cast<UINT32>(binding.iCommand);
    pImage[0] = static_cast<UINT8>(binding.usKeyCode);
    pImage[1] = static_cast<UINT8>(binding.usKeyCode >> 8);
    pImage[2] = static_cast<UINT8>(binding.usModifiers);
    pImage[3] = static_cast<UINT8>(binding.usModifiers >> 8);
    pImage[4] = static_cast<UINT8>(binding.usEventType);
    pImage[5] = static_cast<UINT8>(binding.usEventType >> 8);
    for (int i = 0; i < 4; ++i)
        pImage[6 + i] = static_cast<UINT8>(uiCommand >> (8 * i));
}

KeyBinding DecodeBinding(const UINT8* pImage)
{
    KeyBinding binding;
    binding.usKeyCode = static_cast<UINT16>(pImage[0] | (pImage[1] << 8));
    binding.usModifiers = static_cast<UINT16>(pImage[2] | (pImage[3] << 8));
    binding.usEventType = static_cast<UINT16>(pImage[4] | (pImage[5] << 8));
    UINT32 uiCommand = 0;
    // Each byte is widened to UINT32 before the shift; as a plain int, a top byte of 0x80 or more
    // would not fit when shifted by 24.
    for (int i = 0; i < 4; ++i)
        uiCommand |= static_cast<UINT32>(pImage[6 + i]) << (8 * i);
    binding.iCommand = static_cast<INT32>(uiCommand);
    return binding;
}

// The file's 16-bit characters (little-endian); a final odd byte is dropped.
std::u16string ReadWideFile(FileHandle hFile)
{
    UINT32 uiSize = FileGetSize(hFile);
    std::vector<UINT8> bytes(uiSize);
    UINT32 uiRead = 0;
    // A failed read is treated as an empty file, so the caller sees no lines.
    if (uiSize > 0 && !FileRead(hFile, bytes.data(), uiSize, &uiRead))
        uiRead = 0;
    std::u16string text;
    text.reserve(uiRead / 2);
    for (UINT32 i = 0; i + 1 < uiRead; i += 2)
        text.push_back(static_cast<WCHAR16>(bytes[i] | (bytes[i + 1] << 8)));
    return text;
}

// The lines that end with a line feed and hold at most 199 characters once a
// carriage return before the feed is dropped.
std::vector<std::u16string> UsableLines(const std::u16string& text)
{
    std::vector<std::u16string> lines;
    size_t uiStart = 0;
    for (;;)
    {
        size_t uiFeed = text.find(u'\n', uiStart);
        if (uiFeed == std::u16string::npos)
            break;
        std::u16string line = text.substr(uiStart, uiFeed - uiStart);
        if (!line.empty() && line.back() == u'\r')
            line.pop_back();
        if (line.size() < KEYBOARD_INI_LINE_MAX)
            lines.push_back(std::move(line));
        // After a final line feed this equals the text length; the next find then fails and ends
        // the loop.
        uiStart = uiFeed + 1;
    }
    return lines;
}
} // namespace

// Fills *pBinding only on success. For example, "12 F5 CTRL_DOWN SHIFT_DOWN" gives command 12, key
// 116 and modifiers 2 | 1 = 3.
bool ParseKeyboardIniLine(const WCHAR16* wzLine, KeyBinding* pBinding)
{
    // An asterisk marks a comment only as the very first character; after a blank it becomes part
    // of a token that fails as a command id.
    if (wzLine == nullptr || wzLine[0] == u'*')
        return false;
    std::vector<std::u16string> tokens = Tokens(wzLine);
    if (tokens.size() < 2)
        return false;

    // Parsed into locals: the fields of the packed record are not aligned.
    INT32 iCommand = 0;
    UINT16 usKeyCode = 0;
    if (!ParseCommand(tokens[0], &iCommand) || !ParseKey(tokens[1], &usKeyCode))
        return false;
    KeyBinding binding{};
    binding.iCommand = iCommand;
    binding.usKeyCode = usKeyCode;
    // Modifiers may come in any order or be repeated, since their bits are combined with OR.
    // Unknown words are ignored and do not reject the line.
    for (size_t i = 2; i < tokens.size(); ++i)
        binding.usModifiers = static_cast<UINT16>(binding.usModifiers | ParseModifier(tokens[i]));
    binding.usEventType = KEY_BINDING_EVENT_KEY_DOWN;
    *pBinding = binding;
    return true;
}

KeyMap::KeyMap()
{
    m_Bindings.reserve(KEY_MAP_INITIAL_ROOM);
    ResetCommandIndex();
}

KeyMap::~KeyMap()
{
    for (KeyBinding* pBinding : m_Bindings)
        delete pBinding;
}

void KeyMap::ResetCommandIndex()
{
    // Starts from an empty table and grows it to the initial bucket count. The loop also stops
    // when growth fails, so it cannot spin forever.
    m_Commands = HashTable();
    while (m_Commands.BucketCount() < KEY_MAP_INITIAL_BUCKETS && m_Commands.HashMapGrow())
    {
    }
}

// The same result as adding each binding in turn (the command's old binding
// removed, the new one appended), in one pass: the bindings kept stay in
// their order, followed by the last new binding of each command. A key file
// of many lines thus loads in time proportional to its length.
void KeyMap::AddKeyBindings(const KeyBinding* pBindings, size_t uiCount)
{
    // Nothing changes for an empty batch, so the existing index stays valid.
    if (uiCount == 0)
        return;
    // The command ids are copied out: they are unaligned in the packed record.
    auto commandOf = [](const KeyBinding& binding) -> INT32 { return binding.iCommand; };
    std::unordered_map<INT32, size_t> lastOfCommand;
    lastOfCommand.reserve(uiCount);
    // A later entry overwrites an earlier one. For commands 7, 9, 7 this leaves 7 at 2 and 9 at 1,
    // so the new bindings are appended as 9, then 7.
    for (size_t i = 0; i < uiCount; ++i)
        lastOfCommand[commandOf(pBindings[i])] = i;

    std::vector<KeyBinding*> merged;
    merged.reserve(m_Bindings.size() + lastOfCommand.size());
    // Replaced bindings are deleted before the new ones are copied, so pBindings must not point at
    // a binding this map owns whose command is in the batch.
    for (KeyBinding* pOld : m_Bindings)
    {
        if (lastOfCommand.count(commandOf(*pOld)) != 0)
            delete pOld;
        else
            merged.push_back(pOld);
    }
    for (size_t i = 0; i < uiCount; ++i)
    {
        // Every command id was entered above, so this lookup always finds an entry and never adds
        // one.
        if (lastOfCommand[commandOf(pBindings[i])] == i)
            merged.push_back(new KeyBinding(pBindings[i]));
    }
    m_Bindings = std::move(merged);

    // Removals shift the positions of later bindings, so the whole index is rebuilt. Indices
    // obtained from FindKeyBinding before this call may no longer fit.
    ResetCommandIndex();
    for (size_t i = 0; i < m_Bindings.size(); ++i)
        m_Commands.Insert(static_cast<UINT32>(commandOf(*m_Bindings[i])),
                          static_cast<HashValue>(i));
}

// Each call rebuilds the whole index, so many bindings are better passed together to
// AddKeyBindings.
void KeyMap::AddKeyBinding(const KeyBinding& binding)
{
    AddKeyBindings(&binding, 1);
}

// Adds to the bindings already present without clearing them. Lines that do not parse are skipped,
// and the result is false only if the file cannot be opened or no line gives a binding.
bool KeyMap::LoadKeyboardIni(const char* zPath)
{
    FileHandle hFile = FileOpen(zPath, FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    if (hFile == 0)
    {
        srAssertFail("hFile", __FILE__, __LINE__,
                     FormatString("Couldn't open keyboard init file %s", zPath));
        return false;
    }
    std::u16string text = ReadWideFile(hFile);
    FileClose(hFile);

    std::vector<KeyBinding> bindings;
    for (const std::u16string& line : UsableLines(text))
    {
        KeyBinding binding;
        if (ParseKeyboardIniLine(line.c_str(), &binding))
            bindings.push_back(binding);
    }
    // File order is kept in the batch, so when two lines name the same command the later one wins.
    AddKeyBindings(bindings.data(), bindings.size());
    return !bindings.empty();
}

bool KeyMap::LoadKeyBindings(FileHandle hFile, bool fClearFirst)
{
    // Clearing comes before any reading, so the old bindings are gone even if the count cannot be
    // read.
    if (fClearFirst)
        ClearKeyBindings();
    UINT8 countBytes[4];
    if (!ReadAll(hFile, countBytes, sizeof(countBytes)))
        return false;
    UINT32 uiCount =
        static_cast<UINT32>(countBytes[0]) | (static_cast<UINT32>(countBytes[1]) << 8) |
        (static_cast<UINT32>(countBytes[2]) << 16) | (static_cast<UINT32>(countBytes[3]) << 24);
    // The bindings are read in one block, as many as the count asks and the
    // file still holds: a corrupt count cannot make this read or allocate
    // past the file. When the file ends first, the whole bindings read
    // before its end are kept and the result is false.
    const INT32 iPosition = FileGetPos(hFile);
    const UINT32 uiSize = FileGetSize(hFile);
    // A failed or out-of-range position counts as nothing left, which also keeps the unsigned
    // subtraction from wrapping.
    const UINT32 uiLeft =
        iPosition >= 0 && UINT32(iPosition) < uiSize ? uiSize - UINT32(iPosition) : 0;
    // With ten-byte records, a count of 1000 and 25 bytes left, this gives 2.
    const UINT32 uiAvailable = std::min<UINT32>(uiCount, uiLeft / sizeof(KeyBinding));
    std::vector<UINT8> images(size_t(uiAvailable) * sizeof(KeyBinding));
    UINT32 uiRead = 0;
    if (!images.empty() && !FileRead(hFile, images.data(), UINT32(images.size()), &uiRead))
        uiRead = 0;
    // Integer division drops a record that was only partly read.
    const UINT32 uiWhole = uiRead / UINT32(sizeof(KeyBinding));
    std::vector<KeyBinding> bindings(uiWhole);
    for (UINT32 i = 0; i < uiWhole; ++i)
        bindings[i] = DecodeBinding(images.data() + size_t(i) * sizeof(KeyBinding));
    AddKeyBindings(bindings.data(), bindings.size());
    return uiWhole == uiCount;
}

// Writes the count and then the bindings in list order, which a reload into an empty map restores.
// A failed write returns false and leaves what was already written in the file.
bool KeyMap::SaveKeyBindings(FileHandle hFile) const
{
    UINT32 uiCount = static_cast<UINT32>(m_Bindings.size());
    UINT8 countBytes[4] = {static_cast<UINT8>(uiCount), static_cast<UINT8>(uiCount >> 8),
                           static_cast<UINT8>(uiCount >> 16), static_cast<UINT8>(uiCount >> 24)};
    if (!WriteAll(hFile, countBytes, sizeof(countBytes)))
        return false;
    for (const KeyBinding* pBinding : m_Bindings)
    {
        UINT8 image[sizeof(KeyBinding)];
        EncodeBinding(*pBinding, image);
        if (!WriteAll(hFile, image, sizeof(image)))
            return false;
    }
    return true;
}

void KeyMap::ClearKeyBindings()
{
    for (KeyBinding* pBinding : m_Bindings)
        delete pBinding;
    m_Bindings.clear();
    // The index has to be emptied along with the list, since its positions no longer refer to
    // anything.
    ResetCommandIndex();
}

INT32 KeyMap::FindKeyBinding(INT32 iCommand) const
{
    const HashEntry* pEntry = m_Commands.Find(static_cast<UINT32>(iCommand));
    // The stored position is checked against the list before use; -1 stands for an unbound
    // command.
    if (pEntry == nullptr || pEntry->value < 0 || size_t(pEntry->value) >= m_Bindings.size())
        return -1;
    return static_cast<INT32>(pEntry->value);
}

// Accepts the -1 of FindKeyBinding and returns null for it. The map keeps ownership, and the
// pointer dies when that binding is replaced or cleared.
const KeyBinding* KeyMap::GetKeyBinding(INT32 iIndex) const
{
    if (iIndex < 0 || iIndex >= BindingCount())
        return nullptr;
    return m_Bindings[static_cast<size_t>(iIndex)];
}

// The index is keyed by command, so changing the key in place needs no rebuild. An index out of
// range is ignored.
void KeyMap::SetBindingKey(INT32 iIndex, UINT16 usKeyCode)
{
    if (iIndex >= 0 && iIndex < BindingCount())
        m_Bindings[static_cast<size_t>(iIndex)]->usKeyCode = usKeyCode;
}

// Returns the first match in list order, so if two commands share a key and modifiers the earlier
// binding wins. Modifiers must match exactly.
INT32 KeyMap::FindKeyCommand(const InputEvent& event) const
{
    for (const KeyBinding* pBinding : m_Bindings)
    {
        if (pBinding->usEventType == event.usType && pBinding->usModifiers == event.usModifiers &&
            pBinding->usKeyCode == event.uiParameter)
            return pBinding->iCommand;
    }
    return -1;
}

bool KeyMap::IsCommandKeyHeld(INT32 iCommand) const
{
    // An unbound command passes through as -1 and comes back as null, which is handled below.
    const KeyBinding* pBinding = GetKeyBinding(FindKeyBinding(iCommand));
    // A stored binding may name any 16-bit code; only 256 keys have a state.
    if (pBinding == nullptr || pBinding->usKeyCode >= KEY_STATE_COUNT)
        return false;
    if (!gfKeyState[pBinding->usKeyCode])
        return false;
    UINT16 usHeld = static_cast<UINT16>((fShiftDown ? SHIFT_DOWN : 0) |
                                        (fCtrlDown ? CTRL_DOWN : 0) | (fAltDown ? ALT_DOWN : 0));
    // Equality, not a bit test: a binding for Ctrl alone is not held while Shift is down as well.
    return usHeld == pBinding->usModifiers;
}

void FlushInputEvents()
{
    InputEvent event;
    // Fetching events until none is left discards them, so earlier input is not acted on later.
    while (GetInputEvent(&event))
    {
    }
}
