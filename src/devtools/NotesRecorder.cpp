/*
 * Collects a typed note one key release at a time and appends it, with the camera placement and
 * level key, to the notes file. NoteRecorderStart empties the buffer and turns record mode on;
 * NoteRecorderKey edits the buffer until Return or Escape turns the mode off and is reported by
 * the return value. Nothing is written at that point: the text stays in the buffer for a separate
 * call to FinishNote, which deletes the file or hands over to WriteNote. Buffer, length, mode and
 * key table are static, so there is one note at a time.
 */
#include "devtools/NotesRecorder.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <strings.h>

#include "game/GameplayInit.h"
#include "level/Levels.h"
#include "mainscreen/MGSTextBox.h"
#include "platform/FileManager.h"
#include "platform/Format.h"
#include "render/3dapi.h"

namespace
{
constexpr UINT32 kNoteKeyBackspace = 8;
constexpr UINT32 kNoteKeyReturn = 13;
constexpr UINT32 kNoteKeyEscape = 27;
constexpr UINT32 kNoteKeyCapsLock = 20;
constexpr UINT32 kNoteFirstPrintable = 32;
constexpr UINT32 kNoteTitlePalette = 6;
constexpr UINT32 kNoteTextPalette = 15;
constexpr INT32 kNoteCurrentBuffer = -1;
constexpr const char* kNoteDeleteCommand = "DELETE LOG";
constexpr const char* kNoteNoLevel = "tst";

char s_zNote[NOTE_CAPACITY] = {};
INT32 s_iNoteLength = 0;
UINT8 s_fRecordMode = 0;
// Keys pressed since record mode began: the release of a key pressed
// before (the one that started the recorder) types nothing.
bool s_afKeyPressed[256] = {};

void EndNote()
{
    // Only the length and the mode are reset; the text must survive for FinishNote and WriteNote.
    s_zNote[s_iNoteLength] = 0;
    s_iNoteLength = 0;
    s_fRecordMode = 0;
}

void Echo(NoteEchoCallback pfnEcho)
{
    if (pfnEcho != nullptr)
        pfnEcho();
    // The whole note is printed again after each change. It is passed as an argument and not as
    // the format, so a typed % stands for itself.
    MGSTextBoxPrintf(kNoteTextPalette, u"%hs", s_zNote);
}

bool WriteText(FileHandle hFile, const std::string& text)
{
    UINT32 uiWritten = 0;
    // A short write counts as a failure too.
    return FileWrite(hFile, text.data(), static_cast<UINT32>(text.size()), &uiWritten) &&
           uiWritten == text.size();
}

std::string LevelKey()
{
    char zKey[64] = {};
    if (!TranslateLevelToString(GetCurrentLevel(), zKey) || zKey[0] == 0)
        return kNoteNoLevel;
    zKey[sizeof(zKey) - 1] = 0;
    return zKey;
}
} // namespace

bool NoteRecorderActive()
{
    return s_fRecordMode != 0;
}

const char* NoteRecorderText()
{
    return s_zNote;
}

void NoteRecorderStart()
{
    s_iNoteLength = 0;
    s_zNote[0] = 0;
    s_fRecordMode = 1;
    std::fill(std::begin(s_afKeyPressed), std::end(s_afKeyPressed), false);
    NoteRecorderPrompt();
}

void NoteRecorderPrompt()
{
    MGSTextBoxClear(kNoteCurrentBuffer);
    MGSTextBoxPrintf(kNoteTitlePalette, u"Type in your text, then ENTER or ESC.");
}

UINT8 NoteRecorderKey(const InputEvent& event, NoteEchoCallback pfnEcho)
{
    // The mask keeps the code inside the 256 entries of the key table.
    const UINT32 uiCode = event.uiParameter & 0xFF;
    if (event.usType == KEY_DOWN)
        s_afKeyPressed[uiCode] = true;
    if ((event.usModifiers & CTRL_DOWN) != 0 || event.usType != KEY_UP || !s_afKeyPressed[uiCode])
        return 0;
    s_afKeyPressed[uiCode] = false;
    // Letters are folded to upper case here and get their real case below: code 97 becomes 65, and
    // 97 again without Shift or Caps Lock.
    const UINT32 uiKey = static_cast<UINT32>(std::toupper(static_cast<int>(uiCode)));
    switch (uiKey)
    {
    case kNoteKeyBackspace:
        // Without this test the index would drop to -1 on an empty note.
        if (s_iNoteLength == 0)
            return 0;
        s_zNote[--s_iNoteLength] = 0;
        Echo(pfnEcho);
        return 0;
    case kNoteKeyReturn:
        EndNote();
        return NOTE_RETURN;
    case kNoteKeyEscape:
        EndNote();
        MGSTextBoxClear(kNoteCurrentBuffer);
        return NOTE_ESCAPE;
    default:
        break;
    }
    // Releasing Shift, Ctrl or another control key types nothing, and a full
    // note takes no more characters.
    if (uiKey < kNoteFirstPrintable || s_iNoteLength >= INT32(NOTE_CAPACITY) - 1)
        return 0;
    char c = static_cast<char>(uiKey);
    // Shift and Caps Lock together still give upper case; neither changes digits or punctuation.
    const bool fUpper = (event.usModifiers & SHIFT_DOWN) != 0 || gfKeyState[kNoteKeyCapsLock];
    if (!fUpper && c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
    s_zNote[s_iNoteLength++] = c;
    s_zNote[s_iNoteLength] = 0;
    Echo(pfnEcho);
    return 0;
}

void FinishNote()
{
    // The command must be the entire note, in either case: "delete log" removes the file, "delete
    // log now" is saved as a note.
    if (strcasecmp(s_zNote, kNoteDeleteCommand) != 0)
        return WriteNote();
    const bool fDeleted = FileDelete(NOTES_FILE);
    MGSTextBoxClear(kNoteCurrentBuffer);
    MGSTextBoxPrintf(kNoteTitlePalette,
                     fDeleted ? u"Log file deleted." : u"Error deleting log file.");
    s_zNote[0] = 0;
    s_iNoteLength = 0;
    s_fRecordMode = 0;
    MGSTextBoxPrintf(kNoteTitlePalette, u"Exiting record mode.");
}

void WriteNote()
{
    // Open-always, not create-always: earlier notes stay in the file.
    const FileHandle hFile = FileOpen(NOTES_FILE, FILE_ACCESS_WRITE | FILE_OPEN_ALWAYS, false);
    if (hFile != 0)
    {
        CameraPlacement view;
        GetCameraView(GetWorld(), &view);
        // Moving to the end puts the new entry after the earlier ones.
        FileSeek(hFile, 0, FILE_SEEK_FROM_END);
        // An entry is five lines: position, pitch, heading, level key and text. Only the first
        // pitch and heading values are used; the other numbers on those lines are fixed zeros.
        const std::string text =
            FormatToString("%f %f %f\n", view.position[0], view.position[1], view.position[2]) +
            FormatToString("%f %f %f %f %f %d\n", view.pitch[0], 0.0, 0.0, 0.0, 0.0, 0) +
            FormatToString("%f %f %f %f %f %d\n", view.heading[0], 0.0, 0.0, 0.0, 0.0, 0) +
            LevelKey() + "\n" + s_zNote + "\n";
        WriteText(hFile, text);
        FileClose(hFile);
    }
    // The box is cleared even if the file could not be opened.
    MGSTextBoxClear(kNoteCurrentBuffer);
}
