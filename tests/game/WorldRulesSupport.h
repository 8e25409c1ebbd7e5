/*
 * Lets a test steer the game's item and search code through plain fields, because the handlers
 * installed on the recording services read the camera, floor, timer and flag fields at the moment
 * of each call. SetUp saves the item-database globals, clears the party's items, installs the
 * handlers and only then builds the item lists. Each model load hands out a key into one map, and
 * later service calls with that key read or change its entry. TearDown releases the lists while
 * the fakes still stand, then puts the globals back.
 */
#pragma once
// Test support for world items, searching and game time: the character-rule
// party, recording fakes of the neighbouring services with a small fake
// world behind them (a flat floor, item models with positions and flags, a
// camera), an item database and the world-item list.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CharacterRulesSupport.h"
#include "fixtures/Fixtures.h"
#include "fixtures/NotBuiltFixtures.h"
#include "fixtures/ServiceFakes.h"
#include "game/GameplayDatabase.h"
#include "game/ItemManager.h"
#include "game/PCItem.h"
#include "game/Search.h"
#include "platform/FileManager.h"

namespace worldrules
{
using charrules::RandFor;

// What the object fakes remember of one model. A test sets fUnderMouse or fTriggerRefuses to
// choose an answer, and reads the other fields to see what the item code did.
struct FakeModel
{
    float position[3] = {0, 0, 0};
    UINT32 uiFlags = 0;
    bool fInWorld = false;
    bool fUnderMouse = false;
    bool fGlowing = false;
    bool fTriggerRefuses = false;
    std::string name;
};

inline float Length3(const float* a, const float* b)
{
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

class WorldRulesTest : public charrules::CharacterRulesTest
{
  protected:
    void SetUp() override
    {
        CharacterRulesTest::SetUp();
        // Item() points these globals at m_items, which dies with the fixture, so the old values
        // are kept for TearDown.
        m_pSavedItemDB = gpItemDB;
        m_uiSavedItems = gXStatus.uiItemsInDatabase;
        m_pSavedDropDB = gpDropItemDB;
        // Item() returns references into this vector. With item numbers below 1024 a resize never
        // moves the records, so references from earlier calls stay valid.
        m_items.reserve(1024);
        SetGameDirectory(dir.Path().c_str());
        // One byte is enough, since onLoadItemRep answers the load without opening a file.
        dir.WriteFile("Data/Items3D/questionmark.ITM", std::string("m"));
        dir.WriteFile("Data/Items3D/Dagger.ITM", std::string("m"));
        ClearPCItemRecord(&gStatus.CursorItem);
        for (PCItem& item : gStatus.PartyItem)
            ClearPCItemRecord(&item);
        for (UINT32 c = 0; c < MAX_CHARS; ++c)
        {
            for (PCItem& item : gStatus.Char[c].EquippedItem)
                ClearPCItemRecord(&item);
            for (PCItem& item : gStatus.Char[c].CarriedItem)
                ClearPCItemRecord(&item);
        }
        InstallWorld();
        ASSERT_TRUE(InitItemLists());
        SetHideInvisibleItems(true);
    }

    void TearDown() override
    {
        // A failed assertion in SetUp does not stop gtest from running TearDown, so the lists may
        // not exist here. They go before fakes.reset(), so a model destroyed on the way still
        // reaches its handler.
        if (gXStatus.plsItemList != nullptr)
            ReleaseItemLists();
        ClearSearchables();
        gpItemDB = m_pSavedItemDB;
        gXStatus.uiItemsInDatabase = m_uiSavedItems;
        gpDropItemDB = m_pSavedDropDB;
        SetGameDirectory(nullptr);
        fakes.reset();
        CharacterRulesTest::TearDown();
    }

    // An item record at a number (the database grows to hold it).
    ItemDBRecord& Item(UINT32 uiNumber, INT32 iValue = 10, UINT8 ubFlags = 0)
    {
        // Asking for number 7 gives a size of 8. The numbers skipped over hold value-initialised
        // records without the -1 marks set below.
        if (m_items.size() <= uiNumber)
            m_items.resize(uiNumber + 1);
        ItemDBRecord record = {};
        record.zName[0] = u'I';
        record.iValue = iValue;
        record.ubFlags = ubFlags;
        record.bSkill = -1;
        for (ItemRequirement& need : record.AttributeRequirement)
            need.bIndex = -1;
        for (ItemRequirement& need : record.SkillRequirement)
            need.bIndex = -1;
        // Asking for the same number again starts it afresh and drops changes made through an
        // earlier reference.
        m_items[uiNumber] = record;
        gpItemDB = m_items.data();
        gXStatus.uiItemsInDatabase = UINT32(m_items.size());
        return m_items[uiNumber];
    }

    ITEM_STRUCT* Place(UINT32 uiItemNo, float x, float y, float z, UINT32 uiModelFlags = 0)
    {
        const float position[3] = {x, y, z};
        return CreateNewWorldItem(INT32(uiItemNo), position, uiModelFlags, true);
    }

    // A destroyed model is no longer in the map, so at() throws here and does not invent an empty
    // entry.
    FakeModel& Model(const ITEM_STRUCT* pItemInfo) { return models.at(pItemInfo->p3D); }

    std::vector<std::string> Calls(const std::string& routine) const
    {
        return fakes->log.Arguments(routine);
    }

    fixtures::TempDir dir;
    std::unique_ptr<fixtures::ServiceFakes> fakes = std::make_unique<fixtures::ServiceFakes>();
    std::map<ItemRep*, FakeModel> models;
    // Read by both camera position handlers and by the distance handler, so the three agree.
    float camera[3] = {0, 0, 0};
    float floorHeight = 0.0f;
    bool fFloorFound = true;
    INT32 iFloorProp = 5;
    float frameTime = 0.1f;
    bool fOctree = true;
    bool fLineClear = true;
    float heading = 0.0f;
    UINT32 uiGroundFlags = 0;

  private:
    void InstallWorld()
    {
        fixtures::RecordingWorldServices& world = fakes->world;
        // The height goes into the point's y as well as into the return value. With fFloorFound
        // false the point is left untouched and 0 is returned.
        world.onGetFloorHeight = [this](float* pPoint, bool* pfFound, bool, float)
        {
            *pfFound = fFloorFound;
            if (fFloorFound)
                pPoint[1] = floorHeight;
            return fFloorFound ? floorHeight : 0.0f;
        };
        world.onGetFloorPropIndex = [this] { return iFloorProp; };
        world.onFrameTimerEvent = [this](UINT32) { return frameTime; };
        world.onGetGDCameraPosition = [this](float* p)
        {
            p[0] = camera[0];
            p[1] = camera[1];
            p[2] = camera[2];
        };
        world.onIsOctreeLoaded = [this] { return fOctree; };
        world.onIsLineClear = [this](const float*, const float*, bool) { return fLineClear; };
        world.onGetGDCameraHeading = [this] { return heading; };
        world.onGroundRegionFlags = [this] { return uiGroundFlags; };
        fakes->render.onGetWorldCameraPosition = [this](float* p)
        {
            p[0] = camera[0];
            p[1] = camera[1];
            p[2] = camera[2];
        };
        fixtures::RecordingObjectServices& objects = fakes->objects;
        objects.onLoadItemRep = [this](const char* zName, ItemRep** ppRep)
        {
            // The handle is just the address of a byte in m_modelSlots, used as a key. The count
            // wraps, so the 257th load gets the first address again and replaces that model's
            // entry.
            ItemRep* pRep = reinterpret_cast<ItemRep*>(&m_modelSlots[m_uiNextModel++ % 256]);
            models[pRep] = FakeModel{};
            models[pRep].name = zName;
            *ppRep = pRep;
            return true;
        };
        objects.onDestroyItemRep = [this](ItemRep* pRep) { models.erase(pRep); };
        objects.onItemSetPosition = [this](ItemRep* pRep, const float* p)
        { std::copy(p, p + 3, models.at(pRep).position); };
        objects.onItemGetPosition = [this](ItemRep* pRep, float* p)
        { std::copy(models.at(pRep).position, models.at(pRep).position + 3, p); };
        objects.onItemSetRepFlags = [this](ItemRep* pRep, UINT32 uiMask, bool fOn)
        {
            UINT32& flags = models.at(pRep).uiFlags;
            // Only the bits in the mask change: flags 6 with mask 2 switched off leave 4.
            flags = fOn ? (flags | uiMask) : (flags & ~uiMask);
        };
        objects.onItemGetRepFlags = [this](ItemRep* pRep) { return models.at(pRep).uiFlags; };
        objects.onItemAddToWorld = [this](ItemRep* pRep) { models.at(pRep).fInWorld = true; };
        objects.onItemRemoveFromWorld = [this](ItemRep* pRep) { models.at(pRep).fInWorld = false; };
        objects.onItemDistanceFromCamera = [this](ItemRep* pRep)
        { return Length3(models.at(pRep).position, camera); };
        objects.onItemIsUnderMouse = [this](ItemRep* pRep) { return models.at(pRep).fUnderMouse; };
        objects.onItemStartGlow = [this](ItemRep* pRep) { models.at(pRep).fGlowing = true; };
        objects.onItemFireTrigger = [this](ItemRep* pRep)
        { return !models.at(pRep).fTriggerRefuses; };
        objects.onItemGetTopPosition = [this](ItemRep* pRep, float* p)
        {
            std::copy(models.at(pRep).position, models.at(pRep).position + 3, p);
            // The top lies 50 above the model's position, so a model at y 10 reports 60.
            p[1] += 50.0f;
        };
    }

    std::vector<ItemDBRecord> m_items;
    ItemDBRecord* m_pSavedItemDB = nullptr;
    UINT32 m_uiSavedItems = 0;
    DropItemDatabase* m_pSavedDropDB = nullptr;
    UINT8 m_modelSlots[256] = {};
    UINT32 m_uiNextModel = 0;
};
} // namespace worldrules
