// The region-to-mesh links (.rlk) and the sample points (.pts) of a level:
// their files, the region key of a point, and the bookkeeping of links and
// points that the developer link commands change.
//
// .rlk, little-endian: u32 n; n x u32 region keys; n x u16 sub-mesh records.
// .pts, little-endian: u32 n; n x 3 x f32.
// Both are written through a temporary file beside them and a rename.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "game/FileReplace.h"
#include "platform/LittleEndian.h"
#include "world/Octree.h"

namespace
{
// Keeps a level's region links and sample points and moves them between memory and disk.
// RegionKeyAtPoint turns a place into a key, under which StoreRegionLinks, HasRegionLink and
// RemoveRegionLinks work on the table pRegionLinks. The readers check a file's count against its
// size and touch the stored data only after the whole file has been read. Changes are noted in
// fLinksChanged and fPointsChanged, which SaveChangedLinks uses to decide what to write.
constexpr UINT32 KEY_SIZE = 4;
constexpr UINT32 VALUE_SIZE = 2;
constexpr UINT32 POINT_SIZE = 12;
constexpr UINT32 TEMPORARY_PATH_SIZE = 1024;
// Points closer than this (squared) to a stored one are not added.
constexpr float SAMPLE_POINT_MIN_DISTANCE_SQUARED = 250.0f;
// How near to a cell's boundary a camera lies for both cells to count.
constexpr float AUTO_REGION_MARGIN = 250.0f;

// The path with its extension (after the last '.' behind the last '\')
// replaced; the extension appended when it has none.
std::string WithExtension(const char* zPath, const char* zExtension)
{
    std::string path = zPath != nullptr ? zPath : "";
    const size_t uiDot = path.find_last_of('.');
    const size_t uiSlash = path.find_last_of("\\/");
    // A dot in a folder name is no extension: "a.b\level" becomes "a.b\level.rlk". A null path
    // yields the extension alone.
    if (uiDot != std::string::npos && (uiSlash == std::string::npos || uiDot > uiSlash))
        path.resize(uiDot);
    return path + zExtension;
}

// A short read counts as a failure. Size 0 succeeds without a read, which a file with a count of 0
// relies on, its buffers being empty.
bool ReadAll(FileHandle hFile, void* pData, size_t uiSize)
{
    if (uiSize == 0)
        return true;
    UINT32 uiRead = 0;
    return FileRead(hFile, pData, UINT32(uiSize), &uiRead) && uiRead == uiSize;
}

bool ReadCount(FileHandle hFile, UINT32* puiCount)
{
    UINT8 bytes[4];
    if (!ReadAll(hFile, bytes, sizeof(bytes)))
        return false;
    *puiCount = GetLE32(bytes);
    return true;
}

// What is left of the file behind its position.
UINT64 BytesLeft(FileHandle hFile)
{
    const INT32 iAt = FileGetPos(hFile);
    const UINT32 uiSize = FileGetSize(hFile);
    // A failed or impossible position counts as nothing left, so that a count above 0 is then
    // refused.
    return iAt >= 0 && UINT32(iAt) <= uiSize ? uiSize - UINT32(iAt) : 0;
}

// Writes the bytes to the path through a temporary beside it.
bool WriteWhole(const std::string& path, const std::vector<UINT8>& bytes)
{
    char zTemporary[TEMPORARY_PATH_SIZE];
    TemporaryPathFor(path.c_str(), zTemporary, sizeof(zTemporary));
    FileHandle hFile = FileOpen(zTemporary, FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
    if (hFile == 0)
        return false;
    UINT32 uiWritten = 0;
    const bool fWritten = FileWrite(hFile, bytes.data(), UINT32(bytes.size()), &uiWritten) &&
                          uiWritten == bytes.size();
    FileClose(hFile);
    // A failed or partial write removes the temporary and leaves the file at the path as it was.
    if (!fWritten)
    {
        FileDelete(zTemporary);
        return false;
    }
    return ReplaceFileWithTemporary(zTemporary, path.c_str());
}

// True for the cells iLo to iHi, both included, with the upper edge left out: cells 2 to 3 of size
// 1000 from origin 0 take 2000 up to, but not including, 4000.
bool WithinAxis(float v, INT32 iLo, INT32 iHi, float flSize, float flOrigin)
{
    return v >= float(iLo) * flSize + flOrigin && v < float(iHi + 1) * flSize + flOrigin;
}

// The file-name part of a path ('\' separates folders).
size_t NameStart(const std::string& path)
{
    const size_t uiSlash = path.find_last_of("\\/");
    return uiSlash == std::string::npos ? 0 : uiSlash + 1;
}
} // namespace

std::string LevelPathWithExtension(const char* zPath, const char* zExtension)
{
    return WithExtension(zPath, zExtension);
}

// The mask fills the top byte and x, y and z one byte each, so cell (1, 2, 3) adds 0x010203 to the
// shifted mask. Keys are distinct only for coordinates from 0 to 255; a larger one would carry
// into the byte above.
UINT32 Octree::AutoRegionKeyOf(const OctCell& cell) const
{
    return (ulAutoRegionMask << 24) + (UINT32(cell.x) << 16) + (UINT32(cell.y) << 8) +
           UINT32(cell.z);
}

// The listed region with the lowest index wins where several hold the point; only a point outside
// them all gets the key of its grid cell. Index 0 is not tried, as key 0 means no region to
// StoreRegionLinks.
UINT32 Octree::RegionKeyAtPoint(const Vector3& point) const
{
    const size_t uiRegions = std::min<size_t>(usNumRegions, pRegions.size());
    for (size_t i = 1; i < uiRegions; ++i)
        if (RegionContainsPoint(pRegions[i], point))
            return UINT32(i);
    OctCell cell{0, 0, 0};
    if (fAutoRegionSize > 0.0f)
    {
        INT32* apCell[3] = {&cell.x, &cell.y, &cell.z};
        for (int a = 0; a < 3; ++a)
        {
            // The cast cuts towards zero, so 2500 from the origin with a size of 1000 is cell 2.
            // The clamp keeps the value within what an INT32 holds, and a value that is not finite
            // gives cell 0.
            const float f = (point[a] - vOrigin[a]) / fAutoRegionSize;
            *apCell[a] = std::isfinite(f) ? INT32(std::clamp(f, -1e9f, 1e9f)) : 0;
        }
    }
    return AutoRegionKeyOf(cell);
}

// Adds the set bits of pLinkedMeshes to what the key already has and leaves the bits set; clearing
// them is up to the link run. Each record is looked up first, so a repeated store makes no
// duplicates.
void Octree::StoreRegionLinks(UINT32 ulKey)
{
    if (ulKey == 0 || !pLinkedMeshes || !pRegionLinks)
        return;
    for (UINT32 r = 0; r < pLinkedMeshes->NumBits(); ++r)
    {
        if (pLinkedMeshes->Test(r) && !HasRegionLink(ulKey, UINT16(r)))
            pRegionLinks->Insert(ulKey, HashValue(UINT16(r)));
    }
}

bool Octree::HasRegionLink(UINT32 ulKey, UINT16 usRecord) const
{
    if (!pRegionLinks)
        return false;
    for (INT32 i = pRegionLinks->FindFirst(ulKey); i >= 0; i = pRegionLinks->FindNext(ulKey, i))
        if (UINT16(pRegionLinks->Entries()[i].value) == usRecord)
            return true;
    return false;
}

UINT32 Octree::RemoveRegionLinks(UINT32 ulKey)
{
    UINT32 ulRemoved = 0;
    if (!pRegionLinks)
        return 0;
    // Looks up the first entry afresh after each removal, so no index is carried across RemoveAt.
    for (INT32 i = pRegionLinks->FindFirst(ulKey); i >= 0; i = pRegionLinks->FindFirst(ulKey))
    {
        pRegionLinks->RemoveAt(i);
        ++ulRemoved;
    }
    return ulRemoved;
}

// Merges the file into the present table instead of replacing it. On any failure the table and
// fLinksLoaded stay unchanged.
bool Octree::ReadRegionLinks(const char* zLevelPath)
{
    const std::string path = WithExtension(zLevelPath, ".rlk");
    if (!FileExists(path.c_str()))
        return false;
    FileHandle hFile = FileOpen(path.c_str(), FILE_ACCESS_READ, false);
    if (hFile == 0)
        return false;
    // Three links, for example, need 3 * 6 = 18 bytes behind the count. The product is taken in 64
    // bits, so a huge count cannot wrap round to a small size.
    UINT32 n = 0;
    // A count the file cannot hold is damage, not a reason to allocate.
    bool fRead = ReadCount(hFile, &n) && UINT64(n) * (KEY_SIZE + VALUE_SIZE) <= BytesLeft(hFile);
    std::vector<UINT8> keys, values;
    if (fRead)
    {
        keys.resize(size_t(n) * KEY_SIZE);
        values.resize(size_t(n) * VALUE_SIZE);
        fRead = ReadAll(hFile, keys.data(), keys.size()) &&
                ReadAll(hFile, values.data(), values.size());
    }
    FileClose(hFile);
    if (!fRead)
        return false;
    if (!pRegionLinks)
    {
        pRegionLinks = std::make_unique<HashTable>();
        pRegionLinks->Reset();
    }
    for (UINT32 i = 0; i < n; ++i)
    {
        const UINT32 ulKey = GetLE32(&keys[size_t(i) * KEY_SIZE]);
        const HashValue value = GetLE16(&values[size_t(i) * VALUE_SIZE]);
        // Taking the pair out first keeps it from being entered twice when the table or an earlier
        // part of the file has it already.
        pRegionLinks->RemovePair(ulKey, value);
        pRegionLinks->Insert(ulKey, value);
    }
    fLinksLoaded = true;
    return true;
}

// Lists the links of the numbered regions first, then those of the grid cells with z running
// fastest. Links under any other key are not listed and so do not reach the file.
std::vector<std::pair<UINT32, UINT16>> Octree::RegionLinksInWritingOrder() const
{
    std::vector<std::pair<UINT32, UINT16>> pairs;
    if (!pRegionLinks)
        return pairs;
    auto Collect = [&](UINT32 ulKey)
    {
        // Table order: the chain from its head, newest first.
        for (INT32 i = pRegionLinks->FindFirst(ulKey); i >= 0; i = pRegionLinks->FindNext(ulKey, i))
            pairs.emplace_back(ulKey, UINT16(pRegionLinks->Entries()[i].value));
    };
    for (UINT32 r = 1; r < usNumRegions; ++r)
        Collect(r);
    // Three bits give 8 cells along an axis and 512 lookups in all. The limit of 256 matches the
    // single byte an axis has in the key.
    const UINT32 ulDim = usAutoRegionBits < 8 ? (1u << usAutoRegionBits) : 256u;
    for (UINT32 x = 0; x < ulDim; ++x)
        for (UINT32 y = 0; y < ulDim; ++y)
            for (UINT32 z = 0; z < ulDim; ++z)
                Collect(AutoRegionKeyOf({INT32(x), INT32(y), INT32(z)}));
    return pairs;
}

// A table that has buckets but no links still writes a file, holding just the count 0; a table
// without buckets writes none.
bool Octree::SaveRegionLinks(const char* zLevelPath)
{
    if (!pRegionLinks || zLevelPath == nullptr || pRegionLinks->BucketCount() == 0)
        return false;
    const std::vector<std::pair<UINT32, UINT16>> pairs = RegionLinksInWritingOrder();
    std::vector<UINT8> bytes(4 + pairs.size() * (KEY_SIZE + VALUE_SIZE));
    PutLE32(bytes.data(), UINT32(pairs.size()));
    UINT8* pKeys = bytes.data() + 4;
    // All keys come before all values: with two links the keys start at byte 4, the values at byte
    // 12, and the file is 16 bytes long.
    UINT8* pValues = pKeys + pairs.size() * KEY_SIZE;
    for (size_t i = 0; i < pairs.size(); ++i)
    {
        PutLE32(pKeys + i * KEY_SIZE, pairs[i].first);
        PutLE16(pValues + i * VALUE_SIZE, pairs[i].second);
    }
    return WriteWhole(WithExtension(zLevelPath, ".rlk"), bytes);
}

bool Octree::ReadSampleFile(const std::string& path)
{
    FileHandle hFile = FileOpen(path.c_str(), FILE_ACCESS_READ, false);
    if (hFile == 0)
        return false;
    UINT32 n = 0;
    bool fRead = ReadCount(hFile, &n) && UINT64(n) * POINT_SIZE <= BytesLeft(hFile);
    std::vector<UINT8> bytes;
    if (fRead)
    {
        bytes.resize(size_t(n) * POINT_SIZE);
        fRead = ReadAll(hFile, bytes.data(), bytes.size());
    }
    FileClose(hFile);
    if (!fRead)
        return false;
    // The old points are replaced only now that the whole file is in memory.
    samplePoints.resize(n);
    for (UINT32 i = 0; i < n; ++i)
    {
        const UINT8* p = &bytes[size_t(i) * POINT_SIZE];
        samplePoints[i] = {GetLEFloat(p), GetLEFloat(p + 4), GetLEFloat(p + 8)};
    }
    return true;
}

bool Octree::ReadSamplePoints(const char* zLevelPath)
{
    const std::string path = WithExtension(zLevelPath, ".pts");
    // Every file the level's name, anything and ".pts" match, in the order
    // the search gives; the last read wins.
    const std::string stem = WithExtension(zLevelPath, "");
    const std::string pattern = stem + "*.pts";
    FileFindRecord record{};
    UINT32 ulFiles = 0;
    bool fLast = false;
    for (bool fFound = FileFindFirst(pattern.c_str(), &record); fFound;
         fFound = FileFindNext(&record))
    {
        // The folder of the level's path is put in front of the name that the search gives.
        std::string found = path.substr(0, NameStart(path)) + record.zName;
        ++ulFiles;
        // Each file replaces the points of the one before. The first that fails ends the search,
        // and the points already read are then dropped below.
        fLast = ReadSampleFile(found);
        if (!fLast)
            break;
    }
    FileFindClose(&record);
    if (ulFiles == 0 || !fLast)
    {
        samplePoints.clear();
        return false;
    }
    // Marks the points as changed, so that SaveChangedLinks writes them to the level's own file.
    if (ulFiles > 1)
        fPointsChanged = true;
    return true;
}

// An empty list writes no file and returns false.
bool Octree::SaveSamplePoints(const char* zLevelPath)
{
    if (zLevelPath == nullptr || samplePoints.empty())
        return false;
    std::vector<UINT8> bytes(4 + samplePoints.size() * POINT_SIZE);
    PutLE32(bytes.data(), UINT32(samplePoints.size()));
    for (size_t i = 0; i < samplePoints.size(); ++i)
    {
        UINT8* p = bytes.data() + 4 + i * POINT_SIZE;
        PutLEFloat(p, samplePoints[i].x);
        PutLEFloat(p + 4, samplePoints[i].y);
        PutLEFloat(p + 8, samplePoints[i].z);
    }
    return WriteWhole(WithExtension(zLevelPath, ".pts"), bytes);
}

bool Octree::AddSamplePoint(const Vector3& point)
{
    for (const Vector3& p : samplePoints)
    {
        const Vector3 d = p - point;
        // The limit is a squared distance, about 15.8 units: an offset of (10, 0, 10) gives 200
        // and is refused, one of (16, 0, 0) gives 256 and is taken.
        if (d.x * d.x + d.y * d.y + d.z * d.z < SAMPLE_POINT_MIN_DISTANCE_SQUARED)
            return false;
    }
    samplePoints.push_back(point);
    fPointsChanged = true;
    return true;
}

// Gives the cells along one axis that count as near the coordinate, at most two. With a size of
// 1000 and 8 cells, 2100 gives 1 to 2, 2500 gives 2 alone and 2900 gives 2 to 3. The first half
// cell gives cell 0, and the last cell stands alone.
void Octree::AutoRegionRange(float flCoordinate, float flOrigin, INT32* piLo, INT32* piHi) const
{
    const float t = flCoordinate - flOrigin;
    *piLo = *piHi = 0;
    if (!(fAutoRegionSize > 0.0f) || t < fAutoRegionSize * 0.5f)
        return;
    const INT32 a = INT32(std::clamp(t / fAutoRegionSize, 0.0f, 1e9f));
    *piLo = a;
    *piHi = a + 1;
    if (a + 1 >= INT32(usAutoRegionDim))
    {
        *piLo = *piHi = std::max(INT32(usAutoRegionDim) - 1, 0);
        return;
    }
    if (float(a + 1) * fAutoRegionSize - t > AUTO_REGION_MARGIN)
    {
        *piHi = a;
        // Cell a - 1 cannot be -1 here. In cell 0 the coordinate is past the middle, so with more
        // than 250 left above it there are more than 250 below it too.
        if (t - float(a) * fAutoRegionSize < AUTO_REGION_MARGIN)
            *piLo = a - 1;
    }
}

// Removes the links and sample points around a place and reports how many of each. Unlike
// RegionKeyAtPoint, it takes every listed region that holds the point, not just the first.
void Octree::RemoveLinksAt(const Vector3& point, UINT32* pulLinks, UINT32* pulPoints)
{
    UINT32 d = 0, s = 0;
    const size_t uiRegions = std::min<size_t>(usNumRegions, pRegions.size());
    for (size_t r = 1; r < uiRegions; ++r)
    {
        if (!RegionContainsPoint(pRegions[r], point))
            continue;
        d += RemoveRegionLinks(UINT32(r));
        const size_t uiBefore = samplePoints.size();
        std::erase_if(samplePoints,
                      [&](const Vector3& p) { return RegionContainsPoint(pRegions[r], p); });
        s += UINT32(uiBefore - samplePoints.size());
    }
    // The grid cells are tried only when the listed regions gave up no link, even if they held the
    // point. Points removed above stay in the count.
    if (d == 0)
    {
        INT32 lo[3], hi[3];
        for (int a = 0; a < 3; ++a)
            AutoRegionRange(point[a], vOrigin[a], &lo[a], &hi[a]);
        // Two cells at most on each axis make up to eight keys.
        for (INT32 x = lo[0]; x <= hi[0]; ++x)
            for (INT32 y = lo[1]; y <= hi[1]; ++y)
                for (INT32 z = lo[2]; z <= hi[2]; ++z)
                    d += RemoveRegionLinks(AutoRegionKeyOf({x, y, z}));
        const size_t uiBefore = samplePoints.size();
        // Drops the points lying in the same block of cells whose links were just removed.
        std::erase_if(samplePoints,
                      [&](const Vector3& p)
                      {
                          for (int a = 0; a < 3; ++a)
                              if (!WithinAxis(p[a], lo[a], hi[a], fAutoRegionSize, vOrigin[a]))
                                  return false;
                          return true;
                      });
        s += UINT32(uiBefore - samplePoints.size());
    }
    if (s != 0)
        fPointsChanged = true;
    if (d != 0)
        fLinksChanged = true;
    *pulLinks = d;
    *pulPoints = s;
}

// Without a level name nothing is written and both flags stay as they are.
void Octree::SaveChangedLinks()
{
    const char* zLevel = pszLevelName.empty() ? nullptr : pszLevelName.data();
    if (zLevel == nullptr)
        return;
    if (fLinksChanged)
        SaveRegionLinks(zLevel);
    if (fPointsChanged)
        SaveSamplePoints(zLevel);
    fLinksChanged = fPointsChanged = false;
}
