// kar8-demo: writes the demo data set into the game directory named on the
// command line.

#include <cstdio>
#include <cstring>
#include <string>

#include "demo/DemoData.h"
#include "wiring/Wiring.h"

namespace
{
void PrintUsage()
{
    std::fprintf(stderr, "usage: kar8-demo [--data DIR] [--fonts DIR] OUTPUT_DIRECTORY\n"
                         "  --data DIR   the demo sources (default: the source tree's\n"
                         "               tools/demo/data)\n"
                         "  --fonts DIR  the DejaVu TrueType fonts to render glyphs from\n");
}
} // namespace

int main(int argc, char** argv)
{
    // The level compiler and the octree reader it checks its levels with
    // call the game's subsystems, as the game wires them.
    WireSubsystems();
    DemoSources sources = DefaultDemoSources();
    std::string output;
    for (int i = 1; i < argc; ++i)
    {
        std::string argument = argv[i];
        if ((argument == "--data" || argument == "--fonts") && i + 1 < argc)
        {
            (argument == "--data" ? sources.dataDirectory : sources.fontDirectory) = argv[++i];
        }
        else if (argument == "--help" || argument == "-h")
        {
            PrintUsage();
            return 0;
        }
        else if (!argument.empty() && argument[0] != '-' && output.empty())
        {
            output = argument;
        }
        else
        {
            PrintUsage();
            return 2;
        }
    }
    if (output.empty())
    {
        PrintUsage();
        return 2;
    }

    std::string error;
    if (!WriteDemoDataSet(output, sources, &error))
    {
        std::fprintf(stderr, "kar8-demo: %s\n", error.c_str());
        return 1;
    }
    std::printf("kar8-demo: demo data written to %s\n", output.c_str());
    return 0;
}
