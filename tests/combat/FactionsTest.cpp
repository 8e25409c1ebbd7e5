// Factions: the default tables, standing bands and their clamps, kills, the
// messages of a change, and the "FATA" chunk through a save and a load.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "combat/Factions.h"
#include "fixtures/Fixtures.h"
#include "fixtures/NotBuiltFixtures.h"
#include "fixtures/ServiceFakes.h"
#include "game/Chunk.h"
#include "game/GameplayInit.h"
#include "platform/LittleEndian.h"

namespace
{
constexpr INT32 RUDIVI = 4;
constexpr INT32 KZETH = 5;
constexpr INT32 GLAVEN = 6;
constexpr INT32 VERMKIN = 7;
constexpr INT32 MAD_HARROW = 14;
constexpr INT32 VORRAK_TEMPLAR = 16;

// Each test starts from freshly built default tables. The service fakes record the messages that a
// change of standing sends to the screen, so tests can count and read them.
class Factions : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The tables are shared by the whole program, so standings and kills left by one test
        // would carry into the next without this call.
        InitFactionTables();
        gStatus.uiGameSeconds = 5000;
    }
    // The count grows through a whole test, setup changes included. Tests that prepare a standing
    // first therefore take a baseline and compare the difference.
    size_t Messages() const { return fakes.log.Count("MainScreen.MGSTextBoxAddMessage"); }
    // The recorded arguments are one line of text that begins with the palette number, which is
    // what the palette checks below rely on. With no message yet the result is an empty string.
    std::string LastMessage() const
    {
        const auto args = fakes.log.Arguments("MainScreen.MGSTextBoxAddMessage");
        return args.empty() ? std::string() : args.back();
    }

    // Turns a failed assertion into an AssertionFailure exception, which EXPECT_THROW can catch in
    // the tests with bad faction numbers.
    fixtures::AssertionsThrow assertions;
    fixtures::ServiceFakes fakes;
};

TEST_F(Factions, DefaultsOfANewGame)
{
    EXPECT_EQ(GetFactionStanding(FACTION_PARTY_SIDE), 100);
    EXPECT_EQ(GetFactionStanding(VERMKIN), 50);
    EXPECT_EQ(GetFactionStanding(MAD_HARROW), 70);
    EXPECT_EQ(GetFactionStanding(15), 25);
    EXPECT_EQ(GetFactionStanding(20), 0);
    EXPECT_EQ(FactionRelation(RUDIVI, KZETH), FACTION_RELATION_HOSTILE);
    EXPECT_EQ(FactionRelation(KZETH, GLAVEN), FACTION_RELATION_FRIENDLY);
    EXPECT_EQ(FactionRelation(2, 14), FACTION_RELATION_HOSTILE);
    EXPECT_EQ(FactionRelation(2, 15), FACTION_RELATION_FRIENDLY);
    EXPECT_EQ(FactionRelation(12, 18), FACTION_RELATION_HOSTILE);
    // The relation has a direction: 17 is hostile toward 13, while 13 is friendly toward 17.
    // Swapping the two arguments is therefore not harmless.
    EXPECT_EQ(FactionRelation(17, 13), FACTION_RELATION_HOSTILE);
    EXPECT_EQ(FactionRelation(13, 17), FACTION_RELATION_FRIENDLY);
    // Toward the party the relation is the standing's band.
    EXPECT_EQ(FactionRelation(VERMKIN, FACTION_PARTY_SIDE), FACTION_BAND_NEUTRAL);
    // A relation byte is 1 for hostile and 0 otherwise, so adding them all counts the hostile
    // pairs. The total of 57 catches a stray entry that the single pairs above would miss.
    UINT32 uiHostilePairs = 0;
    for (INT32 a = 0; a < FACTION_COUNT; ++a)
        for (INT32 b = 0; b < FACTION_COUNT; ++b)
            uiHostilePairs += FactionRelationByte(a, b);
    EXPECT_EQ(uiHostilePairs, 12u + 2 + 2 + 1 + 1 + 4 * 5 + 3 + 1 + 3 * 5);
}

TEST_F(Factions, BandsOfAStanding)
{
    // Both sides of each edge: 33 is the last hostile standing, 34 to 66 are neutral, and 67 is
    // the first friendly one.
    const std::pair<UINT32, INT32> bands[] = {{0, 0}, {33, 0}, {34, 1}, {66, 1}, {67, 2}, {100, 2}};
    for (const auto& [uiStanding, iBand] : bands)
        EXPECT_EQ(FactionBand(uiStanding), iBand) << uiStanding;
}

TEST_F(Factions, StandingChangesAreHeldToZeroAndNinetyNine)
{
    struct Case
    {
        INT32 iFaction;
        INT32 iStart;
        INT32 iDelta;
        INT32 iEnd;
        bool fBandChanged;
    };
    // The first three rows try the limits: 95 + 10 would be 105 and is held at 99, 90 + 9 lands
    // exactly on 99, and 5 - 10 stops at 0. The next two cross a band edge by a single point, and
    // the last changes nothing.
    const Case cases[] = {
        {GLAVEN, 95, 10, 99, false}, {GLAVEN, 90, 9, 99, false}, {GLAVEN, 5, -10, 0, false},
        {GLAVEN, 34, -1, 33, true},  {GLAVEN, 66, 1, 67, true},  {GLAVEN, 50, 0, 50, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.iStart << " + " << c.iDelta);
        InitFactionTables();
        // The call takes a difference, not a target. From the default of 80, a start of 95 needs
        // +15 and a start of 5 needs -75.
        AdjustFaction(1, 1, c.iFaction, c.iStart - GetFactionStanding(c.iFaction));
        const INT32 iTimeBefore = GetFactionChangeTime(c.iFaction);
        // Taken after the setup change, since that change prints a message of its own.
        const size_t uiBefore = Messages();
        // The change time is a stamp of this clock. Unless the clock moves on, a new stamp would
        // equal the old one and the check below could not tell them apart.
        gStatus.uiGameSeconds += 100;
        AdjustFaction(2, 1, c.iFaction, c.iDelta);
        EXPECT_EQ(GetFactionStanding(c.iFaction), c.iEnd);
        EXPECT_EQ(GetFactionChangeTime(c.iFaction) != iTimeBefore, c.fBandChanged);
        // A change prints one message; no change prints none.
        EXPECT_EQ(Messages() - uiBefore, c.iEnd != c.iStart ? 1u : 0u);
    }
}

TEST_F(Factions, SettingABandStoresItsStandingAndReportsOnlyAChange)
{
    // 60 is neutral but is not the value that setting the neutral band stores. The next call
    // therefore shows the standing moving to 55 while the band, the change time and the message
    // count stay as they were.
    AdjustFaction(1, 1, GLAVEN, 60 - 80);
    const size_t uiBefore = Messages();
    const INT32 iTime = GetFactionChangeTime(GLAVEN);
    gStatus.uiGameSeconds = 7000;
    SetFactionAttitude(GLAVEN, FACTION_BAND_NEUTRAL);
    EXPECT_EQ(GetFactionStanding(GLAVEN), 55);
    EXPECT_EQ(GetFactionChangeTime(GLAVEN), iTime);
    EXPECT_EQ(Messages(), uiBefore);

    // Setting a band stores one fixed standing inside it: 25 for hostile, 55 for neutral and 75
    // for friendly.
    SetFactionAttitude(GLAVEN, FACTION_BAND_FRIENDLY);
    EXPECT_EQ(GetFactionStanding(GLAVEN), 75);
    EXPECT_EQ(GetFactionAttitude(GLAVEN), FACTION_BAND_FRIENDLY);
    EXPECT_EQ(GetFactionChangeTime(GLAVEN), 7000);
    ASSERT_EQ(Messages(), uiBefore + 1);
    // With a start position of 0, rfind can match only at the beginning of the text, so this tests
    // the palette prefix and not a 5 found further on.
    EXPECT_EQ(LastMessage().rfind("5 ", 0), 0u) << "an improvement in palette 5";

    SetFactionAttitude(GLAVEN, FACTION_BAND_HOSTILE);
    EXPECT_EQ(GetFactionStanding(GLAVEN), 25);
    EXPECT_EQ(LastMessage().rfind("0 ", 0), 0u) << "a loss in palette 0";

    // A band outside 0..2 stores nothing.
    SetFactionAttitude(GLAVEN, 7);
    EXPECT_EQ(GetFactionStanding(GLAVEN), 25);
}

TEST_F(Factions, KillsTurnFactionsAgainstTheParty)
{
    // Killing one of the Glaven while they are still at 34 makes them
    // hostile at once.
    AdjustFaction(1, 1, GLAVEN, 34 - 80);
    // The passed -1 is not the loss applied here. 34 - 1 would give 33, but the kill stores 25,
    // the same standing that setting the hostile band gives.
    AdjustFaction(FACTION_ADJUST_KILL, 1, GLAVEN, -1);
    EXPECT_EQ(GetFactionStanding(GLAVEN), 25);
    EXPECT_EQ(FactionStandingOf(GLAVEN).iKills, 1);
    // Already hostile: only the count grows.
    AdjustFaction(FACTION_ADJUST_KILL, 1, GLAVEN, -1);
    EXPECT_EQ(GetFactionStanding(GLAVEN), 25);
    EXPECT_EQ(FactionStandingOf(GLAVEN).iKills, 2);

    // Other factions lose 2 up to 20 kills, 6 up to 40, then 10.
    AdjustFaction(1, 1, RUDIVI, 99 - 80);
    std::vector<INT32> standings;
    for (INT32 iKill = 1; iKill <= 42; ++iKill)
    {
        // Going back to 99 before each kill makes the loss readable as 99 minus the new standing.
        // The kill count is untouched by this adjustment, so it keeps growing from 1 to 42.
        AdjustFaction(1, 1, RUDIVI, 99 - GetFactionStanding(RUDIVI));
        AdjustFaction(FACTION_ADJUST_KILL, 1, RUDIVI, -1);
        standings.push_back(99 - GetFactionStanding(RUDIVI));
    }
    // Index n holds the loss of kill n + 1, so 19 and 20 are the 20th and 21st kills, and 39 and
    // 40 the 40th and 41st, on either side of each step.
    EXPECT_EQ(standings[0], 2);
    EXPECT_EQ(standings[19], 2);
    EXPECT_EQ(standings[20], 6);
    EXPECT_EQ(standings[39], 6);
    EXPECT_EQ(standings[40], 10);

    // The count stops at 250.
    for (INT32 i = 0; i < 300; ++i)
        AdjustFaction(FACTION_ADJUST_KILL, 1, VORRAK_TEMPLAR, -1);
    EXPECT_EQ(FactionStandingOf(VORRAK_TEMPLAR).iKills, FACTION_KILLS_MAX);
}

TEST_F(Factions, AdjustmentsNeedThePartyAndARealFaction)
{
    // Each call breaks one condition: a second argument other than 1, a faction whose standing is
    // fixed, or an unknown first argument. The unaligned get +30 because they stand at 0, where a
    // loss would be clamped and prove nothing.
    AdjustFaction(1, 0, RUDIVI, -30);
    AdjustFaction(1, 2, RUDIVI, -30);
    AdjustFaction(1, 1, FACTION_UNALIGNED, 30);
    AdjustFaction(1, 1, FACTION_PARTY_SIDE, -30);
    AdjustFaction(4, 1, RUDIVI, -30);
    EXPECT_EQ(GetFactionStanding(RUDIVI), 80);
    EXPECT_EQ(GetFactionStanding(FACTION_UNALIGNED), 0);
    EXPECT_EQ(GetFactionStanding(FACTION_PARTY_SIDE), 100);
    EXPECT_EQ(Messages(), 0u);
}

TEST_F(Factions, NamesAndBrokenNumbers)
{
    // The lookup ignores case and also finds a name written without its prefix. An unknown name
    // and a null pointer both give -1, which must not be passed on as a faction number because the
    // accessors assert on it.
    EXPECT_EQ(FactionFromName("faction_rudivi"), RUDIVI);
    EXPECT_EQ(FactionFromName("UNALIGNED"), 0);
    EXPECT_EQ(FactionFromName("FACTION_NOBODY"), -1);
    EXPECT_EQ(FactionFromName(nullptr), -1);
    EXPECT_THROW(GetFactionAttitude(-1), fixtures::AssertionFailure);
    // The valid numbers are 0 to 20, so FACTION_COUNT is the first one past the end.
    EXPECT_THROW(GetFactionStanding(FACTION_COUNT), fixtures::AssertionFailure);
    EXPECT_THROW(SetFactionAttitude(21, 0), fixtures::AssertionFailure);
}

// ---- the saved game -------------------------------------------------------------

class FactionChunk : public Factions
{
  protected:
    void SetUp() override
    {
        Factions::SetUp();
        // The save file has a relative name, so the temporary directory must be current before a
        // test writes or reads it.
        dir.EnterAsWorkingDirectory();
    }
    static const char* Path() { return "factions.sav"; }

    // Without an argument the running tables go through the real saving code. With one, the bytes
    // are written as given, so a test can store an image that the saving code would not produce.
    // The return type is void because the ASSERT macros need it.
    void WriteChunk(const std::vector<UINT8>* pRaw = nullptr)
    {
        CChunkFile file;
        ASSERT_TRUE(file.Create(Path()));
        ASSERT_TRUE(file.BeginChunk(MakeChunkID("FATA")));
        if (pRaw != nullptr)
            ASSERT_TRUE(file.Write(pRaw->data(), static_cast<UINT32>(pRaw->size())));
        else
            ASSERT_TRUE(SaveFactionTables(&file));
        ASSERT_TRUE(file.EndChunk());
        ASSERT_TRUE(file.Close());
    }

    // The flag chooses between only checking the chunk and loading it. A file that cannot be
    // opened or has no chunk also gives false, the same answer as refused tables.
    bool ReadChunk(bool fCheckOnly = false)
    {
        CChunkFile file;
        if (!file.OpenRead(Path()) || !file.BeginChunk())
            return false;
        const bool fResult = fCheckOnly ? CheckFactionTables(&file) : FactionTables(&file);
        file.Close();
        return fResult;
    }

    // A snapshot in the saved layout. Comparing two of them compares relations and standing
    // records in one step.
    std::vector<UINT8> Image() const
    {
        std::vector<UINT8> image(FACTION_CHUNK_SIZE);
        StoreFactionTables(image.data());
        return image;
    }

    fixtures::TempDir dir;
};

TEST_F(FactionChunk, TablesComeBackWhole)
{
    // Set before the adjustments because they stamp it. Its bytes all differ, so a wrong offset or
    // byte order would show in the check of the image.
    gStatus.uiGameSeconds = 0x12345;
    AdjustFaction(1, 1, GLAVEN, 34 - 80);
    AdjustFaction(FACTION_ADJUST_KILL, 1, GLAVEN, -1);
    AdjustFaction(1, 1, RUDIVI, 50);
    SetFactionKnown(VERMKIN, 1);
    const std::vector<UINT8> saved = Image();
    ASSERT_EQ(saved.size(), 735u);
    // The standing record of the Glaven, field by field at odd offsets.
    const UINT8* pGlaven = saved.data() + 441 + GLAVEN * 14;
    EXPECT_EQ(pGlaven[0], 25);
    EXPECT_EQ(GetLE32(pGlaven + 1), 1u);
    EXPECT_EQ(GetLE32(pGlaven + 6), 0x12345u);
    EXPECT_EQ(saved[441 + VERMKIN * 14 + 10], 1);
    EXPECT_EQ(saved[RUDIVI * 21 + KZETH], 1);
    EXPECT_EQ(GetFactionStanding(RUDIVI), 99);
    WriteChunk();

    // Back to the defaults, so that the match below can come only from the loaded chunk.
    InitFactionTables();
    ASSERT_TRUE(ReadChunk());
    EXPECT_EQ(Image(), saved);
    EXPECT_EQ(GetFactionStanding(RUDIVI), 99);
    EXPECT_EQ(FactionStandingOf(GLAVEN).iKills, 1);
    EXPECT_EQ(IsFactionKnown(VERMKIN), 1);
}

TEST_F(FactionChunk, ThePartyLikesItselfAfterEveryLoad)
{
    std::vector<UINT8> image = Image();
    // 10 is a legal standing, so the load succeeds and then puts the party's own standing back to
    // 100.
    image[441 + FACTION_PARTY_SIDE * 14] = 10;
    WriteChunk(&image);
    ASSERT_TRUE(ReadChunk());
    EXPECT_EQ(GetFactionStanding(FACTION_PARTY_SIDE), 100);
}

TEST_F(FactionChunk, BrokenTablesAreRefusedAndKeepTheRunningOnes)
{
    struct Case
    {
        const char* zName;
        size_t uiAt;
        UINT8 ubValue;
        size_t uiSize;
    };
    // Record 3 starts at 441 + 42 = 483, with its four kill bytes at 484 to 487, lowest first.
    // 0x80 in the last one sets the sign bit and makes the count negative. A size of 441 holds the
    // relations but no standings.
    const Case cases[] = {
        {"relation byte 2", 5, 2, FACTION_CHUNK_SIZE},
        {"standing 101", 441 + 3 * 14, 101, FACTION_CHUNK_SIZE},
        {"kills 251", 441 + 3 * 14 + 1, 251, FACTION_CHUNK_SIZE},
        {"negative kills", 441 + 3 * 14 + 4, 0x80, FACTION_CHUNK_SIZE},
        {"short chunk", 0, 0, 441},
        {"long chunk", 0, 0, FACTION_CHUNK_SIZE + 1},
        {"empty chunk", 0, 0, 0},
    };
    // Moves the running tables off the defaults, so a refusal that reset them would be noticed as
    // well as one that loaded half a chunk.
    AdjustFaction(1, 1, RUDIVI, -20);
    const std::vector<UINT8> running = Image();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zName);
        std::vector<UINT8> image = running;
        image.resize(c.uiSize);
        // The resize may have cut this position away, as in the empty chunk, where there is no
        // byte to change.
        if (c.uiAt < image.size())
            image[c.uiAt] = c.ubValue;
        WriteChunk(&image);
        fixtures::CapturedDebugOutput debug;
        EXPECT_FALSE(ReadChunk(true));
        EXPECT_FALSE(ReadChunk());
        // Compared after both the check and the load, so it covers either of them writing to the
        // tables before finding the error.
        EXPECT_EQ(Image(), running);
        bool fLogged = false;
        for (const std::string& line : debug.Lines())
            fLogged = fLogged || line.find("FactionTables: ERROR") != std::string::npos;
        EXPECT_TRUE(fLogged);
    }
}
} // namespace
