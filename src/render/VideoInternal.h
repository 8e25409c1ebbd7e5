#pragma once
// What the start-up half and the frame half of the video layer share.

#include "platform/Types.h"
#include "render/DirtyCells.h"

// The frame state as video start-up leaves it: picking on, no picked node,
// no frames counted, frame-rate timing from now, no whole-screen flags.
void ResetFrameState();
// Releases the transient nodes of both pre-render and both overlay scenes.
void ReleaseAllTransientOverlayNodes();
// The frame buffer's pixels (640 x 480, pitch 1280), or null before start-up.
UINT16* GetFrameBufferPixels();
