// The combat sounds: the hit-sound table as the demo generator writes it and
// as damaged files break it, the fallbacks of its lookups, and the sounds
// played on the recording back end with their volume and the combat's wait.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/Ail.h"
#include "audio/RecordingBackend.h"
#include "combat/Combat.h"
#include "combat/CombatSounds.h"
#include "demo/DemoCombatSounds.h"
#include "fixtures/Fixtures.h"
#include "game/Configuration.h"
#include "platform/Clock.h"
#include "platform/FileManager.h"
#include "platform/Library.h"
#include "platform/Sound.h"
#include "sr/srAssert.h"

namespace
{
// File scope because the assertion handler is a plain function and can't reach the fixture. SetUp
// empties it before each test.
std::vector<std::string> s_assertions;

// Records the failed assertion and returns, so the code under test carries on past it. That is
// what lets the format error test look at what the loader keeps afterwards. A null message is
// stored as an empty text.
void RecordAssertion(const char* zExpression, const char*, int, const char* zMessage)
{
    s_assertions.push_back(std::string(zExpression) + " " + (zMessage ? zMessage : ""));
}

// Game paths are written with backslashes, which only some hosts take as separators. Forward
// slashes work on all of them, so "Data\\Sound" becomes "Data/Sound".
std::string HostPath(const std::string& gamePath)
{
    std::string path = gamePath;
    for (char& c : path)
        c = c == '\\' ? '/' : c;
    return path;
}

// Random(n) answers k for this raw draw.
INT32 RandFor(UINT32 k, UINT32 n)
{
    // The division rounds up, because a draw rounded down would still belong to k - 1. Were the
    // maximum 100, k 1 of n 3 would give 34: 34 * 3 / 100 is 1, while 33 * 3 / 100 is 0.
    return static_cast<INT32>((k * GAME_RAND_MAX + n - 1) / n);
}

// The last line gets its line end too, so results can be joined with further text: two of "Swing"
// give "Swing\r\nSwing\r\n".
std::string Lines(UINT32 uiCount, const char* zName)
{
    std::string text;
    for (UINT32 i = 0; i < uiCount; ++i)
        text += std::string(zName) + "\r\n";
    return text;
}

class CombatSounds : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        s_assertions.clear();
        m_previousAssert = srAssertGetFunc();
        srAssertSetFunc(RecordAssertion);
        for (const DemoFile& file : BuildDemoCombatSoundFiles())
            m_dir.WriteFile(HostPath(file.gamePath), file.bytes);
        // The database is closed before the directory changes, so that lookups start afresh in the
        // temporary directory filled just above.
        ShutdownFileDatabase();
        SetGameDirectory(m_dir.Path().c_str());
        // An empty sleep keeps the sound shutdown in TearDown from waiting in real time.
        SetSoundShutdownSleep([](UINT32) {});
        // The recording back end has to be in place before StartSound, which opens the sound
        // system on it.
        AIL_install_backend(&m_backend);
        SetSoundEnabled(true);
        ASSERT_TRUE(StartSound());
        m_savedVolume = gConfig.ubSoundVolume;
        // A fixed player volume gives the volume test a result that can be worked out by hand.
        gConfig.ubSoundVolume = 64;
    }
    void TearDown() override
    {
        FreeHitSounds();
        gConfig.ubSoundVolume = m_savedVolume;
        // The sound system stops while the back end and the empty sleep are still installed. The
        // back end is a member of the fixture, so it must be uninstalled before the fixture is
        // destroyed.
        ShutdownSound();
        AIL_install_backend(nullptr);
        SetSoundShutdownSleep(nullptr);
        ShutdownFileDatabase();
        SetGameDirectory(nullptr);
        srAssertSetFunc(m_previousAssert);
    }
    // Replaces the table with a text of the test's own.
    bool LoadTable(const std::string& text)
    {
        m_dir.WriteFile(HostPath(HIT_SOUNDS_PATH), text);
        return LoadHitSounds();
    }

    fixtures::TempDir m_dir;
    RecordingAudioBackend m_backend;
    srAssertFunc m_previousAssert = nullptr;
    UINT8 m_savedVolume = 0;
};

// The lookup has two fallbacks. An empty cell inside the table takes row 0 of its column, while a
// row outside 0..27 or a column outside 0..11 gives the fixed name "HIT".
TEST_F(CombatSounds, TheDemoTableNamesEveryClassAndFallsBackToRowZero)
{
    ASSERT_TRUE(LoadHitSounds());
    EXPECT_TRUE(s_assertions.empty());
    struct Case
    {
        INT32 iRow, iColumn;
        const char* zExpected;
    };
    for (const Case& c : std::vector<Case>{
             {0, 0, "HitFlesh"},
             {3, 0, "HitArrow"},
             {9, 0, "HitPunch"},
             {10, 0, "HitFlesh"}, // empty cell: row 0 of its column
             {5, 3, "HitFlesh"},  // a column of one row
             {9, 2, "HitMetal"},  // the empty hand on metal
             {27, 1, "HitLeather"},
             {28, 0, "HIT"}, // classes 28..37 have no impact row
             {37, 0, "HIT"},
             {-1, 0, "HIT"},
             {0, 12, "HIT"},
             {0, -1, "HIT"},
         })
        EXPECT_STREQ(HitSoundName(c.iRow, c.iColumn), c.zExpected) << c.iRow << "," << c.iColumn;
    EXPECT_STREQ(AttackSoundName(0), "Swing");
    EXPECT_STREQ(AttackSoundName(3), "Shoot");
    EXPECT_STREQ(AttackSoundName(WPNSND_EMPTY_HAND), "Punch");
    EXPECT_STREQ(AttackSoundName(37), "Swing");
    // Attack names have no general default: outside 0..37 the result is null, not a name.
    EXPECT_EQ(AttackSoundName(38), nullptr);
    EXPECT_EQ(AttackSoundName(-1), nullptr);
}

TEST_F(CombatSounds, CommentsAndColumnHeadersFollowEachSection)
{
    // First section: '*' and '#' both begin a comment, blank remainders are
    // skipped. Second: a '#' anywhere opens a column, even inside a comment.
    const std::string text = "First # a comment * more\r\n"
                             "   \r\n"
                             "* nothing here\r\n"
                             "Second * swish\t \r\n" +
                             Lines(36, "Other") +
                             "#\r\n"
                             "Flesh   \r\n"
                             "Bone * a comment # opens column 1\r\n"
                             "Wood\r\n"
                             "\r\n"
                             "* skipped\r\n"
                             "Stone\n"
                             "# last\n"
                             "Glass"; // no line feed at the end
    // First, Second and the 36 others make up the 38 attack names; the blank line and the pure
    // comment don't count. The line with Bone opens column 1 without storing Bone, so column 0
    // holds Flesh alone and its row 1 falls back to it.
    ASSERT_TRUE(LoadTable(text));
    EXPECT_TRUE(s_assertions.empty());
    EXPECT_STREQ(AttackSoundName(0), "First");
    EXPECT_STREQ(AttackSoundName(1), "Second");
    EXPECT_STREQ(AttackSoundName(37), "Other");
    EXPECT_STREQ(HitSoundName(0, 0), "Flesh");
    EXPECT_STREQ(HitSoundName(1, 0), "Flesh") << "the comment line's sound is not read";
    EXPECT_STREQ(HitSoundName(0, 1), "Wood");
    EXPECT_STREQ(HitSoundName(1, 1), "Stone");
    EXPECT_STREQ(HitSoundName(0, 2), "Glass");
}

// A format error raises one assertion, yet the load still succeeds and what was read before it
// stays usable.
TEST_F(CombatSounds, FormatErrorsAssertAndKeepTheRest)
{
    struct Case
    {
        std::string text;
        const char* zAssertion;
    };
    const std::string attacks = Lines(38, "Swing");
    // In turn: one attack name too few, a sound before any column header, a 29th row in a column
    // of 28, and a sound after a 13th header where only 12 columns exist. The last shows the same
    // expression as the second, since neither sound has a valid column.
    for (const Case& c : std::vector<Case>{
             {Lines(37, "Swing"), "(iRow == WPNSND_NUM_WEAPONS)"},
             {attacks + "Early\r\n# flesh\r\nFlesh\r\n", "(iColumn >= 0)"},
             {attacks + "# flesh\r\n" + Lines(29, "Flesh"), "(iRow >= 0)"},
             {attacks + Lines(13, "#") + "Late\r\n", "(iColumn >= 0)"},
         })
    {
        s_assertions.clear();
        EXPECT_TRUE(LoadTable(c.text));
        ASSERT_EQ(s_assertions.size(), 1u) << c.zAssertion;
        EXPECT_NE(s_assertions[0].find(c.zAssertion), std::string::npos) << s_assertions[0];
        // Only the text with 29 rows has two Flesh lines in succession, so this picks out that
        // case.
        if (c.text.find("Flesh\r\nFlesh") != std::string::npos)
        {
            EXPECT_STREQ(HitSoundName(27, 0), "Flesh") << "the 28 before the 29th stand";
        }
    }
}

TEST_F(CombatSounds, AMissingTableIsAFailure)
{
    m_dir.WriteFile(HostPath(HIT_SOUNDS_PATH), std::string());
    std::filesystem::remove(m_dir / HostPath(HIT_SOUNDS_PATH));
    EXPECT_FALSE(LoadHitSounds());
    // Cell 0,0 lies inside the table, so the answer is its cleared content and not "HIT".
    EXPECT_STREQ(HitSoundName(0, 0), "") << "the tables are cleared first";
}

// The first 255 characters are kept. The other 45 must not turn into a line of their own, or row 1
// would hold them instead of "Swing". With the 37 lines that follow, the section still has its 38
// names.
TEST_F(CombatSounds, ALongLineIsCutAndItsRestDropped)
{
    const std::string longName(300, 'x');
    ASSERT_TRUE(LoadTable(longName + "\r\n" + Lines(37, "Swing") + "# flesh\r\nFlesh\r\n"));
    EXPECT_EQ(std::string(AttackSoundName(0)), std::string(255, 'x'));
    EXPECT_STREQ(AttackSoundName(1), "Swing");
    EXPECT_STREQ(HitSoundName(0, 0), "Flesh");
}

TEST_F(CombatSounds, VolumeScalesByThePlayersSoundVolume)
{
    ASSERT_TRUE(LoadHitSounds());
    const INT32 iQuiet = CombatSound("HitFlesh", 1, false, 42);
    ASSERT_NE(iQuiet, NO_SOUND);
    // 42 * 64 is 2688, and 2688 / 127 is cut from 21.17 to 21.
    EXPECT_EQ(GetSoundVolume(iQuiet), 21) << "42 x 64 / 127";
    // A volume of -1 asks for the default, which has to match that of the same file played
    // directly, without the combat's own scaling.
    const INT32 iDefault = CombatSound("HitFlesh", 1, false, -1);
    const INT32 iPlain = PlaySoundFile("Data\\Sound\\Combat\\HitFlesh.wav");
    ASSERT_NE(iDefault, NO_SOUND);
    EXPECT_EQ(GetSoundVolume(iDefault), GetSoundVolume(iPlain));
}

TEST_F(CombatSounds, AWaitedSoundHoldsTheCombatStep)
{
    CombatState state;
    // The global points at a local object, so it is set back to null before the test returns.
    gpCombat = &state;
    const INT32 iFree = CombatSound("Swing", 1, false, 0);
    EXPECT_NE(iFree, NO_SOUND);
    EXPECT_EQ(state.fWaitForSound, 0);
    const INT32 iWaited = CombatSound("Swing", 1, true, 0);
    EXPECT_EQ(state.fWaitForSound, 1);
    // The combat keeps the handle of the sound it waits for, not just the flag.
    EXPECT_EQ(state.uiWaitSound, UINT32(iWaited));
    // A missing file is logged, plays nothing and leaves the wait alone.
    state.fWaitForSound = 0;
    fixtures::CapturedDebugOutput debug;
    EXPECT_EQ(CombatSound("Nothing", 1, true, 0), NO_SOUND);
    EXPECT_TRUE(debug.Contains("CombatSound: ERROR - Sound file Data\\Sound\\Combat\\Nothing.wav "
                               "not found"));
    EXPECT_EQ(CombatSound("..\\..\\Data\\Sound\\Combat\\Swing", 1, true, 0), NO_SOUND)
        << "a name may not leave the sound folder";
    EXPECT_EQ(state.fWaitForSound, 0);
    gpCombat = nullptr;
}

TEST_F(CombatSounds, VariantsAreNumberedFromOne)
{
    for (const char* zName : {"Clash1", "Clash2", "Clash3"})
        m_dir.WriteFile(HostPath(std::string("Data\\Sound\\Combat\\") + zName + ".wav"),
                        BuildDemoCombatSoundFiles()[1].bytes);
    // The Clash files were written after SetUp had set the directory, so the database is closed
    // and the directory set again before they are looked up.
    ShutdownFileDatabase();
    SetGameDirectory(m_dir.Path().c_str());
    // The scripted draws are 1 and 2 out of 0..2. Numbering from one turns them into Clash2 and
    // Clash3, so Clash1 is never loaded and has no cache entry.
    fixtures::ScriptedRandom random({RandFor(1, 3), RandFor(2, 3)});
    EXPECT_NE(CombatSound("Clash", 3, false, 0), NO_SOUND);
    EXPECT_NE(CombatSound("Clash", 3, false, 0), NO_SOUND);
    EXPECT_EQ(FindSoundCacheEntry("Data\\Sound\\Combat\\Clash1.wav"), -1);
    EXPECT_GE(FindSoundCacheEntry("Data\\Sound\\Combat\\Clash2.wav"), 0);
    EXPECT_GE(FindSoundCacheEntry("Data\\Sound\\Combat\\Clash3.wav"), 0);
}
} // namespace
