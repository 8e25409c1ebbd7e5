#pragma once
// Leaving the running game for the main menu without asking.

void MGSLeaveGame();
