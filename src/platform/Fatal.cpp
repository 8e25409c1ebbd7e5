/*
 * Keeps one process-wide handler pointer that is never null, so FatalError can call through it
 * without a check.
 */
#include "platform/Fatal.h"

#include <cstdio>
#include <cstdlib>

namespace
{
[[noreturn]] void DefaultFatalErrorHandler(const char* zText)
{
    std::fprintf(stderr, "Error: %s\n", zText != nullptr ? zText : "");
    std::fflush(stderr);
    std::exit(1);
}

FatalErrorHandler gFatalErrorHandler = DefaultFatalErrorHandler;
} // namespace

FatalErrorHandler SetFatalErrorHandler(FatalErrorHandler handler)
{
    FatalErrorHandler previous = gFatalErrorHandler;
    // Null is replaced here, which keeps that pointer callable at all times.
    gFatalErrorHandler = handler != nullptr ? handler : DefaultFatalErrorHandler;
    return previous;
}

void FatalError(const char* zText)
{
    gFatalErrorHandler(zText);
    // A handler must not return; make sure the program still ends.
    DefaultFatalErrorHandler(zText);
}
