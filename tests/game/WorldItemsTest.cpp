// World items: the stored record, activation by distance, models, the floor,
// piles and containers, taking and dropping, drop tables and the item piles
// of saved levels.

#include <cmath>
#include <cstring>

#include "WorldRulesSupport.h"
#include "game/Chunk.h"
#include "game/ItemManager.h"
#include "platform/LittleEndian.h"

using worldrules::RandFor;
using worldrules::WorldRulesTest;

namespace
{
// Fields of packed records are compared by value (gtest binds references).
template <typename T> T V(T value)
{
    return value;
}

// Returns the packed field by value, so gtest never binds a reference to it.
INT32 ItemNo(const ITEM_STRUCT* pItemInfo)
{
    return pItemInfo->Item.iItemNo;
}

class WorldItemsTest : public WorldRulesTest
{
  protected:
    void SetUp() override
    {
        // The base fixture has to be ready first, because Item() then enters the records these
        // tests place. Item 572 carries the container flag and serves as the chest throughout.
        WorldRulesTest::SetUp();
        Item(1);
        Item(2);
        Item(3);
        Item(572, 0, ITEM_FLAG_CONTAINER);
    }
};

TEST(WorldItemRecordTest, StoredImageHasTheFieldsAtTheirOffsets)
{
    ITEM_STRUCT record{};
    // Four different bytes reveal a wrong byte order, which a small number could hide.
    record.iItemID = 0x01020304;
    record.p3DSlot = 1;
    record.fActive = 1;
    ClearPCItemRecord(&record.Item);
    record.Item.iItemNo = 77;
    record.Item.ubCount = 3;
    const float position[3] = {1.5f, -2.0f, 3.25f};
    SetItemPosition(&record, position);
    record.uiModelFlags = 0x93;
    record.uiItemFlags = 0x05;
    record.iSaved = 1;
    record.NextSlot = 1;
    record.flFallSpeed = 4.0f;
    record.iPropIndex = -2;
    // The reserved block starts at byte 61, so its element 111 lands on byte 172.
    record.ubReserved61[111] = 0xAB;

    UINT8 bytes[ITEM_STRUCT_SIZE];
    ItemStructToBytes(record, bytes);
    EXPECT_EQ(GetLE32(bytes + 0), 0x01020304u);
    EXPECT_EQ(GetLE32(bytes + 4), 1u);
    EXPECT_EQ(bytes[8], 1);
    // The active mark at byte 8 takes a single byte, so the item record follows at the unaligned
    // offset 9. That is why the fields are read back byte by byte.
    EXPECT_EQ(GetLE32(bytes + 9), 77u);
    EXPECT_EQ(bytes[13], 3);
    EXPECT_EQ(GetLEFloat(bytes + 21), 1.5f);
    EXPECT_EQ(GetLEFloat(bytes + 25), -2.0f);
    EXPECT_EQ(GetLEFloat(bytes + 29), 3.25f);
    EXPECT_EQ(GetLE32(bytes + 37), 0x93u);
    EXPECT_EQ(GetLE32(bytes + 41), 0x05u);
    EXPECT_EQ(GetLE32(bytes + 45), 1u);
    EXPECT_EQ(GetLE32(bytes + 49), 1u);
    EXPECT_EQ(GetLEFloat(bytes + 53), 4.0f);
    EXPECT_EQ(INT32(GetLE32(bytes + 57)), -2);
    EXPECT_EQ(bytes[172], 0xAB);

    // Bytes are turned into a record and back again. Equal images show that reading loses nothing
    // that writing stores, including the reserved bytes.
    ITEM_STRUCT back{};
    ItemStructFromBytes(bytes, &back);
    UINT8 again[ITEM_STRUCT_SIZE];
    ItemStructToBytes(back, again);
    EXPECT_EQ(std::memcmp(bytes, again, ITEM_STRUCT_SIZE), 0);
}

TEST_F(WorldItemsTest, CreatedItemsTakeIdsInTurnAndSettleOnTheFloor)
{
    // The items are placed at height 0, so a height of -40 afterwards can only come from settling
    // on the floor.
    floorHeight = -40.0f;
    ITEM_STRUCT* pFirst = Place(1, 100, 0, 0);
    ITEM_STRUCT* pSecond = Place(2, 200, 0, 0);
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(V(pFirst->iItemID), 1);
    EXPECT_EQ(V(pSecond->iItemID), 2);
    EXPECT_EQ(ItemHeight(pFirst), -40.0f);
    EXPECT_EQ(V(pFirst->iPropIndex), 5);
    EXPECT_FALSE(pFirst->fActive);
    EXPECT_EQ(Calls("Level.AddItemToPropList").size(), 2u);
    // ItemIndex turns an ID into a list position. IDs start at 1 and positions at 0, so the two
    // must not be mixed up.
    EXPECT_EQ(ItemIndex(2), 1u);
    EXPECT_EQ(ItemInfo(0), pFirst);
}

TEST_F(WorldItemsTest, ActivationFollowsTheCameraDistance)
{
    struct Case
    {
        float x;
        bool fActiveBefore;
        bool fActiveAfter;
    };
    // An item appears below 20000 and disappears above 25000. In between it keeps its state, so an
    // item near one limit does not switch back and forth as the camera moves slightly.
    const Case cases[] = {
        {19999.0f, false, true},
        {20000.0f, false, false},
        {25000.0f, true, true},
        {25001.0f, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        // Placed at the origin first, so that the starting state can be set up before the distance
        // is changed.
        ITEM_STRUCT* pItemInfo = Place(1, 0, 0, 0);
        if (c.fActiveBefore)
            ActivateItem(pItemInfo);
        const float position[3] = {c.x, 0.0f, 0.0f};
        SetItemPosition(pItemInfo, position);
        // An active item's model has its own position, so it has to be moved together with the
        // record.
        if (pItemInfo->p3D != nullptr)
            std::copy(position, position + 3, Model(pItemInfo).position);
        UpdateWorldItemActivation();
        EXPECT_EQ(pItemInfo->fActive != 0, c.fActiveAfter);
        EXPECT_EQ(pItemInfo->p3D != nullptr, c.fActiveAfter);
        // Each case needs an empty list. Two of the cases end with the item active, so removing it
        // must take its model down as well, which the checks after the loop confirm.
        ASSERT_TRUE(RemoveItem(ItemIndex(V(pItemInfo->iItemID))));
    }
    EXPECT_EQ(gXStatus.uiActiveItems, 0u);
    EXPECT_TRUE(models.empty());
}

TEST_F(WorldItemsTest, InvisibleItemsStayUnshownWhileTheEditorHidesThem)
{
    // At distance 10 the item would normally appear at once, so the invisible flag is the one
    // thing holding it back.
    ITEM_STRUCT* pItemInfo = Place(1, 10, 0, 0);
    SetItemFlags(pItemInfo, WORLD_ITEM_INVISIBLE, true);
    UpdateWorldItemActivation();
    UpdateWorldItemActivation();
    EXPECT_FALSE(pItemInfo->fActive);
    // Hiding is on until it is switched off here, and the change takes effect at the next update.
    SetHideInvisibleItems(false);
    UpdateWorldItemActivation();
    EXPECT_TRUE(pItemInfo->fActive);
}

TEST_F(WorldItemsTest, ModelNamesFallBackToTheSubtypeThenToTheQuestionMark)
{
    // The record names a model whose file is written below, so this name is used as it stands,
    // extension included.
    ItemDBRecord& named = Item(10);
    std::strcpy(named.zModelName, "Chest.itm");
    dir.WriteFile("Data/Items3D/Chest.itm", std::string("m"));
    Item(11).usSubtype = 0; // the subtype's default: "Dagger"
    ItemDBRecord& missing = Item(12);
    // No file of this name is written, so the search ends at the question mark model and the item
    // still gets something to show.
    std::strcpy(missing.zModelName, "Nowhere");

    ITEM_STRUCT* pNamed = Place(10, 0, 0, 0);
    ITEM_STRUCT* pDefault = Place(11, 0, 0, 0);
    ITEM_STRUCT* pMissing = Place(12, 0, 0, 0);
    ActivateItem(pNamed);
    ActivateItem(pDefault);
    ActivateItem(pMissing);
    EXPECT_EQ(Model(pNamed).name, "Data\\Items3D\\Chest.itm");
    EXPECT_EQ(Model(pDefault).name, "Data\\Items3D\\Dagger.ITM");
    EXPECT_EQ(Model(pMissing).name, "Data\\Items3D\\questionmark.ITM");
    EXPECT_EQ(gXStatus.uiActiveItems, 3u);
}

TEST_F(WorldItemsTest, ActivationPlacesTheModelAndDeactivationKeepsWhereItWent)
{
    ITEM_STRUCT* pItemInfo = Place(1, 30, 0, 40, ITEM_MODEL_SPINS);
    // The found mark is set before activation, because the glow checked below is applied to the
    // model when it is created.
    SetItemFlags(pItemInfo, WORLD_ITEM_FOUND, true);
    ActivateItem(pItemInfo);
    // The reference is good until DeactivateItem gives the model up, so it is not used after that.
    worldrules::FakeModel& model = Model(pItemInfo);
    EXPECT_TRUE(model.fInWorld);
    EXPECT_TRUE(model.fGlowing);
    EXPECT_EQ(model.uiFlags, ITEM_MODEL_SPINS);
    EXPECT_EQ(model.position[0], 30.0f);
    EXPECT_EQ(Calls("Render.AddItemToWorld").size(), 1u);

    // Moving the model behind the record's back imitates what can happen in the world while the
    // item is shown.
    model.position[0] = 55.0f;
    model.uiFlags |= ITEM_MODEL_HIGHLIGHTED;
    // Position and flags are copied from the model into the record before the model goes. Without
    // that the item would reappear at 30 instead of 55 and lose its highlight.
    DeactivateItem(pItemInfo);
    float position[3];
    GetItemPosition(pItemInfo, position);
    EXPECT_EQ(position[0], 55.0f);
    EXPECT_EQ(V(pItemInfo->uiModelFlags), ITEM_MODEL_SPINS | ITEM_MODEL_HIGHLIGHTED);
    EXPECT_EQ(Calls("Render.RemoveItemFromWorld").size(), 1u);
    EXPECT_EQ(Calls("MainScreen.MGSClearHoveredItem").back(), "1");
}

TEST_F(WorldItemsTest, AFallingItemAcceleratesAndComesToRestOnTheFloor)
{
    ITEM_STRUCT* pItemInfo = Place(1, 0, 0, 0);
    // The item was settled at the old floor height, so lowering the floor afterwards leaves it 100
    // units up in the air.
    floorHeight = -100.0f;
    SetItemHeight(pItemInfo, 0.0f);
    SetItemFalling(pItemInfo, true);
    float flPrevious = 0.0f;
    float flPreviousSpeed = 0.0f;
    int iSteps = 0;
    // FallStep returns true while the item is still falling. The step that lands returns false, so
    // its effects are checked behind the loop, and the limit of 1000 stops the test if the item
    // never lands.
    while (FallStep(pItemInfo) && iSteps < 1000)
    {
        ++iSteps;
        const float flHeight = ItemHeight(pItemInfo);
        EXPECT_LT(flHeight, flPrevious);
        EXPECT_GE(flHeight, floorHeight);
        // The speed grows with each step, so the item accelerates instead of sinking evenly.
        EXPECT_GT(V(pItemInfo->flFallSpeed), flPreviousSpeed);
        flPrevious = flHeight;
        flPreviousSpeed = pItemInfo->flFallSpeed;
    }
    // More than three steps show that the item did not simply jump down to the floor.
    EXPECT_GT(iSteps, 3);
    EXPECT_LT(iSteps, 1000);
    EXPECT_EQ(ItemHeight(pItemInfo), floorHeight);
    EXPECT_FALSE(ItemHasFlag(pItemInfo, WORLD_ITEM_FALLING));
    // A leftover speed would give the next fall a head start.
    EXPECT_EQ(V(pItemInfo->flFallSpeed), 0.0f);
}

TEST_F(WorldItemsTest, AFallingItemRisesOntoAFloorAboveItAndStopsWithoutOne)
{
    ITEM_STRUCT* pItemInfo = Place(1, 0, 0, 0);
    SetItemFalling(pItemInfo, true);
    // The floor is now 20 units above the item. One step lifts it the whole way, and the stored
    // speed is that distance divided by the frame time.
    floorHeight = 20.0f;
    EXPECT_TRUE(FallStep(pItemInfo));
    EXPECT_EQ(ItemHeight(pItemInfo), 20.0f);
    EXPECT_FLOAT_EQ(V(pItemInfo->flFallSpeed), 20.0f / frameTime);

    // With no floor to land on, the fall ends and the flag is cleared, so the item does not drop
    // forever.
    fFloorFound = false;
    EXPECT_FALSE(FallStep(pItemInfo));
    EXPECT_FALSE(ItemHasFlag(pItemInfo, WORLD_ITEM_FALLING));
}

TEST_F(WorldItemsTest, ASettleRequestIsServedByTheNextUpdate)
{
    // At 50000 the item is far outside the activation range, so the request must be served
    // regardless of distance.
    ITEM_STRUCT* pItemInfo = Place(1, 50000, 0, 0);
    iFloorProp = 9;
    floorHeight = 7.0f;
    // The prop index doubles as a request mark: this value asks the next update to find the floor
    // and the prop the item stands on.
    pItemInfo->iPropIndex = ITEM_PROP_SETTLE;
    UpdateWorldItemActivation();
    EXPECT_EQ(V(pItemInfo->iPropIndex), 9);
    EXPECT_EQ(ItemHeight(pItemInfo), 7.0f);
    EXPECT_EQ(Calls("Level.RemoveItemFromPropList").back(), "-1 ptr");
}

TEST_F(WorldItemsTest, PilesChainRecordsBehindTheirHead)
{
    ITEM_STRUCT* pHead = Place(572, 0, 0, 0);
    // With false as the last argument the record stays out of the world's item list, so it must be
    // joined to a pile or freed by the caller.
    ITEM_STRUCT* pA = CreateNewWorldItem(1, camera, 0, false);
    ITEM_STRUCT* pB = CreateNewWorldItem(2, camera, 0, false);
    ITEM_STRUCT* pC = CreateNewWorldItem(3, camera, 0, false);
    ItemInfoAddToGroup(pHead, pA);
    ItemInfoAddToGroup(pHead, pB);
    ItemInfoAddToGroup(pHead, pC);
    // The count includes the head, so three added records give 4.
    EXPECT_EQ(ItemInfoGetNumInGroup(pHead), 4u);
    // NextSlot is nonzero while another record follows and 0 on the last one. The loader relies on
    // this mark to know where a stored chain ends.
    EXPECT_EQ(V(pHead->NextSlot), 1u);
    EXPECT_EQ(V(pC->NextSlot), 0u);

    // Taking a record from the middle links its neighbours, so A leads straight to C. The removed
    // record gets a null pNext, otherwise freeing it would reach into the pile.
    EXPECT_EQ(ItemInfoRemoveFromGroup(pHead, pB), pHead);
    EXPECT_EQ(ItemInfoGroupGetNext(pA), pC);
    EXPECT_EQ(pB->pNext, nullptr);
    // The head cannot be removed from its own pile: the call returns it and the count stays at 3.
    EXPECT_EQ(ItemInfoRemoveFromGroup(pHead, pHead), pHead);
    EXPECT_EQ(ItemInfoGetNumInGroup(pHead), 3u);

    PList* pList = PLCreate();
    EXPECT_EQ(ItemInfoMakeGroupList(pHead, pList), 3);
    EXPECT_EQ(PLGet(pList, 0), pHead);
    EXPECT_EQ(PLGet(pList, 2), pC);
    PLDestroy(pList);
    // B was taken out of the pile and was never in the world list, so nothing else would free it.
    FreeItemPile(pB);
    EXPECT_EQ(PLLength(gXStatus.plsItemList), 1); // freed with the list at the end
}

TEST_F(WorldItemsTest, ClosingAChestKeepsRemovesOrReplacesIt)
{
    struct Case
    {
        UINT32 uiItemsLeft;
        INT32 iListLength;
        INT32 iFirstItem;
    };
    // An emptied chest vanishes, a chest with one item is replaced by that item, and a chest with
    // two stays. The -1 of the first row is never compared, as the loop goes on before that check.
    const Case cases[] = {{0, 0, -1}, {1, 1, 2}, {2, 1, 572}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.uiItemsLeft);
        ITEM_STRUCT* pChest = Place(572, 300, 0, 400);
        for (UINT32 i = 0; i < c.uiItemsLeft; ++i)
            ItemInfoAddToGroup(pChest, CreateNewWorldItem(2, camera, 0, false));
        ChestClosed(pChest);
        ASSERT_EQ(PLLength(gXStatus.plsItemList), c.iListLength);
        if (c.iListLength == 0)
            continue;
        ITEM_STRUCT* pLeft = ItemInfo(0);
        EXPECT_EQ(ItemNo(pLeft), c.iFirstItem);
        float position[3];
        GetItemPosition(pLeft, position);
        // The single item must lie where the chest stood, although it was created at the camera's
        // position.
        EXPECT_EQ(position[0], 300.0f);
        EXPECT_EQ(position[2], 400.0f);
        if (c.uiItemsLeft == 1)
        {
            // The item takes over the chest's place in the world, so it is shown at once and no
            // longer belongs to a chain.
            EXPECT_TRUE(pLeft->fActive);
            EXPECT_EQ(pLeft->pNext, nullptr);
        }
        // Removing at index 0 until the list is empty lets the next case start with its own chest
        // alone.
        while (PLLength(gXStatus.plsItemList) > 0)
            RemoveItem(0);
    }
}

TEST_F(WorldItemsTest, TakingAnItemPutsItOnTheCursorAndRemovesIt)
{
    ITEM_STRUCT* pItemInfo = Place(2, 0, 0, 0);
    ActivateItem(pItemInfo);
    // The ID is copied first, because a successful pick-up removes the record it is read from.
    const INT32 iID = pItemInfo->iItemID;
    EXPECT_TRUE(PickUpWorldItem(iID));
    EXPECT_EQ(V(gStatus.CursorItem.iItemNo), 2);
    EXPECT_TRUE(gStatus.fItemInCursor);
    EXPECT_EQ(PLLength(gXStatus.plsItemList), 0);
    // The item was active, so taking it must also release its model.
    EXPECT_TRUE(models.empty());
}

TEST_F(WorldItemsTest, TakingWaitsWhileTheCursorHoldsAnItem)
{
    // A cursor that already holds something blocks the pick-up. The result is false, and both the
    // held and the lying item stay as they are.
    CreateCursorItem(1, true);
    ITEM_STRUCT* pItemInfo = Place(2, 0, 0, 0);
    EXPECT_FALSE(PickUpWorldItem(V(pItemInfo->iItemID)));
    EXPECT_EQ(V(gStatus.CursorItem.iItemNo), 1);
    EXPECT_EQ(PLLength(gXStatus.plsItemList), 1);
}

TEST_F(WorldItemsTest, TakingIsRefusedByATriggerAndOpensAContainer)
{
    ITEM_STRUCT* pGuarded = Place(2, 0, 0, 0);
    ActivateItem(pGuarded);
    // The trigger belongs to the model, so the item had to be activated before this could be set.
    Model(pGuarded).fTriggerRefuses = true;
    EXPECT_FALSE(PickUpWorldItem(V(pGuarded->iItemID)));
    EXPECT_EQ(PLLength(gXStatus.plsItemList), 1);
    EXPECT_TRUE(PCItemIsEmpty(gStatus.CursorItem));

    ITEM_STRUCT* pChest = Place(572, 0, 0, 0);
    // A container counts as handled, so the call returns true although the chest stays in the list
    // and nothing reaches the cursor.
    EXPECT_TRUE(PickUpWorldItem(V(pChest->iItemID)));
    EXPECT_EQ(Calls("Interface.ChestDialogOpen").size(), 1u);
    EXPECT_EQ(PLLength(gXStatus.plsItemList), 2);

    // Placing this item makes three in the list, and afterwards there are two. The call returns
    // true and takes the item out of the world, but it does not arrive on the cursor.
    ITEM_STRUCT* pFixed = Place(3, 0, 0, 0, ITEM_MODEL_NO_TAKE);
    EXPECT_TRUE(PickUpWorldItem(V(pFixed->iItemID)));
    EXPECT_TRUE(PCItemIsEmpty(gStatus.CursorItem));
    EXPECT_EQ(PLLength(gXStatus.plsItemList), 2);
}

TEST_F(WorldItemsTest, DroppingPlacesTheCursorItemInFrontOrPlaysCantDrop)
{
    CreateCursorItem(2, true);
    fakes->render.onGetMouseFractions = [](float* u, float* v)
    {
        *u = 0.5f;
        *v = 0.5f;
    };
    // A wall 100 units ahead: the item lands close in front of the party.
    fakes->world.onTraceSegment = [](const float* pStart, float* pEnd, UINT32)
    {
        // The hit point is put 100 units along the line from its start, whatever the requested
        // length was. Start and end must differ, since len is a divisor.
        const float dx = pEnd[0] - pStart[0], dy = pEnd[1] - pStart[1], dz = pEnd[2] - pStart[2];
        const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
        for (int i = 0; i < 3; ++i)
            pEnd[i] = pStart[i] + (pEnd[i] - pStart[i]) * 100.0f / len;
        return 1;
    };
    // No free spot means the drop is refused. The item has to stay on the cursor, or it would be
    // lost.
    fakes->render.onFindFreeSpot = [](float*, float) { return false; };
    EXPECT_FALSE(DropItemInFront());
    EXPECT_EQ(V(gStatus.CursorItem.iItemNo), 2);
    EXPECT_EQ(PLLength(gXStatus.plsItemList), 0);

    fakes->render.onFindFreeSpot = [](float* pPoint, float flRadius)
    {
        EXPECT_EQ(flRadius, 250.0f);
        EXPECT_EQ(pPoint[1], 125.0f); // 125 above the floor at 0
        return true;
    };
    camera[0] = 10.0f;
    camera[2] = 20.0f;
    EXPECT_TRUE(DropItemInFront());
    ASSERT_EQ(PLLength(gXStatus.plsItemList), 1);
    ITEM_STRUCT* pItemInfo = ItemInfo(0);
    EXPECT_EQ(ItemNo(pItemInfo), 2);
    // A dropped item carries this one model flag and no others.
    EXPECT_EQ(V(pItemInfo->uiModelFlags), ITEM_MODEL_DROPPED);
    float position[3];
    GetItemPosition(pItemInfo, position);
    EXPECT_NEAR(position[0], 10.0f, 0.01f); // shortened to nothing: under the camera
    EXPECT_NEAR(position[2], 20.0f, 0.01f);
    // The free spot was searched at height 125, but the item ends at 0 because it settles on the
    // floor after being created.
    EXPECT_EQ(position[1], 0.0f);
    EXPECT_TRUE(PCItemIsEmpty(gStatus.CursorItem));
}

TEST_F(WorldItemsTest, TheItemRulesDropIntoTheWorldThroughTheWorldItems)
{
    CreateCursorItem(3, true);
    fakes->render.onFindFreeSpot = [](float*, float) { return true; };
    // This call belongs to the item rules, so it shows that they are connected to the world items:
    // the cursor is emptied and a record appears in the list.
    EXPECT_TRUE(DropCursorItem());
    ASSERT_EQ(PLLength(gXStatus.plsItemList), 1);
    EXPECT_EQ(ItemNo(ItemInfo(0)), 3);
    EXPECT_TRUE(PCItemIsEmpty(gStatus.CursorItem));
}

TEST_F(WorldItemsTest, NearestPickableItemSkipsFixedAndFarItems)
{
    ITEM_STRUCT* pNear = Place(1, 100, 0, 0);
    // This item is closer than the first but must not be taken, so it has to be passed over in
    // favour of the one at 100.
    ITEM_STRUCT* pNearer = Place(2, 50, 0, 0, ITEM_MODEL_NO_TAKE);
    ITEM_STRUCT* pFar = Place(3, 900, 0, 0);
    for (ITEM_STRUCT* p : {pNear, pNearer, pFar})
    {
        ActivateItem(p);
        // With all three under the mouse, the choice depends on distance and on the flag alone.
        Model(p).fUnderMouse = true;
    }
    EXPECT_EQ(NearestPickableItem(500.0f), V(pNear->iItemID));
    // At a limit of 100 the item placed 100 away no longer counts, and -1 says that nothing was
    // found.
    EXPECT_EQ(NearestPickableItem(100.0f), -1);
    SetItemHighlight(pNear->iItemID, true);
    EXPECT_TRUE(Model(pNear).uiFlags & ITEM_MODEL_HIGHLIGHTED);
    EXPECT_EQ(Calls("Objects.ItemSetHighlight").back(), "ptr true");
}

TEST_F(WorldItemsTest, AnItemIsVisibleNearThePartyWhenItsBoxIsInSight)
{
    // Gives each model a box reaching 10 units to every side of its current position.
    fakes->objects.onItemGetBounds = [this](ItemRep* pRep, float* pMin, float* pMax)
    {
        for (int i = 0; i < 3; ++i)
        {
            pMin[i] = models.at(pRep).position[i] - 10.0f;
            pMax[i] = models.at(pRep).position[i] + 10.0f;
        }
        return true;
    };
    // The trace captures this variable by reference, so changing it later switches the line of
    // sight without installing a new function.
    bool fInSight = true;
    fakes->render.onTraceSegmentMidpoint = [&](const float*, const float*, const float*)
    { return fInSight; };
    // The line of sight is open, yet 2600 is too far to count, while the item at 2400 does.
    ITEM_STRUCT* pFar = Place(1, 2600, 0, 0);
    ActivateItem(pFar);
    EXPECT_FALSE(ItemVisibleNearParty());
    ITEM_STRUCT* pNear = Place(2, 2400, 0, 0);
    ActivateItem(pNear);
    EXPECT_TRUE(ItemVisibleNearParty());
    // Distance alone is not enough: with the view blocked, the nearer item does not count either.
    fInSight = false;
    EXPECT_FALSE(ItemVisibleNearParty());
}

TEST_F(WorldItemsTest, ItemsAreFoundByModelNameOrByName)
{
    std::strcpy(Item(20).zModelName, "Lantern");
    ItemDBRecord& named = Item(21);
    const char16_t wzName[] = u"Rope";
    // Copied as raw bytes because the field belongs to a packed record. The size includes the
    // terminator.
    std::memcpy(named.zName, wzName, sizeof(wzName));
    // Capitals do not matter in either search: item 20 is found by its model name and item 21 by
    // its own name.
    EXPECT_EQ(FindItemByName("LANTERN"), 20);
    EXPECT_EQ(FindItemByName("rope"), 21);
    EXPECT_EQ(FindItemByName("Sword"), -1);
}

TEST_F(WorldItemsTest, WithoutAFloorAnItemStaysWhereItIs)
{
    // This has to come before Place, which already tries to settle the new item.
    fFloorFound = false;
    ITEM_STRUCT* pItemInfo = Place(1, 0, 55.0f, 0);
    EXPECT_FALSE(SettleItemOnFloor(pItemInfo));
    EXPECT_EQ(ItemHeight(pItemInfo), 55.0f);
    EXPECT_EQ(V(pItemInfo->iPropIndex), ITEM_PROP_NONE);
}

TEST_F(WorldItemsTest, ReinitGivesEveryItemAFreshInstance)
{
    ITEM_STRUCT* pItemInfo = Place(2, 0, 0, 0);
    pItemInfo->Item.fIdentified = 1;
    pItemInfo->Item.fExamined = 1;
    // The record itself survives and its pointer stays usable. Its item part is made anew with the
    // same number, so the examined mark is gone.
    ReinitWorldItems();
    EXPECT_EQ(ItemNo(pItemInfo), 2);
    EXPECT_EQ(pItemInfo->Item.fExamined, 0);
}

// ---- drop tables -----------------------------------------------------------

class DropTableTest : public WorldItemsTest
{
  protected:
    void SetUp() override
    {
        WorldItemsTest::SetUp();
        // m_pointers holds addresses of these elements, so the vector must not be resized after
        // they are taken.
        m_tables.resize(2);
        // Zeroed rows count as absent, so a test fills just the rows it needs through Entry.
        std::memset(m_tables.data(), 0, m_tables.size() * sizeof(NamedDropItemTable));
        std::strcpy(m_tables[0].zName, "Goblin Loot");
        std::strcpy(m_tables[1].zName, "BANDED");
        m_pointers = {&m_tables[0], &m_tables[1]};
        m_db.ppTables = nullptr;
        // The database does not own the tables. It points into the fixture's vectors, and the
        // global points at the fixture's m_db.
        m_db.ppNamedTables = m_pointers.data();
        gpDropItemDB = &m_db;
        gXStatus.uiNamedDropTablesInDatabase = 2;
        m_pOutput = PLCreate();
    }
    void TearDown() override
    {
        // The dropped records belong to the output list and not to the world, so they are freed
        // here, before the list that leads to them.
        for (INT32 i = 0; i < PLLength(m_pOutput); ++i)
            FreeItemPile(PLGetAs<ITEM_STRUCT>(m_pOutput, i));
        PLDestroy(m_pOutput);
        // The tables disappear with the fixture, so the count is set back to 0 before the base
        // class tears down.
        gXStatus.uiNamedDropTablesInDatabase = 0;
        WorldItemsTest::TearDown();
    }
    // The leading 1 marks the row as present. The row index matters too, because value bands are
    // tied to rows by some tables' settings and draws follow the order of the rows.
    void Entry(UINT32 uiTable, UINT32 uiIndex, UINT16 usItem, UINT8 ubChance)
    {
        m_tables[uiTable].Entry[uiIndex] = {1, usItem, ubChance};
    }
    std::vector<INT32> Made() const
    {
        std::vector<INT32> items;
        for (INT32 i = 0; i < PLLength(m_pOutput); ++i)
            items.push_back(ItemNo(PLGetAs<ITEM_STRUCT>(m_pOutput, i)));
        return items;
    }

    std::vector<NamedDropItemTable> m_tables;
    std::vector<NamedDropItemTable*> m_pointers;
    DropItemDatabase m_db{};
    PList* m_pOutput = nullptr;
};

TEST_F(DropTableTest, TablesAreFoundByNameIgnoringCase)
{
    // The result is the table's position. The whole name must match, so "Goblin" alone finds
    // nothing.
    EXPECT_EQ(FindDropTableByName("goblin loot"), 0);
    EXPECT_EQ(FindDropTableByName("Banded"), 1);
    EXPECT_EQ(FindDropTableByName("Goblin"), -1);
}

TEST_F(DropTableTest, ChanceZeroEntriesAlwaysDropAndCandidatesAreDrawnByWeight)
{
    // Chance 0 means the item drops without any roll. It is no candidate in the draw either, so
    // the next row becomes candidate 0.
    Entry(0, 0, 1, 0);  // always
    Entry(0, 1, 2, 30); // candidate 0
    Entry(0, 2, 3, 70); // candidate 1
    // Total 100: pick candidate 1, roll 80 (refused: 70 < 80), pick
    // candidate 0, roll 30 (taken).
    fixtures::ScriptedRandom random(
        {RandFor(2, 1), RandFor(100, 80), RandFor(2, 0), RandFor(100, 30)});
    // One drawn item was asked for, and the item that always drops comes on top of it, which makes
    // 2.
    EXPECT_EQ(RollDropTable(m_pOutput, 0, 1), 2u);
    EXPECT_EQ(Made(), (std::vector<INT32>{1, 2}));
    // Each attempt uses two draws, one to pick a candidate and one to roll against its chance. The
    // refused attempt counts too, and a roll equal to the chance, 30 against 30, succeeds.
    EXPECT_EQ(random.Drawn(), 4u);
}

TEST_F(DropTableTest, AZeroTotalChanceDropsNothing)
{
    m_tables[1].fValueBands = 1;
    Item(2, 5000000); // outside every band
    // An item with chance 0 drops even though its value of 5000000 fits no band.
    Entry(1, 0, 2, 0);
    m_tables[1].Entry[0].ubChance = 0;
    // Too few candidates: every present entry counts, and none has weight.
    EXPECT_EQ(RollDropTable(m_pOutput, 1, 3), 1u); // the always-drop entry only
    EXPECT_EQ(Made(), (std::vector<INT32>{2}));
    // The return value is the length of the output list, not the number just added. The unknown
    // table adds nothing, so the 1 is the item from the call before.
    EXPECT_EQ(RollDropTable(m_pOutput, 7, 3), 1u); // no such table
}

TEST_F(DropTableTest, ValueBandsFollowThePartysAverageLevel)
{
    // Both members are at level 7, so the average is exactly 7 and rounding plays no part.
    AddMember(2).uiExpLevel = 7;
    AddMember(3).uiExpLevel = 7;
    Item(1, 0);
    // The values 999 and 1000 sit on either side of the upper limit for this level, so item 3 is
    // just too valuable.
    Item(2, 999);
    Item(3, 1000);
    m_tables[1].fValueBands = 1;
    Entry(1, 0, 1, 10);
    Entry(1, 1, 2, 10);
    Entry(1, 2, 3, 10);
    // Level 7 admits rows 1 (0..499) and 2 (50..999): items 1 and 2.
    fixtures::ScriptedRandom random({RandFor(2, 1), RandFor(20, 0), RandFor(1, 0), RandFor(20, 0)});
    EXPECT_EQ(RollDropTable(m_pOutput, 1, 2), 2u);
    // The list keeps the order of the draws. The first draw takes candidate 1, which is item 2,
    // and leaves item 1 as the last candidate.
    EXPECT_EQ(Made(), (std::vector<INT32>{2, 1}));
}

// ---- item piles of saved levels ----------------------------------------------

class ItemPileFileTest : public WorldItemsTest
{
  protected:
    std::string Path() const { return "Level.sav"; }

    // Wraps a payload in a well-formed ITEM chunk, so that a damaged payload is judged by the pile
    // loader and not by the chunk reader.
    void WriteChunk(const std::vector<UINT8>& payload)
    {
        CChunkFile file;
        ASSERT_TRUE(file.Create(Path().c_str()));
        ASSERT_TRUE(file.BeginChunk(MakeChunkID("ITEM")));
        ASSERT_TRUE(file.Write(payload.data(), UINT32(payload.size())));
        ASSERT_TRUE(file.EndChunk());
        ASSERT_TRUE(file.Close());
    }

    // False can also mean that the file or chunk could not be opened, so tests that expect a
    // refusal check the list or the debug output as well.
    bool ReadChunk(bool fMaster = false)
    {
        CChunkFile file;
        if (!file.OpenRead(Path().c_str()) || !file.BeginChunk())
            return false;
        const bool fRead = LoadItemPiles(file, fMaster);
        file.Close();
        return fRead;
    }
};

TEST_F(ItemPileFileTest, PilesWrittenAreReadBackWithTheirChains)
{
    ITEM_STRUCT* pLoose = Place(1, 10, 0, 20, ITEM_MODEL_INITIAL_STATUS);
    // The invisible flag makes the item searchable once it is loaded again, which the last two
    // checks rely on.
    SetItemFlags(pLoose, WORLD_ITEM_INVISIBLE, true);
    ITEM_STRUCT* pChest = Place(572, 30, 0, 40);
    ItemInfoAddToGroup(pChest, CreateNewWorldItem(2, camera, 0, false));
    ItemInfoAddToGroup(pChest, CreateNewWorldItem(3, camera, 0, false));
    ActivateItem(pChest);
    // The model now stands at 33 while the record still says 30, so the file shows which of the
    // two was written.
    Model(pChest).position[0] = 33.0f;

    {
        CChunkFile file;
        ASSERT_TRUE(file.Create(Path().c_str()));
        ASSERT_TRUE(file.BeginChunk(MakeChunkID("ITEM")));
        ASSERT_TRUE(SaveItemPiles(file, true));
        ASSERT_TRUE(file.EndChunk());
        ASSERT_TRUE(file.Close());
    }
    // These checks read the old records, so they have to come before the lists are released below.
    EXPECT_EQ(V(pChest->iSaved), 1);
    EXPECT_EQ(V(pLoose->uiModelFlags), 0u); // the master status clears bit 3
    // The old items and searchables must be gone before loading, or the counts below could be met
    // by leftovers. The lists are then created again for the loader to fill.
    ReleaseItemLists();
    ClearSearchables();
    ASSERT_TRUE(InitItemLists());

    ASSERT_TRUE(ReadChunk());
    ASSERT_EQ(PLLength(gXStatus.plsItemList), 2);
    ITEM_STRUCT* pLoaded = ItemInfo(1);
    EXPECT_EQ(ItemNo(pLoaded), 572);
    EXPECT_EQ(ItemInfoGetNumInGroup(pLoaded), 3u);
    EXPECT_EQ(ItemNo(pLoaded->pNext->pNext), 3);
    // Loading does not look for the floor itself. It leaves the request that the next activation
    // update will serve.
    EXPECT_EQ(V(pLoaded->iPropIndex), ITEM_PROP_SETTLE);
    // The chest was active when it was saved, but a loaded record starts inactive and without a
    // model, since a model from the earlier session no longer exists.
    EXPECT_FALSE(pLoaded->fActive);
    EXPECT_EQ(pLoaded->p3D, nullptr);
    float position[3];
    GetItemPosition(pLoaded, position);
    EXPECT_EQ(position[0], 33.0f); // refreshed from the model when written
    EXPECT_EQ(SearchableCount(), 1u);
    // The invisible loose item was placed first, so it is also first in the loaded list.
    EXPECT_EQ(SearchableAt(0)->pItem, ItemInfo(0));
}

TEST_F(ItemPileFileTest, APileRunningPastTheChunkIsCutAndFreed)
{
    ITEM_STRUCT record{};
    ClearPCItemRecord(&record.Item);
    record.Item.iItemNo = 1;
    record.NextSlot = 1; // says more follow, but the chunk ends
    UINT8 bytes[ITEM_STRUCT_SIZE];
    ItemStructToBytes(record, bytes);
    fixtures::ByteWriter payload;
    // Two piles are announced and two records follow, so the count itself fits the chunk. The
    // failure comes later, when the second pile's chain asks for a third record.
    payload.U32(2);
    // The same record is stored a second time with the mark cleared, which gives a complete pile
    // of one.
    record.NextSlot = 0;
    UINT8 single[ITEM_STRUCT_SIZE];
    ItemStructToBytes(record, single);
    payload.Bytes(single, sizeof(single)); // pile 0: whole
    payload.Bytes(bytes, sizeof(bytes));   // pile 1: chain cut by the end
    WriteChunk(payload.Data());
    fixtures::CapturedDebugOutput debug;
    EXPECT_FALSE(ReadChunk());
    // The whole pile read before the fault stays in the list, and just the unfinished one is
    // dropped.
    EXPECT_EQ(PLLength(gXStatus.plsItemList), 1);
    EXPECT_TRUE(debug.Contains("LoadItem: FileRead failed"));
    EXPECT_TRUE(debug.Contains("LoadItemStatus: ERROR - LoadItem failed, index 1"));
}

TEST_F(ItemPileFileTest, AStoredPositionOrFallSpeedThatIsNotFiniteIsRefused)
{
    struct Field
    {
        size_t uiAt;
        const char* zMessage;
    };
    // Bytes 21, 25 and 29 hold the three coordinates and byte 53 the fall speed, the offsets that
    // the stored image test checks.
    const Field fields[] = {{21, "the item's position is not a finite number"},
                            {25, "the item's position is not a finite number"},
                            {29, "the item's position is not a finite number"},
                            {53, "the item's fall speed is not a finite number"}};
    for (const Field& field : fields)
        for (float flBad : {std::nanf(""), INFINITY, -INFINITY})
        {
            SCOPED_TRACE(testing::Message() << flBad << " at " << field.uiAt);
            ITEM_STRUCT record{};
            ClearPCItemRecord(&record.Item);
            record.Item.iItemNo = 1;
            UINT8 bytes[ITEM_STRUCT_SIZE];
            ItemStructToBytes(record, bytes);
            // The bad number is put into the finished bytes, so the rest of the record stays valid
            // and the message must come from this field.
            PutLEFloat(bytes + field.uiAt, flBad);
            fixtures::ByteWriter payload;
            payload.U32(1).Bytes(bytes, sizeof(bytes));
            WriteChunk(payload.Data());
            fixtures::CapturedDebugOutput debug;
            EXPECT_FALSE(ReadChunk());
            // The pile must not reach the list, since a position that is not a number would spoil
            // later distance and floor checks.
            EXPECT_EQ(PLLength(gXStatus.plsItemList), 0);
            EXPECT_TRUE(debug.Contains(field.zMessage));
        }
}

TEST_F(ItemPileFileTest, APileCountTheChunkCannotHoldIsRefused)
{
    fixtures::ByteWriter payload;
    // The payload claims 2147483647 piles but has room for one record. The count has to be refused
    // before anything is read or reserved for it, so even the record that is present does not
    // appear in the list.
    payload.U32(0x7FFFFFFF).Zeros(ITEM_STRUCT_SIZE);
    WriteChunk(payload.Data());
    fixtures::CapturedDebugOutput debug;
    EXPECT_FALSE(ReadChunk());
    EXPECT_EQ(PLLength(gXStatus.plsItemList), 0);
    EXPECT_TRUE(debug.Contains("item piles do not fit"));
}
} // namespace
