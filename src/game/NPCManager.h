#pragma once
// The NPC database record: one entry of NPC.DBS, held in gpNPCDB, and the
// merchant stock entries that follow a merchant's record in the file.

#include <cstddef>
#include <string>

#include "game/UtilityFunctions.h"
#include "platform/Lists.h"
#include "platform/Types.h"
#include "services/Vector3.h"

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

// ---- the NPC table ----------------------------------------------------------
struct PCRecord;
struct ModifierRecord;
struct MonsterInfoEntry;
struct RPCRecord;
struct PCItem;
struct NPCScript; // a loaded conversation script of the conversation code
class CChunkFile;
class Monster;

inline constexpr UINT32 NPC_ITEM_SLOTS = 40;
inline constexpr UINT32 NPC_STOLEN_SLOTS = 5;
inline constexpr UINT32 NPC_GIVEN_SLOTS = 14;
inline constexpr UINT32 NPC_REGION_ROWS = 20;
inline constexpr UINT32 NPC_PENDING_POSITION_SIZE = 40;
inline constexpr UINT32 NPC_STOCK_ENTRY_SIZE = 20;
inline constexpr UINT16 NPC_DEAD_UNSET = 0xFFFF; // older saves hold -1

#pragma pack(push, 1)
// The stored image of an NPC node (the NPCT chunk keeps it whole). Its four
// pointer fields are placeholders: 0 or 1 (null or not).
struct NPCNodeRecord
{
    UINT32 pScriptSlot;                               // 0
    UINT16 usDead;                                    // 4
    UINT32 pNPCDataSlot;                              // 6
    UINT32 plsStockSlot;                              // 10
    UINT8 ubReserved14[8];                            // 14
    UINT32 uiMonsterID;                               // 22
    UINT8 fBound;                                     // 26
    UINT8 ubAttitude;                                 // 27
    UINT8 fJustLeft;                                  // 28
    UINT8 fNew;                                       // 29
    INT32 iLeftTimer;                                 // 30
    UINT8 fPersuadedOnce;                             // 34: a spell spoke to it
    UINT8 fPersuadedTwice;                            // 35
    UINT8 ubRegion;                                   // 36
    UINT8 fHasMonster;                                // 37
    UINT8 fInParty;                                   // 38
    UINT32 pPCDataSlot;                               // 39
    UINT8 ubPartySlot;                                // 43
    UINT8 ubTableIndex;                               // 44
    UINT8 fApproached;                                // 45
    UINT8 ubNPCDBaseID;                               // 46
    UINT8 ubLevel;                                    // 47
    INT16 sItems[NPC_ITEM_SLOTS];                     // 48
    INT32 iGold;                                      // 128
    INT8 ubStealAttempts;                             // 132
    UINT8 ubReserved133[4];                           // 133
    INT32 iStolenItems[NPC_STOLEN_SLOTS];             // 137
    char zPendingPosition[NPC_PENDING_POSITION_SIZE]; // 157
    UINT8 fPendingPlacement;                          // 197
    UINT8 ubPendingLevel;                             // 198
    UINT8 fRemoved;                                   // 199
    UINT8 fCharmed;                                   // 200
    UINT8 fIntimidated;                               // 201
    UINT16 usPriceLeft;                               // 202
    UINT32 uiCharmTime;                               // 204
    UINT32 uiIntimidateTime;                          // 208
    UINT8 ubRegionDone[NPC_REGION_ROWS];              // 212
    UINT8 fUnhappy;                                   // 232
    UINT8 fMoveOn;                                    // 233
    UINT8 fMovedOn;                                   // 234
    UINT32 uiRegionTime;                              // 235
    UINT8 ubReserved239[3];                           // 239
    INT16 sGiven[NPC_GIVEN_SLOTS];                    // 242
    Dice DropDice;                                    // 270
    UINT8 fLeavePending;                              // 274
    UINT8 ubLeaveLevel;                               // 275
    UINT8 fMoveOnQuiet;                               // 276
    UINT8 ubDropChance[NPC_ITEM_SLOTS];               // 277
};

// One entry of a merchant's stock (the trade code reads its fields).
struct NPCStockEntry
{
    UINT8 ubData[NPC_STOCK_ENTRY_SIZE];
};
#pragma pack(pop)

static_assert(sizeof(NPCNodeRecord) == 317);
static_assert(offsetof(NPCNodeRecord, uiMonsterID) == 22);
static_assert(offsetof(NPCNodeRecord, iLeftTimer) == 30);
static_assert(offsetof(NPCNodeRecord, pPCDataSlot) == 39);
static_assert(offsetof(NPCNodeRecord, ubNPCDBaseID) == 46);
static_assert(offsetof(NPCNodeRecord, sItems) == 48);
static_assert(offsetof(NPCNodeRecord, iGold) == 128);
static_assert(offsetof(NPCNodeRecord, iStolenItems) == 137);
static_assert(offsetof(NPCNodeRecord, zPendingPosition) == 157);
static_assert(offsetof(NPCNodeRecord, fRemoved) == 199);
static_assert(offsetof(NPCNodeRecord, usPriceLeft) == 202);
static_assert(offsetof(NPCNodeRecord, ubRegionDone) == 212);
static_assert(offsetof(NPCNodeRecord, uiRegionTime) == 235);
static_assert(offsetof(NPCNodeRecord, sGiven) == 242);
static_assert(offsetof(NPCNodeRecord, DropDice) == 270);
static_assert(offsetof(NPCNodeRecord, fMoveOnQuiet) == 276);
static_assert(offsetof(NPCNodeRecord, ubDropChance) == 277);
static_assert(sizeof(NPCStockEntry) == 20);

inline constexpr UINT32 NPC_NODE_RECORD_SIZE = sizeof(NPCNodeRecord);
// Character records of nodes saved before version 3 are this long.
inline constexpr UINT32 NPC_OLD_PC_RECORD_SIZE = 6236;
inline constexpr UINT8 NPC_TABLE_VERSION = 3;

// A node in play: the stored image and the links its placeholders stand for.
struct NPCNode : NPCNodeRecord
{
    NPCScript* pScript = nullptr;
    NPCDBEntry* pNPCData = nullptr; // null only for a refused node of a saved game
    PList* plsStock = nullptr;      // of NPCStockEntry (std::malloc), owned by the node
    PCRecord* pPCData = nullptr;    // recruitable NPCs
};

// Well-known NPCs of the story.
inline constexpr UINT32 NPC_MYLES = 7;
inline constexpr UINT32 NPC_PAIR_A = 16;
inline constexpr UINT32 NPC_PAIR_B = 17;
inline constexpr UINT32 NPC_VI = 24;
inline constexpr UINT32 NPC_KX42 = 32;

// ---- the table
void CreateNPCTable();
// The NPC's name for log lines.
std::string NPCLogName(const NPCNode* pNode);
void ResetNPCTable();
void DestroyNPCTable();
// Positions in the table (removed nodes included) and the node at one.
INT32 NPCTableCount();
NPCNode* NPCTableEntry(INT32 iPosition);
NPCNode* CreateNPCNode(INT32 iNPCId);
void AttachNPCToMonster(INT32 iNPCId, bool fMonster, UINT32 uiMonsterID);
void DetachNPC(INT32 iPosition);
// The NPCT chunk's body.
bool SaveNPCTable(CChunkFile* pFile);
// Loads what is valid (refusing the rest with a line); false only when the
// chunk could not be read.
bool LoadNPCTable(CChunkFile* pFile);
// A chunk of a version this game reads (checked before a load changes anything).
bool CheckNPCTable(CChunkFile* pFile);
// The same from bytes in memory; false when some of it was refused.
bool LoadNPCTableFromBytes(const UINT8* pData, UINT32 uiSize);
// A merchant's stock list freed with its entries.
void FreeNPCStockList(PList* pList);

// ---- lookups
NPCNode* NPCNodeByIndex(INT32 iPosition);
NPCNode* NPCNodeFromID(INT32 iNPCId);
UINT8 NPCDeadFromID(INT32 iNPCId);
// The status word of the NPC's node (its low byte is NPCDeadFromID's), 0
// without a node.
UINT16 NPCSlotFromID(INT32 iNPCId);
MonsterInfoEntry* NPCMonsterInfo(const NPCNode* pNode);
Monster* NPCNodeMonster3D(const NPCNode* pNode);
NPCNode* NPCNodeFromMonster(UINT32 uiMonsterListIndex);
NPCNode* NPCNodeFromMonsterInfo(const MonsterInfoEntry* pMonster, bool fEvenRemoved);
NPCNode* NPCNodeByScriptName(const char* zName);
const char* NPCScriptName(const NPCNode* pNode);
RPCRecord* NPCNodeRPC(const NPCNode* pNode);
PCRecord* NPCNodePC(const NPCNode* pNode);
// The database id of the node at a table position, -1 without one.
INT32 NPCDatabaseId(INT32 iPosition);
// The NPC of a table position has died.
void FlagNPCDead(INT32 iPosition);
// The party slot of a recruited NPC (by database id), -1 when not in the party.
INT32 PartySlotOfNPC(UINT32 uiNPC);

// ---- attitude
INT32 NPCAttitude(const NPCNode* pNode);
// 0 for attitude 66 and above, 1 for 33..65, 2 for 32 and below.
INT32 NPCAttitudeBand(const NPCNode* pNode);
void SetNPCAttitudeBand(NPCNode* pNode, INT32 iBand);
enum NPCReaction
{
    NPC_REACT_CHARM = 0,
    NPC_REACT_INTIMIDATE = 1,
    NPC_REACT_GOLD_GIFT = 2,
    NPC_REACT_ITEM_GIFT = 3,
    NPC_REACT_CHANGE = 4,
};
void NPCReact(NPCNode* pNode, INT32 iKind, INT32 iSlot, INT32 iValue);
void SetNPCHostile(NPCNode* pNode, bool fHostile);
bool NPCCanBeBought(const NPCNode* pNode);
bool NPCAcceptsGift(const NPCNode* pNode, const PCItem* pItem);
void BindTriggerNPCs();
void ResetNPCNodes();

// ---- party membership
// The species of an NPC's monsters: the first flagged NPC with its index;
// false when the database has none.
bool NPCSpecies(UINT32 uiNPC, UINT32* puiSpecies);
bool BuildRPCRecord(const NPCNode* pNode, PCRecord* pRec);
bool RecruitNPC(NPCNode* pNode);
bool NPCWillJoin(const NPCNode* pNode);
bool NPCPresentInParty(UINT32 uiNPC);
INT32 RecruitedNPCCount();
// The NPC database faction of the recruited NPC in a party slot; 0 (none)
// when the slot holds no recruited NPC.
INT32 RecruitedNPCFaction(INT32 iSlot);
bool FindSpotNearParty(INT32 iSlot, bool fFlag, Vector3* pOut);
bool FindSpotNearParty(INT32 iSlot);
void DismissNPC(INT32 iSlot);
bool NPCLeavesParty(INT32 iSlot, bool fFlag, bool fNoSpawn, bool fPacified);
void ReturnUnwantedItems(NPCNode* pNode, PCRecord* pRec);
bool NPCWantsItem(const NPCNode* pNode, const PCItem* pItem);
// The node timers advance by t (ten per game turn).
void UpdateNPCTimers(UINT32 t);
void StartRegionCheck();
void UpdateNPCRegionReactions();
void NPCRegionGrumbles();
// A recruited NPC in a region it dislikes: -20 on each attribute and skill
// modifier of the record.
void ApplyNPCRegionPenalty(const PCRecord* pPC, ModifierRecord* pMods);
bool NPCDislikesRegion(const NPCNode* pNode, INT32 iRegion);
bool WarnBeforeLevelChange(INT32 iNewLevel);
void NPCsLeaveOnLevelChange(INT32 iNewLevel);

// ---- placement, moves and goods
void WithdrawNPC(INT32 iNPCId);
void PlaceNPC(INT32 iNPCId, INT32 iLevel, const char* zPosition);
void SpawnNPC(NPCNode* pNode, const char* zPosition);
void SpawnPendingNPCs();
void LeavePendingNPCs();
void NPCLeavesLevel(NPCNode* pNode, INT32 iLevel);
void RemoveNPCByID(INT32 iNPCId);
void MoveNPCOnQuietly(INT32 iNPCId);
void NPCMovesOn(NPCNode* pNode, bool fNow);
// The NPCs' pending moves run (game-time updates, level unload).
void UpdateNPCMoves();
void UpdateNPCStoryTimers();
void StoryMonsterCycleEnd(Monster* pObject);
void FillNPCGoods(NPCNode* pNode);
bool TakeNPCGood(NPCNode* pNode, INT32 iItem, PCItem* pOut);
void RemoveNPCGoods(NPCNode* pNode, INT32 iItem);
INT32 StealChance(PCRecord* pThief, const NPCNode* pNode, INT32 iItem, INT32 iCount);
enum StealResult
{
    STEAL_GOODS = 0,
    STEAL_GOLD = 1,
    STEAL_FAILED = 2,
    STEAL_CAUGHT = 3,
    STEAL_NOTHING = 4,
};
INT32 StealFromNPC(PCRecord* pThief, NPCNode* pNode, PCItem* pOut, INT32* piGoldOut);
// 0 stolen, 1 failed unnoticed, 2 caught.
INT32 StealNPCItem(PCRecord* pThief, NPCNode* pNode, INT32 iItem, INT32 iCount);
void NoteStolenItem(NPCNode* pNode, INT32 iItem);
bool WasItemStolen(const NPCNode* pNode, INT32 iItem);
void NoteNPCGivenItem(NPCNode* pNode, INT32 iItem);
bool NPCWasGivenItem(const NPCNode* pNode, INT32 iItem);
