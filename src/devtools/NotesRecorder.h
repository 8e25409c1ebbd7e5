#pragma once
// The notes recorder: while record mode is on it takes the main game
// screen's keys, and a finished note goes with the party camera's place and
// the level's key string to the end of "data\notes.txt".

#include "platform/Input.h"
#include "platform/Types.h"

inline constexpr const char* NOTES_FILE = "data\\notes.txt";
inline constexpr UINT32 NOTE_CAPACITY = 4096;
inline constexpr UINT8 NOTE_RETURN = 1;
inline constexpr UINT8 NOTE_ESCAPE = 255;

using NoteEchoCallback = void (*)();

bool NoteRecorderActive();
// Switches record mode on with an empty note and shows the prompt.
void NoteRecorderStart();
UINT8 NoteRecorderKey(const InputEvent& event, NoteEchoCallback pfnEcho);
void NoteRecorderPrompt();
void FinishNote();
void WriteNote();
// The note typed so far (or the last finished one).
const char* NoteRecorderText();
