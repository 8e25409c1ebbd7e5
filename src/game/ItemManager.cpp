/*
 * Keeps the items that lie in the world. gXStatus.plsItemList holds the head of each pile, and the
 * other items of a pile hang from the head through pNext, a container being the head of its
 * contents. Items come from CreateExistingItem or LoadItem, are put on a floor, and get a 3D model
 * from UpdateWorldItemActivation while the camera is near. While a model exists its position and
 * flags count, so DeactivateItem and SaveItemPiles copy them back into the record. InitItemLists
 * has to run before the list is used, and RemoveItem and ReleaseItemLists free whole piles.
 */
#include "game/ItemManager.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "game/AttributesSkills.h"
#include "game/Chunk.h"
#include "game/Gameloop.h"
#include "game/GameplayCode.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/MonsterManager.h"
#include "game/NPCManager.h"
#include "game/PCItem.h"
#include "game/Search.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/FileManager.h"
#include "platform/Format.h"
#include "platform/LittleEndian.h"
#include "platform/Sound.h"
#include "services/InterfaceServices.h"
#include "services/LevelServices.h"
#include "services/MainScreenServices.h"
#include "services/ObjectServices.h"
#include "services/RenderServices.h"
#include "services/ServiceRegistry.h"
#include "services/WorldServices.h"
#include "sr/srAssert.h"

// Each row gives a minimum party level, a minimum value and a maximum value, the maximum being
// excluded. Levels have no upper bound, so the rows add up: a party of level 12 is served by the
// rows for 1, 6 and 11, which together cover values 0 to 2999.
const LootBand gLootBands[LOOT_BAND_COUNT] = {
    {1, 0, 500},      {6, 50, 1000},    {11, 100, 3000},     {16, 300, 5000},
    {21, 600, 10000}, {26, 800, 20000}, {31, 1000, 1000000},
};

namespace
{
// The floor is sought from this far above an item...
constexpr float FLOOR_SEARCH_LIFT = 500.0f;
// ...and this far further down.
constexpr float FLOOR_SEARCH_RANGE = 250.0f;
// Used in two ways by FallStep: a height this close to the floor counts as resting on it, and a
// fall speed up to this adds no lift to the floor search.
constexpr float FALL_REST_EPSILON = 0.01f;
// Speed gained per unit of frame time, 93.75.
constexpr float FALL_ACCELERATION = 187.5f * 0.5f;

// Length of the ray DropPCItemInFront sends from the camera through the mouse pointer.
constexpr float DROP_DISTANCE = 2500.0f;
// How far the drop point is pulled back towards the camera from the end of the ray.
constexpr float DROP_BACK_OFF = 125.0f;
// Height above the floor at which the free spot is sought; CreateExistingItem then settles the
// item onto the floor.
constexpr float DROP_LIFT = 125.0f;
constexpr float DROP_FREE_RADIUS = 250.0f;
// The full width of the screen covers 76.5 degrees, so the pointer at a side edge turns the ray
// 38.25 degrees from straight ahead.
constexpr float DROP_YAW_SPAN_DEGREES = 0.9f * 85.0f;
constexpr float DROP_PITCH_SPAN_DEGREES = 0.9f * 71.0f;
// Added to the pitch, so a pointer at the centre of the screen already aims 5 degrees down.
constexpr float DROP_PITCH_DOWN_DEGREES = 5.0f;
constexpr float DEGREES_TO_RADIANS = 3.14159265f / 180.0f;
constexpr UINT32 FULL_TURN_DEGREES = 360;
constexpr UINT32 ITEM_PATH_CAPACITY = 128;

// A floor search with one frame's time.
constexpr UINT32 FRAME_TIME_EVENT = 2;

// The pile guard: a chain of records in memory is never followed further
// than the whole world could hold.
constexpr UINT32 MAX_PILE_LENGTH = 100000;

// Holds back the activation of items flagged WORLD_ITEM_INVISIBLE. It is read when a model would
// be created, so setting it does not take away a model that already exists.
bool gfHideInvisible = true;
// Index into the item list, not an item ID, of the item ItemVisibleNearParty last found. Removing
// an item shifts the indices, so RemoveItem resets it.
INT32 giLastVisibleItem = BAD_INDEX;
// Position of the walk made by NextItemInfo. There is a single one, so two such walks cannot be
// interleaved.
INT32 giNextItemInfo = 0;

float Distance(const float* pA, const float* pB)
{
    const float dx = pA[0] - pB[0];
    const float dy = pA[1] - pB[1];
    const float dz = pA[2] - pB[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Changes the link and its stored form together. NextSlot is what ItemStructToBytes writes and
// what tells LoadItem that another record follows, so setting pNext alone would save a pile with
// the wrong length.
void SetNextInPile(ITEM_STRUCT* pItemInfo, ITEM_STRUCT* pNext)
{
    pItemInfo->pNext = pNext;
    pItemInfo->NextSlot = pNext != nullptr ? 1 : 0;
}

// Keeps p3DSlot, the 0 or 1 that is written to the file, in step with the model pointer.
void SetModel(ITEM_STRUCT* pItemInfo, ItemRep* pRep)
{
    pItemInfo->p3D = pRep;
    pItemInfo->p3DSlot = pRep != nullptr ? 1 : 0;
}

// Walks a pile; a chain longer than any world could hold is cut with a line.
template <typename Visit> void ForEachInPile(ITEM_STRUCT* pHead, Visit visit)
{
    UINT32 uiSteps = 0;
    for (ITEM_STRUCT* p = pHead; p != nullptr;)
    {
        // The link is read before the visit, because the visitor may delete the item, as
        // FreeItemPile does.
        ITEM_STRUCT* pNext = p->pNext;
        if (++uiSteps > MAX_PILE_LENGTH)
        {
            DEBUG_MSG("ItemPile: ERROR - pile chain longer than any world holds, cut");
            return;
        }
        visit(p);
        p = pNext;
    }
}

// Keeps the item's prop link in step with the prop found under its floor.
void UpdatePropLink(ITEM_STRUCT* pItemInfo)
{
    // GetFloorPropIndex takes no position, so this has to follow directly on the floor search for
    // the same item; another search in between could link the item to the wrong prop.
    const INT32 iProp = GetWorldServices().GetFloorPropIndex();
    if (iProp != pItemInfo->iPropIndex)
    {
        // The item leaves the list of its old prop while iPropIndex still names that prop; the new
        // index is stored last.
        GetLevelServices().RemoveItemFromPropList(pItemInfo->iPropIndex, pItemInfo);
        GetLevelServices().AddItemToPropList(iProp, pItemInfo);
        pItemInfo->iPropIndex = iProp;
    }
}

// The floor under a point lifted above the item; false without one.
bool FindFloorBelow(const ITEM_STRUCT* pItemInfo, float flExtraLift, float* pflFloor)
{
    // The search starts above the item, so a floor somewhat higher than the item is found too. An
    // item at height 100 with an extra lift of 20 is searched from height 620.
    float point[3];
    GetItemPosition(pItemInfo, point);
    point[1] += FLOOR_SEARCH_LIFT + flExtraLift;
    bool fFound = false;
    const float flFloor =
        GetWorldServices().GetFloorHeight(point, &fFound, true, FLOOR_SEARCH_RANGE);
    *pflFloor = flFloor;
    // The height has been written even when no floor was found, so callers must test this result
    // before using it.
    return fFound;
}

// Carries the position from the record to the model, the opposite direction to DeactivateItem. An
// item without a model needs nothing, since ActivateItem places the model from the record.
void MoveModelToRecord(ITEM_STRUCT* pItemInfo)
{
    if (pItemInfo->p3D != nullptr)
    {
        float position[3];
        GetItemPosition(pItemInfo, position);
        GetObjectServices().ItemSetPosition(pItemInfo->p3D, position);
    }
}

// The model file name: the record's model, else its subtype's default.
void ItemModelPath(const ITEM_STRUCT* pItemInfo, char* zPath, UINT32 uiCapacity)
{
    // The name is chosen in steps: the record's own model, then the default of its subtype, then
    // ITEM_FALLBACK_MODEL when there is no record or both names are empty.
    const ItemDBRecord* pRecord = ItemRecord(&pItemInfo->Item);
    char zName[ITEM_MODEL_NAME_LENGTH + 4] = {};
    if (pRecord != nullptr)
    {
        // The stored name may fill its whole field without a closing zero, so it is copied into a
        // longer buffer and closed there.
        std::memcpy(zName, pRecord->zModelName, sizeof(pRecord->zModelName));
        zName[sizeof(pRecord->zModelName)] = 0;
        if (zName[0] == 0)
        {
            std::snprintf(zName, sizeof(zName), "%s", ItemSubtypeModelName(pRecord->usSubtype));
        }
    }
    if (zName[0] == 0)
        std::snprintf(zName, sizeof(zName), "%s", ITEM_FALLBACK_MODEL);
    // The upper-case copy serves only to find the extension in any spelling; the path keeps the
    // name as it was. "sword.itm" is used unchanged, while "sword" becomes "sword.ITM".
    char zUpper[sizeof(zName)];
    for (UINT32 i = 0; i < sizeof(zName); ++i)
        zUpper[i] = char(std::toupper(UINT8(zName[i])));
    if (std::strstr(zUpper, ".ITM") != nullptr)
        std::snprintf(zPath, uiCapacity, "%s\\%s", ITEM_MODEL_DIRECTORY, zName);
    else
        std::snprintf(zPath, uiCapacity, "%s\\%s.ITM", ITEM_MODEL_DIRECTORY, zName);
    // A name whose file is missing falls back as well. The fallback file itself is not checked
    // here; ActivateItem asserts that the path exists.
    if (!FileExists(zPath))
    {
        std::snprintf(zPath, uiCapacity, "%s\\%s.ITM", ITEM_MODEL_DIRECTORY, ITEM_FALLBACK_MODEL);
    }
}

// The sun lights the item only when nothing of the level stands between.
void LightItemFromSun(ITEM_STRUCT* pItemInfo)
{
    // Runs at each activation, after the model has been set, and judges the light from where the
    // item stands then. Without a sun or a model node the lighting is left as it is.
    float sun[3];
    if (!GetRenderServices().GetSunPosition(sun))
        return;
    void* pNode = GetObjectServices().ItemRepGetNode(pItemInfo->p3D);
    if (pNode == nullptr)
        return;
    float position[3];
    GetItemPosition(pItemInfo, position);
    const bool fClear = GetWorldServices().IsLineClear(position, sun, false);
    GetRenderServices().SetNodeLighting(pNode, fClear ? 1.0f : 0.0f);
}

// Has to come before the item is freed: the level's prop list refers to the item by pointer, and
// the model is in the object and render worlds.
void LeavePropAndWorld(ITEM_STRUCT* pItemInfo)
{
    GetLevelServices().RemoveItemFromPropList(pItemInfo->iPropIndex, pItemInfo);
    if (pItemInfo->fActive)
        DeactivateItem(pItemInfo);
}

// Tables without fValueBands accept every entry; for the others one matching row of gLootBands is
// enough.
bool CandidateInBand(const NamedDropItemTable& table, const DropTableEntry& entry)
{
    if (!table.fValueBands)
        return true;
    const ItemDBRecord* pRecord = ItemRecord(INT32(entry.usItem));
    if (pRecord == nullptr)
        return false;
    // For a party of level 12, an item worth 2500 fits the row for level 11 (100 to 2999). An item
    // worth 4000 fits no row below level 16 and is refused.
    const float flLevel = AveragePartyLevel();
    const INT32 iValue = pRecord->iValue;
    for (const LootBand& band : gLootBands)
    {
        if (flLevel >= float(band.uiMinimumLevel) && iValue >= band.iMinimumValue &&
            iValue < band.iMaximumValue)
            return true;
    }
    return false;
}

// Makes an item that belongs to pOutput and not yet to the world list. It is created at the
// origin, so the code that hands it on has to give it its real place.
ITEM_STRUCT* CreateDropItem(PList* pOutput, INT32 iItemNo)
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    ITEM_STRUCT* pItemInfo = CreateNewWorldItem(iItemNo, origin, ITEM_MODEL_DROPPED, false);
    // A negative result means that the list did not take the item, so it is freed here.
    if (pItemInfo != nullptr && PLAdoptAppend(pOutput, pItemInfo) < 0)
    {
        FreeItemPile(pItemInfo);
        return nullptr;
    }
    return pItemInfo;
}
} // namespace

// The position starts at byte 21 of the record, which is not a multiple of four, so it is copied
// as bytes instead of being read through a float pointer.
void GetItemPosition(const ITEM_STRUCT* pItemInfo, float* pPosition)
{
    std::memcpy(pPosition, pItemInfo->vPosition, sizeof(pItemInfo->vPosition));
}

void SetItemPosition(ITEM_STRUCT* pItemInfo, const float* pPosition)
{
    std::memcpy(pItemInfo->vPosition, pPosition, sizeof(pItemInfo->vPosition));
}

float ItemHeight(const ITEM_STRUCT* pItemInfo)
{
    float position[3];
    GetItemPosition(pItemInfo, position);
    return position[1];
}

// The height is the second of the three floats; it is written as bytes for the same alignment
// reason as in GetItemPosition.
void SetItemHeight(ITEM_STRUCT* pItemInfo, float flHeight)
{
    std::memcpy(reinterpret_cast<UINT8*>(pItemInfo->vPosition) + sizeof(float), &flHeight,
                sizeof(flHeight));
}

// ---- the list --------------------------------------------------------------

bool InitItemLists()
{
    // IDs are handed out from 1 upwards by CreateExistingItem. An earlier list is not released
    // here, so ReleaseItemLists has to come first when one exists.
    gStatus.uiNextItemID = 1;
    gXStatus.uiActiveItems = 0;
    giLastVisibleItem = BAD_INDEX;
    if (CurrentScreenId() == SCREEN_MAIN_GAME)
        GetMainScreenServices().MGSClearHoveredItem(BAD_INDEX);
    gXStatus.plsItemList = PLCreate();
    if (gXStatus.plsItemList == nullptr)
    {
        DEBUG_MSG("InitItemLists: ERROR - PLCreate (ITEM) failed");
        return false;
    }
    return true;
}

// Takes a whole pile out of the world and frees it, so removing a container also removes what is
// still inside. Anything to be kept must be unlinked or moved out first, as ChestClosed and
// PickUpWorldItem do.
bool RemoveItem(UINT32 uiIndex)
{
    ITEM_STRUCT* pItemInfo = PLGetAs<ITEM_STRUCT>(gXStatus.plsItemList, INT32(uiIndex));
    if (pItemInfo == nullptr)
    {
        DEBUG_MSG(FormatString("RemoveItem: ERROR - PLRemoveAt (ITEM) failed, index %d, pList %d",
                               uiIndex, 0));
        return false;
    }
    LeavePropAndWorld(pItemInfo);
    if (PLRemoveAt(gXStatus.plsItemList, INT32(uiIndex)) == nullptr)
    {
        DEBUG_MSG(FormatString("RemoveItem: ERROR - PLRemoveAt (ITEM) failed, index %d, pList %d",
                               uiIndex, 0));
        return false;
    }
    FreeItemPile(pItemInfo);
    // The items behind the removed one move down by one index, so the remembered index may now
    // stand for another item.
    giLastVisibleItem = BAD_INDEX;
    return true;
}

// Empties the list from the front through RemoveItem, which also lets go of props and models, so
// the level, object and render services must still be there. On a failure it stops and leaves the
// list with its remaining items in place.
bool ReleaseItemLists()
{
    SR_ASSERT(gXStatus.plsItemList != NULL);
    if (gXStatus.plsItemList == nullptr)
        return false;
    while (PLLength(gXStatus.plsItemList) > 0)
    {
        if (!RemoveItem(0))
        {
            DEBUG_MSG(FormatString("ReleaseItemLists: ERROR - RemoveItem failed, Length is %d",
                                   PLLength(gXStatus.plsItemList)));
            return false;
        }
    }
    if (!PLDestroy(gXStatus.plsItemList))
    {
        DEBUG_MSG("ReleaseItemLists: ERROR - PLDestroy (ITEM) failed");
        return false;
    }
    // The cleared pointer makes a second release stop at the check above.
    gXStatus.plsItemList = nullptr;
    return true;
}

// Wraps pItem in a new world item at pPosition. A null or empty pItem gives an item with a cleared
// record. With fAppend false the world list does not know the item, and the caller owns it.
ITEM_STRUCT* CreateExistingItem(PCItem* pItem, const float* pPosition, UINT32 uiModelFlags,
                                bool fAppend)
{
    ITEM_STRUCT* pItemInfo = new (std::nothrow) ITEM_STRUCT{};
    if (pItemInfo == nullptr)
    {
        DEBUG_MSG("CreateExistingItem: ERROR - MemAlloc pItemInfo failed");
        return nullptr;
    }
    ClearPCItemRecord(&pItemInfo->Item);
    // The ID is spent even if the append below fails, so IDs may have gaps.
    pItemInfo->iItemID = INT32(gStatus.uiNextItemID++);
    SetItemPosition(pItemInfo, pPosition);
    // Must be set before the settling, which compares this index with the prop found. The zero
    // left by the initialisation would pass for a link to prop 0.
    pItemInfo->iPropIndex = ITEM_PROP_NONE;
    SettleItemOnFloor(pItemInfo);
    pItemInfo->uiModelFlags = uiModelFlags;
    if (pItem != nullptr && !PCItemIsEmpty(*pItem))
        MovePCItem(&pItemInfo->Item, pItem, nullptr, true);
    if (fAppend && PLAdoptAppend(gXStatus.plsItemList, pItemInfo) < 0)
    {
        DEBUG_MSG(
            FormatString("CreateExistingItem: ERROR - PLAdoptAppend (ITEM) failed, pList %d", 0));
        // Settling may already have entered the item in a prop's list, which would otherwise keep
        // a pointer to freed memory.
        GetLevelServices().RemoveItemFromPropList(pItemInfo->iPropIndex, pItemInfo);
        delete pItemInfo;
        return nullptr;
    }
    return pItemInfo;
}

// Builds a fresh item record from a database number and hands it to CreateExistingItem; BAD_INDEX
// gives a world item with an empty record.
ITEM_STRUCT* CreateNewWorldItem(INT32 iItemNo, const float* pPosition, UINT32 uiModelFlags,
                                bool fAppend)
{
    PCItem item;
    ClearPCItemRecord(&item);
    if (iItemNo != BAD_INDEX)
        InitNewItem(&item, UINT32(iItemNo), false, false, false);
    ITEM_STRUCT* pItemInfo = CreateExistingItem(&item, pPosition, uiModelFlags, fAppend);
    SR_ASSERT(pItemInfo);
    return pItemInfo;
}

// Frees the head and everything behind it. The pile must already be out of the world list, and the
// head out of its prop's list, because neither is touched here; RemoveItem shows the order.
void FreeItemPile(ITEM_STRUCT* pHead)
{
    ForEachInPile(pHead,
                  [](ITEM_STRUCT* p)
                  {
                      if (p->fActive)
                          DeactivateItem(p);
                      // A hidden item that goes away must not stay findable.
                      if (p->uiItemFlags & WORLD_ITEM_INVISIBLE)
                          RemoveSearchableItem(p);
                      delete p;
                  });
}

// An index outside the list asserts, logs and yields null, so callers still test the pointer.
ITEM_STRUCT* ItemInfo(UINT32 uiItemListIndex)
{
    SR_ASSERT(uiItemListIndex < (UINT32)PLLength(gXStatus.plsItemList));
    ITEM_STRUCT* pItemInfo = PLGetAs<ITEM_STRUCT>(gXStatus.plsItemList, INT32(uiItemListIndex));
    if (pItemInfo == nullptr)
    {
        DEBUG_MSG(
            FormatString("ItemInfo: ERROR - PLGet failed, index %d, pList %d", uiItemListIndex, 0));
    }
    SR_ASSERT(pItemInfo != NULL);
    return pItemInfo;
}

// An unknown ID gives 0, which is also the index of the first item. Callers must therefore compare
// the ID of the item they get, as PickUpWorldItem does.
UINT32 ItemIndex(INT32 iItemID)
{
    const INT32 iLength = PLLength(gXStatus.plsItemList);
    for (INT32 i = 0; i < iLength; ++i)
    {
        if (PLGetAs<ITEM_STRUCT>(gXStatus.plsItemList, i)->iItemID == iItemID)
            return UINT32(i);
    }
    DEBUG_MSG(FormatString("ItemIndex: ERROR - ItemID %d not found", iItemID));
    SR_ASSERT(false);
    return 0;
}

// The quiet lookup: an unknown ID simply gives null. It looks at the heads of piles, so an item
// lying inside a container is not found.
ITEM_STRUCT* FindWorldItem(INT32 iItemID)
{
    const INT32 iLength = PLLength(gXStatus.plsItemList);
    for (INT32 i = 0; i < iLength; ++i)
    {
        ITEM_STRUCT* pItemInfo = PLGetAs<ITEM_STRUCT>(gXStatus.plsItemList, i);
        if (pItemInfo->iItemID == iItemID)
            return pItemInfo;
    }
    return nullptr;
}

// Call with fRestart true for the first item and false for the following ones until null comes
// back. The place is kept as an index, so the list should not shrink during the walk.
ITEM_STRUCT* NextItemInfo(bool fRestart)
{
    if (fRestart)
        giNextItemInfo = 0;
    if (giNextItemInfo >= PLLength(gXStatus.plsItemList))
        return nullptr;
    return PLGetAs<ITEM_STRUCT>(gXStatus.plsItemList, giNextItemInfo++);
}

void ReinitWorldItems()
{
    const INT32 iLength = PLLength(gXStatus.plsItemList);
    for (INT32 i = 0; i < iLength; ++i)
    {
        ITEM_STRUCT* pItemInfo = PLGetAs<ITEM_STRUCT>(gXStatus.plsItemList, i);
        // The number is read before the record is cleared, as it is what the new record is built
        // from. Items behind the head of a pile are not reached by this loop.
        const INT32 iItemNo = pItemInfo->Item.iItemNo;
        ClearPCItemRecord(&pItemInfo->Item);
        if (iItemNo != BAD_INDEX)
            InitNewItem(&pItemInfo->Item, UINT32(iItemNo), false, false, false);
    }
}

// ---- models --------------------------------------------------------------

void ActivateItem(ITEM_STRUCT* pItemInfo)
{
    // Loads the model and puts it in the object and render worlds at the record's position. If
    // loading fails the item stays inactive, and UpdateWorldItemActivation tries again on its next
    // pass while the camera is near.
    SR_ASSERT(pItemInfo != NULL);
    SR_ASSERT(!pItemInfo->fActive);
    if (pItemInfo == nullptr || pItemInfo->fActive)
        return;
    char zItemFullPath[ITEM_PATH_CAPACITY];
    ItemModelPath(pItemInfo, zItemFullPath, sizeof(zItemFullPath));
    SR_ASSERT(FileExists(zItemFullPath));

    ObjectServices& objects = GetObjectServices();
    ItemRep* pRep = nullptr;
    const bool fSuccess = objects.LoadItemRep(zItemFullPath, &pRep) && pRep != nullptr;
    if (!fSuccess)
    {
        DEBUG_MSG(FormatString("ActivateItem: ERROR - ItemRead %s failed", zItemFullPath));
        SR_ASSERT(fSuccess);
        return;
    }
    SetModel(pItemInfo, pRep);
    if (ItemHasFlag(pItemInfo, WORLD_ITEM_FOUND))
        objects.ItemStartGlow(pRep);
    float position[3];
    GetItemPosition(pItemInfo, position);
    objects.ItemSetPosition(pRep, position);
    // The turn is drawn anew at each activation and is not kept in the record.
    objects.ItemRepSetRotation(pRep, INT32(Random(FULL_TURN_DEGREES)));
    objects.ItemSetRepFlags(pRep, pItemInfo->uiModelFlags, true);
    objects.ItemAddToWorld(pRep);
    GetRenderServices().AddItemToWorld(pRep);
    // The flag and the counter change together, here and in DeactivateItem, so uiActiveItems
    // matches the number of items with a model.
    pItemInfo->fActive = 1;
    ++gXStatus.uiActiveItems;
    LightItemFromSun(pItemInfo);
}

void DeactivateItem(ITEM_STRUCT* pItemInfo)
{
    SR_ASSERT(pItemInfo != NULL);
    SR_ASSERT(pItemInfo->fActive);
    SR_ASSERT(pItemInfo->p3D != NULL);
    if (pItemInfo == nullptr || !pItemInfo->fActive || pItemInfo->p3D == nullptr)
        return;
    if (CurrentScreenId() == SCREEN_MAIN_GAME)
        GetMainScreenServices().MGSClearHoveredItem(pItemInfo->iItemID);
    ObjectServices& objects = GetObjectServices();
    ItemRep* pRep = pItemInfo->p3D;
    // Position and flags are read back before the model is destroyed; without this, whatever
    // changed on the model while it was active would be lost.
    float position[3];
    objects.ItemGetPosition(pRep, position);
    SetItemPosition(pItemInfo, position);
    pItemInfo->uiModelFlags = objects.ItemGetRepFlags(pRep);
    objects.ItemRemoveFromWorld(pRep);
    GetRenderServices().RemoveItemFromWorld(pRep);
    objects.DestroyItemRep(pRep);
    SetModel(pItemInfo, nullptr);
    pItemInfo->fActive = 0;
    // The counter is unsigned, so a decrement at 0 would wrap to a huge number.
    if (gXStatus.uiActiveItems > 0)
        --gXStatus.uiActiveItems;
}

// One pass over the list: late settling first, then a step of falling, then the change between
// active and inactive. Height and prop are thus up to date before a distance is measured.
void UpdateWorldItemActivation()
{
    float camera[3];
    GetRenderServices().GetWorldCameraPosition(camera);
    const INT32 iLength = PLLength(gXStatus.plsItemList);
    for (INT32 i = 0; i < iLength; ++i)
    {
        ITEM_STRUCT* pItemInfo = PLGetAs<ITEM_STRUCT>(gXStatus.plsItemList, i);
        // An index below ITEM_PROP_NONE marks an item whose floor has not been sought yet. It is
        // set to ITEM_PROP_NONE first, so that UpdatePropLink starts from no prop and a failed
        // search is not repeated every pass.
        if (pItemInfo->iPropIndex < ITEM_PROP_NONE)
        {
            pItemInfo->iPropIndex = ITEM_PROP_NONE;
            SettleItemOnFloor(pItemInfo);
        }
        if (ItemHasFlag(pItemInfo, WORLD_ITEM_FALLING))
            FallStep(pItemInfo);
        if (pItemInfo->fActive)
        {
            if (GetObjectServices().ItemDistanceFromCamera(pItemInfo->p3D) >
                ITEM_DEACTIVATE_DISTANCE)
                DeactivateItem(pItemInfo);
            continue;
        }
        float position[3];
        GetItemPosition(pItemInfo, position);
        // An inactive item has no model to ask, so the distance comes from the record's position.
        if (Distance(position, camera) < ITEM_ACTIVATE_DISTANCE &&
            !(ItemHasFlag(pItemInfo, WORLD_ITEM_INVISIBLE) && gfHideInvisible))
        {
            ActivateItem(pItemInfo);
        }
    }
}

void SetHideInvisibleItems(bool fHide)
{
    gfHideInvisible = fHide;
}

bool HideInvisibleItems()
{
    return gfHideInvisible;
}

// The flag is kept in the record too, so an item highlighted without a model passes it on when
// ActivateItem sets the model's flags.
void SetItemHighlight(INT32 iItemID, bool fOn)
{
    ITEM_STRUCT* pItem = FindWorldItem(iItemID);
    SR_ASSERT(pItem);
    if (pItem == nullptr)
        return;
    SetItemModelFlags(pItem, ITEM_MODEL_HIGHLIGHTED, fOn);
    if (pItem->p3D != nullptr)
        GetObjectServices().ItemSetHighlight(pItem->p3D, fOn);
}

// Returns an item ID, not an index, or BAD_INDEX. The limit itself is excluded: with a limit of
// 1000 and items under the mouse at 800 and 600, the one at 600 wins. At equal distances the
// earlier item in the list stays.
INT32 NearestPickableItem(float flMaximumDistance)
{
    INT32 iNearest = BAD_INDEX;
    float flNearest = flMaximumDistance;
    ObjectServices& objects = GetObjectServices();
    const INT32 iLength = PLLength(gXStatus.plsItemList);
    for (INT32 i = 0; i < iLength; ++i)
    {
        ITEM_STRUCT* pItemInfo = PLGetAs<ITEM_STRUCT>(gXStatus.plsItemList, i);
        if (!pItemInfo->fActive || (pItemInfo->uiModelFlags & ITEM_MODEL_NO_TAKE) ||
            !objects.ItemIsUnderMouse(pItemInfo->p3D))
            continue;
        const float flDistance = objects.ItemDistanceFromCamera(pItemInfo->p3D);
        if (flDistance >= 0.0f && flDistance < flNearest)
        {
            flNearest = flDistance;
            iNearest = pItemInfo->iItemID;
        }
    }
    return iNearest;
}

// Tests the distance to the centre of the bounding box first, so the trace runs just for models
// near enough. A missing model or missing bounds count as not in view.
bool ItemModelInView(ItemRep* pRep, const float* pPoint, float flMaximumDistance)
{
    float boxMin[3];
    float boxMax[3];
    if (pRep == nullptr || !GetObjectServices().ItemGetBounds(pRep, boxMin, boxMax))
        return false;
    const float centre[3] = {(boxMin[0] + boxMax[0]) * 0.5f, (boxMin[1] + boxMax[1]) * 0.5f,
                             (boxMin[2] + boxMax[2]) * 0.5f};
    return Distance(centre, pPoint) < flMaximumDistance &&
           GetRenderServices().TraceSegmentMidpoint(pPoint, boxMin, boxMax);
}

bool ItemVisibleNearParty()
{
    float camera[3];
    GetWorldServices().GetGDCameraPosition(camera);
    const INT32 iLength = PLLength(gXStatus.plsItemList);
    auto visible = [&](INT32 i)
    {
        ITEM_STRUCT* pItemInfo = PLGetAs<ITEM_STRUCT>(gXStatus.plsItemList, i);
        return pItemInfo != nullptr && pItemInfo->p3D != nullptr &&
               ItemModelInView(pItemInfo->p3D, camera, ITEM_NEAR_PARTY_DISTANCE);
    };
    // The item found last time is tried first, which spares the walk while it stays in view. The
    // range check is needed because the list may have become shorter.
    if (giLastVisibleItem >= 0 && giLastVisibleItem < iLength && visible(giLastVisibleItem))
        return true;
    for (INT32 i = 0; i < iLength; ++i)
    {
        if (i != giLastVisibleItem && visible(i))
        {
            giLastVisibleItem = i;
            return true;
        }
    }
    return false;
}

// ---- flags ---------------------------------------------------------------

bool ItemHasFlag(const ITEM_STRUCT* pItemInfo, UINT32 uiMask)
{
    SR_ASSERT(pItemInfo);
    // One matching bit of the mask is enough, not all of them.
    return pItemInfo != nullptr && (pItemInfo->uiItemFlags & uiMask) != 0;
}

void SetItemFlags(ITEM_STRUCT* pItemInfo, UINT32 uiMask, bool fOn)
{
    SR_ASSERT(pItemInfo);
    if (pItemInfo == nullptr)
        return;
    if (fOn)
        pItemInfo->uiItemFlags |= uiMask;
    else
        pItemInfo->uiItemFlags &= ~uiMask;
}

// Changes the record and the live model alike. DeactivateItem and SaveItemPiles overwrite the
// record's flags with the model's, so a change made to the record alone would be lost while the
// item is active.
void SetItemModelFlags(ITEM_STRUCT* pItemInfo, UINT32 uiMask, bool fOn)
{
    if (pItemInfo == nullptr)
        return;
    if (fOn)
        pItemInfo->uiModelFlags |= uiMask;
    else
        pItemInfo->uiModelFlags &= ~uiMask;
    if (pItemInfo->p3D != nullptr)
        GetObjectServices().ItemSetRepFlags(pItemInfo->p3D, uiMask, fOn);
}

void SetItemFalling(ITEM_STRUCT* pItemInfo, bool fOn)
{
    SetItemFlags(pItemInfo, WORLD_ITEM_FALLING, fOn);
}

bool ItemIsContainer(const ITEM_STRUCT* pItemInfo)
{
    const ItemDBRecord* pRecord = pItemInfo != nullptr ? ItemRecord(&pItemInfo->Item) : nullptr;
    return pRecord != nullptr && (pRecord->ubFlags & ITEM_FLAG_CONTAINER) != 0;
}

// The copy belongs to the caller, who has to delete it; null means that memory ran out.
PCItem* CopyWorldItemPCItem(const ITEM_STRUCT* pItemInfo)
{
    PCItem* pCopy = new (std::nothrow) PCItem;
    if (pCopy != nullptr)
        std::memcpy(pCopy, &pItemInfo->Item, sizeof(PCItem));
    return pCopy;
}

// Compares without regard to case and returns the first match. An item with a model name is found
// by that name alone; the display name counts just for items without one.
INT32 FindItemByName(const char* zName)
{
    if (zName == nullptr || gpItemDB == nullptr)
        return BAD_INDEX;
    for (UINT32 i = 0; i < gXStatus.uiItemsInDatabase; ++i)
    {
        const ItemDBRecord& record = gpItemDB[i];
        char zModel[sizeof(record.zModelName) + 1] = {};
        std::memcpy(zModel, record.zModelName, sizeof(record.zModelName));
        if (zModel[0] != 0)
        {
            if (strcasecmp(zModel, zName) == 0)
                return INT32(i);
            continue;
        }
        char16_t wzName[ITEM_NAME_LENGTH + 1];
        CopyItemName(record, wzName);
        if (strcasecmp(WideToNarrow(wzName), zName) == 0)
            return INT32(i);
    }
    return BAD_INDEX;
}

// ---- floor ---------------------------------------------------------------

bool SettleItemOnFloor(ITEM_STRUCT* pItemInfo)
{
    // Puts the item on the floor in one move and ends any fall. With no floor in reach the height
    // stays as it was and the result is false, but the fall has ended all the same.
    SetItemFalling(pItemInfo, false);
    pItemInfo->flFallSpeed = 0.0f;
    float flFloor = 0.0f;
    if (!FindFloorBelow(pItemInfo, 0.0f, &flFloor))
        return false;
    UpdatePropLink(pItemInfo);
    SetItemHeight(pItemInfo, flFloor);
    MoveModelToRecord(pItemInfo);
    return true;
}

// Merely marks the item; UpdateWorldItemActivation then calls FallStep on each pass until it
// lands.
void ItemNeedsFloor(ITEM_STRUCT* pItemInfo)
{
    if (pItemInfo != nullptr)
        SetItemFalling(pItemInfo, true);
}

// Moves a falling item by one frame and returns whether it is still falling. The landing takes two
// calls: one sets the item on the floor, and the next finds no difference in height and clears the
// flag.
bool FallStep(ITEM_STRUCT* pItemInfo)
{
    if (!ItemHasFlag(pItemInfo, WORLD_ITEM_FALLING))
        return false;
    const float flFrame = GetWorldServices().FrameTimerEvent(FRAME_TIME_EVENT);
    const float flLift =
        pItemInfo->flFallSpeed > FALL_REST_EPSILON ? pItemInfo->flFallSpeed * flFrame : 0.0f;
    float flFloor = 0.0f;
    const bool fFound = FindFloorBelow(pItemInfo, flLift, &flFloor);
    float flHeight = ItemHeight(pItemInfo);
    // Without a floor the fall ends where the item is, so it cannot drop out of the world.
    if (!fFound || std::fabs(flFloor - flHeight) <= FALL_REST_EPSILON)
    {
        SetItemFalling(pItemInfo, false);
        pItemInfo->flFallSpeed = 0.0f;
        return false;
    }
    UpdatePropLink(pItemInfo);
    if (flFrame <= 0.0f)
    {
        // No time has passed to divide by: the item simply rests on the floor.
        flHeight = flFloor;
    }
    else if (flFloor > flHeight)
    {
        // A floor above the item lifts it at once, and the speed becomes the rise per unit of
        // time: 5 up in a frame of 0.1 gives 50.
        pItemInfo->flFallSpeed = (flFloor - flHeight) / flFrame;
        flHeight = flFloor;
    }
    else
    {
        // Speed grows first and then moves the item. From height 100 at rest with frames of 0.1,
        // the speed becomes 9.375 and the height 99.0625, then 18.75 and 97.1875. The maximum
        // keeps a long frame from carrying the item through the floor.
        pItemInfo->flFallSpeed += FALL_ACCELERATION * flFrame;
        flHeight = std::max(flHeight - pItemInfo->flFallSpeed * flFrame, flFloor);
    }
    SetItemHeight(pItemInfo, flHeight);
    MoveModelToRecord(pItemInfo);
    return true;
}

// ---- piles ---------------------------------------------------------------

UINT32 ItemInfoGetNumInGroup(const ITEM_STRUCT* pItemInfo)
{
    SR_ASSERT(pItemInfo);
    if (pItemInfo == nullptr)
    {
        DEBUG_MSG("Bad ITEM_STRUCT in ItemInfoGetNumInGroup");
        return 0;
    }
    UINT32 uiCount = 0;
    // Counts from the given item to the end of the chain, so a lone item gives 1 and a container
    // counts itself. The cast is harmless because the visitor changes nothing.
    ForEachInPile(const_cast<ITEM_STRUCT*>(pItemInfo), [&](ITEM_STRUCT*) { ++uiCount; });
    return uiCount;
}

// Appends at the end, so a pile keeps the order in which items were added. It returns the added
// item, not the head. pItemInfo must be a single item, because its own link is cleared and
// followers would be cut off.
ITEM_STRUCT* ItemInfoAddToGroup(ITEM_STRUCT* pHead, ITEM_STRUCT* pItemInfo)
{
    if (pHead == nullptr || pItemInfo == nullptr || pHead == pItemInfo)
        return pItemInfo;
    ITEM_STRUCT* pLast = pHead;
    ForEachInPile(pHead, [&](ITEM_STRUCT* p) { pLast = p; });
    SetNextInPile(pItemInfo, nullptr);
    SetNextInPile(pLast, pItemInfo);
    return pItemInfo;
}

// Unlinks an item without freeing it, so the caller then owns it. The head cannot be removed this
// way, and an item that is not in the pile changes nothing; in each case the head is returned.
ITEM_STRUCT* ItemInfoRemoveFromGroup(ITEM_STRUCT* pHead, ITEM_STRUCT* pItemInfo)
{
    if (pHead == nullptr || pItemInfo == nullptr || pHead == pItemInfo)
        return pHead;
    ITEM_STRUCT* pBefore = nullptr;
    ForEachInPile(pHead,
                  [&](ITEM_STRUCT* p)
                  {
                      if (p->pNext == pItemInfo)
                          pBefore = p;
                  });
    if (pBefore != nullptr)
    {
        // The item before takes over the link first; clearing the removed item's link earlier
        // would lose the rest of the pile.
        SetNextInPile(pBefore, pItemInfo->pNext);
        SetNextInPile(pItemInfo, nullptr);
    }
    return pHead;
}

ITEM_STRUCT* ItemInfoGroupGetNext(const ITEM_STRUCT* pItemInfo)
{
    return pItemInfo != nullptr ? pItemInfo->pNext : nullptr;
}

// Enters the pile's own items in pList without copying or unlinking them. The result is the length
// of the list, including whatever it held before.
INT32 ItemInfoMakeGroupList(ITEM_STRUCT* pHead, PList* pList)
{
    ForEachInPile(pHead, [&](ITEM_STRUCT* p) { PLAdoptAppend(pList, p); });
    return PLLength(pList);
}

// Decides what becomes of a container after use. With two or more items inside it stays, with one
// that item takes its place, and with none it simply goes. A container holding two items counts as
// 3 in its group, so uiLeft is 2 and it stays.
void ChestClosed(ITEM_STRUCT* pContainer)
{
    if (pContainer == nullptr)
        return;
    const INT32 iIndex = PLFind(gXStatus.plsItemList, pContainer);
    const UINT32 uiLeft = ItemInfoGetNumInGroup(pContainer) - 1;
    if (iIndex < 0 || uiLeft > 1)
        return;
    if (uiLeft == 1)
    {
        ITEM_STRUCT* pItemInfo = pContainer->pNext;
        // The item has to leave the pile before RemoveItem frees the container, or it would be
        // deleted along with it.
        ItemInfoRemoveFromGroup(pContainer, pItemInfo);
        float position[3];
        GetItemPosition(pContainer, position);
        SetItemPosition(pItemInfo, position);
        // The model is created here, so the item appears at once instead of on the next activation
        // pass.
        if (pItemInfo->p3D == nullptr)
            ActivateItem(pItemInfo);
        if (PLAdoptAppend(gXStatus.plsItemList, pItemInfo) < 0)
        {
            // Keep the item where it was rather than lose it.
            ItemInfoAddToGroup(pContainer, pItemInfo);
            return;
        }
    }
    // The index found above still holds, because the item was appended at the end of the list.
    RemoveItem(UINT32(iIndex));
}

// ---- taking and dropping ---------------------------------------------------

bool PickUpWorldItem(INT32 iItemID)
{
    // True means that the click was dealt with: a container was opened, or the item left the
    // world. The ID is compared below because ItemIndex returns 0 for an unknown one.
    const UINT32 uiIndex = ItemIndex(iItemID);
    ITEM_STRUCT* pItemInfo = ItemInfo(uiIndex);
    if (pItemInfo == nullptr || pItemInfo->iItemID != iItemID)
        return false;
    if (ItemIsContainer(pItemInfo))
    {
        GetInterfaceServices().ChestDialogOpen(pItemInfo);
        return true;
    }
    // An item that may not be taken, or that has an empty record, does not go to the cursor, but
    // it still fires its trigger and is removed.
    const bool fToCursor =
        !(pItemInfo->uiModelFlags & ITEM_MODEL_NO_TAKE) && !PCItemIsEmpty(pItemInfo->Item);
    // The cursor holds one item: taking another would lose the one it holds.
    if (fToCursor && !PCItemIsEmpty(gStatus.CursorItem))
        return false;
    // The trigger can refuse, and then the item stays. It comes after the cursor check, so a full
    // cursor does not set it off.
    if (pItemInfo->p3D != nullptr && !GetObjectServices().ItemFireTrigger(pItemInfo->p3D))
        return false;
    // The content is moved out before RemoveItem frees the record that holds it.
    if (fToCursor)
        MovePCItem(&gStatus.CursorItem, &pItemInfo->Item, nullptr, true);
    const bool fStatus = RemoveItem(uiIndex);
    SR_ASSERT(fStatus);
    return true;
}

// Sends a ray from the camera through the mouse pointer, steps back from its end, looks for the
// floor there and then for a free spot. False means that no item was created.
bool DropPCItemInFront(PCItem* pPCItem)
{
    if (pPCItem == nullptr || PCItemIsEmpty(*pPCItem))
        return false;
    float u = 0.5f;
    float v = 0.5f;
    RenderServices& render = GetRenderServices();
    render.GetMouseFractions(&u, &v);
    const float flYaw = (u - 0.5f) * DROP_YAW_SPAN_DEGREES * DEGREES_TO_RADIANS;
    // Screen height covers 63.9 degrees plus the 5 down. The bottom edge (v = 1) looks 36.95
    // degrees down, the centre 5 down and the top edge 26.95 up.
    const float flPitch =
        ((v - 0.5f) * DROP_PITCH_SPAN_DEGREES + DROP_PITCH_DOWN_DEGREES) * DEGREES_TO_RADIANS;
    // Camera space: x right, y up, z ahead; the pitch looks down.
    const float local[3] = {std::sin(flYaw) * std::cos(flPitch) * DROP_DISTANCE,
                            -std::sin(flPitch) * DROP_DISTANCE,
                            std::cos(flYaw) * std::cos(flPitch) * DROP_DISTANCE};
    float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    render.GetGDCameraRotation(rotation);
    float start[3];
    GetWorldServices().GetGDCameraPosition(start);
    float end[3];
    // Turns the camera-space vector into world space: each row of the matrix gives one world
    // coordinate, and its columns are the camera's right, up and ahead axes.
    for (int r = 0; r < 3; ++r)
        end[r] = start[r] + rotation[r * 3] * local[0] + rotation[r * 3 + 1] * local[1] +
                 rotation[r * 3 + 2] * local[2];
    GetWorldServices().TraceSegment(start, end, 0);
    const float flLength = Distance(start, end);
    // Share of the ray that is kept. For a length of 1000 it is 875 / 1000 = 0.875; below 125 it
    // is 0, which is the camera's own position. The test for a length above 0 avoids a division by
    // zero.
    const float flKept =
        flLength > 0.0f ? std::max(flLength - DROP_BACK_OFF, 0.0f) / flLength : 0.0f;
    float point[3];
    for (int r = 0; r < 3; ++r)
        point[r] = start[r] + (end[r] - start[r]) * flKept;
    bool fFound = false;
    const float flFloor =
        GetWorldServices().GetFloorHeight(point, &fFound, false, FLOOR_SEARCH_RANGE);
    // Without a floor the point stays at the height of the ray.
    if (fFound)
        point[1] = flFloor + DROP_LIFT;
    if (!render.FindFreeSpot(point, DROP_FREE_RADIUS))
    {
        PlaySoundFile(CANT_DROP_SOUND);
        return false;
    }
    ITEM_STRUCT* pItemInfo = CreateExistingItem(pPCItem, point, ITEM_MODEL_DROPPED, true);
    SR_ASSERT(pItemInfo != NULL);
    return pItemInfo != nullptr;
}

bool DropItemInFront()
{
    // Hands over the cursor's own record, where DropItemInFrontOfParty passes a copy.
    if (!gStatus.fItemInCursor)
        return false;
    return DropPCItemInFront(&gStatus.CursorItem);
}

// ---- drop tables -----------------------------------------------------------

INT32 FindDropTableByName(const char* zName)
{
    if (zName == nullptr || gpDropItemDB == nullptr || gpDropItemDB->ppNamedTables == nullptr)
        return BAD_INDEX;
    for (UINT32 i = 0; i < gXStatus.uiNamedDropTablesInDatabase; ++i)
    {
        const NamedDropItemTable* pTable = gpDropItemDB->ppNamedTables[i];
        // The comparison stops at the size of the field, since a stored name may fill it without a
        // closing zero.
        if (pTable != nullptr && strncasecmp(pTable->zName, zName, sizeof(pTable->zName)) == 0)
            return INT32(i);
    }
    return BAD_INDEX;
}

UINT32 RollDropTable(PList* pOutput, INT32 iTable, UINT32 uiWanted)
{
    // Returns the length of pOutput, including what it held before the call, not the number of
    // items made here. A table number out of range adds nothing.
    if (pOutput == nullptr || gpDropItemDB == nullptr || gpDropItemDB->ppNamedTables == nullptr ||
        iTable < 0 || UINT32(iTable) >= gXStatus.uiNamedDropTablesInDatabase)
        return pOutput != nullptr ? UINT32(PLLength(pOutput)) : 0;
    const NamedDropItemTable& table = *gpDropItemDB->ppNamedTables[iTable];

    std::vector<DropTableEntry> candidates;
    for (const DropTableEntry& entry : table.Entry)
    {
        if (!entry.fPresent)
            continue;
        // Entries of chance 0 are given every time, whatever the value bands say, and do not count
        // towards uiWanted.
        if (entry.ubChance == 0)
            CreateDropItem(pOutput, INT32(entry.usItem));
        else if (CandidateInBand(table, entry))
            candidates.push_back(entry);
    }
    // When the bands leave fewer candidates than wanted, they are set aside and the whole table is
    // drawn from: with 3 wanted and 2 in the bands, all present entries compete.
    if (candidates.size() < uiWanted && table.fValueBands)
    {
        candidates.clear();
        for (const DropTableEntry& entry : table.Entry)
            if (entry.fPresent)
                candidates.push_back(entry);
    }
    UINT32 uiTotal = 0;
    // Summed once and not lowered when an entry is taken, so the entries left keep the same odds
    // for each try.
    for (const DropTableEntry& entry : candidates)
        uiTotal += entry.ubChance;
    // With nothing to weigh the draw by, nothing is drawn.
    UINT32 uiMade = 0;
    while (uiTotal > 0 && uiMade < uiWanted && !candidates.empty())
    {
        // Draws by rejection: an entry is picked evenly and kept if its chance reaches the roll,
        // otherwise both are drawn again. With chances 30 and 70 the roll runs from 0 to 99, so a
        // picked entry is kept in 31 or 71 cases of 100.
        const UINT32 uiPick = Random(UINT32(candidates.size()));
        const UINT32 uiRoll = Random(uiTotal);
        if (candidates[uiPick].ubChance >= uiRoll)
        {
            CreateDropItem(pOutput, INT32(candidates[uiPick].usItem));
            // A drawn entry leaves the candidates, so one call draws it at most once.
            candidates.erase(candidates.begin() + uiPick);
            ++uiMade;
        }
    }
    return UINT32(PLLength(pOutput));
}

// ---- the "ITEM" chunk payload ---------------------------------------------

void ItemStructToBytes(const ItemStructRecord& record, UINT8* pBytes)
{
    // Writes the record field by field, in little-endian order at fixed offsets, so the file does
    // not depend on the machine. ItemStructFromBytes reads the same offsets, and the two must be
    // changed together. Links and models appear just as their 0 or 1 slots, not as pointers.
    std::memset(pBytes, 0, ITEM_STRUCT_SIZE);
    PutLE32(pBytes + 0, UINT32(record.iItemID));
    PutLE32(pBytes + 4, record.p3DSlot);
    pBytes[8] = record.fActive;
    PCItem item;
    std::memcpy(&item, &record.Item, sizeof(item));
    PutLE32(pBytes + 9, UINT32(item.iItemNo));
    // The 8 bytes after the item number are copied as they stand; together they fill the 12 bytes
    // from 9 to 20.
    std::memcpy(pBytes + 13, reinterpret_cast<const UINT8*>(&item) + 4, 8);
    for (int i = 0; i < 3; ++i)
    {
        float flValue;
        // The in-memory record has its position at the same offset, 21, as the file.
        std::memcpy(&flValue, reinterpret_cast<const UINT8*>(&record) + 21 + 4 * i, 4);
        PutLEFloat(pBytes + 21 + 4 * i, flValue);
    }
    std::memcpy(pBytes + 33, record.ubReserved33, sizeof(record.ubReserved33));
    PutLE32(pBytes + 37, record.uiModelFlags);
    PutLE32(pBytes + 41, record.uiItemFlags);
    PutLE32(pBytes + 45, UINT32(record.iSaved));
    PutLE32(pBytes + 49, record.NextSlot);
    PutLEFloat(pBytes + 53, record.flFallSpeed);
    PutLE32(pBytes + 57, UINT32(record.iPropIndex));
    std::memcpy(pBytes + 61, record.ubReserved61, sizeof(record.ubReserved61));
}

void ItemStructFromBytes(const UINT8* pBytes, ItemStructRecord* pRecord)
{
    // Fills the stored fields and leaves the pile link and model pointer alone; LoadItem sets
    // those afterwards.
    pRecord->iItemID = INT32(GetLE32(pBytes + 0));
    pRecord->p3DSlot = GetLE32(pBytes + 4);
    pRecord->fActive = pBytes[8];
    PCItem item;
    item.iItemNo = INT32(GetLE32(pBytes + 9));
    std::memcpy(reinterpret_cast<UINT8*>(&item) + 4, pBytes + 13, 8);
    std::memcpy(&pRecord->Item, &item, sizeof(item));
    for (int i = 0; i < 3; ++i)
    {
        const float flValue = GetLEFloat(pBytes + 21 + 4 * i);
        std::memcpy(reinterpret_cast<UINT8*>(pRecord) + 21 + 4 * i, &flValue, 4);
    }
    std::memcpy(pRecord->ubReserved33, pBytes + 33, sizeof(pRecord->ubReserved33));
    pRecord->uiModelFlags = GetLE32(pBytes + 37);
    pRecord->uiItemFlags = GetLE32(pBytes + 41);
    pRecord->iSaved = INT32(GetLE32(pBytes + 45));
    pRecord->NextSlot = GetLE32(pBytes + 49);
    pRecord->flFallSpeed = GetLEFloat(pBytes + 53);
    pRecord->iPropIndex = INT32(GetLE32(pBytes + 57));
    std::memcpy(pRecord->ubReserved61, pBytes + 61, sizeof(pRecord->ubReserved61));
}

namespace
{
// The floats of a stored item place it in the world and drive its fall; the
// name of the first that is not a finite number, or null.
const char* NonFiniteItemField(const UINT8* pBytes)
{
    // A NaN fails every ordered comparison, so the distance and floor tests on such an item would
    // not work. The offsets are those of ItemStructToBytes: 21 for the position and 53 for the
    // fall speed.
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(GetLEFloat(pBytes + 21 + 4 * i)))
            return "position";
    return std::isfinite(GetLEFloat(pBytes + 53)) ? nullptr : "fall speed";
}
} // namespace

ITEM_STRUCT* LoadItem(CChunkFile& file, bool fAddToList, bool fMasterRead)
{
    ITEM_STRUCT* pHead = nullptr;
    ITEM_STRUCT* pLast = nullptr;
    auto fail = [&](const char* zMessage) -> ITEM_STRUCT*
    {
        DEBUG_MSG(zMessage);
        FreeItemPile(pHead);
        return nullptr;
    };
    // A pile is read until its last record: the chunk's end bounds it.
    for (;;)
    {
        UINT8 bytes[ITEM_STRUCT_SIZE];
        UINT32 uiRead = 0;
        if (!file.Read(bytes, ITEM_STRUCT_SIZE, &uiRead) || uiRead != ITEM_STRUCT_SIZE)
            return fail("LoadItem: FileRead failed");
        if (const char* zField = NonFiniteItemField(bytes))
            return fail(FormatString("LoadItem: ERROR - the item's %s is not a finite number",
                                     zField));
        ITEM_STRUCT* pItemInfo = new (std::nothrow) ITEM_STRUCT{};
        if (pItemInfo == nullptr)
            return fail("LoadItem: ERROR - MemAlloc pItemInfo failed");
        ItemStructFromBytes(bytes, pItemInfo);
        // Must be read before SetNextInPile below, which resets NextSlot to 0.
        const bool fMore = pItemInfo->NextSlot != 0;
        // Leaves the search for floor and prop to UpdateWorldItemActivation.
        pItemInfo->iPropIndex = ITEM_PROP_SETTLE;
        // The stored state tells of a model that existed at the time of saving. None exists now,
        // so the item has to start inactive for ActivateItem to accept it.
        pItemInfo->fActive = 0;
        SetModel(pItemInfo, nullptr);
        SetNextInPile(pItemInfo, nullptr);
        if (fMasterRead)
            pItemInfo->uiModelFlags &= ~ITEM_MODEL_INITIAL_STATUS;
        // Each record joins the pile as soon as it is built, so a failure on a later record frees
        // this one too.
        if (pHead == nullptr)
            pHead = pItemInfo;
        else
            SetNextInPile(pLast, pItemInfo);
        pLast = pItemInfo;
        if (ItemHasFlag(pItemInfo, WORLD_ITEM_INVISIBLE))
            AddSearchableItem(pItemInfo);
        if (!fMore)
            break;
    }
    if (fAddToList && PLAdoptAppend(gXStatus.plsItemList, pHead) < 0)
    {
        DEBUG_MSG(FormatString("LoadItem: ERROR - PLAdoptAppend failed, pList %d", 0));
        FreeItemPile(pHead);
        return nullptr;
    }
    return pHead;
}

// Reads a count and then that many piles, the order SaveItemPiles writes. When a pile fails, those
// read before it stay in the world list.
bool LoadItemPiles(CChunkFile& file, bool fMasterRead)
{
    UINT32 uiPiles = 0;
    UINT32 uiRead = 0;
    if (!file.Read(&uiPiles, sizeof(uiPiles), &uiRead) || uiRead != sizeof(uiPiles))
    {
        DEBUG_MSG("LoadItem: FileRead failed");
        return false;
    }
    uiPiles = GetLE32(reinterpret_cast<const UINT8*>(&uiPiles));
    // Every pile holds at least one record: a count the chunk cannot hold is
    // refused before anything is read.
    if (uiPiles > file.GetChunkBytesLeft() / ITEM_STRUCT_SIZE)
    {
        DEBUG_MSG(FormatString("LoadItemStatus: ERROR - %u item piles do not fit in %u bytes",
                               uiPiles, file.GetChunkBytesLeft()));
        return false;
    }
    for (UINT32 i = 0; i < uiPiles; ++i)
    {
        if (LoadItem(file, true, fMasterRead) == nullptr)
        {
            DEBUG_MSG(FormatString("LoadItemStatus: ERROR - LoadItem failed, index %d", i));
            return false;
        }
    }
    return true;
}

bool SaveItemPiles(CChunkFile& file, bool fMasterStatus)
{
    UINT8 count[4];
    const INT32 iLength = PLLength(gXStatus.plsItemList);
    // The count is that of piles, not of items; the records within a pile are chained by NextSlot.
    PutLE32(count, UINT32(std::max(iLength, 0)));
    if (!file.Write(count, sizeof(count)))
    {
        DEBUG_MSG("SaveItemFile: FileWrite failed");
        return false;
    }
    ObjectServices& objects = GetObjectServices();
    bool fAllWritten = true;
    for (INT32 i = 0; i < iLength; ++i)
    {
        bool fWritten = true;
        ForEachInPile(PLGetAs<ITEM_STRUCT>(gXStatus.plsItemList, i),
                      [&](ITEM_STRUCT* p)
                      {
                          p->iSaved = 1;
                          // An active item may have moved with its model, so the record is brought
                          // up to date before it is written.
                          if (p->fActive && p->p3D != nullptr)
                          {
                              float position[3];
                              objects.ItemGetPosition(p->p3D, position);
                              SetItemPosition(p, position);
                              p->uiModelFlags = objects.ItemGetRepFlags(p->p3D);
                          }
                          if (fMasterStatus)
                              p->uiModelFlags &= ~ITEM_MODEL_INITIAL_STATUS;
                          UINT8 bytes[ITEM_STRUCT_SIZE];
                          ItemStructToBytes(*p, bytes);
                          // After a failed write the rest of the pile is still visited, which
                          // updates its records, but no more of it is written. Later piles are
                          // tried again, and the result is false in any case.
                          if (fWritten && !file.Write(bytes, ITEM_STRUCT_SIZE))
                          {
                              DEBUG_MSG("SaveItemFile: FileWrite failed");
                              DEBUG_MSG(FormatString(
                                  "SaveStatusHeader: ERROR - SaveItem failed, index %d", i));
                              fWritten = false;
                          }
                      });
        fAllWritten = fAllWritten && fWritten;
    }
    return fAllWritten;
}

// ---- what a dead monster leaves ---------------------------------------------

namespace
{
constexpr UINT8 SPECIES_IS_NPC = 0x01;
constexpr UINT32 ITEM_MODEL_DROPPED_DEFAULT_CONTAINER = 0x02;

// An NPC's goods: those of chance 0 always drop; then as many as its drop
// dice say (at most those left) are tried, each a random good that drops when
// its chance reaches a random number below the chances of all left.
void DropNPCItems(NPCNode* pNPC, PList* pDropped)
{
    // Marks an empty slot. A dropped good's slot gets this value, so the same node does not give
    // it a second time.
    constexpr INT16 NO_GOOD = -1;
    std::vector<INT32> held;
    for (INT32 i = 0; i < INT32(NPC_ITEM_SLOTS); ++i)
    {
        if (pNPC->sItems[i] == NO_GOOD)
            continue;
        if (pNPC->ubDropChance[i] == 0)
        {
            CreateDropItem(pDropped, pNPC->sItems[i]);
            pNPC->sItems[i] = NO_GOOD;
            continue;
        }
        held.push_back(i);
    }
    // Dice giving 5 with 3 goods left make 3 tries, and a negative roll makes none.
    const INT32 iTries = std::min(std::max(RollDice(&pNPC->DropDice), 0), INT32(held.size()));
    for (INT32 t = 0; t < iTries && !held.empty(); ++t)
    {
        // Added up anew for each try, because the goods left change. Held goods have a chance
        // above 0, so the total is too.
        UINT32 uiTotal = 0;
        for (INT32 i : held)
            uiTotal += pNPC->ubDropChance[i];
        const size_t uiPick = Random(UINT32(held.size()));
        const INT32 i = held[uiPick];
        // With chances 20 and 80 the roll runs from 0 to 99, and the first good, if picked, drops
        // on 0 to 20. A miss uses up the try, unlike in RollDropTable, so fewer goods may drop
        // than were tried.
        if (pNPC->ubDropChance[i] < Random(uiTotal))
            continue;
        CreateDropItem(pDropped, pNPC->sItems[i]);
        pNPC->sItems[i] = NO_GOOD;
        held.erase(held.begin() + INT64(uiPick));
    }
}

// The species' own drop entries: each present entry drops with its chance.
void DropSpeciesItems(const MonsterDBRecord& species, PList* pDropped)
{
    for (const MonsterDrop& drop : species.Drop)
    {
        // A chance of 25 lets the rolls 0 to 25 through.
        if (!drop.fPresent || Random(100) > drop.ubChance)
            continue;
        const INT32 iCount = std::max(RollDice(&drop.Count), 0);
        if (drop.fTable)
        {
            // The count says how many entries are drawn from the table. Its entries of chance 0
            // come on top, even when the count is 0.
            RollDropTable(pDropped, INT32(drop.usItem), UINT32(iCount));
            continue;
        }
        for (INT32 i = 0; i < iCount; ++i)
            CreateDropItem(pDropped, INT32(drop.usItem));
    }
}
} // namespace

// Gathers the drops in a temporary list, pays the gold straight to the party and then places the
// items by their number: two or more go into a container, a single one lies on the floor, and none
// leaves nothing.
void DropMonsterItems(MonsterInfoEntry* pMonster, INT32 iContainerItemNo)
{
    if (pMonster == nullptr)
        return;
    const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
    if (pSpecies == nullptr)
        return;
    const float position[3] = {pMonster->vPosition[0], pMonster->vPosition[1],
                               pMonster->vPosition[2]};
    PList* pDropped = PLCreate();
    if (pDropped == nullptr)
        return;
    INT32 iGold = 0;
    if (pSpecies->ubFlags & SPECIES_IS_NPC)
    {
        // An NPC drops the goods its node carries, which the NPC table keeps.
        NPCNode* pNPC = NPCNodeFromMonsterInfo(pMonster, false);
        if (pNPC == nullptr)
        {
            DEBUG_MSG(FormatString("Monster %s marked as NPC with no NPC data",
                                   WideToNarrow(pSpecies->zName)));
            SR_ASSERT(pNPC);
        }
        else
        {
            DropNPCItems(pNPC, pDropped);
            iGold = pNPC->iGold;
        }
    }
    else
    {
        DropSpeciesItems(*pSpecies, pDropped);
        iGold = RollDice(&pSpecies->Gold);
    }
    if (iGold > 0)
        AddPartyGold(UINT32(iGold), true);

    const INT32 iDropped = PLLength(pDropped);
    if (iDropped >= 2)
    {
        const bool fDefault = iContainerItemNo == BAD_INDEX;
        // The container joins the world list here, and the items hang from it as its pile, so they
        // need no list entry of their own.
        ITEM_STRUCT* pContainer = CreateNewWorldItem(
            fDefault ? DEFAULT_CONTAINER_ITEM : iContainerItemNo, position,
            fDefault ? ITEM_MODEL_DROPPED_DEFAULT_CONTAINER : ITEM_MODEL_DROPPED, true);
        for (INT32 i = 0; i < iDropped; ++i)
        {
            ITEM_STRUCT* pItemInfo = PLGetAs<ITEM_STRUCT>(pDropped, i);
            if (pContainer != nullptr)
                ItemInfoAddToGroup(pContainer, pItemInfo);
            else
                FreeItemPile(pItemInfo);
        }
    }
    else if (iDropped == 1)
    {
        ITEM_STRUCT* pItemInfo = PLGetAs<ITEM_STRUCT>(pDropped, 0);
        // The item was made at the origin, so it gets the monster's position and is settled again,
        // which also corrects its prop link.
        SetItemPosition(pItemInfo, position);
        SettleItemOnFloor(pItemInfo);
        if (PLAdoptAppend(gXStatus.plsItemList, pItemInfo) < 0)
            FreeItemPile(pItemInfo);
    }
    // Gives up the temporary list alone; the items now belong to the container's pile or to the
    // world list.
    PLDestroy(pDropped);
}

bool DropItemInFrontOfParty(const PCItem* pItem)
{
    if (pItem == nullptr)
        return false;
    // The caller empties its own record once the drop succeeded.
    PCItem item = *pItem;
    return DropPCItemInFront(&item);
}
