// Start-up on a damaged demo folder, as a new player might have it: every
// broken invariant ends through the assertion routine and FatalError with
// its text in the "Error" box, a non-zero status and the shutdown order run,
// never with an abort.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "GameSession.h"
#include "render/Video2.h"
#include "sr/srAssert.h"
#include "sr/srGERD.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

struct DamagedFolderCase
{
    const char* zName;
    const char* zRemove;   // a file taken out of the folder, or null
    const char* zDamaged;  // a file written with junk, or null
    const char* zCommand;  // the command line
    const char* zExpected; // a part of the developer text
};

class DamagedFolderTest : public GameTest, public ::testing::WithParamInterface<DamagedFolderCase>
{
};

TEST_P(DamagedFolderTest, EndsThroughFatalErrorWithTheDeveloperText)
{
    const DamagedFolderCase& c = GetParam();
    if (c.zRemove)
    {
        ASSERT_TRUE(std::filesystem::remove(m_dir.Path() / c.zRemove)) << c.zRemove;
    }
    if (c.zDamaged)
        m_dir.WriteFile(c.zDamaged, std::string("\x07\x00\x00\x00junk", 8));

    GameSession session;
    std::string failure = session.Start(c.zCommand);

    ASSERT_EQ(failure.rfind("fatal error: ", 0), 0u) << failure;
    std::string text = failure.substr(std::string("fatal error: ").size());
    EXPECT_EQ(text.rfind(ASSERT_PREAMBLE, 0), 0u) << text;
    EXPECT_NE(text.find("Debug assertion in module "), std::string::npos) << text;
    EXPECT_NE(text.find(c.zExpected), std::string::npos) << text;
    ASSERT_EQ(session.MessageBoxes().size(), 1u);
    EXPECT_EQ(session.MessageBoxes()[0], "Error: " + text);
    EXPECT_NE(session.ExitStatus(), 0);
    EXPECT_TRUE(session.WasShutDown()) << "the shutdown order ran";
    EXPECT_EQ(GetRenderDevice(), nullptr);
    EXPECT_FALSE(IsVideoActive());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFolderTest,
    ::testing::Values(
        DamagedFolderCase{"MissingLibrary", "Data/Data.dvl", nullptr, "/WINDOW",
                          "Expression [ hFile ] evaluates to false.\n\nFailed to open "
                          "localization string table.\n"},
        DamagedFolderCase{"DamagedGameTexts", nullptr, "Damaged.DAT",
                          "/WINDOW /STRINGDATA=Damaged.DAT", "count 7 does not fit the file"}),
    [](const ::testing::TestParamInfo<DamagedFolderCase>& info) { return info.param.zName; });

TEST_F(GameTest, AMissingKeyFileEndsTheStartWithTheKeyMapsAssertion)
{
    // The configuration loader has the main game screen read the key file;
    // without it the key map cannot stand.
    ASSERT_TRUE(std::filesystem::remove(m_dir.Path() / "Data/Strings/MGSKeyboard.ini"));
    GameSession session;
    const std::string failure = session.Start();
    EXPECT_NE(failure.find("Couldn't open keyboard init file Data\\Strings\\MGSKeyboard.ini"),
              std::string::npos)
        << failure;
    EXPECT_TRUE(session.WasShutDown());
}

TEST_F(GameTest, AnAssertionAfterStartUpEndsTheRunWithItsMessage)
{
    GameSession session;
    ASSERT_EQ(session.Start(), "");
    session.Steps(2);
    try
    {
        srAssertFail("pWorld", "World.cpp", 42, "no world");
        ADD_FAILURE() << "the assertion returned";
    }
    catch (const e2e::FatalExit& exit)
    {
        EXPECT_NE(exit.iStatus, 0);
    }
    ASSERT_EQ(session.MessageBoxes().size(), 1u);
    EXPECT_EQ(session.MessageBoxes()[0],
              std::string("Error: ") + ASSERT_PREAMBLE +
                  "Debug assertion in module World.cpp line 42 failed:\n\nExpression [ pWorld ] "
                  "evaluates to false.\n\nno world\n");
    EXPECT_EQ(GetRenderDevice(), nullptr) << "the exit handler took the device down";
}
} // namespace
