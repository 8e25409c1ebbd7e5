// Start-up on a copy of the demo data set with one damaged file put in front
// of the library's copy: the game ends through FatalError with a message
// that names the file by its game path and says in words what is wrong with
// it, on stderr and in the "Error" box, with exit status 1 and no raw bytes.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "FrontEndSteps.h"
#include "GameSession.h"

// The shell's header cannot be included beside the video layer's (see
// GameSession.h); the text of the fatal error that ended a run.
const char* GetFatalErrorText();

namespace
{
using e2e::GameSession;
using e2e::GameTest;

struct DamagedFileCase
{
    const char* zName;
    const char* zFile;     // the damaged file, a game path with '/'
    std::string bytes;     // what it holds
    const char* zGamePath; // the file as the message names it
    const char* zFault;    // a part of the message that says what is wrong
    // A broken invariant of the reader, which the developer text frames.
    bool fAssertion = false;
    // Read when a new game loads its first level, not at the start.
    bool fNewGame = false;
    // The file's own bytes cut to half instead of the bytes above.
    bool fHalve = false;
};

std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int value : values)
        bytes.push_back(static_cast<char>(value));
    return bytes;
}

// A little-endian count followed by a few bytes of records.
std::string Count(unsigned uiCount, size_t extra = 0)
{
    return Bytes({int(uiCount & 0xFF), int((uiCount >> 8) & 0xFF), int((uiCount >> 16) & 0xFF),
                  int(uiCount >> 24)}) +
           std::string(extra, '\x5A');
}

bool PrintableText(const std::string& text)
{
    for (char c : text)
        if (c != '\n' &&
            (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E))
            return false;
    return true;
}

class DamagedFileTest : public GameTest, public ::testing::WithParamInterface<DamagedFileCase>
{
};

// What the child of the death test checks: a start that ends with the
// fatal text, the box and status 1. Empty when all hold, else what failed.
std::string CheckFatalStart(const DamagedFileCase& c)
{
    GameSession session;
    std::string failure = session.Start("/WINDOW /NOSOUND");
    INT32 iStatus = session.ExitStatus();
    if (failure.empty() && c.fNewGame)
    {
        try
        {
            e2e::SkipIntroToMainMenu(session);
            e2e::StartOneMemberNewGame(session);
            return "the new game started";
        }
        catch (const e2e::FatalExit& exit)
        {
            failure = std::string("fatal error: ") + GetFatalErrorText();
            iStatus = exit.iStatus;
        }
    }
    if (failure.rfind("fatal error: ", 0) != 0)
        return "no fatal error: " + failure;
    const std::string text = failure.substr(std::string("fatal error: ").size());
    if (text.find(c.zGamePath) == std::string::npos)
        return "the file is not named: " + text;
    if (text.find(c.zFault) == std::string::npos)
        return "the fault is not said: " + text;
    if (!PrintableText(text))
        return "raw bytes: " + text;
    if (!c.fAssertion && text.find("Expression [") != std::string::npos)
        return "a bare expression: " + text;
    if (session.MessageBoxes().size() != 1 || session.MessageBoxes()[0] != "Error: " + text)
        return "the box does not show the text: " + text;
    if (iStatus != 1 || !(session.WasShutDown() || e2e::ShellShutdownDone()))
        return "exit status " + std::to_string(iStatus);
    return "";
}

// Each run is a process of its own, as the program is: a start that ends
// half-way leaves the game's tables as the process would leave them.
TEST_P(DamagedFileTest, EndsWithAFatalErrorNamingTheFileAndTheFault)
{
    const DamagedFileCase& c = GetParam();
    if (c.fHalve)
    {
        std::vector<UINT8> bytes = m_dir.ReadFile(c.zFile);
        bytes.resize(bytes.size() / 2);
        m_dir.WriteFile(c.zFile, bytes);
    }
    else
        m_dir.WriteFile(c.zFile, c.bytes);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string problem = CheckFatalStart(c);
            std::fprintf(stderr, "%s\n", problem.empty() ? "CHECKED" : problem.c_str());
            std::fflush(stderr);
            // The child ends without destructors (which would run the
            // leak check over the ended game): its folders go by hand.
            std::error_code ignored;
            std::filesystem::remove_all(m_dir.Path(), ignored);
            std::filesystem::remove_all(e2e::PristineDemoData(nullptr), ignored);
            std::_Exit(problem.empty() ? 1 : 99);
        },
        ::testing::ExitedWithCode(1), "CHECKED");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFileTest,
    ::testing::Values(
        DamagedFileCase{"ItemsCountPastTheEnd", "Data/Databases/Items.DBS", Count(0xFFFFFFFF),
                        "Data\\Databases\\Items.DBS",
                        "its count of 4294967295 items does not fit the file, which holds 0"},
        DamagedFileCase{"ItemsCutInARecord", "Data/Databases/Items.DBS", Count(2, 40),
                        "Data\\Databases\\Items.DBS", "its count of 2 items does not fit"},
        DamagedFileCase{"DropTablesWithoutACount", "Data/Databases/ItemTables.DBS", Bytes({1, 0}),
                        "Data\\Databases\\ItemTables.DBS",
                        "too short to hold its count of drop tables"},
        DamagedFileCase{"TooManySpecies", "Data/Databases/Monsters.DBS", Count(0xFFFFFFFF),
                        "Data\\Databases\\Monsters.DBS",
                        "its count of 4294967295 species is more than the 1000 the game holds"},
        DamagedFileCase{"SpeciesWithoutACount", "Data/Databases/Monsters.DBS", Bytes({3}),
                        "Data\\Databases\\Monsters.DBS", "too short to hold its count of species"},
        DamagedFileCase{"NPCsPastTheEnd", "Data/Databases/NPC.DBS", Count(7),
                        "Data\\Databases\\NPC.DBS", "its count of 7 NPCs does not fit the file"},
        DamagedFileCase{"FactsWithoutACount", "Data/Databases/FACT.DBS", Bytes({9, 9, 9}),
                        "Data\\Databases\\FACT.DBS", "too short to hold its record count"},
        DamagedFileCase{"CutFont", "Data/Fonts/LargeFont.dvg", std::string("DVCI\x01", 5),
                        "Data\\Fonts\\LargeFont.dvg",
                        "the font is damaged: it is not a readable font image"},
        DamagedFileCase{"CursorImageOfJunk", "Data/Cursors/2D-Cursors.dvg", Count(7, 9),
                        "Data\\Cursors\\2D-Cursors.dvg",
                        "the image is damaged: it is not a readable image file"},
        DamagedFileCase{"GameTextsCountPastTheEnd", "Data/Strings/StringData.DAT",
                        Count(0xFFFFFFFF, 8), "Data\\Strings\\StringData.DAT",
                        "count 4294967295 does not fit the file", true},
        DamagedFileCase{"GameTextCut", "Data/Strings/StringData.DAT", Count(1) + Count(40) + "ab",
                        "Data\\Strings\\StringData.DAT", "text 0 has a bad length 40", true},
        DamagedFileCase{"VideoDeviceOfJunk", "3DVideo.CFG", std::string("\x01\x02\x03\n640\n"),
                        "3DVideo.CFG",
                        "it names the video device \"\\x01\\x02\\x03\", which cannot be started"},
        DamagedFileCase{"GenericButtonOfJunk", "Data/Message Box/GENBUTN.DVG", Count(3, 3),
                        "Data\\Message Box\\GENBUTN.DVG",
                        "a generic button image is damaged: it is not a readable image file"},
        DamagedFileCase{"LevelCutInHalf", "Levels/Monastery/Monastery1.pvl", "",
                        "Levels\\Monastery\\Monastery1.", "Wrong offset in .pvl file after", false,
                        true, true},
        DamagedFileCase{"EmptySkyLevel", "Levels/Monastery/DefaultSky.lvl", "",
                        "Levels\\Monastery\\DefaultSky.", "the level file is damaged", true, true},
        DamagedFileCase{"LevelTextureOfJunk", "Levels/Monastery/Bitmaps/cloisterwall.tga",
                        Count(9, 20), "Levels\\Monastery\\Bitmaps\\cloisterwall.tga",
                        "the texture image is damaged: it is not a readable image file", false,
                        true},
        DamagedFileCase{"EmptyLevelTable", "Data/Databases/LEVELS.DBS", std::string(),
                        "Data\\Databases\\LEVELS.DBS", "too short to hold its record count"}),
    [](const ::testing::TestParamInfo<DamagedFileCase>& info) { return info.param.zName; });
} // namespace
