#pragma once
// For the harnesses that read meshes (they link the render library).

#include "render/ReadMesh.h"
#include "sr/srClass.h"

namespace fuzz
{
// What the end of a frame frees: the mesh reader's buffers and material
// cache, then every object handed on without an owner. Each input ends with
// it, so that nothing of one input is left ownerless at exit, where the pool
// itself is gone before the leak check.
inline void EndOfFrame()
{
    FreeMeshReadBuffers();
    srClass::drainAutoReleasePool();
}
} // namespace fuzz
