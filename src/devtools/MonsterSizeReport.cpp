/*
 * Measures how much memory one group of a species takes with a quality switch off and then on, by
 * creating the group between two memory readings and removing it again. UpdateMonsterSizes drives
 * this over its own copy of the database: a record that passes the file check is measured twice,
 * has both costs copied to the cached record and gets one report line. The whole copy is saved at
 * the end, also after Esc. The level's monsters are removed at the start and not brought back,
 * while the quality switch gets its earlier state again.
 */
#include "devtools/MonsterSizeReport.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "devtools/DevReportFile.h"
#include "devtools/DeveloperReports.h"
#include "game/Gameloop.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "mainscreen/MGSTextBox.h"
#include "platform/DebugOutput.h"
#include "platform/FileManager.h"
#include "platform/Format.h"
#include "platform/Input.h"
#include "platform/Shell.h"
#include "render/Quality.h"
#include "services/RenderServices.h"
#include "services/ServiceRegistry.h"
#include "services/Vector3.h"
#include "ui/PopupMessageBox.h"

namespace
{
constexpr UINT32 kSizeReportPalette = 7;
constexpr UINT32 kSizeReportEscape = 27;
constexpr UINT64 kSizeReportBytesPerK = 1024;
constexpr UINT32 kSizeReportPathCapacity = 260;
// The one species whose graphics file is shared: only the record whose name
// begins so is measured under it.
constexpr const char* kSizeReportSharedFile = "vorrak_guard";
constexpr const char* kSizeReportSharedName = "vorrak guard";
constexpr const char* kSizeReportHeader = "Num: %-24S %-24s    %-5s    %-5s\n";
// Three spaces, five digits and the K fill the same nine columns as the header's four spaces and
// five letters, so change both formats together.
constexpr const char* kSizeReportLine = "%3d: %-24S %-24s   %5dK   %5dK \n";

MonsterSizeProbe s_pSizeProbe = nullptr;

UINT64 SizeReportMemory()
{
    return s_pSizeProbe != nullptr ? s_pSizeProbe() : GetProcessMemoryInUse();
}

std::string SizeReportGraphicsFile(const MonsterDBRecord& r)
{
    // A name that fills the whole field has no terminator, so the length is bounded by the array
    // size.
    return std::string(r.zGraphicsFile, strnlen(r.zGraphicsFile, sizeof(r.zGraphicsFile)));
}

// The name's first characters, as narrow lower case (other units as '?').
std::string SizeReportNamePrefix(const MonsterDBRecord& r, size_t uiLength)
{
    const WideString name = DevBoundedName(r.zName, MONSTER_NAME_LENGTH);
    std::string prefix;
    for (size_t i = 0; i < name.size() && i < uiLength; ++i)
    {
        const char16_t c = name[i];
        // The range test comes first because tolower is defined only for unsigned char values and
        // EOF.
        prefix.push_back(c < 0x80 ? char(std::tolower(int(c))) : '?');
    }
    return prefix;
}

bool SizeReportMeasures(const MonsterDBRecord& r)
{
    const std::string file = SizeReportGraphicsFile(r);
    if (file.empty())
        return false;
    // The file name is compared without regard to case and the prefix is already lower case. With
    // the shared file, "Vorrak Guard Captain" is cut to its first 12 characters and passes, while
    // "Vorrak Shaman" is left out.
    if (strcasecmp(file.c_str(), kSizeReportSharedFile) == 0 &&
        SizeReportNamePrefix(r, std::strlen(kSizeReportSharedName)) != kSizeReportSharedName)
        return false;
    char zPath[kSizeReportPathCapacity];
    FormatText(zPath, sizeof(zPath), "Data\\Monsters\\%s.MLS", file.c_str());
    return FileExists(zPath);
}

// Waiting window messages are dispatched first, so that a key pressed while
// the report runs is in the queue; every event taken is used up.
bool SizeReportEscapeTaken()
{
    PumpWindowMessage();
    bool fEscape = false;
    InputEvent event{};
    while (GetInputEvent(&event))
        if (event.usType == KEY_DOWN && event.uiParameter == kSizeReportEscape)
            fEscape = true;
    return fEscape;
}

// The memory one group of the species takes with the switch in the given
// state, in K (a figure that fell counts as 0).
INT32 SizeReportMeasureGroup(UINT32 uiSpecies, bool fQuality, const Vector3& at)
{
    // The switch must be set before the group is created, since the creation is what gets
    // measured.
    if (fQuality)
        QualityOn(MONSTER_SIZE_QUALITY_SWITCH);
    else
        QualityOff(MONSTER_SIZE_QUALITY_SWITCH);
    const UINT64 ullBefore = SizeReportMemory();
    MonsterGroupEntry* pGroup = CreateGroup(uiSpecies, 1, at, true, false, true);
    // Read before the group is removed, so that memory freed by the removal cannot lower the
    // figure.
    const UINT64 ullAfter = SizeReportMemory();
    if (pGroup != nullptr)
        RemoveGroupMonsters(pGroup);
    // The comparison keeps the unsigned subtraction from wrapping when memory fell. The division
    // drops the remainder: 2047 bytes count as 1K.
    return ullAfter > ullBefore ? INT32((ullAfter - ullBefore) / kSizeReportBytesPerK) : 0;
}

void SizeReportRemoveAllMonsters()
{
    ReleaseMonsterLists();
    InitMonsterLists();
}

void SizeReportMessage(const char16_t* wzText)
{
    MGSTextBoxAddMessage(kSizeReportPalette, wzText, -1, -1, false);
}

void SizeReportHeader(DevReportFile& file)
{
    const std::string header =
        FormatToString(kSizeReportHeader, u"Database Name", "MON Filename", "LoRAM", "HiRAM");
    file.Write(header);
    // The header ends in a line break, so one is taken off its length to make the rule as wide as
    // the visible text.
    file.Write(std::string(header.size() - 1, '-') + "\n");
}
} // namespace

void SetMonsterSizeProbe(MonsterSizeProbe pProbe)
{
    s_pSizeProbe = pProbe;
}

void UpdateMonsterSizes()
{
    DevReportFile file;
    // The report file comes first: if it cannot be created, the level keeps its monsters.
    if (!file.Create(MONSTER_SIZE_REPORT))
        return;
    SizeReportRemoveAllMonsters();
    MonsterDBRecord* pArray = nullptr;
    if (!LoadMonsterDatabase(&pArray) || pArray == nullptr)
    {
        DEBUG_MSG("UpdateMonsterSizes: ERROR - LoadMonsterDatabase() failed");
        return;
    }
    // Copied and freed at once, so no later way out of the function has to release the array.
    std::vector<MonsterDBRecord> records(pArray, pArray + gXStatus.uiMonstersInDatabase);
    std::free(pArray);
    SizeReportMessage(u"Generating Monster Size Report...");
    SizeReportHeader(file);

    Vector3 at{};
    GetRenderServices().GDCameraPosition(&at);
    // Read before the first measurement changes the switch, so that it can be put back after the
    // loop.
    const bool fQualityWas = GetQualitySwitch(MONSTER_SIZE_QUALITY_SWITCH);
    // The index is also the species number given to CreateGroup, so the copy must stay in database
    // order.
    for (UINT32 i = 0; i < records.size(); ++i)
    {
        if (SizeReportEscapeTaken())
            break;
        MonsterDBRecord& r = records[i];
        if (!SizeReportMeasures(r))
            continue;
        r.iLoadCost = SizeReportMeasureGroup(i, false, at);
        r.iLoadCostQuality = SizeReportMeasureGroup(i, true, at);
        // The level's own copy of the species answers the load costs from now on.
        if (MonsterDBRecord* pCached = MonsterDBFromSpecies(i))
        {
            pCached->iLoadCost = r.iLoadCost;
            pCached->iLoadCostQuality = r.iLoadCostQuality;
        }
        const WideString name = DevBoundedName(r.zName, MONSTER_NAME_LENGTH);
        file.Printf(kSizeReportLine, INT32(i), name.c_str(), SizeReportGraphicsFile(r).c_str(),
                    r.iLoadCost, r.iLoadCostQuality);
    }
    if (fQualityWas)
        QualityOn(MONSTER_SIZE_QUALITY_SWITCH);
    else
        QualityOff(MONSTER_SIZE_QUALITY_SWITCH);
    file.Close();

    // The complete set of records is passed on; those skipped or not reached keep the costs they
    // were loaded with.
    if (SaveMonsterRecords(records))
        SizeReportMessage(u"Report complete (MonsterList.TXT).");
    else
        PopupMessageBox(u"Error saving Monster Database file! Is it checked out?",
                        giGameFonts[FONT_KAR_TEXT], 0, true, false, nullptr);
}
