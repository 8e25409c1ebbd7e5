#pragma once
// A game directory for the level file tests, with the editor level written
// from fixture bytes, read back through ReadLevelFile and written out again
// through WritePVLFile.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "compiler/LevelFile.h"
#include "fixtures/Fixtures.h"
#include "fixtures/LevelFileWriter.h"
#include "platform/FileManager.h"
#include "platform/Library.h"

namespace compilertest
{
class LevelFileTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ShutdownFileDatabase();
        SetGameDirectory(m_dir.Path().c_str());
    }
    void TearDown() override
    {
        CloseLevel();
        ShutdownFileDatabase();
        SetGameDirectory(nullptr);
    }

    // Writes the bytes as the editor level and reads it; the file stays open.
    std::unique_ptr<LevelRecord> Read(const std::vector<UINT8>& bytes)
    {
        CloseLevel();
        m_dir.WriteFile("Levels/Test.lvl", bytes);
        m_hLevel = FileOpen("Levels\\Test.lvl", FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
        EXPECT_NE(m_hLevel, 0u);
        return ReadLevelFile(m_hLevel);
    }

    // Writes the processed level as "NewLevel.lvl" and returns its bytes.
    std::vector<UINT8> Write(std::unique_ptr<LevelRecord> pLevel, bool* pfResult = nullptr)
    {
        FileHandle hOut = FileOpen("NewLevel.lvl", FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
        EXPECT_NE(hOut, 0u);
        bool fResult = WritePVLFile(hOut, m_hLevel, std::move(pLevel));
        FileClose(hOut);
        if (pfResult)
            *pfResult = fResult;
        return m_dir.ReadFile("NewLevel.lvl");
    }

    void CloseLevel()
    {
        if (m_hLevel != 0)
            FileClose(m_hLevel);
        m_hLevel = 0;
    }

    fixtures::TempDir m_dir;
    FileHandle m_hLevel = 0;
};

// The bytes a record writer appends.
std::vector<UINT8> EntryBytes(void (*write)(fixtures::ByteWriter&));
// A level with a record of every kind.
fixtures::EditorLevel RichLevel();

// A closed box 4 m wide, 12 triangles facing inwards, all of texture 1.
fixtures::ByteWriter BoxRoomMesh();
// A switch entry of version 4 whose switch name field holds switchField;
// with a door record when fDoor.
void WriteNamedSwitch(fixtures::ByteWriter& out, const std::string& triggerName,
                      const std::string& switchField, bool fDoor);
// An invisible trigger of version 5 that carries a trigger box: 12
// triangles of 3 corners (metres), pushing along triangle usDirection's
// normal, with the distance as its strength.
void WriteBoxTrigger(fixtures::ByteWriter& out, float fDistance,
                     const std::vector<std::array<float, 3>>& corners, UINT16 usDirection);
// The box room with texture 1 as "wall.tga", a switch of a door that the
// collision test world names (fixtures::DOOR_NAME), one of its lever, one
// naming nothing and a trigger box over the floor whose top pushes up with
// strength 3.
fixtures::EditorLevel TriggerRoomLevel();

// One sub-mesh model record: a single triangle with one material.
OctMeshModel OneTriangleModel();
// Its stored form.
std::vector<UINT8> OneTriangleModelBytes();
} // namespace compilertest
