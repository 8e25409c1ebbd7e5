#pragma once
// The demo data set: a small, complete set of the files the game reads at
// start, in the game's own formats, made from the readable sources under
// tools/demo/data and the C++ tables of this folder. Files that the game
// reads from the libraries are packed into the six fixed library files;
// the configuration files stay loose.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Types.h"

// One file of the data set under its game path ("Data\Fonts\SmFnt.dvg").
struct DemoFile
{
    std::string gamePath;
    std::vector<UINT8> bytes;
};

struct DemoSources
{
    std::filesystem::path dataDirectory; // tools/demo/data
    std::filesystem::path fontDirectory; // the DejaVu TrueType fonts
};

// The source directories this build was configured with.
DemoSources DefaultDemoSources();

// Every file of the data set, loose and packed alike. False with a message
// in *pError when a source is missing or does not parse.
bool BuildDemoFiles(const DemoSources& sources, std::vector<DemoFile>* pFiles, std::string* pError);

// Whether a game path stays a loose file on disk (else it goes into the
// library whose prefix covers it).
bool IsLooseDemoFile(const std::string& gamePath);
// Whether a game path is one of a level's files, kept on disk and rewritten
// only when it changes.
bool IsDemoLevelFile(const std::string& gamePath);

// Builds the data set and writes it below the game directory `output`: the
// loose files at their paths (only those that are missing: they are the
// player's to change) and the six fixed libraries. Every file is written
// through a temporary file renamed over the old one.
bool WriteDemoDataSet(const std::filesystem::path& output, const DemoSources& sources,
                      std::string* pError);

// The host path of a game path below a directory ('\' becomes '/').
std::filesystem::path HostPathOf(const std::filesystem::path& root, const std::string& gamePath);
