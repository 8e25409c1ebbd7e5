/*
 * Tests the writer of processed levels by reading small editor levels, attaching hand-made
 * sub-mesh models and examining the bytes that come out. Two independent checks are used: a walker
 * that steps through the output by its counts and record sizes, and an expected byte image
 * assembled from the editor sections. The walker finds layout mistakes and the start of the tail,
 * while the image also catches wrong values. Other tests build the level record directly, to reach
 * output that stops early, broken preconditions and header counts set by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/LevelFileTestSupport.h"
#include "platform/LittleEndian.h"

namespace
{
using compilertest::LevelFileTest;
using fixtures::ByteWriter;
using fixtures::EditorLevel;

// A record size that is off by even a few bytes leaves the cursor on other data at the next check
// for this value, so the walk names the section where the layout first went wrong.
constexpr UINT32 TERMINATOR = 0xFFFFFFFF;

// Walks a processed level by its counts and the sizes of the records a
// simple level holds (no props, bitmap objects or triggers), checking that
// a terminator follows every section.
class ProcessedLevelWalker
{
  public:
    // Only a reference is kept, so the vector must outlive the walker. Walk() starts from the
    // current cursor and never rewinds it, so use one walker per walk and read the accessors only
    // afterwards.
    explicit ProcessedLevelWalker(const std::vector<UINT8>& bytes) : m_bytes(bytes) {}

    // Empty when the walk reached the tail; else what went wrong.
    std::string Walk()
    {
        m_uiSubMeshes = U32();
        U32(); // instance count
        INT16 sTextures = S16();
        if (sTextures > 0)
        {
            // The first byte of the first record decides the size for the whole list, whatever the
            // later records hold: a list starting with 4 and then 3 takes 2 * 298 = 596 bytes.
            size_t size = m_bytes[m_at] >= 4 ? 298 : 282;
            Skip(size * sTextures);
        }
        Terminator("textures");
        // The error test ends the loop at the first failure; otherwise a garbage count could keep
        // it spinning for billions of rounds.
        for (UINT32 i = 0; i < m_uiSubMeshes && m_error.empty(); ++i)
            SkipSubMesh();
        Terminator("sub-meshes");
        INT16 sLights = S16();
        for (INT16 i = 0; i < sLights; ++i)
            SkipLight();
        Terminator("lights");
        UINT32 uiMonsters = U32();
        for (UINT32 i = 0; i < uiMonsters && m_error.empty(); ++i)
        {
            Skip(21);
            UINT8 ubKind = U8();
            Skip(8);
            // A path key takes 28 bytes, or 40 when the kind is 2, the extra 12 being three floats
            // of scale. Three keys of kind 0 therefore skip 84 bytes.
            Skip(U32() * (ubKind == 2 ? 40 : 28));
        }
        Terminator("monsters");
        Skip(U32() * 68);
        Terminator("items");
        // This section is a single number with no records behind it, so nonzero values such as 5
        // need no further skipping.
        U32();
        Terminator("missiles");
        Empty("props");
        Terminator("props");
        Empty("bitmaps");
        Terminator("bitmaps");
        UINT32 uiCameras = U32();
        for (UINT32 i = 0; i < uiCameras && m_error.empty(); ++i)
        {
            Skip(8);
            UINT8 ubRate = U8();
            // The optional four bytes exist only when the byte just read is nonzero, and the
            // camera's path follows them directly.
            Skip(20 + (ubRate ? 4 : 0));
            SkipPath();
        }
        Terminator("cameras");
        if (U32() != 0)
            SkipFog();
        Terminator("fog");
        Empty("triggers");
        Terminator("triggers");
        U32();
        UINT32 uiPlanes = U32();
        // The single extra byte belongs to the list, not to each plane, and is absent when there
        // are no planes: two planes take 1 + 160 bytes.
        if (uiPlanes)
            Skip(1 + 80 * uiPlanes);
        Terminator("clipping planes");
        Skip(12);
        UINT32 uiSystems = U32();
        for (UINT32 i = 0; i < uiSystems && m_error.empty(); ++i)
        {
            UINT8 v = U8();
            // Each later version adds to what the earlier ones had, so the terms accumulate:
            // version 1 skips 534 bytes after its version byte and version 4 skips 534 + 2 + 5 + 8
            // = 549.
            Skip(534 + (v >= 2 ? 2 : 0) + (v >= 3 ? 5 : 0) + (v >= 4 ? 8 : 0));
        }
        Terminator("particles");
        Skip(U32() * 157);
        Terminator("named positions");
        m_fCellSize = GetLEFloat(Take(4));
        Skip(U32() * 4);
        Terminator("automap nodes");
        // No terminator follows this value. Whatever comes after it is the tail, which has no
        // count of its own and simply runs to the end of the file.
        m_uiTrailing = U32();
        m_tail = m_at;
        return m_error;
    }

    size_t Terminators() const { return m_terminators; }
    size_t TailOffset() const { return m_tail; }
    UINT32 Trailing() const { return m_uiTrailing; }
    float CellSize() const { return m_fCellSize; }

  private:
    // Every read goes through here. The first failed read records its offset, and from then on
    // each call returns zeros without moving, so later counts read as zero and the walk winds
    // down. The zero buffer only has to cover the widest value read, four bytes, because Skip()
    // ignores the pointer.
    const UINT8* Take(size_t size)
    {
        static const UINT8 zeros[8] = {};
        if (!m_error.empty() || m_at + size > m_bytes.size())
        {
            if (m_error.empty())
                m_error = "file ends at " + std::to_string(m_at);
            return zeros;
        }
        const UINT8* p = &m_bytes[m_at];
        m_at += size;
        return p;
    }
    void Skip(size_t size) { Take(size); }
    UINT8 U8() { return *Take(1); }
    INT16 S16() { return static_cast<INT16>(GetLE16(Take(2))); }
    UINT32 U32() { return GetLE32(Take(4)); }
    void Terminator(const char* zAfter)
    {
        // The value is read before the error is tested, so the cursor advances in either case. If
        // that read itself runs off the end, Take() has already set the message, which is kept,
        // and nothing is counted.
        if (U32() != TERMINATOR && m_error.empty())
            m_error = std::string("no terminator after ") + zAfter;
        else if (m_error.empty())
            ++m_terminators;
    }
    void Empty(const char* zSection)
    {
        // A nonzero count is an error because the walker has no record size for these sections and
        // would lose its place.
        if (U32() != 0 && m_error.empty())
            m_error = std::string("the walker cannot skip ") + zSection;
    }
    void SkipSubMesh()
    {
        UINT32 uiKind = U32();
        // The declarators are evaluated left to right, so the reads follow file order; reordering
        // them would swap the counts.
        INT32 v = static_cast<INT32>(U32()), maps = static_cast<INT32>(U32());
        INT32 p = static_cast<INT32>(U32());
        Skip(8);
        INT32 material = static_cast<INT32>(U32());
        // The sum is in four-byte units. With v = 3, maps = 3, p = 1, a material of 0 and a kind
        // below 256 it is 9 + 6 + 0 + 7 + 18 + 4 + 0 = 44 units, or 176 bytes. A negative material
        // and a kind with bits above the low eight each add one unit per v.
        Skip(4 * (v * 3 + maps * 2 + (material < 0 ? v : 0) + p * 7 + v * 6 + p * 4 +
                  ((uiKind >> 8) ? v : 0)));
        Terminator("sub-mesh");
        // Each sub-mesh ends with its own terminator, which is checked but taken out of the count
        // again, so the total stays at fifteen however many sub-meshes there are.
        --m_terminators;
    }
    void SkipPath()
    {
        Skip(1);
        UINT8 ubKind = U8();
        Skip(8);
        Skip(U32() * (ubKind == 2 ? 40 : 28));
    }
    // A light below version 2 takes 40 bytes and a later one 60. Flag 0x02 adds 60 more, and
    // within those, bit 0x10 of the first byte announces a path.
    void SkipLight()
    {
        INT16 sVersion = S16();
        Skip(2);
        UINT8 ubFlags = U8();
        Skip(35);
        if (sVersion < 2)
            return;
        Skip(20);
        if (ubFlags & 0x02)
        {
            UINT8 ubAnim = U8();
            Skip(59);
            if (ubAnim & 0x10)
                SkipPath();
        }
    }
    void SkipFog()
    {
        Skip(21);
        UINT8 ubKind = U8();
        Skip(ubKind >= 1 ? 12 : 0);
        Skip(ubKind >= 2 ? 16 : 0);
        // Both ramps have a presence byte even when absent; 768 bytes follow only where it is
        // nonzero.
        for (int ramp = 0; ramp < 2; ++ramp)
        {
            if (U8())
                Skip(768);
        }
    }

    const std::vector<UINT8>& m_bytes;
    size_t m_at = 0;
    std::string m_error;
    size_t m_terminators = 0;
    size_t m_tail = 0;
    UINT32 m_uiSubMeshes = 0;
    UINT32 m_uiTrailing = 0;
    float m_fCellSize = 0;
};

void Append(ByteWriter& out, const std::vector<UINT8>& bytes)
{
    out.Bytes(bytes.data(), bytes.size());
}

void AppendTerminated(ByteWriter& out, const ByteWriter& section)
{
    Append(out, section.Data());
    out.U32(TERMINATOR);
}

// The processed level the writer must make of an editor level whose
// sections need no rewriting, with one triangle as its only sub-mesh.
std::vector<UINT8> ExpectedProcessedLevel(const EditorLevel& level,
                                          std::vector<const ByteWriter*> sections)
{
    // The sections passed in must be in file order, from lights to named positions, since they are
    // copied as they stand. Textures, the model and the automap block are placed around them here.
    ByteWriter out;
    out.U32(1).U32(1);
    AppendTerminated(out, level.textures);
    Append(out, compilertest::OneTriangleModelBytes());
    out.U32(TERMINATOR);
    for (const ByteWriter* pSection : sections)
        AppendTerminated(out, *pSection);
    out.F32(2000.0f).U32(0).U32(TERMINATOR);
    out.U32(level.uiTrailingValue);
    Append(out, level.tail);
    return out.Data();
}

class PvlWriteTest : public LevelFileTest
{
  protected:
    // Reads the editor level, gives it the one sub-mesh and writes it.
    std::vector<UINT8> Compile(const EditorLevel& level, bool* pfResult = nullptr)
    {
        // An ASSERT macro cannot be used in a function that returns a value, so a failed read is
        // reported and then left by hand. The model pushed below has to agree with the header's
        // sub-mesh count, or the writer asserts.
        auto pLevel = Read(level.Bytes());
        EXPECT_NE(pLevel, nullptr);
        if (!pLevel)
            return {};
        pLevel->subMeshModels.push_back(compilertest::OneTriangleModel());
        return Write(std::move(pLevel), pfResult);
    }
};

TEST_F(PvlWriteTest, EmptyLevelStillWritesEveryCountAndAllFifteenTerminators)
{
    EditorLevel level = EditorLevel::Smallest();
    bool fResult = false;
    std::vector<UINT8> pvl = Compile(level, &fResult);
    EXPECT_TRUE(fResult);
    ProcessedLevelWalker walker(pvl);
    EXPECT_EQ(walker.Walk(), "");
    EXPECT_EQ(walker.Terminators(), 15u);
    EXPECT_EQ(walker.Trailing(), level.uiTrailingValue);
    EXPECT_EQ(walker.CellSize(), 2000.0f);
    EXPECT_EQ(walker.TailOffset(), pvl.size());
    EXPECT_EQ(pvl, ExpectedProcessedLevel(level, level.SharedSections()));
}

TEST_F(PvlWriteTest, SectionsWithRecordsWalkToTheirTerminators)
{
    EditorLevel level = EditorLevel::Smallest();
    // Assigning a fresh writer drops the default section together with its count, so each count
    // written below must equal the number of records appended after it.
    level.lights = ByteWriter();
    level.lights.U16(3);
    fixtures::WriteLight(level.lights, 1);
    fixtures::WriteLight(level.lights, 2, "SUN");
    fixtures::WriteLight(level.lights, 2, "TORCH", true, true);
    level.monsters = ByteWriter();
    level.monsters.U32(2);
    fixtures::WriteMonster(level.monsters, "17:01", 0, 3);
    fixtures::WriteMonster(level.monsters, "9", 2, 2);
    level.items = ByteWriter();
    level.items.U32(2);
    fixtures::WriteItem(level.items, "12");
    fixtures::WriteItem(level.items, "Rope", 1);
    level.missiles = ByteWriter();
    level.missiles.U32(5);
    level.cameras = ByteWriter();
    level.cameras.U32(2);
    fixtures::WriteCamera(level.cameras, "A", true, 2);
    fixtures::WriteCamera(level.cameras, "B", false, 1);
    level.fog = ByteWriter();
    level.fog.U32(1);
    fixtures::WriteFog(level.fog, 1, true);
    level.particles = ByteWriter();
    level.particles.F32(1).F32(1).F32(1).U32(2);
    fixtures::WriteParticleSystem(level.particles, 1, "A");
    fixtures::WriteParticleSystem(level.particles, 4, "B");
    level.namedPositions = ByteWriter();
    level.namedPositions.U32(2);
    fixtures::WriteNamedPosition(level.namedPositions, "A");
    fixtures::WriteNamedPosition(level.namedPositions, "B");
    level.tail = std::vector<UINT8>(10, 0xAB);
    std::vector<UINT8> pvl = Compile(level);
    ProcessedLevelWalker walker(pvl);
    EXPECT_EQ(walker.Walk(), "");
    EXPECT_EQ(walker.Terminators(), 15u);
    EXPECT_EQ(walker.TailOffset(), pvl.size() - 10);
}

TEST_F(PvlWriteTest, TailIsCopiedUnchangedInBlocks)
{
    // The sizes lie just below, at and just above 1024, with 2500 needing more than two such
    // blocks and 0 leaving nothing after the trailing value.
    for (size_t size : {size_t{0}, size_t{10}, size_t{1023}, size_t{1024}, size_t{1025}, size_t{2500}})
    {
        SCOPED_TRACE(size);
        EditorLevel level = EditorLevel::Smallest();
        level.tail.resize(size);
        for (size_t i = 0; i < size; ++i)
            level.tail[i] = static_cast<UINT8>(i * 31 + 7);
        std::vector<UINT8> pvl = Compile(level);
        ProcessedLevelWalker walker(pvl);
        // The tail offset means something only after a clean walk, so a failure stops the test
        // before the comparison.
        ASSERT_EQ(walker.Walk(), "");
        EXPECT_EQ(std::vector<UINT8>(pvl.begin() + walker.TailOffset(), pvl.end()), level.tail);
    }
}

TEST_F(PvlWriteTest, EveryRecordKindIsWrittenAsItWasRead)
{
    EditorLevel level = compilertest::RichLevel();
    level.tail = {1, 2, 3};
    // What the reader and the writer change: the animated light is dynamic,
    // the scaled monster path gains its unit scale and no item announces a
    // trigger.
    ByteWriter lights = level.lights;
    // Offset 104 is the two-byte count, a 40-byte light, a 60-byte light and two bytes into the
    // third. The edit is made on a copy, leaving the level handed to Compile() as it was.
    lights.Data()[2 + 40 + 60 + 2] = 1;
    ByteWriter monsters;
    monsters.U32(2);
    fixtures::WriteMonster(monsters, "17:0100", 0, 2);
    fixtures::WriteMonster(monsters, "18", 2, 1);
    // The scaled monster is the last record, so its extra 12 bytes can simply be appended to the
    // section.
    monsters.F32(1.0f).F32(1.0f).F32(1.0f);
    ByteWriter items;
    items.U32(2);
    fixtures::WriteItem(items, "12");
    fixtures::WriteItem(items, "Long Sword", 0);
    std::vector<const ByteWriter*> sections = level.SharedSections();
    // The list holds plain pointers, so these local writers must stay alive until the expected
    // bytes are built.
    sections[0] = &lights;
    sections[1] = &monsters;
    sections[2] = &items;
    bool fResult = false;
    std::vector<UINT8> pvl = Compile(level, &fResult);
    EXPECT_TRUE(fResult);
    std::vector<UINT8> expected = ExpectedProcessedLevel(level, sections);
    // Equal sizes make the indexing below valid, and the loop then reports one offset instead of
    // dumping both vectors.
    ASSERT_EQ(pvl.size(), expected.size());
    for (size_t i = 0; i < pvl.size(); ++i)
    {
        ASSERT_EQ(pvl[i], expected[i]) << "first difference at byte " << i;
    }
}

TEST_F(PvlWriteTest, TextureListIsWrittenAtItsFirstRecordsSize)
{
    struct Case
    {
        std::vector<UINT8> versions;
        size_t recordSize;
    } cases[] = {{{3}, 282}, {{4}, 298}, {{4, 3}, 298}, {{3, 4}, 282}};
    for (const Case& c : cases)
    {
        // Gives each case its own number: {4, 3} traces as 24 and {3, 4} as 23.
        SCOPED_TRACE(c.versions.size() * 10 + c.versions[0]);
        EditorLevel level = EditorLevel::Smallest();
        level.textures = ByteWriter();
        fixtures::WriteTextureList(level.textures, c.versions);
        std::vector<UINT8> pvl = Compile(level);
        // The 10 bytes are two four-byte counts and the two-byte texture count. For {3, 4} the
        // terminator is expected at 10 + 2 * 282 = 574, so a record written at its own version's
        // size would displace it.
        size_t end = 10 + c.recordSize * c.versions.size();
        ASSERT_GT(pvl.size(), end + 4);
        EXPECT_EQ(GetLE16(&pvl[8]), c.versions.size());
        EXPECT_EQ(GetLE32(&pvl[end]), TERMINATOR);
        ProcessedLevelWalker walker(pvl);
        EXPECT_EQ(walker.Walk(), "");
    }
}

// With no texture list the output ends after ten bytes, the two header counts and a zero texture
// count, without even a terminator. The result starts as true so that the check proves Write()
// changed it.
TEST_F(PvlWriteTest, LevelWithoutTexturesWritesOnlyItsCountsAndFails)
{
    auto pLevel = std::make_unique<LevelRecord>();
    pLevel->pMeshes = std::make_unique<LevelMesh>();
    pLevel->uiSubMeshCount = 4;
    pLevel->uiMeshInstanceCount = 2;
    bool fResult = true;
    std::vector<UINT8> pvl = Write(std::move(pLevel), &fResult);
    EXPECT_FALSE(fResult);
    EXPECT_EQ(pvl, (std::vector<UINT8>{4, 0, 0, 0, 2, 0, 0, 0, 0, 0}));
}

TEST_F(PvlWriteTest, MissingRecordsAreBrokenInvariants)
{
    // Must stay in scope for all the Write() calls below, which are expected to surface failed
    // assertions as exceptions.
    fixtures::AssertionsThrow assertions;
    EXPECT_THROW(Write(nullptr), fixtures::AssertionFailure);
    auto pNoMesh = std::make_unique<LevelRecord>();
    EXPECT_THROW(Write(std::move(pNoMesh)), fixtures::AssertionFailure);
    // The header says two sub-meshes but the compiler made one.
    auto pLevel = Read(EditorLevel::Smallest().Bytes());
    ASSERT_NE(pLevel, nullptr);
    pLevel->uiSubMeshCount = 2;
    pLevel->subMeshModels.push_back(compilertest::OneTriangleModel());
    EXPECT_THROW(Write(std::move(pLevel)), fixtures::AssertionFailure);
}

TEST_F(PvlWriteTest, SubMeshHeaderCountsComeFromTheCompiler)
{
    auto pLevel = Read(EditorLevel::Smallest().Bytes());
    ASSERT_NE(pLevel, nullptr);
    pLevel->uiSubMeshCount = 2;
    pLevel->uiMeshInstanceCount = 1;
    pLevel->subMeshModels.push_back(compilertest::OneTriangleModel());
    OctMeshModel second = compilertest::OneTriangleModel();
    second.iPrevious = 0;
    pLevel->subMeshModels.push_back(second);
    // The shifts put 5 in the low ten bits, 4 in the next eleven and 3 from bit 21 upwards, giving
    // 6295557.
    pLevel->automapNodes = {(3u << 21) | (4u << 10) | 5u};
    pLevel->fAutomapCellSize = 4000.0f;
    std::vector<UINT8> pvl = Write(std::move(pLevel));
    EXPECT_EQ(GetLE32(&pvl[0]), 2u);
    EXPECT_EQ(GetLE32(&pvl[4]), 1u);
    ProcessedLevelWalker walker(pvl);
    EXPECT_EQ(walker.Walk(), "");
    EXPECT_EQ(walker.CellSize(), 4000.0f);
    // The automap block: cell size, count, the packed cell, terminator.
    size_t automap = walker.TailOffset() - 4 - 16;
    // Going back from the tail, 4 bytes are the trailing value and 16 the automap block, so the
    // count lies 4 bytes into the block and the node 8.
    EXPECT_EQ(GetLE32(&pvl[automap + 4]), 1u);
    EXPECT_EQ(GetLE32(&pvl[automap + 8]), (3u << 21) | (4u << 10) | 5u);
}
} // namespace
