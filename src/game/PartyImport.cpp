/*
 * Turns a saved game of an earlier program into a new party for this one. ImportParty drives the
 * work: LoadVelmarinsGame walks the file from front to back and leaves the raw character records
 * in the shared ImportData, then ConvertClass turns each record into a PCRecord that joins the
 * party. The order inside ConvertClass matters, because skills depend on the profession and realm
 * spell counts, and the fallback weapon depends on the skill bases. Leftover attribute points and
 * some skill values use random draws, so two imports of the same file can differ.
 */
#include "game/PartyImport.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "game/AttributesSkills.h"
#include "game/CharGeneration.h"
#include "game/ConditionsEnchantments.h"
#include "game/GameplayCode.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/GameplayMods.h"
#include "game/PCItem.h"
#include "game/UtilityFunctions.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/FileManager.h"
#include "platform/LittleEndian.h"
#include "services/CombatServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"

// A failed load leaves the previous contents here, so look at the result of LoadVelmarinsGame
// before reading it.
ImportDataRecord ImportData{};

// Listed in file order, since LoadVelmarinsGame reads them one after another to reach the data
// behind them. Each size must fit its 1024-byte buffer; together they cover 1608 bytes.
const ImportPart gImportUnusedParts[IMPORT_UNUSED_PART_COUNT] = {
    {"connect2", 128}, {"align", 144}, {"town", 104},
    {"PLog", 330},     {"Party", 836}, {"MapPiece", 66},
};

// Indexed by the earlier profession, giving this game's number: earlier 1 becomes 14. No entry
// gives 8, so an import never produces that profession.
const INT32 gEarlierProfessionMap[IMPORT_EARLIER_PROFESSIONS] = {0,  14, 10, 7, 3, 11, 9,
                                                                 13, 2,  12, 1, 4, 6,  5};

// clang-format off
const INT32 gImportSpells[PROF_COUNT][IMPORT_SPELL_LIST_LENGTH] = {
    {-1, -1, -1, -1}, {6, 2, -1, -1},  {6, 13, -1, -1}, {6, 1, -1, -1},  {5, 12, -1, -1},
    {1, 7, -1, -1},   {6, 10, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1},
    {6, 2, 13, 11},   {6, 1, 7, 12},   {6, 12, 5, 11},  {10, 12, 11, 14}, {5, 12, 14, 4},
};
// How many leading entries of the matching gImportSpells row are used. It must stop before the -1
// padding, because ConvertSpells casts each entry to unsigned and would ask for a huge spell
// number.
const UINT32 gImportSpellCount[PROF_COUNT] = {0, 2, 2, 2, 2, 2, 2, 0, 0, 0, 4, 4, 4, 4, 4};

// Indexed by this game's skill number, while the two middle fields index the earlier skills: skill
// 0 comes from earlier skill 1, and skill 9 from the larger of 5 and 6. The last field limits a
// row to one profession in the new numbering, with -1 for no limit. Realm rows must line up with
// FIRST_REALM_SKILL, which RealmSkillValue subtracts to get an array index.
const SkillImportRule gSkillImportRules[SKILL_COUNT] = {
    {SkillSource::One, 1, -1, -1},          {SkillSource::One, 2, -1, -1},
    {SkillSource::One, 4, -1, -1},          {SkillSource::One, 3, -1, -1},
    {SkillSource::One, 0, -1, -1},          {SkillSource::One, 4, -1, -1},
    {SkillSource::One, 8, -1, -1},          {SkillSource::One, 18, -1, -1},
    {SkillSource::One, 7, -1, -1},          {SkillSource::Larger, 5, 6, -1},
    {SkillSource::One, 16, -1, -1},         {SkillSource::One, 17, -1, -1},
    {SkillSource::One, 13, -1, 9},          {SkillSource::One, 15, -1, -1},
    {SkillSource::One, 9, -1, -1},          {SkillSource::One, 12, -1, 3},
    {SkillSource::CloseCombat, -1, -1, -1}, {SkillSource::Missile, -1, -1, -1},
    {SkillSource::DualWield, -1, -1, -1},   {SkillSource::One, 33, -1, -1},
    {SkillSource::Weighted, 24, 27, -1},    {SkillSource::One, 25, -1, -1},
    {SkillSource::One, 28, -1, -1},         {SkillSource::None, -1, -1, 8},
    {SkillSource::SpellScaled, 32, -1, -1}, {SkillSource::SpellScaled, 30, -1, -1},
    {SkillSource::SpellScaled, 29, -1, -1}, {SkillSource::SpellScaled, 31, -1, -1},
    {SkillSource::Realm, -1, -1, -1},       {SkillSource::Realm, -1, -1, -1},
    {SkillSource::Realm, -1, -1, -1},       {SkillSource::Realm, -1, -1, -1},
    {SkillSource::Realm, -1, -1, -1},       {SkillSource::Realm, -1, -1, -1},
    {SkillSource::None, -1, -1, -1},        {SkillSource::None, -1, -1, -1},
    {SkillSource::None, -1, -1, -1},        {SkillSource::None, -1, -1, -1},
    {SkillSource::None, -1, -1, -1},        {SkillSource::None, -1, -1, -1},
    {SkillSource::None, -1, -1, -1},
};
// clang-format on

namespace
{
constexpr UINT32 IMPORT_EXPERIENCE = 13000;
constexpr INT16 GI_FINISHED_MARK = -1;
constexpr UINT32 STATE_DEAD_A = 2;
constexpr UINT32 STATE_DEAD_B = 3;
constexpr UINT32 CREATION_POINTS = 70;
// Added once for each preferred attribute; ConvertAttribute counts on exactly three of them per
// profession in its total.
constexpr INT32 KEY_ATTRIBUTE_WEIGHT = 40;
constexpr UINT32 ATTRIBUTE_SHARE_CEILING = 100;
constexpr UINT32 LEFTOVER_TRIES = 3;
constexpr UINT32 SKILL_VALUE_CEILING = 100;
constexpr UINT32 SKILL_VALUE_DIVISOR = 5;
constexpr UINT32 IMPORTED_SKILL_CEILING = 20;
constexpr UINT32 FULL_SPELL_COUNT = 5;
constexpr INT32 PROFESSION_ANY_PICKS = 12;
constexpr INT32 ITEM_ALWAYS_TAKEN = 296;
constexpr UINT16 SUBTYPE_NEVER_TAKEN = 132;
constexpr INT32 VALUE_NEVER_TAKEN = 5000;
constexpr INT32 VALUE_PRECIOUS = 3000;
constexpr INT32 VALUE_VALUABLE = 1000;
constexpr UINT32 PRECIOUS_TAKEN = 1;
constexpr UINT32 VALUABLE_TAKEN = 2;
// Random draws before the debt is taken back by a plain walk instead.
constexpr UINT32 DEBT_RANDOM_TRIES = 100000;

// Counts and levels are signed in the file: bytes FF FF must read as -1, so that range checks
// refuse them instead of seeing 65535.
INT16 GetLE16Signed(const UINT8* p)
{
    return INT16(GetLE16(p));
}

// ---- reading the earlier saved game -------------------------------------------

// A file read in order with bounded parts: every read fills a buffer of its
// own fixed size, every skip stays inside the file.
class EarlierGameFile
{
  public:
    // A handle of 0 means the open failed, so callers test IsOpen before reading.
    explicit EarlierGameFile(const char* zPath) : m_handle(FileOpen(zPath, FILE_ACCESS_READ, false))
    {
    }
    ~EarlierGameFile()
    {
        if (m_handle != 0)
            FileClose(m_handle);
    }
    // The destructor closes the handle, so a copy would close it a second time.
    EarlierGameFile(const EarlierGameFile&) = delete;
    EarlierGameFile& operator=(const EarlierGameFile&) = delete;

    bool IsOpen() const { return m_handle != 0; }

    // A short read counts as a failure, so on success the whole buffer is filled. The caller must
    // supply at least uiSize bytes.
    bool Read(UINT8* pBuffer, UINT32 uiSize)
    {
        UINT32 uiRead = 0;
        return FileRead(m_handle, pBuffer, uiSize, &uiRead) && uiRead == uiSize;
    }

    bool Skip(INT64 iBytes)
    {
        // The sum is done in 64 bits, so a large count times an entry size can't wrap past the
        // size check. Landing exactly on the end of the file is allowed; a negative distance, as
        // from a negative count, is refused.
        INT32 iPos = FileGetPos(m_handle);
        if (iBytes < 0 || iPos < 0 || INT64(iPos) + iBytes > INT64(FileGetSize(m_handle)))
            return false;
        return FileSeek(m_handle, INT32(iBytes), FILE_SEEK_FROM_CURRENT);
    }

  private:
    FileHandle m_handle;
};

// Returns false so that a caller can log and give up in one statement. The format must take
// exactly one string, the path.
bool Fail(const char* zFormat, const char* zPath)
{
    DEBUG_MSG(FormatNarrow(zFormat, zPath));
    return false;
}

// The highest ending bit counts when more than one is set (0x32 is ending 1).
INT32 EndingFromHonours(UINT8 ubHonours)
{
    if (ubHonours & 0x80)
        return 3;
    if (ubHonours & 0x40)
        return 2;
    if (ubHonours & 0x20)
        return 1;
    if (ubHonours & 0x10)
        return 0;
    return -1;
}

// Only a single set bit among the low four counts: 0x84 gives grade 2, while 0x83 has two bits set
// and gives -1. The loader accepts -1 as a grade, unlike a missing ending in a finished game.
INT32 GradeFromHonours(UINT8 ubHonours)
{
    switch (ubHonours & 0x0F)
    {
    case 1:
        return 0;
    case 2:
        return 1;
    case 4:
        return 2;
    default:
        return -1;
    }
}

// ---- converting a character -----------------------------------------------------

UINT32 Earlier(const UINT8* pEarlier, UINT32 uiOffset)
{
    return pEarlier[uiOffset];
}

// k is not checked. Rows of gSkillImportRules with -1 as their first index have sources that don't
// read it.
UINT32 EarlierSkill(const UINT8* pEarlier, INT32 k)
{
    return pEarlier[EARLIER_SKILLS + UINT32(k)];
}

UINT32 LargestSkill(const UINT8* pEarlier, std::initializer_list<INT32> skills)
{
    UINT32 uiLargest = 0;
    for (INT32 k : skills)
        uiLargest = std::max(uiLargest, EarlierSkill(pEarlier, k));
    return std::min(uiLargest, SKILL_VALUE_CEILING);
}

// The profession indexes both tables unchecked; the caller in SkillValue has already narrowed it
// to 0 to 9.
bool IsKeySkill(INT32 iProfession, UINT32 uiSkill)
{
    if (gPrimarySkill[iProfession] == INT32(uiSkill))
        return true;
    for (INT32 iSkill : gListedSkills[iProfession])
        if (iSkill == INT32(uiSkill))
            return true;
    return false;
}

UINT32 KnownSpellCount(const PCRecord* pPC)
{
    UINT32 uiCount = 0;
    for (UINT32 r = 0; r < REALM_COUNT; ++r)
        uiCount += pPC->uiRealmSpellCount[r];
    return uiCount;
}

// Five or more known spells keep the whole value and fewer keep n fifths: 60 with two spells gives
// 24. With none, the divisor is 5 plus a random draw, so 60 gives at most 12.
UINT32 ScaledBySpells(const PCRecord* pPC, UINT32 v)
{
    const UINT32 n = KnownSpellCount(pPC);
    if (n >= FULL_SPELL_COUNT)
        return v;
    if (n > 0)
        return v * n / FULL_SPELL_COUNT;
    return v / (Random(5) + 5);
}

UINT32 RealmSkillValue(UINT32 uiSkill, const PCRecord* pPC, const UINT8* pEarlier)
{
    // uiSkill must be a realm skill, or the unsigned subtraction wraps and indexes outside the
    // array.
    const UINT32 n = pPC->uiRealmSpellCount[uiSkill - FIRST_REALM_SKILL];
    if (n == 0)
        return 0;
    // These are earlier profession numbers, not the converted ones: 4, 5 and 13 become 3, 11 and 5
    // here. They draw on earlier skill 29, the others on 14.
    const UINT32 uiEarlierProfession = Earlier(pEarlier, EARLIER_PROFESSION);
    const bool fCaster =
        uiEarlierProfession == 4 || uiEarlierProfession == 5 || uiEarlierProfession == 13;
    UINT32 b = EarlierSkill(pEarlier, fCaster ? 29 : 14);
    // One known spell in the realm gives two thirds of the value, two or more give all of it: 60
    // becomes 40 or stays 60.
    UINT32 v = (n == 1 || n == 2) ? b * (n + 1) / 3 : b;
    return std::min(v, SKILL_VALUE_CEILING);
}

// Gives the value on the earlier scale. Some branches return a raw byte that can exceed 100, and
// ConvertSkill applies the final ceiling. uiSkill must already be below SKILL_COUNT.
UINT32 SkillValue(UINT32 uiSkill, const PCRecord* pPC, const UINT8* pEarlier)
{
    const SkillImportRule& rule = gSkillImportRules[uiSkill];
    if (rule.iOnlyProfession != -1 && rule.iOnlyProfession != pPC->iProfession)
        return 0;
    switch (rule.source)
    {
    case SkillSource::None:
        return 0;
    case SkillSource::One:
        return EarlierSkill(pEarlier, rule.iA);
    case SkillSource::Larger:
        return std::max(EarlierSkill(pEarlier, rule.iA), EarlierSkill(pEarlier, rule.iB));
    case SkillSource::CloseCombat:
        return LargestSkill(pEarlier, {0, 1, 2, 3, 4, 8, 9});
    case SkillSource::Missile:
        return LargestSkill(pEarlier, {5, 6, 7});
    case SkillSource::DualWield:
    {
        // Professions from 10 up get nothing here, whatever their earlier weapon skills were.
        if (pPC->iProfession < 0 || pPC->iProfession > 9)
            return 0;
        UINT32 v = LargestSkill(pEarlier, {0, 1, 2, 3, 4});
        return IsKeySkill(pPC->iProfession, uiSkill) ? v : v / 2;
    }
    case SkillSource::Weighted:
        // The first skill counts four times as much as the second: 50 and 25 give 225 / 5 = 45.
        return (4 * EarlierSkill(pEarlier, rule.iA) + EarlierSkill(pEarlier, rule.iB)) / 5;
    case SkillSource::SpellScaled:
    {
        UINT32 v = EarlierSkill(pEarlier, rule.iA);
        // Skill 26 normally reads earlier skill 29. For profession 12 a zero there is replaced by
        // the average of earlier skills 32 and 30, before the spell scaling is applied.
        if (uiSkill == 26 && pPC->iProfession == PROFESSION_ANY_PICKS && v == 0)
            v = (EarlierSkill(pEarlier, 32) + EarlierSkill(pEarlier, 30)) / 2;
        return ScaledBySpells(pPC, v);
    }
    case SkillSource::Realm:
        return RealmSkillValue(uiSkill, pPC, pEarlier);
    }
    return 0;
}

// Lowers attributes one point at a time until uiPoints are recovered. ConvertAttribute has raised
// them by U points in total and asks for U - 70 back, so the raises cover the debt. Profession and
// race index the tables unchecked and must be valid.
void TakeBackDebt(PCRecord* pPC, UINT32 uiPoints)
{
    const INT32* piMinimum = gProfessionMinimums[pPC->iProfession];
    const INT32* piRace = gRaceBaseAttributes[pPC->iRace];
    auto takeOne = [&](UINT32 r)
    {
        // A point may come only from an attribute the profession sets a minimum for, and never
        // takes it below the race's base. The result can therefore lie under the profession
        // minimum.
        if (piMinimum[r] == 0 || INT32(pPC->Attribute[r].uiBase) <= piRace[r])
            return false;
        --pPC->Attribute[r].uiBase;
        return true;
    };
    for (UINT32 uiTry = 0; uiPoints > 0 && uiTry < DEBT_RANDOM_TRIES; ++uiTry)
        if (takeOne(Random(ATTR_COUNT)))
            --uiPoints;
    while (uiPoints > 0)
    {
        // A full round that takes nothing ends the walk, otherwise an uncoverable debt would loop
        // forever.
        bool fTook = false;
        for (UINT32 r = 0; r < ATTR_COUNT && uiPoints > 0; ++r)
            if (takeOne(r))
            {
                --uiPoints;
                fTook = true;
            }
        if (!fTook)
            break;
    }
}

// iItemNo is this game's database index, not the earlier item number.
struct ValuedItem
{
    INT32 iItemNo;
    INT32 iValue;
};

// Linear search in which the first match wins if two items share an earlier number. An absent
// database or unknown number gives -1, which ConvertItems turns into a skipped entry through
// ItemRecord.
INT32 FindItemByEarlierNumber(INT16 sEarlier)
{
    for (UINT32 i = 0; i < gXStatus.uiItemsInDatabase && gpItemDB != nullptr; ++i)
        if (gpItemDB[i].sEarlierNumber == sEarlier)
            return INT32(i);
    return -1;
}

// fTryEquip has no effect on a cursed item, which is given to the character with fixed arguments.
void TakeImportedItem(PCRecord* pPC, INT32 iItemNo, bool fTryEquip)
{
    const ItemDBRecord* pRecord = ItemRecord(iItemNo);
    if (pRecord == nullptr)
        return;
    PCItem item;
    InitNewItem(&item, UINT32(iItemNo), true, true, true);
    if (pRecord->fCursed)
        GiveItemToPC(pPC, &item, false, false, false);
    else
        GiveItemToPCOrParty(pPC, &item, false, false, fTryEquip);
}

// The entry worth most, counting half for an item without a lasting effect.
void TakeBest(PCRecord* pPC, std::vector<ValuedItem>& items, UINT32 uiCount)
{
    // Each round removes its pick, so the next round finds the next best. Whatever remains after
    // uiCount rounds is not handed over.
    for (UINT32 n = 0; n < uiCount && !items.empty(); ++n)
    {
        size_t uiBest = 0;
        // Starts below zero so that an item worth 0 can still be chosen. The strict comparison
        // below keeps the earlier entry on a tie.
        INT64 iBestWorth = -1;
        for (size_t i = 0; i < items.size(); ++i)
        {
            INT64 iWorth = items[i].iValue;
            // A 2000 item without a lasting effect counts as 1000 and loses to a lasting one worth
            // 1200.
            if (!ItemHasLastingEffect(items[i].iItemNo))
                iWorth /= 2;
            if (iWorth > iBestWorth)
            {
                iBestWorth = iWorth;
                uiBest = i;
            }
        }
        TakeImportedItem(pPC, items[uiBest].iItemNo, true);
        items.erase(items.begin() + std::ptrdiff_t(uiBest));
    }
}

// Starting items only fill gaps left by the imported ones. An item with an equip slot is given
// when that slot is empty; one without a slot is given when no item of its subtype is found.
void GiveImportStartingItem(PCRecord* pPC, INT32 iItemNo)
{
    const ItemDBRecord* pRecord = ItemRecord(iItemNo);
    if (pRecord == nullptr)
        return;
    PCItem item;
    InitNewItem(&item, UINT32(iItemNo), true, true, true);
    INT32 iSlot = ChooseEquipSlot(pPC, iItemNo);
    // This comes before the occupancy test, so a flagged weapon is judged by the second slot even
    // when the primary one is free.
    if (iSlot == SLOT_PRIMARY_1 && (pRecord->ubFlags & ITEM_FLAG_SECOND_WEAPON))
        iSlot = SLOT_SECOND_1;
    bool fGive;
    if (iSlot >= 0 && iSlot < INT32(SLOT_COUNT))
        fGive = PCItemIsEmpty(pPC->EquippedItem[iSlot]);
    else
        fGive = !PCFindItemBySubtype(pPC, pRecord->usSubtype, nullptr, true);
    if (fGive)
        GiveItemToPC(pPC, &item, true, false, false);
}

// Runs after the starting items, so an empty primary slot means nothing else supplied a weapon.
// Only professions 0 and 10 have a choice here; for the others the number stays -1 and the record
// check ends the method. Ties go to the second number: profession 0 with equal bases for skills 0
// and 1 gets item 7.
void GiveFallbackWeapon(PCRecord* pPC)
{
    if (!PCItemIsEmpty(pPC->EquippedItem[SLOT_PRIMARY_1]))
        return;
    // The skills' current values are not yet computed here; their bases
    // decide.
    INT32 iItemNo = -1;
    if (pPC->iProfession == 0)
        iItemNo = pPC->Skill[1].uiBase > pPC->Skill[0].uiBase ? 18 : 7;
    else if (pPC->iProfession == 10)
        iItemNo = pPC->Skill[3].uiBase > pPC->Skill[5].uiBase ? 22 : 82;
    if (ItemRecord(iItemNo) == nullptr)
        return;
    PCItem item;
    InitNewItem(&item, UINT32(iItemNo), true, true, true);
    GiveItemToPC(pPC, &item, true, false, false);
}

void CopyEarlierName(PCRecord* pPC, const UINT8* pEarlier)
{
    // One byte longer than the field in the file, so a name that fills it completely still ends in
    // a zero.
    char zName[EARLIER_NAME_SIZE + 1] = {};
    std::memcpy(zName, pEarlier, EARLIER_NAME_SIZE);
    TitleCase(zName);
    char16_t wzName[sizeof(pPC->wszFullName) / sizeof(char16_t)] = {};
    // The shorter wszName sets the limit, leaving room for the terminator. Going through UINT8
    // keeps bytes above 127 from being sign-extended: E9 becomes 00E9, not FFE9.
    for (UINT32 i = 0; zName[i] != 0 && i + 1 < sizeof(pPC->wszName) / sizeof(char16_t); ++i)
        wzName[i] = char16_t(UINT8(zName[i]));
    // The source has the size of wszFullName, so wszName must not be the larger field or this copy
    // reads past the buffer.
    std::memcpy(pPC->wszName, wzName, sizeof(pPC->wszName));
    std::memcpy(pPC->wszFullName, wzName, sizeof(pPC->wszFullName));
}

// Must come after the maxima are settled, which is why ConvertClass calls it last.
void FillUp(PCRecord* pPC)
{
    pPC->uiHP = pPC->uiHPMax;
    pPC->uiStamina = pPC->uiStaminaMax;
    for (UINT32 r = 0; r < REALM_COUNT; ++r)
        pPC->iSPLeft[r] = pPC->iSPMax[r];
}
} // namespace

// ---- the saved game ----------------------------------------------------------------

bool LoadVelmarinsGame(const char* zPath)
{
    // The parts are read in file order: header, mazes, drops, level bits, GI, the unused parts,
    // the random list and the characters. Positions follow from what was consumed before, so a
    // dropped or reordered step shifts everything behind it. The file object closes the handle on
    // every return.
    EarlierGameFile file(zPath);
    if (!file.IsOpen())
        return Fail("LoadVelmarinsGame: ERROR - FileOpen failed on file %s", zPath);
    UINT8 ubHeader[IMPORT_SCEN_HEAD_SIZE];
    if (!file.Read(ubHeader, sizeof(ubHeader)))
        return Fail("LoadVelmarinsGame: ERROR - FileRead %s failed (SCEN_HEAD)", zPath);
    const INT64 iMazes = GetLE16Signed(ubHeader + SCEN_MAZE_COUNT);
    const INT64 iDrops = GetLE16Signed(ubHeader + SCEN_DROP_COUNT);
    if (!file.Skip(iMazes * IMPORT_MAZE_ENTRY_SIZE))
        return Fail("LoadVelmarinsGame: ERROR - FileSeek %s failed (MAZE LIST)", zPath);
    if (!file.Skip(iDrops * IMPORT_DROP_ENTRY_SIZE))
        return Fail("LoadVelmarinsGame: ERROR - FileSeek %s failed (DROP LIST)", zPath);
    if (!file.Skip(IMPORT_LEVEL_BITS_SIZE))
        return Fail("LoadVelmarinsGame: ERROR - FileSeek %s failed (LEVEL BITS)", zPath);
    UINT8 ubGI[IMPORT_GI_SIZE];
    if (!file.Read(ubGI, sizeof(ubGI)))
        return Fail("LoadVelmarinsGame: ERROR - FileRead %s failed (GI)", zPath);
    const INT32 iPartySize = GetLE16Signed(ubGI + GI_PARTY_SIZE);
    // Bounds the later loop over data.ubCharacters, which has room for MAX_IMPORT_CHARS records.
    if (iPartySize < 1 || iPartySize > INT32(MAX_IMPORT_CHARS))
    {
        DEBUG_MSG(FormatNarrow("LoadVelmarinsGame: ERROR - Invalid party size of %d in %s",
                               iPartySize, zPath));
        return false;
    }
    for (const ImportPart& part : gImportUnusedParts)
    {
        UINT8 ubPart[1024];
        if (!file.Read(ubPart, part.uiSize))
        {
            DEBUG_MSG(FormatNarrow("LoadVelmarinsGame: ERROR - FileRead %s failed (%s)", zPath,
                                   part.zName));
            return false;
        }
    }
    if (!file.Skip(IMPORT_RANDOM_LIST_SIZE))
        return Fail("LoadVelmarinsGame: ERROR - FileSeek %s failed (RANDOM LIST)", zPath);

    // Built apart and kept only when the whole file was good.
    ImportDataRecord data{};
    data.uiImportPCCount = UINT32(iPartySize);
    for (UINT32 c = 0; c < data.uiImportPCCount; ++c)
    {
        UINT8* pRecord = data.ubCharacters[c];
        if (!file.Read(pRecord, IMPORT_CHAR_RECORD_SIZE))
            return Fail("LoadVelmarinsGame: ERROR - FileRead %s failed (MapPiece)", zPath);
        // Comparing each record with the one before makes them all equal, so the first record's
        // honours can speak for the whole party below.
        if (c > 0 && pRecord[EARLIER_HONOURS] != data.ubCharacters[c - 1][EARLIER_HONOURS])
        {
            DEBUG_MSG(FormatNarrow("LoadVelmarinsGame: ERROR - Different honors bits %d vs. %d",
                                   pRecord[EARLIER_HONOURS],
                                   data.ubCharacters[c - 1][EARLIER_HONOURS]));
            return false;
        }
    }
    const UINT8 ubHonours = data.ubCharacters[0][EARLIER_HONOURS];
    data.fFinished = GetLE16Signed(ubGI + GI_FINISHED) == GI_FINISHED_MARK ? 1 : 0;
    // An unfinished game keeps -1, and its ending bits are not examined.
    data.iEnding = -1;
    if (data.fFinished)
    {
        data.iEnding = EndingFromHonours(ubHonours);
        if (data.iEnding == -1)
        {
            DEBUG_MSG(FormatNarrow(
                "LoadVelmarinsGame: ERROR - Invalid VELMARINS endgame honors bits %02X",
                ubHonours));
            return false;
        }
    }
    data.iGrade = GradeFromHonours(ubHonours);
    // Flags are packed lowest bit first: flag 10 is bit 2 of the second byte.
    for (UINT32 k = 0; k < IMPORT_STORY_FLAGS; ++k)
        data.ubStoryFlags[k] = (ubHeader[SCEN_STORY_FLAGS + k / 8] >> (k % 8)) & 1;
    ImportData = data;
    return true;
}

// Returns a constant message, or null for a usable record. It guards the fields that index the
// profession map and the race tables; being unsigned bytes, they need only an upper bound.
const char* EarlierRecordProblem(const UINT8* pEarlier)
{
    if (pEarlier[EARLIER_PROFESSION] >= IMPORT_EARLIER_PROFESSIONS)
        return "ConvertClass: ERROR - Invalid class";
    if (pEarlier[EARLIER_RACE] >= PC_RACE_COUNT)
        return "ConvertClass: ERROR - Invalid race";
    if (pEarlier[EARLIER_GENDER] >= GENDER_COUNT)
        return "ConvertClass: ERROR - Invalid gender";
    return nullptr;
}

INT32 ImportParty(const char* zPath)
{
    if (!LoadVelmarinsGame(zPath))
    {
        DEBUG_MSG(FormatNarrow("ImportParty: ERROR - LoadVelmarinsGame %s failed", zPath));
        return IMPORT_FAILED;
    }
    if (!((ImportData.uiImportPCCount > 0) && (ImportData.uiImportPCCount <= MAX_IMPORT_CHARS)))
    {
        srAssertFail("(ImportData.uiImportPCCount > 0) && (ImportData.uiImportPCCount <= "
                     "MAX_IMPORT_CHARS)",
                     __FILE__, __LINE__, nullptr);
        return IMPORT_FAILED;
    }
    // Every record is checked before the game state is touched, so that a
    // refused saved game leaves the party as it was.
    for (UINT32 c = 0; c < ImportData.uiImportPCCount; ++c)
        if (const char* zProblem = EarlierRecordProblem(ImportData.ubCharacters[c]))
        {
            DEBUG_MSG(zProblem);
            return IMPORT_FAILED;
        }
    // Gold and the import flag are set after this call so that it can't overwrite them.
    InitNewGameStatus();
    gStatus.uiPartyGold = IMPORT_PARTY_GOLD;
    gStatus.fImportedParty = 1;
    INT32 iAdded[MAX_IMPORT_CHARS];
    for (UINT32 c = 0; c < ImportData.uiImportPCCount; ++c)
    {
        PCRecord record;
        ConvertClass(&record, ImportData.ubCharacters[c]);
        iAdded[c] = AddCharacterToParty(&record, -1);
        if (iAdded[c] == -1)
        {
            DEBUG_MSG("ImportParty: ERROR - AddCharacterToParty failed");
            // Takes out the characters already added. The game status was reset before the loop
            // and is not restored here.
            for (UINT32 k = 0; k < c; ++k)
                RemoveCharacterFromParty(iAdded[k], false);
            return IMPORT_FAILED;
        }
    }
    // Ending 3 has its own success code, so callers must not treat IMPORT_DONE as the only one.
    return ImportData.iEnding == 3 ? IMPORT_DONE_ENDING_3 : IMPORT_DONE;
}

// ---- one character ----------------------------------------------------------------

void ConvertClass(PCRecord* pPC, const UINT8* pEarlier)
{
    // Later steps build on these zeros, as fields they don't set keep them. This requires PCRecord
    // to stay a plain data type.
    std::memset(pPC, 0, sizeof(*pPC));
    CopyEarlierName(pPC, pEarlier);
    pPC->iRace = INT32(pEarlier[EARLIER_RACE]);
    pPC->iGender = INT32(pEarlier[EARLIER_GENDER]);
    // ImportParty has checked its records already; this covers direct calls. The check must
    // precede the profession lookup, and a refused record ends with profession -1 and no items.
    if (const char* zProblem = EarlierRecordProblem(pEarlier))
    {
        DEBUG_MSG(zProblem);
        pPC->iProfession = -1;
        ClearAllPCItems(pPC);
        return;
    }
    pPC->iProfession = gEarlierProfessionMap[pEarlier[EARLIER_PROFESSION]];
    LookupRaceProfessionValue(pPC);
    // An earlier level of 0 or less stays below 1; a negative one is not
    // taken as a huge unsigned level.
    const INT32 iLevel = GetLE16Signed(pEarlier + EARLIER_LEVEL);
    // Levels are not carried over: an earlier level of 1 and one of 30 both start at 1.
    SetCharacterLevel(pPC, iLevel >= 1 ? 1 : 0);

    pPC->uiExperience = IMPORT_EXPERIENCE;
    pPC->uiMonstersKilled = GetLE32(pEarlier + EARLIER_MONSTERS_KILLED);
    const INT32 iDeaths = GetLE16Signed(pEarlier + EARLIER_DEATHS);
    // One death is left out and the result never goes negative: 4 becomes 3, while 1 and 0 both
    // become 0.
    pPC->uiTimesDied = UINT32(std::max(0, iDeaths - 1));
    // Copies uiExpLevel, so it has to follow SetCharacterLevel.
    pPC->uiProfessionLevel[pPC->iProfession] = pPC->uiExpLevel;
    pPC->iFirstProfession = pPC->iProfession;
    pPC->uiDebtLevel = 0;

    const UINT32 uiState = pEarlier[EARLIER_STATE];
    if (uiState == STATE_DEAD_A || uiState == STATE_DEAD_B)
    {
        pPC->uiCondition[COND_DEAD] = DURATION_LASTING;
        pPC->uiWorstCondition = COND_DEAD;
    }
    else
    {
        pPC->uiWorstCondition = 0;
    }
    pPC->uiTopEnchantment = 0;

    ConvertAttribute(pPC, pEarlier);
    // Must precede the skills, because SpellScaled and Realm rules read the realm spell counts,
    // which the memset left at 0.
    ConvertSpells(pPC, pEarlier);
    for (UINT32 s = 0; s < SKILL_COUNT; ++s)
    {
        pPC->Skill[s].fUsable = 0;
        pPC->Skill[s].uiBase = ConvertSkill(s, pPC, pEarlier);
    }
    RecalcCharSkillAccess(pPC);
    // Follows the skill loop because GiveFallbackWeapon compares the new skill bases.
    ConvertItems(pPC, pEarlier);
    SetProfessionDefaults(pPC);
    MakeVoiceDistinct(pPC);
    CharStatCategory(pPC);
    UpdateCharacterStats(pPC);
    FillUp(pPC);
}

// Starts each attribute at the race's base, raises it to the profession minimum at the cost of the
// 70 creation points, then shares the remaining points in proportion to the earlier attributes.
void ConvertAttribute(PCRecord* pPC, const UINT8* pEarlier)
{
    INT64 w[ATTR_COUNT] = {};
    INT64 iSum = 0;
    for (UINT32 a = 0; a < EARLIER_ATTRIBUTE_COUNT; ++a)
    {
        w[a] = pEarlier[EARLIER_ATTRIBUTES + a];
        iSum += w[a];
    }
    // Attribute 6 is not read from the record, so it gets a sixth of the earlier sum as its
    // weight.
    w[6] = iSum / 6;
    for (INT32 a : gPreferredAttributes[pPC->iProfession])
        w[a] += KEY_ATTRIBUTE_WEIGHT;
    // Equals the sum of all weights, so the shares can't exceed R together. With six earlier
    // values of 12, T is 72 + 12 + 120 = 204; for R = 50 a preferred one of these gets 50 * 52 /
    // 204 = 12 points and an ordinary one 2.
    const INT64 T = iSum + w[6] + 3 * KEY_ATTRIBUTE_WEIGHT;

    const INT32* piMinimum = gProfessionMinimums[pPC->iProfession];
    UINT32 U = 0;
    for (UINT32 a = 0; a < ATTR_COUNT; ++a)
    {
        UINT32 uiBase = UINT32(gRaceBaseAttributes[pPC->iRace][a]);
        if (INT32(uiBase) < piMinimum[a])
        {
            // U gathers the points spent on minimums: a base of 45 under a minimum of 55 adds 10.
            U += UINT32(piMinimum[a]) - uiBase;
            uiBase = UINT32(piMinimum[a]);
        }
        pPC->Attribute[a].uiBase = uiBase;
    }
    if (U > CREATION_POINTS)
    {
        // With U = 76, six points are taken back and the debt is recorded as -6. Nothing is left
        // to share, hence the early return.
        TakeBackDebt(pPC, U - CREATION_POINTS);
        pPC->iAttributeDebt = INT32(CREATION_POINTS) - INT32(U);
        pPC->uiDebtLevel = 1;
        return;
    }
    const INT64 R = CREATION_POINTS - U;
    INT64 iShared = 0;
    for (UINT32 a = 0; a < ATTR_COUNT; ++a)
    {
        const UINT32 uiBase = pPC->Attribute[a].uiBase;
        INT64 iShare = R * w[a] / T;
        // An attribute already at or above 100 has no room and gets no share, but is not lowered
        // either.
        INT64 iRoom = INT64(ATTRIBUTE_SHARE_CEILING) - INT64(uiBase);
        iShare = std::clamp<INT64>(iShare, 0, std::max<INT64>(0, iRoom));
        pPC->Attribute[a].uiBase = uiBase + UINT32(iShare);
        iShared += iShare;
    }
    // Hands out what rounding and the ceiling left over. A point whose three draws all hit full
    // attributes is lost, which keeps the loop finite.
    for (INT64 iLeft = R - iShared; iLeft > 0; --iLeft)
        for (UINT32 uiTry = 0; uiTry < LEFTOVER_TRIES; ++uiTry)
        {
            AttributeRecord& attribute = pPC->Attribute[Random(ATTR_COUNT)];
            if (attribute.uiBase < ATTRIBUTE_SHARE_CEILING)
            {
                ++attribute.uiBase;
                break;
            }
        }
}

// The spells follow from the new profession alone; the earlier record's own are not consulted.
void ConvertSpells(PCRecord* pPC, const UINT8* pEarlier)
{
    (void)pEarlier;
    std::memset(pPC->iSpellStatus, 0, sizeof(pPC->iSpellStatus));
    CombatServices& combat = GetCombatServices();
    const INT32 p = pPC->iProfession;
    for (UINT32 i = 0; i < gImportSpellCount[p]; ++i)
        combat.LearnSpell(pPC, UINT32(gImportSpells[p][i]), false);
    combat.SortKnownSpells(pPC);
}

// Scales the earlier 0 to 100 range down to 0 to 20, rounding down: 57 gives 11, and a raw 255 is
// held at 20.
UINT32 ConvertSkill(UINT32 uiSkill, PCRecord* pPC, const UINT8* pEarlier)
{
    if (uiSkill >= SKILL_COUNT || pPC->iProfession < 0 || pPC->iProfession >= INT32(PROF_COUNT))
        return 0;
    UINT32 v = SkillValue(uiSkill, pPC, pEarlier);
    return std::min(v / SKILL_VALUE_DIVISOR, IMPORTED_SKILL_CEILING);
}

// Sorts the earlier items by this game's value: below 1000 they are all taken, from 1000 to 2999
// the best two, from 3000 to 4999 the best one, and from 5000 none.
void ConvertItems(PCRecord* pPC, const UINT8* pEarlier)
{
    ClearAllPCItems(pPC);
    std::vector<ValuedItem> precious;
    std::vector<ValuedItem> valuable;
    for (UINT32 g = 0; g < EARLIER_ITEM_GROUPS; ++g)
        for (UINT32 e = 0; e < EARLIER_ITEMS_PER_GROUP; ++e)
        {
            const UINT8* pEntry = pEarlier + EARLIER_ITEMS +
                                  (g * EARLIER_ITEMS_PER_GROUP + e) * EARLIER_ITEM_ENTRY_SIZE;
            const INT16 sEarlier = GetLE16Signed(pEntry);
            // Zero marks an empty entry and must not reach the search, where it could match a
            // database item whose earlier number is 0.
            if (sEarlier == 0)
                continue;
            const INT32 iItemNo = FindItemByEarlierNumber(sEarlier);
            const ItemDBRecord* pRecord = ItemRecord(iItemNo);
            if (pRecord == nullptr)
                continue;
            // Only the first group asks for equipping; cheap items from other groups are just
            // carried.
            const bool fEquip = g == 0;
            // Tested before subtype and value, so this item passes whatever those say.
            if (iItemNo == ITEM_ALWAYS_TAKEN)
            {
                TakeImportedItem(pPC, iItemNo, fEquip);
                continue;
            }
            if (pRecord->usSubtype == SUBTYPE_NEVER_TAKEN)
                continue;
            const INT32 iValue = pRecord->iValue;
            if (iValue >= VALUE_NEVER_TAKEN)
                continue;
            if (iValue >= VALUE_PRECIOUS)
                precious.push_back({iItemNo, iValue});
            else if (iValue >= VALUE_VALUABLE)
                valuable.push_back({iItemNo, iValue});
            else
                TakeImportedItem(pPC, iItemNo, fEquip);
        }
    TakeBest(pPC, precious, PRECIOUS_TAKEN);
    TakeBest(pPC, valuable, VALUABLE_TAKEN);
    // Comes after all imported items, since each starting item is weighed against what the
    // character already has.
    const UINT32 uiRow = StartingItemRow(pPC);
    if (uiRow < STARTING_ITEM_ROWS)
        for (INT32 iItemNo : gStartingItems[uiRow])
            if (iItemNo != -1)
                GiveImportStartingItem(pPC, iItemNo);
    GiveFallbackWeapon(pPC);
    UpdateCharacterMods(pPC);
}
