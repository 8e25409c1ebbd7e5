#pragma once
// World items: the ITEM_STRUCT records of the items lying in the level, kept
// in gXStatus.plsItemList; their 3D models while the camera is near, piles
// and containers, falling and settling, taking and dropping, the drop tables
// of ItemTables.DBS and what a dead monster leaves behind. Also the "ITEM"
// chunk payload of a level's saved status: the piles written one record
// after the other.

#include <cstddef>

#include "game/CharacterRecord.h"
#include "game/UtilityFunctions.h"
#include "platform/Lists.h"
#include "platform/Types.h"

class CChunkFile;
struct ItemRep; // the 3D item model of the animated world objects
struct MonsterInfoEntry;

inline constexpr UINT32 DROP_TABLE_ENTRY_COUNT = 40;

#pragma pack(push, 1)
struct DropItemTable
{
    UINT8 ubData[256];
};

struct DropTableEntry
{
    UINT16 fPresent;
    UINT16 usItem;
    UINT8 ubChance;
};

struct NamedDropItemTable
{
    char zName[256];                              // 0
    UINT8 ubCategory;                             // 256
    UINT8 ubReserved257[3];                       // 257
    DropTableEntry Entry[DROP_TABLE_ENTRY_COUNT]; // 260
    UINT8 fValueBands;                            // 460: draw by the party's loot bands
    Dice Count;                                   // 461
    UINT8 ubReserved465[32];                      // 465
};

// The stored image of a world item (173 bytes). The two pointer slots hold
// only 0 or 1 (null or not); the live pointers sit beside the image in
// ITEM_STRUCT.
struct ItemStructRecord
{
    INT32 iItemID;           // 0
    UINT32 p3DSlot;          // 4
    UINT8 fActive;           // 8: the model is loaded and in the world
    PCItem Item;             // 9
    float vPosition[3];      // 21: x, y (height), z
    UINT8 ubReserved33[4];   // 33
    UINT32 uiModelFlags;     // 37
    UINT32 uiItemFlags;      // 41
    INT32 iSaved;            // 45: 1 once written
    UINT32 NextSlot;         // 49: another record of the pile follows
    float flFallSpeed;       // 53
    INT32 iPropIndex;        // 57: -1 none, -2 or below: settle next update
    UINT8 ubReserved61[112]; // 61
};
#pragma pack(pop)

static_assert(sizeof(DropItemTable) == 256);
static_assert(sizeof(DropTableEntry) == 5);
static_assert(sizeof(NamedDropItemTable) == 497);
static_assert(offsetof(NamedDropItemTable, Entry) == 260);
static_assert(offsetof(NamedDropItemTable, fValueBands) == 460);
static_assert(offsetof(NamedDropItemTable, Count) == 461);

static_assert(sizeof(ItemStructRecord) == 173);
static_assert(offsetof(ItemStructRecord, p3DSlot) == 4);
static_assert(offsetof(ItemStructRecord, fActive) == 8);
static_assert(offsetof(ItemStructRecord, Item) == 9);
static_assert(offsetof(ItemStructRecord, vPosition) == 21);
static_assert(offsetof(ItemStructRecord, uiModelFlags) == 37);
static_assert(offsetof(ItemStructRecord, uiItemFlags) == 41);
static_assert(offsetof(ItemStructRecord, iSaved) == 45);
static_assert(offsetof(ItemStructRecord, NextSlot) == 49);
static_assert(offsetof(ItemStructRecord, flFallSpeed) == 53);
static_assert(offsetof(ItemStructRecord, iPropIndex) == 57);
static_assert(offsetof(ItemStructRecord, ubReserved61) == 61);

inline constexpr UINT32 DROP_TABLE_SIZE = sizeof(DropItemTable);
inline constexpr UINT32 NAMED_DROP_TABLE_SIZE = sizeof(NamedDropItemTable);

struct PCItem;

// ---- world items
// Drops an item into the world in front of the party; false when it could
// not be placed.
bool DropItemInFrontOfParty(const PCItem* pItem);
inline constexpr UINT32 ITEM_STRUCT_SIZE = sizeof(ItemStructRecord);

// A world item: the image and its live links.
struct ITEM_STRUCT : ItemStructRecord
{
    ItemRep* p3D = nullptr;       // the model while active
    ITEM_STRUCT* pNext = nullptr; // next record of the pile
};

// The position is unaligned in the image: read and write it through these.
void GetItemPosition(const ITEM_STRUCT* pItemInfo, float* pPosition);
void SetItemPosition(ITEM_STRUCT* pItemInfo, const float* pPosition);
float ItemHeight(const ITEM_STRUCT* pItemInfo);
void SetItemHeight(ITEM_STRUCT* pItemInfo, float flHeight);

// Model flags (offset 37).
inline constexpr UINT32 ITEM_MODEL_SPINS = 0x02;
inline constexpr UINT32 ITEM_MODEL_NO_TAKE = 0x04;
inline constexpr UINT32 ITEM_MODEL_INITIAL_STATUS = 0x08;
inline constexpr UINT32 ITEM_MODEL_HIGHLIGHTED = 0x10;
inline constexpr UINT32 ITEM_MODEL_HIGHLIGHT_COLOUR = 0x80;
// Model flags of items dropped or left by monsters.
inline constexpr UINT32 ITEM_MODEL_DROPPED = 0x03;

// Item flags (offset 41).
inline constexpr UINT32 WORLD_ITEM_INVISIBLE = 0x01;
inline constexpr UINT32 WORLD_ITEM_FALLING = 0x02;
inline constexpr UINT32 WORLD_ITEM_FOUND = 0x04;

inline constexpr float ITEM_ACTIVATE_DISTANCE = 20000.0f;
inline constexpr float ITEM_DEACTIVATE_DISTANCE = 25000.0f;
inline constexpr float ITEM_NEAR_PARTY_DISTANCE = 2500.0f;
inline constexpr INT32 DEFAULT_CONTAINER_ITEM = 572;
inline constexpr INT32 ITEM_PROP_NONE = -1;
inline constexpr INT32 ITEM_PROP_SETTLE = -2;

inline constexpr const char* ITEM_MODEL_DIRECTORY = "Data\\Items3D";
inline constexpr const char* ITEM_FALLBACK_MODEL = "questionmark";
inline constexpr const char* CANT_DROP_SOUND = "Data\\Sound\\Misc\\CantDrop.WAV";

// Loot value bands of drop tables with the band switch.
struct LootBand
{
    UINT32 uiMinimumLevel;
    INT32 iMinimumValue;
    INT32 iMaximumValue; // exclusive
};
inline constexpr UINT32 LOOT_BAND_COUNT = 7;
extern const LootBand gLootBands[LOOT_BAND_COUNT];

// ---- the list --------------------------------------------------------------
bool InitItemLists();
bool ReleaseItemLists();
ITEM_STRUCT* CreateExistingItem(PCItem* pItem, const float* pPosition, UINT32 uiModelFlags,
                                bool fAppend);
ITEM_STRUCT* CreateNewWorldItem(INT32 iItemNo, const float* pPosition, UINT32 uiModelFlags,
                                bool fAppend);
void FreeItemPile(ITEM_STRUCT* pHead);
// Takes the head at a list index out of the world and frees its pile.
bool RemoveItem(UINT32 uiIndex);
ITEM_STRUCT* ItemInfo(UINT32 uiItemListIndex);
UINT32 ItemIndex(INT32 iItemID);
// The record of an item id, null when the list has none (no assertion).
ITEM_STRUCT* FindWorldItem(INT32 iItemID);
ITEM_STRUCT* NextItemInfo(bool fRestart);
void ReinitWorldItems();

// ---- models --------------------------------------------------------------
void ActivateItem(ITEM_STRUCT* pItemInfo);
void DeactivateItem(ITEM_STRUCT* pItemInfo);
void UpdateWorldItemActivation();
// The placement editor's switch: invisible items stay unshown while it is
// on (its initial state).
void SetHideInvisibleItems(bool fHide);
bool HideInvisibleItems();
void SetItemHighlight(INT32 iItemID, bool fOn);
INT32 NearestPickableItem(float flMaximumDistance);
bool ItemVisibleNearParty();
bool ItemModelInView(ItemRep* pRep, const float* pPoint, float flMaximumDistance);

// ---- flags ---------------------------------------------------------------
bool ItemHasFlag(const ITEM_STRUCT* pItemInfo, UINT32 uiMask);
void SetItemFlags(ITEM_STRUCT* pItemInfo, UINT32 uiMask, bool fOn);
void SetItemModelFlags(ITEM_STRUCT* pItemInfo, UINT32 uiMask, bool fOn);
void SetItemFalling(ITEM_STRUCT* pItemInfo, bool fOn);
bool ItemIsContainer(const ITEM_STRUCT* pItemInfo);
PCItem* CopyWorldItemPCItem(const ITEM_STRUCT* pItemInfo);
INT32 FindItemByName(const char* zName);

// ---- floor ---------------------------------------------------------------
bool SettleItemOnFloor(ITEM_STRUCT* pItemInfo);
// The floor under the item moved: the next item update finds it again.
void ItemNeedsFloor(ITEM_STRUCT* pItemInfo);
bool FallStep(ITEM_STRUCT* pItemInfo);

// ---- piles ---------------------------------------------------------------
UINT32 ItemInfoGetNumInGroup(const ITEM_STRUCT* pItemInfo);
ITEM_STRUCT* ItemInfoAddToGroup(ITEM_STRUCT* pHead, ITEM_STRUCT* pItemInfo);
ITEM_STRUCT* ItemInfoRemoveFromGroup(ITEM_STRUCT* pHead, ITEM_STRUCT* pItemInfo);
ITEM_STRUCT* ItemInfoGroupGetNext(const ITEM_STRUCT* pItemInfo);
INT32 ItemInfoMakeGroupList(ITEM_STRUCT* pHead, PList* pList);
// Called by the chest dialog once it has put its remaining items back into
// the container's pile.
void ChestClosed(ITEM_STRUCT* pContainer);

// ---- taking and dropping ---------------------------------------------------
bool PickUpWorldItem(INT32 iItemID);
// Drops the cursor's item where the mouse points.
bool DropItemInFront();
// The same for any instance, which is moved into the new world item.
bool DropPCItemInFront(PCItem* pPCItem);

// ---- drop tables -----------------------------------------------------------
INT32 FindDropTableByName(const char* zName);
UINT32 RollDropTable(PList* pOutput, INT32 iTable, UINT32 uiWanted);
// What a dead monster leaves; -1 for the container: item 572.
void DropMonsterItems(MonsterInfoEntry* pMonster, INT32 iContainerItemNo = -1);

// ---- the "ITEM" chunk payload ---------------------------------------------
// One pile: records up to the one whose next word is 0. Null on failure (the
// records read so far are freed).
ITEM_STRUCT* LoadItem(CChunkFile& file, bool fAddToList, bool fMasterRead);
// The u32 pile count and the piles, each appended to the list. False when
// a pile could not be read; the piles before it stay.
bool LoadItemPiles(CChunkFile& file, bool fMasterRead);
bool SaveItemPiles(CChunkFile& file, bool fMasterStatus);
// The stored image of a record, field by field.
void ItemStructToBytes(const ItemStructRecord& record, UINT8* pBytes);
void ItemStructFromBytes(const UINT8* pBytes, ItemStructRecord* pRecord);
