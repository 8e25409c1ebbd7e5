#pragma once
// The end of the program on an error that nothing can recover from. The
// application shell routes it to its message box; until then, and in tools,
// the default handler prints the text and exits with a non-zero status.
// Tests install a handler that throws, so that fatal paths can be checked.

using FatalErrorHandler = void (*)(const char* zText);

// Installs the routine FatalError calls; null restores the default.
// Returns the handler that was installed before.
FatalErrorHandler SetFatalErrorHandler(FatalErrorHandler handler);

// Shows the text through the installed handler and ends the program. A
// handler that returns (instead of throwing or exiting) still ends it.
[[noreturn]] void FatalError(const char* zText);
