// A monster or item database (the first byte picks which, the rest is the
// file), read as the developer reports read it, then every report over it
// written and the database rewritten, as the developer keys run them.

#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "devtools/DeveloperReports.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"

namespace
{
constexpr size_t kReportsLargestInput = 1u << 17;
constexpr const char* kReportsItemsPath = "Data\\Databases\\Items.DBS";
constexpr const char* kReportsMonstersPath = "Data\\Databases\\Monsters.DBS";

void RunItemReports()
{
    if (!LoadItemDatabase())
        return;
    TestDumpDir7DupItems();
    TestDumpRetiredSpellItems();
    PatchItemDatabase();
    FreeItemDatabase();
}

void RunMonsterReports()
{
    TestDumpMonsterTypeAndMLS();
    TestDumpMonsterXPAndLevel();
    TestDumpMonstersMet();
    PatchMonsterDatabase();
    gXStatus.uiMonstersInDatabase = 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    fuzz::QuietFailures();
    fuzz::GameDirectory();
    if (uiSize < 1 || uiSize > kReportsLargestInput)
        return 0;
    const bool fItems = (pData[0] & 1) == 0;
    const char* zPath = fItems ? kReportsItemsPath : kReportsMonstersPath;
    fuzz::WriteGameFile(zPath, pData + 1, uiSize - 1);
    if (fItems)
        RunItemReports();
    else
        RunMonsterReports();
    fuzz::RemoveGameFile(zPath);
    return 0;
}
