#pragma once
// The factions: which faction is hostile to which, and how much each likes
// the party. Both tables are global, set to their defaults by a new game,
// saved in every saved game as the "FATA" chunk and replaced by a load.

#include "platform/Types.h"

class CChunkFile;

inline constexpr INT32 FACTION_COUNT = 21;
inline constexpr INT32 FACTION_UNALIGNED = 0;
inline constexpr INT32 FACTION_PARTY_SIDE = 1;
inline constexpr UINT32 FACTION_NAME_SIZE = 30;

inline constexpr INT32 FACTION_BAND_HOSTILE = 0;
inline constexpr INT32 FACTION_BAND_NEUTRAL = 1;
inline constexpr INT32 FACTION_BAND_FRIENDLY = 2;
inline constexpr INT32 FACTION_RELATION_HOSTILE = 0;
inline constexpr INT32 FACTION_RELATION_FRIENDLY = 2;

inline constexpr INT32 FACTION_ADJUST_KILL = 0;
inline constexpr INT32 FACTION_ADJUST_LAST = 3;

inline constexpr UINT32 FACTION_RELATION_TABLE_SIZE = FACTION_COUNT * FACTION_COUNT; // 441
inline constexpr UINT32 FACTION_STANDING_RECORD_SIZE = 14;
inline constexpr UINT32 FACTION_STANDING_TABLE_SIZE =
    FACTION_COUNT * FACTION_STANDING_RECORD_SIZE; // 294
inline constexpr UINT32 FACTION_CHUNK_SIZE =
    FACTION_RELATION_TABLE_SIZE + FACTION_STANDING_TABLE_SIZE; // 735
// Offsets inside one stored standing record.
inline constexpr UINT32 FACTION_OFFSET_STANDING = 0;
inline constexpr UINT32 FACTION_OFFSET_KILLS = 1;
inline constexpr UINT32 FACTION_OFFSET_CHANGED_AT = 6;
inline constexpr UINT32 FACTION_OFFSET_KNOWN = 10;

inline constexpr UINT8 FACTION_STANDING_MAX = 100;
inline constexpr INT32 FACTION_KILLS_MAX = 250;

struct FactionStandingEntry
{
    UINT8 ubStanding = 0; // 0..100
    INT32 iKills = 0;     // up to 250
    INT32 iChangedAt = 0; // game seconds of the last band change
    UINT8 ubKnown = 0;    // the party has met the faction
};

void InitFactionTables();
INT32 GetFactionAttitude(INT32 iFaction);
void SetFactionAttitude(INT32 iFaction, INT32 iBand);
INT32 FactionRelation(INT32 iFactionA, INT32 iFactionB);
// Kind 0: the party killed a member (iValue: the dead monster's list index);
// kinds 1 to 3 change the standing by iValue. Only with fEnable 1 and a
// faction other than 0 and 1.
void AdjustFaction(INT32 iKind, INT32 iEnable, INT32 iFaction, INT32 iValue);
void ChangeFactionStanding(INT32 iFaction, INT32 iDelta);
INT32 GetFactionStanding(INT32 iFaction);
INT32 FactionFromName(const char* zName);
INT32 GetFactionChangeTime(INT32 iFaction);
void SetFactionKnown(INT32 iFaction, UINT8 ubValue);
UINT8 IsFactionKnown(INT32 iFaction);
const char* FactionName(INT32 iFaction);
// The attitude band of a standing.
INT32 FactionBand(UINT32 uiStanding);

// Tests and the saved game read the tables through these.
const FactionStandingEntry& FactionStandingOf(INT32 iFaction);
UINT8 FactionRelationByte(INT32 iFactionA, INT32 iFactionB);

// The "FATA" chunk's contents: the relation table then the standing table,
// field by field. The reader refuses a chunk of another size, a relation
// byte other than 0 or 1, a standing above 100 or a kill count outside
// 0..250 with a debug line, and then keeps the tables it had.
void StoreFactionTables(UINT8* pImage);
bool ParseFactionTables(const UINT8* pImage, UINT32 uiSize, bool fApply);
bool SaveFactionTables(CChunkFile* pFile);
bool FactionTables(CChunkFile* pFile);
bool CheckFactionTables(CChunkFile* pFile);
void RegisterFactionChunk();
