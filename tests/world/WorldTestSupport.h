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

#include <stdexcept>

#include "fixtures/NotBuiltFixtures.h"
#include "platform/Fatal.h"
#include "sr/srAssert.h"

namespace worldtest
{
// While alive, failed assertions are recorded and return, as they do in a
// game whose assertion routine lets the caller go on.
class AssertionsRecorded
{
  public:
    AssertionsRecorded() : m_previous(srAssertGetFunc())
    {
        s_pCurrent = this;
        srAssertSetFunc(Record);
    }
    ~AssertionsRecorded()
    {
        srAssertSetFunc(m_previous);
        s_pCurrent = nullptr;
    }
    AssertionsRecorded(const AssertionsRecorded&) = delete;
    AssertionsRecorded& operator=(const AssertionsRecorded&) = delete;

    std::vector<std::string> expressions;
    std::vector<std::string> messages;

  private:
    static void Record(const char* zExpression, const char*, int, const char* zMessage)
    {
        s_pCurrent->expressions.push_back(zExpression ? zExpression : "");
        s_pCurrent->messages.push_back(zMessage ? zMessage : "");
    }
    static inline AssertionsRecorded* s_pCurrent = nullptr;
    srAssertFunc m_previous;
};

struct FatalThrown : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// While alive, FatalError throws FatalThrown with its text.
class FatalThrows
{
  public:
    FatalThrows() : m_previous(SetFatalErrorHandler(Throw)) {}
    ~FatalThrows() { SetFatalErrorHandler(m_previous); }
    FatalThrows(const FatalThrows&) = delete;
    FatalThrows& operator=(const FatalThrows&) = delete;

  private:
    static void Throw(const char* zText) { throw FatalThrown(zText); }
    FatalErrorHandler m_previous;
};

// The calls a successful octree load makes into parts of the world that
// are not built yet.
inline std::vector<std::string> OctreeLoadNotBuilt()
{
    return {"Pathing.ReadPathNodes", "Compiler.*"};
}
} // namespace worldtest
