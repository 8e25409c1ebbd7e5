#pragma once
// The demo level as its tests use it: its description read from the demo's
// sources, its editor files written below a test's game directory, and the
// game paths and metre-to-unit scale the tests measure in.

#include <gtest/gtest.h>

#include <string>

#include "demo/DemoData.h"
#include "demo/DemoLevel.h"
#include "fixtures/Fixtures.h"

namespace demotest
{
inline constexpr float UNITS = 500.0f; // world units to the metre
inline const std::string OCT_PATH = std::string(DEMO_LEVEL_PATH) + ".oct";
inline const std::string PVL_PATH = std::string(DEMO_LEVEL_PATH) + ".pvl";
inline const std::string LVL_PATH = std::string(DEMO_LEVEL_PATH) + ".lvl";

// The host path of a game path below the directory.
inline std::string Host(const std::string& gamePath)
{
    std::string host = gamePath;
    for (char& c : host)
        if (c == '\\')
            c = '/';
    return host;
}

inline DemoLevelSource ReadDemoLevel()
{
    DemoLevelSource level;
    std::string error;
    const std::filesystem::path source =
        DefaultDemoSources().dataDirectory / "levels" / "Spare14.txt";
    EXPECT_TRUE(ReadDemoLevelSource(source, &level, &error)) << error;
    return level;
}

// Writes the level's editor files, images and sky; the level's description.
inline DemoLevelSource WriteDemoLevel(const fixtures::TempDir& dir)
{
    DemoLevelSource level = ReadDemoLevel();
    for (const DemoFile& file : BuildDemoLevelFiles(level))
        dir.WriteFile(Host(file.gamePath), file.bytes);
    return level;
}
} // namespace demotest
