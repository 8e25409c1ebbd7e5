/*
 * Checks writing, reading and path choice for the setup's configuration file, a text of five
 * lines: device name, width, height, depth and sound provider name. The writing tests work in a
 * fresh temporary folder and look at raw bytes and at the folder's listing, so that a changed line
 * end or a leftover file shows. The reading tests pass text straight to the parser or use files
 * that cannot yield five lines. The last test covers how the program's arguments become a path.
 */
#include <filesystem>
#include <gtest/gtest.h>

#include "fixtures/Fixtures.h"
#include "setup/VideoConfig.h"

namespace
{
std::string ReadText(const fixtures::TempDir& dir, const std::string& name)
{
    std::vector<UINT8> bytes = dir.ReadFile(name);
    return std::string(bytes.begin(), bytes.end());
}

// A directory iterator gives its entries in no fixed order, so comparing the result with a list is
// dependable only while one entry is expected, as it is in both callers.
std::vector<std::string> FileNames(const std::filesystem::path& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    return names;
}

const VideoConfigFile OPENGL_800 = {"OpenGL", {800, 600, 16}, "None"};
} // namespace

TEST(VideoConfigWrite, WritesTheFiveLinesAsTheGameReadsThem)
{
    fixtures::TempDir dir;
    std::string path = (dir / "3DVideo.CFG").string();
    ASSERT_TRUE(WriteVideoConfigFile(path, OPENGL_800));
    // The bytes are compared as well as the parsed result: the parser also takes bare line feeds,
    // so a round trip alone would not notice a lost carriage return.
    EXPECT_EQ(ReadText(dir, "3DVideo.CFG"), "OpenGL\r\n800\r\n600\r\n16\r\nNone\r\n");
    EXPECT_EQ(ReadVideoConfigFile(path), OPENGL_800);
}

TEST(VideoConfigWrite, ReplacesAnOldFileAndLeavesNoTemporaryFile)
{
    fixtures::TempDir dir;
    dir.WriteFile("3DVideo.CFG", std::string("a much longer old file\r\n1\r\n2\r\n3\r\nold\r\n"));
    VideoConfigFile config = {"Software", {1024, 768, 32}, "OpenAL Soft Headphones (HRTF)"};
    ASSERT_TRUE(WriteVideoConfigFile((dir / "3DVideo.CFG").string(), config));
    EXPECT_EQ(ReadText(dir, "3DVideo.CFG"),
              "Software\r\n1024\r\n768\r\n32\r\nOpenAL Soft Headphones (HRTF)\r\n");
    EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"3DVideo.CFG"});
}

TEST(VideoConfigWrite, EmptyCommandLineWritesTheDefaultFileInTheWorkingDirectory)
{
    fixtures::TempDir dir;
    // Must come before the write, because the default path is a bare file name and is resolved
    // against the working directory.
    dir.EnterAsWorkingDirectory();
    ASSERT_TRUE(WriteVideoConfigFile(ConfigPathFromArguments({}), OPENGL_800));
    EXPECT_TRUE(dir.Exists("3DVideo.CFG"));
}

TEST(VideoConfigWrite, PathThatCannotBeWrittenIsReportedAndNothingIsLeft)
{
    fixtures::TempDir dir;
    std::filesystem::create_directory(dir / "taken");
    // With a file inside, the folder in the target's place also shows whether a failed write
    // removed or replaced it.
    dir.WriteFile("taken/inside.txt", std::string("kept"));
    const std::string paths[] = {
        (dir / "missing folder/3DVideo.CFG").string(), // a folder that does not exist
        (dir / "taken").string(),                      // a folder in the file's place
        "",                                            // no name at all
    };
    for (const std::string& path : paths)
    {
        SCOPED_TRACE(path);
        std::string error;
        EXPECT_FALSE(WriteVideoConfigFile(path, OPENGL_800, &error));
        EXPECT_NE(error.find("Cannot write the video configuration file"), std::string::npos);
        EXPECT_NE(error.find("\"" + path + "\""), std::string::npos);
    }
    EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"taken"});
    EXPECT_EQ(ReadText(dir, "taken/inside.txt"), "kept");
}

TEST(VideoConfigWrite, NameWithALineBreakIsRefusedAndTheOldFileKept)
{
    fixtures::TempDir dir;
    const std::string old = "OpenGL\r\n640\r\n480\r\n16\r\nNone\r\n";
    dir.WriteFile("3DVideo.CFG", old);
    std::string error;
    // A break inside a name would shift the lines after it: "Open\nGL" would read back as device
    // "Open", width 0 from "GL" and height 800.
    EXPECT_FALSE(WriteVideoConfigFile((dir / "3DVideo.CFG").string(),
                                      {"Open\nGL", {800, 600, 16}, "None"}, &error));
    EXPECT_FALSE(WriteVideoConfigFile((dir / "3DVideo.CFG").string(),
                                      {"OpenGL", {800, 600, 16}, "None\r"}, &error));
    EXPECT_NE(error.find("line break"), std::string::npos);
    EXPECT_EQ(ReadText(dir, "3DVideo.CFG"), old);
}

TEST(VideoConfigRead, ReadsTheLinesAsTheGameDoes)
{
    // Longer than the 99 characters that are kept. The 21 left over must be dropped with their
    // line, or they would be read as the width.
    const std::string longName(120, 'n');
    struct Case
    {
        const char* zWhat;
        std::string text;
        VideoConfigFile expected;
    };
    // Numbers may have leading spaces or a plus sign and stop at the first character that does not
    // fit: "600x" gives 600, while "wide" and "-" give 0. Of "1234567890" the first nine digits
    // count, giving 123456789.
    const Case cases[] = {
        {"line feeds only", "OpenGL\n800\n600\n16\nNone\n", OPENGL_800},
        {"carriage returns before the line feeds", "OpenGL\r\n800\r\n600\r\n16\r\nNone\r\n",
         OPENGL_800},
        {"no line feed after the last line", "OpenGL\n800\n600\n16\nNone", OPENGL_800},
        {"texts cut at 99 characters",
         longName + "\n800\n600\n16\n" + longName + "\n",
         {std::string(99, 'n'), {800, 600, 16}, std::string(99, 'n')}},
        {"numbers read from at most 9 characters",
         "D\n1234567890\n 600\n+16\nx\n",
         {"D", {123456789, 600, 16}, "x"}},
        {"a number that is not one reads as 0", "D\nwide\n600x\n-\nx\n", {"D", {0, 600, 0}, "x"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zWhat);
        EXPECT_EQ(ParseVideoConfigText(c.text), c.expected);
    }
}

TEST(VideoConfigRead, ShortMissingOrOddFilesGiveNothing)
{
    fixtures::TempDir dir;
    // Four complete lines are still one short: the result is no configuration at all, not one with
    // an empty provider name.
    dir.WriteFile("short.cfg", std::string("OpenGL\r\n800\r\n600\r\n16\r\n"));
    dir.WriteFile("empty.cfg", std::string());
    std::filesystem::create_directory(dir / "folder.cfg");
    for (const char* name : {"short.cfg", "empty.cfg", "folder.cfg", "absent.cfg"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadVideoConfigFile((dir / name).string()), std::nullopt);
    }
}

// Arguments are joined with single spaces, so an unquoted path with a space in it comes back
// whole. Nothing is treated as an option, and an empty result falls back to the default name.
TEST(VideoConfigPath, TheWholeCommandLineIsThePath)
{
    struct Case
    {
        std::vector<std::string> arguments;
        std::string expected;
    };
    const Case cases[] = {
        {{}, "3DVideo.CFG"},
        {{""}, "3DVideo.CFG"},
        {{"/home/player/My Games/3DVideo.CFG"}, "/home/player/My Games/3DVideo.CFG"},
        {{"/home/player/My", "Games/3DVideo.CFG"}, "/home/player/My Games/3DVideo.CFG"},
        {{"-platform", "video.cfg"}, "-platform video.cfg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConfigPathFromArguments(c.arguments), c.expected);
}
