/*
 * Writes mesh records with OctMeshModel::Write, reads them back with OctMeshModel::Read, and
 * checks the stored bytes, the resulting srMeshModel and the refusal of damaged input. MakeRecord
 * builds a small quad, Written turns it into bytes by way of a file in the test directory, and
 * ReadBack puts bytes into a file and reads one record from it. ReadFailure wraps ReadBack and
 * yields the fatal message instead. The fixture owns the materials, textures and shader words that
 * the reader looks up by number, so they must outlive each read.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "fixtures/Fixtures.h"
#include "platform/LittleEndian.h"
#include "render/OctMeshModel.h"
#include "render/RenderTestSupport.h"
#include "sr/srHeap.h"
#include "sr/srMaterial.h"
#include "sr/srModel.h"
#include "sr/srTexture.h"

namespace
{
using rendertest::FatalThrown;

constexpr INT32 VERTICES = 4;
constexpr INT32 POLYGONS = 2;
constexpr INT32 MAPS = 3;

// For the arrays that belong to srHeap. Memory has to go back to the allocator it came from, so a
// field filled from here must not be switched to HeapArray, or the other way round, without
// changing how the record releases it.
template <typename T> T* LibraryArray(INT32 count)
{
    return static_cast<T*>(srHeap::allocateZeroed(sizeof(T) * static_cast<size_t>(count)));
}
// The calloc counterpart, used for vertex materials, polygon textures and sunlights. It too
// returns zeroed memory.
template <typename T> T* HeapArray(INT32 count)
{
    return static_cast<T*>(std::calloc(static_cast<size_t>(count), sizeof(T)));
}

struct RecordSpec
{
    INT32 iKind = OCT_MESH_OPAQUE;
    INT32 iMaterial = 1; // -1: per-vertex materials
    INT16 sSunlights = 0;
    // -1 means no previous model; another value has to name a model already read from the level.
    INT32 iPrevious = -1;
};

// A two-triangle quad whose every value tells where it came from.
OctMeshModel MakeRecord(const RecordSpec& spec)
{
    OctMeshModel record;
    // Clearing first leaves the optional arrays null, so a record without vertex materials or
    // sunlights can still be written or freed.
    OctMeshModel::Clear(&record);
    record.iKind = spec.iKind;
    record.iMaterial = spec.iMaterial;
    record.sSunlightCount = spec.sSunlights;
    record.iPrevious = spec.iPrevious;
    // An arbitrary number that the round trip expects to find again in the result.
    record.iNext = 5;
    record.iVertexCount = VERTICES;
    record.iPolygonCount = POLYGONS;
    record.iMapCount = MAPS;
    record.m_psrVertLoc = LibraryArray<srVertLoc>(VERTICES);
    record.m_pVertNorms = LibraryArray<srVertLoc>(VERTICES);
    record.m_pVertLights = LibraryArray<srVector3T<float>>(VERTICES);
    for (INT32 i = 0; i < VERTICES; ++i)
    {
        // Each component has its own factor, so vertex 3 is (3, 6, 9) and a swapped axis or a
        // shifted index shows up in the comparison.
        record.m_psrVertLoc[i] = {static_cast<float>(i), 2.0f * i, 3.0f * i};
        record.m_pVertNorms[i] = {0, 1, 0};
        record.m_pVertLights[i] = {0.1f * i, 0.2f, 0.3f};
    }
    record.m_psrMap = LibraryArray<srMap>(MAPS);
    for (INT32 i = 0; i < MAPS; ++i)
        record.m_psrMap[i] = {0.25f * i, 1.0f - 0.25f * i};
    // A negative material number goes together with an array of one material number per vertex.
    // Here the numbers alternate 0, 1, 0, 1, which stays within the fixture's two materials.
    if (spec.iMaterial < 0)
    {
        record.m_plVertMats = HeapArray<INT32>(VERTICES);
        for (INT32 i = 0; i < VERTICES; ++i)
            record.m_plVertMats[i] = i % 2;
    }
    record.m_psrPolyVertex = LibraryArray<srPolyVertex>(POLYGONS);
    record.m_psrPolyUVIndex = LibraryArray<srPolyUVIndex>(POLYGONS);
    record.m_psrPolyEqtns = LibraryArray<srPolyEqtns>(POLYGONS);
    record.m_plPolyTextures = HeapArray<INT32>(POLYGONS);
    record.m_psrPolyVertex[0] = {{0, 1, 2}};
    record.m_psrPolyVertex[1] = {{2, 3, 0}};
    record.m_psrPolyUVIndex[0] = {{0, 1, 2}};
    record.m_psrPolyUVIndex[1] = {{2, 1, 0}};
    record.m_psrPolyEqtns[0] = {0, 1, 0, -1};
    record.m_psrPolyEqtns[1] = {0, 0, 1, 2};
    // Polygon 0 takes texture 1 and polygon 1 takes texture 0. Were the numbers equal to the
    // polygon index, a reader that ignored this array would go unnoticed.
    record.m_plPolyTextures[0] = 1;
    record.m_plPolyTextures[1] = 0;
    if (spec.sSunlights > 0)
    {
        // Sunlights are an array of arrays, one float per vertex for each light. Light s starts at
        // 0.5 + s, so light 0 holds 0.5, 0.625, 0.75, 0.875 and light 1 starts at 1.5.
        record.m_ppflSunLights = HeapArray<float*>(spec.sSunlights);
        for (INT16 s = 0; s < spec.sSunlights; ++s)
        {
            record.m_ppflSunLights[s] = HeapArray<float>(VERTICES);
            for (INT32 i = 0; i < VERTICES; ++i)
                record.m_ppflSunLights[s][i] = 0.5f + s + 0.125f * i;
        }
    }
    return record;
}

class OctMeshModelTest : public rendertest::GameDirectory
{
  protected:
    void SetUp() override
    {
        GameDirectory::SetUp();
        for (int i = 0; i < 2; ++i)
        {
            m_materials.push_back(new srMaterial());
            // The fixture holds one reference of its own to each material and texture, given back
            // in TearDown.
            m_materials.back()->addReference();
            m_textures.push_back(new srTextureMap());
            m_textures.back()->addReference();
        }
    }
    void TearDown() override
    {
        // The pool is drained while the fixture's references still stand, so objects that go away
        // here can still let go of materials and textures that exist.
        srClass::drainAutoReleasePool();
        for (srMaterial* p : m_materials)
            p->release();
        for (srTexture* p : m_textures)
            p->release();
        GameDirectory::TearDown();
    }

    // Takes the record by reference because Write changes it: the arrays are freed and the kind
    // word keeps the packed sunlight count. A record can therefore be written once.
    std::vector<UINT8> Written(OctMeshModel& record, bool* pfResult = nullptr)
    {
        FileHandle hFile = FileOpen("mesh.bin", FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
        EXPECT_NE(hFile, 0u);
        bool fResult = record.Write(hFile);
        FileClose(hFile);
        if (pfResult)
            *pfResult = fResult;
        return m_dir.ReadFile("mesh.bin");
    }

    OctMeshLevelArrays Level(INT32 iModelsSoFar = 0)
    {
        OctMeshLevelArrays level;
        // The level borrows pointers into the fixture, so a test that changes m_shaders before
        // ReadBack changes what the reader sees.
        level.ppMaterials = m_materials.data();
        level.puiShaders = m_shaders;
        level.iMaterialCount = static_cast<INT32>(m_materials.size());
        level.ppTextures = m_textures.data();
        level.iTextureCount = static_cast<INT32>(m_textures.size());
        level.iModelsReadSoFar = iModelsSoFar;
        return level;
    }

    // Reads one record back from bytes; FatalThrown on a failure.
    OctMeshReadResult ReadBack(const std::vector<UINT8>& bytes, INT32* piEndPosition = nullptr,
                               INT32 iModelsSoFar = 0)
    {
        m_dir.WriteFile("back.bin", bytes);
        FileHandle hFile = FileOpen("back.bin", FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
        EXPECT_NE(hFile, 0u);
        OctMeshModel record;
        OctMeshModel::Clear(&record);
        OctMeshReadResult result;
        // Turns fatal errors into FatalThrown for the length of this call.
        rendertest::FatalThrows fatal;
        try
        {
            OctMeshModel::Read(hFile, Level(iModelsSoFar), &record, &result);
        }
        catch (...)
        {
            // The handle is closed on the failing path too, since the damaged-record test writes
            // and opens the same file again for its next case.
            FileClose(hFile);
            throw;
        }
        if (piEndPosition)
            *piEndPosition = FileGetPos(hFile);
        FileClose(hFile);
        return result;
    }

    std::string ReadFailure(const std::vector<UINT8>& bytes)
    {
        try
        {
            ReadBack(bytes);
        }
        catch (const FatalThrown& e)
        {
            return e.what();
        }
        // No real message looks like this, so a record that is wrongly accepted fails the
        // comparison with a readable text.
        return "<read>";
    }

    std::vector<srMaterial*> m_materials;
    std::vector<srTexture*> m_textures;
    UINT32 m_shaders[2] = {0x11, 0x22};
};

UINT32 WordAt(const std::vector<UINT8>& bytes, size_t word)
{
    return GetLE32(&bytes[word * 4]);
}

// Words of the stored form: 7 header words, then the arrays.
size_t StoredWords(bool fVertexMaterials, bool fSunlight)
{
    // For the quad the plain form is 7 + 12 + 6 + 12 + 2 + 24 + 8 + 1 = 72 words, or 288 bytes.
    // Vertex materials add 4 words, and sunlight adds 4 however many lights the record has.
    return 7 + VERTICES * 3 + MAPS * 2 + (fVertexMaterials ? VERTICES : 0) + POLYGONS * 3 * 2 +
           POLYGONS + VERTICES * 3 * 2 + POLYGONS * 4 + (fSunlight ? VERTICES : 0) + 1;
}

TEST_F(OctMeshModelTest, StoredFormHoldsOnlyTheArraysItsRecordAnnounces)
{
    struct Case
    {
        const char* zName;
        RecordSpec spec;
        bool fVertexMaterials;
        bool fSunlight;
    } cases[] = {
        {"OneMaterialNoSunlight", {OCT_MESH_OPAQUE, 1, 0}, false, false},
        {"PerVertexMaterials", {OCT_MESH_OPAQUE, -1, 0}, true, false},
        {"TwoSunlightsStoreTheFirst", {OCT_MESH_ADDITIVE, 0, 2}, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zName);
        OctMeshModel record = MakeRecord(c.spec);
        bool fResult = false;
        std::vector<UINT8> bytes = Written(record, &fResult);
        EXPECT_TRUE(fResult);
        ASSERT_EQ(bytes.size(), 4 * StoredWords(c.fVertexMaterials, c.fSunlight));
        // The sunlight count shares the first word with the kind, starting at bit 8: two lights
        // add 0x200.
        EXPECT_EQ(WordAt(bytes, 0), static_cast<UINT32>(c.spec.iKind | (c.spec.sSunlights << 8)));
        EXPECT_EQ(WordAt(bytes, 1), static_cast<UINT32>(VERTICES));
        EXPECT_EQ(WordAt(bytes, 2), static_cast<UINT32>(MAPS));
        EXPECT_EQ(WordAt(bytes, 3), static_cast<UINT32>(POLYGONS));
        EXPECT_EQ(WordAt(bytes, 6), static_cast<UINT32>(c.spec.iMaterial));
        EXPECT_EQ(WordAt(bytes, bytes.size() / 4 - 1), OCT_MESH_TERMINATOR);
        if (c.fSunlight)
        {
            // The sunlight floats are the last array before the terminator, so the first of them
            // lies 4 + 16 bytes from the end. The value 0.5 belongs to light 0; light 1 would give
            // 1.5.
            EXPECT_EQ(GetLEFloat(&bytes[bytes.size() - 4 - 4 * VERTICES]), 0.5f);
        }
        // Every array was freed once written; the kind word stays in memory.
        EXPECT_EQ(record.m_psrVertLoc, nullptr);
        EXPECT_EQ(record.m_plVertMats, nullptr);
        EXPECT_EQ(record.m_ppflSunLights, nullptr);
        EXPECT_EQ(record.iKind, c.spec.iKind | (c.spec.sSunlights << 8));
    }
}

TEST_F(OctMeshModelTest, WrittenRecordReadsBackIntoAMeshModel)
{
    struct Case
    {
        const char* zName;
        RecordSpec spec;
    } cases[] = {
        {"OneMaterial", {OCT_MESH_OPAQUE, 1, 0}},
        {"PerVertexMaterials", {OCT_MESH_OPAQUE, -1, 0}},
        {"SunlitSubtractive", {OCT_MESH_SUBTRACTIVE, 0, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zName);
        OctMeshModel record = MakeRecord(c.spec);
        std::vector<UINT8> bytes = Written(record);
        INT32 iEnd = 0;
        OctMeshReadResult result = ReadBack(bytes, &iEnd);
        srMeshModel* pModel = result.pModel;
        ASSERT_NE(pModel, nullptr);
        // The reader must stop right behind the terminator, because the next record in a level
        // file would start there.
        EXPECT_EQ(iEnd, static_cast<INT32>(bytes.size()));
        EXPECT_EQ(pModel->getVertexCount(), VERTICES);
        EXPECT_EQ(pModel->getPolygonCount(), POLYGONS);
        EXPECT_EQ(pModel->getMapCount(), MAPS);
        EXPECT_EQ(pModel->getVertexLoc()[3].y, 6.0f);
        EXPECT_EQ(pModel->getMaps()[2].v, 0.5f);
        EXPECT_EQ(pModel->getPolyVertex()[1].v[1], 3);
        EXPECT_EQ(pModel->getPolyUVIndex()[1].uv[0], 2);
        EXPECT_EQ(pModel->getPolyEqtns()[1].d, 2.0f);
        EXPECT_EQ(pModel->getVertexNormals()[2].y, 1.0f);
        EXPECT_FLOAT_EQ(pModel->getVertexColors(0)[3].x, 0.3f);
        EXPECT_EQ(pModel->getPolyTexture(0), m_textures[1]);
        EXPECT_EQ(pModel->getPolyTexture(1), m_textures[0]);
        EXPECT_EQ(pModel->getShadeIndexTable()[3], 3);
        EXPECT_EQ(result.iNext, 5);
        EXPECT_EQ(result.iKind, c.spec.iKind);
        // The intensities have one entry per vertex even without sunlight, and are then zero. With
        // one light, vertex 1 has 0.5 + 0.125 = 0.625.
        ASSERT_EQ(result.intensities.size(), static_cast<size_t>(VERTICES));
        EXPECT_EQ(result.intensities[1], c.spec.sSunlights ? 0.625f : 0.0f);
        if (c.spec.iMaterial < 0)
        {
            ASSERT_NE(pModel->getVertexMaterials(), nullptr);
            EXPECT_EQ(pModel->getVertexMaterials()[0], m_materials[0]);
            EXPECT_EQ(pModel->getVertexMaterials()[1], m_materials[1]);
            // Vertex 0 uses material 0, and the expected shader is that material's.
            EXPECT_EQ(result.uiShader, m_shaders[0]);
        }
        else
        {
            EXPECT_EQ(pModel->getMaterial(), m_materials[c.spec.iMaterial]);
            EXPECT_EQ(result.uiShader, m_shaders[c.spec.iMaterial]);
        }
        EXPECT_EQ(result.fAlpha, c.spec.iKind != OCT_MESH_OPAQUE);
    }
}

TEST_F(OctMeshModelTest, AlphaShaderDecidesBetweenAlphaDrawingAndRefusal)
{
    struct Case
    {
        const char* zName;
        INT32 iKind;
        UINT32 uiShader;
        bool fRefused;
        bool fAlpha;
    } cases[] = {
        {"OpaqueWithAlphaShaderIsRefused", OCT_MESH_OPAQUE, OCT_MESH_ALPHA_SHADER_BIT, true, false},
        {"OpaqueWithExcludedAlphaShader", OCT_MESH_OPAQUE,
         OCT_MESH_ALPHA_SHADER_BIT | OCT_MESH_ALPHA_EXCLUDE_BIT, false, false},
        {"AdditiveWithAlphaShader", OCT_MESH_ADDITIVE, OCT_MESH_ALPHA_SHADER_BIT, false, true},
        {"UntexturedWithPlainShader", OCT_MESH_UNTEXTURED, 0, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zName);
        // The records below use material 1, so this is the shader word the reader will look at.
        m_shaders[1] = c.uiShader;
        OctMeshModel record = MakeRecord({c.iKind, 1, 0});
        std::vector<UINT8> bytes = Written(record);
        if (c.fRefused)
        {
            EXPECT_EQ(ReadFailure(bytes), "OctMeshModel::Read -- Wrong shader type.\n");
            continue;
        }
        OctMeshReadResult result = ReadBack(bytes);
        EXPECT_EQ(result.fAlpha, c.fAlpha);
        // The see-through cull flag of the model has to agree with the alpha flag in the result.
        EXPECT_EQ((result.pModel->getCullFlags() & SR_CULL_SEE_THROUGH) != 0, c.fAlpha);
    }
}

TEST_F(OctMeshModelTest, DamagedRecordsEndTheGameWithTheirMessage)
{
    OctMeshModel record = MakeRecord({});
    std::vector<UINT8> good = Written(record);
    // Copies the good bytes and replaces one word, so each case has a single defect.
    auto withWord = [&](size_t word, UINT32 value)
    {
        std::vector<UINT8> bytes = good;
        PutLE32(&bytes[word * 4], value);
        return bytes;
    };
    std::vector<UINT8> extra = good;
    // One more word ahead of the terminator: the reader finds 0 where the terminator should be.
    extra.insert(extra.end() - 4, {0, 0, 0, 0});
    std::vector<UINT8> missing = good;
    // Drops the last array word. The reader then takes the terminator as array data and meets the
    // appended zero in its place; the file size stays the same, so the counts still fit.
    missing.erase(missing.end() - 8, missing.end() - 4);
    missing.insert(missing.end(), {0, 0, 0, 0}); // what follows in the file
    // Word offsets of the first polygon vertex index and texture number.
    size_t polyUV = 7 + VERTICES * 3 + MAPS * 2;
    // With 25 words before the UV indices, the vertex indices start at word 31 and the textures at
    // word 37. This holds for a record without vertex materials, which would push everything back
    // by 4.
    size_t polyVertex = polyUV + POLYGONS * 3;
    size_t polyTexture = polyVertex + POLYGONS * 3;
    struct Case
    {
        const char* zName;
        std::vector<UINT8> bytes;
        const char* zMessage;
    } cases[] = {
        {"OneEntryTooMany", extra, "Mesh Model in .pvl file is wrong length."},
        {"OneEntryMissing", missing, "Mesh Model in .pvl file is wrong length."},
        {"CutInTheHeader", std::vector<UINT8>(good.begin(), good.begin() + 10),
         "OctMeshModel::Read -- Could not read Integer fields.\n"},
        {"HugeVertexCount", withWord(1, 0x7FFFFFFF),
         "OctMeshModel::Read -- Counts in mesh record do not fit the file.\n"},
        {"NegativePolygonCount", withWord(3, 0xFFFFFFFF),
         "OctMeshModel::Read -- Counts in mesh record do not fit the file.\n"},
        {"MaterialPastTheList", withWord(6, 2),
         "OctMeshModel::Read -- Material number out of range.\n"},
        {"PreviousNotReadYet", withWord(4, 0),
         "OctMeshModel::Read -- Previous model out of range.\n"},
        {"UVIndexPastTheMap", withWord(polyUV, MAPS),
         "OctMeshModel::Read -- UV index out of range.\n"},
        {"VertexIndexPastTheVertices", withWord(polyVertex + 4, VERTICES),
         "OctMeshModel::Read -- Vertex index out of range.\n"},
        {"NegativeTexture", withWord(polyTexture, 0xFFFFFFFF),
         "OctMeshModel::Read -- Could not read m_plPolyTextures.\n"},
    };
    for (const Case& c : cases)
    {
        // The out-of-range cases use the first bad value: material 2 of 2, UV index 3 of 3, vertex
        // 4 of 4, and previous model 0 when none has been read.
        SCOPED_TRACE(c.zName);
        EXPECT_EQ(ReadFailure(c.bytes), c.zMessage);
    }
}

TEST_F(OctMeshModelTest, PreviousIndexNamesAModelReadBefore)
{
    OctMeshModel record = MakeRecord({OCT_MESH_OPAQUE, 1, 0, 1});
    std::vector<UINT8> bytes = Written(record);
    // With two models read, 1 is the highest previous index allowed.
    EXPECT_EQ(ReadBack(bytes, nullptr, 2).iPrevious, 1);
}

TEST_F(OctMeshModelTest, NegativeVertexMaterialIsRefusedOnBothSides)
{
    fixtures::AssertionsThrow assertions;
    OctMeshModel record = MakeRecord({OCT_MESH_OPAQUE, -1, 0});
    record.m_plVertMats[2] = -1;
    EXPECT_THROW(Written(record), fixtures::AssertionFailure);
    // Write threw before finishing, so the test frees what the record still holds.
    OctMeshModel::FreeArrays(&record);

    OctMeshModel good = MakeRecord({OCT_MESH_OPAQUE, -1, 0});
    std::vector<UINT8> bytes = Written(good);
    // The vertex materials follow the header, vertices and maps, so the first one is word 25, at
    // byte 100.
    PutLE32(&bytes[(7 + VERTICES * 3 + MAPS * 2) * 4], 0xFFFFFFFF);
    EXPECT_THROW(ReadBack(bytes), fixtures::AssertionFailure);
}

TEST_F(OctMeshModelTest, SunlightCountTheReaderCannotSeeIsRefused)
{
    fixtures::AssertionsThrow assertions;
    OctMeshModel record = MakeRecord({});
    record.sSunlightCount = OCT_MESH_MAX_SUNLIGHTS + 1;
    EXPECT_THROW(Written(record), fixtures::AssertionFailure);
    // The count is put back to match the record, which has no sunlight arrays to walk through.
    record.sSunlightCount = 0;
    OctMeshModel::FreeArrays(&record);
}

TEST_F(OctMeshModelTest, FreeingAClearedRecordDoesNothing)
{
    OctMeshModel record = MakeRecord({OCT_MESH_OPAQUE, -1, 3});
    OctMeshModel::FreeArrays(&record);
    EXPECT_EQ(record.m_psrVertLoc, nullptr);
    EXPECT_EQ(record.m_ppflSunLights, nullptr);
    // After Clear the pointers are null and the counts zero, and freeing must accept that.
    OctMeshModel::Clear(&record);
    OctMeshModel::FreeArrays(&record);
    EXPECT_EQ(record.iVertexCount, 0);
}
} // namespace
