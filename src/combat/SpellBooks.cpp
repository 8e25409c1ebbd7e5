/*
 * Maintains the spells a member knows, counts casts and chances for a statistics dump, and turns a
 * member's last spell, item use or breath into a fresh order. Knowledge sits in the character
 * record as a state per spell with a count per realm, while the statistics are one table shared by
 * the whole program. The action tests fetch the last order and check it again against present
 * points, mode, item and target. The restart calls copy the old target, queue the order, put the
 * target back on the side of queuing that the combat state demands, and then let the member speak
 * or ask the player for a target.
 */
#include "combat/SpellBooks.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <string>
#include <vector>

#include "combat/Combat.h"
#include "combat/CombatActions.h"
#include "combat/CombatRanges.h"
#include "combat/CombatSupport.h"
#include "combat/SpellCasting.h"
#include "combat/SpellCasts.h"
#include "combat/Targeting.h"
#include "game/Abilities.h"
#include "game/AttributesSkills.h"
#include "game/CharacterRecord.h"
#include "game/FileReplace.h"
#include "game/GameplayInit.h"
#include "game/HealthStaminaMana.h"
#include "game/PCItem.h"
#include "objects/SpellTable.h"
#include "platform/DebugOutput.h"
#include "platform/FileManager.h"
#include "platform/Format.h"
#include "services/ConversationServices.h"
#include "services/InterfaceServices.h"
#include "services/MainScreenServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"

namespace
{
// Both states mean the spell is in the book, but only STATE_CASTABLE lets it be cast. Other values
// count as not known.
constexpr INT32 STATE_CASTABLE = 1;
constexpr INT32 STATE_NOT_CASTABLE = 2;
constexpr UINT32 DUMP_PATH_CAPACITY = 260;
constexpr INT32 DUMP_NAME_WIDTH = 25;

// Casts are weighed against chances, and item uses against item chances, to give the two
// percentages of the dump.
struct CastCounters
{
    UINT32 uiCasts = 0;
    UINT32 uiChances = 0;
    UINT32 uiItemUses = 0;
    UINT32 uiItemChances = 0;
};

// Indexed by spell number and summed over all casters; the counts grow until ResetCastStatistics
// clears them.
std::array<CastCounters, CAST_STATISTICS_SPELLS> s_counts;

// Null for a number outside the table, which makes the counting calls below ignore such a spell
// instead of writing past the array.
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

// The cost of one power level; callers multiply it by the power. An unknown spell costs 0, so
// callers have to reject it by other means.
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
    // Dividing by the smallest positive ratio gives the rarest cast spell a key of exactly 1, so
    // truncation cannot push a cast spell down to 0. With ratios 0.25, 0.5 and 0.6 the keys are 1,
    // 2 and 2, so close ratios can tie. flSmallest must be above zero. A spell with casts but no
    // recorded chance keeps the key 0.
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

// Pads on the left to 25 characters so the names line up on the right. A longer name is kept whole
// and pushes its row out.
std::string NameColumn(INT32 iSpell)
{
    std::string name = ToUtf8(SpellNameText(iSpell));
    size_t uiShown = 0;
    // Continuation bytes of UTF-8 have the form 10xxxxxx and are not counted, so an accented
    // letter of two bytes takes one column. A width of %25s would count bytes and misalign such
    // names.
    for (unsigned char ch : name)
        uiShown += (ch & 0xC0) != 0x80;
    if (uiShown < size_t(DUMP_NAME_WIDTH))
        name.insert(0, size_t(DUMP_NAME_WIDTH) - uiShown, ' ');
    return name;
}

// A write that succeeds but stores fewer bytes than asked counts as a failure.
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
        // After the first failed write the rest of the loop only skips, so the failure reaches the
        // caller. Spells without a record or below level 1 get no row.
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

// Counts from zero and overwrites the stored numbers, so counts that have drifted are put right.
// LearnSpell adjusts the same numbers one at a time.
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

// Fills each realm's list in rising spell number. When a list is full, further spells of that
// realm are left out of it and out of iTotal, though uiRealmSpellCount still includes them.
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

// Tests state and points only, at the cost of a single power level. Whether the present mode
// allows the spell is the business of SpellUsableNow.
bool SpellCastableNow(const PCRecord* pPC, INT32 iSpell)
{
    if (pPC == nullptr || iSpell <= 0 || iSpell >= INT32(SPELL_COUNT) ||
        pPC->iSpellStatus[iSpell] != STATE_CASTABLE)
        return false;
    const SpellTableRecord* pRecord = SpellTableEntry(iSpell);
    if (pRecord == nullptr)
        return false;
    const INT32 iRealm = pRecord->iRealm;
    // The limit comes from the array itself, so the index below stays inside iSPLeft if its size
    // changes.
    constexpr INT32 REALMS = INT32(sizeof(pPC->iSPLeft) / sizeof(INT32));
    if (iRealm < 0 || iRealm >= REALMS)
        return false;
    const INT32 iPoints = pPC->iSPLeft[iRealm];
    return iPoints >= SpellCost(iSpell);
}

bool CanCastAnySpell(const PCRecord* pPC)
{
    // Starts at 1 because SpellCastableNow refuses spell 0.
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
    // Zero stands for no ratio found yet, which works because only ratios above zero are
    // considered.
    double flSmallest = 0.0;
    for (const CastCounters& c : s_counts)
    {
        const double flRatio = c.uiChances != 0 ? double(c.uiCasts) / double(c.uiChances) : 0.0;
        if (flRatio > 0.0 && (flSmallest == 0.0 || flRatio < flSmallest))
            flSmallest = flRatio;
    }
    // Without one spell that has both casts and chances there is nothing to scale the sort keys
    // by, so no file is written.
    if (flSmallest == 0.0)
        return false;
    const std::array<INT64, CAST_STATISTICS_SPELLS> keys = SortKeys(flSmallest);
    std::vector<INT32> order(CAST_STATISTICS_SPELLS);
    std::iota(order.begin(), order.end(), 0);
    // Highest key first. The sort is stable, so spells with equal keys stay in the order of their
    // numbers.
    std::stable_sort(order.begin(), order.end(),
                     [&](INT32 a, INT32 b) { return keys[size_t(a)] > keys[size_t(b)]; });

    char zTemporary[DUMP_PATH_CAPACITY];
    // The dump goes to a temporary file that replaces the old one only after a complete write, so
    // a failure halfway leaves the earlier dump in place.
    TemporaryPathFor(CAST_COUNT_DUMP_FILE, zTemporary, sizeof(zTemporary));
    FileHandle hFile = FileOpen(zTemporary, FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
    if (hFile == 0)
    {
        DEBUG_MSG("DumpCastCounts: fopen failed on file CastCountDump.txt");
        return false;
    }
    // The flush belongs to the success test, because an error on buffered data may not show before
    // it. The file is closed in either case, before it is deleted or moved.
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

// ---- learning and the skills a cast uses -----------------------------------------------
namespace
{
// Bit i of a spell list mask stands for skill 24 + i, so the four lists use skills 24 to 27. The
// realm skills follow at 28 + realm.
constexpr INT32 LIST_SKILL_FIRST = 24;
constexpr INT32 LIST_COUNT = 4;
constexpr UINT32 REALM_SKILL_FIRST = 28;
constexpr UINT32 SKILL_LIST_3 = 26;
constexpr UINT32 SKILL_SCROLLS = 20;
constexpr UINT32 COND_SILENCED = 8;
constexpr UINT32 ABILITY_NO_SPELLS = 31;
constexpr INT32 HIGHEST_SPELL_LEVEL = 7;
constexpr INT32 SKILL_CAP_DIVISOR = 15;
constexpr UINT8 USE_TYPE_SCROLL = 3;
constexpr UINT32 TEXT_LEARNED = 441;
constexpr UINT32 TEXT_LEARNED_REALM = 442;
constexpr UINT32 TEXT_CANNOT_LEARN = 443;
constexpr INT32 QUOTE_LEARNED = 33;
constexpr INT32 SPELL_OPEN_LOCK = 39;
constexpr INT32 SPELL_DISARM = 18;
constexpr INT32 SPELL_IDENTIFY = 23;
constexpr INT32 SPELL_REMOVE_CURSE = 58;
constexpr INT32 SPELL_RECALL = 73;
constexpr INT32 REVIEW_SCREEN = 6;

const SkillRecord& SkillOf(const PCRecord* pPC, INT32 iSkill)
{
    return pPC->Skill[iSkill];
}

void Announce(const WideString& text)
{
    if (IsInterfaceServicesRegistered())
        GetInterfaceServices().ShowScreenMessage(text.c_str());
    else
        DEBUG_MSG(ToUtf8(text).c_str());
}

bool TrapPanelPending()
{
    return gXStatus.fTrapDisarmMode != 0;
}

bool LockOrTrapPending()
{
    return gXStatus.fLockPickMode != 0 || gXStatus.fTrapDisarmMode != 0;
}

bool TradeTextMode()
{
    return gXStatus.fNPCInteractionMode != 0;
}
} // namespace

// Picks the list skill with the highest base among the lists that hold the spell, and gives -1 for
// a null character, an unknown spell or a spell on no list. With fPreferOpen a lower skill may win
// when it is usable and the highest is not.
INT32 BestSpellListSkill(const PCRecord* pPC, INT32 iSlot, INT32 iSpell, bool fCasting,
                         bool fPreferOpen, INT32 iPower)
{
    const SpellTableRecord* pRecord = SpellTableEntry(iSpell);
    if (pPC == nullptr || pRecord == nullptr)
        return -1;
    // A silenced caster is held to this one skill for a spell on list 3, even when another list's
    // skill is higher.
    if (fCasting && pRecord->fList3 != 0 && CharHasCondition(pPC, COND_SILENCED))
        return INT32(SKILL_LIST_3);
    const UINT32 uiMask = SpellListMask(iSpell);
    INT32 iBest = -1;
    INT32 iBestOpen = -1;
    for (INT32 i = 0; i < LIST_COUNT; ++i)
    {
        if ((uiMask & (1U << i)) == 0)
            continue;
        const INT32 iSkill = LIST_SKILL_FIRST + i;
        const UINT32 uiBase = SkillOf(pPC, iSkill).uiBase;
        // The strict comparison keeps the lower-numbered skill when two are equal.
        if (iBest < 0 || uiBase > SkillOf(pPC, iBest).uiBase)
            iBest = iSkill;
        // Tracks the best usable skill separately. With skill 24 at base 60 but not usable and
        // skill 25 at base 40 and usable, iBest is 24 and iBestOpen is 25.
        if (fPreferOpen && SkillOf(pPC, iSkill).fUsable != 0 &&
            (iBestOpen < 0 || uiBase > SkillOf(pPC, iBestOpen).uiBase))
            iBestOpen = iSkill;
    }
    if (iBest < 0)
    {
        srAssertFail(FormatString("(iHighestSkill != SKILL_NONE) Failed on spell %ld, usability "
                                  "byte %ld",
                                  long(iSpell), long(pRecord->uiSpellUsableWhen)),
                     __FILE__, __LINE__, nullptr);
        return -1;
    }
    if (iBestOpen < 0 || iBestOpen == iBest)
        return iBest;
    // For a real cast the lower open skill is taken only if CharFailureWithSkill gives 0 for it;
    // otherwise the highest skill stays. When not casting, the open skill is taken without this
    // test.
    if (fCasting && CharFailureWithSkill(pPC, iSlot, UINT32(iBestOpen), iSpell, iPower, true) != 0)
        return iBest;
    DEBUG_MSG("BestSpellListSkill: Using a lower-rated open skill over a closed one");
    return iBestOpen;
}

// The spell must share a list with the profession, and its level must lie within two separate
// limits: one from the caster level and one from the skills.
bool SpellAllowedForProfession(const PCRecord* pPC, INT32 iSpell)
{
    const SpellTableRecord* pRecord = SpellTableEntry(iSpell);
    if (pPC == nullptr || pRecord == nullptr)
        return false;
    if ((ClassListMask(pPC->iProfession) & SpellListMask(iSpell)) == 0 ||
        CharHasAbility(pPC, ABILITY_NO_SPELLS))
        return false;
    const INT32 iLevels = SpellCasterLevel(pPC, SpellListMask(iSpell), false);
    INT32 n = 0;
    // Searches downward for the highest spell level whose tier the caster level reaches. If even
    // level 1 is out of reach, n stays 0 and a spell of level 1 or more is refused.
    for (INT32 iLevel = HIGHEST_SPELL_LEVEL; iLevel >= 1; --iLevel)
    {
        if (SpellLevelToTier(iLevel) <= iLevels)
        {
            n = iLevel;
            break;
        }
    }
    // Asked with fCasting false, so being silenced now does not keep a character from learning.
    const INT32 iSkill = BestSpellListSkill(pPC, PartySlotOf(pPC), iSpell, false, false, 0);
    if (iSkill < 0)
        return false;
    const INT32 iRealm = pRecord->iRealm;
    if (iRealm < 0 || iRealm >= SPELL_BOOK_REALMS)
        return false;
    // The list skill counts in full and the realm skill at a tenth. A list skill of 40 and a realm
    // base of 50 give (40 + 5) / 15 + 1 = 4, and with no skill at all the limit is still level 1.
    const INT32 iCap = INT32((SkillCurrent(pPC, UINT32(iSkill)) +
                              SkillOf(pPC, INT32(REALM_SKILL_FIRST) + iRealm).uiBase / 10) /
                             SKILL_CAP_DIVISOR) +
                       1;
    return std::min(n, iCap) >= INT32(pRecord->iLevel);
}

void LearnSpell(PCRecord* pPC, INT32 iSpell, bool fTell)
{
    const INT32 iRealm = BookRealm(iSpell);
    if (pPC == nullptr || iSpell <= 0 || iSpell >= INT32(SPELL_COUNT) || iRealm < 0)
        return;
    // Taken before the state changes. A spell already in the book, even one not castable, only
    // becomes castable and must not raise the realm count again.
    const bool fNew = !InBook(pPC->iSpellStatus[iSpell]);
    pPC->iSpellStatus[iSpell] = STATE_CASTABLE;
    if (fNew)
        ++pPC->uiRealmSpellCount[iRealm];
    // Runs before the message is built, because the text quotes the realm's maximum points.
    RecalcCharSpellPoints(pPC);
    if (!fTell)
        return;
    WideString text = FormatToWideString(GameTextOrEmpty(TEXT_LEARNED), CharName(pPC).c_str());
    text += FormatToWideString(u": \"%s\" - ", SpellNameText(iSpell).c_str());
    text +=
        FormatToWideString(GameTextOrEmpty(TEXT_LEARNED_REALM),
                           GameTextOrEmpty(TEXT_REALM_NAME + UINT32(iRealm)), pPC->iSPMax[iRealm]);
    Announce(text);
}

// An unidentified scroll does not count, nor does one this character cannot use.
bool ItemIsSpellScroll(const PCRecord* pPC, const PCItem* pItem)
{
    const ItemDBRecord* pRecord = pItem != nullptr ? ItemRecord(pItem) : nullptr;
    return pRecord != nullptr && pRecord->ubUseType == USE_TYPE_SCROLL && pItem->fIdentified != 0 &&
           PCCanUseItem(pPC, pItem->iItemNo);
}

void LearnSpellFromItem(PCRecord* pPC, PCItem* pItem)
{
    const ItemDBRecord* pRecord = pItem != nullptr ? ItemRecord(pItem) : nullptr;
    if (pPC == nullptr || pRecord == nullptr || pRecord->ubSpellNumber == 0)
    {
        srAssertFail("gpItemDB[pPCItem->iItemNo].ubSpellNumber != SPELL_NONE", __FILE__, __LINE__,
                     nullptr);
        return;
    }
    const INT32 iSpell = pRecord->ubSpellNumber;
    // A refusal returns before anything is trained or cleared, so the reader keeps the item.
    if (!SpellAllowedForProfession(pPC, iSpell))
    {
        Announce(FormatToWideString(GameTextOrEmpty(TEXT_CANNOT_LEARN), CharName(pPC).c_str()));
        return;
    }
    LearnSpell(pPC, iSpell, true);
    // The record and its realm need no further test: SpellAllowedForProfession has already refused
    // a missing record and a realm outside 0 to 5.
    const SpellTableRecord* pSpell = SpellTableEntry(iSpell);
    const UINT32 uiLevel = UINT32(std::max<INT32>(pSpell->iLevel, 0));
    // The amount trained follows the spell's level: level 3 gives 6 to the scroll skill, 3 to the
    // realm skill and 3 to the skill of each list holding the spell.
    TrainCharSkill(pPC, SKILL_SCROLLS, 2 * uiLevel, false);
    TrainCharSkill(pPC, REALM_SKILL_FIRST + UINT32(pSpell->iRealm), uiLevel, false);
    const UINT32 uiMask = SpellListMask(iSpell);
    for (INT32 i = 0; i < LIST_COUNT; ++i)
    {
        if ((uiMask & (1U << i)) != 0)
            TrainCharSkill(pPC, UINT32(LIST_SKILL_FIRST + i), uiLevel, false);
    }
    // The item is used up last, once the spell is in the book.
    ClearPCItem(pItem, pPC, true);
    if (IsConversationServicesRegistered())
        GetConversationServices().PlayPCQuote(pPC, QUOTE_LEARNED, 0, 0, 127);
}

// Decides from the game's mode alone; who casts and with how many points is tested elsewhere.
// fForce matters only for combat spells, which it allows outside combat.
bool SpellUsableNow(INT32 iSpell, bool fForce)
{
    const SpellTableRecord* pRecord = SpellTableEntry(iSpell);
    if (iSpell < 0 || iSpell >= INT32(CAST_STATISTICS_SPELLS) || pRecord == nullptr)
    {
        srAssertFail("uiSpell < SPELL_COUNT", __FILE__, __LINE__, nullptr);
        return false;
    }
    const bool fCombat = gXStatus.fCombatMode != 0;
    // These two spells may be used on this screen during an NPC interaction, whatever their own
    // usage kind says. The test therefore has to come before the busy check, which would refuse
    // them.
    if (CurrentScreenId() == REVIEW_SCREEN && !fCombat && TradeTextMode() &&
        (iSpell == SPELL_IDENTIFY || iSpell == SPELL_REMOVE_CURSE))
        return true;
    const INT32 iWhen = pRecord->uiSpellUsableWhen;
    if (iWhen < 0 || iWhen >= 5)
    {
        srAssertFail("uiSpellUsableWhen < SPELL_USAGE_COUNT", __FILE__, __LINE__, nullptr);
        return false;
    }
    // An open NPC interaction, lock or trap blocks the general usage kinds 0 to 2. Kinds 3 and 4
    // exist for just those situations and so do not use this flag.
    const bool fBusy = TradeTextMode() || LockOrTrapPending();
    switch (iWhen)
    {
    case 0:
        return !fBusy;
    case 1:
        return !fBusy && (fCombat || fForce);
    case 2:
        return !fBusy && !fCombat;
    case 3:
        return TradeTextMode() && !LockOrTrapPending();
    default:
        // The last usage kind belongs to two spells tied to a pending task: one answers to a lock
        // or a trap, the other to a trap only.
        if (iSpell == SPELL_OPEN_LOCK)
            return LockOrTrapPending();
        if (iSpell == SPELL_DISARM)
            return TrapPanelPending();
        return false;
    }
}

// The recall spell has nowhere to go until the character has remembered a place. A null character
// is not reported as blocked.
bool SpellBlockedForChar(const PCRecord* pPC, INT32 iSpell)
{
    return pPC != nullptr && iSpell == SPELL_RECALL && pPC->fPlaceRemembered == 0;
}

// ---- the queued spell action of a member ------------------------------------------------
namespace
{
constexpr INT32 SPELL_SUMMON = 60;
// A marker just above the highest real power of 7. Where points are reckoned it counts as one
// level, not eight.
constexpr INT32 POWER_AUTO = 8;
constexpr INT32 POWER_MODE_REPEATS = 1;
constexpr INT32 POWER_TOP = 7;
constexpr UINT32 DEPENDENCE_LINK = 0;

// The member's last spell and power: what the spell panel queued last, or
// the spell order given in combat.
bool QueuedSpell(INT32 iSlot, INT32* piSpell, INT32* piPower)
{
    // The outputs are written only on success, so callers set their own starting values. A last
    // action that is not a spell order is refused.
    CharOrder order;
    if (!GetCharQueuedAction(iSlot, ORDER_KIND_LAST_SPELL, &order) || order.iCode != ORDER_SPELL)
        return false;
    *piSpell = order.iValue;
    *piPower = order.item.iWord;
    return true;
}

bool InCombat()
{
    // Both parts are needed, as the mode flag alone does not promise that a combat object exists.
    return gXStatus.fCombatMode != 0 && gpCombat != nullptr;
}

// Every test of the last spell but whether the points pay its power.
bool LastSpellCastable(INT32 iSlot, INT32* piSpell, INT32* piPower)
{
    const PCRecord* pPC = OccupiedChar(iSlot);
    if (pPC == nullptr || !QueuedSpell(iSlot, piSpell, piPower))
        return false;
    const INT32 iSpell = *piSpell;
    if (iSpell <= 0 || iSpell >= INT32(SPELL_COUNT))
        return false;
    const SpellTableRecord* pRecord = SpellTableEntry(iSpell);
    if (pRecord == nullptr || BookRealm(iSpell) < 0)
        return false;
    // The summoning spell is refused while this member already has a dependence of the link kind.
    if (iSpell == SPELL_SUMMON && GetCharDependence(iSlot, DEPENDENCE_LINK) != 0)
        return false;
    if (pPC->iSpellStatus[iSpell] != STATE_CASTABLE)
        return false;
    // This tests for the combat object rather than calling InCombat, so the automatic power is
    // refused for such spells even if the combat flag is not set.
    if (*piPower == POWER_AUTO && pRecord->iPowerMode == POWER_MODE_REPEATS && gpCombat != nullptr)
        return false;
    return SpellUsableNow(iSpell, false);
}

// The target kind a member's action slot needs for the spell, and whether
// the slot's target fits it within reach.
bool ActionTargetFits(INT32 iSlot, INT32 iNeeded, INT32 iActionSlot)
{
    const Target* pTarget = GetCharActionTarget(iSlot, iActionSlot);
    return pTarget != nullptr && TargetMatchesKind(pTarget, iNeeded) &&
           CharCanReachActionTarget(iSlot, 0, iActionSlot);
}

// The member speaks its reaction when the re-queued action's target fits;
// otherwise the main screen asks the player for one.
void ReactOrAskForTarget(INT32 iSlot, bool fFits)
{
    if (fFits)
    {
        if (IsConversationServicesRegistered())
            GetConversationServices().PlayPCReactionQuote(iSlot, false);
        return;
    }
    if (IsMainScreenServicesRegistered())
        GetMainScreenServices().MGSChooseActionTarget(iSlot);
}

// Sets the order's target where the order will look for it: outside combat
// the order starts at once and reads the exploration target, so that one is
// set before; in combat queuing clears the queued target, so it is set after
// (in the combat slot, which also keeps it as the last order's target).
void SetTargetBeforeOrder(INT32 iSlot, const Target& target)
{
    if (!InCombat())
        if (CharOrders* pOrders = CharOrderRecords(iSlot))
            pOrders->current.target = target;
}

void SetTargetAfterOrder(INT32 iSlot, const Target& target)
{
    // An empty target is not written, so it does not replace what the combat slot holds.
    if (InCombat() && target.iType != TARGET_TYPE_NONE)
        SetCharTarget(iSlot, target, ACTION_SLOT_COMBAT);
}

// The item of the member's last item use, where the item rules recorded it
// (null for a slot type or index out of range).
PCItem* QueuedItemPlace(INT32 iSlot, const XCharRecord* pXChar)
{
    const INT32 iType = pXChar->ubItemSlotType;
    const INT32 iIndex = pXChar->sItemSlotIndex;
    // Indexed by slot type, so the order of the limits must match the numbering of the slot types.
    static constexpr INT32 aiLimit[SLOT_TYPE_COUNT] = {
        INT32(MAX_CARRY_ITEM_SLOTS), INT32(SLOT_COUNT), INT32(MAX_PARTY_ITEM_SLOTS)};
    if (iType < 0 || iType >= INT32(SLOT_TYPE_COUNT) || iIndex < 0 || iIndex >= aiLimit[iType])
        return nullptr;
    return GetPCItemSlot(iSlot, iType, iIndex);
}

// The target of the member's last item use: the one the order kept, else
// the one the item rules stored with the item.
Target QueuedItemTarget(INT32 iSlot, const XCharRecord* pXChar)
{
    const CharOrders* pOrders = CharOrderRecords(iSlot);
    if (pOrders != nullptr && pOrders->lastItem.target.iType != TARGET_TYPE_NONE)
        return pOrders->lastItem.target;
    Target target;
    // If the stored image is refused, the target comes back empty, with type TARGET_TYPE_NONE.
    if (pXChar != nullptr)
        LoadTarget(pXChar->ItemUseTarget, &target, "QueuedItemTarget");
    return target;
}

INT32 ItemSpell(const PCItem* pItem)
{
    const ItemDBRecord* pRecord = pItem != nullptr ? ItemRecord(pItem) : nullptr;
    return pRecord != nullptr ? INT32(pRecord->ubSpellNumber) : 0;
}
} // namespace

bool CharSpellActionValid(INT32 iSlot)
{
    INT32 iSpell = 0, iPower = 0;
    if (!LastSpellCastable(iSlot, &iSpell, &iPower))
        return false;
    // The full queued power must be affordable: a cost of 4 at power 3 needs 12 points.
    // CharActionSpell lowers the power instead of refusing.
    const INT32 iLevels = iPower == POWER_AUTO ? 1 : iPower;
    return OccupiedChar(iSlot)->iSPLeft[BookRealm(iSpell)] >= iLevels * SpellCost(iSpell);
}

// Gives the highest power, up to the queued one, that the points can pay, and 0 when the last
// spell fails its tests or not even one level is affordable.
INT32 CharActionSpell(INT32 iSlot)
{
    const PCRecord* pPC = OccupiedChar(iSlot);
    INT32 iSpell = 0, iPower = 0;
    if (!LastSpellCastable(iSlot, &iSpell, &iPower))
        return 0;
    const SpellTableRecord* pRecord = SpellTableEntry(iSpell);
    const INT32 iCost = pRecord->iSPCost;
    const INT32 iPoints = pPC->iSPLeft[BookRealm(iSpell)];
    // The automatic power starts at 1, a queued power at no more than 7. With a cost of 4, a
    // queued power of 5 and 13 points, levels 5 and 4 need 20 and 16, so the result is 3.
    for (INT32 iLevel = std::min(iPower == POWER_AUTO ? 1 : iPower, POWER_TOP); iLevel >= 1;
         --iLevel)
    {
        if (iLevel * iCost <= iPoints)
            return iLevel;
    }
    return 0;
}

// Only records the spell as the member's last one; nothing is queued or tested here.
void SetCharSpellAction(INT32 iSlot, INT32 iSpell, INT32 iPower, const Target& target)
{
    CharOrders* pOrders = CharOrderRecords(iSlot);
    if (pOrders == nullptr)
        return;
    pOrders->lastSpell.iValue = iSpell;
    pOrders->lastSpell.item = OrderItem{iPower, nullptr};
    pOrders->lastSpell.target = target;
}

void CharQueueSpell(PCRecord* pPC, INT32 iSpell, INT32 iPower)
{
    const INT32 iSlot = PartySlotOf(pPC);
    if (OccupiedChar(iSlot) == nullptr)
        return;
    const Target* pPending = GetCharActionTarget(iSlot, ACTION_SLOT_CURRENT);
    // Copied by value, because queuing the order may clear the target this pointer leads to.
    const Target target = pPending != nullptr ? *pPending : Target{};
    // Outside combat the cast starts inside SetCharAction and reads the last
    // spell's fields, so they are written first there.
    if (!InCombat())
        SetCharSpellAction(iSlot, iSpell, iPower, target);
    SetTargetBeforeOrder(iSlot, target);
    SetCharAction(iSlot, ORDER_SPELL, iSpell, OrderItem{iPower, nullptr}, false, true);
    SetTargetAfterOrder(iSlot, target);
    // Done in both modes. In combat this is the first time the fields are written; outside combat
    // it restores them after the order has already started.
    SetCharSpellAction(iSlot, iSpell, iPower, target);
}

// Looks at the target of the spell panel's slot, not at the one the current order uses.
bool CharSpellTargetValid(INT32 iSlot)
{
    INT32 iSpell = 0, iPower = 0;
    return QueuedSpell(iSlot, &iSpell, &iPower) &&
           ActionTargetFits(iSlot, GetTargetNeededForSpellFriendly(iSpell, false),
                            ACTION_SLOT_SPELL_PANEL);
}

// Queues the member's last spell again; no item takes part. An iPower of 0 keeps the power queued
// with that spell, and another value replaces it.
void CharStartsUsingItem(INT32 iSlot, INT32 iPower)
{
    INT32 iSpell = 0, iQueuedPower = 0;
    if (OccupiedChar(iSlot) == nullptr || !QueuedSpell(iSlot, &iSpell, &iQueuedPower))
        return;
    // Copied out before SetCharAction, which may change the order records it is read from.
    const Target target = CharOrderRecords(iSlot)->lastSpell.target;
    SetTargetBeforeOrder(iSlot, target);
    SetCharAction(iSlot, ORDER_SPELL, iSpell,
                  OrderItem{iPower != 0 ? iPower : iQueuedPower, nullptr}, false, true);
    SetTargetAfterOrder(iSlot, target);
    ReactOrAskForTarget(iSlot,
                        ActionTargetFits(iSlot, GetTargetNeededForSpellFriendly(iSpell, false),
                                         ACTION_SLOT_SPELL_PANEL));
}

// ---- the queued item use and breath of a member ---------------------------------------------

bool CharItemActionValid(INT32 iSlot)
{
    const PCRecord* pPC = OccupiedChar(iSlot);
    const XCharRecord* pXChar = PartyXChar(iSlot);
    if (pPC == nullptr || pXChar == nullptr)
        return false;
    PCItem* pItem = QueuedItemPlace(iSlot, pXChar);
    // The link and the last item are refreshed before the tests that follow, so calling this
    // changes state even when the answer is false. Both become null if the recorded place is out
    // of range.
    gXStatus.XCharLink[iSlot].pItemUse = pItem;
    CharOrderRecords(iSlot)->lastItem.item.pItem = pItem;
    if (pItem == nullptr || pItem->iItemNo < 0)
        return false;
    // Items in the party's shared slots cannot be used during combat.
    if (pXChar->ubItemSlotType == SLOT_TYPE_PARTY && InCombat())
        return false;
    // The place is remembered, not the item itself. If another item has since been put there, its
    // number differs and the old use is no longer valid.
    if (INT32(pItem->iItemNo) != pXChar->iItemUseNumber)
        return false;
    if (!CanUseItemNow(iSlot, pItem) || !PCItemIsUsableEquipped(pPC, pItem))
        return false;
    const INT32 iSpell = ItemSpell(pItem);
    const Target target = QueuedItemTarget(iSlot, pXChar);
    const bool fSelf = target.iType == TARGET_TYPE_CHAR && target.iChar == iSlot;
    // An item that needs no target remains valid only when the kept target is the member itself.
    if (TargetKindForItem(pItem) == TARGET_NEED_NONE && !fSelf)
        return false;
    // An item without a spell gives 0 here and is refused.
    return iSpell > 0 && iSpell < INT32(SPELL_COUNT) && SpellUsableNow(iSpell, false);
}

void CharThrowsItem(INT32 iSlot)
{
    const XCharRecord* pXChar = PartyXChar(iSlot);
    if (OccupiedChar(iSlot) == nullptr || pXChar == nullptr)
        return;
    // The item is found again where it was queued: the live link may be
    // stale after the inventory changed.
    PCItem* pItem = QueuedItemPlace(iSlot, pXChar);
    // If the slot now holds another item, the link is set to null rather than letting the order
    // name the wrong one.
    if (pItem != nullptr && INT32(pItem->iItemNo) != pXChar->iItemUseNumber)
        pItem = nullptr;
    gXStatus.XCharLink[iSlot].pItemUse = pItem;
    const Target target = QueuedItemTarget(iSlot, pXChar);
    SetTargetBeforeOrder(iSlot, target);
    SetCharAction(iSlot, ORDER_ITEM, -1, OrderItem{-1, pItem}, false, true);
    SetTargetAfterOrder(iSlot, target);
    CharOrders* pOrders = CharOrderRecords(iSlot);
    // Written after queuing, so that the last item and its target match this order whatever
    // SetCharAction did to them.
    pOrders->lastItem.item.pItem = pItem;
    pOrders->lastItem.target = target;
    ReactOrAskForTarget(iSlot,
                        ActionTargetFits(iSlot, TargetKindForItem(pItem), ACTION_SLOT_ITEM_PANEL));
}

bool CanCharReBreathe(INT32 iSlot)
{
    return BreathAttackPossible(iSlot);
}

void CharStartsBreath(INT32 iSlot)
{
    if (!CanCharReBreathe(iSlot))
    {
        srAssertFail("CanCharReBreathe(uiChar)", __FILE__, __LINE__, nullptr);
        return;
    }
    // The target is copied before queuing and written back afterwards, so a later repeat of the
    // breath finds the same one.
    const Target target = CharOrderRecords(iSlot)->breathTarget;
    SetTargetBeforeOrder(iSlot, target);
    SetCharAction(iSlot, ORDER_BREATH, -1, OrderItem{}, false, true);
    SetTargetAfterOrder(iSlot, target);
    CharOrderRecords(iSlot)->breathTarget = target;
    ReactOrAskForTarget(iSlot,
                        ActionTargetFits(iSlot, GetTargetNeededForSpellFriendly(CONE_SPELL, false),
                                         ACTION_SLOT_CONE));
}

// Adds one chance for each different spell the character could use from an item at this moment,
// then one use for the spell chosen. Equipped and carried items count, the party's shared items do
// not.
void CountItemSpellChances(const PCRecord* pPC, INT32 iSpell)
{
    if (pPC == nullptr)
        return;
    // Marks spells already counted: three items with the same spell give one chance, not three.
    std::array<bool, CAST_STATISTICS_SPELLS> afCounted{};
    auto count = [&](const PCItem& item)
    {
        const INT32 iItemSpell = ItemSpell(&item);
        if (iItemSpell <= 0 || iItemSpell >= CAST_STATISTICS_SPELLS ||
            afCounted[size_t(iItemSpell)])
            return;
        if (!PCItemIsUsableEquipped(pPC, &item) || !SpellUsableNow(iItemSpell, false))
            return;
        // Set only after the item has passed its tests, so an unusable item does not hide a usable
        // one with the same spell further on.
        afCounted[size_t(iItemSpell)] = true;
        CountItemSpellChance(iItemSpell);
    };
    for (UINT32 i = 0; i < SLOT_COUNT; ++i)
        count(pPC->EquippedItem[i]);
    for (UINT32 i = 0; i < MAX_CARRY_ITEM_SLOTS; ++i)
        count(pPC->CarriedItem[i]);
    // The use is counted even if no item above offered this spell; a number outside the table is
    // ignored.
    CountItemSpellUse(iSpell);
}

bool PartySpellEffectActive(INT32 iSpell)
{
    for (const SpellEffectEntry& e : gStatus.PartySpellEffect)
    {
        if (e.fActive != 0 && e.iSpell == iSpell)
            return true;
    }
    return false;
}

bool CombatSpellEffectActive(INT32 iSpell)
{
    // No combat object means no combat effects, and the two lists below live inside it.
    if (gpCombat == nullptr)
        return false;
    for (const SpellEffectEntry& e : gpCombat->EffectsA)
        if (e.fActive != 0 && e.iSpell == iSpell)
            return true;
    for (const SpellEffectEntry& e : gpCombat->EffectsB)
        if (e.fActive != 0 && e.iSpell == iSpell)
            return true;
    return false;
}
