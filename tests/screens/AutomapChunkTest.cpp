// The "AUTO" chunk inside a level status container: its owner writes and
// reads it through the chunk file, and a damaged chunk never reads into the
// chunk after it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/Fixtures.h"
#include "game/Chunk.h"
#include "game/LoadSaveGame.h"
#include "platform/FileManager.h"
#include "screens/AutomapData.h"

namespace
{
constexpr UINT32 CHUNK_AUTO = MakeChunkID("AUTO");
constexpr UINT32 CHUNK_NEXT = MakeChunkID("NEXT");
constexpr UINT32 NEXT_VALUE = 0x12345678;

class AutomapChunk : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        SetGameDirectory(m_dir.Path().c_str());
        FreeAutomapData();
        ClearSaveChunkOwners();
        RegisterAutomapSaveChunk();
        for (const SaveChunkOwner& owner : SaveChunkOwners(SaveChunkPlace::LevelStatus))
            if (owner.uiChunkID == CHUNK_AUTO)
                m_owner = owner;
        ASSERT_NE(m_owner.pfnWrite, nullptr);
    }
    void TearDown() override
    {
        ClearSaveChunkOwners();
        FreeAutomapData();
        SetGameDirectory(nullptr);
    }
    void LoadCells(UINT32 uiCount)
    {
        fixtures::ByteWriter w;
        w.F32(2000.0f).U32(uiCount);
        for (UINT32 i = 0; i < uiCount; ++i)
            w.U32(i);
        m_dir.WriteFile("cells.bin", w.Data());
        FileHandle h = FileOpen("cells.bin", FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
        ASSERT_EQ(ReadAutomapCells(h), 1);
        FileClose(h);
    }
    // The AUTO chunk (by its owner, or these bytes), then a chunk after it.
    void WriteFile(const std::vector<UINT8>* pBytes)
    {
        CChunkFile file;
        ASSERT_TRUE(file.Create("status.bin"));
        file.BeginChunk(CHUNK_AUTO, 0);
        if (pBytes)
            file.Write(pBytes->data(), static_cast<UINT32>(pBytes->size()));
        else
            ASSERT_TRUE(m_owner.pfnWrite(&file));
        file.EndChunk();
        file.BeginChunk(CHUNK_NEXT, 0);
        fixtures::ByteWriter next;
        next.U32(NEXT_VALUE);
        file.Write(next.Data().data(), 4);
        file.EndChunk();
        ASSERT_TRUE(file.Close());
    }
    // Reads the AUTO chunk through its owner; the value of the chunk after.
    UINT32 ReadFile()
    {
        CChunkFile file;
        EXPECT_TRUE(file.OpenRead("status.bin"));
        EXPECT_TRUE(file.BeginChunk());
        EXPECT_EQ(file.GetChunkID(), CHUNK_AUTO);
        EXPECT_TRUE(m_owner.pfnRead(&file)) << "the level status goes on";
        // As the level status reader does after each child.
        file.SkipChunk();
        file.EndChunk();
        UINT8 bytes[4] = {};
        if (!file.BeginChunk() || file.GetChunkID() != CHUNK_NEXT || !file.Read(bytes, 4))
            return 0;
        file.EndChunk();
        file.Close();
        return UINT32(bytes[0]) | UINT32(bytes[1]) << 8 | UINT32(bytes[2]) << 16 |
               UINT32(bytes[3]) << 24;
    }

    fixtures::TempDir m_dir;
    SaveChunkOwner m_owner;
};

TEST_F(AutomapChunk, TheOwnerWritesAndReadsTheChunkInsideTheLevelStatus)
{
    LoadCells(6);
    GetAutomapExploredBits()->TestAndSet(4);
    const float point[2] = {10.0f, 20.0f};
    CreateAutomapNote(point, 1, u"well");
    WriteFile(nullptr);
    LoadCells(6);
    RemoveAllAutomapNotes();
    EXPECT_EQ(ReadFile(), NEXT_VALUE);
    EXPECT_TRUE(GetAutomapExploredBits()->Test(4));
    ASSERT_EQ(GetAutomapNotes().size(), 1u);
    EXPECT_EQ(std::u16string(GetAutomapNotes()[0]->wzText), u"well");
}

TEST_F(AutomapChunk, ANoteLongerThanItsChunkIsNotReadFromTheChunkAfter)
{
    LoadCells(6);
    BitArray bits(6);
    std::vector<UINT8> stored;
    ASSERT_TRUE(bits.SaveToBytes(stored));
    fixtures::ByteWriter w;
    w.Bytes(stored.data(), stored.size()).U32(AUTOMAP_CHUNK_MARKER).U32(1);
    // A note of 3 units whose text would run 2 bytes into the next chunk.
    w.F32(0).F32(0).I32(0).U32(3).U16(u'a').U16(u'b');
    WriteFile(&w.Data());
    EXPECT_EQ(ReadFile(), NEXT_VALUE);
    EXPECT_TRUE(GetAutomapNotes().empty());
}
} // namespace
