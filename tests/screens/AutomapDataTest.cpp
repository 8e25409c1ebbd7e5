// Explored areas: cell keys, the cell section of a processed level, marking
// the party's cell, map notes and the "AUTO" chunk of saved games.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/Fixtures.h"
#include "platform/FileManager.h"
#include "screens/AutomapData.h"

namespace
{
// Drives the automap's explored cells and notes through small binary files that each test writes
// into a temporary directory. LoadCells builds a cell section and has it read back, which starts
// the level with no bit set. Tests then mark cells or add notes, and Saved and Load carry that
// state out to a chunk and back in. StoredBits and AddNote build chunks by hand, so that a test
// can damage one chosen field. The automap state is global and not held by the fixture, so it is
// freed before and after each test.
class AutomapTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        SetGameDirectory(m_dir.Path().c_str());
        FreeAutomapData();
    }
    // Runs before m_dir is destroyed, so the game directory stops pointing at the temporary path
    // while that path still exists.
    void TearDown() override
    {
        FreeAutomapData();
        SetGameDirectory(nullptr);
    }

    // Hands back an open read handle that the caller must close.
    FileHandle Open(const std::string& name, const std::vector<UINT8>& bytes)
    {
        m_dir.WriteFile(name, bytes);
        return FileOpen(name.c_str(), FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    }
    // Reads a cell section with these keys and the cell size.
    bool LoadCells(const std::vector<UINT32>& keys, float flSize = 2000.0f)
    {
        fixtures::ByteWriter w;
        // The section is the cell size as a float, a 32-bit count, then that many 32-bit keys.
        w.F32(flSize).U32(static_cast<UINT32>(keys.size()));
        for (UINT32 key : keys)
            w.U32(key);
        FileHandle h = Open("cells.bin", w.Data());
        const bool fRead = ReadAutomapCells(h) != 0;
        FileClose(h);
        return fRead;
    }
    std::vector<UINT8> Saved()
    {
        FileHandle h = FileOpen("auto.bin", FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
        EXPECT_EQ(SaveAutomapData(h), 1);
        // Closed before the file is read back, so that the bytes returned are the complete chunk.
        FileClose(h);
        return m_dir.ReadFile("auto.bin");
    }
    bool Load(const std::vector<UINT8>& bytes)
    {
        FileHandle h = Open("load.bin", bytes);
        const bool fLoaded = LoadAutomapData(h) != 0;
        FileClose(h);
        return fLoaded;
    }
    // The explored bits as the saved-game writer stores them, for a chunk
    // built by hand.
    std::vector<UINT8> StoredBits(UINT32 uiBits, std::vector<UINT32> set)
    {
        BitArray bits(uiBits);
        for (UINT32 b : set)
            bits.TestAndSet(b);
        std::vector<UINT8> out;
        EXPECT_TRUE(bits.SaveToBytes(out));
        return out;
    }

    fixtures::TempDir m_dir;
};

// Writes exactly uiUnits 16-bit units whatever the length of the text, padding with zeros. A count
// one above the text length therefore stores a terminating zero: "kept" with 5 units is four
// letters and a zero.
void AddNote(fixtures::ByteWriter& w, float x, float z, INT32 layer, const std::u16string& text,
             UINT32 uiUnits)
{
    w.F32(x).F32(z).I32(layer).U32(uiUnits);
    for (UINT32 i = 0; i < uiUnits; ++i)
        w.U16(i < text.size() ? text[i] : 0);
}

struct KeyCase
{
    Vector3 point;
    float flSize;
    UINT32 uiKey;
};

TEST_F(AutomapTest, KeysPackTruncatedCellIndexesWithXUnmaskedAndZAndYCut)
{
    // Each key is the x index shifted by 21, the z index by 10, and the y index in the low bits.
    // The third case divides 2000, 4000 and 6000 by 2000 to get x 1, y 2 and z 3.
    const KeyCase cases[] = {
        {{0.0f, 0.0f, 0.0f}, 2000.0f, 0},
        {{1999.9f, 1999.9f, 1999.9f}, 2000.0f, 0},
        {{2000.0f, 4000.0f, 6000.0f}, 2000.0f, (1u << 21) | (3u << 10) | 2u},
        {{4000.0f, 4000.0f, 4000.0f}, 4000.0f, (1u << 21) | (1u << 10) | 1u},
        // z index 2049 keeps its low 11 bits, y index 1025 its low 10.
        {{0.0f, 1025.0f, 2049.0f}, 1.0f, (1u << 10) | 1u},
        // The x index shifts out of the top: 2049 << 21 keeps index 1.
        {{2049.0f, 0.0f, 0.0f}, 1.0f, 1u << 21},
        // Toward zero: -0.5 cells is cell 0.
        {{-1000.0f, 0.0f, 0.0f}, 2000.0f, 0},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(AutomapCellKeyForSize(c.point, c.flSize), c.uiKey)
            << c.point.x << " " << c.point.y << " " << c.point.z;
}

TEST_F(AutomapTest, TheWideLevelsAre24And27To34)
{
    // Starts at -1 and runs past 34 so that ids on both sides of each wide range are checked.
    for (INT32 id = -1; id < 47; ++id)
        EXPECT_EQ(IsWideAutomapLevelId(id), id == 24 || (id >= 27 && id <= 34)) << id;
}

TEST_F(AutomapTest, CellsAreFoundByKeyAndTheFirstCellCountsLikeAnyOther)
{
    ASSERT_TRUE(LoadCells({0, 5, (1u << 21)}, 2500.0f));
    EXPECT_EQ(GetAutomapCellSize(), 2500.0f);
    EXPECT_EQ(GetAutomapCellCount(), 3u);
    // The found index counts from 1 because 0 means no such cell, while explored bits count from
    // 0. Key 1 << 21 is found as 3 and owns bit 2.
    EXPECT_EQ(AutomapCellIndexFind(0), 1);
    EXPECT_EQ(AutomapCellIndexFind(1u << 21), 3);
    EXPECT_EQ(AutomapCellIndexFind(7), 0);

    // Points are measured from this origin: x 2500 lies 2600 from it, which at size 2500 is x
    // index 1, the third key.
    SetAutomapGridOrigin({-100.0f, -100.0f, -100.0f});
    EXPECT_EQ(AutomapSetExplored({0.0f, 0.0f, 0.0f}), 1);
    EXPECT_TRUE(GetAutomapExploredBits()->Test(0));
    EXPECT_EQ(AutomapSetExplored({10.0f, 10.0f, 10.0f}), 0) << "already explored";
    EXPECT_EQ(AutomapSetExplored({2500.0f, 0.0f, 0.0f}), 1);
    EXPECT_TRUE(GetAutomapExploredBits()->Test(2));
}

TEST_F(AutomapTest, APointWithoutACellMarksTheCellAboveItOrNothing)
{
    // Cell (0, y 1, 0) exists; (0, y 0, 0) does not.
    ASSERT_TRUE(LoadCells({1}));
    EXPECT_EQ(AutomapSetExplored({100.0f, 500.0f, 100.0f}), 1);
    EXPECT_TRUE(GetAutomapExploredBits()->Test(0));
    // Two cells below the only cell: nothing.
    ASSERT_TRUE(LoadCells({2}));
    EXPECT_EQ(AutomapSetExplored({100.0f, 500.0f, 100.0f}), 0);
    EXPECT_EQ(GetAutomapExploredBits()->NumSet(), 0u);
}

TEST_F(AutomapTest, ALevelWithoutCellsNeverMarksAnything)
{
    EXPECT_TRUE(LoadCells({}));
    // An empty section still reports one cell, yet no point may match it.
    EXPECT_EQ(GetAutomapCellCount(), 1u);
    for (float y : {0.0f, 2000.0f, -2000.0f})
        EXPECT_EQ(AutomapSetExplored({0.0f, y, 0.0f}), 0);
    CreateAutomapNote(std::vector<float>{1.0f, 2.0f}.data(), 0, u"kept out");
    const std::vector<UINT8> chunk = Saved();
    EXPECT_FALSE(Load(chunk)) << "a one-bit array is refused";
}

TEST_F(AutomapTest, DamagedCellSectionsAreRefusedWithoutAllocatingTheirCount)
{
    fixtures::ByteWriter huge;
    // Claims 0x40000000 keys, 4 GiB of data, with only two present.
    huge.F32(2000.0f).U32(0x40000000).U32(1).U32(2);
    FileHandle h = Open("huge.bin", huge.Data());
    EXPECT_EQ(ReadAutomapCells(h), 0);
    FileClose(h);
    EXPECT_EQ(AutomapSetExplored({0.0f, 0.0f, 0.0f}), 0);

    fixtures::ByteWriter cut;
    // Ends after two of the count's four bytes.
    cut.F32(2000.0f).U16(3);
    h = Open("cut.bin", cut.Data());
    EXPECT_EQ(ReadAutomapCells(h), 0);
    FileClose(h);
}

TEST_F(AutomapTest, OnlyAMoveOfMoreThan500UnitsTestsACellAndItTests1000Lower)
{
    // Only cell y 1 (2000 to 4000) exists; a camera at 4500 finds it only
    // through the 1000 drop (its own cell and the one above are absent).
    ASSERT_TRUE(LoadCells({1}));
    EXPECT_FALSE(AutomapMarkPartyPosition({300.0f, 0.0f, 300.0f})) << "424 from the start";
    // 4500 is y index 2, with 3 above it, and neither exists. Lowered by 1000 it is 3500, index 1,
    // which does.
    EXPECT_TRUE(AutomapMarkPartyPosition({0.0f, 4500.0f, 0.0f}));
    EXPECT_TRUE(GetAutomapExploredBits()->Test(0));

    // Reloading the cells clears the explored bits but keeps the last tested position, which the
    // next call is measured from.
    ASSERT_TRUE(LoadCells({1}));
    EXPECT_FALSE(AutomapMarkPartyPosition({0.0f, 4500.0f, 400.0f})) << "within 500 of the last";
    EXPECT_EQ(GetAutomapExploredBits()->NumSet(), 0u);
    // The refused move did not become the new reference: this point is 600 from the last tested
    // one, but only 200 from the refused one.
    EXPECT_TRUE(AutomapMarkPartyPosition({0.0f, 4500.0f, 600.0f}));
}

TEST_F(AutomapTest, NotesNeedATextShorterThan40AndAtMost200Exist)
{
    const float point[2] = {1.0f, 2.0f};
    EXPECT_EQ(CreateAutomapNote(point, 0, nullptr), nullptr);
    EXPECT_EQ(CreateAutomapNote(point, 0, std::u16string(40, u'a').c_str()), nullptr);
    ASSERT_NE(CreateAutomapNote(point, 0, std::u16string(39, u'a').c_str()), nullptr);
    // Note i gets layer i, so the layer tells later which note sits in which slot.
    for (int i = 1; i < 200; ++i)
        ASSERT_NE(CreateAutomapNote(point, i, u"n"), nullptr);
    EXPECT_EQ(CreateAutomapNote(point, 0, u"one too many"), nullptr);
    AutomapNote* pSecond = GetAutomapNotes()[1].get();
    EXPECT_TRUE(RemoveAutomapNote(pSecond));
    // The pointer is no longer in the list, so removal has to compare it with the entries and not
    // read through it.
    EXPECT_FALSE(RemoveAutomapNote(pSecond));
    EXPECT_EQ(GetAutomapNotes().size(), 199u);
    // Layer 2 moved down into slot 1, so removal keeps the order; swapping in the last note would
    // give 199.
    EXPECT_EQ(GetAutomapNotes()[1]->iLayer, 2);
}

TEST_F(AutomapTest, TheAutoChunkKeepsExploredCellsAndNotes)
{
    for (UINT32 uiNotes : {0u, 1u, 200u})
    {
        // Notes of the previous round would otherwise count towards the limit of 200 and make the
        // last round fail.
        RemoveAllAutomapNotes();
        ASSERT_TRUE(LoadCells({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
        GetAutomapExploredBits()->TestAndSet(0);
        GetAutomapExploredBits()->TestAndSet(9);
        for (UINT32 i = 0; i < uiNotes; ++i)
        {
            // Multiples of 1.5 and -2.25 are exact in a float, so the checks after loading can
            // compare for equality.
            const float point[2] = {static_cast<float>(i) * 1.5f, -2.25f};
            const std::u16string text = i == 0 ? std::u16string(39, u'\u00e9') : u"note";
            ASSERT_NE(CreateAutomapNote(point, static_cast<INT32>(i % 3), text.c_str()), nullptr);
        }
        const std::vector<UINT8> chunk = Saved();

        // Clears the explored bits so that those found later can only come from the chunk. The
        // notes stay in place, and the exact count below shows that loading replaces them and does
        // not append.
        ASSERT_TRUE(LoadCells({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
        ASSERT_TRUE(Load(chunk)) << uiNotes;
        EXPECT_EQ(GetAutomapExploredBits()->NumSet(), 2u);
        EXPECT_TRUE(GetAutomapExploredBits()->Test(9));
        ASSERT_EQ(GetAutomapNotes().size(), uiNotes);
        if (uiNotes > 0)
        {
            EXPECT_EQ(std::u16string(GetAutomapNotes()[0]->wzText), std::u16string(39, u'\u00e9'));
            EXPECT_EQ(GetAutomapNotes().back()->x, static_cast<float>(uiNotes - 1) * 1.5f);
            EXPECT_EQ(GetAutomapNotes().back()->z, -2.25f);
            EXPECT_EQ(GetAutomapNotes().back()->iLayer, static_cast<INT32>((uiNotes - 1) % 3));
        }
        EXPECT_TRUE(AutomapRelightPending());
    }
}

TEST_F(AutomapTest, ABitCountOfAnotherLevelLeavesTheLevelUnexploredButKeepsTheNotes)
{
    fixtures::ByteWriter w;
    // The two calls build separate but equal arrays, so the size of one fits the data of the
    // other, and both live until the statement ends.
    w.Bytes(StoredBits(7, {1, 2}).data(), StoredBits(7, {1, 2}).size());
    w.U32(AUTOMAP_CHUNK_MARKER).U32(1);
    AddNote(w, 5.0f, 6.0f, 1, u"kept", 5);
    w.U32(AUTOMAP_CHUNK_MARKER);
    ASSERT_TRUE(LoadCells({0, 1, 2, 3}));
    // Set beforehand to show that a mismatched chunk, 7 bits for 4 cells, also clears what was
    // explored before loading.
    GetAutomapExploredBits()->TestAndSet(3);
    EXPECT_TRUE(Load(w.Data()));
    EXPECT_EQ(GetAutomapExploredBits()->NumBits(), 4u);
    EXPECT_EQ(GetAutomapExploredBits()->NumSet(), 0u);
    for (UINT32 b = 0; b < 4; ++b)
        EXPECT_FALSE(GetAutomapExploredBits()->Test(b));
    ASSERT_EQ(GetAutomapNotes().size(), 1u);
    EXPECT_EQ(std::u16string(GetAutomapNotes()[0]->wzText), u"kept");
}

TEST_F(AutomapTest, DamagedChunksFailCleanly)
{
    struct DamageCase
    {
        const char* zWhat;
        UINT32 uiMarker;
        // Unit count of the second of three notes; the first and third are always well formed.
        UINT32 uiNoteUnits;
        bool fCut;
        bool fLoads;
        // Notes left after loading, even a failed one: those read before the damage stay. A
        // dropped note still has its text skipped, so the third is read and 2 remain.
        size_t uiNotesKept;
    };
    const DamageCase cases[] = {
        {"bad first marker", 0xF00DF00E, 3, false, false, 0},
        {"note length beyond the file", AUTOMAP_CHUNK_MARKER, 0xFFFFFFFF, false, false, 1},
        {"over-long note dropped", AUTOMAP_CHUNK_MARKER, 41, false, true, 2},
        {"empty note dropped", AUTOMAP_CHUNK_MARKER, 0, false, true, 2},
        {"chunk cut inside a note", AUTOMAP_CHUNK_MARKER, 3, true, false, 1},
    };
    for (const DamageCase& c : cases)
    {
        ASSERT_TRUE(LoadCells({0, 1, 2}));
        fixtures::ByteWriter w;
        const std::vector<UINT8> bits = StoredBits(3, {2});
        w.Bytes(bits.data(), bits.size()).U32(c.uiMarker).U32(3);
        AddNote(w, 1.0f, 1.0f, 0, u"first", 6);
        // Only the header is written, since AddNote would write as many units as the count claims.
        if (c.uiNoteUnits == 0xFFFFFFFF)
            w.F32(0.0f).F32(0.0f).I32(0).U32(c.uiNoteUnits);
        else
            AddNote(w, 2.0f, 2.0f, 0, std::u16string(c.uiNoteUnits, u'x'), c.uiNoteUnits);
        AddNote(w, 3.0f, 3.0f, 0, u"third", 6);
        w.U32(AUTOMAP_CHUNK_MARKER);
        std::vector<UINT8> bytes = w.Data();
        if (c.fCut)
            bytes.resize(bits.size() + 8 + 16 + 12 + 16 + 2);
        EXPECT_EQ(Load(bytes), c.fLoads) << c.zWhat;
        EXPECT_EQ(GetAutomapNotes().size(), c.uiNotesKept) << c.zWhat;
        // The bits come before the first marker, so they are already in place when a later part
        // fails.
        EXPECT_TRUE(GetAutomapExploredBits()->Test(2)) << c.zWhat << ": the bits read stay";
    }
}
} // namespace
