// Party creation and character generation in the shipped program on the
// demo data: characters made by clicks on every page (their numbers checked
// against the creation rules), stored as character files, taken into the
// party, a taken or unsafe name refused, a level-up through the same
// screen, and a party of six that starts the game on the demo level.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "DemoLevelSteps.h"
#include "FrontEndSteps.h"
#include "GameSession.h"
#include "Screenshots.h"
#include "game/AttributesSkills.h"
#include "game/CharGeneration.h"
#include "game/CharacterRecord.h"
#include "game/Gameloop.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "level/Levels.h"
#include "platform/FileManager.h"
#include "platform/Input.h"
#include "platform/ShellHooks.h"
#include "render/3dapi.h"
#include "screens/CharGenScreen.h"
#include "screens/IntroScreen.h"
#include "screens/PartyScreen.h"
#include "ui/Screens.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

// Drives the party and character generation screens of a running game session with queued keys and
// clicks, then reads the result from the screens' working state, the party records and the disk.
// Each test calls ToPartyScreen first, because it starts the session that the other helpers step.
// CreateCharacter builds on Click, Type, StepUntil and SpendPoints to walk one character through
// the pages. Choices gather in the screen's working copy and reach the stored record at Finish, so
// the tests compare both sides. TearDown checks the recorded calls, resets global game state and
// closes a session that a test left open.
constexpr UINT32 KEY_ENTER = 13;
constexpr UINT32 KEY_ESCAPE = 27;
constexpr UINT32 KEY_TAB = 9;
// The limit for StepUntil: a screen that does not come up ends in a failed assertion instead of an
// endless loop.
constexpr INT32 ENOUGH_STEPS = 400;
// An upper bound for the attribute pool, since the class's minimums are taken out of it; the skill
// pool below is compared exactly.
constexpr INT32 FIRST_LEVEL_ATTRIBUTE_POINTS = 60;
constexpr INT32 FIRST_LEVEL_SKILL_POINTS = 15;
// The pools of one gained level. The attribute figure is also compared with the summed rise of the
// member's base values after Finish.
constexpr INT32 LEVEL_UP_ATTRIBUTE_POINTS = 6;
constexpr INT32 LEVEL_UP_SKILL_POINTS = 9;

// Screen positions of the controls the tests click.
constexpr INT32 CREATE_X = 400, CREATE_Y = 320;
constexpr INT32 ADD_X = 400, ADD_Y = 346;
constexpr INT32 PARTY_NEXT_X = 430, PARTY_NEXT_Y = 447;
constexpr INT32 CGS_NEXT_X = 610, CGS_NEXT_Y = 460;
// The options panel's second toggle.
constexpr INT32 OPTIONS_TOGGLE_X = 475, OPTIONS_TOGGLE_Y = 262;
// The right arrows of the class, race and gender selectors.
constexpr INT32 SELECTOR_RIGHT_X = 386;
// Indexed 0 for class, 1 for race and 2 for gender; the rows lie 51 pixels apart.
constexpr INT32 SELECTOR_RIGHT_Y[3] = {66, 117, 168};

// Tells whether a recorded call is one that these tests tolerate. The comparison is between a
// std::string and a C string, so it goes by content and needs the whole name to match.
bool IsLaterStep(const std::string& call)
{
    static const char* const steps[] = {
        "Conversation.LevelEntryEvents",

        "Conversation.InitNewGameTables",
        "FrontEnd.AutomapResetForLevel",
        // The running game's save name belongs to the saved-game lists.
        "FrontEnd.SetSaveName",
    };
    return std::find_if(std::begin(steps), std::end(steps),
                        [&](const char* z) { return call == z; }) != std::end(steps);
}

// Another name for the function itself. A key is only queued here, so a test must step the session
// before it reads the effect.
constexpr auto& Key = e2e::QueueKeyDown;

std::u16string ShortName(const PCRecord& pc)
{
    // Eleven zeroed units: a name that fills a ten-unit field without a terminator still ends in a
    // zero here. A longer field in the record would need a larger buffer.
    char16_t wzName[11] = {};
    std::memcpy(wzName, pc.wszName, sizeof(pc.wszName));
    return wzName;
}

class CharacterCreation : public GameTest
{
  protected:
    void TearDown() override
    {
        // The report and the call check come before the session is closed, and they also run when
        // an ASSERT has ended the test body early.
        PrintDebugOnFailure();
        ExpectOnlyLaterCalls(IsLaterStep);
        // A started game's flags and the new party's cutscene outlive the
        // session in this process; later tests begin without a game, on the
        // logo movie.
        gStatus.fGameStarted = 0;
        gStatus.fSingleSaveGame = 0;
        // Also undoes the choice of the intro movie made by ToPartyScreen.
        SetMovieToPlay(MOVIE_LOGO);
        // Some tests shut the session down themselves, others end with it running or stop at a
        // failed ASSERT; the check covers both without a second shutdown.
        if (m_session.IsStarted())
            m_session.Shutdown();
        GameTest::TearDown();
    }

    void Click(INT32 x, INT32 y, bool fRight = false)
    {
        // The tests read the result right after a click without a step of their own, unlike after
        // a queued key.
        e2e::GameScreenClick(m_session, x, y, fRight);
    }

    void Type(const char* zText)
    {
        // The whole text is queued first and handled in the steps that follow. The cast suits the
        // plain ASCII names used here.
        for (const char* p = zText; *p; ++p)
            Key(CharacterToKey(static_cast<WCHAR16>(*p)));
        m_session.Steps(2);
    }

    // Steps until the screen is current (at most the limit).
    bool StepUntil(INT32 iScreen)
    {
        for (INT32 i = 0; i < ENOUGH_STEPS; ++i)
        {
            // The screen number alone is not enough: it may still name the old screen while a
            // change waits. The chained level-up relies on this, as it goes from character
            // generation to the same screen again. A screen that is already current costs no step.
            if (gCurrentScreen.iScreenId == iScreen && !ScreenChangePending())
                return true;
            m_session.Step();
        }
        return false;
    }

    void ToPartyScreen()
    {
        ASSERT_EQ(m_session.Start(), "");
        // Chosen before the first step so that the intro is what Escape skips on the way to the
        // main menu.
        SetMovieToPlay(MOVIE_INTRO);
        m_session.Steps(5);
        Key(KEY_ESCAPE);
        ASSERT_TRUE(StepUntil(MAIN_MENU_SCREEN));
        Key('S');
        ASSERT_TRUE(StepUntil(PARTY_CREATION_SCREEN));
        ASSERT_TRUE(PartyScreenIsRunning());
    }

    // Spends the pool of the current page through the rows' plus buttons:
    // a right click adds five, then single points fill up.
    void SpendPoints(INT32 iRows, bool fAttributes)
    {
        ChargenState* pState = CGSCreationState();
        // A single pass may not empty the pool, because rows stop at their caps and small
        // remainders go out one point per row. The limit of 20 rounds ends the loop even if no row
        // can take more.
        for (INT32 iRound = 0; iRound < 20; ++iRound)
        {
            const bool fDone = fAttributes ? pState->fAttrDone : pState->fSkillsDone;
            if (fDone)
                return;
            for (INT32 r = 0; r < iRows; ++r)
            {
                // Read again for each row, since the click before it has changed the pool.
                const INT32 iLeft =
                    fAttributes ? pState->iAttrPointsLeft : pState->iSkillPointsLeft;
                if (iLeft <= 0)
                    return;
                INT32 x = 0, y = 0;
                // A row without a plus button to click is passed over and the next one is tried.
                if (!CGSRowButtonCentre(r, true, &x, &y))
                    continue;
                // With 7 points left, the first row gets a right click for five, and the 2
                // remaining points go by left clicks to the next two rows that can take them.
                Click(x, y, iLeft >= 5);
            }
        }
    }

    // One new character from the party screen's Create button to Finish.
    void CreateCharacter(const char* zFull, const char* zShort, INT32 iClassSteps)
    {
        // The party screen must be current, because the position is that of its Create button.
        Click(CREATE_X, CREATE_Y);
        ASSERT_TRUE(StepUntil(CHARACTER_GENERATION_SCREEN));
        ASSERT_EQ(CGSCurrentPage(), CGS_PAGE_STATS);
        // Nothing is chosen when the screen opens and the first click selects class 0, so
        // iClassSteps must be at least 1 or Next stays closed.
        for (INT32 i = 0; i < iClassSteps; ++i)
            Click(SELECTOR_RIGHT_X, SELECTOR_RIGHT_Y[0]);
        Click(SELECTOR_RIGHT_X, SELECTOR_RIGHT_Y[1]);
        Click(SELECTOR_RIGHT_X, SELECTOR_RIGHT_Y[2]);
        SpendPoints(INT32(ATTR_COUNT), true);
        ASSERT_TRUE(CGSNextEnabled());
        Click(CGS_NEXT_X, CGS_NEXT_Y);
        // The spells page comes up for some classes only, so both ways on to the skills page are
        // accepted.
        if (CGSCurrentPage() == CGS_PAGE_SPELLS)
        {
            m_session.Steps(2);
            e2e::KeepScreenshot("CharGen-Spells");
            // Leaving with picks left asks; Enter is yes.
            Click(CGS_NEXT_X, CGS_NEXT_Y);
            // Without picks left the click has already turned the page and there is no question to
            // answer.
            if (CGSDialogKind() == CGS_DIALOG_SPELLS_LEFT)
            {
                Key(KEY_ENTER);
                m_session.Steps(3);
            }
        }
        ASSERT_EQ(CGSCurrentPage(), CGS_PAGE_SKILLS);
        SpendPoints(INT32(SKILL_COUNT), false);
        ASSERT_TRUE(CGSNextEnabled());
        Click(CGS_NEXT_X, CGS_NEXT_Y);
        ASSERT_EQ(CGSCurrentPage(), CGS_PAGE_PORTRAIT);
        EXPECT_FALSE(CGSNextEnabled()) << "no names yet";
        // The full name field takes the first input; Tab moves on to the short name, which later
        // names the character file.
        Type(zFull);
        Key(KEY_TAB);
        Type(zShort);
        // Finish sits where Next was. The helper does not wait for the party screen, because a
        // refused name keeps the generation screen open and the caller checks which of the two
        // happened.
        Click(CGS_NEXT_X, CGS_NEXT_Y);
    }

    // A member rather than a local of the tests, so that TearDown can still reach it after a
    // failed ASSERT.
    GameSession m_session;
};

TEST_F(CharacterCreation, ACharacterMadeByClicksFollowsTheCreationRulesAndIsStored)
{
    ToPartyScreen();
    EXPECT_TRUE(PartyScreenList().empty()) << "no saved characters";
    EXPECT_FALSE(PartyScreenNextEnabled());
    e2e::KeepScreenshot("PartyCreation");

    Click(CREATE_X, CREATE_Y);
    ASSERT_TRUE(StepUntil(CHARACTER_GENERATION_SCREEN));
    EXPECT_EQ(CGSMode(), CGS_MODE_NEW);
    EXPECT_TRUE(CGSPageEnabled(CGS_PAGE_PORTRAIT));
    // Both pointers lead to the screen's live data, so the checks after later clicks see the new
    // values without fetching them again.
    ChargenState* pState = CGSCreationState();
    PCRecord* pCopy = CGSWorkingCopy();
    ASSERT_NE(pState, nullptr);
    EXPECT_EQ(pState->iSkillPoints, FIRST_LEVEL_SKILL_POINTS);
    EXPECT_FALSE(CGSNextEnabled()) << "nothing chosen yet";

    // Class 0, race 0 and gender 0 by the selectors' right arrows.
    Click(SELECTOR_RIGHT_X, SELECTOR_RIGHT_Y[0]);
    EXPECT_EQ(e2e::Copy(pCopy->iProfession), 0);
    Click(SELECTOR_RIGHT_X, SELECTOR_RIGHT_Y[1]);
    EXPECT_EQ(e2e::Copy(pCopy->iRace), 0);
    Click(SELECTOR_RIGHT_X, SELECTOR_RIGHT_Y[2]);
    EXPECT_EQ(e2e::Copy(pCopy->iGender), GENDER_MALE);

    // The same choices made by the rules alone give the same numbers: the
    // class's minimums are paid from the pool first.
    PCRecord expected{};
    ChargenState expectedState{};
    // The calls follow the order of the clicks above, on a record and state of their own, so the
    // screen's numbers are compared with an independent result.
    ChargenResetCharacter(&expected, &expectedState);
    ChargenSetClass(&expected, &expectedState, 0);
    ChargenSetRace(&expected, &expectedState, 0);
    ChargenSetGender(&expected, &expectedState, GENDER_MALE);
    // What is left after the class's minimums. The later checks count from this value, not from
    // the full 60.
    const INT32 iPool = expectedState.iAttrPointsLeft;
    EXPECT_EQ(pState->iAttrPoints, expectedState.iAttrPoints);
    EXPECT_LE(pState->iAttrPoints, FIRST_LEVEL_ATTRIBUTE_POINTS);
    EXPECT_EQ(pState->iAttrPointsLeft, iPool);
    for (UINT32 a = 0; a < ATTR_COUNT; ++a)
        EXPECT_EQ(pState->iAttrCap[a], expectedState.iAttrCap[a]) << "cap " << a;
    for (UINT32 a = 0; a < ATTR_COUNT; ++a)
        EXPECT_EQ(e2e::Copy(pCopy->Attribute[a].uiBase), e2e::Copy(expected.Attribute[a].uiBase))
            << "attribute " << a;
    EXPECT_EQ(pState->iAttrMaxSpend, expectedState.iAttrMaxSpend);

    // A right click on plus adds five, a left click one, minus takes one.
    INT32 x = 0, y = 0;
    ASSERT_TRUE(CGSRowButtonCentre(0, true, &x, &y));
    // The base already holds what class and race gave, so the clicks are measured as a difference
    // from it.
    const UINT32 uiBase = pCopy->Attribute[0].uiBase;
    Click(x, y, true);
    EXPECT_EQ(pState->iAttrSpent[0], 5);
    EXPECT_EQ(e2e::Copy(pCopy->Attribute[0].uiBase), uiBase + 5);
    Click(x, y);
    EXPECT_EQ(pState->iAttrSpent[0], 6);
    ASSERT_TRUE(CGSRowButtonCentre(0, false, &x, &y));
    Click(x, y);
    EXPECT_EQ(pState->iAttrSpent[0], 5);
    // Five, plus one, minus one leaves 5 spent, and the pool must be down by the same 5.
    EXPECT_EQ(pState->iAttrPointsLeft, iPool - 5);
    // Spending beyond the per-attribute cap stops at the cap.
    ASSERT_TRUE(CGSRowButtonCentre(1, true, &x, &y));
    // Six right clicks ask for 30 points. The result must be the cap itself even when it is no
    // multiple of five: a cap of 12 would go 5, 10, 12. The pool has to outlast the cap for this
    // to hold.
    for (INT32 i = 0; i < 6; ++i)
        Click(x, y, true);
    EXPECT_EQ(pState->iAttrSpent[1], pState->iAttrCap[1]);
    SpendPoints(INT32(ATTR_COUNT), true);
    EXPECT_TRUE(pState->fAttrDone);
    INT32 iSpent = 0;
    for (UINT32 a = 0; a < ATTR_COUNT; ++a)
    {
        EXPECT_LE(pState->iAttrSpent[a], pState->iAttrCap[a]);
        iSpent += pState->iAttrSpent[a];
    }
    // Points are neither lost nor made: with a pool of 40, 38 spent must leave 2. The sum also
    // holds when the caps end the spending before the pool is empty.
    EXPECT_EQ(iSpent + pState->iAttrPointsLeft, iPool);
    ASSERT_TRUE(CGSNextEnabled());
    e2e::KeepScreenshot("CharGen-Attributes");

    Click(CGS_NEXT_X, CGS_NEXT_Y);
    if (CGSCurrentPage() == CGS_PAGE_SPELLS)
    {
        Click(CGS_NEXT_X, CGS_NEXT_Y);
        if (CGSDialogKind() == CGS_DIALOG_SPELLS_LEFT)
        {
            Key(KEY_ENTER);
            m_session.Steps(3);
        }
    }
    ASSERT_EQ(CGSCurrentPage(), CGS_PAGE_SKILLS);
    EXPECT_EQ(pState->iSkillPoints, FIRST_LEVEL_SKILL_POINTS);
    SpendPoints(INT32(SKILL_COUNT), false);
    EXPECT_TRUE(pState->fSkillsDone);
    for (UINT32 s = 0; s < SKILL_COUNT; ++s)
        EXPECT_LE(pState->iSkillSpent[s], pState->iSkillCap[s]) << "skill " << s;
    e2e::KeepScreenshot("CharGen-Skills");
    Click(CGS_NEXT_X, CGS_NEXT_Y);
    ASSERT_EQ(CGSCurrentPage(), CGS_PAGE_PORTRAIT);
    EXPECT_GE(e2e::Copy(pCopy->iPortrait), 0) << "the default portrait of race, gender and class";
    EXPECT_GE(e2e::Copy(pCopy->iPersonality), 0);

    // Forbidden characters and the page keys do nothing in a name.
    Type("al/do\\");
    // The slash and the backslash are dropped, so the field already reads "aldo". Enter would
    // otherwise press Finish, but it must not while a name is being typed.
    Key(KEY_ENTER);
    m_session.Steps(2);
    EXPECT_EQ(CGSCurrentPage(), CGS_PAGE_PORTRAIT) << "Enter typed into a name stays";
    Key(KEY_TAB);
    Type("aldo");
    // One unit more than a name of 40 and zeroed, for the same reason as in ShortName.
    char16_t wzFull[41] = {};
    std::memcpy(wzFull, pCopy->wszFullName, sizeof(pCopy->wszFullName));
    EXPECT_EQ(std::u16string(wzFull), u"aldo");
    EXPECT_EQ(ShortName(*pCopy), u"aldo");
    ASSERT_TRUE(CGSNextEnabled());
    m_session.Steps(2);
    e2e::KeepScreenshot("CharGen-Portrait");

    Click(CGS_NEXT_X, CGS_NEXT_Y);
    ASSERT_TRUE(StepUntil(PARTY_CREATION_SCREEN));
    // The file takes the short name, not the full one.
    EXPECT_TRUE(FileExistsOnDisk("Saves\\Characters\\aldo.CHR"));
    ASSERT_EQ(PartyScreenList().size(), 1u);
    const PCRecord* pStored = PartyScreenList()[0];
    EXPECT_EQ(PartyScreenCurrent(), pStored) << "the new character is selected";
    EXPECT_EQ(ShortName(*pStored), u"aldo");
    EXPECT_EQ(e2e::Copy(pStored->iProfession), 0);
    EXPECT_EQ(e2e::Copy(pStored->uiExpLevel), 1u);
    EXPECT_GT(e2e::Copy(pStored->uiHPMax), 0u);
    EXPECT_FALSE(PartyScreenNextEnabled()) << "nobody in the party yet";
    // Finish only stored the character. Joining the party is a separate click, and Next opens with
    // the first member.
    Click(ADD_X, ADD_Y);
    EXPECT_EQ(CountActivePartyMembers(), 1u);
    EXPECT_TRUE(PartyScreenNextEnabled());
    m_session.Steps(2);
    e2e::KeepScreenshot("PartyCreation-AfterCharGen");
    m_session.Shutdown();
}

TEST_F(CharacterCreation, ATakenOrUnsafeShortNameIsRefusedAndTheScreenStays)
{
    ToPartyScreen();
    CreateCharacter("aldo brand", "aldo", 1);
    ASSERT_TRUE(StepUntil(PARTY_CREATION_SCREEN));
    ASSERT_EQ(PartyScreenList().size(), 1u);

    // The same short name again: the character file exists.
    CreateCharacter("another", "aldo", 1);
    // Steps enough for a screen change to begin, so that staying here is a real result and not
    // just a change still to come.
    m_session.Steps(3);
    EXPECT_EQ(e2e::Copy(gCurrentScreen.iScreenId), CHARACTER_GENERATION_SCREEN);
    EXPECT_EQ(CGSCurrentPage(), CGS_PAGE_PORTRAIT);
    EXPECT_EQ(CGSDialogKind(), CGS_DIALOG_NOTICE) << "text 213";
    Key(KEY_ENTER);
    m_session.Steps(3);
    EXPECT_EQ(CGSDialogKind(), -1);

    // A device name and a name ending in a dot cannot name a file either.
    for (const char* zName : {"con", "bo."})
    {
        Key(KEY_TAB);
        // More backspaces than any name typed in this test has characters ("another" has seven),
        // so the new name starts in an empty field.
        for (INT32 i = 0; i < 10; ++i)
            Key(8); // backspace
        m_session.Steps(2);
        Type(zName);
        Click(CGS_NEXT_X, CGS_NEXT_Y);
        EXPECT_EQ(CGSDialogKind(), CGS_DIALOG_NOTICE) << zName;
        // The notice has to be closed before the next round, whose keys are meant for the name
        // fields.
        Key(KEY_ENTER);
        m_session.Steps(3);
        EXPECT_EQ(CGSCurrentPage(), CGS_PAGE_PORTRAIT);
        Key(KEY_TAB);
    }
    // Cancel asks, yes leaves without storing.
    Key(KEY_ESCAPE);
    m_session.Steps(2);
    EXPECT_EQ(CGSDialogKind(), CGS_DIALOG_CANCEL);
    Key(KEY_ENTER);
    ASSERT_TRUE(StepUntil(PARTY_CREATION_SCREEN));
    // The refused attempts left nothing behind: the list still holds just the first character.
    EXPECT_EQ(PartyScreenList().size(), 1u);
    EXPECT_FALSE(FileExistsOnDisk("Saves\\Characters\\con.CHR"));
    m_session.Shutdown();
}

TEST_F(CharacterCreation, ALevelUpThroughTheScreenAddsTheLevelsPoints)
{
    ToPartyScreen();
    CreateCharacter("aldo brand", "aldo", 1);
    ASSERT_TRUE(StepUntil(PARTY_CREATION_SCREEN));
    Click(ADD_X, ADD_Y);
    // Created characters fill the party from slot 2 on, so the first one added stands there; six
    // of them take slots 2 to 7.
    ASSERT_TRUE(CharOccupied(2));
    // The live party record, not a copy: the checks below watch it stay unchanged until Finish and
    // change afterwards.
    PCRecord* pMember = PartyPC(2);
    const UINT32 uiLevel = pMember->uiExpLevel;
    UINT32 auiBase[ATTR_COUNT];
    for (UINT32 a = 0; a < ATTR_COUNT; ++a)
        auiBase[a] = pMember->Attribute[a].uiBase;

    // Enough experience for more levels: Finish will start the next one.
    pMember->uiExperience = 100000000;
    // The review screen's request: the level-up of a party member.
    gNextScreen.iOperation = CGS_MODE_DEVELOP;
    // The screen learns its mode and its member from gNextScreen, so both are set before the
    // change is requested and the session steps.
    gNextScreen.uiParam2 = ScreenPointerHandle(pMember);
    SetPendingScreen(CHARACTER_GENERATION_SCREEN);
    ASSERT_TRUE(StepUntil(CHARACTER_GENERATION_SCREEN));
    EXPECT_EQ(CGSMode(), CGS_MODE_DEVELOP);
    EXPECT_FALSE(CGSPageEnabled(CGS_PAGE_PORTRAIT));
    ChargenState* pState = CGSCreationState();
    // The level is raised in the working copy on entry, while the member keeps its old level until
    // Finish.
    EXPECT_EQ(e2e::Copy(CGSWorkingCopy()->uiExpLevel), uiLevel + 1);
    EXPECT_EQ(pState->iAttrPoints, LEVEL_UP_ATTRIBUTE_POINTS);
    EXPECT_EQ(pState->iSkillPoints, LEVEL_UP_SKILL_POINTS);
    SpendPoints(INT32(ATTR_COUNT), true);
    Click(CGS_NEXT_X, CGS_NEXT_Y);
    if (CGSCurrentPage() == CGS_PAGE_SPELLS)
    {
        Click(CGS_NEXT_X, CGS_NEXT_Y);
        if (CGSDialogKind() == CGS_DIALOG_SPELLS_LEFT)
        {
            Key(KEY_ENTER);
            m_session.Steps(3);
        }
    }
    ASSERT_EQ(CGSCurrentPage(), CGS_PAGE_SKILLS);
    SpendPoints(INT32(SKILL_COUNT), false);
    EXPECT_EQ(e2e::Copy(pMember->uiExpLevel), uiLevel) << "nothing stored before Finish";
    // The portrait page is closed in this mode, so the button on the skills page finishes the
    // level-up.
    Click(CGS_NEXT_X, CGS_NEXT_Y);
    m_session.Steps(3);
    EXPECT_EQ(e2e::Copy(pMember->uiExpLevel), uiLevel + 1);
    EXPECT_EQ(e2e::Copy(pMember->fInParty), 1);
    // Summing the rise over the attributes makes the check independent of where SpendPoints put
    // the points.
    UINT32 uiGained = 0;
    for (UINT32 a = 0; a < ATTR_COUNT; ++a)
        uiGained += pMember->Attribute[a].uiBase - auiBase[a];
    EXPECT_EQ(uiGained, UINT32(LEVEL_UP_ATTRIBUTE_POINTS));
    // The screen number stays the same here; the wait is for the change that opens the next
    // level-up.
    ASSERT_TRUE(StepUntil(CHARACTER_GENERATION_SCREEN));
    EXPECT_EQ(CGSMode(), CGS_MODE_DEVELOP) << "the chained mode works as a level-up";
    EXPECT_EQ(CGSDialogKind(), CGS_DIALOG_NOTICE) << "the level is announced (text 217)";
    // For a member that began at level 1, the record now says 2 and the new working copy 3.
    EXPECT_EQ(e2e::Copy(CGSWorkingCopy()->uiExpLevel), uiLevel + 2);
    // The announcement is answered first, so that Escape reaches the screen and brings up the
    // cancel question.
    Key(KEY_ENTER);
    m_session.Steps(3);
    // Cancelled, the member keeps the level it had.
    Key(KEY_ESCAPE);
    m_session.Steps(2);
    ASSERT_EQ(CGSDialogKind(), CGS_DIALOG_CANCEL);
    Key(KEY_ENTER);
    ASSERT_TRUE(StepUntil(PARTY_CREATION_SCREEN));
    // Cancelling drops the working copy alone; the level stored by the first Finish stays.
    EXPECT_EQ(e2e::Copy(pMember->uiExpLevel), uiLevel + 1);
    m_session.Shutdown();
}

TEST_F(CharacterCreation, APartyOfSixIsCreatedAndTheGameStartsOnTheDemoLevel)
{
    ToPartyScreen();
    const char* const NAMES[6] = {"ann", "bert", "cora", "dirk", "edda", "finn"};
    for (INT32 i = 0; i < 6; ++i)
    {
        // One to six clicks on the class arrow, so the members do not all start from the same
        // class choice.
        CreateCharacter(NAMES[i], NAMES[i], 1 + i);
        ASSERT_TRUE(StepUntil(PARTY_CREATION_SCREEN)) << NAMES[i];
        // The new character is the selected one, which is why the Add click below takes it without
        // a selection in the list.
        ASSERT_NE(PartyScreenCurrent(), nullptr);
        EXPECT_EQ(ShortName(*PartyScreenCurrent()),
                  std::u16string(NAMES[i], NAMES[i] + std::strlen(NAMES[i])));
        Click(ADD_X, ADD_Y);
        EXPECT_EQ(CountActivePartyMembers(), UINT32(i + 1));
    }
    // Six members: Next goes straight to the options, Next again starts.
    Click(PARTY_NEXT_X, PARTY_NEXT_Y);
    // No message is open. With a smaller party the same click asks a question, as the next test
    // shows.
    EXPECT_EQ(PartyScreenMessageKind(), -1);
    ASSERT_EQ(PartyScreenStage(), PARTY_STAGE_OPTIONS);
    Click(PARTY_NEXT_X, PARTY_NEXT_Y);
    ASSERT_TRUE(StepUntil(MAIN_GAME_SCREEN));
    EXPECT_EQ(e2e::Copy(gStatus.fGameStarted), 1);
    for (INT32 s = 2; s < 8; ++s)
    {
        ASSERT_TRUE(CharOccupied(s)) << s;
        // Members keep the order in which they were added: slot 2 holds "ann" and slot 7 holds
        // "finn".
        EXPECT_EQ(ShortName(*PartyPC(s)),
                  std::u16string(NAMES[s - 2], NAMES[s - 2] + std::strlen(NAMES[s - 2])));
    }
    ASSERT_NE(GetWorld(), nullptr);
    // The started game has loaded a level. It and the sky are released while the session still
    // runs; TearDown closes the session afterwards.
    ASSERT_TRUE(UnloadLevel(""));
    UnloadSky();
    m_session.Steps(3);
}
TEST_F(CharacterCreation, AFewMembersAskAndANamedPartyRefusesForbiddenCharacters)
{
    ToPartyScreen();
    CreateCharacter("ann", "ann", 1);
    ASSERT_TRUE(StepUntil(PARTY_CREATION_SCREEN));
    Click(ADD_X, ADD_Y);
    // One member: Next asks (text 1753), No stays, Yes goes on.
    Click(PARTY_NEXT_X, PARTY_NEXT_Y);
    ASSERT_EQ(PartyScreenMessageKind(), PARTY_MESSAGE_FEW_MEMBERS);
    Key(KEY_ESCAPE);
    m_session.Steps(3);
    EXPECT_EQ(PartyScreenStage(), PARTY_STAGE_ROSTER);
    // Asked again from the start, because No has closed the question; this time Enter answers yes.
    Click(PARTY_NEXT_X, PARTY_NEXT_Y);
    Key(KEY_ENTER);
    m_session.Steps(3);
    ASSERT_EQ(PartyScreenStage(), PARTY_STAGE_OPTIONS);
    // The second toggle names the party: the notice, then the name field.
    Click(OPTIONS_TOGGLE_X, OPTIONS_TOGGLE_Y);
    Click(PARTY_NEXT_X, PARTY_NEXT_Y);
    ASSERT_EQ(PartyScreenStage(), PARTY_STAGE_NOTICE);
    Click(PARTY_NEXT_X, PARTY_NEXT_Y);
    ASSERT_EQ(PartyScreenStage(), PARTY_STAGE_NAME);
    ASSERT_TRUE(PartyScreenNameEntryOpen());
    EXPECT_FALSE(PartyScreenNextEnabled()) << "an empty name";
    Key(KEY_ENTER);
    m_session.Steps(2);
    EXPECT_EQ(PartyScreenStage(), PARTY_STAGE_NAME) << "Enter with an empty field does nothing";
    Type("my/pa\\rty");
    EXPECT_TRUE(PartyScreenNextEnabled());
    // A saved game of that name exists: the screen asks before overwriting.
    Directory().WriteFile("Saves\\myparty.KGM", std::string("old"));
    Key(KEY_ENTER);
    m_session.Steps(2);
    ASSERT_EQ(PartyScreenMessageKind(), PARTY_MESSAGE_NAME_TAKEN);
    Key(KEY_ESCAPE);
    m_session.Steps(3);
    EXPECT_EQ(PartyScreenStage(), PARTY_STAGE_NAME);
    // After No the typed name is still in the field, so Enter alone raises the question again.
    Key(KEY_ENTER);
    m_session.Steps(2);
    ASSERT_EQ(PartyScreenMessageKind(), PARTY_MESSAGE_NAME_TAKEN);
    Key(KEY_ENTER);
    m_session.Step();
    EXPECT_EQ(e2e::Copy(gStatus.fSingleSaveGame), 1) << "started under the typed name";
    ASSERT_TRUE(StepUntil(MAIN_GAME_SCREEN));
    ASSERT_TRUE(UnloadLevel(""));
    UnloadSky();
    m_session.Steps(3);
}

TEST_F(CharacterCreation, ACastersChosenSpellTakesAChoiceFromTheCastingSkillThatCastsIt)
{
    ToPartyScreen();
    // A failed ASSERT inside a helper leaves only that helper, so the test has to stop itself
    // before it uses the rules without a started session.
    if (HasFatalFailure())
        return;
    // A caster whose first casting skill (24) is open and keeps its unused
    // choices there, made by the creation rules on the demo's spell records
    // (their spells are of that skill's list).
    PCRecord pc{};
    ChargenState state{};
    bool fFound = false;
    // Ends at the first class that fits, before another reset, so pc and state still describe that
    // class after the loop.
    for (INT32 iClass = 0; iClass < INT32(PROF_COUNT) && !fFound; ++iClass)
    {
        if (iClass == PROFESSION_ANY_SPELL_PICKS)
            continue;
        pc = PCRecord{};
        ChargenResetCharacter(&pc, &state);
        ChargenSetClass(&pc, &state, iClass);
        ChargenSetRace(&pc, &state, 0);
        ChargenSetGender(&pc, &state, GENDER_MALE);
        ChargenAutoAttributes(&pc, &state);
        ChargenAutoSkills(&pc, &state);
        ChargenOfferSpells(&pc, &state);
        // At least two picks are needed so that one is left over after a spell is chosen, and the
        // stored count must begin at 0 so that what is found there later comes from the commit.
        fFound = SkillUsable(&pc, 24) && state.iSpellPicks >= 2 && pc.ubSpellPicks[0] == 0;
    }
    ASSERT_TRUE(fFound) << "no class casts with skill 24 from the first level";
    UINT32 uiOffered = 0;
    // Spell 0 is left out, which lets 0 stand for none found. A status of -1 marks a spell that is
    // offered but not yet learned.
    for (UINT32 s = 1; s < SPELL_COUNT && uiOffered == 0; ++s)
        if (pc.iSpellStatus[s] == -1)
            uiOffered = s;
    ASSERT_NE(uiOffered, 0u) << "no spell offered";
    // Kept before the choice is made, because choosing and committing work on the same state.
    const INT32 iPicks = state.iSpellPicks;

    ChargenChooseSpell(&pc, &state, uiOffered);
    // The commit turns the chosen spell's status from -1 to 1 and stores the unused picks with the
    // skill: of 2 picks, 1 remains.
    ChargenCommit(&pc, &state, false);
    EXPECT_EQ(e2e::Copy(pc.iSpellStatus[uiOffered]), 1) << "learned";
    // The plus promotes the small field to int, so it compares with the signed count and is
    // printed as a number.
    EXPECT_EQ(+pc.ubSpellPicks[0], iPicks - 1)
        << "the chosen spell used one of the skill's choices";
}
} // namespace
