#pragma once
// Shared by the fuzz harnesses: a scratch game directory for readers that
// take a path, and quiet failure handlers, so that a reader's refusal of a
// damaged file is an ordinary result and not a finding.

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz
{
// The scratch game directory of this process (made on first use, removed at
// exit); the file manager's game directory from then on.
const std::string& GameDirectory();

// Writes bytes to a game path below the scratch directory ('\' separates
// folders), creating its folders; the host path written.
std::string WriteGameFile(const std::string& gamePath, const uint8_t* pData, size_t uiSize);

// Removes a game path below the scratch directory, if it is there.
void RemoveGameFile(const std::string& gamePath);

// Installs, once, an assertion routine that returns, a fatal-error handler
// that throws FatalError, and a debug-output sink that drops every line.
// (Every harness, from its start, has stand-ins that answer none for the
// interfaces it leaves unregistered and the seams it leaves unset.)
void QuietFailures();

struct FatalError
{
    std::string text;
};
} // namespace fuzz
