// A party made on the party creation screen meets what the demo's world
// asks of it: the thief that character generation offers holds the lock
// skill, every profession that casts from its first level is offered a spell
// of the demo, and a cleric made by clicks learns Mend Wounds and finds it
// castable in the spell-casting panel of the game it starts.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "FrontEndSteps.h"
#include "GameSession.h"
#include "DemoLevelSteps.h"
#include "game/AttributesSkills.h"
#include "game/CharGeneration.h"
#include "game/CharacterRecord.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "level/Levels.h"
#include "mainscreen/MGSButtons.h"
#include "mainscreen/MGSSpellCasting.h"
#include "mainscreen/MainGameScreen.h"
#include "platform/Input.h"
#include "screens/CharGenScreen.h"
#include "screens/IntroScreen.h"
#include "screens/PartyScreen.h"
#include "services/CombatServices.h"
#include "services/ServiceRegistry.h"
#include "render/3dapi.h"
#include "ui/Screens.h"
#include "ui/dialogs/dvButton.h"

namespace
{
constexpr UINT32 kPartyKeyEnter = 13;
constexpr UINT32 kPartyKeyEscape = 27;
constexpr UINT32 kPartyKeyTab = 9;
constexpr INT32 kPartySteps = 400;
// The controls the test clicks, in game-screen pixels.
constexpr INT32 kPartyCreateX = 400, kPartyCreateY = 320;
constexpr INT32 kPartyAddX = 400, kPartyAddY = 346;
constexpr INT32 kPartyNextX = 430, kPartyNextY = 447;
constexpr INT32 kCgsNextX = 610, kCgsNextY = 460;
constexpr INT32 kSelectorRightX = 386;
constexpr INT32 kSelectorRightY[3] = {66, 117, 168};
// The spells page's lists: per realm two columns, three rows, 13 pixels a
// line, their page at (195, 43).
constexpr INT32 kSpellPageX = 195, kSpellPageY = 43;
constexpr INT32 kSpellLineHeight = 13;

constexpr INT32 kThief = 7;
constexpr INT32 kCleric = 10;
constexpr UINT32 kLockSkill = 10;
constexpr UINT32 kMendWounds = 6;
constexpr UINT32 kFlameDart = 4;
constexpr UINT32 kSlumber = 12;
constexpr INT32 kMendWoundsRealm = 3;
constexpr INT32 kCastableColour = 15;
constexpr INT32 kSpellKnown = 1;
constexpr INT32 kSpellOffered = -1;
constexpr INT32 kSpellChosen = 2;

bool IsLaterPartyStep(const std::string& call)
{
    static const char* const steps[] = {
        "Conversation.LevelEntryEvents",
        "Conversation.InitNewGameTables",
        "FrontEnd.AutomapResetForLevel",
        "FrontEnd.SetSaveName",
    };
    return std::find_if(std::begin(steps), std::end(steps),
                        [&](const char* z) { return call == z; }) != std::end(steps);
}

class DemoWorldParty : public e2e::GameTest
{
  protected:
    void TearDown() override
    {
        PrintDebugOnFailure();
        ExpectOnlyLaterCalls(IsLaterPartyStep);
        gStatus.fGameStarted = 0;
        gStatus.fSingleSaveGame = 0;
        SetMovieToPlay(MOVIE_LOGO);
        if (GetWorld() != nullptr)
        {
            UnloadLevel("");
            UnloadSky();
        }
        if (m_session.IsStarted())
            m_session.Shutdown();
        GameTest::TearDown();
    }

    void Click(INT32 x, INT32 y) { e2e::GameScreenClick(m_session, x, y); }

    void Type(const char* zText)
    {
        for (const char* p = zText; *p; ++p)
            e2e::QueueKeyDown(CharacterToKey(static_cast<WCHAR16>(*p)));
        m_session.Steps(2);
    }

    bool StepUntil(INT32 iScreen)
    {
        for (INT32 i = 0; i < kPartySteps; ++i)
        {
            if (gCurrentScreen.iScreenId == iScreen && !ScreenChangePending())
                return true;
            m_session.Step();
        }
        return false;
    }

    void ToPartyScreen()
    {
        ASSERT_EQ(m_session.Start(), "");
        SetMovieToPlay(MOVIE_INTRO);
        m_session.Steps(5);
        e2e::QueueKeyDown(kPartyKeyEscape);
        ASSERT_TRUE(StepUntil(MAIN_MENU_SCREEN));
        e2e::QueueKeyDown('S');
        ASSERT_TRUE(StepUntil(PARTY_CREATION_SCREEN));
    }

    // The pool of the page spent through its rows' plus buttons.
    void SpendPoints(INT32 iRows, bool fAttributes)
    {
        ChargenState* pState = CGSCreationState();
        for (INT32 iRound = 0; iRound < 20; ++iRound)
        {
            const INT32 iLeft = fAttributes ? pState->iAttrPointsLeft : pState->iSkillPointsLeft;
            if ((fAttributes ? pState->fAttrDone : pState->fSkillsDone) || iLeft <= 0)
                return;
            for (INT32 r = 0; r < iRows; ++r)
            {
                INT32 x = 0, y = 0;
                if (CGSRowButtonCentre(r, true, &x, &y))
                    e2e::GameScreenClick(m_session, x, y, true);
            }
        }
    }

    // A click on the first line of a realm's list on the spells page.
    void PickFirstSpellOfRealm(INT32 iRealm)
    {
        const INT32 xList = iRealm % 2 == 1 ? 228 : 13;
        const INT32 yList = 8 + 130 * (iRealm / 2);
        Click(kSpellPageX + xList + 26 + 40, kSpellPageY + yList + 25 + kSpellLineHeight / 2);
    }

    // One character from the Create button to Finish: the profession by
    // the class selector's right arrow, race and gender the first ones.
    void CreateCharacter(const char* zName, INT32 iProfession, INT32 iPickRealm = -1)
    {
        Click(kPartyCreateX, kPartyCreateY);
        ASSERT_TRUE(StepUntil(CHARACTER_GENERATION_SCREEN));
        for (INT32 i = 0; i <= iProfession; ++i)
            Click(kSelectorRightX, kSelectorRightY[0]);
        ASSERT_EQ(e2e::Copy(CGSWorkingCopy()->iProfession), iProfession);
        Click(kSelectorRightX, kSelectorRightY[1]);
        Click(kSelectorRightX, kSelectorRightY[2]);
        SpendPoints(INT32(ATTR_COUNT), true);
        ASSERT_TRUE(CGSNextEnabled());
        Click(kCgsNextX, kCgsNextY);
        if (CGSCurrentPage() == CGS_PAGE_SPELLS)
        {
            if (iPickRealm >= 0)
                PickFirstSpellOfRealm(iPickRealm);
            m_pickedOnPage = *CGSWorkingCopy();
            Click(kCgsNextX, kCgsNextY);
            if (CGSDialogKind() == CGS_DIALOG_SPELLS_LEFT)
            {
                e2e::QueueKeyDown(kPartyKeyEnter);
                m_session.Steps(3);
            }
        }
        ASSERT_EQ(CGSCurrentPage(), CGS_PAGE_SKILLS);
        SpendPoints(INT32(SKILL_COUNT), false);
        Click(kCgsNextX, kCgsNextY);
        ASSERT_EQ(CGSCurrentPage(), CGS_PAGE_PORTRAIT);
        Type(zName);
        e2e::QueueKeyDown(kPartyKeyTab);
        Type(zName);
        Click(kCgsNextX, kCgsNextY);
        ASSERT_TRUE(StepUntil(PARTY_CREATION_SCREEN));
        Click(kPartyAddX, kPartyAddY);
    }

    // The party's members by profession: the slot, or -1.
    static INT32 SlotOf(INT32 iProfession)
    {
        for (INT32 s = 0; s < 8; ++s)
            if (CharOccupied(s) && PartyPC(s)->iProfession == iProfession)
                return s;
        return -1;
    }

    e2e::GameSession m_session;
    PCRecord m_pickedOnPage{};
};

// The creation rules on the demo's spell records: what each profession that
// casts from the first level is offered.
TEST_F(DemoWorldParty, EveryProfessionThatCastsFromTheFirstLevelIsOfferedADemoSpell)
{
    ASSERT_NO_FATAL_FAILURE(ToPartyScreen());
    struct Case
    {
        INT32 iProfession;
        const char* zName;
        UINT32 uiSpell;
    } const cases[] = {
        {kCleric, "Cleric", kMendWounds},   {11, "Apothecary", kFlameDart},
        {11, "Apothecary", kMendWounds},    {12, "Sage", kMendWounds},
        {13, "Mentalist", kSlumber},        {14, "Wizard", kFlameDart},
        {14, "Wizard", kMendWounds},        {14, "Wizard", kSlumber},
    };
    for (const Case& c : cases)
    {
        PCRecord pc{};
        ChargenState state{};
        ChargenResetCharacter(&pc, &state);
        ChargenSetClass(&pc, &state, c.iProfession);
        ChargenSetRace(&pc, &state, 0);
        ChargenSetGender(&pc, &state, GENDER_MALE);
        ChargenAutoAttributes(&pc, &state);
        ChargenAutoSkills(&pc, &state);
        ChargenOfferSpells(&pc, &state);
        EXPECT_GT(state.iSpellPicks, 0) << c.zName << " picks spells";
        EXPECT_EQ(e2e::Copy(pc.iSpellStatus[c.uiSpell]), kSpellOffered)
            << c.zName << " is offered spell " << c.uiSpell;
    }
}

TEST_F(DemoWorldParty, AThiefAndAClericMadeByClicksPickLocksAndCastMendWoundsInTheGame)
{
    ASSERT_NO_FATAL_FAILURE(ToPartyScreen());
    ASSERT_NO_FATAL_FAILURE(CreateCharacter("tam", kThief));
    ASSERT_NO_FATAL_FAILURE(CreateCharacter("cora", kCleric, kMendWoundsRealm));
    EXPECT_EQ(e2e::Copy(m_pickedOnPage.iSpellStatus[kMendWounds]), kSpellChosen)
        << "the first line of the earth realm's list is Mend Wounds";
    // Two members ask; Enter goes on to the options, Next starts.
    Click(kPartyNextX, kPartyNextY);
    e2e::QueueKeyDown(kPartyKeyEnter);
    m_session.Steps(3);
    ASSERT_EQ(PartyScreenStage(), PARTY_STAGE_OPTIONS);
    Click(kPartyNextX, kPartyNextY);
    ASSERT_TRUE(StepUntil(MAIN_GAME_SCREEN));

    const INT32 iThief = SlotOf(kThief);
    const INT32 iCleric = SlotOf(kCleric);
    ASSERT_GE(iThief, 0);
    ASSERT_GE(iCleric, 0);
    const PCRecord& thief = *PartyPC(iThief);
    EXPECT_TRUE(SkillUsable(&thief, kLockSkill)) << "the thief holds the lock skill";
    EXPECT_GT(e2e::Copy(thief.Skill[kLockSkill].uiCurrent), 0u);
    const PCRecord& cleric = *PartyPC(iCleric);
    ASSERT_EQ(e2e::Copy(cleric.iSpellStatus[kMendWounds]), kSpellKnown) << "learned";

    // The cleric selected by its number key, the magic button opens the
    // panel, the realm's button lists Mend Wounds as castable.
    e2e::QueueKeyDown('1' + UINT32(iCleric));
    m_session.Steps(3);
    ASSERT_EQ(e2e::Copy(gStatus.iSelectedCharacter), iCleric);
    const dvButton* pMagic = MGSGroupButton(MGSButtonGroup::MAIN, 4);
    ASSERT_NE(pMagic, nullptr);
    Click(pMagic->GetX() + pMagic->GetWidth() / 2, pMagic->GetY() + pMagic->GetHeight() / 2);
    ASSERT_TRUE(GetSpellPanelView().fOpen) << "the magic button opens the panel";
    EXPECT_TRUE(GetSpellPanelView().afRealmEnabled[kMendWoundsRealm]);
    const ControlRect realm = SpellRealmScreenRect(kMendWoundsRealm);
    Click((realm.x1 + realm.x2) / 2, (realm.y1 + realm.y2) / 2);
    const SpellPanelView view = GetSpellPanelView();
    ASSERT_EQ(view.iRealm, kMendWoundsRealm);
    ASSERT_GE(view.uiSpellsInList, 1u);
    EXPECT_EQ(view.aiListSpells[0], INT32(kMendWounds));
    EXPECT_EQ(view.abAltColor[0], kCastableColour) << "castable";
    const ControlRect close = SpellCloseScreenRect();
    Click((close.x1 + close.x2) / 2, (close.y1 + close.y2) / 2);
}
} // namespace
