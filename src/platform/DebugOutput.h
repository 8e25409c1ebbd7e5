#pragma once
// Diagnostic output: one line per message, tagged with its source file and
// line, and a small ring of static buffers for building messages without
// owning memory.

#include <cstddef>

inline constexpr int FORMAT_RING_SIZE = 8;
inline constexpr size_t FORMAT_BUFFER_SIZE = 512;
inline constexpr size_t DEBUG_LINE_SIZE = 512;

// Sends "text [File.ext/line]\n" to the debug output when it is on.
void DebugMessage(const char* text, int line, const char* sourcePath);

// Formats into the next of 8 rotating 512-byte buffers; the text stays valid
// until 8 further calls. Narrow format: %s narrow, %S wide (char16_t*).
const char* FormatString(const char* format, ...);

// Switches debug output on (it is on from the start; nothing turns it off).
void StartDebugOutput();
bool IsDebugOutputOn();

// Where finished debug lines go. The default writes them to stderr; tests
// and tools install their own. Null restores the default.
using DebugOutputSink = void (*)(const char* line, void* context);
void SetDebugOutputSink(DebugOutputSink sink, void* context);

// Takes every sink away, as for a process that no debugger watches: lines
// are then neither formatted nor sent until a sink is set again.
void DetachDebugOutputSink();

// True when a finished line would reach a sink. Callers that build a line
// at some cost ask first (DEBUG_MSG does).
bool DebugOutputListened();

// The file name and extension of a source path: what follows its last
// directory separator (either kind) or drive colon.
const char* SourceFileName(const char* sourcePath);

// Builds the tagged line exactly as DebugMessage sends it (for tests).
size_t FormatDebugLine(char* out, size_t capacity, const char* text, int line,
                       const char* sourcePath);

// The text is not evaluated when nothing listens, so that formatting it
// costs nothing then.
#define DEBUG_MSG(text)                                                                            \
    (DebugOutputListened() ? DebugMessage((text), __LINE__, __FILE__) : void())
