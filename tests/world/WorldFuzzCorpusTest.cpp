// The seeds of the octree and bit-array harnesses come from the fixture
// writers; every seed, and every seed cut short, runs through its harness.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "OctFileWriter.h"
#include "WayPointWorld.h"
#include "WorldTestSupport.h"
#include "fixtures/FuzzCorpus.h"
#include "platform/LittleEndian.h"
#include "world/Pathing.h"

// Builds small octree, bit-array, path-node and waypoint files in memory and feeds them to four
// harness functions with the same signature. Each seed function returns pairs of file name and
// bytes. RunCorpus can store these on disk, then joins the files it reads back with the fresh
// bytes and expects a return of 0 for each input. The single test pairs each corpus folder name
// with its seeds and its harness.
extern "C" int OctreeFuzzOneInput(const uint8_t* data, size_t size);
extern "C" int BitArrayFuzzOneInput(const uint8_t* data, size_t size);
extern "C" int PathNodesFuzzOneInput(const uint8_t* data, size_t size);
extern "C" int WayPointsFuzzOneInput(const uint8_t* data, size_t size);

namespace
{
using namespace worldtest;

const std::filesystem::path CORPUS = KAR8_FUZZ_CORPUS_DIR;

std::vector<std::pair<std::string, std::vector<UINT8>>> OctreeSeeds()
{
    OctFile meshes = SmallGridOctFile();
    meshes.subMeshes = {0, 0, 0, 0, 0x08, 0, 2, 40, 0, 1, 0, 12};
    meshes.header.ulNumMeshes = 2;
    meshes.alphaBits = StoredBits(2, {1});
    meshes.header.ulNumParticles = 2;
    // The particle and prop lookups both climb from 0 to 2, the length of their link lists, but
    // the step falls at the second entry here and at the third for props.
    meshes.particleLookup = {0, 2, 2};
    meshes.particleLinks = {1, 0};
    meshes.header.ulNumProps = 2;
    meshes.propLookup = {0, 0, 2};
    meshes.propLinks = {1, 0};
    meshes.propSunBits = StoredBits(2, {0});
    meshes.header.ulNumPathNodes = 1;
    fixtures::ByteWriter pathNodes;
    pathNodes.U32(5).U32(6).U32(0).U32(0).U32(0).U32(0);
    meshes.pathNodes = pathNodes.Data();
    meshes.CountSections();

    OctFile descent = SmallGridOctFile();
    descent.header.ulGridX = descent.header.ulGridY = descent.header.ulGridZ = 64;
    // Has to follow the change to 64 cells a side, since it works from the grid in the header.
    SizeTreeToGrid(descent.header);
    return {{"small-grid.oct", SmallGridOctFile().Bytes()},
            {"mesh-tables.oct", meshes.Bytes()},
            {"descent.oct", descent.Bytes()}};
}

std::vector<std::pair<std::string, std::vector<UINT8>>> BitArraySeeds()
{
    std::vector<UINT32> many;
    for (UINT32 i = 0; i < 500; i += 3)
        many.push_back(i);
    // Bits 31 and 32 lie on either side of a 32-bit word edge; the last seed sets every third bit,
    // 0 to 498, which makes 167.
    return {{"one-bit.bits", StoredBits(1, {0})},
            {"boundary.bits", StoredBits(32, {0, 31, 32})},
            {"many.bits", StoredBits(500, many)}};
}

// The node count, then the section as the writer stores it.
std::vector<UINT8> PathNodeSeed(const Pathing& p)
{
    std::vector<UINT8> bytes(4);
    // The count is little-endian, so three nodes start the seed with 03 00 00 00.
    PutLE32(bytes.data(), p.m_ulNumPathNodes);
    const std::vector<UINT8> section = p.PathNodeSectionBytes();
    bytes.insert(bytes.end(), section.begin(), section.end());
    return bytes;
}

std::vector<std::pair<std::string, std::vector<UINT8>>> PathNodesSeeds()
{
    Pathing plain;
    plain.m_ulNumPathNodes = 3;
    // Keys and values alternate, so three nodes fill six entries. The first two share cell (1, 1)
    // and differ only in value.
    plain.m_pulNodeHashArray = {PathNodeKey(1, 1), 1,
                                PathNodeKey(1, 1), 400 | PN_EDGE,
                                PathNodeKey(2, 1), 1 | (3u << PN_CLEARANCE_SHIFT)};
    Pathing doors;
    doors.m_ulNumPathNodes = 1;
    doors.m_pulNodeHashArray = {PathNodeKey(4, 4), 1 | PN_OPENABLE};
    doors.m_ulNumCondPaths = 1;
    // Both counts match the three entries in each conditional array below.
    doors.m_ulNumCondFrames = doors.m_ulNumCondNodes = 3;
    doors.m_pCondPaths.resize(1);
    std::snprintf(doors.m_pCondPaths[0].name, COND_PATH_NAME_SIZE, "gate");
    doors.m_pCondPaths[0].ulFirstLookup = 0;
    doors.m_pulCondLookup = {0, 2, 0};
    doors.m_pusCondNodeFrames = {0, 5, 0};
    // The first key names the one node above, here with a blocked value instead of an openable
    // one.
    doors.m_pulCondNodeKeys = {PathNodeKey(4, 4), 0, 0};
    doors.m_pulCondNodeValues = {1 | PN_BLOCKED, 0, 0};
    return {{"plain.pn", PathNodeSeed(plain)}, {"doors.pn", PathNodeSeed(doors)}};
}

std::vector<std::pair<std::string, std::vector<UINT8>>> WayPointsSeeds()
{
    const std::vector<WptPoint> points = {
        {0, 1, {150, 0, 150}}, {0x3000, 2, {550, 0, 150}}, {WP_TELEPORTAL, 0, {950, 0, 550}}};
    // WptFile writes a blank record 0 first, so points and links count from 1 and 0 ends a chain.
    // Point 2 starts at link 2, whose next is 3, and link 3 ends the chain.
    const std::vector<WptLink> links = {{LINK_EDITOR_DEFAULT, 1, 2, 400, 0},
                                        {LINK_EDITOR_DEFAULT | LINK_BLOCKED, 2, 1, 400, 3},
                                        {LINK_TELEPORTAL, 2, 3, 0, 0}};
    // Version 1 links leave out usFrom and take 12 bytes instead of 14.
    return {{"v1.wpt", WptFile(1, points, links)},
            {"v2.wpt", WptFile(2, points, links, 5)},
            {"v3.wpt", WptFile(3, points, links)}};
}

void RunCorpus(const std::string& name,
               const std::vector<std::pair<std::string, std::vector<UINT8>>>& seeds,
               int (*pHarness)(const uint8_t*, size_t))
{
    // Writing comes before reading so that new seeds count in the size check below.
    if (fixtures::WritingFuzzCorpus())
        for (const auto& [file, bytes] : seeds)
            fixtures::WriteFuzzSeed(CORPUS / name, file, bytes);
    std::vector<std::vector<UINT8>> corpus = fixtures::ReadFuzzCorpus(CORPUS / name);
    // A failure leaves only this function; the test goes on to the next corpus.
    ASSERT_GE(corpus.size(), seeds.size()) << name;
    for (const auto& [file, bytes] : seeds)
        corpus.push_back(bytes);
    for (const std::vector<UINT8>& input : corpus)
    {
        EXPECT_EQ(pHarness(input.data(), input.size()), 0);
        // The division rounds down, so a one-byte input becomes an empty one.
        EXPECT_EQ(pHarness(input.data(), input.size() / 2), 0);
    }
}

TEST(WorldFuzzCorpusTest, HarnessesRunOverEverySeed)
{
    fixtures::ExpectNotBuilt notBuilt([](const std::string&) { return true; });
    RunCorpus("Octree", OctreeSeeds(), OctreeFuzzOneInput);
    RunCorpus("BitArray", BitArraySeeds(), BitArrayFuzzOneInput);
    RunCorpus("PathNodes", PathNodesSeeds(), PathNodesFuzzOneInput);
    RunCorpus("WayPoints", WayPointsSeeds(), WayPointsFuzzOneInput);
}
} // namespace
