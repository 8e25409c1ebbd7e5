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

// ---- facts
// The fact's state (false for numbers above 999).
bool CheckFact(UINT32 uiFact);
// Stores a fact; unless quiet, the journal and the fact's reactions follow.
void SetFact(UINT32 uiFact, INT32 iValue, bool fQuiet = false);
// ---- the fact reactions to monster deaths and kills (their bodies report
// not built until the facts land)
void MonsterDeathFacts(UINT32 uiMonsterListIndex);
void SpeciesKillFacts(UINT32 uiDBIndex, INT32 iKillerSlot);
