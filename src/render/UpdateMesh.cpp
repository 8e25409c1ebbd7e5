#include "render/UpdateMesh.h"

#include <algorithm>
#include <array>
#include <bit>
#include <tuple>
#include <utility>

#include "sr/srModel.h"

namespace
{
constexpr INT32 INSERTION_LIMIT = 50;
constexpr INT32 SMALL_PIECE = 8;
constexpr INT32 MIN_ADJACENCY_RUN = 3;
constexpr INT32 EDGES = 3;
// Distinct keys spread over at most this many times their count are placed
// instead of sorted.
constexpr INT32 PLACEMENT_SPREAD = 4;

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

// The edges of a run's entries by key: edge e of entry i is link 3 i + e,
// and the links of one key form a chain from the newest (last filled) to
// the oldest. The links are grouped by a radix sort on the key, so that a
// lookup reads neighbouring memory instead of probing a table.
class EdgeTable
{
  public:
    void Fill(const std::vector<EdgeEntry>& entries, const srPolyVertex* pCorners)
    {
        const size_t n = EDGES * entries.size();
        // Key above, link below; listed newest first, then sorted stably by
        // key, which keeps that order within a key.
        m_sorted.resize(n);
        UINT32 uiAllKeys = 0;
        for (size_t i = 0; i < entries.size(); ++i)
            for (INT32 e = 0; e < EDGES; ++e)
            {
                const UINT32 key = PolygonEdgeKey(pCorners[entries[i].iPolygon], e);
                const size_t link = EDGES * i + size_t(e);
                m_sorted[n - 1 - link] = (UINT64(key) << 32) | link;
                uiAllKeys |= key;
            }
        SortByKey(uiAllKeys);
        m_next.resize(n);
        m_head.resize(n);
        for (size_t start = 0; start < n;)
        {
            size_t end = start + 1;
            while (end < n && (m_sorted[end] >> 32) == (m_sorted[start] >> 32))
                ++end;
            const INT32 head = LinkAt(start);
            for (size_t k = start; k < end; ++k)
            {
                m_head[size_t(LinkAt(k))] = head;
                m_next[size_t(LinkAt(k))] = k + 1 < end ? LinkAt(k + 1) : -1;
            }
            start = end;
        }
    }
    // The newest link with the key of entry i's edge e; then the next older one.
    INT32 First(size_t i, INT32 e) const { return m_head[EDGES * i + size_t(e)]; }
    INT32 Next(INT32 iLink) const { return m_next[size_t(iLink)]; }
    size_t Value(INT32 iLink) const { return size_t(iLink) / EDGES; }

  private:
    static constexpr UINT32 MAX_RADIX_BITS = 8;

    INT32 LinkAt(size_t k) const { return INT32(m_sorted[k] & 0xFFFFFFFFu); }

    // Least significant digit first, each pass stable, in as few passes of
    // equal digits as cover every key's highest bit.
    void SortByKey(UINT32 uiAllKeys)
    {
        const UINT32 uiBits = UINT32(std::bit_width(uiAllKeys));
        const UINT32 uiPasses = (uiBits + MAX_RADIX_BITS - 1) / MAX_RADIX_BITS;
        if (uiPasses == 0)
            return;
        const UINT32 uiDigit = (uiBits + uiPasses - 1) / uiPasses;
        const UINT64 mask = (UINT64(1) << uiDigit) - 1;
        m_scratch.resize(m_sorted.size());
        std::vector<UINT32> counts(size_t(1) << uiDigit);
        for (UINT32 shift = 32; shift < 32 + uiBits; shift += uiDigit)
        {
            std::fill(counts.begin(), counts.end(), 0u);
            for (UINT64 v : m_sorted)
                ++counts[(v >> shift) & mask];
            UINT32 sum = 0;
            for (UINT32& c : counts)
                sum += std::exchange(c, sum);
            for (UINT64 v : m_sorted)
                m_scratch[counts[(v >> shift) & mask]++] = v;
            m_sorted.swap(m_scratch);
        }
    }

    std::vector<UINT64> m_sorted, m_scratch;
    std::vector<INT32> m_next, m_head;
};

// Fewest neighbours first, keeping the order of entries with as many: a
// count is at most one per edge, so the entries go into EDGES + 1 buckets.
void SortByNeighbours(std::vector<EdgeEntry>& entries)
{
    std::array<size_t, EDGES + 2> starts{};
    for (const EdgeEntry& entry : entries)
        ++starts[size_t(std::clamp(entry.iNeighbours, 0, EDGES)) + 1];
    for (size_t b = 1; b < starts.size(); ++b)
        starts[b] += starts[b - 1];
    std::vector<EdgeEntry> sorted(entries.size());
    for (const EdgeEntry& entry : entries)
        sorted[starts[size_t(std::clamp(entry.iNeighbours, 0, EDGES))]++] = entry;
    entries.swap(sorted);
}

// Rewrites one run of equally keyed polygons as chains of neighbours.
void ChainRun(INT32* pRun, INT32 n, const srPolyVertex* pCorners)
{
    std::vector<EdgeEntry> entries(static_cast<size_t>(n));
    for (INT32 i = 0; i < n; ++i)
        entries[i] = {pRun[i], 0, false};
    // Kept from run to run: its arrays are as large as the biggest mesh read.
    thread_local EdgeTable table;
    table.Fill(entries, pCorners);
    for (size_t i = 0; i < entries.size(); ++i)
        for (INT32 e = 0; e < EDGES; ++e)
        {
            for (INT32 h = table.First(i, e); h >= 0; h = table.Next(h))
                if (table.Value(h) != i)
                {
                    ++entries[i].iNeighbours;
                    break;
                }
        }
    SortByNeighbours(entries);
    table.Fill(entries, pCorners);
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
                for (INT32 h = table.First(current, e); h >= 0; h = table.Next(h))
                {
                    size_t other = table.Value(h);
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

// Sorts a run whose keys all differ: the sorted order is then the only one,
// whichever way it is made. Keys spread over little more than the run are
// placed by their offset from the smallest.
void SortRunOfDistinctKeys(MeshOrderKey* pKeys, INT32* pMap, INT32 n)
{
    if (n < 2)
        return;
    const auto [pLow, pHigh] = std::minmax_element(pKeys, pKeys + n);
    const MeshOrderKey low = *pLow, range = *pHigh - low + 1;
    if (range <= MeshOrderKey(PLACEMENT_SPREAD) * MeshOrderKey(n))
    {
        std::vector<INT32> slotOf(size_t(range), -1);
        for (INT32 i = 0; i < n; ++i)
            slotOf[size_t(pKeys[i] - low)] = pMap[i];
        INT32 w = 0;
        for (size_t k = 0; k < slotOf.size(); ++k)
            if (slotOf[k] >= 0)
            {
                pKeys[w] = low + MeshOrderKey(k);
                pMap[w++] = slotOf[k];
            }
        return;
    }
    std::vector<std::pair<MeshOrderKey, INT32>> pairs(static_cast<size_t>(n));
    for (INT32 i = 0; i < n; ++i)
        pairs[size_t(i)] = {pKeys[i], pMap[i]};
    std::sort(pairs.begin(), pairs.end());
    for (INT32 i = 0; i < n; ++i)
        std::tie(pKeys[i], pMap[i]) = pairs[size_t(i)];
}

// GroupedSort for first uses: every vertex a polygon uses has a first use
// of its own, so a run without unused vertices (key 0) has distinct keys.
void GroupedSortOfFirstUses(std::vector<MeshOrderKey>& keysAt, std::vector<INT32>& map,
                            std::vector<INT32>& groups)
{
    INT32 n = static_cast<INT32>(map.size());
    for (INT32 start = 0; start < n;)
    {
        INT32 end = start + 1;
        bool fUnused = keysAt[size_t(start)] == 0;
        for (; end < n && groups[end] == groups[start]; ++end)
            fUnused = fUnused || keysAt[size_t(end)] == 0;
        if (fUnused)
            SortRunByKey(keysAt.data() + start, map.data() + start, end - start);
        else
            SortRunOfDistinctKeys(keysAt.data() + start, map.data() + start, end - start);
        start = end;
    }
    for (INT32 i = 0; i < n; ++i)
        groups[i] = i == 0 ? 0 : groups[i - 1] + (keysAt[i] != keysAt[i - 1] ? 1 : 0);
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
    GroupedSortOfFirstUses(firstUse, vertexMap, groups);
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
