// Fuzzes the path AI record reader. A record that reads is then walked the
// ways its owners walk it (by point index, by point fraction, by distance,
// uniformly, one step at a time), applied to a node with children and
// without, copied and freed.
#include <cstddef>
#include <cstdint>

#include "FuzzGameDirectory.h"
#include "FuzzSupport.h"
#include "objects/PathAI.h"
#include "platform/Clock.h"
#include "sr/srNode.h"

namespace
{
UINT32 s_uiNow = 1000;

void Walk(PathAI* pPath)
{
    srNode node;
    srNode* pChild = new srNode(&node);
    Vector3 at{0, 0, 0};
    for (INT32 iMode = 0; iMode < 5; ++iMode)
    {
        PathAISetIndexMode(pPath, iMode == 0);
        PathAISetDistanceMode(pPath, iMode >= 2);
        pPath->fUniform = iMode == 3;
        pPath->fOneStep = iMode == 4;
        PathAISetLooping(pPath, (iMode & 1) != 0);
        PathAISetSpeed(pPath, 3.0f);
        PathAISetPosition(pPath, 0.5f);
        for (INT32 i = 0; i < 4; ++i)
        {
            s_uiNow += 137;
            PathAIStep(pPath, i == 2 ? -1 : 1);
            PathAIGetPoint(pPath, &at);
            PathAIApplyToNode(pPath, i == 1 ? pChild : &node);
        }
    }
    pPath->fCameraTurn = 1;
    PathAIApplyToNode(pPath, &node);
    PathAIAddPoint(pPath, Vector3(1, 2, 3));
    while (PathAINextPoint(pPath, &at) && !PathAIAtEnd(pPath))
        ;
    PathAI* pCopy = PathAIDuplicateByType(pPath);
    FreePathAI(pCopy);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::QuietFailures();
    SetTimeSource([] { return s_uiNow; });
    {
        FuzzGameDirectory directory(data, size, "path.bin");
        const FileHandle hFile = directory.Open();
        if (hFile != 0)
        {
            PathAI* pPath = nullptr;
            if (PathAIRead(&pPath, hFile) && pPath != nullptr)
            {
                Walk(pPath);
                FreePathAI(pPath);
            }
            FileClose(hFile);
        }
    }
    SetTimeSource({});
    return 0;
}
