#include "render/UpdateMesh.h"

#include <algorithm>

#include "game/HashTable.h"
#include "sr/srModel.h"

namespace
{
constexpr INT32 INSERTION_LIMIT = 50;
constexpr INT32 SMALL_PIECE = 8;
constexpr INT32 MIN_ADJACENCY_RUN = 3;
constexpr INT32 EDGES = 3;

void InsertionSort(MeshOrderKey* pKeys, INT32* pMap, INT32 n)
{
    for (INT32 i = 1; i < n; ++i)
    {
        MeshOrderKey key = pKeys[i];
        INT32 item = pMap[i];
        INT32 j = i - 1;
        while (j >= 0 && pKeys[j] > key)
        {
            pKeys[j + 1] = pKeys[j];
            pMap[j + 1] = pMap[j];
            --j;
        }
        pKeys[j + 1] = key;
        pMap[j + 1] = item;
    }
}

void SwapItems(MeshOrderKey* pKeys, INT32* pMap, INT32 a, INT32 b)
{
    std::swap(pKeys[a], pKeys[b]);
    std::swap(pMap[a], pMap[b]);
}

// Quicksort on the last item's key; three-way partitioning keeps runs of
// equal keys (many polygons of one texture) linear, and recursing into the
// smaller side bounds the stack.
void QuickSort(MeshOrderKey* pKeys, INT32* pMap, INT32 lo, INT32 hi)
{
    while (hi - lo > SMALL_PIECE)
    {
        MeshOrderKey pivot = pKeys[hi];
        INT32 lt = lo, i = lo, gt = hi;
        while (i <= gt)
        {
            if (pKeys[i] < pivot)
                SwapItems(pKeys, pMap, lt++, i++);
            else if (pKeys[i] > pivot)
                SwapItems(pKeys, pMap, i, gt--);
            else
                ++i;
        }
        if (lt - lo < hi - gt)
        {
            QuickSort(pKeys, pMap, lo, lt - 1);
            lo = gt + 1;
        }
        else
        {
            QuickSort(pKeys, pMap, gt + 1, hi);
            hi = lt - 1;
        }
    }
    if (hi > lo)
        InsertionSort(pKeys + lo, pMap + lo, hi - lo + 1);
}

// Sorts every run of equal group numbers by the keys, then renumbers the
// groups so that items with equal numbers have equal keys so far.
void GroupedSort(std::vector<MeshOrderKey>& keysAt, std::vector<INT32>& map,
                 std::vector<INT32>& groups)
{
    INT32 n = static_cast<INT32>(map.size());
    for (INT32 start = 0; start < n;)
    {
        INT32 end = start + 1;
        while (end < n && groups[end] == groups[start])
            ++end;
        SortRunByKey(keysAt.data() + start, map.data() + start, end - start);
        start = end;
    }
    for (INT32 i = 0; i < n; ++i)
        groups[i] = i == 0 ? 0 : groups[i - 1] + (keysAt[i] != keysAt[i - 1] ? 1 : 0);
}

void SortByKeyArrays(const std::vector<std::vector<MeshOrderKey>>& arrays, std::vector<INT32>& map,
                     std::vector<INT32>& groups)
{
    std::vector<MeshOrderKey> keysAt(map.size());
    for (size_t a = 0; a < arrays.size() && a < MESH_ORDER_MAX_KEYS; ++a)
    {
        for (size_t i = 0; i < map.size(); ++i)
            keysAt[i] = arrays[a][static_cast<size_t>(map[i])];
        GroupedSort(keysAt, map, groups);
    }
}

struct EdgeEntry
{
    INT32 iPolygon;
    INT32 iNeighbours;
    bool fVisited;
};

UINT32 PolygonEdgeKey(const srPolyVertex& p, INT32 e)
{
    return MeshEdgeKey(p.v[e], p.v[(e + 1) % EDGES]);
}

// Sized before filling, so that filling never copies the table.
void SizeTable(HashTable& table, size_t uiEntries)
{
    while (table.BucketCount() < uiEntries && table.Grow())
    {
    }
}

void FillEdgeTable(HashTable& table, const std::vector<EdgeEntry>& entries,
                   const srPolyVertex* pCorners)
{
    table.Reset();
    SizeTable(table, EDGES * entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        for (INT32 e = 0; e < EDGES; ++e)
            table.Insert(PolygonEdgeKey(pCorners[entries[i].iPolygon], e), HashValue(i));
}

// Rewrites one run of equally keyed polygons as chains of neighbours.
void ChainRun(INT32* pRun, INT32 n, const srPolyVertex* pCorners)
{
    std::vector<EdgeEntry> entries(static_cast<size_t>(n));
    for (INT32 i = 0; i < n; ++i)
        entries[i] = {pRun[i], 0, false};
    HashTable table;
    FillEdgeTable(table, entries, pCorners);
    for (size_t i = 0; i < entries.size(); ++i)
        for (INT32 e = 0; e < EDGES; ++e)
        {
            UINT32 key = PolygonEdgeKey(pCorners[entries[i].iPolygon], e);
            for (INT32 h = table.FindFirst(key); h >= 0; h = table.FindNext(key, h))
                if (static_cast<size_t>(table.Entries()[h].value) != i)
                {
                    ++entries[i].iNeighbours;
                    break;
                }
        }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const EdgeEntry& a, const EdgeEntry& b)
                     { return a.iNeighbours < b.iNeighbours; });
    FillEdgeTable(table, entries, pCorners);
    INT32 write = 0;
    for (size_t start = 0; start < entries.size(); ++start)
    {
        size_t current = start;
        if (entries[current].fVisited)
            continue;
        while (true)
        {
            entries[current].fVisited = true;
            pRun[write++] = entries[current].iPolygon;
            bool fNext = false;
            for (INT32 e = 0; e < EDGES && !fNext; ++e)
            {
                UINT32 key = PolygonEdgeKey(pCorners[entries[current].iPolygon], e);
                for (INT32 h = table.FindFirst(key); h >= 0; h = table.FindNext(key, h))
                {
                    size_t other = static_cast<size_t>(table.Entries()[h].value);
                    if (!entries[other].fVisited)
                    {
                        current = other;
                        fNext = true;
                        break;
                    }
                }
            }
            if (!fNext)
                break;
        }
    }
}

void ChainGroups(std::vector<INT32>& map, const std::vector<INT32>& groups,
                 const srPolyVertex* pCorners)
{
    INT32 n = static_cast<INT32>(map.size());
    for (INT32 start = 0; start < n;)
    {
        INT32 end = start + 1;
        while (end < n && groups[end] == groups[start])
            ++end;
        if (end - start >= MIN_ADJACENCY_RUN)
            ChainRun(map.data() + start, end - start, pCorners);
        start = end;
    }
}

// Within each vertex group, the order in which the polygons first use them.
void OrderVerticesByFirstUse(const MeshOrderInput& input, const std::vector<INT32>& polygonMap,
                             std::vector<INT32>& vertexMap, std::vector<INT32>& groups)
{
    size_t nv = vertexMap.size();
    std::vector<INT32> pos(nv);
    for (size_t i = 0; i < nv; ++i)
        pos[static_cast<size_t>(vertexMap[i])] = static_cast<INT32>(i);
    std::vector<MeshOrderKey> firstUse(nv, 0);
    MeshOrderKey next = 1;
    for (INT32 p : polygonMap)
        for (INT32 k = 0; k < EDGES; ++k)
        {
            INT32 v = input.pCorners[p].v[k];
            if (v < 0 || v >= input.iVertices)
                continue;
            MeshOrderKey& use = firstUse[static_cast<size_t>(pos[static_cast<size_t>(v)])];
            if (use == 0)
                use = next++;
        }
    GroupedSort(firstUse, vertexMap, groups);
}
} // namespace

UINT32 MeshEdgeKey(INT32 a, INT32 b)
{
    UINT32 lo = static_cast<UINT32>(std::min(a, b));
    UINT32 hi = static_cast<UINT32>(std::max(a, b));
    return lo ^ (hi << 8);
}

void SortRunByKey(MeshOrderKey* pKeys, INT32* pMap, INT32 n)
{
    if (n < 2)
        return;
    INT32 c = 0;
    for (INT32 i = 1; i < n; ++i)
        if (pKeys[i] >= pKeys[i - 1])
            ++c;
    if (c == n - 1)
        return;
    if (c < n / 3)
    {
        std::reverse(pKeys, pKeys + n);
        std::reverse(pMap, pMap + n);
        if (c != 0)
            InsertionSort(pKeys, pMap, n);
    }
    else if (c < INSERTION_LIMIT)
        InsertionSort(pKeys, pMap, n);
    else
        QuickSort(pKeys, pMap, 0, n - 1);
}

bool ComputeMeshOrder(const MeshOrderInput& input, UINT32 uiSteps, MeshOrder& order)
{
    if (input.iPolygons <= 0 || input.iVertices <= 0 || !input.pCorners)
        return false;
    order.polygonMap.resize(static_cast<size_t>(input.iPolygons));
    order.vertexMap.resize(static_cast<size_t>(input.iVertices));
    for (INT32 i = 0; i < input.iPolygons; ++i)
        order.polygonMap[i] = i;
    for (INT32 i = 0; i < input.iVertices; ++i)
        order.vertexMap[i] = i;
    if (uiSteps & MESH_ORDER_GROUP_POLYGONS)
    {
        std::vector<INT32> groups(order.polygonMap.size(), 0);
        SortByKeyArrays(input.polygonKeys, order.polygonMap, groups);
        if (uiSteps & MESH_ORDER_ADJACENCY)
            ChainGroups(order.polygonMap, groups, input.pCorners);
    }
    if (uiSteps & MESH_ORDER_VERTICES)
    {
        std::vector<INT32> groups(order.vertexMap.size(), 0);
        SortByKeyArrays(input.vertexKeys, order.vertexMap, groups);
        OrderVerticesByFirstUse(input, order.polygonMap, order.vertexMap, groups);
    }
    return true;
}

namespace
{
template <class T> std::vector<MeshOrderKey> KeysOf(const T* const* pTable, INT32 n)
{
    std::vector<MeshOrderKey> keys(static_cast<size_t>(n));
    for (INT32 i = 0; i < n; ++i)
        keys[i] = static_cast<MeshOrderKey>(reinterpret_cast<std::uintptr_t>(pTable[i]));
    return keys;
}
} // namespace

void ReorderMeshForDrawing(srMeshModel* pModel, UINT32 uiSteps)
{
    if (!pModel)
        return;
    MeshOrderInput input;
    input.iPolygons = pModel->getPolygonCount();
    input.iVertices = pModel->getVertexCount();
    input.pCorners = pModel->getPolyVertex();
    if (const UINT32* puiShaders = pModel->getPolyShaders())
        input.polygonKeys.emplace_back(puiShaders, puiShaders + input.iPolygons);
    if (srTexture* const* ppTextures = pModel->getPolyTextures())
        input.polygonKeys.push_back(KeysOf(ppTextures, input.iPolygons));
    for (INT32 side = 0; side < SR_SIDES; ++side)
        if (srMaterial* const* ppMaterials = pModel->getVertexMaterials(side))
            input.vertexKeys.push_back(KeysOf(ppMaterials, input.iVertices));
    MeshOrder order;
    if (!ComputeMeshOrder(input, uiSteps, order))
        return;
    pModel->reindexPolygons(order.polygonMap.data());
    pModel->reindexVertices(order.vertexMap.data());
}
