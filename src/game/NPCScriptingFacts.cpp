#include "game/NPCScriptingFacts.h"

#include <cstring>
#include <string>

#include "game/Chunk.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/PCItem.h"
#include "game/PartyImport.h"
#include "platform/DebugOutput.h"
#include "platform/FileManager.h"
#include "platform/Format.h"
#include "services/CombatServices.h"
#include "services/ConversationServices.h"
#include "services/MainScreenServices.h"
#include "services/ServiceRegistry.h"

UINT8 gubFacts[FACT_COUNT];
bool gfFactTracing = false;

namespace
{
constexpr const char* FACT_DUMP_PATH = "data\\Facts.txt";
constexpr INT32 GOOD_STANDING = 2;

// Starting facts.
constexpr UINT32 FACT_IMPORTED_PARTY = 117;
constexpr UINT32 FACT_START_ENDING_1 = 76;
constexpr UINT32 FACT_START_ENDING_2 = 75;
constexpr UINT32 FACT_START_OTHER_ENDING = 77;
constexpr UINT32 FACT_FRESH_START = 78;
constexpr UINT32 FRESH_START_FACTS[] = {FACT_FRESH_START, 633, 634, 635};

constexpr INT32 LEVEL_FRESH_START = 8;
constexpr INT32 LEVEL_ENDING_1 = 14;
constexpr INT32 LEVEL_ENDING_2 = 6;

bool FactStored(UINT32 uiFact)
{
    return gubFacts[uiFact] != 0;
}

bool GoodStanding(INT32 iFaction)
{
    return GetCombatServices().GetFactionAttitude(iFaction) == GOOD_STANDING;
}

// The cursor and every party member, carried items included.
bool PartyHas(INT32 iItemNo)
{
    return PartyFindItem(iItemNo, nullptr, nullptr, PARTY_SEARCH_CARRIED, nullptr);
}

// How many of the three relic pieces the party holds.
UINT32 RelicPiecesHeld()
{
    constexpr INT32 RELIC_PIECES[] = {578, 579, 580};
    UINT32 uiHeld = 0;
    for (INT32 iItemNo : RELIC_PIECES)
        uiHeld += PartyHas(iItemNo) ? 1 : 0;
    return uiHeld;
}

struct ItemFact
{
    UINT32 uiFact;
    INT32 iItemNo;
};
// Facts that are true while the party holds an item.
constexpr ItemFact ITEM_FACTS[] = {{160, 616}, {171, 635}, {206, 660}, {370, 569}};
constexpr UINT32 FACT_LACKS_569 = 617;

struct FactionFact
{
    UINT32 uiFact;
    INT32 iFaction;
};
// Facts that read the party's standing with a faction.
constexpr FactionFact FACTION_FACTS[] = {
    {201, 11}, {202, 12}, {203, 10}, {204, 9}, {286, 5}, {387, 4}, {404, 13}, {424, 15}, {788, 16},
};

// Story events queued when a fact changes.
enum class When
{
    Any,
    Set,
    Cleared,
};
struct StoryEventReaction
{
    UINT32 uiFact;
    When when;
    UINT32 uiEvent;
};
constexpr StoryEventReaction STORY_EVENT_REACTIONS[] = {
    {335, When::Any, 18},     {343, When::Any, 15}, {407, When::Any, 37}, {412, When::Any, 36},
    {416, When::Any, 16},     {487, When::Any, 19}, {498, When::Any, 32}, {518, When::Any, 22},
    {520, When::Any, 21},     {527, When::Any, 48}, {531, When::Any, 61}, {533, When::Any, 50},
    {539, When::Any, 52},     {554, When::Any, 33}, {677, When::Any, 41}, {752, When::Any, 49},
    {755, When::Any, 51},     {800, When::Any, 53}, {801, When::Any, 53}, {40, When::Set, 43},
    {183, When::Set, 46},     {367, When::Set, 34}, {371, When::Set, 35}, {421, When::Set, 38},
    {435, When::Set, 28},     {436, When::Set, 26}, {437, When::Set, 27}, {532, When::Set, 47},
    {636, When::Set, 45},     {749, When::Set, 42}, {751, When::Set, 44}, {678, When::Cleared, 59},
    {450, When::Cleared, 65},
};

// Facts that set other facts when they become true.
struct ChainedFact
{
    UINT32 uiFact;
    UINT32 uiSets;
};
constexpr ChainedFact CHAINED_FACTS[] = {{182, 776}, {411, 627}};

// Facts that set the party's standing with factions: good while true,
// bad when cleared.
struct FactionReaction
{
    UINT32 uiFact;
    INT32 iFaction;
};
constexpr FactionReaction FACTION_REACTIONS[] = {
    {201, 11}, {202, 12}, {203, 10}, {204, 9}, {424, 15}, {286, 5}, {387, 4}, {788, 16}, {788, 15},
};
constexpr INT32 BAD_STANDING = 0;

constexpr UINT32 FACT_NEEDS_209_A = 205;
constexpr UINT32 FACT_NEEDS_209_B = 224;
constexpr UINT32 FACT_209 = 209;
constexpr UINT32 FACT_SET_WITH_209 = 226;
constexpr UINT32 FACT_CLEARED_AFTER_209 = 589;

constexpr UINT32 TRACE_PALETTE = 5;
constexpr INT32 CURRENT_BUFFER = -1;
constexpr INT32 BOX_WIDTH = -1;

// A trace line of the developer's fact tracing: the fact's name (its number
// without one) and the text after it.
void TraceFact(const char* zBefore, UINT32 uiFact, const char* zAfter)
{
    if (!gfFactTracing)
        return;
    std::string line = zBefore;
    const char* zName = FactName(uiFact);
    line += zName[0] != '\0' ? std::string(zName) : std::to_string(uiFact);
    line += zAfter;
    std::u16string wide;
    for (char c : line)
        wide.push_back(char16_t(UINT8(c)));
    GetMainScreenServices().MGSTextBoxAddMessage(TRACE_PALETTE, wide.c_str(), CURRENT_BUFFER,
                                                 BOX_WIDTH, false);
}

bool Applies(When when, bool fValue)
{
    return when == When::Any || (when == When::Set) == fValue;
}

void ApplyFactReactions(UINT32 uiFact, bool fValue)
{
    for (const StoryEventReaction& reaction : STORY_EVENT_REACTIONS)
    {
        if (reaction.uiFact == uiFact && Applies(reaction.when, fValue))
            GetConversationServices().QueueScriptCommand(reaction.uiEvent, 0);
    }
    for (const FactionReaction& reaction : FACTION_REACTIONS)
    {
        if (reaction.uiFact == uiFact)
            GetCombatServices().SetFactionAttitude(reaction.iFaction,
                                                   fValue ? GOOD_STANDING : BAD_STANDING);
    }
    if (!fValue)
        return;
    for (const ChainedFact& chained : CHAINED_FACTS)
    {
        if (chained.uiFact == uiFact)
            SetFact(chained.uiSets, 1, false);
    }
    if (uiFact == FACT_NEEDS_209_A || uiFact == FACT_NEEDS_209_B)
    {
        if (CheckFact(FACT_209))
            SetFact(FACT_SET_WITH_209, 1, false);
        SetFact(FACT_CLEARED_AFTER_209, 0, false);
    }
}
} // namespace

bool EvaluateFact(UINT32 uiFact)
{
    for (const FactionFact& faction : FACTION_FACTS)
    {
        if (faction.uiFact == uiFact)
            return GoodStanding(faction.iFaction);
    }
    for (const ItemFact& item : ITEM_FACTS)
    {
        if (item.uiFact == uiFact)
            return PartyHas(item.iItemNo);
    }
    switch (uiFact)
    {
    case 44:
        return RelicPiecesHeld() == 3;
    case 46:
        return RelicPiecesHeld() == 2;
    case 259:
        return RelicPiecesHeld() == 1;
    case 91:
        return RelicPiecesHeld() > 1;
    case 129:
        return !FactStored(134) && FactStored(131) && !PartyHas(625) && !PartyHas(626);
    case FACT_LACKS_569:
        return !PartyHas(569);
    case 61:
        return !FactStored(58) && FactStored(60);
    case 268:
        return FactStored(34) || FactStored(48) || FactStored(49);
    case 613:
        return !(FactStored(616) && FactStored(803));
    case 661:
        return FactStored(125) || FactStored(62);
    case 794:
        return FactStored(342);
    default:
        return FactStored(uiFact);
    }
}

bool CheckFact(UINT32 uiFact)
{
    if (uiFact >= FACT_COUNT)
        return false;
    const bool fValue = EvaluateFact(uiFact);
    TraceFact("Checking fact ", uiFact, fValue ? " which is TRUE" : " which is FALSE");
    return fValue;
}

void SetFact(UINT32 uiFact, INT32 iValue, bool fQuiet)
{
    if (uiFact >= FACT_COUNT)
        return;
    const bool fValue = iValue != 0;
    gubFacts[uiFact] = fValue ? 1 : 0;
    if (gpFactDB != nullptr && uiFact < gXStatus.uiFactsInDatabase)
    {
        DEBUG_MSG(FormatString("Setting NPC Fact: %s to %s", FactName(uiFact),
                               fValue ? "TRUE" : "FALSE"));
    }
    if (fQuiet)
        return;
    ApplyFactReactions(uiFact, fValue);
    TraceFact("", uiFact, fValue ? " set to TRUE" : " set to FALSE");
}

const char* FactName(UINT32 uiFact)
{
    static char zName[sizeof(FactDBRecord::zName) + 1];
    if (gpFactDB == nullptr || uiFact >= gXStatus.uiFactsInDatabase)
        return "";
    // The record's name need not be terminated within its field.
    std::memcpy(zName, gpFactDB[uiFact].zName, sizeof(FactDBRecord::zName));
    zName[sizeof(FactDBRecord::zName)] = '\0';
    return zName;
}

void NewGameFacts()
{
    std::memset(gubFacts, 0, sizeof(gubFacts));
    if (gStatus.fImportedParty != 0)
    {
        SetFact(FACT_IMPORTED_PARTY, 1, false);
        if (ImportData.iEnding == 1)
            SetFact(FACT_START_ENDING_1, 1, false);
        else if (ImportData.iEnding == 2)
            SetFact(FACT_START_ENDING_2, 1, false);
        else
            SetFact(FACT_START_OTHER_ENDING, 1, false);
        return;
    }
    for (UINT32 uiFact : FRESH_START_FACTS)
        SetFact(uiFact, 1, false);
}

bool SaveFacts(CChunkFile* pFile)
{
    return pFile->Write(gubFacts, FACT_COUNT);
}

bool LoadFactsFromSave(CChunkFile* pFile)
{
    DEBUG_MSG("Loading NPC Fact Database");
    // A short chunk leaves the facts after its end as they were.
    UINT8 ubRead[FACT_COUNT];
    UINT32 uiRead = 0;
    const bool fOk = pFile->Read(ubRead, FACT_COUNT, &uiRead);
    if (uiRead > FACT_COUNT)
        uiRead = FACT_COUNT;
    std::memcpy(gubFacts, ubRead, uiRead);
    if (!FactStored(FACT_START_ENDING_2) && !FactStored(FACT_START_ENDING_1) &&
        !FactStored(FACT_FRESH_START))
        SetFact(FACT_START_OTHER_ENDING, 1, false);
    return fOk && uiRead == FACT_COUNT;
}

bool DumpFacts()
{
    std::string text;
    const UINT32 uiCount = gpFactDB != nullptr ? gXStatus.uiFactsInDatabase : 0;
    for (UINT32 uiFact = 0; uiFact < uiCount && uiFact < FACT_COUNT; ++uiFact)
    {
        const char* zName = FactName(uiFact);
        if (zName[0] == '\0')
            continue;
        text += FormatString("%03d - %s: %s\n", static_cast<INT32>(uiFact), zName,
                             FactStored(uiFact) ? "TRUE" : "FALSE");
    }
    FileHandle hFile = FileOpen(FACT_DUMP_PATH, FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
    if (hFile == 0)
        return false;
    const bool fOk = FileWrite(hFile, text.data(), static_cast<UINT32>(text.size()), nullptr);
    FileClose(hFile);
    return fOk;
}

INT32 StartingLevel()
{
    if (FactStored(FACT_FRESH_START))
        return LEVEL_FRESH_START;
    if (FactStored(FACT_START_ENDING_1))
        return LEVEL_ENDING_1;
    if (FactStored(FACT_START_ENDING_2))
        return LEVEL_ENDING_2;
    return LEVEL_FRESH_START;
}
