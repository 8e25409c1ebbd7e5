// Fuzzes the level octree reader, then the lookups and queries of every
// octree it accepts over a few cells at the grid's origin.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzGameDirectory.h"
#include "sr/srAssert.h"
#include "world/GameData.h"
#include "world/Octree.h"

namespace
{
// A broken invariant of a damaged file is an ordinary refusal here.
void IgnoreAssertion(const char*, const char*, int, const char*) {}

void Query(Octree& octree)
{
    for (INT32 x = -1; x < 3; ++x)
        for (INT32 y = -1; y < 3; ++y)
            for (INT32 z = -1; z < 3; ++z)
                octree.LeafAtCell(x, y, z);
    const Vector3 low = octree.vOrigin;
    Vector3 high = low;
    for (int a = 0; a < 3; ++a)
        high[a] += octree.fCellSize * 1.5f;
    UINT32* pIds = nullptr;
    octree.GetObjectsInBox(&pIds, low, high, OCT_OBJECT_GD_POLYGON, -1);
    const float box[6] = {low.x, low.y, low.z, high.x, high.y, high.z};
    octree.RegisterPropInBox(1, box);
    octree.GetObjectsInBox(&pIds, low, high, OCT_OBJECT_PROP, -1);
    octree.UpdateObjectCell(2, low);
    octree.GetObjectsAlongMove(&pIds, low, {0.0f, 0.0f, 0.0f}, 0.0f, OCT_OBJECT_MOVING);
    octree.PropReceivesSun(-1);
    octree.PropReceivesSun(0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const srAssertFunc previous = srAssertGetFunc();
    srAssertSetFunc(IgnoreAssertion);
    {
        // The marker makes the reader take the file as it is.
        FuzzGameDirectory marker(nullptr, 0, "CD.ROM");
        FuzzGameDirectory directory(data, size, "fuzz.oct");
        GameData* pGameData = nullptr;
        Octree octree("fuzz.oct", &pGameData);
        // The caller owns the collision world the file carried.
        std::unique_ptr<GameData> pOwned(pGameData);
        if (!octree.Failed())
            Query(octree);
    }
    srAssertSetFunc(previous);
    return 0;
}
