/*
 * Produces the developer tools' text reports, rewrites the monster and item databases and runs a
 * few test actions on the party. Monster reports load their own copy of the database, so they can
 * sort and recalculate it freely, while item reports read the shared gpItemDB. Report lines go
 * through DevReportFile. Database and character files are first written under a temporary name and
 * then put in place of the old file. Failures to open or load go to the debug log.
 */
#include "devtools/DeveloperReports.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

#include "devtools/DevReportFile.h"
#include "devtools/ThingEditorShared.h"
#include "game/AttributesSkills.h"
#include "game/CharGeneration.h"
#include "game/CharacterRecord.h"
#include "game/ConditionsEnchantments.h"
#include "game/FileReplace.h"
#include "game/Gameloop.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/ItemManager.h"
#include "game/UtilityFunctions.h"
#include "mainscreen/MGSInterface.h"
#include "mainscreen/MGSTextBox.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "render/3dapi.h"
#include "ui/PopupMessageBox.h"

namespace
{
// First text number of the monster types. The record's ubType is added to it, so type 3 reads text
// 1403.
constexpr UINT32 kDevTextMonsterType = 1400;
constexpr UINT32 kDevTextRace = 644;
constexpr UINT32 kDevRetiredSpell = 149;
constexpr UINT32 kDevDuplicateRuleWidth = 46;
constexpr UINT32 kDevAttackModes = 9;
constexpr UINT32 kDevHitLocations = 7;
constexpr UINT32 kDevMessagePalette = 7;
constexpr UINT32 kDevPopulationPalette = 12;
constexpr UINT32 kDevAfflictCondition = 11;
constexpr UINT32 kDevAfflictDurations = 1500;
constexpr UINT32 kDevAllPortraits = 0xFF;
constexpr INT32 kDevMaxLevel = 50;
constexpr INT32 kDevPartySlots = 8;
constexpr UINT32 kDevPathCapacity = 260;
// One more than kDevMaxLevel, so a result of 51 cannot be mistaken for a level the simulation
// reached.
constexpr INT32 kDevNeverMet = 51;
constexpr INT32 kDevFirstLevelPoints = 60;
constexpr INT32 kDevLaterLevelPoints = 6;
constexpr float kDevMetresPerUnit = 0.002f;
constexpr const char* kDevSavesDirectory = "Saves";
constexpr const char* kDevCharacterExtension = "CHR";

// ---- helpers ---------------------------------------------------------------
void DevFinished(const char* zEntry)
{
    // %S takes the narrow entry name inside a wide format.
    const WideString text = FormatToWideString(u"%S: FINISHED", zEntry);
    PopupMessageBox(text.c_str(), giGameFonts[FONT_KAR_TEXT], 0, true, false, nullptr);
}

void DevOpenFailed(const char* zEntry, const char* zPath)
{
    DEBUG_MSG(FormatString("%s: fopen failed on file %s", zEntry, zPath));
}

void DevLoadFailed(const char* zEntry)
{
    DEBUG_MSG(FormatString("%s: ERROR - LoadMonsterDatabase() failed", zEntry));
}

void DatabaseFilePath(const char* zName, std::string& path)
{
    path = FormatToString("%s\\%s.%s", DATABASE_DIRECTORY, zName, DATABASE_EXTENSION);
}

// A fresh copy of the whole monster database, freed with the copy.
class MonsterDatabaseCopy
{
  public:
    bool Load()
    {
        MonsterDBRecord* pArray = nullptr;
        if (!LoadMonsterDatabase(&pArray) || pArray == nullptr)
            return false;
        // The length comes from gXStatus, since the loader hands back a bare pointer. The records
        // are copied before the array is freed, so the vector alone owns them afterwards.
        m_records.assign(pArray, pArray + gXStatus.uiMonstersInDatabase);
        std::free(pArray);
        return true;
    }
    std::vector<MonsterDBRecord>& Records() { return m_records; }

  private:
    std::vector<MonsterDBRecord> m_records;
};

WideString MonsterName(const MonsterDBRecord& r)
{
    return DevBoundedName(r.zName, MONSTER_NAME_LENGTH);
}

const char16_t* MonsterTypeName(const MonsterDBRecord& r)
{
    return GameTextOrEmpty(kDevTextMonsterType + r.ubType);
}

WideString ItemName(const ItemDBRecord& r)
{
    return DevBoundedName(r.zName, ITEM_NAME_LENGTH);
}

const char16_t* ItemTypeName(const ItemDBRecord& r)
{
    return GameTextOrEmpty(TEXT_ITEM_TYPE_FIRST + r.ubType);
}

std::string GraphicsFile(const MonsterDBRecord& r)
{
    // strnlen stops at the end of the field, so a name that fills it without a terminating zero is
    // still read within bounds.
    return std::string(r.zGraphicsFile, strnlen(r.zGraphicsFile, sizeof(r.zGraphicsFile)));
}

void SortByGraphicsFile(std::vector<MonsterDBRecord>& records)
{
    // The order ignores case. A stable sort leaves records with the same graphics file in the
    // order they had before.
    std::stable_sort(records.begin(), records.end(),
                     [](const MonsterDBRecord& a, const MonsterDBRecord& b)
                     { return strcasecmp(GraphicsFile(a).c_str(), GraphicsFile(b).c_str()) < 0; });
}

UINT8 AverageLevel(const MonsterDBRecord& r)
{
    // The three encounter levels are stored as minimum, average and maximum, the column order of
    // the level report, so index 1 is the average.
    return r.ubEncounterLevel[1];
}

void SortByLevel(std::vector<MonsterDBRecord>& records)
{
    std::stable_sort(records.begin(), records.end(),
                     [](const MonsterDBRecord& a, const MonsterDBRecord& b)
                     {
                         // Level decides first, and computed experience orders monsters of the
                         // same level. The field is read as it stands in the record; nothing is
                         // recalculated here.
                         if (AverageLevel(a) != AverageLevel(b))
                             return AverageLevel(a) < AverageLevel(b);
                         return a.uiComputedXP < b.uiComputedXP;
                     });
}

void SortByExperience(std::vector<MonsterDBRecord>& records)
{
    std::stable_sort(records.begin(), records.end(),
                     [](const MonsterDBRecord& a, const MonsterDBRecord& b)
                     { return a.uiComputedXP < b.uiComputedXP; });
}

// Writes a UINT32 count followed by the raw records, the same layout for monsters and items.
// Everything goes to a temporary file, which replaces the database only after all writes
// succeeded, so a failed write leaves the old database in place. Because records are written as
// memory images, a change to a record's layout changes the file format as well.
template <typename Record>
bool WriteDatabase(const char* zEntry, const char* zName, const char* zCountText,
                   const char* zRecordText, const Record* pRecords, UINT32 uiCount)
{
    std::string path;
    DatabaseFilePath(zName, path);
    char zTemporary[kDevPathCapacity];
    TemporaryPathFor(path.c_str(), zTemporary, sizeof(zTemporary));
    // A database read from a library has no folder of its own on disk yet.
    if (!IsDirectory(DATABASE_DIRECTORY))
        MakeFileManDirectory(DATABASE_DIRECTORY);
    const FileHandle hFile = FileOpen(zTemporary, FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
    if (hFile == 0)
    {
        DEBUG_MSG(FormatString("%s: ERROR - FileOpen failed on file %s", zEntry, path.c_str()));
        return false;
    }
    auto write = [hFile](const void* pData, UINT32 uiSize)
    {
        UINT32 uiWritten = 0;
        // Both the call's result and the byte count are checked, so a partly written record is a
        // failure.
        return FileWrite(hFile, pData, uiSize, &uiWritten) && uiWritten == uiSize;
    };
    bool fOk = write(&uiCount, sizeof(uiCount));
    if (!fOk)
        DEBUG_MSG(FormatString("%s: ERROR - FileWrite (%s) failed", zEntry, zCountText));
    // fOk is part of the loop condition, so writing ends at the first bad record and only that one
    // is logged.
    for (UINT32 i = 0; fOk && i < uiCount; ++i)
        if (!(fOk = write(&pRecords[i], sizeof(Record))))
            DEBUG_MSG(FormatString("%s: ERROR - FileWrite (%s %d) failed", zEntry, zRecordText,
                                   INT32(i)));
    // The handle is closed before the temporary file is deleted or moved into place, as an open
    // file can block either step on some platforms.
    FileClose(hFile);
    if (!fOk)
    {
        FileDelete(zTemporary);
        return false;
    }
    if (!ReplaceFileWithTemporary(zTemporary, path.c_str()))
    {
        DEBUG_MSG(FormatString("%s: ERROR - FileOpen failed on file %s", zEntry, path.c_str()));
        return false;
    }
    return true;
}

bool OpenReport(DevReportFile& file, const char* zEntry, const char* zPath)
{
    if (file.Create(zPath))
        return true;
    DevOpenFailed(zEntry, zPath);
    return false;
}

// ---- monster reports -------------------------------------------------------
bool WriteMLS(DevReportFile& file, std::vector<MonsterDBRecord>& records)
{
    // This sorts the caller's vector itself, so the records stay in graphics file order after the
    // report.
    SortByGraphicsFile(records);
    for (const MonsterDBRecord& r : records)
        if (!r.fDeleted)
            file.Printf("%-25s  %-25ls  %-25ls\n", GraphicsFile(r).c_str(), MonsterTypeName(r),
                        MonsterName(r).c_str());
    return true;
}

// Averages the armour class over the hit locations, weighted by their chance in percent. Each
// location uses the lower of the natural and its own value, and values of 10 or more add nothing.
// With 40 percent at 5 and 60 percent at 8 the sum is 200 + 480 = 680, which gives 6. The division
// drops the fraction towards zero, so -150 gives -1.
INT32 ActualAC(const MonsterDBRecord& r)
{
    INT32 iSum = 0;
    for (UINT32 i = 0; i < kDevHitLocations; ++i)
    {
        const INT32 g = std::min<INT32>(r.bNaturalAC, r.bLocationAC[i]);
        if (r.ubLocationChance[i] != 0 && g < 10)
            iSum += r.ubLocationChance[i] * g;
    }
    return iSum / 100;
}

bool BadAttackMode(UINT32 uiMode, UINT8 ubExtraRange)
{
    // Modes 4 and 8 need an extra range of at least 2, while the other modes allow no more than 1.
    // An extra range of 2 is therefore fine for mode 4 and bad for mode 3.
    if (uiMode == 4 || uiMode == 8)
        return ubExtraRange < 2;
    return ubExtraRange > 1;
}

// ---- the profession-change simulation --------------------------------------
struct DevDeficit
{
    INT32 iDeficit;
    INT32 iAttribute;
};

// Spends points towards the minimums; true when they are met.
bool SpendTowards(INT32* piAttributes, const INT32* piMinimums, INT32& iPoints, bool fLimited)
{
    DevDeficit pairs[ATTR_COUNT];
    INT32 iMissing = 0;
    for (INT32 a = 0; a < INT32(ATTR_COUNT); ++a)
    {
        // A minimum of zero or less sets no requirement. Attributes already above their minimum
        // count as zero, so a surplus in one never offsets a lack in another.
        const INT32 iDeficit = piMinimums[a] > 0 ? std::max(piMinimums[a] - piAttributes[a], 0) : 0;
        pairs[a] = {iDeficit, a};
        iMissing += iDeficit;
    }
    if (iMissing == 0)
        return true;
    std::stable_sort(std::begin(pairs), std::end(pairs),
                     [](const DevDeficit& x, const DevDeficit& y)
                     { return x.iDeficit > y.iDeficit; });
    // A limited call may put only a third of the points it starts with, rounded up, into one
    // attribute: 6 points allow 2 each, and 4 points also allow 2. Without the limit the cap
    // equals all the points and never stops the spending early.
    const INT32 iCap = fLimited ? (iPoints + 2) / 3 : iPoints;
    INT32 caps[ATTR_COUNT];
    std::fill(std::begin(caps), std::end(caps), iCap);
    // Each pass gives one point to the last pair in a run of equal deficits, so the list stays in
    // descending order without sorting again. From 5, 5, 3 the second pair is raised first, giving
    // 5, 4, 3, then the first, giving 4, 4, 3. Pairs whose attribute has used up its cap are
    // passed over.
    while (iPoints > 0)
    {
        INT32 iTaken = -1;
        for (INT32 i = 0; i < INT32(ATTR_COUNT) && iTaken < 0; ++i)
        {
            const bool fLast = i == INT32(ATTR_COUNT) - 1;
            if (pairs[i].iDeficit >= 1 && caps[pairs[i].iAttribute] > 0 &&
                (fLast || pairs[i].iDeficit > pairs[i + 1].iDeficit))
                iTaken = i;
        }
        // No pair qualifies (equal deficits ahead of a capped attribute):
        // spending stops there.
        if (iTaken < 0)
            return false;
        DevDeficit& pair = pairs[iTaken];
        ++piAttributes[pair.iAttribute];
        --pair.iDeficit;
        --caps[pair.iAttribute];
        // iPoints is a reference, so the caller sees what is left and can spend it on the next
        // profession at the same level.
        --iPoints;
        if (--iMissing == 0)
            return true;
    }
    return false;
}
} // namespace

// Finds the level at which a character who first works towards profession iFirst can also meet the
// minimums of iSecond. The attributes are copied and keep their gains from level to level, while
// points not spent within a level are dropped. Both results stay at 51 if their goal is not
// reached by level 50.
ProfessionChangeResult SimulateProfessionChange(const INT32* piAttributes, INT32 iFirst,
                                                INT32 iSecond)
{
    INT32 attributes[ATTR_COUNT];
    std::copy(piAttributes, piAttributes + ATTR_COUNT, attributes);
    ProfessionChangeResult result{kDevNeverMet, kDevNeverMet};
    for (INT32 iLevel = 1; iLevel <= kDevMaxLevel; ++iLevel)
    {
        INT32 iPoints = iLevel == 1 ? kDevFirstLevelPoints : kDevLaterLevelPoints;
        // While the first profession's minimums are unmet, they take all the points of the level.
        // If they lack 66 points in total, level 1 pays 60 and level 2 the last 6, so iFirstMet is
        // 2 and nothing is left for the second profession at that level. Once met they stay met,
        // and this call then returns true without spending.
        if (!SpendTowards(attributes, gProfessionMinimums[iFirst], iPoints, false))
            continue;
        if (result.iFirstMet == kDevNeverMet)
            result.iFirstMet = iLevel;
        // The second profession gets the remaining points under the one-third cap, so a later
        // level adds at most 2 of its 6 points to one attribute.
        if (SpendTowards(attributes, gProfessionMinimums[iSecond], iPoints, true))
        {
            result.iLevel = iLevel;
            return result;
        }
    }
    return result;
}

bool SaveMonsterDatabase(const MonsterDBRecord* pRecords, UINT32 uiCount)
{
    // A null array is refused even with a count of zero. SaveMonsterRecords keeps to this rule by
    // passing a placeholder record for an empty vector.
    if (pRecords == nullptr)
    {
        srAssertFail("pMonsterDBArray != NULL", __FILE__, __LINE__, nullptr);
        return false;
    }
    return WriteDatabase("SaveMonsterDatabase", "Monsters", "MonstersInDatabase", "monster",
                         pRecords, uiCount);
}

bool SaveMonsterRecords(const std::vector<MonsterDBRecord>& records)
{
    // An empty database is no missing one: the writer gets an array even
    // when it holds no record.
    static const MonsterDBRecord kNoMonsterRecord{};
    return SaveMonsterDatabase(records.empty() ? &kNoMonsterRecord : records.data(),
                               UINT32(records.size()));
}

bool SaveItemDatabase(const ItemDBRecord* pRecords, UINT32 uiCount)
{
    // Null is accepted for an empty database, because the writer never touches the records when
    // the count is zero. Only the count of 0 is then written.
    if (pRecords == nullptr && uiCount != 0)
        return false;
    return WriteDatabase("SaveItemDatabase", "Items", "ItemsInDatabase", "item", pRecords, uiCount);
}

void TestDumpMonsterTHACO()
{
    DevReportFile file;
    if (!OpenReport(file, "TestDumpMonsterTHACO", MONSTER_THAC0_REPORT))
        return;
    MonsterDatabaseCopy copy;
    if (!copy.Load())
        return DevLoadFailed("TestDumpMonsterTHACO");
    SortByLevel(copy.Records());
    file.Printf("%-25s LVL ATT1 ATT2 ATT3\n", "MONSTER SPECIES");
    file.Printf("%-25s --- ---- ---- ----\n", "---------------");
    for (const MonsterDBRecord& r : copy.Records())
    {
        if (r.fDeleted)
            continue;
        file.Printf("%-25ls %3d", MonsterName(r).c_str(), INT32(AverageLevel(r)));
        // An attack slot that is not in use prints five blanks, the same width as \" %4d\", so the
        // following columns stay aligned.
        for (const MonsterAttack& attack : r.Attack)
            file.Write(attack.fHasAttack ? FormatToString(" %4d", INT32(attack.ubBaseToHit))
                                         : std::string("     "));
        file.Write("\n");
    }
    file.Close();
    DevFinished("TestDumpMonsterTHACO");
}

void TestDumpMonsterACs()
{
    DevReportFile file;
    if (!OpenReport(file, "TestDumpMonsterACs", MONSTER_AC_REPORT))
        return;
    MonsterDatabaseCopy copy;
    if (!copy.Load())
        return DevLoadFailed("TestDumpMonsterTHACO");
    SortByLevel(copy.Records());
    file.Printf("%-25s LVL ACTUAL AVG AC  FAIR AC  DIFF\n", "MONSTER SPECIES");
    file.Printf("%-25s --- -------------  -------  ----\n", "---------------");
    for (const MonsterDBRecord& r : copy.Records())
    {
        if (r.fDeleted)
            continue;
        const INT32 iActual = ActualAC(r);
        // The fair value drops by one for each level: level 5 gives 4. An actual value of 6 then
        // shows a difference of +2, and a negative difference means an armour class lower than the
        // fair one.
        const INT32 iFair = 9 - INT32(AverageLevel(r));
        file.Printf("%-25ls %3d", MonsterName(r).c_str(), INT32(AverageLevel(r)));
        file.Printf("      %+3d        %+3d     %+2d\n", iActual, iFair, iActual - iFair);
    }
}

void TestDumpMonsterBadAttackModes()
{
    DevReportFile file;
    if (!OpenReport(file, "TestDumpMonsterBadAttackModes", MONSTER_BAD_MODES_REPORT))
        return;
    MonsterDatabaseCopy copy;
    if (!copy.Load())
        return DevLoadFailed("TestDumpMonsterBadAttackModes");
    SortByLevel(copy.Records());
    file.Printf("%-25s  %25s  ATTACK #\n", "MONSTER SPECIES", "MONSTER TYPE");
    file.Printf("%-25s  %25s  --------\n", "---------------", "------------");
    for (const MonsterDBRecord& r : copy.Records())
    {
        if (r.fDeleted)
            continue;
        for (UINT32 a = 0; a < MAX_MONSTER_ATTACKS; ++a)
        {
            const MonsterAttack& attack = r.Attack[a];
            if (!attack.fHasAttack)
                continue;
            // Each bit of usAttackModes stands for one mode. An attack gets a line for every
            // unsuitable mode, so the same monster and attack number can appear several times.
            for (UINT32 uiMode = 0; uiMode < kDevAttackModes; ++uiMode)
                if ((attack.usAttackModes & (1u << uiMode)) != 0 &&
                    BadAttackMode(uiMode, attack.ubExtraRange))
                    file.Printf("%-25ls  %25ls      %d\n", MonsterName(r).c_str(),
                                MonsterTypeName(r), INT32(a + 1));
        }
    }
    file.Close();
    DevFinished("TestDumpMonsterBadAttackModes");
}

void TestDumpMonsterTypeAndMLS()
{
    DevReportFile file;
    if (!OpenReport(file, "TestDumpMonsterTypeAndMLS", MONSTER_MLS_REPORT))
        return;
    MonsterDatabaseCopy copy;
    if (!copy.Load())
        return DevLoadFailed("TestDumpMonsterSpellCount");
    WriteMLS(file, copy.Records());
    file.Close();
    // The three further reports open their own files and load their own database copies, so the
    // graphics file order used above does not carry over to them.
    TestDumpMonsterTHACO();
    TestDumpMonsterACs();
    TestDumpMonsterBadAttackModes();
}

void TestDumpMonsterXPAndLevel()
{
    MonsterDatabaseCopy copy;
    if (!copy.Load())
        return DevLoadFailed("TestDumpMonsterXPAndLevel");
    std::vector<MonsterDBRecord>& records = copy.Records();
    {
        // The inner block ends the life of this report, and its destructor closes the file before
        // the second report is opened. The records outlive the block and are used again below.
        DevReportFile file;
        if (!OpenReport(file, "TestDumpMonsterXPValues", MONSTER_XP_REPORT))
            return;
        file.Printf(
            "ID#  %-30s CALC XP   DEF   OFF    HP   AC RES   DAMAGE      SPCL ATK  ATTK SPLL "
            "BRTH BONUS CMB\n",
            "MONSTER NAME");
        file.Printf(
            "     %-30s                                    CLOSE/RNGD   CLOSE/RNGD  PWR  PWR  "
            "PWR  PCNT STR\n",
            "");
        file.Printf(
            "---  %-30s--------- ----- ----- ----- --- --- ----------- ----------- ---- ---- "
            "---- ----- ---\n",
            "------------");
        RecalculateMonsterXP(records.data(), UINT32(records.size()), &file);
    }
    DevReportFile file;
    if (!OpenReport(file, "TestDumpMonsterLevels", MONSTER_LEVELS_REPORT))
        return;
    CalculateMonsterLevels(records.data(), UINT32(records.size()));
    // Sorting comes after both calculations, so they see the records in database order. The rows
    // then run from the lowest to the highest experience value.
    SortByExperience(records);
    file.Printf("ID#  %-30s      XP        SINGLE  MINIMUM  AVERAGE  MAXIMUM\n", "MONSTER NAME");
    file.Printf("     %-30s    VALUE       LEVEL    LEVEL    LEVEL    LEVEL \n", "");
    file.Printf("---  %-30s  ----------   -------  -------  -------- -------\n", "------------");
    for (const MonsterDBRecord& r : records)
    {
        // Only records whose sPreviousDBIndex is -1 are listed; one that refers to another index
        // is left out like a deleted one.
        if (r.fDeleted || r.sPreviousDBIndex != -1)
            continue;
        file.Printf("%03d  %-30ls  %10ls", INT32(r.usDBIndex), MonsterName(r).c_str(),
                    DevThousands(r.uiComputedXP).c_str());
        file.Printf("    %3d  ", INT32(r.ubLevel));
        for (UINT8 ubLevel : r.ubEncounterLevel)
            file.Printf("    %3d  ", INT32(ubLevel));
        file.Write(" \n");
    }
    file.Close();
    DevFinished("TestDumpMonsterXPAndLevel");
}

void TestDumpMonstersMet()
{
    DevReportFile file;
    if (!OpenReport(file, "TestDumpMonstersMet", MONSTERS_MET_REPORT))
        return;
    MonsterDatabaseCopy copy;
    if (!copy.Load())
        return DevLoadFailed("TestDumpMonstersMet");
    std::vector<MonsterDBRecord>& records = copy.Records();
    // The met counts are kept per database index: note it before sorting.
    for (UINT32 i = 0; i < records.size(); ++i)
        records[i].usDBIndex = static_cast<UINT16>(i);
    SortByLevel(records);
    file.Printf("%-25s LVL  #MET\n", "MONSTER SPECIES");
    file.Printf("%-25s ---  ----\n", "---------------");
    for (const MonsterDBRecord& r : records)
    {
        if (r.fDeleted)
            continue;
        INT32 iMet = 0;
        // The index is checked against the size of the met table before any character is read. The
        // report shows the highest count in the party, not the sum: counts of 3 and 7 give 7. With
        // nobody in the party it stays 0.
        for (INT32 s = 0; s < kDevPartySlots && r.usDBIndex < MONSTER_SPECIES_SLOTS; ++s)
            if (CharOccupied(s) && PartyPC(s) != nullptr)
                iMet = std::max<INT32>(iMet, PartyPC(s)->ubMonstersMet[r.usDBIndex]);
        file.Printf("%-25ls  %2d  %4d\n", MonsterName(r).c_str(), INT32(AverageLevel(r)), iMet);
    }
}

void PatchMonsterDatabase()
{
    MonsterDatabaseCopy copy;
    if (!copy.Load())
        return DevLoadFailed("PatchMonsterDatabase");
    if (!SaveMonsterRecords(copy.Records()))
        return DEBUG_MSG("PatchMonsterDatabase: ERROR - SaveMonsterDatabase() failed");
    DevFinished("PatchMonsterDatabase");
}

void PatchMonsterSpells()
{
    MonsterDatabaseCopy copy;
    if (!copy.Load())
        return DevLoadFailed("PatchMonsterSpells");
    if (!SaveMonsterRecords(copy.Records()))
        return DEBUG_MSG("PatchMonsterSpells: ERROR - SaveMonsterDatabase() failed");
    DevFinished("PatchMonsterSpells");
}

void PatchItemDatabase()
{
    for (UINT32 i = 0; gpItemDB != nullptr && i < gXStatus.uiItemsInDatabase; ++i)
    {
        ItemDBRecord& r = gpItemDB[i];
        // A zero in either source clears both to -1, so a pair of 12 and 0 becomes -1 and -1. The
        // change is made in the shared gpItemDB before saving, so it remains in memory even if the
        // save fails.
        if (r.iMergeSourceA == 0 || r.iMergeSourceB == 0)
        {
            r.iMergeSourceA = -1;
            r.iMergeSourceB = -1;
            DEBUG_MSG(FormatString("%ls", ItemName(r).c_str()));
        }
    }
    if (!SaveItemDatabase(gpItemDB, gXStatus.uiItemsInDatabase))
        return DEBUG_MSG("PatchItemDatabase: ERROR - SaveItemDatabase() failed");
    DevFinished("PatchItemDatabase");
}

void PatchItemSpells()
{
    if (!SaveItemDatabase(gpItemDB, gXStatus.uiItemsInDatabase))
        return DEBUG_MSG("PatchItemSpells: ERROR - SaveItemDatabase() failed");
    DevFinished("PatchItemSpells");
}

// ---- item reports ------------------------------------------------------------
void TestDumpRetiredSpellItems()
{
    DevReportFile file;
    if (!OpenReport(file, "TestDumpRetiredSpellItems", RETIRED_SPELL_REPORT))
        return;
    // With no item database the loop does not run, and the report is finished as an empty file.
    for (UINT32 i = 0; gpItemDB != nullptr && i < gXStatus.uiItemsInDatabase; ++i)
    {
        const ItemDBRecord& r = gpItemDB[i];
        if (!r.fDeleted && r.ubSpellNumber == kDevRetiredSpell)
            file.Printf("%ls: %ls\n", ItemTypeName(r), ItemName(r).c_str());
    }
    file.Close();
    DevFinished("TestDumpRetiredSpellItems");
}

void TestDumpDir7DupItems()
{
    DevReportFile file;
    if (!OpenReport(file, "TestDumpDir7DupItems", DUPLICATE_ITEMS_REPORT))
        return;
    const UINT32 uiCount = gpItemDB != nullptr ? gXStatus.uiItemsInDatabase : 0;
    // Marks items already printed as part of a group, so each group of equal sEarlierNumber values
    // appears once.
    std::vector<bool> reported(uiCount, false);
    auto line = [&file](const ItemDBRecord& r, UINT32 uiIndex)
    {
        file.Printf("%ls (#%d / #%d)", ItemName(r).c_str(), INT32(uiIndex),
                    INT32(r.sEarlierNumber));
        file.Printf("Subtype %ls (%d), Type: %ls\n",
                    GameTextOrEmpty(ItemSubtypeCaptionText(r.usSubtype)), INT32(r.usSubtype),
                    ItemTypeName(r));
    };
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        const ItemDBRecord& r = gpItemDB[i];
        // Numbers of zero or less never form a group, however many items share them.
        if (r.fDeleted || r.sEarlierNumber <= 0 || reported[i])
            continue;
        std::vector<UINT32> others;
        // The scan collects the other undeleted items with the same number. If items 4, 9 and 20
        // share one, all three are printed when i is 4, followed by a rule, and 9 and 20 are
        // skipped when their turn comes. A number held by one item alone prints nothing.
        for (UINT32 j = 0; j < uiCount; ++j)
            if (j != i && !gpItemDB[j].fDeleted && gpItemDB[j].sEarlierNumber == r.sEarlierNumber)
                others.push_back(j);
        if (others.empty())
            continue;
        reported[i] = true;
        line(r, i);
        for (UINT32 j : others)
        {
            reported[j] = true;
            line(gpItemDB[j], j);
        }
        file.Write(std::string(kDevDuplicateRuleWidth, '=') + "\n");
    }
    file.Close();
    DevFinished("TestDumpDir7DupItems");
}

void TestDumpProfessionChangeLevels()
{
    DevReportFile file;
    if (!OpenReport(file, "TestDumpProfessionChangeLevels", PROFESSION_LEVELS_REPORT))
        return;
    for (INT32 iRace = 0; iRace < INT32(PC_RACE_COUNT); ++iRace)
    {
        INT32 female[ATTR_COUNT];
        std::copy(gRaceBaseAttributes[iRace], gRaceBaseAttributes[iRace] + ATTR_COUNT, female);
        INT32 male[ATTR_COUNT];
        // The male set starts from the female one, which holds the race's base values. The shifts
        // of -10, +5 and +5 cancel out, so both begin with the same total and differ only in how
        // it is spread.
        std::copy(std::begin(female), std::end(female), male);
        male[0] -= 10;
        male[3] += 5;
        male[6] += 5;
        // Ordered pairs are simulated, since changing from one profession to another can take a
        // different number of levels than the way back.
        for (INT32 p1 = 0; p1 < INT32(PROF_COUNT); ++p1)
            for (INT32 p2 = 0; p2 < INT32(PROF_COUNT); ++p2)
            {
                if (p1 == p2)
                    continue;
                const ProfessionChangeResult f = SimulateProfessionChange(female, p1, p2);
                const ProfessionChangeResult m = SimulateProfessionChange(male, p1, p2);
                file.Printf("%10ls : %10ls  -> %10ls   M %2d / F %2d",
                            GameTextOrEmpty(kDevTextRace + iRace),
                            GameTextOrEmpty(TEXT_PROFESSION_NAME + p1),
                            GameTextOrEmpty(TEXT_PROFESSION_NAME + p2), m.iLevel, f.iLevel);
                // The extra figures appear only if at least one of the two could not meet the
                // first profession's minimums at level 1.
                if (f.iFirstMet > 1 || m.iFirstMet > 1)
                    file.Printf(" (%2d/%2d)", f.iFirstMet, m.iFirstMet);
                file.Write("\n");
            }
    }
    file.Close();
    DevFinished("TestDumpProfessionChangeLevels");
}

// ---- test actions of the main game screen ------------------------------------------
namespace
{
// A name that stays a file name below the saves directory.
bool IsPlainFileName(const WideString& name)
{
    // The character's name becomes part of a path, so empty names, the two dot names and names
    // with a separator or colon are refused. \"A/B\" would otherwise point into another directory.
    if (name.empty() || name == u"." || name == u"..")
        return false;
    return name.find_first_of(u"\\/:") == WideString::npos;
}

bool ExportCharacter(const PCRecord* pPC, std::string& path)
{
    const WideString name =
        DevBoundedName(pPC->wszName, sizeof(PCRecord::wszName) / sizeof(char16_t));
    // The path is filled in before the name is checked, because the caller prints it in its
    // message for every kind of failure.
    path = FormatToString("%s\\%ls.%s", kDevSavesDirectory, name.c_str(), kDevCharacterExtension);
    if (!IsPlainFileName(name))
        return false;
    char zTemporary[kDevPathCapacity];
    TemporaryPathFor(path.c_str(), zTemporary, sizeof(zTemporary));
    const FileHandle hFile = FileOpen(zTemporary, FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
    if (hFile == 0)
        return false;
    UINT32 uiWritten = 0;
    // The file is a plain memory image of the PCRecord, so its size and layout follow the
    // structure.
    const bool fOk =
        FileWrite(hFile, pPC, sizeof(PCRecord), &uiWritten) && uiWritten == sizeof(PCRecord);
    FileClose(hFile);
    if (!fOk)
    {
        FileDelete(zTemporary);
        DEBUG_MSG(FormatString("TestExportAllChars: FileWrite failed on file %s", path.c_str()));
        return false;
    }
    // An earlier export of the same name is replaced only now, once the new file is complete and
    // closed.
    return ReplaceFileWithTemporary(zTemporary, path.c_str());
}
} // namespace

void TestExportAllChars()
{
    for (INT32 s = 0; s < kDevPartySlots; ++s)
    {
        const PCRecord* pPC = CharOccupied(s) ? PartyPC(s) : nullptr;
        if (pPC == nullptr)
            continue;
        std::string path;
        // The first failure ends the whole export with a message. Characters from earlier slots
        // have already been written, and their files remain.
        if (!ExportCharacter(pPC, path))
        {
            DEBUG_MSG(FormatString("TestExportAllChars: FileOpen failed on file %s", path.c_str()));
            MGSTextBoxAddMessage(kDevMessagePalette, u"Exporting Characters FAILED!", -1, -1,
                                 false);
            return;
        }
    }
    MGSTextBoxAddMessage(kDevMessagePalette, u"Characters Exported to Saves directory...", -1, -1,
                         false);
}

void TestAfflictParty()
{
    for (INT32 s = 0; s < kDevPartySlots; ++s)
        if (CharOccupied(s) && PartyPC(s) != nullptr)
            AddCharCondition(s, kDevAfflictCondition, Random(kDevAfflictDurations), 0, false, true);
    // The portraits are marked once, after all conditions have been added, instead of once for
    // each character.
    MGSSetDirty(kDevAllPortraits);
}

void TestListItemPopulation()
{
    MGSTextBoxAddMessage(kDevPopulationPalette, u"Item Population:", -1, -1, false);
    // Without a world the camera stays at the origin, and the distances are measured from there.
    float camera[3] = {0, 0, 0};
    if (GetWorld() != nullptr)
        GetWorldCameraPosition(GetWorld(), camera);
    // The argument true starts the walk over the items and false continues it. The position is
    // kept outside this loop, so nothing inside may start another walk.
    for (ITEM_STRUCT* pItem = NextItemInfo(true); pItem != nullptr; pItem = NextItemInfo(false))
    {
        float position[3];
        GetItemPosition(pItem, position);
        const float dx = position[0] - camera[0], dy = position[1] - camera[1],
                    dz = position[2] - camera[2];
        // The squares are summed as doubles and the root is scaled to metres: offsets of 3000,
        // 4000 and 0 units are 5000 units apart, which prints as 10 M.
        const double dMetres =
            std::sqrt(double(dx) * dx + double(dy) * dy + double(dz) * dz) * kDevMetresPerUnit;
        // A stored count of 0 stands for a single item and is shown as 1.
        const INT32 iCount = pItem->Item.ubCount == 0 ? 1 : pItem->Item.ubCount;
        const WideString text =
            FormatToWideString(u"%dx %s (%.0f M, #%d)", iCount, ItemNameRecord(&pItem->Item),
                               dMetres, pItem->Item.iItemNo);
        MGSTextBoxAddMessage(kDevPopulationPalette, text.c_str(), -1, -1, false);
    }
}
