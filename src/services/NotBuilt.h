#pragma once
// Calls into code that does not exist yet. Every not-built routine reports
// here with its "Subsystem.Routine" (interfaces) or "Module.Routine" (a
// routine of the caller's own subsystem) name and then answers none, false
// or 0. Each name logs one debug line the first time and is counted every
// time; an installed handler sees every call (tests make it throw).

#include "platform/Types.h"

using NotBuiltHandler = void (*)(const char* zName, void* pContext);

void ReportNotBuilt(const char* zName);

// Installs a handler (null: none) and returns the previous one with its
// context.
NotBuiltHandler SetNotBuiltHandler(NotBuiltHandler pHandler, void* pContext,
                                   void** ppPreviousContext = nullptr);

// Calls of one name, and of every name, since the counts were last reset.
UINT32 NotBuiltCalls(const char* zName);
UINT32 NotBuiltCallsTotal();
// The names called so far, each once, in the order of their first call.
UINT32 NotBuiltNameCount();
const char* NotBuiltName(UINT32 uiIndex);
void ResetNotBuiltCalls();
