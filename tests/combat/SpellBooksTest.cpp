// The spell book of a character sorted by realm, what it can cast now, and
// the developer's report of the cast statistics.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "combat/SpellBooks.h"
#include "fixtures/Fixtures.h"
#include "game/CharacterRecord.h"
#include "objects/SpellTable.h"
#include "platform/FileManager.h"

// Builds a spell table and a character record by hand, then checks how known spells are sorted
// into realm rows, which of them can be cast now, and what the cast counters look like as a text
// report. The table and the counters are global, so the fixture resets both before and after a
// test to keep one test's spells and counts out of the next. The report tests extend that fixture
// with a temporary game directory, from which they read the written file back.
extern SpellTableRecord* s_pSpellTable;

namespace
{
class SpellBooks : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        FreeSpellTables();
        // The count set below must match the number of records allocated here. They start zeroed,
        // so a spell that a test doesn't define has level 0, cost 0 and realm 0.
        s_pSpellTable = static_cast<SpellTableRecord*>(std::calloc(150, sizeof(SpellTableRecord)));
        s_uiSpellCount = 150;
        pc = std::make_unique<PCRecord>();
        ResetCastStatistics();
    }
    void TearDown() override
    {
        ResetCastStatistics();
        FreeSpellTables();
    }

    static SpellTableRecord& Define(INT32 iSpell, INT32 iRealm, INT32 iCost, INT32 iLevel = 1,
                                    const char16_t* wzName = u"")
    {
        SpellTableRecord& r = s_pSpellTable[iSpell];
        r.iRealm = iRealm;
        r.iSPCost = iCost;
        r.iLevel = iLevel;
        // No terminator is copied: a shorter name relies on the zeroed record, so defining a spell
        // again with a shorter name would keep the old tail.
        for (size_t i = 0; wzName[i] != 0 && i < SPELL_NAME_LENGTH; ++i)
            r.awcName[i] = wzName[i];
        return r;
    }

    // State 1 is known and castable, 2 is in the book but not castable, and 0 is not known.
    void Know(INT32 iSpell, INT32 iState = 1) { pc->iSpellStatus[iSpell] = iState; }
    void Points(INT32 iRealm, INT32 iPoints) { pc->iSPLeft[iRealm] = iPoints; }

    std::unique_ptr<PCRecord> pc;
};

TEST_F(SpellBooks, TheBookListsEachRealmInSpellOrderUpToFortySpells)
{
    // One spell more than a realm's row holds: the 41st is left out of the row but still counts in
    // the character's realm count.
    for (INT32 iSpell = 1; iSpell <= 41; ++iSpell)
    {
        Define(iSpell, 0, 1);
        Know(iSpell);
    }
    // Defined and learned out of order, so that only sorting by spell number puts 45 ahead of 50.
    Define(50, 2, 1);
    Define(45, 2, 1);
    Define(60, 3, 1);
    Define(61, 9, 1); // a realm the book has no row for
    Know(50);
    Know(45, 2);
    Know(60, 0);
    Know(61);
    pc->uiRealmSpellCount[4] = 7; // a stale count

    SpellBook book;
    // A leftover value that the sort must clear, like the stale realm count above.
    book.aiZero[1] = 99;
    SortKnownSpells(&book, pc.get());
    for (INT32 i = 0; i < SPELL_BOOK_REALM_SIZE; ++i)
        EXPECT_EQ(book.aiLists[0][i], i + 1) << i;
    EXPECT_EQ(book.aiLists[2][0], 45) << "a spell it cannot cast is still in the book";
    EXPECT_EQ(book.aiLists[2][1], 50);
    EXPECT_EQ(book.aiLists[2][2], 0);
    EXPECT_EQ(book.aiLists[3][0], 0);
    EXPECT_EQ(book.aiZero[1], 0);
    // The total counts listed spells: 40 from realm 0 and 2 from realm 2. Spell 60 is unknown and
    // spell 61 has no row, so neither adds to it.
    EXPECT_EQ(book.iTotal, 42);
    const UINT32 auiExpected[SPELL_BOOK_REALMS] = {41, 0, 2, 0, 0, 0};
    for (INT32 r = 0; r < SPELL_BOOK_REALMS; ++r)
        EXPECT_EQ(UINT32(pc->uiRealmSpellCount[r]), auiExpected[r]) << r;
}

TEST_F(SpellBooks, OnlyACastableSpellThePointsPayForCanBeCastNow)
{
    Define(5, 1, 4);
    Define(6, 1, 2);
    Points(1, 4);
    // Spell 6 costs 2 and the realm has 4 points, so its state alone rules it out.
    Know(6, 2);
    EXPECT_FALSE(CanCastAnySpell(pc.get())) << "state 2 is not castable";
    EXPECT_FALSE(SpellCastableNow(pc.get(), 5)) << "not known";
    Know(5);
    EXPECT_TRUE(SpellCastableNow(pc.get(), 5));
    EXPECT_TRUE(CanCastAnySpell(pc.get()));
    // One point short of spell 5's cost of 4. The 3 points would pay for spell 6, but that one is
    // still in state 2.
    Points(1, 3);
    EXPECT_FALSE(SpellCastableNow(pc.get(), 5));
    EXPECT_FALSE(CanCastAnySpell(pc.get()));
    // Spell 0, a number just past the last spell and a missing character are all answered with
    // false.
    EXPECT_FALSE(SpellCastableNow(pc.get(), 0));
    EXPECT_FALSE(SpellCastableNow(pc.get(), INT32(SPELL_COUNT)));
    EXPECT_FALSE(SpellCastableNow(nullptr, 5));
}

class CastDump : public SpellBooks
{
  protected:
    void SetUp() override
    {
        SpellBooks::SetUp();
        SetGameDirectory(dir.Path().c_str());
    }
    void TearDown() override
    {
        SetGameDirectory(nullptr);
        SpellBooks::TearDown();
    }
    std::string Dump() const
    {
        const std::vector<UINT8> bytes = dir.ReadFile(CAST_COUNT_DUMP_FILE);
        return std::string(bytes.begin(), bytes.end());
    }
    fixtures::TempDir dir;
};

TEST_F(CastDump, NothingIsWrittenWithoutACastThatHadAChance)
{
    // Spell 3 has a chance but no cast and spell 4 a cast but no chance, so neither gives a ratio
    // to report.
    CountSpellChance(3);
    CountSpellCast(4); // cast without a counted chance
    EXPECT_FALSE(DumpCastCounts());
    EXPECT_FALSE(std::filesystem::exists(dir / CAST_COUNT_DUMP_FILE));
}

TEST_F(CastDump, TheReportListsTheMostFavouredSpellsFirst)
{
    Define(1, 0, 1, 1, u"Spark").fLearnable = 1;
    Define(2, 0, 1, 2, u"Mend");
    Define(3, 0, 1, 3, u"Ward");
    Define(4, 0, 1, 0, u"Unlisted"); // level 0: never printed
    for (int i = 0; i < 4; ++i)
        CountSpellChance(1);
    CountSpellCast(1); // a quarter of its chances
    CountSpellChance(2);
    CountSpellChance(2);
    CountSpellCast(2); // a half: sorts first
    CountSpellChance(3);
    CountSpellChance(3);
    CountSpellChance(3); // never cast: last
    CountItemSpellChance(1);
    CountItemSpellChance(1);
    CountItemSpellUse(1);
    // One cast in one chance is 100 percent and would lead the list, so its absence shows that
    // level 0 keeps a spell out.
    CountSpellChance(4);
    CountSpellCast(4);

    ASSERT_TRUE(DumpCastCounts());
    EXPECT_FALSE(std::filesystem::exists(dir / "CastCountDump.txt.tmp"));
    // The order follows the cast percentage: 1 of 2 is 50.0, 1 of 4 is 25.0 and 0 of 3 is 0.0.
    // Spark's 50.0 for item uses doesn't lift it.
    const std::string expected =
        "                                           SPELLS CAST              ITEMS USED     \n"
        "               SPELL NAME LVL LRNBL   #CAST #CHANCES PRCNT     #USED #CHANCES PRCNT\n"
        "               ---------- --- -----   ----- -------- -----     ----- -------- -----\n"
        "                     Mend (2)       -     1        2  50.0         0        0   0.0\n"
        "                    Spark (1)   Y   -     1        4  25.0         1        2  50.0\n"
        "                     Ward (3)       -     0        3   0.0         0        0   0.0\n";
    const std::string text = Dump();
    // Spells without counts sit between; only the listed lines matter here.
    std::string listed;
    for (size_t at = 0; at < text.size();)
    {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at + 1);
        // The pattern needs zero uses and zero chances in both halves, so Ward stays in: it was
        // never cast but had 3 chances.
        if (line.find("     0        0   0.0         0        0   0.0") == std::string::npos)
            listed += line;
        at = end + 1;
    }
    EXPECT_EQ(listed, expected);
}
} // namespace
