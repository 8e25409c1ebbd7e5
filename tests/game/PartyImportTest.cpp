/*
 * Checks the import of an earlier saved game into a new party, from the bytes on disk to the
 * finished character records. ImportTest writes synthetic saves into a temporary game directory.
 * Loader tests then call ImportParty or LoadVelmarinsGame and inspect ImportData, gStatus and the
 * captured debug text, while conversion tests use Convert to hand one raw record straight to
 * ConvertClass. Refused saves must leave the running party as it was, which SeatSentinel and
 * ExpectSentinelKept check from both sides of the call. ImportData and gStatus are global, so a
 * test reads them right after its own import.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "RulesWorld.h"
#include "fixtures/EarlierSaveWriter.h"
#include "fixtures/Fixtures.h"
#include "game/CharGeneration.h"
#include "game/ConditionsEnchantments.h"
#include "game/PartyImport.h"
#include "platform/FileManager.h"

using fixtures::EarlierCharacter;
using fixtures::EarlierSave;
using rulestest::RulesWorld;

namespace
{
// The import is given backslashes and its messages quote the path that way, while Write stores the
// same file with forward slashes relative to the temporary directory.
const char* const kPath = "Saves\\Import\\VELM.SAV";

EarlierCharacter Hero(UINT8 ubProfession, UINT8 ubRace = 0, UINT8 ubGender = 0)
{
    EarlierCharacter c;
    c.ubProfession = ubProfession;
    c.ubRace = ubRace;
    c.ubGender = ubGender;
    return c;
}

// Points the game at a private temporary directory for the length of one test. The destructor body
// restores the old directory before the members go, so the game is no longer using the temporary
// one when m_dir is destroyed.
class ImportTest : public ::testing::Test
{
  protected:
    ImportTest()
    {
        const char* zPrevious = GetGameDirectory();
        m_previousDirectory = zPrevious != nullptr ? zPrevious : "";
        SetGameDirectory(m_dir.Path().c_str());
        gStatus.fGameStarted = 0;
        // Opens spells 1 to 20 to the rules. The highest spell a profession is expected to learn
        // below is 14, so an expected spell is not missing merely because the world disallows it.
        for (UINT32 s = 1; s <= 20; ++s)
            world.allowedSpells.insert(s);
    }
    ~ImportTest() override
    {
        SetGameDirectory(m_previousDirectory.empty() ? nullptr : m_previousDirectory.c_str());
    }

    void Write(const EarlierSave& save) { Write(fixtures::WriteEarlierSave(save)); }
    void Write(const std::vector<UINT8>& bytes) { m_dir.WriteFile("Saves/Import/VELM.SAV", bytes); }

    // A member the import must not disturb when it refuses a saved game.
    void SeatSentinel()
    {
        // Slot 2 is the first one an import fills, so a save that is refused too late would
        // overwrite this member. The gold value 777 serves the same purpose for the party as a
        // whole.
        PCRecord* pPC = world.Member(2, u"Keep");
        pPC->iProfession = 0;
        pPC->iRace = 0;
        pPC->iGender = 0;
        gStatus.uiPartyGold = 777;
        gStatus.uiCharsInParty = 1;
    }

    void ExpectSentinelKept()
    {
        EXPECT_EQ(+gStatus.uiPartyGold, 777u);
        EXPECT_EQ(+gStatus.XChar[2].fOccupied, 1);
        EXPECT_EQ(+gStatus.Char[2].wszName[0], u'K');
        // Slot 3 would take the second imported member, so it must still be empty after a refusal.
        EXPECT_EQ(+gStatus.XChar[3].fOccupied, 0);
    }

    // Converts one character without going through the file. The writer still builds a whole save,
    // because that gives the record its real byte layout; m_layout then tells where the character
    // records start, and ConvertClass reads from that address.
    PCRecord Convert(const EarlierCharacter& c)
    {
        EarlierSave save;
        save.characters = {c};
        std::vector<UINT8> bytes = fixtures::WriteEarlierSave(save, &m_layout);
        PCRecord pc;
        ConvertClass(&pc, bytes.data() + m_layout.uiCharacters);
        return pc;
    }

    RulesWorld world;
    fixtures::CapturedDebugOutput debug;
    fixtures::EarlierSaveLayout m_layout{};

  private:
    fixtures::TempDir m_dir;
    std::string m_previousDirectory;
};
} // namespace

// ---- reading the saved game ----------------------------------------------------------

class ImportPartySizeTest : public ImportTest, public ::testing::WithParamInterface<UINT32>
{
};

TEST_P(ImportPartySizeTest, OneToSixCharactersJoinTheNewParty)
{
    const UINT32 n = GetParam();
    EarlierSave save;
    for (UINT32 i = 0; i < n; ++i)
    {
        // The modulo keeps the values within 14 professions, 11 races and 2 genders. With six
        // members the professions are 0, 2, 4, 6, 8 and 10.
        EarlierCharacter c = Hero(UINT8(i * 2 % 14), UINT8(i % 11), UINT8(i % 2));
        c.name = "member" + std::to_string(i);
        save.characters.push_back(c);
    }
    Write(save);
    // On success the seated member must give way: slot 2 is taken by the first import and the gold
    // of 777 is replaced.
    SeatSentinel();
    EXPECT_EQ(ImportParty(kPath), IMPORT_DONE);
    EXPECT_EQ(ImportData.uiImportPCCount, n);
    EXPECT_EQ(+gStatus.uiPartyGold, IMPORT_PARTY_GOLD);
    EXPECT_EQ(+gStatus.fImportedParty, 1);
    EXPECT_EQ(+gStatus.uiPCsInParty, n);
    for (UINT32 i = 0; i < MAX_CHARS; ++i)
    {
        // Imported members fill consecutive slots from 2 on, so a party of six takes slots 2 to 7.
        // Slots outside that range must stay empty.
        const bool fExpected = i >= 2 && i < 2 + n;
        EXPECT_EQ(gStatus.XChar[i].fOccupied != 0, fExpected) << i;
        if (!fExpected)
            continue;
        const PCRecord& pc = gStatus.Char[i];
        // The save holds "member0" and so on in lower case; the import capitalises the first
        // letter.
        EXPECT_EQ(+pc.wszName[0], u'M');
        // Slot i holds saved member i - 2. Slot 4, for example, is member 2 with earlier
        // profession 4, which the map turns into profession 3.
        EXPECT_EQ(+pc.iProfession, gEarlierProfessionMap[(i - 2) * 2 % 14]);
        EXPECT_EQ(+pc.uiHP, +pc.uiHPMax);
        rulestest::ExpectRecordInvariants(pc);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ImportPartySizeTest, ::testing::Values(1u, 6u));

class ImportBadSizeTest : public ImportTest, public ::testing::WithParamInterface<INT32>
{
};

TEST_P(ImportBadSizeTest, PartiesOfNoneOrMoreThanSixAreRefused)
{
    EarlierSave save;
    save.iPartySize = GetParam();
    // Seven full records are written whatever size the header claims, so the refusal comes from
    // the count itself and not from running out of data.
    save.characters.assign(7, Hero(0));
    Write(save);
    SeatSentinel();
    EXPECT_EQ(ImportParty(kPath), IMPORT_FAILED);
    EXPECT_TRUE(debug.Contains("LoadVelmarinsGame: ERROR - Invalid party size of " +
                               std::to_string(GetParam()) + " in " + kPath));
    EXPECT_TRUE(debug.Contains("ImportParty: ERROR - LoadVelmarinsGame"));
    ExpectSentinelKept();
}

INSTANTIATE_TEST_SUITE_P(Sizes, ImportBadSizeTest, ::testing::Values(0, 7, -2));

// One place to cut a save: a field of the layout plus a signed number of bytes. Using the layout
// keeps the cases right when the lengths of the lists before that place change.
struct CutCase
{
    // Printed when the message is not found. Some cases expect the same message, so the name tells
    // them apart.
    const char* zName;
    size_t fixtures::EarlierSaveLayout::*pField;
    INT32 iOffset;
    const char* zMessage;
};

class ImportTruncatedTest : public ImportTest, public ::testing::WithParamInterface<CutCase>
{
};

TEST_P(ImportTruncatedTest, AFileCutShortFailsWithThePartsMessage)
{
    const CutCase& c = GetParam();
    EarlierSave save;
    save.characters = {Hero(0), Hero(1)};
    fixtures::EarlierSaveLayout layout{};
    std::vector<UINT8> bytes = fixtures::WriteEarlierSave(save, &layout);
    // The position is made signed first because most offsets are negative. A cut at uiDrops with
    // -1 keeps everything up to the last byte of the maze list and drops that byte.
    bytes.resize(size_t(INT64(layout.*c.pField) + c.iOffset));
    Write(bytes);
    SeatSentinel();
    EXPECT_EQ(ImportParty(kPath), IMPORT_FAILED);
    EXPECT_TRUE(debug.Contains(std::string("LoadVelmarinsGame: ERROR - ") + c.zMessage)) << c.zName;
    ExpectSentinelKept();
}

using Layout = fixtures::EarlierSaveLayout;
// Apart from "empty", each case leaves its part one byte short, so the parts before it still load.
// From uiUnused on, blocks of 128, 144, 104, 330 and 836 bytes follow each other and start at 0,
// 128, 272, 376 and 706; 272 + 103 therefore ends one byte before the town block is complete. The
// lists are skipped by seeking, and a seek past the end has to fail just as a short read does.
INSTANTIATE_TEST_SUITE_P(
    Parts, ImportTruncatedTest,
    ::testing::Values(
        CutCase{"empty", &Layout::uiMazes, -844,
                "FileRead Saves\\Import\\VELM.SAV failed (SCEN_HEAD)"},
        CutCase{"header", &Layout::uiMazes, -1,
                "FileRead Saves\\Import\\VELM.SAV failed (SCEN_HEAD)"},
        CutCase{"mazes", &Layout::uiDrops, -1,
                "FileSeek Saves\\Import\\VELM.SAV failed (MAZE LIST)"},
        CutCase{"drops", &Layout::uiLevelBits, -1,
                "FileSeek Saves\\Import\\VELM.SAV failed (DROP LIST)"},
        CutCase{"bits", &Layout::uiGI, -1, "FileSeek Saves\\Import\\VELM.SAV failed (LEVEL BITS)"},
        CutCase{"gi", &Layout::uiUnused, -1, "FileRead Saves\\Import\\VELM.SAV failed (GI)"},
        CutCase{"connect2", &Layout::uiUnused, 127,
                "FileRead Saves\\Import\\VELM.SAV failed (connect2)"},
        CutCase{"align", &Layout::uiUnused, 128 + 143,
                "FileRead Saves\\Import\\VELM.SAV failed (align)"},
        CutCase{"town", &Layout::uiUnused, 272 + 103,
                "FileRead Saves\\Import\\VELM.SAV failed (town)"},
        CutCase{"plog", &Layout::uiUnused, 376 + 329,
                "FileRead Saves\\Import\\VELM.SAV failed (PLog)"},
        CutCase{"party", &Layout::uiUnused, 706 + 835,
                "FileRead Saves\\Import\\VELM.SAV failed (Party)"},
        CutCase{"mappiece", &Layout::uiRandom, -1,
                "FileRead Saves\\Import\\VELM.SAV failed (MapPiece)"},
        CutCase{"random", &Layout::uiCharacters, -1,
                "FileSeek Saves\\Import\\VELM.SAV failed (RANDOM LIST)"},
        CutCase{"character", &Layout::uiEnd, -1,
                "FileRead Saves\\Import\\VELM.SAV failed (MapPiece)"}));

TEST_F(ImportTest, AMissingFileFailsToOpen)
{
    SeatSentinel();
    EXPECT_EQ(ImportParty(kPath), IMPORT_FAILED);
    EXPECT_TRUE(debug.Contains(
        "LoadVelmarinsGame: ERROR - FileOpen failed on file Saves\\Import\\VELM.SAV"));
    ExpectSentinelKept();
}

// Calls the loader alone, which is enough here because the list counts are judged before a
// character is read.
TEST_F(ImportTest, NegativeListCountsAreRefusedNotSeekedBackwards)
{
    EarlierSave save;
    save.sMazes = -5;
    save.characters = {Hero(0)};
    Write(save);
    EXPECT_FALSE(LoadVelmarinsGame(kPath));
    EXPECT_TRUE(debug.Contains("failed (MAZE LIST)"));
}

// The two halves of the byte are read separately. In the finished cases the highest set bit of the
// upper half gives the ending, so 0x30 gives 1 and 0x90 gives 3, and an empty upper half is
// refused. In the lower half a single bit 1, 2 or 4 gives grade 0, 1 or 2, while none or several
// give -1. An unfinished game has ending -1 and loads even with an empty upper half, yet 0x21
// still yields grade 0.
struct HonoursCase
{
    bool fFinished;
    UINT8 ubHonours;
    bool fLoads;
    INT32 iEnding;
    INT32 iGrade;
};

class ImportHonoursTest : public ImportTest, public ::testing::WithParamInterface<HonoursCase>
{
};

TEST_P(ImportHonoursTest, TheHonoursByteGivesTheEndingAndTheGrade)
{
    const HonoursCase& c = GetParam();
    EarlierSave save;
    save.fFinished = c.fFinished;
    save.characters = {Hero(0), Hero(1)};
    // All members get the same byte, since a save whose members differ is refused for that reason
    // instead.
    for (EarlierCharacter& member : save.characters)
        member.ubHonours = c.ubHonours;
    Write(save);
    ASSERT_EQ(LoadVelmarinsGame(kPath), c.fLoads);
    if (!c.fLoads)
    {
        char zMessage[80];
        std::snprintf(zMessage, sizeof(zMessage),
                      "LoadVelmarinsGame: ERROR - Invalid VELMARINS endgame honors bits %02X",
                      c.ubHonours);
        EXPECT_TRUE(debug.Contains(zMessage));
        // A refused save has no ending or grade to compare, so the zeros in those cases are never
        // looked at.
        return;
    }
    EXPECT_EQ(+ImportData.fFinished, c.fFinished ? 1 : 0);
    EXPECT_EQ(ImportData.iEnding, c.iEnding);
    EXPECT_EQ(ImportData.iGrade, c.iGrade);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, ImportHonoursTest,
    ::testing::Values(HonoursCase{true, 0x32, true, 1, 1}, HonoursCase{true, 0x11, true, 0, 0},
                      HonoursCase{true, 0x44, true, 2, 2}, HonoursCase{true, 0x83, true, 3, -1},
                      HonoursCase{true, 0x0C, false, 0, 0}, HonoursCase{true, 0x30, true, 1, -1},
                      HonoursCase{true, 0x00, false, 0, 0}, HonoursCase{true, 0x90, true, 3, -1},
                      HonoursCase{false, 0x0C, true, -1, -1},
                      HonoursCase{false, 0x21, true, -1, 0}));

TEST_F(ImportTest, EndingThreeIsReportedToTheCaller)
{
    EarlierSave save;
    save.fFinished = true;
    save.characters = {Hero(0)};
    // The top bit selects ending 3, which ImportParty reports with its own return value instead of
    // IMPORT_DONE.
    save.characters[0].ubHonours = 0x82;
    Write(save);
    EXPECT_EQ(ImportParty(kPath), IMPORT_DONE_ENDING_3);
}

TEST_F(ImportTest, MembersWithDifferentHonoursAreRefused)
{
    EarlierSave save;
    save.characters = {Hero(0), Hero(1), Hero(2)};
    // 0x12 is the 18 in the message; the 17 is 0x11, which the other two members carry by default.
    // The odd one comes last, so the comparison has to reach beyond the second member.
    save.characters[2].ubHonours = 0x12;
    Write(save);
    EXPECT_FALSE(LoadVelmarinsGame(kPath));
    EXPECT_TRUE(debug.Contains("LoadVelmarinsGame: ERROR - Different honors bits 18 vs. 17"));
}

TEST_F(ImportTest, StoryFlagsAreTheHeaderBitsLowestFirst)
{
    EarlierSave save;
    // Flag number is byte times 8 plus bit. 0x81 in byte 0 sets flags 0 and 7, and 0x40 in byte 11
    // sets 11 x 8 + 6 = 94.
    save.ubStoryFlags[0] = 0x81;
    save.ubStoryFlags[11] = 0x40;
    save.characters = {Hero(0)};
    Write(save);
    ASSERT_TRUE(LoadVelmarinsGame(kPath));
    std::set<UINT32> set;
    for (UINT32 k = 0; k < IMPORT_STORY_FLAGS; ++k)
        if (ImportData.ubStoryFlags[k])
            set.insert(k);
    EXPECT_EQ(set, (std::set<UINT32>{0, 7, 94}));
}

TEST_F(ImportTest, ARecordWithoutARowIsRefusedBeforeTheGameStateChanges)
{
    const std::pair<EarlierCharacter, const char*> kBad[] = {{Hero(14), "Invalid class"},
                                                             {Hero(0, 11), "Invalid race"},
                                                             {Hero(0, 0, 2), "Invalid gender"}};
    for (const auto& [bad, zMessage] : kBad)
    {
        EarlierSave save;
        // The bad record stands behind a good one. If members were seated as they were converted,
        // the first would already have replaced the sentinel when the second is refused.
        save.characters = {Hero(0), bad};
        Write(save);
        SeatSentinel();
        // Without this a message from the previous pass could satisfy the check.
        debug.Clear();
        EXPECT_EQ(ImportParty(kPath), IMPORT_FAILED);
        EXPECT_TRUE(debug.Contains(std::string("ConvertClass: ERROR - ") + zMessage)) << zMessage;
        ExpectSentinelKept();
    }
}

// ---- converting a character ----------------------------------------------------------------

TEST_F(ImportTest, EveryEarlierProfessionMapsToItsProfessionAndSpells)
{
    // Indexed by earlier profession, whereas kSpells below is indexed by the new one. Earlier
    // profession 1 becomes 14 and so learns the last row: 5, 12, 14 and 4.
    const INT32 kNew[] = {0, 14, 10, 7, 3, 11, 9, 13, 2, 12, 1, 4, 6, 5};
    const std::vector<std::vector<UINT32>> kSpells = {{},
                                                      {6, 2},
                                                      {6, 13},
                                                      {6, 1},
                                                      {5, 12},
                                                      {1, 7},
                                                      {6, 10},
                                                      {},
                                                      {},
                                                      {},
                                                      {6, 2, 13, 11},
                                                      {6, 1, 7, 12},
                                                      {6, 12, 5, 11},
                                                      {10, 12, 11, 14},
                                                      {5, 12, 14, 4}};
    for (UINT8 e = 0; e < 14; ++e)
    {
        // The log gathers calls across conversions, so it is emptied to let the spell list and the
        // single sort be counted for this character alone.
        world.fakes.log.Clear();
        PCRecord pc = Convert(Hero(e, 0, e == 8 ? 1 : 0));
        ASSERT_EQ(+pc.iProfession, kNew[e]) << +e;
        EXPECT_EQ(+pc.iFirstProfession, kNew[e]);
        std::vector<std::string> learnt = world.fakes.log.Arguments("Combat.LearnSpell");
        std::vector<std::string> expected;
        for (UINT32 uiSpell : kSpells[UINT32(kNew[e])])
            expected.push_back("ptr " + std::to_string(uiSpell) + " false");
        // Compares whole lists, so the order in which the spells are learnt matters as well as
        // which ones they are.
        EXPECT_EQ(learnt, expected) << +e;
        EXPECT_EQ(world.fakes.log.Count("Combat.SortKnownSpells"), 1u);
    }
}

TEST_F(ImportTest, TheRecordTakesNameLevelExperienceAndDeaths)
{
    EarlierCharacter c = Hero(0);
    c.name = "gWEN DU";
    c.iMonstersKilled = 321;
    // The earlier level is not carried over: the new record starts at level 1 with 13000
    // experience.
    c.sLevel = 9;
    c.sDeaths = 3;
    PCRecord pc = Convert(c);
    EXPECT_EQ(std::u16string(pc.wszName, pc.wszName + 7), u"Gwen Du");
    EXPECT_EQ(std::u16string(pc.wszFullName, pc.wszFullName + 7), u"Gwen Du");
    EXPECT_EQ(+pc.uiExpLevel, 1u);
    EXPECT_EQ(+pc.uiProfessionLevel[0], 1u);
    EXPECT_EQ(+pc.uiExperience, 13000u);
    EXPECT_EQ(+pc.uiMonstersKilled, 321u);
    EXPECT_EQ(+pc.uiTimesDied, 2u);
    EXPECT_EQ(+pc.uiWorstCondition, 0u);

    c.sDeaths = 0; // stored minus one, but never below none
    c.sLevel = -3;
    // State 3 turns into the dead condition with a lasting duration, and the worst condition has
    // to be updated to match.
    c.ubState = 3;
    pc = Convert(c);
    EXPECT_EQ(+pc.uiTimesDied, 0u);
    EXPECT_EQ(+pc.uiExpLevel, 1u);
    EXPECT_EQ(+pc.uiCondition[COND_DEAD], DURATION_LASTING);
    EXPECT_EQ(+pc.uiWorstCondition, COND_DEAD);
}

struct SkillCase
{
    UINT32 uiSkill;
    UINT8 ubProfession; // earlier profession
    // Pairs of earlier skill number and value. Skills 9 and 16 are made from the larger of their
    // two: 30 and 55 give 55 / 5 = 11, and 90 and 40 give 90 / 5 = 18.
    std::vector<std::pair<UINT32, UINT8>> earlier;
    // The plain rule is a fifth of the earlier value, rounded down: 100 gives 20, 99 gives 19 and
    // 4 gives 0. The result stops at 20 even for 250. Several skills also depend on the
    // profession, so the same 80 points give skill 12 a value of 16 for earlier profession 6 and
    // nothing for 0.
    UINT32 uiExpected;
};

class ImportSkillTest : public ImportTest, public ::testing::WithParamInterface<SkillCase>
{
};

TEST_P(ImportSkillTest, EachSkillIsMadeFromItsEarlierSkills)
{
    const SkillCase& c = GetParam();
    EarlierCharacter hero = Hero(c.ubProfession, 0, c.ubProfession == 8 ? 1 : 0);
    for (const auto& [k, v] : c.earlier)
        hero.ubSkills[k] = v;
    PCRecord pc = Convert(hero);
    EXPECT_EQ(+pc.Skill[c.uiSkill].uiBase, c.uiExpected);
}

// Earlier professions: 0 -> 0, 3 -> 7, 6 -> 9 (knows no spells), 4 -> 3,
// 9 -> 12, 13 -> 5 (knows spells 1 and 7: realms 1 and 1).
INSTANTIATE_TEST_SUITE_P(
    Rules, ImportSkillTest,
    ::testing::Values(SkillCase{0, 0, {{1, 100}}, 20}, SkillCase{0, 0, {{1, 99}}, 19},
                      SkillCase{0, 0, {{1, 4}}, 0}, SkillCase{9, 0, {{5, 30}, {6, 55}}, 11},
                      SkillCase{12, 0, {{13, 80}}, 0}, SkillCase{12, 6, {{13, 80}}, 16},
                      SkillCase{15, 4, {{12, 60}}, 12}, SkillCase{15, 0, {{12, 60}}, 0},
                      SkillCase{16, 0, {{9, 90}, {2, 40}}, 18}, SkillCase{17, 0, {{7, 250}}, 20},
                      // dual wield: halved unless a key skill of the profession
                      SkillCase{18, 0, {{3, 50}}, 5}, SkillCase{18, 11, {{3, 50}}, 10},
                      SkillCase{18, 2, {{3, 50}}, 0}, SkillCase{20, 0, {{24, 50}, {27, 100}}, 12},
                      SkillCase{23, 8, {{20, 90}}, 0},
                      // scaled by the two known spells: 50 x 2 / 5
                      SkillCase{24, 13, {{32, 50}}, 4},
                      // realm 1 holds both spells: b x 3 / 3
                      SkillCase{29, 13, {{29, 60}}, 12}, SkillCase{28, 13, {{29, 60}}, 0},
                      SkillCase{35, 0, {{30, 100}}, 0}));

TEST_F(ImportTest, AttributesShareSeventyPointsByWeightAfterTheMinimums)
{
    EarlierCharacter c = Hero(0); // profession 0: keys 0, 4 and 3
    // In the weights listed below, the key attributes count 40 more than their earlier value: 60
    // becomes 100 and 30 becomes 70.
    const UINT8 kAttributes[6] = {60, 30, 30, 30, 30, 30};
    std::memcpy(c.ubAttributes, kAttributes, 6);
    // Has to be in place before Convert, because the points left over from rounding are handed out
    // by random draws.
    fixtures::ScriptedRandom random({0});
    PCRecord pc = Convert(c);
    // Human: 20 points pay the minimums (55/50/50), 50 are shared over the
    // weights 100, 30, 30, 70, 70, 30, 35 of 365, the rest by draws.
    const UINT32 kShare[7] = {13, 4, 4, 9, 9, 4, 4};
    // The base is 45 throughout; the minimums add 10 + 5 + 5, which are the 20 points paid first.
    const UINT32 kStart[7] = {55, 45, 45, 50, 50, 45, 45};
    UINT32 uiTotal = 0;
    for (UINT32 a = 0; a < 7; ++a)
    {
        // Only a lower bound holds for a single attribute. The shares are rounded down, as in 50 x
        // 100 / 365 = 13, and sum to 47, so 3 points land wherever the draws put them.
        EXPECT_GE(+pc.Attribute[a].uiBase, kStart[a] + kShare[a]) << a;
        uiTotal += pc.Attribute[a].uiBase;
    }
    // The sum is exact whatever the draws do: 315 + 20 + 50 = 385, so no point is lost or made.
    EXPECT_EQ(uiTotal, 7u * 45u + 20u + 50u);
    EXPECT_EQ(+pc.iAttributeDebt, 0);
}

TEST_F(ImportTest, MinimumsBeyondSeventyPointsAreTakenBackAsADebt)
{
    // Race 6 with earlier profession 9 (profession 12) needs 100 points.
    PCRecord pc = Convert(Hero(9, 6));
    // 70 points available less the 100 needed leaves -30.
    EXPECT_EQ(+pc.iAttributeDebt, -30);
    EXPECT_EQ(+pc.uiDebtLevel, 1u);
    UINT32 uiRaised = 0;
    for (UINT32 a = 0; a < 7; ++a)
    {
        // Taking points back must stop at the base of the race. The subtraction below is unsigned
        // and would wrap if an attribute fell under it.
        EXPECT_GE(+pc.Attribute[a].uiBase, UINT32(gRaceBaseAttributes[6][a]));
        uiRaised += pc.Attribute[a].uiBase - UINT32(gRaceBaseAttributes[6][a]);
    }
    // The record ends with exactly the 70 points raised, not the 100 the minimums asked for.
    EXPECT_EQ(uiRaised, 70u);
}

// ---- items ----------------------------------------------------------------------------------

class ImportItemsTest : public ImportTest
{
  protected:
    // Makes an item that the import can find by its earlier number. Saves name items by sEarlier,
    // while the converted record holds uiItem. The reference returned lets a test set one more
    // property on the same line.
    ItemDBRecord& Earlier(UINT32 uiItem, INT16 sEarlier, INT32 iValue, UINT8 ubType = 13)
    {
        ItemDBRecord& record = world.Item(uiItem, ubType, UINT16(uiItem % 100 + 110), u"loot");
        record.sEarlierNumber = sEarlier;
        record.iValue = iValue;
        return record;
    }

    // Collects new item numbers from equipped and carried slots together, so a test need not know
    // where an item ended up. Being a set, it does not show duplicates.
    std::set<INT32> Held(const PCRecord& pc)
    {
        std::set<INT32> items;
        for (const PCItem& item : pc.EquippedItem)
            if (!PCItemIsEmpty(item))
                items.insert(itemtest::No(item));
        for (const PCItem& item : pc.CarriedItem)
            if (!PCItemIsEmpty(item))
                items.insert(itemtest::No(item));
        return items;
    }
};

TEST_F(ImportItemsTest, ValueDecidesWhatComesAlong)
{
    Earlier(600, 11, 999, 6);
    Earlier(601, 12, 5000);                 // never
    Earlier(602, 13, 4000);                 // precious, no lasting effect: 2000
    Earlier(603, 14, 3500).fCursed = 1;     // precious, cursed: lasting, 3500
    Earlier(604, 15, 2999, 10);             // valuable, counted half: 1499
    Earlier(605, 16, 2000, 9).bHPRegen = 1; // valuable with a lasting effect: 2000
    Earlier(606, 17, 1000).bSPRegen = 1;    // valuable: 1000
    Earlier(607, 18, 10).usSubtype = 132;   // never
    Earlier(296, 19, 9000, 7);              // always
    EarlierCharacter c = Hero(3);           // profession 7: row 7
    // These are earlier numbers, and 99 belongs to no item made here.
    INT16 sGroup[10] = {11, 12, 13, 14, 15, 16, 17, 18, 19, 99};
    std::memcpy(c.sItems[0], sGroup, sizeof(sGroup));
    PCRecord pc = Convert(c);
    std::set<INT32> held = Held(pc);
    // Item 600 comes along at 999, below the valuable range. Of the two precious items the one
    // counted at 3500 beats the one at 2000; of the three valuable ones 2000 and 1499 beat 1000,
    // so 606 stays behind.
    std::set<INT32> expected = {600, 296, 603, 605, 604};
    for (INT32 iItem : gStartingItems[7])
        if (iItem != -1)
            expected.insert(iItem);
    EXPECT_EQ(held, expected);
}

TEST_F(ImportItemsTest, RaceFiveTakesRowFifteenAndAFighterAFallbackWeapon)
{
    world.Item(7, 0, 1, u"sword");
    world.Item(18, 0, 2, u"axe");
    // Profession 10 would point to row 10, but race 5 overrides that with row 15.
    PCRecord pc = Convert(Hero(2, 5, 1)); // profession 10 of race 5
    std::set<INT32> held = Held(pc);
    for (INT32 iItem : gStartingItems[15])
    {
        if (iItem != -1)
        {
            EXPECT_TRUE(held.count(iItem)) << iItem;
        }
    }
    EXPECT_TRUE(held.count(82) || held.count(22));

    EarlierCharacter fighter = Hero(0);
    // With skill 1 as the strong one, the fallback weapon is the axe, item 18, and not the sword,
    // item 7.
    fighter.ubSkills[2] = 100; // skill 1
    pc = Convert(fighter);
    EXPECT_EQ(itemtest::No(pc.EquippedItem[6]), 18);
}

TEST_F(ImportItemsTest, TwoMembersOfOneGenderGetDistinctVoices)
{
    EarlierSave save;
    save.characters = {Hero(0), Hero(0), Hero(0)};
    Write(save);
    ASSERT_EQ(ImportParty(kPath), IMPORT_DONE);
    std::set<std::pair<INT32, INT32>> seen;
    // The three members are alike in profession, race and gender, so nothing but the import itself
    // can keep them apart. Personality and voice count as a pair: members may share one of the
    // two, but not both.
    for (UINT32 s = 2; s < 5; ++s)
        seen.insert({+gStatus.Char[s].iPersonality, +gStatus.Char[s].iVoice});
    EXPECT_EQ(seen.size(), 3u);
}
