/*
 * Loads a level's octree file into the run-time tree and answers which polygons, props, monsters
 * and moving objects lie near a place. Loading checks the file's age and version, has it built if
 * needed, validates the header before allocating, reads the sections in file order and publishes
 * the tree through gpOctree once they are read. Objects enter a map keyed by cell; a query turns a
 * box or a move into a cell range and gathers ids from its cells. Queries share pSeenObjects,
 * ulNumGDObjs and m_pulOutput, so one must finish before the next starts.
 */
#include "world/Octree.h"
#include "world/LeafFineCells.h"
#include "world/GameData.h"
#include "world/Pathing.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "game/MonsterManager.h"
#include "platform/DebugOutput.h"
#include "platform/Fatal.h"
#include "platform/LittleEndian.h"
#include "render/3dapi.h"
#include "services/CompilerServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "sr/srModel.h"

// The octree in use: set when a load succeeds, cleared when a load fails or the octree is
// destroyed. It does not own the object.
Octree* gpOctree = nullptr;
bool gfNoOctree = false;
// The running prop number of PropReceivesSun, shared by all octrees.
INT32 giPropSunIndex = 0;

namespace
{
constexpr const char* OUT_OF_DATE_MESSAGE =
    "EXE OUT OF DATE: Program is older than File version--There is a new executable available.";
// While a file of this name exists, the version and date checks are skipped.
constexpr const char* CD_ROM_MARKER = "CD.ROM";
constexpr const char* SKY_LEVEL_MARK = "sky";
// An octree or level file this much older than its sources is stale.
constexpr UINT32 STALE_SECONDS = 10;
// SetLevelName cuts an extension whose dot lies within the last characters.
constexpr size_t EXTENSION_REACH = 6;
// Spare records behind each tree array.
constexpr UINT32 SPARE_NODES = 2;
constexpr UINT32 SPARE_LEAVES = 2;
constexpr UINT32 SPARE_WORDS = 2;
// AddLoadedProp and AddLoadedParticle write a null behind the last entry, which needs a slot
// beyond the full count.
constexpr UINT32 POINTER_SPARE = 2;
// Prop and particle numbers are 16-bit in the object keys and the loaded
// counts.
constexpr UINT32 MAX_PROPS_OR_PARTICLES = 0xFFFF;
// The object map's cell keys hold 8 bits of a cell's y and z: a deeper tree
// has cells they cannot tell apart (the level compiler builds at most 6
// levels). The bound also keeps a box query over a grid without a stored
// leaf grid to at most (2^8 + 2)^3 cells.
constexpr UINT16 MAX_TREE_DEPTH = 8;
// The grid may reach one cell past the root cube, and rounding one more.
constexpr double GRID_SLACK = 2.0;
// Cell coordinates beyond this are outside every grid.
constexpr float MAX_CELL_COORDINATE = 1073741824.0f;

const char* const BUILD_FAILED_LINES[] = {
    "Cannot find or build current preprocessed files.",
    "Attempting to run with LVL file only -- SOME FEATURES DISABLED.",
};
const char* const NO_KGD_LINES[] = {
    "Could not find KGD file. Cannot find or build current preprocessed files.",
    "Attempting to run with LVL file only -- NO COLLISION DATA.",
};

// ---- what the level compiler provides ----------------------------------

bool OctBuildLevel(Octree* pOctree, const char* zPath)
{
    return GetCompilerServices().OctBuildLevel(pOctree, zPath);
}

void BuildScreenPrint(const char* zText)
{
    GetCompilerServices().BuildScreenPrint(zText);
}

void PrintStatusLines(const char* const* pzLines, size_t uiCount)
{
    for (size_t i = 0; i < uiCount; ++i)
        BuildScreenPrint(pzLines[i]);
    BuildScreenPrint(nullptr);
}

// ---- file names ---------------------------------------------------------

std::string BaseOf(const std::string& path)
{
    const size_t uiDot = path.rfind('.');
    return uiDot == std::string::npos ? path : path.substr(0, uiDot);
}

// Trims spaces and lowers ASCII letters only, then looks for the mark anywhere in the path, so
// "NightSky.oct" counts as a sky level.
bool IsSkyLevel(const std::string& path)
{
    const size_t uiFirst = path.find_first_not_of(' ');
    const size_t uiLast = path.find_last_not_of(' ');
    if (uiFirst == std::string::npos)
        return false;
    std::string lowered = path.substr(uiFirst, uiLast - uiFirst + 1);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lowered.find(SKY_LEVEL_MARK) != std::string::npos;
}

// 0 for a current version, 1 for an older one or a file that does not read.
INT32 VersionResult(const char* zPath)
{
    const FileHandle hFile = FileOpen(zPath, FILE_ACCESS_READ, false);
    if (hFile == 0)
        return OCT_FILE_BUILD;
    // The version is the first two bytes of the header, so the rest of the file is not read here.
    UINT8 bytes[2];
    const bool fRead = FileRead(hFile, bytes, sizeof(bytes), nullptr);
    FileClose(hFile);
    if (!fRead)
        return OCT_FILE_BUILD;
    const UINT16 usVersion = GetLE16(bytes);
    // A newer file cannot be fixed by a rebuild, as the program itself is too old for it, so this
    // is fatal and not a build result.
    if (usVersion > OCT_FILE_VERSION)
        FatalError(OUT_OF_DATE_MESSAGE);
    return usVersion < OCT_FILE_VERSION ? OCT_FILE_BUILD : OCT_FILE_CURRENT;
}

// ---- reading ----------------------------------------------------------------

class SectionReader
{
  public:
    // m_ulLeft is the number of bytes that may still be read. A reader made with size 0 refuses
    // every non-empty read until Resync has been called.
    SectionReader(FileHandle hFile, UINT32 ulFileSize) : m_hFile(hFile), m_ulLeft(ulFileSize) {}

    bool Bytes(void* pBuffer, UINT64 ullCount)
    {
        // Checked before the casts: m_ulLeft has 32 bits, so a count that passes fits a UINT32 as
        // well.
        if (ullCount > m_ulLeft)
            return false;
        if (ullCount != 0 && !FileRead(m_hFile, pBuffer, static_cast<UINT32>(ullCount), nullptr))
            return false;
        m_ulLeft -= static_cast<UINT32>(ullCount);
        return true;
    }
    bool U32(UINT32& ulValue)
    {
        UINT8 bytes[4];
        if (!Bytes(bytes, sizeof(bytes)))
            return false;
        ulValue = GetLE32(bytes);
        return true;
    }
    // Count entries into an array with room for spare ones (zero).
    bool Words(std::vector<UINT32>& words, UINT64 ullCount, UINT32 ulSpare = 0)
    {
        // Compares with the bytes left before allocating, so a damaged count fails here instead of
        // asking for a huge array.
        if (ullCount * 4 > m_ulLeft)
            return false;
        words.assign(static_cast<size_t>(ullCount) + ulSpare, 0);
        if (!Bytes(words.data(), ullCount * 4))
            return false;
        // The raw bytes are converted in place. GetLE32 has read all four bytes of a word before
        // the result is stored over them, so no second buffer is needed.
        UINT8* pBytes = reinterpret_cast<UINT8*>(words.data());
        for (size_t i = 0; i < ullCount; ++i)
            words[i] = GetLE32(pBytes + i * 4);
        return true;
    }
    bool Halves(std::vector<UINT16>& halves, UINT64 ullCount)
    {
        // Two bytes an entry, with the same check before the allocation as in Words.
        if (ullCount * 2 > m_ulLeft)
            return false;
        halves.assign(static_cast<size_t>(ullCount), 0);
        if (!Bytes(halves.data(), ullCount * 2))
            return false;
        UINT8* pBytes = reinterpret_cast<UINT8*>(halves.data());
        for (size_t i = 0; i < ullCount; ++i)
            halves[i] = GetLE16(pBytes + i * 2);
        return true;
    }
    // Bytes the file holds after the position; sections read by others
    // move the file position themselves.
    void Resync()
    {
        const INT32 iPosition = FileGetPos(m_hFile);
        const UINT32 ulSize = FileGetSize(m_hFile);
        // A failed position query, or a position past the end, leaves 0 bytes, so later reads
        // fail.
        m_ulLeft = iPosition < 0 || static_cast<UINT32>(iPosition) > ulSize
                       ? 0
                       : ulSize - static_cast<UINT32>(iPosition);
    }
    UINT32 Left() const { return m_ulLeft; }

  private:
    FileHandle m_hFile;
    UINT32 m_ulLeft;
};

// A terminator that is missing is a broken invariant with its message.
bool Terminator(SectionReader& reader, const char* zMessage)
{
    // Starts as 0 so that a failed read cannot pass for a terminator.
    UINT32 ulTerminator = 0;
    const bool fSuccess = reader.U32(ulTerminator);
    if (!(fSuccess && ulTerminator == OCT_SECTION_TERMINATOR))
    {
        srAssertFail("fSuccess && (uiTerminator==0xffffffff)", __FILE__, __LINE__, zMessage);
        return false;
    }
    return true;
}

// The counts that size the working tables must fit the file before any of
// them is allocated.
bool HeaderFitsFile(const OctFileHeader& h, UINT32 ulFileSize)
{
    // The sums are made in 64 bits, as 32-bit counts times record sizes could wrap and look small.
    // The leaf grid is not included; Words checks it when it is read.
    const UINT64 ullSize = ulFileSize;
    const UINT64 ullTree = UINT64(h.ulNumNodes) * OCT_NODE_SIZE +
                           UINT64(h.ulNumLeaves) * OCT_LEAF_SIZE + UINT64(h.ulNumLeafPolys) * 4 +
                           UINT64(h.ulNumPolyLookup) * 4 + UINT64(h.ulNumRegionList) * 2 +
                           UINT64(h.ulNumGDPolys) * 4 + UINT64(h.ulNumTriggers) * 2;
    // The file holds one record more than the count, since record number 0 stands for no sub-mesh.
    const UINT64 ullSubMeshes =
        h.ulNumSubMeshes == 0 ? 0 : (UINT64(h.ulNumSubMeshes) + 1) * OCT_SUBMESH_RECORD_SIZE;
    // Bit sets are sized by the other counts: at most a byte of set per
    // byte of file.
    return ullTree + ullSubMeshes <= ullSize && h.ulSeenObjects <= ullSize * 8 &&
           h.ulNumMeshes <= ullSize * 8 && h.usDepth <= MAX_TREE_DEPTH &&
           h.ulNumProps <= MAX_PROPS_OR_PARTICLES && h.ulNumParticles <= MAX_PROPS_OR_PARTICLES;
}

// Without a stored leaf grid, a cell's leaf is found by descending one
// level a coordinate bit: the cell is the tree's leaf, so each axis holds at
// most 2^depth cells (the compiler's rounding one or two more). A grid of
// tiny cells the tree cannot tell apart would make every box query of the
// game visit billions of them.
bool DescentReachesGrid(const OctFileHeader& h)
{
    // A grid below the limit is stored in the file, so no descent is needed and its shape does not
    // matter here.
    if (OctGridCells(h) < OCT_LEAF_GRID_LIMIT)
        return true;
    // At depth 6 the descent can tell 64 cells apart, so with the slack an axis may have at most
    // 66.
    const double dDescentCells = std::ldexp(1.0, h.usDepth) + GRID_SLACK;
    for (UINT32 ulAxis : {h.ulGridX, h.ulGridY, h.ulGridZ})
        if (ulAxis > dDescentCells)
            return false;
    return true;
}

// The cell grid must be the one the tree's size and cell size give: the
// compiler makes each axis trunc(extent / cell size) + 1 over bounds inside
// the root cube. A grid of its own would make every box query visit cells
// the tree cannot have.
bool GridMatchesTree(const OctFileHeader& h)
{
    // Tested first because the division below needs a positive cell size. The negated form also
    // rejects NaN.
    if (!(std::isfinite(h.fCellSize) && h.fCellSize > 0.0f && std::isfinite(h.fTreeSize) &&
          h.fTreeSize > 0.0f))
        return false;
    // A tree size of 1024 with a cell size of 16 gives 64 cells, so at most 66 are accepted along
    // an axis. An axis of 0 cells fails as well.
    const double dMaxCells = std::floor(double(h.fTreeSize) / h.fCellSize) + GRID_SLACK;
    for (UINT32 ulAxis : {h.ulGridX, h.ulGridY, h.ulGridZ})
        if (ulAxis == 0 || ulAxis > dMaxCells)
            return false;
    return DescentReachesGrid(h);
}

// The header's corners place the grid and bound the level's other grids; the
// name of the first that is not a finite position, or null.
const char* NonFiniteCorner(const OctFileHeader& h)
{
    // The order of the table decides which corner is named when several are bad.
    const std::pair<const char*, const Vector3*> corners[] = {
        {"tree origin", &h.vOrigin},        {"tree maximum", &h.vTreeMax},
        {"bounds minimum", &h.vBoundsMin},  {"bounds maximum", &h.vBoundsMax},
        {"graphic minimum", &h.vGraphicMin}, {"graphic maximum", &h.vGraphicMax}};
    for (const auto& [zName, pCorner] : corners)
        if (!Vector3IsFinite(*pCorner))
            return zName;
    return nullptr;
}

// The header's other settings that divide, scale or bound what the game
// does: a failure text naming the first that is out of its range, or null.
// Path-node cells are as wide as the spacing: with path nodes it must be
// positive. An auto-region size of 0 or below means no auto regions.
const char* BadSetting(const OctFileHeader& h)
{
    const std::pair<const char*, float> settings[] = {{"auto-region size", h.fAutoRegionSize},
                                                      {"path-node spacing", h.fNodeSpacing},
                                                      {"head room", h.fHeadRoom},
                                                      {"frustum margin", h.fFrustumMargin}};
    // Finiteness is checked for all four first, so the spacing comparison below never sees a NaN.
    for (const auto& [zName, flValue] : settings)
        if (!std::isfinite(flValue))
            return FormatString("the %s is not a finite number", zName);
    // Without path nodes the spacing is not used to divide, so only its finiteness matters then.
    if (h.ulNumPathNodes != 0 && !(h.fNodeSpacing > 0.0f))
        return "the path-node spacing is not positive";
    return nullptr;
}

// Truncation of a cell quotient without undefined conversions: far and
// non-finite values land outside every grid.
INT32 CellCoordinate(float flQuotient)
{
    // NaN fails this comparison too and becomes the low limit. Converting a float outside the
    // INT32 range is undefined, so both limits are settled before the cast.
    if (!(flQuotient > -MAX_CELL_COORDINATE))
        return -static_cast<INT32>(MAX_CELL_COORDINATE);
    if (!(flQuotient < MAX_CELL_COORDINATE))
        return static_cast<INT32>(MAX_CELL_COORDINATE);
    // The cast cuts toward zero: 2.5 gives 2, but -0.5 gives 0 and not -1.
    return static_cast<INT32>(flQuotient);
}

// The same for a quotient in double, floored.
INT32 FlooredCellCoordinate(double dQuotient)
{
    if (!(dQuotient > -MAX_CELL_COORDINATE))
        return -static_cast<INT32>(MAX_CELL_COORDINATE);
    if (!(dQuotient < MAX_CELL_COORDINATE))
        return static_cast<INT32>(MAX_CELL_COORDINATE);
    // Unlike the truncating version, -0.5 gives -1 here.
    return static_cast<INT32>(std::floor(dQuotient));
}

// Both ends belong to the range; iLow above iHigh means empty, and loops over it then do nothing.
struct CellRange
{
    INT32 iLow, iHigh;
};

// The part of a cell range inside 0 .. grid - 1 (empty when none is).
CellRange ClampToGrid(INT32 iLow, INT32 iHigh, UINT32 ulGrid)
{
    // With a grid of 16, the range -3 to 20 becomes 0 to 15, while 18 to 20 becomes 18 to 15,
    // which is empty. The 64-bit step keeps a grid of 0 at -1 instead of wrapping.
    const INT64 llTop = std::min<INT64>(iHigh, INT64(ulGrid) - 1);
    return {std::max(iLow, 0), static_cast<INT32>(std::min<INT64>(llTop, INT32(0x7FFFFFFF)))};
}

std::unique_ptr<BitArray> MakeBits(UINT32 ulBits)
{
    return std::make_unique<BitArray>(ulBits);
}
} // namespace

// Makes CheckOctFileCurrent answer OCT_FILE_RUN_WITHOUT for every level asked about afterwards.
void SetNoOctree()
{
    gfNoOctree = true;
}

// Decides whether the file can be loaded as it is, must be built first, or the level runs without
// an octree. The early answers come first, as they need no look at the file itself.
INT32 CheckOctFileCurrent(const char* zPath)
{
    if (gfNoOctree || zPath == nullptr)
        return OCT_FILE_RUN_WITHOUT;
    const std::string path = zPath;
    if (IsSkyLevel(path))
        return OCT_FILE_RUN_WITHOUT;
    // The answer is current even if the octree file is missing; ReadFile then fails when it opens
    // the file.
    if (FileExists(CD_ROM_MARKER))
        return OCT_FILE_CURRENT;

    // The octree's sister files share its path up to the last dot and differ only in the
    // extension.
    const std::string base = BaseOf(path);
    const std::string pvl = base + ".PVL";
    const std::string lvl = base + ".LVL";
    const std::string kgd = base + ".KGD";
    INT32 iResult = OCT_FILE_CURRENT;
    // An octree file counts as current only with its PVL file beside it; if either is missing,
    // both have to be built.
    if (FileExists(zPath) && FileExists(pvl.c_str()))
        iResult = VersionResult(zPath);
    else
        iResult = OCT_FILE_BUILD;

    // Without the level source there is nothing to build from. Negating leaves a current result at
    // 0 and turns the build result 1 into -1, so ReadFile does not start a build.
    if (!FileExists(lvl.c_str()))
        return -iResult;
    if (!FileExists(kgd.c_str()))
    {
        PrintStatusLines(NO_KGD_LINES, std::size(NO_KGD_LINES));
        return -iResult;
    }
    // The older of the octree and level files (the level file on a tie).
    const std::string reference = FileIsOlder(zPath, pvl.c_str(), 0) ? path : pvl;
    // If the older of the two built files is recent enough, so is the other, so one reference
    // serves for both comparisons.
    if (FileIsOlder(reference.c_str(), kgd.c_str(), STALE_SECONDS) ||
        FileIsOlder(reference.c_str(), lvl.c_str(), STALE_SECONDS))
        return OCT_FILE_BUILD;
    return iResult;
}

// Loading errors do not throw: the object stays alive with OCT_FLAG_FAILED set, so the creator has
// to look at the flag. A null path makes an empty octree that can still hold objects.
Octree::Octree(const char* zPath, GameData** ppGameData)
{
    InitOctNodeFromParent(this, nullptr);
    // Cleared before the load, so a failed load leaves the caller with null and not with an old
    // pointer.
    if (ppGameData != nullptr)
        *ppGameData = nullptr;
    if (zPath == nullptr)
    {
        InitOctree(nullptr);
        return;
    }
    if (!ReadFile(zPath, ppGameData))
        SetFailed();
}

Octree::~Octree()
{
    // Region links and sample points are only written back once they can
    // change. A loaded waypoint set goes back to its file when it changed.
    if (pPathing != nullptr)
    {
        Octree* pCurrent = gpOctree;
        gpOctree = this; // the set's index entries live in this octree
        pPathing->WriteWayPoints(false);
        gpOctree = pCurrent;
    }
    // Must run while the region links are still in memory; they are members of this object and go
    // with it.
    SaveChangedLinks();
    if (gpOctree == this)
        gpOctree = nullptr;
    // pLists[0] points into pRegions, which frees its own memory, so the pointer is only dropped.
    ClearOctNodeLists(this);
    // Deleted after WriteWayPoints above, which still needs the set.
    delete pPathing;
    pPathing = nullptr;
}

void Octree::SetFailed()
{
    ulFlags |= OCT_FLAG_FAILED;
    // Another octree that is current stays current.
    if (gpOctree == this)
        gpOctree = nullptr;
}

// Checks the file, builds it if needed, reads the tree and the collision data, and makes this the
// current octree. The link, sample point and waypoint files come last and cannot make the load
// fail.
bool Octree::ReadFile(const char* zPath, GameData** ppGameData)
{
    const INT32 iCurrent = CheckOctFileCurrent(zPath);
    if (iCurrent == OCT_FILE_RUN_WITHOUT)
    {
        gpOctree = nullptr;
        return false;
    }
    // A successful build is followed by opening the same path, so the compiler's result is loaded
    // like any other file. BUILD_FAILED_LINES are shown only when the build fails.
    if (iCurrent == OCT_FILE_BUILD && !OctBuildLevel(this, zPath))
    {
        PrintStatusLines(BUILD_FAILED_LINES, std::size(BUILD_FAILED_LINES));
        return false;
    }

    const FileHandle hFile = FileOpen(zPath, FILE_ACCESS_READ, false);
    if (hFile == 0)
    {
        srAssertFail("hOctFile", __FILE__, __LINE__, "ReadOctFile: Couldn't open octree file.");
        return false;
    }
    // Set before ReadTree, whose message about a bad setting contains the level name.
    SetLevelName(zPath);
    GameData* pGameData = nullptr;
    bool fSuccess = ReadTree(hFile, FileGetSize(hFile));
    // ulNumGDPolys was filled from the header by ReadTree, so this test makes sense only after it
    // has succeeded.
    if (fSuccess && ulNumGDPolys != 0)
    {
        SectionReader reader(hFile, 0);
        fSuccess = ReadOctGameDataSection(hFile, this, &pGameData);
        // ReadOctGameDataSection moved the file position on its own, so the remaining count must
        // be taken again before the terminator is read.
        reader.Resync();
        if (fSuccess && pGameData != nullptr)
            fSuccess = Terminator(
                reader, "ReadOctFile: GameData portion of Oct file longer than expected.");
    }
    FileClose(hFile);
    if (!fSuccess)
    {
        // The collision world has not been handed to anyone yet, so it is freed here; this covers
        // a missing terminator after a good section.
        delete pGameData;
        gpOctree = nullptr;
        return false;
    }

    // Made current before the companion files are read, because the waypoint entries live in the
    // current octree.
    gpOctree = this;
    // Ownership goes to exactly one side: the caller if it passed a pointer, otherwise
    // m_pOwnGameData. gpGameData only refers to it.
    if (pGameData != nullptr)
    {
        gpGameData = pGameData;
        // A caller that takes no collision world leaves it to the octree.
        if (ppGameData != nullptr)
            *ppGameData = pGameData;
        else
            m_pOwnGameData.reset(pGameData);
    }
    // Marks the links as not loaded before the link file is read for this level.
    fLinksLoaded = false;
    ReadRegionLinks(zPath);
    ReadSamplePoints(zPath);
    if (pPathing != nullptr)
        pPathing->ReadWayPoints();
    return true;
}

// Reads everything up to the terminator before the collision data. The order of the steps is the
// order of the file, since nothing here seeks. Any failure returns false and leaves the arrays
// read so far to the object's members.
bool Octree::ReadTree(FileHandle hFile, UINT32 ulFileSize)
{
    SectionReader reader(hFile, ulFileSize);
    UINT8 header[OCT_HEADER_SIZE];
    if (!reader.Bytes(header, sizeof(header)))
    {
        srAssertFail("fSuccess && (uiTerminator==0xffffffff)", __FILE__, __LINE__,
                     "ReadOctFile: Header of Oct file longer than expected.");
        return false;
    }
    if (!Terminator(reader, "ReadOctFile: Header of Oct file longer than expected."))
        return false;
    OctFileHeader h;
    ParseOctFileHeader(header, h);
    // All header checks come before InitOctree, which sizes bit sets and arrays from these counts.
    if (!HeaderFitsFile(h, ulFileSize))
        return false;
    if (!GridMatchesTree(h))
    {
        DebugMessage("ReadOctFile: the cell grid does not match the tree size and cell size.",
                     __LINE__, __FILE__);
        return false;
    }
    if (const char* zCorner = NonFiniteCorner(h))
    {
        DebugMessage(FormatString("ReadOctFile: the %s is not a finite position.", zCorner),
                     __LINE__, __FILE__);
        return false;
    }
    if (const char* zSetting = BadSetting(h))
    {
        DebugMessage(FormatString("ReadOctFile: %s: %s.", pszLevelName.data(), zSetting), __LINE__,
                     __FILE__);
        return false;
    }
    // From here on the member counts are valid, and the reads below use them instead of the
    // header.
    if (!InitOctree(&h))
        return false;
    // The spare records are zero. A leaf lookup can return a number equal to ulNumLeaves, which
    // falls on the first spare record and so still lies inside the array.
    if (!reader.Words(pNodes, UINT64(ulNumNodes) * OCT_NODE_WORDS, SPARE_NODES * OCT_NODE_WORDS) ||
        !reader.Words(pLeaves, UINT64(ulNumLeaves) * OCT_LEAF_WORDS,
                      SPARE_LEAVES * OCT_LEAF_WORDS) ||
        !reader.Words(pulLeafPolys, ulNumLeafPolys, SPARE_WORDS))
        return false;
    // The same limit tells whether the file holds a grid at all. If not, pulLeafGrid stays empty
    // and lookups descend the tree.
    if (OctGridCells(h) < OCT_LEAF_GRID_LIMIT && !reader.Words(pulLeafGrid, OctGridCells(h)))
        return false;
    if (!reader.Words(pulPolyLookup, ulNumPolyLookup))
        return false;
    if (ulNumRegionList != 0 && !reader.Halves(pusRegionList, ulNumRegionList))
        return false;
    if (ulNumGDPolys != 0 && !reader.Words(pulGDPolys, ulNumGDPolys))
        return false;
    if (ulNumTriggers != 0 && !reader.Halves(pusTriggers, ulNumTriggers))
        return false;
    // Region 0 carries no region, so a count of 1 means that the file has no array.
    if (usNumRegions > 1)
    {
        // Checked before the buffer is allocated, as Words and Halves do for theirs.
        if (UINT64(usNumRegions) * OCT_REGION_RECORD_SIZE > reader.Left())
            return false;
        std::vector<UINT8> bytes(size_t(usNumRegions) * OCT_REGION_RECORD_SIZE);
        if (!reader.Bytes(bytes.data(), bytes.size()))
            return false;
        pRegions.resize(usNumRegions);
        for (UINT32 i = 0; i < usNumRegions; ++i)
            ReadOctRegion(bytes.data() + size_t(i) * OCT_REGION_RECORD_SIZE, pRegions[i]);
        // Taken after the resize, because growing a vector moves its data; a later change of
        // pRegions' size must set this pointer again.
        pLists[0] = pRegions.data();
    }
    if (!Terminator(reader, "ReadOctFile: PreRegions longer than expected."))
        return false;
    if (ulNumSubMeshes != 0 && !ReadMeshTables(hFile))
        return false;
    // ReadMeshTables works with a reader of its own, so this one has lost track of the position.
    reader.Resync();
    if (!Terminator(reader, "ReadOctFile: Mesh, Prop, and Particle data longer than expected."))
        return false;

    // A section read by other code straight from the file; the Resync further down accounts for
    // it.
    if (ulNumPathNodes != 0 && !ReadOctPathNodeSection(hFile, this))
        return false;
    // The flag byte is used only here and is not kept in the octree.
    if (m_ulNumProps != 0 && h.ubPropSunBits != 0)
    {
        m_pPropSunBits = MakeBits(m_ulNumProps);
        if (!m_pPropSunBits->Load(hFile))
        {
            srAssertFail("m_pPropSunBits->Load(hOctFile)", __FILE__, __LINE__,
                         "ReadOctFile: Failure reading Prop Sun Bits.");
            return false;
        }
    }
    reader.Resync();
    UINT32 ulTerminator = 0;
    return reader.U32(ulTerminator) && ulTerminator == OCT_SECTION_TERMINATOR;
}

bool Octree::ReadMeshTables(FileHandle hFile)
{
    // Starts with no bytes allowed and takes the true remainder from the file in Resync.
    SectionReader reader(hFile, 0);
    reader.Resync();
    if (!reader.Words(pSubMeshes, (UINT64(ulNumSubMeshes) + 1) * OCT_SUBMESH_RECORD_WORDS))
        return false;
    UINT32 ulLargest = 0;
    // Word 3 of each four-word record is the face count.
    for (size_t i = 3; i < pSubMeshes.size(); i += OCT_SUBMESH_RECORD_WORDS)
        ulLargest = std::max(ulLargest, pSubMeshes[i]);
    // The largest count that passes is 9998. Adding 1 in 64 bits keeps 0xFFFFFFFF from wrapping to
    // 0 and slipping through.
    if (!(UINT64(ulLargest) + 1 < OCT_SUBMESH_FACE_LIMIT))
    {
        srAssertFail("(i2 < 10000)", __FILE__, __LINE__, nullptr);
        return false;
    }
    if (ulNumMeshes != 0)
    {
        m_pAlphaBits = MakeBits(ulNumMeshes);
        if (!m_pAlphaBits->Load(hFile))
        {
            srAssertFail("m_pAlphaBits->Load(hOctFile)", __FILE__, __LINE__,
                         "ReadOctFile: Failure reading Alpha Bits.");
            return false;
        }
        // The bit array's Load reads from the file directly, so the reader must catch up before
        // the lists below.
        reader.Resync();
    }
    // The lookup has one entry more than there are meshes. The list of links behind it has its own
    // length from the header.
    if (m_ulNumParticles != 0 &&
        (!reader.Halves(m_pusMeshParticleLookup, UINT64(ulNumMeshes) + 1) ||
         !reader.Halves(m_pusMeshParticles, m_usMeshParticlesLen)))
        return false;
    // Props follow the same pattern as particles and come after them in the file, so the two
    // blocks cannot change places.
    if (m_ulNumProps != 0 && (!reader.Halves(m_pusMeshPropLookup, UINT64(ulNumMeshes) + 1) ||
                              !reader.Halves(m_pusMeshProps, m_usMeshPropsLen)))
        return false;
    return true;
}

// With a header, copies its fields and allocates what they size. With null, only the part at the
// end runs, which lets an empty octree still register and find objects.
bool Octree::InitOctree(const OctFileHeader* pHeader)
{
    if (pHeader != nullptr)
    {
        const OctFileHeader& h = *pHeader;
        fTreeSize = h.fTreeSize;
        ulTreeSetting = h.ulTreeSetting;
        fCellSize = h.fCellSize;
        vOrigin = h.vOrigin;
        vTreeMax = h.vTreeMax;
        vBoundsMin = h.vBoundsMin;
        vBoundsMax = h.vBoundsMax;
        vGraphicMin = h.vGraphicMin;
        vGraphicMax = h.vGraphicMax;
        ulGridX = h.ulGridX;
        ulGridY = h.ulGridY;
        ulGridZ = h.ulGridZ;
        usDepth = h.usDepth;
        usRegionIdCount = h.usRegionIdCount;
        ulNumSubMeshes = h.ulNumSubMeshes;
        ulNumNodes = h.ulNumNodes;
        ulNumLeaves = h.ulNumLeaves;
        ulNumPolyLookup = h.ulNumPolyLookup;
        ulNumVertices = h.ulNumVertices;
        ulSeenObjectsCount = h.ulSeenObjects;
        ulNumPathNodes = h.ulNumPathNodes;
        ulNumLeafPolys = h.ulNumLeafPolys;
        ulNumGDPolys = h.ulNumGDPolys;
        ulNumTriggers = h.ulNumTriggers;
        ulNumRegionList = h.ulNumRegionList;
        usNumRegions = h.usNumRegions;
        usAutoRegionBits = h.usAutoRegionBits;
        ulNumNormalMeshes = h.ulNumNormalMeshes;
        ulNumMeshes = h.ulNumMeshes;
        ulNumNormalAndSubtractive = h.ulNumNormalAndSubtractive;
        fAutoRegionSize = h.fAutoRegionSize;
        fNodeSpacing = h.fNodeSpacing;
        fHeadRoom = h.fHeadRoom;
        fFrustumMargin = h.fFrustumMargin;
        m_ulNumProps = h.ulNumProps;
        m_ulNumParticles = h.ulNumParticles;
        m_usMeshParticlesLen = h.usMeshParticlesLen;
        m_usMeshPropsLen = h.usMeshPropsLen;
        // The steps between neighbouring cells in the leaf grid: x * ulStrideX + y * ulStrideY + z
        // is the cell's index.
        ulStrideX = ulGridY * ulGridZ;
        ulStrideY = ulGridZ;
        // 3 bits give a dimension of 8 and a mask of 7. Shifting by 32 or more is not wanted, so
        // that case gets dimension 0 and a mask with every bit set.
        const UINT64 ullDim = usAutoRegionBits >= 32 ? 0 : (UINT64(1) << usAutoRegionBits);
        usAutoRegionDim = static_cast<UINT16>(ullDim);
        ulAutoRegionMask = usAutoRegionBits >= 32 ? 0xFFFFFFFF : static_cast<UINT32>(ullDim - 1);

        if (m_ulNumParticles != 0)
        {
            for (auto& pSet : m_apParticleSets)
                pSet = MakeBits(m_ulNumParticles);
            // All entries start as null, so the list is closed even before the first particle is
            // loaded.
            m_ppParticles.assign(m_ulNumParticles + POINTER_SPARE, nullptr);
        }
        if (m_ulNumProps != 0)
        {
            for (auto& pSet : m_apPropSets)
                pSet = MakeBits(m_ulNumProps);
            m_ppProps.assign(m_ulNumProps + POINTER_SPARE, nullptr);
        }
        pSeenPolys = MakeBits(ulNumPolyLookup);
        // Sub-mesh numbers start at 1 and 0 means none, so the highest number needs one bit more
        // than the count.
        for (auto* pSet : {&pVisibleMeshes, &pShownMeshes, &pLinkedMeshes, &pLastVisibleMeshes})
            *pSet = MakeBits(ulNumSubMeshes + 1);
        pRegionLinks = std::make_unique<HashTable>();
        pRegionLinks->Reset();
        // One slot more than the id count, so that an id equal to the count still has its place.
        m_pfRegsVisited.assign(size_t(usRegionIdCount) + 1, 0);
        fVisibilityPending = true;
    }
    // Every octree, the compiler's empty one too, registers and finds
    // objects.
    pSeenObjects = MakeBits(std::max(ulSeenObjectsCount, OCT_MIN_SEEN_OBJECTS));
    pObjectMap = std::make_unique<DynamicObjectMap>();
    m_aulGDObjs.assign(OCT_MAX_QUERY_IDS, 0);
    // Not the halving value: a node initialised from this root takes its size and depth unchanged.
    usSplit = OCT_SPLIT_RUNTIME_ROOT;
    // Opens the octree for AddLoadedProp and AddLoadedParticle, which ignore calls while this is
    // false.
    fRegistering = true;
    ToggleGameDataView(nullptr);
    return true;
}

// The view borrows the arrays and owns nothing, so it must not outlive a change to pNodes or
// pulLeafGrid.
OctTreeView Octree::TreeView() const
{
    OctTreeView view;
    view.pulNodes = pNodes.data();
    // The node count is limited to what pNodes really holds, which is 0 for an octree without a
    // file. The spare records are left out, as the header's count is the smaller one then.
    view.ulNumNodes = pNodes.size() / OCT_NODE_WORDS > ulNumNodes
                          ? ulNumNodes
                          : static_cast<UINT32>(pNodes.size() / OCT_NODE_WORDS);
    view.ulNumLeaves = ulNumLeaves;
    view.pulLeafGrid = pulLeafGrid.empty() ? nullptr : pulLeafGrid.data();
    view.ulGridX = ulGridX;
    view.ulGridY = ulGridY;
    view.ulGridZ = ulGridZ;
    view.usDepth = usDepth;
    return view;
}

UINT32 Octree::LeafAtCell(INT32 x, INT32 y, INT32 z) const
{
    return OctNodeLeafAtCell(TreeView(), {x, y, z});
}

bool Octree::SetLevelName(const char* zName)
{
    if (zName == nullptr || zName[0] == '\0')
        return false;
    std::string name = zName;
    const size_t uiDot = name.rfind('.');
    // In "level.oct" the dot is 4 characters from the end, so the name becomes "level". A dot more
    // than 6 characters from the end is taken as part of the name.
    if (uiDot != std::string::npos && name.size() - uiDot <= EXTENSION_REACH)
        name.resize(uiDot);
    pszLevelName.assign(name.begin(), name.end());
    // The name is kept in an array used as a C string, so it needs its own closing zero.
    pszLevelName.push_back('\0');
    return true;
}

void Octree::SetPropSunBits(std::unique_ptr<BitArray> pBits)
{
    // An empty set does not replace the one already held; the argument is then simply destroyed.
    if (pBits != nullptr && pBits->NumBits() != 0)
        m_pPropSunBits = std::move(pBits);
}

// A negative i starts a new group of props at the running number, and later calls count from
// there. With the number at 10, a call with -1 sets the base to 10, and i = 3 then tests bit 13.
// The next group would start at 13, so the order of the calls matters.
bool Octree::PropReceivesSun(INT32 i)
{
    if (i < 0)
    {
        iPropSunBase = giPropSunIndex;
        return false;
    }
    giPropSunIndex = iPropSunBase + i;
    // Without a bit set the answer is no sun, though the running number has already moved.
    return m_pPropSunBits != nullptr && giPropSunIndex >= 0 &&
           m_pPropSunBits->Test(static_cast<UINT32>(giPropSunIndex));
}

void Octree::AddLoadedProp(Prop* pProp)
{
    if (!fRegistering)
        return;
    // Props beyond the header's count are refused, as m_ppProps was sized from that count.
    if (!(m_usNumPropsLoaded < static_cast<UINT16>(m_ulNumProps)))
    {
        srAssertFail("m_usNumPropsLoaded<(UINT16)m_ulNumProps", __FILE__, __LINE__,
                     "Too many props loaded for Octree");
        return;
    }
    m_ppProps[m_usNumPropsLoaded++] = pProp;
    // Keeps the list closed by a null after each addition; the spare slot holds it when the list
    // is full.
    m_ppProps[m_usNumPropsLoaded] = nullptr;
}

void Octree::AddLoadedParticle(dvParticle* pParticle)
{
    if (!fRegistering)
        return;
    // The same limit as for props, taken from the header's particle count.
    if (!(m_usNumParticlesLoaded < static_cast<UINT16>(m_ulNumParticles)))
    {
        srAssertFail("m_usNumParticlesLoaded<(UINT16)m_ulNumParticles", __FILE__, __LINE__,
                     "Too many particles loaded for Octree");
        return;
    }
    m_ppParticles[m_usNumParticlesLoaded++] = pParticle;
    m_ppParticles[m_usNumParticlesLoaded] = nullptr;
}

void Octree::GetLevelBounds(Vector3* pMin, Vector3* pMax) const
{
    *pMin = vBoundsMin;
    *pMax = vBoundsMax;
}

// ---- the dynamic-object index ------------------------------------------------

OctCell Octree::TruncatedCell(const Vector3& point) const
{
    // With the origin at 0 and a cell size of 16, x = 40 gives cell 2. A point up to one cell
    // below the origin truncates to cell 0, where FlooredCell gives -1.
    return {CellCoordinate((point.x - vOrigin.x) / fCellSize),
            CellCoordinate((point.y - vOrigin.y) / fCellSize),
            CellCoordinate((point.z - vOrigin.z) / fCellSize)};
}

OctCell Octree::FlooredCell(const Vector3& point) const
{
    // Rounds down, so points below the origin get negative cells, which lie outside the grid.
    return {CellCoordinate(std::floor((point.x - vOrigin.x) / fCellSize)),
            CellCoordinate(std::floor((point.y - vOrigin.y) / fCellSize)),
            CellCoordinate(std::floor((point.z - vOrigin.z) / fCellSize))};
}

// Returns pCell itself, or null for a point outside the root cube, leaving *pCell untouched then.
// Null can go straight to GetObjectsInCell, which for polygons takes it as no cell but for other
// types as a request to go on with the last walk.
OctCell* Octree::CellOfPoint(const Vector3& point, OctCell* pCell) const
{
    for (int a = 0; a < 3; ++a)
        if (point[a] < vOrigin[a] || point[a] > vTreeMax[a])
            return nullptr;
    *pCell = TruncatedCell(point);
    return pCell;
}

void Octree::UpdateMonsterCell(INT32 iMonsterId, const Vector3& position)
{
    // An id whose number part is 0 names no monster and is ignored.
    if ((iMonsterId & OCT_OBJECT_NUMBER_MASK) == 0)
        return;
    // The monster's 3D object takes the mesh node of the sub-mesh at its
    // position (none outside every sub-mesh).
    if (Monster* pMonster = Monster3DFromID(iMonsterId))
    {
        const UINT32 ulSubMesh = SubMeshAtPoint(position);
        World* pWorld = GetWorld();
        // The node is looked up only when a sub-mesh was found, a world exists and the number lies
        // inside its mesh list; otherwise the monster gets a null node.
        srNode* pNode = ulSubMesh != 0 && pWorld != nullptr && ulSubMesh < pWorld->psrMeshes.size()
                            ? pWorld->psrMeshes[ulSubMesh]
                            : nullptr;
        GetObjectServices().Monster3DSetLevelMeshNode(pMonster, pNode);
    }
    const OctCell cell = TruncatedCell(position);
    // Objects enter the map under their number plus 1. The removal functions add the same 1, so
    // the two must stay in step.
    pObjectMap->Move(OCT_OBJECT_MONSTER, static_cast<UINT32>(iMonsterId) + 1,
                     MakeCellKey(cell.x, cell.y, cell.z));
}

void Octree::UpdateMonsterCellV(INT32 iMonsterId, const srVector3T<float>& position)
{
    UpdateMonsterCell(iMonsterId, Vector3(position));
}

// Removes the id under both types, as UpdateMonsterCell and UpdateObjectCell register under
// different ones.
void Octree::UnregisterObject(INT32 iMonsterId)
{
    const UINT32 ulNumberPart = static_cast<UINT32>(iMonsterId) + 1;
    pObjectMap->RemoveAll(OCT_OBJECT_MONSTER, ulNumberPart);
    pObjectMap->RemoveAll(OCT_OBJECT_MOVING, ulNumberPart);
}

bool Octree::UpdateObjectCell(INT32 iObjectId, const Vector3& position)
{
    const OctCell cell = TruncatedCell(position);
    return pObjectMap->Move(OCT_OBJECT_MOVING, static_cast<UINT32>(iObjectId) + 1,
                            MakeCellKey(cell.x, cell.y, cell.z));
}

void Octree::RemoveObject(INT32 iNumber, UINT32 ulType)
{
    pObjectMap->RemoveAll(ulType, static_cast<UINT32>(iNumber) + 1);
}

// Enters the prop once for each grid cell its box touches, so AddPair is used here where
// single-cell objects use Move.
void Octree::RegisterPropInBox(INT32 iProp, const float* pflBox)
{
    const OctCell low = TruncatedCell({pflBox[0], pflBox[1], pflBox[2]});
    const OctCell high = TruncatedCell({pflBox[3], pflBox[4], pflBox[5]});
    // Cells outside the grid are never asked for; leaving them out keeps a
    // huge box from registering without end.
    const CellRange xs = ClampToGrid(low.x, high.x, ulGridX);
    // A box wholly outside the grid on one axis gives an empty range there, and nothing is
    // registered.
    const CellRange ys = ClampToGrid(low.y, high.y, ulGridY);
    const CellRange zs = ClampToGrid(low.z, high.z, ulGridZ);
    for (INT32 x = xs.iLow; x <= xs.iHigh; ++x)
        for (INT32 y = ys.iLow; y <= ys.iHigh; ++y)
            for (INT32 z = zs.iLow; z <= zs.iHigh; ++z)
                pObjectMap->AddPair(OCT_OBJECT_PROP, static_cast<UINT32>(iProp) + 1,
                                    MakeCellKey(x, y, z));
}

// Adds an id to the current query's output. Outside a query the octree's own buffer is used. Ids
// beyond OCT_MAX_QUERY_IDS are dropped, which bounds the writes into the buffer.
void Octree::AppendId(UINT32 ulId)
{
    if (m_pulOutput == nullptr)
        m_pulOutput = m_aulGDObjs.data();
    if (ulNumGDObjs < OCT_MAX_QUERY_IDS)
        m_pulOutput[ulNumGDObjs++] = ulId;
}

// Adds one cell's ids to the output, skipping those already in pSeenObjects; the number found is
// in ulNumGDObjs. The return value is the stored list length for polygons, duplicates included,
// and 0 for the other types.
UINT32 Octree::GetObjectsInCell(const OctCell* pCell, UINT32 ulType)
{
    if (ulType == OCT_OBJECT_GD_POLYGON)
    {
        if (pCell == nullptr)
            return 0;
        const UINT32 ulLeaf = LeafAtCell(pCell->x, pCell->y, pCell->z);
        // Polygons come from the leaf's game-data slot, an offset into pulGDPolys. Leaf 0 means no
        // leaf.
        const size_t uiSlot = size_t(ulLeaf) * OCT_LEAF_WORDS + OCT_LEAF_SLOT_GAME_DATA;
        if (ulLeaf == 0 || uiSlot >= pLeaves.size())
            return 0;
        const UINT32 ulOffset = pLeaves[uiSlot];
        if (ulOffset == 0 || ulOffset >= pulGDPolys.size())
            return 0;
        // The list starts with its length: at offset 4 holding 2, the ids are at 5 and 6.
        const UINT32 ulCount = pulGDPolys[ulOffset];
        for (UINT32 k = 0; k < ulCount && ulNumGDObjs < OCT_MAX_QUERY_IDS; ++k)
        {
            // The count comes from the file, so each position is checked against the array and a
            // list that runs past it is cut short.
            const size_t uiAt = size_t(ulOffset) + 1 + k;
            if (uiAt >= pulGDPolys.size())
                break;
            if (!pSeenObjects->TestAndSet(pulGDPolys[uiAt]))
                AppendId(pulGDPolys[uiAt]);
        }
        return ulCount;
    }
    // Among the types below OCT_OBJECT_MOVING only props, waypoints and monsters are accepted; the
    // moving type and anything above it search for moving objects.
    if (ulType != OCT_OBJECT_PROP && ulType != OCT_OBJECT_WAYPOINT &&
        ulType != OCT_OBJECT_MONSTER && ulType < OCT_OBJECT_MOVING)
        return 0;

    const HashTable& cells = pObjectMap->CellToObjects();
    // A cell starts a new walk over its map entries. A null cell goes on with the last one, using
    // the type and key stored then, not the type passed now.
    if (pCell != nullptr)
    {
        m_ulWalkKey = MakeCellKey(pCell->x, pCell->y, pCell->z);
        m_iWalkEntry = cells.FindFirst(m_ulWalkKey);
        m_ulWalkType = ulType;
    }
    for (; m_iWalkEntry != -1; m_iWalkEntry = cells.FindNext(m_ulWalkKey, m_iWalkEntry))
    {
        // Tested before the entry is examined, so the entry that found no room is the first one of
        // the continued call.
        if (ulNumGDObjs >= OCT_MAX_QUERY_IDS)
            return 0; // a call with a null cell goes on from here
        const UINT32 ulObjectKey = static_cast<UINT32>(cells.Entries()[m_iWalkEntry].value);
        const UINT32 ulObjectType = ObjectKeyType(ulObjectKey);
        // A search for moving objects finds monsters as well; any other type matches only itself.
        const bool fWanted =
            m_ulWalkType >= OCT_OBJECT_MOVING
                ? ulObjectType == OCT_OBJECT_MONSTER || ulObjectType == OCT_OBJECT_MOVING
                : ulObjectType == m_ulWalkType;
        if (fWanted && !pSeenObjects->TestAndSet(ObjectKeyNumber(ulObjectKey)))
            AppendId(ObjectKeyNumber(ulObjectKey));
    }
    return 0;
}

// Uses the caller's buffer if there is one; it must hold OCT_MAX_QUERY_IDS entries, as AppendId
// checks against nothing smaller. Otherwise the caller gets a pointer to the octree's own buffer,
// which the next such query overwrites.
void Octree::SelectOutput(UINT32** ppBuffer)
{
    if (ppBuffer != nullptr && *ppBuffer != nullptr)
    {
        m_pulOutput = *ppBuffer;
        return;
    }
    m_pulOutput = m_aulGDObjs.data();
    if (ppBuffer != nullptr)
        *ppBuffer = m_pulOutput;
}

// Visits the cells from low to high, both included, after cutting the range to the grid.
void Octree::VisitCells(const OctCell& low, const OctCell& high, UINT32 ulType)
{
    const CellRange xs = ClampToGrid(low.x, high.x, ulGridX);
    const CellRange ys = ClampToGrid(low.y, high.y, ulGridY);
    const CellRange zs = ClampToGrid(low.z, high.z, ulGridZ);
    for (INT32 x = xs.iLow; x <= xs.iHigh; ++x)
        for (INT32 y = ys.iLow; y <= ys.iHigh; ++y)
            for (INT32 z = zs.iLow; z <= zs.iHigh; ++z)
            {
                const OctCell cell = {x, y, z};
                GetObjectsInCell(&cell, ulType);
            }
}

// The polygon search when finer cells exist. Where a cell is subdivided, only the fine cells
// reached by the box are read, so fewer distant polygons are collected than from the whole leaf
// list.
void Octree::VisitGDCellsOfBox(const Vector3& boxMin, const Vector3& boxMax)
{
    const OctCell low = TruncatedCell(boxMin), high = TruncatedCell(boxMax);
    const CellRange xs = ClampToGrid(low.x, high.x, ulGridX);
    const CellRange ys = ClampToGrid(low.y, high.y, ulGridY);
    const CellRange zs = ClampToGrid(low.z, high.z, ulGridZ);
    for (INT32 x = xs.iLow; x <= xs.iHigh; ++x)
        for (INT32 y = ys.iLow; y <= ys.iHigh; ++y)
            for (INT32 z = zs.iLow; z <= zs.iHigh; ++z)
            {
                const OctCell cell = {x, y, z};
                const INT32 aiCell[3] = {x, y, z};
                const UINT32 ulEntry = m_pGDFineCells->EntryOf(aiCell);
                // Entry 0 means that the cell has no finer division, so its whole leaf list is
                // taken.
                if (ulEntry == 0)
                {
                    GetObjectsInCell(&cell, OCT_OBJECT_GD_POLYGON);
                    continue;
                }
                INT32 aiLow[3], aiHigh[3];
                for (int a = 0; a < 3; ++a)
                {
                    // The box's two corners are turned into fine coordinates of this cell, which
                    // bound the loops below, both ends included.
                    aiLow[a] = m_pGDFineCells->FineCoordinate(ulEntry, a, boxMin[a]);
                    aiHigh[a] = m_pGDFineCells->FineCoordinate(ulEntry, a, boxMax[a]);
                }
                INT32 f[3];
                // A polygon can lie in several fine cells, and the seen set lets it through once.
                // Room is tested first, so an id that no longer fits is not marked as seen.
                for (f[0] = aiLow[0]; f[0] <= aiHigh[0]; ++f[0])
                    for (f[1] = aiLow[1]; f[1] <= aiHigh[1]; ++f[1])
                        for (f[2] = aiLow[2]; f[2] <= aiHigh[2]; ++f[2])
                            for (UINT32 ulId : m_pGDFineCells->Polygons(ulEntry, f))
                                if (ulNumGDObjs < OCT_MAX_QUERY_IDS &&
                                    !pSeenObjects->TestAndSet(ulId))
                                    AppendId(ulId);
            }
}

UINT32 Octree::GetObjectsInBox(UINT32** ppBuffer, const Vector3& boxMin, const Vector3& boxMax,
                               UINT32 ulType, INT32 iExcluded)
{
    SelectOutput(ppBuffer);
    // The count and the seen set go back to empty before the walk, as they still hold the previous
    // query's results.
    ulNumGDObjs = 0;
    pSeenObjects->ClearAll();
    // Marking the excluded id as seen beforehand makes every cell skip it, with no test of its
    // own. A negative id excludes nothing.
    if (iExcluded >= 0)
        pSeenObjects->TestAndSet(static_cast<UINT32>(iExcluded));
    if (ulType == OCT_OBJECT_GD_POLYGON && m_pGDFineCells != nullptr)
        VisitGDCellsOfBox(boxMin, boxMax);
    else
        VisitCells(TruncatedCell(boxMin), TruncatedCell(boxMax), ulType);
    // Forgets the caller's buffer, so a later direct GetObjectsInCell call cannot write into it.
    m_pulOutput = nullptr;
    return ulNumGDObjs;
}

UINT32 Octree::GetMonstersInBox(UINT32** ppBuffer, const Vector3& boxMin, const Vector3& boxMax,
                                INT32 iExcludedMonster)
{
    // The seen set works with the number part alone, so the other bits are removed. Number 0 means
    // that there is no monster to exclude.
    const INT32 iExcluded = iExcludedMonster & OCT_OBJECT_NUMBER_MASK;
    return GetObjectsInBox(ppBuffer, boxMin, boxMax, OCT_OBJECT_MONSTER,
                           iExcluded == 0 ? -1 : iExcluded);
}

// Collects what a sphere might meet on its way. The search box is generous, covering the whole
// move plus a reach on each side, so callers still need an exact test.
UINT32 Octree::GetObjectsAlongMove(UINT32** ppBuffer, const Vector3& position,
                                   const Vector3& motion, float flRadius, UINT32 ulType)
{
    SelectOutput(ppBuffer);
    ulNumGDObjs = 0;
    // In double: a huge move must not overflow to a box without bounds.
    double dMotion2 = 0;
    for (int a = 0; a < 3; ++a)
        dMotion2 += double(motion[a]) * motion[a];
    // The reach is the larger of radius and move length. From x = 100 with a move of 30 along x
    // and radius 10 it is 30, giving the box 70 to 160.
    const double dReach = std::max<double>(flRadius, std::sqrt(dMotion2));
    INT32 low[3], high[3];
    for (int a = 0; a < 3; ++a)
    {
        const double dMove = motion[a];
        const double dLow = position[a] + std::min(dMove, 0.0) - dReach;
        const double dHigh = position[a] + std::max(dMove, 0.0) + dReach;
        // Rounded down and not truncated, so positions below the origin get negative cells. With
        // cell size 16 and origin 0, the box 70 to 160 covers cells 4 to 10.
        low[a] = FlooredCellCoordinate((dLow - vOrigin[a]) / fCellSize);
        high[a] = FlooredCellCoordinate((dHigh - vOrigin[a]) / fCellSize);
    }
    pSeenObjects->ClearAll();
    VisitCells({low[0], low[1], low[2]}, {high[0], high[1], high[2]}, ulType);
    m_pulOutput = nullptr;
    return ulNumGDObjs;
}

// True as soon as one polygon, monster or prop passes its exact test. The cell query only finds
// candidates, since an object in a touched cell need not reach the box.
bool Octree::IsBoxOccupied(const Vector3& boxMin, const Vector3& boxMax)
{
    const float box[6] = {boxMin.x, boxMin.y, boxMin.z, boxMax.x, boxMax.y, boxMax.z};
    // Each query's ids are copied out, as the next query reuses the buffer.
    const auto Ids = [&](UINT32 ulType)
    {
        // A null pointer makes the query use the octree's own buffer and return its address here.
        UINT32* pIds = nullptr;
        const UINT32 ulCount = GetObjectsInBox(&pIds, boxMin, boxMax, ulType, -1);
        return std::vector<UINT32>(pIds, pIds + ulCount);
    };
    // The loop keeps the returned vector alive until it ends, so an exact test that runs queries
    // of its own would not disturb the ids.
    for (UINT32 ulPolygon : Ids(OCT_OBJECT_GD_POLYGON))
        if (OctPolygonTouchesBox(this, ulPolygon, box))
            return true;
    for (UINT32 ulMonster : Ids(OCT_OBJECT_MONSTER))
        if (OctMonsterInsideBox(this, ulMonster, box))
            return true;
    for (UINT32 ulProp : Ids(OCT_OBJECT_PROP))
        if (OctPropTouchesBox(this, ulProp, box))
            return true;
    return false;
}
