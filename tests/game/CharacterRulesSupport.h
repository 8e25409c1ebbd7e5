#pragma once
// Test support for the character rules: a party in gStatus built by the
// tests, a recording fake of the neighbouring services, a table of game
// texts and scripted random draws.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "QuietNeighbours.h"
#include "fixtures/Fixtures.h"
#include "fixtures/NotBuiltFixtures.h"
#include "fixtures/ServiceFakes.h"
#include "fixtures/StartStandIns.h"
#include "game/AttributesSkills.h"
#include "game/CharacterRecord.h"
#include "game/Gameloop.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/GameplayMods.h"
#include "game/PCItem.h"
#include "game/Strings.h"
#include "platform/Clock.h"
#include "platform/WideString.h"

namespace charrules
{
struct QueuedAction
{
    UINT32 uiEvent;
    std::u16string text;
    std::vector<UINT8> data;
};

struct SlotMessage
{
    INT32 iSlot;
    std::u16string text;
};

struct BoxLine
{
    std::u16string text;
    UINT32 uiPalette;
};

// The routines of the game rules that are not built yet: their calls are
// counted instead of failing the test.
inline std::vector<std::string> PendingRules()
{
    return {"ClassAbilities.*", "GameplayMods.*", "GameplayTime.*",
            "GameplayCode.*",   "NPCManager.*",   "NPCScriptingFacts.*",
            "MonsterManager.*", "ItemManager.*",  "LoadSaveGame.*"};
}

// The neighbouring subsystems as the shared recording fakes, with what the
// character rules asked of them gathered by kind and the answers a test sets.
class RecordingServices
{
  public:
    RecordingServices()
    {
        gametest::AnswerQuietly(fakes);
        fakes.combat.onSpellRealm = [this](UINT32 uiSpell)
        {
            auto it = spellRealm.find(uiSpell);
            return it == spellRealm.end() ? -1 : it->second;
        };
        fakes.combat.onSpellBaseCost = [this](UINT32 uiSpell)
        {
            auto it = spellCost.find(uiSpell);
            return it == spellCost.end() ? 0 : it->second;
        };
        fakes.combat.onRollSpellEffectDice = [this](UINT32) { return iSpellDiceRoll; };
        fakes.combat.onRecheckActionsOnChar = [this](INT32 iSlot, INT32 iMode) {
            recheckedActions.push_back({iSlot, iMode});
        };
        fakes.combat.onClearCharAction = [this](INT32 iSlot) { droppedActions.push_back(iSlot); };
        fakes.combat.onTakeCombatEscapeDeath = [this](INT32)
        {
            bool fFirst = fFirstEscapeInCombat;
            fFirstEscapeInCombat = false;
            return fFirst;
        };
        fakes.combat.onCharDefending = [this](INT32) { return fDefending; };
        fakes.level.onGetLevelRegion = [this](INT32) { return iLevelRegion; };
        fakes.mainScreen.onMGSMessageDialog = [this](const char16_t* wzText, UINT32)
        { dialogs.push_back(wzText); };
        fakes.mainScreen.onMGSCharacterMessage = [this](INT32 iSlot, const char16_t* wzText) {
            slotMessages.push_back({iSlot, wzText});
        };
        fakes.mainScreen.onMGSTextBoxAddMessage = [this](UINT32 uiPalette, const char16_t* wzText,
                                                         INT32, INT32, bool) {
            boxLines.push_back({wzText, uiPalette});
        };
        fakes.frontEnd.onCGSEnableSkill = [this](UINT32 uiSkill) {
            cgsSkills.push_back({uiSkill, true});
        };
        fakes.frontEnd.onCGSDisableSkill = [this](UINT32 uiSkill) {
            cgsSkills.push_back({uiSkill, false});
        };
        fakes.conversation.onQueueScriptAction =
            [this](UINT32 uiEvent, const char16_t* wzText, const void* pData, UINT32 uiSize)
        { actions.push_back(Queued(uiEvent, wzText, pData, uiSize)); };
        fakes.conversation.onQueueScriptCommandData =
            [this](UINT32 uiEvent, const char16_t* wzText, const void* pData, UINT32 uiSize)
        { commands.push_back(Queued(uiEvent, wzText, pData, uiSize)); };
        fakes.conversation.onPlayPCQuote = [this](PCRecord* pPC, INT32 iQuote, INT32, INT32, UINT32)
        {
            quotes.push_back({INT32(pPC - gStatus.Char), iQuote});
        };
    }
    RecordingServices(const RecordingServices&) = delete;
    RecordingServices& operator=(const RecordingServices&) = delete;

    fixtures::GameplayHookStandIns gameplayHooks;
    fixtures::ServiceFakes fakes;
    fixtures::ExpectNotBuilt pending{PendingRules()};

    std::map<UINT32, INT32> spellRealm;
    std::map<UINT32, INT32> spellCost;
    std::vector<QueuedAction> actions;  // story events with their records
    std::vector<QueuedAction> commands; // script commands with their records
    std::vector<SlotMessage> slotMessages;
    std::vector<BoxLine> boxLines;
    std::vector<std::u16string> dialogs;
    std::vector<std::pair<UINT32, bool>> cgsSkills;
    std::vector<std::pair<INT32, INT32>> quotes;
    std::vector<std::pair<INT32, INT32>> recheckedActions;
    std::vector<INT32> droppedActions;
    INT32 iSpellDiceRoll = 0;
    INT32 iLevelRegion = 0;
    bool fFirstEscapeInCombat = false;
    bool fDefending = false;

    // Calls of a routine of the game rules that is not built yet.
    size_t PendingCalls(const std::string& name) const { return pending.Calls(name); }

  private:
    static QueuedAction Queued(UINT32 uiEvent, const char16_t* wzText, const void* pData,
                               UINT32 uiSize)
    {
        const UINT8* pBytes = static_cast<const UINT8*>(pData);
        return {uiEvent, wzText ? wzText : u"", {pBytes, pBytes + uiSize}};
    }
};

// The value GameRand must give for Random(n) to return v.
inline INT32 RandFor(UINT32 n, UINT32 v)
{
    for (INT32 r = 0; r <= GAME_RAND_MAX; ++r)
        if ((n * UINT32(r)) / GAME_RAND_MAX % n == v)
            return r;
    return 0;
}

// A party in gStatus, services that record, and game texts "<n>" with
// chosen texts where a test gives them. Everything is put back afterwards.
class CharacterRulesTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_savedStatus = static_cast<GameStatusRecord&>(gStatus);
        m_pSavedChar = gStatus.Char;
        m_pSavedXChar = gStatus.XChar;
        m_savedXStatus = std::make_unique<GameXStatus>(gXStatus);
        m_savedScreen = gCurrentScreen;
        m_ppSavedStrings = gppStringList;
        m_uiSavedStringCount = giStringListLen;
        gfPartyLightRecheck = 0;

        std::memset(static_cast<GameStatusRecord*>(&gStatus), 0, sizeof(GameStatusRecord));
        gStatus.Char = nullptr;
        gStatus.XChar = nullptr;
        ASSERT_TRUE(AllocateStatusChars(&gStatus));
        std::memset(&gXStatus, 0, sizeof(gXStatus));
        for (UINT32 c = 0; c < MAX_CHARS; ++c)
            gStatus.XChar[c].iNPCIndex = -1;
        gCurrentScreen.iScreenId = 7;
        m_texts.resize(2000);
        for (UINT32 n = 0; n < m_texts.size(); ++n)
            m_texts[n] = WidenAscii(std::to_string(n).c_str());
        PublishTexts();
        // Item records that anybody may use, with no weight; installed as the
        // item database once a test asks for one of them.
        m_items.resize(1000);
        for (ItemDBRecord& record : m_items)
        {
            record.usProfessionMask = 0xFFFF;
            record.uiRaceMask = 0xFFFFFFFF;
            record.ubGender = 3;
            for (ItemRequirement& need : record.AttributeRequirement)
                need.bIndex = -1;
            for (ItemRequirement& need : record.SkillRequirement)
                need.bIndex = -1;
        }
        m_pSavedItemDB = gpItemDB;
        gpItemDB = nullptr;
        AnnounceRaisedSkills(); // an empty party: drops what earlier tests left waiting
    }

    void TearDown() override
    {
        FreeStatusChars(&gStatus);
        static_cast<GameStatusRecord&>(gStatus) = m_savedStatus;
        gStatus.Char = m_pSavedChar;
        gStatus.XChar = m_pSavedXChar;
        gXStatus = *m_savedXStatus;
        gpItemDB = m_pSavedItemDB;
        gCurrentScreen = m_savedScreen;
        gppStringList = m_ppSavedStrings;
        giStringListLen = m_uiSavedStringCount;
    }

    void SetText(UINT32 uiNumber, const char16_t* wzText)
    {
        m_texts[uiNumber] = wzText;
        PublishTexts();
    }

    // An occupied slot with a created character: all attributes 50, the
    // profession at level 1, and the maximums those give (the rebuild of the
    // modifiers recomputes them).
    static constexpr UINT32 FULL_HP = 18;       // two levels of the first profession
    static constexpr UINT32 FULL_STAMINA = 105; // (50 + 50 + 50) / 3 x 2.1
    PCRecord& AddMember(INT32 iSlot, INT32 iProfession = 0)
    {
        PCRecord& pc = gStatus.Char[iSlot];
        InitBlankCharacter(&pc);
        pc.fInParty = 1;
        pc.iProfession = iProfession;
        pc.iFirstProfession = iProfession;
        pc.iRace = 0;
        pc.iGender = GENDER_MALE;
        if (iProfession >= 0)
            pc.uiProfessionLevel[iProfession] = 1;
        const char16_t wzName[] = u"Hero";
        std::memcpy(pc.wszName, wzName, sizeof(wzName));
        for (UINT32 a = 0; a < ATTR_COUNT; ++a)
            pc.Attribute[a].uiBase = pc.Attribute[a].uiCurrent = 50;
        pc.uiHPMax = pc.uiHP = FULL_HP;
        pc.uiStaminaMax = pc.uiStamina = FULL_STAMINA;
        gStatus.XChar[iSlot].fOccupied = 1;
        gStatus.XChar[iSlot].iColour = iSlot;
        gStatus.XChar[iSlot].iNPCIndex = -1;
        return pc;
    }

    // The weight (tenths) of one item of the number.
    void SetItemWeight(UINT32 uiItemNo, UINT16 usWeight)
    {
        ItemEntry(uiItemNo).usWeight = usWeight;
    }
    ItemDBRecord& ItemEntry(UINT32 uiItemNo)
    {
        gpItemDB = m_items.data();
        gXStatus.uiItemsInDatabase = UINT32(m_items.size());
        return m_items[uiItemNo];
    }

    RecordingServices services;

  private:
    void PublishTexts()
    {
        m_pointers.clear();
        for (std::u16string& text : m_texts)
            m_pointers.push_back(text.data());
        gppStringList = m_pointers.data();
        giStringListLen = UINT32(m_pointers.size());
    }

    GameStatusRecord m_savedStatus{};
    PCRecord* m_pSavedChar = nullptr;
    XCharRecord* m_pSavedXChar = nullptr;
    std::unique_ptr<GameXStatus> m_savedXStatus;
    ScreenRecord m_savedScreen{};
    WCHAR16** m_ppSavedStrings = nullptr;
    UINT32 m_uiSavedStringCount = 0;
    std::vector<ItemDBRecord> m_items;
    ItemDBRecord* m_pSavedItemDB = nullptr;
    std::vector<std::u16string> m_texts;
    std::vector<WCHAR16*> m_pointers;
};
} // namespace charrules
