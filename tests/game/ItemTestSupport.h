/*
 * Replaces the global item database, string list and game status with data owned by an ItemWorld,
 * and puts the former values back when it is destroyed. A test creates the world, adds item
 * records, members and inventory, then calls the item rules, which find all of it through the
 * globals. What the rules send to the interface passes through hooks into the lists of
 * RecordingServices, where the test reads it. Worlds that overlap must be destroyed in reverse
 * order of creation, since each restores what it found.
 */
#pragma once
// A small item world for the item-rule tests: an item database and game
// texts built in memory, a party block, and services that record what the
// item rules asked of the interface.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "QuietNeighbours.h"
#include "fixtures/NotBuiltFixtures.h"
#include "fixtures/ServiceFakes.h"
#include "fixtures/StartStandIns.h"
#include "game/Gameloop.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/PCItem.h"
#include "game/Strings.h"

namespace itemtest
{
// Fields of packed records are read by value (gtest binds references).
inline INT32 No(const PCItem& item)
{
    return item.iItemNo;
}
// The parameter is a properly aligned copy of the field, and returning it gives gtest a temporary
// to bind to.
template <typename T> T Val(T value)
{
    return value;
}

struct Message
{
    INT32 iSlot; // -1: message box line or message box
    // An owned copy, so it stays readable after the caller reuses its text buffer.
    std::u16string text;
};

// The neighbouring subsystems as the shared recording fakes, with what the
// item rules asked of the interface gathered by kind. The routines of the
// game rules that are not built yet are counted.
class RecordingServices
{
  public:
    RecordingServices()
    {
        // Comes before the handlers below, so that those assigned here are the ones in force.
        gametest::AnswerQuietly(fakes);
        fakes.mainScreen.onMGSCharacterMessage = [this](INT32 iSlot, const char16_t* wzText) {
            characterMessages.push_back({iSlot, wzText});
        };
        // Keeps only the text; the other arguments are dropped, so tests cannot check them here.
        fakes.mainScreen.onMGSTextBoxAddMessage =
            [this](UINT32, const char16_t* wzText, INT32, INT32, bool)
        { messageBoxLines.push_back(wzText); };
        fakes.interface.onShowScreenMessage = [this](const char16_t* wzText)
        { messageBoxes.push_back(wzText); };
        fakes.conversation.onPlayPCQuote = [this](PCRecord* pPC, INT32 iQuote, INT32, INT32, UINT32)
        {
            // Turns the pointer into a slot number: &gStatus.Char[2] is recorded as 2. This holds
            // only for characters inside the current gStatus.Char array.
            quotes.push_back({INT32(pPC - gStatus.Char), iQuote});
        };
    }
    // The handlers hold the address of this object, and a copy's handlers would still write into
    // the lists of the first one.
    RecordingServices(const RecordingServices&) = delete;
    RecordingServices& operator=(const RecordingServices&) = delete;

    fixtures::GameplayHookStandIns gameplayHooks;
    fixtures::ServiceFakes fakes;
    fixtures::ExpectNotBuilt pending{{"ClassAbilities.*", "GameplayMods.*", "GameplayCode.*",
                                      "ItemManager.*", "NPCManager.*", "NPCScriptingFacts.*"}};
    std::vector<Message> characterMessages;
    std::vector<std::u16string> messageBoxLines;
    std::vector<std::u16string> messageBoxes;
    std::vector<std::pair<INT32, INT32>> quotes;

    // Calls of a routine of the game rules that is not built yet.
    size_t PendingCalls(const std::string& name) const { return pending.Calls(name); }
};

// Game texts used by the tests: "T<n>" with the arguments the text takes.
inline std::map<UINT32, std::u16string> DefaultTexts()
{
    // Numbers that are not listed read as empty strings once SetTexts has installed the table.
    return {{487, u"Unknown %s"},    {488, u"%s taken"},    {489, u"%s to party"},
            {490, u"%s is cursed!"}, {491, u"No weapons"},  {492, u"Swapped"},
            {493, u"All swapped"},   {494, u"Bound"},       {495, u"%s: %s needs %s"},
            {496, u"%s can't %s"},   {501, u"Cannot take"}, {502, u"Not now"},
            {1263, u"Keep it"},      {2003, u"%s dropped"}, {2314, u"No room"},
            {351, u"Found"},         {352, u"gold"},        {1114 + 22, u"arrows"},
            {1114 + 1, u"sword"},    {1114 + 18, u"wand"}};
}

class ItemWorld
{
  public:
    ItemWorld()
    {
        // The cast limits the copy to the GameStatusRecord part; the Char and XChar pointers are
        // saved on their own below.
        m_savedStatus = static_cast<GameStatusRecord&>(gStatus);
        m_uiSavedItems = gXStatus.uiItemsInDatabase;
        m_pSavedDB = gpItemDB;
        m_ppSavedStrings = gppStringList;
        m_uiSavedStrings = giStringListLen;
        m_iSavedScreen = gCurrentScreen.iScreenId;

        m_pSavedChar = gStatus.Char;
        m_pSavedXChar = gStatus.XChar;
        // References into the database stay valid while tests add records.
        m_items.reserve(1024);
        std::memset(static_cast<GameStatusRecord*>(&gStatus), 0, sizeof(GameStatusRecord));
        // Both pointers are null when AllocateStatusChars runs, so the new arrays take their place
        // while the saved ones stay untouched.
        gStatus.Char = nullptr;
        gStatus.XChar = nullptr;
        AllocateStatusChars(&gStatus);
        // Zeroed memory is not relied on as an empty item. The cursor, the party inventory and the
        // items of each character all go through ClearPCItemRecord.
        ClearPCItemRecord(&gStatus.CursorItem);
        for (PCItem& item : gStatus.PartyItem)
        {
            ClearPCItemRecord(&item);
        }
        for (UINT32 i = 0; i < MAX_CHARS; ++i)
        {
            for (PCItem& item : gStatus.Char[i].EquippedItem)
            {
                ClearPCItemRecord(&item);
            }
            for (PCItem& item : gStatus.Char[i].CarriedItem)
            {
                ClearPCItemRecord(&item);
            }
        }
        gStatus.fGameStarted = 1;
        gStatus.iCurrentLevel = 3;
        gCurrentScreen.iScreenId = MAIN_GAME_SCREEN;
        SetTexts(DefaultTexts());
        // No record exists yet, so this leaves a null database with a count of 0 until the first
        // call of Item.
        Install();
    }
    ~ItemWorld()
    {
        // Shutdown and freeing come first, while gStatus still points to this world's arrays.
        // After the restore, FreeStatusChars would free the saved arrays instead.
        PCItemShutdown();
        FreeStatusChars(&gStatus);
        static_cast<GameStatusRecord&>(gStatus) = m_savedStatus;
        gStatus.Char = m_pSavedChar;
        gStatus.XChar = m_pSavedXChar;
        gXStatus.uiItemsInDatabase = m_uiSavedItems;
        gpItemDB = m_pSavedDB;
        gppStringList = m_ppSavedStrings;
        giStringListLen = m_uiSavedStrings;
        gCurrentScreen.iScreenId = m_iSavedScreen;
    }
    ItemWorld(const ItemWorld&) = delete;
    ItemWorld& operator=(const ItemWorld&) = delete;

    // A new item record at the given number (the database grows to hold it).
    ItemDBRecord& Item(UINT32 uiNumber, UINT8 ubType, UINT16 usSubtype, const char16_t* wzName)
    {
        // Number 1023 brings the size to 1024, the reserved capacity. A higher number could move
        // the array and break references returned earlier. Numbers passed over become empty
        // records.
        if (m_items.size() <= uiNumber)
        {
            m_items.resize(uiNumber + 1);
        }
        ItemDBRecord record = {};
        // Longer names are cut at ITEM_NAME_LENGTH; after a shorter one the zeroed record supplies
        // the terminator.
        for (UINT32 i = 0; wzName[i] != 0 && i < ITEM_NAME_LENGTH; ++i)
        {
            record.zName[i] = wzName[i];
        }
        record.ubType = ubType;
        record.usSubtype = usSubtype;
        // Types 0 to 3 get skill 1, type 4 and above get -1. Tests can change this and the other
        // defaults through the returned reference.
        record.bSkill = ubType <= 3 ? 1 : -1;
        // The masks start with every bit set, because a zeroed record would match no profession or
        // race bit.
        record.usProfessionMask = 0xFFFF;
        record.uiRaceMask = 0xFFFFFFFF;
        record.ubGender = 3;
        for (ItemRequirement& need : record.AttributeRequirement)
        {
            // In the zeroed record the index would be 0, which looks like a real entry, so unused
            // requirements are marked with -1.
            need.bIndex = -1;
        }
        for (ItemRequirement& need : record.SkillRequirement)
        {
            need.bIndex = -1;
        }
        m_items[uiNumber] = record;
        // Growing the vector changes the count and may change the address, so both globals are
        // refreshed.
        Install();
        return m_items[uiNumber];
    }
    ItemDBRecord& Stackable(UINT32 uiNumber, UINT8 ubType, UINT16 usSubtype, const char16_t* wzName,
                            UINT8 ubMax)
    {
        // The record is already installed and the reference points into the database, so the
        // changes below need no further Install.
        ItemDBRecord& record = Item(uiNumber, ubType, usSubtype, wzName);
        record.ubMultiKind = MULTI_STACK;
        record.ubMaxPerSlot = ubMax;
        record.CountDice = {0, 1, 1};
        return record;
    }

    void SetTexts(const std::map<UINT32, std::u16string>& texts)
    {
        // Replaces the whole table instead of adding to it: a test that passes its own map loses
        // the default texts. Text numbers must be below 2400.
        m_texts.assign(2400, std::u16string());
        for (const auto& [uiNumber, text] : texts)
        {
            m_texts[uiNumber] = text;
        }
        // Pointers are collected only after the last text is set, since assigning to a string can
        // move its characters.
        m_textPointers.clear();
        for (std::u16string& text : m_texts)
        {
            m_textPointers.push_back(text.data());
        }
        gppStringList = m_textPointers.data();
        giStringListLen = UINT32(m_textPointers.size());
    }

    // An occupied party slot with a character able to act.
    PCRecord* Member(INT32 iSlot, const char16_t* wzName = u"Ann")
    {
        // The slot must be below MAX_CHARS. The pointer stays good until the world is destroyed.
        PCRecord* pPC = &gStatus.Char[iSlot];
        pPC->fInParty = 1;
        pPC->uiHP = 10;
        pPC->uiHPMax = 10;
        pPC->uiExpLevel = 1;
        for (UINT32 i = 0; wzName[i] != 0 && i < 9; ++i)
        {
            pPC->wszName[i] = wzName[i];
        }
        // A slot counts as filled through two records, the character's fInParty and this flag, so
        // both are set.
        gStatus.XChar[iSlot].fOccupied = 1;
        return pPC;
    }

    // Builds a loose item without looking at the database; a test that needs its record must add
    // one with Item.
    static PCItem NewItem(UINT32 uiNumber, UINT8 ubCount = 0, bool fIdentified = true)
    {
        PCItem item;
        ClearPCItemRecord(&item);
        item.iItemNo = INT32(uiNumber);
        item.ubCount = ubCount;
        item.fIdentified = fIdentified ? 1 : 0;
        return item;
    }

    // Puts items into the party inventory in order.
    static void Inventory(const std::vector<PCItem>& items)
    {
        // Empties all entries first, so a shorter list leaves nothing of an earlier one behind.
        for (PCItem& entry : gStatus.PartyItem)
        {
            ClearPCItemRecord(&entry);
        }
        for (size_t i = 0; i < items.size(); ++i)
        {
            gStatus.PartyItem[i] = items[i];
        }
        // The count must agree with the entries: three items fill entries 0 to 2 and give 3. The
        // list must fit into PartyItem.
        gStatus.uiPartyItemCount = UINT32(items.size());
    }

    // As a member it is ready before the constructor body runs and still there during the
    // destructor body, so calls made by setup and shutdown meet the fakes.
    RecordingServices services;

  private:
    void Install()
    {
        // Null is set explicitly, since data() of an empty vector need not be null.
        gpItemDB = m_items.empty() ? nullptr : m_items.data();
        gXStatus.uiItemsInDatabase = UINT32(m_items.size());
    }

    std::vector<ItemDBRecord> m_items;
    std::vector<std::u16string> m_texts;
    // Points into the strings of m_texts, so it is valid only until those are changed.
    std::vector<WCHAR16*> m_textPointers;
    GameStatusRecord m_savedStatus = {};
    PCRecord* m_pSavedChar = nullptr;
    XCharRecord* m_pSavedXChar = nullptr;
    UINT32 m_uiSavedItems = 0;
    ItemDBRecord* m_pSavedDB = nullptr;
    WCHAR16** m_ppSavedStrings = nullptr;
    UINT32 m_uiSavedStrings = 0;
    INT32 m_iSavedScreen = 0;
};
} // namespace itemtest
