#pragma once
// The composition root: every built subsystem registers its services here.

#include <string>

struct GameHooks;

// Registers the services of every built subsystem.
void WireSubsystems();
// The first service or seam that the registrations left unset
// ("ObjectServices", "GameplayInitHooks.SetSaveName"); empty when the game is
// whole. The game does not start with one missing.
std::string WiringGap();
// Takes every registration back.
void UnwireSubsystems();
// Hands the application shell the routines of the built subsystems that it
// calls itself (the world's "/NOOCT" switch).
void WireShellHooks(GameHooks& game);
