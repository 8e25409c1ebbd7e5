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

#include "fixtures/Fixtures.h"
#include "game/AttributesSkills.h"
#include "game/CharacterRecord.h"
#include "game/GameServices.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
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

class RecordingServices : public GameServices
{
  public:
    std::set<std::pair<const PCRecord*, UINT32>> abilities;
    std::map<UINT32, INT32> spellRealm;
    std::map<UINT32, INT32> spellCost;
    std::map<UINT32, UINT32> itemWeight; // item number -> weight of a stack
    std::vector<QueuedAction> actions;
    std::vector<QueuedAction> commands;
    std::vector<SlotMessage> slotMessages;
    std::vector<BoxLine> boxLines;
    std::vector<std::u16string> dialogs;
    std::vector<std::pair<UINT32, bool>> cgsSkills;
    std::vector<INT32> diedNPCs;
    std::vector<std::string> sounds;
    std::vector<std::pair<INT32, INT32>> quotes;
    std::vector<std::pair<INT32, INT32>> recheckedActions;
    std::vector<INT32> droppedActions;
    INT32 iSpellDiceRoll = 0;
    INT32 iLevelRegion = 0;
    INT32 iItemHolder = -1;
    bool fHolderHasItem569 = false;
    bool fFirstEscapeInCombat = false;
    bool fDefending = false;
    UINT32 uiLightRechecks = 0;
    UINT32 uiConditionModRebuilds = 0;
    UINT32 uiUnequipCalls = 0;

    void Grant(const PCRecord* pPC, UINT32 uiAbility) { abilities.insert({pPC, uiAbility}); }

    void UnequipUnusableItems(PCRecord*) override { ++uiUnequipCalls; }
    UINT32 ItemStackWeight(const PCItem* pItem) override
    {
        auto it = itemWeight.find(UINT32(pItem->iItemNo));
        return it == itemWeight.end() ? 0 : it->second;
    }
    void UpdateCharacterConditionMods(PCRecord*) override { ++uiConditionModRebuilds; }
    INT32 PartyItemHolder(INT32) override { return iItemHolder; }
    bool PCHasItem(const PCRecord*, INT32 iItemNo) override
    {
        return iItemNo == 569 && fHolderHasItem569;
    }
    bool CharHasAbility(const PCRecord* pPC, UINT32 uiAbility) override
    {
        return abilities.count({pPC, uiAbility}) != 0;
    }
    INT32 SpellRealm(UINT32 uiSpell) override
    {
        auto it = spellRealm.find(uiSpell);
        return it == spellRealm.end() ? -1 : it->second;
    }
    INT32 SpellBaseCost(UINT32 uiSpell) override
    {
        auto it = spellCost.find(uiSpell);
        return it == spellCost.end() ? 0 : it->second;
    }
    INT32 RollSpellEffectDice(UINT32) override { return iSpellDiceRoll; }
    INT32 GetLevelRegion() override { return iLevelRegion; }
    void MGSMessageDialog(const char16_t* wzText) override { dialogs.push_back(wzText); }
    void MGSCharacterMessage(INT32 iSlot, const char16_t* wzText) override
    {
        slotMessages.push_back({iSlot, wzText});
    }
    void MessageBoxLine(const char16_t* wzText, UINT32 uiPalette) override
    {
        boxLines.push_back({wzText, uiPalette});
    }
    void CGSEnableSkill(UINT32 uiSkill, bool fShow) override
    {
        cgsSkills.push_back({uiSkill, fShow});
    }
    void QueueScriptAction(UINT32 uiEvent, const char16_t* wzText, const void* pData,
                           UINT32 uiSize) override
    {
        const UINT8* pBytes = static_cast<const UINT8*>(pData);
        actions.push_back({uiEvent, wzText ? wzText : u"", {pBytes, pBytes + uiSize}});
    }
    void QueueScriptCommandData(UINT32 uiCommand, const void* pData, UINT32 uiSize) override
    {
        const UINT8* pBytes = static_cast<const UINT8*>(pData);
        commands.push_back({uiCommand, u"", {pBytes, pBytes + uiSize}});
    }
    void CharSpeaksQuote(INT32 iSlot, INT32 iQuote, UINT32) override
    {
        quotes.push_back({iSlot, iQuote});
    }
    void FlagLightRecheck() override { ++uiLightRechecks; }
    void PlayGameSound(const char* zPath) override { sounds.push_back(zPath); }
    void RecheckActionsOnChar(INT32 iSlot, INT32 iMode) override
    {
        recheckedActions.push_back({iSlot, iMode});
    }
    void DropCharCombatAction(INT32 iSlot) override { droppedActions.push_back(iSlot); }
    bool TakeCombatEscapeDeath(INT32) override
    {
        bool fFirst = fFirstEscapeInCombat;
        fFirstEscapeInCombat = false;
        return fFirst;
    }
    bool CharDefending(INT32) override { return fDefending; }
    void FlagNPCDead(INT32 iNPCIndex) override { diedNPCs.push_back(iNPCIndex); }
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
        m_pPreviousServices = SetGameServices(&services);
        AnnounceRaisedSkills(); // an empty party: drops what earlier tests left waiting
    }

    void TearDown() override
    {
        SetGameServices(m_pPreviousServices);
        FreeStatusChars(&gStatus);
        static_cast<GameStatusRecord&>(gStatus) = m_savedStatus;
        gStatus.Char = m_pSavedChar;
        gStatus.XChar = m_pSavedXChar;
        gXStatus = *m_savedXStatus;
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
    // profession at level 1.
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
        pc.uiHPMax = pc.uiHP = 20;
        pc.uiStaminaMax = pc.uiStamina = 100;
        gStatus.XChar[iSlot].fOccupied = 1;
        gStatus.XChar[iSlot].iColour = iSlot;
        gStatus.XChar[iSlot].iNPCIndex = -1;
        return pc;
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
    GameServices* m_pPreviousServices = nullptr;
    std::vector<std::u16string> m_texts;
    std::vector<WCHAR16*> m_pointers;
};
} // namespace charrules
