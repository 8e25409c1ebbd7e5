/*
 * Stores octree mesh records in a processed level and turns them back into drawable meshes. A
 * record is a header of little-endian words, a run of arrays whose lengths follow from the header,
 * and a terminator word. Write sends out the record's arrays one by one and frees them as it goes;
 * Read loads the whole body at once and moves a cursor through it, filling a new dvMeshModel.
 * Nothing in the body marks where an array starts, so both sides must keep the same array order
 * and the same conditions for the optional ones.
 */
#include "render/OctMeshModel.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/DebugOutput.h"
#include "platform/Fatal.h"
#include "platform/LittleEndian.h"
#include "render/dvMeshModel.h"
#include "sr/srAssert.h"
#include "sr/srHeap.h"
#include "sr/srModel.h"

namespace
{
// The header is seven 32-bit words, 28 bytes. Write's initializer list and Read's fixed offsets
// must agree on their order.
constexpr INT32 HEADER_FIELDS = 7;
constexpr INT32 FLOATS_PER_LOCATION = 3;
constexpr INT32 FLOATS_PER_MAP = 2;
constexpr INT32 INTS_PER_POLYGON = 3;
constexpr INT32 FLOATS_PER_PLANE = 4;

// ---- writing -------------------------------------------------------------

void WriteFailure(const char* zArray)
{
    std::string message = std::string("OctMeshModel::Write -- Could not write ") + zArray + ".\n";
    srAssertFail("fSuccess", __FILE__, __LINE__, message.c_str());
}

bool WriteBytes(FileHandle hFile, const std::vector<UINT8>& bytes)
{
    UINT32 uiWritten = 0;
    return FileWrite(hFile, bytes.data(), static_cast<UINT32>(bytes.size()), &uiWritten);
}

// Writes count entries of `width` 32-bit values each, taken as raw words.
bool WriteWords(FileHandle hFile, const void* pArray, INT32 iCount, INT32 iWidth)
{
    std::vector<UINT8> bytes;
    // The first factor is widened before multiplying, so the byte count is not computed in 32
    // bits.
    bytes.reserve(static_cast<size_t>(iCount) * iWidth * 4);
    const auto* p = static_cast<const UINT8*>(pArray);
    for (INT64 i = 0; i < static_cast<INT64>(iCount) * iWidth; ++i)
    {
        // Going through memcpy keeps the exact bit pattern, so float and integer arrays can share
        // this routine.
        UINT32 word;
        std::memcpy(&word, p + i * 4, 4);
        AppendLE32(bytes, word);
    }
    return WriteBytes(hFile, bytes);
}

// Writes one array unless its count is 0; a missing array with entries to
// write is a broken invariant.
bool WriteArray(FileHandle hFile, const void* pArray, INT32 iCount, INT32 iWidth, const char* zName)
{
    // A count of zero or less succeeds without touching the file. The null test comes before
    // WriteWords, so a missing array is never dereferenced.
    bool fSuccess = iCount <= 0 || (pArray != nullptr && WriteWords(hFile, pArray, iCount, iWidth));
    if (!fSuccess)
        WriteFailure(zName);
    return fSuccess;
}

bool AllNotNegative(const INT32* plValues, INT32 iCount)
{
    // A null array passes here; the WriteArray call that follows in Write is what rejects it when
    // there are entries to store.
    for (INT32 i = 0; plValues != nullptr && i < iCount; ++i)
    {
        if (plValues[i] < 0)
            return false;
    }
    return true;
}

template <typename T> void FreeLibraryArray(T*& p)
{
    // Library arrays must go back to srHeap and the others to std::free, so each member has to be
    // paired with the right helper. The reference parameter lets the helper clear the member
    // itself, leaving no dangling pointer.
    srHeap::free(p);
    p = nullptr;
}
template <typename T> void FreeHeapArray(T*& p)
{
    std::free(p);
    p = nullptr;
}

void FreeSunlights(OctMeshModel* pRecord)
{
    if (pRecord->m_ppflSunLights == nullptr)
        return;
    // The loop relies on sSunlightCount still being the number of entries in the pointer table, so
    // the count must not change before the lights are freed.
    for (INT32 i = 0; i < pRecord->sSunlightCount; ++i)
        std::free(pRecord->m_ppflSunLights[i]);
    FreeHeapArray(pRecord->m_ppflSunLights);
}

// ---- reading -------------------------------------------------------------

[[noreturn]] void ReadFailure(const char* zText)
{
    // This does not return, so code after a failed check may rely on the check having held.
    FatalError(zText);
}

// The arrays of one record, read from the file in one piece: a record
// holds thousands of small arrays' worth of reads otherwise.
struct RecordBytes
{
    std::vector<UINT8> bytes;
    // Offset of the next unread byte. It moves only after a successful ReadWords and never passes
    // the end of bytes.
    size_t uiAt = 0;
};

// Takes count entries of `width` 32-bit words into pArray.
bool ReadWords(RecordBytes& body, void* pArray, INT32 iCount, INT32 iWidth)
{
    const size_t byteCount = static_cast<size_t>(iCount) * iWidth * 4;
    // Compares with what remains rather than adding to uiAt. Since uiAt never exceeds the size,
    // the unsigned subtraction cannot wrap.
    if (byteCount > body.bytes.size() - body.uiAt)
        return false;
    auto* p = static_cast<UINT8*>(pArray);
    const UINT8* pFrom = body.bytes.data() + body.uiAt;
    for (size_t i = 0; i < byteCount; i += 4)
    {
        UINT32 word = GetLE32(pFrom + i);
        std::memcpy(p + i, &word, 4);
    }
    body.uiAt += byteCount;
    return true;
}

void ReadArray(RecordBytes& body, void* pArray, INT32 iCount, INT32 iWidth, const char* zGetText,
               const char* zReadText)
{
    // A null array is accepted when there is nothing to read, as an empty model may have no
    // storage to offer.
    if (pArray == nullptr && iCount > 0)
        ReadFailure(zGetText);
    if (!ReadWords(body, pArray, iCount, iWidth))
        ReadFailure(zReadText);
}

void CheckIndexes(const INT32* plIndexes, INT64 count, INT32 iLimit, const char* zText)
{
    for (INT64 i = 0; i < count; ++i)
    {
        // Valid indexes run from 0 to iLimit - 1, so with a limit of 0 even one index is fatal.
        if (plIndexes[i] < 0 || plIndexes[i] >= iLimit)
            ReadFailure(zText);
    }
}

// The counts of a record must describe arrays that fit in what is left of
// the file, so that a damaged count never makes a huge model.
// The bytes of a record's arrays and its terminator; -1 for a negative count.
INT64 RecordBodySize(const OctMeshModel& record, bool fVertexMaterials, bool fSunlight)
{
    if (record.iVertexCount < 0 || record.iPolygonCount < 0 || record.iMapCount < 0)
        return -1;
    // Each vertex has a location, a normal and a light colour, 9 words, plus one for its material
    // and one for sunlight when present. Each polygon has 3 UV indexes, 3 vertex indexes, a
    // texture and a plane, 11 words.
    INT64 vertexWords = FLOATS_PER_LOCATION * 3 + (fVertexMaterials ? 1 : 0) + (fSunlight ? 1 : 0);
    INT64 polygonWords = INTS_PER_POLYGON * 2 + 1 + FLOATS_PER_PLANE;
    // The last 1 is the terminator. With 3 vertices, 1 polygon, 3 maps and neither optional array
    // this is 4 * (27 + 11 + 6 + 1) = 180 bytes. The sum is done in 64 bits so that large counts
    // do not wrap.
    return 4 * (record.iVertexCount * vertexWords + record.iPolygonCount * polygonWords +
                static_cast<INT64>(record.iMapCount) * FLOATS_PER_MAP + 1);
}

bool CountsFitFile(FileHandle hFile, const OctMeshModel& record, bool fVertexMaterials,
                   bool fSunlight)
{
    // The size leaves out the header, so the file position must already be just behind it when
    // this is called.
    const INT64 need = RecordBodySize(record, fVertexMaterials, fSunlight);
    INT64 left = static_cast<INT64>(FileGetSize(hFile)) - FileGetPos(hFile);
    return need >= 0 && need <= left;
}
} // namespace

// Puts the members back to their defaults. FreeArrays needs the old pointers and sunlight count,
// so it has to run before this.
void OctMeshModel::Clear(OctMeshModel* pRecord)
{
    *pRecord = OctMeshModel{};
}

// Releases the record's arrays, each to the heap it came from, and nulls their pointers. The
// counts stay as they were.
void OctMeshModel::FreeArrays(OctMeshModel* pRecord)
{
    FreeLibraryArray(pRecord->m_psrVertLoc);
    FreeLibraryArray(pRecord->m_psrMap);
    FreeHeapArray(pRecord->m_plVertMats);
    FreeLibraryArray(pRecord->m_psrPolyUVIndex);
    FreeLibraryArray(pRecord->m_psrPolyVertex);
    FreeHeapArray(pRecord->m_plPolyTextures);
    FreeLibraryArray(pRecord->m_pVertNorms);
    FreeLibraryArray(pRecord->m_pVertLights);
    FreeLibraryArray(pRecord->m_psrPolyEqtns);
    FreeSunlights(pRecord);
}

// Writes the record at the current file position and uses it up: past the header, each array is
// freed right after its turn, and iKind is left in its packed form. The two early exits leave the
// arrays in place.
bool OctMeshModel::Write(FileHandle hFile)
{
    // The kind and the sunlight count are about to share one word, so both are checked first; a
    // value too large would spill into the other's bits.
    if (sSunlightCount < 0 || sSunlightCount > OCT_MESH_MAX_SUNLIGHTS || iKind < 0 ||
        iKind > static_cast<INT32>(OCT_MESH_KIND_MASK))
    {
        srAssertFail("sSunlightCount <= OCT_MESH_MAX_SUNLIGHTS", __FILE__, __LINE__,
                     FormatString("OctMeshModel::Write -- Kind %d with %d sunlight lights cannot "
                                  "be stored.\n",
                                  iKind, sSunlightCount));
        return false;
    }
    iKind = (iKind & static_cast<INT32>(OCT_MESH_KIND_MASK)) |
            (sSunlightCount << OCT_MESH_SUNLIGHT_SHIFT);
    std::vector<UINT8> header;
    for (INT32 value : {iKind, iVertexCount, iMapCount, iPolygonCount, iPrevious, iNext, iMaterial})
        AppendLE32(header, static_cast<UINT32>(value));
    static_assert(HEADER_FIELDS == 7);
    if (!WriteBytes(hFile, header))
    {
        srAssertFail("fSuccess", __FILE__, __LINE__,
                     "OctMeshModel::Write -- Could not write INT32 fields.\n");
        return false;
    }

    bool fSuccess =
        WriteArray(hFile, m_psrVertLoc, iVertexCount, FLOATS_PER_LOCATION, "m_psrVertLoc");
    FreeLibraryArray(m_psrVertLoc);
    fSuccess = WriteArray(hFile, m_psrMap, iMapCount, FLOATS_PER_MAP, "m_psrMap");
    FreeLibraryArray(m_psrMap);
    // A negative material number means that each vertex has its own material. Read makes the same
    // test to decide whether this array is in the file.
    if (iMaterial < 0)
    {
        fSuccess = AllNotNegative(m_plVertMats, iVertexCount);
        if (!fSuccess)
            WriteFailure("m_plVertMats");
        else
            fSuccess = WriteArray(hFile, m_plVertMats, iVertexCount, 1, "m_plVertMats");
    }
    FreeHeapArray(m_plVertMats);
    fSuccess =
        WriteArray(hFile, m_psrPolyUVIndex, iPolygonCount, INTS_PER_POLYGON, "m_psrPolyUVIndex");
    FreeLibraryArray(m_psrPolyUVIndex);
    fSuccess =
        WriteArray(hFile, m_psrPolyVertex, iPolygonCount, INTS_PER_POLYGON, "m_psrPolyVertex");
    FreeLibraryArray(m_psrPolyVertex);
    // Each polygon needs a real texture number, as Read uses it to index the level's texture list.
    fSuccess = AllNotNegative(m_plPolyTextures, iPolygonCount);
    if (!fSuccess)
        WriteFailure("m_plPolyTextures");
    else
        fSuccess = WriteArray(hFile, m_plPolyTextures, iPolygonCount, 1, "m_plPolyTextures");
    FreeHeapArray(m_plPolyTextures);
    fSuccess = WriteArray(hFile, m_pVertNorms, iVertexCount, FLOATS_PER_LOCATION, "m_pVertNorms");
    FreeLibraryArray(m_pVertNorms);
    fSuccess = WriteArray(hFile, m_pVertLights, iVertexCount, FLOATS_PER_LOCATION, "m_pVertLights");
    FreeLibraryArray(m_pVertLights);
    fSuccess = WriteArray(hFile, m_psrPolyEqtns, iPolygonCount, FLOATS_PER_PLANE, "m_psrPolyEqtns");
    FreeLibraryArray(m_psrPolyEqtns);
    if (sSunlightCount > 0)
    {
        // However many sunlights there are, only the first one's intensities are stored, one float
        // per vertex. Read likewise expects a single array for any non-zero count.
        const float* pfFirst = m_ppflSunLights ? m_ppflSunLights[0] : nullptr;
        fSuccess = WriteArray(hFile, pfFirst, iVertexCount, 1, "m_ppflSunLights");
    }
    FreeSunlights(this);

    std::vector<UINT8> terminator;
    AppendLE32(terminator, OCT_MESH_TERMINATOR);
    return WriteBytes(hFile, terminator) && fSuccess;
}

// Reads one record from the current file position, builds its model and fills pResult. Bad data
// ends in FatalError rather than a false return. The record receives only the header values; the
// arrays go straight into the model or the result.
bool OctMeshModel::Read(FileHandle hFile, const OctMeshLevelArrays& level, OctMeshModel* pRecord,
                        OctMeshReadResult* pResult)
{
    UINT8 header[HEADER_FIELDS * 4];
    UINT32 uiRead = 0;
    if (!FileRead(hFile, header, sizeof(header), &uiRead))
        ReadFailure("OctMeshModel::Read -- Could not read Integer fields.\n");
    UINT32 uiKindWord = GetLE32(header);
    // Undoes Write's packing: the low bits are the kind, and the sunlight count matters only as
    // zero or not.
    pRecord->iKind = static_cast<INT32>(uiKindWord & OCT_MESH_KIND_MASK);
    bool fSunlight = ((uiKindWord >> OCT_MESH_SUNLIGHT_SHIFT) & 0xFF) != 0;
    pRecord->iVertexCount = static_cast<INT32>(GetLE32(header + 4));
    pRecord->iMapCount = static_cast<INT32>(GetLE32(header + 8));
    pRecord->iPolygonCount = static_cast<INT32>(GetLE32(header + 12));
    pRecord->iPrevious = static_cast<INT32>(GetLE32(header + 16));
    pRecord->iNext = static_cast<INT32>(GetLE32(header + 20));
    pRecord->iMaterial = static_cast<INT32>(GetLE32(header + 24));
    bool fVertexMaterials = pRecord->iMaterial < 0;
    // This must precede the allocations below, which trust the counts. It also rules out negative
    // counts, so the later casts to size_t are sound.
    if (!CountsFitFile(hFile, *pRecord, fVertexMaterials, fSunlight))
        ReadFailure("OctMeshModel::Read -- Counts in mesh record do not fit the file.\n");
    if (!fVertexMaterials && pRecord->iMaterial >= level.iMaterialCount)
        ReadFailure("OctMeshModel::Read -- Material number out of range.\n");
    // A link back may only name a model that has already been read. Negative values pass.
    if (pRecord->iPrevious >= level.iModelsReadSoFar)
        ReadFailure("OctMeshModel::Read -- Previous model out of range.\n");

    RecordBytes body;
    // Sized to exactly one record, so a successful read leaves the file just behind the
    // terminator, where the next data starts.
    body.bytes.resize(size_t(RecordBodySize(*pRecord, fVertexMaterials, fSunlight)));
    if (!FileRead(hFile, body.bytes.data(), static_cast<UINT32>(body.bytes.size()), &uiRead) ||
        uiRead != body.bytes.size())
        ReadFailure("Mesh Model in .pvl file is wrong length.");

    INT32 iVertices = pRecord->iVertexCount;
    INT32 iPolygons = pRecord->iPolygonCount;
    auto* pModel = new dvMeshModel();
    if (!pModel->reset(iVertices, iPolygons))
    {
        // The model has not been handed to autoRelease yet, so it is deleted directly here.
        delete pModel;
        ReadFailure("OctMeshModel::Read -- Could not create pdvMeshModel.\n");
    }
    pModel->autoRelease();
    pResult->pModel = pModel;
    pResult->iKind = pRecord->iKind;
    pResult->fAlpha = pRecord->iKind != OCT_MESH_OPAQUE;

    ReadArray(body, pModel->getVertexLoc(), iVertices, FLOATS_PER_LOCATION,
              "OctMeshModel::Read -- Could not get vertex location array.\n",
              "OctMeshModel::Read -- Could not get vertex location array.\n");
    // reset was given only vertex and polygon counts. Maps have a count of their own, which must
    // be set before getMaps is asked for their array.
    if (!pModel->setMapCount(pRecord->iMapCount))
        ReadFailure("OctMeshModel::Read -- Could not get vertex mapping array.\n");
    ReadArray(body, pModel->getMaps(), pRecord->iMapCount, FLOATS_PER_MAP,
              "OctMeshModel::Read -- Could not get vertex mapping array.\n",
              "OctMeshModel::Read -- Could not read m_psrMap.");

    UINT32 uiShader = 0;
    if (fVertexMaterials)
    {
        // The file holds material numbers while the model takes material pointers, so the numbers
        // go through a temporary array and are checked before any lookup.
        std::vector<INT32> materials(static_cast<size_t>(iVertices));
        ReadArray(body, materials.data(), iVertices, 1,
                  "OctMeshModel::Read -- Could not get vertex material array.\n",
                  "OctMeshModel::Read -- Could not read m_plVertMats.\n");
        for (INT32 i = 0; i < iVertices; ++i)
        {
            if (materials[i] < 0)
            {
                srAssertFail("m_plVertMats[iCount] >= 0", __FILE__, __LINE__, nullptr);
                ReadFailure("OctMeshModel::Read -- Could not read m_plVertMats.\n");
            }
        }
        CheckIndexes(materials.data(), iVertices, level.iMaterialCount,
                     "OctMeshModel::Read -- Vertex material out of range.\n");
        for (INT32 i = 0; i < iVertices; ++i)
            pModel->setVertexMaterial(i, level.ppMaterials[materials[i]]);
        // The model has a single shader, so the first vertex's material decides it. Without
        // vertices or a shader table it stays 0.
        if (iVertices > 0 && level.puiShaders)
            uiShader = level.puiShaders[materials[0]];
    }
    else
    {
        pModel->setMaterial(level.ppMaterials[pRecord->iMaterial]);
        if (level.puiShaders)
            uiShader = level.puiShaders[pRecord->iMaterial];
    }

    ReadArray(body, pModel->getPolyUVIndex(), iPolygons, INTS_PER_POLYGON,
              "OctMeshModel::Read -- Could not get poly-UV array.\n",
              "OctMeshModel::Read -- Could not read m_psrPolyUVIndex.\n");
    // Treats the triples as one flat run of integers, so 10 polygons give 30 indexes to check. The
    // guard avoids forming element 0 of an empty array.
    if (iPolygons > 0)
        CheckIndexes(pModel->getPolyUVIndex()[0].uv, INT64{3} * iPolygons, pRecord->iMapCount,
                     "OctMeshModel::Read -- UV index out of range.\n");
    ReadArray(body, pModel->getPolyVertex(), iPolygons, INTS_PER_POLYGON,
              "OctMeshModel::Read -- Could not get poly-vertex array.\n",
              "OctMeshModel::Read -- Could not read m_psrPolyVertex.\n");
    if (iPolygons > 0)
        CheckIndexes(pModel->getPolyVertex()[0].v, INT64{3} * iPolygons, iVertices,
                     "OctMeshModel::Read -- Vertex index out of range.\n");

    std::vector<INT32> textures(static_cast<size_t>(iPolygons));
    ReadArray(body, textures.data(), iPolygons, 1,
              "OctMeshModel::Read -- Could not get poly texture array.\n",
              "OctMeshModel::Read -- Could not read m_plPolyTextures.\n");
    // Must stay ahead of the loop below, which uses these numbers as indexes without a further
    // test.
    CheckIndexes(textures.data(), iPolygons, level.iTextureCount,
                 "OctMeshModel::Read -- Could not read m_plPolyTextures.\n");
    for (INT32 i = 0; i < iPolygons; ++i)
        pModel->setPolyTexture(i, level.ppTextures[textures[i]]);

    ReadArray(body, pModel->getVertexNormals(), iVertices, FLOATS_PER_LOCATION,
              "OctMeshModel::Read -- Could not get vertex normal array.\n",
              "OctMeshModel::Read -- Could not read m_pVertNorms.\n");
    // The stored static lighting becomes the model's vertex colour set 0.
    ReadArray(body, pModel->getVertexColors(0), iVertices, FLOATS_PER_LOCATION,
              "OctMeshModel::Read -- Could not get static lighting array.\n",
              "OctMeshModel::Read -- Could not read m_pVertLights.\n");
    ReadArray(body, pModel->getPolyEqtns(), iPolygons, FLOATS_PER_PLANE,
              "OctMeshModel::Read -- Could not get poly equation array.\n",
              "OctMeshModel::Read -- Could not read m_psrPolyEqtns.\n");
    // Filled for every record, so callers find one intensity per vertex, all zero when the file
    // has no sunlight array.
    pResult->intensities.assign(static_cast<size_t>(iVertices), 0.0f);
    if (fSunlight)
        ReadArray(body, pResult->intensities.data(), iVertices, 1,
                  "OctMeshModel::Read -- Could not allocate intensity array.\n",
                  "OctMeshModel::Read -- Could not read Sunlight array.\n");
    // Maps each vertex to its own shade entry: 0 to 0, 1 to 1 and so on. A null table is skipped
    // without an error.
    INT32* piShade = pModel->createShadeIndexTable();
    for (INT32 i = 0; piShade && i < iVertices; ++i)
        piShade[i] = i;

    UINT32 uiTerminator = 0;
    // The body was sized from the counts, so its last word must be the terminator. Another value
    // means the arrays and the counts disagree.
    if (!ReadWords(body, &uiTerminator, 1, 1) || uiTerminator != OCT_MESH_TERMINATOR)
        ReadFailure("Mesh Model in .pvl file is wrong length.");

    pModel->setShader(uiShader);
    pResult->uiShader = uiShader;
    // The exclude bit overrides the alpha bit: a shader with both set does not count as an alpha
    // shader.
    bool fAlphaShader =
        (uiShader & OCT_MESH_ALPHA_SHADER_BIT) != 0 && (uiShader & OCT_MESH_ALPHA_EXCLUDE_BIT) == 0;
    if (fAlphaShader || pRecord->iKind != OCT_MESH_OPAQUE)
    {
        // An opaque record gets here only through an alpha shader, a contradiction treated as
        // fatal. Other kinds are accepted with any shader and get the see-through cull flags.
        if (pRecord->iKind == OCT_MESH_OPAQUE)
            ReadFailure("OctMeshModel::Read -- Wrong shader type.\n");
        pResult->fAlpha = true;
        pModel->setCullFlags(SR_CULL_SEE_THROUGH);
    }
    // The links are passed on as plain numbers; nothing here connects the models to each other.
    pResult->iPrevious = pRecord->iPrevious;
    pResult->iNext = pRecord->iNext;

    return true;
}
