/*
 * Turns the finished in-memory octree into the little-endian bytes of NewLevel.oct. WriteOctFile
 * fixes the counts first, in one header that HeaderOf gathers from the tree, the geometry and the
 * game data, and then takes the lengths of the sections it fills itself from that header, so
 * counts and sections agree. Each table is collected in a SectionBytes buffer and written in one
 * call, while bit arrays, path nodes and game data write themselves through the same file handle.
 * The sequence of calls is the file layout, with terminators between groups of sections, so a
 * moved or added call changes the format. The sub-mesh tables must already be in the tree.
 */
#include "compiler/OctPreTree.h"

#include <algorithm>
#include <vector>

#include "compiler/BuildGeometry.h"
#include "compiler/OctBuild.h"
#include "platform/LittleEndian.h"
#include "sr/srAssert.h"
#include "world/GameData.h"
#include "world/OctFileLayout.h"
#include "world/Pathing.h"

OctPreTree* gpOctPreTree = nullptr;

namespace
{
constexpr const char* NEW_OCT_FILE = "NewLevel.oct";
constexpr UINT32 LEAF_FLAG_CLEARED = 0x1;

// One section's bytes, little-endian, written in one call.
class SectionBytes
{
  public:
    void U16(UINT16 v)
    {
        // The old size is read before the buffer grows, because it is the offset of the two new
        // bytes.
        const size_t at = m_bytes.size();
        m_bytes.resize(at + 2);
        PutLE16(&m_bytes[at], v);
    }
    void U32(UINT32 v) { AppendLE32(m_bytes, v); }
    // Exactly the count, padded with zeros where the source is shorter.
    void Words(const std::vector<UINT32>& words, UINT64 ullCount)
    {
        for (UINT64 i = 0; i < ullCount; ++i)
            U32(i < words.size() ? words[i] : 0);
    }
    void Halves(const std::vector<UINT16>& halves, UINT64 ullCount)
    {
        for (UINT64 i = 0; i < ullCount; ++i)
            U16(i < halves.size() ? halves[i] : 0);
    }
    void Raw(const UINT8* p, size_t n) { m_bytes.insert(m_bytes.end(), p, p + n); }
    // An empty buffer succeeds without touching the file, so a table whose count is 0 needs no
    // test at the caller.
    bool WriteTo(FileHandle hFile) const
    {
        return m_bytes.empty() ||
               FileWrite(hFile, m_bytes.data(), static_cast<UINT32>(m_bytes.size()), nullptr);
    }

  private:
    std::vector<UINT8> m_bytes;
};

// The file is closed before the error is logged, because errors end the build and no later line
// would close it. There is no return value, so callers carry on as if the write succeeded.
void WriteSection(FileHandle hFile, const SectionBytes& bytes, const char* zMessage)
{
    if (!bytes.WriteTo(hFile))
    {
        FileClose(hFile);
        BuildLog(BUILD_LOG_ERROR, zMessage);
    }
}

void WriteTerminator(FileHandle hFile, const char* zMessage)
{
    SectionBytes bytes;
    bytes.U32(OCT_SECTION_TERMINATOR);
    WriteSection(hFile, bytes, zMessage);
}

// Both the header and the writer ask this one question, so the path-node count in the header is
// nonzero exactly when a path-node section is written.
bool HasPathNodes(const OctPreTree& tree)
{
    return tree.pPathing != nullptr && tree.pPathing->m_ulNumPathNodes != 0;
}

// The header starts zeroed, so fields set only under a condition, such as those for path nodes,
// are stored as 0 when the level has none.
OctFileHeader HeaderOf(const OctPreTree& t, const BuildGeometry& geom, const GameData& gameData)
{
    OctFileHeader h{};
    h.usVersion = OCT_FILE_VERSION;
    h.fTreeSize = t.fTreeSize;
    h.ulTreeSetting = t.ulTreeSetting;
    h.fCellSize = t.fCellSize;
    h.vOrigin = t.vOrigin;
    h.vTreeMax = t.vTreeMax;
    h.vBoundsMin = t.vBoundsMin;
    h.vBoundsMax = t.vBoundsMax;
    h.vGraphicMin = t.vGraphicMin;
    h.vGraphicMax = t.vGraphicMax;
    h.ulGridX = t.ulGridX;
    h.ulGridY = t.ulGridY;
    h.ulGridZ = t.ulGridZ;
    h.usDepth = t.usDepth;
    // ulRegionCount leaves out region 0, and the added 1 brings it back: 12 regions give 13 ids, 0
    // to 12.
    h.usRegionIdCount = static_cast<UINT16>(t.ulRegionCount + 1);
    h.ulNumSubMeshes = t.ulNumSubMeshes;
    h.ulNumNodes = t.ulNumNodes;
    h.ulNumLeaves = t.ulNumLeaves;
    // This count comes from the geometry and not from the size of pulPolyLookup. The table is
    // later written at exactly this length, cut or padded with zeros if its own size differs.
    h.ulNumPolyLookup = geom.ulPolyCount;
    h.ulNumVertices = static_cast<UINT32>(geom.iVertexCount);
    h.ulSeenObjects = static_cast<UINT32>(gameData.gpGDPolys.size());
    h.ulNumLeafPolys = t.ulNumLeafPolys;
    h.ulNumGDPolys = t.ulNumGDPolys;
    h.ulNumTriggers = 0;
    h.ulNumRegionList = t.ulNumRegionList;
    // An empty region array is stored as a count of 1. WriteOctFile writes region records only for
    // counts of 2 or more, so 1 tells that none follow.
    h.usNumRegions = static_cast<UINT16>(t.pRegions.empty() ? 1 : t.pRegions.size());
    h.usAutoRegionBits = t.usAutoRegionBits;
    h.ulNumNormalMeshes = t.ulNumNormalMeshes;
    h.ulNumMeshes = t.ulNumMeshes;
    // The opaque and the subtractive sub-meshes together, as the reader
    // takes it.
    h.ulNumNormalAndSubtractive = t.ulNumNormalAndSubtractive;
    h.fAutoRegionSize = t.fAutoRegionSize;
    if (HasPathNodes(t))
    {
        h.ulNumPathNodes = t.pPathing->m_ulNumPathNodes;
        h.fNodeSpacing = t.fNodeSpacing;
        h.ulEdgeNodes = t.ulEdgeNodeCount;
        h.fHeadRoom = t.fHeadRoom;
    }
    // Set only when there are both props and sun bits. WriteOctFile tests this field again before
    // saving the bits, which keeps the flag and the section together.
    h.ubPropSunBits = t.m_ulNumProps != 0 && t.m_pPropSunBits != nullptr ? 1 : 0;
    h.fFrustumMargin = t.fFrustumMargin;
    h.ulNumProps = t.m_ulNumProps;
    h.ulNumParticles = t.m_ulNumParticles;
    h.usMeshParticlesLen = t.m_usMeshParticlesLen;
    h.usMeshPropsLen = t.m_usMeshPropsLen;
    return h;
}

// Without sub-meshes nothing at all is written here, not even the particle and prop tables.
// Otherwise the order is sub-mesh records, alpha bits, particle tables, prop tables, each pair
// with its lookup before its links.
void WriteMeshTables(FileHandle hFile, const OctPreTree& t)
{
    if (t.ulNumSubMeshes == 0)
        return;
    SectionBytes subMeshes;
    // The extra record is number 0, which holds no sub-mesh because the records are numbered from
    // 1.
    subMeshes.Words(t.pSubMeshes, (UINT64(t.ulNumSubMeshes) + 1) * OCT_SUBMESH_RECORD_WORDS);
    WriteSection(hFile, subMeshes, "WriteOctFile: Couldn't write submesh array.\n");
    if (t.ulNumMeshes != 0)
    {
        // Used when the tree has no alpha bits or has an array of another length, so that the
        // array saved has ulNumMeshes bits in either case.
        BitArray empty(t.ulNumMeshes);
        const BitArray& bits =
            t.m_pAlphaBits != nullptr && t.m_pAlphaBits->NumBits() == t.ulNumMeshes
                ? *t.m_pAlphaBits
                : empty;
        if (!bits.Save(hFile))
        {
            srAssertFail("m_pAlphaBits->Save(hOctFile)", __FILE__, __LINE__,
                         "ReadOctFile: Failure writing Alpha Bits.");
            FileClose(hFile);
            BuildLog(BUILD_LOG_ERROR, "ReadOctFile: Failure writing Alpha Bits.");
        }
    }
    // One entry per mesh plus entry 0, the same shape StoreSubMeshes gives these tables: 10 meshes
    // need 11 entries.
    const UINT64 ullLookup = UINT64(t.ulNumMeshes) + 1;
    if (t.m_ulNumParticles != 0)
    {
        SectionBytes lookup, links;
        lookup.Halves(t.m_pusMeshParticleLookup, ullLookup);
        links.Halves(t.m_pusMeshParticles, t.m_usMeshParticlesLen);
        WriteSection(hFile, lookup, "WriteOctFile: Couldn't write Mesh Particle Lookup Table.\n");
        WriteSection(hFile, links, "WriteOctFile: Couldn't write Mesh Particle Link Table.\n");
    }
    if (t.m_ulNumProps != 0)
    {
        SectionBytes lookup, links;
        lookup.Halves(t.m_pusMeshPropLookup, ullLookup);
        links.Halves(t.m_pusMeshProps, t.m_usMeshPropsLen);
        WriteSection(hFile, lookup, "WriteOctFile: Couldn't write Mesh Prop Lookup Table.\n");
        WriteSection(hFile, links, "WriteOctFile: Couldn't write Mesh Prop Link Table.\n");
    }
}
} // namespace

OctPreTree::OctPreTree() : Octree(nullptr, nullptr)
{
    // The newest pre-tree becomes the current one, replacing any that was registered before it.
    gpOctPreTree = this;
}

OctPreTree::~OctPreTree()
{
    // An older pre-tree that dies after a newer one was made must leave the newer one registered,
    // hence the comparison.
    if (gpOctPreTree == this)
        gpOctPreTree = nullptr;
}

void OctPreTree::SetVertexBox(const Vector3& vMin, const Vector3& vMax)
{
    vGraphicMin = vMin;
    vGraphicMax = vMax;
}

void OctPreTree::GetVertexBox(Vector3* pMin, Vector3* pMax) const
{
    *pMin = vGraphicMin;
    *pMax = vGraphicMax;
}

bool WriteOctFile(OctPreTree* pTree, const BuildGeometry& geom, const GameData& gameData)
{
    OctPreTree& t = *pTree;
    // The step of OCT_LEAF_WORDS visits the first word of each leaf and clears its lowest bit.
    // This changes the tree in memory too, and must come before the leaves are copied into their
    // section.
    for (size_t at = 0; at < t.pLeaves.size(); at += OCT_LEAF_WORDS)
        t.pLeaves[at] &= ~LEAF_FLAG_CLEARED;
    const OctFileHeader h = HeaderOf(t, geom, gameData);

    const FileHandle hFile = FileOpen(NEW_OCT_FILE, FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
    if (hFile == 0)
        BuildLog(BUILD_LOG_ERROR, "WriteOctFile: Couldn't create file.\n");

    UINT8 header[OCT_HEADER_SIZE];
    StoreOctFileHeader(header, h);
    SectionBytes head;
    head.Raw(header, sizeof(header));
    WriteSection(hFile, head, "WriteOctFile: Couldn't write tree info.\n");
    WriteTerminator(hFile, "WriteOctFile: Couldn't write tree info.\n");

    SectionBytes nodes, leaves, polys;
    nodes.Words(t.pNodes, UINT64(h.ulNumNodes) * OCT_NODE_WORDS);
    WriteSection(hFile, nodes, "WriteOctFile: Couldn't write Node info.\n");
    leaves.Words(t.pLeaves, UINT64(h.ulNumLeaves) * OCT_LEAF_WORDS);
    WriteSection(hFile, leaves, "WriteOctFile: Couldn't write Leaves info.\n");
    polys.Words(t.pulLeafPolys, h.ulNumLeafPolys);
    WriteSection(hFile, polys, "WriteOctFile: Couldn't write Poly List info.\n");
    // The grid is left out once the cell count reaches the limit. The test uses only header
    // values, so it can be repeated from the header alone.
    if (OctGridCells(h) < OCT_LEAF_GRID_LIMIT)
    {
        SectionBytes grid;
        grid.Words(t.pulLeafGrid, OctGridCells(h));
        WriteSection(hFile, grid, "WriteOctFile: Couldn't write uiLeafGrid info.\n");
    }
    SectionBytes lookup;
    lookup.Words(t.pulPolyLookup, h.ulNumPolyLookup);
    WriteSection(hFile, lookup, "WriteOctFile: Couldn't write Poly Lookup table.\n");
    if (h.ulNumRegionList != 0)
    {
        SectionBytes regions;
        regions.Halves(t.pusRegionList, h.ulNumRegionList);
        WriteSection(hFile, regions, "WriteOctFile: Couldn't write region list.\n");
    }
    SectionBytes gdPolys;
    gdPolys.Words(t.pulGDPolys, h.ulNumGDPolys);
    WriteSection(hFile, gdPolys, "WriteOctFile: Couldn't write Game Data Poly List.\n");
    if (h.usNumRegions >= 2)
    {
        SectionBytes regions;
        UINT8 record[OCT_REGION_RECORD_SIZE];
        for (const OctRegion& region : t.pRegions)
        {
            WriteOctRegion(record, region);
            regions.Raw(record, sizeof(record));
        }
        WriteSection(hFile, regions, "WriteOctFile: Couldn't write Region array.\n");
    }
    // Written whether or not region records came before it, so the group ends with a terminator in
    // either case.
    WriteTerminator(hFile, "WriteOctFile: Couldn't write Region array.\n");

    WriteMeshTables(hFile, t);
    WriteTerminator(hFile, "WriteOctFile: Couldn't write Terminator after Mesh Prop Link Table.\n");

    if (HasPathNodes(t) && !t.pPathing->WritePathNodes(hFile))
    {
        FileClose(hFile);
        BuildLog(BUILD_LOG_ERROR, "WriteOctFile: Couldn't write Path Nodes.\n");
    }
    if (h.ubPropSunBits != 0 && !t.m_pPropSunBits->Save(hFile))
    {
        FileClose(hFile);
        BuildLog(BUILD_LOG_ERROR, "WriteOctFile: Couldn't write Prop Sunlight bits array.\n");
    }
    WriteTerminator(hFile, "WriteOctFile: Couldn't write Terminator field.\n");

    if (!gameData.WriteGameData(hFile))
    {
        FileClose(hFile);
        BuildLog(BUILD_LOG_ERROR, "WriteOctFile: Couldn't write final Terminator field.\n");
    }
    WriteTerminator(hFile, "WriteOctFile: Couldn't write final Terminator field.\n");
    FileClose(hFile);
    return true;
}
