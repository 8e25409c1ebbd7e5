#pragma once
// The composition root: every built subsystem registers its services here.

// Registers the services of every built subsystem.
void WireSubsystems();
// Takes every registration back.
void UnwireSubsystems();
