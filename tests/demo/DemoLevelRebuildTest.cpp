// The game's own way to the demo level's run-time files, through the
// composition root: the world asks whether the octree file is current and
// reads it, and the octree's reader has the level compiler rebuild the
// files when they are missing, older than the editor files or of an older
// version. A file cut short is refused with the reader's message, one of a
// newer version ends the game with its message; nothing crashes.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "DemoLevelSupport.h"
#include "compiler/OctBuild.h"
#include "demo/DemoLevels.h"
#include "fixtures/NotBuiltFixtures.h"
#include "platform/Fatal.h"
#include "platform/FileManager.h"
#include "render/dvBinIStream.h"
#include "services/ServiceRegistry.h"
#include "services/WorldServices.h"
#include "sr/srAssert.h"
#include "sr/srCore.h"
#include "wiring/Wiring.h"
#include "world/GameData.h"
#include "world/Octree.h"

namespace
{
// Each test runs on its own copy of a demo level that is compiled once for the whole suite, so it
// can spoil files freely and still compare them with untouched bytes. The fixture swaps the build
// display, the fatal error handler and the assert function for recording or throwing ones, and
// puts the previous ones back afterwards. The tests spoil the files, go through
// ReadTheWayTheWorldDoes, then look at its result, the keys asked for, the printed lines and the
// collected assert messages. The fatal handler throws GameEnded, so an ended game arrives in the
// test as an exception.
struct GameEnded : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// The options screen is answered with ENTER; the status lines are kept.
class EnterDisplay final : public BuildDisplay
{
  public:
    void SaveFogAndBlacken() override {}
    void RestoreFog() override {}
    void ClearRect(INT32, INT32, INT32, INT32) override {}
    void PrintLine(INT32, INT32, const std::u16string& text) override
    {
        // Each UTF-16 unit is narrowed to one char, which keeps ASCII text such as BUILT_MESSAGE
        // intact. The newline keeps separate lines from running together in a search.
        printed += std::string(text.begin(), text.end()) + "\n";
    }
    void InvalidateRect(INT32, INT32, INT32, INT32) override {}
    void RenderFrames(INT32) override {}
    UINT32 WaitForKey() override
    {
        // The count tells the tests whether a build was offered: 0 means the files were read as
        // they stood, 1 means one options screen was accepted.
        ++iKeys;
        return ENTER_KEY;
    }

    static constexpr UINT32 ENTER_KEY = 13;
    std::string printed;
    int iKeys = 0;
};

// The assert handler captures nothing, so its messages go to a static list; SetUp empties it for
// each test.
std::vector<std::string> s_asserts;

class DemoLevelRebuild : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        s_pOriginal = new fixtures::TempDir();
        demotest::WriteDemoLevel(*s_pOriginal);
        // The outcome is kept here and asserted in SetUp, so a failed compile fails every test
        // with the compiler's own message.
        s_fCompiled = CompileDemoLevels(s_pOriginal->Path(), &s_error);
    }
    static void TearDownTestSuite()
    {
        delete s_pOriginal;
        s_pOriginal = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_fCompiled) << s_error;
        std::filesystem::copy(s_pOriginal->Path(), m_dir.Path(),
                              std::filesystem::copy_options::recursive);
        m_dir.EnterAsWorkingDirectory();
        SetGameDirectory(m_dir.Path().c_str());
        WireSubsystems();
        ResetBuildStatus();
        ResetBuildOptions();
        m_pPreviousDisplay = SetBuildDisplay(&m_display);
        m_previousFatal = SetFatalErrorHandler([](const char* zText) { throw GameEnded(zText); });
        m_previousAssert = srAssertGetFunc();
        s_asserts.clear();
        // This handler records the message and returns, unlike the fatal handler, which throws. A
        // null message still counts, as an empty string.
        srAssertSetFunc([](const char*, const char*, int, const char* zMessage)
                        { s_asserts.push_back(zMessage ? zMessage : ""); });
        // Started after the handlers are in place, so an assert raised during start-up is recorded
        // too.
        srInit();
        RegisterTextureStreams();
    }
    void TearDown() override
    {
        srExit();
        srAssertSetFunc(m_previousAssert);
        SetFatalErrorHandler(m_previousFatal);
        SetBuildDisplay(m_pPreviousDisplay);
        BuildLog(BUILD_LOG_CLOSE, nullptr);
        ResetBuildStatus();
        UnwireSubsystems();
        // ReadTheWayTheWorldDoes frees the tree and game data it read, so an address left in these
        // globals must not reach the next test.
        gpOctree = nullptr;
        gpGameData = nullptr;
        SetGameDirectory("");
    }

  public:
    // The spoilers of the table below reach these.
    std::vector<UINT8> Original(const std::string& gamePath) const
    {
        // Reads the suite's directory, not m_dir, so the answer stays the same after a test has
        // spoiled its copy.
        return s_pOriginal->ReadFile(demotest::Host(gamePath));
    }
    std::filesystem::path HostPath(const std::string& gamePath) const
    {
        return m_dir / demotest::Host(gamePath);
    }
    void Age(const std::string& gamePath, int iSeconds)
    {
        const auto path = HostPath(gamePath);
        // The new time is counted back from the file's own time, not from the present.
        std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) -
                                                   std::chrono::seconds(iSeconds));
    }

  protected:
    // What the world's level loading does: is the octree current, then read
    // it (building it first when it must be).
    bool ReadTheWayTheWorldDoes()
    {
        // Only a negative answer stops here. OCT_FILE_BUILD goes on to the read, which does the
        // building.
        WorldServices& world = GetWorldServices();
        if (world.CheckOctFileCurrent(demotest::OCT_PATH.c_str()) < 0)
            return false;
        fixtures::ExpectNotBuilt notBuilt({"Octree.ReadRegionLinks", "Octree.ReadSamplePoints"});
        GameData* pGameData = nullptr;
        // The caller owns both results. They are freed on return, so only the verdict leaves this
        // method.
        std::unique_ptr<Octree> pTree(world.ReadOctFile(demotest::OCT_PATH.c_str(), &pGameData));
        std::unique_ptr<GameData> ownGameData(pGameData);
        return pTree != nullptr && pGameData != nullptr && pTree->ulNumSubMeshes > 0;
    }

    static fixtures::TempDir* s_pOriginal;
    static bool s_fCompiled;
    static std::string s_error;

  public:
    // Public because the case table's lambdas use it through a DemoLevelRebuild pointer; a test
    // class derived from the fixture may reach protected members only through its own type.
    fixtures::TempDir m_dir;

  protected:
    EnterDisplay m_display;
    BuildDisplay* m_pPreviousDisplay = nullptr;
    FatalErrorHandler m_previousFatal = nullptr;
    srAssertFunc m_previousAssert = nullptr;
};

fixtures::TempDir* DemoLevelRebuild::s_pOriginal = nullptr;
bool DemoLevelRebuild::s_fCompiled = false;
std::string DemoLevelRebuild::s_error;

constexpr const char* BUILT_MESSAGE = "PREPROCESSING SUCCESSFUL -- NOW LOADING LEVEL.";

TEST_F(DemoLevelRebuild, CurrentFilesAreReadAsTheyAre)
{
    // An unchanged write time shows that the file was not rewritten, which equal bytes alone would
    // not.
    const auto before = std::filesystem::last_write_time(HostPath(demotest::OCT_PATH));
    ASSERT_TRUE(ReadTheWayTheWorldDoes());
    EXPECT_EQ(m_display.iKeys, 0) << "no build";
    EXPECT_EQ(std::filesystem::last_write_time(HostPath(demotest::OCT_PATH)), before);
    EXPECT_TRUE(s_asserts.empty());
}

TEST_F(DemoLevelRebuild, MissingOldOrEarlierVersionFilesAreRebuiltAlike)
{
    struct Case
    {
        const char* zName;
        // A plain function pointer, so the lambdas capture nothing and get the fixture as their
        // argument.
        void (*pfnSpoil)(DemoLevelRebuild*);
    } cases[] = {
        {"octree file removed",
         [](DemoLevelRebuild* p) { std::filesystem::remove(p->HostPath(demotest::OCT_PATH)); }},
        {"processed level removed",
         [](DemoLevelRebuild* p) { std::filesystem::remove(p->HostPath(demotest::PVL_PATH)); }},
        {"both older than the editor level",
         [](DemoLevelRebuild* p)
         {
             // The editor level keeps its time, so going back an hour puts both built files behind
             // it.
             p->Age(demotest::OCT_PATH, 3600);
             p->Age(demotest::PVL_PATH, 3600);
         }},
        {"octree file of version 33",
         [](DemoLevelRebuild* p)
         {
             // The first byte holds the version: 33 counts as earlier here and 35 as newer in the
             // last test.
             std::vector<UINT8> oct = p->m_dir.ReadFile(demotest::Host(demotest::OCT_PATH));
             oct[0] = 33;
             p->m_dir.WriteFile(demotest::Host(demotest::OCT_PATH), oct);
         }},
    };
    // The cases share one directory, so each starts from the files the previous one rebuilt. The
    // closing checks of each pass confirm that they are whole and current again.
    for (const Case& c : cases)
    {
        c.pfnSpoil(this);
        m_display.printed.clear();
        m_display.iKeys = 0;
        // Asking must not build by itself: the question is put here and again inside the read, yet
        // one key press is expected in all.
        EXPECT_EQ(CheckOctFileCurrent(demotest::OCT_PATH.c_str()), OCT_FILE_BUILD) << c.zName;
        EXPECT_TRUE(ReadTheWayTheWorldDoes()) << c.zName;
        EXPECT_EQ(m_display.iKeys, 1) << c.zName << ": the options screen was accepted";
        EXPECT_NE(m_display.printed.find(BUILT_MESSAGE), std::string::npos) << c.zName << "\n"
                                                                            << m_display.printed;
        // The same files as the demo's own compile.
        EXPECT_TRUE(m_dir.ReadFile(demotest::Host(demotest::OCT_PATH)) ==
                    Original(demotest::OCT_PATH))
            << c.zName;
        // Checked in every case, including those that spoiled only the octree file.
        EXPECT_TRUE(m_dir.ReadFile(demotest::Host(demotest::PVL_PATH)) ==
                    Original(demotest::PVL_PATH))
            << c.zName;
        EXPECT_EQ(CheckOctFileCurrent(demotest::OCT_PATH.c_str()), OCT_FILE_CURRENT) << c.zName;
        EXPECT_TRUE(s_asserts.empty()) << c.zName;
    }
}

// A section whose terminator is missing is a broken invariant with its
// message; a file cut inside a section fails the load silently and the level
// runs without it.
TEST_F(DemoLevelRebuild, AnOctreeFileCutShortIsRefused)
{
    const std::vector<UINT8> oct = Original(demotest::OCT_PATH);
    struct Case
    {
        size_t size;
        // Null means that the load must fail without any assert.
        const char* zMessage;
    } const cases[] = {
        {100, "ReadOctFile: Header of Oct file longer than expected."},
        {oct.size() / 2, nullptr},
        {oct.size() - 4, "ReadOctFile: GameData portion of Oct file longer than expected."},
    };
    for (const Case& c : cases)
    {
        s_asserts.clear();
        // Every cut is taken from the full original, so the cuts do not add up. The version byte
        // survives in each, which is why no rebuild is expected.
        m_dir.WriteFile(demotest::Host(demotest::OCT_PATH),
                        std::vector<UINT8>(oct.begin(), oct.begin() + static_cast<long>(c.size)));
        EXPECT_FALSE(ReadTheWayTheWorldDoes()) << c.size;
        // A refused file must not leave a partly read tree as the current one.
        EXPECT_EQ(gpOctree, nullptr) << c.size;
        if (c.zMessage != nullptr)
        {
            // ASSERT leaves the test here if the list is empty, before front() is called on it.
            ASSERT_EQ(s_asserts.size(), 1u) << c.size;
            EXPECT_EQ(s_asserts.front(), c.zMessage);
        }
        else
            EXPECT_TRUE(s_asserts.empty()) << c.size << ": " << s_asserts.front();
        EXPECT_EQ(m_display.iKeys, 0) << "a file of the current version is not rebuilt";
    }
}

TEST_F(DemoLevelRebuild, AnOctreeFileOfANewerVersionEndsTheGame)
{
    std::vector<UINT8> oct = Original(demotest::OCT_PATH);
    oct[0] = 35;
    m_dir.WriteFile(demotest::Host(demotest::OCT_PATH), oct);
    try
    {
        // The result is ignored because the call should not return: the fatal handler's exception
        // has to skip the FAIL below.
        ReadTheWayTheWorldDoes();
        FAIL() << "the game went on";
    }
    catch (const GameEnded& e)
    {
        EXPECT_STREQ(e.what(), "EXE OUT OF DATE: Program is older than File version--There is a "
                               "new executable available.");
    }
}
} // namespace
