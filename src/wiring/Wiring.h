#pragma once
// The composition root: every built subsystem registers its services here.

struct GameHooks;

// Registers the services of every built subsystem.
void WireSubsystems();
// Takes every registration back.
void UnwireSubsystems();
// Hands the application shell the routines of the built subsystems that it
// calls itself (the world's "/NOOCT" switch).
void WireShellHooks(GameHooks& game);
