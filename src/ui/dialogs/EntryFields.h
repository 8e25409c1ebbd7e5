#pragma once
// The game's single-line text entry: fields live in groups that stack (an
// older group stays drawn, shaded and disabled, until the newer one is
// removed); one field at a time is active, takes the keys, shows a blinking
// caret and may hold a selection. Fields are addressed by their id within
// the current group. The owning screen feeds its key events to
// EntryFieldHandleKey before its own handling and handles Tab, Enter and
// Esc itself.

#include "platform/Types.h"

struct InputEvent;

// Input flags: bits that combine, or from ENTRY_FORMAT_NAME up one format.
inline constexpr UINT16 ENTRY_DIGITS = 0x0001;
inline constexpr UINT16 ENTRY_LETTERS = 0x0002;
inline constexpr UINT16 ENTRY_BLANK = 0x0004;
inline constexpr UINT16 ENTRY_PUNCTUATION = 0x0008;
inline constexpr UINT16 ENTRY_UPPER_CASE = 0x0010;
inline constexpr UINT16 ENTRY_LOWER_CASE = 0x0020;
inline constexpr UINT16 ENTRY_FORMAT_NAME = 0x1000;
inline constexpr UINT16 ENTRY_FORMAT_LETTER_NUMBER = 0x1001;
inline constexpr UINT16 ENTRY_FORMAT_TIME = 0x1002;
// What every caller of the game accepts.
inline constexpr UINT16 ENTRY_TEXT = ENTRY_DIGITS | ENTRY_LETTERS | ENTRY_BLANK | ENTRY_PUNCTUATION;

inline constexpr UINT8 ENTRY_TIME_LENGTH = 6;
inline constexpr UINT16 NO_ENTRY_FIELD = 0xFFFF;
inline constexpr INT32 ENTRY_TEXT_CURSOR = 8;

struct EntryFieldStyle
{
    INT32 iFont;
    UINT16 usFieldColour;
    UINT8 ubTextColour;
    UINT8 ubTextShadow;
    UINT8 ubSelectedText;
    UINT8 ubSelectedShadow;
    UINT8 ubSelectedBackground;
    UINT16 usCaretColour;
    UINT8 ubDisabledText;
    UINT8 ubDisabledShadow;
    UINT16 usHighlightColour;
};

void BeginEntryFieldGroup(UINT8 ubStyle);
void SetEntryFieldStyle(UINT8 ubStyle);
// The new field's id.
UINT8 AddEntryField(INT32 x, INT32 y, INT32 iWidth, INT32 iHeight, INT8 bPriority,
                    const WCHAR16* wzText, UINT8 ubMaxLength, UINT16 usInputFlags,
                    UINT8 fHighlighted);
void RemoveEntryField(UINT8 ubId);
void RemoveAllEntryFields();
bool SetActiveEntryField(UINT8 ubId);
void ActivateNextEntryField();
void DeactivateEntryField();
UINT16 GetActiveEntryFieldId();
bool IsEntryFieldEditing();
void SetEntryFieldText(UINT8 ubId, const WCHAR16* wzText);
// Copies the text, cut to uiCapacity - 1 characters and terminated; an id
// that no field has gives an empty text.
void GetEntryFieldText(UINT8 ubId, WCHAR16* pBuffer, UINT32 uiCapacity);
UINT8 GetEntryFieldLength(UINT8 ubId);
void SetEntryFieldLocked(UINT8 ubId, bool fLocked);
// True when the field used the key.
bool EntryFieldHandleKey(const InputEvent& event);
void DrawEntryFields();

// ---- for tests and the screens that look inside
bool IsEntryModeOn();
UINT8 GetEntryFieldCaret();
// False while no selection is on; start and end as stored.
bool GetEntryFieldSelection(UINT8* pubStart, UINT8* pubEnd);
UINT8 GetEntryFieldScrollOffset();
const EntryFieldStyle* GetEntryFieldStyle();
// The group stack's depth, the current group not counted.
UINT32 GetSavedEntryGroupCount();
// Everything freed: no group, no saved groups (a screen's shutdown).
void ResetEntryFields();
