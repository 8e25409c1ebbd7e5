#pragma once
// A party of one able member in slot 2 for the missile tests (kept apart
// from the cycle objects' headers, whose frame constants the game state's
// headers also name).

namespace missiletest
{
void SetUpParty();
void TearDownParty();
} // namespace missiletest
