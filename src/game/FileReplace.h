#pragma once
// Files the game rewrites are written to a temporary file beside them first
// and renamed over the old file only when complete, so that a failed write
// never leaves a half-written file in place of a good one.

// "<path>.tmp": the temporary file that stands beside a game path.
void TemporaryPathFor(const char* zPath, char* zTemporary, unsigned int uiCapacity);

// Renames the finished temporary file over the destination (a game path),
// clearing a read-only attribute of the old file first. On failure the
// temporary file is deleted and the old file stays as it was.
bool ReplaceFileWithTemporary(const char* zTemporary, const char* zDestination);
