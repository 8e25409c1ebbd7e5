#pragma once
// The fact database record: one entry of FACT.DBS, held in gpFactDB.

#include <cstddef>

#include "platform/Types.h"

#pragma pack(push, 1)
struct FactDBRecord
{
    UINT8 ubReserved0[4];    // 0
    char zName[50];          // 4
    UINT8 fJournal;          // 54
    INT8 bJournalDetail;     // 55
    WCHAR16 zTextTrue[100];  // 56
    WCHAR16 zTextFalse[108]; // 256
};
#pragma pack(pop)

static_assert(sizeof(FactDBRecord) == 472);
static_assert(offsetof(FactDBRecord, bJournalDetail) == 55);
static_assert(offsetof(FactDBRecord, zTextTrue) == 56);
static_assert(offsetof(FactDBRecord, zTextFalse) == 256);

inline constexpr UINT32 FACT_DB_RECORD_SIZE = sizeof(FactDBRecord);

class CChunkFile;

// ---- the fact store: facts 0..999, each 0 (false) or 1 (true). Saved as
// the "NPCF" chunk, exactly FACT_COUNT bytes.
inline constexpr UINT32 FACT_COUNT = 1000;
inline constexpr UINT32 FACT_CHUNK_SIZE = FACT_COUNT;
extern UINT8 gubFacts[FACT_COUNT];
// Developer switch: fact sets and checks are traced.
extern bool gfFactTracing;

// ---- facts
// The fact's state (false for numbers above 999).
bool CheckFact(UINT32 uiFact);
// The computed value of the fact, or its stored value.
bool EvaluateFact(UINT32 uiFact);
// Stores a fact; unless quiet, the journal and the fact's reactions follow.
void SetFact(UINT32 uiFact, INT32 iValue, bool fQuiet = false);
// The fact's name from the fact database ("" without one).
const char* FactName(UINT32 uiFact);
// The journal's side of a fact change (a call into the journal module).
void NotifyJournal(UINT32 uiFact);
void SetJournalQuietSwitch(bool fQuiet);
// Clears the store and sets the facts a new game starts with.
void NewGameFacts();
// The fact chunk's body; reading fixes up facts older games lack.
bool SaveFacts(CChunkFile* pFile);
bool LoadFactsFromSave(CChunkFile* pFile);
// Writes the named facts and their values to "data\Facts.txt".
bool DumpFacts();
// The level a new game opens on, chosen by the starting facts.
INT32 StartingLevel();
// Seeds the facts of an extra start with the journal quiet.
void ExtraStartFacts();
// The starting level and the starting NPCs of a new game.
void PlaceStartingNPCs(INT32* piLevel, INT32* piStartChoice);
// The scene that opens a new game, once the party has stood a minute.
void StartingScene();
// ---- the fact reactions to monster deaths and kills
void MonsterDeathFacts(UINT32 uiMonsterListIndex);
void SpeciesKillFacts(UINT32 uiDBIndex, INT32 iKillerSlot);
