#pragma once
// The video layer's routines as the application shell and the game-state
// code call them.

#include "platform/ShellHooks.h"

// The shell's video hooks filled with this layer's routines and hosts.
VideoHooks MakeShellVideoHooks();
