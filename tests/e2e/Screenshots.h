#pragma once
// The last frame the game drew, kept as a PNG among the build's test
// artefacts ("Screen-<name>.png"), so that every screen can be looked at.

namespace e2e
{
void KeepScreenshot(const char* zName);
} // namespace e2e
