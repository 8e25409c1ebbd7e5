// The journal screen in the shipped game on the demo data: opened over the
// main menu with 0, 12 and 13 journal records, its page counter, its page
// buttons and keys, the difficulty's hint limit and Esc back.

#include <gtest/gtest.h>

#include <string>

#include "FrontEndSteps.h"
#include "GameSession.h"
#include "Screenshots.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/Journal.h"
#include "game/NPCScriptingFacts.h"
#include "platform/Input.h"
#include "platform/VideoSurface.h"
#include "screens/IntroScreen.h"
#include "screens/JournalScreen.h"
#include "ui/Screens.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

constexpr UINT32 KEY_ESCAPE = 27;
constexpr UINT32 KEY_LEFT = 37;
constexpr UINT32 KEY_RIGHT = 39;
// Demo facts: 2 has texts for both values and hint level 1, 3 a text for
// the set value only and hint level 2.
constexpr INT32 FACT_BOTH_TEXTS = 2;
constexpr INT32 FACT_SET_TEXT_ONLY = 3;

constexpr auto& Key = e2e::QueueKeyDown;

void ToMainMenu(GameSession& session)
{
    SetMovieToPlay(MOVIE_INTRO);
    session.Steps(5);
    Key(KEY_ESCAPE);
    for (INT32 i = 0; i < 50 && gCurrentScreen.iScreenId != MAIN_MENU_SCREEN; ++i)
        session.Step();
    ASSERT_EQ(e2e::Copy(gCurrentScreen.iScreenId), MAIN_MENU_SCREEN);
}

void Records(INT32 iCount, INT32 iFact)
{
    SetJournalQuiet(true);
    for (INT32 i = 0; i < iCount; ++i)
        AddJournalEntry(iFact);
    SetJournalQuiet(false);
}

void OpenJournal(GameSession& session)
{
    SetPendingScreen(JOURNAL_SCREEN);
    session.Steps(2);
    ASSERT_EQ(e2e::Copy(gCurrentScreen.iScreenId), JOURNAL_SCREEN);
}

void CloseJournal(GameSession& session)
{
    Key(KEY_ESCAPE);
    session.Steps(2);
    ASSERT_EQ(e2e::Copy(gCurrentScreen.iScreenId), MAIN_MENU_SCREEN);
}

UINT16 Pixel(INT32 x, INT32 y)
{
    UINT32 uiPitch = 0;
    UINT8* pPixels = LockVideoSurface(FRAME_BUFFER, &uiPitch);
    if (pPixels == nullptr)
        return 0;
    const UINT16 usPixel = reinterpret_cast<UINT16*>(pPixels + y * uiPitch)[x];
    UnlockVideoSurface(FRAME_BUFFER);
    return usPixel;
}

// Whether anything but the parchment shows in the row's entry column.
bool RowInked(INT32 iRow)
{
    const INT32 iTop = 57 + iRow * 30;
    const UINT16 usParchment = Pixel(630, 300);
    for (INT32 y = iTop; y < iTop + 20; ++y)
        for (INT32 x = 198; x < 400; ++x)
            if (Pixel(x, y) != usParchment)
                return true;
    return false;
}

TEST_F(GameTest, TheJournalPagesItsRecordsTwelveToAPageAndOpensOnTheLast)
{
    GameSession session;
    ASSERT_EQ(session.Start(), "");
    ToMainMenu(session);
    gConfig.uiDifficulty = 0;
    JournalInit();

    // Empty: one page, both page buttons off, nothing written.
    OpenJournal(session);
    EXPECT_EQ(std::u16string(JournalCounterText()), u"1 / 1");
    ASSERT_NE(GetJournalPanel(), nullptr);
    EXPECT_FALSE(GetJournalPanel()->pPrevious->fEnabled);
    EXPECT_FALSE(GetJournalPanel()->pNext->fEnabled);
    EXPECT_FALSE(RowInked(0));
    CloseJournal(session);

    // Twelve fill one page exactly.
    Records(12, FACT_BOTH_TEXTS);
    OpenJournal(session);
    EXPECT_EQ(JournalVisibleEntries().size(), 12u);
    EXPECT_EQ(std::u16string(JournalCounterText()), u"1 / 1");
    EXPECT_TRUE(RowInked(0));
    EXPECT_TRUE(RowInked(11));
    CloseJournal(session);

    // The thirteenth opens a second page, shown first: the journal grew.
    Records(1, FACT_BOTH_TEXTS);
    OpenJournal(session);
    EXPECT_EQ(std::u16string(JournalCounterText()), u"2 / 2");
    EXPECT_TRUE(GetJournalPanel()->pPrevious->fEnabled);
    EXPECT_FALSE(GetJournalPanel()->pNext->fEnabled);
    EXPECT_TRUE(RowInked(0));
    EXPECT_FALSE(RowInked(1)) << "one record on the last page";
    Key(KEY_RIGHT);
    session.Step();
    EXPECT_EQ(JournalCurrentPage(), 1) << "no page beyond the last";
    Key(KEY_LEFT);
    session.Step();
    EXPECT_EQ(std::u16string(JournalCounterText()), u"1 / 2");
    EXPECT_TRUE(RowInked(11));
    e2e::KeepScreenshot("Journal");
    Key(KEY_LEFT);
    session.Step();
    EXPECT_EQ(JournalCurrentPage(), 0);
    CloseJournal(session);
    // Unchanged in size, the journal opens on the page it was left on.
    OpenJournal(session);
    EXPECT_EQ(std::u16string(JournalCounterText()), u"1 / 2");
    CloseJournal(session);
    session.Shutdown();
}

struct HintCase
{
    UINT32 uiDifficulty;
    size_t uiVisible;
};

TEST_F(GameTest, TheDifficultyHidesTheRecordsAboveItsHintLimit)
{
    GameSession session;
    ASSERT_EQ(session.Start(), "");
    ToMainMenu(session);
    // Fact 3 is set, so its set text shows; fact 2 is cleared and shows its
    // cleared text; fact 1 has no cleared text and never shows.
    SetFact(FACT_SET_TEXT_ONLY, 1, true);
    SetFact(FACT_BOTH_TEXTS, 0, true);
    for (const HintCase& c : {HintCase{0, 2}, HintCase{1, 1}, HintCase{2, 0}})
    {
        gConfig.uiDifficulty = c.uiDifficulty;
        JournalInit();
        Records(1, FACT_SET_TEXT_ONLY);
        Records(1, FACT_BOTH_TEXTS);
        Records(1, 1);
        OpenJournal(session);
        EXPECT_EQ(JournalVisibleEntries().size(), c.uiVisible) << "difficulty " << c.uiDifficulty;
        CloseJournal(session);
    }
    session.Shutdown();
}
} // namespace
