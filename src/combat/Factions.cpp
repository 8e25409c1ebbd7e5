/*
 * Keeps one global table of which faction is hostile to which and one record per faction of its
 * standing with the party, its kills and when its band last changed. Kills and other adjustments
 * enter through AdjustFaction and end in a clamped standing, from which the attitude band is
 * worked out on demand and not stored. A crossing of bands stamps the game time, and a changed
 * standing prints a combat message. InitFactionTables must fill the tables before they mean
 * anything. Saving and loading go through a fixed-size byte image that is checked in full before
 * it replaces the live tables.
 */
#include "combat/Factions.h"

#include <cstring>
#include <strings.h>
#include <vector>

#include "combat/Combat.h"
#include "combat/CombatSupport.h"
#include "game/AttributesSkills.h"
#include "game/Chunk.h"
#include "game/LoadSaveGame.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "platform/Lists.h"
#include "platform/LittleEndian.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"

namespace
{
const char FACTION_NAMES[FACTION_COUNT][FACTION_NAME_SIZE] = {
    "UNALIGNED",
    "FACTION_PARTY",
    "FACTION_DARK_ORVANE",
    "FACTION_STELLAR_LORDS",
    "FACTION_RUDIVI",
    "FACTION_KZETH",
    "FACTION_GLAVEN",
    "FACTION_VERMKIN_COMMON",
    "FACTION_VERMKIN_MAFIA",
    "FACTION_BROTHERHOOD",
    "FACTION_ORSANI_BANK",
    "FACTION_ORSANI_HLL",
    "FACTION_ORSANI_COMMON",
    "FACTION_QUILLET",
    "FACTION_MAD_HARROW",
    "FACTION_VORRAK_COMMON",
    "FACTION_VORRAK_TEMPLAR",
    "FACTION_VORRAK_ARMY",
    "FACTION_KINGS_ASSASINS",
    "FACTION_filler3",
    "FACTION_filler4",
};

// Indexed by faction number. Through FactionBand the 25 of faction 15 starts hostile, the 50 of
// factions 7, 16 and 17 neutral and the 70 of faction 14 friendly.
constexpr UINT8 DEFAULT_STANDINGS[FACTION_COUNT] = {0,  100, 0,  100, 80, 80, 80, 50, 80, 80, 80,
                                                    80, 80,  80, 70,  25, 50, 50, 80, 0,  0};

// One line of the hostility defaults: every row from iFirst to iLast gets the same list, so {9,
// 12, ...} fills four rows of the relation table.
struct HostilePairs
{
    INT32 iFirst; // the rows iFirst..iLast
    INT32 iLast;
    std::vector<INT32> hostileTo;
};

// Hostility is one-way: row 9 lists 18, but 18 has no row of its own, so 9 is hostile to 18 while
// 18 is not hostile to 9. A mutual feud needs an entry in both rows.
const HostilePairs DEFAULT_HOSTILITY[] = {
    {2, 2, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
    {4, 4, {2, 5}},
    {5, 5, {2, 4}},
    {7, 7, {13}},
    {8, 8, {2}},
    {9, 12, {2, 15, 16, 17, 18}},
    {13, 13, {2, 7, 15}},
    {14, 14, {2}},
    {15, 17, {9, 10, 11, 12, 13}},
};

// Bands and the standings that setting a band stores.
constexpr UINT8 BAND_HOSTILE_TOP = 33;
constexpr UINT8 BAND_NEUTRAL_TOP = 66;
// Indexed by band, and each value must lie inside its own band: 25 is at most 33, 55 is at most 66
// and 75 is above 66. Otherwise a band just set would read back as another one.
constexpr UINT8 BAND_STANDINGS[3] = {25, 55, 75};
// The most a standing change can reach; 100 comes only from the defaults or a loaded game.
constexpr INT32 STANDING_CEILING = 99;

// Kill penalties.
constexpr INT32 BETRAYED_FACTIONS[] = {6, 8, 10, 11, 12};
constexpr UINT16 SPECIES_OF_HEAVY_PENALTY = 326;
constexpr INT32 PENALTY_HEAVY_SPECIES = -40;
constexpr INT32 PENALTY_NPC = -20;
constexpr INT32 PENALTY_FEW_KILLS = -2;
constexpr INT32 PENALTY_SOME_KILLS = -6;
constexpr INT32 PENALTY_MANY_KILLS = -10;
constexpr INT32 FEW_KILLS = 20;
constexpr INT32 SOME_KILLS = 40;

// Game texts of the standing messages and the factions' display names.
constexpr UINT32 TEXT_STANDING_WORSE = 581;
constexpr UINT32 TEXT_STANDING_BETTER = 582;
constexpr UINT32 TEXT_STANDING_CHANGE = 583;
constexpr UINT32 TEXT_FIRST_FACTION_NAME = 1441;
constexpr INT32 LAST_NAMED_FACTION = 18;
constexpr UINT32 PALETTE_WORSE = 0;
constexpr UINT32 PALETTE_BETTER = 5;

struct FactionState
{
    // 1 where the row's faction is hostile to the column's, else 0. The bytes lie in a row without
    // gaps, so the table is copied to and from the saved image as one block.
    UINT8 relation[FACTION_COUNT][FACTION_COUNT] = {};
    FactionStandingEntry standing[FACTION_COUNT];
};

FactionState s_factions;
// Returned by reference for a bad faction number, so it has to outlive the call.
const FactionStandingEntry s_noFaction{};

// A broken invariant; the caller bails out after it.
bool FactionOK(INT32 iFaction)
{
    if (iFaction < 0)
    {
        srAssertFail("bFaction >= 0", __FILE__, __LINE__, nullptr);
        return false;
    }
    if (iFaction >= FACTION_COUNT)
    {
        srAssertFail("bFaction < FACTION_COUNT", __FILE__, __LINE__, nullptr);
        return false;
    }
    return true;
}

const char16_t* FactionDisplayName(INT32 iFaction)
{
    // Only factions 0 to 18 have a text of their own (1441 to 1459); 19 and 20 borrow the first
    // one. The number must already be checked, since a negative one would wrap in the cast.
    const UINT32 uiText = iFaction <= LAST_NAMED_FACTION
                              ? TEXT_FIRST_FACTION_NAME + static_cast<UINT32>(iFaction)
                              : TEXT_FIRST_FACTION_NAME;
    return GameTextOrEmpty(uiText);
}

void PrintStandingChange(INT32 iFaction, bool fBetter)
{
    // The format text takes the faction's name first and the better or worse word second.
    const WideString text =
        FormatToWideString(GameTextOrEmpty(TEXT_STANDING_CHANGE), FactionDisplayName(iFaction),
                           GameTextOrEmpty(fBetter ? TEXT_STANDING_BETTER : TEXT_STANDING_WORSE));
    PrintCombatMessageIn(fBetter ? PALETTE_BETTER : PALETTE_WORSE, text);
}

bool IsBetrayedFaction(INT32 iFaction)
{
    for (INT32 iBetrayed : BETRAYED_FACTIONS)
        if (iBetrayed == iFaction)
            return true;
    return false;
}

// The standing change of a kill by the dead monster's species and the count.
INT32 KillPenalty(INT32 iMonsterListIndex, INT32 iKills)
{
    // The index comes from the kill award; one past the live list names no
    // monster.
    const INT32 iLive = gXStatus.plsMonsterList != nullptr ? PLLength(gXStatus.plsMonsterList) : 0;
    const MonsterInfoEntry* pMonster = iMonsterListIndex >= 0 && iMonsterListIndex < iLive
                                           ? MonsterInfo(static_cast<UINT32>(iMonsterListIndex))
                                           : nullptr;
    const MonsterDBRecord* pSpecies = pMonster != nullptr ? MonsterDBFromInfo(pMonster) : nullptr;
    // The species is tested before the NPC flag, so a monster that matches both costs 40 and not
    // 20. Without a species record the penalty falls through to the kill count.
    if (pSpecies != nullptr && pSpecies->usDBIndex == SPECIES_OF_HEAVY_PENALTY)
        return PENALTY_HEAVY_SPECIES;
    if (pSpecies != nullptr && (pSpecies->ubFlags & MONSTER_FLAG_IS_NPC) != 0)
        return PENALTY_NPC;
    // The count already includes this kill: the 20th costs 2, the 21st and the 40th cost 6, and
    // the 41st costs 10.
    if (iKills <= FEW_KILLS)
        return PENALTY_FEW_KILLS;
    return iKills <= SOME_KILLS ? PENALTY_SOME_KILLS : PENALTY_MANY_KILLS;
}

void ApplyKill(INT32 iFaction, INT32 iMonsterListIndex)
{
    FactionStandingEntry& entry = s_factions.standing[iFaction];
    // Stops at 250 because the loader refuses a saved game with a higher count.
    if (entry.iKills < FACTION_KILLS_MAX)
        ++entry.iKills;
    // These factions turn hostile at the first kill instead of losing points by degrees, whatever
    // monster was killed.
    if (IsBetrayedFaction(iFaction))
    {
        // Only a standing above the hostile band is touched. One of 80 drops to 25, while one of
        // 10 stays, since setting the band would raise it to 25.
        if (entry.ubStanding > BAND_HOSTILE_TOP)
            SetFactionAttitude(iFaction, FACTION_BAND_HOSTILE);
        return;
    }
    ChangeFactionStanding(iFaction, KillPenalty(iMonsterListIndex, entry.iKills));
}
} // namespace

void InitFactionTables()
{
    // Clears kills, change times and known flags too, and leaves each relation at 0 so that only
    // the listed pairs need writing.
    s_factions = FactionState{};
    for (const HostilePairs& pairs : DEFAULT_HOSTILITY)
        for (INT32 a = pairs.iFirst; a <= pairs.iLast; ++a)
            for (INT32 b : pairs.hostileTo)
                s_factions.relation[a][b] = 1;
    for (INT32 f = 0; f < FACTION_COUNT; ++f)
        s_factions.standing[f].ubStanding = DEFAULT_STANDINGS[f];
}

INT32 FactionBand(UINT32 uiStanding)
{
    // Both tops are inclusive: 33 is hostile, 34 and 66 are neutral, 67 is friendly.
    if (uiStanding <= BAND_HOSTILE_TOP)
        return FACTION_BAND_HOSTILE;
    return uiStanding <= BAND_NEUTRAL_TOP ? FACTION_BAND_NEUTRAL : FACTION_BAND_FRIENDLY;
}

INT32 GetFactionAttitude(INT32 iFaction)
{
    // A bad faction number counts as hostile after the assertion.
    if (!FactionOK(iFaction))
        return FACTION_BAND_HOSTILE;
    return FactionBand(s_factions.standing[iFaction].ubStanding);
}

void SetFactionAttitude(INT32 iFaction, INT32 iBand)
{
    if (!FactionOK(iFaction))
        return;
    FactionStandingEntry& entry = s_factions.standing[iFaction];
    // Taken before the standing is overwritten, as the old band is needed to tell whether and in
    // which direction the attitude moved.
    const INT32 iOldBand = FactionBand(entry.ubStanding);
    if (iBand >= FACTION_BAND_HOSTILE && iBand <= FACTION_BAND_FRIENDLY)
        entry.ubStanding = BAND_STANDINGS[iBand];
    // Setting the band a faction is already in still moves the standing to that band's value, such
    // as 40 to 55 for neutral, but leaves the change time alone and prints nothing.
    if (iBand == iOldBand)
        return;
    entry.iChangedAt = static_cast<INT32>(gStatus.uiGameSeconds);
    PrintStandingChange(iFaction, iBand > iOldBand);
}

void ChangeFactionStanding(INT32 iFaction, INT32 iDelta)
{
    if (!FactionOK(iFaction))
        return;
    FactionStandingEntry& entry = s_factions.standing[iFaction];
    // The sum is made in signed 32-bit numbers, so 1 - 6 gives -5 and is caught below; in a byte
    // it would wrap to 251.
    const INT32 iOld = entry.ubStanding;
    INT32 iNew = iOld + iDelta;
    // A sum of 100 or more becomes 99, so 98 + 5 ends at 99.
    if (iNew >= FACTION_STANDING_MAX)
        iNew = STANDING_CEILING;
    else if (iNew < 0)
        iNew = 0;
    entry.ubStanding = static_cast<UINT8>(iNew);
    // The time records band crossings only: 35 - 2 = 33 goes from neutral to hostile and is
    // stamped, 80 - 2 = 78 is not. The message below needs only a different standing.
    if (FactionBand(static_cast<UINT32>(iNew)) != FactionBand(static_cast<UINT32>(iOld)))
        entry.iChangedAt = static_cast<INT32>(gStatus.uiGameSeconds);
    if (iNew != iOld)
        PrintStandingChange(iFaction, iNew > iOld);
}

INT32 FactionRelation(INT32 iFactionA, INT32 iFactionB)
{
    // Unknown factions are treated as enemies.
    if (!FactionOK(iFactionA) || !FactionOK(iFactionB))
        return FACTION_RELATION_HOSTILE;
    // The party must be the second argument for its standing to count. The band can be returned as
    // a relation because hostile is 0 and friendly is 2 in both scales; neutral, 1, comes only
    // from this branch.
    if (iFactionB == FACTION_PARTY_SIDE)
        return GetFactionAttitude(iFactionA);
    // Reads the row of A, so swapping the arguments can change the answer.
    return s_factions.relation[iFactionA][iFactionB] == 1 ? FACTION_RELATION_HOSTILE
                                                          : FACTION_RELATION_FRIENDLY;
}

void AdjustFaction(INT32 iKind, INT32 iEnable, INT32 iFaction, INT32 iValue)
{
    // The enable flag is tested first, so a disabled call with a bad faction number raises no
    // assertion. Factions 0 and 1 keep their standings here.
    if (iEnable != 1 || !FactionOK(iFaction) || iFaction == FACTION_UNALIGNED ||
        iFaction == FACTION_PARTY_SIDE)
        return;
    // For a kill iValue is a monster list index, for the other kinds a signed change of standing.
    // Kinds 1, 2 and 3 act alike, and a kind outside 0 to 3 does nothing.
    if (iKind == FACTION_ADJUST_KILL)
        ApplyKill(iFaction, iValue);
    else if (iKind > FACTION_ADJUST_KILL && iKind <= FACTION_ADJUST_LAST)
        ChangeFactionStanding(iFaction, iValue);
}

INT32 GetFactionStanding(INT32 iFaction)
{
    return FactionOK(iFaction) ? s_factions.standing[iFaction].ubStanding : 0;
}

INT32 FactionFromName(const char* zName)
{
    if (zName == nullptr)
        return -1;
    // The comparison ignores case; an unknown name gives -1, which callers must test before using
    // it as an index.
    for (INT32 f = 0; f < FACTION_COUNT; ++f)
        if (strcasecmp(zName, FACTION_NAMES[f]) == 0)
            return f;
    return -1;
}

const char* FactionName(INT32 iFaction)
{
    return FactionOK(iFaction) ? FACTION_NAMES[iFaction] : "";
}

INT32 GetFactionChangeTime(INT32 iFaction)
{
    return FactionOK(iFaction) ? s_factions.standing[iFaction].iChangedAt : 0;
}

void SetFactionKnown(INT32 iFaction, UINT8 ubValue)
{
    if (FactionOK(iFaction))
        s_factions.standing[iFaction].ubKnown = ubValue;
}

UINT8 IsFactionKnown(INT32 iFaction)
{
    return FactionOK(iFaction) ? s_factions.standing[iFaction].ubKnown : 0;
}

const FactionStandingEntry& FactionStandingOf(INT32 iFaction)
{
    // The reference is to the live entry, so it shows later changes, including those of a load or
    // a new game.
    return FactionOK(iFaction) ? s_factions.standing[iFaction] : s_noFaction;
}

UINT8 FactionRelationByte(INT32 iFactionA, INT32 iFactionB)
{
    return FactionOK(iFactionA) && FactionOK(iFactionB) ? s_factions.relation[iFactionA][iFactionB]
                                                        : 0;
}

// ---- the saved game -------------------------------------------------------------

void StoreFactionTables(UINT8* pImage)
{
    // The image must hold FACTION_CHUNK_SIZE bytes. Clearing it first gives bytes 5 and 11 to 13
    // of each record, which no field fills, a fixed value of 0.
    std::memset(pImage, 0, FACTION_CHUNK_SIZE);
    std::memcpy(pImage, s_factions.relation, FACTION_RELATION_TABLE_SIZE);
    UINT8* pRecords = pImage + FACTION_RELATION_TABLE_SIZE;
    for (INT32 f = 0; f < FACTION_COUNT; ++f)
    {
        // Record 2 starts at 441 + 2 * 14 = 469. Fields are written one by one because the stored
        // layout is packed and little-endian, unlike the struct in memory.
        UINT8* pRecord = pRecords + f * FACTION_STANDING_RECORD_SIZE;
        const FactionStandingEntry& entry = s_factions.standing[f];
        pRecord[FACTION_OFFSET_STANDING] = entry.ubStanding;
        PutLE32(pRecord + FACTION_OFFSET_KILLS, static_cast<UINT32>(entry.iKills));
        PutLE32(pRecord + FACTION_OFFSET_CHANGED_AT, static_cast<UINT32>(entry.iChangedAt));
        pRecord[FACTION_OFFSET_KNOWN] = entry.ubKnown;
    }
}

bool ParseFactionTables(const UINT8* pImage, UINT32 uiSize, bool fApply)
{
    // Must come first: the loops below index the image up to this size without further checks.
    if (uiSize != FACTION_CHUNK_SIZE)
    {
        DEBUG_MSG(FormatString("FactionTables: ERROR - chunk of %u bytes, not %u", uiSize,
                               FACTION_CHUNK_SIZE));
        return false;
    }
    // Filled and checked apart from the live tables, so a refusal halfway leaves the running game
    // as it was.
    FactionState loaded;
    for (UINT32 i = 0; i < FACTION_RELATION_TABLE_SIZE; ++i)
    {
        if (pImage[i] > 1)
        {
            DEBUG_MSG(FormatString("FactionTables: ERROR - relation byte %u is %u", i, pImage[i]));
            return false;
        }
    }
    std::memcpy(loaded.relation, pImage, FACTION_RELATION_TABLE_SIZE);
    const UINT8* pRecords = pImage + FACTION_RELATION_TABLE_SIZE;
    for (INT32 f = 0; f < FACTION_COUNT; ++f)
    {
        const UINT8* pRecord = pRecords + f * FACTION_STANDING_RECORD_SIZE;
        FactionStandingEntry& entry = loaded.standing[f];
        entry.ubStanding = pRecord[FACTION_OFFSET_STANDING];
        entry.iKills = static_cast<INT32>(GetLE32(pRecord + FACTION_OFFSET_KILLS));
        entry.iChangedAt = static_cast<INT32>(GetLE32(pRecord + FACTION_OFFSET_CHANGED_AT));
        entry.ubKnown = pRecord[FACTION_OFFSET_KNOWN];
        // A stored count of 2^31 or more turns negative in the cast above, which is why the lower
        // bound is tested as well.
        if (entry.ubStanding > FACTION_STANDING_MAX || entry.iKills < 0 ||
            entry.iKills > FACTION_KILLS_MAX)
        {
            DEBUG_MSG(FormatString("FactionTables: ERROR - faction %d has standing %u, %d kills", f,
                                   entry.ubStanding, entry.iKills));
            return false;
        }
    }
    // Without fApply the image is only checked, which lets a saved game be validated before
    // anything is replaced.
    if (fApply)
    {
        s_factions = loaded;
        // The party's standing with itself is forced to 100 whatever the image held.
        s_factions.standing[FACTION_PARTY_SIDE].ubStanding = FACTION_STANDING_MAX;
    }
    return true;
}

namespace
{
bool ReadChunkImage(CChunkFile* pFile, std::vector<UINT8>& image)
{
    const UINT32 uiSize = pFile->GetChunkBytesLeft();
    // Only a chunk of the one right size is worth reading.
    if (uiSize != FACTION_CHUNK_SIZE)
    {
        DEBUG_MSG(FormatString("FactionTables: ERROR - chunk of %u bytes, not %u", uiSize,
                               FACTION_CHUNK_SIZE));
        return false;
    }
    // Reached only with the one valid size, so a damaged length cannot cause a huge allocation.
    image.resize(uiSize);
    return pFile->Read(image.data(), uiSize);
}
} // namespace

bool SaveFactionTables(CChunkFile* pFile)
{
    UINT8 image[FACTION_CHUNK_SIZE];
    StoreFactionTables(image);
    // Two writes in the order the parser expects, 441 and then 294 bytes; a failed first write
    // skips the second.
    return pFile->Write(image, FACTION_RELATION_TABLE_SIZE) &&
           pFile->Write(image + FACTION_RELATION_TABLE_SIZE, FACTION_STANDING_TABLE_SIZE);
}

bool FactionTables(CChunkFile* pFile)
{
    DEBUG_MSG("Loading Faction Tables");
    std::vector<UINT8> image;
    return ReadChunkImage(pFile, image) &&
           ParseFactionTables(image.data(), static_cast<UINT32>(image.size()), true);
}

bool CheckFactionTables(CChunkFile* pFile)
{
    std::vector<UINT8> image;
    // Takes the same path as loading but with fApply false, so both refuse the same chunks.
    return ReadChunkImage(pFile, image) &&
           ParseFactionTables(image.data(), static_cast<UINT32>(image.size()), false);
}

void RegisterFactionChunk()
{
    SaveChunkOwner owner;
    owner.uiChunkID = MakeChunkID("FATA");
    owner.pfnWrite = SaveFactionTables;
    owner.pfnRead = FactionTables;
    owner.pfnCheck = CheckFactionTables;
    RegisterSaveChunkOwner(SaveChunkPlace::Game, owner);
}
