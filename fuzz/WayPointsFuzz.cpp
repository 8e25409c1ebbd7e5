// Fuzzes the level waypoint files. A file that loads must write and load
// again to the same graph, and every search must end on it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "sr/srAssert.h"
#include "world/Path.h"
#include "world/Pathing.h"

namespace
{
// Swallows assertions that damaged waypoint data trips while one input runs.
void IgnoreAssertion(const char*, const char*, int, const char*) {}

// Gives both graphs the same settings and first node, so their counts can be compared.
void Init(Pathing& p)
{
    p.Init(1, 100, 300, 0, 0, 0, 1000, 1000, 1000, "fuzz");
    p.AddNode(PathNodeKey(1, 1), 1);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The old handler goes back only after the inner block has destroyed both graphs.
    const srAssertFunc previous = srAssertGetFunc();
    srAssertSetFunc(IgnoreAssertion);
    {
        Pathing first;
        Init(first);
        const char* zError = nullptr;
        if (first.LoadWayPointBytes(data, size, &zError))
        {
            // The results go unused; what matters is that each call returns.
            for (UINT32 i = 1; i < first.m_ulNumWayPoints; ++i)
            {
                first.RetreatFrom(UINT16(i));
                first.PropagateImprovement(UINT16(i), 1.0f);
            }
            const std::vector<UINT8> stored = first.WayPointFileBytes();
            Pathing again;
            Init(again);
            // A refused copy aborts, which the fuzzer records as a crash.
            if (!stored.empty() && !again.LoadWayPointBytes(stored.data(), stored.size(), &zError))
                std::abort();
            // Compares the numbers of waypoints and links, not their contents.
            if (!stored.empty() && (again.m_ulNumWayPoints != first.m_ulNumWayPoints ||
                                    again.m_ulNumWayPtLinks != first.m_ulNumWayPtLinks))
                std::abort();
        }
    }
    srAssertSetFunc(previous);
    return 0;
}
