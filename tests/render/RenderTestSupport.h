#pragma once
// Helpers of the rendering layer's tests: a FatalError handler that throws,
// a game directory with the file manager over it, and the check whether a
// GL context can be had at all.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "fixtures/Fixtures.h"
#include "fixtures/NotBuiltFixtures.h"
#include "fixtures/ServiceFakes.h"
#include "platform/Fatal.h"
#include "platform/FileManager.h"
#include "platform/Library.h"
#include "render/Video2.h"

namespace rendertest
{
struct FatalThrown : std::runtime_error
{
    explicit FatalThrown(const std::string& text) : std::runtime_error(text) {}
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
    [[noreturn]] static void Throw(const char* zText) { throw FatalThrown(zText ? zText : ""); }
    FatalErrorHandler m_previous;
};

// A temp directory that is the game directory (and the working directory)
// for the test, with the library database shut down around it; the
// neighbouring subsystems are recording fakes, and the routines of the
// rendering layer that are not built yet are counted.
class GameDirectory : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ShutdownFileDatabase();
        m_dir.EnterAsWorkingDirectory();
        SetGameDirectory(m_dir.Path().c_str());
    }
    void TearDown() override
    {
        ShutdownFileDatabase();
        SetGameDirectory(nullptr);
    }
    fixtures::TempDir m_dir;
    fixtures::ServiceFakes m_fakes;
    fixtures::ExpectNotBuilt m_pendingRender{
        {"Environment.*", "3dapi.*", "dvMeshModel.*", "Video2.*"}};
};

// A system cursor the test moves; installed while alive.
class FakeSystemCursor : public SystemCursor
{
  public:
    FakeSystemCursor() : m_pPrevious(SetSystemCursor(this)) {}
    ~FakeSystemCursor() override { SetSystemCursor(m_pPrevious); }
    FakeSystemCursor(const FakeSystemCursor&) = delete;
    FakeSystemCursor& operator=(const FakeSystemCursor&) = delete;
    void GetPosition(INT32& px, INT32& py) override
    {
        px = x;
        py = y;
    }
    void SetPosition(INT32 px, INT32 py) override
    {
        x = px;
        y = py;
        ++iMoves;
    }
    void Show(bool fShow) override { fShown = fShow; }

    INT32 x = 0, y = 0;
    INT32 iMoves = 0;
    bool fShown = false;

  private:
    SystemCursor* m_pPrevious;
};

// Empty when a GL context can be made on the software device, else why not.
std::string WhyNoGLContext();
} // namespace rendertest
