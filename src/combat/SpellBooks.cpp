#include "combat/SpellBooks.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <string>
#include <vector>

#include "combat/SpellCasts.h"
#include "game/CharacterRecord.h"
#include "game/FileReplace.h"
#include "objects/SpellTable.h"
#include "platform/DebugOutput.h"
#include "platform/FileManager.h"
#include "platform/Format.h"

namespace
{
constexpr INT32 STATE_CASTABLE = 1;
constexpr INT32 STATE_NOT_CASTABLE = 2;
constexpr UINT32 DUMP_PATH_CAPACITY = 260;
constexpr INT32 DUMP_NAME_WIDTH = 25;

struct CastCounters
{
    UINT32 uiCasts = 0;
    UINT32 uiChances = 0;
    UINT32 uiItemUses = 0;
    UINT32 uiItemChances = 0;
};

std::array<CastCounters, CAST_STATISTICS_SPELLS> s_counts;

CastCounters* CountersOf(INT32 iSpell)
{
    if (iSpell < 0 || iSpell >= CAST_STATISTICS_SPELLS)
        return nullptr;
    return &s_counts[size_t(iSpell)];
}

bool InBook(INT32 iState)
{
    return iState == STATE_CASTABLE || iState == STATE_NOT_CASTABLE;
}

// The realm a known spell counts in, -1 for none of the six.
INT32 BookRealm(INT32 iSpell)
{
    const SpellTableRecord* pRecord = SpellTableEntry(iSpell);
    if (pRecord == nullptr)
        return -1;
    const INT32 iRealm = pRecord->iRealm;
    return iRealm >= 0 && iRealm < SPELL_BOOK_REALMS ? iRealm : -1;
}

INT32 SpellCost(INT32 iSpell)
{
    const SpellTableRecord* pRecord = SpellTableEntry(iSpell);
    return pRecord != nullptr ? INT32(pRecord->iSPCost) : 0;
}

double Percent(UINT32 uiPart, UINT32 uiWhole)
{
    return uiWhole != 0 ? 100.0 * double(uiPart) / double(uiWhole) : 0.0;
}

// A spell cast more often for its chances sorts first; spells never cast
// sort last, those with the most missed chances lowest.
std::array<INT64, CAST_STATISTICS_SPELLS> SortKeys(double flSmallest)
{
    std::array<INT64, CAST_STATISTICS_SPELLS> keys{};
    for (INT32 i = 0; i < CAST_STATISTICS_SPELLS; ++i)
    {
        const CastCounters& c = s_counts[size_t(i)];
        if (c.uiCasts != 0 && c.uiChances != 0)
            keys[size_t(i)] = INT64(double(c.uiCasts) / double(c.uiChances) / flSmallest);
        else if (c.uiCasts == 0)
            keys[size_t(i)] = -INT64(c.uiChances);
    }
    return keys;
}

std::string NameColumn(INT32 iSpell)
{
    std::string name = ToUtf8(SpellNameText(iSpell));
    size_t uiShown = 0;
    for (unsigned char ch : name)
        uiShown += (ch & 0xC0) != 0x80;
    if (uiShown < size_t(DUMP_NAME_WIDTH))
        name.insert(0, size_t(DUMP_NAME_WIDTH) - uiShown, ' ');
    return name;
}

bool WriteText(FileHandle hFile, const std::string& text)
{
    UINT32 uiWritten = 0;
    return FileWrite(hFile, text.data(), UINT32(text.size()), &uiWritten) &&
           uiWritten == text.size();
}

bool WriteDump(FileHandle hFile, const std::vector<INT32>& order)
{
    bool fOk = WriteText(hFile, FormatToString("%25s                  SPELLS CAST              "
                                               "ITEMS USED     \n",
                                               "")) &&
               WriteText(hFile, FormatToString("%25s LVL LRNBL   #CAST #CHANCES PRCNT     #USED "
                                               "#CHANCES PRCNT\n",
                                               "SPELL NAME")) &&
               WriteText(hFile, FormatToString("%25s --- -----   ----- -------- -----     ----- "
                                               "-------- -----\n",
                                               "----------"));
    for (INT32 iSpell : order)
    {
        const SpellTableRecord* pRecord = SpellTableEntry(iSpell);
        if (!fOk || pRecord == nullptr || pRecord->iLevel < 1)
            continue;
        const CastCounters& c = s_counts[size_t(iSpell)];
        const INT32 iLevel = pRecord->iLevel;
        fOk = WriteText(hFile, NameColumn(iSpell) +
                                   FormatToString(" (%d)   %c   - ", iLevel,
                                                  pRecord->fLearnable != 0 ? 'Y' : ' ') +
                                   FormatToString("%5u %8u %5.1f     ", c.uiCasts, c.uiChances,
                                                  Percent(c.uiCasts, c.uiChances)) +
                                   FormatToString("%5u %8u %5.1f\n", c.uiItemUses, c.uiItemChances,
                                                  Percent(c.uiItemUses, c.uiItemChances)));
    }
    return fOk;
}
} // namespace

void RecountKnownSpells(PCRecord* pPC)
{
    UINT32 auiCounts[SPELL_BOOK_REALMS] = {};
    for (INT32 iSpell = 0; iSpell < INT32(SPELL_COUNT); ++iSpell)
    {
        const INT32 iRealm = BookRealm(iSpell);
        if (InBook(pPC->iSpellStatus[iSpell]) && iRealm >= 0)
            ++auiCounts[iRealm];
    }
    for (INT32 r = 0; r < SPELL_BOOK_REALMS; ++r)
        pPC->uiRealmSpellCount[r] = auiCounts[r];
}

void SortKnownSpells(SpellBook* pBook, PCRecord* pPC)
{
    RecountKnownSpells(pPC);
    *pBook = SpellBook{};
    INT32 aiFilled[SPELL_BOOK_REALMS] = {};
    for (INT32 iSpell = 0; iSpell < INT32(SPELL_COUNT); ++iSpell)
    {
        const INT32 iRealm = BookRealm(iSpell);
        if (!InBook(pPC->iSpellStatus[iSpell]) || iRealm < 0 ||
            aiFilled[iRealm] >= SPELL_BOOK_REALM_SIZE)
            continue;
        pBook->aiLists[iRealm][aiFilled[iRealm]++] = iSpell;
        ++pBook->iTotal;
    }
}

bool SpellCastableNow(const PCRecord* pPC, INT32 iSpell)
{
    if (pPC == nullptr || iSpell <= 0 || iSpell >= INT32(SPELL_COUNT) ||
        pPC->iSpellStatus[iSpell] != STATE_CASTABLE)
        return false;
    const SpellTableRecord* pRecord = SpellTableEntry(iSpell);
    if (pRecord == nullptr)
        return false;
    const INT32 iRealm = pRecord->iRealm;
    constexpr INT32 REALMS = INT32(sizeof(pPC->iSPLeft) / sizeof(INT32));
    if (iRealm < 0 || iRealm >= REALMS)
        return false;
    const INT32 iPoints = pPC->iSPLeft[iRealm];
    return iPoints >= SpellCost(iSpell);
}

bool CanCastAnySpell(const PCRecord* pPC)
{
    for (INT32 iSpell = 1; iSpell < INT32(SPELL_COUNT); ++iSpell)
    {
        if (SpellCastableNow(pPC, iSpell))
            return true;
    }
    return false;
}

void CountSpellCast(INT32 iSpell)
{
    if (CastCounters* p = CountersOf(iSpell))
        ++p->uiCasts;
}

void CountSpellChance(INT32 iSpell)
{
    if (CastCounters* p = CountersOf(iSpell))
        ++p->uiChances;
}

void CountItemSpellUse(INT32 iSpell)
{
    if (CastCounters* p = CountersOf(iSpell))
        ++p->uiItemUses;
}

void CountItemSpellChance(INT32 iSpell)
{
    if (CastCounters* p = CountersOf(iSpell))
        ++p->uiItemChances;
}

void ResetCastStatistics()
{
    s_counts = {};
}

bool DumpCastCounts()
{
    double flSmallest = 0.0;
    for (const CastCounters& c : s_counts)
    {
        const double flRatio = c.uiChances != 0 ? double(c.uiCasts) / double(c.uiChances) : 0.0;
        if (flRatio > 0.0 && (flSmallest == 0.0 || flRatio < flSmallest))
            flSmallest = flRatio;
    }
    if (flSmallest == 0.0)
        return false;
    const std::array<INT64, CAST_STATISTICS_SPELLS> keys = SortKeys(flSmallest);
    std::vector<INT32> order(CAST_STATISTICS_SPELLS);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](INT32 a, INT32 b) { return keys[size_t(a)] > keys[size_t(b)]; });

    char zTemporary[DUMP_PATH_CAPACITY];
    TemporaryPathFor(CAST_COUNT_DUMP_FILE, zTemporary, sizeof(zTemporary));
    FileHandle hFile = FileOpen(zTemporary, FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
    if (hFile == 0)
    {
        DEBUG_MSG("DumpCastCounts: fopen failed on file CastCountDump.txt");
        return false;
    }
    const bool fWritten = WriteDump(hFile, order) && FileFlush(hFile);
    FileClose(hFile);
    if (!fWritten)
    {
        FileDelete(zTemporary);
        DEBUG_MSG("DumpCastCounts: ERROR - write failed on file CastCountDump.txt");
        return false;
    }
    return ReplaceFileWithTemporary(zTemporary, CAST_COUNT_DUMP_FILE);
}
