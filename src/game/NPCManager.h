#pragma once
// The NPC database record: one entry of NPC.DBS, held in gpNPCDB, and the
// merchant stock entries that follow a merchant's record in the file.

#include <cstddef>

#include "platform/Lists.h"
#include "platform/Types.h"

#pragma pack(push, 1)
struct NPCDBRecord
{
    UINT16 usRecordVersion;    // 0: merchant entries may follow when above 1
    UINT16 usPrice;            // 2
    WCHAR16 zName[40];         // 4
    UINT8 fTransient;          // 84
    UINT8 fMerchant;           // 85
    UINT8 fTriggerTalk;        // 86
    UINT8 fRecruitable;        // 87
    INT32 iNPCID;              // 88
    UINT8 ubAttitude;          // 92
    INT8 bIntimidate;          // 93
    INT8 bCharm;               // 94
    UINT8 ubFaction;           // 95
    UINT8 ubFlags;             // 96
    UINT8 ubReserved97[3];     // 97
    INT32 iItemTable;          // 100: 1-based, 0 none
    UINT32 uiRegionMask;       // 104
    UINT8 ubReserved108[2];    // 108
    UINT8 ubRivalFaction;      // 110
    UINT8 ubMinPartyLevel;     // 111
    UINT8 ubNextLevel;         // 112
    UINT8 ubReserved113[3];    // 113
    char zNextPosition[41];    // 116
    UINT8 fNoMerchantData;     // 157
    char zScriptName[38];      // 158
    WCHAR16 zFirstName[10];    // 196
    WCHAR16 zFullName[40];     // 216
    INT32 iProfession;         // 296
    INT32 iRace;               // 300
    INT32 iPortrait;           // 304
    INT32 iLevel;              // 308
    INT32 iAttributes[7];      // 312
    INT32 iSkills[41];         // 340
    UINT8 ubSpells[114];       // 504
    INT16 sEquippedUsed[12];   // 618
    INT16 sEquipped[12];       // 642
    INT16 sCarriedUsed[8];     // 666
    INT16 sCarried[8];         // 682
    INT8 bGender;              // 698
    INT16 sWantedItems[3];     // 699
    UINT8 ubReserved705[9];    // 705
    UINT32 plsStock;           // 714: placeholder, 1 while a stock list exists
    UINT8 MerchantData[28];    // 718
    UINT8 fTalkWithoutMonster; // 746
    INT32 iGold;               // 747
    UINT8 ubCombatFlags[2];    // 751
    UINT8 ubReserved753[24];   // 753
};

// One merchant stock entry (file and memory).
struct MerchantStockEntry
{
    INT32 iItem;
    UINT8 ubCount;
    UINT8 fAlwaysInStock;
};
#pragma pack(pop)

static_assert(sizeof(NPCDBRecord) == 777);
static_assert(offsetof(NPCDBRecord, zName) == 4);
static_assert(offsetof(NPCDBRecord, iNPCID) == 88);
static_assert(offsetof(NPCDBRecord, zNextPosition) == 116);
static_assert(offsetof(NPCDBRecord, fNoMerchantData) == 157);
static_assert(offsetof(NPCDBRecord, zScriptName) == 158);
static_assert(offsetof(NPCDBRecord, zFullName) == 216);
static_assert(offsetof(NPCDBRecord, iSkills) == 340);
static_assert(offsetof(NPCDBRecord, ubSpells) == 504);
static_assert(offsetof(NPCDBRecord, sCarried) == 682);
static_assert(offsetof(NPCDBRecord, bGender) == 698);
static_assert(offsetof(NPCDBRecord, plsStock) == 714);
static_assert(offsetof(NPCDBRecord, iGold) == 747);
static_assert(sizeof(MerchantStockEntry) == 6);

inline constexpr UINT32 NPC_DB_RECORD_SIZE = sizeof(NPCDBRecord);

// An NPC database entry in memory: the stored record and, beside it, the
// live stock list its placeholder stands for (null when it has none).
struct NPCDBEntry : NPCDBRecord
{
    PList* plsStockList = nullptr;
};

// ---- the NPC table and party membership of NPCs
// Frees the NPC table of the running game.
void FreeNPCTable();
// The database id of an NPC table entry, -1 without one.
INT32 NPCDatabaseId(INT32 iNPCIndex);
// Marks the NPC of a table entry dead.
void FlagNPCDead(INT32 iNPCIndex);
// The party slot of a recruited NPC (by database id), -1 when not in the party.
INT32 PartySlotOfNPC(UINT32 uiNPC);

struct PCRecord;
struct ModifierRecord;

// A recruited NPC in a region it dislikes: -20 on each attribute and skill
// modifier of the record.
void ApplyNPCRegionPenalty(const PCRecord* pPC, ModifierRecord* pMods);
// ---- per-turn and rest work of the NPC rules
// The NPC timers advance by the given steps (ten per game turn).
void AdvanceNPCTimers(UINT32 uiSteps);
// The recruited NPCs react to the region they are in.
void RecruitedNPCRegionReactions();
// The NPCs' pending moves run (after a rest, when a level is left).
void UpdateNPCMoves();
// ---- the NPC table's side of NPC monsters (their bodies report not built
// until the NPC table lands)
struct NPCNode;
struct MonsterInfoEntry;
void AttachNPCToMonster(INT32 iNPCId, bool fMonster, UINT32 uiMonsterID);
void DetachNPC(INT32 iPosition);
NPCNode* NPCNodeFromMonsterInfo(const MonsterInfoEntry* pMonster, bool fEvenRemoved);
// 0 for attitude 66 and above, 1 for 33..65, 2 for 32 and below.
INT32 NPCAttitudeBand(const NPCNode* pNode);
