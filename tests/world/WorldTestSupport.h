#pragma once
// A temporary game directory for the world's file tests, with helpers that
// write bytes into it and open them through the file manager.

#include <string>
#include <vector>

#include "fixtures/Fixtures.h"
#include "platform/FileManager.h"

namespace worldtest
{
class GameDirectory
{
  public:
    GameDirectory() { SetGameDirectory(m_dir.Path().c_str()); }
    ~GameDirectory() { SetGameDirectory(nullptr); }
    GameDirectory(const GameDirectory&) = delete;
    GameDirectory& operator=(const GameDirectory&) = delete;

    const fixtures::TempDir& Dir() const { return m_dir; }
    void Write(const std::string& name, const std::vector<UINT8>& bytes) const
    {
        m_dir.WriteFile(name, bytes);
    }
    std::vector<UINT8> Read(const std::string& name) const { return m_dir.ReadFile(name); }

  private:
    fixtures::TempDir m_dir;
};

// Opens a file for reading or (emptied) for writing; closed at the end.
class OpenFile
{
  public:
    OpenFile(const char* zName, bool fWrite)
        : m_hFile(FileOpen(zName,
                           fWrite ? FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS
                                  : FILE_ACCESS_READ | FILE_OPEN_EXISTING,
                           false))
    {
    }
    ~OpenFile() { Close(); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    FileHandle Handle() const { return m_hFile; }
    void Close()
    {
        if (m_hFile != 0)
            FileClose(m_hFile);
        m_hFile = 0;
    }

  private:
    FileHandle m_hFile;
};
} // namespace worldtest
