// The setup program started where it cannot open a window: it says that it
// needs a display and ends with a status, never with an abort.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fixtures/Fixtures.h"

namespace
{
struct NoDisplayCase
{
    const char* zWhat;
    const char* zEnvironment; // set before the program, after every display variable is cleared
};

TEST(VidconfStart, WithoutADisplayItSaysSoAndEndsWithAStatus)
{
    const NoDisplayCase cases[] = {
        {"no display at all", ""},
        {"a display that does not answer", "DISPLAY=:4711"},
        {"an empty display name", "DISPLAY="},
    };
    fixtures::TempDir dir;
    for (const NoDisplayCase& c : cases)
    {
        const std::filesystem::path errors = dir.Path() / "stderr.txt";
        const std::filesystem::path config = dir.Path() / "3DVideo.CFG";
        // The sanitizers' own exit checks would hide the program's status.
        const std::string command =
            std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ") +
            "ASAN_OPTIONS=detect_leaks=0 " + c.zEnvironment + " timeout 60 '" +
            KAR8_VIDCONF_PATH + "' '" + config.string() + "' 2>'" + errors.string() +
            "' </dev/null";
        const int iStatus = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(iStatus)) << c.zWhat;
        EXPECT_EQ(WEXITSTATUS(iStatus), 1) << c.zWhat << " (124 is a window left open)";
        std::ifstream in(errors);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find("needs a display"), std::string::npos) << c.zWhat << ": "
                                                                         << text.str();
        EXPECT_FALSE(std::filesystem::exists(config)) << c.zWhat << ": nothing is written";
    }
}
} // namespace
