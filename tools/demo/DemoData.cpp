#include "demo/DemoData.h"
#include "demo/DemoFrontEnd.h"
#include "demo/DemoLevels.h"
#include "demo/DemoOptions.h"
#include "demo/DemoScreens.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

#include "demo/DemoButtons.h"
#include "demo/DemoDatabases.h"
#include "demo/DemoDescriptions.h"
#include "demo/DemoDevTools.h"
#include "demo/DemoDialogs.h"
#include "demo/DemoFonts.h"
#include "demo/DemoInfoDialogs.h"
#include "demo/DemoInterface.h"
#include "demo/DemoMagic.h"
#include "demo/DemoQuotes.h"
// The combat sounds and their table.
#include "audio/Ail.h"
#include "demo/DemoCharGen.h"
#include "demo/DemoCombatSounds.h"
#include "demo/DemoFootsteps.h"
#include "demo/DemoFormation.h"
#include "demo/DemoImageTableFill.h"
#include "demo/DemoKeywords.h"
#include "demo/DemoLevel.h"
#include "demo/DemoRadar.h"
#include "demo/DemoSpellCasting.h"
#include "demo/DemoUseItem.h"
#include "demo/DemoLocksAndTraps.h"
#include "demo/DemoMainButtons.h"
#include "demo/DemoMainScreen.h"
#include "demo/DemoMonsters.h"
#include "demo/DemoObjects.h"
#include "demo/DemoPortraits.h"
#include "demo/DemoReview.h"
#include "demo/DemoScripts.h"
#include "demo/DemoSpellCasting.h"
#include "demo/DemoTalkPanels.h"
#include "demo/DemoTexts.h"
#include "game/Configuration.h"
#include "game/Strings.h"
#include "platform/ImageWriters.h"
#include "platform/LibraryWriter.h"

namespace
{
constexpr const char* VIDEO_CONFIG_GAME_PATH = "3DVideo.CFG";

// The six fixed libraries: file, the name in its header, and the prefix of
// the game paths it holds.
struct DemoLibrary
{
    const char* zGamePath;
    const char* zName;
    const char* zPrefix;
};
const DemoLibrary DEMO_LIBRARIES[] = {
    {"Data\\Data.dvl", "Data", "Data\\"},
    {"Data\\Sound\\Sound.dvl", "Sound", "Data\\Sound\\"},
    {"Data\\Sound\\Monsters\\MonsterSound.dvl", "MonsterSound", "Data\\Sound\\Monsters\\"},
    {"Data\\Music\\Music.dvl", "Music", "Data\\Music\\"},
    {"Data\\Monsters\\Monsters.dvl", "Monsters", "Data\\Monsters\\"},
    {"Levels\\Levels.dvl", "Levels", "Levels\\"},
};
constexpr size_t NO_LIBRARY = static_cast<size_t>(-1);

bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
    {
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

// The library with the longest prefix that covers the path, as the game
// looks files up.
size_t LibraryFor(const std::string& gamePath)
{
    size_t best = NO_LIBRARY;
    for (size_t i = 0; i < std::size(DEMO_LIBRARIES); ++i)
    {
        std::string prefix = DEMO_LIBRARIES[i].zPrefix;
        if (StartsWithNoCase(gamePath, prefix) &&
            (best == NO_LIBRARY ||
             prefix.size() > std::string(DEMO_LIBRARIES[best].zPrefix).size()))
            best = i;
    }
    return best;
}

// The soft dark disc that ground shadows lay under creatures and items.
std::vector<UINT8> ShadowTextureBytes()
{
    constexpr UINT16 SIZE = 16;
    constexpr float CENTRE = (SIZE - 1) / 2.0f;
    std::vector<UINT8> pixels;
    for (UINT16 y = 0; y < SIZE; ++y)
        for (UINT16 x = 0; x < SIZE; ++x)
        {
            const float flDx = (x - CENTRE) / CENTRE;
            const float flDy = (y - CENTRE) / CENTRE;
            const float flShade = std::max(0.0f, 1.0f - (flDx * flDx + flDy * flDy));
            pixels.insert(pixels.end(), {0, 0, 0, static_cast<UINT8>(flShade * 160.0f)});
        }
    return WriteTarga32(SIZE, SIZE, pixels);
}

// The video configuration as the setup program writes it for the software
// device at 640x480 in 16 bits with OpenAL Soft's stereo output as the 3D
// sound provider: a player hears the demo ("/NOSOUND" still silences it; a
// machine without that output keeps the 2D sounds and music).
std::vector<UINT8> VideoConfigBytes()
{
    std::string text =
        std::string("Software\r\n640\r\n480\r\n16\r\n") + AIL_PROVIDER_STEREO + "\r\n";
    return std::vector<UINT8>(text.begin(), text.end());
}

bool SameBytesOnDisk(const std::filesystem::path& path, const std::vector<UINT8>& bytes)
{
    std::error_code error;
    if (std::filesystem::file_size(path, error) != bytes.size() || error)
        return false;
    std::ifstream file(path, std::ios::binary);
    std::vector<UINT8> old((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    return old == bytes;
}

bool WriteHostFile(const std::filesystem::path& path, const std::vector<UINT8>& bytes,
                   std::string* pError)
{
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        file.close();
        if (!file)
        {
            std::filesystem::remove(temporary, error);
            *pError = "cannot write " + path.string();
            return false;
        }
    }
    std::filesystem::rename(temporary, path, error);
    if (error)
    {
        std::filesystem::remove(temporary, error);
        *pError = "cannot write " + path.string();
        return false;
    }
    return true;
}
} // namespace

DemoSources DefaultDemoSources()
{
    return {KAR8_DEMO_DATA_DIRECTORY, KAR8_DEMO_FONT_DIRECTORY};
}

std::filesystem::path HostPathOf(const std::filesystem::path& root, const std::string& gamePath)
{
    std::string relative = gamePath;
    for (char& c : relative)
    {
        if (c == '\\')
            c = '/';
    }
    return root / relative;
}

bool IsLooseDemoFile(const std::string& gamePath)
{
    // The configuration files: the setup program writes the video
    // configuration, and the key file is the player's to edit.
    return gamePath == VIDEO_CONFIG_GAME_PATH || gamePath == KEYBOARD_INI_PATH;
}

bool IsDemoLevelFile(const std::string& gamePath)
{
    // The editor files of the levels stay on disk beside the run-time files
    // the compiler writes from them.
    return StartsWithNoCase(gamePath, "Levels\\") ||
           // ---- the talk keyword files, which the game reads from disk only
           IsDemoKeywordFile(gamePath);
}

bool BuildDemoFiles(const DemoSources& sources, std::vector<DemoFile>* pFiles, std::string* pError)
{
    pFiles->clear();

    std::vector<std::u16string> texts;
    if (!LoadDemoStrings(sources.dataDirectory / "StringData.txt", &texts, pError))
        return false;
    pFiles->push_back({STRING_TABLE_DEFAULT_PATH, BuildStringTableImage(texts)});

    std::string keyboard;
    DemoFile keyFile{KEYBOARD_INI_PATH, {}};
    if (!ReadTextFile(sources.dataDirectory / "MGSKeyboard.ini", &keyboard, pError) ||
        !BuildKeyboardIni(keyboard, &keyFile.bytes, pError))
        return false;
    pFiles->push_back(std::move(keyFile));

    SetDemoCaptionFontDirectory(sources.fontDirectory);
    if (!BuildDemoFonts(sources.fontDirectory, pFiles, pError))
        return false;
    for (DemoFile& file : BuildDemoDatabases())
        pFiles->push_back(std::move(file));
    for (DemoFile& file : BuildDemoMagicFiles())
        pFiles->push_back(std::move(file));
    for (DemoFile& file : BuildDemoDescriptionFiles())
        pFiles->push_back(std::move(file));
    // The party's quote files.
    if (!BuildDemoQuoteFiles(sources.dataDirectory, pFiles, pError))
        return false;
    for (DemoFile& file : BuildDemoInfoDialogImages())
        pFiles->push_back(std::move(file));
    for (DemoFile& file : BuildDemoInterfaceFiles())
        pFiles->push_back(std::move(file));
    for (DemoFile& file : BuildDemoLevelSoundFiles())
        pFiles->push_back(std::move(file));
    // The combat sounds and their table.
    for (DemoFile& file : BuildDemoCombatSoundFiles())
        pFiles->push_back(std::move(file));
    for (DemoFile& file : BuildDemoButtonSet())
        pFiles->push_back(std::move(file));
    for (DemoFile& file : BuildDemoDialogImages())
        pFiles->push_back(std::move(file));
    for (DemoFile& file : BuildDemoPickerDialogImages())
        pFiles->push_back(std::move(file));
    // The main game screen's panel images.
    for (DemoFile& file : BuildDemoMainScreenImages())
        pFiles->push_back(std::move(file));
    // The party's portraits on the main game screen.
    for (DemoFile& file : BuildDemoPortraitImages())
        pFiles->push_back(std::move(file));
    // The main game screen's buttons, submenus and combat action panel.
    for (DemoFile& file : BuildDemoMainButtonImages())
        pFiles->push_back(std::move(file));
    // The formation section's and the formation pop-up's pictures.
    for (DemoFile& file : BuildDemoFormationImages())
        pFiles->push_back(std::move(file));
    // The radar section's compass rim and formation cages.
    for (DemoFile& file : BuildDemoRadarImages())
        pFiles->push_back(std::move(file));
    // The spell-casting panel's pictures.
    for (DemoFile& file : BuildDemoSpellCastingImages())
        pFiles->push_back(std::move(file));
    // The use-item panel's pictures.
    for (DemoFile& file : BuildDemoUseItemImages())
        pFiles->push_back(std::move(file));
    // The lock and trap panels' pictures.
    for (DemoFile& file : BuildDemoLockAndTrapImages())
        pFiles->push_back(std::move(file));
    // The NPC interaction subscreen's pictures.
    for (DemoFile& file : BuildDemoTalkPanelImages())
        pFiles->push_back(std::move(file));
    // The review-character screen's pictures.
    for (DemoFile& file : BuildDemoReviewImages())
        pFiles->push_back(std::move(file));
    // The party creation and character generation screens' pictures.
    for (DemoFile& file : BuildDemoCharGenImages())
        pFiles->push_back(std::move(file));
    pFiles->push_back({"Data\\Monsters\\Bitmaps\\Shadow.tga", ShadowTextureBytes()});
    pFiles->push_back({DEMO_LANTERN_CYCLE_PATH, DemoLanternCycleBytes()});
    for (DemoFile& file : BuildDemoMonsterFiles())
        pFiles->push_back(std::move(file));
    for (DemoFile& file : BuildDemoObjectFiles())
        pFiles->push_back(std::move(file));
    // The developer tools' 3D cursor model.
    for (DemoFile& file : BuildDemoDevToolFiles())
        pFiles->push_back(std::move(file));
    // The conversation scripts.
    for (DemoFile& file : BuildDemoScriptFiles())
        pFiles->push_back(std::move(file));
    // ---- the talk keyword files
    for (DemoFile& file : BuildDemoKeywordFiles())
        pFiles->push_back(std::move(file));
    pFiles->push_back({VIDEO_CONFIG_GAME_PATH, VideoConfigBytes()});
    // ---- the front end: the intro movie, the main menu and the credits
    if (!BuildDemoFrontEndFiles(pFiles, pError))
        return false;
    std::vector<DemoLevelSource> levels;
    for (const std::filesystem::path& source : DemoLevelSources(sources.dataDirectory))
    {
        DemoLevelSource level;
        if (!ReadDemoLevelSource(source, &level, pError))
            return false;
        for (DemoFile& file : BuildDemoLevelFiles(level))
            pFiles->push_back(std::move(file));
        levels.push_back(std::move(level));
    }
    // The footsteps of the levels' floors.
    for (DemoFile& file : BuildDemoFootstepSounds(DemoFootstepPairs(levels)))
        pFiles->push_back(std::move(file));
    // ---- the options screen
    for (DemoFile& file : BuildDemoOptionsImages())
        pFiles->push_back(std::move(file));
    // ---- the level-loading, journal and automap screens
    if (!BuildDemoScreenFiles(sources.fontDirectory, pFiles, pError))
        return false;
    // ---- last: the image table's pictures no builder above draws
    for (DemoFile& file : BuildDemoImageTableFill(*pFiles))
        pFiles->push_back(std::move(file));
    return true;
}

namespace
{
// Two builders writing one game file would leave whichever came last; the
// error names every such file at once.
bool EveryPathOnce(const std::vector<DemoFile>& files, std::string* pError)
{
    std::set<std::string> seen;
    std::string twice;
    for (const DemoFile& file : files)
        if (!seen.insert(file.gamePath).second)
            twice += (twice.empty() ? "" : ", ") + file.gamePath;
    if (twice.empty())
        return true;
    *pError = "more than one builder writes " + twice;
    return false;
}
} // namespace

bool WriteDemoDataSet(const std::filesystem::path& output, const DemoSources& sources,
                      std::string* pError)
{
    std::vector<DemoFile> files;
    if (!BuildDemoFiles(sources, &files, pError))
        return false;
    if (!EveryPathOnce(files, pError))
        return false;

    std::vector<LibraryWriter> libraries;
    for (const DemoLibrary& library : DEMO_LIBRARIES)
        libraries.emplace_back(library.zName, library.zPrefix);

    for (const DemoFile& file : files)
    {
        const bool fLoose = IsLooseDemoFile(file.gamePath);
        if (IsDemoLevelFile(file.gamePath))
        {
            // Unchanged level sources keep their times, so that the levels
            // are compiled again only when their sources change.
            const std::filesystem::path path = HostPathOf(output, file.gamePath);
            if (!SameBytesOnDisk(path, file.bytes) && !WriteHostFile(path, file.bytes, pError))
                return false;
            continue;
        }
        size_t library = fLoose ? NO_LIBRARY : LibraryFor(file.gamePath);
        if (library == NO_LIBRARY)
        {
            // The player's own files (the setup program's choice, edited key
            // bindings) are only written when missing, so a choice survives.
            const std::filesystem::path path = HostPathOf(output, file.gamePath);
            std::error_code error;
            if (fLoose && std::filesystem::exists(path, error))
                continue;
            if (!WriteHostFile(path, file.bytes, pError))
                return false;
            continue;
        }
        std::string name =
            file.gamePath.substr(std::string(DEMO_LIBRARIES[library].zPrefix).size());
        if (!libraries[library].AddFile(name, file.bytes))
        {
            *pError = "cannot pack " + file.gamePath;
            return false;
        }
    }

    for (size_t i = 0; i < libraries.size(); ++i)
    {
        std::filesystem::path path = HostPathOf(output, DEMO_LIBRARIES[i].zGamePath);
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        if (!libraries[i].Write(path.string()))
        {
            *pError = "cannot write " + path.string();
            return false;
        }
    }
    // The locks, traps and monster generators of each level go into its
    // static status file.
    if (!CompileDemoLevels(output, pError, nullptr, DemoCompile::OnlyOutOfDate))
        return false;
    for (const std::filesystem::path& source : DemoLevelSources(sources.dataDirectory))
    {
        DemoLevelSource level;
        if (!ReadDemoLevelSource(source, &level, pError) ||
            !WriteDemoMasterStatus(output, level, pError))
            return false;
    }
    for (const std::filesystem::path& source : DemoLevelSources(sources.dataDirectory))
    {
        DemoLevelSource level;
        if (!ReadDemoLevelSource(source, &level, pError) ||
            !WriteDemoWayPoints(output, level, pError))
            return false;
    }
    return true;
}
