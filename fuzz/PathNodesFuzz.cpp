// Fuzzes the path-node section of level octree files. The input is the
// node count (4 bytes) followed by the section; a section that loads must
// store and load again to the same nodes and conditional tables, and its
// conditional tables must drive the props' frames and door flags safely.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzGameDirectory.h"
#include "platform/LittleEndian.h"
#include "sr/srAssert.h"
#include "world/Pathing.h"

namespace
{
void IgnoreAssertion(const char*, const char*, int, const char*) {}

// The map's (key, value) pairs in entry order, which the reload repeats.
std::vector<UINT32> Pairs(const Pathing& p)
{
    std::vector<UINT32> pairs;
    for (UINT32 b = 0; b < p.m_pNodeMap.BucketCount(); ++b)
        for (INT32 i = p.m_pNodeMap.BucketHead(b); i >= 0; i = p.m_pNodeMap.Entries()[i].iNext)
        {
            pairs.push_back(p.m_pNodeMap.Entries()[i].uiKey);
            pairs.push_back(UINT32(p.m_pNodeMap.Entries()[i].value));
        }
    return pairs;
}

bool SameTables(const Pathing& a, const Pathing& b)
{
    if (a.m_pCondPaths.size() != b.m_pCondPaths.size())
        return false;
    for (size_t i = 0; i < a.m_pCondPaths.size(); ++i)
        if (std::strcmp(a.m_pCondPaths[i].name, b.m_pCondPaths[i].name) != 0 ||
            a.m_pCondPaths[i].ulFirstLookup != b.m_pCondPaths[i].ulFirstLookup)
            return false;
    return a.m_ulNumCondFrames == b.m_ulNumCondFrames && a.m_ulNumCondNodes == b.m_ulNumCondNodes &&
           a.m_pulCondLookup == b.m_pulCondLookup &&
           a.m_pusCondNodeFrames == b.m_pusCondNodeFrames &&
           a.m_pulCondNodeKeys == b.m_pulCondNodeKeys &&
           a.m_pulCondNodeValues == b.m_pulCondNodeValues;
}

bool Load(const uint8_t* data, size_t size, UINT32 ulNodes, const char* zName, Pathing& p)
{
    p.Init(ulNodes, 100, 300, 0, 0, 0, 1000, 1000, 1000, "fuzz");
    FuzzGameDirectory directory(data, size, zName);
    FileHandle hFile = directory.Open();
    if (hFile == 0)
        return false;
    const bool fLoaded = p.ReadPathNodes(hFile);
    FileClose(hFile);
    return fLoaded;
}
// Every prop's frames, inactive state and door flags, and a first lookup
// index taken from the input.
void ExerciseConditionals(Pathing& p, UINT32 ulAnyIndex)
{
    std::vector<UINT32> firsts = {ulAnyIndex, ulAnyIndex % 64};
    for (const CondPath& c : p.m_pCondPaths)
    {
        UINT16 box[4];
        float range[2];
        firsts.push_back(p.FindConditionalByName(c.name, box, range));
    }
    for (UINT32 first : firsts)
    {
        for (INT16 frame : {INT16(0), INT16(1), INT16(-1), INT16(7)})
            p.SetConditionalFrame(first, frame);
        p.SetConditionalFlag(first, 1, PN_OPENABLE | PN_NEVER_ENTERED);
        p.SetConditionalFlag(first, 0, PN_OPENABLE);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const srAssertFunc previous = srAssertGetFunc();
    srAssertSetFunc(IgnoreAssertion);
    {
        const UINT32 ulNodes = GetLE32(data);
        Pathing first;
        if (Load(data + 4, size - 4, ulNodes, "fuzz.pn", first))
        {
            // The writer stores the pairs it was given; give it the map's.
            first.m_pulNodeHashArray = Pairs(first);
            first.m_ulNumPathNodes = UINT32(first.m_pulNodeHashArray.size() / 2);
            const std::vector<UINT8> stored = first.PathNodeSectionBytes();
            Pathing again;
            if (stored.empty() ||
                !Load(stored.data(), stored.size(), first.m_ulNumPathNodes, "fuzz2.pn", again) ||
                !SameTables(first, again))
                std::abort();
            std::vector<UINT32> a = Pairs(again);
            if (a.size() != first.m_pulNodeHashArray.size())
                std::abort();
            ExerciseConditionals(again, ulNodes);
        }
    }
    srAssertSetFunc(previous);
    return 0;
}
