/*
 * Formats debug lines with their source position and hands them to a replaceable sink, standard
 * error by default. DebugMessage builds each line in a local buffer, so a sink must copy text it
 * wants to keep. FormatString works apart from this and writes into a shared ring of buffers.
 */
#include "platform/DebugOutput.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/Format.h"

namespace
{
bool s_fDebugOutputOn = true;
char s_FormatRing[FORMAT_RING_SIZE][FORMAT_BUFFER_SIZE];
unsigned char s_ubFormatIndex = 0;

void StderrSink(const char* line, void*) { std::fputs(line, stderr); }

DebugOutputSink s_pSink = StderrSink;
void* s_pSinkContext = nullptr;
} // namespace

const char* SourceFileName(const char* sourcePath)
{
    const char* name = sourcePath ? sourcePath : "";
    for (const char* p = name; *p; ++p)
    {
        // A drive colon counts as a separator too; a path that ends in a separator yields an empty
        // name.
        if (*p == '\\' || *p == '/' || *p == ':')
            name = p + 1;
    }
    return name;
}

size_t FormatDebugLine(char* out, size_t capacity, const char* text, int line,
                       const char* sourcePath)
{
    const char* fileName = SourceFileName(sourcePath);
    const char* extension = std::strrchr(fileName, '.');
    size_t nameLength = extension ? static_cast<size_t>(extension - fileName) : std::strlen(fileName);
    char name[FORMAT_BUFFER_SIZE];
    // The extension is printed separately, so cutting an overlong name to this buffer does not
    // lose it.
    std::snprintf(name, sizeof(name), "%.*s", static_cast<int>(nameLength), fileName);
    return FormatText(out, capacity, "%s [%s%s/%d]\n", text ? text : "", name,
                      extension ? extension : "", line);
}

void DebugMessage(const char* text, int line, const char* sourcePath)
{
    if (!DebugOutputListened())
        return;
    char buffer[DEBUG_LINE_SIZE];
    FormatDebugLine(buffer, sizeof(buffer), text, line, sourcePath);
    s_pSink(buffer, s_pSinkContext);
}

const char* FormatString(const char* format, ...)
{
    // The FORMAT_RING_SIZE-th later call overwrites this text, so callers must copy what has to
    // last longer.
    char* buffer = s_FormatRing[s_ubFormatIndex];
    s_ubFormatIndex = static_cast<unsigned char>((s_ubFormatIndex + 1) % FORMAT_RING_SIZE);
    va_list args;
    va_start(args, format);
    FormatTextV(buffer, FORMAT_BUFFER_SIZE, format, args);
    va_end(args);
    return buffer;
}

void StartDebugOutput() { s_fDebugOutputOn = true; }

bool IsDebugOutputOn() { return s_fDebugOutputOn; }

void SetDebugOutputSink(DebugOutputSink sink, void* context)
{
    s_pSink = sink ? sink : StderrSink;
    s_pSinkContext = sink ? context : nullptr;
}

// Unlike SetDebugOutputSink with null, which brings standard error back, this leaves no sink at
// all; DebugMessage then returns before formatting.
void DetachDebugOutputSink()
{
    s_pSink = nullptr;
    s_pSinkContext = nullptr;
}

bool DebugOutputListened() { return s_fDebugOutputOn && s_pSink != nullptr; }
