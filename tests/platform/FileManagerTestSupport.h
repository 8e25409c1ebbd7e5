#pragma once
// A temp game directory with the file manager and the library database shut
// down before and after each test, and small readers over the file manager.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/Fixtures.h"
#include "platform/FileManager.h"
#include "platform/Library.h"
#include "platform/LibraryWriter.h"

class GameDirectoryTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ShutdownFileDatabase();
        SetGameDirectory(m_dir.Path().c_str());
    }
    void TearDown() override
    {
        ShutdownFileDatabase();
        SetGameDirectory(nullptr);
    }

    static std::vector<UINT8> Bytes(const std::string& text)
    {
        return std::vector<UINT8>(text.begin(), text.end());
    }

    // The whole file read through the file manager, or "<none>".
    static std::string ReadThroughFileManager(const char* zPath)
    {
        FileHandle handle = FileOpen(zPath, FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
        if (handle == 0)
            return "<none>";
        std::string text(FileGetSize(handle), '\0');
        bool fRead = FileRead(handle, text.data(), static_cast<UINT32>(text.size()), nullptr);
        FileClose(handle);
        return fRead ? text : "<read failed>";
    }

    void WriteLibrary(const std::string& relative, const LibraryWriter& writer)
    {
        m_dir.WriteFile(relative, writer.Build());
    }

    fixtures::TempDir m_dir;
};
